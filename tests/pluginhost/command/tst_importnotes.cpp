#include "../importfixture.h"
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

const char* const importNotesCutThird
    = "Its last record (record %1 of the file), cut with it, was not "
      "imported.";

bool importNotesFailEveryWrite()
{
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
    void openWindowHolding(int count, std::unique_ptr<MainWindow>& window);
    void choosePubMed(const QString& file, int duplicates);
    void makeBundle();

    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<QTemporaryDir> bundle;
    QList<Messages::Request> asked;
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

void TestImportNotes::cleanupTestCase()
{
    TextImportDialog::setRunHandler(nullptr);
    Messages::setHandler(nullptr);
}

void TestImportNotes::init()
{
    folder = std::make_unique<QTemporaryDir>();
    Settings::setInitialDir(folder->filePath(QStringLiteral(".vorn")), folder->path());
    asked.clear();
    fillDialog = nullptr;
    importNotesOnSimilar = 1;
    BundlePaths::setExecutableFolder(QString());
    DialogRunner::setRunner([this](QDialog& dialog) {
        if (fillDialog) {
            fillDialog(dialog);
            return dialog.result();
        }
        return ImportFixture::pressOk(dialog);
    });
}

void TestImportNotes::cleanup()
{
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
    return ImportFixture::createDataFile(folder->filePath(QStringLiteral("refs.ref")));
}

std::unique_ptr<MainWindow> TestImportNotes::openWindow()
{
    auto window = std::make_unique<MainWindow>(0, false, true);
    QString path = createFile();
    if (window->openDataFiles(path, true, 0) != 0)
        return nullptr;
    return window;
}

// A window on a new data file holding MEDLINE records 1 to count, imported in a run of
// their own; what that run said forgotten.
void TestImportNotes::openWindowHolding(int count, std::unique_ptr<MainWindow>& window)
{
    window = openWindow();
    QVERIFY(window);
    tagPlugin plugin = ImportFixture::importPlugin(QStringLiteral("libpubmed.so"));
    QString first = folder->filePath(QStringLiteral("first.txt"));
    QVERIFY(TestSupport::writeAll(first, importNotesMedline(1, count)));
    QCOMPARE(window->startImport(first, &plugin, 0, 2, 0, CodeUtf8, 0, false), count);
    asked.clear();
}

// File > Import of a file by the MEDLINE reader, read as UTF-8, continuous.
void TestImportNotes::choosePubMed(const QString& file, int duplicates)
{
    ImportFixture::writeImportOptions(0, false, duplicates);
    Settings().write(QStringLiteral("import"), QStringLiteral("characterCode"), int(CodeUtf8));
    ImportFixture::choosePlugin(QStringLiteral("libpubmed"));
    FileChooser::setHandler([file](const FileChooser::Request&) { return QStringList { file }; });
}

// The fixture add-ins in a bundle of their own, naming the real MEDLINE reader.
void TestImportNotes::makeBundle()
{
    bundle = std::make_unique<QTemporaryDir>();
    ImportFixture::makeAddinBundle(*bundle, QStringLiteral("import/libpubmed"),
        { BundlePaths::pluginsFolder() + QStringLiteral("/import/libpubmed.so") });
}

// A run that fills the index and ends in a cut record tells both, each with its figures.
void TestImportNotes::fileImportFullIndexAndCutRecord()
{
    auto window = openWindow();
    QVERIFY(window);
    IndexFile::setPageLimitForTest(6);
    const QString file = folder->filePath(QStringLiteral("cut.txt"));
    QVERIFY(TestSupport::writeAll(file, importNotesMedline(1, 30) + "PMID- 31\nTI  - Na\xC3"));
    choosePubMed(file, 0);
    QMetaObject::invokeMethod(window.get(), "importData", Qt::DirectConnection);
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
    QVERIFY2(end.contains(QString::fromLatin1(importNotesCutThird).arg(31)), qPrintable(end));
    // No clean run: the downloaded file stays, and the user is told where.
    QVERIFY2(
        end.endsWith(QStringLiteral("The downloaded file was kept:\n") + file), qPrintable(end));
    QVERIFY(QFile::exists(file));
}

void TestImportNotes::duplicatesLeftOut_data()
{
    QTest::addColumn<int>("duplicates");
    QTest::addColumn<int>("onSimilar");
    QTest::addColumn<int>("added");
    QTest::addColumn<QString>("note");
    QTest::newRow("excluded automatically")
        << 1 << 1 << 2 << "3 records were left out as duplicates of records in the data file.";
    QTest::newRow("neglected beside the similar record")
        << 2 << 0 << 2 << "3 records were left out as duplicates at your choice (Neglect).";
    QTest::newRow("imported beside the similar record") << 2 << 1 << 5 << QString();
}

// A run that wrote nothing because every record was a duplicate is no success, and says
// what it left out.
void TestImportNotes::onlyDuplicatesLeftOut()
{
    std::unique_ptr<MainWindow> window;
    openWindowHolding(3, window);
    if (QTest::currentTestFailed())
        return;
    choosePubMed(folder->filePath(QStringLiteral("first.txt")), 1);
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
    std::unique_ptr<MainWindow> window;
    openWindowHolding(3, window);
    if (QTest::currentTestFailed())
        return;
    importNotesOnSimilar = onSimilar;
    const QString file = folder->filePath(QStringLiteral("again.txt"));
    QVERIFY(TestSupport::writeAll(file, importNotesMedline(1, 5)));
    choosePubMed(file, duplicates);
    QMetaObject::invokeMethod(window.get(), "importData", Qt::DirectConnection);
    QCOMPARE(window->recordModel()->recordNumber(), 3 + added);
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
    std::unique_ptr<MainWindow> window;
    openWindowHolding(4, window);
    if (QTest::currentTestFailed())
        return;
    QString file = folder->filePath(QStringLiteral("more.txt"));
    QVERIFY(TestSupport::writeAll(file, importNotesMedline(1, 10)));
    tagPlugin plugin = ImportFixture::importPlugin(QStringLiteral("libpubmed.so"));
    DataFile::setWriteFailure(importNotesFailEveryWrite);
    const int result = window->startImport(file, &plugin, 0, 2, 0, CodeUtf8, 1, false);
    DataFile::setWriteFailure(nullptr);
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
    QVERIFY(TestSupport::writeAll(file, importNotesMedline(1, 3) + "\xC3"));
    choosePubMed(file, 0);
    QMetaObject::invokeMethod(window.get(), "importData", Qt::DirectConnection);
    QCOMPARE(window->recordModel()->recordNumber(), 3);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).text,
        QStringLiteral("The import reached the end of the input.\nImported record number = 3\n"
                       "The file ends with 1 byte that is no record: a character cut short by "
                       "the file's end (a download that did not finish?)."));
}

VORN_TEST_MAIN(TestImportNotes)
#include "tst_importnotes.moc"
