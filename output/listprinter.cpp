#include "listprinter.h"

#include "pageformat.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Millimetres as a margin, never negative nor more than a page could hold.
qreal margin(int millimetres)
{
    return qBound(0, millimetres, 100);
}

// Single, 1.5 or double spacing over the blocks' own line height.
void applyLineSpacing(QTextDocument& document, int lineHeight)
{
    const int percent = lineHeight == 1 ? 150 : lineHeight == 2 ? 200 : 100;
    QTextCursor cursor(&document);
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(percent, QTextBlockFormat::ProportionalHeight);
    cursor.mergeBlockFormat(format);
}

} // namespace

bool printList(QPrinter* printer, const QStringList& pages, const QFont& font,
    const tagPageFormat& setup, const QString& dataFileName)
{
    printer->setPageMargins(QMarginsF(margin(setup.leftMargin), margin(setup.topMargin),
                                margin(setup.rightMargin), margin(setup.bottomMargin)),
        QPageLayout::Millimeter);
    QTextDocument document;
    document.setDefaultFont(font);
    document.setHtml(pages.join(QString()));
    applyLineSpacing(document, setup.lineHeight);

    QPainter painter;
    if (!painter.begin(printer))
        return false;
    const QRectF page = printer->pageLayout().paintRectPixels(printer->resolution());
    const QFontMetricsF metrics(font, printer);
    const qreal line = metrics.lineSpacing();
    const bool head = setup.printDataFile && !dataFileName.isEmpty();
    const bool foot = !setup.pageNumberPattern.isEmpty();
    const qreal top = head ? line * 2 : 0;
    const qreal bottom = foot ? line * 2 : 0;
    const QSizeF body(page.width(), qMax(line, page.height() - top - bottom));
    document.setPageSize(body);
    const int count = qMax(1, document.pageCount());
    painter.setFont(font);
    for (int n = 0; n < count; ++n) {
        if (n > 0 && !printer->newPage())
            return false;
        if (head)
            painter.drawText(QRectF(0, 0, page.width(), line), Qt::AlignLeft, dataFileName);
        if (foot) {
            const QString number
                = QString(setup.pageNumberPattern).replace(QLatin1String("%1"), QString::number(n + 1));
            painter.drawText(QRectF(0, page.height() - line, page.width(), line), Qt::AlignHCenter,
                number);
        }
        painter.save();
        painter.translate(0, top - n * body.height());
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(0, n * body.height(), body.width(), body.height());
        painter.setClipRect(context.clip);
        document.documentLayout()->draw(&painter, context);
        painter.restore();
    }
    return painter.end() && printer->printerState() != QPrinter::Error;
}
