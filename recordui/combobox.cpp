#include "combobox.h"

#include "charactermapdialog.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <memory>

ComboBox::ComboBox(QWidget* parent)
    : QComboBox(parent)
{
}

void ComboBox::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        const QChar key = tr("T", "Ctrl+T").at(0);
        if (event->key() == key.unicode()) {
            characterTable();
            event->accept();
            return;
        }
    }
    QComboBox::keyPressEvent(event);
}

void ComboBox::contextMenuEvent(QContextMenuEvent* event)
{
    if (!lineEdit()) {
        QComboBox::contextMenuEvent(event);
        return;
    }
    std::unique_ptr<QMenu> menu(lineEdit()->createStandardContextMenu());
    menu->addSeparator();
    connect(menu->addAction(tr("Character &table")), &QAction::triggered, this,
        &ComboBox::characterTable);
    menu->exec(event->globalPos());
}

void ComboBox::characterTable()
{
    QLineEdit* edit = lineEdit();
    if (!edit || edit->isReadOnly())
        return;
    // The null character means nothing was chosen: nothing to insert.
    const int character = CharacterMapDialog::chooseCharacter(this);
    if (character > 0)
        edit->insert(QString(QChar(character)));
}
