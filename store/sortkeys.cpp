#include "sortkeys.h"

#include <utility>

namespace
{

const QString& keyOf(const QStringList& keys, short record)
{
    static const QString none;
    return record >= 0 && record < keys.size() ? keys.at(record) : none;
}

// Whether key a goes before key b in the wanted direction.
bool before(const QString& a, const QString& b, int descending)
{
    const int c = QString::localeAwareCompare(a, b);
    return descending ? c > 0 : c < 0;
}

} // namespace

void SortKeys::sort(
    const QStringList* keys, QVector<short>& order, int low, int high, int descending)
{
    if (keys == nullptr || low < 0 || high >= order.size())
        return;
    // The smaller part is sorted by recursion and the larger one in this loop, so the
    // stack stays shallow on any input; the parts are disjoint, so the result is the
    // same as sorting them in turn.
    while (low < high) {
        const QString pivot = keyOf(*keys, order[(low + high) / 2]);
        int i = low;
        int j = high;
        while (i <= j) {
            while (j > low && before(pivot, keyOf(*keys, order[j]), descending))
                --j;
            while (i < high && before(keyOf(*keys, order[i]), pivot, descending))
                ++i;
            if (i <= j) {
                std::swap(order[i], order[j]);
                ++i;
                --j;
            }
        }
        if (j - low < high - i) {
            if (low < j)
                sort(keys, order, low, j, descending);
            low = i;
        } else {
            if (i < high)
                sort(keys, order, i, high, descending);
            high = j;
        }
    }
}
