#include "filedifferencedialog.h"

#include "messages.h"

FileDifferenceDialog::FileDifferenceDialog(DataModel*, QString, QWidget* parent)
    : QDialog(parent)
{
}

QString FileDifferenceDialog::targetFile() const
{
    return QString();
}

QVector<int> FileDifferenceDialog::result() const
{
    return {};
}

QVector<int> FileDifferenceDialog::uniqueRecords() const
{
    return {};
}

int FileDifferenceDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
