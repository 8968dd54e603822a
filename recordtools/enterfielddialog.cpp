#include "enterfielddialog.h"

#include "messages.h"

EnterFieldDialog::EnterFieldDialog(DataModel*, QWidget* parent)
    : QDialog(parent)
{
}

int EnterFieldDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
