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

// Whether the line before a position holds a "%" that no backslash escapes: the rest of
// that line is a comment, no text. Asked for ascending positions, it reads each line once.
class CommentFinder
{
public:
    explicit CommentFinder(const QString& text)
        : text(text)
    {
    }
    bool commentedOut(int p)
    {
        // A new line only past the end of the one read so far: the search back to its start
        // never passes that end, so the text is read about once in all.
        if (lineStart < 0 || (lineEnd >= 0 && p > lineEnd)) {
            // From -1 the search would start at the end of the text.
            lineStart = p > 0 ? int(text.lastIndexOf(QLatin1Char('\n'), p - 1)) + 1 : 0;
            lineEnd = int(text.indexOf(QLatin1Char('\n'), lineStart));
            scanned = lineStart;
            backslashes = 0;
            comment = false;
        }
        for (; !comment && scanned < p; ++scanned) {
            const QChar c = text.at(scanned);
            if (c == QLatin1Char('%') && backslashes % 2 == 0)
                comment = true;
            backslashes = c == QLatin1Char('\\') ? backslashes + 1 : 0;
        }
        return comment;
    }

private:
    const QString& text;
    int lineStart = -1;
    int lineEnd = -1; // the line's "\n", -1 for the last line
    int scanned = 0;
    int backslashes = 0;
    bool comment = false;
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

int TeXTextParse::parse()
{
    marks.clear();
    unresolved.clear();
    const int markerLength = 7;
    int from = 0;
    CommentFinder comments(text);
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
        if (comments.commentedOut(m))
            continue;
        // The next "}" is searched once for every marker before it.
        if (nextClose >= 0 && nextClose < m + markerLength)
            nextClose = int(text.indexOf(QLatin1Char('}'), m + markerLength));
        const int c = nextClose;
        // No "}" follows: no later marker has one either.
        if (c < 0)
            break;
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
