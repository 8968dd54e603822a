/*
 * Supplies the fixed captions, limits and column widths of a record's items, and builds the HTML
 * preview of one record. The item lists are positional: an index in actualItemHeaders is the
 * stored item number 0-12, derivedItemHeaders goes on from 13 and extraItemHeaders from 25.
 * Reordering one list without the others would pair captions with the wrong data.
 */
#include "dataitems.h"

#include "texttags.h"

QString refDataFile()
{
    return QStringLiteral("RefDataFile");
}

QString transferFile()
{
    return QStringLiteral("TransferFile");
}

QString itemStringInSequence()
{
    return QStringLiteral("DWQSYKCLGRMNUAETBOJVIP@FZ");
}

QStringList actualItemHeaders()
{
    return {QStringLiteral("Number"),   QStringLiteral("Full Authors"),
            QStringLiteral("Full Title"), QStringLiteral("Source"),
            QStringLiteral("Year"),     QStringLiteral("Keywords"),
            QStringLiteral("Comment"),  QStringLiteral("List(alphabet.)"),
            QStringLiteral("Group"),    QStringLiteral("Remark"),
            QStringLiteral("Memo"),     QStringLiteral("Note"),
            QStringLiteral("UID")};
}

QStringList derivedItemHeaders()
{
    return {QStringLiteral("Author(s)"),   QStringLiteral("Editor(s)"),
            QStringLiteral("Title"),       QStringLiteral("Book Title"),
            QStringLiteral("Location"),    QStringLiteral("Journal"),
            QStringLiteral("Volume"),      QStringLiteral("Issue"),
            QStringLiteral("Page"),        QStringLiteral("DOI"),
            QStringLiteral("First Author"), QStringLiteral("Last Author")};
}

QStringList extraItemHeaders()
{
    return {QStringLiteral("First List(alphabet.)"), QStringLiteral("Last List(alphabet.)"),
            QStringLiteral("Year(full)"), QStringLiteral("Date")};
}

QStringList fieldNames()
{
    // Differs from the stored captions only at index 0, because item 0 of a buffer holds the date
    // that a full read expands.
    QStringList names = actualItemHeaders();
    names[0] = QStringLiteral("Date");
    return names;
}

QList<int> maxItemLengths()
{
    // One limit for each of the 13 stored items, in the order of actualItemHeaders.
    return {9, 1000, 500, 400, 20, 1000, 5000, 200, 3, 12, 2000, 5000, 16};
}

QList<int> itemHeaderWidths()
{
    return {8,  20, 60, 40, 12, 40, 60, 30, 10, 12, 30, 60, 10, 20, 20,
            60, 40, 20, 6,  6,  10, 20, 20, 20, 20, 20, 20, 12, 12};
}

QStringList getGroupStrings()
{
    return {QStringLiteral("Journal"),  QStringLiteral("Review"),
            QStringLiteral("Chapter"),  QStringLiteral("Book"),
            QStringLiteral("Abstract"), QStringLiteral("Presentation"),
            QStringLiteral("Letter")};
}

QString recordPreviewHtml(const tagDataItems& record)
{
    // The breaks and the comma are written even when items are empty, and stay outside the
    // conversion so that they act as markup.
    return itemTextAsHtml(record.item[1]) + QLatin1String("<br>") + itemTextAsHtml(record.item[2])
        + QLatin1String("<br>") + itemTextAsHtml(record.item[3]) + QLatin1Char(',')
        + itemTextAsHtml(record.item[4]);
}
