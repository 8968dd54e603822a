// Differential check of the one-pass code look (LineReader::checkCode) against a plain
// decoder of each code: the toolkit's decoder for ISO 8859-1, Shift-JIS and EUC-JP, and a
// plain loop for UTF-8 and UTF-16. Both must agree whether the bytes read whole in the
// code (no byte that is no character, no NUL inside the text, no character cut by the end)
// and, for UTF-8, on the first byte that does not read.
#include "characters.h"
#include "linereader.h"

#include <QBuffer>
#include <QByteArray>
#include <QTextCodec>
#include <cstdio>
#include <cstdlib>

namespace
{
void fail(const char* what, int code)
{
    std::fprintf(stderr, "codedifffuzz: %s (code %d)\n", what, code);
    std::abort();
}

// The bytes less a run of NUL bytes (units) at their end, which the look takes for
// padding; in UTF-16 a last odd zero byte after such units is padding too.
QByteArray unpadded(const QByteArray& bytes, int unit)
{
    qsizetype end = bytes.size();
    if (unit == 2 && end % 2 && bytes.at(end - 1) == '\0' && end >= 3 && bytes.at(end - 2) == '\0'
        && bytes.at(end - 3) == '\0')
        --end;
    while (end >= unit && bytes.mid(end - unit, unit).count('\0') == unit)
        end -= unit;
    return bytes.left(end);
}

// UTF-8: the first byte that is not part of a whole, shortest-form character or is NUL.
qsizetype plainUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        const unsigned c = p[i];
        if (c == 0)
            return i;
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length = c >= 0xC2 && c <= 0xDF ? 2
            : c >= 0xE0 && c <= 0xEF        ? 3
            : c >= 0xF0 && c <= 0xF4        ? 4
                                            : 0;
        if (length == 0 || i + length > size)
            return i;
        char32_t value = c & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
        for (int k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return i;
            value = value << 6 | (p[i + k] & 0x3F);
        }
        const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return i;
        i += length;
    }
    return -1;
}

// UTF-16 LE: whether every unit pairs up and none is zero.
bool plainUtf16(const QByteArray& bytes)
{
    if (bytes.size() % 2)
        return false;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t u
            = char16_t((unsigned char)bytes.at(i) | (unsigned char)bytes.at(i + 1) << 8);
        if (u == 0 || QChar::isLowSurrogate(u))
            return false;
        if (QChar::isHighSurrogate(u)) {
            if (i + 3 >= bytes.size())
                return false;
            const char16_t v
                = char16_t((unsigned char)bytes.at(i + 2) | (unsigned char)bytes.at(i + 3) << 8);
            if (!QChar::isLowSurrogate(v))
                return false;
            i += 2;
        }
    }
    return true;
}

// A byte code through the toolkit's decoder: whole when nothing is replaced or lost.
bool plainBytes(const QByteArray& bytes, int code)
{
    if (bytes.contains('\0'))
        return false;
    QTextCodec* codec = codecForCode(code);
    // A blank after the bytes shows a character the decoder waits on at the end.
    const QString text = codec->toUnicode(bytes + ' ');
    if (!text.endsWith(QLatin1Char(' ')))
        return false;
    if (text.contains(QChar(QChar::ReplacementCharacter)))
        return false;
    // The substitute character marks a byte it could not read; Shift-JIS also reads the
    // control byte 0x7F as it.
    if (!bytes.contains('\x1A') && !bytes.contains('\x7F') && text.contains(QChar(0x1A)))
        return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // A byte-order mark chooses its own reading: compared without one.
    int mark = 0;
    codecForMark(bytes, &mark);
    if (mark != 0)
        bytes.prepend('a');
    for (int code :
        { int(CodeAscii), int(CodeShiftJis), int(CodeUtf8), int(CodeUtf16), int(CodeEucJp) }) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        const LineReader::CodeCheck check = LineReader::checkCode(&buffer, code);
        const bool whole = check.chosenReads && !check.cut;
        const QByteArray text = unpadded(bytes, code == CodeUtf16 ? 2 : 1);
        bool plain = false;
        if (code == CodeUtf8) {
            const qsizetype bad = plainUtf8(text);
            plain = bad < 0;
            if (!check.chosenReads && check.offset != bad)
                fail("UTF-8: another first byte than the plain decoder's", code);
        } else if (code == CodeUtf16) {
            plain = plainUtf16(text);
        } else {
            plain = plainBytes(text, code);
        }
        if (whole != plain)
            fail(whole ? "the look reads what the plain decoder does not"
                       : "the plain decoder reads what the look does not",
                code);
    }
    return 0;
}
