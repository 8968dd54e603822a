// Feeds arbitrary bytes to the look through an import file (LineReader::checkCode) in each
// character code, then reads the file as an import does, up to the end the check found.
// Checks that every offset lies inside the file, that a refused file names its line (the
// right one), that a file read so holds no NUL and, in the code the check chose, no
// replacement character the bytes did not hold.
#include "characters.h"
#include "linereader.h"

#include <QBuffer>
#include <QByteArray>
#include <cstdio>
#include <cstdlib>

namespace
{
void fail(const char* what)
{
    std::fprintf(stderr, "codecheckfuzz: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (int code = CodeAscii; code <= CodeEucJp; ++code) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        const LineReader::CodeCheck check = LineReader::checkCode(&buffer, code);
        if (buffer.pos() != 0)
            fail("the device was not put back");
        if (check.textEnd < -1 || check.textEnd > bytes.size())
            fail("the text ends outside the file");
        if (check.cut && check.textEnd < 0)
            fail("a cut file without its end");
        if (check.verdict == LineReader::CodeCheck::Clean) {
            if (check.offset != -1)
                fail("a clean file with a bad byte");
        } else if (check.offset < 0 || check.offset >= bytes.size() || check.line < 1) {
            fail("a refused file without its byte and line");
        } else if (check.code != CodeUtf16 && check.code != CodeUtf16Bom
            && check.line != 1 + bytes.left(check.offset).count('\n')) {
            // Lines are counted in long strides over plain text: the count must still be exact.
            fail("a refused byte on another line than the one named");
        }
        if (check.verdict != LineReader::CodeCheck::Clean)
            continue;
        LineReader reader(&buffer, check.code);
        reader.setEnd(check.textEnd);
        QString line;
        for (int lines = 0; reader.readLine(&line); ++lines) {
            if (lines > bytes.size() + 1)
                fail("more lines than bytes");
            const bool utf16 = check.code == CodeUtf16 || check.code == CodeUtf16Bom;
            if (!utf16 && line.contains(QChar(0)))
                fail("a NUL was read as text");
            if (line.contains(QChar(QChar::ReplacementCharacter)) && !bytes.contains("\xEF\xBF\xBD")
                && !utf16 && check.code != CodeAscii)
                fail("a clean file read with replacement characters");
        }
    }
    return 0;
}
