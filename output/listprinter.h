#ifndef LISTPRINTER_H
#define LISTPRINTER_H

#include <QFont>
#include <QPair>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVector>

class QPrinter;
class QTextDocument;
class QWidget;
struct tagPageFormat;

// Lays the HTML pages of a printed list out on a printer by the page setup: margins,
// the data file's name at the head of each page, the page number at its foot, the line
// spacing. The entries are laid out a few pages at a time and each page is sent when it
// is ready, so a long list neither holds its whole layout nor stops the window; a
// progress window (shown after the delay) can cancel the run, which then sets
// cancelled. A print to a PDF file is written beside the file and put in its place only
// when whole; a file of an open data-file set is never its target. Returns false when the
// printer or the file fails (failure, when given, then says why, naming the file) or the
// run was cancelled.
//
// The printer's page range is followed: only the pages chosen go out, numbered as in the
// whole list, and a range that holds none of the list's pages prints nothing and fails.
// Copies the printer does not make itself (a PDF file) are made here: the list over again
// when collated, each page over again when not. The printer's page order is followed: the
// last page first lays the list out twice.
// A page that cannot hold the data file's name, the page number and one line of the list
// (or whose margins do not fit the paper) fails before anything is printed, and failure
// names the paper, the margins and the font.
struct PrintedPages {
    int pages = 0; // pages of the list laid out (up to the last page chosen)
    int sent = 0; // pages printed
    int entries = 0; // entries with a line on a page printed
};
bool printList(QPrinter* printer, const QStringList& pages, const QFont& font,
    const tagPageFormat& setup, const QString& dataFileName, QWidget* parent = nullptr,
    bool* cancelled = nullptr, QString* failure = nullptr, PrintedPages* printed = nullptr);

// The pages of a document laid out as one long page, as the parts [first, second) of its
// height up to limit: each page holds as many whole lines as pageHeight takes and ends
// where the next line begins, so that no line is drawn on two pages (only a line taller
// than a page is cut).
QVector<QPair<qreal, qreal>> pageParts(QTextDocument& document, qreal pageHeight, qreal limit);

// An entry's HTML as one block of the layout, whose blocks the printer counts as entries: a
// line or paragraph separator breaks its line instead, and the layout's own frame marks
// (U+FDD0, U+FDD1, no characters) become replacement characters.
QString entryAsOneBlock(const QString& entry);

// How long a print run goes before its progress window shows (1000 ms); tests shorten it.
void setPrintProgressDelay(int milliseconds);

#endif
