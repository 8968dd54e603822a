#include "highlighter.h"

#include <QColor>
#include <QFont>

Highlighter::Highlighter(QTextDocument* document)
    : QSyntaxHighlighter(document)
    , pattern(boundedExpression(QString(QChar(0x07))))
{
    format.setFontWeight(QFont::Bold);
    format.setForeground(QColor(Qt::darkMagenta));
    format.setBackground(QColor(Qt::lightGray));
}

QRegularExpression Highlighter::boundedExpression(const QString& pattern)
{
    // The engine's own limit is ten million steps; this is far below it and still far
    // above what any sensible pattern needs on one paragraph of a record.
    // Classes and word boundaries follow Unicode, as in the find that made the pattern.
    return QRegularExpression(
        QStringLiteral("(*LIMIT_MATCH=100000)(*LIMIT_DEPTH=10000)(?:") + pattern + QLatin1Char(')'),
        QRegularExpression::UseUnicodePropertiesOption);
}

void Highlighter::setPattern(QString& text)
{
    if (text.isEmpty())
        text = QString(QChar(0x07));
    pattern = boundedExpression(text);
    rehighlight();
}

void Highlighter::highlightBlock(const QString& text)
{
    if (!pattern.isValid())
        return;
    int from = 0;
    while (from <= text.length()) {
        const QRegularExpressionMatch match = pattern.match(text, from);
        if (!match.hasMatch())
            return;
        const int p = match.capturedStart();
        const int length = match.capturedLength();
        if (length > 0)
            setFormat(p, length, format);
        // After an empty match the scan moves on one whole character: a match cannot
        // start inside a surrogate pair.
        const bool pair = p + 1 < text.length() && text.at(p).isHighSurrogate()
            && text.at(p + 1).isLowSurrogate();
        from = p + (length > 0 ? length : pair ? 2 : 1);
    }
}
