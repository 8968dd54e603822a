#include "ichuoreader.h"

#include "dataitems.h"
#include "importhelpers.h"
#include "importnames.h"

#include <algorithm>

using ImportHelpers::capacity;

namespace
{
// Two capitals and a colon: a tag, known or not.
bool isColonTag(const QString& line)
{
    return line.size() >= 3 && line.at(0).isUpper() && line.at(1).isLetterOrNumber()
        && line.at(2) == QLatin1Char(':');
}

// The names of an author line as the file writes them: apart at commas outside brackets,
// for a name may hold its affiliation ("山田太郎(東京大学, 医学部)").
QStringList namesOfLine(const QString& line)
{
    QStringList names;
    int depth = 0;
    QString name;
    for (const QChar c : line) {
        if (c == u'(' || c == QChar(0xff08))
            ++depth;
        else if ((c == u')' || c == QChar(0xff09)) && depth > 0)
            --depth;
        if (c == u',' && depth == 0) {
            names << name.trimmed();
            name.clear();
            continue;
        }
        name += c;
    }
    names << name.trimmed();
    names.removeAll(QString());
    return names;
}

enum {
    DateTag = 4,
    FreeTermTag = 5,
    AbstractTag = 6,
    TypeTag = 8,
    InstitutionTag = 10,
    UidTag = 12,
    AuthorTag = 13,
    TitleTag = 15,
    JournalTag = 18,
    VolumeTag = 19,
    IssueTag = 20,
    PageTag = 21,
    LanguageTag = 23
};

// Author and title go straight to items 1 and 2; other fields fill the item of their index.
int itemOf(int index)
{
    return index == AuthorTag ? 1 : index == TitleTag ? 2 : index;
}
} // namespace

IchuoReader::IchuoReader()
    : TaggedLineReader({ 3, 3, isColonTag, AtBlankLine, 0 })
{
    importSetup();
}

void IchuoReader::importSetup()
{
    // The classification matches the service's own words, whatever language the program
    // is shown in.
    const struct {
        const char* name;
        char letter;
    } types[] = { { "症例報告", 'J' }, { "事例", 'J' }, { "原著論文", 'J' }, { "特集", 'R' },
        { "解説", 'R' }, { "総説", 'R' }, { "図説", 'R' }, { "Q&A", 'R' }, { "会議録", 'A' },
        { "講義", 'P' }, { "座談会", 'J' }, { "レター", 'L' }, { "症例検討会", 'J' },
        { "コメント", 'L' } };
    typeNames.clear();
    typeLetters.clear();
    for (const auto& type : types) {
        typeNames << QString::fromUtf8(type.name);
        typeLetters += QLatin1Char(type.letter);
    }
    setTags(24,
        { { DateTag, "DP:" }, { FreeTermTag, "FT:" }, { AbstractTag, "AB:" }, { TypeTag, "PT:" },
            { InstitutionTag, "IN:" }, { UidTag, "UI:" }, { AuthorTag, "AU:" }, { TitleTag, "TI:" },
            { JournalTag, "JN:" }, { VolumeTag, "VO:" }, { IssueTag, "IP:" }, { PageTag, "PG:" },
            { LanguageTag, "LA:" } });
    startRun();
}

void IchuoReader::setString(const QString& value, tagDataItems* record, int index)
{
    if (index == TypeTag) {
        typeLetter = QLatin1Char('J');
        for (int i = 0; i < typeNames.size(); ++i) {
            if (value.startsWith(typeNames.at(i))) {
                typeLetter = typeLetters.at(i);
                break;
            }
        }
        return;
    }
    const bool unwanted = (index == FreeTermTag && !(bits & KeywordsFromFreeTerms))
        || (index == InstitutionTag && !(bits & InstitutionToMemo))
        || (index == UidTag && !(bits & ImportUID)) || index == LanguageTag;
    if (!keepField(!unwanted, value))
        return;
    const int item = itemOf(index);
    record->item[item] = value.left(index == DateTag ? 4 : capacity(item));
}

void IchuoReader::continueLine(const QString& text, tagDataItems* record)
{
    switch (lastTag) {
    case AbstractTag:
    case FreeTermTag:
    case InstitutionTag:
    case JournalTag:
    case TitleTag:
        break;
    default:
        return;
    }
    const int item = itemOf(lastTag);
    ImportHelpers::continueText(record->item[item], text, capacity(item));
    gotText = true;
}

QString IchuoReader::setSourceString(
    const QString& journal, const QString& volume, const QString& issue, const QString& pages)
{
    const QString fullPages = ImportNames::setPageString(pages);
    QString source = journal;
    if (!volume.isEmpty()) {
        if (!journal.isEmpty())
            source += QLatin1Char(' ');
        source += volume;
        if (!issue.isEmpty())
            source += QLatin1Char('(') + issue + QLatin1Char(')');
        if (!fullPages.isEmpty())
            source += QLatin1Char(':') + fullPages;
        return source;
    }
    // Without a volume the issue in parentheses stands in the volume's place: the store's
    // source parsing reads journal and pages back, and the issue as the volume word "(3)"
    // (it holds an issue only behind a volume).
    if (!issue.isEmpty())
        source += (source.isEmpty() ? QString() : QStringLiteral(" ")) + QLatin1Char('(') + issue
            + QLatin1Char(')');
    if (!fullPages.isEmpty()) {
        if (!issue.isEmpty())
            source += QLatin1Char(':');
        else if (!source.isEmpty())
            source += QLatin1Char(' ');
        source += fullPages;
    }
    return source;
}

int IchuoReader::save(tagDataItems* record)
{
    if (!beginSave(record))
        return 0;
    record->item[3]
        = setSourceString(record->item[18], record->item[19], record->item[20], record->item[21]);
    // A comma inside a name would make two names of it: such a list is joined at ";", as
    // the program's split reads it, and a single name ends with one.
    QString& authors = record->item[1];
    if (!authors.contains(QLatin1Char(';'))) {
        const QStringList names = namesOfLine(authors);
        if (std::any_of(names.begin(), names.end(),
                [](const QString& name) { return name.contains(QLatin1Char(',')); }))
            authors = ImportHelpers::joinNames(names);
    }
    return finishSave(record);
}
