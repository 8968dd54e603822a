#include "sortexecute.h"

#include "characters.h"
#include "datamodel.h"
#include "deriveditems.h"
#include "sortkeys.h"
#include "texttags.h"

#include <QApplication>
#include <QCursor>
#include <QProgressBar>
#include <algorithm>
#include <functional>
#include <numeric>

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
    // Each key column in one buffer.
    SortKeys::KeyText columns[KeyCount]
        = { SortKeys::KeyText(n), SortKeys::KeyText(n), SortKeys::KeyText(n) };
    const int range = option->rangeEnd - option->rangeStart;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    bool complete = true;
    // Without regard to letter case every key is compared upper-cased: each is converted
    // once, as it is copied, instead of at every comparison.
    const bool upper = option->caseSensitive == 0;
    // One buffer for the whole sort, cleared once as a new one would be: each record read
    // into it sets every item the keys are made of, in the room the last one left.
    tagDataItems record;
    if (n > 0 && table.at(0).model)
        table.at(0).model->clearItems(&record, PlainAccess);
    // Only the items the keys are made of are decoded.
    quint32 needed = 1u << 8;
    for (int k = 0; k < KeyCount; ++k) {
        if (option->targets[k] > 0)
            needed |= storedItemsFor(option->targets[k]);
    }
    for (int i = 0; i < n; ++i)
        result[i] = static_cast<short>(i);
    // The records are read in the order they lie in their files, which lets each read go
    // ahead even when the rows stand sorted already; the keys are kept in that order and
    // found by the position each row was read at.
    std::vector<int> readOrder(size_t(n), 0);
    std::iota(readOrder.begin(), readOrder.end(), 0);
    const auto inFileOrder = [this](int a, int b) {
        const tagRecordTable& x = table.at(a);
        const tagRecordTable& y = table.at(b);
        if (x.model != y.model)
            return std::less<DataModel*>()(x.model, y.model);
        return x.record < y.record;
    };
    if (!std::is_sorted(readOrder.begin(), readOrder.end(), inFileOrder))
        std::stable_sort(readOrder.begin(), readOrder.end(), inFileOrder);
    std::vector<int> position(size_t(n), 0);
    for (int j = 0; j < n; ++j) {
        if (j % 10 == 0)
            progressBarSetValue(range == 0 ? 0 : 100 * j / range);
        const int i = readOrder[size_t(j)];
        position[size_t(i)] = j;
        const tagRecordTable& row = table.at(i);
        if (row.model == nullptr || row.model->getRawRecord(row.record, &record, needed) != 0) {
            complete = false;
            break;
        }
        for (int k = 0; k < KeyCount; ++k)
            columns[k].append(keyText(row, record, k), upper);
    }
    if (complete && n > 0) {
        keysUpperCased = upper;
        if (!sortByRanks(columns, position, result, n)) {
            // The keys compared one pair at a time, as they are.
            QVector<tagSortString> keys(n + 1);
            for (int i = 0; i < n; ++i) {
                for (int k = 0; k < KeyCount; ++k)
                    keys[i].key[k] = columns[k].at(position[size_t(i)]).toString();
            }
            sort(keys, result, 0, n - 1);
        }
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
    if (row.model->getRawRecord(row.record, buffer) != 0)
        return false;
    for (int k = 0; k < KeyCount; ++k)
        keys->key[k] = keyText(row, *buffer, k);
    return true;
}

QString SortExecute::keyText(tagRecordTable const& row, tagDataItems& record, int k)
{
    const int item = option->targets[k];
    if (item == 0) {
        return strippedNode(row.model->databaseFileName())
            + QStringLiteral("%1").arg(int(row.record), 5, 10, QLatin1Char('0'));
    }
    if (item < 0 || item >= ItemCount)
        return QString();
    // Records sort by what the user sees, a typed tag as typed.
    QString text = shownItemText(row.model->getItemString(item, &record, record.logicalNumber));
    return trimSortString(item, text);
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

bool SortExecute::sortByRanks(
    const SortKeys::KeyText* keys, const std::vector<int>& position, QVector<short>& order, int n)
{
    // Each row compared by its rank among all rows: the same answers as comparing the
    // keys, found with one sort instead of at every step.
    QVector<SortKeys::KeyColumn> columns;
    QVector<bool> descending;
    for (int k = 0; k < KeyCount; ++k) {
        if (option->targets[k] < 0)
            continue;
        SortKeys::KeyColumn column(n);
        for (int i = 0; i < n; ++i)
            column[i] = keys[k].at(position[size_t(i)]);
        columns.append(column);
        descending.append(option->reversed[k]);
    }
    if (columns.isEmpty())
        return false;
    const QVector<int> ranks = SortKeys::localeRanks(columns, descending);
    if (ranks.size() != n)
        return false;
    SortKeys::orderByRanks(
        order, 0, n - 1, [&ranks](short row) { return ranks.at(row); }, false);
    return true;
}

void SortExecute::progressBarSetValue(int value)
{
    if (progressBar != nullptr)
        progressBar->setValue(value);
}
