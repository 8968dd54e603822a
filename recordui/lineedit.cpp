/*
 * Both ways to the character table, the shortcut caught in keyPressEvent and the callback given to
 * the context menu, end in characterTable; other keys keep their QLineEdit handling.
 */
#include "lineedit.h"

#include "characterinsertion.h"

#include <QContextMenuEvent>
#include <QKeyEvent>

LineEdit::LineEdit(QWidget* parent)
    : QLineEdit(parent)
{
}

void LineEdit::keyPressEvent(QKeyEvent* event)
{
    if (CharacterInsertion::isCharacterTableKey(event)) {
        characterTable();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void LineEdit::contextMenuEvent(QContextMenuEvent* event)
{
    CharacterInsertion::execMenu(this, event->globalPos(), [this] { characterTable(); });
}

void LineEdit::characterTable()
{
    CharacterInsertion::insertChosen(this, this);
}
