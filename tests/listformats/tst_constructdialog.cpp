/*
 * Drives a ConstructDialog through its own widgets and checks both directions of its work.
 * startConstruct splits a command string into rows of sequenceWidget, the buttons add and remove
 * rows, Construct writes the rows back into commandEdit, and OK settles what command() returns.
 * Message boxes go to a MessageLog, which records each one and answers from a queue, so no test
 * waits for a user. The tests share one DataModel and that log, while each test makes its dialogs
 * afresh and calls startConstruct before it touches their lists.
 */
#include "constructdialog.h"
#include "formatfixture.h"
#include "testsupport.h"

#include <QKeyEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

namespace
{

// Row texts from top to bottom, so a comparison with a QStringList checks order, duplicates and
// count at once. An empty widget gives an empty list.
QStringList rows(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// The number each row carries under Qt::UserRole, from top to bottom. A row without one reads as
// 0, because toInt on an invalid QVariant gives 0, so a 0 alone does not prove that a mark was
// set.
QList<int> marks(const QListWidget* list)
{
    QList<int> values;
    for (int i = 0; i < list->count(); ++i)
        values << list->item(i)->data(Qt::UserRole).toInt();
    return values;
}

} // namespace

class tst_ConstructDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sourceLists();
    // QtTest runs a slot ending in _data once to fill a table, then runs the slot of the same name
    // for each row of it, with init and cleanup around every run.
    void startingCommands_data();
    void startingCommands();
    void refusedCommands_data();
    void refusedCommands();
    void addAndRemove();
    void droppedRowsTakeTheirMark();
    void loneTagAtConstruct();
    void okResults_data();
    void okResults();
    void faultySequenceAtOkStaysOpen();
    void hugeCommand();
    void literalWithClosingBrace_data();
    void literalWithClosingBrace();
    void literalKeepsItsCharacters_data();
    void literalKeepsItsCharacters();

private:
    // A member, so that the directory lasts through all tests; QTemporaryDir deletes it when it is
    // destroyed.
    QTemporaryDir folder;
    // Null until initTestCase makes it; owned by the test object through QObject parentage, so no
    // test deletes it.
    DataModel* model = nullptr;
    // The installed handler holds a pointer to this log, so the log has to live as long as the
    // handler is set.
    FormatFixture::MessageLog messages;
};

// Settings are pointed at the temporary folder before the model is made. QVERIFY returns at once
// on failure, and QtTest then runs none of the tests, so they do not meet a null model.
void tst_ConstructDialog::initTestCase()
{
    QVERIFY(folder.isValid());
    ModelFixture::setUpProgram();
    QVERIFY(ModelFixture::useSettingsIn(folder));
    model = new DataModel(this);
}

// install() empties the recorded requests but not the queued answers, so those are cleared here.
// Otherwise an answer one test queued and did not use would go to the first box of the next.
void tst_ConstructDialog::init()
{
    messages.answers.clear();
    messages.install();
}

// Runs after a failed test too, so the handler, which points into messages, does not stay set
// between tests.
void tst_ConstructDialog::cleanup()
{
    Messages::setHandler(nullptr);
}

// The three source lists fill only in startConstruct, and an empty command is enough for that.
// Source rows are a key, a tab and a label. Other tests pick these rows by number, so a new or
// moved entry shifts their choices as well as the counts here.
void tst_ConstructDialog::sourceLists()
{
    ConstructDialog dialog;
    QVERIFY(rows(dialog.itemWidget).isEmpty());
    QString command;
    QCOMPARE(dialog.startConstruct(model, command), 0);
    const QStringList items = rows(dialog.itemWidget);
    QCOMPARE(items.size(), 27);
    QCOMPARE(items.first(), QStringLiteral("D\tDate"));
    QCOMPARE(items.at(13), QStringLiteral("A\tAuthor(s)"));
    QCOMPARE(items.at(22), QStringLiteral("@\tDOI"));
    QCOMPARE(items.at(25), QStringLiteral("%\tNumber"));
    QCOMPARE(items.last(), QStringLiteral("#\tID"));
    QCOMPARE(rows(dialog.symbolWidget).size(), 21);
    QCOMPARE(rows(dialog.symbolWidget).at(7), QStringLiteral("\"\tquataion"));
    QCOMPARE(rows(dialog.tagWidget).size(), 11);
    QCOMPARE(rows(dialog.tagWidget).at(6), QStringLiteral("</b>\tbold end"));
    QCOMPARE(dialog.itemWidget->currentRow(), 0);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Reconstruct string for format command"));
    QCOMPARE(dialog.formatTab->tabToolTip(3), QStringLiteral("User defined"));
}

// Each row gives a command, the rows it splits into, and the text Construct makes of them. The
// last differs from the first where the dialog settles on one spelling: a becomes A, <B> becomes
// <b>, and \n becomes <br>.
void tst_ConstructDialog::startingCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("sequence");
    QTest::addColumn<QString>("rebuilt");
    // Eleven rows, 0 to 10, with the line break at row 10; okResults uses the same command and
    // removes that row by its number.
    QTest::newRow("standard") << "A: T. S,Y.<br>"
                              << QStringList { "A\tAuthor(s)", ":\tcolon", " \tspace", "T\tTitle",
                                     ".\tperiod", " \tspace", "S\tSource", ",\tcomma", "Y\tYear",
                                     ".\tperiod", "<br>\tline break" }
                              << "A: T. S,Y.<br>";
    QTest::newRow("lower case") << "a" << QStringList { "A\tAuthor(s)" } << "A";
    QTest::newRow("number and ID") << "%#" << QStringList { "%\tNumber", "#\tID" } << "%#";
    // A literal is one row with its braces and without a label, while a space outside braces is a
    // row of its own.
    QTest::newRow("literal keeps braces")
        << "A. {In:} E{\uFF0C}{editors.} B"
        << QStringList { "A\tAuthor(s)", ".\tperiod", " \tspace", "{In:}", " \tspace",
               "E\tEditor(s)", "{\uFF0C}", "{editors.}", " \tspace", "B\tBook Title" }
        << "A. {In:} E{\uFF0C}{editors.} B";
    QTest::newRow("tags") << "<B>J</b><sup>V</sup>"
                          << QStringList { "<b>\tbold start", "J\tJournal", "</b>\tbold end",
                                 "<sup>\tsuperscript start", "V\tVolume",
                                 "</sup>\tsuperscript end" }
                          << "<b>J</b><sup>V</sup>";
    // The doubled backslashes make these the two characters backslash and t, or backslash and n,
    // not control characters. The first stays a bare row without a label; the second turns into
    // the line break row.
    QTest::newRow("escapes") << "A\\tT\\n"
                             << QStringList { "A\tAuthor(s)", "\\t", "T\tTitle",
                                    "<br>\tline break" }
                             << "A\\tT<br>";
    // Here the tab is a real one inside the literal. The row text then holds a tab that does not
    // divide key from label, and Construct must not cut the text there.
    QTest::newRow("literal with a tab") << "A: {In:\tsee} T"
                                        << QStringList { "A\tAuthor(s)", ":\tcolon", " \tspace",
                                               "{In:\tsee}", " \tspace", "T\tTitle" }
                                        << "A: {In:\tsee} T";
    QTest::newRow("empty") << "" << QStringList() << "";
}

// The command field shows the command just as given until Construct is pressed, and only then the
// rebuilt spelling. No message may appear on the way.
void tst_ConstructDialog::startingCommands()
{
    QFETCH(QString, command);
    QFETCH(QStringList, sequence);
    QFETCH(QString, rebuilt);
    ConstructDialog dialog;
    QCOMPARE(dialog.startConstruct(model, command), 0);
    QCOMPARE(rows(dialog.sequenceWidget), sequence);
    QCOMPARE(dialog.commandEdit->text(), command);
    dialog.constructButton->click();
    QCOMPARE(dialog.commandEdit->text(), rebuilt);
    QVERIFY(messages.requests.isEmpty());
    // OK straight away returns the starting command without a question.
    ConstructDialog again;
    QCOMPARE(again.startConstruct(model, command), 0);
    again.okButton->click();
    QCOMPARE(again.result(), int(QDialog::Accepted));
    QCOMPARE(again.command(), command == rebuilt ? command : command);
    QVERIFY(messages.requests.isEmpty());
}

// Each command has one fault and is expected to bring up one message. Positions in the text count
// from 1: in A$T the $ has index 1 and is reported at position 2.
void tst_ConstructDialog::refusedCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown symbol")
        << "A$T"
        << "The symbol \"$\" (U+0024) at position 2 is not usable here.";
    QTest::newRow("open brace")
        << "A{In"
        << "String does not have appropriate form (String shoule be given in {.....}).";
    QTest::newRow("empty braces") << "A{}"
                                  << "String is emply (Nothing within {.....}).";
    QTest::newRow("empty tag") << "A<>"
                               << "Unbalanced tag (Empty string in <....>).";
    // The tags do form a pair, so this is refused for the name alone.
    QTest::newRow("unknown tag") << "<x>A</x>"
                                 << "Wrong tag (Defined tag is not valid).";
    QTest::newRow("open tag") << "<b>A"
                              << "The taggs are not balanced (Tags should be used as a pair).";
    // Both tags are opened and closed once, yet </b> arrives while <i> is the innermost open one.
    // Balance therefore means proper nesting, not equal numbers.
    QTest::newRow("crossed tags") << "<b><i>A</b></i>"
                                  << "The taggs are not balanced (Tags should be used as a pair).";
}

// A refused command returns -1 and leaves the dialog unfilled: not only the sequence but the
// source list of items is empty too, unlike after a return of 0.
void tst_ConstructDialog::refusedCommands()
{
    QFETCH(QString, command);
    QFETCH(QString, message);
    ConstructDialog dialog;
    QCOMPARE(dialog.startConstruct(model, command), -1);
    QCOMPARE(messages.requests.size(), 1);
    QCOMPARE(messages.requests.at(0).title, QStringLiteral("Error in format command"));
    QCOMPARE(messages.requests.at(0).text, message);
    QCOMPARE(dialog.sequenceWidget->count(), 0);
    QCOMPARE(dialog.itemWidget->count(), 0);
}

// The add button takes from the tab in front: 0 items, 1 symbols, 2 tags, 3 the free literal. Each
// tab is therefore brought forward before its row is chosen.
void tst_ConstructDialog::addAndRemove()
{
    ConstructDialog dialog;
    QString command = QStringLiteral("A");
    QCOMPARE(dialog.startConstruct(model, command), 0);
    dialog.itemWidget->setCurrentRow(15);
    dialog.addButton->click();
    dialog.formatTab->setCurrentIndex(1);
    dialog.symbolWidget->setCurrentRow(1);
    dialog.addButton->click();
    dialog.formatTab->setCurrentIndex(2);
    dialog.tagWidget->setCurrentRow(2);
    dialog.addButton->click();
    dialog.tagWidget->setCurrentRow(7);
    dialog.addButton->click();
    dialog.formatTab->setCurrentIndex(3);
    dialog.stringEdit->setPlainText(QStringLiteral("In:"));
    dialog.addButton->click();
    // The field empties once its text is taken, which makes the next click an attempt to add an
    // empty literal.
    QCOMPARE(dialog.stringEdit->toPlainText(), QString());
    // An empty literal adds no row.
    dialog.addButton->click();
    QCOMPARE(rows(dialog.sequenceWidget),
        (QStringList { "A\tAuthor(s)", "T\tTitle", ".\tperiod", "<i>\titalic start",
            "</i>\titalic end", "{In:}" }));
    // Lined up with the rows above: the two items carry 0, the period 1, <i> 130, </i> 258 and the
    // literal 3. The row added last is also the current one.
    QCOMPARE(marks(dialog.sequenceWidget), (QList<int> { 0, 0, 1, 130, 258, 3 }));
    QCOMPARE(dialog.sequenceWidget->currentRow(), 5);
    dialog.constructButton->click();
    QCOMPARE(dialog.commandEdit->text(), QStringLiteral("AT.<i></i>{In:}"));

    // Delete removes the current row; so does the left arrow.
    dialog.sequenceWidget->setCurrentRow(1);
    // The key goes to the dialog, not to the list, so the dialog itself has to act on it. Row 1
    // (T) goes first, then row 0 (A), which leaves the period on top.
    QTest::keyClick(&dialog, Qt::Key_Delete);
    dialog.sequenceWidget->setCurrentRow(0);
    dialog.removeButton->click();
    QCOMPARE(rows(dialog.sequenceWidget).first(), QStringLiteral(".\tperiod"));
    dialog.constructButton->click();
    QCOMPARE(dialog.commandEdit->text(), QStringLiteral(".<i></i>{In:}"));
}

// Rows inserted with text alone must get their mark from the dialog, which has only that text to
// go by. A missing mark reads as 0, so the proof lies in the 131 of <u> and the 1 of the
// semicolon, not in the 0 of J.
void tst_ConstructDialog::droppedRowsTakeTheirMark()
{
    ConstructDialog dialog;
    QString command;
    QCOMPARE(dialog.startConstruct(model, command), 0);
    // A drop inserts the bare display text of the dragged row.
    dialog.sequenceWidget->insertItem(0, QStringLiteral("J\tJournal"));
    // Inserting at 0 puts <u> above J, and the semicolon at 2 goes below both. The order is <u>,
    // J, ; with the tag still open, so the first Construct is refused.
    dialog.sequenceWidget->insertItem(0, QStringLiteral("<u>\tunderline start"));
    dialog.sequenceWidget->insertItem(2, QStringLiteral(";\tsemicolon"));
    QCOMPARE(marks(dialog.sequenceWidget), (QList<int> { 131, 0, 1 }));
    dialog.constructButton->click();
    QCOMPARE(messages.texts(),
        QStringList {
            QStringLiteral("The taggs are not balanced (Tags should be used as a pair).") });
    // Row 2 lies between J and the semicolon, so the closing tag ends the underline before it.
    dialog.sequenceWidget->insertItem(2, QStringLiteral("</u>\tunderline end"));
    dialog.constructButton->click();
    QCOMPARE(dialog.commandEdit->text(), QStringLiteral("<u>J</u>;"));
}

// When Construct refuses the sequence, the command field keeps its earlier text instead of a
// partly built command.
void tst_ConstructDialog::loneTagAtConstruct()
{
    ConstructDialog dialog;
    QString command = QStringLiteral("A: T");
    QCOMPARE(dialog.startConstruct(model, command), 0);
    dialog.formatTab->setCurrentIndex(2);
    dialog.tagWidget->setCurrentRow(1);
    dialog.addButton->click();
    dialog.constructButton->click();
    QCOMPARE(messages.texts(),
        QStringList {
            QStringLiteral("The taggs are not balanced (Tags should be used as a pair).") });
    QCOMPARE(dialog.commandEdit->text(), QStringLiteral("A: T"));
}

// What OK returns, by what was done before it. An answer of 0 means that none is queued, and
// questions says how many boxes may appear. An edited sequence brings the question only if it was
// neither constructed nor overruled by typed text.
void tst_ConstructDialog::okResults_data()
{
    QTest::addColumn<bool>("removeRow");
    QTest::addColumn<bool>("construct");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("questions");
    const QString start = QStringLiteral("A: T. S,Y.<br>");
    QTest::newRow("unchanged") << false << false << QString() << 0 << start << 0;
    // To the question whether to discard the change, Ok brings back the starting command and No
    // returns the command made from the edited rows.
    QTest::newRow("removed, discard")
        << true << false << QString() << int(QMessageBox::Ok) << start << 1;
    QTest::newRow("removed, keep")
        << true << false << QString() << int(QMessageBox::No) << "A: T. S,Y." << 1;
    QTest::newRow("removed and constructed") << true << true << QString() << 0 << "A: T. S,Y." << 0;
    // Typed text comes back character for character and without a message, though it is not
    // checked against the sequence.
    QTest::newRow("typed wins") << false << false << "anything {at} all" << 0 << "anything {at} all"
                                << 0;
    QTest::newRow("typed wins over removal") << true << false << "Y" << 0 << "Y" << 0;
}

void tst_ConstructDialog::okResults()
{
    QFETCH(bool, removeRow);
    QFETCH(bool, construct);
    QFETCH(QString, typed);
    QFETCH(int, answer);
    QFETCH(QString, result);
    QFETCH(int, questions);
    // Declared before the dialog so that it is destroyed after it. A parent destroyed first would
    // delete its child, and this child lives on the stack.
    QWidget caller;
    ConstructDialog dialog(&caller);
    QString command = QStringLiteral("A: T. S,Y.<br>");
    QCOMPARE(dialog.startConstruct(model, command), 0);
    if (removeRow) {
        // Row 10 is the line break, the last of the eleven rows. removeItem works on the current
        // row, so that is set first.
        dialog.sequenceWidget->setCurrentRow(10);
        dialog.removeItem();
    }
    if (construct)
        dialog.constructButton->click();
    // Typing comes after Construct, which writes to the same field and would replace the typed
    // text.
    if (!typed.isEmpty())
        dialog.commandEdit->setText(typed);
    if (answer)
        messages.answers << QMessageBox::StandardButton(answer);
    dialog.okButton->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.command(), result);
    QCOMPARE(messages.requests.size(), questions);
    if (questions) {
        const Messages::Request& q = messages.requests.at(0);
        QCOMPARE(q.kind, Messages::Question);
        QCOMPARE(q.title, QStringLiteral("Constructing format string"));
        QCOMPARE(q.text, QStringLiteral("Format sequence has been changed.  Discard the change?"));
        // No is the answer that keeps the change, so accepting the default does not lose the edit.
        QCOMPARE(q.defaultButton, QMessageBox::No);
    }
}

// OK on an unbalanced sequence reports the tags and leaves the dialog open. The tag message is the
// only one, so the question about discarding the change is not put for a sequence that cannot be
// built.
void tst_ConstructDialog::faultySequenceAtOkStaysOpen()
{
    ConstructDialog dialog;
    QString command = QStringLiteral("A");
    QCOMPARE(dialog.startConstruct(model, command), 0);
    dialog.formatTab->setCurrentIndex(2);
    dialog.tagWidget->setCurrentRow(3);
    dialog.addButton->click();
    // The count of finished signals shows whether the dialog closed: 0 after the refused OK, 1
    // after the good one.
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.okButton->click();
    QCOMPARE(finished.count(), 0);
    QCOMPARE(messages.texts(),
        QStringList {
            QStringLiteral("The taggs are not balanced (Tags should be used as a pair).") });
    QCOMPARE(dialog.sequenceWidget->count(), 2);
    // Mended, OK goes through.
    dialog.tagWidget->setCurrentRow(8);
    dialog.addButton->click();
    // Construct brings the command field in line with the mended rows, so the OK that follows has
    // nothing to ask.
    dialog.constructButton->click();
    dialog.okButton->click();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(dialog.command(), QStringLiteral("A<u></u>"));
}

void tst_ConstructDialog::hugeCommand()
{
    QString command;
    for (int i = 0; i < 5000; ++i)
        command += QStringLiteral("<b>A</b>: {x%1} T.").arg(i);
    ConstructDialog dialog;
    QCOMPARE(dialog.startConstruct(model, command), 0);
    // Each piece splits into nine rows: <b>, A, </b>, colon, space, literal, space, T and period.
    // 5000 pieces make 45000 rows.
    QCOMPARE(dialog.sequenceWidget->count(), 5000 * 9);
    dialog.constructButton->click();
    const QString rebuilt = dialog.commandEdit->text();
    // Comparing slices of 200 characters first makes a failure show the place that differs instead
    // of two huge strings. The loop ends with command, so the whole comparison after it is still
    // needed to catch extra text at the end.
    for (int i = 0; i < command.size(); i += 200)
        QCOMPARE(rebuilt.mid(i, 200), command.mid(i, 200));
    QCOMPARE(rebuilt, command);
    dialog.okButton->click();
    QCOMPARE(dialog.command(), command);
}

// Of these literals only those with a closing brace are refused. An opening brace may go in, and
// a{b has to read back whole from {a{b}.
void tst_ConstructDialog::literalWithClosingBrace_data()
{
    QTest::addColumn<QString>("literal");
    QTest::addColumn<bool>("added");
    QTest::newRow("closing brace") << QStringLiteral("(ed}s") << false;
    QTest::newRow("brace at the end") << QStringLiteral("x}") << false;
    QTest::newRow("opening brace") << QStringLiteral("a{b") << true;
    QTest::newRow("plain") << QStringLiteral("(eds)") << true;
    // A literal keeps every character it may hold, a tab too.
    QTest::newRow("tab") << QStringLiteral("(ed\ts)") << true;
    QTest::newRow("tab at the end") << QStringLiteral("x\t") << true;
}

// An accepted literal makes a second row after A. A refused one leaves the single row and brings
// one message.
void tst_ConstructDialog::literalWithClosingBrace()
{
    QFETCH(QString, literal);
    QFETCH(bool, added);
    ConstructDialog dialog;
    QString command = QStringLiteral("A");
    QCOMPARE(dialog.startConstruct(model, command), 0);
    dialog.formatTab->setCurrentIndex(3);
    dialog.stringEdit->setPlainText(literal);
    dialog.addButton->click();
    QCOMPARE(dialog.sequenceWidget->count(), added ? 2 : 1);
    QCOMPARE(messages.texts(),
        added ? QStringList()
              : QStringList { QStringLiteral(
                  "Symbols <, >, {, }, , @, #, and % are not usable in format command.") });
    if (added) {
        dialog.constructButton->click();
        QString rebuilt = dialog.commandEdit->text();
        // A second dialog reads the built command, so the literal is checked through writing and
        // reading. Comparing the full row text also catches a trailing tab that was trimmed.
        ConstructDialog again;
        QCOMPARE(again.startConstruct(model, rebuilt), 0);
        QCOMPARE(rows(again.sequenceWidget).last(), QLatin1Char('{') + literal + QLatin1Char('}'));
    } else {
        // The text stays in the field for the user to mend.
        QCOMPARE(dialog.stringEdit->toPlainText(), literal);
    }
}

// 42 literals, each taken along three paths, make 126 rows: three with tabs, the 32 codes below
// 0x20, and seven with line ends, surrogates or control characters at the ends.
void tst_ConstructDialog::literalKeepsItsCharacters_data()
{
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QString>("path");
    QStringList literals { QStringLiteral("In:\tsee"), QStringLiteral("\tIn"),
        QStringLiteral("x\u001f\ty") };
    // Every other control character a literal may hold.
    for (ushort code = 0; code < 0x20; ++code)
        literals << QStringLiteral("a") + QChar(code) + QStringLiteral("b");
    // A line end of two characters, a lone surrogate of either half, one outside the basic
    // plane, and control characters at the ends.
    literals << QStringLiteral("a\r\nb") << QStringLiteral("a") + QChar(0xd800) + QStringLiteral("b")
             << QStringLiteral("a") + QChar(0xdc00) + QStringLiteral("b") << QString(QChar(0xd83d))
             << QStringLiteral("a") + QString::fromUcs4(U"\U0001F600", 1)
             << QStringLiteral("\n") << QString(QChar(0)) + QStringLiteral("\r");
    // addRow formats the name from C strings, which end at a zero byte. Percent-encoding turns
    // that byte into %00 and keeps the other control characters out of the test names.
    for (const QString& literal : literals) {
        for (const char* path : { "Construct", "sequence edit, kept", "OK" })
            QTest::addRow("%s, %s", literal.toUtf8().toPercentEncoding().constData(), path)
                << literal << QString::fromLatin1(path);
    }
}

// A literal holding a tab or another control character comes out of every path of the
// dialog as it went in: Construct, a sequence edit kept at OK, and OK untouched; the command
// made opens in the dialog again.
void tst_ConstructDialog::literalKeepsItsCharacters()
{
    QFETCH(QString, literal);
    QFETCH(QString, path);
    // The literal goes straight into the command string and not through the text field, so only
    // the dialog's reading and writing of commands is tested. After A, colon and space it is row
    // 3.
    const QString start = QStringLiteral("A: {") + literal + QStringLiteral("} T. S,Y.<br>");
    QString command = start;
    QWidget caller;
    ConstructDialog dialog(&caller);
    QCOMPARE(dialog.startConstruct(model, command), 0);
    QCOMPARE(rows(dialog.sequenceWidget).at(3), QLatin1Char('{') + literal + QLatin1Char('}'));
    QString expected = start;
    if (path == QLatin1String("Construct")) {
        dialog.constructButton->click();
        QCOMPARE(dialog.commandEdit->text(), start);
    } else if (path == QLatin1String("sequence edit, kept")) {
        // The last row is the line break. Removing it leaves the literal in place but forces the
        // command to be built anew from the rows at OK.
        dialog.sequenceWidget->setCurrentRow(dialog.sequenceWidget->count() - 1);
        dialog.removeItem();
        // Queued before OK is pressed, since the box is answered while the click is handled. No
        // keeps the edit, so the result has to be the rebuilt command.
        messages.answers << QMessageBox::No;
        expected.chop(4); // the line break removed
    }
    dialog.okButton->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.command(), expected);
    // The result is opened and constructed once more; it must give the same text, so a second pass
    // changes nothing.
    QString made = dialog.command();
    ConstructDialog again;
    QCOMPARE(again.startConstruct(model, made), 0);
    again.constructButton->click();
    QCOMPARE(again.commandEdit->text(), expected);
}

// The class with Q_OBJECT is defined in a source file, so the code moc generates for it is
// included below, after the full class definition.
VORN_TEST_MAIN(tst_ConstructDialog)
#include "tst_constructdialog.moc"
