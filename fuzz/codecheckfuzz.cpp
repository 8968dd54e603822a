// Feeds arbitrary bytes to the look through an import file (LineReader::checkCode) in each
// character code, then reads the file as an import does, in the code chosen or in the one
// offered, up to the end the check found. Checks that every offset lies inside the file,
// that a refused file names its line (the line the reader hands out: LF, CRLF and CR end
// one), that a code offered or advised reads the whole file, that a file read so holds no
// NUL and, in the code it is read in, no replacement character the bytes did not hold.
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

// The line of byte offset as the line reader counts lines.
qint64 lineOf(const QByteArray& bytes, qint64 offset)
{
    // CR and LF each end a line; one right after the other that has not been paired makes
    // one end with it (CRLF, LF CR).
    qint64 line = 1;
    char open = 0;
    for (qint64 i = 0; i < offset; ++i) {
        const char c = bytes.at(i);
        if (c != '\r' && c != '\n') {
            open = 0;
        } else if (open != 0 && open != c) {
            open = 0;
        } else {
            ++line;
            open = c;
        }
    }
    return line;
}

bool isUtf16(int code)
{
    return code == CodeUtf16 || code == CodeUtf16Bom;
}

void readAs(QBuffer& buffer, const QByteArray& bytes, int code, qint64 textEnd)
{
    buffer.seek(0);
    LineReader reader(&buffer, code);
    reader.setExactCode(true);
    reader.setEnd(textEnd);
    QString line;
    for (int lines = 0; reader.readLine(&line); ++lines) {
        if (lines > bytes.size() + 1)
            fail("more lines than bytes");
        if (!isUtf16(code) && line.contains(QChar(0)))
            fail("a NUL was read as text");
        if (line.contains(QChar(QChar::ReplacementCharacter)) && !bytes.contains("\xEF\xBF\xBD")
            && !isUtf16(code) && code != CodeAscii)
            fail("a file that reads whole was read with replacement characters");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    using C = LineReader::CodeCheck;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (int code = CodeAscii; code <= CodeEucJp; ++code) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        C check = LineReader::checkCode(&buffer, code);
        if (buffer.pos() != 0)
            fail("the device was not put back");
        if (check.textEnd < -1 || check.textEnd > bytes.size())
            fail("the text ends outside the file");
        if (check.cut && check.textEnd < 0)
            fail("a cut file without its end");
        const bool question = check.verdict == C::OtherReading || check.verdict == C::Garbled;
        const bool refused = check.verdict == C::WrongCode || check.verdict == C::Damaged;
        if (refused && check.chosenReads)
            fail("a refusal of a code that reads the file");
        if (check.verdict == C::Clean && !check.chosenReads)
            fail("a file read in a code that does not read it");
        if (question && (check.lettersCode < 0 || check.lettersCode == check.code))
            fail("a question without another code");
        if (question && (check.reading.isNull() || check.lettersReading.isNull()))
            fail("a question without both readings");
        // Every reading shown differs from every other: the quotes are taken where they differ.
        if (question) {
            QStringList quotes = check.alsoReadings;
            quotes << check.lettersReading;
            if (check.chosenReads)
                quotes << check.reading;
            for (int i = 0; i < quotes.size(); ++i) {
                for (int j = i + 1; j < quotes.size(); ++j) {
                    if (quotes.at(i) == quotes.at(j))
                        fail("two readings quoted alike");
                }
            }
            if (check.alsoReadings.size() != check.alsoCodes.size())
                fail("a code offered without its reading");
        }
        for (const int also : check.alsoCodes) {
            buffer.seek(0);
            if (also == check.code || also == check.lettersCode
                || !LineReader::checkCode(&buffer, also).chosenReads)
                fail("a code offered beside others that does not read the file");
        }
        buffer.seek(0);
        // Mixed: ISO 8859-1 reads the file, UTF-8 does not; both readings are shown and the
        // first byte UTF-8 does not read is named.
        if (check.verdict == C::Mixed) {
            if (code != CodeAscii || !check.chosenReads || check.lettersCode != -1)
                fail("a mixed question outside ISO 8859-1");
            if (check.reading.isNull() || check.lettersReading.isNull())
                fail("a mixed question without both readings");
            if (check.offset < 0 || check.offset >= bytes.size() || check.mixedBad < 1
                || check.line != lineOf(bytes, check.offset))
                fail("a mixed question without the byte UTF-8 does not read");
        }
        // Controls: ISO 8859-1 reads the file, and the first byte that makes it doubtful is
        // named; no C1 control is ever read so without a question, nor advised.
        if (check.verdict == C::Controls) {
            if (code != CodeAscii || !check.chosenReads || check.lettersCode == CodeAscii)
                fail("a question about controls outside ISO 8859-1");
            if (check.offset < 0 || check.offset >= bytes.size()
                || check.line != lineOf(bytes, check.offset))
                fail("a question about controls without its byte");
        }
        const auto holdsControls = [&](qint64 end) {
            const QByteArray text = end >= 0 ? bytes.left(end) : bytes;
            for (char c : text) {
                if ((unsigned char)c >= 0x80 && (unsigned char)c < 0xA0)
                    return true;
            }
            return false;
        };
        if (check.verdict == C::Clean && check.code == CodeAscii && holdsControls(check.textEnd))
            fail("C1 controls read as ISO 8859-1 without a question");
        if (check.lettersCode == CodeAscii && holdsControls(check.lettersTextEnd))
            fail("ISO 8859-1 offered or advised for C1 controls");
        if (check.nearCode >= 0 && check.lettersCode >= 0)
            fail("a near code beside a code that reads the whole file");
        if (check.verdict == C::Clean && check.offset != -1)
            fail("a clean file with a bad byte");
        // A cut character alone on the last line is told as such only for a cut file.
        if (LineReader::cutStandsAlone(&buffer, check) && !check.cut)
            fail("a cut character alone in a file that is not cut");
        if (buffer.pos() != 0)
            fail("the device was not put back after the look at a cut end");
        if (refused || (check.verdict == C::OtherReading && !check.chosenReads)) {
            if (check.offset < 0 || check.offset >= bytes.size() || check.line < 1)
                fail("a refused file without its byte and line");
            if (!isUtf16(check.code) && check.line != lineOf(bytes, check.offset))
                fail("a refused byte on another line than the one named");
        }
        if (check.verdict == C::Clean || check.verdict == C::Mixed || check.verdict == C::Controls
            || (question && check.chosenReads))
            readAs(buffer, bytes, check.code, check.textEnd);
        // A code offered or advised is checked: it reads every byte of the file.
        if (check.lettersCode >= 0) {
            buffer.seek(0);
            const C advised = LineReader::checkCode(&buffer, check.lettersCode);
            if (!advised.chosenReads)
                fail("a code offered or advised that does not read the file");
            check.takeLetters();
            readAs(buffer, bytes, check.code, check.textEnd);
        }
    }
    return 0;
}
