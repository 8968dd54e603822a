#include "complexfinddialog.h"

#include "messages.h"

ComplexFindDialog::ComplexFindDialog(DataModel*, QWidget* parent)
    : QDialog(parent)
{
}

bool ComplexFindDialog::switchDialog() const
{
    return false;
}

int ComplexFindDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
