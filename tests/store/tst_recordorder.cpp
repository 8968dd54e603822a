/*
 * Tests the order of records, which is kept in two vectors: loc gives the record at a position,
 * and xloc gives the position of a record. It also covers what the records file keeps beside them,
 * which is the chain of deleted records, the stored sort chain and the flags, date and comment in
 * the header. Tests make a sound file through DataFile, or a raw one when a chain or count has to
 * be wrong, open it, and compare the vectors and often the bytes on disk. xloc is derived from
 * loc, so setxloc has to follow direct changes made with setloc.
 */
#include "recordorder.h"
#include "testsupport.h"
#include "today.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// The order with its records file in reach of the test.
class Order : public RecordOrder
{
public:
    DataFile& file() { return refFile; }
    // A signed header word as the file holds it.
    int bytesWord(int offset) { return short(TestSupport::word(headerBytes(), offset)); }
    // Flushes first, because the bytes are read through a second handle, which does not see what
    // QFile still holds in its buffer.
    QByteArray headerBytes()
    {
        refFile.file().flush();
        return TestSupport::readAll(refFile.fileName()).left(RefHeaderLength);
    }
};

// Positions count from 1, so slot 0 of loc is left out.
QVector<short> orderOf(const RecordOrder& o)
{
    QVector<short> v;
    for (int i = 1; i <= o.recordNumber(); ++i)
        v.append(o.getloc(i));
    return v;
}

// A records file built byte by byte: word 0 of record p is links[p - 1]; the header says
// what the test gives, however wrong.
struct RawFile {
    // -1 is an empty chain, since 0 would name the header.
    int freeHead = -1;
    int deleted = 0;
    int count = -1; // -1: the number of records written
    // 0 means that no order is stored.
    int sortHead = 0;
    int options = 0;
    QVector<short> links;
    QVector<QPair<short, short>> sortLinks; // words 1 and 2, by record
};

// The header takes the place of record 0, so record p starts at p * RefRecordLength and the array
// is one record longer than links. Records without an entry in sortLinks keep zeros in words 1 and
// 2.
bool writeRaw(const QString& path, const RawFile& raw)
{
    RefHeader h;
    h.freeHead = qint16(raw.freeHead);
    h.fileOptions = qint16(raw.options);
    h.sortHead = qint16(raw.sortHead);
    h.deletedCount = qint16(raw.deleted);
    h.recordCount = qint16(raw.count < 0 ? raw.links.size() : raw.count);
    h.maxRecords = RefMaxRecords;
    h.recordLength = RefRecordLength;
    h.headerLength = RefHeaderLength;
    QByteArray bytes(RefRecordLength * (raw.links.size() + 1), '\0');
    h.toBytes(bytes.data());
    for (int p = 1; p <= raw.links.size(); ++p) {
        putWord(bytes.data(), p * RefRecordLength, raw.links.at(p - 1));
        if (p <= raw.sortLinks.size()) {
            putWord(bytes.data(), p * RefRecordLength + 2, raw.sortLinks.at(p - 1).first);
            putWord(bytes.data(), p * RefRecordLength + 4, raw.sortLinks.at(p - 1).second);
        }
    }
    return TestSupport::writeAll(path, bytes);
}

// Opens the file as the record model does: counts, vectors, physical order.
bool openOrder(Order& o, const QString& path)
{
    o.file().setFileName(path);
    if (o.file().openFile(QIODevice::ReadWrite) < 0)
        return false;
    // The calls build on one another: the result of expandVectors goes into the second
    // adjustRecordNumber, initializeloc fills loc, and setxloc derives xloc from it. The whole
    // sequence also repairs a damaged free chain, so tests that need the damage kept call
    // adjustRecordNumber(0) alone.
    o.adjustRecordNumber(0);
    o.adjustRecordNumber(o.expandVectors(0));
    o.initializeloc();
    o.setxloc();
    return true;
}

// A sound file of n live records with the given ones deleted, in that order.
bool makeFileInRecordorder(const QString& path, int n, const QVector<int>& deleted = {})
{
    DataFile f;
    f.setFileName(path);
    RefHeader h;
    if (f.createFile(h, RefRecordLength) != 0)
        return false;
    // The zero in the first word is what marks a record as live.
    QByteArray record(RefRecordLength, '\0');
    for (int i = 0; i < n; ++i) {
        if (f.addRec(record.constData(), RefRecordLength, false) < 0)
            return false;
    }
    // Each deleted record becomes the new head, so deleting 2 and then 5 leaves the chain 5, 2.
    for (int p : deleted) {
        if (f.deleteRec(p) < 0)
            return false;
    }
    // Closed here so that everything is written before the test opens or copies the file.
    f.closeFile();
    return true;
}

} // namespace

class TestRecordOrder : public QObject
{
    Q_OBJECT
private slots:
    void emptyFile();
    void capacitySteps_data();
    void capacitySteps();
    void fullFileOpens();
    void physicalOrderSkipsDeleted();
    void damagedChainStillGivesOrder_data();
    void damagedChainStillGivesOrder();
    void accessorsStayInRange();
    void moveRecord_data();
    void moveRecord();
    void insertRecords();
    void insertRecordsRefusesBadNumbers();
    void deleteRecords();
    void deleteAndRestoreInFile();
    void undeleteManyAsOneByOne_data();
    void undeleteManyAsOneByOne();
    void undeleteManyOnReadOnlyFile();
    void undeleteManyScattered();
    void deletedChainRejectsDamage_data();
    void deletedChainRejectsDamage();
    void validRecord();
    void sortOptionsInHeader();
    void sortLinks();
    void restoreStoredOrder();
    void damagedSortChainFallsBack_data();
    void damagedSortChainFallsBack();
    void clearSort();
    void fileOptions();
    void commentAndDate();
    void indexSettingsWithoutIndex();

private:
    // Shared by all tests of this object, so each test needs file names of its own.
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name + ".ref"); }
};

// A file without records still gets vectors of the first size, 2000. Opening sends one signal with
// false, and a position beyond the count reads as 0, which is no record.
void TestRecordOrder::emptyFile()
{
    QVERIFY(makeFileInRecordorder(path("empty"), 0));
    Order o;
    QSignalSpy registered(&o, &RecordOrder::recordRegistered);
    QVERIFY(openOrder(o, path("empty")));
    QCOMPARE(o.expandVectors(0), 2000);
    QCOMPARE(o.recordNumber(), 0);
    QCOMPARE(o.totalPhysicalRecordNumber(), 0);
    QCOMPARE(registered.size(), 1);
    QCOMPARE(registered.last().at(0).toBool(), false);
    QCOMPARE(o.getloc(1), short(0));
    QVERIFY(o.deletedChain().isEmpty());
}

// The capacity starts at 2000 and grows in steps of 4000 up to 30000. It has to be larger than n
// and not just equal: 1999 gives 2000, but 2000 gives 6000. At 30000 there is no larger step, so
// the result is -1.
void TestRecordOrder::capacitySteps_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("capacity");
    QTest::newRow("0") << 0 << 2000;
    QTest::newRow("1999") << 1999 << 2000;
    QTest::newRow("2000") << 2000 << 6000;
    QTest::newRow("5999") << 5999 << 6000;
    QTest::newRow("6000") << 6000 << 10000;
    QTest::newRow("26000") << 26000 << 30000;
    QTest::newRow("29999") << 29999 << 30000;
    QTest::newRow("30000 is full") << 30000 << -1;
    QTest::newRow("above the maximum") << 32000 << -1;
}

void TestRecordOrder::capacitySteps()
{
    QFETCH(int, n);
    QFETCH(int, capacity);
    Order o;
    QCOMPARE(o.expandVectors(n), capacity);
    // Every slot up to the capacity (the maximum when full) can be set and read back.
    const int last = capacity < 0 ? RefMaxRecords : capacity;
    // The vectors have one slot past the capacity, so index 2001 is still valid for a capacity of
    // 2000.
    QCOMPARE(o.setloc(last + 1, 7), last + 1);
    QCOMPARE(o.getloc(last + 1), short(7));
}

void TestRecordOrder::fullFileOpens()
{
    // 30000 zeroed records: all live, no free chain.
    RawFile raw;
    // With links left empty, writeRaw writes just the header block. The resize below then adds the
    // records as zero bytes, which read as live, and saves adding 30000 of them one by one.
    raw.count = RefMaxRecords;
    QVERIFY(writeRaw(path("full"), raw));
    QFile f(path("full"));
    QVERIFY(f.resize(qint64(RefMaxRecords + 1) * RefRecordLength));
    f.close();
    Order o;
    QVERIFY(openOrder(o, path("full")));
    QCOMPARE(o.recordNumber(), int(RefMaxRecords));
    QCOMPARE(o.getloc(RefMaxRecords), short(RefMaxRecords));
    QCOMPARE(o.getxloc(RefMaxRecords), short(RefMaxRecords));
    // The -1 says that there is no room for a further record; the file itself opened normally.
    QCOMPARE(o.expandVectors(o.totalPhysicalRecordNumber()), -1);
}

// With 2 and 5 deleted, record 6 moves up to position 4, and xloc of a deleted record is 0. The
// physical count stays at 6, because deleting does not shorten the file.
void TestRecordOrder::physicalOrderSkipsDeleted()
{
    QVERIFY(makeFileInRecordorder(path("six"), 6, { 2, 5 }));
    Order o;
    QSignalSpy registered(&o, &RecordOrder::recordRegistered);
    QVERIFY(openOrder(o, path("six")));
    QCOMPARE(orderOf(o), QVector<short>({ 1, 3, 4, 6 }));
    QCOMPARE(o.getxloc(2), short(0));
    QCOMPARE(o.getxloc(5), short(0));
    QCOMPARE(o.getxloc(6), short(4));
    QCOMPARE(o.totalPhysicalRecordNumber(), 6);
    QCOMPARE(o.deletedNumber(), 2);
    QCOMPARE(o.deletedChain(), QVector<short>({ 5, 2 }));
    QCOMPARE(registered.last().at(0).toBool(), true);
}

// Whether a record is live is read from its own first word, where zero means live. The expected
// order is therefore the records with a zero link, whatever the head and the counts in the header
// say.
void TestRecordOrder::damagedChainStillGivesOrder_data()
{
    QTest::addColumn<int>("head");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<int>("count");
    QTest::addColumn<QVector<short>>("links");
    QTest::addColumn<QVector<short>>("order");

    const QVector<short> sixWithTwoFive = { 0, -1, 0, 0, 2, 0 };
    const QVector<short> rest = { 1, 3, 4, 6 };
    // Records 5 and 2 link to each other, so the walk runs 5, 2, 5 and does not come to -1.
    QTest::newRow("cycle") << 5 << 2 << -1 << QVector<short>({ 0, 5, 0, 0, 2, 0 }) << rest;
    QTest::newRow("links to itself")
        << 5 << 2 << -1 << QVector<short>({ 0, 2, 0, 0, 5, 0 }) << rest;
    QTest::newRow("dangling link")
        << 5 << 2 << -1 << QVector<short>({ 0, -1, 0, 0, 99, 0 }) << rest;
    QTest::newRow("count too high") << 5 << 3 << -1 << sixWithTwoFive << rest;
    QTest::newRow("count too low") << 5 << 1 << -1 << sixWithTwoFive << rest;
    // Head 0 would make the header a deleted record. All six first words are zero, so all six
    // records are live.
    QTest::newRow("head is the header") << 0 << 0 << -1 << QVector<short>({ 0, 0, 0, 0, 0, 0 })
                                        << QVector<short>({ 1, 2, 3, 4, 5, 6 });
    // Record 6 has a link of -1 and counts as deleted, although the head points elsewhere and does
    // not lead to it.
    QTest::newRow("head beyond the file")
        << 1200 << 1 << -1 << QVector<short>({ 0, 0, 0, 0, 0, -1 })
        << QVector<short>({ 1, 2, 3, 4, 5 });
    // 31000 here and 9 in the next row are both more than the six records in the file, and the
    // order must not run past the real end.
    QTest::newRow("record count above the maximum") << 5 << 2 << 31000 << sixWithTwoFive << rest;
    QTest::newRow("record count beyond the file") << 5 << 2 << 9 << sixWithTwoFive << rest;
    QTest::newRow("negative record count")
        << -1 << 0 << -5 << QVector<short>({ 0, 0 }) << QVector<short>({ 1, 2 });
}

void TestRecordOrder::damagedChainStillGivesOrder()
{
    QFETCH(int, head);
    QFETCH(int, deleted);
    QFETCH(int, count);
    QFETCH(QVector<short>, links);
    QFETCH(QVector<short>, order);
    RawFile raw;
    raw.freeHead = head;
    raw.deleted = deleted;
    raw.count = count;
    raw.links = links;
    const QString name = path(QTest::currentDataTag());
    QVERIFY(writeRaw(name, raw));
    Order o;
    QSignalSpy registered(&o, &RecordOrder::recordRegistered);
    QVERIFY(openOrder(o, name));
    QCOMPARE(orderOf(o), order);
    QCOMPARE(registered.size(), 1);
    // The two vectors have to be inverse to each other: the record at position i maps back to i.
    for (int i = 1; i <= o.recordNumber(); ++i)
        QCOMPARE(o.getxloc(o.getloc(i)), short(i));
    // The repaired file now opens on the sound path, with a chain that agrees.
    QCOMPARE(o.deletedChain().size(), o.totalPhysicalRecordNumber() - o.recordNumber());
    Order again;
    QVERIFY(openOrder(again, name));
    QCOMPARE(orderOf(again), order);
}

// Reading outside the vectors gives 0, while setting there gives -1. A set that works returns its
// index.
void TestRecordOrder::accessorsStayInRange()
{
    Order o;
    // No vectors at all yet.
    QCOMPARE(o.getloc(5), short(0));
    QCOMPARE(o.getxloc(-1), short(0));
    QCOMPARE(o.setloc(3, 1), -1);
    QVERIFY(!o.moveRecord(1, 2));
    QCOMPARE(o.getvselect(1), 0);
    o.execSelect(1);
    QCOMPARE(o.selectedNumber(), 0);

    o.expandVectors(10);
    QCOMPARE(o.getloc(2002), short(0));
    QCOMPARE(o.setloc(2002, 1), -1);
    QCOMPARE(o.setloc(2001, 1), 2001);
    // A count beyond the vectors is held to what they can index.
    o.setRecordNumber(50000);
    // The record count is cut to the capacity of 2000. The physical count is cut to 30000 instead
    // and makes the vectors grow, which is why slot 30001 can be set afterwards.
    QCOMPARE(o.recordNumber(), 2000);
    o.setTotalPhysicalRecordNumber(50000);
    QCOMPARE(o.totalPhysicalRecordNumber(), int(RefMaxRecords));
    QCOMPARE(o.setloc(RefMaxRecords + 1, 1), RefMaxRecords + 1);
    // Garbage in loc never reaches outside xloc.
    o.setRecordNumber(3);
    // -7 and 32000 name no slot of xloc, so setxloc passes over them. Position 3 holds record 2,
    // the one entry that lands.
    o.setloc(1, -7);
    o.setloc(2, 32000);
    o.setloc(3, 2);
    o.setxloc();
    QCOMPARE(o.getxloc(2), short(3));
}

// The records between the two places shift by one: taking 12 from place 3 to 1 moves 10 and 11
// back. A target past the end means the last place, so 3 to 99 is 3 to 3 and gives false, as do a
// source outside the order and a target of 0.
void TestRecordOrder::moveRecord_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QVector<short>>("order");
    QTest::newRow("3 to 1") << 3 << 1 << true << QVector<short>({ 12, 10, 11 });
    QTest::newRow("1 to 99 is the end") << 1 << 99 << true << QVector<short>({ 11, 12, 10 });
    QTest::newRow("1 to 2") << 1 << 2 << true << QVector<short>({ 11, 10, 12 });
    QTest::newRow("same place") << 2 << 2 << false << QVector<short>({ 10, 11, 12 });
    QTest::newRow("3 to 99 is the same place")
        << 3 << 99 << false << QVector<short>({ 10, 11, 12 });
    QTest::newRow("from 0") << 0 << 2 << false << QVector<short>({ 10, 11, 12 });
    QTest::newRow("from beyond") << 4 << 1 << false << QVector<short>({ 10, 11, 12 });
    QTest::newRow("to 0") << 2 << 0 << false << QVector<short>({ 10, 11, 12 });
}

void TestRecordOrder::moveRecord()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, moved);
    QFETCH(QVector<short>, order);
    Order o;
    o.expandVectors(12);
    o.setTotalPhysicalRecordNumber(12);
    // Records 10 to 12 at positions 1 to 3 keep the two kinds of number apart, so code that mixes
    // them up fails.
    o.setRecordNumber(3);
    o.setloc(1, 10);
    o.setloc(2, 11);
    o.setloc(3, 12);
    o.setxloc();
    QCOMPARE(o.moveRecord(from, to), moved);
    QCOMPARE(orderOf(o), order);
    for (int i = 1; i <= 3; ++i)
        QCOMPARE(o.getxloc(order.at(i - 1)), short(i));
}

void TestRecordOrder::insertRecords()
{
    QVERIFY(makeFileInRecordorder(path("insert"), 8));
    Order o;
    QVERIFY(openOrder(o, path("insert")));
    // Cuts the order to records 1 and 3 while all eight stay live in the file. Without the setxloc
    // that follows, xloc would still give positions from the old order.
    o.setRecordNumber(2);
    for (int i = 1; i <= 8; ++i)
        o.setloc(i, 0);
    o.setloc(1, 1);
    o.setloc(2, 3);
    o.setxloc();
    // Sets up a find that hit record 3, to show below that inserting drops it.
    o.prepareFind();
    o.setvfind(0);
    o.setvfind(3);
    o.setFindResult(1, "TI=x", "x");
    QSignalSpy registered(&o, &RecordOrder::recordRegistered);
    QSignalSpy turn(&o, &RecordOrder::findTurnChanged);

    // The new records start at position 2, so record 3 moves from 2 to 4. The result is the new
    // number of records in the order.
    QCOMPARE(o.insertRecords(2, { 7, 8 }), 4);
    QCOMPARE(orderOf(o), QVector<short>({ 1, 7, 8, 3 }));
    QCOMPARE(o.getxloc(3), short(4));
    QCOMPARE(o.getxloc(7), short(2));
    // After an insertion the turn is back at 0 and the mark on record 3, now at position 4, is
    // gone. findTurnChanged reports this once.
    QCOMPARE(o.getFindTurn(), 0);
    QCOMPARE(o.getvfind(4, 1), 0);
    QCOMPARE(turn.size(), 1);
    QCOMPARE(turn.last().at(0).toBool(), false);
    QCOMPARE(registered.last().at(0).toBool(), true);

    // At the end, and a position past the end means the end.
    QCOMPARE(o.insertRecords(99, { 2 }), 5);
    QCOMPARE(orderOf(o), QVector<short>({ 1, 7, 8, 3, 2 }));
    // An empty list gives -1, the same result as a list in which every number is refused.
    QCOMPARE(o.insertRecords(1, {}), -1);
}

// Of 0, -3, 7, 300, 2, 5, 5 only the first 5 goes in, which takes the count from 4 to 5. Record 5
// is deleted in the file and is taken all the same: insertRecords looks at the range and at the
// order, but not at the free chain.
void TestRecordOrder::insertRecordsRefusesBadNumbers()
{
    QVERIFY(makeFileInRecordorder(path("insertbad"), 6, { 4, 5 }));
    Order o;
    QVERIFY(openOrder(o, path("insertbad")));
    QCOMPARE(orderOf(o), QVector<short>({ 1, 2, 3, 6 }));
    // Record 0, numbers beyond the file, records in the order and repeats are left out.
    QCOMPARE(o.insertRecords(2, { 0, -3, 7, 300, 2, 5, 5 }), 5);
    QCOMPARE(orderOf(o), QVector<short>({ 1, 5, 2, 3, 6 }));
    QCOMPARE(o.insertRecords(2, { 0, 1, 99 }), -1);
    QCOMPARE(o.recordNumber(), 5);
}

void TestRecordOrder::deleteRecords()
{
    Order o;
    o.expandVectors(7);
    o.setTotalPhysicalRecordNumber(7);
    o.setRecordNumber(4);
    // Positions 1 to 4 hold records 4 to 7.
    for (int i = 1; i <= 4; ++i)
        o.setloc(i, short(i + 3));
    o.setxloc();
    o.prepareFind();
    o.setvfind(0);
    o.setvfind(5);
    o.setFindResult(1, "a", "a");
    // execSelect takes record numbers. Records 6 and 4 stand at positions 3 and 1, the two that
    // are deleted below.
    o.execSelect(6);
    o.execSelect(4);
    QSignalSpy selected(&o, &RecordOrder::recordSelected);
    QSignalSpy registered(&o, &RecordOrder::recordRegistered);

    // Position 1 twice, and positions outside the order, change nothing more.
    QCOMPARE(o.deleteRecords({ 1, 3, 1, 0, 9 }, false), 2);
    // Both positions are read against the order as it was before the call, so they name records 4
    // and 6. Counted after the removal of 4, position 3 would have been record 7.
    QCOMPARE(orderOf(o), QVector<short>({ 5, 7 }));
    QCOMPARE(o.getloc(3), short(0));
    QCOMPARE(o.getxloc(4), short(0));
    QCOMPARE(o.getxloc(7), short(2));
    // Both deleted records were selected: each deselected once, the chain now empty.
    QCOMPARE(selected.size(), 2);
    QCOMPARE(selected.last().at(0).toBool(), false);
    QCOMPARE(o.selectedNumber(), 0);
    QVERIFY(o.getSelectedPos().isEmpty());
    // The finds stay.
    QCOMPARE(o.getFindTurn(), 1);
    QCOMPARE(o.getvfind(1, 1), 1);
    QCOMPARE(registered.last().at(0).toBool(), true);

    // With true the finds are dropped as well. One record is left, and the last signal carries
    // false, where it carried true with two.
    QCOMPARE(o.deleteRecords({ 2 }, true), 1);
    QCOMPARE(o.getFindTurn(), 0);
    QCOMPARE(registered.last().at(0).toBool(), false);
    QCOMPARE(o.deleteRecords({}, true), -1);
}

void TestRecordOrder::deleteAndRestoreInFile()
{
    QVERIFY(makeFileInRecordorder(path("chain"), 10));
    Order o;
    QVERIFY(openOrder(o, path("chain")));
    // 0 asks for the head of the chain, and an empty chain has none.
    QCOMPARE(o.undeleteRecord(0), -1);
    QCOMPARE(o.deleteRecord(5), 0);
    QCOMPARE(o.deleteRecord(9), 0);
    QCOMPARE(o.deletedChain(), QVector<short>({ 9, 5 }));
    // In the header, byte 0 holds the head of the chain and byte 6 the number of deleted records.
    // The record deleted last is the head.
    QCOMPARE(o.bytesWord(0), 9);
    QCOMPARE(o.bytesWord(6), 2);
    // Deleting a deleted record again would link it to itself.
    QCOMPARE(o.deleteRecord(5), -1);
    QCOMPARE(o.deleteRecord(0), -1);
    QCOMPARE(o.deleteRecord(11), -1);
    QCOMPARE(o.deletedChain(), QVector<short>({ 9, 5 }));

    // Record 3 is live and 42 is past the file, so neither is on the chain.
    QCOMPARE(o.undeleteRecord(3), -1);
    QCOMPARE(o.undeleteRecord(42), -1);
    // Record 5 is the end of the chain, so record 9 has to become the last one. The first word of
    // 5 goes back to 0, or the record would still read as deleted.
    QCOMPARE(o.undeleteRecord(5), 5);
    QCOMPARE(o.deletedChain(), QVector<short>({ 9 }));
    QCOMPARE(o.file().getLink(5), 0);
    // Takes the head, which is now record 9, and empties the chain. The head in the file returns
    // to -1.
    QCOMPARE(o.undeleteRecord(0), 9);
    QCOMPARE(o.deletedNumber(), 0);
    QCOMPARE(o.undeleteRecord(0), -1);
    QCOMPARE(o.bytesWord(0), -1);
    QCOMPARE(o.bytesWord(6), 0);
}

// Taking many records off the free chain in one walk leaves the chain, the header and every
// record's link as taking them off one after another does.
void TestRecordOrder::undeleteManyAsOneByOne_data()
{
    QTest::addColumn<QVector<int>>("deleted");
    QTest::addColumn<QVector<short>>("chosen");
    // Counts the numbers restored before the first one that is not on the chain; those behind it
    // are left alone even if they are deleted. In 9, 3, 9, 5 the second 9 is live again, so 2 are
    // taken and 5 stays deleted.
    QTest::addColumn<int>("taken");
    // Deleted in this order, the chain runs 11, 9, 7, 5, 3, 2, 1.
    const QVector<int> seven = { 1, 2, 3, 5, 7, 9, 11 };
    QTest::newRow("nothing chosen") << seven << QVector<short>() << 0;
    QTest::newRow("all, chain order") << seven << QVector<short>({ 11, 9, 7, 5, 3, 2, 1 }) << 7;
    QTest::newRow("all, reversed") << seven << QVector<short>({ 1, 2, 3, 5, 7, 9, 11 }) << 7;
    QTest::newRow("all, shuffled") << seven << QVector<short>({ 5, 1, 11, 3, 9, 2, 7 }) << 7;
    QTest::newRow("head") << seven << QVector<short>({ 11 }) << 1;
    QTest::newRow("tail") << seven << QVector<short>({ 1 }) << 1;
    QTest::newRow("head and tail") << seven << QVector<short>({ 1, 11 }) << 2;
    QTest::newRow("one in the middle") << seven << QVector<short>({ 5 }) << 1;
    QTest::newRow("a run in the middle") << seven << QVector<short>({ 7, 3, 5 }) << 3;
    QTest::newRow("every other") << seven << QVector<short>({ 9, 5, 2 }) << 3;
    QTest::newRow("all but the tail") << seven << QVector<short>({ 2, 11, 9, 3, 7, 5 }) << 6;
    QTest::newRow("named twice stops there") << seven << QVector<short>({ 9, 3, 9, 5 }) << 2;
    QTest::newRow("live record stops there") << seven << QVector<short>({ 7, 4, 5 }) << 1;
    QTest::newRow("number beyond stops there") << seven << QVector<short>({ 2, 13, 5 }) << 1;
    QTest::newRow("zero stops at once") << seven << QVector<short>({ 0, 5 }) << 0;
    QTest::newRow("negative stops at once") << seven << QVector<short>({ -1, 5 }) << 0;
    QTest::newRow("one deleted") << QVector<int>({ 4 }) << QVector<short>({ 4 }) << 1;
    QTest::newRow("none deleted") << QVector<int>() << QVector<short>({ 4 }) << 0;
}

// The copy gives both ways the same bytes to start from, the date in the header included. One file
// goes through a single undeleteRecords call, the other through separate undeleteRecord calls, and
// at the end the whole files must match.
void TestRecordOrder::undeleteManyAsOneByOne()
{
    QFETCH(QVector<int>, deleted);
    QFETCH(QVector<short>, chosen);
    QFETCH(int, taken);
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
    const QString many = path("many-" + tag);
    const QString single = path("single-" + tag);
    QVERIFY(makeFileInRecordorder(many, 12, deleted));
    QVERIFY(QFile::copy(many, single));

    Order a;
    QVERIFY(openOrder(a, many));
    QCOMPARE(a.undeleteRecords(chosen), taken);
    Order b;
    QVERIFY(openOrder(b, single));
    int oneByOne = 0;
    for (short p : chosen) {
        // 0 would take the head: only numbers of records name one.
        if (p < 1 || b.undeleteRecord(p) != p)
            break;
        ++oneByOne;
    }
    QCOMPARE(oneByOne, taken);
    QCOMPARE(a.deletedChain(), b.deletedChain());
    QCOMPARE(a.deletedNumber(), b.deletedNumber());
    QCOMPARE(a.deletedNumber(), int(deleted.size()) - taken);
    // Closing writes out what is still buffered, so the comparison sees the final bytes.
    a.file().closeFile();
    b.file().closeFile();
    QCOMPARE(TestSupport::readAll(many), TestSupport::readAll(single));
}

// Scattered deletions and choices, with repeats and live records among them, from a fixed
// seed: the one walk and the single calls always leave the same bytes.
void TestRecordOrder::undeleteManyScattered()
{
    // A small linear congruential generator that gives the same numbers on each platform, since
    // quint32 wraps on overflow by definition. It uses the upper bits because the lowest bits of
    // such a generator repeat after very few steps.
    quint32 seed = 93;
    const auto next = [&seed](int below) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % quint32(below));
    };
    for (int round = 0; round < 40; ++round) {
        // Between 1 and 40 records, of which about two in three are deleted.
        const int n = 1 + next(40);
        QVector<int> deleted;
        for (int p = 1; p <= n; ++p) {
            if (next(3) != 0)
                deleted << p;
        }
        // Shuffles from the back, swapping each place with one at or before it, so the order of
        // the chain does not follow the record numbers.
        for (int i = deleted.size() - 1; i > 0; --i)
            std::swap(deleted[i], deleted[next(i + 1)]);
        QVector<short> chosen;
        const int picks = next(n + 3);
        // One pick in ten is any number from 1 to n + 2, which may be live or past the file. The
        // others may index one place past the end of deleted, where value() returns 0, a number
        // that stops the walk. The + 1 also keeps next() from dividing by zero when nothing is
        // deleted.
        for (int k = 0; k < picks; ++k)
            chosen << short(
                next(10) == 0 ? 1 + next(n + 2) : deleted.value(next(deleted.size() + 1)));
        const QString many = path(QStringLiteral("scattered-many-%1").arg(round));
        const QString single = path(QStringLiteral("scattered-single-%1").arg(round));
        QVERIFY(makeFileInRecordorder(many, n, deleted));
        QVERIFY(QFile::copy(many, single));
        Order a;
        QVERIFY(openOrder(a, many));
        const int taken = a.undeleteRecords(chosen);
        Order b;
        QVERIFY(openOrder(b, single));
        int oneByOne = 0;
        for (short p : chosen) {
            // 0 would take the head: only numbers of records name one.
            if (p < 1 || b.undeleteRecord(p) != p)
                break;
            ++oneByOne;
        }
        QCOMPARE(taken, oneByOne);
        QCOMPARE(a.deletedChain(), b.deletedChain());
        a.file().closeFile();
        b.file().closeFile();
        QCOMPARE(TestSupport::readAll(many), TestSupport::readAll(single));
    }
}

// A file that cannot be written keeps its chain, and the caller hears of it.
void TestRecordOrder::undeleteManyOnReadOnlyFile()
{
    QVERIFY(makeFileInRecordorder(path("readonly-many"), 6, { 2, 4, 6 }));
    const QByteArray before = TestSupport::readAll(path("readonly-many"));
    Order o;
    o.file().setFileName(path("readonly-many"));
    // openOrder asks for write access, so the file is opened by hand here. adjustRecordNumber(0)
    // is enough for reading the chain.
    QVERIFY(o.file().openFile(QIODevice::ReadOnly) >= 0);
    o.adjustRecordNumber(0);
    QCOMPARE(o.deletedChain(), QVector<short>({ 6, 4, 2 }));
    // -1 tells a failed write apart from 0, which means that no number was taken. The chain, the
    // count and the bytes of the file all have to stay as they were.
    QCOMPARE(o.undeleteRecords({ 4, 2 }), -1);
    QCOMPARE(o.deletedChain(), QVector<short>({ 6, 4, 2 }));
    QCOMPARE(o.deletedNumber(), 3);
    o.file().closeFile();
    QCOMPARE(TestSupport::readAll(path("readonly-many")), before);
}

// For each row deletedChain must give nothing at all, not the part of the chain that comes before
// the fault.
void TestRecordOrder::deletedChainRejectsDamage_data()
{
    QTest::addColumn<int>("head");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<QVector<short>>("links");
    // The chain runs 2, 4, 5, 2. The loop has three records and the count is 3, so the count alone
    // does not show the damage.
    QTest::newRow("loops back") << 2 << 3 << QVector<short>({ 0, 4, 0, 5, 2 });
    // A walk limited only by the count would go round 30000 times, in a file of five records.
    QTest::newRow("loops with a large count") << 2 << 30000 << QVector<short>({ 0, 4, 0, 5, 2 });
    QTest::newRow("links to itself") << 2 << 1 << QVector<short>({ 0, 2, 0, 0, 0 });
    QTest::newRow("head is the header") << 0 << 0 << QVector<short>({ 0, 0, 0, 0, 0 });
    QTest::newRow("head beyond") << 6 << 1 << QVector<short>({ 0, 0, 0, 0, 0 });
    QTest::newRow("link beyond") << 2 << 2 << QVector<short>({ 0, 9, 0, 0, 0 });
    // The chain ends properly after record 2, but the header counts two deleted records.
    QTest::newRow("count differs") << 2 << 2 << QVector<short>({ 0, -1, 0, 0, 0 });
}

void TestRecordOrder::deletedChainRejectsDamage()
{
    QFETCH(int, head);
    QFETCH(int, deleted);
    QFETCH(QVector<short>, links);
    RawFile raw;
    raw.freeHead = head;
    raw.deleted = deleted;
    raw.links = links;
    const QString name = path(QString("chain-") + QTest::currentDataTag());
    QVERIFY(writeRaw(name, raw));
    Order o;
    o.file().setFileName(name);
    QVERIFY(o.file().openFile(QIODevice::ReadOnly) >= 0);
    o.adjustRecordNumber(0);
    QVERIFY(o.deletedChain().isEmpty());
    QCOMPARE(o.undeleteRecord(2), -1);

    // Writable, a damaged chain is left as it is for the check to repair.
    const QByteArray before = TestSupport::readAll(name);
    Order w;
    w.file().setFileName(name);
    QVERIFY(w.file().openFile(QIODevice::ReadWrite) >= 0);
    w.adjustRecordNumber(0);
    // On a damaged chain not even the head is taken off, since a new link would rest on numbers
    // that do not agree. The result is 0 and not -1, because no write has failed.
    QCOMPARE(w.undeleteRecords({ 2, 4, 5 }), 0);
    QCOMPARE(w.undeleteRecords({ short(head) }), 0);
    w.file().closeFile();
    QCOMPARE(TestSupport::readAll(name), before);
}

// The result is the position of the record and not just a yes: record 4 stands third because
// record 3 is deleted. 0 means that the record is not in the order.
void TestRecordOrder::validRecord()
{
    QVERIFY(makeFileInRecordorder(path("valid"), 4, { 3 }));
    Order o;
    QVERIFY(openOrder(o, path("valid")));
    QCOMPARE(o.isValidRecord(4), 3);
    QCOMPARE(o.isValidRecord(3), 0);
    QCOMPARE(o.isValidRecord(0), 0);
    QCOMPARE(o.isValidRecord(5), 0);
    QCOMPARE(o.isValidRecord(-2), 0);
}

void TestRecordOrder::sortOptionsInHeader()
{
    QVERIFY(makeFileInRecordorder(path("sortopt"), 3));
    Order o;
    QVERIFY(openOrder(o, path("sortopt")));
    // The order becomes 3, 1, 2, so the head to be stored is 3 and cannot be confused with the
    // first physical record.
    QVERIFY(o.moveRecord(3, 1));
    tagSortOption options;
    options.targets[0] = 3;
    options.targets[1] = -1;
    options.targets[2] = 0;
    options.reversed[0] = false;
    options.reversed[1] = true;
    options.reversed[2] = true;
    options.caseSensitive = 1;
    options.rangeStart = 1;
    options.rangeEnd = 3;
    QCOMPARE(o.setSortOptions(&options), 0);
    QCOMPARE(o.bytesWord(4), 3);
    QCOMPARE(o.bytesWord(16), 3);
    QCOMPARE(o.bytesWord(18), -1);
    QCOMPARE(o.bytesWord(20), 0);
    // The flags share one word: 0x0e is 2 + 4 + 8, for the two reversed targets and the case flag.
    // Bit 0 is clear, as target 0 is not reversed.
    QCOMPARE(o.bytesWord(22), 0x0e);
    QVERIFY(o.sortStored());

    const tagSortOption back = o.sortOptions();
    QCOMPARE(back.loaded, false);
    QCOMPARE(back.targets[0], 3);
    QCOMPARE(back.targets[1], -1);
    QCOMPARE(back.targets[2], 0);
    QCOMPARE(back.reversed[0], false);
    QCOMPARE(back.reversed[1], true);
    QCOMPARE(back.caseSensitive, 1);
    // The range is not kept in the header, so the 1 given above reads back as 0.
    QCOMPARE(back.rangeStart, 0);

    // Without options only the head follows the current order.
    QVERIFY(o.moveRecord(2, 1));
    // The order is now 1, 3, 2, so the word at byte 4 goes from 3 to 1 while the target and flag
    // words stay as stored.
    QCOMPARE(o.setSortOptions(nullptr), 0);
    QCOMPARE(o.bytesWord(4), 1);
    QCOMPARE(o.bytesWord(16), 3);
    QCOMPARE(o.bytesWord(22), 0x0e);
}

void TestRecordOrder::sortLinks()
{
    QVERIFY(makeFileInRecordorder(path("links"), 3));
    Order o;
    QVERIFY(openOrder(o, path("links")));
    // putSortLink takes the previous and the next record and writes them as words 1 and 2.
    // getSortLink starts at word 0 and so returns three words: the free link, which is 0 for a
    // live record, and then this pair.
    short links[3] = { 2, -1, 0 };
    QCOMPARE(o.putSortLink(3, links), 0);
    short words[3] = { 9, 9, 9 };
    QCOMPARE(o.getSortLink(3, words), 0);
    QCOMPARE(words[0], short(0));
    QCOMPARE(words[1], short(2));
    QCOMPARE(words[2], short(-1));
    const QByteArray bytes = TestSupport::readAll(path("links"));
    QCOMPARE(TestSupport::word(bytes, 3 * RefRecordLength + 2), 2);
    QCOMPARE(short(TestSupport::word(bytes, 3 * RefRecordLength + 4)), short(-1));

    // Position 0 is the header: the free-chain head, the flags and the sort head.
    QCOMPARE(o.setFileAutoSort(true), 0);
    // Has to come after the flag is set, because changing the automatic-sort flag drops the stored
    // head that this call writes.
    QCOMPARE(o.setSortOptions(nullptr), 0);
    QCOMPARE(o.getSortLink(0, words), 0);
    QCOMPARE(words[0], short(-1));
    QCOMPARE(words[1], short(1));
    QCOMPARE(words[2], short(1));
    // Writing links into the header would overwrite its flags and head.
    QCOMPARE(o.putSortLink(0, links), -1);
    QCOMPARE(o.putSortLink(4, links), -1);
    QCOMPARE(o.getSortLink(4, words), -1);
    QCOMPARE(o.bytesWord(2), 1);
    QCOMPARE(o.bytesWord(4), 1);
}

void TestRecordOrder::restoreStoredOrder()
{
    QVERIFY(makeFileInRecordorder(path("stored"), 5, { 2 }));
    Order o;
    QVERIFY(openOrder(o, path("stored")));
    // Store 4, 1, 5 as the sort dialog does; record 3 came after the order was stored.
    QCOMPARE(o.setFileAutoSort(true), 0);
    // Record 2 is deleted, so position 3 holds record 4. The move makes 4 the head that
    // setSortOptions stores next.
    QVERIFY(o.moveRecord(3, 1));
    QCOMPARE(o.setSortOptions(nullptr), 0);
    const QVector<short> stored = { 4, 1, 5 };
    // Each record gets its neighbours: 4 has 0 and 1, 1 has 4 and 5, and 5 has 1 and -1. The first
    // record has 0 as its previous one, and the chain ends with -1.
    for (int k = 0; k < stored.size(); ++k) {
        short links[2] = { short(k == 0 ? 0 : stored.at(k - 1)),
            short(k + 1 < stored.size() ? stored.at(k + 1) : -1) };
        QCOMPARE(o.putSortLink(stored.at(k), links), 0);
    }
    QCOMPARE(o.storedSortChain(), stored);

    Order again;
    QSignalSpy registered(&again, &RecordOrder::recordRegistered);
    QVERIFY(openOrder(again, path("stored")));
    // Opening gives the physical order even with the flag set; the stored one comes with
    // restoreSortOrder.
    QCOMPARE(orderOf(again), QVector<short>({ 1, 3, 4, 5 }));
    QVERIFY(again.fileAutoSort() && again.sortStored());
    QCOMPARE(again.restoreSortOrder(), 4);
    // The chain names 4, 1 and 5. Live record 3 is not in it and goes to the end, so the order
    // still holds all four records.
    QCOMPARE(orderOf(again), QVector<short>({ 4, 1, 5, 3 }));
    QCOMPARE(again.getxloc(3), short(4));
    // One signal comes from opening and one from restoring.
    QCOMPARE(registered.size(), 2);
}

void TestRecordOrder::damagedSortChainFallsBack_data()
{
    QTest::addColumn<int>("head");
    QTest::addColumn<QVector<short>>("next");
    // next[p - 1] is the next link of record p; record 2 is deleted.
    QTest::newRow("cycle") << 4 << QVector<short>({ 5, 0, 0, 1, 4 });
    QTest::newRow("links to itself") << 4 << QVector<short>({ 1, 0, 0, 4, 0 });
    // The chain runs 4, 1, 5 and then to 77, in a file of five records.
    QTest::newRow("dangling link") << 4 << QVector<short>({ 5, 0, 0, 1, 77 });
    // The chain runs 4, 1, 0. Zero is what a record without links holds and not an end mark, so
    // this chain counts as broken.
    QTest::newRow("link to nothing") << 4 << QVector<short>({ 0, 0, 0, 1, 0 });
    // The chain 4, 1, 2 ends properly with -1, but record 2 is not live and must not come into the
    // order.
    QTest::newRow("link to a deleted record") << 4 << QVector<short>({ 2, -1, 0, 1, 0 });
    QTest::newRow("head beyond the file") << 600 << QVector<short>({ -1, 0, 0, 1, 0 });
    QTest::newRow("no head") << 0 << QVector<short>({ -1, 0, 0, 1, 0 });
}

void TestRecordOrder::damagedSortChainFallsBack()
{
    QFETCH(int, head);
    QFETCH(QVector<short>, next);
    RawFile raw;
    // The free chain is sound, with record 2 as its one entry, so only the sort chain can make the
    // restore fail.
    raw.freeHead = 2;
    raw.deleted = 1;
    raw.sortHead = head;
    raw.options = OptionAutoSort;
    raw.links = { 0, -1, 0, 0, 0 };
    for (short n : next)
        raw.sortLinks.append({ 0, n });
    const QString name = path(QString("sort-") + QTest::currentDataTag());
    QVERIFY(writeRaw(name, raw));
    Order o;
    QVERIFY(openOrder(o, name));
    QVERIFY(o.storedSortChain().isEmpty());
    // After the -1 the physical order from opening is still in place; not even the sound start of
    // the chain is used.
    QCOMPARE(o.restoreSortOrder(), -1);
    QCOMPARE(orderOf(o), QVector<short>({ 1, 3, 4, 5 }));
}

void TestRecordOrder::clearSort()
{
    QVERIFY(makeFileInRecordorder(path("clear"), 2));
    Order o;
    QVERIFY(openOrder(o, path("clear")));
    QCOMPARE(o.setSortOptions(nullptr), 0);
    QCOMPARE(o.bytesWord(4), 1);
    // Without the automatic-sort flag nothing is written.
    QCOMPARE(o.clearSort(true), 0);
    QCOMPARE(o.bytesWord(4), 1);
    QVERIFY(o.sortStored());

    // Setting the flag drops the stored head, so the options are written once more to have both in
    // the file.
    QCOMPARE(o.setFileAutoSort(true), 0);
    QCOMPARE(o.setSortOptions(nullptr), 0);
    // With false the flag stays in the file. The call with true then brings both the flag and the
    // head to 0.
    QCOMPARE(o.clearSort(false), 0);
    QCOMPARE(o.bytesWord(2), 1);
    QCOMPARE(o.clearSort(true), 0);
    QCOMPARE(o.bytesWord(2), 0);
    QCOMPARE(o.bytesWord(4), 0);
    QVERIFY(!o.sortStored());
    QCOMPARE(o.fileAutoSort(), 0);
}

// The flags share the header word at byte 2: sort is 1, date is 2 and select is 4, so date and
// select together make 6. Changing the sort or the select flag drops the stored sort head, while
// changing the date flag keeps it.
void TestRecordOrder::fileOptions()
{
    QVERIFY(makeFileInRecordorder(path("options"), 2));
    Order o;
    QVERIFY(openOrder(o, path("options")));
    QCOMPARE(o.setSortOptions(nullptr), 0);

    // Automatic date leaves the stored chain alone.
    QCOMPARE(o.setFileAutoDate(true), 0);
    QCOMPARE(o.fileAutoDate(), 1);
    QCOMPARE(o.bytesWord(2), 2);
    QVERIFY(o.sortStored());
    QCOMPARE(o.bytesWord(4), 1);

    QCOMPARE(o.setFileAutoSelect(true), 0);
    QCOMPARE(o.fileAutoSelect(), 1);
    QCOMPARE(o.bytesWord(2), 6);
    QVERIFY(!o.sortStored());
    QCOMPARE(o.bytesWord(4), 0);

    QCOMPARE(o.setSortOptions(nullptr), 0);
    // Turning the select flag off drops the head just as turning it on did, so it was stored again
    // before this call.
    QCOMPARE(o.setFileAutoSelect(false), 0);
    QVERIFY(!o.sortStored());
    QCOMPARE(o.setSortOptions(nullptr), 0);
    QCOMPARE(o.setFileAutoSort(true), 0);
    QVERIFY(!o.sortStored());
    QCOMPARE(o.fileAutoSort(), 1);
    // 1 for sort and 2 for the date, which was set at the start and survives the other changes.
    QCOMPARE(o.bytesWord(2), 3);
    QCOMPARE(o.setFileAutoDate(false), 0);
    QCOMPARE(o.bytesWord(2), 1);

    // A header that cannot be written keeps the flag and the head in memory as they were.
    QCOMPARE(o.setSortOptions(nullptr), 0);
    // After reopening read-only, header writes fail while the values read from the file are still
    // there.
    o.file().closeFile();
    QVERIFY(o.file().openFile(QIODevice::ReadOnly) >= 0);
    QCOMPARE(o.setFileAutoSort(false), -1);
    QCOMPARE(o.fileAutoSort(), 1);
    QVERIFY(o.sortStored());
    // The date flag was turned off above and reads 1 here although the write gave -1: this flag
    // takes the new value in memory.
    QCOMPARE(o.setFileAutoDate(true), -1);
    QCOMPARE(o.fileAutoDate(), 1);
}

void TestRecordOrder::commentAndDate()
{
    // The new file takes its date from Today, so the day is fixed just while the file is made.
    Today::set(QDate(2024, 3, 9));
    QVERIFY(makeFileInRecordorder(path("comment"), 1));
    Today::set(QDate());
    Order o;
    QVERIFY(openOrder(o, path("comment")));
    QCOMPARE(o.databaseDate(), QString("24/03/09"));
    QCOMPARE(o.databaseFileName(), path("comment"));

    // Forty characters are five too many. The field runs from byte 50 to 121, which is 35
    // characters of two bytes and a NUL.
    const QString forty = QString("0123456789").repeated(4);
    QCOMPARE(o.setDatabaseComment(forty), 0);
    QCOMPARE(o.databaseComment(), forty.left(35));
    QByteArray bytes = o.headerBytes();
    QCOMPARE(bytes.mid(50, 70), TestSupport::utf16le(forty.left(35)));
    QCOMPARE(bytes.mid(120, 2), QByteArray(2, '\0'));
    // A shorter comment leaves no trace of the longer one.
    QCOMPARE(o.setDatabaseComment("short"), 0);
    bytes = o.headerBytes();
    QCOMPARE(bytes.mid(50, 10), TestSupport::utf16le("short"));
    // Five characters use 10 bytes. The other 62 must be zero, or the end of the longer comment
    // would stay in the file.
    QCOMPARE(bytes.mid(60, 62), QByteArray(62, '\0'));

    // The date reaches the file only with the next header write.
    o.setDatabaseDate("25/12/31 and more");
    // The date is cut to 8 characters. With its NUL it takes the 18 bytes from 32 to 49.
    QCOMPARE(o.databaseDate(), QString("25/12/31"));
    QCOMPARE(o.headerBytes().mid(32, 16), TestSupport::utf16le("24/03/09"));
    // Setting a flag writes the header, and the new date goes out with it.
    QCOMPARE(o.setFileAutoDate(true), 0);
    bytes = o.headerBytes();
    QCOMPARE(bytes.mid(32, 18), TestSupport::utf16le("25/12/31") + QByteArray(2, '\0'));

    // A comment that cannot be written is still kept in memory.
    o.file().closeFile();
    QVERIFY(o.file().openFile(QIODevice::ReadOnly) >= 0);
    // The -1 tells the caller that the comment in memory and the one in the file now differ.
    QCOMPARE(o.setDatabaseComment("kept"), -1);
    QCOMPARE(o.databaseComment(), QString("kept"));
    QCOMPARE(o.headerBytes().mid(50, 10), TestSupport::utf16le("short"));
}

void TestRecordOrder::indexSettingsWithoutIndex()
{
    QVERIFY(makeFileInRecordorder(path("uid"), 1));
    Order o;
    QVERIFY(openOrder(o, path("uid")));
    QCOMPARE(o.useUID(), 0);
    // Changes the flags in memory only. useUID follows its flag alone, while isIndexed, the key
    // length and the sector count stay 0 even with IndexAuthors set, because the test has opened
    // no index.
    o.file().header().indexFlags = IndexUidVerify | IndexAuthors;
    QCOMPARE(o.useUID(), 1);
    QCOMPARE(o.isIndexed(1), 0);
    QCOMPARE(o.indexKeylen(), 0);
    QCOMPARE(o.indexSectors(), 0);
}

VORN_TEST_GUILESS_MAIN(TestRecordOrder)
#include "tst_recordorder.moc"
