/*
 * Filters a source model down to the rows whose FoundRole value in column 0 converts to a nonzero
 * integer, and leaves the sort order to Qt's own comparison.
 */
#include "listupproxymodel.h"

#include "datamodel.h"

ListupProxyModel::ListupProxyModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{
}

bool ListupProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    return sourceModel()->data(index, DataModel::FoundRole).toInt() != 0;
}

bool ListupProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    return QSortFilterProxyModel::lessThan(left, right);
}
