#include "characterinsertion.h"

#include "charactermapdialog.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTextEdit>
#include <memory>

bool CharacterInsertion::isCharacterTableKey(const QKeyEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier))
        return false;
    const QChar key = QCoreApplication::translate("CharacterInsertion", "T", "Ctrl+T").at(0);
    return event->key() == key.unicode();
}

void CharacterInsertion::execMenu(
    QLineEdit* edit, const QPoint& globalPos, const std::function<void()>& characterTable)
{
    execMenu(edit->createStandardContextMenu(), globalPos, characterTable);
}

void CharacterInsertion::execMenu(
    QMenu* standardMenu, const QPoint& globalPos, const std::function<void()>& characterTable)
{
    std::unique_ptr<QMenu> menu(standardMenu);
    menu->addSeparator();
    QAction* action
        = menu->addAction(QCoreApplication::translate("CharacterInsertion", "Character &table"));
    QObject::connect(action, &QAction::triggered, menu.get(), characterTable);
    menu->exec(globalPos);
}

void CharacterInsertion::insertChosen(QLineEdit* edit, QWidget* parent)
{
    if (!edit || edit->isReadOnly())
        return;
    // The null character means nothing was chosen: nothing to insert.
    const int character = CharacterMapDialog::chooseCharacter(parent);
    if (character > 0)
        edit->insert(QString(QChar(character)));
}

void CharacterInsertion::insertChosen(QTextEdit* edit, QWidget* parent)
{
    if (!edit || edit->isReadOnly())
        return;
    const int character = CharacterMapDialog::chooseCharacter(parent);
    if (character > 0)
        edit->textCursor().insertText(QString(QChar(character)));
}
