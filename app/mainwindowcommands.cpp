// The command slots of the main window that drive the other subsystems.

#include "addinupdatedialog.h"
#include "backupdialog.h"
#include "besidefile.h"
#include "buildindexdialog.h"
#include "characters.h"
#include "checkduplicationdialog.h"
#include "combinefinddialog.h"
#include "combineselectdialog.h"
#include "complexfinddialog.h"
#include "database.h"
#include "datafileutilities.h"
#include "datamodel.h"
#include "dialogrunner.h"
#include "enterfielddialog.h"
#include "exportdialog.h"
#include "filechooser.h"
#include "filedifferencedialog.h"
#include "fileinfodialog.h"
#include "displayfont.h"
#include "fontdialog.h"
#include "guidedfinddialog.h"
#include "importdialog.h"
#include "indexdialog.h"
#include "indexlistupdialog.h"
#include "jumprecorddialog.h"
#include "linkfolders.h"
#include "linkoptiondialog.h"
#include "listprinter.h"
#include "listsettingdialog.h"
#include "listview.h"
#include "longcommand.h"
#include "mainwindow.h"
#include "messages.h"
#include "movefielddialog.h"
#include "moverecorddialog.h"
#include "moveselrecorddialog.h"
#include "multifilefinddialog.h"
#include "newfiledialog.h"
#include "openfiledialog.h"
#include "opennotes.h"
#include "plugin.h"
#include "plugindialog.h"
#include "printchooser.h"
#include "printformatdialog.h"
#include "recordview.h"
#include "refheader.h"
#include "replacedialog.h"
#include "richtextfontdialog.h"
#include "selectionmemory.h"
#include "selectionmemorydialog.h"
#include "selectrecorddialog.h"
#include "setfollower.h"
#include "setmodes.h"
#include "setproxydialog.h"
#include "settings.h"
#include "showfounddialog.h"
#include "showselectdelegate.h"
#include "showselectdialog.h"
#include "showselectproxymodel.h"
#include "sortdialog.h"
#include "sortinformationdialog.h"
#include "storetally.h"
#include "textoutput.h"
#include "windowplacement.h"
#include "writenumberformatdialog.h"
#include "writetarget.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDataWidgetMapper>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPrinter>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// ---- Closing and opening ----

bool MainWindow::okToContinue()
{
    if (!confirmExit)
        return true;
    return Messages::question(this, tr("Vorn data file"), tr("Do you want to quit?"))
        == QMessageBox::Ok;
}

int MainWindow::closeCheck()
{
    if (viewState == 0)
        return 0;
    if (!updateRecord())
        return -1;
    const QString name = QFileInfo(dataFilePath).fileName();
    const auto answer = Messages::question(this, tr("Opening a new data file"),
        tr("File %1 is already open!\nDo you want to close the current file?").arg(name));
    return answer == QMessageBox::Ok ? 1 : -1;
}

int MainWindow::closeDatabase()
{
    offerPartialFileSave();
    model->closeDatabase();
    // A disk that reports its errors only when the files are synced (a network disk over
    // its quota) is told now, not never.
    const QString failure = model->database()->closeFailure();
    if (!failure.isEmpty())
        Messages::warning(this, tr("Vorn data file"),
            tr("The data file could not be written to the disk when it was closed:\n%1\n"
               "Changes of this session may be missing; its index is rebuilt at the next "
               "opening.")
                .arg(failure));
    return failure.isEmpty() ? 0 : -1;
}

void MainWindow::closeDataFiles()
{
    stopFollowing();
    if (viewState == 2)
        hideRecordView();
    storeAutoSortOrder();
    closeDatabase();
    listView->setRowCountChanged(0, -model->recordNumber());
    listView->reset();
    model->restoreDatabase();
    dataFilePath.clear();
    partialFilePath.clear();
    fileState = 0;
    showClosedTitle();
    emit fileStateChanged(false);
}

void MainWindow::showCreateError(int code, const QString& path, const QString& why)
{
    QString text = code == 1
        ? tr("File already exists!\nYou cannot reuse existing file.\nTry again!")
        : tr("File creation failed!\nFatal file creation error.");
    if (!path.isEmpty())
        text += QLatin1Char('\n') + path + QStringLiteral(": ")
            + (why.isEmpty() ? tr("the system refused to create it") : why);
    Messages::information(this, tr("File creation error!"), text);
}

bool MainWindow::getFileName(QString& title, QString& path, int mode, bool showReadOnly)
{
    OpenFileDialog dialog(mode, this);
    if (!title.isEmpty())
        dialog.setWindowTitle(title);
    if (!showReadOnly)
        dialog.readOnlyBox->hide();
    QString folder = dataFilePath.isEmpty() ? QDir::homePath() : QFileInfo(dataFilePath).path();
    // A second window on the open file could only read it.
    if (mode == 1)
        dialog.setOpenFile(dataFilePath);
    dialog.prepareOpenFile(model, folder);
    if (dialog.exec() != QDialog::Accepted) {
        path.clear();
        return true;
    }
    path = dialog.fileName();
    return !dialog.readOnly();
}

void MainWindow::open()
{
    const int oldCount = model->recordNumber();
    const int answer = closeCheck();
    if (answer < 0)
        return;
    QString title;
    QString path;
    const bool writable = getFileName(title, path, 0, true);
    if (path.isEmpty())
        return;
    if (openDataFiles(path, writable, answer) != 0)
        return;
    showOpenedFile(oldCount);
}

void MainWindow::showOpenedFile(int oldCount)
{
    const int count = model->recordNumber();
    listView->setRowCountChanged(count, count - oldCount);
    model->invalidate();
    updateActions();
    updateStatusBar();
    jump(1);
}

// ---- Display ----

void MainWindow::setMenuBar(bool on)
{
    menuBar()->setNativeMenuBar(on);
    nativeMenuBar = on;
}

void MainWindow::setToolBar(bool on)
{
    showToolBar = on;
    for (QToolBar* bar : { fileToolBar, helpToolBar }) {
        if (bar != nullptr)
            bar->setVisible(on);
    }
    if (viewState == 0)
        return;
    for (QToolBar* bar : { editToolBar, controlToolBar }) {
        if (bar != nullptr)
            bar->setVisible(on);
    }
    if (hasAddinToolBar && addinToolBar != nullptr)
        addinToolBar->setVisible(on && showAddinToolBar);
    if (viewState == 2 && recordView != nullptr)
        recordView->setToolBar(on, on && showAddinToolBar);
}

void MainWindow::setAddinToolBarVisible(bool visible)
{
    showAddinToolBar = visible;
    if (viewState == 2 && recordView != nullptr)
        recordView->setToolBar(showToolBar, visible);
}

void MainWindow::setHeader(bool on)
{
    showHeader = on;
    listView->horizontalHeader()->setVisible(on);
}

void MainWindow::setStatusBar(bool on)
{
    statusBar()->setVisible(on);
    showStatusBar = on;
}

void MainWindow::setPaintLine(bool on)
{
    Settings::setPaintLine(on);
    Settings().write(QStringLiteral("display"), QStringLiteral("paintLineAlternatively"), on);
    model->invalidate();
}

// ---- The list ----

void MainWindow::renewDisplay(const QModelIndex& index)
{
    model->invalidate();
    listView->setCurrentIndex(index);
    updateStatusBar();
}

// ---- Rows held by their records ----

MainWindow::HeldRow MainWindow::holdRow(const QModelIndex& index)
{
    HeldRow held;
    if (!index.isValid() || index.model() != model)
        return held;
    held.row = index.row();
    held.column = qMax(index.column(), 0);
    if (index.row() >= model->recordNumber())
        held.newRow = true;
    else
        held.record = model->physicalNumber(index.row() + 1);
    return held;
}

// The row of the held record now; a record no longer listed leaves its row to the record
// that took it, and no row when there is none.
QModelIndex MainWindow::heldRowNow(const HeldRow& held)
{
    if (held.row < 0 || model->databaseFileName().isEmpty())
        return QModelIndex();
    const int count = model->recordNumber();
    if (held.newRow)
        return model->index(count, held.column);
    const int n = held.record > 0 && model->isValidRecord(held.record) > 0
        ? model->logicalNumber(held.record)
        : 0;
    if (n >= 1 && n <= count)
        return model->index(n - 1, held.column);
    return held.row <= count ? model->index(held.row, held.column) : QModelIndex();
}

void MainWindow::setListRow(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    const bool was = revertingRow;
    revertingRow = true;
    listView->setCurrentIndex(index);
    revertingRow = was;
    // A click ends by selecting the row under the mouse, which a sort may have given to
    // another record: the current row is selected again once it has.
    const QPersistentModelIndex kept(index);
    QTimer::singleShot(0, this, [this, kept]() {
        if (!kept.isValid() || listView->currentIndex() != QModelIndex(kept)
            || listView->selectionModel()->isRowSelected(kept.row(), QModelIndex()))
            return;
        const bool was = revertingRow;
        revertingRow = true;
        listView->selectionModel()->setCurrentIndex(
            kept, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        revertingRow = was;
    });
}

void MainWindow::holdRowsAcrossReset()
{
    listAcrossReset = holdRow(listView->currentIndex());
    editorAcrossReset = HeldRow();
    // The editor's record by the ID it shows: the rows may have changed under it already
    // (a deletion, a sort), so its row says nothing of its record.
    if (recordView != nullptr && recordView->showsRecord()
        && recordView->recordMapper()->currentIndex() >= 0) {
        editorAcrossReset.row = recordView->recordMapper()->currentIndex();
        editorAcrossReset.record = recordView->shownRecord();
        editorAcrossReset.newRow = editorAcrossReset.record == 0;
    }
}

// The editor is bound to its record's row again at once, without reading it: what it shows,
// typing included, goes on reaching the edit buffer. The list's current row is left to the
// command that reset the model, which sets it by the records it held (and so moves the
// editor); where none does, the list goes back to its record once the command is over.
void MainWindow::findRowsAfterReset()
{
    const HeldRow list = std::exchange(listAcrossReset, HeldRow());
    const HeldRow editor = std::exchange(editorAcrossReset, HeldRow());
    if (recordView != nullptr && editor.row >= 0) {
        const QModelIndex edited = heldRowNow(editor);
        // An edited record that left the list binds its fields to no other record.
        const bool listed = editor.newRow
            || (model->isValidRecord(editor.record) > 0
                && edited.row() + 1 == model->logicalNumber(editor.record));
        if (edited.isValid() && listed)
            recordView->bindRow(edited);
    }
    if (list.row < 0)
        return;
    QTimer::singleShot(0, this, [this, list]() {
        if (listView->currentIndex().isValid() || LongCommand::running())
            return;
        const QModelIndex row = heldRowNow(list);
        if (!row.isValid())
            return;
        setListRow(row);
        // The editor reads the row only where it is bound to another.
        if (recordView != nullptr && recordView->showsRecord()
            && recordView->recordMapper()->currentIndex() != row.row())
            updateRecord(row);
    });
}

void MainWindow::rowCountChangeAccept(int added)
{
    listView->setRowCountChanged(model->recordNumber() + 1, added);
    model->invalidate();
}

void MainWindow::jump(int n)
{
    const int count = model->recordNumber();
    if (count < 1)
        return;
    const int row = n < 1 ? 0 : (n > count ? count - 1 : n - 1);
    listView->setCurrentIndex(model->index(row, 1));
}

void MainWindow::select()
{
    const QModelIndex index = listView->currentIndex();
    if (!index.isValid() || index.row() >= model->recordNumber())
        return;
    model->select(index.row() + 1);
    renewDisplay(index);
}

// False when the store refused the edits: commands that move rows must then stop, or the
// kept edits would belong to another row.
bool MainWindow::updateRecord()
{
    listView->setFocus();
    return saveEditedRecord(false);
}

// Commands that read the stored records (finds, lists, links, references, partial files)
// stop when the store refused the editor's edits: they would read the record without them.
// The model has told why and that the edits stay in the editor.
bool MainWindow::recordReadable()
{
    return updateRecord();
}

// Takes the editor's text into the model's edit buffer, then saves it, asking first when
// the editor's confirm option is on. A save the store refuses keeps the edits in the
// buffer and the fields; the model has told the user why.
bool MainWindow::saveEditedRecord(bool moving, int* stored)
{
    if (stored != nullptr)
        *stored = 0;
    if (recordView == nullptr)
        return true;
    // An editor that shows no record (every record was deleted) has nothing to store:
    // whatever reached its fields since then is dropped, never stored as a new record.
    if (!recordView->showsRecord()) {
        model->clearBuffer();
        return true;
    }
    recordView->recordMapper()->submit();
    if (model->itemModified() == 0)
        return true;
    if (RecordView::confirmationNeeded()
        && Messages::question(
               this, tr("Current data have been changed."), tr("Save the current data?"))
            != QMessageBox::Ok) {
        model->resetItemModified();
        recordView->resetListEditor();
        if (!moving)
            recordView->recordMapper()->revert();
        return true;
    }
    const int n = model->saveData();
    if (n <= 0 && model->itemModified() != 0)
        return false;
    if (stored != nullptr)
        *stored = qMax(n, 0);
    if (n > 0 && !moving)
        jump(n);
    model->resetItemModified();
    recordView->resetListEditor();
    return true;
}

// The editor's dock was hidden (its close box). Edits the store refuses stay in view until
// they are stored or dropped: the dock opens again once it has gone.
void MainWindow::updateRecord(bool visible)
{
    if (visible || updateRecord())
        return;
    QTimer::singleShot(0, this, [this]() {
        if (recordDock != nullptr && recordDock->isHidden() && isVisible()
            && model->itemModified() != 0)
            recordDock->show();
    });
}

// The list's current row changed. Pending edits are saved or dropped once, before the
// editor reads the new row; when the store refuses them the list goes back to the
// edited row and the editor keeps what was typed.
void MainWindow::updateRecord(const QModelIndex& index)
{
    if (recordView == nullptr || revertingRow)
        return;
    const int editedRow = recordView->recordMapper()->currentIndex();
    // The save may add the record, sort it into the list and reset the model: the row the
    // list moved to is found again by its record afterwards.
    const HeldRow target = holdRow(index);
    if (!saveEditedRecord(true)) {
        const int column = qMax(1, index.column());
        revertingRow = true;
        listView->setCurrentIndex(model->index(editedRow, column));
        revertingRow = false;
        // The view selects the row it moved to after this slot returns (a key or a click):
        // the edited row is made current and selected again once it has.
        QTimer::singleShot(0, this, [this, editedRow, column]() {
            if (recordView == nullptr || editedRow < 0 || editedRow >= model->rowCount())
                return;
            revertingRow = true;
            listView->selectionModel()->setCurrentIndex(model->index(editedRow, column),
                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            revertingRow = false;
        });
        return;
    }
    const QModelIndex now = heldRowNow(target);
    if (now.isValid() && now.row() != listView->currentIndex().row())
        setListRow(now);
    emit recordView->rowChanged(now);
    recordView->updateRecordView(now.isValid() ? now.row() + 1 : index.row() + 1);
}

// The sort moves records to other rows: edits kept for the old row could never be stored
// afterwards, so they are saved (or dropped on No) first, and a refused save keeps the
// order.
void MainWindow::prepareListSort(bool* allowed)
{
    const HeldRow current = holdRow(listView->currentIndex());
    int stored = 0;
    if (!saveEditedRecord(true, &stored)) {
        *allowed = false;
        return;
    }
    // A saved new record is no longer on the new-record row.
    sortedRow = stored > 0 ? holdRow(model->index(stored - 1, qMax(current.column, 1)))
                           : holdRow(heldRowNow(current));
}

// The reset left no current row; the record shown before goes on being shown, so the
// editor reads it again with its new number.
void MainWindow::followSortedRecord()
{
    const QModelIndex now = heldRowNow(std::exchange(sortedRow, HeldRow()));
    if (!now.isValid())
        return;
    // The reset left no current row: setting it makes the editor read the record there.
    listView->setCurrentIndex(now);
}

// Leaving the editor or the window: a data file opened read-only never takes the edits,
// so once the user has answered and been told, they go and nothing asks again.
bool MainWindow::saveEditedRecordLeaving()
{
    if (saveEditedRecord(false))
        return true;
    if (model->databaseWritable())
        return false;
    model->resetItemModified();
    recordView->resetListEditor();
    recordView->recordMapper()->revert();
    return true;
}

void MainWindow::hideRecordView()
{
    listView->setFocus();
    if (!saveEditedRecordLeaving())
        return;
    if (recordDock != nullptr)
        recordDock->close();
}

void MainWindow::toggleDockWidget()
{
    if (recordDock != nullptr)
        recordDock->setFloating(!recordDock->isFloating());
}

void MainWindow::goForward()
{
    listView->setFocus();
    if (saveEditedRecord(false))
        listView->goForward();
}

void MainWindow::goBackward()
{
    listView->setFocus();
    if (saveEditedRecord(false))
        listView->goBackward();
}

void MainWindow::recordModify(DATAITEMS* record)
{
    model->dataModified(record);
}

// ---- Drag and drop ----

namespace
{
// Whether the text of a drag only spells out its URLs, as file managers and the toolkit
// itself give it.
bool textNamesUrls(const QMimeData* data)
{
    if (!data->hasUrls())
        return false;
    QStringList spelled;
    for (const QUrl& url : data->urls())
        spelled << url.toString() << url.toDisplayString() << url.toLocalFile();
    const QStringList lines = data->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        if (!spelled.contains(line.trimmed()))
            return false;
    }
    return true;
}

// Transfer text from another window moves records; files and addresses become links.
bool acceptDrag(QDropEvent* event)
{
    // A drop would change records and rows under a running command over many records.
    if (LongCommand::running()) {
        event->ignore();
        return false;
    }
    const QMimeData* data = event->mimeData();
    if (data->hasText() && data->text().startsWith(transferFile(), Qt::CaseInsensitive)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return true;
    }
    if (data->hasUrls() && (!data->hasText() || textNamesUrls(data))) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return true;
    }
    event->ignore();
    return false;
}
} // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    acceptDrag(event);
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event)
{
    acceptDrag(event);
}

// ---- Commands whose subsystems are still to come ----

QString MainWindow::getNewFileName(QString const& folder)
{
    QString start = folder;
    if (!QFileInfo(start).isDir()) {
        QDir up(start);
        if (up.cdUp())
            start = up.absolutePath();
    }
    // The command looks for an existing set itself, so the chooser does not ask.
    const QString chosen = FileChooser::getSaveFileName(this, tr("Create a new data file"),
        start + QLatin1Char('/'), tr("Vorn data files (*.ref)"), FileChooser::DontConfirmOverwrite);
    if (chosen.isEmpty())
        return QString();
    return makeFileName(chosen, QStringLiteral(".ref"));
}

namespace
{
// A name that is taken: a file, a folder or a link (even a broken one) is there.
bool taken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The bytes a new set's file takes at first: its header record.
int firstRecordBytes(const QString& path)
{
    if (path.endsWith(QLatin1String(".ovf")))
        return OvfRecordLength;
    return path.endsWith(QLatin1String(".idx")) ? IdxRecordLength : RefRecordLength;
}

// Whether the files of a new set can be made under the free names paths (a folder without
// write access, a name too long, no room on the disk): each is made with the bytes it
// takes at first, all at once, synced and removed again; otherwise the file and the
// system's reason.
bool newSetFilesCanBeMade(const QStringList& paths, QString* file, QString* why)
{
    QList<QByteArray> made;
    bool fits = true;
    for (const QString& path : paths) {
        const QByteArray name = QFile::encodeName(path);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        int error = fd < 0 ? errno : 0;
        if (fd >= 0) {
            made << name;
            const QByteArray zeros(firstRecordBytes(path), '\0');
            qint64 done = 0;
            while (error == 0 && done < zeros.size()) {
                const ssize_t n
                    = ::write(fd, zeros.constData() + done, size_t(zeros.size() - done));
                if (n < 0 && errno != EINTR)
                    error = errno;
                else if (n > 0)
                    done += n;
            }
            if (error == 0 && ::fsync(fd) != 0)
                error = errno;
            if (::close(fd) != 0 && error == 0)
                error = errno;
        }
        if (error != 0) {
            *file = path;
            *why = QString::fromLocal8Bit(std::strerror(error));
            fits = false;
            break;
        }
    }
    for (const QByteArray& name : made)
        ::unlink(name.constData());
    return fits;
}

// A free name beside folder for keeping it aside: "<name> (kept)", "<name> (kept 2)", ...,
// taken by no file, folder or set.
QString asideName(const QString& folder)
{
    for (int n = 1; n < 1000; ++n) {
        const QString candidate
            = folder + (n == 1 ? QStringLiteral(" (kept)") : QStringLiteral(" (kept %1)").arg(n));
        if (!taken(candidate) && !taken(candidate + QStringLiteral(".ref")))
            return candidate;
    }
    return QString();
}
} // namespace

void MainWindow::newFile()
{
    const int answer = closeCheck();
    if (answer < 0)
        return;
    QString folder = QFileInfo(dataFilePath).absolutePath();
    if (dataFilePath.isEmpty()) {
        folder = Settings::initialDir();
        if (folder.isEmpty())
            folder = QDir::homePath() + QStringLiteral("/vorndata");
        QDir().mkpath(folder);
    }
    QString path;
    for (;;) {
        path = getNewFileName(folder);
        if (path.isEmpty() || strippedNode(path).isEmpty())
            return;
        if (!taken(path))
            break;
        showCreateError(1);
    }

    NewFileDialog dialog(this);
    dialog.locationEdit->setText(QFileInfo(path).absolutePath());
    dialog.fileNameEdit->setText(QFileInfo(path).fileName());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QVector<bool> flags = NewFileDialog::result();
    const QString comment = dialog.comment();
    // The name is looked at again: a file may have been made while the dialog was open.
    if (taken(path) || taken(makeFileName(path, QStringLiteral(".ovf")))
        || taken(makeFileName(path, QStringLiteral(".idx")))) {
        showCreateError(1);
        return;
    }
    // A folder left by an earlier set of this name holds that set's links: a new set never
    // takes them for its own unless the user says so.
    const QString ownFolder
        = QFileInfo(path).absolutePath() + QLatin1Char('/') + strippedNode(path);
    if (taken(ownFolder) && !leftFolderSettled(ownFolder))
        return;
    // A set that cannot be made where asked is told before the open one is closed: it
    // stays open.
    QString why;
    QString file;
    const QStringList files = { path, makeFileName(path, QStringLiteral(".ovf")),
        makeFileName(path, QStringLiteral(".idx")) };
    if (!newSetFilesCanBeMade(files, &file, &why)) {
        showCreateError(-1, file, why);
        return;
    }
    if (answer == 1)
        closeDataFiles();
    const QString name = model->setDatabaseFileNames(path);
    const int created = model->createDatabase(flags, comment);
    if (created != 0) {
        why = model->database()->lastWriteFailure();
        // The creation took away what it made; a file another program made meanwhile stays.
        model->closeDatabase();
        QString failedFile = path;
        if (why.isEmpty())
            newSetFilesCanBeMade(files, &failedFile, &why);
        showCreateError(created, failedFile, why);
        return;
    }
    dataFilePath = name;
    // What the new set's last session holds now, not what the set closed before held.
    noteLastSessionRead();
    setUp();
    listView->clearSelection();
    fileState = 1;
    showOpenedFile(0);
    listView->setFocus();
    emit fileStateChanged(true);
}

bool MainWindow::leftFolderSettled(const QString& folder)
{
    const QString aside = asideName(folder);
    QStringList held = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    if (held.size() > 5)
        held = held.mid(0, 5) << QStringLiteral("…");
    QString text = tr("The folder %1 is left from an earlier data file of this name (it holds: "
                      "%2). The new data file would take its files for its own links.\n"
                      "Keep it aside as %3?\nYes keeps it aside, No makes its files the new "
                      "data file's, Cancel creates nothing.");
    text.replace(QStringLiteral("%1"), folder);
    text.replace(
        QStringLiteral("%2"), held.isEmpty() ? tr("nothing") : held.join(QStringLiteral(", ")));
    text.replace(QStringLiteral("%3"), aside.isEmpty() ? tr("(no free name)") : aside);
    const QMessageBox::StandardButton choice
        = Messages::question(this, tr("Create a new data file"), text,
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
    if (choice == QMessageBox::No)
        return true;
    if (choice != QMessageBox::Yes)
        return false;
    // Never onto a name something took meanwhile.
    if (aside.isEmpty()
        || ::renameat2(AT_FDCWD, QFile::encodeName(folder).constData(), AT_FDCWD,
               QFile::encodeName(aside).constData(), RENAME_NOREPLACE)
            != 0) {
        const QString reason
            = aside.isEmpty() ? tr("no free name") : QString::fromLocal8Bit(std::strerror(errno));
        QString failed = tr("The folder %1 could not be kept aside: %2\nNothing has been created.");
        failed.replace(QStringLiteral("%1"), folder);
        failed.replace(QStringLiteral("%2"), reason);
        Messages::information(this, tr("File creation error!"), failed);
        return false;
    }
    return true;
}

void MainWindow::checkDatabase()
{
    // One command over many records at a time.
    if (LongCommand::running())
        return;
    if (fileState == 0) {
        Messages::information(
            this, tr("Data files have been reviewed and checked"), tr("No data file is open."));
        return;
    }
    // Edits go to the file before it is checked; the list shows the checked file after.
    if (!updateRecord())
        return;
    const QModelIndex index = listView->currentIndex();
    const int oldCount = model->recordNumber();
    // The current record is looked for again: rows before it may have left the list.
    const int currentRecord
        = index.isValid() && index.row() < oldCount ? model->physicalNumber(index.row() + 1) : 0;
    QString path = dataFilePath;
    QString folder = settingsFolder.isEmpty() ? Settings::programDataDir() : settingsFolder;
    QVector<bool> sound;
    {
        // The check reads every record a few times: it shows how far it is and can be
        // stopped, leaving the files as they were.
        constexpr int Steps = 1000;
        LongCommand command(this, tr("Checking the data files..."), Steps, true);
        sound = model->checkDataFiles(path, folder, [&command](int done, int total) {
            return command.step(int(qint64(done) * Steps / qMax(1, total)));
        });
    }
    showCheckedList(index, oldCount, currentRecord);
    if (model->checkStopped()) {
        const QString notes = model->checkNotes();
        Messages::information(this, tr("Data files have been reviewed and checked"),
            notes.isEmpty() ? tr("The check was stopped: the data files are as they were.")
                            : tr("The check was stopped: the data files are as they were.")
                    + QStringLiteral("\n\n") + notes);
        return;
    }
    const bool freeRecords = sound.value(0);
    const bool freeOverflow = sound.value(1);
    const bool chains = sound.value(2);
    const bool index_ = sound.value(3);
    QString text;
    if (!chains)
        text = tr("Severe corruption of data file found. Correction of the data has been tried.\n"
                  "Try this function again to see the result.");
    else if (!freeRecords || !freeOverflow)
        text = tr("Some corruptions found but fixed successfully.");
    else if (!index_ && !model->checkFoundFullIndex())
        text = tr("Index is corrupted. Please rebuild.");
    else if (index_)
        text = tr("All files are in healthy state.");
    // Nothing of a read-only set is repaired: it is told what was found.
    if (!model->checkReport().isEmpty())
        text = model->checkReport();
    // Records the user should look at, and a full index (which a rebuild does not mend).
    const QString notes = model->checkNotes();
    if (!notes.isEmpty())
        text = text.isEmpty() ? notes : text + QStringLiteral("\n\n") + notes;
    Messages::information(this, tr("Data files have been reviewed and checked"), text);
}

// The list as the check left it: the current record stays current where it is still
// listed, else the row it stood in.
void MainWindow::showCheckedList(const QModelIndex& before, int oldCount, int currentRecord)
{
    const int count = model->recordNumber();
    listView->setRowCountChanged(count + 1, count - oldCount);
    const int listed = currentRecord > 0 ? model->logicalNumber(currentRecord) : 0;
    int row = listed > 0 ? listed - 1 : before.row();
    if (!before.isValid())
        row = -1;
    else if (row > count)
        row = count;
    // The model was reset, so setting the row makes the editor read it.
    renewDisplay(row < 0 ? QModelIndex() : model->index(row, qMax(before.column(), 0)));
    if (recordView != nullptr && count == 0)
        recordView->showNoRecord();
    // The check read the files again: the list shows them as they are now.
    if (follower != nullptr && follower->following())
        follower->markLoaded();
}

void MainWindow::displayFont()
{
    // The dialog shows what the file holds now, a family this machine lacks included.
    FontDialog dialog(DisplayFont::read(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    commonFont = FontDialog::displayFont();
    Settings().write(QStringLiteral("display"), QStringLiteral("commonFont"), commonFont);
    listView->setDisplayFont(commonFont);
    if (viewState == 2 && recordView != nullptr)
        recordView->setDisplayFont(commonFont);
}

void MainWindow::restoreDisplay()
{
    if (Messages::question(this, tr("Restoration of display settings."),
            tr("Resotre display to the initial default settings?"))
        != QMessageBox::Ok)
        return;
    const QString display = QStringLiteral("display");
    Settings settings;
    commonFont = QFont(QStringLiteral("Arial"), 14);
    settings.write(display, QStringLiteral("commonFont"), commonFont);
    listView->setDisplayFont(commonFont);
    if (viewState == 2 && recordView != nullptr)
        recordView->setDisplayFont(commonFont);

    listView->setShowGrid(false);
    showGridAct->setChecked(false);
    settings.write(display, QStringLiteral("showGrid"), false);

    paintLineAct->setChecked(false);
    Settings::setPaintLine(false);
    settings.write(display, QStringLiteral("paintLineAlternatively"), false);

    const QColor number(0, 128, 0);
    const QColor id(0, 0, 128);
    const QColor selection(192, 192, 192);
    const QColor background(220, 220, 220);
    Settings::setNumberColor(number);
    settings.write(display, QStringLiteral("colorForNumber"), number);
    Settings::setIDColor(id);
    settings.write(display, QStringLiteral("colorForID"), id);
    Settings::setSelectionColor(selection);
    settings.write(display, QStringLiteral("colorForSelection"), selection);
    Settings::setBackgroundColor(background);
    settings.write(display, QStringLiteral("colorForBackground"), background);

    // The record window comes back at half the desktop's size.
    const QRect desktop = QGuiApplication::primaryScreen()->geometry();
    const QSize size(desktop.width() / 2, desktop.height() / 2);
    if (viewState == 2 && recordDock != nullptr) {
        recordDock->resize(size);
        recordDock->move(200 + windowOffset, 200 + windowOffset);
    } else {
        const QString record = QStringLiteral("record");
        settings.write(record, QStringLiteral("pos"), QPoint(200, 200));
        settings.write(record, QStringLiteral("size"), size);
        settings.write(record, QStringLiteral("floating"), false);
    }
    updateStatusBar();
}

void MainWindow::newRecord()
{
    // Refused before anything is typed into a record that could not be stored.
    if (!model->databaseWritable()) {
        refuseReadOnlyCommand(tr("Adding a new record failed (file writing is prohibited)."));
        return;
    }
    listView->setFocus();
    if (!saveEditedRecord(false))
        return;
    listView->setCurrentIndex(model->index(model->recordNumber(), 1));
    listView->setDisplayFont(commonFont);
    createRecordView(listView->currentIndex());
    // Typing goes into the new record (Full Authors), not into the list's search.
    if (recordDock->isFloating())
        recordDock->activateWindow();
    recordView->moveToFirstField();
}

void MainWindow::nextFound()
{
    const int count = model->recordNumber();
    for (int i = listView->currentIndex().row() + 2; i <= count; ++i) {
        if (model->isFound(i, 0)) {
            listView->selectRow(i - 1);
            return;
        }
    }
    QApplication::beep();
}

void MainWindow::prevFound()
{
    const int current = listView->currentIndex().row() + 1;
    for (int i = qMin(current, model->recordNumber() + 1) - 1; i >= 1; --i) {
        if (model->isFound(i, 0)) {
            listView->selectRow(i - 1);
            return;
        }
    }
    QApplication::beep();
}

void MainWindow::clearFindResult()
{
    if (Messages::question(this, tr("Clear all search records"), tr("Do you want to clear?"))
        != QMessageBox::Ok)
        return;
    model->clearSearch();
    renewDisplay(listView->currentIndex());
}

void MainWindow::reverseSelect()
{
    QVector<short> rows { 0 };
    for (int i = 1; i <= model->recordNumber(); ++i) {
        if (!model->isSelected(i))
            rows << short(i);
    }
    model->clearSelect();
    model->multiSelect(rows);
    renewDisplay(listView->currentIndex());
}

void MainWindow::selectAll()
{
    if (Messages::question(this, tr("Select all records."), tr("Select all records?"))
        != QMessageBox::Ok)
        return;
    QVector<short> rows;
    for (int i = 0; i <= model->recordNumber(); ++i)
        rows << short(i);
    model->multiSelect(rows);
    renewDisplay(listView->currentIndex());
}

void MainWindow::showSelected()
{
    if (model->selectedNumber() == 0)
        return;
    model->setSelectionDisplay(true);
    int chosen = 0;
    {
        ShowSelectProxyModel proxy;
        proxy.setSourceModel(model);
        ShowSelectDialog dialog(this);
        SelectView* view = dialog.recordView;
        view->setModel(&proxy);
        dialog.prepareShowSelect(model, &proxy);
        view->setItemDelegate(new ShowSelectDelegate(view));
        view->setTextElideMode(Qt::ElideRight);
        view->setSortingEnabled(false);
        view->setDisplayFont(commonFont);
        view->setShowGrid(listView->showGrid());
        QHeaderView* header = view->horizontalHeader();
        for (int column = 0; column < model->maxColumnNumber(); ++column)
            view->setColumnHidden(column, model->getItemID(column) < 0);
        for (int column = 0; column < 6; ++column)
            header->resizeSection(column, model->getColumnWidth(column));
        header->setSectionsClickable(false);
        header->setHighlightSections(false);
        dialog.selectedListEdit->setText(QStringLiteral("A"));
        dialog.selectedNumberEdit->setText(QString::number(model->selectedNumber()));
        connect(&dialog, QOverload<int>::of(&ShowSelectDialog::currentChanged), this,
            [this](int number) { jump(number); });
        connect(&dialog, &ShowSelectDialog::selectionChanged, this, &MainWindow::renewDisplay);
        if (DialogRunner::exec(dialog) == QDialog::Accepted)
            chosen = dialog.result();
    }
    model->setSelectionDisplay(false);
    renewDisplay(listView->currentIndex());
    if (chosen > 0)
        jump(chosen);
}

void MainWindow::clearSelect()
{
    if (Messages::question(this, tr("Clear all selections."), tr("Clear and reset all selections?"))
        != QMessageBox::Ok)
        return;
    model->clearSelect();
    model->setFileAutoSelect(false);
    renewDisplay(listView->currentIndex());
}

void MainWindow::clearSort()
{
    if (Messages::question(this, tr("Clear sorting to restore original arrangement"),
            tr("Do you want to clear sorting?"))
        != QMessageBox::Ok)
        return;
    if (fileState == 1) {
        model->clearSort(true);
        return;
    }
    // A partial file keeps exactly its own records, put back in the order they are stored.
    QVector<short> records;
    for (int i = 1; i <= model->recordNumber(); ++i)
        records << short(model->physicalNumber(i));
    std::sort(records.begin(), records.end());
    for (int i = 0; i < records.size(); ++i)
        model->setRecordLocation(i + 1, records.at(i));
    model->setRecordAlignment();
    model->invalidate();
}

void MainWindow::rowActivated(const QModelIndex& index)
{
    if (!index.isValid() || index.row() + 1 > model->recordNumber())
        return;
    if (index.column() != 0) {
        createRecordView(index);
        // Return on a record goes on typing in the record: the first field takes the keys.
        if (recordDock->isFloating())
            recordDock->activateWindow();
        recordView->moveToFirstField();
        return;
    }
    model->select(index.row() + 1);
    renewDisplay(index);
}

void MainWindow::createRecordView(const QModelIndex& index)
{
    if (viewState != 2) {
        recordDock = new QDockWidget(tr("Record"), this);
        recordDock->setObjectName(QStringLiteral("recordDock"));
        recordDock->setAllowedAreas(Qt::BottomDockWidgetArea);
        recordDock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable
            | QDockWidget::DockWidgetFloatable);
        QString folder = QFileInfo(programPath).absolutePath();
        recordView = new RecordView(
            model, folder, showToolBar, showAddin ? showAddinToolBar : false, index, this);
        addDockWidget(Qt::BottomDockWidgetArea, recordDock);
        recordDock->setWidget(recordView);
        connect(recordDock, &QDockWidget::visibilityChanged, this,
            QOverload<bool>::of(&MainWindow::updateRecord));
        placeRecordDock();
        QTimer::singleShot(0, this, &MainWindow::holdWindowsOnScreen);
        connectRecordView();
        updateRecord(index);
        viewState = 2;
    } else if (recordDock->isHidden()) {
        recordDock->show();
    }
    if (!recordView->isVisible()) {
        recordView->show();
        recordView->setDisplayFont(commonFont);
    }
    // The row may have been current already while the editor showed no record.
    if (!recordView->showsRecord() && index.isValid())
        updateRecord(index);
}

void MainWindow::placeRecordDock()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect desktop = screen->geometry();
    QSize size(desktop.width() / 2, desktop.height() / 2);
    QPoint position(200, 200);
    Settings settings;
    const QString record = QStringLiteral("record");
    recordDock->setFloating(settings.read(record, QStringLiteral("floating"), false).toBool());
    if (!returnHome) {
        position = settings.read(record, QStringLiteral("pos"), position).toPoint();
        size = settings.read(record, QStringLiteral("size"), size).toSize();
    }
    // A stored size or place from another screen (or a damaged file) is held to this one.
    const QRect placed = recordDockGeometry(
        position, size, desktop.size(), screen->availableGeometry(), returnHome, windowOffset);
    recordDock->resize(placed.size());
    recordDock->move(placed.topLeft());
}

// Each connection is made once, so each editor command runs its slot once.
void MainWindow::connectRecordView()
{
    connect(listView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        QOverload<const QModelIndex&>::of(&MainWindow::updateRecord));
    connect(recordView->showLinkAct, &QAction::triggered, this, &MainWindow::showLink);
    connect(recordView->registerLinkAct, &QAction::triggered, this,
        QOverload<>::of(&MainWindow::enterLink));
    connect(recordView, &RecordView::newRecord, this, &MainWindow::newRecord);
    connect(recordView, &RecordView::goForward, this, &MainWindow::goForward);
    connect(recordView, &RecordView::goBackward, this, &MainWindow::goBackward);
    connect(
        recordView, &RecordView::updateRecord, this, QOverload<>::of(&MainWindow::updateRecord));
    connect(recordView, &RecordView::toggleFloating, this, &MainWindow::toggleDockWidget);
    connect(recordView, &RecordView::hideRecordView, this, &MainWindow::hideRecordView);
    connect(recordView, &RecordView::returnToList, this, [this]() {
        activateWindow();
        listView->setFocus(Qt::ShortcutFocusReason);
    });
    connect(recordView, &RecordView::select, this, &MainWindow::select);
    connect(recordView, &RecordView::writeNumber, this, &MainWindow::writeNumber);
    connect(
        recordView, &RecordView::enterLink, this, QOverload<QString&>::of(&MainWindow::enterLink));
    connect(recordView, &RecordView::recordModified, this, &MainWindow::recordModify);
    connect(recordView, &RecordView::addinShow, this, &MainWindow::addinShow);
    connect(recordView, &RecordView::addinUpdate, this, &MainWindow::addinUpdate);
    connect(model, &DataModel::renewList, recordView, &RecordView::enterList);
}

// ---- Commands that run the dialogs of other subsystems ----

namespace
{
QColor chooseColor(QWidget* parent, const QColor& current, const QString& title)
{
    return QColorDialog::getColor(current, parent, title);
}
} // namespace

void MainWindow::deleteFiles()
{
    QString title = tr("Select a data file to delete (all associated files are deleted)");
    QString path;
    getFileName(title, path, 2, false);
    if (path.isEmpty())
        return;
    const QString caption = tr("Deleting data file %1.").arg(path);
    // The data file open in this window is never deleted.
    const QFileInfo chosen(path);
    const QString openFile = QFileInfo(dataFilePath).canonicalFilePath();
    // Nor is the set whose own folder, erased with it, holds the open data file.
    const QFileInfo own(
        QFileInfo(chosen.absolutePath()).canonicalFilePath() + '/' + strippedNode(path));
    const bool holdsOpenFile = own.isDir() && !own.isSymLink()
        && openFile.startsWith(own.absoluteFilePath() + QLatin1Char('/'));
    if (fileState != 0 && (chosen.canonicalFilePath() == openFile || holdsOpenFile)) {
        Messages::information(this, caption,
            tr("Data file %1 is open in this window.\nOpen another data file before deleting it.")
                .arg(holdsOpenFile ? dataFilePath : path));
        return;
    }
    // Another window or program writing the set would go on storing into deleted files.
    const auto heldElsewhere = [this, &path, &caption]() {
        if (!DataBase::heldForWriting(path))
            return false;
        // A writer this computer cannot look at may be another computer's, or one that ended
        // with a crash before a reboot: no window here will ever let it go.
        const SetWriter unseen = DataBase::unseenWriter(path);
        QString text = tr("%1 is open in another window.");
        if (unseen.isValid())
            text = tr("%1 is open for writing by %2, as the data file says, and whether that "
                      "program still writes it cannot be seen from this computer. Open the data "
                      "file for writing, which offers to take it over; then delete it.")
                       .arg(path, unseen.describeRenewed());
        else
            text.replace(QStringLiteral("%1"), path);
        Messages::information(this, caption, text);
        return true;
    };
    if (heldElsewhere())
        return;
    // Without locks the set is held by a mark while it is deleted.
    const QString unwritableMark = DataBase::unwritableMark(path);
    if (!unwritableMark.isEmpty()) {
        Messages::information(this, caption,
            tr("The mark that holds the data file while it is deleted cannot be written:\n%1\n"
               "Nothing has been deleted.")
                .arg(unwritableMark));
        return;
    }
    if (!chosen.isWritable() || !(chosen.permissions() & QFileDevice::WriteOwner)) {
        Messages::information(this, tr("Files are read only"),
            tr("Data file %1 is proteced. Deletion is prohibited!").arg(path));
        return;
    }
    // The copies go into the folder "deleted" beside the set, never through a link.
    const QString keeping = chosen.absolutePath() + QStringLiteral("/deleted");
    const QString link = LinkFolders::symbolicLinkBelow(chosen.absolutePath(), keeping);
    if (!link.isEmpty()) {
        Messages::information(this, caption, LinkFolders::symbolicLinkRefusal(keeping, link));
        return;
    }
    if (Messages::question(
            this, caption, tr("Delete all the files associated to this data file?"))
        != QMessageBox::Ok)
        return;
    // "deleted" keeps the copies of every set of the folder: it is the folder's, with its
    // group and modes, whoever deletes first.
    if (!SetModes::makeSharedFolder(keeping)) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        Messages::information(this, caption,
            tr("The folder %1 cannot be made: %2\nNothing has been deleted.").arg(keeping, why));
        return;
    }
    const QString closed = BesideFile::sharedFolderRefusal(keeping);
    if (!closed.isEmpty()) {
        Messages::information(this, caption, closed + tr("\nNothing has been deleted."));
        return;
    }
    if (Messages::critical(this, caption,
            tr("Do you want to continue this deleting job?\nDeleted files are temprarily kept "
               "in %1.")
                .arg(keeping),
            QMessageBox::Ok | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Ok)
        return;
    // The set may have been opened elsewhere while the questions were shown.
    if (heldElsewhere())
        return;
    // A window that took the set for writing before the deletion began keeps it whole.
    // Copies in "deleted" that are not this set's (a set of the same name deleted before)
    // are replaced only when the user says so.
    const ReplaceQuestion mayReplace = [this, &caption](
                                           const QString& target, const QString& what) {
        QString text = tr("%1 is no copy of this data file: it holds files of another data "
                          "file of the same name, or of one that cannot be told apart from it "
                          "(a data file deleted earlier).\nReplace them with the copies of this "
                          "data file?");
        text.replace(QStringLiteral("%1"), target);
        if (!what.isEmpty())
            text = what + tr("\nReplace it with a copy of this data file as it is now?");
        return Messages::question(this, caption, text) == QMessageBox::Ok;
    };
    QString why;
    bool nothingDeleted = false;
    const QString failed = deleteAll(path, mayReplace, &why, &nothingDeleted);
    if (failed.isEmpty() || heldElsewhere())
        return;
    if (nothingDeleted || why.startsWith(failed)) {
        // Each entry that cannot go is named; every file is still where it was.
        Messages::information(this, tr("Fundtion failed."),
            nothingDeleted ? why : why + tr("\nNothing has been deleted."));
        return;
    }
    if (why.isEmpty()) {
        Messages::information(this, tr("Fundtion failed."),
            tr("Existing target [%1] is protected and impossible to be removed.").arg(failed));
        return;
    }
    // A copy in "deleted" that failed means that nothing was deleted; otherwise an original
    // could not be removed after every copy was made.
    const QString ownFolder = chosen.absolutePath() + QLatin1Char('/') + strippedNode(path);
    QString text = failed.startsWith(keeping + QLatin1Char('/'))
        ? tr("The copy %1 could not be made: %2\nNothing has been deleted.")
        : tr("The file %1 could not be removed: %2\nCopies of all the files are kept in %3.");
    if (failed == keeping) {
        // The set's own folder is the keeping folder: the reason says it all.
        Messages::information(this, tr("Fundtion failed."), why);
        return;
    }
    if (failed == ownFolder)
        text = tr("The folder %1 could not be removed whole. %2\nCopies of all the files are "
                  "kept in %3.");
    Messages::information(this, tr("Fundtion failed."), text.arg(failed, why, keeping));
}

void MainWindow::fileInfo()
{
    if (viewState == 0)
        return;
    FileInfoDialog dialog(this);
    if (fileState == 2) {
        dialog.setFileInfo(model, dataFilePath, partialFilePath, partialFileComment);
        dialog.setPartialWriter(
            [this](const QString& comment) { return rewritePartialFile(comment); });
        if (dialog.exec() == QDialog::Accepted)
            partialFileComment = dialog.comment();
        return;
    }
    dialog.setFileInfo(model, dataFilePath, QString(), QString());
    dialog.exec();
}

void MainWindow::backup()
{
    // A backup without the edits the store refused would not be what the user sees.
    if (!updateRecord())
        return;
    BackupDialog dialog(model, settingsFolder, fileState != 0 ? dataFilePath : QString(), this);
    DialogRunner::exec(dialog);
}

QVector<int> MainWindow::importSetting()
{
    ImportDialog dialog(model, settingsFolder, this);
    return DialogRunner::exec(dialog) == QDialog::Accepted ? dialog.results() : QVector<int>();
}

QVector<int> MainWindow::exportSetting(int current)
{
    ExportDialog dialog(model, settingsFolder, current, fileState == 2, this);
    return DialogRunner::exec(dialog) == QDialog::Accepted ? dialog.results() : QVector<int>();
}

QVector<bool> MainWindow::addinStartUpdate()
{
    AddinUpdateDialog dialog(this);
    return DialogRunner::exec(dialog) == QDialog::Accepted ? dialog.options() : QVector<bool>();
}

QVector<int> MainWindow::indexListupSetting()
{
    IndexListupDialog dialog(this);
    return DialogRunner::exec(dialog) == QDialog::Accepted ? IndexListupDialog::result()
                                                           : QVector<int>();
}

int MainWindow::printSetting(int currentNumber)
{
    PrintFormatDialog dialog(model, currentNumber, this);
    return DialogRunner::exec(dialog) == QDialog::Accepted ? PrintFormatDialog::printMethod() : -1;
}

void MainWindow::printData()
{
    // The stored record lacks the edits the store refused: nothing is printed without them.
    if (!updateRecord())
        return;
    bringListUpToDate();
    const QScopedValueRollback<bool> hold(listHeld, true);
    const int current = listView->currentIndex().row() + 1;
    const int method = printSetting(current);
    if (method < 0)
        return;
    tagPageFormat* page = PrintFormatDialog::pageFormat();
    tagListFormat* format = PrintFormatDialog::printFormat();
    QVector<short> rows;
    if (method == 0) {
        rows << short(current);
    } else if (method == 1) {
        rows = model->selectedRecords();
    } else {
        for (int row = 1; row <= model->recordNumber(); ++row)
            rows << short(row);
    }
    const QFont font(page->fontName, page->fontSize);
    TextOutput output(model, CodeUtf16, this);
    output.startList(format, 0, 12);
    const QStringList pages = output.print(rows, font);
    const QString outOfDate = outOfDateOutputText();
    const QString title = tr("Print records");
    if (pages.isEmpty()) {
        // A record that cannot be read stops the run; a cancelled run says nothing.
        if (output.readFailed())
            Messages::warning(this, title,
                tr("Record %1 cannot be read; nothing has been printed.")
                    .arg(output.unreadableRow()));
        return;
    }
    QPrinter printer(QPrinter::ScreenResolution);
    if (!PrintChooser::choose(&printer, this))
        return;
    if (!printer.outputFileName().isEmpty()
        && !WriteTarget::mayWrite(this, title, printer.outputFileName()))
        return;
    bool cancelled = false;
    QString failure;
    PrintedPages printed;
    if (!printList(&printer, pages, font, *page, strippedName(dataFilePath), this, &cancelled,
            &failure, &printed)) {
        if (cancelled)
            return;
        QString text = tr("The records could not be printed.");
        if (!failure.isEmpty())
            text = tr("The records could not be printed: %1.")
                       .replace(QStringLiteral("%1"), failure);
        Messages::warning(this, title, text);
        return;
    }
    // Pages chosen in the print dialog hold the records whose entries stand on them.
    const bool someChosen = printer.printRange() == QPrinter::PageRange;
    QString sent = tr("%1 records have been sent to printer.")
                       .arg(someChosen ? printed.entries : int(rows.size()));
    if (!outOfDate.isEmpty())
        sent += QLatin1Char('\n') + outOfDate;
    Messages::information(this, title, sent);
}

void MainWindow::indexList()
{
    if (!recordReadable())
        return;
    listIndex(indexListupSetting());
}

tagPlugin MainWindow::selectPlugin(QString kind, int mask)
{
    QString caption;
    if (kind == QLatin1String("import"))
        caption = tr("Plugins for <b>data import</b>");
    else if (kind == QLatin1String("download"))
        caption = tr("Plugins for <b>direct download from databases</b>");
    else if (kind == QLatin1String("export"))
        caption = tr("Plugins to <b>export file for data exchange</b>");
    else if (kind == QLatin1String("edit") && mask == 2)
        caption = tr("Plugins to edit or correct data in <b>Full Authors</b>");
    else if (kind == QLatin1String("edit") && mask == 8)
        caption = tr("Plugins to edit or correct data in <b>Source</b>");
    else if (kind == QLatin1String("edit"))
        caption = tr("Plugins to edit or correct data in <b>Other fields</b>");
    else
        return tagPlugin();

    PluginDialog dialog(caption, kind, this);
    if (dialog.start(kind, kind == QLatin1String("edit") ? mask : 0) < 1) {
        // The files refused are named: a plug-in copied in with the wrong mode or owner
        // would otherwise be missing without a word.
        QString text = tr("No appropriate plugins found.");
        if (!dialog.passedOver().isEmpty())
            text += QLatin1Char('\n') + PluginDialog::passedOverText(dialog.passedOver());
        Messages::information(this, tr("Selection of plugins"), text);
        return tagPlugin();
    }
    return dialog.execute() == QDialog::Accepted ? dialog.result() : tagPlugin();
}

void MainWindow::authorPlugin()
{
    // Edits the store refused stay in the editor; the run would write over them.
    listView->setFocus();
    if (!saveEditedRecord(false))
        return;
    const tagPlugin plugin = selectPlugin(QStringLiteral("edit"), 2);
    if (!plugin.path.isEmpty() && plugin.function >= 0)
        pluginEdit(plugin);
}

void MainWindow::sourcePlugin()
{
    // Edits the store refused stay in the editor; the run would write over them.
    listView->setFocus();
    if (!saveEditedRecord(false))
        return;
    const tagPlugin plugin = selectPlugin(QStringLiteral("edit"), 8);
    if (!plugin.path.isEmpty() && plugin.function >= 0)
        pluginEdit(plugin);
}

void MainWindow::otherPlugin()
{
    // Edits the store refused stay in the editor; the run would write over them.
    listView->setFocus();
    if (!saveEditedRecord(false))
        return;
    const tagPlugin plugin = selectPlugin(QStringLiteral("edit"), 0x1FF5);
    if (!plugin.path.isEmpty() && plugin.function >= 0)
        pluginEdit(plugin);
}

void MainWindow::setProxy()
{
    SetProxyDialog dialog(this);
    DialogRunner::exec(dialog);
}

void MainWindow::listSettings()
{
    ListSettingDialog dialog(this);
    dialog.startListSetting(model);
    if (dialog.exec() != QDialog::Accepted)
        return;
    model->resetListItems();
    for (int column = 0; column < 6; ++column) {
        listView->setColumnHidden(column, model->getItemID(column) < 0);
        listView->horizontalHeader()->resizeSection(column, model->getColumnWidth(column));
    }
}

void MainWindow::richTextFont()
{
    RichTextFontDialog dialog(this);
    dialog.exec();
}

void MainWindow::numberColor()
{
    const QColor color = chooseColor(
        this, Settings::numberColor(), QStringLiteral("Select color for number display"));
    if (!color.isValid())
        return;
    Settings::setNumberColor(color);
    Settings().write(QStringLiteral("display"), QStringLiteral("colorForNumber"), color);
}

void MainWindow::idColor()
{
    const QColor color
        = chooseColor(this, Settings::idColor(), QStringLiteral("Select color for ID display"));
    if (!color.isValid())
        return;
    Settings::setIDColor(color);
    Settings().write(QStringLiteral("display"), QStringLiteral("colorForID"), color);
}

void MainWindow::selectionColor()
{
    const QColor color = chooseColor(this, Settings::selectionColor(),
        QStringLiteral("Select color to indicate selected records"));
    if (!color.isValid())
        return;
    Settings::setSelectionColor(color);
    Settings().write(QStringLiteral("display"), QStringLiteral("colorForSelection"), color);
}

void MainWindow::backgroundColor()
{
    const QColor color = chooseColor(this, Settings::backgroundColor(),
        QStringLiteral("Select color to pain lines alternatively"));
    if (!color.isValid())
        return;
    Settings::setBackgroundColor(color);
    Settings().write(QStringLiteral("display"), QStringLiteral("colorForBackground"), color);
}

void MainWindow::moveField()
{
    // One command over many records at a time.
    if (LongCommand::running())
        return;
    // Taken after the save, which may have added the record being edited.
    if (!updateRecord())
        return;
    const HeldRow current = holdRow(listView->currentIndex());
    MoveFieldDialog dialog(model, this);
    if (dialog.exec() == QDialog::Accepted)
        renewDisplay(heldRowNow(current));
}

void MainWindow::enterField()
{
    if (LongCommand::running())
        return;
    // Taken after the save, which may have added the record being edited.
    if (!updateRecord())
        return;
    const HeldRow current = holdRow(listView->currentIndex());
    EnterFieldDialog dialog(model, this);
    if (dialog.exec() == QDialog::Accepted)
        renewDisplay(heldRowNow(current));
}

void MainWindow::jump()
{
    JumpRecordDialog dialog(model, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const int n = dialog.result();
    if (n > 0 && n <= model->recordNumber())
        listView->selectRow(n - 1);
}

int MainWindow::findDialog(DataModel* findModel, bool guided)
{
    bool switchRequested = false;
    int result = QDialog::Rejected;
    if (guided) {
        GuidedFindDialog dialog(findModel, this);
        result = DialogRunner::exec(dialog);
        switchRequested = dialog.switchDialog();
    } else {
        ComplexFindDialog dialog(findModel, this);
        result = DialogRunner::exec(dialog);
        switchRequested = dialog.switchDialog();
    }
    if (result == QDialog::Accepted)
        return 0;
    return switchRequested ? 1 : -1;
}

void MainWindow::find()
{
    if (!recordReadable())
        return;
    bool guided = Settings()
                      .read(QStringLiteral("find"), QStringLiteral("showGuidedDialog"), true)
                      .toBool();
    int result = findDialog(model, guided);
    while (result == 1) {
        guided = !guided;
        result = findDialog(model, guided);
    }
    if (result != 0)
        return;
    Settings().write(QStringLiteral("find"), QStringLiteral("showGuidedDialog"), guided);
    if (model->foundNumber() < 1)
        Messages::information(
            this, tr("Finding string in the records"), tr("No record was found by this search."));
    else
        showFindResult(model->findTurn());
}

void MainWindow::indexfind()
{
    if (!recordReadable())
        return;
    IndexDialog dialog(this);
    dialog.indexView->setShowGrid(listView->showGrid());
    dialog.indexView->setDisplayFont(commonFont);
    dialog.findTurnEdit->setText(QString::number(model->findTurn() + 1));
    if (!dialog.prepareIndex(model)) {
        Messages::information(this, tr("Finding keywords from index"),
            tr("Index file is not ready. Index search is not possible."));
        return;
    }
    if (DialogRunner::exec(dialog) == QDialog::Accepted && dialog.result() > 0)
        showFindResult(model->findTurn());
}

void MainWindow::replace()
{
    if (LongCommand::running())
        return;
    // Taken after the save, which may have added the record being edited.
    if (!updateRecord())
        return;
    const HeldRow current = holdRow(listView->currentIndex());
    ReplaceDialog dialog(model, this);
    if (DialogRunner::exec(dialog) == QDialog::Accepted)
        renewDisplay(heldRowNow(current));
}

void MainWindow::multifileFind()
{
    if (!recordReadable())
        return;
    MultifileFindDialog dialog(model, dataFilePath, this);
    if (fileState == 2)
        dialog.setPartialList(partialFilePath);
    DialogRunner::exec(dialog);
}

void MainWindow::fileDifference()
{
    if (!recordReadable())
        return;
    compareDataFiles();
}

void MainWindow::combineFind()
{
    CombineFindDialog dialog(model, this);
    if (dialog.exec() == QDialog::Accepted && dialog.result() > 0)
        showFindResult(model->findTurn());
}

void MainWindow::showFound()
{
    ShowFoundDialog dialog(model, this);
    if (dialog.exec() == QDialog::Accepted && dialog.result() > 0)
        showFindResult(dialog.result());
}

void MainWindow::multiSelect()
{
    const QModelIndex index = listView->currentIndex();
    SelectRecordDialog dialog(model, this);
    if (dialog.exec() == QDialog::Accepted)
        renewDisplay(index);
}

void MainWindow::selectionMemory()
{
    const QModelIndex index = listView->currentIndex();
    SelectionMemoryDialog dialog(model, this);
    dialog.exec();
    renewDisplay(index);
}

void MainWindow::combineSelMemory()
{
    if (model->selectionMemory() == nullptr
        || model->selectionMemory()->selectionMemoryNumber() < 2) {
        Messages::information(this,
            tr("Combine two selection memories to make a new set of selections."),
            tr("At least 2 selection memories needed to make combined selections."));
        return;
    }
    const QModelIndex index = listView->currentIndex();
    CombineSelectDialog dialog(model, this);
    dialog.exec();
    renewDisplay(index);
}

void MainWindow::writeNumberFormat()
{
    WriteNumberFormatDialog dialog(selectWhenWritten, this);
    if (DialogRunner::exec(dialog) != QDialog::Accepted)
        return;
    selectWhenWritten = dialog.selectWhenWritten();
    writeNumberAct->setIcon(QIcon(selectWhenWritten ? QStringLiteral(":/images/writeonselect.png")
                                                    : QStringLiteral(":/images/writenumber.png")));
}

void MainWindow::sort()
{
    if (!updateRecord())
        return;
    SortDialog dialog(this);
    dialog.startDataSort(model, model->recordNumber(), listView->currentIndex().row() + 1);
    if (DialogRunner::exec(dialog) != QDialog::Accepted)
        return;
    const int current = dialog.currentRecnum();
    model->invalidate();
    if (current > 0)
        jump(current);
}

void MainWindow::sortInformation()
{
    SortInformationDialog dialog(model, this);
    DialogRunner::exec(dialog);
}

void MainWindow::moveRecord()
{
    if (!updateRecord())
        return;
    const int current = listView->currentIndex().row() + 1;
    MoveRecordDialog dialog(current, model->recordNumber(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const int target = dialog.result();
    if (target < 1 || !model->moveRecord(current, target))
        return;
    renewDisplay(model->index(target - 1, 1));
}

void MainWindow::moveSelRecord()
{
    if (!updateRecord())
        return;
    // The current record stays current wherever the selected records went.
    const HeldRow current = holdRow(listView->currentIndex());
    MoveSelRecordDialog dialog(model, this);
    if (dialog.exec() == QDialog::Accepted)
        renewDisplay(heldRowNow(current));
}

void MainWindow::checkDuplication()
{
    if (!updateRecord())
        return;
    QVector<int> chosen;
    int pairs = 0;
    int outsidePairs = 0;
    QVector<int> outside;
    bool stoppedFirst = false;
    {
        CheckDuplicationDialog dialog(model, this);
        const bool found = dialog.prepareCheckDuplication();
        stoppedFirst = !found && dialog.stopped();
        if (found) {
            dialog.start();
            // Stop keeps the choices made so far, like Continue to the end.
            DialogRunner::exec(dialog);
            chosen = dialog.result();
            pairs = dialog.duplication();
            outsidePairs = dialog.pairsOutsideList();
            outside = dialog.recordsOutsideList();
        }
    }
    const QString title = tr("Duplication of records has been examined.");
    if (stoppedFirst) {
        Messages::information(this, title,
            tr("The check was stopped before a pair was shown: no record has been changed."));
        return;
    }
    // Records without their keys are not in the index's walk.
    QString full;
    if (model->indexReady() && !model->database()->indexHasRoom())
        full = QLatin1Char('\n')
            + StoreTally::fullIndexNote(model->database()->recordsLackingKeys());
    // Pairs of which a record lies outside the partial list are told, not passed over.
    if (outsidePairs > 0)
        full += QLatin1Char('\n')
            + tr("%n pair(s) shown had a record that is not in the partial list (ID %1): such "
                 "records are left as they are.",
                nullptr, outsidePairs)
                  .arg(OpenNotes::idsText(outside));
    if (!chosen.isEmpty() && fileState == 2) {
        // In a partial list a deletion takes records out of the list only, as every deletion
        // of the window does there: they stay in the data file.
        const int taken = deleteDuplicates(chosen);
        Messages::information(this, title,
            tr("%n record(s) have been taken out of the partial list. They are still in the "
               "data file: \"Restore record\" in the Record menu puts them back in the list.",
                nullptr, taken)
                + full);
    } else if (!chosen.isEmpty()) {
        Messages::information(
            this, title, tr("%1 records have been deleted.").arg(deleteDuplicates(chosen)) + full);
    } else if (pairs == 0) {
        Messages::information(this, title, tr("No duplication found in the data file.") + full);
    } else {
        Messages::information(
            this, title, tr("Duplication in %1 pairs have been found.").arg(pairs) + full);
    }
}

void MainWindow::buildIndex()
{
    if (!recordReadable())
        return;
    if (model->recordNumber() < 1)
        return;
    BuildIndexDialog dialog(model, this);
    if (dialog.exec() == QDialog::Accepted && dialog.result())
        Messages::information(
            this, tr("Rebuilding index file"), tr("Rebuilding index was successful."));
}
