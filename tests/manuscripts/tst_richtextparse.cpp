/*
 * Checks RichTextParse on small RTF documents, on fixture files and through MakeRefRun. Most tests
 * scan a byte array with parse(), expect 0, and compare the recorded ranges written as short
 * strings by rtfDescribe(). Those ranges are then used as a run would use them: rtfReplaced() puts
 * a text in place of each citation group, rtfWithoutDeletions() drops doubled number signs, and
 * the result must parse again. The ranges and deletion positions are byte offsets into the same
 * array that was scanned, so they lose their meaning once the bytes change.
 */
#include "characters.h"
#include "datamodel.h"
#include "makerefrun.h"
#include "richtextparse.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <QTextCodec>

namespace
{
// The codec handed to the scanners here, also for Western documents; whether bytes pair is decided
// by the document's code page and fonts.
QTextCodec* rtfShiftJis()
{
    return codecForCode(CodeShiftJis);
}

// Marks as "number/group/file=bytes of the range", joined by "|".
QString rtfDescribe(const QByteArray& rtf, const QVector<tagRecordPosition>& marks)
{
    QStringList parts;
    for (const tagRecordPosition& m : marks) {
        // The end offset is inclusive, hence the + 1: a mark at 11 to 13 is three bytes, such as
        // "#12". The numbers come first, so a failed comparison shows whether the reading or the
        // range differs.
        parts << QString::number(m.recordNumber) + QLatin1Char('/') + QString::number(m.groupIndex)
                + QLatin1Char('/') + QString::number(m.fileIndex) + QLatin1Char('=')
                + QString::fromLatin1(rtf.mid(m.startOffset, m.endOffset - m.startOffset + 1));
    }
    return parts.join(QLatin1Char('|'));
}

// The bytes at the deletion positions, runs of adjacent positions joined.
QString rtfDeleted(const QByteArray& rtf, const QVector<int>& positions)
{
    QStringList runs;
    // Starting at -2 makes position 0 open a run too. With -1 it would seem to continue a run, and
    // runs.last() would be called on an empty list.
    int last = -2;
    for (int p : positions) {
        // A gap starts a new string: positions 8, 9, 10 and 13 give two runs, the second with one
        // byte. The positions must ascend for this.
        if (p != last + 1)
            runs << QString();
        runs.last() += QLatin1Char(rtf.at(p));
        last = p;
    }
    return runs.join(QLatin1Char('|'));
}

// What the run does with the marks: each citation group's range replaced by a text and
// the braces the range held net.
QByteArray rtfReplaced(const QByteArray& rtf, const QVector<tagRecordPosition>& marks)
{
    // The marks must be in document order, because the text between groups is copied forward from
    // position and nothing is revisited.
    QByteArray out;
    int position = 0;
    for (int i = 0; i < marks.size();) {
        int last = i;
        // Group index 0 starts a citation group and higher indexes continue it. For "#1, #2" with
        // indexes 0 and 1, the range runs from the first "#" to the 2, so the comma between them
        // is replaced as well.
        while (last + 1 < marks.size() && marks.at(last + 1).groupIndex > 0)
            ++last;
        const int start = marks.at(i).startOffset;
        const int end = marks.at(last).endOffset;
        out += rtf.mid(position, start - position);
        out += "(cite)";
        // Braces that the range closes or opens without a partner have to survive. In "{\b [#12
        // Smith}, 2001]" the range holds one "}", so "(cite)}" is written and the bold group still
        // ends.
        out += RichTextParse::bracesHeldNet(rtf, start, end);
        position = end + 1;
        i = last + 1;
    }
    return out + rtf.mid(position);
}

// Walks the bytes and the deletion list side by side in one pass. The list must ascend without
// duplicates: a position smaller than the current byte would never match and would hold back those
// after it.
QByteArray rtfWithoutDeletions(const QByteArray& rtf, const QVector<int>& deletions)
{
    QByteArray kept;
    int d = 0;
    for (int p = 0; p < rtf.size(); ++p) {
        if (d < deletions.size() && deletions.at(d) == p) {
            ++d;
            continue;
        }
        kept += rtf.at(p);
    }
    return kept;
}

// Returns 0 for a balanced text, the number of groups left open, or -1 as soon as a "}" has no
// opening brace. Binary data is counted like text, so a row with braces in \bin data must have
// them inside the replaced range.
int rtfBraceBalance(const QByteArray& rtf)
{
    int depth = 0;
    for (int i = 0; i < rtf.size(); ++i) {
        if (rtf.at(i) == '\\') {
            // The byte after a backslash is skipped, so "\{" and "\}" do not count and the second
            // of two backslashes does not escape what follows. A hex escape needs nothing more, as
            // its digits are no braces.
            ++i;
            continue;
        }
        if (rtf.at(i) == '{')
            ++depth;
        else if (rtf.at(i) == '}' && --depth < 0)
            return -1;
    }
    return depth;
}
} // namespace

// The citation-mark scanner of RTF manuscripts.
class tst_RichTextParse : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the slot with the suffix _data first and then runs the test once for each row
    // it added. A misspelt suffix would make the data slot a test of its own.
    void marks_data();
    void marks();
    void unclosedLines_data();
    void unclosedLines();
    void heldAfter_data();
    void heldAfter();
    void endsParagraph_data();
    void endsParagraph();
    void offsets();
    void failures_data();
    void failures();
    void deletions_data();
    void deletions();
    void braces_data();
    void braces();
    void shiftJis();
    void hiddenText_data();
    void hiddenText();
    void rawTrailSigns();
    void rawText_data();
    void rawText();
    void fixtures_data();
    void fixtures();
    void run();
};

// An empty marks string says that nothing may be recorded, not that the check is skipped. The
// expected range is written as the raw RTF bytes, while texts holds the decoded mark.
void tst_RichTextParse::marks_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("marks");
    QTest::addColumn<QString>("texts");
    QTest::addColumn<QString>("files"); // after "Papers"

    // Leaving out texts gives a null string, which marks() takes as "do not compare". Most rows
    // need only the ranges, and they already name the number, the group and the file.
    auto row = [](const char* name, const QByteArray& rtf, const char* marks,
                   const char* texts = nullptr, const char* files = "") {
        QTest::newRow(name) << rtf << QString::fromUtf8(marks)
                            << (texts ? QString::fromUtf8(texts) : QString())
                            << QString::fromUtf8(files);
    };
    // The word "and" between the marks ends the first group, so both have group index 0. The full
    // stop after the second bracket is outside its range.
    row("two marks", "{\\rtf1 See #12 and [#13].\\par}", "12/0/0=#12|13/0/0=[#13]", "#12 |[#13]");
    // Fonts, colours, styles, document properties and headers are passed over, but the footnote is
    // read. \bin3 takes the three bytes "#10" as data, so that number is no mark although it
    // stands in a picture group as plain characters.
    row("skipped destinations",
        "{\\rtf1{\\fonttbl{\\f0 Times #1;}}{\\colortbl;\\red0 #2;}{\\stylesheet{\\s0 #3;}}"
        "{\\info{\\title #4 }{\\author #5 }}{\\*\\generator Writer #6 ;}{\\*\\unknown #7 }"
        "{\\header #8 }{\\footnote #9 }{\\pict\\bin3 #10 }#11 \\par}",
        "9/0/0=#9|11/0/0=#11");
    // The link target holds "#9" in the field's instruction; only the field's result is text.
    row("field result found",
        "{\\rtf1 {\\field{\\*\\fldinst {HYPERLINK \"x#9\"}}{\\fldrslt {[#7 Smith]}}}\\par}",
        "7/0/0=[#7 Smith]");
    // An unknown word makes its group a skipped destination only after "\*". Without the star the
    // word is ignored and the group's content is read.
    row("unknown group without star", "{\\rtf1 {\\xyz [#8]}\\par}", "8/0/0=[#8]");
    row("star before a known destination", "{\\rtf1 {\\*\\fonttbl #1 }#2 \\par}", "2/0/0=#2");
    // Each escape is four bytes for one character, so the four characters of "[#1]" cover sixteen
    // bytes. The range has to include them whole, or a replacement would leave half an escape
    // behind.
    row("hex-written mark", "{\\rtf1 \\'5b\\'23\\'31\\'5d\\par}", "1/0/0=\\'5b\\'23\\'31\\'5d",
        "[#1]");
    // The escape ends after two digits: \'23 is the number sign, and the 45 behind it is the
    // number in plain characters.
    row("hex digits in upper case", "{\\rtf1 \\'5B\\'2345\\'5D\\par}", "45/0/0=\\'5B\\'2345\\'5D",
        "[#45]");
    row("par ends a number", "{\\rtf1 #1\\par}", "1/0/0=#1", "#1");
    // A backslash before a line end is a paragraph mark.
    row("backslash and line feed", "{\\rtf1 a [#1, #2\\\n3] #4\\\n#5 b\\\r\n#6\\\r#7}",
        "4/0/0=#4|5/0/0=#5|6/0/0=#6|7/0/0=#7", "#4|#5 |#6|#7");
    row("backslash and line feed after a fallback", "{\\rtf1\\uc1 #1 \\u8226\\\n#2 x}",
        "1/0/0=#1|2/0/0=#2");
    // The quote words become quote signs in the mark's text. The space after \rdblquote only ends
    // the word, which is why the text reads "A"x without a space.
    row("quotes in a comment", "{\\rtf1 [#3 \\ldblquote A\\rdblquote x]\\par}",
        "3/0/0=[#3 \\ldblquote A\\rdblquote x]", "[#3 \"A\"x]");
    // A mark or a citation group never spans a break.
    row("tab inside a bracket", "{\\rtf1 [#3 A\\tab x]\\par}", "");
    // Without the cell break the two numbers would form one citation. Here both carry group index
    // 0.
    row("cells end groups",
        "{\\rtf1 \\trowd\\cellx1000\\cellx2000\\cellx3000 Yeast\\cell #1\\cell #2\\cell\\row}",
        "1/0/0=#1|2/0/0=#2");
    row("paragraph ends a group", "{\\rtf1 a citation #3\\par #4 opens\\par}", "3/0/0=#3|4/0/0=#4");
    row("line break ends a group", "{\\rtf1 #3,\\line #4 x\\par}", "3/0/0=#3|4/0/0=#4");
    row("page, section and column breaks", "{\\rtf1 #1\\page #2\\sect #3\\column #4 x\\par}",
        "1/0/0=#1|2/0/0=#2|3/0/0=#3|4/0/0=#4");
    // Deleted revisions are no text: the edit of #12 to #13 cites 13.
    row("tracked edit",
        "{\\rtf1 See {#1}{\\deleted\\revauthdel1\\revdttmdel1 2}{\\revised\\revauth1\\revdttm1 "
        "3} here\\par}",
        "13/0/0=#1}{\\deleted\\revauthdel1\\revdttmdel1 2}{\\revised\\revauth1\\revdttm1 3",
        "#13 ");
    row("tracked deletion", "{\\rtf1 A{\\deleted\\revauth1\\revdttm1  [#5 Old]} b #6 \\par}",
        "6/0/0=#6");
    // Three ways through the toggle: \deleted hides the 2, \deleted0 brings the 3 back, and \plain
    // ends the last deletion. The number is 13, and the #4 is not cited.
    row("deleted by a toggle", "{\\rtf1 #1\\deleted 2\\deleted0 3 and \\deleted #4\\plain  x\\par}",
        "13/0/0=#1\\deleted 2\\deleted0 3");
    // A number never reads into a field's result.
    row("field after a number",
        "{\\rtf1 #1{\\field{\\*\\fldinst PAGEREF _Ref1 \\\\h}{\\fldrslt 1}} and x\\par}",
        "1/0/0=#1");
    // A field's instruction is never text, also without the "\\*" old writers leave out.
    row("field instruction without a star",
        "{\\rtf1 {\\field{\\fldinst HYPERLINK \"http://h/#12 x\"}{\\fldrslt text}} #3 \\par}",
        "3/0/0=#3");
    // A bookmark is no text a reader sees: the number goes on after it.
    row("bookmark inside a number", "{\\rtf1 #2{\\*\\bkmkstart x}{\\*\\bkmkend x}3 \\par}",
        "23/0/0=#2{\\*\\bkmkstart x}{\\*\\bkmkend x}3");
    // The same "#1, #2" in plain text is one group. The field splits it into two, since replacing
    // one range across the boundary would take part of the field with it.
    row("group across a field", "{\\rtf1 #1, {\\field{\\*\\fldinst X}{\\fldrslt #2}} x\\par}",
        "1/0/0=#1|2/0/0=#2");
    // A bracket may open before a field and close inside it, but not open inside and close after
    // it, as the next row shows.
    row("bracket ending inside a field",
        "{\\rtf1 [#1 see {\\field{\\*\\fldinst X}{\\fldrslt a]}}] x\\par}",
        "1/0/0=[#1 see {\\field{\\*\\fldinst X}{\\fldrslt a]}}]");
    row("bracket leaving its field", "{\\rtf1 {\\field{\\*\\fldinst X}{\\fldrslt [#1 a}}] x\\par}",
        "");
    row("escaped brace in comment", "{\\rtf1 [#4 a\\{b\\}]\\par}", "4/0/0=[#4 a\\{b\\}]",
        "[#4 a{b}]");
    // Index 0 is the open file and 1 is the first other name. "<other>" finds "Other" whatever its
    // case, so the list keeps a single entry in the spelling that came first.
    row("file name", "{\\rtf1 [<Other>#3 x] [<Other>#4] [<other>#5]\\par}",
        "3/0/1=[<Other>#3 x]|4/1/1=[<Other>#4]|5/2/1=[<other>#5]", nullptr, "Other");
    // The open file is matched without regard to case too, so neither name adds an entry.
    row("open file named in another case", "{\\rtf1 [<papers>#3] [<PAPERS>#4]\\par}",
        "3/0/0=[<papers>#3]|4/1/0=[<PAPERS>#4]");
    // The bracket is abandoned at the x; "#3" is then read on its own.
    row("name then x", "{\\rtf1 [<name>x#3]\\par}", "3/0/0=#3");
    // A name joins the data-file list only with a recorded mark.
    // After the number a ">" is comment text: the bracket stays open to the end.
    row("name of an abandoned mark", "{\\rtf1 [<a>x [<b>#1 [<c> #2\\par}", "");
    // Only a ">" before the number closes a name. After the number it is comment text, and the
    // bracket runs on to its "]".
    row("greater-than in comment", "{\\rtf1 [#3 a>b] #4 \\par}", "3/0/0=[#3 a>b]|4/1/0=#4");
    // An undefined mark has record number -1. Its range ends at the question mark, so the "]"
    // stays in the text and separates it from the second one.
    row("undefined", "{\\rtf1 [#?] #? \\par}", "-1/0/0=[#?|-1/0/0=#?");
    // "\uN" is one character and its fallback is never text: no "#?" after a sign.
    row("Unicode characters",
        "{\\rtf1\\uc1 #\\u12479\\'3f x [<\\u25991\\'3f\\u29486\\'3f>#3 caf\\u233\\'e9]\\par}",
        "3/0/1=[<\\u25991\\'3f\\u29486\\'3f>#3 caf\\u233\\'e9]", "[<文献>#3 café]", "文献");
    // The fallback \'3f is a question mark, so reading it would turn "#" into an undefined mark. A
    // negative parameter counts from 65536: -253 is 65283, the full-width number sign, and no mark
    // comes of it here.
    row("default fallback", "{\\rtf1 #\\u12479\\'3f #\\u-253\\'3f2 \\par}", "");
    row("two fallback bytes", "{\\rtf1\\uc2 #\\u12479\\'83\\'5e#2 \\par}", "2/0/0=#2", "#2 ");
    // The parameter ends at the t, which makes t, f and \'3f the three fallback characters. They
    // are counted off inside a skipped group as well, and the mark after the group is read.
    row("fallback escape in a skipped destination", "{\\rtf1\\uc3 {\\xe\\u2tf\\'3f}[#1]\\par}",
        "1/0/0=[#1]");
    // "\*" acts on the next word only.
    row("star flag ends at text", "{\\rtf1 \\*x\\foo [#1]\\par}", "1/0/0=[#1]");
    row("fallback ends at a group", "{\\rtf1\\uc2 {\\u12479?}[#4]\\par}", "4/0/0=[#4]");
    // Bytes pair only in a double-byte code page or font.
    row("accent before a bracket", "{\\rtf1 [#1 Ren\\'e9] a\\par [#2]\\par}",
        "1/0/0=[#1 Ren\\'e9]|2/0/0=[#2]", "[#1 René]|[#2]");
    // In the Japanese font \'5d is the second byte of a character and does not close the bracket.
    // After the font's group has ended, \'e9 stands alone again.
    row("pairs in a Japanese font",
        "{\\rtf1{\\fonttbl{\\f1\\fcharset128 M;}}{\\f1 [#1 \\'83\\'5d]]} [#2 \\'e9]\\par}",
        "1/0/0=[#1 \\'83\\'5d]|2/0/0=[#2 \\'e9]", "[#1 ゾ]|[#2 é]");
    // The font is Western, yet the bytes pair because the document's code page is 932. One of the
    // two, page or font, is enough.
    row("pairs in a Japanese page",
        "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset0 Times;}}\\f0 [#1 \\'83\\'5d]]\\par}",
        "1/0/0=[#1 \\'83\\'5d]", "[#1 ゾ]");
    // The brace stands between the lead byte and the "]", so the bracket closes there instead of
    // being taken as a second byte.
    row("no pair across a group", "{\\rtf1\\ansicpg932 [#1 {\\'83}]]\\par}", "1/0/0=[#1 {\\'83}]");
    // Breaks written as control words end a number and a citation group.
    row("line and cell", "{\\rtf1 #1\\line 2 [#3]\\cell [#4]\\par}",
        "1/0/0=#1|3/0/0=[#3]|4/0/0=[#4]");
    // Marks that touch are one group without any separator; the full stop stays outside the second
    // range.
    row("chained", "{\\rtf1 #1#2.\\par}", "1/0/0=#1|2/1/0=#2");
    // The group runs on past the closing brace. Its range therefore holds a "}" without a partner,
    // the case bracesHeldNet() exists for.
    row("one group across braces", "{\\rtf1 {\\b #1}, #2.\\par}", "1/0/0=#1|2/1/0=#2");
    row("hash then bracket", "{\\rtf1 #12[#13]\\par}", "12/0/0=#12|13/1/0=[#13]", "#12|[#13]");
    // A second number in the comment would be lost: the bracket is left (hiddenText names it).
    row("second number in comment", "{\\rtf1 [#12 x [#13]]\\par}", "");
    // A "#" without digits that "]" or "[" ends is a mark of that "#" alone.
    row("hash without digits", "{\\rtf1 x#] #[#5]\\par}", "0/0/0=#|0/1/0=#|5/2/0=[#5]");
    // A bare #0 is left as text, while the bracketed form is recorded with number 0.
    row("zero", "{\\rtf1 #0 [#0]\\par}", "0/0/0=[#0]");
    // The two values are 2^32 and 2^32 + 1. Wrapped to 32 bits the bracketed one would cite record
    // 1; it is recorded as 0 instead, and the bare one is no mark.
    row("beyond 32 bits", "{\\rtf1 #4294967296 [#4294967297]\\par}", "0/0/0=[#4294967297]");
    row("mark at the end of the document's text", "{\\rtf1 See #12}", "12/0/0=#12", "#12");
    row("marks at the end of a group and of the text", "{\\rtf1 {\\b [#1] #2}#3}",
        "1/0/0=[#1]|2/1/0=#2|3/2/0=#3");
    // A group nested in a deleted revision gives back its state: the mark goes on.
    row("bookmark in a deletion in a mark",
        "{\\rtf1 [#13 Garcia, {\\deleted {\\*\\bkmkstart yr}{\\*\\bkmkend yr}2010}2011] x\\par}",
        "13/0/0=[#13 Garcia, {\\deleted {\\*\\bkmkstart yr}{\\*\\bkmkend yr}2010}2011]");
    // The deleted 1 stands right before 26. Should the inner bookmark groups end the deletion
    // early, the number would read 126.
    row("bookmark in a deletion in a number",
        "{\\rtf1 [#{\\deleted {\\*\\bkmkstart n}{\\*\\bkmkend n}1}26 Lee] x\\par}",
        "26/0/0=[#{\\deleted {\\*\\bkmkstart n}{\\*\\bkmkend n}1}26 Lee]");
    row("formatting group in a deletion", "{\\rtf1 #1{\\deleted {\\b 9}}2 x\\par}",
        "12/0/0=#1{\\deleted {\\b 9}}2");
    // Footnotes are text of their own: marks there are cited, never joined to the body's.
    row("footnote marks", "{\\rtf1 See #1{\\*\\footnote \\chftn [#2 A] and #3} x\\par}",
        "1/0/0=#1|2/0/0=[#2 A]|3/0/0=#3");
    // A footnote without marks is passed over like formatting, so the marks on its two sides stay
    // one citation.
    row("group across a footnote without marks",
        "{\\rtf1 [#1]{\\super\\chftn}{\\*\\footnote note}, [#2] x\\par}",
        "1/0/0=[#1]|2/1/0=[#2]");
    // A footnote with marks ends the number before it: 1 is cited, not 12. The range would
    // otherwise cover the note, and replacing it would remove the note's own citation.
    row("number around a footnote with marks", "{\\rtf1 #1{\\footnote #5 }2 x\\par}",
        "1/0/0=#1|5/0/0=#5");
    // The text box content lies in a shape group that is skipped as a whole; only the mark after
    // these groups is left.
    row("headers, footers, comments and text boxes are not cited",
        "{\\rtf1 {\\headerl #1 }{\\footer #2}{\\*\\annotation #3}{\\shp{\\*\\shpinst{\\sp{\\sn "
        "a}{\\sv #9}}{\\shptxt #4}}}#5 \\par}",
        "5/0/0=#5");
    // Bounded reading: long words and parameters are read whole and cut.
    row("long control word",
        "{\\rtf1 \\" + QByteArray(40, 'x') + " #12 \\" + QByteArray(3000, 'y') + "1 #13 \\par}",
        "12/0/0=#12|13/1/0=#13");
    row("long parameter", "{\\rtf1 \\fs" + QByteArray(30, '9') + " #12 \\par}", "12/0/0=#12");
    row("negative parameter", "{\\rtf1 \\fi-360 #12 \\par}", "12/0/0=#12");
    // The size is given because a QByteArray made from a plain C string would stop at the NUL,
    // which is the ninth of these 20 bytes.
    row("NUL is ordinary", QByteArray("{\\rtf1 a\0b #12 \\par}", 20), "12/0/0=#12");
    // Binary data is never text, in the body or in a skipped destination.
    row("binary in body", "{\\rtf1 \\bin3 #12#13 \\par}", "13/0/0=#13");
    // Four of the five braces are binary data and the fifth closes the picture group. Counting
    // them as groups would end the document before the mark.
    row("binary braces", "{\\rtf1 {\\pict\\bin4 }}}}}#5 \\par}", "5/0/0=#5");
    // The two data bytes are braces inside the comment. They belong to the range but open no
    // groups.
    row("binary inside a comment", "{\\rtf1 [#6 \\bin2 {{ y]\\par}", "6/0/0=[#6 \\bin2 {{ y]");
    // Only the document's group holds body text.
    row("after the last brace", "{\\rtf1 x}#12 [#13]", "");
    row("before the first brace", "#12 [#13]{\\rtf1 x}", "");
    // A second top-level group is read like the first, so body text depends on being inside a
    // group, not on being in the first one.
    row("two top-level groups", "{\\rtf1 a}{\\rtf1 #12 }", "12/0/0=#12");
}

void tst_RichTextParse::marks()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, marks);
    QFETCH(QString, texts);
    QFETCH(QString, files);
    RichTextParse scanner(QStringLiteral("Papers"), rtf, rtfShiftJis());
    // parse() returns 0 on success and one of the class's error codes otherwise. The positions are
    // meant to be read after it.
    QCOMPARE(scanner.parse(), 0);
    QCOMPARE(rtfDescribe(rtf, scanner.recordPositions()), marks);
    // The test is for null, not for empty, so a row could still demand an empty text.
    if (!texts.isNull()) {
        QStringList found;
        for (const tagRecordPosition& m : scanner.recordPositions())
            found << m.markText;
        QCOMPARE(found.join(QLatin1Char('|')), texts);
    }
    // The open file stands first even when no mark names it, which keeps file index 0 valid for
    // marks without a name.
    QStringList expectedFiles { QStringLiteral("Papers") };
    if (!files.isEmpty())
        expectedFiles += files.split(QLatin1Char(','));
    QCOMPARE(scanner.dataFileList(), expectedFiles);
}

// The lines column holds the numbers of paragraphs, counted from 1, in which a bracket with a
// number opens and is not closed. Such brackets are reported but give no mark.
void tst_RichTextParse::unclosedLines_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QString>("marks");
    QTest::addColumn<QString>("held"); // paragraphs of brackets around cited notes, "e" endnote
    // \par ends the open bracket, so the one in the second paragraph is reported and reading goes
    // on normally. The \line in the last paragraph does not count as a new paragraph.
    QTest::newRow("paragraph before the bracket") << QByteArray(
        "{\\rtf1 One.\\par Cells divide [#12 Smith, 2001 as shown\\par Next.\\par "
        "Last\\line [#13 Jones] ends it.\\par}") << "2"
                                                  << "13/0/0=[#13 Jones]"
                                                  << "";
    QTest::newRow("end of the text") << QByteArray("{\\rtf1 a\\par b\\par [<Other>#3 x}") << "3"
                                     << ""
                                     << "";
    // The "]" comes after the field's end and no longer closes the bracket, so it is reported like
    // one that has no end.
    QTest::newRow("field ends first")
        << QByteArray("{\\rtf1 {\\field{\\*\\fldinst X}{\\fldrslt [#1 a}}] x\\par}") << "1"
        << ""
        << "";
    // The lines a and b are paragraph 1, ended by the backslash and line feed. The two cells of
    // the table row together count as paragraph 2, which puts the open bracket in paragraph 3.
    QTest::newRow("paragraphs, not lines")
        << QByteArray("{\\rtf1 a\\line b\\\n\\trowd\\cellx9 c\\cell d\\cell\\row [#1 x\\par}")
        << "3"
        << ""
        << "";
    // The \par inside the footnote does not advance the body's count. The note's bracket is
    // therefore in paragraph 2, footnote 1, and the body's own bracket after it is in paragraph 2
    // as well.
    QTest::newRow("in a footnote")
        << QByteArray("{\\rtf1 a\\par b{\\footnote x\\par [#1 y}[#2 z\\par}") << "2/1,2"
        << ""
        << "";
    // A bracket without a number sign is ordinary text, so reporting it would flag normal prose.
    QTest::newRow("bracket without a number is silent")
        << QByteArray("{\\rtf1 see [\\par [x\\par}") << ""
        << ""
        << "";
    // A bracket around a note that cites is no unclosed mark: it is reported as holding it.
    QTest::newRow("bracket around a cited footnote")
        << QByteArray("{\\rtf1 a\\par See [#5 M\\'fcller{\\footnote Note cites #9.}] here.\\par}")
        << ""
        << "9/0/0=#9"
        << "2";
    // \ftnalt is what turns a footnote into an endnote. The mark inside it is still cited, and the
    // second bracket is not affected by the first one being given up.
    QTest::newRow("bracket around a cited endnote")
        << QByteArray("{\\rtf1 See [#5 x{\\footnote\\ftnalt #9.}] [#6]\\par}") << ""
        << "9/0/0=#9|6/0/0=[#6]"
        << "1e";
    QTest::newRow("bracket around a footnote without marks")
        << QByteArray("{\\rtf1 See [#5 x{\\footnote none}] here.\\par}") << ""
        << "5/0/0=[#5 x{\\footnote none}]"
        << "";
}

void tst_RichTextParse::unclosedLines()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, lines);
    QFETCH(QString, marks);
    QFETCH(QString, held);
    RichTextParse scanner(QStringLiteral("Papers"), rtf, rtfShiftJis());
    QCOMPARE(scanner.parse(), 0);
    QStringList heldFound;
    for (const RichTextParse::HeldNote& note : scanner.heldNotes())
        heldFound << QString::number(note.line) + (note.endnote ? QStringLiteral("e") : QString());
    QCOMPARE(heldFound.join(QLatin1Char(',')), held);
    QStringList found;
    // "paragraph/footnote" for a mark in a footnote.
    const QVector<int> notes = scanner.unclosedNotes();
    // value() returns 0 beyond the end of the list, and 0 stands for the body text, so only marks
    // in a footnote get a slash and a number.
    for (int i = 0; i < scanner.unclosedLines().size(); ++i)
        found << QString::number(scanner.unclosedLines().at(i))
                + (notes.value(i) ? QLatin1Char('/') + QString::number(notes.value(i)) : QString());
    QCOMPARE(found.join(QLatin1Char(',')), lines);
    QCOMPARE(rtfDescribe(rtf, scanner.recordPositions()), marks);
}

// The held bytes are what has to be written after a replaced citation, so that formatting and
// groups begun or ended inside the range keep acting on the text behind it.
void tst_RichTextParse::heldAfter_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QByteArray>("held"); // what follows the first citation group
    // The italics began before the mark and end inside it. Were \i0 lost with the range, the rest
    // of the paragraph would turn italic.
    QTest::newRow("italic ends inside") << QByteArray("{\\rtf1 \\i [#6\\i0  P] showed\\par}")
                                        << QByteArray("\\i0 ");
    // The kept words are followed by one space, which delimits the last of them, so text after the
    // citation cannot run into it.
    QTest::newRow("font back") << QByteArray("{\\rtf1 \\f1 x [#4\\f0\\fs24  Y] caf\\'e9\\par}")
                               << QByteArray("\\f0\\fs24 ");
    // Words and escapes that stand for characters are part of the mark's text and go with it.
    // \plain changes formatting and is kept.
    QTest::newRow("text words dropped")
        << QByteArray("{\\rtf1\\uc1 [#1 caf\\u233\\'e9\\emdash\\'41\\plain] x\\par}")
        << QByteArray("\\plain ");
    QTest::newRow("closed groups and their words")
        << QByteArray("{\\rtf1 {\\b [#1 {\\ul S} T}\\i , 2001] x\\par}") << QByteArray("}\\i ");
    // The group opened in the comment is closed only after the range. Both its brace and its
    // formatting must stay, or the later "}" would close the wrong group.
    QTest::newRow("group left open") << QByteArray("{\\rtf1 [#1 a {\\b\\cf1 b] c}\\par}")
                                     << QByteArray("{\\b\\cf1 ");
    // A tracked deletion is kept with its text, so the revision can still be accepted or rejected
    // in the finished manuscript.
    QTest::newRow("deleted group") << QByteArray("{\\rtf1 #1{\\deleted\\revauth1 2}3 x\\par}")
                                   << QByteArray("{\\deleted\\revauth1 2}");
    // Here the deletion is switched on and off without braces. The held form puts it in a group of
    // its own, so that it cannot reach the text behind the citation.
    QTest::newRow("deleted toggles")
        << QByteArray("{\\rtf1 #1\\deleted 2\\deleted0 3 x\\par}")
        << QByteArray("{\\deleted 2}\\deleted0 ");
    // Deleted at the range's end: the revision goes on after the citation.
    QTest::newRow("deleted past the end")
        << QByteArray("{\\rtf1 #\\deleted{\\deleted0 3} x\\par}")
        << QByteArray("\\deleted{{\\deleted }\\deleted0 ");
    // The field is kept whole, instruction and result, while the italic group around it is dropped
    // because it closes within the range.
    QTest::newRow("field in a comment")
        << QByteArray("{\\rtf1 [#1 {\\i see {\\field{\\*\\fldinst P}{\\fldrslt 3}}}] x\\par}")
        << QByteArray("{\\field{\\*\\fldinst P}{\\fldrslt 3}}");
    // The code page and the default font hold past the group that set them.
    QTest::newRow("code page in a closed group")
        << QByteArray("{\\rtf1\\ansicpg932 [#1 {\\ansicpg1252 a}] \\'83 x\\par}")
        << QByteArray("\\ansicpg1252 ");
    QTest::newRow("code pages at two levels")
        << QByteArray("{\\rtf1 {[#\\ansicpg932{{\\ansicpg5{{}}{}}}{]\\'83}}}")
        << QByteArray("{\\ansicpg5 ");
    // A revision's start and end act even as a Unicode character's fallback, as the reader
    // takes them.
    QTest::newRow("deleted as a fallback")
        << QByteArray("{\\rtf1 [#1\\u2\\deleted>\\plain] x\\par}")
        << QByteArray("{\\deleted>}\\plain ");
    // \deff1 stands in a closed group, yet it is still written out. It follows the \b that came
    // later in the source.
    QTest::newRow("default font in a closed group")
        << QByteArray("{\\rtf1 [#1 {\\deff1 a}\\b] x\\par}") << QByteArray("\\b\\deff1 ");
}

void tst_RichTextParse::heldAfter()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QByteArray, held);
    RichTextParse scanner(QStringLiteral("Papers"), rtf, rtfShiftJis());
    QCOMPARE(scanner.parse(), 0);
    const QVector<tagRecordPosition> marks = scanner.recordPositions();
    QVERIFY(!marks.isEmpty());
    // Finds the last mark of the first citation group, the same walk as in rtfReplaced(). With
    // several groups in a row only the first one is compared.
    int last = 0;
    while (last + 1 < marks.size() && marks.at(last + 1).groupIndex > 0)
        ++last;
    QVector<int> starts;
    for (const tagRecordPosition& mark : marks)
        starts << mark.startOffset;
    // The starts of all marks are passed, not just those of the group, as plain offsets without
    // the rest of the record.
    QCOMPARE(RichTextParse::heldAfter(
                 rtf, marks.first().startOffset, marks.at(last).endOffset, starts),
        held);
}

void tst_RichTextParse::endsParagraph_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<bool>("ends");
    QTest::newRow("paragraph mark before the brace") << QByteArray("{\\rtf1 text\\par}") << true;
    QTest::newRow("LibreOffice ending") << QByteArray("{\\rtf1 {\\loch text}\n\\par }") << true;
    QTest::newRow("open paragraph") << QByteArray("{\\rtf1 text}") << false;
    // A field's result is text, so the paragraph is still open when the last brace comes.
    QTest::newRow("field at the end")
        << QByteArray("{\\rtf1 a {\\field{\\*\\fldinst P}{\\fldrslt 1}}}") << false;
    // The deleted letter is not counted as text, and the \par before it remains the last thing a
    // reader sees.
    QTest::newRow("deleted text after the mark")
        << QByteArray("{\\rtf1 a\\par {\\deleted b}}") << true;
    // With nothing but a font table there is no open paragraph, so the answer is true.
    QTest::newRow("no text") << QByteArray("{\\rtf1 {\\fonttbl{\\f0 Times;}}}") << true;
}

void tst_RichTextParse::endsParagraph()
{
    QFETCH(QByteArray, rtf);
    QFETCH(bool, ends);
    // The position passed is that of the document's last closing brace.
    QCOMPARE(RichTextParse::endsParagraph(rtf, int(rtf.lastIndexOf('}'))), ends);
}

void tst_RichTextParse::offsets()
{
    const QByteArray rtf = "{\\rtf1 See #12 and [#13].\\par}";
    RichTextParse scanner(QStringLiteral("Papers"), rtf, rtfShiftJis());
    QCOMPARE(scanner.parse(), 0);
    const QVector<tagRecordPosition> found = scanner.recordPositions();
    QCOMPARE(found.size(), 2);
    // The number sign is the twelfth byte, offset 11; the end is the offset of the last byte of
    // the mark, not the one after it.
    QCOMPARE(found.at(0).startOffset, 11);
    QCOMPARE(found.at(0).endOffset, 13); // its digit 2
    QCOMPARE(found.at(1).startOffset, 19);
    QCOMPARE(found.at(1).endOffset, 23); // its "]"
    // The second mark has listIndex 0 as well, so after a scan this field is not the mark's place
    // in the document.
    QCOMPARE(found.at(1).listIndex, 0);

    // A hex-written mark starts at its first escape's backslash and ends at the last
    // escape's second digit.
    const QByteArray hex = "{\\rtf1 x\\'5b\\'23\\'31\\'5d y\\par}";
    RichTextParse escapes(QStringLiteral("Papers"), hex, rtfShiftJis());
    QCOMPARE(escapes.parse(), 0);
    QCOMPARE(escapes.recordPositions().size(), 1);
    // The x is byte 7, the first escape starts at 8, and four escapes of four bytes end at 23.
    QCOMPARE(escapes.recordPositions().at(0).startOffset, 8);
    QCOMPARE(escapes.recordPositions().at(0).endOffset, 23);
}

// Nearly every row puts a valid #12 before or after the error, so the test can show that a failed
// scan keeps no mark.
void tst_RichTextParse::failures_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<int>("result");
    QTest::newRow("more opened") << QByteArray("{\\rtf1 #12 {\\b x}")
                                 << int(RichTextParse::UnclosedGroup);
    QTest::newRow("more closed") << QByteArray("{\\rtf1 #12 }}")
                                 << int(RichTextParse::UnmatchedClose);
    // The document reads properly up to the surplus brace at the very end, and it is still refused
    // as a whole.
    QTest::newRow("stray close after the last paragraph")
        << QByteArray("{\\rtf1 #12\\par\\par #13\\par}}") << int(RichTextParse::UnmatchedClose);
    QTest::newRow("bad hex") << QByteArray("{\\rtf1 #12 \\'5x }") << int(RichTextParse::BadHex);
    // Escapes are read whole in skipped destinations too.
    QTest::newRow("bad hex in a skipped destination")
        << QByteArray("{\\rtf1 {\\*\\foo \\'zz}#12 }") << int(RichTextParse::BadHex);
    // The backslash that starts \par comes where the first digit is due, so the escape is refused
    // and not completed from the next word.
    QTest::newRow("escape without digits")
        << QByteArray("{\\rtf1 #12 \\'\\par }") << int(RichTextParse::BadHex);
    // The 1 inside the group could pass for the second digit. An escape is not put together across
    // a brace.
    QTest::newRow("escape cut by a group")
        << QByteArray("{\\rtf1 #12 \\'4{1} }") << int(RichTextParse::BadHex);
    QTest::newRow("end in a word")
        << QByteArray("{\\rtf1 #12 \\par") << int(RichTextParse::EndInControlWord);
    QTest::newRow("end after backslash")
        << QByteArray("{\\rtf1 #12 \\") << int(RichTextParse::EndInControlWord);
    // At the end of the data the parameter could still have gone on, so it counts as cut off, not
    // as a complete \fs2.
    QTest::newRow("end in a parameter")
        << QByteArray("{\\rtf1 #12 \\fs2") << int(RichTextParse::EndInControlWord);
    // The length does not fit an integer. The data then runs to the end of the file, and what is
    // reported is the group that was never closed.
    QTest::newRow("binary beyond the end")
        << QByteArray("{\\rtf1 #12 \\bin99999999999999999999999 x}")
        << int(RichTextParse::UnclosedGroup);
    QTest::newRow("too deep") << QByteArray(RichTextParse::MaxGroupDepth + 1, '{') + "#12 "
            + QByteArray(RichTextParse::MaxGroupDepth + 1, '}')
                              << int(RichTextParse::TooDeep);
}

void tst_RichTextParse::failures()
{
    QFETCH(QByteArray, rtf);
    QFETCH(int, result);
    RichTextParse scanner(QStringLiteral("Papers"), rtf, rtfShiftJis());
    // The error code is the return value of parse() itself, compared with the one the row names.
    QCOMPARE(scanner.parse(), result);
    // The reader says where it stopped: at a sign inside the file, or at its end.
    QVERIFY(scanner.stopOffset() >= 0 && scanner.stopOffset() < rtf.size());
    if (result == RichTextParse::UnmatchedClose)
        QCOMPARE(rtf.at(scanner.stopOffset()), '}');
    // The allowed braces take offsets 0 to MaxGroupDepth - 1, so the first one too many stands at
    // offset MaxGroupDepth.
    if (result == RichTextParse::TooDeep)
        QCOMPARE(scanner.stopOffset(), RichTextParse::MaxGroupDepth);
    // Marks, deletions and file names found before the error must be dropped, or a caller could
    // work with half a document. Only the open file's name remains.
    QVERIFY(scanner.recordPositions().isEmpty());
    QVERIFY(scanner.deletePositions().isEmpty());
    QCOMPARE(scanner.dataFileList(), QStringList { QStringLiteral("Papers") });

    // The group depth limit is not reached by a deep but allowed nesting.
    const QByteArray deep = QByteArray(RichTextParse::MaxGroupDepth, '{') + "#12 "
        + QByteArray(RichTextParse::MaxGroupDepth, '}');
    // Runs with every row, as it does not depend on the row's data. Exactly MaxGroupDepth nested
    // groups must parse and still give their mark.
    RichTextParse allowed(QStringLiteral("Papers"), deep, rtfShiftJis());
    QCOMPARE(allowed.parse(), 0);
    QCOMPARE(allowed.recordPositions().size(), 1);
}

// A doubled number sign is how a manuscript writes a plain one. The rows give the bytes to drop
// and the copy that results.
void tst_RichTextParse::deletions_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<QByteArray>("copy");
    // The first sign of the pair goes, so "##1" becomes "#1" in the copy; it is not recorded as a
    // citation of record 1.
    QTest::newRow("plain") << QByteArray("{\\rtf1 ##1 \\par}") << "#"
                           << QByteArray("{\\rtf1 #1 \\par}");
    // An escaped sign is four bytes and is dropped whole. The 12 behind the second escape are
    // plain digits and stay.
    QTest::newRow("escaped pair") << QByteArray("{\\rtf1 a\\'23\\'2312 \\par}") << "\\'23"
                                  << QByteArray("{\\rtf1 a\\'2312 \\par}");
    // The two signs may be written differently. Again the first one is dropped, whether it is the
    // escape here or the plain sign in the next row.
    QTest::newRow("escape then plain")
        << QByteArray("{\\rtf1 \\'23#3 \\par}") << "\\'23" << QByteArray("{\\rtf1 #3 \\par}");
    QTest::newRow("plain then escape")
        << QByteArray("{\\rtf1 #\\'233 \\par}") << "#" << QByteArray("{\\rtf1 \\'233 \\par}");
    QTest::newRow("three") << QByteArray("{\\rtf1 ## x ## y \\'23\\'23 \\par}") << "#|#|\\'23"
                           << QByteArray("{\\rtf1 # x # y \\'23 \\par}");
    // Line ends inside an escape stay; its other bytes go.
    QTest::newRow("escape with a line end") << QByteArray("{\\rtf1 \\'2\r\n3#1 \\par}") << "\\'2|3"
                                            << QByteArray("{\\rtf1 \r\n#1 \\par}");
    // Text in a skipped destination is not the manuscript's text, so its doubled sign is left as
    // it was.
    QTest::newRow("in a skipped group") << QByteArray("{\\rtf1 {\\info ##1 }x\\par}") << ""
                                        << QByteArray("{\\rtf1 {\\info ##1 }x\\par}");
}

void tst_RichTextParse::deletions()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, deleted);
    QFETCH(QByteArray, copy);
    RichTextParse scanner(QStringLiteral("Papers"), rtf, rtfShiftJis());
    QCOMPARE(scanner.parse(), 0);
    QCOMPARE(rtfDeleted(rtf, scanner.deletePositions()), deleted);
    const QByteArray kept = rtfWithoutDeletions(rtf, scanner.deletePositions());
    QCOMPARE(kept, copy);
    // Only the return value is checked. The copy may now contain "#1" as text, which a second scan
    // would take for a mark.
    RichTextParse again(QStringLiteral("Papers"), kept, rtfShiftJis());
    QCOMPARE(again.parse(), 0);
}

// The net column holds the braces without a partner inside the range, closing ones first. Pairs
// that open and close within it cancel out.
void tst_RichTextParse::braces_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QByteArray>("net");
    QTest::newRow("closes one") << QByteArray("{\\rtf1 {\\b [#12 Smith}, 2001]\\par}")
                                << QByteArray("}");
    QTest::newRow("opens one") << QByteArray("{\\rtf1 [#12 {\\i Smith, 2001]}\\par}")
                               << QByteArray("{");
    // The bold group ends and an italic one begins inside the mark. Both braces are needed, in
    // this order, though their balance is zero.
    QTest::newRow("closes and opens")
        << QByteArray("{\\rtf1 {\\b [#12 x}{\\i y]}\\par}") << QByteArray("}{");
    QTest::newRow("pairs inside") << QByteArray("{\\rtf1 [#12 {\\i x} y]\\par}") << QByteArray();
    // Neither the escaped braces nor the hex escape for "{" is a group brace, so nothing is held.
    QTest::newRow("escaped braces")
        << QByteArray("{\\rtf1 [#12 \\{x\\} \\'7b y]\\par}") << QByteArray();
    QTest::newRow("bookmark") << QByteArray("{\\rtf1 [#12 {\\*\\bkmkstart a}x]\\par}")
                              << QByteArray();
    QTest::newRow("binary braces") << QByteArray("{\\rtf1 [#12 \\bin2 {{ y]\\par}") << QByteArray();
    // The range goes from the first mark to the last and includes the brace between them.
    QTest::newRow("group of two") << QByteArray("{\\rtf1 {\\b #1}, #2.\\par}") << QByteArray("}");
    QTest::newRow("hex mark") << QByteArray("{\\rtf1 {\\b \\'5b\\'23\\'31}\\'5d\\par}")
                              << QByteArray("}");
}

void tst_RichTextParse::braces()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QByteArray, net);
    RichTextParse scanner(QStringLiteral("Papers"), rtf, rtfShiftJis());
    QCOMPARE(scanner.parse(), 0);
    const QVector<tagRecordPosition> found = scanner.recordPositions();
    QVERIFY(!found.isEmpty());
    // Takes the first mark's start and the last mark's end as one range, so the marks of a row
    // must form a single citation group.
    QCOMPARE(
        RichTextParse::bracesHeldNet(rtf, found.first().startOffset, found.last().endOffset), net);
    // The replaced document stays balanced and reads again.
    const QByteArray replaced = rtfReplaced(rtf, found);
    // Counts braces independently of the scanner, so an error shared by parse() and
    // bracesHeldNet() would still show up here.
    QCOMPARE(rtfBraceBalance(replaced), 0);
    RichTextParse again(QStringLiteral("Papers"), replaced, rtfShiftJis());
    QCOMPARE(again.parse(), 0);
    QVERIFY(again.recordPositions().isEmpty());

    // Ranges that are no ranges give an empty result: a negative start, an end before the start,
    // and an end equal to the size, which is one past the last byte.
    QCOMPARE(RichTextParse::bracesHeldNet(rtf, -1, 3), QByteArray());
    QCOMPARE(RichTextParse::bracesHeldNet(rtf, 5, 4), QByteArray());
    QCOMPARE(RichTextParse::bracesHeldNet(rtf, 0, int(rtf.size())), QByteArray());
}

void tst_RichTextParse::shiftJis()
{
    // A double-byte character right after a top-level mark's digits completes it; inside
    // brackets it belongs to the comment; its second byte is never a bracket.
    const QByteArray rtf = "{\\rtf1\\ansicpg932 #12\\'93\\'fa x [#13 \\'93\\'fa] [#14 \\'83\\'5d]"
                           " \\'83\\'5d[#15]\\par}";
    RichTextParse scanner(QStringLiteral("Papers"), rtf, rtfShiftJis());
    QCOMPARE(scanner.parse(), 0);
    QVERIFY(scanner.shiftJisPairs());
    // The Japanese character right after 12 ends the number and is not part of its range. The one
    // before [#15] starts a new group, so its index is 0, while [#14] continues the group of
    // [#13].
    QCOMPARE(rtfDescribe(rtf, scanner.recordPositions()),
        QStringLiteral("12/0/0=#12|13/0/0=[#13 \\'93\\'fa]|14/1/0=[#14 \\'83\\'5d]|15/0/0=[#15]"));
    QCOMPARE(scanner.recordPositions().at(0).markText, QStringLiteral("#12"));
    QCOMPARE(scanner.recordPositions().at(1).markText, QString::fromUtf8("[#13 日]"));
    QCOMPARE(scanner.recordPositions().at(2).markText, QString::fromUtf8("[#14 ゾ]"));

    // A name in Shift-JIS bytes, escaped or raw, is decoded; its ">" is recognised.
    QByteArray named = "{\\rtf1\\ansicpg932 [<\\'95\\'b6\\'8c\\'a3>#3] [<";
    // The second name has the same four bytes as the first, written raw instead of as escapes.
    // Both decode to one name, hence one list entry and file index 1 for both marks.
    named += QByteArray::fromHex("95b68ca3") + ">#4]\\par}";
    RichTextParse names(QStringLiteral("Papers"), named, rtfShiftJis());
    QCOMPARE(names.parse(), 0);
    QCOMPARE(names.recordPositions().size(), 2);
    QCOMPARE(names.recordPositions().at(0).fileIndex, 1);
    QCOMPARE(names.recordPositions().at(1).fileIndex, 1);
    QCOMPARE(names.dataFileList(), QStringList({ "Papers", QString::fromUtf8("文献") }));

    // A bracket right before a double-byte character is no mark: "[日本]" is text.
    const QByteArray bracketed = "{\\rtf1 [\\'93\\'fa\\'96\\'7b] [#2]\\par}";
    RichTextParse text(QStringLiteral("Papers"), bracketed, rtfShiftJis());
    QCOMPARE(text.parse(), 0);
    QCOMPARE(rtfDescribe(bracketed, text.recordPositions()), QStringLiteral("2/0/0=[#2]"));

    // Pairs only where the text can be Shift-JIS: another code page reads every byte
    // alone and decodes names with its own table.
    const QByteArray western = "{\\rtf1\\ansi\\ansicpg1252 caf\\'e9[#12] [<M\\'fcller>#3]\\par}";
    RichTextParse latin(QStringLiteral("Papers"), western, rtfShiftJis());
    QCOMPARE(latin.parse(), 0);
    // Being handed the Shift-JIS codec does not make bytes pair; the declared page 1252 rules it
    // out, and \'fc is decoded as the letter ü.
    QVERIFY(!latin.shiftJisPairs());
    QCOMPARE(rtfDescribe(western, latin.recordPositions()),
        QStringLiteral("12/0/0=[#12]|3/1/1=[<M\\'fcller>#3]"));
    QCOMPARE(latin.dataFileList().value(1), QString::fromUtf8("Müller"));
    // Without a double-byte code page nothing pairs: "\\'e9" is one character and the
    // "[" after it opens a mark.
    RichTextParse undeclared(
        QStringLiteral("Papers"), "{\\rtf1 caf\\'e9[#12]\\par}", rtfShiftJis());
    QCOMPARE(undeclared.parse(), 0);
    QVERIFY(!undeclared.shiftJisPairs());
    QCOMPARE(undeclared.recordPositions().size(), 1);
    QCOMPARE(undeclared.recordPositions().at(0).markText, QStringLiteral("[#12]"));
    // A lead byte followed by no valid second byte is a character of its own.
    RichTextParse lone(QStringLiteral("Papers"), "{\\rtf1 \\'81#12 \\par}", rtfShiftJis());
    QCOMPARE(lone.parse(), 0);
    QCOMPARE(lone.recordPositions().size(), 1);
    QCOMPARE(lone.recordPositions().at(0).recordNumber, 12);
}

// The left column names the marks that were found but not cited. A mark after its number keeps the
// space that ended it, which is why some expected texts end in a blank.
void tst_RichTextParse::hiddenText_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("marks");
    QTest::addColumn<QString>("left"); // "place:mark" of marks not cited, "|" joined
    auto row = [](const char* name, const QByteArray& rtf, const char* marks, const char* left) {
        QTest::newRow(name) << rtf << QString::fromUtf8(marks) << QString::fromUtf8(left);
    };
    // Hidden text is named, not cited, and ends a number as a comment does.
    row("hidden group", "{\\rtf1 See #1 {\\v hidden #2} and #3 \\par}", "1/0/0=#1|3/0/0=#3",
        "hidden:#2");
    // A bracket whose comment holds a second mark is named and left as written too.
    row("second mark in a bracket", "{\\rtf1 See [#3, #4].\\par}", "", "second:#4:[#3, #4]");
    // The report gives the place, the second mark, and then the whole bracket with its escapes
    // decoded, so a user can find it in the visible text.
    row("second mark written as an escape", "{\\rtf1 [#5; \\'236]\\par}", "", "second:#6:[#5; #6]");
    // Numbers that follow each other directly are two marks sharing the brackets: the first range
    // holds the "[" and the second the "]". Nothing is left over.
    row("chained marks in a bracket", "{\\rtf1 [#9#10]\\par}", "9/0/0=[#9|10/1/0=#10]", "");
    // A doubled sign in the comment stands for a plain number sign, so it does not count as a
    // second mark.
    row("doubled hash in a comment", "{\\rtf1 [#3 issue ##4]\\par}", "3/0/0=[#3 issue ##4]", "");
    row("marks around a second-mark bracket", "{\\rtf1 #1 [#3 #4] #2\\par}", "1/0/0=#1|2/0/0=#2",
        "second:#4:[#3 #4]");
    // The hidden mark does not split the group: #6 continues the citation that #4 began.
    row("hidden toggled", "{\\rtf1 #4 \\v #5\\v0 , #6 \\par}", "4/0/0=#4|6/1/0=#6", "hidden:#5");
    row("hidden until plain", "{\\rtf1 \\v #1 \\plain #2 \\par}", "2/0/0=#2", "hidden:#1 ");
    // \v0 inside the group makes #2 visible, and its closing brace restores the hidden state for
    // #3. Both hidden marks are reported one by one.
    row("hidden around a visible group", "{\\rtf1 {\\v #1 {\\v0 #2 } #3 }#4 \\par}",
        "2/0/0=#2|4/1/0=#4", "hidden:#1 |hidden:#3 ");
    // The hidden digit ends the number. The result is record 1, neither 16 nor 126.
    row("hidden in a number", "{\\rtf1 #1{\\v 2}6 \\par}", "1/0/0=#1", "");
    row("hidden in a bracket", "{\\rtf1 [#7 Lee{\\v  #8} 2001] x\\par}",
        "7/0/0=[#7 Lee{\\v  #8} 2001]", "hidden:#8");
    // The place says header, not hidden, although both apply. In the row after it an unknown
    // skipped destination is not reported at all.
    row("hidden in a header", "{\\rtf1 {\\header \\v #1}#2 \\par}", "2/0/0=#2", "header:#1");
    row("hidden in a skipped destination", "{\\rtf1 {\\*\\x \\v #1}#2 \\par}", "2/0/0=#2", "");
    // A comment's anchor in a number ends it, as "<!-- -->" does in HTML.
    row("comment in a number", "{\\rtf1 #1{\\*\\annotation note #3}6 \\par}", "1/0/0=#1",
        "comment:#3");
    row("comment after a number in a bracket",
        "{\\rtf1 [#1{\\*\\annotation note}6] x\\par}", "1/0/0=[#1{\\*\\annotation note}6]", "");
}

void tst_RichTextParse::hiddenText()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, marks);
    QFETCH(QString, left);
    RichTextParse scanner(QStringLiteral("Papers"), rtf, rtfShiftJis());
    QCOMPARE(scanner.parse(), 0);
    QCOMPARE(rtfDescribe(rtf, scanner.recordPositions()), marks);
    QStringList found;
    for (const RichTextParse::LeftMark& mark : scanner.leftMarks())
        found << mark.place + QLatin1Char(':') + mark.markText;
    QCOMPARE(found.join(QLatin1Char('|')), left);
    // Hidden text inside a replaced range stays in the file.
    if (rtf.contains("[#7")) {
        // Applies to the one row whose bracket encloses hidden text. That text is not cited, but
        // it must not be lost when the bracket is replaced.
        const tagRecordPosition mark = scanner.recordPositions().first();
        QVERIFY(RichTextParse::heldAfter(rtf, mark.startOffset, mark.endOffset, { mark.startOffset })
                    .contains("{\\v  #8}"));
    }
}

void tst_RichTextParse::rawTrailSigns()
{
    // Raw Shift-JIS whose second byte is "{", "}" or "\\" ("本" 96 7B, "表" 95 5C, "ソ" 83 5C
    // and 83 7D "}") is one character, not a group or a control word.
    const QByteArray raw = "{\\rtf1\\ansicpg932 " + QByteArray::fromHex("967b") + " #1 [#2 "
        + QByteArray::fromHex("955c") + "] " + QByteArray::fromHex("837d") + "#3\\par}";
    // Read byte by byte, the 7B of the first character would open a group and the 7D of the last
    // would close one. The braces would still balance, so the marks and their texts are compared
    // too.
    RichTextParse scanner(QStringLiteral("Papers"), raw, rtfShiftJis());
    QCOMPARE(scanner.parse(), 0);
    QCOMPARE(scanner.recordPositions().size(), 3);
    QCOMPARE(scanner.recordPositions().at(1).markText, QString::fromUtf8("[#2 表]"));
    QCOMPARE(scanner.recordPositions().at(2).recordNumber, 3);
    // -1 means that every raw byte could be decoded.
    QCOMPARE(scanner.undecodedOffset(), -1);

    // The run writes them as escapes, which every reader takes as one character.
    const QByteArray escaped = RichTextParse::escapeTrailSigns(raw, rtfShiftJis());
    // Both bytes of the three characters are written as escapes, the lead byte too, since an
    // escape and a raw byte side by side might not be joined by a reader.
    QCOMPARE(escaped,
        QByteArray("{\\rtf1\\ansicpg932 \\'96\\'7b #1 [#2 \\'95\\'5c] \\'83\\'7d#3\\par}"));
    RichTextParse again(QStringLiteral("Papers"), escaped, rtfShiftJis());
    QCOMPARE(again.parse(), 0);
    QCOMPARE(again.recordPositions().size(), 3);
    QCOMPARE(again.recordPositions().at(1).markText, QString::fromUtf8("[#2 表]"));
    // Nothing changes where nothing pairs: outside a double-byte page "{" is a group.
    const QByteArray western = "{\\rtf1 " + QByteArray::fromHex("967b") + "x} #1\\par}";
    QCOMPARE(RichTextParse::escapeTrailSigns(western, rtfShiftJis()), western);
}

// The undecoded column holds the offset of the first raw byte that could not be read, or -1.
void tst_RichTextParse::rawText_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<bool>("utf8"); // the raw bytes read as UTF-8
    QTest::addColumn<int>("undecoded"); // in the code they are read in
    QTest::addColumn<QString>("texts");
    QTest::addColumn<QString>("files"); // after "Papers"
    QTest::newRow("UTF-8 name and comment")
        << QByteArray("{\\rtf1 [<\xe6\x96\x87\xe7\x8c\xae>#3 caf\xc3\xa9] x\\par}") << true << -1
        << QString::fromUtf8("[<文献>#3 café]") << QString::fromUtf8("文献");
    QTest::newRow("UTF-8 after a number") << QByteArray("{\\rtf1 #3\xc3\xa9 and #4\\par}") << true
                                          << -1 << QStringLiteral("#3|#4") << QString();
    // The byte E9 would have to start a longer sequence in UTF-8, but a "]" follows. The text is
    // therefore no UTF-8 and is decoded with page 1252.
    QTest::newRow("Latin-1 in a Western page")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252 [#3 caf\xe9]\\par}") << false << -1
        << QString::fromUtf8("[#3 café]") << QString();
    // As UTF-8 the two bytes would be one é. Escapes are read in the document's code page, so they
    // become two characters and do not count when the raw text is judged.
    QTest::newRow("escapes are not raw text")
        << QByteArray("{\\rtf1 [#3 caf\\'c3\\'a9]\\par}") << false << -1
        << QString::fromUtf8("[#3 caf\u00c3\u00a9]") << QString();
    QTest::newRow("Shift-JIS pairs in a Japanese page")
        << QByteArray("{\\rtf1\\ansicpg932 [<\x95\xb6\x8c\xa3>#3] x\\par}") << false << -1
        << QString::fromUtf8("[<文献>#3]") << QString::fromUtf8("文献");
    // The lead byte is followed by a space and cannot form a pair. It is reported at offset 21,
    // and the mark before it is still read.
    QTest::newRow("lead byte alone in a Japanese page")
        << QByteArray("{\\rtf1\\ansicpg932 #4 \x81 x\\par}") << false << 21 << QStringLiteral("#4 ")
        << QString();
    QTest::newRow("deleted bytes are no text")
        << QByteArray("{\\rtf1\\ansicpg932 {\\deleted \x81 }#4 x\\par}") << false << -1
        << QStringLiteral("#4 ") << QString();
}

void tst_RichTextParse::rawText()
{
    QFETCH(QByteArray, rtf);
    QFETCH(bool, utf8);
    QFETCH(int, undecoded);
    QFETCH(QString, texts);
    QFETCH(QString, files);
    // A first scan gathers the raw bytes and shows whether they are UTF-8; a second scanner then
    // reads the document with that knowledge. One scan cannot do both, because names are decoded
    // as marks are recorded.
    RichTextParse probe(QStringLiteral("Papers"), rtf, rtfShiftJis());
    QCOMPARE(probe.parse(), 0);
    QCOMPARE(RichTextParse::isUtf8(probe.rawText()), utf8);
    RichTextParse scanner(QStringLiteral("Papers"), rtf, rtfShiftJis());
    // Must come before parse(), which decodes the texts.
    scanner.setRawUtf8(utf8);
    QCOMPARE(scanner.parse(), 0);
    QCOMPARE(scanner.undecodedOffset(), undecoded);
    QStringList found;
    for (const tagRecordPosition& m : scanner.recordPositions())
        found << m.markText;
    QCOMPARE(found.join(QLatin1Char('|')), texts);
    QStringList expectedFiles { QStringLiteral("Papers") };
    if (!files.isEmpty())
        expectedFiles += files.split(QLatin1Char(','));
    QCOMPARE(scanner.dataFileList(), expectedFiles);
}

// Each item is record, group and file, in document order. An undefined mark appears as -1, and the
// file number is an index into the names of the last column.
void tst_RichTextParse::fixtures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("numbers"); // record/group/file of each mark
    QTest::addColumn<QString>("files");
    QTest::newRow("LibreOffice letter") << "libreoffice-letter.rtf"
                                        << "1/0/0 2/0/0 3/1/0 4/0/0 5/0/1 -1/0/0 7/0/0"
                                        << "Papers,Other";
    QTest::newRow("LibreOffice note") << "libreoffice-note.rtf"
                                      << "11/0/0 12/0/0 13/0/0 14/1/0"
                                      << "Papers";
    QTest::newRow("Word style") << "word-style.rtf"
                                << "21/0/0 22/0/0 23/1/0 25/0/0 26/0/0 27/0/0 5/0/0"
                                << "Papers";
    QTest::newRow("hex marks") << "hex-marks.rtf"
                               << "31/0/0 32/0/0 33/0/0 34/0/0 35/0/0"
                               << "Papers";
    QTest::newRow("group crossing") << "group-crossing.rtf"
                                    << "41/0/0 42/0/0 43/0/0 44/1/0"
                                    << "Papers";
    // Several marks use names from outside the open file, and the first and fourth share index 1,
    // so a repeated name must find its earlier entry.
    QTest::newRow("Shift-JIS name")
        << "shiftjis-name.rtf"
        << "51/0/1 52/0/2 53/0/0 54/0/1 55/1/0" << QString::fromUtf8("Papers,文献,RAW");
    QTest::newRow("LibreOffice Unicode")
        << "libreoffice-unicode.rtf"
        << "1/0/0 2/0/0 3/0/1 4/0/0 5/1/0 7/0/0 8/0/0" << QString::fromUtf8("Papers,文献");
}

void tst_RichTextParse::fixtures()
{
    QFETCH(QString, file);
    QFETCH(QString, numbers);
    QFETCH(QString, files);
    const QByteArray rtf
        = TestSupport::readAll(TestSupport::dataPath(QStringLiteral("manuscripts/") + file));
    // A file that cannot be read would otherwise appear only as a parse result that is hard to
    // explain.
    QVERIFY(!rtf.isEmpty());
    RichTextParse scanner(QStringLiteral("Papers"), rtf, rtfShiftJis());
    QCOMPARE(scanner.parse(), 0);
    QStringList found;
    for (const tagRecordPosition& m : scanner.recordPositions()) {
        found << QStringLiteral("%1/%2/%3").arg(m.recordNumber).arg(m.groupIndex).arg(m.fileIndex);
        // Every range begins with its mark's first character, written or escaped.
        const char first = rtf.at(m.startOffset);
        // The escaped bracket is compared in lower case because its digit b may be written as B.
        // The escaped number sign has no letters and needs no folding.
        QVERIFY(first == '[' || first == '#' || rtf.mid(m.startOffset, 4).toLower() == "\\'5b"
            || rtf.mid(m.startOffset, 4) == "\\'23");
    }
    QCOMPARE(found.join(QLatin1Char(' ')), numbers);
    QCOMPARE(scanner.dataFileList().join(QLatin1Char(',')), files);

    // Replaced as the run does, with the escapes dropped: braces balance, no escape is
    // broken, and the result reads again without marks.
    const QByteArray replaced = rtfReplaced(rtf, scanner.recordPositions());
    // Cuts across the groups of real documents are more varied than in the rows above, so the
    // balance is checked here again.
    QCOMPARE(rtfBraceBalance(replaced), 0);
    RichTextParse again(QStringLiteral("Papers"), replaced, rtfShiftJis());
    QCOMPARE(again.parse(), 0);
    QVERIFY(again.recordPositions().isEmpty());
    // Works from the original bytes, not from the replaced ones: the deletion positions are
    // offsets into rtf and would hit other bytes in replaced.
    const QByteArray unescaped = rtfWithoutDeletions(rtf, scanner.deletePositions());
    RichTextParse copy(QStringLiteral("Papers"), unescaped, rtfShiftJis());
    QCOMPARE(copy.parse(), 0);
    QCOMPARE(rtfBraceBalance(unescaped), 0);
}

void tst_RichTextParse::run()
{
    QTemporaryDir folder;
    DataModel model;
    // Only the last suffix is cut off: the file is known as "my.refs", and a mark that writes this
    // name refers to the open file, index 0.
    model.setDatabaseFileNames(folder.filePath(QStringLiteral("my.refs.ref")));
    // The run reads an RTF manuscript as Shift-JIS whatever code was chosen.
    MakeRefRun rich(&model, MakeRefRun::RichText, CodeUtf8);
    rich.manuscriptBytes
        = "{\\rtf1\\ansicpg932 [<\\'95\\'b6\\'8c\\'a3>#5] [<my.refs>#6] ##7 \\'23\\'23\\par}";
    // The first mark names another file and the second the open one. The list still begins with
    // the open file, whatever order the marks come in.
    const QVector<tagRecordPosition> found = rich.textParse();
    QCOMPARE(found.size(), 2);
    QCOMPARE(found.at(1).fileIndex, 0);
    QCOMPARE(rich.dataFileNames, QStringList({ "my.refs", QString::fromUtf8("文献") }));
    // The escapes are found again in the finished manuscript, not kept from this scan.
    QVERIFY(rich.deletePositions.isEmpty());
    // Offset 55 is the first sign of "##7", and 59 to 62 are the four bytes of the first \'23. The
    // second sign of each pair stays as the visible one.
    QCOMPARE(rich.textParse2(), QVector<int>({ 55, 59, 60, 61, 62 }));

    // A manuscript the reader cannot read gives no marks and keeps the list.
    MakeRefRun broken(&model, MakeRefRun::RichText, CodeShiftJis);
    // The data ends inside a control word, so the scan fails although #5 was complete by then.
    broken.manuscriptBytes = "{\\rtf1 #5 \\par";
    QVERIFY(broken.textParse().isEmpty());
    QCOMPARE(broken.dataFileNames, QStringList { QStringLiteral("my.refs") });
}

VORN_TEST_MAIN(tst_RichTextParse)
#include "tst_richtextparse.moc"
