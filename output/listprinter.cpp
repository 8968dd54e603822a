#include "listprinter.h"

#include "opensets.h"
#include "pageformat.h"
#include "waitcursor.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QProgressDialog>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>

namespace {

int progressDelay = 1000;

// Entries laid out at a time: a few pages' worth, small enough that one layout leaves the
// window responsive and memory low.
const int chunkEntries = 80;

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

// Every entry is laid out left to right, whatever script its text begins with: the list
// number hangs into the left margin and stands where every other entry's number stands.
// The text of a right-to-left script still runs right to left within its lines.
void layOutLeftToRight(QTextDocument& document)
{
    QTextCursor cursor(&document);
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLayoutDirection(Qt::LeftToRight);
    cursor.mergeBlockFormat(format);
}

// One print run: the painter, the page frame and the number of the next page.
struct PageSender {
    QPrinter* printer;
    QPainter* painter;
    const tagPageFormat& setup;
    QString dataFileName;
    QRectF page;
    qreal line = 0;
    qreal top = 0;
    QSizeF body;
    bool head = false;
    bool foot = false;
    int sent = 0;

    // Sends page n of the laid-out document as the next page of the run.
    // Nothing at or below limit (document height) is painted: it goes out later.
    bool send(QTextDocument& document, int n, qreal limit)
    {
        if (sent > 0 && !printer->newPage())
            return false;
        ++sent;
        if (head)
            painter->drawText(QRectF(0, 0, page.width(), line), Qt::AlignLeft, dataFileName);
        if (foot) {
            const QString number = QString(setup.pageNumberPattern)
                                       .replace(QLatin1String("%1"), QString::number(sent));
            painter->drawText(
                QRectF(0, page.height() - line, page.width(), line), Qt::AlignHCenter, number);
        }
        painter->save();
        painter->translate(0, top - n * body.height());
        QAbstractTextDocumentLayout::PaintContext context;
        const qreal from = n * body.height();
        context.clip = printedPart(body, n, limit);
        painter->setClipRect(QRectF(0, from, body.width(), qMin(body.height(), limit - from)));
        document.documentLayout()->draw(painter, context);
        painter->restore();
        return true;
    }
};

// Where the next layout takes over: the first entry that does not end on the pages before
// the document's last goes, with the entries after it, to the next layout, which starts on
// a fresh page. Sets carried to that entry (counted from entryBlock, the block number of
// the document's first entry) and returns the document height up to its top, or -1 when
// the first entry already reaches the last page.
qreal takeOver(QTextDocument& document, int entryBlock, int count, qreal height, int* carried)
{
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    const qreal painted = (count - 1) * height;
    int k = 0;
    for (QTextBlock block = document.findBlockByNumber(entryBlock); block.isValid();
         block = block.next(), ++k) {
        const QRectF rect = layout->blockBoundingRect(block);
        if (rect.bottom() > painted) {
            if (k == 0)
                return -1;
            *carried = k;
            return rect.top();
        }
    }
    return -1;
}
// Whether the file ends with a PDF's end mark.
bool pdfEnds(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 5)
        return false;
    file.seek(qMax<qint64>(0, file.size() - 64));
    return file.readAll().trimmed().endsWith("%%EOF");
}
} // namespace

QRectF printedPart(const QSizeF& body, int n, qreal limit)
{
    const qreal from = n * body.height();
    const qreal edge = 0.5;
    return QRectF(0, from, body.width(), qMin(body.height(), limit - from))
        .adjusted(0, edge, 0, -edge);
}

void setPrintProgressDelay(int milliseconds)
{
    progressDelay = milliseconds;
}

bool printList(QPrinter* printer, const QStringList& pages, const QFont& font,
    const tagPageFormat& setup, const QString& dataFileName, QWidget* parent, bool* cancelled)
{
    if (cancelled)
        *cancelled = false;
    // A print to a file never replaces a file of an open data-file set.
    if (!printer->outputFileName().isEmpty()
        && !OpenSets::refusal(printer->outputFileName()).isEmpty())
        return false;
    printer->setPageMargins(QMarginsF(margin(setup.leftMargin), margin(setup.topMargin),
                                margin(setup.rightMargin), margin(setup.bottomMargin)),
        QPageLayout::Millimeter);
    QPainter painter;
    if (!painter.begin(printer))
        return false;
    WaitCursor wait;
    PageSender sender { printer, &painter, setup, dataFileName, QRectF(), 0, 0, QSizeF(), false,
        false, 0 };
    sender.page = printer->pageLayout().paintRectPixels(printer->resolution());
    const QFontMetricsF metrics(font, printer);
    sender.line = metrics.lineSpacing();
    sender.head = setup.printDataFile && !dataFileName.isEmpty();
    sender.foot = !setup.pageNumberPattern.isEmpty();
    sender.top = sender.head ? sender.line * 2 : 0;
    const qreal bottom = sender.foot ? sender.line * 2 : 0;
    sender.body = QSizeF(
        sender.page.width(), qMax(sender.line, sender.page.height() - sender.top - bottom));
    painter.setFont(font);

    // The first piece is the document's head, the last its foot, the others one entry each.
    const int last = qMax(1, int(pages.size()) - 1);
    QProgressDialog progress(parent);
    progress.setLabelText(QCoreApplication::translate("TextOutput", "Sending data to printer..."));
    progress.setRange(0, last - 1);
    progress.setMinimumDuration(progressDelay);
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);
    QElapsedTimer sinceTurn;
    sinceTurn.start();

    int next = 1;
    bool ok = true;
    while (ok) {
        const int end = qMin(last, next + chunkEntries);
        const bool final = end >= last;
        QString html = next == 1 ? pages.value(0) : QString();
        for (int i = next; i < end; ++i)
            html += pages.at(i);
        if (final && pages.size() > 1)
            html += pages.last();
        QTextDocument document;
        document.setDefaultFont(font);
        document.setHtml(html);
        layOutLeftToRight(document);
        applyLineSpacing(document, setup.lineHeight);
        document.setPageSize(sender.body);
        const int count = qMax(1, document.pageCount());
        int send = count;
        int carried = end - next;
        qreal limit = send * sender.body.height();
        const int entryBlock = document.blockCount() - (end - next);
        if (!final && entryBlock >= 0 && count > 1) {
            int from = 0;
            const qreal top = takeOver(document, entryBlock, count, sender.body.height(), &from);
            // Otherwise one entry fills the layout, which goes out as it is.
            if (top > 0) {
                carried = from;
                limit = top;
                send = qMin(count - 1, int(std::ceil(top / sender.body.height() - 1e-6)));
            }
        }
        for (int n = 0; n < send && ok; ++n) {
            ok = sender.send(document, n, limit);
            // The window repaints while pages go out; input waits for the progress window.
            if (sinceTurn.elapsed() > 25) {
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                sinceTurn.restart();
            }
        }
        next += carried;
        // A progress window closed while pages went out would show again on a new value.
        if (!progress.wasCanceled())
            progress.setValue(qMin(next - 1, last - 1));
        if (progress.wasCanceled()) {
            printer->abort();
            if (cancelled)
                *cancelled = true;
            ok = false;
        }
        if (final)
            break;
    }
    const bool ended = painter.end();
    const bool toPdf
        = printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty();
    // The PDF writer does not report failed writes: a file cut short (a full disk) lacks
    // the end mark it writes last.
    const bool whole = !toPdf || !ok || !ended || pdfEnds(printer->outputFileName());
    if (toPdf && ((cancelled && *cancelled) || !whole))
        QFile::remove(printer->outputFileName());
    return ok && ended && whole && printer->printerState() != QPrinter::Error;
}
