// Feeds arbitrary bytes to the citation-mark scanner of RTF manuscripts and checks what it
// must never do: crash, hang, report marks outside the file, out of order or overlapping,
// with a group or file index it did not give, a deletion that is not one whole "#", or
// ranges whose replacement (with the destinations and the braces they held) leaves a file
// the reader no longer reads; then rewrites the file as a reference-list run does and checks
// that every break and every deleted revision of the body text is still there, in order.
// Replayed by the plain driver (the corpus test), or as a libFuzzer target.
#include "characters.h"
#include "citationrun.h"
#include "fuzzsettings.h"
#include "makerefrun.h"
#include "richtextparse.h"

#include <QBuffer>
#include <QByteArray>
#include <QTextCodec>
#include <cstdio>
#include <cstdlib>

namespace
{
void fail(const char* what)
{
    std::fprintf(stderr, "rtfmanuscriptfuzz: %s\n", what);
    std::abort();
}

bool startsMark(const QByteArray& rtf, int at)
{
    const char first = rtf.at(at);
    if (first == '[' || first == '#')
        return true;
    // Line ends inside an escape are skipped, as readers of the format do.
    QByteArray escape;
    for (int i = at; i < rtf.size() && escape.size() < 4; ++i) {
        if (rtf.at(i) != '\r' && rtf.at(i) != '\n')
            escape += rtf.at(i);
    }
    escape = escape.toLower();
    return escape == "\\'5b" || escape == "\\'23";
}

void checkDeletions(const QByteArray& rtf, const QVector<int>& deletions)
{
    QByteArray run;
    int last = -2;
    auto finish = [&]() {
        if (last >= 0 && run != "#" && run.toLower() != "\\'23")
            fail("a deletion that is not one whole \"#\"");
        run.clear();
    };
    for (int d : deletions) {
        if (d <= last || d >= rtf.size())
            fail("a deletion position out of order or outside the file");
        // An escape may hold line ends, which stay.
        bool lineEnds = last >= 0 && d > last + 1;
        for (int p = last + 1; lineEnds && p < d; ++p)
            lineEnds = rtf.at(p) == '\r' || rtf.at(p) == '\n';
        if (d != last + 1 && !lineEnds)
            finish();
        run += rtf.at(d);
        last = d;
    }
    finish();
}

QByteArray replaced(const QByteArray& rtf, const QVector<tagRecordPosition>& marks)
{
    QByteArray out;
    QVector<int> starts;
    for (const tagRecordPosition& mark : marks)
        starts << mark.startOffset;
    int position = 0;
    for (int i = 0; i < marks.size();) {
        int last = i;
        while (last + 1 < marks.size() && marks.at(last + 1).groupIndex > 0)
            ++last;
        const int start = marks.at(i).startOffset;
        const int end = marks.at(last).endOffset;
        // As the run writes a citation: what the range held that outlasts it (formatting,
        // kept groups, braces) follows the number.
        out += rtf.mid(position, start - position) + "(1)";
        out += RichTextParse::heldAfter(rtf, start, end, starts);
        position = end + 1;
        i = last + 1;
    }
    return out + rtf.mid(position);
}

QByteArray withoutDeletions(const QByteArray& rtf, const QVector<int>& deletions)
{
    QByteArray kept;
    int d = 0;
    for (int p = 0; p < rtf.size(); ++p) {
        if (d < deletions.size() && deletions.at(d) == p)
            ++d;
        else
            kept += rtf.at(p);
    }
    return kept;
}

FuzzEnvironment& environment()
{
    static FuzzEnvironment e("rtfmanuscriptfuzz");
    return e;
}

// The run's writing of the citations: the body text keeps its breaks and deleted revisions.
void checkRewrite(const QByteArray& rtf, QTextCodec* codec)
{
    // As the run does: a file whose raw bytes are neither UTF-8 nor characters of its code
    // is refused before anything is written.
    RichTextParse probe(QString(), rtf, codec);
    if (probe.parse() != 0)
        return;
    const bool utf8 = RichTextParse::isUtf8(probe.rawText());
    if (!utf8 && probe.undecodedOffset() >= 0)
        return;
    MakeRefRun run(nullptr, MakeRefRun::RichText, CodeShiftJis);
    run.dataFileNames = QStringList { QStringLiteral("Papers") };
    run.manuscriptBytes = rtf;
    run.richTextUtf8 = utf8;
    run.listInsertOffset = run.setListInsertOffset();
    if (run.listInsertOffset == 0)
        return;
    run.recordPositions = run.marksBeforeList(run.textParse());
    numberCitations(run);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (run.writeCitations(buffer) != 0)
        fail("writing the citations failed");
    const QByteArray out = buffer.data() + rtf.mid(run.listInsertOffset);
    RichTextParse before(QStringLiteral("Papers"), rtf, codec);
    RichTextParse after(QStringLiteral("Papers"), out, codec);
    before.setRawUtf8(utf8);
    after.setRawUtf8(utf8);
    if (before.parse() != 0)
        return;
    if (after.parse() != 0)
        fail("the rewritten file does not read");
    if (after.breaks() != before.breaks())
        fail("a break of the text was lost or moved");
    if (after.deletedText() != before.deletedText())
        fail("a deleted revision was lost or changed");
}

// Text written as bytes of its own: the offset named as undecodable is such a byte, and
// reading those bytes as UTF-8 keeps the marks where they were found.
void checkRawText(const QByteArray& rtf, const RichTextParse& scanner)
{
    static QTextCodec* const codec = codecForCode(CodeShiftJis);
    const int bad = scanner.undecodedOffset();
    if (bad >= rtf.size() || bad < -1 || (bad >= 0 && uchar(rtf.at(bad)) < 0x80))
        fail("an undecodable offset that is no byte above 127");
    RichTextParse utf8(QStringLiteral("Papers"), rtf, codec);
    utf8.setRawUtf8(true);
    if (utf8.parse() != 0)
        fail("reading bytes as UTF-8 made the file unreadable");
    const int badUtf8 = utf8.undecodedOffset();
    if (badUtf8 >= rtf.size() || badUtf8 < -1 || (badUtf8 >= 0 && uchar(rtf.at(badUtf8)) < 0x80))
        fail("an undecodable UTF-8 offset that is no byte above 127");
    if (RichTextParse::isUtf8(scanner.rawText()) && badUtf8 >= 0)
        fail("UTF-8 text found undecodable");
    int last = -1;
    for (const tagRecordPosition& mark : utf8.recordPositions()) {
        if (mark.startOffset <= last || mark.endOffset < mark.startOffset
            || mark.endOffset >= rtf.size() || !startsMark(rtf, mark.startOffset))
            fail("a mark read with UTF-8 text outside the file or overlapping another");
        if (mark.fileIndex < 0 || mark.fileIndex >= utf8.dataFileList().size())
            fail("a file index out of range with UTF-8 text");
        last = mark.endOffset;
    }
}

// Raw double-byte characters whose second byte reads as a brace or a backslash: the run
// writes them as escapes first, which reads as the same marks.
QByteArray escapedAsTheRunDoes(const QByteArray& input, QTextCodec* codec)
{
    const QByteArray rtf = RichTextParse::escapeTrailSigns(input, codec);
    if (rtf == input)
        return rtf;
    RichTextParse raw(QStringLiteral("Papers"), input, codec);
    RichTextParse escaped(QStringLiteral("Papers"), rtf, codec);
    if (raw.parse() != 0 || escaped.parse() != 0)
        fail("a file with raw second bytes read only one way");
    QStringList rawTexts;
    QStringList escapedTexts;
    for (const tagRecordPosition& mark : raw.recordPositions())
        rawTexts << mark.markText;
    for (const tagRecordPosition& mark : escaped.recordPositions())
        escapedTexts << mark.markText;
    if (rawTexts != escapedTexts)
        fail("escaping raw second bytes changed the marks");
    return rtf;
}

void check(const QByteArray& input)
{
    static QTextCodec* const codec = codecForCode(CodeShiftJis);
    const QByteArray rtf = escapedAsTheRunDoes(input, codec);
    RichTextParse scanner(QStringLiteral("Papers"), rtf, codec);
    const int result = scanner.parse();
    if (result > 0 || result < RichTextParse::TooDeep)
        fail("a result outside the known ones");
    const QVector<tagRecordPosition> marks = scanner.recordPositions();
    const QStringList files = scanner.dataFileList();
    if (files.isEmpty() || files.at(0) != QLatin1String("Papers"))
        fail("entry 0 of the data-file list changed");
    if (result != 0) {
        if (!marks.isEmpty() || !scanner.deletePositions().isEmpty() || files.size() != 1)
            fail("a failed parse with marks");
        return;
    }
    int last = -1;
    for (const tagRecordPosition& mark : marks) {
        if (mark.startOffset <= last || mark.endOffset < mark.startOffset
            || mark.endOffset >= rtf.size())
            fail("a mark outside the file or overlapping another");
        last = mark.endOffset;
        if (mark.groupIndex < 0 || mark.fileIndex < 0 || mark.fileIndex >= files.size())
            fail("a group or file index out of range");
        if (mark.recordNumber < -1 || mark.listIndex != 0)
            fail("a record number or list index out of range");
        if (!startsMark(rtf, mark.startOffset))
            fail("a mark that begins with neither \"#\" nor \"[\"");
    }
    checkDeletions(rtf, scanner.deletePositions());
    checkRawText(rtf, scanner);

    RichTextParse again(QStringLiteral("Papers"), replaced(rtf, marks), codec);
    if (again.parse() != 0)
        fail("replacing the marks broke the file");
    RichTextParse copy(
        QStringLiteral("Papers"), withoutDeletions(rtf, scanner.deletePositions()), codec);
    if (copy.parse() != 0)
        fail("dropping the escapes broke the file");
    if (rtf.size() < 20000)
        checkRewrite(rtf, codec);

    // Any range at all: no crash, and only braces come back.
    const int size = int(rtf.size());
    for (int from = 0; from < size; from += 1 + size / 7) {
        const QByteArray net = RichTextParse::bracesHeldNet(rtf, from, size - 1 - from / 2);
        for (const char c : net) {
            if (c != '{' && c != '}')
                fail("braces held net hold something else");
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    environment();
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    check(bytes);
    // The same body inside a document group, so short inputs reach the mark automaton.
    check("{\\rtf1 " + bytes + "}");
    return 0;
}
