/*
 * Tests the character grid and the dialog around it. The grid tests give a CharacterWidget a font
 * and a table with startWidget, then click or press keys and compare selectedCell, result and
 * code. The dialog tests press the dialog's buttons and read the outcome from the static
 * mappedCharacter. The chosen table is static state too and outlives a dialog, so the tests depend
 * on running in declaration order and on the European table being the accepted choice when a test
 * ends.
 */
#include "charactermapdialog.h"
#include "characterwidget.h"
#include "helpbrowser.h"

#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>
#include "testsupport.h"

// Cells of a table shown in the grid, row by row, for setting up a selection.
static QPoint cellCentre(int cell)
{
    // Cells are 24 pixels square and 16 to a row, and 12 more pixels reach the middle: cell 17 is
    // column 1 of row 1, which gives (36, 36).
    return QPoint((cell % 16) * 24 + 12, (cell / 16) * 24 + 12);
}

// QtTest runs the slots in the order declared here. A test that accepts the dialog with the other
// table must accept the European one again before it ends, because later tests expect codes such
// as 0xA1 from a new dialog.
class TestCharacterMap : public QObject
{
    Q_OBJECT
private slots:
    // Runs first: the table choice lives for the process.
    void firstDialogShowsEuropeanTable();
    void tables_data();
    void tables();
    void keys_data();
    void keys();
    void mouse();
    void switchingTableClearsSelection();
    void selectKeepsTableForNextDialog();
    void selectWithoutCharacterGivesZero();
    void returnKeySelects();
    void chooseCharacterRunsDialog();
    void painting();
    void helpButtonShowsPage();
};

void TestCharacterMap::firstDialogShowsEuropeanTable()
{
    CharacterMapDialog dialog;
    QCOMPARE(dialog.windowTitle(), QString("Character map for Vorn"));
    QVERIFY(dialog.europeanButton->isChecked());
    QVERIFY(!dialog.othersButton->isChecked());
    CharacterWidget* grid = dialog.characterWidget();
    QCOMPARE(dialog.characterArea->widget(), grid);
    QVERIFY(grid->isEuropean());
    QCOMPARE(grid->selectedCell(), -1);
    QCOMPARE(grid->result(), 0);
    QCOMPARE(grid->characterFont(), QFont("Arial", 12));
    QCOMPARE(CharacterMapDialog::mappedCharacter(), 0);
    // Sixteen columns of 24 pixels make 384. The 96 cells fill six rows, 144 pixels, so a strip of
    // 3 pixels is left below them; the mouse test gives its grid the same size and clicks in that
    // strip.
    QCOMPARE(dialog.characterArea->size(), QSize(384, 147));
}

// The rows probe the edges of each run of characters. In the European table cell n holds 0xA0 + n,
// so cell 95 gives 0xFF. In the other table the groups start on fresh rows, at cells 0, 32, 48 and
// 80, and the cells left over behind a group are empty.
void TestCharacterMap::tables_data()
{
    QTest::addColumn<bool>("european");
    QTest::addColumn<int>("cell");
    QTest::addColumn<int>("code");
    // By the formula this cell would be 0xA0, but it counts as empty; code 0 is how an empty cell
    // is reported.
    QTest::newRow("no-break space not offered") << true << 0 << 0;
    QTest::newRow("inverted exclamation") << true << 1 << 0xA1;
    QTest::newRow("y diaeresis last") << true << 95 << 0xFF;
    QTest::newRow("alpha") << false << 0 << 0x3B1;
    QTest::newRow("pi") << false << 15 << 0x3C0;
    QTest::newRow("omega") << false << 24 << 0x3C9;
    QTest::newRow("after omega empty") << false << 25 << 0;
    QTest::newRow("capital gamma") << false << 32 << 0x393;
    QTest::newRow("capital omega") << false << 43 << 0x3A9;
    QTest::newRow("after capitals empty") << false << 44 << 0;
    QTest::newRow("superscript zero") << false << 48 << 0x2070;
    // Unicode keeps superscript one in Latin-1, away from the block at 0x2070, so this group can't
    // be computed as a base plus an offset.
    QTest::newRow("superscript one") << false << 49 << 0xB9;
    QTest::newRow("superscript minus") << false << 59 << 0x207B;
    QTest::newRow("subscript nine") << false << 73 << 0x2089;
    QTest::newRow("after subscripts empty") << false << 74 << 0;
    QTest::newRow("degree") << false << 80 << 0xB0;
    QTest::newRow("division") << false << 83 << 0xF7;
    QTest::newRow("last empty") << false << 95 << 0;
}

void TestCharacterMap::tables()
{
    QFETCH(bool, european);
    QFETCH(int, cell);
    QFETCH(int, code);
    CharacterWidget grid;
    grid.startWidget(QFont("Arial", 12), european);
    QCOMPARE(grid.code(cell), code);
}

// Left and Right move by 1, Up and Down by 16, wrapping modulo 96. Left and Right go on past empty
// cells until they reach a character, while Up and Down give up when they land on an empty one and
// keep the old selection.
void TestCharacterMap::keys_data()
{
    QTest::addColumn<bool>("european");
    QTest::addColumn<int>("start"); // -1: nothing selected
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    // With nothing selected the step is counted from -1: Right reaches 0, which is empty, and goes
    // on to 1; Left gives -2, which wraps to 94; Down gives 15; Up gives -17, which wraps to 79.
    QTest::newRow("right from nothing") << true << -1 << int(Qt::Key_Right) << 1;
    QTest::newRow("left from nothing") << true << -1 << int(Qt::Key_Left) << 94;
    QTest::newRow("down from nothing") << true << -1 << int(Qt::Key_Down) << 15;
    QTest::newRow("up from nothing") << true << -1 << int(Qt::Key_Up) << 79;
    QTest::newRow("left wraps past empty cell 0") << true << 1 << int(Qt::Key_Left) << 95;
    QTest::newRow("right wraps past empty cell 0") << true << 95 << int(Qt::Key_Right) << 1;
    // 90 + 16 is 106, which wraps to 10; in the next row 5 - 16 is -11, which wraps to 85.
    QTest::newRow("down wraps") << true << 90 << int(Qt::Key_Down) << 10;
    QTest::newRow("up wraps") << true << 5 << int(Qt::Key_Up) << 85;
    QTest::newRow("up onto empty cell 0") << true << 16 << int(Qt::Key_Up) << 16;
    QTest::newRow("right skips empty cells") << false << 24 << int(Qt::Key_Right) << 32;
    QTest::newRow("left skips empty cells") << false << 32 << int(Qt::Key_Left) << 24;
    // 59 + 16 is 75, an empty cell behind the subscripts, so the selection stays where it was.
    QTest::newRow("down onto empty cell") << false << 59 << int(Qt::Key_Down) << 59;
    QTest::newRow("right from last sign wraps to alpha") << false << 83 << int(Qt::Key_Right) << 0;
    QTest::newRow("left from alpha wraps to last sign") << false << 0 << int(Qt::Key_Left) << 83;
    QTest::newRow("left from nothing in others") << false << -1 << int(Qt::Key_Left) << 83;
    // The target 79 is empty in this table, so there is still no selection afterwards and -1 is
    // expected.
    QTest::newRow("up from nothing onto empty cell 79") << false << -1 << int(Qt::Key_Up) << -1;
}

void TestCharacterMap::keys()
{
    QFETCH(bool, european);
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, expected);
    CharacterWidget grid;
    grid.startWidget(QFont("Arial", 12), european);
    grid.resize(grid.sizeHint());
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // The starting cell is selected with a real click, so it must hold a character; the check
    // after the click catches a row whose start cell is empty.
    if (start >= 0) {
        QTest::mouseClick(&grid, Qt::LeftButton, {}, cellCentre(start));
        QCOMPARE(grid.selectedCell(), start);
    }
    QTest::keyClick(&grid, Qt::Key(key));
    QCOMPARE(grid.selectedCell(), expected);
    // For the row that expects -1 this also requires code(-1) to equal the result of an empty
    // selection.
    QCOMPARE(grid.result(), grid.code(expected));
}

// Any point of a cell selects it, not just its centre. Clicks on empty cells, below the grid or
// with the right button must leave the earlier selection alone, which is why cell 18 is compared
// again after each of them.
void TestCharacterMap::mouse()
{
    CharacterWidget grid;
    grid.startWidget(QFont("Arial", 12), false);
    grid.resize(384, 147);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QTest::mouseClick(&grid, Qt::LeftButton, {}, QPoint(2 * 24 + 3, 1 * 24 + 20)); // cell 18
    QCOMPARE(grid.selectedCell(), 18);
    // The lower-case letters run without a gap from 0x3B1, so cell 18 is 0x3B1 + 18 = 0x3C3.
    QCOMPARE(grid.result(), 0x3C3);
    QTest::mouseClick(&grid, Qt::LeftButton, {}, cellCentre(30)); // empty
    QCOMPARE(grid.selectedCell(), 18);
    QTest::mouseClick(&grid, Qt::LeftButton, {}, QPoint(100, 145)); // below the grid
    QCOMPARE(grid.selectedCell(), 18);
    QTest::mouseClick(&grid, Qt::RightButton, {}, cellCentre(0));
    QCOMPARE(grid.selectedCell(), 18);
    // 383 / 24 is 15, so the rightmost pixel still belongs to the last column.
    QTest::mouseClick(&grid, Qt::LeftButton, {}, QPoint(383, 0)); // last column
    QCOMPARE(grid.selectedCell(), 15);
}

void TestCharacterMap::switchingTableClearsSelection()
{
    CharacterMapDialog dialog;
    dialog.show();
    CharacterWidget* grid = dialog.characterWidget();
    QTest::keyClick(grid, Qt::Key_Right);
    QCOMPARE(grid->result(), 0xA1);
    // A cell number means a different character in each table, so a selection can't be carried
    // over. The next Right starts again from nothing and finds alpha in cell 0, which is not empty
    // here.
    dialog.othersButton->click();
    QVERIFY(!grid->isEuropean());
    QCOMPARE(grid->selectedCell(), -1);
    QTest::keyClick(grid, Qt::Key_Right);
    QCOMPARE(grid->result(), 0x3B1);
    dialog.europeanButton->click();
    QVERIFY(grid->isEuropean());
    QCOMPARE(grid->selectedCell(), -1);
    QCOMPARE(grid->result(), 0);
}

void TestCharacterMap::selectKeepsTableForNextDialog()
{
    {
        // Each dialog lives in its own block, so it is gone before the next one is built and reads
        // the remembered table.
        CharacterMapDialog dialog;
        dialog.othersButton->click();
        QTest::mouseClick(dialog.characterWidget(), Qt::LeftButton, {}, cellCentre(80));
        dialog.okButton->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(CharacterMapDialog::mappedCharacter(), 0xB0);
    }
    {
        CharacterMapDialog dialog;
        QVERIFY(dialog.othersButton->isChecked());
        QVERIFY(!dialog.characterWidget()->isEuropean());
        // Building a dialog resets the character, so the 0xB0 accepted above doesn't leak into
        // this one.
        QCOMPARE(CharacterMapDialog::mappedCharacter(), 0);
        dialog.europeanButton->click();
        dialog.cancelButton->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    {
        CharacterMapDialog dialog; // Cancel changed nothing
        QVERIFY(dialog.othersButton->isChecked());
        // Accepting, unlike Cancel, stores the table. This puts the European one back for the
        // tests that follow.
        dialog.europeanButton->click();
        dialog.okButton->click();
    }
    CharacterMapDialog dialog;
    QVERIFY(dialog.europeanButton->isChecked());
    QVERIFY(dialog.characterWidget()->isEuropean());
}

void TestCharacterMap::selectWithoutCharacterGivesZero()
{
    // Accepting without a selection is allowed, so a caller can't tell it from Cancel by the
    // character: both give 0.
    CharacterMapDialog dialog;
    dialog.okButton->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(CharacterMapDialog::mappedCharacter(), 0);
}

void TestCharacterMap::returnKeySelects()
{
    CharacterMapDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    CharacterWidget* grid = dialog.characterWidget();
    QTest::keyClick(grid, Qt::Key_Left);
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Left from nothing selects cell 94, and 0xA0 + 94 is 0xFE.
    QCOMPARE(CharacterMapDialog::mappedCharacter(), 0xFE);
}

// The real modal dialog, answered from inside its own event loop.
void TestCharacterMap::chooseCharacterRunsDialog()
{
    auto answer = [](bool select) {
        // chooseCharacter blocks until the dialog closes, so the answer has to be queued before
        // the call; the timer then fires inside the dialog's event loop. The first Right selects
        // cell 1 and the second cell 2, which is 0xA2.
        QTimer::singleShot(0, [select] {
            auto* dialog = qobject_cast<CharacterMapDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QTest::keyClick(dialog->characterWidget(), Qt::Key_Right);
            QTest::keyClick(dialog->characterWidget(), Qt::Key_Right);
            (select ? dialog->okButton : dialog->cancelButton)->click();
        });
    };
    QWidget parent;
    answer(true);
    QCOMPARE(CharacterMapDialog::chooseCharacter(&parent), 0xA2);
    answer(false);
    QCOMPARE(CharacterMapDialog::chooseCharacter(&parent), 0);

    int asked = 0;
    // A chooser takes the dialog's place: it is called once, counts the call, and its value is
    // returned as it is.
    CharacterMapDialog::setChooser([&asked](QWidget*) { return ++asked, 0x3B1; });
    QCOMPARE(CharacterMapDialog::chooseCharacter(&parent), 0x3B1);
    // The chooser is static but refers to the local counter, so it is removed before the function
    // returns.
    CharacterMapDialog::setChooser(nullptr);
    QCOMPARE(asked, 1);
}

void TestCharacterMap::painting()
{
    CharacterWidget grid;
    grid.startWidget(QFont("Arial", 12), true);
    // Larger than the 384 by 144 pixels of cells, so that background can be sampled to the right
    // of the grid and below it.
    grid.resize(400, 160);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QTest::mouseClick(&grid, Qt::LeftButton, {}, cellCentre(17));
    const QImage image = grid.grab().toImage();
    const auto colour = [&image](int x, int y) { return QColor(image.pixel(x, y)); };
    QCOMPARE(colour(0, 0), QColor(Qt::gray)); // outline of cell 0
    QCOMPARE(colour(23, 23), QColor(Qt::gray)); // its far corner
    QCOMPARE(colour(12, 12), QColor(Qt::white)); // empty cell 0
    QCOMPARE(colour(24 + 2, 24 + 2), QColor(Qt::darkGreen)); // selected cell 17
    QCOMPARE(colour(24 + 23, 24 + 23), QColor(Qt::darkGreen)); // filled to its edge
    QCOMPARE(colour(390, 10), QColor(Qt::white)); // right of the grid
    QCOMPARE(colour(10, 150), QColor(Qt::white)); // below the grid
    // A character is drawn in black somewhere inside cell 1.
    bool ink = false;
    // Cell 1 covers x 24 to 47 and y 0 to 23; the ranges leave out its outline. The search stops
    // at the first black pixel, so the test doesn't depend on the exact shape of the glyph.
    for (int x = 25; x < 47 && !ink; ++x)
        for (int y = 1; y < 23 && !ink; ++y)
            ink = colour(x, y) == QColor(Qt::black);
    QVERIFY(ink);
}

void TestCharacterMap::helpButtonShowsPage()
{
    CharacterMapDialog dialog;
    dialog.helpButton->click();
    HelpBrowser* help = HelpBrowser::window();
    QVERIFY(help);
    QCOMPARE(help->textBrowser()->source(), QUrl("charactermapdialog.htm"));
    help->close();
}

VORN_TEST_MAIN(TestCharacterMap)
#include "tst_charactermap.moc"
