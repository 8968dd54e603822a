/*
 * Creates the buttons as children of the dialog; the caller sets their texts, connects them and
 * adds the returned, still unparented row to its layout.
 */
#include "buttonrow.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

QHBoxLayout* okCancelHelpRow(QDialog* dialog, QPushButton*& okButton, QPushButton*& cancelButton,
    QPushButton*& helpButton, bool keepEnter)
{
    okButton = new QPushButton(dialog);
    okButton->setDefault(true);
    cancelButton = new QPushButton(dialog);
    helpButton = new QPushButton(dialog);
    // Otherwise a focused Cancel or Help, auto-default inside a dialog, would take Enter for
    // itself.
    if (keepEnter) {
        cancelButton->setAutoDefault(false);
        helpButton->setAutoDefault(false);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    buttons->addWidget(helpButton);
    return buttons;
}
