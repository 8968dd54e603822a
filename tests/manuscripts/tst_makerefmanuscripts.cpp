/*
 * Each test writes a manuscript into a temporary work directory, runs MakeRefManuscripts::run on
 * it, and compares the file the run leaves beside it, whose base name has a "2" added, with the
 * expected bytes. The runs share one DataModel and a set of data files that initTestCase builds
 * once, so it has to succeed before anything else can work. Messages are caught by a handler
 * instead of being shown, and the tests compare their texts as well as the log files. The _data
 * methods supply the rows, and the method of the same name without _data runs once for each row.
 */
#include "characters.h"
#include "makerefmanuscripts.h"
#include "messages.h"
#include "richtextparse.h"
#include "testsupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <unistd.h>

// Whole reference-list runs over RTF and TeX manuscripts: the scanners' marks replaced,
// the list written into the document, and the document still whole.
class tst_MakeRefManuscripts : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once before the first test, and init and cleanup around every
    // data row, not just around every test method. The data files therefore last for the whole
    // run, while the message list and the formats start afresh for each row.
    void initTestCase();
    void init();
    void cleanup();
    void richTextFixtures_data();
    void richTextFixtures();
    void richTextCases_data();
    void richTextCases();
    void textCases_data();
    void textCases();
    void smallManuscripts_data();
    void smallManuscripts();
    void texManuscripts_data();
    void texManuscripts();
    void texAfterTheEnd();
    void texHiddenText();
    void texConstructs_data();
    void texConstructs();
    void texSwitchedOffToTheEnd();
    void manyUnclosedMarks();
    void manyNotesCounted();
    void refusedRichTextNamed_data();
    void refusedRichTextNamed();
    void codeFoundByItself_data();
    void codeFoundByItself();
    void undecodableStops_data();
    void undecodableStops();
    void logKeepsMarksOnOneLine();
    void oneDataFileOnce_data();
    void oneDataFileOnce();
    void oneRecordInTwoDataFiles_data();
    void oneRecordInTwoDataFiles();
    void doiTwinsInTwoSets_data();
    void doiTwinsInTwoSets();

private:
    // Gives the path of a file in the work directory. The same helper serves the manuscript and
    // what the run makes of it: for work("case.rtf") the tests look for work("case2.rtf") and
    // work("case2.log"), and for TeX the log is work("paper2-citations.log").
    QString work(const QString& name) const
    {
        return folder.filePath(QStringLiteral("work/") + name);
    }

    // Declared before model on purpose or not, the order matters: members are destroyed in
    // reverse, so model goes first and the directory with its data files is removed after it.
    QTemporaryDir folder;
    // The open data file, Papers. A mark without a data-file name, such as [#1], means a record of
    // this one; [<Other>#2] and ~\cite{Other: 2} name another file in the data directory.
    DataModel model;
    // What the run told the user since the row began, oldest first, each as "title/text". A test
    // that makes two runs in one row has to clear it between them, because init does not run
    // there.
    QStringList messages;
};

void tst_MakeRefManuscripts::initTestCase()
{
    ModelFixture::setUpProgram();
    QVERIFY(ModelFixture::useSettingsIn(folder));
    // The data directory holds the files that marks name. Later tests add Twin, Alias, Link, Print
    // and Online to it, so their names must stay different from those made here.
    QVERIFY(MakeRefManuscripts::createDataFiles(folder.filePath(QStringLiteral("data")), model));
    // The runs put their results and logs beside the manuscript, so this directory must exist
    // before the first row writes to it.
    QDir().mkpath(folder.filePath(QStringLiteral("work")));
}

void tst_MakeRefManuscripts::init()
{
    messages.clear();
    // Answers Ok to each request, so no dialog waits for a user and the run goes on by itself.
    // Title and text are joined with "/", which is why expected messages begin with "Making up
    // references./".
    Messages::setHandler([this](const Messages::Request& request) {
        messages << request.title + QLatin1Char('/') + request.text;
        return QMessageBox::Ok;
    });
    MakeRefManuscripts::setFormats();
}

// The handler captured this, so it must not outlive the test object; it is taken away after each
// row and set again by the next init.
void tst_MakeRefManuscripts::cleanup()
{
    Messages::setHandler(nullptr);
}

void tst_MakeRefManuscripts::richTextFixtures_data()
{
    QTest::addColumn<QString>("file");
    for (const QString& file : MakeRefManuscripts::richTextFixtures())
        QTest::newRow(qPrintable(file)) << file;
}

// Scans the original with RichTextParse to learn what should happen to it, runs the reference
// list, then scans the result with the same parser. The expectations are computed from the scan,
// so a new fixture needs no expected text of its own.
void tst_MakeRefManuscripts::richTextFixtures()
{
    QFETCH(QString, file);
    const QByteArray original
        = TestSupport::readAll(TestSupport::dataPath(QStringLiteral("manuscripts/") + file));
    // An unreadable or missing fixture would come back empty; stopping here names the real cause
    // instead of a failure further down.
    QVERIFY(!original.isEmpty());
    const QString path = work(file);
    QVERIFY(TestSupport::writeAll(path, original));
    RichTextParse marks(QStringLiteral("Papers"), original, codecForCode(CodeShiftJis));
    // parse() gives 0 when the whole text was read. The counts below rest on that, since the
    // positions of a scan that stopped early would be incomplete.
    QCOMPARE(marks.parse(), 0);
    int groups = 0;
    // The first mark of a group has group index 0, so counting the zeros counts the groups: "[#2],
    // [#3] and [#1]" has three marks but two groups, and so two citations in the result.
    for (const tagRecordPosition& mark : marks.recordPositions())
        groups += mark.groupIndex == 0 ? 1 : 0;

    // The second of the five switches asks for citations by number; texManuscripts turns it off to
    // get authors and years. The citation pattern below fits numbers only.
    QCOMPARE(MakeRefManuscripts::run(
                 &model, path, MakeRefRun::RichText, CodeUtf8, { false, true, true, false, false }),
        int(QDialog::Accepted));
    // The run must leave the manuscript alone and write to a file of its own. chopped(4) in the
    // next step takes off ".rtf", so "a.rtf" is looked for as "a2.rtf".
    QCOMPARE(TestSupport::readAll(path), original);
    const QByteArray result = TestSupport::readAll(work(file.chopped(4) + QStringLiteral("2.rtf")));

    // Balanced, every escape whole, and read again by the scanner.
    QCOMPARE(RichTextParse::bracesHeldNet(result, 0, int(result.size()) - 1), QByteArray());
    QVERIFY(MakeRefManuscripts::escapesWhole(result));
    RichTextParse again(QStringLiteral("Papers"), result, codecForCode(CodeShiftJis));
    QCOMPARE(again.parse(), 0);

    // One citation per group in the text, no mark left before the list, which holds an
    // entry for every cited record.
    const int title = int(result.lastIndexOf("References"));
    // The last "References" is taken because the text may hold the word too. Without a list the
    // position would be -1, and the checks that divide the result into text and list at this point
    // would mean nothing.
    QVERIFY(title > 0);
    // Before the list only the "#" that escapes left in the text can read as marks again.
    int escapes = 0;
    // Counts unbroken runs of deleted positions, each taken as one escape. Positions 10, 11, 12
    // and 40 give two: 10 is the first, and 40 does not follow on from 12. The condition before
    // the "?" is the whole "or" expression, so i == 0 never reads position -1.
    const QVector<int> deleted = marks.deletePositions();
    for (int i = 0; i < deleted.size(); ++i)
        escapes += i == 0 || deleted.at(i - 1) != deleted.at(i) - 1 ? 1 : 0;
    // Marks behind the title belong to the list and are passed over. In the text a mark that
    // begins with "[" would be a citation that was not replaced, which fails at once; a bare "#"
    // is only counted and compared with the number of escapes.
    int left = 0;
    for (const tagRecordPosition& mark : again.recordPositions()) {
        if (mark.startOffset > title)
            continue;
        QVERIFY2(!mark.markText.startsWith(QLatin1Char('[')), qPrintable(mark.markText));
        ++left;
    }
    QVERIFY(left <= escapes);
    // Matches the forms a numbered citation can take: one number as in [1], several as in [1, 2],
    // a range as in [1-3], or a mixture as in [1-3, 5]. Author citations or brackets with other
    // text do not match.
    static const QRegularExpression citation(QStringLiteral("\\[\\d+(?:(?:, |-)\\d+)*\\]"));
    // Latin-1 turns each byte into one character and cannot fail, so the result can be searched
    // whatever code its raw bytes are in. Only the part before the title is counted, since the
    // list may have brackets of its own.
    QCOMPARE(int(QString::fromLatin1(result.left(title)).count(citation)), groups);
    const QByteArray list = result.mid(title);
    const QStringList files = marks.dataFileList();
    for (const tagRecordPosition& mark : marks.recordPositions()) {
        // Index 0 is the open file Papers, whose titles begin with "Paper", not with the file's
        // name. For another file the titles begin with its name, as in "Other 1 plain" of Other. A
        // mark with a number below 1 names no record and so has no entry to look for.
        const QString word
            = mark.fileIndex == 0 ? QStringLiteral("Paper") : files.at(mark.fileIndex);
        // Names beyond ASCII are written as escapes.
        if (mark.recordNumber < 1 || word.toLatin1() != word.toUtf8())
            continue;
        // The blank after the number keeps "Paper 1 " from being found in "Paper 12 ", which would
        // hide a missing entry for record 1.
        const QByteArray entry
            = word.toLatin1() + ' ' + QByteArray::number(mark.recordNumber) + ' ';
        QVERIFY2(list.contains(entry), entry.constData());
    }
}

// The expected bytes have to occur somewhere in the result, and the absent ones must not; an empty
// absent switches that check off. Every manuscript here cites record 1 of Papers, because
// richTextCases looks for its entry in each row.
void tst_MakeRefManuscripts::richTextCases_data()
{
    QTest::addColumn<QByteArray>("manuscript");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QByteArray>("absent");
    // The mark opens inside the bold group and closes outside it. The citation stands where the
    // mark began, and the "}" found inside the mark is kept behind it, so the bold group still
    // closes. The citation has braces of its own, which keep its font from running on into the
    // text.
    QTest::newRow("mark across a group")
        << QByteArray("{\\rtf1 {\\b [#1 Smith}, 2001] end.\\par}")
        << QByteArray("{\\rtf1 {\\b {\\loch\\f0 [1]}} end.\\par") << QByteArray();
    // The closing brace of the italic group lies between two marks joined by a comma. They still
    // make one group, written where the first mark stood, and the comma and the second mark vanish
    // from outside the braces. Two neighbouring numbers are written [1, 2]; it takes three to make
    // a range.
    QTest::newRow("group across marks")
        << QByteArray("{\\rtf1 See {\\i #1}, #2 here.\\par}")
        << QByteArray("{\\rtf1 See {\\i {\\loch\\f0 [1, 2]}} here.\\par") << QByteArray();
    // A doubled sign stands for a plain "#". \'23 is "#" in hexadecimal, so \'23\'231 reads as
    // "##1" and leaves \'231, which is the text "#1", and "##2" leaves "#2". Only the last #1 is a
    // citation, and it gets number 1.
    QTest::newRow("escaped signs")
        << QByteArray("{\\rtf1 Price \\'23\\'231, ##2 and #1.\\par}")
        << QByteArray("{\\rtf1 Price \\'231, #2 and {\\loch\\f0 [1]}.\\par") << QByteArray("##");
    // The whole mark is written in hexadecimal: \'5b is "[", \'23 is "#", \'31 is "1" and \'5d is
    // "]". The scanner has to decode before it looks for marks, and the replacement has to take
    // out all four escapes, the closing one included.
    QTest::newRow("hex-written mark")
        << QByteArray("{\\rtf1 A \\'5b\\'23\\'31\\'5d b.\\par}")
        << QByteArray("{\\rtf1 A {\\loch\\f0 [1]} b.\\par") << QByteArray("\\'5d");
    // The manuscript has no \fcharset161 itself, so finding it shows that the run added fonts to
    // the table. The next row uses the same text to prove the opposite for a table that comes too
    // late.
    QTest::newRow("font table first")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset0 Times;}} #1\\par}")
        << QByteArray("\\fcharset161") << QByteArray();
    // A font table after the first citation is left alone.
    QTest::newRow("font table after a mark")
        << QByteArray("{\\rtf1 #1 {\\fonttbl{\\f0\\fcharset0 Times;}}\\par}")
        << QByteArray("{\\rtf1 {\\loch\\f0 [1]} {\\fonttbl{\\f0\\fcharset0 Times;}}\\par")
        << QByteArray("\\fcharset161");
    // Whatever follows the document's last brace stays after it.
    QTest::newRow("after the last brace") << QByteArray("{\\rtf1 #1\\par}\r\n#2 ")
                                          << QByteArray("}}\r\n#2 ") << QByteArray("Paper 2 ");
    // Here \} after the document is an escaped sign and closes nothing. Taking it for the last
    // brace would put the list outside the document; the expected "}}\}" shows the list ending
    // before the real one.
    QTest::newRow("escaped brace after the document")
        << QByteArray("{\\rtf1 #1\\par}\\}") << QByteArray("}}\\}") << QByteArray();

    // As LibreOffice writes them: everything outside the marks comes back byte for byte.
    QTest::newRow("characters after a sign")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252\\uc1 Caf\\u233\\'e9 #\\u233\\'e9, #\\u12479\\'3f "
                      "and [#1 caf\\u233\\'e9].\\par}")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252\\uc1 Caf\\u233\\'e9 #\\u233\\'e9, #\\u12479\\'3f "
                      "and {\\loch\\f0 [1]}.\\par")
        << QByteArray();
    // RTF writes character codes above 32767 as negative numbers: 65536 - 253 is 65283, the
    // full-width number sign. It is not the "#" that opens a mark, so the 2 behind it stays text
    // and record 2 is not listed.
    QTest::newRow("full-width sign")
        << QByteArray("{\\rtf1\\ansi\\uc1 Sign \\u-253\\'3f2 and [#1].\\par}")
        << QByteArray("{\\rtf1\\ansi\\uc1 Sign \\u-253\\'3f2 and {\\loch\\f0 [1]}.\\par")
        << QByteArray("Paper 2 plain");
    QTest::newRow("Japanese data-file name")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252\\uc1 [<\\u25991\\'3f\\u29486\\'3f>#3 Tanaka] "
                      "and [#1].\\par}")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252\\uc1 {\\loch\\f0 [1]} and {\\loch\\f0 [2]}.\\par")
        << QByteArray("Paper 3 plain");
    // Text written as UTF-8 bytes of its own, as some writers do: the name is found.
    QTest::newRow("UTF-8 data-file name written as bytes")
        << QByteArray("{\\rtf1\\ansi [<\xe6\x96\x87\xe7\x8c\xae>#3 caf\xc3\xa9] and [#1].\\par}")
        << QByteArray("{\\rtf1\\ansi {\\loch\\f0 [1]} and {\\loch\\f0 [2]}.\\par")
        << QByteArray("Paper 3 plain");
    // Read as Shift-JIS, \'e9 would be the first half of a two-byte character and would swallow
    // the "]" behind it, so the mark would run on to the next bracket. In this \ansi text it is
    // one accented letter, and the first mark ends where it should.
    QTest::newRow("accent before a bracket")
        << QByteArray("{\\rtf1\\ansi [#1 Ren\\'e9] first.\\par Second [#2].\\par Third.\\par}")
        << QByteArray("{\\rtf1\\ansi {\\loch\\f0 [1]} first.\\par Second {\\loch\\f0 [2]}.\\par "
                      "Third.\\par")
        << QByteArray();
    QTest::newRow("pairs in a Japanese font")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset0 Times;}"
                      "{\\f1\\fcharset128 IPAMincho;}}\\f0 [#1 Ren\\'e9] x {\\f1 \\'83\\'5d[#2]} "
                      "{\\f1\\uc2 #\\u12479\\'83\\'5e} y\\par}")
        << QByteArray(" {\\loch\\f0 [1]} x {\\f1 \\'83\\'5d{\\loch\\f0 [2]}} "
                      "{\\f1\\uc2 #\\u12479\\'83\\'5e} y\\par")
        << QByteArray();
    // A footnote between two marks does not part them: they become [1, 2] in front of it, and the
    // footnote with its own reference sign is kept whole behind the citation. The ", " that joined
    // the marks goes with them.
    QTest::newRow("footnote inside a group")
        << QByteArray("{\\rtf1\\ansi [#1]{\\super\\chftn}{\\*\\footnote\\pard\\plain "
                      "{\\super\\chftn} A note.}, [#2] end.\\par}")
        << QByteArray(
               "{\\rtf1\\ansi {\\loch\\f0 [1, 2]}{\\super\\chftn}{\\*\\footnote\\pard\\plain "
               "{\\super\\chftn} A note.} end.\\par")
        << QByteArray();
    // A comment inside a mark is dropped, but a group within it is not: the field moves out behind
    // the citation. Deleting it with the words would lose something the word processor maintains.
    QTest::newRow("field inside a comment")
        << QByteArray("{\\rtf1 [#1 see {\\field{\\*\\fldinst PAGE}{\\fldrslt 3}}] end.\\par}")
        << QByteArray("{\\rtf1 {\\loch\\f0 [1]}{\\field{\\*\\fldinst PAGE}{\\fldrslt 3}} end.\\par")
        << QByteArray();
    // A "<...>" names a data file when it stands before the "#". Within a comment it is plain
    // text, and the mark still ends at its "]".
    QTest::newRow("greater-than in a comment")
        << QByteArray("{\\rtf1 [#1 see <Table 2>] and text.\\par Next [#2].\\par}")
        << QByteArray("{\\rtf1 {\\loch\\f0 [1]} and text.\\par Next {\\loch\\f0 [2]}.\\par")
        << QByteArray();
    // Line breaks, cells and signs written as control words stay between citations.
    QTest::newRow("line break between marks")
        << QByteArray("{\\rtf1 a [#1]\\line [#2] b\\par}")
        << QByteArray("{\\rtf1 a {\\loch\\f0 [1]}\\line {\\loch\\f0 [2]} b\\par") << QByteArray();
    // The blank after \cell only ends the control word and is no text. A scanner that dropped
    // \cell without seeing a break would join "#1" and "2" and cite record 12, which is why "Paper
    // 12" must be absent.
    QTest::newRow("number before a cell")
        << QByteArray("{\\rtf1 \\trowd\\cellx1000\\cellx2000 #1\\cell 2\\cell\\row end\\par}")
        << QByteArray("\\cellx2000 {\\loch\\f0 [1]}\\cell 2\\cell\\row end\\par")
        << QByteArray("Paper 12");
    // Marks join into a group over a comma, not over a dash written as a control word. Both
    // citations stay, with \emdash and its blank between them.
    QTest::newRow("dash between marks")
        << QByteArray("{\\rtf1 a [#1]\\emdash [#2] b\\par}")
        << QByteArray("{\\rtf1 a {\\loch\\f0 [1]}\\emdash {\\loch\\f0 [2]} b\\par") << QByteArray();
    // A code page set inside a mark goes on after it: a raw byte after the mark reads as it
    // did, and the brace after it stays a brace.
    QTest::newRow("code page changed inside a mark")
        << QByteArray("{\\rtf1\\ansicpg932 See {[#1 {\\ansicpg1252 a}] \x83}\\par}")
        << QByteArray("\\ansicpg1252  \x83}\\par") << QByteArray();
}

// Runs one row through the same file names and checks the wanted bytes, the list and the form of
// the RTF. The form is checked for each row, so a change that yields the right citation but an
// unbalanced or cut document still fails.
void tst_MakeRefManuscripts::richTextCases()
{
    QFETCH(QByteArray, manuscript);
    QFETCH(QByteArray, expected);
    QFETCH(QByteArray, absent);
    const QString path = work(QStringLiteral("case.rtf"));
    // All rows write to the same name. Removing the result of the row before means that a run
    // which writes nothing cannot pass on old bytes; the other tests remove their results for the
    // same reason.
    QFile::remove(work(QStringLiteral("case2.rtf")));
    QVERIFY(TestSupport::writeAll(path, manuscript));
    QCOMPARE(MakeRefManuscripts::run(
                 &model, path, MakeRefRun::RichText, CodeUtf8, { false, true, true, false, false }),
        int(QDialog::Accepted));
    const QByteArray result = TestSupport::readAll(work(QStringLiteral("case2.rtf")));
    QVERIFY2(result.contains(expected), result.constData());
    QVERIFY2(absent.isEmpty() || !result.contains(absent), result.constData());
    QVERIFY2(result.contains("Paper 1 plain"), result.constData());
    // The last argument is the position of the last byte itself, not one past it. An empty answer
    // means that no brace is left open or closed once too often.
    QCOMPARE(RichTextParse::bracesHeldNet(result, 0, int(result.size()) - 1), QByteArray());
    QVERIFY(MakeRefManuscripts::escapesWhole(result));
    RichTextParse again(QStringLiteral("Papers"), result, codecForCode(CodeShiftJis));
    QCOMPARE(again.parse(), 0);
    // No row here may raise a message, not even those with a "#2" outside the document, which is
    // left where it is without a word.
    QVERIFY(messages.isEmpty());
}

void tst_MakeRefManuscripts::textCases_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("manuscript");
    QTest::addColumn<QByteArray>("expected"); // the result up to the list
    QTest::addColumn<QString>("message"); // the one message the run gives, if any
    const int html = MakeRefRun::Html;
    const int plain = MakeRefRun::PlainText;
    // The references &lt; and &gt; are read as "<" and ">", so the first mark names record 2 of
    // Other. Numbers follow the order of citing, which makes it 1 and record 1 of Papers 2.
    QTest::newRow("references in a data-file name")
        << html << QByteArray("<p>See [&lt;Other&gt;#2 Brown] and [#1].</p>\n")
        << QByteArray("<p>See [1] and [2].</p>\n") << QString();
    // Tags inside a mark must survive, or the page would lose an opening or closing tag. They are
    // moved behind the citation: [#<b>5</b>] becomes [1]<b></b>, and the </i> from within the
    // second mark still closes its <i>.
    QTest::newRow("tags inside marks")
        << html << QByteArray("<p>[#<b>5</b>] and <i>[#6</i> Papadopoulos] rest</p>\n")
        << QByteArray("<p>[1]<b></b> and <i>[2]</i> rest</p>\n") << QString();
    // The words of the comment go and its tags stay, here as an empty <i></i>. The next paragraph
    // shows that the mark ended at its own bracket.
    QTest::newRow("tags in a comment")
        << html << QByteArray("<p>[#11 Smith <i>et al.</i>] said.</p>\n<p>Next [#12].</p>\n")
        << QByteArray("<p>[1]<i></i> said.</p>\n<p>Next [2].</p>\n") << QString();
    // An inline tag does not part a group, so #1 and #2 become [1, 2] with the tags moved behind.
    // A <br> is a break in the text, so #3 and #4 on its two sides are cited apart and not as one
    // [3, 4].
    QTest::newRow("tags between the marks of a group")
        << html << QByteArray("<p>[#1]<i>, [#2]</i> and #3<br>#4 x</p>\n")
        << QByteArray("<p>[1, 2]<i></i> and [3]<br>[4] x</p>\n") << QString();
    // &#35; is the number sign, so the text reads "##7", an escaped sign followed by 7, and comes
    // out as "#7". The "#35" inside the reference is no mark either; record 1 is the only one
    // cited and gets number 1.
    QTest::newRow("escaped sign by reference")
        << html << QByteArray("<p>Item &#35;#7 and [#1].</p>\n")
        << QByteArray("<p>Item #7 and [1].</p>\n") << QString();
    // In HTML an apostrophe within an unquoted value is an ordinary character. A scanner that took
    // it for an opening quote would look for its partner, find it in "isn't", and treat everything
    // between, with the marks 21 and 22, as part of the tag.
    QTest::newRow("apostrophe in an unquoted value")
        << html
        << QByteArray("<p><img src=fig1.png alt=Smith's>Figure one after [#21] and [#22].</p>\n"
                      "<p>It isn't [#23].</p>\n")
        << QByteArray("<p><img src=fig1.png alt=Smith's>Figure one after [1] and [2].</p>\n"
                      "<p>It isn't [3].</p>\n")
        << QString();
    // The same trap with a double quote: its partner would be the one before [#6], and [#5] would
    // be lost inside the tag.
    QTest::newRow("double quote in an unquoted value")
        << html << QByteArray("<p><a href=x.html title=say\"hi>Link</a> [#5] and \"[#6]\".</p>\n")
        << QByteArray("<p><a href=x.html title=say\"hi>Link</a> [1] and \"[2]\".</p>\n")
        << QString();
    // Quotes may also stand in an attribute name (o'clock) or directly after a quoted value
    // ('x'y'). A quote opens a value only right after the "=", so the tag ends at the ">" that
    // follows z="1".
    QTest::newRow("quotes in attribute names and after values")
        << html
        << QByteArray("<p><span class=note o'clock data-a='x'y' z=\"1\">At [#7]</span> and "
                      "'quoted' [#8].</p>\n")
        << QByteArray("<p><span class=note o'clock data-a='x'y' z=\"1\">At [1]</span> and "
                      "'quoted' [2].</p>\n")
        << QString();
    QTest::newRow("greater-than in a comment")
        << plain << QByteArray("See [#11 see <Table 2>] and more.\n\nNext [#12].\n")
        << QByteArray("See [1] and more.\n\nNext [2].\n") << QString();
    // A mark that names no number is still replaced and still uses up a number: [#x] becomes [1],
    // and so record 1 gets 2. The run is accepted all the same, and the message is what tells the
    // user.
    QTest::newRow("mark without a number")
        << plain << QByteArray("See [#x] and [#1].\n") << QByteArray("See [1] and [2].\n")
        << QStringLiteral("Citation [#x] names no record number.");
    // Each mark of a group stands on its own: the others are numbered, the bad one named.
    QTest::newRow("group with a mark without a number")
        << plain << QByteArray("Mixed [#2], [#x], [#3] and [#1].\n")
        << QByteArray("Mixed [1-3] and [4].\n")
        << QStringLiteral("Citation [#x] names no record number.");
    // The missing record takes its number as well: record 2 is 1, the mark with 9999 is 2, record
    // 3 is 3, so the group shows [1-3] and record 1 gets 4. Leaving the mark out of the count
    // would give [1, 2] and [3].
    QTest::newRow("group with a record that does not exist")
        << plain << QByteArray("Mixed [#2], [#9999], [#3] and [#1].\n")
        << QByteArray("Mixed [1-3] and [4].\n")
        << QStringLiteral("Record number is above the total record number.");
    // The same text once more as RTF, and below as HTML: each format has its own scanner and
    // writer, and the numbers [1-3] and [4] must not depend on them.
    QTest::newRow("group with a mark without a number, RTF")
        << int(MakeRefRun::RichText) << QByteArray("{\\rtf1 Mixed [#2], [#x], [#3] and [#1].\\par}")
        << QByteArray("{\\rtf1 Mixed {\\loch\\f0 [1-3]} and {\\loch\\f0 [4]}.\\par")
        << QStringLiteral("Citation [#x] names no record number.");
    QTest::newRow("group with a mark without a number, HTML")
        << html << QByteArray("<p>Mixed [#2], [#x], [#3] and [#1].</p>\n")
        << QByteArray("<p>Mixed [1-3] and [4].</p>\n")
        << QStringLiteral("Citation [#x] names no record number.");
}

// Checks the text byte for byte up to the list, which richTextCases does not, since startsWith
// leaves no room for a change before or between the citations. What follows is only asked to
// contain the title.
void tst_MakeRefManuscripts::textCases()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, manuscript);
    QFETCH(QByteArray, expected);
    QFETCH(QString, message);
    const QString suffix = kind == MakeRefRun::Html ? QStringLiteral("html")
        : kind == MakeRefRun::RichText              ? QStringLiteral("rtf")
                                                    : QStringLiteral("txt");
    const QString path = work(QStringLiteral("text.") + suffix);
    QFile::remove(work(QStringLiteral("text2.") + suffix));
    QVERIFY(TestSupport::writeAll(path, manuscript));
    QCOMPARE(
        MakeRefManuscripts::run(&model, path, kind, CodeUtf8, { false, true, true, false, false }),
        int(QDialog::Accepted));
    const QByteArray result = TestSupport::readAll(work(QStringLiteral("text2.") + suffix));
    QVERIFY2(result.startsWith(expected), result.constData());
    QVERIFY2(result.contains("References"), result.constData());
    if (message.isEmpty()) {
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
    } else {
        // One message is expected even if several marks are in trouble. Its end is compared
        // because title and other text may come before it, and the same sentence has to be in the
        // log for later reading.
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().endsWith(message), qPrintable(messages.first()));
        const QByteArray log = TestSupport::readAll(work(QStringLiteral("text2.log")));
        QVERIFY2(log.contains(message.toUtf8()), log.constData());
    }
}

// The rows come from smallManuscripts(). The unclosed column is a list of places parted by commas,
// each a line or paragraph number, or "paragraph/footnote" within a footnote; the notCited column
// holds whole message lines parted by "|". Both are empty when the run should say nothing.
void tst_MakeRefManuscripts::smallManuscripts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("manuscript");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("unclosed");
    QTest::addColumn<QString>("notCited");
    for (const MakeRefManuscripts::SmallManuscript& m : MakeRefManuscripts::smallManuscripts())
        QTest::newRow(m.name) << m.kind << m.manuscript << m.expected << m.unclosed
                              << QString::fromUtf8(m.notCited);
}

void tst_MakeRefManuscripts::smallManuscripts()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, manuscript);
    QFETCH(QByteArray, expected);
    QFETCH(QString, unclosed);
    QFETCH(QString, notCited);
    const QString suffix = kind == MakeRefRun::RichText
        ? QStringLiteral("rtf")
        : (kind == MakeRefRun::Html ? QStringLiteral("html") : QStringLiteral("txt"));
    const QString path = work(QStringLiteral("small.") + suffix);
    QFile::remove(work(QStringLiteral("small2.") + suffix));
    QVERIFY(TestSupport::writeAll(path, manuscript));
    // The fonts added to an RTF depend on the manuscript, so the expected text carries @FONTS@ in
    // their place. A separate MakeRefRun without a model works them out; its manuscriptBytes must
    // be set before setRichTextFonts() is called, because nothing else gives it the text.
    if (kind == MakeRefRun::RichText) {
        MakeRefRun fonts(nullptr, MakeRefRun::RichText, CodeUtf8);
        fonts.manuscriptBytes = manuscript;
        fonts.setRichTextFonts();
        QByteArray entries;
        for (const QByteArray& entry : qAsConst(fonts.fontEntries))
            entries += entry;
        expected.replace("@FONTS@", entries);
    }
    QCOMPARE(
        MakeRefManuscripts::run(&model, path, kind, CodeUtf8, { false, true, true, false, false }),
        int(QDialog::Accepted));
    const QByteArray result = TestSupport::readAll(work(QStringLiteral("small2.") + suffix));
    QVERIFY2(result.startsWith(expected),
        (QByteArray("result:\n") + result + "\nexpected:\n" + expected).constData());
    // The search begins behind the expected text, so a "References" that the manuscript itself
    // contains cannot stand in for the title of the list.
    QVERIFY2(result.indexOf("References", expected.size()) > 0, result.constData());

    // The message and the log name the lines of marks left as written.
    // Plain text and HTML name file lines; RTF names paragraphs ("paragraph/footnote" in a
    // footnote), as the reader counts them.
    QStringList lines;
    // Skipping empty parts matters: an empty column would otherwise split into one empty place and
    // ask for a message about a line without a number. For "2/1" the sentence names paragraph 2 of
    // footnote 1.
    for (const QString& line : unclosed.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList place = line.split(QLatin1Char('/'));
        if (kind != MakeRefRun::RichText)
            lines << QStringLiteral("The citation mark at line %1 has no closing ']': it was left "
                                    "as written.")
                         .arg(line);
        else if (place.size() == 1)
            lines << QStringLiteral("The citation mark in paragraph %1 has no closing ']': it was "
                                    "left as written.")
                         .arg(line);
        else
            lines << QStringLiteral("The citation mark in paragraph %1 of footnote %2 has no "
                                    "closing ']': it was left as written.")
                         .arg(place.at(0), place.at(1));
    }
    for (const QString& left : notCited.split(QLatin1Char('|'), Qt::SkipEmptyParts))
        lines << left;
    if (lines.isEmpty()) {
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
    } else {
        // All notes come as one message, unclosed marks first and then those not cited, each on a
        // line of its own. Comparing the whole list also proves that there was no second message.
        QCOMPARE(messages,
            QStringList {
                QStringLiteral("Making up references./") + lines.join(QLatin1Char('\n')) });
        const QString log
            = QString::fromUtf8(TestSupport::readAll(work(QStringLiteral("small2.log"))));
        for (const QString& line : qAsConst(lines))
            QVERIFY2(log.contains(line + QLatin1Char('\n')), qPrintable(log));
    }
    // What follows compares two RTF scans and has no meaning for text or HTML.
    if (kind != MakeRefRun::RichText)
        return;
    // Every break and every deleted revision of the text is still there, and the file reads.
    RichTextParse before(QStringLiteral("Papers"), manuscript, codecForCode(CodeShiftJis));
    RichTextParse after(QStringLiteral("Papers"), result, codecForCode(CodeShiftJis));
    QCOMPARE(before.parse(), 0);
    QCOMPARE(after.parse(), 0);
    // The list at the end adds breaks of its own, so those of the original only have to come first
    // and in the same order. Deleted text is compared in full, because the list adds none.
    QVERIFY(after.breaks().startsWith(before.breaks()));
    QCOMPARE(after.deletedText(), before.deletedText());
}

// Crosses the two ways to write the list with the two ways to cite. In the author rows the year
// tells the records apart: record 1 is (Jones K, 2001) and record 4, by the same author, (Jones K,
// 2004). The tie "~" before a cite command goes with it, so "See" touches the bracket.
void tst_MakeRefManuscripts::texManuscripts_data()
{
    QTest::addColumn<bool>("bibliography");
    QTest::addColumn<bool>("byNumber");
    QTest::addColumn<QString>("citations");
    const QString numbers = QStringLiteral("See[1] and[2][3]; also[4].");
    QTest::newRow("list, numbers") << false << true << numbers;
    QTest::newRow("thebibliography, numbers") << true << true << numbers;
    QTest::newRow("list, authors")
        << false << false
        << QStringLiteral("See(Jones K, 2001) and(M\u00FCller L, 2002)(Smith J and Brown A, 2003); "
                          "also(Jones K, 2004).");
    QTest::newRow("thebibliography, authors")
        << true << false
        << QStringLiteral("See(Jones K, 2001) and(M\u00FCller L, 2002)(Smith J and Brown A, 2003); "
                          "also(Jones K, 2004).");
}

void tst_MakeRefManuscripts::texManuscripts()
{
    QFETCH(bool, bibliography);
    QFETCH(bool, byNumber);
    QFETCH(QString, citations);
    const QString path = work(QStringLiteral("paper.tex"));
    QFile::remove(work(QStringLiteral("paper2.tex")));
    QVERIFY(TestSupport::writeAll(path, MakeRefManuscripts::texManuscript()));
    // The last argument chooses thebibliography with \bibitem instead of a plain list with \item.
    // It is left out in the other TeX tests, which therefore look for the list environment.
    QCOMPARE(MakeRefManuscripts::run(&model, path, MakeRefRun::TeX, CodeUtf8,
                 { false, byNumber, true, false, false }, bibliography),
        int(QDialog::Accepted));
    const QString result
        = QString::fromUtf8(TestSupport::readAll(work(QStringLiteral("paper2.tex"))));
    QVERIFY2(result.contains(citations), qPrintable(result));
    // The key that names a record is cited; the other stays as a cite of its own.
    QVERIFY2(result.contains(QStringLiteral("Partly unknown")
                 + (byNumber ? QStringLiteral("[1]") : QStringLiteral("(Jones K, 2001)"))
                 + QStringLiteral("~\\cite{B2} stays.\n")),
        qPrintable(result));
    // The preamble has \end{document} in a comment. It must stay where it is and must not be taken
    // for the end, or the list would be put before \begin{document}.
    QVERIFY(result.startsWith(QStringLiteral("\\documentclass{article}\n% \\end{document} written "
                                             "in a comment of the preamble\n\\begin{document}\n")));

    // The list sits inside the document, before its end, and every brace closes.
    const QString begin = bibliography ? QStringLiteral("\\begin{thebibliography}{9}\n")
                                       : QStringLiteral("\\begin{list}{}{}\n");
    const QString end = bibliography ? QStringLiteral("\\end{thebibliography}\n\\end{document}\n")
                                     : QStringLiteral("\\end{list}\n\\end{document}\n");
    const int opening = int(result.indexOf(begin));
    // The list has to follow the last sentence of the text, and the next check pins its other end:
    // the close of the list, then the end of the document, then the late text unchanged.
    QVERIFY2(opening > result.indexOf(QStringLiteral("stays.\n")), qPrintable(result));
    QVERIFY2(result.endsWith(end + QStringLiteral("After the end~\\cite{A1} stays too.\n")),
        qPrintable(result));
    // Counts opening against closing braces over the whole result. One brace too many from a title
    // with special signs would make TeX run on past the list.
    QCOMPARE(MakeRefManuscripts::texBraceDepth(result), 0);
    const QString list = result.mid(opening);
    for (const char* text :
        { "Paper 1 plain", "Paper 2 plain", "Paper 3 holds", "Paper 4 caf\u00E9" })
        QVERIFY2(list.contains(QString::fromUtf8(text)), text);
    QCOMPARE(
        int(list.count(bibliography ? QStringLiteral("\\bibitem") : QStringLiteral("\\item"))), 4);
    // The specials of record 3 are written as TeX text, never as commands.
    for (const char* sign : { "\\&", "\\%", "\\$", "\\#", "\\_", "\\{", "\\}" })
        QVERIFY2(list.contains(QLatin1String(sign)), sign);

    // The command left as written is named in the log.
    const QString log
        = QString::fromUtf8(TestSupport::readAll(work(QStringLiteral("paper2-citations.log"))));
    // The log shows the command as the author wrote it, with both keys, although A1 was found and
    // only B2 stays in the text. That lets the user search the manuscript for it.
    QVERIFY2(
        log.contains(QStringLiteral("[unresolved citations]\n~\\cite{A1, B2}\n")), qPrintable(log));
    // So is the command after the end of the document, which TeX never reads.
    const QString late = QStringLiteral(
        "The citation mark ~\\cite{A1} after \\end{document} was left as written: TeX reads "
        "nothing there.");
    QVERIFY2(log.contains(late + QLatin1Char('\n')), qPrintable(log));
    const QString unknown
        = QStringLiteral("The citation key B2 at line 5 names no record: it was left as written.");
    QVERIFY2(log.contains(unknown + QLatin1Char('\n')), qPrintable(log));
    // The order is fixed: the mark after the end of the document comes before the unknown key,
    // although the key stands earlier in the text.
    QCOMPARE(messages,
        QStringList {
            QStringLiteral("Making up references./") + late + QLatin1Char('\n') + unknown });
}

// With no mark that TeX would read there is nothing to cite, so the run is rejected. The user is
// told two things in turn: that no citations were found, and which mark was passed over and why.
void tst_MakeRefManuscripts::texAfterTheEnd()
{
    // Only marks after the end of the document: none are citations.
    const QString path = work(QStringLiteral("late.tex"));
    QVERIFY(
        TestSupport::writeAll(path, "\\begin{document}\nText.\n\\end{document}\n~\\cite{A1}\n"));
    QCOMPARE(MakeRefManuscripts::run(
                 &model, path, MakeRefRun::TeX, CodeUtf8, { false, true, true, false, false }),
        int(QDialog::Rejected));
    QCOMPARE(messages,
        QStringList({ QStringLiteral("Reading and locating citations in the manuscript/No "
                                     "citations described in the text."),
            QStringLiteral("Making up references./The citation mark ~\\cite{A1} after "
                           "\\end{document} was left as written: TeX reads nothing there.") }));
    // A rejected run must not leave a result behind. No other test uses this name, so nothing has
    // to be removed beforehand.
    QVERIFY(!QFile::exists(work(QStringLiteral("late2.tex"))));
}

void tst_MakeRefManuscripts::texHiddenText()
{
    // A "%" in a URL or a \verb argument opens no comment; commands in verbatim blocks, a
    // comment environment, a switched-off part and after the end stay as written and are
    // named; the list goes before the real end, not the one a verbatim block shows.
    const QString path = work(QStringLiteral("hidden.tex"));
    QFile::remove(work(QStringLiteral("hidden2.tex")));
    const QByteArray manuscript = MakeRefManuscripts::texHiddenManuscript();
    QVERIFY(TestSupport::writeAll(path, manuscript));
    QCOMPARE(MakeRefManuscripts::run(
                 &model, path, MakeRefRun::TeX, CodeUtf8, { false, true, true, false, false }),
        int(QDialog::Accepted));
    const QString result
        = QString::fromUtf8(TestSupport::readAll(work(QStringLiteral("hidden2.tex"))));
    QString expected = QString::fromUtf8(manuscript);
    // The expected text is the manuscript with just the five visible commands exchanged, so a
    // change to any hidden one shows up as a difference. The numbers follow the text: A1 is 1, C3
    // is 2, then records 3, 4 and 9 of Papers get 3, 4 and 5.
    expected.replace(QStringLiteral("a%20b}~\\cite{A1}"), QStringLiteral("a%20b}[1]"))
        .replace(QStringLiteral("{site}~\\cite{C3}"), QStringLiteral("{site}[2]"))
        .replace(QStringLiteral("|100%|~\\cite{Papers: 3}"), QStringLiteral("|100%|[3]"))
        .replace(QStringLiteral("|50% |~\\cite{Papers: 4}"), QStringLiteral("|50% |[4]"))
        .replace(QStringLiteral("Last~\\cite{Papers: 9}"), QStringLiteral("Last[5]"));
    // The real end is the last \end{document}, since the one in the verbatim block comes earlier.
    // Everything before it must open the result, and it and the rest must close it, with the list
    // in between.
    const QString head = expected.left(expected.lastIndexOf(QStringLiteral("\\end{document}")));
    const QString tail = expected.mid(head.size());
    QVERIFY2(result.startsWith(head + QStringLiteral("\\par \\par References\\par")),
        qPrintable(result));
    QVERIFY2(result.endsWith(QStringLiteral("\\end{list}\n") + tail), qPrintable(result));
    const QString list = result.mid(head.size());
    // Nine characters reach just past the number, as in "Paper 1 p". That is enough to know the
    // record and stops before special signs, which the list writes differently from the stored
    // title.
    for (int k : { 1, 2, 3, 4, 9 })
        QVERIFY2(list.contains(MakeRefManuscripts::recordTitle(QStringLiteral("Paper"), k).left(9)),
            qPrintable(list));
    QCOMPARE(int(list.count(QStringLiteral("\\item"))), 5);

    // The hidden commands are named in one message, in the order given here, and each has a line
    // of its own in the log.
    const QStringList notCited = MakeRefManuscripts::texHiddenNotCited();
    QCOMPARE(messages,
        QStringList {
            QStringLiteral("Making up references./") + notCited.join(QLatin1Char('\n')) });
    const QString log
        = QString::fromUtf8(TestSupport::readAll(work(QStringLiteral("hidden2-citations.log"))));
    for (const QString& line : notCited)
        QVERIFY2(log.contains(line + QLatin1Char('\n')), qPrintable(log));
}

// A row carries only its position; texConstructs fetches the construct again from the same list.
// The list must therefore come out the same on each call.
void tst_MakeRefManuscripts::texConstructs_data()
{
    QTest::addColumn<int>("row");
    const QVector<MakeRefManuscripts::TeXConstruct> rows = MakeRefManuscripts::texConstructs();
    for (int i = 0; i < rows.size(); ++i)
        QTest::newRow(rows.at(i).name) << i;
}

void tst_MakeRefManuscripts::texConstructs()
{
    // Every cite command TeX typesets is replaced and listed, the one it skips is named and
    // left, and the list goes before the real end of the document.
    QFETCH(int, row);
    const MakeRefManuscripts::TeXConstruct construct = MakeRefManuscripts::texConstructs().at(row);
    const QString path = work(QStringLiteral("construct.tex"));
    QFile::remove(work(QStringLiteral("construct2.tex")));
    QVERIFY(TestSupport::writeAll(path, MakeRefManuscripts::texConstructDocument(construct)));
    QCOMPARE(MakeRefManuscripts::run(
                 &model, path, MakeRefRun::TeX, CodeUtf8, { false, true, true, false, false }),
        int(QDialog::Accepted));
    const QString result
        = QString::fromUtf8(TestSupport::readAll(work(QStringLiteral("construct2.tex"))));
    const QString left = QString::fromUtf8(construct.leftMark);
    // Counting the opening of the command finds any cite that was not replaced, not just the one
    // expected. A row that names no mark to be left must have none at all.
    QCOMPARE(int(result.count(QStringLiteral("~\\cite{"))), left.isEmpty() ? 0 : 1);
    if (!left.isEmpty())
        QVERIFY(result.contains(left));
    // A missing list gives -1, which is smaller than any position, so the first half of the next
    // check is needed before the places are compared. The last \end{document} is used because a
    // construct may show one that TeX does not obey.
    const int list = int(result.indexOf(QStringLiteral("\\begin{list}")));
    QVERIFY2(list > 0 && list < result.lastIndexOf(QStringLiteral("\n\\end{document}")),
        qPrintable(result));
    QCOMPARE(int(result.count(QStringLiteral("\\item"))), construct.items);
    QVERIFY(!result.contains(QStringLiteral("Paper 16")));
    // Both parts are put in with one call of arg(), so a percent sign in the mark itself is not
    // taken for a place to fill. A row without a left mark expects no message of any kind.
    const QStringList expected = left.isEmpty()
        ? QStringList()
        : QStringList { QStringLiteral("Making up references./The citation mark %1 in a %2 was "
                                       "left as written: marks there are not cited.")
                            .arg(left, QString::fromUtf8(construct.leftPlace)) };
    QCOMPARE(messages, expected);
}

void tst_MakeRefManuscripts::texSwitchedOffToTheEnd()
{
    // An \iffalse without its \fi switches off the rest, the document's end included: the run
    // says where the part begins and that the list went to the end of the text.
    const QString path = work(QStringLiteral("open.tex"));
    QVERIFY(TestSupport::writeAll(path,
        "\\documentclass{article}\n\\begin{document}\nShown~\\cite{Papers: 3}.\n\\iffalse\n"
        "Draft~\\cite{Papers: 4}.\n\\end{document}\n"));
    QCOMPARE(MakeRefManuscripts::run(
                 &model, path, MakeRefRun::TeX, CodeUtf8, { false, true, true, false, false }),
        int(QDialog::Accepted));
    const QStringList notes { QStringLiteral(
                                  "The part switched off by \\iffalse that begins at line 4 runs "
                                  "to the end of the text: nothing ends it before \\end{document}, "
                                  "so TeX typesets nothing after it."),
        QStringLiteral("The reference list was put at the end of the text: no \\end{document} "
                       "stands where TeX reads it."),
        QStringLiteral("The citation mark ~\\cite{Papers: 4} in a part switched off by \\iffalse "
                       "was left as written: marks there are not cited.") };
    QCOMPARE(messages.size(), 1);
    // All three notes are in one message. Only their presence is checked here, not their order.
    for (const QString& note : notes)
        QVERIFY2(messages.first().contains(note), qPrintable(messages.first()));
    const QString log
        = QString::fromUtf8(TestSupport::readAll(work(QStringLiteral("open2-citations.log"))));
    for (const QString& note : notes)
        QVERIFY2(log.contains(note + QLatin1Char('\n')), qPrintable(log));
    const QString result
        = QString::fromUtf8(TestSupport::readAll(work(QStringLiteral("open2.tex"))));
    // With its end switched off, the document offers no place for the list, so the list follows
    // the whole text, the unread \end{document} included.
    QVERIFY(result.indexOf(QStringLiteral("\\begin{list}"))
        > result.indexOf(QStringLiteral("\\end{document}")));

    // A document without its end says so too.
    messages.clear();
    // Here no \end{document} exists at all, and nothing is switched off or left. Of the three
    // notes only the one about the place of the list remains, and it must be the entire message.
    const QString bare = work(QStringLiteral("bare.tex"));
    QVERIFY(TestSupport::writeAll(bare, "Shown~\\cite{Papers: 3}.\n"));
    QCOMPARE(MakeRefManuscripts::run(
                 &model, bare, MakeRefRun::TeX, CodeUtf8, { false, true, true, false, false }),
        int(QDialog::Accepted));
    QCOMPARE(messages, QStringList { QStringLiteral("Making up references./") + notes.at(1) });
}

void tst_MakeRefManuscripts::manyUnclosedMarks()
{
    // Thousands of marks without their "]": the message names the first lines only and fits
    // on the screen; the log names every one.
    const QString path = work(QStringLiteral("many.txt"));
    QFile::remove(work(QStringLiteral("many2.txt")));
    QByteArray text = "See #1.\n";
    for (int i = 0; i < 3000; ++i)
        text += "[#2 Smith\n";
    QVERIFY(TestSupport::writeAll(path, text));
    QCOMPARE(MakeRefManuscripts::run(&model, path, MakeRefRun::PlainText, CodeUtf8,
                 { false, true, true, false, false }),
        int(QDialog::Accepted));
    // "See #1." with its line end is 8 bytes, so mid(8) is the untouched remainder. An unclosed
    // mark is neither replaced nor numbered, and one of them must not reach for a bracket further
    // on.
    QVERIFY(TestSupport::readAll(work(QStringLiteral("many2.txt")))
                .startsWith("See [1].\n" + text.mid(8)));
    QCOMPARE(messages.size(), 1);
    const QStringList lines = messages.first().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 21);
    QCOMPARE(lines.at(0),
        QStringLiteral("Making up references./The citation mark at line 2 has no closing ']': it "
                       "was left as written."));
    QCOMPARE(lines.at(19),
        QStringLiteral("The citation mark at line 21 has no closing ']': it was left as written."));
    QCOMPARE(lines.at(20),
        QStringLiteral("2980 more citation marks have no closing ']' and were left as written; "
                       "the log ")
            + QDir::toNativeSeparators(work(QStringLiteral("many2.log")))
            + QStringLiteral(" names their lines."));
    const QString log = QString::fromUtf8(TestSupport::readAll(work(QStringLiteral("many2.log"))));
    QVERIFY(log.contains(QStringLiteral(
        "The citation mark at line 3001 has no closing ']': it was left as written.\n")));
}

// Uses the same limit of twenty as manyUnclosedMarks, but with notes of another sort, so the
// closing line has to be worded differently.
void tst_MakeRefManuscripts::manyNotesCounted()
{
    // A thesis main file bringing in 22 chapters: the message names 20 and counts the rest
    // as what they are, notes, not marks.
    const QString path = work(QStringLiteral("chapters.tex"));
    QByteArray text = "\\documentclass{report}\n\\begin{document}\nSee~\\cite{Papers: 3}.\n";
    for (int k = 1; k <= 22; ++k)
        text += "\\input{chapter" + QByteArray::number(k) + "}\n";
    // One file brought in again is one note, with its count.
    text += "\\input{chapter1}\n\\input{chapter1}\n\\end{document}\n";
    QVERIFY(TestSupport::writeAll(path, text));
    QCOMPARE(MakeRefManuscripts::run(
                 &model, path, MakeRefRun::TeX, CodeUtf8, { false, true, true, false, false }),
        int(QDialog::Accepted));
    QCOMPARE(messages.size(), 1);
    const QStringList lines = messages.first().split(QLatin1Char('\n'));
    // The two extra \input{chapter1} add no notes, which leaves 22: twenty are named and "2 more"
    // are counted. If each repeat were a note, the last line would say 4.
    QCOMPARE(lines.size(), 21);
    QVERIFY2(lines.at(19).startsWith(QStringLiteral("chapter20, which \\input at line 23")),
        qPrintable(lines.at(19)));
    QCOMPARE(lines.at(20),
        QStringLiteral("2 more notes on this run are in the log ")
            + QDir::toNativeSeparators(work(QStringLiteral("chapters2-citations.log")))
            + QLatin1Char('.'));
    QVERIFY2(lines.at(0).startsWith(QStringLiteral("Making up references./chapter1, which \\input "
                                                   "at line 4")),
        qPrintable(lines.at(0)));
    // The repeats are told in the note on the first place: once in the loop and twice after it
    // makes 3.
    QVERIFY2(lines.at(0).endsWith(QStringLiteral(" It is brought in 3 times; the first is named.")),
        qPrintable(lines.at(0)));
    const QString log
        = QString::fromUtf8(TestSupport::readAll(work(QStringLiteral("chapters2-citations.log"))));
    QVERIFY(log.contains(QStringLiteral("chapter22, which \\input at line 25")));
}

void tst_MakeRefManuscripts::refusedRichTextNamed_data()
{
    QTest::addColumn<QByteArray>("manuscript");
    QTest::addColumn<QString>("reason");
    // Sixteen paragraphs full of good marks, so a message about missing citations would be plainly
    // wrong. The remainders keep the record numbers small: 1 to 9 in the brackets and 2 to 8 for
    // the bare marks.
    QByteArray paragraphs = "{\\rtf1\\ansi ";
    for (int k = 1; k <= 16; ++k)
        paragraphs += "Paragraph " + QByteArray::number(k) + " [#" + QByteArray::number(k % 9 + 1)
            + "] and #" + QByteArray::number(k % 7 + 2) + ".\\par\n";
    paragraphs += "}";
    // Bytes are counted from 1, so the extra brace is byte size() + 1. The sixteenth \par has
    // already ended its paragraph, which puts the brace in paragraph 17.
    QTest::newRow("one stray close after the last brace")
        << paragraphs + "}"
        << QStringLiteral("a \"}\" closes a group that was never opened (byte %1, paragraph 17)")
               .arg(paragraphs.size() + 1);
    // "{\rtf1 #3 " is 10 bytes and opens the first group. The 4096th brace after it opens group
    // 4097, one too many, and stands at byte 10 + 4096 = 4106. The braces do balance, so depth is
    // the sole reason for refusing.
    QTest::newRow("too deep") << QByteArray("{\\rtf1 #3 ") + QByteArray(5000, '{') + "x"
            + QByteArray(5001, '}')
                              << QStringLiteral("groups are nested deeper than 4096 (byte 4106, "
                                                "paragraph 1)");
    // The bold group is closed, but the document's own is not. The place is left out of the
    // expected reason; the reader's sentence alone is compared.
    QTest::newRow("never closed") << QByteArray("{\\rtf1 See #3.\\par {\\b x}")
                                  << QStringLiteral("a group opened with \"{\" is never closed");
}

void tst_MakeRefManuscripts::refusedRichTextNamed()
{
    // An RTF the reader refuses is never called a manuscript without citations: the message
    // and the log give the reader's reason and where it stopped; nothing is written.
    QFETCH(QByteArray, manuscript);
    QFETCH(QString, reason);
    const QString path = work(QStringLiteral("refused.rtf"));
    QFile::remove(work(QStringLiteral("refused2.rtf")));
    QVERIFY(TestSupport::writeAll(path, manuscript));
    QCOMPARE(MakeRefManuscripts::run(
                 &model, path, MakeRefRun::RichText, CodeUtf8, { false, true, true, false, false }),
        int(QDialog::Rejected));
    QVERIFY(!QFile::exists(work(QStringLiteral("refused2.rtf"))));
    // The reason may be in any of the messages, and the wrong sentence must be in none, so both
    // checks look at all of them together.
    const QString all = messages.join(QLatin1Char('\n'));
    QVERIFY2(all.contains(QStringLiteral("The manuscript cannot be read as RTF: ") + reason),
        qPrintable(all));
    QVERIFY2(!all.contains(QStringLiteral("No citations described")), qPrintable(all));
    // The run keeps a log even when it writes no result, so the reason can be read again after the
    // message is closed.
    const QString log
        = QString::fromUtf8(TestSupport::readAll(work(QStringLiteral("refused2.log"))));
    QVERIFY2(log.contains(reason), qPrintable(log));
}

void tst_MakeRefManuscripts::codeFoundByItself_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("code"); // as chosen
    QTest::addColumn<QByteArray>("manuscript");
    QTest::addColumn<QByteArray>("expected"); // the result up to the list
    QTest::addColumn<QByteArray>("entry"); // the list's entry of record 4, in the code used
    const int html = MakeRefRun::Html;
    const int plain = MakeRefRun::PlainText;
    // Record 4 has an accented letter in its title, which shows the code the list was written in:
    // two bytes, c3 a9, in UTF-8 and one byte, e9, in Latin-1. Text and list must agree, or the
    // file would be in two codes at once.
    const QByteArray utf8Entry = "Paper 4 caf\xc3\xa9";
    // The literal is cut in two before "caf" for a reason: a hexadecimal escape takes in all the
    // hexadecimal digits that follow, and c, a and f are such digits, so \xab directly before them
    // would be read as one far too large number.
    const QByteArray utf8Text = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xc2\xab"
                                "caf\xc3\xa9\xc2\xbb see #4.\n";
    const QByteArray utf8Result = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xc2\xab"
                                  "caf\xc3\xa9\xc2\xbb see [1].\n\n\nReferences\n";
    // The chosen code is wrong in these three rows, but the bytes are valid UTF-8 with characters
    // beyond ASCII, so they are read and written as UTF-8 whatever was chosen.
    QTest::newRow("UTF-8 text read as ASCII")
        << plain << int(CodeAscii) << utf8Text << utf8Result << utf8Entry;
    QTest::newRow("UTF-8 text read as Shift-JIS")
        << plain << int(CodeShiftJis) << utf8Text << utf8Result << utf8Entry;
    QTest::newRow("UTF-8 text read as EUC-JP")
        << plain << int(CodeEucJp) << utf8Text << utf8Result << utf8Entry;
    // LibreOffice's HTML declares its code; the text itself may be ASCII.
    QTest::newRow("declared UTF-8 HTML")
        << html << int(CodeShiftJis)
        << QByteArray("<html><head><meta http-equiv=\"content-type\" content=\"text/html; "
                      "charset=utf-8\"/></head><body><p>See #4.</p></body></html>\n")
        << QByteArray("<html><head><meta http-equiv=\"content-type\" content=\"text/html; "
                      "charset=utf-8\"/></head><body><p>See [1].</p></body></html>\n<br><br>"
                      "References<br><br>")
        << utf8Entry;
    // This page declares nothing, so its bytes alone have to show that it is UTF-8, as with plain
    // text.
    QTest::newRow("UTF-8 HTML read as ASCII")
        << html << int(CodeAscii) << QByteArray("<p>\xc3\xa9t\xc3\xa9 #4</p>\n")
        << QByteArray("<p>\xc3\xa9t\xc3\xa9 [1]</p>\n<br><br>References<br><br>") << utf8Entry;
    // Bytes that are no UTF-8 keep the chosen code.
    QTest::newRow("Latin-1 text") << plain << int(CodeAscii) << QByteArray("caf\xe9 #4\n")
                                  << QByteArray("caf\xe9 [1]\n\n\nReferences\n")
                                  << QByteArray("Paper 4 caf\xe9");
    // TeX is read in its code as well: Japanese text under the default code stays whole.
    QTest::newRow("UTF-8 TeX read as Shift-JIS")
        << int(MakeRefRun::TeX) << int(CodeShiftJis)
        << QByteArray("\\begin{document}\n\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e caf\xc3\xa9"
                      "~\\cite{Papers: 4}.\n\\end{document}\n")
        << QByteArray("\\begin{document}\n\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e caf\xc3\xa9"
                      "[1].\n")
        << utf8Entry;
    // A page that declares UTF-8 but is not: the chosen code reads it.
    QTest::newRow("declared UTF-8, Latin-1 bytes, ASCII chosen")
        << html << int(CodeAscii)
        << QByteArray("<html><head><meta charset=\"utf-8\"></head><body><p>caf\xe9 #4</p></body>"
                      "</html>\n")
        << QByteArray("<html><head><meta charset=\"utf-8\"></head><body><p>caf\xe9 [1]</p></body>"
                      "</html>\n")
        << QByteArray("Paper 4 caf\xe9");
}

// Besides the bytes of the text and the entry of record 4, this checks that the run says nothing:
// reading a file in another code than the chosen one is no cause for a message.
void tst_MakeRefManuscripts::codeFoundByItself()
{
    QFETCH(int, kind);
    QFETCH(int, code);
    QFETCH(QByteArray, manuscript);
    QFETCH(QByteArray, expected);
    QFETCH(QByteArray, entry);
    const QString suffix = kind == MakeRefRun::Html
        ? QStringLiteral("html")
        : (kind == MakeRefRun::TeX ? QStringLiteral("tex") : QStringLiteral("txt"));
    const QString path = work(QStringLiteral("coded.") + suffix);
    QFile::remove(work(QStringLiteral("coded2.") + suffix));
    QVERIFY(TestSupport::writeAll(path, manuscript));
    QCOMPARE(MakeRefManuscripts::run(&model, path, kind, code, { false, true, true, false, false }),
        int(QDialog::Accepted));
    const QByteArray result = TestSupport::readAll(work(QStringLiteral("coded2.") + suffix));
    QVERIFY2(result.startsWith(expected), result.constData());
    QVERIFY2(result.contains(entry), result.constData());
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
    // A declaration that failed is named in the log, with the code that read the page.
    if (QTest::currentDataTag() == QByteArray("declared UTF-8, Latin-1 bytes, ASCII chosen")) {
        // The accented letter is byte 54: 50 bytes of tags up to and including <p>, then "caf",
        // then e9. The declaration fails there, and the log has to name both the declared code and
        // the one used in its place.
        const QString log
            = QString::fromLatin1(TestSupport::readAll(work(QStringLiteral("coded2.log"))));
        QVERIFY2(log.contains(QStringLiteral("declares the code UTF-8, but byte 54 is no character "
                                             "of it.\nIt was read as ASCII, the code chosen for "
                                             "it.")),
            qPrintable(log));
    }
}

// The byte column is counted from 1 and names the first byte of the character that cannot be read,
// not the byte at which the reader noticed it.
void tst_MakeRefManuscripts::undecodableStops_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("manuscript");
    QTest::addColumn<int>("byte");
    QTest::newRow("Latin-1 read as UTF-8")
        << int(MakeRefRun::PlainText) << int(CodeUtf8) << QByteArray("caf\xe9 #4\n") << 4;
    // The <meta> tag is 22 bytes and <p> another 3, so the broken character begins at byte 26. e6
    // announces three bytes, but a blank comes after the second.
    QTest::newRow("broken UTF-8 declared")
        << int(MakeRefRun::Html) << int(CodeUtf8)
        << QByteArray("<meta charset=\"utf-8\"><p>\xe6\x97 #4</p>\n") << 26;
    // Neither the declared code nor the chosen one reads the page: the message names both.
    QTest::newRow("declared and chosen codes both fail")
        << int(MakeRefRun::Html) << int(CodeShiftJis)
        << QByteArray("<meta charset=\"utf-8\"><p>\x81 x #4</p>\n") << 26;
    QTest::newRow("Latin-1 TeX read as UTF-8")
        << int(MakeRefRun::TeX) << int(CodeUtf8) << QByteArray("caf\xe9 ~\\cite{Papers: 4}\n") << 4;
    // The cite command takes 17 bytes and the blank one more, which puts 81 at byte 19. It is a
    // first half in Shift-JIS, and the blank behind it cannot be the second.
    QTest::newRow("cut Shift-JIS in TeX") << int(MakeRefRun::TeX) << int(CodeShiftJis)
                                          << QByteArray("~\\cite{Papers: 4} \x81 x\n") << 19;
    // RTF text written as bytes of its own in a Japanese page: a lead byte without its pair.
    QTest::newRow("RTF lead byte alone")
        << int(MakeRefRun::RichText) << int(CodeShiftJis)
        << QByteArray("{\\rtf1\\ansi\\ansicpg932 See #4 \x81 x.\\par}") << 31;
    // 93 fa is a whole character in bytes 4 and 5; 96 begins another at byte 6, where the text
    // ends.
    QTest::newRow("cut Shift-JIS")
        << int(MakeRefRun::PlainText) << int(CodeShiftJis) << QByteArray("#4 \x93\xfa\x96") << 6;
    QTest::newRow("Shift-JIS lead before ASCII")
        << int(MakeRefRun::PlainText) << int(CodeShiftJis) << QByteArray("#4 \x81 x") << 4;
    // Five bytes make two UTF-16 units with one byte left over, so byte 5 is named. The length is
    // given because the text holds zero bytes, at which a plain C string would end.
    QTest::newRow("odd UTF-16") << int(MakeRefRun::PlainText) << int(CodeUtf16)
                                << QByteArray("#\x004\x00 ", 5) << 5;
}

void tst_MakeRefManuscripts::undecodableStops()
{
    QFETCH(int, kind);
    QFETCH(int, code);
    QFETCH(QByteArray, manuscript);
    QFETCH(int, byte);
    const QString suffix = kind == MakeRefRun::Html
        ? QStringLiteral("html")
        : (kind == MakeRefRun::TeX
                ? QStringLiteral("tex")
                : (kind == MakeRefRun::RichText ? QStringLiteral("rtf") : QStringLiteral("txt")));
    const QString path = work(QStringLiteral("broken.") + suffix);
    QFile::remove(work(QStringLiteral("broken2.") + suffix));
    QVERIFY(TestSupport::writeAll(path, manuscript));
    // The run has to stop rather than put in substitute characters, since writing those back would
    // destroy text the author still has in the manuscript.
    QCOMPARE(MakeRefManuscripts::run(&model, path, kind, code, { false, true, true, false, false }),
        int(QDialog::Rejected));
    QVERIFY(!QFile::exists(work(QStringLiteral("broken2.") + suffix)));
    // One message only: a text that cannot be decoded must not also be reported as one without
    // citations.
    QCOMPARE(messages.size(), 1);
    if (kind == MakeRefRun::RichText) {
        // RTF has no code to choose: the message names the byte.
        QVERIFY2(messages.first().contains(
                     QStringLiteral(": byte %1 is no character of the code its text").arg(byte)),
            qPrintable(messages.first()));
        return;
    }
    QVERIFY2(messages.first().contains(
                 QStringLiteral(": byte %1 is no character of that code.").arg(byte)),
        qPrintable(messages.first()));
    // The message names the chosen code in the words of the program's own list. For HTML it must
    // mention UTF-8 too, which is what these pages declare, so a user sees both when neither fits.
    QVERIFY2(messages.first().contains(getCodecNames().value(code)), qPrintable(messages.first()));
    if (kind == MakeRefRun::Html)
        QVERIFY2(messages.first().contains(QStringLiteral("UTF-8")), qPrintable(messages.first()));
}

void tst_MakeRefManuscripts::logKeepsMarksOnOneLine()
{
    // Marks ended by a line end, a tab or a paragraph mark: each stays on its log line.
    const QString plain = work(QStringLiteral("lines.txt"));
    // Marks without brackets end at whatever follows the number. A line end, a tab and a carriage
    // return each end one here, and none of them may be carried into the log.
    QVERIFY(TestSupport::writeAll(plain, "See #1\n#2\tand #3\r\nend"));
    QCOMPARE(MakeRefManuscripts::run(&model, plain, MakeRefRun::PlainText, CodeUtf8,
                 { false, true, true, false, false }),
        int(QDialog::Accepted));
    // Read before the second run begins: both manuscripts are called "lines", so the RTF run
    // writes its log under the same name.
    const QByteArray log = TestSupport::readAll(work(QStringLiteral("lines2.log")));
    QVERIFY2(log.contains("\n#1 => [1]\n#2 => [2]\n#3 => [3]\n"), log.constData());
    const QString rtf = work(QStringLiteral("lines.rtf"));
    // A backslash before a line end means a new paragraph in RTF, just as \par does. Together with
    // \tab, this gives the three marks the same ends as in the plain text.
    QVERIFY(TestSupport::writeAll(rtf, "{\\rtf1 See #1\\par #2\\\n#3\\tab x}"));
    QCOMPARE(MakeRefManuscripts::run(
                 &model, rtf, MakeRefRun::RichText, CodeUtf8, { false, true, true, false, false }),
        int(QDialog::Accepted));
    const QByteArray rtfLog = TestSupport::readAll(work(QStringLiteral("lines2.log")));
    QVERIFY2(rtfLog.contains("\n#1 => [1]\n#2 => [2]\n#3 => [3]\n"), rtfLog.constData());
}

// The two marks differ only in the first letter of the data-file name. In RTF they are joined by
// "and", so each is a citation of its own, and a plain "[1]" is enough to look for.
void tst_MakeRefManuscripts::oneDataFileOnce_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("manuscript");
    QTest::addColumn<QByteArray>("citations");
    QTest::newRow("TeX") << int(MakeRefRun::TeX)
                         << QByteArray("\\begin{document}\nSee~\\cite{other: 1} and~\\cite{Other: "
                                       "1}.\n\\end{document}\n")
                         << QByteArray("See[1] and[1].\n");
    QTest::newRow("RTF") << int(MakeRefRun::RichText)
                         << QByteArray("{\\rtf1\\ansi See [<other>#1] and [<Other>#1].\\par}")
                         << QByteArray("[1]");
}

void tst_MakeRefManuscripts::oneDataFileOnce()
{
    // A data file named in two letter cases is one file: one record, one number, one entry.
    QFETCH(int, kind);
    QFETCH(QByteArray, manuscript);
    QFETCH(QByteArray, citations);
    const QString suffix = kind == MakeRefRun::TeX ? QStringLiteral("tex") : QStringLiteral("rtf");
    const QString path = work(QStringLiteral("cases.") + suffix);
    QFile::remove(work(QStringLiteral("cases2.") + suffix));
    QVERIFY(TestSupport::writeAll(path, manuscript));
    QCOMPARE(
        MakeRefManuscripts::run(&model, path, kind, CodeUtf8, { false, true, true, false, false }),
        int(QDialog::Accepted));
    const QByteArray result = TestSupport::readAll(work(QStringLiteral("cases2.") + suffix));
    QVERIFY2(result.contains(citations), result.constData());
    // A second number would mean that the two spellings were taken for two files. The title may
    // then occur once in the list, and the log may name the file once, as Other.ref and not as the
    // text spelled it.
    QVERIFY2(!result.contains("[2]"), result.constData());
    QCOMPARE(int(result.count("Other 1 plain")), 1);
    const QString log = QString::fromUtf8(
        TestSupport::readAll(work(kind == MakeRefRun::TeX ? QStringLiteral("cases2-citations.log")
                                                          : QStringLiteral("cases2.log"))));
    QCOMPARE(int(log.count(QStringLiteral("Other.ref"))), 1);
}

void tst_MakeRefManuscripts::oneRecordInTwoDataFiles_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("manuscript");
    QTest::addColumn<QByteArray>("citations");
    QTest::addColumn<int>("entries");
    // What the run says of the records under one UID; empty: it says nothing of them.
    QTest::addColumn<QString>("note");
    // Both sentences name the record of the open file first, because each row cites it first.
    const QString one = QStringLiteral(
        "Record 2 of Papers and record 2 of Twin carry the same UID C3: they are listed as one "
        "entry.");
    const QString doubtful = QStringLiteral(
        "Record 7 of Papers and record 7 of Twin carry the same UID U7 but are not the same "
        "paper (doubtful twins): they are listed as two entries.");
    // Two pairs of copies are cited, records 2 and records 6, so four marks give two numbers and
    // two entries. The note about record 2 is the one that is looked for.
    QTest::newRow("text") << int(MakeRefRun::PlainText)
                          << QByteArray("See [#2] and [<Twin>#2] then [<Twin>#6] and [#6].\n")
                          << QByteArray("See [1] and [1] then [2] and [2].\n") << 2 << one;
    QTest::newRow("TeX") << int(MakeRefRun::TeX)
                         << QByteArray("\\begin{document}\nSee~\\cite{C3} and~\\cite{Twin: 2}, "
                                       "~\\cite{Twin: 3}.\n\\end{document}\n")
                         << QByteArray("See[1] and[1], [2].\n") << 2 << one;
    // A copy whose title was mended after its start: the same paper by its duplicate-check key.
    QTest::newRow("a mended copy")
        << int(MakeRefRun::PlainText) << QByteArray("See [#4] and [<Twin>#4].\n")
        << QByteArray("See [1] and [1].\n") << 1
        << QStringLiteral("Record 4 of Papers and record 4 of Twin carry the same UID U4: they "
                          "are listed as one entry.");
    // Two different papers that merely carry one UID stay two, and are named.
    QTest::newRow("two papers under one UID")
        << int(MakeRefRun::PlainText) << QByteArray("See [#7] and [<Twin>#7] then [<Twin>#7].\n")
        << QByteArray("See [1] and [2] then [2].\n") << 2 << doubtful;
    // A TeX key can be a UID. U7 alone means record 7 of Papers, the open file, even though Twin
    // has the same UID; "Twin: 7" asks for the other one and gets its own number.
    QTest::newRow("two papers under one UID, TeX")
        << int(MakeRefRun::TeX)
        << QByteArray("\\begin{document}\nSee~\\cite{U7} and~\\cite{Twin: 7}.\n\\end{document}\n")
        << QByteArray("See[1] and[2].\n") << 2 << doubtful;
    // A second name of the open data file (hard links to its files) names the same records.
    QTest::newRow("two names for one file")
        << int(MakeRefRun::PlainText) << QByteArray("See [#3] and [<Alias>#3] then [<Alias>#4].\n")
        << QByteArray("See [1] and [1] then [2].\n") << 2 << QString();
    // Like the row before it, but by symbolic links. Neither may bring up a note, because these
    // are the very same records and not copies.
    QTest::newRow("a symbolic link to the file")
        << int(MakeRefRun::PlainText) << QByteArray("See [#3] and [<Link>#3] then [<Link>#4].\n")
        << QByteArray("See [1] and [1] then [2].\n") << 2 << QString();
    // Two records of one data file that carry one UID stay two records.
    QTest::newRow("one file") << int(MakeRefRun::PlainText)
                              << QByteArray("See [<Twin>#8] and [<Twin>#9].\n")
                              << QByteArray("See [1] and [2].\n") << 2 << QString();
}

void tst_MakeRefManuscripts::oneRecordInTwoDataFiles()
{
    // A set and its working copy hold copies of the same records under the same UIDs: a record
    // cited through both is one entry, and the run says so. Two different papers under one
    // UID stay two entries, named as doubtful twins.
    QFETCH(int, kind);
    QFETCH(QByteArray, manuscript);
    QFETCH(QByteArray, citations);
    QFETCH(int, entries);
    QFETCH(QString, note);
    // The data files are made by the first row that needs them and kept for the rest, since the
    // directory lasts as long as the test object. Each row finds the same records.
    const QString twin = folder.filePath(QStringLiteral("data/Twin.ref"));
    if (!QFile::exists(twin)) {
        DataModel copy;
        // The sixth switch gives the new file UIDs; doiTwinsInTwoSets turns it on and off for that
        // purpose. The function after it fills in ten records, counted from 1.
        QVERIFY(!ModelFixture::createFile(copy, twin, { true, true, true, false, false, true }, 10,
            [](int k, tagDataItems& record) {
                // Records 1 to 6 are copies of those of Papers.
                static const char* const authors[]
                    = { "Smith J, Brown A", "Jones K", "M\u00FCller L" };
                // The authors go round by the remainder: record 1 gets Jones K, record 2 the
                // second Jones-free name, record 3 the pair of authors, and record 4 Jones K
                // again.
                record.item[1] = QString::fromUtf8(authors[k % 3]);
                record.item[2] = MakeRefManuscripts::recordTitle(QStringLiteral("Paper"), k);
                record.item[3] = QStringLiteral("J Test 1:%1").arg(k);
                record.item[4] = QString::number(2000 + k);
                record.item[8] = QStringLiteral("EJ");
                // Records 1 and 2 carry A1 and C3, records 3 to 7 their own number as U3 to U7,
                // and those from 8 on all carry DUP.
                record.item[12] = k == 1 ? QStringLiteral("A1")
                    : k == 2             ? QStringLiteral("C3")
                    : k >= 8             ? QStringLiteral("DUP")
                                         : QStringLiteral("U%1").arg(k);
                // Spaces around an item make no other paper; a title mended after its start
                // neither.
                if (k == 2)
                    record.item[2] += QStringLiteral("  ");
                // Only the end of the title is changed, and authors, source and year are the same,
                // so the duplicate check still sees one paper.
                if (k == 4)
                    record.item[2] += QStringLiteral(", mended");
                // Record 7 is another paper under the UID of record 7 of Papers.
                if (k == 7) {
                    // Authors, title, source and year all differ from record 7 of Papers; only the
                    // UID U7 set above is shared. That must not be enough to merge the two.
                    record.item[1] = QStringLiteral("Other A");
                    record.item[2] = QStringLiteral("Another paper");
                    record.item[3] = QStringLiteral("J Other 2:17");
                    record.item[4] = QStringLiteral("1999");
                }
                // Records 8 and 9 share a UID by mistake.
                if (k >= 8)
                    record.item[2] = QStringLiteral("Twin %1 copy").arg(k);
            }).isEmpty());
    }
    const QString data = folder.filePath(QStringLiteral("data/"));
    if (!QFile::exists(data + QStringLiteral("Alias.ref"))) {
        // A data file is three files on disk, and all of them need the second name. A hard link is
        // no different from the first name, so the run has to recognise the file itself; comparing
        // or resolving paths would not do.
        for (const char* suffix : { ".ref", ".ovf", ".idx" }) {
            QVERIFY(::link(QFile::encodeName(data + QStringLiteral("Papers") + suffix).constData(),
                        QFile::encodeName(data + QStringLiteral("Alias") + suffix).constData())
                == 0);
        }
    }
    if (!QFile::exists(data + QStringLiteral("Link.ref"))) {
        for (const char* suffix : { ".ref", ".ovf", ".idx" })
            QVERIFY(QFile::link(
                data + QStringLiteral("Papers") + suffix, data + QStringLiteral("Link") + suffix));
    }
    const QString suffix = kind == MakeRefRun::TeX ? QStringLiteral("tex") : QStringLiteral("txt");
    const QString path = work(QStringLiteral("twins.") + suffix);
    QFile::remove(work(QStringLiteral("twins2.") + suffix));
    QVERIFY(TestSupport::writeAll(path, manuscript));
    QCOMPARE(
        MakeRefManuscripts::run(&model, path, kind, CodeUtf8, { false, true, true, false, false }),
        int(QDialog::Accepted));
    const QByteArray result = TestSupport::readAll(work(QStringLiteral("twins2.") + suffix));
    QVERIFY2(result.contains(citations), result.constData());
    // An entry begins a line, with a number and a full stop in plain text or with \item in TeX.
    // The line end in the pattern keeps numbers within an entry from being counted.
    static const QRegularExpression entry(QStringLiteral("\n(\\d+\\. |\\\\item)"));
    int listed = 0;
    // The search begins at the title, so the manuscript's own text is left out. The iterator moves
    // on in the head of the loop, and each match adds one.
    for (auto it = entry.globalMatch(QString::fromUtf8(result.mid(result.indexOf("References"))));
         it.hasNext(); it.next())
        ++listed;
    QCOMPARE(listed, entries);
    const QString all = messages.join(QLatin1Char('\n'));
    if (note.isEmpty()) {
        // Rows without a note must not speak of UIDs at all. In those that cite record 3 by two
        // names its title may be listed once only.
        QVERIFY2(!all.contains(QStringLiteral("same UID")), qPrintable(all));
        if (manuscript.contains("#3"))
            QCOMPARE(int(result.count("Paper 3 holds")), 1);
        return;
    }
    QVERIFY2(all.contains(note), qPrintable(all));
    // The two outcomes exclude each other: a pair listed as one entry must not be called doubtful
    // as well, nor the other way round.
    QVERIFY2(!all.contains(note.contains(QStringLiteral("doubtful"))
                     ? QStringLiteral("listed as one entry")
                     : QStringLiteral("doubtful")),
        qPrintable(all));
    const QByteArray log = TestSupport::readAll(work(QStringLiteral("twins2.log")));
    QVERIFY2(log.contains(note.toUtf8()), log.constData());
    if (note.contains(QStringLiteral("doubtful"))) {
        // Both papers under U7 need their own entry. For a merged pair the single entry is written
        // from the record of Papers, so the altered title from Twin must not appear.
        QCOMPARE(int(result.count("Paper 7 plain")), 1);
        QCOMPARE(int(result.count("Another paper")), 1);
    } else {
        QVERIFY2(!result.contains("mended"), result.constData());
    }
}

// An empty uid makes both sets without UIDs, and an empty otherDoi gives both records the same
// DOI. The four rows thus show a match by UID, a match by DOI alone, and a UID overruled by two
// different DOIs.
void tst_MakeRefManuscripts::doiTwinsInTwoSets_data()
{
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("otherDoi");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("manuscript");
    QTest::addColumn<QByteArray>("citations");
    QTest::addColumn<int>("entries");
    QTest::addColumn<QString>("note");
    const QByteArray text("See [<Print>#1] and [<Online>#1].\n");
    const QByteArray tex(
        "\\begin{document}\nSee~\\cite{Print: 1} and~\\cite{Online: 1}.\n\\end{document}\n");
    const QString sameUid = QStringLiteral(
        "Record 1 of Print and record 1 of Online carry the same UID W1: they are listed as one "
        "entry.");
    // This sentence is expected only where there is no UID. When the records share both, the note
    // gives the UID as the reason.
    const QString sameDoi
        = QStringLiteral("Record 1 of Print and record 1 of Online carry the "
                         "same DOI 10.5555/twin.1: they are listed as one entry.");
    // The print version and its online-first version: other years and pages, one DOI.
    QTest::newRow("one UID") << "W1" << QString() << int(MakeRefRun::PlainText) << text
                             << QByteArray("See [1] and [1].") << 1 << sameUid;
    QTest::newRow("one UID, TeX") << "W1" << QString() << int(MakeRefRun::TeX) << tex
                                  << QByteArray("See[1] and[1].") << 1 << sameUid;
    QTest::newRow("no UID") << QString() << QString() << int(MakeRefRun::PlainText) << text
                            << QByteArray("See [1] and [1].") << 1 << sameDoi;
    // DOIs that differ are two works, whatever else they share.
    QTest::newRow("one UID, two DOIs")
        << "W1"
        << "10.5555/other.2" << int(MakeRefRun::PlainText) << text << QByteArray("See [1] and [2].")
        << 2
        << QStringLiteral("Record 1 of Print and record 1 of Online carry the same UID W1 but "
                          "are not the same paper (doubtful twins)");
}

void tst_MakeRefManuscripts::doiTwinsInTwoSets()
{
    QFETCH(QString, uid);
    QFETCH(QString, otherDoi);
    QFETCH(int, kind);
    QFETCH(QByteArray, manuscript);
    QFETCH(QByteArray, citations);
    QFETCH(int, entries);
    QFETCH(QString, note);
    const QString data = folder.filePath(QStringLiteral("data/"));
    // Unlike Twin, these two sets differ from row to row, so they are removed and built again each
    // time. All three files of a set have to go, or parts of an old set would be left beside the
    // new one.
    for (const char* name : { "Print", "Online" }) {
        for (const char* suffix : { ".ref", ".ovf", ".idx" })
            QFile::remove(data + QLatin1String(name) + QLatin1String(suffix));
    }
    // Makes two files of one record each. The model is local to the loop, so it is gone before the
    // next file is made and before the run opens either of them by name.
    for (const bool print : { true, false }) {
        DataModel set;
        QVERIFY(!ModelFixture::createFile(set,
            data + (print ? QStringLiteral("Print.ref") : QStringLiteral("Online.ref")),
            { true, true, true, false, false, !uid.isEmpty() }, 1, [&](int, tagDataItems& record) {
                record.item[1] = QStringLiteral("Tanaka H, Suzuki K");
                record.item[2] = print ? QStringLiteral("Twin study of print versions")
                                       : QStringLiteral("Twin study of print versions (online)");
                // The print record keeps the first DOI in all rows; only the online record takes
                // the other one, and only if the row gives it.
                const QString doi
                    = print || otherDoi.isEmpty() ? QStringLiteral("10.5555/twin.1") : otherDoi;
                // The DOI has no field of its own here: it stands in brackets at the end of the
                // source. Title, pages and year differ between the two records, so nothing but the
                // UID or the DOI can show that they are one work.
                record.item[3] = print ? QStringLiteral("J Twins 12:101-109 [%1]").arg(doi)
                                       : QStringLiteral("J Twins (online first) e7 [%1]").arg(doi);
                record.item[4] = print ? QStringLiteral("2020") : QStringLiteral("2019");
                record.item[8] = QStringLiteral("EJ");
                record.item[12] = uid;
            }).isEmpty());
    }
    const QString suffix = kind == MakeRefRun::TeX ? QStringLiteral("tex") : QStringLiteral("txt");
    const QString path = work(QStringLiteral("doitwins.") + suffix);
    QFile::remove(work(QStringLiteral("doitwins2.") + suffix));
    QVERIFY(TestSupport::writeAll(path, manuscript));
    QCOMPARE(
        MakeRefManuscripts::run(&model, path, kind, CodeUtf8, { false, true, true, false, false }),
        int(QDialog::Accepted));
    const QByteArray result = TestSupport::readAll(work(QStringLiteral("doitwins2.") + suffix));
    QVERIFY2(result.contains(citations), result.constData());
    static const QRegularExpression entry(QStringLiteral("\n(\\d+\\. |\\\\item)"));
    int listed = 0;
    for (auto it = entry.globalMatch(QString::fromUtf8(result.mid(result.indexOf("References"))));
         it.hasNext(); it.next())
        ++listed;
    QCOMPARE(listed, entries);
    const QString all = messages.join(QLatin1Char('\n'));
    QVERIFY2(all.contains(note), qPrintable(all));
    // A TeX run names its log differently from the others, with "-citations" added, so the name
    // depends on the kind.
    const QByteArray log = TestSupport::readAll(
        work(kind == MakeRefRun::TeX ? QStringLiteral("doitwins2-citations.log")
                                     : QStringLiteral("doitwins2.log")));
    QVERIFY2(log.contains(note.toUtf8()), log.constData());
}

// The class is declared in a source file and uses Q_OBJECT, so the output of moc has to be
// included here, after the full declaration, or its meta-object would be missing when linking.
VORN_TEST_MAIN(tst_MakeRefManuscripts)
#include "tst_makerefmanuscripts.moc"
