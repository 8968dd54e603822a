#include "setproxydialog.h"

#include "messages.h"

SetProxyDialog::SetProxyDialog(QWidget* parent)
    : QDialog(parent)
{
}

int SetProxyDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
