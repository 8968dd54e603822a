/*
 * Runs DataModel's delete, restore, reorder, select and sort calls against real record files and
 * checks the list, the index and the chains of deleted records afterwards. Before each test init()
 * makes an empty folder and points the settings there; createFile() then fills a database in it. A
 * record has a fixed ID (physical number) and a 1-based row in the list (logical number). The two
 * agree in a fresh file and part after a delete or move, so each check has to name the right one.
 * Index checks set indexDump() against rebuiltIndex(), which overwrites the index, so the dump
 * must be taken first.
 */
#include "database.h"
#include "datafile.h"
#include "datamodel.h"
#include "failingwrites.h"
#include "listsettingdialog.h"
#include "messages.h"
#include "modelfixture.h"
#include "settings.h"
#include "testsupport.h"
#include "today.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <memory>

using ModelFixture::order;

// The record model's operations on the list and the data-file set: deletion (plain and
// partial) and restoration against a rebuilt index, moving appended records, selection
// helpers.
class tst_DataModelOperations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void deleteAndRestoreKeepIndex();
    void partialDeleteKeepsFile();
    // Qt Test pairs a slot ending in _data with the slot of the same name without it and runs the
    // latter once per row; rename both together.
    void deleteTakesOnlyListPositions_data();
    void deleteTakesOnlyListPositions();
    void adjustData_data();
    void adjustData();
    void selectionHelpers();
    void clearSortRestoresFileOrder();
    void refusedDeleteKeepsRow_data();
    void refusedDeleteKeepsRow();

private:
    QString createFile(DataModel& model, const QString& name, int count, bool indexed);
    static QStringList indexDump(DataModel& model);
    static QStringList rebuiltIndex(DataModel& model);

    // Made in init() and deleted in cleanup(), which Qt Test calls around every data row too, so
    // files of one row are never seen by the next.
    QTemporaryDir* folder = nullptr;
};

void tst_DataModelOperations::initTestCase()
{
    ModelFixture::setUpProgram();
    // Each message is answered Ok at once, so a run does not stop for a user.
    Messages::setHandler([](const Messages::Request&) { return QMessageBox::Ok; });
}

void tst_DataModelOperations::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    QVERIFY(ModelFixture::useSettingsIn(*folder));
}

void tst_DataModelOperations::cleanup()
{
    // Deleting the object removes the folder with its contents. The models are locals of the test
    // functions and are gone by then.
    delete folder;
    folder = nullptr;
}

// Records share authors and keywords, so index keys name several records.
QString tst_DataModelOperations::createFile(
    DataModel& model, const QString& name, int count, bool indexed)
{
    QVector<bool> options(6, false);
    options[0] = options[1] = options[2] = indexed;
    return ModelFixture::createFile(
        model, folder->filePath(name), options, count, [](int k, tagDataItems& record) {
            // Five entries, so records k and k + 5 have the same author field. The fifth holds two
            // authors who also stand alone in other entries.
            static const QStringList authors
                = { "Smith J", "Brown K", "Adams P", "Zhou L", "Smith J<br>Adams P" };
            record.item[1] = authors.at(k % authors.size());
            record.item[2] = QStringLiteral("Title %1").arg(k);
            record.item[3] = QStringLiteral("J Biol %1:1-9").arg(k);
            record.item[4] = QStringLiteral("%1").arg(1990 + k);
            // Odd k gives two keywords, even k one, and "growth" is in every record: taking one
            // record out must leave that key in place for the others.
            record.item[5] = k % 2 ? QStringLiteral("cell; growth") : QStringLiteral("growth");
        });
}

// Every (key, record) pair of the index, sorted.
QStringList tst_DataModelOperations::indexDump(DataModel& model)
{
    // Each pair reads key@ID. Sorting makes two dumps comparable whatever order the index hands
    // the keys out in.
    QStringList pairs;
    model.clearIndexKey(QString());
    // A result of zero or less ends the walk. The cap of 10000 ends it too if the index never
    // comes to an end, so a broken index fails a comparison instead of hanging the run.
    for (int p = model.nextKey(); p > 0 && pairs.size() < 10000; p = model.nextKey())
        pairs << model.foundKey() + QLatin1Char('@') + QString::number(p);
    pairs.sort();
    return pairs;
}

// The index as a fresh index of the listed records would hold it.
QStringList tst_DataModelOperations::rebuiltIndex(DataModel& model)
{
    // Works on the model's own index: it is renewed, then filled from the listed records only.
    // Records taken out of the list without being deleted are therefore absent from the result. A
    // failing step returns a marker without "@", which can equal no dump and names the step in the
    // test output.
    if (model.renewIndexFile(model.indexSettings()) != 0)
        return { QStringLiteral("<renew failed>") };
    for (int row = 1; row <= model.recordNumber(); ++row) {
        tagDataItems record;
        model.clearItems(&record, PlainAccess);
        if (model.getRecord(row, &record) != 0)
            return { QStringLiteral("<read failed>") };
        record.modifiedItems = StoredItemMask;
        if (model.putIndex(row, &record) != 0)
            return { QStringLiteral("<put failed>") };
    }
    return indexDump(model);
}

void tst_DataModelOperations::deleteAndRestoreKeepIndex()
{
    DataModel model;
    QVERIFY(!createFile(model, "index.ref", 8, true).isEmpty());
    QVERIFY(model.indexReady());
    const QStringList full = indexDump(model);
    // More pairs than the 8 records means that some records have several keys, so a delete has
    // more than one entry to remove.
    QVERIFY(full.size() > 8);

    // deleteRecords() returns the number of records still listed: 8 - 3 = 5. The rows may come in
    // any order.
    QCOMPARE(model.deleteRecords({ 5, 2, 7 }, false, false), 5);
    QCOMPARE(order(model), QStringList({ "1", "3", "4", "6", "8" }));
    QCOMPARE(model.deletedNumber(), 3);
    QVERIFY(model.deletedPartialChain().isEmpty());
    const QStringList afterDelete = indexDump(model);
    // The "@" in the suffix ties the match to the whole ID, so "@2" would not match an ID such as
    // 12.
    for (const QString& pair : afterDelete) {
        QVERIFY2(
            !pair.endsWith("@2") && !pair.endsWith("@5") && !pair.endsWith("@7"), qPrintable(pair));
    }
    // The loop above finds leftovers of the deleted records; this comparison also finds entries
    // lost from the records that stayed.
    QCOMPARE(afterDelete, rebuiltIndex(model));

    // Restoring as the main window does: off the free chain, into the list, keys again.
    const int p = model.undeleteRecord(0);
    // Which of the three comes off the chain first is left open, so the checks below work with p.
    QVERIFY(p == 2 || p == 5 || p == 7);
    QCOMPARE(model.insertRecords(2, { short(p) }), 6);
    tagDataItems record;
    model.clearItems(&record, PlainAccess);
    QCOMPARE(model.getRawRecord(p, &record), 0);
    record.modifiedItems = StoredItemMask;
    // getRawRecord() takes the ID, putIndex() the row. The record must be in the list before this
    // line, or logicalNumber(p) has no row to give.
    QCOMPARE(model.putIndex(model.logicalNumber(p), &record), 0);
    QCOMPARE(model.physicalNumber(2), p);
    QCOMPARE(model.deletedNumber(), 2);
    const QStringList afterRestore = indexDump(model);
    QCOMPARE(afterRestore, rebuiltIndex(model));
    QVERIFY(afterRestore.size() > afterDelete.size());
}

// A partial delete only takes records out of the list: the free chain stays empty, the index keeps
// their keys, and the IDs wait in the partial chain until they are inserted again.
void tst_DataModelOperations::partialDeleteKeepsFile()
{
    DataModel model;
    QVERIFY(!createFile(model, "partial.ref", 6, true).isEmpty());
    const QStringList index = indexDump(model);
    // Gives the model a selection and a find result that involve records 4 and 3, so that the zero
    // counts after the delete show both were dropped.
    model.select(4);
    model.prepareFind();
    model.setFound(3);
    model.setFindResult(1, QStringLiteral("find"), QStringLiteral("x"));
    QVERIFY(model.findNumber() > 0);

    QCOMPARE(model.deleteRecords({ 4, 3 }, true, true), 4);
    QCOMPARE(model.deletedPartialChain(), QVector<short>({ 4, 3 }));
    QCOMPARE(model.deletedNumber(), 0);
    // Compared with the earlier dump and not with rebuiltIndex(), which would leave out the two
    // unlisted records.
    QCOMPARE(indexDump(model), index);
    QCOMPARE(model.selectedNumber(), 0);
    QCOMPARE(model.findNumber(), 0);
    QVERIFY(!model.deletedChain().contains(4));

    // Takes 4 off the partial chain before it goes back into the list at row 1; 3 stays on the
    // chain and so is still missing from the order.
    QCOMPARE(model.setDeletedPartialChain({ 3 }), 1);
    QCOMPARE(model.deletedPartialChain(), QVector<short>({ 3 }));
    QCOMPARE(model.insertRecords(1, { 4 }), 5);
    QCOMPARE(order(model), QStringList({ "4", "1", "2", "5", "6" }));
}

void tst_DataModelOperations::deleteTakesOnlyListPositions_data()
{
    QTest::addColumn<QVector<short>>("rows");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("left");
    // Of 0, 2, 2, 99 and -1 only row 2 exists, and it counts once, so 4 - 1 = 3 remain. With no
    // valid row at all the result is -1, which keeps "nothing done" apart from the 0 of an emptied
    // list.
    QTest::newRow("duplicates and outsiders")
        << QVector<short>({ 0, 2, 2, 99, -1 }) << 3 << QStringList({ "1", "3", "4" });
    QTest::newRow("none in the list")
        << QVector<short>({ 0, 5, 6 }) << -1 << QStringList({ "1", "2", "3", "4" });
    QTest::newRow("empty") << QVector<short>() << -1 << QStringList({ "1", "2", "3", "4" });
    QTest::newRow("all") << QVector<short>({ 4, 3, 2, 1 }) << 0 << QStringList();
}

void tst_DataModelOperations::deleteTakesOnlyListPositions()
{
    QFETCH(QVector<short>, rows);
    QFETCH(int, result);
    QFETCH(QStringList, left);
    DataModel model;
    QVERIFY(!createFile(model, "rows.ref", 6, true).isEmpty());
    // Records 5 and 6 are out of the list but still in the order vectors past its end.
    QCOMPARE(model.deleteRecords({ 5, 6 }, true, false), 4);
    // The count before the delete under test; the last check expects it to grow by just the rows
    // that left, for example 4 - 3 = 1 in the first data row.
    const int freed = model.deletedNumber();
    QCOMPARE(model.deleteRecords(rows, false, false), result);
    QCOMPARE(order(model), left);
    QVERIFY(!model.deletedChain().contains(5));
    QVERIFY(!model.deletedChain().contains(6));
    QCOMPARE(model.deletedNumber(), freed + (4 - int(left.size())));
}

void tst_DataModelOperations::adjustData_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("signalled");
    QTest::addColumn<QStringList>("expected");
    const QStringList same = { "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12" };
    // The block is the count rows after row last, and it goes to row first + offset. Here rows 11
    // and 12 (2 after 10) move to row 4 + 1 = 5.
    QTest::newRow("block to 5") << 2 << 10 << 4 << 1 << 0 << 2
                                << QStringList({ "1", "2", "3", "4", "11", "12", "5", "6", "7", "8",
                                       "9", "10" });
    QTest::newRow("block to front")
        << 3 << 9 << 0 << 1 << 0 << 3
        << QStringList({ "10", "11", "12", "1", "2", "3", "4", "5", "6", "7", "8", "9" });
    QTest::newRow("first at last") << 2 << 10 << 10 << 0 << 0 << 2 << same;
    QTest::newRow("nothing appended") << 0 << 10 << 4 << 1 << 0 << 0 << same;
    // Here last + count is 8 + 2 = 10, short of the 12 rows: the result is -1, yet rows 9 and 10
    // are moved. In the next row 10 + 4 = 14 goes past the end, and the two rows that exist are
    // moved.
    QTest::newRow("block not at the end")
        << 2 << 8 << 2 << 1 << -1 << 2
        << QStringList({ "1", "2", "9", "10", "3", "4", "5", "6", "7", "8", "11", "12" });
    QTest::newRow("block longer than the list")
        << 4 << 10 << 4 << 1 << -1 << 4
        << QStringList({ "1", "2", "3", "4", "11", "12", "5", "6", "7", "8", "9", "10" });
    // Row 4 + 9 = 13 lies beyond the list, so the order stays, but the result is still 0.
    QTest::newRow("destination past the block") << 2 << 10 << 4 << 9 << 0 << 2 << same;
}

void tst_DataModelOperations::adjustData()
{
    QFETCH(int, count);
    QFETCH(int, last);
    QFETCH(int, first);
    QFETCH(int, offset);
    QFETCH(int, result);
    QFETCH(int, signalled);
    QFETCH(QStringList, expected);
    DataModel model;
    QVERIFY(!createFile(model, "adjust.ref", 12, false).isEmpty());
    QSignalSpy spy(&model, &DataModel::rowCountChanged);
    QCOMPARE(model.adjustData(count, last, first, offset), result);
    QCOMPARE(order(model), expected);
    // The signal carries the count as passed in, even when fewer rows or none were moved; only a
    // count of 0 sends nothing.
    if (signalled > 0) {
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), signalled);
    } else {
        QCOMPARE(spy.size(), 0);
    }
    // The maps from row to ID and from ID to row must stay inverse to each other after the move.
    for (int row = 1; row <= 12; ++row)
        QCOMPARE(model.logicalNumber(model.physicalNumber(row)), row);
}

void tst_DataModelOperations::selectionHelpers()
{
    DataModel model;
    QVERIFY(!createFile(model, "select.ref", 6, false).isEmpty());
    // Makes rows and IDs differ: from row 2 on, row r holds ID r - 1. Selecting rows 3 and 5 must
    // then give the IDs 2 and 4.
    QVERIFY(model.moveRecord(6, 1));
    QCOMPARE(order(model), QStringList({ "6", "1", "2", "3", "4", "5" }));
    QSignalSpy spy(&model, &DataModel::recordSelected);
    // Element 0 is a placeholder, never used.
    QCOMPARE(model.multiSelect({ 1, 3, 5 }), 2);
    QCOMPARE(model.selectedIDs(), QVector<short>({ 2, 4 }));
    QCOMPARE(model.selectedRecords(), QVector<short>({ 3, 5 }));
    QVERIFY(model.isSelected(3));
    QVERIFY(!model.isSelected(1));
    QCOMPARE(spy.size(), 1);
    // Row 5 is selected already and is not added twice. Row 1 goes to the end: the selection keeps
    // the order of selecting, not that of the list.
    QCOMPARE(model.multiSelect({ 0, 5, 1 }), 3);
    QCOMPARE(model.selectedRecords(), QVector<short>({ 3, 5, 1 }));
    model.multiDeselect({ 0, 3 });
    QCOMPARE(model.selectedRecords(), QVector<short>({ 5, 1 }));
    // Rows outside the list never reach the selection: 0, beyond the last, negative.
    QCOMPARE(model.multiSelect({ 0, 0, 7, -2, 32767, 2 }), 3);
    QCOMPARE(model.selectedRecords(), QVector<short>({ 5, 1, 2 }));
    model.multiDeselect({ 0, 0, 9, -1 });
    QCOMPARE(model.selectedRecords(), QVector<short>({ 5, 1, 2 }));
    model.clearSelect();
    QCOMPARE(model.selectedNumber(), 0);
}

void tst_DataModelOperations::clearSortRestoresFileOrder()
{
    DataModel model;
    QVERIFY(!createFile(model, "sorted.ref", 4, false).isEmpty());
    // Titles, journals and years all rise with k, so descending order is exactly the reverse of
    // file order.
    QVERIFY(model.startSort(2, true));
    QCOMPARE(order(model), QStringList({ "4", "3", "2", "1" }));
    model.clearSort(false);
    QCOMPARE(order(model), QStringList({ "1", "2", "3", "4" }));
}

void tst_DataModelOperations::refusedDeleteKeepsRow_data()
{
    QTest::addColumn<bool>("failingWrite"); // else record 3 is marked deleted already
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QVector<short>>("refused");
    QTest::addColumn<int>("deleted");
    // The command deletes rows 2 and 3. In this case 2 goes and 3 is refused; in the next one both
    // writes fail and the list stays whole.
    QTest::newRow("record marked deleted already")
        << false << QStringList { "1", "3", "4", "5" } << QVector<short> { 3 } << 1;
    QTest::newRow("records file cannot be written")
        << true << QStringList { "1", "2", "3", "4", "5" } << QVector<short> { 2, 3 } << 0;
}

// A delete the store refuses is told, and the record keeps its row, its selection and its
// index entries; the other records of the command are deleted.
void tst_DataModelOperations::refusedDeleteKeepsRow()
{
    QFETCH(bool, failingWrite);
    QFETCH(QStringList, left);
    QFETCH(QVector<short>, refused);
    QFETCH(int, deleted);
    DataModel model;
    const QString path = createFile(model, "refused.ref", 5, true);
    QVERIFY(!path.isEmpty());
    if (!failingWrite) {
        // A deletion cut off after its link word: the header does not chain the record,
        // so it is listed.
        model.closeDatabase();
        // The model has closed the file before it is changed here, and opens and initializes it
        // again afterwards to work from the changed state.
        DataFile ref(RefRecordLength);
        ref.setFileName(path);
        QVERIFY(ref.openFile(QIODevice::ReadWrite) >= 0);
        QCOMPARE(ref.putLink(3, -1), 0);
        ref.closeFile();
        QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
        model.initializeDatabase();
    }
    QCOMPARE(model.recordNumber(), 5);
    model.select(3);
    QStringList told;
    // Only warnings are collected, so the later size of 1 means one warning for the whole command,
    // even when two records were refused.
    Messages::setHandler([&told](const Messages::Request& r) {
        if (r.kind == Messages::Warning)
            told << r.text;
        return QMessageBox::Ok;
    });
    int count = -1;
    {
        // Writes fail only inside this block. They must work again for the checks below, as
        // rebuiltIndex() writes.
        std::unique_ptr<FailingWrites> failing(failingWrite ? new FailingWrites(path) : nullptr);
        if (failing)
            QCOMPARE(failing->count(), 1);
        count = model.deleteRecords({ 2, 3 }, false, false);
    }
    Messages::setHandler([](const Messages::Request&) { return QMessageBox::Ok; });
    // With every record refused the result is the full 5, not the -1 given for rows outside the
    // list.
    QCOMPARE(count, int(left.size()));
    QCOMPARE(order(model), left);
    QCOMPARE(model.refusedDeletes(), refused);
    QCOMPARE(model.deletedNumber(), deleted);
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.at(0).contains(QStringLiteral("could not be deleted and stay in the list")),
        qPrintable(told.at(0)));
    // A disk that refused the write is named with its own reason.
    if (failingWrite)
        QVERIFY2(told.at(0).contains(QStringLiteral("The data file could not be written ("))
                && told.at(0).contains(QString::fromLocal8Bit(std::strerror(EBADF))),
            qPrintable(told.at(0)));
    // The warning gives the row after the command. With 2 deleted, record 3 has moved up and reads
    // "2 (ID=3)".
    for (short p : refused)
        QVERIFY2(
            told.at(0).contains(QStringLiteral("%1 (ID=%2)").arg(model.logicalNumber(p)).arg(p)),
            qPrintable(told.at(0)));
    // The selection follows the ID, so it survives the change of row.
    QCOMPARE(model.selectedIDs(), QVector<short>({ 3 }));
    // The index holds the keys of exactly the listed records.
    const QStringList kept = indexDump(model);
    QCOMPARE(kept, rebuiltIndex(model));
}

VORN_TEST_MAIN(tst_DataModelOperations)
#include "tst_datamodeloperations.moc"
