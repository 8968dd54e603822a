/*
 * Drives EnterFieldDialog over small record sets built by FieldFixture::DataSet and checks what
 * its OK button stores, asks and reports. A test fills a set, selects rows, constructs the dialog
 * on the set's model and then calls enter(), which sets the widgets and clicks OK; form() only
 * looks at the widgets. Results are read back through set.item(), or compared as whole files
 * through set.bytes(). Messages reach the handler installed by init(), which records them in asked
 * and replies with answer. Rows must be selected before the dialog is constructed, because it
 * takes the selection at that moment.
 */
#include "../store/limitedwrites.h"
#include "enterfielddialog.h"
#include "fieldfixture.h"
#include "messages.h"
#include "names.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

// Entering one text into one item of the selected records.
class tst_EnterFieldDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void form();
    void entry_data();
    void entry();
    void authorsEntered_data();
    void authorsEntered();
    void emptyTextKeepsDialogOpen();
    void noSelectionChangesNothing();
    void selectionTakenOnceInOrder();
    void overflowAsksFirst();
    void overflowNoKeepsFilesAndDialog();
    void groupCodeChecked();
    void refusedStoresAreReported();
    void fullDiskIsReported();
    void unreadableRecordsAreReported();
    void keywordIndexMatchesRebuild();

private:
    // Runs the dialog's OK with the given field, text and options.
    static void enter(
        EnterFieldDialog& dialog, int item, const QString& text, bool head, bool comma);

    // Requests in the order they were made. Tests check the size before at(0), since at() on an
    // empty list would assert.
    QList<Messages::Request> asked;
    // Reply given to the next request; a test that wants to decline sets it to No before calling
    // enter().
    QMessageBox::StandardButton answer = QMessageBox::Ok;
};

void tst_EnterFieldDialog::init()
{
    asked.clear();
    answer = QMessageBox::Ok;
    // The handler reads answer when a request comes, not when it is installed, so a test may still
    // change the reply after init() has run.
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        return answer;
    });
}

void tst_EnterFieldDialog::cleanup()
{
    // The handler holds this object's pointer, so it is removed after each test and no later
    // request can reach it.
    Messages::setHandler(nullptr);
}

// Items are numbered from 1 and the box's entries from 0, so item 10 is entry 9. The outcome is
// not returned: callers read dialog.result(), asked and the stored items.
void tst_EnterFieldDialog::enter(
    EnterFieldDialog& dialog, int item, const QString& text, bool head, bool comma)
{
    dialog.fieldBox->setCurrentIndex(item - 1);
    dialog.textEdit->setText(text);
    (head ? dialog.enterBeforeButton : dialog.enterAfterButton)->setChecked(true);
    dialog.addCommaBox->setChecked(comma);
    // click() emits its signal before it returns, so directly connected slots have finished when
    // enter() ends and the caller can check at once.
    dialog.okButton->click();
}

void tst_EnterFieldDialog::form()
{
    FieldFixture::DataSet set;
    QVERIFY(set.create(3, [](int, tagDataItems&) {}));
    set.selectRows({ 2, 3 });
    EnterFieldDialog dialog(&set.model);
    // This is the count of selected records, not a row number: rows 2 and 3 give "2".
    QCOMPARE(dialog.numberEdit->text(), QStringLiteral("2"));
    QVERIFY(dialog.numberEdit->isReadOnly());
    QCOMPARE(dialog.fieldBox->count(), 12);
    QCOMPARE(dialog.fieldBox->itemText(0), QStringLiteral("Full Authors"));
    // Entry 10 is item 11 and entry 11 is item 12, the shift by one that enter() relies on.
    QCOMPARE(dialog.fieldBox->itemText(10), QStringLiteral("Note"));
    QCOMPARE(dialog.fieldBox->itemText(11), QStringLiteral("UID"));
    QCOMPARE(dialog.fieldBox->currentIndex(), 0);
    QVERIFY(dialog.enterBeforeButton->isChecked() && !dialog.enterAfterButton->isChecked());
    QVERIFY(!dialog.addCommaBox->isChecked() && dialog.textEdit->text().isEmpty());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Enter string to a selected field"));
}

// Column "expected" is the whole item after OK. The separator is ", " with the comma option and a
// single blank without it, and it stands between the old and the new text at either end.
void tst_EnterFieldDialog::entry_data()
{
    QTest::addColumn<QString>("present");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<bool>("head");
    QTest::addColumn<bool>("comma");
    QTest::addColumn<QString>("expected");
    QTest::newRow("head, comma") << "B"
                                 << "A" << true << true << "A, B";
    QTest::newRow("head, blank") << "B"
                                 << "A" << true << false << "A B";
    QTest::newRow("tail, blank") << "B"
                                 << "A" << false << false << "B A";
    QTest::newRow("tail, comma") << "B"
                                 << "A" << false << true << "B, A";
    // With nothing in the item there is nothing to separate, so the comma option adds no
    // separator.
    QTest::newRow("empty item, head, comma") << ""
                                             << "A" << true << true << "A";
    QTest::newRow("empty item, tail") << ""
                                      << "A" << false << false << "A";
    // The typed blanks are not trimmed: two of them and the separating blank make three in front
    // of "B".
    QTest::newRow("blanks only, as typed") << "B"
                                           << "  " << true << false << "   B";
    // Blanks alone do not count as empty input, unlike the empty string in
    // emptyTextKeepsDialogOpen().
    QTest::newRow("blanks into empty item") << ""
                                            << "  " << false << true << "  ";
    // What is entered is typed text: a typed tag stays text, as the record editor stores it,
    // and no effect of the item reaches into it.
    QTest::newRow("typed tags at the tail")
        << "Title"
        << "<b> and </sup>" << false << false << "Title <b<i></i>> and </sup<i></i>>";
    // An empty italic pair placed before the closing bracket keeps the typed text from being read
    // as a tag.
    QTest::newRow("typed tag into empty item") << ""
                                               << "<br>" << false << false << "<br<i></i>>";
    // The open bold is closed ahead of the separator, otherwise the entered "x" would turn bold as
    // well.
    QTest::newRow("after an effect left open") << "<b>Bold"
                                               << "x" << false << false << "<b>Bold</b> x";
    QTest::newRow("typed tag before an effect")
        << "<b>Bold</b>"
        << "<i>" << true << true << "<i<i></i>>, <b>Bold</b>";
}

void tst_EnterFieldDialog::entry()
{
    QFETCH(QString, present);
    QFETCH(QString, entered);
    QFETCH(bool, head);
    QFETCH(bool, comma);
    QFETCH(QString, expected);
    FieldFixture::DataSet set;
    // Both records start with the same text and only record 1 is selected, so record 2 shows that
    // the change stays within the selection.
    QVERIFY(set.create(2, [&](int, tagDataItems& r) { r.item[10] = present; }));
    set.selectRows({ 1 });
    EnterFieldDialog dialog(&set.model);
    dialog.show();
    enter(dialog, 10, entered, head, comma);
    QVERIFY(asked.isEmpty());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(set.item(1, 10), expected);
    QCOMPARE(set.item(2, 10), present);
}

// Names that contain commas themselves need ';' between them, so here the separator follows the
// form of the names and not just the comma option. Column "authors" is the number of names that
// must be read from the result.
void tst_EnterFieldDialog::authorsEntered_data()
{
    QTest::addColumn<QString>("present");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<bool>("head");
    QTest::addColumn<bool>("comma");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("authors");
    QTest::newRow("before a single name ended with ';'")
        << QString::fromUtf8("Franco Agudelo, Saúl;") << "Smith J" << true << true
        << QString::fromUtf8("Smith J; Franco Agudelo, Saúl;") << 2;
    // The ';' already ending the present text serves as the separator; no second one is added.
    QTest::newRow("after a single name ended with ';'")
        << QString::fromUtf8("Franco Agudelo, Saúl;") << "Smith J" << false << true
        << QString::fromUtf8("Franco Agudelo, Saúl; Smith J") << 2;
    // One name in comma form turns the whole list to ';': the comma between "Smith J" and "Doe K"
    // is replaced too, and the entered text loses its closing ';'. Left with commas, the three
    // names could not be told apart.
    QTest::newRow("a name in comma form after a list")
        << "Smith J, Doe K"
        << "Le Guyader, M.;" << false << true << "Smith J; Doe K; Le Guyader, M." << 3;
    QTest::newRow("plain names") << "Smith J"
                                 << "Doe K" << false << true << "Smith J, Doe K" << 2;
    QTest::newRow("two-word family") << ""
                                     << "Le Guyader M" << true << true << "Le Guyader M" << 1;
}

// Names entered into the authors are added to the names there: the program reads both.
void tst_EnterFieldDialog::authorsEntered()
{
    QFETCH(QString, present);
    QFETCH(QString, entered);
    QFETCH(bool, head);
    QFETCH(bool, comma);
    QFETCH(QString, expected);
    QFETCH(int, authors);
    FieldFixture::DataSet set;
    QVERIFY(set.create(2, [&](int, tagDataItems& r) {
        r.item[1] = present;
        r.item[8] = QStringLiteral("EJ");
    }));
    set.selectRows({ 1 });
    EnterFieldDialog dialog(&set.model);
    dialog.show();
    enter(dialog, 1, entered, head, comma);
    QVERIFY(asked.isEmpty());
    QCOMPARE(set.item(1, 1), expected);
    // Comparing the text alone would not show that it can be read again, so the names in it are
    // counted too. The 'E' is the first letter of the group code set above.
    QCOMPARE(namesReadIn(expected, QLatin1Char('E'), false), authors);
    QCOMPARE(set.item(2, 1), present);
}

void tst_EnterFieldDialog::emptyTextKeepsDialogOpen()
{
    FieldFixture::DataSet set;
    QVERIFY(set.create(2, [](int, tagDataItems& r) { r.item[2] = QStringLiteral("T"); }));
    set.selectRows({ 1, 2 });
    const QByteArray before = set.bytes();
    EnterFieldDialog dialog(&set.model);
    // The dialog has to be shown first, or isVisible() below would be false whatever OK did.
    dialog.show();
    enter(dialog, 2, QString(), true, false);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Enter string to target field."));
    QCOMPARE(asked.at(0).text, QStringLiteral("Input text is empty."));
    QVERIFY(dialog.isVisible());
    // Rejected is also the result a QDialog starts with, so this shows only that OK did not
    // accept; isVisible() shows that the dialog stayed open.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(set.bytes(), before);
}

// An empty selection is no error: OK accepts and closes without a message, and the files keep
// their bytes.
void tst_EnterFieldDialog::noSelectionChangesNothing()
{
    FieldFixture::DataSet set;
    QVERIFY(set.create(2, [](int, tagDataItems&) {}));
    const QByteArray before = set.bytes();
    EnterFieldDialog dialog(&set.model);
    QCOMPARE(dialog.numberEdit->text(), QStringLiteral("0"));
    dialog.show();
    enter(dialog, 5, QStringLiteral("kw"), true, false);
    QVERIFY(asked.isEmpty());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(set.bytes(), before);
}

void tst_EnterFieldDialog::selectionTakenOnceInOrder()
{
    // Records 3 and 1 cannot take the text: the question names them in selection order.
    FieldFixture::DataSet set;
    // Odd records hold 17 characters, and a blank and "ab" make 20, one more than Year takes.
    // Record 2 ends up with the 7 characters of "2001 ab".
    QVERIFY(set.create(4, [](int k, tagDataItems& r) {
        r.item[4] = k % 2 ? QString(17, QLatin1Char('9')) : QStringLiteral("2001");
    }));
    set.selectRows({ 3, 2, 1 });
    EnterFieldDialog dialog(&set.model);
    set.selectRows({ 4 }); // too late for the dialog
    answer = QMessageBox::Ok;
    enter(dialog, 4, QStringLiteral("ab"), false, false);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).kind, Messages::Question);
    // The numbers keep the order of the selection 3, 2, 1 with the fitting record 2 dropped, so
    // they are not sorted.
    QCOMPARE(asked.at(0).text,
        QStringLiteral("2 of the 3 selected records would not fit into Year (at most 19 "
                       "characters): 3, 1.\nChange the other records and leave these unchanged?"));
    QCOMPARE(set.item(2, 4), QStringLiteral("2001 ab"));
    // Record 4 was selected only after the dialog was constructed, so it must not have been
    // changed.
    QCOMPARE(set.item(4, 4), QStringLiteral("2001"));
    QCOMPARE(set.item(1, 4), QString(17, QLatin1Char('9')));
}

void tst_EnterFieldDialog::overflowAsksFirst()
{
    // A Title of 495 characters cannot take "abcdef" and a blank; the others can.
    FieldFixture::DataSet set;
    QVERIFY(set.create(4, [](int k, tagDataItems& r) {
        // Record 3 would reach 495 + 1 + 6 = 502 characters against a maximum of 499; "abcdef
        // Title 1" has only 14.
        r.item[2] = k == 3 ? QString(495, QLatin1Char('t')) : QStringLiteral("Title %1").arg(k);
    }));
    set.selectRows({ 1, 2, 3, 4 });
    EnterFieldDialog dialog(&set.model);
    dialog.show();
    enter(dialog, 2, QStringLiteral("abcdef"), true, false);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Enter string to target field."));
    QCOMPARE(asked.at(0).text,
        QStringLiteral("1 of the 4 selected records would not fit into Full Title (at most 499 "
                       "characters): 3.\nChange the other records and leave these unchanged?"));
    // The reply is still the Ok from init(), so the run goes on with the three records that fit.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(set.item(1, 2), QStringLiteral("abcdef Title 1"));
    QCOMPARE(set.item(3, 2), QString(495, QLatin1Char('t')));
    QCOMPARE(set.item(4, 2), QStringLiteral("abcdef Title 4"));
}

void tst_EnterFieldDialog::overflowNoKeepsFilesAndDialog()
{
    FieldFixture::DataSet set;
    QVERIFY(set.create(3, [](int k, tagDataItems& r) {
        r.item[2] = k == 2 ? QString(495, QLatin1Char('t')) : QStringLiteral("Title");
    }));
    set.selectRows({ 1, 2, 3 });
    const QByteArray before = set.bytes();
    EnterFieldDialog dialog(&set.model);
    dialog.show();
    // Declining drops the whole run, including records 1 and 3, whose new titles would have
    // fitted.
    answer = QMessageBox::No;
    enter(dialog, 2, QStringLiteral("abcdef"), true, false);
    QCOMPARE(asked.size(), 1);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(set.bytes(), before);
}

void tst_EnterFieldDialog::groupCodeChecked()
{
    // Entering into Group can only ever make a code of more than two characters.
    FieldFixture::DataSet set;
    QVERIFY(set.create(2, [](int k, tagDataItems& r) {
        r.item[8] = k == 1 ? QStringLiteral("EJ") : QStringLiteral("KB");
    }));
    set.selectRows({ 1, 2 });
    const QByteArray before = set.bytes();
    EnterFieldDialog dialog(&set.model);
    enter(dialog, 8, QStringLiteral("R"), false, false);
    // A group item is judged by its code and not by a length, so the question has its own wording.
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).text,
        QStringLiteral("2 of the 2 selected records would not have a group code in Group (a "
                       "language mark and a type letter, such as EJ): 1, 2.\nChange the other "
                       "records and leave these unchanged?"));
    // The reply was Ok, but both records are left out, so nothing remains to be written.
    QCOMPARE(set.bytes(), before);
}

void tst_EnterFieldDialog::refusedStoresAreReported()
{
    FieldFixture::DataSet set;
    QVERIFY(set.create(3, [](int, tagDataItems& r) { r.item[11] = QStringLiteral("n"); }));
    // Records can still be read in this mode, so the check before writing passes and no question
    // is asked; the failure shows only when storing, as one warning.
    set.reopen(QIODevice::ReadOnly);
    set.selectRows({ 3, 1 });
    const QByteArray before = set.bytes();
    EnterFieldDialog dialog(&set.model);
    enter(dialog, 11, QStringLiteral("x"), true, false);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).kind, Messages::Warning);
    QCOMPARE(asked.at(0).text,
        QStringLiteral("2 of the selected records could not be stored and were left unchanged "
                       "(the data file could not be written): 3, 1."));
    QCOMPARE(set.bytes(), before);
    QCOMPARE(set.item(1, 11), QStringLiteral("n"));
}

void tst_EnterFieldDialog::fullDiskIsReported()
{
    // Long notes need overflow records; the overflow file cannot grow past the size the
    // records file has now. The run's stores reach the disk as one batch: the disk refuses
    // it, and every record stays as it was.
    FieldFixture::DataSet set;
    QVERIFY(
        set.create(4, [](int k, tagDataItems& r) { r.item[2] = QStringLiteral("T%1").arg(k); }));
    // The set is closed first so that the size taken next is that of the finished file.
    set.model.closeDatabase();
    const qint64 limit = QFileInfo(set.path).size();
    // The note goes into an empty item without a separator and has exactly the 4999 characters
    // that Note takes, so the length check lets it pass and only the disk can refuse it.
    const QString note(4999, QLatin1Char('x'));
    // The function hands back a number, so it cannot use QVERIFY, which returns without a value.
    // 200 marks an unexpected message and cannot be mistaken for a count of up to four records.
    const int refused = runWithFileLimit(limit, [&] {
        set.reopen(QIODevice::ReadWrite);
        set.selectRows({ 1, 2, 3, 4 });
        EnterFieldDialog dialog(&set.model);
        enter(dialog, 11, note, true, false);
        if (asked.size() != 1 || asked.at(0).kind != Messages::Warning
            || !asked.at(0).text.contains(
                QStringLiteral("changed records could not be written to the disk (")))
            return 200;
        // The warning begins with the number of records concerned; a first word that is no number
        // gives 0 and fails the comparison with 4.
        return int(asked.at(0).text.section(QLatin1Char(' '), 0, 0).toInt());
    });
    QCOMPARE(refused, 4);
    set.reopen(QIODevice::ReadWrite);
    int unchanged = 0;
    for (int row = 1; row <= 4; ++row) {
        QCOMPARE(set.item(row, 2), QStringLiteral("T%1").arg(row));
        const QString stored = set.item(row, 11);
        // A note may be missing or whole, but never cut short.
        QVERIFY(stored.isEmpty() || stored == note);
        unchanged += stored.isEmpty() ? 1 : 0;
    }
    // The count in the message must agree with what the reopened files really hold.
    QCOMPARE(unchanged, refused);
}

void tst_EnterFieldDialog::unreadableRecordsAreReported()
{
    FieldFixture::DataSet set;
    QVERIFY(set.create(3, [](int, tagDataItems& r) { r.item[2] = QStringLiteral("T"); }));
    set.model.closeDatabase();
    {
        // The offset of record 2's title points back into its authors: a damaged record.
        QFile file(set.path);
        // The position is 8206, byte 14 of the 4096-byte block that starts at 8192. The set was
        // closed before, so the change is made behind the model's back and met on reopening.
        QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(2 * 4096 + 14));
        QCOMPARE(file.write(QByteArray(2, '\0')), qint64(2));
    }
    set.reopen(QIODevice::ReadWrite);
    set.selectRows({ 3, 2, 1 });
    EnterFieldDialog dialog(&set.model);
    enter(dialog, 11, QStringLiteral("x"), true, false);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).kind, Messages::Warning);
    QCOMPARE(asked.at(0).text,
        QStringLiteral("1 of the selected records could not be read and were left unchanged: 2."));
    // One damaged record does not stop the run: records 3 and 1 are still changed and the dialog
    // accepts.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(set.item(1, 11), QStringLiteral("x"));
    QCOMPARE(set.item(3, 11), QStringLiteral("x"));
    // set.item() gives this marker for a record that cannot be read, so the damage was neither
    // repaired nor overwritten.
    QCOMPARE(set.item(2, 11), QStringLiteral("<unreadable>"));
}

void tst_EnterFieldDialog::keywordIndexMatchesRebuild()
{
    FieldFixture::DataSet set;
    QVERIFY(set.create(5, [](int k, tagDataItems& r) {
        r.item[1] = QStringLiteral("Smith J, Author%1 A").arg(k);
        r.item[2] = QStringLiteral("Title %1").arg(k);
        r.item[4] = QStringLiteral("2001");
        // Odd records have a keyword and even ones none, so the selection 4, 1, 2 covers both
        // adding to a list and filling an empty item.
        r.item[5] = k % 2 ? QStringLiteral("cells") : QString();
    }));
    set.selectRows({ 4, 1, 2 });
    EnterFieldDialog dialog(&set.model);
    enter(dialog, 5, QStringLiteral("growth factor"), false, true);
    QVERIFY(asked.isEmpty());
    QCOMPARE(set.item(1, 5), QStringLiteral("cells, growth factor"));
    QCOMPARE(set.item(2, 5), QStringLiteral("growth factor"));
    const QStringList kept = FieldFixture::indexWalk(set.model);
    // Without this check two walks that both lack the new key would still compare equal.
    QVERIFY(kept.join(QLatin1Char('\n')).contains(QStringLiteral("GROWTH FACTOR@")));
    // The index as the run left it must equal one built afresh from the records, so a key left out
    // or left behind shows up here.
    QCOMPARE(kept, FieldFixture::rebuiltWalk(set));
}

// The class with Q_OBJECT is declared in this source file, so its generated .moc has to be
// included at the end.
VORN_TEST_MAIN(tst_EnterFieldDialog)
#include "tst_enterfielddialog.moc"
