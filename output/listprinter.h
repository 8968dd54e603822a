#ifndef LISTPRINTER_H
#define LISTPRINTER_H

#include <QFont>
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

// How long a print run goes before its progress window shows (1000 ms); tests shorten it.
void setPrintProgressDelay(int milliseconds);

#endif
