#include "changefixture.h"
#include "database.h"
#include "datafilecheck.h"
#include "datafilecheckrun.h"
#include "disktrace.h"
#include "filelocks.h"
#include "setidentity.h"
#include "savefilecommit.h"
#include "setjournal.h"
#include "setwriter.h"
#include "testsupport.h"
#include "thiscomputer.h"
#include "today.h"
#include "writerfixture.h"

#include <QDateTime>
#include <QDir>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <csignal>
#include <poll.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

// Who may take a set over from the writer it names: a machine made from this one's disk and a
// container of this machine are not an earlier boot of it; and a writer taken over inside a
// save writes nothing more of it.
namespace Claims
{

const QByteArray hereBoot = "11111111-2222-4333-8444-555555555555";
const QByteArray hereMachine = "00112233445566778899aabbccddeeff";
const QByteArray otherBoot = "99999999-8888-4777-8666-555555555555";
constexpr quint64 hereSpace = 4026531836ull;
constexpr quint64 otherSpace = 4026532999ull;
// This boot began at noon; the clone booted later and its writer began after both.
const qint64 bootedAt = QDateTime(QDate(2024, 5, 10), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();

// This machine, with a log of its own boots of its own.
struct ThisMachine {
    // withId false: a computer whose system keeps no machine id (a minimal root, a container).
    explicit ThisMachine(bool withId = true)
    {
        SetWriter::setThisMachine(hereBoot, withId ? hereMachine : QByteArray());
        if (!withId)
            ThisComputer::setMachineIdFiles({ folder.filePath(QStringLiteral("no-machine-id")) });
        SetWriter::setThisBootTime(bootedAt);
        SetWriter::setThisPidSpace(hereSpace);
        SetWriter::setBootLogPath(logPath());
    }
    ~ThisMachine()
    {
        SetWriter::setThisMachine(QByteArray(), QByteArray());
        ThisComputer::setMachineIdFiles({});
        SetWriter::setThisBootTime(0);
        SetWriter::setThisPidSpace(0);
        SetWriter::setBootLogPath(QString());
        FileLocks::setLockFailure(0);
    }
    QString logPath() const { return folder.filePath(QStringLiteral("state/boots")); }
    QTemporaryDir folder;
};

// A process id that no process has now: a child's that ended and was reaped.
quint32 endedPid()
{
    const qint64 child = TestSupport::startChild("writerclaims_nothing", {}, {});
    TestSupport::waitChild(child);
    return quint32(child);
}

const tagDataItems& writersVersion()
{
    static const tagDataItems items = Refused::itemsWithPieces(3, 0, u'w');
    return items;
}

const tagDataItems& takersVersion()
{
    static const tagDataItems items = Refused::itemsWithPieces(2, 300, u't');
    return items;
}

const tagDataItems& takersNew()
{
    static const tagDataItems items = Refused::itemsWithPieces(1, 900, u'n');
    return items;
}

// The writer's save: record 8 changed, or with arguments[4] "new" a record added, which
// takes the number the taker's own new record takes after the take-over.
int writersSave(DataBase* db, const QStringList& arguments)
{
    if (arguments.value(4) == QLatin1String("new"))
        return Refused::storeNew(db, writersVersion());
    return Refused::change(db, Refused::ChangedRecord, writersVersion());
}

QString goFile;
int stopAt = 0;
int claimChecks = 0;

// Waits up to a minute for the file at path.
void awaitFile(const QString& path)
{
    for (int i = 0; i < 6000 && !QFileInfo::exists(path); ++i)
        ::usleep(10000);
}

// As a writer of another machine without locks, its home at arguments[1]: opens the set at
// arguments[0] for writing and names itself in it with a first change. 0, or the test child's
// answer for what went wrong (3: not opened for writing, 4: the change not stored).
// A machine made from this one's image (machine: this one's id) is another machine too.
int openAsOtherMachine(const QStringList& arguments, std::unique_ptr<DataBase>* db,
    const QByteArray& machine = "5f0e1d2c3b4a59687766554433221100")
{
    qputenv("HOME", QFile::encodeName(arguments.value(1)));
    SetWriter::setThisMachine(otherBoot, machine);
    FileLocks::setLockFailure(ENOLCK);
    *db = Refused::openSet(arguments.value(0), false);
    if (!*db || !(*db)->databaseWritable())
        return 3;
    return Refused::change(db->get(), 2, Refused::itemsWithPieces(0, 1500, u'c'))
            == DataBase::PutExisting
        ? 0
        : 4;
}
} // namespace Claims

VORN_TEST_CHILD(writerclaims_nothing)
{
    Q_UNUSED(arguments);
    return 0;
}

// A writer of another machine without locks: names itself with a first change, then saves
// record 8 and stops at the n-th look at the set of that save, before or after one of its
// writes (fd 3 told), until the go file appears.
// 0: it was stopped, and told the change was not stored and that nothing more is written;
// 9: the save had fewer writes (not stopped); others: what went wrong.
VORN_TEST_CHILD(writerclaims_writer)
{
    std::unique_ptr<DataBase> db;
    if (const int failed = Claims::openAsOtherMachine(arguments, &db))
        return failed;
    Claims::goFile = arguments.value(2);
    Claims::stopAt = arguments.value(3).toInt();
    SetJournal::setClaimWatch([]() {
        if (++Claims::claimChecks != Claims::stopAt)
            return;
        const char told = 1;
        (void)!::write(3, &told, 1);
        Claims::awaitFile(Claims::goFile);
    });
    const int result = Claims::writersSave(db.get(), arguments);
    SetJournal::setClaimWatch(nullptr);
    if (Claims::claimChecks < Claims::stopAt)
        return DataBase::isStored(result) ? 9 : 5;
    if (DataBase::isStored(result))
        return 1;
    const QString told = db->lastWriteFailure();
    if (!told.contains(QStringLiteral("took it over"))
        || !told.contains(QStringLiteral("nothing more is written")))
        return 6;
    // Nothing more is written in this session.
    if (DataBase::isStored(Refused::change(db.get(), 3, Refused::itemsWithPieces(0, 1500, u'x'))))
        return 7;
    db.reset();
    return 0;
}

// A writer of another machine without locks with the set open and no change under way: it
// names itself with a first change, tells fd 3, and waits for the go file (or a kill).
VORN_TEST_CHILD(writerclaims_idle)
{
    std::unique_ptr<DataBase> db;
    if (const int failed = Claims::openAsOtherMachine(arguments, &db))
        return failed;
    const char told = 1;
    (void)!::write(3, &told, 1);
    Claims::awaitFile(arguments.value(2));
    return 0;
}

// A writer on a computer made from this one's disk image: this machine's id and host name,
// a boot of its own, its home's log of boots at arguments[3], no locks. Its session began ten
// minutes ago (its first change); "idle" renews its time now as its timer does and waits,
// "change" stores a change and is held inside it (its first write renews the time), "ended"
// renews nothing and waits. fd 3 is told when it is there.
VORN_TEST_CHILD(writerclaims_twin)
{
    SetWriter::setBootLogPath(arguments.value(3));
    SetWriter::setClockOffset(-600);
    std::unique_ptr<DataBase> db;
    if (const int failed = Claims::openAsOtherMachine(arguments, &db, Claims::hereMachine))
        return failed;
    const QString mode = arguments.value(4);
    if (mode != QLatin1String("ended"))
        SetWriter::setClockOffset(0);
    if (mode == QLatin1String("idle") && !db->renewWriter())
        return 5;
    if (mode == QLatin1String("change")) {
        WriterFixture::holdInChange();
        Refused::change(db.get(), Refused::ChangedRecord, Claims::writersVersion());
        return 6;
    }
    WriterFixture::tellAndWait();
}

namespace Claims
{
bool stoppedAtWrite = false;
bool inSave = false;
int setWrites = 0;

// Hands a line to the parent through fd 3.
void tellParent(const QByteArray& line)
{
    (void)!::write(3, line.constData(), size_t(line.size()));
}

// A line from fd within a minute; empty when none came (the child ended).
QByteArray lineFrom(int fd)
{
    QByteArray line;
    char c = 0;
    struct pollfd p = { fd, POLLIN, 0 };
    while (::poll(&p, 1, 60000) == 1 && ::read(fd, &c, 1) == 1) {
        if (c == '\n')
            return line;
        line += c;
    }
    return QByteArray();
}
} // namespace Claims

// A writer of another machine without locks, as writerclaims_writer, that stops at the n-th
// write of the set's files of its save, after its look at the set, and tells the parent where
// the write goes ("file offset length"); once the go file appears the write lands, and at
// its look after it the writer tells "after" and waits to be killed: it never notes where
// its write went. 9: the save had fewer writes.
VORN_TEST_CHILD(writerclaims_late)
{
    std::unique_ptr<DataBase> db;
    if (const int failed = Claims::openAsOtherMachine(arguments, &db))
        return failed;
    Claims::goFile = arguments.value(2);
    Claims::stopAt = arguments.value(3).toInt();
    DiskTrace::setListener([](const DiskTrace::Op& op) {
        if (op.kind != DiskTrace::Write || Claims::stoppedAtWrite || !Claims::inSave)
            return;
        const int id = op.path.endsWith(QLatin1String(".ref")) ? 0
            : op.path.endsWith(QLatin1String(".ovf"))           ? 1
            : op.path.endsWith(QLatin1String(".idx"))           ? 2
                                                                : -1;
        if (id < 0 || ++Claims::setWrites != Claims::stopAt)
            return;
        Claims::stoppedAtWrite = true;
        Claims::tellParent(QByteArray::number(id) + ' ' + QByteArray::number(op.offset) + ' '
            + QByteArray::number(op.bytes.size()) + '\n');
        Claims::awaitFile(Claims::goFile);
    });
    SetJournal::setClaimWatch([]() {
        if (!Claims::stoppedAtWrite)
            return;
        Claims::tellParent("after\n");
        for (;;)
            ::pause();
    });
    Claims::inSave = true;
    const int result = Claims::writersSave(db.get(), arguments);
    Claims::inSave = false;
    if (Claims::stoppedAtWrite) {
        // A write with no look of its own after it (the change's count): the change's end
        // looked instead.
        Claims::tellParent("after\n");
        for (;;)
            ::pause();
    }
    return DataBase::isStored(result) ? 9 : 5;
}

class TestWriterClaims : public QObject
{
    Q_OBJECT

private slots:
    void init() { Today::set(QDate(2024, 5, 10)); }
    void cleanup() { Today::set(QDate()); }
    void writerRows_data();
    void writerRows();
    void bootLogKeepsTheLatest();
    void blockKeepsOldForm();
    void thisBootAndSpaceAreKnown();
    void takeOverBeforeEachWrite_data();
    void takeOverBeforeEachWrite();
    void lateWriteOfKilledWriterIsNamed_data();
    void lateWriteOfKilledWriterIsNamed();
    void takeOverWithoutNoteOnlyReads();
    void takeOverOnFullDiskClaimsNothing();
    void takeOverCutOffAfterClaimIsNotedLater();
    void takeOverOfIdleWriterLeavesNoNote();
    void imageTwinIsAsked_data();
    void imageTwinIsAsked();
    void writerRenewsWhileItHoldsTheSet();
    void takeOverAtRenewalStopsTheWrite();
    void blockOfEarlierVersionAsToday_data();
    void blockOfEarlierVersionAsToday();
    void renewedTimeDecides_data();
    void renewedTimeDecides();
};

namespace Claims
{
// A writer of a set of two records at path, started as the test child child and stopped
// where it tells this process so (its files and its go file in folder); the file system
// keeps no locks for this process until this goes, and the writer is killed then.
struct StoppedWriter {
    StoppedWriter(const QString& path, const QString& folder, const char* child,
        const QStringList& more = {})
    {
        QList<QStringList> records;
        Refused::buildSet(path, 2, &records);
        const QString home = folder + QStringLiteral("/writer");
        if (QTest::currentTestFailed() || !QDir().mkpath(home))
            return;
        bool told = false;
        pid = WriterFixture::startToldChild(child,
            QStringList { path, home, folder + QStringLiteral("/go") } + more, {}, &told);
        stopped = pid > 0 && told;
        FileLocks::setLockFailure(ENOLCK);
    }
    ~StoppedWriter()
    {
        FileLocks::setLockFailure(0);
        if (pid > 0) {
            ::kill(pid_t(pid), SIGKILL);
            TestSupport::waitChild(pid);
        }
    }
    StoppedWriter(const StoppedWriter&) = delete;
    StoppedWriter& operator=(const StoppedWriter&) = delete;
    qint64 pid = -1;
    bool stopped = false;
};

// Opens the set at path for writing, taking it over at the user's word; the opening's answer
// in *result.
std::unique_ptr<DataBase> takeOver(const QString& path, int* result, bool atTheWord = true)
{
    auto taker = std::make_unique<DataBase>();
    taker->setDatabaseFileNames(path);
    taker->setTakeOverWriter(atTheWord);
    *result = taker->openDatabase(QIODevice::ReadWrite);
    return taker;
}

// Takes the set at path over at the user's word and stores the taker's edits (record 4
// changed, one record added); false where it could not.
bool takerStores(const QString& path, std::unique_ptr<DataBase>* taker)
{
    int result = -1;
    *taker = takeOver(path, &result);
    if (result != 0 || !(*taker)->databaseWritable())
        return false;
    DataBase* db = taker->get();
    db->adjustRecordNumber(db->expandVectors(0));
    db->initializeloc();
    db->setxloc();
    return Refused::change(db, 4, takersVersion()) == DataBase::PutExisting
        && Refused::storeNew(db, takersNew()) == DataBase::PutNew;
}
} // namespace Claims


void TestWriterClaims::writerRows_data()
{
    QTest::addColumn<QByteArray>("boot");
    QTest::addColumn<qint64>("since");
    QTest::addColumn<quint64>("space");
    QTest::addColumn<QByteArray>("log"); // this machine's log of its boots (none: no file)
    QTest::addColumn<bool>("lockless");
    QTest::addColumn<bool>("asked"); // only read with the take-over offer; else a crash
    QTest::addColumn<bool>("withId"); // this machine keeps an id; else neither side has one
    const qint64 after = Claims::bootedAt + 3600;
    const qint64 before = Claims::bootedAt - 86400;
    const QByteArray logged = Claims::hereBoot + "\n" + Claims::otherBoot + "\n";
    const QByteArray none;
    for (const bool withId : { true, false })
    for (const bool lockless : { true, false }) {
        const QByteArray mode = QByteArray(lockless ? "without locks" : "with locks")
            + (withId ? "" : ", no machine id");
        const char* locks = mode.constData();
        QTest::addRow("a clone: same machine id and host, its own boot, began after this boot, %s",
            locks)
            << Claims::otherBoot << after << quint64(0) << none << lockless << true << withId;
        QTest::addRow("a clone whose writer began just before this boot, %s", locks)
            << Claims::otherBoot << Claims::bootedAt - 30 << quint64(0) << none << lockless << true << withId;
        // Its clock runs hours behind: by the time alone its session is of an earlier boot.
        QTest::addRow("a clone whose clock is far behind, %s", locks)
            << Claims::otherBoot << before << Claims::hereSpace << QByteArray(Claims::hereBoot + "\n")
            << lockless << true << withId;
        QTest::addRow("a container: this boot, another process-id space, %s", locks)
            << Claims::hereBoot << after << Claims::otherSpace << none << lockless << true << withId;
        QTest::addRow("an earlier boot of this machine, in its log, %s", locks)
            << Claims::otherBoot << before << Claims::hereSpace << logged << lockless << false << withId;
        QTest::addRow("an earlier boot this machine has not logged (an older version's), %s", locks)
            << Claims::otherBoot << before << Claims::hereSpace << none << lockless << true << withId;
        QTest::addRow("a logged boot, but a session begun after this boot, %s", locks)
            << Claims::otherBoot << after << Claims::hereSpace << logged << lockless << true << withId;
        QTest::addRow("a log whose last line was cut off, %s", locks)
            << Claims::otherBoot << before << Claims::hereSpace
            << QByteArray(Claims::hereBoot + "\n" + Claims::otherBoot) << lockless << true << withId;
        QTest::addRow("a damaged log, %s", locks)
            << Claims::otherBoot << before << Claims::hereSpace
            << QByteArray(Claims::otherBoot.left(20) + QByteArray("\n\0\0", 3) + Claims::otherBoot + "x\n")
            << lockless << true << withId;
        QTest::addRow("this boot and space, its process gone, %s", locks)
            << Claims::hereBoot << after << Claims::hereSpace << none << lockless << false << withId;
        QTest::addRow("this boot, a block of an earlier version, its process gone, %s", locks)
            << Claims::hereBoot << after << quint64(0) << none << lockless << false << withId;
    }
}

// The same user's writer, named with this machine's id and host name: taken over as a crash
// only where it surely ended (an earlier boot this machine has logged as its own, or its
// process gone from this process-id space); a clone's or a container's writer may still
// write, and the set is only read until the user's word takes it over.
void TestWriterClaims::writerRows()
{
    QFETCH(QByteArray, boot);
    QFETCH(qint64, since);
    QFETCH(quint64, space);
    QFETCH(QByteArray, log);
    QFETCH(bool, lockless);
    QFETCH(bool, asked);
    QFETCH(bool, withId);
    const Claims::ThisMachine here(withId);
    if (!log.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(here.logPath()).path()));
        QVERIFY(TestSupport::writeAll(here.logPath(), log));
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("refs.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 1, &records);
    if (QTest::currentTestFailed())
        return;
    SetWriter w = WriterFixture::otherHost(lockless);
    w.uid = quint32(::geteuid());
    w.user = BesideFile::userName(::geteuid());
    w.host = QSysInfo::machineHostName();
    w.machine = withId ? Claims::hereMachine : QByteArray();
    w.boot = boot;
    w.since = since;
    w.pid = Claims::endedPid();
    w.pidSpace = space;
    QVERIFY(WriterFixture::plantWriter(path, w));
    QCOMPARE(WriterFixture::writerIn(path).pidSpace, space);
    FileLocks::setLockFailure(lockless ? ENOLCK : 0);
    QCOMPARE(DataBase::heldForWriting(path), asked);
    {
        auto db = Refused::openSet(path, false);
        QVERIFY(db);
        QCOMPARE(db->databaseWritable(), !asked);
        QCOMPARE(bool(db->openNotes() & DataBase::OpenWriterUnseen), asked);
        QCOMPARE(bool(db->openNotes() & DataBase::OpenIndexRebuilt), !asked);
        QCOMPARE(Refused::readRecords(db.get()), records);
    }
    if (!asked)
        return;
    // The user's word takes it over.
    auto db = std::make_unique<DataBase>();
    db->setDatabaseFileNames(path);
    db->setTakeOverWriter(true);
    QCOMPARE(db->openDatabase(QIODevice::ReadWrite), 0);
    QVERIFY(db->databaseWritable());
    QCOMPARE(WriterFixture::writerIn(path).pidSpace, Claims::hereSpace);
    // Its writer's set names this boot now: the log does too.
    QVERIFY(SetWriter::bootLogged(Claims::hereBoot));
}

// The log of this machine's boots takes each boot once, behind a line a kill cut off, and
// keeps the latest ones; one that cannot be read or written names no boot.
void TestWriterClaims::bootLogKeepsTheLatest()
{
    const Claims::ThisMachine here;
    const QString log = here.logPath();
    // Made with its folder at the first block of a boot.
    QVERIFY(!SetWriter::bootLogged(Claims::hereBoot));
    SetWriter::logThisBoot();
    QVERIFY(SetWriter::bootLogged(Claims::hereBoot));
    QCOMPARE(TestSupport::readAll(log), QByteArray(Claims::hereBoot + "\n"));
    QCOMPARE(QFileInfo(log).permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther),
        QFileDevice::Permissions());
    SetWriter::thisProcess(false);
    SetWriter::logThisBoot();
    QCOMPARE(TestSupport::readAll(log), QByteArray(Claims::hereBoot + "\n"));
    // A line cut off names nothing, and the next boot goes on a line of its own.
    QVERIFY(TestSupport::writeAll(log, "first\nsecon"));
    SetWriter::setThisMachine("second", Claims::hereMachine);
    SetWriter::logThisBoot();
    QCOMPARE(TestSupport::readAll(log), QByteArray("first\nsecon \nsecond\n"));
    QVERIFY(SetWriter::bootLogged("first"));
    QVERIFY(!SetWriter::bootLogged("secon"));
    // A full log keeps the latest boots.
    QByteArray full;
    for (int i = 0; i < SetWriter::BootLogLength; ++i)
        full += "boot-" + QByteArray::number(i) + "\n";
    QVERIFY(TestSupport::writeAll(log, full));
    SetWriter::setThisMachine("third", Claims::hereMachine);
    SetWriter::logThisBoot();
    const QList<QByteArray> lines = TestSupport::readAll(log).split('\n');
    QCOMPARE(lines.size(), SetWriter::BootLogLength + 1);
    QCOMPARE(lines.first(), QByteArray("boot-1"));
    QCOMPARE(lines.at(SetWriter::BootLogLength - 1), QByteArray("third"));
    QVERIFY(!SetWriter::bootLogged("boot-0"));
    QVERIFY(SetWriter::bootLogged("boot-999"));
    // One grown past its length (damaged, or written by hand) is read from its end, where the
    // latest boots are, and written anew with them.
    full.clear();
    for (int i = 0; i < 8 * SetWriter::BootLogLength; ++i)
        full += "boot-" + QByteArray::number(i) + "\n";
    QVERIFY(TestSupport::writeAll(log, full));
    QVERIFY(SetWriter::bootLogged("boot-7999"));
    SetWriter::setThisMachine("later", Claims::hereMachine);
    SetWriter::logThisBoot();
    QVERIFY(SetWriter::bootLogged("later"));
    QVERIFY(SetWriter::bootLogged("boot-7999"));
    QVERIFY(QFileInfo(log).size() < 64 * SetWriter::BootLogLength);
    // A log that cannot be read or made: no boot is known, and nothing fails.
    QVERIFY(QFile::remove(log));
    QVERIFY(QDir().mkpath(log));
    SetWriter::setThisMachine("fourth", Claims::hereMachine);
    SetWriter::logThisBoot();
    QVERIFY(!SetWriter::bootLogged("fourth"));
    QVERIFY(!SetWriter::bootLogged("boot-999"));
    // A log that is a link to another file, long enough to be written anew: that file is
    // never written, nor the link replaced.
    QVERIFY(QDir(log).removeRecursively());
    const QString other = QFileInfo(log).absolutePath() + QStringLiteral("/elsewhere");
    QVERIFY(TestSupport::writeAll(other, full));
    QVERIFY(QFile::link(other, log));
    SetWriter::setThisMachine("fifth", Claims::hereMachine);
    SetWriter::logThisBoot();
    QCOMPARE(TestSupport::readAll(other), full);
    QVERIFY(QFileInfo(log).isSymLink());
}

// /proc tells when this boot began (a file that reports no size) and this process's space.
void TestWriterClaims::thisBootAndSpaceAreKnown()
{
    const qint64 booted = SetWriter::bootTime();
    QVERIFY(booted > 0);
    QVERIFY(booted <= QDateTime::currentSecsSinceEpoch());
    QVERIFY(SetWriter::thisPidSpace() != 0);
}

// A block names its process-id space behind the part earlier versions read: that part is as
// they wrote it, and a space left by an earlier session is no part of a later one's block.
void TestWriterClaims::blockKeepsOldForm()
{
    const QByteArray setId(16, 's');
    SetWriter w = WriterFixture::otherHost();
    const QByteArray without = w.block(setId);
    w.pidSpace = Claims::otherSpace;
    const QByteArray with = w.block(setId);
    QCOMPARE(with.size(), SetWriter::WriterBytes);
    QCOMPARE(with.left(SetWriter::CoreBytes), without.left(SetWriter::CoreBytes));
    QCOMPARE(without.mid(SetWriter::CoreBytes), QByteArray(SetWriter::WriterBytes - SetWriter::CoreBytes, '\0'));
    QCOMPARE(SetWriter::fromBlock(with.constData(), setId).pidSpace, Claims::otherSpace);
    QCOMPARE(SetWriter::fromBlock(without.constData(), setId).pidSpace, quint64(0));
    // An earlier version's session over a later one's: the first part its own, the rest left.
    SetWriter earlier = WriterFixture::otherHost();
    earlier.session = 0x1111;
    QByteArray mixed = earlier.block(setId).left(SetWriter::CoreBytes) + with.mid(SetWriter::CoreBytes);
    const SetWriter read = SetWriter::fromBlock(mixed.constData(), setId);
    QCOMPARE(read.session, quint64(0x1111));
    QCOMPARE(read.pidSpace, quint64(0));
    // A damaged space is no space: the block reads as an earlier version's.
    QByteArray damaged = with;
    damaged[SetWriter::CoreBytes + 17] = char(damaged[SetWriter::CoreBytes + 17] ^ 4);
    QCOMPARE(SetWriter::fromBlock(damaged.constData(), setId).pidSpace, quint64(0));
    QVERIFY(SetWriter::fromBlock(damaged.constData(), setId).isValid());
}

// Another machine's writer without locks is stopped before (and after) each write of a save in
// turn; the user here takes the set over meanwhile, stores a changed and a new record, and the
// writer then goes on: it writes nothing more, says that its change was not stored, and the
// taker's records read back whole, as does every other record. The check finds the files sound.
void TestWriterClaims::takeOverBeforeEachWrite_data()
{
    QTest::addColumn<QString>("save");
    QTest::newRow("writer changes a record") << QString();
    // The writer names the number its new record takes before its first write; the taker's
    // own new record takes the same number.
    QTest::newRow("writer adds a record") << QStringLiteral("new");
}

void TestWriterClaims::takeOverBeforeEachWrite()
{
    QFETCH(QString, save);
    int stops = 0;
    int noted = 0;
    int journaled = 0;
    QVector<int> namedEver;
    int failedSyncs = 0;
    for (int stopAt = 1; stopAt < 64; ++stopAt) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("refs.ref"));
        QList<QStringList> records;
        Refused::buildSet(path, 2, &records);
        if (QTest::currentTestFailed())
            return;
        const QString go = dir.filePath(QStringLiteral("go"));
        const QString writerHome = dir.filePath(QStringLiteral("writer"));
        QVERIFY(QDir().mkpath(writerHome));
        bool stopped = false;
        const qint64 writer = WriterFixture::startToldChild("writerclaims_writer",
            { path, writerHome, go, QString::number(stopAt), save }, {}, &stopped);
        QVERIFY(writer > 0);
        auto endWriter = qScopeGuard([writer]() {
            ::kill(pid_t(writer), SIGKILL);
            TestSupport::waitChild(writer);
        });
        if (!stopped) {
            endWriter.dismiss();
            const int status = TestSupport::waitChild(writer);
            QVERIFY(WIFEXITED(status));
            QCOMPARE(WEXITSTATUS(status), 9);
            break;
        }
        ++stops;
        FileLocks::setLockFailure(ENOLCK);
        const auto locks = qScopeGuard([]() { FileLocks::setLockFailure(0); });
        records[1] = Refused::storedOf(Refused::itemsWithPieces(0, 1500, u'c'));
        {
            std::unique_ptr<DataBase> taker;
            QVERIFY(Claims::takerStores(path, &taker));
            // The writer goes on while the taker still has the set open.
            QVERIFY(TestSupport::writeAll(go, QByteArray()));
            endWriter.dismiss();
            const int status = TestSupport::waitChild(writer);
            QVERIFY(WIFEXITED(status));
            QVERIFY2(WEXITSTATUS(status) == 0,
                qPrintable(QStringLiteral("stopped before write %1: %2")
                               .arg(stopAt)
                               .arg(WEXITSTATUS(status))));
        }
        records[3] = Refused::storedOf(Claims::takersVersion());
        records << Refused::storedOf(Claims::takersNew());
        QCOMPARE(Refused::readAllRecords(path), records);
        // Stopped after a write, the writer notes where it went for the check to name; the
        // taker noted what the writer's journal said it could still write.
        const QString note = SetJournal::landedWritesPath(path);
        const QByteArray noteText = TestSupport::readAll(note);
        const QList<QByteArray> noteLines = noteText.split('\n');
        noted += std::any_of(noteLines.cbegin(), noteLines.cend(),
                     [](const QByteArray& l) {
                         return !l.isEmpty() && !l.startsWith("taken ") && !l.startsWith("taking ");
                     })
            ? 1
            : 0;
        const bool taken = noteText.contains("taken ");
        journaled += taken ? 1 : 0;
        // A take-over that noted nothing leaves no note of its first line alone.
        QVERIFY2(!std::all_of(noteLines.cbegin(), noteLines.cend(),
                     [](const QByteArray& l) { return l.isEmpty() || l.startsWith("taking "); })
                || noteText.isEmpty(),
            noteText.constData());
        // A check whose repairs cannot be put on the disk (a failed sync) puts them back and
        // leaves the note: the next check names the same records.
        QVector<int> namedBeforeFailure;
        bool failedWithNote = false;
        if (QFileInfo::exists(note)) {
            // The set's own files fail to sync; the check's copy of them as found does not.
            static QByteArray failing;
            failing = QFile::encodeName(QFileInfo(path).canonicalFilePath()).chopped(4);
            setSyncOverride([](int fd) {
                char target[4096] = {};
                const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
                const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
                if (n > 0 && QByteArray(target, int(n)).startsWith(failing + '.')) {
                    errno = EIO;
                    return false;
                }
                return ::fsync(fd) == 0;
            });
            const auto restoreSync = qScopeGuard([] { setSyncOverride(nullptr); });
            const DataFileCheckRun failed = runDataFileCheck(path, QIODevice::ReadWrite, true,
                QIODevice::ReadWrite, path, dir.path(), [&namedBeforeFailure](const DataFileCheck& c) {
                    namedBeforeFailure = c.recordsTakenOver();
                });
            // Put back, or left part-way on the disk with the files as found kept: the
            // note stays either way.
            if (!failed.notWritten.isEmpty() || !failed.notFinished.isEmpty()) {
                QVERIFY2(QFileInfo::exists(note), qPrintable(failed.notWritten + failed.notFinished));
                QVERIFY(failed.notWritten.isEmpty() || failed.keptCopy.isEmpty());
                QVERIFY(failed.notFinished.isEmpty() || !failed.keptCopy.isEmpty());
                failedWithNote = true;
                ++failedSyncs;
            }
        }
        QVector<int> named;
        const DataFileCheckRun run = runDataFileCheck(path, QIODevice::ReadWrite, true,
            QIODevice::ReadWrite, path, dir.path(),
            [&named](const DataFileCheck& c) { named = c.recordsTakenOver(); });
        QVERIFY(run.checked);
        QCOMPARE(run.results, QVector<bool>(4, true));
        QVERIFY(!QFileInfo::exists(note));
        if (failedWithNote)
            QCOMPARE(named, namedBeforeFailure);
        // The writer wrote nothing late: only what its journal could reach is named, its own
        // record and what the taker wrote past where the writer's change began (or on
        // overflow records past it); never a record neither of them wrote.
        for (int r : named) {
            QVERIFY2(
                (r == Refused::ChangedRecord && save.isEmpty()) || r == 4 || r == records.size(),
                qPrintable(QStringLiteral("stop %1: record %2 named").arg(stopAt).arg(r)));
        }
        if (!taken)
            QVERIFY(named.isEmpty());
        for (int r : named) {
            if (!namedEver.contains(r))
                namedEver << r;
        }
    }
    std::sort(namedEver.begin(), namedEver.end());
    QString names;
    for (int r : namedEver)
        names += QLatin1Char(' ') + QString::number(r);
    qInfo("the save was stopped at each of its %d looks at the set, before and after each write; "
          "%d times after a write, noted; %d times inside its change, its journal noted by the "
          "taker, naming records%s",
        stops, noted, journaled, qPrintable(names));
    QVERIFY(noted >= 1);
    QVERIFY(journaled >= 1);
    QVERIFY(stops >= 3);
    QVERIFY(failedSyncs >= 1);
}

// A writer taken over inside its save, stopped right before one of its writes, after its look
// at the set: the write lands once the taker has the set, and the writer is killed before its
// look after the write, so it notes nothing. The taker's note of the writer's journal names
// every record that write reached: each one the writer itself would have named.
void TestWriterClaims::lateWriteOfKilledWriterIsNamed_data()
{
    takeOverBeforeEachWrite_data();
}

void TestWriterClaims::lateWriteOfKilledWriterIsNamed()
{
    QFETCH(QString, save);
    int stops = 0;
    int reachedRecords = 0;
    for (int stopAt = 1; stopAt < 64; ++stopAt) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("refs.ref"));
        QList<QStringList> records;
        Refused::buildSet(path, 2, &records);
        if (QTest::currentTestFailed())
            return;
        const QString go = dir.filePath(QStringLiteral("go"));
        const QString writerHome = dir.filePath(QStringLiteral("writer"));
        QVERIFY(QDir().mkpath(writerHome));
        int channel[2];
        QCOMPARE(::pipe(channel), 0);
        TestSupport::ChildOptions options;
        options.passFd = channel[1];
        const qint64 writer = TestSupport::startChild("writerclaims_late",
            { path, writerHome, go, QString::number(stopAt), save }, options);
        ::close(channel[1]);
        const auto closeChannel = qScopeGuard([&channel]() { ::close(channel[0]); });
        QVERIFY(writer > 0);
        auto endWriter = qScopeGuard([writer]() {
            ::kill(pid_t(writer), SIGKILL);
            TestSupport::waitChild(writer);
        });
        const QList<QByteArray> write = Claims::lineFrom(channel[0]).split(' ');
        if (write.size() != 3) {
            endWriter.dismiss();
            const int status = TestSupport::waitChild(writer);
            QVERIFY(WIFEXITED(status));
            QCOMPARE(WEXITSTATUS(status), 9);
            break;
        }
        ++stops;
        FileLocks::setLockFailure(ENOLCK);
        const auto locks = qScopeGuard([]() { FileLocks::setLockFailure(0); });
        {
            std::unique_ptr<DataBase> taker;
            QVERIFY(Claims::takerStores(path, &taker));
            // The write lands; the writer dies before its look after it.
            QVERIFY(TestSupport::writeAll(go, QByteArray()));
            const QByteArray after = Claims::lineFrom(channel[0]);
            if (after != "after") {
                endWriter.dismiss();
                const int status = TestSupport::waitChild(writer);
                QFAIL(qPrintable(QStringLiteral("write %1 (%2): the writer ended with %3")
                                     .arg(stopAt)
                                     .arg(QString::fromLatin1(write.join(' ')))
                                     .arg(WIFEXITED(status) ? WEXITSTATUS(status) : -1)));
            }
        }
        endWriter.dismiss();
        ::kill(pid_t(writer), SIGKILL);
        TestSupport::waitChild(writer);
        const QString note = SetJournal::landedWritesPath(path);
        const QByteArray noteText = TestSupport::readAll(note);
        QVERIFY2(noteText.startsWith("taking ") && noteText.contains("\ntaken "), noteText.constData());
        if (write.at(0) == "2")
            QVERIFY(noteText.contains(" 2 0 end\n"));
        // What the writer would have noted had it lived, checked on a copy of the files.
        QTemporaryDir copy;
        const QString copied = copy.filePath(QStringLiteral("refs.ref"));
        for (const char* suffix : { ".ref", ".ovf", ".idx" }) {
            QVERIFY(QFile::copy(dir.filePath(QStringLiteral("refs") + QLatin1String(suffix)),
                copy.filePath(QStringLiteral("refs") + QLatin1String(suffix))));
        }
        QVERIFY(TestSupport::writeAll(
            SetJournal::landedWritesPath(copied), write.join(' ') + '\n'));
        QVector<int> reached;
        QVERIFY(runDataFileCheck(copied, QIODevice::ReadWrite, true, QIODevice::ReadWrite,
            copied, copy.path(),
            [&reached](const DataFileCheck& c) { reached = c.recordsLanded(); })
                    .checked);
        QVector<int> named;
        QString told;
        const DataFileCheckRun run = runDataFileCheck(path, QIODevice::ReadWrite, true,
            QIODevice::ReadWrite, path, dir.path(), [&](const DataFileCheck& c) {
                named = c.recordsTakenOver();
                told = c.notes();
            });
        QVERIFY(run.checked);
        for (int r : reached) {
            QVERIFY2(named.contains(r),
                qPrintable(QStringLiteral("write %1 (%2) reached record %3, not named")
                               .arg(stopAt)
                               .arg(QString::fromLatin1(write.join(' ')))
                               .arg(r)));
        }
        if (!named.isEmpty())
            QVERIFY(told.contains(QStringLiteral("cannot be known beyond them")));
        QVERIFY(!QFileInfo::exists(note));
        reachedRecords += reached.isEmpty() ? 0 : 1;
    }
    qInfo("the writer was stopped before each of its %d writes of its save; %d of them reached "
          "a record, named by the taker's note",
        stops, reachedRecords);
    QVERIFY(stops >= 3);
    QVERIFY(reachedRecords >= 1);
}

// A writer taken over inside its save whose journal's ranges cannot be noted beside the set:
// its change is not played and the set is only read, saying why; once the note can be made,
// the user's word takes it over.
void TestWriterClaims::takeOverWithoutNoteOnlyReads()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("refs.ref"));
    // Its third look: inside the change, its journal holding old bytes.
    const Claims::StoppedWriter writer(
        path, dir.path(), "writerclaims_writer", { QStringLiteral("3") });
    QVERIFY(writer.stopped);
    const QString note = SetJournal::landedWritesPath(path);
    QVERIFY(QDir().mkpath(note));
    const QStringList journals = SetJournal::journalPaths(path);
    QVERIFY(SetJournal::pending(journals));
    int result = -1;
    {
        const auto taker = Claims::takeOver(path, &result);
        QCOMPARE(result, 0);
        QVERIFY(!taker->databaseWritable());
        QVERIFY(taker->openNotes() & DataBase::OpenChangeNotTakenBack);
        QVERIFY(SetJournal::pending(journals));
    }
    QVERIFY(QDir(note).removeRecursively());
    const auto taker = Claims::takeOver(path, &result);
    QCOMPARE(result, 0);
    QVERIFY(taker->databaseWritable());
    QVERIFY(taker->openNotes() & DataBase::OpenChangeTakenBack);
    QVERIFY(TestSupport::readAll(note).contains("\ntaken "));
}

// A take-over on a full disk: the note's first line cannot be written, so the set is not
// claimed at all. The writer taken over at the user's word stays named in the set, its
// journal stays unplayed, and no empty note is left.
void TestWriterClaims::takeOverOnFullDiskClaimsNothing()
{
    QTemporaryDir dir;
    const QString disk = dir.filePath(QStringLiteral("disk"));
    QVERIFY(QDir().mkpath(disk));
    if (::mount("vorntest", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=1m") != 0)
        QSKIP("a full disk needs a tmpfs mount, which this user may not make");
    const auto unmount
        = qScopeGuard([&]() { ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH); });
    const QString path = disk + QStringLiteral("/refs.ref");
    const Claims::StoppedWriter writer(
        path, dir.path(), "writerclaims_writer", { QStringLiteral("3") });
    QVERIFY(writer.stopped);
    // The disk is filled to its last byte.
    {
        QFile filler(disk + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) { }
    }
    const QStringList journals = SetJournal::journalPaths(path);
    QVERIFY(SetJournal::pending(journals));
    const QByteArray before = TestSupport::readAll(path);
    int result = -1;
    {
        const auto taker = Claims::takeOver(path, &result);
        QCOMPARE(result, 0);
        QVERIFY(!taker->databaseWritable());
    }
    // The records file as the writer left it: its block names it, not the taker.
    QCOMPARE(TestSupport::readAll(path), before);
    QVERIFY(SetJournal::pending(journals));
    QVERIFY(!QFileInfo::exists(SetJournal::landedWritesPath(path)));
}

// A take-over that claimed the set but noted nothing of the writer's journal (here the set is
// only read: this opening's mark cannot be written; a kill there leaves the same): the note's
// first line stays, and the next opening, which finds its taker gone and plays the journal,
// notes that journal's ranges first.
void TestWriterClaims::takeOverCutOffAfterClaimIsNotedLater()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("refs.ref"));
    // Its third look: inside the change, its journal holding old bytes.
    const Claims::StoppedWriter writer(
        path, dir.path(), "writerclaims_writer", { QStringLiteral("3") });
    QVERIFY(writer.stopped);
    const QString note = SetJournal::landedWritesPath(path);
    const QStringList journals = SetJournal::journalPaths(path);
    QVERIFY(SetJournal::pending(journals));
    const QString mark = DataBase::openMarkPath(path);
    QVERIFY(QDir().mkpath(mark));
    int result = -1;
    {
        const auto taker = Claims::takeOver(path, &result);
        QCOMPARE(result, 0);
        QVERIFY(!taker->databaseWritable());
        QVERIFY(SetJournal::pending(journals));
    }
    QVERIFY2(TestSupport::readAll(note).startsWith("taking "), TestSupport::readAll(note).constData());
    QVERIFY(QDir(mark).removeRecursively());
    const auto next = Claims::takeOver(path, &result, false);
    QCOMPARE(result, 0);
    if (next->databaseWritable()) {
        QVERIFY(!SetJournal::pending(journals));
        QVERIFY2(TestSupport::readAll(note).contains("\ntaken "), TestSupport::readAll(note).constData());
    } else {
        // Not taken over silently: the journal stays for a taker that notes it.
        QVERIFY(SetJournal::pending(journals));
    }
}

// A writer of another machine that has the set open with no change under way, taken over at
// the user's word: there is nothing it could still write, and no note is left beside the set.
void TestWriterClaims::takeOverOfIdleWriterLeavesNoNote()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("refs.ref"));
    const Claims::StoppedWriter writer(path, dir.path(), "writerclaims_idle");
    QVERIFY(writer.stopped);
    QVERIFY(!SetJournal::pending(SetJournal::journalPaths(path)));
    int result = -1;
    const auto taker = Claims::takeOver(path, &result);
    QCOMPARE(result, 0);
    QVERIFY(taker->databaseWritable());
    QVERIFY2(!QFileInfo::exists(SetJournal::landedWritesPath(path)),
        TestSupport::readAll(SetJournal::landedWritesPath(path)).constData());
}

namespace Claims
{
// The same user's writer of a day before this boot, named with this computer's id and host
// name, its process ended, as this version writes it.
SetWriter thisComputersWriter(const QByteArray& boot)
{
    SetWriter w = WriterFixture::otherHost();
    w.uid = quint32(::geteuid());
    w.user = BesideFile::userName(::geteuid());
    w.host = QSysInfo::machineHostName();
    w.machine = hereMachine;
    w.boot = boot;
    w.since = bootedAt - 86400;
    w.pid = endedPid();
    w.pidSpace = hereSpace;
    return w;
}

// The bytes of the set's three files and its journal.
QList<QByteArray> filesOf(const QString& path)
{
    QList<QByteArray> bytes;
    for (const QString& file : { path, makeFileName(path, QStringLiteral(".ovf")),
             makeFileName(path, QStringLiteral(".idx")), WriterFixture::journalOf(path) })
        bytes << TestSupport::readAll(file);
    return bytes;
}
} // namespace Claims

void TestWriterClaims::imageTwinIsAsked_data()
{
    QTest::addColumn<bool>("sharedHome"); // else a copy of the writer's home made meanwhile
    QTest::addColumn<QString>("mode"); // what the writer does (writerclaims_twin)
    QTest::addColumn<bool>("asked"); // else taken over as a crash of an earlier boot
    for (const bool shared : { true, false }) {
        const char* home = shared ? "shared home" : "copied home";
        QTest::addRow("inside a change, %s", home) << shared << QStringLiteral("change") << true;
        QTest::addRow("idle, %s", home) << shared << QStringLiteral("idle") << true;
        QTest::addRow("renewed before this boot, %s", home)
            << shared << QStringLiteral("ended") << false;
    }
}

// Two computers made from one disk image (the same machine id and host name, their own
// boots) share the set without locks, and this one's log of boots names the other's boot (a
// shared home, or one copied from the running machine). The writer began before this boot:
// by its session alone, a crash of an earlier boot. Its renewed time says otherwise: the
// opening asks, naming it, and leaves the set untouched until the user's word. Only a writer
// whose renewed time lies before this boot is taken over as a crash.
void TestWriterClaims::imageTwinIsAsked()
{
    QFETCH(bool, sharedHome);
    QFETCH(QString, mode);
    QFETCH(bool, asked);
    const Claims::ThisMachine here;
    const qint64 booted = QDateTime::currentSecsSinceEpoch() - 300;
    SetWriter::setThisBootTime(booted);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("refs.ref"));
    const QString writersLog
        = sharedHome ? here.logPath() : dir.filePath(QStringLiteral("writer/.vorn/boots"));
    Claims::StoppedWriter writer(path, dir.path(), "writerclaims_twin", { writersLog, mode });
    QVERIFY(writer.stopped);
    if (!sharedHome) {
        // This machine's log as the copy made it (its own boots went with the copy).
        QVERIFY(QDir().mkpath(QFileInfo(here.logPath()).path()));
        QFile::remove(here.logPath());
        QVERIFY(QFile::copy(writersLog, here.logPath()));
    }
    const SetWriter named = WriterFixture::writerIn(path);
    QVERIFY(named.isValid());
    // By what the files said before: another boot of this machine, logged, begun before it.
    QVERIFY(named.thisComputerAnotherBoot());
    QVERIFY(ThisComputer::beganBeforeThisBoot(named.since));
    QVERIFY(SetWriter::bootLogged(Claims::otherBoot));
    QCOMPARE(SetJournal::pending(SetJournal::journalPaths(path)), mode == QLatin1String("change"));
    if (asked) {
        const QList<QByteArray> before = Claims::filesOf(path);
        QVERIFY(DataBase::heldForWriting(path));
        QCOMPARE(DataBase::unseenWriter(path).session, named.session);
        {
            auto db = Refused::openSet(path, false);
            QVERIFY(db);
            QVERIFY(!db->databaseWritable());
            QVERIFY(db->openNotes() & DataBase::OpenWriterUnseen);
            const SetWriter told = db->writerElsewhere();
            QCOMPARE(told.session, named.session);
            QVERIFY(told.renewed >= booted);
            const QString text = told.describeRenewed();
            QVERIFY2(text.contains(QStringLiteral(" on %1 (process %2) since ")
                                       .arg(QSysInfo::machineHostName())
                                       .arg(writer.pid)),
                qPrintable(text));
            QVERIFY(text.startsWith(BesideFile::userName(::geteuid())));
            QVERIFY(text.contains(QStringLiteral("last saying it had the data file open at")));
        }
        // No: only read, and nothing of the set or its journal changed.
        QCOMPARE(Claims::filesOf(path), before);
        QVERIFY(!QFileInfo::exists(SetJournal::landedWritesPath(path)));
        return;
    }
    // Renewed before this boot: that writer surely ended with its boot (the test's own is
    // killed first: its process is no part of what the opening looks at).
    ::kill(pid_t(writer.pid), SIGKILL);
    TestSupport::waitChild(writer.pid);
    writer.pid = -1;
    QVERIFY(!DataBase::heldForWriting(path));
    auto db = Refused::openSet(path, false);
    QVERIFY(db);
    QVERIFY(db->databaseWritable());
    QVERIFY(!(db->openNotes() & DataBase::OpenWriterUnseen));
    QVERIFY(db->openNotes() & DataBase::OpenIndexRebuilt);
}

// A session renews its time while it holds the set: not before it is due, then once, only
// into its own block; the renewal changes nothing else of the set.
void TestWriterClaims::writerRenewsWhileItHoldsTheSet()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("refs.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 1, &records);
    if (QTest::currentTestFailed())
        return;
    const auto restoreClock = qScopeGuard([]() { SetWriter::setClockOffset(0); });
    SetWriter::setClockOffset(-600);
    auto db = Refused::openSet(path, false);
    QVERIFY(db && db->databaseWritable());
    // Nothing holds the set before its first change: nothing to renew.
    QVERIFY(!db->renewWriter());
    QCOMPARE(Refused::change(db.get(), 2, Refused::itemsWithPieces(0, 1500, u'r')),
        int(DataBase::PutExisting));
    const SetWriter first = WriterFixture::writerIn(path);
    QVERIFY(first.isValid());
    QCOMPARE(first.renewed, first.since);
    QVERIFY(!db->renewWriter()); // not due
    SetWriter::setClockOffset(0);
    const QByteArray before = TestSupport::readAll(path);
    QVERIFY(db->renewWriter());
    const QByteArray after = TestSupport::readAll(path);
    const SetWriter renewed = WriterFixture::writerIn(path);
    QCOMPARE(renewed.session, first.session);
    QCOMPARE(renewed.since, first.since);
    QVERIFY(renewed.renewed >= first.since + 600);
    QCOMPARE(before.size(), after.size());
    QByteArray same = after;
    same.replace(int(SetWriter::RenewedAt), 4, before.mid(int(SetWriter::RenewedAt), 4));
    QCOMPARE(same, before);
    QVERIFY(!db->renewWriter()); // renewed just now
    // A set that names another session now is not written into.
    SetWriter::setClockOffset(600);
    SetWriter other = WriterFixture::otherHost();
    other.pidSpace = Claims::otherSpace;
    const QByteArray block = other.block(WriterFixture::setIdOf(path));
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(fd >= 0);
    QCOMPARE(::pwrite(fd, block.constData(), size_t(block.size()), SetWriter::WriterAt),
        ssize_t(block.size()));
    ::close(fd);
    const QByteArray taken = TestSupport::readAll(path);
    QVERIFY(!db->renewWriter());
    QCOMPARE(TestSupport::readAll(path), taken);
    // A change finds the set taken: nothing of it is written, no renewal either.
    QVERIFY(
        !DataBase::isStored(Refused::change(db.get(), 3, Refused::itemsWithPieces(0, 1500, u's'))));
    QCOMPARE(
        TestSupport::readAll(path).mid(int(SetWriter::WriterAt), SetWriter::WriterBytes), block);
}

// A change's look finds its renewal due and writes it: a take-over landing right before that
// renewal leaves the renewal as the one late write; the change's own writes do not follow.
void TestWriterClaims::takeOverAtRenewalStopsTheWrite()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("refs.ref"));
    const QString ovfPath = dir.filePath(QStringLiteral("refs.ovf"));
    QList<QStringList> records;
    Refused::buildSet(path, 1, &records);
    if (QTest::currentTestFailed())
        return;
    const auto restoreClock = qScopeGuard([]() { SetWriter::setClockOffset(0); });
    SetWriter::setClockOffset(-600);
    auto db = Refused::openSet(path, false);
    QVERIFY(db && db->databaseWritable());
    QCOMPARE(Refused::change(db.get(), 2, Refused::itemsWithPieces(0, 1500, u'r')),
        int(DataBase::PutExisting));
    SetWriter::setClockOffset(0);
    SetWriter other = WriterFixture::otherHost();
    other.pidSpace = Claims::otherSpace;
    const QByteArray block = other.block(WriterFixture::setIdOf(path));
    const QString canonical = QFileInfo(path).canonicalFilePath();
    QByteArray refAtTakeOver;
    QByteArray ovfAtTakeOver;
    DiskTrace::setListener([&](const DiskTrace::Op& op) {
        if (!refAtTakeOver.isEmpty() || op.kind != DiskTrace::Write || op.path != canonical
            || op.offset != SetWriter::RenewedAt)
            return;
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return;
        if (::pwrite(fd, block.constData(), size_t(block.size()), SetWriter::WriterAt)
            == ssize_t(block.size()))
            refAtTakeOver = TestSupport::readAll(path);
        ::close(fd);
        ovfAtTakeOver = TestSupport::readAll(ovfPath);
    });
    const auto quiet = qScopeGuard([]() { DiskTrace::setListener(nullptr); });
    const int result = Refused::change(db.get(), 3, Refused::itemsWithPieces(0, 1500, u's'));
    DiskTrace::setListener(nullptr);
    QVERIFY(!refAtTakeOver.isEmpty());
    QVERIFY(!DataBase::isStored(result));
    QByteArray ref = TestSupport::readAll(path);
    QCOMPARE(ref.size(), refAtTakeOver.size());
    ref.replace(int(SetWriter::RenewedAt), 4, refAtTakeOver.mid(int(SetWriter::RenewedAt), 4));
    QVERIFY2(ref == refAtTakeOver, "the records file was written after the renewal");
    QVERIFY2(TestSupport::readAll(ovfPath) == ovfAtTakeOver,
        "the overflow file was written after the renewal");
}

void TestWriterClaims::blockOfEarlierVersionAsToday_data()
{
    QTest::addColumn<QByteArray>("boot");
    // 0: zeros where the time lies; 1: no space part; 2: another session's space part.
    QTest::addColumn<int>("form");
    QTest::addColumn<bool>("asked");
    for (int form = 0; form < 3; ++form) {
        const char* name = form == 0 ? "zeros in its time"
            : form == 1              ? "no space part"
                                     : "a later session's time left";
        QTest::addRow("an earlier boot in the log, %s", name) << Claims::otherBoot << form << true;
        QTest::addRow("this boot, its process gone, %s", name) << Claims::hereBoot << form << false;
    }
}

// A block that keeps no renewed time of its own session (an earlier version's, or the rest of
// a later version's block behind an earlier version's first part) is judged by today's
// rules, with the question where they cannot tell an earlier boot from a computer made from
// the same image.
void TestWriterClaims::blockOfEarlierVersionAsToday()
{
    QFETCH(QByteArray, boot);
    QFETCH(int, form);
    QFETCH(bool, asked);
    const Claims::ThisMachine here;
    QVERIFY(QDir().mkpath(QFileInfo(here.logPath()).path()));
    QVERIFY(
        TestSupport::writeAll(here.logPath(), Claims::hereBoot + "\n" + Claims::otherBoot + "\n"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("refs.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 1, &records);
    if (QTest::currentTestFailed())
        return;
    const SetWriter w = Claims::thisComputersWriter(boot);
    const QByteArray setId = WriterFixture::setIdOf(path);
    QByteArray block = w.block(setId);
    const int at = int(SetWriter::RenewedAt - SetWriter::WriterAt);
    if (form == 0)
        block.replace(at, 4, QByteArray(4, '\0'));
    if (form == 1)
        block.replace(SetWriter::CoreBytes, SetWriter::WriterBytes - SetWriter::CoreBytes,
            QByteArray(SetWriter::WriterBytes - SetWriter::CoreBytes, '\0'));
    if (form == 2) {
        SetWriter later = w;
        later.session = 0x5151;
        block = w.block(setId).left(SetWriter::CoreBytes)
            + later.block(setId).mid(SetWriter::CoreBytes);
    }
    QCOMPARE(SetWriter::fromBlock(block.constData(), setId).renewed, qint64(0));
    QVERIFY(WriterFixture::plantBlock(path, block));
    FileLocks::setLockFailure(ENOLCK);
    QCOMPARE(DataBase::heldForWriting(path), asked);
    auto db = Refused::openSet(path, false);
    QVERIFY(db);
    QCOMPARE(db->databaseWritable(), !asked);
    QCOMPARE(bool(db->openNotes() & DataBase::OpenWriterUnseen), asked);
    QCOMPARE(Refused::readRecords(db.get()), records);
}

void TestWriterClaims::renewedTimeDecides_data()
{
    QTest::addColumn<qint64>("renewed"); // seconds from this boot's start
    QTest::addColumn<bool>("asked");
    QTest::newRow("an hour before this boot") << qint64(-3600) << false;
    QTest::newRow("just beyond the grace") << qint64(-121) << false;
    // Its boot in this computer's log, and there before this boot began: ended with that boot,
    // however short the time between (as the settings lock judges it).
    QTest::newRow("a minute before this boot") << qint64(-60) << false;
    QTest::newRow("after this boot began") << qint64(600) << true;
    QTest::newRow("far ahead (a clock set wrong)") << qint64(0xffffffffll) - Claims::bootedAt << true;
    // A time before its session began is none the writer wrote: damage, which cannot tell.
    QTest::newRow("before its session began") << qint64(-86400 - 3600) << true;
    QTest::newRow("one second from the start") << qint64(-86400 + 1) << false;
}

// A writer of another boot of this computer that began a day before it, its boot in this
// computer's log: its renewed time alone tells whether it surely ended.
void TestWriterClaims::renewedTimeDecides()
{
    QFETCH(qint64, renewed);
    QFETCH(bool, asked);
    const Claims::ThisMachine here;
    QVERIFY(QDir().mkpath(QFileInfo(here.logPath()).path()));
    QVERIFY(TestSupport::writeAll(here.logPath(), Claims::otherBoot + "\n"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("refs.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 1, &records);
    if (QTest::currentTestFailed())
        return;
    SetWriter w = Claims::thisComputersWriter(Claims::otherBoot);
    w.renewed = Claims::bootedAt + renewed;
    QVERIFY(WriterFixture::plantWriter(path, w));
    QCOMPARE(WriterFixture::writerIn(path).renewed, w.renewed);
    for (const bool lockless : { true, false }) {
        FileLocks::setLockFailure(lockless ? ENOLCK : 0);
        QCOMPARE(DataBase::heldForWriting(path), asked);
        if (!asked)
            continue;
        auto db = Refused::openSet(path, false);
        QVERIFY(db);
        QVERIFY(!db->databaseWritable());
        QVERIFY(db->openNotes() & DataBase::OpenWriterUnseen);
    }
    if (asked)
        return;
    auto db = Refused::openSet(path, false);
    QVERIFY(db);
    QVERIFY(db->databaseWritable());
    QVERIFY(db->openNotes() & DataBase::OpenIndexRebuilt);
    QCOMPARE(Refused::readRecords(db.get()), records);
}

VORN_TEST_GUILESS_MAIN(TestWriterClaims)
#include "tst_writerclaims.moc"
