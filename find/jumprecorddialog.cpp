#include "jumprecorddialog.h"

#include "messages.h"

JumpRecordDialog::JumpRecordDialog(DataModel*, QWidget* parent)
    : QDialog(parent)
{
}

int JumpRecordDialog::result() const
{
    return 0;
}

int JumpRecordDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
