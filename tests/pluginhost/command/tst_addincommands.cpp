/*
 * Runs the main window's add-in import, update and show commands on a real data file, with fixture
 * add-ins in a temporary bundle. Handlers installed once by initTestCase take the place of message
 * boxes, dialogs and the import run, so nothing waits for a user. A test steers them through
 * fillDialog, answer, whileTold and environment variables, then checks the messages in asked, the
 * add-in's call log, the records and the files. The order matters: init makes a fresh folder,
 * makeBundle registers the add-ins, and only then is a window opened and a command called. cleanup
 * undoes what is global to the process.
 */
#include "../importfixture.h"
#include "addin.h"
#include "addinimportdialog.h"
#include "addinupdatedialog.h"
#include "bundlepaths.h"
#include "characters.h"
#include "datamodel.h"
#include "dialogrunner.h"
#include "mainwindow.h"
#include "messages.h"
#include "recordview.h"
#include "recordviewform.h"
#include "secretstore.h"
#include "settings.h"
#include "sourceparser.h"
#include "testsupport.h"
#include "textimportdialog.h"
#include "today.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPluginLoader>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <memory>
#include <unistd.h>
#include <utility>

namespace
{
// A secret store that never answers: the password lives in the process.
class AddinCommandSecretStore : public SecretStore
{
public:
    Result read(const QString&, QString*) override { return Unavailable; }
    Result write(const QString&, const QString&) override { return Unavailable; }
    Result remove(const QString&) override { return Unavailable; }
};

// Drives an import dialog to its end, or aborts it after its first record.
bool addinCommandAbort = false;
int addinCommandRun(TextImportDialog& dialog)
{
    // Read at each run, because the handler is installed only once for all tests.
    // importKeepsFileAfterStop sets the flag and init clears it again.
    if (addinCommandAbort) {
        dialog.abortImport();
        return dialog.result();
    }
    return ImportFixture::runToEnd(dialog);
}
} // namespace

// One object runs all the tests, so its members outlive each of them. init resets those that steer
// the handlers, makeBundle renews the bundle and the two paths, and the handlers themselves stay
// in place from initTestCase.
class TestAddinCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void importCleanRunDeletesFile();
    void importFailedRemovalReported();
    void importDeletesOnlyTheFileItRead_data();
    void importDeletesOnlyTheFileItRead();
    void importTestReadThenRestart();
    void importChecksDoiWithoutDuplicateKeys();
    void importKeepsFileAfterStop_data();
    void importKeepsFileAfterStop();
    void importClipboardWithFileName();
    void importRefusesReaderOutside();
    void importEmptyFileName();
    void updateReadsReplyIntoEditor();
    void updateProxyArguments_data();
    void updateProxyArguments();
    void updateNothingFound();
    void updateReaderFailures_data();
    void updateReaderFailures();
    void showUsesFileSettingAndUnloads();
    void refusedAtUseNamed_data();
    void refusedAtUseNamed();

private:
    void makeBundle(const QString& reader);
    // Gives the path of a new, closed data file, or an empty string when it cannot be created.
    QString createFile(bool duplicateKeys = true);
    std::unique_ptr<MainWindow> openWindow(bool duplicateKeys = true);
    RecordView* editRecord(MainWindow& window);
    QStringList logLines() const;
    // What importFill ticks besides the file name; the other boxes keep their state.
    enum ImportChoice {
        // Separate bits, so that choices can be joined with |: DeleteFile | NoExclude | Utf8 is 2
        // + 4 + 8 = 14, and importFill tests each bit alone.
        FromClipboard = 1,
        DeleteFile = 2,
        NoExclude = 4,
        Utf8 = 8,
    };
    // Fills the import dialog with file and choices, avoidTestRead as given, and presses OK.
    static std::function<void(QDialog&)> importFill(
        const QString& file, bool avoidTestRead, int choices);

    // Holds the settings, the data file, the downloads and the call log of one test. init replaces
    // it, which deletes the folder of the test before.
    std::unique_ptr<QTemporaryDir> folder;
    // Kept as a member because the copied libraries must still be on disk when the commands run,
    // long after makeBundle has returned.
    std::unique_ptr<QTemporaryDir> bundle;
    // Taken in initTestCase, before a test runs from a bundle of its own; makeBundle needs it to
    // find the real MEDLINE reader.
    QString realPlugins;
    // The two paths point into the bundle's copies, which refusedAtUseNamed may damage or replace
    // without touching the built libraries.
    QString updatePath;
    QString showPath;
    QList<Messages::Request> asked;
    // Returned for questions only; other kinds of message get Ok whatever stands here.
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    // Plays the user in each dialog. When it is empty the dialog is left untouched, and its result
    // stays that of a dialog nobody accepted.
    std::function<void(QDialog&)> fillDialog;
    // Done while the import's closing message is shown.
    std::function<void()> whileTold;
    // Installed by address as the current store, so it has to live as long as the tests run.
    AddinCommandSecretStore store;
};

void TestAddinCommands::initTestCase()
{
    Today::set(QDate(2026, 1, 2));
    realPlugins = BundlePaths::pluginsFolder();
    // The request is recorded first, so that asked is complete even while whileTold is running.
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        // The exchange empties whileTold before calling it, so it runs once at most, and a test
        // can tell from an empty whileTold that it did run.
        if (whileTold && request.title == QLatin1String("Data import"))
            std::exchange(whileTold, nullptr)();
        return request.kind == Messages::Question ? answer : QMessageBox::Ok;
    });
    TextImportDialog::setRunHandler(addinCommandRun);
    // The dialog is never executed: fillDialog sets the fields and clicks a button, and the click
    // leaves the result that is returned here.
    DialogRunner::setRunner([this](QDialog& dialog) {
        if (fillDialog)
            fillDialog(dialog);
        return dialog.result();
    });
    SecretStore::setCurrent(&store);
}

void TestAddinCommands::init()
{
    folder = std::make_unique<QTemporaryDir>();
    // Keeps what the commands store out of the user's own settings and stops one test's choices
    // from reaching the next.
    Settings::setInitialDir(folder->filePath(QStringLiteral(".vorn")), folder->path());
    asked.clear();
    answer = QMessageBox::Ok;
    fillDialog = nullptr;
    whileTold = nullptr;
    addinCommandAbort = false;
    // The log lies in the new folder, so each test starts without one. The variable has to be set
    // before an add-in is called.
    qputenv("VORN_FIXTURE_ADDIN_LOG", folder->filePath(QStringLiteral("calls.log")).toLocal8Bit());
}

void TestAddinCommands::cleanup()
{
    // The registered add-ins belong to the bundle of this test. The next test registers its own
    // through makeBundle.
    Addin::clear();
    BundlePaths::setExecutableFolder(QString());
    // Environment variables last as long as the process. Without this, the "5" set for the "format
    // error" row would still be there in the "abort" row after it.
    for (const char* name :
        { "VORN_FIXTURE_ADDIN_READER", "VORN_FIXTURE_ADDIN_START", "VORN_FIXTURE_REPLY",
            "VORN_FIXTURE_ERROR_LINE", "VORN_FIXTURE_OPTION", "VORN_FIXTURE_ADDIN_LOG" })
        qunsetenv(name);
}

// Three fixture add-ins with icons, the fixture reader and the real MEDLINE reader, in a
// bundle of their own; the add-ins name the reader given.
void TestAddinCommands::makeBundle(const QString& reader)
{
    // Assigning the new folder deletes the previous bundle with its copied libraries.
    bundle = std::make_unique<QTemporaryDir>();
    ImportFixture::makeAddinBundle(*bundle, reader,
        { QStringLiteral(VORN_FIXTURE_PLUGINS "/libfixtureimport.so"),
            realPlugins + QStringLiteral("/import/libpubmed.so") });
    // Looked up by name among the registered add-ins, so an empty path means that the bundle's
    // add-ins were not taken up.
    updatePath = Addin::addinRecord(QStringLiteral("update")).path;
    showPath = Addin::addinRecord(QStringLiteral("show")).path;
    QVERIFY(!updatePath.isEmpty() && !showPath.isEmpty());
}

QString TestAddinCommands::createFile(bool duplicateKeys)
{
    DataModel model;
    const QString path = model.setDatabaseFileNames(folder->filePath(QStringLiteral("refs.ref")));
    QVector<bool> indexed(6, true);
    // Entry 2 of the six decides about the duplicate-check keys.
    // importChecksDoiWithoutDuplicateKeys passes false and then confirms it through isIndexed(3),
    // whose numbers start one higher.
    indexed[2] = duplicateKeys;
    if (model.createDatabase(indexed, QStringLiteral("test")) != 0)
        return QString();
    // Closed here because the window opens the same file itself.
    model.closeDatabase();
    return path;
}

// Gives null when the data file cannot be opened, so callers check the pointer before use. The
// test owns the window, which is therefore gone before cleanup clears the add-ins.
std::unique_ptr<MainWindow> TestAddinCommands::openWindow(bool duplicateKeys)
{
    auto window = std::make_unique<MainWindow>(0, false, true);
    QString path = createFile(duplicateKeys);
    if (window->openDataFiles(path, true, 0) != 0)
        return nullptr;
    window->show();
    return window;
}

// A new record in the editor with a source, year, UID and old keywords and notes.
RecordView* TestAddinCommands::editRecord(MainWindow& window)
{
    // The editor returned belongs to the window and must not be used after it. It is null when the
    // window has no record editor.
    window.newRecord();
    RecordView* editor = window.recordEditor();
    if (!editor)
        return nullptr;
    QTest::keyClicks(editor->titleEdit, QStringLiteral("Old title"));
    // updateReadsReplyIntoEditor expects this source back in the add-in's log, split into parts,
    // beside the UID and the year typed below.
    QTest::keyClicks(editor->sourceEdit, QStringLiteral("J Test 12:345-350"));
    QTest::keyClicks(editor->yearEdit, QStringLiteral("2001"));
    QTest::keyClicks(editor->uidEdit, QStringLiteral("123456"));
    QTest::keyClicks(editor->keywordsEdit, QStringLiteral("old key"));
    QTest::keyClicks(editor->noteEdit, QStringLiteral("old note"));
    return editor;
}

QStringList TestAddinCommands::logLines() const
{
    // A log that does not exist counts as empty. updateNothingFound relies on that after removing
    // the file, to show that no call was made.
    const QString text
        = QString::fromUtf8(TestSupport::readAll(folder->filePath(QStringLiteral("calls.log"))));
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

std::function<void(QDialog&)> TestAddinCommands::importFill(
    const QString& file, bool avoidTestRead, int choices)
{
    // Captured by value, since the function is kept in fillDialog and runs only when the command
    // opens its dialog.
    return [file, avoidTestRead, choices](QDialog& dialog) {
        // The cast is unchecked, so this may be used only for a command whose one dialog is the
        // import dialog.
        auto& addin = static_cast<AddinImportDialog&>(dialog);
        addin.fileEdit->setText(file);
        if (choices & FromClipboard)
            addin.readFromClipboardBox->setChecked(true);
        // Set in both directions, unlike the choices, so the outcome does not hang on the state
        // the dialog opened with.
        addin.avoidTestReadBox->setChecked(avoidTestRead);
        if (choices & DeleteFile)
            addin.deleteDownloadedFileBox->setChecked(true);
        if (choices & NoExclude)
            addin.noExcludeButton->setChecked(true);
        // The value CodeUtf8 is used as a row number, so the entries of codeBox have to stand in
        // the order of the codes.
        if (choices & Utf8)
            addin.codeBox->setCurrentIndex(CodeUtf8);
        // Must come last: pressing OK ends the dialog with the values set so far.
        addin.okButton->click();
    };
}

void TestAddinCommands::importCleanRunDeletesFile()
{
    makeBundle(QStringLiteral("import/libpubmed"));
    const QString file = folder->filePath(QStringLiteral("pubmed.txt"));
    QVERIFY(QFile::copy(TestSupport::dataPath(QStringLiteral("medline/three-records.txt")), file));
    auto window = openWindow();
    QVERIFY(window);
    // With true the import skips the test read and writes at once, so no restart question comes
    // and the closing message is the only one.
    fillDialog = importFill(file, true, DeleteFile | NoExclude | Utf8);
    window->addinImport();
    QCOMPARE(window->recordModel()->recordNumber(), 3);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Data import"));
    QCOMPARE(asked.at(0).text, QStringLiteral("3 records have been imported successfully."));
    // Gone because DeleteFile was ticked; importTestReadThenRestart leaves the choice out and
    // still finds its file.
    QVERIFY(!QFile::exists(file));
}

void TestAddinCommands::importFailedRemovalReported()
{
    const QString locked = folder->filePath(QStringLiteral("locked"));
    QDir().mkpath(locked);
    // Removing a file needs write permission on its folder, not on the file. The probe finds out
    // whether taking that permission away has any effect for the user running the test.
    const QString probe = locked + QStringLiteral("/probe");
    TestSupport::writeAll(probe, "x");
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    if (QFile::remove(probe)) {
        // The permission is given back before skipping as well, or the temporary folder could not
        // be emptied later.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QSKIP("Permissions do not stop a removal here (running as root)");
    }
    // Writable for a moment, so that the download can be copied in before the folder is locked
    // again.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString file = locked + QStringLiteral("/pubmed.txt");
    QVERIFY(QFile::copy(TestSupport::dataPath(QStringLiteral("medline/three-records.txt")), file));
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    makeBundle(QStringLiteral("import/libpubmed"));
    auto window = openWindow();
    QVERIFY(window);
    fillDialog = importFill(file, true, DeleteFile | Utf8);
    window->addinImport();
    // Unlocked before the checks, because a failing check leaves the test at once and the locked
    // folder would stay behind.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The first message is the import's own closing one; the second tells of the file that could
    // not be removed.
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked.at(1).title, QStringLiteral("Addin import"));
    QVERIFY(asked.at(1).text.contains(file));
}

void TestAddinCommands::importDeletesOnlyTheFileItRead_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("stays") << "";
    QTest::newRow("grows") << "grow";
    QTest::newRow("is replaced") << "replace";
}

// "Delete the downloaded file" deletes the file the import read, never one that the
// download went on writing, or saved again under its name, after it was read: that one is
// kept and named.
void TestAddinCommands::importDeletesOnlyTheFileItRead()
{
    QFETCH(QString, meanwhile);
    makeBundle(QStringLiteral("import/libpubmed"));
    const QString file = folder->filePath(QStringLiteral("pubmed.txt"));
    const QString source = TestSupport::dataPath(QStringLiteral("medline/three-records.txt"));
    QVERIFY(QFile::copy(source, file));
    const QByteArray more = TestSupport::readAll(source);
    // Runs from the message handler when the closing message shows: the file has been read by then
    // but not yet deleted. Capturing by reference is enough, since addinImport returns while these
    // locals still exist.
    whileTold = [&]() {
        if (meanwhile == QLatin1String("grow")) {
            // Appending leaves the same file under the name, only longer.
            QFile grown(file);
            QVERIFY(grown.open(QIODevice::Append));
            QVERIFY(grown.write("\n" + more) > 0);
        } else if (meanwhile == QLatin1String("replace")) {
            // Written under another name and renamed into place, so that a different file now
            // bears the old name. Together with "grow" this covers both ways a download can
            // change.
            QVERIFY(TestSupport::writeAll(file + QStringLiteral(".part"), more + more));
            QVERIFY(QFile::remove(file));
            QVERIFY(QFile::rename(file + QStringLiteral(".part"), file));
        }
    };
    auto window = openWindow();
    QVERIFY(window);
    fillDialog = importFill(file, true, DeleteFile | NoExclude | Utf8);
    window->addinImport();
    QCOMPARE(window->recordModel()->recordNumber(), 3);
    // Proves that the change was really made; otherwise the rows could pass without testing
    // anything.
    QVERIFY(!whileTold);
    if (meanwhile.isEmpty()) {
        QCOMPARE(asked.size(), 1);
        QVERIFY(!QFile::exists(file));
        return;
    }
    QVERIFY(QFile::exists(file));
    // The closing message of the import, then the one that names the file and says it was kept.
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked.at(1).title, QStringLiteral("Addin import"));
    QVERIFY2(asked.at(1).text.contains(file) && asked.at(1).text.contains(QStringLiteral("kept")),
        qPrintable(asked.at(1).text));
}

void TestAddinCommands::importTestReadThenRestart()
{
    makeBundle(QStringLiteral("import/libpubmed"));
    const QString file = folder->filePath(QStringLiteral("pubmed.txt"));
    QVERIFY(QFile::copy(TestSupport::dataPath(QStringLiteral("medline/three-records.txt")), file));
    auto window = openWindow();
    QVERIFY(window);
    // With false the file is first read as a test, which ends in the question whether to restart
    // the import.
    fillDialog = importFill(file, false, NoExclude | Utf8);
    // Declining the restart leaves the data file empty: the test read itself writes no record.
    answer = QMessageBox::No;
    window->addinImport();
    QCOMPARE(window->recordModel()->recordNumber(), 0);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).text, QStringLiteral("Do you want to restart import?"));
    asked.clear();
    answer = QMessageBox::Ok;
    window->addinImport();
    QCOMPARE(window->recordModel()->recordNumber(), 3);
    // The question again, this time accepted, and then the closing message.
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked.at(1).text, QStringLiteral("3 records have been imported successfully."));
    QVERIFY(QFile::exists(file));
}

// Into a set whose index has no duplicate-check keys, "exclude automatically" still leaves
// out a DOI twin; the run says that only the DOI was compared and keeps the downloaded file.
void TestAddinCommands::importChecksDoiWithoutDuplicateKeys()
{
    makeBundle(QStringLiteral("import/libpubmed"));
    Settings().write(QStringLiteral("import/plugin"), QStringLiteral("libpubmed"), 0x4);
    const QString file = folder->filePath(QStringLiteral("twins.txt"));
    // The first two records differ in title, author and year and share only the DOI, written once
    // in small and once in capital letters. Only a comparison of DOIs that ignores case finds the
    // twin; the third record has none, so 3 - 1 = 2 are written.
    QVERIFY(TestSupport::writeAll(file,
        "PMID- 1\nTI  - First form.\nAU  - Smith J\nDP  - 2018\nTA  - PLoS One\nVI  - 13\n"
        "PG  - e1\nAID - 10.1371/journal.pone.0000001 [doi]\n\n"
        "PMID- 2\nTI  - Second form of the same work.\nAU  - Smyth J\nDP  - 2019\n"
        "TA  - PLoS One\nVI  - 13\nPG  - e1\nAID - 10.1371/JOURNAL.PONE.0000001 [doi]\n\n"
        "PMID- 3\nTI  - Another work.\nAU  - Lee A\nDP  - 2018\nTA  - PLoS One\nVI  - 13\n"
        "PG  - e2\n\n"));
    auto window = openWindow(false);
    QVERIFY(window);
    // Makes sure that the index really lacks the keys, or the twin might be found by them instead.
    QVERIFY(!window->recordModel()->isIndexed(3));
    // The exclude button is set first because importFill ends by pressing OK. NoExclude is left
    // out of the choices, as it would select the other button.
    fillDialog = [file](QDialog& dialog) {
        static_cast<AddinImportDialog&>(dialog).autoExcludeButton->setChecked(true);
        importFill(file, true, DeleteFile | Utf8)(dialog);
    };
    window->addinImport();
    QCOMPARE(window->recordModel()->recordNumber(), 2);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Data import"));
    QCOMPARE(asked.at(0).text,
        QStringLiteral("2 records have been imported.\n1 record was left out as a duplicate of "
                       "a record in the data file.\nDuplicated records were checked by their "
                       "DOI only: the index holds no duplicate-check keys.\nThe downloaded file "
                       "was kept:\n")
            + file);
    QVERIFY(QFile::exists(file));
}

void TestAddinCommands::importKeepsFileAfterStop_data()
{
    QTest::addColumn<bool>("abort");
    QTest::newRow("format error") << false;
    QTest::newRow("abort") << true;
}

void TestAddinCommands::importKeepsFileAfterStop()
{
    QFETCH(bool, abort);
    makeBundle(QStringLiteral("import/libfixtureimport"));
    const QString file = folder->filePath(QStringLiteral("download.txt"));
    TestSupport::writeAll(file, "a\n\nb\n\nc\n\nd\n");
    if (!abort)
        qputenv("VORN_FIXTURE_ERROR_LINE", "5");
    addinCommandAbort = abort;
    auto window = openWindow();
    QVERIFY(window);
    fillDialog = importFill(file, true, DeleteFile | NoExclude);
    window->addinImport();
    QVERIFY(QFile::exists(file));
    // Holds for both rows, however many messages there are: a run that stopped early must not
    // claim success.
    for (const Messages::Request& request : asked)
        QVERIFY2(!request.text.contains(QStringLiteral("successfully")), qPrintable(request.text));
    // The abort row leaves the number of records and messages open; what counts there is that the
    // file is still present.
    if (!abort) {
        QCOMPARE(window->recordModel()->recordNumber(), 2);
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.at(0).text.endsWith(QStringLiteral("Records written before it stopped: 2")));
    }
}

void TestAddinCommands::importClipboardWithFileName()
{
    makeBundle(QStringLiteral("import/libfixtureimport"));
    const QString file = folder->filePath(QStringLiteral("download.txt"));
    TestSupport::writeAll(file, "from the file\n");
    // Two records here against one in the file, so the count tells which source was read.
    QGuiApplication::clipboard()->setText(QStringLiteral("clip one\n\nclip two\n"));
    auto window = openWindow();
    QVERIFY(window);
    // Asks for the clipboard and for deletion while a file name is filled in. The named file was
    // not the one read, so it must stay.
    fillDialog = importFill(file, true, FromClipboard | DeleteFile | NoExclude);
    window->addinImport();
    // No record at all is taken as a platform without a working clipboard, and the test is skipped
    // rather than failed.
    if (window->recordModel()->recordNumber() == 0)
        QSKIP("No clipboard on this platform plugin");
    QCOMPARE(window->recordModel()->recordNumber(), 2);
    QVERIFY(QFile::exists(file));
    QVERIFY(Settings().read("addinImport", "downloadFile", "x").toString().isEmpty());
}

void TestAddinCommands::importRefusesReaderOutside()
{
    // The name climbs out again: "import" and the first ".." cancel out, and the second ".."
    // leaves the plugin folder, so x would lie beside it.
    makeBundle(QStringLiteral("import/../../x"));
    const QString file = folder->filePath(QStringLiteral("download.txt"));
    TestSupport::writeAll(file, "a\n\n");
    auto window = openWindow();
    QVERIFY(window);
    fillDialog = importFill(file, true, 0);
    window->addinImport();
    QCOMPARE(window->recordModel()->recordNumber(), 0);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Addin import"));
    // The message repeats the name just as the add-in gave it, not a resolved path.
    QVERIFY(asked.at(0).text.contains(QStringLiteral("import/../../x")));
    QVERIFY(QFile::exists(file));
}

void TestAddinCommands::importEmptyFileName()
{
    makeBundle(QStringLiteral("import/libfixtureimport"));
    auto window = openWindow();
    QVERIFY(window);
    // importFill is not used, because the field has to be cleared of anything the dialog may have
    // filled in itself.
    fillDialog = [](QDialog& dialog) {
        auto& addin = static_cast<AddinImportDialog&>(dialog);
        addin.fileEdit->clear();
        addin.okButton->click();
    };
    window->addinImport();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Addin import"));
    QCOMPARE(asked.at(0).text, QStringLiteral("File name to import is empty."));
    // Cancel ends quietly.
    asked.clear();
    fillDialog = [](QDialog& dialog) { dialog.reject(); };
    window->addinImport();
    QVERIFY(asked.isEmpty());
}

void TestAddinCommands::updateReadsReplyIntoEditor()
{
    makeBundle(QStringLiteral("import/libfixtureimport"));
    // The two lines belong to one record, and the reader joins them with a space: "New title
    // second line".
    qputenv("VORN_FIXTURE_REPLY", "New title\nsecond line\n");
    auto window = openWindow();
    QVERIFY(window);
    RecordView* editor = editRecord(*window);
    QVERIFY(editor);
    fillDialog = [](QDialog& dialog) {
        auto& update = static_cast<AddinUpdateDialog&>(dialog);
        update.useUIDButton->setChecked(true);
        // One field is preserved and the other not, so that the keywords must stay and the note
        // must give way to the reader's.
        update.preserveKeywordsBox->setChecked(true);
        update.preserveNoteBox->setChecked(false);
        update.okButton->click();
    };
    window->addinUpdate();
    // The second argument may be evaluated even when the check holds, so at(0) has to be guarded
    // against an empty list.
    QVERIFY2(asked.isEmpty(), asked.isEmpty() ? "" : qPrintable(asked.at(0).text));
    QCOMPARE(editor->titleEdit->toSimpleHtml(), QStringLiteral("New title second line"));
    QCOMPARE(editor->keywordsEdit->toSimpleHtml(), QStringLiteral("old key"));
    QVERIFY(editor->noteEdit->toSimpleHtml().startsWith(QStringLiteral("bits=")));
    QVERIFY(!editor->noteEdit->toSimpleHtml().contains(QStringLiteral("old note")));

    const QStringList calls = logLines();
    // The search comes first and the reply is fetched after it, one log line for each call.
    QCOMPARE(calls.size(), 2);
    // Eight fields in all. The fifth to seventh are parts of the source, worked out below with
    // getNameVolPage and the data file's own journal character, so the expectation follows the
    // file's group type.
    const QStringList start = calls.at(0).split(QLatin1Char('|'));
    const QString source = QStringLiteral("J Test 12:345-350");
    const QChar journal = window->recordModel()->groupTypeChar(0);
    QCOMPARE(start,
        (QStringList { "start", "FixtureAddin", "uid", "123456",
            getNameVolPage(source, 18, journal), getNameVolPage(source, 19, journal),
            getNameVolPage(source, 21, journal), "2001" }));
    QCOMPARE(calls.at(1), QStringLiteral("reply"));
    // The update add-in stays loaded, from a sealed copy in memory: the file in the add-in
    // folder may be rewritten or replaced meanwhile.
    const QByteArray maps = TestSupport::readAll(QStringLiteral("/proc/self/maps"));
    QVERIFY(!maps.contains(QFile::encodeName(updatePath)));
    // Linux lists a mapping of an in-memory file as "/memfd:" followed by its name, so finding
    // this name and not the path shows which copy is in use.
    QVERIFY(maps.contains("/memfd:libfixtureaddin.so"));
}

void TestAddinCommands::updateProxyArguments_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("expected"); // empty: no setProxy call
    QTest::newRow("no proxy") << ""
                              << "alice"
                              << "";
    // The password is stored in this row too, but without a user the last two fields stay empty.
    QTest::newRow("no user") << "proxy.test"
                             << ""
                             << "setProxy|proxy.test|3128||";
    QTest::newRow("user") << "proxy.test"
                          << "alice"
                          << "setProxy|proxy.test|3128|alice|pw";
}

void TestAddinCommands::updateProxyArguments()
{
    QFETCH(QString, host);
    QFETCH(QString, user);
    QFETCH(QString, expected);
    makeBundle(QStringLiteral("import/libfixtureimport"));
    // Makes the search fail, so the run ends after the start call and neither a reply nor a reader
    // is needed.
    qputenv("VORN_FIXTURE_ADDIN_START", "-1");
    {
        Settings settings;
        settings.write("network", "proxy", host);
        settings.write("network", "port", "3128");
        settings.write("network", "user", user);
        // The secret store answers Unavailable to every call, and still the "user" row expects
        // this password to reach the add-in.
        settings.write("network", "password", "pw");
    }
    auto window = openWindow();
    QVERIFY(window);
    // An emptied record is enough as a query, since only the calls before the reply matter; no
    // editor has to be open.
    tagDataItems query;
    window->recordModel()->clearItems(&query, 0);
    QVERIFY(window->addinReadUpdate(&query, false).isEmpty());
    // A failed search ends quietly here: the add-in has said why.
    QVERIFY(asked.isEmpty());
    const QStringList calls = logLines();
    // The start call alone, or setProxy and then start. The proxy has to come first, because the
    // search already uses the network.
    QCOMPARE(calls.size(), expected.isEmpty() ? 1 : 2);
    if (!expected.isEmpty())
        QCOMPARE(calls.at(0), expected);
    QVERIFY(calls.last().startsWith(QStringLiteral("start|")));
}

void TestAddinCommands::updateNothingFound()
{
    makeBundle(QStringLiteral("import/libfixtureimport"));
    // Zero stands for a search that ran and found nothing. Unlike the failed search in
    // updateProxyArguments, it is reported to the user by the program.
    qputenv("VORN_FIXTURE_ADDIN_START", "0");
    auto window = openWindow();
    QVERIFY(window);
    RecordView* editor = editRecord(*window);
    QVERIFY(editor);
    fillDialog = [](QDialog& dialog) { static_cast<AddinUpdateDialog&>(dialog).okButton->click(); };
    window->addinUpdate();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Updating current record by retrieving database."));
    QCOMPARE(asked.at(0).text, QStringLiteral("No corresponding record found in the database."));
    QCOMPARE(editor->titleEdit->toSimpleHtml(), QStringLiteral("Old title"));
    // Nothing was found, so the add-in must not be asked for a reply.
    QVERIFY(!logLines().contains(QStringLiteral("reply")));

    // Cancelling the options ends before the add-in is asked.
    asked.clear();
    // Clears the lines of the first run, so that a call made after the cancel would show.
    QFile::remove(folder->filePath(QStringLiteral("calls.log")));
    fillDialog = [](QDialog& dialog) { dialog.reject(); };
    window->addinUpdate();
    QVERIFY(asked.isEmpty());
    QVERIFY(logLines().isEmpty());
}

void TestAddinCommands::updateReaderFailures_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QByteArray>("errorLine");
    // Compared as a whole with the message shown, so each text has to match the program's wording
    // to the letter.
    QTest::addColumn<QString>("message");
    QTest::newRow("reader missing")
        << "import/libgone" << QByteArray()
        << "The plugin libgone.so cannot be used: it is no regular file.\nNothing was changed.";
    QTest::newRow("reader outside") << "import/../../x" << QByteArray()
                                    << "No import plugin inside the plugin folder is named by "
                                       "\"import/../../x\".\nNothing was changed.";
    QTest::newRow("options cancelled") << "import/libfixtureimport" << QByteArray("opt")
                                       << "Updating failure (Plugin is not installed properly.";
    QTest::newRow("reader fails") << "import/libfixtureimport" << QByteArray("1")
                                  << "Updating falure";
}

void TestAddinCommands::updateReaderFailures()
{
    QFETCH(QString, reader);
    QFETCH(QByteArray, errorLine);
    QFETCH(QString, message);
    makeBundle(reader);
    // "opt" is only a mark of this test for the row where the reader's options are cancelled.
    // Other values that are not empty are passed on as the line at which the reader fails.
    if (errorLine == "opt")
        qputenv("VORN_FIXTURE_OPTION", "-1");
    else if (!errorLine.isEmpty())
        qputenv("VORN_FIXTURE_ERROR_LINE", errorLine);
    auto window = openWindow();
    QVERIFY(window);
    RecordView* editor = editRecord(*window);
    QVERIFY(editor);
    QString text = QStringLiteral("New title\n");
    // Hands a ready reply straight to the second half of the update, so that neither the dialog
    // nor the add-in's search can be the cause of a message.
    window->addinSetUpdate(text, QVector<bool>(6, false));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Updating the current record."));
    QCOMPARE(asked.at(0).text, message);
    // Whatever way the reader fails, the record in the editor must be left as it was.
    QCOMPARE(editor->titleEdit->toSimpleHtml(), QStringLiteral("Old title"));
}

void TestAddinCommands::showUsesFileSettingAndUnloads()
{
    makeBundle(QStringLiteral("import/libfixtureimport"));
    {
        Settings settings;
        // Set although the show command is expected to log a single line: a setProxy call would
        // make it two.
        settings.write("network", "proxy", "proxy.test");
    }
    auto window = openWindow();
    QVERIFY(window);
    QVERIFY(editRecord(*window));
    const bool fileUID = window->recordModel()->useUID();
    // A dialog would say the opposite; the show command never asks one.
    Settings().write("addinUpdate", "useUID", !fileUID);
    fillDialog = [](QDialog&) { QFAIL("no dialog expected"); };
    window->addinShow();
    const QStringList calls = logLines();
    QCOMPARE(calls.size(), 1);
    const QStringList start = calls.at(0).split(QLatin1Char('|'));
    // value() gives an empty string for a field that is absent, so a short log line fails the
    // comparison instead of stopping the program.
    QCOMPARE(start.value(1), QStringLiteral("FixtureAddinShow"));
    QCOMPARE(start.value(2), fileUID ? QStringLiteral("uid") : QStringLiteral("other"));
    QCOMPARE(start.value(3), QStringLiteral("123456"));
    QVERIFY(!QPluginLoader(showPath).isLoaded());
    QVERIFY(asked.isEmpty());
}

void TestAddinCommands::refusedAtUseNamed_data()
{
    QTest::addColumn<QString>("command"); // show, update, import (its reader)
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("reason");
    // Three commands with four changes each make twelve rows, and the reason is the same for every
    // command except in the last kind of change.
    for (const char* command : { "show", "update", "import" }) {
        QTest::addRow("%s: mode 775", command)
            << QString::fromLatin1(command) << "mode"
            << "it is writable by others than its owner (mode 775)";
        QTest::addRow("%s: another user's", command) << QString::fromLatin1(command) << "owner"
                                                     << "it belongs to another user";
        QTest::addRow("%s: damaged", command)
            << QString::fromLatin1(command) << "damaged"
            << "it is damaged or no plug-in (it carries no plug-in description)";
        // The kind named is that of the library put in place: the import reader is replaced by an
        // add-in, the add-ins by an import reader.
        QTest::addRow("%s: another kind", command)
            << QString::fromLatin1(command) << "kind"
            << (QLatin1String(command) == QLatin1String("import")
                       ? "it is a plug-in of the kind \"addin\""
                       : "it is a plug-in of the kind \"import\"");
    }
}

// An add-in (or the reader an add-in names) changed after the start: the command names the
// file and why, as the chooser would, and changes nothing.
void TestAddinCommands::refusedAtUseNamed()
{
    QFETCH(QString, command);
    QFETCH(QString, change);
    QFETCH(QString, reason);
    makeBundle(QStringLiteral("import/libfixtureimport"));
    // The import command is tested through the reader its add-in names. That file lies in the
    // import folder beside the add-in folder, so its path is derived from updatePath.
    const QString path = command == QLatin1String("import")
        ? QFileInfo(updatePath).absolutePath() + QStringLiteral("/../import/libfixtureimport.so")
        : command == QLatin1String("show") ? showPath
                                           : updatePath;
    const QString fileName = QFileInfo(path).fileName();
    // The change is made after makeBundle has registered the add-ins, so a check done only at
    // registration would miss it.
    if (change == QLatin1String("mode")) {
        // Read, write and execute for owner and group make 7 and 7, read and execute for others 5:
        // mode 775. The group's write permission is what must lead to the refusal.
        QVERIFY(QFile::setPermissions(path,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                | QFileDevice::ReadOther | QFileDevice::ExeOther));
    } else if (change == QLatin1String("owner")) {
        if (::getuid() != 0)
            QSKIP("Only root can hand a file to another user");
        // Any owner other than the running user will do; the file's content and mode stay as they
        // were.
        QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
    } else if (change == QLatin1String("damaged")) {
        // Begins like a library but holds only filler after that, so no plug-in description can be
        // found. The literal is split because E is a hexadecimal digit and would otherwise be read
        // as part of the \x7f escape.
        QVERIFY(TestSupport::writeAll(path,
            QByteArray("\x7f"
                       "ELF\x02\x01\x01")
                + QByteArray(400, '\x5a')));
    } else {
        // Another kind's library under this one's name.
        QFile::remove(path);
        // QFile::copy does not overwrite an existing file, which is why the old one is removed
        // first.
        QVERIFY(QFile::copy(QStringLiteral(VORN_FIXTURE_PLUGINS "/lib")
                + (command == QLatin1String("import") ? QStringLiteral("fixtureaddinshow")
                                                      : QStringLiteral("fixtureimport"))
                + QStringLiteral(".so"),
            path));
    }
    auto window = openWindow();
    QVERIFY(window);
    // The import adds records of its own and needs no open editor; a null editor is accepted for
    // that command only.
    RecordView* editor = command == QLatin1String("import") ? nullptr : editRecord(*window);
    QVERIFY(editor || command == QLatin1String("import"));
    const QString named
        = QStringLiteral("The plugin ") + fileName + QStringLiteral(" cannot be used: ") + reason;
    if (command == QLatin1String("show")) {
        window->addinShow();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.at(0).title, QStringLiteral("Showing the record in the database"));
        QCOMPARE(asked.at(0).text, named + QLatin1Char('.'));
    } else if (command == QLatin1String("update")) {
        fillDialog
            = [](QDialog& dialog) { static_cast<AddinUpdateDialog&>(dialog).okButton->click(); };
        window->addinUpdate();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(
            asked.at(0).title, QStringLiteral("Updating current record by retrieving database."));
        QCOMPARE(asked.at(0).text, named + QLatin1Char('.'));
    } else {
        const QString file = folder->filePath(QStringLiteral("download.txt"));
        TestSupport::writeAll(file, "a\n\n");
        fillDialog = importFill(file, true, 0);
        window->addinImport();
        QCOMPARE(window->recordModel()->recordNumber(), 0);
        QVERIFY(!asked.isEmpty());
        // Other messages may come before it in an import, so only the last one is checked, and
        // only for containing the text.
        QVERIFY2(
            asked.last().text.contains(named + QLatin1Char('.')), qPrintable(asked.last().text));
        QVERIFY(QFile::exists(file));
    }
    // No call was logged for any command: the refusal comes before code of the add-in is run.
    QVERIFY(logLines().isEmpty());
    if (editor)
        QCOMPARE(editor->titleEdit->toSimpleHtml(), QStringLiteral("Old title"));
}

// The moc file has to be included after it, because a class with Q_OBJECT is defined in this
// source file and its meta-object code needs to see the class.
VORN_TEST_MAIN(TestAddinCommands)
#include "tst_addincommands.moc"
