#include "sortdialog.h"

#include "messages.h"

SortDialog::SortDialog(QWidget* parent)
    : QDialog(parent)
{
}

void SortDialog::startDataSort(DataModel*, int, int) { }

int SortDialog::currentRecnum() const
{
    return 0;
}

int SortDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
