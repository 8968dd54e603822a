#include "fileinfodialog.h"

#include "messages.h"

FileInfoDialog::FileInfoDialog(QWidget* parent)
    : QDialog(parent)
{
}

void FileInfoDialog::setFileInfo(DataModel*, QString, QString, QString) { }

QString FileInfoDialog::comment() const
{
    return QString();
}

int FileInfoDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
