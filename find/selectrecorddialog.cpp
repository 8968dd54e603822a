#include "selectrecorddialog.h"

#include "messages.h"

SelectRecordDialog::SelectRecordDialog(DataModel*, QWidget* parent)
    : QDialog(parent)
{
}

int SelectRecordDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
