#include "convertletterdialog.h"

#include "messages.h"

ConvertLetterDialog::ConvertLetterDialog(QWidget* parent)
    : QDialog(parent)
{
}

int ConvertLetterDialog::result()
{
    return 0;
}

int ConvertLetterDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
