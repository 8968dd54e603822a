/*
 * Drives the backup dialog on real files under a temporary folder, then checks what was written,
 * what the user was told and which folder was remembered. Qt Test runs init() before and cleanup()
 * after each test row, so a row starts with no settings file, a fresh root and an empty list of
 * messages. Message boxes and the folder chooser are answered by handlers: a test sets the folder,
 * clicks okButton and reads asked, result(), failedCopies() and the trees on disk. Handlers, sync
 * override, disk listener and file size limit outlive a dialog, so they are put back by the test
 * itself or by cleanup().
 */
#include "backupdialog.h"
#include "database.h"
#include "datamodel.h"
#include "disktrace.h"
#include "filechooser.h"
#include "helpbrowser.h"
#include "messages.h"
#include "savefilecommit.h"
#include "setidentity.h"
#include "settings.h"
#include "testsupport.h"

#include <QCommandLinkButton>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Every file under folder with its bytes, by relative path.
QMap<QString, QByteArray> tree(const QString& folder)
{
    QMap<QString, QByteArray> files;
    // Hidden entries are listed so that a dot file copied by mistake shows up. Folders themselves
    // are not listed, so an empty folder adds nothing to the map.
    QDirIterator it(
        folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The backup's note of what its copies hold goes with them.
        if (it.fileName().startsWith(QLatin1String(".vorn-copied-")))
            continue;
        // Relative keys let the trees of two different folders be compared. QMap sorts them by
        // character code, capitals first, so expected lists must be written in that order:
        // "Cites.FMT" before "list.exp".
        files.insert(QDir(folder).relativeFilePath(path), TestSupport::readAll(path));
    }
    return files;
}

// Takes the place of the real sync through setSyncOverride(). errno is set because the message is
// expected to carry the system's text for it, "Input/output error".
bool everySyncFails(int)
{
    errno = EIO;
    return false;
}

// Reads the remembered folder straight from the settings file. An invalid QVariant means the key
// was never written, which is how refusedFolders() tells that a refused folder was not stored.
QVariant storedFolder()
{
    QSettings file(Settings::programFilePath(), QSettings::IniFormat);
    return file.value(QStringLiteral("backup/backupDir"));
}
} // namespace

// Backing up a data-file set and the program settings, and restoring the settings.
class tst_BackupDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startState();
    void firstFolderIsUsable_data();
    void firstFolderIsUsable();
    void refusedFolders_data();
    void refusedFolders();
    void dataFileBackup();
    void anotherSetIsNotReplaced();
    void settingsCopyStopsAtProtectedTarget();
    void settingsCopyWithoutLanguageFolder();
    void restoreKeepsSettingsPrivate();
    void failedCopyIsReported();
    void fullDiskKeepsOldTarget();
    void linkedDevicesAreNotCopied();
    void chooserCancelKeepsFolder();
    void setWrittenElsewhereNotCopied();
    void failedSyncKeepsEarlierBackup_data();
    void failedSyncKeepsEarlierBackup();
    void progressShownWithoutTimers();

private:
    void makeDataSet();
    void makeSettings();
    // Joins names only and creates nothing: a test must make the folder itself before it writes
    // there.
    QString path(const QString& relative) const { return root->filePath(relative); }

    // Made in init() and deleted in cleanup(); deleting it also removes the folder with all that
    // the test left in it.
    QTemporaryDir* root = nullptr;
    // The messages of the running test in the order they came. Its size is checked as often as its
    // texts, since one question too many is also a failure.
    QList<Messages::Request> asked;
};

// The settings file goes first, because a folder stored by an earlier row would otherwise be
// offered by the next dialog.
void tst_BackupDialog::init()
{
    QFile::remove(Settings::programFilePath());
    root = new QTemporaryDir;
    QVERIFY(root->isValid());
    asked.clear();
    // Ok is also the answer to questions, so with this handler a request to replace a file is
    // granted. A test that needs a No sets its own handler.
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        return QMessageBox::Ok;
    });
}

// Runs after a failed test too, where a QVERIFY or QCOMPARE has returned before the test's own
// resetting. The message handler uses this object and the chooser handler of one test a local
// variable, so neither may stay set.
void tst_BackupDialog::cleanup()
{
    Messages::setHandler(nullptr);
    FileChooser::setHandler(nullptr);
    setSyncOverride(nullptr);
    delete root;
    root = nullptr;
}

// Leaves a closed set "refs" in data, ready to be opened by the test. Beside the linked paper.pdf,
// which belongs in a backup, it places two files that must stay out of one: .hidden in the
// associated folder and other.ref of another set.
void tst_BackupDialog::makeDataSet()
{
    DataModel model;
    model.setDatabaseFileNames(path("data/refs.ref"));
    QDir().mkpath(path("data"));
    // 0 is what these tests take for success, here and from openDatabase().
    QCOMPARE(model.createDatabase(QVector<bool>(6, true), QStringLiteral("c")), 0);
    model.closeDatabase();
    QVERIFY(QDir().mkpath(path("data/refs/link/refs00001")));
    QVERIFY(TestSupport::writeAll(path("data/refs/link/refs00001/paper.pdf"), "pdf"));
    QVERIFY(TestSupport::writeAll(path("data/refs/.hidden"), "h"));
    QVERIFY(TestSupport::writeAll(path("data/other.ref"), "another set"));
}

// Each file holds its own name, so a copy can be told by its bytes. Five of the nine are expected
// in a plain settings backup: vorn.ini, vorn.txt, Cites.FMT (its suffix in capitals), list.exp and
// overflow.log. vorn_ja.qm needs a language folder at the target, and vorn_abc.qm, notes.md and
// .secret.fmt are never expected.
void tst_BackupDialog::makeSettings()
{
    QVERIFY(QDir().mkpath(path("settings")));
    for (const char* name : { "vorn.ini", "vorn.txt", "Cites.FMT", "list.exp", "overflow.log",
             "vorn_ja.qm", "vorn_abc.qm", "notes.md", ".secret.fmt" })
        QVERIFY(TestSupport::writeAll(path("settings/") + QLatin1String(name), name));
}

void tst_BackupDialog::startState()
{
    // With no model there is no set to back up, so that choice is disabled and the settings backup
    // is preselected.
    BackupDialog none(nullptr, path("settings"), QString());
    QVERIFY(!none.dataBackupButton->isEnabled());
    QVERIFY(none.backupSettingButton->isChecked());
    QCOMPARE(none.iniEdit->text(), path("settings"));
    QVERIFY(none.directoryEdit->text().isEmpty());

    DataModel model;
    BackupDialog data(&model, path("settings"), path("data/refs.ref"));
    QVERIFY(data.dataBackupButton->isChecked());
    // The data file's own folder cannot take its backup: a folder beside the set can.
    QCOMPARE(data.directoryEdit->text(), path("data/backup"));
    data.helpButton->click();
    QCOMPARE(HelpBrowser::window()->textBrowser()->source(), QUrl("backupdialog.htm"));
    // The help window is reached through a static function and does not belong to the dialog, so
    // it is closed here by hand.
    HelpBrowser::window()->close();
}

// On first use the folder shown takes the backup at once, or none is shown and the chooser
// is ready; a stored folder that would be refused is not shown either.
void tst_BackupDialog::firstFolderIsUsable_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("besides"); // what already stands at data/backup
    // An empty value marks the rows where no folder may be offered and a click on OK must be
    // refused.
    QTest::addColumn<QString>("shown");
    QTest::newRow("nothing stored") << ""
                                    << ""
                                    << "data/backup";
    QTest::newRow("folder there already") << ""
                                          << "folder"
                                          << "data/backup";
    QTest::newRow("the data folder stored") << "data"
                                            << ""
                                            << "data/backup";
    QTest::newRow("the associated folder stored") << "data/refs"
                                                  << ""
                                                  << "data/backup";
    QTest::newRow("a usable folder stored") << "bk"
                                            << ""
                                            << "bk";
    QTest::newRow("a file of that name") << ""
                                         << "file"
                                         << "";
    QTest::newRow("a link of that name") << ""
                                         << "link"
                                         << "";
    // The set of data/refs.ref keeps its linked files in data/refs. In the same way a file
    // data/backup.ref lays claim to data/backup, although no such folder exists yet.
    QTest::newRow("a set of that name") << ""
                                        << "set"
                                        << "";
}

void tst_BackupDialog::firstFolderIsUsable()
{
    QFETCH(QString, stored);
    QFETCH(QString, besides);
    QFETCH(QString, shown);
    makeDataSet();
    // Needed by two rows: as the stored folder that is usable, and as the place the link at
    // data/backup points to.
    QVERIFY(QDir().mkpath(path("bk")));
    if (!stored.isEmpty())
        Settings().write("backup", "backupDir", path(stored));
    // With nothing put there, data/backup does not exist when OK is clicked, so the backup has to
    // create the folder it proposed.
    if (besides == "folder")
        QVERIFY(QDir().mkpath(path("data/backup")));
    else if (besides == "file")
        QVERIFY(TestSupport::writeAll(path("data/backup"), "not a folder"));
    else if (besides == "link")
        QVERIFY(QFile::link(path("bk"), path("data/backup")));
    else if (besides == "set")
        QVERIFY(TestSupport::writeAll(path("data/backup.ref"), "another set"));
    DataModel model;
    model.setDatabaseFileNames(path("data/refs.ref"));
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    BackupDialog dialog(&model, path("settings"), path("data/refs.ref"));
    QCOMPARE(dialog.directoryEdit->text(), shown.isEmpty() ? QString() : path(shown));
    QVERIFY(dialog.directoryLinkButton->isEnabled());
    // click() runs the whole backup before it returns, so the results can be read on the next
    // lines. The dialog is not run with exec(); its result() starts as Rejected, and anything but
    // Accepted below means that it did not finish.
    dialog.okButton->click();
    if (shown.isEmpty()) {
        // Refused before anything is written; the chooser gives the folder.
        QCOMPARE(asked.size(), 1);
        QVERIFY(dialog.result() != QDialog::Accepted);
        QVERIFY(!QFileInfo::exists(path("data/backup/refs.ref")));
        return;
    }
    // The description may be evaluated even when the check passes, so at(0) must be kept from an
    // empty list.
    QVERIFY2(asked.isEmpty(), asked.isEmpty() ? "" : qPrintable(asked.at(0).text));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(storedFolder().toString(), path(shown));
    const auto copy = tree(path(shown));
    // The exact list also proves what stayed behind: .hidden from the associated folder and
    // other.ref from the data folder.
    QCOMPARE(copy.keys(),
        QStringList({ "refs.idx", "refs.ovf", "refs.ref", "refs/link/refs00001/paper.pdf" }));
    model.closeDatabase();
}

void tst_BackupDialog::refusedFolders_data()
{
    // 0 backs up the data file, 1 backs up the settings, 2 restores them.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("folder");
    QTest::newRow("data folder") << 0 << "data";
    // Resolves to the data folder itself: "refs/.." cancels out and "." adds nothing. A plain
    // comparison of the two texts would let it through.
    QTest::newRow("data folder, other spelling") << 0 << "data/./refs/..";
    QTest::newRow("associated folder") << 0 << "data/refs";
    QTest::newRow("inside associated folder") << 0 << "data/refs/link";
    QTest::newRow("empty") << 0 << "";
    QTest::newRow("settings folder") << 1 << "settings";
    QTest::newRow("settings folder, restore") << 2 << "settings";
    QTest::newRow("empty, settings") << 1 << "";
}

void tst_BackupDialog::refusedFolders()
{
    QFETCH(int, mode);
    QFETCH(QString, folder);
    makeDataSet();
    makeSettings();
    // Taken while the set is closed and compared after closeDatabase(), so that opening the set
    // does not count as a change but any file written by the refused action does.
    const auto before = tree(root->path());
    DataModel model;
    model.setDatabaseFileNames(path("data/refs.ref"));
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    BackupDialog dialog(&model, path("settings"), path("data/refs.ref"));
    const QString target = folder.isEmpty() ? QString() : path(folder);
    dialog.directoryEdit->setText(target);
    (mode == 0 ? dialog.dataBackupButton
               : (mode == 1 ? dialog.backupSettingButton : dialog.restoreSettingButton))
        ->setChecked(true);
    dialog.okButton->click();
    QCOMPARE(asked.size(), 1);
    // The message must quote the folder as it was typed, so for data/./refs/.. the unresolved
    // spelling is looked for.
    if (!folder.isEmpty())
        QVERIFY2(asked[0].text.contains(target), qPrintable(asked[0].text));
    QVERIFY(dialog.result() != QDialog::Accepted);
    QVERIFY(!storedFolder().isValid());
    model.closeDatabase();
    QCOMPARE(tree(root->path()), before);
}

void tst_BackupDialog::dataFileBackup()
{
    makeDataSet();
    QVERIFY(QDir().mkpath(path("bk")));
    // Stands where the copy of refs.ref will go, but is no data file at all, so the first round
    // has to ask before replacing it.
    QVERIFY(TestSupport::writeAll(path("bk/refs.ref"), "old copy"));
    DataModel model;
    model.setDatabaseFileNames(path("data/refs.ref"));
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    const auto source = tree(path("data"));
    for (int round = 0; round < 2; ++round) {
        BackupDialog dialog(&model, path("settings"), path("data/refs.ref"));
        dialog.directoryEdit->setText(path("bk"));
        dialog.okButton->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The old file of no set is asked about (and let go); the copy made then is this
        // set's, replaced without a question.
        QCOMPARE(asked.size(), round == 0 ? 1 : 0);
        if (round == 0) {
            QCOMPARE(asked[0].kind, Messages::Question);
            QVERIFY2(
                asked[0].text.startsWith(path("bk/refs.ref") + " is not known for a copy of this data file"),
                qPrintable(asked[0].text));
        }
        // Emptied so that the count in the second round covers that round alone.
        asked.clear();
    }
    QCOMPARE(storedFolder().toString(), path("bk"));
    const auto copy = tree(path("bk"));
    QCOMPARE(copy.keys(),
        QStringList({ "refs.idx", "refs.ovf", "refs.ref", "refs/link/refs00001/paper.pdf" }));
    for (const QString& name : copy.keys()) {
        QByteArray copied = copy[name];
        // The records file's copy notes what it was made as, and differs in nothing else.
        if (name == QLatin1String("refs.ref")) {
            // The identity is read from the source, and copyBlock() turns it into the bytes the
            // copy must carry at CopyAt.
            SetIdentity made;
            QVERIFY(SetIdentity::readFile(path("data/refs.ref"), &made));
            QCOMPARE(copied.mid(int(SetIdentity::CopyAt), SetIdentity::IdentityBytes),
                SetIdentity::copyBlock(made));
            // Once checked, the block is overwritten with the source's bytes of the same span. The
            // comparison of the whole file below then covers all the remaining bytes without an
            // exception for this one.
            copied.replace(int(SetIdentity::CopyAt), SetIdentity::IdentityBytes,
                source[name].mid(int(SetIdentity::CopyAt), SetIdentity::IdentityBytes));
        }
        QCOMPARE(copied, source[name]);
    }
    // Two backups from the open set have changed nothing in its own folder.
    QCOMPARE(tree(path("data")), source);
}

// Another set of the same name in the backup folder, with its own linked file: the user
// is asked, and after a No nothing of it is replaced and the message says why.
void tst_BackupDialog::anotherSetIsNotReplaced()
{
    makeDataSet();
    QVERIFY(QDir().mkpath(path("bk")));
    {
        // The block closes and destroys this model before the snapshot, so bk holds a finished set
        // that nobody has open.
        DataModel other;
        other.setDatabaseFileNames(path("bk/refs.ref"));
        QCOMPARE(other.createDatabase(QVector<bool>(6, false), QStringLiteral("set B")), 0);
        other.closeDatabase();
    }
    QVERIFY(QDir().mkpath(path("bk/refs/link/refs00001")));
    QVERIFY(TestSupport::writeAll(path("bk/refs/link/refs00001/paper.pdf"), "B's paper"));
    const auto before = tree(path("bk"));
    DataModel model;
    model.setDatabaseFileNames(path("data/refs.ref"));
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    // Replaces the handler of init(): No to the question, Ok to the report that follows. That
    // gives the two messages expected below, in this order.
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        return request.kind == Messages::Question ? QMessageBox::No : QMessageBox::Ok;
    });
    BackupDialog dialog(&model, path("settings"), path("data/refs.ref"));
    dialog.directoryEdit->setText(path("bk"));
    dialog.okButton->click();
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked[0].kind, Messages::Question);
    QVERIFY(asked[0].text.startsWith(path("bk/refs.ref") + " is not known for a copy of this data file"));
    QCOMPARE(asked[1].title, QStringLiteral("Backup failed."));
    QVERIFY2(asked[1].text.contains("another data file of the same name")
            && asked[1].text.endsWith("Nothing has been copied."),
        qPrintable(asked[1].text));
    // Covers the linked file as well: paper.pdf has the same relative path in both sets and would
    // be overwritten if linked files were copied before the answer.
    QCOMPARE(tree(path("bk")), before);
}

void tst_BackupDialog::settingsCopyStopsAtProtectedTarget()
{
    makeSettings();
    // The language folder is there so that a translation could be copied; that it stays empty
    // shows the backup stopped before that step.
    QVERIFY(QDir().mkpath(path("bk/language")));
    QVERIFY(TestSupport::writeAll(path("bk/vorn.ini"), "protected"));
    QVERIFY(QFile::setPermissions(path("bk/vorn.ini"), QFileDevice::ReadOwner));
    const auto source = tree(path("settings"));
    BackupDialog dialog(nullptr, path("settings"), QString());
    dialog.directoryEdit->setText(path("bk"));
    dialog.okButton->click();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].title, QStringLiteral("Backup failed."));
    QCOMPARE(asked[0].text,
        "Existing target [" + path("bk/vorn.ini")
            + "] is protected and impossible to be overwritten.");
    // None of the other four settings files has arrived: a protected target ends the backup, while
    // a copy that merely fails does not (see failedCopyIsReported()).
    QCOMPARE(tree(path("bk")).keys(), QStringList({ "vorn.ini" }));
    QCOMPARE(TestSupport::readAll(path("bk/vorn.ini")), QByteArray("protected"));
    QCOMPARE(tree(path("settings")), source);
    // The failure has been reported, yet the dialog ends as accepted. A refused folder is
    // different: there the result is not Accepted.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void tst_BackupDialog::settingsCopyWithoutLanguageFolder()
{
    makeSettings();
    QVERIFY(QDir().mkpath(path("bk")));
    BackupDialog dialog(nullptr, path("settings"), QString());
    dialog.directoryEdit->setText(path("bk"));
    dialog.okButton->click();
    QVERIFY(asked.isEmpty());
    // Without bk/language the translation vorn_ja.qm is left out silently; no folder is made for
    // it and no message appears.
    QCOMPARE(tree(path("bk")).keys(),
        QStringList({ "Cites.FMT", "list.exp", "overflow.log", "vorn.ini", "vorn.txt" }));
    QCOMPARE(tree(path("bk"))["vorn.txt"], QByteArray("vorn.txt"));

    // With a language folder the translations go there.
    QVERIFY(QDir().mkpath(path("bk/language")));
    // This second run replaces the five files of the first one without a question.
    BackupDialog again(nullptr, path("settings"), QString());
    again.directoryEdit->setText(path("bk"));
    again.okButton->click();
    QVERIFY(asked.isEmpty());
    QCOMPARE(tree(path("bk/language")).keys(), QStringList({ "vorn_ja.qm" }));
}

void tst_BackupDialog::restoreKeepsSettingsPrivate()
{
    makeSettings();
    QVERIFY(QDir().mkpath(path("bk/language")));
    QVERIFY(TestSupport::writeAll(path("bk/vorn.ini"), "[files]\nrecentFiles=a\n"));
    // The copy in the backup can be read by other users. The restored file must not take over that
    // permission, as the mask below checks.
    QVERIFY(QFile::setPermissions(path("bk/vorn.ini"),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    QVERIFY(TestSupport::writeAll(path("bk/new.tag"), "tag"));
    QVERIFY(TestSupport::writeAll(path("bk/language/vorn_de.qm"), "de"));
    BackupDialog dialog(nullptr, path("settings"), QString());
    dialog.directoryEdit->setText(path("bk"));
    dialog.restoreSettingButton->setChecked(true);
    dialog.okButton->click();
    QVERIFY(asked.isEmpty());
    QCOMPARE(
        TestSupport::readAll(path("settings/vorn.ini")), QByteArray("[files]\nrecentFiles=a\n"));
    // An empty Permissions value means that none of the masked bits is set.
    QCOMPARE(QFileInfo(path("settings/vorn.ini")).permissions()
            & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
        QFileDevice::Permissions());
    QCOMPARE(TestSupport::readAll(path("settings/new.tag")), QByteArray("tag"));
    // A translation goes back the other way: from the backup's language folder directly into the
    // settings folder.
    QCOMPARE(TestSupport::readAll(path("settings/vorn_de.qm")), QByteArray("de"));
    // Files the backup does not hold stay as they were.
    QCOMPARE(TestSupport::readAll(path("settings/vorn.txt")), QByteArray("vorn.txt"));
}

void tst_BackupDialog::failedCopyIsReported()
{
    makeSettings();
    // The backup folder does not exist, so no copy can be made.
    BackupDialog dialog(nullptr, path("settings"), QString());
    dialog.directoryEdit->setText(path("missing"));
    dialog.okButton->click();
    QCOMPARE(asked.size(), 1);
    // Two of the failed files are looked for in one message: failures are collected while the
    // copying goes on, and reported once at the end.
    QVERIFY(asked[0].text.contains(path("missing/vorn.ini")));
    QVERIFY(asked[0].text.contains(path("missing/list.exp")));
    // The five files of makeSettings() that a plain backup takes; the translations do not count,
    // as there is no language folder.
    QCOMPARE(dialog.failedCopies().size(), 5);
    QVERIFY(!QFileInfo::exists(path("missing")));
}

// A copy cut short by a full disk leaves the old target whole and is reported.
void tst_BackupDialog::fullDiskKeepsOldTarget()
{
    makeSettings();
    // 20000 bytes is well over the limit of 4096 set below, while the other settings files are a
    // few bytes long. So this one copy fails and the rest succeed.
    QVERIFY(TestSupport::writeAll(path("settings/vorn.txt"), QByteArray(20000, 'm')));
    QVERIFY(QDir().mkpath(path("bk")));
    QVERIFY(TestSupport::writeAll(path("bk/vorn.txt"), "old memo"));
    BackupDialog dialog(nullptr, path("settings"), QString());
    dialog.directoryEdit->setText(path("bk"));
    rlimit saved {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error the dialog can report.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard one stays, so the process may raise the limit again
    // afterwards.
    small.rlim_cur = 4096;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    dialog.okButton->click();
    // Put back before the first check, since a failing check leaves the function. The limit goes
    // first: with the signal's default action back and the small limit still in force, a large
    // write would end the test program.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    QCOMPARE(TestSupport::readAll(path("bk/vorn.txt")), QByteArray("old memo"));
    QCOMPARE(dialog.failedCopies(), QStringList({ path("bk/vorn.txt") }));
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked[0].text.contains(path("bk/vorn.txt")));
    // The system's reason, not an unknown error.
    QVERIFY2(asked[0].text.contains(": File too large"), qPrintable(asked[0].text));
    // The small files went through.
    QCOMPARE(TestSupport::readAll(path("bk/list.exp")), QByteArray("list.exp"));
    // Hidden files are counted too, so five means that no partial or temporary file of the failed
    // copy was left behind.
    QCOMPARE(QDir(path("bk")).entryList(QDir::Files | QDir::Hidden).size(), 5);
}

// A link to a device or a pipe in the backup would read for ever or block the restore.
void tst_BackupDialog::linkedDevicesAreNotCopied()
{
    makeSettings();
    QVERIFY(QDir().mkpath(path("bk")));
    // Opening a pipe for reading waits until someone opens it for writing, and nobody does here.
    QCOMPARE(mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
    QVERIFY(QFile::link(path("pipe"), path("bk/pipe.log")));
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path("bk/zero.fmt")));
    QVERIFY(TestSupport::writeAll(path("bk/plain.tag"), "tag"));
    BackupDialog dialog(nullptr, path("settings"), QString());
    dialog.directoryEdit->setText(path("bk"));
    dialog.restoreSettingButton->setChecked(true);
    // The size limit keeps an endless copy from filling the disk; the alarm ends a hang.
    rlimit saved {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // 1 << 20 is 1048576 bytes, far more than the real files need.
    small.rlim_cur = 1 << 20;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    // If the click has not returned after 20 seconds, SIGALRM ends the test program; alarm(0)
    // calls it off.
    alarm(20);
    dialog.okButton->click();
    alarm(0);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    // Failures are named by their target in the settings folder, not by the link in the backup.
    // plain.tag below shows that they do not keep the other files from being restored.
    QCOMPARE(dialog.failedCopies(),
        QStringList({ path("settings/pipe.log"), path("settings/zero.fmt") }));
    QVERIFY(!QFileInfo::exists(path("settings/zero.fmt")));
    QVERIFY(!QFileInfo::exists(path("settings/pipe.log")));
    QCOMPARE(TestSupport::readAll(path("settings/plain.tag")), QByteArray("tag"));
}

void tst_BackupDialog::chooserCancelKeepsFolder()
{
    Settings().write("backup", "backupDir", path("first"));
    QString answer;
    // answer is captured by reference, so assigning to it later changes what the chooser returns.
    // An empty list stands for a cancelled chooser, and a request with any other caption gets that
    // too.
    FileChooser::setHandler([&answer](const FileChooser::Request& r) {
        return r.caption == QLatin1String("Directory to backup related files") && !answer.isEmpty()
            ? QStringList { answer }
            : QStringList();
    });
    BackupDialog dialog(nullptr, path("settings"), QString());
    QCOMPARE(dialog.directoryEdit->text(), path("first"));
    dialog.directoryLinkButton->click();
    QCOMPARE(dialog.directoryEdit->text(), path("first"));
    answer = path("second");
    dialog.directoryLinkButton->click();
    QCOMPARE(dialog.directoryEdit->text(), path("second"));
    dialog.cancelButton->click();
    // The folder chosen last was only shown in the dialog; Cancel leaves the stored one as it was.
    QCOMPARE(storedFolder().toString(), path("first"));
}

// The window has the set read-only because another window writes it: a copy made now could
// hold half of a store, so none is made.
void tst_BackupDialog::setWrittenElsewhereNotCopied()
{
    makeDataSet();
    QVERIFY(QDir().mkpath(path("bk")));
    // Plays the other window. It must open the set first: the model, opening second, also gets 0
    // from openDatabase(), but is not writable.
    DataBase writer;
    writer.setDatabaseFileNames(path("data/refs.ref"));
    QCOMPARE(writer.openDatabase(QIODevice::ReadWrite), 0);
    QVERIFY(writer.databaseWritable());
    DataModel model;
    model.setDatabaseFileNames(path("data/refs.ref"));
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    QVERIFY(!model.databaseWritable());
    const auto before = tree(root->path());
    BackupDialog dialog(&model, path("settings"), path("data/refs.ref"));
    dialog.directoryEdit->setText(path("bk"));
    dialog.okButton->click();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].text, path("data/refs.ref") + " is open in another window.");
    QVERIFY(dialog.result() != QDialog::Accepted);
    QCOMPARE(tree(root->path()), before);
    // Both sides close before the set is opened again, because the model was opened read-only and
    // has to open anew to become the writer.
    model.closeDatabase();
    writer.closeDataBase();
    // Once the other window closes the set, the backup is made.
    model.setDatabaseFileNames(path("data/refs.ref"));
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    BackupDialog again(&model, path("settings"), path("data/refs.ref"));
    again.directoryEdit->setText(path("bk"));
    again.okButton->click();
    QCOMPARE(again.result(), int(QDialog::Accepted));
    QVERIFY(QFileInfo::exists(path("bk/refs.ref")));
    model.closeDatabase();
}

void tst_BackupDialog::failedSyncKeepsEarlierBackup_data()
{
    QTest::addColumn<bool>("dataFile");
    // The copy that the message must name, one of the two files changed between the backups.
    QTest::addColumn<QString>("named");
    QTest::newRow("data-file set") << true << "bk/refs/link/refs00001/paper.pdf";
    QTest::newRow("program settings") << false << "bk/vorn.ini";
}

// A disk that reports its write error only at sync: the earlier backup stays byte for byte,
// and the message names the copy and the system's reason, not a protected target.
void tst_BackupDialog::failedSyncKeepsEarlierBackup()
{
    QFETCH(bool, dataFile);
    QFETCH(QString, named);
    makeDataSet();
    makeSettings();
    QVERIFY(QDir().mkpath(path("bk")));
    DataModel model;
    model.setDatabaseFileNames(path("data/refs.ref"));
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    // No mode button is clicked in this test: an empty data path alone makes the dialog back up
    // the settings, even though it is given an open model.
    const QString dataPath = dataFile ? path("data/refs.ref") : QString();
    {
        BackupDialog earlier(&model, path("settings"), dataPath);
        earlier.directoryEdit->setText(path("bk"));
        earlier.okButton->click();
        QVERIFY(asked.isEmpty());
    }
    // The set and the settings change after the earlier backup.
    QVERIFY(TestSupport::writeAll(path("data/refs/link/refs00001/paper.pdf"), "new pdf"));
    QVERIFY(TestSupport::writeAll(path("settings/vorn.ini"), "[new]\n"));
    const auto before = TestSupport::treeSnapshot(path("bk"));
    // Two empty snapshots would be equal as well, so the first backup must have left something.
    QVERIFY(!before.isEmpty());

    // Set only now, since the earlier backup had to succeed, and taken away before the checks.
    setSyncOverride(everySyncFails);
    BackupDialog dialog(&model, path("settings"), dataPath);
    dialog.directoryEdit->setText(path("bk"));
    dialog.okButton->click();
    setSyncOverride(nullptr);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].title, QStringLiteral("Backup failed."));
    QVERIFY2(asked[0].text.contains(path(named)), qPrintable(asked[0].text));
    QVERIFY2(asked[0].text.contains(": Input/output error"), qPrintable(asked[0].text));
    QVERIFY2(!asked[0].text.contains("protected"), qPrintable(asked[0].text));
    QCOMPARE(TestSupport::treeSnapshot(path("bk")), before);
    model.closeDatabase();
}

// A slow backup shows how far it has come, and runs no timer meanwhile (this window's
// renewal of its hold on the set is a write, which would make the copies be made again).
void tst_BackupDialog::progressShownWithoutTimers()
{
    makeDataSet();
    QVERIFY(TestSupport::writeAll(path("data/refs/link/refs00001/big.pdf"), QByteArray(4 << 20, 'b')));
    QVERIFY(QDir().mkpath(path("bk")));
    DataModel model;
    model.setDatabaseFileNames(path("data/refs.ref"));
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    BackupDialog dialog(&model, path("settings"), path("data/refs.ref"));
    dialog.directoryEdit->setText(path("bk"));
    // These flags are shared with the two callbacks below, which run while the click on OK is
    // still being handled.
    bool copying = false;
    bool timerRanWhileCopying = false;
    bool timerRan = false;
    bool progressShown = false;
    // A slow disk: each copy begun takes a while.
    DiskTrace::setListener([&](const DiskTrace::Op& op) {
        if (op.kind != DiskTrace::Create || !op.path.startsWith(path("bk")))
            return;
        copying = true;
        ::usleep(150000);
        for (QProgressDialog* shown : dialog.findChildren<QProgressDialog*>())
            progressShown = progressShown || shown->isVisible();
    });
    // A timer (not a posted call, which a zero interval would make).
    QTimer::singleShot(1, [&]() {
        timerRan = true;
        timerRanWhileCopying = copying;
    });
    dialog.okButton->click();
    // The listener refers to local variables, so it has to go before they do.
    DiskTrace::setListener(nullptr);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(copying);
    QVERIFY(progressShown);
    // Must be checked before the event loop runs again. copying is never set back, so when the
    // timer fires in the wait below, it sets this flag too.
    QVERIFY(!timerRanWhileCopying);
    // Shows that the timer was really pending and merely held back; without this, a timer that
    // never fires would pass the check above.
    QTRY_VERIFY(timerRan);
    QCOMPARE(TestSupport::readAll(path("bk/refs/link/refs00001/big.pdf")).size(), 4 << 20);
}

// The class with Q_OBJECT is defined in this source file rather than in a header, so the code moc
// generates for it has to be included after it.
VORN_TEST_MAIN(tst_BackupDialog)
#include "tst_backupdialog.moc"
