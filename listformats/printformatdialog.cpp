#include "printformatdialog.h"

#include "messages.h"

PrintFormatDialog::PrintFormatDialog(DataModel*, int, QWidget* parent)
    : QDialog(parent)
{
}

int PrintFormatDialog::printMethod()
{
    return 2;
}

int PrintFormatDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
