#include "indexlistupdialog.h"

#include "messages.h"

IndexListupDialog::IndexListupDialog(QWidget* parent)
    : QDialog(parent)
{
}

QVector<int> IndexListupDialog::result()
{
    return {};
}

int IndexListupDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
