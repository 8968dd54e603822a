/*
 * Checks that a DataFile can undo the writes made since keepWrites(), or let them stand. Each test
 * builds the same small file, begins keeping, then overwrites and adds records. takeBackKept()
 * must restore both the header in memory and the bytes on disk, while forgetKept() ends keeping
 * with the new records left in place. The bytes on disk are compared after closeFile().
 */
#include "datafile.h"
#include "refheader.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <QtTest>

class TestKeptWrites : public QObject
{
    Q_OBJECT

private slots:
    void takenBackWhole_data();
    void takenBackWhole();
    void forgottenKeepsWrites();
};

namespace KeptWrites
{
// A live record: its free-chain word is 0.
QByteArray filled(char c)
{
    QByteArray record(OvfRecordLength, c);
    record[0] = record[1] = '\0';
    return record;
}

// A file of four records, the second freed.
void makeFile(DataFile& f, const QString& path)
{
    // Records count from 1, so 'a' to 'd' become 1 to 4, and deleting 2 ('b') leaves one entry on
    // the free chain.
    f.setFileName(path);
    RefHeader h;
    QCOMPARE(f.createFile(h, OvfRecordLength), 0);
    for (char c : { 'a', 'b', 'c', 'd' })
        QVERIFY(f.addRec(filled(c).constData(), OvfRecordLength, true) > 0);
    QCOMPARE(f.deleteRec(2), 0);
}
} // namespace KeptWrites

void TestKeptWrites::takenBackWhole_data()
{
    QTest::addColumn<bool>("holding");
    QTest::newRow("written at once") << false;
    QTest::newRow("held for a batch") << true;
}

// Records overwritten, taken from the free chain and added are all taken back: the file
// and its header are as they were when keeping began.
void TestKeptWrites::takenBackWhole()
{
    QFETCH(bool, holding);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("set.ovf"));
    DataFile f(OvfRecordLength);
    KeptWrites::makeFile(f, path);
    // A failed QCOMPARE in makeFile returns only from that helper, so the test has to stop itself
    // here.
    if (QTest::currentTestFailed())
        return;
    const QByteArray before = TestSupport::readAll(path);
    const RefHeader header = f.header();
    if (holding)
        f.holdWrites();
    f.keepWrites();
    QVERIFY(f.keepingWrites());
    // Record 3 is overwritten twice: taking back must bring back 'c', not the 'x' of the first
    // overwrite.
    QCOMPARE(f.putRec(KeptWrites::filled('x').constData(), OvfRecordLength, 3), 0);
    QCOMPARE(f.putRec(KeptWrites::filled('y').constData(), OvfRecordLength, 3), 0);
    // The first add reuses freed record 2; with the chain then empty, the next one extends the
    // file as record 5.
    QCOMPARE(f.addRec(KeptWrites::filled('z').constData(), OvfRecordLength, true), 2);
    QCOMPARE(f.addRec(KeptWrites::filled('w').constData(), OvfRecordLength, true), 5);
    QCOMPARE(f.recordCount(), 5);
    QCOMPARE(f.takeBackKept(), 0);
    QVERIFY(!f.keepingWrites());
    QCOMPARE(f.recordCount(), header.recordCount);
    QCOMPARE(f.header().freeHead, header.freeHead);
    QCOMPARE(f.header().deletedCount, header.deletedCount);
    QByteArray record(OvfRecordLength, '\0');
    // In the held row this read comes before releaseWrites(), so 'c' must be seen while the hold
    // is still on.
    QCOMPARE(f.getRec(record.data(), OvfRecordLength, 3), 0);
    QCOMPARE(record, KeptWrites::filled('c'));
    if (holding)
        QCOMPARE(f.releaseWrites(), 0);
    f.closeFile();
    QCOMPARE(TestSupport::readAll(path), before);
}

void TestKeptWrites::forgottenKeepsWrites()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("set.ovf"));
    DataFile f(OvfRecordLength);
    KeptWrites::makeFile(f, path);
    if (QTest::currentTestFailed())
        return;
    f.keepWrites();
    QCOMPARE(f.putRec(KeptWrites::filled('x').constData(), OvfRecordLength, 3), 0);
    // With false as the last argument the record goes to the end as 5, though record 2 is free.
    QCOMPARE(f.addRec(KeptWrites::filled('w').constData(), OvfRecordLength, false), 5);
    f.forgetKept();
    // Nothing is kept once keeping has ended: a later take-back changes nothing.
    QCOMPARE(f.takeBackKept(), 0);
    f.closeFile();
    const QByteArray after = TestSupport::readAll(path);
    // One header block plus five records makes six lengths, so record n starts at n *
    // OvfRecordLength.
    QCOMPARE(after.size(), 6 * OvfRecordLength);
    QCOMPARE(after.mid(3 * OvfRecordLength, OvfRecordLength), KeptWrites::filled('x'));
    QCOMPARE(after.mid(5 * OvfRecordLength, OvfRecordLength), KeptWrites::filled('w'));
}

VORN_TEST_GUILESS_MAIN(TestKeptWrites)
#include "tst_keptwrites.moc"
