#include "moverecorddialog.h"

#include "messages.h"

MoveRecordDialog::MoveRecordDialog(int, int, QWidget* parent)
    : QDialog(parent)
{
}

int MoveRecordDialog::result() const
{
    return 0;
}

int MoveRecordDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
