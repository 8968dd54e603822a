#include "openfiledialog.h"

#include "messages.h"

#include <QCheckBox>

OpenFileDialog::OpenFileDialog(int openMode, QWidget* parent)
    : QDialog(parent)
    , mode(openMode)
{
    setWindowTitle(tr("Open a data file"));
    readOnlyBox = new QCheckBox(tr("Open as a &Read-only file"), this);
}

void OpenFileDialog::prepareOpenFile(DataModel*, QString& folder)
{
    currentFolder = folder;
}

int OpenFileDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
