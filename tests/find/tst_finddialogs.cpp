#include "combinefinddialog.h"
#include "complexfinddialog.h"
#include "datamodel.h"
#include "dialogrunner.h"
#include "findfixture.h"
#include "guidedfinddialog.h"
#include "locatepatterndialog.h"
#include "longcommand.h"
#include "mainwindow.h"
#include "messages.h"
#include "replacedialog.h"
#include "searchengine.h"
#include "settings.h"
#include "showfounddialog.h"
#include "storedlisttable.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QProgressBar>
#include <QProgressDialog>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QtTest>

// The guided and command find dialogs, the replace dialog and the pattern dialog, worked
// through their slots with the message seam answering.
class tst_FindDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void buildsCommands_data();
    void buildsCommands();
    void guidedOptionRules();
    void guidedRemembersRegularExpression();
    void guidedTellsUnfinishedPattern();
    void emptyCommandKeepsDialogOpen();
    void blankCommandReportsEngineMessage();
    void narrowedTextNamesShownResult();
    void wordSearchRefusesOrdering();
    void historyKeepsNewest();
    void disabledNarrowingCountsAsOff();
    void commandPickersInsertAtCursor();
    void replaceInSelectedRecords();
    void replaceWithNoSelectedTarget();
    void replaceAnsweredNo();
    void replaceTellsUnfinishedPattern();
    void replaceDeletesAndQuotes();
    void guidedFindsLiteralValue_data();
    void guidedFindsLiteralValue();
    void replaceLiteralValue_data();
    void replaceLiteralValue();
    void storedResultKeepsUnsearched();
    void replaceKeepsIndex();
    void replaceConstruction();
    void replaceStoppedAtChosenRecord_data();
    void replaceStoppedAtChosenRecord();
    void replaceInGroup();
    void findLoopRemembersDialog();
    void locateReturnsRawText();

private:
    bool open(DataModel& model, const QString& name, const QVector<FindFixture::Row>& rows);
    void storeFinds(DataModel& model, int count);
    QString item(DataModel& model, int row, int item);

    QTemporaryDir* folder = nullptr;
    QList<Messages::Request> asked;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
};

namespace
{

const QVector<FindFixture::Row> Rows = {
    { "Smith J", "Cell growth", "1998", "cancer; cell" },
    { "Smithson K", "Tumour markers", "2001", "tumour" },
    { "Jones A\nSmith J", "Growth factors", "2003", "growth; cancer" },
    { "Brown K", "Smith's disease", "", "disease" },
    { "Smith (ed)", "Handbook", "2010", "cancer" },
};

// Ten records with "Smith" in their authors, then two without.
QVector<FindFixture::Row> twelveRows()
{
    QVector<FindFixture::Row> rows;
    for (int k = 1; k <= 12; ++k)
        rows.append(
            { k <= 10 ? QStringLiteral("Smith %1").arg(k) : QStringLiteral("Jones %1").arg(k),
                QStringLiteral("Title %1").arg(k), "2000", "k" });
    return rows;
}

} // namespace

void tst_FindDialogs::initTestCase()
{
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        return request.kind == Messages::Question ? answer : QMessageBox::Ok;
    });
}

void tst_FindDialogs::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    QVERIFY(FindFixture::setUp(*folder));
    asked.clear();
    answer = QMessageBox::Ok;
    GuidedFindDialog::resetOptions();
    ComplexFindDialog::resetOptions();
    ReplaceDialog::resetOptions();
}

void tst_FindDialogs::cleanup()
{
    DialogRunner::setRunner(nullptr);
    delete folder;
    folder = nullptr;
}

bool tst_FindDialogs::open(
    DataModel& model, const QString& name, const QVector<FindFixture::Row>& rows)
{
    return FindFixture::createFile(model, folder->filePath(name), rows);
}

// Stores finds of every record until count results are held.
void tst_FindDialogs::storeFinds(DataModel& model, int count)
{
    for (int k = 0; k < count; ++k) {
        SearchEngine engine(&model);
        engine.setParameters(false, Qt::CaseInsensitive, false, false);
        model.prepareFind();
        const int n = engine.execSearch(QStringLiteral("W:"), false);
        model.setFindResult(n, QStringLiteral("W:"), QString());
    }
}

QString tst_FindDialogs::item(DataModel& model, int row, int number)
{
    tagDataItems record;
    model.clearItems(&record, PlainAccess);
    if (model.getRecord(row, &record) != 0)
        return QStringLiteral("<unread>");
    return record.item[number];
}

void tst_FindDialogs::buildsCommands_data()
{
    QTest::addColumn<QString>("value1");
    QTest::addColumn<int>("item1");
    QTest::addColumn<int>("logic1");
    QTest::addColumn<QString>("value2");
    QTest::addColumn<int>("item2");
    QTest::addColumn<int>("connector");
    QTest::addColumn<QString>("command");

    QTest::newRow("one") << "smith" << 1 << 0 << "" << 5 << 0 << "W:smith";
    QTest::newRow("or") << "smith" << 1 << 0 << "cancer" << 5 << 1 << "W:smith OR K:cancer";
    QTest::newRow("not") << "smith" << 1 << 0 << "cancer" << 5 << 2 << "W:smith NOT K:cancer";
    QTest::newRow("and all") << "smith" << 1 << 0 << "cancer" << 0 << 0 << "W:smith AND All:cancer";
    QTest::newRow("quoted") << "Smith (ed)" << 1 << 0 << "" << 0 << 0 << "W:\"Smith (ed)\"";
    QTest::newRow("quotation mark is text") << "\"a:b" << 1 << 0 << "" << 0 << 0
                                            << "W:\"\"\"a:b\"";
    QTest::newRow("connector word is text") << "war and peace" << 2 << 0 << "x" << 1 << 1
                                            << "Q:\"war and peace\" OR W:x";
    QTest::newRow("not equal") << "smith" << 1 << 4 << "" << 0 << 0 << "W!=smith";
    QTest::newRow("all items") << "smith" << 0 << 0 << "" << 0 << 0 << "All:smith";
    QTest::newRow("empty second value") << "smith" << 1 << 0 << "" << 5 << 1 << "W:smith";
}

void tst_FindDialogs::buildsCommands()
{
    QFETCH(QString, value1);
    QFETCH(int, item1);
    QFETCH(int, logic1);
    QFETCH(QString, value2);
    QFETCH(int, item2);
    QFETCH(int, connector);
    QFETCH(QString, command);
    DataModel model;
    QVERIFY(open(model, "build.ref", Rows));
    GuidedFindDialog dialog(&model);
    dialog.item1Box->setCurrentIndex(item1);
    dialog.logic1Box->setCurrentIndex(logic1);
    dialog.item2Box->setCurrentIndex(item2);
    dialog.command1Edit->setText(value1);
    dialog.moreCommand();
    dialog.command2Edit->setText(value2);
    QPushButton* buttons[] = { dialog.andButton, dialog.orButton, dialog.notButton };
    buttons[connector]->click();
    QVERIFY(buttons[connector]->isChecked());
    // The run stores the command it built when it finds something; the builder is checked
    // directly as well.
    static const char* const words[] = { "AND", "OR", "NOT" };
    const QString second = makeFindString(value2);
    QCOMPARE(dialog.setCommand(makeFindString(value1), second,
                 second.isEmpty() ? QString() : QLatin1String(words[connector])),
        command);
}

void tst_FindDialogs::guidedOptionRules()
{
    DataModel model;
    QVERIFY(open(model, "rules.ref", Rows));
    GuidedFindDialog dialog(&model);
    QVERIFY(!dialog.moreButton->isEnabled());
    QVERIFY(!dialog.focusBox->isEnabled());
    QCOMPARE(dialog.findTurnEdit->text(), QStringLiteral("1"));
    dialog.command1Edit->setText("x");
    QVERIFY(dialog.moreButton->isEnabled());
    dialog.logic1Box->setCurrentIndex(5);
    dialog.wordBox->setChecked(true);
    QCOMPARE(dialog.logic1Box->currentIndex(), 0);
    QVERIFY(!dialog.logic1Box->isEnabled() && !dialog.logic2Box->isEnabled());
    QVERIFY(!dialog.regularExpressionBox->isEnabled());
    dialog.wordBox->setChecked(false);
    QVERIFY(dialog.regularExpressionBox->isEnabled() && dialog.logic1Box->isEnabled());
    dialog.caseBox->setChecked(true);
    dialog.regularExpressionBox->setChecked(true);
    QVERIFY(!dialog.caseBox->isChecked() && !dialog.caseBox->isEnabled());
    QVERIFY(!dialog.wordBox->isEnabled() && !dialog.logic2Box->isEnabled());
}

void tst_FindDialogs::guidedRemembersRegularExpression()
{
    DataModel model;
    QVERIFY(open(model, "regex.ref", Rows));
    {
        GuidedFindDialog dialog(&model);
        dialog.command1Edit->setText("^smith");
        dialog.item1Box->setCurrentIndex(1);
        dialog.regularExpressionBox->setChecked(true);
        dialog.startFind();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(model.findResult(model.findTurn()), 3);
    }
    GuidedFindDialog again(&model);
    QVERIFY(again.regularExpressionBox->isChecked());
    QVERIFY(!again.logic1Box->isEnabled() && !again.logic2Box->isEnabled());
    QVERIFY(!again.caseBox->isEnabled() && !again.wordBox->isEnabled());
    QVERIFY(!again.focusBox->isChecked());
}

// A find whose pattern could not search some records to the end says how many.
void tst_FindDialogs::guidedTellsUnfinishedPattern()
{
    DataModel model;
    QVector<FindFixture::Row> rows = Rows;
    rows.append({ "Adams P", QString(40, u'a') + u'b', "2004", "d" });
    QVERIFY(open(model, "unsearched.ref", rows));
    {
        GuidedFindDialog dialog(&model);
        dialog.command1Edit->setText("^(a+)+$");
        dialog.item1Box->setCurrentIndex(2);
        dialog.regularExpressionBox->setChecked(true);
        dialog.startFind();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).kind, Messages::Warning);
    QCOMPARE(asked.at(0).text,
        QStringLiteral("1 records could not be searched to the end: the regular expression "
                       "needed too many steps on their text, and counted there as not "
                       "matching."));
    // An ordinary pattern says nothing more.
    asked.clear();
    {
        GuidedFindDialog dialog(&model);
        dialog.command1Edit->setText("^smith");
        dialog.item1Box->setCurrentIndex(1);
        dialog.regularExpressionBox->setChecked(true);
        dialog.startFind();
    }
    QVERIFY(asked.isEmpty());
    QCOMPARE(model.findResult(model.findTurn()), 3);
}

void tst_FindDialogs::emptyCommandKeepsDialogOpen()
{
    DataModel model;
    QVERIFY(open(model, "empty.ref", Rows));
    storeFinds(model, 16);
    const QString oldest = model.findCommand(1);
    const int serial = model.findResultNumber(1);
    {
        GuidedFindDialog dialog(&model);
        dialog.command1Edit->clear();
        dialog.moreCommand();
        dialog.command2Edit->setText("x");
        dialog.startFind();
        QCOMPARE(dialog.result(), 0);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.at(0).title, QStringLiteral("Find command is empty"));
        QCOMPARE(asked.at(0).text, QStringLiteral("Find command is not entered."));
    }
    {
        ComplexFindDialog dialog(&model);
        dialog.startFind();
        QCOMPARE(dialog.result(), 0);
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked.at(1).title, QStringLiteral("Find command is incomplete"));
    }
    // No room was made for a new result: the oldest is still there.
    QCOMPARE(model.findResultNumber(1), serial);
    QCOMPARE(model.findCommand(1), oldest);
}

void tst_FindDialogs::blankCommandReportsEngineMessage()
{
    DataModel model;
    QVERIFY(open(model, "blank.ref", Rows));
    ComplexFindDialog dialog(&model);
    dialog.commandBox->setEditText("   ");
    dialog.startFind();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Find command error"));
    QCOMPARE(asked.at(0).text, QStringLiteral("Find command is empty."));
    QCOMPARE(model.findTurn(), 0);
    QVERIFY(ComplexFindDialog::history().isEmpty());
}

void tst_FindDialogs::narrowedTextNamesShownResult()
{
    DataModel model;
    QVERIFY(open(model, "narrow.ref", Rows));
    storeFinds(model, 4);
    ComplexFindDialog dialog(&model);
    QCOMPARE(dialog.findTurnEdit->text(), QStringLiteral("5"));
    QVERIFY(dialog.focusBox->isEnabled());
    dialog.focusBox->setChecked(true);
    dialog.commandBox->setEditText("W:smith");
    dialog.startFind();
    QCOMPARE(model.findCommand(model.findTurn()), QStringLiteral("#4 AND (W:smith)"));

    // Narrowed from an older result that is shown: the text names that one.
    model.setShowTurn(2);
    GuidedFindDialog guided(&model);
    guided.focusBox->setChecked(true);
    guided.item1Box->setCurrentIndex(1);
    guided.command1Edit->setText("Jones");
    guided.startFind();
    QCOMPARE(model.findCommand(model.findTurn()), QStringLiteral("#2 AND (W:Jones)"));
    QCOMPARE(model.findResult(model.findTurn()), 1);
}

void tst_FindDialogs::wordSearchRefusesOrdering()
{
    DataModel model;
    QVERIFY(open(model, "word.ref", Rows));
    // Locked pickers do not stop a typed ordering in the command dialog.
    ComplexFindDialog complex(&model);
    complex.wordBox->setChecked(true);
    QVERIFY(!complex.logicBox->isEnabled());
    complex.commandBox->setEditText("Y>2000");
    complex.startFind();
    QCOMPARE(complex.result(), int(QDialog::Accepted));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).text,
        QStringLiteral("Comparison with regular expression (including word search) unacceptable."));
    QCOMPARE(model.findTurn(), 0);
}

void tst_FindDialogs::historyKeepsNewest()
{
    DataModel model;
    QVERIFY(open(model, "history.ref", Rows));
    QStringList expected;
    for (int k = 0; k < 18; ++k) {
        ComplexFindDialog dialog(&model);
        const QString command = k % 3 == 0 ? QStringLiteral("smith")
                                           : QStringLiteral("W:smith%1").arg(k % 2 ? "" : " ");
        dialog.commandBox->setEditText(command);
        dialog.startFind();
        expected << command;
    }
    // A command that finds nothing is not kept.
    {
        ComplexFindDialog dialog(&model);
        dialog.commandBox->setEditText("zzz");
        dialog.startFind();
    }
    expected = expected.mid(2);
    QCOMPARE(ComplexFindDialog::history(), expected);
    ComplexFindDialog dialog(&model);
    QCOMPARE(dialog.commandBox->count(), 16);
    QCOMPARE(dialog.commandBox->itemText(15), expected.last());
    QVERIFY(dialog.commandBox->currentText().isEmpty());
}

void tst_FindDialogs::disabledNarrowingCountsAsOff()
{
    DataModel model;
    QVERIFY(open(model, "disabled.ref", Rows));
    storeFinds(model, 1);
    {
        ComplexFindDialog dialog(&model);
        dialog.focusBox->setChecked(true);
        dialog.commandBox->setEditText("W:Jones");
        dialog.startFind();
        QCOMPARE(model.findResult(model.findTurn()), 1);
    }
    model.clearSearch();
    {
        ComplexFindDialog dialog(&model);
        QVERIFY(!dialog.focusBox->isEnabled());
        QVERIFY(!dialog.focusBox->isChecked());
        dialog.commandBox->setEditText("W:smith");
        dialog.startFind();
        QCOMPARE(model.findTurn(), 1);
        QCOMPARE(model.findResult(1), 4);
        QCOMPARE(model.findCommand(1), QStringLiteral("W:smith"));
    }
    storeFinds(model, 1);
    // The remembered state came through the disabled dialog unchanged.
    ComplexFindDialog dialog(&model);
    QVERIFY(dialog.focusBox->isChecked());
}

void tst_FindDialogs::commandPickersInsertAtCursor()
{
    DataModel model;
    QVERIFY(open(model, "insert.ref", Rows));
    ComplexFindDialog dialog(&model);
    dialog.commandBox->setEditText("smith");
    dialog.commandBox->lineEdit()->setCursorPosition(0);
    dialog.itemBox->setCurrentIndex(1);
    dialog.itemSelected();
    dialog.logicBox->setCurrentIndex(4);
    dialog.logicSelected();
    QCOMPARE(dialog.commandBox->currentText(), QStringLiteral("W!=smith"));
    dialog.commandBox->lineEdit()->setCursorPosition(0);
    dialog.itemBox->setCurrentIndex(0);
    dialog.itemSelected();
    QCOMPARE(dialog.commandBox->currentText(), QStringLiteral("AllW!=smith"));
}

void tst_FindDialogs::replaceInSelectedRecords()
{
    DataModel model;
    QVERIFY(open(model, "selected.ref", twelveRows()));
    for (int row : { 2, 5, 9, 11 })
        model.select(row);
    ReplaceDialog dialog(&model);
    QVERIFY(dialog.selectOnlyBox->isEnabled() && dialog.selectOnlyBox->isChecked());
    dialog.itemBox->setCurrentIndex(0);
    dialog.commandEdit->setText("Smith");
    dialog.replaceEdit->setText("Smyth");
    dialog.startFind();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).kind, Messages::Question);
    QCOMPARE(asked.at(0).title, QStringLiteral("Replace strings in ") + model.itemHeader(1));
    QCOMPARE(asked.at(0).text,
        QStringLiteral("10 records found.\n3 records found in selected records.\n"
                       "Start replacing [Smith] with [Smyth]?"));
    QCOMPARE(asked.at(0).defaultButton, QMessageBox::No);
    QCOMPARE(model.findTurn(), 1);
    QCOMPARE(model.findResult(1), 10);
    QVERIFY(model.highlighterPattern(1).isEmpty());
    for (int row = 1; row <= 12; ++row) {
        const bool changed = row == 2 || row == 5 || row == 9;
        QCOMPARE(item(model, row, 1).startsWith("Smyth"), changed);
    }
    QCOMPARE(Settings().read("find", "replaceSelectedOnly", false).toBool(), true);
}

void tst_FindDialogs::replaceWithNoSelectedTarget()
{
    DataModel model;
    QVERIFY(open(model, "noselected.ref", twelveRows()));
    model.select(12);
    {
        ReplaceDialog dialog(&model);
        dialog.commandEdit->setText("Smith");
        dialog.replaceEdit->setText("Smyth");
        dialog.startFind();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Replacing strings in the records"));
    QCOMPARE(asked.at(0).text, QStringLiteral("No record as the target of replacement was found."));
    QCOMPARE(model.findTurn(), 0);
    // The next find counts only its own records.
    ComplexFindDialog find(&model);
    find.commandBox->setEditText("W:Jones");
    find.startFind();
    QCOMPARE(model.findResult(1), 2);
    QCOMPARE(FindFixture::marked(model), (QList<int> { 11, 12 }));
}

void tst_FindDialogs::replaceAnsweredNo()
{
    DataModel model;
    QVERIFY(open(model, "no.ref", Rows));
    const QByteArray before = TestSupport::readAll(folder->filePath("no.ref"));
    answer = QMessageBox::No;
    ReplaceDialog dialog(&model);
    QVERIFY(!dialog.selectOnlyBox->isEnabled());
    dialog.commandEdit->setText("Smith");
    dialog.replaceEdit->setText("Smyth");
    dialog.startFind();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(TestSupport::readAll(folder->filePath("no.ref")), before);
    QCOMPARE(model.findTurn(), 1);
    QCOMPARE(model.findResult(1), 4);
    QCOMPARE(asked.at(0).text.section('\n', 0, 0), QStringLiteral("4 records found."));
    QCOMPARE(Settings().read("find", "replaceSelectedOnly", QStringLiteral("unset")).toString(),
        QStringLiteral("unset"));
}

// A pattern that needs too many steps on an item leaves that record unchanged, and says so.
void tst_FindDialogs::replaceTellsUnfinishedPattern()
{
    DataModel model;
    const QString title = QStringLiteral("x ") + QString(40, u'a') + QStringLiteral(" x");
    QVERIFY(open(model, "unfinished.ref", { { "Smith J", title, "2001", "a" } }));
    const QByteArray before = TestSupport::readAll(folder->filePath("unfinished.ref"));
    ReplaceDialog dialog(&model);
    dialog.itemBox->setCurrentIndex(1);
    dialog.regularExpressionBox->setChecked(true);
    dialog.commandEdit->setText("x|(a+)+b");
    dialog.replaceEdit->setText("y");
    dialog.startFind();
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked.at(1).kind, Messages::Warning);
    QCOMPARE(asked.at(1).text,
        QStringLiteral("1 records were left unchanged: the regular expression needed too many "
                       "steps on their text."));
    QCOMPARE(TestSupport::readAll(folder->filePath("unfinished.ref")), before);
}

void tst_FindDialogs::replaceDeletesAndQuotes()
{
    DataModel model;
    QVERIFY(open(model, "quotes.ref", Rows));
    {
        ReplaceDialog dialog(&model);
        dialog.commandEdit->setText("Smith (ed)");
        dialog.replaceEdit->setText("Smith J (ed)");
        dialog.startFind();
    }
    QCOMPARE(asked.at(0).text.section('\n', 1),
        QStringLiteral("Start replacing [Smith (ed)] with [Smith J (ed)]?"));
    QCOMPARE(item(model, 5, 1), QStringLiteral("Smith J (ed)"));
    {
        ReplaceDialog dialog(&model);
        dialog.itemBox->setCurrentIndex(1);
        dialog.commandEdit->setText(" growth");
        dialog.startFind();
    }
    // The blank typed before the word is part of what is replaced.
    QCOMPARE(item(model, 1, 2), QStringLiteral("Cell"));
    QCOMPARE(item(model, 3, 2), QStringLiteral("Growth factors"));
    // An empty find string ends the dialog without a word.
    ReplaceDialog dialog(&model);
    const int questions = asked.size();
    dialog.startFind();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(asked.size(), questions);
}

namespace
{

const QVector<FindFixture::Row> LiteralRows = {
    { "Smith, J; Jones, K", "The <i>in vivo</i> \"study\" of war and peace", "2001", "a" },
    { "Brown, A", "Results p<0.05 and a=b in the other therapy", "2002", "b" },
    { "Lee, C", "a && b or the rest", "2003", "c" },
    // A tag typed into the title, stored so that it shows as typed.
    { "Kim, D", "Peace and war <i<i></i>>", "2004", "d" },
};

} // namespace

namespace
{

void literalValues()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QList<int>>("found");
    QTest::addColumn<QStringList>("after"); // the item in records 1 to 4 after replacing

    const QStringList titles = { LiteralRows[0].title, LiteralRows[1].title, LiteralRows[2].title,
        LiteralRows[3].title };
    auto changed = [&titles](int row, const QString& text) {
        QStringList result = titles;
        result[row - 1] = text;
        return result;
    };
    // A value that reads as a tag finds the tag a user typed, never the effect a user sees.
    QTest::newRow("tag") << "<i>" << 2 << "" << QList<int> { 4 } << changed(4, "Peace and war ");
    QTest::newRow("smaller than") << "p<0.05" << 2 << "p < 0.05" << QList<int> { 2 }
                                  << changed(2, "Results p < 0.05 and a=b in the other therapy");
    QTest::newRow("equal sign") << "a=b" << 2 << "a = b" << QList<int> { 2 }
                                << changed(2, "Results p<0.05 and a = b in the other therapy");
    QTest::newRow("quotation marks") << "\"study\"" << 2 << "study" << QList<int> { 1 }
                                     << changed(1, "The <i>in vivo</i> study of war and peace");
    QTest::newRow("connector word inside") << "war and peace" << 2 << "W&P" << QList<int> { 1 }
                                           << changed(1, "The <i>in vivo</i> \"study\" of W&P");
    QTest::newRow("connector word alone")
        << " and " << 2 << " & " << QList<int> { 1, 2, 4 }
        << QStringList { "The <i>in vivo</i> \"study\" of war & peace",
               "Results p<0.05 & a=b in the other therapy", titles[2],
               "Peace & war <i<i></i>>" };
    QTest::newRow("connector symbols") << "a && b" << 2 << "a & b" << QList<int> { 3 }
                                       << changed(3, "a & b or the rest");
    QTest::newRow("blank at the end") << ", " << 1 << "," << QList<int> { 1, 2, 3, 4 }
                                      << QStringList { "Smith,J; Jones,K", "Brown,A", "Lee,C",
                                             "Kim,D" };
    QTest::newRow("blanks around a word")
        << " the " << 2 << " a " << QList<int> { 2, 3 }
        << QStringList { titles[0], "Results p<0.05 and a=b in a other therapy", "a && b or a rest",
               titles[3] };
}

} // namespace

void tst_FindDialogs::guidedFindsLiteralValue_data()
{
    literalValues();
}

void tst_FindDialogs::replaceLiteralValue_data()
{
    literalValues();
}

// A typed value is looked for as it stands: nothing in it is read as an operator, a
// connector or a group, and blanks at its ends count.
void tst_FindDialogs::guidedFindsLiteralValue()
{
    QFETCH(QString, value);
    QFETCH(int, item);
    QFETCH(QList<int>, found);
    DataModel model;
    QVERIFY(open(model, "literal.ref", LiteralRows));
    GuidedFindDialog dialog(&model);
    dialog.item1Box->setCurrentIndex(item);
    dialog.caseBox->setChecked(true);
    dialog.command1Edit->setText(value);
    dialog.startFind();
    QVERIFY2(asked.isEmpty(), asked.isEmpty() ? "" : qPrintable(asked.at(0).text));
    QCOMPARE(model.findTurn(), 1);
    QCOMPARE(model.findResult(1), int(found.size()));
    QCOMPARE(FindFixture::marked(model), found);
}

void tst_FindDialogs::replaceLiteralValue()
{
    QFETCH(QString, value);
    QFETCH(int, item);
    QFETCH(QString, replacement);
    QFETCH(QList<int>, found);
    QFETCH(QStringList, after);
    DataModel model;
    QVERIFY(open(model, "literal.ref", LiteralRows));
    {
        ReplaceDialog dialog(&model);
        dialog.itemBox->setCurrentIndex(item - 1);
        dialog.commandEdit->setText(value);
        dialog.replaceEdit->setText(replacement);
        dialog.startFind();
    }
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).kind, Messages::Question);
    // The question shows exactly what is replaced.
    QCOMPARE(asked.at(0).text,
        QStringLiteral("%1 records found.\nStart replacing [").arg(found.size()) + value
            + QStringLiteral("] with [") + replacement + QStringLiteral("]?"));
    QStringList texts;
    for (int row = 1; row <= 4; ++row)
        texts << this->item(model, row, item);
    QCOMPARE(texts, after);
}

// A find whose pattern could not search some records to the end keeps that count with the
// stored result, and the list of stored results shows it.
void tst_FindDialogs::storedResultKeepsUnsearched()
{
    DataModel model;
    QVector<FindFixture::Row> rows = Rows;
    rows.append({ "Adams P", QString(40, u'a') + u'b', "2004", "d" });
    QVERIFY(open(model, "unsearched.ref", rows));
    {
        GuidedFindDialog dialog(&model);
        dialog.command1Edit->setText("^(a+)+$|^Cell");
        dialog.item1Box->setCurrentIndex(2);
        dialog.regularExpressionBox->setChecked(true);
        dialog.startFind();
    }
    QCOMPARE(model.findTurn(), 1);
    QCOMPARE(model.findResult(1), 1);
    QCOMPARE(model.findUnsearched(1), 1);
    {
        ComplexFindDialog dialog(&model);
        dialog.commandBox->setEditText("W:smith");
        dialog.startFind();
    }
    QCOMPARE(model.findUnsearched(2), 0);
    ShowFoundDialog shown(&model);
    QCOMPARE(StoredListTable::text(shown.tableWidget, 0, 1), QStringLiteral("1 (1 not searched)"));
    QVERIFY(shown.tableWidget->item(0, 1)->toolTip().startsWith(
        QStringLiteral("1 records could not be searched to the end")));
    QCOMPARE(StoredListTable::text(shown.tableWidget, 1, 1), QStringLiteral("4"));
    // A combination may miss the records either result could not search, and says so.
    CombineFindDialog combine(&model);
    QCOMPARE(StoredListTable::text(combine.tableWidget, 0, 1), QStringLiteral("1 (1 not searched)"));
    combine.search1Edit->setText("1");
    combine.search2Edit->setText("2");
    combine.orButton->click();
    combine.okButton->click();
    QCOMPARE(model.findTurn(), 3);
    QCOMPARE(model.findUnsearched(3), 1);
}

void tst_FindDialogs::replaceKeepsIndex()
{
    DataModel model;
    QVERIFY(open(model, "index.ref", Rows));
    ReplaceDialog dialog(&model);
    dialog.itemBox->setCurrentIndex(4);
    dialog.commandEdit->setText("cancer");
    dialog.replaceEdit->setText("neoplasm");
    dialog.startFind();
    QCOMPARE(item(model, 3, 5), QStringLiteral("growth; neoplasm"));
    QCOMPARE(FindFixture::indexDump(model), FindFixture::rebuiltIndex(model));
}

void tst_FindDialogs::replaceStoppedAtChosenRecord_data()
{
    QTest::addColumn<int>("stopAt"); // records looked at when Cancel is pressed; -1 never
    QTest::newRow("after the first record") << 1;
    QTest::newRow("inside the run") << 17;
    QTest::newRow("before the last record") << 39;
    QTest::newRow("not stopped") << -1;
}

// Replace over many records shows its progress and stops at Cancel between two records:
// every record is whole, old or new, and the message counts what changed.
void tst_FindDialogs::replaceStoppedAtChosenRecord()
{
    QFETCH(int, stopAt);
    const int count = 40;
    QVector<FindFixture::Row> rows;
    for (int k = 1; k <= count; ++k)
        rows.append({ QStringLiteral("Smith J"), QStringLiteral("eel %1 e").arg(k),
            QStringLiteral("2001"), QStringLiteral("key") });
    DataModel model;
    QVERIFY(open(model, "stopped.ref", rows));
    bool shown = false;
    LongCommand::setShowDelay(0);
    LongCommand::setEventPeriod(0);
    LongCommand::setShownHandler([&shown, stopAt](QProgressDialog* progress) {
        shown = true;
        QCOMPARE(progress->labelText(), QStringLiteral("Replacing strings in the records..."));
        auto* bar = progress->findChild<QProgressBar*>();
        QVERIFY(bar != nullptr);
        // Shown before the record chosen to stop at.
        QVERIFY(stopAt < 0 || bar->value() <= stopAt);
        const auto press = [progress, stopAt](int done) {
            if (done == stopAt)
                progress->cancel();
        };
        press(bar->value());
        QObject::connect(bar, &QProgressBar::valueChanged, progress, press);
    });
    {
        ReplaceDialog dialog(&model);
        dialog.itemBox->setCurrentIndex(1);
        dialog.commandEdit->setText("e");
        dialog.replaceEdit->setText("E");
        dialog.startFind();
    }
    LongCommand::setShownHandler(nullptr);
    LongCommand::setShowDelay(100);
    LongCommand::setEventPeriod(20);
    QVERIFY(shown);
    const int changed = stopAt < 0 ? count : stopAt;
    // A fresh reader of the files sees each record whole: old or new, never a mix.
    DataModel reader;
    reader.setDatabaseFileNames(folder->filePath("stopped.ref"));
    QCOMPARE(reader.openDatabase(QIODevice::ReadOnly), 0);
    reader.initializeDatabase();
    for (int row = 1; row <= count; ++row) {
        const QString title = item(reader, row, 2);
        QCOMPARE(title,
            row <= changed ? QStringLiteral("EEl %1 E").arg(row)
                           : QStringLiteral("eel %1 e").arg(row));
    }
    QCOMPARE(asked.first().kind, Messages::Question);
    if (stopAt < 0) {
        QCOMPARE(asked.size(), 1);
        return;
    }
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked.at(1).kind, Messages::Warning);
    QCOMPARE(asked.at(1).text,
        QStringLiteral("The replacement was stopped: %1 records were changed; %2 records were "
                       "not reached and are unchanged.")
            .arg(changed)
            .arg(count - changed));
}

void tst_FindDialogs::replaceConstruction()
{
    DataModel model;
    QVERIFY(open(model, "construct.ref", Rows));
    ReplaceDialog dialog(&model);
    QCOMPARE(dialog.findTurnEdit->text(), QStringLiteral("1"));
    QVERIFY(!dialog.focusBox->isEnabled());
    QVERIFY(dialog.caseBox->isChecked() && !dialog.caseBox->isEnabled());
    QCOMPARE(dialog.itemBox->count(), 12);
    QCOMPARE(dialog.itemBox->itemText(0), model.itemHeader(1));
    QCOMPARE(dialog.itemBox->itemText(11), model.itemHeader(12));
    // The group is offered: it is replaced by name.
    auto* items = qobject_cast<QStandardItemModel*>(dialog.itemBox->model());
    QVERIFY(items != nullptr);
    QVERIFY(items->item(7)->isEnabled());
    dialog.regularExpressionBox->setChecked(true);
    QVERIFY(!dialog.wordBox->isEnabled());
    dialog.commandEdit->setText("x");
    dialog.startFind();
    ReplaceDialog again(&model);
    QVERIFY(again.regularExpressionBox->isChecked());
    QVERIFY(!again.wordBox->isEnabled() && !again.wordBox->isChecked());
    QVERIFY(!again.focusBox->isChecked());
}

// The group is replaced by name, as the find matched it: a text that names no group leaves
// the records in their group and says so; another group's name moves them there.
void tst_FindDialogs::replaceInGroup()
{
    DataModel model;
    QVERIFY(open(model, "group.ref", Rows));
    for (const int row : { 2, 4 }) {
        tagDataItems record;
        model.clearItems(&record, PlainAccess);
        QCOMPARE(model.getRecord(row, &record), 0);
        record.item[8] = QStringLiteral("ER");
        record.modifiedItems = 1 << 8;
        QVERIFY(model.putRecord(row, &record) >= 0);
    }
    const QByteArray before = TestSupport::readAll(folder->filePath("group.ref"));
    {
        ReplaceDialog dialog(&model);
        dialog.itemBox->setCurrentIndex(7);
        dialog.commandEdit->setText("R");
        dialog.replaceEdit->setText("X");
        dialog.startFind();
    }
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked.at(0).text, QStringLiteral("2 records found.\nStart replacing [R] with [X]?"));
    QCOMPARE(asked.at(1).kind, Messages::Warning);
    QCOMPARE(asked.at(1).text,
        QStringLiteral("2 records were left unchanged: the new text in %1 would not be the name "
                       "of a group.")
            .arg(model.itemHeader(8)));
    QCOMPARE(TestSupport::readAll(folder->filePath("group.ref")), before);
    {
        ReplaceDialog dialog(&model);
        dialog.itemBox->setCurrentIndex(7);
        dialog.commandEdit->setText("Review");
        dialog.replaceEdit->setText("Book");
        dialog.startFind();
    }
    QCOMPARE(asked.size(), 3);
    QCOMPARE(asked.at(2).text.section('\n', 0, 0), QStringLiteral("2 records found."));
    for (int row = 1; row <= 5; ++row)
        QCOMPARE(item(model, row, 8), row == 2 || row == 4 ? "EB" : "EJ");
}

void tst_FindDialogs::findLoopRemembersDialog()
{
    DataModel model;
    QVERIFY(open(model, "loop.ref", Rows));
    model.closeDatabase();
    QString path = folder->filePath("loop.ref");
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    QStringList shown;
    DialogRunner::setRunner([&shown](QDialog& dialog) {
        if (auto* guided = qobject_cast<GuidedFindDialog*>(&dialog)) {
            shown << "guided";
            guided->changeDialog();
        } else if (auto* complex = qobject_cast<ComplexFindDialog*>(&dialog)) {
            shown << "complex";
            complex->commandBox->setEditText("W:Jones");
            complex->startFind();
        }
        return dialog.result();
    });
    window.find();
    QCOMPARE(shown, (QStringList { "guided", "complex" }));
    QCOMPARE(Settings().read("find", "showGuidedDialog", true).toBool(), false);
    QCOMPARE(window.recordModel()->findResult(1), 1);
    window.find();
    QCOMPARE(shown.last(), QStringLiteral("complex"));
    QCOMPARE(shown.size(), 3);
}

void tst_FindDialogs::locateReturnsRawText()
{
    LocatePatternDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Locate keyword pattern in this record"));
    QVERIFY(dialog.command().isEmpty());
    dialog.commandEdit->setText("  a(b  ");
    dialog.okButton->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.command(), QStringLiteral("  a(b  "));
}

VORN_TEST_MAIN(tst_FindDialogs)
#include "tst_finddialogs.moc"
