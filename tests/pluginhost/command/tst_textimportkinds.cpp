/*
 * Runs imports of transfer text and tagged text against a data file in a temporary folder and
 * checks the stored records, the messages and the file kinds offered. Some tests call startImport
 * with all its choices; the others store the choices as settings and invoke the import command,
 * with installed handlers pressing OK, picking the plug-in and answering the file chooser.
 * Messages end up in one list shared by the tests, and one shared answer replies to them. The
 * handlers, the text formats and the index page limit outlive a single test, so they are put back
 * between tests or at the end.
 */
#include "characters.h"
#include "datamodel.h"
#include "dialogrunner.h"
#include "filechooser.h"
#include "indexfile.h"
#include "plugindialog.h"
#include "mainwindow.h"
#include "messages.h"
#include "settings.h"
#include "taggedtextdialog.h"
#include "testsupport.h"
#include "textimportdialog.h"
#include "today.h"
#include "transferformatdialog.h"
#include "transfertext.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

namespace
{
// Stands in for showing the import dialog: loop() starts the run, and the run goes on from the
// dialog's timer for as long as that timer is active.
int runUntilDoneInTextimportkinds(TextImportDialog& dialog)
{
    dialog.loop();
    QElapsedTimer clock;
    clock.start();
    // Events have to be processed here, or the timer would never fire. The limit of 20 seconds
    // turns an import that does not end into a failed check instead of a hanging test.
    while (dialog.timer()->isActive() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return dialog.result();
}

// Builds transfer text of count records that differ in nothing, so that within one text each
// record after the first is a duplicate. Texts made with different titles are not duplicates of
// each other.
QString transferRecords(int count, const QString& title)
{
    QVector<int> numbers;
    for (int i = 1; i <= count; ++i)
        numbers << i;
    // The first line carries the numbers of the records that follow, here 1 to count, so it has to
    // be made from the same count as the blocks.
    QString text = TransferText::firstLine(1, QStringLiteral("source"), numbers);
    for (int i = 0; i < count; ++i) {
        tagDataItems record;
        record.item[0] = QStringLiteral("25/12/31");
        record.item[1] = QStringLiteral("Tolvan JD");
        record.item[2] = title;
        record.item[3] = QStringLiteral("J Biol 12:1-5");
        record.item[4] = QStringLiteral("1999");
        record.item[8] = QStringLiteral("EJ");
        text += TransferText::recordBlock(record);
    }
    return text;
}
} // namespace

// Transfer text and tagged text through the import command and the import run.
class tst_TextImportKinds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void taggedRecordStoredWithDate();
    void deletedTransferRecord();
    void emptyDataFileQuestion_data();
    void emptyDataFileQuestion();
    void startFailures_data();
    void startFailures();
    void chooserOffersPluginKinds_data();
    void chooserOffersPluginKinds();
    void fullIndexEndMessage_data();
    void fullIndexEndMessage();

private:
    QString createFile(const QString& name);

    // Replaced before each test; replacing it deletes the folder of the test before, with its data
    // files.
    std::unique_ptr<QTemporaryDir> folder;
    // The messages in the order they came: a question put before the import is the first, the end
    // message the last.
    QList<Messages::Request> asked;
    // Read when a message arrives, not when the handler is installed, so a test can change it at
    // any point before the message it is meant for.
    int answer = QMessageBox::Ok;
};

// Fixes the date that tagged records are stored with, and keeps message boxes and the import
// dialog from waiting for a user.
void tst_TextImportKinds::initTestCase()
{
    Today::set(QDate(2026, 1, 2));
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        return QMessageBox::StandardButton(answer);
    });
    TextImportDialog::setRunHandler(runUntilDoneInTextimportkinds);
}

void tst_TextImportKinds::cleanupTestCase()
{
    TextImportDialog::setRunHandler(nullptr);
    DialogRunner::setRunner(nullptr);
}

void tst_TextImportKinds::init()
{
    folder = std::make_unique<QTemporaryDir>();
    asked.clear();
    answer = QMessageBox::Ok;
    // The formats are kept outside the dialogs. Without the reset, a separator such as "[" set by
    // one test would still be in force in the next.
    TaggedTextDialog::resetFormat();
    TransferFormatDialog::resetFormat();
}

void tst_TextImportKinds::cleanup()
{
    // Done here and not at the end of the test that sets the limit, because a failed check returns
    // from the test early while cleanup still runs. A limit of 0 takes away the one of 6 pages.
    IndexFile::setPageLimitForTest(0);
    DialogRunner::setRunner(nullptr);
    QGuiApplication::clipboard()->clear();
    TaggedTextDialog::resetFormat();
    TransferFormatDialog::resetFormat();
}

// Creates an empty data file in the test's folder and closes it, so that the window can open it
// afterwards. Gives the path as the model made it, or an empty string on failure, which the caller
// notices when opening the file.
QString tst_TextImportKinds::createFile(const QString& name)
{
    DataModel model;
    const QString path = model.setDatabaseFileNames(folder->filePath(name));
    if (model.createDatabase(QVector<bool>(6, true), QStringLiteral("test")) != 0)
        return QString();
    model.closeDatabase();
    return path;
}

// Follows the tagged lines into the items: the two AU lines become one list joined by a comma, TA,
// VI and PG become the source, and the short end page is completed, 100-10 to 100-110. Of "1999
// May" the year alone is stored.
void tst_TextImportKinds::taggedRecordStoredWithDate()
{
    QString path = createFile(QStringLiteral("refs.ref"));
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    QString file = folder->filePath(QStringLiteral("tagged.txt"));
    // The blank line ends the first record, so the lone TI after it counts as a second one.
    TestSupport::writeAll(file,
        "AU  - Tolvan JD\nAU  - Smith K\nTI  - Tagged title\nTA  - J Biol\nVI  - 12\n"
        "PG  - 100-10\nDP  - 1999 May\n\nTI  - Second\n");
    tagPlugin none;
    QCOMPARE(
        window.startImport(file, &none, TextImportDialog::TaggedText, 2, 0, CodeUtf8, 0, false), 2);
    QVERIFY(asked.isEmpty());
    DataModel* model = window.recordModel();
    QCOMPARE(model->recordNumber(), 2);
    tagDataItems record;
    model->clearItems(&record, 0);
    QCOMPARE(model->getRecord(1, &record), 0);
    // The text has no entry date, so the day set in initTestCase is stored, 2 January 2026 written
    // as year, month and day.
    QCOMPARE(record.item[0], QStringLiteral("26/01/02"));
    QCOMPARE(record.item[1], QStringLiteral("Tolvan JD, Smith K"));
    QCOMPARE(record.item[2], QStringLiteral("Tagged title"));
    QCOMPARE(record.item[3], QStringLiteral("J Biol 12:100-110"));
    QCOMPARE(record.item[4], QStringLiteral("1999"));
}

void tst_TextImportKinds::deletedTransferRecord()
{
    QString path = createFile(QStringLiteral("refs.ref"));
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    QString text = transferRecords(3, QStringLiteral("Live"));
    // The second record was exported as deleted.
    QStringList lines = text.split(QLatin1Char('\n'));
    lines[1 + 14 + 8] = QStringLiteral("EJ[deleted]");
    QString file = folder->filePath(QStringLiteral("transfer.txt"));
    TestSupport::writeAll(file, lines.join(QLatin1Char('\n')).toUtf8());
    tagPlugin none;
    // The result counts the deleted record too: 3 taken in, of which 2 are live and all 3 have a
    // physical place.
    QCOMPARE(
        window.startImport(file, &none, TextImportDialog::TransferText, 2, 0, CodeUtf8, 0, false),
        3);
    DataModel* model = window.recordModel();
    QCOMPARE(model->recordNumber(), 2);
    QCOMPARE(model->totalPhysicalRecordNumber(), 3);
    // The physical numbers stay aligned with the sender's: the deleted one is number 2.
    QCOMPARE(model->physicalNumber(1), 1);
    QCOMPARE(model->physicalNumber(2), 3);
}

void tst_TextImportKinds::emptyDataFileQuestion_data()
{
    QTest::addColumn<bool>("recordsBefore");
    // As the row names tell: 0 excludes nothing, 1 leaves duplicates out, 2 asks about them.
    QTest::addColumn<int>("duplicates");
    // OK imports all records unconditionally, No keeps the chosen exclusion.
    QTest::addColumn<int>("reply");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<int>("added");
    // Three equal records: with duplicates excluded only the first is written.
    QTest::newRow("empty file, excluding, OK") << false << 1 << int(QMessageBox::Ok) << true << 3;
    // With OK the three equal records go in without a further question about each duplicate.
    QTest::newRow("empty file, confirming, OK") << false << 2 << int(QMessageBox::Ok) << true << 3;
    QTest::newRow("empty file, excluding, No") << false << 1 << int(QMessageBox::No) << true << 1;
    QTest::newRow("empty file, no exclusion") << false << 0 << int(QMessageBox::Ok) << false << 3;
    // The record already there has another title, so the first of the three new ones is no
    // duplicate and is stored; the other two are left out.
    QTest::newRow("file with records, excluding")
        << true << 1 << int(QMessageBox::Ok) << false << 1;
}

// The question whether to import unconditionally comes up only when the data file is empty and
// duplicates are to be handled. The test tells it by the first message and by how many records
// were added.
void tst_TextImportKinds::emptyDataFileQuestion()
{
    QFETCH(bool, recordsBefore);
    QFETCH(int, duplicates);
    QFETCH(int, reply);
    QFETCH(bool, asks);
    QFETCH(int, added);
    QString path = createFile(QStringLiteral("refs.ref"));
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    if (recordsBefore) {
        // Puts one record in beforehand, directly and without exclusion. An empty file name makes
        // startImport read the clipboard.
        QGuiApplication::clipboard()->setText(transferRecords(1, QStringLiteral("Other")));
        QString clipboard;
        tagPlugin none;
        QCOMPARE(window.startImport(clipboard, &none, 1, 2, 0, 0, 0, false), 1);
        // Drops whatever this first import said, so that the first message below belongs to the
        // import under test.
        asked.clear();
    }
    const int before = window.recordModel()->recordNumber();
    {
        // The runner below presses OK without touching the dialog, so the choices have to come
        // from these stored values.
        Settings settings;
        settings.write(QStringLiteral("import"), QStringLiteral("fileType"), 1);
        settings.write(QStringLiteral("import"), QStringLiteral("importMethod"), 2);
        settings.write(QStringLiteral("import"), QStringLiteral("readFromClipboard"), true);
        settings.write(QStringLiteral("import"), QStringLiteral("automaticExclude"), duplicates);
    }
    QGuiApplication::clipboard()->setText(transferRecords(3, QStringLiteral("Same")));
    // Takes the place of showing a dialog: OK is clicked and the result that the click left is
    // returned. A dialog without that button is rejected. Both returns are int, as the lambda
    // needs one return type.
    DialogRunner::setRunner([](QDialog& dialog) {
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("okButton"));
        if (!ok)
            return int(QDialog::Rejected);
        ok->click();
        return dialog.result();
    });
    answer = reply;
    // The direct connection runs the command in place, so the import is over when the call
    // returns.
    QMetaObject::invokeMethod(&window, "importData", Qt::DirectConnection);
    QCOMPARE(window.recordModel()->recordNumber() - before, added);
    const bool question = !asked.isEmpty()
        && asked.at(0).text.startsWith(
            QStringLiteral("All records should be imported unconditionally"));
    QCOMPARE(question, asks);
    // The equal records left out are told with their count.
    const QString left = added < 3
        ? QStringLiteral("\n%1 records were left out as duplicates of records in the data file.")
              .arg(3 - added)
        : QString();
    // With 1 record added, the message gives the number 1 and then tells of 3 - 1 = 2 records left
    // out; with 3 added, that second part is missing.
    QCOMPARE(asked.last().text,
        QStringLiteral("Records have been imported successfully.\nImported record number = %1")
                .arg(added)
            + left);
}

// Each row is an import that cannot begin or finds nothing to read. Unusable clipboard text and an
// empty file get different messages for the same kind of text.
void tst_TextImportKinds::startFailures_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("input"); // "missing", "clipboard:<text>", "file:<text>"
    QTest::addColumn<QString>("separator"); // of the reading method
    QTest::addColumn<QString>("message");
    QTest::newRow("transfer, missing file") << 1 << "missing"
                                            << "-|:"
                                            << "File open failure.";
    QTest::newRow("tagged, missing file") << 2 << "missing"
                                          << "-|:"
                                          << "File open failure.";
    QTest::newRow("transfer, clipboard without first line") << 1 << "clipboard:Date\n"
                                                            << "-|:"
                                                            << "No effective clipboard data found.";
    QTest::newRow("transfer, empty file") << 1 << "file:"
                                          << "-|:"
                                          << "No effective record data found.";
    QTest::newRow("tagged, nothing tagged") << 2 << "clipboard:no tags here\n"
                                            << "-|:"
                                            << "No effective record data found.";
    // An unclosed bracket is no valid expression. The expected text stops at the colon, so the
    // error detail after it is not compared.
    QTest::newRow("tagged, invalid separator")
        << 2 << "file:TI  - T\n"
        << "["
        << "The separator between tag and data of the tagged-text reading method is not a "
           "usable regular expression:";
    // The run of 100,000 letters can be divided into "a" and "aa" in an enormous number of ways,
    // and the final "b" makes each of them fail. The import must come back and treat the line as
    // untagged, not search on without end.
    QTest::newRow("tagged, hostile separator") << 2 << "file:TI" + QString(100000, 'a') + "b\n"
                                               << "(a|aa)+$"
                                               << "No effective record data found.";
}

void tst_TextImportKinds::startFailures()
{
    QFETCH(int, kind);
    QFETCH(QString, input);
    QFETCH(QString, separator);
    QFETCH(QString, message);
    // Set before the import starts, as the reading method is taken from this shared format and not
    // passed to startImport.
    TaggedTextDialog::format(QString())->dataSeparator = separator;
    QString path = createFile(QStringLiteral("refs.ref"));
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    QString file;
    if (input == QLatin1String("missing")) {
        file = folder->filePath(QStringLiteral("missing.txt"));
    } else if (input.startsWith(QLatin1String("clipboard:"))) {
        // Cuts off the 10 characters of "clipboard:" and leaves the file name empty, which selects
        // the clipboard; below, "file:" takes 5.
        QGuiApplication::clipboard()->setText(input.mid(10));
    } else {
        file = folder->filePath(QStringLiteral("input.txt"));
        TestSupport::writeAll(file, input.mid(5).toUtf8());
    }
    tagPlugin none;
    // A failed start gives -1, tells the user exactly once and leaves the data file without
    // records.
    QCOMPARE(window.startImport(file, &none, kind, 2, 0, CodeUtf8, 0, false), -1);
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.at(0).text.startsWith(message), qPrintable(asked.at(0).text));
    QCOMPARE(window.recordModel()->recordNumber(), 0);
}

// The kinds in a filter are separated by two semicolons. A plug-in with no file kind of its own,
// as in the Ovid row, leaves just the text and all-files entries.
void tst_TextImportKinds::chooserOffersPluginKinds_data()
{
    QTest::addColumn<QString>("plugin");
    QTest::addColumn<QString>("filter");
    QTest::newRow("RIS") << "libris.so"
                         << "RIS file (*.ris *.txt);;Text file (*.txt);;All files (*.*)";
    QTest::newRow("MEDLINE") << "libpubmed.so"
                             << "MEDLINE file (*.nbib *.txt);;Text file (*.txt);;All files (*.*)";
    QTest::newRow("Web of Science")
        << "libwebofscience.so"
        << "Web of Science file (*.ciw *.txt);;Text file (*.txt);;All files (*.*)";
    QTest::newRow("Ovid") << "libovid.so" << "Text file (*.txt);;All files (*.*)";
}

// The read-file chooser of the Import command lists the chosen plug-in's file kinds.
void tst_TextImportKinds::chooserOffersPluginKinds()
{
    QFETCH(QString, plugin);
    QFETCH(QString, filter);
    QString path = createFile(QStringLiteral("refs.ref"));
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    {
        Settings settings;
        // File type 0 goes by way of the plug-in list, and with the clipboard switched off the
        // command has to ask for a file.
        settings.write(QStringLiteral("import"), QStringLiteral("fileType"), 0);
        settings.write(QStringLiteral("import"), QStringLiteral("readFromClipboard"), false);
    }
    DialogRunner::setRunner([](QDialog& dialog) {
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("okButton"));
        if (!ok)
            return int(QDialog::Rejected);
        ok->click();
        return dialog.result();
    });
    // Picks the row whose first column holds the plug-in's file name. If there is none the list is
    // rejected, the file chooser does not open, and the comparison at the end fails.
    PluginDialog::setRunHandler([&plugin](PluginDialog& dialog) {
        for (int r = 0; r < dialog.table()->rowCount(); ++r) {
            if (dialog.table()->item(r, 0)->text().contains(plugin)) {
                dialog.select(r, 0);
                return int(QDialog::Accepted);
            }
        }
        return int(QDialog::Rejected);
    });
    QStringList offered;
    // Notes the filter and returns no file, as a cancelled chooser would, so nothing is imported.
    FileChooser::setHandler([&offered](const FileChooser::Request& request) {
        offered << request.filter;
        return QStringList();
    });
    QMetaObject::invokeMethod(&window, "importData", Qt::DirectConnection);
    // Both handlers refer to local variables of this test and must be gone before it returns.
    FileChooser::setHandler(nullptr);
    PluginDialog::setRunHandler(nullptr);
    QCOMPARE(offered, QStringList { filter });
}

// An import that filled the index is no success: its end names the records stored without
// all their index entries, from which one on, and what that means.
void tst_TextImportKinds::fullIndexEndMessage_data()
{
    QTest::addColumn<int>("duplicates");
    QTest::newRow("just import") << 0;
    QTest::newRow("excluding duplicates") << 1;
}

// Imports 30 records into an index held to 6 pages, then checks the numbers in the end message
// against one another and against what the index really finds.
void tst_TextImportKinds::fullIndexEndMessage()
{
    QFETCH(int, duplicates);
    QString path = createFile(QStringLiteral("full.ref"));
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    // Set after the file was created and opened, so that the limit is met during the import.
    IndexFile::setPageLimitForTest(6);
    const int count = 30;
    QVector<int> numbers;
    for (int i = 1; i <= count; ++i)
        numbers << i;
    QString text = TransferText::firstLine(1, QStringLiteral("source"), numbers);
    for (int i = 1; i <= count; ++i) {
        tagDataItems record;
        record.item[0] = QStringLiteral("25/12/31");
        // Both places in the text get the same number, for record 7 "Author7 A, Other7 B". Names,
        // title and keywords thus differ from record to record, and each record brings new keys.
        record.item[1] = QStringLiteral("Author%1 A, Other%1 B").arg(i);
        record.item[2] = QStringLiteral("Title %1").arg(i);
        record.item[3] = QStringLiteral("J Biol 12:1-5");
        record.item[4] = QStringLiteral("1999");
        record.item[5] = QStringLiteral("kw%1a, kw%1b, kw%1c").arg(i);
        record.item[8] = QStringLiteral("EJ");
        text += TransferText::recordBlock(record);
    }
    {
        Settings settings;
        settings.write(QStringLiteral("import"), QStringLiteral("fileType"), 1);
        settings.write(QStringLiteral("import"), QStringLiteral("importMethod"), 2);
        settings.write(QStringLiteral("import"), QStringLiteral("readFromClipboard"), true);
        settings.write(QStringLiteral("import"), QStringLiteral("automaticExclude"), duplicates);
    }
    QGuiApplication::clipboard()->setText(text);
    DialogRunner::setRunner([](QDialog& dialog) {
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("okButton"));
        if (!ok)
            return int(QDialog::Rejected);
        ok->click();
        return dialog.result();
    });
    QMetaObject::invokeMethod(&window, "importData", Qt::DirectConnection);
    // A full index does not stop the import: the records themselves are all stored.
    QCOMPARE(window.recordModel()->recordNumber(), count);
    QVERIFY(!asked.isEmpty());
    const QString end = asked.last().text;
    QVERIFY2(!end.contains(QStringLiteral("successfully")), qPrintable(end));
    QVERIFY2(end.startsWith(QStringLiteral("The import reached the end of the input.\n"
                                           "Imported record number = %1\nThe index is full: ")
                                .arg(count)),
        qPrintable(end));
    // Every record after the first that did not fit misses keys too.
    const QRegularExpression numbersSaid(
        QStringLiteral("(\\d+) records were stored without all their index entries, from "
                       "record (\\d+) of this import \\(record (\\d+) of the data file\\) on"));
    const QRegularExpressionMatch said = numbersSaid.match(end);
    QVERIFY2(said.hasMatch(), qPrintable(end));
    const int first = said.captured(2).toInt();
    // At least the first record must have fitted, otherwise there would be no complete one to look
    // up below.
    QVERIFY(first > 1);
    // The records from the first incomplete one to the last, both included: if record 12 were the
    // first of 30, the message would have to say 19.
    QCOMPARE(said.captured(1).toInt(), count - first + 1);
    // The data file was empty before, so the number within the import and the number in the data
    // file are the same.
    QCOMPARE(said.captured(3).toInt(), first);
    QVERIFY(end.contains(QStringLiteral("Check duplication")));
    // The record just before the first incomplete one is still found by its second author.
    QCOMPARE(window.recordModel()->findKey(QStringLiteral("Other%1 B").arg(first - 1)),
        window.recordModel()->physicalNumber(first - 1));
    // The last keyword of the last record did not get into the index; findKey gives 0 for a key it
    // does not find.
    QCOMPARE(window.recordModel()->findKey(QStringLiteral("kw%1c").arg(count)), 0);
}

VORN_TEST_MAIN(tst_TextImportKinds)
#include "tst_textimportkinds.moc"
