/*
 * Drives the dialogs for selection memories and for typed record numbers by setting their fields
 * and clicking their buttons, then checks the model behind them. For each test, init creates a
 * temporary folder and installs handlers that answer messages and text prompts and note each
 * request, so no test waits for a user. Most tests then open a small file, prepare a live
 * selection and stored memories, and construct a dialog. Construction already matters: it writes
 * the live selection into the current memory, so selections must be set up before the dialog
 * exists.
 */
#include "combineselectdialog.h"
#include "datamodel.h"
#include "findfixture.h"
#include "messages.h"
#include "selectionmemory.h"
#include "selectionmemorydialog.h"
#include "selectrecorddialog.h"
#include "testsupport.h"
#include "textinput.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

// Selection memories (switching, new, combining) and selecting by typed numbers, worked
// through the dialogs' slots with the message and text-input seams answering.
class tst_SelectionMemories : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void combineOrders_data();
    void combineOrders();
    void combineMakesNewMemory();
    void combineRefusesBadFields_data();
    void combineRefusesBadFields();
    void combineWithDeletedRecord();
    void memoryFirstOpening();
    void memoryTakesLiveSelection();
    void memoryNewAsksComment();
    void memorySelectRestoresOrder();
    void memoryCommentsKeptOnlyOnSelect();
    void memorySelectWithoutRow();
    void numbersSelect_data();
    void numbersSelect();
    void numbersEmptyEntry();
    void numbersByIdAndDeselect();
    void numbersPastedWhole();

private:
    bool open(DataModel& model, int count);
    static void selectRows(DataModel& model, const QVector<short>& rows);
    static tagSelectionMemory* addMemory(
        DataModel& model, const QVector<short>& records, const QString& comment);

    // Created in init and deleted in cleanup, so each test and each data row gets an empty folder
    // for its files.
    QTemporaryDir* folder = nullptr;
    // Requests caught by the message handler, in order. Tests use the size to prove that a message
    // did or did not appear.
    QList<Messages::Request> asked;
    QList<TextInput::Request> inputs;
    // Given to every text prompt until it is changed, so a test sets it before the click that
    // opens the prompt.
    TextInput::Answer inputAnswer;
};

namespace
{

// Reads one column from top to bottom as text. A cell without an item yields a marker, so a
// missing cell shows up as a difference instead of a null pointer being followed.
QStringList memoryColumn(const QTableWidget* table, int column)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << (table->item(row, column) != nullptr ? table->item(row, column)->text()
                                                      : QStringLiteral("<none>"));
    return texts;
}

} // namespace

// QtTest calls this before every test function and every data row, so requests and answers from
// one row cannot reach the next.
void tst_SelectionMemories::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    QVERIFY(FindFixture::setUp(*folder));
    asked.clear();
    inputs.clear();
    inputAnswer = TextInput::Answer();
    // The handlers capture this and write to its members, which is why cleanup takes them out
    // again.
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        return QMessageBox::Ok;
    });
    TextInput::setHandler([this](const TextInput::Request& request) {
        inputs << request;
        return inputAnswer;
    });
}

void tst_SelectionMemories::cleanup()
{
    Messages::setHandler(nullptr);
    TextInput::setHandler(nullptr);
    delete folder;
    folder = nullptr;
}

// Makes a file of count records numbered from 1, so in a fresh file record k, with the title
// "Title k", sits on row k. It needs the folder from init.
bool tst_SelectionMemories::open(DataModel& model, int count)
{
    QVector<FindFixture::Row> rows;
    for (int k = 1; k <= count; ++k)
        rows.append(
            { QStringLiteral("Author %1").arg(k), QStringLiteral("Title %1").arg(k), "2000", "k" });
    return FindFixture::createFile(model, folder->filePath("memories.ref"), rows);
}

// Replaces the live selection with the given rows, in the given order. These are row numbers,
// which equal the record ids only while nothing has been moved or deleted.
void tst_SelectionMemories::selectRows(DataModel& model, const QVector<short>& rows)
{
    model.clearSelect();
    // The list starts with a 0 that selects nothing: rows 5, 3, 9 are passed as 0, 5, 3, 9 and the
    // selected ids are 5, 3, 9.
    model.multiSelect(QVector<short>({ 0 }) + rows);
}

// Appends a memory directly, without a dialog. The model's memory list holds the pointer from then
// on, so it is not deleted here.
tagSelectionMemory* tst_SelectionMemories::addMemory(
    DataModel& model, const QVector<short>& records, const QString& comment)
{
    auto* memory = new tagSelectionMemory;
    // The number is the count before appending, which is also the index of the new memory: the
    // first gets 0 and appears as A.
    memory->number = model.selectionMemory()->selectionMemoryNumber();
    memory->records = records;
    memory->comment = comment;
    model.selectionMemory()->appendSelectionMemory(memory);
    return memory;
}

// The expected order follows the first operand. With A as 5, 3, 9 and B as 9, 7, 5, AND keeps 5, 9
// in A's order, and OR lists all of A and then adds 7, the only one new in B.
void tst_SelectionMemories::combineOrders_data()
{
    QTest::addColumn<int>("logic");
    QTest::addColumn<bool>("swap");
    QTest::addColumn<QVector<short>>("list");
    QTest::addColumn<QVector<short>>("expected");
    const QVector<short> all { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
    QTest::newRow("A AND B") << 0 << false << all << QVector<short> { 5, 9 };
    QTest::newRow("B AND A") << 0 << true << all << QVector<short> { 9, 5 };
    QTest::newRow("A OR B") << 1 << false << all << QVector<short> { 5, 3, 9, 7 };
    QTest::newRow("B OR A") << 1 << true << all << QVector<short> { 9, 7, 5, 3 };
    QTest::newRow("A NOT B") << 2 << false << all << QVector<short> { 3 };
    QTest::newRow("B NOT A") << 2 << true << all << QVector<short> { 7 };
    // NOT also drops what the list no longer holds. A NOT B leaves 3, but 3 is not among 9, 5, 1,
    // so the result is empty.
    QTest::newRow("A NOT B, 3 gone from the list")
        << 2 << false << QVector<short> { 9, 5, 1 } << QVector<short> {};
    QTest::newRow("B NOT A, list order does not count")
        << 2 << true << QVector<short> { 10, 7, 2 } << QVector<short> { 7 };
}

void tst_SelectionMemories::combineOrders()
{
    QFETCH(int, logic);
    QFETCH(bool, swap);
    QFETCH(QVector<short>, list);
    QFETCH(QVector<short>, expected);
    QVector<short> a { 5, 3, 9 };
    QVector<short> b { 9, 7, 5 };
    // Swapping the operands, not the expected result, is what shows that order matters.
    if (swap)
        std::swap(a, b);
    const QVector<short> result = logic == 0 ? combineAnd(a, b)
        : logic == 1                         ? combineOr(a, b)
                                             : combineNot(a, b, list);
    QCOMPARE(result, expected);
}

void tst_SelectionMemories::combineMakesNewMemory()
{
    DataModel model;
    QVERIFY(open(model, 10));
    // The selection must exist before the dialog is constructed, because that is when it becomes
    // the first memory.
    selectRows(model, { 5, 3, 9 });
    {
        CombineSelectDialog dialog(&model);
        // The live selection became memory A.
        QCOMPARE(model.selectionMemory()->selectionMemoryNumber(), 1);
        QCOMPARE(dialog.tableWidget->currentRow(), -1);
        // Cancelling does not take back memory A, which is why the two memories added next become
        // B and C.
        dialog.cancelButton->click();
    }
    addMemory(model, { 9, 7, 5 }, "b");
    addMemory(model, { 1 }, "c");

    CombineSelectDialog dialog(&model);
    QCOMPARE(memoryColumn(dialog.tableWidget, 0), QStringList({ "A", "B", "C" }));
    QCOMPARE(memoryColumn(dialog.tableWidget, 1), QStringList({ "3", "3", "1" }));
    QCOMPARE(memoryColumn(dialog.tableWidget, 2), QStringList({ "default selection", "b", "c" }));
    QVERIFY(dialog.tableWidget->item(0, 2)->flags() & Qt::ItemIsEditable);
    QVERIFY(!(dialog.tableWidget->item(0, 0)->flags() & Qt::ItemIsEditable));
    dialog.tableWidget->setCurrentCell(0, 0);
    dialog.memory1Button->click();
    dialog.tableWidget->setCurrentCell(1, 0);
    dialog.memory2Button->click();
    QCOMPARE(dialog.memory1Edit->text(), QStringLiteral("A"));
    QCOMPARE(dialog.memory2Edit->text(), QStringLiteral("B"));
    // Only the first character chooses the memory, so this still means B, while the whole text
    // goes into the comment "A OR Bee".
    dialog.memory2Edit->setText("Bee");
    // The edited comment belongs to C, which takes no part in the combination, so OK has to store
    // all comments and not just those of the operands.
    dialog.tableWidget->item(2, 2)->setText("edited");
    dialog.orButton->click();
    dialog.okButton->click();

    QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));
    SelectionMemory* memories = model.selectionMemory();
    QCOMPARE(memories->selectionMemoryNumber(), 4);
    const tagSelectionMemory* made = memories->selectionMemory(3);
    QCOMPARE(made->number, 3);
    QCOMPARE(made->comment, QStringLiteral("A OR Bee"));
    // A gives 5, 3, 9 and B adds only 7. The new memory also becomes current and its records
    // become the live selection.
    QCOMPARE(made->records, QVector<short>({ 5, 3, 9, 7 }));
    QCOMPARE(memories->currentSelection(), 3);
    QCOMPARE(memories->selectionMemory(2)->comment, QStringLiteral("edited"));
    QCOMPARE(model.selectedIDs(), QVector<short>({ 5, 3, 9, 7 }));

    // An empty combination still makes a memory, and leaves nothing selected.
    CombineSelectDialog empty(&model);
    // C holds only record 1 and A holds 5, 3, 9, so AND finds nothing in common.
    empty.memory1Edit->setText("C");
    empty.memory2Edit->setText("A");
    empty.andButton->click();
    empty.okButton->click();
    QCOMPARE(memories->selectionMemoryNumber(), 5);
    QCOMPARE(memories->selectionMemory(4)->records, QVector<short>());
    QCOMPARE(memories->selectionMemory(4)->comment, QStringLiteral("C AND A"));
    QCOMPARE(model.selectedNumber(), 0);
    QVERIFY(asked.isEmpty());
}

void tst_SelectionMemories::combineRefusesBadFields_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("empty first") << ""
                                 << "B";
    QTest::newRow("empty second") << "A"
                                  << "";
    // Both fields begin with A and so name the same memory, which is refused even though the texts
    // differ.
    QTest::newRow("same first character") << "Ab"
                                          << "A";
    // Letters are not folded to upper case, so a does not stand for memory A.
    QTest::newRow("lower case") << "a"
                                << "B";
    QTest::newRow("past the last") << "Z"
                                   << "A";
    QTest::newRow("digit") << "1"
                           << "A";
}

void tst_SelectionMemories::combineRefusesBadFields()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    DataModel model;
    QVERIFY(open(model, 5));
    selectRows(model, { 1, 2 });
    addMemory(model, { 1 }, "a");
    addMemory(model, { 2 }, "b");
    CombineSelectDialog dialog(&model);
    // Edited so that the end of the test can show that a refused combination stores no comments
    // either.
    dialog.tableWidget->item(0, 2)->setText("edited");
    dialog.memory1Edit->setText(first);
    dialog.memory2Edit->setText(second);
    dialog.okButton->click();
    // The size is checked first because at() must not be called on an empty list.
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Combining two selection memories."));
    QCOMPARE(asked.at(0).text, QStringLiteral("Selection of selection memory is not valid."));
    // The dialog is never executed, so its result starts as Rejected and changes only if the click
    // accepts it.
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Rejected));
    QCOMPARE(model.selectionMemory()->selectionMemoryNumber(), 2);
    QCOMPARE(model.selectionMemory()->selectionMemory(0)->comment, QStringLiteral("a"));
    // Opening still gave the current memory the live selection.
    QCOMPARE(model.selectionMemory()->selectionMemory(0)->records, QVector<short>({ 1, 2 }));
}

void tst_SelectionMemories::combineWithDeletedRecord()
{
    DataModel model;
    QVERIFY(open(model, 6));
    addMemory(model, { 2, 4 }, "a");
    addMemory(model, { 6, 5, 3 }, "b");
    // Removes one record although two numbers are passed, since the leading 0 names none. The rows
    // now hold records 1, 2, 3, 4, 6.
    QVERIFY(model.deleteRecords({ 0, 5 }, false, true) >= 0);
    QCOMPARE(model.recordNumber(), 5);
    // Rows 2 and 4 are still records 2 and 4. Opening the dialog copies this selection into memory
    // A, so it must match what A already holds.
    selectRows(model, { 2, 4 });

    CombineSelectDialog dialog(&model);
    dialog.memory1Edit->setText("B");
    dialog.memory2Edit->setText("A");
    dialog.orButton->click();
    dialog.okButton->click();
    // The memory keeps what it names; the selection holds only live records.
    QCOMPARE(
        model.selectionMemory()->selectionMemory(2)->records, QVector<short>({ 6, 5, 3, 2, 4 }));
    QCOMPARE(model.selectedIDs(), QVector<short>({ 6, 3, 2, 4 }));

    // Opening a second dialog stores the live selection in the current memory, which is now the OR
    // result. Its full record list therefore had to be checked before this point.
    CombineSelectDialog notDialog(&model);
    notDialog.memory1Edit->setText("B");
    notDialog.memory2Edit->setText("A");
    notDialog.notButton->click();
    notDialog.okButton->click();
    // NOT leaves out records that are no longer rows of the list.
    QCOMPARE(model.selectionMemory()->selectionMemory(3)->records, QVector<short>({ 6, 3 }));
}

void tst_SelectionMemories::memoryFirstOpening()
{
    DataModel model;
    QVERIFY(open(model, 6));
    // Picked out of row order, to show that the memory keeps the order of selecting.
    selectRows(model, { 4, 2, 6 });
    SelectionMemoryDialog dialog(&model);
    QCOMPARE(memoryColumn(dialog.tableWidget, 0), QStringList({ "A" }));
    QCOMPARE(memoryColumn(dialog.tableWidget, 1), QStringList({ "3" }));
    QCOMPARE(memoryColumn(dialog.tableWidget, 2), QStringList({ "default selection" }));
    QCOMPARE(dialog.tableWidget->horizontalHeaderItem(0)->text(), QStringLiteral("Memory"));
    QCOMPARE(dialog.tableWidget->columnWidth(0), 60);
    QCOMPARE(model.selectionMemory()->currentSelection(), 0);
    QCOMPARE(model.selectionMemory()->selectionMemory(0)->records, QVector<short>({ 4, 2, 6 }));
}

void tst_SelectionMemories::memoryTakesLiveSelection()
{
    DataModel model;
    QVERIFY(open(model, 6));
    addMemory(model, { 1 }, "a");
    addMemory(model, { 2 }, "b");
    // Makes b the current memory, so opening must overwrite b and leave a alone.
    model.selectionMemory()->setCurrentSelection(1);
    selectRows(model, { 5, 6 });
    {
        SelectionMemoryDialog dialog(&model);
        // The 2 for b already counts the live rows 5 and 6; the stored memory held one record.
        // Cancelling does not bring the old content back.
        QCOMPARE(memoryColumn(dialog.tableWidget, 1), QStringList({ "1", "2" }));
        dialog.cancelButton->click();
    }
    QCOMPARE(model.selectionMemory()->selectionMemory(1)->records, QVector<short>({ 5, 6 }));
}

void tst_SelectionMemories::memoryNewAsksComment()
{
    DataModel model;
    QVERIFY(open(model, 6));
    addMemory(model, { 1 }, "a");
    addMemory(model, { 2 }, "b");
    addMemory(model, { 3 }, "c");
    SelectionMemoryDialog dialog(&model);

    // A cancelled prompt adds nothing even though it carries text, and neither does a confirmed
    // prompt with an empty comment. Both still count among the three prompts.
    inputAnswer = { false, QStringLiteral("ignored") };
    dialog.newButton->click();
    inputAnswer = { true, QString() };
    dialog.newButton->click();
    QCOMPARE(dialog.tableWidget->rowCount(), 3);

    inputAnswer = { true, QStringLiteral("x") };
    dialog.newButton->click();
    QCOMPARE(inputs.size(), 3);
    // With A, B and C present the prompt announces D. The two fruitless attempts before it must
    // not have used up a letter.
    QVERIFY(inputs.at(0).title.contains(QLatin1String("[D]")));
    QCOMPARE(inputs.at(0).label, QStringLiteral("Comment:"));
    QCOMPARE(memoryColumn(dialog.tableWidget, 0), QStringList({ "A", "B", "C", "D" }));
    QCOMPARE(dialog.tableWidget->item(3, 1)->text(), QStringLiteral("0"));
    QCOMPARE(dialog.tableWidget->item(3, 2)->text(), QStringLiteral("x"));
    QCOMPARE(dialog.tableWidget->currentRow(), 3);
    // A new memory is only highlighted in the table. The current memory stays A and the dialog
    // stays open until a row is chosen.
    QCOMPARE(model.selectionMemory()->currentSelection(), 0);
    QVERIFY(dialog.QDialog::result() != QDialog::Accepted);
}

void tst_SelectionMemories::memorySelectRestoresOrder()
{
    DataModel model;
    QVERIFY(open(model, 8));
    selectRows(model, { 1 });
    addMemory(model, {}, "a");
    // Neither 0 nor 9000 is a record of this file of eight, so restoring has to skip both and keep
    // 7, 2, 5 in that order.
    addMemory(model, { 7, 2, 5, 0, 9000 }, "b");
    // Re-sorted since: the memory names records, not positions.
    QVERIFY(model.moveRecord(7, 1));
    QVERIFY(model.moveRecord(2, 8));
    SelectionMemoryDialog dialog(&model);
    dialog.tableWidget->setCurrentCell(1, 0);
    dialog.okButton->click();
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));
    QCOMPARE(model.selectedIDs(), QVector<short>({ 7, 2, 5 }));
    QCOMPARE(model.selectionMemory()->currentSelection(), 1);
    // Memory A kept the selection that was live.
    QCOMPARE(model.selectionMemory()->selectionMemory(0)->records, QVector<short>({ 1 }));

    SelectionMemoryDialog back(&model);
    // No row has been made current yet, and the slot does nothing in spite of the row number
    // passed to it.
    back.selected(0, 0);
    QCOMPARE(back.QDialog::result(), int(QDialog::Rejected));
    back.tableWidget->setCurrentCell(0, 2);
    // The arguments point far outside the table, yet memory A is selected: the slot goes by the
    // table's current row, set just above.
    back.selected(5, 7);
    QCOMPARE(model.selectedIDs(), QVector<short>({ 1 }));
    // This dialog stored the live selection in memory B when it opened, so the numbers 0 and 9000
    // are gone from it.
    QCOMPARE(model.selectionMemory()->selectionMemory(1)->records, QVector<short>({ 7, 2, 5 }));
}

void tst_SelectionMemories::memoryCommentsKeptOnlyOnSelect()
{
    DataModel model;
    QVERIFY(open(model, 4));
    addMemory(model, { 1 }, "a");
    addMemory(model, { 2 }, "b");
    {
        SelectionMemoryDialog dialog(&model);
        dialog.tableWidget->item(0, 2)->setText("lost");
        dialog.cancelButton->click();
    }
    QCOMPARE(model.selectionMemory()->selectionMemory(0)->comment, QStringLiteral("a"));
    SelectionMemoryDialog dialog(&model);
    dialog.tableWidget->item(0, 2)->setText("kept");
    // A different row from the edited one is chosen, which shows that accepting stores the
    // comments of all rows.
    dialog.tableWidget->setCurrentCell(1, 0);
    dialog.okButton->click();
    QCOMPARE(model.selectionMemory()->selectionMemory(0)->comment, QStringLiteral("kept"));
    QCOMPARE(model.selectionMemory()->currentSelection(), 1);
}

void tst_SelectionMemories::memorySelectWithoutRow()
{
    DataModel model;
    QVERIFY(open(model, 4));
    selectRows(model, { 3 });
    SelectionMemoryDialog dialog(&model);
    // Clears the current row, so OK has no memory to select and must leave both the dialog and the
    // selection as they are.
    dialog.tableWidget->setCurrentCell(-1, -1);
    dialog.okButton->click();
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Rejected));
    QCOMPARE(model.selectedIDs(), QVector<short>({ 3 }));
}

// The third column is how many numbers could not be selected. The model has 100 records, so 98-
// ends at 100 and -3 begins at 1.
void tst_SelectionMemories::numbersSelect_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QVector<short>>("expected");
    QTest::addColumn<int>("leftOut");
    QTest::newRow("list") << "3, 5-7 10" << QVector<short> { 3, 5, 6, 7, 10 } << 0;
    // A range is taken from its lower end upwards, whichever end is typed first, while separate
    // numbers keep the typed order, as in the row with 4 and 2.
    QTest::newRow("descending") << "7-5" << QVector<short> { 5, 6, 7 } << 0;
    QTest::newRow("from the first") << "-3" << QVector<short> { 1, 2, 3 } << 0;
    QTest::newRow("to the last") << "98-" << QVector<short> { 98, 99, 100 } << 0;
    // Only the first two pieces make the range: 2-4-9 is read as 2-4, and the 9 is not counted as
    // left out.
    QTest::newRow("further pieces ignored") << "2-4-9" << QVector<short> { 2, 3, 4 } << 0;
    QTest::newRow("repeated") << "3 3" << QVector<short> { 3 } << 0;
    QTest::newRow("separators") << ",,4\t ,\n2" << QVector<short> { 4, 2 } << 0;
    QTest::newRow("zero") << "0" << QVector<short> {} << 1;
    // Record numbers are short, and 70000 cut to 16 bits would become 4464. The number must be
    // compared with the record count before it is narrowed.
    QTest::newRow("beyond 16 bits") << "70000" << QVector<short> {} << 1;
    // Selects 99 and 100 and counts 101 to 2000000000 as left out, which is 1999999900 numbers and
    // still fits the int column.
    QTest::newRow("huge range") << "99-2000000000" << QVector<short> { 99, 100 }
                                << 2000000000 - 100;
    // Pieces made only of dashes name no number, so they are neither selected nor counted.
    QTest::newRow("dash only") << "- -- 5" << QVector<short> { 5 } << 0;
    // The open end is record 100, so this becomes the range 100 to 150: 100 is selected and the 50
    // numbers from 101 to 150 are left out.
    QTest::newRow("past the last") << "150-" << QVector<short> { 100 } << 50;
    QTest::newRow("not a number") << "x 2" << QVector<short> { 2 } << 1;
    // Text that cannot be held as a number counts as one left out, like the x in the row above.
    QTest::newRow("too long a number") << "99999999999999999999999" << QVector<short> {} << 1;
}

void tst_SelectionMemories::numbersSelect()
{
    QFETCH(QString, entry);
    QFETCH(QVector<short>, expected);
    QFETCH(int, leftOut);
    // Static so that the file is built only for the first row. It needs a folder of its own
    // because init replaces the other one for every row.
    static DataModel* model = nullptr;
    static QTemporaryDir* modelFolder = nullptr;
    // One file of 100 records serves every row.
    if (model == nullptr) {
        modelFolder = new QTemporaryDir;
        model = new DataModel;
        QVector<FindFixture::Row> rows;
        for (int k = 1; k <= 100; ++k)
            rows.append({ QStringLiteral("A %1").arg(k), "T", "2000", "k" });
        QVERIFY(FindFixture::createFile(*model, modelFolder->filePath("hundred.ref"), rows));
    }
    // The model is shared, so the selection of the previous row has to go first.
    model->clearSelect();
    SelectRecordDialog dialog(model);
    dialog.selectNumberEdit->setText(entry);
    dialog.okButton->click();
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));
    QCOMPARE(model->selectedRecords(), expected);
    QCOMPARE(dialog.leftOut(), qint64(leftOut));
    // At most one message appears per entry, however many numbers are left out, and none when all
    // were found.
    QCOMPARE(asked.size(), leftOut > 0 ? 1 : 0);
    if (leftOut > 0)
        QVERIFY(asked.at(0).text.startsWith(QString::number(leftOut) + QLatin1Char(' ')));
}

void tst_SelectionMemories::numbersEmptyEntry()
{
    DataModel model;
    QVERIFY(open(model, 5));
    selectRows(model, { 2 });
    // Separators alone count as an empty entry: the dialog does not accept, shows no message and
    // leaves the earlier selection in place.
    for (const QString& entry : { QString(), QStringLiteral(",, ,") }) {
        SelectRecordDialog dialog(&model);
        dialog.selectNumberEdit->setText(entry);
        dialog.okButton->click();
        QCOMPARE(dialog.QDialog::result(), int(QDialog::Rejected));
    }
    QCOMPARE(model.selectedRecords(), QVector<short>({ 2 }));
    QVERIFY(asked.isEmpty());
}

void tst_SelectionMemories::numbersByIdAndDeselect()
{
    DataModel model;
    QVERIFY(open(model, 12));
    // The rows now hold 12, 1, 2, 3 and so on up to 11, so ids and row numbers differ in the
    // checks below.
    QVERIFY(model.moveRecord(12, 1));
    {
        SelectRecordDialog dialog(&model);
        dialog.useIdButton->setChecked(true);
        // The open range covers 11 and 12, but 12 is selected already and keeps its first place.
        // Record 3 is on row 4 and record 11 on row 12.
        dialog.selectNumberEdit->setText("12 3 11-");
        dialog.okButton->click();
        // 11- ends at the live count (12), as record numbers do.
        QCOMPARE(model.selectedIDs(), QVector<short>({ 12, 3, 11 }));
        QCOMPARE(model.selectedRecords(), QVector<short>({ 1, 4, 12 }));
    }
    model.clearSelect();
    // Deletes by row: row 4 holds record 3 after the move. From here the rows start 12, 1, 2, 4,
    // 5.
    QVERIFY(model.deleteRecords({ 0, 4 }, false, true) >= 0);
    {
        SelectRecordDialog dialog(&model);
        dialog.useIdButton->setChecked(true);
        dialog.selectNumberEdit->setText("3 5 1");
        dialog.okButton->click();
        // Record 3 is deleted: it is left out and counted.
        QCOMPARE(model.selectedIDs(), QVector<short>({ 5, 1 }));
        QCOMPARE(dialog.leftOut(), qint64(1));
    }
    selectRows(model, { 1, 2, 3, 4, 5 });
    // Remembered as ids, because the entry below is read as row numbers and the result is checked
    // by id.
    const QVector<short> before = model.selectedIDs();
    SelectRecordDialog dialog(&model);
    dialog.deselectButton->setChecked(true);
    // Rows 4 and 2 leave the selection. Row 9 exists but was not selected and row 200 does not
    // exist, so rows 1, 3 and 5 remain in order.
    dialog.selectNumberEdit->setText("4 2 9 200");
    dialog.okButton->click();
    QCOMPARE(model.selectedIDs(), QVector<short>({ before[0], before[2], before[4] }));
}

// A pasted list longer than a line edit takes by default arrives whole: no number at the
// cut stands for another ("29" never becomes "2"), and every number left out is counted.
void tst_SelectionMemories::numbersPastedWhole()
{
    DataModel model;
    QVERIFY(open(model, 30));
    model.clearSelect();
    QString entry;
    // These repeats take 32766 characters, so a limit of 32767, the default of QLineEdit, would
    // cut right after the 2 of 29 and select record 2.
    for (int k = 0; k < 16383; ++k)
        entry += QStringLiteral("1 ");
    entry += QStringLiteral("29 40 41");
    QVERIFY(entry.size() > 32767);
    // Goes through the clipboard and the paste key because the text has to arrive the way a user
    // enters it.
    QApplication::clipboard()->setText(entry);
    SelectRecordDialog dialog(&model);
    dialog.selectNumberEdit->setFocus();
    QTest::keySequence(dialog.selectNumberEdit, QKeySequence::Paste);
    QCOMPARE(dialog.selectNumberEdit->text().size(), entry.size());
    dialog.okButton->click();
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));
    QVERIFY(model.isSelected(1));
    QVERIFY(model.isSelected(29));
    QVERIFY(!model.isSelected(2));
    QCOMPARE(model.selectedNumber(), 2);
    // The file has 30 records, so 40 and 41 are left out. The many repeats of 1 select one record
    // and are not counted.
    QCOMPARE(dialog.leftOut(), qint64(2));
}

VORN_TEST_MAIN(tst_SelectionMemories)
#include "tst_selectionmemories.moc"
