#include "confirmsavedialog.h"

#include "messages.h"

ConfirmSaveDialog::ConfirmSaveDialog(bool confirm, QWidget* parent)
    : QDialog(parent)
    , confirm(confirm)
{
}

bool ConfirmSaveDialog::result() const
{
    return confirm;
}

int ConfirmSaveDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
