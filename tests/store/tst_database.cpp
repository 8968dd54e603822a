/*
 * Drives DataBase, mostly on record sets in temporary folders, each made of a records file, an
 * overflow file and an index file, and checks return codes, buffers and in places the bytes on
 * disk. openSet opens a set and builds its order, record makes sample items, and storeNew appends
 * them by reading a new record and putting it back. Reads go into a tagDataItems buffer of one
 * access kind, and a store is accepted only while the slot of that kind still matches the buffer.
 * Damage is made by closing a set, patching one word and opening it again; full disks and full
 * indexes come from artificial limits. The date is pinned and the page limit undone around each
 * test, so tests do not lean on one another.
 */
#include "database.h"
#include "indexfile.h"
#include "limitedwrites.h"
#include "names.h"
#include "setjournal.h"
#include "testsupport.h"
#include "today.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace
{

// One flag per index setting. The second turns keyword keys on; the first and third together cover
// author and duplicate-check keys, as rebuildIntoFullIndex shows. The fifth, off here, makes a
// store renew the record's date, see renewDate.
const QVector<bool> indexEverything = { true, true, true, false, false, false };

// Opens or creates the set at path and builds its order as the record model does.
std::unique_ptr<DataBase> openSet(const QString& path, bool create,
    QVector<bool> settings = indexEverything, int* result = nullptr)
{
    std::unique_ptr<DataBase> db(new DataBase);
    db->setDatabaseFileNames(path);
    const int r = create ? db->createDatabase(settings, QStringLiteral("test"))
                         : db->openDatabase(QIODevice::ReadWrite);
    // The result is handed out before the early return, so a caller learns the code of a set that
    // did not open as well.
    if (result)
        *result = r;
    // A set that failed to open has no order to build, but the object is still returned so that a
    // test can check that nothing stayed open.
    if (r != 0)
        return db;
    // The order of these calls matters: the record count comes from the expanded links, and the
    // location tables are filled after it is known. Without them getData could not turn a logical
    // number into a physical record.
    db->adjustRecordNumber(db->expandVectors(0));
    db->initializeloc();
    db->setxloc();
    return db;
}

// Each record made here has the same journal reference, year, keywords and group, so records
// differ only in authors, title and comment. Item 0, the date, stays empty so that storeNew keeps
// the date of the new record.
tagDataItems record(const QString& authors, const QString& title, const QString& comment = {})
{
    tagDataItems items;
    items.item[1] = authors;
    items.item[2] = title;
    items.item[3] = QStringLiteral("J Biol Chem 265(3):1234-40");
    items.item[4] = QStringLiteral("2001");
    items.item[5] = QStringLiteral("cells, growth");
    items.item[6] = comment;
    items.item[8] = QStringLiteral("EJ");
    return items;
}

// Stores items as a new record through a buffer of kind; returns the store's result.
int storeNew(DataBase* db, const tagDataItems& items, int kind = PlainAccess)
{
    tagDataItems buffer;
    db->clearItems(&buffer, kind);
    // One past the last record is the number that both getData and putData take as a new record.
    const int n = db->recordNumber() + 1;
    // This read prepares the new record in the slot of the buffer's kind. A put without it would
    // be refused as stale.
    db->getData(n, &buffer);
    for (int i = 1; i < StoredItemCount; ++i)
        buffer.item[i] = items.item[i];
    // An empty date would wipe out today's date, which the read above has filled in, so it is
    // copied only when the test gives one.
    if (!items.item[0].isEmpty())
        buffer.item[0] = items.item[0];
    buffer.modifiedItems = StoredItemMask;
    return db->putData(n, &buffer);
}

// Overwrites one 16-bit word at a byte offset and leaves the rest of the file alone, since
// ReadWrite does not truncate. The set must be closed first. A failed check in here returns from
// this helper only, though QtTest still marks the test as failed.
void patchWord(const QString& path, qint64 offset, int value)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    char bytes[2];
    putWord(bytes, 0, value);
    QVERIFY(file.seek(offset));
    QCOMPARE(file.write(bytes, 2), qint64(2));
}

} // namespace

// QtTest runs the private slots in the order they are declared, each function with a _data partner
// once per row, with init before and cleanup after every run. A new test must be declared here as
// well as defined below.
class TestDataBase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setFieldSeparators({}); }
    // With the day pinned, a new record's date is 24/05/10 in every test and can be compared as
    // text or as bytes.
    void init() { Today::set(QDate(2024, 5, 10)); }
    // Called after a failed test too, so a page limit or a pinned day cannot leak into the next
    // test.
    void cleanup()
    {
        Today::set(QDate());
        IndexFile::setPageLimitForTest(0);
    }

    void catalogue();
    void groups();
    void groupCodes_data();
    void groupCodes();
    void sampleRecordInFreshSet();
    void createCodes();
    void openCodes_data();
    void openCodes();
    void accessKinds();
    void newRecordRead();
    void staleBuffers();
    void overflowGrowsAndShrinks();
    void newRecordNeverTakesAnotherChain();
    void staleSlotDoesNotReuseFreedRecords();
    void renewDate();
    void damagedRecords_data();
    void damagedRecords();
    void partialReadIsNoWholeRecord_data();
    void partialReadIsNoWholeRecord();
    void fullDataFile();
    void damagedRecordLengthMovesNoWrite();
    void refusedNewRecordsLeaveFilesAsTheyWere_data();
    void refusedNewRecordsLeaveFilesAsTheyWere();
    void refusedChangeLeavesRecordWhole();
    void similarRecordByIdentifiers();
    void recordRegisteredSignal();
    void storedDespiteIndexFailure();
    void fullIndexToldApart();
    void rebuildIntoFullIndex();
    void selectedRows();
};

// Checks the fixed tables, which need no open set. There are 29 item headers, numbered 0 to 28.
void TestDataBase::catalogue()
{
    DataBase db;
    QCOMPARE(db.itemHeaders().size(), 29);
    QCOMPARE(db.itemHeaders().at(28), QStringLiteral("Date"));
    QCOMPARE(db.itemHeaderAbbreviations(), QStringLiteral("DWQSYKCLGRMNUAETBOJVIP@FZ"));
    QCOMPARE(db.fieldNameList().at(0), QStringLiteral("Date"));
    QCOMPARE(db.headerWidths().size(), 29);
    // Items 0 to 12 are the stored ones, so 13 is the first number without a length; it and a
    // negative number give 0 instead of reading outside the table.
    QCOMPARE(db.maxItemLen(13), 0);
    QCOMPARE(db.maxItemLen(-1), 0);
    QCOMPARE(db.maxItemLen(8), 3);
    QCOMPARE(db.maxItemLen(1), 1000);
    QCOMPARE(DataBase::alphabetical(), QLatin1Char('E'));
    QCOMPARE(DataBase::nonAlphabetical(), QLatin1Char('K'));
    // One half-width katakana letter is enough, and so is one kanji after Latin text, while Latin
    // letters with accents do not count.
    QVERIFY(DataBase::iskstring(QString(QChar(0xff71))));
    QVERIFY(DataBase::iskstring(QStringLiteral("abc") + QChar(0x6f22)));
    QVERIFY(!DataBase::iskstring(QString::fromUtf8("Müller Ångström")));
}

// A group code is a language letter, E or K, followed by a type letter or digit. Codes are turned
// into numbers and one-byte labels and back, and types 7 to 9 are the three groups a user can
// name.
void TestDataBase::groups()
{
    DataBase db;
    QCOMPARE(db.getGroupTypeChar(0), QLatin1Char('J'));
    QCOMPARE(db.getGroupTypeChar(9), QLatin1Char('3'));
    QCOMPARE(db.groupNumber(QStringLiteral("KB")), 13);
    QCOMPARE(db.groupNumber(QStringLiteral("EJ")), 0);
    // A code without its type letter and one with an unknown type letter both give -1, so neither
    // can be mistaken for group 0, which is EJ.
    QCOMPARE(db.groupNumber(QStringLiteral("E")), -1);
    QCOMPARE(db.groupNumber(QStringLiteral("EX")), -1);
    QChar kl[3] = { QLatin1Char('K'), QLatin1Char('L'), QChar(0) };
    QCOMPARE(int(db.setGroupLabel(kl)), 0x81);
    // setGroupString writes two characters and a closing zero, so its target needs room for three.
    QChar out[3];
    db.setGroupString(0x81, out);
    QCOMPARE(QString(out, 2), QStringLiteral("KL"));
    QCOMPARE(out[2], QChar(0));
    db.setGroupString(0x28, out);
    QCOMPARE(QString(out, 2), QStringLiteral("EC"));

    db.setGroups({ QStringLiteral("1:Unpublished"), QStringLiteral("2:x"), QStringLiteral("3:y") });
    QCOMPARE(db.getGroup(7), QStringLiteral("1:Unpublished"));
    // A list that does not hold exactly three names is not taken in part: with two or with four
    // names the user groups fall back to their bare numbers, here 2: and not 2:b.
    db.setGroups({ QStringLiteral("1:a"), QStringLiteral("2:b") });
    QCOMPARE(db.getGroup(8), QStringLiteral("2:"));
    db.setGroups({ QStringLiteral("1:a"), QStringLiteral("2:b"), QStringLiteral("3:c"),
        QStringLiteral("4:d") });
    QCOMPARE(db.getGroup(9), QStringLiteral("3:"));
    // Type 10 lies past the last user group and gives an empty name, as does -1 below.
    QCOMPARE(db.getGroup(10), QString());
    // A name given without its number gets it in front, and an empty name becomes the number
    // alone.
    db.setGroups({ QStringLiteral("Unpublished"), QStringLiteral("2:b"), QString() });
    QCOMPARE(db.getGroup(7), QStringLiteral("1:Unpublished"));
    QCOMPARE(db.getGroup(9), QStringLiteral("3:"));
    QCOMPARE(db.getGroupTypeChar(7), QLatin1Char('1'));
    QCOMPARE(db.getGroup(-1), QString());

    tagDataItems buffer;
    buffer.dataFileName = QStringLiteral("kept");
    buffer.item[3] = QStringLiteral("x");
    buffer.modifiedItems = 5;
    // Clearing sets the access kind and empties the items and the modified mask, but keeps the
    // data-file name.
    db.clearItems(&buffer, FullAccess);
    QCOMPARE(buffer.accessKind, int(FullAccess));
    QCOMPARE(buffer.dataFileName, QStringLiteral("kept"));
    QVERIFY(buffer.item[3].isEmpty());
    QCOMPARE(buffer.modifiedItems, 0);
}

// The first five rows are names as they are shown and must lead to a code; the rest are near
// misses, which must give an empty one.
void TestDataBase::groupCodes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");

    QTest::newRow("Review") << "Review"
                            << "ER";
    QTest::newRow("Journal") << "Journal"
                             << "EJ";
    // The mark (J) after a name selects the K form of the group: Book(J) is KB.
    QTest::newRow("other language mark") << "Book(J)"
                                         << "KB";
    QTest::newRow("user group") << "2:Theses"
                                << "E2";
    // The first user group has no name in groupCodes, so it is shown as 1: and, with the mark, as
    // 1:(J).
    QTest::newRow("user group, other language mark") << "1:(J)"
                                                     << "K1";
    QTest::newRow("letter case") << "review"
                                 << "";
    QTest::newRow("type letter") << "R"
                                 << "";
    QTest::newRow("code") << "ER"
                          << "";
    QTest::newRow("name changed") << "Xeview"
                                  << "";
    QTest::newRow("user group without its number") << "Theses"
                                                   << "";
    QTest::newRow("empty") << ""
                           << "";
}

// A group name leads back to the item that is shown under it; nothing else names a group.
void TestDataBase::groupCodes()
{
    QFETCH(QString, name);
    QFETCH(QString, code);
    DataBase db;
    db.setGroups({ QString(), QStringLiteral("2:Theses"), QString() });
    QCOMPARE(db.groupCode(name), code);
    // An empty code stands for no group, so isGroupCode must refuse it along with the codes of a
    // wrong language or type letter below.
    QCOMPARE(db.isGroupCode(code), !code.isEmpty());
    QVERIFY(!db.isGroupCode(QStringLiteral("XR")));
    QVERIFY(!db.isGroupCode(QStringLiteral("EX")));
}

// Pins the layout of a stored record byte by byte, so that a change of the format cannot pass
// unnoticed. The set is closed at the end of the inner block, before its files are read.
void TestDataBase::sampleRecordInFreshSet()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fresh.ref"));
    {
        auto db = openSet(path, true);
        tagDataItems items;
        items.item[0] = QStringLiteral("24/05/10");
        items.item[1] = QStringLiteral("Smith J");
        items.item[2] = QStringLiteral("T");
        items.item[8] = QStringLiteral("EJ");
        QCOMPARE(storeNew(db.get(), items), int(DataBase::PutNew));
    }
    const QByteArray ref = TestSupport::readAll(path);
    // A header block and one record, 4096 bytes each; record n starts at byte n * 4096.
    QCOMPARE(ref.size(), 2 * 4096);
    QByteArray expected(4096, '\0');
    // Positions inside a record are counted in 16-bit units, so unit u lies at byte 2 * u.
    auto unit = [&expected](int u, int value) { putWord(expected.data(), 2 * u, value); };
    unit(4, 0x0002);
    // Offsets of the item texts after the authors. The texts start at unit 56: Smith J takes 7
    // units and a zero, so the title starts at 64; T and its zero take 2, so the next item starts
    // at 66; each empty item after that takes just its zero, giving 67, 68 and so on.
    const int offsets[8] = { 64, 66, 67, 68, 69, 70, 71, 72 };
    for (int k = 0; k < 8; ++k)
        unit(7 + k, offsets[k]);
    // The date stands at unit 15, which is byte 30, as 8 characters of 2 bytes without a closing
    // zero being checked; renewDate reads the same 16 bytes.
    expected.replace(2 * 15, 16, TestSupport::utf16le(QStringLiteral("24/05/10")));
    expected.replace(2 * 56, 14, TestSupport::utf16le(QStringLiteral("Smith J")));
    unit(64, 'T');
    QCOMPARE(ref.mid(4096), expected);
    QCOMPARE(TestSupport::word(ref, 8), 1);
    // One block of 2048 bytes is the header alone: a record that fits its 4096 bytes takes no
    // overflow record.
    QCOMPARE(TestSupport::readAll(dir.filePath(QStringLiteral("fresh.ovf"))).size(), 2048);
}

void TestDataBase::createCodes()
{
    QTemporaryDir dir;
    // The base name has a dot of its own: only the last suffix may be exchanged, giving
    // my.refs.ovf and not my.ovf.
    const QString path = dir.filePath(QStringLiteral("my.refs.ref"));
    // 99 is none of the expected codes, so a result that was never set shows up as a failure.
    int result = 99;
    auto db = openSet(path, true, indexEverything, &result);
    QCOMPARE(result, 0);
    QVERIFY(db->indexReady());
    QVERIFY(db->databaseWritable());
    for (const char* ext : { "ref", "ovf", "idx" })
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("my.refs.") + QLatin1String(ext))));
    db.reset();

    // Any file of the set already there: 1, and nothing is left open.
    openSet(path, true, indexEverything, &result);
    QCOMPARE(result, int(DataBase::CreateExists));
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("my.refs.ref"))));
    // The records file is gone now but the other two remain, so creation gets past the first file
    // and must then take it back.
    auto again = openSet(path, true, indexEverything, &result);
    QCOMPARE(result, int(DataBase::CreateExists));
    QVERIFY(!again->databaseWritable());
    // The files already there may be another's: only what the creation made goes.
    again.reset();
    QVERIFY(!QFile::exists(path));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("my.refs.ovf"))));
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("my.refs.ovf"))));
    const QString idx = dir.filePath(QStringLiteral("my.refs.idx"));
    // Content that is no index at all: creation must refuse because the file exists, whatever it
    // holds, and must leave its bytes alone.
    const QByteArray theirs = QByteArray("someone else's index");
    {
        QFile file(idx);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(theirs), qint64(theirs.size()));
    }
    openSet(path, true, indexEverything, &result);
    QCOMPARE(result, int(DataBase::CreateExists));
    QVERIFY(!QFile::exists(path));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("my.refs.ovf"))));
    QFile kept(idx);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), theirs);

    // The settings reach the header.
    const QString other = dir.filePath(QStringLiteral("other.ref"));
    // Differs from indexEverything in four of six flags, so settings that were ignored or replaced
    // by defaults would be noticed.
    auto flagged = openSet(other, true, { true, false, true, true, true, true }, &result);
    QCOMPARE(result, 0);
    QCOMPARE(flagged->indexSettings(), QVector<bool>({ true, false, true, true, true, true }));
    QCOMPARE(flagged->databaseComment(), QStringLiteral("test"));

    // A note of landed writes left by an earlier set of the name would name the new set's
    // records: it is kept aside, byte for byte, never read for the new set.
    const QString fresh = dir.filePath(QStringLiteral("fresh.ref"));
    const QString note = SetJournal::landedWritesPath(fresh);
    TestSupport::writeAll(note, "0 1088 256\n");
    auto made = openSet(fresh, true, indexEverything, &result);
    QCOMPARE(result, 0);
    QVERIFY(!QFileInfo::exists(note));
    const QStringList aside = QDir(dir.path()).entryList({ QStringLiteral("fresh.ref.landed.kept-*") });
    QCOMPARE(aside.size(), 1);
    QCOMPARE(TestSupport::readAll(dir.filePath(aside.first())), QByteArray("0 1088 256\n"));
}

// Each row names the file removed before the set is opened again. Only the index is optional:
// without it the set opens with 0, while a missing records or overflow file has a code of its own.
void TestDataBase::openCodes_data()
{
    QTest::addColumn<QString>("missing");
    QTest::addColumn<int>("expected");
    QTest::newRow("complete") << QString() << 0;
    QTest::newRow("no records file") << "ref" << -1;
    QTest::newRow("no overflow file") << "ovf" << int(DataBase::OpenNoOverflow);
    QTest::newRow("no index file") << "idx" << 0;
}

void TestDataBase::openCodes()
{
    QFETCH(QString, missing);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("set.ref"));
    // Creating a set and closing it at once leaves an empty set on disk, which the next block then
    // opens as an existing one.
    openSet(path, true).reset();
    {
        auto db = openSet(path, false);
        QCOMPARE(
            storeNew(db.get(), record(QStringLiteral("Smith J"), QStringLiteral("A title"))), 1);
    }
    if (!missing.isEmpty())
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("set.") + missing)));
    int result = 99;
    auto db = openSet(path, false, indexEverything, &result);
    QCOMPARE(result, expected);
    if (result != 0) {
        // Nothing stays open: the records file can be replaced at once.
        QVERIFY(!db->databaseWritable());
        return;
    }
    // A missing index is not rebuilt on opening; the set merely reports that its index is not
    // ready.
    QCOMPARE(db->indexReady(), missing != QLatin1String("idx"));
    QCOMPARE(db->recordNumber(), 1);
    tagDataItems buffer;
    db->clearItems(&buffer, FullAccess);
    QCOMPARE(db->getData(1, &buffer), 0);
    QCOMPARE(buffer.item[2], QStringLiteral("A title"));
    // A set without index reads and stores; it finds no duplicates.
    QCOMPARE(storeNew(db.get(), record(QStringLiteral("Doe K"), QStringLiteral("B"))), 1);
    tagDataItems probe = record(QStringLiteral("Smith J"), QStringLiteral("A title"));
    // verifyData returns the number of the record that matches, here 1, or -1 if it finds none.
    // The search goes through the index, so the same probe finds nothing in a set without one.
    QCOMPARE(db->verifyData(&probe, 0), missing.isEmpty() ? 1 : -1);
    QCOMPARE(db->flushDataBase(), 0);
    // Flushing does not create the missing index either, and the store after it still succeeds.
    QCOMPARE(db->indexReady(), missing != QLatin1String("idx"));
    QCOMPARE(storeNew(db.get(), record(QStringLiteral("Roe P"), QStringLiteral("C"))), 1);
    db->closeDataBase();
    QVERIFY(!db->databaseWritable());
}

// Takes the five access kinds in turn on one set of three records. The steps build on each other:
// the changed title, the deletion of record 2 and the buffers filled earlier are all used further
// down.
void TestDataBase::accessKinds()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kinds.ref"));
    auto db = openSet(path, true);
    QCOMPARE(storeNew(db.get(),
                 record(QStringLiteral("Smith J, Brown K (Ed) Jones T"), QStringLiteral("First"))),
        1);
    QCOMPARE(storeNew(db.get(), record(QStringLiteral("Doe K"), QStringLiteral("Second"))), 1);
    QCOMPARE(storeNew(db.get(), record(QStringLiteral("Roe P"), QStringLiteral("Third"))), 1);

    // Kind 0: items 0-12 only.
    tagDataItems plain;
    db->clearItems(&plain, PlainAccess);
    QCOMPARE(db->getData(2, &plain), 0);
    // As long as nothing has been moved or deleted, logical and physical numbers are the same.
    QCOMPARE(plain.logicalNumber, 2);
    QCOMPARE(plain.physicalNumber, 2);
    QCOMPARE(plain.itemMask, int(StoredItemMask));
    QCOMPARE(plain.item[2], QStringLiteral("Second"));
    QVERIFY(plain.item[13].isEmpty());

    // Kind 1: the row already shown is not read again ...
    tagDataItems display;
    db->clearItems(&display, DisplayAccess);
    QCOMPARE(db->getData(1, &display), 0);
    QCOMPARE(display.item[2], QStringLiteral("First"));
    tagDataItems writer;
    db->clearItems(&writer, PlainAccess);
    QCOMPARE(db->getData(1, &writer), 0);
    writer.item[2] = QStringLiteral("First, changed");
    // Bit n of the mask stands for item n, so this marks the title.
    writer.modifiedItems = 1 << 2;
    QCOMPARE(db->putData(1, &writer), int(DataBase::PutExisting));
    // The display slot still holds record 1, so the buffer keeps the old title although the file
    // has the new one. Reading another row first, as done below, is what forces a fresh read.
    QCOMPARE(db->getData(1, &display), 0);
    QCOMPARE(display.item[2], QStringLiteral("First"));
    // ... until another record went through the display slot.
    QCOMPARE(db->getData(2, &display), 0);
    QCOMPARE(db->getData(1, &display), 0);
    QCOMPARE(display.item[2], QStringLiteral("First, changed"));

    // Kind 2: unsaved edits are never overwritten.
    tagDataItems edit;
    db->clearItems(&edit, EditAccess);
    QCOMPARE(db->getData(3, &edit), 0);
    QCOMPARE(edit.itemMask, int(FullItemMask));
    edit.item[2] = QStringLiteral("unsaved");
    edit.modifiedItems = 1 << 2;
    // The result is the number of the record that stays in the buffer, not 0, so a caller can tell
    // that record 1 was not read.
    QCOMPARE(db->getData(1, &edit), 3);
    QCOMPARE(edit.item[2], QStringLiteral("unsaved"));
    QCOMPARE(edit.logicalNumber, 3);

    // Kind 3: derived items, the data-file name and the key strings.
    tagDataItems full;
    db->clearItems(&full, FullAccess);
    QCOMPARE(db->getData(1, &full), 0);
    QCOMPARE(full.itemMask, int(FullItemMask));
    QCOMPARE(full.dataFileName, QStringLiteral("kinds"));
    QCOMPARE(full.keySeparator, QStringLiteral("||"));
    // The authors text is split at the (Ed) mark: names before it go into the author list, names
    // after it into the editor list.
    QCOMPARE(full.authorList, QStringLiteral("Smith J||Brown K"));
    QCOMPARE(full.editorList, QStringLiteral("Jones T"));
    QCOMPARE(full.keywordList, QStringLiteral("cells||growth"));
    // The key is built from the reference and the year: 2001 gives 01, the volume is 265, and the
    // short last page 40 is completed from 1234 to 1240. The issue number is left out.
    QCOMPARE(full.verifyKey, QStringLiteral("!J01265_1234-1240"));
    QCOMPARE(full.item[23], QStringLiteral("Smith J"));

    // Kind 4 reads deleted records; the other kinds refuse them.
    QCOMPARE(db->deleteRecords({ short(2) }, false), 2);
    QCOMPARE(db->deleteRecord(2), 0);
    tagDataItems raw;
    for (int kind : { 0, 1, 2, 3 }) {
        db->clearItems(&raw, kind);
        QCOMPARE(db->getRawData(2, &raw), -1);
    }
    db->clearItems(&raw, RawAccess);
    QCOMPARE(db->getRawData(2, &raw), 0);
    // A deleted record has no place in the order, so its logical number is 0. getRawData is asked
    // by physical number, which does not change.
    QCOMPARE(raw.logicalNumber, 0);
    QCOMPARE(raw.physicalNumber, 2);
    QCOMPARE(raw.item[2], QStringLiteral("Second"));
    QCOMPARE(raw.itemMask, int(StoredItemMask));
    // Physical numbers run from 1 to 3 here; 0 and 4 are refused even for the kind that reads
    // deleted records.
    QCOMPARE(db->getRawData(0, &raw), -1);
    QCOMPARE(db->getRawData(4, &raw), -1);
    db->clearItems(&raw, FullAccess);
    QCOMPARE(db->getRawData(3, &raw), 0);
    // With record 2 gone from the order, physical record 3 has moved up to logical number 2.
    QCOMPARE(raw.logicalNumber, 2);
    QCOMPARE(raw.itemMask, int(FullItemMask));
    // A refused read also resets the logical number, so the buffer no longer claims to hold record
    // 2.
    QCOMPARE(db->getData(0, &raw), -1);
    QCOMPARE(raw.logicalNumber, 0);

    // A read of some items (a sort's) fills those as a whole read does and empties the
    // rest, even where the buffer held another record's text.
    tagDataItems whole;
    tagDataItems some;
    db->clearItems(&whole, PlainAccess);
    db->clearItems(&some, PlainAccess);
    QCOMPARE(db->getRawData(3, &whole), 0);
    // Fills the buffer with record 1 first, so that text left over from it would show up in the
    // items not asked for.
    QCOMPARE(db->getRawData(1, &some), 0);
    // Authors and year, items 1 and 4, as a mask with one bit per item.
    const quint32 wanted = 1u << 1 | 1u << 4;
    QCOMPARE(db->getRawData(3, &some, wanted), 0);
    QCOMPARE(some.physicalNumber, 3);
    for (int i = 0; i < StoredItemCount; ++i) {
        // The group, item 8, is filled in even though its bit is not set.
        if (i == 8 || (wanted & (1u << i)))
            QCOMPARE(some.item[i], whole.item[i]);
        else
            QVERIFY2(some.item[i].isEmpty(), qPrintable(QString::number(i)));
    }
    QVERIFY(!some.item[1].isEmpty());
    // A full read always derives from every item.
    db->clearItems(&some, FullAccess);
    // The mask names only the title, yet item 23, the first author, is there: derived items need
    // the stored ones they are made from.
    QCOMPARE(db->getRawData(1, &some, 1u << 2), 0);
    QCOMPARE(some.item[23], QStringLiteral("Smith J"));
}

// Follows a new record from its read to its place in the order, in a set where physical and
// logical numbers have drifted apart.
void TestDataBase::newRecordRead()
{
    QTemporaryDir dir;
    auto db = openSet(dir.filePath(QStringLiteral("new.ref")), true);
    QCOMPARE(storeNew(db.get(), record(QStringLiteral("A"), QStringLiteral("a"))), 1);
    QCOMPARE(storeNew(db.get(), record(QStringLiteral("B"), QStringLiteral("b"))), 1);
    QCOMPARE(db->deleteRecords({ short(1) }, false), 1);
    QCOMPARE(db->deleteRecord(1), 0);

    tagDataItems buffer;
    db->clearItems(&buffer, EditAccess);
    // Any number past the end means a new record, so 5 is answered as the next free one. One
    // record is in the order, giving logical number 2; two physical records exist, one of them
    // deleted, giving physical number 3.
    QCOMPARE(db->getData(5, &buffer), 0);
    QCOMPARE(buffer.logicalNumber, 2);
    QCOMPARE(buffer.physicalNumber, 3);
    QCOMPARE(buffer.item[0], QStringLiteral("24/05/10"));
    QCOMPARE(buffer.item[8], QStringLiteral("EJ"));
    QVERIFY(buffer.item[1].isEmpty());
    buffer.item[1] = QStringLiteral("C");
    buffer.modifiedItems = 2;
    // Deleted slots are never reused: the new record is appended.
    QCOMPARE(db->putData(2, &buffer), 1);
    // getloc maps a logical number to its physical record.
    QCOMPARE(db->getloc(2), short(3));
    QCOMPARE(db->totalPhysicalRecordNumber(), 3);
    // A successful store clears the modified mask, so the edits no longer count as unsaved.
    QCOMPARE(buffer.modifiedItems, 0);
}

// A store needs the slot of the buffer's kind, the logical number and the physical record to
// agree. Each part here breaks one of these and expects a refusal instead of an overwritten
// record.
void TestDataBase::staleBuffers()
{
    QTemporaryDir dir;
    auto db = openSet(dir.filePath(QStringLiteral("stale.ref")), true);
    tagDataItems buffer;
    db->clearItems(&buffer, PlainAccess);
    QCOMPARE(db->getData(1, &buffer), 0);
    buffer.item[1] = QStringLiteral("A");
    QCOMPARE(db->putData(1, &buffer), 1);
    // The same new-record buffer once more: its slot does not hold the new record.
    QCOMPARE(db->putData(1, &buffer), int(DataBase::PutStale));
    QCOMPARE(db->recordNumber(), 1);
    QCOMPARE(storeNew(db.get(), record(QStringLiteral("B"), QStringLiteral("b"))), 1);

    // A buffer read before the order changed cannot overwrite another record.
    QCOMPARE(db->getData(1, &buffer), 0);
    QVERIFY(db->moveRecord(1, 2));
    buffer.item[1] = QStringLiteral("changed");
    // Both numbers are refused: 1 now names the other record, and the buffer was read as 1 and not
    // as 2.
    QCOMPARE(db->putData(1, &buffer), int(DataBase::PutStale));
    QCOMPARE(db->putData(2, &buffer), int(DataBase::PutStale));
    // Nor can a store through a slot that another read of its kind has taken.
    QCOMPARE(db->getData(2, &buffer), 0);
    tagDataItems other;
    db->clearItems(&other, PlainAccess);
    // Each DataBase has one slot per access kind, shared by the buffers of that kind, so this read
    // of record 1 takes the slot away from the first buffer. Reading record 2 again makes it
    // usable once more.
    QCOMPARE(db->getData(1, &other), 0);
    QCOMPARE(db->putData(2, &buffer), int(DataBase::PutStale));
    QCOMPARE(db->getData(2, &buffer), 0);
    buffer.item[1] = QStringLiteral("changed");
    QCOMPARE(db->putData(2, &buffer), 0);
    QCOMPARE(db->putData(0, &buffer), int(DataBase::PutStale));
    QCOMPARE(db->putData(-3, &buffer), int(DataBase::PutStale));
}

// Follows one comment as it grows from one overflow record to three and shrinks to none, checking
// the overflow file's counts and the link in the records file.
void TestDataBase::overflowGrowsAndShrinks()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grow.ref"));
    auto db = openSet(path, true);
    // A record holds 2048 units. The 56 units of the head, the short items and a comment of 2000
    // characters with its zero come to more than 2100, so the rest goes into one overflow record.
    QCOMPARE(
        storeNew(db.get(), record(QStringLiteral("A"), QStringLiteral("a"), QString(2000, 'c'))),
        1);
    QCOMPARE(storeNew(db.get(), record(QStringLiteral("B"), QStringLiteral("b"))), 1);
    DataFile ovf;
    ovf.setFileName(dir.filePath(QStringLiteral("grow.ovf")));
    // Opens the file afresh each time and closes it again, so the counts come from disk while the
    // set itself stays open. The first number is the overflow records in the file, the second
    // those of them that are freed.
    auto ovfState = [&ovf]() {
        ovf.openFileToRead();
        const QVector<int> state = { ovf.recordCount(), ovf.header().deletedCount };
        ovf.closeFile();
        return state;
    };
    QCOMPARE(ovfState(), QVector<int>({ 1, 0 }));

    tagDataItems edit;
    db->clearItems(&edit, EditAccess);
    QCOMPARE(db->getData(1, &edit), 0);
    edit.item[6] = QString(4999, QLatin1Char('g'));
    edit.modifiedItems = 1 << 6;
    QCOMPARE(db->putData(1, &edit), 0);
    // The old overflow record is used again and two are added, so there are three and none is
    // freed.
    QCOMPARE(ovfState(), QVector<int>({ 3, 0 }));
    const QByteArray ref = TestSupport::readAll(path);
    QCOMPARE(TestSupport::word(ref, 4096 + 12), 1); // the first piece kept its record

    tagDataItems check;
    db->clearItems(&check, PlainAccess);
    QCOMPARE(db->getData(1, &check), 0);
    QCOMPARE(check.item[6], edit.item[6]);
    QCOMPARE(db->getData(2, &check), 0);
    QCOMPARE(check.item[1], QStringLiteral("B"));

    QCOMPARE(db->getData(1, &edit), 0);
    edit.item[6] = QStringLiteral("short");
    edit.modifiedItems = 1 << 6;
    QCOMPARE(db->putData(1, &edit), 0);
    // Freed records stay in the file and are only counted as deleted; the file does not get
    // shorter.
    QCOMPARE(ovfState(), QVector<int>({ 3, 3 }));
    // Byte 12 of a record holds the number of its first overflow record; 0 means it has none.
    QCOMPARE(TestSupport::word(TestSupport::readAll(path), 4096 + 12), 0);
    QCOMPARE(db->getData(1, &check), 0);
    QCOMPARE(check.item[6], QStringLiteral("short"));
}

void TestDataBase::newRecordNeverTakesAnotherChain()
{
    QTemporaryDir dir;
    auto db = openSet(dir.filePath(QStringLiteral("copy.ref")), true);
    const QString longComment(3000, QLatin1Char('x'));
    QCOMPARE(storeNew(db.get(), record(QStringLiteral("A"), QStringLiteral("a"), longComment)), 1);
    tagDataItems buffer;
    db->clearItems(&buffer, PlainAccess);
    QCOMPARE(db->getData(1, &buffer), 0);
    buffer.item[6] = QString(3000, QLatin1Char('y'));
    // The slot still holds record 1 with its overflow chain, but number 2 is one past the end and
    // makes this a new record. Had it taken over that chain, the comment of record 1 would now
    // read as y.
    QCOMPARE(db->putData(2, &buffer), 1);
    QCOMPARE(db->getData(1, &buffer), 0);
    QCOMPARE(buffer.item[6], longComment);
    QCOMPARE(db->getData(2, &buffer), 0);
    QCOMPARE(buffer.item[6], QString(3000, QLatin1Char('y')));
}

void TestDataBase::staleSlotDoesNotReuseFreedRecords()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("slots.ref"));
    auto db = openSet(path, true);
    const QString big(4999, QLatin1Char('b'));
    QCOMPARE(storeNew(db.get(), record(QStringLiteral("A"), QStringLiteral("a"), big)), 1);
    tagDataItems plain, edit;
    db->clearItems(&plain, PlainAccess);
    db->clearItems(&edit, EditAccess);
    QCOMPARE(db->getData(1, &plain), 0);
    QCOMPARE(db->getData(1, &edit), 0);
    edit.item[6] = QStringLiteral("small");
    edit.modifiedItems = 1 << 6;
    // Frees the three overflow records through the edit slot, while the plain slot keeps what it
    // read before.
    QCOMPARE(db->putData(1, &edit), 0);
    // The plain slot still names three overflow records, which are freed now.
    plain.item[2] = QStringLiteral("retitled");
    plain.modifiedItems = 1 << 2;
    QCOMPARE(db->putData(1, &plain), 0);
    // A second long comment needs overflow records as well. If the store before had written into
    // freed ones without claiming them, both records would now share a chain and one comment would
    // be lost.
    QCOMPARE(storeNew(db.get(), record(QStringLiteral("B"), QStringLiteral("b"), big)), 1);
    tagDataItems check;
    db->clearItems(&check, PlainAccess);
    QCOMPARE(db->getData(1, &check), 0);
    // A store writes the whole buffer and not only the marked items: the long comment, which the
    // plain buffer still held, is back although only the title was marked.
    QCOMPARE(check.item[6], big);
    QCOMPARE(check.item[2], QStringLiteral("retitled"));
    QCOMPARE(db->getData(2, &check), 0);
    QCOMPARE(check.item[1], QStringLiteral("B"));
    QCOMPARE(check.item[6], big);
}

void TestDataBase::renewDate()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("renew.ref"));
    // Only the fifth setting is on, the one that puts today's date into a record when it is
    // stored.
    auto db = openSet(path, true, { false, false, false, false, true, false });
    tagDataItems items = record(QStringLiteral("A"), QStringLiteral("a"));
    items.item[0] = QStringLiteral("20/01/01");
    tagDataItems buffer;
    db->clearItems(&buffer, PlainAccess);
    QCOMPARE(db->getData(1, &buffer), 0);
    buffer.item[0] = items.item[0];
    QCOMPARE(db->putData(1, &buffer), 1);
    // The new date goes into the file but not into the caller's buffer, which shows the old one
    // until it is read again.
    QCOMPARE(buffer.item[0], QStringLiteral("20/01/01"));
    QCOMPARE(TestSupport::readAll(path).mid(4096 + 30, 16),
        TestSupport::utf16le(QStringLiteral("24/05/10")));
    QCOMPARE(db->getData(1, &buffer), 0);
    QCOMPARE(buffer.item[0], QStringLiteral("24/05/10"));
}

// The words patched are in the head of record 1: unit 6 is its first overflow record, units 7 and
// 8 are item offsets. An offset of 20000 is beyond the 2048 units of a record, and 10 lies inside
// the head, which ends at 56.
void TestDataBase::damagedRecords_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("value");
    // Record 1 of the records file starts at byte 4096, overflow record n at n * 2048.
    QTest::newRow("offset past the image") << "ref" << 4096 + 2 * 8 << 20000;
    QTest::newRow("offset into the head") << "ref" << 4096 + 2 * 7 << 10;
    QTest::newRow("chain link out of range") << "ref" << 4096 + 2 * 6 << 40;
    QTest::newRow("chain link negative") << "ref" << 4096 + 2 * 6 << -7;
    // The comment of record 1 takes overflow records 1 to 3, and the second word of each names the
    // next one. Record 2 is made to name itself here, and in the next row record 4, which the test
    // has freed.
    QTest::newRow("chain loop") << "ovf" << 2 * 2048 + 2 << 2;
    QTest::newRow("chain to a freed record") << "ovf" << 2 * 2048 + 2 << 4;
}

void TestDataBase::damagedRecords()
{
    QFETCH(QString, file);
    QFETCH(int, offset);
    QFETCH(int, value);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("damaged.ref"));
    {
        // The set is closed at the end of this block, so the patch goes into files that nobody
        // holds open and the next opening reads it.
        auto db = openSet(path, true);
        QCOMPARE(
            storeNew(db.get(),
                record(QStringLiteral("A"), QStringLiteral("a"), QString(4999, QLatin1Char('x')))),
            1);
        QCOMPARE(storeNew(db.get(), record(QStringLiteral("B"), QStringLiteral("b"))), 1);
        // A freed overflow record for the chain to point at.
        QCOMPARE(
            storeNew(db.get(),
                record(QStringLiteral("C"), QStringLiteral("c"), QString(2500, QLatin1Char('z')))),
            1);
        tagDataItems edit;
        db->clearItems(&edit, EditAccess);
        QCOMPARE(db->getData(3, &edit), 0);
        edit.item[6].clear();
        edit.modifiedItems = 1 << 6;
        QCOMPARE(db->putData(3, &edit), 0);
    }
    patchWord(dir.filePath(QStringLiteral("damaged.") + file), offset, value);
    auto db = openSet(path, false);
    tagDataItems buffer;
    for (int kind : { 0, 1, 2, 3 }) {
        db->clearItems(&buffer, kind);
        buffer.item[1] = QStringLiteral("before");
        QCOMPARE(db->getData(1, &buffer), int(DataBase::ReadDamaged));
        QCOMPARE(buffer.logicalNumber, 0);
        QCOMPARE(buffer.physicalNumber, 0);
        // A failed read leaves no slot behind that a store could use.
        QCOMPARE(db->putData(1, &buffer), int(DataBase::PutStale));
    }
    db->clearItems(&buffer, RawAccess);
    QCOMPARE(db->getRawData(1, &buffer), int(DataBase::ReadDamaged));
    // Damage is found wherever it lies, whatever items are asked for.
    for (const quint32 items : { 1u << 0, 1u << 2, 1u << 11 })
        QCOMPARE(db->getRawData(1, &buffer, items), int(DataBase::ReadDamaged));
    // Damage stays with its own record: the neighbour still reads.
    QCOMPARE(db->getData(2, &buffer), 0);
    QCOMPARE(buffer.item[1], QStringLiteral("B"));
}

// None of the rows asks for item 11, the note, and only the last one asks for the title; the test
// relies on the first.
void TestDataBase::partialReadIsNoWholeRecord_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<quint32>("items");
    QTest::newRow("plain, authors") << int(PlainAccess) << quint32(1u << 1);
    QTest::newRow("display, authors") << int(DisplayAccess) << quint32(1u << 1);
    QTest::newRow("edit, authors and group") << int(EditAccess) << quint32(1u << 1 | 1u << 8);
    QTest::newRow("raw, all but the note")
        << int(RawAccess) << quint32(StoredItemMask & ~(1u << 11));
}

// A buffer read in part holds empty items for those not asked for: a later read of the same
// record reads it again, and a store from the buffer is refused instead of emptying them.
void TestDataBase::partialReadIsNoWholeRecord()
{
    QFETCH(int, kind);
    QFETCH(quint32, items);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("partial.ref"));
    {
        auto db = openSet(path, true);
        tagDataItems note = record(QStringLiteral("A"), QStringLiteral("Alpha"));
        note.item[11] = QStringLiteral("note");
        QCOMPARE(storeNew(db.get(), note), 1);
        QCOMPARE(storeNew(db.get(), record(QStringLiteral("B"), QStringLiteral("Beta"))), 1);
    }
    auto db = openSet(path, false);
    tagDataItems buffer;
    db->clearItems(&buffer, kind);
    QCOMPARE(db->getRawData(1, &buffer, items), 0);
    QCOMPARE(buffer.item[1], QStringLiteral("A"));
    QCOMPARE(buffer.item[2], (items & (1u << 2)) ? QStringLiteral("Alpha") : QString());
    QCOMPARE(buffer.item[11], QString());
    if (kind != RawAccess) {
        // Even for the display kind, which skips a row already shown, the slot must not pass for
        // the whole record after a read in part.
        QCOMPARE(db->getData(1, &buffer), 0);
        QCOMPARE(buffer.item[2], QStringLiteral("Alpha"));
        QCOMPARE(buffer.item[11], QStringLiteral("note"));
        // Reads in part again, because the whole read just before would have made the store below
        // valid.
        QCOMPARE(db->getRawData(1, &buffer, items), 0);
    }
    buffer.item[1] = QStringLiteral("Changed");
    buffer.modifiedItems = 1 << 1;
    QCOMPARE(db->putData(1, &buffer), int(DataBase::PutStale));
    // Checks through a second buffer of its own that the refused store changed nothing on disk.
    tagDataItems stored;
    db->clearItems(&stored, PlainAccess);
    QCOMPARE(db->getRawData(1, &stored), 0);
    QCOMPARE(stored.item[1], QStringLiteral("A"));
    QCOMPARE(stored.item[2], QStringLiteral("Alpha"));
    QCOMPARE(stored.item[11], QStringLiteral("note"));
    // A whole read may be stored again.
    QCOMPARE(db->getRawData(1, &buffer), 0);
    buffer.item[1] = QStringLiteral("Changed");
    buffer.modifiedItems = 1 << 1;
    QCOMPARE(db->putData(1, &buffer), 0);
    QCOMPARE(db->getRawData(1, &stored), 0);
    QCOMPARE(stored.item[1], QStringLiteral("Changed"));
    QCOMPARE(stored.item[11], QStringLiteral("note"));
}

void TestDataBase::fullDataFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("full.ref"));
    {
        auto db = openSet(path, true);
        QCOMPARE(storeNew(db.get(), record(QStringLiteral("A"), QStringLiteral("a"))), 1);
    }
    // Grow the records file to 30000 records (sparse; the others are never read).
    {
        DataFile ref;
        ref.setFileName(path);
        QVERIFY(ref.openFile(QIODevice::ReadWrite) >= 0);
        // Room for the header and 30000 records. The file is extended without writing the records,
        // which keeps the test quick.
        QVERIFY(ref.file().resize(qint64(30001) * 4096));
        ref.header().recordCount = 30000;
        QCOMPARE(ref.writeHeader(), 0);
        ref.closeFile();
    }
    auto db = openSet(path, false);
    QCOMPARE(db->totalPhysicalRecordNumber(), 30000);
    QCOMPARE(db->recordNumber(), 30000);
    // 30000 records is the limit: one more is refused, while the store into record 1 below still
    // works because it needs no new place.
    QCOMPARE(storeNew(db.get(), record(QStringLiteral("B"), QStringLiteral("b"))),
        int(DataBase::PutFull));
    tagDataItems buffer;
    db->clearItems(&buffer, PlainAccess);
    QCOMPARE(db->getData(1, &buffer), 0);
    buffer.item[2] = QStringLiteral("still stored");
    QCOMPARE(db->putData(1, &buffer), 0);
    QCOMPARE(db->getData(1, &buffer), 0);
    QCOMPARE(buffer.item[2], QStringLiteral("still stored"));
    // Deleted records still count: the file stays full.
    QCOMPARE(db->deleteRecords({ short(1) }, false), 29999);
    QCOMPARE(db->deleteRecord(1), 0);
    QCOMPARE(storeNew(db.get(), record(QStringLiteral("C"), QStringLiteral("c"))),
        int(DataBase::PutFull));
}

// A records-file header that names another record length: the links written when the
// order is stored, a record deleted and restored, go into the records they belong to.
void TestDataBase::damagedRecordLengthMovesNoWrite()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/set.ref");
    QList<tagDataItems> stored;
    {
        auto db = openSet(path, true);
        for (int i = 0; i < 3; ++i) {
            // Every record gets a comment of its own letter, and one long enough to fill the
            // record, so a link written in the wrong place would change a text.
            stored << record(QStringLiteral("Smith J"), QStringLiteral("Title %1").arg(i),
                QString(2000, QLatin1Char('a' + i)));
            QCOMPARE(storeNew(db.get(), stored.last()), int(DataBase::PutNew));
        }
    }
    // Byte 12 of the file header holds the record length; it now says 2048 instead of 4096.
    patchWord(path, 12, 2048);
    auto db = openSet(path, false);
    QCOMPARE(db->recordNumber(), 3);
    for (int p = 1; p <= 3; ++p) {
        // The numbers of the record before and the one after, 0 at either end: record 1 gets 0 and
        // 2, record 2 gets 1 and 3, record 3 gets 2 and 0.
        short links[2] = { short(p - 1), short(p < 3 ? p + 1 : 0) };
        QCOMPARE(db->putSortLink(p, links), 0);
    }
    // Record 3 at the header's length would be the middle of record 1's comment.
    QCOMPARE(db->deleteRecord(3), 0);
    QCOMPARE(db->undeleteRecord(3), 3);
    db.reset();

    db = openSet(path, false);
    for (int n = 1; n <= 3; ++n) {
        tagDataItems read;
        db->clearItems(&read, PlainAccess);
        QCOMPARE(db->getData(n, &read), 0);
        for (int i = 1; i <= 7; ++i)
            QCOMPARE(read.item[i], stored.at(n - 1).item[i]);
    }
}

// The second row needs overflow records too, so what was written to the overflow file must also be
// taken back when the records file refuses.
void TestDataBase::refusedNewRecordsLeaveFilesAsTheyWere_data()
{
    QTest::addColumn<QString>("comment");
    QTest::newRow("records file only") << QString();
    QTest::newRow("with overflow") << QString(5000, QLatin1Char('c'));
}

// A disk that is full for the records file refuses new records; nothing of them stays
// behind to be counted, listed or "repaired" into blank records later.
void TestDataBase::refusedNewRecordsLeaveFilesAsTheyWere()
{
    QFETCH(QString, comment);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/set.ref");
    {
        auto db = openSet(path, true);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(storeNew(db.get(), record(QStringLiteral("Smith J"), QStringLiteral("T%1").arg(i))),
                int(DataBase::PutNew));
    }
    const QStringList names = { QStringLiteral("/set.ref"), QStringLiteral("/set.ovf"),
        QStringLiteral("/set.idx") };
    QByteArrayList before;
    for (const QString& name : names)
        before << TestSupport::readAll(dir.path() + name);

    // The limit is the present size of the records file, so a fourth record has no room. The
    // function answers with a code, since the checking macros return without a value, and the code
    // is compared outside.
    const int child = runWithFileLimit(before.at(0).size(), [&]() {
        auto db = openSet(path, false);
        const tagDataItems items = record(QStringLiteral("Jones K"), QStringLiteral("New"), comment);
        const int first = storeNew(db.get(), items);
        // The second try must fail in the same way; a first one that left something behind would
        // show in the count or in the files.
        const int second = storeNew(db.get(), items);
        return first == DataBase::PutWriteFailed && second == DataBase::PutWriteFailed
                && db->recordNumber() == 3
            ? 0
            : 1;
    });
    QCOMPARE(child, 0);
    for (int i = 0; i < names.size(); ++i)
        QVERIFY2(TestSupport::readAll(dir.path() + names.at(i)) == before.at(i),
            qPrintable(names.at(i)));

    // With room again the next record is the fourth, and every record reads.
    {
        auto db = openSet(path, false);
        QCOMPARE(storeNew(db.get(), record(QStringLiteral("Lee A"), QStringLiteral("Fourth"), comment)),
            int(DataBase::PutNew));
    }
    auto db = openSet(path, false);
    QCOMPARE(db->recordNumber(), 4);
    for (int n = 1; n <= 4; ++n) {
        tagDataItems read;
        db->clearItems(&read, PlainAccess);
        QCOMPARE(db->getData(n, &read), 0);
        QCOMPARE(read.physicalNumber, n);
    }
}

// A disk that fills in the middle of a record refuses the changed record; the part written
// before the disk was full is put back, so the record reads as it was, not half new.
// The similar-record search under one duplicate-check key: equal DOIs find the stored
// twin whatever its title, two different DOIs never do.
void TestDataBase::similarRecordByIdentifiers()
{
    QTemporaryDir dir;
    auto db = openSet(dir.filePath(QStringLiteral("set.ref")), true);
    tagDataItems stored = record(QStringLiteral("Smith J"), QStringLiteral("A title"));
    // The identifier stands in square brackets inside the reference. The key made from year,
    // volume and pages stays the same for every probe, so it is the identifiers and titles that
    // decide.
    stored.item[3] = QStringLiteral("J Biol Chem [10.1000/a] 265(3):1234-40");
    QCOMPARE(storeNew(db.get(), stored), 1);
    tagDataItems probe = stored;
    probe.item[2] = QStringLiteral("Another title altogether");
    // A doi: prefix and a capital letter do not make it another identifier.
    probe.item[3] = QStringLiteral("J Biol Chem [doi:10.1000/A] 265(3):1234-40");
    QCOMPARE(db->verifyData(&probe, 0), 1);
    probe = stored;
    probe.item[3] = QStringLiteral("J Biol Chem [10.1000/b] 265(3):1234-40");
    QCOMPARE(db->verifyData(&probe, 0), -1);
    probe.item[3] = QStringLiteral("J Biol Chem 265(3):1234-40");
    // With no identifier on one side there is nothing to contradict, and the equal title makes it
    // the same record again.
    QCOMPARE(db->verifyData(&probe, 0), 1);
    // A DOI pasted with a soft hyphen, a zero-width space or a direction mark in it or in
    // front of it is the same DOI.
    for (const ushort mark : { 0x00AD, 0x200B, 0x200E }) {
        probe = stored;
        probe.item[2] = QStringLiteral("Another title altogether");
        probe.item[3] = QStringLiteral("J Biol Chem [10.1000") + QChar(mark)
            + QStringLiteral("/a] 265(3):1234-40");
        QCOMPARE(db->verifyData(&probe, 0), 1);
        probe.item[3] = QStringLiteral("J Biol Chem [") + QChar(mark)
            + QStringLiteral("10.1000/a] 265(3):1234-40");
        QCOMPARE(db->verifyData(&probe, 0), 1);
    }
}

void TestDataBase::refusedChangeLeavesRecordWhole()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/set.ref");
    {
        auto db = openSet(path, true);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(
                storeNew(db.get(), record(QStringLiteral("Smith J"), QStringLiteral("T%1").arg(i))),
                int(DataBase::PutNew));
    }
    const QByteArray before = TestSupport::readAll(path);
    QCOMPARE(before.size(), 4 * RefRecordLength);

    // Record 2 starts at 2 * 4096, so only its first 300 bytes, or 150 units, can be written. The
    // new authors end before unit 70 and the title of 200 characters runs on to about unit 270, so
    // the write stops in the middle of the title.
    const int child = runWithFileLimit(2 * RefRecordLength + 300, [&]() {
        auto db = openSet(path, false);
        tagDataItems buffer;
        db->clearItems(&buffer, PlainAccess);
        if (db->getData(2, &buffer) != 0)
            return 2;
        buffer.item[1] = QStringLiteral("Jones-Brown A");
        buffer.item[2] = QString(200, QLatin1Char('x'));
        buffer.item[8] = QStringLiteral("ER");
        buffer.modifiedItems = StoredItemMask;
        return db->putData(2, &buffer) == DataBase::PutWriteFailed ? 0 : 1;
    });
    QCOMPARE(child, 0);
    QCOMPARE(TestSupport::readAll(path).mid(2 * RefRecordLength, RefRecordLength),
        before.mid(2 * RefRecordLength, RefRecordLength));

    auto db = openSet(path, false);
    tagDataItems read;
    db->clearItems(&read, PlainAccess);
    QCOMPARE(db->getData(2, &read), 0);
    QCOMPARE(read.item[1], QStringLiteral("Smith J"));
    QCOMPARE(read.item[2], QStringLiteral("T1"));
    // Group and authors lie before the point where the write stopped, so they show that the part
    // already written was put back.
    QCOMPARE(read.item[8], QStringLiteral("EJ"));
}

// Each stored new record sends the signal once. Its argument is false for the first record of an
// empty set and true for the one after it.
void TestDataBase::recordRegisteredSignal()
{
    QTemporaryDir dir;
    auto db = openSet(dir.filePath(QStringLiteral("signal.ref")), true);
    QSignalSpy spy(db.get(), &DataBase::recordRegistered);
    QCOMPARE(storeNew(db.get(), record(QStringLiteral("A"), QStringLiteral("a"))), 1);
    QCOMPARE(storeNew(db.get(), record(QStringLiteral("B"), QStringLiteral("b"))), 1);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toBool(), false);
    QCOMPARE(spy.at(1).at(0).toBool(), true);
}

void TestDataBase::storedDespiteIndexFailure()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("index.ref"));
    {
        auto db = openSet(path, true);
        QCOMPARE(storeNew(db.get(), record(QStringLiteral("A"), QStringLiteral("a"))), 1);
    }
    // The root page claims more items than a page holds.
    patchWord(dir.filePath(QStringLiteral("index.idx")), 902 + 2, 99);
    auto db = openSet(path, false);
    tagDataItems buffer;
    db->clearItems(&buffer, EditAccess);
    QCOMPARE(db->getData(2, &buffer), 0);
    buffer.item[1] = QStringLiteral("B");
    buffer.modifiedItems = 2;
    const int result = db->putData(2, &buffer);
    QCOMPARE(result, int(DataBase::PutIndexFailed));
    // A damaged index must not be reported as a full one, though both give the same store result.
    QVERIFY(!db->indexFull());
    // isStored separates results where the record reached the files from those where it did not.
    // The record is kept here, so its edits are no longer unsaved and it must not be stored a
    // second time.
    QVERIFY(DataBase::isStored(result));
    QCOMPARE(buffer.modifiedItems, 0);
    QCOMPARE(db->recordNumber(), 2);
    tagDataItems check;
    db->clearItems(&check, PlainAccess);
    QCOMPARE(db->getData(2, &check), 0);
    QCOMPARE(check.item[1], QStringLiteral("B"));
    QVERIFY(!DataBase::isStored(DataBase::PutStale));
    QVERIFY(!DataBase::isStored(DataBase::PutOverflowFailed));
}

// Reads rows through the selection, where a row number is neither a logical nor a physical record
// number.
void TestDataBase::selectedRows()
{
    QTemporaryDir dir;
    auto db = openSet(dir.filePath(QStringLiteral("rows.ref")), true);
    for (const char* title : { "a", "b", "c" })
        QCOMPARE(storeNew(db.get(), record(QStringLiteral("X"), QLatin1String(title))), 1);
    db->execSelect(3);
    db->setsloc(true);
    tagDataItems buffer;
    db->clearItems(&buffer, DisplayAccess);
    // Row 1 is the selected record 3, and row 2 is record 1.
    QCOMPARE(db->getSelectedData(1, &buffer), 0);
    QCOMPARE(buffer.logicalNumber, 3);
    QCOMPARE(buffer.item[2], QStringLiteral("c"));
    QCOMPARE(db->getSelectedData(2, &buffer), 0);
    QCOMPARE(buffer.item[2], QStringLiteral("a"));
    // A row without a record reads nothing.
    QCOMPARE(db->getSelectedData(9, &buffer), 0);
    QCOMPARE(buffer.item[2], QStringLiteral("a"));
}

VORN_TEST_GUILESS_MAIN(TestDataBase)
namespace
{
// Gives record i two authors and six keywords of its own; with the duplicate-check key that makes
// nine index pairs per record. arg replaces every %1 in the text, so all names carry the number.
tagDataItems keyed(int i)
{
    tagDataItems items = record(QStringLiteral("Author%1 A, Second%1 B").arg(i),
        QStringLiteral("Title %1").arg(i));
    items.item[5] = QStringLiteral("kw%1a, kw%1b, kw%1c, kw%1d, kw%1e, kw%1f").arg(i);
    return items;
}
} // namespace

// A record whose keys do not fit is stored, says the index is full and keeps the old keys
// it no longer has out of the index; the next store of a record whose keys fit says nothing.
void TestDataBase::fullIndexToldApart()
{
    // Six pages fill up after a few records. The limit is set before the set is created, and
    // cleanup takes it away.
    IndexFile::setPageLimitForTest(6);
    QTemporaryDir dir;
    auto db = openSet(dir.filePath(QStringLiteral("full.ref")), true);
    int n = 0;
    int result = DataBase::PutNew;
    // The bound of 200 ends the loop if the index never fills, and the check after it then fails.
    while (result == DataBase::PutNew && n < 200) {
        result = storeNew(db.get(), keyed(++n));
        QCOMPARE(db->indexFull(), result == DataBase::PutIndexFailed);
    }
    QCOMPARE(result, int(DataBase::PutIndexFailed));
    QVERIFY(DataBase::isStored(result));
    // The record whose keys did not fit counts like the others.
    QCOMPARE(db->recordNumber(), n);
    // A change of a record whose keys fitted, adding a keyword and dropping the others: the
    // old keywords go although the new one does not fit.
    QCOMPARE(db->findKey(QStringLiteral("kw1a")), 1);
    tagDataItems buffer;
    db->clearItems(&buffer, EditAccess);
    QCOMPARE(db->getData(1, &buffer), 0);
    buffer.item[5] = QStringLiteral("a new keyword");
    buffer.modifiedItems = 1 << 5;
    const int changed = db->putData(1, &buffer);
    // Six keywords make room for one, but whether the new one fits depends on how the pages are
    // filled. Either result will do as long as indexFull agrees with it.
    QVERIFY(changed == DataBase::PutExisting || changed == DataBase::PutIndexFailed);
    QCOMPARE(db->indexFull(), changed == DataBase::PutIndexFailed);
    QCOMPARE(db->findKey(QStringLiteral("kw1a")), 0);
    QCOMPARE(db->findKey(QStringLiteral("kw1f")), 0);
    QCOMPARE(db->findKey(QStringLiteral("Author1 A")), 1);
    // Dropping keys only is no failure.
    db->clearItems(&buffer, EditAccess);
    QCOMPARE(db->getData(2, &buffer), 0);
    buffer.item[5].clear();
    buffer.modifiedItems = 1 << 5;
    QCOMPARE(db->putData(2, &buffer), int(DataBase::PutExisting));
    QVERIFY(!db->indexFull());
    QCOMPARE(db->findKey(QStringLiteral("kw2a")), 0);
}

// A rebuild whose keys do not fit says so apart from other failures and leaves the old
// index; a trial of fewer kinds answers whether they fit without touching it.
void TestDataBase::rebuildIntoFullIndex()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rebuild.ref"));
    const QString indexPath = dir.filePath(QStringLiteral("rebuild.idx"));
    auto db = openSet(path, true);
    for (int i = 1; i <= 40; ++i)
        QCOMPARE(storeNew(db.get(), keyed(i)), int(DataBase::PutNew));
    const QByteArray before = TestSupport::readAll(indexPath);
    // Authors and duplicate-check keys take 120 pairs, keywords 240 more.
    IndexFile::setPageLimitForTest(14);
    QCOMPARE(db->rebuildIndex(indexEverything), int(DataBase::RebuildIndexFull));
    QCOMPARE(TestSupport::readAll(indexPath), before);
    // The old index is not only unchanged on disk, it still answers for the open set.
    QCOMPARE(db->findKey(QStringLiteral("kw7c")), 7);
    const QVector<bool> withoutKeywords = { true, false, true, false, false, false };
    // The last argument asks for a trial: 0 says the keys would fit, while file and settings stay
    // as they are.
    QCOMPARE(db->rebuildIndex(withoutKeywords, {}, true), 0);
    QCOMPARE(TestSupport::readAll(indexPath), before);
    QVERIFY(!QFileInfo::exists(indexPath + QStringLiteral(".rebuilding")));
    QCOMPARE(db->indexSettings(), indexEverything);
    // The same settings without the trial replace the index: keywords can no longer be found, but
    // authors can.
    QCOMPARE(db->rebuildIndex(withoutKeywords), 0);
    QCOMPARE(db->indexSettings(), withoutKeywords);
    QCOMPARE(db->findKey(QStringLiteral("kw7c")), 0);
    QCOMPARE(db->findKey(QStringLiteral("Second7 B")), 7);
}

#include "tst_database.moc"
