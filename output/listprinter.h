#ifndef LISTPRINTER_H
#define LISTPRINTER_H

#include <QFont>
#include <QString>
#include <QStringList>

class QPrinter;
struct tagPageFormat;

// Lays the HTML pages of a printed list out on a printer by the page setup: margins,
// the data file's name at the head of each page, the page number at its foot, the line
// spacing. Returns false when the printer fails.
bool printList(QPrinter* printer, const QStringList& pages, const QFont& font,
    const tagPageFormat& setup, const QString& dataFileName);

#endif
