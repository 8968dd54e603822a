/*
 * Edits one list format record in place and previews it on two records. A start call selects the
 * active record, loads it, keeps a copy for Cancel and fills the widgets through
 * initializeFormat(). readFormat() goes the other way before each preview and before storing,
 * while group commands changed in the table reach the record at once through setItem(). The shared
 * record therefore changes during editing, not just on OK: setFormat() adds the write to the
 * settings file, and reject() puts the copy back.
 */
#include "listformatdialog.h"

#include "constructdialog.h"
#include "datamodel.h"
#include "displayfont.h"
#include "formatchoices.h"
#include "formattable.h"
#include "helpbrowser.h"
#include "listprinter.h"
#include "names.h"
#include "sampleformatdialog.h"
#include "settings.h"
#include "textoutput.h"
#include "vocabulary.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTableWidget>
#include <QTextEdit>
#include <limits>

namespace
{
using namespace FormatChoices;
} // namespace

ListFormatDialog::ListFormatDialog(DataModel* model, QWidget* parent)
    : QDialog(parent)
    , dataModel(model)
    , callerWidget(parent)
{
    setupUi(this);
    // Long commands must not be cut to the line edits' default limit.
    for (QLineEdit* edit : { formatCommandEdit, jFormatCommandEdit, listTitleEdit })
        edit->setMaxLength(std::numeric_limits<int>::max());
    // The index of an entry is the code stored in numberFormat, so the order of these entries must
    // not change.
    numberFormatBox->addItems(numberingString());
    // With this constraint the window follows its layout's size hint, so it shrinks and grows as
    // the import or exchange box is hidden or shown.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(
        alphabeticalButton, &QAbstractButton::toggled, this, &ListFormatDialog::renewFormatWidget);
    connect(exchangeNamesBox, &QAbstractButton::toggled, this, &ListFormatDialog::exchangeOption);
    connect(
        exchangeOptionButton, &QAbstractButton::clicked, this, &ListFormatDialog::exchangeGroup);
    connect(addLineFeedButton, &QAbstractButton::toggled, this, &ListFormatDialog::lineFeedSetting);
    connect(example1Button, &QAbstractButton::clicked, this, &ListFormatDialog::example1);
    connect(example2Button, &QAbstractButton::clicked, this, &ListFormatDialog::example2);
    connect(example3Button, &QAbstractButton::clicked, this, &ListFormatDialog::example3);
    connect(construct1Button, &QAbstractButton::clicked, this, &ListFormatDialog::construct1);
    connect(construct2Button, &QAbstractButton::clicked, this, &ListFormatDialog::construct2);
    connect(construct3Button, &QAbstractButton::clicked, this, &ListFormatDialog::construct3);
    connect(refreshButton, &QAbstractButton::clicked, this, &ListFormatDialog::setPreview);
    connect(refresh2Button, &QAbstractButton::clicked, this, &ListFormatDialog::setPreview2);
    connect(findButton, &QAbstractButton::clicked, this, &ListFormatDialog::findNext);
    connect(okButton, &QAbstractButton::clicked, this, &ListFormatDialog::setFormat);
    connect(defaultButton, &QAbstractButton::clicked, this, &ListFormatDialog::setDefault);
    connect(cancelButton, &QAbstractButton::clicked, this, &ListFormatDialog::resetFormat);
    connect(helpButton, &QAbstractButton::clicked, this, &ListFormatDialog::help);
    // Sent for typed text and for text that offer() puts into a cell, so both reach the record the
    // same way.
    connect(formatWidget, &QTableWidget::itemChanged, this, &ListFormatDialog::setItem);
}

ListFormatDialog::~ListFormatDialog() = default;

void ListFormatDialog::startListFormat(int currentRecord, bool numbering)
{
    // The category selects the active record, so it comes before the read. remember() runs after
    // loading but before initializeFormat(), whose previews already write widget values back into
    // the record.
    setCategory(QStringLiteral("listFormat"));
    previewRecord = exceptionRecord = currentRecord;
    this->numbering = numbering;
    importExportBox->hide();
    numberFormatBox->setEnabled(numbering);
    startNumberBox->setEnabled(numbering);
    readSettings(QString(), QString());
    remember();
    initializeFormat();
}

void ListFormatDialog::startOutputFormat(int currentRecord, bool numbering,
    const QString& settingsFolder, const QString& file, const QString& category)
{
    // Copy passes "listFormat": the file is read under that category, but the export record must
    // receive it. setCategory() would make the reference-list record active, so only
    // selectFormat() is called then.
    selectFormat(false);
    if (category.isEmpty())
        setCategory(QStringLiteral("outputFormat"));
    this->settingsFolder = settingsFolder;
    Settings settings;
    formatFolder
        = settings
              .read(QStringLiteral("outputFormat"), QStringLiteral("formatFolder"), settingsFolder)
              .toString();
    programDataBox->setChecked(
        settings.read(QStringLiteral("outputFormat"), QStringLiteral("useProgramData"), true)
            .toBool());
    previewRecord = exceptionRecord = currentRecord;
    this->numbering = numbering;
    // Each Import or Copy runs this function again. Without the flag the buttons would be
    // connected once more each time, and one click would open the file chooser repeatedly.
    if (!fileCommandsConnected) {
        connect(importButton, &QAbstractButton::clicked, this, &ListFormatDialog::importFormat);
        connect(copyButton, &QAbstractButton::clicked, this, &ListFormatDialog::copyFormat);
        connect(exportButton, &QAbstractButton::clicked, this, &ListFormatDialog::exportFormat);
        fileCommandsConnected = true;
    }
    readSettings(file, category);
    remember();
    initializeFormat();
}

void ListFormatDialog::remember()
{
    // Only the first start counts: a reload from a format file is part of the editing.
    if (startedFormat)
        return;
    // The pointer is kept with the copy so that reject() restores this very record, whichever one
    // is active by then.
    startedFormat = activeFormat();
    if (startedFormat)
        startedCopy = *startedFormat;
}

void ListFormatDialog::initializeFormat()
{
    tagListFormat* f = activeFormat();
    if (!f)
        return;
    listTitleEdit->setText(f->listTitle);
    showCode(numberFormatBox, f->numberFormat);
    startNumberBox->setValue(f->startNumber);
    // An empty entry 0 is shown too, so that OK never writes back the text of an earlier
    // format.
    formatCommandEdit->setText(f->formatCommand.value(0));
    jFormatCommandEdit->setText(f->jFormatCommand.value(0));
    const bool alphabetical = f->alphabetical;
    // toggled is sent only when the state changes, so the table is also filled by a direct call
    // below. The button comes first because shownCommands() goes by it.
    alphabeticalButton->setChecked(alphabetical);
    nonAlphabeticalButton->setChecked(!alphabetical);
    renewFormatWidget(alphabetical);
    maxAuthorBox->setValue(f->maxAuthor);
    leadingNumberBox->setValue(f->leadingNumber);
    etalEdit->setText(f->etal);
    jetalEdit->setText(f->jetal);
    separatorEdit->setText(f->separator);
    jSeparatorEdit->setText(f->jseparator);
    checkChoice(
        { sameSeparatorButton, andSeparatorButton, ampersandSeparatorButton }, f->auSeparator);
    addCommaBeforeBox->setChecked(f->addCommaBefore);
    checkChoice({ punctuationAsIsButton, punctuationRemoveButton, punctuationInsertButton },
        f->auPunctuation);
    abbreviateAuthorBox->setChecked(f->abbreviateAuthor);
    addSpaceBox->setChecked(f->addSpaces);
    familyOnlyBox->setChecked(f->familyOnly);
    exchangeNamesBox->setChecked(f->exchangeNames);
    // Set directly, since exchangeNamesBox sends no signal when its state stays the same. The
    // detail box starts hidden even with the option on, until its button is clicked.
    exchangeOptionButton->setEnabled(f->exchangeNames);
    exchangeGroupBox->hide();
    checkChoice(
        { allMemberButton, firstAuthorOnlyButton, exceptFirstAuthorButton }, f->howToExchangeNames);
    noSpaceInNameBox->setChecked(f->noSpaceInName);
    checkChoice({ noPunctuationButton, insertPunctuationButton, removePunctuationButton },
        f->soPunctuation);
    pageAbbreviateBox->setChecked(f->pageAbbreviate);
    useStartPageOnlyBox->setChecked(f->useStartPageOnly);
    authorUpperBox->setChecked(f->authorUpper);
    titleUpperBox->setChecked(f->titleUpper);
    sourceUpperBox->setChecked(f->sourceUpper);
    listUppderBox->setChecked(f->listUpper);
    noLineFeedButton->setChecked(!f->lineFeed);
    addLineFeedButton->setChecked(f->lineFeed);
    lineFeedSetting(f->lineFeed);
    columnWidthBox->setValue(f->columnWidht);
    indentWidthBox->setValue(f->indentWidth);
    idOutputBox->setChecked(f->idOutput);

    // These four are for display: readFormat() takes nothing from them.
    authorSeparatorEdit->setText(fieldSeparator(1));
    titleSeparatorEdit->setText(fieldSeparator(2));
    sourceSeparatorEdit->setText(fieldSeparator(3));
    anySeparatorEdit->setText(fieldSeparator(0));
    const QFont font = DisplayFont::read();
    previewEdit->setFont(font);
    exceptionPreviewEdit->setFont(font);
    // The previews come last because showPreview() begins with readFormat(), which copies the
    // widgets into the record. A widget not yet filled above would put its old value over the
    // stored one.
    setPreview();
    setPreview2();
}

// Counterpart of initializeFormat(): a field added to one needs its line in the other. Of the
// command lists it takes just entry 0, because setItem() has already stored changes to the table's
// rows.
void ListFormatDialog::readFormat()
{
    tagListFormat* f = activeFormat();
    if (!f)
        return;
    f->listTitle = listTitleEdit->text();
    f->numberFormat = takeCode(numberFormatBox, f->numberFormat);
    f->startNumber = startNumberBox->value();
    takeEntryZero(f->formatCommand, formatCommandEdit->text());
    takeEntryZero(f->jFormatCommand, jFormatCommandEdit->text());
    f->alphabetical = alphabeticalButton->isChecked();
    f->maxAuthor = maxAuthorBox->value();
    f->leadingNumber = leadingNumberBox->value();
    f->etal = etalEdit->text();
    f->jetal = jetalEdit->text();
    f->separator = separatorEdit->text();
    f->jseparator = jSeparatorEdit->text();
    f->auSeparator = checkedChoice(sameSeparatorButton, andSeparatorButton);
    f->addCommaBefore = addCommaBeforeBox->isChecked();
    f->auPunctuation = checkedChoice(punctuationAsIsButton, punctuationRemoveButton);
    f->abbreviateAuthor = abbreviateAuthorBox->isChecked();
    f->addSpaces = addSpaceBox->isChecked();
    f->familyOnly = familyOnlyBox->isChecked();
    f->exchangeNames = exchangeNamesBox->isChecked();
    f->howToExchangeNames = checkedChoice(allMemberButton, firstAuthorOnlyButton);
    f->noSpaceInName = noSpaceInNameBox->isChecked();
    f->soPunctuation = checkedChoice(noPunctuationButton, insertPunctuationButton);
    f->pageAbbreviate = pageAbbreviateBox->isChecked();
    f->useStartPageOnly = useStartPageOnlyBox->isChecked();
    f->authorUpper = authorUpperBox->isChecked();
    f->titleUpper = titleUpperBox->isChecked();
    f->sourceUpper = sourceUpperBox->isChecked();
    f->listUpper = listUppderBox->isChecked();
    f->lineFeed = !noLineFeedButton->isChecked();
    f->columnWidht = columnWidthBox->value();
    f->indentWidth = indentWidthBox->value();
    f->idOutput = idOutputBox->isChecked();
}

// Returns a pointer into the active record, not a copy, so setItem() changes the format itself.
// Which list it is depends on the button at the moment of the call.
QStringList* ListFormatDialog::shownCommands() const
{
    tagListFormat* f = activeFormat();
    if (!f)
        return nullptr;
    return alphabeticalButton->isChecked() ? &f->formatCommand : &f->jFormatCommand;
}

void ListFormatDialog::setFormatWidget(bool alphabetical)
{
    tagListFormat* f = activeFormat();
    const QStringList commands
        = f ? (alphabetical ? f->formatCommand : f->jFormatCommand) : QStringList();
    FormatTable::fill(formatWidget, dataModel, commands, 120, tr("===Standard format is used=="));
}

void ListFormatDialog::renewFormatWidget(bool alphabetical)
{
    formatWidget->clear();
    setFormatWidget(alphabetical);
}

void ListFormatDialog::setItem(QTableWidgetItem* item)
{
    if (!item || item->column() != 1 || item->row() < 1 || item->row() >= groupRows)
        return;
    QStringList* commands = shownCommands();
    if (commands && item->row() < commands->size())
        (*commands)[item->row()] = item->text();
}

void ListFormatDialog::exchangeOption(bool on)
{
    FormatTable::showExchangeOption(exchangeOptionButton, exchangeGroupBox, on);
}

void ListFormatDialog::exchangeGroup()
{
    exchangeGroupBox->show();
}

void ListFormatDialog::lineFeedSetting(bool on)
{
    columnWidthBox->setEnabled(on);
    indentWidthBox->setEnabled(on);
}

QString ListFormatDialog::constructed(const QString& command)
{
    ConstructDialog dialog(this);
    QString text = command;
    // A failed start and a cancelled dialog both give an empty string, which offer() takes as a
    // sign to leave the field alone.
    if (dialog.startConstruct(dataModel, text) != 0)
        return QString();
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.command();
}

int ListFormatDialog::groupRow() const
{
    return FormatTable::groupRow(formatWidget);
}

void ListFormatDialog::construct1()
{
    FormatTable::offer(formatCommandEdit, constructed(formatCommandEdit->text()));
}

void ListFormatDialog::construct2()
{
    FormatTable::offer(jFormatCommandEdit, constructed(jFormatCommandEdit->text()));
}

void ListFormatDialog::construct3()
{
    // The row is checked before the dialog opens, so that no command is composed without a cell to
    // go to. The stored text is the starting point, and the result returns to the list through
    // offer() and setItem().
    const int row = groupRow();
    const QStringList* commands = shownCommands();
    if (row < 0 || !commands)
        return;
    FormatTable::offer(formatWidget, row, constructed(commands->value(row)));
}

QString ListFormatDialog::example()
{
    SampleFormatDialog dialog(dataModel, activeFormat(), currentCategoryName(), this);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.formatString();
}

void ListFormatDialog::example1()
{
    FormatTable::offer(formatCommandEdit, example());
}

void ListFormatDialog::example2()
{
    FormatTable::offer(jFormatCommandEdit, example());
}

void ListFormatDialog::example3()
{
    const int row = groupRow();
    if (row >= 0)
        FormatTable::offer(formatWidget, row, example());
}

void ListFormatDialog::showPreview(int logical, QTextEdit* view)
{
    // Copying the widgets into the record first lets the preview show unsaved edits. It also makes
    // each preview a change to the shared record, which reject() undoes.
    readFormat();
    tagListFormat* f = activeFormat();
    if (!f || !dataModel)
        return;
    tagDataItems record;
    FormatTable::readPreviewRecord(dataModel, logical, &record);

    TextOutput output(dataModel, 4, nullptr);
    output.startList(f, 0, 12);
    // The engine looks the record's ID up by its logical number.
    const QString number = output.setNumberString(logical, logical - 1, 0) + QLatin1Char(' ');
    // The width makes a hanging indent. arg() fills both %1, so a number 24 pixels wide gives a
    // left margin of 24px and a first-line indent of -24px: the number starts at the edge and the
    // following lines begin 24 pixels in.
    const int width = QFontMetrics(view->font()).horizontalAdvance(number);
    const QString head
        = QStringLiteral("<div style=\"margin-left: %1px; text-indent: -%1px\">").arg(width);
    // Line and paragraph separators break the line, as on the printed page.
    view->setHtml(head + number + QStringLiteral("  ")
        + entryAsOneBlock(output.setHtmlString(&record, logical)) + QStringLiteral("</div>"));
}

void ListFormatDialog::setPreview()
{
    showPreview(previewRecord, previewEdit);
}

void ListFormatDialog::setPreview2()
{
    showPreview(exceptionRecord, exceptionPreviewEdit);
}

void ListFormatDialog::findNext()
{
    // The search starts after exceptionRecord and moves it, so repeated clicks walk on: with
    // matches at 2 and 4, record 2 leads to 4 and then back to 2. Without a hit the preview stays.
    if (FormatTable::nextOfGroup(dataModel, formatWidget, alphabeticalButton->isChecked(),
            &exceptionRecord, callerWidget))
        setPreview2();
}

void ListFormatDialog::help()
{
    // Tab 0, or -1 for no tab, opens the plain page; tab 2 opens listformatdialog-2.htm.
    const int tab = tabWidget->currentIndex();
    HelpBrowser::showPage(tab <= 0 ? QStringLiteral("listformatdialog.htm")
                                   : QStringLiteral("listformatdialog-%1.htm").arg(tab));
}

void ListFormatDialog::setFormat()
{
    // writeSettings() stores the record, not the widgets, so they are copied first. The empty file
    // name below means the settings file, even when the format was imported from another one.
    readFormat();
    // Another window's format was kept: it is shown here for the user to go on from.
    if (!writeSettings(QString(), QString())) {
        initializeFormat();
        return;
    }
    accept();
}

void ListFormatDialog::setDefault()
{
    if (tagListFormat* f = activeFormat()) {
        setDefaultFormat(f);
        initializeFormat();
    }
}

void ListFormatDialog::resetFormat()
{
    reject();
}

// Previews, table edits, defaults and imported files have by now been written into the record
// itself, so closing without OK has to undo them here. startedFormat is null when no start found a
// record.
void ListFormatDialog::reject()
{
    // The record goes back as the first start found it, loaded flag included, so a format
    // a caller read from its own file stays that format.
    if (startedFormat)
        *startedFormat = startedCopy;
    QDialog::reject();
}
