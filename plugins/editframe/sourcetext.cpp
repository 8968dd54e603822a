#include "sourcetext.h"

#include "names.h"
#include "sourceparser.h"
#include "texttags.h"

namespace
{
const char* const frameTags[] = { "<HTML>", "<BODY>", "</HTML>", "</BODY>", "</DIV>" };
const char* const tagOpenings[] = { "<BODY", "<DIV" };

bool startsAt(const QString& text, int position, const char* tag)
{
    return QStringView(text).mid(position).startsWith(QLatin1String(tag), Qt::CaseInsensitive);
}

// Where the text is left after trimming: [*begin, *end).
void trimmedRange(const QString& text, int from, int to, int* begin, int* end)
{
    while (from < to && text.at(from).isSpace())
        ++from;
    while (to > from && text.at(to - 1).isSpace())
        --to;
    *begin = from;
    *end = to;
}

MappedText slice(const MappedText& text, int begin, int end)
{
    MappedText out;
    out.text = text.text.mid(begin, end - begin);
    out.origin = text.origin.mid(begin, end - begin);
    return out;
}
} // namespace

MappedText MappedText::of(const QString& text)
{
    MappedText mapped;
    mapped.text = text;
    mapped.origin.resize(text.size());
    for (int i = 0; i < text.size(); ++i)
        mapped.origin[i] = i;
    return mapped;
}

void MappedText::remove(int position, int count)
{
    text.remove(position, count);
    origin.remove(position, count);
}

bool MappedText::itemRange(const QString& item, int position, int count, int* begin, int* end) const
{
    if (count <= 0 || position < 0 || position + count > text.size())
        return false;
    for (int i = 0; i < count; ++i) {
        const int at = origin.at(position + i);
        if (at < 0 || at >= item.size() || (i > 0 && at <= origin.at(position + i - 1)))
            return false;
    }
    const int first = origin.at(position);
    const int last = origin.at(position + count - 1) + 1;
    // The item holds there these characters as typed, with no effect beginning or ending
    // among them (a rewrite would lose it): a typed tag's stored form stands for the
    // characters typed.
    const QString part = text.mid(position, count);
    if (QStringView(item).mid(first, last - first) != typedItemText(part))
        return false;
    // And the user sees them so there: no line break, no character the cleaning left out.
    QList<int> read;
    const QString shown = shownItemText(item, &read);
    QString inRange;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (read.at(i) >= first && read.at(i) < last)
            inRange += shown.at(i);
    }
    if (inRange != part)
        return false;
    *begin = first;
    *end = last;
    return true;
}

SourceText::SourceText(const QStringList& separators)
    : separators(separators)
{
}

QString SourceText::reformTail(const QString& text)
{
    const QString trimmed = text.trimmed();
    int cut = trimmed.indexOf(QLatin1String("\r\n"));
    if (cut < 0)
        cut = trimmed.indexOf(QLatin1String("<br>"), 0, Qt::CaseInsensitive);
    return cut < 0 ? trimmed : trimmed.left(cut);
}

namespace
{
// The first line of text as the user sees it (cleaned of its tags): a "<br>" there is typed
// text, no line break.
QString shownFirstLine(const QString& text)
{
    const QString trimmed = text.trimmed();
    const int cut = int(trimmed.indexOf(QLatin1String("\r\n")));
    return cut < 0 ? trimmed : trimmed.left(cut);
}
} // namespace

QString SourceText::setDupFirst(const QString& text) const
{
    if (text.isEmpty())
        return text;
    // An empty separator (a damaged setting) occurs nowhere.
    const QString pages = sourceSeparator();
    QString head = text;
    if (!pages.isEmpty() && text.contains(pages))
        head = text.startsWith(pages) ? QString() : shownFirstLine(text.left(text.indexOf(pages)));
    const QString general = generalSeparator();
    if (general.isEmpty() || !head.contains(general))
        return shownFirstLine(head);
    if (head.startsWith(general))
        return QString();
    return shownFirstLine(head.left(head.indexOf(general)));
}

int SourceText::frameTagAt(const QString& text, int position)
{
    for (const char* tag : frameTags) {
        if (startsAt(text, position, tag))
            return int(qstrlen(tag));
    }
    return 0;
}

// The item text as the editor shows it (a real tag an effect, a typed one the characters
// typed, a line break nothing), less the frame of pasted rich text.
MappedText SourceText::removeTags(const MappedText& source)
{
    QList<int> read;
    const QString shown = shownItemText(source.text, &read);
    MappedText text;
    const QString& stored = source.text;
    for (int i = 0; i < shown.size(); ++i) {
        const int at = read.at(i);
        int length = 1;
        if (shown.at(i) == QChar(QChar::LineSeparator) && stored.at(at) != shown.at(i)) {
            // A "<br>" leaves nothing; a stray line end stays as it stands.
            if (stored.at(at) == QLatin1Char('<'))
                continue;
            if (stored.at(at) == QLatin1Char('\r') && stored.mid(at + 1, 1) == QLatin1String("\n"))
                length = 2;
        }
        for (int k = 0; k < length; ++k) {
            text.text += stored.at(at + k);
            text.origin << source.origin.value(at + k, -1);
        }
    }
    int position = 0;
    while (true) {
        const int open = text.text.indexOf(QLatin1Char('<'), position);
        if (open < 0)
            return text;
        const int length = frameTagAt(text.text, open);
        if (length > 0) {
            text.remove(open, length);
            position = open;
            continue;
        }
        bool opening = false;
        for (const char* tag : tagOpenings)
            opening = opening || startsAt(text.text, open, tag);
        if (opening) {
            const int close = text.text.indexOf(QLatin1Char('>'), open + 1);
            if (close >= 0) {
                text.remove(open, close - open + 1);
                position = open;
                continue;
            }
        }
        position = open + 1;
    }
}

QString SourceText::replaceInItem(const QString& item, int begin, int end, const QString& text)
{
    QList<int> read;
    const QString shown = shownItemText(item, &read);
    qsizetype first = read.indexOf(begin);
    if (first < 0 && begin >= item.size())
        first = shown.size();
    qsizetype count = 0;
    while (first >= 0 && first + count < read.size() && read.at(first + count) < end)
        ++count;
    if (first < 0)
        return item.left(begin) + typedItemText(text) + item.mid(end);
    return editShownItemText(item, { { first, count, text } });
}

QString SourceText::removeTags(const QString& text)
{
    return removeTags(MappedText::of(text)).text;
}

MappedText SourceText::removeIdentifier(const MappedText& text)
{
    const QString& t = text.text;
    const int bracket = t.indexOf(QLatin1Char('['));
    if (bracket < 0)
        return text;
    int headBegin, headEnd, tailBegin, tailEnd;
    trimmedRange(t, 0, bracket, &headBegin, &headEnd);
    trimmedRange(t, bracket + 1, t.size(), &tailBegin, &tailEnd);
    if (tailBegin == tailEnd)
        return text;
    int depth = 1;
    for (int i = tailBegin; i < tailEnd; ++i) {
        if (t.at(i) == QLatin1Char(']'))
            --depth;
        else if (t.at(i) == QLatin1Char('['))
            ++depth;
        if (depth == 0) {
            int restBegin, restEnd;
            trimmedRange(t, i + 1, tailEnd, &restBegin, &restEnd);
            MappedText out = slice(text, headBegin, headEnd);
            out.text += QLatin1Char(' ');
            out.origin << -1;
            const MappedText rest = slice(text, restBegin, restEnd);
            out.text += rest.text;
            out.origin += rest.origin;
            return out;
        }
    }
    return text;
}

QString SourceText::removeIdentifier(const QString& text)
{
    return removeIdentifier(MappedText::of(text)).text;
}

ParserSeparators::ParserSeparators(const QStringList& separators)
{
    // setFieldSeparators takes authors, title, source, any field: the plug-in's order.
    for (const int kind :
        { AuthorSeparatorKind, TitleSeparatorKind, SourceSeparatorKind, AnySeparatorKind })
        saved << fieldSeparator(kind);
    setFieldSeparators(separators);
}

ParserSeparators::~ParserSeparators()
{
    setFieldSeparators(saved);
}

QString SourceText::journalOf(const QString& source, QChar groupType) const
{
    const ParserSeparators inUse(separators);
    return shownItemText(getNameVolPage(source, 18, groupType));
}

QString SourceText::setPeriod(const QString& word)
{
    if (word.isEmpty() || word.endsWith(QLatin1Char('.')))
        return word;
    // A word ending in a bracket or a sign ("(Basel)", "Parasitology:") is no abbreviation.
    const QChar last = word.at(word.size() - 1);
    if (!last.isLetterOrNumber() && !last.isLowSurrogate())
        return word;
    for (const QChar c : word) {
        if (c.category() == QChar::Letter_Lowercase)
            return word + QLatin1Char('.');
    }
    // A run of initials: a period after each character (a surrogate pair is one).
    QString out;
    for (int i = 0; i < word.size(); ++i) {
        out += word.at(i);
        if (word.at(i).isHighSurrogate() && i + 1 < word.size() && word.at(i + 1).isLowSurrogate())
            out += word.at(++i);
        out += QLatin1Char('.');
    }
    return out;
}

bool SourceText::iskstring(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0x2fff)
            return true;
    }
    return false;
}
