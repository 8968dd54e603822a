#include "bibtex.h"

#include "characters.h"
#include "identifiers.h"
#include "names.h"
#include "pluginframe.h"
#include "sourceparser.h"
#include "texttags.h"

#include <QRegularExpression>
#include <algorithm>

namespace
{
enum { TabTag = 11, FirstCloseTag = 6, SupTag = 4, SubTag = 5 };

struct Slot {
    int item;
    const char* field;
};

struct EntryRow {
    const char* type;
    Slot fields[9];
};

const EntryRow articleRow = { "@article",
    { { 13, "author" }, { 15, "title" }, { 18, "journal" }, { 19, "volume" }, { 21, "pages" },
        { 4, "year" }, { 0, "" }, { 0, "" }, { 0, "" } } };
const EntryRow miscRow = { "@misc",
    { { 13, "author" }, { 15, "title" }, { 18, "journal" }, { 19, "volume" }, { 21, "pages" },
        { 4, "year" }, { 0, "" }, { 0, "" }, { 0, "" } } };

// One row per group letter of "JRCBAPL123".
const EntryRow entries[10] = {
    articleRow,
    articleRow,
    { "@inbook",
        { { 13, "author" }, { 14, "editor" }, { 15, "title" }, { 16, "booktitle" },
            { 3, "publisher" }, { 21, "pages" }, { 4, "year" }, { 0, "" }, { 0, "" } } },
    { "@book",
        { { 13, "author" }, { 15, "title" }, { 3, "publisher" }, { 4, "year" }, { 0, "" },
            { 0, "" }, { 0, "" }, { 0, "" }, { 0, "" } } },
    { "@inproceedings",
        { { 13, "author" }, { 15, "title" }, { 18, "journal" }, { 19, "volume" }, { 21, "pages" },
            { 4, "year" }, { 0, "" }, { 0, "" }, { 0, "" } } },
    { "@conference",
        { { 13, "author" }, { 15, "title" }, { 3, "organization" }, { 17, "location" },
            { 4, "year" }, { 0, "" }, { 0, "" }, { 0, "" }, { 0, "" } } },
    miscRow,
    miscRow,
    miscRow,
    miscRow,
};

// Turns runs into TeX. Plain text is escaped so that it can neither run TeX commands
// nor unbalance the braces BibTeX counts (it ignores backslashes, so "\{" would count):
// braces become \textbraceleft{} and \textbraceright{}. Tags are balanced within the
// value: a closing tag without its opening tag is dropped, a closing tag that crosses
// later openings closes those first and opens them again, tags left open are closed at
// the end. A superscript or subscript in math stays in that math; one inside \textit or
// \textbf opens math of its own. A line break closes every open group and opens them
// again after "\par ", since no paragraph may end inside a command's argument or math.
class TeXTextFilter
{
public:
    // Titles: styles such as plain lower-case every letter outside braces but the first.
    explicit TeXTextFilter(bool keepCapitals = false)
        : keepCapitals(keepCapitals)
    {
    }

    QString convert(const QVector<BibTeX::tagTextTable>& runs)
    {
        out.clear();
        open.clear();
        attached = 0;
        firstWord = true;
        for (const auto& run : runs) {
            if (run.tag < 0) {
                // Inside a command's argument the text is in braces already.
                QString text = keepCapitals && open.isEmpty() ? escapeKeepingCapitals(run.text)
                                                              : escape(run.text);
                if (!open.isEmpty() && !run.text.trimmed().isEmpty())
                    firstWord = false;
                if (inMath() && needsTextBox(text))
                    text = QStringLiteral("\\mbox{") + text + QLatin1Char('}');
                out += text;
                if (!text.trimmed().isEmpty())
                    attached = 0;
            } else if (run.tag == TabTag) {
                out += QLatin1Char('\t');
            } else if (run.tag == 0) {
                QVector<int> reopen;
                for (const Open& o : open)
                    reopen << o.tag;
                closeAll();
                out += QLatin1String(texTags[0]);
                for (int tag : reopen)
                    openTag(tag);
            } else if (run.tag < FirstCloseTag) {
                openTag(run.tag);
            } else {
                const int opening = run.tag - 5;
                int at = -1;
                for (int i = open.size() - 1; i >= 0 && at < 0; --i) {
                    if (open.at(i).tag == opening)
                        at = i;
                }
                if (at < 0)
                    continue;
                QVector<int> crossed;
                for (int i = at + 1; i < open.size(); ++i)
                    crossed << open.at(i).tag;
                while (open.size() > at)
                    closeLast();
                for (int tag : crossed)
                    openTag(tag);
            }
        }
        closeAll();
        return out;
    }

private:
    // "attached" holds the scripts (1 superscript, 2 subscript) already set on the last
    // thing in the math at hand: a second one of a kind needs a new, empty base, or TeX
    // stops with "Double superscript".
    struct Open {
        int tag;
        QString closing;
        bool math;
        int attachedOutside;
    };

    bool inMath() const { return !open.isEmpty() && open.last().math; }

    // Text commands are refused in math mode, and letters beyond ASCII are accents or
    // text symbols there: both go in a box of text.
    static bool needsTextBox(const QString& text)
    {
        if (text.contains(QLatin1String("\\text")))
            return true;
        for (const QChar c : text) {
            if (c.unicode() > 0x7F)
                return true;
        }
        return false;
    }

    void openTag(int tag)
    {
        const bool script = tag == SupTag || tag == SubTag;
        if (script && inMath()) {
            const int kind = tag == SupTag ? 1 : 2;
            if (attached & kind) {
                out += QStringLiteral("{}");
                attached = 0;
            }
            out += kind == 1 ? QStringLiteral("^{") : QStringLiteral("_{");
            open.append({ tag, QStringLiteral("}"), true, attached | kind });
            attached = 0;
            return;
        }
        // \underline keeps the mode it stands in; \textit and \textbf hold text.
        const bool math = script || (tag == 3 && inMath());
        out += QLatin1String(texTags[tag]);
        open.append({ tag, QLatin1String(texTags[tag + 5]), math, 0 });
        attached = 0;
    }

    void closeLast()
    {
        const Open o = open.takeLast();
        out += o.closing;
        attached = o.attachedOutside;
    }

    void closeAll()
    {
        while (!open.isEmpty())
            closeLast();
    }

    static QString escape(const QString& text)
    {
        QString out;
        out.reserve(text.size());
        for (QChar c : text) {
            switch (c.unicode()) {
            case '\\':
                out += QStringLiteral("\\textbackslash{}");
                break;
            case '~':
                out += QStringLiteral("\\textasciitilde{}");
                break;
            case '^':
                out += QStringLiteral("\\textasciicircum{}");
                break;
            case '{':
                out += QStringLiteral("\\textbraceleft{}");
                break;
            case '}':
                out += QStringLiteral("\\textbraceright{}");
                break;
            // Under the OT1 font encoding "<" and ">" print as inverted marks.
            case '<':
                out += QStringLiteral("\\textless{}");
                break;
            case '>':
                out += QStringLiteral("\\textgreater{}");
                break;
            case '$':
            case '&':
            case '#':
            case '_':
            case '%':
                out += QLatin1Char('\\');
                out += c;
                break;
            default:
                // The file's character code is not known here: the characters Latin-1
                // input takes for math go out as text commands, which read the same in
                // every code.
                if (const QString symbol = texTextSymbol(c); !symbol.isEmpty())
                    out += symbol;
                else
                    out += c;
            }
        }
        return out;
    }

    // Each word with a capital after its first letter ("HIV", "mRNA", "DNA-PK"), and each
    // word after the first that begins with a capital (stored titles are in sentence case,
    // so that is a proper noun: "Ethiopia", "vitamin D") goes in braces, which no style
    // changes. A group that begins with a backslash would count as one accented letter and
    // be changed: such a word gets two pairs.
    QString escapeKeepingCapitals(const QString& text)
    {
        QString result;
        int i = 0;
        const int n = int(text.size());
        while (i < n) {
            if (text.at(i).isSpace()) {
                result += text.at(i++);
                continue;
            }
            int end = i;
            while (end < n && !text.at(end).isSpace())
                ++end;
            // Punctuation round the word stays outside, where a colon still tells a style
            // that a capital follows.
            int from = i;
            int to = end;
            while (from < to && !text.at(from).isLetterOrNumber())
                ++from;
            while (to > from && !text.at(to - 1).isLetterOrNumber())
                --to;
            const QString word = text.mid(from, to - from);
            bool capitals = !word.isEmpty() && isUpper(word.at(0)) && !firstWord;
            for (int k = 1; k < word.size() && !capitals; ++k)
                capitals = isUpper(word.at(k));
            if (capitals) {
                const QString inner = escape(word);
                const bool twice = inner.startsWith(QLatin1Char('\\'));
                result += escape(text.mid(i, from - i));
                result += twice ? QStringLiteral("{{") : QStringLiteral("{");
                result += inner;
                result += twice ? QStringLiteral("}}") : QStringLiteral("}");
                result += escape(text.mid(to, end - to));
            } else {
                result += escape(text.mid(i, end - i));
            }
            firstWord = false;
            i = end;
        }
        return result;
    }

    static bool isUpper(QChar c) { return c.category() == QChar::Letter_Uppercase; }

    static constexpr const char* texTags[11] = { "\\par ", "\\textit{", "\\textbf{", "\\underline{",
        "$^{", "$_{", "}", "}", "}", "}$", "}$" };
    QString out;
    QVector<Open> open;
    int attached = 0;
    bool keepCapitals = false;
    bool firstWord = true;
};

bool isUpper(QChar c)
{
    return c.category() == QChar::Letter_Uppercase;
}

// Whether a journal item names no journal: empty, or only the numbers, blanks and
// parentheses of a volume and issue.
bool namesNoJournal(const QString& text)
{
    for (QChar c : text) {
        if (!c.isDigit() && !c.isSpace() && c != QLatin1Char('(') && c != QLatin1Char(')')
            && c != QLatin1Char('-'))
            return false;
    }
    return true;
}

// The end of the brace group that opens at text[at], or the text's length.
int groupEnd(QStringView text, int at)
{
    int depth = 0;
    for (int i = at; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('{'))
            ++depth;
        else if (text.at(i) == QLatin1Char('}') && --depth == 0)
            return i + 1;
    }
    return int(text.size());
}

// A character's one-letter group ("{\\'e}", "{\\relax{}X}"): bibtex counts it as one letter
// and, at the top of a field, purify drops its command, so it sorts as its letter.
bool isLetterGroup(QStringView text, int at)
{
    return at + 1 < text.size() && text.at(at) == QLatin1Char('{')
        && text.at(at + 1) == QLatin1Char('\\');
}

// A character's letter group taken back to the character, for text inside braces, where
// purify would keep the command's name: "{\\relax{}X}" becomes "X".
QString withoutRelax(const QString& text)
{
    static const QRegularExpression relax(QStringLiteral("\\{\\\\relax\\{\\}([^{}]*)\\}"));
    return QString(text).replace(relax, QStringLiteral("\\1"));
}

// Braces that keep a word or a name whole, one word for bibtex, and its letters as they
// are, with each letter group outside them at the top of the field: "{Soci}{\\'e}{t}{\\'e}".
QString braced(const QString& text)
{
    QString out;
    QString run;
    const auto flush = [&out, &run] {
        if (!run.isEmpty())
            out += QLatin1Char('{') + run + QLatin1Char('}');
        run.clear();
    };
    const int n = int(text.size());
    for (int i = 0; i < n;) {
        if (isLetterGroup(text, i)) {
            const int end = groupEnd(text, i);
            flush();
            out += QStringView(text).mid(i, end - i);
            i = end;
        } else if (text.at(i) == QLatin1Char('{')) {
            const int end = groupEnd(text, i);
            run += QStringView(text).mid(i, end - i);
            i = end;
        } else {
            run += text.at(i++);
        }
    }
    flush();
    return out.isEmpty() ? QStringLiteral("{}") : out;
}

// Braces round a piece of a name that bibtex would read as a particle ("{al}"): the piece
// stays one group, so its first letter, even a letter group, cannot decide its case.
QString bracedWhole(const QString& text)
{
    const QString inner = text.size() > 1 && isLetterGroup(text, 0)
        ? text.left(groupEnd(text, 0)) + withoutRelax(text.mid(groupEnd(text, 0)))
        : withoutRelax(text);
    return QLatin1Char('{') + inner + QLatin1Char('}');
}

// The case bibtex gives a group that begins with a command at the top ("{\\'A}", "{\\L}",
// "{\\relax X}"), which it counts as one letter: a letter of its own command by that
// command, any other by the first ASCII letter after the command, upper case without one.
// at is the group's "{"; it moves to the group's "}".
bool specialIsLower(QStringView piece, int* at)
{
    int i = *at + 2;
    const int n = int(piece.size());
    QString command;
    while (i < n && piece.at(i).unicode() < 0x80 && piece.at(i).isLetter())
        command += piece.at(i++);
    if (command.isEmpty() && i < n)
        ++i; // a control symbol such as an accent
    static const QStringList ownLetters = { QStringLiteral("i"), QStringLiteral("j"),
        QStringLiteral("oe"), QStringLiteral("OE"), QStringLiteral("ae"), QStringLiteral("AE"),
        QStringLiteral("aa"), QStringLiteral("AA"), QStringLiteral("o"), QStringLiteral("O"),
        QStringLiteral("l"), QStringLiteral("L"), QStringLiteral("ss") };
    int lower = ownLetters.contains(command) ? (command.at(0).isLower() ? 1 : 0) : -1;
    for (int depth = 1; i < n; ++i) {
        const QChar c = piece.at(i);
        if (c == QLatin1Char('{')) {
            ++depth;
        } else if (c == QLatin1Char('}')) {
            if (--depth == 0)
                break;
        } else if (lower < 0 && c.unicode() < 0x80 && c.isLetter()) {
            lower = c.isLower() ? 1 : 0;
        }
    }
    *at = i;
    return lower == 1;
}

// Whether bibtex takes a piece of a name for lower case: it goes by the first ASCII letter
// outside braces, so "Élodie" reads as lower case from its "l", unless a group that
// begins with a command comes first.
bool readsLowerCase(QStringView piece)
{
    int depth = 0;
    for (int i = 0; i < piece.size(); ++i) {
        const QChar c = piece.at(i);
        if (c == QLatin1Char('{') && depth == 0 && i + 1 < piece.size()
            && piece.at(i + 1) == QLatin1Char('\\'))
            return specialIsLower(piece, &i);
        if (c == QLatin1Char('{'))
            ++depth;
        else if (c == QLatin1Char('}'))
            depth = std::max(0, depth - 1);
        else if (depth == 0 && c.unicode() < 0x80 && c.isLetter())
            return c.isLower();
    }
    return false;
}

bool isAndWord(QStringView word)
{
    return word.compare(QLatin1String("and"), Qt::CaseInsensitive) == 0;
}

// Which words of a written name bibtex must not take apart.
enum WordKind {
    // Family names: a word bibtex would read as a particle though it is none goes in
    // braces whole ("{al-Khatib}", "{Gomez-de-Regil}"); "de" and "van" stay particles.
    FamilyWords,
    // Given names before the family name: each piece between hyphens that would begin
    // the particles is braced ("Yan-{mei}"), so the initial is still taken from it.
    GivenWords,
    // Given names after a comma: only the word "and", at which bibtex splits names.
    AndWords
};

QString protectWords(const QString& text, WordKind kind)
{
    QString out;
    out.reserve(text.size() + 8);
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        if (text.at(i).isSpace() || text.at(i) == QLatin1Char(',')) {
            out += text.at(i++);
            continue;
        }
        // A brace group ("{\\relax X}", "{\\c C}") belongs to its word, blank and all.
        int end = i;
        for (int depth = 0; end < n; ++end) {
            const QChar c = text.at(end);
            if (c == QLatin1Char('{'))
                ++depth;
            else if (c == QLatin1Char('}') && depth > 0)
                --depth;
            else if (depth == 0 && (c.isSpace() || c == QLatin1Char(',')))
                break;
        }
        const QStringView word = QStringView(text).mid(i, end - i);
        i = end;
        if (isAndWord(word)) {
            out += QLatin1Char('{') + word.toString() + QLatin1Char('}');
            continue;
        }
        // A word of hyphens and marks only would be separators to bibtex, and leave an
        // empty part.
        bool anyLetter = false;
        for (const QChar c : word)
            anyLetter = anyLetter || c.isLetterOrNumber() || c.unicode() >= 0x80;
        if (!anyLetter && word.contains(QLatin1Char('-'))) {
            out += bracedWhole(word.toString());
            continue;
        }
        if (kind == AndWords || word.startsWith(QLatin1Char('{'))) {
            out += word;
            continue;
        }
        const QList<QStringView> pieces = word.split(QLatin1Char('-'));
        if (kind == FamilyWords) {
            const bool particle = pieces.size() == 1 && word.at(0).isLower();
            // A word of hyphens only would leave no family name.
            bool lower = true;
            for (const QChar c : word)
                lower = lower && !c.isLetterOrNumber();
            for (const QStringView piece : pieces)
                lower = lower || readsLowerCase(piece);
            if (!lower || particle) {
                out += word;
                continue;
            }
            // Only the pieces that read as lower case go in braces ("{al}-Ra{\\d h}m{\\=a}n"),
            // so that the letter groups of the others stay at the top of the field.
            for (int k = 0; k < pieces.size(); ++k) {
                if (k > 0)
                    out += QLatin1Char('-');
                bool letters = false;
                for (const QChar c : pieces.at(k))
                    letters = letters || c.isLetterOrNumber();
                out += readsLowerCase(pieces.at(k)) || !letters
                    ? bracedWhole(pieces.at(k).toString())
                    : pieces.at(k).toString();
            }
            continue;
        }
        for (int k = 0; k < pieces.size(); ++k) {
            if (k > 0)
                out += QLatin1Char('-');
            out += readsLowerCase(pieces.at(k)) ? bracedWhole(pieces.at(k).toString())
                                                : pieces.at(k).toString();
        }
    }
    return out;
}

// Whether the authors item (as stored) is one "Family, Given" name that the list split
// into the two parts: no ";", one comma, the two sides are the parts, and the family side
// does not end with initials of its own.
bool isOneFamilyFirstName(const QString& item, const QStringList& parts)
{
    const QString text = item.simplified();
    if (text.contains(QLatin1Char(';')) || text.count(QLatin1Char(',')) != 1
        || text.contains(QLatin1Char('"')))
        return false;
    const int comma = int(text.indexOf(QLatin1Char(',')));
    const QString family = text.left(comma).trimmed();
    const QString given = text.mid(comma + 1).trimmed();
    if (family.isEmpty() || given.isEmpty())
        return false;
    // "Smith J, Doe A" is two names in the family-first form, the first with its initials.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    if (BibTeX::isInitials(family.split(blanks, Qt::SkipEmptyParts).last()))
        return false;
    // The list may have reordered or punctuated either side: compare the letters only.
    const auto letters = [](const QString& piece) {
        QString out;
        for (const QChar c : piece) {
            if (c.isLetterOrNumber())
                out += c;
        }
        return out;
    };
    const QString both = letters(parts.at(0)) + QLatin1Char('|') + letters(parts.at(1));
    return both == letters(family) + QLatin1Char('|') + letters(given);
}

bool isMark(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
        || category == QChar::Mark_Enclosing;
}

// A character biber keeps with the one after it when it takes an initial ("ʻ" of
// "ʻOhana", an accent or a lone mark).
bool isDiacritic(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return isMark(c) || category == QChar::Symbol_Modifier
        || (category == QChar::Letter_Modifier && c >= 0x02B0 && c <= 0x02FF);
}

// Where a word of a name ends for bibtex: at blanks, hyphens, ties and commas.
bool endsWord(QChar c)
{
    return c.isSpace() || c == QLatin1Char('-') || c == QLatin1Char('~') || c == QLatin1Char(',');
}

// The characters of a name split into units: a code point with the marks that follow it,
// a lone surrogate on its own.
QStringList characterUnits(const QString& name)
{
    QStringList units;
    const int n = int(name.size());
    const auto pointAt = [&name, n](int i, int* length) -> char32_t {
        const QChar c = name.at(i);
        if (c.isHighSurrogate() && i + 1 < n && name.at(i + 1).isLowSurrogate()) {
            *length = 2;
            return QChar::surrogateToUcs4(c, name.at(i + 1));
        }
        *length = 1;
        return c.unicode();
    };
    for (int i = 0; i < n;) {
        int length = 1;
        const char32_t c = pointAt(i, &length);
        int end = i + length;
        while (!QChar::isSurrogate(c) && c >= 0x80 && end < n) {
            int more = 1;
            if (!isMark(pointAt(end, &more)))
                break;
            end += more;
        }
        // An ASCII letter with marks is one unit too ("n" and a diaeresis).
        while (c < 0x80 && QChar(c).isLetter() && end < n && name.at(end).unicode() >= 0x300) {
            int more = 1;
            if (!isMark(pointAt(end, &more)))
                break;
            end += more;
        }
        units << name.mid(i, end - i);
        i = end;
    }
    return units;
}

// The letters of a name (TeX text) as both BibTeX readers take them whole. bibtex takes
// initials, alpha labels ("Mu" and the next byte of "Muñoz") and a part's case by bytes,
// from the first characters of each word: a character beyond ASCII goes in its TeX letter
// where TeX has one ("{\\'E}", "{\\d h}"), which both readers read as the letter; one
// without goes, among the first three of its word, in a group bibtex counts as one letter
// and biber reads as the letter ("{\\relax{}Д}"), and elsewhere as it is (UTF-8), which
// both read. A word that begins with a mark or modifier ("ʻOhana") has it in one group
// with the letter after it, as biber takes its initial; one that is nothing else is followed
// by a zero-width space, which biber takes in its place. Text that is no valid UTF-16 (a lone
// surrogate) is left as it is.
QString texLetters(const QString& name)
{
    const QStringList units = characterUnits(name);
    QString out;
    out.reserve(name.size() + 16);
    int inWord = 0;
    int depth = 0;
    for (int k = 0; k < units.size(); ++k) {
        const QString& unit = units.at(k);
        const QChar first = unit.at(0);
        if (unit.size() == 1 && first.unicode() < 0x80) {
            if (first == QLatin1Char('{'))
                ++depth;
            else if (first == QLatin1Char('}'))
                depth = qMax(0, depth - 1);
            out += first;
            inWord = depth == 0 && endsWord(first) ? 0 : inWord + 1;
            continue;
        }
        if (unit.size() == 1 && first.isSurrogate()) {
            out += unit;
            ++inWord;
            continue;
        }
        const QString letter = texLetterOf(unit);
        if (!letter.isEmpty()) {
            out += letter;
        } else if (inWord >= 3) {
            out += unit;
        } else {
            QString inner = unit;
            if (inWord == 0 && isDiacritic(unit.toUcs4().value(0))) {
                const QString next = units.value(k + 1);
                const bool joins = !next.isEmpty()
                    && !(next.size() == 1 && next.at(0).unicode() < 0x80
                        && !next.at(0).isLetterOrNumber())
                    && !(next.size() == 1 && next.at(0).isSurrogate());
                if (joins) {
                    inner += next;
                    ++k;
                    ++inWord;
                } else {
                    inner += QChar(0x200B);
                }
            }
            out += QStringLiteral("{\\relax{}") + inner + QLatin1Char('}');
        }
        ++inWord;
    }
    return out;
}

// Whether TeX text holds a blank between words, not one inside a letter group ("{\\d h}").
bool hasBlank(const QString& text)
{
    int depth = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('{'))
            ++depth;
        else if (c == QLatin1Char('}'))
            depth = qMax(0, depth - 1);
        else if (depth == 0 && c == QLatin1Char(' '))
            return true;
    }
    return false;
}

// A text command of escaped name text ("\\textbraceright{}") as a group of its own
// ("{\\textbraceright}"), which bibtex's purify drops whole, as it drops "}" itself. The
// commands that begin a word stay as they are: biber, taking an initial, drops a command
// but not the braces round it, and would take a "}" for the initial.
QString commandGroups(const QString& text)
{
    if (!text.contains(QLatin1Char('\\')))
        return text;
    static const QRegularExpression command(QStringLiteral("\\\\text[a-z]+\\{\\}"));
    QString out;
    bool lettered = false;
    const int n = int(text.size());
    for (int i = 0; i < n;) {
        const QRegularExpressionMatch match = command.match(text, i,
            QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (match.hasMatch()) {
            out += lettered ? QLatin1Char('{') + match.captured().chopped(2) + QLatin1Char('}')
                            : match.captured();
            i = int(match.capturedEnd());
            continue;
        }
        const QChar c = text.at(i++);
        if (endsWord(c))
            lettered = false;
        else if (c.isLetterOrNumber() || c.unicode() >= 0x80)
            lettered = true;
        out += c;
    }
    return out;
}

// A generational suffix: "Jr", "Sr.", "2nd", "III".
bool isSuffix(const QString& word)
{
    static const QRegularExpression form(
        QStringLiteral("^(?:[JS]r\\.?|[JS]nr\\.?|II|III|IV|[1-9]\\d?(?:st|nd|rd|th)\\.?)$"));
    return form.match(word).hasMatch();
}

// A name without its suffix ("Rider SD Jr", "Reiner, R. C., Jr.", "Smith, Jr., John"),
// which goes to *suffix; a name of two words keeps its last ("Smith Jr" has no initials).
QString withoutSuffix(const QString& name, QString* suffix)
{
    suffix->clear();
    QStringList pieces = name.split(QLatin1Char(','));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    if (pieces.size() >= 2) {
        for (int i = int(pieces.size()) - 1; i >= 1; --i) {
            if (isSuffix(pieces.at(i).trimmed())) {
                *suffix = pieces.takeAt(i).trimmed();
                return pieces.join(QLatin1Char(','));
            }
        }
        // "Stigall Jr, J. S.": the suffix closes the family part.
        QStringList family = pieces.first().split(blanks, Qt::SkipEmptyParts);
        if (family.size() >= 2 && isSuffix(family.last())) {
            *suffix = family.takeLast();
            pieces.first() = family.join(QLatin1Char(' '));
            return pieces.join(QLatin1Char(','));
        }
        return name;
    }
    QStringList words = name.split(blanks, Qt::SkipEmptyParts);
    if (words.size() < 3 || !isSuffix(words.last()))
        return name;
    *suffix = words.takeLast();
    return words.join(QLatin1Char(' '));
}

// Whether a name holds the word "and" as bibtex finds it, in any case. "AND" as the last
// word of a person's name is initials ("Coloma-Valverde AND").
bool holdsAnd(const QString& name)
{
    static const QRegularExpression blanks(QStringLiteral("[\\s,]+"));
    const QStringList words = name.split(blanks, Qt::SkipEmptyParts);
    for (int i = 0; i < words.size(); ++i) {
        if (!isAndWord(words.at(i)))
            continue;
        if (i > 0 && i == words.size() - 1 && words.at(i) == QLatin1String("AND"))
            continue;
        return true;
    }
    return false;
}

// Takes a volume and an issue off the end of a journal part: "PLoS ONE 13(2)", "108 (4)".
// The volume begins with a digit; without one nothing is taken.
bool takeVolumeIssue(QString* journal, QString* volume, QString* issue)
{
    QString rest = journal->trimmed();
    QString number;
    if (rest.endsWith(QLatin1Char(')'))) {
        const int at = int(rest.lastIndexOf(QLatin1Char('(')));
        if (at < 0)
            return false;
        number = rest.mid(at + 1, rest.size() - at - 2).trimmed();
        rest = rest.left(at).trimmed();
    }
    const int blank = int(rest.lastIndexOf(QLatin1Char(' ')));
    const QString word = rest.mid(blank + 1);
    if (word.isEmpty() || !word.at(0).isDigit())
        return false;
    *volume = word;
    *issue = number;
    *journal = blank < 0 ? QString() : rest.left(blank).trimmed();
    return true;
}

// The export's reading of a journal source, over the derived items 18 to 21: a journal
// name that holds a colon ("H&HN: Hospitals & Health Networks 90:26-31") is read up to the
// colon before the pages, and a source of volume, issue and pages only ("108(4):123-9")
// gives them as such. The stored items stay as they are. The source is read as the derived
// items read it, as the user sees it: each part is item text in which a typed tag stays
// typed text.
void readJournalSource(const QString& source, QChar type, QString* items)
{
    if (!source.isEmpty()) {
        QString text = sourceAsTyped(source);
        if (const int open = int(text.indexOf(QLatin1Char('['))); open >= 0) {
            for (int i = open + 1, depth = 1; i < text.size(); ++i) {
                if (text.at(i) == QLatin1Char('['))
                    ++depth;
                else if (text.at(i) == QLatin1Char(']') && --depth == 0) {
                    text = (text.left(open) + QLatin1Char(' ') + text.mid(i + 1)).simplified();
                    break;
                }
            }
        }
        const QString part = setDupFirst(text, SourceSeparatorKind);
        static const QRegularExpression pagesForm(QStringLiteral("^\\s*[A-Za-z]{0,4}\\d"));
        const int first = int(part.indexOf(QLatin1Char(':')));
        int colon = int(part.lastIndexOf(QLatin1Char(':')));
        while (colon > first && !pagesForm.match(QStringView(part).mid(colon + 1)).hasMatch())
            colon = int(part.lastIndexOf(QLatin1Char(':'), colon - 1));
        if (first >= 0 && colon > first) {
            const QString head = part.left(colon);
            for (int item : { 18, 19, 20 })
                items[item] = splitJournalVolumeIssue(head, item);
            const bool colonPages = type != QLatin1Char('C') && type != QLatin1Char('B')
                && type != QLatin1Char('P') && type != QLatin1Char('L');
            if (colonPages && getPageString(text).isEmpty())
                items[21] = setPageString(part.mid(colon + 1).trimmed());
        }
    }
    // Journal, volume and issue from a text that ends in "13(2)" or the like.
    const auto readVolumeIssue = [&items](QString journal) {
        QString volume;
        QString issue;
        if (!takeVolumeIssue(&journal, &volume, &issue))
            return false;
        items[18] = journal;
        items[19] = volume;
        if (items[20].trimmed().isEmpty())
            items[20] = issue;
        return true;
    };
    // A source without a colon before its pages names no volume ("PLoS ONE 13(2)" and
    // "Revista (107) 139-162" alike): its words stay in the journal, as the derived items
    // have them.
    if (!items[19].trimmed().isEmpty() && namesNoJournal(shownItemText(items[18]))) {
        // "108(4):123-9" reads as journal "108" and volume "(4)".
        const QString journal
            = (sourceAsTyped(items[18]) + QLatin1Char(' ') + sourceAsTyped(items[19])).trimmed();
        if (!readVolumeIssue(journal)) {
            items[19] = journal;
            items[18].clear();
        }
    }
}

// The whole title (item 2) with its line breaks as blanks. A record with a book title
// (item 16) has its own title's first part as item 15: the book title is not repeated.
QString fullTitle(const tagDataItems& record)
{
    QString title = record.item[16].isEmpty() ? record.item[2] : record.item[15];
    title.replace(QLatin1String("<br>"), QLatin1String(" "));
    title.replace(QLatin1String("\r\n"), QLatin1String(" "));
    title.replace(QLatin1Char('\r'), QLatin1Char(' '));
    title.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return title.trimmed();
}

// The texts an entry of this type writes, each once: its fields' items (the derived
// journal, volume, issue and pages come from the source, the title from fullTitle, the
// names from the lists), the source for a DOI it holds, and the comment as a note when asked.
QList<QString*> writtenTexts(tagDataItems& record, const EntryRow& entry, bool note, bool doi)
{
    QList<QString*> texts;
    auto add = [&texts](QString* text) {
        if (!texts.contains(text))
            texts << text;
    };
    if (doi)
        add(&record.item[3]);
    for (const Slot& slot : entry.fields) {
        if (slot.item <= 0)
            continue;
        if (slot.item == 13 || slot.item == 14) {
            // The names are written from the lists; the authors item decides how they split.
            add(slot.item == 13 ? &record.authorList : &record.editorList);
            add(&record.keySeparator);
            add(&record.item[1]);
        } else if (slot.item == 15) {
            add(record.item[16].isEmpty() ? &record.item[2] : &record.item[15]);
        } else if (slot.item >= 17 && slot.item <= 21) {
            // Read from the source, the number with the volume.
            for (int derived : { 3, 17, 18, 19, 20, 21 })
                add(&record.item[derived]);
        } else if (slot.item < ItemCount) {
            add(&record.item[slot.item]);
        }
    }
    if (note)
        add(&record.item[6]);
    return texts;
}
} // namespace

BibTeX::BibTeX(QObject* parent)
    : PluginObject(parent)
{
    // Ready before any run, so that a run whose options were cancelled still converts tags.
    exportSetup();
}

int BibTeX::pluginInformation(QString& name, QString& function, int qtVersion)
{
    return PluginFrame::information(name, function, qtVersion, QStringLiteral("BibTeX"),
        QStringLiteral("Export records to build a BibTeX database"), 0);
}

QString BibTeX::pluginSetting(QString&, QString&)
{
    return QStringLiteral("BibTeX database file (*.bib)");
}

int BibTeX::pluginOption(bool showDialog, int bits, QWidget* parent)
{
    optionBits = bits;
    int result = 0;
    if (showDialog) {
        CheckOptionDialog dialog(QStringLiteral("export"), QStringLiteral("BibTeX"),
            QDialog::tr("Define options for exporting BibTeX database"), {},
            { { "authorPunctuationBox", QDialog::tr("Add &punctuation to author names"), 1, -1 },
                { "exchangeNameBox", QDialog::tr("Exchange family &name and first name"), 2, -1 },
                { "periodAtTitleEndBox", QDialog::tr("Put period at the &end of the title"), 4,
                    -1 },
                { "sourcePunctuationBox", QDialog::tr("Add punctuation in &source string"), 8, -1 },
                { "exportCommentBox", QDialog::tr("Export &comment as note"), 16, -1 } },
            bits, parent);
        dialog.resize(298, 160);
        if (dialog.exec() != QDialog::Accepted)
            return -1;
        optionBits = dialog.result();
        result = 2 * optionBits + 1;
    }
    exportSetup();
    return result;
}

void BibTeX::exportSetup()
{
    if (!itemTagList.isEmpty())
        return;
    itemTagList = QStringList { "<br>", "<i>", "<b>", "<u>", "<sup>", "<sub>", "</i>", "</b>",
        "</u>", "</sup>", "</sub>" };
}

int BibTeX::findTag(const QString& text)
{
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('<') || text.at(i) == QLatin1Char('\t'))
            return i;
    }
    return -1;
}

QVector<BibTeX::tagTextTable> BibTeX::splitString(
    const QString& text, int mode, bool punctuate) const
{
    QVector<tagTextTable> runs;
    if (text.isEmpty())
        return runs;
    // Read as the record editor reads item text: a tag in any case is an effect, a typed
    // one and a closing tag that closes nothing are text. The text after the last tag or
    // tab is the rest, which the mode ends.
    QString rest;
    const auto flush = [&] {
        if (!rest.isEmpty())
            runs.append({ -1, setPunctuation(rest, punctuate) });
        rest.clear();
    };
    for (const ItemTextPiece& piece : itemTextPieces(text)) {
        if (piece.tag >= 0) {
            flush();
            runs.append({ piece.tag, itemTagList.value(piece.tag) });
            continue;
        }
        const QStringList parts = piece.text.split(QLatin1Char('\t'));
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0) {
                flush();
                runs.append({ TabTag, QStringLiteral("tab") });
            }
            rest += parts.at(i);
        }
    }
    if (runs.isEmpty()
        && text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size() == 1)
        punctuate = false;
    if (!rest.isEmpty()) {
        if (mode == 1 && !rest.endsWith(QLatin1Char('.')))
            rest += QLatin1Char('.');
        else if (mode == -1 && rest.endsWith(QLatin1Char('.')))
            rest.chop(1);
        runs.append({ -1, setPunctuation(rest, punctuate) });
    }
    return runs;
}

QString BibTeX::setPunctuation(const QString& text, bool punctuate)
{
    if (!punctuate)
        return text;
    QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (QString& word : words) {
        if (!word.endsWith(QLatin1Char('.')))
            word += QLatin1Char('.');
    }
    return words.join(QLatin1Char(' '));
}

QString BibTeX::setAuthorPunctuation(const QString& text, bool punctuate)
{
    if (!punctuate || text.isEmpty())
        return text;
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (i > 0 && (isUpper(c) || c == QLatin1Char('-')) && isUpper(text.at(i - 1)))
            out += QLatin1Char('.');
        out += c;
    }
    if (isUpper(text.back()))
        out += QLatin1Char('.');
    return out;
}

QString BibTeX::setFirstName(const QStringList& pieces, bool punctuate)
{
    QStringList given;
    for (int i = 1; i < pieces.size(); ++i)
        given << setAuthorPunctuation(pieces.at(i), punctuate);
    return given.join(QLatin1Char(' '));
}

QString BibTeX::setName(const QString& name, bool alphabetical, int bits)
{
    if (!alphabetical)
        return name;
    QStringList pieces = name.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // A comma with nothing but blanks beside it leaves an empty part, which is dropped: a
    // list split at ';' after a quoted group author hands over ", Smith J".
    pieces.erase(std::remove_if(pieces.begin(), pieces.end(),
                     [](const QString& piece) { return piece.trimmed().isEmpty(); }),
        pieces.end());
    if (pieces.size() >= 2) {
        const QString given = setFirstName(pieces, bits & 1);
        if (bits & 2)
            return given + QLatin1Char(' ') + pieces.first();
        return pieces.first() + QStringLiteral(", ") + given;
    }
    // The ideographic blank (U+3000) that a Japanese input method types parts words too.
    static const QRegularExpression blanks(QStringLiteral("[\\s\\x{3000}]+"));
    pieces = (pieces.size() == 1 ? pieces.first() : name).split(blanks, Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return QString();
    // "de Hoon MJ": the family name is every word before the initials; without initials
    // ("Smith John", "van der Berg Anna") it is the first word with the lower-case words
    // that lead up to it.
    const int family = familyLength(pieces);
    const QString familyName = pieces.mid(0, family).join(QLatin1Char(' '));
    pieces = pieces.mid(family);
    pieces.prepend(familyName);
    const QString given = setFirstName(pieces, bits & 1);
    if (bits & 2)
        return given + QLatin1Char(' ') + familyName;
    // The comma tells every BibTeX reader where the family name ends; without it "Casbon
    // JA" reads as given name "Casbon", family name "JA".
    return familyName + (given.isEmpty() ? QStringLiteral(" ") : QStringLiteral(", ")) + given;
}

int BibTeX::familyLength(const QStringList& words)
{
    int family = int(words.size());
    while (family > 1 && isInitials(words.at(family - 1)))
        --family;
    if (family < words.size())
        return family;
    // Without initials: the first word, with the lower-case words that lead up to it
    // ("van der Berg Anna") or follow it together with the word they lead up to ("Van der
    // Berg Anna"). Particles and one word ("van Gogh") are a family name without a given
    // name: a comma would make the particle the family name.
    const int n = int(words.size());
    // A particle is in lower case throughout: "al-Radwan" and "d'Alembert" are family names.
    auto lower = [&words](int i) {
        bool capital = false;
        for (const QChar c : words.at(i))
            capital = capital || c.isUpper();
        return words.at(i).at(0).isLower() && !capital;
    };
    family = 0;
    do {
        while (family < n - 1 && lower(family))
            ++family;
        ++family;
    } while (family < n - 1 && lower(family));
    return family;
}

QString BibTeX::familyOf(const QString& name)
{
    const QStringList pieces = name.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (pieces.size() >= 2)
        return pieces.first().trimmed();
    const QStringList words
        = name.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    return words.mid(0, familyLength(words)).join(QLatin1Char(' '));
}

bool BibTeX::isInitials(const QString& word)
{
    bool letter = false;
    for (const QChar c : word) {
        if (isUpper(c))
            letter = true;
        else if (c != QLatin1Char('.') && c != QLatin1Char('-'))
            return false;
    }
    return letter;
}

QString BibTeX::doiOf(const QString& source, int* open, int* close)
{
    for (int at = int(source.indexOf(QLatin1Char('['))); at >= 0;
         at = int(source.indexOf(QLatin1Char('['), at + 1))) {
        int end = -1;
        for (int i = at + 1, depth = 1; i < source.size() && end < 0; ++i) {
            if (source.at(i) == QLatin1Char('['))
                ++depth;
            else if (source.at(i) == QLatin1Char(']') && --depth == 0)
                end = i;
        }
        if (end < 0)
            break;
        // Of several DOIs, the first ("10.1/a; 10.1/b"); "10.5 mg" is no DOI, which has
        // a "/" after its prefix.
        QString id = firstDoi(getIdentifier(source.mid(at, end - at + 1)));
        static const QRegularExpression doiForm(QStringLiteral("^10\\.\\d+(\\.\\d+)*/\\S"));
        if (!doiForm.match(id).hasMatch())
            continue;
        if (open)
            *open = at;
        if (close)
            *close = end;
        // A DOI is read verbatim: braces and backslashes, which would unbalance or escape
        // the field, go in the form of a resolver address.
        id.replace(QLatin1Char('\\'), QLatin1String("%5C"));
        id.replace(QLatin1Char('{'), QLatin1String("%7B"));
        id.replace(QLatin1Char('}'), QLatin1String("%7D"));
        return id;
    }
    return QString();
}

QString BibTeX::value(const QString& text, int mode, bool punctuate, bool keepCapitals) const
{
    TeXTextFilter filter(keepCapitals);
    return filter.convert(splitString(text, mode, punctuate));
}

QString BibTeX::names(const QString& storedList, const QString& separator, bool alphabetical,
    bool local, const QString& storedAuthors) const
{
    // Composed letters: a decomposed "É" would give the initial "E." and a lone accent.
    const QString list = storedList.normalized(QString::NormalizationForm_C);
    const QString authors = storedAuthors.normalized(QString::NormalizationForm_C);
    // The record's list of names has lost the double quotes round a corporate author; the
    // authors item still has them.
    QStringList corporate;
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\""));
    for (auto it = quoted.globalMatch(authors); it.hasNext();)
        corporate << it.next().captured(1).trimmed();
    QStringList parts = separator.isEmpty()
        ? (list.isEmpty() ? QStringList() : QStringList { list })
        : list.split(separator, Qt::SkipEmptyParts);
    // An item without ";" that holds one "Family, Given" pair ("Van Brummelen, J.") names
    // one person, though the list split it at its comma. A local-language record's comma
    // separates two names ("田中 一郎, 渡辺 さくら"), as the store reads it.
    if (parts.size() == 2 && !local && isOneFamilyFirstName(authors, parts))
        parts = QStringList { parts.first().trimmed() + QStringLiteral(", ")
            + parts.last().trimmed() };
    QStringList out;
    for (const QString& part : parts) {
        QString whole = part.trimmed();
        // A corporate author in double quotes is one name: braced whole, never reordered.
        if (whole.size() > 2 && whole.startsWith(QLatin1Char('"'))
            && whole.endsWith(QLatin1Char('"')))
            whole = whole.mid(1, whole.size() - 2).trimmed();
        else if (!corporate.contains(whole))
            whole.clear();
        QString suffix;
        const QString person = withoutSuffix(part, &suffix);
        // BibTeX splits names at the word "and": a name holding it is a body's name, never
        // a person's, and is kept whole in braces.
        if (whole.isEmpty() && holdsAnd(person))
            whole = part.trimmed();
        if (!whole.isEmpty()) {
            out << braced(texLetters(commandGroups(value(whole, 0, false))));
            continue;
        }
        const QString name = personName(person, suffix, alphabetical);
        if (!name.isEmpty())
            out << name;
    }
    return out.join(QStringLiteral(" and "));
}

QString BibTeX::personName(const QString& part, QString suffix, bool alphabetical) const
{
    // BibTeX's form with a suffix is "Family, Jr, Given": never given names first.
    const bool exchanged = alphabetical && (optionBits & 2) && suffix.isEmpty();
    // A local-language record keeps its names as written, but a name without a comma gets
    // one after its family name, the first word ("Yamada T"): read without it, the last
    // word would be taken for the family name.
    // More than one comma would be more parts than BibTeX has: those go with the given names.
    const QString reformed = alphabetical || part.count(QLatin1Char(',')) != 1
        ? setName(part, true, alphabetical ? (exchanged ? optionBits : optionBits & ~2) : 0)
        : part;
    QString name = texLetters(commandGroups(value(reformed, 0, false)));
    // An empty family or given part would leave a name such as ", Jane", which BibTeX
    // readers take apart wrongly (biber crashes on it).
    QStringList pieces = name.split(QLatin1Char(','));
    for (QString& piece : pieces)
        piece = piece.trimmed();
    pieces.removeAll(QString());
    if (pieces.isEmpty())
        return QString();
    name = pieces.size() == 1 ? pieces.first() : name.trimmed();
    const int comma = int(name.indexOf(QLatin1Char(',')));
    if (comma >= 0) {
        // "Family, Given": bibtex looks for particles only before the comma.
        const QString family = protectWords(name.left(comma), FamilyWords);
        const QString given = protectWords(name.mid(comma), AndWords);
        if (suffix.isEmpty())
            return family + given;
        return family + QStringLiteral(", ") + value(suffix, 0, false) + QStringLiteral(", ")
            + given.mid(1).trimmed();
    }
    if (!suffix.isEmpty()) {
        // No given name is left beside the suffix: it was one ("Smith Jr").
        return personName(part + QLatin1Char(' ') + suffix, QString(), alphabetical);
    }
    if (exchanged) {
        // Given names first: a family name of several words that begins with no particle
        // ("A Di Stefano") goes in braces, or its last word alone would be read as the
        // family name. Any lower-case word among the given names would begin the particles.
        const QString family = texLetters(commandGroups(value(familyOf(part), 0, false)));
        if (!hasBlank(name))
            return braced(name);
        if (family.isEmpty() || !name.endsWith(QLatin1Char(' ') + family))
            return protectWords(name, GivenWords);
        const QString given = protectWords(name.left(name.size() - family.size()), GivenWords);
        // Without a comma bibtex takes the last word alone for the family name: one of
        // several words, or with a piece in lower case ("al-Khatib"), is kept one word.
        const QString protectedFamily = protectWords(family, FamilyWords);
        if (hasBlank(family) ? !family.at(0).isLower() : protectedFamily != family)
            return given + braced(family);
        return given + protectedFamily;
    }
    // A family name of several words without a given name ("Van der Berg") would be read
    // as given name and family name; only particles in lower case before it ("van Gogh")
    // are read right.
    if (!hasBlank(name) || !name.at(0).isLower())
        return braced(name);
    return protectWords(name, FamilyWords);
}

QString BibTeX::exportText(tagDataItems* stored)
{
    tagDataItems copy = *stored;
    tagDataItems* record = &copy;
    groupLetters = QStringLiteral("JRCBAPL123");
    const QString& group = record->item[8];
    const bool alphabetical = group.isEmpty() || group.startsWith(QLatin1Char('E'));
    const bool local = group.startsWith(localLanguageCharacter(true));
    int row = group.size() < 2 ? -1 : groupLetters.indexOf(group.at(1));
    if (row < 0)
        row = 0;
    const EntryRow entry = entries[row];
    // What bibtex, biber and pdflatex cannot read (control and format characters, halves of
    // surrogate pairs, U+FFFD) goes out blanked, and the host is told, for the items this
    // entry writes only: a change in an item left out is no change in the file.
    int doiOpen = -1;
    int doiClose = -1;
    const bool hasDoi = !doiOf(shownItemText(copy.item[3]), &doiOpen, &doiClose).isEmpty();
    BlankedCharacters counted;
    for (QString* text : writtenTexts(copy, entry, optionBits & 16, hasDoi))
        blankForReader(*text, OutputReader::BibTeX, &counted);
    setProperty(ExportChangedProperty, blankedNote(counted));
    QString text = QLatin1String(entry.type) + QLatin1Char('{') + QLatin1Char(':')
        + QString::number(record->physicalNumber) + QStringLiteral(",\n");
    // The DOI has a field of its own and is no part of the other fields. The derived items
    // leave out only the source's first bracketed part: when another one holds the DOI,
    // they are read again from the source without it.
    QString items[23];
    for (int item : { 3, 17, 18, 19, 20, 21 })
        items[item] = record->item[item];
    int open = -1;
    int close = -1;
    // The DOI the user sees: it is found in the text shown, and taken out of the stored
    // text there, its effects and the rest's kept.
    const QString seenSource = shownItemText(record->item[3]);
    const QString doi = doiOf(seenSource, &open, &close);
    const QChar type = group.size() > 1 ? group.at(1) : QChar();
    QString source = record->item[3];
    if (!doi.isEmpty()) {
        source = editShownItemText(source, { { open, close - open + 1, QString() } });
        items[3] = source.simplified();
        if (open != seenSource.indexOf(QLatin1Char('['))) {
            for (int item : { 17, 18, 19, 20, 21 })
                items[item] = getNameVolPage(source, item, type);
        } else {
            source = record->item[3];
        }
    }
    readJournalSource(source, type, items);
    // A source of volume, issue and pages only reads as a "journal" without a letter:
    // that is the volume, and the source has no journal name.
    const bool noJournal = namesNoJournal(items[18]);
    for (const Slot& slot : entry.fields) {
        if (slot.item <= 0 || (slot.item == 18 && noJournal))
            continue;
        const QString& itemText = slot.item < 23 && !items[slot.item].isNull()
            ? items[slot.item]
            : record->item[slot.item];
        QString fieldValue;
        if (slot.item == 13)
            fieldValue = names(
                record->authorList, record->keySeparator, alphabetical, local, record->item[1]);
        else if (slot.item == 14)
            fieldValue = names(
                record->editorList, record->keySeparator, alphabetical, local, record->item[1]);
        else if (slot.item == 15)
            fieldValue = value(fullTitle(*record), optionBits & 4 ? 1 : -1, false, true);
        else
            fieldValue = value(itemText, 0, slot.item == 18 && (optionBits & 8));
        text += QStringLiteral("    ") + QLatin1String(slot.field) + QStringLiteral(" = {")
            + fieldValue + QStringLiteral("},\n");
        if (slot.item == 19 && !items[20].trimmed().isEmpty())
            text += QStringLiteral("    number = {") + value(items[20].trimmed(), 0, false)
                + QStringLiteral("},\n");
    }
    if (!doi.isEmpty())
        text += QStringLiteral("    doi = {") + doi + QStringLiteral("},\n");
    if (optionBits & 16)
        text += QStringLiteral("    note = {") + value(record->item[6], 0, false)
            + QStringLiteral("},\n");
    text += QStringLiteral("}\n\n");
    return text;
}
