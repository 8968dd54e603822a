/*
 * Drives MoveFieldDialog on small data sets and compares the stored items, the questions asked and
 * the result of the dialog. A typical test lets FieldFixture build records numbered from 1,
 * selects some rows, sets the dialog up through choose, clicks okButton and reads the items back.
 * Messages go to a handler that records them and returns the answer member, so no message box
 * waits for a reply. Records that are not selected, or whose new text would not fit, must come out
 * as they went in.
 */
#include "fieldfixture.h"
#include "messages.h"
#include "movefielddialog.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

// Moving, copying and exchanging the texts of two items in the selected records.
class tst_MoveFieldDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void defaultsCopyAuthorsIntoNote();
    void move_data();
    void move();
    void exchangeDisablesOptions();
    void sameFieldKeepsDialogOpen();
    void noSelectionChangesNothing();
    void nearlyFullNoteKeepsFieldA();
    void exchangeOnlyWhenBothFit();
    void groupLeftWithoutCode();
    void authorIndexMatchesRebuild();

private:
    static void choose(
        MoveFieldDialog& dialog, int fieldA, int fieldB, int mode, bool remove, bool comma);

    QList<Messages::Request> asked;
    // Read by the handler at each question, so a test can change it after init, as
    // groupLeftWithoutCode does with No.
    QMessageBox::StandardButton answer = QMessageBox::Ok;
};

void tst_MoveFieldDialog::init()
{
    asked.clear();
    answer = QMessageBox::Ok;
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        return answer;
    });
}

void tst_MoveFieldDialog::cleanup()
{
    // The handler holds a pointer to this object and must not be called once the test is over.
    Messages::setHandler(nullptr);
}

// fieldA and fieldB are item numbers from 1, while the combo boxes count from 0, hence the - 1.
// mode is an index into the buttons: 0 puts A before B, 1 puts A after B and 2 exchanges them. It
// is set ahead of the options because exchange disables both boxes, and remove and comma are then
// ignored.
void tst_MoveFieldDialog::choose(
    MoveFieldDialog& dialog, int fieldA, int fieldB, int mode, bool remove, bool comma)
{
    dialog.fieldABox->setCurrentIndex(fieldA - 1);
    dialog.fieldBBox->setCurrentIndex(fieldB - 1);
    QRadioButton* buttons[]
        = { dialog.moveBeforeButton, dialog.moveAfterButton, dialog.exchangeButton };
    buttons[mode]->setChecked(true);
    if (dialog.deleteBox->isEnabled())
        dialog.deleteBox->setChecked(remove);
    if (dialog.addCommaBox->isEnabled())
        dialog.addCommaBox->setChecked(comma);
}

void tst_MoveFieldDialog::defaultsCopyAuthorsIntoNote()
{
    FieldFixture::DataSet set;
    QVERIFY(set.create(3, [](int k, tagDataItems& r) {
        r.item[1] = QStringLiteral("X%1").arg(k);
        r.item[11] = QStringLiteral("N");
    }));
    // Selected out of order and without record 2, which shows below that unselected records keep
    // their text.
    set.selectRows({ 3, 1 });
    MoveFieldDialog dialog(&set.model);
    QCOMPARE(dialog.numberEdit->text(), QStringLiteral("2"));
    QCOMPARE(dialog.fieldABox->currentText(), QStringLiteral("Full Authors"));
    QCOMPARE(dialog.fieldBBox->currentText(), QStringLiteral("Note"));
    QVERIFY(dialog.moveBeforeButton->isChecked());
    QVERIFY(!dialog.deleteBox->isChecked() && !dialog.addCommaBox->isChecked());
    dialog.show();
    dialog.okButton->click();
    QVERIFY(asked.isEmpty());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The default puts A in front of B with a space between them, so X1 and N give X1 N. A itself
    // stays, as the delete box is not ticked.
    QCOMPARE(set.item(1, 11), QStringLiteral("X1 N"));
    QCOMPARE(set.item(3, 11), QStringLiteral("X3 N"));
    QCOMPARE(set.item(1, 1), QStringLiteral("X1"));
    QCOMPARE(set.item(2, 11), QStringLiteral("N"));
}

// The joiner is a space, or a comma and a space with the comma option. It is put in even when a
// text is empty: A before an empty B ends in a space, and two empty texts give the joiner alone.
void tst_MoveFieldDialog::move_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("remove");
    QTest::addColumn<bool>("comma");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("newA");
    QTest::addColumn<QString>("newB");
    QTest::newRow("before") << 0 << false << false << "A"
                            << "B"
                            << "A"
                            << "A B";
    QTest::newRow("before, comma") << 0 << false << true << "A"
                                   << "B"
                                   << "A"
                                   << "A, B";
    QTest::newRow("end") << 1 << false << false << "A"
                         << "B"
                         << "A"
                         << "B A";
    QTest::newRow("end, comma, delete") << 1 << true << true << "A"
                                        << "B"
                                        << ""
                                        << "B, A";
    QTest::newRow("before, delete") << 0 << true << false << "A"
                                    << "B"
                                    << ""
                                    << "A B";
    QTest::newRow("before, empty A") << 0 << false << false << ""
                                     << "B"
                                     << ""
                                     << " B";
    QTest::newRow("before, empty A, comma") << 0 << false << true << ""
                                            << "B"
                                            << ""
                                            << ", B";
    QTest::newRow("before, empty B") << 0 << false << false << "A"
                                     << ""
                                     << "A"
                                     << "A ";
    QTest::newRow("end, empty B") << 1 << false << false << "A"
                                  << ""
                                  << "A"
                                  << " A";
    QTest::newRow("end, empty B, comma") << 1 << false << true << "A"
                                         << ""
                                         << "A"
                                         << ", A";
    QTest::newRow("both empty, before") << 0 << false << false << ""
                                        << ""
                                        << ""
                                        << " ";
    QTest::newRow("both empty, end, comma") << 1 << false << true << ""
                                            << ""
                                            << ""
                                            << ", ";
    // remove and comma are true but must have no effect here, as exchange disables both boxes. The
    // blanks around the first text have to survive the swap.
    QTest::newRow("exchange") << 2 << true << true << " A, a "
                              << "B"
                              << "B"
                              << " A, a ";
    QTest::newRow("exchange, empty B") << 2 << false << false << "A"
                                       << ""
                                       << ""
                                       << "A";
    // Each text reads as it read alone: typed tags stay typed, effects stay in their text.
    QTest::newRow("typed tags stay typed") << 0 << false << true << "The <b<i></i>>"
                                           << "</b<i></i>> end"
                                           << "The <b<i></i>>"
                                           << "The <b<i></i>>, </b<i></i>> end";
    // The effect opened in A is closed before the joiner, so that it does not run on into B. B's
    // closing tag had nothing to close when B was read alone, so it is written with an empty pair
    // inside, which keeps it as typed text.
    QTest::newRow("open effect stays in A") << 0 << true << true << "<b>x"
                                            << "</b> y"
                                            << ""
                                            << "<b>x</b>, </b<i></i>> y";
    // Tags in capitals are moved with their case unchanged.
    QTest::newRow("upper-case tags") << 1 << false << false << "<B>x</B>"
                                     << "y"
                                     << "<B>x</B>"
                                     << "y <B>x</B>";
}

// Applies each row to items 10 and 6 of record 2. Record 1 holds the same texts but is not
// selected, so it must keep them.
void tst_MoveFieldDialog::move()
{
    QFETCH(int, mode);
    QFETCH(bool, remove);
    QFETCH(bool, comma);
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, newA);
    QFETCH(QString, newB);
    FieldFixture::DataSet set;
    QVERIFY(set.create(2, [&](int, tagDataItems& r) {
        r.item[10] = a;
        r.item[6] = b;
    }));
    set.selectRows({ 2 });
    MoveFieldDialog dialog(&set.model);
    choose(dialog, 10, 6, mode, remove, comma);
    dialog.okButton->click();
    QVERIFY(asked.isEmpty());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(set.item(2, 10), newA);
    QCOMPARE(set.item(2, 6), newB);
    QCOMPARE(set.item(1, 10), a);
    QCOMPARE(set.item(1, 6), b);
}

void tst_MoveFieldDialog::exchangeDisablesOptions()
{
    FieldFixture::DataSet set;
    QVERIFY(set.create(1, [](int, tagDataItems&) {}));
    MoveFieldDialog dialog(&set.model);
    // Both boxes are ticked first so that exchange has something to clear. Going back to a move
    // enables them again but does not bring the ticks back.
    dialog.deleteBox->setChecked(true);
    dialog.addCommaBox->setChecked(true);
    dialog.exchangeButton->setChecked(true);
    QVERIFY(!dialog.deleteBox->isChecked() && !dialog.deleteBox->isEnabled());
    QVERIFY(!dialog.addCommaBox->isChecked() && !dialog.addCommaBox->isEnabled());
    dialog.moveAfterButton->setChecked(true);
    QVERIFY(dialog.deleteBox->isEnabled() && dialog.addCommaBox->isEnabled());
    QVERIFY(!dialog.deleteBox->isChecked() && !dialog.addCommaBox->isChecked());
}

void tst_MoveFieldDialog::sameFieldKeepsDialogOpen()
{
    FieldFixture::DataSet set;
    QVERIFY(set.create(2, [](int, tagDataItems& r) { r.item[3] = QStringLiteral("S"); }));
    set.selectRows({ 1, 2 });
    const QByteArray before = set.bytes();
    MoveFieldDialog dialog(&set.model);
    // A dialog that was never shown is not visible, so without this the isVisible check below
    // could not tell an open dialog from a closed one.
    dialog.show();
    choose(dialog, 3, 3, 2, false, false);
    dialog.okButton->click();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Move or exchange text in two fields."));
    QCOMPARE(asked.at(0).text, QStringLiteral("Field A and field B are the same."));
    QVERIFY(dialog.isVisible());
    // Rejected is also the result of a dialog that has not been closed yet. Together with
    // isVisible it shows that OK was not accepted.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(set.bytes(), before);
}

void tst_MoveFieldDialog::noSelectionChangesNothing()
{
    FieldFixture::DataSet set;
    QVERIFY(set.create(2, [](int, tagDataItems& r) { r.item[1] = QStringLiteral("X"); }));
    const QByteArray before = set.bytes();
    // No row is selected, so OK has nothing to change: it closes the dialog as accepted and asks
    // nothing.
    MoveFieldDialog dialog(&set.model);
    dialog.okButton->click();
    QVERIFY(asked.isEmpty());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(set.bytes(), before);
}

// Record 2 would need 7 + 1 + 4995 = 5003 characters in Note, above the limit of 4999, so both of
// its items stay. The handler answers Ok, which lets records 1 and 3 go on: their Note takes the
// joined text and their field A is emptied.
void tst_MoveFieldDialog::nearlyFullNoteKeepsFieldA()
{
    // "&Delete Field A" never empties A when B could not take its text.
    FieldFixture::DataSet set;
    QVERIFY(set.create(3, [](int k, tagDataItems& r) {
        r.item[1] = QStringLiteral("Smith J");
        r.item[11] = k == 2 ? QString(4995, QLatin1Char('n')) : QStringLiteral("note");
    }));
    set.selectRows({ 1, 2, 3 });
    MoveFieldDialog dialog(&set.model);
    choose(dialog, 1, 11, 0, true, false);
    dialog.okButton->click();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).text,
        QStringLiteral("1 of the 3 selected records would not fit into Note (at most 4999 "
                       "characters): 2.\nChange the other records and leave these unchanged?"));
    QCOMPARE(set.item(2, 1), QStringLiteral("Smith J"));
    QCOMPARE(set.item(2, 11), QString(4995, QLatin1Char('n')));
    QCOMPARE(set.item(1, 1), QString());
    QCOMPARE(set.item(1, 11), QStringLiteral("Smith J note"));
    QCOMPARE(set.item(3, 11), QStringLiteral("Smith J note"));
}

// An exchange has to fit in both directions. In record 1 the title would fit into item 6, but the
// 600 characters there exceed the 499 of Full Title, so neither item changes and the record is not
// left half exchanged. Record 2 fits both ways and is swapped.
void tst_MoveFieldDialog::exchangeOnlyWhenBothFit()
{
    FieldFixture::DataSet set;
    QVERIFY(set.create(2, [](int k, tagDataItems& r) {
        r.item[2] = QStringLiteral("Title");
        r.item[6] = k == 1 ? QString(600, QLatin1Char('c')) : QStringLiteral("comment");
    }));
    set.selectRows({ 1, 2 });
    MoveFieldDialog dialog(&set.model);
    choose(dialog, 2, 6, 2, false, false);
    dialog.okButton->click();
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked.at(0).text.startsWith(
        QStringLiteral("1 of the 2 selected records would not fit into Full Title (at most 499 "
                       "characters): 1.")));
    QCOMPARE(set.item(1, 2), QStringLiteral("Title"));
    QCOMPARE(set.item(1, 6), QString(600, QLatin1Char('c')));
    QCOMPARE(set.item(2, 2), QStringLiteral("comment"));
    QCOMPARE(set.item(2, 6), QStringLiteral("Title"));
}

void tst_MoveFieldDialog::groupLeftWithoutCode()
{
    // Moving the group code out with delete would leave the record in no group.
    FieldFixture::DataSet set;
    QVERIFY(set.create(2, [](int, tagDataItems& r) { r.item[8] = QStringLiteral("KB"); }));
    set.selectRows({ 1, 2 });
    const QByteArray before = set.bytes();
    MoveFieldDialog dialog(&set.model);
    dialog.show();
    choose(dialog, 8, 11, 1, true, false);
    // No stops the whole operation: the dialog stays open and no record is changed, so the user
    // can choose again.
    answer = QMessageBox::No;
    dialog.okButton->click();
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked.at(0).text.startsWith(
        QStringLiteral("2 of the 2 selected records would not have a group code in Group")));
    QVERIFY(dialog.isVisible());
    QCOMPARE(set.bytes(), before);
    // Without delete the code is copied and stays.
    asked.clear();
    // The same dialog is used a second time. Its fields and mode still stand, and only the delete
    // box differs, so the question does not come up again.
    dialog.deleteBox->setChecked(false);
    dialog.okButton->click();
    QVERIFY(asked.isEmpty());
    QCOMPARE(set.item(1, 8), QStringLiteral("KB"));
    // Note was empty, so it now holds the joining space and the code.
    QCOMPARE(set.item(1, 11), QStringLiteral(" KB"));
}

// Puts Note in front of the authors with a comma and empties Note, then compares the index the
// dialog kept up with one built anew from the same records. A difference would mean that an entry
// was lost or left behind while the authors changed.
void tst_MoveFieldDialog::authorIndexMatchesRebuild()
{
    FieldFixture::DataSet set;
    QVERIFY(set.create(4, [](int k, tagDataItems& r) {
        r.item[1] = QStringLiteral("Smith J, Author%1 A").arg(k);
        r.item[2] = QStringLiteral("Title %1").arg(k);
        r.item[4] = QStringLiteral("2001");
        r.item[5] = QStringLiteral("cells");
        r.item[11] = k % 2 ? QStringLiteral("Doe J") : QString();
    }));
    // Out of order, and without record 4, so the index ends up with both changed and unchanged
    // records.
    set.selectRows({ 3, 1, 2 });
    MoveFieldDialog dialog(&set.model);
    choose(dialog, 11, 1, 0, true, true);
    dialog.okButton->click();
    QVERIFY(asked.isEmpty());
    QCOMPARE(set.item(1, 1), QStringLiteral("Doe J, Smith J, Author1 A"));
    // The Note of record 2 was empty, so only the joiner is added in front. The index has to agree
    // with a rebuild for an author text that starts with a comma too.
    QCOMPARE(set.item(2, 1), QStringLiteral(", Smith J, Author2 A"));
    // Walked before rebuiltWalk is called, so that it shows the index as the dialog left it.
    const QStringList kept = FieldFixture::indexWalk(set.model);
    // Two empty walks would also be equal, so this makes sure there are entries to compare.
    QVERIFY(kept.filter(QStringLiteral("@")).size() > 8);
    QCOMPARE(kept, FieldFixture::rebuiltWalk(set));
}

VORN_TEST_MAIN(tst_MoveFieldDialog)
#include "tst_movefielddialog.moc"
