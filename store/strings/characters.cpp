#include "characters.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextCodec>
#include <QFile>

#include <algorithm>
#include <limits>

int lstrlen(const QChar* s)
{
    int n = 0;
    if (!s)
        return 0;
    while (s[n].unicode() != 0)
        ++n;
    return n;
}

int lstccpy(QChar* dst, const QChar* src, int size)
{
    int n = 0;
    if (src && size > 1) {
        while (n < size - 1 && src[n].unicode() != 0) {
            dst[n] = src[n];
            ++n;
        }
    }
    dst[n] = QChar(0);
    return n + 1;
}

int lstrcmpi(const QChar* a, const QChar* b)
{
    for (int i = 0;; ++i) {
        const ushort ca = a[i].toUpper().unicode();
        const ushort cb = b[i].toUpper().unicode();
        if (ca != cb)
            return ca > cb ? 1 : -1;
        if (ca == 0)
            return 0;
    }
}

// Matches pattern at text; a space in the pattern after a matched character takes a
// run of spaces. Returns true on a full match of the pattern.
static bool matchesAt(const QChar* pattern, const QChar* text)
{
    int p = 0;
    int t = 0;
    while (pattern[p].unicode() != 0) {
        const QChar c = text[t];
        if (c.unicode() == 0)
            return false;
        if (pattern[p] == QLatin1Char(' ') && p > 0) {
            if (c != QLatin1Char(' '))
                return false;
            while (text[t] == QLatin1Char(' '))
                ++t;
            ++p;
            continue;
        }
        if (c.toUpper() != pattern[p])
            return false;
        ++p;
        ++t;
    }
    return true;
}

int ljfindi(const QChar* pattern, const QChar* text)
{
    if (!pattern || !text || pattern[0].unicode() == 0 || text[0].unicode() == 0)
        return 0;
    for (int i = 0; text[i].unicode() != 0; ++i) {
        if (matchesAt(pattern, text + i))
            return i + 1;
    }
    return 0;
}

int iskanji(int c)
{
    const int b = c & 0xff;
    return (b >= 0x81 && b <= 0x9f) || (b >= 0xe0 && b <= 0xfc);
}

QChar localLanguageCharacter(bool local)
{
    return local ? QLatin1Char('K') : QLatin1Char('E');
}

namespace
{

// The number of parts a split of text at separator gives, empty ones left out; stops
// counting at two, which is all the choice of separator needs to know.
int partsUpToTwo(QStringView text, QChar separator)
{
    int parts = 0;
    qsizetype from = 0;
    while (parts < 2) {
        const qsizetype at = text.indexOf(separator, from);
        const qsizetype end = at < 0 ? text.size() : at;
        if (end > from)
            ++parts;
        if (at < 0)
            break;
        from = at + 1;
    }
    return parts;
}

// Appends the trimmed parts of text between separators, blank ones left out, until out
// holds limit parts.
template <typename Parts>
void appendFragments(QStringView text, QChar separator, Parts& out,
    qsizetype limit = std::numeric_limits<qsizetype>::max())
{
    // A split at a character the text lacks gives at most one part, which the next rule
    // replaces: such splits are left out.
    QChar chosen = separator;
    if (partsUpToTwo(text, QChar(0x3001)) >= 2)
        chosen = QChar(0x3001);
    else if (partsUpToTwo(text, QChar(0xff0c)) >= 2)
        chosen = QChar(0xff0c);
    qsizetype from = 0;
    while (qsizetype(out.size()) < limit) {
        const qsizetype at = text.indexOf(chosen, from);
        const QStringView part
            = text.mid(from, (at < 0 ? text.size() : at) - from).trimmed();
        if (!part.isEmpty())
            out.append(part);
        if (at < 0)
            return;
        from = at + 1;
    }
}

// splitText's parts as views until there are limit of them. A part kept with its quotes
// is the text from the open quote to the close one, as it stands.
void splitViewsUpTo(QStringView text, QChar separator, QChar open, QChar close,
    bool keepQuotes, qsizetype limit, TextParts* result)
{
    QStringView rest = text;
    // Iterative form of the recursion over the tail: any number of quoted parts.
    while (result->size() < limit) {
        const qsizetype start = rest.indexOf(open);
        if (start < 0) {
            appendFragments(rest, separator, *result, limit);
            return;
        }
        appendFragments(rest.left(start), separator, *result, limit);
        if (result->size() >= limit)
            return;
        const QStringView after = rest.mid(start + 1);
        const qsizetype end = after.indexOf(close);
        QStringView quoted;
        if (end >= 0) {
            quoted = after.left(end);
            rest = after.mid(end + 1);
        } else {
            rest = after;
        }
        if (!quoted.isEmpty())
            result->append(keepQuotes ? QStringView(quoted.data() - 1, quoted.size() + 2) : quoted);
    }
}

// splitText's parts until there are limit of them.
QStringList splitTextUpTo(const QString& text, QChar separator, QChar open, QChar close,
    bool keepQuotes, qsizetype limit)
{
    TextParts views;
    splitViewsUpTo(text, separator, open, close, keepQuotes, limit, &views);
    QStringList result;
    result.reserve(views.size());
    for (const QStringView part : views)
        result << part.toString();
    return result;
}

} // namespace

bool isInvisibleFormat(char32_t code)
{
    return code != 0xAD && QChar::category(code) == QChar::Other_Format;
}

QStringList fragments(const QString& text, QChar separator)
{
    TextParts views;
    appendFragments(QStringView(text), separator, views);
    QStringList result;
    result.reserve(views.size());
    for (const QStringView part : views)
        result << part.toString();
    return result;
}

void splitTextViews(QStringView text, QChar separator, QChar open, QChar close,
    bool keepQuotes, TextParts* parts)
{
    splitViewsUpTo(text, separator, open, close, keepQuotes,
        std::numeric_limits<qsizetype>::max(), parts);
}

QStringList splitText(const QString& text, QChar separator, QChar open, QChar close,
                      bool keepQuotes)
{
    return splitTextUpTo(
        text, separator, open, close, keepQuotes, std::numeric_limits<qsizetype>::max());
}

QString firstSplitPart(const QString& text, QChar separator, QChar open, QChar close,
    bool keepQuotes)
{
    const QStringList parts = splitTextUpTo(text, separator, open, close, keepQuotes, 1);
    return parts.isEmpty() ? QString() : parts.first();
}

QString removeCommaPeriod(const QString& text)
{
    // One pass and at most one new string: names are keyed by this for every record stored.
    const QChar* in = text.constData();
    const qsizetype size = text.size();
    qsizetype first = 0;
    while (first < size && in[first] != QLatin1Char('.') && in[first] != QLatin1Char(','))
        ++first;
    if (first == size)
        return text;
    QString s(size, Qt::Uninitialized);
    QChar* out = s.data();
    std::copy(in, in + first, out);
    qsizetype n = first;
    for (qsizetype i = first + 1; i < size; ++i) {
        if (in[i] != QLatin1Char('.') && in[i] != QLatin1Char(','))
            out[n++] = in[i];
    }
    s.truncate(n);
    return s;
}

QString strippedNode(const QString& path)
{
    return QFileInfo(path).completeBaseName();
}

QString strippedFirstNode(const QString& path)
{
    return QFileInfo(path).baseName();
}

QString strippedPath(const QString& path)
{
    QString folder = QFileInfo(path).absolutePath();
    if (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

QString strippedName(const QString& path)
{
    return QFileInfo(path).fileName();
}

static QString joinFolder(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString makeFileName(const QString& path, const QString& suffix)
{
    return joinFolder(strippedPath(path), strippedNode(path) + suffix);
}

QString makeFirstNodeFileName(const QString& path, const QString& suffix)
{
    return joinFolder(strippedPath(path), strippedFirstNode(path) + suffix);
}

QString combineFileName(const QString& folder, const QString& name, QString suffix)
{
    if (folder.isEmpty())
        return name + suffix;
    return joinFolder(folder, name + suffix);
}

QStringList getCodecNames()
{
    return {QStringLiteral("ASCII"),      QStringLiteral("Shift-JIS"),
            QStringLiteral("UTF-8"),      QStringLiteral("UTF-8 (with BOM)"),
            QStringLiteral("UTF-16"),     QStringLiteral("UTF-16 (with BOM)"),
            QStringLiteral("EUC-JP")};
}

// The toolkit codec for a code; the list's texts are not all toolkit names, so each
// code maps to the codec its text stands for. Code 0 is ISO 8859-1: one byte per
// character up to U+00FF, "?" beyond.
QTextCodec* codecForCode(int code)
{
    switch (code) {
    case CodeAscii:
        return QTextCodec::codecForName("ISO-8859-1");
    case CodeShiftJis:
        return QTextCodec::codecForName("Shift_JIS");
    case CodeUtf8:
    case CodeUtf8Bom:
        return QTextCodec::codecForName("UTF-8");
    case CodeUtf16:
    case CodeUtf16Bom:
        return QTextCodec::codecForName("UTF-16LE");
    case CodeEucJp:
        return QTextCodec::codecForName("EUC-JP");
    default:
        return nullptr;
    }
}

static QTextCodec* codecFor(int code)
{
    return codecForCode(code);
}

// Characters typed on one system that the Japanese tables of another lack, and the twin
// those tables hold for them.
static const ushort twinCharacters[][2] = { { 0x301C, 0xFF5E }, { 0x2016, 0x2225 },
    { 0x2212, 0xFF0D }, { 0x2014, 0x2015 }, { 0x00A2, 0xFFE0 }, { 0x00A3, 0xFFE1 },
    { 0x00AC, 0xFFE2 } };

static bool isJapaneseCodec(QTextCodec* codec)
{
    const QByteArray name = codec->name().toLower();
    return name.contains("shift") || name.contains("sjis") || name.contains("euc-jp")
        || name.contains("eucjp");
}

// ISO 8859-1 with one "?" per character beyond U+00FF: a character outside the 16-bit
// range is one character, not the two halves of its surrogate pair.
static QByteArray encodeLatin1(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        out.append(c.unicode() <= 0xFF ? char(c.unicode()) : '?');
    }
    return out;
}

QByteArray encodeWithCodec(QTextCodec* codec, const QString& text)
{
    if (!codec || codec->mibEnum() == 4)
        return encodeLatin1(text);
    if (!isJapaneseCodec(codec))
        return codec->fromUnicode(text);
    QString mapped = text;
    for (const auto& twin : twinCharacters) {
        const QChar original(twin[0]);
        // Only where the table lacks the character and holds its twin.
        if (mapped.contains(original) && !codec->canEncode(original)
            && codec->canEncode(QChar(twin[1])))
            mapped.replace(original, QChar(twin[1]));
    }
    return codec->fromUnicode(mapped);
}

int lostCharacterCount(const QString& text, int code)
{
    if (code != CodeAscii && code != CodeShiftJis && code != CodeEucJp)
        return 0;
    QTextCodec* codec = code == CodeAscii ? nullptr : codecForCode(code);
    int lost = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Every code holds ASCII, and most of an output is ASCII.
        if (c.unicode() < 0x80)
            continue;
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            // No code here holds a character beyond the first plane: one "?" for the pair.
            ++lost;
            ++i;
            continue;
        }
        if (!codec) {
            lost += c.unicode() > 0xFF ? 1 : 0;
            continue;
        }
        if (c.isSurrogate()) {
            ++lost;
            continue;
        }
        if (codec->canEncode(c))
            continue;
        bool twin = false;
        for (const auto& pair : twinCharacters)
            twin = twin || (pair[0] == c.unicode() && codec->canEncode(QChar(pair[1])));
        lost += twin ? 0 : 1;
    }
    return lost;
}

QTextCodec* codecForMark(const QByteArray& bytes, int* markLength)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        *markLength = 3;
        return QTextCodec::codecForName("UTF-8");
    }
    if (bytes.startsWith("\xFF\xFE")) {
        *markLength = 2;
        return QTextCodec::codecForName("UTF-16LE");
    }
    if (bytes.startsWith("\xFE\xFF")) {
        *markLength = 2;
        return QTextCodec::codecForName("UTF-16BE");
    }
    *markLength = 0;
    return nullptr;
}

QString decodeText(const QByteArray& bytes, int code)
{
    int mark = 0;
    QTextCodec* codec = codecForMark(bytes, &mark);
    if (!codec)
        codec = codecFor(code);
    if (!codec)
        return QString::fromLocal8Bit(bytes);
    return codec->toUnicode(bytes.constData() + mark, bytes.size() - mark);
}

bool readTextFile(const QString& path, int code, QString* text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *text = decodeText(file.readAll(), code);
    return file.error() == QFileDevice::NoError;
}

QByteArray encodeText(const QString& text, int code, bool withMark)
{
    QByteArray out;
    switch (code) {
    case CodeUtf8Bom:
        if (withMark)
            out = QByteArray("\xEF\xBB\xBF");
        return out + text.toUtf8();
    case CodeUtf16Bom:
        if (withMark)
            out = QByteArray("\xFF\xFE");
        Q_FALLTHROUGH();
    case CodeUtf16:
        out.reserve(out.size() + text.size() * 2);
        for (const QChar c : text) {
            out.append(char(c.unicode() & 0xff));
            out.append(char(c.unicode() >> 8));
        }
        return out;
    default:
        return encodeWithCodec(codecFor(code), text);
    }
}

QByteArray markOfCode(int code)
{
    return encodeText(QString(), code, true);
}

QByteArray encodeCounting(const QString& text, int code, int* lost, bool withMark)
{
    Q_ASSERT(lost);
    *lost = lostCharacterCount(text, code);
    return encodeText(text, code, withMark);
}

QStringList mergedLostCharacters(QStringList named, const QString& text, int code)
{
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i).unicode() < 0x80)
            continue;
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size()
            && text.at(i + 1).isLowSurrogate();
        const QString character = text.mid(i, pair ? 2 : 1);
        i += pair ? 1 : 0;
        if (!named.contains(character) && lostCharacterCount(character, code) > 0)
            named << character;
    }
    return named;
}

const ReaderNeeds& readerNeeds(OutputReader reader)
{
    //                                     controls noncharacters formats
    static const ReaderNeeds plain         { false,   false,        false };
    static const ReaderNeeds transfer      { false,   false,        false };
    static const ReaderNeeds html          { true,    true,         false };
    static const ReaderNeeds rtf           { true,    true,         false };
    static const ReaderNeeds tex           { true,    true,         true };
    static const ReaderNeeds bibtex        { true,    true,         true };
    static const ReaderNeeds pluginExport  { false,   false,        false };
    switch (reader) {
    case OutputReader::PlainText:
        return plain;
    case OutputReader::TransferText:
        return transfer;
    case OutputReader::Html:
        return html;
    case OutputReader::Rtf:
        return rtf;
    case OutputReader::TeX:
        return tex;
    case OutputReader::PluginExport:
        return pluginExport;
    case OutputReader::BibTeX:
        break;
    }
    return bibtex;
}

namespace {
int blankCharacters(QString& text, BlankedCharacters* counted, const ReaderNeeds& needs);
}

void blankForReader(QString& text, OutputReader reader, BlankedCharacters* counted)
{
    blankCharacters(text, counted, readerNeeds(reader));
}

int blankControls(QString& text, BlankedCharacters* counted, bool formatsToo)
{
    return blankCharacters(text, counted, { true, true, formatsToo });
}

namespace {
int blankCharacters(QString& text, BlankedCharacters* counted, const ReaderNeeds& needs)
{
    const bool formatsToo = needs.formats;
    BlankedCharacters here;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char32_t code
            = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
            ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
            : text.at(i).unicode();
        if (needs.noncharacters && QChar::isNonCharacter(code)) {
            text.replace(i, code > 0xFFFF ? 2 : 1, QLatin1Char(' '));
            ++here.noncharacters;
            continue;
        }
        // Unseen in print, and so left out: a blank would split the word it stands in.
        if (formatsToo && isInvisibleFormat(code)) {
            text.remove(i--, code > 0xFFFF ? 2 : 1);
            ++here.formats;
            continue;
        }
        if (formatsToo && code == QChar::ReplacementCharacter) {
            text[i] = QLatin1Char(' ');
            ++here.replacements;
            continue;
        }
        QChar& c = text[i];
        const ushort u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate()) {
            // Half a pair is no character: every encoder would write U+FFFD or "?" for it,
            // and pdflatex stops on U+FFFD.
            c = QLatin1Char(' ');
            ++here.unpaired;
            continue;
        }
        if (!needs.controls)
            continue;
        // Line ends and tabs are white space to bibtex, TeX and HTML; the other C0 and C1
        // characters and DEL stop biber's parser or pdflatex, and HTML parsers refuse them.
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || (u >= 0x7F && u <= 0x9F)) {
            c = QLatin1Char(' ');
            ++here.controls;
        } else if (c == QChar(QChar::LineSeparator) || c == QChar(QChar::ParagraphSeparator)) {
            // A break, which pdflatex cannot take: white space, as a line end is read.
            c = QLatin1Char(' ');
        }
    }
    if (counted) {
        counted->controls += here.controls;
        counted->unpaired += here.unpaired;
        counted->noncharacters += here.noncharacters;
        counted->formats += here.formats;
        counted->replacements += here.replacements;
    }
    return here.controls;
}
} // namespace

void addChangedRow(ChangedRows* changed, const QString& note, short row)
{
    if (note.isEmpty())
        return;
    auto it = std::find_if(changed->begin(), changed->end(),
        [&note](const QPair<QString, QVector<short>>& known) { return known.first == note; });
    if (it == changed->end())
        changed->append({ note, { row } });
    else if (it->second.isEmpty() || it->second.last() != row)
        it->second << row;
}

QString blankedNote(const BlankedCharacters& counted)
{
    QString note = counted.unpaired > 0 && counted.controls > 0
        ? QCoreApplication::translate(
            "Characters", "control characters or halves of surrogate pairs were written as blanks")
        : counted.unpaired > 0
        ? QCoreApplication::translate("Characters",
            "halves of surrogate pairs, which are no characters, were written as blanks")
        : counted.controls > 0
        ? QCoreApplication::translate("Characters", "control characters were written as blanks")
        : QString();
    if (counted.noncharacters > 0)
        note += (note.isEmpty() ? QString() : QStringLiteral("; "))
            + QCoreApplication::translate("Characters",
                "noncharacters (such as U+FFFF), which are no text, were written as blanks");
    if (counted.formats > 0)
        note += (note.isEmpty() ? QString() : QStringLiteral("; "))
            + QCoreApplication::translate("Characters",
                "invisible format characters (such as U+200B), on which pdflatex stops, were "
                "left out");
    if (counted.replacements > 0)
        note += (note.isEmpty() ? QString() : QStringLiteral("; "))
            + QCoreApplication::translate("Characters",
                "replacement characters (U+FFFD), on which pdflatex stops, were written as "
                "blanks");
    return note;
}

QString closeDirections(const QString& text, bool breaksEndParagraphs)
{
    // What stands open, innermost last: 'e' an embedding or override, 'i' an isolate.
    QVarLengthArray<char, 8> open;
    int isolates = 0;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case 0x202A: // LRE
        case 0x202B: // RLE
        case 0x202D: // LRO
        case 0x202E: // RLO
            open.append('e');
            break;
        case 0x202C: // PDF closes an embedding, never one outside an isolate
            if (!open.isEmpty() && open.back() == 'e')
                open.removeLast();
            break;
        case 0x2066: // LRI
        case 0x2067: // RLI
        case 0x2068: // FSI
            open.append('i');
            ++isolates;
            break;
        case 0x2069: // PDI closes its isolate and whatever was opened inside it
            if (isolates > 0) {
                while (open.back() != 'i')
                    open.removeLast();
                open.removeLast();
                --isolates;
            }
            break;
        case 0x000A:
        case 0x000D:
        case 0x001C:
        case 0x001D:
        case 0x001E:
        case 0x0085:
        case 0x2029: // a paragraph's end closes everything
            if (breaksEndParagraphs) {
                open.clear();
                isolates = 0;
            }
            break;
        default:
            break;
        }
    }
    if (open.isEmpty())
        return text;
    QString closed = text;
    closed.reserve(text.size() + open.size());
    for (qsizetype i = open.size() - 1; i >= 0; --i)
        closed += QChar(open.at(i) == 'e' ? 0x202C : 0x2069);
    return closed;
}
