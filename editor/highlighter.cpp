#include "highlighter.h"

#include "userpattern.h"

#include <QColor>
#include <QFont>

namespace
{

// The text with half a character (an item cut inside a pair) as U+FFFD, unit for unit, as
// the find matched it: the pattern engine matches nothing in a text that is not UTF-16.
QString matchable(const QString& text)
{
    if (text.isValidUtf16())
        return text;
    QString subject = text;
    for (qsizetype i = 0; i < subject.size(); ++i) {
        if (subject.at(i).isHighSurrogate() && i + 1 < subject.size()
            && subject.at(i + 1).isLowSurrogate())
            ++i;
        else if (subject.at(i).isSurrogate())
            subject[i] = QChar::ReplacementCharacter;
    }
    return subject;
}

} // namespace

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
    // Classes and word boundaries follow Unicode and count marks as word characters, as in
    // the find that made the pattern.
    // Settings such as "(*UCP)" count at the start only; a limit among them would undo ours.
    const qsizetype start = UserPattern::settingsLength(pattern);
    if (UserPattern::setsLimit(pattern))
        return QRegularExpression(QStringLiteral("("));
    return QRegularExpression(QStringLiteral("(*LIMIT_MATCH=100000)(*LIMIT_DEPTH=10000)")
            + pattern.left(start) + QStringLiteral("(?:")
            + UserPattern::withMarks(pattern.mid(start)) + QLatin1Char(')'),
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
    const QString subject = matchable(text);
    int from = 0;
    while (from <= text.length()) {
        const QRegularExpressionMatch match = pattern.match(subject, from);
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
