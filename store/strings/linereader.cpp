#include "linereader.h"

#include "characters.h"

#include <QIODevice>
#include <QTextCodec>

#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace
{
// An unknown code reads as UTF-8.
QTextCodec* readerCodec(int code)
{
    QTextCodec* codec = codecForCode(code);
    return codec ? codec : QTextCodec::codecForName("UTF-8");
}

const QChar byteOrderMark(0xFEFF);

// True when the code decodes every ASCII byte to the same character (not UTF-16).
bool readsAsciiAsIs(int code)
{
    QByteArray ascii(128, Qt::Uninitialized);
    for (int i = 0; i < 128; ++i)
        ascii[i] = char(i);
    return readerCodec(code)->toUnicode(ascii) == QString::fromLatin1(ascii);
}

// Checks UTF-8 piece by piece; a sequence cut at a piece's end goes on in the next piece.
class Utf8Scan
{
public:
    // False as soon as the bytes cannot be UTF-8.
    bool add(const char* data, qint64 size)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(data);
        const auto* end = p + size;
        while (needed > 0 && p < end) {
            if ((*p & 0xC0) != 0x80)
                return false;
            if (!checkSecond(*p))
                return false;
            second = false;
            ++p;
            --needed;
        }
        while (p < end) {
            // Runs of ASCII go sixteen or eight bytes at a time, and a block that holds
            // another byte is left at that byte, not gone through one byte at a time.
#ifdef __SSE2__
            while (end - p >= 16) {
                const int high
                    = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
                if (high != 0) {
                    p += __builtin_ctz(unsigned(high));
                    break;
                }
                p += 16;
            }
#endif
            while (end - p >= 8) {
                quint64 word;
                std::memcpy(&word, p, 8);
                const quint64 high = word & 0x8080808080808080ULL;
                if (high) {
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
                    p += __builtin_ctzll(high) / 8;
#endif
                    break;
                }
                p += 8;
            }
            if (p == end)
                break;
            const unsigned char c = *p++;
            if (c < 0x80)
                continue;
            if (c < 0xC2 || c > 0xF4)
                return false;
            lead = c;
            needed = c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
            second = true;
            multiByte = true;
            while (needed > 0 && p < end) {
                if ((*p & 0xC0) != 0x80 || !checkSecond(*p))
                    return false;
                second = false;
                ++p;
                --needed;
            }
        }
        return true;
    }
    bool complete() const { return needed == 0; }
    bool sawMultiByte() const { return multiByte; }

private:
    // Overlong forms, surrogates and values past U+10FFFF show in the second byte.
    bool checkSecond(unsigned char c) const
    {
        if (!second)
            return true;
        if (lead == 0xE0)
            return c >= 0xA0;
        if (lead == 0xED)
            return c < 0xA0;
        if (lead == 0xF0)
            return c >= 0x90;
        if (lead == 0xF4)
            return c < 0x90;
        return true;
    }
    int needed = 0;
    unsigned char lead = 0;
    bool second = false;
    bool multiByte = false;
};
} // namespace

LineReader::LineReader(QIODevice* device, int code, int pieceSize)
    : device(device)
    , code(code)
    , pieceSize(qMax(1, pieceSize))
{
}

LineReader::LineReader(const QString* text)
    : text(text)
{
    started = true;
    deviceDone = true;
    if (text && text->startsWith(byteOrderMark))
        position = 1;
}

LineReader::~LineReader() = default;

void LineReader::start(const QByteArray& firstPiece)
{
    int mark = 0;
    QTextCodec* codec = codecForMark(firstPiece, &mark);
    usedCode = code;
    if (exactCode) {
        // A mark of the code's own family is read as one; any other is text of the code.
        const bool utf8Code = code == CodeUtf8 || code == CodeUtf8Bom;
        const bool utf16Code = code == CodeUtf16 || code == CodeUtf16Bom;
        if (!codec || !((mark == 3 && utf8Code) || (mark == 2 && utf16Code))) {
            codec = readerCodec(code);
            mark = 0;
        }
    } else if (codec) {
        usedCode = mark == 3 ? CodeUtf8Bom : CodeUtf16Bom;
    } else if (code != CodeUtf8 && code != CodeUtf8Bom) {
        const int found = scanUtf8(firstPiece);
        // Exports are UTF-8 more often than the code chosen for them says.
        if (found == Utf8)
            usedCode = CodeUtf8;
        // ASCII alone reads the same in the chosen code and in the faster UTF-8 decoder.
        const bool same = found == AsciiOnly && readsAsciiAsIs(code);
        codec = found == Utf8 || same ? QTextCodec::codecForName("UTF-8") : readerCodec(code);
    } else {
        codec = readerCodec(code);
    }
    decoder.reset(codec->makeDecoder(QTextCodec::IgnoreHeader));
    setAsIsTable(codec);
    decode(firstPiece.constData() + mark, firstPiece.size() - mark);
    if (buffer.startsWith(byteOrderMark))
        position = 1;
    started = true;
}

// The ASCII bytes a byte code's decoder reads as themselves (Shift-JIS reads a few control
// bytes as others), for the codes in which a byte below 0x80 never leaves the decoder in
// the middle of a sequence: Latin-1, Shift-JIS and EUC-JP (not a code that shifts, like
// ISO-2022-JP). UTF-16 has no such bytes; UTF-8 goes to its own decoder, which widens ASCII
// as fast as the fast path would.
void LineReader::setAsIsTable(QTextCodec* codec)
{
    enum { Latin1Mib = 4, ShiftJisMib = 17, EucJpMib = 18, Utf8Mib = 106 };
    const int mib = codec->mibEnum();
    // The text codec's UTF-8 decoder is this one: the same conversion, the same state, the
    // initial mark kept; but this one writes into the buffer instead of a string of its own.
    utf8 = mib == Utf8Mib;
    if (utf8)
        utf8Decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    fastPath = mib == Latin1Mib || mib == ShiftJisMib || mib == EucJpMib;
    otherCount = 0;
    if (!fastPath)
        return;
    QByteArray ascii(128, Qt::Uninitialized);
    for (int i = 0; i < 128; ++i)
        ascii[i] = char(i);
    const QString all = codec->toUnicode(ascii);
    for (int i = 0; i < 128; ++i) {
        // Byte by byte when the whole does not come out one character a byte.
        const QString one
            = all.size() == 128 ? QString(all.at(i)) : codec->toUnicode(ascii.mid(i, 1));
        asIs[i] = one.size() == 1 && one.at(0).unicode() == i;
        if (!asIs[i] && otherCount++ < int(sizeof(others)))
            others[otherCount - 1] = (unsigned char)i;
    }
    pending = false;
}

namespace
{
// Runs of bytes read as themselves shorter than this go to the decoder with the bytes
// around them: a decoder call costs more than it saves on a few bytes.
const int MinAsIsRun = 32;
} // namespace

// The end of the run of bytes from i that the decoder reads as themselves.
int LineReader::asIsEnd(const unsigned char* p, int i, int size) const
{
#ifdef __SSE2__
    // Sixteen bytes at a time while none is above 0x7F or one of the few others.
    if (otherCount <= int(sizeof(others))) {
        for (; i + 16 <= size; i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            int mask = _mm_movemask_epi8(bytes);
            for (int k = 0; k < otherCount; ++k)
                mask |= _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(char(others[k]))));
            if (mask != 0)
                return i + __builtin_ctz(unsigned(mask));
        }
    }
#endif
    while (i < size && p[i] < 0x80 && asIs[p[i]])
        ++i;
    return i;
}

namespace
{
// Where the bytes that wait for the next piece begin: a UTF-8 sequence the end cuts, and a
// cut one just before it, which the next byte would break (the decoder loses the byte that
// breaks a sequence it holds between two calls). A few such, not an endless run of leads.
qsizetype utf8WaitFrom(QByteArrayView bytes)
{
    qsizetype cut = bytes.size();
    while (bytes.size() - cut < 64) {
        qsizetype lead = -1;
        for (qsizetype at = cut - 1; at >= 0 && at >= cut - 3; --at) {
            const auto c = static_cast<unsigned char>(bytes[at]);
            if (c < 0x80)
                break;
            if (c >= 0xC0) {
                lead = at;
                break;
            }
        }
        if (lead < 0)
            return cut;
        const auto c = static_cast<unsigned char>(bytes[lead]);
        const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        if (length <= cut - lead)
            return cut;
        cut = lead;
    }
    return cut;
}
} // namespace

// Appends the decoded bytes to the buffer. Runs of ASCII that the decoder would read as
// themselves are widened without it, but only where the decoder holds no unfinished
// sequence: in Shift-JIS and EUC-JP (and Latin-1) a byte below 0x80 always ends whatever
// the decoder held, so a run may start after one given to the decoder, or at the start.
void LineReader::decode(const char* data, int size)
{
    if (!fastPath) {
        if (utf8) {
            // What the last piece left waiting stands before these bytes (see fill).
            const QByteArrayView bytes(data, size);
            const qsizetype cut = deviceDone ? bytes.size() : utf8WaitFrom(bytes);
            const QByteArrayView now = bytes.first(cut);
            const qsizetype end = buffer.size();
            buffer.resize(end + utf8Decoder.requiredSpace(now.size()));
            const QChar* last = utf8Decoder.appendToBuffer(buffer.data() + end, now);
            buffer.resize(last - buffer.constData());
            utf8Carry = bytes.sliced(cut).toByteArray();
            return;
        }
        decoded.resize(0);
        decoder->toUnicode(&decoded, data, size);
        buffer += decoded;
        return;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    int i = 0;
    while (i < size) {
        if (!pending) {
            const int end = asIsEnd(p, i, size);
            if (end == size || end - i >= MinAsIsRun) {
                buffer.append(QLatin1String(data + i, end - i));
                i = end;
                continue;
            }
        }
        // To the decoder up to where a long enough run starts after an ASCII byte.
        int k = i + 1;
        while (k < size) {
            if (p[k - 1] < 0x80 && p[k] < 0x80 && asIs[p[k]]) {
                const int end = asIsEnd(p, k, size);
                if (end == size || end - k >= MinAsIsRun)
                    break;
                k = end + 1;
            } else {
                ++k;
            }
        }
        k = qMin(k, size);
        decoded.resize(0);
        decoder->toUnicode(&decoded, data + i, k - i);
        buffer += decoded;
        pending = p[k - 1] >= 0x80;
        i = k;
    }
}

// Looks through the whole input when the device can go back, else through the first piece
// (which cannot show the rest to be ASCII).
int LineReader::scanUtf8(const QByteArray& firstPiece)
{
    Utf8Scan scan;
    if (!scan.add(firstPiece.constData(), firstPiece.size()))
        return NotUtf8;
    bool valid = true;
    if (!device->atEnd() && allowed(1) > 0) {
        if (device->isSequential())
            return scan.sawMultiByte() ? Utf8 : NotUtf8;
        const qint64 resume = device->pos();
        QByteArray block(1 << 16, Qt::Uninitialized);
        for (;;) {
            const qint64 got = device->read(block.data(), allowed(block.size()));
            if (got <= 0)
                break;
            if (!scan.add(block.constData(), got)) {
                valid = false;
                break;
            }
        }
        device->seek(resume);
    }
    if (!valid || !scan.complete())
        return NotUtf8;
    return scan.sawMultiByte() ? Utf8 : AsciiOnly;
}

qint64 LineReader::allowed(qint64 size) const
{
    if (byteEnd < 0 || !device)
        return size;
    return qBound(qint64(0), byteEnd - device->pos(), size);
}

int LineReader::codeUsed()
{
    if (text)
        return -1;
    if (!started)
        fill();
    return usedCode < 0 ? code : usedCode;
}

// Appends the next decoded piece; false when the device has nothing more.
bool LineReader::fill()
{
    if (deviceDone || !device)
        return false;
    if (!started) {
        QByteArray first;
        // The mark needs up to three bytes; a device may hand out fewer at a time.
        while (first.size() < 3) {
            const QByteArray more = device->read(allowed(qMax(pieceSize, 3) - first.size()));
            if (afterPiece)
                afterPiece();
            if (more.isEmpty())
                break;
            first += more;
        }
        if (first.isEmpty()) {
            deviceDone = true;
            started = true;
            return false;
        }
        start(first);
        return true;
    }
    // The piece and its decoded text keep their storage from fill to fill: freeing a
    // block this size each time makes the allocator hand memory back to the system and
    // take it again, which costs more than the decoding.
    // UTF-8 bytes left waiting by the last piece go first.
    const int carried = int(utf8Carry.size());
    piece.resize(carried + pieceSize);
    if (carried > 0)
        std::memcpy(piece.data(), utf8Carry.constData(), size_t(carried));
    utf8Carry.clear();
    const qint64 got = device->read(piece.data() + carried, allowed(pieceSize));
    if (afterPiece)
        afterPiece();
    if (got <= 0) {
        deviceDone = true;
        // A sequence cut by the end goes to the decoder as it always did.
        if (carried > 0)
            decode(piece.constData(), carried);
        return false;
    }
    // Positions move only when something is added.
    if (position > 0 && position >= buffer.size() / 2) {
        buffer.remove(0, position);
        position = 0;
    }
    decode(piece.constData(), carried + int(got));
    return true;
}

namespace
{
int lineEnd(const QString& s, int from)
{
    const QChar* data = s.constData();
    int i = from;
#ifdef __SSE2__
    // Eight units at a time while none of them is LF or CR.
    const __m128i lf = _mm_set1_epi16('\n');
    const __m128i cr = _mm_set1_epi16('\r');
    for (; i + 8 <= s.size(); i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i ends = _mm_or_si128(_mm_cmpeq_epi16(units, lf), _mm_cmpeq_epi16(units, cr));
        const int mask = _mm_movemask_epi8(ends);
        if (mask != 0)
            return i + __builtin_ctz(unsigned(mask)) / 2;
    }
#endif
    for (; i < s.size(); ++i) {
        if (data[i] == QLatin1Char('\n') || data[i] == QLatin1Char('\r'))
            return i;
    }
    return -1;
}

// A CR and an LF side by side, in either order, end one line: CRLF, and LF CR as some
// exports write it. The second is taken only right after the first ended a line.
bool pairsWith(QChar end, QChar next)
{
    return (end == QLatin1Char('\r') && next == QLatin1Char('\n'))
        || (end == QLatin1Char('\n') && next == QLatin1Char('\r'));
}

// Sets line to count units from s at from, in the line's own storage when it has room:
// most lines then cost no allocation.
void assignPart(QString* line, const QString& s, int from, int count)
{
    if (line->isDetached() && line->capacity() >= count) {
        line->resize(count);
        std::memcpy(line->data(), s.constData() + from, size_t(count) * sizeof(QChar));
    } else {
        *line = s.mid(from, count);
    }
}
} // namespace

bool LineReader::readLine(QString* line)
{
    if (holding) {
        holding = false;
        *line = std::move(held);
        held = QString();
        lastEmpty = line->isEmpty();
        return true;
    }
    if (!readOneLine(line))
        return false;
    // A mark at the start of a line is where a part joined on begins ("cat a.txt b.txt" of
    // exports that each start with one): never a letter of its first tag. The part begins
    // after an empty line, as a record of the part before ends at one.
    if (!line->isEmpty() && line->at(0) == byteOrderMark) {
        qsizetype marks = 0;
        while (marks < line->size() && line->at(marks) == byteOrderMark)
            ++marks;
        line->remove(0, marks);
        partStarted = true;
        if (linesGiven > 0 && !lastEmpty) {
            held = std::move(*line);
            holding = true;
            *line = QLatin1String("");
            lastEmpty = true;
            ++linesGiven;
            return true;
        }
    }
    lastEmpty = line->isEmpty();
    ++linesGiven;
    return true;
}

bool LineReader::readOneLine(QString* line)
{
    if (text) {
        if (position >= text->size()) {
            *line = QString();
            return false;
        }
        const int end = lineEnd(*text, position);
        const int stop = end < 0 ? text->size() : end;
        *line = text->mid(position, stop - position);
        position = stop + 1;
        if (end >= 0 && position < text->size() && pairsWith(text->at(end), text->at(position)))
            ++position;
        return true;
    }
    if (!started)
        fill();
    QString head;
    bool overlong = false;
    int scan = position;
    for (;;) {
        const int end = lineEnd(buffer, scan);
        if (end >= 0) {
            if (end + 1 == buffer.size()) {
                // A CR or LF at the end of a piece may be the first half of a CRLF or LF CR.
                const int offset = end - position;
                if (fill()) {
                    scan = position + offset;
                    continue;
                }
            }
            if (overlong)
                *line = head;
            else
                assignPart(line, buffer, position, qMin(end - position, int(MaxLineLength)));
            position = end + 1;
            if (position < buffer.size() && pairsWith(buffer.at(end), buffer.at(position)))
                ++position;
            return true;
        }
        if (!overlong && buffer.size() - position > MaxLineLength) {
            head = buffer.mid(position, MaxLineLength);
            overlong = true;
        }
        if (overlong)
            position = buffer.size(); // the rest of an overlong line is dropped
        const int offset = buffer.size() - position;
        if (!fill())
            break;
        scan = position + offset;
    }
    // End of input: what is left is the last line.
    if (overlong) {
        *line = head;
        return true;
    }
    if (position >= buffer.size()) {
        *line = QString();
        return false;
    }
    *line = buffer.mid(position);
    position = buffer.size();
    return true;
}

bool LineReader::atEnd()
{
    if (holding)
        return false;
    const QString& s = text ? *text : buffer;
    if (position < s.size())
        return false;
    if (text)
        return true;
    while (position >= buffer.size()) {
        if (!fill())
            return true;
    }
    return false;
}
