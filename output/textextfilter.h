#ifndef TEXTEXTFILTER_H
#define TEXTEXTFILTER_H

#include "texttable.h"

#include <QObject>
#include <QString>
#include <QVector>

// Turns the runs of one list entry into TeX source: the ten special characters escaped,
// character tags as TeX commands and math groups, a tab run as a tab. Every other
// character passes unchanged; the caller encodes the text.
class TeXTextFilter : public QObject
{
public:
    TeXTextFilter() = default;

    QString output(QVector<tagTextTable> runs);
    QString analyze(unsigned short c);
    QVector<tagTextTable> setFragments(QString& text);
};

#endif
