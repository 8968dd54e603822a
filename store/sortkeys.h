#ifndef SORTKEYS_H
#define SORTKEYS_H

#include <QStringList>
#include <QVector>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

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
    // Elements reached through a plain pointer: QVector's own access checks for sharing at
    // every step.
    short* const data = order.data();
    while (low < high) {
        const short pivot = data[(low + high) / 2];
        int i = low;
        int j = high;
        while (i <= j) {
            while (j > low && less(pivot, data[j]))
                --j;
            while (i < high && less(data[i], pivot))
                ++i;
            if (i <= j) {
                std::swap(data[i], data[j]);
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

// Sorts order[low..high] by rankOf(element), as partitionSort with that comparison does,
// highest rank first when descending. When the elements' ranks are 0 up to their count
// less one, each once, that order is the only one there is and is placed directly.
template <class RankOf>
void orderByRanks(QVector<short>& order, int low, int high, RankOf rankOf, bool descending)
{
    if (low < 0 || high >= order.size() || low >= high)
        return;
    const int count = high - low + 1;
    std::vector<short> placed(size_t(count), 0);
    std::vector<bool> taken(size_t(count), false);
    bool distinct = true;
    for (int i = low; i <= high && distinct; ++i) {
        const int rank = rankOf(order.at(i));
        const int slot = descending ? count - 1 - rank : rank;
        distinct = rank >= 0 && rank < count && !taken[size_t(slot)];
        if (distinct) {
            taken[size_t(slot)] = true;
            placed[size_t(slot)] = order.at(i);
        }
    }
    if (distinct) {
        std::copy(placed.begin(), placed.end(), order.begin() + low);
        return;
    }
    // Each element's rank looked up once, into a table by its value.
    const auto range = std::minmax_element(order.cbegin() + low, order.cbegin() + high + 1);
    const int lowest = *range.first;
    std::vector<int> rankOfValue(size_t(*range.second - lowest + 1), 0);
    for (int i = low; i <= high; ++i)
        rankOfValue[size_t(order.at(i) - lowest)] = rankOf(order.at(i));
    const int* const ranks = rankOfValue.data();
    partitionSort(order, low, high, [ranks, lowest, descending](short a, short b) {
        const int rankA = ranks[a - lowest];
        const int rankB = ranks[b - lowest];
        return descending ? rankA > rankB : rankA < rankB;
    });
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

// The keys of many rows end to end in one buffer, row after row: none has a string of its
// own to allocate, copy and free, and the records read for them keep their room.
class KeyText
{
public:
    explicit KeyText(int rows = 0);

    // Appends the next row's key, upper-cased as key.toUpper() gives it when upper is set.
    void append(QStringView key, bool upper = false);
    QStringView at(int row) const;
    int size() const { return int(ends.size()); }

private:
    char16_t* room(size_t size);

    std::unique_ptr<char16_t[]> text;
    size_t used = 0;
    size_t capacity = 0;
    std::vector<size_t> ends;
};

// The same for one column in ascending order.
QVector<int> localeRanks(const QStringList& keys);

// text.toUpper(), quicker for plain ASCII, where only a-z change (and then one for one).
QString upperCased(QString text);

// Partition sort of order[low..high] (physical numbers) by keys[physical number],
// locale-aware and as the keys stand; descending when descending is non-zero.
// A physical number without a key sorts as an empty key.
void sort(const QStringList* keys, QVector<short>& order, int low, int high, int descending);
void sort(const KeyText& keys, QVector<short>& order, int low, int high, int descending);

// Sorts positions 1 to the logical count of the store's order by keys[physical
// number] and rebuilds the inverse order. The store is the record store (or its
// order part): anything with recordNumber, getloc, setloc and setxloc.
template <class Store, class Keys> int execSort(Store* store, const Keys& keys, int descending)
{
    const int count = store->recordNumber();
    if (count < 2)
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

template <class Store> int execSort(Store* store, QStringList* keys, int descending)
{
    return keys == nullptr ? 0 : execSort(store, static_cast<const QStringList*>(keys), descending);
}

} // namespace SortKeys

#endif
