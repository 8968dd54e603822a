/*
 * Tests FieldBatch, which applies one change function to chosen records of a DataModel. plan()
 * finds the records whose result would not fit, question() and leftOut() tell which they are,
 * write() stores the others and report() says what went wrong; run() covers the whole sequence and
 * its messages go to the Messages handler. The tests take the steps singly or use run(), on sets
 * that are ordinary, full in the index or the overflow file, or on a device made to fail. The
 * message handler and the write failure hook outlive a test, so cleanup() removes both.
 */
#include "datafile.h"
#include "fieldbatch.h"
#include "fieldfixture.h"
#include "fullindexset.h"
#include "messages.h"
#include "testsupport.h"

#include <QtTest>

// The check made before a batch change writes anything: what fits, what is one over, what
// is no group code.
class tst_FieldBatch : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void cutCheck_data();
    void cutCheck();
    void leftOutRecordsStayWhole();
    void numberList_data();
    void numberList();
    void unchangedRecordsAreNotWritten();
    void fullIndexStoresWhatFits();
    void fullOverflowIsTold();
    void failingDeviceWhosePutBackFails();
};

// Runs after a failed test too, where a QVERIFY has returned early. The handler of the
// failing-device test refers to a local list, so it must not stay installed.
void tst_FieldBatch::cleanup()
{
    Messages::setHandler(nullptr);
    DataFile::setWriteFailure(nullptr);
}

void tst_FieldBatch::cutCheck_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fits");
    QTest::newRow("year, at its maximum") << 4 << QString(19, QLatin1Char('1')) << true;
    QTest::newRow("year, one over") << 4 << QString(20, QLatin1Char('1')) << false;
    QTest::newRow("title, at its maximum") << 2 << QString(499, QLatin1Char('t')) << true;
    QTest::newRow("title, one over") << 2 << QString(500, QLatin1Char('t')) << false;
    // The limit counts characters, not bytes: each of these takes three bytes in UTF-8, and 4999
    // of them still fit.
    QTest::newRow("note, at its maximum") << 11 << QString(4999, QChar(0x3042)) << true;
    QTest::newRow("note, one over") << 11 << QString(5000, QChar(0x3042)) << false;
    QTest::newRow("UID, one over") << 12 << QString(16, QLatin1Char('u')) << false;
    QTest::newRow("remark, at its maximum") << 9 << QStringLiteral("abcdefghijk") << true;
    // Ten characters outside the basic plane take two UTF-16 units each, so they count as 20
    // against a maximum of 19.
    QTest::newRow("surrogate pairs counted as units")
        << 4 << QString::fromUtf8("𠮷𠮷𠮷𠮷𠮷𠮷𠮷𠮷𠮷𠮷") << false;
    // At five units the length is far below 499; the text is refused because it would not be
    // stored whole.
    QTest::newRow("title holding a NUL, cut there by the store")
        << 2 << QStringLiteral("ab") + QChar(0) + QStringLiteral("cd") << false;
    QTest::newRow("group, other type") << 8 << QStringLiteral("ER") << true;
    QTest::newRow("group, local language") << 8 << QStringLiteral("KB") << true;
    QTest::newRow("group, user-defined") << 8 << QStringLiteral("E1") << true;
    QTest::newRow("group, unknown letter") << 8 << QStringLiteral("EX") << false;
    QTest::newRow("group, unknown mark") << 8 << QStringLiteral("XJ") << false;
    QTest::newRow("group, lower case") << 8 << QStringLiteral("ej") << false;
    // Group has to hold a code, so clearing it is refused, while other items may be emptied, as
    // item 10 is in leftOutRecordsStayWhole().
    QTest::newRow("group, empty") << 8 << QString() << false;
    QTest::newRow("group, too long") << 8 << QStringLiteral("EJ ") << false;
}

void tst_FieldBatch::cutCheck()
{
    QFETCH(int, item);
    QFETCH(QString, text);
    QFETCH(bool, fits);
    FieldFixture::DataSet set;
    QVERIFY(set.create(2, [](int, tagDataItems&) {}));
    // The third argument is a bit mask of the items the change touches, bit n for item n. The rows
    // are given as 2, 1 to show that leftOut() keeps their order.
    FieldBatch batch(
        &set.model, { 2, 1 }, 1 << item, [&](tagDataItems& record) { record.item[item] = text; });
    batch.plan();
    QCOMPARE(batch.question().isEmpty(), fits);
    QCOMPARE(batch.leftOut(), fits ? QList<int>() : QList<int>({ 2, 1 }));
    batch.write();
    QCOMPARE(batch.changedCount(), fits ? 2 : 0);
    // Compares two truth values: the text must be stored if it fits, and must not be there if it
    // does not.
    QCOMPARE(set.item(1, item) == text, fits);
    // Records left out by the check belong to question(), so the report stays empty in both cases.
    QVERIFY(batch.report().isEmpty());
}

void tst_FieldBatch::leftOutRecordsStayWhole()
{
    // A change of two items: a record that cannot take one keeps both.
    FieldFixture::DataSet set;
    // Record 1 would get "memo", a blank and 11 characters, 16 in all against a maximum of 15;
    // record 2 gets the 6 of "memo u".
    QVERIFY(set.create(2, [](int k, tagDataItems& r) {
        r.item[10] = QStringLiteral("memo");
        r.item[12] = k == 1 ? QString(11, QLatin1Char('u')) : QStringLiteral("u");
    }));
    FieldBatch batch(&set.model, { 1, 2 }, (1 << 10) | (1 << 12), [](tagDataItems& record) {
        // Item 12 is built before item 10 is cleared, otherwise the moved text would be lost.
        record.item[12] = record.item[10] + QLatin1Char(' ') + record.item[12];
        record.item[10].clear();
    });
    batch.plan();
    QCOMPARE(batch.leftOut(), QList<int>({ 1 }));
    QVERIFY(batch.question().contains(QStringLiteral("into UID (at most 15 characters): 1.")));
    batch.write();
    // Clearing item 10 alone would have been possible, but it would lose "memo", as item 12 cannot
    // take it.
    QCOMPARE(set.item(1, 10), QStringLiteral("memo"));
    QCOMPARE(set.item(1, 12), QString(11, QLatin1Char('u')));
    QCOMPARE(set.item(2, 10), QString());
    QCOMPARE(set.item(2, 12), QStringLiteral("memo u"));
}

void tst_FieldBatch::numberList_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << 0 << "";
    QTest::newRow("one") << 1 << "1";
    QTest::newRow("ten") << 10 << "1, 2, 3, 4, 5, 6, 7, 8, 9, 10";
    // Ten numbers are written out; from the eleventh on a single ellipsis stands for the rest.
    QTest::newRow("eleven") << 11 << QString::fromUtf8("1, 2, 3, 4, 5, 6, 7, 8, 9, 10, …");
}

void tst_FieldBatch::numberList()
{
    QFETCH(int, count);
    QFETCH(QString, expected);
    QList<int> numbers;
    for (int i = 1; i <= count; ++i)
        numbers << i;
    QCOMPARE(FieldBatch::numberList(numbers), expected);
}

void tst_FieldBatch::unchangedRecordsAreNotWritten()
{
    // With the automatic date on, a record written would get today's date.
    FieldFixture::DataSet set;
    QVERIFY(set.create(2, [](int, tagDataItems& r) { r.item[6] = QStringLiteral("same"); },
        { true, true, true, false, true, false }));
    const QByteArray before = set.bytes();
    // The mask names item 6 but the function changes nothing, so the batch has to notice that the
    // records are the same.
    FieldBatch batch(&set.model, { 1, 2 }, 1 << 6, [](tagDataItems&) {});
    QVERIFY(batch.run(nullptr, QStringLiteral("t")));
    QCOMPARE(batch.changedCount(), 0);
    // Comparing whole files would also reveal a record rewritten with nothing but a new date.
    QCOMPARE(set.bytes(), before);
}

// Into a set whose index is full: the records are changed, and the report says the index
// is full and how many records lack keys, in the import's words.
void tst_FieldBatch::fullIndexStoresWhatFits()
{
    QTemporaryDir dir;
    const QString path = FullIndexSet::copyInto(dir.path());
    // An empty path means that the full set could not be copied.
    QVERIFY(!path.isEmpty());
    DataModel model;
    model.setDatabaseFileNames(path);
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    model.initializeDatabase();
    FieldBatch batch(&model, { 2, 3, 4 }, 1 << 5,
        [](tagDataItems& record) { record.item[5] += QStringLiteral(", added later"); });
    batch.plan();
    batch.write();
    QCOMPARE(batch.changedCount(), 3);
    // A record stored without all its keys counts as changed, not as refused.
    QCOMPARE(batch.refusedRecords(), QList<int>());
    const QString told = batch.report();
    QVERIFY2(told.startsWith(QStringLiteral("The index is full: 3 records were stored without "
                                            "all their index entries, from record 2 of the "
                                            "data file on.")),
        qPrintable(told));
    QVERIFY(told.contains(QStringLiteral("Rebuilding the index does not make room")));
    // With its lower-case start and closing stop this text is the advice to rebuild, which must
    // not appear, as rebuilding makes no room.
    QVERIFY(!told.contains(QStringLiteral("rebuild the index.")));
    tagDataItems read;
    model.clearItems(&read, PlainAccess);
    QCOMPARE(model.getRecord(3, &read), 0);
    QVERIFY(read.item[5].endsWith(QStringLiteral(", added later")));
}

// A change that needs overflow records the full overflow file cannot give: those records
// stay unchanged, and the report names the full overflow file and the record.
void tst_FieldBatch::fullOverflowIsTold()
{
    FieldFixture::DataSet set;
    // Only record 1 has a long item from the start; 2 and 3 need overflow space for the first time
    // in the batch, when none is left.
    QVERIFY(set.create(3, [](int k, tagDataItems& r) {
        r.item[2] = QStringLiteral("Title %1").arg(k);
        if (k == 1)
            r.item[11] = FullIndexSet::longText(k);
    }));
    // The files are filled up outside the model, so it is closed first and opened again
    // afterwards.
    set.model.closeDatabase();
    QVERIFY(FullIndexSet::fillOverflow(set.path));
    set.reopen(QIODevice::ReadWrite);
    FieldBatch batch(&set.model, { 2, 3 }, 1 << 11,
        [](tagDataItems& record) { record.item[11] = FullIndexSet::longText(9); });
    batch.plan();
    batch.write();
    QCOMPARE(batch.refusedRecords(), QList<int>({ 2, 3 }));
    const QString told = batch.report();
    QVERIFY2(told.contains(QStringLiteral("2 of the selected records could not be stored and "
                                          "were left unchanged (the data file is full: its "
                                          "overflow file has no place left for the record's "
                                          "long items): 2, 3.")),
        qPrintable(told));
    // Besides the list of both refused records, the report names the first one that found no
    // place.
    QVERIFY(told.contains(QStringLiteral("no place left for the long items of record 2")));
    QVERIFY(told.contains(QStringLiteral("Shorter long items")));
    QCOMPARE(set.item(2, 11), QString());
}

namespace BatchDevice
{
// Number of the first write that fails, counted from 1.
int failFrom = 0;
// Only ever counts up here, so it has to be set to 0 before each run.
int writesSeen = 0;

bool failingFromNth()
{
    // The write is counted before the comparison: with failFrom 3 the first two calls give false,
    // and the third and all later ones true.
    return ++writesSeen >= failFrom;
}
} // namespace BatchDevice

// Batch entry into Note, grown by 300 characters, on a device that fails from its n-th write
// on. A batch put back is said to be as it was and reads so; one that could not be put back
// either is said to read as new or damaged until the data file is opened again (never "as
// they were before"); the next opening, the device working again, reads every record as
// before the run.
void tst_FieldBatch::failingDeviceWhosePutBackFails()
{
    constexpr int Records = 60;
    // The text depends on the row, so a record that reads another row's note is noticed.
    const auto noteOf
        = [](int k) { return QStringLiteral("note %1 ").arg(k) + QString(200, u'n'); };
    FieldFixture::DataSet master;
    QVERIFY(master.create(Records, [&](int k, tagDataItems& r) {
        r.item[2] = QStringLiteral("Title %1").arg(k);
        r.item[11] = noteOf(k);
    }));
    master.model.closeDatabase();
    const QString grown(300, u'g');
    QVector<short> rows;
    for (int row = 1; row <= Records; ++row)
        rows << short(row);
    QList<Messages::Request> asked;
    Messages::setHandler([&asked](const Messages::Request& request) {
        asked << request;
        return QMessageBox::Ok;
    });
    int putBack = 0;
    int notPutBack = 0;
    // The failure moves one write further with each turn, and the loop ends at the first run
    // without a message. The limit of 120 only keeps it from running on.
    for (int n = 1; n <= 120; ++n) {
        // Each turn works on its own copy of the master set, so damage from one run cannot reach
        // the next.
        const QString run = master.folder.filePath(QStringLiteral("run%1").arg(n));
        QVERIFY(TestSupport::copySet(
            master.folder.filePath(QStringLiteral("fields.ref")), run + QStringLiteral(".ref")));
        DataModel model;
        model.setDatabaseFileNames(run + QStringLiteral(".ref"));
        QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
        model.initializeDatabase();
        asked.clear();
        // The hook is armed only after opening and initializing, so n counts the writes of the
        // batch itself.
        BatchDevice::writesSeen = 0;
        BatchDevice::failFrom = n;
        DataFile::setWriteFailure(BatchDevice::failingFromNth);
        FieldBatch batch(&model, rows, 1 << 11, [&](tagDataItems& r) { r.item[11] += grown; });
        // run() gives true even when the device fails; only the message tells the outcome.
        QVERIFY(batch.run(nullptr, QStringLiteral("Batch entry")));
        // Disarmed before anything is read or closed, so that the checks and the next opening work
        // on a sound device.
        DataFile::setWriteFailure(nullptr);
        // Past the writes of the commit: the run is written whole.
        if (asked.isEmpty())
            break;
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.at(0).kind, Messages::Warning);
        const QString told = asked.at(0).text;
        QVERIFY2(told.contains(QStringLiteral("Input/output error")), qPrintable(told));
        int asBefore = 0;
        int asNew = 0;
        int unreadable = 0;
        for (int row = 1; row <= Records; ++row) {
            tagDataItems record;
            model.clearItems(&record, PlainAccess);
            // Every record must be unreadable, as before or wholly new; any other text fails the
            // test at once.
            if (model.getRecord(row, &record) != 0)
                ++unreadable;
            else if (record.item[11] == noteOf(row))
                ++asBefore;
            else if (record.item[11] == noteOf(row) + grown)
                ++asNew;
            else
                QFAIL(qPrintable(QStringLiteral("record %1 reads another note").arg(row)));
        }
        if (told.contains(QStringLiteral("nor put back"))) {
            ++notPutBack;
            QVERIFY2(!told.contains(QStringLiteral("as they were before")), qPrintable(told));
            QVERIFY2(told.contains(QStringLiteral("%1 changed records could not be written to "
                                                  "the disk, nor put back as they were (")
                                       .arg(Records)),
                qPrintable(told));
            QVERIFY2(told.contains(QStringLiteral("until the data file is opened again, which "
                                                  "puts them back, they may read with their new "
                                                  "text or as damaged")),
                qPrintable(told));
            // Some records may read with their new text in this session, yet none counts as
            // changed, since the next opening puts them back.
            QCOMPARE(batch.changedCount(), 0);
            qInfo() << "write" << n << "neither written nor put back: the session reads" << asNew
                    << "new," << asBefore << "as before," << unreadable << "unreadable";
        } else {
            ++putBack;
            QVERIFY2(
                told.contains(QStringLiteral("they are as they were before.")), qPrintable(told));
            // If the message says the batch was put back, all 60 records must read as before
            // without reopening.
            QCOMPARE(asBefore, Records);
        }
        model.closeDatabase();
        // Opening the same files again has to bring back the old notes after either outcome, so no
        // unreadable record is accepted from here on.
        model.setDatabaseFileNames(run + QStringLiteral(".ref"));
        QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
        model.initializeDatabase();
        QCOMPARE(model.recordNumber(), Records);
        for (int row = 1; row <= Records; ++row) {
            tagDataItems record;
            model.clearItems(&record, PlainAccess);
            QCOMPARE(model.getRecord(row, &record), 0);
            QCOMPARE(record.item[11], noteOf(row));
        }
        model.closeDatabase();
    }
    qInfo() << "put back" << putBack << "neither written nor put back" << notPutBack;
    // Both outcomes must have occurred at least once, or the checks of one branch would have been
    // passed over unnoticed.
    QVERIFY(putBack > 0);
    QVERIFY(notPutBack > 0);
}

VORN_TEST_MAIN(tst_FieldBatch)
#include "tst_fieldbatch.moc"
