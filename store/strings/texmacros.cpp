#include "texmacros.h"

#include <QSet>
#include <algorithm>

namespace
{
// An argument that runs to its delimiter is looked for so far at most; once the walks of a
// manuscript have gone over it a few times, so far.
constexpr int MaxDelimitedLength = 65536;
constexpr int ShortDelimitedLength = 1024;
} // namespace

const TeXMacro* TeXMacroTable::find(const QString& word) const
{
    const auto found = macros.constFind(word);
    return found == macros.constEnd() ? nullptr : &found.value();
}

void TeXMacroTable::define(const QString& word, const TeXMacro& macro)
{
    // A copy first: the macro given may live in this table, which the insert may grow.
    const TeXMacro copy = macro;
    macros.insert(word, copy);
    citeAliases.remove(word);
}

void TeXMacroTable::setUncertain(const QString& word)
{
    const auto found = macros.find(word);
    if (found != macros.end())
        found->uncertain = true;
}

void TeXMacroTable::remove(const QString& word)
{
    macros.remove(word);
    citeAliases.remove(word);
}

void TeXMacroTable::let(const QString& target, const QString& source)
{
    // "\let\hide\ignore": the new name takes its arguments as the old one does. The meaning is
    // copied out before the insert, which may grow the table it is read from.
    const QString command = citeCommand(source) ? source : citeAliases.value(source);
    if (!command.isEmpty() && target != source) {
        macros.remove(target);
        citeAliases.insert(target, command);
        return;
    }
    const TeXMacro* meaning = find(source);
    if (!meaning) {
        macros.remove(target);
        citeAliases.remove(target);
        return;
    }
    citeAliases.remove(target);
    const TeXMacro copy = *meaning;
    macros.insert(target, copy);
}

TeXMacroTable::Typesetting TeXMacroTable::plainReading(const TeXMacro& macro, int parameter)
{
    const QVector<TeXParameterPlace>& places = macro.places.at(parameter);
    if (places.isEmpty())
        return macro.uncertain || macro.hasOther ? Maybe : Never;
    for (const TeXParameterPlace& place : places) {
        if (!place.unknown && place.conditions.isEmpty() && !macro.hasOther)
            return Plainly;
    }
    return Maybe;
}

bool TeXMacroTable::readParameterText(
    QStringView written, QString* kinds, QString* prefix, QStringList* delimiters)
{
    kinds->clear();
    delimiters->clear();
    // "#1#2" take arguments; "#1." one that runs to the "." ("d"); text before "#1" must
    // follow the command.
    const int first = int(written.indexOf(QLatin1Char('#')));
    *prefix = first < 0 ? QString() : written.left(first).toString();
    for (int k = first; k >= 0 && k < written.size();) {
        if (k + 1 >= written.size() || written.at(k + 1) != QChar(int('1' + kinds->size()))) {
            *kinds = QString();
            return false;
        }
        const int next = int(written.indexOf(QLatin1Char('#'), k + 2));
        const QString delimiter
            = written.mid(k + 2, (next < 0 ? written.size() : next) - k - 2).toString();
        *kinds += delimiter.isEmpty() ? QLatin1Char('m') : QLatin1Char('d');
        *delimiters << delimiter;
        k = next < 0 ? int(written.size()) : next;
    }
    return true;
}

QString TeXMacroTable::commandKinds(int count, bool defaulted)
{
    if (count < 0 || count > 9)
        return QString();
    QString kinds(count, QLatin1Char('m'));
    if (defaulted && count > 0)
        kinds[0] = QLatin1Char('o');
    return kinds;
}

QString TeXMacroTable::documentCommandKinds(QStringView spec)
{
    QString kinds;
    const int to = int(spec.size());
    for (int at = 0; at < to; ++at) {
        const QChar c = spec.at(at);
        if (c == QLatin1Char('m') || c == QLatin1Char('o') || c == QLatin1Char('s')) {
            kinds += c;
        } else if (c == QLatin1Char('O')) {
            int open = at + 1;
            while (open < to && spec.at(open).isSpace())
                ++open;
            if (open >= to || spec.at(open) != QLatin1Char('{'))
                return QString();
            // The default's group, escaped braces and all.
            int depth = 0;
            int close = -1;
            for (int i = open; i < to; ++i) {
                const QChar d = spec.at(i);
                if (d == QLatin1Char('\\')) {
                    ++i;
                } else if (d == QLatin1Char('{')) {
                    ++depth;
                } else if (d == QLatin1Char('}') && --depth == 0) {
                    close = i;
                    break;
                }
            }
            if (close < 0)
                return QString();
            kinds += QLatin1Char('o');
            at = close;
        } else if (c != QLatin1Char('+') && c != QLatin1Char('!') && !c.isSpace()) {
            return QString();
        }
    }
    return kinds.size() <= 9 ? kinds : QString();
}

bool TeXMacroTable::opensPageNote(QStringView body, int at)
{
    static const QSet<QString> notes { "footnote", "footnotetext", "marginpar", "marginnote",
        "sidenote", "endnote", "tablefootnote" };
    int k = at - 1;
    while (k >= 0 && body.at(k).isSpace())
        --k;
    if (k < 0 || body.at(k) != QLatin1Char('{'))
        return false;
    int start = k;
    while (start > 0 && body.at(start - 1).isLetter() && body.at(start - 1).unicode() < 0x80)
        --start;
    return start > 0 && body.at(start - 1) == QLatin1Char('\\')
        && notes.contains(body.mid(start, k - start).toString());
}

void TeXMacroTable::readCite(TeXMacro& macro, QStringView body) const
{
    macro.cite = TeXMacro::NoCite;
    macro.citeParameter = -1;
    macro.citeLead.clear();
    macro.citeTail.clear();
    const int n = int(body.size());
    // The parameters the body names ("##1" belongs to a definition inside it), and the cite
    // commands and wrappers it uses.
    int parameters = 0;
    int cites = 0;
    int allCites = 0;
    // The one tied cite of a parameter: from its first character (the tilde, or the
    // wrapper's backslash) up to past its argument, its parameter, and what a wrapper
    // inside adds around it.
    int from = -1;
    int to = -1;
    int parameter = -1;
    QString innerLead;
    QString innerTail;
    for (int i = 0; i < n; ++i) {
        const QChar c = body.at(i);
        if (c == QLatin1Char('%')) {
            while (i < n && body.at(i) != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('#')) {
            if (i + 1 < n && body.at(i + 1) == QLatin1Char('#'))
                ++i;
            else if (i + 1 < n && body.at(i + 1).isDigit())
                ++parameters;
            ++i;
            continue;
        }
        if (c != QLatin1Char('\\'))
            continue;
        int end = i + 1;
        while (end < n && body.at(end).isLetter() && body.at(end).unicode() < 0x80)
            ++end;
        const QString word = body.mid(i + 1, end - i - 1).toString();
        if (word.isEmpty()) {
            ++i;
            continue;
        }
        const QString command = citeCommand(word) ? word : citeAliases.value(word);
        const TeXMacro* inner = command.isEmpty() ? find(word) : nullptr;
        if (command.isEmpty() && (!inner || inner->cite == TeXMacro::NoCite)) {
            i = end - 1;
            continue;
        }
        // A cite of keys written in the body cites them wherever the body is typeset; only
        // one that takes a parameter for its keys or note wraps.
        ++allCites;
        const int close = int(body.indexOf(QLatin1Char('}'), end));
        if (!body.mid(end, close < 0 ? n - end : close - end).contains(QLatin1Char('#'))) {
            i = end - 1;
            continue;
        }
        ++cites;
        // "~\cite{#1}" with nothing between the command and its keys, "\cite{#1}" first in a
        // page note, where no word stands to tie it to, or a wrapper's use "\rcite{#1}".
        const bool opening = command == QLatin1String("cite") && opensPageNote(body, i);
        const bool tied = !command.isEmpty()
            ? command == QLatin1String("cite")
                && ((i > 0 && body.at(i - 1) == QLatin1Char('~')) || opening)
            : inner->cite == TeXMacro::Tied && inner->kinds == QLatin1String("m");
        if (tied && end < n && body.at(end) == QLatin1Char('{')) {
            const QStringView keys
                = close < 0 ? QStringView() : body.mid(end + 1, close - end - 1).trimmed();
            if (keys.size() == 2 && keys.at(0) == QLatin1Char('#') && keys.at(1) >= QLatin1Char('1')
                && keys.at(1) <= QLatin1Char('9')) {
                from = command.isEmpty() || opening ? i : i - 1;
                to = close + 1;
                parameter = keys.at(1).unicode() - '1';
                innerLead = command.isEmpty() ? inner->citeLead : QString();
                innerTail = command.isEmpty() ? inner->citeTail : QString();
            }
        }
        i = end - 1;
    }
    if (cites == 0)
        return;
    // Text around the cite is written at each use as it stands: it may cite nothing itself.
    // Nor a parameter sign, which TeX takes only in a definition.
    const bool plainAround = !body.left(qMax(0, from)).contains(QLatin1Char('#'))
        && !body.mid(qMax(0, to)).contains(QLatin1Char('#'));
    if (cites == 1 && allCites == 1 && parameters == 1 && from >= 0 && plainAround
        && parameter < macro.kinds.size()) {
        macro.cite = TeXMacro::Tied;
        macro.citeParameter = parameter;
        macro.citeLead = body.left(from).toString() + innerLead;
        macro.citeTail = innerTail + body.mid(to).toString();
        return;
    }
    macro.cite = TeXMacro::Unread;
}

int TeXMacroTable::nextWritten(const QString& text, int from, const QString& delimiter)
{
    NextPlace& next = nextDelimiter[delimiter];
    // Places are asked for in the order of the text: what was found from an earlier place
    // holds for every later one up to it.
    if (next.from < 0 || from < next.from || (next.at >= 0 && from > next.at)) {
        next.from = from;
        next.at = int(text.indexOf(delimiter, from));
    }
    return next.at;
}

bool TeXMacroTable::citeCommand(const QString& name)
{
    static const QSet<QString> names { "cite", "citep", "citet", "citealt", "citealp", "citeauthor",
        "citeyear", "citeyearpar", "citenum", "citetalias", "citepalias", "citefullauthor", "citeA",
        "citeNP", "citeANP", "citeyearNP", "shortcite", "shortciteA", "shortciteNP", "fullcite",
        "footfullcite", "parencite", "textcite", "footcite", "footcitetext", "smartcite",
        "autocite", "supercite", "citetitle", "citedate", "citeurl", "volcite", "pvolcite",
        "fvolcite", "ftvolcite", "svolcite", "tvolcite", "avolcite", "notecite", "pnotecite",
        "fnotecite", "cites", "parencites", "textcites", "footcites", "smartcites", "autocites",
        "supercites" };
    if (name.isEmpty())
        return false;
    return names.contains(name)
        || (name.at(0).isUpper() && names.contains(name.at(0).toLower() + name.mid(1)));
}

QVector<TeXMacroArgument> TeXMacroTable::arguments(
    const TeXMacro& macro, TeXMacroText& source, int from, int limit, int* after)
{
    const QString& text = source.macroText();
    const int length = int(text.size());
    QVector<TeXMacroArgument> found;
    int at = from;
    *after = from;
    if (!macro.prefix.isEmpty()) {
        // TeX matches the parameter text as written: anything else is no use of it.
        if (!QStringView(text).mid(from).startsWith(macro.prefix))
            return found;
        at = from + int(macro.prefix.size());
    }
    for (int k = 0; k < macro.kinds.size(); ++k) {
        if (macro.kinds.at(k) == QLatin1Char('d')) {
            const int end = delimitedArgumentEnd(source, at, limit, macro.delimiters.value(k));
            if (end < 0)
                break;
            found.append({ at, end, k });
            at = end + int(macro.delimiters.value(k).size());
            continue;
        }
        const int next = source.skipToArgument(at);
        if (next >= limit)
            break;
        const QChar kind = macro.kinds.at(k);
        const QChar c = text.at(next);
        if (kind == QLatin1Char('s')) {
            if (c == QLatin1Char('*'))
                at = next + 1;
            continue;
        }
        if (kind == QLatin1Char('o')) {
            if (c != QLatin1Char('['))
                continue;
            const int close = source.bracketEnd(next);
            if (close < 0 || close > limit)
                break;
            found.append({ next, close, k });
            at = close;
            continue;
        }
        if (c == QLatin1Char('{')) {
            const int close = source.groupEnd(next);
            if (close < 0 || close > limit)
                break;
            found.append({ next, close, k });
            at = close;
        } else if (c == QLatin1Char('}')) {
            break;
        } else if (c == QLatin1Char('\\')) {
            int end = 0;
            source.controlWord(next, &end);
            at = end == next + 1 ? qMin(next + 2, length) : end;
        } else {
            at = next + 1;
        }
    }
    *after = at;
    return found;
}

bool TeXMacroTable::Walk::holds(int at, bool* inside) const
{
    *inside = false;
    if (from < 0 || at < from || at > stop)
        return false;
    const auto next = std::upper_bound(jumps.constBegin(), jumps.constEnd(), at,
        [](int place, const QPair<int, int>& jump) { return place < jump.first; });
    *inside = next != jumps.constBegin() && (next - 1)->first < at && at < (next - 1)->second;
    return !*inside;
}

int TeXMacroTable::delimitedArgumentEnd(
    TeXMacroText& source, int from, int limit, const QString& delimiter)
{
    const QString& text = source.macroText();
    // Past the budget a walk looks a short way only: a use whose delimiter is that far is
    // taken for one whose delimiter does not come.
    const bool spent = walked > 4 * qint64(text.size()) + 4 * qint64(MaxDelimitedLength);
    const int last = qMin(limit, from + (spent ? ShortDelimitedLength : MaxDelimitedLength));
    // Where the delimiter is not written before the end looked at, no walk can find it.
    if (!delimiter.isEmpty()) {
        const int written = nextWritten(text, from, delimiter);
        if (written < 0 || written >= last)
            return -1;
    }
    Walk scratch;
    Walk* walk = &scratch;
    int k = from;
    if (!delimiter.isEmpty()) {
        Walks& known = walks[delimiter];
        bool nested = false;
        bool inInner = false;
        if (known.outer.holds(from, &nested))
            walk = &known.outer;
        else if (nested && known.inner.holds(from, &inInner))
            walk = &known.inner;
        if (walk != &scratch) {
            if (walk->end == Walk::Found)
                return walk->stop < last ? walk->stop : -1;
            if (walk->end == Walk::Closed)
                return -1;
            // Bounded: it goes on where that one stopped.
            k = walk->stop;
        } else {
            walk = nested ? &known.inner : &known.outer;
            *walk = Walk();
            walk->from = from;
        }
    }
    const auto stop = [walk](int at, Walk::End end, int result) {
        walk->stop = at;
        walk->end = end;
        return result;
    };
    const int start = k;
    int result = -1;
    Walk::End end = Walk::Bounded;
    while (k < last) {
        if (QStringView(text).mid(k).startsWith(delimiter)) {
            end = Walk::Found;
            result = k;
            break;
        }
        const QChar c = text.at(k);
        int next = k + 1;
        if (c == QLatin1Char('{')) {
            next = source.groupEnd(k);
            if (next < 0) {
                end = Walk::Closed;
                break;
            }
        } else if (c == QLatin1Char('}')) {
            end = Walk::Closed;
            break;
        } else if (c == QLatin1Char('%')) {
            next = source.lineEnd(k);
        } else if (c == QLatin1Char('\\')) {
            next = k + 2;
        }
        if (next > k + 1)
            walk->jumps.append({ k, next });
        k = qMax(next, k + 1);
    }
    walked += qMax(0, qMin(k, int(text.size())) - start);
    return stop(end == Walk::Bounded ? qMax(k, last) : k, end, result);
}
