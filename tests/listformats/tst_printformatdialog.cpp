/*
 * Drives the print format dialog through its widgets and compares three places that must agree:
 * the form, the process-wide print setup behind pageFormat(), printFormat() and printMethod(), and
 * the settings file. One data file in a temporary folder serves the tests, and init() removes the
 * settings file and resets the shared setup so that a test does not see what an earlier one left.
 * A typical test stores settings, opens a dialog, works its widgets, closes it with OK or cancel,
 * and then looks at the shared setup or the file. Nested dialogs and messages go to installed
 * handlers instead of waiting for a user, so cleanup() has to take those off again.
 */
#include "characters.h"
#include "constructdialog.h"
#include "dialogrunner.h"
#include "editsampleformatdialog.h"
#include "formatfixture.h"
#include "helpbrowser.h"
#include "listformatdialog.h"
#include "listprinter.h"
#include "printformatdialog.h"
#include "sampleformatdialog.h"
#include "settings.h"
#include "standin.h"
#include "testsupport.h"
#include "textoutput.h"

#include <QCommandLinkButton>
#include <QFontComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPrinter>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextEdit>
#include <QtTest>

namespace
{

// The fields of the page setup and of the print format that the dialog edits, as text.
QString describePage(const tagPageFormat& p)
{
    // One joined string lets a single QCOMPARE cover the whole page setup and print both versions
    // on failure. The separator keeps neighbours apart: margins 1 and 12 give "1 ; 12", which
    // cannot be mistaken for 11 and 2.
    return QStringList(
        { QString::number(p.topMargin), QString::number(p.bottomMargin),
            QString::number(p.rightMargin), QString::number(p.leftMargin),
            QString::number(p.printDataFile), QString::number(p.pagingStyle), p.pageNumberPattern,
            QString::number(p.lineHeight), p.fontName, QString::number(p.fontSize) })
        .join(QStringLiteral(" ; "));
}

// Flattens the list format in the same way. The two command lists are joined with a bar, so an
// empty command keeps its position: "A", "" and "T" give "A||T". The loaded flag is not part of
// the text, which is why cancelRestores() checks it separately. A new field of the format has to
// be added here before the comparisons can notice it.
QString describeFormat(const tagListFormat& f)
{
    return QStringList({ f.listTitle, QString::number(f.numberFormat),
                           QString::number(f.startNumber), f.formatCommand.join(QLatin1Char('|')),
                           f.jFormatCommand.join(QLatin1Char('|')), QString::number(f.alphabetical),
                           QString::number(f.maxAuthor), QString::number(f.leadingNumber), f.etal,
                           f.jetal, f.separator, f.jseparator, QString::number(f.auSeparator),
                           QString::number(f.addCommaBefore), QString::number(f.auPunctuation),
                           QString::number(f.abbreviateAuthor), QString::number(f.addSpaces),
                           QString::number(f.familyOnly), QString::number(f.exchangeNames),
                           QString::number(f.howToExchangeNames), QString::number(f.noSpaceInName),
                           QString::number(f.soPunctuation), QString::number(f.pageAbbreviate),
                           QString::number(f.useStartPageOnly), QString::number(f.authorUpper),
                           QString::number(f.titleUpper), QString::number(f.sourceUpper),
                           QString::number(f.listUpper), QString::number(f.idOutput) })
        .join(QStringLiteral(" ; "));
}

// A stored print setup unlike the defaults.
void storeUnusualSetup()
{
    // The values lie inside what the widgets can show, so opening the dialog does not alter them:
    // font size 9 is within 8 to 16, and the indices 3, 2 and 8 fit the boxes of 8 paging styles,
    // 3 line heights and 10 number formats. The Settings object ends with this function, before
    // cancelRestores() reads the file's bytes.
    Settings s;
    s.write("printFormat/pageSetting", "topMargin", 10);
    s.write("printFormat/pageSetting", "bottomMargin", 100);
    s.write("printFormat/pageSetting", "rightMargin", 7);
    s.write("printFormat/pageSetting", "leftMargin", 0);
    s.write("printFormat/pageSetting", "printDataFile", true);
    s.write("printFormat/pageSetting", "pagingStyle", 3);
    s.write("printFormat/pageSetting", "lineHeight", 2);
    s.write("printFormat/pageSetting", "fontSize", 9);
    s.write("printFormat/standard", "listTitle", "Cited");
    s.write("printFormat/standard", "numberFormat", 8);
    s.write("printFormat/standard", "startNumber", 4);
    s.write("printFormat/exception", "alphabetical", false);
    s.write("printFormat/author1", "maxAuthor", 3);
    s.write("printFormat/author1", "auSeparator", 2);
    s.write("printFormat/author2", "exchangeNames", true);
    s.write("printFormat/author2", "howToExchangeNames", 1);
    s.write("printFormat/source", "soPunctuation", 2);
}

// The match is exact, mnemonic ampersand and trailing blank included, so "&Font " is found and
// "&Font" is not. Gives the first match, or null when no label has the text; a caller must test
// for null before using the result.
QLabel* labelWithText(QWidget* dialog, const QString& text)
{
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->text() == text)
            return label;
    return nullptr;
}

} // namespace

// The print format dialog: its form, how it shows and takes the process-wide print
// setup, its previews and the nested dialogs it opens.
class tst_PrintFormatDialog : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name. It runs initTestCase() once, and init() and cleanup()
    // around each test function and around each row of a data-driven one. A slot ending in _data
    // fills the table for the slot it is named after, so the two have to be renamed together.
    void initTestCase();
    void init();
    void cleanup();
    void tabs();
    void widgets_data();
    void widgets();
    void buddies_data();
    void buddies();
    void focusOrder();
    void radioGroups();
    void rangesAndPreviews();
    void retranslateKeepsValues();
    void emptySettings();
    void recordsToPrint_data();
    void recordsToPrint();
    void preview();
    void previewBreaksLinesAsPrinted();
    void storedSizeClamped();
    void oddStoredValues();
    void standInsKeptAsStored();
    void okStoresAndShowsAgain();
    void cancelRestores_data();
    void cancelRestores();
    void copyExportFormat();
    void groupTable();
    void constructAndExamples();
    void findNextAndHelp();

private:
    // Holds the settings, the data files and the printed PDF, and is deleted along with its
    // content when the test object goes.
    QTemporaryDir folder;
    // Null until initTestCase() creates it. The test object is its QObject parent and so deletes
    // it.
    DataModel* model = nullptr;
    // Collects the messages the program would show. It is a member because it has to outlive the
    // test function that triggers them; cleanup() removes the handler after each test.
    FormatFixture::MessageLog messages;
};

// The order counts: the folder must exist before the settings are directed into it, and the
// settings must be in place before the model or a dialog can use them. A failed QVERIFY here makes
// Qt Test skip the tests that depend on this setup.
void tst_PrintFormatDialog::initTestCase()
{
    QVERIFY(folder.isValid());
    ModelFixture::setUpProgram();
    QVERIFY(ModelFixture::useSettingsIn(folder));
    setFieldSeparators(QStringList());
    model = new DataModel(this);
    // The six records are part of the expectations further down. findNextAndHelp() relies on
    // records 2 and 5 being the next ones of group 1 after record 1, and on record 4 being found
    // for group 3. A change to the fixture's records shows up there.
    QVERIFY(!ModelFixture::createFile(*model, folder.filePath(QStringLiteral("refs.ref")),
        QVector<bool>(8, false), 6, FormatFixture::fillRecord)
                 .isEmpty());
}

// The settings file goes first, so that whatever reads settings after the two resets finds none
// and falls back to defaults. The selection has to be cleared as well, because recordsToPrint()
// leaves records selected in the shared model and that changes which radio button a new dialog
// checks.
void tst_PrintFormatDialog::init()
{
    FormatFixture::removeSettingsFile();
    PrintFormatDialog::resetFormat();
    ListFormatDialog::resetFormats();
    model->clearSelect();
    messages.answers.clear();
    messages.install();
}

// Runs after a failed test too. The runner set in constructAndExamples() captures local variables
// by reference, so it must not stay installed once that function has returned. The help window is
// shared and may not have been opened, hence the test for null.
void tst_PrintFormatDialog::cleanup()
{
    Messages::setHandler(nullptr);
    DialogRunner::setRunner(nullptr);
    if (HelpBrowser* help = HelpBrowser::window())
        help->close();
}

void tst_PrintFormatDialog::tabs()
{
    const QStringList texts
        = { "Page", "Standard", "Exceptions", "Author-1", "Author-2", "Others" };
    // The object names do not follow the captions: the "Exceptions" page is author1Tab and the
    // "Author-1" page is author1Tab_2. Both lists are in tab order, so moving a tab means changing
    // both.
    const QStringList pages
        = { "pageTag", "standardTab", "author1Tab", "author1Tab_2", "author2Tab", "sourceTab" };
    // The second run is the real check. The first one leaves page 4 current and rejects, and the
    // next dialog must still open at page 0.
    for (int run = 0; run < 2; ++run) {
        PrintFormatDialog dialog(model, 1);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Format for printing"));
        QCOMPARE(dialog.tabWidget->count(), 6);
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(dialog.tabWidget->tabText(i), texts.at(i));
            QCOMPARE(dialog.tabWidget->widget(i)->objectName(), pages.at(i));
        }
        // The first page, whatever was current when the last dialog closed.
        QCOMPARE(dialog.tabWidget->currentIndex(), 0);
        dialog.tabWidget->setCurrentIndex(4);
        dialog.reject();
    }
}

// Each row names one widget with its exact class, caption and tool tip. Captions are compared
// letter for letter, ampersands included, so a changed wording in the dialog has to be changed
// here as well.
void tst_PrintFormatDialog::widgets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");
    // The caption column is compared for buttons and group boxes alone. For spin boxes, combo
    // boxes, line edits and the table it is left empty and has no effect. The tool tip is compared
    // in each row, so leaving it out asserts that the widget has none.
    auto row = [](const char* name, const char* cls, const char* text, const char* tip = "") {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(cls)
                            << QString::fromUtf8(text) << QString::fromLatin1(tip);
    };
    row("currentRecordButton", "QRadioButton", "&Current record");
    row("selectedRecordButton", "QRadioButton", "&Selected records");
    row("allRecordButton", "QRadioButton", "&All records");
    row("fontNameBox", "QFontComboBox", "");
    row("fontSizeBox", "QSpinBox", "");
    row("pageNumberStyleBox", "QComboBox", "");
    row("printDataFileBox", "QCheckBox", "Pr&int data file name on the page");
    row("leftMarginSpinBox", "QSpinBox", "");
    row("readButton", "QPushButton", "&Copy");
    row("listTitleEdit", "QLineEdit", "");
    row("construct1Button", "QToolButton", "...", "Construct standard command");
    row("construct2Button", "QToolButton", "...", "Construct command for non-alphabetical records");
    row("construct3Button", "QToolButton", "...", "Construct format for current group");
    row("example1Button", "QPushButton", "&Examples");
    row("example2Button", "QPushButton", "Examples");
    row("example3Button", "QPushButton", "Examples");
    row("refreshButton", "QPushButton", "R&efresh");
    row("refresh2Button", "QPushButton", "&Refresh");
    // This button shows an icon and no caption, so the tool tip is its sole explanation; widgets()
    // checks that the icon is there.
    row("findButton", "QPushButton", "", "Find the next record that belongs to the current group");
    row("previewEdit", "QTextEdit", "");
    row("formatWidget", "QTableWidget", "");
    row("alphabeticalButton", "QRadioButton", "&Alphabetical records");
    row("nonAlphabeticalButton", "QRadioButton", "&Non-alphabetical records");
    row("sameSeparatorButton", "QRadioButton", "&Same as above");
    row("andSeparatorButton", "QRadioButton", "a&nd");
    row("ampersandSeparatorButton", "QRadioButton", "&&(&P)");
    row("addCommaBeforeBox", "QCheckBox", "Add &Comma before these separators");
    row("punctuationRemoveButton", "QRadioButton", "&Remove punctuations (ex. Tolvan JD)");
    row("abbreviateAuthorBox", "QCheckBox", "Use initials for authors' &First names");
    row("exchangeNamesBox", "QCheckBox", "&Exchange family name and first name =======>");
    row("exchangeOptionButton", "QCommandLinkButton", "Option");
    row("exchangeGroupBox", "QGroupBox", "Authors to exchange family name and first name");
    row("allMemberButton", "QRadioButton", "All &Members");
    row("noSpaceInNameBox", "QCheckBox", "Leave no spaces in non-aphabetical names");
    row("noPunctuationButton", "QRadioButton", "Do &Nothing");
    row("insertPunctuationButton", "QRadioButton", "&Insert punctuations");
    row("pageAbbreviateBox", "QCheckBox", "Make page string &Abbreviated");
    row("useStartPageOnlyBox", "QCheckBox", "Use &Starting page only");
    row("authorUpperBox_2", "QCheckBox", "&Author");
    row("titleUpperBox_2", "QCheckBox", "&Title");
    row("sourceUpperBox_2", "QCheckBox", "&Source");
    row("listUppderBox_2", "QCheckBox", "&List (alphabetical author names)");
    row("idOutputBox_2", "QCheckBox", "Output with &Record ID");
    row("okButton", "QPushButton", "OK");
    row("defaultButton", "QPushButton", "&Default setting");
    row("cancelButton", "QPushButton", "Cancel");
    row("helpButton", "QPushButton", "&Help");
}

void tst_PrintFormatDialog::widgets()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
    PrintFormatDialog dialog(model, 1);
    // The search goes by object name through all nested pages. A renamed widget therefore fails in
    // its own row at run time, even where the compiler has nothing to object to.
    QWidget* widget = dialog.findChild<QWidget*>(name);
    QVERIFY(widget);
    // The class name must be the widget's own, so a widget replaced by a subclass fails although a
    // cast would still succeed.
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
    QCOMPARE(widget->toolTip(), toolTip);
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        QCOMPARE(button->text(), text);
    else if (auto* box = qobject_cast<QGroupBox*>(widget))
        QCOMPARE(box->title(), text);
    if (name == QLatin1String("readButton") || name == QLatin1String("findButton"))
        QVERIFY(!static_cast<QAbstractButton*>(widget)->icon().isNull());
    if (name == QLatin1String("defaultButton"))
        QCOMPARE(widget->minimumWidth(), 120);
    if (name == QLatin1String("formatWidget"))
        QCOMPARE(widget->maximumHeight(), 175);
}

// Pairs a label's full text with the widget that its mnemonic should put the focus on. The text
// doubles as the search key in labelWithText().
void tst_PrintFormatDialog::buddies_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("buddy");
    QTest::newRow("top") << "&Top"
                         << "topMarginSpinBox";
    QTest::newRow("left") << "&Left"
                          << "leftMarginSpinBox";
    QTest::newRow("font") << "&Font "
                          << "fontNameBox";
    QTest::newRow("size") << "Si&ze"
                          << "fontSizeBox";
    QTest::newRow("list title") << "Title of reference &list"
                                << "listTitleEdit";
    QTest::newRow("copy") << "Copy format settings used in export"
                          << "readButton";
    QTest::newRow("command") << "Standard format &Command"
                             << "formatCommandEdit";
    QTest::newRow("limit") << "In case more than max &Limit ( 0 = equal to max)"
                           << "leadingNumberBox";
}

void tst_PrintFormatDialog::buddies()
{
    QFETCH(QString, label);
    QFETCH(QString, buddy);
    PrintFormatDialog dialog(model, 1);
    QLabel* found = labelWithText(&dialog, label);
    QVERIFY2(found, qPrintable(label));
    // The order of the checks keeps a failure readable: a missing label and a label without a
    // buddy are each reported before the buddy's name is read through the pointer.
    QVERIFY(found->buddy());
    QCOMPARE(found->buddy()->objectName(), buddy);
}

void tst_PrintFormatDialog::focusOrder()
{
    // The order in which Tab should reach the named widgets, beginning at the OK button. A widget
    // added to the dialog has to be added here at its place, or its position goes unchecked.
    const QStringList expected = QStringLiteral(
        "okButton defaultButton cancelButton helpButton currentRecordButton "
        "selectedRecordButton allRecordButton fontNameBox fontSizeBox pageNumberStyleBox "
        "lineHeightBox printDataFileBox topMarginSpinBox bottomMarginSpinBox rightMarginSpinBox "
        "leftMarginSpinBox readButton listTitleEdit numberFormatBox startNumberBox "
        "formatCommandEdit construct1Button example1Button jFormatCommandEdit construct2Button "
        "example2Button refreshButton previewEdit alphabeticalButton nonAlphabeticalButton "
        "formatWidget construct3Button example3Button refresh2Button exceptionPreviewEdit "
        "maxAuthorBox leadingNumberBox etalEdit jetalEdit jSeparatorEdit sameSeparatorButton "
        "andSeparatorButton ampersandSeparatorButton addCommaBeforeBox punctuationAsIsButton "
        "punctuationRemoveButton punctuationInsertButton abbreviateAuthorBox addSpaceBox "
        "familyOnlyBox exchangeNamesBox exchangeOptionButton allMemberButton "
        "firstAuthorOnlyButton exceptFirstAuthorButton noSpaceInNameBox noPunctuationButton "
        "insertPunctuationButton removePunctuationButton pageAbbreviateBox useStartPageOnlyBox "
        "authorUpperBox_2 titleUpperBox_2 sourceUpperBox_2 listUppderBox_2 idOutputBox_2 "
        "separatorEdit tabWidget")
                                     .split(QLatin1Char(' '));
    PrintFormatDialog dialog(model, 1);
    QStringList walked;
    QWidget* w = dialog.okButton;
    // The focus chain is a ring that also passes through inner parts such as the editors of spin
    // boxes. Names not in the list are skipped, and a name met twice counts once. The limit of
    // 2000 steps ends the walk when an expected widget is not in the chain; the list then comes
    // out shorter and the comparison fails.
    for (int steps = 0; steps < 2000 && walked.size() < expected.size(); ++steps) {
        if (expected.contains(w->objectName()) && !walked.contains(w->objectName()))
            walked << w->objectName();
        w = w->nextInFocusChain();
    }
    QCOMPARE(walked, expected);
}

// Radio buttons exclude each other within their parent or button group. Checking one button in
// each of several boxes and then moving through the separator choices shows that the boxes are
// separate: with one common group, each new choice would clear the others.
void tst_PrintFormatDialog::radioGroups()
{
    PrintFormatDialog dialog(model, 1);
    dialog.ampersandSeparatorButton->setChecked(true);
    dialog.punctuationInsertButton->setChecked(true);
    dialog.removePunctuationButton->setChecked(true);
    dialog.firstAuthorOnlyButton->setChecked(true);
    // This is the choice a dialog without stored settings starts with, so the ampersand button
    // must already have turned it off.
    QVERIFY(!dialog.sameSeparatorButton->isChecked());
    dialog.andSeparatorButton->setChecked(true);
    QVERIFY(!dialog.ampersandSeparatorButton->isChecked());
    QVERIFY(!dialog.sameSeparatorButton->isChecked());
    dialog.sameSeparatorButton->setChecked(true);
    QVERIFY(!dialog.andSeparatorButton->isChecked());
    // Buttons of other boxes are left alone.
    QVERIFY(dialog.punctuationInsertButton->isChecked());
    QVERIFY(dialog.removePunctuationButton->isChecked());
    QVERIFY(dialog.firstAuthorOnlyButton->isChecked());
    QVERIFY(dialog.currentRecordButton->isChecked());
    // "&&(&P)" shows one ampersand and takes P as its mnemonic.
    QCOMPARE(QKeySequence::mnemonic(dialog.ampersandSeparatorButton->text()),
        QKeySequence(Qt::ALT | Qt::Key_P));
}

void tst_PrintFormatDialog::rangesAndPreviews()
{
    PrintFormatDialog dialog(model, 1);
    // QSpinBox::setValue() pulls a value to the nearest bound without any error, so setting 100
    // and reading 99 proves that the maximum is 99. The margin and font size checks below work the
    // same way: 101 becomes 100, and 30 and 2 become 16 and 8.
    for (QSpinBox* box : { dialog.startNumberBox, dialog.maxAuthorBox, dialog.leadingNumberBox }) {
        box->setValue(100);
        QCOMPARE(box->value(), 99);
        QCOMPARE(box->minimum(), 0);
    }
    dialog.topMarginSpinBox->setValue(101);
    QCOMPARE(dialog.topMarginSpinBox->value(), 100);
    dialog.fontSizeBox->setValue(30);
    QCOMPARE(dialog.fontSizeBox->value(), 16);
    dialog.fontSizeBox->setValue(2);
    QCOMPARE(dialog.fontSizeBox->value(), 8);
    // The previews are output: the user can neither type nor drop text into them, and no undo
    // history is kept for text that the dialog sets itself.
    for (QTextEdit* view : { dialog.previewEdit, dialog.exceptionPreviewEdit }) {
        QVERIFY(view->isReadOnly());
        QVERIFY(!view->acceptDrops());
        QVERIFY(!view->isUndoRedoEnabled());
    }
}

// Setting the captions again also touches the lists of the combo boxes, which could easily lose
// the current entry. Values unlike the defaults are therefore set first and must still be there
// afterwards.
void tst_PrintFormatDialog::retranslateKeepsValues()
{
    PrintFormatDialog dialog(model, 1);
    dialog.tabWidget->setCurrentIndex(2);
    dialog.pageNumberStyleBox->setCurrentIndex(5);
    dialog.topMarginSpinBox->setValue(44);
    dialog.andSeparatorButton->setChecked(true);
    dialog.idOutputBox_2->setChecked(true);
    dialog.listTitleEdit->setText(QStringLiteral("Mine"));
    // The button normally has no caption. The stray text proves that retranslateUi() really sets
    // it back to empty and does not just leave it alone.
    dialog.findButton->setText(QStringLiteral("stray"));
    dialog.retranslateUi(&dialog);
    QCOMPARE(dialog.tabWidget->currentIndex(), 2);
    // Eight entries, as before: appending the translated entries instead of replacing them would
    // give sixteen, with the old index 5 still looking right.
    QCOMPARE(dialog.pageNumberStyleBox->count(), 8);
    QCOMPARE(dialog.pageNumberStyleBox->currentIndex(), 5);
    QCOMPARE(dialog.topMarginSpinBox->value(), 44);
    QVERIFY(dialog.andSeparatorButton->isChecked());
    QVERIFY(dialog.idOutputBox_2->isChecked());
    QCOMPARE(dialog.listTitleEdit->text(), QStringLiteral("Mine"));
    QCOMPARE(dialog.numberFormatBox->count(), 10);
    QVERIFY(dialog.findButton->text().isEmpty());
    QCOMPARE(dialog.tabWidget->tabText(5), QStringLiteral("Others"));
}

// init() has removed the settings file, so everything shown here is a built-in default. Changing a
// default in the dialog means changing it here, and in cancelRestores(), which expects the margin
// 25 after the default button.
void tst_PrintFormatDialog::emptySettings()
{
    PrintFormatDialog dialog(model, 1);
    QCOMPARE(dialog.fontSizeBox->value(), 11);
    for (QSpinBox* box : { dialog.topMarginSpinBox, dialog.bottomMarginSpinBox,
             dialog.rightMarginSpinBox, dialog.leftMarginSpinBox })
        QCOMPARE(box->value(), 25);
    QCOMPARE(dialog.listTitleEdit->text(), QStringLiteral("References"));
    QCOMPARE(dialog.numberFormatBox->currentText(), QStringLiteral("123. (period)"));
    QCOMPARE(dialog.startNumberBox->value(), 1);
    QStringList styles;
    for (int i = 0; i < dialog.pageNumberStyleBox->count(); ++i)
        styles << dialog.pageNumberStyleBox->itemText(i);
    QCOMPARE(styles,
        QStringList({ "=Nothing=", "-123-", "<123>", "(123)", "[123]", "123.", "123)", "123]" }));
    QCOMPARE(dialog.lineHeightBox->count(), 3);
    QCOMPARE(dialog.lineHeightBox->currentText(), QStringLiteral("single line"));
    QVERIFY(dialog.alphabeticalButton->isChecked());
    QVERIFY(dialog.sameSeparatorButton->isChecked());
    QVERIFY(dialog.punctuationAsIsButton->isChecked());
    QVERIFY(dialog.noPunctuationButton->isChecked());
    QVERIFY(!dialog.exchangeOptionButton->isEnabled());
    // isHidden() is asked rather than isVisible(), because the dialog itself is not shown and
    // isVisible() would be false for any widget in it.
    QVERIFY(dialog.exchangeGroupBox->isHidden());
    // Entry 0 of the command list is the standard command that the line edit shows; the entries
    // from 1 on belong to the rows of the group table.
    QCOMPARE(dialog.formatCommandEdit->text(), ListFormatDialog::defaultCommands(false).at(0));
    // The family in memory is the stored one, whatever the font list shows for it.
    QCOMPARE(PrintFormatDialog::pageFormat()->fontName, QStringLiteral("Arial"));
    QCOMPARE(StandIn::family(dialog.fontNameBox), QStringLiteral("Arial"));
    // Only proportional Latin fonts are offered.
    QCOMPARE(dialog.fontNameBox->writingSystem(), QFontDatabase::Latin);
    QVERIFY(dialog.fontNameBox->fontFilters() & QFontComboBox::ProportionalFonts);
    QVERIFY(!(dialog.fontNameBox->fontFilters() & QFontComboBox::MonospacedFonts));
}

// The choices are 0 for the current record, 1 for the selected records and 2 for all. With a
// selection, "current" turns into "selected" (0 becomes 1); without one, "selected" falls back to
// "current" (1 becomes 0). "All" stays 2 either way.
void tst_PrintFormatDialog::recordsToPrint_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("selection");
    QTest::addColumn<int>("shown");
    QTest::newRow("current, none selected") << 0 << false << 0;
    QTest::newRow("current, some selected") << 0 << true << 1;
    QTest::newRow("selected, none selected") << 1 << false << 0;
    QTest::newRow("selected, some selected") << 1 << true << 1;
    QTest::newRow("all, none selected") << 2 << false << 2;
    QTest::newRow("all, some selected") << 2 << true << 2;
}

void tst_PrintFormatDialog::recordsToPrint()
{
    QFETCH(int, choice);
    QFETCH(bool, selection);
    QFETCH(int, shown);
    // An earlier dialog of the run leaves the choice.
    model->multiSelect({ 0, 2, 4 });
    {
        PrintFormatDialog earlier(model, 1);
        QAbstractButton* buttons[] = { earlier.currentRecordButton, earlier.selectedRecordButton,
            earlier.allRecordButton };
        buttons[choice]->setChecked(true);
        // Takes the widgets' values into the shared setup without closing the dialog, which is
        // then destroyed without OK or cancel.
        earlier.setFormat();
        QCOMPARE(PrintFormatDialog::printMethod(), choice);
    }
    // The selection goes away between the two dialogs. That way a remembered choice of 1 can meet
    // an empty selection, as in the row "selected, none selected".
    if (!selection)
        model->clearSelect();
    PrintFormatDialog dialog(model, 1);
    QAbstractButton* buttons[]
        = { dialog.currentRecordButton, dialog.selectedRecordButton, dialog.allRecordButton };
    for (int i = 0; i < 3; ++i)
        QCOMPARE(buttons[i]->isChecked(), i == shown);
    QCOMPARE(dialog.selectedRecordButton->isEnabled(), selection);
    // The adjusted choice is in the shared setup as soon as the dialog is open, not just after OK;
    // clicking OK below must leave it as it is.
    QCOMPARE(PrintFormatDialog::printMethod(), shown);
    dialog.okButton->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(PrintFormatDialog::printMethod(), shown);
}

// Builds the expected preview by hand from the same parts the program uses, a TextOutput and the
// record, and compares the resulting HTML. A change to how the dialog wraps an entry has to be
// repeated here.
void tst_PrintFormatDialog::preview()
{
    Settings().write("printFormat/pageSetting", "fontName", "DejaVu Sans");
    PrintFormatDialog dialog(model, 2);
    // Two sizes are needed because the indent is measured in pixels of the preview font. A width
    // worked out once and kept would pass for 11 and fail for 16.
    for (int size : { 11, 16 }) {
        dialog.fontSizeBox->setValue(size);
        dialog.numberFormatBox->setCurrentIndex(9);
        dialog.refreshButton->click();
        // The font comes from the box and not from the stored name, since a machine without that
        // family shows another one and the widths would differ.
        QFont font = dialog.fontNameBox->currentFont();
        font.setPointSize(size);
        QCOMPARE(dialog.previewEdit->font().pointSize(), size);

        // A copy of the shared format, taken after the refresh button has put the form's values
        // into it.
        tagListFormat format = *PrintFormatDialog::printFormat();
        QCOMPARE(format.numberFormat, 9);
        tagDataItems buffer;
        model->clearItems(&buffer, PlainAccess);
        QCOMPARE(model->getRecord(2, &buffer), 0);
        TextOutput output(model, 4, nullptr);
        output.startList(&format, 0, 12);
        const QString number = output.setNumberString(2, 1, 0) + QLatin1Char(' ');
        QCOMPARE(number, QStringLiteral("[2] "));
        // The width includes the blank after the number, because it decides where the following
        // lines of the entry begin.
        const int width = QFontMetrics(font).horizontalAdvance(number);
        QTextEdit expected;
        expected.setFont(font);
        // Left margin and negative first-line indent are equal and cancel out on the first line.
        // If the number were 22 pixels wide, the first line would start at 22 - 22 = 0 and the
        // others at 22, level with the text after "[2] ".
        expected.setHtml(
            QStringLiteral("<div style=\"margin-left: %1px; text-indent: -%1px\">").arg(width)
            + number + QLatin1Char(' ') + output.setHtmlString(&buffer, 2)
            + QStringLiteral("</div>"));
        // The expected markup also passes through a QTextEdit with the same font. Qt rewrites HTML
        // when it is set, so the raw string would not equal what toHtml() returns.
        QCOMPARE(dialog.previewEdit->toHtml(), expected.toHtml());
        const QTextBlockFormat block = dialog.previewEdit->document()->firstBlock().blockFormat();
        QCOMPARE(block.leftMargin(), qreal(width));
        QCOMPARE(block.textIndent(), qreal(-width));
        // The title holds characters that mean something in HTML. Finding them in the plain text
        // shows that they were escaped and not taken as a tag.
        QVERIFY(dialog.previewEdit->toPlainText().contains(
            QStringLiteral("Title 2 of <record> & more")));
        dialog.refresh2Button->click();
        QCOMPARE(dialog.exceptionPreviewEdit->toHtml(), expected.toHtml());
    }
    // The new-record row formats an empty record and does not fail.
    PrintFormatDialog past(model, model->recordNumber() + 1);
    QVERIFY(!past.previewEdit->toPlainText().contains(QStringLiteral("Title")));
}

// The lines of a text that hold the words, in order: where each begins a new line, the
// numbers count up by one.
static QVector<int> linesOfWords(const QString& text, const QStringList& words)
{
    // Gives the index of the first line holding each word, or -1 if none does. "1. Firstpart",
    // "Secondpart" on separate lines give 0 and 1; both on one line give 0 and 0. Callers must
    // also check that the first index is not negative: a missing first word could give -1, 0, 1,
    // which counts up by one as well.
    const QStringList lines = text.split(QLatin1Char('\n'));
    QVector<int> found;
    for (const QString& word : words) {
        int at = -1;
        for (int i = 0; i < lines.size() && at < 0; ++i) {
            if (lines.at(i).contains(word))
                at = i;
        }
        found << at;
    }
    return found;
}

// A title with a line and a paragraph separator: the printed page breaks its line at each,
// and so do the previews of the print format dialog and of the list format dialog.
void tst_PrintFormatDialog::previewBreaksLinesAsPrinted()
{
    // A data file of its own with a single record, as the separators would disturb the tests that
    // share the other model.
    DataModel separated;
    QVERIFY(!ModelFixture::createFile(separated, folder.filePath(QStringLiteral("separated.ref")),
        QVector<bool>(8, false), 1, [](int, tagDataItems& r) {
            r.item[1] = QStringLiteral("Smith J");
            // U+2028 and U+2029 are not the newline character, so each output has to turn them
            // into line breaks by itself. Three words give two breaks to check, one for each
            // separator.
            r.item[2] = QStringLiteral("Firstpart\u2028Secondpart\u2029Thirdpart");
            r.item[3] = QStringLiteral("J Test 1:2-3");
            r.item[4] = QStringLiteral("2001");
            r.item[8] = QStringLiteral("EJ");
        }).isEmpty());
    const QStringList words = { "Firstpart", "Secondpart", "Thirdpart" };
    PrintFormatDialog dialog(&separated, 1);
    dialog.refreshButton->click();
    const QVector<int> shown = linesOfWords(dialog.previewEdit->toPlainText(), words);
    QVERIFY2(
        shown.first() >= 0 && shown.at(1) == shown.first() + 1 && shown.at(2) == shown.first() + 2,
        qPrintable(dialog.previewEdit->toPlainText()));
    // Compares the line numbers and not just the breaks, so the title must sit equally far down in
    // both previews.
    QCOMPARE(linesOfWords(dialog.exceptionPreviewEdit->toPlainText(), words), shown);

    ListFormatDialog listDialog(&separated);
    listDialog.startListFormat(1, true);
    listDialog.refreshButton->click();
    const QVector<int> listed = linesOfWords(listDialog.previewEdit->toPlainText(), words);
    QVERIFY2(listed.first() >= 0 && listed.at(1) == listed.first() + 1
            && listed.at(2) == listed.first() + 2,
        qPrintable(listDialog.previewEdit->toPlainText()));

    // The printed page, as the print command makes it.
    const QFont font(
        PrintFormatDialog::pageFormat()->fontName, PrintFormatDialog::pageFormat()->fontSize);
    TextOutput output(&separated, CodeUtf16, nullptr);
    // The list is started with the format before print() is asked for pages, in the same order as
    // in preview().
    output.startList(PrintFormatDialog::printFormat(), 0, 12);
    const QStringList pages = output.print({ 1 }, font);
    QVERIFY(!pages.isEmpty());
    const QString pdf = folder.filePath(QStringLiteral("separated.pdf"));
    {
        // The inner block destroys the printer before the PDF is read, so that nothing still holds
        // the file open or unfinished.
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        QVERIFY(printList(&printer, pages, font, *PrintFormatDialog::pageFormat(),
            QStringLiteral("separated.ref")));
    }
    // The external tool is needed just for reading the text back. Skipping this late means that
    // both previews and the printing itself have been checked even on a machine without it.
    if (TestSupport::pdftotext().isEmpty())
        QSKIP("poppler-utils is not installed");
    QString printed;
    QVERIFY(TestSupport::pdfText(pdf, &printed));
    const QVector<int> onPage = linesOfWords(printed, words);
    QVERIFY2(onPage.first() >= 0 && onPage.at(1) == onPage.first() + 1
            && onPage.at(2) == onPage.first() + 2,
        qPrintable(printed));
}

// Opening and rejecting is enough to bring 20 down to 16: the values pass through the widgets on
// opening, and what cancel restores is already the limited setup. The margin of 100 is the highest
// allowed value and must come through unchanged.
void tst_PrintFormatDialog::storedSizeClamped()
{
    Settings().write("printFormat/pageSetting", "fontSize", 20);
    Settings().write("printFormat/pageSetting", "topMargin", 100);
    {
        PrintFormatDialog dialog(model, 1);
        QCOMPARE(dialog.fontSizeBox->value(), 16);
        QCOMPARE(dialog.topMarginSpinBox->value(), 100);
        dialog.reject();
    }
    // What the widgets made of it is what the next printout uses; the file is unchanged.
    QCOMPARE(PrintFormatDialog::pageFormat()->fontSize, 16);
    QCOMPARE(Settings().read("printFormat/pageSetting", "fontSize", 0).toInt(), 20);
}

// Values no dialog wrote: the dialog opens, previews and prints from what it can show.
void tst_PrintFormatDialog::oddStoredValues()
{
    {
        // One entry for each kind of trouble: an empty name, numbers below and above the range,
        // text where a number belongs, a list that is too long and one that is empty. The block
        // ends the Settings object before the dialog reads the file.
        Settings s;
        s.write("printFormat/pageSetting", "fontName", "");
        s.write("printFormat/pageSetting", "fontSize", -3);
        s.write("printFormat/pageSetting", "lineHeight", 9);
        s.write("printFormat/pageSetting", "leftMargin", 5000);
        s.write("printFormat/pageSetting", "pagingStyle", "x");
        s.write("printFormat/standard", "numberFormat", 99);
        s.write("printFormat/standard", "startNumber", -7);
        s.write("printFormat/standard", "formatCommand", QStringList(40, QStringLiteral("T.")));
        s.write("printFormat/standard", "jFormatCommand", QStringList());
        s.write("printFormat/author1", "auSeparator", 12);
        s.write("printFormat/author2", "howToExchangeNames", "many");
    }
    PrintFormatDialog dialog(model, 1);
    // Numbers outside a range end at the nearer bound: size -3 becomes 8, margin 5000 becomes 100
    // and start number -7 becomes 0. The paging style "x" is no number and shows the first entry.
    QCOMPARE(dialog.fontSizeBox->value(), 8);
    QCOMPARE(dialog.leftMarginSpinBox->value(), 100);
    QCOMPARE(dialog.startNumberBox->value(), 0);
    QCOMPARE(dialog.pageNumberStyleBox->currentIndex(), 0);
    QVERIFY(!dialog.fontNameBox->currentFont().family().isEmpty());
    QCOMPARE(PrintFormatDialog::pageFormat()->fontName, dialog.fontNameBox->currentFont().family());
    // A separator choice outside the buttons reads back as the last one.
    QCOMPARE(PrintFormatDialog::printFormat()->auSeparator, 2);
    // A list that is too long keeps its 40 entries, while a short one is filled up to 10. The
    // table writes to the entry with its row's number, so row 9 needs an entry 9 to exist; the
    // edit below would otherwise reach past the end.
    QCOMPARE(PrintFormatDialog::printFormat()->formatCommand.size(), 40);
    QCOMPARE(PrintFormatDialog::printFormat()->jFormatCommand.size(), 10);
    QVERIFY(dialog.previewEdit->toPlainText().contains(QStringLiteral("Title 1")));
    dialog.nonAlphabeticalButton->setChecked(true);
    dialog.formatWidget->item(9, 1)->setText(QStringLiteral("A."));
    QCOMPARE(PrintFormatDialog::printFormat()->jFormatCommand.at(9), QStringLiteral("A."));
    dialog.okButton->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

// A family this machine lacks and a page-number style the box lacks are shown through
// stand-ins and kept when only the margin changes; a family picked in the box replaces it.
void tst_PrintFormatDialog::standInsKeptAsStored()
{
    // An invented name, so that no machine running the test has the family.
    const QString absent = QStringLiteral("Vorn Absent Family Qx");
    {
        Settings s;
        s.write("printFormat/pageSetting", "fontName", absent);
        s.write("printFormat/pageSetting", "pagingStyle", 9);
    }
    // Makes a new Settings object for each call, so the value is read after the dialog has stored
    // its own. An invalid QVariant as default lets a missing key show up as an empty name or 0.
    const auto stored = [](const char* key) {
        return Settings().read(QStringLiteral("printFormat/pageSetting"), QLatin1String(key), QVariant());
    };
    {
        PrintFormatDialog dialog(model, 1);
        QVERIFY2(dialog.fontNameBox->currentText().startsWith(absent + QStringLiteral(" (shown as ")),
            qPrintable(dialog.fontNameBox->currentText()));
        // Style 9 lies beyond the eight entries, so the box shows a label that names the stored 9
        // together with the first entry, which is used in its place.
        QCOMPARE(dialog.pageNumberStyleBox->currentText(),
            StandIn::label(QStringLiteral("9"), dialog.pageNumberStyleBox->itemText(0)));
        // A real change elsewhere on the page, from 25 to 26, makes sure that OK stores the page
        // setup. The family and the style must come through that write untouched.
        dialog.topMarginSpinBox->setValue(dialog.topMarginSpinBox->value() + 1);
        dialog.okButton->click();
    }
    QCOMPARE(stored("fontName").toString(), absent);
    QCOMPARE(stored("pagingStyle").toInt(), 9);
    // The stored 9 is kept, but the setup used for printing gets an empty page number pattern.
    QVERIFY(PrintFormatDialog::pageFormat()->pageNumberPattern.isEmpty());
    {
        PrintFormatDialog dialog(model, 1);
        // Choosing an entry is what counts as the user's decision; from then on the box's own
        // family and index are stored in place of the kept ones.
        dialog.fontNameBox->setCurrentIndex(dialog.fontNameBox->count() - 1);
        dialog.pageNumberStyleBox->setCurrentIndex(2);
        const QString picked = dialog.fontNameBox->currentFont().family();
        dialog.okButton->click();
        QCOMPARE(stored("fontName").toString(), picked);
        QCOMPARE(stored("pagingStyle").toInt(), 2);
    }
}

// Follows a setup from the form into the shared setup, from there into the file, and back into a
// new dialog. The values entered differ from the defaults, so one that gets lost on the way cannot
// pass unnoticed.
void tst_PrintFormatDialog::okStoresAndShowsAgain()
{
    {
        PrintFormatDialog dialog(model, 1);
        dialog.allRecordButton->setChecked(true);
        dialog.topMarginSpinBox->setValue(12);
        dialog.leftMarginSpinBox->setValue(33);
        dialog.printDataFileBox->setChecked(true);
        dialog.pageNumberStyleBox->setCurrentIndex(4);
        dialog.lineHeightBox->setCurrentIndex(1);
        dialog.fontSizeBox->setValue(14);
        dialog.listTitleEdit->setText(QStringLiteral("Printed & cited"));
        dialog.numberFormatBox->setCurrentIndex(6);
        dialog.startNumberBox->setValue(7);
        dialog.formatCommandEdit->setText(QStringLiteral("A (Y) T."));
        // An empty command is a valid entry. It has to be stored and read back as empty and must
        // not be replaced by the default command.
        dialog.jFormatCommandEdit->setText(QString());
        dialog.maxAuthorBox->setValue(5);
        dialog.etalEdit->setText(QStringLiteral("and others"));
        dialog.ampersandSeparatorButton->setChecked(true);
        dialog.punctuationRemoveButton->setChecked(true);
        dialog.exchangeNamesBox->setChecked(true);
        dialog.exceptFirstAuthorButton->setChecked(true);
        dialog.insertPunctuationButton->setChecked(true);
        dialog.useStartPageOnlyBox->setChecked(true);
        dialog.authorUpperBox_2->setChecked(true);
        dialog.listUppderBox_2->setChecked(true);
        dialog.idOutputBox_2->setChecked(true);
        dialog.okButton->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    QCOMPARE(PrintFormatDialog::printMethod(), 2);
    const tagPageFormat page = *PrintFormatDialog::pageFormat();
    // Index 4 is the entry "[123]" of the box. The shared setup holds it as a pattern, in which %1
    // gives way to the page number.
    QCOMPARE(page.pageNumberPattern, QStringLiteral("[%1]"));
    // The texts are made now because resetFormat() below discards the values that the shared setup
    // holds.
    const QString shownPage = describePage(page);
    const QString shownFormat = describeFormat(*PrintFormatDialog::printFormat());
    Settings s;
    QCOMPARE(s.read("printFormat/pageSetting", "topMargin", 0).toInt(), 12);
    QCOMPARE(s.read("printFormat/pageSetting", "fontSize", 0).toInt(), 14);
    QCOMPARE(s.read("printFormat/standard", "listTitle", QString()).toString(),
        QStringLiteral("Printed & cited"));
    QCOMPARE(
        s.read("printFormat/standard", "jFormatCommand", QStringList()).toStringList().value(0),
        QString());
    QCOMPARE(s.read("printFormat/author1", "auSeparator", 0).toInt(), 2);
    QVERIFY(!s.allKeys().contains(QStringLiteral("printFormat/standard/idOutput")));
    // The ticks of the "Others" page are stored like every other choice.
    QVERIFY(s.read("printFormat/option", "authorUpper", false).toBool());
    QVERIFY(!s.read("printFormat/option", "titleUpper", true).toBool());
    QVERIFY(!s.read("printFormat/option", "sourceUpper", true).toBool());
    QVERIFY(s.read("printFormat/option", "listUpper", false).toBool());
    QVERIFY(s.read("printFormat/option", "idOutput", false).toBool());

    // A new process reads back what was stored and shows it alike.
    PrintFormatDialog::resetFormat();
    PrintFormatDialog again(model, 1);
    QCOMPARE(describePage(*PrintFormatDialog::pageFormat()), shownPage);
    QCOMPARE(describeFormat(*PrintFormatDialog::printFormat()), shownFormat);
    QCOMPARE(again.topMarginSpinBox->value(), 12);
    QCOMPARE(again.listTitleEdit->text(), QStringLiteral("Printed & cited"));
    QVERIFY(again.jFormatCommandEdit->text().isEmpty());
    QVERIFY(again.ampersandSeparatorButton->isChecked());
    QVERIFY(again.authorUpperBox_2->isChecked());
    QVERIFY(!again.titleUpperBox_2->isChecked());
    QVERIFY(!again.sourceUpperBox_2->isChecked());
    QVERIFY(again.listUppderBox_2->isChecked());
    QVERIFY(again.idOutputBox_2->isChecked());
    QVERIFY(again.exceptFirstAuthorButton->isChecked());
    QVERIFY(again.exchangeOptionButton->isEnabled());
    QVERIFY(again.insertPunctuationButton->isChecked());
    // Not stored: a new process starts with the current record.
    QVERIFY(again.currentRecordButton->isChecked());
}

void tst_PrintFormatDialog::cancelRestores_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("cancel button") << 0;
    QTest::newRow("escape") << 1;
    QTest::newRow("close box") << 2;
}

// Each way of leaving must bring back the shared setup as it was on opening, although the dialog
// changes it while it is still open. The three data rows share the same changes and differ just in
// how the dialog is left.
void tst_PrintFormatDialog::cancelRestores()
{
    QFETCH(int, how);
    storeUnusualSetup();
    // The raw bytes are kept so that any write to the file shows, even one that stores the same
    // values in another form.
    const QByteArray file = TestSupport::readAll(Settings::programFilePath());
    PrintFormatDialog dialog(model, 1);
    const QString page = describePage(*PrintFormatDialog::pageFormat());
    const QString format = describeFormat(*PrintFormatDialog::printFormat());
    const int method = PrintFormatDialog::printMethod();

    // Acts on the shared setup at once: the stored top margin of 10 is 25 both in the box and in
    // pageFormat() without OK.
    dialog.defaultButton->click();
    QCOMPARE(dialog.topMarginSpinBox->value(), 25);
    QCOMPARE(PrintFormatDialog::pageFormat()->topMargin, 25);
    dialog.allRecordButton->setChecked(true);
    // An edit in the table goes into the shared format at once, while the title typed below is
    // taken over by the refresh button. Cancel must undo both kinds.
    dialog.formatWidget->item(2, 1)->setText(QStringLiteral("T."));
    dialog.listTitleEdit->setText(QStringLiteral("Changed"));
    dialog.refreshButton->click();
    QCOMPARE(PrintFormatDialog::printFormat()->listTitle, QStringLiteral("Changed"));
    QCOMPARE(PrintFormatDialog::printMethod(), 2);

    if (how == 0) {
        dialog.cancelButton->click();
    } else if (how == 1) {
        QTest::keyClick(&dialog, Qt::Key_Escape);
    } else {
        // QDialog turns a close into a rejection only while it is visible, so for this way out the
        // dialog has to be on screen first.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.close();
    }
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(describePage(*PrintFormatDialog::pageFormat()), page);
    QCOMPARE(describeFormat(*PrintFormatDialog::printFormat()), format);
    QCOMPARE(PrintFormatDialog::printMethod(), method);
    // The restored format must still count as loaded. describeFormat() leaves this flag out, so
    // the comparison above would not notice its loss.
    QVERIFY(PrintFormatDialog::printFormat()->loaded);
    QCOMPARE(TestSupport::readAll(Settings::programFilePath()), file);
}

void tst_PrintFormatDialog::copyExportFormat()
{
    // Points at the process-wide export format itself and not at a copy, so the assignments below
    // are what the copy button will find. init() undoes them for the next test through
    // resetFormats().
    tagListFormat* exported = ListFormatDialog::outputFormat();
    QVERIFY(exported);
    exported->listTitle = QStringLiteral("Exported list");
    exported->idOutput = true;
    exported->titleUpper = true;
    // Entry 0 is the standard command, so it must turn up in the line edit of the "Standard" page
    // after copying.
    exported->formatCommand[0] = QStringLiteral("T (Y)");
    PrintFormatDialog dialog(model, 1);
    dialog.allRecordButton->setChecked(true);
    dialog.topMarginSpinBox->setValue(40);
    QVERIFY(!dialog.idOutputBox_2->isChecked());
    dialog.readButton->click();
    QVERIFY(dialog.idOutputBox_2->isChecked());
    QVERIFY(dialog.titleUpperBox_2->isChecked());
    QVERIFY(!dialog.authorUpperBox_2->isChecked());
    QCOMPARE(dialog.listTitleEdit->text(), QStringLiteral("Exported list"));
    QCOMPARE(dialog.formatCommandEdit->text(), QStringLiteral("T (Y)"));
    // The page setup and the records-to-print choice stay.
    QVERIFY(dialog.allRecordButton->isChecked());
    QCOMPARE(dialog.topMarginSpinBox->value(), 40);
    // The copy is in the shared print format before OK is clicked, and the preview has been made
    // anew with it: the record ID appears there in square brackets.
    QVERIFY(PrintFormatDialog::printFormat()->idOutput);
    QVERIFY(dialog.previewEdit->toPlainText().contains(
        QStringLiteral("[%1]").arg(model->physicalNumber(1))));

    // The brought-in record IDs can be cleared again; OK stores what the page shows.
    dialog.idOutputBox_2->setChecked(false);
    dialog.okButton->click();
    QVERIFY(!PrintFormatDialog::printFormat()->idOutput);
    QVERIFY(PrintFormatDialog::printFormat()->titleUpper);
    Settings s;
    QVERIFY(!s.read("printFormat/option", "idOutput", true).toBool());
    QVERIFY(s.read("printFormat/option", "titleUpper", false).toBool());
}

// Row 0 stands for the standard format and is a notice only, column 0 holds the group names, and
// rows 1 to 9 of column 1 are the commands. The table shows one of two lists, depending on the
// radio button above it, and an edit goes to the list being shown.
void tst_PrintFormatDialog::groupTable()
{
    PrintFormatDialog dialog(model, 1);
    QTableWidget* table = dialog.formatWidget;
    QCOMPARE(table->rowCount(), 10);
    QCOMPARE(table->columnCount(), 2);
    QCOMPARE(table->columnWidth(0), 160);
    QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("Format command"));
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("===Standard format is used=="));
    QVERIFY(!(table->item(0, 1)->flags() & (Qt::ItemIsEditable | Qt::ItemIsSelectable)));
    QVERIFY(!(table->item(3, 0)->flags() & (Qt::ItemIsEditable | Qt::ItemIsSelectable)));
    QVERIFY(table->item(3, 1)->flags() & Qt::ItemIsEditable);
    QCOMPARE(table->item(1, 0)->text(), model->groupString(1));

    tagListFormat* format = PrintFormatDialog::printFormat();
    // Setting the text in code raises the same change signal as typing, so it takes the dialog's
    // own path into the shared format.
    table->item(3, 1)->setText(QStringLiteral("A. T."));
    QCOMPARE(format->formatCommand.at(3), QStringLiteral("A. T."));
    // Row 0 and column 0 change nothing.
    const QStringList before = format->formatCommand;
    // The item flags stop the user but not setText(). This shows that the dialog also ignores such
    // changes when they arrive, so neither the notice nor a group name can end up as a command.
    table->item(0, 1)->setText(QStringLiteral("x"));
    table->item(4, 0)->setText(QStringLiteral("y"));
    QCOMPARE(format->formatCommand, before);

    // Switching reloads column 1 from the other list. This must not be taken for edits, or the
    // commands of one list would overwrite the other; the checks on row 3 watch for that.
    dialog.nonAlphabeticalButton->setChecked(true);
    QCOMPARE(table->item(3, 1)->text(), format->jFormatCommand.value(3));
    table->item(5, 1)->setText(QStringLiteral("J."));
    QCOMPARE(format->jFormatCommand.at(5), QStringLiteral("J."));
    QCOMPARE(format->formatCommand.at(3), QStringLiteral("A. T."));
    dialog.alphabeticalButton->setChecked(true);
    QCOMPARE(table->item(3, 1)->text(), QStringLiteral("A. T."));
}

void tst_PrintFormatDialog::constructAndExamples()
{
    PrintFormatDialog dialog(model, 1);
    QStringList seen;
    // Takes the place of running a nested dialog: it works the widgets and returns the result at
    // once, so the test does not wait in a modal loop. A dialog of any other kind is noted as
    // "other" and rejected, which makes the comparisons of the seen list fail.
    DialogRunner::setRunner([&](QDialog& d) {
        if (auto* construct = qobject_cast<ConstructDialog*>(&d)) {
            // Notes the command the dialog was opened with, before overwriting it. This proves
            // that the current text of the matching line edit was handed over.
            seen << QStringLiteral("construct:") + construct->commandEdit->text();
            construct->commandEdit->setText(QStringLiteral("T (Y)"));
            construct->okButton->click();
            return d.result();
        }
        if (auto* sample = qobject_cast<SampleFormatDialog*>(&d)) {
            seen << QStringLiteral("sample");
            // The third choice matches index 2 of the sample list that is read for the comparison
            // further down.
            sample->sample3Button->setChecked(true);
            sample->okButton->click();
            return d.result();
        }
        seen << QStringLiteral("other");
        return int(QDialog::Rejected);
    });
    const QString first = dialog.formatCommandEdit->text();
    dialog.construct1Button->click();
    QCOMPARE(dialog.formatCommandEdit->text(), QStringLiteral("T (Y)"));
    dialog.jFormatCommandEdit->setText(QStringLiteral("A: T."));
    dialog.construct2Button->click();
    QCOMPARE(dialog.jFormatCommandEdit->text(), QStringLiteral("T (Y)"));
    QCOMPARE(seen, QStringList({ "construct:" + first, "construct:A: T." }));

    // The table's buttons act only on a current row 1 to 9.
    seen.clear();
    // No cell has been made current yet, so there is no row to work on. Row 0 is tried next and
    // must be refused as well, as it has no command of its own.
    dialog.construct3Button->click();
    dialog.example3Button->click();
    dialog.formatWidget->setCurrentCell(0, 1);
    dialog.construct3Button->click();
    QVERIFY(seen.isEmpty());
    // The row decides, not the column: with the group name current, the command in column 1 of the
    // same row is the one that changes.
    dialog.formatWidget->setCurrentCell(3, 0);
    dialog.construct3Button->click();
    QCOMPARE(dialog.formatWidget->item(3, 1)->text(), QStringLiteral("T (Y)"));
    QCOMPARE(PrintFormatDialog::printFormat()->formatCommand.at(3), QStringLiteral("T (Y)"));

    const QString sample = EditSampleFormatDialog::readSettings(false).at(2);
    dialog.example1Button->click();
    QCOMPARE(dialog.formatCommandEdit->text(), sample);
    dialog.example2Button->click();
    QCOMPARE(dialog.jFormatCommandEdit->text(), sample);
    dialog.formatWidget->setCurrentCell(7, 1);
    dialog.example3Button->click();
    QCOMPARE(PrintFormatDialog::printFormat()->formatCommand.at(7), sample);
    QCOMPARE(seen.count(QStringLiteral("sample")), 3);

    // A cancelled construction changes nothing.
    DialogRunner::setRunner([](QDialog&) { return int(QDialog::Rejected); });
    dialog.construct1Button->click();
    QCOMPARE(dialog.formatCommandEdit->text(), sample);
}

void tst_PrintFormatDialog::findNextAndHelp()
{
    PrintFormatDialog dialog(model, 1);
    // Makes group 1 the current group. The search goes on from the record shown on the exceptions
    // page, so two clicks lead from record 1 to 2 and then to 5.
    dialog.formatWidget->setCurrentCell(1, 0);
    dialog.findButton->click();
    QCOMPARE(dialog.exceptionNumber(), 2);
    // The two previews keep separate record numbers: searching moves the exceptions page and
    // leaves the "Standard" page at record 1.
    QCOMPARE(dialog.previewNumber(), 1);
    QVERIFY(dialog.exceptionPreviewEdit->toPlainText().contains(QStringLiteral("Title 2")));
    dialog.findButton->click();
    QCOMPARE(dialog.exceptionNumber(), 5);
    QVERIFY(messages.requests.isEmpty());
    // The only book is the one shown.
    dialog.formatWidget->setCurrentCell(3, 0);
    dialog.findButton->click();
    dialog.findButton->click();
    QCOMPARE(dialog.exceptionNumber(), 4);
    // Two clicks bring just one message: one of them finds record 4, the other finds nothing
    // further, reports that and leaves the number at 4.
    QCOMPARE(messages.texts(), QStringList({ "No further record found in the data file." }));

    // One page for each tab, in tab order. The four tabs in the middle use the help pages of the
    // list format dialog; the first and the last have pages of their own.
    const QStringList pages
        = { "printformatdialog.htm", "listformatdialog.htm", "listformatdialog-1.htm",
              "listformatdialog-2.htm", "listformatdialog-3.htm", "printformatdialog-1.htm" };
    for (int tab = 0; tab < 6; ++tab) {
        dialog.tabWidget->setCurrentIndex(tab);
        dialog.helpButton->click();
        QVERIFY(HelpBrowser::window());
        QCOMPARE(HelpBrowser::window()->textBrowser()->source(), QUrl(pages.at(tab)));
        // The address shown in the browser does not prove that there is a page behind it, so the
        // file itself is looked for in the help folder.
        QVERIFY(QFileInfo::exists(HelpBrowser::helpFolder() + QLatin1Char('/') + pages.at(tab)));
    }
}

// The class with Q_OBJECT is declared in a source file and not in a header, so its moc code has to
// be included here, after the class.
VORN_TEST_MAIN(tst_PrintFormatDialog)
#include "tst_printformatdialog.moc"
