/*
 * Presets one radio button of each pair from the current definitions, closes through accept or
 * reject and gives the choice back as two flags.
 */
#include "keydefinitiondialog.h"

#include "helpbrowser.h"

KeyDefinitionDialog::KeyDefinitionDialog(bool enterDefinition, bool tabDefinition, QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    (enterDefinition ? ctrlEnterButton : enterButton)->setChecked(true);
    (tabDefinition ? ctrlTabButton : tabButton)->setChecked(true);
    connect(okButton, &QPushButton::clicked, this, &KeyDefinitionDialog::setKeyDefinition);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &KeyDefinitionDialog::help);
}

void KeyDefinitionDialog::setKeyDefinition()
{
    accept();
}

QVector<bool> KeyDefinitionDialog::result()
{
    // The Enter flag comes first and the Tab flag second; both are read from the buttons, so the
    // dialog must still exist.
    return { ctrlEnterButton->isChecked(), ctrlTabButton->isChecked() };
}

void KeyDefinitionDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("keydefinitiondialog.htm"));
}
