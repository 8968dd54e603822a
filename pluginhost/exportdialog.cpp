#include "exportdialog.h"

#include "messages.h"

ExportDialog::ExportDialog(DataModel*, QString, int, bool, QWidget* parent)
    : QDialog(parent)
{
}

QVector<int> ExportDialog::results() const
{
    return {};
}

int ExportDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
