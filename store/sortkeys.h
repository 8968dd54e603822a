#ifndef SORTKEYS_H
#define SORTKEYS_H

#include <QStringList>
#include <QVector>

// Sorting the logical order of a store by one prepared key per physical record,
// as a click on a list column header asks for.
namespace SortKeys
{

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
