#include "datafile.h"
#include "datafilecheck.h"
#include "limitedwrites.h"
#include "recordimage.h"
#include "refheader.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <QtTest>

// A records and an overflow file built record by record, with the damage a test needs.
class CheckFixture
{
public:
    CheckFixture()
    {
        ref.setFileName(dir.path() + QStringLiteral("/set.ref"));
        ovf.setFileName(dir.path() + QStringLiteral("/set.ovf"));
        RefHeader h;
        ref.createFile(h, RefRecordLength);
        ovf.createFile(h, OvfRecordLength);
    }

    // An empty record continued at overflow record head (0: none).
    int addRecord(int head)
    {
        tagRefData image;
        clearImage(&image, QStringLiteral("24/05/10"));
        image.setUnit(UnitFirstOverflow, quint16(head));
        return ref.addRec(image.bytes, RefRecordLength, false);
    }
    // A record of the given items, its overflow chain written as the store writes it.
    int addRecord(const tagDataItems& items)
    {
        tagRefData image;
        const quint16 head[4] = { 0, 0, 0, 0 };
        const int length = encodeImage(items, head, 2, items.item[0], &image);
        QVector<int> chain;
        const int first = writeOverflowChain(ovf, image, length, {}, &chain);
        image.setUnit(UnitFirstOverflow, quint16(qMax(first, 0)));
        return ref.addRec(image.bytes, RefRecordLength, false);
    }
    // Reads record n as the store does; ImageOk with its items, or the failure.
    int readRecord(int n, tagDataItems* items)
    {
        tagRefData image;
        image.clear();
        if (ref.getRec(image.bytes, RefRecordLength, n) < 0)
            return ImageReadFailed;
        QVector<int> chain;
        int valid = 0;
        const int read = readOverflowChain(ovf, &image, &chain, &valid);
        return read != ImageOk ? read
                               : decodeImage(image, valid, QStringLiteral("JBCDEFGHIL"), items);
    }
    // An overflow record followed by next, holding the given texts.
    int addOverflow(int next, const QStringList& texts = {})
    {
        QByteArray r(OvfRecordLength, '\0');
        putWord(r.data(), 2, next);
        QByteArray body;
        for (const QString& t : texts)
            body += TestSupport::utf16le(t) + QByteArray(2, '\0');
        r.replace(4, body.size(), body);
        return ovf.addRec(r.constData(), OvfRecordLength, false);
    }
    int ovfWord(int n, int word)
    {
        QByteArray r(OvfRecordLength, '\0');
        ovf.getRec(r.data(), OvfRecordLength, n);
        return getWord(r.constData(), 2 * word);
    }
    int refHead(int n)
    {
        QByteArray r(RefRecordLength, '\0');
        ref.getRec(r.data(), RefRecordLength, n);
        return getWord(r.constData(), 12);
    }
    QVector<bool> check()
    {
        DataFileCheck c(ref, ovf, nullptr);
        return c.checkDataFiles(QStringLiteral("/data/set.ref"), dir.path());
    }
    QString log() const
    {
        return QString::fromUtf8(
            TestSupport::readAll(dir.path() + QStringLiteral("/overflow.log")));
    }
    QStringList logLines() const { return log().split(QLatin1Char('\n')); }
    // The overflow records of record n, following the links as they are.
    QList<int> chainOf(int n)
    {
        QList<int> chain;
        for (int v = refHead(n); v > 0 && chain.size() < 20; v = ovfWord(v, 1))
            chain << v;
        return chain;
    }
    void setOvfWord(int n, int word, int value)
    {
        QByteArray r(OvfRecordLength, '\0');
        ovf.getRec(r.data(), OvfRecordLength, n);
        putWord(r.data(), 2 * word, value);
        ovf.putRec(r.constData(), OvfRecordLength, n);
    }
    void setRefHead(int n, int value)
    {
        QByteArray r(RefRecordLength, '\0');
        ref.getRec(r.data(), RefRecordLength, n);
        putWord(r.data(), 2 * UnitFirstOverflow, value);
        ref.putRec(r.constData(), RefRecordLength, n);
    }

    QTemporaryDir dir;
    DataFile ref;
    DataFile ovf;
};

namespace
{

// A record of long authors, title and comment, continued in overflow records.
tagDataItems longRecord(int authors, int title, int comment, QChar fill)
{
    tagDataItems items;
    items.item[0] = QStringLiteral("24/05/10");
    items.item[1] = QString(authors, QLatin1Char('a'));
    items.item[2] = QString(title, QLatin1Char('t'));
    items.item[6] = QString(comment, fill);
    return items;
}

QByteArray fileBytes(const DataFile& f)
{
    return TestSupport::readAll(f.fileName());
}

} // namespace

static const QVector<bool> allSound { true, true, true, true };
static const QVector<bool> chainsCut { true, true, false, true };

class TestDataFileCheck : public QObject
{
    Q_OBJECT
private slots:
    void soundSetWritesOneLinePerRecord();
    void loopIsCut();
    void sharedOverflowIsCut();
    void headOutOfRangeIsCleared();
    void overlongChainIsCutWhereImageEnds();
    void chainIntoFreedRecordIsCut();
    void orphanIsFreedWithItsText();
    void wrongOverflowRecordLength();
    void damagedFreeChainIsRepaired();
    void undecodableRecordIsRewritten();
    void textCutOffWithItsChainIsRewritten();
    void missingLogFolderDoesNotStopCheck();
    void logIsRewrittenEachTime();
    void recordsHeaderLengthIsRepaired();
    void readOnlySetIsNotRepaired_data();
    void readOnlySetIsNotRepaired();
    void sharedOverflowStaysWithIntactRecord_data();
    void sharedOverflowStaysWithIntactRecord();
    void fullDiskLeavesReadableRecordsReadable();
    void overflowDamageIsRepairedOnce_data();
    void overflowDamageIsRepairedOnce();
};

void TestDataFileCheck::soundSetWritesOneLinePerRecord()
{
    CheckFixture f;
    f.addOverflow(2);
    f.addOverflow(3);
    f.addOverflow(-1);
    f.addRecord(0);
    f.addRecord(1);
    f.addRecord(0);
    f.ref.deleteRec(3);
    QCOMPARE(f.check(), allSound);
    QCOMPARE(f.log(),
        QStringLiteral("State of overflow file for [/data/set.ref] (x: deleted "
                       "record)\n\n 1: \n 2: 1 - 2 - 3\nx3: \n"));
}

void TestDataFileCheck::loopIsCut()
{
    CheckFixture f;
    f.addOverflow(2);
    f.addOverflow(1); // back to the first
    f.addRecord(1);
    QCOMPARE(f.check(), chainsCut);
    QVERIFY(f.logLines().contains(QStringLiteral(" 1: 1 - 2")));
    QVERIFY(f.logLines().contains(QStringLiteral("Deleting overflow [2]")));
    QCOMPARE(f.ovfWord(2, 1), -1);
    QCOMPARE(f.ovfWord(1, 1), 2);
    QCOMPARE(f.check(), allSound);
}

void TestDataFileCheck::sharedOverflowIsCut()
{
    CheckFixture f;
    f.addOverflow(2); // 1: record 1's chain 1-2-3
    f.addOverflow(3);
    f.addOverflow(-1);
    f.addOverflow(2); // 4: record 2's chain runs into 2
    f.addRecord(1);
    f.addRecord(4);
    f.addRecord(3); // record 3 starts at a record already used
    QCOMPARE(f.check(), chainsCut);
    const QStringList lines = f.logLines();
    QVERIFY(lines.contains(QStringLiteral(" 2: 4")));
    QVERIFY(lines.contains(QStringLiteral(" 3: ")));
    QVERIFY(lines.contains(QStringLiteral("Terminating overflow in record [3]")));
    QVERIFY(lines.contains(QStringLiteral("Deleting overflow [4]")));
    QCOMPARE(f.ovfWord(4, 1), -1);
    QCOMPARE(f.refHead(3), 0);
    QCOMPARE(f.refHead(1), 1);
    QCOMPARE(f.ovfWord(1, 1), 2);
    QCOMPARE(f.check(), allSound);
}

void TestDataFileCheck::headOutOfRangeIsCleared()
{
    CheckFixture f;
    f.addOverflow(-1);
    f.addRecord(1);
    f.addRecord(99);
    QCOMPARE(f.check(), chainsCut);
    QVERIFY(f.logLines().contains(QStringLiteral("Terminating overflow in record [2]")));
    QCOMPARE(f.refHead(2), 0);
    QCOMPARE(f.refHead(1), 1);
}

void TestDataFileCheck::overlongChainIsCutWhereImageEnds()
{
    CheckFixture f;
    for (int v = 1; v <= 16; ++v)
        f.addOverflow(v < 16 ? v + 1 : -1);
    f.addRecord(1);
    const int limit = DataFileCheck::chainLimit();
    QCOMPARE(limit, 14);
    QCOMPARE(f.check(), chainsCut);
    QVERIFY(f.logLines().contains(QStringLiteral("Deleting overflow [%1]").arg(limit)));
    QCOMPARE(f.ovfWord(limit, 1), -1);

    // The records beyond the cut are no chain's now: the next check frees them.
    QCOMPARE(f.check(), allSound);
    QVERIFY(f.logLines().contains(
        QStringLiteral("Garbage (ununsed) overflows [n=%1] have been deleted.").arg(16 - limit)));
    QCOMPARE(f.ovf.header().deletedCount, 16 - limit);
    QCOMPARE(f.ovf.header().freeHead, 16);
    QCOMPARE(f.ovfWord(16, 0), 15);
    QCOMPARE(f.ovfWord(15, 0), -1);
}

void TestDataFileCheck::chainIntoFreedRecordIsCut()
{
    CheckFixture f;
    f.addOverflow(2);
    f.addOverflow(-1);
    f.addRecord(1);
    f.ovf.deleteRec(2);
    QCOMPARE(f.check(), chainsCut);
    QCOMPARE(f.ovfWord(1, 1), -1);
    QCOMPARE(f.ovfWord(2, 0), -1); // still free
    QCOMPARE(f.check(), allSound);
}

void TestDataFileCheck::orphanIsFreedWithItsText()
{
    CheckFixture f;
    f.addOverflow(-1);
    f.addOverflow(-1, { QStringLiteral("lost text"), QString(), QStringLiteral("more") });
    f.addOverflow(-1); // empty: freed without a dump
    f.addRecord(1);
    QCOMPARE(f.check(), allSound);
    QCOMPARE(f.log(),
        QStringLiteral("State of overflow file for [/data/set.ref] (x: deleted "
                       "record)\n\n 1: 1\nOverflow:2 (next=-1)\n^\tlost text\n"
                       "^\tmore\n\n\nGarbage (ununsed) overflows [n=2] have been "
                       "deleted.\n"));
    QCOMPARE(f.ovf.header().freeHead, 3);
    QCOMPARE(f.ovfWord(3, 0), 2);
    QCOMPARE(f.ovfWord(2, 0), -1);
    QCOMPARE(f.ovfWord(1, 0), 0);

    // A fresh check finds nothing more to free.
    QCOMPARE(f.check(), allSound);
    QVERIFY(!f.log().contains(QStringLiteral("Garbage")));
}

void TestDataFileCheck::wrongOverflowRecordLength()
{
    CheckFixture f;
    f.addOverflow(-1);
    f.addRecord(1);
    RefHeader h = f.ovf.header();
    h.recordLength = 1024;
    h.recordCount = 3;
    QCOMPARE(f.ovf.writeHeader(h), 0);
    QCOMPARE(f.check(), (QVector<bool> { true, false, true, true }));
    QCOMPARE(f.ovf.header().recordLength, quint16(2048));
    QCOMPARE(f.ovf.header().recordCount, 1);
    const QByteArray disk = TestSupport::readAll(f.dir.path() + QStringLiteral("/set.ovf"));
    QCOMPARE(TestSupport::word(disk, 12), 2048);
    QCOMPARE(f.check(), allSound);
}

void TestDataFileCheck::damagedFreeChainIsRepaired()
{
    CheckFixture f;
    f.addRecord(0);
    f.addRecord(0);
    f.ref.deleteRec(2);
    f.ref.deleteRec(1);
    f.ref.putLink(2, 1); // 1 -> 2 -> 1: a cycle
    DataFile idx;
    idx.setFileName(f.dir.path() + QStringLiteral("/set.idx"));
    RefHeader h;
    idx.createFile(h, IdxRecordLength);
    DataFileCheck c(f.ref, f.ovf, &idx);
    QCOMPARE(c.checkDataFiles(QStringLiteral("set"), f.dir.path()),
        (QVector<bool> { false, true, true, true }));
    QCOMPARE(f.ref.header().deletedCount, 2);
    QCOMPARE(f.ref.getLink(2), -1);
    QVERIFY(f.logLines().contains(QStringLiteral("x1: ")));
    QCOMPARE(f.check(), allSound);
}

void TestDataFileCheck::undecodableRecordIsRewritten()
{
    CheckFixture f;
    tagDataItems items;
    items.item[0] = QStringLiteral("24/05/10");
    items.item[1] = QStringLiteral("Smith J");
    items.item[2] = QStringLiteral("A title");
    items.item[5] = QStringLiteral("kept");
    f.addRecord(items);
    QByteArray r(RefRecordLength, '\0');
    f.ref.getRec(r.data(), RefRecordLength, 1);
    putWord(r.data(), 2 * UnitOffsets, 3000); // the title beyond the record
    f.ref.putRec(r.constData(), RefRecordLength, 1);
    tagDataItems read;
    QCOMPARE(f.readRecord(1, &read), int(ImageDamaged));

    QCOMPARE(f.check(), chainsCut);
    QVERIFY(f.logLines().contains(QStringLiteral("Repairing record [1]")));
    QCOMPARE(f.readRecord(1, &read), int(ImageOk));
    QCOMPARE(read.item[1], QStringLiteral("Smith J"));
    QCOMPARE(read.item[2], QString());
    QCOMPARE(read.item[5], QStringLiteral("kept"));
    QCOMPARE(read.item[0], QStringLiteral("24/05/10"));
    QCOMPARE(f.check(), allSound);
}

void TestDataFileCheck::textCutOffWithItsChainIsRewritten()
{
    CheckFixture f;
    tagDataItems items;
    items.item[0] = QStringLiteral("24/05/10");
    items.item[1] = QString(900, QLatin1Char('a'));
    items.item[2] = QString(400, QLatin1Char('b'));
    items.item[6] = QString(1500, QLatin1Char('c'));
    f.addRecord(items);
    QCOMPARE(f.ovf.recordCount(), 1);
    QByteArray r(RefRecordLength, '\0');
    f.ref.getRec(r.data(), RefRecordLength, 1);
    putWord(r.data(), 2 * UnitFirstOverflow, 99);
    f.ref.putRec(r.constData(), RefRecordLength, 1);

    QCOMPARE(f.check(), chainsCut);
    const QStringList lines = f.logLines();
    QVERIFY(lines.indexOf(QStringLiteral("Terminating overflow in record [1]"))
        < lines.indexOf(QStringLiteral("Repairing record [1]")));
    tagDataItems read;
    QCOMPARE(f.readRecord(1, &read), int(ImageOk));
    QCOMPARE(read.item[1], items.item[1]);
    QCOMPARE(read.item[2], items.item[2]);
    // The comment keeps what the records file held of it.
    QCOMPARE(read.item[6], QString(RefImageUnits - (56 + 901 + 401 + 3), QLatin1Char('c')));

    // The overflow records cut off are freed by the next check.
    QCOMPARE(f.check(), allSound);
    QVERIFY(f.logLines().contains(
        QStringLiteral("Garbage (ununsed) overflows [n=1] have been deleted.")));
    QCOMPARE(f.readRecord(1, &read), int(ImageOk));
}

void TestDataFileCheck::missingLogFolderDoesNotStopCheck()
{
    CheckFixture f;
    f.addOverflow(1);
    f.addRecord(1);
    DataFileCheck c(f.ref, f.ovf, nullptr);
    QCOMPARE(
        c.checkDataFiles(QStringLiteral("set"), f.dir.path() + QStringLiteral("/none")), chainsCut);
    QCOMPARE(f.ovfWord(1, 1), -1);
}

void TestDataFileCheck::logIsRewrittenEachTime()
{
    CheckFixture f;
    f.addRecord(0);
    TestSupport::writeAll(f.dir.path() + QStringLiteral("/overflow.log"), QByteArray(5000, 'z'));
    QCOMPARE(f.check(), allSound);
    QCOMPARE(f.check(), allSound);
    QCOMPARE(f.log(),
        QStringLiteral("State of overflow file for [/data/set.ref] (x: deleted "
                       "record)\n\n 1: \n"));
}

void TestDataFileCheck::recordsHeaderLengthIsRepaired()
{
    CheckFixture f;
    f.addRecord(0);
    f.addRecord(0);
    RefHeader h = f.ref.header();
    h.recordLength = 2048;
    QCOMPARE(f.ref.writeHeader(h), 0);
    QCOMPARE(f.check(), (QVector<bool> { false, true, true, true }));
    QCOMPARE(f.ref.header().recordLength, quint16(4096));
    QCOMPARE(TestSupport::word(fileBytes(f.ref), 12), 4096);
    QCOMPARE(f.ref.header().recordCount, 2);
    QCOMPARE(f.check(), allSound);
}

void TestDataFileCheck::readOnlySetIsNotRepaired_data()
{
    QTest::addColumn<bool>("loop");
    QTest::newRow("orphan overflow record") << false;
    QTest::newRow("looping chain") << true;
}

// A set that cannot be written is checked and reported, and the report says that
// nothing was repaired.
void TestDataFileCheck::readOnlySetIsNotRepaired()
{
    QFETCH(bool, loop);
    CheckFixture f;
    if (loop) {
        f.addOverflow(2);
        f.addOverflow(1);
    } else {
        f.addOverflow(-1);
        f.addOverflow(-1, { QStringLiteral("lost text") });
    }
    f.addRecord(1);
    QCOMPARE(f.ref.openFile(QIODevice::ReadOnly), int(QIODevice::ReadOnly));
    QCOMPARE(f.ovf.openFile(QIODevice::ReadOnly), int(QIODevice::ReadOnly));
    const QByteArray refBefore = fileBytes(f.ref);
    const QByteArray ovfBefore = fileBytes(f.ovf);

    DataFileCheck c(f.ref, f.ovf, nullptr);
    QCOMPARE(c.checkDataFiles(QStringLiteral("/data/set.ref"), f.dir.path()), chainsCut);
    QCOMPARE(c.notRepaired(), (QVector<bool> { false, false, true, false }));
    QVERIFY(!c.allRepaired());
    const QString log = f.log();
    QVERIFY(log.contains(QStringLiteral("nothing is repaired")));
    QVERIFY(!log.contains(QStringLiteral("have been deleted")));
    QVERIFY(log.contains(QStringLiteral("Not repaired")));
    if (loop)
        QVERIFY(log.contains(QStringLiteral("Overflow [2] could not be written.")));
    else
        QVERIFY(log.contains(QStringLiteral("Overflow [2] could not be freed.")));
    QCOMPARE(fileBytes(f.ref), refBefore);
    QCOMPARE(fileBytes(f.ovf), ovfBefore);
}

void TestDataFileCheck::sharedOverflowStaysWithIntactRecord_data()
{
    QTest::addColumn<bool>("deletedRecord");
    QTest::newRow("deleted record runs into a live one") << true;
    QTest::newRow("damaged head runs into another chain") << false;
}

// Where two chains meet, the record that reads whole with the shared overflow records
// keeps them, whatever its number; a deleted record never takes them from a live one.
void TestDataFileCheck::sharedOverflowStaysWithIntactRecord()
{
    QFETCH(bool, deletedRecord);
    CheckFixture f;
    QCOMPARE(f.addRecord(longRecord(900, 400, 3000, QLatin1Char('c'))), 1);
    QCOMPARE(f.addRecord(longRecord(100, 100, 4500, QLatin1Char('d'))), 2);
    const QList<int> first = f.chainOf(1);
    const QList<int> second = f.chainOf(2);
    QCOMPARE(first.size(), 3);
    QCOMPARE(second.size(), 3);
    int shared = 0;
    if (deletedRecord) {
        QCOMPARE(f.ref.deleteRec(1), 0);
        f.setOvfWord(first.at(0), 1, second.at(1));
        shared = second.at(1);
    } else {
        f.setRefHead(1, second.at(0));
        shared = second.at(0);
    }
    tagDataItems before;
    QCOMPARE(f.readRecord(2, &before), int(ImageOk));

    QCOMPARE(f.check().at(2), false);
    QVERIFY(f.logLines().contains(
        QStringLiteral("Overflow [%1] is kept by record [2]; the chain of record [1] is cut "
                       "before it.")
            .arg(shared)));
    QCOMPARE(f.chainOf(2), second);
    for (int pass = 0; pass < 2; ++pass) {
        tagDataItems after;
        QCOMPARE(f.readRecord(2, &after), int(ImageOk));
        for (int i = 0; i < StoredItemCount; ++i)
            QCOMPARE(after.item[i], before.item[i]);
        tagDataItems other;
        QCOMPARE(f.readRecord(1, &other), int(ImageOk));
        QCOMPARE(other.item[1], QString(900, QLatin1Char('a')));
        f.check();
    }
    QCOMPARE(f.check(), allSound);
}

// A check on a full disk: a record that read before the check still reads after it,
// and the log tells what could not be repaired.
void TestDataFileCheck::fullDiskLeavesReadableRecordsReadable()
{
    CheckFixture f;
    // Two records laid out alike, so each reads whole along the other's overflow records;
    // the lower number keeps the shared ones and record 2 would lose its chain.
    QCOMPARE(f.addRecord(longRecord(900, 400, 3000, QLatin1Char('c'))), 1);
    QCOMPARE(f.addRecord(longRecord(900, 400, 3000, QLatin1Char('d'))), 2);
    const QList<int> first = f.chainOf(1);
    const QList<int> second = f.chainOf(2);
    f.setOvfWord(second.at(0), 1, first.at(1));
    tagDataItems before1;
    tagDataItems before2;
    QCOMPARE(f.readRecord(1, &before1), int(ImageOk));
    QCOMPARE(f.readRecord(2, &before2), int(ImageOk));

    const qint64 limit = qMax(fileBytes(f.ref).size(), fileBytes(f.ovf).size());
    const QString refPath = f.ref.fileName();
    const QString ovfPath = f.ovf.fileName();
    const QString folder = f.dir.path();
    const int child = runWithFileLimit(limit, [&]() {
        DataFile ref(RefRecordLength);
        DataFile ovf(OvfRecordLength);
        ref.setFileName(refPath);
        ovf.setFileName(ovfPath);
        if (ref.openFile(QIODevice::ReadWrite) < 0 || ovf.openFile(QIODevice::ReadWrite) < 0)
            return 2;
        DataFileCheck c(ref, ovf, nullptr);
        const QVector<bool> results = c.checkDataFiles(QStringLiteral("set"), folder);
        return results == chainsCut && !c.allRepaired() ? 0 : 1;
    });
    QCOMPARE(child, 0);
    QVERIFY(f.logLines().contains(QStringLiteral(
        "Record [2] is left as it was: its shortened form cannot be written, and cutting its "
        "chain would make it unreadable.")));
    QVERIFY(f.log().contains(QStringLiteral("Not repaired")));
    QCOMPARE(f.ref.openFile(QIODevice::ReadWrite), int(QIODevice::ReadWrite));
    QCOMPARE(f.ovf.openFile(QIODevice::ReadWrite), int(QIODevice::ReadWrite));
    tagDataItems after;
    QCOMPARE(f.readRecord(1, &after), int(ImageOk));
    QCOMPARE(after.item[6], before1.item[6]);
    QCOMPARE(f.readRecord(2, &after), int(ImageOk));
    QCOMPARE(after.item[6], before2.item[6]);

    // With room the record is written anew before its old chain is let go.
    QCOMPARE(f.check(), chainsCut);
    QVERIFY(f.logLines().contains(QStringLiteral("Repairing record [2]")));
    QCOMPARE(f.readRecord(1, &after), int(ImageOk));
    QCOMPARE(after.item[6], before1.item[6]);
    QCOMPARE(f.readRecord(2, &after), int(ImageOk));
    QCOMPARE(after.item[1], before2.item[1]);
    QVERIFY(after.item[6].startsWith(QString(500, QLatin1Char('d'))));
    f.check();
    QCOMPARE(f.check(), allSound);
}

void TestDataFileCheck::overflowDamageIsRepairedOnce_data()
{
    QTest::addColumn<int>("damage");
    QTest::newRow("version text") << 0;
    QTest::newRow("header length") << 1;
    QTest::newRow("root page") << 2;
    QTest::newRow("equal-keys flag") << 3;
    QTest::newRow("chain ending with 0") << 4;
}

// What the check finds in the overflow file's header and at a chain's end it repairs, so
// that a second check finds nothing.
void TestDataFileCheck::overflowDamageIsRepairedOnce()
{
    QFETCH(int, damage);
    CheckFixture f;
    tagDataItems items;
    items.item[1] = QStringLiteral("Smith J");
    items.item[2] = QStringLiteral("T");
    items.item[6] = QString(3000, QLatin1Char('m'));
    QCOMPARE(f.addRecord(items), 1);
    const QList<int> chain = f.chainOf(1);
    QVERIFY(chain.size() >= 2);
    RefHeader h = f.ovf.header();
    if (damage == 0)
        RefHeader::setFieldText(h.version, 5, QStringLiteral("4.0x"));
    else if (damage == 1)
        h.headerLength = 100;
    else if (damage == 2)
        h.rootPage = 7;
    else if (damage == 3)
        h.equalKeys = 0;
    else
        f.setOvfWord(chain.last(), 1, 0);
    QCOMPARE(f.ovf.writeHeader(h), 0);

    QVERIFY(f.check() != allSound);
    const RefHeader mended
        = RefHeader::fromBytes(TestSupport::readAll(f.ovf.fileName()).constData());
    QCOMPARE(RefHeader::fieldText(mended.version, 5), QStringLiteral("4.00"));
    QCOMPARE(int(mended.headerLength), RefHeaderLength);
    QCOMPARE(int(mended.rootPage), 0);
    QCOMPARE(int(mended.equalKeys), 1);
    QCOMPARE(f.chainOf(1), chain);
    QCOMPARE(f.ovfWord(chain.last(), 1), -1);
    tagDataItems back;
    QCOMPARE(f.readRecord(1, &back), int(ImageOk));
    QCOMPARE(back.item[6], items.item[6]);
    QCOMPARE(f.check(), allSound);
}

VORN_TEST_GUILESS_MAIN(TestDataFileCheck)
#include "tst_datafilecheck.moc"
