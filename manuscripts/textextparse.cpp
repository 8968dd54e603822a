#include "textextparse.h"

#include "characters.h"
#include "datamodel.h"
#include "indexentries.h"
#include "refheader.h"
#include "verify.h"

#include <climits>

namespace
{
// The item of a record that holds its UID.
constexpr int UidItemNumber = 12;
// A walk of equal index keys never takes more steps than a data file has records.
constexpr int MaxEqualKeys = 65536;

// A decimal record number, surrounding spaces allowed; 0 when it is none or too large.
int recordNumberOf(const QString& text)
{
    const QString digits = text.trimmed();
    if (digits.isEmpty())
        return 0;
    qint64 value = 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        value = value * 10 + (c.unicode() - '0');
        if (value > INT_MAX)
            return 0;
    }
    return int(value);
}

bool isLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// Reads the stretches of a TeX text that are no typeset text, the way TeX itself reads
// them: a "%" that no backslash escapes opens a comment to the end of its line, and the
// commands that take their argument verbatim take it whole, whatever "%" it holds.
class HiddenReader
{
public:
    explicit HiddenReader(const QString& text)
        : text(text)
        , length(int(text.size()))
    {
    }

    QVector<TeXTextParse::Hidden> read()
    {
        QVector<TeXTextParse::Hidden> parts;
        for (int i = 0; i < length;) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('%')) {
                const int end = lineEnd(i);
                parts.append({ i, end, QStringLiteral("comment") });
                i = end;
                continue;
            }
            if (c != QLatin1Char('\\')) {
                ++i;
                continue;
            }
            int after = 0;
            const QString name = controlWord(i, &after);
            if (name.isEmpty()) {
                // A control symbol ("\%", "\\", "\{") is one sign.
                i = qMin(i + 2, length);
                continue;
            }
            int end = -1;
            QString place = QStringLiteral("verbatim");
            if (name == QLatin1String("verb")) {
                end = verbEnd(after);
            } else if (name == QLatin1String("url") || name == QLatin1String("href")
                || name == QLatin1String("nolinkurl") || name == QLatin1String("path")) {
                end = urlEnd(after);
            } else if (name == QLatin1String("iffalse")) {
                end = conditionalEnd(after);
                place = QStringLiteral("conditional");
            } else if (name == QLatin1String("begin")) {
                int close = 0;
                const QString environment = braced(after, &close);
                static const QStringList verbatim { "verbatim", "verbatim*", "lstlisting",
                    "Verbatim", "comment" };
                if (verbatim.contains(environment)) {
                    const QString finish = QStringLiteral("\\end{") + environment + QLatin1Char('}');
                    const int at = int(text.indexOf(finish, close));
                    end = at < 0 ? length : at + int(finish.size());
                    if (environment == QLatin1String("comment"))
                        place = QStringLiteral("comment");
                }
            } else if (name == QLatin1String("end")) {
                int close = 0;
                if (braced(after, &close) == QLatin1String("document")) {
                    // TeX reads nothing after the document's end.
                    parts.append({ i, length, QStringLiteral("end") });
                    break;
                }
            }
            if (end > i) {
                parts.append({ i, end, place });
                i = end;
            } else {
                i = after;
            }
        }
        return parts;
    }

private:
    int lineEnd(int from) const
    {
        const int end = int(text.indexOf(QLatin1Char('\n'), from));
        return end < 0 ? length : end;
    }

    // The letters of the control word whose backslash is at pos, empty for a control symbol;
    // after: the position after the word.
    QString controlWord(int pos, int* after) const
    {
        int end = pos + 1;
        while (end < length && isLetter(text.at(end)))
            ++end;
        *after = end;
        return text.mid(pos + 1, end - pos - 1);
    }

    int skipBlanks(int from) const
    {
        while (from < length
            && (text.at(from) == QLatin1Char(' ') || text.at(from) == QLatin1Char('\t')))
            ++from;
        return from;
    }

    // The text of a "{...}" argument at from (blanks before it allowed) and the position after
    // its "}"; null when none begins there.
    QString braced(int from, int* after) const
    {
        const int open = skipBlanks(from);
        if (open >= length || text.at(open) != QLatin1Char('{'))
            return QString();
        const int close = int(text.indexOf(QLatin1Char('}'), open + 1));
        if (close < 0)
            return QString();
        *after = close + 1;
        return text.mid(open + 1, close - open - 1);
    }

    // "\verb|...|", "\verb*|...|": the argument runs to the next delimiter on its line.
    int verbEnd(int from) const
    {
        if (from < length && text.at(from) == QLatin1Char('*'))
            ++from;
        if (from >= length || text.at(from) == QLatin1Char('\n'))
            return -1;
        const int close = int(text.indexOf(text.at(from), from + 1));
        const int line = lineEnd(from + 1);
        return close < 0 || close > line ? line : close + 1;
    }

    // "\url{...}", "\href{...}": the braces balance; "\url|...|" as "\verb".
    int urlEnd(int from) const
    {
        const int open = skipBlanks(from);
        if (open >= length)
            return -1;
        if (text.at(open) != QLatin1Char('{'))
            return open == from && !isLetter(text.at(open)) ? verbEnd(open) : -1;
        int depth = 0;
        for (int i = open; i < length; ++i) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == QLatin1Char('{'))
                ++depth;
            else if (c == QLatin1Char('}') && --depth == 0)
                return i + 1;
        }
        return length;
    }

    // From after "\iffalse" to the end of its "\fi" or "\else", nested conditionals counted;
    // comments hold no "\fi".
    int conditionalEnd(int from) const
    {
        int depth = 0;
        for (int i = from; i < length;) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('%')) {
                i = lineEnd(i);
                continue;
            }
            if (c != QLatin1Char('\\')) {
                ++i;
                continue;
            }
            int after = 0;
            const QString name = controlWord(i, &after);
            if (name.isEmpty()) {
                i = qMin(i + 2, length);
                continue;
            }
            // "\\ifthenelse" is a macro with arguments, no conditional of TeX's.
            if (name.startsWith(QLatin1String("if")) && name != QLatin1String("ifthenelse")) {
                ++depth;
            } else if (name == QLatin1String("fi")) {
                if (depth-- == 0)
                    return after;
            } else if ((name == QLatin1String("else") || name == QLatin1String("or"))
                && depth == 0) {
                return after;
            }
            i = after;
        }
        return length;
    }

    const QString& text;
    const int length;
};

struct TeXKey {
    QString text;
    int start = 0;
    int end = 0;
    QString fileName; // null for a UID
    int recordNumber = 0;
};
} // namespace

TeXTextParse::TeXTextParse(DataModel* model, const QString& text)
    : TeXTextParse(model ? strippedNode(model->databaseFileName()) : QString(), model, text)
{
}

TeXTextParse::TeXTextParse(const QString& dataFileName, DataModel* model, const QString& text)
    : model(model)
    , dataFiles { dataFileName }
    , text(text)
{
}

int TeXTextParse::findMarker(int from)
{
    const int i = int(text.indexOf(QLatin1String("cite{"), from));
    if (i < 0)
        return -1;
    if (i >= 2 && text.at(i - 2) == QLatin1Char('~') && text.at(i - 1) == QLatin1Char('\\'))
        return i - 2;
    return i + 1;
}

QVector<TeXTextParse::Hidden> TeXTextParse::hiddenParts(const QString& text)
{
    return HiddenReader(text).read();
}

int TeXTextParse::documentEnd(const QString& text)
{
    const QVector<Hidden> parts = hiddenParts(text);
    return !parts.isEmpty() && parts.last().place == QLatin1String("end") ? parts.last().start
                                                                          : -1;
}

int TeXTextParse::parse()
{
    marks.clear();
    unresolved.clear();
    left.clear();
    const int markerLength = 7;
    int from = 0;
    const QVector<Hidden> hidden = hiddenParts(text);
    int part = 0;
    int nextClose = 0;
    for (;;) {
        const int m = findMarker(from);
        if (m < 0)
            break;
        if (text.at(m) != QLatin1Char('~')) {
            // Not a tied cite command: look again from the next character.
            from = m;
            continue;
        }
        from = m + markerLength;
        // Markers come in ascending order: the parts before one are passed for good.
        while (part < hidden.size() && hidden.at(part).end <= m)
            ++part;
        if (part < hidden.size() && hidden.at(part).start <= m) {
            // Named, not cited: the reader never sees it as a citation.
            const Hidden& where = hidden.at(part);
            const int close = int(text.indexOf(QLatin1Char('}'), m + markerLength));
            if (close >= 0 && close < where.end)
                left.append({ text.mid(m, close - m + 1), where.place });
            continue;
        }
        // The next "}" is searched once for every marker before it.
        if (nextClose >= 0 && nextClose < m + markerLength)
            nextClose = int(text.indexOf(QLatin1Char('}'), m + markerLength));
        const int c = nextClose;
        // No "}" follows: no later marker has one either.
        if (c < 0)
            break;
        // Keys that run into a comment or other text TeX does not read are left as written,
        // and named: what TeX takes for the keys is not what stands there.
        if (part < hidden.size() && hidden.at(part).start < c) {
            left.append({ text.mid(m, c - m + 1), hidden.at(part).place });
            continue;
        }
        // Keys hold no group and no command: a "}" after one closes something else. Looked
        // at in place, so a far "}" costs no copy per marker.
        const QStringView keysView = QStringView(text).mid(m + markerLength, c - m - markerLength);
        if (keysView.contains(QLatin1Char('{')) || keysView.contains(QLatin1Char('\\')))
            continue;
        const QString list = keysView.toString();

        // The keys, trimmed, empty ones dropped; each runs from just after the comma
        // before it (the first from the tilde) up to the next key (the last to the "}"),
        // so together they cover the command.
        QVector<TeXKey> keys;
        int segment = 0;
        for (int k = 0; k <= list.size(); ++k) {
            if (k < list.size() && list.at(k) != QLatin1Char(','))
                continue;
            const QString key = list.mid(segment, k - segment).trimmed();
            if (!key.isEmpty()) {
                TeXKey entry;
                entry.text = key;
                entry.start = keys.isEmpty() ? m : m + markerLength + segment;
                keys << entry;
            }
            segment = k + 1;
        }
        if (keys.isEmpty())
            continue;
        for (int k = 0; k < keys.size(); ++k)
            keys[k].end = k + 1 < keys.size() ? keys.at(k + 1).start - 1 : c;

        bool resolved = true;
        for (TeXKey& key : keys) {
            const QStringList parts = key.text.split(QLatin1Char(':'));
            if (parts.size() == 1) {
                const int found
                    = model && model->indexReady() && model->useUID() ? getPos(key.text) : -1;
                key.recordNumber = found;
                resolved = found > 0;
            } else if (parts.size() == 2 && !parts.at(0).trimmed().isEmpty()) {
                key.fileName = parts.at(0).trimmed();
                key.recordNumber = recordNumberOf(parts.at(1));
            } else {
                resolved = false;
            }
            if (!resolved)
                break;
        }
        // A command is replaced whole or not at all, so no key of it is left dangling.
        if (!resolved) {
            unresolved << text.mid(m, c - m + 1);
            continue;
        }
        for (const TeXKey& key : qAsConst(keys)) {
            recposClear();
            current.startOffset = key.start;
            current.endOffset = key.end;
            current.fileIndex = key.fileName.isNull() ? 0 : setFileName(key.fileName);
            current.recordNumber = key.recordNumber;
            current.markText = key.text;
            marks.append(current);
        }
        recposClear();
    }
    return 0;
}

int TeXTextParse::getPos(QString& key)
{
    if (!model || !model->indexReady() || key.isEmpty())
        return -1;
    // Asked as the index stores it: cut to the index's key length.
    const int keyLength = model->indexKeylen();
    const int length
        = keyLength > 1 && keyLength < IndexKeyLength ? keyLength : int(IndexKeyLength);
    int p = model->findKey(cutIndexKey(QStringLiteral("!UID") + removeSymbols(key), length - 1));

    if (p <= 0)
        return p;
    // The index key stands for more than one UID (its first character and its symbols are
    // replaced, its length is cut): walk the records under equal keys and take the one
    // whose UID is the key in full.
    const QString indexKey = foldIndexKey(model->foundKey());
    for (int steps = 0; p > 0 && steps < MaxEqualKeys; ++steps) {
        tagDataItems record;
        model->clearItems(&record, PlainAccess);
        if (model->getRawRecord(p, &record) == 0
            && record.item[UidItemNumber].trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return p;
        p = model->nextKey();
        if (p > 0 && foldIndexKey(model->foundKey()) != indexKey)
            break;
    }
    return p < 0 ? -1 : 0;
}

int TeXTextParse::setFileName(QString name)
{
    return TextParse::dataFileNumber(dataFiles, fileIndex, name.trimmed());
}

void TeXTextParse::recposClear()
{
    current = tagRecordPosition();
}
