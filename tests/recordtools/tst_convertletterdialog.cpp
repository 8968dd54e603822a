/*
 * Drives the record editor window and the letter-case dialog through their own widgets and
 * compares the texts that come out. Tests that need the editor fill a one-record data set, open a
 * view on it with openEditor(), put a cursor or selection in a field and trigger the command's
 * action. Modal steps are answered by callbacks installed in DialogRunner, CharacterMapDialog and
 * Messages, so no test waits for a user. Those callbacks are process-wide and often capture locals
 * of the running test, which is why cleanup() removes them. The remembered letter-case choice is
 * process-wide too, so the order of the slots matters.
 */
#include "bundlepaths.h"
#include "charactermapdialog.h"
#include "convertletterdialog.h"
#include "dataedit.h"
#include "dataitems.h"
#include "dialogrunner.h"
#include "dictionarydialog.h"
#include "dictionarywriter.h"
#include "fieldfixture.h"
#include "lineedit.h"
#include "messages.h"
#include "recorddelegate.h"
#include "recordview.h"
#include "remarkdialog.h"
#include "testsupport.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QtTest>

// The letter-case choice and the record editor's commands that run the record tools.
class tst_ConvertLetterDialog : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and each data row, also after a failed one.
    void cleanup();
    // Qt Test runs the slots in the order they are declared. This one has to stay ahead of the
    // tests that accept a letter-case dialog, because it checks the preset of a process without an
    // earlier choice.
    void firstUsePresetsEachWord();
    void okIsRememberedCancelIsNot();
    void conversions_data();
    void conversions();
    void editorConvertsSelection();
    void conversionKeepsEffects_data();
    void conversionKeepsEffects();
    void characterMapInsertsAtTheCursor_data();
    void characterMapInsertsAtTheCursor();
    void editorWithoutSelectionTells();
    void editorDictionaryPastes();
    void editorDictionaryMissingFiles();
    void characterMapIntoTheRemark();
    void commandsWithTheCursorInTheRemark_data();
    void commandsWithTheCursorInTheRemark();
    void remarkTakesWholeCharacters_data();
    void remarkTakesWholeCharacters();
    void lengtheningConversionIsTold_data();
    void lengtheningConversionIsTold();

private:
    // The caller owns the returned view. The tests hold it in a QScopedPointer declared after the
    // data set, so the view is destroyed before the model it works on.
    static RecordView* openEditor(FieldFixture::DataSet& set);
};

void tst_ConvertLetterDialog::cleanup()
{
    // The handlers capture test locals by reference, so one left installed would write into a dead
    // stack frame when the next test causes a message or a dialog.
    Messages::setHandler(nullptr);
    DialogRunner::setRunner(nullptr);
    CharacterMapDialog::setChooser(nullptr);
    // Undoes the folder set by the dictionary tests, whose temporary directory goes away with
    // their data set.
    BundlePaths::setExecutableFolder(QString());
}

RecordView* tst_ConvertLetterDialog::openEditor(FieldFixture::DataSet& set)
{
    // The data set's own temporary folder stands in as the program folder.
    QString program = set.folder.path();
    auto* view = new RecordView(&set.model, program, true, true, set.model.index(0, 0));
    view->show();
    // Focus checks such as hasFocus() hold only in an active window. Activation is asynchronous,
    // so tests that depend on focus also call qWaitForWindowActive().
    view->activateWindow();
    return view;
}

void tst_ConvertLetterDialog::firstUsePresetsEachWord()
{
    // Runs first: nothing has been chosen in this process yet.
    ConvertLetterDialog dialog;
    QVERIFY(dialog.wordHeadButton->isChecked());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Convert upper/lower characters"));
}

void tst_ConvertLetterDialog::okIsRememberedCancelIsNot()
{
    {
        // Each block makes a new dialog, so a button found checked at its start can come only from
        // the choice kept between instances.
        ConvertLetterDialog dialog;
        dialog.exchangeButton->setChecked(true);
        dialog.okButton->click();
        // ConvertLetterDialog has a result() of its own that hides the one of QDialog. The
        // qualified call gives Accepted or Rejected, the plain one gives the number of the
        // conversion, here 4 for exchange.
        QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));
        QCOMPARE(dialog.result(), 4);
    }
    {
        ConvertLetterDialog dialog;
        QVERIFY(dialog.exchangeButton->isChecked());
        // A different button is checked before Cancel. The next dialog must still open with
        // exchange, so neither the click on the button nor the cancelling may replace the kept
        // choice.
        dialog.allToLowerButton->setChecked(true);
        dialog.cancelButton->click();
    }
    {
        ConvertLetterDialog dialog;
        QVERIFY(dialog.exchangeButton->isChecked());
        dialog.textHeadButton->setChecked(true);
        // OK is not clicked in this block, yet the next dialog is expected to open with this
        // button checked: reading result() is enough for the choice to be kept. Code that calls
        // result() just to look at it would therefore change the next preset.
        QCOMPARE(dialog.result(), 0);
    }
    ConvertLetterDialog dialog;
    QVERIFY(dialog.textHeadButton->isChecked());
    dialog.wordHeadButton->setChecked(true);
    // Reading the result again leaves "each word" as the choice for the tests that follow.
    QCOMPARE(dialog.result(), 1);
}

void tst_ConvertLetterDialog::conversions_data()
{
    // The method numbers are those of ConvertLetterDialog::result(): 0 first character of the
    // text, 1 first character of each word, 2 all upper, 3 all lower, 4 exchange.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("expected");
    // Method 1 also tidies blanks: those at both ends go and a run between words becomes one. The
    // other methods leave blanks as they are.
    QTest::newRow("each word") << "  the  QUICK fox " << 1 << "The Quick Fox";
    // The first character is taken literally. Here it is a blank, so no letter is raised, while
    // the rest is still lowered: "QUICK" becomes "quick".
    QTest::newRow("first character, blank first")
        << "  the  QUICK fox " << 0 << "  the  quick fox ";
    QTest::newRow("first character") << "the QUICK fox" << 0 << "The quick fox";
    // The result may be longer than the input: "straße ß" has 8 characters and "STRASSE SS" has
    // 10. Code that converts in place by position has to allow for this.
    QTest::newRow("all upper") << QString::fromUtf8("straße ß") << 2
                               << QString::fromUtf8("STRASSE SS");
    QTest::newRow("all lower") << QString::fromUtf8("ÀB Ĳ") << 3 << QString::fromUtf8("àb ĳ");
    QTest::newRow("exchange") << "mixedCase Text 42." << 4 << "MIXEDcASE tEXT 42.";
    QTest::newRow("exchange, other scripts")
        << QString::fromUtf8("Ωμ 細胞") << 4 << QString::fromUtf8("ωΜ 細胞");
    // Characters outside the 16-bit range convert as whole characters.
    QTest::newRow("exchange, beyond 16 bits")
        << QString::fromUtf8("𐐨bc 𐐀") << 4 << QString::fromUtf8("𐐀BC 𐐨");
    QTest::newRow("first character, beyond 16 bits")
        << QString::fromUtf8("𐐨𐐀B") << 0 << QString::fromUtf8("𐐀𐐨b");
    QTest::newRow("each word, beyond 16 bits")
        << QString::fromUtf8("𐐨𐐀 𐐨x") << 1 << QString::fromUtf8("𐐀𐐨 𐐀x");
    QTest::newRow("all upper, beyond 16 bits")
        << QString::fromUtf8("𐐨bc") << 2 << QString::fromUtf8("𐐀BC");
    // Half a surrogate pair has no case. It must pass through unchanged and must not swallow the
    // letter after it, so "aB" still becomes "Ab".
    QTest::newRow("exchange, lone surrogate kept")
        << (QString(QChar(0xD801)) + "aB") << 4 << (QString(QChar(0xD801)) + "Ab");
    // Words are split at blanks alone, so "a\tb" is one word and its "b" stays small.
    QTest::newRow("each word, tabs are no blanks") << "a\tb c" << 1 << "A\tb C";
    QTest::newRow("empty") << "" << 1 << "";
    // With no word left after the blanks are dropped, the result is empty, not a single blank.
    QTest::newRow("blanks only") << "   " << 1 << "";
}

void tst_ConvertLetterDialog::conversions()
{
    QFETCH(QString, text);
    QFETCH(int, method);
    QFETCH(QString, expected);
    FieldFixture::DataSet set;
    // The record stays as create() makes it. The view is needed just to reach convertString(),
    // which takes its text as an argument.
    QVERIFY(set.create(1, [](int, tagDataItems&) {}));
    QScopedPointer<RecordView> view(openEditor(set));
    QCOMPARE(view->convertString(text, method), expected);
}

void tst_ConvertLetterDialog::editorConvertsSelection()
{
    FieldFixture::DataSet set;
    QVERIFY(set.create(
        1, [](int, tagDataItems& r) { r.item[2] = QStringLiteral("a study of  THE cell"); }));
    QScopedPointer<RecordView> view(openEditor(set));
    QVERIFY(QTest::qWaitForWindowActive(view.data()));
    view->titleEdit->setFocus();
    // The command works on the delegate's current editor, which follows the focus with a delay.
    // Triggering it earlier could reach another field or none.
    QTRY_VERIFY(view->recordDelegate()->currentEditor() == view->titleEdit);
    QTextCursor cursor = view->titleEdit->textCursor();
    // Positions 8 to 20 select "of  THE cell". The words "a study" lie outside and must keep their
    // small letters.
    cursor.setPosition(8);
    cursor.setPosition(20, QTextCursor::KeepAnchor);
    view->titleEdit->setTextCursor(cursor);
    int preset = -1;
    // The runner takes the place of the modal loop: it gets the dialog, sets its buttons and
    // returns the code the caller would have received from it. Any other kind of dialog is
    // rejected, which leaves the title unconverted and fails the comparison below.
    DialogRunner::setRunner([&](QDialog& dialog) {
        auto* convert = qobject_cast<ConvertLetterDialog*>(&dialog);
        if (convert == nullptr)
            return int(QDialog::Rejected);
        // Records which button was checked when the dialog opened. 9 stands for any of the
        // remaining three.
        preset = convert->textHeadButton->isChecked() ? 0
            : convert->wordHeadButton->isChecked()    ? 1
                                                      : 9;
        convert->wordHeadButton->setChecked(true);
        return int(QDialog::Accepted);
    });
    view->convertLetterAct->trigger();
    // Both presets are accepted because the choice is shared by the whole process and depends on
    // what was chosen before.
    QVERIFY(preset == 0 || preset == 1);
    // The two blanks between "of" and "THE" have become one, as method 1 does inside the
    // selection.
    QCOMPARE(view->titleEdit->toPlainText(), QStringLiteral("a study Of The Cell"));
}

// Only letters change: every character keeps its effects, and a selection across effects
// comes out with the same effects on the same characters. Positions count the characters
// the field shows.
void tst_ConvertLetterDialog::conversionKeepsEffects_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("expected");
    // Positions count shown characters, not tags: "role of Ca2+ and bold" is 21 long, so the
    // selection ends inside the bold run. "WORD" is bold as well but not selected, and stays in
    // capitals.
    QTest::newRow("lower across superscript and bold")
        << "role of Ca<sup>2+</sup> and <b>bold WORD</b> end" << 0 << 21 << 3
        << "role of ca<sup>2+</sup> and <b>bold WORD</b> end";
    QTest::newRow("upper across subscripts and italics")
        << "H<sub>2</sub>o and <i>co</i><sub>2</sub>" << 0 << 11 << 2
        << "H<sub>2</sub>O AND <i>CO</i><sub>2</sub>";
    QTest::newRow("each word over an italic species name")
        << "<i>escherichia COLI</i> strain" << 0 << 16 << 1 << "<i>Escherichia Coli</i> strain";
    // The selection runs from the first blank after "x" to just before "y". Its outer blanks are
    // dropped, so "The" joins "x" and "Fox" joins "y". The blank that remains between the words is
    // plain and must not take on bold or italics from its neighbours.
    QTest::newRow("each word, blanks shrink between effects")
        << "x  <b>the</b>  <i>QUICK</i> fox  y" << 1 << 19 << 1 << "x<b>The</b> <i>Quick</i> Foxy";
    QTest::newRow("exchange across bold and italics")
        << "a<b>Bc</b><i>dE</i>f" << 0 << 6 << 4 << "A<b>bC</b><i>De</i>F";
    QTest::newRow("first character in superscript")
        << "<sup>a</sup>BC d" << 0 << 5 << 0 << "<sup>A</sup>bc d";
    // "ß" becomes two letters, and both have to carry the bold of the one they replace. The
    // selection covers all 8 shown characters, so "x" is raised too.
    QTest::newRow("a letter that grows keeps its effect")
        << "<b>straße</b> x" << 0 << 8 << 2 << "<b>STRASSE</b> X";
    // The selection "bc" starts inside the underlined run and ends outside it. The border has to
    // stay between "B" and "C".
    QTest::newRow("part of underlined text") << "<u>ab</u>cd" << 1 << 3 << 2 << "<u>aB</u>Cd";
    // A line break takes one position, so the five characters are "a", "b", the break, "c" and
    // "d".
    QTest::newRow("across a line break") << "ab<br><i>cd</i>" << 0 << 5 << 2 << "AB<br><i>CD</i>";
}

void tst_ConvertLetterDialog::conversionKeepsEffects()
{
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, method);
    QFETCH(QString, expected);
    FieldFixture::DataSet set;
    QVERIFY(set.create(1, [&](int, tagDataItems& r) { r.item[2] = text; }));
    QScopedPointer<RecordView> view(openEditor(set));
    QVERIFY(QTest::qWaitForWindowActive(view.data()));
    // Makes sure the editor gives the row's text back unchanged before any conversion. Without
    // this, a mere difference in how the tags are written would look like a fault of the
    // conversion.
    QCOMPARE(view->titleEdit->toSimpleHtml(), text);
    view->titleEdit->setFocus();
    QTRY_VERIFY(view->recordDelegate()->currentEditor() == view->titleEdit);
    QTextCursor cursor = view->titleEdit->textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    view->titleEdit->setTextCursor(cursor);
    DialogRunner::setRunner([&](QDialog& dialog) {
        auto* convert = qobject_cast<ConvertLetterDialog*>(&dialog);
        if (convert == nullptr)
            return int(QDialog::Rejected);
        // Ordered by method number, so that the row's number can be used as the index. A new
        // method has to be added at the matching place.
        QRadioButton* buttons[] = { convert->textHeadButton, convert->wordHeadButton,
            convert->allToUpperButton, convert->allToLowerButton, convert->exchangeButton };
        buttons[method]->setChecked(true);
        return int(QDialog::Accepted);
    });
    view->convertLetterAct->trigger();
    QCOMPARE(view->titleEdit->toSimpleHtml(), expected);
    // Changing the text through the command must mark the document as modified, just as typing
    // does.
    QVERIFY(view->titleEdit->document()->isModified());
    // The conversion is one edit: one undo gives the text back.
    view->titleEdit->document()->undo();
    QCOMPARE(view->titleEdit->toSimpleHtml(), text);
}

// The character chosen in the map lands in the field at the cursor, replacing a selection,
// and the field keeps the keyboard: the modal map took the activation from the editor's
// window while it was up.
void tst_ConvertLetterDialog::characterMapInsertsAtTheCursor_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("character");
    QTest::addColumn<QString>("expected");
    // Equal positions mean a plain cursor. Position 3 in "Cafeine study" lies between "f" and "e",
    // so the new character goes in there and nothing is replaced.
    QTest::newRow("at the cursor") << 3 << 3 << 0xE9 << QString::fromUtf8("Caféeine study");
    // Positions 0 to 2 select "Ca", which the one new character replaces.
    QTest::newRow("over a selection") << 0 << 2 << 0x3B1 << QString::fromUtf8("αfeine study");
    QTest::newRow("at the end") << 13 << 13 << 0xB2 << QString::fromUtf8("Cafeine study²");
    // A character of 0 stands for a map closed without a choice. The text has to stay as it was.
    QTest::newRow("cancelled") << 3 << 3 << 0 << QStringLiteral("Cafeine study");
}

void tst_ConvertLetterDialog::characterMapInsertsAtTheCursor()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, character);
    QFETCH(QString, expected);
    FieldFixture::DataSet set;
    QVERIFY(
        set.create(1, [](int, tagDataItems& r) { r.item[2] = QStringLiteral("Cafeine study"); }));
    QScopedPointer<RecordView> view(openEditor(set));
    QVERIFY(QTest::qWaitForWindowActive(view.data()));
    view->titleEdit->setFocus();
    QTRY_VERIFY(view->recordDelegate()->currentEditor() == view->titleEdit);
    QTextCursor cursor = view->titleEdit->textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    view->titleEdit->setTextCursor(cursor);
    int asked = 0;
    CharacterMapDialog::setChooser([&](QWidget*) {
        ++asked;
        // The map is a window of its own: while it is up the editor's window is not active.
        QDialog map;
        map.show();
        map.activateWindow();
        // Returning -1 when the map never becomes active gives no character to insert, so the rows
        // that expect one fail at the text comparison.
        if (!QTest::qWaitForWindowActive(&map))
            return -1;
        return character;
    });
    view->characterTableAct->trigger();
    // The map must be asked for once per trigger, whether or not a character comes back.
    QCOMPARE(asked, 1);
    QCOMPARE(view->titleEdit->toPlainText(), expected);
    if (character > 0) {
        // The activation returns to the editor's window through the event loop after the map
        // closes, so the focus is polled for.
        QTRY_VERIFY(view->titleEdit->hasFocus());
        // The cursor ends up just behind the new character. With a selection from 0 to 2 that is
        // position 1, counted from the start of the selection, not its end.
        QCOMPARE(view->titleEdit->textCursor().position(), from + 1);
        QVERIFY(view->titleEdit->document()->isModified());
    }
}

// With the cursor in the remark box the character goes there, not into the field edited
// before, and the record takes it as typing.
void tst_ConvertLetterDialog::characterMapIntoTheRemark()
{
    FieldFixture::DataSet set;
    QVERIFY(set.create(1, [](int, tagDataItems& r) {
        r.item[2] = QStringLiteral("Cafeine");
        r.item[9] = QStringLiteral("ab");
    }));
    QScopedPointer<RecordView> view(openEditor(set));
    QVERIFY(QTest::qWaitForWindowActive(view.data()));
    view->titleEdit->setFocus();
    // The title is made the current editor first, so there is a field that the character could
    // wrongly go to.
    QTRY_VERIFY(view->recordDelegate()->currentEditor() == view->titleEdit);
    QLineEdit* box = view->remarkBox->lineEdit();
    QCOMPARE(box->text(), QStringLiteral("ab"));
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    // Between "a" and "b", so that an insertion at either end would show.
    box->setCursorPosition(1);
    CharacterMapDialog::setChooser([](QWidget*) { return 0xE9; });
    view->characterTableAct->trigger();
    QCOMPARE(view->titleEdit->toPlainText(), QStringLiteral("Cafeine"));
    QCOMPARE(box->text(), QString::fromUtf8("aéb"));
    QCOMPARE(box->cursorPosition(), 2);
    QTRY_VERIFY(box->hasFocus());
    // Bit n of itemModified() stands for item n. Without bit 9 the new remark would not count as a
    // change to the record.
    QVERIFY(set.model.itemModified() & (1 << 9));
}

// With the cursor in the remark box, the editor's commands act on the remark: never on
// the field edited before, which keeps its text.
void tst_ConvertLetterDialog::commandsWithTheCursorInTheRemark_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("remark");
    // The clipboard holds "XY" and the cursor stands between "a" and "b".
    QTest::newRow("paste") << "paste"
                           << "aXYb";
    // "b" is selected for cut and convert, so cut leaves "a" and convert gives "aB".
    QTest::newRow("cut") << "cut"
                         << "a";
    QTest::newRow("convert") << "convert"
                             << "aB";
    // A "z" is typed first and undone, which leaves the remark as loaded.
    QTest::newRow("undo") << "undo"
                          << "ab";
}

void tst_ConvertLetterDialog::commandsWithTheCursorInTheRemark()
{
    QFETCH(QString, command);
    QFETCH(QString, remark);
    FieldFixture::DataSet set;
    QVERIFY(set.create(1, [](int, tagDataItems& r) {
        r.item[2] = QStringLiteral("cafeine");
        r.item[9] = QStringLiteral("ab");
    }));
    QScopedPointer<RecordView> view(openEditor(set));
    QVERIFY(QTest::qWaitForWindowActive(view.data()));
    view->titleEdit->setFocus();
    QTRY_VERIFY(view->recordDelegate()->currentEditor() == view->titleEdit);
    // Gives the title an undo step of its own and, below, a selection. A command sent to the title
    // by mistake would then visibly change it: undo would take the "x" back, cut would remove
    // three characters.
    QTest::keyClicks(view->titleEdit, QStringLiteral("x"));
    QTextCursor cursor = view->titleEdit->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    view->titleEdit->setTextCursor(cursor);
    // Read after the typing, so it includes the "x".
    const QString title = view->titleEdit->toPlainText();
    QLineEdit* box = view->remarkBox->lineEdit();
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    // Each command needs its own starting state: undo a typed character, paste a bare cursor, cut
    // and convert a selection. The arguments of setSelection() are start and length, not start and
    // end.
    if (command == QLatin1String("undo"))
        QTest::keyClicks(box, QStringLiteral("z"));
    else if (command == QLatin1String("paste"))
        box->setCursorPosition(1);
    else
        box->setSelection(1, 1);
    QApplication::clipboard()->setText(QStringLiteral("XY"));
    // Used by the convert command; the other three need no answer from a dialog here.
    DialogRunner::setRunner([](QDialog& dialog) {
        auto* convert = qobject_cast<ConvertLetterDialog*>(&dialog);
        if (convert == nullptr)
            return int(QDialog::Rejected);
        convert->allToUpperButton->setChecked(true);
        return int(QDialog::Accepted);
    });
    QAction* act = command == QLatin1String("paste") ? view->pasteAct
        : command == QLatin1String("cut")            ? view->cutAct
        : command == QLatin1String("undo")           ? view->undoAct
                                                     : view->convertLetterAct;
    act->trigger();
    QCOMPARE(view->titleEdit->toPlainText(), title);
    QCOMPARE(box->text(), remark);
    // Undo is left out because it brings the remark back to its loaded text, so no change has to
    // be reported.
    if (command != QLatin1String("undo"))
        QVERIFY(set.model.itemModified() & (1 << 9));
}

// Upper case that lengthens a full field ("ß" becomes "SS") is told with the overflow
// message, never cut in silence.
void tst_ConvertLetterDialog::lengtheningConversionIsTold_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("expected");
    QTest::newRow("remark") << 9 << "STRASSE-123";
    // The expected title depends on the field's capacity, so it is left empty here and worked out
    // in the test.
    QTest::newRow("title") << 2 << QString();
}

void tst_ConvertLetterDialog::lengtheningConversionIsTold()
{
    QFETCH(int, item);
    QFETCH(QString, expected);
    FieldFixture::DataSet set;
    // One less than the table's length is what the field can hold. The filler is 11 characters
    // shorter than that, and "Straße-1234" has exactly 11, so the title starts out full.
    const int capacity = maxItemLengths().at(2) - 1;
    const QString title = QString(capacity - 11, QLatin1Char('a'));
    QVERIFY(set.create(1, [&](int, tagDataItems& r) {
        // The literal is split after the escape because "e" is a hex digit: written in one piece,
        // \x9F would run on into it.
        r.item[2] = title
            + QString::fromUtf8("Stra\xC3\x9F"
                                "e-1234");
        // The remark box holds 11 characters, so this text fills it. Upper case makes it 12,
        // "STRASSE-1234", and the last digit no longer fits: "STRASSE-123" remains.
        r.item[9] = QString::fromUtf8("Stra\xC3\x9F"
                                      "e-1234");
    }));
    QScopedPointer<RecordView> view(openEditor(set));
    QVERIFY(QTest::qWaitForWindowActive(view.data()));
    QStringList told;
    Messages::setHandler([&told](const Messages::Request& r) {
        told << r.title;
        return QMessageBox::Ok;
    });
    DialogRunner::setRunner([](QDialog& dialog) {
        auto* convert = qobject_cast<ConvertLetterDialog*>(&dialog);
        if (convert == nullptr)
            return int(QDialog::Rejected);
        convert->allToUpperButton->setChecked(true);
        return int(QDialog::Accepted);
    });
    if (item == 9) {
        QLineEdit* box = view->remarkBox->lineEdit();
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        box->selectAll();
        // Triggering a disabled action does nothing in Qt, so the command is enabled by hand
        // instead of through the Edit menu.
        view->convertLetterAct->setEnabled(true);
        view->convertLetterAct->trigger();
        QCOMPARE(box->text(), expected);
    } else {
        view->titleEdit->setFocus();
        QTRY_VERIFY(view->recordDelegate()->currentEditor() == view->titleEdit);
        QTextCursor cursor = view->titleEdit->textCursor();
        // Selects from behind the filler to the end. The filler stays in small letters, so the
        // expected title can be put together from it.
        cursor.setPosition(int(title.size()));
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        view->titleEdit->setTextCursor(cursor);
        view->convertLetterAct->trigger();
        // Hands the editor's content to the model as item 2, as leaving the field would have to.
        // The messages are compared after this step, so one raised while storing counts as well.
        set.model.setEachItemData(view->titleEdit, set.model.index(0, 2));
        expected = title + QStringLiteral("STRASSE-123");
    }
    // Comparing the whole list demands exactly one message: neither silence nor a second one for
    // the same overflow.
    QCOMPARE(told, QStringList { QStringLiteral("Data field overflow") });
    QCOMPARE(set.model.saveData(), 1);
    set.model.data(set.model.index(0, 3), Qt::EditRole);
    // Checks the saved record as well as the widget, so that the shortened text is what is really
    // kept.
    QCOMPARE(set.model.data(set.model.index(0, item), Qt::EditRole).toString(), expected);
}

// The remark box at its limit takes a character whole or not at all: a surrogate pair is
// never cut in half, wherever it is put, and the record gets what the box shows.
void tst_ConvertLetterDialog::remarkTakesWholeCharacters_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("expected");
    // This character lies beyond 16 bits and takes two units in a QString.
    const QString pair = QString::fromUcs4(U"\U0001D49C");
    // The limit is 11 units. Ten are used, so one half of the pair would fit; the box has to
    // refuse both.
    QTest::newRow("one unit left, at the end") << "ABCDEFGHIJ" << 10 << "ABCDEFGHIJ";
    QTest::newRow("one unit left, in the middle") << "ABCDEFGHIJ" << 4 << "ABCDEFGHIJ";
    // Nine units plus two make exactly 11, so the pair goes in.
    QTest::newRow("two units left") << "ABCDEFGHI" << 9 << "ABCDEFGHI" + pair;
    QTest::newRow("full") << "ABCDEFGHIJK" << 3 << "ABCDEFGHIJK";
}

void tst_ConvertLetterDialog::remarkTakesWholeCharacters()
{
    QFETCH(QString, start);
    QFETCH(int, cursor);
    QFETCH(QString, expected);
    const QString pair = QString::fromUcs4(U"\U0001D49C");
    FieldFixture::DataSet set;
    QVERIFY(set.create(1, [&](int, tagDataItems& r) { r.item[9] = start; }));
    QScopedPointer<RecordView> view(openEditor(set));
    QLineEdit* box = view->remarkBox->lineEdit();
    QCOMPARE(box->text(), start);
    box->setCursorPosition(cursor);
    box->insert(pair);
    QCOMPARE(box->text(), expected);
    // In the other rows the insertion is refused, and there is no change to save.
    if (expected != start) {
        QCOMPARE(set.model.saveData(), 1);
        set.model.data(set.model.index(0, 2), Qt::EditRole);
        QCOMPARE(set.model.data(set.model.index(0, 9), Qt::EditRole).toString(), expected);
    }
    // Put into the box whole (a remark string chosen, a record shown) the same holds.
    box->setText(QStringLiteral("ABCDEFGHIJ") + pair);
    QCOMPARE(box->text(), QStringLiteral("ABCDEFGHIJ"));
    // The remark dialog's own edit has to follow the same rule. Ten units are in it, so the pair
    // is refused there too.
    RemarkDialog dialog;
    dialog.remarkEdit->setText(QStringLiteral("ABCDEFGHIJ"));
    dialog.remarkEdit->insert(pair);
    QCOMPARE(dialog.remarkEdit->text(), QStringLiteral("ABCDEFGHIJ"));
}

void tst_ConvertLetterDialog::editorWithoutSelectionTells()
{
    FieldFixture::DataSet set;
    QVERIFY(set.create(1, [](int, tagDataItems& r) { r.item[2] = QStringLiteral("title"); }));
    QScopedPointer<RecordView> view(openEditor(set));
    QList<Messages::Request> asked;
    Messages::setHandler([&](const Messages::Request& request) {
        asked << request;
        return QMessageBox::Ok;
    });
    // Shows whether the conversion dialog was opened. Without a selection the message has to come
    // in its place, not before or after it.
    bool ran = false;
    DialogRunner::setRunner([&](QDialog&) {
        ran = true;
        return int(QDialog::Rejected);
    });
    // Opening the Edit menu enables the command whether or not text is selected.
    view->convertLetterAct->setEnabled(true);
    view->convertLetterAct->trigger();
    QVERIFY(!ran);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Converting selected text"));
    QCOMPARE(asked.at(0).text, QStringLiteral("No selection in the current field."));
}

void tst_ConvertLetterDialog::editorDictionaryPastes()
{
    FieldFixture::DataSet set;
    QVERIFY(set.create(1, [](int, tagDataItems& r) { r.item[3] = QStringLiteral("12:1-9"); }));
    const QString resources = set.folder.filePath(QStringLiteral("Resources"));
    QVERIFY(QDir().mkpath(set.folder.filePath(QStringLiteral("bin"))) && QDir().mkpath(resources));
    // The dictionary is looked up in "Resources" beside the executable's folder, as in an
    // application bundle, so both folders are made under the data set's temporary one.
    BundlePaths::setExecutableFolder(set.folder.filePath(QStringLiteral("bin")));
    QString error;
    QCOMPARE(
        writeDictionary(resources, { { "Journal of Cell Biology", "J Cell Biol" } }, &error), 0);
    QScopedPointer<RecordView> view(openEditor(set));
    DialogRunner::setRunner([&](QDialog& dialog) {
        auto* lookup = qobject_cast<DictionaryDialog*>(&dialog);
        if (lookup == nullptr)
            return int(QDialog::Rejected);
        // Typed in small letters and cut short, yet it has to find "Journal of Cell Biology". OK
        // then takes the entry without a row being picked by hand.
        lookup->keywordEdit->setText(QStringLiteral("journal of c"));
        lookup->okButton->click();
        return lookup->QDialog::result();
    });
    // With the cursor at the start, the abbreviation lands before "12:1-9". No blank is added
    // between them.
    view->sourceEdit->moveCursor(QTextCursor::Start);
    view->dictionaryAct->trigger();
    QCOMPARE(view->sourceEdit->toPlainText(), QStringLiteral("J Cell Biol12:1-9"));
    // The chosen name is left on the clipboard as well as in the source field.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("J Cell Biol"));
}

void tst_ConvertLetterDialog::editorDictionaryMissingFiles()
{
    FieldFixture::DataSet set;
    QVERIFY(set.create(1, [](int, tagDataItems&) {}));
    // Just "bin" is made, without a "Resources" folder, so there are no dictionary files to find.
    QVERIFY(QDir().mkpath(set.folder.filePath(QStringLiteral("bin"))));
    BundlePaths::setExecutableFolder(set.folder.filePath(QStringLiteral("bin")));
    QScopedPointer<RecordView> view(openEditor(set));
    QList<Messages::Request> asked;
    Messages::setHandler([&](const Messages::Request& request) {
        asked << request;
        return QMessageBox::Ok;
    });
    bool ran = false;
    DialogRunner::setRunner([&](QDialog&) {
        ran = true;
        return int(QDialog::Rejected);
    });
    view->dictionaryAct->trigger();
    // The missing files have to be noticed before the dialog is shown: the user gets one message
    // and no empty lookup window.
    QVERIFY(!ran);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Dictionay"));
    QCOMPARE(asked.at(0).text,
        QStringLiteral("Dictionary files (vorn.dic, vorn.dix) do not exist.\nDictionary is not "
                       "available."));
}

// The test class is declared in this source file with Q_OBJECT, so the moc output has to be
// included here, after the class.
VORN_TEST_MAIN(tst_ConvertLetterDialog)
#include "tst_convertletterdialog.moc"
