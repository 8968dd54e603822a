#include "replacedialog.h"

#include "messages.h"

ReplaceDialog::ReplaceDialog(DataModel*, QWidget* parent)
    : QDialog(parent)
{
}

int ReplaceDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
