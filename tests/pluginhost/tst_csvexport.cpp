/*
 * Checks the CSV export plugin twice over: called directly through its interface, and driven by
 * ExchangeOutput on a small reference file. A call of pluginOption starts a run, with or without
 * the option dialog, and exportText then turns each record into one line. The plugin object is
 * loaded once and shared by the direct tests, so a run's column sequence and header state stay in
 * it until the next pluginOption. As a dialog blocks its caller, answerDialog has to queue its
 * action before the call that opens the dialog.
 */
#include "../recordui/modelfixture.h"
#include "bundlepaths.h"
#include "characters.h"
#include "datamodel.h"
#include "exchangeoutput.h"
#include "pluginaccess.h"
#include "plugininterfaces.h"
#include "settings.h"
#include "testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QListWidget>
#include <QMimeData>
#include <QPluginLoader>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace
{
// A column's place is not its item index: UID is the twelfth name here, but its value comes from
// item[12]. The line end belongs to the header, so tests can join it directly to the first
// record's line.
const char* defaultHeader = "Date,Author(s),Title,Source,Year,Keywords,Comment,Group,Remark,"
                            "Memo,Note,UID\n";

QString csvPath()
{
    return PluginAccess::kindFolder(QStringLiteral("export")) + QStringLiteral("/libcsv.so");
}

// Runs action on the option dialog once its modal loop turns; the dialog is closed in
// any case, so a failed check never leaves the test waiting.
void answerDialog(std::function<void(QDialog*)> action, bool* ran)
{
    // The zero timer fires only when an event loop turns, which here is the dialog's own modal
    // loop. The action is copied because this function has returned by then; ran may be a pointer
    // to a caller's local, since that caller is still blocked in the call that opened the dialog.
    QTimer::singleShot(0, [action, ran]() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // With no modal dialog ran stays false, and the caller's QVERIFY(ran) reports it.
        if (!dialog)
            return;
        *ran = true;
        action(dialog);
        // An action that clicked OK or Cancel has already closed the dialog. One that left early,
        // for instance at a failed QVERIFY, has not, and the caller would block without this
        // reject.
        if (dialog->isVisible())
            dialog->reject();
    });
}

QStringList rows(QListWidget* list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

// Drops the source's current entry on the given row of the target. The source must have a current
// item and the target an item at that row, as both are used unchecked.
void dropOn(QListWidget* target, QListWidget* source, int row)
{
    QMimeData data;
    data.setText(source->currentItem()->text());
    const QPoint at = target->visualItemRect(target->item(row)).center();
    // As the application delivers a drop: only after the list accepted the drag's entry.
    QDragEnterEvent enter(
        at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    enter.setAccepted(false);
    // The events go to the viewport, which is the widget that receives drag and drop for a
    // scrolling list. sendEvent delivers at once, so the events and their data can live on the
    // stack.
    QApplication::sendEvent(target->viewport(), &enter);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target->viewport(), &drop);
}

// Records count from 1. Record 3 is left as the fixture makes it, and throughHost expects its
// group to be EJ.
void fillCsvRecord(int k, tagDataItems& r)
{
    if (k == 1) {
        r.item[1] = QString::fromUtf8("Müller J, Doe A");
        r.item[2] = QString::fromUtf8("Étude \"naïve\", part 2");
        r.item[4] = QStringLiteral("2001");
        // One value that needs both the formula guard and the doubling of quotes.
        r.item[6] = QStringLiteral("=HYPERLINK(\"http://x\")");
        r.item[8] = QStringLiteral("EJ");
    } else if (k == 2) {
        r.item[1] = QString::fromUtf8("山田太郎");
        r.item[2] = QString::fromUtf8("日本語の題名");
        r.item[8] = QStringLiteral("KB");
    }
}

// Record 1 holds half a surrogate pair in its comment, record 2 a whole pair.
void fillHalvesRecord(int k, tagDataItems& r)
{
    // The lone half, D835, is the first half of the very pair record 2 holds whole (U+1D504,
    // stored as D835 DD04), so the two comments differ only in the missing second half.
    r.item[2] = QStringLiteral("T%1").arg(k);
    if (k == 1)
        r.item[6] = QStringLiteral("a") + QChar(0xD835) + QStringLiteral("b");
    else if (k == 2)
        r.item[6] = QString::fromUtf8("a\xF0\x9D\x94\x84" "b");
}
} // namespace

// Qt Test runs the slots in the order declared. dialogEditing expects the twelve default columns
// when its dialog opens, and the slots before it leave the column list alone.
class TestCSVExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void information();
    void values_data();
    void values();
    void headerOncePerRun();
    void dialogEditing();
    void dialogCancel();
    void throughHost_data();
    void throughHost();
    void loneHalvesNamed_data();
    void loneHalvesNamed();

private:
    QString line(const QString& date);

    QPluginLoader loader;
    // Owned by the loaded library, so it is not to be deleted, and it dangles once cleanupTestCase
    // has unloaded the loader.
    ExportInterface* plugin = nullptr;
    QTemporaryDir folder;
};

void TestCSVExport::initTestCase()
{
    BundlePaths::setExecutableFolder(QString());
    loader.setFileName(csvPath());
    // The result is null when the library cannot be loaded, and also when its object does not
    // offer ExportInterface. A failure here makes Qt Test skip all the test functions, so they can
    // use plugin unchecked.
    plugin = qobject_cast<ExportInterface*>(loader.instance());
    QVERIFY2(plugin, qPrintable(loader.errorString()));
    // Has to hold before the settings are placed in the folder; the host tests later write their
    // reference and CSV files there too.
    QVERIFY(folder.isValid());
    ModelFixture::setUpProgram();
    QVERIFY(ModelFixture::useSettingsIn(folder));
    ExchangeOutput::setProgressDelay(0);
}

void TestCSVExport::cleanupTestCase()
{
    loader.unload();
}

void TestCSVExport::information()
{
    QString name;
    QString description;
    // A version other than the expected one is refused with -1; the matching one answers 0 and
    // fills in both strings.
    QCOMPARE(plugin->pluginInformation(name, description, 0x40704), -1);
    QCOMPARE(plugin->pluginInformation(name, description, PluginVersion), 0);
    QCOMPARE(name, QStringLiteral("CSV"));
    QCOMPARE(description, QStringLiteral("Export records to a CSV-format file"));
    QString empty;
    QCOMPARE(
        plugin->pluginSetting(empty, empty), QStringLiteral("CSV (comma-separated value) (*.csv)"));
    QVERIFY(QFileInfo::exists(
        PluginAccess::kindFolder(QStringLiteral("export")) + QStringLiteral("/doc/csv.htm")));
}

// The line of a record whose first column (Date) holds the value, in a run without the
// dialog: the default sequence and no header, whatever the bits.
QString TestCSVExport::line(const QString& date)
{
    // QCOMPARE cannot be used here, since on failure it returns without a value. The odd text
    // makes the comparison in values() fail instead.
    if (plugin->pluginOption(false, 1, nullptr) != 0)
        return QStringLiteral("bad answer");
    tagDataItems record;
    record.item[0] = date;
    return plugin->exportText(&record);
}

void TestCSVExport::values_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << "Smith J"
                           << "Smith J";
    QTest::newRow("comma") << "Smith J, Doe A"
                           << "\"Smith J, Doe A\"";
    // A quote alone is enough to have the value enclosed; each inner quote is doubled.
    QTest::newRow("quotes without comma") << "a \"b\" c"
                                          << "\"a \"\"b\"\" c\"";
    QTest::newRow("comma between quotes") << "a \"b,c\" d"
                                          << "\"a \"\"b,c\"\" d\"";
    QTest::newRow("line feed") << "a\nb"
                               << "\"a\nb\"";
    QTest::newRow("lone CR") << "a\rb"
                             << "\"a\rb\"";
    // The pair becomes a tag, which leaves nothing that needs quotes. A single LF or CR, as in the
    // two rows above, is kept and forces the quotes.
    QTest::newRow("CR LF") << "a\r\nb"
                           << "a<br>b";
    QTest::newRow("backslashes") << "C:\\data\\x.pdf"
                                 << "C:/data/x.pdf";
    // Spreadsheets take a leading equals sign as a formula; the apostrophe put before it makes the
    // value text. The quotes come with the guard, although 1+1 holds no comma. Minus, plus, at
    // sign and tab in first place are treated alike.
    QTest::newRow("formula") << "=1+1"
                             << "\"'=1+1\"";
    QTest::newRow("minus") << "-5"
                           << "\"'-5\"";
    QTest::newRow("plus") << "+1"
                          << "\"'+1\"";
    QTest::newRow("at") << "@SUM(A1)"
                        << "\"'@SUM(A1)\"";
    QTest::newRow("tab") << "\tx"
                         << "\"'\tx\"";
    QTest::newRow("tags kept") << "<i>E. coli</i>"
                               << "<i>E. coli</i>";
    QTest::newRow("Japanese") << QString::fromUtf8("日本, 語") << QString::fromUtf8("\"日本, 語\"");
    QTest::newRow("empty") << ""
                           << "";
}

void TestCSVExport::values()
{
    QFETCH(QString, value);
    QFETCH(QString, written);
    // Twelve columns make eleven commas: the value stands first and the other eleven fields are
    // empty.
    QCOMPARE(line(value), written + QStringLiteral(",,,,,,,,,,,\n"));
}

void TestCSVExport::headerOncePerRun()
{
    bool ran = false;
    answerDialog(
        [](QDialog* dialog) {
            dialog->findChild<QCheckBox*>(QStringLiteral("exportFirstLineBox"))->setChecked(true);
            dialog->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        },
        &ran);
    // The answer is 3 with the header box checked and 1 without it, as in dialogEditing. Passing 0
    // here shows that the box as the user left it decides, not the bits passed in.
    QCOMPARE(plugin->pluginOption(true, 0, nullptr), 3);
    QVERIFY(ran);
    tagDataItems record;
    record.item[12] = QStringLiteral("u1");
    QCOMPARE(plugin->exportText(&record), QLatin1String(defaultHeader) + ",,,,,,,,,,,u1\n");
    QCOMPARE(plugin->exportText(&record), QStringLiteral(",,,,,,,,,,,u1\n"));
    // A second run of the same object writes its header again.
    ran = false;
    // ran is cleared first, as it is still true from the first dialog. A failed check inside the
    // lambda leaves only the lambda; answerDialog then rejects the dialog and pluginOption answers
    // -1.
    answerDialog(
        [](QDialog* dialog) {
            QVERIFY(
                dialog->findChild<QCheckBox*>(QStringLiteral("exportFirstLineBox"))->isChecked());
            dialog->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        },
        &ran);
    QCOMPARE(plugin->pluginOption(true, 1, nullptr), 3);
    QVERIFY(ran);
    QCOMPARE(plugin->exportText(&record), QLatin1String(defaultHeader) + ",,,,,,,,,,,u1\n");
    // Without the dialog no header, whatever the bits.
    QCOMPARE(plugin->pluginOption(false, 1, nullptr), 0);
    QCOMPARE(plugin->exportText(&record), QStringLiteral(",,,,,,,,,,,u1\n"));
}

void TestCSVExport::dialogEditing()
{
    bool ran = false;
    // The lambda only gathers what it sees. The comparison waits until the dialog has closed,
    // because a failed QCOMPARE inside the lambda would not end the test function.
    QStringList seen;
    answerDialog(
        [&seen](QDialog* dialog) {
            // The left list offers all 25 fields, and a row there is the item index: row 4 is
            // Year, written from item[4], and row 15 is Title, written from item[15].
            auto* left = dialog->findChild<QListWidget*>(QStringLiteral("leftWidget"));
            auto* right = dialog->findChild<QListWidget*>(QStringLiteral("rightWidget"));
            seen << QString::number(left->count()) << rows(right).join(QLatin1Char('|'));
            // Delete with the focus on the left list removes the right list's current row.
            right->setCurrentRow(1);
            left->setFocus();
            QTest::keyClick(left, Qt::Key_Delete);
            seen << rows(right).mid(0, 3).join(QLatin1Char('|'));
            // Default restores the sequence and unchecks the header box.
            dialog->findChild<QCheckBox*>(QStringLiteral("exportFirstLineBox"))->setChecked(true);
            // Brings back Author(s), deleted above, for twelve rows again. Unchecking the header
            // box is also why the run below answers 1 and writes no header.
            dialog->findChild<QAbstractButton*>(QStringLiteral("defaultButton"))->click();
            seen << QString::number(right->count());
            // Keep only "UID", then drop "Year" twice before it and add "Title" once by
            // the arrow (a second add is refused).
            while (right->count() > 1)
                delete right->takeItem(0);
            left->setCurrentRow(4);
            // Each drop lands before row 0 and, unlike the arrow, may repeat an entry: UID becomes
            // Year, UID and then Year, Year, UID.
            dropOn(right, left, 0);
            dropOn(right, left, 0);
            left->setCurrentRow(15);
            dialog->findChild<QAbstractButton*>(QStringLiteral("addButton"))->click();
            dialog->findChild<QAbstractButton*>(QStringLiteral("addButton"))->click();
            seen << rows(right).join(QLatin1Char('|'));
            dialog->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        },
        &ran);
    QCOMPARE(plugin->pluginOption(true, 1, nullptr), 1);
    QVERIFY(ran);
    QCOMPARE(seen,
        (QStringList { "25",
            "Date|Author(s)|Title|Source|Year|Keywords|Comment|Group|Remark|Memo|"
            "Note|UID",
            "Date|Title|Source", "12", "Year|Year|UID|Title" }));
    tagDataItems record;
    record.item[4] = QStringLiteral("2001");
    record.item[12] = QStringLiteral("u");
    record.item[15] = QStringLiteral("T, x");
    // A column listed twice is written twice. The last value is quoted for its comma, and no
    // header comes before the line.
    QCOMPARE(plugin->exportText(&record), QStringLiteral("2001,2001,u,\"T, x\"\n"));
}

void TestCSVExport::dialogCancel()
{
    // An emptied list: an empty line per record and no header.
    bool ran = false;
    answerDialog(
        [](QDialog* dialog) {
            dialog->findChild<QCheckBox*>(QStringLiteral("exportFirstLineBox"))->setChecked(true);
            dialog->findChild<QListWidget*>(QStringLiteral("rightWidget"))->clear();
            dialog->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        },
        &ran);
    // The answer still reports the checked header box, although with no columns exportText writes
    // no header line.
    QCOMPARE(plugin->pluginOption(true, 0, nullptr), 3);
    tagDataItems record;
    record.item[0] = QStringLiteral("d");
    QCOMPARE(plugin->exportText(&record), QStringLiteral("\n"));
    // Cancel and Escape answer -1; the run keeps the last sequence and writes no header.
    answerDialog(
        [](QDialog* dialog) {
            dialog->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
        },
        &ran);
    QCOMPARE(plugin->pluginOption(true, 1, nullptr), -1);
    QCOMPARE(plugin->exportText(&record), QStringLiteral("\n"));
    answerDialog([](QDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); }, &ran);
    QCOMPARE(plugin->pluginOption(true, 1, nullptr), -1);
}

void TestCSVExport::throughHost_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("expected");
    // The first column of record 1 under either code: apostrophe before the equals sign, inner
    // quotes doubled, the whole enclosed. It is plain ASCII, so its bytes are the same in both
    // rows.
    const QByteArray formula = "\"'=HYPERLINK(\"\"http://x\"\")\",";
    QTest::newRow("UTF-8") << int(CodeUtf8)
                           << formula
            + QString::fromUtf8("\"Étude \"\"naïve\"\", part 2\",EJ\n,日本語の題名,KB\n,,EJ\n")
                  .toUtf8();
    // É and ï do not exist in Shift-JIS and become one question mark each, while the six Japanese
    // characters take two bytes apiece.
    QTest::newRow("Shift-JIS") << int(CodeShiftJis)
                               << formula
            + "\"?tude \"\"na?ve\"\", part 2\",EJ\n"
              ",\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x91\xe8\x96\xbc,KB\n"
              ",,EJ\n";
}

void TestCSVExport::throughHost()
{
    QFETCH(int, code);
    QFETCH(QByteArray, expected);
    // The function runs once per data row, so the counter gives each run its own reference and CSV
    // file in the shared folder.
    static int runs = 0;
    DataModel model;
    QVERIFY(
        !ModelFixture::createFile(model, folder.filePath(QStringLiteral("csv%1.ref").arg(++runs)),
            QVector<bool>(8, false), 3, fillCsvRecord)
             .isEmpty());
    // Comment, Full title and Group, chosen in the dialog the host opens.
    bool ran = false;
    answerDialog(
        [](QDialog* dialog) {
            auto* left = dialog->findChild<QListWidget*>(QStringLiteral("leftWidget"));
            auto* right = dialog->findChild<QListWidget*>(QStringLiteral("rightWidget"));
            right->clear();
            // The order of adding is the order of the columns. It differs from the item order on
            // purpose of the check: a plugin that sorted by item would put the title first.
            for (int item : { 6, 2, 8 }) {
                left->setCurrentRow(item);
                dialog->findChild<QAbstractButton*>(QStringLiteral("addButton"))->click();
            }
            dialog->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        },
        &ran);
    tagPlugin chosen;
    chosen.path = csvPath();
    chosen.showOption = true;
    const QString path = folder.filePath(QStringLiteral("out%1.csv").arg(runs));
    QString name = path;
    {
        ExchangeOutput output(&model, nullptr);
        // The call opens the option dialog and returns the number of records written. No question
        // about lost characters is set here, and the Shift-JIS run still writes all three.
        QCOMPARE(output.output(name, chosen, { 1, 2, 3 }, code), 3);
    }
    QVERIFY(ran);
    QCOMPARE(TestSupport::readAll(path), expected);
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    // The script opens the file as UTF-8, so only that row goes on; without python3 the byte
    // comparison above has to do.
    if (code != CodeUtf8 || python.isEmpty())
        return;
    // A standard CSV reader sees three columns per row and the values as stored.
    QProcess reader;
    // A failed assert ends Python with a non-zero code and prints the rows, which the last check
    // shows. The reader undoes the quoting but not the formula guard, so the first value keeps its
    // apostrophe.
    reader.start(python,
        { QStringLiteral("-c"),
            QStringLiteral("import csv,sys\n"
                           "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8',newline='')))\n"
                           "assert [len(r) for r in rows]==[3,3,3], rows\n"
                           "assert rows[0][1]=='\u00c9tude \"na\u00efve\", part 2', rows\n"
                           "assert rows[0][0]==\"'=HYPERLINK(\\\"http://x\\\")\", rows\n"
                           "assert rows[1][1]=='\u65e5\u672c\u8a9e\u306e\u984c\u540d', rows\n"),
            path });
    QVERIFY(reader.waitForFinished(30000));
    QVERIFY2(reader.exitCode() == 0, reader.readAllStandardError().constData());
}

void TestCSVExport::loneHalvesNamed_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("pair");
    // The literal is split because b is a hexadecimal digit and would otherwise be read as part of
    // the escape before it.
    QTest::newRow("UTF-8") << int(CodeUtf8) << QByteArray("a\xF0\x9D\x94\x84" "b");
    QTest::newRow("UTF-8 with mark") << int(CodeUtf8Bom) << QByteArray("a\xF0\x9D\x94\x84" "b");
    // One question mark, not two: the pair is two UTF-16 units but counts as a single lost
    // character.
    QTest::newRow("Shift-JIS") << int(CodeShiftJis) << QByteArray("a?b");
    QTest::newRow("ISO 8859-1") << int(CodeAscii) << QByteArray("a?b");
}

// Half a pair is no character in any code: written as a blank and its record named, never a
// "?" or U+FFFD under a clean run; a whole pair is one character (a "?" counted where the
// code lacks it).
void TestCSVExport::loneHalvesNamed()
{
    QFETCH(int, code);
    QFETCH(QByteArray, pair);
    static int runs = 0;
    DataModel model;
    QVERIFY(!ModelFixture::createFile(model,
        folder.filePath(QStringLiteral("halves%1.ref").arg(++runs)), QVector<bool>(8, false), 3,
        fillHalvesRecord)
                 .isEmpty());
    tagPlugin chosen;
    chosen.path = csvPath();
    // Without the dialog the default sequence applies, whatever throughHost chose before. The
    // comma checks below rely on it: Comment is the seventh of twelve columns, so it has a comma
    // on both sides.
    chosen.showOption = false;
    const QString path = folder.filePath(QStringLiteral("halves%1.csv").arg(runs));
    QString name = path;
    ExchangeOutput output(&model, nullptr);
    // Stays -1 when the question is never asked, which tells that case from a question about zero
    // records.
    int askedRecords = -1;
    int askedCharacters = -1;
    // Returning true lets the export go on in spite of the loss.
    output.setLostCharacterQuestion([&](int records, int characters) {
        askedRecords = records;
        askedCharacters = characters;
        return true;
    });
    QCOMPARE(output.output(name, chosen, { 1, 2, 3 }, code), 3);
    const QByteArray written = TestSupport::readAll(path);
    QVERIFY2(written.contains(",a b,"), written.constData());
    QVERIFY2(written.contains("," + pair + ","), written.constData());
    QVERIFY(!written.contains("\xEF\xBF\xBD"));
    const auto changed = output.changedRecords();
    QCOMPARE(changed.size(), 1);
    // Only record 1, whose half was blanked, is named. The question mark in record 2 is reported
    // through the question instead.
    QCOMPARE(changed.first().second, QVector<short>({ 1 }));
    const bool lossy = code == CodeShiftJis || code == CodeAscii;
    // The whole pair in record 2 is the one loss counted. The blanked half in record 1 is not part
    // of it, so under the two UTF-8 codes nothing is asked.
    QCOMPARE(askedRecords, lossy ? 1 : -1);
    QCOMPARE(askedCharacters, lossy ? 1 : -1);
}

VORN_TEST_MAIN(TestCSVExport)
#include "tst_csvexport.moc"
