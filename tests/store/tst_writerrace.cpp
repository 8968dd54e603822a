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
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Two writers of one set where the file system keeps no locks, each looking at the set at a
// moment the other has not yet named itself there: whichever comes second writes nothing,
// and nothing of the first one's is undone or taken from it.
namespace Racing
{

using WriterFixture::holdInChange;
using WriterFixture::journalOf;
using WriterFixture::otherHost;
using WriterFixture::stateOf;
using WriterFixture::writerIn;

// A settings folder of the writer's own, so that no mark in a shared one tells the two apart:
// only the set does, as for two users.
QString homeFor(const QTemporaryDir& dir, const QString& name)
{
    const QString home = dir.filePath(name);
    return QDir().mkpath(home) ? home : QString();
}

std::unique_ptr<DataBase> openWithoutLocks(const QString& path)
{
    FileLocks::setLockFailure(ENOLCK);
    return Refused::openSet(path, false);
}

} // namespace Racing

// Another writer without locks, with a settings folder of its own: opens the set, stores two
// records and closes it. Arguments: the records file, the settings folder.
VORN_TEST_CHILD(writerrace_comeandgo)
{
    qputenv("HOME", QFile::encodeName(arguments.value(1)));
    auto db = Racing::openWithoutLocks(arguments.value(0));
    if (!db || !db->databaseWritable())
        return 2;
    for (QChar letter : { u'p', u'q' }) {
        if (Refused::storeNew(db.get(), Refused::itemsWithPieces(1, 0, letter)) != DataBase::PutNew)
            return 3;
    }
    return 0;
}

// Another writer without locks, held in a change of record 8 until it is killed (fd 3 told).
VORN_TEST_CHILD(writerrace_held)
{
    qputenv("HOME", QFile::encodeName(arguments.value(1)));
    auto db = Racing::openWithoutLocks(arguments.value(0));
    if (!db || !db->databaseWritable())
        return 2;
    Racing::holdInChange();
    Refused::change(db.get(), Refused::ChangedRecord, Refused::itemsWithPieces(3, 0, u'n'));
    return 4;
}

// Another writer without locks that opens the set (making its index again, as a set left
// with its index not whole asks) and then holds it open, idle, until it is killed (fd 3 told).
VORN_TEST_CHILD(writerrace_opened)
{
    qputenv("HOME", QFile::encodeName(arguments.value(1)));
    auto db = Racing::openWithoutLocks(arguments.value(0));
    if (!db || !db->databaseWritable() || !(db->openNotes() & DataBase::OpenIndexRebuilt))
        return 2;
    WriterFixture::tellAndWait();
}

class TestWriterRace : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Today::set(QDate(2024, 5, 10));
        setSyncOverride([](int) { return true; });
    }
    void cleanup()
    {
        Today::set(QDate());
        setSyncOverride(nullptr);
        FileLocks::setLockFailure(0);
        DiskTrace::setListener(nullptr);
    }
    void writerCameAndWentSinceOpening();
    void journalMadeSinceOpening();
    void anotherWriterNamedSinceFirstWrite();
    void changeOfWriterThatBeganMeanwhileIsNotPlayed();
    void openingThatMustWriteClaimsFirst();
};

// Opened for writing, then another writer stores and closes before this session's first
// save: what this session holds of the set is out of date, so it writes nothing, now or
// later, and the other's records stay.
void TestWriterRace::writerCameAndWentSinceOpening()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 3, &records);
    if (QTest::currentTestFailed())
        return;
    auto db = Racing::openWithoutLocks(path);
    QVERIFY(db && db->databaseWritable());
    QCOMPARE(TestSupport::runChild(
                 "writerrace_comeandgo", { path, Racing::homeFor(dir, QStringLiteral("other")) }),
        0);
    const QList<QStringList> theirs = Refused::readAllRecords(path);
    QCOMPARE(theirs.size(), records.size() + 2);
    for (int attempt = 0; attempt < 2; ++attempt) {
        QVERIFY(!DataBase::isStored(Refused::change(
            db.get(), Refused::ChangedRecord, Refused::itemsWithPieces(2, 0, u'z'))));
        QVERIFY2(db->lastWriteFailure().contains(QStringLiteral("wrote it since it was opened")),
            qPrintable(db->lastWriteFailure()));
    }
    db.reset();
    QCOMPARE(Refused::readAllRecords(path), theirs);
    QCOMPARE(Racing::stateOf(path) & SetIdentity::WriterSession, 0u);
}

// A journal at the journal's name that the opening did not see is another writer's claim,
// made before it names itself in the set: this session makes none, removes none, and writes
// nothing.
void TestWriterRace::journalMadeSinceOpening()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 3, &records);
    if (QTest::currentTestFailed())
        return;
    auto db = Racing::openWithoutLocks(path);
    QVERIFY(db && db->databaseWritable());
    const QString journal = Racing::journalOf(path);
    QVERIFY(!QFileInfo::exists(journal));
    QVERIFY(TestSupport::writeAll(journal, QByteArray()));
    struct stat before = {};
    QCOMPARE(::stat(QFile::encodeName(journal).constData(), &before), 0);
    QVERIFY(!DataBase::isStored(
        Refused::change(db.get(), Refused::ChangedRecord, Refused::itemsWithPieces(2, 0, u'z'))));
    QVERIFY2(db->lastWriteFailure().contains(journal)
            && db->lastWriteFailure().contains(QStringLiteral("another program began writing")),
        qPrintable(db->lastWriteFailure()));
    QVERIFY(!(Racing::stateOf(path) & SetIdentity::WriterSession));
    db.reset();
    struct stat after = {};
    QCOMPARE(::stat(QFile::encodeName(journal).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(Refused::readAllRecords(path), records);
}

// Both wrote their names, the other one last: this session's next change is refused, and its
// close leaves the set naming the other writer.
void TestWriterRace::anotherWriterNamedSinceFirstWrite()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 3, &records);
    if (QTest::currentTestFailed())
        return;
    auto db = Racing::openWithoutLocks(path);
    QVERIFY(db && db->databaseWritable());
    QCOMPARE(Refused::change(db.get(), 2, Refused::itemsWithPieces(0, 1400, u'w')),
        int(DataBase::PutExisting));
    QCOMPARE(Racing::writerIn(path).pid, quint32(::getpid()));
    const QList<QStringList> written = Refused::readAllRecords(path);
    SetIdentity id;
    QVERIFY(SetIdentity::readFile(path, &id));
    const QByteArray block = Racing::otherHost().block(id.id);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(fd >= 0);
    QCOMPARE(::pwrite(fd, block.constData(), size_t(block.size()), SetWriter::WriterAt),
        ssize_t(block.size()));
    ::close(fd);
    for (int attempt = 0; attempt < 2; ++attempt) {
        QVERIFY(!DataBase::isStored(Refused::change(
            db.get(), Refused::ChangedRecord, Refused::itemsWithPieces(2, 0, u'z'))));
        QVERIFY2(db->lastWriteFailure().contains(QStringLiteral("colleague on elsewhere.example")),
            qPrintable(db->lastWriteFailure()));
    }
    db.reset();
    QVERIFY(Racing::stateOf(path) & SetIdentity::WriterSession);
    QCOMPARE(Racing::writerIn(path).session, Racing::otherHost().session);
    QCOMPARE(Refused::readAllRecords(path), written);
}

// The opening looked at the set before another writer named itself there, and that writer's
// change is under way when the opening comes to play journals: the change is not played back
// (its writer still runs), and the set opens read-only naming it.
void TestWriterRace::changeOfWriterThatBeganMeanwhileIsNotPlayed()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 3, &records);
    if (QTest::currentTestFailed())
        return;
    const QString otherHome = Racing::homeFor(dir, QStringLiteral("other"));
    qint64 writer = -1;
    bool inChange = false;
    // The opening's mark, in this process's own settings folder, is written after its look
    // at the set and before it plays journals: the other writer begins then.
    DiskTrace::setListener([&](const DiskTrace::Op& op) {
        if (writer >= 0 || op.kind != DiskTrace::FolderSync)
            return;
        writer
            = WriterFixture::startToldChild("writerrace_held", { path, otherHome }, {}, &inChange);
    });
    auto db = Racing::openWithoutLocks(path);
    DiskTrace::setListener(nullptr);
    const QByteArray journal = TestSupport::readAll(Racing::journalOf(path));
    const bool pending = SetJournal::pending({ Racing::journalOf(path) });
    if (writer > 0) {
        ::kill(pid_t(writer), SIGKILL);
        TestSupport::waitChild(writer);
    }
    QVERIFY(writer > 0);
    QVERIFY(inChange);
    QVERIFY(db);
    QVERIFY(!db->databaseWritable());
    QVERIFY(db->openNotes() & DataBase::OpenLockedElsewhere);
    QCOMPARE(db->openNotes() & DataBase::OpenChangeTakenBack, 0);
    QCOMPARE(db->writerElsewhere().pid, quint32(writer));
    QVERIFY(pending);
    QVERIFY(!journal.isEmpty());
    db.reset();
    // Its writer gone, the next opening puts the change back: every record as before.
    auto again = Racing::openWithoutLocks(path);
    QVERIFY(again && again->databaseWritable());
    QVERIFY(again->openNotes() & DataBase::OpenChangeTakenBack);
    again.reset();
    QCOMPARE(Refused::readAllRecords(path), records);
}

// A set whose index is to be made again, opened by two writers at once: the one that names
// itself in the set first makes the index; the other, finding it named when it comes to write,
// writes nothing (no index, no mended header) and opens the set read-only, naming it.
void TestWriterRace::openingThatMustWriteClaimsFirst()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 3, &records);
    if (QTest::currentTestFailed())
        return;
    SetIdentity id;
    quint32 flags = 0;
    QVERIFY(SetIdentity::readFile(path, &id, &flags));
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(fd >= 0);
    QVERIFY(SetIdentity::writeState(fd, id.id, flags | SetIdentity::IndexRemake));
    ::close(fd);
    const QString otherHome = Racing::homeFor(dir, QStringLiteral("other"));
    const QString index = makeFileName(path, QStringLiteral(".idx"));
    qint64 writer = -1;
    bool opened = false;
    QByteArray indexAfterOther;
    DiskTrace::setListener([&](const DiskTrace::Op& op) {
        if (writer >= 0 || op.kind != DiskTrace::FolderSync)
            return;
        writer
            = WriterFixture::startToldChild("writerrace_opened", { path, otherHome }, {}, &opened);
        indexAfterOther = TestSupport::readAll(index);
    });
    auto db = Racing::openWithoutLocks(path);
    DiskTrace::setListener(nullptr);
    const QByteArray indexNow = TestSupport::readAll(index);
    const SetWriter named = Racing::writerIn(path);
    if (writer > 0) {
        ::kill(pid_t(writer), SIGKILL);
        TestSupport::waitChild(writer);
    }
    QVERIFY(writer > 0);
    QVERIFY(opened);
    QVERIFY(db);
    QVERIFY(!db->databaseWritable());
    QVERIFY(db->openNotes() & DataBase::OpenLockedElsewhere);
    QCOMPARE(db->openNotes() & DataBase::OpenIndexRebuilt, 0);
    QCOMPARE(db->writerElsewhere().pid, quint32(writer));
    QCOMPARE(named.pid, quint32(writer));
    QCOMPARE(indexNow, indexAfterOther);
    db.reset();
    QCOMPARE(Refused::readAllRecords(path), records);
}

VORN_TEST_GUILESS_MAIN(TestWriterRace)
#include "tst_writerrace.moc"
