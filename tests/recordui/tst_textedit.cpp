/*
 * Drives the character table command of TextEdit by key, by context menu and by direct call,
 * without a dialog to answer. init gives CharacterMapDialog a chooser that counts its calls in
 * asked and returns answer. A test may therefore change answer first, then trigger the command and
 * check asked and the text.
 */
#include "charactermapdialog.h"
#include "testsupport.h"
#include "textedit.h"

#include <QContextMenuEvent>
#include <QTextCursor>
#include <QtTest>

// Character table of TextEdit: the chosen character goes in as plain text at the cursor.
class TestTextEdit : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void key_data();
    void key();
    void contextMenu();
    void plainTextOnly();

private:
    int asked = 0;
    // Code of the character the chooser returns; 0 stands for a cancelled table.
    int answer = 0;
};

void TestTextEdit::init()
{
    asked = 0;
    answer = 0x3B1;
    // The comma expression counts the call and then yields answer as it is at that moment, so a
    // test can still change it after init.
    CharacterMapDialog::setChooser([this](QWidget*) { return ++asked, answer; });
}

void TestTextEdit::cleanup()
{
    // The chooser captured this object and is held outside it, so it is taken away after each
    // test.
    CharacterMapDialog::setChooser(nullptr);
}

void TestTextEdit::key_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("selectFrom"); // -1: no selection, the cursor after "ab"
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<int>("asked");
    QTest::addColumn<QString>("expected");
    const int ctrl = Qt::ControlModifier;
    const int ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    QTest::newRow("ctrl+T inserts at the cursor")
        << ctrl << 0x3B1 << -1 << false << 1 << QString::fromUtf8("ab\u03B1cd\nef");
    QTest::newRow("ctrl+shift+T too")
        << ctrlShift << 0xE9 << -1 << false << 1 << QString::fromUtf8("ab\u00E9cd\nef");
    QTest::newRow("cancelled changes nothing")
        << ctrl << 0 << -1 << false << 1 << QString("abcd\nef");
    // From position 1 the b is selected, and the new character takes its place between a and cd.
    QTest::newRow("selection replaced")
        << ctrl << 0xB1 << 1 << false << 1 << QString::fromUtf8("a\u00B1cd\nef");
    QTest::newRow("T alone types t") << 0 << 0x3B1 << -1 << false << 0 << QString("abtcd\nef");
    QTest::newRow("read-only takes nothing")
        << ctrl << 0x3B1 << -1 << true << 0 << QString("abcd\nef");
}

void TestTextEdit::key()
{
    QFETCH(int, modifiers);
    QFETCH(int, answer);
    QFETCH(int, selectFrom);
    QFETCH(bool, readOnly);
    QFETCH(int, asked);
    QFETCH(QString, expected);
    // The fetched answer and asked hide the members of the same names, hence this-> here and
    // below.
    this->answer = answer;
    TextEdit edit;
    edit.setPlainText("abcd\nef");
    edit.setReadOnly(readOnly);
    QTextCursor cursor(edit.document());
    cursor.setPosition(selectFrom >= 0 ? selectFrom : 2);
    if (selectFrom >= 0)
        cursor.setPosition(selectFrom + 1, QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QTest::keyClick(&edit, Qt::Key_T, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(this->asked, asked);
    QCOMPARE(edit.toPlainText(), expected);
}

void TestTextEdit::contextMenu()
{
    TextEdit edit;
    edit.setPlainText("xy");
    QTextCursor cursor(edit.document());
    cursor.setPosition(1);
    edit.setTextCursor(cursor);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));

    QStringList entries;
    // Arranged before the event is sent, because the menu opens and is answered inside sendEvent;
    // entries is read after that.
    TestSupport::chooseFromMenu("Character &table", &entries);
    QWidget* viewport = edit.viewport();
    QContextMenuEvent event(
        QContextMenuEvent::Mouse, QPoint(2, 2), viewport->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(viewport, &event);

    // The command stands last, behind a separator, and the standard entries remain. Copy is
    // matched by its beginning, since its text may go on with a shortcut.
    QCOMPARE(entries.mid(entries.size() - 2), QStringList({ "-", "Character &table" }));
    QVERIFY(!entries.filter(QRegularExpression("^&Copy")).isEmpty());
    QCOMPARE(asked, 1);
    QCOMPARE(edit.toPlainText(), QString::fromUtf8("x\u03B1y"));
}

// A "<" from the table stays a character, and pasted markup stays text.
void TestTextEdit::plainTextOnly()
{
    answer = '<';
    TextEdit edit;
    edit.setPlainText("ab");
    edit.moveCursor(QTextCursor::End);
    edit.characterTable();
    QCOMPARE(edit.toPlainText(), QString("ab<"));
    QVERIFY(!edit.acceptRichText());
}

VORN_TEST_MAIN(TestTextEdit)
#include "tst_textedit.moc"
