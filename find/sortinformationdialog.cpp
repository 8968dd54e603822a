#include "sortinformationdialog.h"

#include "messages.h"

SortInformationDialog::SortInformationDialog(DataModel*, QWidget* parent)
    : QDialog(parent)
{
}

int SortInformationDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
