/*
 * Checks that a sort order survives being stored in a data file as a chain of record numbers, both
 * on normal use and when the save is cut short. Tests build small files in a temporary folder, set
 * an order on a DataModel, save it through SortInformationDialog or by closing a MainWindow, then
 * reopen the set and compare the restored order. Messages go to a handler that records them, so
 * tests can assert what the user would have been told. The crash tests share the write counter and
 * seam globals, which have to be armed after the set is opened and taken off before it is
 * reopened. Killed saves run in child processes, while power cuts are simulated by replaying a
 * recorded list of disk operations.
 */
#include "characters.h"
#include "datafile.h"
#include "datamodel.h"
#include "disktrace.h"
#include "findfixture.h"
#include "mainwindow.h"
#include "messages.h"
#include "refheader.h"
#include "sortdialog.h"
#include "sortinformationdialog.h"
#include "testsupport.h"

#include <QtTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

// The list order kept in the data file from one opening to the next.
class tst_SortLink : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase once, and runs init and cleanup around each test function and each
    // of its data rows, so a row starts with an empty folder and empty message lists.
    void initTestCase();
    void init();
    void cleanup();

    // A function whose name ends in _data supplies the rows for the test of the same name; QFETCH
    // reads the columns by the names given there, so the two must be changed together.
    void saveAndRestore_data();
    void saveAndRestore();
    void addedRecordIsIncomplete();
    void deletedRecordIsPassedOver();
    void damagedChain_data();
    void damagedChain();
    void saveReportsRefusedWrite();
    void saveIsOneChange_data();
    void saveIsOneChange();
    void saveSurvivesPowerCut();
    void partialListKeepsStoredOrder();
    void dialogStates();
    void dialogCommands();
    void mainWindowKeepsOrder();
    void quitStoresOrderAsOneChange_data();
    void quitStoresOrderAsOneChange();

private:
    QString createFile(const QString& name, int records);
    QString createStoredOrder(const QString& name, bool autoSelect = false);
    bool open(DataModel& model, const QString& path, bool writable = true);
    void reverse(DataModel& model);
    static QList<int> order(DataModel& model);

    // Owned here: init creates it and cleanup deletes it, which removes the files of the test from
    // disk.
    QTemporaryDir* folder = nullptr;
    // Texts of the messages shown since the last clear, in order. Tests clear it between phases so
    // that a message from a save is not taken for one from the reopening.
    QStringList told;
    // Titles of the same messages. Some places clear only the texts, so the two lists do not stay
    // equally long; clear both before comparing titles.
    QStringList titles;
};

namespace
{

// These three strings are compared whole with what the program shows, so a change of wording
// there, even of the double space, has to be made here too.
const char* const corruption = "Data corruption found.  Sort information is cleared.";
const char* const incomplete = "Sort information incomplete. Retry sorting.";
const char* const writeTitle = "Writing sort information.";

// Overwrites two bytes in place, low byte first: 5 becomes 05 00 and 0x7fff becomes ff 7f.
// ReadWrite keeps the rest of the file, which a plain WriteOnly opening would cut to nothing.
bool patchWord(const QString& path, qint64 offset, int value)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(offset))
        return false;
    const char bytes[2] = { char(value & 0xff), char((value >> 8) & 0xff) };
    return file.write(bytes, 2) == 2;
}

// Reads the whole file again on each call, so the result reflects what is on disk at that moment
// and not what a model holds.
int wordAt(const QString& path, qint64 offset)
{
    return TestSupport::word(TestSupport::readAll(path), int(offset));
}

// The order stored in the set the save starts from, and the one it stores: record 3 moved
// to the first row. The header, records 2, 3 and 4 change.
const QList<int> oldOrder { 2, 3, 4, 5, 6, 7, 8, 1 };
// Moving record 3 turns the chain 2, 3, 4 into 3, 2, 4. The head changes from 2 to 3, records 2
// and 3 swap their links, and record 4 now follows 2 instead of 3, so a half-done save would mix
// links of both orders.
const QList<int> newOrder { 3, 2, 4, 5, 6, 7, 8, 1 };

// Write seams: every write to the set's files and its journal counts; the chosen one kills
// the process, or fails (that one alone, or it and every write after it).
enum Seam { Count, KillAt, FailOnce, FailFrom };
// Writes seen since the last reset. It is set to zero after the set has been opened, so that write
// 1 is the first write of the save or the quit and the numbers agree between the counting run and
// the later runs.
int writeCount = 0;
// Number of the write to strike, counted from 1. The tests use this global itself as their loop
// variable, so the seams see the new value without further passing; a child process gets it as an
// argument.
int chosenWrite = 0;
Seam seam = Count;

// Runs before a write. SIGKILL cannot be caught, so no destructor, flush or rollback of the
// process gets a chance to run, and the chosen write itself does not happen.
void countWrite()
{
    ++writeCount;
    if (seam == KillAt && writeCount == chosenWrite)
        ::raise(SIGKILL);
}

// Only reads the counter, so it depends on countWrite being installed with it. With chosenWrite 3,
// FailOnce refuses write 3 alone, while FailFrom refuses 3, 4, 5 and so on, including writes that
// try to undo the change. Under Count and KillAt it refuses nothing.
bool failWrite()
{
    return (seam == FailOnce && writeCount == chosenWrite)
        || (seam == FailFrom && writeCount >= chosenWrite);
}

using Disk = QMap<QString, QByteArray>;

// Hidden files are listed too, so that a file with a leading dot is not missed in the snapshot.
// Subfolders are not entered.
Disk readFolder(const QString& folder)
{
    Disk disk;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        disk[name] = TestSupport::readAll(dir.filePath(name));
    return disk;
}

// Returns false at the first file that cannot be written, leaving those before it in place;
// callers treat that as a failed test.
bool writeFolder(const QString& folder, const Disk& disk)
{
    if (!QDir().mkpath(folder))
        return false;
    for (auto file = disk.cbegin(); file != disk.cend(); ++file) {
        if (!TestSupport::writeAll(QDir(folder).filePath(file.key()), file.value()))
            return false;
    }
    return true;
}

// The files of home a power cut before op k leaves: a write or cut only where a sync of its
// file followed it before k, a name made, removed or moved only where a sync of the folder
// did.
Disk cutAt(const QString& home, const Disk& start, const QList<DiskTrace::Op>& ops, int k)
{
    // The first pass finds the last sync of each file and of the folder among the operations
    // before k. The second pass can then decide for each operation whether a later sync made it
    // last.
    QMap<QString, int> lastSync;
    int lastFolderSync = -1;
    for (int i = 0; i < k; ++i) {
        if (ops.at(i).kind == DiskTrace::Sync)
            lastSync[ops.at(i).path] = i;
        else if (ops.at(i).kind == DiskTrace::FolderSync
            && QDir(ops.at(i).path).absolutePath() == home)
            lastFolderSync = i;
    }
    // Operations are replayed in their order on top of the starting contents, because a later one
    // may depend on an earlier one, such as a write into a file that was just created.
    Disk disk = start;
    for (int i = 0; i < k; ++i) {
        const DiskTrace::Op& op = ops.at(i);
        const QFileInfo info(op.path);
        if (QDir(info.absolutePath()).absolutePath() != home)
            continue;
        const QString name = info.fileName();
        // Example: a write is op 2 and the sync of its file is op 3. A cut at k = 3 has not
        // reached the sync, so the write is lost; at k = 4 lastSync is 3, which is greater than 2,
        // and the write stays.
        const bool durable = lastSync.value(op.path, -1) > i;
        // Names belong to the folder, so a sync of the file does not make its creation, removal or
        // renaming last. A file whose contents were synced but whose name was not is missing after
        // the cut.
        const bool nameDurable = lastFolderSync > i;
        auto file = disk.find(name);
        switch (op.kind) {
        case DiskTrace::Create:
            // A file that is already there keeps its contents; creation alone does not empty it
            // here, since cutting a file is a separate operation.
            if (file == disk.end() && nameDurable)
                disk[name] = QByteArray();
            break;
        case DiskTrace::Remove:
            if (file != disk.end() && nameDurable)
                disk.erase(file);
            break;
        case DiskTrace::Rename:
        case DiskTrace::Link: {
            if (file == disk.end() || !nameDurable)
                break;
            // The bytes are copied before the erase, because erasing the entry invalidates the
            // iterator. A link keeps the old name as well, and a target outside home is not added
            // to the result.
            const QByteArray bytes = file.value();
            if (op.kind == DiskTrace::Rename)
                disk.erase(file);
            const QFileInfo to(op.target);
            if (QDir(to.absolutePath()).absolutePath() == home)
                disk[to.fileName()] = bytes;
            break;
        }
        case DiskTrace::Truncate:
            // For this operation the offset is the new length of the file.
            if (file != disk.end() && durable)
                file.value().resize(int(op.offset));
            break;
        case DiskTrace::Write:
            if (file != disk.end() && durable) {
                QByteArray& bytes = file.value();
                const qint64 end = op.offset + op.bytes.size();
                // A write past the end fills the gap with zero bytes. With 10 bytes in the file
                // and 4 written at offset 16, end is 20: ten zeros are appended, then bytes 16 to
                // 19 are overwritten and 10 to 15 stay zero.
                if (bytes.size() < end)
                    bytes.append(QByteArray(int(end - bytes.size()), '\0'));
                std::memcpy(
                    bytes.data() + op.offset, op.bytes.constData(), size_t(op.bytes.size()));
            }
            break;
        default:
            break;
        }
    }
    return disk;
}

// Rows count from 1 and the list from 0, hence the row - 1. The list has to name the records of
// the whole list in view; the alignment call comes once, after the last row is set.
void setOrder(DataModel& model, const QList<int>& physicals)
{
    for (int row = 1; row <= physicals.size(); ++row)
        model.setRecordLocation(row, short(physicals.at(row - 1)));
    model.setRecordAlignment();
}

} // namespace

// The state of a test here (see init), in a child: arguments the set's records file, the
// test's folder and the write that kills. The set's own order is that of the set.
static void childSetUp(const QStringList& arguments)
{
    // The child has its own copy of the program's state, so what initTestCase and init arrange in
    // the parent is arranged again here. The handler answers at once, since nobody could press a
    // button in the child.
    Messages::setHandler([](const Messages::Request&) { return QMessageBox::Ok; });
    Today::set(QDate(2024, 5, 10));
    ListSettingDialog::initailizeListSetting(7, 50);
    Settings::setInitialDir(
        QDir(arguments.at(1)).filePath(QStringLiteral(".vorn")), arguments.at(1));
    SortDialog::resetOptions();
    // The kill is chosen here but the hooks are installed later by the caller, after the set is
    // open, so writes made while opening cannot trigger it.
    seam = KillAt;
    chosenWrite = arguments.at(2).toInt();
}

// The same walk as tst_SortLink::order, which is private to the test class and so out of reach of
// the child functions.
static QList<int> listOrder(DataModel& model)
{
    QList<int> list;
    for (int row = 1; row <= model.recordNumber(); ++row)
        list << model.physicalNumber(row);
    return list;
}

// A save of the order that moves record 3 to the first row, killed at the chosen write.
VORN_TEST_WIDGETS_CHILD(sortlink_killedsave)
{
    // Exit codes tell the parent what happened: 3 means the set did not open with the old order, 2
    // that the save was refused, 0 that it finished before the chosen write came. The parent
    // accepts 0 or a death by SIGKILL and fails on the others.
    childSetUp(arguments);
    DataModel model;
    model.setDatabaseFileNames(arguments.at(0));
    if (model.openDatabase(QIODevice::ReadWrite) != 0)
        TestSupport::endChild(3);
    model.initializeDatabase();
    // The starting order is checked before the kill is armed; otherwise a bad copy of the set
    // could pass for a save that left the old order.
    if (!SortInformationDialog::restoreSortLink(&model, nullptr, nullptr)
        || listOrder(model) != oldOrder)
        TestSupport::endChild(3);
    setOrder(model, newOrder);
    writeCount = 0;
    DataFile::setBeforeWrite(countWrite);
    DataFile::setWriteFailure(failWrite, 0);
    TestSupport::endChild(SortInformationDialog::saveSortLink(&model, nullptr, nullptr) ? 0 : 2);
}

// A window that moves record 3 to the top and quits, killed at the chosen write.
VORN_TEST_WIDGETS_CHILD(sortlink_killedquit)
{
    childSetUp(arguments);
    MainWindow window(0, false, true);
    QString file = arguments.at(0);
    if (window.openDataFiles(file, true, 0) != 0)
        TestSupport::endChild(3);
    DataModel* model = window.recordModel();
    if (listOrder(*model) != oldOrder)
        TestSupport::endChild(3);
    setOrder(*model, newOrder);
    // Counting starts after the opening, as in the parent's counting run, so that the same number
    // hits the same write of the quit.
    writeCount = 0;
    DataFile::setBeforeWrite(countWrite);
    DataFile::setWriteFailure(failWrite);
    window.close();
    TestSupport::endChild(0);
}

void tst_SortLink::initTestCase()
{
    // The handler stays installed for all tests and answers Ok, so a message box does not stop the
    // run. It captures this, and the lists it fills are emptied in init.
    Messages::setHandler([this](const Messages::Request& request) {
        told << request.text;
        titles << request.title;
        return QMessageBox::Ok;
    });
}

void tst_SortLink::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    QVERIFY(FindFixture::setUp(*folder));
    // The sort options are shared by the whole program, so they are reset on both sides of a test;
    // keys chosen in one would otherwise reach the next.
    SortDialog::resetOptions();
    told.clear();
    titles.clear();
}

void tst_SortLink::cleanup()
{
    SortDialog::resetOptions();
    delete folder;
    folder = nullptr;
}

// Makes a closed set whose records are numbered 1 to records and returns its path, or an empty
// string on failure. Zero gives a file without records, which saveAndRestore uses.
QString tst_SortLink::createFile(const QString& name, int records)
{
    QVector<FindFixture::Row> rows;
    for (int k = 1; k <= records; ++k)
        rows.append({ QStringLiteral("Author%1 A").arg(k), QStringLiteral("Title %1").arg(k),
            QString::number(2000 + k), QStringLiteral("k") });
    DataModel model;
    if (!FindFixture::createFile(model, folder->filePath(name), rows))
        return QString();
    model.closeDatabase();
    return folder->filePath(name);
}

// Eight records in the stored order 2, 3, ..., 8, 1, restored at every opening.
QString tst_SortLink::createStoredOrder(const QString& name, bool autoSelect)
{
    const QString path = createFile(name, 8);
    DataModel model;
    if (path.isEmpty() || !open(model, path))
        return QString();
    // The options are set before the order is saved, because switching an option can drop a chain
    // already stored, as dialogCommands checks for the automatic sort.
    if (autoSelect)
        model.setFileAutoSelect(true);
    model.setFileAutoSort(true);
    setOrder(model, oldOrder);
    const bool saved = SortInformationDialog::saveSortLink(&model, nullptr, nullptr);
    model.closeDatabase();
    return saved ? path : QString();
}

// The names come first, then the opening, then the initialising; on failure the model is left
// uninitialised and must not be used. The stored order is not applied here: tests call
// restoreSortLink themselves.
bool tst_SortLink::open(DataModel& model, const QString& path, bool writable)
{
    model.setDatabaseFileNames(path);
    if (model.openDatabase(writable ? QIODevice::ReadWrite : QIODevice::ReadOnly) != 0)
        return false;
    model.initializeDatabase();
    return true;
}

// With 4 records row 1 gets record 4, row 2 gets 3, and so on, so the list becomes 4, 3, 2, 1. An
// empty list passes through unchanged.
void tst_SortLink::reverse(DataModel& model)
{
    const int count = model.recordNumber();
    for (int row = 1; row <= count; ++row)
        model.setRecordLocation(row, count + 1 - row);
    model.setRecordAlignment();
}

QList<int> tst_SortLink::order(DataModel& model)
{
    QList<int> list;
    for (int row = 1; row <= model.recordNumber(); ++row)
        list << model.physicalNumber(row);
    return list;
}

void tst_SortLink::saveAndRestore_data()
{
    QTest::addColumn<int>("records");
    QTest::newRow("none") << 0;
    QTest::newRow("one") << 1;
    QTest::newRow("five") << 5;
}

void tst_SortLink::saveAndRestore()
{
    QFETCH(int, records);
    const QString path = createFile(QStringLiteral("order.ref"), records);
    QList<int> saved;
    {
        DataModel model;
        QVERIFY(open(model, path));
        reverse(model);
        // The order is taken from the model before it is closed, and the block ends before the
        // file is read, so the checks below look at finished bytes and at a fresh model.
        saved = order(model);
        tagSortOption options;
        // Two keys, then -1 to end the list; the -1 appears in the file as 0xffff in the word
        // after the second key.
        options.targets[0] = 4;
        options.targets[1] = 13;
        options.targets[2] = -1;
        options.reversed[0] = true;
        options.caseSensitive = 1;
        QVERIFY(SortInformationDialog::saveSortLink(&model, nullptr, &options));
        model.closeDatabase();
    }
    QVERIFY(told.isEmpty());
    // The head in the header, the keys beside it, the end of the chain in the last record.
    QCOMPARE(wordAt(path, 4), records == 0 ? 0 : records);
    QCOMPARE(wordAt(path, 16), 4);
    QCOMPARE(wordAt(path, 18), 13);
    QCOMPARE(wordAt(path, 20), 0xffff);
    // The reversed first key and the case option share one word; set together they give bits 0 and
    // 3, which is 9.
    QCOMPARE(wordAt(path, 22), 0x0009);
    if (records > 0) {
        // Record n starts at n times the record length, the header taking the place of record 0.
        // With five records the saved order is 5, 4, 3, 2, 1, so the last is record 1, whose next
        // link must be 0xffff, and the first is record 5, whose link back must be 0.
        const qint64 last = qint64(saved.last()) * RefRecordLength;
        const QByteArray bytes = TestSupport::readAll(path);
        QCOMPARE(bytes.mid(int(last) + 4, 2), QByteArray("\xff\xff", 2));
        QCOMPARE(wordAt(path, qint64(saved.first()) * RefRecordLength + 2), 0);
    }

    DataModel model;
    QVERIFY(open(model, path));
    // An empty file has no chain to report as stored, yet restoring it succeeds and still brings
    // back the keys.
    QCOMPARE(model.sortStored(), records > 0);
    tagSortOption restored;
    QVERIFY(SortInformationDialog::restoreSortLink(&model, nullptr, &restored));
    QCOMPARE(order(model), saved);
    QCOMPARE(restored.targets[0], 4);
    QCOMPARE(restored.targets[1], 13);
    QVERIFY(restored.reversed[0]);
    QCOMPARE(restored.caseSensitive, 1);
    QVERIFY(!restored.loaded);
    // The two directions of the mapping must agree after a restore: with five records, row 1 holds
    // record 5, and asking for record 5 must give row 1.
    for (int row = 1; row <= records; ++row)
        QCOMPARE(model.logicalNumber(model.physicalNumber(row)), row);
    QVERIFY(told.isEmpty());
    model.closeDatabase();
}

void tst_SortLink::addedRecordIsIncomplete()
{
    const QString path = createFile(QStringLiteral("added.ref"), 3);
    {
        DataModel model;
        QVERIFY(open(model, path));
        reverse(model);
        QVERIFY(SortInformationDialog::saveSortLink(&model, nullptr, nullptr));
        tagDataItems record;
        model.clearItems(&record, PlainAccess);
        // Record 4 does not exist yet in a file of three, so reading it gives 0 and putting it
        // adds it. The chain saved just before covers 3, 2, 1 and does not reach the new record.
        QCOMPARE(model.getRecord(4, &record), 0);
        record.item[2] = QStringLiteral("Added");
        record.item[4] = QStringLiteral("1990");
        record.modifiedItems = StoredItemMask;
        QCOMPARE(model.putRecord(4, &record), 1);
        model.closeDatabase();
    }
    DataModel model;
    QVERIFY(open(model, path));
    QVERIFY(!SortInformationDialog::restoreSortLink(&model, nullptr, nullptr));
    QCOMPARE(told, QStringList({ incomplete }));
    // A failed restore leaves the plain file order, with the added record included, and not the
    // part of the chain that could be read.
    QCOMPARE(order(model), QList<int>({ 1, 2, 3, 4 }));
    model.closeDatabase();
}

void tst_SortLink::deletedRecordIsPassedOver()
{
    const QString path = createFile(QStringLiteral("deleted.ref"), 4);
    {
        DataModel model;
        QVERIFY(open(model, path));
        reverse(model);
        QVERIFY(SortInformationDialog::saveSortLink(&model, nullptr, nullptr));
        // Record 3 stands at row 2.
        QCOMPARE(model.deleteRecords({ 2 }, false, true), 3);
        model.closeDatabase();
    }
    DataModel model;
    QVERIFY(open(model, path));
    // Unlike an added record, a deleted one does not make the chain incomplete: the walk goes 4,
    // 3, 2, 1 and leaves out 3, so the remaining records keep their relative order.
    QVERIFY(SortInformationDialog::restoreSortLink(&model, nullptr, nullptr));
    QCOMPARE(order(model), QList<int>({ 4, 2, 1 }));
    QVERIFY(told.isEmpty());
    model.closeDatabase();
}

void tst_SortLink::damagedChain_data()
{
    // The stored order is 4, 3, 2, 1; a patch puts a value into one word of the file.
    QTest::addColumn<int>("record");
    QTest::addColumn<int>("word");
    QTest::addColumn<int>("value");
    QTest::addColumn<QStringList>("messages");
    // A link that points outside the file brings both messages. Where the links stay in range but
    // the chain does not cover the records once each, the second message alone is expected.
    const QStringList both { corruption, incomplete };
    QTest::newRow("head past the end") << 0 << 2 << 99 << both;
    QTest::newRow("head at the limit") << 0 << 2 << 0x7fff << both;
    QTest::newRow("next past the end") << 4 << 2 << 5 << both;
    // Record 2 ends the chain; pointing it at 4 makes 4, 3, 2, 4 and so on. The restore has to
    // stop by itself here, so a hang in this row means the loop is not noticed.
    QTest::newRow("loop") << 2 << 2 << 4 << QStringList { incomplete };
    QTest::newRow("record named twice") << 2 << 2 << 3 << QStringList { incomplete };
    QTest::newRow("loop to itself") << 3 << 2 << 3 << QStringList { incomplete };
    // The chain becomes 4, 3 and then ends properly, so it is the count of records reached, two of
    // four, that gives the damage away.
    QTest::newRow("chain ends early") << 3 << 2 << 0xffff << QStringList { incomplete };
    QTest::newRow("next is zero") << 3 << 2 << 0 << QStringList { incomplete };
}

void tst_SortLink::damagedChain()
{
    QFETCH(int, record);
    QFETCH(int, word);
    QFETCH(int, value);
    QFETCH(QStringList, messages);
    const QString path = createFile(QStringLiteral("damaged.ref"), 4);
    {
        DataModel model;
        QVERIFY(open(model, path));
        reverse(model);
        QVERIFY(SortInformationDialog::saveSortLink(&model, nullptr, nullptr));
        model.closeDatabase();
    }
    // Record 0 addresses the header, where word 2 is the head of the chain; in a record word 2 is
    // the next link. So record 4, word 2 is the byte offset 4 times the record length plus 4.
    QVERIFY(patchWord(path, qint64(record) * RefRecordLength + 2 * word, value));
    DataModel model;
    QVERIFY(open(model, path));
    QVERIFY(!SortInformationDialog::restoreSortLink(&model, nullptr, nullptr));
    QCOMPARE(told, messages);
    QCOMPARE(order(model), QList<int>({ 1, 2, 3, 4 }));
    model.closeDatabase();
}

void tst_SortLink::saveReportsRefusedWrite()
{
    const QString path = createFile(QStringLiteral("readonly.ref"), 3);
    const QByteArray before = TestSupport::readAll(path);
    DataModel model;
    QVERIFY(open(model, path, false));
    // Changing the order in memory is allowed on a read-only set; it is the save that must refuse,
    // and the file must stay the same byte for byte.
    reverse(model);
    QVERIFY(!SortInformationDialog::saveSortLink(&model, nullptr, nullptr));
    // Not damage: the file and why it was not written.
    QCOMPARE(titles, QStringList({ writeTitle }));
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().contains(QDir::toNativeSeparators(path))
            && told.first().contains(QStringLiteral("open only for reading")),
        qPrintable(told.first()));
    model.closeDatabase();
    QCOMPARE(TestSupport::readAll(path), before);
}

// A save of the order is one change of the set: killed before any of its writes, or with
// any one of them failing (and those after it), the set opens with the order stored before
// or the new one, whole, and the automatic sort on. A failure names the file and the disk's
// reason and keeps the earlier order.
void tst_SortLink::saveIsOneChange_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("error");
    QTest::newRow("kill") << int(KillAt) << 0;
    QTest::newRow("one write fails, EIO") << int(FailOnce) << EIO;
    QTest::newRow("writes fail from one on, EIO") << int(FailFrom) << EIO;
    QTest::newRow("one write fails, ENOSPC") << int(FailOnce) << ENOSPC;
    QTest::newRow("writes fail from one on, ENOSPC") << int(FailFrom) << ENOSPC;
}

void tst_SortLink::saveIsOneChange()
{
    QFETCH(int, kind);
    QFETCH(int, error);
    const QString start = createStoredOrder(QStringLiteral("start.ref"));
    QVERIFY(!start.isEmpty());
    const QString path = folder->filePath(QStringLiteral("order.ref"));
    // Each round works on a fresh copy, since a failed or killed save may leave a journal or a
    // changed set behind that would affect the next round.
    const auto copyStart = [&]() { return TestSupport::copySet(start, path); };
    const auto startSave = [&](DataModel& model) {
        if (!open(model, path) || !SortInformationDialog::restoreSortLink(&model, nullptr, nullptr)
            || order(model) != oldOrder)
            return false;
        setOrder(model, newOrder);
        // The seams go on last, after the opening and restoring, so that the counter covers the
        // writes of the save and no others.
        writeCount = 0;
        DataFile::setBeforeWrite(countWrite);
        DataFile::setWriteFailure(failWrite, error);
        return true;
    };
    // Has to run before the set is closed or opened again; otherwise writes made there would be
    // counted and could be refused as well.
    const auto endSeams = []() {
        DataFile::setBeforeWrite(nullptr);
        DataFile::setWriteFailure(nullptr);
    };
    // How many writes a whole save makes, the journal's included.
    QVERIFY(copyStart());
    int writes = 0;
    {
        seam = Count;
        DataModel model;
        QVERIFY(startSave(model));
        QVERIFY(SortInformationDialog::saveSortLink(&model, nullptr, nullptr));
        writes = writeCount;
        endSeams();
        model.closeDatabase();
    }
    // A save that made hardly any writes would let the loop below pass without testing much, so a
    // minimum is demanded first.
    QVERIFY2(writes >= 4, qPrintable(QString::number(writes)));
    int failures = 0;
    for (chosenWrite = 1; chosenWrite <= writes; ++chosenWrite) {
        const QByteArray at = QByteArray("at write ") + QByteArray::number(chosenWrite);
        QVERIFY2(copyStart(), at);
        told.clear();
        titles.clear();
        seam = Seam(kind);
        bool saved = false;
        if (seam == KillAt) {
            const int status = TestSupport::waitChild(TestSupport::startChild(
                "sortlink_killedsave", { path, folder->path(), QString::number(chosenWrite) }));
            QVERIFY(status != -1);
            const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
            // A child that ends with 0 got through the save before the kill came; any other ending
            // is an error in the child's setup or a refused save.
            QVERIFY2(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0), at);
            saved = !killed;
        } else {
            DataModel model;
            QVERIFY2(startSave(model), at);
            saved = SortInformationDialog::saveSortLink(&model, nullptr, nullptr);
            endSeams();
            // A save may return true although a write was refused, for example one that is not
            // needed for the change to hold. It must then have shown no message, and the new order
            // is demanded below.
            if (saved) {
                QVERIFY2(told.isEmpty(), qPrintable(told.join(u'|')));
            } else {
                ++failures;
                QCOMPARE(titles, QStringList({ writeTitle }));
                const QString text = told.first();
                QVERIFY2(text.contains(QDir::toNativeSeparators(path)), qPrintable(text));
                QVERIFY2(
                    text.contains(QString::fromLocal8Bit(std::strerror(error))), qPrintable(text));
                QVERIFY2(!text.contains(QStringLiteral("corruption")), qPrintable(text));
                // The list keeps the order the user made; the file keeps the old one.
                QCOMPARE(order(model), newOrder);
                QVERIFY2(model.fileAutoSort(), at);
            }
            model.closeDatabase();
        }
        // Messages of the save have been checked by now; what is recorded from here on comes from
        // the reopening, which must be silent.
        told.clear();
        DataModel reopened;
        QVERIFY2(open(reopened, path), at);
        QVERIFY2(reopened.fileAutoSort(), at);
        QVERIFY2(SortInformationDialog::restoreSortLink(&reopened, nullptr, nullptr),
            qPrintable(at + " " + told.join(u'|').toUtf8()));
        const QList<int> now = order(reopened);
        // A reported success demands the new order and a reported failure the old one. A killed
        // process reported nothing, so either order is accepted, but no mixture such as 3, 4, 5.
        if (saved)
            QVERIFY2(now == newOrder, at);
        else if (seam != KillAt)
            QVERIFY2(now == oldOrder, at);
        else
            QVERIFY2(now == oldOrder || now == newOrder, at);
        QVERIFY2(told.isEmpty(), qPrintable(told.join(u'|')));
        reopened.closeDatabase();
    }
    // The seam is a global that outlives this test, so it goes back to plain counting.
    seam = Count;
    // Every write of the change itself fails it: the journal's, the header's, the links'.
    if (kind != KillAt)
        QVERIFY2(failures >= 3, qPrintable(QString::number(failures)));
}

// A power cut at any point of the save leaves what the disk was told to keep: the set opens
// with the old order or the new one, whole, and with the new one once the save said done.
void tst_SortLink::saveSurvivesPowerCut()
{
    const QString start = createStoredOrder(QStringLiteral("start.ref"));
    QVERIFY(!start.isEmpty());
    // The set gets a folder of its own, so that the snapshots hold no files of the starting set.
    // The path is absolute because cutAt compares it with absolute paths.
    const QString home = QDir(folder->filePath(QStringLiteral("cut"))).absolutePath();
    QVERIFY(QDir().mkpath(home));
    const QString path = QDir(home).filePath(QStringLiteral("order.ref"));
    for (const char* suffix : { ".ref", ".ovf", ".idx" })
        QVERIFY(QFile::copy(
            makeFileName(start, QLatin1String(suffix)), makeFileName(path, QLatin1String(suffix))));
    QList<DiskTrace::Op> ops;
    Disk before;
    {
        DataModel model;
        QVERIFY(open(model, path));
        QVERIFY(SortInformationDialog::restoreSortLink(&model, nullptr, nullptr));
        QCOMPARE(order(model), oldOrder);
        setOrder(model, newOrder);
        // The snapshot is taken after the restore and just before listening starts, so the
        // recorded operations apply exactly to these contents. They are taken as already safe on
        // disk.
        before = readFolder(home);
        DiskTrace::setListener([&ops](const DiskTrace::Op& op) { ops << op; });
        const bool saved = SortInformationDialog::saveSortLink(&model, nullptr, nullptr);
        // Listening stops before the close, so the last cut shows the disk at the moment the save
        // returned, without help from anything written at closing.
        DiskTrace::setListener(nullptr);
        QVERIFY(saved);
        model.closeDatabase();
    }
    QVERIFY(told.isEmpty());
    QVERIFY(ops.size() > 4);
    int asNew = 0;
    // The upper bound is included: k = 0 leaves the snapshot untouched, and k equal to the number
    // of operations is a cut after the whole save.
    for (int k = 0; k <= ops.size(); ++k) {
        const QByteArray at = QByteArray("cut before op ") + QByteArray::number(k) + " of "
            + QByteArray::number(ops.size());
        const QString cut = folder->filePath(QStringLiteral("cut%1").arg(k));
        // Each cut is written to a new folder, cut0, cut1 and so on, because opening the set may
        // change its files.
        QVERIFY2(writeFolder(cut, cutAt(home, before, ops, k)), at);
        DataModel model;
        QVERIFY2(open(model, QDir(cut).filePath(QStringLiteral("order.ref"))), at);
        QVERIFY2(model.fileAutoSort(), at);
        QVERIFY2(SortInformationDialog::restoreSortLink(&model, nullptr, nullptr),
            qPrintable(at + " " + told.join(u'|').toUtf8()));
        const QList<int> now = order(model);
        QVERIFY2(now == oldOrder || now == newOrder, at);
        // Once the save returned, the disk has it.
        if (k == ops.size())
            QVERIFY2(now == newOrder, at);
        asNew += now == newOrder;
        model.closeDatabase();
    }
    QVERIFY(asNew >= 1);
}

// A list that shows only part of the data file (a partial file, records taken off it) has no
// order of the whole file to store: the save is refused with the file and the reason, and
// the order stored before stays readable.
void tst_SortLink::partialListKeepsStoredOrder()
{
    const QString path = createStoredOrder(QStringLiteral("partial.ref"));
    QVERIFY(!path.isEmpty());
    {
        DataModel model;
        QVERIFY(open(model, path));
        QVERIFY(SortInformationDialog::restoreSortLink(&model, nullptr, nullptr));
        // Row 2 holds record 3. The call takes it off the list but leaves it in the file, as the
        // reopening below shows by bringing back all eight records.
        QCOMPARE(model.deleteRecords({ 2 }, true, false), 7);
        QCOMPARE(model.recordNumber(), 7);
        setOrder(model, { 2, 4, 5, 6, 7, 8, 1 });
        QVERIFY(!SortInformationDialog::saveSortLink(&model, nullptr, nullptr));
        QCOMPARE(titles, QStringList({ writeTitle }));
        QVERIFY2(told.first().contains(QDir::toNativeSeparators(path)), qPrintable(told.first()));
        QVERIFY(model.fileAutoSort());
        model.closeDatabase();
    }
    told.clear();
    DataModel reopened;
    QVERIFY(open(reopened, path));
    QVERIFY2(SortInformationDialog::restoreSortLink(&reopened, nullptr, nullptr),
        qPrintable(told.join(u'|')));
    QCOMPARE(order(reopened), oldOrder);
    reopened.closeDatabase();
}

void tst_SortLink::dialogStates()
{
    const QString path = createFile(QStringLiteral("states.ref"), 3);
    DataModel model;
    QVERIFY(open(model, path));
    {
        // The dialog picks its text and buttons for the state found when it is constructed, so a
        // new one is made after each change of the model.
        SortInformationDialog dialog(&model, nullptr);
        QCOMPARE(dialog.currentStatusLabel->text(),
            QStringLiteral("Sort information is currently not available."));
        QVERIFY(!dialog.readButton->isEnabled());
        QVERIFY(dialog.writeButton->isChecked());
        QVERIFY(dialog.autoButton->isEnabled() && dialog.clearButton->isEnabled());
    }
    QVERIFY(SortInformationDialog::saveSortLink(&model, nullptr, nullptr));
    {
        SortInformationDialog dialog(&model, nullptr);
        QCOMPARE(dialog.currentStatusLabel->text(),
            QStringLiteral("Sort information is stored and available."));
        QVERIFY(dialog.readButton->isEnabled() && dialog.readButton->isChecked());
    }
    model.setFileAutoSort(true);
    QVERIFY(SortInformationDialog::saveSortLink(&model, nullptr, nullptr));
    {
        SortInformationDialog dialog(&model, nullptr);
        QCOMPARE(dialog.currentStatusLabel->text(),
            QStringLiteral("Sort information is automtically saved and stored."));
        QVERIFY(dialog.readButton->isChecked());
        QVERIFY(!dialog.autoButton->isChecked() && !dialog.clearButton->isChecked());
    }
    model.closeDatabase();

    DataModel readOnly;
    // A file opened for reading can have its stored order read, but the three commands that would
    // change the file are disabled.
    QVERIFY(open(readOnly, path, false));
    SortInformationDialog dialog(&readOnly, nullptr);
    QVERIFY(dialog.readButton->isChecked());
    QVERIFY(!dialog.writeButton->isEnabled());
    QVERIFY(!dialog.autoButton->isEnabled());
    QVERIFY(!dialog.clearButton->isEnabled());
    readOnly.closeDatabase();
}

void tst_SortLink::dialogCommands()
{
    const QString path = createFile(QStringLiteral("commands.ref"), 3);
    DataModel model;
    QVERIFY(open(model, path));
    reverse(model);
    {
        SortInformationDialog dialog(&model, nullptr);
        // Setting the button and clicking OK carries out the command directly; the dialog is not
        // shown and no event loop is needed.
        dialog.writeButton->setChecked(true);
        dialog.okButton->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    QVERIFY(model.sortStored());
    // The list goes back to file order first, so that the 3, 2, 1 found after the read command can
    // only come from the stored chain.
    model.initializeRecordLocation();
    model.setRecordAlignment();
    {
        SortInformationDialog dialog(&model, nullptr);
        QVERIFY(dialog.readButton->isChecked());
        dialog.okButton->click();
    }
    QCOMPARE(order(model), QList<int>({ 3, 2, 1 }));
    {
        SortInformationDialog dialog(&model, nullptr);
        dialog.autoButton->setChecked(true);
        dialog.okButton->click();
    }
    // Switching the option on drops the stored chain: the order is stored again at closing.
    QVERIFY(model.fileAutoSort());
    QVERIFY(!model.sortStored());
    {
        SortInformationDialog dialog(&model, nullptr);
        QCOMPARE(dialog.currentStatusLabel->text(),
            QStringLiteral("Sort information is currently not available."));
        dialog.clearButton->setChecked(true);
        dialog.okButton->click();
    }
    QVERIFY(!model.fileAutoSort());
    QVERIFY(told.isEmpty());
    model.closeDatabase();
}

void tst_SortLink::mainWindowKeepsOrder()
{
    QString path = createFile(QStringLiteral("window.ref"), 4);
    {
        MainWindow window(0, false, true);
        QCOMPARE(window.openDataFiles(path, true, 0), 0);
        DataModel* model = window.recordModel();
        model->setFileAutoSort(true);
        reverse(*model);
        // These keys are the program-wide choice of the data sort, not a copy; the window stores
        // them with the order when it closes.
        tagSortOption* keys = SortDialog::routineFormat();
        keys->targets[0] = 4;
        keys->targets[1] = 13;
        keys->targets[2] = -1;
        QVERIFY(window.close());
    }
    QCOMPARE(wordAt(path, 4), 4);
    QCOMPARE(wordAt(path, 16), 4);
    // The keys are wiped before the second window opens, so the values checked afterwards must
    // have come from the file.
    SortDialog::resetOptions();
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    QCOMPARE(order(*window.recordModel()), QList<int>({ 4, 3, 2, 1 }));
    // The keys of the stored order are the data sort's choice.
    tagSortOption* keys = SortDialog::routineFormat();
    QCOMPARE(keys->targets[0], 4);
    QCOMPARE(keys->targets[1], 13);
    QVERIFY(told.filter(QStringLiteral("Sort information")).isEmpty());
    QVERIFY(window.close());

    // Opened only for reading, the file is restored but not written at closing.
    const QByteArray before = TestSupport::readAll(path);
    MainWindow reader(0, false, true);
    QCOMPARE(reader.openDataFiles(path, false, 0), 0);
    QCOMPARE(order(*reader.recordModel()), QList<int>({ 4, 3, 2, 1 }));
    QVERIFY(reader.close());
    QVERIFY(told.filter(QStringLiteral("Sort information")).isEmpty());
    QCOMPARE(TestSupport::readAll(path), before);
}

// At quit the window clears the selection option (which drops the stored order) and stores
// the order again: one change, so that a kill or a failed write at any of its writes leaves
// the old order or the new one, and the automatic sort on.
void tst_SortLink::quitStoresOrderAsOneChange_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("autoSelect");
    QTest::newRow("kill") << int(KillAt) << false;
    QTest::newRow("one write fails") << int(FailOnce) << false;
    // Nothing is selected at quit: the automatic selection goes off in the same change.
    QTest::newRow("kill, selection option goes off") << int(KillAt) << true;
    QTest::newRow("one write fails, selection option goes off") << int(FailOnce) << true;
}

void tst_SortLink::quitStoresOrderAsOneChange()
{
    QFETCH(int, kind);
    QFETCH(bool, autoSelect);
    const QString start = createStoredOrder(QStringLiteral("start.ref"), autoSelect);
    QVERIFY(!start.isEmpty());
    const QString path = folder->filePath(QStringLiteral("quit.ref"));
    const auto copyStart = [&]() { return TestSupport::copySet(start, path); };
    // Opens the window on the set with the old order and moves record 3 to the top.
    const auto openWindow = [&](MainWindow& window) {
        QString file = path;
        if (window.openDataFiles(file, true, 0) != 0)
            return false;
        DataModel* model = window.recordModel();
        if (order(*model) != oldOrder)
            return false;
        setOrder(*model, newOrder);
        writeCount = 0;
        DataFile::setBeforeWrite(countWrite);
        DataFile::setWriteFailure(failWrite);
        return true;
    };
    const auto endSeams = []() {
        DataFile::setBeforeWrite(nullptr);
        DataFile::setWriteFailure(nullptr);
    };
    // The first run counts the writes of an undisturbed quit. The number is taken afresh for each
    // data row, since clearing the selection option may change it.
    QVERIFY(copyStart());
    int writes = 0;
    {
        seam = Count;
        MainWindow window(0, false, true);
        QVERIFY(openWindow(window));
        QVERIFY(window.close());
        writes = writeCount;
        endSeams();
    }
    QVERIFY2(told.filter(QStringLiteral("sort information"), Qt::CaseInsensitive).isEmpty(),
        qPrintable(told.join(u'|')));
    QVERIFY2(writes >= 4, qPrintable(QString::number(writes)));
    for (chosenWrite = 1; chosenWrite <= writes; ++chosenWrite) {
        const QByteArray at = QByteArray("at write ") + QByteArray::number(chosenWrite);
        QVERIFY2(copyStart(), at);
        told.clear();
        seam = Seam(kind);
        // Stays false for a killed child and for a failed write that was not reported. In those
        // cases either whole order is accepted; a failure told to the user demands the old one.
        bool toldFailure = false;
        if (seam == KillAt) {
            const int status = TestSupport::waitChild(TestSupport::startChild(
                "sortlink_killedquit", { path, folder->path(), QString::number(chosenWrite) }));
            QVERIFY(status != -1);
            QVERIFY2((WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
                    || (WIFEXITED(status) && WEXITSTATUS(status) == 0),
                at);
        } else {
            // The window lives only within this block, so it is gone before the set is opened
            // again to see what the quit left on disk.
            MainWindow window(0, false, true);
            QVERIFY2(openWindow(window), at);
            window.close();
            endSeams();
            toldFailure
                = !told.filter(QStringLiteral("sort information could not be written")).isEmpty();
        }
        seam = Count;
        told.clear();
        DataModel reopened;
        QVERIFY2(open(reopened, path), at);
        QVERIFY2(reopened.fileAutoSort(), at);
        QVERIFY2(SortInformationDialog::restoreSortLink(&reopened, nullptr, nullptr),
            qPrintable(at + " " + told.join(u'|').toUtf8()));
        const QList<int> now = order(reopened);
        if (toldFailure)
            QVERIFY2(now == oldOrder, at);
        else
            QVERIFY2(now == oldOrder || now == newOrder, at);
        reopened.closeDatabase();
    }
}

// The class with Q_OBJECT is declared in a .cpp and not in a header, so the moc output has to be
// included here, after the class, for its slots to be found.
VORN_TEST_MAIN(tst_SortLink)
#include "tst_sortlink.moc"
