#include "importdialog.h"

#include "messages.h"

ImportDialog::ImportDialog(DataModel*, QString, QWidget* parent)
    : QDialog(parent)
{
}

QVector<int> ImportDialog::results() const
{
    return {};
}

int ImportDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
