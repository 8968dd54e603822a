#include "userpattern.h"

#include <QRegularExpression>

namespace
{

QString wordCharacter()
{
    return QStringLiteral("[\\w\\p{M}]");
}

QString otherCharacter()
{
    return QStringLiteral("[^\\w\\p{M}]");
}

QString inWord()
{
    return QStringLiteral("(?:(?<=[\\w\\p{M}])(?=[\\w\\p{M}])|(?<![\\w\\p{M}])(?![\\w\\p{M}]))");
}

// Past the escape that begins at p[i] (a backslash): \Q…\E, \cX (X may be a backslash),
// \p{…} and \P{…} whole, any other escape as two units.
qsizetype escapeEnd(const QString& p, qsizetype i)
{
    const qsizetype n = p.size();
    if (i + 1 >= n)
        return n;
    const QChar c = p.at(i + 1);
    if (c == u'Q') {
        const qsizetype e = p.indexOf(QLatin1String("\\E"), i + 2);
        return e < 0 ? n : e + 2;
    }
    if (c == u'c')
        return qMin(n, i + 3);
    if ((c == u'p' || c == u'P') && i + 2 < n && p.at(i + 2) == u'{') {
        const qsizetype e = p.indexOf(u'}', i + 3);
        return e < 0 ? n : e + 1;
    }
    return i + 2;
}

// Past the POSIX class ("[:alpha:]") that begins at p[j] inside a class, or -1 when the
// text there is none: as the library reads it, a "]" before ":]" ends the search.
qsizetype posixEnd(const QString& p, qsizetype j)
{
    if (j + 1 >= p.size() || p.at(j + 1) != u':')
        return -1;
    const qsizetype e = p.indexOf(QLatin1String(":]"), j + 2);
    if (e < 0 || QStringView(p).mid(j + 2, e - j - 2).contains(u']'))
        return -1;
    return e + 2;
}

// The class that begins at p[i] ("[") in the rewritten form into out, and the position past
// it; -1 when it does not end (the pattern is invalid). Marks join \w and [:word:] in
// place. Marks cannot be taken out of \W within a class, so a class holding \W becomes the
// class without it joined with (or, negated, restricted to) the class of that complement.
qsizetype rewriteClass(const QString& p, qsizetype i, QString* out)
{
    const qsizetype n = p.size();
    qsizetype j = i + 1;
    const bool negated = j < n && p.at(j) == u'^';
    if (negated)
        ++j;
    QString rest;
    bool other = false;
    // A "]" first is one of the class's characters.
    if (j < n && p.at(j) == u']')
        rest += p.at(j++);
    while (j < n && p.at(j) != u']') {
        const QChar c = p.at(j);
        if (c == u'\\' && j + 1 < n && (p.at(j + 1) == u'w' || p.at(j + 1) == u'W')) {
            if (p.at(j + 1) == u'w')
                rest += QStringLiteral("\\w\\p{M}");
            else
                other = true;
            j += 2;
        } else if (c == u'\\') {
            const qsizetype e = escapeEnd(p, j);
            rest += QStringView(p).mid(j, e - j);
            j = e;
        } else if (c == u'[' && posixEnd(p, j) > 0) {
            const qsizetype e = posixEnd(p, j);
            const QStringView name = QStringView(p).mid(j + 2, e - j - 4);
            if (name == u"word")
                rest += QStringLiteral("[:word:]\\p{M}");
            else if (name == u"^word")
                other = true;
            else
                rest += QStringView(p).mid(j, e - j);
            j = e;
        } else {
            rest += c;
            ++j;
        }
    }
    if (j >= n)
        return -1;
    if (!other) {
        *out = (negated ? QStringLiteral("[^") : QStringLiteral("[")) + rest + QLatin1Char(']');
    } else if (rest.isEmpty()) {
        *out = negated ? wordCharacter() : otherCharacter();
    } else {
        // A "^" that now comes first must stay a character of the class.
        const QString set = (rest.startsWith(u'^') ? QStringLiteral("[\\") : QStringLiteral("["))
            + rest + QLatin1Char(']');
        *out = negated
            ? QStringLiteral("(?:(?!") + set + QLatin1Char(')') + wordCharacter() + QLatin1Char(')')
            : QStringLiteral("(?:") + set + QLatin1Char('|') + otherCharacter() + QLatin1Char(')');
    }
    return j + 1;
}

QString rewritten(const QString& p)
{
    // With extended syntax on anywhere, "#" begins a comment that runs to the line's end.
    static const QRegularExpression extendedOn(QStringLiteral("\\(\\?\\^?[a-wyzA-Z]*x"));
    const bool extended = p.contains(extendedOn);
    const qsizetype n = p.size();
    QString out;
    out.reserve(n + 64);
    qsizetype i = 0;
    while (i < n) {
        const QChar c = p.at(i);
        const QChar next = i + 1 < n ? p.at(i + 1) : QChar();
        qsizetype end = i + 1;
        if (c == u'\\' && next == u'w') {
            out += wordCharacter();
            end = i + 2;
        } else if (c == u'\\' && next == u'W') {
            out += otherCharacter();
            end = i + 2;
        } else if (c == u'\\' && next == u'b') {
            out += UserPattern::wordEdge();
            end = i + 2;
        } else if (c == u'\\' && next == u'B') {
            out += inWord();
            end = i + 2;
        } else if (c == u'\\') {
            end = escapeEnd(p, i);
            out += QStringView(p).mid(i, end - i);
        } else if (c == u'[') {
            QString set;
            end = rewriteClass(p, i, &set);
            if (end < 0) {
                out += QStringView(p).mid(i);
                break;
            }
            out += set;
        } else if ((c == u'(' && QStringView(p).mid(i + 1, 2) == u"?#")
            || (c == u'#' && extended)) {
            // A comment is copied as it is: its text is no pattern.
            const qsizetype e = p.indexOf(c == u'(' ? u')' : u'\n', i + 1);
            end = e < 0 ? n : e + 1;
            out += QStringView(p).mid(i, end - i);
        } else {
            out += c;
        }
        i = end;
    }
    return out;
}

} // namespace

QString UserPattern::wordEdge()
{
    return QStringLiteral("(?:(?<=[\\w\\p{M}])(?![\\w\\p{M}])|(?<![\\w\\p{M}])(?=[\\w\\p{M}]))");
}

QString UserPattern::withMarks(const QString& pattern)
{
    const QString text = rewritten(pattern);
    if (text == pattern)
        return pattern;
    const auto options = QRegularExpression::UseUnicodePropertiesOption;
    if (!QRegularExpression(pattern, options).isValid()
        || !QRegularExpression(text, options).isValid())
        return pattern;
    return text;
}
