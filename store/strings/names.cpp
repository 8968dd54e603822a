#include "names.h"

#include "characters.h"
#include "texttags.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace
{

struct Separators {
    QString author;
    QString title;
    QString source;
    QString any;
};

Separators& separators()
{
    static Separators current;
    return current;
}

// Words separated by runs of white space.
QStringList words(const QString& text)
{
    QStringList result;
    const int n = text.size();
    int i = 0;
    while (i < n) {
        while (i < n && text.at(i).isSpace())
            ++i;
        const int start = i;
        while (i < n && !text.at(i).isSpace())
            ++i;
        if (i > start)
            result << text.mid(start, i - start);
    }
    return result;
}

// Leading upper-case letters of each piece of a given name. Points and white space both
// end a piece, so every given name contributes its initials.
QString initialsOf(const QString& given, bool spaced, int mode)
{
    QString result;
    bool pieceStart = true;
    bool inRun = false;
    for (const QChar c : given) {
        if (c == QLatin1Char('.') || c.isSpace()) {
            pieceStart = true;
            inRun = false;
            continue;
        }
        if (pieceStart) {
            pieceStart = false;
            inRun = true;
        }
        if (!inRun)
            continue;
        if (c.category() != QChar::Letter_Uppercase) {
            inRun = false;
            continue;
        }
        if (spaced && !result.isEmpty())
            result += QLatin1Char(' ');
        result += c;
        if (mode == 2)
            result += QLatin1Char('.');
    }
    return result;
}

} // namespace

QString defAuSeparator()
{
    return QStringLiteral("(Ed)");
}

QString defTiSeparator()
{
    return QStringLiteral("(In)");
}

QString defSoSeparator()
{
    return QStringLiteral("(pp)");
}

QString defAnySeparator()
{
    return QStringLiteral("||");
}

QString fieldSeparator(int kind)
{
    const Separators& s = separators();
    switch (kind) {
    case AuthorSeparatorKind:
        return s.author;
    case TitleSeparatorKind:
        return s.title;
    case SourceSeparatorKind:
        return s.source;
    default:
        return s.any;
    }
}

void setFieldSeparators(const QStringList& list)
{
    Separators& s = separators();
    if (list.size() == 4) {
        s.author = list.at(0);
        s.title = list.at(1);
        s.source = list.at(2);
        s.any = list.at(3);
    } else {
        s.author = defAuSeparator();
        s.title = defTiSeparator();
        s.source = defSoSeparator();
        s.any = defAnySeparator();
    }
}

namespace
{

// Whether text holds a unit that may begin a line break: CR, LF or '<'.
bool mayBreak(QStringView text)
{
    const char16_t* units = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i lf = _mm_set1_epi16(u'\n');
    const __m128i tag = _mm_set1_epi16(u'<');
    for (; i + 8 <= size; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        const __m128i hit = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi16(v, cr), _mm_cmpeq_epi16(v, lf)), _mm_cmpeq_epi16(v, tag));
        if (_mm_movemask_epi8(hit) != 0)
            return true;
    }
#endif
    for (; i < size; ++i) {
        if (units[i] == u'\r' || units[i] == u'\n' || units[i] == u'<')
            return true;
    }
    return false;
}

// How much of trimmed stored text its first line takes.
qsizetype lineLength(QStringView t)
{
    // Most texts hold no break at all.
    if (!mayBreak(t))
        return t.size();
    // One pass finds each kind of line break; the kinds are tried in a fixed order.
    qsizetype crlf = -1;
    qsizetype cr = -1;
    qsizetype lf = -1;
    qsizetype br = -1;
    const qsizetype n = t.size();
    const QChar* c = t.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = c[i].unicode();
        if (u == '\r') {
            if (crlf < 0 && i + 1 < n && c[i + 1].unicode() == '\n') {
                crlf = i;
                break; // the first kind: nothing else counts
            }
            if (cr < 0 && i > 0)
                cr = i;
        } else if (u == '\n') {
            if (lf < 0 && i > 0)
                lf = i;
        } else if (u == '<' && br < 0 && t.mid(i).startsWith(u"<br>", Qt::CaseInsensitive)) {
            br = i;
        }
    }
    for (const qsizetype cut : { crlf, cr, lf, br }) {
        if (cut >= 0)
            return cut;
    }
    return n;
}

} // namespace

QString reformTail(const QString& text)
{
    const QString t = text.trimmed();
    return t.left(lineLength(t));
}

namespace
{

// A stretch of a text: start and length.
using Span = ShownSpan;

// reformTail's line of the stretch of text, as a stretch of it. What the user sees of item
// text (seen) breaks lines at U+2028 alone: a "<br>" there is typed text.
Span tailSpan(QStringView text, Span span, bool seen)
{
    qsizetype from = span.start;
    qsizetype to = span.start + span.length;
    while (from < to && text.at(from).isSpace())
        ++from;
    while (to > from && text.at(to - 1).isSpace())
        --to;
    if (seen) {
        const qsizetype cut = text.mid(from, to - from).indexOf(QChar(QChar::LineSeparator));
        return { from, cut >= 0 ? cut : to - from };
    }
    return { from, lineLength(text.mid(from, to - from)) };
}

// Where separator (not empty) first occurs in the stretch of text, from its start, or -1.
// The search starts at the first occurrence of its first character, which is cheap to find
// and usually absent.
qsizetype findIn(QStringView text, Span span, const QString& separator)
{
    const QStringView part = text.mid(span.start, span.length);
    const qsizetype first = part.indexOf(separator.at(0));
    return first < 0 ? -1 : part.indexOf(separator, first);
}

Span firstSpan(QStringView text, int kind, bool seen)
{
    Span candidate { 0, text.size() };
    const QString separator = fieldSeparator(kind);
    if (!separator.isEmpty()) {
        const qsizetype pos = findIn(text, candidate, separator);
        if (pos == 0)
            candidate.length = 0;
        else if (pos > 0)
            candidate = tailSpan(text, { 0, pos }, seen);
    }
    const QString general = fieldSeparator(AnySeparatorKind);
    if (!general.isEmpty()) {
        const qsizetype pos = findIn(text, candidate, general);
        if (pos == 0)
            return {};
        if (pos > 0)
            candidate.length = pos;
    }
    return tailSpan(text, candidate, seen);
}

// The second part of text split at its separator with empty parts left out, or the first
// when it is the only one and the text begins with the separator; length -1 when none.
Span secondSpan(QStringView text, int kind, bool seen)
{
    QString separator = fieldSeparator(kind);
    const Span whole { 0, text.size() };
    if (separator.isEmpty() || findIn(text, whole, separator) < 0) {
        separator = fieldSeparator(AnySeparatorKind);
        if (separator.isEmpty() || findIn(text, whole, separator) < 0)
            return { 0, -1 };
    }
    Span parts[2];
    int found = 0;
    for (qsizetype from = 0; found < 2 && from <= text.size();) {
        qsizetype at = text.indexOf(separator, from);
        if (at < 0)
            at = text.size();
        if (at > from)
            parts[found++] = { from, at - from };
        from = at + separator.size();
    }
    if (found == 2)
        return tailSpan(text, parts[1], seen);
    if (found == 1 && text.startsWith(separator))
        return tailSpan(text, parts[0], seen);
    return { 0, -1 };
}

// A part of item text cut at separators: text that holds no '<' is cut as it is stored;
// other text is cut where the user sees the separators, and the part written so that it
// reads alone as it read in the whole.
template <typename Cut>
QString itemPart(const QString& text, int kind, SeparatorReading reading, Cut cut)
{
    if (reading == SeparatorReading::Plain || !text.contains(QLatin1Char('<'))) {
        const Span span = cut(QStringView(text), kind, false);
        return span.length < 0 ? QString() : text.mid(span.start, span.length);
    }
    // A full read asks for both parts of one item in turn: it is read once.
    struct Seen {
        QString text;
        QString seen;
    };
    thread_local Seen last;
    if (last.text.isNull() || last.text != text) {
        last.seen = shownItemText(text);
        last.text = text;
    }
    const QString seen = last.seen;
    const Span span = cut(QStringView(seen), kind, true);
    return span.length < 0 ? QString() : itemTextPart(text, span.start, span.length);
}

} // namespace

QString setDupFirst(const QString& text, int kind, SeparatorReading reading)
{
    if (text.isEmpty())
        return QString();
    return itemPart(text, kind, reading, firstSpan);
}

QString setDupSecond(const QString& text, int kind, SeparatorReading reading)
{
    if (text.isEmpty())
        return QString();
    return itemPart(text, kind, reading, secondSpan);
}

QChar getDelimiter(const QString& text, int item, QChar mark)
{
    const QChar comma = QLatin1Char(',');
    const QChar semicolon = QLatin1Char(';');
    if (item != 1)
        return comma;
    if (text.contains(semicolon))
        return semicolon;
    const int commas = text.count(comma);
    if (commas != 1)
        return comma;
    if (mark == QLatin1Char('K'))
        return comma;
    // One comma: between two names ('Smith J, Doe K') or after a family name ('Smith, John').
    const QStringList before
        = text.left(text.indexOf(comma)).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    int capitalised = 0;
    for (const QString& word : before) {
        if (word.at(0).category() == QChar::Letter_Uppercase)
            ++capitalised;
    }
    return capitalised >= 2 ? comma : semicolon;
}

QStringList itemTextEntries(const QString& list, int item, QChar mark, bool keepQuotes)
{
    const QChar quote = QLatin1Char('"');
    if (!list.contains(QLatin1Char('<')))
        return splitText(list, getDelimiter(list, item, mark), quote, quote, keepQuotes);
    const QString seen = shownItemText(list);
    TextParts parts;
    splitTextViews(seen, getDelimiter(seen, item, mark), quote, quote, keepQuotes, &parts);
    QList<ShownSpan> spans;
    spans.reserve(parts.size());
    for (const QStringView part : parts)
        spans.append({ part.data() - seen.constData(), part.size() });
    return itemTextParts(list, spans);
}

int namesReadIn(const QString& item, QChar mark, bool editors)
{
    const QString list = editors ? setDupSecond(item, AuthorSeparatorKind)
                                 : setDupFirst(item, AuthorSeparatorKind);
    return int(itemTextEntries(list, 1, mark, false).size());
}

QString nameReadingChange(const QString& before, const QString& after, QChar mark)
{
    const auto count
        = [mark](const QString& item, bool editors) { return namesReadIn(item, mark, editors); };
    const auto counted = [](int n, const char* one, const char* many) {
        return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
    };
    QStringList changed;
    for (const bool editors : { false, true }) {
        const int was = count(before, editors);
        const int is = count(after, editors);
        if (was != is)
            changed << counted(was, editors ? "editor" : "author", editors ? "editors" : "authors")
                    + QStringLiteral(" as ") + QString::number(is);
    }
    return changed.join(QStringLiteral(", "));
}

void endNameList(QString& list, int count, int capacity)
{
    if (count != 1 || list.size() >= capacity || !list.contains(QLatin1Char(',')))
        return;
    qsizetype end = list.size();
    while (end > 0 && list.at(end - 1).isSpace())
        --end;
    if (end == 0 || list.at(end - 1) == QLatin1Char(';'))
        return;
    // "Smith, John" already reads as one name and stays as written.
    if (itemTextEntries(list, 1, QChar(), false).size() <= 1)
        return;
    list.truncate(end);
    list += QLatin1Char(';');
}

tagNames setName(const QString& name, bool spaced, int mode)
{
    tagNames names;
    const QChar quote = QLatin1Char('"');
    if (name.size() > 1 && name.at(0) == quote) {
        // A quoted (corporate) name is never split; an unclosed quote keeps the last letter.
        names.family = name.mid(1, name.endsWith(quote) ? name.size() - 2 : -1);
        return names;
    }
    QStringList pieces = name.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // A comma with nothing but blanks before it leaves an empty part, which is dropped: a
    // list split at ';' after a quoted group author ('"WHO Group", Smith J') gives the
    // person as ", Smith J", whose family name is Smith; "Smith, , John" is John Smith.
    for (qsizetype i = pieces.size() - 2; i >= 0; --i) {
        if (pieces.at(i).trimmed().isEmpty())
            pieces.removeAt(i);
    }
    // One after the last part is dropped too, unless that part is one word, which is then a
    // family name before its comma ("Smith, "): "Smith J, " is J Smith.
    if (pieces.size() >= 2 && pieces.last().trimmed().isEmpty()
        && (pieces.size() > 2 || words(pieces.first()).size() > 1))
        pieces.removeLast();
    if (pieces.size() < 2) {
        const QString whole = pieces.size() == 1 && name.contains(QLatin1Char(','))
            ? pieces.first().trimmed()
            : name;
        const QStringList w = words(whole);
        if (w.isEmpty())
            return names;
        if (w.size() == 1) {
            names.family = whole;
            names.family.remove(quote);
            return names;
        }
        names.family = w.at(0);
        if (w.size() == 2) {
            names.given1 = w.at(1);
        } else {
            names.given1 = w.mid(1, w.size() - 2).join(QLatin1Char(' '));
            names.given2 = w.last();
        }
        names.fullGiven = getInitial(names, spaced, mode);
        return names;
    }
    names.family = pieces.at(0).trimmed();
    names.commaAfterFamily = true;
    const QStringList w = words(pieces.at(1));
    if (w.size() == 1) {
        names.given1 = w.at(0);
    } else if (w.size() >= 2) {
        names.given1 = w.mid(0, w.size() - 1).join(QLatin1Char(' '));
        names.given2 = w.last();
    }
    names.fullGiven = getInitial(names, spaced, mode);
    return names;
}

QString getInitial(const tagNames& names, bool spaced, int mode)
{
    QString result = initialsOf(names.given1, spaced, mode);
    if (!names.given2.isEmpty()) {
        const QString second = initialsOf(names.given2, spaced, mode);
        if (!second.isEmpty()) {
            if (spaced && !result.isEmpty())
                result += QLatin1Char(' ');
            result += second;
        }
    }
    return result;
}
