#include "highlighter.h"

#include "userpattern.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <algorithm>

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

namespace
{
// The step limits a place may get, largest first.
const int stepLimits[] = { 100000, 20000, 5000, 1000, 200, 50 };
const int limitCount = int(sizeof stepLimits / sizeof stepLimits[0]);
} // namespace

Highlighter::Highlighter(QTextDocument* document)
    : QSyntaxHighlighter(document)
    , patternText(QChar(0x07))
    , pattern(boundedExpression(patternText))
{
    format.setFontWeight(QFont::Bold);
    format.setForeground(QColor(Qt::darkMagenta));
    format.setBackground(QColor(Qt::lightGray));
}

QRegularExpression Highlighter::boundedExpression(const QString& pattern, int limit)
{
    // The engine's own limit is ten million steps at each place it tries; ours is far below
    // it and still far above what any sensible pattern needs on one paragraph of a record.
    // Classes and word boundaries follow Unicode and count marks as word characters, as in
    // the find that made the pattern.
    // Settings such as "(*UCP)" count at the start only; a limit among them would undo ours.
    const qsizetype start = UserPattern::settingsLength(pattern);
    if (UserPattern::setsLimit(pattern))
        return QRegularExpression(QStringLiteral("("));
    return QRegularExpression(QStringLiteral("(*LIMIT_MATCH=%1)(*LIMIT_DEPTH=10000)").arg(limit)
            + pattern.left(start) + QStringLiteral("(?:")
            + UserPattern::withMarks(pattern.mid(start)) + QLatin1Char(')'),
        QRegularExpression::UseUnicodePropertiesOption);
}

void Highlighter::setPattern(QString& text)
{
    if (text.isEmpty())
        text = QString(QChar(0x07));
    patternText = text;
    pattern = boundedExpression(text);
    bounded.clear();
    rehighlight();
}

const QRegularExpression& Highlighter::boundedTo(qint64 limit, qint64* steps)
{
    // No budget left: an expression that is not valid, so that the search goes on place
    // by place while the block's time lasts.
    static const QRegularExpression none(QStringLiteral("("));
    if (limit <= 0)
        return none;
    // A share below the smallest limit (a very long block) still gets the smallest: a
    // search under it costs a few steps a place at most.
    int level = 0;
    while (level < limitCount - 1 && stepLimits[level] > limit)
        ++level;
    *steps = stepLimits[level];
    if (bounded.isEmpty()) {
        for (int i = 0; i < limitCount; ++i)
            bounded << QRegularExpression();
    }
    QRegularExpression& expression = bounded[level];
    if (expression.pattern().isEmpty())
        expression = boundedExpression(patternText, stepLimits[level]);
    return expression;
}

void Highlighter::highlightBlock(const QString& text)
{
    if (!pattern.isValid())
        return;
    const QString subject = matchable(text);
    // The engine's limit holds at each place a search tries, so one search over a long
    // block could spend it thousands of times over. A search first gets, for each place it
    // may try, a limit within an even share of the block's budget of steps left, and is
    // charged as if it had spent all of it at every place it passed. Where a place needed
    // more than that (the search ends in an error), the rest is tried place by place under
    // the full limit while the block's time lasts; then highlighting stops for the block.
    QElapsedTimer clock;
    clock.start();
    qint64 budget = blockBudget;
    bool placeByPlace = false;
    int from = 0;
    while (from <= text.length()) {
        QRegularExpressionMatch match;
        if (!placeByPlace) {
            const qint64 places = qint64(text.length() - from) + 1;
            qint64 steps = 0;
            const QRegularExpression& expression
                = boundedTo(budget > 0 ? std::max<qint64>(budget / places, 1) : 0, &steps);
            if (expression.isValid()) {
                // The subject is whole UTF-16 and every search starts at a whole character:
                // the engine need not check it again at each search (a search per match
                // over a long block would check the block as often).
                match = expression.match(subject, from, QRegularExpression::NormalMatch,
                    QRegularExpression::DontCheckSubjectStringMatchOption);
                // Valid: the search ended without using up the limit anywhere.
                if (match.isValid() && !match.hasMatch())
                    return;
            }
            if (!match.hasMatch()) {
                placeByPlace = true;
                continue;
            }
            budget -= (qint64(match.capturedStart() - from) + 1) * steps;
        } else {
            match = pattern.match(subject, from, QRegularExpression::NormalMatch,
                QRegularExpression::AnchorAtOffsetMatchOption
                    | QRegularExpression::DontCheckSubjectStringMatchOption);
            // The first place is always tried, so that one long match is found.
            if (clock.elapsed() > blockMilliseconds && !match.hasMatch())
                return;
            if (!match.hasMatch()) {
                const bool pair = from + 1 < text.length() && text.at(from).isHighSurrogate()
                    && text.at(from + 1).isLowSurrogate();
                from += pair ? 2 : 1;
                continue;
            }
        }
        const int p = int(match.capturedStart());
        const int length = int(match.capturedLength());
        if (length > 0)
            setFormat(p, length, format);
        // After an empty match the scan moves on one whole character: a match cannot
        // start inside a surrogate pair.
        const bool pair = p + 1 < text.length() && text.at(p).isHighSurrogate()
            && text.at(p + 1).isLowSurrogate();
        from = p + (length > 0 ? length : pair ? 2 : 1);
        if (placeByPlace && clock.elapsed() > blockMilliseconds)
            return;
    }
}
