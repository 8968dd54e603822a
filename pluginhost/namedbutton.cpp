/*
 * Creates a textless push button and appends it to a layout row.
 */
#include "namedbutton.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

QPushButton* addNamedButton(QDialog* dialog, QHBoxLayout* row, const char* name)
{
    // As parent, the dialog deletes the button.
    auto* button = new QPushButton(dialog);
    button->setObjectName(QLatin1String(name));
    row->addWidget(button);
    return button;
}
