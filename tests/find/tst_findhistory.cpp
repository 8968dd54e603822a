/*
 * Drives the combine, history and multi-file find dialogs by filling their fields and clicking
 * their buttons, then checks what they return and what a DataModel holds afterwards. Tests build
 * small data files in a temporary folder, and most put finds into the model directly through
 * storeMarked, so no search is needed to get a history. Messages are answered by a handler that
 * records them in a shared list, and a replaceable runner hands the multi-file dialog its list of
 * files. Handler, runner and dialog options live outside any single test, so init and cleanup have
 * to set and clear them around each one.
 */
#include "combinefinddialog.h"
#include "datamodel.h"
#include "findfixture.h"
#include "lineedit.h"
#include "messages.h"
#include "multifilefinddialog.h"
#include "searchengine.h"
#include "showfounddialog.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>
#include <cerrno>
#include <cstring>

// Stored find results combined and chosen again, and the count of one find over several
// data files, worked through the dialogs' slots with the message seam answering.
class tst_FindHistory : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init and cleanup around each test function, and around each data row as well,
    // so every row starts with its own folder and an empty message list.
    void init();
    void cleanup();

    // A slot ending in _data supplies the rows for the slot of the same name without that ending;
    // QtTest pairs them by name.
    void combineKinds_data();
    void combineKinds();
    void combineRefusesBadNumbers_data();
    void combineRefusesBadNumbers();
    void combineWithSixteenStored();
    void combineKeepsFieldTexts();
    void combinePickSkipsOtherField();
    void historyListsOldestFirst();
    void historyWithoutFinds();
    void multifileNeedsFurtherFiles();
    void multifileTakesValuesLiterally();
    void multifileCountsEachFile();
    void multifileBadCommandReportedOnce();
    void multifileTellsUnfinishedPattern();
    void multifileDamagedFiles();

private:
    static void storeMarked(DataModel& model, const QList<int>& records, const QString& command);
    QString path(const QString& name) const { return folder->filePath(name); }
    int askedWith(const QString& text) const;

    // Set only between init and cleanup. Since it is new for each run, tests can reuse names such
    // as a.ref, and path() must not be called outside that span.
    QTemporaryDir* folder = nullptr;
    // Holds the requests in the order they came, so tests can check that nothing was reported as
    // well as what was.
    QList<Messages::Request> asked;
};

namespace
{

// Rows count from 1, so record k holds "Author k" and "Title k", which lets a test work out by
// hand which records a command matches.
QVector<FindFixture::Row> findHistoryRows(int count)
{
    QVector<FindFixture::Row> rows;
    for (int k = 1; k <= count; ++k)
        rows.append(
            { QStringLiteral("Author %1").arg(k), QStringLiteral("Title %1").arg(k), "2000", "k" });
    return rows;
}

QStringList findHistoryColumn(const QTableWidget* table, int column)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << (table->item(row, column) != nullptr ? table->item(row, column)->text()
                                                      : QStringLiteral("<none>"));
    return texts;
}

// Four strings per file, as the list of data files gives them.
QStringList findHistoryEntry(const QString& path, int count)
{
    // Tests join several entries with + into one flat list, so each entry must keep exactly four
    // strings in this order: folder, file name, record count and the last text.
    const QFileInfo info(path);
    return { info.absolutePath(), info.fileName(), QString::number(count), QStringLiteral("c") };
}

} // namespace

void tst_FindHistory::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    QVERIFY(FindFixture::setUp(*folder));
    asked.clear();
    // Answering Ok at once keeps a modal box from halting the run. The handler captures this,
    // which is why cleanup takes it out again.
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        return QMessageBox::Ok;
    });
    // The reset needs no dialog object, because the options concerned outlast one dialog. A test
    // that ticks the regular expression box must not change how the next test searches.
    MultifileFindDialog::resetOptions();
}

void tst_FindHistory::cleanup()
{
    // The runners capture local variables of the finished test by reference. Dropping handler and
    // runner here keeps a later dialog from calling into variables that are gone.
    Messages::setHandler(nullptr);
    MultifileFindDialog::setFileListRunner(nullptr);
    delete folder;
    folder = nullptr;
}

// Stores a find as if a search had marked the given records: prepareFind starts it, setFound marks
// records, and setFindResult ends it with count and command. The count is the length of the list,
// so the records must be distinct for it to agree with the marks.
void tst_FindHistory::storeMarked(
    DataModel& model, const QList<int>& records, const QString& command)
{
    model.prepareFind();
    model.setFound(0);
    for (int p : records)
        model.setFound(p);
    model.setFindResult(records.size(), command, QString());
}

int tst_FindHistory::askedWith(const QString& text) const
{
    // Compares the whole text and ignores the title, so other messages asked in the same test do
    // not disturb the count.
    int n = 0;
    for (const Messages::Request& request : asked)
        n += request.text == text ? 1 : 0;
    return n;
}

void tst_FindHistory::combineKinds_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // An index into the button array of combineKinds: 0 is AND, 1 is OR and 2 is NOT.
    QTest::addColumn<int>("logic");
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<QString>("command");
    QTest::newRow("and") << "1"
                         << "2" << 0 << QList<int> { 2, 3 } << "#1 AND #2";
    QTest::newRow("or") << "1"
                        << "2" << 1 << QList<int> { 1, 2, 3, 4 } << "#1 OR #2";
    // The finds mark 1, 2, 3 and 2, 3, 4. NOT is the one kind where order matters: #1 NOT #2
    // leaves 1, while #2 NOT #1 leaves 4, so both orders have a row.
    QTest::newRow("1 not 2") << "1"
                             << "2" << 2 << QList<int> { 1 } << "#1 NOT #2";
    QTest::newRow("2 not 1") << "2"
                             << "1" << 2 << QList<int> { 4 } << "#2 NOT #1";
}

void tst_FindHistory::combineKinds()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(int, logic);
    QFETCH(QList<int>, expected);
    QFETCH(QString, command);
    DataModel model;
    // Six records, though the finds reach only 4: records 5 and 6 are in neither find and must
    // stay unmarked even after OR.
    QVERIFY(FindFixture::createFile(model, path("a.ref"), findHistoryRows(6)));
    storeMarked(model, { 1, 2, 3 }, "W:x");
    storeMarked(model, { 2, 3, 4 }, "W:y");

    CombineFindDialog dialog(&model);
    QCOMPARE(findHistoryColumn(dialog.tableWidget, 0), QStringList({ "1", "2" }));
    dialog.search1Edit->setText(first);
    dialog.search2Edit->setText(second);
    // The order here must agree with the numbers in the logic column.
    QPushButton* buttons[] = { dialog.andButton, dialog.orButton, dialog.notButton };
    buttons[logic]->click();
    QVERIFY(buttons[logic]->isChecked());
    dialog.okButton->click();

    // The dialog's own result() gives the number of records in the combination, not the accept or
    // reject code; that one is read through QDialog::result().
    QCOMPARE(dialog.result(), expected.size());
    // Two finds were stored, so the combination becomes the third turn, and its marks are the
    // current ones.
    QCOMPARE(model.findTurn(), 3);
    QCOMPARE(model.findCommand(3), command);
    QCOMPARE(model.findResult(3), expected.size());
    QCOMPARE(FindFixture::marked(model), expected);
    QVERIFY(asked.isEmpty());
}

void tst_FindHistory::combineRefusesBadNumbers_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("same twice") << "3"
                                << "3";
    QTest::newRow("zero") << "0"
                          << "2";
    QTest::newRow("negative") << "-1"
                              << "2";
    QTest::newRow("not a number") << "x"
                                  << "2";
    QTest::newRow("never given") << "2"
                                 << "9";
    QTest::newRow("empty") << ""
                           << "2";
}

void tst_FindHistory::combineRefusesBadNumbers()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    DataModel model;
    QVERIFY(FindFixture::createFile(model, path("a.ref"), findHistoryRows(4)));
    // With three finds stored, 1 to 3 are valid numbers, so each row fails for its own reason
    // alone: "3" with "3" fails as a repeat, not because 3 is unknown.
    for (int k = 0; k < 3; ++k)
        storeMarked(model, { 1, 2 }, "W:x");

    CombineFindDialog dialog(&model);
    dialog.search1Edit->setText(first);
    dialog.search2Edit->setText(second);
    dialog.okButton->click();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Combining previous searches."));
    QCOMPARE(asked.at(0).text, QStringLiteral("Problem found in selection search numbers."));
    // Rejected is also what a QDialog reports before it is closed, so this shows that the OK click
    // did not accept the dialog.
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Rejected));
    QCOMPARE(dialog.result(), 0);
    QCOMPARE(model.findTurn(), 3);
    // The typed text stays in the field, so the user can correct it.
    QCOMPARE(dialog.search1Edit->text(), first);
}

void tst_FindHistory::combineWithSixteenStored()
{
    DataModel model;
    QVERIFY(FindFixture::createFile(model, path("a.ref"), findHistoryRows(4)));
    // Even finds mark 1 and 2, odd finds mark 2 and 3, so neighbouring finds can be told apart by
    // their marks.
    for (int k = 1; k <= 16; ++k)
        storeMarked(model, k % 2 == 0 ? QList<int> { 1, 2 } : QList<int> { 2, 3 }, "W:x");
    {
        CombineFindDialog dialog(&model);
        // Opening drops the oldest of the 16 finds to leave room for the combination. The others
        // keep their numbers, 2 to 16, but move to turns 1 to 15.
        QCOMPARE(dialog.tableWidget->rowCount(), 15);
        QCOMPARE(dialog.tableWidget->item(0, 0)->text(), QStringLiteral("2"));
        QCOMPARE(dialog.tableWidget->item(14, 0)->text(), QStringLiteral("16"));
        QCOMPARE(dialog.tableWidget->item(0, 0)->textAlignment(),
            int(Qt::AlignRight | Qt::AlignVCenter));
        dialog.cancelButton->click();
    }
    // The oldest went on opening, even though the dialog was cancelled.
    QCOMPARE(model.findTurn(), 15);

    CombineFindDialog dialog(&model);
    // Fifteen finds already leave room, so opening a second time drops nothing.
    QCOMPARE(dialog.tableWidget->rowCount(), 15);
    // The number dropped on opening is no longer there.
    dialog.search1Edit->setText("1");
    dialog.search2Edit->setText("2");
    dialog.okButton->click();
    QCOMPARE(askedWith("Problem found in selection search numbers."), 1);
    // Find 2 marks 1 and 2, find 3 marks 2 and 3, so OR gives 1, 2 and 3. The fields take the
    // shown numbers, not the turns, which are now 1 and 2.
    dialog.search1Edit->setText("2");
    dialog.search2Edit->setText("3");
    dialog.orButton->click();
    dialog.okButton->click();
    QCOMPARE(model.findTurn(), 16);
    // The stored number counts from 0, hence the + 1. Numbering goes on after 16, although the
    // combination sits at turn 16.
    QCOMPARE(model.findResultNumber(16) + 1, 17);
    QCOMPARE(model.findCommand(16), QStringLiteral("#2 OR #3"));
    QCOMPARE(FindFixture::marked(model), QList<int>({ 1, 2, 3 }));
    // Marks of the kept results moved with them.
    model.setShowTurn(1);
    QCOMPARE(FindFixture::marked(model), QList<int>({ 1, 2 }));
}

void tst_FindHistory::combineKeepsFieldTexts()
{
    DataModel model;
    QVERIFY(FindFixture::createFile(model, path("a.ref"), findHistoryRows(4)));
    // The two finds share no record, so AND comes out empty and OR does not.
    storeMarked(model, { 1, 2 }, "W:x");
    storeMarked(model, { 3, 4 }, "W:y");
    CombineFindDialog dialog(&model);
    // "01" is accepted as number 1, yet the stored command keeps it as typed, as the OR below
    // shows.
    dialog.search1Edit->setText("01");
    dialog.search2Edit->setText("2");
    dialog.andButton->click();
    dialog.okButton->click();
    // Nothing in both: accepted, nothing stored.
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));
    QCOMPARE(dialog.result(), 0);
    QCOMPARE(model.findTurn(), 2);

    CombineFindDialog again(&model);
    again.search1Edit->setText("01");
    again.search2Edit->setText("2");
    again.orButton->click();
    again.okButton->click();
    QCOMPARE(model.findCommand(3), QStringLiteral("#01 OR #2"));
}

void tst_FindHistory::combinePickSkipsOtherField()
{
    DataModel model;
    QVERIFY(FindFixture::createFile(model, path("a.ref"), findHistoryRows(4)));
    {
        // No stored result, so no current row: the pick buttons change nothing.
        CombineFindDialog empty(&model);
        empty.search1Button->click();
        QCOMPARE(empty.search1Edit->text(), QString());
    }
    storeMarked(model, { 1 }, "W:x");
    storeMarked(model, { 2 }, "W:y");
    CombineFindDialog dialog(&model);
    // The first row is current once the dialog is built, so the first pick gives 1 without any
    // selection.
    dialog.search1Button->click();
    QCOMPARE(dialog.search1Edit->text(), QStringLiteral("1"));
    dialog.search2Edit->setText("7");
    // The current row is still find 1, which the first field already holds, so the pick is ignored
    // and 7 stays.
    dialog.search2Button->click();
    QCOMPARE(dialog.search2Edit->text(), QStringLiteral("7"));
    dialog.tableWidget->setCurrentCell(1, 0);
    dialog.search2Button->click();
    QCOMPARE(dialog.search2Edit->text(), QStringLiteral("2"));
}

void tst_FindHistory::historyListsOldestFirst()
{
    DataModel model;
    QVERIFY(FindFixture::createFile(model, path("a.ref"), findHistoryRows(3)));
    // Of twenty finds the sixteen newest are listed, 5 to 20. Each marks a single record, so the
    // count column shows 1.
    for (int k = 1; k <= 20; ++k)
        storeMarked(model, { 1 + k % 3 }, QStringLiteral("W:%1").arg(k));
    {
        ShowFoundDialog dialog(&model);
        QStringList numbers;
        for (int k = 5; k <= 20; ++k)
            numbers << QString::number(k);
        QCOMPARE(findHistoryColumn(dialog.tableWidget, 0), numbers);
        QCOMPARE(dialog.tableWidget->item(0, 2)->text(), QStringLiteral("W:5"));
        QCOMPARE(dialog.tableWidget->item(0, 1)->text(), QStringLiteral("1"));
        dialog.okButton->click();
        // The result is the position in the list counted from 1, not the find's number: the first
        // row shows 5 but returns 1.
        QCOMPARE(dialog.result(), 1);
    }
    {
        ShowFoundDialog dialog(&model);
        // Selecting a cell accepts the dialog by itself; row 3 gives 4 whatever the column.
        dialog.select(3, 2);
        QCOMPARE(dialog.result(), 4);
        QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));
    }
    {
        ShowFoundDialog dialog(&model);
        dialog.tableWidget->setCurrentCell(15, 1);
        dialog.okButton->click();
        QCOMPARE(dialog.result(), 16);
    }
    ShowFoundDialog dialog(&model);
    dialog.cancelButton->click();
    // No row can return 0, since positions start at 1, so 0 stands for no choice.
    QCOMPARE(dialog.result(), 0);
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Rejected));
}

void tst_FindHistory::historyWithoutFinds()
{
    DataModel model;
    QVERIFY(FindFixture::createFile(model, path("a.ref"), findHistoryRows(3)));
    ShowFoundDialog dialog(&model);
    QCOMPARE(dialog.tableWidget->rowCount(), 0);
    dialog.okButton->click();
    QCOMPARE(dialog.result(), 0);
}

void tst_FindHistory::multifileNeedsFurtherFiles()
{
    DataModel model;
    const QString main = path("main.ref");
    QVERIFY(FindFixture::createFile(model, main, findHistoryRows(3)));
    int listed = 0;
    // Counting the calls shows the order of the checks: an empty command is refused before the
    // file list is asked for.
    MultifileFindDialog::setFileListRunner([&](DataModel*, QString& current, QWidget*) {
        ++listed;
        // Only the open file itself is returned, which does not count as several files.
        return findHistoryEntry(current, 3);
    });
    MultifileFindDialog dialog(&model, main);
    dialog.okButton->click();
    QCOMPARE(askedWith("Find command is not entered."), 1);
    QCOMPARE(listed, 0);
    dialog.command1Edit->setText("Author");
    dialog.okButton->click();
    QCOMPARE(listed, 1);
    QCOMPARE(askedWith("Multiple data files not selected."), 1);
    QCOMPARE(dialog.phase(), 0);
    QVERIFY(dialog.tableWidget->isHidden());
    // An empty list gets the same refusal as a list with only the open file, and the dialog stays
    // in its first phase.
    MultifileFindDialog::setFileListRunner(
        [](DataModel*, QString&, QWidget*) { return QStringList(); });
    dialog.okButton->click();
    QCOMPARE(askedWith("Multiple data files not selected."), 2);
    QCOMPARE(dialog.phase(), 0);
}

// The values typed are taken literally, as the guided find takes them: operators,
// connector words and blanks at their ends stay inside the value.
void tst_FindHistory::multifileTakesValuesLiterally()
{
    DataModel model;
    const QString main = path("main.ref");
    QVERIFY(FindFixture::createFile(model, main,
        { { "Smith, J", "War and peace <i>p<0.05</i>", "2000", "k" },
            { "Brown B", "Peace and war", "2000", "k" } }));
    MultifileFindDialog dialog(&model, main);
    // In the command built below, index 2 gives the Q: prefix and index 1 the W: prefix.
    dialog.item1Box->setCurrentIndex(2);
    dialog.item2Box->setCurrentIndex(1);
    QString first = QStringLiteral("war and peace");
    QString second = QStringLiteral("Smith, ");
    QString word = QStringLiteral("OR");
    QCOMPARE(dialog.setCommand(first, second, word),
        QStringLiteral("Q:\"war and peace\" OR W:\"Smith, \""));
    first = QStringLiteral("p<0.05");
    // With no second value the connector is left out too, although word still holds OR.
    second.clear();
    QCOMPARE(dialog.setCommand(first, second, word), QStringLiteral("Q:\"p<0.05\""));
    QString command = dialog.setCommand(first, second, word);
    // Only the first title contains p<0.05, inside italic tags; a count of 1 shows that "<" is
    // matched as plain text.
    QCOMPARE(dialog.find(&model, command), 1);
}

void tst_FindHistory::multifileCountsEachFile()
{
    const QString main = path("main.ref");
    const QString other = path("other.ref");
    const QString broken = path("broken.ref");
    {
        DataModel model;
        QVERIFY(FindFixture::createFile(model, other,
            { { "Smith J", "Other", "1999", "k" }, { "Jones A", "Other", "1999", "k" } }));
        // Closed so that the dialog has to open the file from disk, as it would any other data
        // file.
        model.closeDatabase();
        DataModel lost;
        QVERIFY(FindFixture::createFile(lost, broken, { { "Smith K", "Lost", "1999", "k" } }));
        lost.closeDatabase();
        // Without its .ovf file the set cannot be opened, while its .ref file is still there to be
        // listed.
        QVERIFY(QFile::remove(path("broken.ovf")));
    }
    DataModel model;
    QVERIFY(FindFixture::createFile(model, main,
        { { "Smith A", "T", "2000", "k" }, { "Brown B", "T", "2000", "k" },
            { "Smith C", "T", "2000", "k" } }));
    // A find stored beforehand gives the later checks a history that the count must leave alone.
    storeMarked(model, { 2 }, "W:Brown");
    MultifileFindDialog::setFileListRunner([&](DataModel*, QString& current, QWidget*) {
        return findHistoryEntry(current, 3) + findHistoryEntry(other, 2)
            + findHistoryEntry(broken, 1);
    });
    // Serves as the dialog's parent, so that models created beneath it can be searched for after
    // the count.
    QWidget window;
    MultifileFindDialog dialog(&model, main, &window);
    dialog.command1Edit->setText("smith");
    // The first OK fetches and shows the files (phase 1), the second counts (phase 2), and the
    // third closes the dialog.
    dialog.okButton->click();
    QCOMPARE(dialog.phase(), 1);
    QCOMPARE(dialog.tableWidget->rowCount(), 3);
    // The open file's row is coloured in its first and last columns; the other file's row has no
    // brush.
    QCOMPARE(dialog.tableWidget->item(0, 0)->background().color(), QColor(128, 255, 128));
    QCOMPARE(dialog.tableWidget->item(0, 3)->background().color(), QColor(128, 255, 128));
    QCOMPARE(dialog.tableWidget->item(1, 0)->background().style(), Qt::NoBrush);
    QCOMPARE(dialog.tableWidget->item(1, 3)->text(), QStringLiteral("2"));
    QCOMPARE(
        dialog.tableWidget->item(1, 3)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));

    dialog.okButton->click();
    QCOMPARE(dialog.phase(), 2);
    // "smith" matches Smith A and Smith C in the open file and Smith J in the other. The file that
    // failed to open stays blank, which is not the same as a count of 0.
    QCOMPARE(findHistoryColumn(dialog.tableWidget, 2), QStringList({ "2", "1", "" }));
    QCOMPARE(dialog.tableWidget->item(0, 2)->foreground().color(), QColor(128, 0, 0));
    QCOMPARE(dialog.tableWidget->item(1, 2)->foreground().color(), QColor(128, 0, 0));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Opening data files"));
    QCOMPARE(asked.at(0).text,
        QStringLiteral("Overflow file does not exist.\n%1: %2")
            .arg(path("broken.ovf"), QString::fromLocal8Bit(std::strerror(ENOENT))));
    QCOMPARE(dialog.progressBar->value(), 100);
    // No model of another file is left behind.
    QVERIFY(window.findChildren<DataModel*>().isEmpty());
    dialog.okButton->click();
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));

    // The open file stays open and untouched: nothing stored, and the next find and
    // combination count only their own records.
    QCOMPARE(model.findTurn(), 1);
    // Turn 2 is the one the next find will use, so marks left there by the count would be mixed
    // into that find.
    for (int row = 1; row <= 3; ++row)
        QVERIFY(!model.isFound(row, 2));
    QCOMPARE(model.recordNumber(), 3);
    QVERIFY(model.databaseWritable());
    SearchEngine engine(&model);
    engine.setParameters(false, Qt::CaseInsensitive, false, false);
    model.prepareFind();
    const int found = engine.execSearch("W:Brown", false);
    model.setFindResult(found, "W:Brown", QString());
    QCOMPARE(found, 1);
    QCOMPARE(FindFixture::marked(model), QList<int>({ 2 }));
    // Turns 1 and 2 both mark record 2 alone, so combining them counts 1.
    QCOMPARE(model.combineFind(1, 2, 1), 1);
}

void tst_FindHistory::multifileBadCommandReportedOnce()
{
    const QString main = path("main.ref");
    const QString other = path("other.ref");
    {
        DataModel model;
        QVERIFY(FindFixture::createFile(model, other, findHistoryRows(2)));
        model.closeDatabase();
    }
    DataModel model;
    QVERIFY(FindFixture::createFile(model, main, findHistoryRows(2)));
    MultifileFindDialog::setFileListRunner([&](DataModel*, QString& current, QWidget*) {
        return findHistoryEntry(current, 2) + findHistoryEntry(other, 2);
    });
    MultifileFindDialog dialog(&model, main);
    // The bracket is never closed, so the pattern is invalid. The first OK only lists the files;
    // the second reports the error once for both files and stays in phase 1 with the counts blank.
    dialog.command1Edit->setText("Author[");
    dialog.regularExpressionBox->setChecked(true);
    dialog.okButton->click();
    dialog.okButton->click();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Find command error"));
    QCOMPARE(findHistoryColumn(dialog.tableWidget, 2), QStringList({ "", "" }));
    QCOMPARE(dialog.phase(), 1);

    // Corrected, the same dialog counts.
    dialog.command1Edit->setText("Author [12]");
    dialog.okButton->click();
    QCOMPARE(findHistoryColumn(dialog.tableWidget, 2), QStringList({ "2", "2" }));
    QCOMPARE(dialog.phase(), 2);
}

// Each file whose records a pattern could not search to the end is named with their count.
void tst_FindHistory::multifileTellsUnfinishedPattern()
{
    const QString main = path("main.ref");
    const QString other = path("other.ref");
    // Against ^(a+)+$ the final b makes the match fail only after the ways of splitting 40 a's
    // have been tried, and these double with each further a, so the engine gives up at its step
    // limit.
    const QString runaway = QString(40, u'a') + u'b';
    {
        DataModel model;
        QVERIFY(FindFixture::createFile(model, other,
            { { "Smith J", runaway, "1999", "k" }, { "Jones A", runaway, "1999", "k" },
                { "Brown K", "aab", "1999", "k" } }));
        model.closeDatabase();
    }
    DataModel model;
    QVERIFY(FindFixture::createFile(model, main, findHistoryRows(2)));
    MultifileFindDialog::setFileListRunner([&](DataModel*, QString& current, QWidget*) {
        return findHistoryEntry(current, 2) + findHistoryEntry(other, 3);
    });
    MultifileFindDialog dialog(&model, main);
    dialog.command1Edit->setText("^(a+)+$");
    dialog.regularExpressionBox->setChecked(true);
    dialog.okButton->click();
    dialog.okButton->click();
    QCOMPARE(dialog.phase(), 2);
    // An unfinished record counts as not matching, so the number alone looks like an ordinary 0;
    // the warning and the tooltip tell the difference.
    QCOMPARE(findHistoryColumn(dialog.tableWidget, 2), QStringList({ "0", "0" }));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).kind, Messages::Warning);
    QCOMPARE(asked.at(0).text,
        QStringLiteral("other.ref: 2 records could not be searched to the end: the regular "
                       "expression needed too many steps on their text, and counted there as "
                       "not matching."));
    QVERIFY(dialog.tableWidget->item(0, 2)->toolTip().isEmpty());
    QVERIFY(dialog.tableWidget->item(1, 2)->toolTip().startsWith("2 records"));

    // An ordinary pattern says nothing more.
    asked.clear();
    MultifileFindDialog again(&model, main);
    // Matches only the short title in the second file, giving 1, and also fails fast on the long
    // ones.
    again.command1Edit->setText("^aab$");
    again.regularExpressionBox->setChecked(true);
    again.okButton->click();
    again.okButton->click();
    QCOMPARE(findHistoryColumn(again.tableWidget, 2), QStringList({ "0", "1" }));
    QVERIFY(asked.isEmpty());
}

void tst_FindHistory::multifileDamagedFiles()
{
    const QString main = path("main.ref");
    QStringList files;
    DataModel model;
    QVERIFY(FindFixture::createFile(model, main, findHistoryRows(3)));
    files << findHistoryEntry(main, 3);
    // Garbage, an empty set and a set whose records file is a folder.
    QByteArray noise;
    // The bytes come from a formula, so each run gets the same garbage. The largest product, 69999
    // * 7919, is about 554 million and fits an int.
    for (int k = 0; k < 70000; ++k)
        noise.append(char((k * 7919 + 13) % 251));
    for (const char* base : { "noise", "empty" }) {
        for (const char* suffix : { ".ref", ".ovf", ".idx" }) {
            QFile file(path(QLatin1String(base) + QLatin1String(suffix)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The "empty" files are still created by opening them, but keep a length of 0.
            if (QLatin1String(base) == QLatin1String("noise"))
                file.write(noise);
        }
        files << findHistoryEntry(path(QLatin1String(base) + QLatin1String(".ref")), 0);
    }
    QVERIFY(QDir(folder->path()).mkdir("folder.ref"));
    files << findHistoryEntry(path("folder.ref"), 0);
    MultifileFindDialog::setFileListRunner([&](DataModel*, QString&, QWidget*) { return files; });
    MultifileFindDialog dialog(&model, main);
    dialog.command1Edit->setText("Author");
    dialog.okButton->click();
    dialog.okButton->click();
    // Three unusable sets do not stop the run: the last phase is reached and the open file still
    // counts its 3 records.
    QCOMPARE(dialog.phase(), 2);
    QCOMPARE(dialog.tableWidget->item(0, 2)->text(), QStringLiteral("3"));
    QCOMPARE(model.recordNumber(), 3);
}

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included at the
// end, after the class is known.
VORN_TEST_MAIN(tst_FindHistory)
#include "tst_findhistory.moc"
