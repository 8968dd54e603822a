#include "openfiledialog.h"

#include "filechooser.h"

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

// Until the full chooser (character codes, recent folders, file comments) exists, the
// system file chooser picks the records file; the set opens writable when it can.
int OpenFileDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Open a data file") : windowTitle();
    chosenPath = FileChooser::getOpenFileName(
        parentWidget(), title, currentFolder, tr("Data files (*.ref)"));
    readOnlyFlag = false;
    return chosenPath.isEmpty() ? Rejected : Accepted;
}
