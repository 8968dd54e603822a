/*
 * Drives a real MainWindow over small generated data files and checks what deleting, restoring and
 * sending records do to the list, the find results, the selection, the index and the clipboard.
 * Each test gets its own temporary folder from init, and openWindow writes a records file there
 * and opens it in a window. The handler installed by initTestCase answers the program's messages,
 * so a test sets the reply before a command and reads the collected requests after it. Titles
 * carry the number a record started with, so one comparison of the title list shows both loss and
 * change of order.
 */
#include "dataedit.h"
#include "datamodel.h"
#include "findfixture.h"
#include "listview.h"
#include "mainwindow.h"
#include "messages.h"
#include "recordview.h"
#include "testsupport.h"

#include <QApplication>
#include <QClipboard>
#include <QtTest>
#include <memory>

namespace
{

// Marks the given list numbers as a stored find result and shows it.
void markFoundInRecordcommands(DataModel* model, const QList<int>& rows)
{
    model->prepareFind();
    model->setFound(0);
    // The marks belong to the result begun by prepareFind and stored by setFindResult, so they
    // must be set between the two. setFound takes physical numbers, hence the translation of each
    // list number.
    for (int n : rows)
        model->setFound(model->physicalNumber(n));
    model->setFindResult(int(rows.size()), QStringLiteral("marked"), QString());
    // The newest stored result becomes the one shown, so the command under test meets a window
    // with a find on display.
    model->setShowTurn(model->findTurn());
}

// The titles of the list in list order, as numbers: "Title 3" gives 3.
QList<int> titles(DataModel* model)
{
    // Only the second word of a title counts: "Title 3" gives 3, and "Title 3 typed" would give 3
    // as well, so tests of typed text read the title itself.
    QList<int> numbers;
    for (int n = 1; n <= model->recordNumber(); ++n) {
        tagDataItems record;
        model->clearItems(&record, PlainAccess);
        // A failed read gives a list that no test expects, so the comparison fails instead of
        // passing on a shortened list.
        if (model->getRecord(n, &record) != 0)
            return { -1 };
        numbers << record.item[2].section(QLatin1Char(' '), 1, 1).toInt();
    }
    return numbers;
}

} // namespace

// The main window's commands that delete, restore and send records.
class tst_RecordCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void deleteCurrent_data();
    void deleteCurrent();
    void deleteLastRecord();
    void deleteNothingWithoutRecordRow();
    void deleteDropsTypedEdits();
    void deleteSelectedKeepsOtherEdits();
    void deleteSelected();
    void deleteSelectedNeedsSelection();
    void restoreInsertsBeforeCurrent();
    void restoreWithNothingDeleted();
    void indexFollowsDeletesAndRestores();
    void deleteAllAndRestoreAll();
    void readOnlyFileRefuses();
    void sendRecords();
    void emptyDataFile();

private:
    // Gives null when the file cannot be made or opened, so callers check the pointer first. The
    // caller owns the window; with writable false the finished file is opened for reading only.
    std::unique_ptr<MainWindow> openWindow(int records, bool writable = true);
    static int currentRow(MainWindow& window);

    // Lives from init to cleanup, so no file passes from one test to the next.
    QTemporaryDir* folder = nullptr;
    // The requests in the order they came. init empties the list; a test that checks a second
    // command by itself clears it in between.
    QList<Messages::Request> asked;
    // The reply to questions only; other kinds of request are answered with Ok whatever stands
    // here.
    QMessageBox::StandardButton answer = QMessageBox::Ok;
};

void tst_RecordCommands::initTestCase()
{
    // Installed once for all tests, so the lambda works on members, which init resets, and not on
    // locals of a test.
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        return request.kind == Messages::Question ? answer : QMessageBox::Ok;
    });
}

void tst_RecordCommands::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    QVERIFY(FindFixture::setUp(*folder));
    asked.clear();
    answer = QMessageBox::Ok;
}

void tst_RecordCommands::cleanup()
{
    // A test holds its window in a local variable, so the window is gone before the folder with
    // its files is removed.
    delete folder;
    folder = nullptr;
}

// A window showing a data file of records titled "Title 1", "Title 2", ...
std::unique_ptr<MainWindow> tst_RecordCommands::openWindow(int records, bool writable)
{
    QVector<FindFixture::Row> rows;
    // The keywords repeat every three records: 1 and 4 share kw1, 2 and 5 share kw2. Deleting one
    // of a pair must therefore leave the other's index entry in place.
    for (int k = 1; k <= records; ++k)
        rows.append({ QStringLiteral("Author%1 A").arg(k), QStringLiteral("Title %1").arg(k),
            "2001", QStringLiteral("kw%1").arg(k % 3) });
    QString path = folder->filePath(QStringLiteral("records.ref"));
    {
        // The block ends the model's life before the window opens the same file, so the two never
        // hold it open together.
        DataModel model;
        if (!FindFixture::createFile(model, path, rows))
            return nullptr;
        model.closeDatabase();
    }
    auto window = std::make_unique<MainWindow>(0, false, true);
    if (window->openDataFiles(path, writable, 0) != 0)
        return nullptr;
    return window;
}

int tst_RecordCommands::currentRow(MainWindow& window)
{
    // Rows count from 0 and list numbers from 1, so record n is in row n - 1. The row after the
    // last record is the empty one for a new record, and without a current index the result is -1.
    return window.recordList()->currentIndex().row();
}

void tst_RecordCommands::deleteCurrent_data()
{
    // marked holds the list numbers put into a stored find before the delete, after the titles
    // expected to remain, and findsAfter the number of stored finds expected to remain.
    QTest::addColumn<QList<int>>("marked");
    QTest::addColumn<QMessageBox::StandardButton>("reply");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QList<int>>("after");
    QTest::addColumn<int>("findsAfter");

    // The warning goes with the rows whose marks include record 2, the one being deleted. With
    // only record 4 marked the find survives and the plain question is asked.
    const QString plain("Do you want to delete the current record (Number=2, ID=2)?");
    const QString warning("Do you want to delete the crrent record (Number=2, ID=2)?\n"
                          "Warning: Find results are cleared by this procedure.");
    QTest::newRow("no finds") << QList<int>() << QMessageBox::Ok << plain
                              << QList<int> { 1, 3, 4, 5 } << 0;
    QTest::newRow("finds kept") << QList<int> { 4 } << QMessageBox::Ok << plain
                                << QList<int> { 1, 3, 4, 5 } << 1;
    QTest::newRow("finds cleared")
        << QList<int> { 2, 4 } << QMessageBox::Ok << warning << QList<int> { 1, 3, 4, 5 } << 0;
    // The warning alone must change nothing: after No all five records and the stored find are
    // still there.
    QTest::newRow("answered no") << QList<int> { 2 } << QMessageBox::No << warning
                                 << QList<int> { 1, 2, 3, 4, 5 } << 1;
}

void tst_RecordCommands::deleteCurrent()
{
    QFETCH(QList<int>, marked);
    QFETCH(QMessageBox::StandardButton, reply);
    QFETCH(QString, question);
    QFETCH(QList<int>, after);
    QFETCH(int, findsAfter);
    auto window = openWindow(5);
    QVERIFY(window);
    DataModel* model = window->recordModel();
    // Without marks no find is stored at all, so the row "no finds" expects a find number of 0
    // both before and after.
    if (!marked.isEmpty())
        markFoundInRecordcommands(model, marked);
    window->jump(2);
    answer = reply;
    window->delrecord();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).kind, Messages::Question);
    QCOMPARE(asked.at(0).title, QStringLiteral("Deleting the current record"));
    QCOMPARE(asked.at(0).text, question);
    QCOMPARE(titles(model), after);
    QCOMPARE(model->findTurn(), findsAfter);
    // Record 4 stays marked where the find results are kept.
    if (findsAfter > 0 && marked == QList<int> { 4 })
        QVERIFY(model->isFound(3, 0));
    // Row 1 stays current either way: after a delete it shows title 3, which moved up, and after
    // No it still shows title 2.
    QCOMPARE(currentRow(*window), 1);
    // The list has one row more than records, the empty one at the end: four records left give
    // five rows.
    QCOMPARE(window->recordList()->model()->rowCount(), int(after.size()) + 1);
}

void tst_RecordCommands::deleteLastRecord()
{
    auto window = openWindow(4);
    QVERIFY(window);
    window->jump(4);
    window->delrecord();
    QCOMPARE(titles(window->recordModel()), (QList<int> { 1, 2, 3 }));
    // Nothing moves up into the place of the last record. Row 3 is now the new-record row, so the
    // current row steps back to 2, the last real record.
    QCOMPARE(currentRow(*window), 2);
}

void tst_RecordCommands::deleteNothingWithoutRecordRow()
{
    auto window = openWindow(3);
    QVERIFY(window);
    DataModel* model = window->recordModel();
    // The empty row for a new record.
    window->recordList()->setCurrentIndex(model->index(3, 1));
    // Three records fill rows 0 to 2, so row 3 is the one without a record.
    QCOMPARE(currentRow(*window), 3);
    window->delrecord();
    // An invalid index takes away the current row altogether, the second case in which there is
    // nothing to delete.
    window->recordList()->setCurrentIndex(QModelIndex());
    window->delrecord();
    // Neither call may even ask: the row is checked before the question is put.
    QVERIFY(asked.isEmpty());
    QCOMPARE(model->recordNumber(), 3);
    QCOMPARE(model->deletedNumber(), 0);
}

void tst_RecordCommands::deleteDropsTypedEdits()
{
    auto window = openWindow(3);
    QVERIFY(window);
    DataModel* model = window->recordModel();
    window->show();
    window->jump(2);
    // Activating row 1 puts record 2 into the editor, which the text comparison below confirms
    // before anything is typed.
    window->rowActivated(model->index(1, 1));
    RecordView* editor = window->recordEditor();
    QVERIFY(editor != nullptr);
    QCOMPARE(editor->titleEdit->toSimpleHtml(), QStringLiteral("Title 2"));
    editor->titleEdit->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor->titleEdit, QStringLiteral(" typed"));
    // The typed words have not been saved at this point, so the command has to decide what becomes
    // of them.
    window->delrecord();
    // Only the delete question: the edits went with the record, into no other one.
    QCOMPARE(asked.size(), 1);
    QCOMPARE(titles(model), (QList<int> { 1, 3 }));
    tagDataItems record;
    model->clearItems(&record, PlainAccess);
    // List number 2 now belongs to the former record 3, the one that would receive the typed words
    // if they were saved by position after the delete.
    QCOMPARE(model->getRecord(2, &record), 0);
    QCOMPARE(record.item[2], QStringLiteral("Title 3"));
    QCOMPARE(currentRow(*window), 1);
    QCOMPARE(editor->titleEdit->toSimpleHtml(), QStringLiteral("Title 3"));
    // Leaving the record is another moment at which leftover edits could be written, so title 3 is
    // read once more afterwards.
    window->jump(1);
    QCOMPARE(model->getRecord(2, &record), 0);
    QCOMPARE(record.item[2], QStringLiteral("Title 3"));
}

void tst_RecordCommands::deleteSelectedKeepsOtherEdits()
{
    auto window = openWindow(3);
    QVERIFY(window);
    DataModel* model = window->recordModel();
    window->show();
    window->jump(1);
    window->rowActivated(model->index(0, 1));
    RecordView* editor = window->recordEditor();
    QVERIFY(editor != nullptr);
    editor->titleEdit->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor->titleEdit, QStringLiteral(" typed"));
    // Record 1 is being edited while 2 and 3 are selected, so the edited record is not among those
    // deleted.
    model->select(2);
    model->select(3);
    window->delManyRec();
    QCOMPARE(model->recordNumber(), 1);
    tagDataItems record;
    model->clearItems(&record, PlainAccess);
    QCOMPARE(model->getRecord(1, &record), 0);
    // The words typed into the surviving record were saved along the way, although no step of the
    // test asked for it.
    QCOMPARE(record.item[2], QStringLiteral("Title 1 typed"));
}

void tst_RecordCommands::deleteSelected()
{
    auto window = openWindow(6);
    QVERIFY(window);
    DataModel* model = window->recordModel();
    model->select(1);
    model->select(4);
    model->select(3);
    // Only the third in selection order is marked.
    markFoundInRecordcommands(model, { 3, 6 });
    // The current record 5 is not selected and must stay: this command goes by the selection and
    // not by the current row.
    window->jump(5);
    window->delManyRec();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Deleting selected records"));
    QCOMPARE(asked.at(0).text,
        QStringLiteral("Do you want to delete all of the selected records (Selected records=3)?\n"
                       "Warning: Find results are cleared by this procedure."));
    // Selected were 1, 4 and 3, so 2, 5 and 6 remain. The find is dropped whole, although record
    // 6, also marked in it, still exists.
    QCOMPARE(titles(model), (QList<int> { 2, 5, 6 }));
    QCOMPARE(model->findTurn(), 0);
    QCOMPARE(model->selectedNumber(), 0);
    QCOMPARE(model->deletedNumber(), 3);
}

void tst_RecordCommands::deleteSelectedNeedsSelection()
{
    auto window = openWindow(3);
    QVERIFY(window);
    window->delManyRec();
    QCOMPARE(asked.size(), 1);
    // An information and not a question: with nothing selected there is nothing to confirm.
    QCOMPARE(asked.at(0).kind, Messages::Information);
    QCOMPARE(asked.at(0).text, QStringLiteral("No records have been selected."));
    QCOMPARE(window->recordModel()->recordNumber(), 3);
}

void tst_RecordCommands::restoreInsertsBeforeCurrent()
{
    auto window = openWindow(5);
    QVERIFY(window);
    DataModel* model = window->recordModel();
    window->jump(2);
    window->delrecord();
    QCOMPARE(titles(model), (QList<int> { 1, 3, 4, 5 }));
    // Stored after the delete, so that the restore has a find to clear. The mark is on a record
    // that the restore does not touch.
    markFoundInRecordcommands(model, { 1 });
    // In the list 1, 3, 4, 5 number 4 is title 5. The restored record goes in before it and takes
    // over number 4, which is row 3.
    window->jump(4);
    // Drops the delete question, so that the check below speaks for the restore alone.
    asked.clear();
    window->restoreRec();
    QVERIFY(asked.isEmpty());
    QCOMPARE(titles(model), (QList<int> { 1, 3, 4, 2, 5 }));
    QCOMPARE(currentRow(*window), 3);
    QCOMPARE(model->findTurn(), 0);
    QCOMPARE(model->deletedNumber(), 0);
}

void tst_RecordCommands::restoreWithNothingDeleted()
{
    auto window = openWindow(2);
    QVERIFY(window);
    window->restoreRec();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Restoring a deleted record"));
    QCOMPARE(asked.at(0).text,
        QStringLiteral("No records have been deleted. Record restore not possible."));
    QCOMPARE(titles(window->recordModel()), (QList<int> { 1, 2 }));
}

void tst_RecordCommands::indexFollowsDeletesAndRestores()
{
    auto window = openWindow(6);
    QVERIFY(window);
    DataModel* model = window->recordModel();
    // A dump that is not empty shows that there are entries to follow; two empty dumps would
    // compare equal and prove nothing.
    const QStringList before = FindFixture::indexDump(*model);
    QVERIFY(!before.isEmpty());
    window->jump(2);
    window->delrecord();
    // Without record 2 the list reads 1, 3, 4, 5, 6, so list numbers 3 and 1 are the titles 4 and
    // 1.
    model->select(3);
    model->select(1);
    window->delManyRec();
    QVERIFY(!FindFixture::indexDump(*model).join(' ').contains(QStringLiteral("@2")));
    // The index changed entry by entry during the deletes must equal one built anew from the
    // remaining records.
    QCOMPARE(FindFixture::indexDump(*model), FindFixture::rebuiltIndex(*model));
    window->jump(1);
    // Three of six records were deleted and two come back, which makes five.
    window->restoreRec();
    window->restoreRec();
    QCOMPARE(model->recordNumber(), 5);
    const QStringList now = FindFixture::indexDump(*model);
    QCOMPARE(now, FindFixture::rebuiltIndex(*model));
}

void tst_RecordCommands::deleteAllAndRestoreAll()
{
    auto window = openWindow(4);
    QVERIFY(window);
    DataModel* model = window->recordModel();
    const QStringList before = FindFixture::indexDump(*model);
    // Rows 0 to 3 are the records and row 4 is the empty new-record row, which is selected along
    // with them.
    model->multiSelect({ 0, 1, 2, 3, 4 });
    window->delManyRec();
    QCOMPARE(model->recordNumber(), 0);
    QCOMPARE(FindFixture::indexDump(*model), QStringList());
    // With the list empty only the new-record row is left; Delete does nothing on it.
    asked.clear();
    window->delrecord();
    QVERIFY(asked.isEmpty());
    // Each call brings back one record without a message, and after four the index must equal the
    // dump taken at the start.
    for (int i = 0; i < 4; ++i)
        window->restoreRec();
    QVERIFY(asked.isEmpty());
    QCOMPARE(model->recordNumber(), 4);
    QCOMPARE(FindFixture::indexDump(*model), before);
    // The fifth call finds nothing left to restore: it gives one message and adds no record.
    window->restoreRec();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(model->recordNumber(), 4);
}

void tst_RecordCommands::readOnlyFileRefuses()
{
    auto window = openWindow(3, false);
    QVERIFY(window);
    DataModel* model = window->recordModel();
    window->jump(1);
    window->delrecord();
    QCOMPARE(asked.size(), 1);
    // The refusal comes as an information in place of the delete question, so the user is not
    // asked about something that cannot be done.
    QCOMPARE(asked.at(0).kind, Messages::Information);
    QCOMPARE(model->recordNumber(), 3);
}

void tst_RecordCommands::sendRecords()
{
    auto window = openWindow(3);
    QVERIFY(window);
    DataModel* model = window->recordModel();
    // A known text on the clipboard shows whether a refused send leaves it alone.
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    window->sendRecord();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Send selected records"));
    QCOMPARE(asked.at(0).text, QStringLiteral("No records have been selected."));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));

    // Selected in the order 3, 1 while record 2 is current, so the three possible sources of order
    // and content can be told apart.
    model->select(3);
    model->select(1);
    window->jump(2);
    asked.clear();
    window->sendRecord();
    QVERIFY(asked.isEmpty());
    const QString text = QApplication::clipboard()->text();
    // The first line ends in the record numbers in selection order, 3 before 1, and not in list
    // order.
    QVERIFY2(text.startsWith(QStringLiteral("TransferFile 2 2 records 3 1\n")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Title 3")));
    QVERIFY(text.contains(QStringLiteral("Title 1")));
    QVERIFY(!text.contains(QStringLiteral("Title 2")));
}

void tst_RecordCommands::emptyDataFile()
{
    auto window = openWindow(0);
    QVERIFY(window);
    DataModel* model = window->recordModel();
    // There is no record 1 to go to, so the delete that follows finds no record row and stays
    // silent.
    window->jump(1);
    window->delrecord();
    QVERIFY(asked.isEmpty());
    window->delManyRec();
    window->restoreRec();
    window->sendRecord();
    // One message each from delete selected, restore and send; delrecord before them gave none.
    QCOMPARE(asked.size(), 3);
    for (const Messages::Request& request : asked)
        QCOMPARE(request.kind, Messages::Information);
    QCOMPARE(model->recordNumber(), 0);
    // No record slot came into being either, so the commands wrote nothing into the empty file.
    QCOMPARE(model->totalPhysicalRecordNumber(), 0);
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// here, after the class.
VORN_TEST_MAIN(tst_RecordCommands)
#include "tst_recordcommands.moc"
