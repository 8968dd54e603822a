/*
 * Runs the export command of a real main window from start to finish, with a test standing in for
 * the user. Before a test, a small two-record set and a private plug-in folder are made and the
 * set is opened. The test then fills in its picks and the reply to messages, and starts the
 * export; one callback answers the dialogs from those picks and notes what was offered, another
 * collects the messages. What remains is compared: the messages in their order and the bytes on
 * disk. Picks, reply and transfer format must be set before the export starts, because it runs to
 * its end within one call.
 */
#include "../../recordui/modelfixture.h"
#include "bundlepaths.h"
#include "characters.h"
#include "datamodel.h"
#include "dialogrunner.h"
#include "exchangeoutput.h"
#include "exportdialog.h"
#include "getwritefiledialog.h"
#include "listformatdialog.h"
#include "mainwindow.h"
#include "messages.h"
#include "pluginaccess.h"
#include "plugindialog.h"
#include "richtextfontdialog.h"
#include "savefilecommit.h"
#include "settings.h"
#include "specialfiles.h"
#include "testsupport.h"
#include "textoutput.h"
#include "transferformatdialog.h"
#include "transferoutput.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Record 1 gets a title that any code can hold, the others one of two Japanese characters. A
// two-record set therefore has one record, with two characters, that Latin-1 cannot hold, and the
// tests on lost characters count on exactly that. The word "Author" stands once in a record, so
// counting it in the output counts the records written.
void fillExportRecord(int k, tagDataItems& r)
{
    r.item[1] = QStringLiteral("Author %1").arg(k);
    r.item[2] = k == 1 ? QStringLiteral("X") : QString::fromUtf8("日本");
    r.item[4] = QStringLiteral("2001");
    r.item[8] = QStringLiteral("EJ");
}

// What the user picks in each dialog of one export.
struct Picks {
    // Index into the three kind buttons in runDialog(): 0 text, 1 formatted text, 2 data exchange
    // through a plug-in. Nothing checks the range there.
    int fileType = 0;
    // Index into the record buttons in runDialog(): 0 current, 1 selected, 2 all records.
    int method = 2;
    bool clipboard = false;
    bool richText = false;
    // Typed without an extension by default; the chooser adds that of the chosen type, so "out"
    // with the first text type becomes out.txt.
    QString name = QStringLiteral("out");
    // Row in the chooser's type box. What a row means depends on the kind of export: row 1 is RTF
    // for a text list, but "All files" for a transfer file.
    int type = 0;
    // Used directly as the row of the chooser's code box, so the Code values and the rows have to
    // agree.
    int code = CodeUtf8;
    // Deletes the plug-in file once the chooser has been answered, so that the export fails after
    // its target is already known.
    bool removePlugin = false;
    // Written under the chosen name once the chooser has closed (another window's export).
    QByteArray appearing;
    // The name as the chooser returns it after OK, read back by tests that must look at that very
    // file.
    QString chosen;
    // What the write-file chooser offered.
    QStringList offeredTypes;
    // Stays -1 when no chooser ran, which no row of the box can be mistaken for.
    int offeredType = -1;
    int offeredCode = -1;
    int chooserRuns = 0;
};

// Points the first item offset of records first to last past the end of their images.
void damageItemOffsets(const QString& path, int first, int last)
{
    // The file is closed when this object goes out of scope, so the changed bytes are written out
    // before the caller opens the set again. A failed check in here leaves just this function; the
    // calling test goes on.
    QFile ref(path);
    QVERIFY(ref.open(QIODevice::ReadWrite));
    for (int record = first; record <= last; ++record) {
        // Record n starts n * 4096 bytes into the file and the offset changed lies 16 bytes
        // further on: for record 2 that is 8192 + 16 = 8208.
        QVERIFY(ref.seek(qint64(record) * 4096 + 2 * 8));
        // The low byte goes first: 20000 is 0x4E20, so the bytes are 0x20 and 0x4E. The value is
        // larger than the 4096 bytes between two records, which makes the record unreadable while
        // the set itself still opens.
        const char bytes[2] = { char(20000 & 0xff), char(20000 >> 8) };
        QCOMPARE(ref.write(bytes, 2), qint64(2));
    }
}
} // namespace

// Qt Test calls init() and cleanup() around each data row as well as around each plain test, so
// rows share nothing but the temporary folder, the two callbacks and the path of the BibTeX
// plug-in. The checks leave a function by returning from it, so whatever must be undone belongs in
// cleanup() or in a scope guard.
class TestExportCommand : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void textExportPresetsFirstType();
    void unreadableRecordNamed();
    void manyUnreadableRecordsCounted();
    void unreadableRecordKeepsOldFile_data();
    void unreadableRecordKeepsOldFile();
    void richTextFileWritten();
    void richTextTypeWritesOneByteCode();
    void transferAsksForUnicode_data();
    void transferAsksForUnicode();
    void clipboardExport();
    void failedExportWarns();
    void selectionOrder();
    void bibtexCodes_data();
    void bibtexCodes();
    void pluginExportNamesUnreadableRecords_data();
    void pluginExportNamesUnreadableRecords();
    void openSetFilesRefused_data();
    void openSetFilesRefused();
    void closedSetFileReplacedOnlyWhenConfirmed_data();
    void closedSetFileReplacedOnlyWhenConfirmed();
    void eightBitExportWarns_data();
    void eightBitExportWarns();
    void failedExportGivesSystemReason();
    void exportIntoPipe_data();
    void exportIntoPipe();
    void socketRefusedByKind();
    void bibtexTellsChangedRecords();
    void nameThatAppearsMeanwhileIsAsked_data();
    void nameThatAppearsMeanwhileIsAsked();

private:
    void openWindow();
    void exportFrom(const QString& path);
    void run();
    int runDialog(QDialog& dialog);

    // Declared ahead of the bundle and the window and therefore destroyed after them: the files
    // outlive the window that has them open.
    QTemporaryDir folder;
    // Made anew for each test, since some tests delete or exchange the plug-in in it.
    std::unique_ptr<QTemporaryDir> bundle;
    std::unique_ptr<MainWindow> window;
    // Holds the set of the current test and also receives its exports. With no folder stored in
    // the settings, the chooser starts here.
    QString outputFolder;
    Picks picks;
    // The messages of the export in the order they were shown. Tests read the first for a question
    // and the last for the outcome.
    QList<Messages::Request> asked;
    // One reply serves for whatever is asked during an export, so a test cannot answer two
    // questions differently.
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    QString bibtexPlugin;
};

void TestExportCommand::initTestCase()
{
    QVERIFY(folder.isValid());
    ModelFixture::setUpProgram();
    QVERIFY(ModelFixture::useSettingsIn(folder));
    // Looked up before init() points the executable folder at a private bundle. Tests that need
    // the real plug-in copy it from here into that bundle.
    bibtexPlugin
        = PluginAccess::kindFolder(QStringLiteral("export")) + QStringLiteral("/libbibtex.so");
    QVERIFY(QFile::exists(bibtexPlugin));
    // The reply is read when a message arrives, not when the handler is set, so a test may change
    // it at any time before it starts the export. No message box opens that would wait for a
    // click.
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        return answer;
    });
    DialogRunner::setRunner([this](QDialog& dialog) { return runDialog(dialog); });
    ExchangeOutput::setProgressDelay(0);
}

// Sets up the state a test starts from. The plug-in folder must be in place and announced before
// the window opens the set.
void TestExportCommand::init()
{
    picks = Picks();
    asked.clear();
    answer = QMessageBox::Ok;
    {
        // An export stores its type, code and folder in this group, and the next chooser starts
        // from them. Without the removal a test would depend on the one that ran before it.
        Settings settings;
        settings.remove(QStringLiteral("export"));
    }
    // Assigning the new folder destroys the previous object, which deletes the previous test's
    // folder with it.
    bundle = std::make_unique<QTemporaryDir>();
    QDir().mkpath(bundle->filePath(QStringLiteral("PlugIns/export")));
    // The program looks for PlugIns beside the folder of its executable, so an empty bin is enough
    // to make it find the plug-in copied below.
    QDir().mkpath(bundle->filePath(QStringLiteral("bin")));
    QFile::copy(QStringLiteral(VORN_FIXTURE_PLUGINS "/libfixtureexport.so"),
        bundle->filePath(QStringLiteral("PlugIns/export/libfixtureexport.so")));
    BundlePaths::setExecutableFolder(bundle->filePath(QStringLiteral("bin")));
    openWindow();
}

// Runs after a failed test too. The window is closed while its plug-in folder is still the current
// one, and the variable is unset so that the file types one test gives the fixture plug-in do not
// reach the next.
void TestExportCommand::cleanup()
{
    window.reset();
    BundlePaths::setExecutableFolder(QString());
    qunsetenv("VORN_FIXTURE_EXPORT_SETTING");
}

// Opens the set at path in a new window and exports its list.
void TestExportCommand::exportFrom(const QString& path)
{
    // The new window is built before the assignment destroys the old one. A test that changes the
    // files of the open set must therefore reset the window itself beforehand.
    window = std::make_unique<MainWindow>(0, false, true);
    // A copy that is not const, so the caller's path stays as it is whatever the window does with
    // the name.
    QString file = path;
    QCOMPARE(window->openDataFiles(file, true, 0), 0);
    // Drops what opening the set may have said; after this the list holds messages of the export
    // alone, and tests may count them.
    asked.clear();
    run();
}

// Makes the two-record set and opens it in the window that most tests export from.
void TestExportCommand::openWindow()
{
    // Counts on through the whole run (set1, set2 and so on), so a test never finds an output file
    // left by another.
    static int files = 0;
    outputFolder = folder.filePath(QStringLiteral("set%1").arg(++files));
    QVERIFY(QDir().mkpath(outputFolder));
    QString path = outputFolder + QStringLiteral("/refs.ref");
    {
        // The inner block closes and destroys the model before the window opens the same files. An
        // empty result from createFile() means that it failed.
        DataModel model;
        QVERIFY(!ModelFixture::createFile(model, path, QVector<bool>(8, false), 2, fillExportRecord)
                     .isEmpty());
        model.closeDatabase();
    }
    window = std::make_unique<MainWindow>(0, false, true);
    QCOMPARE(window->openDataFiles(path, true, 0), 0);
}

// Answers a dialog without showing it and returns what running it would have returned. It tells
// dialogs apart by their class. One that it does not know is rejected, so an unexpected dialog
// cancels the export instead of waiting for input that never comes.
int TestExportCommand::runDialog(QDialog& dialog)
{
    if (auto* d = qobject_cast<ExportDialog*>(&dialog)) {
        QRadioButton* kinds[] = { d->textButton, d->formatedTextButton, d->dataExchangeButton };
        kinds[picks.fileType]->setChecked(true);
        QRadioButton* methods[]
            = { d->currentRecordButton, d->selectedRecordButton, d->allRecordButton };
        methods[picks.method]->setChecked(true);
        d->clipboardBox->setChecked(picks.clipboard);
        d->richTextBox->setChecked(picks.richText);
        // A real click rather than accept(), so the checks behind the button run as they do for a
        // user.
        d->okButton->click();
        return d->result();
    }
    if (auto* d = qobject_cast<PluginDialog*>(&dialog)) {
        // Takes the entry the dialog has ready. This is why a test that wants the BibTeX plug-in
        // first removes the fixture one: a single plug-in is left to choose. An empty path means
        // that nothing was chosen.
        d->select();
        return d->result().path.isEmpty() ? QDialog::Rejected : QDialog::Accepted;
    }
    if (auto* d = qobject_cast<GetWriteFileDialog*>(&dialog)) {
        ++picks.chooserRuns;
        for (int i = 0; i < d->fileTypeBox->count(); ++i)
            picks.offeredTypes << d->fileTypeBox->itemText(i);
        // The offered rows must be noted before the picks are set, which overwrites them.
        picks.offeredType = d->fileTypeBox->currentIndex();
        picks.offeredCode = d->codeBox->currentIndex();
        // The type comes first, so that nothing a change of type does to the code or the name can
        // undo the picks that follow.
        d->fileTypeBox->setCurrentIndex(picks.type);
        d->codeBox->setCurrentIndex(picks.code);
        d->fileNameEdit->setText(picks.name);
        // If the chooser refuses the name or code it is not accepted, the result stays Rejected,
        // and the export ends there as if cancelled.
        d->okButton->click();
        picks.chosen = d->fileName();
        // Written after the chooser's own look at the folder, so the name was free when it was
        // chosen and is taken when the export comes to write.
        if (!picks.appearing.isEmpty() && d->result() == QDialog::Accepted)
            TestSupport::writeAll(picks.chosen, picks.appearing);
        // The plug-in goes away between its choice and its use.
        if (picks.removePlugin)
            QFile::remove(bundle->filePath(QStringLiteral("PlugIns/export/libfixtureexport.so")));
        return d->result();
    }
    return QDialog::Rejected;
}

// Returns when the export has ended, because dialogs and messages are answered by the callbacks
// within this call. The checks can follow at once.
void TestExportCommand::run()
{
    window->exportData();
}

// The stored row is 3 while the chooser offers rows 0 to 2. It must start at row 0, and at UTF-16
// because no code is stored.
void TestExportCommand::textExportPresetsFirstType()
{
    Settings().write(QStringLiteral("export"), QStringLiteral("selectedFilter"), 3);
    run();
    QCOMPARE(picks.offeredType, 0);
    QCOMPARE(picks.offeredCode, int(CodeUtf16));
    QCOMPARE(picks.offeredTypes,
        (QStringList { "Text file (*.txt)", "Rich text file (*.rtf)", "HTML text file (*.htm)" }));
    const QString file = outputFolder + QStringLiteral("/out.txt");
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Data export"));
    QCOMPARE(asked.at(0).text,
        QStringLiteral("2 records have been exported successfully to %1.").arg(file));
    // The pick is UTF-8, so the heading can be compared as plain bytes. In the offered UTF-16 this
    // comparison would not hold.
    QVERIFY(TestSupport::readAll(file).startsWith("References"));
}

// A list with a damaged record: the entries written are counted, the record left out is
// named, and no success is claimed.
void TestExportCommand::unreadableRecordNamed()
{
    // The window has this set open, so it is closed before the file is changed underneath it.
    window.reset();
    QString path = outputFolder + QStringLiteral("/refs.ref");
    damageItemOffsets(path, 2, 2);
    {
        // Shows that the damage does what the test needs: the set opens, yet reading record 2
        // gives an error. Without this a change of the file layout could make the test check
        // nothing.
        DataModel probe;
        probe.setDatabaseFileNames(path);
        QCOMPARE(probe.openDatabase(QIODevice::ReadOnly), 0);
        probe.initializeDatabase();
        tagDataItems record;
        probe.clearItems(&record, 0);
        QVERIFY(probe.getRecord(2, &record) != 0);
        probe.closeDatabase();
    }
    exportFrom(path);
    const QString file = outputFolder + QStringLiteral("/out.txt");
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).text,
        QStringLiteral("1 of 2 records have been exported to %1.\n"
                       "1 records could not be read and were left out: record 2 (ID 2).")
            .arg(file));
    // The one entry is record 1. Together with the message this shows that the count given is what
    // the file really holds.
    QCOMPARE(QString::fromUtf8(TestSupport::readAll(file)).count(QStringLiteral("Author")), 1);
}

// Many damaged records: the count is whole, the names are a few.
void TestExportCommand::manyUnreadableRecordsCounted()
{
    window.reset();
    QString path = outputFolder + QStringLiteral("/many.ref");
    const int count = 40;
    {
        DataModel model;
        QVERIFY(
            !ModelFixture::createFile(model, path, QVector<bool>(8, false), count, fillExportRecord)
                 .isEmpty());
        model.closeDatabase();
    }
    damageItemOffsets(path, 3, count);
    exportFrom(path);
    const QString file = outputFolder + QStringLiteral("/out.txt");
    QCOMPARE(asked.size(), 1);
    QStringList names;
    // Records 3 to 40 are damaged, 38 in all. The first ten are named, 3 to 12, which leaves 38 -
    // 10 = 28 for "and 28 more".
    for (int record = 3; record <= 12; ++record)
        names << QStringLiteral("record %1 (ID %1)").arg(record);
    QCOMPARE(asked.at(0).text,
        QStringLiteral("2 of 40 records have been exported to %1.\n"
                       "38 records could not be read and were left out: %2 and 28 more.")
            .arg(file, names.join(QStringLiteral(", "))));
    QCOMPARE(QString::fromUtf8(TestSupport::readAll(file)).count(QStringLiteral("Author")), 2);
}

void TestExportCommand::unreadableRecordKeepsOldFile_data()
{
    QTest::addColumn<int>("fileType");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("existing");
    QTest::newRow("list") << 0 << QStringLiteral("out.txt") << true;
    QTest::newRow("transfer") << 1 << QStringLiteral("out.txt") << true;
    QTest::newRow("plug-in") << 2 << QStringLiteral("out.fix") << true;
    QTest::newRow("transfer, new file") << 1 << QStringLiteral("out.txt") << false;
}

// An export that cannot read every record never replaces an old file: it stays byte for
// byte, and the message names the record and says that nothing was replaced.
void TestExportCommand::unreadableRecordKeepsOldFile()
{
    QFETCH(int, fileType);
    QFETCH(QString, name);
    QFETCH(bool, existing);
    window.reset();
    const QString path = outputFolder + QStringLiteral("/refs.ref");
    damageItemOffsets(path, 2, 2);
    const QString file = outputFolder + QLatin1Char('/') + name;
    QByteArray old;
    // Over 100000 bytes, far longer than an export of one record, so that a file cut short,
    // written over at its start or replaced would differ from it.
    for (int i = 0; old.size() < 100000; ++i)
        old += "old line " + QByteArray::number(i) + '\n';
    if (existing)
        QVERIFY(TestSupport::writeAll(file, old));
    picks.fileType = fileType;
    picks.name = name;
    picks.code = CodeUtf8;
    // Opened here and not by exportFrom(), because the transfer format belongs to this window's
    // model and has to be set between opening and exporting.
    window = std::make_unique<MainWindow>(0, false, true);
    QString set = path;
    QCOMPARE(window->openDataFiles(set, true, 0), 0);
    tagTransferFormat* format = TransferFormatDialog::format(window->recordModel());
    // With this separator a field ends in "|", and without a first line the file begins with the
    // first record. Record 1 alone thus gives "X|" and a line end, the exact bytes compared below.
    // The list and plug-in rows do not need the format.
    format->itemSeparator = 2;
    format->itemSequence = { QStringLiteral("Full Title") };
    format->exportFirstLine = false;
    format->exportDeleted = false;
    asked.clear();
    run();
    QVERIFY(!asked.isEmpty());
    // The last message is the outcome. A question about replacing the old file may come before it
    // and gets the default OK, so it is the failure that keeps the file and not a refusal by the
    // user.
    QCOMPARE(asked.last().kind, Messages::Warning);
    const QString failed = QStringLiteral("The export to %1 failed: 1 of 2 records could not be "
                                          "read: record 2 (ID 2).\n")
                               .arg(file);
    if (existing) {
        QCOMPARE(asked.last().text,
            failed + QStringLiteral("Nothing was replaced: %1 is as it was.").arg(file));
        QCOMPARE(TestSupport::readAll(file), old);
    } else {
        QCOMPARE(asked.last().text,
            failed
                + QStringLiteral("%1 holds only the records before the first that could not be "
                                 "read.")
                      .arg(file));
        // Record 1 was written before record 2 failed, and it is kept since no older content was
        // at stake.
        QCOMPARE(TestSupport::readAll(file), QByteArray("X|\n"));
    }
    // No half-written file is left beside it.
    QCOMPARE(QDir(outputFolder).entryList({ QStringLiteral("out*") }, QDir::Files | QDir::Hidden),
        QStringList { name });
}

// An RTF list takes its fonts and point size from the rich-text settings.
void TestExportCommand::richTextFileWritten()
{
    {
        Settings settings;
        settings.write(QStringLiteral("richText"), QStringLiteral("fontPoint"), 10);
        settings.write(QStringLiteral("richText"), QStringLiteral("alphabetFont"),
            QStringLiteral("Liberation Serif"));
    }
    // Has to follow the writing of the settings, so that the fonts used are those just stored and
    // not ones taken earlier.
    RichTextFontDialog::resetFonts();
    // init() clears the export group but not this one. The guard restores the fonts even when a
    // check below ends the test early.
    const auto restore = qScopeGuard([]() {
        Settings().remove(QStringLiteral("richText"));
        RichTextFontDialog::resetFonts();
    });
    picks.type = 1;
    picks.code = CodeUtf8;
    run();
    const QString file = outputFolder + QStringLiteral("/out.rtf");
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).text,
        QStringLiteral("2 records have been exported successfully to %1.").arg(file));
    const QByteArray rtf = TestSupport::readAll(file);
    QVERIFY(rtf.startsWith("{\\rtf1\\ansi {\\fonttbl {\\f0\\froman\\fcharset0\\fprq2 "
                           "Liberation Serif;}"));
    // RTF counts font sizes in half points, so the stored 10 points appear as 20.
    QVERIFY(rtf.contains("\\fs20 "));
    // "日本" in Shift-JIS through the Japanese font.
    QVERIFY(rtf.contains("\\f28 \\'93\\'fa\\'96\\'7b}"));
    QVERIFY(rtf.endsWith("}}\n\n"));
    Settings settings;
    // The export has stored its picks for next time: the row of the type, the code and the folder,
    // which are what the next chooser starts from.
    QCOMPARE(settings.read(QStringLiteral("export"), QStringLiteral("selectedFilter")).toInt(), 1);
    QCOMPARE(settings.read(QStringLiteral("export"), QStringLiteral("characterCode")).toInt(),
        int(CodeUtf8));
    QCOMPARE(settings.read(QStringLiteral("export"), QStringLiteral("directory")).toString(),
        outputFolder);
}

void TestExportCommand::richTextTypeWritesOneByteCode()
{
    // A plug-in without file types gets the fallback list, whose second entry is RTF.
    qputenv("VORN_FIXTURE_EXPORT_SETTING", "|");
    picks.fileType = 2;
    picks.type = 1;
    picks.code = CodeUtf8;
    run();
    QCOMPARE(picks.offeredTypes.size(), 4);
    QCOMPARE(picks.offeredTypes.at(1), QStringLiteral("Rich text file (*.rtf)"));
    QCOMPARE(
        TestSupport::readAll(outputFolder + QStringLiteral("/out.rtf")), QByteArray("X\n??\n"));
    // What is stored is the user's pick, not the code the file was really written in, so the next
    // export offers UTF-8 again.
    QCOMPARE(Settings().read(QStringLiteral("export"), QStringLiteral("characterCode")).toInt(),
        int(CodeUtf8));
    // The plug-in's text has no escapes of its own: the "?" are asked about first.
    QCOMPARE(asked.size(), 2);
    // OK to the question lets the export go on; the success message can therefore come second and
    // never first.
    QCOMPARE(asked.at(0).kind, Messages::Question);
    QCOMPARE(asked.at(1).kind, Messages::Information);
}

void TestExportCommand::transferAsksForUnicode_data()
{
    QTest::addColumn<int>("reply");
    QTest::addColumn<bool>("written");
    QTest::newRow("OK: UTF-16") << int(QMessageBox::Ok) << true;
    QTest::newRow("Abort: nothing") << int(QMessageBox::Abort) << false;
}

// A transfer file in Shift-JIS brings up the question whether to change to Unicode. OK switches
// this one export to UTF-16, Abort ends it before a file is made.
void TestExportCommand::transferAsksForUnicode()
{
    QFETCH(int, reply);
    QFETCH(bool, written);
    tagTransferFormat* format = TransferFormatDialog::format(window->recordModel());
    format->itemSeparator = 2;
    format->itemSequence = { QStringLiteral("Full Title") };
    format->exportFirstLine = false;
    format->exportDeleted = false;
    // Holds for the outcome message as well, where the reply makes no difference to what is
    // checked.
    answer = QMessageBox::StandardButton(reply);
    picks.fileType = 1;
    picks.code = CodeShiftJis;
    run();
    QVERIFY(!asked.isEmpty());
    QCOMPARE(asked.at(0).title, QStringLiteral("Exporting transfer file"));
    QCOMPARE(asked.at(0).text,
        QStringLiteral("Unicode is not used for export.  This may potentially cause loss "
                       "of some data!\nDo you want to change?"));
    QCOMPARE(asked.at(0).buttons, QMessageBox::Ok | QMessageBox::No | QMessageBox::Abort);
    // Pressing Enter without reading means No, which leaves the user's code unchanged.
    QCOMPARE(asked.at(0).defaultButton, QMessageBox::No);
    const QString file = outputFolder + QStringLiteral("/out.txt");
    QCOMPARE(QFile::exists(file), written);
    if (written)
        QCOMPARE(
            TestSupport::readAll(file), TestSupport::utf16le(QString::fromUtf8("X|\n日本|\n")));
    // The switch to UTF-16 is not remembered: Shift-JIS stays stored after OK and after Abort
    // alike.
    QCOMPARE(Settings().read(QStringLiteral("export"), QStringLiteral("characterCode")).toInt(),
        int(CodeShiftJis));
}

void TestExportCommand::clipboardExport()
{
    tagTransferFormat* format = TransferFormatDialog::format(window->recordModel());
    // Here a field ends in a line end instead of "|", and the record adds another, so the title
    // "X" becomes "X" followed by two line ends. The first line is not turned off as in the file
    // tests, which is why the expected text starts with one.
    format->itemSeparator = 0;
    format->itemSequence = { QStringLiteral("Full Title") };
    format->exportDeleted = false;
    picks.fileType = 1;
    picks.clipboard = true;
    run();
    // The clipboard needs no file name, so the chooser must not have been run at all.
    QCOMPARE(picks.chooserRuns, 0);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).text,
        QStringLiteral("2 records have been exported successfully to clipboard."));
    // The first line names the set, as the record list's clipboard text does.
    QCOMPARE(QApplication::clipboard()->text(),
        QString::fromUtf8("TransferFile 2 1 refs\nX\n\n日本\n\n"));
}

// The plug-in is deleted after the chooser has accepted the name, so the failure comes when the
// export is about to use it. The old file must survive this, although its replacement was agreed
// to.
void TestExportCommand::failedExportWarns()
{
    picks.fileType = 2;
    picks.removePlugin = true;
    const QString file = outputFolder + QStringLiteral("/out.fix");
    QVERIFY(TestSupport::writeAll(file, "old"));
    run();
    QVERIFY(!asked.isEmpty());
    QCOMPARE(asked.last().kind, Messages::Warning);
    // Compares the start alone, because the reason that follows depends on how loading the plug-in
    // fails.
    QVERIFY2(asked.last().text.startsWith(QStringLiteral("The export to %1 failed").arg(file)),
        qPrintable(asked.last().text));
    QCOMPARE(TestSupport::readAll(file), QByteArray("old"));
}

void TestExportCommand::selectionOrder()
{
    DataModel* model = window->recordModel();
    // Selected in reverse on purpose. The export must follow the order of selection, not that of
    // the record numbers, so the title of record 2 comes first.
    model->select(2);
    model->select(1);
    picks.fileType = 2;
    picks.method = 1;
    run();
    QCOMPARE(
        TestSupport::readAll(outputFolder + QStringLiteral("/out.fix")), QByteArray("日本\nX\n"));
}

void TestExportCommand::nameThatAppearsMeanwhileIsAsked_data()
{
    QTest::addColumn<int>("fileType");
    QTest::addColumn<int>("reply");
    QTest::newRow("plug-in export, No") << 2 << int(QMessageBox::No);
    QTest::newRow("plug-in export, OK") << 2 << int(QMessageBox::Ok);
    QTest::newRow("text export, No") << 0 << int(QMessageBox::No);
}

// Window A chooses a new name and stays in its options while window B exports to that name:
// A asks before it replaces B's file, and No keeps B's file as it is.
void TestExportCommand::nameThatAppearsMeanwhileIsAsked()
{
    QFETCH(int, fileType);
    QFETCH(int, reply);
    picks.fileType = fileType;
    // No file has this name with the export's extension when the chooser looks, although the set's
    // own files share the base name.
    picks.name = QStringLiteral("refs");
    picks.appearing = "75 records of the other window\n";
    answer = QMessageBox::StandardButton(reply);
    run();
    QVERIFY(!picks.chosen.isEmpty());
    QString question;
    // Other messages may surround the question. If none was asked the text stays empty, and the
    // check below fails with that empty text shown.
    for (const Messages::Request& request : asked) {
        if (request.kind == Messages::Question)
            question = request.text;
    }
    QVERIFY2(question.contains(QStringLiteral("did not exist when its name was chosen")),
        qPrintable(question));
    // With No the bytes of the other window must be intact and the outcome must say so. With OK it
    // is enough that they are gone, since the content of an export is checked elsewhere.
    if (reply == QMessageBox::No) {
        QCOMPARE(TestSupport::readAll(picks.chosen), picks.appearing);
        QVERIFY(!asked.isEmpty());
        QCOMPARE(asked.last().kind, Messages::Warning);
        QVERIFY2(asked.last().text.contains(QStringLiteral("It was kept as it is.")),
            qPrintable(asked.last().text));
    } else {
        QVERIFY(TestSupport::readAll(picks.chosen) != picks.appearing);
    }
}

// A stored value of -1 means that the setting is left out, not that -1 is written. The offered
// code is what the chooser starts with, the chosen one what the user then picks.
void TestExportCommand::bibtexCodes_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("offered");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<bool>("written");
    QTest::newRow("nothing stored: UTF-8") << -1 << int(CodeUtf8) << int(CodeUtf8) << true;
    QTest::newRow("UTF-16 stored: UTF-8")
        << int(CodeUtf16) << int(CodeUtf8) << int(CodeUtf8) << true;
    QTest::newRow("Latin-1 stored") << int(CodeAscii) << int(CodeAscii) << int(CodeAscii) << true;
    QTest::newRow("UTF-16 refused") << -1 << int(CodeUtf8) << int(CodeUtf16) << false;
    QTest::newRow("UTF-16 with BOM refused") << -1 << int(CodeUtf8) << int(CodeUtf16Bom) << false;
}

// bibtex cannot read UTF-16: a BibTeX export starts from UTF-8 and refuses UTF-16.
void TestExportCommand::bibtexCodes()
{
    QFETCH(int, stored);
    QFETCH(int, offered);
    QFETCH(int, chosen);
    QFETCH(bool, written);
    // Gives the fixture plug-in the BibTeX file type, so the rule about codes is tried without the
    // real BibTeX plug-in.
    qputenv("VORN_FIXTURE_EXPORT_SETTING", "BibTeX database file (*.bib)");
    if (stored >= 0)
        Settings().write(QStringLiteral("export"), QStringLiteral("characterCode"), stored);
    picks.fileType = 2;
    picks.code = chosen;
    run();
    QCOMPARE(picks.offeredCode, offered);
    const QString file = outputFolder + QStringLiteral("/out.bib");
    QCOMPARE(QFile::exists(file), written);
    // Latin-1 lacks the second record's title: that is asked first.
    if (chosen == CodeAscii) {
        // Removed once checked, so that the count and the kind below hold for the Latin-1 row as
        // for the others.
        QCOMPARE(asked.at(0).kind, Messages::Question);
        asked.removeFirst();
    }
    QCOMPARE(asked.size(), 1);
    if (written) {
        QCOMPARE(asked.at(0).kind, Messages::Information);
    } else {
        QCOMPARE(asked.at(0).kind, Messages::Warning);
        QCOMPARE(asked.at(0).text,
            QStringLiteral("BibTeX cannot read a file in UTF-16. Export it again in another "
                           "character code, such as UTF-8."));
    }
}

// With 3 records damaged from 2 on, both lost ones are named in full. With 40 damaged from 3 on,
// the names stop after ten and the other 28 are counted.
void TestExportCommand::pluginExportNamesUnreadableRecords_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("firstDamaged");
    QTest::addColumn<QString>("named");
    QTest::newRow("two") << 3 << 2
                         << "2 records could not be read and were left out: record 2 (ID 2), "
                            "record 3 (ID 3).";
    QStringList names;
    for (int record = 3; record <= 12; ++record)
        names << QStringLiteral("record %1 (ID %1)").arg(record);
    QTest::newRow("many") << 40 << 3
                          << QStringLiteral(
                                 "38 records could not be read and were left out: %1 and 28 more.")
                                 .arg(names.join(QStringLiteral(", ")));
}

// A plug-in export names the records it left out as the list export does.
void TestExportCommand::pluginExportNamesUnreadableRecords()
{
    QFETCH(int, count);
    QFETCH(int, firstDamaged);
    QFETCH(QString, named);
    window.reset();
    const QString path = outputFolder + QStringLiteral("/damaged%1.ref").arg(count);
    {
        DataModel model;
        QVERIFY(
            !ModelFixture::createFile(model, path, QVector<bool>(8, false), count, fillExportRecord)
                 .isEmpty());
        model.closeDatabase();
    }
    damageItemOffsets(path, firstDamaged, count);
    qputenv("VORN_FIXTURE_EXPORT_SETTING", "BibTeX database file (*.bib)");
    picks.fileType = 2;
    exportFrom(path);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).kind, Messages::Warning);
    // The message has two lines: the first tells how many were exported, the second which records
    // are missing. Just the second is compared, as it has to match the wording of the list export.
    const QStringList lines = asked.at(0).text.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(1), named);
}

namespace
{
// The bytes of a set's three files, to see that nothing touched them.
QList<QByteArray> setBytes(const QString& refPath)
{
    QList<QByteArray> bytes;
    for (const char* suffix : { ".ref", ".ovf", ".idx" })
        bytes << TestSupport::readAll(makeFileName(refPath, QLatin1String(suffix)));
    return bytes;
}

// Searches the whole list, since the refusal need not be the first message, and asks for the
// phrase that the errors of the writers contain too.
bool refusedOpenSet(const QList<Messages::Request>& asked)
{
    for (const Messages::Request& r : asked) {
        if (r.kind == Messages::Warning && r.text.contains(QStringLiteral("open data file")))
            return true;
    }
    return false;
}
} // namespace

// Crosses the three files of a set with the three kinds of export, nine rows. The kind doubles as
// the index of its label: 0 transfer, 1 list, 2 BibTeX.
void TestExportCommand::openSetFilesRefused_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("kind");
    const char* kinds[] = { "transfer", "list", "BibTeX" };
    for (const char* suffix : { "ref", "ovf", "idx" }) {
        for (int kind = 0; kind < 3; ++kind)
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(suffix, kinds[kind])))
                << QString::fromLatin1(suffix) << kind;
    }
}

// No export replaces a file of the set open in the window: neither the name typed with
// "All files" nor a link that leads to the file. The chooser says why, the writers refuse
// on their own too, and the set stays byte for byte.
void TestExportCommand::openSetFilesRefused()
{
    QFETCH(QString, suffix);
    QFETCH(int, kind);
    const QString set = outputFolder + QStringLiteral("/refs.ref");
    const QString target = makeFileName(set, QLatin1Char('.') + suffix);
    QVERIFY(QFile::exists(target));
    const QList<QByteArray> before = setBytes(set);
    // The name given to the writers further down: the set's file itself for a transfer export, the
    // link that leads to it for the other two.
    QString written = target;
    if (kind == 0) {
        tagTransferFormat* format = TransferFormatDialog::format(window->recordModel());
        format->itemSeparator = 2;
        format->itemSequence = { QStringLiteral("Full Title") };
        picks.fileType = 1;
        picks.type = 1; // "All files (*.*)"
        picks.name = QStringLiteral("refs.") + suffix;
        picks.code = CodeUtf16;
    } else {
        // A name in the type's own extension that links to the set's file.
        const QString extension = kind == 1 ? QStringLiteral("txt") : QStringLiteral("bib");
        written = outputFolder + QStringLiteral("/out.") + extension;
        // For the list row on the .ref file, out.txt now points to refs.ref. A check that compared
        // names alone would let the export through to the data.
        QVERIFY(QFile::link(target, written));
        if (kind == 2) {
            // Leaves the BibTeX plug-in as the single one in the folder, so the plug-in dialog has
            // no other to take.
            QFile::remove(bundle->filePath(QStringLiteral("PlugIns/export/libfixtureexport.so")));
            QVERIFY(QFile::copy(
                bibtexPlugin, bundle->filePath(QStringLiteral("PlugIns/export/libbibtex.so"))));
        }
        picks.fileType = kind == 1 ? 0 : 2;
        picks.name = QStringLiteral("out");
        picks.code = CodeUtf8;
    }
    run();
    // The reply is the default OK, so even a user who agrees to whatever is asked does not get the
    // file replaced.
    QVERIFY(refusedOpenSet(asked));
    for (const Messages::Request& r : asked)
        QVERIFY2(!r.text.contains(QStringLiteral("successfully")), qPrintable(r.text));
    QCOMPARE(setBytes(set), before);

    // The writers themselves refuse, whoever hands them the name.
    DataModel* model = window->recordModel();
    // Record numbers count from 1; these are the two records of the set.
    const QVector<short> rows { 1, 2 };
    if (kind == 0) {
        QString setName = QStringLiteral("refs");
        // Called without chooser or command, so a refusal here can come from the writer alone. The
        // three writers share the convention that -1 means failure, with the reason in
        // errorString().
        TransferOutput output(model, setName, written);
        QCOMPARE(output.output(rows, CodeUtf16), -1);
        QVERIFY2(output.errorString().contains(QStringLiteral("open data file")),
            qPrintable(output.errorString()));
    } else if (kind == 1) {
        TextOutput output(model, CodeUtf8, nullptr);
        // The list has to be started with its format before it can be written.
        output.startList(ListFormatDialog::outputFormat(), 0, 12);
        QCOMPARE(output.output(written, rows, TextOutput::PlainText), -1);
        QVERIFY(output.errorString().contains(QStringLiteral("open data file")));
    } else {
        tagPlugin plugin;
        // The path is filled in here as the dialog would have supplied it, pointing at the copy in
        // the private bundle.
        plugin.path = bundle->filePath(QStringLiteral("PlugIns/export/libbibtex.so"));
        ExchangeOutput output(model, nullptr);
        QCOMPARE(output.output(written, plugin, rows, CodeUtf8), -1);
        QVERIFY(output.errorString().contains(QStringLiteral("open data file")));
    }
    QCOMPARE(setBytes(set), before);
}

// Each reply is paired with whether the file is then expected to hold the export.
void TestExportCommand::closedSetFileReplacedOnlyWhenConfirmed_data()
{
    QTest::addColumn<int>("reply");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("No keeps the data file") << int(QMessageBox::No) << false;
    QTest::newRow("Yes destroys it") << int(QMessageBox::Yes) << true;
}

// The file of a set that is not open is replaced only when the user confirms, by its name,
// that the data file is destroyed.
void TestExportCommand::closedSetFileReplacedOnlyWhenConfirmed()
{
    QFETCH(int, reply);
    QFETCH(bool, replaced);
    // Lies beside the open set but belongs to another one, with a single record. If it is replaced
    // it holds the two records of the open set.
    const QString other = outputFolder + QStringLiteral("/other.ref");
    {
        DataModel model;
        QVERIFY(
            !ModelFixture::createFile(model, other, QVector<bool>(8, false), 1, fillExportRecord)
                 .isEmpty());
        model.closeDatabase();
    }
    const QByteArray before = TestSupport::readAll(other);
    tagTransferFormat* format = TransferFormatDialog::format(window->recordModel());
    format->itemSeparator = 2;
    format->itemSequence = { QStringLiteral("Full Title") };
    format->exportFirstLine = false;
    format->exportDeleted = false;
    picks.fileType = 1;
    // "All files" keeps the typed .ref extension, which leads the export to the data file.
    picks.type = 1;
    picks.name = QStringLiteral("other.ref");
    // In UTF-16 the question about changing to Unicode does not come up, so the warning about the
    // data file is the first message.
    picks.code = CodeUtf16;
    answer = QMessageBox::StandardButton(reply);
    run();
    QVERIFY(!asked.isEmpty());
    QCOMPARE(asked.at(0).kind, Messages::Critical);
    QVERIFY2(asked.at(0).text.contains(QStringLiteral("destroys the data file %1").arg(other)),
        qPrintable(asked.at(0).text));
    // Destroying the data takes a deliberate Yes; the default reply keeps it.
    QCOMPARE(asked.at(0).defaultButton, QMessageBox::No);
    if (replaced)
        QCOMPARE(
            TestSupport::readAll(other), TestSupport::utf16le(QString::fromUtf8("X|\n日本|\n")));
    else
        QCOMPARE(TestSupport::readAll(other), before);
}

// An empty text in the last column means that no question is expected. The counts follow from the
// records: the Japanese title is two characters in one record, while the Shift-JIS row has one "ø"
// in each of two records, which also makes two characters but in two records.
void TestExportCommand::eightBitExportWarns_data()
{
    QTest::addColumn<int>("fileType");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("reply");
    QTest::addColumn<QString>("lost");
    QTest::newRow("list, ISO 8859-1, OK") << 0 << 0 << int(CodeAscii) << int(QMessageBox::Ok)
                                          << "1 of the 2 records hold 2 characters that the "
                                             "character code ASCII cannot hold";
    // HTML names each character the code lacks by a numeric reference: nothing is lost.
    QTest::newRow("HTML list, ISO 8859-1: references, nothing asked")
        << 0 << 2 << int(CodeAscii) << int(QMessageBox::No) << QString();
    QTest::newRow("plug-in, ISO 8859-1, No") << 2 << 0 << int(CodeAscii) << int(QMessageBox::No)
                                             << "1 of the 2 records hold 2 characters";
    // Shift-JIS holds the title but not the Latin-1 letter of the authors.
    QTest::newRow("list, Shift-JIS") << 0 << 0 << int(CodeShiftJis) << int(QMessageBox::Ok)
                                     << "2 of the 2 records hold 2 characters that the "
                                        "character code Shift-JIS cannot hold";
    QTest::newRow("list, UTF-8: nothing asked")
        << 0 << 0 << int(CodeUtf8) << int(QMessageBox::Ok) << QString();
    QTest::newRow("RTF list: escaped, nothing asked")
        << 0 << 1 << int(CodeUtf8) << int(QMessageBox::Ok) << QString();
}

// An export in a code that lacks some of the records' characters says how many before it
// writes them as "?", and writes nothing on No.
void TestExportCommand::eightBitExportWarns()
{
    QFETCH(int, fileType);
    QFETCH(int, type);
    QFETCH(int, code);
    QFETCH(int, reply);
    QFETCH(QString, lost);
    // The usual set would not do here, since Shift-JIS can hold its Japanese title and nothing
    // would be lost.
    if (code == CodeShiftJis) {
        // An author with "ø", which Shift-JIS lacks, in each record.
        window.reset();
        const QString path = outputFolder + QStringLiteral("/nordic.ref");
        {
            DataModel nordic;
            QVERIFY(!ModelFixture::createFile(
                nordic, path, QVector<bool>(8, false), 2, [](int k, tagDataItems& r) {
                    r.item[1] = QString::fromUtf8("Sørensen %1").arg(k);
                    r.item[2] = QString::fromUtf8("日本");
                    r.item[4] = QStringLiteral("2001");
                    r.item[8] = QStringLiteral("EJ");
                }).isEmpty());
            nordic.closeDatabase();
        }
        window = std::make_unique<MainWindow>(0, false, true);
        QString file = path;
        QCOMPARE(window->openDataFiles(file, true, 0), 0);
        asked.clear();
    }
    picks.fileType = fileType;
    picks.type = type;
    picks.code = code;
    answer = QMessageBox::StandardButton(reply);
    // Fixes the plug-in's one file type, so that the name ends in .fix as expected below.
    if (fileType == 2)
        qputenv("VORN_FIXTURE_EXPORT_SETTING", "Fixture file (*.fix)");
    run();
    QVERIFY(!asked.isEmpty());
    const QString extension = fileType == 2 ? QStringLiteral("fix")
        : type == 1                         ? QStringLiteral("rtf")
        : type == 2                         ? QStringLiteral("htm")
                                            : QStringLiteral("txt");
    const QString file = outputFolder + QStringLiteral("/out.") + extension;
    // No loss means no question: the success message is the sole one and the file exists, even in
    // the row whose reply would have been No.
    if (lost.isEmpty()) {
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.at(0).kind, Messages::Information);
        QVERIFY(QFile::exists(file));
        return;
    }
    QCOMPARE(asked.at(0).kind, Messages::Question);
    QCOMPARE(asked.at(0).title, QStringLiteral("Data export"));
    // The start carries the counts and, in the list rows, the name of the code; the rest of the
    // question is left open.
    QVERIFY2(asked.at(0).text.startsWith(lost), qPrintable(asked.at(0).text));
    QCOMPARE(QFile::exists(file), reply == QMessageBox::Ok);
    // OK gives the question and then the outcome. No ends the export in silence after the
    // question.
    QCOMPARE(asked.size(), reply == QMessageBox::Ok ? 2 : 1);
}

// A write the disk refuses at its end is reported in the system's words, not as "Unknown
// error", and the old file stays.
void TestExportCommand::failedExportGivesSystemReason()
{
    const int kinds[] = { 0, 1, 2 };
    for (const int kind : kinds) {
        // The three kinds share one test and one window, so messages and picks are reset by hand
        // where init() would do it between tests.
        asked.clear();
        picks = Picks();
        picks.fileType = kind;
        picks.code = CodeUtf8;
        if (kind == 1) {
            tagTransferFormat* format = TransferFormatDialog::format(window->recordModel());
            format->itemSeparator = 2;
            format->itemSequence = { QStringLiteral("Full Title") };
        }
        const QString file
            = outputFolder + (kind == 2 ? QStringLiteral("/out.fix") : QStringLiteral("/out.txt"));
        QVERIFY(TestSupport::writeAll(file, "old"));
        // Takes the place of the final sync to disk and reports it as failed. The error number
        // must be set as well, because the reason shown to the user is taken from it.
        setSyncOverride([](int) {
            errno = ENOSPC;
            return false;
        });
        run();
        // Removed before the first check: a failing check returns at once and would leave later
        // tests with a disk that seems full.
        setSyncOverride(nullptr);
        QVERIFY(!asked.isEmpty());
        QCOMPARE(asked.last().kind, Messages::Warning);
        // The expected text is built from the same error number, so the check does not depend on
        // how the system words it.
        QVERIFY2(asked.last().text.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))),
            qPrintable(asked.last().text));
        QCOMPARE(TestSupport::readAll(file), QByteArray("old"));
    }
}

void TestExportCommand::exportIntoPipe_data()
{
    QTest::addColumn<int>("fileType");
    QTest::addColumn<bool>("reading");
    QTest::newRow("list, read") << 0 << true;
    QTest::newRow("list, no reader") << 0 << false;
    QTest::newRow("transfer text, read") << 1 << true;
    QTest::newRow("transfer text, no reader") << 1 << false;
    QTest::newRow("plug-in, read") << 2 << true;
    QTest::newRow("plug-in, no reader") << 2 << false;
}

// A named pipe is written into, never replaced by a file of that name: a program reading
// it gets the export; without one the export is refused, saying why. Success is said only
// when the bytes went into the pipe.
void TestExportCommand::exportIntoPipe()
{
    QFETCH(int, fileType);
    QFETCH(bool, reading);
    tagTransferFormat* format = TransferFormatDialog::format(window->recordModel());
    format->itemSeparator = 2;
    format->itemSequence = { QStringLiteral("Full Title") };
    format->exportFirstLine = false;
    format->exportDeleted = false;
    // The fixture plug-in offers .txt as well, so that the three kinds of export can all aim at
    // the same pipe.
    qputenv("VORN_FIXTURE_EXPORT_SETTING", "Text file (*.txt)");
    picks.fileType = fileType;
    // The transfer list's second type ("All files") keeps the typed name.
    picks.type = fileType == 1 ? 1 : 0;
    picks.code = CodeUtf8;
    picks.name = QStringLiteral("p.txt");
    const QString pipe = outputFolder + QStringLiteral("/p.txt");
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // The reader must be there before the export starts, since the whole export runs inside one
    // call and looks for a reader when it opens the pipe.
    std::unique_ptr<TestSupport::PipeReader> reader;
    if (reading) {
        reader = std::make_unique<TestSupport::PipeReader>(pipe);
        QVERIFY(reader->isOpen());
    }
    run();
    // Replacing the target by a finished temporary file, as is usual for plain files, would turn
    // the pipe into a regular file and fail here.
    QVERIFY(TestSupport::isPipe(pipe));
    QVERIFY(!asked.isEmpty());
    QCOMPARE(asked.at(0).kind, Messages::Question);
    QCOMPARE(
        asked.at(0).text, QStringLiteral("p.txt is a named pipe.\nDo you want to write into it?"));
    // The question comes first in both cases and gets OK, so the difference between them shows in
    // the last message.
    const Messages::Request told = asked.last();
    if (reading) {
        const QByteArray got = reader->received();
        QCOMPARE(told.kind, Messages::Information);
        QCOMPARE(told.text,
            QStringLiteral("2 records have been exported successfully to %1.").arg(pipe));
        QVERIFY2(got.contains("X") && got.contains("日本"), got.constData());
    } else {
        QCOMPARE(told.kind, Messages::Warning);
        QCOMPARE(told.text,
            QStringLiteral("The export to %1 failed: %1 is a named pipe that no program is "
                           "reading.")
                .arg(pipe));
    }
    // Nothing was left beside the pipe.
    QCOMPARE(
        QDir(outputFolder).entryList({ QStringLiteral("p.txt*") }, QDir::AllEntries | QDir::System),
        QStringList { QStringLiteral("p.txt") });
}

// A name that is no file (a socket) takes no export: the chooser says what it is.
void TestExportCommand::socketRefusedByKind()
{
    const QString path = outputFolder + QStringLiteral("/s.txt");
    const int server = TestSupport::boundSocket(path);
    QVERIFY(server >= 0);
    // Closes the descriptor however the test ends, also when a check returns early.
    const auto closeServer = qScopeGuard([server]() { ::close(server); });
    picks.name = QStringLiteral("s.txt");
    run();
    QVERIFY(!asked.isEmpty());
    QCOMPARE(asked.at(0).kind, Messages::Warning);
    QCOMPARE(
        asked.at(0).text, QStringLiteral("s.txt is a socket, which cannot be written as a file."));
    struct stat info;
    // lstat() looks at the name itself and follows no link, so a link put in place of the socket
    // would be noticed.
    QVERIFY(::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISSOCK(info.st_mode));
}

// Control characters go out of a BibTeX file as blanks, and the outcome names the records.
void TestExportCommand::bibtexTellsChangedRecords()
{
    const QString path = outputFolder + QStringLiteral("/controls.ref");
    {
        DataModel model;
        QVERIFY(!ModelFixture::createFile(
            model, path, QVector<bool>(8, false), 3, [](int k, tagDataItems& r) {
                // Fills the record as usual and then changes the title of records 1 and 3. Record
                // 2 keeps its own, which shows that the message names just the changed ones.
                fillExportRecord(k, r);
                if (k != 2)
                    r.item[2] = QStringLiteral("Title\x01 with\x7F controls");
            }).isEmpty());
        model.closeDatabase();
    }
    QFile::remove(bundle->filePath(QStringLiteral("PlugIns/export/libfixtureexport.so")));
    // The real plug-in takes the place of the fixture one, because the blanks and the names of the
    // changed records are part of BibTeX output.
    QVERIFY(
        QFile::copy(bibtexPlugin, bundle->filePath(QStringLiteral("PlugIns/export/libbibtex.so"))));
    picks.fileType = 2;
    picks.code = CodeUtf8;
    exportFrom(path);
    const QString file = outputFolder + QStringLiteral("/out.bib");
    QVERIFY(!asked.isEmpty());
    QCOMPARE(asked.last().kind, Messages::Information);
    QCOMPARE(asked.last().text,
        QStringLiteral("3 records have been exported successfully to %1.\nIn record 1 (ID 1), "
                       "record 3 (ID 3): control characters were written as blanks.")
            .arg(file));
    const QByteArray written = TestSupport::readAll(file);
    // Each control character stood next to a blank and becomes one itself, so two blanks appear in
    // both places; they are not merged or dropped.
    QVERIFY2(written.contains("title = {Title  with  controls}"), written.constData());
}

// The class with Q_OBJECT is defined in this source file and not in a header, so its generated
// meta-object code has to be included after it.
VORN_TEST_MAIN(TestExportCommand)
#include "tst_exportcommand.moc"
