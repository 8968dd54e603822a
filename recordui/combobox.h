#ifndef COMBOBOX_H
#define COMBOBOX_H

#include <QComboBox>

class QContextMenuEvent;
class QKeyEvent;

// An editable combo box that inserts characters from the character map into its line
// edit: Control+T or the context menu's "Character table" entry.
class ComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit ComboBox(QWidget* parent = nullptr);

public slots:
    void characterTable();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

#endif
