// The main window's listing of the index keys.

#include "datamodel.h"
#include "filechooser.h"
#include "indexlist.h"
#include "mainwindow.h"
#include "messages.h"
#include "settings.h"
#include "writetarget.h"

#include <QFileInfo>

void MainWindow::listIndex(const QVector<int>& options)
{
    if (options.size() < 4)
        return;
    QString fileName;
    if (options.at(2) < 1) {
        QString folder = Settings()
                             .read(QStringLiteral("export"), QStringLiteral("directory"), QString())
                             .toString();
        if (folder.isEmpty())
            folder = QFileInfo(dataFilePath).absolutePath();
        fileName = FileChooser::getSaveFileName(this, tr("Enter a file name to list up indexes"),
            folder, tr("Text file (*.txt);;All file (*.*)"));
        if (fileName.isEmpty()
            || !WriteTarget::mayWrite(this, tr("Enter a file name to list up indexes"), fileName))
            return;
    }
    IndexList list(model, options, this);
    const int count = list.listup(dataFilePath, fileName);
    const QString title = tr("Keywords and entries in the index have been listed.");
    if (count > 0) {
        Messages::information(this, title, tr("%1 keywords listed.").arg(count));
        return;
    }
    // A listing that wrote nothing says why.
    if (list.failure() == IndexList::NoEntry) {
        Messages::information(this, title, tr("No keyword is registered in the index."));
    } else {
        QString text = tr("The index could not be listed: writing failed.\n%1")
                           .arg(fileName.isEmpty() ? tr("(clipboard)") : fileName);
        if (!list.errorString().isEmpty())
            text += QLatin1Char('\n') + list.errorString();
        Messages::information(this, title, text);
    }
}
