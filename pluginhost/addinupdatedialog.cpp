#include "addinupdatedialog.h"

#include "messages.h"

AddinUpdateDialog::AddinUpdateDialog(QWidget* parent)
    : QDialog(parent)
{
}

QVector<bool> AddinUpdateDialog::options() const
{
    return {};
}

int AddinUpdateDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
