#ifndef SHOWSELECTPROXYMODEL_H
#define SHOWSELECTPROXYMODEL_H

#include <QSortFilterProxyModel>

// The selected records of the record model, in selection order: the rows the model puts
// first while it shows the selection first. Column 0 is headed "Serial".
class ShowSelectProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit ShowSelectProxyModel(QObject* parent = nullptr);

    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

#endif
