#include "listprinter.h"

#include "opensets.h"
#include "pageformat.h"
#include "savefilecommit.h"
#include "waitcursor.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPalette>
#include <QPdfWriter>
#include <QPrinter>
#include <QProgressDialog>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

namespace
{

int progressDelay = 1000;

// Entries laid out at a time: a few pages' worth, small enough that one layout leaves the
// window responsive and memory low.
const int chunkEntries = 80;

// What two page heights may differ by and still be one.
const qreal lineSlack = 0.01;

// Bytes a PDF gathers before they go to the file in one write.
const int pdfBlock = 1 << 16;

// Whether a line's text puts ink on the page: anything but blanks, line separators and
// invisible format characters.
bool inked(QStringView text)
{
    for (const QChar c : text) {
        if (!c.isSpace() && c.category() != QChar::Other_Format)
            return true;
    }
    return false;
}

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

// The PDF's bytes on their way to the file: the PDF writer makes many small writes and
// ignores their answers, so they are gathered into large unbuffered writes whose first
// failure is kept with the system's reason.
class PdfSink : public QIODevice
{
public:
    explicit PdfSink(QFileDevice* file)
        : file(file)
    {
        open(QIODevice::WriteOnly);
    }
    bool isSequential() const override { return true; }
    // Writes what is gathered; false when a write of the run failed.
    bool finish()
    {
        send();
        return !failed;
    }
    QString reason() const { return why; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override
    {
        if (!failed)
            pending.append(data, int(length));
        if (pending.size() >= pdfBlock)
            send();
        return length;
    }

private:
    void send()
    {
        if (failed || pending.isEmpty())
            return;
        failed = !writeWhole(*file, pending, &why);
        pending.clear();
    }

    QFileDevice* file;
    QByteArray pending;
    bool failed = false;
    QString why;
};

// One print run: the painter, the page frame and the number of the next page.
struct PageSender {
    QPagedPaintDevice* device;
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

    // Sends the part of the laid-out document from its height from to its height to as
    // the next page of the run. The part begins and ends between lines, so a line drawn on
    // one page is drawn on no other.
    bool send(QTextDocument& document, qreal from, qreal to)
    {
        if (sent > 0 && !device->newPage())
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
        painter->translate(0, top - from);
        // A part may end below the page's body in the blank space after its last line.
        painter->setClipRect(QRectF(0, from, body.width(), qMin(to - from, body.height())));
        painter->setPen(QPalette().color(QPalette::Text));
        // Line by line: the text layout, given a clip, also draws the line just above it,
        // which would be in the file twice, once cut off at the head of the next page.
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            const QRectF rect = document.documentLayout()->blockBoundingRect(block);
            const QTextLayout* layout = block.layout();
            if (!layout || rect.bottom() < from || rect.top() >= to)
                continue;
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                const qreal lineTop = rect.top() + line.y();
                // A line taller than a page goes on over the pages after its first.
                const bool goesOn = line.height() > body.height() + lineSlack && lineTop < from
                    && lineTop + line.height() > from + lineSlack;
                if ((lineTop >= from - lineSlack && lineTop < to - lineSlack) || goesOn)
                    line.draw(painter, rect.topLeft());
            }
        }
        painter->restore();
        return true;
    }
};

// The top and bottom of a block's first and last lines in the document.
QPair<qreal, qreal> blockSpan(QTextDocument& document, const QTextBlock& block)
{
    const QRectF rect = document.documentLayout()->blockBoundingRect(block);
    const QTextLayout* layout = block.layout();
    if (!layout || layout->lineCount() == 0)
        return { rect.top(), rect.top() };
    // The entry ends with its last line that puts ink on the page.
    const QTextLine first = layout->lineAt(0);
    qreal bottom = rect.top() + first.y();
    const QString text = block.text();
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        if (inked(QStringView(text).mid(line.textStart(), line.textLength())))
            bottom = rect.top() + line.y() + line.height();
    }
    return { rect.top() + first.y(), bottom };
}

// Where the next layout takes over: the first entry that does not end on the pages before
// the layout's last goes, with the entries after it, to the next layout, which starts on a
// fresh page. Sets carried to that entry (counted from entryBlock, the block number of the
// document's first entry) and returns the document height up to its first line, or -1
// when the first entry already reaches the last page.
qreal takeOver(QTextDocument& document, int entryBlock, qreal painted, int* carried)
{
    int k = 0;
    for (QTextBlock block = document.findBlockByNumber(entryBlock); block.isValid();
         block = block.next(), ++k) {
        const QPair<qreal, qreal> span = blockSpan(document, block);
        if (span.second > painted) {
            if (k == 0)
                return -1;
            *carried = k;
            return span.first;
        }
    }
    return -1;
}

// The paged output of printer: the printer itself, or a PDF writer in its place.
void copySetup(QPrinter* printer, QPdfWriter& writer)
{
    writer.setPdfVersion(QPagedPaintDevice::PdfVersion_1_4);
    writer.setResolution(printer->resolution());
    writer.setPageLayout(printer->pageLayout());
    writer.setTitle(printer->docName());
    writer.setCreator(printer->creator());
}

QString failureText(const char* text, const QString& path, const QString& reason)
{
    return QCoreApplication::translate("ListPrinter", text)
        .replace(QStringLiteral("%1"), path)
        .replace(QStringLiteral("%2"), reason);
}

// Sends the pages to device; see printList.
bool paintList(QPagedPaintDevice* device, int resolution, const QStringList& pages,
    const QFont& font, const tagPageFormat& setup, const QString& dataFileName, QWidget* parent,
    bool* cancelled)
{
    QPainter painter;
    if (!painter.begin(device))
        return false;
    WaitCursor wait;
    PageSender sender { device, &painter, setup, dataFileName, QRectF(), 0, 0, QSizeF(), false,
        false, 0 };
    sender.page = device->pageLayout().paintRectPixels(resolution);
    const QFontMetricsF metrics(font, device);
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
            html += entryAsOneBlock(pages.at(i));
        if (final && pages.size() > 1)
            html += pages.last();
        QTextDocument document;
        document.setDefaultFont(font);
        document.setHtml(html);
        layOutLeftToRight(document);
        applyLineSpacing(document, setup.lineHeight);
        // One long page: the pages are cut here, between lines.
        document.setTextWidth(sender.body.width());
        qreal limit = document.size().height();
        QVector<QPair<qreal, qreal>> parts = pageParts(document, sender.body.height(), limit);
        int carried = end - next;
        const int entryBlock = document.blockCount() - (end - next);
        if (!final && entryBlock >= 0 && parts.size() > 1) {
            int from = 0;
            const qreal top
                = takeOver(document, entryBlock, parts.at(parts.size() - 2).second, &from);
            // Otherwise one entry fills the layout, which goes out as it is.
            if (top > 0) {
                carried = from;
                limit = top;
                parts = pageParts(document, sender.body.height(), limit);
            }
        }
        for (int n = 0; n < parts.size() && ok; ++n) {
            ok = sender.send(document, parts.at(n).first, parts.at(n).second);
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
            if (cancelled)
                *cancelled = true;
            ok = false;
        }
        if (final)
            break;
    }
    const bool ended = painter.end();
    return ok && ended;
}
} // namespace

QVector<QPair<qreal, qreal>> pageParts(QTextDocument& document, qreal pageHeight, qreal limit)
{
    // The lines that put ink on a page, top and bottom, in the order of the text. A line
    // of blanks only (what a line break at an entry's end leaves) never starts a page: a
    // page holding nothing else would go out with only its head and foot.
    QVector<QPair<qreal, qreal>> lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QRectF rect = document.documentLayout()->blockBoundingRect(block);
        const QTextLayout* layout = block.layout();
        const QString text = block.text();
        for (int i = 0; layout && i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const qreal top = rect.top() + line.y();
            const QStringView lineText = QStringView(text).mid(line.textStart(), line.textLength());
            if (top < limit - lineSlack && inked(lineText))
                lines.append({ top, top + line.height() });
        }
    }
    std::sort(lines.begin(), lines.end());
    QVector<QPair<qreal, qreal>> parts;
    if (lines.isEmpty() || pageHeight <= 0) {
        if (limit > 0)
            parts.append({ 0, limit });
        return parts;
    }
    // Each page ends where the first line that does not fit on it begins, so that the space
    // after its last line, however tall, never makes a page of its own; the last page runs
    // to the limit. Only a line taller than a page is cut, at the page's foot.
    // Blank space before the first line that would keep it off the first page is left out.
    qreal from = lines.first().second > pageHeight + lineSlack ? lines.first().first : 0;
    int i = 0;
    while (i < lines.size()) {
        const qreal foot = from + pageHeight;
        int next = i;
        while (next < lines.size() && lines.at(next).second <= foot + lineSlack)
            ++next;
        if (next == i) {
            parts.append({ from, foot });
            from = foot;
            // What is left of the tall line is drawn on the next page.
            continue;
        }
        if (next == lines.size()) {
            parts.append({ from, qMax(limit, from + lineSlack) });
            break;
        }
        parts.append({ from, lines.at(next).first });
        from = lines.at(next).first;
        i = next;
    }
    return parts;
}

QString entryAsOneBlock(const QString& entry)
{
    const auto splits = [](QChar c) {
        return c == QChar(QChar::ParagraphSeparator) || c == QChar(QChar::LineSeparator)
            || c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1;
    };
    if (std::none_of(entry.cbegin(), entry.cend(), splits))
        return entry;
    QString result;
    result.reserve(entry.size() + 16);
    for (const QChar c : entry) {
        if (c == QChar(QChar::ParagraphSeparator) || c == QChar(QChar::LineSeparator))
            result += QLatin1String("<br>");
        else if (splits(c))
            result += QChar(QChar::ReplacementCharacter);
        else
            result += c;
    }
    return result;
}

void setPrintProgressDelay(int milliseconds)
{
    progressDelay = milliseconds;
}

bool printList(QPrinter* printer, const QStringList& pages, const QFont& font,
    const tagPageFormat& setup, const QString& dataFileName, QWidget* parent, bool* cancelled,
    QString* failure)
{
    if (cancelled)
        *cancelled = false;
    if (failure)
        failure->clear();
    const auto fail = [&](const QString& text) {
        if (failure)
            *failure = text;
        return false;
    };
    printer->setPageMargins(QMarginsF(margin(setup.leftMargin), margin(setup.topMargin),
                                margin(setup.rightMargin), margin(setup.bottomMargin)),
        QPageLayout::Millimeter);
    const QString target
        = printer->outputFormat() == QPrinter::PdfFormat ? printer->outputFileName() : QString();
    if (target.isEmpty()) {
        const bool ok = paintList(
            printer, printer->resolution(), pages, font, setup, dataFileName, parent, cancelled);
        if (!ok && cancelled && *cancelled)
            printer->abort();
        return ok && printer->printerState() != QPrinter::Error;
    }

    // A print to a file is written as every other file: beside its target under another
    // name, synced and only then put in its place, so a failure leaves an earlier file whole.
    // It never replaces a file of an open data-file set, whatever name or link leads there.
    const QString refused = OpenSets::refusal(target);
    if (!refused.isEmpty())
        return fail(refused);
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(failureText("%1 cannot be written: %2", target, file.errorString()));
    PdfSink sink(&file);
    bool ok = false;
    {
        QPdfWriter writer(&sink);
        copySetup(printer, writer);
        ok = paintList(
            &writer, writer.resolution(), pages, font, setup, dataFileName, parent, cancelled);
    }
    if (cancelled && *cancelled) {
        file.cancelWriting();
        return false;
    }
    if (!sink.finish()) {
        const QString why = sink.reason();
        file.cancelWriting();
        return fail(failureText("%1 could not be written: %2", target, why));
    }
    if (!ok) {
        file.cancelWriting();
        return fail(failureText("%1 could not be written: %2", target,
            QCoreApplication::translate("ListPrinter", "the pages could not be drawn")));
    }
    QString why;
    if (!commitSaveFile(file, &why))
        return fail(failureText("%1 could not be written: %2", target, why));
    return true;
}
