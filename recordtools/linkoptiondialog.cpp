#include "linkoptiondialog.h"

#include "messages.h"

LinkOptionDialog::LinkOptionDialog(QString, QWidget* parent)
    : QDialog(parent)
{
}

bool LinkOptionDialog::enableButton()
{
    return false;
}

int LinkOptionDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
