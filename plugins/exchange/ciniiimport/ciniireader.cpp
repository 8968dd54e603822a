/*
 * Gathers the values of percent-tagged lines and composes a record from them when it is saved.
 * Simple fields go straight into the record's items, while publisher, ISSN and authors wait in
 * members because save decides where they end up. The base class calls the overrides, and
 * clearRecord empties the waiting members so that they can't reach the next record.
 */
#include "ciniireader.h"

#include "dataitems.h"
#include "identifiers.h"
#include "importhelpers.h"

using ImportHelpers::capacity;

namespace
{
// Most numbers are also the index of the item that receives the value, as 15 for the title.
// Publisher (3) and ISSN (23) are exceptions: setString holds them in members instead.
enum {
    PublisherTag = 3,
    DateTag = 4,
    TypeTag = 8,
    MemoTag = 10,
    AuthorTag = 13,
    TitleTag = 15,
    JournalTag = 18,
    VolumeTag = 19,
    IssueTag = 20,
    PageTag = 21,
    DoiTag = 22,
    IssnTag = 23
};
} // namespace

CiniiReader::CiniiReader()
    : TaggedLineReader({ 2, 2, isPercentTag, AtBlankLine, TypeTag })
    , separators { QStringLiteral("(Ed)"), QStringLiteral("(In)"), QStringLiteral("(pp)"),
        QStringLiteral("||") }
{
    importSetup();
}

void CiniiReader::setFieldSeparators(const QStringList& list)
{
    // save reads entry 1, so a shorter list is ignored and the present separators stay.
    if (list.size() >= 2)
        separators = list;
}

void CiniiReader::importSetup()
{
    setReferTypes();
    setTags(24,
        { { PublisherTag, "%I" }, { DateTag, "%D" }, { TypeTag, "%0" }, { MemoTag, "%U" },
            { AuthorTag, "%A" }, { TitleTag, "%T" }, { JournalTag, "%J" }, { VolumeTag, "%V" },
            { IssueTag, "%N" }, { PageTag, "%P" }, { DoiTag, "%R" }, { IssnTag, "%@" } });
    startRun();
}

void CiniiReader::setString(const QString& value, tagDataItems* record, int index)
{
    if (index == TypeTag) {
        setTypeLetter(value);
        return;
    }
    const int limit = ImportHelpers::HolderCapacity;
    // With PublisherToComment off the publisher stays empty, so save skips its B and C branch as
    // well as the comment.
    const bool unwanted = (index == PublisherTag && !(bits & PublisherToComment))
        || (index == IssnTag && !(bits & IssnToComment))
        || (index == DoiTag
            && (!(bits & ImportDOI) || !value.startsWith(QLatin1String("info:doi/"))));
    // The prefix "info:doi/" has nine characters: "info:doi/10.1000/x" hands "10.1000/x" to
    // firstDoi.
    const QString text = index == DoiTag ? firstDoi(value.mid(9)) : value;
    if (!keepField(!unwanted, text))
        return;
    switch (index) {
    case PublisherTag:
        publisher = text.left(limit);
        break;
    case IssnTag:
        issn = text.left(limit);
        break;
    case DateTag:
        record->item[4] = text.left(4);
        break;
    case MemoTag:
        record->item[10] = text.left(capacity(10));
        break;
    case AuthorTag:
        addName(authors, text);
        break;
    default:
        record->item[index] = text.left(limit);
        break;
    }
}

void CiniiReader::continueLine(const QString& text, tagDataItems* record)
{
    // A continuation after another kind of field is dropped and leaves gotText unchanged.
    switch (lastTag) {
    case TitleTag:
    case JournalTag:
        ImportHelpers::continueText(record->item[lastTag], text, ImportHelpers::HolderCapacity);
        break;
    case PublisherTag:
        ImportHelpers::continueText(publisher, text, ImportHelpers::HolderCapacity);
        break;
    default:
        return;
    }
    gotText = true;
}

void CiniiReader::setSourceString(tagDataItems* record)
{
    // Journal "J", DOI "10.1000/x", volume "12", issue "3" and pages "45-50" give "J [10.1000/x]
    // 12(3):45-50"; without a DOI the result is "J 12(3):45-50".
    QString& source = record->item[3];
    if (!record->item[22].isEmpty())
        source = record->item[18] + QStringLiteral(" [") + record->item[22] + QStringLiteral("] ")
            + record->item[19];
    else
        source = record->item[18] + QLatin1Char(' ') + record->item[19];
    if (!record->item[20].isEmpty())
        source += QLatin1Char('(') + record->item[20] + QLatin1Char(')');
    if (!record->item[21].isEmpty())
        source += QLatin1Char(':') + record->item[21];
}

int CiniiReader::save(tagDataItems* record)
{
    if (!beginSave(record))
        return 0;
    record->item[1] = ImportHelpers::joinNames(authors);
    record->item[2] = record->item[15];
    setSourceString(record);
    if (!publisher.isEmpty())
        record->item[6] = publisher;
    if (!issn.isEmpty())
        record->item[6]
            += (record->item[6].isEmpty() ? QStringLiteral("ISSN:") : QStringLiteral("<br>ISSN:"))
            + issn;
    // For these letters the publisher replaces the source just built, and the journal item moves
    // to a second line of the title. This must follow setSourceString, which would otherwise
    // overwrite item 3.
    if ((typeLetter == QLatin1Char('B') || typeLetter == QLatin1Char('C'))
        && !publisher.isEmpty()) {
        record->item[3] = publisher;
        record->item[2]
            += QStringLiteral("<br>") + separators.at(1) + QLatin1Char(' ') + record->item[18];
    }
    return finishSave(record);
}

void CiniiReader::clearRecord()
{
    issn.clear();
    publisher.clear();
    authors.clear();
    gotText = false;
}
