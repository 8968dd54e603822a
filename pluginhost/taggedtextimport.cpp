/*
 * Reads records from tagged text, a file or the clipboard, following the reading format chosen in
 * the settings of the tagged text dialog. startImport() checks the source and the separator
 * pattern, opens the line reader and returns the first record; each readFile() call goes on from
 * there to the next blank line. For every line getType() finds the item, reformText() adapts the
 * data and setText() stores it, with journal, volume, issue and pages kept aside. save() joins
 * those into the source item and clears them for the next record.
 */
#include "taggedtextimport.h"

#include "characters.h"
#include "dataitems.h"
#include "datamodel.h"
#include "dictionary.h"
#include "identifiers.h"
#include "linereader.h"
#include "names.h"
#include "sourceparser.h"
#include "taggedtextdialog.h"
#include "texttags.h"
#include "today.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

namespace
{
// Numbers up to 17 are items of the record, while slots 18 to 22 are parts of the source that
// setText() keeps in members of their own. Tag slots are searched from 1, which leaves 0 free to
// mean "no item".
enum {
    DateItem = 0,
    AuthorItem = 1,
    SourceItem = 3,
    YearItem = 4,
    UidItem = 12,
    JournalSlot = 18,
    VolumeSlot = 19,
    IssueSlot = 20,
    FirstPageSlot = 21,
    LastPageSlot = 22,
    LastTagSlot = 24
};

// The longest a source part may grow; the whole source keeps less.
const int SourcePartLength = 400;

// Only space and tab count; a no-break space is taken as text.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Gives the text's size when only blanks are left, so that mid() and remove() at that place yield
// an empty text.
int skipBlanks(const QString& text, int from)
{
    while (from < text.size() && isBlank(text.at(from)))
        ++from;
    return from;
}

// An item holds no more than the store keeps of it, however many lines continue it.
int capacityOf(int item)
{
    static const QList<int> lengths = maxItemLengths();
    return item >= 0 && item < lengths.size() ? lengths.at(item) + ItemTagSlack : SourcePartLength;
}

void appendCapped(QString& target, const QString& text, int capacity)
{
    // Needed as well as the cut below: left() with a negative count returns the whole text, so a
    // target already over its capacity would grow further.
    if (target.size() >= capacity)
        return;
    // With 395 characters held and a capacity of 400, only the first 5 of the new text are added.
    target += text.left(capacity - target.size());
}
} // namespace

TaggedTextImport::TaggedTextImport(DataModel* model, QWidget* parent)
    : model(model)
    , readingMethod(TaggedTextDialog::format(QString()))
{
    Q_UNUSED(parent);
}

TaggedTextImport::~TaggedTextImport()
{
    // The reader works on the file, so it goes first.
    stream.reset();
    file.reset();
    dictionary.reset();
}

int TaggedTextImport::startImport(QString& fileName, tagDataItems* items, int codecIndex)
{
    // An open stream marks a run as begun, and an object serves one run. A start that failed
    // leaves no stream behind.
    if (stream)
        return -1;
    if (!fileName.isEmpty()) {
        file = std::make_unique<QFile>(fileName);
        if (!QFileInfo(fileName).isFile() || !file->open(QIODevice::ReadOnly)) {
            file.reset();
            notStarted = OpenFailed;
            return -1;
        }
        if (!checkCode(file.get(), codecIndex)) {
            file.reset();
            notStarted = codeFailure();
            return -1;
        }
    }
    // The separator is compiled once for the run; a pattern that cannot be used is
    // reported before anything is read.
    matcher = SeparatorMatcher(readingMethod->dataSeparator);
    // An empty separator is allowed: getType() then takes the data straight after the tag.
    if (!matcher.isEmpty() && !matcher.isValid()) {
        notStarted = BadPattern;
        detail = matcher.errorString();
        return -1;
    }
    // The stream is made only after every check has passed, because readFile() takes its presence
    // as leave to read.
    if (file) {
        stream = checkedReader(file.get());
    } else {
        const QClipboard* clipboard = QGuiApplication::clipboard();
        // Kept in a member because the reader is given its address and goes on using it in later
        // readFile() calls.
        clipboardText = clipboard ? clipboard->text() : QString();
        stream = std::make_unique<LineReader>(&clipboardText);
    }
    if (readingMethod->journalShorten) {
        dictionary = std::make_unique<Dictionary>();
        // A dictionary without a usable index is no failure: save() then leaves journal names as
        // they were read.
        if (!dictionary->prepareIndex())
            dictionary.reset();
    }
    // Indexed by item number, 0 to 17: what setText() puts between two pieces of one item. Two
    // author lines "Tolvan J" and "Doe A" become "Tolvan J, Doe A". Numbers beyond the list get an
    // empty text from value().
    separators = { QString(), QStringLiteral(", "), QStringLiteral(" "), QStringLiteral(" "),
        QString(), QStringLiteral(", "), QStringLiteral(" "), QString(), QString(), QString(),
        QStringLiteral(" "), QString(), QStringLiteral(" "), QString(), QString(), QString(),
        QString(), QString() };
    return readFile(items);
}

// Collects lines into the buffer until a record is complete. The buffer must come in empty, since
// setText() appends to what it finds; a record that is not taken is cleared here and reading goes
// on.
int TaggedTextImport::readFile(tagDataItems* items)
{
    if (!stream)
        return -1;
    auto clear = [this, items]() {
        if (model)
            model->clearItems(items, 0);
        else
            *items = tagDataItems();
    };
    bool marked = false;
    QString line;
    QString data;
    while (stream->readLine(&line)) {
        // A star on one line marks the whole record. It is cut off so that the tag stands at the
        // start again for getType().
        if (line.startsWith(u'*')) {
            line.remove(0, 1);
            marked = true;
        }
        if (inRecord && line.isEmpty()) {
            inRecord = false;
            currentItem = 0;
            // With dataExtraction set only marked records are handed over. save() is called for
            // the others too, as it also clears the source parts, which would otherwise run into
            // the next record.
            if (save(items, marked || !readingMethod->dataExtraction))
                return ImportRecord;
            clear();
            marked = false;
            continue;
        }
        const int type = getType(line, data, currentItem);
        if (!inRecord) {
            // Lines ahead of the first known tag, such as a heading, are passed over.
            if (type <= 0)
                continue;
            inRecord = true;
        }
        if (type == 0) {
            // Forgetting the item makes the indented lines below an unknown tag drop out, instead
            // of being added to the item before it.
            currentItem = 0;
            continue;
        }
        if (type == ContinuationLine) {
            if (currentItem == 0)
                continue;
        } else {
            currentItem = type;
        }
        setText(reformText(data, currentItem), items, currentItem);
    }
    // The last record may end with the input and no blank line; without a stored item there is
    // nothing left to hand over.
    if (items->modifiedItems == 0)
        return ImportEnd;
    if (save(items, marked || !readingMethod->dataExtraction))
        return ImportRecord | ImportEnd;
    clear();
    return ImportEnd;
}

// Returns the slot whose tag opens the line, ContinuationLine for an indented line below a known
// item, or 0 for a line to ignore; data is filled only for the first two.
int TaggedTextImport::getType(const QString& line, QString& data, int current) const
{
    data.clear();
    // The first neglectSpace columns are dropped: with 2, "xxAU - Doe" is read as "AU - Doe". A
    // line with nothing beyond them is ignored.
    const int cut = readingMethod->neglectSpace > 0 ? readingMethod->neglectSpace : 0;
    if (cut >= line.size())
        return 0;
    const QString rest = cut > 0 ? line.mid(cut) : line;
    if (isBlank(rest.at(0))) {
        if (current <= 0)
            return 0;
        data = rest.mid(skipBlanks(rest, 1));
        return ContinuationLine;
    }
    int start = 0;
    if (rest.at(0) == u'*') {
        if (!readingMethod->dataExtraction)
            return 0;
        start = 1;
    }
    for (int slot = 1; slot <= LastTagSlot; ++slot) {
        const QString& tag = readingMethod->tag[slot];
        if (tag.isEmpty() || !QStringView(rest).mid(start).startsWith(tag))
            continue;
        QString remainder = rest.mid(start + tag.size());
        // The tag is the line's whole tag field: "AU" is not the tag of "AUID- ORCID: …".
        if (!matcher.isEmpty()) {
            int begin = 0;
            const int end = matcher.matchEnd(remainder, 0, &begin);
            if (end < 0)
                return 0;
            // For tag "AU" and separator "-", the line "AUID- x" leaves "ID- x": the separator
            // begins at 2 but text already at 0, so another tag is tried. "AU  - x" leaves "  -
            // x", where both are 2, and the tag holds.
            if (skipBlanks(remainder, 0) < begin)
                continue;
            remainder.remove(0, end);
        }
        remainder.remove(0, skipBlanks(remainder, 0));
        // A tag without data counts as no item, so indented lines below it are ignored as well.
        if (remainder.isEmpty())
            return 0;
        data = remainder;
        return slot;
    }
    return 0;
}

void TaggedTextImport::setText(const QString& text, tagDataItems* items, int item)
{
    if (text.isEmpty() || item < 0 || item >= ItemCount)
        return;
    switch (item) {
    case YearItem:
        // Keeps the year alone from a fuller date: "2003 May" gives "2003".
        items->item[YearItem] = text.left(4);
        items->modifiedItems |= 1 << YearItem;
        return;
    case JournalSlot:
        journal = text.left(SourcePartLength);
        return;
    case VolumeSlot:
        volume = text.left(SourcePartLength);
        return;
    case IssueSlot:
        issue = text.left(SourcePartLength);
        return;
    case FirstPageSlot:
        firstPage = text.left(SourcePartLength);
        return;
    case LastPageSlot:
        lastPage = text.left(SourcePartLength);
        return;
    default:
        break;
    }
    // The separator goes only between pieces, and its length counts towards the capacity. The
    // first piece sets the item's bit in modifiedItems, by which save() knows that the record
    // holds something.
    QString& target = items->item[item];
    if (!target.isEmpty())
        appendCapped(target, separators.value(item), capacityOf(item));
    else if (item < StoredItemCount)
        items->modifiedItems |= 1 << item;
    appendCapped(target, text, capacityOf(item));
}

QString TaggedTextImport::reformText(const QString& text, int item) const
{
    if (item == AuthorItem)
        return setAuthor(text);
    if (item == UidItem && !readingMethod->removeInUID.isEmpty()) {
        QString uid = text;
        return uid.remove(readingMethod->removeInUID, Qt::CaseSensitive);
    }
    return text;
}

// Splits the text into names, rebuilds each as family name and given names, and joins them with
// the separator setText() puts between author lines, so both layouts give the same list.
QString TaggedTextImport::setAuthor(const QString& text) const
{
    if (text.isEmpty())
        return QString();
    const QChar mark = DataModel::alphabetical();
    QChar delimiter;
    if (readingMethod->authorInOneLine) {
        delimiter = getDelimiter(text, AuthorItem, mark);
    } else {
        delimiter = countSeparator(text);
        // One name a line: a single comma after the family name ("Tolvan, Jarvel D")
        // belongs to that name.
        if (delimiter == u',' && getDelimiter(text, AuthorItem, mark) == u';')
            delimiter = QChar();
    }
    // A null delimiter means that the text is one name and must not be split.
    const QStringList names = delimiter.isNull()
        ? QStringList { text }
        : splitText(text, delimiter, QLatin1Char('"'), QLatin1Char('"'), false);
    const bool plain = readingMethod->removePunctuation;
    QStringList converted;
    for (const QString& name : names) {
        const tagNames parts = setName(name, false, plain ? 1 : 0);
        const QString nameSeparator
            = plain || !parts.commaAfterFamily ? QStringLiteral(" ") : QStringLiteral(", ");
        QString given;
        if (readingMethod->changeAuthorName)
            given = parts.fullGiven;
        else if (parts.given2.isEmpty())
            given = parts.given1;
        else
            given = parts.given1 + QLatin1Char(' ') + parts.given2;
        QString one = given.isEmpty() ? parts.family : parts.family + nameSeparator + given;
        if (plain)
            one = removeCommaPeriod(one);
        one = one.trimmed();
        // Names that come out empty are left out, or the joined list would show two separators in
        // a row.
        if (!one.isEmpty())
            converted << one;
    }
    return converted.join(separators.value(AuthorItem));
}

QChar TaggedTextImport::countSeparator(const QString& text)
{
    // A semicolon wins over a comma, since commas may then stand inside the names. The search
    // starts at 1, so one that only opens the text separates nothing.
    if (text.indexOf(u';', 1) > 0)
        return QLatin1Char(';');
    if (text.contains(u','))
        return QLatin1Char(',');
    return QChar();
}

// Finishes the record in a fixed order: the journal name is shortened before setSource() uses it,
// and the parts are cleared only after that.
int TaggedTextImport::save(tagDataItems* items, bool take)
{
    if (!journal.isEmpty() && dictionary) {
        const QString shortName = dictionary->findDic(journal, false);
        if (!shortName.isEmpty())
            journal = shortName;
    }
    items->item[DateItem] = Today::date().toString(QStringLiteral("yy/MM/dd"));
    setSource(items);
    trimStoredItems(items);
    journal.clear();
    volume.clear();
    issue.clear();
    firstPage.clear();
    lastPage.clear();
    // The date and the source built above set no bit themselves, so a record with nothing else is
    // not taken.
    return take && items->modifiedItems > 0 ? 1 : 0;
}

// Journal "J Test", volume 12, issue 3 and pages 45 and 50 give "J Test 12(3):" and then what
// setPageString() makes of "45-50". Missing parts take their punctuation with them, and with no
// parts at all the source item stays as it was.
void TaggedTextImport::setSource(tagDataItems* items)
{
    QString pages;
    // A last page without a first one is ignored.
    if (!firstPage.isEmpty()) {
        pages = firstPage;
        if (!lastPage.isEmpty())
            pages += QLatin1Char('-') + lastPage;
        pages = setPageString(pages);
    }
    QString source = journal;
    if (!volume.isEmpty()) {
        if (!source.isEmpty())
            source += QLatin1Char(' ');
        source += volume;
    }
    if (!issue.isEmpty())
        source += QLatin1Char('(') + issue + QLatin1Char(')');
    if (!pages.isEmpty())
        source += QLatin1Char(':') + pages;
    // Its parts, each within their own length, may together pass what the store keeps.
    if (!source.isEmpty())
        items->item[SourceItem] = source.left(capacityOf(SourceItem));
}

// Gives -1 for clipboard text and before a run has begun.
int TaggedTextImport::codeUsed()
{
    return stream && file ? stream->codeUsed() : -1;
}
