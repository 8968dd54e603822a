// The main window's listing of the index keys.

#include "characters.h"
#include "datamodel.h"
#include "filechooser.h"
#include "indexlist.h"
#include "mainwindow.h"
#include "messages.h"
#include "settings.h"
#include "writetarget.h"

#include <QFileInfo>

// Lists the index keys to a text file or to the clipboard and tells the user how it ended. The
// option vector decides the target and the character code; an IndexList does the listing and calls
// back with a question when characters would be lost. Its count and failure code then choose the
// message. An empty file name stands for the clipboard from the choice of target down to the last
// message.
void MainWindow::listIndex(const QVector<int>& options)
{
    // Entries 2 and 3 are read below, so a shorter vector ends the command without a message.
    if (options.size() < 4)
        return;
    QString fileName;
    // With 0 or less in entry 2 a file is asked for; from 1 up no chooser opens and fileName stays
    // empty.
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
    const int code = options.value(3);
    // As the lists ask: what the code cannot hold is named before the file is put in place.
    list.setLostCharacterQuestion([this, code](int keys, int characters) {
        QString text = tr("%1 lines of the listing hold %2 characters that the character code "
                          "%3 cannot hold; they are written as \"?\".\nDo you want to list "
                          "them anyway?");
        text.replace(QStringLiteral("%1"), QString::number(keys));
        text.replace(QStringLiteral("%2"), QString::number(characters));
        // The codec name goes in last, so a "%1" or "%2" inside it would stay as it is.
        text.replace(QStringLiteral("%3"), getCodecNames().value(code));
        return Messages::question(this, tr("List up indexes"), text) == QMessageBox::Ok;
    });
    const int count = list.listup(dataFilePath, fileName);
    const QString title = tr("Keywords and entries in the index have been listed.");
    if (count > 0) {
        QString text = tr("%1 keywords listed.").arg(count);
        if (list.lostCharacterTotal() > 0 && !fileName.isEmpty())
            text += QLatin1Char('\n')
                + tr("%1 characters that the character code cannot hold were written as \"?\".")
                      .arg(list.lostCharacterTotal());
        Messages::information(this, title, text);
        return;
    }
    // The user turned the listing down, so there is nothing to tell.
    if (list.failure() == IndexList::Declined)
        return;
    // A listing that wrote nothing says why.
    if (list.failure() == IndexList::NoEntry) {
        Messages::information(this, title, tr("No keyword is registered in the index."));
    } else if (list.failure() == IndexList::IndexUnreadable) {
        Messages::warning(this, title,
            tr("The index could not be listed: the index file cannot be read whole (it is "
               "damaged or shorter than its header says). Nothing was listed.\nRebuild the "
               "index (Tools menu), or open the data file for writing, which makes a cut "
               "index again."));
    } else {
        // Any failure not named above ends here, so a new failure code would be reported as failed
        // writing.
        QString text = tr("The index could not be listed: writing failed.\n%1")
                           .arg(fileName.isEmpty() ? tr("(clipboard)") : fileName);
        if (!list.errorString().isEmpty())
            text += QLatin1Char('\n') + list.errorString();
        Messages::information(this, title, text);
    }
}
