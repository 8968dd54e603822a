/*
 * Builds a set in a temporary folder, changes one of its records while runWithFileLimit caps how
 * far a file may be written, and then judges the change by what lies on disk. A snapshot of the
 * files and a list of the records, both taken before the change, are what a refused change is held
 * against. One test aims the limit at a chosen record of one file and expects a particular
 * refusal. The other sweeps the limit upwards and accepts either outcome, provided it is whole.
 */
#include "changefixture.h"
#include "characters.h"
#include "database.h"
#include "datafile.h"
#include "datafilecheck.h"
#include "limitedwrites.h"
#include "names.h"
#include "recordimage.h"
#include "storefixture.h"
#include "testsupport.h"
#include "today.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

class TestRefusedChanges : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each data row, so every row starts from the same fixed
    // date.
    void init() { Today::set(QDate(2024, 5, 10)); }
    void cleanup() { Today::set(QDate()); }

    void piecesAsMeant();
    void refusedChangeKeepsOldRecord_data();
    void refusedChangeKeepsOldRecord();
    void changeAtEveryLimit_data();
    void changeAtEveryLimit();
};

void TestRefusedChanges::piecesAsMeant()
{
    // The other tests trust these helpers for their row numbers. Shortening by 500 must not alter
    // the count, or the row that shrinks within its chain (1, 1, 500) would shorten the chain
    // instead.
    for (int pieces : { 0, 1, 2, 3, 5 }) {
        QCOMPARE(Refused::piecesOf(Refused::itemsWithPieces(pieces, 0, u'x')), pieces);
        QCOMPARE(Refused::piecesOf(Refused::itemsWithPieces(pieces, 500, u'x')), pieces);
    }
}

void TestRefusedChanges::refusedChangeKeepsOldRecord_data()
{
    QTest::addColumn<bool>("atOverflow");
    QTest::addColumn<int>("oldPieces");
    QTest::addColumn<int>("newPieces");
    QTest::addColumn<int>("shorter");
    struct Row {
        const char* name;
        int oldPieces;
        int newPieces;
        int shorter;
    };
    const Row rows[] = {
        { "0 overflow records, grows", 0, 1, 0 },
        { "0 overflow records, shrinks", 0, 0, 500 },
        { "0 overflow records, keeps its length", 0, 0, 0 },
        { "1 overflow record, grows", 1, 2, 0 },
        { "1 overflow record, shrinks", 1, 0, 0 },
        { "1 overflow record, shrinks within its chain", 1, 1, 500 },
        { "1 overflow record, keeps its length", 1, 1, 0 },
        { "3 overflow records, grow", 3, 5, 0 },
        { "3 overflow records, shrink", 3, 1, 0 },
        { "3 overflow records, keep their length", 3, 3, 0 },
    };
    for (const Row& row : rows) {
        // The ten rows give seventeen tests: the three with newPieces 0 get no overflow variant.
        QTest::addRow("records file cut, %s", row.name)
            << false << row.oldPieces << row.newPieces << row.shorter;
        // A change that writes no overflow record cannot be cut there.
        if (row.newPieces > 0) {
            QTest::addRow("overflow file cut, %s", row.name)
                << true << row.oldPieces << row.newPieces << row.shorter;
        }
    }
}

// A disk that fills while a record with overflow records is changed refuses the change;
// the old record reads as it was, item for item, and nothing else has changed.
void TestRefusedChanges::refusedChangeKeepsOldRecord()
{
    QFETCH(bool, atOverflow);
    QFETCH(int, oldPieces);
    QFETCH(int, newPieces);
    QFETCH(int, shorter);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("set.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, oldPieces, &records);
    // A failed check inside buildSet only leaves buildSet, so the caller has to stop itself.
    if (QTest::currentTestFailed())
        return;
    const tagDataItems changed = Refused::itemsWithPieces(newPieces, shorter, u'z');
    QCOMPARE(Refused::piecesOf(changed), newPieces);
    const QByteArrayList before = Refused::snapshot(path);

    // The overflow file is cut at the record its first piece goes to, which the change
    // writes last: the old chain's first record, or for a record without a chain the first
    // freed record. The records file is cut in the changed record.
    qint64 limit = qint64(Refused::ChangedRecord) * RefRecordLength + 100;
    if (atOverflow) {
        DataFile ovf(OvfRecordLength);
        ovf.setFileName(makeFileName(path, QStringLiteral(".ovf")));
        QVERIFY(ovf.openFileToRead() >= 0);
        // Record n starts at n * OvfRecordLength, so record 4 gives a limit 100 bytes into record
        // 4. A record of 0 would put the limit in the header, hence the check below.
        const int record = oldPieces > 0 ? ovf.recordCount() : ovf.header().freeHead;
        QVERIFY(record > 0);
        limit = qint64(record) * OvfRecordLength + 100;
    }
    QVERIFY(limit < before.at(0).size());
    // Even grown by two records, the most a row asks for (3 to 5), the overflow file ends below
    // the records file's limit. So in the "records file cut" rows only the records file can run
    // into it.
    QVERIFY(before.at(1).size() + 2 * OvfRecordLength
        < qint64(Refused::ChangedRecord) * RefRecordLength);

    const int expected = atOverflow ? DataBase::PutOverflowFailed : DataBase::PutWriteFailed;
    const int child = runWithFileLimit(limit, [&]() {
        // The callback answers in numbers: 2 if the set did not open, 3 if the change gave another
        // result than expected, 0 if it was refused as expected.
        auto db = Refused::openSet(path, false);
        if (!db)
            return 2;
        const int result = Refused::change(db.get(), Refused::ChangedRecord, changed);
        return result == expected ? 0 : 3;
    });
    QCOMPARE(child, 0);

    const QByteArrayList after = Refused::snapshot(path);
    for (int i = 0; i < Refused::suffixes.size(); ++i)
        QVERIFY2(after.at(i) == before.at(i), qPrintable(Refused::suffixes.at(i)));
    QCOMPARE(Refused::readAllRecords(path), records);
    QCOMPARE(Refused::checkSet(path, dir.path()), QVector<bool>(4, true));

    // With room again the same change is stored.
    {
        // The block closes the set before the files are read again below.
        auto db = Refused::openSet(path, false);
        QCOMPARE(
            Refused::change(db.get(), Refused::ChangedRecord, changed), int(DataBase::PutExisting));
    }
    // Record numbers start at 1 and the list at 0: record 3 is records[2].
    records[Refused::ChangedRecord - 1] = Refused::storedOf(changed);
    QCOMPARE(Refused::readAllRecords(path), records);
    QCOMPARE(Refused::checkSet(path, dir.path()), QVector<bool>(4, true));
}

void TestRefusedChanges::changeAtEveryLimit_data()
{
    QTest::addColumn<int>("oldPieces");
    QTest::addColumn<int>("newPieces");
    QTest::newRow("3 to 5") << 3 << 5;
    QTest::newRow("3 to 1") << 3 << 1;
}

// Whatever write the disk fills at, the change is either refused with everything as it
// was, or stored whole.
void TestRefusedChanges::changeAtEveryLimit()
{
    QFETCH(int, oldPieces);
    QFETCH(int, newPieces);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("set.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, oldPieces, &records);
    if (QTest::currentTestFailed())
        return;
    const tagDataItems changed = Refused::itemsWithPieces(newPieces, 0, u'z');
    QList<QStringList> changedRecords = records;
    changedRecords[Refused::ChangedRecord - 1] = Refused::storedOf(changed);
    const QByteArrayList before = Refused::snapshot(path);
    // The sweep runs past the records file's old end, so the later limits no longer cut into its
    // existing records.
    const qint64 largest = before.at(0).size() + RefRecordLength;
    int refused = 0;
    // A limit within each record of the files, and one in the header.
    for (qint64 limit = 100; limit < largest; limit += OvfRecordLength) {
        const int child = runWithFileLimit(limit, [&]() {
            auto db = Refused::openSet(path, false);
            if (!db)
                return 2;
            // Which write fails varies with the limit, so any refusal counts as 1 here, whatever
            // its code; 2 means the set did not open and fails the test.
            const int result = Refused::change(db.get(), Refused::ChangedRecord, changed);
            return DataBase::isStored(result) ? 0 : 1;
        });
        QVERIFY2(child == 0 || child == 1, qPrintable(QString::number(limit)));
        const QString at = QStringLiteral("limit %1").arg(limit);
        if (child == 1) {
            ++refused;
            QVERIFY2(Refused::snapshot(path) == before, qPrintable(at));
            QVERIFY2(Refused::readAllRecords(path) == records, qPrintable(at));
        } else {
            QVERIFY2(Refused::readAllRecords(path) == changedRecords, qPrintable(at));
            QVERIFY2(Refused::checkSet(path, dir.path()) == QVector<bool>(4, true), qPrintable(at));
            // Puts the old bytes back so the next limit meets the same set; otherwise a later
            // refusal would be compared with a set already changed. A refused pass needs no
            // restore, its files having just been found equal to the snapshot.
            Refused::restore(path, before);
        }
    }
    // If the limit never took effect, every pass would store the change and the loop would prove
    // nothing about refusals.
    QVERIFY(refused > 0);
}

// The class with Q_OBJECT is declared in a .cpp, so its moc output has to be included here, after
// the class.
VORN_TEST_GUILESS_MAIN(TestRefusedChanges)
#include "tst_refusedchanges.moc"
