#ifndef SHOWSELECTDELEGATE_H
#define SHOWSELECTDELEGATE_H

#include <QItemDelegate>

// Paints the review of selected records: the serial number in column 0, the other cells
// shaded with their text on one line, shortened with ".." when the cell is too narrow.
class ShowSelectDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit ShowSelectDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

#endif
