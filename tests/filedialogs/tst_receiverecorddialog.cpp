/*
 * Drives the receive dialog over a real data file in a temporary folder, without showing its
 * window. A test typically builds a transfer text, passes it to examineText, then clicks the
 * buttons or calls read, and finally compares finalResult, the record count and the messages that
 * came up. The file, its model and the list of messages are shared fixture state, made afresh
 * around each test. Tests that change files on disk close the model first and open a new one
 * afterwards, so that the dialog works from the changed bytes.
 */
#include "database.h"
#include "datamodel.h"
#include "fullindexset.h"
#include "messages.h"
#include "receiverecorddialog.h"
#include "testsupport.h"
#include "transfertext.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

namespace
{
// The number i goes into author, title and source, so two samples are twins just when their
// numbers agree. Samples 1 to 5 match records of the fixture file, and higher numbers are new to
// it. Items not set here stay null.
tagDataItems receiveSample(int i)
{
    tagDataItems record;
    record.item[1] = QStringLiteral("Author%1 A").arg(i);
    record.item[2] = QStringLiteral("Title number %1").arg(i);
    record.item[3] = QStringLiteral("J Test 1:%1-9").arg(i);
    record.item[4] = QStringLiteral("2001");
    record.item[8] = QStringLiteral("EJ");
    return record;
}

// A data file with records 1..count as receiveSample makes them, open in model.
bool receiveMakeFile(DataModel* model, const QString& path, int count)
{
    // The names must be set before createDatabase, which gets no path of its own. It reports
    // success as 0, while putRecord further down reports it as 1.
    model->setDatabaseFileNames(path);
    if (model->createDatabase(QVector<bool>(6, true), QStringLiteral("test")) != 0)
        return false;
    model->initializeDatabase();
    for (int i = 1; i <= count; ++i) {
        tagDataItems record;
        model->clearItems(&record, PlainAccess);
        // One past the last record is the place for a new one. Reading that place first fills the
        // record before its items are replaced. With count 0 the loop does not run and the file
        // stays empty, as clipboardRoundTrip needs its sender.
        const int n = model->recordNumber() + 1;
        if (model->getRecord(n, &record) != 0)
            return false;
        const tagDataItems sample = receiveSample(i);
        for (int k = 0; k < StoredItemCount; ++k)
            record.item[k] = sample.item[k];
        // Marks all stored items as changed, so that putRecord has the whole record to write and
        // not just some of its items.
        record.modifiedItems = StoredItemMask;
        if (model->putRecord(n, &record) != 1)
            return false;
    }
    return true;
}

// A transfer text as our writer sends it, from a set named base.
QString receiveText(const QString& base, const QList<tagDataItems>& records)
{
    // The sender's numbers start at 100, so they cannot be mistaken for the numbers 1 to 5 of the
    // receiving file. Two records give the numbers 100 and 101, with 100 also passed as the first
    // argument; for an empty list value(0) yields 0 instead of failing.
    QVector<int> numbers;
    for (int i = 0; i < records.size(); ++i)
        numbers << 100 + i;
    QString text = TransferText::firstLine(numbers.value(0), base, numbers);
    for (const tagDataItems& record : records)
        text += TransferText::recordBlock(record);
    return text;
}

// Reads the last record of the current list, which is where a newly received record lands. A
// failed read returns a marker text that matches no expected item, so the caller's comparison
// fails visibly.
QString receiveLastItem(DataModel* model, int item)
{
    tagDataItems record;
    model->clearItems(&record, PlainAccess);
    if (model->getRecord(model->recordNumber(), &record) != 0)
        return QStringLiteral("<unreadable>");
    return record.item[item];
}
} // namespace

// The receive dialog: what it refuses, how it reads records, the look for similar
// records, Accept, Reject and Abort, failed stores and the list order for partial lists.
class tst_ReceiveRecordDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void examine_data();
    void examine();
    void itemLinesAndExtraLines();
    void lastRecordWithoutEmptyLine();
    void headerWithoutRecords();
    void autoExcludeSkipsSimilar();
    void similarPaneAcceptAndReject();
    void recordOutsideListNeverSimilar();
    void listedTwinBesideUnlistedOne_data();
    void listedTwinBesideUnlistedOne();
    void abortKeepsStoredRecords();
    void readStoresOneRecord();
    void fullFileStopsTheRun();
    void indexFailureAsksForRebuild_data();
    void indexFailureAsksForRebuild();
    void fullIndexStoresWhatFits_data();
    void fullIndexStoresWhatFits();
    void fullOverflowIsTold();
    void clipboardRoundTrip();
    void recPos_data();
    void recPos();

private:
    // Usable only between init and cleanup, since it goes through the folder pointer.
    QString path(const QString& name) const { return folder->filePath(name); }
    QTemporaryDir* folder = nullptr;
    // Owned by the fixture, yet several tests delete it and put a new model in its place to reopen
    // the files. Whatever it points to at the end is deleted by cleanup.
    DataModel* model = nullptr;
    // The messages raised during the current test, in order. The tests check its size as well as
    // its texts, so an unexpected extra message fails them too.
    QList<Messages::Request> asked;
};

void tst_ReceiveRecordDialog::initTestCase()
{
    // Takes each request instead of a message box and answers it with Ok, so no test waits for a
    // user. The lambda captures this, which is why cleanupTestCase removes it before the test
    // object goes.
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        return QMessageBox::Ok;
    });
}

void tst_ReceiveRecordDialog::cleanupTestCase()
{
    Messages::setHandler(nullptr);
}

// Qt Test calls this before each test function and again before each data row, so every row starts
// with records 1 to 5 in the file and an empty message list.
void tst_ReceiveRecordDialog::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    model = new DataModel;
    QVERIFY(receiveMakeFile(model, path("refs.ref"), 5));
    asked.clear();
    // This is a static member that outlives a dialog, and similarPaneAcceptAndReject leaves it
    // false. Without the reset, later tests would depend on the order in which they run.
    ReceiveRecordDialog::autoExclude = true;
}

void tst_ReceiveRecordDialog::cleanup()
{
    // The model goes first because its files lie in the folder; deleting the QTemporaryDir then
    // removes the directory with its contents.
    delete model;
    model = nullptr;
    delete folder;
    folder = nullptr;
}

void tst_ReceiveRecordDialog::examine_data()
{
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<bool>("single");
    // The result of examineText: -1 refuses the text, 0 takes it as records from another set, and
    // 1 recognises a transfer from the receiver's own set.
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("origin");

    QTest::newRow("other case") << "transferFile 1 100 other 100" << false << -1 << "";
    QTest::newRow("blank before") << " TransferFile 1 100 other 100" << false << -1 << "";
    QTest::newRow("four fields") << "TransferFile 1 100 other" << false << -1 << "";
    QTest::newRow("five fields") << "TransferFile 1 100 other 100" << false << 0 << "other.ref";
    // With single set, a count of 2 is refused, but 1, 0 and an unreadable x are accepted. The
    // count is thus no strict check for exactly one.
    QTest::newRow("single, count 2") << "TransferFile 2 100 other 100 101" << true << -1 << "";
    QTest::newRow("single, count 1") << "TransferFile 1 100 other 100" << true << 0 << "other.ref";
    QTest::newRow("single, count 0") << "TransferFile 0 100 other 100" << true << 0 << "other.ref";
    QTest::newRow("single, count x") << "TransferFile x 100 other 100" << true << 0 << "other.ref";
    // The receiver is called refs here. The same name gives 1, while Refs in the next row gives 0,
    // so the comparison minds upper and lower case.
    QTest::newRow("own name") << "TransferFile 1 100 refs 100" << false << 1 << "refs.ref";
    QTest::newRow("own name in other case")
        << "TransferFile 1 100 Refs 100" << false << 0 << "Refs.ref";
    // The base name may hold blanks, so the line cannot be cut into a fixed number of fields. Here
    // one position, 100, stands at the end, and what lies between the first 100 and it is the
    // name: my refs.
    QTest::newRow("name with a blank")
        << "TransferFile 1 100 my refs 100" << false << 0 << "my refs.ref";
}

void tst_ReceiveRecordDialog::examine()
{
    QFETCH(QString, firstLine);
    QFETCH(bool, single);
    QFETCH(int, expected);
    QFETCH(QString, origin);
    QString text = firstLine + QLatin1Char('\n') + TransferText::recordBlock(receiveSample(9));
    QString own = QStringLiteral("refs");
    ReceiveRecordDialog dialog(model);
    QCOMPARE(dialog.examineText(own, text, single), expected);
    if (expected >= 0)
        QCOMPARE(dialog.importFileNameEdit->text(), origin);
    // An accepted foreign text has its first record read and displayed at once, before a button is
    // clicked. A result of 1 is left out here because such a text carries positions to reorder,
    // not records to store.
    if (expected == 0) {
        QCOMPARE(dialog.readNumberEdit->text(), QStringLiteral("1"));
        QVERIFY(dialog.recordEdit->toPlainText().contains(QStringLiteral("Title number 9")));
    }
    // Examining alone stores nothing, whichever result it gives.
    QCOMPARE(model->recordNumber(), 5);
}

void tst_ReceiveRecordDialog::itemLinesAndExtraLines()
{
    QStringList lines = { QStringLiteral("TransferFile 1 7 other 7") };
    for (int i = 0; i < 13; ++i)
        lines << QStringLiteral("item%1").arg(i);
    // A line with a single blank stands for an empty item. A truly empty line could not do so,
    // because it ends the record.
    lines[1 + 5] = QStringLiteral(" ");
    // These are backslash sequences in the text, not control characters. Reading turns the first
    // into a real tab and the second into the <br> that the data file uses for a line break.
    lines[1 + 2] = QStringLiteral("A\\tB\\nC");
    lines << QStringLiteral("extra 1") << QStringLiteral("extra 2") << QString() << QString();
    QString text = lines.join(QLatin1Char('\n'));
    QString own = QStringLiteral("refs");
    ReceiveRecordDialog dialog(model);
    QCOMPARE(dialog.examineText(own, text, false), 0);
    dialog.okButton->click();
    // The qualified call asks for Qt's own dialog code, Accepted or Rejected. The number of
    // records stored comes from finalResult.
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));
    QCOMPARE(dialog.finalResult(), 1);
    QCOMPARE(model->recordNumber(), 6);
    QCOMPARE(receiveLastItem(model, 1), QStringLiteral("item1"));
    QCOMPARE(receiveLastItem(model, 2), QStringLiteral("A\tB<br>C"));
    QCOMPARE(receiveLastItem(model, 5), QString());
    QCOMPARE(receiveLastItem(model, 12), QStringLiteral("item12"));
    // "item8" is longer than the group item holds: it is cut, and the cut is named.
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.first().text.contains(fieldNames().value(8) + QStringLiteral(" was cut to 2 ")),
        qPrintable(asked.first().text));
    QVERIFY2(dialog.cuts().size() == 1, qPrintable(dialog.cuts().join(QLatin1Char('\n'))));
}

void tst_ReceiveRecordDialog::lastRecordWithoutEmptyLine()
{
    QString text = receiveText(QStringLiteral("other"), { receiveSample(7), receiveSample(8) });
    // Leaves the text ending right after the last item line, so the end of the text has to close
    // the record in place of the empty line.
    text.chop(1); // the last record's empty line
    QString own = QStringLiteral("refs");
    ReceiveRecordDialog dialog(model);
    QCOMPARE(dialog.examineText(own, text, false), 0);
    dialog.okButton->click();
    QCOMPARE(dialog.readNumberEdit->text(), QStringLiteral("2"));
    QVERIFY(dialog.recordEdit->toPlainText().contains(QStringLiteral("Title number 8")));
    // Rejected is 0, the value a QDialog starts with. Here it shows that the run is still open
    // after the first of two records, not that someone cancelled it.
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Rejected));
    dialog.okButton->click();
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));
    QCOMPARE(dialog.finalResult(), 2);
    QCOMPARE(receiveLastItem(model, 2), QStringLiteral("Title number 8"));
    QVERIFY(asked.isEmpty());
}

void tst_ReceiveRecordDialog::headerWithoutRecords()
{
    // The header promises records 7 and 8 but nothing follows. The text is still accepted for a
    // clipboard run, with 0 records read, and the one click that follows ends the run.
    QString text = QStringLiteral("TransferFile 2 7 other 7 8\n");
    QString own = QStringLiteral("refs");
    {
        ReceiveRecordDialog dialog(model);
        QCOMPARE(dialog.examineText(own, text, false), 0);
        QCOMPARE(dialog.readNumberEdit->text(), QStringLiteral("0"));
        QVERIFY(dialog.recordEdit->toPlainText().isEmpty());
        dialog.okButton->click();
        QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));
        QCOMPARE(dialog.finalResult(), 0);
    }
    QCOMPARE(model->recordNumber(), 5);
    // The shortfall is told.
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked.first().text.contains(QStringLiteral("2")));
    // A drop of a header alone is refused before anything is stored.
    QString one = QStringLiteral("TransferFile 1 7 other 7\n");
    ReceiveRecordDialog dialog(model);
    QCOMPARE(dialog.examineText(own, one, true), -1);
    // Calling read after a refused text must do no harm: nothing is stored and the result stays 0.
    dialog.read();
    QCOMPARE(dialog.finalResult(), 0);
    QCOMPARE(model->recordNumber(), 5);
}

void tst_ReceiveRecordDialog::autoExcludeSkipsSimilar()
{
    // Samples 3 and 4 have twins in the file and 8 has none. The three clicks therefore skip,
    // store and skip, which makes finalResult 1 and leaves title 8 as the last record.
    QString text = receiveText(
        QStringLiteral("other"), { receiveSample(3), receiveSample(8), receiveSample(4) });
    QString own = QStringLiteral("refs");
    ReceiveRecordDialog dialog(model);
    QVERIFY(dialog.autoExcludeBox->isChecked());
    QCOMPARE(dialog.examineText(own, text, false), 0);
    dialog.okButton->click();
    // The dialog is never shown, so isVisible would be false in any case. isHidden tells whether
    // the label itself has been hidden.
    QVERIFY(dialog.verifyLabel->isHidden());
    QCOMPARE(dialog.writtenNumberEdit->text(), QStringLiteral("0"));
    dialog.okButton->click();
    dialog.okButton->click();
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));
    QCOMPARE(dialog.finalResult(), 1);
    QCOMPARE(receiveLastItem(model, 2), QStringLiteral("Title number 8"));
}

void tst_ReceiveRecordDialog::similarPaneAcceptAndReject()
{
    QString text = receiveText(
        QStringLiteral("other"), { receiveSample(2), receiveSample(4), receiveSample(9) });
    QString own = QStringLiteral("refs");
    {
        ReceiveRecordDialog dialog(model);
        // With the box off, a similar record is no longer skipped silently: the first Accept opens
        // the pane, and a second one is needed to store it.
        dialog.autoExcludeBox->setChecked(false);
        QCOMPARE(dialog.examineText(own, text, false), 0);
        dialog.okButton->click();
        QVERIFY(!dialog.verifyLabel->isHidden());
        QCOMPARE(dialog.verifyLabel->text(),
            QStringLiteral("<b>The record 2 is similar to the received record!</b>"));
        QVERIFY(dialog.verifyEdit->toPlainText().contains(QStringLiteral("Title number 2")));
        // The first click has only opened the pane, so the file still holds 5 records. The second
        // click raises this to 6.
        QCOMPARE(model->recordNumber(), 5);
        dialog.okButton->click(); // stores it all the same
        QVERIFY(dialog.verifyLabel->isHidden());
        QCOMPARE(model->recordNumber(), 6);
        QVERIFY(dialog.recordEdit->toPlainText().contains(QStringLiteral("Title number 4")));
        dialog.okButton->click();
        QCOMPARE(dialog.verifyLabel->text(),
            QStringLiteral("<b>The record 4 is similar to the received record!</b>"));
        dialog.cancelButton->click(); // skips it
        QVERIFY(dialog.verifyLabel->isHidden());
        QVERIFY(dialog.recordEdit->toPlainText().contains(QStringLiteral("Title number 9")));
        // For sample 9 no pane is open, and Reject passes over the received record directly. As it
        // was the last one, the run ends as Accepted, with the one record stored earlier.
        dialog.cancelButton->click();
        QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));
        QCOMPARE(dialog.finalResult(), 1);
    }
    // The choice lasts for the next run in this process.
    QVERIFY(!ReceiveRecordDialog::autoExclude);
    ReceiveRecordDialog next(model);
    QVERIFY(!next.autoExcludeBox->isChecked());
}

void tst_ReceiveRecordDialog::recordOutsideListNeverSimilar()
{
    // A partial list of records 1 and 2: record 3 is registered but not shown.
    model->setRecordNumber(2);
    model->setRecordLocation(1, 1);
    model->setRecordLocation(2, 2);
    model->setRecordAlignment();
    QString text = receiveText(QStringLiteral("other"), { receiveSample(3) });
    QString own = QStringLiteral("refs");
    ReceiveRecordDialog dialog(model);
    // With the box on, a match would be skipped without a sign. With it off, a match would open
    // the pane, so the hidden label proves that none was reported.
    dialog.autoExcludeBox->setChecked(false);
    QCOMPARE(dialog.examineText(own, text, false), 0);
    dialog.okButton->click();
    QVERIFY(dialog.verifyLabel->isHidden());
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));
    QCOMPARE(dialog.finalResult(), 1);
    // Two listed rows plus the received record; recordNumber follows the list, not the five
    // records that were in the file before.
    QCOMPARE(model->recordNumber(), 3);
}

void tst_ReceiveRecordDialog::listedTwinBesideUnlistedOne_data()
{
    QTest::addColumn<int>("listed"); // the twin the list shows; the other is not shown
    QTest::newRow("listed twin first") << 3;
    QTest::newRow("listed twin after the unlisted one") << 6;
}

// Two stored twins of the received record, one in a partial list and one outside it: the
// listed one is found whichever the index names first, and the record is not stored again.
void tst_ReceiveRecordDialog::listedTwinBesideUnlistedOne()
{
    QFETCH(int, listed);
    tagDataItems record;
    model->clearItems(&record, PlainAccess);
    QCOMPARE(model->getRecord(model->recordNumber() + 1, &record), 0);
    const tagDataItems sample = receiveSample(3);
    for (int k = 0; k < StoredItemCount; ++k)
        record.item[k] = sample.item[k];
    record.modifiedItems = StoredItemMask;
    // Sample 3 is stored a second time as record 6, so records 3 and 6 are twins before the list
    // is narrowed.
    QCOMPARE(model->putRecord(model->recordNumber() + 1, &record), 1);
    QCOMPARE(model->physicalNumber(6), 6);
    model->setRecordNumber(3);
    model->setRecordLocation(1, 1);
    model->setRecordLocation(2, 2);
    // Row 3 shows either record 3 or record 6, and the twin that is not chosen stays in the file
    // but outside the list.
    model->setRecordLocation(3, listed);
    model->setRecordAlignment();
    QString text = receiveText(QStringLiteral("other"), { receiveSample(3) });
    QString own = QStringLiteral("refs");
    ReceiveRecordDialog dialog(model);
    dialog.autoExcludeBox->setChecked(false);
    QCOMPARE(dialog.examineText(own, text, false), 0);
    dialog.okButton->click();
    // The number in the label is the row in the list. Even when the listed twin is record 6 of the
    // file, it is named record 3 because it stands in row 3.
    QCOMPARE(dialog.verifyLabel->text(),
        QStringLiteral("<b>The record 3 is similar to the received record!</b>"));
    dialog.cancelButton->click(); // skips it
    QCOMPARE(dialog.finalResult(), 0);
    QCOMPARE(model->recordNumber(), 3);
}

void tst_ReceiveRecordDialog::abortKeepsStoredRecords()
{
    QString text = receiveText(
        QStringLiteral("other"), { receiveSample(7), receiveSample(8), receiveSample(9) });
    QString own = QStringLiteral("refs");
    ReceiveRecordDialog dialog(model);
    QCOMPARE(dialog.examineText(own, text, false), 0);
    dialog.okButton->click();
    dialog.abortButton->click();
    // Abort closes the dialog as Rejected, but finalResult still counts sample 7, which was stored
    // by the click before it. Callers need that count even when the dialog was not accepted.
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Rejected));
    QCOMPARE(dialog.finalResult(), 1);
    dialog.okButton->click(); // the run is over
    QCOMPARE(dialog.finalResult(), 1);
    QCOMPARE(model->recordNumber(), 6);
}

void tst_ReceiveRecordDialog::readStoresOneRecord()
{
    QString own = QStringLiteral("refs");
    QString fresh = receiveText(QStringLiteral("other"), { receiveSample(8) });
    ReceiveRecordDialog one(model);
    QCOMPARE(one.examineText(own, fresh, true), 0);
    // read handles a dropped record without any click. The new sample 8 is stored, while sample 1,
    // already in the file, leaves the result 0 and the record count unchanged. Automatic exclusion
    // is on here, as init sets it.
    one.read();
    QCOMPARE(one.finalResult(), 1);
    QCOMPARE(model->recordNumber(), 6);

    QString known = receiveText(QStringLiteral("other"), { receiveSample(1) });
    ReceiveRecordDialog two(model);
    QCOMPARE(two.examineText(own, known, true), 0);
    two.read();
    QCOMPARE(two.finalResult(), 0);
    QCOMPARE(model->recordNumber(), 6);
}

void tst_ReceiveRecordDialog::fullFileStopsTheRun()
{
    // The header allows seven records: five are there, so the third received one fails.
    model->closeDatabase();
    {
        QFile file(path("refs.ref"));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(10));
        // The limit is written as two bytes, the low one first. With 5 records present, samples 6
        // and 7 fill the file up to 7, sample 8 fails, and sample 9 is never tried.
        const char seven[2] = { 7, 0 };
        QCOMPARE(file.write(seven, 2), qint64(2));
    }
    delete model;
    model = new DataModel;
    model->setDatabaseFileNames(path("refs.ref"));
    QCOMPARE(model->openDatabase(QIODevice::ReadWrite), 0);
    model->initializeDatabase();
    QCOMPARE(model->recordNumber(), 5);

    QString text = receiveText(QStringLiteral("other"),
        { receiveSample(6), receiveSample(7), receiveSample(8), receiveSample(9) });
    QString own = QStringLiteral("refs");
    ReceiveRecordDialog dialog(model);
    QCOMPARE(dialog.examineText(own, text, false), 0);
    dialog.okButton->click();
    dialog.okButton->click();
    QCOMPARE(asked.size(), 0);
    dialog.okButton->click();
    // The failed store ends the run as Rejected, yet finalResult keeps the 2 records that went in.
    // One message names both the reason and that number, and failure holds a text as well.
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Rejected));
    QCOMPARE(dialog.finalResult(), 2);
    QCOMPARE(model->recordNumber(), 7);
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked.first().text.contains(QStringLiteral("full")));
    QVERIFY(asked.first().text.contains(QStringLiteral("2 records")));
    QVERIFY(!dialog.failure().isEmpty());
}

void tst_ReceiveRecordDialog::indexFailureAsksForRebuild_data()
{
    QTest::addColumn<bool>("single");
    QTest::newRow("clipboard run") << false;
    QTest::newRow("dropped record") << true;
}

// A record stored while its index entries could not be written counts as stored, and the
// stop message tells the user to rebuild the index, as a single save does.
void tst_ReceiveRecordDialog::indexFailureAsksForRebuild()
{
    QFETCH(bool, single);
    model->closeDatabase();
    {
        // Every index page after the header turns to garbage.
        QFile index(path("refs.idx"));
        QVERIFY(index.open(QIODevice::ReadWrite));
        // Makes sure that at least one whole page follows the header, since otherwise there would
        // be nothing to damage. The write below covers the rest of the file without changing its
        // size.
        QVERIFY(index.size() >= 2 * 902);
        QVERIFY(index.seek(902));
        index.write(QByteArray(int(index.size()) - 902, char(0xff)));
    }
    delete model;
    model = new DataModel;
    model->setDatabaseFileNames(path("refs.ref"));
    QCOMPARE(model->openDatabase(QIODevice::ReadWrite), 0);
    model->initializeDatabase();

    QList<tagDataItems> records { receiveSample(6) };
    if (!single)
        records << receiveSample(7);
    QString text = receiveText(QStringLiteral("other"), records);
    QString own = QStringLiteral("refs");
    ReceiveRecordDialog dialog(model);
    QCOMPARE(dialog.examineText(own, text, single), 0);
    if (single) {
        dialog.read();
    } else {
        // The run goes on past a record stored without its keys, as the import's does.
        dialog.okButton->click();
        // The first record has already lost its index entries here, but the warning waits for the
        // end of the run, so two such records lead to one message.
        QCOMPARE(asked.size(), 0);
        dialog.okButton->click();
    }
    QCOMPARE(dialog.finalResult(), records.size());
    QCOMPARE(model->recordNumber(), 5 + records.size());
    QCOMPARE(receiveLastItem(model, 2),
        single ? QStringLiteral("Title number 6") : QStringLiteral("Title number 7"));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().kind, Messages::Warning);
    QVERIFY(asked.first().text.contains(
        QStringLiteral("%1 records have been stored").arg(records.size())));
    QVERIFY(asked.first().text.contains(QStringLiteral("rebuild the index")));
    // The dialog hands out the same text it displayed, so a caller can use the reason without
    // building it again.
    QCOMPARE(dialog.failure(), asked.first().text);
}

void tst_ReceiveRecordDialog::fullIndexStoresWhatFits_data()
{
    QTest::addColumn<bool>("single");
    QTest::newRow("clipboard run of three") << false;
    QTest::newRow("dropped record") << true;
}

// Into a set whose index is full: every received record is stored, and the end says the
// index is full, how many records lack keys, from which on, and that a rebuild does not
// make room, in the import's words.
void tst_ReceiveRecordDialog::fullIndexStoresWhatFits()
{
    QFETCH(bool, single);
    model->closeDatabase();
    const QString full = FullIndexSet::copyInto(folder->path());
    QVERIFY(!full.isEmpty());
    delete model;
    model = new DataModel;
    model->setDatabaseFileNames(full);
    QCOMPARE(model->openDatabase(QIODevice::ReadWrite), 0);
    model->initializeDatabase();
    // The size of the copied set is not fixed here, so later checks count from this value. The
    // samples use numbers from 900001 up to stay clear of records already in it.
    const int before = model->recordNumber();
    QList<tagDataItems> records { receiveSample(900001) };
    if (!single)
        records << receiveSample(900002) << receiveSample(900003);
    QString text = receiveText(QStringLiteral("other"), records);
    QString own = QStringLiteral("full");
    ReceiveRecordDialog dialog(model);
    QCOMPARE(dialog.examineText(own, text, single), 0);
    if (single) {
        dialog.read();
    } else {
        for (int i = 0; i < records.size(); ++i)
            dialog.okButton->click();
    }
    QCOMPARE(dialog.finalResult(), records.size());
    QCOMPARE(model->recordNumber(), before + records.size());
    QCOMPARE(asked.size(), 1);
    const QString said = asked.first().text;
    // The message gives the number of records without full index entries and the first of them.
    // Three records received after record N give 3 and N + 1.
    QVERIFY2(said.contains(QStringLiteral("The index is full: %1 records were stored without "
                                          "all their index entries, from record %2 of the "
                                          "data file on.")
                               .arg(records.size())
                               .arg(before + 1)),
        qPrintable(said));
    QVERIFY(said.contains(QStringLiteral("Rebuilding the index does not make room")));
    // The advice that indexFailureAsksForRebuild expects must not turn up here, because a rebuild
    // would not help with a full index.
    QVERIFY(!said.contains(QStringLiteral("rebuild the index.")));
}

// A full overflow file stops the run with its own reason: the record that needed room
// and what helps.
void tst_ReceiveRecordDialog::fullOverflowIsTold()
{
    tagDataItems first = receiveSample(6);
    first.item[11] = FullIndexSet::longText(6);
    tagDataItems stored;
    model->clearItems(&stored, PlainAccess);
    QCOMPARE(model->getRecord(6, &stored), 0);
    // Starts at 1, so item 0 keeps what getRecord put there. Record 6 gets a long item before the
    // overflow file is filled up.
    for (int k = 1; k < StoredItemCount; ++k)
        stored.item[k] = first.item[k];
    stored.modifiedItems = StoredItemMask;
    QCOMPARE(model->putRecord(6, &stored), 1);
    model->closeDatabase();
    QVERIFY(FullIndexSet::fillOverflow(path("refs.ref")));
    delete model;
    model = new DataModel;
    model->setDatabaseFileNames(path("refs.ref"));
    QCOMPARE(model->openDatabase(QIODevice::ReadWrite), 0);
    model->initializeDatabase();

    // The small record has no long item and still fits with the overflow file full. The large one
    // needs room there and stops the run, so one of the two is stored.
    tagDataItems small = receiveSample(7);
    tagDataItems large = receiveSample(8);
    large.item[11] = FullIndexSet::longText(8);
    QString text = receiveText(QStringLiteral("other"), { small, large });
    QString own = QStringLiteral("refs");
    ReceiveRecordDialog dialog(model);
    QCOMPARE(dialog.examineText(own, text, false), 0);
    dialog.okButton->click();
    dialog.okButton->click();
    QCOMPARE(dialog.finalResult(), 1);
    QCOMPARE(model->recordNumber(), 7);
    QCOMPARE(asked.size(), 1);
    const QString said = asked.first().text;
    QVERIFY2(said.startsWith(QStringLiteral("Receiving records stopped: the data file is full: "
                                            "its overflow file has no place left")),
        qPrintable(said));
    QVERIFY(said.contains(QStringLiteral("1 records have been stored")));
    // The file holds 7 records after the small one, so the refused record would have been number
    // 8. Author and title come from the received text and let the user find it at the sender.
    QVERIFY(
        said.contains(QStringLiteral("long items of record 8 (Author8 A, \"Title number 8\")")));
    QVERIFY(said.contains(QStringLiteral("or a new data file")));
}

void tst_ReceiveRecordDialog::clipboardRoundTrip()
{
    DataModel sender;
    QVERIFY(receiveMakeFile(&sender, path("other.ref"), 0));
    tagDataItems record;
    sender.clearItems(&record, PlainAccess);
    QCOMPARE(sender.getRecord(1, &record), 0);
    record.item[1] = QStringLiteral("Müller K, Tanaka H");
    // The item holds literal backslashes before t and n, the same pairs that stand for tab and
    // line break in a transfer text. They must come back as typed, so this checks that the writer
    // and the reader agree on escaping.
    record.item[2] = QStringLiteral("H<sub>2</sub>O at C:\\temp\\n and a\\tb");
    record.item[3] = QStringLiteral("J Test 5:1-2");
    record.item[4] = QStringLiteral("1999");
    // An empty item in the middle of a record must not be sent as an empty line, which would end
    // the record early and lose items 8 and 9.
    record.item[7] = QString();
    record.item[9] = QStringLiteral("line 1<br>line 2");
    record.item[8] = QStringLiteral("EJ");
    record.modifiedItems = StoredItemMask;
    QCOMPARE(sender.putRecord(1, &record), 1);
    // The record is read back from the sender's file, so the comparison at the end is with what
    // was really stored and not with the texts typed above.
    tagDataItems sent;
    sender.clearItems(&sent, PlainAccess);
    QCOMPARE(sender.getRecord(1, &sent), 0);
    sender.select(1);
    QString base = QStringLiteral("other");
    QVERIFY(sender.sendRecord(base, 1));

    QString text = QApplication::clipboard()->text();
    QString own = QStringLiteral("refs");
    ReceiveRecordDialog dialog(model);
    QCOMPARE(dialog.examineText(own, text, false), 0);
    dialog.okButton->click();
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));
    QCOMPARE(dialog.finalResult(), 1);
    // Item 0 is left out of the comparison; the items from 1 up must match exactly.
    for (int i = 1; i < StoredItemCount; ++i)
        QCOMPARE(receiveLastItem(model, i), sent.item[i]);
}

void tst_ReceiveRecordDialog::recPos_data()
{
    QTest::addColumn<QString>("positions");
    QTest::addColumn<int>("row");
    QTest::addColumn<QVector<short>>("expected");
    // The list shows 5, 9, 2. Of the positions 9, 4, 7 the 9 is already listed, so only 4 and 7 go
    // in, in their given order, before row 1.
    QTest::newRow("row 1") << "9 4 7" << 1 << QVector<short>({ 4, 7, 5, 9, 2 });
    QTest::newRow("row 2") << "9 4 7" << 2 << QVector<short>({ 5, 4, 7, 9, 2 });
    // Row 4 is one past the last of three rows and appends. Rows 0 and 5 lie outside 1 to 4 and
    // leave the list as it was.
    QTest::newRow("row 4") << "9 4 7" << 4 << QVector<short>({ 5, 9, 2, 4, 7 });
    QTest::newRow("row 0") << "9 4 7" << 0 << QVector<short>({ 5, 9, 2 });
    QTest::newRow("row 5") << "9 4 7" << 5 << QVector<short>({ 5, 9, 2 });
    QTest::newRow("all listed") << "9 2 5" << 1 << QVector<short>({ 5, 9, 2 });
    // The file has records 1 to 10, so none of these positions exists and nothing is added,
    // although row 4 itself is valid.
    QTest::newRow("no live record") << "0 99999 11 -3" << 4 << QVector<short>({ 5, 9, 2 });
    // Record 6 is deleted and drops out both times; 4 is live and not listed, so it is appended.
    QTest::newRow("deleted one") << "4 6 6" << 4 << QVector<short>({ 5, 9, 2, 4 });
}

void tst_ReceiveRecordDialog::recPos()
{
    QFETCH(QString, positions);
    QFETCH(int, row);
    QFETCH(QVector<short>, expected);
    // Ten records, 6 deleted; the list shows 5, 9 and 2.
    for (int i = 6; i <= 10; ++i) {
        tagDataItems record;
        model->clearItems(&record, PlainAccess);
        QCOMPARE(model->getRecord(model->recordNumber() + 1, &record), 0);
        record.item[1] = QStringLiteral("Author%1 A").arg(i);
        record.modifiedItems = StoredItemMask;
        QCOMPARE(model->putRecord(model->recordNumber() + 1, &record), 1);
    }
    // Deleting record 6 does not renumber those after it, so 7, 9 and 10 can still be named by
    // their old numbers below.
    QVERIFY(model->deleteRecords({ 6 }, false, false) >= 0);
    model->setRecordNumber(3);
    model->setRecordLocation(1, 5);
    model->setRecordLocation(2, 9);
    model->setRecordLocation(3, 2);
    model->setRecordAlignment();
    // The count in the header is taken from the positions themselves, so they always agree: 9 4 7
    // gives 3, and the row with four numbers gives 4.
    const QString count = QString::number(positions.split(QLatin1Char(' ')).size());
    QString text = QStringLiteral("TransferFile ") + count + QStringLiteral(" 1 refs ") + positions
        + QLatin1Char('\n');
    QString own = QStringLiteral("refs");
    ReceiveRecordDialog dialog(model);
    // The name refs equals the receiver's own, so examineText returns 1 and recPos works on the
    // positions kept from this text.
    QCOMPARE(dialog.examineText(own, text, false), 1);
    QCOMPARE(dialog.recPos(row), expected);
}

VORN_TEST_MAIN(tst_ReceiveRecordDialog)
#include "tst_receiverecorddialog.moc"
