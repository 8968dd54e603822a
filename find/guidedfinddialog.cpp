#include "guidedfinddialog.h"

#include "messages.h"

GuidedFindDialog::GuidedFindDialog(DataModel*, QWidget* parent)
    : QDialog(parent)
{
}

bool GuidedFindDialog::switchDialog() const
{
    return false;
}

int GuidedFindDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
