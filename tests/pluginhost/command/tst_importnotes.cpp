/*
 * Checks the message that closes an import: which notes it joins, with which figures, and whether
 * it may speak of success. openWindow() makes an empty data file and opens it. For the menu route,
 * choosePubMed() stores the settings and answers the plugin and file choosers; importData is then
 * invoked, the DialogRunner presses OK, importNotesRun() carries the import dialog to its end, and
 * the message lands in asked. The add-in route replaces the choosers with makeBundle() and
 * fillDialog. The hooks are static and act on the whole process, so cleanup() has to remove what a
 * test sets.
 */
#include "addin.h"
#include "addinimportdialog.h"
#include "bundlepaths.h"
#include "characters.h"
#include "datafile.h"
#include "datamodel.h"
#include "dialogrunner.h"
#include "filechooser.h"
#include "indexfile.h"
#include "mainwindow.h"
#include "messages.h"
#include "pluginaccess.h"
#include "plugindialog.h"
#include "settings.h"
#include "testsupport.h"
#include "textimportdialog.h"
#include "today.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>

namespace
{
// How the run handler answers a similar record: Import (1) or Neglect (0).
int importNotesOnSimilar = 1;

// Runs an import dialog to its end; a similar record shown is imported or neglected.
int importNotesRun(TextImportDialog& dialog)
{
    // After this call events are handled in slices of up to 20 ms, for 20 seconds at most, so an
    // import that hangs ends in a failed check and not in a test that never returns.
    dialog.loop();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (dialog.similarRecordShown()) {
            if (importNotesOnSimilar)
                dialog.okButton->click();
            else
                dialog.cancelButton->click();
            // The timer is not looked at while a similar record waits for its answer; otherwise a
            // run that pauses for the user could be taken for one that has ended.
            continue;
        }
        if (!dialog.timer()->isActive())
            break;
    }
    return dialog.result();
}

// MEDLINE records first to first + count - 1, each with its own authors and keywords.
QByteArray importNotesMedline(int first, int count)
{
    // For n = 7 the record has the authors Author7 and Other7 and the keywords key7a to key7c. No
    // name recurs under another number, so 30 records bring 60 authors and 90 keywords to the
    // index. The same number gives the same bytes, which is how a second file repeats records of a
    // first.
    QByteArray text;
    for (int n = first; n < first + count; ++n) {
        const QByteArray number = QByteArray::number(n);
        text += "PMID- " + number + "\nTI  - Title number " + number + "\nAU  - Author" + number
            + " A\nAU  - Other" + number + " B\nMH  - key" + number + "a\nMH  - key" + number
            + "b\nMH  - key" + number + "c\nDP  - 2001\nTA  - J Biol\nVI  - 3\nPG  - " + number
            + "-9\n\n";
    }
    return text;
}

// The %1 stays open here and is filled in by the tests: 31, the cut record after 30 whole ones.
const char* const importNotesCutThird
    = "Its last record (record %1 of the file), cut with it, was not "
      "imported.";

bool importNotesFailEveryWrite()
{
    // True stands for a failed write. The hook is set after a first import has succeeded, so that
    // the run it stops has stored records to find duplicates of.
    return true;
}
} // namespace

// Every note of an import told together, with its figures, in File > Import and the add-in
// import alike: a full index, a record left out at the end, records left out as
// duplicates, and a stop by the disk.
class TestImportNotes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void fileImportFullIndexAndCutRecord();
    void addinImportFullIndexAndCutRecord();
    void duplicatesLeftOut_data();
    void duplicatesLeftOut();
    void onlyDuplicatesLeftOut();
    void stopByTheDiskKeepsDuplicatesNote();
    void strayByteEndIsNoSuccessButCostsNothing();

private:
    QString createFile();
    std::unique_ptr<MainWindow> openWindow();
    void choosePubMed(const QString& file, int duplicates);
    void makeBundle();

    // Also holds the .vorn settings folder, so what choosePubMed() stores goes away with the test.
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<QTemporaryDir> bundle;
    QList<Messages::Request> asked;
    // While empty, the runner presses okButton by itself. When set, it is handed the dialogs the
    // runner gets and has to close them, since the runner then just passes on dialog.result().
    std::function<void(QDialog&)> fillDialog;
};

void TestImportNotes::initTestCase()
{
    Today::set(QDate(2026, 1, 2));
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        return QMessageBox::Ok;
    });
    TextImportDialog::setRunHandler(importNotesRun);
}

// The message handler captures this, so it has to be gone before the test object is.
void TestImportNotes::cleanupTestCase()
{
    TextImportDialog::setRunHandler(nullptr);
    Messages::setHandler(nullptr);
}

void TestImportNotes::init()
{
    folder = std::make_unique<QTemporaryDir>();
    // Set before a window or a Settings object is made in the test, so that the tests keep to
    // their own settings.
    Settings::setInitialDir(folder->filePath(QStringLiteral(".vorn")), folder->path());
    asked.clear();
    fillDialog = nullptr;
    importNotesOnSimilar = 1;
    BundlePaths::setExecutableFolder(QString());
    // Takes the place of a modal run: the button is clicked in code and the result read
    // afterwards. A dialog without an okButton counts as cancelled, so an unexpected one cannot
    // hold up the test.
    DialogRunner::setRunner([this](QDialog& dialog) {
        if (fillDialog) {
            fillDialog(dialog);
            return dialog.result();
        }
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("okButton"));
        if (!ok)
            return int(QDialog::Rejected);
        ok->click();
        return dialog.result();
    });
}

void TestImportNotes::cleanup()
{
    // QtTest gets here even when a check has left the test early, so a page limit or a failing
    // write cannot reach the next test. Handlers that captured a test's file name are dropped too.
    IndexFile::setPageLimitForTest(0);
    DataFile::setWriteFailure(nullptr);
    DialogRunner::setRunner(nullptr);
    FileChooser::setHandler(nullptr);
    PluginDialog::setRunHandler(nullptr);
    Addin::clear();
    BundlePaths::setExecutableFolder(QString());
    qunsetenv("VORN_FIXTURE_ADDIN_READER");
}

QString TestImportNotes::createFile()
{
    DataModel model;
    const QString path = model.setDatabaseFileNames(folder->filePath(QStringLiteral("refs.ref")));
    if (model.createDatabase(QVector<bool>(6, true), QStringLiteral("test")) != 0)
        return QString();
    // Closed before the path is handed on, because openWindow() opens the same files through a
    // MainWindow.
    model.closeDatabase();
    return path;
}

// Gives null when the data file cannot be opened, so the callers check the pointer with QVERIFY
// before they use it.
std::unique_ptr<MainWindow> TestImportNotes::openWindow()
{
    auto window = std::make_unique<MainWindow>(0, false, true);
    QString path = createFile();
    if (window->openDataFiles(path, true, 0) != 0)
        return nullptr;
    return window;
}

// File > Import of a file by the MEDLINE reader, read as UTF-8, continuous.
void TestImportNotes::choosePubMed(const QString& file, int duplicates)
{
    {
        // These entries stand for the choices a user would make in the import dialog: kind 0,
        // method 2, a file and not the clipboard, the treatment of duplicates, and UTF-8. The
        // inner block ends the Settings object before the handlers are set.
        Settings settings;
        settings.write(QStringLiteral("import"), QStringLiteral("fileType"), 0);
        settings.write(QStringLiteral("import"), QStringLiteral("importMethod"), 2);
        settings.write(QStringLiteral("import"), QStringLiteral("readFromClipboard"), false);
        settings.write(QStringLiteral("import"), QStringLiteral("automaticExclude"), duplicates);
        settings.write(QStringLiteral("import"), QStringLiteral("characterCode"), int(CodeUtf8));
    }
    // Picks the first row whose first column names libpubmed. If there is none the dialog is
    // rejected, so the test fails instead of importing with some other plugin.
    PluginDialog::setRunHandler([](PluginDialog& dialog) {
        for (int r = 0; r < dialog.table()->rowCount(); ++r) {
            if (dialog.table()->item(r, 0)->text().contains(QStringLiteral("libpubmed"))) {
                dialog.select(r, 0);
                return int(QDialog::Accepted);
            }
        }
        return int(QDialog::Rejected);
    });
    // The file name is captured by value, since the handler is called after this method has
    // returned.
    FileChooser::setHandler([file](const FileChooser::Request&) { return QStringList { file }; });
}

// The fixture add-ins in a bundle of their own, naming the real MEDLINE reader.
void TestImportNotes::makeBundle()
{
    bundle = std::make_unique<QTemporaryDir>();
    const QString plugins = bundle->filePath(QStringLiteral("PlugIns"));
    QDir().mkpath(plugins + QStringLiteral("/addin/images"));
    QDir().mkpath(plugins + QStringLiteral("/import"));
    QDir().mkpath(bundle->filePath(QStringLiteral("bin")));
    // Asked before the executable folder moves, so that it names the folder holding the real
    // reader and not the bundle being built.
    const QString real = BundlePaths::pluginsFolder();
    for (const char* name : { "fixtureaddinimport", "fixtureaddin", "fixtureaddinshow" }) {
        QFile::copy(QStringLiteral(VORN_FIXTURE_PLUGINS "/lib") + name + ".so",
            plugins + QStringLiteral("/addin/lib") + name + ".so");
        TestSupport::writeAll(plugins + QStringLiteral("/addin/images/") + name + ".png", "png");
    }
    QFile::copy(real + QStringLiteral("/import/libpubmed.so"),
        plugins + QStringLiteral("/import/libpubmed.so"));
    BundlePaths::setExecutableFolder(bundle->filePath(QStringLiteral("bin")));
    // Set before the Addin below is built. The reader is named by its kind folder and base name,
    // without the lib suffix, and matches the copy made above.
    qputenv("VORN_FIXTURE_ADDIN_READER", "import/libpubmed");
    // Old registrations are cleared before a new Addin is built from the moved folder. The object
    // itself is dropped at once; what counts is what its construction leaves behind for the window
    // opened next.
    Addin::clear();
    {
        Addin registration(nullptr);
    }
}

// A run that fills the index and ends in a cut record tells both, each with its figures.
void TestImportNotes::fileImportFullIndexAndCutRecord()
{
    auto window = openWindow();
    QVERIFY(window);
    // Limited once the data file exists, so that the index is created normally and fills up during
    // the import.
    IndexFile::setPageLimitForTest(6);
    const QString file = folder->filePath(QStringLiteral("cut.txt"));
    QVERIFY(TestSupport::writeAll(file, importNotesMedline(1, 30) + "PMID- 31\nTI  - Na\xC3"));
    choosePubMed(file, 0);
    // The slot is called by name, and the direct connection runs it within this call, so the
    // records and messages can be checked on the next lines.
    QMetaObject::invokeMethod(window.get(), "importData", Qt::DirectConnection);
    // A full index costs no records: the 30 whole ones are stored, some without all their index
    // entries. The 31st is missing because the file breaks off inside its title.
    QCOMPARE(window->recordModel()->recordNumber(), 30);
    QCOMPARE(asked.size(), 1);
    const QString end = asked.last().text;
    QVERIFY2(end.startsWith(QStringLiteral(
                 "The import reached the end of the input.\nImported record number = 30\n"
                 "The index is full: ")),
        qPrintable(end));
    QVERIFY2(!end.contains(QStringLiteral("successfully")), qPrintable(end));
    QVERIFY2(end.contains(QStringLiteral("records were stored without all their index entries, "
                                         "from record ")),
        qPrintable(end));
    QVERIFY2(end.endsWith(QString::fromLatin1(importNotesCutThird).arg(31)), qPrintable(end));
}

void TestImportNotes::addinImportFullIndexAndCutRecord()
{
    makeBundle();
    auto window = openWindow();
    QVERIFY(window);
    IndexFile::setPageLimitForTest(6);
    const QString file = folder->filePath(QStringLiteral("downloaded.txt"));
    QVERIFY(TestSupport::writeAll(file, importNotesMedline(1, 30) + "PMID- 31\nTI  - Na\xC3"));
    // The cast holds as long as the add-in import dialog is the one that reaches the runner.
    // Deletion of the downloaded file is ticked on purpose, so that its survival below is due to
    // the notes and not to the setting. The code's number serves as its index in the box.
    fillDialog = [file](QDialog& dialog) {
        auto& addin = static_cast<AddinImportDialog&>(dialog);
        addin.fileEdit->setText(file);
        addin.avoidTestReadBox->setChecked(true);
        addin.deleteDownloadedFileBox->setChecked(true);
        addin.noExcludeButton->setChecked(true);
        addin.codeBox->setCurrentIndex(CodeUtf8);
        addin.okButton->click();
    };
    window->addinImport();
    QCOMPARE(window->recordModel()->recordNumber(), 30);
    QCOMPARE(asked.size(), 1);
    const QString end = asked.last().text;
    QVERIFY2(end.startsWith(QStringLiteral("30 records have been imported.\nThe index is full: ")),
        qPrintable(end));
    // Looked for inside the text and not at its end, because on this route the place of the kept
    // file follows it.
    QVERIFY2(end.contains(QString::fromLatin1(importNotesCutThird).arg(31)), qPrintable(end));
    // No clean run: the downloaded file stays, and the user is told where.
    QVERIFY2(
        end.endsWith(QStringLiteral("The downloaded file was kept:\n") + file), qPrintable(end));
    QVERIFY(QFile::exists(file));
}

void TestImportNotes::duplicatesLeftOut_data()
{
    // Records 1 to 3 are stored first, then a file with 1 to 5 is imported, so three are
    // duplicates and two are new. Excluding or neglecting the three adds 2 and leaves 5 in the
    // data file; importing them all the same adds 5 and leaves 8.
    QTest::addColumn<int>("duplicates");
    QTest::addColumn<int>("onSimilar");
    QTest::addColumn<int>("added");
    QTest::addColumn<QString>("note");
    QTest::newRow("excluded automatically")
        << 1 << 1 << 2 << "3 records were left out as duplicates of records in the data file.";
    QTest::newRow("neglected beside the similar record")
        << 2 << 0 << 2 << "3 records were left out as duplicates at your choice (Neglect).";
    // Treatment 2 shows the similar record, and the 1 after it has importNotesRun() press Import.
    // Nothing is left out, so no note may follow the count.
    QTest::newRow("imported beside the similar record") << 2 << 1 << 5 << QString();
}

// A run that wrote nothing because every record was a duplicate is no success, and says
// what it left out.
void TestImportNotes::onlyDuplicatesLeftOut()
{
    auto window = openWindow();
    QVERIFY(window);
    tagPlugin plugin;
    plugin.path
        = PluginAccess::kindFolder(QStringLiteral("import")) + QStringLiteral("/libpubmed.so");
    QString first = folder->filePath(QStringLiteral("first.txt"));
    QVERIFY(TestSupport::writeAll(first, importNotesMedline(1, 3)));
    // The first import bypasses the settings and turns the duplicate check off with the 0 near the
    // end, so it stores three records for the second run to find. Its messages are cleared, which
    // leaves the second run's message alone in the list.
    QCOMPARE(window->startImport(first, &plugin, 0, 2, 0, CodeUtf8, 0, false), 3);
    asked.clear();
    choosePubMed(first, 1);
    QMetaObject::invokeMethod(window.get(), "importData", Qt::DirectConnection);
    QCOMPARE(window->recordModel()->recordNumber(), 3);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.last().text,
        QStringLiteral("The import reached the end of the input.\nImported record number = 0\n"
                       "3 records were left out as duplicates of records in the data file."));
}

// Records left out as duplicates are counted and told, whether the run or the user left
// them out; a run that only left out duplicates is a success.
void TestImportNotes::duplicatesLeftOut()
{
    QFETCH(int, duplicates);
    QFETCH(int, onSimilar);
    QFETCH(int, added);
    QFETCH(QString, note);
    auto window = openWindow();
    QVERIFY(window);
    tagPlugin plugin;
    plugin.path
        = PluginAccess::kindFolder(QStringLiteral("import")) + QStringLiteral("/libpubmed.so");
    QString first = folder->filePath(QStringLiteral("first.txt"));
    QVERIFY(TestSupport::writeAll(first, importNotesMedline(1, 3)));
    QCOMPARE(window->startImport(first, &plugin, 0, 2, 0, CodeUtf8, 0, false), 3);
    asked.clear();
    // Set after the first import and before the second, the one whose similar records it answers.
    // init() puts it back to 1.
    importNotesOnSimilar = onSimilar;
    const QString file = folder->filePath(QStringLiteral("again.txt"));
    QVERIFY(TestSupport::writeAll(file, importNotesMedline(1, 5)));
    choosePubMed(file, duplicates);
    QMetaObject::invokeMethod(window.get(), "importData", Qt::DirectConnection);
    QCOMPARE(window->recordModel()->recordNumber(), 3 + added);
    // The number of messages is left open here, and the closing one is the last. The list is
    // checked first because last() must not be called on an empty one.
    QVERIFY(!asked.isEmpty());
    const QString head
        = QStringLiteral("Records have been imported successfully.\nImported record number = %1")
              .arg(added);
    QCOMPARE(asked.last().text, note.isEmpty() ? head : head + QLatin1Char('\n') + note);
}

// A run the disk stops keeps the notes of what it read before: the duplicates it left out
// are told beside the count it wrote.
void TestImportNotes::stopByTheDiskKeepsDuplicatesNote()
{
    auto window = openWindow();
    QVERIFY(window);
    tagPlugin plugin;
    plugin.path
        = PluginAccess::kindFolder(QStringLiteral("import")) + QStringLiteral("/libpubmed.so");
    QString first = folder->filePath(QStringLiteral("first.txt"));
    QVERIFY(TestSupport::writeAll(first, importNotesMedline(1, 4)));
    QCOMPARE(window->startImport(first, &plugin, 0, 2, 0, CodeUtf8, 0, false), 4);
    asked.clear();
    QString file = folder->filePath(QStringLiteral("more.txt"));
    QVERIFY(TestSupport::writeAll(file, importNotesMedline(1, 10)));
    DataFile::setWriteFailure(importNotesFailEveryWrite);
    // The 1 near the end leaves duplicates out automatically. Records 1 to 4 are found in the data
    // file, while 5 to 10 are new and meet the failing write, so the message has to say 0 written
    // and 4 left out.
    const int result = window->startImport(file, &plugin, 0, 2, 0, CodeUtf8, 1, false);
    // Cleared before the first check, so that a failing comparison does not leave the window to
    // close with writes still refused.
    DataFile::setWriteFailure(nullptr);
    // Nothing of this run was stored, and the result is -1 although the file was read and
    // duplicates were counted.
    QCOMPARE(result, -1);
    QCOMPARE(asked.size(), 1);
    const QString text = asked.at(0).text;
    QVERIFY2(text.startsWith(QStringLiteral("The import stopped")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("The system's reason: ")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Records written before it stopped: 0\n4 records were "
                                          "left out as duplicates of records in the data file.")),
        qPrintable(text));
    QCOMPARE(window->recordModel()->recordNumber(), 4);
}

// Three whole records and a stray byte: all three stored, no record named that does not
// exist, the stray byte told for what it is, and no "successfully".
void TestImportNotes::strayByteEndIsNoSuccessButCostsNothing()
{
    auto window = openWindow();
    QVERIFY(window);
    const QString file = folder->filePath(QStringLiteral("stray.txt"));
    // \xC3 opens a two-byte character in UTF-8 and the file ends before the second byte. It
    // follows the empty line that closes record 3, so it belongs to no record and must not be
    // reported as a cut fourth one.
    QVERIFY(TestSupport::writeAll(file, importNotesMedline(1, 3) + "\xC3"));
    choosePubMed(file, 0);
    QMetaObject::invokeMethod(window.get(), "importData", Qt::DirectConnection);
    QCOMPARE(window->recordModel()->recordNumber(), 3);
    QCOMPARE(asked.size(), 1);
    // Compared as a whole, so that an extra note, such as one about a record not imported, would
    // fail the test as well.
    QCOMPARE(asked.at(0).text,
        QStringLiteral("The import reached the end of the input.\nImported record number = 3\n"
                       "The file ends with 1 byte that is no record: a character cut short by "
                       "the file's end (a download that did not finish?)."));
}

VORN_TEST_MAIN(TestImportNotes)
#include "tst_importnotes.moc"
