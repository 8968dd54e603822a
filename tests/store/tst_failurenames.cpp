#include "changefixture.h"
#include "database.h"
#include "datafile.h"
#include "disktrace.h"
#include "savefilecommit.h"
#include "setidentity.h"
#include "setjournal.h"
#include "testsupport.h"
#include "today.h"

#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cstring>

// Every write the store refuses names its file and the system's reason: the set's state
// block, the journal's header, the data files, and the state written at a clean close.
namespace Failures
{

int writesLeft = 0;

// Fails the n-th write (counted from when set), as a disk that refuses one write.
bool failFromHere()
{
    return --writesLeft == 0;
}

// The save: record 8 with other authors (so that its index keys change) and two overflow
// records of new text.
tagDataItems saved()
{
    tagDataItems items = Refused::itemsWithPieces(2, 0, u'z');
    items.item[1] = QStringLiteral("Brown A, Green B");
    return items;
}

void failWritesFrom(int n, int error)
{
    writesLeft = n;
    DataFile::setWriteFailure(failFromHere, error);
}

void writeNormally()
{
    DataFile::setWriteFailure(nullptr, EIO);
}

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace Failures

class TestFailureNames : public QObject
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
        Failures::writeNormally();
        setSyncOverride(nullptr);
    }
    void refusedSaveNamesItsFile_data();
    void refusedSaveNamesItsFile();
    void failedSyncNamesItsFile();
    void stateAtCloseIsTold();
};

void TestFailureNames::refusedSaveNamesItsFile_data()
{
    QTest::addColumn<bool>("firstOfSession"); // the save is the session's first write
    QTest::addColumn<QString>("suffix"); // of the file whose write fails
    QTest::addColumn<int>("nth"); // which write of the save to that file fails
    QTest::addColumn<int>("error");
    // The session's first write is its state block, then the journal's header.
    QTest::newRow("state block") << true << QStringLiteral(".ref") << 1 << EIO;
    QTest::newRow("journal header, disk full") << true << QStringLiteral(".journal") << 1 << ENOSPC;
    QTest::newRow("journal header of a later save")
        << false << QStringLiteral(".journal") << 1 << ENOSPC;
    QTest::newRow("journal's old bytes") << false << QStringLiteral(".journal") << 2 << EIO;
    QTest::newRow("overflow file") << false << QStringLiteral(".ovf") << 1 << EIO;
    QTest::newRow("records file") << false << QStringLiteral(".ref") << 1 << EIO;
    QTest::newRow("index file") << false << QStringLiteral(".idx") << 1 << ENOSPC;
}

namespace Failures
{
// The paths of the writes the save makes, in order, on a copy of the set.
QStringList writesOfSave(const QString& path, const QString& copy, bool firstOfSession)
{
    if (!TestSupport::copySet(path, copy))
        return {};
    auto db = Refused::openSet(copy, false);
    if (!db)
        return {};
    if (!firstOfSession
        && Refused::change(db.get(), 2, Refused::itemsWithPieces(0, 1400, u'b'))
            != DataBase::PutExisting)
        return {};
    QStringList writes;
    DiskTrace::setListener([&writes](const DiskTrace::Op& op) {
        if (op.kind == DiskTrace::Write)
            writes << op.path;
    });
    Refused::change(db.get(), Refused::ChangedRecord, Failures::saved());
    DiskTrace::setListener(nullptr);
    return writes;
}
} // namespace Failures

// A save refused at any of its writes says which file refused and why, in the system's
// words; the record reads as before.
void TestFailureNames::refusedSaveNamesItsFile()
{
    QFETCH(bool, firstOfSession);
    QFETCH(QString, suffix);
    QFETCH(int, nth);
    QFETCH(int, error);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("set.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 2, &records);
    if (QTest::currentTestFailed())
        return;
    // Which of the save's writes is the nth to that file: found on a copy saved alike.
    const QStringList writes
        = Failures::writesOfSave(path, dir.filePath(QStringLiteral("copy.ref")), firstOfSession);
    int failing = 0;
    for (int i = 0, seen = 0; i < writes.size() && failing == 0; ++i) {
        if (writes.at(i).endsWith(suffix) && ++seen == nth)
            failing = i + 1;
    }
    QVERIFY2(failing > 0, qPrintable(writes.join(QLatin1Char(' '))));
    auto db = Refused::openSet(path, false);
    QVERIFY(db && db->databaseWritable());
    if (!firstOfSession)
        QCOMPARE(Refused::change(db.get(), 2, Refused::itemsWithPieces(0, 1400, u'b')),
            int(DataBase::PutExisting));
    const QList<QStringList> before = Refused::readRecords(db.get());
    Failures::failWritesFrom(failing, error);
    const int result = Refused::change(db.get(), Refused::ChangedRecord, Failures::saved());
    Failures::writeNormally();
    QVERIFY(!DataBase::isStored(result));
    const QString failure = db->lastWriteFailure();
    const QString named = suffix == QLatin1String(".journal")
        ? SetJournal::journalPaths(path).first()
        : makeFileName(path, suffix);
    QVERIFY2(failure.startsWith(named + QStringLiteral(": ")), qPrintable(failure));
    QVERIFY2(failure.endsWith(Failures::reason(error)), qPrintable(failure));
    QCOMPARE(Refused::readRecords(db.get()), before);
}

// A sync the disk refuses names the file it refused.
void TestFailureNames::failedSyncNamesItsFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("set.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 2, &records);
    if (QTest::currentTestFailed())
        return;
    auto db = Refused::openSet(path, false);
    QVERIFY(db);
    QCOMPARE(Refused::change(db.get(), 2, Refused::itemsWithPieces(0, 1400, u'b')),
        int(DataBase::PutExisting));
    db->setSyncEachStore(true);
    setSyncOverride([](int) {
        errno = EIO;
        return false;
    });
    const int result = Refused::change(db.get(), Refused::ChangedRecord, Failures::saved());
    setSyncOverride([](int) { return true; });
    QVERIFY(!DataBase::isStored(result));
    const QString failure = db->lastWriteFailure();
    QVERIFY2(failure.contains(QFileInfo(path).completeBaseName())
            && failure.contains(QStringLiteral(": ") + Failures::reason(EIO)),
        qPrintable(failure));
}

// The state a clean close writes ("no writer has the set") that the disk refuses is told by
// the closing, with the file and the reason, not found out by the next opening.
void TestFailureNames::stateAtCloseIsTold()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("set.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 2, &records);
    if (QTest::currentTestFailed())
        return;
    auto db = Refused::openSet(path, false);
    QVERIFY(db);
    QCOMPARE(Refused::change(db.get(), 2, Refused::itemsWithPieces(0, 1400, u'b')),
        int(DataBase::PutExisting));
    Failures::failWritesFrom(1, EIO);
    db->closeDataBase();
    Failures::writeNormally();
    QVERIFY2(
        db->closeFailure().startsWith(path + QStringLiteral(": ")), qPrintable(db->closeFailure()));
    QVERIFY(db->closeFailure().endsWith(Failures::reason(EIO)));
    db.reset();
    // The next opening finds what the close could not write: it remakes the index.
    auto again = Refused::openSet(path, false);
    QVERIFY(again);
    QVERIFY(again->openNotes() & DataBase::OpenIndexRebuilt);
}

VORN_TEST_GUILESS_MAIN(TestFailureNames)
#include "tst_failurenames.moc"
