#include "combobox.h"

#include "characterinsertion.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>

ComboBox::ComboBox(QWidget* parent)
    : QComboBox(parent)
{
}

void ComboBox::keyPressEvent(QKeyEvent* event)
{
    if (CharacterInsertion::isCharacterTableKey(event)) {
        characterTable();
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void ComboBox::contextMenuEvent(QContextMenuEvent* event)
{
    if (!lineEdit()) {
        QComboBox::contextMenuEvent(event);
        return;
    }
    CharacterInsertion::execMenu(lineEdit(), event->globalPos(), [this] { characterTable(); });
}

void ComboBox::characterTable()
{
    CharacterInsertion::insertChosen(lineEdit(), this);
}
