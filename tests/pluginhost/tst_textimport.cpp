/*
 * Drives the text import dialog through whole imports, with real reader plug-ins and one fixture
 * reader, and checks what reaches the data file, what the dialog shows and how the run ends. The
 * usual path is to create a data file in a temporary folder, prepare an input, run the dialog and
 * compare counts, reports and stored records. Runs without user steps go through runContinuous(),
 * which returns an Outcome; tests that press buttons or look at widgets build the dialog
 * themselves. Tests of duplicates either import twice or put both papers in one input, so that the
 * later one meets a stored twin. init() and cleanup() reset the process-wide state around each
 * test and data row, and reader options are written before the dialog is prepared.
 */
#include "bundlepaths.h"
#include "characters.h"
#include "database.h"
#include "datafilecheck.h"
#include "datamodel.h"
#include "importfixture.h"
#include "importrun.h"
#include "indexentries.h"
#include "indexfile.h"
#include "messages.h"
#include "pluginaccess.h"
#include "settings.h"
#include "testsupport.h"
#include "textimportdialog.h"
#include "today.h"
#include "verify.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTextEdit>
#include <QTimer>

namespace
{
// The real PubMed reader from the build tree.
tagPlugin pubmedPlugin()
{
    // The path is built anew at each call, because kindFolder() is asked for the plug-in folder
    // that BundlePaths gives at that moment. A test that moves the executable folder must do so
    // before it asks for a path.
    tagPlugin plugin;
    plugin.path
        = PluginAccess::kindFolder(QStringLiteral("import")) + QStringLiteral("/libpubmed.so");
    return plugin;
}

// The tests count on its three records and on their order: the long title on mitochondrial
// signalling first, "A short note." second, and the one with "Growth of cells" last.
QString medlineFile()
{
    return TestSupport::dataPath(QStringLiteral("medline/three-records.txt"));
}

// The real reader of the given plug-in file name from the build tree.
tagPlugin importPlugin(const char* file)
{
    // This overload takes the whole file name, such as "libris.so". A string literal picks it over
    // the QString overload further down, which adds "lib" and ".so" itself, so a bare "ris"
    // literal would end in a path without either.
    tagPlugin plugin;
    plugin.path = PluginAccess::kindFolder(QStringLiteral("import")) + QLatin1Char('/')
        + QLatin1String(file);
    return plugin;
}

// A new data file indexed by authors, keywords and duplicate-check keys (made of the UID
// where a record has one, with uidKeys).
bool createDataFile(
    DataModel& model, const QString& path, bool duplicateKeys = true, bool uidKeys = false)
{
    // The order matters: the names come first, then the files are created under them, and only
    // then is the model initialized. A failed creation returns false before the last step, and the
    // callers stop there through QVERIFY.
    model.setDatabaseFileNames(path);
    // The third flag decides whether duplicate-check keys are indexed; without it isIndexed(3) is
    // false, as noDuplicateKeys() checks. The last flag makes those keys of the UID. The return
    // value 0 means success.
    if (model.createDatabase(
            { true, true, duplicateKeys, false, false, uidKeys }, QStringLiteral("test"))
        != 0)
        return false;
    model.initializeDatabase();
    return true;
}

// What a run left behind, copied out of the dialog before it is destroyed. QCOMPARE and QVERIFY
// leave the function with a plain return and so do not fit into a helper that returns a value; the
// helper collects and the tests compare.
struct Outcome {
    // The value of prepareTextImport(): 1 when the run can start, 2 for an empty input and -1 for
    // an input that cannot be read, as unreadableAndEmptyInputs() shows.
    int prepared = 0;
    // Starts at -1, which is neither QDialog::Rejected (0) nor QDialog::Accepted (1), so a run
    // that was not prepared cannot pass for a rejected one.
    int result = -1;
    int written = 0;
    // Counts records read, not stored: a test read of three records gives 3 here and 0 in written.
    int reads = 0;
    int ending = ImportRun::Running;
    QString overflowFull;
    bool cutRecordLeftOut = false;
    // Empty when the end of the input left no record out; otherwise the whole sentence with the
    // record's number and the reason.
    QString leftOut;
};

// A whole continuous or test run, the timer taking the steps.
Outcome runContinuous(DataModel& model, QString file, tagPlugin plugin, int method, int duplicates,
    QString dataFile, QString settingsFolder, bool keepQuery = false)
{
    // The strings and the plug-in are parameters taken by value, so the dialog works on copies of
    // this call. They also outlive it: the dialog gets the address of plugin, and locals are
    // destroyed before parameters.
    Outcome outcome;
    TextImportDialog dialog(
        &model, file, &plugin, TextImportDialog::PluginFile, keepQuery, nullptr);
    // The 0 before CodeUtf8 is the pause between steps in tenths of a second, so the run does not
    // wait. The last argument chooses the treatment of duplicates: 0 imports them, 1 leaves them
    // out and 2 asks.
    outcome.prepared
        = dialog.prepareTextImport(dataFile, settingsFolder, method, 0, CodeUtf8, duplicates);
    // Without a prepared run there is nothing to step through. The other fields keep their
    // defaults, so the caller sees result -1 and no records written.
    if (outcome.prepared != 1)
        return outcome;
    // The steps hang on a timer and need the event loop; this returns when the run is over, so the
    // values read below are final.
    ImportFixture::runToEnd(dialog);
    // Steps that wait for a confirmation stop the timer: none are expected here.
    outcome.result = dialog.result();
    outcome.written = dialog.finalResult();
    outcome.reads = dialog.run().readCount();
    outcome.ending = dialog.run().ending();
    outcome.overflowFull = dialog.run().overflowFullReport();
    outcome.cutRecordLeftOut = dialog.run().cutRecordLeftOut();
    outcome.leftOut = dialog.run().leftOutReport();
    return outcome;
}
} // namespace

// Qt Test runs the private slots in the order of their declaration, with init() before and
// cleanup() after each of them, and once more for each data row. A slot ending in _data fills the
// table for the slot of the same name. The tests share no data file: each creates its own in the
// fresh folder, so any of them can run alone.
class TestTextImport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void testReadThenRestart();
    void oneByOneConfirming();
    void excludeAutomatically();
    void noDuplicateKeys();
    void intervalTenths();
    void continuousEndsShowingLast();
    void formatErrorAfterRecords();
    void dataFileFull();
    void overflowFileFull();
    void cutFileLeavesItsLastRecord();
    void everyReaderTellsItsLeftOutRecord_data();
    void everyReaderTellsItsLeftOutRecord();
    void differentDoisAreNotDuplicates_data();
    void differentDoisAreNotDuplicates();
    void identifiersDecide_data();
    void identifiersDecide();
    void confirmOffersTwinByDoi();
    void identifierBeforeVolumeKeysAlike_data();
    void identifierBeforeVolumeKeysAlike();
    void twinWhateverItsNeighbour_data();
    void twinWhateverItsNeighbour();
    void earlierKeyLeavesTwinOut_data();
    void earlierKeyLeavesTwinOut();
    void codeShown_data();
    void codeShown();
    void unreadableAndEmptyInputs();
    void abortKeepsWritten();
    void fullIndexSaidWhileRunning_data();
    void fullIndexSaidWhileRunning();

private:
    // Holds the input and data files of the current test. init() hands it over to be replaced, so
    // paths taken from it are good for one test or data row only.
    std::unique_ptr<QTemporaryDir> folder;
    QString settingsFolder;
    // Requests caught by the handler of the current test, in the order they came; emptied before
    // the next one.
    QList<Messages::Request> messages;
};

// Sets the state that a test may rely on: the default plug-in folder, a fixed date, a fresh folder
// and an empty message list. It resets the plug-in folder even though formatErrorAfterRecords()
// does so itself, since a failed check leaves that test before its last line.
void TestTextImport::init()
{
    BundlePaths::setExecutableFolder(QString());
    Today::set(QDate(2026, 1, 2));
    settingsFolder = ImportFixture::useFreshFolder(folder);
    messages.clear();
    // Every request is answered with Ok at once, so a run that has something to tell does not wait
    // for a click. The handler captures this object, which is why cleanup() takes it away again.
    Messages::setHandler([this](const Messages::Request& request) {
        messages << request;
        return QMessageBox::Ok;
    });
}

// Undoes what outlasts a test function, also after a failed check, which returns early from the
// test but not from this slot. The page limit and the environment variables would otherwise reach
// the next test: with 8 pages left as the limit, a later import could run into a full index.
void TestTextImport::cleanup()
{
    IndexFile::setPageLimitForTest(0);
    Messages::setHandler(nullptr);
    Today::set(QDate());
    for (const char* name : { "VORN_FIXTURE_OPTION", "VORN_FIXTURE_ERROR_LINE" })
        qunsetenv(name);
}

// A test read goes through the whole input and stores nothing; a continuous run over the same
// input and data file then stores all three records. The duplicates are set to be confirmed in
// both runs, yet no step waits, since the data file is still empty and the three records are no
// twins of each other.
void TestTextImport::testReadThenRestart()
{
    DataModel model;
    const QString path = folder->filePath(QStringLiteral("refs.ref"));
    QVERIFY(createDataFile(model, path));
    Outcome test = runContinuous(
        model, medlineFile(), pubmedPlugin(), ImportRun::TestRead, 2, path, settingsFolder);
    QCOMPARE(test.prepared, 1);
    QCOMPARE(test.result, int(QDialog::Accepted));
    QCOMPARE(test.written, 0);
    QCOMPARE(test.reads, 3); // every record read counts
    QCOMPARE(model.recordNumber(), 0);
    Outcome restart = runContinuous(
        model, medlineFile(), pubmedPlugin(), ImportRun::Continuous, 2, path, settingsFolder, true);
    QCOMPARE(restart.result, int(QDialog::Accepted));
    QCOMPARE(restart.written, 3);
    QCOMPARE(model.recordNumber(), 3);
    // The items are cleared before the record is fetched, so what is compared below comes from the
    // file. Item 2 is the title and item 0 the date; only the form of the date is checked, because
    // Today::set() does not govern the plug-in.
    tagDataItems record;
    model.clearItems(&record, 0);
    QCOMPARE(model.getRawRecord(2, &record), 0);
    QCOMPARE(record.item[2], QStringLiteral("A short note."));
    // The plug-in dates the record with its own clock.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d\\d$"))
                .match(record.item[0])
                .hasMatch());
}

// Follows the buttons of a one-by-one import over three records that are all stored already.
// Record 1 is imported despite its twin, record 2 is neglected, and record 3 is neglected after
// its twin was shown, so the data file grows from 3 to 4.
void TestTextImport::oneByOneConfirming()
{
    DataModel model;
    const QString path = folder->filePath(QStringLiteral("refs.ref"));
    QVERIFY(createDataFile(model, path));
    QCOMPARE(runContinuous(model, medlineFile(), pubmedPlugin(), ImportRun::Continuous, 0, path,
                 settingsFolder)
                 .written,
        3);

    QString file = medlineFile();
    tagPlugin plugin = pubmedPlugin();
    TextImportDialog dialog(&model, file, &plugin, TextImportDialog::PluginFile, false, nullptr);
    QString dataFile = path;
    // Preparing already reads the first record, which is why the read number shows 1 before any
    // button was pressed.
    QCOMPARE(
        dialog.prepareTextImport(dataFile, settingsFolder, ImportRun::OneByOne, 0, CodeUtf8, 2), 1);
    // isHidden() tells whether the widget itself was hidden. It works on a dialog that is never
    // shown, where isVisible() would be false for every button.
    QVERIFY(dialog.startButton->isHidden());
    QVERIFY(!dialog.okButton->isHidden());
    QCOMPARE(dialog.readNumberEdit->text(), QStringLiteral("1"));
    // Import: the stored twin is shown and the record waits.
    dialog.nextRecord();
    QVERIFY(dialog.similarRecordShown());
    QCOMPARE(dialog.verifyLabel->text(),
        QStringLiteral("<b>The record 1 is similar to the imported record!</b>"));
    // Import again: written.
    dialog.nextRecord();
    QVERIFY(!dialog.similarRecordShown());
    QCOMPARE(dialog.finalResult(), 1);
    QCOMPARE(dialog.readNumberEdit->text(), QStringLiteral("2"));
    // Neglect the second record unseen: the third and last one comes and waits too.
    dialog.rejectData();
    QCOMPARE(dialog.readNumberEdit->text(), QStringLiteral("3"));
    // The dialog must still be open for the last record. Its result of 0 is the value before any
    // ending, and it equals QDialog::Rejected, so this line rules out an early acceptance.
    QVERIFY(dialog.isVisible() == false && dialog.result() == 0);
    dialog.nextRecord();
    QVERIFY(dialog.similarRecordShown());
    QCOMPARE(dialog.verifyLabel->text(),
        QStringLiteral("<b>The record 3 is similar to the imported record!</b>"));
    // Neglecting the last record ends the input and accepts the dialog, though the final count
    // stays at the one record written.
    dialog.rejectData();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.finalResult(), 1);
    QCOMPARE(model.recordNumber(), 4);
}

// Each of the three records meets its own stored twin and is left out. A run that writes nothing
// for this reason still ends as accepted, not as failed.
void TestTextImport::excludeAutomatically()
{
    DataModel model;
    const QString path = folder->filePath(QStringLiteral("refs.ref"));
    QVERIFY(createDataFile(model, path));
    QCOMPARE(runContinuous(model, medlineFile(), pubmedPlugin(), ImportRun::Continuous, 0, path,
                 settingsFolder)
                 .written,
        3);
    const Outcome again = runContinuous(
        model, medlineFile(), pubmedPlugin(), ImportRun::Continuous, 1, path, settingsFolder);
    QCOMPARE(again.result, int(QDialog::Accepted));
    QCOMPARE(again.written, 0);
    QCOMPARE(model.recordNumber(), 3);
}

// Without duplicate-check keys there is nothing to look a twin up in. The run then does not refuse
// to start: it reports that duplicates go unchecked and imports the three records a second time,
// although exclusion was asked for.
void TestTextImport::noDuplicateKeys()
{
    DataModel model;
    const QString path = folder->filePath(QStringLiteral("plain.ref"));
    QVERIFY(createDataFile(model, path, false));
    QVERIFY(!model.isIndexed(3));
    QCOMPARE(runContinuous(model, medlineFile(), pubmedPlugin(), ImportRun::Continuous, 0, path,
                 settingsFolder)
                 .written,
        3);
    QString file = medlineFile();
    tagPlugin plugin = pubmedPlugin();
    TextImportDialog dialog(&model, file, &plugin, TextImportDialog::PluginFile, false, nullptr);
    QString dataFile = path;
    QCOMPARE(
        dialog.prepareTextImport(dataFile, settingsFolder, ImportRun::Continuous, 0, CodeUtf8, 1),
        1);
    QVERIFY(dialog.run().duplicatesUnchecked());
    // loop() starts the timer, and QTRY_VERIFY runs the event loop until it has stopped. The count
    // is read after that, because before it the steps may not have run.
    dialog.loop();
    QTRY_VERIFY(!dialog.timer()->isActive());
    QCOMPARE(dialog.finalResult(), 3);
}

// The interval is given in tenths of a second and the timer counts milliseconds: 10 becomes 10 x
// 100 = 1000.
void TestTextImport::intervalTenths()
{
    DataModel model;
    const QString path = folder->filePath(QStringLiteral("refs.ref"));
    QVERIFY(createDataFile(model, path));
    QString file = medlineFile();
    tagPlugin plugin = pubmedPlugin();
    TextImportDialog dialog(&model, file, &plugin, TextImportDialog::PluginFile, false, nullptr);
    QString dataFile = path;
    QCOMPARE(
        dialog.prepareTextImport(dataFile, settingsFolder, ImportRun::Continuous, 10, CodeUtf8, 0),
        1);
    // isVisibleTo() asks whether the button would show if the dialog did, which fits a dialog that
    // stays closed in the test.
    QVERIFY(!dialog.okButton->isVisibleTo(&dialog));
    QCOMPARE(dialog.checkMethodEdit->text(), QStringLiteral("continuous read"));
    dialog.loop();
    QCOMPARE(dialog.timer()->interval(), 1000);
    QVERIFY(!dialog.startButton->isEnabled());
    // Stops the run while the first pause of one second is still going, so the test neither waits
    // for a step nor leaves a timer behind.
    dialog.abortImport();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TestTextImport::continuousEndsShowingLast()
{
    DataModel model;
    const QString path = folder->filePath(QStringLiteral("refs.ref"));
    QVERIFY(createDataFile(model, path));
    QString file = medlineFile();
    tagPlugin plugin = pubmedPlugin();
    TextImportDialog dialog(&model, file, &plugin, TextImportDialog::PluginFile, false, nullptr);
    QString dataFile = path;
    QCOMPARE(
        dialog.prepareTextImport(dataFile, settingsFolder, ImportRun::Continuous, 0, CodeUtf8, 0),
        1);
    dialog.loop();
    QTRY_VERIFY(!dialog.timer()->isActive());
    // Records drawn only now and then: the end still shows the last one and the counts.
    QVERIFY(dialog.recordEdit->toPlainText().contains(QStringLiteral("Growth of cells")));
    QCOMPARE(dialog.readNumberEdit->text(), QStringLiteral("3"));
    QCOMPARE(dialog.writtenNumberEdit->text(), QStringLiteral("3"));
}

void TestTextImport::formatErrorAfterRecords()
{
    // The fixture reader fails at line 5: after two records.
    QTemporaryDir bundle;
    QDir().mkpath(bundle.filePath(QStringLiteral("PlugIns/import")));
    QDir().mkpath(bundle.filePath(QStringLiteral("bin")));
    QFile::copy(QStringLiteral(VORN_FIXTURE_PLUGINS "/libfixtureimport.so"),
        bundle.filePath(QStringLiteral("PlugIns/import/libfixtureimport.so")));
    // Makes the temporary folder the bundle in which plug-ins are looked up, with PlugIns beside
    // bin. It must come before kindFolder() below, which would otherwise still name the folder of
    // the build tree.
    BundlePaths::setExecutableFolder(bundle.filePath(QStringLiteral("bin")));
    tagPlugin plugin;
    plugin.path = PluginAccess::kindFolder(QStringLiteral("import"))
        + QStringLiteral("/libfixtureimport.so");
    // The fixture reader takes its line of failure from the environment, so the variable must be
    // set before the run; cleanup() removes it.
    qputenv("VORN_FIXTURE_ERROR_LINE", "5");
    const QString input = folder->filePath(QStringLiteral("input.txt"));
    TestSupport::writeAll(input, "a\n\nb\n\nc\n\nd\n");
    DataModel model;
    const QString path = folder->filePath(QStringLiteral("refs.ref"));
    QVERIFY(createDataFile(model, path));
    const Outcome outcome
        = runContinuous(model, input, plugin, ImportRun::Continuous, 0, path, settingsFolder);
    QCOMPARE(outcome.result, int(QDialog::Rejected));
    QCOMPARE(outcome.ending, int(ImportRun::InputFailed));
    QCOMPARE(outcome.written, 2);
    QCOMPARE(model.recordNumber(), 2);
    BundlePaths::setExecutableFolder(QString());
}

// The data file holds one record and is allowed two. The first imported record takes the last
// place, the second finds none, and the run ends as rejected with one record written.
void TestTextImport::dataFileFull()
{
    const QString path = folder->filePath(QStringLiteral("small.ref"));
    {
        // The block ends the life of the model, so that no open model stands between the test and
        // the file when its header is changed from outside.
        DataModel model;
        QVERIFY(createDataFile(model, path));
        tagDataItems record;
        model.clearItems(&record, 0);
        record.item[2] = QStringLiteral("Stored before");
        record.modifiedItems = StoredItemMask;
        QCOMPARE(model.putRecord(1, &record), 1);
    }
    // The header allows two records: one more fits.
    QFile ref(path);
    QVERIFY(ref.open(QIODevice::ReadWrite));
    ref.seek(10);
    // The number 2 in two bytes, the low one first. The length is given because the second byte is
    // zero, at which a QByteArray made of the bare literal would end.
    ref.write(QByteArray("\x02\x00", 2));
    ref.close();
    DataModel model;
    model.setDatabaseFileNames(path);
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    model.initializeDatabase();
    const Outcome outcome = runContinuous(
        model, medlineFile(), pubmedPlugin(), ImportRun::Continuous, 0, path, settingsFolder);
    QCOMPARE(outcome.result, int(QDialog::Rejected));
    QCOMPARE(outcome.ending, int(ImportRun::DataFileFull));
    QCOMPARE(outcome.written, 1);
    QCOMPARE(model.recordNumber(), 2);
    // Closed first, so that the second model reads the finished files from the disk and not the
    // state of the model that wrote them.
    model.closeDatabase();
    // The file stays sound.
    DataModel check;
    check.setDatabaseFileNames(path);
    QCOMPARE(check.openDatabase(QIODevice::ReadOnly), 0);
    check.initializeDatabase();
    QCOMPARE(check.recordNumber(), 2);
    tagDataItems record;
    check.clearItems(&record, 0);
    // Record 1 was stored before the import, so record 2 is the first one of the input; its long
    // title must have arrived whole.
    QCOMPARE(check.getRawRecord(2, &record), 0);
    QCOMPARE(record.item[2],
        QString::fromLatin1("Mitochondrial signalling in the heart: a study of calcium transport "
                            "across inner membranes in adult rat cardiomyocytes."));
}

namespace
{
// One MEDLINE record; a long abstract needs overflow records.
QByteArray medlineRecord(
    const QByteArray& pmid, const QByteArray& title, const QByteArray& doi, int abstractLength = 20)
{
    // Author, year, journal, volume and pages are the same in every record, so two of them differ
    // only in the PMID, title, DOI and length of the abstract given here. The default of 20
    // letters makes a short record. The blank line added at the end separates it from the next
    // one.
    QByteArray text = "PMID- " + pmid + "\r\nTI  - " + title + "\r\nAB  - "
        + QByteArray(abstractLength, 'a') + "\r\nAU  - Tolvan JD\r\nDP  - 2019\r\n"
        + "TA  - Proc Meet\r\nVI  - 12\r\nPG  - 100-9\r\n";
    if (!doi.isEmpty())
        text += "AID - " + doi + " [doi]\r\n";
    return text + "\r\n";
}
} // namespace

// The record that does not fit is the third, with an abstract of 8000 letters. Records 1 and 2
// need no more room than there is and are stored; record 4 would be short enough too, but the run
// has stopped before it.
void TestTextImport::overflowFileFull()
{
    const QString path = folder->filePath(QStringLiteral("small.ref"));
    {
        DataModel model;
        QVERIFY(createDataFile(model, path));
    }
    // The overflow file allows two records: a record that needs more stops the run.
    const QString ovf = folder->filePath(QStringLiteral("small.ovf"));
    // Only the overflow file is limited, in the same place and form as the data file in
    // dataFileFull(). Both cases end as DataFileFull, and overflowFullReport() is what tells them
    // apart.
    QFile file(ovf);
    QVERIFY(file.open(QIODevice::ReadWrite));
    file.seek(10);
    file.write(QByteArray("\x02\x00", 2));
    file.close();
    const QString input = folder->filePath(QStringLiteral("long.txt"));
    TestSupport::writeAll(input,
        medlineRecord("1", "Short one", "") + medlineRecord("2", "Short two", "")
            + medlineRecord("3", "Long three", "", 8000) + medlineRecord("4", "Short four", ""));
    DataModel model;
    model.setDatabaseFileNames(path);
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    model.initializeDatabase();
    const Outcome outcome = runContinuous(
        model, input, pubmedPlugin(), ImportRun::Continuous, 0, path, settingsFolder);
    QCOMPARE(outcome.ending, int(ImportRun::DataFileFull));
    QCOMPARE(outcome.written, 2);
    QCOMPARE(model.recordNumber(), 2);
    // Told as the full overflow file it is, naming the record and what helps.
    QVERIFY2(outcome.overflowFull.startsWith(QStringLiteral(
                 "The data file is full: its overflow file has no place left for the long "
                 "items of record 3 (Tolvan JD, \"Long three\")")),
        qPrintable(outcome.overflowFull));
    QVERIFY(outcome.overflowFull.contains(QStringLiteral("or a new data file")));
}

// A file cut inside a character imports its whole records and leaves the cut last one.
void TestTextImport::cutFileLeavesItsLastRecord()
{
    const QString path = folder->filePath(QStringLiteral("cut.ref"));
    DataModel model;
    QVERIFY(createDataFile(model, path));
    const QString input = folder->filePath(QStringLiteral("cut.txt"));
    // The byte C3 opens a two-byte character in UTF-8 and here the input ends with it. Record 1
    // holds the same byte with its second half, which shows that whole characters are still read
    // correctly in a file with a broken end.
    TestSupport::writeAll(input,
        medlineRecord("1", "Caf\xC3\xA9 one", "") + medlineRecord("2", "Short two", "")
            + "PMID- 3\r\nTI  - Na\xC3");
    const Outcome outcome = runContinuous(
        model, input, pubmedPlugin(), ImportRun::Continuous, 0, path, settingsFolder);
    // A cut file is no failure of the run: it ends as accepted, and the flag below is what tells
    // of the missing record.
    QCOMPARE(outcome.result, int(QDialog::Accepted));
    QCOMPARE(outcome.written, 2);
    QVERIFY(outcome.cutRecordLeftOut);
    QCOMPARE(model.recordNumber(), 2);
    tagDataItems record;
    model.clearItems(&record, 0);
    QCOMPARE(model.getRawRecord(1, &record), 0);
    QCOMPARE(record.item[2], QString::fromUtf8("Caf\xC3\xA9 one"));
}

namespace
{
// Takes the bare name, such as "ris" for libris.so, as the data table gives it. It is chosen for a
// QString argument; a literal or constData() goes to the overload for whole file names.
tagPlugin importPlugin(const QString& name)
{
    tagPlugin plugin;
    plugin.path = PluginAccess::kindFolder(QStringLiteral("import")) + QStringLiteral("/lib") + name
        + QStringLiteral(".so");
    return plugin;
}

QByteArray risRecord(const QByteArray& title, bool ended = true)
{
    // With ended set to false the closing "ER  - " line is missing, together with the blank line
    // after it, as at the end of a file that stops too early.
    return "TY  - JOUR\nAU  - Tolvan, JD\nTI  - " + title + "\nJO  - Proc Meet\nPY  - 2019\n"
        + (ended ? "ER  - \n\n" : "");
}
} // namespace

void TestTextImport::everyReaderTellsItsLeftOutRecord_data()
{
    QTest::addColumn<QString>("plugin");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("written");
    QTest::addColumn<QString>("said"); // empty: nothing left out
    // Shared by all rows cut inside a character. Each of them has two whole records before the
    // cut, so the number named is 3 whatever the reader.
    const QString cut = QStringLiteral(
        "The file ends inside a character: it was cut short (a download that did not finish?). "
        "Its last record (record 3 of the file), cut with it, was not imported.");
    QTest::newRow("PubMed cut inside a character") << "pubmed"
                                                   << medlineRecord("1", "Caf\xC3\xA9 one", "")
            + medlineRecord("2", "Two", "") + "PMID- 3\r\nTI  - Na\xC3"
                                                   << 2 << cut;
    const QByteArray ris = risRecord("Caf\xC3\xA9 one") + risRecord("Two");
    QTest::newRow("RIS cut inside a character")
        << "ris" << ris + "TY  - JOUR\nAU  - Tolvan, JD\nTI  - Na\xC3" << 2 << cut;
    QTest::newRow("Scholar cut inside a character")
        << "google" << ris + "TY  - JOUR\nAU  - Tolvan, JD\nTI  - Na\xC3" << 2 << cut;
    QTest::newRow("RIS whole") << "ris" << ris << 2 << QString();
    // Here no character is broken; the record just lacks its closing line. The reason told is
    // therefore another one, and it names the line in the form of the format: "ER  -" for RIS and
    // "ER" for Web of Science. Qt Test turns a plain literal in a row into a QString, which fits
    // the column.
    QTest::newRow("RIS without its last ER")
        << "ris" << ris + risRecord("Three", false) << 2
        << "The last record of the file (record 3) was not imported: it lacks its \"ER  -\" line.";
    // The header line and two finished records; the rows below append the end to be tested. The
    // row for a whole file adds the closing "EF" line and expects no report.
    const QByteArray wos = "FN Web of Science\nPT J\nTI Caf\xC3\xA9 one\nSO PLOS ONE\nER\n\n"
                           "PT J\nTI Two\nSO PLOS ONE\nER\n\n";
    QTest::newRow("Web of Science without its last ER")
        << "webofscience" << wos + "PT J\nTI Three\nSO PLOS PATHOGENS\nDI 10.1/x\nVL 3\n"
        << 2
        << "The last record of the file (record 3) was not imported: it lacks its \"ER\" line.";
    QTest::newRow("Web of Science cut inside a character")
        << "webofscience" << wos + "PT J\nTI Na\xC3" << 2 << cut;
    QTest::newRow("Web of Science whole") << "webofscience" << wos + "EF\n" << 2 << QString();
}

// Whatever the reader, a record the end of the input left out is named, with its reason;
// the records before it are stored.
void TestTextImport::everyReaderTellsItsLeftOutRecord()
{
    QFETCH(QString, plugin);
    QFETCH(QByteArray, bytes);
    QFETCH(int, written);
    QFETCH(QString, said);
    const QString path = folder->filePath(QStringLiteral("left.ref"));
    DataModel model;
    QVERIFY(createDataFile(model, path));
    const QString input = folder->filePath(QStringLiteral("left.txt"));
    TestSupport::writeAll(input, bytes);
    const Outcome outcome = runContinuous(
        model, input, importPlugin(plugin), ImportRun::Continuous, 0, path, settingsFolder);
    QCOMPARE(outcome.prepared, 1);
    QCOMPARE(outcome.written, written);
    QCOMPARE(model.recordNumber(), written);
    // Compares the whole sentence, so a whole input must give an empty report, not just a
    // different one.
    QCOMPARE(outcome.leftOut, said);
}

// Every row has two records with alike keys, and "written" counts both: 2 means they were kept
// apart, 1 that the second was left out. A DOI on one side only contradicts nothing, so the key
// decides and the second record goes. The DOIs ending in a.11 and A.11 count as the same, as case
// does not matter in them.
void TestTextImport::differentDoisAreNotDuplicates_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<QByteArray>("secondPmid");
    QTest::addColumn<QByteArray>("firstDoi");
    QTest::addColumn<QByteArray>("secondDoi");
    QTest::addColumn<int>("written");
    const QByteArray doi11("10.1000/a.11");
    QTest::newRow("different DOIs")
        << 0x4 << QByteArray("1") << doi11 << QByteArray("10.1000/a.6") << 2;
    QTest::newRow("the same DOI") << 0x4 << QByteArray("1") << doi11 << QByteArray("10.1000/A.11")
                                  << 1;
    QTest::newRow("one DOI only") << 0x4 << QByteArray("1") << doi11 << QByteArray() << 1;
    QTest::newRow("no DOI") << 0x4 << QByteArray("1") << QByteArray() << QByteArray() << 1;
    QTest::newRow("different UIDs") << 0x10 << QByteArray("2") << QByteArray() << QByteArray() << 2;
    QTest::newRow("the same UID") << 0x10 << QByteArray("1") << QByteArray() << QByteArray() << 1;
}

void TestTextImport::differentDoisAreNotDuplicates()
{
    QFETCH(int, bits);
    QFETCH(QByteArray, secondPmid);
    QFETCH(QByteArray, firstDoi);
    QFETCH(QByteArray, secondDoi);
    QFETCH(int, written);
    // Same first author, year and first ten title characters: alike but for the DOI.
    const QString input = folder->filePath(QStringLiteral("two.txt"));
    // Both records stand in one input, so the second has to be compared with a record stored
    // earlier in the same run. The titles share "Proceeding", their first ten characters, and part
    // only at "11th" and "6th".
    TestSupport::writeAll(input,
        medlineRecord("1", "Proceedings of the 11th meeting", firstDoi)
            + medlineRecord(secondPmid, "Proceedings of the 6th meeting", secondDoi));
    DataModel model;
    const QString path = folder->filePath(QStringLiteral("refs.ref"));
    QVERIFY(createDataFile(model, path));
    // PubMed options: 0x4 puts the DOI into the source, 0x10 the PMID into the UID.
    Settings().write(QStringLiteral("import/plugin"), QStringLiteral("libpubmed"), bits);
    const Outcome outcome = runContinuous(
        model, input, pubmedPlugin(), ImportRun::Continuous, 1, path, settingsFolder);
    QCOMPARE(outcome.result, int(QDialog::Accepted));
    QCOMPARE(outcome.written, written);
}

namespace
{
// One paper as PubMed and Web of Science export it: the PMID and the accession number as
// UIDs, the title and authors written a little differently, the DOIs equal.
const QByteArray pubmedPaper = "PMID- 31910123\r\n"
                               "TI  - Falls prevention among older adults living alone: a "
                               "cluster\r\n"
                               "      randomised trial.\r\n"
                               "FAU - Tolvan, Ann\r\nAU  - Tolvan A\r\n"
                               "FAU - Berg, Carl Johan\r\nAU  - Berg CJ\r\n"
                               "DP  - 2020 Jan 8\r\nTA  - PLoS Med\r\nVI  - 17\r\nIP  - 1\r\n"
                               "PG  - e1003002\r\n"
                               "LID - 10.1371/journal.pmed.1003002 [doi]\r\n"
                               "AID - 10.1371/journal.pmed.1003002 [doi]\r\n"
                               "SO  - PLoS Med. 2020 Jan 8;17(1):e1003002.\r\n\r\n";

// Read from the data folder when a row is built. It carries the DOI of pubmedPaper, which is all
// that the tests need the two to share.
QByteArray wosPaper()
{
    return TestSupport::readAll(TestSupport::dataPath(QStringLiteral("wos/peer-review-dois.txt")));
}

// A RIS record whose ID is the export's serial number.
QByteArray risPaper(const QByteArray& id, const QByteArray& doi,
    const QByteArray& title = "Harbour trade in the northern isles")
{
    // Only the ID, the DOI and the title vary. Author, year, journal, volume and pages are
    // constant, so two calls with the default title make papers that differ in their identifiers
    // alone.
    QByteArray text = "TY  - JOUR\r\nID  - " + id + "\r\nAU  - Tolvan, A\r\nTI  - " + title
        + "\r\nPY  - 2019\r\nJO  - Journal of Northern Studies\r\nVL  - 12\r\nSP  - 100\r\n"
          "EP  - 109\r\n";
    if (!doi.isEmpty())
        text += "DO  - " + doi + "\r\n";
    return text + "ER  - \r\n\r\n";
}
} // namespace

// Automatic exclusion: equal DOIs are one work whatever the UIDs and other keys, DOIs that
// differ are two, and UIDs decide only between records without DOIs.
void TestTextImport::identifiersDecide_data()
{
    QTest::addColumn<QByteArray>("firstPlugin");
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("secondPlugin");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<bool>("uidKeys");
    QTest::addColumn<int>("records");
    const QByteArray pubmed("libpubmed.so");
    const QByteArray wos("libwebofscience.so");
    const QByteArray ris("libris.so");
    // Runs each case twice, with the duplicate-check keys made of the source and of the UID: the
    // verdict must not depend on how the data file was indexed. The words added to the row names
    // tell the two passes apart in the test output.
    for (const bool uidKeys : { false, true }) {
        const char* const keys = uidKeys ? ", keys of UIDs" : ", keys of sources";
        QTest::addRow("PubMed then Web of Science: same DOI, different UIDs%s", keys)
            << pubmed << pubmedPaper << wos << wosPaper() << uidKeys << 1;
        // The second DOI is written as a web address and in capitals. Both must be taken off
        // before the comparison, or these two would pass as different works.
        QTest::addRow("two RIS exports: same DOI, different serial IDs%s", keys)
            << ris << risPaper("1", "10.1000/jns.2019.12") << ris
            << risPaper("17", "https://doi.org/10.1000/JNS.2019.12") << uidKeys << 1;
        // The serial IDs are equal on purpose: the differing DOIs must outweigh them.
        QTest::addRow("different DOIs%s", keys)
            << ris << risPaper("1", "10.1000/jns.2019.12") << ris
            << risPaper("1", "10.1000/jns.2019.13") << uidKeys << 2;
        QTest::addRow("no DOI, different UIDs%s", keys)
            << ris << risPaper("1", "") << ris << risPaper("17", "") << uidKeys << 2;
        QTest::addRow("no DOIs, equal UIDs%s", keys)
            << ris << risPaper("17", "") << ris << risPaper("17", "") << uidKeys << 1;
    }
    // Both records have the ID 1, so with keys of UIDs they fall on the same key. The titles
    // differ, though, and an equal serial number alone must not make them twins, so two records
    // remain.
    QTest::newRow("no DOIs, equal serial IDs of different papers")
        << ris << risPaper("1", "") << ris << risPaper("1", "", "Boats and their builders") << true
        << 2;
}

void TestTextImport::identifiersDecide()
{
    QFETCH(QByteArray, firstPlugin);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, secondPlugin);
    QFETCH(QByteArray, second);
    QFETCH(bool, uidKeys);
    QFETCH(int, records);
    // DOIs and UIDs into the records: PubMed 0x4 and 0x10, Web of Science 0x4 and 0x8.
    Settings().write(QStringLiteral("import/plugin"), QStringLiteral("libpubmed"), 0x14);
    Settings().write(QStringLiteral("import/plugin"), QStringLiteral("libwebofscience"), 0xC);
    DataModel model;
    const QString path = folder->filePath(QStringLiteral("refs.ref"));
    QVERIFY(createDataFile(model, path, true, uidKeys));
    const QString firstFile = folder->filePath(QStringLiteral("first.txt"));
    const QString secondFile = folder->filePath(QStringLiteral("second.txt"));
    TestSupport::writeAll(firstFile, first);
    TestSupport::writeAll(secondFile, second);
    QCOMPARE(runContinuous(model, firstFile, importPlugin(firstPlugin.constData()),
                 ImportRun::Continuous, 0, path, settingsFolder)
                 .written,
        1);
    const Outcome outcome = runContinuous(model, secondFile, importPlugin(secondPlugin.constData()),
        ImportRun::Continuous, 1, path, settingsFolder);
    QCOMPARE(outcome.result, int(QDialog::Accepted));
    // The first run has stored one record, so the second adds the rest: with 1 expected in all it
    // writes 0, with 2 it writes 1.
    QCOMPARE(outcome.written, records - 1);
    QCOMPARE(model.recordNumber(), records);
}

namespace
{
// An article-number journal's RIS record: a volume and issue but no pages.
QByteArray risWithoutPages(const QByteArray& doi)
{
    // Carries no ID either. With the DOI on one side only, no identifier can decide between two of
    // these, and their keys have to match.
    QByteArray text = "TY  - JOUR\r\nAU  - Tolvan, A\r\nTI  - Harbour trade in the northern "
                      "isles\r\nPY  - 2018\r\nJO  - PLOS NEGLECTED TROPICAL DISEASES\r\n"
                      "VL  - 12\r\nIS  - 1\r\n";
    if (!doi.isEmpty())
        text += "DO  - " + doi + "\r\n";
    return text + "ER  - \r\n\r\n";
}
} // namespace

void TestTextImport::identifierBeforeVolumeKeysAlike_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    const QByteArray withDoi = risWithoutPages("10.1371/journal.pntd.0006111");
    const QByteArray without = risWithoutPages("");
    QTest::newRow("DOI first") << withDoi << without;
    QTest::newRow("DOI second") << without << withDoi;
}

// The same paper with and without a DOI before its volume, neither with pages: one key,
// so that automatic exclusion leaves the second out, whichever comes first.
void TestTextImport::identifierBeforeVolumeKeysAlike()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    DataModel model;
    const QString path = folder->filePath(QStringLiteral("refs.ref"));
    QVERIFY(createDataFile(model, path));
    const QString firstFile = folder->filePath(QStringLiteral("first.ris"));
    const QString secondFile = folder->filePath(QStringLiteral("second.ris"));
    TestSupport::writeAll(firstFile, first);
    TestSupport::writeAll(secondFile, second);
    QCOMPARE(runContinuous(model, firstFile, importPlugin("libris.so"), ImportRun::Continuous, 0,
                 path, settingsFolder)
                 .written,
        1);
    // Excludes duplicates. If the DOI ahead of the volume got into the key, the two keys would
    // differ and this run would write a second copy.
    const Outcome outcome = runContinuous(model, secondFile, importPlugin("libris.so"),
        ImportRun::Continuous, 1, path, settingsFolder);
    QCOMPARE(outcome.result, int(QDialog::Accepted));
    QCOMPARE(outcome.written, 0);
    QCOMPARE(model.recordNumber(), 1);
}

namespace
{
// A RIS record without volume or pages: its duplicate-check key is made of its journal.
QByteArray risMeeting(const QByteArray& authors, const QByteArray& title, const QByteArray& journal,
    const QByteArray& doi = QByteArray())
{
    QByteArray text = "TY  - JOUR\r\n";
    // Authors are parted at semicolons, because a comma belongs to the name: "Smith, J; Doe, K"
    // gives the lines "Smith, J" and "Doe, K". The trimming removes the blank after the semicolon.
    for (const QByteArray& author : authors.split(';'))
        text += "AU  - " + author.trimmed() + "\r\n";
    text += "TI  - " + title + "\r\nPY  - 2018\r\nJO  - " + journal + "\r\n";
    if (!doi.isEmpty())
        text += "DO  - " + doi + "\r\n";
    return text + "ER  - \r\n\r\n";
}
} // namespace

void TestTextImport::twinWhateverItsNeighbour_data()
{
    QTest::addColumn<QByteArray>("neighbourJournal");
    QTest::addColumn<bool>("neighbourFirst");
    const QByteArray journal = "Abstracts of the Annual Meeting of the Society";
    const struct {
        const char* name;
        QByteArray journal;
    } shapes[] = { { "in capitals", journal.toUpper() }, { "in small letters", journal.toLower() },
        { "alike", journal },
        { "in full width", "\xef\xbc\xa1\xef\xbd\x82\xef\xbd\x93 of the Annual" } };
    // Four forms of the journal, each with the neighbour before and after the paper, make eight
    // rows. The position counts because the search must not stop at the first entry with a similar
    // key when that one is not the twin.
    for (const auto& shape : shapes) {
        for (bool first : { true, false })
            QTest::addRow("journal %s, neighbour %s", shape.name, first ? "first" : "after")
                << shape.journal << first;
    }
}

// An unrelated paper whose key differs from the twin's in case only shares its run of the
// index, stored before or after it: automatic exclusion leaves the twin out all the same.
void TestTextImport::twinWhateverItsNeighbour()
{
    QFETCH(QByteArray, neighbourJournal);
    QFETCH(bool, neighbourFirst);
    // The paper and its neighbour share the year and, but for its form, the journal of which the
    // key is made. They differ in authors and title, which is what has to tell them apart.
    const QByteArray paper = risMeeting("Smith, J; Doe, K", "Cell growth in the meeting",
        "Abstracts of the Annual Meeting of the Society");
    const QByteArray neighbour
        = risMeeting("Tanaka, H; Ito, K", "Another study of the meeting", neighbourJournal);
    DataModel model;
    const QString path = folder->filePath(QStringLiteral("refs.ref"));
    QVERIFY(createDataFile(model, path));
    const QString both = folder->filePath(QStringLiteral("both.ris"));
    const QString again = folder->filePath(QStringLiteral("again.ris"));
    TestSupport::writeAll(both, neighbourFirst ? neighbour + paper : paper + neighbour);
    TestSupport::writeAll(again, paper);
    // Duplicates are imported without a check here, so the neighbour and the paper are both stored
    // whatever their keys; the second run alone puts the exclusion to the test.
    QCOMPARE(runContinuous(model, both, importPlugin("libris.so"), ImportRun::Continuous, 0, path,
                 settingsFolder)
                 .written,
        2);
    const Outcome outcome = runContinuous(
        model, again, importPlugin("libris.so"), ImportRun::Continuous, 1, path, settingsFolder);
    QCOMPARE(outcome.result, int(QDialog::Accepted));
    QCOMPARE(outcome.written, 0);
    QCOMPARE(model.recordNumber(), 2);
}

void TestTextImport::earlierKeyLeavesTwinOut_data()
{
    QTest::addColumn<QByteArray>("arrivingDoi");
    QTest::addColumn<QByteArray>("arrivingJournal");
    QTest::newRow("with the DOI") << QByteArray("10.1371/journal.pntd.0006111")
                                  << QByteArray("PLOS NEGLECTED TROPICAL DISEASES");
    QTest::newRow("without the DOI")
        << QByteArray() << QByteArray("PLOS NEGLECTED TROPICAL DISEASES");
    QTest::newRow("without the DOI, other case")
        << QByteArray() << QByteArray("Plos Neglected Tropical Diseases");
}

// A set whose index the build before wrote files the paper with its DOI before the volume
// under the key that build made: the paper arriving again, with or without the DOI, is left
// out.
void TestTextImport::earlierKeyLeavesTwinOut()
{
    QFETCH(QByteArray, arrivingDoi);
    QFETCH(QByteArray, arrivingJournal);
    const auto paper = [](const QByteArray& journal, const QByteArray& doi) {
        return "TY  - JOUR\r\nAU  - Wu, F\r\nAU  - Li, G\r\nTI  - Dengue in children of "
               "Asia\r\nPY  - 2018\r\nJO  - "
            + journal + "\r\nVL  - 12\r\nIS  - 1\r\n"
            + (doi.isEmpty() ? QByteArray() : "DO  - " + doi + "\r\n") + "ER  - \r\n\r\n";
    };
    DataModel model;
    const QString path = folder->filePath(QStringLiteral("refs.ref"));
    QVERIFY(createDataFile(model, path));
    const QString first = folder->filePath(QStringLiteral("first.ris"));
    // Record 1 is the paper with its DOI. Record 2 is an unrelated one from the same journal in
    // another case, without volume and pages, so that the twin is not the only entry of this
    // journal in the index.
    TestSupport::writeAll(first,
        paper("PLOS NEGLECTED TROPICAL DISEASES", "10.1371/journal.pntd.0006111")
            + risMeeting("Abe, K", "Malaria in adults", "Plos Neglected Tropical Diseases"));
    QCOMPARE(runContinuous(model, first, importPlugin("libris.so"), ImportRun::Continuous, 0, path,
                 settingsFolder)
                 .written,
        2);
    // Filed as the build before filed it.
    tagDataItems stored;
    model.clearItems(&stored, 0);
    QCOMPARE(model.getRawRecord(1, &stored), 0);
    // Both keys are cut to the same length, taken from the model, so that they match entries of
    // this index; an uncut key could miss the entry it is to replace.
    const int length = model.indexKeylen() - 1;
    const QString earlier = cutIndexKey(earlierVerifyKey(&stored, length, false), length);
    // An empty earlier key would mean that there is nothing to file the record under, and the
    // check at the end would prove nothing about such data files.
    QVERIFY(!earlier.isEmpty());
    // Files record 1 under the earlier key in place of the present one. From here on, a search by
    // the present key alone does not find the paper.
    QCOMPARE(model.database()->putKeywords(
                 { earlier }, { cutIndexKey(makeVerify(&stored, length, false), length) }, 1),
        0);
    // Closing and opening again makes the import work on the index as it stands in the file, as
    // with a data file from an earlier session.
    model.closeDatabase();
    model.setDatabaseFileNames(path);
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    model.initializeDatabase();

    const QString again = folder->filePath(QStringLiteral("again.ris"));
    TestSupport::writeAll(again, paper(arrivingJournal, arrivingDoi));
    const Outcome outcome = runContinuous(
        model, again, importPlugin("libris.so"), ImportRun::Continuous, 1, path, settingsFolder);
    QCOMPARE(outcome.result, int(QDialog::Accepted));
    QCOMPARE(outcome.written, 0);
    QCOMPARE(model.recordNumber(), 2);
}

// "Confirm" offers the stored twin of the same DOI, though its UID and key differ.
void TestTextImport::confirmOffersTwinByDoi()
{
    // 0x14 is 0x10 + 0x4 and 0xC is 0x8 + 0x4: both readers put the UID and the DOI into their
    // records. The options are written before the first dialog is prepared.
    Settings().write(QStringLiteral("import/plugin"), QStringLiteral("libpubmed"), 0x14);
    Settings().write(QStringLiteral("import/plugin"), QStringLiteral("libwebofscience"), 0xC);
    DataModel model;
    const QString path = folder->filePath(QStringLiteral("refs.ref"));
    QVERIFY(createDataFile(model, path, true, true));
    // Another paper first, so that the twin is not the first record.
    const QString risFile = folder->filePath(QStringLiteral("ris.txt"));
    TestSupport::writeAll(risFile, risPaper("3", ""));
    QCOMPARE(runContinuous(model, risFile, importPlugin("libris.so"), ImportRun::Continuous, 0,
                 path, settingsFolder)
                 .written,
        1);
    const QString pubmedFile = folder->filePath(QStringLiteral("pubmed.txt"));
    TestSupport::writeAll(pubmedFile, pubmedPaper);
    QCOMPARE(runContinuous(model, pubmedFile, importPlugin("libpubmed.so"), ImportRun::Continuous,
                 0, path, settingsFolder)
                 .written,
        1);
    QString file = folder->filePath(QStringLiteral("wos.txt"));
    TestSupport::writeAll(file, wosPaper());
    tagPlugin plugin = importPlugin("libwebofscience.so");
    TextImportDialog dialog(&model, file, &plugin, TextImportDialog::PluginFile, false, nullptr);
    QString dataFile = path;
    QCOMPARE(
        dialog.prepareTextImport(dataFile, settingsFolder, ImportRun::OneByOne, 0, CodeUtf8, 2), 1);
    // Asks to import the record just read. The keys are made of UIDs, a PMID on one side and an
    // accession number on the other, so a search by key would not lead to the twin; the DOI has
    // to.
    dialog.nextRecord();
    QVERIFY(dialog.similarRecordShown());
    // The number must be 2, since the paper from the RIS file is record 1. A report that just
    // named the first record would fail here.
    QCOMPARE(dialog.verifyLabel->text(),
        QStringLiteral("<b>The record 2 is similar to the imported record!</b>"));
    QVERIFY(
        dialog.verifyEdit->toPlainText().contains(QLatin1String("10.1371/journal.pmed.1003002")));
    // Neglect: the twin stays alone.
    dialog.rejectData();
    QCOMPARE(dialog.finalResult(), 0);
    QCOMPARE(model.recordNumber(), 2);
}

void TestTextImport::codeShown_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("author");
    QTest::newRow("UTF-8 without mark")
        << QByteArray("AU  - Caf\xC3\xA9 A\r\nTI  - T\r\n\r\n") << QStringLiteral("UTF-8")
        << QString::fromUtf8("Caf\xC3\xA9 A");
    // The literal is split after the mark because a hexadecimal escape takes in every hex digit
    // that follows: joined to "AU", the "A" would become part of the last escape.
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF"
                                              "AU  - Caf\xC3\xA9 A\r\n\r\n")
                                << QStringLiteral("UTF-8 (with BOM)")
                                << QString::fromUtf8("Caf\xC3\xA9 A");
    // The codec makes the Shift-JIS bytes at run time, so the source can hold the name as readable
    // text.
    QTest::newRow("Shift-JIS") << QTextCodec::codecForName("Shift_JIS")
                                      ->fromUnicode(QStringLiteral("AU  - 山田 太郎\r\n\r\n"))
                               << QStringLiteral("Shift-JIS") << QStringLiteral("山田 太郎");
}

void TestTextImport::codeShown()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QFETCH(QString, author);
    const QString input = folder->filePath(QStringLiteral("coded.txt"));
    TestSupport::writeAll(input, bytes);
    DataModel model;
    const QString path = folder->filePath(QStringLiteral("refs.ref"));
    QVERIFY(createDataFile(model, path));
    QString file = input;
    tagPlugin plugin = pubmedPlugin();
    TextImportDialog dialog(&model, file, &plugin, TextImportDialog::PluginFile, false, nullptr);
    QString dataFile = path;
    // Shift-JIS is passed as the code although two of the rows are UTF-8: what the file itself
    // shows must win over the code handed in. The third row checks that Shift-JIS is still used
    // where it fits.
    QCOMPARE(
        dialog.prepareTextImport(dataFile, settingsFolder, ImportRun::TestRead, 0, CodeShiftJis, 0),
        1);
    QCOMPARE(dialog.characterCodeEdit->text(), shown);
    QVERIFY(dialog.characterCodeEdit->isVisibleTo(&dialog));
    // Preparing has already read the first record, so it can be looked at without a step. Item 1
    // holds the authors; a wrong code would garble the name here even if the label were right.
    QCOMPARE(dialog.run().pending().item[1], author);
}

// An empty file and one that cannot be read are told apart, 2 against -1, and a folder in place of
// a file counts as unreadable. None of them starts a run, and the data file stays empty.
void TestTextImport::unreadableAndEmptyInputs()
{
    DataModel model;
    const QString path = folder->filePath(QStringLiteral("refs.ref"));
    QVERIFY(createDataFile(model, path));
    const QString empty = folder->filePath(QStringLiteral("empty.txt"));
    TestSupport::writeAll(empty, "");
    QCOMPARE(
        runContinuous(model, empty, pubmedPlugin(), ImportRun::Continuous, 0, path, settingsFolder)
            .prepared,
        2);
    Outcome missing = runContinuous(model, folder->filePath(QStringLiteral("missing.txt")),
        pubmedPlugin(), ImportRun::Continuous, 0, path, settingsFolder);
    QCOMPARE(missing.prepared, -1);
    Outcome directory = runContinuous(
        model, folder->path(), pubmedPlugin(), ImportRun::Continuous, 0, path, settingsFolder);
    QCOMPARE(directory.prepared, -1);
    QCOMPARE(model.recordNumber(), 0);
}

void TestTextImport::abortKeepsWritten()
{
    DataModel model;
    const QString path = folder->filePath(QStringLiteral("refs.ref"));
    QVERIFY(createDataFile(model, path));
    QString file = medlineFile();
    tagPlugin plugin = pubmedPlugin();
    TextImportDialog dialog(&model, file, &plugin, TextImportDialog::PluginFile, false, nullptr);
    QString dataFile = path;
    QCOMPARE(
        dialog.prepareTextImport(dataFile, settingsFolder, ImportRun::OneByOne, 0, CodeUtf8, 0), 1);
    // With duplicates set to 0 no twin is looked for, so one call writes the record at once. The
    // abort then meets a run with one record stored and the next one waiting.
    dialog.nextRecord();
    QCOMPARE(dialog.finalResult(), 1);
    dialog.abortImport();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(dialog.run().ending(), ImportRun::Aborted);
    QCOMPARE(model.recordNumber(), 1);
}

// The moc file is included because a class with Q_OBJECT is defined in this source file itself.
// The last two slots may follow below, as they are declared in the class.
VORN_TEST_MAIN(TestTextImport)
#include "tst_textimport.moc"

// Once the index is full the run goes on storing records and says so while it runs; at
// its end it knows how many records lack index entries and from which one on.
void TestTextImport::fullIndexSaidWhileRunning_data()
{
    QTest::addColumn<int>("duplicates");
    // Both ways must go on storing; excluding also looks into the index for each record, so it
    // meets the full index when searching and not just when adding.
    QTest::newRow("just import") << int(ImportRun::JustImport);
    QTest::newRow("excluding duplicates") << int(ImportRun::Exclude);
}

void TestTextImport::fullIndexSaidWhileRunning()
{
    QFETCH(int, duplicates);
    const int count = 40;
    QByteArray text;
    // The number goes into the authors, the volume and the terms, so that every record brings new
    // keys. Record 7, for example, adds "Author7 A", "Other7 B" and "Term7 a" to "Term7 c". Shared
    // keys would fill the index more slowly, and no record is a twin of another, so excluding
    // drops none.
    for (int i = 1; i <= count; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "PMID- " + QByteArray::number(1000 + i) + "\r\nTI  - Title " + n
            + "\r\nAU  - Author" + n + " A\r\nAU  - Other" + n + " B\r\nDP  - 2019\r\n"
            + "TA  - Proc Meet\r\nVI  - " + n + "\r\nPG  - 100-9\r\nMH  - Term" + n
            + " a\r\nMH  - Term" + n + " b\r\nMH  - Term" + n + " c\r\n\r\n";
    }
    const QString input = folder->filePath(QStringLiteral("mesh.txt"));
    QVERIFY(TestSupport::writeAll(input, text));
    const QString path = folder->filePath(QStringLiteral("full.ref"));
    // Set before the data file is created, so that the index grows under the limit from its first
    // page; cleanup() lifts it again.
    IndexFile::setPageLimitForTest(8);
    DataModel model;
    QVERIFY(createDataFile(model, path));
    QString file = input;
    tagPlugin plugin = pubmedPlugin();
    TextImportDialog dialog(&model, file, &plugin, TextImportDialog::PluginFile, false, nullptr);
    QString dataFile = path;
    QString settings = settingsFolder;
    QCOMPARE(dialog.prepareTextImport(
                 dataFile, settings, ImportRun::Continuous, 0, CodeUtf8, duplicates),
        1);
    QVERIFY(dialog.indexFullLabel->isHidden());
    ImportFixture::runToEnd(dialog);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.finalResult(), count);
    const ImportRun& run = dialog.run();
    // A full index is not a damaged one: what it holds is still good, and no rebuild is asked for.
    QVERIFY(!run.indexNeedsRebuild());
    const int first = run.firstIndexFullRead();
    // At least the first record must have been indexed whole, or the loop at the end would check
    // nothing.
    QVERIFY(first > 1);
    // The record's number in the import equals its row in the data file only because the data file
    // was empty at the start.
    QCOMPARE(run.firstIndexFullRow(), first);
    // From the first record that met the full index, all later ones count. If that were record 31,
    // it would be 40 - 31 + 1 = 10 records.
    QCOMPARE(run.indexFullCount(), count - first + 1);
    QVERIFY(!dialog.indexFullLabel->isHidden());
    QVERIFY(dialog.indexFullLabel->text().contains(QStringLiteral("The index is full")));
    QVERIFY(dialog.indexFullLabel->text().contains(QStringLiteral("from record %1 on").arg(first)));
    const QString report = run.indexFullReport();
    // The marker %2 stands twice in the text, and arg() fills both places with the same number.
    QVERIFY(report.startsWith(QStringLiteral("The index is full: %1 records were stored without "
                                             "all their index entries, from record %2 of this "
                                             "import (record %2 of the data file) on.")
                                  .arg(count - first + 1)
                                  .arg(first)));
    QVERIFY(report.contains(QStringLiteral("Check duplication")));
    // The records before it are found by their keys.
    for (int i = 1; i < first; ++i)
        QCOMPARE(model.findKey(QStringLiteral("Other%1 B").arg(i)), model.physicalNumber(i));
    // The last term of the last record came after the index was full, so searching for it gives 0,
    // which means not found, although the record itself is stored.
    QCOMPARE(model.findKey(QStringLiteral("Term%1 c").arg(count)), 0);
}
