/*
 * Drives the sample citation format editor and the author and number citation format dialogs
 * through their own widgets, then checks what reached memory and the settings file. The sample
 * editor works on stored settings, while the other two edit a process-wide record that a test gets
 * as a pointer from format(QString()). Those dialogs have to be filled with initializeFormat
 * before their widgets show the record. Their OK button changes the record but not the settings
 * file, and leaving any other way has to put the record back. init gives every test a new folder,
 * reset records and a handler that collects messages instead of showing them.
 */
#include "authorformatdialog.h"
#include "editauthorformatdialog.h"
#include "messages.h"
#include "numberformatdialog.h"
#include "settings.h"
#include "testsupport.h"

#include <QTemporaryDir>

namespace
{

// The samples in the order format1 to format5, expected wherever nothing is stored. The position
// matters too: index 3, "[A]", is what formatNumber 3 selects in authorLimitsAndValues.
const QStringList defaultFormats { QStringLiteral("(A, Y)"), QStringLiteral("(A)"),
    QStringLiteral("[A, Y]"), QStringLiteral("[A]"), QStringLiteral("(A, [Y])") };

// Reads the raw keys instead of going through EditAuthorFormatDialog::readSettings, which fills a
// missing key with its default sample. Here a missing key comes back as "(none)", so a test can
// tell a stored default from one that was never written.
QStringList storedFormats()
{
    Settings s;
    QStringList list;
    // Key numbers start at 1 and list indexes at 0, so format1 ends up at index 0 and format5 at
    // index 4.
    for (int i = 1; i <= 5; ++i)
        list << s.read(QStringLiteral("sampleFormat/citeFormat"),
                      QStringLiteral("format") + QString::number(i), QStringLiteral("(none)"))
                    .toString();
    return list;
}

// Compares field by field so that a record restored only in part is noticed. A field added to
// tagAuthorFormat has to be added here as well, or the leave tests will pass without looking at
// it.
bool sameAuthorFormat(const tagAuthorFormat& a, const tagAuthorFormat& b)
{
    return a.formatNumber == b.formatNumber && a.citeCommand == b.citeCommand
        && a.citeEnclosure == b.citeEnclosure && a.maxAuthor == b.maxAuthor
        && a.leadingNumber == b.leadingNumber && a.etal == b.etal && a.jetal == b.jetal
        && a.separator == b.separator && a.jSeparator == b.jSeparator
        && a.auSeparator == b.auSeparator && a.commaBeforePunctuation == b.commaBeforePunctuation
        && a.auPunctuation == b.auPunctuation && a.upperCase == b.upperCase
        && a.abbreviateFirst == b.abbreviateFirst && a.addSpaces == b.addSpaces
        && a.familyNameOnly == b.familyNameOnly && a.exchangeNames == b.exchangeNames
        && a.howToExchangeNames == b.howToExchangeNames && a.noSpaceInName == b.noSpaceInName;
}

// formatString is compared although the tests change it only in memory: the default button empties
// it, as numberOk shows, so a dialog that is left without OK has to bring it back.
bool sameNumberFormat(const tagNumberFormat& a, const tagNumberFormat& b)
{
    return a.formatNumber == b.formatNumber && a.formatString == b.formatString
        && a.startNumber == b.startNumber && a.setSerialNumber == b.setSerialNumber
        && a.superScript == b.superScript;
}

// How a dialog is left without OK.
void leave(QDialog& dialog, QAbstractButton* cancelButton, const QString& how)
{
    // Any other value of how falls through to close(), which is the path taken by the "close" row.
    // Escape is sent as a key press to the dialog itself, so it takes the route of a real key
    // event.
    if (how == QLatin1String("cancel"))
        cancelButton->click();
    else if (how == QLatin1String("escape"))
        QTest::keyClick(&dialog, Qt::Key_Escape);
    else
        dialog.close();
}

} // namespace

// The sample citation format editor and the author and number citation format dialogs.
class tst_CitationFormatDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each test function and around each row of a
    // data-driven one, so no row sees the records or files of the row before.
    void init();
    void cleanup();
    void sampleEditorShowsStored();
    void sampleOk_data();
    void sampleOk();
    void sampleDefaultThenCancel();
    void exchangeVisibility();
    void exchangeExceptFirstKept();
    void authorLimitsAndValues();
    void authorLeaveRestores_data();
    void authorLeaveRestores();
    void authorFormatFileSurvivesCancel();
    void authorDefaultThenOk();
    void numberShowsStored();
    void numberOk();
    void numberLeaveRestores_data();
    void numberLeaveRestores();
    void numberUnofferedStyleKept();

private:
    // Assigning a new folder in init deletes the previous one with its contents. The new one is
    // created before the old is destroyed, so the two never share a path.
    std::unique_ptr<QTemporaryDir> folder;
    // Requests collected since the last init, in the order they were made. An empty list means
    // that no message was asked for.
    QList<Messages::Request> shown;
};

void tst_CitationFormatDialogs::init()
{
    // The settings location is moved before any dialog or record is used, and the records are
    // reset so that their next use loads from this location instead of keeping values of an
    // earlier test.
    folder = std::make_unique<QTemporaryDir>();
    Settings::setInitialDir(folder->filePath(QStringLiteral("settings")), folder->path());
    QFile::remove(Settings::programFilePath());
    AuthorFormatDialog::resetFormat();
    NumberFormatDialog::resetFormat();
    shown.clear();
    // The answer is returned at once, so a dialog that reports something continues without waiting
    // for a user. The lambda holds this, which is why cleanup takes the handler away again.
    Messages::setHandler([this](const Messages::Request& request) {
        shown << request;
        return QMessageBox::Ok;
    });
}

void tst_CitationFormatDialogs::cleanup()
{
    Messages::setHandler(nullptr);
    AuthorFormatDialog::resetFormat();
    NumberFormatDialog::resetFormat();
}

// The editor fills its edits while it is constructed, with no initializeFormat call. That is why a
// second dialog is needed to see the "[F]" stored after the first one was built.
void tst_CitationFormatDialogs::sampleEditorShowsStored()
{
    EditAuthorFormatDialog dialog(nullptr);
    QCOMPARE(QStringList({ dialog.format1Edit->text(), dialog.format2Edit->text(),
                 dialog.format3Edit->text(), dialog.format4Edit->text(),
                 dialog.format5Edit->text() }),
        defaultFormats);
    QCOMPARE(EditAuthorFormatDialog::readSettings(false), defaultFormats);

    Settings().write(QStringLiteral("sampleFormat/citeFormat"), QStringLiteral("format4"),
        QStringLiteral("[F]"));
    EditAuthorFormatDialog again(nullptr);
    QCOMPARE(again.format4Edit->text(), QStringLiteral("[F]"));
}

// An empty message means that none may appear, and stored tells whether OK closes the dialog and
// writes. In these rows a single faulty sample is reported but still stored, while two faulty
// samples keep the dialog open and nothing is written.
void tst_CitationFormatDialogs::sampleOk_data()
{
    QTest::addColumn<QStringList>("formats");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("stored");

    QTest::newRow("all pass") << defaultFormats << QString() << true;
    // The outer blanks neither count as a missing enclosure nor get trimmed: "  (A, Y) " has to be
    // read back with them.
    QTest::newRow("blanks kept")
        << QStringList { QStringLiteral("  (A, Y) "), "(A)", "[A, Y]", "[A]", "(A, [Y])" }
        << QString() << true;
    QTest::newRow("one unenclosed")
        << QStringList { "(A, Y)", "A, Y", "[A, Y]", "[A]", "(A, [Y])" }
        << QStringLiteral("format2: Not enclosed in parentheses or brackets; \n") << true;
    QTest::newRow("two unenclosed")
        << QStringList { "(A, Y)", "A, Y", "[A, Y]", "A, Y", "(A, [Y])" }
        << QStringLiteral("format2: Not enclosed in parentheses or brackets; \n"
                          "format4: Not enclosed in parentheses or brackets; \n")
        << false;
    QTest::newRow("empty and no author")
        << QStringList { "(A, Y)", "(A)", "", "[A]", "(Y)" }
        << QStringLiteral("format3: Format is empty; \nformat5: Author names not included; \n")
        << false;
    // "(A {x)" has one opening and one closing parenthesis, but its brace is never closed, so the
    // balance check must look at braces too.
    QTest::newRow("tag and unbalanced")
        << QStringList { "(<i>A</i>)", "(A {x)", "[A, Y]", "[A]", "(A, [Y])" }
        << QStringLiteral("format1: Tags are not acceptable; \n"
                          "format2: Parentheses not balanced; \n")
        << false;
}

void tst_CitationFormatDialogs::sampleOk()
{
    QFETCH(QStringList, formats);
    QFETCH(QString, message);
    QFETCH(bool, stored);

    EditAuthorFormatDialog dialog(nullptr);
    dialog.show();
    // The list follows the key numbers, so edits.at(i) belongs to the key format(i + 1) named in
    // the expected messages.
    const QList<QLineEdit*> edits { dialog.format1Edit, dialog.format2Edit, dialog.format3Edit,
        dialog.format4Edit, dialog.format5Edit };
    for (int i = 0; i < 5; ++i)
        edits.at(i)->setText(formats.at(i));
    dialog.okButton->click();

    if (message.isEmpty()) {
        QVERIFY(shown.isEmpty());
    } else {
        // Two faults still make one request: their lines are joined into a single text, in sample
        // order.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).kind, Messages::Information);
        QCOMPARE(shown.at(0).title, QStringLiteral("Error in formats"));
        QCOMPARE(shown.at(0).text, message);
    }
    QCOMPARE(dialog.isVisible(), !stored);
    QCOMPARE(dialog.result() == QDialog::Accepted, stored);
    if (stored) {
        // Only the samples changed from those shown are written; the rest read as before.
        QCOMPARE(EditAuthorFormatDialog::readSettings(false), formats);
    } else {
        // Read raw, because readSettings would show defaults for missing keys. Five times "(none)"
        // proves that not even the faultless samples were written before the faults stopped the
        // save.
        QCOMPARE(storedFormats(), QStringList(5, QStringLiteral("(none)")));
        // The edits keep what the user typed.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(edits.at(i)->text(), formats.at(i));
    }
}

// The default button refills the edits but leaves the stored samples alone until OK. With "[W]"
// stored, default and cancel must leave "[W]", and default and OK must replace it with "(A, Y)".
void tst_CitationFormatDialogs::sampleDefaultThenCancel()
{
    Settings().write(QStringLiteral("sampleFormat/citeFormat"), QStringLiteral("format1"),
        QStringLiteral("[W]"));
    // Comparing the bytes of the whole file also catches a key that was added or rewritten
    // elsewhere, which reading format1 alone would miss.
    const QByteArray before = TestSupport::readAll(Settings::programFilePath());
    {
        EditAuthorFormatDialog dialog(nullptr);
        dialog.show();
        dialog.defaultButton->click();
        QCOMPARE(dialog.format1Edit->text(), QStringLiteral("(A, Y)"));
        dialog.cancelButton->click();
    }
    QCOMPARE(TestSupport::readAll(Settings::programFilePath()), before);
    QCOMPARE(EditAuthorFormatDialog::readSettings(false).value(0), QStringLiteral("[W]"));

    EditAuthorFormatDialog dialog(nullptr);
    dialog.show();
    dialog.defaultButton->click();
    dialog.okButton->click();
    QCOMPARE(EditAuthorFormatDialog::readSettings(false), defaultFormats);
    // readSettings would give "(A, Y)" for a removed key as well. The raw read shows that the
    // default really took the place of "[W]".
    QCOMPARE(storedFormats().value(0), defaultFormats.value(0));
}

// Two controls work in steps: the check box enables the option button, and the option button opens
// the group. Clearing the check box disables the button and closes the group again, even if it was
// open.
void tst_CitationFormatDialogs::exchangeVisibility()
{
    tagAuthorFormat* f = AuthorFormatDialog::format(QString());
    QVERIFY(!f->exchangeNames);
    {
        AuthorFormatDialog dialog(nullptr);
        dialog.initializeFormat();
        dialog.show();
        dialog.tabWidget->setCurrentWidget(dialog.authorTab);
        QVERIFY(!dialog.exchangeOptionButton->isEnabled());
        QVERIFY(dialog.exchangeGroupBox->isHidden());
        dialog.exchangeNamesBox->click();
        QVERIFY(dialog.exchangeOptionButton->isEnabled());
        QVERIFY(dialog.exchangeGroupBox->isHidden());
        dialog.exchangeOptionButton->click();
        QVERIFY(!dialog.exchangeGroupBox->isHidden());
        dialog.exchangeNamesBox->click();
        QVERIFY(!dialog.exchangeOptionButton->isEnabled());
        QVERIFY(dialog.exchangeGroupBox->isHidden());
    }
    // The change is made in the record after the first dialog is gone. A dialog filled from a
    // record that already exchanges names opens the group without a click on the option button.
    f->exchangeNames = true;
    AuthorFormatDialog dialog(nullptr);
    dialog.initializeFormat();
    QVERIFY(dialog.exchangeOptionButton->isEnabled());
    // isHidden reads the widget's own flag. This dialog is never shown, so isVisible would be
    // false here whether the group was opened or not.
    QVERIFY(!dialog.exchangeGroupBox->isHidden());
}

void tst_CitationFormatDialogs::exchangeExceptFirstKept()
{
    tagAuthorFormat* f = AuthorFormatDialog::format(QString());
    {
        AuthorFormatDialog dialog(nullptr);
        dialog.initializeFormat();
        dialog.show();
        QVERIFY(dialog.exchangeFirstButton->isChecked());
        // The order matters: the option button is disabled until names are exchanged, and click()
        // on a disabled button does nothing.
        dialog.exchangeNamesBox->click();
        dialog.exchangeOptionButton->click();
        dialog.exchangeExceptFirstButton->click();
        dialog.okButton->click();
    }
    // The third choice is kept as 2. The next dialog has to turn 2 back into that button and leave
    // the other two unchecked.
    QCOMPARE(f->howToExchangeNames, 2);
    QVERIFY(f->exchangeNames);
    AuthorFormatDialog dialog(nullptr);
    dialog.initializeFormat();
    QVERIFY(dialog.exchangeExceptFirstButton->isChecked());
    QVERIFY(!dialog.exchangeAllButton->isChecked() && !dialog.exchangeFirstButton->isChecked());
}

// Puts values outside the widgets' ranges into the record. The boxes show the nearest limit and OK
// writes back what they show, so 150 becomes 100 and -3 becomes 0. The emptied etal has to stay
// empty instead of falling back to a default.
void tst_CitationFormatDialogs::authorLimitsAndValues()
{
    tagAuthorFormat* f = AuthorFormatDialog::format(QString());
    f->maxAuthor = 150;
    f->leadingNumber = -3;
    f->auPunctuation = 7;
    f->formatNumber = 3;
    f->etal.clear();
    AuthorFormatDialog dialog(nullptr);
    dialog.initializeFormat();
    QCOMPARE(dialog.authorFormatBox->count(), 5);
    QCOMPARE(dialog.authorFormatBox->currentText(), QStringLiteral("[A]"));
    QCOMPARE(dialog.maxAuthorBox->value(), 100);
    QCOMPARE(dialog.leadingNumberBox->value(), 0);
    QVERIFY(!dialog.punctuationAsIsButton->isChecked() && !dialog.removePunctuationButton->isChecked()
        && !dialog.insertPunctuationButton->isChecked());
    dialog.okButton->click();
    QCOMPARE(f->maxAuthor, 100);
    QCOMPARE(f->leadingNumber, 0);
    // 7 belongs to none of the three punctuation buttons, so none is checked, and OK then stores
    // 2.
    QCOMPARE(f->auPunctuation, 2);
    QCOMPARE(f->formatNumber, 3);
    // Sample 3, "[A]", is split into its inner part and its enclosure: "A" put in place of %1 in
    // "[%1]" gives "[A]" again.
    QCOMPARE(f->citeCommand, QStringLiteral("A"));
    QCOMPARE(f->citeEnclosure, QStringLiteral("[%1]"));
    QVERIFY(f->etal.isEmpty());
}

// numberLeaveRestores_data calls this too, so a row added here runs for both dialogs. The values
// are those that leave tells apart.
void tst_CitationFormatDialogs::authorLeaveRestores_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("cancel") << QStringLiteral("cancel");
    QTest::newRow("escape") << QStringLiteral("escape");
    QTest::newRow("close box") << QStringLiteral("close");
}

// The default button writes to the shared record at once, before any OK, so leaving has to undo a
// change already made. The record to return to is the one in memory, with its unsaved etal, not
// the one in the settings file.
void tst_CitationFormatDialogs::authorLeaveRestores()
{
    QFETCH(QString, how);
    Settings s;
    s.write(QStringLiteral("authorFormat/citation"), QStringLiteral("maxAuthor"), 5);
    s.write(QStringLiteral("authorFormat/citation"), QStringLiteral("formatNumber"), 2);
    s.write(QStringLiteral("authorFormat/option"), QStringLiteral("upperCase"), true);
    s.sync();
    tagAuthorFormat* f = AuthorFormatDialog::format(QString());
    // A change the maker made in memory that is not stored yet.
    f->etal = QStringLiteral("u. a.");
    // A copy, not a second pointer: the dialog changes the record that f points to, and before has
    // to keep the old values.
    const tagAuthorFormat before = *f;

    AuthorFormatDialog dialog(nullptr);
    dialog.initializeFormat();
    dialog.show();
    dialog.defaultButton->click();
    QCOMPARE(f->maxAuthor, 2);
    QCOMPARE(dialog.maxAuthorBox->value(), 2);
    leave(dialog, dialog.cancelButton, how);
    QVERIFY(!dialog.isVisible());
    QVERIFY(sameAuthorFormat(*f, before));
    // Still loaded: the next use does not read the settings file again.
    Settings().write(QStringLiteral("authorFormat/citation"), QStringLiteral("maxAuthor"), 9);
    // The file now says 9. Getting 5 shows that the restored record still counts as loaded; a
    // reload would also have lost the unsaved etal.
    QCOMPARE(AuthorFormatDialog::format(QString())->maxAuthor, 5);
    QCOMPARE(f->etal, QStringLiteral("u. a."));
}

// The record comes from a format file here, not from the program's settings. Cancel has to return
// to the file's 7, and the following format(QString()) must not replace it with the settings or
// the defaults.
void tst_CitationFormatDialogs::authorFormatFileSurvivesCancel()
{
    const QString file = folder->filePath(QStringLiteral("cite.fmt"));
    // In an ini file, QSettings writes the slash of a key as a backslash, so these lines are the
    // keys citation/maxAuthor and citation/etal of the group authorFormat.
    QVERIFY(TestSupport::writeAll(file,
        "[authorFormat]\ncitation\\maxAuthor=7\ncitation\\etal=and others\n"));
    AuthorFormatDialog::readSettings(file);
    tagAuthorFormat* f = AuthorFormatDialog::format(QString());
    QCOMPARE(f->maxAuthor, 7);
    AuthorFormatDialog dialog(nullptr);
    dialog.initializeFormat();
    dialog.show();
    dialog.maxAuthorBox->setValue(3);
    dialog.cancelButton->click();
    QCOMPARE(AuthorFormatDialog::format(QString())->maxAuthor, 7);
    QCOMPARE(f->etal, QStringLiteral("and others"));
}

// The default button returns maxAuthor from 9 to 2 but leaves noSpaceInName as it was, and OK
// keeps both results. The default sample "(A, Y)" gives the command "A, Y".
void tst_CitationFormatDialogs::authorDefaultThenOk()
{
    tagAuthorFormat* f = AuthorFormatDialog::format(QString());
    f->maxAuthor = 9;
    f->noSpaceInName = true;
    AuthorFormatDialog dialog(nullptr);
    dialog.initializeFormat();
    dialog.show();
    dialog.defaultButton->click();
    dialog.okButton->click();
    QCOMPARE(f->maxAuthor, 2);
    QVERIFY(f->noSpaceInName);
    QCOMPARE(f->citeCommand, QStringLiteral("A, Y"));
    // OK changes memory only.
    QVERIFY(!Settings().contains(QStringLiteral("authorFormat/citation/maxAuthor")));
}

// Before initializeFormat the box stands at entry 1, whatever the record says; afterwards it shows
// the record's own style. Showing a dialog must not write to the settings file.
void tst_CitationFormatDialogs::numberShowsStored()
{
    NumberFormatDialog dialog(nullptr);
    QCOMPARE(dialog.formatNumberBox->count(), 4);
    QCOMPARE(dialog.formatNumberBox->currentIndex(), 1);
    QCOMPARE(dialog.formatNumberBox->itemText(1), QStringLiteral("12, 34 (without parenthesis)"));
    dialog.initializeFormat();
    QCOMPARE(dialog.formatNumberBox->currentText(), QStringLiteral("(12, 34)"));
    QCOMPARE(dialog.startNumberBox->value(), 1);
    QVERIFY(dialog.setSerialNumberBox->isChecked() && dialog.superScriptBox->isChecked());
    QVERIFY(!Settings().contains(QStringLiteral("numberFormat/formatNumber")));

    // The reset drops the record loaded above, so the next use reads the stored 20000, which the
    // box limits to 10000.
    NumberFormatDialog::resetFormat();
    Settings().write(QStringLiteral("numberFormat"), QStringLiteral("startNumber"), 20000);
    NumberFormatDialog bounded(nullptr);
    bounded.initializeFormat();
    QCOMPARE(bounded.startNumberBox->value(), 10000);
}

// A plain OK leaves formatString alone, so "kept" survives it. The default button empties it, and
// OK then leaves it empty.
void tst_CitationFormatDialogs::numberOk()
{
    tagNumberFormat* f = NumberFormatDialog::format(QString());
    f->formatString = QStringLiteral("kept");
    NumberFormatDialog dialog(nullptr);
    dialog.initializeFormat();
    dialog.show();
    dialog.formatNumberBox->setCurrentIndex(3);
    dialog.startNumberBox->setValue(5);
    dialog.superScriptBox->setChecked(false);
    dialog.okButton->click();
    QCOMPARE(f->formatNumber, 3);
    QCOMPARE(f->startNumber, 5);
    QVERIFY(!f->superScript && f->setSerialNumber);
    QCOMPARE(f->formatString, QStringLiteral("kept"));
    QVERIFY(!Settings().contains(QStringLiteral("numberFormat/formatNumber")));

    NumberFormatDialog again(nullptr);
    again.initializeFormat();
    again.show();
    again.defaultButton->click();
    again.okButton->click();
    QCOMPARE(f->formatNumber, 2);
    QCOMPARE(f->startNumber, 1);
    QVERIFY(f->formatString.isEmpty());
}

void tst_CitationFormatDialogs::numberLeaveRestores_data()
{
    authorLeaveRestores_data();
}

// Covers both states of the record: loaded from a file, where leaving restores 40, and never
// loaded, where leaving must not mark it as loaded.
void tst_CitationFormatDialogs::numberLeaveRestores()
{
    QFETCH(QString, how);
    const QString file = folder->filePath(QStringLiteral("numbers.fmt"));
    QVERIFY(TestSupport::writeAll(file, "[numberFormat]\nformatNumber=3\nstartNumber=40\n"));
    NumberFormatDialog::readSettings(file);
    tagNumberFormat* f = NumberFormatDialog::format(QString());
    const tagNumberFormat before = *f;

    NumberFormatDialog dialog(nullptr);
    dialog.initializeFormat();
    QCOMPARE(dialog.startNumberBox->value(), 40);
    dialog.show();
    dialog.defaultButton->click();
    QCOMPARE(f->startNumber, 1);
    leave(dialog, dialog.cancelButton, how);
    QVERIFY(sameNumberFormat(*f, before));
    QCOMPARE(NumberFormatDialog::format(QString())->startNumber, 40);

    // A record never loaded stays unloaded: the next use reads the settings file.
    NumberFormatDialog::resetFormat();
    {
        NumberFormatDialog other(nullptr);
        other.initializeFormat();
        other.show();
        leave(other, other.cancelButton, how);
    }
    // Stored after the dialog was left. If filling or leaving the dialog had marked the record as
    // loaded, the 8 would not be seen.
    Settings().write(QStringLiteral("numberFormat"), QStringLiteral("startNumber"), 8);
    QCOMPARE(NumberFormatDialog::format(QString())->startNumber, 8);
}

// The box has entries for 0 to 3. A stored 4 gets an entry of its own, so OK without a choice
// writes 4 back instead of changing the style, while picking entry 0 replaces it.
void tst_CitationFormatDialogs::numberUnofferedStyleKept()
{
    Settings().write(QStringLiteral("numberFormat"), QStringLiteral("formatNumber"), 4);
    tagNumberFormat* f = NumberFormatDialog::format(QString());
    {
        NumberFormatDialog dialog(nullptr);
        dialog.initializeFormat();
        QCOMPARE(dialog.formatNumberBox->currentText(), QStringLiteral("4 (kept as stored)"));
        dialog.show();
        dialog.okButton->click();
    }
    QCOMPARE(f->formatNumber, 4);
    NumberFormatDialog dialog(nullptr);
    dialog.initializeFormat();
    dialog.show();
    dialog.formatNumberBox->setCurrentIndex(0);
    dialog.okButton->click();
    QCOMPARE(f->formatNumber, 0);
}

// The moc output is included after this line because the Q_OBJECT class is defined in a source
// file and not in a header.
VORN_TEST_MAIN(tst_CitationFormatDialogs)
#include "tst_citationformatdialogs.moc"
