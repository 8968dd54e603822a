#include "listdelegate.h"

#include "datamodel.h"
#include "settings.h"

#include <QFontMetrics>
#include <QPainter>

ListDelegate::ListDelegate(QObject* parent)
    : QItemDelegate(parent)
{
}

QSize ListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QItemDelegate::sizeHint(option, index);
}

QString ListDelegate::shortened(const QString& text, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width - 1)
        return text;
    const int limit = width - 21;
    const int length = int(text.size());
    const int wide = qMax(1, metrics.horizontalAdvance(QLatin1Char('W')));
    // The shortest beginning at least limit wide, searched from an estimate; texts of
    // characters wider than "W" start below the estimate.
    int k = qMin(length, metrics.horizontalAdvance(text) / wide);
    while (k > 0 && metrics.horizontalAdvance(text.left(k - 1)) >= limit)
        --k;
    while (k < length && metrics.horizontalAdvance(text.left(k)) < limit)
        ++k;
    int shown = qMin(length, k + 1);
    if (shown < length && text.at(shown - 1).isHighSurrogate())
        ++shown;
    return text.left(shown) + QStringLiteral("..");
}

void ListDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect rect = option.rect;
    const int row = index.row();
    const int column = index.column();
    const int rows = index.model()->rowCount();
    const QString text = index.data(Qt::DisplayRole).toString();
    const bool marked = index.data(DataModel::SelectedRole).toBool();
    const bool focused = option.state & QStyle::State_Selected;
    const bool shaded = Settings::paintLine() && row % 2 == 0;

    if (shaded && row + 1 < rows)
        painter->fillRect(rect, Settings::backgroundColor());
    else if (focused)
        painter->fillRect(rect, Qt::white);

    if (column > 0) {
        if (marked)
            painter->fillRect(QRect(QPoint(rect.left() + 1, rect.top()),
                                  QPoint(rect.right() + 1, rect.bottom() - 1)),
                Settings::selectionColor());
        const QRect textRect(
            QPoint(rect.left() + 2, rect.top()), QPoint(rect.right() - 2, rect.bottom()));
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            shortened(text, painter->fontMetrics(), textRect.right() - textRect.left()));
        return;
    }

    painter->setBackgroundMode(Qt::OpaqueMode);
    const QColor colour = index.data(DataModel::IdDisplayRole).toBool() ? Settings::idColor()
                                                                        : Settings::numberColor();
    if (focused) {
        painter->setBackground(colour);
        painter->setPen(Qt::white);
    } else {
        painter->setBackground(shaded ? Settings::backgroundColor() : QColor(Qt::white));
        painter->setPen(colour);
    }
    painter->drawText(
        QRect(QPoint(rect.left(), rect.top()), QPoint(rect.right() - 4, rect.bottom())),
        Qt::AlignRight | Qt::AlignVCenter, text);
    painter->setBackground(Qt::white);
    painter->setPen(Qt::black);
    painter->setBackgroundMode(Qt::TransparentMode);
}
