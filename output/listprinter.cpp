#include "listprinter.h"

#include "pageformat.h"
#include "plaintext.h"
#include "savefilecommit.h"
#include "targetfile.h"
#include "waitcursor.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPageRanges>
#include <QPageSize>
#include <QPainter>
#include <QPalette>
#include <QPdfWriter>
#include <QPrinter>
#include <QProgressDialog>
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
    explicit PdfSink(QIODevice* file)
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

    QIODevice* file;
    QByteArray pending;
    bool failed = false;
    QString why;
};

// One print run: the painter, the page frame, the pages chosen and the number of the
// next page. The painter begins on the device with the first page chosen, so a run whose
// pages all lie before or after the chosen ones starts no print job.
struct PageSender {
    QPagedPaintDevice* device;
    QPainter* painter;
    const tagPageFormat& setup;
    QString dataFileName;
    QFont font;
    QRectF page;
    qreal line = 0;
    qreal top = 0;
    QSizeF body;
    bool head = false;
    bool foot = false;
    // The pages to send, numbered as in the whole list; empty for all.
    QPageRanges ranges;
    // Pages of the list so far, sent or not, and pages sent.
    int number = 0;
    int sent = 0;
    // One mark per piece of the list: whether a line of it went out.
    QVector<char> entriesSent;
    // The block number of the layout's first entry, and that entry's piece.
    int entryBlock = 0;
    int entryPiece = 1;
    // Each page this many times over (uncollated copies the printer does not make itself).
    int pageCopies = 1;

    bool wanted(int n) const { return ranges.isEmpty() || ranges.contains(n); }
    // Whether every page chosen has gone by.
    bool pastChosen() const { return !ranges.isEmpty() && number >= ranges.lastPage(); }

    // Sends the part of the laid-out document from its height from to its height to as
    // the next page of the list when that page is chosen. The part begins and ends between
    // lines, so a line drawn on one page is drawn on no other.
    bool send(QTextDocument& document, qreal from, qreal to)
    {
        ++number;
        if (!wanted(number))
            return true;
        for (int copy = 0; copy < pageCopies; ++copy) {
            if (sent == 0) {
                if (!painter->begin(device))
                    return false;
                painter->setFont(font);
            } else if (!device->newPage()) {
                return false;
            }
            ++sent;
            draw(document, from, to);
        }
        return true;
    }

    // Draws the part of the document from its height from to its height to on the page.
    void draw(QTextDocument& document, qreal from, qreal to)
    {
        if (head)
            painter->drawText(QRectF(0, 0, page.width(), line), Qt::AlignLeft, dataFileName);
        if (foot) {
            const QString pageNumber = QString(setup.pageNumberPattern)
                                           .replace(QLatin1String("%1"), QString::number(number));
            painter->drawText(
                QRectF(0, page.height() - line, page.width(), line), Qt::AlignHCenter, pageNumber);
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
                if ((lineTop >= from - lineSlack && lineTop < to - lineSlack) || goesOn) {
                    line.draw(painter, rect.topLeft());
                    const int piece = entryPiece + block.blockNumber() - entryBlock;
                    if (block.blockNumber() >= entryBlock && piece < entriesSent.size())
                        entriesSent[piece] = 1;
                }
            }
        }
        painter->restore();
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

// Single, 1.5 or double spacing, as the list's lines take it.
qreal spacedLineHeight(const QFont& font, int lineHeight)
{
    QTextDocument probe;
    probe.setDefaultFont(font);
    probe.setPlainText(QStringLiteral("8"));
    applyLineSpacing(probe, lineHeight);
    probe.setTextWidth(1e6);
    const QTextLayout* layout = probe.begin().layout();
    return layout && layout->lineCount() > 0 ? layout->lineAt(0).height()
                                             : QFontMetricsF(font).lineSpacing();
}

QString millimetres(qreal value)
{
    return QString::number(value, 'f', value == qRound(value) ? 0 : 1);
}

// Why a page of the printer holds no line of the list, or empty when it holds one: the
// data file's name and the page number, each on a line of its own with a blank line beside
// it, and one line of the list must fit between the top and bottom margins.
QString pageTooSmall(QPrinter* printer, bool marginsTaken, const QFont& font,
    const tagPageFormat& setup, const QString& dataFileName)
{
    const QPageLayout layout = printer->pageLayout();
    const QSizeF paper = layout.fullRect(QPageLayout::Millimeter).size();
    const bool named = layout.pageSize().id() != QPageSize::Custom;
    const QString paperText = QCoreApplication::translate(
        "ListPrinter", named ? "paper %1 (%2 × %3 mm)" : "paper of %2 × %3 mm")
                                  .replace(QStringLiteral("%1"), layout.pageSize().name())
                                  .replace(QStringLiteral("%2"), millimetres(paper.width()))
                                  .replace(QStringLiteral("%3"), millimetres(paper.height()));
    const QString marginsText
        = QCoreApplication::translate(
            "ListPrinter", "margins of %1, %2, %3 and %4 mm (top, bottom, left, right)")
              .replace(QStringLiteral("%1"), QString::number(margin(setup.topMargin)))
              .replace(QStringLiteral("%2"), QString::number(margin(setup.bottomMargin)))
              .replace(QStringLiteral("%3"), QString::number(margin(setup.leftMargin)))
              .replace(QStringLiteral("%4"), QString::number(margin(setup.rightMargin)));
    const QString fontText = QCoreApplication::translate("ListPrinter", "font %1 at %2 pt")
                                 .replace(QStringLiteral("%1"), font.family())
                                 .replace(QStringLiteral("%2"), QString::number(font.pointSizeF()));
    const auto told = [&](const char* text, qreal needed, qreal left) {
        return QCoreApplication::translate("ListPrinter", text)
            .replace(QStringLiteral("%1"), paperText)
            .replace(QStringLiteral("%2"), marginsText)
            .replace(QStringLiteral("%3"), fontText)
            .replace(QStringLiteral("%4"), millimetres(needed))
            .replace(QStringLiteral("%5"), millimetres(qMax<qreal>(0, left)));
    };
    if (!marginsTaken)
        return told("the page cannot be set up: the %2 do not fit on the %1", 0, 0);
    const int resolution = printer->resolution();
    const QRectF page = layout.paintRectPixels(resolution);
    const qreal perMillimetre = resolution / 25.4;
    if (page.width() < 1 || page.height() < 1)
        return told("the page cannot be set up: the %2 leave no room on the %1", 0, 0);
    const qreal headLine = QFontMetricsF(font, printer).lineSpacing();
    const bool head = setup.printDataFile && !dataFileName.isEmpty();
    const bool foot = !setup.pageNumberPattern.isEmpty();
    const qreal needed = (head ? 2 * headLine : 0) + (foot ? 2 * headLine : 0)
        + spacedLineHeight(font, setup.lineHeight);
    if (needed <= page.height() + lineSlack)
        return QString();
    const char* text = head && foot
        ? "the page is too small: on %1 with %2, the data file's name, the page number and one "
          "line in %3 need %4 mm and %5 mm are left"
        : head ? "the page is too small: on %1 with %2, the data file's name and one line in %3 "
                 "need %4 mm and %5 mm are left"
        : foot ? "the page is too small: on %1 with %2, the page number and one line in %3 need "
                 "%4 mm and %5 mm are left"
               : "the page is too small: on %1 with %2, one line in %3 needs %4 mm and %5 mm are "
                 "left";
    return told(text, needed / perMillimetre, layout.paintRect(QPageLayout::Millimeter).height());
}

// The pages the printer was given to print, numbered as in the whole list; empty for all.
QPageRanges chosenPages(QPrinter* printer)
{
    if (printer->printRange() != QPrinter::PageRange)
        return QPageRanges();
    QPageRanges ranges = printer->pageRanges();
    if (ranges.isEmpty() && printer->fromPage() > 0)
        ranges.addRange(printer->fromPage(), qMax(printer->fromPage(), printer->toPage()));
    return ranges;
}

// The copies the printer does not make itself: the whole list over again (collated), or
// each page over again.
struct Copies {
    int documents = 1;
    int pages = 1;
    // The last page first, as the print dialog's Reverse asks.
    bool lastFirst = false;
};

Copies copiesToMake(QPrinter* printer)
{
    Copies copies;
    const int count = printer->supportsMultipleCopies() ? 1 : qBound(1, printer->copyCount(), 999);
    if (printer->collateCopies())
        copies.documents = count;
    else
        copies.pages = count;
    copies.lastFirst = printer->pageOrder() == QPrinter::LastPageFirst;
    return copies;
}

// Sends the pages to device; see printList.
bool paintList(QPagedPaintDevice* device, int resolution, const QStringList& pages,
    const QFont& font, const tagPageFormat& setup, const QString& dataFileName,
    const QPageRanges& ranges, const Copies& copies, QWidget* parent, bool* cancelled,
    PrintedPages* printed)
{
    QPainter painter;
    WaitCursor wait;
    PageSender sender { device, &painter, setup, dataFileName, font, QRectF(), 0, 0, QSizeF(),
        false, false, ranges, 0, 0, QVector<char>(pages.size(), 0), 0, 1 };
    sender.page = device->pageLayout().paintRectPixels(resolution);
    const QFontMetricsF metrics(font, device);
    sender.line = metrics.lineSpacing();
    sender.head = setup.printDataFile && !dataFileName.isEmpty();
    sender.foot = !setup.pageNumberPattern.isEmpty();
    sender.top = sender.head ? sender.line * 2 : 0;
    const qreal bottom = sender.foot ? sender.line * 2 : 0;
    sender.body = QSizeF(
        sender.page.width(), qMax(sender.line, sender.page.height() - sender.top - bottom));

    // The first piece is the document's head, the last its foot, the others one entry each.
    const int last = qMax(1, int(pages.size()) - 1);
    QProgressDialog progress(parent);
    makePlain(&progress);
    progress.setLabelText(QCoreApplication::translate("TextOutput", "Sending data to printer..."));
    const int span = last - 1;
    progress.setRange(0, span * copies.documents + (copies.lastFirst ? span / 2 : 0));
    progress.setMinimumDuration(progressDelay);
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);
    QElapsedTimer sinceTurn;
    sinceTurn.start();

    sender.pageCopies = copies.pages;
    // Lays out the entries from next on, as many as one layout takes, into document: its
    // pages' parts, the entries it holds whole (carried) and the block of its first entry.
    // True when it holds the list's last entry.
    const auto layOut = [&](QTextDocument& document, int next, QVector<QPair<qreal, qreal>>* parts,
                            int* carried, int* entryBlock) {
        const int end = qMin(last, next + chunkEntries);
        const bool final = end >= last;
        QString html = next == 1 ? pages.value(0) : QString();
        for (int i = next; i < end; ++i)
            html += entryAsOneBlock(pages.at(i));
        if (final && pages.size() > 1)
            html += pages.last();
        document.setDefaultFont(font);
        document.setHtml(html);
        layOutLeftToRight(document);
        applyLineSpacing(document, setup.lineHeight);
        // One long page: the pages are cut here, between lines.
        document.setTextWidth(sender.body.width());
        qreal limit = document.size().height();
        *parts = pageParts(document, sender.body.height(), limit);
        *carried = end - next;
        *entryBlock = document.blockCount() - (end - next);
        if (!final && *entryBlock >= 0 && parts->size() > 1) {
            int from = 0;
            const qreal top
                = takeOver(document, *entryBlock, parts->at(parts->size() - 2).second, &from);
            // Otherwise one entry fills the layout, which goes out as it is.
            if (top > 0) {
                *carried = from;
                limit = top;
                *parts = pageParts(document, sender.body.height(), limit);
            }
        }
        return final;
    };
    // After each page: the window repaints while pages go out; input waits for the
    // progress window.
    const auto turn = [&] {
        if (sinceTurn.elapsed() > 25) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            sinceTurn.restart();
        }
    };
    // After each layout: false once the user closed the progress window.
    const auto going = [&](int value) {
        // A progress window closed while pages went out would show again on a new value.
        if (!progress.wasCanceled())
            progress.setValue(qMin(value, progress.maximum()));
        if (!progress.wasCanceled())
            return true;
        if (cancelled)
            *cancelled = true;
        return false;
    };

    int listPages = 0;
    bool ok = true;
    if (copies.lastFirst) {
        // Last page first: the layouts are found first, then laid out again from the last
        // and their pages sent from the last.
        QVector<QPair<int, int>> layouts; // first entry, pages
        for (int next = 1, carried = 0, entryBlock = 0; ok; next += carried) {
            QTextDocument document;
            QVector<QPair<qreal, qreal>> parts;
            const bool final = layOut(document, next, &parts, &carried, &entryBlock);
            layouts.append({ next, int(parts.size()) });
            listPages += int(parts.size());
            turn();
            ok = going((next + carried - 1) / 2);
            if (final)
                break;
        }
        for (int copy = 0; copy < copies.documents && ok; ++copy) {
            int firstPage = listPages + 1;
            for (qsizetype k = layouts.size() - 1; k >= 0 && ok; --k) {
                firstPage -= layouts.at(k).second;
                if (!sender.ranges.isEmpty()
                    && (firstPage > sender.ranges.lastPage()
                        || firstPage + layouts.at(k).second <= sender.ranges.firstPage()))
                    continue;
                QTextDocument document;
                QVector<QPair<qreal, qreal>> parts;
                int carried = 0;
                int entryBlock = 0;
                layOut(document, layouts.at(k).first, &parts, &carried, &entryBlock);
                sender.entryBlock = entryBlock;
                sender.entryPiece = layouts.at(k).first;
                for (qsizetype n = parts.size() - 1; n >= 0 && ok; --n) {
                    sender.number = firstPage + int(n) - 1;
                    ok = sender.send(document, parts.at(n).first, parts.at(n).second);
                    turn();
                }
                ok = ok && going(span / 2 + copy * span + span - layouts.at(k).first + 1);
            }
        }
        sender.number = listPages;
    } else {
        int next = 1;
        int copy = 0;
        while (ok) {
            QTextDocument document;
            QVector<QPair<qreal, qreal>> parts;
            int carried = 0;
            int entryBlock = 0;
            const bool final = layOut(document, next, &parts, &carried, &entryBlock);
            sender.entryBlock = entryBlock;
            sender.entryPiece = next;
            for (int n = 0; n < parts.size() && ok && !sender.pastChosen(); ++n) {
                ok = sender.send(document, parts.at(n).first, parts.at(n).second);
                turn();
            }
            next += carried;
            ok = ok && going(copy * span + qMin(next - 1, span));
            // The pages after the last one chosen need no layout.
            if (ok && (final || sender.pastChosen())) {
                // A collated copy the printer does not make itself: the list again, from
                // its first page.
                listPages = sender.number;
                if (++copy >= copies.documents || sender.sent == 0)
                    break;
                sender.number = 0;
                next = 1;
            }
        }
    }
    if (printed) {
        printed->pages = qMax(listPages, sender.number);
        printed->sent = sender.sent;
        printed->entries
            = int(std::count(sender.entriesSent.cbegin(), sender.entriesSent.cend(), 1));
    }
    const bool ended = sender.sent == 0 || painter.end();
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
    QString* failure, PrintedPages* printed)
{
    if (cancelled)
        *cancelled = false;
    if (failure)
        failure->clear();
    PrintedPages counted;
    if (!printed)
        printed = &counted;
    *printed = PrintedPages();
    const auto fail = [&](const QString& text) {
        if (failure)
            *failure = text;
        return false;
    };
    const QMarginsF margins(margin(setup.leftMargin), margin(setup.topMargin),
        margin(setup.rightMargin), margin(setup.bottomMargin));
    bool marginsTaken = printer->setPageMargins(margins, QPageLayout::Millimeter);
    if (!marginsTaken) {
        // A printer that cannot print as near the edge as asked prints as near as it can.
        QPageLayout layout = printer->pageLayout();
        layout.setUnits(QPageLayout::Millimeter);
        const QMarginsF least = layout.minimumMargins();
        marginsTaken = printer->setPageMargins(
            QMarginsF(qMax(margins.left(), least.left()), qMax(margins.top(), least.top()),
                qMax(margins.right(), least.right()), qMax(margins.bottom(), least.bottom())),
            QPageLayout::Millimeter);
    }
    // Nothing goes to the printer or the file when a page cannot hold a line of the list.
    const QString tooSmall = pageTooSmall(printer, marginsTaken, font, setup, dataFileName);
    if (!tooSmall.isEmpty())
        return fail(tooSmall);
    const QPageRanges ranges = chosenPages(printer);
    const Copies copies = copiesToMake(printer);
    const auto noneChosen = [&] {
        return fail(QCoreApplication::translate(
            "ListPrinter", "the list has %1 pages, and pages %2 hold none of it")
                        .replace(QStringLiteral("%1"), QString::number(printed->pages))
                        .replace(QStringLiteral("%2"), ranges.toString()));
    };
    const QString target
        = printer->outputFormat() == QPrinter::PdfFormat ? printer->outputFileName() : QString();
    if (target.isEmpty()) {
        const bool ok = paintList(printer, printer->resolution(), pages, font, setup, dataFileName,
            ranges, copies, parent, cancelled, printed);
        if (!ok && cancelled && *cancelled) {
            if (printed->sent > 0)
                printer->abort();
            return false;
        }
        if (ok && printed->sent == 0)
            return noneChosen();
        return ok && printer->printerState() != QPrinter::Error;
    }

    // A print to a file is written as every other file: beside its target under another
    // name, synced and only then put in its place, so a failure leaves an earlier file whole;
    // into a pipe or a device whole; never over a file of an open data-file set.
    TargetFile file(target);
    if (!file.open())
        return fail(failureText("%1 cannot be written: %2", target, file.errorString()));
    PdfSink sink(&file.device());
    bool ok = false;
    {
        QPdfWriter writer(&sink);
        copySetup(printer, writer);
        ok = paintList(&writer, writer.resolution(), pages, font, setup, dataFileName, ranges,
            copies, parent, cancelled, printed);
    }
    if (cancelled && *cancelled) {
        file.cancelWriting();
        return false;
    }
    if (ok && printed->sent == 0) {
        file.cancelWriting();
        return noneChosen();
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
    if (!file.commit(&why))
        return fail(failureText("%1 could not be written: %2", target, why));
    return true;
}
