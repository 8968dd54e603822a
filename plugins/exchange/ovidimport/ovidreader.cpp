/*
 * Turns Ovid's tagged lines into the items of a record. setString files each field value, partly
 * straight into the record and partly into the reader's own name lists and source text, and
 * continueLine adds indented lines to the field last read. When a later number line or the end of
 * the input completes the record, save builds authors and source from what was held. importSetup
 * has to run before each file, because the count of number lines carries over from record to
 * record.
 */
#include "ovidreader.h"

#include "dataitems.h"
#include "importhelpers.h"
#include "importnames.h"

#include <QRegExp>

using ImportHelpers::capacity;

namespace
{
// Tag positions. Those of AB and TI also serve as item indexes in setString and continueLine, so
// renumbering them would move their text to other items.
enum {
    FaTag = 1,
    SoTag = 3,
    YrTag = 4,
    MhTag = 5,
    AbTag = 6,
    PtTag = 8,
    XlTag = 10,
    RfTag = 11,
    AuTag = 13,
    TiTag = 15,
    AsTag = 23
};

int skipSpaces(const QString& text, int at)
{
    while (at < text.size() && text.at(at).isSpace())
        ++at;
    return at;
}

// "<12>" alone on its line; current exports write "<12. >" or "< 12 >": blanks and one
// period may stand inside the brackets, blanks after them.
bool isNumberLine(const QString& line)
{
    if (!line.startsWith(QLatin1Char('<')))
        return false;
    int at = skipSpaces(line, 1);
    const int digits = at;
    while (at < line.size() && line.at(at).isDigit())
        ++at;
    // At least one digit is required, so "<>" and "<.>" are not number lines.
    if (at == digits)
        return false;
    at = skipSpaces(line, at);
    if (at < line.size() && line.at(at) == QLatin1Char('.'))
        at = skipSpaces(line, at + 1);
    if (at >= line.size() || line.at(at) != QLatin1Char('>'))
        return false;
    return skipSpaces(line, at + 1) == line.size();
}

// Lines indented by blanks go on with the field above; any other line is a tag.
bool isOtherTag(const QString& line)
{
    // Looks at the first character, so the line must not be empty.
    return !line.at(0).isSpace();
}
} // namespace

OvidReader::OvidReader()
    : TaggedLineReader({ 2, 2, isOtherTag, AtEndLine, 0 })
{
    importSetup();
}

void OvidReader::importSetup()
{
    setReferTypes();
    // The size, 24, is one more than the highest position, AsTag at 23.
    setTags(24,
        { { FaTag, "FA" }, { SoTag, "SO" }, { YrTag, "YR" }, { MhTag, "MH" }, { AbTag, "AB" },
            { PtTag, "PT" }, { XlTag, "XL" }, { RfTag, "RF" }, { AuTag, "AU" }, { TiTag, "TI" },
            { AsTag, "AS" } });
    // Without this, the first number line of a second file would count as a later one and end a
    // record that has not begun.
    numberLines = 0;
    startRun();
}

// The second and later number lines end the record above them.
bool OvidReader::endsRecord(const QString& line)
{
    if (!isNumberLine(line))
        return false;
    // The count rises on number lines alone: the first finds 0 and ends nothing, the second finds
    // 1 and completes the record above it.
    return numberLines++ >= 1;
}

// Ovid has no end line: the input's end completes the record whatever came before.
int OvidReader::endOfInput(tagDataItems* record)
{
    return save(record);
}

// The value follows the tag directly or after blanks and a "-".
QString OvidReader::valueOf(const QString& line) const
{
    const QString value = TaggedLineReader::valueOf(line);
    return value.startsWith(QLatin1Char('-')) ? value.mid(1).trimmed() : value;
}

void OvidReader::setString(const QString& value, tagDataItems* record, int index)
{
    if (index == PtTag) {
        setTypeLetter(value);
        return;
    }
    // SO and AS share sourceText, so the FullSource bit admits one of them: SO when it is set, AS
    // when it is not. RF stands in the tag table, but its value is not stored.
    const bool used = (index == SoTag && (bits & FullSource))
        || (index == AsTag && !(bits & FullSource)) || (index == MhTag && (bits & ImportKeywords))
        || index == FaTag || index == AuTag || index == YrTag || index == AbTag || index == TiTag
        || index == XlTag;
    if (!keepField(used, value))
        return;
    switch (index) {
    case FaTag:
    case AuTag:
        addName(index == FaTag ? fullNames : authors, value);
        break;
    case SoTag:
    case AsTag:
        sourceText = value.left(ImportHelpers::HolderCapacity);
        break;
    case YrTag:
        record->item[4] = value.left(4);
        break;
    case MhTag:
        ImportNames::appendCapped(record->item[5],
            record->item[5].isEmpty() ? QString() : QStringLiteral(", "), value, capacity(5));
        break;
    case AbTag:
    case TiTag:
        record->item[index] = value.left(capacity(index));
        break;
    case XlTag:
        ImportNames::appendCapped(record->item[10],
            record->item[10].isEmpty() ? QString() : QStringLiteral("<br>"), value, capacity(10));
        break;
    default:
        break;
    }
}

// A line indented by blanks: the field above goes on (long titles, abstracts, sources).
void OvidReader::continueLine(const QString& text, tagDataItems* record)
{
    if (text.isEmpty())
        return;
    // Names, year and type have no case here: an indented line below them is dropped and gotText
    // stays as it was.
    switch (lastTag) {
    case AbTag:
    case TiTag:
        ImportHelpers::continueText(record->item[lastTag], text, capacity(lastTag));
        break;
    case SoTag:
    case AsTag:
        ImportHelpers::continueText(sourceText, text, ImportHelpers::HolderCapacity);
        break;
    case XlTag:
        ImportHelpers::continueText(record->item[10], text, capacity(10));
        break;
    case MhTag:
        ImportHelpers::continueText(record->item[5], text, capacity(5));
        break;
    default:
        return;
    }
    gotText = true;
}

// Cuts the date out of a source and keeps journal, volume and pages. "Lancet. 1998 Feb 7;
// 351(9100):410-5" matches "351(9100):410-5"; the part before it gives the journal "Lancet." and
// the year 1998, and the result is "Lancet. 351(9100):410-415". Text without a volume and page
// group comes back unchanged, with sourceYear untouched. sourceYear must not be null, as it is
// written without a check.
QString OvidReader::setSource(const QString& value, QString* sourceYear)
{
    QRegExp volumePage(QStringLiteral("\\d+\\(?\\d*\\)?:\\d+-?\\d*"));
    if (volumePage.indexIn(value) < 0)
        return value;
    const QString m = volumePage.cap(0);
    const QStringList parts = value.split(m, Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return setVolumePage(m);
    // QRegExp reads "{,1}" as "at most one", which makes the month optional; the day is optional
    // too, so a bare year is enough.
    QRegExp date(
        QStringLiteral("[12][0-9]{3}\\s?(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec){,1}"
                       "\\s?[1-9]?[0-9]?"));
    QString journal;
    const int d = date.indexIn(parts.at(0));
    if (d >= 0) {
        // The journal is the text before the year, whether or not a blank precedes it.
        journal = parts.at(0).left(d).trimmed();
        *sourceYear = parts.at(0).mid(d, 4);
    } else {
        journal = parts.at(0).trimmed();
        // Two parts mean text on both sides of the pages, so the year may follow them, as in
        // "Lancet 351:410-5, 1998".
        if (parts.size() == 2) {
            const int second = date.indexIn(parts.at(1));
            if (second >= 0)
                *sourceYear = parts.at(1).mid(second, 4);
        }
    }
    return journal + QLatin1Char(' ') + setVolumePage(m);
}

// Completes a shortened last page from the leading digits of the first: "351:1201-9" becomes
// "351:1201-1209". An end page that is not smaller, as in "99-101", or a missing page on either
// side of the dash leaves the text alone.
QString OvidReader::setVolumePage(const QString& text)
{
    const int colon = text.indexOf(QLatin1Char(':'));
    const QString head = text.left(colon + 1);
    const QString pages = text.mid(colon + 1);
    const int dash = pages.indexOf(QLatin1Char('-'));
    if (dash <= 0 || dash == pages.size() - 1)
        return text;
    const QString first = pages.left(dash);
    const QString end = pages.mid(dash + 1);
    if (end.toLongLong() < first.toLongLong() && first.size() > end.size())
        return head + first + QLatin1Char('-') + first.left(first.size() - end.size()) + end;
    return text;
}

int OvidReader::save(tagDataItems* record)
{
    if (!beginSave(record))
        return 0;
    QString sourceYear;
    if (!sourceText.isEmpty())
        record->item[3] = setSource(sourceText, &sourceYear);
    // Records without FA lines keep their AU names rather than lose every author.
    record->item[1] = ImportHelpers::joinNames(
        (bits & FullAuthors) && !fullNames.isEmpty() ? fullNames : authors);
    record->item[2] = record->item[15];
    // The YR field wins; the year from the source fills in only when it is missing, which is why
    // setSource runs first.
    if (record->item[4].isEmpty())
        record->item[4] = sourceYear;
    return finishSave(record);
}

// Leaves numberLines alone: it counts over the whole run, and resetting it here would keep the
// next number line from ending its record.
void OvidReader::clearRecord()
{
    authors.clear();
    fullNames.clear();
    sourceText.clear();
    gotText = false;
}
