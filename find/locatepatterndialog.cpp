#include "locatepatterndialog.h"

#include "helpbrowser.h"

LocatePatternDialog::LocatePatternDialog(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    connect(okButton, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QAbstractButton::clicked, this, &LocatePatternDialog::help);
}

QString LocatePatternDialog::command()
{
    lastPattern = commandEdit->text();
    return lastPattern;
}

void LocatePatternDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("locatepatterndialog.htm"));
}
