#include "richtextparse.h"

#include "characters.h"
#include "datamodel.h"

#include <QTextCodec>
#include <algorithm>
#include <climits>
#include <cstring>

namespace
{
bool isLetter(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int hexDigitValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isTrailByte(unsigned char c)
{
    return (c >= 0x40 && c <= 0x7e) || (c >= 0x80 && c <= 0xfc);
}

enum Property {
    PropBold,
    PropUnderline,
    PropItalic,
    PropLeftIndent,
    PropRightIndent,
    PropFirstIndent,
    PropColumns,
    PropSectionBreak,
    PropPageNumberX,
    PropPageNumberY,
    PropPageNumberFormat,
    PropJustify,
    PropPaperWidth,
    PropPaperHeight,
    PropMarginLeft,
    PropMarginRight,
    PropMarginTop,
    PropMarginBottom,
    PropPageStart,
    PropFacing,
    PropLandscape,
};
} // namespace

// Looked up in this order, case-sensitive; the two empty character entries never match.
const RichTextParse::Keyword RichTextParse::keywords[] = {
    { "par", 0, false, CharacterKind, '\n' },
    { "tab", 0, false, CharacterKind, '\t' },
    { "ldblquote", 0, false, CharacterKind, '"' },
    { "rdblquote", 0, false, CharacterKind, '"' },
    // Breaks and signs written as control words are characters too: a number or a citation
    // group never runs across them.
    { "line", 0, false, CharacterKind, '\r' },
    { "cell", 0, false, CharacterKind, '\t' },
    { "nestcell", 0, false, CharacterKind, '\t' },
    { "row", 0, false, CharacterKind, '\n' },
    { "nestrow", 0, false, CharacterKind, '\n' },
    { "sect", 0, false, CharacterKind, '\n' },
    { "page", 0, false, CharacterKind, '\r' },
    { "column", 0, false, CharacterKind, '\r' },
    { "emdash", 0, false, CharacterKind, '-' },
    { "endash", 0, false, CharacterKind, '-' },
    { "bullet", 0, false, CharacterKind, '*' },
    { "lquote", 0, false, CharacterKind, '\'' },
    { "rquote", 0, false, CharacterKind, '\'' },
    { "{", 0, false, CharacterKind, '{' },
    { "}", 0, false, CharacterKind, '}' },
    { "\\", 0, false, CharacterKind, '\\' },
    { "", 0, false, CharacterKind, 0 },
    { "", 0, false, CharacterKind, 0 },
    { "author", 0, false, DestinationKind, 0 },
    { "buptim", 0, false, DestinationKind, 0 },
    { "colortbl", 0, false, DestinationKind, 0 },
    { "comment", 0, false, DestinationKind, 0 },
    { "creatim", 0, false, DestinationKind, 0 },
    { "doccomm", 0, false, DestinationKind, 0 },
    { "fonttbl", 0, false, DestinationKind, 0 },
    { "footer", 0, false, DestinationKind, 0 },
    { "footerf", 0, false, DestinationKind, 0 },
    { "footerl", 0, false, DestinationKind, 0 },
    { "footerr", 0, false, DestinationKind, 0 },
    // Footnotes are text: their marks are cited.
    { "footnote", 0, false, PropertyKind, 0 },
    { "ftncn", 0, false, DestinationKind, 0 },
    { "ftnsep", 0, false, DestinationKind, 0 },
    { "ftnsepc", 0, false, DestinationKind, 0 },
    { "header", 0, false, DestinationKind, 0 },
    { "headerf", 0, false, DestinationKind, 0 },
    { "headerl", 0, false, DestinationKind, 0 },
    { "headerr", 0, false, DestinationKind, 0 },
    { "info", 0, false, DestinationKind, 0 },
    { "keywords", 0, false, DestinationKind, 0 },
    { "operator", 0, false, DestinationKind, 0 },
    { "pict", 0, false, DestinationKind, 0 },
    { "printim", 0, false, DestinationKind, 0 },
    { "private1", 0, false, DestinationKind, 0 },
    { "revtim", 0, false, DestinationKind, 0 },
    { "rxe", 0, false, DestinationKind, 0 },
    { "stylesheet", 0, false, DestinationKind, 0 },
    { "subject", 0, false, DestinationKind, 0 },
    { "tc", 0, false, DestinationKind, 0 },
    { "title", 0, false, DestinationKind, 0 },
    { "txe", 0, false, DestinationKind, 0 },
    { "xe", 0, false, DestinationKind, 0 },
    { "bin", 0, false, SpecialKind, SpecialBinary },
    { "*", 0, false, SpecialKind, SpecialSkip },
    { "'", 0, false, SpecialKind, SpecialHex },
    { "b", 1, false, PropertyKind, PropBold },
    { "u", 1, false, PropertyKind, PropUnderline },
    { "i", 1, false, PropertyKind, PropItalic },
    { "li", 0, false, PropertyKind, PropLeftIndent },
    { "ri", 0, false, PropertyKind, PropRightIndent },
    { "fi", 0, false, PropertyKind, PropFirstIndent },
    { "cols", 1, false, PropertyKind, PropColumns },
    { "sbknone", 0, true, PropertyKind, PropSectionBreak },
    { "sbkcol", 1, true, PropertyKind, PropSectionBreak },
    { "sbkeven", 2, true, PropertyKind, PropSectionBreak },
    { "sbkodd", 3, true, PropertyKind, PropSectionBreak },
    { "sbkpage", 4, true, PropertyKind, PropSectionBreak },
    { "pgnx", 0, false, PropertyKind, PropPageNumberX },
    { "pgny", 0, false, PropertyKind, PropPageNumberY },
    { "pgndec", 0, true, PropertyKind, PropPageNumberFormat },
    { "pgnucrm", 1, true, PropertyKind, PropPageNumberFormat },
    { "pgnlcrm", 2, true, PropertyKind, PropPageNumberFormat },
    { "pgnucltr", 3, true, PropertyKind, PropPageNumberFormat },
    { "pgnlcltr", 4, true, PropertyKind, PropPageNumberFormat },
    { "qc", 1, true, PropertyKind, PropJustify },
    { "ql", 0, true, PropertyKind, PropJustify },
    { "qr", 2, true, PropertyKind, PropJustify },
    { "qj", 3, true, PropertyKind, PropJustify },
    { "paperw", 12240, false, PropertyKind, PropPaperWidth },
    { "paperh", 15480, false, PropertyKind, PropPaperHeight },
    { "margl", 1800, false, PropertyKind, PropMarginLeft },
    { "margr", 1800, false, PropertyKind, PropMarginRight },
    { "margt", 1440, false, PropertyKind, PropMarginTop },
    { "margb", 1440, false, PropertyKind, PropMarginBottom },
    { "pgnstart", 1, true, PropertyKind, PropPageStart },
    { "facingp", 1, true, PropertyKind, PropFacing },
    { "landscape", 1, true, PropertyKind, PropLandscape },
};

RichTextParse::RichTextParse(DataModel* model, const QByteArray& rtf, QTextCodec* codec)
    : RichTextParse(model ? strippedNode(model->databaseFileName()) : QString(), rtf, codec)
{
}

RichTextParse::RichTextParse(const QString& dataFileName, const QByteArray& rtf, QTextCodec* codec)
    : dataFiles { dataFileName }
    , codec(codec)
    , data(rtf)
{
}

int RichTextParse::parse()
{
    initialize();
    const int result = run(-1);
    stoppedAt = result != Parsed ? qMax(0, readPosition - 1) : -1;
    stoppedParagraph = lineCount + 1;
    if (result != Parsed) {
        marks.clear();
        deletions.clear();
        unclosed.clear();
        heldNote.clear();
        dataFiles = dataFiles.mid(0, 1);
        fileIndex.clear();
    }
    return result;
}

void RichTextParse::initialize()
{
    depth = 0;
    lowestDepth = 0;
    saved.clear();
    destination = NormalDestination;
    internal = NormalState;
    skipIfUnknown = false;
    binaryCount = 0;
    parameter = 0;
    hexValue = 0;
    hexDigits = 0;
    readPosition = 0;
    documentPage = 0;
    fontCharsets.clear();
    font = -1;
    defaultFont = 0;
    fontTableDepth = -1;
    definingFont = -1;
    unicodeSkip = 1;
    fallbackLeft = 0;
    fallbackHex = false;
    keywordNegative = false;
    nameClosed = false;
    afterName = false;
    states = { Outside };
    groupCounter = 0;
    pendingLead = 0;
    previous = 0;
    previousCount = 0;
    recposClear();
    marks.clear();
    deletions.clear();
    lineCount = 0;
    markLine = 1;
    unclosed.clear();
    breakList.clear();
    deletedBytes.clear();
    lastText = 0;
    deleted = false;
    hiddenText = false;
    fieldDepths.clear();
    markFieldLevel = 0;
    frames.clear();
    footnoteCount = 0;
    endnoteCount = 0;
    currentNote = 0;
    markNote = 0;
    unclosedNote.clear();
    heldNote.clear();
    left.clear();
    rawBytes.clear();
    trailSigns.clear();
    lastRawPosition = -2;
    utf8Pending.clear();
    undecoded = -1;
}

int RichTextParse::readChar()
{
    if (readPosition >= data.size())
        return -1;
    return static_cast<unsigned char>(data.at(readPosition++));
}

void RichTextParse::readBack()
{
    if (readPosition > 0)
        --readPosition;
}

int RichTextParse::run(int stopAfter)
{
    for (;;) {
        if (stopAfter >= 0 && readPosition > stopAfter)
            return Parsed;
        const int ch = readChar();
        if (ch < 0)
            break;
        const int pos = readPosition - 1;
        if (internal == BinaryState) {
            if (--binaryCount <= 0)
                internal = NormalState;
            // Binary data is never text: it ends what the automaton reads, as any other
            // character would, but no mark begins or ends inside it.
            if (!structureOnly && readable() && depth > 0 && !deleted) {
                flushUtf8();
                opaque = true;
                deliver(0, pos, pos);
                opaque = false;
            }
            continue;
        }
        // An escape's two digits come before anything else but line ends.
        if (internal == HexState && (ch == '\\' || ch == '{' || ch == '}'))
            return BadHex;
        // A raw double-byte character whose second byte is "{", "}" or "\\" (Shift-JIS "本"
        // is 96 7B) is one character of the text, not a group or a control word.
        if (!structureOnly && internal == NormalState && pendingLead && leadRaw
            && leadEnd == pos - 1 && (ch == '{' || ch == '}' || ch == '\\')) {
            trailSigns.append(pos);
            byteCount = 1;
            bytePositions[0] = pos;
            parseChar(static_cast<unsigned char>(ch), pos, pos);
            continue;
        }
        int result = 0;
        if (fallbackLeft > 0 && internal == NormalState && !structureOnly) {
            result = skipFallback(ch);
            if (result < 0)
                return result;
            if (result > 0)
                continue;
            result = 0;
        }
        switch (ch) {
        case '\\':
            result = parseRtfKeyword();
            break;
        case '{':
            result = pushRtfState();
            break;
        case '}':
            result = popRtfState();
            break;
        case '\r':
        case '\n':
            break;
        default:
            if (internal == HexState) {
                const int value = hexDigitValue(ch);
                if (value < 0)
                    return BadHex;
                hexDigitPositions[hexDigits++] = pos;
                hexValue = hexValue * 16 + value;
                if (hexDigits == 2) {
                    internal = NormalState;
                    hexDigits = 0;
                    // The fallback of a "\uN" character is never text.
                    if (fallbackHex) {
                        fallbackHex = false;
                        hexValue = 0;
                        break;
                    }
                    byteCount = 4;
                    bytePositions[0] = hexStart;
                    bytePositions[1] = hexStart + 1;
                    bytePositions[2] = hexDigitPositions[0];
                    bytePositions[3] = hexDigitPositions[1];
                    const int value = hexValue;
                    hexValue = 0;
                    parseChar(static_cast<unsigned char>(value), hexStart, pos);
                }
            } else {
                byteCount = 1;
                bytePositions[0] = pos;
                parseChar(static_cast<unsigned char>(ch), pos, pos);
            }
            break;
        }
        if (result < 0)
            return result;
    }
    if (!structureOnly && depth > 0)
        return UnclosedGroup;
    if (!structureOnly) {
        flushLead();
        // A bracket still open at the end of the text is no mark.
        if (states.size() >= 2 && states.at(1) == Bracket)
            leaveUnclosed();
    }
    return Parsed;
}

int RichTextParse::parseRtfKeyword()
{
    const int start = readPosition - 1;
    int c = readChar();
    if (c < 0)
        return EndInControlWord;
    // A backslash before a line end is a paragraph mark, as "\par" (TextEdit ends every
    // paragraph so).
    if (c == '\r' || c == '\n')
        return translateKeyword(QByteArrayLiteral("par"), 0, false, start);
    if (!isLetter(c))
        return translateKeyword(QByteArray(1, char(c)), 0, false, start);

    // Words and parameters longer than any RTF writer uses are read whole and cut.
    QByteArray word(1, char(c));
    while ((c = readChar()) >= 0 && isLetter(c)) {
        if (word.size() < MaxKeywordLength)
            word += char(c);
    }
    if (c < 0)
        return EndInControlWord;
    keywordNegative = c == '-';
    if (c == '-') {
        c = readChar();
        if (c < 0)
            return EndInControlWord;
    }
    bool hasParam = false;
    qint64 value = 0;
    int digits = 0;
    while (c >= '0' && c <= '9') {
        hasParam = true;
        if (digits++ < MaxParameterDigits)
            value = value <= (LLONG_MAX - 9) / 10 ? value * 10 + (c - '0') : LLONG_MAX;
        c = readChar();
        if (c < 0)
            return EndInControlWord;
    }
    if (c != ' ')
        readBack();
    return translateKeyword(word, value, hasParam, start);
}

void RichTextParse::noteCodePage(const QByteArray& keyword, qint64 param, bool hasParam)
{
    if (keyword != "ansicpg" || !hasParam || destination != NormalDestination)
        return;
    documentPage = param < 100000 ? int(param) : 0;
}

void RichTextParse::noteFont(const QByteArray& keyword, qint64 param, bool hasParam)
{
    const int value = param < 100000 ? int(param) : -1;
    if (keyword == "fonttbl") {
        fontTableDepth = depth;
        definingFont = -1;
    } else if (fontTableDepth >= 0 && depth >= fontTableDepth) {
        if (keyword == "f" && hasParam)
            definingFont = value;
        else if (keyword == "fcharset" && hasParam && definingFont >= 0)
            fontCharsets.insert(definingFont, value);
    } else if (destination == NormalDestination) {
        if (keyword == "f" && hasParam)
            font = value;
        else if (keyword == "deff" && hasParam)
            defaultFont = value;
        else if (keyword == "plain")
            font = -1;
    }
}

void RichTextParse::noteRevision(const QByteArray& keyword, qint64 param, bool hasParam)
{
    if (keyword == "deleted" || keyword == "plain") {
        flushLead();
        deleted = keyword == "deleted" && (!hasParam || param != 0);
    } else if (keyword == "field" && readable() && depth >= 1) {
        fieldDepths.append(depth);
        fieldBoundary();
    }
}

// Hidden text ("\v" up to "\v0", "\plain" or the end of its group) is never seen by the
// reader: its marks are named, not cited, and it ends a number as a comment does.
void RichTextParse::noteHidden(const QByteArray& keyword, qint64 param, bool hasParam)
{
    if (keyword != "v" && keyword != "plain")
        return;
    if (!readable() || depth < 1)
        return;
    const bool on = keyword == "v" && (!hasParam || param != 0);
    if (on == hiddenText)
        return;
    hiddenText = on;
    if (on)
        beginHidden();
    else if (!frames.isEmpty() && frames.last().hidden)
        endFrame();
}

bool RichTextParse::hiddenFrameOpen() const
{
    for (const Frame& frame : frames) {
        if (frame.hidden)
            return true;
    }
    return false;
}

void RichTextParse::beginHidden()
{
    // A header's or a comment's text is named as such already.
    if (hiddenFrameOpen() || destination == StoryDestination)
        return;
    if (states.last() == Number)
        fieldBoundary();
    beginFrame(true, QStringLiteral("hidden"));
    frames.last().hidden = true;
}

// The edge of a field: a number never reads on into a field's result or out of it, and a
// citation group never runs across it.
void RichTextParse::fieldBoundary()
{
    if (structureOnly || !readable() || depth < 1)
        return;
    flushLead();
    opaque = true;
    byteCount = 0;
    analyzeChar(0, readPosition - 1, readPosition - 1);
    opaque = false;
    groupCounter = 0;
}

// A bracketed mark without its "]" before a break, the end of its field or the end of the
// text is no mark: its text stays as written, and its line is reported.
void RichTextParse::leaveUnclosed()
{
    if (markChars.size() > 1) {
        unclosed.append(markLine);
        unclosedNote.append(markNote);
    }
    toOutside();
    recposClear();
}

int RichTextParse::codePage() const
{
    const int charset = fontCharsets.value(font >= 0 ? font : defaultFont, 1);
    switch (charset) {
    case 0:
        return 1252;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 238:
        return 1250;
    default:
        // The default and symbol sets follow the document's code page.
        return documentPage;
    }
}

bool RichTextParse::doubleByte(int page)
{
    return page == 932 || page == 936 || page == 949 || page == 950;
}

int RichTextParse::pairPage() const
{
    // A double-byte document page pairs in every font (Latin fonts hold no high bytes
    // there); otherwise a double-byte font does.
    if (doubleByte(documentPage))
        return documentPage;
    const int page = codePage();
    return doubleByte(page) ? page : 0;
}

bool RichTextParse::isLead(unsigned char ch) const
{
    const int page = pairPage();
    if (page == 932)
        return iskanji(ch);
    return doubleByte(page) && ch >= 0x81 && ch <= 0xfe;
}

QTextCodec* RichTextParse::pageDecoder(int page) const
{
    if (page == 932 && codec)
        return codec;
    // Looking a codec up by name is slow: each page's is looked up once.
    QTextCodec*& known = decoders[page];
    if (!known)
        known = findDecoder(page);
    return known;
}

QTextCodec* RichTextParse::findDecoder(int page)
{
    if (page == 932)
        return QTextCodec::codecForName("Shift_JIS");
    QByteArray name;
    switch (page) {
    case 0:
        name = "windows-1252"; // what "\ansi" without a code page means
        break;
    case 936:
        name = "GBK";
        break;
    case 949:
        name = "windows-949";
        break;
    case 950:
        name = "Big5";
        break;
    case 65001:
        name = "UTF-8";
        break;
    default:
        name = "windows-" + QByteArray::number(page);
        break;
    }
    QTextCodec* found = QTextCodec::codecForName(name);
    return found ? found : QTextCodec::codecForName("windows-1252");
}

// "\uN" is the character N; "\ucN" says how many characters after it stand in for it
// for readers without Unicode. True when the keyword was one of the two.
bool RichTextParse::unicodeKeyword(
    const QByteArray& keyword, qint64 param, bool hasParam, int start)
{
    Q_UNUSED(start)
    if (!hasParam)
        return false;
    if (keyword == "uc") {
        unicodeSkip = int(qMin<qint64>(param, 16));
        return true;
    }
    if (keyword != "u")
        return false;
    fallbackLeft = unicodeSkip;
    if (structureOnly || !readable() || depth < 1)
        return true;
    // Writers give characters above 32767 as negative numbers.
    qint64 value = keywordNegative ? (param <= 32768 ? 65536 - param : 0) : param;
    if (value > 0xffff)
        value = 0xfffd;
    if (deleted) {
        deletedBytes += QString(QChar(char16_t(value))).toUtf8();
        return true;
    }
    flushLead();
    analyzeWide(QString(QChar(char16_t(value))));
    return true;
}

// One byte while fallback characters are left: 1 when it was taken as one (or as part of
// one), 0 when it ends the fallback and is read as usual, negative on a reading failure.
int RichTextParse::skipFallback(int ch)
{
    if (ch == '{' || ch == '}') {
        fallbackLeft = 0;
        return 0;
    }
    if (ch == '\r' || ch == '\n')
        return 1;
    --fallbackLeft;
    if (ch != '\\')
        return 1;
    const int next = readChar();
    if (next < 0)
        return EndInControlWord;
    if (next == '\r' || next == '\n') {
        // A paragraph mark is never taken for a fallback character.
        fallbackLeft = 0;
        readBack();
        return 0;
    }
    if (next == '\'') {
        internal = HexState;
        hexValue = 0;
        hexDigits = 0;
        hexStart = readPosition - 2;
        fallbackHex = true;
        return 1;
    }
    readBack();
    // A control word counts as one character; only binary data still acts.
    const int keep = fallbackLeft;
    const Destination keepDestination = destination;
    destination = SkipDestination;
    const int result = parseRtfKeyword();
    if (destination == SkipDestination)
        destination = keepDestination;
    fallbackLeft = qMin(fallbackLeft, keep);
    return result < 0 ? result : 1;
}

int RichTextParse::translateKeyword(
    const QByteArray& keyword, qint64 param, bool hasParam, int start)
{
    static_assert(sizeof(keywords) / sizeof(keywords[0]) == 90, "90 keywords");
    parameter = param;
    if (!structureOnly) {
        noteCodePage(keyword, param, hasParam);
        noteFont(keyword, param, hasParam);
        noteRevision(keyword, param, hasParam);
        noteHidden(keyword, param, hasParam);
    }
    if (unicodeKeyword(keyword, param, hasParam, start)) {
        skipIfUnknown = false;
        return 0;
    }
    if (!structureOnly && depth >= 1 && noteOrStory(keyword)) {
        skipIfUnknown = false;
        return 0;
    }
    // A field's instruction is never text, with or without the "\\*" old writers leave out.
    if (keyword == "fldinst") {
        skipIfUnknown = false;
        changeDest();
        return 0;
    }
    const Keyword* found = nullptr;
    for (const Keyword& entry : keywords) {
        const int length = int(qstrlen(entry.keyword));
        if (length > 0 && length == keyword.size()
            && std::memcmp(entry.keyword, keyword.constData(), size_t(length)) == 0) {
            found = &entry;
            break;
        }
    }
    const bool skipUnknown = skipIfUnknown;
    skipIfUnknown = false;
    if (!found) {
        if (skipUnknown)
            destination = SkipDestination;
        return 0;
    }
    switch (found->kind) {
    case CharacterKind:
        byteCount = 0;
        parseChar(static_cast<unsigned char>(found->index), start, readPosition - 1);
        return 0;
    case DestinationKind:
        changeDest();
        return 0;
    case PropertyKind:
        return 0;
    case SpecialKind:
        return parseSpecialKeyword(found->index, param, start);
    }
    return BadTable;
}

int RichTextParse::parseSpecialKeyword(int which, qint64 param, int start)
{
    // Escapes are read whole in skipped destinations too, so that a file's
    // structure never depends on which keywords a replaced range held.
    if (destination == SkipDestination && which != SpecialBinary && which != SpecialHex)
        return 0;
    switch (which) {
    case SpecialBinary:
        if (param > 0) {
            internal = BinaryState;
            binaryCount = param;
        }
        return 0;
    case SpecialHex:
        // Escapes hold no braces: the structure alone does not read them.
        if (structureOnly)
            return 0;
        internal = HexState;
        hexValue = 0;
        hexDigits = 0;
        hexStart = start;
        return 0;
    case SpecialSkip:
        skipIfUnknown = true;
        return 0;
    default:
        return BadTable;
    }
}

void RichTextParse::changeDest()
{
    destination = SkipDestination;
}

int RichTextParse::pushRtfState()
{
    if (depth >= MaxGroupDepth)
        return TooDeep;
    // A character never spans a group's edge, where the font may change.
    if (!structureOnly)
        flushLead();
    saved.append({ destination, internal, font, unicodeSkip, deleted, hiddenText });
    internal = NormalState;
    ++depth;
    return 0;
}

int RichTextParse::popRtfState()
{
    if (!structureOnly)
        flushLead();
    // A story and the hidden text in it may end with one group.
    while (!structureOnly && !frames.isEmpty() && frames.last().depth == depth)
        endFrame();
    const bool innerDeleted = deleted;
    if (saved.isEmpty()) {
        if (!structureOnly)
            return UnmatchedClose;
        // A group opened before the range: its state is not known and does not matter.
        destination = NormalDestination;
        internal = NormalState;
    } else {
        const SavedState state = saved.takeLast();
        destination = state.destination;
        internal = state.internal;
        font = state.font;
        unicodeSkip = state.unicodeSkip;
        deleted = state.deleted;
        hiddenText = state.hidden;
    }
    if (!structureOnly && !fieldDepths.isEmpty() && fieldDepths.last() == depth) {
        fieldDepths.removeLast();
        --depth;
        // A bracket begun inside the field that ends here has no "]" in it.
        if (states.size() >= 2 && states.at(1) == Bracket && fieldDepths.size() < markFieldLevel)
            leaveUnclosed();
        fieldBoundary();
        ++depth;
    }
    // A group nested in a deleted revision (a bookmark, a formatting group) gives back the
    // deleted state it began in: nothing changes for the mark being read.
    if (!structureOnly && deleted && !innerDeleted && states.size() >= 2) {
        // The text after this brace is deleted: a mark never reads into it.
        if (states.at(1) == Bracket) {
            toOutside();
            recposClear();
        } else {
            const bool keep = deleted;
            deleted = false;
            fieldBoundary();
            deleted = keep;
        }
    }
    // The document's group ends, and with it the text: no mark runs on into what follows. A
    // number ends there as at any other character; a bracket still open is reported.
    if (!structureOnly && depth == 1 && states.size() >= 2) {
        if (states.at(1) == Bracket) {
            leaveUnclosed();
        } else {
            const bool keep = deleted;
            deleted = false;
            fieldBoundary();
            deleted = keep;
            toOutside();
            recposClear();
        }
    }
    --depth;
    // Hidden text that a group of visible text interrupted goes on after it.
    if (!structureOnly && hiddenText && readable() && depth >= 1)
        beginHidden();
    if (fontTableDepth >= 0 && depth < fontTableDepth)
        fontTableDepth = -1;
    lowestDepth = qMin(lowestDepth, depth);
    return 0;
}

void RichTextParse::parseChar(unsigned char ch, int start, int end)
{
    // "\*" marks the control word right after it; text in between ends its effect.
    skipIfUnknown = false;
    // Text outside the document's group (before its "{" or after its "}") is no body
    // text: nothing there is read as a mark.
    if (structureOnly || !readable() || depth < 1)
        return;
    if (deleted) {
        deletedBytes += char(ch);
        return;
    }
    // Text written as bytes of its own, not as escapes: the code it is in is checked.
    const bool raw = byteCount == 1 && ch >= 0x80;
    if (raw) {
        if (!rawBytes.isEmpty() && lastRawPosition != start - 1)
            rawBytes += ' ';
        rawBytes += char(ch);
        lastRawPosition = start;
    }
    if (raw && rawUtf8) {
        deliverUtf8(ch, start);
        return;
    }
    flushUtf8();
    deliver(ch, start, end);
}

void RichTextParse::deliverUtf8(unsigned char ch, int start)
{
    // A byte that continues no sequence ends the one before it.
    if ((ch & 0xc0) != 0x80)
        flushUtf8();
    if (utf8Pending.isEmpty()) {
        flushLead();
        utf8Start = start;
    }
    utf8Pending += char(ch);
    const unsigned char lead = uchar(utf8Pending.at(0));
    const int length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
    if (utf8Pending.size() >= length)
        flushUtf8();
}

void RichTextParse::flushUtf8()
{
    if (utf8Pending.isEmpty())
        return;
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    static QTextCodec* const utf8 = QTextCodec::codecForName("UTF-8");
    const QString character
        = utf8->toUnicode(utf8Pending.constData(), int(utf8Pending.size()), &state);
    if ((state.invalidChars > 0 || state.remainingChars > 0 || character.isEmpty())
        && undecoded < 0)
        undecoded = utf8Start;
    utf8Pending.clear();
    analyzeWide(character.isEmpty() ? QString(QChar(QChar::ReplacementCharacter)) : character);
}

bool RichTextParse::isUtf8(const QByteArray& bytes)
{
    bool wide = false;
    for (const char c : bytes)
        wide = wide || uchar(c) >= 0x80;
    if (!wide)
        return false;
    // Each run of bytes stands apart (blanks join them): a character never spans two.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    static QTextCodec* const utf8 = QTextCodec::codecForName("UTF-8");
    utf8->toUnicode(bytes.constData(), int(bytes.size()), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

// ---------------------------------------------------------------- mark automaton

void RichTextParse::deliver(unsigned char ch, int start, int end)
{
    if (pendingLead) {
        const unsigned char lead = pendingLead;
        pendingLead = 0;
        if (!opaque && isTrailByte(ch)) {
            const QString pair
                = pageDecoder(pairPage())->toUnicode(QByteArray(1, char(lead)) + char(ch));
            if (leadRaw && undecoded < 0
                && (pair.size() != 1 || pair.at(0) == QChar(QChar::ReplacementCharacter)))
                undecoded = leadStart;
            analyzePair(lead, ch);
            return;
        }
        // A lead byte without a trail byte is a character of its own; written as a byte of
        // its own, it is no character of the code.
        if (leadRaw && undecoded < 0)
            undecoded = leadStart;
        const int keepCount = byteCount;
        byteCount = 0;
        analyzeChar(lead, leadStart, leadEnd);
        byteCount = keepCount;
    }
    // Bytes pair only in a double-byte code page: elsewhere "\'e9]" is "é" and a bracket.
    if (!opaque && isLead(ch)) {
        pendingLead = ch;
        leadStart = start;
        leadEnd = end;
        leadRaw = byteCount == 1;
        return;
    }
    analyzeChar(ch, start, end);
}

void RichTextParse::flushLead()
{
    flushUtf8();
    if (!pendingLead)
        return;
    if (leadRaw && undecoded < 0)
        undecoded = leadStart;
    const unsigned char lead = pendingLead;
    pendingLead = 0;
    const int keepCount = byteCount;
    byteCount = 0;
    analyzeChar(lead, leadStart, leadEnd);
    byteCount = keepCount;
}

bool RichTextParse::checkGroupCharacter(unsigned char ch) const
{
    return !opaque
        && (ch == ' ' || ch == ',' || ch == ';' || ch == '(' || ch == ')' || ch == openBrace
            || ch == closeBrace);
}

void RichTextParse::recposClear()
{
    markChars.clear();
    fileNameChars.clear();
    numberDigits.clear();
    fileName = QString();
    current = tagRecordPosition();
    numberTaken = false;
    comment.clear();
}

void RichTextParse::toOutside()
{
    states.resize(1);
}

void RichTextParse::beginMark(unsigned char ch, int start)
{
    recposClear();
    current.startOffset = start;
    markChars = QString(QChar(ch));
    markLine = lineCount + 1;
    markNote = currentNote;
    markFieldLevel = int(fieldDepths.size());
}

void RichTextParse::checkCharacter(unsigned char ch, int start, int end)
{
    if (opaque) {
        groupCounter = 0;
    } else if (ch == openBracket) {
        states.append(Bracket);
        beginMark(ch, start);
    } else if (ch == '#') {
        states.append(Number);
        beginMark(ch, start);
        lastDigitPosition = end;
    } else if (!checkGroupCharacter(ch)) {
        groupCounter = 0;
    }
}

void RichTextParse::takeNumber()
{
    qint64 value = 0;
    for (const char digit : qAsConst(numberDigits)) {
        value = value * 10 + (digit - '0');
        if (value > INT_MAX) {
            value = 0;
            break;
        }
    }
    current.recordNumber = int(value);
    numberTaken = true;
}

QString RichTextParse::decode(const QByteArray& bytes) const
{
    if (bytes.size() == 1 && uchar(bytes.at(0)) < 0x80)
        return QString(QChar(bytes.at(0)));
    return pageDecoder(codePage())->toUnicode(bytes);
}

int RichTextParse::setFileName(const QString& name)
{
    return TextParse::dataFileNumber(dataFiles, fileIndex, name);
}

void RichTextParse::leaveUnread(const QString& next)
{
    // Only a mark begun before the bracket or name that stops it is named: a bare "[x" is
    // no mark.
    if (markChars.size() > 1)
        left.append({ markChars + next, QStringLiteral("unread") });
    toOutside();
    recposClear();
}

int RichTextParse::setCharacter(unsigned char ch, int end)
{
    switch (states.last()) {
    case Bracket:
        // Bytes of a double-byte character are no sign of a mark.
        if (numberTaken)
            comment.note(opaque || ch >= 0x80 ? QChar() : QChar(ch));
        if (previous == openBracket && !previousOpaque) {
            // Once the bracket has its number, a further "[#" or "[<" is comment.
            if ((ch == '#' || ch == '<') && numberTaken && !opaque)
                return 0;
            if (ch == '#' && !opaque) {
                states.append(Number);
                lastDigitPosition = end;
                return 0;
            }
            if (ch == '<' && !opaque) {
                states.append(FileName);
                return 0;
            }
            // A bracket inside the mark's comment leaves the mark unread: it stays as
            // written, and is named.
            leaveUnread(decode(QByteArray(1, char(ch))));
            return -1;
        }
        // Only the ">" that closed the data-file name wants a "#": in the comment a ">" is
        // text, so "[#11 see <Table 2>]" closes at its "]".
        if (previous == '>' && !previousOpaque && afterName) {
            if (ch == '#' && !opaque) {
                if (!numberTaken) {
                    states.append(Number);
                    lastDigitPosition = end;
                }
                return 0;
            }
            leaveUnread(decode(QByteArray(1, char(ch))));
            return -1;
        }
        if (ch == closeBracket && !opaque && fieldDepths.size() == markFieldLevel) {
            if (!comment.mark.isEmpty()) {
                // A second citation in the comment would be lost with it: the bracket stays
                // as written, and is named.
                left.append(
                    { markChars + QLatin1Char(']'), QStringLiteral("second:") + comment.mark });
                toOutside();
                recposClear();
                groupCounter = 0;
                return -1;
            }
            states.removeLast();
            current.endOffset = end;
            return 1;
        }
        return 0;
    case FileName:
        if (ch == '>' && !opaque) {
            // The name joins the list only with a mark recorded: an abandoned one never
            // makes the run look for a data file.
            fileName = fileNameChars;
            states.removeLast();
            nameClosed = true;
        } else if (!opaque) {
            fileNameChars += decode(QByteArray(1, char(ch)));
        }
        return 0;
    case Number:
        break;
    default:
        return 0;
    }

    if (!opaque) {
        if (previous == '#' && !previousOpaque) {
            if (ch == '#') {
                toOutside();
                return 4;
            }
            if (ch == '?') {
                current.recordNumber = -1;
                current.endOffset = end;
                toOutside();
                return 1;
            }
        }
        if (ch >= '0' && ch <= '9') {
            numberDigits += char(ch);
            lastDigitPosition = end;
            return 0;
        }
        if (ch == '#') {
            takeNumber();
            current.endOffset = lastDigitPosition;
            return 3;
        }
        if (ch == openBracket) {
            states.removeLast();
            takeNumber();
            if (states.last() == Outside) {
                current.endOffset = lastDigitPosition;
                return 2;
            }
            return 0;
        }
        // A "]" inside a field the mark does not hold whole is comment.
        if (ch == closeBracket && fieldDepths.size() == markFieldLevel) {
            const bool opened = states.size() >= 2 && states.at(states.size() - 2) == Bracket;
            takeNumber();
            toOutside();
            current.endOffset = opened ? end : lastDigitPosition;
            return 1;
        }
    }
    states.removeLast();
    takeNumber();
    if (states.last() != Outside)
        return 0;
    if (current.recordNumber > 0) {
        current.endOffset = lastDigitPosition;
        return 1;
    }
    recposClear();
    return 0;
}

void RichTextParse::record()
{
    current.groupIndex = groupCounter++;
    if (!fileName.isNull())
        current.fileIndex = setFileName(fileName);
    current.markText = markChars;
    marks.append(current);
    recposClear();
}

void RichTextParse::notePrevious(unsigned char ch)
{
    previous = ch;
    previousOpaque = opaque;
    previousCount = byteCount;
    for (int i = 0; i < byteCount; ++i)
        previousPositions[i] = bytePositions[i];
}

void RichTextParse::analyzeChar(unsigned char ch, int start, int end)
{
    // Paragraph, line, cell and other breaks end a number and a citation group, and a
    // bracketed mark never spans one.
    const bool lineBreak = !opaque && (ch == '\n' || ch == '\r');
    // Lines are counted by paragraphs, as the reader sees them ("\line" breaks a line
    // inside one).
    const bool paragraphEnd = !opaque && ch == '\n';
    const bool anyBreak = lineBreak || (!opaque && ch == '\t');
    if (!opaque)
        lastText = ch;
    if (anyBreak) {
        breakList += lineBreak ? '\n' : '\t';
        if (states.size() >= 2 && states.at(1) == Bracket) {
            leaveUnclosed();
            groupCounter = 0;
            notePrevious(ch);
            lineCount += paragraphEnd ? 1 : 0;
            return;
        }
    }
    if (states.last() == Outside) {
        checkCharacter(ch, start, end);
        notePrevious(ch);
        lineCount += paragraphEnd ? 1 : 0;
        return;
    }
    afterName = nameClosed;
    nameClosed = false;
    const int result = setCharacter(ch, end);
    // A break that ends a mark is no part of its text: the log keeps a mark on one line. A
    // character that begins the next mark is that mark's text only.
    if (result != -1 && result != 2 && result != 3 && !opaque && !anyBreak)
        markChars += decode(QByteArray(1, char(ch)));
    switch (result) {
    case 1:
        record();
        break;
    case 2:
        record();
        states.append(Bracket);
        current.startOffset = start;
        markChars = QString(QChar(ch));
        markLine = lineCount + 1;
        markNote = currentNote;
        markFieldLevel = int(fieldDepths.size());
        break;
    case 3:
        record();
        current.startOffset = start;
        markChars = QString(QChar(ch));
        lastDigitPosition = end;
        markLine = lineCount + 1;
        markNote = currentNote;
        markFieldLevel = int(fieldDepths.size());
        break;
    case 4:
        // Every byte of the first "#", so an escaped one goes whole.
        for (int i = 0; i < previousCount; ++i)
            deletions.append(previousPositions[i]);
        recposClear();
        break;
    default:
        break;
    }
    notePrevious(ch);
    if (anyBreak) {
        groupCounter = 0;
        lineCount += paragraphEnd ? 1 : 0;
    }
}

void RichTextParse::analyzePair(unsigned char lead, unsigned char trail)
{
    const char bytes[2] = { char(lead), char(trail) };
    analyzeWide(pageDecoder(pairPage())->toUnicode(bytes, 2));
}

void RichTextParse::analyzeWide(const QString& pair)
{
    // A double-byte character is one character that is no digit, no group character and
    // no mark character: it can never be a bracket, however its second byte reads.
    switch (states.last()) {
    case Outside:
        groupCounter = 0;
        break;
    case Bracket:
        if ((previous == openBracket || (previous == '>' && nameClosed)) && !previousOpaque) {
            leaveUnread(pair);
        } else {
            markChars += pair;
        }
        break;
    case FileName:
        fileNameChars += pair;
        markChars += pair;
        break;
    case Number:
        states.removeLast();
        takeNumber();
        if (states.last() != Outside) {
            markChars += pair;
            break;
        }
        // A top-level mark ends at its last digit, without the character.
        if (current.recordNumber > 0) {
            current.endOffset = lastDigitPosition;
            record();
        } else {
            recposClear();
        }
        groupCounter = 0;
        break;
    default:
        break;
    }
    previous = 0;
    previousOpaque = false;
    previousCount = 0;
    nameClosed = false;
    lastText = 'x';
}

// ---------------------------------------------------------------- notes and stories

bool RichTextParse::noteOrStory(const QByteArray& keyword)
{
    if (keyword == "footnote") {
        if (destination == NormalDestination)
            beginFrame(false, QString());
        return true;
    }
    // An endnote is a footnote group marked so; it has numbers of its own.
    if (keyword == "ftnalt") {
        if (!frames.isEmpty() && !frames.last().story && frames.last().depth == depth
            && currentNote > 0) {
            --footnoteCount;
            currentNote = -(++endnoteCount);
        }
        return true;
    }
    static const char* const headers[] = { "header", "headerl", "headerr", "headerf", "footer",
        "footerl", "footerr", "footerf", "annotation", "shptxt" };
    int which = -1;
    for (int i = 0; i < int(sizeof(headers) / sizeof(headers[0])); ++i) {
        if (keyword == headers[i])
            which = i;
    }
    if (which < 0)
        return false;
    // A comment's anchor in the middle of a number ends it, as an HTML comment does.
    if (which == 8 && destination == NormalDestination && states.last() == Number)
        fieldBoundary();
    if (destination != StoryDestination) {
        const char* place = which < 4 ? "header"
            : which < 8               ? "footer"
            : which == 8              ? "comment"
                                      : "text box";
        beginFrame(true, QString::fromLatin1(place));
        destination = StoryDestination;
    }
    return true;
}

RichTextParse::Automaton RichTextParse::takeAutomaton()
{
    flushLead();
    Automaton a;
    a.states = states;
    a.current = current;
    a.markChars = markChars;
    a.fileNameChars = fileNameChars;
    a.fileName = fileName;
    a.numberDigits = numberDigits;
    a.nameClosed = nameClosed;
    a.afterName = afterName;
    a.numberTaken = numberTaken;
    a.comment = comment;
    a.lastDigitPosition = lastDigitPosition;
    a.groupCounter = groupCounter;
    a.previous = previous;
    a.previousOpaque = previousOpaque;
    a.previousCount = previousCount;
    for (int i = 0; i < 4; ++i)
        a.previousPositions[i] = previousPositions[i];
    a.markLine = markLine;
    a.markFieldLevel = markFieldLevel;
    a.markNote = markNote;
    a.lineCount = lineCount;
    a.lastText = lastText;
    a.fieldDepths = fieldDepths;
    Automaton fresh;
    fresh.states = { Outside };
    putAutomaton(fresh);
    return a;
}

void RichTextParse::putAutomaton(const Automaton& a)
{
    states = a.states;
    current = a.current;
    markChars = a.markChars;
    fileNameChars = a.fileNameChars;
    fileName = a.fileName;
    numberDigits = a.numberDigits;
    nameClosed = a.nameClosed;
    afterName = a.afterName;
    numberTaken = a.numberTaken;
    comment = a.comment;
    lastDigitPosition = a.lastDigitPosition;
    groupCounter = a.groupCounter;
    previous = a.previous;
    previousOpaque = a.previousOpaque;
    previousCount = a.previousCount;
    for (int i = 0; i < 4; ++i)
        previousPositions[i] = a.previousPositions[i];
    markLine = a.markLine;
    markFieldLevel = a.markFieldLevel;
    markNote = a.markNote;
    lineCount = a.lineCount;
    lastText = a.lastText;
    fieldDepths = a.fieldDepths;
}

void RichTextParse::beginFrame(bool story, const QString& place)
{
    Frame frame;
    frame.depth = depth;
    frame.story = story;
    frame.place = place;
    frame.note = currentNote;
    frame.outer = takeAutomaton();
    frame.marksBefore = int(marks.size());
    frame.unclosedBefore = int(unclosed.size());
    frame.heldBefore = int(heldNote.size());
    frame.deletionsBefore = int(deletions.size());
    frame.breaksBefore = int(breakList.size());
    if (!story)
        currentNote = ++footnoteCount;
    frames.append(frame);
}

// The end of a note's or a story's text ends the mark being read, as the end of the text.
void RichTextParse::endText()
{
    flushLead();
    if (states.size() >= 2 && states.at(1) == Bracket) {
        leaveUnclosed();
    } else if (states.size() >= 2) {
        opaque = true;
        byteCount = 0;
        analyzeChar(0, readPosition - 1, readPosition - 1);
        opaque = false;
    }
    toOutside();
    recposClear();
}

void RichTextParse::endFrame()
{
    const Frame frame = frames.takeLast();
    const int heldNumber = currentNote;
    endText();
    if (frame.story) {
        // Named, not cited: the run leaves such text as it is.
        for (int i = frame.marksBefore; i < marks.size(); ++i)
            left.append({ marks.at(i).markText, frame.place });
        marks.resize(frame.marksBefore);
        unclosed.resize(frame.unclosedBefore);
        unclosedNote.resize(frame.unclosedBefore);
        heldNote.resize(frame.heldBefore);
        deletions.resize(frame.deletionsBefore);
        breakList.resize(frame.breaksBefore);
    }
    const bool held = marks.size() > frame.marksBefore;
    putAutomaton(frame.outer);
    currentNote = frame.note;
    if (!held)
        return;
    // A mark or a citation group never holds a note that is cited itself: the number ends
    // before it, a bracket around it is left as written and reported as holding the note.
    if (states.size() >= 2 && states.at(1) == Bracket) {
        if (markChars.size() > 1)
            heldNote.append({ markLine, heldNumber < 0 });
        toOutside();
        recposClear();
    } else if (states.size() >= 2 && states.last() == Number) {
        takeNumber();
        if (current.recordNumber > 0) {
            current.endOffset = lastDigitPosition;
            current.groupIndex = groupCounter++;
            if (!fileName.isNull())
                current.fileIndex = setFileName(fileName);
            current.markText = markChars;
            marks.insert(frame.marksBefore, current);
        }
    }
    toOutside();
    recposClear();
    groupCounter = 0;
}

QByteArray RichTextParse::escapeTrailSigns(const QByteArray& rtf, QTextCodec* codec)
{
    RichTextParse reader(QString(), rtf, codec);
    if (reader.parse() != Parsed || reader.trailSigns.isEmpty())
        return rtf;
    QByteArray escaped;
    escaped.reserve(rtf.size() + 8 * reader.trailSigns.size());
    int from = 0;
    for (const int trail : qAsConst(reader.trailSigns)) {
        escaped += rtf.mid(from, trail - 1 - from);
        for (int p = trail - 1; p <= trail; ++p)
            escaped += "\\'" + QByteArray::number(uchar(rtf.at(p)), 16).rightJustified(2, '0');
        from = trail + 1;
    }
    escaped += rtf.mid(from);
    return escaped;
}

bool RichTextParse::endsParagraph(const QByteArray& rtf, int offset)
{
    // The text up to the offset is read as it stands, its groups left open; the empty group
    // ends a control word that the offset cuts off ("\par" before the last brace).
    RichTextParse reader(QString(), rtf.left(qBound(0, offset, int(rtf.size()))) + "{}", nullptr);
    reader.initialize();
    reader.run(-1);
    reader.flushLead();
    return reader.lastText == 0 || reader.lastText == '\n' || reader.lastText == '\r';
}

// ---------------------------------------------------------------- braces of a range

QByteArray RichTextParse::bracesHeldNet(const QByteArray& rtf, int from, int to)
{
    if (from < 0 || to < from || to >= rtf.size())
        return QByteArray();
    RichTextParse reader(QString(), rtf, nullptr);
    reader.initialize();
    reader.structureOnly = true;
    reader.readPosition = from;
    reader.run(to);
    const int closes = -reader.lowestDepth;
    const int opens = reader.depth - reader.lowestDepth;
    return QByteArray(closes, '}') + QByteArray(opens, '{');
}

// ---------------------------------------------------------------- groups kept in a range

namespace
{
// The last byte of the control word or symbol whose backslash is at pos, binary data
// included, read as the reader reads it.
int controlEnd(const QByteArray& rtf, int pos)
{
    const int size = int(rtf.size());
    int q = pos + 1;
    if (q >= size || !isLetter(uchar(rtf.at(q))))
        return qMin(q, size - 1);
    const int wordStart = q;
    while (q < size && isLetter(uchar(rtf.at(q))))
        ++q;
    const bool binary = rtf.mid(wordStart, q - wordStart) == "bin";
    if (q < size && rtf.at(q) == '-')
        ++q;
    qint64 value = 0;
    int digits = 0;
    while (q < size && rtf.at(q) >= '0' && rtf.at(q) <= '9') {
        if (digits++ < RichTextParse::MaxParameterDigits)
            value = value <= (LLONG_MAX - 9) / 10 ? value * 10 + (rtf.at(q) - '0') : LLONG_MAX;
        ++q;
    }
    if (q < size && rtf.at(q) == ' ')
        ++q;
    if (binary && value > 0)
        q = int(qMin<qint64>(qint64(q) + value, size));
    return qMin(q, size) - 1;
}

// The "}" that closes the group opened at pos, -1 when there is none.
int groupClose(const QByteArray& rtf, int pos)
{
    int depth = 0;
    for (int q = pos; q < rtf.size(); ++q) {
        const char c = rtf.at(q);
        if (c == '\\')
            q = controlEnd(rtf, q);
        else if (c == '{')
            ++depth;
        else if (c == '}' && --depth == 0)
            return q;
    }
    return -1;
}

// Whether the group opened at pos is a destination or a footnote's anchor.
bool heldGroup(const QByteArray& rtf, int pos, int close)
{
    static const char* const words[] = { "footnote", "field", "annotation", "atnid", "atnauthor",
        "atndate", "atnref", "chftn", "comment", "object", "pict", "shp", "tc", "xe", "rxe", "txe",
        "bkmkstart", "bkmkend", "header", "footer", "info" };
    const QByteArray group = rtf.mid(pos, close - pos + 1);
    int q = 1;
    while (q < group.size() && (group.at(q) == '\r' || group.at(q) == '\n'))
        ++q;
    if (group.mid(q, 2) == "\\*")
        return true;
    // The control words that open the group, before its first text or inner group.
    for (int p = q; p < group.size(); ++p) {
        const char c = group.at(p);
        if (c == ' ' || c == '\r' || c == '\n')
            continue;
        if (c != '\\')
            break;
        int e = p + 1;
        while (e < group.size() && isLetter(uchar(group.at(e))))
            ++e;
        const QByteArray word = group.mid(p + 1, e - p - 1);
        for (const char* held : words) {
            if (word == held)
                return true;
        }
        // A deleted revision: "\deleted", not "\deleted0"; hidden text: "\v", not "\v0".
        if ((word == "deleted" || word == "v") && (e >= group.size() || group.at(e) != '0'))
            return true;
        p = controlEnd(group, p);
    }
    return false;
}
} // namespace

QByteArray RichTextParse::destinationsHeld(
    const QByteArray& rtf, int from, int to, const QVector<int>& markStarts)
{
    QByteArray kept;
    if (from < 0 || to < from || to >= rtf.size())
        return kept;
    for (int p = from; p <= to; ++p) {
        const char c = rtf.at(p);
        if (c == '\\') {
            p = controlEnd(rtf, p);
            continue;
        }
        if (c != '{')
            continue;
        const int close = groupClose(rtf, p);
        if (close < 0 || close > to)
            continue;
        // The starts are ascending: the first after p tells whether one lies inside.
        const auto next = std::upper_bound(markStarts.cbegin(), markStarts.cend(), p);
        const bool holdsMark = next != markStarts.cend() && *next < close;
        if (holdsMark || !heldGroup(rtf, p, close))
            continue;
        kept += rtf.mid(p, close - p + 1);
        p = close;
    }
    return kept;
}

// ---------------------------------------------------------------- state held by a range

namespace
{
// One group level met while walking a replaced range.
struct HeldLevel {
    QByteArray all; // formatting words and kept groups, in order
    QByteArray held; // the kept groups alone: they survive the level's end
    int unicodeSkip = 1;
    // Bytes of a deleted revision that is no group of its own, from its "\deleted" on, or of
    // a destination that begins inside the level, up to the level's end.
    bool capturing = false;
    bool destination = false;
    QByteArray capture;
};

void readWord(const QByteArray& rtf, int pos, QByteArray* word, bool* hasParam, qint64* param)
{
    const int size = int(rtf.size());
    int q = pos + 1;
    *hasParam = false;
    *param = 0;
    if (q >= size) {
        word->clear();
        return;
    }
    if (!isLetter(uchar(rtf.at(q)))) {
        *word = QByteArray(1, rtf.at(q));
        return;
    }
    const int start = q;
    while (q < size && isLetter(uchar(rtf.at(q))))
        ++q;
    *word = rtf.mid(start, q - start);
    if (q < size && rtf.at(q) == '-')
        ++q;
    int digits = 0;
    while (q < size && rtf.at(q) >= '0' && rtf.at(q) <= '9') {
        *hasParam = true;
        if (digits++ < RichTextParse::MaxParameterDigits)
            *param = *param <= (LLONG_MAX - 9) / 10 ? *param * 10 + (rtf.at(q) - '0') : LLONG_MAX;
        ++q;
    }
}

// Control words that stand for characters of the text: they are the marks' text, not their
// formatting.
bool textWord(const QByteArray& word)
{
    static const char* const words[] = { "par", "tab", "ldblquote", "rdblquote", "line", "cell",
        "nestcell", "row", "nestrow", "sect", "page", "column", "emdash", "endash", "bullet",
        "lquote", "rquote", "emspace", "enspace", "qmspace", "zwj", "zwnj", "zwbo", "zwnbo",
        "ltrmark", "rtlmark", "u", "bin" };
    for (const char* text : words) {
        if (word == text)
            return true;
    }
    return false;
}

// A capture that ends inside the range becomes a group of its own; a deleted revision still
// running at the range's end stays a run of its level, so the text after it is deleted too.
void endCapture(HeldLevel& level, bool atEnd = false)
{
    if (!level.capturing)
        return;
    level.capturing = false;
    const bool wrap = !atEnd || level.destination;
    level.destination = false;
    if (!wrap) {
        level.all += level.capture;
        level.capture.clear();
        return;
    }
    const QByteArray group = '{' + level.capture + '}';
    level.capture.clear();
    level.all += group;
    level.held += group;
}
} // namespace

bool RichTextParse::destinationWord(const QByteArray& word, bool starred)
{
    if (word.isEmpty() || !isLetter(uchar(word.at(0))))
        return false;
    if (word == "fldinst")
        return true;
    for (const Keyword& entry : keywords) {
        if (word == entry.keyword)
            return entry.kind == DestinationKind;
    }
    // An unknown word after "\*" skips its group.
    return starred;
}

QByteArray RichTextParse::heldAfter(
    const QByteArray& rtf, int from, int to, const QVector<int>& markStarts)
{
    if (from < 0 || to < from || to >= rtf.size())
        return QByteArray();
    QByteArray out; // groups kept inside, and the closing braces of, groups opened before
    QVector<HeldLevel> levels(1);
    // The code page and default font hold for the whole document, not for their group: the
    // last of each in the range is written whatever group it stood in.
    QByteArray documentPage;
    QByteArray documentFont;
    int fallback = 0; // characters left that stand in for a "\uN"
    bool afterStar = false;
    for (int p = from; p <= to; ++p) {
        const char c = rtf.at(p);
        if (c != '\\' && c != '\r' && c != '\n')
            afterStar = false;
        if (c == '{') {
            fallback = 0;
            HeldLevel& level = levels.last();
            const int close = groupClose(rtf, p);
            if (close >= 0 && close <= to) {
                const auto next = std::upper_bound(markStarts.cbegin(), markStarts.cend(), p);
                const bool holdsMark = next != markStarts.cend() && *next < close;
                if (level.capturing || (!holdsMark && heldGroup(rtf, p, close))) {
                    const QByteArray group = rtf.mid(p, close - p + 1);
                    if (level.capturing) {
                        level.capture += group;
                    } else {
                        level.all += group;
                        level.held += group;
                    }
                    p = close;
                    continue;
                }
            }
            HeldLevel inner;
            inner.unicodeSkip = level.unicodeSkip;
            // A group that opens inside a deleted revision and outlasts the range is deleted too.
            inner.capturing = level.capturing && !level.destination;
            if (inner.capturing)
                inner.capture = "\\deleted ";
            levels.append(inner);
            continue;
        }
        if (c == '}') {
            fallback = 0;
            endCapture(levels.last());
            if (levels.size() > 1) {
                const QByteArray held = levels.takeLast().held;
                levels.last().all += held;
                levels.last().held += held;
            } else {
                // A group opened before the range ends: only what it kept stays in it.
                out += levels.first().held + '}';
                levels.first() = HeldLevel();
            }
            continue;
        }
        HeldLevel& level = levels.last();
        if (c == '\r' || c == '\n') {
            // A line end may be what ends a captured control word.
            if (level.capturing)
                level.capture += c;
            continue;
        }
        if (c != '\\') {
            if (level.capturing)
                level.capture += c;
            else if (fallback > 0)
                --fallback;
            continue;
        }
        QByteArray word;
        bool hasParam = false;
        qint64 param = 0;
        readWord(rtf, p, &word, &hasParam, &param);
        const bool starred = afterStar;
        afterStar = word == "*";
        int e = qMin(controlEnd(rtf, p), to);
        if (word == "'") {
            // Its two hexadecimal digits, line ends between them skipped.
            int digits = 0;
            int q = e + 1;
            for (; q <= to && digits < 2; ++q) {
                const char h = rtf.at(q);
                if (hexDigitValue(uchar(h)) >= 0)
                    ++digits;
                else if (h != '\r' && h != '\n')
                    break;
            }
            e = q - 1;
        }
        const QByteArray bytes = rtf.mid(p, e - p + 1);
        p = e;
        const bool deletedOff = word == "deleted" && hasParam && param == 0;
        if (level.capturing && level.destination) {
            level.capture += bytes;
            continue;
        }
        // A destination that begins in the middle of a group runs to that group's end, which
        // is kept as a group of its own.
        if (!level.capturing && destinationWord(word, starred)) {
            level.capturing = true;
            level.destination = true;
            level.capture = (starred ? "\\*" : "") + bytes;
            continue;
        }
        if (level.capturing) {
            if (deletedOff || word == "plain") {
                endCapture(level);
                // It may end a revision the level inherited.
                level.all += deletedOff ? "\\deleted0" : "\\plain";
            } else {
                level.capture += bytes;
            }
            continue;
        }
        // The reader takes a revision's start or end for one even where it stands as a
        // Unicode character's fallback (whose count the range may not know): so does this.
        const bool revision = word == "deleted" || word == "plain";
        if (fallback > 0) {
            --fallback;
            if (!revision)
                continue;
        }
        if (word == "u" && hasParam) {
            fallback = level.unicodeSkip;
            continue;
        }
        if (word == "deleted" && !deletedOff) {
            level.capturing = true;
            level.capture = bytes;
            continue;
        }
        if (word.isEmpty() || !isLetter(uchar(word.at(0))) || textWord(word))
            continue;
        if (word == "uc" && hasParam)
            level.unicodeSkip = int(qMin<qint64>(param, 16));
        QByteArray kept = bytes;
        while (kept.endsWith(' '))
            kept.chop(1);
        if (word == "ansicpg" && hasParam)
            documentPage = kept;
        else if (word == "deff" && hasParam)
            documentFont = kept;
        else
            level.all += kept;
    }
    for (HeldLevel& level : levels)
        endCapture(level, true);
    QByteArray result = out + levels.first().all;
    for (int i = 1; i < levels.size(); ++i)
        result += '{' + levels.at(i).all;
    result += documentPage + documentFont;
    // A control word at the end gets the blank that ends it.
    if (!result.isEmpty()) {
        const char last = result.at(result.size() - 1);
        if (isLetter(uchar(last)) || (last >= '0' && last <= '9') || last == '-')
            result += ' ';
    }
    return result;
}
