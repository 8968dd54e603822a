/*
 * Runs the dialog that sets up printed lists and keeps the page setup, the list format and the
 * choice of records behind it. These live in file-level state that outlasts the dialog, and the
 * two formats are loaded on first request. While the dialog is open, initializeFormat carries the
 * state into the widgets and setFormat carries it back; a preview also calls setFormat, so the
 * state changes before the user accepts. Edits in the table of groups go straight to the state
 * through setItem. Accepting stores the state and reads it again, and rejecting puts back a
 * snapshot taken in the constructor.
 */
#include "printformatdialog.h"

#include "constructdialog.h"
#include "datamodel.h"
#include "dialogrunner.h"
#include "formatchoices.h"
#include "formattable.h"
#include "helpbrowser.h"
#include "listformatdialog.h"
#include "listprinter.h"
#include "sampleformatdialog.h"
#include "settings.h"
#include "standin.h"
#include "textoutput.h"
#include "vocabulary.h"

#include <QFontComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTableWidget>
#include <QTextEdit>
#include <limits>

namespace
{
using namespace FormatChoices;

tagPageFormat pageFmt;
tagListFormat defFmt;
// Which records to print: 0 the current one, 1 the selected ones, 2 all. It is not stored in the
// settings, so it starts at 0 in each run.
int exportMethod = 0;
// True once pageFmt and defFmt hold usable values; setting it to false makes the next readSettings
// load them again.
bool ready = false;

const QString pageGroup = QStringLiteral("printFormat/pageSetting");
const QString printStandardGroup = QStringLiteral("printFormat/standard");
const QString printExceptionGroup = QStringLiteral("printFormat/exception");
const QString printAuthor1Group = QStringLiteral("printFormat/author1");
const QString printAuthor2Group = QStringLiteral("printFormat/author2");
const QString printSourceGroup = QStringLiteral("printFormat/source");
const QString printOptionGroup = QStringLiteral("printFormat/option");

// Gives the rows of the group table a place to write to: setItem ignores a row beyond the end of
// the list. Lists longer than ten entries are not cut.
QStringList padded(QStringList commands)
{
    while (commands.size() < 10)
        commands << QString();
    return commands;
}

} // namespace

// Loads on first use and returns the shared record itself. The pointer stays valid, but the values
// behind it change while the dialog is open.
tagPageFormat* PrintFormatDialog::pageFormat()
{
    readSettings();
    return &pageFmt;
}

tagListFormat* PrintFormatDialog::printFormat()
{
    readSettings();
    return &defFmt;
}

// Needs no loading first, since the choice is kept only in memory.
int PrintFormatDialog::printMethod()
{
    return exportMethod;
}

// Turns a style code into a pattern with %1 where the page number goes: style 1 gives "-%1-", so
// page 5 would read "-5-". Codes below 0 or above 7 give a null string instead of reading past the
// table.
QString PrintFormatDialog::setPageNumberFormat(int style)
{
    static const char* const patterns[]
        = { "", "-%1-", "<%1>", "(%1)", "[%1]", "%1.", "%1)", "%1]" };
    return style >= 0 && style < 8 ? QString::fromLatin1(patterns[style]) : QString();
}

// Does nothing once the values are loaded, so unsaved changes survive repeated calls. A caller
// that wants the stored values again has to clear ready first.
void PrintFormatDialog::readSettings()
{
    if (ready)
        return;
    Settings s;
    auto integer = [&](const QString& group, const char* key, int def) {
        return s.read(group, QLatin1String(key), def).toInt();
    };
    auto flag = [&](const QString& group, const char* key, bool def) {
        return s.read(group, QLatin1String(key), def).toBool();
    };
    auto text = [&](const QString& group, const char* key, const char* def) {
        return s.read(group, QLatin1String(key), QString::fromLatin1(def)).toString();
    };
    pageFmt.topMargin = integer(pageGroup, "topMargin", 25);
    pageFmt.bottomMargin = integer(pageGroup, "bottomMargin", 25);
    pageFmt.leftMargin = integer(pageGroup, "leftMargin", 25);
    pageFmt.rightMargin = integer(pageGroup, "rightMargin", 25);
    pageFmt.printDataFile = flag(pageGroup, "printDataFile", false);
    // A style outside the table has no pattern: it prints no page number, and stays as
    // stored until the user picks a style.
    pageFmt.pagingStyle = integer(pageGroup, "pagingStyle", 0);
    // The pattern is not stored but derived, so it has to be renewed wherever the style changes,
    // as setFormat does too.
    pageFmt.pageNumberPattern = setPageNumberFormat(pageFmt.pagingStyle);
    pageFmt.lineHeight = integer(pageGroup, "lineHeight", 0);
    pageFmt.fontName = text(pageGroup, "fontName", "Arial");
    pageFmt.fontSize = integer(pageGroup, "fontSize", 11);
    pageFmt.printAllPages = flag(pageGroup, "printAllPages", true);
    pageFmt.printStart = integer(pageGroup, "printStart", 1);
    pageFmt.printEnd = integer(pageGroup, "printEnd", 0);
    // The mark for all pages wins over a stored range: with the mark set, a stored range of 3 to 5
    // becomes start 1 and end 0.
    if (pageFmt.printAllPages) {
        pageFmt.printStart = 1;
        pageFmt.printEnd = 0;
    }

    // Same fields and defaults as an export format but under groups of their own, so the print
    // format can differ. The fields lineFeed, columnWidht and indentWidth are not read here and
    // keep what they hold.
    defFmt.listTitle = text(printStandardGroup, "listTitle", "References");
    defFmt.numberFormat = integer(printStandardGroup, "numberFormat", 2);
    defFmt.startNumber = integer(printStandardGroup, "startNumber", 1);
    defFmt.formatCommand = padded(s.read(printStandardGroup, QStringLiteral("formatCommand"),
                                       ListFormatDialog::defaultCommands(false))
                                      .toStringList());
    defFmt.jFormatCommand = padded(s.read(printStandardGroup, QStringLiteral("jFormatCommand"),
                                        ListFormatDialog::defaultCommands(true))
                                       .toStringList());
    defFmt.alphabetical = flag(printExceptionGroup, "alphabetical", true);
    defFmt.maxAuthor = integer(printAuthor1Group, "maxAuthor", 0);
    defFmt.leadingNumber = integer(printAuthor1Group, "leadingNumber", 0);
    defFmt.etal = text(printAuthor1Group, "etal", "et al");
    defFmt.jetal = text(printAuthor1Group, "jetal", "et al");
    defFmt.separator = text(printAuthor1Group, "separator", ",");
    defFmt.jseparator = text(printAuthor1Group, "jseparator", ",");
    defFmt.auSeparator = integer(printAuthor1Group, "auSeparator", 0);
    defFmt.addCommaBefore = flag(printAuthor1Group, "addCommaBefore", false);
    defFmt.auPunctuation = integer(printAuthor2Group, "auPunctuation", 0);
    defFmt.abbreviateAuthor = flag(printAuthor2Group, "abbreviateAuthor", false);
    defFmt.addSpaces = flag(printAuthor2Group, "addSpaces", false);
    defFmt.familyOnly = flag(printAuthor2Group, "familyOnly", false);
    defFmt.exchangeNames = flag(printAuthor2Group, "exchangeNames", false);
    defFmt.howToExchangeNames = integer(printAuthor2Group, "howToExchangeNames", 0);
    defFmt.noSpaceInName = flag(printAuthor2Group, "noSpaceInName", false);
    defFmt.soPunctuation = integer(printSourceGroup, "soPunctuation", 0);
    defFmt.pageAbbreviate = flag(printSourceGroup, "pageAbbreviate", false);
    defFmt.useStartPageOnly = flag(printSourceGroup, "useStartPageOnly", false);
    defFmt.authorUpper = flag(printOptionGroup, "authorUpper", false);
    defFmt.titleUpper = flag(printOptionGroup, "titleUpper", false);
    defFmt.sourceUpper = flag(printOptionGroup, "sourceUpper", false);
    defFmt.listUpper = flag(printOptionGroup, "listUpper", false);
    defFmt.idOutput = flag(printOptionGroup, "idOutput", false);
    defFmt.loaded = true;
    ready = true;
}

// Returns the result of the save, which saveFormat uses to decide whether to read the values
// again. Groups and keys have to match those in readSettings.
bool PrintFormatDialog::writeSettings(const QString& file)
{
    // Before loading, the records hold only blank values; writing them would replace the stored
    // setup with zeros.
    if (!ready)
        return true;
    Settings s(file);
    s.write(pageGroup, QStringLiteral("topMargin"), pageFmt.topMargin);
    s.write(pageGroup, QStringLiteral("bottomMargin"), pageFmt.bottomMargin);
    s.write(pageGroup, QStringLiteral("leftMargin"), pageFmt.leftMargin);
    s.write(pageGroup, QStringLiteral("rightMargin"), pageFmt.rightMargin);
    s.write(pageGroup, QStringLiteral("printDataFile"), pageFmt.printDataFile);
    s.write(pageGroup, QStringLiteral("pagingStyle"), pageFmt.pagingStyle);
    s.write(pageGroup, QStringLiteral("lineHeight"), pageFmt.lineHeight);
    s.write(pageGroup, QStringLiteral("fontName"), pageFmt.fontName);
    s.write(pageGroup, QStringLiteral("fontSize"), pageFmt.fontSize);
    s.write(pageGroup, QStringLiteral("printAllPages"), pageFmt.printAllPages);
    s.write(pageGroup, QStringLiteral("printStart"), pageFmt.printStart);
    s.write(pageGroup, QStringLiteral("printEnd"), pageFmt.printEnd);
    s.write(printStandardGroup, QStringLiteral("listTitle"), defFmt.listTitle);
    s.write(printStandardGroup, QStringLiteral("numberFormat"), defFmt.numberFormat);
    s.write(printStandardGroup, QStringLiteral("startNumber"), defFmt.startNumber);
    s.write(printStandardGroup, QStringLiteral("formatCommand"), defFmt.formatCommand);
    s.write(printStandardGroup, QStringLiteral("jFormatCommand"), defFmt.jFormatCommand);
    s.write(printExceptionGroup, QStringLiteral("alphabetical"), defFmt.alphabetical);
    s.write(printAuthor1Group, QStringLiteral("maxAuthor"), defFmt.maxAuthor);
    s.write(printAuthor1Group, QStringLiteral("leadingNumber"), defFmt.leadingNumber);
    s.write(printAuthor1Group, QStringLiteral("etal"), defFmt.etal);
    s.write(printAuthor1Group, QStringLiteral("jetal"), defFmt.jetal);
    s.write(printAuthor1Group, QStringLiteral("separator"), defFmt.separator);
    s.write(printAuthor1Group, QStringLiteral("jseparator"), defFmt.jseparator);
    s.write(printAuthor1Group, QStringLiteral("auSeparator"), defFmt.auSeparator);
    s.write(printAuthor1Group, QStringLiteral("addCommaBefore"), defFmt.addCommaBefore);
    s.write(printAuthor2Group, QStringLiteral("auPunctuation"), defFmt.auPunctuation);
    s.write(printAuthor2Group, QStringLiteral("abbreviateAuthor"), defFmt.abbreviateAuthor);
    s.write(printAuthor2Group, QStringLiteral("addSpaces"), defFmt.addSpaces);
    s.write(printAuthor2Group, QStringLiteral("familyOnly"), defFmt.familyOnly);
    s.write(printAuthor2Group, QStringLiteral("exchangeNames"), defFmt.exchangeNames);
    s.write(printAuthor2Group, QStringLiteral("howToExchangeNames"), defFmt.howToExchangeNames);
    s.write(printAuthor2Group, QStringLiteral("noSpaceInName"), defFmt.noSpaceInName);
    s.write(printSourceGroup, QStringLiteral("soPunctuation"), defFmt.soPunctuation);
    s.write(printSourceGroup, QStringLiteral("pageAbbreviate"), defFmt.pageAbbreviate);
    s.write(printSourceGroup, QStringLiteral("useStartPageOnly"), defFmt.useStartPageOnly);
    // The ticks of the "Others" page are choices like the others: kept with the format.
    s.write(printOptionGroup, QStringLiteral("authorUpper"), defFmt.authorUpper);
    s.write(printOptionGroup, QStringLiteral("titleUpper"), defFmt.titleUpper);
    s.write(printOptionGroup, QStringLiteral("sourceUpper"), defFmt.sourceUpper);
    s.write(printOptionGroup, QStringLiteral("listUpper"), defFmt.listUpper);
    s.write(printOptionGroup, QStringLiteral("idOutput"), defFmt.idOutput);
    return s.save();
}

// Changes memory only; nothing is stored until writeSettings runs. The page values repeat the
// defaults in readSettings, so both places have to be changed together.
void PrintFormatDialog::setDefaultFormat()
{
    pageFmt.topMargin = pageFmt.bottomMargin = pageFmt.rightMargin = pageFmt.leftMargin = 25;
    pageFmt.printDataFile = false;
    pageFmt.pagingStyle = 0;
    pageFmt.pageNumberPattern.clear();
    pageFmt.lineHeight = 0;
    pageFmt.fontName = QStringLiteral("Arial");
    pageFmt.fontSize = 11;
    pageFmt.printAllPages = true;
    pageFmt.printStart = 1;
    pageFmt.printEnd = 0;
    // The fields that are not stored keep their values.
    tagListFormat defaults;
    ListFormatDialog::setDefaultFormat(&defaults);
    defaults.lineFeed = defFmt.lineFeed;
    defaults.columnWidht = defFmt.columnWidht;
    defaults.indentWidth = defFmt.indentWidth;
    defFmt = defaults;
    // Without this the next readSettings would replace the defaults with the stored values.
    ready = true;
}

// Drops the values without storing them; the next request for a format loads them again.
void PrintFormatDialog::resetFormat()
{
    pageFmt = tagPageFormat();
    defFmt = tagListFormat();
    exportMethod = 0;
    ready = false;
}

namespace
{

} // namespace

// Both previews start at the current record. Later findNext is given only exceptionRecord to move,
// so the first preview stays where it is.
PrintFormatDialog::PrintFormatDialog(DataModel* model, int currentRecord, QWidget* parent)
    : QDialog(parent)
    , dataModel(model)
    , callerWidget(parent)
    , category(QStringLiteral("outputFormat"))
    , previewRecord(currentRecord)
    , exceptionRecord(currentRecord)
{
    setupUi(this);
    // Long commands must not be cut to the line edits' default limit.
    for (QLineEdit* edit : { formatCommandEdit, jFormatCommandEdit, listTitleEdit })
        edit->setMaxLength(std::numeric_limits<int>::max());
    // The entries stand in the order of the patterns in setPageNumberFormat, because the position
    // in the box serves as the style code. Reordering one list alone would print another style
    // than the one shown.
    pageNumberStyleBox->addItems({ tr("=Nothing="), QStringLiteral("-123-"),
        QStringLiteral("<123>"), QStringLiteral("(123)"), QStringLiteral("[123]"),
        QStringLiteral("123."), QStringLiteral("123)"), QStringLiteral("123]") });
    lineHeightBox->addItems({ tr("single line"), tr("1.5 lines"), tr("double lines") });
    numberFormatBox->addItems(numberingString());
    fontNameBox->setWritingSystem(QFontDatabase::Latin);
    fontNameBox->setFontFilters(QFontComboBox::ProportionalFonts);

    // The dialog shows what the file holds now: another program may have changed it.
    ready = false;
    readSettings();
    initializeFormat();
    // The snapshot for reject is taken after initializeFormat, whose previews have already run
    // setFormat. It therefore holds what the widgets accepted: a stored margin of 120 is kept here
    // as 100.
    openedPage = pageFmt;
    openedFormat = defFmt;
    openedMethod = exportMethod;
    // Ties the window to its size hint, so it follows when the box with the exchange options is
    // shown or hidden, and the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // The slots are connected after the first fill, so setting the widgets on opening does not
    // trigger them.
    connect(readButton, &QAbstractButton::clicked, this, &PrintFormatDialog::readExportFormat);
    connect(
        alphabeticalButton, &QAbstractButton::toggled, this, &PrintFormatDialog::renewFormatWidget);
    connect(exchangeNamesBox, &QAbstractButton::toggled, this, &PrintFormatDialog::exchangeOption);
    connect(
        exchangeOptionButton, &QAbstractButton::clicked, this, &PrintFormatDialog::exchangeGroup);
    connect(construct1Button, &QAbstractButton::clicked, this, &PrintFormatDialog::construct1);
    connect(construct2Button, &QAbstractButton::clicked, this, &PrintFormatDialog::construct2);
    connect(construct3Button, &QAbstractButton::clicked, this, &PrintFormatDialog::construct3);
    connect(example1Button, &QAbstractButton::clicked, this, &PrintFormatDialog::example1);
    connect(example2Button, &QAbstractButton::clicked, this, &PrintFormatDialog::example2);
    connect(example3Button, &QAbstractButton::clicked, this, &PrintFormatDialog::example3);
    connect(refreshButton, &QAbstractButton::clicked, this, &PrintFormatDialog::setPreview);
    connect(refresh2Button, &QAbstractButton::clicked, this, &PrintFormatDialog::setPreview2);
    connect(findButton, &QAbstractButton::clicked, this, &PrintFormatDialog::findNext);
    connect(okButton, &QAbstractButton::clicked, this, &PrintFormatDialog::saveFormat);
    connect(defaultButton, &QAbstractButton::clicked, this, &PrintFormatDialog::setDefault);
    connect(cancelButton, &QAbstractButton::clicked, this, &PrintFormatDialog::reject);
    connect(helpButton, &QAbstractButton::clicked, this, &PrintFormatDialog::help);
    // This is how typed changes in the table reach the command lists; setFormat does not read the
    // table.
    connect(formatWidget, &QTableWidget::itemChanged, this, &PrintFormatDialog::setItem);
}

PrintFormatDialog::~PrintFormatDialog() = default;

// Carries the shared state into the widgets. It runs on opening and again after the whole format
// has been replaced, by the export format or by the defaults, so it must also work when the slots
// are already connected.
void PrintFormatDialog::initializeFormat()
{
    const bool selected = dataModel && dataModel->selectedNumber() > 0;
    // Fits the choice to the selection: 1 falls back to 0 when nothing is selected, and 0 becomes
    // 1 when something is. The choice of all records, 2, is left as it is.
    if (!selected && exportMethod == 1)
        exportMethod = 0;
    else if (selected && exportMethod == 0)
        exportMethod = 1;
    selectedRecordButton->setEnabled(selected);
    checkChoice({ currentRecordButton, selectedRecordButton, allRecordButton }, exportMethod);

    // The range has to come before the values, because a spin box cuts a value to its current
    // range. With the usual upper limit of 99, a stored margin of 100 would become 99.
    for (QSpinBox* box :
        { topMarginSpinBox, bottomMarginSpinBox, rightMarginSpinBox, leftMarginSpinBox })
        box->setRange(0, 100);
    topMarginSpinBox->setValue(pageFmt.topMargin);
    bottomMarginSpinBox->setValue(pageFmt.bottomMargin);
    rightMarginSpinBox->setValue(pageFmt.rightMargin);
    leftMarginSpinBox->setValue(pageFmt.leftMargin);
    printDataFileBox->setChecked(pageFmt.printDataFile);
    // Codes the boxes lack print as their first entry and stay as stored.
    showCode(pageNumberStyleBox, pageFmt.pagingStyle);
    showCode(lineHeightBox, pageFmt.lineHeight);
    // A stored size outside 8 to 16 is moved to the nearer limit, so 20 shows as 16, and the next
    // setFormat takes over the 16.
    fontSizeBox->setRange(8, 16);
    fontSizeBox->setValue(pageFmt.fontSize);
    StandIn::showFont(fontNameBox, pageFmt.fontName);

    showCode(numberFormatBox, defFmt.numberFormat);
    listTitleEdit->setText(defFmt.listTitle);
    startNumberBox->setValue(defFmt.startNumber);
    // An empty entry 0 is shown too, so that a later take never keeps an earlier text.
    formatCommandEdit->setText(defFmt.formatCommand.value(0));
    jFormatCommandEdit->setText(defFmt.jFormatCommand.value(0));
    const bool alphabetical = defFmt.alphabetical;
    {
        // The table is filled once below, not again by the toggle.
        const QSignalBlocker blocker(alphabeticalButton);
        alphabeticalButton->setChecked(alphabetical);
        nonAlphabeticalButton->setChecked(!alphabetical);
    }
    renewFormatWidget(alphabetical);

    maxAuthorBox->setValue(defFmt.maxAuthor);
    leadingNumberBox->setValue(defFmt.leadingNumber);
    etalEdit->setText(defFmt.etal);
    jetalEdit->setText(defFmt.jetal);
    separatorEdit->setText(defFmt.separator);
    jSeparatorEdit->setText(defFmt.jseparator);
    checkChoice(
        { sameSeparatorButton, andSeparatorButton, ampersandSeparatorButton }, defFmt.auSeparator);
    addCommaBeforeBox->setChecked(defFmt.addCommaBefore);
    checkChoice({ punctuationAsIsButton, punctuationRemoveButton, punctuationInsertButton },
        defFmt.auPunctuation);
    abbreviateAuthorBox->setChecked(defFmt.abbreviateAuthor);
    addSpaceBox->setChecked(defFmt.addSpaces);
    familyOnlyBox->setChecked(defFmt.familyOnly);
    exchangeNamesBox->setChecked(defFmt.exchangeNames);
    // On a later fill, ticking the box above may already have run exchangeOption. These two lines
    // come after it and have the last word: the button follows the format and the options start
    // hidden.
    exchangeOptionButton->setEnabled(defFmt.exchangeNames);
    exchangeGroupBox->hide();
    checkChoice({ allMemberButton, firstAuthorOnlyButton, exceptFirstAuthorButton },
        defFmt.howToExchangeNames);
    noSpaceInNameBox->setChecked(defFmt.noSpaceInName);
    checkChoice({ noPunctuationButton, insertPunctuationButton, removePunctuationButton },
        defFmt.soPunctuation);
    pageAbbreviateBox->setChecked(defFmt.pageAbbreviate);
    useStartPageOnlyBox->setChecked(defFmt.useStartPageOnly);
    authorUpperBox_2->setChecked(defFmt.authorUpper);
    titleUpperBox_2->setChecked(defFmt.titleUpper);
    sourceUpperBox_2->setChecked(defFmt.sourceUpper);
    listUppderBox_2->setChecked(defFmt.listUpper);
    idOutputBox_2->setChecked(defFmt.idOutput);

    // The previews have to come last. They call setFormat, which reads the widgets back into the
    // state, and a widget not yet filled would overwrite its field with an old value.
    setPreview();
    setPreview2();
}

// Takes the widgets over into the shared state without storing anything. The page range has no
// widget here and stays as loaded, and of the command lists only entry 0 is taken, as the other
// entries are kept up to date by setItem.
void PrintFormatDialog::setFormat()
{
    // If neither of the first two buttons is checked, the choice counts as all records.
    exportMethod = currentRecordButton->isChecked() ? 0 : selectedRecordButton->isChecked() ? 1 : 2;
    pageFmt.topMargin = topMarginSpinBox->value();
    pageFmt.bottomMargin = bottomMarginSpinBox->value();
    pageFmt.rightMargin = rightMarginSpinBox->value();
    pageFmt.leftMargin = leftMarginSpinBox->value();
    pageFmt.printDataFile = printDataFileBox->isChecked();
    pageFmt.pagingStyle = takeCode(pageNumberStyleBox, pageFmt.pagingStyle);
    pageFmt.pageNumberPattern = setPageNumberFormat(pageFmt.pagingStyle);
    pageFmt.lineHeight = takeCode(lineHeightBox, pageFmt.lineHeight);
    pageFmt.fontName = StandIn::family(fontNameBox);
    pageFmt.fontSize = fontSizeBox->value();

    defFmt.listTitle = listTitleEdit->text();
    defFmt.numberFormat = takeCode(numberFormatBox, defFmt.numberFormat);
    defFmt.startNumber = startNumberBox->value();
    takeEntryZero(defFmt.formatCommand, formatCommandEdit->text());
    takeEntryZero(defFmt.jFormatCommand, jFormatCommandEdit->text());
    defFmt.alphabetical = alphabeticalButton->isChecked();
    defFmt.maxAuthor = maxAuthorBox->value();
    defFmt.leadingNumber = leadingNumberBox->value();
    defFmt.etal = etalEdit->text();
    defFmt.jetal = jetalEdit->text();
    defFmt.separator = separatorEdit->text();
    defFmt.jseparator = jSeparatorEdit->text();
    defFmt.auSeparator = checkedChoice(sameSeparatorButton, andSeparatorButton);
    defFmt.addCommaBefore = addCommaBeforeBox->isChecked();
    defFmt.auPunctuation = checkedChoice(punctuationAsIsButton, punctuationRemoveButton);
    defFmt.abbreviateAuthor = abbreviateAuthorBox->isChecked();
    defFmt.addSpaces = addSpaceBox->isChecked();
    defFmt.familyOnly = familyOnlyBox->isChecked();
    defFmt.exchangeNames = exchangeNamesBox->isChecked();
    defFmt.howToExchangeNames = checkedChoice(allMemberButton, firstAuthorOnlyButton);
    defFmt.noSpaceInName = noSpaceInNameBox->isChecked();
    defFmt.soPunctuation = checkedChoice(noPunctuationButton, insertPunctuationButton);
    defFmt.pageAbbreviate = pageAbbreviateBox->isChecked();
    defFmt.useStartPageOnly = useStartPageOnlyBox->isChecked();
    defFmt.authorUpper = authorUpperBox_2->isChecked();
    defFmt.titleUpper = titleUpperBox_2->isChecked();
    defFmt.sourceUpper = sourceUpperBox_2->isChecked();
    defFmt.listUpper = listUppderBox_2->isChecked();
    defFmt.idOutput = idOutputBox_2->isChecked();
}

// Can hand out a changeable pointer from a const method because defFmt is not a member. It follows
// the button, which also decides the list the table shows, so edits land in the list on display.
QStringList* PrintFormatDialog::shownCommands() const
{
    return alphabeticalButton->isChecked() ? &defFmt.formatCommand : &defFmt.jFormatCommand;
}

void PrintFormatDialog::setFormatWidget(bool alphabetical)
{
    const QStringList& commands = alphabetical ? defFmt.formatCommand : defFmt.jFormatCommand;
    // Filling the cells is no edit of the list.
    const QSignalBlocker blocker(formatWidget);
    FormatTable::fill(formatWidget, dataModel, commands, 160, tr("===Standard format is used=="));
}

// Clears the table before filling it, so no cell of the other list remains. The signals are
// blocked for the clearing as well, to keep setItem from taking it for an edit.
void PrintFormatDialog::renewFormatWidget(bool alphabetical)
{
    {
        const QSignalBlocker blocker(formatWidget);
        formatWidget->clear();
    }
    setFormatWidget(alphabetical);
}

// Table rows and command indexes are the same, so row 3 writes entry 3. Row 0 is left out because
// entry 0 belongs to the line edits, and only column 1 holds commands.
void PrintFormatDialog::setItem(QTableWidgetItem* item)
{
    if (!item || item->tableWidget() != formatWidget || item->column() != 1 || item->row() < 1
        || item->row() >= groupRows)
        return;
    QStringList* commands = shownCommands();
    if (item->row() < commands->size())
        (*commands)[item->row()] = item->text();
}

void PrintFormatDialog::exchangeOption(bool on)
{
    FormatTable::showExchangeOption(exchangeOptionButton, exchangeGroupBox, on);
}

void PrintFormatDialog::exchangeGroup()
{
    exchangeGroupBox->show();
}

// Replaces the list format with a copy of the export format, so later edits here do not touch the
// export format itself. The copy also brings the fields this dialog does not show. Asking for it
// makes the output record the active one in ListFormatDialog.
void PrintFormatDialog::readExportFormat()
{
    // The page setup and the records-to-print choice stay as the widgets show them.
    setFormat();
    if (const tagListFormat* exported = ListFormatDialog::outputFormat())
        defFmt = *exported;
    initializeFormat();
}

// Shows the defaults but does not store them, so rejecting the dialog still brings back the
// earlier values.
void PrintFormatDialog::setDefault()
{
    // The records-to-print choice has no default: it stays as shown.
    setFormat();
    setDefaultFormat();
    initializeFormat();
}

void PrintFormatDialog::saveFormat()
{
    setFormat();
    // Only what was changed here is laid on the file; what is printed is what the file
    // holds, another program's changes with it.
    if (writeSettings(QString())) {
        // Reading again replaces the formats in memory but not exportMethod, which is not stored.
        // If saving fails this is skipped, and the values from the widgets stay in use.
        ready = false;
        readSettings();
    }
    accept();
}

// Needed because previews write unfinished edits into the shared state. It is restored before the
// base class call, so code that reacts to the rejected signal already sees the earlier values.
void PrintFormatDialog::reject()
{
    pageFmt = openedPage;
    defFmt = openedFormat;
    exportMethod = openedMethod;
    QDialog::reject();
}

// Lets the user build a command, starting from the given one. A null string means there is no new
// command, either because the construction could not be started or because the user cancelled.
QString PrintFormatDialog::constructed(const QString& command)
{
    ConstructDialog dialog(this);
    QString text = command;
    if (dialog.startConstruct(dataModel, text) != 0)
        return QString();
    if (DialogRunner::exec(dialog) != QDialog::Accepted)
        return QString();
    return dialog.command();
}

int PrintFormatDialog::groupRow() const
{
    return FormatTable::groupRow(formatWidget);
}

void PrintFormatDialog::construct1()
{
    FormatTable::offer(formatCommandEdit, constructed(formatCommandEdit->text()));
}

void PrintFormatDialog::construct2()
{
    FormatTable::offer(jFormatCommandEdit, constructed(jFormatCommandEdit->text()));
}

// Works on the chosen row of the table; a negative row means there is none, and no dialog opens. A
// row beyond the end of the list starts from an empty command.
void PrintFormatDialog::construct3()
{
    const int row = groupRow();
    if (row >= 0)
        FormatTable::offer(formatWidget, row, constructed(shownCommands()->value(row)));
}

// Lets the user pick a format from samples, with the same convention as constructed: cancelling
// gives a null string. The string is fetched while the local dialog still exists.
QString PrintFormatDialog::example()
{
    SampleFormatDialog dialog(dataModel, &defFmt, category, this);
    if (DialogRunner::exec(dialog) != QDialog::Accepted)
        return QString();
    return dialog.formatString();
}

void PrintFormatDialog::example1()
{
    FormatTable::offer(formatCommandEdit, example());
}

void PrintFormatDialog::example2()
{
    FormatTable::offer(jFormatCommandEdit, example());
}

void PrintFormatDialog::example3()
{
    const int row = groupRow();
    if (row >= 0)
        FormatTable::offer(formatWidget, row, example());
}

// Takes the widgets over first, so the preview shows edits that are not yet stored. Without a data
// model there is no record to format, and the view is only emptied.
void PrintFormatDialog::showPreview(int logical, QTextEdit* view)
{
    setFormat();
    const QFont font = StandIn::shownFont(fontNameBox, fontSizeBox->value());
    view->setFont(font);
    if (!dataModel) {
        view->clear();
        return;
    }
    tagDataItems record;
    FormatTable::readPreviewRecord(dataModel, logical, &record);

    TextOutput output(dataModel, 4, nullptr);
    output.startList(&defFmt, 0, 12);
    const QString number = output.setNumberString(logical, logical - 1, 0) + QLatin1Char(' ');
    // The width of the number, with its trailing space, gives a hanging indent. If it measures 24
    // pixels, the margin is 24 and the first line is pulled back by 24, so the number starts at
    // the edge and later lines align behind it.
    const QString width = QString::number(QFontMetrics(font).horizontalAdvance(number));
    view->setHtml(QStringLiteral("<div style=\"margin-left: ") + width
        + QStringLiteral("px; text-indent: -") + width + QStringLiteral("px\">") + number
        + QLatin1Char(' ') + entryAsOneBlock(output.setHtmlString(&record, logical))
        + QStringLiteral("</div>"));
}

void PrintFormatDialog::setPreview()
{
    showPreview(previewRecord, previewEdit);
}

void PrintFormatDialog::setPreview2()
{
    showPreview(exceptionRecord, exceptionPreviewEdit);
}

// Passes the address of exceptionRecord, so the search can continue from the record shown last.
// The preview is renewed only when a record was found.
void PrintFormatDialog::findNext()
{
    if (FormatTable::nextOfGroup(dataModel, formatWidget, alphabeticalButton->isChecked(),
            &exceptionRecord, callerWidget))
        setPreview2();
}

void PrintFormatDialog::help()
{
    static const char* const pages[]
        = { "printformatdialog.htm", "listformatdialog.htm", "listformatdialog-1.htm",
              "listformatdialog-2.htm", "listformatdialog-3.htm", "printformatdialog-1.htm" };
    // Pages stand in the order of the tabs. An index outside 1 to 5, such as the -1 of a tab
    // widget without a current tab, opens the first page.
    const int tab = tabWidget->currentIndex();
    HelpBrowser::showPage(QString::fromLatin1(pages[tab >= 1 && tab <= 5 ? tab : 0]));
}
