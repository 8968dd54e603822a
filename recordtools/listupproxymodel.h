#ifndef LISTUPPROXYMODEL_H
#define LISTUPPROXYMODEL_H

#include <QSortFilterProxyModel>

// Keeps the rows of the record model that the shown find result marks, in list order.
class ListupProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit ListupProxyModel(QObject* parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

#endif
