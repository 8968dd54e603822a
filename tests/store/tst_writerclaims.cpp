#include "changefixture.h"
#include "database.h"
#include "datafilecheck.h"
#include "datafilecheckrun.h"
#include "filelocks.h"
#include "setidentity.h"
#include "setjournal.h"
#include "setwriter.h"
#include "testsupport.h"
#include "today.h"
#include "writerfixture.h"

#include <QDateTime>
#include <QDir>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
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

struct ThisMachine {
    ThisMachine()
    {
        SetWriter::setThisMachine(hereBoot, hereMachine);
        SetWriter::setThisBootTime(bootedAt);
        SetWriter::setThisPidSpace(hereSpace);
    }
    ~ThisMachine()
    {
        SetWriter::setThisMachine(QByteArray(), QByteArray());
        SetWriter::setThisBootTime(0);
        SetWriter::setThisPidSpace(0);
        FileLocks::setLockFailure(0);
    }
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

QString goFile;
int stopAt = 0;
int claimChecks = 0;

// Waits up to a minute for the file at path.
void awaitFile(const QString& path)
{
    for (int i = 0; i < 6000 && !QFileInfo::exists(path); ++i)
        ::usleep(10000);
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
    qputenv("HOME", QFile::encodeName(arguments.value(1)));
    SetWriter::setThisMachine(Claims::otherBoot, "5f0e1d2c3b4a59687766554433221100");
    FileLocks::setLockFailure(ENOLCK);
    auto db = Refused::openSet(arguments.value(0), false);
    if (!db || !db->databaseWritable())
        return 3;
    if (Refused::change(db.get(), 2, Refused::itemsWithPieces(0, 1500, u'c'))
        != DataBase::PutExisting)
        return 4;
    Claims::goFile = arguments.value(2);
    Claims::stopAt = arguments.value(3).toInt();
    SetJournal::setClaimWatch([]() {
        if (++Claims::claimChecks != Claims::stopAt)
            return;
        const char told = 1;
        (void)!::write(3, &told, 1);
        Claims::awaitFile(Claims::goFile);
    });
    const int result
        = Refused::change(db.get(), Refused::ChangedRecord, Claims::writersVersion());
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

class TestWriterClaims : public QObject
{
    Q_OBJECT

private slots:
    void init() { Today::set(QDate(2024, 5, 10)); }
    void cleanup() { Today::set(QDate()); }
    void writerRows_data();
    void writerRows();
    void blockKeepsOldForm();
    void thisBootAndSpaceAreKnown();
    void takeOverBeforeEachWrite();
};

void TestWriterClaims::writerRows_data()
{
    QTest::addColumn<QByteArray>("boot");
    QTest::addColumn<qint64>("since");
    QTest::addColumn<quint64>("space");
    QTest::addColumn<bool>("lockless");
    QTest::addColumn<bool>("asked"); // only read with the take-over offer; else a crash
    const qint64 after = Claims::bootedAt + 3600;
    const qint64 before = Claims::bootedAt - 86400;
    for (const bool lockless : { true, false }) {
        const char* locks = lockless ? "without locks" : "with locks";
        QTest::addRow("a clone: same machine id and host, its own boot, began after this boot, %s",
            locks)
            << Claims::otherBoot << after << quint64(0) << lockless << true;
        QTest::addRow("a clone whose writer began just before this boot, %s", locks)
            << Claims::otherBoot << Claims::bootedAt - 30 << quint64(0) << lockless << true;
        QTest::addRow("a container: this boot, another process-id space, %s", locks)
            << Claims::hereBoot << after << Claims::otherSpace << lockless << true;
        QTest::addRow("an earlier boot of this machine, %s", locks)
            << Claims::otherBoot << before << Claims::hereSpace << lockless << false;
        QTest::addRow("this boot and space, its process gone, %s", locks)
            << Claims::hereBoot << after << Claims::hereSpace << lockless << false;
        QTest::addRow("this boot, a block of an earlier version, its process gone, %s", locks)
            << Claims::hereBoot << after << quint64(0) << lockless << false;
    }
}

// The same user's writer, named with this machine's id and host name: taken over as a crash
// only where it surely ended (an earlier boot of this machine, or its process gone from this
// process-id space); a clone's or a container's writer may still write, and the set is only
// read until the user's word takes it over.
void TestWriterClaims::writerRows()
{
    QFETCH(QByteArray, boot);
    QFETCH(qint64, since);
    QFETCH(quint64, space);
    QFETCH(bool, lockless);
    QFETCH(bool, asked);
    const Claims::ThisMachine here;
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
    w.machine = Claims::hereMachine;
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
void TestWriterClaims::takeOverBeforeEachWrite()
{
    int stops = 0;
    int noted = 0;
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
            { path, writerHome, go, QString::number(stopAt) }, {}, &stopped);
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
            auto taker = std::make_unique<DataBase>();
            taker->setDatabaseFileNames(path);
            taker->setTakeOverWriter(true);
            QCOMPARE(taker->openDatabase(QIODevice::ReadWrite), 0);
            QVERIFY(taker->databaseWritable());
            taker->adjustRecordNumber(taker->expandVectors(0));
            taker->initializeloc();
            taker->setxloc();
            QCOMPARE(Refused::change(taker.get(), 4, Claims::takersVersion()),
                int(DataBase::PutExisting));
            QCOMPARE(Refused::storeNew(taker.get(), Claims::takersNew()), int(DataBase::PutNew));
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
        // Stopped after a write, the writer notes where it went for the check to name.
        const QString note = SetJournal::landedWritesPath(path);
        noted += QFileInfo::exists(note) ? 1 : 0;
        const DataFileCheckRun run = runDataFileCheck(path, QIODevice::ReadWrite, true,
            QIODevice::ReadWrite, path, dir.path());
        QVERIFY(run.checked);
        QCOMPARE(run.results, QVector<bool>(4, true));
        QVERIFY(!QFileInfo::exists(note));
    }
    qInfo("the save was stopped at each of its %d looks at the set, before and after each write; "
          "%d times after a write, noted",
        stops, noted);
    QVERIFY(noted >= 1);
    QVERIFY(stops >= 3);
}

VORN_TEST_GUILESS_MAIN(TestWriterClaims)
#include "tst_writerclaims.moc"
