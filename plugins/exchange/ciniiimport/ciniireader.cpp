#include "ciniireader.h"

#include "dataitems.h"
#include "importhelpers.h"

using ImportHelpers::capacity;

namespace
{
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
const int NameLimit = 1000;
} // namespace

CiniiReader::CiniiReader()
    : separators { QStringLiteral("(Ed)"), QStringLiteral("(In)"), QStringLiteral("(pp)"),
        QStringLiteral("||") }
{
    importSetup();
}

void CiniiReader::setFieldSeparators(const QStringList& list)
{
    if (list.size() >= 2)
        separators = list;
}

void CiniiReader::importSetup()
{
    typeLetters = QStringLiteral("JRCBAPL123");
    typeNames = QStringList { QStringLiteral("Journal Article"), QStringLiteral("Journal Article"),
        QStringLiteral("Book Section"), QStringLiteral("Book"),
        QStringLiteral("Conference Proceedings"), QStringLiteral("Conference Proceedings"),
        QStringLiteral("Journal Article"), QStringLiteral("Extra group 1"),
        QStringLiteral("Extra group 2"), QStringLiteral("Extra group 3") };
    tags = QStringList(24);
    const struct {
        int index;
        const char* tag;
    } table[] = { { PublisherTag, "%I" }, { DateTag, "%D" }, { TypeTag, "%0" },
        { MemoTag, "%U" }, { AuthorTag, "%A" }, { TitleTag, "%T" }, { JournalTag, "%J" },
        { VolumeTag, "%V" }, { IssueTag, "%N" }, { PageTag, "%P" }, { DoiTag, "%R" },
        { IssnTag, "%@" } };
    for (const auto& entry : table)
        tags[entry.index] = QLatin1String(entry.tag);
    typeLetter = QLatin1Char('J');
    inside = false;
    lastTag = 0;
    clearRecord();
}

int CiniiReader::getType(const QString& line) const
{
    return ImportHelpers::getType(line, tags);
}

int CiniiReader::importText(QString& line, tagDataItems* record)
{
    if (line.trimmed().isEmpty()) {
        if (!inside)
            return 0;
        inside = false;
        return save(record);
    }
    const int index = getType(line);
    if (!inside) {
        if (index <= 0)
            return 0;
        inside = true;
    }
    if (index <= 0) {
        // "%" and a character: a tag the table does not hold; other text goes on with
        // the field above.
        if (line.size() >= 2 && line.at(0) == QLatin1Char('%')
            && (line.size() == 2 || line.at(2).isSpace()))
            lastTag = 0;
        else
            continueLine(line.trimmed(), record);
        return 0;
    }
    lastTag = index;
    setString(line.mid(2).trimmed(), record, index);
    return 0;
}

int CiniiReader::endOfInput(tagDataItems* record)
{
    if (!inside)
        return 0;
    inside = false;
    return save(record);
}

void CiniiReader::setString(const QString& value, tagDataItems* record, int index)
{
    if (index == TypeTag) {
        typeLetter = QLatin1Char('J');
        const int position = typeNames.indexOf(value);
        if (position >= 0)
            typeLetter = typeLetters.at(position);
        return;
    }
    const int limit = ImportHelpers::HolderCapacity;
    if ((index == PublisherTag && !(bits & PublisherToComment))
        || (index == IssnTag && !(bits & IssnToComment))
        || (index == DoiTag
            && (!(bits & ImportDOI) || !value.startsWith(QLatin1String("info:doi/"))))) {
        lastTag = 0;
        return;
    }
    const QString text = index == DoiTag ? value.mid(9) : value;
    if (text.isEmpty())
        return;
    gotText = true;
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
        if (authors.size() < NameLimit)
            authors << text.left(capacity(1));
        break;
    default:
        record->item[index] = text.left(limit);
        break;
    }
}

void CiniiReader::continueLine(const QString& text, tagDataItems* record)
{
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
    lastTag = 0;
    if (!gotText) {
        clearRecord();
        ImportHelpers::clearItems(record);
        return 0;
    }
    record->item[0] = ImportHelpers::todayItem();
    record->item[1] = ImportHelpers::joinNames(authors);
    record->item[2] = record->item[15];
    setSourceString(record);
    if (!publisher.isEmpty())
        record->item[6] = publisher;
    if (!issn.isEmpty())
        record->item[6] += (record->item[6].isEmpty() ? QStringLiteral("ISSN:")
                                                      : QStringLiteral("<br>ISSN:"))
            + issn;
    record->item[8] = ImportHelpers::groupItem(record->item[1], typeLetter);
    if ((typeLetter == QLatin1Char('B') || typeLetter == QLatin1Char('C'))
        && !publisher.isEmpty()) {
        record->item[3] = publisher;
        record->item[2]
            += QStringLiteral("<br>") + separators.at(1) + QLatin1Char(' ') + record->item[18];
    }
    ImportHelpers::finishItems(record);
    clearRecord();
    record->modifiedItems = -1;
    return 1;
}

void CiniiReader::clearRecord()
{
    issn.clear();
    publisher.clear();
    authors.clear();
    gotText = false;
}
