#include "sortkeys.h"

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
    if (keys == nullptr)
        return;
    partitionSort(order, low, high, [keys, descending](short a, short b) {
        return before(keyOf(*keys, a), keyOf(*keys, b), descending);
    });
}
