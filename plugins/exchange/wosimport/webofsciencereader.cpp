/*
 * Turns the tagged lines of a Web of Science export into the numbered items of a record. Tag lines
 * arrive through the three-argument setString and continuation lines through continueLine; both
 * lead to the four-argument setString, which writes to the record or parks the value in a member.
 * save joins the parked parts into the author, title and source items. clearRecord has to empty
 * the members before the next record, and endOfInput discards a record still being collected.
 */
#include "webofsciencereader.h"

#include "dataitems.h"
#include "identifiers.h"
#include "importhelpers.h"
#include "importnames.h"

using ImportHelpers::capacity;

namespace
{
// Some of these numbers are also positions in record->item: AB, TI, VL, IS and BP are stored under
// their own index, and setSource reads 19, 20 and 21 back. Renumbering them would move the text to
// another item.
enum {
    AfTag = 1,
    SoTag = 3,
    PyTag = 4,
    DeTag = 5,
    AbTag = 6,
    PtTag = 8,
    UtTag = 12,
    AuTag = 13,
    TiTag = 15,
    JiTag = 18,
    VlTag = 19,
    IsTag = 20,
    BpTag = 21,
    DiTag = 22,
    EpTag = 23,
    LaTag = 24
};

// Continuation lines begin with three blanks; any other line is a tag, known or not.
bool isOtherTag(const QString& line)
{
    // Three blanks are required: a line with one or two in front counts as a tag line.
    return !line.startsWith(QLatin1String("   "));
}
} // namespace

WebOfScienceReader::WebOfScienceReader()
    : TaggedLineReader({ 1, 3, isOtherTag, AtEndLine, PtTag })
{
    importSetup();
}

void WebOfScienceReader::importSetup()
{
    endTag = QStringLiteral("ER");
    // The table size of 25 makes room for the highest index, 24. Each tag includes its blank, so a
    // longer word that starts with the same two letters does not match.
    setTags(25,
        { { AfTag, "AF " }, { SoTag, "SO " }, { PyTag, "PY " }, { DeTag, "DE " }, { AbTag, "AB " },
            { PtTag, "PT " }, { UtTag, "UT " }, { AuTag, "AU " }, { TiTag, "TI " },
            { JiTag, "JI " }, { VlTag, "VL " }, { IsTag, "IS " }, { BpTag, "BP " },
            { DiTag, "DI " }, { EpTag, "EP " }, { LaTag, "LA " } });
    startRun();
}

bool WebOfScienceReader::endsRecord(const QString& line)
{
    // Exports pad the end line with blanks now and then.
    return line.startsWith(endTag) && line.mid(endTag.size()).trimmed().isEmpty();
}

void WebOfScienceReader::setString(const QString& value, tagDataItems* record, int index)
{
    setString(value, record, index, false);
}

void WebOfScienceReader::continueLine(const QString& text, tagDataItems* record)
{
    // Tag indexes start at 1; without an open field the text has nowhere to go and is dropped.
    if (lastTag > 0)
        setString(text, record, lastTag, true);
}

void WebOfScienceReader::setString(
    const QString& value, tagDataItems* record, int index, bool continued)
{
    // An empty value changes nothing: it neither erases what an earlier line stored nor sets
    // gotText.
    if (value.isEmpty())
        return;
    const int limit = ImportHelpers::HolderCapacity;
    switch (index) {
    // Tag line and continuation line are treated alike here, each holding one name.
    case AfTag:
        addName(fullNames, value);
        break;
    case AuTag:
        addName(authors, value);
        break;
    case SoTag:
        // A long source title goes on in continuation lines.
        if (continued)
            ImportHelpers::continueText(sourceTitle, value, limit);
        else
            sourceTitle = value.left(limit);
        break;
    case PyTag:
        record->item[4] = value.left(4);
        break;
    case DeTag: {
        // A wrapped keyword line goes on where it broke: "Transport\n   processes".
        const QString joint = record->item[5].isEmpty() ? QString()
            : continued                                 ? QStringLiteral(" ")
                                                        : QStringLiteral(", ");
        // A further DE line, unlike a wrapped one, starts a new keyword and is joined with a
        // comma; the very first text gets no joint.
        ImportNames::appendCapped(record->item[5], joint, value, capacity(5));
        break;
    }
    case AbTag:
    case TiTag:
        ImportHelpers::continueText(record->item[index], value, capacity(index));
        break;
    case UtTag:
        // Leaving by return skips gotText, so an identifier that is not wanted does not count as
        // text. When it is wanted and has no colon, indexOf gives -1, mid starts at 0 and the
        // whole value is kept.
        if (!(bits & ImportUID))
            return;
        // "WOS:000…", "MEDLINE:12345678": the identifier follows the first colon.
        record->item[12] = value.mid(value.indexOf(QLatin1Char(':')) + 1).left(capacity(12));
        break;
    case JiTag:
        journalAbbreviation = value.left(limit);
        break;
    // Parked in the record under the tag's own index until setSource builds the source item from
    // them.
    case VlTag:
    case IsTag:
    case BpTag:
        record->item[index] = value.left(limit);
        break;
    case DiTag:
        // Articles with published peer reviews list their DOIs, wrapped over lines: the
        // first is the article's.
        if (continued)
            return;
        doi = firstDoi(value).left(limit);
        break;
    case EpTag:
        endPage = value.left(limit);
        break;
    default:
        return;
    }
    // Reached only when a value was taken; endOfInput uses it to tell a record that was cut off
    // from one that never began.
    gotText = true;
}

QString WebOfScienceReader::setAuthors() const
{
    // Records without AF lines keep their AU names rather than lose every author.
    return ImportHelpers::joinNames(
        (bits & FullAuthors) && !fullNames.isEmpty() ? fullNames : authors);
}

void WebOfScienceReader::setSource(tagDataItems* record)
{
    QString journal;
    // The option sets a preference only: when the preferred form of the title is missing, the
    // other one is used.
    if (bits & FullSource)
        journal = sourceTitle.isEmpty() ? journalAbbreviation : sourceTitle;
    else
        journal = journalAbbreviation.isEmpty() ? sourceTitle : journalAbbreviation;
    QString volumePart;
    // The text grows from left to right. DOI 10.1/x, volume 12 and issue 3 give "[10.1/x]", then
    // "[10.1/x] 12", then "[10.1/x] 12(3)".
    if (!doi.isEmpty() && (bits & ImportDOI))
        volumePart = QLatin1Char('[') + doi + QLatin1Char(']');
    const QString& volume = record->item[19];
    if (!volume.isEmpty())
        volumePart += (volumePart.isEmpty() ? QString() : QStringLiteral(" ")) + volume;
    if (!record->item[20].isEmpty())
        volumePart += QLatin1Char('(') + record->item[20] + QLatin1Char(')');
    if (!record->item[21].isEmpty()) {
        QString pages = record->item[21];
        if (!endPage.isEmpty())
            pages += QLatin1Char('-') + endPage;
        // Pages follow a volume after a colon, as in "12(3):". Without a volume a blank sets them
        // off from an issue or DOI, as in "(3) ", and with none of these they come first.
        if (!volume.isEmpty())
            volumePart += QLatin1Char(':');
        else if (!volumePart.isEmpty())
            volumePart += QLatin1Char(' ');
        volumePart += ImportNames::setPageString(pages);
    }
    record->item[3] = journal + QLatin1Char(' ') + volumePart;
}

int WebOfScienceReader::save(tagDataItems* record)
{
    if (!beginSave(record))
        return 0;
    // The authors, title and source are put together before finishSave, from parts that may have
    // come in any order.
    record->item[1] = setAuthors();
    record->item[2] = record->item[15];
    setSource(record);
    return finishSave(record);
}

void WebOfScienceReader::clearRecord()
{
    // A field the next record lacks would otherwise keep this record's value, since nothing would
    // overwrite it.
    authors.clear();
    fullNames.clear();
    journalAbbreviation.clear();
    sourceTitle.clear();
    doi.clear();
    endPage.clear();
    pending = false;
    gotText = false;
}

int WebOfScienceReader::endOfInput(tagDataItems* record)
{
    // Must be tested before the clearing below, which resets the flag.
    if (gotText)
        leftOut = QStringLiteral("it lacks its \"ER\" line");
    lastTag = 0;
    pending = false;
    gotText = false;
    clearRecord();
    ImportHelpers::clearItems(record);
    return 0;
}
