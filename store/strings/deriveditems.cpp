/*
 * Computes items 13-28 of a record from its stored items and gives the text shown for any item.
 * modifyString is the outer entry: it decodes the group, returns items the buffer's mask marks as
 * read, and passes unread derived items to setEachItem. That picks the source text through
 * itemDependency and cuts out the wanted part. storedItemsFor tells a caller beforehand which
 * stored items must be in the buffer for this to work, so its cases have to follow those of
 * itemDependency and setEachItem.
 */
#include "deriveditems.h"

#include "characters.h"
#include "names.h"
#include "sourceparser.h"
#include "texttags.h"
#include "today.h"

#include <QHash>

namespace
{

// Each value is both an index into the buffer's items and a bit position in the item masks. Items
// 18-21 have no name here and are reached through the range LocationItem to IdentifierItem.
enum {
    DateItem = 0,
    AuthorsItem = 1,
    TitleItem = 2,
    SourceItem = 3,
    YearItem = 4,
    ListItem = 7,
    GroupItem = 8,
    AuthorItem = 13,
    EditorItem = 14,
    ShortTitleItem = 15,
    BookTitleItem = 16,
    LocationItem = 17,
    IdentifierItem = 22,
    FirstAuthorItem = 23,
    LastAuthorItem = 24,
    FirstListItem = 25,
    LastListItem = 26,
    FullYearItem = 27,
    FullDateItem = 28
};

// The first character of the group code marks the language; a record without a group counts as not
// local.
QChar languageMark(const tagDataItems* buffer)
{
    const QString& group = buffer->item[GroupItem];
    return group.isEmpty() ? localLanguageCharacter(false) : group.at(0);
}

QChar groupType(const tagDataItems* buffer)
{
    // A buffer never given a group reads as a journal record.
    const QString& group = buffer->item[GroupItem];
    return group.size() >= 2 ? group.at(1) : QChar(QLatin1Char('J'));
}

// Item text without the quotes the user sees; a quote never stands inside a tag, but its
// going may join characters that would then read as one.
QString withoutQuotes(const QString& text)
{
    const QString seen = shownItemText(text);
    QList<ShownTextEdit> edits;
    // Positions refer to the shown text before any removal, so they are collected first and
    // applied in one call.
    for (qsizetype i = 0; i < seen.size(); ++i) {
        if (seen.at(i) == QLatin1Char('"'))
            edits.append({ i, 1, QString() });
    }
    return edits.isEmpty() ? text : editShownItemText(text, edits);
}

// The first or last name of the names before the editor separator, without quotes.
QString nameOfList(const QString& text, QChar mark, bool last)
{
    // A full read asks for the first and the last name of one list in turn, and a sort asks
    // again for lists it met before: keep the names of recent lists while the separators
    // stay as they were.
    struct Names {
        QString first;
        QString last;
    };
    struct Cache {
        QString authorSeparator;
        QString anySeparator;
        QHash<QChar, QHash<QString, Names>> lists;
    };
    // One cache for each thread, so no lock is needed. The outer key is the language mark, since
    // the delimiter, and so the split, can differ by mark for the same text.
    thread_local Cache cache;
    const QString authorSeparator = fieldSeparator(AuthorSeparatorKind);
    const QString anySeparator = fieldSeparator(AnySeparatorKind);
    // Cached names are valid only for the separators they were split with. This must come before
    // the reference to the inner table is taken, as clearing destroys the inner tables.
    if (cache.authorSeparator != authorSeparator || cache.anySeparator != anySeparator) {
        cache.lists.clear();
        cache.authorSeparator = authorSeparator;
        cache.anySeparator = anySeparator;
    }
    QHash<QString, Names>& lists = cache.lists[mark];
    auto found = lists.constFind(text);
    if (found == lists.constEnd()) {
        const QString names = setDupFirst(text, AuthorSeparatorKind);
        Names result;
        // Text without a tag can be split directly; anything holding '<' takes the slower way that
        // respects tags.
        if (!names.contains(QLatin1Char('<'))) {
            const QChar quote = QLatin1Char('"');
            const QStringList entries
                = splitText(names, getDelimiter(names, 1, mark), quote, quote, true);
            result.first = entries.isEmpty() ? QString() : entries.first();
            result.last = entries.isEmpty() ? QString() : entries.last();
            result.first.remove(quote);
            result.last.remove(quote);
        } else {
            // Split where the user sees the delimiters, each name reading as it read.
            const QStringList entries = itemTextEntries(names, 1, mark, true);
            result.first = entries.isEmpty() ? QString() : withoutQuotes(entries.first());
            result.last = entries.isEmpty() ? QString() : withoutQuotes(entries.last());
        }
        // Bounds the memory for each mark by dropping the whole table at 4096 lists. The iterator
        // is set anew by the insert, so the clearing leaves none dangling.
        if (lists.size() >= 4096)
            lists.clear();
        found = lists.insert(text, result);
    }
    return last ? found->last : found->first;
}

// The stored date 'yy/MM/dd' with its century: dates after today are of the last century.
QString fullDate(const QString& date)
{
    if (date.isEmpty())
        return QString();
    // Year, month and day are zero-padded and in that order, so comparing the strings compares the
    // dates. With today 24/05/10, 24/05/10 becomes 2024/05/10 and 24/05/11 becomes 1924/05/11.
    const QString today = Today::date().toString(QStringLiteral("yy/MM/dd"));
    return (today < date ? QStringLiteral("19") : QStringLiteral("20")) + date;
}

// Turns a two-character group code into a number: the position of its second character in
// typeLetters, plus 10 for the local language. Position 2 gives 2 or 12. The two ranges stay apart
// only while typeLetters has at most ten letters. Any other length or an unknown letter gives -1.
int groupNumber(const QString& code, const QString& typeLetters)
{
    if (code.size() != 2)
        return -1;
    const int type = typeLetters.indexOf(code.at(1));
    if (type < 0)
        return -1;
    return code.at(0) == localLanguageCharacter(true) ? type + 10 : type;
}

} // namespace

int itemDependency(const tagDataItems* buffer, int item)
{
    switch (item) {
    case AuthorItem:
    case EditorItem:
    case FirstAuthorItem:
    case LastAuthorItem:
        return AuthorsItem;
    case ShortTitleItem:
    case BookTitleItem:
        return TitleItem;
    case FirstListItem:
    case LastListItem:
        // The names come from the list item if it is filled, otherwise from the authors. A
        // local-language record with an empty list stays on the list item, so its first and last
        // names are empty instead of being taken from the authors.
        if (!buffer->item[ListItem].isEmpty()
            || languageMark(buffer) == localLanguageCharacter(true))
            return ListItem;
        return AuthorsItem;
    default:
        return item >= LocationItem && item <= IdentifierItem ? SourceItem : 0;
    }
}

quint32 storedItemsFor(int item)
{
    // The group is always included because the language mark and the group type are read from it.
    // For item 23 the result is bit 8 and bit 1, 0x102.
    quint32 items = 1u << GroupItem;
    switch (item) {
    case AuthorItem:
    case EditorItem:
    case FirstAuthorItem:
    case LastAuthorItem:
        return items | 1u << AuthorsItem;
    case ShortTitleItem:
    case BookTitleItem:
        return items | 1u << TitleItem;
    case FirstListItem:
    case LastListItem:
        // Which of the two is used depends on the list's content, known only after reading, so
        // both are requested.
        return items | 1u << ListItem | 1u << AuthorsItem;
    case FullYearItem:
        return items | 1u << YearItem;
    case FullDateItem:
        return items | 1u << DateItem;
    default:
        if (item >= LocationItem && item <= IdentifierItem)
            return items | 1u << SourceItem;
        if (item >= 0 && item < StoredItemCount)
            return items | 1u << item;
        return StoredItemMask;
    }
}

QString setEachItem(const tagDataItems* buffer, int item)
{
    if (!buffer)
        return QString();
    // For the full year and full date this is item 0 and goes unused; their cases read the buffer
    // themselves.
    const QString& s = buffer->item[itemDependency(buffer, item)];
    switch (item) {
    case AuthorItem:
        return setDupFirst(s, AuthorSeparatorKind);
    case EditorItem:
        return setDupSecond(s, AuthorSeparatorKind);
    case ShortTitleItem:
        return setDupFirst(s, TitleSeparatorKind);
    case BookTitleItem:
        return setDupSecond(s, TitleSeparatorKind);
    case FirstAuthorItem:
    case FirstListItem:
        return nameOfList(s, languageMark(buffer), false);
    case LastAuthorItem:
    case LastListItem:
        return nameOfList(s, languageMark(buffer), true);
    case FullYearItem:
        return buffer->item[YearItem];
    case FullDateItem:
        return fullDate(buffer->item[DateItem]);
    default:
        if (item >= LocationItem && item <= IdentifierItem)
            return getNameVolPage(s, item, groupType(buffer));
        return QString();
    }
}

QString modifyString(
    const tagDataItems* buffer, int item, const QStringList& groupNames, const QString& typeLetters)
{
    if (!buffer || item < 0 || item >= ItemCount)
        return QString();
    // Comes before the mask test so that the raw group code is never returned, even when the item
    // has been read.
    if (item == GroupItem) {
        const int n = groupNumber(buffer->item[GroupItem], typeLetters);
        if (n < 0)
            return QString();
        if (n < 10)
            return groupNames.value(n);
        return groupNames.value(n - 10) + QStringLiteral("(J)");
    }
    // A set bit means the buffer already holds the final text, including derived items, so nothing
    // is computed again.
    if (buffer->itemMask & (1 << item))
        return buffer->item[item];
    if (item >= AuthorItem)
        return setEachItem(buffer, item);
    // A year not marked as read is cut to its first four characters; FullYearItem gives it whole.
    if (item == YearItem)
        return buffer->item[YearItem].left(4);
    return buffer->item[item];
}
