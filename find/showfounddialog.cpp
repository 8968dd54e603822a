#include "showfounddialog.h"

#include "messages.h"

ShowFoundDialog::ShowFoundDialog(DataModel*, QWidget* parent)
    : QDialog(parent)
{
}

int ShowFoundDialog::result() const
{
    return 0;
}

int ShowFoundDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
