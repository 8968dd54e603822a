#ifndef LINEEDIT_H
#define LINEEDIT_H

#include <QLineEdit>

class QContextMenuEvent;
class QKeyEvent;

// A line edit that inserts characters from the character map: Control+T or the context
// menu's "Character table" entry.
class LineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit LineEdit(QWidget* parent = nullptr);

public slots:
    void characterTable();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

#endif
