#include "verifydialog.h"

#include "messages.h"

VerifyDialog::VerifyDialog(int, QString, QWidget* parent)
    : QDialog(parent)
{
}

int VerifyDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
