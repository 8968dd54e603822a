/*
 * Compiles a separator pattern behind fixed search limits and finds where its match ends in a
 * line. The constructor settles whether the pattern is usable, and matchEnd and check rely on that
 * result through isValid.
 */
#include "separatormatcher.h"

#include <QObject>

namespace
{
// Options written at the start of a pattern ("(*LIMIT_MATCH=...)" and the like) could
// lift the limit, so a pattern that begins with one is refused.
bool setsEngineOptions(const QString& pattern)
{
    return pattern.startsWith(QLatin1String("(*"));
}
} // namespace

SeparatorMatcher::SeparatorMatcher(const QString& pattern)
    : text(pattern)
{
    // An empty pattern is never compiled; isValid is false for it, yet check accepts it.
    if (text.isEmpty())
        return;
    if (setsEngineOptions(text)) {
        refused = true;
        return;
    }
    const QString limit = QString::number(int(MatchLimit));
    // The limits must stand at the very start: "-|:" is compiled as
    // "(*LIMIT_MATCH=5000)(*LIMIT_DEPTH=5000)-|:", while text keeps the pattern as given.
    expression.setPattern(QStringLiteral("(*LIMIT_MATCH=") + limit
        + QStringLiteral(")(*LIMIT_DEPTH=") + limit + QStringLiteral(")") + text);
    if (expression.isValid())
        expression.optimize();
}

bool SeparatorMatcher::isValid() const
{
    return !text.isEmpty() && !refused && expression.isValid();
}

QString SeparatorMatcher::errorString() const
{
    if (text.isEmpty() || isValid())
        return QString();
    if (refused)
        return QObject::tr("engine options at the start of a pattern are not allowed");
    return expression.errorString();
}

int SeparatorMatcher::matchEnd(const QString& subject, int from, int* start) const
{
    if (!isValid() || from < 0 || from > subject.size())
        return -1;
    // With "-|:", the subject "AU  - Smith" matches at 4 and gives 5. When -1 is returned, start
    // is left untouched.
    const QRegularExpressionMatch match = expression.match(subject, from);
    if (!match.hasMatch() || match.capturedLength() <= 0)
        return -1;
    if (start)
        *start = int(match.capturedStart());
    return int(match.capturedEnd());
}

bool SeparatorMatcher::check(const QString& pattern, QString* reason)
{
    const SeparatorMatcher matcher(pattern);
    if (pattern.isEmpty() || matcher.isValid())
        return true;
    if (reason)
        *reason = matcher.errorString();
    return false;
}
