// Feeds arbitrary bytes, decoded as UTF-8 and as Latin-1, to the citation-mark scanner of
// TeX manuscripts and checks that its marks lie in the text, in order, never overlap, and
// that the keys of one command cover it from its tilde to its "}", that no command in a
// comment is read and that one data file is listed once. Replayed by the plain
// driver (the corpus test), or as a libFuzzer target with -DVORN_LIBFUZZER.
#include "textextparse.h"

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <cstdlib>

namespace
{
void fail(const char* what)
{
    std::fprintf(stderr, "texmanuscriptfuzz: %s\n", what);
    std::abort();
}

// Whether a "%" that no backslash escapes stands before pos on its line.
bool commented(const QString& text, int pos)
{
    int backslashes = 0;
    for (int i = int(text.lastIndexOf(QLatin1Char('\n'), pos - 1)) + 1; i < pos; ++i) {
        if (text.at(i) == QLatin1Char('%') && backslashes % 2 == 0)
            return true;
        backslashes = text.at(i) == QLatin1Char('\\') ? backslashes + 1 : 0;
    }
    return false;
}

void check(const QString& text)
{
    TeXTextParse scanner(QStringLiteral("Papers"), nullptr, text);
    if (scanner.parse() != 0)
        fail("the scanner failed");
    const QStringList files = scanner.dataFileList();
    if (files.isEmpty() || files.at(0) != QLatin1String("Papers"))
        fail("entry 0 of the data-file list changed");
    int last = -1;
    for (const tagRecordPosition& mark : scanner.recordPositions()) {
        if (mark.startOffset <= last || mark.endOffset < mark.startOffset
            || mark.endOffset >= text.size())
            fail("a mark outside the text or overlapping another");
        const bool first = text.at(mark.startOffset) == QLatin1Char('~');
        if (!first && (mark.startOffset != last + 1 || text.at(last) != QLatin1Char(',')))
            fail("a key range that does not follow its command's previous key");
        const QChar end = text.at(mark.endOffset);
        if (end != QLatin1Char('}') && end != QLatin1Char(','))
            fail("a key range that ends at neither \",\" nor \"}\"");
        last = mark.endOffset;
        if (mark.groupIndex != 0 || mark.fileIndex < 0 || mark.fileIndex >= files.size())
            fail("a group or file index out of range");
        if (mark.recordNumber < 0 || mark.listIndex != 0 || mark.markText.trimmed().isEmpty())
            fail("a record number, list index or key out of range");
        if (first && commented(text, mark.startOffset))
            fail("a cite command in a comment was read");
    }
    // One entry per data file, whatever the letter case of its name.
    for (int i = 0; i < files.size(); ++i) {
        for (int j = i + 1; j < files.size(); ++j) {
            if (files.at(i).toUpper() == files.at(j).toUpper())
                fail("one data file listed twice");
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    check(QString::fromUtf8(bytes));
    check(QString::fromLatin1(bytes));
    return 0;
}
