#include "limitedwrites.h"
#include "pluginsettings.h"
#include "savefilecommit.h"
#include "secretstore.h"
#include "settings.h"
#include "settingsfile.h"
#include "setwriter.h"
#include "testsupport.h"
#include "thiscomputer.h"

#include <QScopeGuard>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

// Saving the settings file whatever it holds: lines it could not read are kept aside, not
// lost; every failure is told with the file and the system's reason; a path that is no
// regular file is refused untouched; two programs saving at once keep each other's keys;
// and what a save cut off left is cleared by the next.
class tst_SettingsSave : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void oddFileSavedAndKeptAside_data();
    void oddFileSavedAndKeptAside();
    void pluginFormKeepsOddFileAside();
    void failedSyncTold();
    void failureAfterGoodSaveToldAgain();
    void pluginFailedSaveTold();
    void fullDiskToldWithReason();
    void folderInPlaceRefused();
    void pipeInPlaceRefused();
    void twoProgramsKeepEachOthersKeys_data();
    void twoProgramsKeepEachOthersKeys();
    void lockFileLeftOverRemoved_data();
    void lockFileLeftOverRemoved();
    void lockFileOfLiveSaveWaitedForThenTold_data();
    void lockFileOfLiveSaveWaitedForThenTold();
    void plantedLockFileToldNotFollowed_data();
    void plantedLockFileToldNotFollowed();
    void lockFileOfAnotherUsersLiveSaveKept();
    void lockFileOfAnotherUsersGoneSaveRemoved_data();
    void lockFileOfAnotherUsersGoneSaveRemoved();
    void lockFileOfAnotherUsersGoneSaveInStickyFolder_data();
    void lockFileOfAnotherUsersGoneSaveInStickyFolder();
    void saveKilledWhileMarkingItsLock_data();
    void saveKilledWhileMarkingItsLock();
    void formatFileWithValueOverLinesRefused_data();
    void formatFileWithValueOverLinesRefused();
    void leftoversCleared();
    void batchSavesOnceOrNothing();
    void sharedChangesSeen();

private:
    QString folder() const { return home->path() + "/.vorn"; }
    QString iniPath() const { return folder() + "/vorn.ini"; }
    QByteArray iniText() const { return TestSupport::readAll(iniPath()); }
    void writeIni(const QByteArray& text);

    std::unique_ptr<QTemporaryDir> home;
    QList<Settings::SaveNote> notes;
};

namespace
{
bool failingSync(int)
{
    errno = EIO;
    return false;
}

QStringList folderEntries(const QString& path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}
} // namespace

// Locks as a test row has them: 0 every lock works, 1 no folder lock, -1 a lock domain of
// its own (a mount whose locks reach only itself: every folder lock is granted).
void setSaverLocks(int locks)
{
    setSettingsFolderLockFailure(locks > 0 ? ENOLCK : locks < 0 ? -1 : 0);
}

// The lock file a save of this boot of this computer by process pid leaves.
QByteArray settingsLockMark(qint64 pid)
{
    return QByteArray::number(pid) + ' ' + ThisComputer::machineId() + '/'
        + ThisComputer::bootId() + '\n';
}

// A row's computer: the system's machine id, or none at all (a minimal root, most container
// images), for this process and every child it starts.
void useMachineId(bool withId, const QString& folder)
{
    const QString id = folder + "/machine-id";
    QVERIFY(TestSupport::writeAll(id, withId ? "5f3c9e0a6b7d48e1a2c4f6b8d0e2a4c6\n" : ""));
    QVERIFY(QFile::setPermissions(id, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    ThisComputer::setMachineIdFiles({ id, folder + "/no-dbus-id" });
}

void addMachineIdColumn()
{
    QTest::addColumn<bool>("withId");
}

// Sets a file's times to seconds before this boot began.
bool madeBeforeThisBoot(const QString& path, qint64 seconds = 86400)
{
    const qint64 booted = ThisComputer::bootTime();
    if (booted <= 0)
        return false;
    struct utimbuf times;
    times.actime = times.modtime = time_t(booted - seconds);
    return ::utime(QFile::encodeName(path).constData(), &times) == 0;
}

// A second program saving keys of its own into the same settings folder; the numbers of the
// saves it was told failed go to the file named third, the keys to the group named fourth.
VORN_TEST_CHILD(settingsSaver)
{
    Settings::setInitialDir(arguments.value(0), arguments.value(0));
    const int count = arguments.value(1).toInt();
    setSaverLocks(arguments.value(2).toInt());
    const QString group = arguments.value(4, QStringLiteral("child"));
    QByteArray failed;
    for (int i = 0; i < count; ++i) {
        Settings settings;
        settings.write(group, QStringLiteral("key%1").arg(i), i);
        if (!settings.save()) {
            if (arguments.size() < 4)
                return 1;
            failed += QByteArray::number(i) + '\n';
        }
    }
    if (arguments.size() >= 4 && !TestSupport::writeAll(arguments.value(3), failed))
        return 2;
    return 0;
}

void tst_SettingsSave::init()
{
    home = std::make_unique<QTemporaryDir>();
    QVERIFY(home->isValid());
    Settings::setInitialDir(folder(), home->path() + "/vorndata");
    notes.clear();
    Settings::setSaveNoteHandler([this](const Settings::SaveNote& note) { notes << note; });
}

void tst_SettingsSave::cleanup()
{
    Settings::setSaveNoteHandler(nullptr);
    setSyncOverride(nullptr);
    setFailingWrite(0, 0);
    home.reset();
}

void tst_SettingsSave::writeIni(const QByteArray& text)
{
    QVERIFY(QDir().mkpath(folder()));
    QVERIFY(TestSupport::writeAll(iniPath(), text));
}

void tst_SettingsSave::oddFileSavedAndKeptAside_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("keptAside");
    QTest::newRow("byte-order mark")
        << QByteArray("\xef\xbb\xbf[system]\nplatform=nonwin\n[files]\nrecentFiles=/a.ref\n")
        << true;
    QTest::newRow("hash line") << QByteArray(
        "[system]\nplatform=nonwin\n# my note\n[files]\nrecentFiles=/a.ref\n")
                               << true;
    QTest::newRow("conflict marker") << QByteArray("[system]\nplatform=nonwin\n<<<<<<< HEAD\n"
                                                   "[files]\nrecentFiles=/a.ref\n=======\n"
                                                   "recentFiles=/b.ref\n>>>>>>> other\n")
                                     << true;
    QTest::newRow("random bytes") << QByteArray("[system]\nplatform=nonwin\n\x93\x01\xfe\xaa\n"
                                                "[files]\nrecentFiles=/a.ref\n")
                                  << true;
    QTest::newRow("comment") << QByteArray("; note\n[files]\nrecentFiles=/a.ref\n") << true;
    QTest::newRow("unbalanced quote")
        << QByteArray("[files]\nrecentFiles=/a.ref\n[standard]\nlistTitle=My \"Best list\n"
                      "[system]\nplatform=nonwin\n[zlast]\nx=\\f1\n")
        << true;
    QTest::newRow("last backslash")
        << QByteArray("[files]\nrecentFiles=/a.ref\n[standard]\nlistTitle=My list\\\n"
                      "[system]\nplatform=nonwin\n")
        << true;
    QTest::newRow("CRLF") << QByteArray("[system]\r\nplatform=nonwin\r\n[files]\r\n"
                                        "recentFiles=/a.ref\r\n")
                          << false;
    QTest::newRow("NUL") << QByteArrayLiteral(
        "[system]\nplatform=non\0win\n[files]\nrecentFiles=/a.ref\n")
                         << false;
    QTest::newRow("missing bracket")
        << QByteArray("[system\nplatform=nonwin\n[files]\nrecentFiles=/a.ref\n") << false;
    QTest::newRow("bad UTF-8 value")
        << QByteArray("[system]\nplatform=non\xffwin\n[files]\nrecentFiles=/a.ref\n") << false;
}

void tst_SettingsSave::oddFileSavedAndKeptAside()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, keptAside);
    writeIni(text);
    {
        Settings settings;
        settings.write("files", "currentFile", QStringLiteral("/new.ref"));
    }
    // The change is saved, and read back by this program and by QSettings alike.
    QCOMPARE(Settings().read("files", "currentFile").toString(), QStringLiteral("/new.ref"));
    QSettings qt(iniPath(), QSettings::IniFormat);
    QCOMPARE(qt.value("files/currentFile").toString(), QStringLiteral("/new.ref"));
    QCOMPARE(qt.status(), QSettings::NoError);
    QCOMPARE(Settings().read("files", "recentFiles", QStringList()).toStringList().value(0),
        text.contains("/b.ref") ? QStringLiteral("/b.ref") : QStringLiteral("/a.ref"));
    QStringList expected { "vorn.ini" };
    if (keptAside) {
        expected << "vorn.ini.unread-1";
        QCOMPARE(TestSupport::readAll(iniPath() + ".unread-1"), text);
        QCOMPARE(notes.size(), 1);
        QCOMPARE(notes.at(0).kind, Settings::SaveNote::KeptAside);
        QCOMPARE(notes.at(0).keptAside, iniPath() + ".unread-1");
        QVERIFY(Settings::noteText(notes.at(0)).contains(iniPath() + ".unread-1"));
        QVERIFY(!notes.at(0).unreadLines.isEmpty());
    } else {
        QCOMPARE(notes.size(), 0);
    }
    QCOMPARE(folderEntries(folder()), expected);
    // The next save has nothing to keep aside.
    {
        Settings settings;
        settings.write("files", "currentFile", QStringLiteral("/newer.ref"));
    }
    QCOMPARE(folderEntries(folder()), expected);
    QCOMPARE(notes.size(), keptAside ? 1 : 0);
}

void tst_SettingsSave::pluginFormKeepsOddFileAside()
{
    writeIni("[link]\n# the old folder\nlinkPath=/papers\n");
    PluginSettings(folder()).write("import", "lastRun", 2);
    QCOMPARE(Settings().read("import", "lastRun", 0).toInt(), 2);
    QCOMPARE(Settings().read("link", "linkPath").toString(), QStringLiteral("/papers"));
    QCOMPARE(TestSupport::readAll(iniPath() + ".unread-1"),
        QByteArray("[link]\n# the old folder\nlinkPath=/papers\n"));
}

void tst_SettingsSave::failedSyncTold()
{
    writeIni("[files]\nrecentFiles=/a.ref\n");
    const QByteArray old = iniText();
    setSyncOverride(&failingSync);
    bool saved = true;
    {
        Settings settings;
        settings.write("files", "currentFile", QStringLiteral("/new.ref"));
        saved = settings.save();
    }
    setSyncOverride(nullptr);
    QVERIFY(!saved);
    QCOMPARE(iniText(), old);
    QCOMPARE(notes.size(), 1);
    QCOMPARE(notes.at(0).kind, Settings::SaveNote::Failed);
    QCOMPARE(notes.at(0).path, iniPath());
    QCOMPARE(notes.at(0).reason, QString::fromLocal8Bit(std::strerror(EIO)));
    const QString text = Settings::noteText(notes.at(0));
    QVERIFY(text.contains(iniPath()));
    QVERIFY(text.contains(QString::fromLocal8Bit(std::strerror(EIO))));
    QVERIFY(!text.contains(QStringLiteral("disk full")));
    QCOMPARE(folderEntries(folder()), QStringList { "vorn.ini" });
}

// A plug-in's save that fails is told to the user as the program's own, after the plug-in
// returned; what it was to write is never written later by the program's own save.
void tst_SettingsSave::pluginFailedSaveTold()
{
    writeIni("[files]\nrecentFiles=/a.ref\n");
    const QByteArray old = iniText();
    setSyncOverride(&failingSync);
    PluginSettings(folder()).write("import", "lastRun", 2);
    setSyncOverride(nullptr);
    QCOMPARE(iniText(), old);
    // Told only once the plug-in has returned to the event loop.
    QVERIFY(notes.isEmpty());
    QTRY_COMPARE(notes.size(), 1);
    QCOMPARE(notes.at(0).kind, Settings::SaveNote::Failed);
    QCOMPARE(notes.at(0).path, iniPath());
    QCOMPARE(notes.at(0).reason, QString::fromLocal8Bit(std::strerror(EIO)));
    // The program's next save of another value does not make the plug-in's unseen.
    {
        Settings settings;
        settings.write("files", "currentFile", QStringLiteral("/b.ref"));
        QVERIFY(settings.save());
    }
    QCOMPARE(Settings().read("import", "lastRun", 0).toInt(), 0);
    QCOMPARE(Settings().read("files", "currentFile").toString(), QStringLiteral("/b.ref"));
    QCOMPARE(notes.size(), 1);
}

void tst_SettingsSave::failureAfterGoodSaveToldAgain()
{
    writeIni("[files]\nrecentFiles=/a.ref\n");
    auto change = [](const QString& value) {
        Settings settings;
        settings.write("files", "currentFile", value);
        return settings.save();
    };
    setSyncOverride(&failingSync);
    QVERIFY(!change(QStringLiteral("/1.ref")));
    QCOMPARE(notes.size(), 1);
    setSyncOverride(nullptr);
    QVERIFY(change(QStringLiteral("/2.ref")));
    QCOMPARE(notes.size(), 1);
    setSyncOverride(&failingSync);
    QVERIFY(!change(QStringLiteral("/3.ref")));
    setSyncOverride(nullptr);
    QCOMPARE(notes.size(), 2);
    QCOMPARE(notes.at(1).kind, Settings::SaveNote::Failed);
    QCOMPARE(Settings().read("files", "currentFile").toString(), QStringLiteral("/2.ref"));
    // Another file's failure, or another reason, is told too.
    setFailingWrite(1, ENOSPC);
    QVERIFY(!change(QStringLiteral("/4.ref")));
    QCOMPARE(notes.size(), 3);
    QCOMPARE(notes.at(2).reason, QString::fromLocal8Bit(std::strerror(ENOSPC)));
}

void tst_SettingsSave::fullDiskToldWithReason()
{
    writeIni("[files]\nrecentFiles=/a.ref\n");
    const QByteArray old = iniText();
    QString reason;
    const int result = runWithFileLimit(old.size(), [&] {
        Settings settings;
        settings.write("files", "currentFile", QString(500, QLatin1Char('x')));
        return settings.save() ? 1 : 0;
    });
    QCOMPARE(result, 0);
    QCOMPARE(iniText(), old);
    QCOMPARE(notes.size(), 1);
    QCOMPARE(notes.at(0).reason, QString::fromLocal8Bit(std::strerror(EFBIG)));
}

void tst_SettingsSave::folderInPlaceRefused()
{
    QVERIFY(QDir().mkpath(iniPath()));
    QVERIFY(TestSupport::writeAll(iniPath() + "/inside.txt", "mine"));
    QVERIFY(QFile::setPermissions(iniPath(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::ExeOther));
    {
        Settings settings;
        settings.initialize();
        settings.write("files", "currentFile", QStringLiteral("/a.ref"));
    }
    QVERIFY(QFileInfo(iniPath()).isDir());
    QCOMPARE(QFile::permissions(iniPath()) & (QFile::ReadOther | QFile::ExeOwner),
        QFile::ReadOther | QFile::ExeOwner);
    QCOMPARE(TestSupport::readAll(iniPath() + "/inside.txt"), QByteArray("mine"));
    // Told once, at start-up: the save that fails alike after it adds nothing.
    QCOMPARE(notes.size(), 1);
    QCOMPARE(notes.at(0).kind, Settings::SaveNote::Unreadable);
    QVERIFY(notes.at(0).keptAside.isEmpty());
    QCOMPARE(notes.at(0).reason, QString::fromLocal8Bit(std::strerror(EISDIR)));
    QVERIFY(Settings::noteText(notes.at(0)).contains(iniPath()));
}

void tst_SettingsSave::pipeInPlaceRefused()
{
    QVERIFY(QDir().mkpath(folder()));
    QCOMPARE(::mkfifo(QFile::encodeName(iniPath()).constData(), 0600), 0);
    {
        Settings settings;
        QCOMPARE(settings.status(), QSettings::AccessError);
        QCOMPARE(settings.read("files", "currentFile", QStringLiteral("none")).toString(),
            QStringLiteral("none"));
        settings.write("files", "currentFile", QStringLiteral("/a.ref"));
    }
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(iniPath()).constData(), &st), 0);
    QVERIFY(S_ISFIFO(st.st_mode));
    QCOMPARE(notes.size(), 1);
    QCOMPARE(notes.at(0).kind, Settings::SaveNote::Failed);
}

void tst_SettingsSave::twoProgramsKeepEachOthersKeys_data()
{
    QTest::addColumn<int>("locks");
    QTest::addColumn<int>("children");
    QTest::newRow("with locks") << 0 << 1;
    // A home folder on NFS without a lock service: the lock file stands in.
    QTest::newRow("no folder lock") << 1 << 1;
    QTest::newRow("no folder lock, four programs") << 1 << 3;
    // One folder through two mounts whose locks reach only their own mount.
    QTest::newRow("two lock domains") << -1 << 1;
}

void tst_SettingsSave::twoProgramsKeepEachOthersKeys()
{
    QFETCH(int, locks);
    QFETCH(int, children);
    writeIni("[system]\nplatform=nonwin\n");
    const int count = 150;
    QList<qint64> started;
    for (int c = 0; c < children; ++c) {
        const qint64 child = TestSupport::startChild("settingsSaver",
            { folder(), QString::number(count), QString::number(locks),
                home->path() + QStringLiteral("/child-failed-%1.txt").arg(c),
                QStringLiteral("child%1").arg(c) });
        QVERIFY(child > 0);
        started << child;
    }
    setSaverLocks(locks);
    const auto restore = qScopeGuard([] { setSettingsFolderLockFailure(0); });
    QSet<int> parentFailed;
    for (int i = 0; i < count; ++i) {
        Settings settings;
        settings.write(QStringLiteral("parent"), QStringLiteral("key%1").arg(i), i);
        if (!settings.save())
            parentFailed.insert(i);
    }
    for (const qint64 child : started) {
        const int status = TestSupport::waitChild(child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }
    QList<QSet<int>> childFailed(children);
    for (int c = 0; c < children; ++c) {
        const QString failedList = home->path() + QStringLiteral("/child-failed-%1.txt").arg(c);
        for (const QByteArray& line : TestSupport::readAll(failedList).split('\n')) {
            if (!line.isEmpty())
                childFailed[c].insert(line.toInt());
        }
        QVERIFY(childFailed.at(c).isEmpty());
    }
    QVERIFY(parentFailed.isEmpty());
    Settings settings;
    for (int i = 0; i < count; ++i) {
        const QString key = QStringLiteral("key%1").arg(i);
        if (!parentFailed.contains(i))
            QCOMPARE(settings.read("parent", key, -1).toInt(), i);
        for (int c = 0; c < children; ++c) {
            if (!childFailed.at(c).contains(i))
                QCOMPARE(settings.read(QStringLiteral("child%1").arg(c), key, -1).toInt(), i);
        }
    }
    QCOMPARE(settings.read("system", "platform").toString(), QStringLiteral("nonwin"));
    QCOMPARE(folderEntries(folder()), QStringList { "vorn.ini" });
    for (const Settings::SaveNote& note : notes)
        QCOMPARE(note.kind, Settings::SaveNote::Failed);
    QCOMPARE(notes.isEmpty(), parentFailed.isEmpty());
}

void tst_SettingsSave::lockFileLeftOverRemoved_data()
{
    QTest::addColumn<bool>("withId");
    QTest::addColumn<QString>("shape");
    for (const bool withId : { true, false }) {
        const char* computer = withId ? "machine id" : "no machine id";
        for (const char* shape :
            { "gone process", "earlier boot", "empty, old", "cut, old", "empty, far ahead" })
            QTest::addRow("%s, %s", computer, shape) << withId << QString::fromLatin1(shape);
    }
}

// A lock left by a save that has surely ended (killed on this boot, cut off by a power cut on
// an earlier one, never written whole) is removed by the next save, with or without an id of
// this computer.
void tst_SettingsSave::lockFileLeftOverRemoved()
{
    QFETCH(bool, withId);
    QFETCH(QString, shape);
    useMachineId(withId, home->path());
    const auto restoreId = qScopeGuard([] {
        ThisComputer::setMachineIdFiles({});
        SetWriter::setBootLogPath(QString());
    });
    writeIni("[system]\nplatform=nonwin\n");
    setSettingsFolderLockFailure(ENOLCK);
    const auto restore = qScopeGuard([] { setSettingsFolderLockFailure(0); });
    const QString lock = iniPath() + ".lock";
    if (shape == "gone process") {
        const qint64 gone
            = TestSupport::startChild("settingsSaver", { folder(), QStringLiteral("0") });
        QVERIFY(gone > 0);
        TestSupport::waitChild(gone);
        QVERIFY(TestSupport::writeAll(lock, settingsLockMark(gone)));
    } else if (shape == "earlier boot") {
        // A process number that may run again now.
        QByteArray mark = settingsLockMark(::getppid());
        mark = mark.left(mark.indexOf('/') + 1) + "00000000-0000-0000-0000-000000000000\n";
        QVERIFY(TestSupport::writeAll(lock, mark));
        // A boot this computer logged as its own (the program's start enters its boot).
        SetWriter::setBootLogPath(home->path() + "/boots");
        QVERIFY(TestSupport::writeAll(
            SetWriter::bootLogPath(), "00000000-0000-0000-0000-000000000000\n"));
        QVERIFY(madeBeforeThisBoot(lock));
    } else {
        QVERIFY(TestSupport::writeAll(
            lock, shape.startsWith("empty") ? QByteArray() : settingsLockMark(1).left(5)));
        struct utimbuf times;
        times.actime = times.modtime = ::time(nullptr) + (shape.endsWith("ahead") ? 3600 : -3600);
        QCOMPARE(::utime(QFile::encodeName(lock).constData(), &times), 0);
    }
    {
        Settings settings;
        settings.write("files", "currentFile", QStringLiteral("/a.ref"));
        QVERIFY(settings.save());
    }
    QCOMPARE(Settings().read("files", "currentFile").toString(), QStringLiteral("/a.ref"));
    QCOMPARE(folderEntries(folder()), QStringList { "vorn.ini" });
    QVERIFY(notes.isEmpty());
}

void tst_SettingsSave::lockFileOfLiveSaveWaitedForThenTold_data()
{
    QTest::addColumn<QByteArray>("mark");
    QTest::addColumn<QString>("said");
    QTest::addColumn<bool>("fresh");
    QTest::newRow("another computer") << QByteArray("4242 0123456789abcdef/another-boot\n")
                                      << "another computer" << false;
    // This computer's id and another boot, made after this boot began: a computer made from
    // this one's disk, saving now.
    QTest::newRow("this id, another boot, fresh")
        << QByteArray("4242 " + ThisComputer::machineId() + "/another-boot\n")
        << (ThisComputer::machineId().isEmpty() ? "another computer" : "this computer's id")
        << true;
    // A save that has only just made its lock file where the file system has no second names.
    QTest::newRow("empty, fresh") << QByteArray() << "does not say" << true;
}

void tst_SettingsSave::lockFileOfLiveSaveWaitedForThenTold()
{
    QFETCH(QByteArray, mark);
    QFETCH(QString, said);
    writeIni("[system]\nplatform=nonwin\n");
    setSettingsFolderLockFailure(ENOLCK);
    const auto restore = qScopeGuard([] { setSettingsFolderLockFailure(0); });
    // Whether its maker still runs cannot be seen, so it is never removed.
    QVERIFY(TestSupport::writeAll(iniPath() + ".lock", mark));
    {
        Settings settings;
        settings.write("files", "currentFile", QStringLiteral("/a.ref"));
        QVERIFY(!settings.save());
    }
    QCOMPARE(TestSupport::readAll(iniPath() + ".lock"), mark);
    QCOMPARE(iniText(), QByteArray("[system]\nplatform=nonwin\n"));
    QVERIFY(!notes.isEmpty());
    QCOMPARE(notes.at(0).kind, Settings::SaveNote::Failed);
    QVERIFY(notes.at(0).reason.contains(iniPath() + ".lock"));
    // The holder is named, and the way out.
    QVERIFY2(notes.at(0).reason.contains(said), qPrintable(notes.at(0).reason));
    if (!mark.isEmpty())
        QVERIFY(notes.at(0).reason.contains("4242"));
    QVERIFY(notes.at(0).reason.contains("remove"));
}

void tst_SettingsSave::plantedLockFileToldNotFollowed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder") << "folder";
    // Opening a pipe to read it waits for a writer that never comes.
    QTest::newRow("pipe") << "pipe";
    QTest::newRow("link to a pipe") << "link";
}

void tst_SettingsSave::plantedLockFileToldNotFollowed()
{
    QFETCH(QString, kind);
    writeIni("[system]\nplatform=nonwin\n");
    setSettingsFolderLockFailure(ENOLCK);
    const auto restore = qScopeGuard([] { setSettingsFolderLockFailure(0); });
    const QString lock = iniPath() + ".lock";
    const QString pipe = home->path() + "/pipe";
    if (kind == "folder")
        QVERIFY(QDir().mkdir(lock));
    else
        QCOMPARE(::mkfifo(QFile::encodeName(kind == "pipe" ? lock : pipe).constData(), 0600), 0);
    if (kind == "link")
        QVERIFY(QFile::link(pipe, lock));
    {
        Settings settings;
        settings.write("files", "currentFile", QStringLiteral("/a.ref"));
        QVERIFY(!settings.save());
    }
    QVERIFY(QFileInfo::exists(lock) || QFileInfo(lock).isSymLink());
    QCOMPARE(iniText(), QByteArray("[system]\nplatform=nonwin\n"));
    QVERIFY(!notes.isEmpty());
    QVERIFY(notes.at(0).reason.contains(lock));
}

// Saves the key "files/currentFile" as the user the test runs it as; 0 when told OK.
VORN_TEST_CHILD(settingsSaveOnce)
{
    Settings::setInitialDir(arguments.value(0), arguments.value(0));
    setSettingsFolderLockFailure(ENOLCK);
    Settings settings;
    settings.write(QStringLiteral("files"), QStringLiteral("currentFile"), arguments.value(1));
    return settings.save() ? 0 : 1;
}

void tst_SettingsSave::lockFileOfAnotherUsersLiveSaveKept()
{
    if (::geteuid() != 0)
        QSKIP("needs root to run a save as another user");
    // A shared folder: the lock file names a live process of another user (the first one).
    writeIni("[system]\nplatform=nonwin\n");
    QVERIFY(QFile::setPermissions(home->path(), QFile::ReadOwner | QFile::WriteOwner
            | QFile::ExeOwner | QFile::ExeOther | QFile::ReadOther));
    QCOMPARE(::chown(QFile::encodeName(folder()).constData(), 65534, 65534), 0);
    QCOMPARE(::chown(QFile::encodeName(iniPath()).constData(), 65534, 65534), 0);
    const QByteArray live = settingsLockMark(1);
    const QString lock = iniPath() + ".lock";
    QVERIFY(TestSupport::writeAll(lock, live));
    TestSupport::ChildOptions options;
    options.uid = 65534;
    options.gid = 65534;
    QCOMPARE(TestSupport::runChild("settingsSaveOnce", { folder(), "/a.ref" }, options), 1);
    QCOMPARE(TestSupport::readAll(lock), live);
    QCOMPARE(iniText(), QByteArray("[system]\nplatform=nonwin\n"));
}

namespace
{
bool dieAtSync(int)
{
    TestSupport::endChild(0);
}
} // namespace

// Saves one key into the format file named first; with a second argument "die" the save is
// cut off before its rename, leaving its lock file as it made it.
VORN_TEST_CHILD(formatSave)
{
    if (arguments.value(1) == QLatin1String("die"))
        setSyncOverride(dieAtSync);
    setSettingsFolderLockFailure(ENOLCK);
    Settings settings(arguments.value(0));
    settings.write(QStringLiteral("format"), QStringLiteral("by%1").arg(::getuid()), 1);
    return settings.save() ? 0 : 1;
}

void tst_SettingsSave::lockFileOfAnotherUsersGoneSaveRemoved_data()
{
    addMachineIdColumn();
    QTest::newRow("machine id") << true;
    QTest::newRow("no machine id") << false;
}

void tst_SettingsSave::lockFileOfAnotherUsersGoneSaveRemoved()
{
    if (::geteuid() != 0)
        QSKIP("needs root to run saves as two other users");
    QFETCH(bool, withId);
    useMachineId(withId, home->path());
    const auto restoreId = qScopeGuard([] { ThisComputer::setMachineIdFiles({}); });
    // A format folder shared by a group; one member's save is killed at its rename.
    const QString shared = home->path() + "/lab";
    QVERIFY(QDir().mkpath(shared));
    const QString tag = shared + "/lab.tag";
    QVERIFY(TestSupport::writeAll(tag, "[format]\ntitle=Lab\n"));
    QCOMPARE(::chmod(QFile::encodeName(home->path()).constData(), 0755), 0);
    QCOMPARE(::chown(QFile::encodeName(shared).constData(), 0, 65534), 0);
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 0770), 0);
    QCOMPARE(::chown(QFile::encodeName(tag).constData(), 65534, 65534), 0);
    QCOMPARE(::chmod(QFile::encodeName(tag).constData(), 0660), 0);
    TestSupport::ChildOptions first;
    first.uid = 65534;
    first.gid = 65534;
    QCOMPARE(TestSupport::runChild("formatSave", { tag, "die" }, first), 0);
    QVERIFY(QFileInfo::exists(tag + ".lock"));
    TestSupport::ChildOptions second;
    second.uid = 65533;
    second.gid = 65534;
    QCOMPARE(TestSupport::runChild("formatSave", { tag }, second), 0);
    QVERIFY(!QFileInfo::exists(tag + ".lock"));
    const QByteArray text = TestSupport::readAll(tag);
    QVERIFY(text.contains("title=Lab"));
    QVERIFY(text.contains("by65533=1"));
}

void tst_SettingsSave::lockFileOfAnotherUsersGoneSaveInStickyFolder_data()
{
    addMachineIdColumn();
    QTest::newRow("machine id") << true;
    QTest::newRow("no machine id") << false;
}

void tst_SettingsSave::lockFileOfAnotherUsersGoneSaveInStickyFolder()
{
    if (::geteuid() != 0)
        QSKIP("needs root to run saves as two other users");
    QFETCH(bool, withId);
    useMachineId(withId, home->path());
    const auto restoreId = qScopeGuard([] { ThisComputer::setMachineIdFiles({}); });
    // A shared folder open to all with the sticky bit (as /tmp): only a file's owner may
    // remove or replace it, so another user's lock left by a killed save stays where it is.
    const QString shared = home->path() + "/shared";
    QVERIFY(QDir().mkpath(shared));
    const QString tag = shared + "/lab.tag";
    QVERIFY(TestSupport::writeAll(tag, "[format]\ntitle=Lab\n"));
    QCOMPARE(::chmod(QFile::encodeName(home->path()).constData(), 0755), 0);
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    QCOMPARE(::chown(QFile::encodeName(tag).constData(), 65533, 65534), 0);
    QCOMPARE(::chmod(QFile::encodeName(tag).constData(), 0666), 0);
    TestSupport::ChildOptions first;
    first.uid = 65534;
    first.gid = 65534;
    QCOMPARE(TestSupport::runChild("formatSave", { tag, "die" }, first), 0);
    const QByteArray left = TestSupport::readAll(tag + ".lock");
    QVERIFY(!left.isEmpty());
    TestSupport::ChildOptions second;
    second.uid = 65533;
    second.gid = 65534;
    // Its maker is surely gone: the lock keeps out nobody, though it cannot be removed.
    QCOMPARE(TestSupport::runChild("formatSave", { tag }, second), 0);
    QCOMPARE(TestSupport::runChild("formatSave", { tag }, second), 0);
    const QByteArray text = TestSupport::readAll(tag);
    QVERIFY(text.contains("title=Lab"));
    QVERIFY(text.contains("by65533=1"));
    QCOMPARE(TestSupport::readAll(tag + ".lock"), left);
}

namespace
{
void dieAtLockMark()
{
    TestSupport::endChild(0);
}
} // namespace

// A save of the settings folder named first that is cut off while it makes its lock file;
// the second argument is the folder lock failure it meets.
VORN_TEST_CHILD(settingsSaveDiesAtLock)
{
    Settings::setInitialDir(arguments.value(0), arguments.value(0));
    setSettingsFolderLockFailure(arguments.value(1).toInt());
    setSettingsLockMarkHook(dieAtLockMark);
    Settings settings;
    settings.write(QStringLiteral("files"), QStringLiteral("currentFile"), QStringLiteral("/b.ref"));
    return settings.save() ? 0 : 1;
}

void tst_SettingsSave::saveKilledWhileMarkingItsLock_data()
{
    QTest::addColumn<int>("locks");
    QTest::newRow("with locks") << 0;
    QTest::newRow("no folder lock") << int(ENOLCK);
}

// A save killed in the moment between making its lock file and writing who holds it
// never blocks a later save.
void tst_SettingsSave::saveKilledWhileMarkingItsLock()
{
    QFETCH(int, locks);
    writeIni("[system]\nplatform=nonwin\n");
    QCOMPARE(TestSupport::runChild("settingsSaveDiesAtLock", { folder(), QString::number(locks) }),
        0);
    setSettingsFolderLockFailure(locks);
    const auto restore = qScopeGuard([] { setSettingsFolderLockFailure(0); });
    {
        Settings settings;
        settings.write("files", "currentFile", QStringLiteral("/a.ref"));
        QVERIFY(settings.save());
    }
    QCOMPARE(Settings().read("files", "currentFile").toString(), QStringLiteral("/a.ref"));
    QCOMPARE(folderEntries(folder()), QStringList { "vorn.ini" });
    QVERIFY(notes.isEmpty());
}

void tst_SettingsSave::formatFileWithValueOverLinesRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("text export") << "hand.exp";
    QTest::newRow("making references") << "hand.fmt";
    QTest::newRow("tagged text") << "hand.tag";
    QTest::newRow("settings file") << "vorn.ini";
}

void tst_SettingsSave::formatFileWithValueOverLinesRefused()
{
    QFETCH(QString, name);
    // A quote opened in an early value and never closed takes in every later line.
    const QByteArray text = "[taggedFormat]\nformatTitle=Reader for \"Medline export\n"
                            "auTag=FAU\njournalTag=JT\n";
    QVERIFY(QDir().mkpath(folder()));
    const QString path = folder() + "/" + name;
    QVERIFY(TestSupport::writeAll(path, text));
    if (name != "vorn.ini") {
        QString reason;
        QVERIFY(!isReadableFormatFile(path, &reason));
        QVERIFY2(reason.contains("2: formatTitle=Reader for"), qPrintable(reason));
        return;
    }
    // The settings file is not refused: it is kept aside whole at the next save, and the
    // user is told which line.
    {
        Settings settings;
        settings.write("files", "currentFile", QStringLiteral("/a.ref"));
        QVERIFY(settings.save());
    }
    QCOMPARE(TestSupport::readAll(iniPath() + ".unread-1"), text);
    QCOMPARE(notes.size(), 1);
    QCOMPARE(notes.at(0).kind, Settings::SaveNote::KeptAside);
    QVERIFY(notes.at(0).unreadLines.join('\n').contains("2: formatTitle=Reader for"));
}

void tst_SettingsSave::leftoversCleared()
{
    writeIni("[files]\nrecentFiles=/a.ref\n");
    // A process that has ended: its number names no live process any more.
    const qint64 gone = TestSupport::startChild("settingsSaver", { folder(), QStringLiteral("0") });
    QVERIFY(gone > 0);
    TestSupport::waitChild(gone);
    const QString dead = QString::number(gone);
    const QString live = QString::number(::getppid());
    const QStringList stale { "vorn.ini.previous" + dead, "vorn.ini.check" + dead + ".3",
        "vorn.ini.QxWrtZ", "vorn.ini.lock" + dead };
    const QStringList kept { "vorn.ini.previous" + live, "vorn.ini.check" + live + ".1",
        "vorn.ini.backup", "vorn.ini.Backup", "vorn.ini.unread-1", "vorn.ini.previous",
        "vorn.ini.check" + dead, "vorn.ini.previous12x", "vorn.ini.QxWrt",
        "vorn.ini.lock" + live, "vorn.ini.lockx" };
    for (const QString& name : stale + kept)
        QVERIFY(TestSupport::writeAll(folder() + "/" + name, "[files]\n"));
    {
        Settings settings;
        settings.write("files", "currentFile", QStringLiteral("/a.ref"));
    }
    QStringList expected = kept;
    expected << "vorn.ini";
    expected.sort();
    QStringList found = folderEntries(folder());
    found.sort();
    QCOMPARE(found, expected);
}

void tst_SettingsSave::batchSavesOnceOrNothing()
{
    const QString path = home->path() + "/formats/set.fmt";
    {
        SettingsBatch batch(path);
        {
            Settings a(path);
            a.write("format", "title", QStringLiteral("dropped"));
            QVERIFY(a.save());
        }
        QVERIFY(!QFileInfo::exists(path));
    }
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(Settings(path).read("format", "title", QStringLiteral("none")).toString()
        == QStringLiteral("none"));
    {
        SettingsBatch batch(path);
        {
            Settings a(path);
            a.write("format", "title", QStringLiteral("whole"));
        }
        {
            Settings b(path);
            b.write("listFormat", "standard/listTitle", QStringLiteral("References"));
        }
        QVERIFY(!QFileInfo::exists(path));
        QString reason;
        QVERIFY(batch.commit(&reason));
    }
    QSettings qt(path, QSettings::IniFormat);
    QCOMPARE(qt.value("format/title").toString(), QStringLiteral("whole"));
    QCOMPARE(qt.value("listFormat/standard/listTitle").toString(), QStringLiteral("References"));
}

void tst_SettingsSave::sharedChangesSeen()
{
    // Objects open at once on one file see each other's changes, as QSettings objects do.
    Settings outer;
    outer.write("files", "currentFile", QStringLiteral("/outer.ref"));
    {
        Settings inner;
        QCOMPARE(inner.read("files", "currentFile").toString(), QStringLiteral("/outer.ref"));
        inner.remove("files");
    }
    QCOMPARE(outer.read("files", "currentFile", QStringLiteral("gone")).toString(),
        QStringLiteral("gone"));
    QVERIFY(!iniText().contains("outer"));
}

VORN_TEST_MAIN(tst_SettingsSave)
#include "tst_settingssave.moc"
