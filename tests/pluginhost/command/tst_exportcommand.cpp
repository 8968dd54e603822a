#include "../../recordui/modelfixture.h"
#include "bundlepaths.h"
#include "characters.h"
#include "datamodel.h"
#include "dialogrunner.h"
#include "exchangeoutput.h"
#include "exportdialog.h"
#include "getwritefiledialog.h"
#include "mainwindow.h"
#include "messages.h"
#include "pluginaccess.h"
#include "plugindialog.h"
#include "richtextfontdialog.h"
#include "settings.h"
#include "testsupport.h"
#include "transferformatdialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace
{
void fillExportRecord(int k, tagDataItems& r)
{
    r.item[1] = QStringLiteral("Author %1").arg(k);
    r.item[2] = k == 1 ? QStringLiteral("X") : QString::fromUtf8("日本");
    r.item[4] = QStringLiteral("2001");
    r.item[8] = QStringLiteral("EJ");
}

// What the user picks in each dialog of one export.
struct Picks {
    int fileType = 0;
    int method = 2;
    bool clipboard = false;
    bool richText = false;
    QString name = QStringLiteral("out");
    int type = 0;
    int code = CodeUtf8;
    bool removePlugin = false;
    // What the write-file chooser offered.
    QStringList offeredTypes;
    int offeredType = -1;
    int offeredCode = -1;
    int chooserRuns = 0;
};

// Points the first item offset of records first to last past the end of their images.
void damageItemOffsets(const QString& path, int first, int last)
{
    QFile ref(path);
    QVERIFY(ref.open(QIODevice::ReadWrite));
    for (int record = first; record <= last; ++record) {
        QVERIFY(ref.seek(qint64(record) * 4096 + 2 * 8));
        const char bytes[2] = { char(20000 & 0xff), char(20000 >> 8) };
        QCOMPARE(ref.write(bytes, 2), qint64(2));
    }
}
} // namespace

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

private:
    void openWindow();
    void exportFrom(const QString& path);
    void run();
    int runDialog(QDialog& dialog);

    QTemporaryDir folder;
    std::unique_ptr<QTemporaryDir> bundle;
    std::unique_ptr<MainWindow> window;
    QString outputFolder;
    Picks picks;
    QList<Messages::Request> asked;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
};

void TestExportCommand::initTestCase()
{
    QVERIFY(folder.isValid());
    ModelFixture::setUpProgram();
    QVERIFY(ModelFixture::useSettingsIn(folder));
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        return answer;
    });
    DialogRunner::setRunner([this](QDialog& dialog) { return runDialog(dialog); });
    ExchangeOutput::setProgressDelay(0);
}

void TestExportCommand::init()
{
    picks = Picks();
    asked.clear();
    answer = QMessageBox::Ok;
    {
        Settings settings;
        settings.remove(QStringLiteral("export"));
    }
    bundle = std::make_unique<QTemporaryDir>();
    QDir().mkpath(bundle->filePath(QStringLiteral("PlugIns/export")));
    QDir().mkpath(bundle->filePath(QStringLiteral("bin")));
    QFile::copy(QStringLiteral(VORN_FIXTURE_PLUGINS "/libfixtureexport.so"),
        bundle->filePath(QStringLiteral("PlugIns/export/libfixtureexport.so")));
    BundlePaths::setExecutableFolder(bundle->filePath(QStringLiteral("bin")));
    openWindow();
}

void TestExportCommand::cleanup()
{
    window.reset();
    BundlePaths::setExecutableFolder(QString());
    qunsetenv("VORN_FIXTURE_EXPORT_SETTING");
}

// Opens the set at path in a new window and exports its list.
void TestExportCommand::exportFrom(const QString& path)
{
    window = std::make_unique<MainWindow>(0, false, true);
    QString file = path;
    QCOMPARE(window->openDataFiles(file, true, 0), 0);
    asked.clear();
    run();
}

void TestExportCommand::openWindow()
{
    static int files = 0;
    outputFolder = folder.filePath(QStringLiteral("set%1").arg(++files));
    QVERIFY(QDir().mkpath(outputFolder));
    QString path = outputFolder + QStringLiteral("/refs.ref");
    {
        DataModel model;
        QVERIFY(!ModelFixture::createFile(model, path, QVector<bool>(8, false), 2, fillExportRecord)
                     .isEmpty());
        model.closeDatabase();
    }
    window = std::make_unique<MainWindow>(0, false, true);
    QCOMPARE(window->openDataFiles(path, true, 0), 0);
}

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
        d->okButton->click();
        return d->result();
    }
    if (auto* d = qobject_cast<PluginDialog*>(&dialog)) {
        d->select();
        return d->result().path.isEmpty() ? QDialog::Rejected : QDialog::Accepted;
    }
    if (auto* d = qobject_cast<GetWriteFileDialog*>(&dialog)) {
        ++picks.chooserRuns;
        for (int i = 0; i < d->fileTypeBox->count(); ++i)
            picks.offeredTypes << d->fileTypeBox->itemText(i);
        picks.offeredType = d->fileTypeBox->currentIndex();
        picks.offeredCode = d->codeBox->currentIndex();
        d->fileTypeBox->setCurrentIndex(picks.type);
        d->codeBox->setCurrentIndex(picks.code);
        d->fileNameEdit->setText(picks.name);
        d->okButton->click();
        // The plug-in goes away between its choice and its use.
        if (picks.removePlugin)
            QFile::remove(bundle->filePath(QStringLiteral("PlugIns/export/libfixtureexport.so")));
        return d->result();
    }
    return QDialog::Rejected;
}

void TestExportCommand::run()
{
    window->exportData();
}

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
    QVERIFY(TestSupport::readAll(file).startsWith("References"));
}

// A list with a damaged record: the entries written are counted, the record left out is
// named, and no success is claimed.
void TestExportCommand::unreadableRecordNamed()
{
    window.reset();
    QString path = outputFolder + QStringLiteral("/refs.ref");
    damageItemOffsets(path, 2, 2);
    {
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
    for (int i = 0; old.size() < 100000; ++i)
        old += "old line " + QByteArray::number(i) + '\n';
    if (existing)
        QVERIFY(TestSupport::writeAll(file, old));
    picks.fileType = fileType;
    picks.name = name;
    picks.code = CodeUtf8;
    window = std::make_unique<MainWindow>(0, false, true);
    QString set = path;
    QCOMPARE(window->openDataFiles(set, true, 0), 0);
    tagTransferFormat* format = TransferFormatDialog::format(window->recordModel());
    format->itemSeparator = 2;
    format->itemSequence = { QStringLiteral("Full Title") };
    format->exportFirstLine = false;
    format->exportDeleted = false;
    asked.clear();
    run();
    QVERIFY(!asked.isEmpty());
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
    RichTextFontDialog::resetFonts();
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
    QVERIFY(rtf.contains("\\fs20 "));
    // "日本" in Shift-JIS through the Japanese font.
    QVERIFY(rtf.contains("\\f28 \\'93\\'fa\\'96\\'7b}"));
    QVERIFY(rtf.endsWith("}}\n\n"));
    Settings settings;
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
    QCOMPARE(Settings().read(QStringLiteral("export"), QStringLiteral("characterCode")).toInt(),
        int(CodeUtf8));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).kind, Messages::Information);
}

void TestExportCommand::transferAsksForUnicode_data()
{
    QTest::addColumn<int>("reply");
    QTest::addColumn<bool>("written");
    QTest::newRow("OK: UTF-16") << int(QMessageBox::Ok) << true;
    QTest::newRow("Abort: nothing") << int(QMessageBox::Abort) << false;
}

void TestExportCommand::transferAsksForUnicode()
{
    QFETCH(int, reply);
    QFETCH(bool, written);
    tagTransferFormat* format = TransferFormatDialog::format(window->recordModel());
    format->itemSeparator = 2;
    format->itemSequence = { QStringLiteral("Full Title") };
    format->exportFirstLine = false;
    format->exportDeleted = false;
    answer = QMessageBox::StandardButton(reply);
    picks.fileType = 1;
    picks.code = CodeShiftJis;
    run();
    QVERIFY(!asked.isEmpty());
    QCOMPARE(asked.at(0).title, QStringLiteral("Exporting transfer file"));
    QCOMPARE(asked.at(0).text,
        QStringLiteral("<b>Unicode</b> is not used for export.  This may potentially cause loss "
                       "of some data!<br><b>Do you want to change?</b>"));
    QCOMPARE(asked.at(0).buttons, QMessageBox::Ok | QMessageBox::No | QMessageBox::Abort);
    QCOMPARE(asked.at(0).defaultButton, QMessageBox::No);
    const QString file = outputFolder + QStringLiteral("/out.txt");
    QCOMPARE(QFile::exists(file), written);
    if (written)
        QCOMPARE(
            TestSupport::readAll(file), TestSupport::utf16le(QString::fromUtf8("X|\n日本|\n")));
    QCOMPARE(Settings().read(QStringLiteral("export"), QStringLiteral("characterCode")).toInt(),
        int(CodeShiftJis));
}

void TestExportCommand::clipboardExport()
{
    tagTransferFormat* format = TransferFormatDialog::format(window->recordModel());
    format->itemSeparator = 0;
    format->itemSequence = { QStringLiteral("Full Title") };
    format->exportDeleted = false;
    picks.fileType = 1;
    picks.clipboard = true;
    run();
    QCOMPARE(picks.chooserRuns, 0);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).text,
        QStringLiteral("2 records have been exported successfully to clipboard."));
    // The first line names the set, as the record list's clipboard text does.
    QCOMPARE(QApplication::clipboard()->text(),
        QString::fromUtf8("TransferFile 2 1 refs\nX\n\n日本\n\n"));
}

void TestExportCommand::failedExportWarns()
{
    picks.fileType = 2;
    picks.removePlugin = true;
    const QString file = outputFolder + QStringLiteral("/out.fix");
    QVERIFY(TestSupport::writeAll(file, "old"));
    run();
    QVERIFY(!asked.isEmpty());
    QCOMPARE(asked.last().kind, Messages::Warning);
    QVERIFY2(asked.last().text.startsWith(QStringLiteral("The export to %1 failed").arg(file)),
        qPrintable(asked.last().text));
    QCOMPARE(TestSupport::readAll(file), QByteArray("old"));
}

void TestExportCommand::selectionOrder()
{
    DataModel* model = window->recordModel();
    model->select(2);
    model->select(1);
    picks.fileType = 2;
    picks.method = 1;
    run();
    QCOMPARE(
        TestSupport::readAll(outputFolder + QStringLiteral("/out.fix")), QByteArray("日本\nX\n"));
}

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
    qputenv("VORN_FIXTURE_EXPORT_SETTING", "BibTeX database file (*.bib)");
    if (stored >= 0)
        Settings().write(QStringLiteral("export"), QStringLiteral("characterCode"), stored);
    picks.fileType = 2;
    picks.code = chosen;
    run();
    QCOMPARE(picks.offeredCode, offered);
    const QString file = outputFolder + QStringLiteral("/out.bib");
    QCOMPARE(QFile::exists(file), written);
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
    const QStringList lines = asked.at(0).text.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(1), named);
}

VORN_TEST_MAIN(TestExportCommand)
#include "tst_exportcommand.moc"
