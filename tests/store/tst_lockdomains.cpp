#include "changefixture.h"
#include "database.h"
#include "datafileutilities.h"
#include "disktrace.h"
#include "filelocks.h"
#include "setidentity.h"
#include "setjournal.h"
#include "setwriter.h"
#include "testsupport.h"
#include "writerfixture.h"

#include <QDir>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// One writer of a set across machines: a lock reaches only as far as its lock service, so
// the set's own writer block decides wherever a machine's lock is granted; machines are told
// apart by their ids, not their host names; a writer taken over never calls its change stored.
namespace Domains
{

const QByteArray otherBoot = "6b1d2c3e-1111-4222-8333-944455566677";
const QByteArray otherMachine = "5f0e1d2c3b4a59687766554433221100";

const tagDataItems& newVersion()
{
    static const tagDataItems items = Refused::itemsWithPieces(3, 0, u'n');
    return items;
}

// Pretends to be another machine, whose locks do not reach this one's.
void beAnotherMachine()
{
    SetWriter::setThisMachine(otherBoot, otherMachine);
}

// Writes block as the set's writer block, the state left as it is.
bool putBlock(const QString& path, const QByteArray& block)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    const bool written = fd >= 0
        && ::pwrite(fd, block.constData(), size_t(block.size()), SetWriter::WriterAt)
            == block.size();
    if (fd >= 0)
        ::close(fd);
    return written;
}

// Waits up to a minute for the file at path.
void awaitFile(const QString& path)
{
    for (int i = 0; i < 6000 && !QFileInfo::exists(path); ++i)
        ::usleep(10000);
}

// A set of eight records as Refused::buildSet makes it, at dir/refs.ref; empty when it
// could not be made.
QString builtSet(const QTemporaryDir& dir, int pieces, QList<QStringList>* records)
{
    const QString path = dir.filePath(QStringLiteral("refs.ref"));
    Refused::buildSet(path, pieces, records);
    return QTest::currentTestFailed() ? QString() : path;
}

// Kills the child pid when the test leaves it, however it does.
auto killedAtEnd(qint64 pid)
{
    return qScopeGuard([pid]() {
        ::kill(pid_t(pid), SIGKILL);
        TestSupport::waitChild(pid);
    });
}

// Starts computer A's program (lockdomains_computera) on the set at path: its process once it
// is inside its change, else -1 (and no child is left).
qint64 computerAInChange(const QString& path)
{
    bool inChange = false;
    const qint64 a = WriterFixture::startToldChild(
        "lockdomains_computera", { path, qEnvironmentVariable("HOME") }, {}, &inChange);
    if (a > 0 && !inChange) {
        ::kill(pid_t(a), SIGKILL);
        TestSupport::waitChild(a);
        return -1;
    }
    return a;
}

struct LocksRestored {
    ~LocksRestored()
    {
        FileLocks::setLockFailure(0);
        FileLocks::setLocksLocalOnly(false);
    }
};

} // namespace Domains

// Computer A: opens the set with its own lock, names itself as another machine, and is held
// inside a change of record 8 (fd 3 told) until it is killed.
VORN_TEST_CHILD(lockdomains_computera)
{
    qputenv("HOME", QFile::encodeName(arguments.value(1)));
    Domains::beAnotherMachine();
    auto db = Refused::openSet(arguments.value(0), false);
    if (!db || !db->databaseWritable())
        return 3;
    WriterFixture::holdInChange();
    Refused::change(db.get(), Refused::ChangedRecord, Domains::newVersion());
    return 4;
}

// A writer of another machine without locks, paused inside its save of record 8 (fd 3 told)
// until the file named by its third argument appears: 0 when it then tells the change not
// stored because the set was taken over, 1 when it calls it stored.
VORN_TEST_CHILD(lockdomains_pausedwriter)
{
    qputenv("HOME", QFile::encodeName(arguments.value(1)));
    Domains::beAnotherMachine();
    FileLocks::setLockFailure(ENOLCK);
    auto db = Refused::openSet(arguments.value(0), false);
    if (!db || !db->databaseWritable())
        return 3;
    // The session names itself with a first change.
    if (Refused::change(db.get(), 2, Refused::itemsWithPieces(0, 1500, u'c'))
        != DataBase::PutExisting)
        return 4;
    const QString go = arguments.value(2);
    static int overwrites = 0;
    static QString goFile;
    goFile = go;
    DiskTrace::setListener([](const DiskTrace::Op& op) {
        if (op.kind != DiskTrace::Write)
            return;
        const bool ref = op.path.endsWith(QLatin1String(".ref")) && op.offset >= RefRecordLength;
        const bool ovf = op.path.endsWith(QLatin1String(".ovf")) && op.offset >= OvfRecordLength;
        if (!(ref || ovf) || ++overwrites != 2)
            return;
        const char told = 1;
        (void)!::write(3, &told, 1);
        Domains::awaitFile(goFile);
    });
    const int result = Refused::change(db.get(), Refused::ChangedRecord, Domains::newVersion());
    DiskTrace::setListener(nullptr);
    if (DataBase::isStored(result))
        return 1;
    if (!db->lastWriteFailure().contains(QStringLiteral("took it over")))
        return 5;
    // It was stopped after it looked at the set before that write: the write may have
    // landed after the take-over, and it says so.
    if (!db->lastWriteFailure().contains(QStringLiteral("may have reached")))
        return 8;
    // Nothing more is written in this session.
    if (DataBase::isStored(Refused::change(db.get(), 3, Refused::itemsWithPieces(0, 1500, u'x'))))
        return 6;
    return 0;
}

// A reader holding a shared lock on the records file (fd 3 told) until it is killed.
VORN_TEST_CHILD(lockdomains_reader)
{
    const int fd = ::open(QFile::encodeName(arguments.value(0)).constData(), O_RDONLY);
    if (fd < 0 || ::flock(fd, LOCK_SH) != 0)
        return 3;
    WriterFixture::tellAndWait();
}

class TestLockDomains : public QObject
{
    Q_OBJECT

private slots:
    void secondComputerOnlyReads();
    void backupOfChangeCutBeforeReboot();
    void heldLockNoticesSecondWriter_data();
    void heldLockNoticesSecondWriter();
    void machineTellsSameHostNames_data();
    void machineTellsSameHostNames();
    void takenOverWriterCallsNothingStored();
    void readersLockIsNamed();
    void plantedMarkIsNamed_data();
    void plantedMarkIsNamed();
};

// Two lock domains on one folder: A holds its lock and is inside a change; B's lock is granted
// at once. B only reads, with the take-over offer, leaves A's journal alone, and its Backup and
// Delete data files refuse the set.
void TestLockDomains::secondComputerOnlyReads()
{
    QTemporaryDir dir;
    QList<QStringList> records;
    const QString path = Domains::builtSet(dir, 3, &records);
    QVERIFY(!path.isEmpty());
    const qint64 a = Domains::computerAInChange(path);
    QVERIFY(a > 0);
    const auto killA = Domains::killedAtEnd(a);
    QVERIFY(SetJournal::pending({ WriterFixture::journalOf(path) }));
    QCOMPARE(WriterFixture::writerIn(path).machine, Domains::otherMachine);
    const QByteArray journal = TestSupport::readAll(WriterFixture::journalOf(path));

    const Domains::LocksRestored restore;
    FileLocks::setLocksLocalOnly(true);
    {
        auto b = Refused::openSet(path, false);
        QVERIFY(b);
        QVERIFY(!b->databaseWritable());
        QVERIFY(b->openNotes() & DataBase::OpenWriterUnseen);
        QVERIFY(!(b->openNotes() & DataBase::OpenChangeTakenBack));
        QCOMPARE(b->writerElsewhere().pid, quint32(a));
    }
    QCOMPARE(TestSupport::readAll(WriterFixture::journalOf(path)), journal);
    QVERIFY(DataBase::heldForWriting(path));

    const QString backups = dir.filePath(QStringLiteral("backups"));
    QVERIFY(QDir().mkpath(backups));
    QString reason;
    QCOMPARE(backup(path, backups, ReplaceQuestion(), &reason), path);
    // A's program runs where B cannot look: it is named, with the way to take it over.
    QVERIFY2(reason.contains(QStringLiteral("may still be under way"))
            && reason.contains(QStringLiteral("offers to take it over")),
        qPrintable(reason));
    QVERIFY(!QFileInfo::exists(backups + QStringLiteral("/refs.ref")));
    QVERIFY(!deleteAll(path).isEmpty());
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(TestSupport::readAll(WriterFixture::journalOf(path)), journal);
}

// A change cut off by a crash before a reboot, its block written without the machine's id (by
// an earlier version): Backup cannot tell it from another machine's change under way, and
// says so with the way out, not that a window's change will end.
void TestLockDomains::backupOfChangeCutBeforeReboot()
{
    QTemporaryDir dir;
    QList<QStringList> records;
    const QString path = Domains::builtSet(dir, 3, &records);
    QVERIFY(!path.isEmpty());
    const qint64 a = Domains::computerAInChange(path);
    QVERIFY(a > 0);
    ::kill(pid_t(a), SIGKILL);
    TestSupport::waitChild(a);
    SetWriter w = WriterFixture::writerIn(path);
    w.host = QSysInfo::machineHostName();
    w.machine.clear();
    QVERIFY(Domains::putBlock(path, w.block(WriterFixture::setIdOf(path))));
    const QString backups = dir.filePath(QStringLiteral("backups"));
    QVERIFY(QDir().mkpath(backups));
    QString reason;
    QCOMPARE(backup(path, backups, ReplaceQuestion(), &reason), path);
    QVERIFY2(!reason.contains(QStringLiteral("another window"))
            && reason.contains(QStringLiteral("offers to take it over")),
        qPrintable(reason));
    QVERIFY(!QFileInfo::exists(backups + QStringLiteral("/refs.ref")));
}

void TestLockDomains::heldLockNoticesSecondWriter_data()
{
    QTest::addColumn<bool>("lockless");
    QTest::newRow("holding a lock") << false;
    QTest::newRow("without locks") << true;
}

// A writer holding its lock looks at the set before every change as a lockless one does: a
// second machine's writer that named itself meanwhile keeps it from writing anything more.
void TestLockDomains::heldLockNoticesSecondWriter()
{
    QFETCH(bool, lockless);
    QTemporaryDir dir;
    QList<QStringList> records;
    const QString path = Domains::builtSet(dir, 3, &records);
    QVERIFY(!path.isEmpty());
    const Domains::LocksRestored restore;
    FileLocks::setLockFailure(lockless ? ENOLCK : 0);
    auto db = Refused::openSet(path, false);
    QVERIFY(db && db->databaseWritable());
    QCOMPARE(Refused::change(db.get(), 2, Refused::itemsWithPieces(0, 1500, u'c')),
        int(DataBase::PutExisting));
    records[1] = Refused::storedOf(Refused::itemsWithPieces(0, 1500, u'c'));
    // The second machine's opening names itself in the set, as its first write does.
    QVERIFY(Domains::putBlock(
        path, WriterFixture::otherHost(false).block(WriterFixture::setIdOf(path))));
    const QByteArrayList before = Refused::snapshot(path);
    QVERIFY(!DataBase::isStored(
        Refused::change(db.get(), Refused::ChangedRecord, Domains::newVersion())));
    QVERIFY2(db->lastWriteFailure().contains(QStringLiteral("colleague on elsewhere.example")),
        qPrintable(db->lastWriteFailure()));
    QCOMPARE(Refused::snapshot(path), before);
    db.reset();
    QCOMPARE(WriterFixture::writerIn(path).host, QStringLiteral("elsewhere.example"));
    FileLocks::setLockFailure(0);
    QCOMPARE(Refused::readAllRecords(path), records);
}

void TestLockDomains::machineTellsSameHostNames_data()
{
    QTest::addColumn<bool>("lockless");
    QTest::addColumn<QByteArray>("machine");
    QTest::addColumn<bool>("logged"); // this machine's log names the block's boot
    QTest::addColumn<bool>("asked");
    const QByteArray here = SetWriter::machineId();
    for (const bool lockless : { false, true }) {
        const char* locks = lockless ? "without locks" : "with locks";
        QTest::addRow("another machine of this host name, %s", locks)
            << lockless << Domains::otherMachine << true << true;
        // Where this machine keeps an id, a block without one may be another machine's; where
        // it keeps none either, the logged earlier boot is this machine's.
        QTest::addRow("a block without machine id, %s", locks)
            << lockless << QByteArray() << true << !here.isEmpty();
        if (here.isEmpty()) {
            QTest::addRow("no machine id on either side, a boot it has no note of, %s", locks)
                << lockless << QByteArray() << false << true;
        }
        if (!here.isEmpty()) {
            QTest::addRow("this machine, an earlier boot, %s", locks)
                << lockless << here << true << false;
            QTest::addRow("this machine, a boot it has no note of, %s", locks)
                << lockless << here << false << true;
        }
    }
}

// The same user's writer of this host name and another boot: a crash only where the block
// names this machine; otherwise (another machine's id, or none) the user is asked.
void TestLockDomains::machineTellsSameHostNames()
{
    QFETCH(bool, lockless);
    QFETCH(QByteArray, machine);
    QFETCH(bool, logged);
    QFETCH(bool, asked);
    QTemporaryDir dir;
    QList<QStringList> records;
    const QString path = Domains::builtSet(dir, 3, &records);
    QVERIFY(!path.isEmpty());
    // This machine's log of its boots, the earlier one in it or not.
    SetWriter::setBootLogPath(dir.filePath(QStringLiteral("boots")));
    const auto ownLog = qScopeGuard([]() { SetWriter::setBootLogPath(QString()); });
    if (logged) {
        SetWriter::setThisMachine(Domains::otherBoot, QByteArray());
        SetWriter::logThisBoot();
        SetWriter::setThisMachine(QByteArray(), QByteArray());
    }
    SetWriter w = WriterFixture::otherHost(lockless);
    w.uid = quint32(::geteuid());
    w.host = QSysInfo::machineHostName();
    w.boot = Domains::otherBoot;
    w.machine = machine;
    // As this version writes it: its renewed time, that of its start, lies before this boot.
    w.pidSpace = 4026531836ull;
    QVERIFY(WriterFixture::plantWriter(path, w));
    QCOMPARE(WriterFixture::writerIn(path).machine, machine);
    const Domains::LocksRestored restore;
    FileLocks::setLockFailure(lockless ? ENOLCK : 0);
    auto db = Refused::openSet(path, false);
    QVERIFY(db);
    QCOMPARE(db->databaseWritable(), !asked);
    QCOMPARE(bool(db->openNotes() & DataBase::OpenWriterUnseen), asked);
    if (!asked)
        return;
    db.reset();
    // The user's word takes it over.
    db = std::make_unique<DataBase>();
    db->setDatabaseFileNames(path);
    db->setTakeOverWriter(true);
    QCOMPARE(db->openDatabase(QIODevice::ReadWrite), 0);
    QVERIFY(db->databaseWritable());
}

// Without locks another user takes the set over while its writer is inside a save, stopped
// between its look at the set and a write: the writer, going on, never calls the change
// stored, writes nothing more, and says why and that its last write may have landed; every
// other record reads as it was.
void TestLockDomains::takenOverWriterCallsNothingStored()
{
    QTemporaryDir dir;
    QList<QStringList> records;
    const QString path = Domains::builtSet(dir, 3, &records);
    QVERIFY(!path.isEmpty());
    const QString go = dir.filePath(QStringLiteral("go"));
    const QString writerHome = dir.filePath(QStringLiteral("writer"));
    QVERIFY(QDir().mkpath(writerHome));
    bool inChange = false;
    const qint64 writer = WriterFixture::startToldChild(
        "lockdomains_pausedwriter", { path, writerHome, go }, {}, &inChange);
    QVERIFY(writer > 0);
    auto endWriter = Domains::killedAtEnd(writer);
    QVERIFY(inChange);
    QVERIFY(SetJournal::pending({ WriterFixture::journalOf(path) }));

    const Domains::LocksRestored restore;
    FileLocks::setLockFailure(ENOLCK);
    {
        auto asked = Refused::openSet(path, false);
        QVERIFY(asked && !asked->databaseWritable());
        QVERIFY(asked->openNotes() & DataBase::OpenWriterUnseen);
    }
    {
        auto taker = std::make_unique<DataBase>();
        taker->setDatabaseFileNames(path);
        taker->setTakeOverWriter(true);
        QCOMPARE(taker->openDatabase(QIODevice::ReadWrite), 0);
        QVERIFY(taker->databaseWritable());
        QVERIFY(taker->openNotes() & DataBase::OpenChangeTakenBack);
    }
    QVERIFY(TestSupport::writeAll(go, QByteArray()));
    endWriter.dismiss();
    const int status = TestSupport::waitChild(writer);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);

    records[1] = Refused::storedOf(Refused::itemsWithPieces(0, 1500, u'c'));
    const QList<QStringList> after = Refused::readAllRecords(path);
    QCOMPARE(after.size(), records.size());
    QCOMPARE(after.mid(0, Refused::ChangedRecord - 1), records.mid(0, Refused::ChangedRecord - 1));
}

// A reader's shared lock keeps the owner from writing: the opening names the process that
// holds it and how.
void TestLockDomains::readersLockIsNamed()
{
    QTemporaryDir dir;
    QList<QStringList> records;
    const QString path = Domains::builtSet(dir, 0, &records);
    QVERIFY(!path.isEmpty());
    bool locked = false;
    const qint64 reader
        = WriterFixture::startToldChild("lockdomains_reader", { path }, {}, &locked);
    QVERIFY(reader > 0);
    const auto endReader = Domains::killedAtEnd(reader);
    QVERIFY(locked);
    auto db = Refused::openSet(path, false);
    QVERIFY(db && !db->databaseWritable());
    QVERIFY(db->openNotes() & DataBase::OpenLockedElsewhere);
    const QList<FileLocks::Holder> holders = db->lockHolders();
    QCOMPARE(holders.size(), 1);
    QCOMPARE(holders.first().pid, reader);
    QVERIFY(!holders.first().exclusive);
    QCOMPARE(holders.first().user, BesideFile::userName(::geteuid()));
}

void TestLockDomains::plantedMarkIsNamed_data()
{
    QTest::addColumn<uid_t>("markOwner");
    QTest::addColumn<bool>("trusted");
    QTest::newRow("another user's, who may not write the set") << uid_t(61311) << false;
    QTest::newRow("the set's writer's") << ::geteuid() << true;
}

// A mark beside the set tells of a crash only where a writer of the set may have made it:
// another user's file there is named, and no index is made again.
void TestLockDomains::plantedMarkIsNamed()
{
    QFETCH(uid_t, markOwner);
    QFETCH(bool, trusted);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 01777) == 0);
    const QString path = folder + QStringLiteral("/refs.ref");
    QList<QStringList> records;
    Refused::buildSet(path, 0, &records);
    if (QTest::currentTestFailed())
        return;
    for (const QString& suffix : Refused::suffixes)
        QVERIFY(::chmod(QFile::encodeName(makeFileName(path, suffix)).constData(), 0644) == 0);
    const QString mark = DataBase::besideMarkPath(path);
    QVERIFY(TestSupport::writeAll(mark, QByteArray()));
    QVERIFY(::chown(QFile::encodeName(mark).constData(), markOwner, gid_t(-1)) == 0);
    {
        auto reader = std::make_unique<DataBase>();
        reader->setDatabaseFileNames(path);
        QCOMPARE(reader->openDatabase(QIODevice::ReadOnly), 0);
        QCOMPARE(bool(reader->openNotes() & DataBase::OpenIndexMayBeStale), trusted);
    }
    auto db = Refused::openSet(path, false);
    QVERIFY(db && db->databaseWritable());
    QCOMPARE(bool(db->openNotes() & DataBase::OpenIndexRebuilt), trusted);
    QCOMPARE(bool(db->openNotes() & DataBase::OpenMarkUntrusted), !trusted);
    if (!trusted) {
        QCOMPARE(db->plantedMark().path, mark);
        QCOMPARE(db->plantedMark().owner, BesideFile::userName(markOwner));
        QVERIFY(db->plantedMark().why.contains(QStringLiteral("may not write")));
        db.reset();
        QVERIFY(QFileInfo::exists(mark));
    }
}

VORN_TEST_GUILESS_MAIN(TestLockDomains)
#include "tst_lockdomains.moc"
