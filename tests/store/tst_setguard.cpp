#include "changefixture.h"
#include "characters.h"
#include "database.h"
#include "datafile.h"
#include "datafilecheck.h"
#include "datafileutilities.h"
#include "filelocks.h"
#include "indexentries.h"
#include "indexfile.h"
#include "names.h"
#include "savefilecommit.h"
#include "setidentity.h"
#include "setwriter.h"
#include "storefixture.h"
#include "testsupport.h"
#include "today.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// One writer per set, a records file cut short, and sets left open for writing by a
// program that was killed.
namespace
{

// Makes every flock answer ENOLCK while it lives (when asked to), as on an NFS mount
// without a lock service.
struct NoLocks {
    explicit NoLocks(bool on = true)
    {
        if (on)
            FileLocks::setLockFailure(ENOLCK);
    }
    ~NoLocks() { FileLocks::setLockFailure(0); }
};

const QVector<bool> indexEverything = { true, true, true, false, false, false };

std::unique_ptr<DataBase> openSet(
    const QString& path, bool create, QIODevice::OpenMode mode = QIODevice::ReadWrite)
{
    return StoreFixture::openSet(path, create, indexEverything, QStringLiteral("test"), mode);
}

tagDataItems numbered(int i)
{
    tagDataItems items;
    items.item[1] = QStringLiteral("Author%1 A, Common C, Writer%2 W").arg(i).arg(i % 7);
    items.item[2] = QStringLiteral("Title %1").arg(i);
    items.item[3] = QStringLiteral("J Biol Chem 265(3):1234-40");
    items.item[4] = QStringLiteral("2001");
    items.item[5] = QStringLiteral("kw%1, shared, group%2").arg(i).arg(i % 5);
    // Every ninth record needs overflow records.
    if (i % 9 == 0)
        items.item[6] = QString(3000, QLatin1Char('m')) + QString::number(i);
    items.item[8] = QStringLiteral("EJ");
    return items;
}

int storeNew(DataBase* db, const tagDataItems& items)
{
    tagDataItems buffer;
    db->clearItems(&buffer, PlainAccess);
    const int n = db->recordNumber() + 1;
    db->getData(n, &buffer);
    for (int i = 1; i < StoredItemCount; ++i)
        buffer.item[i] = items.item[i];
    buffer.modifiedItems = StoredItemMask;
    return db->putData(n, &buffer);
}

QString titleOf(DataBase* db, int n)
{
    tagDataItems read;
    db->clearItems(&read, PlainAccess);
    if (db->getData(n, &read) != 0)
        return QStringLiteral("<unreadable>");
    return read.item[2];
}

// The records the index gives for key.
QSet<int> recordsOf(DataBase* db, const QString& key)
{
    QSet<int> found;
    const QString folded = foldIndexKey(cutIndexKey(key));
    int r = db->findKey(key);
    for (int steps = 0; r > 0 && steps < 100000; ++steps) {
        if (foldIndexKey(db->foundKey()) != folded)
            break;
        found << r;
        r = db->nextKey();
    }
    return found;
}

// Empty when every author and keyword key of the records 1 to count finds its record.
QString missingKeys(DataBase* db, int count)
{
    for (int n = 1; n <= count; ++n) {
        tagDataItems read;
        db->clearItems(&read, PlainAccess);
        if (db->getData(n, &read) != 0)
            return QStringLiteral("record %1 unreadable").arg(n);
        if (read.item[2] != QStringLiteral("Title %1").arg(n))
            return QStringLiteral("record %1 reads %2").arg(n).arg(read.item[2]);
        for (const QString& key : authorIndexKeys(read) + keywordIndexKeys(read)) {
            if (!recordsOf(db, key).contains(read.physicalNumber))
                return QStringLiteral("record %1 not found by %2").arg(n).arg(key);
        }
    }
    return {};
}

// Creates the set at path holding the numbered records 1 to count: empty when it did,
// else what went wrong.
QString createNumbered(const QString& path, int count)
{
    auto db = openSet(path, true);
    if (!db)
        return QStringLiteral("not created");
    for (int i = 1; i <= count; ++i) {
        const int r = storeNew(db.get(), numbered(i));
        if (r != DataBase::PutNew)
            return QStringLiteral("record %1 stored as %2").arg(i).arg(r);
    }
    return {};
}

// A process that runs until its pipe is closed, or (ended) one that has ended but is not
// yet reaped; it is reaped when this goes.
struct OtherProcess {
    explicit OtherProcess(bool ended)
    {
        int channel[2];
        if (::pipe(channel) != 0)
            return;
        std::fflush(nullptr);
        // The child makes nothing but system calls (a close, a read) before it exits: no
        // Qt code runs in the forked copy, so nothing waits on a thread it lacks.
        pid = fork();
        if (pid == 0) {
            ::close(channel[1]);
            char c;
            if (!ended)
                (void)!::read(channel[0], &c, 1);
            _exit(0);
        }
        ::close(channel[0]);
        hold = channel[1];
        // An ended child stays a zombie until it is reaped.
        for (int i = 0; ended && pid > 0 && i < 5000 && state() != 'Z'; ++i)
            ::usleep(1000);
    }
    ~OtherProcess()
    {
        if (hold >= 0)
            ::close(hold);
        if (pid > 0)
            ::waitpid(pid, nullptr, 0);
    }
    QList<QByteArray> stat() const
    {
        QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray text = file.readAll();
        return text.mid(text.lastIndexOf(')') + 2).split(' ');
    }
    char state() const
    {
        const auto fields = stat();
        return fields.isEmpty() || fields.first().isEmpty() ? 0 : fields.first().at(0);
    }
    // Its start in clock ticks after boot.
    QByteArray start() const
    {
        const auto fields = stat();
        return fields.size() > 19 ? fields.at(19) : QByteArray();
    }
    pid_t pid = -1;
    int hold = -1;
};

QByteArray bootId()
{
    QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

// Whoever opens the pipe at path for reading while this lives is let go at once (and
// noted), so that a faulty reader cannot hang the test; a file put in its place is not
// watched.
class PipeWatch
{
public:
    explicit PipeWatch(const QByteArray& path)
        : watcher([this, path] {
            while (!stop) {
                const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
                struct stat status = {};
                if (fd >= 0 && ::fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode))
                    seen = true;
                if (fd >= 0)
                    ::close(fd);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        })
    {
    }
    ~PipeWatch()
    {
        stop = true;
        watcher.join();
    }
    bool opened() const { return seen; }

private:
    std::atomic<bool> stop { false };
    std::atomic<bool> seen { false };
    std::thread watcher;
};

// Leaves the mark a program killed while writing the set leaves; empty when it could not.
// Whether the set's own state says that a writer has it open.
bool sessionOpen(const QString& path)
{
    SetIdentity identity;
    quint32 flags = 0;
    return SetIdentity::readFile(path, &identity, &flags) && (flags & SetIdentity::WriterSession);
}

QString leaveOpenMark(const QString& path)
{
    const QString mark = DataBase::openMarkPath(path);
    if (!QDir().mkpath(QFileInfo(mark).path()))
        return {};
    QFile file(mark);
    return file.open(QIODevice::WriteOnly) ? mark : QString();
}

const QVector<bool> allSound(4, true);

// Runs the work named op on the set at path in a child process that is killed at its
// kill-th write to a data file: "stores N" stores the numbered records 1 to N, reporting
// each stored one as a step; "rebuild" rebuilds the index. Returns the steps reported, or
// -1 when the child could not run.
int runKilled(int kill, const QString& path, const QString& op, bool* killed)
{
    QByteArray steps;
    const int status = TestSupport::runChildReporting(
        "setguard_killed", { QString::number(kill), path, op }, &steps);
    if (status == -1)
        return -1;
    *killed = WIFSIGNALED(status);
    return int(steps.size());
}

// The folder of the open-for-writing marks made unusable while this lives: a file stands
// in its place, so nothing can be written into it (as into a full settings folder).
struct BlockedMarkFolder {
    BlockedMarkFolder()
        : folder(QFileInfo(DataBase::openMarkPath(QStringLiteral("/x.ref"))).path())
    {
        QDir().mkpath(QFileInfo(folder).path());
        if (QFileInfo::exists(folder))
            moved = QDir().rename(folder, folder + QStringLiteral(".aside"));
        blocked = TestSupport::writeAll(folder, "not a folder\n");
    }
    ~BlockedMarkFolder()
    {
        QFile::remove(folder);
        if (moved)
            QDir().rename(folder + QStringLiteral(".aside"), folder);
    }
    QString folder;
    bool moved = false;
    bool blocked = false;
};

} // namespace

// The state every test of this class starts with (see init), in a child.
static void guardChildSetUp()
{
    setFieldSeparators({});
    Today::set(QDate(2024, 5, 10));
    setSyncOverride([](int) { return true; });
}

// Arguments: the write that kills, the set's records file, the work (see runKilled). The
// set is closed at the end of the work, as the window would close it.
VORN_TEST_CHILD(setguard_killed)
{
    guardChildSetUp();
    StoreFixture::killAtWriteNumber(arguments.at(0).toInt());
    const QString path = arguments.at(1);
    const QString op = arguments.at(2);
    auto db = openSet(path, false);
    if (op == QLatin1String("rebuild")) {
        if (db)
            db->rebuildIndex(db->indexSettings());
        return 0;
    }
    if (!db || (op.endsWith(QLatin1String(" if writable")) && !db->databaseWritable()))
        return 0;
    const int count = op.section(u' ', 1, 1).toInt();
    for (int i = 1; i <= count; ++i) {
        if (!DataBase::isStored(storeNew(db.get(), numbered(i)))
            || !TestSupport::reportToParent(QByteArray(1, '\1')))
            break;
    }
    return 0;
}

// Opens the set for writing and stores a record, says so on the channel (fd 3) and holds
// the set until the parent's word: arguments the set's records file, "no locks" or empty.
VORN_TEST_CHILD(setguard_holder)
{
    guardChildSetUp();
    NoLocks noLocks(arguments.at(1) == QLatin1String("no locks"));
    auto db = openSet(arguments.at(0), false);
    char c = db && db->databaseWritable() ? 1 : 0;
    if (c != 0 && storeNew(db.get(), numbered(2)) != DataBase::PutNew)
        c = 0;
    (void)!::write(3, &c, 1);
    (void)!::read(3, &c, 1);
    TestSupport::endChild(0);
}

// Without locks, on a full disk: reports 1 when the set is only read and says why, and
// Delete data files names the mark. Arguments: the set's records file, its mark.
VORN_TEST_CHILD(setguard_marknotwritten)
{
    guardChildSetUp();
    NoLocks noLocks;
    const QString path = arguments.at(0);
    const QString mark = arguments.at(1);
    auto db = openSet(path, false);
    char c = 0;
    if (db && !db->databaseWritable() && (db->openNotes() & DataBase::OpenMarkNotWritten)
        && db->markFailure().startsWith(mark + QStringLiteral(": "))
        && storeNew(db.get(), numbered(6)) == DataBase::PutWriteFailed)
        c = 1;
    if (c == 1 && deleteAll(path) != mark)
        c = 2;
    TestSupport::reportToParent(QByteArray(1, c));
    TestSupport::endChild(0);
}

// Another member of the group rebuilds the index in a sticky folder: 0 when the rebuild
// is refused and says why. Argument: the set's records file.
VORN_TEST_CHILD(setguard_sticky)
{
    guardChildSetUp();
    auto db = openSet(arguments.at(0), false);
    if (!db || !db->databaseWritable())
        TestSupport::endChild(3);
    if (db->rebuildIndex(db->indexSettings()) != -1)
        TestSupport::endChild(4);
    const QString why = db->rebuildFailure();
    TestSupport::endChild(
        why.contains(QStringLiteral("sticky bit")) && why.contains(QStringLiteral("4242")) ? 0 : 5);
}

class TestSetGuard : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { setFieldSeparators({}); }
    void init()
    {
        Today::set(QDate(2024, 5, 10));
        // No power is cut here: the store's syncs need not wait for the disk.
        setSyncOverride([](int) { return true; });
    }
    void cleanup()
    {
        Today::set(QDate());
        IndexFile::setPageLimitForTest(0);
        setSyncOverride(nullptr);
    }

    void secondStoreOpensReadOnly();
    void secondProcessOpensReadOnly_data();
    void secondProcessOpensReadOnly();
    void cutRecordsFileKeepsWholeRecords_data();
    void cutRecordsFileKeepsWholeRecords();
    void markLastsFromFirstWriteToClose();
    void readOnlyOpeningOfLeftOpenSet();
    void failedRebuildAtOpeningKeepsMark_data();
    void failedRebuildAtOpeningKeepsMark();
    void cutOffDeleteKeepsRecordFindable();
    void cutOffCommitKeepsListedRecordsFindable();
    void rebuildThroughLinkedFiles();
    void killedStoresLeaveFindableRecords();
    void killedRebuildLeavesOldIndex();
    void withoutLocksLiveWriterKeepsSet();
    void withoutLocksMarkOfGoneWriter_data();
    void withoutLocksMarkOfGoneWriter();
    void withoutLocksMarkOfOtherProcess_data();
    void withoutLocksMarkOfOtherProcess();
    void withoutLocksMarkNotAFile();
    void heldForWriting();
    void pipeInPlaceOfRecords_data();
    void pipeInPlaceOfRecords();
    void rebuildRefusesIndexLinkedOut_data();
    void rebuildRefusesIndexLinkedOut();
    void fullIndexClosesProperly_data();
    void fullIndexClosesProperly();
    void leftOpenWithFullIndexRebuildsOnce();
    void randomStoresIntoFullIndex();
    void linkedFilesOfAnotherSetUntouched_data();
    void linkedFilesOfAnotherSetUntouched();
    void markNotWritableWithoutLocks_data();
    void markNotWritableWithoutLocks();
    void markNotWritableWithLocks();
    void killedStoresWithoutMarkFolder();
    void markOfRenamedHost_data();
    void markOfRenamedHost();
    void markLinkNotWrittenThrough_data();
    void markLinkNotWrittenThrough();
    void pipeInPlaceOfSetFile_data();
    void pipeInPlaceOfSetFile();
    void markLostAfterOpeningIsTold_data();
    void markLostAfterOpeningIsTold();
    void rebuildKeepsOwnerGroupAndMode_data();
    void rebuildKeepsOwnerGroupAndMode();
    void stickyFolderRefusalIsTold();
};

// Two stores on one set in one process: the second reads only, and after both stored no
// record is lost.
void TestSetGuard::secondStoreOpensReadOnly()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("two.ref"));
    auto first = openSet(path, true);
    QVERIFY(first);
    QVERIFY(first->databaseWritable());
    QCOMPARE(storeNew(first.get(), numbered(1)), int(DataBase::PutNew));

    auto second = openSet(path, false);
    QVERIFY(second);
    QVERIFY(!second->databaseWritable());
    QVERIFY(second->openNotes() & DataBase::OpenLockedElsewhere);
    QCOMPARE(storeNew(second.get(), numbered(99)), int(DataBase::PutWriteFailed));
    QCOMPARE(titleOf(second.get(), 1), QStringLiteral("Title 1"));
    QCOMPARE(storeNew(first.get(), numbered(2)), int(DataBase::PutNew));
    second.reset();

    // Once the first closes, the set opens for writing again.
    first.reset();
    auto again = openSet(path, false);
    QVERIFY(again);
    QVERIFY(again->databaseWritable());
    QCOMPARE(again->openNotes(), 0);
    QCOMPARE(storeNew(again.get(), numbered(3)), int(DataBase::PutNew));
    QCOMPARE(again->recordNumber(), 3);
    QCOMPARE(missingKeys(again.get(), 3), QString());
}

void TestSetGuard::secondProcessOpensReadOnly_data()
{
    QTest::addColumn<bool>("withoutLocks"); // then the writer's mark tells
    QTest::newRow("locks") << false;
    QTest::newRow("no locks") << true;
}

void TestSetGuard::secondProcessOpensReadOnly()
{
    QFETCH(bool, withoutLocks);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shared.ref"));
    QCOMPARE(createNumbered(path, 1), QString());
    NoLocks noLocks(withoutLocks);
    // One channel both ways: the child says it holds the set, then waits for the word.
    int channel[2];
    QVERIFY(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) == 0);
    TestSupport::ChildOptions options;
    options.passFd = channel[1];
    const qint64 child = TestSupport::startChild("setguard_holder",
        { path, withoutLocks ? QStringLiteral("no locks") : QString() }, options);
    ::close(channel[1]);
    QVERIFY(child > 0);
    char c = 0;
    QCOMPARE(::read(channel[0], &c, 1), ssize_t(1));
    QCOMPARE(c, char(1));
    {
        auto db = openSet(path, false);
        QVERIFY(db);
        QVERIFY(!db->databaseWritable());
        QVERIFY(db->openNotes() & DataBase::OpenLockedElsewhere);
        QCOMPARE(db->recordNumber(), 2);
    }
    QCOMPARE(::write(channel[0], &c, 1), ssize_t(1));
    QVERIFY(TestSupport::waitChild(child) != -1);
    ::close(channel[0]);
    // The lock ended with the process.
    auto db = openSet(path, false);
    QVERIFY(db);
    QVERIFY(db->databaseWritable());
    QCOMPARE(storeNew(db.get(), numbered(3)), int(DataBase::PutNew));
    QCOMPARE(missingKeys(db.get(), 3), QString());
}

void TestSetGuard::cutRecordsFileKeepsWholeRecords_data()
{
    QTest::addColumn<bool>("cut"); // cut by 100 bytes, else the header count one too high
    QTest::addColumn<bool>("checkFirst"); // the data-file check before the next store
    QTest::newRow("cut by 100 bytes, checked") << true << true;
    QTest::newRow("cut by 100 bytes, stored at once") << true << false;
    QTest::newRow("count one too high, checked") << false << true;
    QTest::newRow("count one too high, stored at once") << false << false;
}

void TestSetGuard::cutRecordsFileKeepsWholeRecords()
{
    QFETCH(bool, cut);
    QFETCH(bool, checkFirst);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut.ref"));
    QCOMPARE(createNumbered(path, 5), QString());
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        if (cut) {
            QVERIFY(file.resize(file.size() - 100));
        } else {
            char bytes[2];
            putWord(bytes, 0, 6);
            QVERIFY(file.seek(8));
            QCOMPARE(file.write(bytes, 2), qint64(2));
        }
    }
    {
        auto db = openSet(path, false);
        QVERIFY(db);
        QVERIFY(db->openNotes() & DataBase::OpenFileCutShort);
        QCOMPARE(db->recordNumber(), 5);
        for (int n = 1; n <= 5; ++n)
            QCOMPARE(titleOf(db.get(), n), QStringLiteral("Title %1").arg(n));
    }
    if (checkFirst) {
        const QVector<bool> found = Refused::checkSet(path, dir.path());
        QCOMPARE(found.size(), 4);
        QVERIFY(!found.at(0));
        QCOMPARE(QFileInfo(path).size(), qint64(6 * RefRecordLength));
        QCOMPARE(Refused::checkSet(path, dir.path()), allSound);
    }
    auto db = openSet(path, false);
    QVERIFY(db);
    QCOMPARE(bool(db->openNotes() & DataBase::OpenFileCutShort), !checkFirst);
    QCOMPARE(storeNew(db.get(), numbered(6)), int(DataBase::PutNew));
    QCOMPARE(db->recordNumber(), 6);
    QCOMPARE(int(db->getloc(6)), 6);
    QCOMPARE(missingKeys(db.get(), 6), QString());
    db.reset();
    QCOMPARE(Refused::checkSet(path, dir.path()), allSound);
}

// With locks the set's own state says that a writer has it open: set by the first write
// after opening, cleared by a clean close. No mark is written in the settings folder, and
// only the journal lies beside the set while the session writes.
void TestSetGuard::markLastsFromFirstWriteToClose()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mark.ref"));
    {
        auto db = openSet(path, true);
        QVERIFY(db);
    }
    const QString mark = DataBase::openMarkPath(path);
    QVERIFY(!sessionOpen(path));
    auto db = openSet(path, false);
    QVERIFY(db);
    QVERIFY(!sessionOpen(path));
    QCOMPARE(storeNew(db.get(), numbered(1)), int(DataBase::PutNew));
    QVERIFY(sessionOpen(path));
    QVERIFY(!QFileInfo::exists(mark));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
        QStringList({ QStringLiteral(".mark.ref.journal"), QStringLiteral("mark.idx"),
            QStringLiteral("mark.ovf"), QStringLiteral("mark.ref") }));
    db->closeDataBase();
    QVERIFY(!sessionOpen(path));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

void TestSetGuard::readOnlyOpeningOfLeftOpenSet()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("left.ref"));
    QCOMPARE(createNumbered(path, 1), QString());
    // As a killed program leaves it.
    const QString mark = leaveOpenMark(path);
    QVERIFY(!mark.isEmpty());
    auto reader = openSet(path, false, QIODevice::ReadOnly);
    QVERIFY(reader);
    QVERIFY(reader->openNotes() & DataBase::OpenIndexMayBeStale);
    QVERIFY(!(reader->openNotes() & DataBase::OpenIndexRebuilt));
    reader.reset();
    QVERIFY(QFileInfo::exists(mark));
    auto writer = openSet(path, false);
    QVERIFY(writer);
    QVERIFY(writer->openNotes() & DataBase::OpenIndexRebuilt);
    QVERIFY(!(writer->openNotes() & DataBase::OpenIndexRebuildFailed));
    writer.reset();
    QVERIFY(!QFileInfo::exists(mark));
}

// A set left open for writing whose index cannot be rebuilt at the next opening keeps its
// mark through a clean close, so that a later opening rebuilds the index.
void TestSetGuard::failedRebuildAtOpeningKeepsMark_data()
{
    QTest::addColumn<bool>("withoutLocks");
    QTest::newRow("with locks") << false;
    // The kept mark names this process, whose store has closed: no running writer.
    QTest::newRow("without locks") << true;
}

void TestSetGuard::failedRebuildAtOpeningKeepsMark()
{
    QFETCH(bool, withoutLocks);
    NoLocks noLocks(withoutLocks);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("left.ref"));
    QCOMPARE(createNumbered(path, 20), QString());
    const QString mark = leaveOpenMark(path);
    QVERIFY(!mark.isEmpty());
    // Where the new index would be written, something that cannot be replaced.
    const QString building = makeFileName(path, QStringLiteral(".idx")) + ".rebuilding";
    QVERIFY(QDir().mkdir(building));
    {
        auto db = openSet(path, false);
        QVERIFY(db);
        QVERIFY(db->openNotes() & DataBase::OpenIndexRebuildFailed);
    }
    QVERIFY(QFileInfo::exists(mark));
    QVERIFY(QDir().rmdir(building));
    auto db = openSet(path, false);
    QVERIFY(db);
    QVERIFY(db->openNotes() & DataBase::OpenIndexRebuilt);
    QVERIFY(!(db->openNotes() & DataBase::OpenIndexRebuildFailed));
    QCOMPARE(missingKeys(db.get(), 20), QString());
    db.reset();
    QVERIFY(!QFileInfo::exists(mark));
}

// A delete killed between the record's free-chain word and the header leaves a record that
// the list still shows: the rebuild at the next opening gives it its keys.
void TestSetGuard::cutOffDeleteKeepsRecordFindable()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("left.ref"));
    QCOMPARE(createNumbered(path, 10), QString());
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(5 * RefRecordLength));
        const char link[2] = { char(0xff), char(0xff) };
        QCOMPARE(file.write(link, 2), qint64(2));
    }
    const QString mark = leaveOpenMark(path);
    QVERIFY(!mark.isEmpty());
    auto db = openSet(path, false);
    QVERIFY(db);
    QVERIFY(db->openNotes() & DataBase::OpenIndexRebuilt);
    QCOMPARE(db->recordNumber(), 10);
    QCOMPARE(missingKeys(db.get(), 10), QString());
}

// A commit killed after the records file grew but before its header was written leaves
// whole records past the header's count: the list shows them, and the index rebuilt at the
// next opening finds them.
void TestSetGuard::cutOffCommitKeepsListedRecordsFindable()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("left.ref"));
    const QString ovf = makeFileName(path, QStringLiteral(".ovf"));
    const QString idx = makeFileName(path, QStringLiteral(".idx"));
    QByteArray oldIndex;
    QByteArray oldHeader;
    QByteArray oldOverflowHeader;
    {
        auto db = openSet(path, true);
        QVERIFY(db);
        for (int i = 1; i <= 16; ++i)
            QCOMPARE(storeNew(db.get(), numbered(i)), int(DataBase::PutNew));
        QCOMPARE(db->flushDataBase(), 0);
        oldIndex = TestSupport::readAll(idx);
        oldHeader = TestSupport::readAll(path).left(RefHeaderLength);
        oldOverflowHeader = TestSupport::readAll(ovf).left(RefHeaderLength);
        // The last one takes overflow records.
        for (int i = 17; i <= 18; ++i)
            QCOMPARE(storeNew(db.get(), numbered(i)), int(DataBase::PutNew));
    }
    const auto overwrite = [](const QString& name, const QByteArray& bytes, bool whole) {
        QFile file(name);
        if (!file.open(whole ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::ReadWrite))
            return false;
        return file.write(bytes) == bytes.size();
    };
    QVERIFY(overwrite(idx, oldIndex, true));
    QVERIFY(overwrite(path, oldHeader, false));
    QVERIFY(overwrite(ovf, oldOverflowHeader, false));
    const QString mark = leaveOpenMark(path);
    QVERIFY(!mark.isEmpty());
    auto db = openSet(path, false);
    QVERIFY(db);
    QVERIFY(db->openNotes() & DataBase::OpenIndexRebuilt);
    QCOMPARE(db->recordNumber(), 18);
    QCOMPARE(missingKeys(db.get(), 18), QString());
}

// A set whose files are reached through symbolic links: the rebuilt index takes the place
// of the linked file, so that the set opened by its own path finds every record too.
void TestSetGuard::rebuildThroughLinkedFiles()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("set")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("links")));
    const QString path = dir.filePath(QStringLiteral("set/linked.ref"));
    const QString link = dir.filePath(QStringLiteral("links/linked.ref"));
    QCOMPARE(createNumbered(path, 10), QString());
    for (const QString& ext :
        { QStringLiteral(".ref"), QStringLiteral(".ovf"), QStringLiteral(".idx") })
        QVERIFY(QFile::link(makeFileName(path, ext), makeFileName(link, ext)));
    {
        auto db = openSet(link, false);
        QVERIFY(db);
        QCOMPARE(db->rebuildIndex(db->indexSettings()), 0);
        for (int i = 11; i <= 15; ++i)
            QCOMPARE(storeNew(db.get(), numbered(i)), int(DataBase::PutNew));
    }
    QVERIFY(QFileInfo(makeFileName(link, QStringLiteral(".idx"))).isSymLink());
    QVERIFY(!QFileInfo::exists(makeFileName(path, QStringLiteral(".idx")) + ".rebuilding"));
    auto db = openSet(path, false);
    QVERIFY(db);
    QCOMPARE(missingKeys(db.get(), 15), QString());
}

// A child stores 200 records and is killed at a random write; the next opening for writing
// rebuilds the index, and every record the child had stored is found by each of its author
// and keyword keys.
void TestSetGuard::killedStoresLeaveFindableRecords()
{
    QTemporaryDir dir;
    QRandomGenerator random(20240510);
    int killedRuns = 0;
    // Random points, and some where a kill is known to cut an index update short so that
    // records stored before it are no longer found by the index that is left.
    QList<int> kills { 14, 148, 423, 505, 601 };
    while (kills.size() < 20)
        kills << 1 + int(random.bounded(800));
    for (int run = 0; run < kills.size(); ++run) {
        const QString path = dir.filePath(QStringLiteral("stores%1.ref").arg(run));
        {
            auto db = openSet(path, true);
            QVERIFY(db);
        }
        const int kill = kills.at(run);
        bool killed = false;
        const int stored = runKilled(kill, path, QStringLiteral("stores 200"), &killed);
        QVERIFY(stored >= 0);
        killedRuns += killed ? 1 : 0;
        const QString tag
            = QStringLiteral("killed at write %1 after %2 stores").arg(kill).arg(stored);
        auto db = openSet(path, false);
        QVERIFY2(db, qPrintable(tag));
        QVERIFY2(!killed || (db->openNotes() & DataBase::OpenIndexRebuilt), qPrintable(tag));
        QVERIFY2(db->recordNumber() >= stored, qPrintable(tag));
        QCOMPARE(missingKeys(db.get(), stored), QString());
    }
    QVERIFY(killedRuns >= 15);
}

// A rebuild killed at any write leaves the old index file as it was; the next opening
// rebuilds it whole.
void TestSetGuard::killedRebuildLeavesOldIndex()
{
    QTemporaryDir dir;
    const QString seed = dir.filePath(QStringLiteral("seed.ref"));
    QCOMPARE(createNumbered(seed, 200), QString());
    const QByteArray oldIndex = TestSupport::readAll(makeFileName(seed, QStringLiteral(".idx")));
    QRandomGenerator random(20240511);
    int killedRuns = 0;
    for (int run = 0; run < 6; ++run) {
        const QString path = dir.filePath(QStringLiteral("rebuild%1.ref").arg(run));
        for (const QString& ext :
            { QStringLiteral(".ref"), QStringLiteral(".ovf"), QStringLiteral(".idx") })
            QVERIFY(QFile::copy(makeFileName(seed, ext), makeFileName(path, ext)));
        const int kill = 1 + int(random.bounded(run < 3 ? 8 : 60));
        bool killed = false;
        runKilled(kill, path, QStringLiteral("rebuild"), &killed);
        if (!killed)
            continue;
        ++killedRuns;
        const QString tag = QStringLiteral("killed at write %1").arg(kill);
        QVERIFY2(TestSupport::readAll(makeFileName(path, QStringLiteral(".idx"))) == oldIndex,
            qPrintable(tag));
        auto db = openSet(path, false);
        QVERIFY2(db, qPrintable(tag));
        QVERIFY2(db->openNotes() & DataBase::OpenIndexRebuilt, qPrintable(tag));
        QCOMPARE(missingKeys(db.get(), 200), QString());
        QVERIFY(!QFileInfo::exists(makeFileName(path, QStringLiteral(".idx")) + ".rebuilding"));
    }
    QVERIFY(killedRuns >= 3);
}

// Without locks the mark of a writer that still runs keeps a second opening read-only: it
// neither rebuilds the index under the writer nor takes its mark away.
void TestSetGuard::withoutLocksLiveWriterKeepsSet()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nfs.ref"));
    QCOMPARE(createNumbered(path, 5), QString());
    NoLocks noLocks;
    auto writer = openSet(path, false);
    QVERIFY(writer);
    QVERIFY(writer->databaseWritable());
    const QString mark = DataBase::openMarkPath(path);
    QVERIFY(QFileInfo::exists(mark));
    QVERIFY(DataBase::heldForWriting(path));
    {
        auto second = openSet(path, false);
        QVERIFY(second);
        QVERIFY(!second->databaseWritable());
        QVERIFY(second->openNotes() & DataBase::OpenLockedElsewhere);
        QVERIFY(!(second->openNotes() & DataBase::OpenIndexRebuilt));
    }
    QVERIFY(QFileInfo::exists(mark));
    for (int i = 6; i <= 50; ++i)
        QCOMPARE(storeNew(writer.get(), numbered(i)), int(DataBase::PutNew));
    QCOMPARE(missingKeys(writer.get(), 50), QString());
    writer.reset();
    QVERIFY(!QFileInfo::exists(mark));
    QVERIFY(!DataBase::heldForWriting(path));
    auto again = openSet(path, false);
    QVERIFY(again);
    QVERIFY(again->databaseWritable());
    QCOMPARE(again->openNotes(), 0);
    QCOMPARE(missingKeys(again.get(), 50), QString());
}

void TestSetGuard::withoutLocksMarkOfGoneWriter_data()
{
    QTest::addColumn<QByteArray>("content"); // %h this host, %p a process that has ended
    QTest::newRow("old mark without content") << QByteArray();
    QTest::newRow("old mark with the path only") << QByteArray("/x/nfs.ref\n");
    QTest::newRow("process gone") << QByteArray("/x/nfs.ref\n%h\n%p\n");
}

// A mark whose writer is gone (or that an earlier version left) tells of a crash: the
// index is rebuilt at the next opening for writing.
void TestSetGuard::withoutLocksMarkOfGoneWriter()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nfs.ref"));
    QCOMPARE(createNumbered(path, 12), QString());
    std::fflush(nullptr);
    // The child makes no call but its exit: no Qt code runs in the forked copy.
    const pid_t gone = fork();
    QVERIFY(gone >= 0);
    if (gone == 0)
        _exit(0);
    int status = 0;
    QCOMPARE(waitpid(gone, &status, 0), gone);
    content.replace("%h", QSysInfo::machineHostName().toUtf8());
    content.replace("%p", QByteArray::number(gone));
    const QString mark = leaveOpenMark(path);
    QVERIFY(!mark.isEmpty());
    QVERIFY(TestSupport::writeAll(mark, content));
    QFile::remove(makeFileName(path, QStringLiteral(".idx")));
    NoLocks noLocks;
    QVERIFY(!DataBase::heldForWriting(path));
    auto db = openSet(path, false);
    QVERIFY(db);
    QVERIFY(db->databaseWritable());
    QVERIFY(db->openNotes() & DataBase::OpenIndexRebuilt);
    QVERIFY(!(db->openNotes() & DataBase::OpenIndexRebuildFailed));
    QCOMPARE(missingKeys(db.get(), 12), QString());
    db.reset();
    QVERIFY(!QFileInfo::exists(mark));
}

void TestSetGuard::withoutLocksMarkOfOtherProcess_data()
{
    // %h this host, %p the other process, %b this boot, %s the other process's start
    QTest::addColumn<bool>("ended"); // the other process has ended, not yet reaped
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("running"); // the mark tells of a writer that still runs
    QTest::addColumn<bool>("beforeBoot"); // the mark's file dates from before this boot
    QTest::addColumn<bool>("logged"); // this machine's log names the other boot
    QTest::newRow("its writer") << false << QByteArray("/x/nfs.ref\n%h\n%p\n%b\n%s\n") << true << false << true;
    QTest::newRow("a mark without boot and start")
        << false << QByteArray("/x/nfs.ref\n%h\n%p\n") << true << false << true;
    QTest::newRow("a long path before the writer")
        << false << QByteArray("/" + QByteArray(4090, 'x') + "\n%h\n%p\n%b\n%s\n") << true << false << true;
    QTest::newRow("another host") << false << QByteArray("/x/nfs.ref\nelsewhere\n1\n") << true << false << true;
    QTest::newRow("its writer has ended")
        << true << QByteArray("/x/nfs.ref\n%h\n%p\n%b\n%s\n") << false << false << true;
    QTest::newRow("an ended writer without boot and start")
        << true << QByteArray("/x/nfs.ref\n%h\n%p\n") << false << false << true;
    QTest::newRow("written before this boot")
        << false << QByteArray("/x/nfs.ref\n%h\n%p\n0f0e0d0c-0000-4000-8000-000000000000\n%s\n")
        << false << true << true;
    // Its clock far behind, a clone's mark dates from before this boot: that boot is none
    // this machine has logged as its own.
    QTest::newRow("written before this boot, by a boot this machine has no note of")
        << false << QByteArray("/x/nfs.ref\n%h\n%p\n0f0e0d0c-0000-4000-8000-000000000000\n%s\n")
        << true << true << false;
    // A machine made from this one's disk boots on its own: its writer's mark, written since
    // this boot began, is no earlier boot's.
    QTest::newRow("another boot's, written since this boot")
        << false << QByteArray("/x/nfs.ref\n%h\n%p\n0f0e0d0c-0000-4000-8000-000000000000\n%s\n")
        << true << false << true;
    QTest::newRow("by an earlier process of that number")
        << false << QByteArray("/x/nfs.ref\n%h\n%p\n%b\n1\n") << false << false << true;
}

// Where there are no locks, the mark's process decides: a process that runs under the
// mark's number but is not its writer (the number used again, after a restart too) or a
// writer that has ended leaves the set to be opened for writing, with its index rebuilt.
void TestSetGuard::withoutLocksMarkOfOtherProcess()
{
    QFETCH(bool, ended);
    QFETCH(QByteArray, content);
    QFETCH(bool, running);
    QFETCH(bool, beforeBoot);
    QFETCH(bool, logged);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nfs.ref"));
    QCOMPARE(createNumbered(path, 6), QString());
    SetWriter::setBootLogPath(dir.filePath(QStringLiteral("boots")));
    const auto ownLog = qScopeGuard([]() { SetWriter::setBootLogPath(QString()); });
    if (logged) {
        SetWriter::setThisMachine("0f0e0d0c-0000-4000-8000-000000000000", QByteArray());
        SetWriter::logThisBoot();
        SetWriter::setThisMachine(QByteArray(), QByteArray());
    }
    OtherProcess other(ended);
    QVERIFY(other.pid > 0);
    QCOMPARE(other.state() == 'Z', ended);
    content.replace("%h", QSysInfo::machineHostName().toUtf8());
    content.replace("%p", QByteArray::number(other.pid));
    content.replace("%b", bootId());
    content.replace("%s", other.start());
    const QString mark = leaveOpenMark(path);
    QVERIFY(!mark.isEmpty());
    QVERIFY(TestSupport::writeAll(mark, content));
    if (beforeBoot) {
        const qint64 booted = SetWriter::bootTime();
        QVERIFY(booted > 3600);
        const struct timeval times[2] = { { booted - 3600, 0 }, { booted - 3600, 0 } };
        QCOMPARE(::utimes(QFile::encodeName(mark).constData(), times), 0);
    }
    NoLocks noLocks;
    QCOMPARE(DataBase::heldForWriting(path), running);
    auto db = openSet(path, false);
    QVERIFY(db);
    QCOMPARE(db->databaseWritable(), !running);
    QCOMPARE(bool(db->openNotes() & DataBase::OpenLockedElsewhere), running);
    QCOMPARE(bool(db->openNotes() & DataBase::OpenIndexRebuilt), !running);
    QCOMPARE(missingKeys(db.get(), 6), QString());
    db.reset();
    QCOMPARE(QFileInfo::exists(mark), running);
}

// A pipe in the mark's place is never opened for reading, which would wait for a writer:
// it is no running writer's mark.
void TestSetGuard::withoutLocksMarkNotAFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nfs.ref"));
    QCOMPARE(createNumbered(path, 3), QString());
    const QString mark = leaveOpenMark(path);
    QVERIFY(QFile::remove(mark));
    const QByteArray pipe = QFile::encodeName(mark);
    QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
    PipeWatch watch(pipe);
    NoLocks noLocks;
    const bool held = DataBase::heldForWriting(path);
    auto db = openSet(path, false);
    QVERIFY(!watch.opened());
    QVERIFY(!held);
    QVERIFY(db);
    QVERIFY(db->databaseWritable());
    QVERIFY(db->openNotes() & DataBase::OpenIndexRebuilt);
    QCOMPARE(missingKeys(db.get(), 3), QString());
}

void TestSetGuard::heldForWriting()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("held.ref"));
    QCOMPARE(createNumbered(path, 1), QString());
    QVERIFY(!DataBase::heldForWriting(path));
    {
        auto reader = openSet(path, false, QIODevice::ReadOnly);
        QVERIFY(!DataBase::heldForWriting(path));
        auto writer = openSet(path, false);
        QVERIFY(writer->databaseWritable());
        QVERIFY(DataBase::heldForWriting(path));
    }
    QVERIFY(!DataBase::heldForWriting(path));
}

void TestSetGuard::pipeInPlaceOfRecords_data()
{
    QTest::addColumn<bool>("withoutLocks");
    QTest::newRow("locks") << false;
    QTest::newRow("no locks") << true;
}

// A pipe named like a records file is never opened for reading by the writer check, which
// would wait for a writer: no window writes it.
void TestSetGuard::pipeInPlaceOfRecords()
{
    QFETCH(bool, withoutLocks);
    QTemporaryDir dir;
    const QByteArray pipe = QFile::encodeName(dir.filePath(QStringLiteral("pipe.ref")));
    QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
    PipeWatch watch(pipe);
    NoLocks noLocks(withoutLocks);
    QVERIFY(!DataBase::heldForWriting(QFile::decodeName(pipe)));
    QVERIFY(!watch.opened());
}

void TestSetGuard::rebuildRefusesIndexLinkedOut_data()
{
    QTest::addColumn<QString>("target"); // below the temporary folder
    QTest::addColumn<bool>("atOpening"); // the rebuild after a session left the set open
    QTest::newRow("a file of another folder") << "victim/bashrc" << false;
    QTest::newRow("at the next opening") << "victim/bashrc" << true;
    QTest::newRow("another folder's index") << "victim/refs.idx" << false;
    QTest::newRow("the set's own records file") << "set/refs.ref" << false;
    QTest::newRow("nowhere") << "victim/none.idx" << false;
}

// A set handed over with its index linked elsewhere: a rebuild replaces nothing there.
void TestSetGuard::rebuildRefusesIndexLinkedOut()
{
    QFETCH(QString, target);
    QFETCH(bool, atOpening);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("set")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("victim")));
    const QString path = dir.filePath(QStringLiteral("set/refs.ref"));
    QCOMPARE(createNumbered(path, 8), QString());
    const QString index = makeFileName(path, QStringLiteral(".idx"));
    QVERIFY(TestSupport::writeAll(dir.filePath("victim/bashrc"), "export PATH\n"));
    QVERIFY(QFile::copy(index, dir.filePath("victim/refs.idx")));
    QVERIFY(QFile::remove(index));
    QVERIFY(QFile::link(dir.filePath(target), index));
    if (atOpening)
        QVERIFY(!leaveOpenMark(path).isEmpty());
    const auto before = TestSupport::treeSnapshot(dir.path());
    {
        auto db = openSet(path, false);
        QVERIFY(db);
        QCOMPARE(db->refusedIndexLink(), index);
        if (atOpening)
            QVERIFY(db->openNotes() & DataBase::OpenIndexRebuildFailed);
        else
            QCOMPARE(db->rebuildIndex(db->indexSettings()), -1);
        // A record stored now is kept; its keys go nowhere through the link.
        QVERIFY(storeNew(db.get(), numbered(9)) != int(DataBase::PutWriteFailed));
        QCOMPARE(titleOf(db.get(), 9), QStringLiteral("Title 9"));
    }
    const auto after = TestSupport::treeSnapshot(dir.path());
    QCOMPARE(after.keys(), before.keys());
    for (const QString& name : before.keys()) {
        if (name != QLatin1String("set/refs.ref") && name != QLatin1String("set/refs.ovf"))
            QCOMPARE(after.value(name), before.value(name));
    }
    QVERIFY(QFileInfo(index).isSymLink());
}

void TestSetGuard::linkedFilesOfAnotherSetUntouched_data()
{
    QTest::addColumn<QString>("link"); // in set/, the file of "refs" made a link
    QTest::addColumn<QString>("target"); // what it leads to, relative to the link
    QTest::addColumn<bool>("records"); // the records or overflow file (else the index)
    QTest::newRow("overflow to another set's in the folder") << "refs.ovf"
                                                             << "papers.ovf" << true;
    QTest::newRow("overflow to another set's out of the folder") << "refs.ovf"
                                                                 << "../other/papers.ovf" << true;
    QTest::newRow("records to another set's in the folder") << "refs.ref"
                                                            << "papers.ref" << true;
    QTest::newRow("records to another set's out of the folder") << "refs.ref"
                                                                << "../other/papers.ref" << true;
    QTest::newRow("overflow to the set's own records") << "refs.ovf"
                                                       << "refs.ref" << true;
    QTest::newRow("index to another set's in the folder") << "refs.idx"
                                                          << "papers.idx" << false;
    QTest::newRow("index to another set's of another name") << "refs.idx"
                                                            << "../other/refs.idx" << false;
}

// A set handed over with one of its files linked to another set's: opening, the rebuild,
// a store and Delete leave the other set's files as they were.
void TestSetGuard::linkedFilesOfAnotherSetUntouched()
{
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(bool, records);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("set")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("other")));
    const QString path = dir.filePath(QStringLiteral("set/refs.ref"));
    QCOMPARE(createNumbered(path, 10), QString());
    QCOMPARE(createNumbered(dir.filePath(QStringLiteral("set/papers.ref")), 40), QString());
    QCOMPARE(createNumbered(dir.filePath(QStringLiteral("other/papers.ref")), 40), QString());
    QCOMPARE(createNumbered(dir.filePath(QStringLiteral("other/refs.ref")), 30), QString());
    const QString linkPath = dir.filePath(QStringLiteral("set/") + link);
    QVERIFY(QFile::remove(linkPath));
    QVERIFY(QFile::link(target, linkPath));
    QVERIFY(QFileInfo(linkPath).isFile());
    // Everything but the set's own files (links to the others') belongs to other sets.
    const auto others = [&]() {
        auto files = TestSupport::treeSnapshot(dir.path());
        for (const char* own : { "set/refs.ref", "set/refs.ovf", "set/refs.idx" })
            files.remove(own);
        files.remove(QStringLiteral("set/deleted"));
        for (const QString& name : files.keys()) {
            if (name.startsWith(QLatin1String("set/deleted/")))
                files.remove(name);
        }
        return files;
    };
    const auto before = others();
    {
        auto db = openSet(path, false);
        QVERIFY(db);
        if (records) {
            QVERIFY(!db->databaseWritable());
            QVERIFY(db->openNotes() & DataBase::OpenFileLinked);
            QCOMPARE(db->refusedFileLink(), linkPath);
            QCOMPARE(storeNew(db.get(), numbered(11)), int(DataBase::PutWriteFailed));
        } else {
            QVERIFY(db->databaseWritable());
            QVERIFY(db->openNotes() & DataBase::OpenIndexLinked);
            QCOMPARE(db->refusedIndexLink(), linkPath);
            QVERIFY(DataBase::isStored(storeNew(db.get(), numbered(11))));
            QCOMPARE(titleOf(db.get(), 11), QStringLiteral("Title 11"));
        }
        QCOMPARE(db->rebuildIndex(db->indexSettings()), -1);
    }
    QCOMPARE(others(), before);
    // A session left open: the next opening does not rebuild through the link either.
    QVERIFY(!leaveOpenMark(path).isEmpty());
    {
        auto db = openSet(path, false);
        QVERIFY(db);
        QVERIFY(!(db->openNotes() & DataBase::OpenIndexRebuilt)
            || (db->openNotes() & DataBase::OpenIndexRebuildFailed));
    }
    QFile::remove(DataBase::openMarkPath(path));
    QCOMPARE(others(), before);
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("set/deleted")));
    QCOMPARE(deleteAll(path), QString());
    QVERIFY(!QFileInfo::exists(linkPath) && !QFileInfo(linkPath).isSymLink());
    QCOMPARE(others(), before);
    // The other sets read as before.
    for (const char* name : { "set/papers.ref", "other/papers.ref" }) {
        auto db = openSet(dir.filePath(name), false);
        QVERIFY(db);
        QCOMPARE(db->recordNumber(), 40);
        QCOMPARE(missingKeys(db.get(), 40), QString());
    }
}

void TestSetGuard::markNotWritableWithoutLocks_data()
{
    QTest::addColumn<bool>("fullDisk"); // a file-size limit, else no folder to write into
    QTest::newRow("no folder for marks") << false;
    QTest::newRow("full disk") << true;
}

// Without locks a set whose mark cannot be written is only read, and says why: no other
// window could see that it is written here.
void TestSetGuard::markNotWritableWithoutLocks()
{
    QFETCH(bool, fullDisk);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nfs.ref"));
    QCOMPARE(createNumbered(path, 5), QString());
    const QByteArray files = TestSupport::readAll(path);
    NoLocks noLocks;
    const QString mark = DataBase::openMarkPath(path);
    if (fullDisk) {
        // In a child whose files cannot grow past a few bytes.
        TestSupport::ChildOptions fullDisk;
        fullDisk.fileLimit = 16;
        QByteArray report;
        QVERIFY(TestSupport::runChildReporting(
                    "setguard_marknotwritten", { path, mark }, &report, fullDisk)
            != -1);
        QCOMPARE(report.size(), 1);
        QCOMPARE(int(report.at(0)), 1);
    } else {
        BlockedMarkFolder blocked;
        QVERIFY(blocked.blocked);
        auto first = openSet(path, false);
        QVERIFY(first);
        QVERIFY(!first->databaseWritable());
        QVERIFY(first->openNotes() & DataBase::OpenMarkNotWritten);
        QVERIFY(first->markFailure().startsWith(mark + QStringLiteral(": ")));
        QCOMPARE(storeNew(first.get(), numbered(6)), int(DataBase::PutWriteFailed));
        auto second = openSet(path, false);
        QVERIFY(second);
        QVERIFY(!second->databaseWritable());
        QCOMPARE(DataBase::unwritableMark(path), first->markFailure());
        QCOMPARE(deleteAll(path), mark);
        QCOMPARE(second->recordNumber(), 5);
    }
    QCOMPARE(TestSupport::readAll(path), files);
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("deleted"))));
    // Once the mark can be written, the set is written again.
    QCOMPARE(DataBase::unwritableMark(path), QString());
    auto db = openSet(path, false);
    QVERIFY(db);
    QVERIFY(db->databaseWritable());
    QCOMPARE(db->openNotes(), 0);
    QCOMPARE(storeNew(db.get(), numbered(6)), int(DataBase::PutNew));
    QCOMPARE(missingKeys(db.get(), 6), QString());
}

// With locks the set's own state tells of a crash: a settings folder that takes no mark
// changes nothing, and nothing but the journal goes beside the set.
void TestSetGuard::markNotWritableWithLocks()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("local.ref"));
    QCOMPARE(createNumbered(path, 5), QString());
    const QString beside = DataBase::besideMarkPath(path);
    BlockedMarkFolder blocked;
    QVERIFY(blocked.blocked);
    auto db = openSet(path, false);
    QVERIFY(db);
    QVERIFY(db->databaseWritable());
    QCOMPARE(db->openNotes(), 0);
    QCOMPARE(storeNew(db.get(), numbered(6)), int(DataBase::PutNew));
    QVERIFY(sessionOpen(path));
    QVERIFY(!QFileInfo::exists(beside));
    db.reset();
    QVERIFY(!sessionOpen(path));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

// A writer killed while its mark could only go beside the set: the next opening rebuilds
// the index, with the mark folder back or still blocked, and every record is found.
void TestSetGuard::killedStoresWithoutMarkFolder()
{
    QTemporaryDir dir;
    QRandomGenerator random(20240512);
    int killedRuns = 0;
    for (int run = 0; run < 8; ++run) {
        const QString path = dir.filePath(QStringLiteral("stores%1.ref").arg(run));
        QCOMPARE(createNumbered(path, 0), QString());
        const int kill = run == 0 ? 148 : 1 + int(random.bounded(600));
        bool killed = false;
        int stored = 0;
        {
            BlockedMarkFolder blocked;
            QVERIFY(blocked.blocked);
            stored = runKilled(kill, path, QStringLiteral("stores 150 if writable"), &killed);
            QVERIFY(stored >= 0);
            killedRuns += killed ? 1 : 0;
            if (run % 2 == 0 && killed) {
                // Opened while the folder is still blocked.
                auto db = openSet(path, false);
                QVERIFY(db);
                QVERIFY(db->openNotes() & DataBase::OpenIndexRebuilt);
                QCOMPARE(missingKeys(db.get(), stored), QString());
                continue;
            }
        }
        const QString tag
            = QStringLiteral("killed at write %1 after %2 stores").arg(kill).arg(stored);
        auto db = openSet(path, false);
        QVERIFY2(db, qPrintable(tag));
        QVERIFY2(!killed || (db->openNotes() & DataBase::OpenIndexRebuilt), qPrintable(tag));
        QVERIFY2(db->recordNumber() >= stored, qPrintable(tag));
        QCOMPARE(missingKeys(db.get(), stored), QString());
        db.reset();
        QVERIFY(!QFileInfo::exists(DataBase::besideMarkPath(path)));
        QVERIFY(!QFileInfo::exists(DataBase::openMarkPath(path)));
    }
    QVERIFY(killedRuns >= 4);
}

void TestSetGuard::markOfRenamedHost_data()
{
    QTest::addColumn<bool>("live"); // the mark's process still runs
    QTest::addColumn<bool>("withoutLocks");
    QTest::newRow("ended writer, without locks") << false << true;
    QTest::newRow("ended writer, with locks") << false << false;
    QTest::newRow("running writer, without locks") << true << true;
}

// A mark of this boot holding another host name (the machine was renamed) is judged by its
// process: a writer that has gone leaves the set to be written, with its index rebuilt.
void TestSetGuard::markOfRenamedHost()
{
    QFETCH(bool, live);
    QFETCH(bool, withoutLocks);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("renamed.ref"));
    QCOMPARE(createNumbered(path, 6), QString());
    OtherProcess other(false);
    QVERIFY(other.pid > 0);
    QByteArray content = "/x/renamed.ref\nold-name-of-this-machine\n%p\n%b\n%s\n";
    content.replace("%p", QByteArray::number(other.pid));
    content.replace("%b", bootId());
    content.replace("%s", other.start());
    if (!live) {
        ::close(other.hold);
        other.hold = -1;
        QCOMPARE(waitpid(other.pid, nullptr, 0), other.pid);
        other.pid = -1;
    }
    const QString mark = leaveOpenMark(path);
    QVERIFY(!mark.isEmpty());
    QVERIFY(TestSupport::writeAll(mark, content));
    NoLocks noLocks(withoutLocks);
    QCOMPARE(DataBase::heldForWriting(path), live);
    auto db = openSet(path, false);
    QVERIFY(db);
    QCOMPARE(db->databaseWritable(), !live);
    QCOMPARE(bool(db->openNotes() & DataBase::OpenIndexRebuilt), !live);
    // The message can name the mark, so that a stale one can be removed.
    QCOMPARE(db->heldByMark(), live ? mark : QString());
    QCOMPARE(missingKeys(db.get(), 6), QString());
    db.reset();
    QCOMPARE(QFileInfo::exists(mark), live);
}

VORN_TEST_GUILESS_MAIN(TestSetGuard)
void TestSetGuard::markLinkNotWrittenThrough_data()
{
    QTest::addColumn<bool>("beside"); // the mark folder blocked, the mark beside the set
    QTest::addColumn<bool>("withoutLocks");
    QTest::newRow("mark folder, locks") << false << false;
    QTest::newRow("mark folder, no locks") << false << true;
    QTest::newRow("beside the set") << true << false;
}

// A link left under a mark's name (a set handed over, a hostile home) is replaced by the
// mark: the file it leads to, another set's records here, stays as it was.
void TestSetGuard::markLinkNotWrittenThrough()
{
    QFETCH(bool, beside);
    QFETCH(bool, withoutLocks);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("refs.ref"));
    const QString victim = dir.filePath(QStringLiteral("papers.ref"));
    QCOMPARE(createNumbered(path, 3), QString());
    QCOMPARE(createNumbered(victim, 4), QString());
    const QByteArray before = TestSupport::readAll(victim);
    NoLocks noLocks(withoutLocks);
    std::unique_ptr<BlockedMarkFolder> blocked;
    if (beside)
        blocked = std::make_unique<BlockedMarkFolder>();
    const QString mark = beside ? DataBase::besideMarkPath(path) : DataBase::openMarkPath(path);
    QVERIFY(QDir().mkpath(QFileInfo(mark).path()));
    QVERIFY(QFile::link(victim, mark));
    {
        auto db = openSet(path, false);
        QVERIFY(db);
        QVERIFY(db->databaseWritable());
        QCOMPARE(storeNew(db.get(), numbered(4)), int(DataBase::PutNew));
    }
    QCOMPARE(TestSupport::readAll(victim), before);
    QVERIFY(!QFileInfo(mark).isSymLink());
}

void TestSetGuard::pipeInPlaceOfSetFile_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("linked"); // a link to a pipe of another folder, else the pipe
    QTest::newRow("overflow linked to a pipe") << ".ovf" << true;
    QTest::newRow("index linked to a pipe") << ".idx" << true;
    QTest::newRow("records linked to a pipe") << ".ref" << true;
    QTest::newRow("overflow a pipe") << ".ovf" << false;
    QTest::newRow("index a pipe") << ".idx" << false;
}

// A pipe where a set's file should be is never opened: the opening fails or reads
// without that file, it does not wait for a writer.
void TestSetGuard::pipeInPlaceOfSetFile()
{
    QFETCH(QString, suffix);
    QFETCH(bool, linked);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("set")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("other")));
    const QString path = dir.filePath(QStringLiteral("set/refs.ref"));
    QCOMPARE(createNumbered(path, 3), QString());
    const QString file = dir.filePath(QStringLiteral("set/refs") + suffix);
    QVERIFY(QFile::remove(file));
    const QString pipe = linked ? dir.filePath(QStringLiteral("other/fifo")) : file;
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    if (linked)
        QVERIFY(QFile::link(pipe, file));
    PipeWatch watch(QFile::encodeName(pipe));
    {
        auto db = openSet(path, false);
        if (db)
            QVERIFY(!db->databaseWritable() || suffix == QLatin1String(".idx"));
    }
    QVERIFY(!watch.opened());
}


#include "tst_setguard.moc"

// An index that fills is no damage: the records stored after it are whole and the keys that
// fitted are all there, so the set closes properly and the next opening rebuilds nothing.
void TestSetGuard::fullIndexClosesProperly_data()
{
    QTest::addColumn<bool>("batched");
    QTest::addColumn<bool>("withoutLocks");
    QTest::newRow("one by one") << false << false;
    QTest::newRow("in a batch") << true << false;
    QTest::newRow("without locks") << false << true;
}

void TestSetGuard::fullIndexClosesProperly()
{
    QFETCH(bool, batched);
    QFETCH(bool, withoutLocks);
    NoLocks noLocks(withoutLocks);
    IndexFile::setPageLimitForTest(12);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("full.ref"));
    QString mark;
    int firstMissing = 0;
    const int count = 60;
    {
        auto db = openSet(path, true);
        QVERIFY(db);
        // The mark is named by the records file, once it is there.
        mark = DataBase::openMarkPath(path);
        if (batched)
            db->beginBatch();
        for (int i = 1; i <= count; ++i) {
            const int r = storeNew(db.get(), numbered(i));
            if (r == DataBase::PutIndexFailed) {
                QVERIFY(db->indexFull());
                if (firstMissing == 0)
                    firstMissing = i;
            } else {
                QCOMPARE(r, int(DataBase::PutNew));
                QVERIFY(!db->indexFull());
            }
        }
        if (batched)
            QCOMPARE(db->endBatch(), 0);
        QVERIFY(firstMissing > 1);
        QVERIFY(withoutLocks ? QFileInfo::exists(mark) : sessionOpen(path));
    }
    QVERIFY(!QFileInfo::exists(mark));
    QVERIFY(!sessionOpen(path));
    auto db = openSet(path, false);
    QVERIFY(db);
    // Nothing rebuilt; the opening only notes that the index is full.
    QCOMPARE(db->openNotes(), int(DataBase::OpenIndexHasNoRoom));
    QCOMPARE(db->recordNumber(), count);
    QCOMPARE(missingKeys(db.get(), firstMissing - 1), QString());
    for (int n = 1; n <= count; ++n)
        QCOMPARE(titleOf(db.get(), n), QStringLiteral("Title %1").arg(n));
    db.reset();
    QVERIFY(!QFileInfo::exists(mark));
}

// A set left open for writing whose index fills again at the rebuild of the next opening
// keeps that index, with every key that fitted: the opening says so, the mark goes at the
// close, and the opening after it rebuilds nothing.
void TestSetGuard::leftOpenWithFullIndexRebuildsOnce()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("left.ref"));
    QCOMPARE(createNumbered(path, 60), QString());
    const QString mark = leaveOpenMark(path);
    QVERIFY(!mark.isEmpty());
    IndexFile::setPageLimitForTest(12);
    int lastFound = 0;
    {
        auto db = openSet(path, false);
        QVERIFY(db);
        QVERIFY(db->openNotes() & DataBase::OpenIndexRebuilt);
        QVERIFY(db->openNotes() & DataBase::OpenIndexFull);
        QVERIFY(!(db->openNotes() & DataBase::OpenIndexRebuildFailed));
        // The records up to where the index filled are found by all their keys.
        while (lastFound < 60 && missingKeys(db.get(), lastFound + 1).isEmpty())
            ++lastFound;
        QVERIFY(lastFound > 1 && lastFound < 60);
    }
    QVERIFY(!QFileInfo::exists(mark));
    const QByteArray index = TestSupport::readAll(makeFileName(path, QStringLiteral(".idx")));
    auto db = openSet(path, false);
    QVERIFY(db);
    QCOMPARE(db->openNotes(), int(DataBase::OpenIndexHasNoRoom));
    QCOMPARE(missingKeys(db.get(), lastFound), QString());
    db.reset();
    QCOMPARE(TestSupport::readAll(makeFileName(path, QStringLiteral(".idx"))), index);
}

// Random stores and changes under tiny page limits: the index never holds a pair that its
// record lacks, never loses a pair of a record stored whole, and its walk never fails.
void TestSetGuard::randomStoresIntoFullIndex()
{
    QRandomGenerator rng(4711);
    const QStringList vocabulary = { "alpha", "beta", "gamma", "delta", "eps", "zeta", "eta",
        "theta", "iota", "kappa", "lambda", "mu" };
    for (int limit : { 2, 3, 4, 5, 8, 13, 21 }) {
        IndexFile::setPageLimitForTest(limit);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r.ref"));
        auto db = openSet(path, true);
        QVERIFY(db);
        QSet<int> whole; // records whose last store had no index failure
        for (int op = 0; op < 150; ++op) {
            const bool change = db->recordNumber() > 0 && rng.bounded(2) == 0;
            const int n = change ? 1 + int(rng.bounded(quint32(db->recordNumber())))
                                 : db->recordNumber() + 1;
            tagDataItems buffer;
            db->clearItems(&buffer, EditAccess);
            QCOMPARE(db->getData(n, &buffer), 0);
            QStringList authors, words;
            for (int k = int(rng.bounded(4)); k >= 0; --k)
                authors << vocabulary.at(int(rng.bounded(12))) + QStringLiteral(" A");
            for (int k = int(rng.bounded(6)); k >= 0; --k)
                words << vocabulary.at(int(rng.bounded(12))) + QString::number(rng.bounded(40));
            buffer.item[1] = authors.join(QStringLiteral(", "));
            buffer.item[2] = QStringLiteral("T%1").arg(rng.bounded(1000));
            buffer.item[5] = words.join(QStringLiteral(", "));
            buffer.item[8] = QStringLiteral("EJ");
            buffer.modifiedItems = change ? (1 << 1) | (1 << 2) | (1 << 5) : StoredItemMask;
            const int r = db->putData(n, &buffer);
            QVERIFY2(DataBase::isStored(r), qPrintable(QString::number(r)));
            if (r == DataBase::PutIndexFailed) {
                QVERIFY(db->indexFull());
                whole.remove(db->getloc(n));
            } else if (!change) {
                whole.insert(db->getloc(n));
            }
            if (op % 10 != 9)
                continue;
            // Walk: no stale pair, no failure.
            QHash<int, QSet<QString>> pairs;
            db->clearIndexKey(QString());
            int steps = 0;
            for (int p = db->nextKey(); p != 0; p = db->nextKey()) {
                QVERIFY(p > 0);
                QVERIFY(++steps < 100000);
                pairs[p].insert(foldIndexKey(db->foundKey()));
            }
            for (int m = 1; m <= db->recordNumber(); ++m) {
                tagDataItems read;
                db->clearItems(&read, PlainAccess);
                QCOMPARE(db->getData(m, &read), 0);
                QSet<QString> keys;
                for (const QString& key : db->indexKeys(read))
                    keys.insert(foldIndexKey(key));
                const int p = db->getloc(m);
                for (const QString& key : pairs.value(p))
                    QVERIFY2(keys.contains(key), qPrintable(QString("limit %1 op %2 stale %3 @%4").arg(limit).arg(op).arg(key).arg(p)));
                if (whole.contains(p))
                    QVERIFY2(pairs.value(p) == keys, qPrintable(QString("limit %1 op %2 missing @%3").arg(limit).arg(op).arg(p)));
            }
        }
    }
}

void TestSetGuard::markLostAfterOpeningIsTold_data()
{
    QTest::addColumn<bool>("cutOff");
    QTest::newRow("session ended after a whole store") << false;
    QTest::newRow("session ended inside the index update") << true;
}

// The settings folder stops taking marks after the opening (its disk filled) and the set's
// folder takes none beside it: with locks nothing is lost, since the set's own state tells
// of the session. A session that then ends without closing the set is found by the next
// opening (from the last record, which lacks its keys, when the session closed), and the
// index is rebuilt.
void TestSetGuard::markLostAfterOpeningIsTold()
{
    QFETCH(bool, cutOff);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("late.ref"));
    QCOMPARE(createNumbered(path, 5), QString());
    const QString beside = DataBase::besideMarkPath(path);
    {
        auto db = openSet(path, false);
        QVERIFY(db);
        QCOMPARE(db->openNotes() & DataBase::OpenMarkNotWritten, 0);
        BlockedMarkFolder blocked;
        QVERIFY(blocked.blocked);
        // Neither place takes the mark any more.
        QVERIFY(QDir().mkdir(beside));
        QSignalSpy told(db.get(), &DataBase::markNotKept);
        QCOMPARE(storeNew(db.get(), numbered(6)), int(DataBase::PutNew));
        QCOMPARE(told.count(), 0);
        QCOMPARE(db->markLost(), QString());
        QVERIFY(sessionOpen(path));
        QCOMPARE(storeNew(db.get(), numbered(7)), int(DataBase::PutNew));
        QCOMPARE(told.count(), 0);
        db.reset();
    }
    QVERIFY(QDir().rmdir(beside));
    if (cutOff) {
        // What an end inside the last store's index update leaves: its keys are missing.
        IndexFile idx;
        idx.setFileName(makeFileName(path, QStringLiteral(".idx")));
        QCOMPARE(idx.openIndex(QIODevice::ReadWrite), 0);
        tagDataItems last = numbered(7);
        for (const QString& key : foldedIndexKeys(idx.header(), last)) {
            QChar buffer[IndexKeyLength];
            setKeyBuffer(buffer, key);
            QVERIFY(idx.deletekey(buffer, 7) >= 0);
        }
        idx.closeindex();
    }
    auto db = openSet(path, false);
    QVERIFY(db);
    const int rebuilt = DataBase::OpenIndexRebuilt | DataBase::OpenIndexBehind;
    QCOMPARE(db->openNotes() & rebuilt, cutOff ? rebuilt : 0);
    QCOMPARE(missingKeys(db.get(), 7), QString());
}

void TestSetGuard::rebuildKeepsOwnerGroupAndMode_data()
{
    QTest::addColumn<bool>("atOpening");
    QTest::newRow("Rebuild index") << false;
    QTest::newRow("rebuild at the opening after a crash") << true;
}

// A set shared by a group: the rebuilt index keeps the old file's owner, group and
// permission bits, so that the other members can still store records.
void TestSetGuard::rebuildKeepsOwnerGroupAndMode()
{
    QFETCH(bool, atOpening);
    if (::geteuid() != 0)
        QSKIP("giving a file another owner needs root");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shared.ref"));
    QCOMPARE(createNumbered(path, 5), QString());
    const QByteArray idx = QFile::encodeName(makeFileName(path, QStringLiteral(".idx")));
    const uid_t owner = 4242;
    const gid_t group = 4343;
    QCOMPARE(::chown(idx.constData(), owner, group), 0);
    QCOMPARE(::chmod(idx.constData(), 0664), 0);
    if (atOpening) {
        QDir().mkpath(QFileInfo(DataBase::openMarkPath(path)).path());
        QVERIFY(TestSupport::writeAll(DataBase::openMarkPath(path), "left open\n"));
    }
    auto db = openSet(path, false);
    QVERIFY(db);
    if (atOpening)
        QVERIFY(db->openNotes() & DataBase::OpenIndexRebuilt);
    else
        QCOMPARE(db->rebuildIndex(db->indexSettings()), 0);
    struct stat after = {};
    QCOMPARE(::stat(idx.constData(), &after), 0);
    QCOMPARE(after.st_uid, owner);
    QCOMPARE(after.st_gid, group);
    QCOMPARE(int(after.st_mode & 0777), 0664);
    QCOMPARE(missingKeys(db.get(), 5), QString());
}

// In a folder with the sticky bit, another member cannot replace the owner's index: the
// rebuild says why, and the old index stays.
void TestSetGuard::stickyFolderRefusalIsTold()
{
    if (::geteuid() != 0)
        QSKIP("acting as two users needs root");
    QTemporaryDir dir;
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString folder = dir.filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/group.ref");
    QCOMPARE(createNumbered(path, 5), QString());
    const uid_t owner = 4242;
    const uid_t member = 4244;
    const gid_t group = 4343;
    for (const QString& suffix :
        { QStringLiteral(".ref"), QStringLiteral(".ovf"), QStringLiteral(".idx") }) {
        const QByteArray file = QFile::encodeName(makeFileName(path, suffix));
        QCOMPARE(::chown(file.constData(), owner, group), 0);
        QCOMPARE(::chmod(file.constData(), 0666), 0);
    }
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 01777), 0);
    TestSupport::ChildOptions asMember;
    asMember.uid = int(member);
    asMember.gid = int(group);
    const int status
        = TestSupport::waitChild(TestSupport::startChild("setguard_sticky", { path }, asMember));
    QVERIFY(status != -1);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    struct stat after = {};
    QCOMPARE(
        ::stat(QFile::encodeName(makeFileName(path, QStringLiteral(".idx"))).constData(), &after),
        0);
    QCOMPARE(after.st_uid, owner);
    QVERIFY(QDir(folder).entryList({ QStringLiteral("*.rebuilding") }, QDir::Files).isEmpty());
}
