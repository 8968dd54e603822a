#include "characters.h"
#include "linereader.h"

#include <QIODevice>
#include <QRegularExpression>
#include <QStringList>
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

// A whole UTF-8 character at p that is a letter of the Latin alphabets beyond ASCII
// (U+00C0 to U+024F but the signs × and ÷, U+1E00 to U+1EFF): what an accented Latin letter
// of a UTF-8 export is.
bool isUtf8LatinLetter(const unsigned char* p)
{
    const unsigned char c = p[0];
    if (c == 0xC3)
        return p[1] != 0x97 && p[1] != 0xB7;
    if (c >= 0xC4 && c <= 0xC8)
        return true;
    if (c == 0xC9)
        return p[1] <= 0x8F;
    return c == 0xE1 && p[1] >= 0xB8 && p[1] <= 0xBB;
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

// The plain ASCII runs the first scan of a block found in it, in order: the other scans of
// the same bytes, which begin a run at the same place with the same line end waiting, take
// what it found instead of passing the run again.
struct AsciiRuns {
    struct Run {
        qint64 from;
        unsigned char endBefore;
        qint64 to;
        qint64 lines;
        unsigned char endAfter;
    };
    std::vector<Run> runs;
    bool recording = false;
};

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

    // One line-end step as the line reader takes it: CR and LF each end a line, but one
    // right after the other (CRLF or LF CR) that has not itself been paired makes one end
    // with it. lastEnd is the CR or LF that ended the last line and waits for its pair, 0
    // when none does.
    static void lineStep(ushort c, qint64* lines, unsigned char* lastEnd)
    {
        if (c != '\r' && c != '\n') {
            *lastEnd = 0;
        } else if (*lastEnd != 0 && *lastEnd != c) {
            *lastEnd = 0;
        } else {
            ++*lines;
            *lastEnd = (unsigned char)c;
        }
    }

    // Passes plain ASCII (no NUL) from j on, counting its line ends as the line reader
    // ends lines (lineStep): most of an export, passed at memory speed. Returns where the
    // run ends. The blocks count a CR, and an LF but after a CR: the same count wherever
    // no LF that ends a line alone is followed by a CR (an LF CR pair), which a block
    // looks for and leaves to the byte steps.
    static qint64 asciiRun(
        const unsigned char* p, qint64 j, qint64 size, qint64* lines, unsigned char* lastEnd)
    {
        const qint64 from = j;
        const auto plain = [p](qint64 at) { return unsigned(p[at]) - 1u < 0x7Fu; };
        qint64 steps = 0;
        for (;;) {
            // Byte steps until the blocks' count agrees with the steps' from here on: two
            // bytes of the run behind (the blocks look back at them) and no line end
            // waiting but a CR.
            while (j < size && plain(j)
                && (steps > 0 || j < from + 2 || *lastEnd == '\n'
                    || (*lastEnd == 0 && p[j - 1] == '\r'))) {
                lineStep(p[j], lines, lastEnd);
                ++j;
                steps = steps > 0 ? steps - 1 : 0;
            }
            if (j >= size || !plain(j))
                return j;
            bool pairFound = false;
#ifdef __SSE2__
            // Thirty-two bytes at a time while none is NUL or above 127.
            const __m128i lineFeed = _mm_set1_epi8('\n');
            const __m128i carriage = _mm_set1_epi8('\r');
            const __m128i zero = _mm_setzero_si128();
            // Line ends summed in two 64-bit lanes (no popcount instruction is assumed).
            __m128i ends = zero;
            while (j + 32 <= size) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j + 16));
                const __m128i nul = _mm_or_si128(_mm_cmpeq_epi8(a, zero), _mm_cmpeq_epi8(b, zero));
                if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), nul)) != 0)
                    break;
                // Most exports end lines with LF alone: with no CR in the block nor just
                // before it, each LF ends a line and no pair begins here.
                const __m128i lfA = _mm_cmpeq_epi8(a, lineFeed);
                const __m128i lfB = _mm_cmpeq_epi8(b, lineFeed);
                if (p[j - 1] != '\r'
                    && _mm_movemask_epi8(
                           _mm_or_si128(_mm_cmpeq_epi8(a, carriage), _mm_cmpeq_epi8(b, carriage)))
                        == 0) {
                    const __m128i both = _mm_add_epi8(lfA, lfB);
                    ends = _mm_add_epi64(ends, _mm_sad_epu8(_mm_sub_epi8(zero, both), zero));
                    j += 32;
                    continue;
                }
                const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j - 1));
                const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j + 15));
                const __m128i qa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j - 2));
                const __m128i qb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j + 14));
                // An LF after no CR, with a CR after it: an LF CR pair.
                const __m128i pairA = _mm_and_si128(
                    _mm_andnot_si128(_mm_cmpeq_epi8(qa, carriage), _mm_cmpeq_epi8(pa, lineFeed)),
                    _mm_cmpeq_epi8(a, carriage));
                const __m128i pairB = _mm_and_si128(
                    _mm_andnot_si128(_mm_cmpeq_epi8(qb, carriage), _mm_cmpeq_epi8(pb, lineFeed)),
                    _mm_cmpeq_epi8(b, carriage));
                if (_mm_movemask_epi8(_mm_or_si128(pairA, pairB)) != 0) {
                    pairFound = true;
                    break;
                }
                const __m128i endsA = _mm_or_si128(_mm_cmpeq_epi8(a, carriage),
                    _mm_andnot_si128(_mm_cmpeq_epi8(pa, carriage), lfA));
                const __m128i endsB = _mm_or_si128(_mm_cmpeq_epi8(b, carriage),
                    _mm_andnot_si128(_mm_cmpeq_epi8(pb, carriage), lfB));
                const __m128i both = _mm_add_epi8(endsA, endsB);
                ends = _mm_add_epi64(ends, _mm_sad_epu8(_mm_sub_epi8(zero, both), zero));
                j += 32;
            }
            *lines += _mm_cvtsi128_si64(ends) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(ends, ends));
#endif
            // Eight bytes at a time while none is NUL or above 127.
            constexpr quint64 High = 0x8080808080808080ull;
            constexpr quint64 Low = 0x7F7F7F7F7F7F7F7Full;
            constexpr quint64 Crs = 0x0D0D0D0D0D0D0D0Dull;
            constexpr quint64 Lfs = 0x0A0A0A0A0A0A0A0Aull;
            // The top bit of each byte of w that equals the byte of pattern.
            const auto equalBytes = [](quint64 w, quint64 pattern) {
                const quint64 x = w ^ pattern;
                return ~(((x & Low) + Low) | x) & High;
            };
            while (!pairFound && j + 8 <= size) {
                quint64 w;
                std::memcpy(&w, p + j, 8);
                const quint64 nul = ~(((w & Low) + Low) | w) & High;
                if ((w & High) || nul)
                    break;
                quint64 before;
                std::memcpy(&before, p + j - 1, 8);
                quint64 twoBefore;
                std::memcpy(&twoBefore, p + j - 2, 8);
                const quint64 crs = equalBytes(w, Crs);
                if (crs & equalBytes(before, Lfs) & ~equalBytes(twoBefore, Crs)) {
                    pairFound = true;
                    break;
                }
                const quint64 lfs = equalBytes(w, Lfs) & ~equalBytes(before, Crs);
                // One bit at the top of each line end's byte: summed by a multiply.
                const quint64 bits = (crs | lfs) >> 7;
                *lines += qint64((bits * 0x0101010101010101ull) >> 56);
                j += 8;
            }
            // What the blocks leave waiting: a CR, or an LF after no CR.
            *lastEnd = p[j - 1] == '\r' ? '\r' : p[j - 1] == '\n' && p[j - 2] != '\r' ? '\n' : 0;
            // A pair found: its block goes byte by byte; else the run's last bytes do.
            steps = pairFound ? 32 : 0;
            if (!pairFound) {
                while (j < size && plain(j)) {
                    lineStep(p[j], lines, lastEnd);
                    ++j;
                }
                return j;
            }
        }
    }

    // The block fed next is the one the runs were found in (null: none are shared).
    void shareRuns(AsciiRuns* runs)
    {
        shared = runs;
        sharedAt = 0;
    }

    // asciiRun from j with this scan's line end waiting, found by the block's first scan
    // where it began one there so.
    qint64 sharedRun(const unsigned char* p, qint64 j, qint64 size, qint64* lines)
    {
        if (!shared)
            return asciiRun(p, j, size, lines, &lastEnd);
        const std::vector<AsciiRuns::Run>& runs = shared->runs;
        while (sharedAt < runs.size() && runs[sharedAt].from < j)
            ++sharedAt;
        if (!shared->recording && sharedAt < runs.size() && runs[sharedAt].from == j
            && runs[sharedAt].endBefore == lastEnd) {
            *lines += runs[sharedAt].lines;
            lastEnd = runs[sharedAt].endAfter;
            return runs[sharedAt].to;
        }
        const unsigned char endBefore = lastEnd;
        qint64 counted = 0;
        const qint64 to = asciiRun(p, j, size, &counted, &lastEnd);
        *lines += counted;
        // A block of many short runs between characters keeps only its first ones.
        constexpr size_t MostRuns = 1 << 16;
        if (shared->recording && runs.size() < MostRuns && (runs.empty() || runs.back().from < j))
            shared->runs.push_back({ j, endBefore, to, counted, lastEnd });
        return to;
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
                qint64 j = sharedRun(p, i, size, &lines);
                // A whole, valid UTF-8 character inside the block is one more non-ASCII
                // character and nothing else: the run goes on after it.
                unsigned char lastLead = 0;
                while (family == Utf8Bytes && j < size) {
                    const int length = utf8Length(p + j, size - j);
                    if (length == 0)
                        break;
                    ++nonAscii;
                    if (countLetters && isUtf8LatinLetter(p + j))
                        letter(base + j, line + lines);
                    lastLead = p[j];
                    if (firstHigh < 0) {
                        firstHigh = base + j;
                        firstHighLine = line + lines;
                    }
                    lastEnd = 0;
                    j = sharedRun(p, j + length, size, &lines);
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
    int nulSpots = 0; // bad spots that are NUL bytes inside the text
    // A reading looked at only to be offered stops once it cannot be: more bad spots than
    // this (-1: never), or a C1 control read as ISO 8859-1.
    int giveUpAfterBad = -1;
    bool giveUpOnControl = false;
    bool givenUp() const
    {
        return (giveUpAfterBad >= 0 && badSpots > giveUpAfterBad)
            || (giveUpOnControl && controls > 0);
    }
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
    qint64 oddSingles = 0;
    qint64 kanaSingles = 0; // Shift-JIS: single bytes read as half-width katakana
    qint64 firstHigh = -1; // the first byte (unit) that is not ASCII, and its line
    qint64 firstHighLine = 0;
    // UTF-8, where ISO 8859-1 is chosen: whole characters that are accented Latin letters,
    // the first one and its line (no other reading needs them).
    bool countLetters = false;
    qint64 latinLetters = 0;
    qint64 firstLetter = -1;
    qint64 firstLetterLine = 0;
    // ISO 8859-1: C1 control bytes, the first of them.
    qint64 controls = 0;
    qint64 firstControl = -1;
    qint64 firstControlLine = 0;
    qint64 lines() const { return line; }

private:
    void letter(qint64 at, qint64 atLine)
    {
        if (latinLetters++ == 0) {
            firstLetter = at;
            firstLetterLine = atLine;
        }
    }

    void bad(qint64 at, qint64 atLine, bool nul, unsigned char value, unsigned char before)
    {
        ++badSpots;
        if (nul)
            ++nulSpots;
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
    // A half-width katakana that an accented capital made touches a Latin letter; an
    // ideograph that an accented letter and the letter after it made stands inside a Latin
    // word, with a letter before and after it. A Japanese term beside Latin letters ("X線CT",
    // "IgG抗体", "DNA断片") has no Latin letter's byte first, or no letter on one side.
    void settleForeign(bool letterAfter)
    {
        foreignWaiting = false;
        if (foreignSingle ? (letterAfter || foreignPrevLetter) : (letterAfter && foreignPrevLetter))
            suspect(foreignAt, foreignLine);
    }

    void complete(
        unsigned char cls, qint64 at, bool single, unsigned char lead, unsigned char trail)
    {
        ++nonAscii;
        // EUC-JP pairs are two bytes of 0xA1 and above, as its every ideograph: a Latin file
        // breaks that code at its first accented letter before a plain one, not garbles it.
        if (cls == Foreign && isLatinLetter(lead)
            && (single || (family == ShiftJisBytes && isAsciiLetter(trail)))) {
            foreignWaiting = true;
            foreignAt = at;
            foreignLine = line;
            foreignPrevLetter = prevLetter;
            foreignSingle = single;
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
        if (countLetters && isUtf8LatinLetter(seq))
            letter(seqStart, line);
        complete(cls, seqStart, false, seq[0], seq[have - 1]);
    }

    void byte(unsigned char c, qint64 at)
    {
        // Line ends are counted below, with the byte's other effects.
        const unsigned char endBefore = lastEnd;
        lastEnd = 0;
        if (c >= 0x80 && firstHigh < 0) {
            firstHigh = at;
            firstHighLine = line;
        }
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
            lastEnd = endBefore;
            lineStep(c, &line, &lastEnd);
            prevLetter = isAsciiLetter(c);
            last = c;
            return;
        }
        const unsigned char before = last;
        last = c;
        switch (family) {
        case Latin1Bytes:
            ++nonAscii;
            // A C1 control is no character of any text: a byte of another code.
            if (c < 0xA0 && controls++ == 0) {
                firstControl = at;
                firstControlLine = line;
            }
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
                // A single byte outside the half-width katakana is a control or private
                // character: no Japanese text holds one.
                if (c < 0xA1 || c > 0xDF)
                    ++oddSingles;
                else
                    ++kanaSingles;
                complete(table->single[c], at, true, c, 0);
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
                // A single byte outside the half-width katakana is a control or private
                // character: no Japanese text holds one.
                if (c < 0xA1 || c > 0xDF)
                    ++oddSingles;
                complete(table->single[c], at, true, c, 0);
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
        // Any unit but a line end's own pair ends a waiting line end.
        const unsigned char endBefore = lastEnd;
        lastEnd = 0;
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
        const qint64 linesBefore = line;
        lastEnd = endBefore;
        lineStep(u, &line, &lastEnd);
        if (line == linesBefore && u >= 0x80) {
            if (firstHigh < 0) {
                firstHigh = at;
                firstHighLine = line;
            }
            ++nonAscii;
        }
    }

    qint64 line = 1;
    unsigned char lastEnd = 0;
    AsciiRuns* shared = nullptr;
    size_t sharedAt = 0;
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
    AsciiRuns runs;
    qint64 at = from;
    for (;;) {
        const qint64 got = device->read(block.data(), block.size());
        if (got <= 0)
            break;
        // Most of an export is plain ASCII, which reads the same in every code: passed by
        // the first scan, taken as found by the others.
        runs.runs.clear();
        bool first = true;
        for (size_t k = 0; k < scans.size(); ++k) {
            if (scans[k]->givenUp())
                continue;
            runs.recording = first;
            first = false;
            scans[k]->shareRuns(scans.size() > 1 ? &runs : nullptr);
            scans[k]->feed(reinterpret_cast<const unsigned char*>(block.constData()), got, at);
            scans[k]->shareRuns(nullptr);
        }
        at += got;
    }
    for (ByteScan* scan : scans)
        scan->finish(at);
}

// A reading that holds every byte of the file as characters: perhaps cut by its end or
// padded with NUL bytes, which the reader leaves out.
bool readsWhole(const ByteScan& scan)
{
    return scan.badSpots == 0;
}

// Accented Latin letters in UTF-8 outnumber the places UTF-8 does not read: a Latin export
// in UTF-8 with a few broken bytes, not a Latin-1 file (whose letters seldom make UTF-8).
bool mostlyUtf8Letters(const ByteScan& utf8)
{
    return utf8.latinLetters > utf8.badSpots;
}

// A Japanese reading that holds every byte but one place, as Japanese text.
bool readsButOnePlace(const ByteScan& scan)
{
    return scan.badSpots == 1 && !scan.firstBadNul && scan.suspects == 0 && scan.nonAscii > 0
        && scan.oddSingles == 0;
}

// Where a line begins and ends around offset in bytes (lines end at LF, CRLF and CR).
void lineBounds(const QByteArray& bytes, qsizetype at, qsizetype* begin, qsizetype* end)
{
    qsizetype b = at;
    while (b > 0 && bytes.at(b - 1) != '\n' && bytes.at(b - 1) != '\r')
        --b;
    qsizetype e = at;
    while (e < bytes.size() && bytes.at(e) != '\n' && bytes.at(e) != '\r')
        ++e;
    *begin = b;
    *end = e;
}

QString shown(QString text)
{
    text.remove(QChar(0));
    for (QChar& c : text) {
        if (c.unicode() < 0x20)
            c = QLatin1Char(' ');
    }
    text = text.trimmed();
    return text.size() > 160 ? text.left(160) + QChar(0x2026) : text;
}

bool isUtf16Code(int code)
{
    return code == CodeUtf16 || code == CodeUtf16Bom;
}

// How the line holding offset reads in code: for a UTF-16 reading, the first of its first
// lines that holds a character beyond ASCII (or its first line). The mark of the reading's
// own family is left out; a mark of another code is read as text of this one.
QString lineReading(
    QIODevice* device, qint64 start, qint64 offset, int code, const QByteArray& head)
{
    int mark = 0;
    QTextCodec* markCodec = codecForMark(head, &mark);
    const bool ownMark = (mark == 3 && (code == CodeUtf8 || code == CodeUtf8Bom))
        || (mark == 2 && isUtf16Code(code));
    QTextCodec* codec = ownMark ? markCodec : codecForCode(code);
    if (!codec)
        return QString();
    const qint64 from = start + (ownMark ? mark : 0);
    if (isUtf16Code(code)) {
        device->seek(from);
        const QByteArray bytes = device->read(1 << 16);
        QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
        const QString text = codec->toUnicode(bytes.constData(), int(bytes.size() & ~1), &state);
        const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        for (const QString& line : lines) {
            for (QChar c : line) {
                if (c.unicode() >= 0x80)
                    return shown(line);
            }
        }
        return shown(lines.value(0));
    }
    const qint64 at = qMax(from, offset);
    const qint64 windowStart = qMax(from, at - 480);
    device->seek(windowStart);
    QByteArray bytes = device->read(at - windowStart + 480);
    qsizetype begin = 0;
    qsizetype end = 0;
    lineBounds(bytes, qsizetype(at - windowStart), &begin, &end);
    // A window that starts inside a line starts after a blank or sign, where no character
    // of a Japanese code is cut.
    if (begin == 0 && windowStart > from) {
        while (begin < end && (unsigned char)bytes.at(begin) >= 0x40)
            ++begin;
    }
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    return shown(codec->toUnicode(bytes.constData() + begin, int(end - begin), &state));
}


// The part of a line where readings first differ, as read in code: the plain ASCII before
// the first byte beyond it (at), which every byte code reads alike, and what follows it.
// The quote is taken round that byte, so the readings of two codes never quote alike.
QString quoteAround(QIODevice* device, qint64 from, qint64 at, int code)
{
    constexpr qint64 Reach = 480;
    const qint64 windowStart = qMax(from, at - Reach);
    device->seek(windowStart);
    const QByteArray bytes = device->read(at - windowStart + Reach);
    const qsizetype rel = qsizetype(at - windowStart);
    qsizetype begin = 0;
    qsizetype end = 0;
    lineBounds(bytes, rel, &begin, &end);
    QTextCodec* codec = codecForCode(code);
    if (!codec)
        return QString();
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    QString before = QString::fromLatin1(bytes.constData() + begin, int(rel - begin));
    QString after = codec->toUnicode(bytes.constData() + rel, int(end - rel), &state);
    const auto clean = [](QString text) {
        text.remove(QChar(0));
        for (QChar& c : text) {
            if (c.unicode() < 0x20)
                c = QLatin1Char(' ');
        }
        return text;
    };
    before = clean(before);
    after = clean(after);
    constexpr int Lead = 40;
    constexpr int Tail = 80;
    const bool cutBefore = before.size() > Lead || (begin == 0 && windowStart > from);
    const bool cutAfter = after.size() > Tail || end == bytes.size();
    QString quote = (cutBefore ? QString(QChar(0x2026)) : QString()) + before.right(Lead)
        + after.left(Tail) + (cutAfter ? QString(QChar(0x2026)) : QString());
    return quote;
}

// The readings of the whole file that a check compares: the chosen code's and every other
// code's the program can read a file in.
struct Readings {
    std::unique_ptr<ByteScan> chosen;
    std::unique_ptr<ByteScan> utf8;
    std::unique_ptr<ByteScan> latin1;
    std::unique_ptr<ByteScan> shiftJis;
    std::unique_ptr<ByteScan> eucJp;
    std::unique_ptr<ByteScan> utf16;
    std::unique_ptr<ByteScan> marked; // the reading a byte-order mark names
};

// Whether a reading in another code than the chosen one reads the whole file as text, so
// that the user is shown it: every byte a character and no control character of the code,
// and something beyond ASCII (ASCII reads alike in every byte code). UTF-16 only where the
// byte codes meet NUL bytes inside the text, and where it ends lines.
bool readsAsText(const ByteScan& scan, const Readings& r)
{
    if (!readsWhole(scan))
        return false;
    switch (scan.family) {
    case Utf16Le:
    case Utf16Be:
        return r.chosen && r.chosen->nulSpots > 0 && scan.textEnd != 0 && scan.lines() > 1;
    case Latin1Bytes:
        return scan.nonAscii > 0 && scan.controls == 0;
    case ShiftJisBytes:
    case EucJpBytes:
        return scan.nonAscii > 0 && scan.oddSingles == 0;
    default:
        // UTF-16 chosen for bytes without NUL reads even plain text as ideographs.
        return scan.nonAscii > 0 || (r.chosen && r.chosen->family == Utf16Le);
    }
}

int codeOfFamily(Family family)
{
    switch (family) {
    case Utf8Bytes:
        return CodeUtf8;
    case ShiftJisBytes:
        return CodeShiftJis;
    case EucJpBytes:
        return CodeEucJp;
    case Utf16Le:
    case Utf16Be:
        return CodeUtf16;
    default:
        return CodeAscii;
    }
}

int markCode(int mark)
{
    return mark == 3 ? CodeUtf8Bom : mark == 2 ? CodeUtf16Bom : -1;
}


// The check of a file without a byte-order mark, once the chosen reading (and UTF-8's)
// are known. Every code the import offers is tried: where the chosen one reads the file
// whole and others do too, the user chooses between the readings, each shown where they
// differ; where only others do, a refusal names the one that does, or the user chooses
// among several. Nothing is guessed from what letters look like.
LineReader::CodeCheck checkUnmarked(
    QIODevice* device, qint64 start, int code, Readings& r, LineReader::CodeCheck check)
{
    using CodeCheck = LineReader::CodeCheck;
    const ByteScan& chosen = *r.chosen;
    const Family chosenFamily = chosen.family;
    const auto done = [&](CodeCheck result) {
        device->seek(start);
        return result;
    };
    // An empty file reads alike, as nothing, in every code.
    if (device->size() <= start)
        return done(check);
    // Plain ASCII reads alike in every byte code; UTF-8 chosen that reads the whole file
    // holds its own proof (bytes of another code seldom make whole UTF-8 sequences).
    if (check.chosenReads && chosenFamily != Utf16Le
        && (chosen.nonAscii == 0 || chosenFamily == Utf8Bytes))
        return done(check);
    {
        std::vector<ByteScan*> scans;
        const auto add = [&](std::unique_ptr<ByteScan>& scan, Family family) {
            if (chosenFamily == family || scan)
                return;
            scan = std::make_unique<ByteScan>(family);
            scans.push_back(scan.get());
        };
        add(r.utf8, Utf8Bytes);
        add(r.latin1, Latin1Bytes);
        add(r.shiftJis, ShiftJisBytes);
        add(r.eucJp, EucJpBytes);
        // A reading that can no longer be offered (nor named as reading all but one place)
        // stops: most files rule most codes out in their first block.
        if (r.latin1 && chosenFamily != Latin1Bytes)
            r.latin1->giveUpOnControl = true;
        for (auto* japanese : { &r.shiftJis, &r.eucJp }) {
            if (*japanese && (*japanese)->family != chosenFamily)
                (*japanese)->giveUpAfterBad = 1;
        }
        // UTF-16 is offered only where the byte codes meet NUL bytes inside the text.
        if (chosenFamily == Utf16Le || chosen.nulSpots > 0)
            add(r.utf16, Utf16Le);
        if (!scans.empty())
            scanDevice(device, start, scans);
        const auto own = [&](std::unique_ptr<ByteScan>& scan, Family family) {
            if (!scan && chosenFamily == family)
                scan = std::make_unique<ByteScan>(chosen);
        };
        own(r.utf8, Utf8Bytes);
        own(r.latin1, Latin1Bytes);
        own(r.shiftJis, ShiftJisBytes);
        own(r.eucJp, EucJpBytes);
        own(r.utf16, Utf16Le);
    }
    // The other codes that read the file, in the order they are offered.
    std::vector<std::pair<int, const ByteScan*>> readers;
    for (const auto* scan : { &r.utf8, &r.utf16, &r.shiftJis, &r.eucJp, &r.latin1 }) {
        if (*scan && (*scan)->family != chosenFamily && readsAsText(**scan, r))
            readers.emplace_back(codeOfFamily((*scan)->family), scan->get());
    }
    // Where the readings begin to differ: the first byte beyond ASCII (the byte codes read
    // everything before it alike); a UTF-16 reading differs from its first line.
    const bool wide = chosenFamily == Utf16Le
        || std::any_of(readers.begin(), readers.end(),
            [](const auto& reader) { return reader.second->family == Utf16Le; });
    qint64 at = -1;
    qint64 atLine = 1;
    for (const ByteScan* scan : { r.latin1.get(), r.utf8.get() }) {
        if (scan && scan->firstHigh >= 0 && (at < 0 || scan->firstHigh < at)) {
            at = scan->firstHigh;
            atLine = scan->firstHighLine;
        }
    }
    const auto quote = [&](int inCode) {
        if (isUtf16Code(inCode) || at < 0)
            return lineReading(device, start, qMax(start, at), inCode, QByteArray());
        return quoteAround(device, start, at, inCode);
    };
    // Readings that show alike are no choice between readings (NUL padding, say, is left
    // out in every code): a code whose quote is the chosen one's or an earlier code's is not
    // offered.
    // Each reading's quote is taken once, and shown as it was taken.
    QString chosenQuote;
    std::vector<QString> readerQuotes;
    if (!readers.empty()) {
        chosenQuote = quote(code);
        QStringList shown;
        if (check.chosenReads)
            shown << chosenQuote;
        std::vector<std::pair<int, const ByteScan*>> differing;
        for (const auto& reader : readers) {
            const QString shownHere = quote(reader.first);
            if (shown.contains(shownHere))
                continue;
            shown << shownHere;
            differing.push_back(reader);
            readerQuotes.push_back(shownHere);
        }
        readers.swap(differing);
    }
    const auto offer = [&](CodeCheck::Verdict verdict) {
        check.verdict = verdict;
        check.lettersCode = readers.front().first;
        check.lettersTextEnd = readers.front().second->textEnd;
        check.lettersCut = readers.front().second->cutAt >= 0;
        check.differLine = wide ? 1 : atLine;
        check.reading = chosenQuote;
        check.lettersReading = readerQuotes.front();
        for (size_t k = 1; k < readers.size(); ++k) {
            check.alsoCodes << readers[k].first;
            check.alsoReadings << readerQuotes[k];
            check.alsoTextEnds << readers[k].second->textEnd;
            check.alsoCut << (readers[k].second->cutAt >= 0);
        }
    };
    // No code reads it whole: a Japanese code that reads all but one place is named.
    if (readers.empty()) {
        for (const auto* near : { &r.shiftJis, &r.eucJp }) {
            if ((*near)->family != chosenFamily && readsButOnePlace(**near)) {
                check.nearCode = (*near)->family == ShiftJisBytes ? CodeShiftJis : CodeEucJp;
                check.nearOffset = (*near)->firstBad;
                check.nearLine = (*near)->firstBadLine;
                break;
            }
        }
    }
    if (check.chosenReads) {
        // ISO 8859-1 reads every byte, so no refusal tells a UTF-8 export with a few broken
        // bytes: where its accented letters are mostly UTF-8, each would turn into two.
        if (chosenFamily == Latin1Bytes && readers.empty() && !readsWhole(*r.utf8)
            && mostlyUtf8Letters(*r.utf8)) {
            check.verdict = CodeCheck::Mixed;
            check.offset = r.utf8->firstBad;
            check.line = r.utf8->firstBadLine;
            check.mixedBad = r.utf8->badSpots;
            check.differLine = r.utf8->firstLetterLine;
            check.reading = lineReading(device, start, r.utf8->firstLetter, code, QByteArray());
            check.lettersReading
                = lineReading(device, start, r.utf8->firstLetter, CodeUtf8, QByteArray());
            check.nearCode = -1;
            return done(check);
        }
        // ISO 8859-1 chosen, read as C1 controls (bytes of another code), or where a
        // Japanese code reads all of it but one place: asked always.
        if (chosenFamily == Latin1Bytes
            && (chosen.controls > 0 || (readers.empty() && check.nearCode >= 0))) {
            if (chosen.controls == 0) {
                check.verdict = CodeCheck::Controls;
                check.offset = check.nearOffset;
                check.line = check.nearLine;
                check.differLine = check.line;
                check.reading = lineReading(device, start, check.offset, code, QByteArray());
                return done(check);
            }
            check.verdict = CodeCheck::Controls;
            check.controls = chosen.controls;
            check.offset = chosen.firstControl;
            check.line = chosen.firstControlLine;
            check.differLine = check.line;
            check.reading = lineReading(device, start, check.offset, code, QByteArray());
            if (!readers.empty()) {
                offer(CodeCheck::Controls);
                check.differLine = atLine;
            }
            return done(check);
        }
        if (!readers.empty()) {
            offer(CodeCheck::OtherReading);
            check.offset = -1;
            check.line = 0;
            return done(check);
        }
        if (check.verdict == CodeCheck::Clean)
            check.nearCode = -1;
        return done(check);
    }
    // Refused. Several other codes read it: the user chooses between their readings; UTF-8
    // alone is offered at once, as every import reads whole UTF-8 (its bytes seldom make
    // whole sequences by chance).
    if (readers.size() > 1 || (!readers.empty() && readers.front().first == CodeUtf8)) {
        offer(CodeCheck::OtherReading);
        return done(check);
    }
    if (!readers.empty()) {
        check.lettersCode = readers.front().first;
        check.lettersTextEnd = readers.front().second->textEnd;
        check.lettersCut = readers.front().second->cutAt >= 0;
        check.differLine = wide ? 1 : atLine;
        check.lettersReading = readerQuotes.front();
    }
    // One place that breaks text that otherwise reads is damage; a byte of a Latin word
    // (a letter beside it) is told as another code's, not as damage. Neither advises a code.
    const bool latinWord = !chosen.firstBadNul && isLatinLetter(chosen.badByte)
        && (isAsciiLetter(chosen.badPrev) || isAsciiLetter(chosen.badNext));
    check.verdict = chosen.badSpots == 1 && !latinWord ? CodeCheck::Damaged : CodeCheck::WrongCode;
    return done(check);
}
} // namespace

void LineReader::CodeCheck::takeAlso(int index)
{
    if (index < 0 || index >= alsoCodes.size())
        return;
    lettersCode = alsoCodes.at(index);
    lettersTextEnd = alsoTextEnds.value(index, -1);
    lettersCut = alsoCut.value(index, false);
    takeLetters();
}

void LineReader::CodeCheck::takeLetters()
{
    if (lettersCode < 0)
        return;
    alsoCodes.clear();
    alsoReadings.clear();
    alsoTextEnds.clear();
    alsoCut.clear();
    code = lettersCode;
    textEnd = lettersTextEnd;
    cut = lettersCut;
    verdict = Clean;
    lettersCode = -1;
}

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
    // The "(with BOM)" codes read as their plain twins; a mark of the chosen code's own
    // family is read as that mark (UTF-16 big-endian by its mark).
    const bool utf8Chosen = code == CodeUtf8 || code == CodeUtf8Bom;
    const bool ownMark = (mark == 3 && utf8Chosen) || (mark == 2 && isUtf16Code(code));
    const Family chosenFamily = familyOf(code, ownMark ? mark : 0, head);
    const qint64 chosenFrom = start + (ownMark ? mark : 0);
    // Every reading looks at the text after a mark, but the chosen one when the mark is
    // not of its family: it reads the mark's bytes as its own text.
    const qint64 from = start + mark;

    Readings r;
    r.chosen = std::make_unique<ByteScan>(chosenFamily);
    if (mark != 0 && !ownMark)
        r.marked = std::make_unique<ByteScan>(familyOf(markCode(mark), mark, head));
    // The other readings run only where the chosen one is refused or doubted, or where no
    // mark decides between them.
    if (chosenFrom == from) {
        std::vector<ByteScan*> scans { r.chosen.get() };
        if (mark == 0 && chosenFamily != Utf8Bytes) {
            r.utf8 = std::make_unique<ByteScan>(Utf8Bytes);
            r.utf8->countLetters = chosenFamily == Latin1Bytes;
            scans.push_back(r.utf8.get());
        }
        scanDevice(device, from, scans);
    } else {
        scanDevice(device, chosenFrom, { r.chosen.get() });
        scanDevice(device, from, { r.marked.get() });
    }
    const ByteScan& chosen = *r.chosen;
    if (ownMark)
        check.code = markCode(mark);
    check.textEnd = chosen.textEnd;
    check.cut = chosen.cutAt >= 0;
    check.chosenReads = readsWhole(chosen);
    if (!check.chosenReads) {
        check.offset = chosen.firstBad;
        check.line = chosen.firstBadLine;
        check.nul = chosen.firstBadNul;
    }

    if (mark == 0)
        return checkUnmarked(device, start, code, r, check);

    // A byte-order mark of another code, or a whole-file UTF-8 reading that holds letters,
    // says otherwise than the chosen code: the user is asked (a mark where the chosen code
    // does not read the file decides alone).
    const ByteScan* other = nullptr;
    int otherCode = -1;
    if (r.marked && readsWhole(*r.marked)) {
        other = r.marked.get();
        otherCode = markCode(mark);
    } else if (r.utf8 && readsWhole(*r.utf8)
        && (r.utf8->nonAscii > 0 || (chosenFamily == Utf16Le && chosen.nonAscii > 0))) {
        // UTF-16 chosen for bytes without a NUL among them reads plain text as ideographs.
        other = r.utf8.get();
        otherCode = CodeUtf8;
    }
    const auto offer = [&](const ByteScan* scan, int offered, CodeCheck::Verdict verdict) {
        check.verdict = verdict;
        check.lettersCode = offered;
        check.lettersTextEnd = scan->textEnd;
        check.lettersCut = scan->cutAt >= 0;
    };
    // A mark that reads the file where the chosen code cannot is no guess: it decides.
    if (other && other == r.marked.get() && !check.chosenReads) {
        check.code = otherCode;
        check.textEnd = other->textEnd;
        check.cut = other->cutAt >= 0;
        check.chosenReads = true;
        check.offset = -1;
        check.line = 0;
        check.nul = false;
        device->seek(start);
        return check;
    }
    if (other) {
        offer(other, otherCode, CodeCheck::OtherReading);
        if (check.chosenReads) {
            check.offset = -1;
            check.line = 0;
        }
        // The line where the two readings first differ.
        qint64 at = chosenFrom != from ? start : qMax<qint64>(start, other->firstHigh);
        if (chosen.firstHigh >= 0 && chosen.firstHigh < at)
            at = chosen.firstHigh;
        check.differLine = other == r.marked.get() ? 1
            : other->firstHigh >= 0                ? other->firstHighLine
                                                   : 1;
        check.reading = lineReading(device, start, at, code, head);
        check.lettersReading = lineReading(device, start, at, otherCode, head);
        device->seek(start);
        return check;
    }
    // ISO 8859-1 reads every byte, so no refusal tells a UTF-8 export with a few broken
    // bytes: where its accented letters are mostly UTF-8, each would turn into two, and the
    // user is asked, with both readings of the line of the first letter.
    if (chosenFamily == Latin1Bytes && check.chosenReads && r.utf8 && !readsWhole(*r.utf8)
        && mostlyUtf8Letters(*r.utf8)) {
        check.verdict = CodeCheck::Mixed;
        check.offset = r.utf8->firstBad;
        check.line = r.utf8->firstBadLine;
        check.mixedBad = r.utf8->badSpots;
        check.differLine = r.utf8->firstLetterLine;
        check.reading = lineReading(device, start, r.utf8->firstLetter, code, head);
        check.lettersReading = lineReading(device, start, r.utf8->firstLetter, CodeUtf8, head);
        device->seek(start);
        return check;
    }
    // A mark the file does not bear out, and the chosen code reads it: that reading stands,
    // but where ISO 8859-1 reads C1 controls (bytes of another code), which is asked about.
    if (check.chosenReads) {
        if (chosenFamily == Latin1Bytes && chosen.controls > 0) {
            check.verdict = CodeCheck::Controls;
            check.controls = chosen.controls;
            check.offset = chosen.firstControl;
            check.line = chosen.firstControlLine;
            check.differLine = check.line;
            check.reading = lineReading(device, start, check.offset, code, head);
        } else {
            check.offset = -1;
            check.line = 0;
        }
        device->seek(start);
        return check;
    }
    // A file that its mark names another code of, and that neither reads, is told as the
    // mark's code: that is what the file says it is.
    const ByteScan& refused = r.marked ? *r.marked : chosen;
    if (r.marked) {
        check.code = markCode(mark);
        check.textEnd = refused.textEnd;
        check.cut = refused.cutAt >= 0;
        check.offset = refused.firstBad;
        check.line = refused.firstBadLine;
        check.nul = refused.firstBadNul;
    }
    const bool latinWord = !refused.firstBadNul && isLatinLetter(refused.badByte)
        && (isAsciiLetter(refused.badPrev) || isAsciiLetter(refused.badNext));
    check.verdict = refused.badSpots == 1 && refused.suspects == 0 && !latinWord
        ? CodeCheck::Damaged
        : CodeCheck::WrongCode;
    device->seek(start);
    return check;
}

bool LineReader::cutStandsAlone(QIODevice* device, const CodeCheck& check)
{
    if (!check.cut || check.textEnd < 0 || !device || device->isSequential())
        return false;
    const qint64 resume = device->pos();
    device->seek(0);
    const QByteArray head = device->read(4);
    const bool utf16 = isUtf16Code(check.code);
    const bool bigEndian = utf16 && head.startsWith("\xFE\xFF");
    int mark = 0;
    codecForMark(head, &mark);
    // The text begins after a mark of its own code's family.
    const bool utf8Code = check.code == CodeUtf8 || check.code == CodeUtf8Bom;
    const qint64 first = (mark == 3 && utf8Code) || (mark == 2 && utf16) ? mark : 0;
    const int unit = utf16 ? 2 : 1;
    // Backwards from the cut character over blanks: a line end or the text's start means it
    // stands alone. Any other byte is text (in Shift-JIS a trail byte may be ASCII, but never
    // a blank or a line end).
    bool alone = false;
    qint64 at = check.textEnd;
    for (;;) {
        if (at <= first) {
            alone = true;
            break;
        }
        const qint64 from = at - (qMin<qint64>(at - first, 4096) / unit) * unit;
        if (from >= at || !device->seek(from))
            break;
        const QByteArray block = device->read(at - from);
        if (block.size() != at - from)
            break;
        qsizetype i = block.size();
        bool decided = false;
        while (i >= unit) {
            const auto a = static_cast<unsigned char>(block.at(i - unit));
            const auto b = static_cast<unsigned char>(block.at(i - 1));
            const ushort u = !utf16 ? a : bigEndian ? ushort(a << 8 | b) : ushort(b << 8 | a);
            if (u == ' ' || u == '\t') {
                i -= unit;
                continue;
            }
            alone = u == '\n' || u == '\r';
            decided = true;
            break;
        }
        if (decided)
            break;
        at = from;
    }
    device->seek(resume);
    return alone;
}

qint64 LineReader::undecodedByte(QIODevice* device, int code, int* usedCode)
{
    CodeCheck check = checkCode(device, code);
    // As a reader that is not told the code exactly reads: a mark or UTF-8 bytes decide.
    if (check.verdict == CodeCheck::OtherReading)
        check.takeLetters();
    if (usedCode)
        *usedCode = check.code;
    if (check.verdict == CodeCheck::WrongCode || check.verdict == CodeCheck::Damaged)
        return check.offset;
    return check.cut ? check.textEnd : -1;
}
