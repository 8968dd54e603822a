#include "textedit.h"

#include "characterinsertion.h"

#include <QContextMenuEvent>
#include <QKeyEvent>

TextEdit::TextEdit(QWidget* parent)
    : QTextEdit(parent)
{
    // The field's text is read as plain text: pasted formatting would only be lost.
    setAcceptRichText(false);
}

void TextEdit::keyPressEvent(QKeyEvent* event)
{
    if (CharacterInsertion::isCharacterTableKey(event)) {
        characterTable();
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void TextEdit::contextMenuEvent(QContextMenuEvent* event)
{
    CharacterInsertion::execMenu(
        createStandardContextMenu(event->pos()), event->globalPos(), [this] { characterTable(); });
}

void TextEdit::characterTable()
{
    CharacterInsertion::insertChosen(this, this);
}
