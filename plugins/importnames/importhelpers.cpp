/*
 * Gives the import readers their common text work: recognising tags, joining names, keywords and
 * wrapped lines within a length limit, and clearing or trimming a record's items. The functions
 * keep nothing between calls except the table of item lengths; the text being built belongs to the
 * caller and is extended in place.
 */
#include "importhelpers.h"

#include "dataitems.h"
#include "identifiers.h"
#include "importnames.h"
#include "texttags.h"
#include "today.h"

namespace ImportHelpers
{

int capacity(int position)
{
    // The table is fetched once, on the first call. A position outside it gets the general holder
    // capacity instead of an error.
    static const QList<int> lengths = maxItemLengths();
    return position >= 0 && position < lengths.size() ? lengths.at(position) + ItemTagSlack
                                                      : HolderCapacity;
}

bool iskstring(const QString& text)
{
    // This looks at UTF-16 units, so besides kana, Han and Hangul the halves of a surrogate pair,
    // 0xd800 and up, count as well.
    for (const QChar c : text) {
        if (c.unicode() > 0x2fff)
            return true;
    }
    return false;
}

QString groupItem(const QString& authors, QChar typeLetter)
{
    return QString(iskstring(authors) ? QLatin1Char('K') : QLatin1Char('E')) + typeLetter;
}

QString todayItem()
{
    return Today::date().toString(QStringLiteral("yy/MM/dd"));
}

int getType(const QString& line, const QStringList& tags, int minLength)
{
    // The test for an empty line protects at(0) when minLength is 0.
    if (line.size() < minLength || line.isEmpty() || line.at(0) == QLatin1Char(' '))
        return 0;
    // Starts at 1 because 0 means "no tag". Unused entries are skipped, since every line starts
    // with an empty string. If two tags match, the lower index wins.
    for (int i = 1; i < tags.size(); ++i) {
        if (!tags.at(i).isEmpty() && line.startsWith(tags.at(i)))
            return i;
    }
    return 0;
}

void setKeywords(QString& keywords, const QString& keyword, int limit)
{
    if (keyword.isEmpty())
        return;
    // A keyword with a comma of its own is quoted, or it would read as two in the comma-separated
    // list.
    const QString text = keyword.contains(QLatin1Char(','))
        ? QLatin1Char('"') + keyword + QLatin1Char('"')
        : keyword;
    ImportNames::appendCapped(
        keywords, keywords.isEmpty() ? QString() : QStringLiteral(", "), text, limit);
}

void continueText(QString& value, const QString& text, int limit)
{
    if (text.isEmpty())
        return;
    ImportNames::appendCapped(
        value, value.isEmpty() ? QString() : QStringLiteral(" "), text, limit);
}

void finishItems(tagDataItems* record)
{
    // Cut to what the store keeps, then trimmed: no item ends with a blank at its cut.
    trimStoredItems(record);
}

void clearItems(tagDataItems* record)
{
    for (QString& item : record->item)
        item.clear();
    record->modifiedItems = 0;
}

QString joinNames(const QStringList& names)
{
    // One name with a comma changes the separator for the whole list: "Smith J" and "Lee K" give
    // "Smith J, Lee K", but "Smith, J" and "Lee, K" give "Smith, J; Lee, K;".
    bool comma = false;
    for (const QString& name : names)
        comma = comma || name.contains(QLatin1Char(','));
    QString text;
    for (const QString& name : names)
        ImportNames::appendCapped(text,
            text.isEmpty() ? QString() : (comma ? QStringLiteral("; ") : QStringLiteral(", ")),
            name, capacity(1));
    // The closing semicolon is added only while there is room for it, so the text never grows past
    // the capacity on its account.
    if (comma && !text.isEmpty() && text.size() < capacity(1))
        text += QLatin1Char(';');
    return text;
}

} // namespace ImportHelpers
