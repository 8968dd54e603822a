#include "sortexecute.h"

#include "characters.h"
#include "datamodel.h"
#include "sortkeys.h"

#include <QApplication>
#include <QCursor>
#include <QProgressBar>

SortExecute::SortExecute(QVector<tagRecordTable>& rows, tagSortOption* options, QProgressBar* bar)
    : table(rows)
    , option(options)
    , progressBar(bar)
{
}

QVector<short> SortExecute::execSort()
{
    const int n = table.size();
    // The order comes back as 16-bit indexes; more rows could not be told apart.
    if (option == nullptr || n > 0x7fff)
        return QVector<short>();
    QVector<short> result(n + 1);
    QVector<tagSortString> keys(n + 1);
    const int range = option->rangeEnd - option->rangeStart;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    bool complete = true;
    // One buffer for the whole sort, cleared once as a new one would be: each record read
    // into it sets every item the keys are made of, in the room the last one left.
    tagDataItems record;
    if (n > 0 && table.at(0).model)
        table.at(0).model->clearItems(&record, PlainAccess);
    for (int i = 0; i < n; ++i) {
        if (i % 10 == 0)
            progressBarSetValue(range == 0 ? 0 : 100 * i / range);
        result[i] = static_cast<short>(i);
        if (!readSortKeys(table.at(i), &record, &keys[i])) {
            complete = false;
            break;
        }
        // Without regard to letter case every key is compared upper-cased: convert each
        // once, while it is at hand, instead of at every comparison. Items whose text a key
        // shares are let go first, so that the keys are converted in place.
        if (option->caseSensitive == 0) {
            for (QString& item : record.item) {
                if (!item.isDetached())
                    QString().swap(item);
            }
            for (QString& key : keys[i].key)
                key = SortKeys::upperCased(std::move(key));
        }
    }
    if (complete && n > 0) {
        keysUpperCased = option->caseSensitive == 0;
        if (!sortByRanks(keys, result, n))
            sort(keys, result, 0, n - 1);
        keysUpperCased = false;
    }
    progressBarSetValue(100);
    QApplication::restoreOverrideCursor();
    return complete ? result : QVector<short>();
}

bool SortExecute::setSortString(tagRecordTable const& row, tagSortString* keys)
{
    tagDataItems record;
    if (row.model)
        row.model->clearItems(&record, PlainAccess);
    return readSortKeys(row, &record, keys);
}

bool SortExecute::readSortKeys(tagRecordTable const& row, tagDataItems* buffer, tagSortString* keys)
{
    if (row.model == nullptr || keys == nullptr)
        return false;
    tagDataItems& record = *buffer;
    if (row.model->getRawRecord(row.record, &record) != 0)
        return false;
    for (int k = 0; k < KeyCount; ++k) {
        const int item = option->targets[k];
        if (item == 0) {
            keys->key[k] = strippedNode(row.model->databaseFileName())
                + QStringLiteral("%1").arg(int(row.record), 5, 10, QLatin1Char('0'));
        } else if (item < 0 || item >= ItemCount) {
            keys->key[k].clear();
        } else {
            QString text = row.model->getItemString(item, &record, record.logicalNumber);
            keys->key[k] = trimSortString(item, text);
        }
    }
    return true;
}

QString SortExecute::trimSortString(int item, QString& text)
{
    // Long free texts sort by their beginning only.
    if (item == 2 || item == 6 || item == 10 || item == 11)
        return text.left(FreeTextKeyLength);
    return text;
}

int SortExecute::eachCompare(QString& a, QString& b, bool descending)
{
    const int c = option->caseSensitive != 0 || keysUpperCased
        ? QString::localeAwareCompare(a, b)
        : QString::localeAwareCompare(a.toUpper(), b.toUpper());
    return descending ? -c : c;
}

int SortExecute::wholeCompare(tagSortString& a, tagSortString& b)
{
    for (int k = 0; k < KeyCount; ++k) {
        if (option->targets[k] < 0)
            continue;
        const int c = eachCompare(a.key[k], b.key[k], option->reversed[k]);
        if (c != 0)
            return c;
    }
    return 0;
}

bool SortExecute::before(tagSortString& a, tagSortString& b)
{
    return wholeCompare(a, b) < 0;
}

void SortExecute::sort(QVector<tagSortString>& keys, QVector<short>& order, int low, int high)
{
    SortKeys::partitionSort(
        order, low, high, [this, &keys](short a, short b) { return before(keys[a], keys[b]); });
}

bool SortExecute::sortByRanks(const QVector<tagSortString>& keys, QVector<short>& order, int n)
{
    // Each row compared by its rank among all rows: the same answers as comparing the
    // keys, found with one sort instead of at every step.
    QVector<SortKeys::KeyColumn> columns;
    QVector<bool> descending;
    for (int k = 0; k < KeyCount; ++k) {
        if (option->targets[k] < 0)
            continue;
        SortKeys::KeyColumn column;
        column.reserve(n);
        for (int i = 0; i < n; ++i)
            column.append(keys.at(i).key[k]);
        columns.append(column);
        descending.append(option->reversed[k]);
    }
    if (columns.isEmpty())
        return false;
    const QVector<int> ranks = SortKeys::localeRanks(columns, descending);
    if (ranks.size() != n)
        return false;
    SortKeys::partitionSort(
        order, 0, n - 1, [&ranks](short a, short b) { return ranks.at(a) < ranks.at(b); });
    return true;
}

void SortExecute::progressBarSetValue(int value)
{
    if (progressBar != nullptr)
        progressBar->setValue(value);
}
