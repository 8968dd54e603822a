/*
 * Drives the index rebuild dialog on small record sets made in temporary folders, then judges the
 * outcome from the files on disk, the index walk and the messages raised. A test usually fills a
 * set through DataModel, opens a BuildIndexDialog on it, clicks a button and compares state taken
 * before and after. Messages go to a handler that stores them in a list, so no box waits for a
 * user. Failures are provoked by a page limit, a file size limit, a hook that fails one chosen
 * write, or a child process killed part way. Those hooks and their counters are process-wide, so
 * they have to be set right before the rebuild and removed right after it.
 */
#include "../store/limitedwrites.h"
#include "buildindexdialog.h"
#include "database.h"
#include "datafile.h"
#include "datamodel.h"
#include "disktrace.h"
#include "fullindexset.h"
#include "indexfile.h"
#include "messages.h"
#include "refheader.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

namespace
{

// Positions in the six-element option vectors given to createDatabase and rebuildIndex. The
// "ticks" column of kinds_data has four elements in an order of its own, so these names do not
// index it beyond the first three.
enum { Authors, Keywords, Verify, AutoSort, AutoDate, Uid };

// Creates the set at path and stores the given number of records through model, which stays open
// on it for the caller. False at the first call that does not answer as expected; the success
// value is 0 for createDatabase and getRecord but 1 for putRecord.
bool createFile(DataModel& model, const QString& path, int records, QVector<bool> options)
{
    model.setDatabaseFileNames(path);
    if (model.createDatabase(options, QStringLiteral("index")) != 0)
        return false;
    model.initializeDatabase();
    for (int i = 1; i <= records; ++i) {
        tagDataItems record;
        model.clearItems(&record, 0);
        // A new record is made by reading the row one past the last, which has to answer 0, and
        // storing it back under the same number.
        const int n = model.recordNumber() + 1;
        if (model.getRecord(n, &record) != 0)
            return false;
        record.item[1] = QStringLiteral("Author%1 A, Smith J").arg(i);
        record.item[2] = QStringLiteral("Title %1").arg(i);
        record.item[3] = QStringLiteral("J Test %1:1-9").arg(i);
        record.item[4] = QStringLiteral("2001");
        // The remainder gives four different keywords besides "common": record 5 gets
        // "kw1;common", the same as record 1. Keys shared by several records are thus part of what
        // a rebuild must reproduce.
        record.item[5] = QStringLiteral("kw%1;common").arg(i % 4);
        record.item[8] = QStringLiteral("EJ");
        // Odd records carry a UID and even ones none, so both cases occur in a set: record 3 has
        // "uid-3", record 4 an empty item.
        record.item[12] = i % 2 ? QStringLiteral("uid-%1").arg(i) : QString();
        record.modifiedItems = StoredItemMask;
        if (model.putRecord(n, &record) != 1)
            return false;
    }
    model.setRecordAlignment();
    return true;
}

// Walks the index from its start and returns its entries as "key@number". The walk ends when
// nextKey gives no positive number, and the cap of 100000 keeps a damaged index from looping for
// ever. Sorting makes two dumps comparable even where equal keys come in a different order;
// repeated entries stay in the list and so count in a comparison.
QStringList indexDump(DataModel& model)
{
    QStringList pairs;
    model.clearIndexKey(QString());
    for (int p = model.nextKey(); p > 0 && pairs.size() < 100000; p = model.nextKey())
        pairs << model.foundKey() + QLatin1Char('@') + QString::number(p);
    pairs.sort();
    return pairs;
}

// Reads the whole file. One that cannot be opened gives a marker text, which keeps it distinct
// from a file that is empty.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The titles in row order. An unreadable record leaves "<bad>" in its place, so the list keeps its
// length and a comparison shows which row was lost.
QStringList titles(DataModel& model)
{
    QStringList list;
    for (int n = 1; n <= model.recordNumber(); ++n) {
        tagDataItems record;
        model.clearItems(&record, 0);
        list << (model.getRecord(n, &record) == 0 ? record.item[2] : QStringLiteral("<bad>"));
    }
    return list;
}

// The index flags in the header of the file at path (records or index file), -1 when it
// cannot be read.
int headerFlags(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // Fewer bytes than a full header count as unreadable, so fromBytes is not handed a short
    // buffer.
    const QByteArray bytes = file.read(RefHeaderLength);
    if (bytes.size() != RefHeaderLength)
        return -1;
    // The mask keeps the result between 0 and 65535, so it cannot be mistaken for the -1 of a
    // failed read.
    return RefHeader::fromBytes(bytes.constData()).indexFlags & 0xffff;
}

// Writes to the set's files (the journal's included) counted from the seam's installation;
// the write numbered failAt fails with EIO, every other goes through.
int rebuildWrites = 0;
// With 0 here no write fails, because the counter is raised before it is compared and so starts at
// 1; the hook then merely counts.
int rebuildFailAt = 0;
bool rebuildWriteFails()
{
    // With rebuildFailAt at 3, calls 1 and 2 go through, call 3 fails and call 4 goes through
    // again, so the rebuild's own handling of the error can still write.
    return ++rebuildWrites == rebuildFailAt;
}

// Counts down to the kill: 1 kills at the first call, 2 at the second. A number larger than the
// calls made lets the rebuild finish.
int rebuildKillAt = 0;
void killAtRebuildWrite()
{
    // SIGKILL cannot be caught, so no destructor, buffer flush or cleanup code runs and the files
    // stay as they were at that moment.
    if (--rebuildKillAt == 0)
        ::raise(SIGKILL);
}

} // namespace

// Rebuilds the index of the set with authors and keywords only and is killed at the
// chosen write, or with a third argument "steps" right after the chosen step on the disk
// (a write, a sync, a rename, ...): arguments the records file and the number. 0 when the
// rebuild ended before it.
VORN_TEST_CHILD(buildindex_killed)
{
    DataModel model;
    model.setDatabaseFileNames(arguments.at(0));
    // The exit codes tell the parent what happened: 2 when the set does not open, 3 when the
    // rebuild reports an error, 0 when it completes.
    if (model.openDatabase(QIODevice::ReadWrite) != 0)
        return 2;
    model.initializeDatabase();
    // Set after opening and initializing, just before a hook is installed, so the count covers the
    // rebuild alone.
    rebuildKillAt = arguments.at(1).toInt();
    // value() gives an empty string when there is no third argument, where at() would be out of
    // range. Text other than "steps", such as the "writes" passed by killedRebuildAgrees, selects
    // the hook that runs before a write, so the write with the chosen number is itself not done.
    if (arguments.value(2) == QLatin1String("steps"))
        DiskTrace::setListener([](const DiskTrace::Op&) { killAtRebuildWrite(); });
    else
        DataFile::setBeforeWrite(killAtRebuildWrite);
    const int answer = model.rebuildIndex({ true, true, false, false, false, false });
    // Both hooks go before closeDatabase; otherwise the writes of closing would go on counting
    // down and could kill a process whose rebuild had already ended.
    DataFile::setBeforeWrite(nullptr);
    DiskTrace::setListener(nullptr);
    model.closeDatabase();
    return answer == 0 ? 0 : 3;
}

// Rebuilding the index: presets, progress, the kinds filed, and what a failure leaves.
class tst_BuildIndexDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void presetsFromIndex_data();
    void presetsFromIndex();
    void rebuildEqualsStoredIndex();
    void kinds_data();
    void kinds();
    void cancelTouchesNothing();
    void fullDiskKeepsRecords();
    void indexLinkedOutOfFolderRefused();
    void fullIndexNamesKindsThatFit_data();
    void fullIndexNamesKindsThatFit();
    void indexFilledByStoresNamesKindsThatFit();
    void failedWriteToldAsItIs_data();
    void failedWriteToldAsItIs();
    void killedRebuildAgrees_data();
    void killedRebuildAgrees();

private:
    // Made by init and deleted by cleanup, so each test function, and each data row of one, works
    // in a fresh folder. It is null while the _data functions run, since Qt Test calls those
    // before init.
    QTemporaryDir* folder = nullptr;
    // The messages raised since init, in order. Tests read its size to show that a failure is told
    // exactly once and a success not at all.
    QList<Messages::Request> asked;
};

void tst_BuildIndexDialog::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    asked.clear();
    // The handler answers OK at once, so a click on the dialog's button returns without a modal
    // box. It holds this, which is why cleanup removes it.
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        return QMessageBox::Ok;
    });
}

void tst_BuildIndexDialog::cleanup()
{
    // Qt Test calls cleanup even when a check has failed and left the test function early, so a
    // page limit set by one test does not carry over to the next.
    IndexFile::setPageLimitForTest(0);
    Messages::setHandler(nullptr);
    delete folder;
    folder = nullptr;
}

void tst_BuildIndexDialog::presetsFromIndex_data()
{
    QTest::addColumn<QVector<bool>>("options");
    QTest::newRow("keywords and keys") << QVector<bool> { false, true, true, false, false, false };
    QTest::newRow("authors and UID") << QVector<bool> { true, false, false, true, true, true };
}

void tst_BuildIndexDialog::presetsFromIndex()
{
    QFETCH(QVector<bool>, options);
    DataModel model;
    QVERIFY(createFile(model, folder->filePath("a.ref"), 2, options));
    // The boxes are read straight after construction: the constructor alone has to take them from
    // the kinds the open set indexes. The expected values come from the same vector the set was
    // created with.
    BuildIndexDialog dialog(&model, nullptr);
    QCOMPARE(dialog.authorBox->isChecked(), options.at(Authors));
    QCOMPARE(dialog.keywordBox->isChecked(), options.at(Keywords));
    QCOMPARE(dialog.verifyBox->isChecked(), options.at(Verify));
    QCOMPARE(dialog.useUidBox->isChecked(), options.at(Uid));
    QVERIFY(dialog.progressBar->isHidden());
    QVERIFY(!dialog.result());
}

void tst_BuildIndexDialog::rebuildEqualsStoredIndex()
{
    DataModel model;
    QVERIFY(
        createFile(model, folder->filePath("a.ref"), 25, { true, true, true, true, true, true }));
    const QStringList stored = indexDump(model);
    // Guards the comparison below: two nearly empty dumps would also be equal.
    QVERIFY(stored.size() > 50);
    const QStringList before = titles(model);
    BuildIndexDialog dialog(&model, nullptr);
    QList<int> values;
    // Connected before the click because the rebuild runs inside it. valueChanged is emitted only
    // when the value really changes, so the list holds the distinct stages in order.
    connect(dialog.progressBar, &QProgressBar::valueChanged, [&](int v) { values << v; });
    dialog.okButton->click();
    QVERIFY(dialog.result());
    // BuildIndexDialog has a result() of its own that hides the one of QDialog. The unqualified
    // call tells whether the index was rebuilt, the qualified one how the dialog was closed.
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));
    QCOMPARE(values, QList<int>({ 40, 80, 100 }));
    QVERIFY(asked.isEmpty());
    QCOMPARE(indexDump(model), stored);
    // The data file's own options and records survive.
    QVERIFY(model.fileAutoSort());
    QVERIFY(model.fileAutoDate());
    QCOMPARE(model.indexSettings(), QVector<bool>({ true, true, true, true, true, true }));
    QCOMPARE(titles(model), before);
}

void tst_BuildIndexDialog::kinds_data()
{
    QTest::addColumn<QVector<bool>>("ticks"); // authors, keywords, keys, UID
    QTest::addColumn<bool>("uidFlag");
    QTest::addColumn<bool>("bangKeys");
    QTest::addColumn<bool>("otherKeys");
    // Each row gives the ticks, then whether the UID flag is set, whether keys starting with "!"
    // exist and whether other keys exist. Ticking UID alone sets the flag yet files no key, and
    // duplicate-check keys are the ones that start with "!".
    QTest::newRow("nothing") << QVector<bool> { false, false, false, false } << false << false
                             << false;
    QTest::newRow("UID without keys")
        << QVector<bool> { false, false, false, true } << true << false << false;
    QTest::newRow("keys only") << QVector<bool> { false, false, true, false } << false << true
                               << false;
    QTest::newRow("authors only") << QVector<bool> { true, false, false, false } << false << false
                                  << true;
}

void tst_BuildIndexDialog::kinds()
{
    QFETCH(QVector<bool>, ticks);
    QFETCH(bool, uidFlag);
    QFETCH(bool, bangKeys);
    QFETCH(bool, otherKeys);
    DataModel model;
    QVERIFY(createFile(
        model, folder->filePath("a.ref"), 12, { true, true, true, false, false, false }));
    BuildIndexDialog dialog(&model, nullptr);
    // All four boxes are set, ticked or not, because the dialog opens with the kinds of the
    // existing index and a box left alone would keep its preset.
    dialog.authorBox->setChecked(ticks.at(0));
    dialog.keywordBox->setChecked(ticks.at(1));
    dialog.verifyBox->setChecked(ticks.at(2));
    dialog.useUidBox->setChecked(ticks.at(3));
    dialog.okButton->click();
    QVERIFY(dialog.result());
    // 12 is the item that createFile fills with UIDs; that the set also has 12 records is a
    // coincidence.
    QCOMPARE(model.isIndexed(12), uidFlag);
    const QStringList keys = indexDump(model);
    bool bang = false;
    bool other = false;
    // The conditional picks one of the two variables and the assignment goes to it, so each key
    // marks exactly one of them. An index without keys leaves both false.
    for (const QString& k : keys)
        (k.startsWith(QLatin1Char('!')) ? bang : other) = true;
    QCOMPARE(bang, bangKeys);
    QCOMPARE(other, otherKeys);
}

void tst_BuildIndexDialog::cancelTouchesNothing()
{
    DataModel model;
    QVERIFY(
        createFile(model, folder->filePath("a.ref"), 5, { true, true, true, false, false, false }));
    // Flushed first so that the bytes read next are the set's current state and not one with
    // changes still waiting in memory.
    QCOMPARE(model.flushDatabase(), 0);
    const QByteArray ref = bytesOf(folder->filePath("a.ref"));
    const QByteArray idx = bytesOf(folder->filePath("a.idx"));
    BuildIndexDialog dialog(&model, nullptr);
    // A changed tick gives Cancel something to discard; with the presets untouched, a dialog that
    // applied its boxes anyway could go unnoticed.
    dialog.authorBox->setChecked(false);
    dialog.cancelButton->click();
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Rejected));
    QVERIFY(!dialog.result());
    QCOMPARE(bytesOf(folder->filePath("a.ref")), ref);
    QCOMPARE(bytesOf(folder->filePath("a.idx")), idx);
}

void tst_BuildIndexDialog::fullDiskKeepsRecords()
{
    const QString path = folder->filePath("a.ref");
    QStringList before;
    {
        DataModel model;
        QVERIFY(createFile(model, path, 60, { true, true, true, false, false, false }));
        before = titles(model);
        model.closeDatabase();
    }
    // The new index cannot grow past three pages.
    const int code = runWithFileLimit(3 * 902, [&] {
        DataModel model;
        model.setDatabaseFileNames(path);
        // The lambda reports through its number: 10 when the set does not open, 1 when the rebuild
        // claims success under the limit, 2 when the message is missing or different, and 0 for
        // the expected failure. The limit is 3 * 902 = 2706 bytes.
        if (model.openDatabase(QIODevice::ReadWrite) != 0)
            return 10;
        model.initializeDatabase();
        BuildIndexDialog dialog(&model, nullptr);
        dialog.okButton->click();
        const bool told = asked.size() == 1
            && asked.at(0).text.startsWith(
                QStringLiteral("Rebuilding new index file unsuccessful!"));
        return dialog.result() ? 1 : told ? 0 : 2;
    });
    QCOMPARE(code, 0);
    // A new model opens the set again without the limit, so the titles compared come from the
    // files and not from the memory of the model that failed.
    DataModel model;
    model.setDatabaseFileNames(path);
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    model.initializeDatabase();
    QCOMPARE(titles(model), before);
}

// A set handed over with "refs.idx -> ../victim/bashrc": Rebuild replaces nothing there,
// names the link and reports no success.
void tst_BuildIndexDialog::indexLinkedOutOfFolderRefused()
{
    QVERIFY(QDir(folder->path()).mkpath("set"));
    QVERIFY(QDir(folder->path()).mkpath("victim"));
    const QString path = folder->filePath("set/refs.ref");
    {
        DataModel model;
        QVERIFY(createFile(model, path, 3, { true, true, true, false, false, false }));
        model.closeDatabase();
    }
    const QString index = folder->filePath("set/refs.idx");
    QVERIFY(TestSupport::writeAll(folder->filePath("victim/bashrc"), "export PATH\n"));
    // QFile::link does not replace an existing file, so the real index has to go before the link
    // can take its name.
    QVERIFY(QFile::remove(index));
    // The target is relative to the folder of the link, so from "set" it leads to the bashrc file
    // in "victim".
    QVERIFY(QFile::link("../victim/bashrc", index));
    const auto before = TestSupport::treeSnapshot(folder->filePath("victim"));
    DataModel model;
    model.setDatabaseFileNames(path);
    // Opening succeeds with the link in place; the refusal under test is the rebuild's.
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    model.initializeDatabase();
    BuildIndexDialog dialog(&model, nullptr);
    dialog.okButton->click();
    QVERIFY(!dialog.result());
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked[0].text.contains(index), qPrintable(asked[0].text));
    QCOMPARE(TestSupport::treeSnapshot(folder->filePath("victim")), before);
    // The link must still be a link: a new index renamed over it would leave the victim folder
    // unchanged and yet have replaced the user's entry.
    QVERIFY(QFileInfo(index).isSymLink());
    model.closeDatabase();
}

// Keys that do not fit in an index file: the dialog says that the index is full, not the
// disk, names the chosen kinds that fit, and leaves the old index.
void tst_BuildIndexDialog::fullIndexNamesKindsThatFit_data()
{
    // The limit is in pages and "fits" is a part of the message. At 14 pages the 40 author and 40
    // duplicate-check keys fit together, but the 240 keywords do not even fit alone. At 2 pages no
    // single kind fits.
    QTest::addColumn<QVector<bool>>("options");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("fits");
    // 40 records: 40 author keys, 40 duplicate-check keys and 240 keywords.
    QTest::newRow("all three kinds")
        << QVector<bool> { true, true, true, false, false, false } << 14
        << "These kinds fit: author names and keys to check duplication (without keywords).";
    QTest::newRow("keywords and authors") << QVector<bool> { true, true, false, false, false,
        false } << 14 << "These kinds fit: author names (without keywords).";
    QTest::newRow("keywords alone") << QVector<bool> { false, true, false, false, false, false }
                                    << 14 << "None of the chosen kinds fits on its own";
    QTest::newRow("nothing fits") << QVector<bool> { true, true, true, false, false, false } << 2
                                  << "None of the chosen kinds fits on its own";
}

void tst_BuildIndexDialog::fullIndexNamesKindsThatFit()
{
    QFETCH(QVector<bool>, options);
    QFETCH(int, limit);
    QFETCH(QString, fits);
    const QString path = folder->filePath("full.ref");
    DataModel model;
    // Created with authors only, so the old index differs from what most rows ask for, and a
    // rebuild that replaced it would show in its bytes.
    QVERIFY(createFile(model, path, 0, { true, false, false, false, false, false }));
    for (int i = 1; i <= 40; ++i) {
        tagDataItems record;
        model.clearItems(&record, 0);
        QCOMPARE(model.getRecord(i, &record), 0);
        record.item[1] = QStringLiteral("Author%1 A").arg(i);
        record.item[2] = QStringLiteral("Title %1").arg(i);
        record.item[4] = QStringLiteral("2001");
        // Six keywords that no other record has: record 7 gets k7a to k7f, and 40 records make the
        // 240 keywords the rows count on.
        record.item[5] = QStringLiteral("k%1a, k%1b, k%1c, k%1d, k%1e, k%1f").arg(i);
        record.item[8] = QStringLiteral("EJ");
        record.modifiedItems = StoredItemMask;
        QCOMPARE(model.putRecord(i, &record), 1);
    }
    const QByteArray ref = bytesOf(path);
    const QByteArray idx = bytesOf(folder->filePath("full.idx"));
    // Set after the records are stored, so it restricts the rebuild and not the filling of the
    // set. It is lifted in cleanup.
    IndexFile::setPageLimitForTest(limit);
    BuildIndexDialog dialog(&model, nullptr);
    dialog.authorBox->setChecked(options.at(Authors));
    dialog.keywordBox->setChecked(options.at(Keywords));
    dialog.verifyBox->setChecked(options.at(Verify));
    dialog.useUidBox->setChecked(options.at(Uid));
    dialog.okButton->click();
    QVERIFY(!dialog.result());
    QCOMPARE(asked.size(), 1);
    const QString text = asked.at(0).text;
    QVERIFY2(text.startsWith(QStringLiteral("Rebuilding new index file unsuccessful!\nThe index "
                                            "is full")),
        qPrintable(text));
    // A full index and a full disk need different advice, so the text for the disk must not appear
    // here.
    QVERIFY2(!text.contains(QStringLiteral("disk has room")), qPrintable(text));
    QVERIFY2(text.contains(fits), qPrintable(text));
    QCOMPARE(bytesOf(path), ref);
    QCOMPARE(bytesOf(folder->filePath("full.idx")), idx);
    // No partly built index may stay beside the old one.
    QVERIFY(!QFileInfo::exists(folder->filePath("full.idx.rebuilding")));
}

// The set whose index filled by stores, with no page limit set: the rebuild with the same
// kinds says the index is full and which kinds fit, and leaves the old index.
void tst_BuildIndexDialog::indexFilledByStoresNamesKindsThatFit()
{
    const QString path = FullIndexSet::copyInto(folder->path());
    QVERIFY(!path.isEmpty());
    DataModel model;
    model.setDatabaseFileNames(path);
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    model.initializeDatabase();
    // Read after opening, so the comparison covers what the rebuild does and not what opening may
    // have written.
    const QByteArray idx = bytesOf(folder->filePath("full.idx"));
    BuildIndexDialog dialog(&model, nullptr);
    // The boxes are left at their presets; this check makes sure that the rebuild really asks for
    // all three kinds.
    QVERIFY(dialog.authorBox->isChecked() && dialog.keywordBox->isChecked()
        && dialog.verifyBox->isChecked());
    dialog.okButton->click();
    QVERIFY(!dialog.result());
    QCOMPARE(asked.size(), 1);
    const QString text = asked.at(0).text;
    QVERIFY2(text.startsWith(QStringLiteral("Rebuilding new index file unsuccessful!\nThe index "
                                            "is full")),
        qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("These kinds fit: author names and keys to check "
                                          "duplication (without keywords)")),
        qPrintable(text));
    QCOMPARE(bytesOf(folder->filePath("full.idx")), idx);
}

void tst_BuildIndexDialog::failedWriteToldAsItIs_data()
{
    QTest::addColumn<int>("failAt");
    // The writes a whole rebuild makes, counted on a set like the test's.
    int total = 0;
    {
        // This function runs before init, so it needs a folder and a message handler of its own.
        QTemporaryDir scratch;
        Messages::setHandler([](const Messages::Request&) { return QMessageBox::Ok; });
        DataModel model;
        if (!createFile(
                model, scratch.filePath("a.ref"), 30, { true, true, true, false, false, false }))
            return;
        BuildIndexDialog dialog(&model, nullptr);
        dialog.verifyBox->setChecked(false);
        // Zeroed after the set is made, so its creation is not counted. The box left unticked
        // matches the test, which must make the same writes for the numbers to fit.
        rebuildWrites = 0;
        rebuildFailAt = 0;
        DataFile::setWriteFailure(rebuildWriteFails);
        dialog.okButton->click();
        DataFile::setWriteFailure(nullptr);
        total = rebuildWrites;
        Messages::setHandler(nullptr);
    }
    QVERIFY(total > 0);
    // One row for each write: a total of 3 would give "write 1 of 3" to "write 3 of 3", with
    // failAt 1 to 3.
    for (int n = 1; n <= total; ++n)
        QTest::newRow(qPrintable(QStringLiteral("write %1 of %2").arg(n).arg(total))) << n;
}

// Records file and index keep kinds 0x2a; the rebuild asks for authors and keywords only
// (0x22). Whichever of its writes fails, both files name the same kinds afterwards (the
// old ones or the new ones), also once the set is opened again, and the message says which.
void tst_BuildIndexDialog::failedWriteToldAsItIs()
{
    QFETCH(int, failAt);
    const QString path = folder->filePath("a.ref");
    const QString index = folder->filePath("a.idx");
    const int before = IndexAuthors | IndexKeywords | IndexVerifyKeys;
    const int chosen = IndexAuthors | IndexKeywords;
    bool succeeded = false;
    {
        DataModel model;
        QVERIFY(createFile(model, path, 30, { true, true, true, false, false, false }));
        QCOMPARE(headerFlags(path), before);
        BuildIndexDialog dialog(&model, nullptr);
        dialog.verifyBox->setChecked(false);
        rebuildWrites = 0;
        rebuildFailAt = failAt;
        // There is no check between installing and removing the hook. A failing one would return
        // at once and leave the hook active for later tests.
        DataFile::setWriteFailure(rebuildWriteFails);
        dialog.okButton->click();
        DataFile::setWriteFailure(nullptr);
        succeeded = dialog.result();
        model.closeDatabase();
    }
    const QString told = asked.isEmpty() ? QString() : asked.last().text;
    const int records = headerFlags(path);
    QCOMPARE(headerFlags(index), records);
    // Either outcome is accepted as long as it is told truthfully: a reported success must come
    // without a message and with the new kinds in both headers, even though one write failed on
    // the way.
    if (succeeded) {
        QVERIFY2(asked.isEmpty(), qPrintable(told));
        QCOMPARE(records, chosen);
    } else {
        QCOMPARE(asked.size(), 1);
        // What failed is named with the system's reason.
        QVERIFY2(told.contains(QStringLiteral("Input/output error")), qPrintable(told));
        // A message that says "unchanged" requires the old kinds on disk. Otherwise, if the new
        // kinds are there, the text has to name the authors; the old kinds pass with either
        // wording.
        if (told.contains(QStringLiteral("unchanged")))
            QCOMPARE(records, before);
        else
            QVERIFY2(told.contains(QStringLiteral("authors")) == (records == chosen)
                    || records == before,
                qPrintable(told));
    }
    // Opened again for writing: the two still agree, and the kinds are those told.
    DataModel model;
    model.setDatabaseFileNames(path);
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    model.initializeDatabase();
    QCOMPARE(headerFlags(path), records);
    QCOMPARE(headerFlags(index), records);
    // The first three settings are authors, keywords and duplicate-check keys. The first two
    // belong to both choices, so only the third tells whether the old kinds remained.
    QCOMPARE(model.indexSettings().mid(0, 3), (QVector<bool> { true, true, records == before }));
    model.closeDatabase();
    // Looked at again after closing, since closing may write the index header too.
    QCOMPARE(headerFlags(index), records);
}

void tst_BuildIndexDialog::killedRebuildAgrees_data()
{
    QTest::addColumn<QString>("counted");
    QTest::newRow("killed at each write") << "writes";
    // Between the records file's header and the new index's rename among them.
    QTest::newRow("killed after each step on the disk") << "steps";
}

// Killed at each write, or right after each step on the disk, of a rebuild that changes
// the kinds: opened again for writing, the records file and the index name the same kinds,
// every record is there, and nothing hidden is left.
void tst_BuildIndexDialog::killedRebuildAgrees()
{
    QFETCH(QString, counted);
    // Made once and copied for each step, so each child starts from the same files and step
    // numbers stay comparable.
    const QString made = folder->filePath("made.ref");
    {
        DataModel model;
        QVERIFY(createFile(model, made, 30, { true, true, true, false, false, false }));
        model.closeDatabase();
    }
    int killed = 0;
    // One child for each step until one exits with 0, which means the rebuild ended before its
    // number came up. With 12 steps in a rebuild, children 1 to 12 are killed and the 13th ends
    // the loop. The bound of 200 stops a loop that never gets there.
    for (int step = 1; step < 200; ++step) {
        QTemporaryDir place;
        const QString path = place.filePath("a.ref");
        QVERIFY(TestSupport::copySet(made, path));
        const int status
            = TestSupport::runChild("buildindex_killed", { path, QString::number(step), counted });
        if (status == 0)
            break;
        // -1 stands for the killed child. The exit codes 2 and 3 would mean that it failed by
        // itself, and they stop the test here.
        QCOMPARE(status, -1);
        ++killed;
        const QString at = QStringLiteral("killed at step %1").arg(step);
        DataModel model;
        model.setDatabaseFileNames(path);
        QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
        model.initializeDatabase();
        const int records = headerFlags(path);
        // Which of the two sets of kinds is found depends on the moment of the kill, so both are
        // allowed, but no other mixture.
        QVERIFY2(records == (IndexAuthors | IndexKeywords)
                || records == (IndexAuthors | IndexKeywords | IndexVerifyKeys),
            qPrintable(at + ": " + QString::number(records)));
        QVERIFY2(headerFlags(place.filePath("a.idx")) == records, qPrintable(at));
        QCOMPARE(model.indexSettings().mid(0, 3),
            (QVector<bool> { true, true, records != (IndexAuthors | IndexKeywords) }));
        QCOMPARE(model.totalPhysicalRecordNumber(), 30);
        model.closeDatabase();
        QCOMPARE(headerFlags(place.filePath("a.idx")), records);
        // Checked after closing, when files that an open set may keep under a hidden name, such as
        // a journal, have to be gone.
        QCOMPARE(TestSupport::hiddenEntries(place.path()), QStringList());
    }
    // Without this the test would pass even if the hooks were never called and the first child
    // simply finished.
    QVERIFY(killed > 3);
}

VORN_TEST_MAIN(tst_BuildIndexDialog)
#include "tst_buildindexdialog.moc"
