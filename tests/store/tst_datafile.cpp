/*
 * Tests DataFile by doing real file work in a temporary directory and checking both what its
 * methods answer and the bytes that end up on disk. Records lie at record number times record
 * length, with the header in place 0. Word 0 of a record is its link: 0 for a live record, the
 * next deleted record's number on the chain of deleted ones, -1 at that chain's end. Most tests
 * build a file with makeFile, change it through DataFile or by patching bytes, then read it back
 * with readAll and sword. The later tests hold writes back and check that reads, writing out and
 * dropping agree with the same work done directly.
 */
#include "datafile.h"
#include "limitedwrites.h"
#include "testsupport.h"
#include "today.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using TestSupport::utf16le;

// Reads a word as signed, so that the chain's end mark, stored as 0xffff, compares equal to -1.
static qint16 sword(const QByteArray& bytes, int offset)
{
    return qint16(TestSupport::word(bytes, offset));
}

// A records file of count live records, each filled with its own number after word 2.
static void makeFile(DataFile& f, const QString& path, int count, int length = 4096)
{
    f.setFileName(path);
    RefHeader h;
    QCOMPARE(f.createFile(h, length), 0);
    for (int r = 1; r <= count; ++r) {
        QByteArray rec(length, char(r));
        putWord(rec.data(), 0, 0);
        QCOMPARE(f.addRec(rec.constData(), length, false), r);
    }
}

// The chain from the head, cut off after limit steps.
static QList<int> chain(DataFile& f, int limit = 100)
{
    QList<int> out;
    int cur = f.header().freeHead;
    while (cur > 0 && out.size() < limit) {
        out.append(cur);
        cur = f.getLink(cur);
    }
    return out;
}

// Qt Test runs the private slots as tests, with init and cleanup around each test and each data
// row; a slot ending in _data supplies the rows for the test of the same name.
class TestDataFile : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void createFresh_data();
    void createFresh();
    void createExistingLeavesFile();
    void headerBytesRoundTrip();
    void openModes();
    void writeProtectedFallsBackToReadOnly();
    void deleteAndUndelete();
    void deleteRefusesRecordOnChain();
    void newRecReuseRules();
    void recordLimit();
    void outOfRangeAndShortReads();
    void sortLinks();
    void fixLinkRepairs_data();
    void fixLinkRepairs();
    void fixLinkRecordLength();
    void wordsKeepToLengthOfKind();
    void heldGrowthAtOnceReadsAndDrops();
    void heldGrowthAtOnceWritesSameBytes();
    void heldGrowthAtOnceOnFullDisk();
    void getRecsReadsAsGetRec_data();
    void getRecsReadsAsGetRec();
    void heldEditReadsSeeEachWrite_data();
    void heldEditReadsSeeEachWrite();

private:
    // Lives as long as the test object, so files of earlier tests and rows are still there. Each
    // test and row needs a file name of its own, since createFile refuses a file that exists.
    QTemporaryDir dir;
};

// Fixes today's date, because createFile writes it into the header: createFresh expects 24/05/10
// there, and tests that compare whole files need equal dates.
void TestDataFile::init()
{
    QVERIFY(dir.isValid());
    Today::set(QDate(2024, 5, 10));
}

void TestDataFile::cleanup()
{
    Today::set(QDate());
}

void TestDataFile::createFresh_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("length");
    QTest::newRow("records") << ".ref" << 4096;
    QTest::newRow("overflow") << ".ovf" << 2048;
    QTest::newRow("index") << ".idx" << 902;
}

// Checks which parts of a given header createFile keeps (options, sort keys, flags, comment) and
// which it sets itself. The odd values given for the latter, such as a freeHead of 77 that must
// come out as -1, show that they are really replaced.
void TestDataFile::createFresh()
{
    QFETCH(QString, suffix);
    QFETCH(int, length);
    const QString path = dir.filePath("fresh" + suffix);
    RefHeader given;
    given.freeHead = 77; // replaced
    given.fileOptions = 3;
    given.sortKeys[0] = 1;
    given.sortKeys[1] = -1;
    given.sortKeys[2] = 4;
    given.sortFlags = 9;
    given.indexFlags = 0x102a;
    given.equalKeys = 0; // replaced
    given.rootPage = 12; // replaced
    RefHeader::setFieldText(given.comment, 36, QStringLiteral("My references"));
    {
        // Scoped so that the DataFile is gone before the bytes are read back.
        DataFile f;
        f.setFileName(path);
        QCOMPARE(f.createFile(given, length), 0);
        QVERIFY(f.isWritable());
        QCOMPARE(f.header().recordLength, quint16(length));
    }
    const QByteArray b = TestSupport::readAll(path);
    // The header takes up one whole record place, so a new file without records is exactly one
    // record long.
    QCOMPARE(b.size(), length);
    QCOMPARE(sword(b, 0), qint16(-1));
    QCOMPARE(sword(b, 2), qint16(3));
    QCOMPARE(sword(b, 4), qint16(0));
    QCOMPARE(sword(b, 6), qint16(0));
    QCOMPARE(sword(b, 8), qint16(0));
    QCOMPARE(sword(b, 10), qint16(30000));
    QCOMPARE(sword(b, 12), qint16(length));
    QCOMPARE(sword(b, 14), qint16(156));
    QCOMPARE(sword(b, 16), qint16(1));
    QCOMPARE(sword(b, 18), qint16(-1));
    QCOMPARE(sword(b, 20), qint16(4));
    QCOMPARE(sword(b, 22), qint16(9));
    QCOMPARE(sword(b, 24), qint16(0x102a));
    QCOMPARE(sword(b, 26), qint16(1));
    QCOMPARE(sword(b, 28), qint16(26));
    QCOMPARE(sword(b, 30), qint16(0));
    // Texts are UTF-16, two bytes a character, padded with zeros to a fixed width: 8 characters
    // fill 16 of these 18 bytes. The widths 18, 72, 10 and 24 that follow byte 32 add up to the
    // header length, 32 + 124 = 156.
    QCOMPARE(b.mid(32, 18), utf16le("24/05/10") + QByteArray(2, '\0'));
    QCOMPARE(b.mid(50, 72), utf16le("My references") + QByteArray(72 - 26, '\0'));
    QCOMPARE(b.mid(122, 10), utf16le("4.00") + QByteArray(2, '\0'));
    QCOMPARE(b.mid(132, 24), utf16le("RefDataFile") + QByteArray(2, '\0'));
    QCOMPARE(b.mid(156), QByteArray(length - 156, '\0'));
    // This is mode 0644 in Qt's flags. The User flags speak of the user running the test, who owns
    // the new file.
    QCOMPARE(QFileInfo(path).permissions() & 0x7777,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
            | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

// An existing file makes createFile answer 1, apart from 0 for success, and the file must be
// neither opened nor changed, whatever it holds.
void TestDataFile::createExistingLeavesFile()
{
    const QString path = dir.filePath("existing.ref");
    QVERIFY(TestSupport::writeAll(path, "not a data file"));
    DataFile f;
    f.setFileName(path);
    RefHeader h;
    QCOMPARE(f.createFile(h, 4096), 1);
    QVERIFY(!f.isOpen());
    QCOMPARE(TestSupport::readAll(path), QByteArray("not a data file"));
}

void TestDataFile::headerBytesRoundTrip()
{
    QByteArray bytes(RefHeaderLength, '\0');
    // The factor 7 is odd and the header is shorter than 256 bytes, so no two bytes are alike and
    // a field that is swapped, shifted or left out shows up. Bytes 8 and 9 become 59 and 66, which
    // makes recordCount 59 + 66 * 256 = 16955.
    for (int i = 0; i < RefHeaderLength; ++i)
        bytes[i] = char(i * 7 + 3);
    const RefHeader h = RefHeader::fromBytes(bytes.constData());
    QCOMPARE(h.toByteArray(), bytes);
    QCOMPARE(h.recordCount, qint16(quint8(bytes[8]) | (quint8(bytes[9]) << 8)));
    QCOMPARE(h.signature[11].unicode(), ushort(quint8(bytes[154]) | (quint8(bytes[155]) << 8)));
}

// openFile answers the mode it got, or -1. One DataFile object is used for a missing file, a
// writable one, a read-only one and a stub, so the test also covers moving from one file to the
// next.
void TestDataFile::openModes()
{
    const QString path = dir.filePath("modes.ref");
    {
        DataFile f;
        makeFile(f, path, 3);
    }
    DataFile f;
    f.setFileName(dir.filePath("missing.ref"));
    QCOMPARE(f.openFile(QIODevice::ReadWrite), -1);
    QCOMPARE(f.openFileToRead(), -1);

    f.setFileName(path);
    QCOMPARE(f.openFile(QIODevice::ReadWrite), int(QIODevice::ReadWrite));
    QCOMPARE(f.header().recordCount, qint16(3));
    QCOMPARE(f.flushFile(), 0);
    QVERIFY(f.isWritable());
    QCOMPARE(f.deleteRec(2), 0);
    QCOMPARE(f.closeFile(), 0);

    // The answer 1 is QIODevice::ReadOnly. The head of 2 read here shows that the deletion made
    // before closing reached the file.
    QCOMPARE(f.openFileToRead(), 1);
    QVERIFY(!f.isWritable());
    QCOMPARE(f.header().freeHead, qint16(2));
    QCOMPARE(f.deleteRec(3), -1);
    QCOMPARE(f.newRec(false), -1);

    // A file shorter than the header cannot be opened.
    const QString stub = dir.filePath("stub.ref");
    QVERIFY(TestSupport::writeAll(stub, QByteArray(100, '\0')));
    f.setFileName(stub);
    QCOMPARE(f.openFile(QIODevice::ReadWrite), -1);
    QVERIFY(!f.isOpen());
}

// Asking for ReadWrite on a protected file must still open it, read-only, and say so in the
// answer. Results are gathered in locals and compared last, since a failed QCOMPARE returns at
// once and would leave the file immutable, so that the temporary directory could not be removed.
void TestDataFile::writeProtectedFallsBackToReadOnly()
{
    const QString path = dir.filePath("protected.ref");
    {
        DataFile f;
        makeFile(f, path, 2);
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    bool immutable = false;
    QFile probe(path);
    if (probe.open(QIODevice::ReadWrite)) {
        // Running with privileges that ignore permissions: mark the file immutable instead.
        probe.close();
        immutable = QProcess::execute("chattr", { "+i", path }) == 0;
        // Skips when chattr failed or the file can be opened for writing all the same. The mark is
        // taken off first, because QSKIP leaves the function.
        if (!immutable || probe.open(QIODevice::ReadWrite)) {
            if (immutable)
                QProcess::execute("chattr", { "-i", path });
            QSKIP("cannot write-protect a file here");
        }
    }
    DataFile f;
    f.setFileName(path);
    const int result = f.openFile(QIODevice::ReadWrite);
    const bool writable = f.isWritable();
    const int count = f.header().recordCount;
    f.closeFile();
    if (immutable)
        QProcess::execute("chattr", { "-i", path });
    QCOMPARE(result, 1);
    QVERIFY(!writable);
    QCOMPARE(count, 2);
}

// Deleting puts a record at the head of the chain, so deleting 5 and then 9 gives 9 -> 5.
// Undeleting by number may take a record from anywhere on the chain; without a number it takes the
// head.
void TestDataFile::deleteAndUndelete()
{
    DataFile f;
    makeFile(f, dir.filePath("chain.ref"), 10);
    QCOMPARE(f.deleteRec(5), 0);
    QCOMPARE(f.deleteRec(9), 0);
    QCOMPARE(f.header().freeHead, qint16(9));
    QCOMPARE(f.getLink(9), 5);
    QCOMPARE(f.getLink(5), -1);
    QCOMPARE(f.header().deletedCount, qint16(2));
    // Read while f is still open: the header and the links must be in the file as soon as
    // deleteRec returns.
    QByteArray disk = TestSupport::readAll(f.fileName());
    QCOMPARE(sword(disk, 0), qint16(9));
    QCOMPARE(sword(disk, 6), qint16(2));
    QCOMPARE(sword(disk, 9 * 4096), qint16(5));
    QCOMPARE(sword(disk, 5 * 4096), qint16(-1));
    QCOMPARE(disk.at(5 * 4096 + 2), char(5)); // the rest of the record stays

    // Record 5 is the tail here. Its -1 must pass to record 9, and its own link must become 0, or
    // it would still count as deleted.
    QCOMPARE(f.undeleteRec(5), 5);
    QCOMPARE(f.header().freeHead, qint16(9));
    QCOMPARE(f.getLink(9), -1);
    QCOMPARE(f.getLink(5), 0);
    QCOMPARE(f.header().deletedCount, qint16(1));

    // Out of the middle of 3 -> 5 -> 9.
    QCOMPARE(f.deleteRec(5), 0);
    QCOMPARE(f.deleteRec(3), 0);
    QCOMPARE(chain(f), QList<int>({ 3, 5, 9 }));
    QCOMPARE(f.undeleteRec(5), 5);
    QCOMPARE(chain(f), QList<int>({ 3, 9 }));
    QCOMPARE(f.undeleteRec(7), -1); // live record
    QCOMPARE(f.undeleteRec(11), -1); // beyond the file
    QCOMPARE(f.undeleteRec(), 3);
    QCOMPARE(f.getLink(3), 0);
    QCOMPARE(f.undeleteRec(9), 9);
    QCOMPARE(f.header().freeHead, qint16(-1));
    QCOMPARE(f.header().deletedCount, qint16(0));
    QCOMPARE(f.undeleteRec(), -1);
    QCOMPARE(f.undeleteRec(4), -1);
    disk = TestSupport::readAll(f.fileName());
    QCOMPARE(sword(disk, 0), qint16(-1));
    QCOMPARE(sword(disk, 6), qint16(0));
}

// Deleting a record twice would link it into the chain again and make a loop. Record 2 is the
// harder case: as the tail it has the link -1 and is not the head. Record 0 is the header and 7 is
// past the count of 6.
void TestDataFile::deleteRefusesRecordOnChain()
{
    DataFile f;
    makeFile(f, dir.filePath("twice.ref"), 6);
    QCOMPARE(f.deleteRec(2), 0);
    QCOMPARE(f.deleteRec(4), 0);
    QCOMPARE(f.deleteRec(4), -1); // the head
    QCOMPARE(f.deleteRec(2), -1); // further down
    QCOMPARE(f.deleteRec(0), -1);
    QCOMPARE(f.deleteRec(7), -1);
    QCOMPARE(chain(f), QList<int>({ 4, 2 }));
    QCOMPARE(f.header().deletedCount, qint16(2));
}

void TestDataFile::newRecReuseRules()
{
    DataFile f;
    makeFile(f, dir.filePath("reuse.ovf"), 4, 2048);
    QCOMPARE(f.newRec(true), 5); // empty chain: append
    QCOMPARE(f.deleteRec(2), 0);
    QCOMPARE(f.deleteRec(3), 0);
    QCOMPARE(f.newRec(false), 6); // no reuse: append
    // The chain is 3 -> 2 here, so reuse takes 3, the record deleted last, and moves the head on
    // to 2.
    QCOMPARE(f.newRec(true), 3);
    QCOMPARE(f.header().freeHead, qint16(2));
    QCOMPARE(f.header().deletedCount, qint16(1));
    const QByteArray rec(2048, '\0');
    QCOMPARE(f.addRec(rec.constData(), 2048, true), 2);
    QCOMPARE(f.header().freeHead, qint16(-1));
    QCOMPARE(f.header().deletedCount, qint16(0));
    // Of the six records two came from appending; the two reused ones lower deletedCount and leave
    // recordCount alone.
    QCOMPARE(f.header().recordCount, qint16(6));

    // A head whose link reads 0 is a damaged chain: nothing is taken.
    QCOMPARE(f.deleteRec(4), 0);
    // Record 4 is the only one on the chain. With the link 0 it looks live while the header still
    // names it as head, and newRec must then fail outright rather than fall back to appending.
    QCOMPARE(f.putLink(4, 0), 0);
    QCOMPARE(f.newRec(true), -1);
    QCOMPARE(f.header().freeHead, qint16(4));
    QCOMPARE(f.undeleteRec(), -1);
    // A link out of range is damaged too.
    QCOMPARE(f.putLink(4, 900), 0);
    QCOMPARE(f.newRec(true), -1);
    QCOMPARE(f.undeleteRec(), -1);
}

void TestDataFile::recordLimit()
{
    DataFile f;
    makeFile(f, dir.filePath("full.ref"), 0);
    // Raises the count in the header alone, which saves writing thousands of records. That is
    // enough because newRec goes by the count and writes no record data.
    f.header().recordCount = 29998;
    QCOMPARE(f.writeHeader(), 0);
    QCOMPARE(f.newRec(false), 29999);
    // Reuse is asked for, but the chain is empty, so this appends the last record that the limit
    // of 30000 allows.
    QCOMPARE(f.newRec(true), 30000);
    QCOMPARE(f.newRec(false), -1);
    QCOMPARE(f.addRec(QByteArray(4096, '\0').constData(), 4096, false), -1);
    QCOMPARE(f.header().recordCount, qint16(30000));
    QCOMPARE(sword(TestSupport::readAll(f.fileName()), 8), qint16(30000));
}

void TestDataFile::outOfRangeAndShortReads()
{
    DataFile f;
    makeFile(f, dir.filePath("range.ref"), 3);
    QByteArray buf(4096, 'x');
    QCOMPARE(f.getRec(buf.data(), 4096, 3), 0);
    QCOMPARE(buf.at(4), char(3));
    QCOMPARE(f.getRec(buf.data(), 4096, 4), -1);
    QCOMPARE(f.getRec(buf.data(), 4096, -1), -1);
    QCOMPARE(f.putRec(buf.constData(), 4096, 4), -1);
    // getLink has no failure value of its own: a record out of range reads as 0, just like a live
    // one. putLink does report it, with -1, and refuses record 0 as well.
    QCOMPARE(f.getLink(4), 0);
    QCOMPARE(f.getLink(-2), 0);
    QCOMPARE(f.putLink(4, 1), -1);
    QCOMPARE(f.putLink(0, 1), -1);
    QCOMPARE(f.getRec(buf.data(), 100, 2), -1); // would overlap the header

    // Appended but never written: the read comes up short, which is a failure.
    QCOMPARE(f.newRec(false), 4);
    buf.fill('x');
    QCOMPARE(f.getRec(buf.data(), 4096, 4), -1);
    // The size still covers the header and three records; newRec raised the count to 4 without
    // making the file longer.
    QCOMPARE(QFileInfo(f.fileName()).size(), qint64(4 * 4096));
    // Record 0 may be read with the header's length instead of a whole record.
    QCOMPARE(f.getRec(buf.data(), 156, 0), 0);
    QCOMPARE(RefHeader::fromBytes(buf.constData()).recordCount, qint16(4));
}

void TestDataFile::sortLinks()
{
    DataFile f;
    makeFile(f, dir.filePath("sort.ref"), 3);
    short words[3] = { 7, 2, -1 };
    // putSortLink takes two words and stores them after the link, so the 7 is skipped and 2 and -1
    // are written. getSortLink gives back three words, the link first.
    QCOMPARE(f.putSortLink(2, words + 1), 0);
    short back[3] = { 9, 9, 9 };
    QCOMPARE(f.getSortLink(2, back), 0);
    QCOMPARE(back[0], short(0));
    QCOMPARE(back[1], short(2));
    QCOMPARE(back[2], short(-1));
    QCOMPARE(f.getSortLink(4, back), -1);

    // The header stands for position 0 of the chain.
    short head[2] = { 5, 2 };
    // For position 0 the two words land on header bytes 2 to 5, which are fileOptions and
    // sortHead. getLink(0) therefore answers sortHead, while the first word from getSortLink(0) is
    // freeHead.
    QCOMPARE(f.putSortLink(0, head), 0);
    QCOMPARE(f.header().fileOptions, qint16(5));
    QCOMPARE(f.header().sortHead, qint16(2));
    QCOMPARE(f.getLink(0), 2);
    QCOMPARE(f.getSortLink(0, back), 0);
    QCOMPARE(back[0], short(-1));
    QCOMPARE(back[1], short(5));
    QCOMPARE(back[2], short(2));
}

// Each case: the record count in the header, the head, the deleted count and word 0 of
// records 1-8 (file of 8 records); then the chain expected after repair.
void TestDataFile::fixLinkRepairs_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("head");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<QList<int>>("links");
    QTest::addColumn<int>("result");
    QTest::addColumn<QList<int>>("expected");

    QTest::newRow("sound") << 8 << 6 << 2 << QList<int> { 0, 0, -1, 0, 0, 3, 0, 0 } << 1
                           << QList<int> { 6, 3 };
    QTest::newRow("sound empty") << 8 << -1 << 0 << QList<int> { 0, 0, 0, 0, 0, 0, 0, 0 } << 1
                                 << QList<int> {};
    QTest::newRow("cycle") << 8 << 2 << 3 << QList<int> { 0, 5, 0, 0, 7, 0, 2, 0 } << 0
                           << QList<int> { 2, 5, 7 };
    // The deleted count of 2 matches the two records in the loop 4 -> 6 -> 4, so the count alone
    // cannot give the damage away.
    QTest::newRow("cycle with right count")
        << 8 << 4 << 2 << QList<int> { 0, 0, 0, 6, 0, 4, 0, 0 } << 0 << QList<int> { 4, 6 };
    QTest::newRow("self link") << 8 << 3 << 1 << QList<int> { 0, 0, 3, 0, 0, 0, 0, 0 } << 0
                               << QList<int> { 3 };
    // Record 8 cannot be reached by following links, since record 1 points to 4000. It has to be
    // found by its own word 0.
    QTest::newRow("link out of range")
        << 8 << 1 << 2 << QList<int> { 4000, 0, 0, 0, 0, 0, 0, -1 } << 0 << QList<int> { 1, 8 };
    QTest::newRow("head out of range")
        << 8 << 12 << 1 << QList<int> { 0, 0, 0, 0, -1, 0, 0, 0 } << 0 << QList<int> { 5 };
    QTest::newRow("wrong deleted count")
        << 8 << 2 << 5 << QList<int> { 0, -1, 0, 0, 0, 0, 0, 0 } << 0 << QList<int> { 2 };
    QTest::newRow("record missing from chain")
        << 8 << 2 << 1 << QList<int> { 0, -1, 0, 0, -1, 0, 0, 0 } << 0 << QList<int> { 2, 5 };
    // The header claims 5 records where the file holds 8, so the head 7 looks out of range until
    // the count is corrected.
    QTest::newRow("count too low")
        << 5 << 7 << 1 << QList<int> { 0, 0, 0, 0, 0, 0, -1, 0 } << 0 << QList<int> { 7 };
    QTest::newRow("count too high")
        << 20 << -1 << 0 << QList<int> { 0, 0, 0, 0, 0, 0, 0, 0 } << 0 << QList<int> {};
}

void TestDataFile::fixLinkRepairs()
{
    QFETCH(int, count);
    QFETCH(int, head);
    QFETCH(int, deleted);
    QFETCH(QList<int>, links);
    QFETCH(int, result);
    QFETCH(QList<int>, expected);

    const QString path = dir.filePath(QString("fix%1.ref").arg(QTest::currentDataTag()));
    {
        DataFile f;
        makeFile(f, path, 8);
    }
    // The damage is patched straight into the bytes because deleteRec refuses to make such chains.
    // The file must be closed by then, so that the DataFile opened below reads the patched header.
    QByteArray bytes = TestSupport::readAll(path);
    putWord(bytes.data(), 0, head);
    putWord(bytes.data(), 6, deleted);
    putWord(bytes.data(), 8, count);
    for (int r = 1; r <= 8; ++r)
        putWord(bytes.data(), r * 4096, links.at(r - 1));
    QVERIFY(TestSupport::writeAll(path, bytes));

    DataFile f;
    f.setFileName(path);
    QCOMPARE(f.openFile(QIODevice::ReadWrite), int(QIODevice::ReadWrite));
    QCOMPARE(f.fixLink(0), result);
    QCOMPARE(f.header().recordCount, qint16(8));
    QCOMPARE(chain(f), expected);
    // Checks what chain cannot show, that the last record ends with -1. When no record is deleted,
    // record 1 stands in and must read as live.
    QCOMPARE(f.getLink(expected.isEmpty() ? 1 : expected.last()), expected.isEmpty() ? 0 : -1);
    QCOMPARE(int(f.header().deletedCount), int(expected.size()));
    QCOMPARE(f.fixLink(0), 1); // now sound

    // The repaired header is on disk, and the chain works again.
    const QByteArray disk = TestSupport::readAll(path);
    QCOMPARE(sword(disk, 0), f.header().freeHead);
    QCOMPARE(sword(disk, 6), qint16(expected.size()));
    QCOMPARE(sword(disk, 8), qint16(8));
    // Without a number undeleteRec takes the head each time, so the records must come back in
    // chain order and leave the deleted count at 0.
    for (int n : expected)
        QCOMPARE(f.undeleteRec(), n);
    QCOMPARE(f.header().deletedCount, qint16(0));
}

// The file is 5 * 2048 = 10240 bytes long, which gives four records after the header at the right
// length; the length of 4096 claimed here does not even divide it. The length passed to fixLink
// replaces the one in the header, and the limits are put right along with it.
void TestDataFile::fixLinkRecordLength()
{
    const QString path = dir.filePath("length.ovf");
    {
        DataFile f;
        makeFile(f, path, 4, 2048);
    }
    QByteArray bytes = TestSupport::readAll(path);
    putWord(bytes.data(), 10, 5);
    putWord(bytes.data(), 12, 4096);
    putWord(bytes.data(), 14, 0);
    QVERIFY(TestSupport::writeAll(path, bytes));
    DataFile f;
    f.setFileName(path);
    QVERIFY(f.openFile(QIODevice::ReadWrite) > 0);
    QCOMPARE(f.fixLink(2048), 0);
    QCOMPARE(f.header().recordLength, quint16(2048));
    QCOMPARE(f.header().maxRecords, qint16(30000));
    QCOMPARE(f.header().headerLength, quint16(156));
    QCOMPARE(f.header().recordCount, qint16(4));
    QCOMPARE(f.fixLink(2048), 1);
    QCOMPARE(f.fixLink(0), 1);
}

// A records file whose header claims another record length still has its links written
// into the records they belong to.
void TestDataFile::wordsKeepToLengthOfKind()
{
    // The length given here, not the one in the header, must decide where links are written.
    DataFile f(RefRecordLength);
    makeFile(f, dir.filePath(QStringLiteral("kind.ref")), 3);
    RefHeader h = f.header();
    h.recordLength = 2048;
    QCOMPARE(f.writeHeader(h), 0);
    // Opened again so that the false length is taken from the file; recordLength then reports it
    // as it stands.
    QCOMPARE(f.openFile(QIODevice::ReadWrite), int(QIODevice::ReadWrite));
    QCOMPARE(f.recordLength(), 2048);

    short links[2] = { 3, 1 };
    // Going by the header's 2048, the words of record 2 would land at byte 4096, inside record 1.
    QCOMPARE(f.putSortLink(2, links), 0);
    QCOMPARE(f.deleteRec(3), 0);
    QCOMPARE(f.undeleteRec(3), 3);
    QCOMPARE(f.deleteRec(1), 0);
    QCOMPARE(f.getLink(1), -1);

    const QByteArray disk = TestSupport::readAll(f.fileName());
    QCOMPARE(disk.size(), 4 * 4096);
    for (int r = 1; r <= 3; ++r) {
        const QByteArray rec = disk.mid(r * 4096, 4096);
        // Record 2 had its two sort words written after the link, so its fill starts at byte 6; in
        // the others only the link was touched. All bytes from there on must be unchanged, which
        // shows any word written to the wrong place.
        const int firstPlain = r == 2 ? 6 : 2;
        QVERIFY2(rec.mid(firstPlain) == QByteArray(4096 - firstPlain, char(r)),
            qPrintable(QStringLiteral("record %1").arg(r)));
    }
    QCOMPARE(sword(disk, 4096), -1);
    QCOMPARE(sword(disk, 2 * 4096), 0);
    QCOMPARE(sword(disk, 2 * 4096 + 2), 3);
    QCOMPARE(sword(disk, 2 * 4096 + 4), 1);
    QCOMPARE(sword(disk, 3 * 4096), 0);
}

// Records 2 to 7 of length 902, each filled with a letter of its own after a zero link.
static QByteArray growthRun()
{
    QByteArray run(6 * 902, '\0');
    for (int r = 2; r <= 7; ++r) {
        char* rec = run.data() + (r - 2) * 902;
        std::memset(rec + 2, 'a' + r, 900);
    }
    return run;
}

// Four records appended, a word of record 3 changed, records 2 to 7 written in one run
// (those past the file's end at once, when atOnce), then words within records 5 and 7.
static bool growthWork(DataFile& f, bool atOnce)
{
    for (int r = 4; r <= 7; ++r) {
        if (f.newRec(false) != r)
            return false;
    }
    short words[2] = { 11, 12 };
    // The run written next covers record 3, so 11 and 12 must not survive: the later write has to
    // win over this one.
    if (f.putSortLink(3, words) != 0)
        return false;
    const QByteArray run = growthRun();
    f.writeGrowthAtOnce(atOnce);
    const int written = f.putRecs(run.constData(), 902, 2, 6);
    // Switched off before the result is looked at, so that a failed write does not leave the
    // setting on.
    f.writeGrowthAtOnce(false);
    if (written != 0)
        return false;
    words[0] = 21;
    words[1] = 22;
    if (f.putSortLink(5, words) != 0)
        return false;
    // Only the first word changes; record 7 gets 31 and the 22 left from before.
    words[0] = 31;
    return f.putSortLink(7, words) == 0;
}

// Growth written at once is read back with what is held over it, and dropping the held
// writes cuts it off again.
void TestDataFile::heldGrowthAtOnceReadsAndDrops()
{
    DataFile f;
    makeFile(f, dir.filePath("atonce.idx"), 3, 902);
    const QByteArray before = TestSupport::readAll(f.fileName());
    f.holdWrites();
    QVERIFY(growthWork(f, true));
    // The new records are in the file already; its header still counts three.
    const QByteArray disk = TestSupport::readAll(f.fileName());
    QCOMPARE(disk.size(), 8 * 902);
    // Only the growth went to the file. The raised count is still held, so a reader of the file
    // alone sees three records followed by extra bytes.
    QCOMPARE(sword(disk, 8), qint16(3));
    QCOMPARE(disk.mid(4 * 902 + 2, 900), QByteArray(900, 'a' + 4));

    const QByteArray run = growthRun();
    QByteArray rec(902, 'x');
    // Covers both sources: records 2 and 3 were there before, 4 to 7 came with the growth, and 5
    // and 7 have held words lying over them.
    for (int r = 2; r <= 7; ++r) {
        QCOMPARE(f.getRec(rec.data(), 902, r), 0);
        QByteArray want = run.mid((r - 2) * 902, 902);
        if (r == 5) {
            putWord(want.data(), 2, 21);
            putWord(want.data(), 4, 22);
        } else if (r == 7) {
            putWord(want.data(), 2, 31);
            putWord(want.data(), 4, 22);
        }
        QVERIFY2(rec == want, qPrintable(QString::number(r)));
    }

    // Dropping must cut the four new records off, put the count back to 3 and make reads of old
    // records show the old bytes again.
    QCOMPARE(f.dropHeld(), 0);
    QCOMPARE(TestSupport::readAll(f.fileName()), before);
    QCOMPARE(f.recordCount(), 3);
    QCOMPARE(f.getRec(rec.data(), 902, 3), 0);
    QCOMPARE(rec, before.mid(3 * 902, 902));
    QCOMPARE(f.getRec(rec.data(), 902, 4), -1);
    f.closeFile();
}

// Several records read in one go are those getRec reads one by one: from the file, from
// what is held over it, or both.
void TestDataFile::getRecsReadsAsGetRec_data()
{
    QTest::addColumn<bool>("held");
    QTest::newRow("written") << false;
    QTest::newRow("held") << true;
}

// Reads records 1 to 7 singly and then as one run. Record 1 was not touched by growthWork, so in
// the held row the run spans untouched and held records.
void TestDataFile::getRecsReadsAsGetRec()
{
    QFETCH(bool, held);
    DataFile f;
    makeFile(f, dir.filePath(held ? "recsheld.idx" : "recs.idx"), 3, 902);
    if (held)
        f.holdWrites();
    QVERIFY(growthWork(f, held));
    QByteArray want;
    QByteArray rec(902, 'x');
    for (int r = 1; r <= 7; ++r) {
        QCOMPARE(f.getRec(rec.data(), 902, r), 0);
        want += rec;
    }
    QByteArray got(7 * 902, 'y');
    QCOMPARE(f.getRecs(got.data(), 1, 7), 0);
    QVERIFY(got == want);
    // Six records from 3 on would end at record 8, one past the count, and the whole read is
    // refused.
    QCOMPARE(f.getRecs(got.data(), 3, 6), -1); // past the count
    if (held)
        QCOMPARE(f.writeHeld(), 0);
    f.closeFile();
}

// While writes are held, an edit of record after record (each read a few times, then
// written, now and then a record further on written first) reads what the writes so far
// leave, whether the read comes from the file, from what is held or from what was read
// before; the file then ends as the writes leave it, or as it was when they are dropped.
void TestDataFile::heldEditReadsSeeEachWrite_data()
{
    QTest::addColumn<bool>("written");
    QTest::newRow("written") << true;
    QTest::newRow("dropped") << false;
}

// want follows what each record should hold after every write, indexed by record number with place
// 0 unused. Comparing each read with it shows a buffer that was not renewed after a write.
void TestDataFile::heldEditReadsSeeEachWrite()
{
    QFETCH(bool, written);
    constexpr int Count = 150;
    constexpr int Edited = Count - 20;
    DataFile f;
    makeFile(f, dir.filePath(written ? "editwritten.ref" : "editdropped.ref"), Count);
    const QByteArray before = TestSupport::readAll(f.fileName());
    std::vector<QByteArray> want(Count + 1);
    for (int r = 1; r <= Count; ++r)
        want[size_t(r)] = before.mid(r * 4096, 4096);
    // The round shifts the fill by 40, so each write to a record differs from its first contents
    // and from earlier rounds. Record 10 goes from 10 to 50 when record 7 is edited, then to 90 in
    // its own turn.
    const auto changed = [](int r, int round) {
        QByteArray rec(4096, char(r + 40 * round));
        putWord(rec.data(), 0, 0);
        return rec;
    };
    // Copies the bytes at once, so the comparison does not depend on how long the pointer stays
    // good. A null pointer becomes an empty array, which matches no record.
    const auto peeked = [&f](int r) {
        const char* record = f.peekRec(4096, r);
        return record ? QByteArray(record, 4096) : QByteArray();
    };
    f.holdWrites();
    QByteArray rec(4096, 'x');
    for (int r = 1; r <= Edited; ++r) {
        QVERIFY2(peeked(r) == want[size_t(r)], qPrintable(QString::number(r)));
        QVERIFY2(peeked(r) == want[size_t(r)], qPrintable(QString::number(r)));
        QCOMPARE(f.getRec(rec.data(), 4096, r), 0);
        QVERIFY2(rec == want[size_t(r)], qPrintable(QString::number(r)));
        // Writes a record before the loop reaches it, so that its later read must find the held
        // bytes. The last such step is 126, which writes 129, so records after 130 stay untouched
        // for the reads further down.
        if (r % 7 == 0) {
            want[size_t(r + 3)] = changed(r + 3, 1);
            QCOMPARE(f.putRec(want[size_t(r + 3)].constData(), 4096, r + 3), 0);
        }
        want[size_t(r)] = changed(r, 2);
        QCOMPARE(f.putRec(want[size_t(r)].constData(), 4096, r), 0);
        QVERIFY2(peeked(r) == want[size_t(r)], qPrintable(QString::number(r)));
    }
    // A run of reads over records none holds, the last of them written then: what was read
    // ahead of the file is not what it holds once the writes reach it.
    for (int r = Edited + 5; r <= Count; ++r)
        QVERIFY2(peeked(r) == want[size_t(r)], qPrintable(QString::number(r)));
    want[size_t(Count)] = changed(Count, 3);
    QCOMPARE(f.putRec(want[size_t(Count)].constData(), 4096, Count), 0);
    if (written) {
        QCOMPARE(f.writeHeld(), 0);
        // The header is expected unchanged too, since putRec only replaces existing records.
        QByteArray after = before;
        for (int r = 1; r <= Count; ++r)
            after.replace(r * 4096, 4096, want[size_t(r)]);
        QCOMPARE(TestSupport::readAll(f.fileName()), after);
    } else {
        QCOMPARE(f.dropHeld(), 0);
        QCOMPARE(TestSupport::readAll(f.fileName()), before);
        // After the drop the records must read as they first were, so the expected contents go
        // back as well.
        for (int r = 1; r <= Count; ++r)
            want[size_t(r)] = before.mid(r * 4096, 4096);
    }
    // The header record, peeked while nothing was peeked since the last write, is read.
    if (!written) {
        f.holdWrites();
        QVERIFY(peeked(5) == want[5]);
        QCOMPARE(f.putRec(want[7].constData(), 4096, 7), 0);
        QVERIFY(peeked(0) == before.left(4096));
        QCOMPARE(f.dropHeld(), 0);
        f.releaseWrites();
    }
    // The record read last first: a read of it again is no new run.
    QVERIFY(peeked(Count) == want[size_t(Count)]);
    for (int r = 1; r <= Count; ++r)
        QVERIFY2(peeked(r) == want[size_t(r)], qPrintable(QString::number(r)));
    f.closeFile();
}

// Held, with growth at once, the file ends as the same work leaves it written directly.
void TestDataFile::heldGrowthAtOnceWritesSameBytes()
{
    DataFile direct;
    makeFile(direct, dir.filePath("direct.idx"), 3, 902);
    QVERIFY(growthWork(direct, false));
    direct.closeFile();
    DataFile held;
    makeFile(held, dir.filePath("held.idx"), 3, 902);
    held.holdWrites();
    QVERIFY(growthWork(held, true));
    QCOMPARE(held.writeHeld(), 0);
    held.closeFile();
    const QByteArray want = TestSupport::readAll(dir.filePath("direct.idx"));
    QCOMPARE(want.size(), 8 * 902);
    QCOMPARE(TestSupport::readAll(dir.filePath("held.idx")), want);
}

// Growth at once that finds the disk full fails, and dropping what is held leaves the
// file as it was.
void TestDataFile::heldGrowthAtOnceOnFullDisk()
{
    const QString path = dir.filePath("fullgrowth.idx");
    {
        DataFile f;
        makeFile(f, path, 3, 902);
    }
    const QByteArray before = TestSupport::readAll(path);
    // Room for one more record, not four.
    const int child = runWithFileLimit(before.size() + 902, [&]() {
        DataFile f;
        f.setFileName(path);
        if (f.openFile(QIODevice::ReadWrite) < 0)
            return 1;
        f.holdWrites();
        if (growthWork(f, true))
            return 2;
        // After the failed write, dropping must itself succeed and bring the count back to 3,
        // though part of the growth may already be in the file.
        if (f.dropHeld() != 0 || f.recordCount() != 3)
            return 3;
        return f.closeFile() == 0 ? 0 : 4;
    });
    QCOMPARE(child, 0);
    QCOMPARE(TestSupport::readAll(path), before);
}

VORN_TEST_GUILESS_MAIN(TestDataFile)
#include "tst_datafile.moc"
