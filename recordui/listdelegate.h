#ifndef LISTDELEGATE_H
#define LISTDELEGATE_H

#include <QItemDelegate>
#include <functional>

// Paints the cells of the record list: the number (or record ID) column in its colour,
// alternate-line shading, the mark of selected records and the shortening of long texts.
// The colours are the process-wide ones of the settings.
class ListDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit ListDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The text drawn for text in a column of the given pixel width: whole when it fits,
    // else its beginning followed by "..".
    static QString shortened(const QString& text, const QFontMetrics& metrics, int width);

    // The pixel width of a text, as the painter's font measures it.
    using Advance = std::function<int(const QString&)>;
    // The same with the measuring passed in. A cell costs a few measurements of short
    // beginnings, however long its text.
    static QString shortened(const QString& text, int width, const Advance& advance);
};

#endif
