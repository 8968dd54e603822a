#ifndef TEXTEXTFILTER_H
#define TEXTEXTFILTER_H

#include "texttable.h"

#include <QObject>
#include <QString>
#include <QVector>

// Turns the runs of one list entry into TeX source: the ten special characters escaped,
// "<", ">", "|" and '"' as text commands, character tags as TeX commands and math groups,
// a tab run as a tab. Every other character passes unchanged; the caller encodes the text.
class TeXTextFilter : public QObject
{
public:
    TeXTextFilter() = default;
    // For text that goes out in Latin-1 (character code 0): the characters the "latin1"
    // input encoding takes for math symbols are written as their text commands.
    explicit TeXTextFilter(bool latin1Output)
        : latin1(latin1Output)
    {
    }

    QString output(QVector<tagTextTable> runs);
    QString analyze(unsigned short c);
    QVector<tagTextTable> setFragments(QString& text);

private:
    bool latin1 = false;
};

#endif
