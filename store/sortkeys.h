#ifndef SORTKEYS_H
#define SORTKEYS_H

#include <QStringList>
#include <QVector>
#include <utility>

// Sorting the logical order of a store by one prepared key per physical record,
// as a click on a list column header asks for.
namespace SortKeys
{

// Partition sort of order[low..high], where less(a, b) says whether the element
// numbered a goes before the one numbered b. The smaller part is sorted by recursion
// and the larger one in this loop, so the stack stays shallow on any input; the parts
// are disjoint, so the result is the same as sorting them in turn.
template <class Less> void partitionSort(QVector<short>& order, int low, int high, Less less)
{
    if (low < 0 || high >= order.size())
        return;
    while (low < high) {
        const short pivot = order.at((low + high) / 2);
        int i = low;
        int j = high;
        while (i <= j) {
            while (j > low && less(pivot, order.at(j)))
                --j;
            while (i < high && less(order.at(i), pivot))
                ++i;
            if (i <= j) {
                std::swap(order[i], order[j]);
                ++i;
                --j;
            }
        }
        if (j - low < high - i) {
            if (low < j)
                partitionSort(order, low, j, less);
            low = i;
        } else {
            if (i < high)
                partitionSort(order, i, high, less);
            high = j;
        }
    }
}

// Ranks of rows whose keys stand in columns of one length: rank a < rank b exactly when row
// a goes before row b comparing the columns in turn with QString::localeAwareCompare, each
// column reversed where descending says; equal ranks when every column compares equal.
// The order is found by a cheaper comparison (code units, collation keys or, for plain
// letters, their collation weights guessed) and each pair of neighbours in it is checked
// with localeAwareCompare, which proves the two orders the same; empty when the check
// fails, so that the caller compares the strings themselves.
typedef QVector<QStringView> KeyColumn;
QVector<int> localeRanks(const QVector<KeyColumn>& columns, const QVector<bool>& descending);

// The same for one column in ascending order.
QVector<int> localeRanks(const QStringList& keys);

// text.toUpper(), quicker for plain ASCII, where only a-z change (and then one for one).
QString upperCased(QString text);

// Partition sort of order[low..high] (physical numbers) by keys[physical number],
// locale-aware and as the keys stand; descending when descending is non-zero.
// A physical number without a key sorts as an empty key.
void sort(const QStringList* keys, QVector<short>& order, int low, int high, int descending);

// Sorts positions 1 to the logical count of the store's order by keys[physical
// number] and rebuilds the inverse order. The store is the record store (or its
// order part): anything with recordNumber, getloc, setloc and setxloc.
template <class Store> int execSort(Store* store, QStringList* keys, int descending)
{
    const int count = store->recordNumber();
    if (count < 2 || keys == nullptr)
        return 0;
    QVector<short> order(count + 1);
    for (int i = 1; i <= count; ++i)
        order[i] = static_cast<short>(store->getloc(i));
    sort(keys, order, 1, count, descending);
    for (int i = 1; i <= count; ++i)
        store->setloc(i, order[i]);
    store->setxloc();
    return 0;
}

} // namespace SortKeys

#endif
