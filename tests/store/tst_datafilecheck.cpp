#include "chainsetfixture.h"
#include "characters.h"
#include "database.h"
#include "datafile.h"
#include "datafilecheck.h"
#include "fullindexset.h"
#include "indexfile.h"
#include "limitedwrites.h"
#include "recordimage.h"
#include "refheader.h"
#include "storefixture.h"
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

    // A record continued at overflow record head (0: none). Its text fills the chain the
    // links make now, as far as an image reaches, as a stored record's would; a chain that
    // runs into overflow records another record filled gets an empty record.
    int addRecord(int head)
    {
        QVector<int> chain;
        bool shared = false;
        for (int v = head; v > 0 && v <= ovf.recordCount() && !chain.contains(v)
             && ovfWord(v, 0) == 0 && chain.size() < DataFileCheck::chainLimit();
             v = ovfWord(v, 1)) {
            shared = shared || filled.contains(v);
            chain << v;
        }
        tagRefData image;
        // Zeros behind the image's end, as the store writes them.
        image.clear();
        clearImage(&image, QStringLiteral("24/05/10"));
        if (!shared && !chain.isEmpty()) {
            const tagDataItems items = itemsFor(chain.size());
            const quint16 words[4] = { 0, 0, 0, 0 };
            const int length = encodeImage(items, words, 2, items.item[0], &image);
            const int pieces = overflowPiecesFor(length);
            for (int i = 0; i < pieces; ++i) {
                QByteArray r(OvfRecordLength, '\0');
                ovf.getRec(r.data(), OvfRecordLength, chain.at(i));
                r.replace(4, OvfPieceBytes,
                    QByteArray(image.bytes + RefRecordLength + i * OvfPieceBytes, OvfPieceBytes));
                ovf.putRec(r.constData(), OvfRecordLength, chain.at(i));
                filled.insert(chain.at(i));
            }
        }
        image.setUnit(UnitFirstOverflow, quint16(head));
        return ref.addRec(image.bytes, RefRecordLength, false);
    }
    // Items whose image needs pieces overflow records (at most what an image holds).
    static tagDataItems itemsFor(int pieces)
    {
        static const int order[9] = { 11, 6, 10, 1, 5, 2, 3, 7, 4 };
        static const int capacity[13]
            = { 9, 1000, 500, 400, 20, 1000, 5000, 200, 3, 12, 2000, 5000, 16 };
        tagDataItems items;
        items.item[0] = QStringLiteral("24/05/10");
        int units = (RefRecordLength + pieces * OvfPieceBytes - 100) / 2 - UnitAuthors - 10;
        for (int item : order) {
            const int n = qMin(units, capacity[item] - 1);
            items.item[item] = QString(n, QLatin1Char('x'));
            units -= n;
        }
        return items;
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
    // Checks the set in a child process whose files cannot grow past limit; verdict turns
    // the finished check into the child's exit code (2: the files did not open).
    template <typename Verdict> int checkWithFileLimit(qint64 limit, Verdict verdict)
    {
        const QString refPath = ref.fileName();
        const QString ovfPath = ovf.fileName();
        const QString folder = dir.path();
        return runWithFileLimit(limit, [&]() {
            DataFile childRef(RefRecordLength);
            DataFile childOvf(OvfRecordLength);
            childRef.setFileName(refPath);
            childOvf.setFileName(ovfPath);
            if (childRef.openFile(QIODevice::ReadWrite) < 0
                || childOvf.openFile(QIODevice::ReadWrite) < 0)
                return 2;
            DataFileCheck c(childRef, childOvf, nullptr);
            const QVector<bool> results = c.checkDataFiles(QStringLiteral("set"), folder);
            return verdict(c, results);
        });
    }
    void reopen()
    {
        QCOMPARE(ref.openFile(QIODevice::ReadWrite), int(QIODevice::ReadWrite));
        QCOMPARE(ovf.openFile(QIODevice::ReadWrite), int(QIODevice::ReadWrite));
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
    QSet<int> filled;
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

// The log line of a check that leaves overflow record shared with record 2 and cuts the
// chain of record 1 before it.
static QString keptByRecord2(int shared)
{
    return QStringLiteral(
        "Overflow [%1] is kept by record [2]; the chain of record [1] is cut before it.")
        .arg(shared);
}

// Record 2 reads with the items it had before the check, and record 1 keeps its authors.
static void compareSharingRecords(CheckFixture& f, const tagDataItems& before)
{
    tagDataItems after;
    QCOMPARE(f.readRecord(2, &after), int(ImageOk));
    for (int i = 0; i < StoredItemCount; ++i)
        QCOMPARE(after.item[i], before.item[i]);
    tagDataItems other;
    QCOMPARE(f.readRecord(1, &other), int(ImageOk));
    QCOMPARE(other.item[1], QString(900, QLatin1Char('a')));
}

// A record of a short author and title and a long note, which runs on into overflow records.
static tagDataItems noteRecord(
    const QString& author, const QString& title, int note, QLatin1Char fill)
{
    tagDataItems items;
    items.item[0] = QStringLiteral("24/05/10");
    items.item[1] = author;
    items.item[2] = title;
    items.item[11] = QString(note, fill);
    return items;
}

// Two records that continue in overflow records: record 1 ("Second") and record 2
// ("First"), whose notes end at the same unit, so that either reads whole along the
// other's overflow records. Then damage makes both chains end in record 2's: its first
// overflow record copied over record 1's first, or its records-file record copied over
// record 1's. Returns record 2's chain.
// With ownRestLost, record 1's own overflow records that the copy left unreached are written
// over in other letters too (still in use, so that the overflow file has no more room), so
// that nothing on the disk tells whose the shared ones are.
static QList<int> twoRecordsShareATail(CheckFixture& f, bool refCopied, bool ownRestLost = true)
{
    // Both images end at the same unit: the note starts one unit earlier in record 2. Both
    // notes hold the same letters, so that nothing tells whose the shared records are.
    f.addRecord(
        noteRecord(QStringLiteral("Brown B"), QStringLiteral("Second"), 4817, QLatin1Char('a')));
    f.addRecord(
        noteRecord(QStringLiteral("Adams A"), QStringLiteral("First"), 4818, QLatin1Char('a')));
    const QList<int> first = f.chainOf(1);
    const QList<int> second = f.chainOf(2);
    if (refCopied) {
        QByteArray r(RefRecordLength, '\0');
        f.ref.getRec(r.data(), RefRecordLength, 2);
        f.ref.putRec(r.constData(), RefRecordLength, 1);
    } else {
        QByteArray r(OvfRecordLength, '\0');
        f.ovf.getRec(r.data(), OvfRecordLength, second.at(0));
        f.ovf.putRec(r.constData(), OvfRecordLength, first.at(0));
    }
    for (int v : ownRestLost ? first.mid(refCopied ? 0 : 1) : QList<int>()) {
        QByteArray r(OvfRecordLength, '\0');
        f.ovf.getRec(r.data(), OvfRecordLength, v);
        for (int b = 4; b + 1 < OvfRecordLength; b += 2) {
            if (r[b] == 'a' && r[b + 1] == 0)
                r[b] = 'z';
        }
        f.ovf.putRec(r.constData(), OvfRecordLength, v);
    }
    return second;
}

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
    void readOnlyReportLeavesOutWhatCountsHide_data();
    void readOnlyReportLeavesOutWhatCountsHide();
    void sharedOverflowStaysWithIntactRecord_data();
    void sharedOverflowStaysWithIntactRecord();
    void sharedOverflowStaysWithWholeRecord_data();
    void sharedOverflowStaysWithWholeRecord();
    void fullDiskLeavesReadableRecordsReadable();
    void countNotRepairedFreesNothing_data();
    void countNotRepairedFreesNothing();
    void overflowDamageIsRepairedOnce_data();
    void overflowDamageIsRepairedOnce();
    void recordImageDamageIsRepairedOnce_data();
    void recordImageDamageIsRepairedOnce();
    void sharedTailIsCutFromBoth_data();
    void sharedTailIsCutFromBoth();
    void sharedTailStaysWithTheUntouchedRecord_data() { sharedTailIsCutFromBoth_data(); }
    void sharedTailStaysWithTheUntouchedRecord();
    void sharedTailCutNeedsRoom_data();
    void sharedTailCutNeedsRoom();
    void strayValuesAreWrittenAsStored_data();
    void strayValuesAreWrittenAsStored();
    void fullIndexIsNotCalledHealthy_data();
    void fullIndexIsNotCalledHealthy();
    void flippedOverflowLinkKeepsText_data();
    void flippedOverflowLinkKeepsText();
    void flippedLinkWithoutOneOwnerIsFreed_data();
    void flippedLinkWithoutOneOwnerIsFreed();
    void flippedPointerKeepsWholeChain_data();
    void flippedPointerKeepsWholeChain();
    void recordsChangingSidesAreNamed_data();
    void recordsChangingSidesAreNamed();
    void cutRecordsAreNamed_data();
    void cutRecordsAreNamed();
    void manyMovedRecordsAreCounted();
    void indexFilledByStoresIsFull();
    void foreignIndexIsNotHealthy_data();
    void foreignIndexIsNotHealthy();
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
    // No image needs as many as the reader accepts: the record keeps what its text needs
    // and the last one is freed at once.
    const int needed = limit - 1;
    QVERIFY(f.logLines().contains(
        QStringLiteral("Record [1]: its overflow chain is longer than its text; it is cut after "
                       "%1 overflow records and 1 are freed.")
            .arg(needed)));
    QCOMPARE(f.ovfWord(needed, 1), -1);
    QCOMPARE(f.ovfWord(limit, 0), -1);
    QCOMPARE(DataFileCheck::recordState(f.ref, f.ovf, 1), DataFileCheck::RecordWhole);

    // The records beyond the cut are no chain's now: the next check frees them.
    QCOMPARE(f.check(), allSound);
    QVERIFY(f.logLines().contains(
        QStringLiteral("Garbage (ununsed) overflows [n=%1] have been deleted.").arg(16 - limit)));
    QCOMPARE(f.ovf.header().deletedCount, 16 - needed);
    QCOMPARE(f.ovf.header().freeHead, 16);
    QCOMPARE(f.ovfWord(16, 0), 15);
    QCOMPARE(f.ovfWord(15, 0), limit);
}

void TestDataFileCheck::chainIntoFreedRecordIsCut()
{
    CheckFixture f;
    f.addOverflow(2);
    f.addOverflow(-1);
    f.ovf.deleteRec(2);
    f.addRecord(1);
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
        < lines.indexOf(QStringLiteral("Record [1]: its text runs past its overflow chain; it "
                                       "is cut to what the chain holds.")));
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
    QTest::addColumn<QVector<bool>>("results");
    QTest::addColumn<QString>("found");
    // Unused overflow records are no damage, as for a set that can be written.
    QTest::newRow("orphan overflow record")
        << false << allSound << QStringLiteral("Found: 1 unused overflow records.");
    QTest::newRow("looping chain")
        << true << chainsCut << QStringLiteral("Found: 1 broken overflow chains.");
}

// A set that cannot be written is checked and reported as a writable one would be, and
// the report says what was found and that repairing it needs write access.
void TestDataFileCheck::readOnlySetIsNotRepaired()
{
    QFETCH(bool, loop);
    QFETCH(QVector<bool>, results);
    QFETCH(QString, found);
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
    QCOMPARE(c.checkDataFiles(QStringLiteral("/data/set.ref"), f.dir.path()), results);
    QCOMPARE(c.notRepaired(), (QVector<bool> { false, false, true, false }));
    QVERIFY(!c.allRepaired());
    QCOMPARE(c.readOnlyReport(),
        QStringLiteral("The data files are open read only, so nothing has been repaired.\n") + found
            + QStringLiteral("\nRepairing needs write access: open the data file for writing "
                             "and run this check again."));
    const QString log = f.log();
    QVERIFY(log.contains(QStringLiteral("nothing is repaired")));
    QVERIFY(!log.contains(QStringLiteral("have been deleted")));
    QVERIFY(log.contains(QStringLiteral("Not repaired")));
    QVERIFY(!log.contains(QStringLiteral("could not be")));
    QCOMPARE(fileBytes(f.ref), refBefore);
    QCOMPARE(fileBytes(f.ovf), ovfBefore);

    // A sound set read only gets no report.
    CheckFixture sound;
    sound.addRecord(0);
    QCOMPARE(sound.ref.openFile(QIODevice::ReadOnly), int(QIODevice::ReadOnly));
    QCOMPARE(sound.ovf.openFile(QIODevice::ReadOnly), int(QIODevice::ReadOnly));
    DataFileCheck soundCheck(sound.ref, sound.ovf, nullptr);
    QCOMPARE(soundCheck.checkDataFiles(QStringLiteral("set"), sound.dir.path()), allSound);
    QVERIFY(soundCheck.allRepaired());
    QCOMPARE(soundCheck.readOnlyReport(), QString());
}

void TestDataFileCheck::readOnlyReportLeavesOutWhatCountsHide_data()
{
    QTest::addColumn<bool>("overflowCount");
    QTest::newRow("records file counts too few") << false;
    QTest::newRow("overflow file counts too few") << true;
}

// A read-only set whose count is too low: the records it hides are not reported as
// broken chains or unused overflow records, only the count and that the chains wait for it.
void TestDataFileCheck::readOnlyReportLeavesOutWhatCountsHide()
{
    QFETCH(bool, overflowCount);
    CheckFixture f;
    f.addRecord(tagDataItems());
    QCOMPARE(f.addRecord(longRecord(100, 100, 3000, QLatin1Char('c'))), 2);
    DataFile& lowered = overflowCount ? f.ovf : f.ref;
    RefHeader h = lowered.header();
    h.recordCount = 1;
    QCOMPARE(lowered.writeHeader(h), 0);
    QCOMPARE(f.ref.openFile(QIODevice::ReadOnly), int(QIODevice::ReadOnly));
    QCOMPARE(f.ovf.openFile(QIODevice::ReadOnly), int(QIODevice::ReadOnly));

    DataFileCheck c(f.ref, f.ovf, nullptr);
    c.checkDataFiles(QStringLiteral("/data/set.ref"), f.dir.path());
    QCOMPARE(c.readOnlyReport(),
        QStringLiteral("The data files are open read only, so nothing has been repaired.\n"
                       "Found: the count or free chain of [")
            + lowered.fileName()
            + QStringLiteral("]; overflow chains that cannot be checked until the counts are put "
                             "right.\nRepairing needs write access: open the data file for "
                             "writing and run this check again."));
}

void TestDataFileCheck::sharedOverflowStaysWithIntactRecord_data()
{
    QTest::addColumn<bool>("deletedRecord");
    QTest::newRow("deleted record runs into a live one") << true;
    QTest::newRow("damaged head runs into another chain") << false;
}

// Where two chains meet, the record that reads whole with the shared overflow records
// keeps them, whatever its number; a damaged deleted record never takes them from a live
// one. Its own overflow records, still in use and reached by nothing, are given back to it.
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
    tagDataItems before1;
    QCOMPARE(f.readRecord(1, &before1), int(ImageOk));
    int ownRest = 0;
    if (deletedRecord) {
        QCOMPARE(f.ref.deleteRec(1), 0);
        f.setOvfWord(first.at(0), 1, second.at(1));
        ownRest = first.at(1);
    } else {
        f.setRefHead(1, second.at(0));
        ownRest = first.at(0);
    }
    tagDataItems before;
    QCOMPARE(f.readRecord(2, &before), int(ImageOk));

    QCOMPARE(f.check().at(2), false);
    QVERIFY2(f.logLines().contains(
                 QStringLiteral("Record [1]: its chain ran into overflow records another record "
                                "keeps, while overflow [%1] and those after it, in use, reached "
                                "by nothing and going on in its letters, make it read whole; it "
                                "is linked to [%1] again and keeps its text.")
                     .arg(ownRest)),
        qPrintable(f.log()));
    QCOMPARE(f.chainOf(2), second);
    QCOMPARE(f.chainOf(1), first);
    tagDataItems after1;
    QCOMPARE(f.readRecord(1, &after1), int(ImageOk));
    QVERIFY(ChainSetFixture::sameItems(after1, before1));
    for (int pass = 0; pass < 2; ++pass) {
        compareSharingRecords(f, before);
        f.check();
    }
    QCOMPARE(f.check(), allSound);
}

void TestDataFileCheck::sharedOverflowStaysWithWholeRecord_data()
{
    QTest::addColumn<bool>("deletedRecord");
    QTest::newRow("live record") << false;
    QTest::newRow("deleted record, which can be restored") << true;
}

// A record whose chain runs into the last overflow record of another one, laid out alike
// but for a longer comment, decodes with that text: its comment ends early and its later
// items read empty. Its offsets then disagree with its items, so it is not whole, and the
// other record keeps its overflow record, even when that one is deleted. (Its own last
// overflow record is freed: one still in use one bit away would be linked again.)
void TestDataFileCheck::sharedOverflowStaysWithWholeRecord()
{
    QFETCH(bool, deletedRecord);
    CheckFixture f;
    QCOMPARE(f.addRecord(longRecord(900, 400, 2010, QLatin1Char('c'))), 1);
    QCOMPARE(f.addRecord(longRecord(900, 400, 2000, QLatin1Char('d'))), 2);
    const QList<int> first = f.chainOf(1);
    const QList<int> second = f.chainOf(2);
    QCOMPARE(first.size(), 2);
    QCOMPARE(second.size(), 2);
    QCOMPARE(f.ovf.deleteRec(first.at(1)), 0);
    f.setOvfWord(first.at(0), 1, second.at(1));
    if (deletedRecord)
        QCOMPARE(f.ref.deleteRec(2), 0);
    tagDataItems before;
    QCOMPARE(f.readRecord(2, &before), int(ImageOk));

    QCOMPARE(f.check().at(2), false);
    QVERIFY2(f.logLines().contains(keptByRecord2(second.at(1))), qPrintable(f.log()));
    f.check();
    QCOMPARE(f.check(), allSound);
    QCOMPARE(f.chainOf(2), second);
    compareSharingRecords(f, before);
}

// A check on a full disk: a record that read before the check still reads after it,
// and the log tells what could not be repaired.
void TestDataFileCheck::fullDiskLeavesReadableRecordsReadable()
{
    CheckFixture f;
    // Two records laid out alike, so each reads whole along the other's overflow records,
    // their comments going on in the same letters there, so that nothing tells whose those
    // are: both are to be cut before the shared ones and written shorter, for which there is
    // no room.
    const auto sameTail = [](QChar fill) {
        tagDataItems items = longRecord(900, 400, 3000, fill);
        items.item[6] = QString(500, fill) + QString(2500, QLatin1Char('x'));
        return items;
    };
    QCOMPARE(f.addRecord(sameTail(QLatin1Char('c'))), 1);
    QCOMPARE(f.addRecord(sameTail(QLatin1Char('d'))), 2);
    const QList<int> first = f.chainOf(1);
    const QList<int> second = f.chainOf(2);
    f.setOvfWord(second.at(0), 1, first.at(1));
    // Record 2's own rest is gone too: nothing tells whose the shared records are.
    for (int v : second.mid(1))
        f.ovf.deleteRec(v);
    tagDataItems before1;
    tagDataItems before2;
    QCOMPARE(f.readRecord(1, &before1), int(ImageOk));
    QCOMPARE(f.readRecord(2, &before2), int(ImageOk));

    const qint64 limit = qMax(fileBytes(f.ref).size(), fileBytes(f.ovf).size());
    const int child
        = f.checkWithFileLimit(limit, [](DataFileCheck& c, const QVector<bool>& results) {
              return results == chainsCut && !c.allRepaired() ? 0 : 1;
          });
    QCOMPARE(child, 0);
    QVERIFY2(f.logLines().contains(
                 QStringLiteral("Record [2] is left as it was: its shortened form cannot be "
                                "written, and cutting its chain would make it unreadable.")),
        qPrintable(f.log()));
    QVERIFY(f.log().contains(QStringLiteral("Not repaired")));
    f.reopen();
    tagDataItems after;
    QCOMPARE(f.readRecord(1, &after), int(ImageOk));
    QCOMPARE(after.item[6], before1.item[6]);
    QCOMPARE(f.readRecord(2, &after), int(ImageOk));
    QCOMPARE(after.item[6], before2.item[6]);

    // With room neither keeps the shared overflow records: each holds only its own text.
    DataFileCheck c(f.ref, f.ovf, nullptr);
    QCOMPARE(c.checkDataFiles(QStringLiteral("set"), f.dir.path()), chainsCut);
    QCOMPARE(c.recordsCut(), QVector<int>({ 1, 2 }));
    QCOMPARE(f.readRecord(1, &after), int(ImageOk));
    QVERIFY(after.item[6].startsWith(QString(500, QLatin1Char('c'))));
    QVERIFY(!after.item[6].contains(QLatin1Char('d')));
    QCOMPARE(f.readRecord(2, &after), int(ImageOk));
    QVERIFY(after.item[6].startsWith(QString(500, QLatin1Char('d'))));
    QVERIFY(!after.item[6].contains(QLatin1Char('c')));
    f.check();
    QCOMPARE(f.check(), allSound);
}

void TestDataFileCheck::countNotRepairedFreesNothing_data()
{
    QTest::addColumn<bool>("overflowCount");
    QTest::newRow("records file counts too few") << false;
    QTest::newRow("overflow file counts too few") << true;
}

// A count too low hides records or overflow records from the chain walk. When it cannot
// be put right (here the free chain behind it cannot be written on a full disk), no chain
// is cut and no overflow record freed: a later check with room repairs the count and finds
// every record as it was.
void TestDataFileCheck::countNotRepairedFreesNothing()
{
    QFETCH(bool, overflowCount);
    CheckFixture f;
    const int record = overflowCount ? 1 : 2;
    if (!overflowCount)
        f.addRecord(tagDataItems());
    QCOMPARE(f.addRecord(longRecord(100, 100, 3000, QLatin1Char('c'))), record);
    const QList<int> chain = f.chainOf(record);
    QCOMPARE(chain.size(), 2);
    for (int i = 0; i < 3; ++i)
        f.addRecord(tagDataItems());
    // A freed record whose link closes a loop, at the end of the file beyond the limit.
    DataFile& looped = overflowCount ? f.ovf : f.ref;
    if (overflowCount)
        f.addOverflow(-1);
    const int last = looped.recordCount();
    QCOMPARE(looped.deleteRec(last), 0);
    const int length = overflowCount ? OvfRecordLength : RefRecordLength;
    QByteArray bytes(length, '\0');
    QCOMPARE(looped.getRec(bytes.data(), length, last), 0);
    putWord(bytes.data(), 0, last);
    QCOMPARE(looped.putRec(bytes.constData(), length, last), 0);
    tagDataItems before;
    QCOMPARE(f.readRecord(record, &before), int(ImageOk));
    RefHeader h = looped.header();
    h.recordCount = overflowCount ? 0 : 1;
    QCOMPARE(looped.writeHeader(h), 0);
    f.ref.closeFile();
    f.ovf.closeFile();
    const QByteArray refBytes = fileBytes(f.ref);
    const QByteArray ovfBytes = fileBytes(f.ovf);

    const qint64 limit = qint64(last) * length;
    const int child = f.checkWithFileLimit(
        limit, [](DataFileCheck& c, const QVector<bool>&) { return c.allRepaired() ? 1 : 0; });
    QCOMPARE(child, 0);
    QVERIFY(fileBytes(f.ref) == refBytes);
    QVERIFY(fileBytes(f.ovf) == ovfBytes);
    QVERIFY2(f.log().contains(QStringLiteral("The record counts could not be put right")),
        qPrintable(f.log()));

    f.reopen();
    QVERIFY(f.check() != allSound);
    tagDataItems after;
    QCOMPARE(f.readRecord(record, &after), int(ImageOk));
    QCOMPARE(after.item[6], before.item[6]);
    QCOMPARE(f.chainOf(record), chain);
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

void TestDataFileCheck::recordImageDamageIsRepairedOnce_data()
{
    QTest::addColumn<int>("damage");
    QTest::addColumn<int>("record");
    QTest::addColumn<QString>("logged");
    // The unit the shifted offset leaves between two items belongs to none: the record is cut.
    QTest::newRow("item offset shifted")
        << 0 << 2
        << QStringLiteral("Record [2]: its item offsets did not match its items, and text "
                          "between them belongs to none; it is written again from its items and "
                          "is cut.");
    QTest::newRow("overflow record zeroed")
        << 1 << 3
        << QStringLiteral("Record [3]: its text runs past its overflow chain; it is cut to what "
                          "the chain holds.");
    QTest::newRow("chain one too long")
        << 2 << 4
        << QStringLiteral("Record [4]: its overflow chain is longer than its text; it is cut "
                          "after 1 overflow records and 1 are freed.");
    QTest::newRow("chain one too short")
        << 3 << 2
        << QStringLiteral("Record [2]: its text runs past its overflow chain; it is cut to what "
                          "the chain holds.");
    QTest::newRow("records file version") << 4 << 0 << QString();
}

// A record whose image does not agree with itself is put right by one check, which
// touches no other record; a second check finds nothing.
void TestDataFileCheck::recordImageDamageIsRepairedOnce()
{
    QFETCH(int, damage);
    QFETCH(int, record);
    QFETCH(QString, logged);
    CheckFixture f;
    tagDataItems shortRecord;
    shortRecord.item[0] = QStringLiteral("24/05/10");
    shortRecord.item[1] = QStringLiteral("Smith J");
    shortRecord.item[2] = QStringLiteral("A short title");
    QCOMPARE(f.addRecord(shortRecord), 1);
    QCOMPARE(f.addRecord(longRecord(900, 400, 3000, QLatin1Char('c'))), 2);
    QCOMPARE(f.addRecord(longRecord(100, 100, 4500, QLatin1Char('d'))), 3);
    QCOMPARE(f.addRecord(longRecord(900, 400, 1000, QLatin1Char('e'))), 4);
    QCOMPARE(f.addRecord(shortRecord), 5);
    QCOMPARE(f.chainOf(2).size(), 3);
    QCOMPARE(f.chainOf(3).size(), 3);
    QCOMPARE(f.chainOf(4).size(), 1);
    // The raw slots of every record but the damaged one: its records-file record and the
    // overflow records of its chain.
    auto rawSlots = [&f](int except) {
        QList<QByteArray> raw;
        for (int r = 1; r <= f.ref.recordCount(); ++r) {
            if (r == except)
                continue;
            QByteArray bytes(RefRecordLength, '\0');
            f.ref.getRec(bytes.data(), RefRecordLength, r);
            for (int v : f.chainOf(r)) {
                QByteArray piece(OvfRecordLength, '\0');
                f.ovf.getRec(piece.data(), OvfRecordLength, v);
                bytes += piece;
            }
            raw << bytes;
        }
        return raw;
    };
    const QList<QByteArray> before = rawSlots(record);

    const QList<int> chain = record > 0 ? f.chainOf(record) : QList<int>();
    if (damage == 0) {
        QByteArray r(RefRecordLength, '\0');
        f.ref.getRec(r.data(), RefRecordLength, record);
        putWord(r.data(), 2 * UnitOffsets, getWord(r.constData(), 2 * UnitOffsets) + 1);
        f.ref.putRec(r.constData(), RefRecordLength, record);
    } else if (damage == 1) {
        const QByteArray zeros(OvfRecordLength, '\0');
        f.ovf.putRec(zeros.constData(), OvfRecordLength, chain.at(1));
    } else if (damage == 2) {
        f.setOvfWord(chain.last(), 1, f.addOverflow(-1, { QStringLiteral("spare") }));
    } else if (damage == 3) {
        f.setOvfWord(chain.at(chain.size() - 2), 1, -1);
    } else {
        RefHeader h = f.ref.header();
        RefHeader::setFieldText(h.version, 5, QStringLiteral("3.99"));
        QCOMPARE(f.ref.writeHeader(h), 0);
    }
    tagDataItems damaged;
    if (record > 0 && damage != 2)
        QVERIFY(f.readRecord(record, &damaged) != ImageOk
            || DataFileCheck::recordState(f.ref, f.ovf, record) != DataFileCheck::RecordWhole);

    const QVector<bool> first = f.check();
    QVERIFY(first != allSound);
    if (!logged.isEmpty())
        QVERIFY2(f.logLines().contains(logged), qPrintable(f.log()));
    for (int r = 1; r <= f.ref.recordCount(); ++r)
        QCOMPARE(DataFileCheck::recordState(f.ref, f.ovf, r), DataFileCheck::RecordWhole);
    QCOMPARE(rawSlots(record), before);
    const RefHeader mended
        = RefHeader::fromBytes(TestSupport::readAll(f.ref.fileName()).constData());
    QCOMPARE(RefHeader::fieldText(mended.version, 5), QStringLiteral("4.00"));
    if (damage == 0) {
        tagDataItems read;
        QCOMPARE(f.readRecord(record, &read), int(ImageOk));
        QCOMPARE(read.item[2], QString(399, QLatin1Char('t')));
        QCOMPARE(read.item[6], QString(3000, QLatin1Char('c')));
    }
    if (damage == 2)
        QCOMPARE(f.chainOf(record), chain);

    QCOMPARE(f.check(), allSound);
    QVERIFY(!f.log().contains(QStringLiteral("Record [")));
    QCOMPARE(rawSlots(0).size(), 5);
}

void TestDataFileCheck::sharedTailIsCutFromBoth_data()
{
    QTest::addColumn<bool>("refCopied");
    QTest::newRow("overflow record copied over another") << false;
    QTest::newRow("records-file record copied over another") << true;
}

// Whether each item of items is the beginning of the same item of own.
static bool cutFrom(const tagDataItems& items, const tagDataItems& own)
{
    for (int i = 0; i < StoredItemCount; ++i) {
        if (!own.item[i].startsWith(items.item[i]))
            return false;
    }
    return true;
}

// Two records both read whole along the overflow records they share, so nothing tells whose
// they are: neither keeps them, so that neither is given text that may be the other's. Both
// are cut before them and named; what they held is freed by the next check. Where one record's
// records-file bytes were written over with the other's, the two read the same items: one
// keeps the shared records and the other gets a copy of them.
void TestDataFileCheck::sharedTailIsCutFromBoth()
{
    QFETCH(bool, refCopied);
    CheckFixture f;
    const QList<int> second = twoRecordsShareATail(f, refCopied);
    QCOMPARE(second.size(), 3);
    tagDataItems before2;
    QCOMPARE(f.readRecord(2, &before2), int(ImageOk));
    QCOMPARE(before2.item[11].size(), 4818);
    const int shared = refCopied ? second.at(0) : second.at(1);

    DataFileCheck c(f.ref, f.ovf, nullptr);
    QCOMPARE(c.checkDataFiles(QStringLiteral("set"), f.dir.path()), chainsCut);
    QVERIFY(c.allRepaired());
    const QStringList lines = f.logLines();
    if (refCopied) {
        // Record 1 now holds record 2's records-file bytes: the two read the same items, as
        // twins do, so a copy of the shared records holds record 2's text whichever keeps
        // them. Record 2, which the damage did not reach, is not cut; both are named.
        QVERIFY2(lines.contains(QStringLiteral(
                     "Records [1] and [2] read the same items and both continue in overflow "
                     "[%1], their own overflow records being lost: record [1] keeps it, and "
                     "record [2] is given a copy of it and of those after it, from overflow [%2] "
                     "on.")
                                    .arg(shared)
                                    .arg(f.chainOf(2).value(0))),
            qPrintable(f.log()));
        QVERIFY(c.recordsCut().isEmpty());
        QCOMPARE(c.recordsGivenCopies(), QVector<int>({ 1, 2 }));
        QVERIFY2(c.notes().contains(QStringLiteral("whole copy of them, so that none is cut. "
                                                   "Look at them: 1 (\"First\"); 2 (\"First\")")),
            qPrintable(c.notes()));
        tagDataItems after;
        for (int r = 1; r <= 2; ++r) {
            QCOMPARE(f.readRecord(r, &after), int(ImageOk));
            QVERIFY(ChainSetFixture::sameItems(after, before2));
        }
        for (int v : f.chainOf(2))
            QVERIFY(!f.chainOf(1).contains(v));
        QCOMPARE(f.check(), allSound);
        QCOMPARE(f.check(), allSound);
        QVERIFY(!f.log().contains(QStringLiteral("Garbage")));
        QCOMPARE(f.readRecord(2, &after), int(ImageOk));
        QVERIFY(ChainSetFixture::sameItems(after, before2));
        return;
    }
    QVERIFY2(lines.contains(QStringLiteral(
                 "Records [1] and [2] both continue in overflow [%1]; which of them it belongs "
                 "to cannot be told, so the chain of record [2] is cut before it and it is not "
                 "given text that may be the other's.")
                                .arg(shared)),
        qPrintable(f.log()));
    QVERIFY(!f.log().contains(QStringLiteral("copy")));
    QCOMPARE(c.recordsCut(), QVector<int>({ 1, 2 }));
    const QString notes = c.notes();
    QVERIFY2(notes.contains(refCopied
                     ? QStringLiteral("Records 1 (\"First\") and 2 (\"First\") continued in the "
                                      "same overflow records, and which of them these belong "
                                      "to cannot be told. Each is cut before them")
                     : QStringLiteral("Records 1 (\"Second\") and 2 (\"First\") continued in "
                                      "the same overflow records, and which of them these "
                                      "belong to cannot be told. Each is cut before them")),
        qPrintable(notes));

    // Neither reaches the shared records; record 2 holds the beginning of its own text.
    tagDataItems after;
    QCOMPARE(f.readRecord(2, &after), int(ImageOk));
    QVERIFY(cutFrom(after, before2));
    QVERIFY(after.item[11].size() < before2.item[11].size());
    QCOMPARE(f.readRecord(1, &after), int(ImageOk));
    for (int r = 1; r <= 2; ++r) {
        for (int v : second.mid(refCopied ? 0 : 1))
            QVERIFY(!f.chainOf(r).contains(v));
    }
    // The second check frees them, the third finds nothing.
    QCOMPARE(f.check(), allSound);
    QVERIFY(f.log().contains(QStringLiteral("Garbage")));
    QCOMPARE(f.check(), allSound);
    QVERIFY(!f.log().contains(QStringLiteral("Garbage")));
    QCOMPARE(f.readRecord(2, &after), int(ImageOk));
    QVERIFY(cutFrom(after, before2));
}

// The same, record 1's own overflow records still in use and reached by nothing: it goes on
// in them, and record 2, which the damage did not reach, keeps its chain and its text.
void TestDataFileCheck::sharedTailStaysWithTheUntouchedRecord()
{
    QFETCH(bool, refCopied);
    CheckFixture f;
    tagDataItems before2;
    const QList<int> second = twoRecordsShareATail(f, refCopied, false);
    QCOMPARE(f.readRecord(2, &before2), int(ImageOk));
    DataFileCheck c(f.ref, f.ovf, nullptr);
    QCOMPARE(c.checkDataFiles(QStringLiteral("set"), f.dir.path()).at(2), false);
    QVERIFY(c.allRepaired());
    QVERIFY(c.recordsCut().isEmpty());
    QCOMPARE(c.recordsRelinked(), QVector<int>({ 1 }));
    tagDataItems after;
    QCOMPARE(f.readRecord(2, &after), int(ImageOk));
    QVERIFY(ChainSetFixture::sameItems(after, before2));
    QCOMPARE(f.chainOf(2), second);
    QCOMPARE(f.readRecord(1, &after), int(ImageOk));
    QCOMPARE(after.item[11], QString(after.item[11].size(), QLatin1Char('a')));
    for (int v : second)
        QVERIFY(!f.chainOf(1).contains(v));
    QCOMPARE(f.check(), allSound);
    QVERIFY(!f.log().contains(QStringLiteral("Garbage")));
}

void TestDataFileCheck::sharedTailCutNeedsRoom_data()
{
    QTest::addColumn<bool>("diskFull");
    QTest::newRow("overflow file full") << false;
    QTest::newRow("disk full") << true;
}

// When the shortened records cannot be written, neither record is cut: both read as before,
// the log says so, and a check with room cuts both.
void TestDataFileCheck::sharedTailCutNeedsRoom()
{
    QFETCH(bool, diskFull);
    CheckFixture f;
    const QList<int> second = twoRecordsShareATail(f, false);
    const QList<int> first = f.chainOf(1);
    tagDataItems before1;
    tagDataItems before2;
    QCOMPARE(f.readRecord(1, &before1), int(ImageOk));
    QCOMPARE(f.readRecord(2, &before2), int(ImageOk));
    const QString leftAsItWas = QStringLiteral(
        "Record [%1] is left as it was: its shortened form cannot be written, and cutting its "
        "chain would make it unreadable.");
    if (diskFull) {
        // No room for another overflow record.
        const qint64 limit = qMax(fileBytes(f.ovf).size(), fileBytes(f.ref).size());
        const int child
            = f.checkWithFileLimit(limit, [](DataFileCheck& c, const QVector<bool>& results) {
                  return results == chainsCut && !c.allRepaired() ? 0 : 1;
              });
        QCOMPARE(child, 0);
        f.reopen();
    } else {
        RefHeader h = f.ovf.header();
        h.maxRecords = qint16(f.ovf.recordCount());
        QCOMPARE(f.ovf.writeHeader(h), 0);
        DataFileCheck c(f.ref, f.ovf, nullptr);
        QCOMPARE(c.checkDataFiles(QStringLiteral("set"), f.dir.path()), chainsCut);
        QVERIFY(!c.allRepaired());
        QVERIFY(c.recordsCut().isEmpty());
        h.maxRecords = RefMaxRecords;
        QCOMPARE(f.ovf.writeHeader(h), 0);
    }
    QVERIFY2(f.logLines().contains(leftAsItWas.arg(1)), qPrintable(f.log()));
    QVERIFY2(f.logLines().contains(leftAsItWas.arg(2)), qPrintable(f.log()));
    QVERIFY(f.log().contains(QStringLiteral("Not repaired")));
    tagDataItems after;
    QCOMPARE(f.readRecord(1, &after), int(ImageOk));
    QVERIFY(ChainSetFixture::sameItems(after, before1));
    QCOMPARE(f.readRecord(2, &after), int(ImageOk));
    QVERIFY(ChainSetFixture::sameItems(after, before2));
    QCOMPARE(f.chainOf(1), first);
    QCOMPARE(f.chainOf(2), second);

    // With room both are cut before the shared records.
    DataFileCheck c(f.ref, f.ovf, nullptr);
    QCOMPARE(c.checkDataFiles(QStringLiteral("set"), f.dir.path()), chainsCut);
    QVERIFY(c.allRepaired());
    QCOMPARE(c.recordsCut(), QVector<int>({ 1, 2 }));
    QCOMPARE(f.readRecord(2, &after), int(ImageOk));
    QVERIFY(cutFrom(after, before2));
    QCOMPARE(f.check(), allSound);
    QCOMPARE(f.check(), allSound);
    QVERIFY(!f.log().contains(QStringLiteral("Garbage")));
}

void TestDataFileCheck::strayValuesAreWrittenAsStored_data()
{
    QTest::addColumn<int>("record");
    QTest::addColumn<int>("unit"); // in the records-file record; -1: in the chain's last
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("logged");
    const QString zeroed = QStringLiteral(
        "Record [%1]: units that the store writes as 0 held other values; they are set to 0, "
        "its text is unchanged.");
    QTest::newRow("reserved unit 3") << 1 << 3 << 7 << zeroed.arg(1);
    QTest::newRow("reserved unit 5") << 1 << 5 << 0x1234 << zeroed.arg(1);
    QTest::newRow("reserved unit 25") << 1 << 25 << 9 << zeroed.arg(1);
    QTest::newRow("reserved unit 39") << 1 << 39 << 1 << zeroed.arg(1);
    QTest::newRow("behind the remark") << 1 << 33 << int('x') << zeroed.arg(1);
    QTest::newRow("behind the image") << 1 << 2000 << int('z') << zeroed.arg(1);
    QTest::newRow("overflow head without chain") << 1 << 6 << 0xFFFB << zeroed.arg(1);
    QTest::newRow("reserved unit of a record with a chain") << 2 << 3 << 0x8000 << zeroed.arg(2);
    QTest::newRow("behind the image in the last piece") << 2 << -1 << int('q') << zeroed.arg(2);
    QTest::newRow("last link not -1")
        << 2 << -2 << -222 << QStringLiteral("Deleting overflow [%1]");
}

// Units that the store writes as 0, and the -1 that ends a chain, are written so by one
// check when they hold other values; the text stays and every record is as it was written.
void TestDataFileCheck::strayValuesAreWrittenAsStored()
{
    QFETCH(int, record);
    QFETCH(int, unit);
    QFETCH(int, value);
    QFETCH(QString, logged);
    CheckFixture f;
    tagDataItems shortRecord;
    shortRecord.item[0] = QStringLiteral("24/05/10");
    shortRecord.item[1] = QStringLiteral("Smith J");
    shortRecord.item[2] = QStringLiteral("A short title");
    shortRecord.item[9] = QStringLiteral("ab");
    QCOMPARE(f.addRecord(shortRecord), 1);
    QCOMPARE(f.addRecord(longRecord(900, 400, 3000, QLatin1Char('c'))), 2);
    QCOMPARE(f.addRecord(shortRecord), 3);
    const QList<int> chain = f.chainOf(2);
    QCOMPARE(chain.size(), 3);
    auto raw = [&f]() {
        QByteArray bytes;
        for (int r = 1; r <= f.ref.recordCount(); ++r) {
            QByteArray slot(RefRecordLength, '\0');
            f.ref.getRec(slot.data(), RefRecordLength, r);
            bytes += slot;
        }
        for (int v = 1; v <= f.ovf.recordCount(); ++v) {
            QByteArray slot(OvfRecordLength, '\0');
            f.ovf.getRec(slot.data(), OvfRecordLength, v);
            bytes += slot;
        }
        return bytes;
    };
    const QByteArray before = raw();
    tagDataItems items;
    QCOMPARE(f.readRecord(record, &items), int(ImageOk));

    if (unit >= 0) {
        QByteArray r(RefRecordLength, '\0');
        f.ref.getRec(r.data(), RefRecordLength, record);
        putWord(r.data(), 2 * unit, value);
        f.ref.putRec(r.constData(), RefRecordLength, record);
    } else if (unit == -1) {
        f.setOvfWord(chain.last(), OvfRecordLength / 2 - 3, value);
    } else {
        f.setOvfWord(chain.last(), 1, value);
    }
    QVERIFY(raw() != before);
    tagDataItems damaged;
    QCOMPARE(f.readRecord(record, &damaged), int(ImageOk));
    QVERIFY(ChainSetFixture::sameItems(damaged, items));
    QCOMPARE(DataFileCheck::recordState(f.ref, f.ovf, record), DataFileCheck::RecordStrayValues);

    QCOMPARE(f.check(), chainsCut);
    QVERIFY2(f.logLines().contains(
                 logged.contains(QLatin1String("%1")) ? logged.arg(chain.last()) : logged),
        qPrintable(f.log()));
    QVERIFY(raw() == before);
    for (int r = 1; r <= f.ref.recordCount(); ++r)
        QCOMPARE(DataFileCheck::recordState(f.ref, f.ovf, r), DataFileCheck::RecordWhole);
    QCOMPARE(f.check(), allSound);
    QVERIFY(raw() == before);
}

// Sets the index's page limit for a test and puts it back.
struct PageLimit {
    explicit PageLimit(int pages) { IndexFile::setPageLimitForTest(pages); }
    ~PageLimit() { IndexFile::setPageLimitForTest(0); }
};

void TestDataFileCheck::fullIndexIsNotCalledHealthy_data()
{
    QTest::addColumn<bool>("full");
    QTest::addColumn<int>("lacking");
    QTest::newRow("index with room") << false << 0;
    QTest::newRow("full index") << true << 3;
}

// A full index is no healthy index: the check says so and counts the records that lack
// index entries.
void TestDataFileCheck::fullIndexIsNotCalledHealthy()
{
    QFETCH(bool, full);
    QFETCH(int, lacking);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/set.ref");
    const QVector<bool> kinds = { true, true, true, false, false, false };
    auto store = [](DataBase* db, int i, int keywords) {
        tagDataItems buffer;
        db->clearItems(&buffer, PlainAccess);
        const int n = db->recordNumber() + 1;
        db->getData(n, &buffer);
        buffer.item[1] = QStringLiteral("Author%1 A, Common C").arg(i);
        buffer.item[2] = QStringLiteral("Title %1").arg(i);
        buffer.item[4] = QStringLiteral("2001");
        QStringList words;
        for (int k = 0; k < keywords; ++k)
            words << QString::number(i) + QChar('a' + k / 26) + QChar('a' + k % 26);
        buffer.item[5] = words.join(QStringLiteral(", "));
        buffer.item[8] = QStringLiteral("EJ");
        buffer.modifiedItems = StoredItemMask;
        return db->putData(n, &buffer);
    };
    {
        auto db = StoreFixture::openSet(path, true, kinds, QStringLiteral("test"));
        QVERIFY(db);
        for (int i = 1; i <= 20; ++i)
            QCOMPARE(store(db.get(), i, 3), int(DataBase::PutNew));
        db->closeDataBase();
    }
    DataFile pages(IdxRecordLength);
    pages.setFileName(makeFileName(path, QStringLiteral(".idx")));
    QVERIFY(pages.openFile(QIODevice::ReadOnly) >= 0);
    const int filled = pages.recordCount();
    pages.closeFile();
    QVERIFY(filled > 1);
    {
        PageLimit limit(full ? filled : 0);
        auto db = StoreFixture::openSet(path, false, kinds, QStringLiteral("test"));
        QVERIFY(db);
        for (int i = 21; i <= 23; ++i)
            QVERIFY(DataBase::isStored(store(db.get(), i, full ? 160 : 3)));
        db->closeDataBase();
    }

    PageLimit limit(full ? filled : 0);
    DataFile ref(RefRecordLength);
    DataFile ovf(OvfRecordLength);
    DataFile idx(IdxRecordLength);
    ref.setFileName(path);
    ovf.setFileName(makeFileName(path, QStringLiteral(".ovf")));
    idx.setFileName(makeFileName(path, QStringLiteral(".idx")));
    QVERIFY(ref.openFile(QIODevice::ReadWrite) >= 0);
    QVERIFY(ovf.openFile(QIODevice::ReadWrite) >= 0);
    QVERIFY(idx.openFile(QIODevice::ReadWrite) >= 0);
    DataFileCheck c(ref, ovf, &idx);
    const QVector<bool> results = c.checkDataFiles(QStringLiteral("set"), dir.path());
    QCOMPARE(results, (QVector<bool> { true, true, true, !full }));
    QCOMPARE(c.indexFull(), full);
    QVERIFY(c.allRepaired());
    if (!full) {
        // An index with room is counted too: every record has its keys.
        QCOMPARE(c.recordsLackingKeys(), 0);
        QCOMPARE(c.notes(), QString());
        return;
    }
    QCOMPARE(c.recordsLackingKeys(), lacking);
    const QString said = QStringLiteral(
        "The index is full: it holds %1 pages and has no room for another key. %2 records lack "
        "some of their index entries, so the author and keyword look-ups, Check duplication, "
        "File difference, UID citations and the import's duplicate check do not find them.")
                             .arg(filled)
                             .arg(lacking);
    QCOMPARE(c.notes(), said);
    QVERIFY(QString::fromUtf8(TestSupport::readAll(dir.path() + QStringLiteral("/overflow.log")))
                .contains(said));
}

// Records of a title, a long comment and a long note: record 1 with seven overflow
// records, record 2 with two, and one free overflow record behind them. first receives
// record 1 as it reads.
static void recordsWithChains(CheckFixture& f, tagDataItems* first)
{
    tagDataItems items
        = noteRecord(QStringLiteral("Adams A"), QStringLiteral("First"), 4900, QLatin1Char('n'));
    items.item[6] = QString(4000, QLatin1Char('c'));
    QCOMPARE(f.addRecord(items), 1);
    QCOMPARE(f.addRecord(noteRecord(
                 QStringLiteral("Brown B"), QStringLiteral("Second"), 3000, QLatin1Char('s'))),
        2);
    const int spare = f.addOverflow(-1);
    QCOMPARE(f.ovf.deleteRec(spare), 0);
    QCOMPARE(f.chainOf(1).size(), 7);
    QCOMPARE(f.readRecord(1, first), int(ImageOk));
    QCOMPARE(first->item[11], items.item[11]);
}

void TestDataFileCheck::flippedOverflowLinkKeepsText_data()
{
    QTest::addColumn<int>("piece"); // of record 1's chain; -1: its last
    QTest::addColumn<int>("flipped"); // the link word after one bit flipped
    QTest::addColumn<bool>("deleted"); // record 1 is a deleted record
    QTest::newRow("first overflow record, bit 8") << 0 << 0x0100 << false;
    QTest::newRow("middle overflow record, bit 0") << 3 << 0x0001 << false;
    QTest::newRow("last overflow record, sign bit") << -1 << -32768 << false;
    QTest::newRow("deleted record's overflow record, bit 6") << 1 << 0x0040 << true;
}

// A flipped bit in the link word of an overflow record in use: the free chain does not
// hold it and the one record whose chain runs through it reads whole, so it stays in use
// and the record keeps every item; a second check finds nothing.
void TestDataFileCheck::flippedOverflowLinkKeepsText()
{
    QFETCH(int, piece);
    QFETCH(int, flipped);
    QFETCH(bool, deleted);
    CheckFixture f;
    tagDataItems before;
    recordsWithChains(f, &before);
    if (deleted)
        QCOMPARE(f.ref.deleteRec(1), 0);
    const QList<int> chain = f.chainOf(1);
    const int flippedRecord = piece < 0 ? chain.last() : chain.at(piece);
    const RefHeader freeBefore = f.ovf.header();
    f.setOvfWord(flippedRecord, 0, flipped);

    DataFileCheck c(f.ref, f.ovf, nullptr);
    QCOMPARE(c.checkDataFiles(QStringLiteral("set"), f.dir.path()),
        (QVector<bool> { true, false, true, true }));
    QVERIFY(c.allRepaired());
    QCOMPARE(c.overflowKept(), QVector<int>({ flippedRecord }));
    QVERIFY2(f.logLines().contains(
                 QStringLiteral("Overflow [%1] was marked free, but the free chain did not hold "
                                "it and record [1] reads whole through it: it is kept in use, "
                                "and the record keeps its text.")
                     .arg(flippedRecord)),
        qPrintable(f.log()));
    QVERIFY(c.recordsCut().isEmpty());
    QCOMPARE(f.ovfWord(flippedRecord, 0), 0);
    QCOMPARE(f.chainOf(1), chain);
    QCOMPARE(f.ovf.header().freeHead, freeBefore.freeHead);
    QCOMPARE(f.ovf.header().deletedCount, freeBefore.deletedCount);
    tagDataItems after;
    QCOMPARE(f.readRecord(1, &after), int(ImageOk));
    for (int i = 0; i < StoredItemCount; ++i)
        QCOMPARE(after.item[i], before.item[i]);
    QCOMPARE(DataFileCheck::recordState(f.ref, f.ovf, 1), DataFileCheck::RecordWhole);

    QCOMPARE(f.check(), allSound);
    QVERIFY(!f.log().contains(QStringLiteral("Garbage")));
    QCOMPARE(f.readRecord(1, &after), int(ImageOk));
    QVERIFY(ChainSetFixture::sameItems(after, before));
}

void TestDataFileCheck::flippedLinkWithoutOneOwnerIsFreed_data()
{
    QTest::addColumn<bool>("twoChains"); // else no chain runs through it
    QTest::newRow("no chain runs through it") << false;
    QTest::newRow("two chains run through it") << true;
}

// An overflow record marked free that no chain, or more than one, runs through has no
// owner that can be told: it goes on the free chain as its word says.
void TestDataFileCheck::flippedLinkWithoutOneOwnerIsFreed()
{
    QFETCH(bool, twoChains);
    CheckFixture f;
    const int marked = f.addOverflow(-1, { QStringLiteral("text") });
    if (twoChains) {
        f.addOverflow(marked);
        f.addOverflow(marked);
        f.addRecord(2);
        f.addRecord(3);
    } else {
        f.addRecord(0);
    }
    f.setOvfWord(marked, 0, 0x0100);
    DataFileCheck c(f.ref, f.ovf, nullptr);
    const QVector<bool> results = c.checkDataFiles(QStringLiteral("set"), f.dir.path());
    QCOMPARE(results.at(1), false);
    QVERIFY(c.overflowKept().isEmpty());
    QVERIFY(!f.log().contains(QStringLiteral("is kept in use")));
    if (twoChains) {
        // Both chains run into a free record and are cut there.
        QCOMPARE(results.at(2), false);
    } else {
        QCOMPARE(results.at(2), true);
        QCOMPARE(f.ovf.header().deletedCount, 1);
        QCOMPARE(f.ovf.header().freeHead, marked);
        QCOMPARE(f.ovfWord(marked, 0), -1);
    }
}

namespace
{
// What lies around a pointer of record 1's chain with one bit flipped.
enum Neighbour {
    NeighbourIntact, // the rest of its chain, in use and reached by no chain
    NeighbourOwned, // a copy of record 1 continues in the same overflow records
    NeighbourFree, // the record the pointer should reach is on the free chain
    NeighbourTwice, // a copy of that record lies one bit from the broken value too
    // No bit is flipped: record 3 reads whole, and one bit from the pointer lies a run of
    // unreached overflow records ending with -1 through which it reads whole too, with a
    // longer note (what an earlier check that cut and wrote it again leaves behind)
    NeighbourRunOn
};
// Where the flipped value itself lands, when no bit is given.
enum Onto { OntoBit, OntoOtherRecord, OntoFreeRecord };

// The bit of value that, flipped, gives one of targets; -1 when none does.
int bitOnto(int value, const QList<int>& targets)
{
    for (int b = 0; b < 16; ++b) {
        if (targets.contains(qint16(quint16(value ^ (1 << b)))))
            return b;
    }
    return -1;
}
} // namespace

// Record 3, a long note, reads whole through its chain; one bit from the next link of its
// piece pointer lies a run of two unreached overflow records, a copy of that full piece and
// one of its last, through which it reads whole too, its note one piece longer. It keeps its
// chain and text, the run is freed as unused, no other record changes, and a second check
// finds nothing.
static void runOnBeside(CheckFixture& f, int pointer)
{
    QCOMPARE(f.addRecord(noteRecord(
                 QStringLiteral("Clark C"), QStringLiteral("Third"), 3100, QLatin1Char('r'))),
        3);
    tagDataItems before[4];
    for (int r = 1; r <= 3; ++r)
        QCOMPARE(f.readRecord(r, &before[r]), int(ImageOk));
    const QList<int> chain = f.chainOf(3);
    QCOMPARE(chain.size(), pointer + 2);
    const int value = f.ovfWord(chain.at(pointer), 1);
    int run = 0;
    for (int b = 0; b < 16 && run == 0; ++b) {
        const int c = value ^ (1 << b);
        if (c > f.ovf.recordCount() && c < 64)
            run = c;
    }
    QVERIFY(run > 0);
    // Free records up to it, as the free chain holds them.
    QList<int> spare;
    while (f.ovf.recordCount() < run)
        spare << f.addOverflow(-1);
    for (int v : spare.mid(0, spare.size() - 1))
        QCOMPARE(f.ovf.deleteRec(v), 0);
    QByteArray full(OvfRecordLength, '\0');
    QByteArray last(OvfRecordLength, '\0');
    f.ovf.getRec(full.data(), OvfRecordLength, chain.at(pointer));
    f.ovf.getRec(last.data(), OvfRecordLength, chain.last());
    const int end = f.ovf.addRec(last.constData(), OvfRecordLength, false);
    QVERIFY(end > run);
    putWord(full.data(), 2, end);
    f.ovf.putRec(full.constData(), OvfRecordLength, run);
    // Linked through the run, the record reads whole with a longer note.
    f.setOvfWord(chain.at(pointer), 1, run);
    tagDataItems longer;
    QCOMPARE(f.readRecord(3, &longer), int(ImageOk));
    QVERIFY(longer.item[11].size() > before[3].item[11].size());
    QCOMPARE(DataFileCheck::recordState(f.ref, f.ovf, 3), DataFileCheck::RecordWhole);
    f.setOvfWord(chain.at(pointer), 1, value);
    QCOMPARE(DataFileCheck::recordState(f.ref, f.ovf, 3), DataFileCheck::RecordWhole);

    DataFileCheck c(f.ref, f.ovf, nullptr);
    QVERIFY2(
        c.checkDataFiles(QStringLiteral("set"), f.dir.path()) == allSound, qPrintable(f.log()));
    QVERIFY(c.allRepaired());
    QVERIFY(c.recordsRelinked().isEmpty());
    QVERIFY(c.recordsSkipping().isEmpty());
    QVERIFY2(!f.log().contains(QStringLiteral("linked to")), qPrintable(f.log()));
    QVERIFY2(
        f.log().contains(QStringLiteral("Garbage (ununsed) overflows [n=2] have been deleted.")),
        qPrintable(f.log()));
    QCOMPARE(f.chainOf(3), chain);
    QCOMPARE(f.check(), allSound);
    QVERIFY(!f.log().contains(QStringLiteral("Garbage")));
    for (int r = 1; r <= 3; ++r) {
        tagDataItems after;
        QCOMPARE(f.readRecord(r, &after), int(ImageOk));
        QVERIFY(ChainSetFixture::sameItems(after, before[r]));
    }
}

void TestDataFileCheck::flippedPointerKeepsWholeChain_data()
{
    QTest::addColumn<int>("pointer"); // -1: record 1's overflow head; else the next link of
                                      // that piece of its chain
    QTest::addColumn<int>("bit");
    QTest::addColumn<int>("onto"); // when not OntoBit, the bit is chosen to land there
    QTest::addColumn<int>("neighbour");
    QTest::addColumn<bool>("deleted"); // record 1 is a deleted record
    QTest::addColumn<bool>("relinked");
    QTest::newRow("head, bit 0") << -1 << 0 << int(OntoBit) << int(NeighbourIntact) << false
                                 << true;
    QTest::newRow("head, bit 2") << -1 << 2 << int(OntoBit) << int(NeighbourIntact) << false
                                 << true;
    QTest::newRow("head, bit 14") << -1 << 14 << int(OntoBit) << int(NeighbourIntact) << false
                                  << true;
    QTest::newRow("head, sign bit")
        << -1 << 15 << int(OntoBit) << int(NeighbourIntact) << false << true;
    QTest::newRow("deleted record's head, bit 9")
        << -1 << 9 << int(OntoBit) << int(NeighbourIntact) << true << true;
    QTest::newRow("first next link, bit 0")
        << 0 << 0 << int(OntoBit) << int(NeighbourIntact) << false << true;
    // It skips ahead to the last overflow record: the records it skips hold only note text,
    // and the record reads whole with a shorter note. Nothing tells this from unreached
    // records an earlier repair left beside a whole record, so they are freed.
    QTest::newRow("middle next link, bit 1, skipping note text")
        << 3 << 1 << int(OntoBit) << int(NeighbourIntact) << false << false;
    QTest::newRow("next link, bit 13")
        << 2 << 13 << int(OntoBit) << int(NeighbourIntact) << false << true;
    QTest::newRow("next link, sign bit")
        << 4 << 15 << int(OntoBit) << int(NeighbourIntact) << false << true;
    QTest::newRow("next link onto the other record's overflow")
        << 5 << 0 << int(OntoOtherRecord) << int(NeighbourIntact) << false << true;
    QTest::newRow("next link onto a free overflow record")
        << 4 << 0 << int(OntoFreeRecord) << int(NeighbourIntact) << false << true;
    QTest::newRow("deleted record's next link, bit 4")
        << 2 << 4 << int(OntoBit) << int(NeighbourIntact) << true << true;
    QTest::newRow("head, neighbour owned by another record")
        << -1 << 14 << int(OntoBit) << int(NeighbourOwned) << false << false;
    QTest::newRow("next link, neighbour free")
        << 2 << 14 << int(OntoBit) << int(NeighbourFree) << false << false;
    QTest::newRow("head, two neighbours read whole")
        << -1 << 0 << int(OntoBit) << int(NeighbourTwice) << false << false;
    QTest::newRow("whole chain, a longer run one bit from its last link")
        << 0 << 0 << int(OntoBit) << int(NeighbourRunOn) << false << false;
}

// One flipped bit in a pointer of record 1's chain (its overflow head, or an overflow
// record's next link): where the overflow records it should reach are in use, reached by no
// chain and exactly one value one bit away makes the record read whole through them, the
// pointer is mended and both records read as before; a second check finds nothing.
// Otherwise the chain is cut as any broken chain is, and no other record loses anything.
void TestDataFileCheck::flippedPointerKeepsWholeChain()
{
    QFETCH(int, pointer);
    QFETCH(int, bit);
    QFETCH(int, onto);
    QFETCH(int, neighbour);
    QFETCH(bool, deleted);
    QFETCH(bool, relinked);
    CheckFixture f;
    tagDataItems before;
    recordsWithChains(f, &before);
    if (neighbour == NeighbourRunOn) {
        runOnBeside(f, pointer);
        return;
    }
    tagDataItems secondBefore;
    QCOMPARE(f.readRecord(2, &secondBefore), int(ImageOk));
    if (deleted)
        QCOMPARE(f.ref.deleteRec(1), 0);
    const QList<int> chain = f.chainOf(1);
    const int value = pointer < 0 ? f.refHead(1) : f.ovfWord(chain.at(pointer), 1);
    if (onto == OntoOtherRecord)
        bit = bitOnto(value, f.chainOf(2));
    else if (onto == OntoFreeRecord)
        bit = bitOnto(value, { f.ovf.header().freeHead });
    QVERIFY(bit >= 0);
    const int broken = qint16(quint16(value ^ (1 << bit)));
    if (neighbour == NeighbourOwned) {
        QByteArray r(RefRecordLength, '\0');
        f.ref.getRec(r.data(), RefRecordLength, 1);
        QCOMPARE(f.ref.addRec(r.constData(), RefRecordLength, false), 3);
    } else if (neighbour == NeighbourFree) {
        QCOMPARE(f.ovf.deleteRec(value), 0);
    } else if (neighbour == NeighbourTwice) {
        // A copy of the first overflow record at the value one bit further from the broken
        // one, beyond the records in use.
        int copy = 0;
        for (int b = 0; b < 16 && copy == 0; ++b) {
            const int c = broken ^ (1 << b);
            if (c > f.ovf.recordCount() && c < 64)
                copy = c;
        }
        QVERIFY(copy > 0);
        while (f.ovf.recordCount() < copy)
            f.addOverflow(-1);
        QByteArray r(OvfRecordLength, '\0');
        f.ovf.getRec(r.data(), OvfRecordLength, value);
        f.ovf.putRec(r.constData(), OvfRecordLength, copy);
    }
    if (pointer < 0)
        f.setRefHead(1, broken);
    else
        f.setOvfWord(chain.at(pointer), 1, broken);
    // Only a record that does not read whole as it is is linked again.
    const bool wholeBefore
        = DataFileCheck::recordState(f.ref, f.ovf, 1) == DataFileCheck::RecordWhole;
    QVERIFY(!(relinked && wholeBefore));

    DataFileCheck c(f.ref, f.ovf, nullptr);
    const QVector<bool> results = c.checkDataFiles(QStringLiteral("set"), f.dir.path());
    QVERIFY(c.allRepaired());
    tagDataItems after;
    QCOMPARE(f.readRecord(2, &after), int(ImageOk));
    QVERIFY(ChainSetFixture::sameItems(after, secondBefore));
    if (!relinked) {
        QVERIFY(c.recordsRelinked().isEmpty());
        QVERIFY2(!f.log().contains(QStringLiteral("linked to")), qPrintable(f.log()));
        // A whole record is no damage; the records it skipped are freed as unused.
        QCOMPARE(results.at(2), wholeBefore);
        if (wholeBefore)
            QVERIFY2(f.log().contains(QStringLiteral("Garbage")), qPrintable(f.log()));
        QCOMPARE(f.readRecord(1, &after), int(ImageOk));
        QVERIFY(!ChainSetFixture::sameItems(after, before));
        // A whole record whose pointer may have skipped unused records is named.
        QCOMPARE(c.recordsSkipping().contains(1), wholeBefore);
        if (neighbour == NeighbourOwned) {
            QCOMPARE(f.readRecord(3, &after), int(ImageOk));
            QVERIFY(ChainSetFixture::sameItems(after, before));
        }
        // What was cut off is freed by the next check, and then the set is sound.
        f.check();
        QCOMPARE(f.check(), allSound);
        return;
    }
    QVERIFY2(results == chainsCut, qPrintable(f.log()));
    QVERIFY2(c.recordsRelinked() == QVector<int>({ 1 }), qPrintable(f.log()));
    QVERIFY(c.recordsCut().isEmpty());
    const QString line = pointer < 0
        ? QStringLiteral("Record [1]: its overflow head read %1, one bit away from overflow "
                         "[%2], through which the record reads whole; it is linked to [%2] "
                         "again and keeps its text.")
              .arg(broken)
              .arg(value)
        : QStringLiteral("Overflow [%1] of record [1]: its next link read %2, one bit away "
                         "from overflow [%3], through which the record reads whole; it is "
                         "linked to [%3] again and the record keeps its text.")
              .arg(chain.at(pointer))
              .arg(broken)
              .arg(value);
    QVERIFY2(f.logLines().contains(line), qPrintable(f.log()));
    QVERIFY(c.notes().contains(QStringLiteral("it is mended and they keep all their text: 1")));
    QCOMPARE(f.chainOf(1), chain);
    QCOMPARE(f.readRecord(1, &after), int(ImageOk));
    QVERIFY(ChainSetFixture::sameItems(after, before));
    QCOMPARE(DataFileCheck::recordState(f.ref, f.ovf, 1), DataFileCheck::RecordWhole);

    QCOMPARE(f.check(), allSound);
    QVERIFY(!f.log().contains(QStringLiteral("Garbage")));
    QCOMPARE(f.readRecord(1, &after), int(ImageOk));
    QVERIFY(ChainSetFixture::sameItems(after, before));
}

void TestDataFileCheck::recordsChangingSidesAreNamed_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<QVector<int>>("deleted"); // moved onto the deleted records
    QTest::addColumn<QVector<int>>("listed"); // taken off them
    QTest::addColumn<int>("deletedCount");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<QString>("note");
    const QString moved = QStringLiteral("Record [2] is marked deleted, but the free chain did "
                                         "not hold it: it is moved onto the deleted records.");
    const QString movedNote = QStringLiteral(
        "These records were marked deleted in the data file, but the list of deleted records "
        "did not hold them (a deletion was cut off). They are now among the deleted records, "
        "and Restore deleted records brings them back: 2 (\"Title 2\").");
    QTest::newRow("deletion cut off, no record deleted")
        << 0 << QVector<int> { 2 } << QVector<int>() << 1 << moved << movedNote;
    QTest::newRow("deletion cut off behind a deleted record")
        << 1 << QVector<int> { 2 } << QVector<int>() << 2 << moved << movedNote;
    QTest::newRow("restore cut off")
        << 2 << QVector<int>() << QVector<int> { 3 } << 0
        << QStringLiteral("Record [3] is marked in use, but the free chain held it: it is "
                          "taken off the deleted records.")
        << QStringLiteral("These records are in use in the data file, but were not listed. "
                          "They are listed again: 3 (\"Title 3\").");
}

// A record whose link word says deleted though the free chain does not hold it (its
// deletion was cut off before the header was written) goes onto the deleted records, and
// one the chain holds that is marked in use comes off them; the check names each in its
// log and its notes.
void TestDataFileCheck::recordsChangingSidesAreNamed()
{
    QFETCH(int, shape);
    QFETCH(QVector<int>, deleted);
    QFETCH(QVector<int>, listed);
    QFETCH(int, deletedCount);
    QFETCH(QString, logged);
    QFETCH(QString, note);
    CheckFixture f;
    for (int k = 1; k <= 4; ++k) {
        tagDataItems items;
        items.item[0] = QStringLiteral("24/05/10");
        items.item[1] = QStringLiteral("Smith J");
        items.item[2] = QStringLiteral("Title %1").arg(k);
        QCOMPARE(f.addRecord(items), k);
    }
    if (shape == 0) {
        QCOMPARE(f.ref.putLink(2, -1), 0);
    } else if (shape == 1) {
        QCOMPARE(f.ref.deleteRec(4), 0);
        QCOMPARE(f.ref.putLink(2, 4), 0);
    } else {
        QCOMPARE(f.ref.deleteRec(3), 0);
        QCOMPARE(f.ref.putLink(3, 0), 0);
    }

    DataFileCheck c(f.ref, f.ovf, nullptr);
    QCOMPARE(c.checkDataFiles(QStringLiteral("set"), f.dir.path()),
        (QVector<bool> { false, true, true, true }));
    QCOMPARE(c.recordsDeleted(), deleted);
    QCOMPARE(c.recordsListed(), listed);
    QVERIFY2(f.logLines().contains(logged), qPrintable(f.log()));
    QCOMPARE(c.notes(), note);
    QCOMPARE(f.ref.header().deletedCount, deletedCount);
    for (int r : deleted)
        QVERIFY(f.ref.getLink(r) != 0);
    for (int r : listed)
        QCOMPARE(f.ref.getLink(r), 0);
    QCOMPARE(f.check(), allSound);
}

void TestDataFileCheck::cutRecordsAreNamed_data()
{
    QTest::addColumn<int>("damage");
    QTest::addColumn<QVector<int>>("cut");
    QTest::newRow("head beyond the overflow file") << 0 << QVector<int> { 1 };
    QTest::newRow("chain into a freed overflow record") << 1 << QVector<int> { 1 };
    QTest::newRow("chain one too long, text whole") << 2 << QVector<int>();
}

// A record whose text the check cuts is named in the notes; one whose chain only loses
// overflow records its text does not need is not.
void TestDataFileCheck::cutRecordsAreNamed()
{
    QFETCH(int, damage);
    QFETCH(QVector<int>, cut);
    CheckFixture f;
    QCOMPARE(f.addRecord(noteRecord(
                 QStringLiteral("Adams A"), QStringLiteral("Cut title"), 5000, QLatin1Char('n'))),
        1);
    const QList<int> chain = f.chainOf(1);
    if (damage == 0) {
        f.setRefHead(1, 99);
    } else if (damage == 1) {
        QCOMPARE(f.ovf.deleteRec(chain.at(1)), 0);
    } else {
        const int spare = f.addOverflow(-1);
        f.setOvfWord(chain.last(), 1, spare);
    }
    DataFileCheck c(f.ref, f.ovf, nullptr);
    QCOMPARE(c.checkDataFiles(QStringLiteral("set"), f.dir.path()), chainsCut);
    QCOMPARE(c.recordsCut(), cut);
    const QString named = QStringLiteral(
        "These records were damaged and are cut to the text that could still be read; what "
        "followed cannot be found. Look at them: 1 (\"Cut title\").");
    QCOMPARE(c.notes(), cut.isEmpty() ? QString() : named);
    tagDataItems after;
    QCOMPARE(f.readRecord(1, &after), int(ImageOk));
    QCOMPARE(after.item[2], QStringLiteral("Cut title"));
    QCOMPARE(f.check(), allSound);
}

// Past ten records the notes count the rest and point to the log, which names them all.
void TestDataFileCheck::manyMovedRecordsAreCounted()
{
    CheckFixture f;
    for (int k = 1; k <= 13; ++k) {
        tagDataItems items;
        items.item[0] = QStringLiteral("24/05/10");
        items.item[2] = QStringLiteral("Title %1").arg(k);
        QCOMPARE(f.addRecord(items), k);
        QCOMPARE(f.ref.putLink(k, -1), 0);
    }
    DataFileCheck c(f.ref, f.ovf, nullptr);
    QCOMPARE(c.checkDataFiles(QStringLiteral("set"), f.dir.path()),
        (QVector<bool> { false, true, true, true }));
    QCOMPARE(c.recordsDeleted().size(), 13);
    const QString notes = c.notes();
    QVERIFY2(notes.contains(QStringLiteral("10 (\"Title 10\"); and 3 more, named in ")),
        qPrintable(notes));
    QVERIFY(!notes.contains(QStringLiteral("Title 11")));
    for (int k = 1; k <= 13; ++k)
        QVERIFY(f.logLines().contains(
            QStringLiteral("Record [%1] is marked deleted, but the free chain did "
                           "not hold it: it is moved onto the deleted records.")
                .arg(k)));
    QCOMPARE(f.ref.header().deletedCount, 13);
    QCOMPARE(f.check(), allSound);
}

// An index filled by stores until it refuses a key, as a real one fills (no page limit set
// for the test): the index's own refusal and the check's verdict are one decision, and the
// records stored after it are counted as lacking keys.
void TestDataFileCheck::indexFilledByStoresIsFull()
{
    QTemporaryDir dir;
    FullIndexSet::Made made;
    const QString path = FullIndexSet::copyInto(dir.path(), &made);
    QVERIFY(!path.isEmpty());
    QVERIFY(made.fitted > 100);
    const int lacking = made.records - made.fitted;
    QCOMPARE(lacking, 3);
    {
        auto db = FullIndexSet::open(path);
        QVERIFY(db);
        QVERIFY(!db->indexHasRoom());
        QVERIFY(db->openNotes() & DataBase::OpenIndexHasNoRoom);
        QCOMPARE(db->recordsLackingKeys(), lacking);
        // The refusal is the index's own: a new pair is refused, as the check says.
        QCOMPARE(FullIndexSet::storeNew(db.get(), 900001), int(DataBase::PutIndexFailed));
        QVERIFY(db->indexFull());
        db->closeDataBase();
    }
    DataFile pages(IdxRecordLength);
    pages.setFileName(makeFileName(path, QStringLiteral(".idx")));
    QVERIFY(pages.openFile(QIODevice::ReadOnly) >= 0);
    // Short of the file format's limit: full is what the index refuses by, not a count.
    QVERIFY(pages.recordCount() < RefMaxRecords);
    QVERIFY(pages.recordCount() > RefMaxRecords - 16);
    pages.closeFile();

    DataFile ref(RefRecordLength);
    DataFile ovf(OvfRecordLength);
    DataFile idx(IdxRecordLength);
    ref.setFileName(path);
    ovf.setFileName(makeFileName(path, QStringLiteral(".ovf")));
    idx.setFileName(makeFileName(path, QStringLiteral(".idx")));
    QVERIFY(ref.openFile(QIODevice::ReadWrite) >= 0);
    QVERIFY(ovf.openFile(QIODevice::ReadWrite) >= 0);
    QVERIFY(idx.openFile(QIODevice::ReadWrite) >= 0);
    DataFileCheck c(ref, ovf, &idx);
    const QVector<bool> results = c.checkDataFiles(QStringLiteral("full"), dir.path());
    QCOMPARE(results, (QVector<bool> { true, true, true, false }));
    QVERIFY(c.indexFull());
    QVERIFY(!c.indexForeign());
    QCOMPARE(c.recordsLackingKeys(), lacking + 1);
    QVERIFY(c.notes().contains(
        QStringLiteral("%1 records lack some of their index entries").arg(lacking + 1)));
    QVERIFY(c.notes().contains(QStringLiteral("Check duplication, File difference")));
}

void TestDataFileCheck::foreignIndexIsNotHealthy_data()
{
    QTest::addColumn<bool>("foreign");
    QTest::newRow("own index") << false;
    QTest::newRow("another set's index") << true;
}

// An index copied from another set files its keys for that set's records: the check looks
// records up and says the index is not this set's.
void TestDataFileCheck::foreignIndexIsNotHealthy()
{
    QFETCH(bool, foreign);
    QTemporaryDir dir;
    const QVector<bool> kinds = { true, true, true, false, false, false };
    const QString paths[2]
        = { dir.path() + QStringLiteral("/mine.ref"), dir.path() + QStringLiteral("/other.ref") };
    for (int s = 0; s < 2; ++s) {
        auto db = StoreFixture::openSet(paths[s], true, kinds, QStringLiteral("test"));
        QVERIFY(db);
        for (int i = 1; i <= 30; ++i) {
            tagDataItems buffer;
            db->clearItems(&buffer, PlainAccess);
            const int n = db->recordNumber() + 1;
            db->getData(n, &buffer);
            // The other set holds other records in another order.
            const int k = s == 0 ? i : 1000 + 31 - i;
            buffer.item[1] = QStringLiteral("Writer%1 B").arg(k);
            buffer.item[2] = QStringLiteral("Paper %1").arg(k);
            buffer.item[4] = QStringLiteral("1999");
            buffer.item[5] = QStringLiteral("word%1").arg(k);
            buffer.item[8] = QStringLiteral("EJ");
            buffer.modifiedItems = StoredItemMask;
            QCOMPARE(db->putData(n, &buffer), int(DataBase::PutNew));
        }
        db->closeDataBase();
    }
    const QString idxPath = makeFileName(paths[0], QStringLiteral(".idx"));
    if (foreign) {
        QVERIFY(QFile::remove(idxPath));
        QVERIFY(QFile::copy(makeFileName(paths[1], QStringLiteral(".idx")), idxPath));
    }
    DataFile ref(RefRecordLength);
    DataFile ovf(OvfRecordLength);
    DataFile idx(IdxRecordLength);
    ref.setFileName(paths[0]);
    ovf.setFileName(makeFileName(paths[0], QStringLiteral(".ovf")));
    idx.setFileName(idxPath);
    QVERIFY(ref.openFile(QIODevice::ReadWrite) >= 0);
    QVERIFY(ovf.openFile(QIODevice::ReadWrite) >= 0);
    QVERIFY(idx.openFile(QIODevice::ReadWrite) >= 0);
    DataFileCheck c(ref, ovf, &idx);
    const QVector<bool> results = c.checkDataFiles(QStringLiteral("mine"), dir.path());
    QCOMPARE(results, (QVector<bool> { true, true, true, !foreign }));
    QCOMPARE(c.indexForeign(), foreign);
    QVERIFY(!c.indexFull());
    QCOMPARE(c.notes().contains(QStringLiteral("The index is not this data file's: of 30 "
                                               "records looked up, 30 are not found")),
        foreign);
}

VORN_TEST_GUILESS_MAIN(TestDataFileCheck)
#include "tst_datafilecheck.moc"
