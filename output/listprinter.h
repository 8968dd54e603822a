#ifndef LISTPRINTER_H
#define LISTPRINTER_H

#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QPrinter;
class QWidget;
struct tagPageFormat;

// Lays the HTML pages of a printed list out on a printer by the page setup: margins,
// the data file's name at the head of each page, the page number at its foot, the line
// spacing. The entries are laid out a few pages at a time and each page is sent when it
// is ready, so a long list neither holds its whole layout nor stops the window; a
// progress window (shown after the delay) can cancel the run, which then sets
// cancelled. Returns false when the printer fails or the run was cancelled.
bool printList(QPrinter* printer, const QStringList& pages, const QFont& font,
    const tagPageFormat& setup, const QString& dataFileName, QWidget* parent = nullptr,
    bool* cancelled = nullptr);

// The part of a laid-out document (pages of the body's size) that page n of it draws:
// everything above limit (document height) on that page, less a sliver at each edge. The
// text layout draws every line that touches its clip, even one that only begins at the
// clip's foot (the first line of an entry that goes on the next page): clipped away, its
// text would still be in the file, found twice. Without the edges, only lines that reach
// into the page are drawn there.
QRectF printedPart(const QSizeF& body, int n, qreal limit);

// How long a print run goes before its progress window shows (1000 ms); tests shorten it.
void setPrintProgressDelay(int milliseconds);

#endif
