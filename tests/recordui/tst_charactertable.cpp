/*
 * Tests that a line edit and an editable combo box can insert a character from the character map,
 * by Ctrl+T and by an entry in the context menu. For most checks init installs a chooser that
 * stands in for the modal dialog, counts its calls in asked and returns answer. Each test builds
 * an input, places the cursor or selection in its line edit, triggers the table and compares the
 * call count and the text. The last test removes the chooser and answers the real dialog.
 */
#include "charactermapdialog.h"
#include "characterwidget.h"
#include "combobox.h"
#include "lineedit.h"

#include <QContextMenuEvent>
#include <QTimer>
#include <QtTest>
#include "testsupport.h"

// Character table of LineEdit and ComboBox: both insert the chosen character at the
// cursor of their line edit.
class TestCharacterTable : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls init and cleanup around each data row, so the counter and the answer start
    // afresh for every one.
    void init();
    void cleanup();
    void key_data();
    void key();
    void contextMenu_data();
    void contextMenu();
    void realDialog();

private:
    // The widget has no parent, so the caller owns it; the tests hold it in a unique_ptr.
    static QWidget* makeInput(bool combo);
    static QLineEdit* edit(QWidget* input);

    int asked = 0;
    int answer = 0;
};

void TestCharacterTable::init()
{
    asked = 0;
    answer = 0x3B1;
    // The lambda reads answer when it is called, not now, so a test can still change it after
    // init.
    CharacterMapDialog::setChooser([this](QWidget*) { return ++asked, answer; });
}

void TestCharacterTable::cleanup()
{
    // The chooser holds a pointer to this object. cleanup also runs after a failed row, so the
    // chooser never carries over to the next one.
    CharacterMapDialog::setChooser(nullptr);
}

QWidget* TestCharacterTable::makeInput(bool combo)
{
    if (!combo)
        return new LineEdit(nullptr);
    auto* box = new ComboBox(nullptr);
    // QComboBox has a line edit only while it is editable; without this, edit would return null.
    box->setEditable(true);
    return box;
}

QLineEdit* TestCharacterTable::edit(QWidget* input)
{
    if (auto* box = qobject_cast<QComboBox*>(input))
        return box->lineEdit();
    return qobject_cast<QLineEdit*>(input);
}

void TestCharacterTable::key_data()
{
    QTest::addColumn<bool>("combo");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("selectFrom"); // -1: no selection, the cursor after "ab"
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<int>("asked");
    QTest::addColumn<QString>("expected");
    const int ctrl = Qt::ControlModifier;
    const int ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    // Every case is run for both widgets, with the same expectations.
    for (bool combo : { false, true }) {
        const QByteArray kind = combo ? "combo " : "line ";
        QTest::newRow(kind + "ctrl+T inserts at the cursor")
            << combo << ctrl << 0x3B1 << -1 << false << 1 << QString::fromUtf8("abαcd");
        QTest::newRow(kind + "ctrl+shift+T too")
            << combo << ctrlShift << 0xE9 << -1 << false << 1 << QString::fromUtf8("abécd");
        // Code 0 means that no character was chosen: the chooser is asked once, yet the text
        // stays.
        QTest::newRow(kind + "cancelled changes nothing")
            << combo << ctrl << 0 << -1 << false << 1 << QString("abcd");
        // Position 1 with length 1 selects the "b", which the new character replaces.
        QTest::newRow(kind + "selection replaced")
            << combo << ctrl << 0xB1 << 1 << false << 1 << QString::fromUtf8("a±cd");
        QTest::newRow(kind + "T alone types t")
            << combo << 0 << 0x3B1 << -1 << false << 0 << QString("abtcd");
        // A read-only input must not even ask, hence a count of 0 and not just unchanged text.
        QTest::newRow(kind + "read-only takes nothing")
            << combo << ctrl << 0x3B1 << -1 << true << 0 << QString("abcd");
    }
}

void TestCharacterTable::key()
{
    QFETCH(bool, combo);
    QFETCH(int, modifiers);
    QFETCH(int, answer);
    QFETCH(int, selectFrom);
    QFETCH(bool, readOnly);
    QFETCH(int, asked);
    QFETCH(QString, expected);
    // The fetched columns hide the members of the same name, so the members are reached through
    // this.
    this->answer = answer;
    std::unique_ptr<QWidget> input(makeInput(combo));
    QLineEdit* line = edit(input.get());
    line->setText("abcd");
    line->setReadOnly(readOnly);
    // Setting the cursor position would drop a selection, so only one of the two is done.
    if (selectFrom >= 0)
        line->setSelection(selectFrom, 1);
    else
        line->setCursorPosition(2);
    input->show();
    QVERIFY(QTest::qWaitForWindowExposed(input.get()));
    // The key goes to the input itself: for a combo box that is the box and not its inner line
    // edit.
    QTest::keyClick(input.get(), Qt::Key_T, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(this->asked, asked);
    QCOMPARE(line->text(), expected);
}

void TestCharacterTable::contextMenu_data()
{
    QTest::addColumn<bool>("combo");
    QTest::newRow("line edit") << false;
    QTest::newRow("combo box") << true;
}

void TestCharacterTable::contextMenu()
{
    QFETCH(bool, combo);
    std::unique_ptr<QWidget> input(makeInput(combo));
    QLineEdit* line = edit(input.get());
    line->setText("xy");
    line->setCursorPosition(1);
    input->show();
    QVERIFY(QTest::qWaitForWindowExposed(input.get()));

    // The request arrives where the user clicks: in a combo box, at its line edit.
    QStringList entries;
    // Arranged before the event is sent, because the menu opens and is answered while sendEvent is
    // running.
    TestSupport::chooseFromMenu("Character &table", &entries);
    QContextMenuEvent event(
        QContextMenuEvent::Mouse, QPoint(2, 2), line->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(line, &event);

    QVERIFY(entries.size() > 3);
    QCOMPARE(entries.mid(entries.size() - 2), QStringList({ "-", "Character &table" }));
    // The standard entries come first.
    QVERIFY(!entries.filter(QRegularExpression("^&Copy")).isEmpty());
    QCOMPARE(asked, 1);
    QCOMPARE(line->text(), QString::fromUtf8("xαy"));
}

// Without a chooser the real modal map runs; it is answered from its own event loop.
void TestCharacterTable::realDialog()
{
    // init has installed a chooser for this test as well; it must go, or the dialog would not
    // appear.
    CharacterMapDialog::setChooser(nullptr);
    LineEdit line(nullptr);
    line.setText("ab");
    line.show();
    QVERIFY(QTest::qWaitForWindowExposed(&line));
    QTimer::singleShot(0, [&line] {
        auto* dialog = qobject_cast<CharacterMapDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QCOMPARE(dialog->parentWidget(), &line);
        QTest::keyClick(dialog->characterWidget(), Qt::Key_Right);
        dialog->okButton->click();
    });
    // keyClick returns only after the dialog has closed, so its answer is queued first. setText
    // leaves the cursor at the end, and Right selects cell 1, which is 0xA1, so "¡" follows "ab".
    QTest::keyClick(&line, Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(line.text(), QString::fromUtf8("ab¡"));

    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<CharacterMapDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // A character is selected before Cancel, so the unchanged text shows that the selection is
        // dropped.
        QTest::keyClick(dialog->characterWidget(), Qt::Key_Right);
        dialog->cancelButton->click();
    });
    QTest::keyClick(&line, Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(line.text(), QString::fromUtf8("ab¡"));
}

VORN_TEST_MAIN(TestCharacterTable)
#include "tst_charactertable.moc"
