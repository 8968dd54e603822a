#include "linereader.h"

#include "characters.h"

#include <QIODevice>
#include <QTextCodec>

#include <array>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace
{

enum Family { Latin1Bytes, Utf8Bytes, ShiftJisBytes, EucJpBytes, Utf16Le, Utf16Be };

// What a character of a Japanese code is, as its decoder reads it. Foreign: an ideograph,
// a half-width katakana or a private-use character, which is what the byte of an accented
// Latin letter and the letter after it make in these codes.
enum CharClass : unsigned char { Invalid = 0, Other = 1, Foreign = 2 };

bool isForeign(ushort u)
{
    return (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF)
        || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF61 && u <= 0xFF9F)
        || (u >= 0xE000 && u <= 0xF8FF);
}

bool isAsciiLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A letter of ISO 8859-1, or one of the letters Windows-1252 adds in 0x80 to 0x9F.
bool isLatinLetter(unsigned char c)
{
    if (c >= 0xC0)
        return c != 0xD7 && c != 0xF7;
    return c == 0x8A || c == 0x8C || c == 0x8E || c == 0x9A || c == 0x9C || c == 0x9E
        || c == 0x9F;
}

// The decoder's reading of each character of a Japanese code, asked once per process:
// a byte-level pass then knows what the decoder would make of the file without it.
struct CodeTable {
    std::array<unsigned char, 256> single {}; // a byte that is a character alone
    std::vector<unsigned char> pair = std::vector<unsigned char>(65536); // lead << 8 | trail
    std::vector<unsigned char> triple; // EUC-JP 0x8F, then two bytes of 0xA1 to 0xFE
};

unsigned char classOf(QTextCodec* codec, QByteArray bytes)
{
    // A blank after it shows a character the decoder would wait on.
    bytes += ' ';
    const QString text = codec->toUnicode(bytes);
    if (text.size() != 2 || text.at(1) != QLatin1Char(' ')
        || text.at(0) == QChar(QChar::ReplacementCharacter) || text.at(0) == QChar(0x1A))
        return Invalid;
    return isForeign(text.at(0).unicode()) ? Foreign : Other;
}

QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int value : values)
        bytes += char(value);
    return bytes;
}

bool isShiftJisLead(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

bool isShiftJisTrail(unsigned char c)
{
    return c >= 0x40 && c <= 0xFC && c != 0x7F;
}

const CodeTable& shiftJisTable()
{
    static const CodeTable table = [] {
        CodeTable t;
        QTextCodec* codec = codecForCode(CodeShiftJis);
        for (int c = 0x80; c < 0x100; ++c) {
            if (!isShiftJisLead((unsigned char)c))
                t.single[size_t(c)] = classOf(codec, QByteArray(1, char(c)));
        }
        for (int lead = 0x81; lead < 0x100; ++lead) {
            if (!isShiftJisLead((unsigned char)lead))
                continue;
            for (int trail = 0x40; trail < 0x100; ++trail) {
                if (isShiftJisTrail((unsigned char)trail))
                    t.pair[size_t(lead << 8 | trail)]
                        = classOf(codec, bytesOf({ lead, trail }));
            }
        }
        return t;
    }();
    return table;
}

const CodeTable& eucJpTable()
{
    static const CodeTable table = [] {
        CodeTable t;
        QTextCodec* codec = codecForCode(CodeEucJp);
        for (int c = 0x80; c < 0xA1; ++c) {
            if (c != 0x8E && c != 0x8F)
                t.single[size_t(c)] = classOf(codec, QByteArray(1, char(c)));
        }
        for (int trail = 0xA1; trail <= 0xDF; ++trail)
            t.pair[size_t(0x8E << 8 | trail)] = classOf(codec, bytesOf({ 0x8E, trail }));
        for (int lead = 0xA1; lead <= 0xFE; ++lead) {
            for (int trail = 0xA1; trail <= 0xFE; ++trail)
                t.pair[size_t(lead << 8 | trail)]
                    = classOf(codec, bytesOf({ lead, trail }));
        }
        t.triple.resize(94 * 94);
        for (int second = 0xA1; second <= 0xFE; ++second) {
            for (int third = 0xA1; third <= 0xFE; ++third)
                t.triple[size_t((second - 0xA1) * 94 + third - 0xA1)]
                    = classOf(codec, bytesOf({ 0x8F, second, third }));
        }
        return t;
    }();
    return table;
}

// The length of the whole, valid UTF-8 character at p (lead byte 0x80 or above), or 0 where
// it is not one or the bytes end inside it.
int utf8Length(const unsigned char* p, qint64 size)
{
    const unsigned char c = p[0];
    if (c < 0xC2 || c > 0xF4)
        return 0;
    const int length = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (size < length)
        return 0;
    const unsigned char second = p[1];
    const unsigned char low = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
    if (second < low || second > high)
        return 0;
    for (int k = 2; k < length; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

// One pass over a file's bytes in one code: where they stop being its text, NUL bytes
// inside the text and after it, a character cut by the end, and characters that a Latin
// file read in a Japanese code turns its accented letters into.
class ByteScan
{
public:
    explicit ByteScan(Family family)
        : family(family)
    {
        if (family == ShiftJisBytes)
            table = &shiftJisTable();
        else if (family == EucJpBytes)
            table = &eucJpTable();
    }

    // Passes plain ASCII (no NUL) from j on, counting its line ends: most of an export,
    // passed at memory speed. Returns where the run ends.
    static qint64 asciiRun(const unsigned char* p, qint64 j, qint64 size, qint64* lines)
    {
#ifdef __SSE2__
        // Thirty-two bytes at a time while none is NUL or above 127.
        const __m128i lineEnd = _mm_set1_epi8('\n');
        const __m128i zero = _mm_setzero_si128();
        // Line ends summed in two 64-bit lanes (no popcount instruction is assumed).
        __m128i ends = zero;
        while (j + 32 <= size) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j + 16));
            const __m128i nul = _mm_or_si128(_mm_cmpeq_epi8(a, zero), _mm_cmpeq_epi8(b, zero));
            if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), nul)) != 0)
                break;
            const __m128i both
                = _mm_add_epi8(_mm_cmpeq_epi8(a, lineEnd), _mm_cmpeq_epi8(b, lineEnd));
            ends = _mm_add_epi64(ends, _mm_sad_epu8(_mm_sub_epi8(zero, both), zero));
            j += 32;
        }
        *lines += _mm_cvtsi128_si64(ends) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(ends, ends));
#endif
        // Eight bytes at a time while none is NUL or above 127.
        constexpr quint64 High = 0x8080808080808080ull;
        constexpr quint64 Low = 0x7F7F7F7F7F7F7F7Full;
        while (j + 8 <= size) {
            quint64 w;
            std::memcpy(&w, p + j, 8);
            const quint64 nul = ~(((w & Low) + Low) | w) & High;
            if ((w & High) || nul)
                break;
            const quint64 x = w ^ 0x0A0A0A0A0A0A0A0Aull;
            // One bit at the top of each line end's byte: summed by a multiply.
            const quint64 ends = (~(((x & Low) + Low) | x) & High) >> 7;
            *lines += qint64((ends * 0x0101010101010101ull) >> 56);
            j += 8;
        }
        while (j < size && unsigned(p[j]) - 1u < 0x7Fu) {
            *lines += p[j] == '\n';
            ++j;
        }
        return j;
    }

    void feed(const unsigned char* p, qint64 size, qint64 base)
    {
        if (family == Utf16Le || family == Utf16Be) {
            feedUnits(p, size, base);
            return;
        }
        qint64 i = 0;
        while (i < size) {
            // A run of plain ASCII (no NUL) with nothing pending changes only the line count
            // and the letter before: most of an export, passed at memory speed.
            if (need == 0 && nulStart < 0 && !foreignWaiting && !wantBadNext) {
                qint64 lines = 0;
                qint64 j = asciiRun(p, i, size, &lines);
                // A whole, valid UTF-8 character inside the block is one more non-ASCII
                // character and nothing else: the run goes on after it.
                unsigned char lastLead = 0;
                while (family == Utf8Bytes && j < size) {
                    const int length = utf8Length(p + j, size - j);
                    if (length == 0)
                        break;
                    ++nonAscii;
                    lastLead = p[j];
                    j = asciiRun(p, j + length, size, &lines);
                }
                if (j > i) {
                    line += lines;
                    // After a character, the last byte is its first, as the byte pass keeps it.
                    const bool endsInCharacter = lastLead != 0 && p[j - 1] >= 0x80;
                    last = endsInCharacter ? lastLead : p[j - 1];
                    prevLetter = isAsciiLetter(last);
                    i = j;
                    continue;
                }
            }
            byte(p[i], base + i);
            ++i;
        }
    }

    void finish(qint64 end)
    {
        if (foreignWaiting)
            settleForeign(false);
        if (family == Utf16Le || family == Utf16Be) {
            // A last odd zero byte belongs to the padding before it; any other odd byte or
            // a high surrogate at the end is half a character.
            if (oddByte && lastOdd == 0 && nulStart >= 0) {
            } else if (highWaiting) {
                cutAt = highAt;
            } else if (oddByte) {
                cutAt = end - 1;
            }
        } else if (need > 0) {
            cutAt = seqStart;
        }
        if (nulStart >= 0) {
            textEnd = nulStart;
            if (brokenBeforeNul >= 0)
                cutAt = brokenBeforeNul;
        }
        if (cutAt >= 0)
            textEnd = cutAt;
    }

    Family family;
    const CodeTable* table = nullptr;
    int badSpots = 0;
    qint64 firstBad = -1;
    qint64 firstBadLine = 0;
    bool firstBadNul = false;
    unsigned char badByte = 0;
    unsigned char badPrev = 0;
    unsigned char badNext = 0;
    qint64 nonAscii = 0;
    qint64 suspects = 0;
    qint64 firstSuspect = -1;
    qint64 firstSuspectLine = 0;
    qint64 cutAt = -1;
    qint64 textEnd = -1;

private:
    void bad(qint64 at, qint64 atLine, bool nul, unsigned char value, unsigned char before)
    {
        ++badSpots;
        if (firstBad >= 0)
            return;
        firstBad = at;
        firstBadLine = atLine;
        firstBadNul = nul;
        badByte = value;
        badPrev = before;
        wantBadNext = true;
    }

    void suspect(qint64 at, qint64 atLine)
    {
        if (suspects++ == 0) {
            firstSuspect = at;
            firstSuspectLine = atLine;
        }
    }

    // A foreign character waits for the byte after it: between Latin letters it is one
    // that a Latin file's accented letter made.
    void settleForeign(bool letterAfter)
    {
        foreignWaiting = false;
        if ((letterAfter && (foreignPrevLetter || foreignSingle))
            || (foreignSingle && foreignPrevLetter))
            suspect(foreignAt, foreignLine);
    }

    void complete(unsigned char cls, qint64 at, bool single, unsigned char trail)
    {
        ++nonAscii;
        if (cls == Foreign) {
            if (!single && isAsciiLetter(trail)) {
                if (prevLetter)
                    suspect(at, line);
            } else {
                foreignWaiting = true;
                foreignAt = at;
                foreignLine = line;
                foreignPrevLetter = prevLetter;
                foreignSingle = single;
            }
        }
        prevLetter = false;
    }

    bool continues(unsigned char c) const
    {
        switch (family) {
        case Utf8Bytes:
            if ((c & 0xC0) != 0x80)
                return false;
            if (have != 1)
                return true;
            if (seq[0] == 0xE0)
                return c >= 0xA0;
            if (seq[0] == 0xED)
                return c < 0xA0;
            if (seq[0] == 0xF0)
                return c >= 0x90;
            if (seq[0] == 0xF4)
                return c < 0x90;
            return true;
        case ShiftJisBytes:
            return isShiftJisTrail(c);
        case EucJpBytes:
            return seq[0] == 0x8E ? c >= 0xA1 && c <= 0xDF : c >= 0xA1 && c <= 0xFE;
        default:
            return false;
        }
    }

    void sequenceDone()
    {
        need = 0;
        unsigned char cls = Other;
        if (family == ShiftJisBytes || (family == EucJpBytes && have == 2))
            cls = table->pair[size_t(seq[0] << 8 | seq[1])];
        else if (family == EucJpBytes)
            cls = table->triple[size_t((seq[1] - 0xA1) * 94 + seq[2] - 0xA1)];
        if (cls == Invalid) {
            bad(seqStart, line, false, seq[0], beforeSeq);
            prevLetter = false;
            return;
        }
        complete(cls, seqStart, false, seq[have - 1]);
    }

    void byte(unsigned char c, qint64 at)
    {
        if (wantBadNext && at > firstBad) {
            badNext = c;
            wantBadNext = false;
        }
        if (need > 0) {
            if (continues(c)) {
                seq[have++] = c;
                if (--need == 0)
                    sequenceDone();
                return;
            }
            need = 0;
            // A sequence a NUL breaks may be one the end cut, before NUL padding.
            if (c == 0 && brokenBeforeNul < 0 && nulStart < 0) {
                brokenBeforeNul = seqStart;
                brokenLine = line;
                brokenByte = seq[0];
                brokenPrev = beforeSeq;
            } else {
                bad(seqStart, line, false, seq[0], beforeSeq);
                if (firstBad == seqStart && wantBadNext) {
                    badNext = c;
                    wantBadNext = false;
                }
            }
        }
        if (c == 0) {
            if (nulStart < 0) {
                nulStart = at;
                nulLine = line;
            }
            prevLetter = false;
            last = c;
            return;
        }
        if (nulStart >= 0) {
            // Text after NUL bytes: they were inside it.
            if (brokenBeforeNul >= 0)
                bad(brokenBeforeNul, brokenLine, false, brokenByte, brokenPrev);
            bad(nulStart, nulLine, true, 0, 0);
            if (wantBadNext && firstBad == nulStart) {
                badNext = c;
                wantBadNext = false;
            }
            nulStart = -1;
            brokenBeforeNul = -1;
        }
        if (foreignWaiting)
            settleForeign(isAsciiLetter(c));
        if (c < 0x80) {
            if (c == '\n')
                ++line;
            prevLetter = isAsciiLetter(c);
            last = c;
            return;
        }
        const unsigned char before = last;
        last = c;
        switch (family) {
        case Latin1Bytes:
            ++nonAscii;
            prevLetter = false;
            return;
        case Utf8Bytes:
            if (c >= 0xC2 && c <= 0xF4) {
                start(c, at, before, c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3);
                return;
            }
            break;
        case ShiftJisBytes:
            if (isShiftJisLead(c)) {
                start(c, at, before, 1);
                return;
            }
            if (table->single[c] != Invalid) {
                complete(table->single[c], at, true, 0);
                return;
            }
            break;
        case EucJpBytes:
            if (c >= 0xA1 && c <= 0xFE) {
                start(c, at, before, 1);
                return;
            }
            if (c == 0x8E || c == 0x8F) {
                start(c, at, before, c == 0x8E ? 1 : 2);
                return;
            }
            if (table->single[c] != Invalid) {
                complete(table->single[c], at, true, 0);
                return;
            }
            break;
        default:
            break;
        }
        bad(at, line, false, c, before);
        prevLetter = false;
    }

    void start(unsigned char c, qint64 at, unsigned char before, int more)
    {
        seq[0] = c;
        have = 1;
        need = more;
        seqStart = at;
        beforeSeq = before;
        // prevLetter stays as the byte before the sequence left it.
    }

    void feedUnits(const unsigned char* p, qint64 size, qint64 base)
    {
        qint64 i = 0;
        if (oddByte && size > 0) {
            unit(join(lastOdd, p[0]), base - 1);
            oddByte = false;
            i = 1;
        }
        for (; i + 1 < size; i += 2)
            unit(join(p[i], p[i + 1]), base + i);
        if (i < size) {
            oddByte = true;
            lastOdd = p[i];
        }
    }

    ushort join(unsigned char a, unsigned char b) const
    {
        return family == Utf16Le ? ushort(a | b << 8) : ushort(a << 8 | b);
    }

    void unit(ushort u, qint64 at)
    {
        if (highWaiting) {
            highWaiting = false;
            if (u >= 0xDC00 && u <= 0xDFFF) {
                ++nonAscii;
                return;
            }
            if (u == 0 && brokenBeforeNul < 0 && nulStart < 0) {
                brokenBeforeNul = highAt;
                brokenLine = line;
            } else {
                bad(highAt, line, false, 0, 0);
            }
        }
        if (u == 0) {
            if (nulStart < 0) {
                nulStart = at;
                nulLine = line;
            }
            return;
        }
        if (nulStart >= 0) {
            if (brokenBeforeNul >= 0)
                bad(brokenBeforeNul, brokenLine, false, 0, 0);
            bad(nulStart, nulLine, true, 0, 0);
            nulStart = -1;
            brokenBeforeNul = -1;
        }
        if (u >= 0xD800 && u <= 0xDBFF) {
            highWaiting = true;
            highAt = at;
            return;
        }
        if (u >= 0xDC00 && u <= 0xDFFF) {
            bad(at, line, false, 0, 0);
            return;
        }
        if (u == '\n')
            ++line;
        else if (u >= 0x80)
            ++nonAscii;
    }

    qint64 line = 1;
    bool prevLetter = false;
    unsigned char last = 0;
    unsigned char seq[4] = {};
    int have = 0;
    int need = 0;
    qint64 seqStart = 0;
    unsigned char beforeSeq = 0;
    bool wantBadNext = false;
    bool foreignWaiting = false;
    qint64 foreignAt = 0;
    qint64 foreignLine = 0;
    bool foreignPrevLetter = false;
    bool foreignSingle = false;
    qint64 nulStart = -1;
    qint64 nulLine = 0;
    qint64 brokenBeforeNul = -1;
    qint64 brokenLine = 0;
    unsigned char brokenByte = 0;
    unsigned char brokenPrev = 0;
    bool oddByte = false;
    unsigned char lastOdd = 0;
    bool highWaiting = false;
    qint64 highAt = 0;
};

Family familyOf(int code, int mark, const QByteArray& head)
{
    if (mark == 2)
        return head.startsWith("\xFE\xFF") ? Utf16Be : Utf16Le;
    switch (code) {
    case CodeShiftJis:
        return ShiftJisBytes;
    case CodeUtf8:
    case CodeUtf8Bom:
        return Utf8Bytes;
    case CodeUtf16:
    case CodeUtf16Bom:
        return Utf16Le;
    case CodeEucJp:
        return EucJpBytes;
    default:
        return Latin1Bytes;
    }
}

// Runs the scans over the device's bytes from from on, in large blocks.
void scanDevice(QIODevice* device, qint64 from, const std::vector<ByteScan*>& scans)
{
    device->seek(from);
    QByteArray block(1 << 20, Qt::Uninitialized);
    qint64 at = from;
    for (;;) {
        const qint64 got = device->read(block.data(), block.size());
        if (got <= 0)
            break;
        for (ByteScan* scan : scans)
            scan->feed(reinterpret_cast<const unsigned char*>(block.constData()), got, at);
        at += got;
    }
    for (ByteScan* scan : scans)
        scan->finish(at);
}

// Valid UTF-8 that holds a multi-byte character is read as UTF-8 whatever the chosen code;
// so is UTF-8 that a stray byte or a cut last character spoils.
bool readsAsUtf8(const ByteScan& utf8)
{
    return utf8.nonAscii > 0 && utf8.badSpots <= 1;
}

// Runs the chosen code's scan and the UTF-8 one over the device's bytes from from on. The
// chosen code's reading counts only where UTF-8 does not read the file: while UTF-8 does,
// its scan waits, and it catches up over the bytes it missed once UTF-8 stops reading it.
void scanWithUtf8(QIODevice* device, qint64 from, ByteScan& chosen, ByteScan& utf8)
{
    device->seek(from);
    QByteArray block(1 << 20, Qt::Uninitialized);
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.constData());
    qint64 at = from;
    qint64 chosenAt = from;
    for (;;) {
        const qint64 got = device->read(block.data(), block.size());
        if (got <= 0)
            break;
        utf8.feed(bytes, got, at);
        if (!readsAsUtf8(utf8)) {
            // A device that cannot go back and forth ends the look here, as a failed read
            // does.
            if (chosenAt < at) {
                QByteArray missed(block.size(), Qt::Uninitialized);
                const auto* missedBytes
                    = reinterpret_cast<const unsigned char*>(missed.constData());
                if (!device->seek(chosenAt))
                    break;
                while (chosenAt < at) {
                    const qint64 n
                        = device->read(missed.data(), qMin<qint64>(missed.size(), at - chosenAt));
                    if (n <= 0)
                        break;
                    chosen.feed(missedBytes, n, chosenAt);
                    chosenAt += n;
                }
                if (chosenAt < at || !device->seek(at + got))
                    break;
            }
            chosen.feed(bytes, got, at);
            chosenAt = at + got;
        }
        at += got;
    }
    utf8.finish(at);
    chosen.finish(chosenAt);
}

bool garbled(const ByteScan& scan)
{
    return scan.suspects > 0 && scan.suspects * 3 >= scan.nonAscii;
}

// A code whose reading of the whole file is clean, not garbled and not plain ASCII.
bool readsAsLetters(const ByteScan& scan)
{
    return scan.badSpots == 0 && scan.cutAt < 0 && !garbled(scan) && scan.nonAscii > 0;
}

// A few words around offset on its line, read in code.
QString wordsAround(QIODevice* device, qint64 start, qint64 offset, int code)
{
    const qint64 from = qMax(start, offset - 24);
    device->seek(from);
    QByteArray bytes = device->read(offset - from + 24);
    qsizetype at = qsizetype(offset - from);
    const qsizetype lineStart = bytes.lastIndexOf('\n', at) + 1;
    qsizetype lineEnd = bytes.indexOf('\n', at);
    if (lineEnd < 0)
        lineEnd = bytes.size();
    bytes = bytes.mid(lineStart, lineEnd - lineStart);
    at -= lineStart;
    // Begin after a blank or sign before it, where no character of a Japanese code is cut.
    qsizetype begin = 0;
    for (qsizetype i = at - 1; i >= 0; --i) {
        if ((unsigned char)bytes.at(i) < 0x40) {
            begin = i + 1;
            break;
        }
    }
    qsizetype end = bytes.size();
    for (qsizetype i = at + 2; i < bytes.size(); ++i) {
        const auto c = (unsigned char)bytes.at(i);
        if (c == ' ' || c == '\t' || c == '\r') {
            end = i;
            break;
        }
    }
    QTextCodec* codec = codecForCode(code);
    if (!codec)
        codec = QTextCodec::codecForName("UTF-8");
    return codec->toUnicode(bytes.mid(begin, end - begin)).trimmed();
}

} // namespace

LineReader::CodeCheck LineReader::checkCode(QIODevice* device, int code)
{
    CodeCheck check;
    check.code = code;
    if (!device || device->isSequential() || !device->isReadable())
        return check;
    const qint64 start = device->pos();
    const QByteArray head = device->peek(4);
    int mark = 0;
    codecForMark(head, &mark);
    int used = code;
    if (mark == 3)
        used = CodeUtf8Bom;
    else if (mark == 2)
        used = CodeUtf16Bom;
    else if (code == CodeUtf16Bom)
        used = CodeUtf16;
    ByteScan primary(familyOf(used, mark, head));
    // Exports are UTF-8 more often than the code chosen for them says.
    std::unique_ptr<ByteScan> utf8;
    if (mark == 0 && primary.family != Utf8Bytes && primary.family != Utf16Le) {
        utf8 = std::make_unique<ByteScan>(Utf8Bytes);
        scanWithUtf8(device, start + mark, primary, *utf8);
    } else {
        scanDevice(device, start + mark, { &primary });
    }
    const ByteScan* found = &primary;
    if (utf8 && readsAsUtf8(*utf8)) {
        found = utf8.get();
        used = CodeUtf8;
    }
    check.code = used;
    check.textEnd = found->textEnd;
    check.cut = found->cutAt >= 0;
    if (found->badSpots == 0) {
        if (garbled(*found)) {
            check.verdict = CodeCheck::Garbled;
            check.offset = found->firstSuspect;
            check.line = found->firstSuspectLine;
        }
    } else {
        check.offset = found->firstBad;
        check.line = found->firstBadLine;
        check.nul = found->firstBadNul;
        const bool latinWord = !found->firstBadNul && isLatinLetter(found->badByte)
            && (isAsciiLetter(found->badPrev) || isAsciiLetter(found->badNext));
        check.verdict = found->badSpots == 1 && found->suspects == 0 && !latinWord
            ? CodeCheck::Damaged
            : CodeCheck::WrongCode;
    }
    if (check.verdict == CodeCheck::WrongCode || check.verdict == CodeCheck::Garbled) {
        // Which code reads the file as letters: a second pass, only for a refused file.
        std::vector<std::unique_ptr<ByteScan>> others;
        std::vector<int> codes;
        for (int candidate : { int(CodeUtf8), int(CodeShiftJis), int(CodeEucJp) }) {
            const Family family = familyOf(candidate, 0, head);
            if (mark != 0 || family == found->family)
                continue;
            others.push_back(std::make_unique<ByteScan>(family));
            codes.push_back(candidate);
        }
        std::vector<ByteScan*> pointers;
        for (const auto& scan : others)
            pointers.push_back(scan.get());
        if (!pointers.empty())
            scanDevice(device, start + mark, pointers);
        check.lettersCode = mark == 0 ? CodeAscii : -1;
        for (size_t i = 0; i < others.size(); ++i) {
            if (readsAsLetters(*others[i])) {
                check.lettersCode = codes[i];
                break;
            }
        }
        if (check.verdict == CodeCheck::Garbled && check.lettersCode >= 0) {
            check.reading = wordsAround(device, start + mark, check.offset, used);
            check.lettersReading = wordsAround(device, start + mark, check.offset, check.lettersCode);
        }
    }
    device->seek(start);
    return check;
}

qint64 LineReader::undecodedByte(QIODevice* device, int code, int* usedCode)
{
    const CodeCheck check = checkCode(device, code);
    if (usedCode)
        *usedCode = check.code;
    if (check.verdict == CodeCheck::WrongCode || check.verdict == CodeCheck::Damaged)
        return check.offset;
    return check.cut ? check.textEnd : -1;
}
