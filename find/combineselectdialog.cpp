#include "combineselectdialog.h"

#include "messages.h"

CombineSelectDialog::CombineSelectDialog(DataModel*, QWidget* parent)
    : QDialog(parent)
{
}

int CombineSelectDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
