#include "pubmedreader.h"

#include "dataitems.h"
#include "identifiers.h"
#include "importhelpers.h"
#include "names.h"
#include "texttags.h"
#include "today.h"

#include <algorithm>
#include <cstring>

namespace
{
// Position of a tag in the table: the item it fills, or one of the source pieces.
enum {
    AuthorTag = 1,
    TitleTag = 2,
    SourceTag = 3,
    DateTag = 4,
    MeSHTag = 5,
    AbstractTag = 6,
    AffiliationTag = 10,
    PMIDTag = 12,
    JournalTag = 18,
    VolumeTag = 19,
    IssueTag = 20,
    PagesTag = 21,
    ArticleIdTag = 22,
    FullAuthorTag = 23,
    // Book records (NCBI Bookshelf) and the location identifier, beyond the item tags.
    BookTitleTag = 24,
    PublisherTag = 25,
    EditorTag = 26,
    FullEditorTag = 27,
    LocationIdTag = 28
};

const int TagLength = 5;

// A line of blanks ends a record like an empty one; most lines show at once that they
// are not one.
bool isBlank(const QString& line)
{
    // Lines rarely end in blanks, and continuation lines begin with them.
    if (!line.isEmpty() && !line.back().isSpace())
        return false;
    for (const QChar c : line) {
        if (!c.isSpace())
            return false;
    }
    return true;
}
// Sets to to text in to's own storage: a share of the field's text would cost the field
// its storage at the next tag.
void assignText(QString& to, QStringView text)
{
    to.resize(text.size());
    std::copy(text.begin(), text.end(), to.data());
}
} // namespace

PubMedReader::PubMedReader()
{
    // Longest text kept for a source piece or a name; the items keep their store capacity.
    const QList<int> lengths = maxItemLengths();
    for (int i = 0; i < TagCount; ++i)
        capacities[i] = i < lengths.size() ? lengths.at(i) + ItemTagSlack : PieceCapacity;
    capacities[BookTitleTag] = capacities[TitleTag];
    capacities[PublisherTag] = capacities[SourceTag];
    capacities[EditorTag] = capacities[FullEditorTag] = capacities[AuthorTag];
    capacities[LocationIdTag] = PieceCapacity;
    importSetup();
}

void PubMedReader::setOptionBits(int optionBits)
{
    bits = optionBits;
    names.spaces = bits & SpacesInInitials;
    names.periods = bits & PeriodsInInitials;
    names.convert = bits & ConvertToInitials;
    for (ImportNames::NameNormalizer* editorNames : { &editors, &fullEditors }) {
        editorNames->spaces = names.spaces;
        editorNames->periods = names.periods;
        editorNames->convert = names.convert;
    }
}

void PubMedReader::setFieldSeparators(const QStringList& separators)
{
    if (!separators.isEmpty())
        editorMark = QStringLiteral("<br>") + separators.at(0) + QLatin1Char(' ');
}

void PubMedReader::setMessageHandler(PluginFrame::MessageHandler handler)
{
    messageHandler = std::move(handler);
}

QString PubMedReader::summaryTitle()
{
    return QStringLiteral("File format error for import");
}

QString PubMedReader::summaryText()
{
    return QStringLiteral("Reading Summary instead of MEDLINE format.  Impossible to import.\n"
                          "Read HELP for further information.");
}

void PubMedReader::importSetup()
{
    lineCount = 0;
    line2.clear();
    tags = QStringList(TagCount);
    tags[AuthorTag] = QStringLiteral("AU  -");
    tags[TitleTag] = QStringLiteral("TI  -");
    tags[SourceTag] = QStringLiteral("SO  -");
    tags[DateTag] = QStringLiteral("DP  -");
    tags[MeSHTag] = QStringLiteral("MH  -");
    tags[AbstractTag] = QStringLiteral("AB  -");
    tags[AffiliationTag] = QStringLiteral("AD  -");
    tags[PMIDTag] = QStringLiteral("PMID-");
    tags[JournalTag] = QStringLiteral("TA  -");
    tags[VolumeTag] = QStringLiteral("VI  -");
    tags[IssueTag] = QStringLiteral("IP  -");
    tags[PagesTag] = QStringLiteral("PG  -");
    tags[ArticleIdTag] = QStringLiteral("AID -");
    tags[FullAuthorTag] = QStringLiteral("FAU -");
    tags[BookTitleTag] = QStringLiteral("BTI -");
    tags[PublisherTag] = QStringLiteral("PB  -");
    tags[EditorTag] = QStringLiteral("ED  -");
    tags[FullEditorTag] = QStringLiteral("FED -");
    tags[LocationIdTag] = QStringLiteral("LID -");
    // Grouped by first character, in table order within each group.
    tagKeyCount = 0;
    std::fill(std::begin(firstKeys), std::end(firstKeys), 0);
    std::fill(std::begin(keyCounts), std::end(keyCounts), 0);
    for (int first = 0; first < 128; ++first) {
        firstKeys[first] = quint8(tagKeyCount);
        for (int i = 1; i < tags.size() && i < TagCount; ++i) {
            const QString& tag = tags.at(i);
            if (tag.size() != TagLength || tag.at(0).unicode() != first)
                continue;
            TagKey& key = tagKeys[tagKeyCount++];
            std::memcpy(&key.head, tag.constData(), sizeof(key.head));
            key.fifth = tag.at(4).unicode();
            key.position = i;
            ++keyCounts[first];
        }
    }
    joiners = QStringList(19);
    joiners[1] = joiners[5] = QStringLiteral(", ");
    joiners[2] = joiners[3] = joiners[6] = joiners[10] = joiners[12] = QStringLiteral(" ");
    joiners[18] = QStringLiteral("; ");
    // A run that stopped in the middle of a record leaves nothing for the next one.
    inside = false;
    hasPmid = false;
    current = 0;
    fieldPosition = 0;
    fieldText.clear();
    clearRecord();
}

int PubMedReader::getType1(const QString& line) const
{
    if (line.size() <= 4)
        return OtherLine;
    if (line.at(0) == QLatin1Char(' ')) {
        for (int i = 0; i < TagLength; ++i) {
            if (line.at(i) != QLatin1Char(' '))
                return OtherLine;
        }
        return current > 0 ? ContinuationLine : OtherLine;
    }
    // Four characters as one number, among the tags of the same first character: every
    // line passes here, and most match no tag.
    const char16_t first = line.at(0).unicode();
    if (first >= 128)
        return OtherLine;
    quint64 head;
    std::memcpy(&head, line.constData(), sizeof(head));
    const char16_t fifth = line.constData()[4].unicode();
    const int end = firstKeys[first] + keyCounts[first];
    for (int k = firstKeys[first]; k < end; ++k) {
        if (tagKeys[k].head == head && tagKeys[k].fifth == fifth)
            return tagKeys[k].position;
    }
    return OtherLine;
}

int PubMedReader::importText(QString& line, tagDataItems* record)
{
    ++lineCount;
    if (lineCount == 2)
        line2 = line.left(3);
    if (lineCount == 4 && line2.startsWith(QLatin1String("1: "))) {
        if (messageHandler)
            messageHandler(summaryTitle(), summaryText());
        return -1;
    }
    // A line of blanks ends a record like an empty one.
    const bool blank = isBlank(line);
    const int kind = blank ? OtherLine : getType1(line);
    if (!inside) {
        if (kind <= 0)
            return 0;
        inside = true;
    } else if (blank) {
        flushField(record);
        inside = false;
        hasPmid = false;
        current = 0;
        return save(record);
    }
    // A second PMID line in a record starts the next one: the empty line between them was
    // lost (a cut or joined file), and the two works stay apart.
    int answer = 0;
    if (kind == PMIDTag) {
        if (hasPmid) {
            flushField(record);
            current = 0;
            answer = save(record);
        }
        hasPmid = true;
    }
    if (kind == OtherLine) {
        flushField(record);
        current = 0;
        return 0;
    }
    if (kind == ContinuationLine) {
        if (fieldPosition > 0) {
            // Appended from the line itself, as appendCapped would, without a copy of it.
            const QStringView text = QStringView(line).trimmed();
            const int cap = capacity(fieldPosition);
            if (!text.isEmpty() && fieldText.size() < cap) {
                fieldText += QLatin1Char(' ');
                fieldText += text.left(cap - fieldText.size());
                if (fieldText.size() > cap)
                    fieldText.truncate(cap);
            }
        }
        return 0;
    }
    flushField(record);
    current = kind;
    int start = TagLength;
    while (start < line.size()
        && (line.at(start) == QLatin1Char(' ') || line.at(start) == QLatin1Char('-')))
        ++start;
    // A tag whose option is off is still a tag, but its text and continuations go.
    static const struct {
        int position;
        int option;
    } gated[] = { { MeSHTag, MeSHKeywords }, { AffiliationTag, InstitutionToMemo },
        { PMIDTag, PMIDToUID }, { IssueTag, IssueInParentheses }, { ArticleIdTag, ImportDOI },
        { FullAuthorTag, FullNames }, { LocationIdTag, ImportDOI }, { FullEditorTag, FullNames } };
    fieldPosition = kind;
    for (const auto& gate : gated) {
        if (gate.position == kind && !(bits & gate.option))
            fieldPosition = 0;
    }
    // Into the field's own storage, which a field of names or text leaves as it was.
    const QStringView text = fieldPosition > 0
        ? QStringView(line).mid(start, capacity(kind)).trimmed()
        : QStringView();
    fieldText.resize(text.size());
    std::copy(text.begin(), text.end(), fieldText.data());
    return answer;
}

void PubMedReader::flushField(tagDataItems* record)
{
    const int position = fieldPosition;
    fieldPosition = 0;
    if (position <= 0)
        return;
    // The text stays until the next tag replaces it: no line reaches it before.
    if (!fieldText.isEmpty())
        setString(position, fieldText, record);
}

void PubMedReader::setString(int position, QString& text, tagDataItems* record)
{
    switch (position) {
    case AuthorTag:
        names.setAuthor(record, text, capacity(1));
        break;
    case SourceTag:
        record->item[3] = QStringView(text).left(capacity(3)).toString();
        record->modifiedItems |= 1 << 3;
        break;
    case DateTag:
        record->item[4] = text.left(4);
        record->modifiedItems |= 1 << 4;
        break;
    case MeSHTag:
        setKeywords(text);
        break;
    case TitleTag:
    case AbstractTag:
    case AffiliationTag:
    case PMIDTag: {
        // Copied out of the field's storage, which goes on to the next field.
        QString& item = record->item[position];
        if (item.isEmpty()) {
            item = QStringView(text).left(capacity(position)).toString();
            record->modifiedItems |= 1 << position;
        } else {
            ImportNames::appendCapped(
                item, QStringView(joiners.at(position)), QStringView(text), capacity(position));
        }
        break;
    }
    case JournalTag:
        assignText(journal, text);
        break;
    case VolumeTag:
        assignText(volume, text);
        break;
    case IssueTag:
        assignText(issue, text);
        break;
    case PagesTag:
        assignText(pages, text);
        break;
    case ArticleIdTag:
    case LocationIdTag:
        setDOI(text);
        break;
    case FullAuthorTag:
        names.setFullName(text, capacity(1));
        break;
    case BookTitleTag:
        assignText(bookTitle, QStringView(text).left(capacity(position)));
        break;
    case PublisherTag:
        assignText(publisher, QStringView(text).left(capacity(position)));
        break;
    case EditorTag:
        editors.setFullName(text, capacity(1));
        break;
    case FullEditorTag:
        fullEditors.setFullName(text, capacity(1));
        break;
    default:
        break;
    }
}

void PubMedReader::setKeywords(const QString& text)
{
    if (!(bits & MeSHKeywords) || text.isEmpty())
        return;
    // Joined as they come, as save once joined the list of them.
    const QStringView joiner = keywordText.isEmpty() ? QStringView() : QStringView(u", ");
    if (text.contains(QLatin1Char(','))) {
        quoted.resize(0);
        quoted += QLatin1Char('"');
        quoted += text;
        quoted += QLatin1Char('"');
        ImportNames::appendCapped(keywordText, joiner, QStringView(quoted), capacity(5));
    } else {
        ImportNames::appendCapped(keywordText, joiner, QStringView(text), capacity(5));
    }
}

void PubMedReader::setDOI(const QString& text)
{
    // The first DOI of the record: "LID" and "AID" lines name it again.
    const int mark = text.indexOf(QLatin1String(" [doi]"));
    if (mark >= 1 && doi.isEmpty())
        assignText(doi, firstDoi(text.left(mark)));
}

QString PubMedReader::bookSourceHead(bool chapter) const
{
    if (!chapter || bookTitle.isEmpty())
        return publisher;
    if (publisher.isEmpty())
        return bookTitle;
    const QChar last = bookTitle.back();
    const bool ended
        = last == QLatin1Char('.') || last == QLatin1Char('?') || last == QLatin1Char('!');
    return bookTitle + (ended ? QStringLiteral(" ") : QStringLiteral(". ")) + publisher;
}

QString PubMedReader::editorText()
{
    ImportNames::NameNormalizer& list
        = (bits & FullNames) && !fullEditors.fullNames.isEmpty() ? fullEditors : editors;
    QString text = list.fullNames;
    // One name in comma form is not two names.
    if (list.fullNameCount == 1 && list.commaForm)
        text += QLatin1Char(';');
    endNameList(text, list.fullNameCount, capacity(1));
    return text;
}

void PubMedReader::setSourceString(const QString& head)
{
    source.resize(0);
    source += head;
    if (doi.isEmpty()) {
        source += QLatin1Char(' ');
    } else {
        source += QLatin1String(" [");
        source += doi;
        source += QLatin1String("] ");
    }
    source += volume;
    if ((bits & IssueInParentheses) && !issue.isEmpty()) {
        source += QLatin1Char('(');
        source += issue;
        source += QLatin1Char(')');
    }
    // The colon goes before pages only: a source ending in one reads as no volume at all.
    const QString pageText = ImportNames::setPageString(pages);
    if (!volume.isEmpty() && !pageText.isEmpty())
        source += QLatin1Char(':');
    source += pageText;
}

int PubMedReader::save(tagDataItems* record)
{
    const bool gotText = record->modifiedItems != 0 || !journal.isEmpty() || !volume.isEmpty()
        || !issue.isEmpty() || !pages.isEmpty() || !doi.isEmpty() || !keywordText.isEmpty()
        || !names.fullNames.isEmpty() || isBookRecord() || !editors.fullNames.isEmpty()
        || !fullEditors.fullNames.isEmpty();
    if (!gotText) {
        // Nothing was read: no record, and the buffer stays empty.
        clearRecord();
        for (QString& item : record->item)
            item.clear();
        record->modifiedItems = 0;
        return 0;
    }
    if ((bits & FullNames) && !names.fullNames.isEmpty()) {
        if (names.fullNameCount == 1 && names.commaForm)
            names.fullNames += QLatin1Char(';');
        // The AU lines after the FAU lines leave commaForm as theirs.
        endNameList(names.fullNames, names.fullNameCount, capacity(1));
        // A copy of its own: the names' storage serves the next record.
        record->item[1] = QStringView(names.fullNames).left(capacity(1)).toString();
        record->modifiedItems |= 1 << 1;
    } else {
        // "Le Guyader, M." alone is one author, not "Le Guyader" and "M.".
        endNameList(record->item[1], names.authorCount, capacity(1));
    }
    const bool book = isBookRecord();
    // A chapter has its own title; a book has only the book title.
    const bool chapter = book && !record->item[2].isEmpty();
    if (book && record->item[2].isEmpty() && !bookTitle.isEmpty()) {
        record->item[2] = bookTitle;
        record->modifiedItems |= 1 << 2;
    }
    const QString editorNames = editorText();
    // After the authors, as the other readers place editors; a list of authors that leaves
    // no room for the mark and a name gets no part of the mark.
    if (!editorNames.isEmpty()
        && record->item[1].size() + editorMark.size() < capacity(1) - ItemTagSlack) {
        ImportNames::appendCapped(
            record->item[1], QStringView(editorMark), QStringView(editorNames), capacity(1));
        record->modifiedItems |= 1 << 1;
    }
    if (book) {
        record->item[8] = ImportHelpers::groupItem(
            record->item[1], chapter ? QLatin1Char('C') : QLatin1Char('B'));
        record->modifiedItems |= 1 << 8;
    }
    record->item[13] = record->item[1];
    record->item[15] = record->item[2];
    // Formatted once a day, not once a record.
    const QDate today = Today::date();
    if (today != dateShown || dateText.isNull()) {
        dateShown = today;
        dateText = today.toString(QStringLiteral("yy/MM/dd"));
    }
    record->item[0] = dateText;
    // A book's source begins with its publisher (a chapter's with its book title).
    const QString head = book ? bookSourceHead(chapter) : journal;
    // Without any source piece the record keeps its SO text.
    if (!head.isEmpty() || !volume.isEmpty() || !issue.isEmpty() || !pages.isEmpty()
        || !doi.isEmpty()) {
        // A copy of its own: the source's storage serves the next record.
        setSourceString(head);
        record->item[3] = QStringView(source).left(capacity(3)).toString();
    }
    // A copy of its own: the keywords' storage serves the next record.
    record->item[5] = keywordText.isEmpty() ? QString() : QStringView(keywordText).toString();
    // No item begins or ends with a blank: an article ahead of print has no volume or pages.
    trimStoredItems(record);
    clearRecord();
    record->modifiedItems = -1;
    return 1;
}

void PubMedReader::clearRecord()
{
    // Emptied, their storage kept for the next record.
    names.clearRecord();
    editors.clearRecord();
    fullEditors.clearRecord();
    keywordText.resize(0);
    journal.resize(0);
    volume.resize(0);
    issue.resize(0);
    pages.resize(0);
    doi.resize(0);
    bookTitle.resize(0);
    publisher.resize(0);
}
