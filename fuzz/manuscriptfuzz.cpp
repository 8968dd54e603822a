// Feeds arbitrary bytes, decoded as UTF-8 and as Latin-1, to the citation-mark scanner of
// plain-text and HTML manuscripts, and checks what it must never do: crash, hang, or report
// marks outside the text, out of order, overlapping, with a group or file index it did not
// give, or a deletion position that is not the first "#" of a pair; then rewrites the text as
// a reference-list run does (plain text and HTML) and checks the result against its fragments
// and that every break of the text is still there, in order. Replayed by the plain driver (the
// corpus test), or as a libFuzzer target with -DVORN_LIBFUZZER.
#include "characters.h"
#include "citationrun.h"
#include "fuzzsettings.h"
#include "makerefrun.h"
#include "textparse.h"

#include <QBuffer>
#include <QByteArray>
#include <QSet>
#include <QString>
#include <cstdio>
#include <cstdlib>

namespace
{
void fail(const char* what)
{
    std::fprintf(stderr, "manuscriptfuzz: %s\n", what);
    std::abort();
}

void check(const QString& text, bool html)
{
    TextParse scanner(QStringLiteral("Papers"), text, html);
    if (scanner.parse() != 0)
        fail("the scanner failed");
    const QStringList files = scanner.dataFileList();
    if (files.isEmpty() || files.at(0) != QLatin1String("Papers"))
        fail("entry 0 of the data-file list changed");
    // A mark left unread was begun by its "[" or, chained to the one before it, by "#".
    for (const TextParse::LeftMark& mark : scanner.leftMarks()) {
        if (mark.place == QLatin1String("unread") && !mark.markText.startsWith(QLatin1Char('['))
            && !mark.markText.startsWith(QLatin1Char('#')))
            fail("an unread mark that was never begun");
    }
    int last = -1;
    for (const tagRecordPosition& mark : scanner.recordPositions()) {
        if (mark.startOffset <= last || mark.endOffset < mark.startOffset
            || mark.endOffset >= text.size())
            fail("a mark outside the text or overlapping another");
        last = mark.endOffset;
        if (mark.groupIndex < 0 || mark.fileIndex < 0 || mark.fileIndex >= files.size())
            fail("a group or file index out of range");
        if (mark.recordNumber < -1 || mark.listIndex != 0)
            fail("a record number or list index out of range");
        // In HTML the first character may be written as a reference ("&#35;").
        QString first = text.at(mark.startOffset);
        if (html)
            TextParse::referenceLength(text, mark.startOffset, &first);
        if (first != QLatin1String("#") && first != QLatin1String("["))
            fail("a mark that begins with neither \"#\" nor \"[\"");
    }
    const QVector<int> deletions = scanner.deletePositions();
    int previous = -1;
    for (int i = 0; i < deletions.size();) {
        // In HTML the first "#" may be written as a reference: the run of positions is it.
        int last = i;
        while (
            html && last + 1 < deletions.size() && deletions.at(last + 1) == deletions.at(last) + 1)
            ++last;
        const int d = deletions.at(i);
        const int length = deletions.at(last) - d + 1;
        QString character;
        const bool sign = length == 1 ? text.at(d) == QLatin1Char('#')
                                      : TextParse::referenceLength(text, d, &character) == length
                && character == QLatin1String("#");
        if (d <= previous || d + length >= text.size() || !sign)
            fail("a deletion position that is not a doubled \"#\"");
        previous = d + length - 1;
        i = last + 1;
    }
}
FuzzEnvironment& manuscriptEnvironment()
{
    static FuzzEnvironment e("manuscriptfuzz");
    return e;
}

// Reads and numbers the marks of text as the run does before it writes the citations.
void readMarks(MakeRefRun& run, const QString& text)
{
    run.dataFileNames = QStringList { QStringLiteral("Papers") };
    run.manuscriptText = text;
    run.recordPositions = run.textParse();
    numberCitations(run);
}

// The run's writing of an HTML manuscript: no citation range holds a tag that breaks the line.
void checkHtmlRewrite(const QString& text)
{
    MakeRefRun run(nullptr, MakeRefRun::Html, CodeUtf16);
    readMarks(run, text);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (run.writeCitations(buffer) != 0)
        fail("writing the citations failed");
    // Everything outside the ranges is copied: no range may hold a tag that breaks the line.
    const QVector<QPair<int, int>> markup = run.skippedMarkup;
    auto piece = markup.cbegin();
    for (const tagCitePosition& cite : run.citePositions) {
        while (piece != markup.cend() && piece->first < cite.startOffset)
            ++piece;
        for (auto p = piece; p != markup.cend() && p->first <= cite.endOffset; ++p) {
            if (TextParse::breakTag(text, p->first))
                fail("a citation replaced a tag that breaks the line");
        }
    }
}

// The run's writing of a plain-text manuscript: every citation group replaced by its text
// and every escaping "#" dropped, nothing else changed, whatever the marks; the breaks stay.
void checkRewrite(const QString& text)
{
    MakeRefRun run(nullptr, MakeRefRun::PlainText, CodeUtf16);
    readMarks(run, text);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    int position = 0;
    QString expected;
    const QSet<int> deletions(run.deletePositions.cbegin(), run.deletePositions.cend());
    auto copy = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            if (!deletions.contains(i))
                expected += text.at(i);
        }
    };
    for (const tagCitePosition& cite : run.citePositions) {
        if (cite.startOffset < position || cite.endOffset < cite.startOffset)
            fail("citation groups out of order");
        run.saveFragment(buffer, position, cite.startOffset);
        copy(position, cite.startOffset);
        MakeRefRun::save(
            buffer, run.setOutputVariant(MakeRefRun::setCitePhrases(cite.citeText, false)));
        expected += cite.citeText;
        position = cite.endOffset + 1;
    }
    run.saveFragment(buffer, position, int(text.size()));
    copy(position, int(text.size()));
    if (decodeText(buffer.data(), CodeUtf16) != expected)
        fail("the rewritten manuscript differs from its fragments and citations");
    for (const tagCitePosition& cite : run.citePositions) {
        for (int i = cite.startOffset; i <= cite.endOffset; ++i) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t'))
                fail("a citation replaced a break");
        }
    }
    TextParse before(QStringLiteral("Papers"), text);
    TextParse after(QStringLiteral("Papers"), expected);
    before.parse();
    after.parse();
    if (after.breaks() != before.breaks())
        fail("a break of the text was lost or moved");
    // The second scan, over the finished text, finds only doubled "#".
    run.manuscriptText = expected;
    int previous = -1;
    for (int d : run.textParse2()) {
        if (d <= previous || d + 1 >= expected.size() || expected.at(d) != QLatin1Char('#')
            || expected.at(d + 1) != QLatin1Char('#'))
            fail("the second scan's deletion is not a doubled \"#\"");
        previous = d + 1;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    manuscriptEnvironment();
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    for (const QString& text : { QString::fromUtf8(bytes), QString::fromLatin1(bytes) }) {
        check(text, false);
        check(text, true);
    }
    if (size < 20000) {
        checkRewrite(QString::fromLatin1(bytes));
        checkHtmlRewrite(QString::fromUtf8(bytes));
    }
    return 0;
}
