#include "buildindexdialog.h"

#include "messages.h"

BuildIndexDialog::BuildIndexDialog(DataModel*, QWidget* parent)
    : QDialog(parent)
{
}

bool BuildIndexDialog::result() const
{
    return false;
}

int BuildIndexDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
