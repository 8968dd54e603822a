#include "datamodel.h"
#include "makerefrun.h"
#include "testsupport.h"
#include "textparse.h"

#include <QTemporaryDir>

namespace
{
// Marks as "start-end/group/file/number/text", joined by "|".
QString describe(const QVector<tagRecordPosition>& marks)
{
    QStringList parts;
    for (const tagRecordPosition& m : marks) {
        parts << QString::number(m.startOffset) + QLatin1Char('-') + QString::number(m.endOffset)
                + QLatin1Char('/') + QString::number(m.groupIndex) + QLatin1Char('/')
                + QString::number(m.fileIndex) + QLatin1Char('/') + QString::number(m.recordNumber)
                + QLatin1Char('/') + m.markText;
    }
    return parts.join(QLatin1Char('|'));
}

QString join(const QVector<int>& values)
{
    QStringList texts;
    for (int v : values)
        texts << QString::number(v);
    return texts.join(QLatin1Char(','));
}
} // namespace

// The citation-mark scanner of plain-text and HTML manuscripts and the run's scan step.
class tst_TextParse : public QObject
{
    Q_OBJECT

private slots:
    void marks_data();
    void marks();
    void unclosedLines_data();
    void unclosedLines();
    void htmlPage();
    void clipboardMarksReadBack_data();
    void clipboardMarksReadBack();
    void runKeepsSetName();
    void malformedOnly();
    void copyIsExact();
};

// Word's HTML of a footnote anchor inside a bracketed mark.
const QString wordNote = QStringLiteral(
    "<p class=MsoNormal>See [#5 Jones<a style='mso-footnote-id:ftn1' href=\"#_ftn1\" "
    "name=\"_ftnref1\" title=\"\"><span class=MsoFootnoteReference><span "
    "style='mso-special-character:footnote'><![if !supportFootnotes]><span "
    "class=MsoFootnoteReference><span style='font-size:12.0pt;line-height:107%;font-family:"
    "\"Calibri\",sans-serif'>[1]</span></span><![endif]></span></span></a>] and #6.</p>");

void tst_TextParse::marks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("html");
    QTest::addColumn<QString>("marks");
    QTest::addColumn<QString>("files"); // after "Papers"
    QTest::addColumn<QString>("deletions");
    QTest::addColumn<QString>("left"); // "place:mark" of marks not cited, "|" joined

    auto row = [](const char* name, const QString& text, const char* marks, const char* files = "",
                   const char* deletions = "", bool html = false, const char* left = "") {
        QTest::newRow(name) << text << html << QString::fromUtf8(marks) << QString::fromUtf8(files)
                            << QString::fromUtf8(deletions) << QString::fromUtf8(left);
    };
    row("hash then comma", "#12, x", "0-2/0/0/12/#12,");
    row("inside a word", "page#12 ", "4-6/0/0/12/#12 ");
    row("bracket with comment", "[#12 Smith, 2001]", "0-16/0/0/12/[#12 Smith, 2001]");
    row("bare bracket", "[#12]", "0-4/0/0/12/[#12]");
    // A bracket inside a mark's comment leaves the mark unread: it is named.
    row("bracket in comment", "[#12 see [x]", "", "", "", false, "unread:[#12 see [x");
    row("unread bracket right after a number", "#12[<other>#5 a [b] x", "0-2/0/0/12/#12", "other",
        "", false, "unread:[<other>#5 a [b");
    row("bracket in comment, cites after it", "[#12 see [x] #3\n#4",
        "13-14/0/0/3/#3|16-17/0/0/4/#4", "", "", false, "unread:[#12 see [x");
    row("file names", "[<other>#5 Text] [<OTHER>#6]",
        "0-15/0/1/5/[<other>#5 Text]|17-27/1/1/6/[<OTHER>#6]", "other");
    row("blank after file name", "[<other> #5]", "0-11/0/1/0/[<other> #5]", "other");
    row("undefined in bracket", "[#?] ", "0-2/0/0/-1/[#?");
    row("undefined", "#? ", "0-1/0/0/-1/#?");
    row("no marks", "[?] [x] x# #a", "");
    row("blank after bracket", "[ #12]", "2-4/0/0/12/#12]");
    row("zero at top level", "#0 ", "");
    row("zero in bracket", "[#0]", "0-3/0/0/0/[#0]");
    row("escape", "##12", "", "", "0");
    row("escapes and a mark", "a##b ##1 #2 ", "9-10/0/0/2/#2 ", "", "1,5");
    // The character that begins the next mark is that mark's text only.
    row("chained", "#1#2.", "0-1/0/0/1/#1|2-3/1/0/2/#2.");
    row("one group of three", "#1, #2; #3.", "0-1/0/0/1/#1,|4-5/1/0/2/#2;|8-9/2/0/3/#3.");
    row("two groups", "#1 and #2.", "0-1/0/0/1/#1 |7-8/0/0/2/#2.");
    row("braces group", "{#1}, {#2}", "1-2/0/0/1/#1}|7-8/1/0/2/#2}");
    row("chained in brackets", "[#1#2]", "0-2/0/0/1/[#1|3-5/1/0/2/#2]");
    row("chained in brackets, two digits", "[#9#10]", "0-2/0/0/9/[#9|3-6/1/0/10/#10]");
    row("open mark at the end", "see #12", "4-6/0/0/12/#12");
    row("open zero at the end", "see #0", "");
    row("hash then bracket", "#12[#13]", "0-2/0/0/12/#12|3-7/1/0/13/[#13]");
    row("unfinished bracket", "[#12 unfinished", "");
    row("empty", "", "");
    // Two numbers in one bracket never merge; a second mark in the comment would be lost with
    // it, so the bracket stays as written and is named.
    row("second number in comment", "[#12 x [#13]]", "", "", "", false, "second:#13:[#12 x [#13]");
    row("second file in comment", "[#12 x [<b>#13]", "", "", "", false,
        "second:#13:[#12 x [<b>#13]");
    row("second mark after a comma", "See [#3, #4].", "", "", "", false, "second:#4:[#3, #4]");
    row("second mark after a semicolon", "[#5; #6]", "", "", "", false, "second:#6:[#5; #6]");
    row("second mark after a blank", "[#7 #8] x", "", "", "", false, "second:#8:[#7 #8]");
    row("second mark with a file", "[<other>#7,#8]", "", "other", "", false,
        "second:#8:[<other>#7,#8]");
    row("undefined mark in comment", "[#3 and #?]", "", "", "", false, "second:#?:[#3 and #?]");
    row("second mark in HTML", "<p>[#3, <b>#4</b>]</p>", "", "", "", true, "second:#4:[#3, #4]");
    row("doubled hash in comment", "[#3 issue ##4]", "0-13/0/0/3/[#3 issue ##4]");
    row("tripled hash in comment", "[#3 issue ###4]", "", "", "", false,
        "second:#4:[#3 issue ###4]");
    // The bracket left stands between the marks around it: they are two groups.
    row("marks around a second-mark bracket", "#1 [#3, #4] #2", "0-1/0/0/1/#1 |12-13/0/0/2/#2", "",
        "", false, "second:#4:[#3, #4]");
    // Decimal digits of other scripts count with their value.
    row("full-width digits", QString::fromUtf8("#１２ "), "0-2/0/0/12/#１２ ");
    row("beyond 32 bits at top level", "#4294967296 ", "");
    row("beyond 32 bits in bracket", "[#4294967296]", "0-12/0/0/0/[#4294967296]");
    // Plain text reads a character reference as a mark; HTML does not.
    row("reference in plain text", "&#8217; #5 ", "1-5/0/0/8217/#8217;|8-9/1/0/5/#5 ");
    row("reference in HTML", "&#8217; #5 ", "8-9/0/0/5/#5 ", "", "", true);
    row("attributes in HTML", "<p style=\"color:#1f497d\"><a href=\"#12\">[#3]</a></p>",
        "39-42/0/0/3/[#3]", "", "", true);
    row("file name in HTML", "[<other>#5]", "0-10/0/1/5/[<other>#5]", "other", "", true);
    // Tags inside a number are read through; a tag that breaks the line ends it.
    row("tags read through", "<b>#12</b>, #13<br>", "3-5/0/0/12/#12,|12-14/1/0/13/#13", "", "",
        true);
    row("tag inside a number", "<p>#1<i>3</i> x</p>", "3-8/0/0/13/#13 ", "", "", true);
    row("cells in HTML", "<td>#1</td><td>#2</td>", "4-5/0/0/1/#1|15-16/0/0/2/#2", "", "", true);
    // An anchor or a field after the digits ends the number; formatting is read through.
    row("footnote anchor after a number",
        "#12<a class=\"sdfootnoteanc\" href=\"#s\"><sup>1</sup></a> x", "0-2/0/0/12/#12", "", "",
        true);
    row("field after a number", "#6<span style=\"background: #c0c0c0\"><sdfield type=PAGE>1"
                                "</sdfield></span> x",
        "0-1/0/0/6/#6", "", "", true);
    row("field span after a number", "#6<span class=\"field\">1</span> x", "0-1/0/0/6/#6", "",
        "", true);
    row("anchor after a number in a bracket", "[#6<a name=\"x\"></a> Lee]",
        "0-23/0/0/6/[#6 Lee]", "", "", true);
    row("mark at the end of an HTML text", "<p>x</p>#7", "8-9/0/0/7/#7", "", "", true);
    row("source line end in a group", "<p>#16,\n#17, #18</p>",
        "3-5/0/0/16/#16,|8-10/1/0/17/#17,|13-15/2/0/18/#18", "", "", true);
    // In plain text a line end or tab ends a number and a group.
    row("line end ends a group", "a citation #3\n#4 opens", "11-12/0/0/3/#3|14-15/0/0/4/#4 ");
    row("tab ends a group", "Yeast\t#1\t#2\n", "6-7/0/0/1/#1|9-10/0/0/2/#2");
    row("line end inside a bracket", "[#12 Smith,\n2001] x #5.", "20-21/0/0/5/#5.");
    row("comment and style", "<!-- #4 > #5 -->x<style>p{color:#123}</style>#6 ", "45-46/0/0/6/#6 ",
        "", "", true);
    row("escape in HTML", "<i>##1</i> #2.", "11-12/0/0/2/#2.", "", "3", true);
    row("lone less-than in HTML", "a < #7 ", "4-5/0/0/7/#7 ", "", "", true);
    // References are read as their characters; tags inside brackets are skipped.
    row("references in a data-file name", "[&lt;other&gt;#2 x]", "0-18/0/1/2/[<other>#2 x]",
        "other", "", true);
    row("tags inside a bracket", "[#<b>5</b>]", "0-10/0/0/5/[#5]", "", "", true);
    row("tag right after a bracket", "[<b>#5</b>] [<Other>#6]",
        "0-10/0/0/5/[#5]|12-22/1/1/6/[<Other>#6]", "Other", "", true);
    row("tag closing inside a bracket", "<i>[#6</i> P]", "3-12/0/0/6/[#6 P]", "", "", true);
    row("escape by reference", "&#35;#1 ", "", "", "0,1,2,3,4", true);
    // After the number a ">" is comment text.
    row("greater-than in a comment", "[#11 see <Table 2>] x", "0-18/0/0/11/[#11 see <Table 2>]");
    // LibreOffice shades a field's result grey: the field ends the number and stays text.
    row("grey field span after a number", "#26<span style=\"background: #c0c0c0\">1</span> x",
        "0-2/0/0/26/#26", "", "", true);
    row("grey field span in a bracket", "[#12<span style=\"background: #c0c0c0\">3</span> Lee]",
        "0-50/0/0/12/[#123 Lee]", "", "", true);
    row("formatting span inside a number", "#2<span style=\"font-weight: bold\">6</span> x",
        "0-34/0/0/26/#26 ", "", "", true);
    // Deleted text is no text; inserted text is.
    row("tracked edit in HTML", "#1<del>2</del><ins>3</ins> x", "0-19/0/0/13/#13 ", "", "", true);
    row("mark inside a deletion", "<del>#5 </del>#6 ", "14-15/0/0/6/#6 ", "", "", true);
    row("deletion inside a bracket", "[#7 <del>Old</del>Lee]", "0-21/0/0/7/[#7 Lee]", "", "", true);
    row("deletion after a bracket", "[<del>#5</del>#6]", "0-16/0/0/6/[#6]", "", "", true);
    row("deletion never closed", "#1<del>2 #3 ", "0-7/0/0/12/#12 |9-10/1/0/3/#3 ", "", "", true);
    // The title, page headers and footers are named, not cited.
    row("title",
        "<html><head><title>Draft [#1] of</title></head><body><p>See [#2].</p></body>"
        "</html>",
        "60-63/0/0/2/[#2]", "", "", true, "title:[#1]");
    row("title in capitals", "<TITLE>[#1]</TITLE>\n<p>[#2]</p>", "23-26/0/0/2/[#2]", "", "", true,
        "title:[#1]");
    row("head never closed", "<head><title>[#1]</title><body>#2 ", "31-32/0/0/2/#2 ", "", "", true,
        "title:[#1]");
    row("header and footer divisions",
        "<div title=\"header\"><p>Running #3</p></div><p>Body #4.</p><div title=\"footer\"><p>#5"
        "</p></div>",
        "51-52/0/0/4/#4.", "", "", true, "header:#3|footer:#5");
    row("division nested in a footer", "<div title=\"footer\"><div>#3</div> #5</div>#6 ",
        "42-43/0/0/6/#6 ", "", "", true, "footer:#3|footer:#5");
    row("header division never closed", "<div title=\"header\">#3 <p>#4 ",
        "20-21/0/0/3/#3 |26-27/0/0/4/#4 ", "", "", true);
    row("title in plain text", "<title>[#1]</title>", "7-10/0/0/1/[#1]");
    // Elements the page never shows are named, not cited; inside a paragraph they break no
    // line but end a number, as a comment does.
    row("hidden paragraph",
        "<p>See #1.</p><p style=\"display: none\">Hidden #2.</p><p>#3 </p>",
        "7-8/0/0/1/#1.|56-57/0/0/3/#3 ", "", "", true, "hidden:#2.");
    row("hidden field after a number", "See #4<span style=\"display:none\">#5</span>6 and #7 ",
        "4-5/0/0/4/#4|48-49/0/0/7/#7 ", "", "", true, "hidden:#5");
    row("hidden text in a bracket", "[#7 Lee<span style=\"DISPLAY: NONE\"> #8</span> 2001]",
        "0-50/0/0/7/[#7 Lee 2001]", "", "", true, "hidden:#8");
    row("hidden element never closed", "<span style=\"display:none\">#1 <p>#2 ",
        "27-28/0/0/1/#1 |33-34/0/0/2/#2 ", "", "", true);
    // What a reader never sees does not end a number: a comment, an anchor with nothing in
    // it (a word processor's bookmark), in a bracket as outside one.
    row("comment in a number", "#1<!-- -->6 ", "0-10/0/0/16/#16 ", "", "", true);
    row("empty anchor in a number", "#2<a name=\"x\"></a>3 ", "0-18/0/0/23/#23 ", "", "", true);
    row("empty anchor in a bracketed number", "[#10<a name=\"_GoBack\"></a>5 Author]",
        "0-34/0/0/105/[#105 Author]", "", "", true);
    row("closed anchor in a number", "#1<a name=\"x\"/>2 ", "0-15/0/0/12/#12 ", "", "", true);
    row("anchor holding only markup in a number", "#1<a name=\"x\"><span></span></a>2 ",
        "0-31/0/0/12/#12 ", "", "", true);
    row("anchor with text after a number", "#1<a href=\"#n\">2</a> x", "0-1/0/0/1/#1", "", "",
        true);
    // The page's own sheet hides by element, class and id; the cascade decides.
    row("hidden by a class in the sheet",
        "<style>.note{display:none}</style><p class=\"note\">Hidden #1</p><p>#2 x<br>#3</p>",
        "66-67/0/0/2/#2 |74-75/0/0/3/#3", "", "", true, "hidden:#1");
    row("hidden by an id",
        "<style>#old { color: red; display: none !important }</style><div "
        "id=old><p>[#1 Old]</p></div><p>[#2] #3\n#4</p>",
        "96-99/0/0/2/[#2]|101-102/1/0/3/#3 |104-105/2/0/4/#4", "", "", true, "hidden:[#1 Old]");
    row("hidden by element and compound selectors",
        "<style>aside, p.draft{display:none}</style><aside>#1</aside><p class=\"x draft\">#2</p>"
        "<p class=\"draft2\">#3</p> #4\n#5",
        "103-104/0/0/3/#3|110-111/0/0/4/#4 |113-114/1/0/5/#5", "", "", true, "hidden:#1|hidden:#2");
    row("a later or more specific rule shows it",
        "<style>.note{display:none} p.note{display:block}</style><p class=note>#1</p><span "
        "class=note style=\"display:inline\">#2</span> <span class=note>#3</span> #4\n#5",
        "70-71/0/0/1/#1|116-117/0/0/2/#2 |153-154/1/0/4/#4 |156-157/2/0/5/#5", "", "", true,
        "hidden:#3");
    row("selector written again",
        "<style>.n{display:none !important}.m{display:none}.n{display:block}.m{display:block}"
        "</style><p class=n>#1</p><p class=m>#2</p> #3\n#4",
        "120-121/0/0/2/#2|127-128/0/0/3/#3 |130-131/1/0/4/#4", "", "", true, "hidden:#1");
    row("Word's sheet",
        "<style><!--\n/* Font Definitions */\n@font-face\n\t{font-family:x;}\n"
        "p.MsoNormal\n\t{margin:0cm;}\n.hide\n\t{display:none;}\n--></style><p class=MsoNormal>"
        "#1<span class=hide>#2</span> #3\n#4</p>",
        "144-145/0/0/1/#1|173-174/0/0/3/#3 |176-177/1/0/4/#4", "", "", true, "hidden:#2");
    row("sheet after the element", "<p class=n>#1</p><style>.n{display:none}</style><p>#2\n#3</p>",
        "51-52/0/0/2/#2 |54-55/1/0/3/#3", "", "", true, "hidden:#1");
    row("selectors that are not read",
        "<style>div .x{display:none} p:first-child{display:none} @media print{.y{display:none}}"
        "</style><div><p class=x>#1</p></div><p class=y>#2</p> #3\n#4",
        "110-111/0/0/1/#1|133-134/0/0/2/#2|140-141/0/0/3/#3 |143-144/1/0/4/#4", "", "", true);
    row("hidden attribute",
        "<p hidden>Hidden #1.</p><p>Shown #2 x<br>#3</p><span class=hidden>#4"
        "</span><input type=hidden value=\"#5\"> #6\n#7",
        "33-34/0/0/2/#2 |41-42/0/0/3/#3|66-67/0/0/4/#4|106-107/0/0/6/#6 |109-110/1/0/7/#7", "", "",
        true, "hidden:#1.");
    row("hidden attribute shown by the sheet",
        "<style>p{display:block}</style><p hidden>#1</p> #2\n#3",
        "41-42/0/0/1/#1|48-49/0/0/2/#2 |51-52/1/0/3/#3", "", "", true);
    // A hidden element ends where the page ends it, also when its end tag is implied.
    row("hidden paragraph ended by the next",
        "<p style=\"display: none\">Hidden #1.<p>Shown #2 "
        "x<br>#3</p>",
        "44-45/0/0/2/#2 |52-53/0/0/3/#3", "", "", true, "hidden:#1.");
    row("hidden span ended by its parent",
        "<div><span style=\"display:none\">#1 </div><p>#2 "
        "#3\n#4</p>",
        "44-45/0/0/2/#2 |47-48/1/0/3/#3 |50-51/2/0/4/#4", "", "", true, "hidden:#1 ");
    row("hidden item ended by the next", "<ul><li hidden>#1<li>#2 #3\n#4</ul>",
        "21-22/0/0/2/#2 |24-25/1/0/3/#3 |27-28/2/0/4/#4", "", "", true, "hidden:#1");
    row("hidden cell ended by the next", "<table><tr><td hidden>#1<td>#2 #3\n#4<tr><td>#5</table>",
        "28-29/0/0/2/#2 |31-32/1/0/3/#3 |34-35/2/0/4/#4|44-45/0/0/5/#5", "", "", true, "hidden:#1");

    // A note's anchor inside a bracket is no text of the mark: the run writes it back whole.
    row("footnote anchor in a bracket",
        "[#5 Jones<a class=\"sdfootnoteanc\" href=\"#s\"><sup>1</sup></a>, 2001] x",
        "0-66/0/0/5/[#5 Jones, 2001]", "", "", true);
    // So is Word's: its "[1]" is no bracket of the mark.
    row("Word footnote anchor in a bracket", wordNote, "23-365/0/0/5/[#5 Jones]|371-372/0/0/6/#6.",
        "", "", true);
    // A link whose address only looks like a note's is text: its mark is cited.
    row("link that looks like a note anchor",
        "<p>See <a href=\"http://x.org/#_ftnx\">[#5]</a> and #6.</p>",
        "37-40/0/0/5/[#5]|50-51/0/0/6/#6.", "", "", true);
    row("Word endnote anchor and its back link",
        "<p>[#7 Lee<a style='mso-endnote-id:edn1' href=\"#_edn1\">[i]</a>] #8\n#9</p><p><a "
        "href=\"#_ednref1\">[i]</a> See [#10].</p>",
        "3-62/0/0/7/[#7 Lee]|64-65/1/0/8/#8 |67-68/2/0/9/#9|108-112/0/0/10/[#10]", "", "", true);
}

void tst_TextParse::marks()
{
    QFETCH(QString, text);
    QFETCH(bool, html);
    QFETCH(QString, marks);
    QFETCH(QString, files);
    QFETCH(QString, deletions);
    QFETCH(QString, left);
    TextParse scanner(QStringLiteral("Papers"), text, html);
    QCOMPARE(scanner.parse(), 0);
    QCOMPARE(describe(scanner.recordPositions()), marks);
    QStringList leftFound;
    for (const TextParse::LeftMark& mark : scanner.leftMarks())
        leftFound << mark.place + QLatin1Char(':') + mark.markText;
    QCOMPARE(leftFound.join(QLatin1Char('|')), left);
    QStringList expectedFiles { QStringLiteral("Papers") };
    if (!files.isEmpty())
        expectedFiles += files.split(QLatin1Char(','));
    QCOMPARE(scanner.dataFileList(), expectedFiles);
    QCOMPARE(join(scanner.deletePositions()), deletions);
}

void tst_TextParse::unclosedLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("html");
    QTest::addColumn<QString>("lines");
    QTest::newRow("plain text") << QStringLiteral(
        "Cells divide [#12 Smith, 2001 as shown\n\nin two.\r\n[#13 Jones] ends it.\n[#14")
                                << false << "1,5";
    QTest::newRow("HTML paragraph")
        << QStringLiteral("<p>Cells [#12 Smith,\n2001 as</p>\n<p>[#13 Jones]</p>") << true << "1";
    QTest::newRow("bracket without a number") << QStringLiteral("see [\nand [x\n") << false << "";
}

void tst_TextParse::unclosedLines()
{
    QFETCH(QString, text);
    QFETCH(bool, html);
    QFETCH(QString, lines);
    TextParse scanner(QStringLiteral("Papers"), text, html);
    QCOMPARE(scanner.parse(), 0);
    QStringList found;
    for (int line : scanner.unclosedLines())
        found << QString::number(line);
    QCOMPARE(found.join(QLatin1Char(',')), lines);
}

void tst_TextParse::htmlPage()
{
    // As word processors write a page: references for apostrophes and dashes, inline
    // colours, a style block, anchors and a comment around two real citations.
    const QString page = QStringLiteral(
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
        "<style>\np.MsoNormal { color: #1F497D; }\na:link { color: #0563C1 }\n</style>\n"
        "<script>var x = \"#99\"; if (a < b) { y = '#98'; }</script></head>\n"
        "<body lang=\"EN-US\" link=\"#0563C1\">\n<!-- saved by an editor: #97 -->\n"
        "<p class=\"MsoNormal\"><span style='color:#1f497d'>It&#8217;s known &#8211; "
        "see [#12 Smith, 2001]</span>, and <a href=\"#_ftn1\" name=\"_ftnref1\">[1]</a>"
        "<a href=\"#12\">here</a> [<Other>#7 Brown, 2010].</p>\n"
        "<p style=\"margin:0cm\">Price &#163;5 &amp; item &#x23;4</p>\n</body></html>\n");
    TextParse scanner(QStringLiteral("Papers"), page, true);
    QCOMPARE(scanner.parse(), 0);
    const QVector<tagRecordPosition> found = scanner.recordPositions();
    // "&#x23;4" reads "#4", as the page shows it.
    QCOMPARE(found.size(), 3);
    QCOMPARE(found.at(2).recordNumber, 4);
    QCOMPARE(found.at(0).recordNumber, 12);
    QCOMPARE(found.at(0).markText, QStringLiteral("[#12 Smith, 2001]"));
    QCOMPARE(page.mid(found.at(0).startOffset, found.at(0).endOffset - found.at(0).startOffset + 1),
        QStringLiteral("[#12 Smith, 2001]"));
    QCOMPARE(found.at(1).recordNumber, 7);
    QCOMPARE(found.at(1).fileIndex, 1);
    QCOMPARE(scanner.dataFileList(), QStringList({ "Papers", "Other" }));
    QVERIFY(scanner.deletePositions().isEmpty());
}

void tst_TextParse::clipboardMarksReadBack_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("physical");
    QTest::addColumn<QString>("mark");
    const QString text = QString::fromUtf8(
        TestSupport::readAll(TestSupport::dataPath(QStringLiteral("citationmarks/marks.tsv"))));
    QVERIFY(!text.isEmpty());
    int line = 0;
    for (const QString& row : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        ++line;
        const QStringList f = row.split(QLatin1Char('\t'));
        // TeX marks are read by the TeX scanner.
        if (row.startsWith(QLatin1Char('#')) || f.size() != 8
            || f.at(7).startsWith(QLatin1Char('~')))
            continue;
        QTest::addRow("line %d: %s", line, qPrintable(f.at(7)))
            << f.at(0) << f.at(1).toInt() << f.at(7);
    }
}

void tst_TextParse::clipboardMarksReadBack()
{
    QFETCH(QString, file);
    QFETCH(int, physical);
    QFETCH(QString, mark);
    // Pasted into a sentence, in the data file the marks were written for and in another.
    for (const QString& open : { file, QStringLiteral("Elsewhere") }) {
        const QString text = QStringLiteral("As shown ") + mark + QStringLiteral(", and so on.");
        TextParse scanner(open, text);
        QCOMPARE(scanner.parse(), 0);
        const QVector<tagRecordPosition> found = scanner.recordPositions();
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.at(0).recordNumber, physical);
        // Braces are group characters: only the "#" and the number of a curly mark are
        // read, so it cites the open data file.
        const bool bracketed = !mark.startsWith(QLatin1Char('{'));
        QCOMPARE(
            found.at(0).startOffset, 9 + (bracketed ? 0 : int(mark.indexOf(QLatin1Char('#')))));
        const bool named = bracketed && mark.contains(QLatin1Char('<'));
        QCOMPARE(scanner.dataFileList().at(found.at(0).fileIndex), named ? file : open);
        QCOMPARE(found.at(0).fileIndex, named && open != file ? 1 : 0);
    }
}

void tst_TextParse::runKeepsSetName()
{
    QTemporaryDir folder;
    DataModel model;
    model.setDatabaseFileNames(folder.filePath(QStringLiteral("my.refs.ref")));
    MakeRefRun run(&model, MakeRefRun::PlainText, 2);
    QCOMPARE(run.dataFileNames, QStringList { QStringLiteral("my.refs") });
    run.manuscriptText = QStringLiteral("[<my.refs>#5 Brown, 2012a] [<MY.REFS>#6] [<other>#7]");
    const QVector<tagRecordPosition> found = run.textParse();
    QCOMPARE(found.size(), 3);
    QCOMPARE(found.at(0).fileIndex, 0);
    QCOMPARE(found.at(1).fileIndex, 0);
    QCOMPARE(found.at(2).fileIndex, 1);
    QCOMPARE(run.dataFileNames, QStringList({ "my.refs", "other" }));
    QCOMPARE(run.dataModels.size(), 1);
    QCOMPARE(run.dataModels.at(0), &model);

    // Escapes are found by the second scan, over the finished manuscript.
    run.manuscriptText = QStringLiteral("Item ##3 and #4.");
    QCOMPARE(run.textParse().size(), 1);
    QVERIFY(run.deletePositions.isEmpty());
    QCOMPARE(run.textParse2(), QVector<int> { 5 });

    // Rich text always reads as Shift-JIS and has its own scanner.
    MakeRefRun rich(&model, MakeRefRun::RichText, 2);
    QCOMPARE(rich.codecIndex, 1);
}

void tst_TextParse::malformedOnly()
{
    MakeRefRun run(nullptr, MakeRefRun::PlainText, 2);
    run.dataFileNames = QStringList { QStringLiteral("Papers"), QStringLiteral("stale") };
    run.manuscriptText = QStringLiteral("See [#12 and [<x #3 for [x] details #a.");
    QVERIFY(run.textParse().isEmpty());
    QCOMPARE(run.dataFileNames, QStringList { QStringLiteral("Papers") });
}

void tst_TextParse::copyIsExact()
{
    QTemporaryDir folder;
    // Every character of the text comes back, less the first "#" of each doubled "#".
    QString text;
    for (int i = 0; i < 70000; ++i)
        text += QChar(char16_t(i % 0xd000));
    const QByteArray bytes = text.toUtf8() + "## #1 ##";
    QFile source(folder.filePath(QStringLiteral("source")));
    QVERIFY(source.open(QIODevice::ReadWrite));
    QCOMPARE(source.write(bytes), qint64(bytes.size()));
    QFile target(folder.filePath(QStringLiteral("target")));
    QVERIFY(target.open(QIODevice::WriteOnly));
    MakeRefRun run(nullptr, MakeRefRun::PlainText, 2);
    QCOMPARE(run.removeUnneededChar(source, target), 1);
    target.close();
    QCOMPARE(TestSupport::readAll(target.fileName()), text.toUtf8() + "# #1 #");

    // A target that cannot be written fails the copy.
    QFile closed(folder.filePath(QStringLiteral("closed")));
    QCOMPARE(run.removeUnneededChar(source, closed), 0);
    QFile unreadable(folder.filePath(QStringLiteral("missing")));
    QVERIFY(target.open(QIODevice::WriteOnly));
    QCOMPARE(run.removeUnneededChar(unreadable, target), 0);
}

VORN_TEST_MAIN(tst_TextParse)
#include "tst_textparse.moc"
