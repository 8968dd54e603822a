#include "lineedit.h"

#include "charactermapdialog.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <memory>

LineEdit::LineEdit(QWidget* parent)
    : QLineEdit(parent)
{
}

void LineEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        const QChar key = tr("T", "Ctrl+T").at(0);
        if (event->key() == key.unicode()) {
            characterTable();
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void LineEdit::contextMenuEvent(QContextMenuEvent* event)
{
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    menu->addSeparator();
    connect(menu->addAction(tr("Character &table")), &QAction::triggered, this,
        &LineEdit::characterTable);
    menu->exec(event->globalPos());
}

void LineEdit::characterTable()
{
    if (isReadOnly())
        return;
    // The null character means nothing was chosen: nothing to insert.
    const int character = CharacterMapDialog::chooseCharacter(this);
    if (character > 0)
        insert(QString(QChar(character)));
}
