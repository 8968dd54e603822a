// Feeds arbitrary bytes, decoded as UTF-8 and as Latin-1, to the citation-mark scanner of
// TeX manuscripts and checks that its marks lie in the text, in order, never overlap, and
// that the keys of one command cover it from its tilde to its "}", that no command in a
// comment, a verbatim block, a switched-off part or after the document's end is read and
// that one data file is listed once; an unclosed part (an \\iffalse without its \\fi, a
// verbatim block never ended) is the last and runs to the end; keys that name no record,
// files brought in and cite commands it does not take are named where they stand. Replayed
// by the plain driver (the corpus test), or as a libFuzzer target with -DVORN_LIBFUZZER.
#include "textextparse.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QVector>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace
{
void fail(const char* what)
{
    std::fprintf(stderr, "texmanuscriptfuzz: %s\n", what);
    std::abort();
}

// For each position of the text, whether a "%" that no backslash escapes stands before it on
// its line.
QVector<bool> commentedPositions(const QString& text)
{
    QVector<bool> commented(text.size(), false);
    bool comment = false;
    int backslashes = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n')) {
            comment = false;
            backslashes = 0;
            continue;
        }
        commented[i] = comment;
        if (c == QLatin1Char('%') && backslashes % 2 == 0)
            comment = true;
        backslashes = c == QLatin1Char('\\') ? backslashes + 1 : 0;
    }
    return commented;
}

void check(const QString& text)
{
    TeXTextParse scanner(QStringLiteral("Papers"), nullptr, text);
    if (scanner.parse() != 0)
        fail("the scanner failed");
    const QStringList files = scanner.dataFileList();
    if (files.isEmpty() || files.at(0) != QLatin1String("Papers"))
        fail("entry 0 of the data-file list changed");
    const QVector<bool> commented = commentedPositions(text);
    // Only an argument read as written holds a "%" that opens no comment (also that of a
    // command the text declares with \newmint or \newmintinline).
    auto verbatimBefore = [&text](int pos) {
        const QStringView before = QStringView(text).left(pos);
        for (const char* command :
            { "\\verb", "\\url", "\\href", "\\path", "\\nolinkurl", "\\lstinline", "\\Verb",
                "\\mintinline", "ShortVerb", "ShortInline", "\\newmint" }) {
            if (before.contains(QLatin1String(command)))
                return true;
        }
        return false;
    };
    const QVector<TeXTextParse::Hidden> hidden = TeXTextParse::hiddenParts(text);
    int edge = 0;
    for (const TeXTextParse::Hidden& part : hidden) {
        if (part.start < edge || part.end <= part.start || part.end > text.size())
            fail("hidden parts out of order, empty or outside the text");
        if (part.unclosed && (&part != &hidden.last() || part.end != text.size()))
            fail("an unclosed part that does not run to the end of the text");
        edge = part.end;
    }
    const int documentEnd = TeXTextParse::documentEnd(text);
    if (documentEnd >= 0 && !QStringView(text).mid(documentEnd).startsWith(QLatin1String("\\end")))
        fail("a document end that is no \\end");
    int last = -1;
    // The command of the current key is a use of the manuscript's own cite macro: its range
    // runs from the macro's backslash to its last argument (a delimiter perhaps), and what
    // its body writes around the cite is kept.
    bool wrapped = false;
    for (const tagRecordPosition& mark : scanner.recordPositions()) {
        if (mark.startOffset <= last || mark.endOffset < mark.startOffset
            || mark.endOffset >= text.size())
            fail("a mark outside the text or overlapping another");
        const QChar opening = text.at(mark.startOffset);
        const bool first = opening == QLatin1Char('~') || opening == QLatin1Char('\\');
        if (!first && (mark.startOffset != last + 1 || text.at(last) != QLatin1Char(',')))
            fail("a key range that does not follow its command's previous key");
        if (first)
            wrapped = opening == QLatin1Char('\\')
                || !QStringView(text).mid(mark.startOffset).startsWith(QLatin1String("~\\cite{"));
        if (!first && !mark.leadText.isEmpty())
            fail("text before a citation that does not begin its command");
        const QChar end = text.at(mark.endOffset);
        if (!wrapped && end != QLatin1Char('}') && end != QLatin1Char(','))
            fail("a key range that ends at neither \",\" nor \"}\"");
        if (!wrapped && !mark.leadText.isEmpty())
            fail("text before the citation of a cite command of its own");
        last = mark.endOffset;
        if (mark.groupIndex != 0 || mark.fileIndex < 0 || mark.fileIndex >= files.size())
            fail("a group or file index out of range");
        if (mark.recordNumber < 0 || mark.listIndex != 0 || mark.markText.trimmed().isEmpty())
            fail("a record number, list index or key out of range");
        if (first && commented.at(mark.startOffset) && !verbatimBefore(mark.startOffset))
            fail("a cite command in a comment was read");
        for (const TeXTextParse::Hidden& part : hidden) {
            if (mark.startOffset >= part.start && mark.startOffset < part.end)
                fail("a cite command in text that is not typeset was read");
        }
        if (documentEnd >= 0 && mark.endOffset >= documentEnd)
            fail("a cite command after the document's end was read");
        // Keys that name no record are written again as a cite command of their own.
        if (!wrapped && !mark.keptText.isEmpty()
            && (!mark.keptText.startsWith(QLatin1String("~\\cite{"))
                || !mark.keptText.endsWith(QLatin1Char('}')) || end != QLatin1Char('}')))
            fail("keys kept in another form than a cite command, or before the last key");
    }
    int previousKey = -1;
    for (const TeXTextParse::UnresolvedKey& key : scanner.unresolvedKeys()) {
        if (key.position <= previousKey || key.position >= text.size() || key.key.isEmpty()
            || !QStringView(text).mid(key.position).startsWith(key.key))
            fail("a key named where it does not stand, or out of order");
        previousKey = key.position;
    }
    int previousFile = -1;
    for (const TeXTextParse::BroughtIn& file : scanner.broughtIn()) {
        if (file.position <= previousFile || file.name.isEmpty()
            || !QStringView(text).mid(file.position).startsWith(file.command))
            fail("a file named where no command brings it in, or out of order");
        for (const TeXTextParse::Hidden& part : hidden) {
            if (file.position >= part.start && file.position < part.end)
                fail("a file named in text TeX does not read");
        }
        previousFile = file.position;
    }
    // Cite commands the scanner does not take are named where TeX reads them, in order.
    int previousCite = -1;
    for (const TeXTextParse::OtherCite& cite : scanner.otherCites()) {
        if (cite.position <= previousCite || cite.position >= text.size()
            || !cite.command.startsWith(QLatin1Char('\\'))
            || !QStringView(text).mid(cite.position).startsWith(cite.command.left(120)))
            fail("a cite command named where it does not stand, or out of order");
        if (commented.at(cite.position) && !verbatimBefore(cite.position))
            fail("a cite command in a comment was named");
        for (const TeXTextParse::Hidden& part : hidden) {
            if (cite.position >= part.start && cite.position < part.end)
                fail("a cite command named in text TeX does not read");
        }
        previousCite = cite.position;
    }
    // A switch named as unknown stands in the text, in order, and holds a cited key.
    int previousSwitch = -1;
    for (const TeXTextParse::Undecided& part : scanner.undecidedSwitches()) {
        if (part.start <= previousSwitch || part.start >= part.end || part.end > text.size()
            || !part.word.startsWith(QLatin1Char('\\')))
            fail("an unknown switch named out of order or outside the text");
        const QVector<tagRecordPosition>& marks = scanner.recordPositions();
        const auto first = std::lower_bound(marks.cbegin(), marks.cend(), part.start,
            [](const tagRecordPosition& mark, int at) { return mark.startOffset < at; });
        if (first == marks.cend() || first->startOffset >= part.end)
            fail("an unknown switch named that holds no citation");
        previousSwitch = part.start;
    }
    // One entry per data file, whatever the letter case of its name.
    QSet<QString> names;
    for (const QString& file : files)
        names.insert(file.toUpper());
    if (names.size() != files.size())
        fail("one data file listed twice");
    if (scanner.leftMarks().size() > text.count(QLatin1String("~\\cite{")))
        fail("more commands named than the text holds");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    check(QString::fromUtf8(bytes));
    check(QString::fromLatin1(bytes));
    return 0;
}
