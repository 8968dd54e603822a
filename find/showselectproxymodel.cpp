/*
 * Keeps only the source rows whose selection link, read from column 0, is not zero, and heads that
 * column "Serial". Other headers come from the source model, and rows compare as in the base
 * class.
 */
#include "showselectproxymodel.h"

#include "datamodel.h"

ShowSelectProxyModel::ShowSelectProxyModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{
}

QVariant ShowSelectProxyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return QStringLiteral("Serial");
    return sourceModel() != nullptr ? sourceModel()->headerData(section, orientation, role)
                                    : QVariant();
}

bool ShowSelectProxyModel::filterAcceptsRow(int row, const QModelIndex& parent) const
{
    // Without a source no row passes, and a link that does not convert to a number reads as 0.
    const QAbstractItemModel* source = sourceModel();
    return source != nullptr
        && source->data(source->index(row, 0, parent), DataModel::SelectionLinkRole).toInt() != 0;
}

bool ShowSelectProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    return QSortFilterProxyModel::lessThan(left, right);
}
