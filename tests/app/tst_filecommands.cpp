/*
 * Drives real MainWindow objects through creating, opening, deleting and checking sets of data
 * files, then compares messages, titles, records and the bytes on disk with what is expected.
 * Handlers installed by initTestCase() record the messages and file-chooser requests and answer
 * them from queues, while answerModal() queues the click for the next modal dialog. Answers must
 * therefore be in place before a command is called, since the command returns only after its
 * dialogs end. init() gives each test run a new temporary folder and empty queues, and cleanup()
 * takes back process-wide overrides. A case that needs a user without write access runs in a child
 * process, which reports its result to the test.
 */
#include "characters.h"
#include "database.h"
#include "datafile.h"
#include "datafilefixture.h"
#include "datamodel.h"
#include "desktop.h"
#include "dialogrunner.h"
#include "disktrace.h"
#include "filechooser.h"
#include "filelocks.h"
#include "indexfile.h"
#include "lineedit.h"
#include "listview.h"
#include "mainwindow.h"
#include "messages.h"
#include "newfiledialog.h"
#include "openfiledialog.h"
#include "openpartialfiledialog.h"
#include "savefilecommit.h"
#include "savepartialfiledialog.h"
#include "setidentity.h"
#include "setjournal.h"
#include "settings.h"
#include "setwriter.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QTextDocument>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Answers the next modal dialog of the given kind from its own event loop; a dialog left
// open, or one of another kind, is closed so that the test goes on.
template <typename Dialog> void answerModal(std::function<void(Dialog*)> answer)
{
    // The zero timer fires only once an event loop runs, which is the loop of the dialog the
    // command opens. So this must be called before that command. The lambda copies the answer
    // because answerModal() has returned by then.
    QTimer::singleShot(0, [answer] {
        // Whatever is modal now is fetched untyped first, so that a dialog of the wrong kind can
        // still be closed below.
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<Dialog*>(modal);
        if (dialog != nullptr)
            answer(dialog);
        // Still visible after the answer means that the click did not end the dialog, for example
        // because its OK was refused. Rejecting it ends its event loop, else the test would hang.
        if (dialog != nullptr && dialog->isVisible())
            dialog->reject();
        else if (dialog == nullptr && modal != nullptr)
            modal->close();
        // Checked last, since QVERIFY returns from the lambda on failure and the modal window must
        // be closed by then. It marks the test as failed, but the test function itself runs on.
        QVERIFY(dialog != nullptr);
    });
}

// Chooses the data file at path in the data-file chooser, moving to its folder first as
// the user would.
void chooseListed(const QString& path, bool* readOnlyShown = nullptr)
{
    // The path is copied, as the lambda outlives this call. The readOnlyShown pointer is not, so
    // its target must live until the command under test has returned.
    answerModal<OpenFileDialog>([path, readOnlyShown](OpenFileDialog* dialog) {
        // isHidden() is true only for a widget that is itself hidden, so the answer does not
        // depend on whether its parents are on the screen.
        if (readOnlyShown != nullptr)
            *readOnlyShown = !dialog->readOnlyBox->isHidden();
        QString folder = QFileInfo(path).path();
        const QString name = QFileInfo(path).fileName();
        // The dialog is filled again only when it stands in another folder; otherwise the list it
        // came up with is used, as the user would see it.
        if (dialog->currentDirectory() != folder)
            dialog->prepareOpenFile(nullptr, folder);
        QTreeWidget* tree = dialog->treeWidget;
        // If no row bears the name, the selection stays as the dialog made it and OK acts on that.
        // The checks in the test then have to show the difference.
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            if (tree->topLevelItem(i)->text(0) == name)
                tree->setCurrentItem(tree->topLevelItem(i));
        }
        dialog->okButton->click();
    });
}

// Every file under folder with its bytes, by relative path.
QMap<QString, QByteArray> tree(const QString& folder)
{
    // The map is sorted by path, so two snapshots can be compared with ==. Folders are not
    // entries: an empty folder that appears or goes leaves the snapshot unchanged, and tests that
    // care check for it separately.
    QMap<QString, QByteArray> files;
    // Without FollowSymlinks the iterator does not enter linked folders. A link back to the folder
    // itself, as one of the tests makes, therefore causes no endless walk.
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), TestSupport::readAll(path));
    }
    return files;
}

// Stands in for the sync function through setSyncOverride(). It sets errno as a failing disk
// would, because the messages under test take the system's reason from there.
bool everySyncFails(int)
{
    errno = EIO;
    return false;
}

// New into <folder>/ro from a window with <folder>/w/C.ref open, as a user who may not write
// in ro: reports the window title and the last message, a line each. Argument: the folder.
VORN_TEST_WIDGETS_CHILD(newWithoutWriteAccess)
{
    // Runs in its own process under the user id the parent chose. It exits with 0 when the report
    // was handed over, 2 when the starting set could not be made or opened, and 3 when the report
    // failed.
    const QString folder = arguments.value(0);
    // Settings and the default data folder both go under w, the folder the parent made writable
    // for this user. The command may then fail only because of ro.
    Settings::setInitialDir(folder + QStringLiteral("/w/.vorn"), folder + QStringLiteral("/w"));
    QDir().mkpath(folder + QStringLiteral("/w/.vorn"));
    QString said;
    // Each message overwrites the one before, so the report holds the last one, which is the
    // failure. Answering OK also accepts the question about closing the open set.
    Messages::setHandler([&said](const Messages::Request& request) {
        said = request.text;
        return QMessageBox::Ok;
    });
    // The same name is given whatever is asked, so no queue is needed here.
    FileChooser::setHandler([&folder](const FileChooser::Request&) {
        return QStringList { folder + QStringLiteral("/ro/new set") };
    });
    QString open = createListedDataFile(folder + QStringLiteral("/w/C.ref"), 3);
    MainWindow window(0, false, false);
    if (open.isEmpty() || window.openDataFiles(open, true, 0) != 0)
        return 2;
    answerModal<NewFileDialog>([](NewFileDialog* dialog) { dialog->okButton->click(); });
    window.newFile();
    // The title comes first because it is a single line. The message may hold line breaks of its
    // own, and the parent takes everything after the first break as the message.
    return TestSupport::reportToParent((window.windowTitle() + QLatin1Char('\n') + said).toUtf8())
        ? 0
        : 3;
}

// The set at path as a program of user uid on another computer leaves it while it writes:
// its state names that writer, whom this computer cannot see, and with journal its journal
// lies beside it.
bool plantUnseenWriter(const QString& path, quint32 uid, bool journal)
{
    // The set must already exist: its identity goes into the writer block, and its present flags
    // are read so that they can be written back with the writer flag added.
    SetIdentity id;
    quint32 flags = 0;
    if (!SetIdentity::readFile(path, &id, &flags))
        return false;
    SetWriter w;
    // The caller picks the user id: a foreign one for the refusal to delete, its own effective id
    // for the take-over. The other fields are fixed values that describe a program on another
    // machine.
    w.uid = uid;
    w.pid = 77;
    w.start = "12345";
    w.boot = "0f0e0d0c-0000-4000-8000-000000000000";
    w.machine = "5f0e1d2c3b4a59687766554433221100";
    w.host = QStringLiteral("elsewhere.example");
    w.user = QStringLiteral("colleague");
    w.session = 0x1234567890abcdefull;
    const QByteArray block = w.block(id.id);
    // Opened without O_CREAT, so a wrong path fails here instead of leaving a new file behind.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    // The chain stops at the first failure: no descriptor, then the state, then the block. A
    // pwrite that stores fewer bytes than the block has counts as a failure too.
    const bool written = fd >= 0
        && SetIdentity::writeState(fd, id.id, flags | SetIdentity::WriterSession)
        && ::pwrite(fd, block.constData(), size_t(block.size()), SetWriter::WriterAt)
            == block.size();
    if (fd >= 0)
        ::close(fd);
    // The journal is an empty file at the first of the possible journal paths. It is made only
    // after the state and the block are written, and only when asked for.
    return written
        && (!journal
            || TestSupport::writeAll(SetJournal::journalPaths(path).first(), QByteArray()));
}

// Which of the commands that write the set are enabled, as "text=1" or "text=0".
QStringList writingCommands(MainWindow& window)
{
    // The outer loop runs over the texts, so the order of the result does not depend on the order
    // of the window's actions. A command that has no action leaves no entry, and the comparison
    // with allCommands() then fails.
    QStringList states;
    for (const char* text : { "&Import...", "&New record...", "&Delete current record",
             "&Replace...", "Rebuild &index..." }) {
        for (QAction* action : window.findChildren<QAction*>()) {
            if (action->text() == QLatin1String(text))
                states << QString::fromLatin1(text) + (action->isEnabled() ? "=1" : "=0");
        }
    }
    return states;
}

// The expected value for writingCommands(). Both lists must hold the same texts in the same order,
// and "Rebuild &index..." must stay last because windowSaysWhatIsOpen() replaces the last entry.
QStringList allCommands(bool enabled)
{
    QStringList states;
    for (const char* text : { "&Import...", "&New record...", "&Delete current record",
             "&Replace...", "Rebuild &index..." })
        states << QString::fromLatin1(text) + (enabled ? "=1" : "=0");
    return states;
}

// A partial file saved from the set named base, holding one record.
QByteArray partialFile(const QString& base)
{
    // Zeroed first, so that everything not set below reads as zero, including the two bytes that
    // end each text.
    QByteArray bytes(610, '\0');
    // "RefDataFile" has 11 characters, so 22 bytes in UTF-16. Replacing as many bytes as are put
    // in keeps the size at 610.
    bytes.replace(0, 22, TestSupport::utf16le(QStringLiteral("RefDataFile")));
    const QByteArray name = TestSupport::utf16le(base);
    // The name starts at byte 24, behind two zero bytes. For "ab" it takes bytes 24 to 27 and the
    // rest stays zero. It must end before byte 608, which is set next.
    bytes.replace(24, name.size(), name);
    bytes[608] = 1;
    return bytes;
}
} // namespace

// The File menu's commands on whole data files: New, Delete data files, the data-file
// check, Open in new window and the desktop's request to open a file.
class tst_FileCommands : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the private slots by itself: initTestCase() once at the start, and init() and
    // cleanup() around each test function and each row of its data. A slot ending in _data fills
    // the table for the slot of the same name.
    void initTestCase();
    void init();
    void cleanup();
    void newAsksAgainForExistingName();
    void newRefusesLeftoverIndex();
    void newOverLeftoverFolder_data();
    void newOverLeftoverFolder();
    void newOnFullDiskKeepsOpenSet();
    void deleteAsksBeforeReplacingAnotherSet();
    void newKeepsFileMadeDuringDialog();
    void newCancelledCreatesNothing();
    void failedOpenOrNewTitle_data();
    void failedOpenOrNewTitle();
    void goodOpenAfterFailedOne();
    void newKeepsFileMadeDuringCreation_data();
    void newKeepsFileMadeDuringCreation();
    void deleteTakesOnlyItsSet();
    void deleteRefusesOpenFile();
    void deleteRefusesReadOnlyFile();
    void deleteRefusesSetHoldingOpenFile_data();
    void deleteRefusesSetHoldingOpenFile();
    void deleteNoAtEitherQuestion_data();
    void deleteNoAtEitherQuestion();
    void deleteRefusesSetHeldElsewhere_data();
    void deleteRefusesSetHeldElsewhere();
    void deleteNamesWriterNotSeenHere();
    void deleteRefusesLinkedKeepingFolder();
    void deleteKeepsSetWhenCopyFails_data();
    void deleteKeepsSetWhenCopyFails();
    void checkReportsHealthyFile();
    void checkOfReadOnlyFileSaysWhatItFound();
    void checkListsWhatTheFilesHold_data();
    void checkListsWhatTheFilesHold();
    void openInNewWindowStartsWritable();
    void openInNewWindowPreselectsNoOpenFile();
    void secondWindowOpensReadOnly();
    void setLeftOpenGetsIndexRebuilt();
    void fullIndexSetReopensQuietly();
    void openNoteReadableInNarrowWindow();
    void fileOpenEventOpensSecondWindow();
    void windowSaysWhatIsOpen_data();
    void windowSaysWhatIsOpen();
    void flushedSettingsOnFullDisk();

private:
    // Makes a closed set with the given number of records and returns its full path, or an empty
    // string on failure. A folder in the name must exist already; the tests make it first.
    QString createFile(const QString& name, int records);
    QString path(const QString& name) const { return folder->filePath(name); }

    // Owned by the fixture: made in init() and deleted in cleanup(), so files do not carry over
    // from one row to the next.
    QTemporaryDir* folder = nullptr;
    // The messages shown since the last clear, in order. Tests index into it, so they clear it
    // where the opening of a set may have added messages of its own.
    QList<Messages::Request> asked;
    // Answers to coming questions, taken from the front. When it is empty the answer is OK, so a
    // test lists replies only up to the last one that matters.
    QList<QMessageBox::StandardButton> replies;
    // Names the chooser returns, taken from the front. An empty queue or an empty name acts as a
    // cancelled chooser, which is how a test ends a command that asks again.
    QStringList chooserAnswers;
    QList<FileChooser::Request> chooserRequests;
};

void tst_FileCommands::initTestCase()
{
    // Installed once for the whole run. The handler reads the queues through this, so init() only
    // has to empty them.
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        // A plain notice with just an OK button takes nothing from the replies. With replies OK,
        // OK, No, the No thus reaches the third question even if notices come between them.
        if (request.kind != Messages::Question && request.buttons == QMessageBox::Ok)
            return QMessageBox::Ok;
        // Critical messages that offer a choice also come here, such as the second question before
        // a deletion.
        return replies.isEmpty() ? QMessageBox::Ok : replies.takeFirst();
    });
    FileChooser::setHandler([this](const FileChooser::Request& request) {
        chooserRequests << request;
        // The request is recorded before this return, so that a cancelled chooser is counted as
        // well.
        if (chooserAnswers.isEmpty())
            return QStringList();
        const QString answer = chooserAnswers.takeFirst();
        return answer.isEmpty() ? QStringList() : QStringList { answer };
    });
}

void tst_FileCommands::init()
{
    // A new folder for each run, since the tests compare whole folder trees and would see
    // leftovers of another test.
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    asked.clear();
    replies.clear();
    chooserAnswers.clear();
    chooserRequests.clear();
}

void tst_FileCommands::cleanup()
{
    // These settings belong to the process, not to the test. A failed QVERIFY leaves a test at
    // once, so they are undone here, where control comes in that case too.
    IndexFile::setPageLimitForTest(0);
    Desktop::setProcessHandler(nullptr);
    setSyncOverride(nullptr);
    delete folder;
    folder = nullptr;
}

QString tst_FileCommands::createFile(const QString& name, int records)
{
    DataModel model;
    // The name the model settles on is kept and returned, so that tests compare against the
    // model's own spelling.
    const QString file = model.setDatabaseFileNames(path(name));
    // All six index settings are on, so the records added below are indexed under every kind the
    // set knows.
    if (model.createDatabase(QVector<bool>(6, true), QStringLiteral("test")) != 0)
        return QString();
    model.initializeDatabase();
    for (int i = 0; i < records; ++i) {
        tagDataItems record;
        model.clearItems(&record, PlainAccess);
        // A new record is written at the number after the last one. With two records stored, n is
        // 3, and putRecord() then makes recordNumber() 3.
        const int n = model.recordNumber() + 1;
        if (model.getRecord(n, &record) != 0)
            return QString();
        // Numbered from 1, so record 2 holds "Author2 A" and "Title 2". Tests rely on these texts
        // to tell which record they see after others have moved.
        record.item[1] = QStringLiteral("Author%1 A").arg(i + 1);
        record.item[2] = QStringLiteral("Title %1").arg(i + 1);
        record.item[4] = QStringLiteral("2001");
        // Marks the stored items as changed, so that putRecord() takes all of them and not just
        // some.
        record.modifiedItems = StoredItemMask;
        if (model.putRecord(n, &record) != 1)
            return QString();
    }
    // Closed before returning: an open writer would hold the set, and the window under test could
    // then open it only for reading.
    model.closeDatabase();
    return file;
}

void tst_FileCommands::newAsksAgainForExistingName()
{
    QString open = createFile("open.ref", 2);
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(open, true, 0), 0);

    // The first answer leads to open.ref, which exists, because the extension is replaced. The
    // command must then ask again and take the second answer, which becomes made.ref.
    chooserAnswers << path("open.txt") << path("made");
    // 40 characters, five more than the comment of a set keeps. The check at the end expects the
    // first 35.
    const QString comment = QString(40, QLatin1Char('c'));
    QString location;
    QString fileName;
    // Capturing by reference is fine here, as the dialog runs and ends inside newFile(), while
    // these variables still exist.
    answerModal<NewFileDialog>([&](NewFileDialog* dialog) {
        location = dialog->locationEdit->text();
        fileName = dialog->fileNameEdit->text();
        dialog->authorNameBox->setChecked(true);
        dialog->keywordBox->setChecked(false);
        dialog->verificationBox->setChecked(true);
        dialog->autoSortBox->setChecked(true);
        dialog->dateRenewalBox->setChecked(false);
        dialog->useUIDBox->setChecked(true);
        dialog->commentEdit->setText(comment);
        dialog->okButton->click();
    });
    window.newFile();

    // The close question, then "already exists" for open.ref, then the new set.
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked[0].title, QStringLiteral("Opening a new data file"));
    QCOMPARE(asked[1].title, QStringLiteral("File creation error!"));
    QCOMPARE(asked[1].text,
        QStringLiteral("File already exists!\nYou cannot reuse existing file.\nTry again!"));
    QCOMPARE(chooserRequests.size(), 2);
    QCOMPARE(chooserRequests[0].mode, FileChooser::SaveFile);
    QCOMPARE(chooserRequests[0].caption, QStringLiteral("Create a new data file"));
    QCOMPARE(chooserRequests[0].filter, QStringLiteral("Vorn data files (*.ref)"));
    QCOMPARE(chooserRequests[0].folder, folder->path() + "/");
    // The chooser must not offer to overwrite, because the command itself refuses an existing file
    // and the two answers would contradict each other.
    QVERIFY(chooserRequests[0].options & FileChooser::DontConfirmOverwrite);
    QCOMPARE(location, folder->path());
    QCOMPARE(fileName, QStringLiteral("made.ref"));

    QCOMPARE(window.currentDataFile(), path("made.ref"));
    // State 1 is a whole data file being shown. Other tests here see 0 when none is open and 2
    // while a partial file is shown.
    QCOMPARE(window.currentFileState(), 1);
    QCOMPARE(window.recordModel()->recordNumber(), 0);
    // The six settings follow the check boxes set above: author on, keyword off, verification,
    // automatic sorting on, date renewal off, UID on.
    QCOMPARE(window.recordModel()->indexSettings(),
        QVector<bool>({ true, false, true, true, false, true }));
    QCOMPARE(window.recordModel()->databaseComment(), comment.left(35));
    QVERIFY(window.windowTitle().startsWith("made.ref"));
}

void tst_FileCommands::newRefusesLeftoverIndex()
{
    QString open = createFile("open.ref", 2);
    // Only an index file exists under the name, with no records file. That alone must be enough
    // for New to refuse the name, else it would overwrite the index.
    QVERIFY(TestSupport::writeAll(path("left.idx"), "old index"));
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(open, true, 0), 0);
    // Just one name: when the command asks again after the refusal the queue is empty, the chooser
    // counts as cancelled and the open set stays.
    chooserAnswers << path("left");
    answerModal<NewFileDialog>([](NewFileDialog* dialog) { dialog->okButton->click(); });
    window.newFile();
    QCOMPARE(asked.last().text,
        QStringLiteral("File already exists!\nYou cannot reuse existing file.\nTry again!"));
    QVERIFY(!QFileInfo::exists(path("left.ref")));
    QCOMPARE(TestSupport::readAll(path("left.idx")), QByteArray("old index"));
    QCOMPARE(window.currentDataFile(), open);
    QCOMPARE(window.recordModel()->recordNumber(), 2);
}

void tst_FileCommands::newOverLeftoverFolder_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("made");
    QTest::addColumn<QString>("oldFile"); // where the gone set's file is afterwards
    // With Yes the old folder moves to "x (kept)"; with No it becomes the folder of the new set;
    // with Cancel no set is made. The old paper must survive in all three cases.
    QTest::newRow("kept aside") << int(QMessageBox::Yes) << true << "x (kept)/link/x00001/old.pdf";
    QTest::newRow("used") << int(QMessageBox::No) << true << "x/link/x00001/old.pdf";
    QTest::newRow("cancelled") << int(QMessageBox::Cancel) << false << "x/link/x00001/old.pdf";
}

// A set removed by hand leaves its folder: New under its name names that folder and lets
// the user keep it aside, use it or cancel; the new set never takes its files unasked.
void tst_FileCommands::newOverLeftoverFolder()
{
    QFETCH(int, answer);
    QFETCH(bool, made);
    QFETCH(QString, oldFile);
    QString open = createFile("C.ref", 3);
    // The folder of a set x together with a paper, but no x.ref beside it.
    QVERIFY(QDir(folder->path()).mkpath("x/link/x00001"));
    QVERIFY(TestSupport::writeAll(path("x/link/x00001/old.pdf"), "a gone set's paper"));
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(open, true, 0), 0);
    asked.clear();
    // The first reply accepts the question about closing the open set. The second is the row's
    // answer to the question about the leftover folder.
    replies << QMessageBox::Ok << QMessageBox::StandardButton(answer);
    chooserAnswers << path("x");
    answerModal<NewFileDialog>([](NewFileDialog* dialog) { dialog->okButton->click(); });
    window.newFile();
    QVERIFY(asked.size() >= 2);
    QCOMPARE(asked[1].kind, Messages::Question);
    QVERIFY2(asked[1].text.contains(path("x") + " is left from an earlier data file")
            && asked[1].text.contains(path("x (kept)")),
        qPrintable(asked[1].text));
    QCOMPARE(QFileInfo::exists(path("x.ref")), made);
    QCOMPARE(window.currentDataFile(), made ? path("x.ref") : open);
    QCOMPARE(TestSupport::readAll(path(oldFile)), QByteArray("a gone set's paper"));
    // After Yes the old paper must be gone from the new set's folder as well, so a copy would not
    // do: the folder has to be moved.
    if (answer == QMessageBox::Yes)
        QVERIFY(!QFileInfo::exists(path("x/link/x00001/old.pdf")));
}

// New on a full disk: the room the new set takes is checked before the open set is
// closed, so it stays open, and the message names the system's reason.
void tst_FileCommands::newOnFullDiskKeepsOpenSet()
{
    QString open = createFile("C.ref", 3);
    const QString disk = path("disk");
    QVERIFY(QDir().mkpath(disk));
    // Mounting needs privileges that an ordinary user lacks, hence the skip instead of a failure.
    // The small size lets a few blocks fill the disk.
    if (::mount("vorntest", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=64k") != 0)
        QSKIP("a full disk needs a tmpfs mount, which this user may not make");
    // Set up only after the mount succeeded, and run on every later way out, before cleanup()
    // removes the folder. MNT_DETACH lets the unmount succeed even if a file there is still open.
    const auto unmount
        = qScopeGuard([&]() { ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH); });
    // The disk is filled to its last byte.
    QFile filler(disk + "/filler");
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'f');
    // QFile buffers what it is given, so a write alone may seem to succeed. Flushing after each
    // block brings out the full disk at once: 64 KiB hold at most 16 blocks of 4096 bytes.
    while (filler.write(block) == block.size() && filler.flush()) { }
    filler.close();
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(open, true, 0), 0);
    asked.clear();
    chooserAnswers << disk + "/n";
    answerModal<NewFileDialog>([](NewFileDialog* dialog) { dialog->okButton->click(); });
    window.newFile();
    QVERIFY(!asked.isEmpty());
    // The reason is taken from strerror() and not typed in, so the check holds whatever wording
    // the system uses.
    QVERIFY2(asked.last().text.contains(
                 disk + "/n.ref: " + QString::fromLocal8Bit(std::strerror(ENOSPC))),
        qPrintable(asked.last().text));
    QCOMPARE(window.currentDataFile(), open);
    QCOMPARE(window.recordModel()->recordNumber(), 3);
    QVERIFY(!QFileInfo::exists(disk + "/n.ref"));
}

// Delete data files where "deleted" holds another set of the same name (one deleted
// before): the user is asked, naming it; after a No the set and the kept copies stay.
void tst_FileCommands::deleteAsksBeforeReplacingAnotherSet()
{
    // This set has 2 records and the one in "deleted" has 5, so the two files cannot be taken for
    // copies of each other.
    createFile("a.ref", 2);
    QVERIFY(QDir(folder->path()).mkpath("a/link/a00001"));
    QVERIFY(TestSupport::writeAll(path("a/link/a00001/x.pdf"), "this set's paper"));
    QVERIFY(QDir(folder->path()).mkpath("deleted"));
    const QString earlier = createFile("deleted/a.ref", 5);
    QVERIFY(QDir(folder->path()).mkpath("deleted/a/link/a00001"));
    QVERIFY(TestSupport::writeAll(path("deleted/a/link/a00001/x.pdf"), "the first set's paper"));
    // Taken before the window exists, so that anything the command writes, moves or removes shows
    // up in the comparison at the end.
    const auto before = tree(folder->path());
    MainWindow window(0, false, false);
    chooseListed(path("a.ref"));
    // OK to both questions of the deletion, then No to the third, which is about replacing the
    // other set.
    replies << QMessageBox::Ok << QMessageBox::Ok << QMessageBox::No;
    window.deleteFiles();
    // Three questions and the closing notice. The notice has only an OK button and so takes no
    // reply.
    QCOMPARE(asked.size(), 4);
    QCOMPARE(asked[2].kind, Messages::Question);
    QVERIFY2(asked[2].text.startsWith(earlier + " is no copy of this data file"),
        qPrintable(asked[2].text));
    QVERIFY2(asked[3].text.contains("they were not replaced")
            && asked[3].text.endsWith("Nothing has been deleted."),
        qPrintable(asked[3].text));
    QCOMPARE(tree(folder->path()), before);
}

void tst_FileCommands::newKeepsFileMadeDuringDialog()
{
    MainWindow window(0, false, false);
    chooserAnswers << path("late");
    // Another program makes late.ref while the new-file dialog is open.
    answerModal<NewFileDialog>([this](NewFileDialog* dialog) {
        // The name was free when the chooser returned it, so only a check made after OK in the
        // dialog can notice this file.
        TestSupport::writeAll(path("late.ref"), "someone else's file");
        dialog->okButton->click();
    });
    window.newFile();
    // After this refusal the chooser is asked again and finds its queue empty, which ends the
    // command with no set open.
    QCOMPARE(asked.last().text,
        QStringLiteral("File already exists!\nYou cannot reuse existing file.\nTry again!"));
    QCOMPARE(TestSupport::readAll(path("late.ref")), QByteArray("someone else's file"));
    QCOMPARE(window.currentFileState(), 0);
}

void tst_FileCommands::newKeepsFileMadeDuringCreation_data()
{
    QTest::addColumn<QString>("made");
    // The records file is no row here, because its creation is the moment at which the listener
    // adds the other file.
    QTest::newRow("overflow file") << ".ovf";
    QTest::newRow("index file") << ".idx";
}

// Another program makes one of the set's files after New looked and before it made that
// file: the creation fails, and what New made goes, but not the other program's file.
void tst_FileCommands::newKeepsFileMadeDuringCreation()
{
    QFETCH(QString, made);
    QString open = createFile("C.ref", 3);
    QVERIFY(!open.isEmpty());
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(open, true, 0), 0);
    const QString theirs = path("late") + made;
    // Reacts to the creation of late.ref, which puts the other program's file in the gap between
    // New's check and its own creation of that file. The exists() test keeps it from writing a
    // second time.
    DiskTrace::setListener([&theirs](const DiskTrace::Op& op) {
        if (op.kind == DiskTrace::Create && op.path.endsWith(QLatin1String("late.ref"))
            && !QFileInfo::exists(theirs))
            TestSupport::writeAll(theirs, "someone else's file");
    });
    // The listener refers to a local variable, so it must be gone on every way out of this
    // function, a failed check included.
    const auto quiet = qScopeGuard([] { DiskTrace::setListener(nullptr); });
    chooserAnswers << path("late");
    answerModal<NewFileDialog>([](NewFileDialog* dialog) { dialog->okButton->click(); });
    window.newFile();
    // Removed before the checks, so that their own file access no longer reaches the listener.
    DiskTrace::setListener(nullptr);
    QVERIFY(!asked.isEmpty());
    QCOMPARE(TestSupport::readAll(theirs), QByteArray("someone else's file"));
    // Cleaning up must tell the two apart: late.ref was made by this New and goes, while the file
    // that stopped it stays.
    QVERIFY(!QFileInfo::exists(path("late.ref")));
}

void tst_FileCommands::failedOpenOrNewTitle_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    // windowTitle() returns the text with Qt's "[*]" placeholder for the modified mark still in
    // it, so the expected titles hold it too.
    const QString none = QStringLiteral("Files not opened[*] - Data file");
    const QString kept = QStringLiteral("C.ref[*] - Data file");
    const QString failed = QStringLiteral("File creation failed!\nFatal file creation error.\n");
    // The set closed for the other one: the title says that none is open.
    QTest::newRow("open, overflow file missing")
        << "open" << "lost.ref" << none
        << QStringLiteral("Overflow File does not exist.\n%1/lost.ovf: ");
    // Refused before the open set is closed.
    QTest::newRow("open, no data file") << "open" << "stray.ref" << kept
                                        << QStringLiteral("%1/stray.ref is not a data file");
    // The set cannot be made there: told before the open set is closed, which stays open.
    QTest::newRow("new, folder without write access")
        << "new" << "ro/new set" << kept
        << failed + QStringLiteral("%1/ro/new set.ref: ")
            + QString::fromLocal8Bit(strerror(EACCES));
    // The name has 256 characters before ".ref" is added, so 260 in all, which is above the usual
    // limit of 255 bytes for a file name.
    QTest::newRow("new, name too long")
        << "new" << QString(256, QLatin1Char('n')) << kept
        << failed + QStringLiteral("%1/") + QString(256, QLatin1Char('n'))
            + QStringLiteral(".ref: ") + QString::fromLocal8Bit(strerror(ENAMETOOLONG));
    // Made there but not on the disk: the open set was closed for it.
    QTest::newRow("new, files not synced")
        << "new" << "unsynced" << none
        << failed + QStringLiteral("%1/unsynced.ref: ");
}

// An Open or New that fails names the file and the system's reason; the title then says
// what the window shows: the set that stays open, or none.
void tst_FileCommands::failedOpenOrNewTitle()
{
    QFETCH(QString, command);
    QFETCH(QString, target);
    QFETCH(QString, message);
    // Permission bits do not stop root, so the row would not fail as expected. The attempt is then
    // made by a child process with an unprivileged user id.
    if (target.startsWith(QLatin1String("ro/")) && ::geteuid() == 0) {
        // Root writes everywhere: another user tries.
        QVERIFY(QDir(folder->path()).mkdir("ro") && QDir(folder->path()).mkdir("w"));
        // QTemporaryDir makes its folder for the owner only. The other user needs to pass through
        // it to reach ro and w.
        QVERIFY(::chmod(QFile::encodeName(folder->path()).constData(), 0755) == 0);
        // Readable and searchable but not writable, which is the condition under test. The folder
        // w is opened to everyone, as the child makes its own set there.
        QVERIFY(::chmod(QFile::encodeName(path("ro")).constData(), 0555) == 0);
        QVERIFY(::chmod(QFile::encodeName(path("w")).constData(), 0777) == 0);
        TestSupport::ChildOptions options;
        options.uid = 65534;
        options.gid = 65534;
        QByteArray report;
        const int status = TestSupport::runChildReporting(
            "newWithoutWriteAccess", { folder->path() }, &report, options);
        // The child has to exit normally with 0. Any other code means that its preparation or its
        // report failed, and the report would then say nothing about New.
        QVERIFY2(
            WIFEXITED(status) && WEXITSTATUS(status) == 0, qPrintable(QString::number(status)));
        // Section 0 is the title. Everything from section 1 on is the message, with its own line
        // breaks kept.
        const QString title = QString::fromUtf8(report).section(QLatin1Char('\n'), 0, 0);
        const QString said = QString::fromUtf8(report).section(QLatin1Char('\n'), 1);
        QTEST(title, "title");
        QVERIFY2(said.startsWith(message.arg(folder->path())), qPrintable(said));
        QVERIFY(!QFileInfo::exists(path("ro/new set.ref")));
        return;
    }
    QString open = createFile("C.ref", 3);
    QVERIFY(!open.isEmpty());
    QVERIFY(!createFile("lost.ref", 2).isEmpty());
    // With the overflow file gone, lost.ref still looks like a data file. The failure therefore
    // comes only after the open set has been closed for it.
    QVERIFY(QFile::remove(path("lost.ovf")));
    QVERIFY(TestSupport::writeAll(path("stray.ref"), "no data file"));
    QVERIFY(QDir(folder->path()).mkdir("ro"));
    QVERIFY(QFile::setPermissions(path("ro"), QFile::ReadOwner | QFile::ExeOwner));
    // Gives the owner write access back before cleanup() deletes the temporary folder, also when a
    // check fails.
    const auto writable = qScopeGuard([this] {
        QFile::setPermissions(path("ro"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(open, true, 0), 0);
    QCOMPARE(window.windowTitle(), QStringLiteral("C.ref[*] - Data file"));
    asked.clear();
    if (command == QLatin1String("open")) {
        QString other = path(target);
        // As Open does after OK to the close question.
        QCOMPARE(window.openDataFiles(other, true, 1), -1);
    } else {
        // Overridden only around newFile(), so the sets prepared above were still stored normally.
        // It is taken back right after the call, before any check can leave the function.
        if (target == QLatin1String("unsynced"))
            setSyncOverride(everySyncFails);
        chooserAnswers << path(target);
        answerModal<NewFileDialog>([](NewFileDialog* dialog) { dialog->okButton->click(); });
        window.newFile();
        setSyncOverride(nullptr);
        // makeFileName() gives the same ".ref" name as the command builds, also for the target
        // "unsynced", whose files had been made before the sync failed.
        QVERIFY(!QFileInfo::exists(makeFileName(path(target), QStringLiteral(".ref"))));
    }
    QTEST(window.windowTitle(), "title");
    QVERIFY(!asked.isEmpty());
    const QString said = asked.last().text;
    QVERIFY2(said.startsWith(message.arg(folder->path())), qPrintable(said));
    // The expected texts end in a colon and a space. A message ending there would name the file
    // but give no reason.
    QVERIFY2(!said.endsWith(QStringLiteral(": ")), qPrintable(said));
    // The title decides what the rest must show: with C.ref in it, a current file and 3 records;
    // without it, no current file and 0 records.
    const bool kept = window.windowTitle().startsWith(QStringLiteral("C.ref"));
    QCOMPARE(window.currentDataFile().isEmpty(), !kept);
    QCOMPARE(window.recordModel()->recordNumber(), kept ? 3 : 0);
}

// After a failed Open the next Open of a sound set, and an Open of the set already open,
// name that set in the title over its records.
void tst_FileCommands::goodOpenAfterFailedOne()
{
    QString open = createFile("C.ref", 3);
    QString good = createFile("G.ref", 5);
    QVERIFY(!open.isEmpty() && !good.isEmpty());
    QVERIFY(!createFile("lost.ref", 2).isEmpty());
    QVERIFY(QFile::remove(path("lost.ovf")));
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(open, true, 0), 0);
    QString lost = path("lost.ref");
    // This attempt closes C.ref and fails, so no set is left open. The next opening starts from
    // that state.
    QCOMPARE(window.openDataFiles(lost, true, 1), -1);
    QCOMPARE(window.windowTitle(), QStringLiteral("Files not opened[*] - Data file"));
    QCOMPARE(window.openDataFiles(good, true, 0), 0);
    QCOMPARE(window.windowTitle(), QStringLiteral("G.ref[*] - Data file"));
    QCOMPARE(window.recordModel()->recordNumber(), 5);
    QString again = path("G.ref");
    // The same set by a freshly built path. The return value is left unchecked, since what counts
    // is that the title and the 5 records stay as they are.
    window.openDataFiles(again, true, 1);
    QCOMPARE(window.windowTitle(), QStringLiteral("G.ref[*] - Data file"));
    QCOMPARE(window.recordModel()->recordNumber(), 5);
    QCOMPARE(QFileInfo(window.currentDataFile()).fileName(), QStringLiteral("G.ref"));
}

void tst_FileCommands::newCancelledCreatesNothing()
{
    MainWindow window(0, false, false);
    // The default data folder does not exist yet, so the test can see that the command makes it.
    Settings::setInitialDir(Settings::programDataDir(), path("data"));
    chooserAnswers << path("data/never");
    answerModal<NewFileDialog>([](NewFileDialog* dialog) { dialog->cancelButton->click(); });
    window.newFile();
    // The default data folder is made for the chooser; no set is.
    QCOMPARE(chooserRequests.size(), 1);
    QCOMPARE(chooserRequests[0].folder, path("data") + "/");
    QVERIFY(QFileInfo(path("data")).isDir());
    // Lists folders as well as files, so not even an empty folder for the set may have been made.
    QCOMPARE(QDir(path("data")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(window.currentFileState(), 0);

    // A cancelled chooser ends the command at once.
    window.newFile();
    QCOMPARE(chooserRequests.size(), 2);
    QVERIFY(asked.isEmpty());
    // The default folder is a setting of the process and would otherwise point later tests into a
    // folder that is deleted.
    Settings::setInitialDir(Settings::programDataDir(), QString());
}

void tst_FileCommands::deleteTakesOnlyItsSet()
{
    // The three names all begin with "a", and the second even with "a.ref". A deletion that went
    // by the start of the name would take files of the other two sets.
    createFile("a.ref", 1);
    createFile("a.refs.ref", 1);
    createFile("ab.ref", 1);
    for (const char* name : { "a/link", "a.refs/link", "ab/link" })
        QVERIFY(QDir(folder->path()).mkpath(QLatin1String(name)));
    QVERIFY(TestSupport::writeAll(path("a/link/x.pdf"), "x"));
    QVERIFY(TestSupport::writeAll(path("a.refs/link/y.pdf"), "y"));
    // Partial files belong to a set by the name stored in them, not by their own. part.prt names
    // "a" and must go, other.prt names "ab" and must stay.
    QVERIFY(TestSupport::writeAll(path("part.prt"), partialFile("a")));
    QVERIFY(TestSupport::writeAll(path("other.prt"), partialFile("ab")));
    const auto before = tree(folder->path());

    MainWindow window(0, false, false);
    chooseListed(path("a.ref"));
    // No replies are queued, so both questions are answered with OK.
    window.deleteFiles();
    QCOMPARE(asked.size(), 2);
    const QString caption = "Deleting data file " + path("a.ref") + ".";
    QCOMPARE(asked[0].title, caption);
    QCOMPARE(
        asked[0].text, QStringLiteral("Delete all the files associated to this data file?"));
    QCOMPARE(asked[1].kind, Messages::Critical);
    // The second question has No as its default, so pressing Enter without reading does not delete
    // the set.
    QCOMPARE(asked[1].defaultButton, QMessageBox::No);
    QCOMPARE(asked[1].text,
        "Do you want to continue this deleting job?\nDeleted files are temprarily kept in "
            + path("deleted") + ".");

    const auto after = tree(folder->path());
    QStringList expected;
    for (auto it = before.begin(); it != before.end(); ++it) {
        const QString name = it.key();
        // completeBaseName() cuts at the last dot: "a.ref" gives "a", while "a.refs.ref" gives
        // "a.refs" and so does not count as a file of this set.
        const bool ofSetA = !name.contains('/') && QFileInfo(name).completeBaseName() == "a";
        if (ofSetA || name.startsWith("a/") || name == "part.prt") {
            QVERIFY2(!after.contains(name), qPrintable(name));
            QByteArray kept = after.value("deleted/" + name);
            // The copy of the records file notes what it was made as, and nothing else.
            if (name == QLatin1String("a.ref")) {
                SetIdentity made;
                QVERIFY(SetIdentity::readFile(path("deleted/a.ref"), &made));
                // The copy carries a block that differs from the file it was made from. It is
                // checked on its own against the identity read from the copy.
                QCOMPARE(kept.mid(int(SetIdentity::CopyAt), SetIdentity::IdentityBytes),
                    SetIdentity::copyBlock(made));
                // The original's bytes are then put in its place, so that the comparison below
                // covers the rest of the file byte for byte.
                kept.replace(int(SetIdentity::CopyAt), SetIdentity::IdentityBytes,
                    it.value().mid(int(SetIdentity::CopyAt), SetIdentity::IdentityBytes));
            }
            QCOMPARE(kept, it.value());
        } else {
            // Files of the other sets must lie where they were with the same bytes. A vanished
            // file yields an empty value, which differs from any file that had content.
            QVERIFY2(after.value(name) == it.value(), qPrintable(name));
        }
    }
}

void tst_FileCommands::deleteRefusesOpenFile()
{
    QString open = createFile("open.ref", 1);
    const auto before = tree(folder->path());
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(open, true, 0), 0);
    chooseListed(path("open.ref"));
    window.deleteFiles();
    // One message means that the refusal came in place of the two questions, not after them.
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked[0].text.contains(open));
    QCOMPARE(tree(folder->path()), before);
    // Checked on its own, because tree() lists only files and would not notice an empty "deleted"
    // folder.
    QVERIFY(!QFileInfo::exists(path("deleted")));
}

void tst_FileCommands::deleteRefusesReadOnlyFile()
{
    QString file = createFile("ro.ref", 1);
    QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    const auto before = tree(folder->path());
    MainWindow window(0, false, false);
    // Starts as true, the value that must not come out, so the test also fails if the dialog was
    // never answered.
    bool readOnlyShown = true;
    chooseListed(path("ro.ref"), &readOnlyShown);
    window.deleteFiles();
    QVERIFY(!readOnlyShown);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].title, QStringLiteral("Files are read only"));
    QCOMPARE(asked[0].text, "Data file " + file + " is proteced. Deletion is prohibited!");
    QCOMPARE(tree(folder->path()), before);
}

void tst_FileCommands::deleteRefusesSetHoldingOpenFile_data()
{
    QTest::addColumn<QString>("openName");
    QTest::addColumn<QString>("chosen");
    // The open file lies in the folder of the chosen set, which the deletion would erase.
    QTest::newRow("inside the set's folder") << "a/inner.ref"
                                             << "a.ref";
    QTest::newRow("deeper inside") << "a/sub/inner.ref"
                                   << "a.ref";
    // The open file itself, chosen through a linked folder.
    QTest::newRow("through a linked folder") << "a.ref"
                                             << "linked/a.ref";
}

void tst_FileCommands::deleteRefusesSetHoldingOpenFile()
{
    QFETCH(QString, openName);
    QFETCH(QString, chosen);
    // The open set may lie in a folder that does not exist yet, such as a/sub, and createFile()
    // needs it.
    QVERIFY(QDir(folder->path()).mkpath(QFileInfo(path(openName)).path()));
    // In the last row the open file is a.ref itself. It is then made once, just below.
    if (openName != "a.ref")
        createFile("a.ref", 1);
    QString open = createFile(openName, 1);
    QVERIFY(!open.isEmpty());
    // A link in the folder that points back to the folder itself, so "linked/a.ref" is another
    // path to the same a.ref.
    QVERIFY(QFile::link(folder->path(), path("linked")));
    const auto before = tree(folder->path());
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(open, true, 0), 0);
    chooseListed(path(chosen));
    window.deleteFiles();
    QCOMPARE(asked.size(), 1);
    // A comparison of path texts would find no match in the last row, so the refusal shows that
    // the command resolves the link.
    QVERIFY2(asked[0].text.contains("Open another data file"), qPrintable(asked[0].text));
    QCOMPARE(tree(folder->path()), before);
    QVERIFY(QFileInfo::exists(open));
}

void tst_FileCommands::deleteNoAtEitherQuestion_data()
{
    QTest::addColumn<int>("noAt");
    // The number is the position of the No among the questions, counted from 0.
    QTest::newRow("first question") << 0;
    QTest::newRow("second question") << 1;
}

void tst_FileCommands::deleteNoAtEitherQuestion()
{
    QFETCH(int, noAt);
    createFile("a.ref", 1);
    const auto before = tree(folder->path());
    replies = noAt == 0 ? QList<QMessageBox::StandardButton> { QMessageBox::No }
                        : QList<QMessageBox::StandardButton> { QMessageBox::Ok, QMessageBox::No };
    MainWindow window(0, false, false);
    chooseListed(path("a.ref"));
    window.deleteFiles();
    // Nothing may be asked or told after the No: at position 0 there is 1 message, at position 1
    // there are 2.
    QCOMPARE(asked.size(), noAt + 1);
    QCOMPARE(tree(folder->path()), before);
}

void tst_FileCommands::deleteRefusesSetHeldElsewhere_data()
{
    QTest::addColumn<bool>("withoutLocks");
    QTest::newRow("held by its lock") << false;
    QTest::newRow("no locks: the mark of a running writer") << true;
}

// Another window writing the set: deleting it would leave that window storing into
// deleted files.
void tst_FileCommands::deleteRefusesSetHeldElsewhere()
{
    QFETCH(bool, withoutLocks);
    QString file = createFile("shared.ref", 2);
    QVERIFY(QDir(folder->path()).mkpath("shared/link"));
    QVERIFY(TestSupport::writeAll(path("shared/link/x.pdf"), "x"));
    // Makes locking fail as on a file system without locks. It has to be set before the writer
    // opens the set and stay on while the command looks, so that only the writer's mark can give
    // it away.
    if (withoutLocks)
        FileLocks::setLockFailure(ENOLCK);
    // A bare DataBase plays the other window. It stays open until the end, so the set is being
    // written during the whole command.
    DataBase writer;
    writer.setDatabaseFileNames(file);
    QCOMPARE(writer.openDatabase(QIODevice::ReadWrite), 0);
    QVERIFY(writer.databaseWritable());
    // Taken after the writer has opened the set, since opening for writing may itself change
    // files.
    const auto before = tree(folder->path());
    MainWindow window(0, false, false);
    chooseListed(file);
    window.deleteFiles();
    // Set back before the checks, which can leave the function early.
    FileLocks::setLockFailure(0);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].text, file + " is open in another window.");
    QCOMPARE(tree(folder->path()), before);
    QVERIFY(!QFileInfo::exists(path("deleted")));
    writer.closeDataBase();
}

// A set whose writer block names another computer's program: no window here holds it, so the
// refusal names that writer and the way to take the set over.
void tst_FileCommands::deleteNamesWriterNotSeenHere()
{
    const QString file = createFile("shared.ref", 2);
    // No journal is planted: the writer named in the set has to be enough for the refusal.
    QVERIFY(plantUnseenWriter(file, 4321, false));
    const auto before = tree(folder->path());
    MainWindow window(0, false, false);
    chooseListed(file);
    window.deleteFiles();
    QCOMPARE(asked.size(), 1);
    QVERIFY2(
        asked[0].text.startsWith(file + " is open for writing by colleague on elsewhere.example")
            && asked[0].text.contains("offers to take it over"),
        qPrintable(asked[0].text));
    QCOMPARE(tree(folder->path()), before);
}

// A set shipped with "deleted -> ../victim": the copies would replace the victim's set.
void tst_FileCommands::deleteRefusesLinkedKeepingFolder()
{
    QVERIFY(QDir(folder->path()).mkpath("set"));
    QVERIFY(QDir(folder->path()).mkpath("victim"));
    const QString victim = createFile("victim/a.ref", 3);
    const QString file = createFile("set/a.ref", 1);
    // The target of the link is relative, so it is resolved from the folder set and leads to
    // victim beside it.
    QVERIFY(QFile::link("../victim", path("set/deleted")));
    const auto before = TestSupport::treeSnapshot(folder->path());
    MainWindow window(0, false, false);
    chooseListed(file);
    window.deleteFiles();
    QCOMPARE(asked.size(), 1);
    // The message has to name the link as it lies in the set's folder, as that is what the user
    // would have to remove.
    QVERIFY2(asked[0].text.contains("[" + path("set/deleted") + "]"), qPrintable(asked[0].text));
    QCOMPARE(TestSupport::treeSnapshot(folder->path()), before);
    QVERIFY(QFileInfo::exists(victim));
}

void tst_FileCommands::deleteKeepsSetWhenCopyFails_data()
{
    QTest::addColumn<bool>("syncFails");
    QTest::addColumn<QString>("message");
    // The text after the colon is the system's wording for EIO, the error that everySyncFails()
    // sets.
    QTest::newRow("the disk fails at sync") << true
                                            << "The copy %1 could not be made: Input/output "
                                               "error\nNothing has been deleted.";
    QTest::newRow("a folder where a copy must go")
        << false << "Existing target [%1] is protected and impossible to be removed.";
}

// A copy in "deleted" that is not whole on the disk: the set stays, every earlier copy
// stays, and the message names the copy and the system's reason.
void tst_FileCommands::deleteKeepsSetWhenCopyFails()
{
    QFETCH(bool, syncFails);
    QFETCH(QString, message);
    createFile("a.ref", 2);
    QVERIFY(QDir(folder->path()).mkpath("a/link"));
    QVERIFY(TestSupport::writeAll(path("a/link/x.pdf"), "x"));
    QVERIFY(QDir(folder->path()).mkpath("deleted"));
    // An earlier copy of this set, which the copies may replace.
    QVERIFY(TestSupport::writeAll(path("deleted/a.ref"), TestSupport::readAll(path("a.ref"))));
    if (!syncFails)
        QVERIFY(QDir(folder->path()).mkpath("deleted/a.idx"));
    const auto before = tree(folder->path());
    MainWindow window(0, false, false);
    chooseListed(path("a.ref"));
    // Switched on only now, so that the set-up above and the opening of the window are not
    // affected.
    if (syncFails)
        setSyncOverride(everySyncFails);
    window.deleteFiles();
    setSyncOverride(nullptr);
    QCOMPARE(asked.size(), 3);
    // With every sync failing, the command stops at the first copy it makes, which is the paper in
    // the set's folder. In the other row it stops at the blocked index file.
    const QString stopped = syncFails ? path("deleted/a/link/x.pdf") : path("deleted/a.idx");
    QCOMPARE(asked[2].text, QString(message).replace("%1", stopped));
    // The copies made before the failure must be gone again too, and the earlier copy in "deleted"
    // must still have its bytes.
    QCOMPARE(tree(folder->path()), before);
}

void tst_FileCommands::checkReportsHealthyFile()
{
    QString file = createFile("sound.ref", 3);
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    // Records count from 1 and list rows from 0, so record 2 is row 1 in the check at the end. The
    // check of the files must not move the current record.
    window.jump(2);
    window.checkDatabase();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].title, QStringLiteral("Data files have been reviewed and checked"));
    QCOMPARE(asked[0].text, QStringLiteral("All files are in healthy state."));
    QCOMPARE(window.recordModel()->recordNumber(), 3);
    QCOMPARE(window.recordList()->currentIndex().row(), 1);
}

// A set open read only is not repaired; the check says what it found, not that the
// file is corrupt.
void tst_FileCommands::checkOfReadOnlyFileSaysWhatItFound()
{
    QString file = createFile("protected.ref", 2);
    DataFile ovf;
    ovf.setFileName(makeFileName(file, QStringLiteral(".ovf")));
    QVERIFY(ovf.openFile(QIODevice::ReadWrite) >= 0);
    QByteArray orphan(OvfRecordLength, '\0');
    putWord(orphan.data(), 2, -1);
    // Adds an overflow record that no record of the set refers to. This is the one unused record
    // the check should find.
    QVERIFY(ovf.addRec(orphan.constData(), OvfRecordLength, false) > 0);
    ovf.closeFile();
    // Read after closing, so the added record is part of the state that must stay unchanged.
    const QByteArray before = TestSupport::readAll(ovf.fileName());
    MainWindow window(0, false, false);
    // The second argument asks for read-only access although the files could be written, so the
    // check has to go by how the set was opened.
    QCOMPARE(window.openDataFiles(file, false, 0), 0);
    QVERIFY(!window.recordModel()->databaseWritable());
    asked.clear();
    window.checkDatabase();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].text,
        QStringLiteral("The data files are open read only, so nothing has been repaired.\n"
                       "Found: 1 unused overflow records.\n"
                       "Repairing needs write access: open the data file for writing and run "
                       "this check again."));
    QCOMPARE(TestSupport::readAll(ovf.fileName()), before);
}

void tst_FileCommands::checkListsWhatTheFilesHold_data()
{
    QTest::addColumn<int>("current"); // row current before the check, from 1
    QTest::addColumn<int>("after");
    // The file holds 4 records and the check takes out record 2. Row 3 therefore becomes row 2,
    // row 2 is filled by the next record, and row 5 for a new record becomes row 4.
    QTest::newRow("a record after the moved one") << 3 << 2;
    QTest::newRow("the moved record") << 2 << 2;
    QTest::newRow("the row for a new record") << 5 << 4;
}

// A listed record whose deletion was cut off is moved onto the deleted records by the
// check: the window names it, lists what the files hold and keeps the current record.
void tst_FileCommands::checkListsWhatTheFilesHold()
{
    QFETCH(int, current);
    QFETCH(int, after);
    QString file = createFile("cutoff.ref", 4);
    DataFile ref(RefRecordLength);
    ref.setFileName(file);
    QVERIFY(ref.openFile(QIODevice::ReadWrite) >= 0);
    // Marks record 2 as deleted without entering it in the list of deleted records, as a deletion
    // cut off halfway leaves it.
    QCOMPARE(ref.putLink(2, -1), 0);
    ref.closeFile();
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    DataModel* model = window.recordModel();
    QCOMPARE(model->recordNumber(), 4);
    // The table counts from 1 and the model from 0, hence the subtraction.
    window.recordList()->setCurrentIndex(model->index(current - 1, 1));
    asked.clear();
    window.checkDatabase();
    QCOMPARE(asked.size(), 1);
    // The files as found are kept, and the message says where.
    const QString checked = QDir::toNativeSeparators(Settings::programDataDir() + "/checked/");
    // Only the beginning is compared, because the name of the folder with the kept files goes on
    // after "cutoff ".
    QVERIFY2(asked[0].text.startsWith(
                 QStringLiteral("Some corruptions found but fixed successfully.\n\n"
                                "These records were marked deleted in the data file, but the list of "
                                "deleted records did not hold them (a deletion was cut off). They are "
                                "now among the deleted records, and Restore deleted records brings them "
                                "back: 2 (\"Title 2\").\nThe data files as the check found them are "
                                "kept in ")
                 + checked + "cutoff "),
        qPrintable(asked[0].text));
    QCOMPARE(model->recordNumber(), 3);
    // One more than the records: the last row stands for a new record.
    QCOMPARE(model->rowCount(), 4);
    QCOMPARE(model->deletedNumber(), 1);
    QCOMPARE(window.recordList()->currentIndex().row() + 1, after);
    QCOMPARE(window.recordList()->model()->rowCount(), 4);
    // Only rows 1 to 3 hold records now. Row 4 is the empty one and has no title to compare.
    if (after <= 3) {
        tagDataItems shown;
        model->clearItems(&shown, PlainAccess);
        QCOMPARE(model->getRecord(after, &shown), 0);
        // Both rows of the table expect "Title 3": when 3 was current it is kept, and when the
        // moved record 2 was current the one after it takes its place.
        QCOMPARE(shown.item[2], QStringLiteral("Title %1").arg(current == 2 ? 3 : current));
    }
}

void tst_FileCommands::openInNewWindowStartsWritable()
{
    QString file = createFile("second.ref", 1);
    QString program;
    QStringList arguments;
    // Records what would be started and reports success, so no program runs and the path set below
    // need not exist.
    Desktop::setProcessHandler([&](const QString& p, const QStringList& a) {
        program = p;
        arguments = a;
        return true;
    });
    MainWindow window(0, false, false);
    QString exe = QStringLiteral("/opt/vorn/bin/vorn");
    QString settings = folder->path();
    window.setProgramDirectory(exe, settings);
    // True is the value that must not come out, so a dialog that was never answered cannot pass.
    bool readOnlyShown = true;
    chooseListed(path("second.ref"), &readOnlyShown);
    window.openNew();
    QVERIFY(!readOnlyShown);
    QCOMPARE(program, exe);
    QCOMPARE(arguments, QStringList({ file, "-shift" }));
}

void tst_FileCommands::openInNewWindowPreselectsNoOpenFile()
{
    // "a.ref" is listed first and is the file open in the window.
    QString open = createFile("a.ref", 1);
    createFile("b.ref", 1);
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(open, true, 0), 0);
    QStringList current;
    answerModal<OpenFileDialog>([&current](OpenFileDialog* dialog) {
        // Reads the selection the dialog comes up with, before anything is clicked.
        for (QTreeWidgetItem* item : dialog->treeWidget->selectedItems())
            current << item->text(0);
        // Cancelled, because only the preselection is of interest and no second window should
        // start.
        dialog->cancelButton->click();
    });
    window.openNew();
    QCOMPARE(current, QStringList({ "b.ref" }));
}

// A second window on a set that a window writes reads it only, and says so.
void tst_FileCommands::secondWindowOpensReadOnly()
{
    QString file = createFile("shared.ref", 2);
    MainWindow first(0, false, false);
    QCOMPARE(first.openDataFiles(file, true, 0), 0);
    QVERIFY(!first.windowTitle().contains("[read only]"));
    QVERIFY(asked.isEmpty());
    MainWindow second(0, false, false);
    // Still 0: the opening succeeds although write access was asked for and could not be given.
    QCOMPARE(second.openDataFiles(file, true, 0), 0);
    QVERIFY(second.windowTitle().contains("[read only]"));
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked[0].text.contains("open in another window"));
}

// As a killed program leaves a set: the mark says it was open for writing.
void tst_FileCommands::setLeftOpenGetsIndexRebuilt()
{
    QString file = createFile("left.ref", 3);
    const QString mark = DataBase::openMarkPath(file);
    QVERIFY(QDir().mkpath(QFileInfo(mark).path()));
    {
        QFile marked(mark);
        QVERIFY(marked.open(QIODevice::WriteOnly));
    }
    // The index is removed as well, so its presence at the end proves that the opening made a new
    // one.
    QFile::remove(makeFileName(file, ".idx"));
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    // The note stands beside the record count, which stays shown.
    auto* note = window.statusBar()->findChild<QLabel*>(QStringLiteral("fillerLabel"));
    QVERIFY(note != nullptr);
    QVERIFY(note->text().contains("index has been rebuilt"));
    // A temporary message in a status bar hides its ordinary labels, so the note must not be shown
    // that way, or it would cover the record count.
    QVERIFY(window.statusBar()->currentMessage().isEmpty());
    window.show();
    // Positions of the labels are settled only once the window is shown and laid out, and the
    // overlap check below needs them.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    bool counted = false;
    for (QLabel* label : window.statusBar()->findChildren<QLabel*>()) {
        if (label->text().contains("Number = ")) {
            // The label holds rich text, so the total of 3 records is looked for together with its
            // closing tag.
            counted = label->isVisible() && label->text().contains("/3</b>");
            QVERIFY(!label->geometry().intersects(note->geometry()));
        }
    }
    QVERIFY(counted);
    QVERIFY(QFileInfo::exists(makeFileName(file, ".idx")));
    QVERIFY(asked.isEmpty());
}

// A set whose index filled closes properly: the next opening neither rebuilds its index
// nor says that it was not closed properly.
void tst_FileCommands::fullIndexSetReopensQuietly()
{
    QString file = createFile("full.ref", 0);
    const QString mark = DataBase::openMarkPath(file);
    // With room for only 3 pages a few records fill the index. The limit also holds for the second
    // opening below, and cleanup() lifts it.
    IndexFile::setPageLimitForTest(3);
    {
        MainWindow window(0, false, false);
        QCOMPARE(window.openDataFiles(file, true, 0), 0);
        DataModel* model = window.recordModel();
        bool full = false;
        // The set starts empty, so i is the number of the next new record. The bound of 40 ends
        // the loop if the index never reports that it is full.
        for (int i = 1; i <= 40 && !full; ++i) {
            tagDataItems record;
            model->clearItems(&record, PlainAccess);
            QCOMPARE(model->getRecord(i, &record), 0);
            // Two authors and three keywords in each record, all different, give many index
            // entries for few records.
            record.item[1] = QStringLiteral("Author%1 A, Other%1 B").arg(i);
            record.item[2] = QStringLiteral("Title %1").arg(i);
            record.item[5] = QStringLiteral("kw%1a, kw%1b, kw%1c").arg(i);
            record.modifiedItems = StoredItemMask;
            // Goes by whether the record was stored and does not insist on the value 1 as
            // createFile() does, because the record that fills the index must be accepted too.
            QVERIFY(DataBase::isStored(model->putRecord(i, &record)));
            full = model->database()->indexFull();
        }
        QVERIFY(full);
        SetIdentity identity;
        quint32 state = 0;
        QVERIFY(SetIdentity::readFile(file, &identity, &state));
        // While the window is open the state holds the writer flag and no other, so the full index
        // has not been noted as damage.
        QCOMPARE(state, quint32(SetIdentity::WriterSession));
        window.closeDataFiles();
        QVERIFY(SetIdentity::readFile(file, &identity, &state));
        // After a proper close the state is 0 and the mark is gone. These are what a later opening
        // could take for a set left open.
        QCOMPARE(state, 0u);
        QVERIFY(!QFileInfo::exists(mark));
    }
    // Read between the two windows, so it shows the index as the first one left it.
    const QByteArray index = TestSupport::readAll(makeFileName(file, ".idx"));
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    // Nothing rebuilt: the opening only tells that the index is full.
    QCOMPARE(window.recordModel()->openNotes(), int(DataBase::OpenIndexHasNoRoom));
    auto* note = window.statusBar()->findChild<QLabel*>(QStringLiteral("fillerLabel"));
    QVERIFY(note != nullptr);
    QVERIFY(!note->text().contains("not closed properly"));
    QVERIFY2(note->text().startsWith("The index is full: "), qPrintable(note->text()));
    for (const Messages::Request& request : asked)
        QVERIFY2(!request.text.contains("not closed properly"), qPrintable(request.text));
    // A rebuild would write the index again; equal bytes bear out that the file was left alone.
    QCOMPARE(TestSupport::readAll(makeFileName(file, ".idx")), index);
}

// In a narrow window the note is cut at its end, never at its beginning, and its tooltip
// holds all of it.
void tst_FileCommands::openNoteReadableInNarrowWindow()
{
    QString file = createFile("narrow.ref", 3);
    const QString mark = DataBase::openMarkPath(file);
    QVERIFY(QDir().mkpath(QFileInfo(mark).path()));
    {
        QFile marked(mark);
        QVERIFY(marked.open(QIODevice::WriteOnly));
    }
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    window.resize(560, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Lets the layout for the new size take effect before the label is measured and drawn.
    QCoreApplication::processEvents();
    auto* note = window.statusBar()->findChild<QLabel*>(QStringLiteral("fillerLabel"));
    QVERIFY(note != nullptr);
    const QString whole = QStringLiteral("The data file was not closed properly: its index has "
                                         "been rebuilt.");
    // text() keeps the whole sentence. Only the drawing is cut, which is why the pixels are
    // compared further down.
    QCOMPARE(note->text(), whole);
    // The tool tip shows the note as it is.
    QTextDocument tip;
    // The tooltip may hold markup. Reading it through a document gives the text as the user sees
    // it.
    tip.setHtml(note->toolTip());
    QCOMPARE(tip.toPlainText(), whole);
    // Too narrow for all of it, else nothing is shown cut.
    QVERIFY(note->fontMetrics().horizontalAdvance(whole) > note->contentsRect().width());

    // The note's first words are drawn as a label drawing them from its left edge.
    QLabel beginning(QStringLiteral("The data file was not"));
    beginning.setTextFormat(Qt::PlainText);
    beginning.setFont(note->font());
    beginning.setPalette(note->palette());
    beginning.setAlignment(Qt::AlignLeft | (note->alignment() & Qt::AlignVertical_Mask));
    beginning.resize(note->size());
    const QImage shown = note->grab().toImage();
    const QImage expected = beginning.grab().toImage();
    QCOMPARE(shown.size(), expected.size());
    // Only the width of "The data file" is compared. The pattern goes on with " was not", so both
    // images still show the same words at that edge.
    const int first = note->fontMetrics().horizontalAdvance(QStringLiteral("The data file"));
    QVERIFY(first < shown.width());
    bool inked = false;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < first; ++x) {
            QVERIFY2(shown.pixel(x, y) == expected.pixel(x, y),
                qPrintable(QStringLiteral("pixel %1, %2").arg(x).arg(y)));
            // Notes whether any pixel differs from the corner. Without it, two blank images would
            // count as equal.
            inked = inked || expected.pixel(x, y) != expected.pixel(0, 0);
        }
    }
    QVERIFY(inked);
}

void tst_FileCommands::windowSaysWhatIsOpen_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("writable");
    // Three ways with two kinds of access each. Taking over is meant for writing, so it has only a
    // writable row.
    for (const char* way : { "open", "recent file", "desktop" }) {
        QTest::newRow(qPrintable(QString::fromLatin1(way) + " read only")) << way << false;
        QTest::newRow(qPrintable(QString::fromLatin1(way) + " writable")) << way << true;
    }
    QTest::newRow("take-over writable") << "take-over" << true;
}

// However a set is opened, the title and every command say at once (no menu opened first)
// whether the window may write it, also while it shows a partial file; a command that would
// write a set opened read only is refused with its reason.
void tst_FileCommands::windowSaysWhatIsOpen()
{
    QFETCH(QString, way);
    QFETCH(bool, writable);
    const QString other = createFile("other.ref", 2);
    const QString target = createFile("target.ref", 3);
    QVERIFY(QDir().mkpath(path("target")));
    QString base = QStringLiteral("target");
    QString partial = path("target/p.prt");
    QString comment;
    // Written before any window opens the set. It lies in the set's own folder and lists records 2
    // and 1.
    QVERIFY(SavePartialFileDialog::writePartialFile(base, partial, comment, { 2, 1 }, false) == 0);
    // Another window holds whichever set is to open read only here.
    MainWindow holder(0, false, false);
    // One holder serves both kinds of row. If the target is to be writable, other.ref is held and
    // opens read only here; if not, the target itself is held.
    QString held = writable ? other : target;
    QCOMPARE(holder.openDataFiles(held, true, 0), 0);
    // The planted writer bears this user's own id and has a journal beside the set, unlike the one
    // in deleteNamesWriterNotSeenHere().
    if (way == QLatin1String("take-over"))
        QVERIFY(plantUnseenWriter(target, quint32(::geteuid()), true));

    MainWindow window(0, false, false);
    // The set shown first has the opposite access: other.ref, held elsewhere, before a writable
    // target, and the free third.ref before a read-only one. States left over from it would then
    // be seen.
    QString before = writable ? other : createFile("third.ref", 1);
    // The desktop's request is tried with no set open, since with one open it would offer a new
    // window, as fileOpenEventOpensSecondWindow() shows.
    if (way != QLatin1String("desktop")) {
        // The window shows the set of the opposite kind first.
        QCOMPARE(window.openDataFiles(before, true, 0), 0);
        QCOMPARE(writingCommands(window), allCommands(!writable));
    }
    asked.clear();
    QString file = target;
    if (way == QLatin1String("open")) {
        chooseListed(file);
        window.open();
    } else if (way == QLatin1String("desktop")) {
        window.receiveFileName(file);
    } else {
        // Serves both the recent-file rows and the take-over row. The question about closing the
        // first set gets the default OK.
        window.reopenFile(file, window.recordModel()->recordNumber(), 1);
    }
    QCOMPARE(window.recordModel()->databaseFileName(), target);
    QCOMPARE(window.recordModel()->databaseWritable(), writable);
    QCOMPARE(window.windowTitle().contains(QStringLiteral("[read only]")), !writable);
    QCOMPARE(writingCommands(window), allCommands(writable));

    // A partial file shown: the title still says so, the commands still follow the set.
    DialogRunner::setRunner([](QDialog& dialog) {
        auto* open = qobject_cast<OpenPartialFileDialog*>(&dialog);
        if (open == nullptr)
            return 0;
        // The partial file written above is expected as the first entry of the list.
        open->treeWidget->setCurrentItem(open->treeWidget->topLevelItem(0));
        open->okButton->click();
        return open->result();
    });
    // The runner is process-wide, so it is removed on every way out, including the early return
    // for writable rows.
    const auto noRunner = qScopeGuard([]() { DialogRunner::setRunner(nullptr); });
    window.openPrt();
    QCOMPARE(window.currentFileState(), 2);
    QVERIFY2(window.windowTitle().contains(QStringLiteral("Partial file")),
        qPrintable(window.windowTitle()));
    QCOMPARE(window.windowTitle().contains(QStringLiteral("[read only]")), !writable);
    QStringList partialStates = allCommands(writable);
    // Rebuilding the index is not offered while a partial file is shown, whatever the access. It
    // is the last entry of the list.
    partialStates.last() = QStringLiteral("Rebuild &index...=0");
    QCOMPARE(writingCommands(window), partialStates);
    // In a writable set the two commands below would really run, so only the read-only rows go on.
    if (writable)
        return;
    // Reached all the same (a key, a stale state), a write is refused with its reason.
    asked.clear();
    // Called directly, past the disabled menu entry, so the command has to refuse by itself.
    window.newRecord();
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.first().text.contains(QStringLiteral("open in another window")),
        qPrintable(asked.first().text));
    asked.clear();
    window.importData();
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.first().text.startsWith(QStringLiteral("Importing data failed")),
        qPrintable(asked.first().text));
}

void tst_FileCommands::fileOpenEventOpensSecondWindow()
{
    QString first = createFile("first.ref", 1);
    QString second = createFile("second.ref", 4);
    QList<QStringList> started;
    Desktop::setProcessHandler([&](const QString&, const QStringList& arguments) {
        started << arguments;
        return true;
    });
    MainWindow window(0, false, false);
    window.receiveFileName(first);
    QCOMPARE(window.currentDataFile(), first);
    // With no set open the file opens in this window, and nothing needs to be asked.
    QVERIFY(asked.isEmpty());

    // The first request for the second file is declined, so no program may start. The next one
    // finds no reply queued and gets OK.
    replies << QMessageBox::No;
    window.receiveFileName(second);
    QVERIFY(started.isEmpty());

    window.receiveFileName(second);
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked[1].title, QStringLiteral("Opening a new data file"));
    QCOMPARE(asked[1].text,
        QStringLiteral(
            "File first.ref is already open!\nDo you want to open second.ref in a new window?"));
    // A single start in all, which shows that the declined request did not start one later.
    QCOMPARE(started, QList<QStringList>({ { second, "-shift" } }));
    QCOMPARE(window.currentDataFile(), first);
    QCOMPARE(window.recordModel()->recordNumber(), 1);
}

// The settings flushed before a second window starts (Open in new window): on a nearly
// full disk the old settings file stays whole and the failure is told.
void tst_FileCommands::flushedSettingsOnFullDisk()
{
    QString file = createFile("flushed.ref", 1);
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    const QString ini = Settings::programFilePath();
    const QByteArray old("[files]\nrecentFiles=/x.ref\n");
    QVERIFY(TestSupport::writeAll(ini, old));
    // A first write without any limit, which tells how large the complete settings file becomes.
    window.writeSettings(true);
    const qint64 full = QFileInfo(ini).size();
    // The limit set below must lie under the size of the whole file, otherwise the write would
    // succeed and the failure would not be tested.
    QVERIFY(full > old.size() + 5);
    // Puts the old settings back, as these bytes must still be there after the failed write.
    QVERIFY(TestSupport::writeAll(ini, old));
    // A window writes only what changed in it: here its place.
    window.move(window.pos() + QPoint(7, 7));
    int told = 0;
    Settings::setSaveFailureHandler([&](const QString&) { ++told; });
    rlimit saved {};
    // A limit on file size imitates a disk that fills up, without needing the rights to mount one.
    // It holds for every file this process writes.
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which by default ends the process. When it is ignored,
    // the write fails with an error that the program can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Room for the file as it was, not for the window's place besides.
    small.rlim_cur = rlim_t(old.size() + 5);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    window.writeSettings(true);
    // Lifted before the checks, which may leave the function and which write output of their own.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    Settings::setSaveFailureHandler(nullptr);
    // The old bytes whole, not cut and not mixed with new ones, and exactly one report of the
    // failure.
    QCOMPARE(TestSupport::readAll(ini), old);
    QCOMPARE(told, 1);
}

// The test class is declared in this source file and uses Q_OBJECT, so the generated moc code has
// to be included after it.
VORN_TEST_MAIN(tst_FileCommands)
#include "tst_filecommands.moc"
