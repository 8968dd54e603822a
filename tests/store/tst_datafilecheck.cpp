#include "datafile.h"
#include "datafilecheck.h"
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

    QTemporaryDir dir;
    DataFile ref;
    DataFile ovf;
};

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

VORN_TEST_GUILESS_MAIN(TestDataFileCheck)
#include "tst_datafilecheck.moc"
