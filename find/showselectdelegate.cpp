/*
 * Draws the cells of the selected-records table directly with the painter, bypassing the base
 * class painting. Column 0 shows the row number, and the other columns show the text of
 * SelectionOrderRole, shaded when SelectionLinkRole is not 0.
 */
#include "showselectdelegate.h"

#include "datamodel.h"
#include "listdelegate.h"

#include <QPainter>

ShowSelectDelegate::ShowSelectDelegate(QObject* parent)
    : QItemDelegate(parent)
{
}

void ShowSelectDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect rect = option.rect;
    const int row = index.row();
    const int column = index.column();
    const QString text = index.data(DataModel::SelectionOrderRole).toString();
    const int flag = index.data(DataModel::SelectionLinkRole).toInt();
    const int rows = index.model()->rowCount();

    painter->save();
    // Nothing drawn here may reach a neighbouring cell.
    painter->setClipRect(rect);
    painter->setFont(option.font);
    // The fill leaves the left pixel column and the bottom pixel line free: a cell spanning x 10
    // to 59 and y 0 to 19 is filled from 11 to 59 and 0 to 18.
    if (flag != 0 && row + 1 <= rows && column != 0)
        painter->fillRect(
            QRect(QPoint(rect.left() + 1, rect.top()), QPoint(rect.right(), rect.bottom() - 1)),
            QColor(192, 192, 192));

    if (column == 0) {
        const bool selected = option.state & QStyle::State_Selected;
        const QColor purple(128, 0, 128);
        const QColor white(255, 255, 255);
        // Opaque mode colours only the area behind the digits, not the whole cell.
        painter->setBackgroundMode(Qt::OpaqueMode);
        painter->setBackground(selected ? purple : white);
        painter->setPen(selected ? white : purple);
        painter->drawText(rect.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter,
            QString::number(row + 1));
        painter->setBackground(Qt::white);
        painter->setPen(Qt::black);
        painter->setBackgroundMode(Qt::TransparentMode);
    } else {
        const QRect inner = rect.adjusted(2, 0, -2, 0);
        // Measured with the font set above, so setFont() must come first.
        const QString shown = ListDelegate::shortened(text, painter->fontMetrics(), inner.width());
        painter->drawText(inner, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
    painter->restore();
}

QSize ShowSelectDelegate::sizeHint(
    const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QItemDelegate::sizeHint(option, index);
}
