/*
 * Draws a list cell in layers: first the fill for shading or focus, then the content on top.
 * Column 0 is right-aligned in its own colour; the other columns are left-aligned and cut to the
 * column by shortened. That search takes its measuring as a function, so it depends on no
 * particular font.
 */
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
    return shortened(
        text, width, [&metrics](const QString& part) { return metrics.horizontalAdvance(part); });
}

QString ListDelegate::shortened(const QString& text, int width, const Advance& advance)
{
    const int length = int(text.size());
    // The cut falls just past the point where a beginning first reaches this width. For a long
    // text with width 100 and 10 pixels a character, limit is 79, the first probe of 10 characters
    // is too wide, the search gives 8, and 9 characters are shown.
    const int limit = width - 21;
    const int wide = qMax(1, advance(QStringLiteral("W")));

    // Beginnings widen with their length. Probe doubling lengths, from as many "W" as the
    // column holds, until one is too wide for the column: then the text does not fit, and
    // that length bounds the search. Only a text that never got too wide is measured whole.
    int low = 0; // every beginning shorter than this is narrower than limit
    int high = 0; // a beginning at least limit wide
    int probe = qBound(1, width / wide, qMax(1, length));
    for (;;) {
        if (probe >= length) {
            if (advance(text) <= width - 1)
                return text;
            high = length;
            break;
        }
        const int probeWidth = advance(text.left(probe));
        if (probeWidth > width - 1) {
            high = probe;
            break;
        }
        if (probeWidth < limit)
            low = probe + 1;
        // Comparing with half the length keeps the doubling from passing length or overflowing.
        probe = probe > length / 2 ? length : probe * 2;
    }

    // The shortest beginning at least limit wide.
    if (limit <= 0)
        high = 0;
    // In a column of 21 pixels or less high is 0, so the loop is skipped and a single character
    // precedes the dots.
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (advance(text.left(middle)) >= limit)
            high = middle;
        else
            low = middle + 1;
    }
    int shown = qMin(length, high + 1);
    // A cut between the halves of a surrogate pair would leave a broken character, so the second
    // half is kept too.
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

    // The last row gets no shading fill, even when its index is even.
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
        // The right edge of a QRect is inclusive, so a cell 100 wide passes 95 here, one less than
        // the width of textRect.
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
    // The text columns draw with whatever pen they find, so the number cell must not leave its
    // colours on the shared painter.
    painter->setBackground(Qt::white);
    painter->setPen(Qt::black);
    painter->setBackgroundMode(Qt::TransparentMode);
}
