/*
 * Runs text exports of a three-record data file and compares the results with exact bytes,
 * clipboard text and return counts. Before a test function or data row runs, a fresh data file and
 * model are built and the export format is reset; the test then changes that format through its
 * pointer and exports to a file or, with an empty file name, to the clipboard. Some tests check
 * the text itself, others what is left behind when reading, writing or syncing fails, the user
 * stops the run, or characters would be lost. The output folder is shared by the whole run, so the
 * tests use different file names in it.
 */
#include "../recordui/modelfixture.h"
#include "../store/limitedwrites.h"
#include "characters.h"
#include "datamodel.h"
#include "savefilecommit.h"
#include "settings.h"
#include "testsupport.h"
#include "transferformatdialog.h"
#include "transferoutput.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace
{
// Fills record k with text picked for its edge cases. Record 1 has quotation marks, three kinds of
// line ending and a backslash followed by t, which is not a tab; record 2 has commas, a non-ASCII
// letter and no title, since item 2 is left unset; record 3 is plain ASCII. The tests compare
// against these literal texts, so a change here changes the expected values below.
void fillTransferRecord(int k, tagDataItems& r)
{
    switch (k) {
    case 1:
        r.item[1] = QStringLiteral("Smith J");
        r.item[2] = QStringLiteral("Say \"hi\"\r\nthere\rand\nhere");
        r.item[3] = QStringLiteral("J A\\tB 1:2");
        break;
    case 2:
        r.item[1] = QStringLiteral("Brown A, Caf\u00e9 B");
        r.item[3] = QStringLiteral("Src, 2");
        break;
    default:
        r.item[1] = QStringLiteral("Lee K");
        r.item[2] = QStringLiteral("Third");
        r.item[3] = QStringLiteral("S 3");
        break;
    }
    // Gives 2001, 2002 and 2003, so the year in an output line tells which record it came from.
    r.item[4] = QStringLiteral("200%1").arg(k);
    r.item[8] = QStringLiteral("EJ");
}

// Installed through setSyncOverride to make a sync fail. errno is set because the failing-disk
// test expects the system's message for EIO as the export's error string.
bool everySyncFails(int)
{
    errno = EIO;
    return false;
}

const QStringList threeItems
    = { QStringLiteral("Full Authors"), QStringLiteral("Full Title"), QStringLiteral("Year") };
} // namespace

// Qt Test calls initTestCase() once and init() before each test function, or before each row where
// a function has a table. A slot ending in _data builds the table for the slot of the same name,
// whose QFETCH names must match the column names.
class TestTransferOutput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void clipboardFirstLine();
    void fileSeparators_data();
    void fileSeparators();
    void commaQuoting();
    void tabEscape();
    void deletedRecords_data();
    void deletedRecords();
    void byteOrderMarks_data();
    void byteOrderMarks();
    void readFailureKeepsEarlierRecords();
    void readFailureKeepsOldFile_data();
    void readFailureKeepsOldFile();
    void fullDiskKeepsOldFile_data();
    void fullDiskKeepsOldFile();
    void csvReadsBack();
    void failingDiskKeepsOldFile_data();
    void failingDiskKeepsOldFile();
    void progressStops_data();
    void progressStops();
    void progressStopsAtLastRecord();
    void lostCharactersCounted_data();
    void lostCharactersCounted();

private:
    // Exports the given rows with a new TransferOutput, so no state of an earlier run carries
    // over. The result is the number of records written, or -1 when the run fails. Tests that need
    // the object afterwards, for its left-out rows or error string, build their own.
    int run(QVector<short> rows, int code, QString fileName);

    QTemporaryDir folder;
    // Declared before the model because members are destroyed in reverse order: the model goes
    // first, then the folder that holds its data file.
    std::unique_ptr<QTemporaryDir> dataFolder;
    std::unique_ptr<DataModel> model;
    QString dataName;
};

void TestTransferOutput::initTestCase()
{
    QVERIFY(folder.isValid());
    ModelFixture::setUpProgram();
    QVERIFY(ModelFixture::useSettingsIn(folder));
}

void TestTransferOutput::init()
{
    dataFolder = std::make_unique<QTemporaryDir>();
    model = std::make_unique<DataModel>();
    // The 3 is the number of records, each filled by fillTransferRecord; an empty result means
    // that the file could not be created.
    QVERIFY(!ModelFixture::createFile(*model, dataFolder->filePath(QStringLiteral("refs.ref")),
        QVector<bool>(8, false), 3, fillTransferRecord)
                 .isEmpty());
    dataName = QStringLiteral("refs");
    // Tests overwrite these fields, so they are set again here. With separator 0 and both flags
    // off, a test changes just what it is about.
    tagTransferFormat* f = TransferFormatDialog::format(model.get());
    f->itemSequence = threeItems;
    f->itemSeparator = 0;
    f->exportFirstLine = false;
    f->exportDeleted = false;
}

int TestTransferOutput::run(QVector<short> rows, int code, QString fileName)
{
    TransferOutput output(model.get(), dataName, fileName);
    return output.output(rows, code);
}

void TestTransferOutput::clipboardFirstLine()
{
    TransferFormatDialog::format(model.get())->exportFirstLine = true;
    QApplication::clipboard()->clear();
    // Rows come out in the order asked for, 3 before 2, not in file order. The first line then
    // reads "TransferFile 2 3 refs": two records, three items and the data name. Record 2 has no
    // title, and its line holds one space, so it can't be taken for the blank line that ends a
    // record.
    QCOMPARE(run({ 3, 2 }, CodeUtf16, QString()), 2);
    QCOMPARE(QApplication::clipboard()->text(),
        QStringLiteral("TransferFile 2 3 refs\nLee K\nThird\n2003\n\n"
                       "Brown A, Caf\u00e9 B\n \n2002\n\n"));
}

void TestTransferOutput::fileSeparators_data()
{
    QTest::addColumn<int>("separator");
    QTest::addColumn<QStringList>("sequence");
    QTest::addColumn<QString>("expected");
    // Record 1's title as it must appear in a file: the CR LF pair gives one <br>, as do the lone
    // CR and the lone LF, so a value never breaks the line structure.
    const QString br = QStringLiteral("Say \"hi\"<br>there<br>and<br>here");
    // Separator 0 writes no names line to a file, although the test turns exportFirstLine on for
    // each row of this table.
    QTest::newRow("line break: no first lines")
        << 0 << threeItems
        << QStringLiteral("Smith J\n%1\n2001\n\nBrown A, Caf\u00e9 B\n \n2002\n\n").arg(br);
    // Record lines end with a separator while the names line does not. An empty title is left
    // empty here, where the line-break layouts write a space.
    QTest::newRow("tab: names without trailing tab")
        << 1 << threeItems
        << QStringLiteral("Full Authors\tFull Title\tYear\nSmith J\t%1\t2001\t\n"
                          "Brown A, Caf\u00e9 B\t\t2002\t\n")
               .arg(br);
    QTest::newRow("bar") << 2 << threeItems
                         << QStringLiteral("Full Authors|Full Title|Year\nSmith J|%1|2001|\n"
                                           "Brown A, Caf\u00e9 B||2002|\n")
                                .arg(br);
    // A value above 3 lays the records out as 0 does, but with the item names in front, one to a
    // line.
    QTest::newRow("above 3: line feeds with the name line")
        << 7 << threeItems
        << QStringLiteral("Full Authors\nFull Title\nYear\nSmith J\n%1\n2001\n\n"
                          "Brown A, Caf\u00e9 B\n \n2002\n\n")
               .arg(br);
    // A name that matches no item adds no field to the record lines. In first place it still
    // leaves a separator at the start of the names line; further in, as in the next row, it leaves
    // no trace there either.
    QTest::newRow("unknown name first")
        << 2 << (QStringList { QStringLiteral("Nothing") } + threeItems)
        << QStringLiteral("|Full Authors|Full Title|Year\nSmith J|%1|2001|\n"
                          "Brown A, Caf\u00e9 B||2002|\n")
               .arg(br);
    QTest::newRow("unknown name inside")
        << 2
        << QStringList { QStringLiteral("Year"), QStringLiteral("Nothing"),
               QStringLiteral("Full Authors") }
        << QStringLiteral("Year|Full Authors\n2001|Smith J|\n2002|Brown A, Caf\u00e9 B|\n");
}

void TestTransferOutput::fileSeparators()
{
    QFETCH(int, separator);
    QFETCH(QStringList, sequence);
    QFETCH(QString, expected);
    tagTransferFormat* f = TransferFormatDialog::format(model.get());
    f->itemSeparator = separator;
    f->itemSequence = sequence;
    f->exportFirstLine = true;
    const QString path = folder.filePath(QStringLiteral("sep.txt"));
    QCOMPARE(run({ 1, 2 }, CodeUtf8, path), 2);
    QCOMPARE(QString::fromUtf8(TestSupport::readAll(path)), expected);
}

// With separator 3 a value is put in quotation marks and its own marks are doubled, so "hi"
// becomes ""hi"" and the comma in "Src, 2" stays inside its field. An empty value gets no
// quotation marks, which is why record 2's line starts with a bare comma. The backslash stays
// single, unlike in the tab format.
void TestTransferOutput::commaQuoting()
{
    tagTransferFormat* f = TransferFormatDialog::format(model.get());
    f->itemSeparator = 3;
    f->itemSequence
        = { QStringLiteral("Full Title"), QStringLiteral("Source"), QStringLiteral("Group") };
    const QString path = folder.filePath(QStringLiteral("comma.csv"));
    QCOMPARE(run({ 1, 2 }, CodeUtf8, path), 2);
    QCOMPARE(TestSupport::readAll(path),
        QByteArray("\"Say \"\"hi\"\"<br>there<br>and<br>here\",\"J A\\tB 1:2\",\"EJ\",\n"
                   ",\"Src, 2\",\"EJ\",\n"));
}

void TestTransferOutput::tabEscape()
{
    tagTransferFormat* f = TransferFormatDialog::format(model.get());
    f->itemSeparator = 1;
    f->itemSequence = { QStringLiteral("Source") };
    const QString path = folder.filePath(QStringLiteral("tab.txt"));
    QCOMPARE(run({ 1 }, CodeAscii, path), 1);
    // The backslash of a typed "\\t" is doubled, so the import reads it back as typed.
    QCOMPARE(TestSupport::readAll(path), QByteArray("J A\\\\tB 1:2\t\n"));
}

void TestTransferOutput::deletedRecords_data()
{
    QTest::addColumn<int>("separator");
    QTest::addColumn<QByteArray>("expected");
    // The space after \xA9 also ends the hex escape; a B directly behind it would be read as a
    // further hex digit.
    QTest::newRow("bar") << 2
                         << QByteArray(
                                "Smith J|EJ|\nBrown A, Caf\xC3\xA9 B|EJ[deleted]|\nLee K|EJ|\n");
    QTest::newRow("comma: inside the quotes")
        << 3
        << QByteArray("\"Smith J\",\"EJ\",\n\"Brown A, Caf\xC3\xA9 B\",\"EJ[deleted]\",\n"
                      "\"Lee K\",\"EJ\",\n");
}

void TestTransferOutput::deletedRecords()
{
    QFETCH(int, separator);
    QFETCH(QByteArray, expected);
    // Deletion only marks the record: the count falls to 2, but record 2 still has its place in
    // the file, and the export below brings it back between records 1 and 3 with "[deleted]" added
    // to its Group value.
    QVERIFY(model->deleteRecords({ 2 }, false, false) >= 0);
    QCOMPARE(model->recordNumber(), 2);
    tagTransferFormat* f = TransferFormatDialog::format(model.get());
    f->itemSeparator = separator;
    f->itemSequence = { QStringLiteral("Full Authors"), QStringLiteral("Group") };
    f->exportDeleted = true;
    const QString path = folder.filePath(QStringLiteral("deleted.txt"));
    // The whole physical file, whatever rows were asked for.
    QCOMPARE(run({ 1 }, CodeUtf8, path), 3);
    QCOMPARE(TestSupport::readAll(path), expected);
}

void TestTransferOutput::byteOrderMarks_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("expected");
    // Record 3 is plain ASCII, so the rows differ just in the mark and the width of a character.
    // The length 2 is passed explicitly so that the mark is exactly these two bytes.
    QTest::newRow("UTF-16 with mark")
        << int(CodeUtf16Bom)
        << (QByteArray("\xFF\xFE", 2) + TestSupport::utf16le(QStringLiteral("Lee K\t\n")));
    QTest::newRow("UTF-16") << int(CodeUtf16) << TestSupport::utf16le(QStringLiteral("Lee K\t\n"));
    QTest::newRow("UTF-8 with mark") << int(CodeUtf8Bom) << QByteArray("\xEF\xBB\xBFLee K\t\n");
    QTest::newRow("EUC-JP") << int(CodeEucJp) << QByteArray("Lee K\t\n");
}

void TestTransferOutput::byteOrderMarks()
{
    QFETCH(int, code);
    QFETCH(QByteArray, expected);
    tagTransferFormat* f = TransferFormatDialog::format(model.get());
    f->itemSeparator = 1;
    f->itemSequence = { QStringLiteral("Full Authors") };
    const QString path = folder.filePath(QStringLiteral("mark.txt"));
    QCOMPARE(run({ 3 }, code, path), 1);
    QCOMPARE(TestSupport::readAll(path), expected);
}

// Where no old file exists, the records read before the failure are kept: the file holds records 1
// and 3, while record 2, asked for after the missing record 9, is not written. The clipboard gets
// no such partial text and keeps what it had.
void TestTransferOutput::readFailureKeepsEarlierRecords()
{
    tagTransferFormat* f = TransferFormatDialog::format(model.get());
    f->itemSeparator = 2;
    f->itemSequence = { QStringLiteral("Full Authors") };
    const QString path = folder.filePath(QStringLiteral("fail.txt"));
    QCOMPARE(run({ 1, 3, 9, 2 }, CodeUtf8, path), -1);
    QCOMPARE(TestSupport::readAll(path), QByteArray("Smith J|\nLee K|\n"));

    QApplication::clipboard()->setText(QStringLiteral("kept"));
    QCOMPARE(run({ 1, 9 }, CodeUtf16, QString()), -1);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));
}

void TestTransferOutput::readFailureKeepsOldFile_data()
{
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<bool>("link");
    QTest::newRow("records") << false << false;
    QTest::newRow("deleted records written") << true << false;
    QTest::newRow("through a symbolic link") << false << true;
}

// A run that meets unreadable records leaves an old file byte for byte, and knows every
// record it could not read.
void TestTransferOutput::readFailureKeepsOldFile()
{
    QFETCH(bool, deleted);
    QFETCH(bool, link);
    tagTransferFormat* f = TransferFormatDialog::format(model.get());
    f->itemSeparator = 1;
    f->exportFirstLine = true;
    // Not const, because the link row points it at the symbolic link; target goes on naming the
    // real file.
    QString path = folder.filePath(QStringLiteral("kept/old.txt"));
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    // Rows of the table share this directory. It is emptied so that a link from an earlier row
    // can't upset the exact directory listing below.
    QDir(QFileInfo(path).path()).removeRecursively();
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QByteArray old;
    // Stops at 8334 lines of 12 bytes, 100008 bytes in all. That is far longer than the export, so
    // an early truncation or a partly overwritten file would show in the comparison.
    while (old.size() < 100000)
        old += "an old line\n";
    QVERIFY(TestSupport::writeAll(path, old));
    const QString target = path;
    if (link) {
        path = folder.filePath(QStringLiteral("kept/link.txt"));
        QVERIFY(QFile::link(target, path));
    }
    // Built before exportDeleted is set below, so the deleted row depends on the flag being looked
    // up when output() runs, not when the object is made.
    TransferOutput output(model.get(), dataName, path);
    if (deleted) {
        // Record 2's image points past its end.
        f->exportDeleted = true;
        QFile ref(dataFolder->filePath(QStringLiteral("refs.ref")));
        QVERIFY(ref.open(QIODevice::ReadWrite));
        // Overwrites two bytes in place at offset 2 * 4096 + 2 * 8 = 8208. The file is opened for
        // reading and writing, which keeps the rest of its content.
        QVERIFY(ref.seek(2 * 4096 + 2 * 8));
        QCOMPARE(ref.write("\x20\x4e", 2), qint64(2));
        // QFile buffers writes; closing it puts the changed bytes in the file before the export
        // reads it.
        ref.close();
        // Row 1 alone is asked for, yet record 2 is reported, because an export with deleted
        // records goes through the whole file.
        QCOMPARE(output.output({ 1 }, CodeUtf8), -1);
        QCOMPARE(output.leftOutRows(), (QVector<short> { 2 }));
    } else {
        // Neither 9 nor 0 is a record of this three-record file. Both are reported, in the order
        // asked for, so the run goes on checking rows after its first failure.
        QCOMPARE(output.output({ 1, 9, 2, 0, 3 }, CodeUtf16Bom), -1);
        QCOMPARE(output.leftOutRows(), (QVector<short> { 9, 0 }));
    }
    QCOMPARE(TestSupport::readAll(target), old);
    // Hidden and system entries are listed as well, so a temporary file left beside the old one
    // fails the test.
    QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
        (link ? QStringList { "link.txt", "old.txt" } : QStringList { "old.txt" }));
    if (link) {
        QVERIFY(QFileInfo(path).isSymLink());
        // A run that writes every record replaces the file the link names, not the link.
        QCOMPARE(output.output({ 1 }, CodeUtf8), 1);
        QVERIFY(QFileInfo(path).isSymLink());
        QVERIFY(TestSupport::readAll(target).startsWith("Full Authors\t"));
    }
}

void TestTransferOutput::fullDiskKeepsOldFile_data()
{
    QTest::addColumn<int>("code");
    QTest::newRow("UTF-16") << int(CodeUtf16);
    QTest::newRow("8-bit Shift-JIS") << int(CodeShiftJis);
}

void TestTransferOutput::fullDiskKeepsOldFile()
{
    QFETCH(int, code);
    const QString path = folder.filePath(QStringLiteral("full/old.txt"));
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    const QByteArray old(300, 'o');
    QVERIFY(TestSupport::writeAll(path, old));
    // Repeats rows 1, 2, 3. The shortest record, "Lee K\nThird\n2003\n\n", takes 18 bytes in an
    // 8-bit code, so 3000 rows come to at least 54000 bytes, far past the limit of 2000 set below.
    QVector<short> rows;
    for (int i = 0; i < 3000; ++i)
        rows << short(i % 3 + 1);
    // The callback must return an int, so it can't use QVERIFY, which returns without a value. It
    // turns the expected -1 into 0 and anything else into 1, and the check is made on that result.
    const int child = runWithFileLimit(2000, [&]() { return run(rows, code, path) == -1 ? 0 : 1; });
    QCOMPARE(child, 0);
    QCOMPARE(TestSupport::readAll(path), old);
    QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList { "old.txt" });
}

void TestTransferOutput::failingDiskKeepsOldFile_data()
{
    QTest::addColumn<bool>("syncFails");
    QTest::addColumn<QString>("reason");
    QTest::newRow("the disk fails at sync") << true << "Input/output error";
    QTest::newRow("the disk fills") << false << "File too large";
}

// An export that the disk does not take keeps the old file byte for byte, and its failure
// is the system's reason.
void TestTransferOutput::failingDiskKeepsOldFile()
{
    QFETCH(bool, syncFails);
    QFETCH(QString, reason);
    const QString path = folder.filePath(QStringLiteral("failing/old.txt"));
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    const QByteArray old(3254, 'o');
    QVERIFY(TestSupport::writeAll(path, old));
    // In UTF-8 with line breaks the three records take 47, 25 and 18 bytes, 90 together. The 300
    // rows thus make 9000 bytes, again more than the limit of 2000.
    QVector<short> rows;
    for (int i = 0; i < 300; ++i)
        rows << short(i % 3 + 1);
    // Compares the error string inside the lambda, while the TransferOutput that holds it still
    // exists. Both ways of failing use the same check and differ just in the expected reason.
    const auto exportFails = [&]() {
        QString target = path;
        TransferOutput output(model.get(), dataName, target);
        return output.output(rows, CodeUtf8) == -1 && output.errorString() == reason;
    };
    if (syncFails) {
        setSyncOverride(everySyncFails);
        const bool failed = exportFails();
        // The override is removed before the check, since a failing QVERIFY leaves the function at
        // once and would let later tests run with syncs that fail.
        setSyncOverride(nullptr);
        QVERIFY(failed);
    } else {
        QCOMPARE(runWithFileLimit(2000, [&]() { return exportFails() ? 0 : 1; }), 0);
    }
    QCOMPARE(TestSupport::readAll(path), old);
    QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden),
        QStringList { "old.txt" });
}

void TestTransferOutput::progressStops_data()
{
    QTest::addColumn<QString>("target"); // "new", "old" or "clipboard"
    QTest::newRow("new file") << "new";
    QTest::newRow("old file") << "old";
    QTest::newRow("clipboard") << "clipboard";
}

// A long run shows the progress window "Exporting..." with Stop, as the other exports do;
// Stop ends the run: no new file, an old one as it was, the clipboard as it was.
void TestTransferOutput::progressStops()
{
    QFETCH(QString, target);
    const QString path = target == QLatin1String("clipboard")
        ? QString()
        : folder.filePath(QStringLiteral("stopped-%1.txt").arg(target));
    // Files of earlier rows would spoil the count of "stopped-" files at the end.
    for (const QString& left : QDir(folder.path()).entryList({ QStringLiteral("stopped-*") }))
        QVERIFY(QFile::remove(folder.filePath(left)));
    if (target == QLatin1String("old"))
        QVERIFY(TestSupport::writeAll(path, "old text\n"));
    QApplication::clipboard()->setText(QStringLiteral("held"));
    QVector<short> rows;
    for (int i = 0; i < 3000; ++i)
        rows << short(i % 3 + 1);
    QWidget window;
    window.show();
    QString label;
    QString button;
    int valueWhenStopped = -1;
    QTimer stopper;
    // An interval of 0 fires whenever the event loop gets a turn, so the callback runs inside
    // output() as the export handles events.
    stopper.setInterval(0);
    connect(&stopper, &QTimer::timeout, [&] {
        // The dialog is found as a child of the window that is passed to TransferOutput. Nothing
        // happens until it is visible and has reached 10, so the stop comes in the middle of a
        // run.
        auto* progress = window.findChild<QProgressDialog*>();
        if (!progress || !progress->isVisible() || progress->value() < 10)
            return;
        label = progress->labelText();
        if (auto* stop = progress->findChild<QPushButton*>())
            button = stop->text();
        // Label, button and value are read before cancel(), which resets the dialog and its value.
        // Stopping the timer first makes this a single cancel and leaves the second run below
        // undisturbed.
        valueWhenStopped = progress->value();
        stopper.stop();
        progress->cancel();
    });
    stopper.start();
    // Shows the progress window without waiting. The delay goes back to 1000 right after the run
    // and before the first check, because a failing check would skip the reset.
    TransferOutput::setProgressDelay(0);
    QString name = path;
    TransferOutput output(model.get(), dataName, name, &window);
    const int written = output.output(rows, CodeUtf8);
    TransferOutput::setProgressDelay(1000);
    QCOMPARE(written, -1);
    QVERIFY(output.stopped());
    QCOMPARE(label, QStringLiteral("Exporting..."));
    QCOMPARE(button, QStringLiteral("Stop"));
    // The lower bound fails if the timer never found the dialog, as the value is then still -1;
    // the upper bound shows that records were left to write.
    QVERIFY(valueWhenStopped >= 10 && valueWhenStopped < 3000);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("held"));
    if (target == QLatin1String("old"))
        QCOMPARE(TestSupport::readAll(path), QByteArray("old text\n"));
    else if (!path.isEmpty())
        QVERIFY(!QFile::exists(path));
    // Counts files by prefix, so a leftover whose name starts with "stopped-" is found too: one
    // file is right for the old-file row, none for the others.
    QCOMPARE(QDir(folder.path()).entryList({ QStringLiteral("stopped-*") }).size(),
        target == QLatin1String("old") ? 1 : 0);
    // A stopped run must also take back a wait cursor, or the application would keep showing it.
    QCOMPARE(QApplication::overrideCursor(), nullptr);

    // Not stopped, the same run writes every record.
    TransferOutput whole(model.get(), dataName, name, &window);
    QCOMPARE(whole.output(rows, CodeUtf8), 3000);
    QVERIFY(!whole.stopped());
}

// Stop pressed as the last record comes up still stops: nothing is written and the old
// file stays.
void TestTransferOutput::progressStopsAtLastRecord()
{
    const QString path = folder.filePath(QStringLiteral("last-stop.txt"));
    QVERIFY(TestSupport::writeAll(path, "old text\n"));
    QVector<short> rows;
    for (int i = 0; i < 300; ++i)
        rows << short(i % 3 + 1);
    QWidget window;
    window.show();
    int valueWhenStopped = -1;
    QTimer stopper;
    stopper.setInterval(0);
    connect(&stopper, &QTimer::timeout, [&] {
        auto* progress = window.findChild<QProgressDialog*>();
        // Waits for 299 of 300 rows. A cancel at this point has no later record at which it could
        // be noticed, so the export has to look once more before it puts the file in place.
        if (!progress || progress->value() < int(rows.size()) - 1)
            return;
        valueWhenStopped = progress->value();
        stopper.stop();
        progress->cancel();
    });
    stopper.start();
    TransferOutput::setProgressDelay(0);
    QString name = path;
    TransferOutput output(model.get(), dataName, name, &window);
    const int written = output.output(rows, CodeUtf8);
    TransferOutput::setProgressDelay(1000);
    // Shows that the stop really came at 299; a later value or the initial -1 would mean that
    // another case had been tested.
    QCOMPARE(valueWhenStopped, int(rows.size()) - 1);
    QCOMPARE(written, -1);
    QVERIFY(output.stopped());
    QCOMPARE(TestSupport::readAll(path), QByteArray("old text\n"));
    QCOMPARE(QDir(folder.path()).entryList({ QStringLiteral("last-stop*") }).size(), 1);
}

// Lets an independent reader, Python's csv module, judge the quoting instead of comparing bytes.
// The test is skipped where python3 is not found.
void TestTransferOutput::csvReadsBack()
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        QSKIP("python3 is not installed");
    tagTransferFormat* f = TransferFormatDialog::format(model.get());
    f->itemSeparator = 3;
    f->itemSequence = threeItems + QStringList { QStringLiteral("Source") };
    f->exportFirstLine = true;
    const QString path = folder.filePath(QStringLiteral("back.csv"));
    QCOMPARE(run({ 1, 2, 3 }, CodeUtf8, path), 3);
    QProcess process;
    // newline='' hands line ends to the csv module unchanged, and json.dumps writes non-ASCII
    // letters as escapes, so the result does not depend on the encoding of standard output.
    process.start(python,
        { QStringLiteral("-c"),
            QStringLiteral("import csv,json,sys\n"
                           "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8')))\n"
                           "print(json.dumps(rows))"),
            path });
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    const QJsonArray rows = QJsonDocument::fromJson(process.readAllStandardOutput()).array();
    // The names line and three records.
    QCOMPARE(rows.size(), 4);
    auto row = [&](int i) {
        QStringList values;
        for (const QJsonValue& v : rows.at(i).toArray())
            values << v.toString();
        return values;
    };
    QCOMPARE(row(0), threeItems + QStringList { QStringLiteral("Source") });
    // Four items read back as five values: the separator that ends a record line adds an empty
    // last field. The names line has no such separator and gives four.
    QCOMPARE(row(1),
        (QStringList { QStringLiteral("Smith J"),
            QStringLiteral("Say \"hi\"<br>there<br>and<br>here"), QStringLiteral("2001"),
            QStringLiteral("J A\\tB 1:2"), QString() }));
    QCOMPARE(row(2),
        (QStringList { QStringLiteral("Brown A, Caf\u00e9 B"), QString(), QStringLiteral("2002"),
            QStringLiteral("Src, 2"), QString() }));
}

void TestTransferOutput::lostCharactersCounted_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("characters"); // -1: no question
    QTest::addColumn<int>("records");
    // "𠮷" (beyond the first plane) and "한국" no 8-bit code here holds; "①" the Japanese
    // tables hold as their extensions have it; the "é" of record 2 EUC-JP holds (JIS X 0212),
    // Shift-JIS does not.
    QTest::newRow("Shift-JIS") << int(CodeShiftJis) << 4 << 2;
    // "𠮷" takes two UTF-16 units but counts as one character; with the two Korean ones that makes
    // 3, all in record 3.
    QTest::newRow("EUC-JP") << int(CodeEucJp) << 3 << 1;
    // Record 3 loses "𠮷", "田", "①", "한" and "국", five characters. The "é" of record 2 is in ISO
    // 8859-1, so one record is affected.
    QTest::newRow("ISO 8859-1") << int(CodeAscii) << 5 << 1;
    QTest::newRow("UTF-8") << int(CodeUtf8) << -1 << 0;
}

// Transfer text in a code that cannot hold some characters counts them as the lists and
// plug-ins do, and the user decides before the file is put in place; declined, an old
// file stays as it was.
void TestTransferOutput::lostCharactersCounted()
{
    QFETCH(int, code);
    QFETCH(int, characters);
    QFETCH(int, records);
    tagDataItems record;
    model->clearItems(&record, PlainAccess);
    QVERIFY(model->getRecord(3, &record) >= 0);
    record.item[2] = QString::fromUtf8("\xF0\xA0\xAE\xB7\xE7\x94\xB0 \xE2\x91\xA0 "
                                       "\xED\x95\x9C\xEA\xB5\xAD");
    // The new title is assigned directly to the array, so the record is marked as modified by hand
    // before it is stored.
    record.modifiedItems = StoredItemMask;
    const int stored = model->putRecord(3, &record);
    QVERIFY(stored == 0 || stored == 1);
    QString path = folder.filePath(QStringLiteral("lost.txt"));
    QVERIFY(TestSupport::writeAll(path, "old"));
    // Both start at -1, the table's value for "no question", so the UTF-8 row passes only if the
    // callback is never called.
    int recordsCounted = -1;
    int counted = -1;
    {
        TransferOutput output(model.get(), dataName, path);
        output.setLostCharacterQuestion([&](int r, int c) {
            recordsCounted = r;
            counted = c;
            return false;
        });
        // Declining counts as a failed run with -1, and declined() tells it apart from other
        // failures. Without lost characters the three records are written straight away.
        QCOMPARE(output.output({ 1, 2, 3 }, code), characters < 0 ? 3 : -1);
        QCOMPARE(output.declined(), characters >= 0);
    }
    QCOMPARE(counted, characters);
    // In the UTF-8 row the old file has already been replaced, so the checks below do not apply.
    if (characters < 0)
        return;
    QCOMPARE(recordsCounted, records);
    QCOMPARE(TestSupport::readAll(path), QByteArray("old"));
    // Taken, the file holds a "?" for each character counted.
    TransferOutput output(model.get(), dataName, path);
    output.setLostCharacterQuestion([](int, int) { return true; });
    QCOMPARE(output.output({ 1, 2, 3 }, code), 3);
    // No record text contains a question mark of its own, so the count in the file equals the
    // number of replaced characters.
    QCOMPARE(TestSupport::readAll(path).count('?'), qsizetype(characters));
}

// The moc output is included below because the Q_OBJECT class is defined in a .cpp file; without
// it the class's meta-object code would be missing at link time.
VORN_TEST_MAIN(TestTransferOutput)
#include "tst_transferoutput.moc"
