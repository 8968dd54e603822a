#include "changefixture.h"
#include "database.h"
#include "disktrace.h"
#include "filelocks.h"
#include "savefilecommit.h"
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
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Who writes a set where the file system keeps no locks: the set's own state names its
// writer, and every opener of every user reads it there.
namespace Writers
{

using WriterFixture::holdInChange;
using WriterFixture::journalOf;
using WriterFixture::otherHost;
using WriterFixture::ownAs;
using WriterFixture::plantWriter;
using WriterFixture::stateOf;
using WriterFixture::writerIn;

// Users without entries in the user database who share the set's group.
const uid_t owner = 61301;
const uid_t member = 61302;
const gid_t group = 61300;

const tagDataItems& newVersion()
{
    static const tagDataItems items = Refused::itemsWithPieces(3, 0, u'n');
    return items;
}

} // namespace Writers

// The owner's program, without locks, in a change of the set's record 8: held there (fd 3
// told) until it is killed.
VORN_TEST_CHILD(writerstate_owner)
{
    qputenv("HOME", QFile::encodeName(arguments.value(1)));
    ::umask(002);
    FileLocks::setLockFailure(ENOLCK);
    auto db = Refused::openSet(arguments.value(0), false);
    if (!db || !db->databaseWritable())
        return 3;
    Writers::holdInChange();
    Refused::change(db.get(), Refused::ChangedRecord, Writers::newVersion());
    return 4; // never reached: held in the change
}

// Another group member's opening during the owner's change: read-only, naming the owner's
// process, its journal left unplayed; the user's word does not take over a writer that runs.
VORN_TEST_CHILD(writerstate_member)
{
    qputenv("HOME", QFile::encodeName(arguments.value(1)));
    ::umask(002);
    FileLocks::setLockFailure(ENOLCK);
    const QString path = arguments.value(0);
    const quint32 ownerPid = arguments.value(2).toUInt();
    const QByteArray journal = TestSupport::readAll(Writers::journalOf(path));
    for (const bool word : { false, true }) {
        std::unique_ptr<DataBase> db(new DataBase);
        db->setDatabaseFileNames(path);
        db->setTakeOverWriter(word);
        if (db->openDatabase(QIODevice::ReadWrite) != 0)
            return 10;
        if (db->databaseWritable())
            return 11;
        if (!(db->openNotes() & DataBase::OpenLockedElsewhere)
            || (db->openNotes() & (DataBase::OpenWriterUnseen | DataBase::OpenChangeTakenBack)))
            return 12;
        const SetWriter w = db->writerElsewhere();
        if (w.uid != Writers::owner || w.pid != ownerPid
            || !w.describe().contains(QStringLiteral("process %1").arg(ownerPid)))
            return 13;
    }
    if (TestSupport::readAll(Writers::journalOf(path)) != journal
        || !SetJournal::pending({ Writers::journalOf(path) }))
        return 14;
    return 0;
}

// The member after the owner's program was killed: its process is gone, but it was another
// user's, so the set is only read until the member's word takes it over; then the change is
// put back and the member stores three records.
VORN_TEST_CHILD(writerstate_takeover)
{
    qputenv("HOME", QFile::encodeName(arguments.value(1)));
    ::umask(002);
    FileLocks::setLockFailure(ENOLCK);
    const QString path = arguments.value(0);
    {
        std::unique_ptr<DataBase> db(new DataBase);
        db->setDatabaseFileNames(path);
        if (db->openDatabase(QIODevice::ReadWrite) != 0)
            return 20;
        if (db->databaseWritable() || !(db->openNotes() & DataBase::OpenWriterUnseen)
            || (db->openNotes() & DataBase::OpenChangeTakenBack))
            return 21;
        if (db->writerElsewhere().uid != Writers::owner)
            return 22;
    }
    auto db = std::make_unique<DataBase>();
    db->setDatabaseFileNames(path);
    db->setTakeOverWriter(true);
    if (db->openDatabase(QIODevice::ReadWrite) != 0 || !db->databaseWritable())
        return 23;
    // The index, the owner's in a folder with the sticky bit, is made again all the same.
    if (!(db->openNotes() & DataBase::OpenChangeTakenBack)
        || !(db->openNotes() & DataBase::OpenIndexRebuilt)
        || (db->openNotes() & DataBase::OpenIndexRebuildFailed))
        return 24;
    db->adjustRecordNumber(db->expandVectors(0));
    db->initializeloc();
    db->setxloc();
    for (QChar letter : { u'x', u'y', u'z' }) {
        if (Refused::storeNew(db.get(), Refused::itemsWithPieces(0, 1400, letter))
            != DataBase::PutNew)
            return 25;
    }
    if (Writers::writerIn(path).uid != Writers::member)
        return 26;
    return 0;
}

class TestWriterState : public QObject
{
    Q_OBJECT

private slots:
    void init() { Today::set(QDate(2024, 5, 10)); }
    void cleanup()
    {
        Today::set(QDate());
        FileLocks::setLockFailure(0);
        DiskTrace::setListener(nullptr);
    }
    void twoUsersWithoutLocks();
    void sameUserWithGoneProcessRebuilds();
    void sessionNamesItsWriter_data();
    void sessionNamesItsWriter();
    void writerOfAnotherHost_data();
    void writerOfAnotherHost();
    void writerThatBeganSinceOpeningKeepsSet();
    void liveWriterOfThisProcess();
};

// Two users of one group, a shared 664 set in a 3775 folder, no locks: the member's opening
// during the owner's change is read-only and names the owner; once the owner's program is
// killed, the member's word takes the set over and the owner's change is put back whole.
void TestWriterState::twoUsersWithoutLocks()
{
    if (::geteuid() != 0)
        QSKIP("acting as two users needs root");
    QTemporaryDir dir;
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString folder = dir.filePath(QStringLiteral("shared"));
    const QString ownerHome = dir.filePath(QStringLiteral("home-owner"));
    const QString memberHome = dir.filePath(QStringLiteral("home-member"));
    for (const QString& made : { folder, ownerHome, memberHome })
        QVERIFY(QDir().mkpath(made));
    QVERIFY(Writers::ownAs(ownerHome, Writers::owner, Writers::group, 0700));
    QVERIFY(Writers::ownAs(memberHome, Writers::member, Writers::group, 0700));
    const QString path = folder + QStringLiteral("/s.ref");
    QList<QStringList> records;
    Refused::buildSet(path, 3, &records);
    if (QTest::currentTestFailed())
        return;
    WriterFixture::shareSet(folder, path, Writers::owner, Writers::group);
    if (QTest::currentTestFailed())
        return;

    TestSupport::ChildOptions asOwner;
    asOwner.uid = int(Writers::owner);
    asOwner.gid = int(Writers::group);
    bool inChange = false;
    const qint64 writer = WriterFixture::startToldChild(
        "writerstate_owner", { path, ownerHome }, asOwner, &inChange);
    QVERIFY(writer > 0);
    if (!inChange) {
        ::kill(pid_t(writer), SIGKILL);
        TestSupport::waitChild(writer);
        QFAIL("the owner's program did not reach its change");
    }
    QVERIFY(SetJournal::pending({ Writers::journalOf(path) }));
    QCOMPARE(Writers::writerIn(path).uid, quint32(Writers::owner));
    QCOMPARE(Writers::writerIn(path).pid, quint32(writer));
    QVERIFY(Writers::writerIn(path).flags & SetWriter::Lockless);

    TestSupport::ChildOptions asMember;
    asMember.uid = int(Writers::member);
    asMember.gid = int(Writers::group);
    const int during = TestSupport::runChild(
        "writerstate_member", { path, memberHome, QString::number(writer) }, asMember);
    ::kill(pid_t(writer), SIGKILL);
    const int status = TestSupport::waitChild(writer);
    QCOMPARE(during, 0);
    QVERIFY(WIFSIGNALED(status));

    QCOMPARE(TestSupport::runChild("writerstate_takeover", { path, memberHome }, asMember), 0);
    QVERIFY(!SetJournal::pending({ Writers::journalOf(path) }));
    const QList<QStringList> after = Refused::readAllRecords(path);
    QCOMPARE(after.size(), records.size() + 3);
    QCOMPARE(after.mid(0, records.size()), records);
    QCOMPARE(after.at(records.size()).value(2), QStringLiteral("A title of x"));
    QVERIFY(!(Writers::stateOf(path) & SetIdentity::WriterSession));
}

// The same user on the same host, the writer's process gone: a crash, as before. The change
// is put back and the index made again at once, without asking.
void TestWriterState::sameUserWithGoneProcessRebuilds()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 3, &records);
    if (QTest::currentTestFailed())
        return;
    bool inChange = false;
    const qint64 writer = WriterFixture::startToldChild(
        "writerstate_owner", { path, qEnvironmentVariable("HOME") }, {}, &inChange);
    QVERIFY(writer > 0);
    ::kill(pid_t(writer), SIGKILL);
    TestSupport::waitChild(writer);
    QVERIFY(inChange);
    QVERIFY(SetJournal::pending({ Writers::journalOf(path) }));
    QCOMPARE(Writers::writerIn(path).pid, quint32(writer));
    FileLocks::setLockFailure(ENOLCK);
    auto db = Refused::openSet(path, false);
    QVERIFY(db);
    QVERIFY(db->databaseWritable());
    QVERIFY(!(db->openNotes() & (DataBase::OpenWriterUnseen | DataBase::OpenLockedElsewhere)));
    QVERIFY(db->openNotes() & DataBase::OpenChangeTakenBack);
    QVERIFY(db->openNotes() & DataBase::OpenIndexRebuilt);
    QCOMPARE(Refused::readRecords(db.get()), records);
}

void TestWriterState::sessionNamesItsWriter_data()
{
    QTest::addColumn<bool>("lockless");
    QTest::newRow("with locks") << false;
    QTest::newRow("without locks") << true;
}

// The session's first write names its writer in the set, in the state block's sector; a
// clean close says that no writer has it, and a session that only reads names none.
void TestWriterState::sessionNamesItsWriter()
{
    QFETCH(bool, lockless);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 1, &records);
    if (QTest::currentTestFailed())
        return;
    if (lockless)
        FileLocks::setLockFailure(ENOLCK);
    const QByteArray before = TestSupport::readAll(path);
    {
        auto reader = Refused::openSet(path, false);
        QVERIFY(reader && reader->databaseWritable());
    }
    QCOMPARE(TestSupport::readAll(path), before);
    auto db = Refused::openSet(path, false);
    QVERIFY(db);
    const qint64 since = QDateTime::currentSecsSinceEpoch();
    QCOMPARE(Refused::change(db.get(), 2, Refused::itemsWithPieces(0, 1400, u'w')),
        int(DataBase::PutExisting));
    QVERIFY(Writers::stateOf(path) & SetIdentity::WriterSession);
    const SetWriter w = Writers::writerIn(path);
    QVERIFY(w.isValid());
    QCOMPARE(w.uid, quint32(::geteuid()));
    QCOMPARE(w.pid, quint32(::getpid()));
    QCOMPARE(w.host, QSysInfo::machineHostName());
    QCOMPARE(w.boot, SetWriter::bootId());
    QVERIFY(qAbs(w.since - since) <= 5);
    QCOMPARE(bool(w.flags & SetWriter::Lockless), lockless);
    QCOMPARE(w.state(), SetWriter::ThisProcess);
    QVERIFY(DataBase::heldForWriting(path));
    db.reset();
    QVERIFY(!(Writers::stateOf(path) & SetIdentity::WriterSession));
    QVERIFY(!DataBase::heldForWriting(path));
    // The blocks lie in bytes of record 0 that nothing else writes: those around them are
    // as they were.
    const QByteArray after = TestSupport::readAll(path);
    const int headerEnd = 156;
    QCOMPARE(after.mid(headerEnd, int(SetIdentity::IdentityAt) - headerEnd),
        before.mid(headerEnd, int(SetIdentity::IdentityAt) - headerEnd));
    QCOMPARE(after.mid(int(SetWriter::WriterEnd), RefRecordLength - int(SetWriter::WriterEnd)),
        before.mid(int(SetWriter::WriterEnd), RefRecordLength - int(SetWriter::WriterEnd)));
}

void TestWriterState::writerOfAnotherHost_data()
{
    QTest::addColumn<bool>("writerLockless"); // the writer held no lock
    QTest::addColumn<bool>("openerLockless");
    QTest::addColumn<bool>("unseen"); // only read, unless the user takes it over
    QTest::newRow("neither has locks") << true << true << true;
    QTest::newRow("the writer had none, the opener has") << true << false << true;
    QTest::newRow("the writer had a lock, the opener none") << false << true << true;
    // Another host's lock may not reach this one (a share mounted with local locks only):
    // a lock granted here does not outrank the block.
    QTest::newRow("both have locks: still asked") << false << false << true;
}

// A set left open for writing by a program of another host: whether it still writes cannot
// be seen here. Without locks on either side the set is only read, named by its writer,
// until the user's word takes it over; where both sides lock too, since the free lock here
// may be only this host's.
void TestWriterState::writerOfAnotherHost()
{
    QFETCH(bool, writerLockless);
    QFETCH(bool, openerLockless);
    QFETCH(bool, unseen);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 1, &records);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(Writers::plantWriter(path, Writers::otherHost(writerLockless)));
    if (openerLockless)
        FileLocks::setLockFailure(ENOLCK);
    QCOMPARE(DataBase::heldForWriting(path), unseen);
    {
        auto db = Refused::openSet(path, false);
        QVERIFY(db);
        QCOMPARE(db->databaseWritable(), !unseen);
        QCOMPARE(bool(db->openNotes() & DataBase::OpenWriterUnseen), unseen);
        QCOMPARE(bool(db->openNotes() & DataBase::OpenIndexRebuilt), !unseen);
        if (unseen) {
            QCOMPARE(db->writerElsewhere().host, QStringLiteral("elsewhere.example"));
            QVERIFY(db->writerElsewhere().describe().startsWith(
                QStringLiteral("colleague on elsewhere.example (process 77) since 2024-05-09")));
        }
        QCOMPARE(Refused::readRecords(db.get()), records);
    }
    if (!unseen)
        return;
    std::unique_ptr<DataBase> db(new DataBase);
    db->setDatabaseFileNames(path);
    db->setTakeOverWriter(true);
    QCOMPARE(db->openDatabase(QIODevice::ReadWrite), 0);
    QVERIFY(db->databaseWritable());
    QVERIFY(db->openNotes() & DataBase::OpenIndexRebuilt);
    db->adjustRecordNumber(db->expandVectors(0));
    db->initializeloc();
    db->setxloc();
    QCOMPARE(Refused::change(db.get(), 2, Refused::itemsWithPieces(0, 1400, u't')),
        int(DataBase::PutExisting));
    QCOMPARE(Writers::writerIn(path).pid, quint32(::getpid()));
    db.reset();
    // The word is for one opening: the next one has no writer to take over.
    auto again = Refused::openSet(path, false);
    QVERIFY(again && again->databaseWritable());
    QCOMPARE(again->openNotes() & DataBase::OpenWriterUnseen, 0);
}

// A writer of another host that began writing after this opening (no lock kept it out):
// this session's first write sees it in the set, writes nothing and names it.
void TestWriterState::writerThatBeganSinceOpeningKeepsSet()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 1, &records);
    if (QTest::currentTestFailed())
        return;
    FileLocks::setLockFailure(ENOLCK);
    auto db = Refused::openSet(path, false);
    QVERIFY(db && db->databaseWritable());
    QVERIFY(Writers::plantWriter(path, Writers::otherHost(true)));
    const QByteArrayList before = Refused::snapshot(path);
    QCOMPARE(Refused::change(db.get(), 2, Refused::itemsWithPieces(0, 1400, u'w')),
        int(DataBase::PutWriteFailed));
    QVERIFY2(db->lastWriteFailure().startsWith(path + QStringLiteral(": another program")),
        qPrintable(db->lastWriteFailure()));
    QVERIFY(db->lastWriteFailure().contains(QStringLiteral("colleague on elsewhere.example")));
    QCOMPARE(Refused::snapshot(path), before);
    // The other writer's journal is neither taken nor removed, nor its session.
    QVERIFY(QFileInfo::exists(Writers::journalOf(path)));
    db.reset();
    QVERIFY(QFileInfo::exists(Writers::journalOf(path)));
    QCOMPARE(Refused::snapshot(path), before);
    QCOMPARE(Writers::writerIn(path).host, QStringLiteral("elsewhere.example"));
}

// Two stores of this process without locks: the second is kept out by the session the set
// names even when the settings folder keeps no mark; once the first closes, the set is free.
void TestWriterState::liveWriterOfThisProcess()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 1, &records);
    if (QTest::currentTestFailed())
        return;
    FileLocks::setLockFailure(ENOLCK);
    auto first = Refused::openSet(path, false);
    QVERIFY(first && first->databaseWritable());
    QCOMPARE(Refused::change(first.get(), 2, Refused::itemsWithPieces(0, 1400, u'w')),
        int(DataBase::PutExisting));
    // What the settings folder says does not count between users: without it the set still
    // names its writer.
    QVERIFY(QFile::remove(DataBase::openMarkPath(path)));
    {
        auto second = Refused::openSet(path, false);
        QVERIFY(second);
        QVERIFY(!second->databaseWritable());
        QVERIFY(second->openNotes() & DataBase::OpenLockedElsewhere);
        QCOMPARE(second->writerElsewhere().pid, quint32(::getpid()));
    }
    first.reset();
    auto third = Refused::openSet(path, false);
    QVERIFY(third && third->databaseWritable());
    QCOMPARE(third->openNotes() & (DataBase::OpenLockedElsewhere | DataBase::OpenIndexRebuilt), 0);
}

VORN_TEST_GUILESS_MAIN(TestWriterState)
#include "tst_writerstate.moc"
