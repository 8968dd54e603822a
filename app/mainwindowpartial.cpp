// Partial files: a saved, ordered part of the data file that the window can show in place
// of the whole file, and the selection of the last session kept in the same format.

#include "characters.h"
#include "datamodel.h"
#include "dialogrunner.h"
#include "filechooser.h"
#include "linkfolders.h"
#include "listview.h"
#include "mainwindow.h"
#include "messages.h"
#include "openpartialfiledialog.h"
#include "partialfile.h"
#include "restoreselectdialog.h"
#include "savepartialfiledialog.h"
#include "setmodes.h"
#include "settings.h"
#include "targetfile.h"
#include "writetarget.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>

namespace
{
QString filled(QString text, const QString& value)
{
    return text.replace(QStringLiteral("%1"), value);
}

QString lastSessionComment()
{
    return QStringLiteral("Selected records in the last session");
}

// Written by an earlier session: a partial file with the last session's comment as the
// file keeps it. Anything else there is the user's and is never replaced at quitting.
bool isLastSessionFile(const QString& path)
{
    const PartialFile::Contents contents = PartialFile::read(path);
    return contents.readable && contents.header && contents.signature
        && contents.comment == lastSessionComment().left(PartialFile::CommentUnits - 1);
}
} // namespace

// Inside the data file's folder nothing is read or written through a symbolic link; a
// path elsewhere (a partial file saved outside the set) is the user's own choice.
bool MainWindow::refusedThroughLink(const QString& path, const QString& title, bool tell)
{
    if (dataFilePath.isEmpty())
        return false;
    const QString top = QFileInfo(dataFilePath).absolutePath();
    if (!LinkFolders::isBelow(top, path))
        return false;
    const QString link = LinkFolders::symbolicLinkBelow(top, path);
    if (link.isEmpty())
        return false;
    if (tell)
        Messages::warning(this, title, LinkFolders::symbolicLinkRefusal(path, link));
    return true;
}

// The data file's own folder: beside it, named after the set.
QString MainWindow::partialFolder() const
{
    const QString folder
        = dataFilePath.isEmpty() ? QStringLiteral(".") : QFileInfo(dataFilePath).absolutePath();
    return folder + QLatin1Char('/') + strippedNode(dataFilePath);
}

// A folder of the user's own for what a window that only reads a set saves: the start
// folder of the settings, else the default data folder, else his home.
QString MainWindow::ownFolder() const
{
    const QString setFolder = QFileInfo(dataFilePath).absolutePath();
    for (const QString& folder :
        { Settings::initialDir(), QDir::homePath() + QStringLiteral("/vorndata") }) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir()
            && !LinkFolders::isBelow(setFolder, QFileInfo(folder).absoluteFilePath()))
            return folder;
    }
    return QDir::homePath();
}

QString MainWindow::lastSessionPath() const
{
    return partialFolder() + QLatin1Char('/') + strippedNode(dataFilePath) + QStringLiteral(".prt");
}

QVector<short> MainWindow::listPositions()
{
    QVector<short> positions;
    const int count = model->recordNumber();
    positions.reserve(count);
    for (int i = 1; i <= count; ++i)
        positions << short(model->physicalNumber(i));
    return positions;
}

void MainWindow::showPartialList(
    int oldCount, int count, const QString& path, const QString& comment, const QByteArray& bytes)
{
    listView->setRowCountChanged(count, count - oldCount);
    model->invalidate();
    updateStatusBar();
    jump(1);
    fileState = 2;
    model->setDeletedPartialChain(QVector<short>());
    partialFilePath = path;
    partialFileComment = comment;
    notePartialFileRead(bytes);
    setCurrentFile();
    emit fileStateChanged(false);
}

QByteArray MainWindow::setIdOnDisk() const
{
    return OpenPartialFileDialog::setIdOf(model);
}

void MainWindow::notePartialFileRead(const QByteArray& bytes)
{
    partialFileRead = bytes;
    partialListUnsaved = false;
}

void MainWindow::noteLastSessionRead()
{
    const QString path = lastSessionPath();
    lastSessionExisted = QFileInfo(path).exists() || QFileInfo(path).isSymLink();
    lastSessionRead = PartialFile::read(path).bytes;
}

bool MainWindow::partialFileStillOurs(const QString& path)
{
    const QFileInfo info(path);
    // A file removed meanwhile is not made again: the writer refuses and says so.
    if (!info.exists() && !info.isSymLink())
        return true;
    if (PartialFile::read(path).bytes == partialFileRead && !partialFileRead.isEmpty())
        return true;
    return Messages::question(this, tr("The current partial file has been changed."),
               filled(tr("%1 has been changed by another window or program since this window "
                         "read it.\nDo you want to replace it with the list shown in this "
                         "window? No keeps the file as it is now."),
                   path))
        == QMessageBox::Ok;
}

bool MainWindow::partialListChangedHere()
{
    if (partialListUnsaved)
        return true;
    const PartialFile::Contents read = PartialFile::decode(partialFileRead);
    // The comment as the file keeps it: a longer one was written cut, and is no change.
    if (read.comment
        != PartialFile::decode(PartialFile::encode(QString(), partialFileComment, {})).comment)
        return true;
    // As the file read then would list now: records deleted since, or named twice, drop out.
    QVector<short> kept;
    QSet<short> taken;
    for (short p : read.positions) {
        if (OpenPartialFileDialog::inside(model, p) > 0 && !taken.contains(p)) {
            taken.insert(p);
            kept << p;
        }
    }
    return kept != listPositions();
}

// Writes the shown list back to the shown partial file, which must still be there and hold
// what this window read, unless the user lets it replace another window's change. A
// failure is reported: the user's change did not reach the file.
bool MainWindow::rewritePartialFile(const QString& comment)
{
    if (refusedThroughLink(partialFilePath, tr("Partial file")))
        return false;
    QString base = strippedNode(dataFilePath);
    QString path = partialFilePath;
    if (!partialFileStillOurs(path)) {
        partialListUnsaved = true;
        return false;
    }
    QString text = comment;
    if (SavePartialFileDialog::writePartialFile(
            base, path, text, listPositions(), true, setIdOnDisk())
        == 0) {
        notePartialFileRead(SavePartialFileDialog::writtenBytes());
        return true;
    }
    partialListUnsaved = true;
    QString message = tr("The partial file %1 could not be written.\n%2");
    message.replace(QStringLiteral("%1"), path)
        .replace(QStringLiteral("%2"), SavePartialFileDialog::lastError());
    Messages::warning(this, tr("Partial file"), message);
    return false;
}

// Before the shown partial file closes: when this window changed its list or comment since
// it read the file, offer to write them. What another window wrote meanwhile is not
// replaced unasked, and a window that changed nothing writes nothing.
void MainWindow::offerPartialFileSave()
{
    if (fileState != 2 || !partialListChangedHere())
        return;
    const QFileInfo info(partialFilePath);
    const bool ours = (!info.exists() && !info.isSymLink())
        || PartialFile::read(partialFilePath).bytes == partialFileRead;
    if (!ours) {
        // The question is the one of the changed file.
        rewritePartialFile(partialFileComment);
        return;
    }
    if (Messages::question(this, tr("The current partial file has been changed."),
            tr("Do you want to save the partial file?"))
        == QMessageBox::Ok)
        rewritePartialFile(partialFileComment);
}

void MainWindow::openPrt()
{
    if (!updateRecord())
        return;
    const int oldCount = model->recordNumber();
    OpenPartialFileDialog dialog(this);
    QString folder = partialFolder();
    QString base = strippedNode(dataFilePath);
    if (fileState == 1 && refusedThroughLink(folder, tr("Opening a partila file.")))
        return;
    // What a window that only read the set saved lies in the user's own folder: listed too,
    // also once the window writes the set.
    const int listedHere = fileState == 1 ? dialog.preparePartialFile(model, folder, base) : 0;
    const int listedOwn = fileState == 1 ? dialog.addOwnFolder(ownFolder()) : 0;
    if (listedHere <= 0 && listedOwn <= 0) {
        Messages::information(
            this, tr("Opening a partila file."), tr("No partial file found. Closing the dialog."));
        return;
    }
    if (DialogRunner::exec(dialog) != QDialog::Accepted)
        return;
    const int count = OpenPartialFileDialog::recordNumber();
    if (count <= 0)
        return;
    if (!OpenPartialFileDialog::listReplaced()) {
        // Only selected: the window goes on showing the whole data file.
        renewDisplay(listView->currentIndex());
        return;
    }
    showPartialList(oldCount, count, OpenPartialFileDialog::fileName(),
        OpenPartialFileDialog::comment(), OpenPartialFileDialog::lastBytesRead());
}

void MainWindow::savePrt()
{
    const QString title = tr("Saving selected records as a partial file");
    if (!recordReadable())
        return;
    if (fileState == 0 || model->selectedNumber() < 1) {
        Messages::information(this, title, tr("No records have been selected."));
        return;
    }
    const int oldCount = model->recordNumber();
    // A window that only reads the set makes nothing in its folders: its user saves his
    // partial file in a folder of his own.
    const bool writer = model->databaseWritable();
    QString folder = writer ? partialFolder() : ownFolder();
    if (writer && refusedThroughLink(folder, title))
        return;
    const bool made = writer && !QFileInfo(folder).isDir();
    if (made && !SetModes::makeFolder(folder, dataFilePath)) {
        Messages::information(this, title, filled(tr("Failure in making directory %1."), folder));
        return;
    }
    // The folder made for the chooser goes again unless a file was saved in it.
    const auto unmake = qScopeGuard([made, folder]() {
        if (made)
            QDir().rmdir(folder);
    });
    const QString answer = FileChooser::getSaveFileName(this,
        tr("Save selected records as a new partial file"), folder, tr("partial files (*.prt)"));
    if (answer.isEmpty())
        return;
    QString path = makeFileName(answer, QStringLiteral(".prt"));
    // The last session's selection is written over that name at every quit.
    const QFileInfo chosen(path);
    if (chosen.fileName() == QFileInfo(lastSessionPath()).fileName()
        && QFileInfo(chosen.absolutePath()).canonicalFilePath()
            == QFileInfo(partialFolder()).canonicalFilePath()) {
        Messages::information(this, title,
            filled(tr("The name %1 is kept for the selection of the last session.\nChoose "
                      "another name for this partial file."),
                path));
        return;
    }
    // A partial file is read again: a pipe or a device is refused, named.
    if (!WriteTarget::mayWrite(this, title, path, WriteTarget::RefusesSpecial))
        return;
    if (refusedThroughLink(path, title))
        return;
    // The chooser asked about the name it was given, not about the name written.
    if (path != QFileInfo(answer).absoluteFilePath() && QFileInfo::exists(path)
        && Messages::question(this, title,
               filled(tr("The partial file %1 already exists.\nDo you want to replace it?"), path))
            != QMessageBox::Ok)
        return;
    // What lies under the name now is what the user chose to replace: a file another window
    // saves there while the comment is typed is asked about at the write.
    TargetFile::noteChosen(path, [this, title](const QString&, const QString& what) {
        return Messages::question(this, title, what + tr("\nDo you want to replace it?"))
            == QMessageBox::Ok;
    });
    QString base = strippedNode(dataFilePath);
    SavePartialFileDialog dialog(this);
    QString chosenFolder = chosen.absolutePath();
    dialog.preparePartialFile(model, chosenFolder, base, path);
    if (DialogRunner::exec(dialog) != QDialog::Accepted)
        return;
    const QByteArray written = SavePartialFileDialog::writtenBytes();
    const int count = dialog.moveToPartialFile(model);
    if (count <= 0) {
        updateStatusBar();
        return;
    }
    showPartialList(oldCount, count, path, SavePartialFileDialog::comment(), written);
}

void MainWindow::restoreSelect()
{
    QString path = lastSessionPath();
    if (fileState != 0 && refusedThroughLink(path, tr("Restoration of previous selection.")))
        return;
    QString comment;
    const QVector<short> stored
        = fileState != 0 ? OpenPartialFileDialog::readFile(model, path, comment) : QVector<short>();
    if (stored.isEmpty() && !QFileInfo(path).isFile()) {
        Messages::information(this, tr("Restoration of previous selection."),
            tr("No selections in the last session."));
        return;
    }
    const QString refused = lastSessionRefusal(path);
    if (!refused.isEmpty()) {
        Messages::warning(this, tr("Restoration of previous selection."), refused);
        return;
    }
    QVector<short> rows(1, 0);
    for (int i = 1; i < stored.size(); ++i)
        rows << short(model->logicalNumber(stored.at(i)));
    RestoreSelectDialog dialog(model, this);
    if (DialogRunner::exec(dialog) != QDialog::Accepted)
        return;
    const QModelIndex index = listView->currentIndex();
    model->multiSelect(rows);
    renewDisplay(index);
}

// Why the last-session file is not to be selected from: damaged, another set's, or not
// what a session wrote there. Empty when it may.
QString MainWindow::lastSessionRefusal(const QString& path)
{
    const PartialFile::Contents contents = PartialFile::read(path);
    QString why = OpenPartialFileDialog::refusal(path, contents, strippedNode(dataFilePath), model);
    // The program writes this file itself: a byte too many is damage, not another writer's.
    if (why.isEmpty() && contents.oddByte)
        why = tr("%1 is damaged: a byte follows its last record number.")
                  .replace(QStringLiteral("%1"), path);
    if (why.isEmpty()
        && contents.comment != lastSessionComment().left(PartialFile::CommentUnits - 1)) {
        why = tr("%1 is not the selection of an earlier session: its comment is \"%2\".")
                  .arg(path, contents.comment);
    }
    if (why.isEmpty())
        return why;
    return why + QLatin1Char('\n') + tr("No record has been selected from it.");
}

// Right after opening a data file whose option asks for it. A missing file selects
// nothing, silently.
void MainWindow::restoreLastSelection()
{
    QString path = lastSessionPath();
    if (refusedThroughLink(path, QString(), false))
        return;
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return;
    const QString refused = lastSessionRefusal(path);
    if (!refused.isEmpty()) {
        Messages::warning(this, tr("Restoration of previous selection."), refused);
        return;
    }
    QString comment;
    const QVector<short> stored = OpenPartialFileDialog::readFile(model, path, comment);
    if (stored.size() < 2)
        return;
    QVector<short> rows(1, 0);
    for (int i = 1; i < stored.size(); ++i)
        rows << short(model->logicalNumber(stored.at(i)));
    model->multiSelect(rows);
}

// When the settings are stored: the selection becomes the last session's file; with none
// selected the option to bring it back is switched off and the file stays. A failed write
// is told with its path and switches the option off; a file that is not the last
// session's, or a symbolic link, is kept and told.
void MainWindow::storeLastSelection()
{
    // The last session is the writer's: a window that only reads the set leaves it.
    if (fileState == 0 || !model->databaseWritable())
        return;
    // A partial list's order is not stored at closing: the data file keeps the one it has.
    const bool keepOrder = fileState == 2;
    const QVector<short> selected = model->selectedIDs();
    if (selected.isEmpty()) {
        model->setFileAutoSelect(false, keepOrder);
        return;
    }
    const QString title = tr("Selection in the last session");
    QString path = lastSessionPath();
    if (refusedThroughLink(path, title))
        return;
    const QFileInfo existing(path);
    const bool exists = existing.exists() || existing.isSymLink();
    const PartialFile::Contents now = PartialFile::read(path);
    // Already this selection, as the next opening restores it: nothing to write. A file
    // the opening would refuse (a byte too many, say) is written again.
    if (exists && now.readable && now.positions == selected && lastSessionRefusal(path).isEmpty())
        return;
    const bool changed = exists != lastSessionExisted || now.bytes != lastSessionRead;
    if (changed
        && Messages::question(this, title,
               filled(tr("%1 has been changed by another window or program since this window "
                         "opened the data file.\nDo you want to replace it with the records "
                         "selected now? No keeps the file as it is now."),
                   path))
            != QMessageBox::Ok)
        return;
    if (exists && !isLastSessionFile(path)) {
        Messages::warning(this, title,
            filled(tr("%1 is not the selection of an earlier session and has been kept.\nThe "
                      "records selected now have not been stored for the next session."),
                path));
        return;
    }
    // Another set's last session (a set made before this one under its name), or one whose
    // set cannot be read, is not this set's to replace unasked.
    const QString foreign = exists && !changed
        ? OpenPartialFileDialog::refusal(path, now, strippedNode(dataFilePath), model)
        : QString();
    if (!foreign.isEmpty()
        && Messages::question(this, title,
               foreign + QLatin1Char('\n')
                   + tr("Do you want to replace it with the records selected now? No keeps "
                        "the file as it is now."))
            != QMessageBox::Ok)
        return;
    SetModes::makeFolder(partialFolder(), dataFilePath);
    QString base = strippedNode(dataFilePath);
    QString comment = lastSessionComment();
    if (SavePartialFileDialog::writePartialFile(base, path, comment, selected, false, setIdOnDisk())
        == 0) {
        noteLastSessionRead();
        return;
    }
    // The earlier selection must not come back in place of this one by itself; a set
    // only read here keeps its option, and the message says so.
    model->setFileAutoSelect(false, keepOrder);
    QString text = filled(model->fileAutoSelect()
            ? tr("The records selected now could not be stored for the next session in "
                 "%1.\nThe selection stored there earlier is restored at the next opening.")
            : tr("The records selected now could not be stored for the next session in "
                 "%1.\nThe selection stored there earlier is not restored automatically."),
        path);
    const QString why = SavePartialFileDialog::lastError();
    if (!why.isEmpty())
        text += QLatin1Char('\n') + why;
    Messages::warning(this, title, text);
}
