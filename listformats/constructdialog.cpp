/*
 * Turns a format command into editable rows and back into text. startConstruct parses the command
 * with the format engine, fills the three source lists and lays the parsed elements out in the
 * sequence list. Rows then come from addItem or by dragging, and each carries a mark in
 * Qt::UserRole that tells setSequence how to turn it back into an element. Both construct and
 * setFormat have the engine assess those elements before they read the rebuilt command from it.
 * The order of rows in the source lists matters, because showSequence uses element values as row
 * numbers.
 */
#include "constructdialog.h"

#include "datamodel.h"
#include "helpbrowser.h"
#include "messages.h"

#include <QKeyEvent>
#include <limits>

namespace
{

// Gives the part of a list row before its first tab, so "D\tDate" yields "D"; a row without a tab
// comes back whole.
QString token(const QString& row)
{
    const int tab = row.indexOf(QLatin1Char('\t'));
    return tab < 0 ? row : row.left(tab);
}

} // namespace

ConstructDialog::ConstructDialog(QWidget* parent)
    : QDialog(parent)
    , callerWidget(parent)
{
    setupUi(this);
    // A long command must not be cut to the line edit's default limit.
    commandEdit->setMaxLength(std::numeric_limits<int>::max());
    itemWidget->startCustomListWidget(true);
    symbolWidget->startCustomListWidget(true);
    tagWidget->startCustomListWidget(true);
    sequenceWidget->startCustomListWidget(false);
    // currentChanged fires only when the tab changes, so the state for the first tab is set by
    // hand and must agree with case 0 of currentTab.
    currentKind = 0;
    currentList = itemWidget;

    connect(formatTab, &QTabWidget::currentChanged, this, &ConstructDialog::currentTab);
    connect(addButton, &QAbstractButton::clicked, this, &ConstructDialog::addItem);
    connect(removeButton, &QAbstractButton::clicked, this, &ConstructDialog::removeItem);
    connect(constructButton, &QAbstractButton::clicked, this, &ConstructDialog::construct);
    connect(okButton, &QAbstractButton::clicked, this, &ConstructDialog::setFormat);
    connect(cancelButton, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QAbstractButton::clicked, this, &ConstructDialog::help);
    // A row dragged in from a source list arrives as bare text; it takes its list's mark.
    connect(sequenceWidget->model(), &QAbstractItemModel::rowsInserted, this,
        [this](const QModelIndex&, int first, int last) { markDroppedRows(first, last); });
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

ConstructDialog::~ConstructDialog()
{
    // The dialog owns the engine through a plain pointer; deleting null is harmless when
    // startConstruct never ran.
    delete formatEngine;
}

// Replaces the rows and makes the first one current, so that addItem has a row to take before the
// user has clicked any. An empty list is left without a current row.
void ConstructDialog::fillList(QListWidget* list, const QStringList& rows)
{
    list->clear();
    list->addItems(rows);
    if (list->count() > 0)
        list->setCurrentRow(0);
}

// The command must pass both the parser and the checker before any list is filled, and the lists
// must be filled before showSequence, which copies its row texts from them.
int ConstructDialog::startConstruct(DataModel* model, QString& command)
{
    dataModel = model;
    delete formatEngine;
    formatEngine = new FormatString(model);
    commandString = command;
    commandEdit->setText(command);
    startingCommand = command;

    int status = 0;
    const QVector<tagFormatSequence> elements = formatEngine->analyze(commandString, &status);
    if (status != 0 || formatEngine->assess(elements) != 0)
        return -1;

    const QChar tab = QLatin1Char('\t');
    // Row numbers here equal item numbers: row 0 is the date, and the loop starts at 1 to leave
    // the model's own entry 0 out. Without a model only the date, "%" and "#" are listed.
    QStringList items { QStringLiteral("D") + tab + tr("Date") };
    const int count = model ? model->totalItemNumber() : 0;
    for (int item = 1; item < count; ++item)
        items << QString(model->itemHeaderChar(item)) + tab + model->itemHeader(item);
    // These two must stay last, in this order, because showSequence finds them by counting back
    // from the end. With 20 model items they land in rows 20 and 21 of 22.
    items << QStringLiteral("%") + tab + tr("Number") << QStringLiteral("#") + tab + tr("ID");
    fillList(itemWidget, items);
    fillList(tagWidget,
        { QStringLiteral("<br>") + tab + tr("line break"),
            QStringLiteral("<b>") + tab + tr("bold start"),
            QStringLiteral("<i>") + tab + tr("italic start"),
            QStringLiteral("<u>") + tab + tr("underline start"),
            QStringLiteral("<sup>") + tab + tr("superscript start"),
            QStringLiteral("<sub>") + tab + tr("subscript start"),
            QStringLiteral("</b>") + tab + tr("bold end"),
            QStringLiteral("</i>") + tab + tr("italic end"),
            QStringLiteral("</u>") + tab + tr("underline end"),
            QStringLiteral("</sup>") + tab + tr("superscript end"),
            QStringLiteral("</sub>") + tab + tr("subscript end") });
    // The rows must keep the engine's order, since a symbol element's value is used as its row
    // number.
    fillList(symbolWidget, formatEngine->symbols());
    sequenceWidget->setCurrentRow(0);
    showSequence(elements);
    // The rows hold the lists' own spelling ("<b>" for "<B>"); this is what an untouched
    // sequence gives.
    formatEngine->assess(setSequence());
    startingBuilt = formatEngine->command();
    return 0;
}

void ConstructDialog::appendRow(const QString& text, int mark)
{
    auto* row = new QListWidgetItem(text);
    // The mark has to be set before the row is added: adding it fires rowsInserted, and
    // markDroppedRows would otherwise see an unmarked row and work out a mark from its text.
    row->setData(Qt::UserRole, mark);
    sequenceWidget->addItem(row);
}

// Shows each parsed element as the matching source row, description included. QListWidget::item
// gives null for a row out of range, and the element's own text is shown then.
void ConstructDialog::showSequence(const QVector<tagFormatSequence>& elements)
{
    const int items = itemWidget->count();
    sequenceWidget->setUpdatesEnabled(false);
    for (const tagFormatSequence& e : elements) {
        QListWidgetItem* source = nullptr;
        switch (e.type) {
        case 0: {
            int row = e.value;
            if (e.text == QLatin1String("#"))
                row = items - 1;
            else if (e.text == QLatin1String("%"))
                row = items - 2;
            source = itemWidget->item(row);
            appendRow(source ? source->text() : e.text, ItemMark);
            break;
        }
        case 1:
            source = symbolWidget->item(e.value);
            appendRow(source ? source->text() : e.text, SymbolMark);
            break;
        case 2:
            // Tag values below 128 are row numbers as they stand, so 1 is "<b>" in row 1. End tags
            // lie from 129 up and follow the six rows before them: 129 - 123 = 6 is "</b>", and
            // 133 gives row 10, "</sub>". Reordering the tag list breaks this.
            source = tagWidget->item(e.value < TagMark ? e.value : e.value - 123);
            // The tag's value is kept in the mark itself: 129 for "</b>" is stored as 257, and
            // setSequence takes the 128 off again.
            appendRow(source ? source->text() : e.text, TagMark + e.value);
            break;
        default:
            // The checker keeps a literal's braces, so an unchanged sequence rebuilds the
            // starting command exactly.
            appendRow(e.text, LiteralMark);
            break;
        }
    }
    sequenceWidget->setUpdatesEnabled(true);
}

// The reverse of showSequence: it builds the elements from the marks and row texts as they stand
// now, in list order.
QVector<tagFormatSequence> ConstructDialog::setSequence() const
{
    QVector<tagFormatSequence> elements;
    elements.reserve(sequenceWidget->count());
    for (int i = 0; i < sequenceWidget->count(); ++i) {
        const QListWidgetItem* row = sequenceWidget->item(i);
        const int mark = row->data(Qt::UserRole).toInt();
        // A literal row is its text whole, tabs and all; the other rows carry a description
        // after a tab.
        const QString text = mark == LiteralMark ? row->text() : token(row->text());
        tagFormatSequence e;
        e.text = text;
        const QChar first = text.isEmpty() ? QChar() : text.at(0);
        // The item, symbol and literal marks are 0, 1 and 3, all below 128, so this test alone
        // tells tag rows from the rest.
        if (mark >= TagMark) {
            e.type = 2;
            e.value = mark - TagMark;
        } else {
            // Below TagMark the mark is the element type itself. Item and symbol values are looked
            // up again from the first character; a literal needs no lookup.
            e.type = mark;
            if (mark == ItemMark)
                e.value = formatEngine->isFormatItem(first);
            else if (mark == SymbolMark)
                e.value = formatEngine->isFormatSymbol(first);
        }
        elements << e;
    }
    return elements;
}

// Finds a dropped row's mark by looking for its whole text, description included, in the symbol
// list and then the tag list. Text found in neither counts as an item.
int ConstructDialog::sourceMark(const QString& text) const
{
    auto holds = [&text](const QListWidget* list) {
        return !list->findItems(text, Qt::MatchExactly).isEmpty();
    };
    if (holds(symbolWidget))
        return SymbolMark;
    if (holds(tagWidget)) {
        QString tag = token(text);
        return TagMark + formatEngine->getTag(tag);
    }
    return ItemMark;
}

void ConstructDialog::markDroppedRows(int first, int last)
{
    // sourceMark asks the engine for tag codes, so nothing can be marked before startConstruct has
    // made one.
    if (!formatEngine)
        return;
    for (int i = first; i <= last; ++i) {
        QListWidgetItem* row = sequenceWidget->item(i);
        // Only rows without a mark are touched; those from appendRow already have theirs, and a
        // literal must not be taken for an item.
        if (row && !row->data(Qt::UserRole).isValid())
            row->setData(Qt::UserRole, sourceMark(row->text()));
    }
}

void ConstructDialog::currentTab(int index)
{
    currentKind = index;
    switch (index) {
    case 0:
        currentList = itemWidget;
        break;
    case 1:
        currentList = symbolWidget;
        break;
    case 2:
        currentList = tagWidget;
        break;
    default:
        // On any other tab there is no source list; addItem takes the null as the sign to read the
        // typed literal instead.
        currentList = nullptr;
        break;
    }
}

// Appends the current source row, or the typed literal, to the end of the sequence. Without a
// current row in the list it does nothing.
void ConstructDialog::addItem()
{
    QString text;
    int mark = LiteralMark;
    if (currentList) {
        const QListWidgetItem* current = currentList->currentItem();
        if (!current)
            return;
        text = current->text();
        if (currentKind == 0) {
            mark = ItemMark;
        } else if (currentKind == 1) {
            mark = SymbolMark;
        } else {
            QString tag = token(text);
            mark = TagMark + (formatEngine ? formatEngine->getTag(tag) : 0);
        }
    } else {
        const QString literal = stringEdit->toPlainText();
        // An empty literal would add nothing to the command: no row is made for it.
        if (literal.isEmpty())
            return;
        // A "}" would end the braces early: the rest would be read as items and symbols.
        if (literal.contains(QLatin1Char('}'))) {
            Messages::warning(this, tr("Constructing format string"),
                tr("Symbols <, >, {, }, , @, #, and % are not usable in format command."));
            return;
        }
        // The braces become part of the row's text, so "abc" is kept as "{abc}" and setSequence
        // passes it on unchanged. The input is cleared only now, so a refused literal stays there
        // to be corrected.
        text = QLatin1Char('{') + literal + QLatin1Char('}');
        stringEdit->clear();
    }
    appendRow(text, mark);
    sequenceWidget->setCurrentRow(sequenceWidget->count() - 1);
}

// takeItem hands the row over to the caller, which must delete it.
void ConstructDialog::removeItem()
{
    QListWidgetItem* current = sequenceWidget->currentItem();
    if (current)
        delete sequenceWidget->takeItem(sequenceWidget->row(current));
}

// Writes the rebuilt command into the line edit without closing the dialog. A sequence the checker
// faults leaves the text there as it was.
void ConstructDialog::construct()
{
    if (formatEngine && formatEngine->assess(setSequence()) == 0)
        commandEdit->setText(formatEngine->command());
}

// Text in the line edit that differs from the starting command is taken without a question. If the
// text is unchanged but the rows are not, the user decides: OK keeps the starting command, any
// other answer takes the one built from the rows.
void ConstructDialog::setFormat()
{
    if (!formatEngine) {
        reject();
        return;
    }
    // A faulty sequence keeps the dialog open: the checker has said why, and the work is
    // still there to mend.
    if (formatEngine->assess(setSequence()) != 0)
        return;
    const QString built = formatEngine->command();
    commandString = commandEdit->text();
    // The sequence counts as changed against what the starting command itself rebuilds
    // to, so a command written in lower case or with "\n" raises no question untouched.
    if (commandString == startingCommand && built != startingBuilt) {
        const QMessageBox::StandardButton answer
            = Messages::question(callerWidget, tr("Constructing format string"),
                tr("Format sequence has been changed.  Discard the change?"));
        if (answer != QMessageBox::Ok)
            commandString = built;
    }
    accept();
}

void ConstructDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("constructdialog.htm"));
}

void ConstructDialog::keyPressEvent(QKeyEvent* event)
{
    // Qt passes a key on to the dialog only when the focused child has not taken it, so Delete
    // pressed while typing in a text field edits that text and removes no row.
    if (event->key() == Qt::Key_Delete) {
        removeItem();
        return;
    }
    QDialog::keyPressEvent(event);
}
