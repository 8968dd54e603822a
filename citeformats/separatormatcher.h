#ifndef SEPARATORMATCHER_H
#define SEPARATORMATCHER_H

#include <QRegularExpression>
#include <QString>

// The pattern that stands between a tag and its data in tagged text. It comes from the
// settings or a format file, so it is outside input: it is compiled once, with a small
// limit on the steps one search may take, and a pattern that is not valid, or a search
// that runs into the limit, finds nothing.
class SeparatorMatcher
{
public:
    // Backtracking steps one search may spend on one line; a separator such as "-|:"
    // needs a handful.
    enum { MatchLimit = 5000 };

    explicit SeparatorMatcher(const QString& pattern = QString());

    const QString& pattern() const { return text; }
    bool isEmpty() const { return text.isEmpty(); }
    bool isValid() const;
    // Why the pattern is refused; empty for a valid one.
    QString errorString() const;
    // The position just after the first match in text from position from; -1 when the
    // search finds nothing or only an empty match. start, when given, receives where the
    // match begins.
    int matchEnd(const QString& text, int from = 0, int* start = nullptr) const;

    // A pattern the tagged-text reader can use: empty or valid. Gives the reason otherwise.
    static bool check(const QString& pattern, QString* reason = nullptr);

private:
    QString text;
    QRegularExpression expression;
    bool refused = false;
};

#endif
