#include "changefixture.h"
#include "database.h"
#include "filelocks.h"
#include "limitedwrites.h"
#include "setidentity.h"
#include "setjournal.h"
#include "setwriter.h"
#include "storefixture.h"
#include "testsupport.h"
#include "today.h"
#include "writerfixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// A writer without locks cut off or refused at its first writes: the set it leaves is whole,
// its owner is never left only reading it, and a refusal is never taken for a save.
namespace Cut
{

using WriterFixture::ownAs;
using WriterFixture::stateOf;

const uid_t owner = 61401;
const uid_t other = 61402;
const gid_t group = 61400;

} // namespace Cut

// Opens the set without locks and changes record 2; the kill-th write from the opening on
// ends the process (0: none). 0 when the change is saved, 5 when it is refused.
VORN_TEST_CHILD(breakwriter2_save)
{
    qputenv("HOME", QFile::encodeName(arguments.value(1)));
    FileLocks::setLockFailure(ENOLCK);
    const int kill = arguments.value(2).toInt();
    if (kill > 0)
        StoreFixture::killAtWriteNumber(kill);
    auto db = Refused::openSet(arguments.value(0), false);
    if (!db)
        return 3;
    if (!db->databaseWritable())
        return 4;
    if (Refused::change(db.get(), 2, Refused::itemsWithPieces(2, 0, u'k')) != DataBase::PutExisting)
        return 5;
    db.reset();
    return 0;
}

// Opens the set at arguments 0 without locks, as whoever runs it: 0 when it opens and only
// reads, with the files left as they were.
VORN_TEST_CHILD(breakwriter2_readonly)
{
    qputenv("HOME", QFile::encodeName(arguments.value(1)));
    FileLocks::setLockFailure(ENOLCK);
    const QString path = arguments.value(0);
    const QByteArrayList before = Refused::snapshot(path);
    {
        std::unique_ptr<DataBase> db(new DataBase);
        db->setDatabaseFileNames(path);
        if (db->openDatabase(QIODevice::ReadWrite) != 0)
            return 10;
        if (db->databaseWritable())
            return 11;
        db->adjustRecordNumber(db->expandVectors(0));
        db->initializeloc();
        db->setxloc();
        // A store on a set only read is refused, not done.
        if (Refused::change(db.get(), 2, Refused::itemsWithPieces(0, 1400, u'r'))
            == DataBase::PutExisting)
            return 12;
    }
    if (Refused::snapshot(path) != before)
        return 13;
    return 0;
}

// Without locks: opens the set, saves record 2, has its three files renamed to t.*, tries
// another save (refused: 6 when it is not) and is killed before it closes.
VORN_TEST_CHILD(breakwriter2_renamed)
{
    qputenv("HOME", QFile::encodeName(arguments.value(1)));
    FileLocks::setLockFailure(ENOLCK);
    const QString path = arguments.value(0);
    auto db = Refused::openSet(path, false);
    if (!db || !db->databaseWritable())
        return 3;
    if (Refused::change(db.get(), 2, Refused::itemsWithPieces(0, 1400, u'w'))
        != DataBase::PutExisting)
        return 4;
    const QString to = QFileInfo(path).absolutePath() + QStringLiteral("/t.ref");
    for (const QString& suffix : Refused::suffixes) {
        if (!QFile::rename(makeFileName(path, suffix), makeFileName(to, suffix)))
            return 5;
    }
    if (Refused::change(db.get(), 3, Refused::itemsWithPieces(3, 0, u'z')) == DataBase::PutExisting)
        return 6;
    if (!db->lastWriteFailure().contains(to))
        return 7;
    ::raise(SIGKILL);
    return 8;
}

// The owner's opening without locks beside a planted journal: 0 when it takes a store, or
// only reads and names the file beside the set; reports that file as a message names it.
VORN_TEST_CHILD(breakwriter2_planted)
{
    qputenv("HOME", QFile::encodeName(arguments.value(1)));
    FileLocks::setLockFailure(ENOLCK);
    auto db = Refused::openSet(arguments.value(0), false);
    if (!db)
        return 3;
    const BesideFile beside = db->fileBeside();
    TestSupport::reportToParent(
        (beside.path + QStringLiteral(" | ") + beside.owner + QStringLiteral(" | ") + beside.why
            + QStringLiteral(" | notes ") + QString::number(db->openNotes()))
            .toUtf8());
    if (db->databaseWritable())
        return Refused::change(db.get(), 2, Refused::itemsWithPieces(0, 1400, u'p'))
                == DataBase::PutExisting
            ? 0
            : 5;
    return beside.isNone() ? 6 : 0;
}

class TestBreakWriter2 : public QObject
{
    Q_OBJECT

private slots:
    void init() { Today::set(QDate(2024, 5, 10)); }
    void cleanup()
    {
        Today::set(QDate());
        FileLocks::setLockFailure(0);
    }
    void killBeforeEachWriteOfFirstSave();
    void readOnlyRecordsFile_data();
    void readOnlyRecordsFile();
    void shortRecordsFileUnderFileLimit();
    void renamedWhileOpenThenKilled();
    void journalPlantedByAnotherUser();
};

// The same user's program, without locks, killed before each of its writes from the
// opening through the first save's close: the next opening writes the set (its own gone
// process is a crash), finds every record as before or as changed, and leaves no writer.
void TestBreakWriter2::killBeforeEachWriteOfFirstSave()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ref"));
    const QString home = dir.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home));
    QList<QStringList> records;
    Refused::buildSet(path, 3, &records);
    if (QTest::currentTestFailed())
        return;
    const QByteArrayList start = Refused::snapshot(path);
    const QString journal = WriterFixture::journalOf(path);
    bool finished = false;
    int killed = 0;
    for (int kill = 1; kill < 200 && !finished; ++kill) {
        Refused::restore(path, start);
        QFile::remove(journal);
        QDir(home).removeRecursively();
        QVERIFY(QDir().mkpath(home));
        const int status
            = TestSupport::runChild("breakwriter2_save", { path, home, QString::number(kill) });
        finished = status == 0;
        killed += status == -1 ? 1 : 0;
        if (!finished)
            QVERIFY2(status != 3 && status != 4 && status != 5,
                qPrintable(QStringLiteral("kill %1: child %2").arg(kill).arg(status)));
        FileLocks::setLockFailure(ENOLCK);
        qputenv("HOME", QFile::encodeName(home));
        {
            std::unique_ptr<DataBase> db(new DataBase);
            db->setDatabaseFileNames(path);
            QCOMPARE(db->openDatabase(QIODevice::ReadWrite), 0);
            QVERIFY2(db->databaseWritable(),
                qPrintable(QStringLiteral("kill %1: notes %2").arg(kill).arg(db->openNotes())));
            QVERIFY(
                !(db->openNotes() & (DataBase::OpenWriterUnseen | DataBase::OpenLockedElsewhere)));
            db->adjustRecordNumber(db->expandVectors(0));
            db->initializeloc();
            db->setxloc();
            const QList<QStringList> now = Refused::readRecords(db.get());
            QCOMPARE(now.size(), records.size());
            for (int i = 0; i < records.size(); ++i) {
                if (i == 1 && now.at(i) != records.at(i))
                    QCOMPARE(now.at(i), Refused::storedOf(Refused::itemsWithPieces(2, 0, u'k')));
                else if (i != 1)
                    QCOMPARE(now.at(i), records.at(i));
            }
        }
        QVERIFY(!(Cut::stateOf(path) & SetIdentity::WriterSession));
        QVERIFY(!DataBase::heldForWriting(path));
        FileLocks::setLockFailure(0);
    }
    QVERIFY(finished);
    qInfo("killed before %d writes", killed);
    QVERIFY(killed > 3);
}

void TestBreakWriter2::readOnlyRecordsFile_data()
{
    QTest::addColumn<bool>("byOwner");
    QTest::newRow("its owner") << true;
    QTest::newRow("another user") << false;
}

// A records file of mode 0444, opened without locks by its owner or by another user: it is
// only read, nothing is written to any of the set's files, and a store is refused.
void TestBreakWriter2::readOnlyRecordsFile()
{
    if (::geteuid() != 0)
        QSKIP("acting as two users needs root");
    QFETCH(bool, byOwner);
    QTemporaryDir dir;
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString folder = dir.filePath(QStringLiteral("shared"));
    const QString home = dir.filePath(QStringLiteral("home"));
    for (const QString& made : { folder, home })
        QVERIFY(QDir().mkpath(made));
    const uid_t user = byOwner ? Cut::owner : Cut::other;
    QVERIFY(Cut::ownAs(home, user, Cut::group, 0700));
    const QString path = folder + QStringLiteral("/s.ref");
    QList<QStringList> records;
    Refused::buildSet(path, 3, &records);
    if (QTest::currentTestFailed())
        return;
    WriterFixture::shareSet(folder, path, Cut::owner, Cut::group, 0444);
    if (QTest::currentTestFailed())
        return;
    TestSupport::ChildOptions as;
    as.uid = int(user);
    as.gid = int(Cut::group);
    QCOMPARE(TestSupport::runChild("breakwriter2_readonly", { path, home }, as), 0);
    QVERIFY(!QFileInfo::exists(WriterFixture::journalOf(path)));
    QCOMPARE(Refused::readAllRecords(path), records);
}

// The first save's write of the writer's block under a file-size limit inside it (the
// write is cut short there): the save is refused with its reason, and the next opening by
// the same user writes the set, with its records as they were.
void TestBreakWriter2::shortRecordsFileUnderFileLimit()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 3, &records);
    if (QTest::currentTestFailed())
        return;
    FileLocks::setLockFailure(ENOLCK);
    bool refused = false;
    const int limited = runWithFileLimit(SetWriter::WriterAt + 100, [&]() -> int {
        auto db = Refused::openSet(path, false);
        if (!db || !db->databaseWritable())
            return 1;
        const int r = Refused::change(db.get(), 2, Refused::itemsWithPieces(0, 1400, u'f'));
        refused = r != DataBase::PutExisting;
        return refused && db->lastWriteFailure().isEmpty() ? 2 : 0;
    });
    QCOMPARE(limited, 0);
    QVERIFY(refused);
    {
        auto db = Refused::openSet(path, false);
        QVERIFY(db);
        QVERIFY2(db->databaseWritable(), qPrintable(QString::number(db->openNotes())));
        QCOMPARE(Refused::readRecords(db.get()), records);
        QCOMPARE(Refused::change(db.get(), 2, Refused::itemsWithPieces(0, 1400, u'g')),
            int(DataBase::PutExisting));
    }
    FileLocks::setLockFailure(0);
    QVERIFY(!(Cut::stateOf(path) & SetIdentity::WriterSession));
}

// A writer without locks whose set was renamed while it was open, its save refused, then
// killed: the set opened by its new name by the same user shows every record as saved and,
// once what the opening names is done, takes saves again.
void TestBreakWriter2::renamedWhileOpenThenKilled()
{
    QTemporaryDir dir;
    const QString path = QFileInfo(dir.path()).canonicalFilePath() + QStringLiteral("/s.ref");
    const QString to = QFileInfo(dir.path()).canonicalFilePath() + QStringLiteral("/t.ref");
    const QString home = dir.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home));
    QList<QStringList> records;
    Refused::buildSet(path, 3, &records);
    if (QTest::currentTestFailed())
        return;
    const int status = TestSupport::runChild("breakwriter2_renamed", { path, home });
    QCOMPARE(status, -1); // killed
    records[1] = Refused::storedOf(Refused::itemsWithPieces(0, 1400, u'w'));
    qputenv("HOME", QFile::encodeName(home));
    FileLocks::setLockFailure(ENOLCK);
    std::unique_ptr<DataBase> db(new DataBase);
    db->setDatabaseFileNames(to);
    QCOMPARE(db->openDatabase(QIODevice::ReadWrite), 0);
    QVERIFY(!(db->openNotes() & (DataBase::OpenWriterUnseen | DataBase::OpenLockedElsewhere)));
    if (!db->databaseWritable()) {
        // The user's word (the journal is missing) is the way out.
        QVERIFY2(db->openNotes() & DataBase::OpenJournalMissing,
            qPrintable(QString::number(db->openNotes())));
        QCOMPARE(db->missingJournal(), SetJournal::journalPaths(to).first());
        db.reset(new DataBase);
        db->setDatabaseFileNames(to);
        db->setAcceptMissingJournal(true);
        QCOMPARE(db->openDatabase(QIODevice::ReadWrite), 0);
        QVERIFY(db->databaseWritable());
    }
    db->adjustRecordNumber(db->expandVectors(0));
    db->initializeloc();
    db->setxloc();
    QCOMPARE(Refused::readRecords(db.get()), records);
    QCOMPARE(Refused::change(db.get(), 3, Refused::itemsWithPieces(3, 0, u'z')),
        int(DataBase::PutExisting));
    db.reset();
    QVERIFY(!(Cut::stateOf(to) & SetIdentity::WriterSession));
}

// Another user's file, no journal, in the journal's place beside a set without locks, in
// the owner's folder: the owner's opening either writes the set or only reads it naming the
// file; the set's other records are as they were.
void TestBreakWriter2::journalPlantedByAnotherUser()
{
    if (::geteuid() != 0)
        QSKIP("acting as two users needs root");
    QTemporaryDir dir;
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString folder = dir.filePath(QStringLiteral("shared"));
    const QString home = dir.filePath(QStringLiteral("home"));
    for (const QString& made : { folder, home })
        QVERIFY(QDir().mkpath(made));
    QVERIFY(Cut::ownAs(home, Cut::owner, Cut::group, 0700));
    const QString path = folder + QStringLiteral("/s.ref");
    QList<QStringList> records;
    Refused::buildSet(path, 3, &records);
    if (QTest::currentTestFailed())
        return;
    WriterFixture::shareSet(folder, path, Cut::owner, Cut::group);
    if (QTest::currentTestFailed())
        return;
    const QString journal = WriterFixture::journalOf(path);
    QVERIFY(TestSupport::writeAll(journal, QByteArray("not a journal\n")));
    QVERIFY(Cut::ownAs(journal, Cut::other, Cut::group, 0644));
    TestSupport::ChildOptions as;
    as.uid = int(Cut::owner);
    as.gid = int(Cut::group);
    QByteArray report;
    const int status
        = TestSupport::runChildReporting("breakwriter2_planted", { path, home }, &report, as);
    QVERIFY2(status == 0, report.constData());
    if (!report.startsWith(" |"))
        QVERIFY2(report.contains(QFile::encodeName(journal)) && report.contains("61402"),
            report.constData());
    QList<QStringList> after = Refused::readAllRecords(path);
    QCOMPARE(after.size(), records.size());
    after[1] = records.at(1);
    QCOMPARE(after, records);
}

VORN_TEST_GUILESS_MAIN(TestBreakWriter2)
#include "tst_breakwriter2.moc"
