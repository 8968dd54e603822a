#include "indexdialog.h"

#include "messages.h"

IndexDialog::IndexDialog(QWidget* parent)
    : QDialog(parent)
{
}

bool IndexDialog::prepareIndex(DataModel*)
{
    return true;
}

int IndexDialog::result() const
{
    return 0;
}

int IndexDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
