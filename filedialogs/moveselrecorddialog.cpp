#include "moveselrecorddialog.h"

#include "messages.h"

MoveSelRecordDialog::MoveSelRecordDialog(DataModel*, QWidget* parent)
    : QDialog(parent)
{
}

int MoveSelRecordDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
