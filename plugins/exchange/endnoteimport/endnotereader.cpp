/*
 * Reads percent-tagged records in two variants, EndNote and Scholar, which differ in their tags,
 * options and source format. setString files each tagged value and continueLine extends the one
 * before it; save then composes the author, title, source and keyword items. Journal, publisher,
 * keywords and name counts are held in members between these calls, so clearRecord must reset them
 * for each record. lastTag links the first two steps: a skipped field sets it to 0 so that its
 * continuation lines are dropped too.
 */
#include "endnotereader.h"

#include "dataitems.h"
#include "identifiers.h"
#include "importhelpers.h"
#include "names.h"

using ImportHelpers::capacity;

namespace
{
// The numbers mostly double as item indexes, which the default branch of setString relies on.
// Publisher (3) and journal (23) go to members instead, so their numbers don't name a destination.
enum {
    PublisherTag = 3,
    DateTag = 4,
    KeywordTag = 5,
    AbstractTag = 6,
    TertiaryTag = 7,
    TypeTag = 8,
    MemoTag = 10,
    NoteTag = 11,
    Custom1Tag = 12,
    AuthorTag = 13,
    EditorTag = 14,
    TitleTag = 15,
    LocationTag = 17,
    BookTag = 18,
    VolumeTag = 19,
    IssueTag = 20,
    PagesTag = 21,
    Custom2Tag = 22,
    JournalTag = 23
};
} // namespace

EndNoteReader::EndNoteReader(Variant variant)
    : TaggedLineReader({ 2, 2, isPercentTag, AtBlankLine, TypeTag })
    , variant(variant)
    , separators { QStringLiteral("(Ed)"), QStringLiteral("(In)"), QStringLiteral("(pp)"),
        QStringLiteral("||") }
{
    importSetup();
}

void EndNoteReader::setOptionBits(int optionBits)
{
    // Scholar input ignores the options, so the three name settings below are off for it as well.
    bits = variant == Scholar ? 0 : optionBits;
    names.spaces = bits & SpacesInInitials;
    names.periods = bits & PeriodsInInitials;
    names.convert = bits & ConvertToInitials;
}

void EndNoteReader::setFieldSeparators(const QStringList& list)
{
    // save reads entries 0 and 1; a shorter list leaves the present separators in place.
    if (list.size() >= 2)
        separators = list;
}

void EndNoteReader::importSetup()
{
    setReferTypes();
    // For EndNote the count is one above the highest tag number. Scholar's 23 leaves out
    // JournalTag, whose "%J" is given to BookTag below in place of "%B".
    setTags(variant == Scholar ? 23 : 24,
        { { PublisherTag, "%I" }, { DateTag, "%D" }, { KeywordTag, "%K" }, { AbstractTag, "%X" },
            { TertiaryTag, "%Y" }, { TypeTag, "%0" }, { MemoTag, "%U" }, { NoteTag, "%O" },
            { Custom1Tag, "%1" }, { AuthorTag, "%A" }, { EditorTag, "%E" }, { TitleTag, "%T" },
            { LocationTag, "%C" }, { BookTag, "%B" }, { VolumeTag, "%V" }, { IssueTag, "%N" },
            { PagesTag, "%P" }, { Custom2Tag, "%2" }, { JournalTag, "%J" } });
    // Google Scholar's journal goes straight into the journal item.
    if (variant == Scholar)
        tags[BookTag] = QStringLiteral("%J");
    startRun();
}

void EndNoteReader::setString(const QString& value, tagDataItems* record, int index)
{
    const bool scholar = variant == Scholar;
    if (scholar) {
        switch (index) {
        case AbstractTag:
        case TertiaryTag:
        case MemoTag:
        case NoteTag:
        case Custom1Tag:
        case LocationTag:
        case Custom2Tag:
            // No case in continueLine matches 0, so further lines of this field can't end up in
            // another one.
            lastTag = 0;
            return;
        default:
            break;
        }
    }
    if ((index == TertiaryTag && !(bits & TertiaryToList))
        || (index == Custom1Tag && !(bits & Custom1ToUID))
        || (index == Custom2Tag && !(bits & Custom2AsDOI))) {
        lastTag = 0;
        return;
    }
    // Comes before the test for empty values, so setTypeLetter sees those too, and a type line
    // doesn't set gotText here.
    if (index == TypeTag) {
        setTypeLetter(value);
        return;
    }
    if (value.isEmpty())
        return;
    gotText = true;
    switch (index) {
    case PublisherTag:
        publisher = value.left(ImportHelpers::HolderCapacity);
        break;
    case DateTag:
        // Keeps the year from a longer date: "2012/05/01" becomes "2012".
        record->item[4] = value.left(4);
        break;
    case KeywordTag:
        ImportHelpers::setKeywords(keywords, value, capacity(5));
        break;
    case AuthorTag:
    case EditorTag:
        setName(record, value, index);
        break;
    case JournalTag:
        journal = value.left(ImportHelpers::HolderCapacity);
        break;
    case Custom2Tag:
        record->item[index] = firstDoi(value).left(capacity(index));
        break;
    default:
        // A repeated tag replaces the earlier value, unlike names, which setName appends.
        record->item[index] = value.left(capacity(index));
        break;
    }
}

// An untagged line inside a record: real exports break long abstracts and titles.
void EndNoteReader::continueLine(const QString& text, tagDataItems* record)
{
    if (text.isEmpty())
        return;
    // Names, year, volume, issue and pages are taken as single lines; a line following one of them
    // is dropped.
    switch (lastTag) {
    case KeywordTag:
        ImportHelpers::setKeywords(keywords, text, capacity(5));
        break;
    case PublisherTag:
        ImportHelpers::continueText(publisher, text, ImportHelpers::HolderCapacity);
        break;
    case JournalTag:
        ImportHelpers::continueText(journal, text, ImportHelpers::HolderCapacity);
        break;
    case AbstractTag:
    case MemoTag:
    case NoteTag:
    case TitleTag:
    case LocationTag:
    case BookTag:
        ImportHelpers::continueText(record->item[lastTag], text, capacity(lastTag));
        break;
    default:
        return;
    }
    gotText = true;
}

void EndNoteReader::setName(tagDataItems* record, QString name, int index)
{
    const QString normalised = names.setEachName(name);
    if (normalised.isEmpty())
        return;
    // Names with inner commas need a semicolon between them: "Berg, Anna; Hoon, Bert", but "Berg
    // A, Hoon B". The limit is that of item 1, because save copies the author list there.
    QString& item = record->item[index];
    ImportNames::appendCapped(item,
        item.isEmpty() ? QString()
                       : (names.commaForm ? QStringLiteral("; ") : QStringLiteral(", ")),
        normalised, capacity(1));
    // Counts just the names that were not empty; save gives the count to endNameList, which can't
    // rely on commas to tell how many names there are.
    ++(index == 13 ? authorCount : editorCount);
}

void EndNoteReader::setSourceString(tagDataItems* record)
{
    const QString pages = ImportNames::setPageString(record->item[21]);
    QString& source = record->item[3];
    // Journal "J", volume "12" and pages "45-50" give "J 12:45-50", or "J 45-50" without a volume.
    // The publisher serves as the source only when all three are empty.
    if (variant == Scholar) {
        source = record->item[18];
        if (!record->item[19].isEmpty())
            source += (source.isEmpty() ? QString() : QStringLiteral(" ")) + record->item[19];
        if (!pages.isEmpty()) {
            if (!record->item[19].isEmpty())
                source += QLatin1Char(':');
            else if (!source.isEmpty())
                source += QLatin1Char(' ');
            source += pages;
        }
        if (source.isEmpty())
            source = publisher;
        return;
    }
    // A "%B" value takes precedence over "%J". The item is filled before the source is built from
    // it, and save may need it afterwards for the title.
    if (record->item[18].isEmpty())
        record->item[18] = journal;
    if (!record->item[22].isEmpty())
        source = record->item[18] + QStringLiteral(" [") + record->item[22] + QStringLiteral("] ")
            + record->item[19];
    else
        source = record->item[18] + QLatin1Char(' ') + record->item[19];
    // Volume "12", issue "3" and page "45" give "12(3):45" with the option and "12:45" without it.
    if ((bits & IssueInParentheses) && !record->item[20].isEmpty())
        source += QLatin1Char('(') + record->item[20] + QLatin1Char(')');
    if (!record->item[21].isEmpty())
        source += QLatin1Char(':') + pages;
    if (!publisher.isEmpty())
        source += (source.isEmpty() ? QString() : QStringLiteral(" ")) + publisher;
}

int EndNoteReader::save(tagDataItems* record)
{
    if (!beginSave(record))
        return 0;
    // One name in comma form is one author, not two.
    endNameList(record->item[13], authorCount, capacity(1));
    endNameList(record->item[14], editorCount, capacity(1));
    // Copied after endNameList has finished both lists; editors, if present, follow on a second
    // line behind separator 0.
    record->item[1] = record->item[13];
    if (!record->item[14].isEmpty())
        record->item[1]
            += QStringLiteral("<br>") + separators.at(0) + QLatin1Char(' ') + record->item[14];
    record->item[2] = record->item[15];
    setSourceString(record);
    record->item[5] = keywords;
    // The publisher takes the place of the source, and item 18 becomes a second title line behind
    // separator 1. This must come after setSourceString, which writes item 3 and may fill item 18
    // from the journal.
    if (variant == EndNote && (typeLetter == QLatin1Char('B') || typeLetter == QLatin1Char('C'))
        && !publisher.isEmpty()) {
        record->item[3] = publisher;
        record->item[2]
            += QStringLiteral("<br>") + separators.at(1) + QLatin1Char(' ') + record->item[18];
    }
    return finishSave(record);
}

// Anything left here would show up in the next record, such as its predecessor's publisher in the
// source.
void EndNoteReader::clearRecord()
{
    names.clearRecord();
    authorCount = editorCount = 0;
    journal.clear();
    publisher.clear();
    keywords.clear();
    gotText = false;
}
