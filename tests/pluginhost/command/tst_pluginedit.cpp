/*
 * Builds small reference sets in a temporary folder, runs edit plug-ins over selected records, and
 * compares the stored records, the index and the messages with what is expected. Some tests go
 * through the main window, as a user would; others call EditRun directly to look at its report or
 * to run it under a file size limit. Message boxes are answered by a handler that logs each
 * request, and the plug-in chooser by a handler the test sets. Files are read back through a model
 * of their own, mostly after the window has closed. The index is judged against one rebuilt from a
 * copy of the same files.
 */
#include "../../store/limitedwrites.h"
#include "bundlepaths.h"
#include "database.h"
#include "dataedit.h"
#include "datamodel.h"
#include "editrun.h"
#include "fullindexset.h"
#include "indexentries.h"
#include "listview.h"
#include "longcommand.h"
#include "mainwindow.h"
#include "messages.h"
#include "pluginaccess.h"
#include "plugindialog.h"
#include "recordview.h"
#include "setjournal.h"
#include "testsupport.h"
#include "texttags.h"
#include "today.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>

namespace
{
// The three files of one set share a base name and differ in these four-character endings, which
// is why the helpers below cut four characters off a path to get the base.
const QStringList extensions
    = { QStringLiteral(".ref"), QStringLiteral(".ovf"), QStringLiteral(".idx") };

// Raw text for items 1 and 3 of a sample record; the other items are filled in by createSamples.
struct Sample {
    const char* authors;
    const char* source;
};
// Record 4 needs a change but is never selected.
const Sample samples[] = {
    { "Smith J", "J Biol Chem 276:1234-40" },
    { "Doe K", "Nature 410:100-102" },
    { "Brown L", "Acta 5:S123-45 [PMID 9]" },
    { "Green M", "Acta 7:10-9" },
    { "White N", "Lancet 1:1234-<b>40</b>" },
    { "Black O", "Cell 3:2000-10" },
};
// Has to equal the number of entries in the array above, since createSamples indexes it up to this
// count. Tests also rely on the order: entry i becomes record i + 1.
const int SampleCount = 6;

// Names the files, opens them and only then initializes the model. Gives false when the open
// fails, in which case the model is not initialized and must not be read.
bool openModel(
    DataModel& model, const QString& path, QIODevice::OpenMode mode = QIODevice::ReadWrite)
{
    model.setDatabaseFileNames(path);
    if (model.openDatabase(mode) != 0)
        return false;
    model.initializeDatabase();
    return true;
}

// Gives the path of the new set as the model reports it, or an empty string when the set cannot be
// created or a record is not stored.
QString createSamples(const QString& path)
{
    DataModel model;
    const QString file = model.setDatabaseFileNames(path);
    if (model.createDatabase(QVector<bool>(6, true), QStringLiteral("test")) != 0)
        return QString();
    model.initializeDatabase();
    for (int i = 0; i < SampleCount; ++i) {
        tagDataItems record;
        model.clearItems(&record, PlainAccess);
        model.getRecord(i + 1, &record);
        record.item[1] = QString::fromUtf8(samples[i].authors);
        record.item[2] = QStringLiteral("Title %1").arg(i + 1);
        record.item[3] = QString::fromUtf8(samples[i].source);
        record.item[4] = QStringLiteral("2001");
        record.item[5] = QStringLiteral("cells, proteins");
        // Marks all stored items as changed, so that the put covers the whole record and not just
        // single items.
        record.modifiedItems = StoredItemMask;
        // A put that adds a record answers 1 here; rewriting an existing one answers 0, as the
        // link update test checks.
        if (model.putRecord(i + 1, &record) != 1)
            return QString();
    }
    model.closeDatabase();
    return file;
}

// Gives one line per record with its items joined by '|'. Records count from 1 and lines from 0,
// so record 2 is at(1); items count from 0, so section i of a line is item i. That holds as long
// as no stored text contains a '|'. A set that cannot be opened gives an empty list.
QStringList dump(const QString& path)
{
    DataModel model;
    QStringList lines;
    // Read-only, so that taking a dump cannot itself alter the files under test.
    if (!openModel(model, path, QIODevice::ReadOnly))
        return lines;
    for (int n = 1; n <= model.recordNumber(); ++n) {
        tagDataItems record;
        model.clearItems(&record, PlainAccess);
        if (model.getRecord(n, &record) != 0)
            lines << QStringLiteral("unreadable");
        QStringList items;
        for (int i = 0; i < StoredItemCount; ++i)
            items << record.item[i];
        lines << items.join(QLatin1Char('|'));
    }
    model.closeDatabase();
    return lines;
}

QList<QByteArray> fileBytes(const QString& path)
{
    QList<QByteArray> files;
    // Expects a path that ends in ".ref": "refs.ref" gives the base "refs", to which each ending
    // is added.
    const QString base = path.left(path.size() - 4);
    for (const QString& ext : extensions)
        files << TestSupport::readAll(base + ext);
    return files;
}

// Every key of the index with its records, letter case folded as the index compares.
QStringList keyWalk(DataBase* db)
{
    QStringList lines;
    db->clearIndexKey(QString());
    // Bounds the walk: a damaged index whose keys lead back to earlier ones would otherwise loop
    // for ever.
    int steps = 0;
    // nextKey gives the number of the record behind the key, and zero or less ends the walk. A key
    // shared by several records therefore yields one line for each record it returns.
    for (int r = db->nextKey(); r > 0 && ++steps < 100000; r = db->nextKey())
        lines << foldIndexKey(db->foundKey()) + QStringLiteral(" @ ") + QString::number(r);
    // Sorting makes two indexes equal when they hold the same entries, whatever order each gives
    // to equal keys.
    lines.sort();
    return lines;
}

// The index as kept, and as built afresh from the records of a copy.
QPair<QStringList, QStringList> indexAndRebuild(const QString& path, const QString& folder)
{
    // The first list is the index as the run left it, the second the rebuilt one. A set that
    // cannot be opened leaves its list empty, so two failures would compare equal; callers guard
    // against this by checking that the first is not empty.
    QPair<QStringList, QStringList> walks;
    const QString base = path.left(path.size() - 4);
    const QString copy = folder + QStringLiteral("/rebuilt");
    for (const QString& ext : extensions) {
        // QFile::copy refuses to overwrite, so a copy left by an earlier call would otherwise be
        // compared instead of the current files.
        QFile::remove(copy + ext);
        QFile::copy(base + ext, copy + ext);
    }
    DataModel kept;
    if (openModel(kept, path))
        walks.first = keyWalk(kept.database());
    // Closed before the copy is opened, so only one of the two models has files open at a time.
    kept.closeDatabase();
    DataModel rebuilt;
    // The index file of the copy is renewed with the settings it already had, since other settings
    // could give other keys and the comparison would mean nothing.
    if (openModel(rebuilt, copy + QStringLiteral(".ref"))
        && rebuilt.renewIndexFile(rebuilt.database()->indexSettings()) == 0) {
        DataBase* db = rebuilt.database();
        for (int n = 1; n <= db->recordNumber(); ++n) {
            tagDataItems buffer;
            // Full access here, unlike the plain access used for dumps: the buffer goes to the
            // index, which has to see the record as it is stored.
            db->clearItems(&buffer, FullAccess);
            if (db->getData(n, &buffer) != 0)
                continue;
            // Every item counts as changed, so the keys of all items are entered and not just
            // those of an edited one.
            buffer.modifiedItems = StoredItemMask;
            // Entries are made under the physical number that came with the record, not under the
            // loop counter.
            db->putIndex(buffer.physicalNumber, &buffer, true);
        }
        walks.second = keyWalk(db);
    }
    rebuilt.closeDatabase();
    return walks;
}

// Describes a plug-in the way the chooser would hand it over: a path in the edit folder and, in
// function, the number of the item it rewrites. Nothing is checked here, so a test can name a
// library that does not exist or a wrong item.
tagPlugin editPlugin(const QString& file, int item)
{
    tagPlugin plugin;
    plugin.path = PluginAccess::kindFolder(QStringLiteral("edit")) + QLatin1Char('/') + file;
    plugin.function = item;
    return plugin;
}
} // namespace

// Running an edit plug-in over the selected records from the main window.
class TestPluginEdit : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once, init before and cleanup after each test function or data
    // row, and the other slots in the order declared. A slot ending in _data supplies the rows for
    // the slot of the same name.
    void initTestCase();
    void init();
    void cleanup();
    void rewritesSelectedRecords();
    void noLeavesFilesUnchanged();
    void nothingToChangeKeepsBytes();
    void refusedWriteLeavesRecord();
    void linkUpdateOnFullDiskTellsWhatWasNotPlaced();
    void missingLibraryReported();
    void commandsListByItem();
    void noneLeftNamesThePassedOver();
    void pendingEditsSavedFirst();
    void authorNamesRewritten_data();
    void authorNamesRewritten();
    void quotedGroupAuthorKeepsNextPerson_data();
    void quotedGroupAuthorKeepsNextPerson();
    void emptyPartsOfAuthorLists_data();
    void emptyPartsOfAuthorLists();
    void cancelStopsBetweenRecords();
    void fullIndexIsTold();
    void sourceTagsReadAsTheEditorReadsThem();
    void frameKeepsWhatTheItemNames_data();
    void frameKeepsWhatTheItemNames();

private:
    // Text of the first logged message of this kind, or an empty string if there was none. A test
    // that expects a second message of the same kind has to clear the log first.
    QString shown(Messages::Kind kind) const;

    // Temporary folder of the current test; init replaces it, which deletes the former one with
    // its files.
    std::unique_ptr<QTemporaryDir> folder;
    // Every message requested since the last clear, in order, so tests can check the count as well
    // as the text.
    QList<Messages::Request> asked;
    // Reply to questions only; other messages are always answered with Ok. A test that declines
    // sets it to No before starting the command.
    QMessageBox::StandardButton answer = QMessageBox::Ok;
};

void TestPluginEdit::initTestCase()
{
    // Pins the date the program works with, so that no result depends on the day the tests run.
    Today::set(QDate(2026, 1, 2));
    // Stands in for the message boxes: each request is logged and answered at once, so no test
    // waits for a click.
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        return request.kind == Messages::Question ? answer : QMessageBox::Ok;
    });
}

void TestPluginEdit::init()
{
    folder = std::make_unique<QTemporaryDir>();
    asked.clear();
    answer = QMessageBox::Ok;
}

void TestPluginEdit::cleanup()
{
    // Done here and not only at the end of a test, because a failing check returns from the test
    // at once. The handlers capture local variables by reference, and one left in place would
    // refer to variables that are gone.
    PluginDialog::setRunHandler(nullptr);
    // Undoes the switch to a test's own plug-in folder, which is deleted when that test returns.
    BundlePaths::setExecutableFolder(QString());
}

QString TestPluginEdit::shown(Messages::Kind kind) const
{
    for (const Messages::Request& request : asked) {
        if (request.kind == kind)
            return request.text;
    }
    return QString();
}

// The five selected records cover the three outcomes: 1, 3 and 6 have a shortened last page and
// are changed, 2 has its pages in full, and 5 has a tag inside the page number and is left with a
// reason. Record 4 shows that an unselected record stays as it is.
void TestPluginEdit::rewritesSelectedRecords()
{
    QString path = createSamples(folder->filePath(QStringLiteral("refs.ref")));
    QVERIFY(!path.isEmpty());
    QStringList expected = dump(path);
    {
        MainWindow window(0, false, true);
        QCOMPARE(window.openDataFiles(path, true, 0), 0);
        for (int n : { 1, 2, 3, 5, 6 })
            window.recordModel()->select(n);
        window.pluginEdit(editPlugin(QStringLiteral("libsourcereformpages.so"), 3));
        // Exactly two messages: the question before the run and the report after it. The question
        // gets Ok, the default answer set in init.
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked.at(0).title, QStringLiteral("Plugin edit"));
        QCOMPARE(asked.at(0).text,
            QStringLiteral("This procedure makes irreversible changes.\nDo you want to continue?"));
        const QString report = shown(Messages::Information);
        QVERIFY2(
            report.startsWith(QStringLiteral("Records changed: 3\nRecords needing no change: 1\n"
                                             "Records left unchanged: 1\n  5: ")),
            qPrintable(report));
    }
    // Index 0 is record 1. The last page takes its leading digits from the first: 1234-40 becomes
    // 1234-1240, and S123-45 becomes S123-145 without repeating the letter.
    expected[0].replace(QStringLiteral("1234-40"), QStringLiteral("1234-1240"));
    expected[2].replace(QStringLiteral("S123-45"), QStringLiteral("S123-145"));
    expected[5].replace(QStringLiteral("2000-10"), QStringLiteral("2000-2010"));
    QCOMPARE(dump(path), expected);
    // Changed sources must have reached the index as well: a stale or lacking key would show up as
    // a difference from the rebuilt index.
    const auto walks = indexAndRebuild(path, folder->path());
    QVERIFY(!walks.first.isEmpty());
    QCOMPARE(walks.first, walks.second);
}

// Declining the question must end the command before anything is written. Comparing whole files
// rather than records also shows that opening and closing the window alone changes no byte.
void TestPluginEdit::noLeavesFilesUnchanged()
{
    QString path = createSamples(folder->filePath(QStringLiteral("refs.ref")));
    const QList<QByteArray> before = fileBytes(path);
    {
        MainWindow window(0, false, true);
        QCOMPARE(window.openDataFiles(path, true, 0), 0);
        window.recordModel()->select(1);
        answer = QMessageBox::No;
        window.pluginEdit(editPlugin(QStringLiteral("libsourcereformpages.so"), 3));
        // Only the question was asked; a report would be a second message.
        QCOMPARE(asked.size(), 1);
    }
    QCOMPARE(fileBytes(path), before);
}

// Records the plug-in leaves as they are are not written at all.
void TestPluginEdit::nothingToChangeKeepsBytes()
{
    QString path = createSamples(folder->filePath(QStringLiteral("refs.ref")));
    const QList<QByteArray> before = fileBytes(path);
    {
        MainWindow window(0, false, true);
        QCOMPARE(window.openDataFiles(path, true, 0), 0);
        // Record 2 already has full pages and record 5 is one the run leaves with a reason, so
        // neither outcome may cause a write.
        window.recordModel()->select(2);
        window.recordModel()->select(5);
        window.pluginEdit(editPlugin(QStringLiteral("libsourcereformpages.so"), 3));
        QVERIFY(
            shown(Messages::Information)
                .startsWith(QStringLiteral("Records changed: 0\nRecords needing no change: 1")));
    }
    QCOMPARE(fileBytes(path), before);
}

// On a full disk the run's batch cannot be written: every record stays as it was, and the
// run says how many changes the disk refused and why.
void TestPluginEdit::refusedWriteLeavesRecord()
{
    QString path = createSamples(folder->filePath(QStringLiteral("refs.ref")));
    QStringList expected = dump(path);
    const qint64 refSize = QFileInfo(path).size();
    // One record length below the present size: the record file as it stands is already larger
    // than the limit, so what lies in its last slot cannot be written.
    const qint64 limit = refSize - RefRecordLength; // the slot of the last record
    // The other two files have to be smaller than the limit, so that it does not cut into them at
    // the size they have now.
    for (const QString& ext : { QStringLiteral(".ovf"), QStringLiteral(".idx") })
        QVERIFY(QFileInfo(path.left(path.size() - 4) + ext).size() < limit);
    // The function can hand back only one number, so the findings are packed into it: changed
    // records times 10, plus the size of the refused list, plus 100 if the text is right. 255
    // stands for a set that did not open.
    const int outcome = runWithFileLimit(limit, [&path] {
        DataModel model;
        if (!openModel(model, path))
            return 255;
        // The three records whose pages need completing, hence the "3 changed records" in the
        // expected text.
        for (int n : { 1, 3, 6 })
            model.select(n);
        const EditRunReport report
            = EditRun::run(&model, editPlugin(QStringLiteral("libsourcereformpages.so"), 3), path,
                QString(), model.selectedRecords());
        const QString text = EditRun::reportText(report, QString());
        // The file that refused the write (the journal, which keeps the old bytes first) is
        // named with the system's reason.
        const bool says = text.contains(
            QStringLiteral("3 changed records could not be written to the disk (%1: File too "
                           "large): they are as they were before.")
                .arg(SetJournal::journalPaths(path).first()));
        model.closeDatabase();
        return report.changed * 10 + int(report.refused.size()) + (says ? 100 : 0);
    });
    // 100 means no record counted as changed, an empty refused list and the right text: the whole
    // batch failed, and its three changes are told as one sum rather than as refusals of single
    // records.
    QCOMPARE(outcome, 100);
    QCOMPARE(dump(path), expected);
    // The index must match the old records, since keys for changes that never reached the disk
    // would lead nowhere.
    const auto walks = indexAndRebuild(path, folder->path());
    QCOMPARE(walks.first, walks.second);
}

// Link update on a full disk: the file that could not be copied is counted and named with
// why; its line stays in the memo and the file where it was, while the others are placed.
void TestPluginEdit::linkUpdateOnFullDiskTellsWhatWasNotPlaced()
{
    // The memo of record 2 names two files. big.pdf already lies in the link folder but is too
    // large to copy under the limit, while small.txt lies beside the set and fits.
    QString path = createSamples(folder->filePath(QStringLiteral("refs.ref")));
    QVERIFY(!path.isEmpty());
    {
        DataModel model;
        QVERIFY(openModel(model, path));
        tagDataItems record;
        model.clearItems(&record, FullAccess);
        QCOMPARE(model.getRecord(2, &record), 0);
        record.item[10] = QStringLiteral("Link:big.pdf<br>Link:small.txt<br>Note");
        // Only bit 10 is set, so the put concerns the memo alone and leaves the other items of the
        // sample record as they are.
        record.modifiedItems = 1 << 10;
        QCOMPARE(model.putRecord(2, &record), 0);
        model.closeDatabase();
    }
    const QString big = folder->filePath(QStringLiteral("refs/link/big.pdf"));
    // 1 << 20 is 1048576 bytes, four times the limit of 262144 set below. The file is written
    // here, before the limit applies.
    const QByteArray bigBytes(1 << 20, 'b');
    QVERIFY(QDir().mkpath(QFileInfo(big).path()));
    QVERIFY(TestSupport::writeAll(big, bigBytes));
    QVERIFY(TestSupport::writeAll(folder->filePath(QStringLiteral("small.txt")), "small"));
    const qint64 limit = 256 * 1024;
    // All three files of the set have to fit under the limit, so that the copy of big.pdf is what
    // fails and not the update of the record.
    for (const QString& ext : extensions)
        QVERIFY(QFileInfo(path.left(path.size() - 4) + ext).size() < limit);
    const int outcome = runWithFileLimit(limit, [&path, &big] {
        DataModel model;
        if (!openModel(model, path))
            return 255;
        model.select(2);
        const EditRunReport report
            = EditRun::run(&model, editPlugin(QStringLiteral("liblinkupdate.so"), 10), path,
                QString(), model.selectedRecords());
        const QString text = EditRun::reportText(report, QString());
        const bool says = text.startsWith(QStringLiteral("Records changed: 1\n"
                                                         "Records needing no change: 0\n"
                                                         "Files not placed (their lines stay in "
                                                         "the records): 1\n  2: ")
            + big + QStringLiteral(": it could not be copied"));
        model.closeDatabase();
        // Same packing as in the test above, with the number of files not placed as the last
        // digit.
        return report.changed * 10 + int(report.notPlaced.size()) + (says ? 100 : 0);
    });
    // 111 reads as one record changed, one file not placed and the right text. The record counts
    // as changed although one file failed, because the line of the other was taken out of its
    // memo.
    QCOMPARE(outcome, 111);
    QStringList memo = dump(path).at(1).split(QLatin1Char('|'));
    // Only the line of the placed file is gone; the one for big.pdf stays, so the link can still
    // be followed and the update repeated.
    QCOMPARE(memo.at(10), QStringLiteral("Link:big.pdf<br>Note"));
    QCOMPARE(TestSupport::readAll(big), bigBytes);
    // The record's own folder is named after the set and the record number in five digits: "refs"
    // and 2 give refs00002.
    const QString placed = folder->filePath(QStringLiteral("refs/link/refs00002"));
    // Hidden files are listed too, so a partial or temporary copy of big.pdf left behind would be
    // noticed.
    QCOMPARE(QDir(placed).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("small.txt") });
    // The small file was moved: it is in the record's folder and no longer at its old place.
    QVERIFY(!QFileInfo::exists(folder->filePath(QStringLiteral("small.txt"))));
}

// Two reasons for refusing a library before any record is touched: the file is not there, or it
// edits another item than the one asked for. Both must be told as a warning and leave every byte
// of the set alone.
void TestPluginEdit::missingLibraryReported()
{
    QString path = createSamples(folder->filePath(QStringLiteral("refs.ref")));
    const QList<QByteArray> before = fileBytes(path);
    {
        MainWindow window(0, false, true);
        QCOMPARE(window.openDataFiles(path, true, 0), 0);
        window.recordModel()->select(1);
        window.pluginEdit(editPlugin(QStringLiteral("libnosuchplugin.so"), 3));
        QCOMPARE(shown(Messages::Warning),
            QStringLiteral("The plugin libnosuchplugin.so cannot be used: it is no regular "
                           "file.\nNo record has been changed."));
        // A library whose answer names another item than the chooser said.
        asked.clear();
        // This library rewrites item 3, as the other tests use it, but is asked for with item 2.
        // The log was cleared because shown would otherwise give the first warning again.
        window.pluginEdit(editPlugin(QStringLiteral("libsourcereformpages.so"), 2));
        QCOMPARE(shown(Messages::Warning),
            QStringLiteral("The plugin libsourcereformpages.so cannot be used: it now edits "
                           "another item than the one it was chosen for.\nNo record has been "
                           "changed."));
    }
    QCOMPARE(fileBytes(path), before);
}

// A plug-in copied in under the common umask 002 is refused for its mode: the message that
// none is left names it and why.
void TestPluginEdit::noneLeftNamesThePassedOver()
{
    QTemporaryDir bundle;
    // The plug-in folder is found from the folder of the executable, so the test sets up a small
    // bundle with "bin" and "PlugIns/edit" side by side and points the program at its "bin".
    QDir().mkpath(bundle.filePath(QStringLiteral("PlugIns/edit")));
    QDir().mkpath(bundle.filePath(QStringLiteral("bin")));
    BundlePaths::setExecutableFolder(bundle.filePath(QStringLiteral("bin")));
    const QString copied = bundle.filePath(QStringLiteral("PlugIns/edit/libfixtureauthor.so"));
    QVERIFY(QFile::copy(QStringLiteral(VORN_FIXTURE_PLUGINS "/libfixtureauthor.so"), copied));
    // Adds up to mode 775: read, write and execute for owner and group, read and execute for
    // others. The write bit of the group is what gets the library refused.
    QVERIFY(QFile::setPermissions(copied,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
            | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
            | QFileDevice::ReadOther | QFileDevice::ExeOther));
    QString path = createSamples(folder->filePath(QStringLiteral("refs.ref")));
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    window.recordModel()->select(1);
    int runs = 0;
    // Counts how often the chooser would open. With no usable plug-in left it must not open at
    // all; a message takes its place.
    PluginDialog::setRunHandler([&runs](PluginDialog&) {
        ++runs;
        return int(QDialog::Rejected);
    });
    window.authorPlugin();
    QCOMPARE(runs, 0);
    QCOMPARE(shown(Messages::Information),
        QStringLiteral("No appropriate plugins found.\nPassed over:\nlibfixtureauthor.so: it is "
                       "writable by others than its owner (mode 775)"));
    // The handler refers to the local counter, so it is removed before the function returns.
    PluginDialog::setRunHandler(nullptr);
}

// The author command lists plug-ins that rewrite item 1 only; the command for other items
// lists none of them; without any, the user is told.
void TestPluginEdit::commandsListByItem()
{
    // Starts with an empty plug-in folder, then adds one library for authors and one for titles.
    // Each command must offer just the one for its item, and the source command must still find
    // nothing.
    QTemporaryDir bundle;
    QDir().mkpath(bundle.filePath(QStringLiteral("PlugIns/edit")));
    QDir().mkpath(bundle.filePath(QStringLiteral("bin")));
    BundlePaths::setExecutableFolder(bundle.filePath(QStringLiteral("bin")));
    QString path = createSamples(folder->filePath(QStringLiteral("refs.ref")));
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    window.recordModel()->select(1);

    QStringList listed;
    // Notes the first column of every row on offer and then rejects the dialog, so plug-ins are
    // listed but never run.
    PluginDialog::setRunHandler([&listed](PluginDialog& dialog) {
        for (int r = 0; r < dialog.table()->rowCount(); ++r)
            listed << dialog.table()->item(r, 0)->text();
        return int(QDialog::Rejected);
    });
    window.authorPlugin();
    QCOMPARE(shown(Messages::Information), QStringLiteral("No appropriate plugins found."));

    QVERIFY(QFile::copy(QStringLiteral(VORN_FIXTURE_PLUGINS "/libfixtureauthor.so"),
        bundle.filePath(QStringLiteral("PlugIns/edit/libfixtureauthor.so"))));
    QVERIFY(QFile::copy(QStringLiteral(VORN_FIXTURE_PLUGINS "/libfixturetitle.so"),
        bundle.filePath(QStringLiteral("PlugIns/edit/libfixturetitle.so"))));
    // Clears the first "none found" message; the log must now stay empty while the next two
    // commands list something, so that the last check can only be met by the source command.
    asked.clear();
    window.authorPlugin();
    QVERIFY(asked.isEmpty());
    QCOMPARE(listed.size(), 1);
    QVERIFY2(listed.at(0).contains(QStringLiteral("fixtureauthor")), qPrintable(listed.at(0)));
    listed.clear();
    window.otherPlugin();
    QCOMPARE(listed.size(), 1);
    QVERIFY2(listed.at(0).contains(QStringLiteral("fixturetitle")), qPrintable(listed.at(0)));
    listed.clear();
    window.sourcePlugin();
    QCOMPARE(shown(Messages::Information), QStringLiteral("No appropriate plugins found."));
}

// Text typed in the editor has to be stored before the chooser opens, since a run works on the
// stored records. The second half checks the way back: the editor must take over what the run
// stored.
void TestPluginEdit::pendingEditsSavedFirst()
{
    QString path = createSamples(folder->filePath(QStringLiteral("refs.ref")));
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    window.jump(1);
    window.show();
    window.rowActivated(window.recordModel()->index(0, 1));
    RecordView* editor = window.recordEditor();
    QVERIFY(editor != nullptr);
    // Without this the text would be typed wherever the cursor stands; the expected title has it
    // at the end.
    editor->titleEdit->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor->titleEdit, QStringLiteral(" typed"));
    window.recordModel()->select(1);

    QString storedWhenChoosing;
    PluginDialog::setRunHandler([&](PluginDialog& dialog) {
        // Reads the files while the chooser is up, so the check below tells what was stored at
        // that moment and not after the command. value(0) gives an empty string if the dump fails,
        // where at(0) would stop the program.
        storedWhenChoosing = dump(path).value(0).section(QLatin1Char('|'), 2, 2);
        dialog.table()->selectRow(0);
        // Rejecting ends the command without a run, although a row is selected; the run itself is
        // started separately below.
        return int(QDialog::Rejected);
    });
    window.sourcePlugin();
    QCOMPARE(storedWhenChoosing, QStringLiteral("Title 1 typed"));
    QCOMPARE(window.recordModel()->itemModified(), 0);

    // After a run the editor shows the record as stored: saving it again keeps the change.
    window.pluginEdit(editPlugin(QStringLiteral("libsourcereformpages.so"), 3));
    // If the editor still held the source from before the run, this save would put 1234-40 back in
    // place of 1234-1240.
    editor->saveButton->click();
    QCOMPARE(dump(path).value(0).section(QLatin1Char('|'), 3, 3),
        QStringLiteral("J Biol Chem 276:1234-1240"));
}

void TestPluginEdit::authorNamesRewritten_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QStringList>("result"); // item 1 of records 1 to 5 afterwards
    // The same texts as in the test function, and the two lists have to be kept equal: a row
    // refers to before[i] where record i + 1 must stay as it was.
    const QStringList before = { QStringLiteral("Smith, John; Doe, Jane Ann"),
        QStringLiteral("Smith J, Doe K<br>Brown L"), QStringLiteral("Smith, John"),
        QString::fromUtf8("Tanaka T, \xe5\xb1\xb1\xe7\x94\xb0 \xe5\xa4\xaa, Doe JR"),
        QStringLiteral("Grey P<br>(Ed) Ash Q, Oak R") };
    // Given names are cut to initials and joined, so "Doe, Jane Ann" becomes "Doe, JA". Record 3
    // keeps "Smith, John" because of its language group, and the others already have initials.
    QTest::newRow("initials") << "libauthormakeinitial.so"
                              << QStringList { QStringLiteral("Smith, J; Doe, JA"), before[1],
                                     before[2], before[3], before[4] };
    // Both forms are turned round: "Smith, John" becomes "John Smith" and "Tanaka T" becomes "T
    // Tanaka". The "(Ed)" mark stays in front of its editor, and the name in UTF-8 escapes is not
    // touched.
    QTest::newRow("exchange") << "libauthornameexchange.so"
                              << QStringList { QStringLiteral("John Smith; Jane Ann Doe"),
                                     before[1], before[2],
                                     QString::fromUtf8("T Tanaka, \xe5\xb1\xb1\xe7\x94\xb0 "
                                                       "\xe5\xa4\xaa, JR Doe"),
                                     QStringLiteral("P Grey<br>(Ed) Q Ash, R Oak") };
    // Each initial gets its own period, so "JR" becomes "J.R.", while given names written out, as
    // in record 1, get none.
    QTest::newRow("periods") << "libauthoraddpunct.so"
                             << QStringList { QStringLiteral("Smith, John; Doe, Jane Ann"),
                                    before[1], before[2],
                                    QString::fromUtf8("Tanaka T., \xe5\xb1\xb1\xe7\x94\xb0 "
                                                      "\xe5\xa4\xaa, Doe J.R."),
                                    QStringLiteral("Grey P.<br>(Ed) Ash Q., Oak R.") };
}

// Record 2 holds a name after a line break that its author list does not carry: it is kept
// and listed. Record 3 is in the local-language group.
void TestPluginEdit::authorNamesRewritten()
{
    QFETCH(QString, library);
    QFETCH(QStringList, result);
    const QStringList authors = { QStringLiteral("Smith, John; Doe, Jane Ann"),
        QStringLiteral("Smith J, Doe K<br>Brown L"), QStringLiteral("Smith, John"),
        QString::fromUtf8("Tanaka T, \xe5\xb1\xb1\xe7\x94\xb0 \xe5\xa4\xaa, Doe JR"),
        QStringLiteral("Grey P<br>(Ed) Ash Q, Oak R") };
    QString path;
    {
        DataModel model;
        path = model.setDatabaseFileNames(folder->filePath(QStringLiteral("names.ref")));
        QCOMPARE(model.createDatabase(QVector<bool>(6, true), QStringLiteral("test")), 0);
        model.initializeDatabase();
        for (int i = 0; i < authors.size(); ++i) {
            tagDataItems record;
            model.clearItems(&record, PlainAccess);
            model.getRecord(i + 1, &record);
            record.item[1] = authors.at(i);
            record.item[2] = QStringLiteral("Title");
            // Only the third record gets the other language code. Its name has the same form as
            // the first one in record 1, so it is the code alone that keeps it unchanged.
            record.item[8] = i == 2 ? QStringLiteral("KJ") : QStringLiteral("EJ");
            record.modifiedItems = StoredItemMask;
            QCOMPARE(model.putRecord(i + 1, &record), 1);
        }
        model.closeDatabase();
    }
    {
        MainWindow window(0, false, true);
        QCOMPARE(window.openDataFiles(path, true, 0), 0);
        for (int n = 1; n <= authors.size(); ++n)
            window.recordModel()->select(n);
        window.pluginEdit(editPlugin(library, 1));
        const QString report = shown(Messages::Information);
        // Exactly one record may be listed as left, and it must be record 2. Record 3 is unchanged
        // as well but must not be counted here.
        QVERIFY2(report.contains(QStringLiteral("Records left unchanged: 1\n  2: ")),
            qPrintable(report));
    }
    QStringList items;
    for (const QString& line : dump(path))
        items << line.section(QLatin1Char('|'), 1, 1);
    QCOMPARE(items, result);
    const auto walks = indexAndRebuild(path, folder->path());
    QVERIFY(!walks.first.isEmpty());
    QCOMPARE(walks.first, walks.second);
}

void TestPluginEdit::quotedGroupAuthorKeepsNextPerson_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QStringList>("result"); // item 1 of records 1 to 3 afterwards
    // A quoted name holds one author whatever is inside the quotes, and no row expects a change to
    // it. Record 1 comes out with ';' after the group where ',' was stored; with two persons
    // following, the comma stays.
    const QString group = QStringLiteral("\"WHO Group\"");
    QTest::newRow("periods added")
        << "libauthoraddpunct.so"
        << QStringList { group + "; Smith J.", group + ", Smith J., Doe K.", group };
    QTest::newRow("periods removed")
        << "libauthorremovepunct.so"
        << QStringList { group + "; Smith J", group + ", Smith J, Doe K", group };
    QTest::newRow("initials") << "libauthormakeinitial.so"
                              << QStringList { group + "; Smith, J", group + ", Smith J, Doe K",
                                     group };
    QTest::newRow("exchange") << "libauthornameexchange.so"
                              << QStringList { group + "; J Smith", group + ", J Smith, K Doe",
                                     group };
}

// A quoted group author before one person, before two and alone: the person after it keeps
// the family name (the list split at ';' hands the plug-in ", Smith J", whose empty part is
// dropped), and a second run of a plug-in that sets a form changes nothing more.
void TestPluginEdit::quotedGroupAuthorKeepsNextPerson()
{
    QFETCH(QString, library);
    QFETCH(QStringList, result);
    const QStringList authors = { QStringLiteral("\"WHO Group\", Smith J"),
        QStringLiteral("\"WHO Group\", Smith J, Doe K"), QStringLiteral("\"WHO Group\"") };
    QString path;
    {
        DataModel model;
        path = model.setDatabaseFileNames(folder->filePath(QStringLiteral("group.ref")));
        QCOMPARE(model.createDatabase(QVector<bool>(6, true), QStringLiteral("test")), 0);
        model.initializeDatabase();
        for (int i = 0; i < authors.size(); ++i) {
            tagDataItems record;
            model.clearItems(&record, PlainAccess);
            model.getRecord(i + 1, &record);
            record.item[1] = authors.at(i);
            record.item[2] = QStringLiteral("Title");
            record.item[8] = QStringLiteral("EJ");
            record.modifiedItems = StoredItemMask;
            QCOMPARE(model.putRecord(i + 1, &record), 1);
        }
        model.closeDatabase();
    }
    // Exchanging names twice gives them back: that plug-in runs once.
    const int runs = library == QLatin1String("libauthornameexchange.so") ? 1 : 2;
    // The second pass must give the same list as the first. Each pass opens a new window, so it
    // starts from what is on the disk and not from data still held in memory.
    for (int run = 0; run < runs; ++run) {
        MainWindow window(0, false, true);
        QCOMPARE(window.openDataFiles(path, true, 0), 0);
        for (int n = 1; n <= authors.size(); ++n)
            window.recordModel()->select(n);
        window.pluginEdit(editPlugin(library, 1));
        QStringList items;
        for (const QString& line : dump(path))
            items << line.section(QLatin1Char('|'), 1, 1);
        QCOMPARE(items, result);
    }
    const auto walks = indexAndRebuild(path, folder->path());
    QCOMPARE(walks.first, walks.second);
}

void TestPluginEdit::emptyPartsOfAuthorLists_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QStringList>("result"); // item 1 of records 1 to 4 afterwards
    // The commas inside the quotes belong to the names, so the list has two authors and not three.
    // Both rows expect it back unchanged.
    const QString groups = QStringLiteral("\"A, B\", \"C\"");
    QTest::newRow("periods added")
        << "libauthoraddpunct.so"
        << QStringList { "Smith J.", groups, "Smith J.; Doe K.", "Smith J., Doe K." };
    // The stored lists contain no periods, yet three of the four still change, because the empty
    // parts are dropped when a list is put together again.
    QTest::newRow("periods removed")
        << "libauthorremovepunct.so"
        << QStringList { "Smith J", groups, "Smith J; Doe K", "Smith J, Doe K" };
}

// Author lists with empty parts: a comma before the first name, two quoted group authors
// holding commas, two semicolons in a row and a comma after the last name. Every person
// keeps the family name and no empty name is written.
void TestPluginEdit::emptyPartsOfAuthorLists()
{
    QFETCH(QString, library);
    QFETCH(QStringList, result);
    const QStringList authors = { QStringLiteral(", Smith J"), QStringLiteral("\"A, B\", \"C\""),
        QStringLiteral("Smith J;; Doe K"), QStringLiteral("Smith J, Doe K,") };
    QString path;
    {
        DataModel model;
        path = model.setDatabaseFileNames(folder->filePath(QStringLiteral("empties.ref")));
        QCOMPARE(model.createDatabase(QVector<bool>(6, true), QStringLiteral("test")), 0);
        model.initializeDatabase();
        for (int i = 0; i < authors.size(); ++i) {
            tagDataItems record;
            model.clearItems(&record, PlainAccess);
            model.getRecord(i + 1, &record);
            record.item[1] = authors.at(i);
            record.item[2] = QStringLiteral("Title");
            record.item[8] = QStringLiteral("EJ");
            record.modifiedItems = StoredItemMask;
            QCOMPARE(model.putRecord(i + 1, &record), 1);
        }
        model.closeDatabase();
    }
    // The second pass shows that a cleaned list stays as it is: no further period and no separator
    // is added or lost.
    for (int run = 0; run < 2; ++run) {
        MainWindow window(0, false, true);
        QCOMPARE(window.openDataFiles(path, true, 0), 0);
        for (int n = 1; n <= authors.size(); ++n)
            window.recordModel()->select(n);
        window.pluginEdit(editPlugin(library, 1));
        QStringList items;
        for (const QString& line : dump(path))
            items << line.section(QLatin1Char('|'), 1, 1);
        QCOMPARE(items, result);
    }
}

// Cancel in the progress window stops the run between two records: the records done stay
// changed, the others are unchanged, and the closing message says the run was stopped.
void TestPluginEdit::cancelStopsBetweenRecords()
{
    // Large enough for the run to be still under way when it is cancelled, and small enough for
    // the record numbers to fit a short, whose largest value is 32767.
    const int count = 20000;
    QString path = folder->filePath(QStringLiteral("many.ref"));
    {
        DataModel model;
        model.setDatabaseFileNames(path);
        QCOMPARE(model.createDatabase(QVector<bool>(6, false), QStringLiteral("many")), 0);
        model.initializeDatabase();
        // The puts are gathered into one batch, and only the result of endBatch tells whether they
        // all reached the disk, so it is checked as well.
        model.beginBatch();
        for (int n = 1; n <= count; ++n) {
            tagDataItems record;
            model.clearItems(&record, PlainAccess);
            QCOMPARE(model.getRecord(n, &record), 0);
            record.item[2] = QStringLiteral("Title %1").arg(n);
            record.item[3] = QStringLiteral("J Biol Chem 276:1234-40");
            record.modifiedItems = StoredItemMask;
            QCOMPARE(model.putRecord(n, &record), 1);
        }
        QCOMPARE(model.endBatch(), 0);
        model.closeDatabase();
    }
    // With no delay before the progress window shows and no pause between rounds of event
    // handling, the cancel takes effect early instead of depending on the speed of the machine.
    LongCommand::setShowDelay(0);
    LongCommand::setEventPeriod(0);
    bool cancelButton = false;
    // Called with the progress window once it is shown. It notes whether the window has a button
    // and cancels right away, as a click would.
    LongCommand::setShownHandler([&cancelButton](QProgressDialog* progress) {
        cancelButton = !progress->findChildren<QPushButton*>().isEmpty();
        progress->cancel();
    });
    {
        MainWindow window(0, false, true);
        QCOMPARE(window.openDataFiles(path, true, 0), 0);
        // Starts with a 0 so that element n holds record number n.
        QVector<short> rows { 0 };
        for (int n = 1; n <= count; ++n)
            rows << short(n);
        window.recordModel()->multiSelect(rows);
        window.pluginEdit(editPlugin(QStringLiteral("libsourcereformpages.so"), 3));
    }
    // These settings are shared by all long commands, so the handler is removed and the delays are
    // set again for the tests that follow.
    LongCommand::setShownHandler(nullptr);
    LongCommand::setShowDelay(100);
    LongCommand::setEventPeriod(20);
    QVERIFY(cancelButton);
    // A run that was stopped reports with a warning, never with the plain information message of a
    // completed one.
    QVERIFY(shown(Messages::Information).isEmpty());
    const QString report = shown(Messages::Warning);
    const QRegularExpression said(QStringLiteral(
        "^The run was stopped: (\\d+) records were not reached and are unchanged.\nRecords "
        "changed: (\\d+)\n"));
    const QRegularExpressionMatch match = said.match(report);
    QVERIFY2(match.hasMatch(), qPrintable(report));
    const int notReached = match.captured(1).toInt();
    const int changed = match.captured(2).toInt();
    QVERIFY(notReached > 0);
    // Every record has the same source in need of change, so a record is either changed or not
    // reached. With 150 changed, for example, 19850 must be given as not reached.
    QCOMPARE(changed + notReached, count);
    // Counts the changes in the files themselves, since the report could be consistent and still
    // not match the disk. A line without the new pages must hold the old source whole, between its
    // two separators, so a half-written record fails.
    int changedInFile = 0;
    for (const QString& line : dump(path)) {
        if (line.contains(QStringLiteral("1234-1240")))
            ++changedInFile;
        else
            QVERIFY2(line.contains(QStringLiteral("|J Biol Chem 276:1234-40|")), qPrintable(line));
    }
    QCOMPARE(changedInFile, changed);
}

// An edit plug-in over records of a set whose index is full: the records are changed, and
// the report says the index is full and how many records lack keys, in the import's words.
void TestPluginEdit::fullIndexIsTold()
{
    // Works on a prepared set whose index has no room left, so the outcome for the index can be
    // told apart from the outcome for the records.
    const QString path = FullIndexSet::copyInto(folder->path());
    QVERIFY(!path.isEmpty());
    DataModel model;
    QVERIFY(openModel(model, path));
    for (int n : { 12, 13, 14 })
        model.select(n);
    const EditRunReport report
        = EditRun::run(&model, editPlugin(QStringLiteral("libauthornameexchange.so"), 1), path,
            QString(), model.selectedRecords());
    // All three records are stored and none is refused, yet all three lack index entries. A full
    // index is counted apart from a failed one, so indexFailed stays false.
    QCOMPARE(report.changed, 3);
    QVERIFY(report.refused.isEmpty());
    QCOMPARE(report.indexFull, 3);
    QVERIFY(!report.indexFailed);
    const QString text = EditRun::reportText(report, QString());
    QVERIFY2(text.contains(QStringLiteral("The index is full: 3 records were stored without all "
                                          "their index entries, from record 12 of the data "
                                          "file on.")),
        qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Rebuilding the index does not make room")));
    // The final period matters: the text may speak of rebuilding the index but must not end in the
    // advice to do so, which would not make room.
    QVERIFY(!text.contains(QStringLiteral("rebuild the index.")));
}

// A run reads each source as the record editor shows it: an upper-case tag is an effect, a
// typed tag the characters typed, and text the run changes never turns into a tag; a typed
// tag in a journal's name is rewritten with it and stays typed.
void TestPluginEdit::sourceTagsReadAsTheEditorReadsThem()
{
    // In the first source "<b.>" is no tag, but would become one when its period goes. The second
    // has an upper-case tag that counts as a tag, and the third a "<b>" typed as plain characters,
    // stored with an empty italic pair inside to break it up.
    const QStringList sources
        = { QStringLiteral("J<b.>x Chem. 276:1-9"), QStringLiteral("<I>J. Biol. Chem.</I> 276:1-9"),
              QStringLiteral("J. <b<i></i>> Chem. 276:1-9") };
    QString path;
    {
        DataModel model;
        path = model.setDatabaseFileNames(folder->filePath(QStringLiteral("tags.ref")));
        QCOMPARE(model.createDatabase(QVector<bool>(6, true), QStringLiteral("test")), 0);
        model.initializeDatabase();
        for (int i = 0; i < sources.size(); ++i) {
            tagDataItems record;
            model.clearItems(&record, PlainAccess);
            model.getRecord(i + 1, &record);
            record.item[1] = QStringLiteral("Smith J");
            record.item[2] = QStringLiteral("Title");
            record.item[3] = sources.at(i);
            record.item[4] = QStringLiteral("2001");
            record.modifiedItems = StoredItemMask;
            QCOMPARE(model.putRecord(i + 1, &record), 1);
        }
        model.closeDatabase();
    }
    {
        MainWindow window(0, false, true);
        QCOMPARE(window.openDataFiles(path, true, 0), 0);
        for (int n = 1; n <= sources.size(); ++n)
            window.recordModel()->select(n);
        window.pluginEdit(editPlugin(QStringLiteral("libsourceremoveperiod.so"), 3));
        const QString report = shown(Messages::Information);
        QVERIFY2(report.startsWith(QStringLiteral("Records changed: 3\n")), qPrintable(report));
        QVERIFY2(!report.contains(QStringLiteral("Records left unchanged")), qPrintable(report));
    }
    QStringList items;
    for (const QString& line : dump(path))
        items << line.section(QLatin1Char('|'), 3, 3);
    // The first record gains "<i></i>" inside the brackets, which keeps the new "<b>" from being
    // read as bold. The second keeps its tags in upper case, and the third keeps the pair it had.
    QCOMPARE(items,
        QStringList({ "J<b<i></i>>x Chem 276:1-9", "<I>J Biol Chem</I> 276:1-9",
            "J <b<i></i>> Chem 276:1-9" }));
    // Seen as the editor shows it, the pair is gone and the characters "<b>" remain, which is what
    // removing the period from "<b.>" should look like to the user.
    QCOMPARE(shownItemText(items.at(0)), QStringLiteral("J<b>x Chem 276:1-9"));
    QCOMPARE(shownItemText(items.at(2)), QStringLiteral("J <b> Chem 276:1-9"));
    const auto walks = indexAndRebuild(path, folder->path());
    QVERIFY(!walks.first.isEmpty());
    QCOMPARE(walks.first, walks.second);
}

// Supplies the program's main function. The include that follows brings in the code generated for
// the Q_OBJECT class in this source, so it has to come after the class; the two members defined
// further down need only their declaration there.
VORN_TEST_MAIN(TestPluginEdit)
#include "tst_pluginedit.moc"

void TestPluginEdit::frameKeepsWhatTheItemNames_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("rewritten");
    // Empty: the rewrite is stored; else the reason names what the program would read.
    QTest::addColumn<QString>("refusal");
    // Read as one author before and after, so the new text is stored. The row "Le Guyader" below
    // differs only in the name, yet there the same change reads as two authors and is refused.
    QTest::newRow("author punctuation") << "fixtureauthor" << 1 << "Smith J"
                                        << "Smith, J."
                                        << "";
    // The ';' at the end marks the whole text as a single name. Without it the comma separates,
    // and family and given name would count as two authors.
    QTest::newRow("a single name's ';' dropped")
        << "fixtureauthor" << 1 << QString::fromUtf8("Franco Agudelo, Saúl;")
        << QString::fromUtf8("Franco Agudelo, Saúl") << "1 author as 2";
    QTest::newRow("one author made two") << "fixtureauthor" << 1 << "Le Guyader M"
                                         << "Le Guyader, M."
                                         << "1 author as 2";
    // Dropping the "(Ed)" part leaves the author as he was but loses the one editor, so authors
    // and editors are checked separately.
    QTest::newRow("an editor lost") << "fixtureauthor" << 1 << "Smith J (Ed) Doe K"
                                    << "Smith J"
                                    << "1 editor as 0";
    QTest::newRow("journal periods") << "fixturesource" << 3 << "J Neurosurg Spine 1-12"
                                     << "J. Neurosurg. Spine. 1-12"
                                     << "";
    // The text of the pages changes but not their meaning: 1234-40 and 1234-1240 are the same
    // range, so this must not be refused.
    QTest::newRow("pages written out") << "fixturesource" << 3 << "Spine 12:1234-40"
                                       << "Spine 12:1234-1240"
                                       << "";
    // The periods after the journal's words would do no harm, as the row "journal periods" shows.
    // Those between the digits leave no pages that can be read, which the reason shows as an empty
    // string.
    QTest::newRow("periods in the pages") << "fixturesource" << 3 << "J Neurosurg Spine 1-12"
                                          << "J. Neurosurg. Spine. 1.-.1.2."
                                          << "pages \"1-12\" as \"\"";
    QTest::newRow("periods in the volume") << "fixturesource" << 3 << "Sensors (Basel) 16"
                                           << "Sensors. (Basel). 1.6."
                                           << "volume \"16\" as \"\"";
    // Journal, volume and pages stay the same here; the change in the bracketed identifier alone
    // is enough to refuse the text.
    QTest::newRow("identifier changed") << "fixturesource" << 3 << "Cell 3:5-9 [doi: 10.1/a]"
                                        << "Cell 3:5-9 [doi: 10.1/b]"
                                        << "identifier";
}

// Whatever an edit plug-in gives back, the run stores no text that the program would read
// with other authors, editors, volume, issue or pages: such a record is named with why.
void TestPluginEdit::frameKeepsWhatTheItemNames()
{
    QFETCH(QString, fixture);
    QFETCH(int, item);
    QFETCH(QString, stored);
    QFETCH(QString, rewritten);
    QFETCH(QString, refusal);
    QTemporaryDir bundle;
    QDir().mkpath(bundle.filePath(QStringLiteral("PlugIns/edit")));
    QDir().mkpath(bundle.filePath(QStringLiteral("bin")));
    BundlePaths::setExecutableFolder(bundle.filePath(QStringLiteral("bin")));
    const QString library = bundle.filePath(QStringLiteral("PlugIns/edit/lib%1.so").arg(fixture));
    QVERIFY(QFile::copy(QStringLiteral(VORN_FIXTURE_PLUGINS "/lib%1.so").arg(fixture), library));
    // Mode 755, without the write bit for the group: with it the library would be refused before
    // the run, and the test would never reach the check it is about.
    QVERIFY(QFile::setPermissions(library,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
            | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
            | QFileDevice::ExeOther));
    const QString path = createSamples(folder->filePath(QStringLiteral("refs.ref")));
    QStringList expected = dump(path);
    {
        DataModel model;
        QVERIFY(openModel(model, path));
        tagDataItems record;
        model.clearItems(&record, PlainAccess);
        QCOMPARE(model.getRecord(2, &record), 0);
        record.item[item] = stored;
        // Only the item under test is marked as changed, so the rest of sample record 2 stays as
        // createSamples wrote it.
        record.modifiedItems = 1 << item;
        QVERIFY(DataBase::isStored(model.putRecord(2, &record)));
        model.select(2);
        // Tells the fixture library which text to give back, whatever it is handed. It has to be
        // set before the run and is removed right after it, so it cannot leak into the next row.
        qputenv("VORN_FIXTURE_EDIT_TEXT", rewritten.toUtf8());
        tagPlugin plugin;
        plugin.path = library;
        plugin.function = item;
        const EditRunReport report
            = EditRun::run(&model, plugin, path, QString(), model.selectedRecords());
        qunsetenv("VORN_FIXTURE_EDIT_TEXT");
        const QString text = EditRun::reportText(report, library);
        // The report and its text are taken first and the set is closed before the checks, because
        // a failing check returns at once.
        model.closeDatabase();
        QVERIFY2(report.loaded, qPrintable(text));
        QCOMPARE(report.changed, refusal.isEmpty() ? 1 : 0);
        // A refused text must leave one entry in the kept list, with the record number as the
        // first of the pair, and a line in the report that starts with that number and contains
        // the reason.
        if (!refusal.isEmpty()) {
            QCOMPARE(report.kept.size(), 1);
            QCOMPARE(report.kept.first().first, 2);
            QVERIFY2(text.contains(QStringLiteral("\n  2: ")) && text.contains(refusal),
                qPrintable(text));
        }
    }
    QStringList items = expected.at(1).split(QLatin1Char('|'));
    // An accepted text is stored exactly as the library gave it; a refused one leaves the item as
    // it was put in above.
    items[item] = refusal.isEmpty() ? rewritten : stored;
    expected[1] = items.join(QLatin1Char('|'));
    const QStringList after = dump(path);
    QCOMPARE(after.at(1).section(QLatin1Char('|'), item, item), items.at(item));
    // Indexes 0 and 2 to 5 are records 1 and 3 to 6, none of which was selected.
    for (int n : { 0, 2, 3, 4, 5 })
        QCOMPARE(after.at(n), expected.at(n));
}
