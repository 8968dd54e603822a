#include "movefielddialog.h"

#include "messages.h"

MoveFieldDialog::MoveFieldDialog(DataModel*, QWidget* parent)
    : QDialog(parent)
{
}

int MoveFieldDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
