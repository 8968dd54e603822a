#ifndef HIGHLIGHTMARKS_H
#define HIGHLIGHTMARKS_H

#include "highlighter.h"

#include <QLatin1Char>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

// The ranges the highlighter marks in the text for the pattern, as "start-end" words.
inline QString highlightedRanges(const QString& text, QString pattern)
{
    QTextDocument document;
    document.setPlainText(text);
    Highlighter highlighter(&document);
    highlighter.setPattern(pattern);
    QStringList ranges;
    for (const QTextLayout::FormatRange& range : document.begin().layout()->formats())
        ranges << QStringLiteral("%1-%2").arg(range.start).arg(range.start + range.length);
    return ranges.join(QLatin1Char(' '));
}

#endif
