#ifndef TEXTEDIT_H
#define TEXTEDIT_H

#include <QTextEdit>

class QContextMenuEvent;
class QKeyEvent;

// A text edit for typed plain text (comments, format strings) that inserts characters
// from the character map: Control+T or the context menu's "Character table" entry.
class TextEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit TextEdit(QWidget* parent = nullptr);

public slots:
    void characterTable();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

#endif
