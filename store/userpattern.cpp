#include "userpattern.h"

#include <QList>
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

// What \W stands for inside a class once marks are word characters: every general category
// but letters, numbers and marks, less what the library counts in \w (the underscore, and
// in some versions the other connectors). It ends with a class escape, so a "-" after it
// stays a character as after \W, and it keeps the class one class (a range, a POSIX name or
// a leading "^" cannot form where \W was).
QString otherInClass()
{
    static const QString text = [] {
        const QRegularExpression word(
            QStringLiteral("^\\w$"), QRegularExpression::UseUnicodePropertiesOption);
        QString connectors;
        for (const char16_t c : { u'\u203f', u'\u2040', u'\u2054', u'\ufe33', u'\ufe34', u'\ufe4d',
                 u'\ufe4e', u'\ufe4f', u'\uff3f' }) {
            if (!word.match(QString(QChar(c))).hasMatch())
                connectors += QStringLiteral("\\x{%1}").arg(int(c), 0, 16);
        }
        return connectors
            + QStringLiteral("\\p{C}\\p{S}\\p{Z}\\p{Pd}\\p{Ps}\\p{Pe}\\p{Pi}\\p{Pf}\\p{Po}");
    }();
    return text;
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
// it; -1 when it does not end (the pattern is invalid). Marks join \w and [:word:], and
// leave \W and [:^word:], in place, so the class stays one class.
qsizetype rewriteClass(const QString& p, qsizetype i, bool spacesIgnored, QString* out)
{
    const qsizetype n = p.size();
    qsizetype j = i + 1;
    // As the library reads a class: \E, an empty \Q\E, one "^" and (with xx) spaces may
    // come before the first character, which is a character even when it is "]".
    bool negated = false;
    while (j < n) {
        if (QStringView(p).mid(j, 2) == u"\\E")
            j += 2;
        else if (QStringView(p).mid(j, 4) == u"\\Q\\E")
            j += 4;
        else if (spacesIgnored && (p.at(j) == u' ' || p.at(j) == u'\t'))
            ++j;
        else if (!negated && p.at(j) == u'^') {
            negated = true;
            ++j;
        } else
            break;
    }
    QString set = p.mid(i, j - i);
    if (j < n && p.at(j) == u']')
        set += p.at(j++);
    while (j < n && p.at(j) != u']') {
        const QChar c = p.at(j);
        if (c == u'\\' && j + 1 < n && (p.at(j + 1) == u'w' || p.at(j + 1) == u'W')) {
            set += p.at(j + 1) == u'w' ? QStringLiteral("\\w\\p{M}") : otherInClass();
            j += 2;
        } else if (c == u'\\') {
            const qsizetype e = escapeEnd(p, j);
            set += QStringView(p).mid(j, e - j);
            j = e;
        } else if (c == u'[' && posixEnd(p, j) > 0) {
            const qsizetype e = posixEnd(p, j);
            const QStringView name = QStringView(p).mid(j + 2, e - j - 4);
            if (name == u"word")
                set += QStringLiteral("[:word:]\\p{M}");
            else if (name == u"^word")
                set += otherInClass();
            else
                set += QStringView(p).mid(j, e - j);
            j = e;
        } else {
            set += c;
            ++j;
        }
    }
    if (j >= n)
        return -1;
    *out = set + QLatin1Char(']');
    return j + 1;
}

// Option letters of "(?…)" or "(?…:" at p[i]: the end of the letters (at ")" or ":"), or -1
// when the group sets no options. extended is 0, 1 (x) or 2 (xx) before and after.
qsizetype optionSetting(const QString& p, qsizetype i, int* extended)
{
    const qsizetype n = p.size();
    if (QStringView(p).mid(i, 2) != u"(?")
        return -1;
    qsizetype j = i + 2;
    int x = *extended;
    bool off = false;
    int run = 0;
    if (j < n && p.at(j) == u'^') {
        x = 0;
        ++j;
    }
    for (; j < n; ++j) {
        const QChar c = p.at(j);
        if (c == u')' || c == u':')
            break;
        if (c == u'-' && !off) {
            off = true;
            run = 0;
        } else if (c == u'x') {
            x = off ? 0 : qMin(2, ++run);
        } else if (QStringLiteral("imnsUJ").contains(c)) {
            run = 0;
        } else {
            return -1;
        }
    }
    if (j >= n || j == i + 2)
        return -1;
    *extended = x;
    return j;
}

// Past the callout "(?C…)" at p[i] (its string may hold any character), or -1 when none is.
qsizetype calloutEnd(const QString& p, qsizetype i)
{
    if (QStringView(p).mid(i, 3) != u"(?C")
        return -1;
    const qsizetype n = p.size();
    qsizetype j = i + 3;
    static const QString openers = QStringLiteral("`'\"^%#${");
    const qsizetype kind = j < n ? openers.indexOf(p.at(j)) : -1;
    if (kind >= 0) {
        const QChar close = p.at(j) == u'{' ? QChar(u'}') : p.at(j);
        for (++j; j < n; ++j) {
            if (p.at(j) == close) {
                // A doubled delimiter is one character of the string.
                if (j + 1 < n && p.at(j + 1) == close)
                    ++j;
                else
                    break;
            }
        }
        ++j;
    } else {
        while (j < n && p.at(j).isDigit())
            ++j;
    }
    return j < n && p.at(j) == u')' ? j + 1 : -1;
}

// Past a verb at p[i] ("(*UCP)", "(*MARK:name)", "(*:name)"), whose name is no pattern;
// -1 for the assertions written with letters ("(*pla:…"), which are groups.
qsizetype verbEnd(const QString& p, qsizetype i)
{
    if (QStringView(p).mid(i, 2) != u"(*")
        return -1;
    const qsizetype n = p.size();
    qsizetype j = i + 2;
    while (j < n && (p.at(j).isLower() || p.at(j) == u'_'))
        ++j;
    if (j > i + 2 && j < n && p.at(j) == u':')
        return -1;
    const qsizetype e = p.indexOf(u')', i + 2);
    return e < 0 ? n : e + 1;
}

QString rewritten(const QString& p)
{
    const qsizetype n = p.size();
    QString out;
    out.reserve(n + 64);
    // Extended syntax (x, or xx that also ignores spaces in classes) of each open group:
    // with it "#" begins a comment that runs to the line's end.
    QList<int> groups;
    int extended = 0;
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
            if (end == n && next == u'Q' && !p.endsWith(QLatin1String("\\E")))
                out += QStringLiteral("\\E");
        } else if (c == u'[') {
            QString set;
            end = rewriteClass(p, i, extended == 2, &set);
            if (end < 0) {
                out += QStringView(p).mid(i);
                break;
            }
            out += set;
        } else if ((c == u'(' && QStringView(p).mid(i + 1, 2) == u"?#")
            || (c == u'#' && extended > 0)) {
            // A comment is copied as it is: its text is no pattern.
            const qsizetype e = p.indexOf(c == u'(' ? u')' : u'\n', i + 1);
            end = e < 0 ? n : e + 1;
            out += QStringView(p).mid(i, end - i);
            if (e < 0 && c == u'#')
                out += u'\n';
        } else if (c == u'(' && (end = verbEnd(p, i)) > 0) {
            out += QStringView(p).mid(i, end - i);
        } else if (c == u'(' && (end = calloutEnd(p, i)) > 0) {
            out += QStringView(p).mid(i, end - i);
        } else if (c == u'(') {
            int inner = extended;
            const qsizetype letters = optionSetting(p, i, &inner);
            if (letters > 0 && p.at(letters) == u')') {
                // "(?x)" holds to the end of the group it stands in.
                extended = inner;
                end = letters + 1;
            } else {
                groups.append(extended);
                if (letters > 0) {
                    extended = inner;
                    end = letters + 1;
                } else {
                    end = i + 1;
                }
            }
            out += QStringView(p).mid(i, end - i);
        } else if (c == u')') {
            if (!groups.isEmpty())
                extended = groups.takeLast();
            out += c;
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

qsizetype UserPattern::settingsLength(const QString& pattern)
{
    // The settings the library takes at the start only; verbs such as (*FAIL) are pattern.
    static const QRegularExpression setting(
        QStringLiteral("\\G\\(\\*(?:UTF|UCP|NOTEMPTY|NOTEMPTY_ATSTART|NO_AUTO_POSSESS|"
                       "NO_DOTSTAR_ANCHOR|NO_JIT|NO_START_OPT|CR|LF|CRLF|ANYCRLF|ANY|NUL|"
                       "BSR_ANYCRLF|BSR_UNICODE|LIMIT_[A-Z]+=\\d+)\\)"));
    qsizetype length = 0;
    for (;;) {
        const QRegularExpressionMatch m = setting.match(pattern, length,
            QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch())
            return length;
        length = m.capturedEnd();
    }
}

bool UserPattern::setsLimit(const QString& pattern)
{
    for (qsizetype at = 0; QStringView(pattern).mid(at, 2) == u"(*";) {
        if (QStringView(pattern).mid(at + 2, 5).compare(u"LIMIT", Qt::CaseInsensitive) == 0)
            return true;
        const qsizetype close = pattern.indexOf(u')', at);
        if (close < 0)
            return false;
        at = close + 1;
    }
    return false;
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
