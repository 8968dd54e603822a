#include "backupdialog.h"

#include "messages.h"

BackupDialog::BackupDialog(DataModel*, QString, QString, QWidget* parent)
    : QDialog(parent)
{
}

int BackupDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
