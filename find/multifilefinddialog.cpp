#include "multifilefinddialog.h"

#include "messages.h"

MultifileFindDialog::MultifileFindDialog(DataModel*, QString, QWidget* parent)
    : QDialog(parent)
{
}

int MultifileFindDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
