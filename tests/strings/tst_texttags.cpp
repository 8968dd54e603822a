/*
 * Checks the functions that read, write, cut, edit, join and translate item text: text whose
 * effects are stored as short HTML-like tags, and in which a tag the user typed is stored with an
 * empty italic pair before its ">". Most checks run over rows of stored text and expected result.
 * Others build random texts from fixed seeds and compare the result with a slow, simple model
 * (piecesOf and closersOf) or with a round trip through reader and writer. Three forms recur: the
 * stored text, the shown text with line breaks as U+2028, and the HTML for a widget. Edit
 * positions count in the shown text, while capacities count in stored UTF-16 units.
 */
#include "testsupport.h"
#include "texttags.h"

#include <QtTest>

// Writes item text into an output kind the way the output engine does: each item text
// tag replaced by the kind's entry at the same position.
static QString translate(const QString& text, const QString& kind)
{
    const QStringList from = getTags(QStringLiteral("html"));
    // An unknown kind still gives a list of the same length, filled with empty strings, so
    // to.at(i) stays in range and the tags simply vanish: "H<sub>2</sub>O" becomes "H2O" for
    // "txt".
    const QStringList to = getTags(kind);
    QString result = text;
    // The rtf and tex entries hold no "<", so a later round cannot match what an earlier one put
    // in. For tex, round 5 gives "H$_{2</sub>O" and round 10 finishes it as "H$_{2}$O".
    for (int i = 0; i < from.size(); ++i)
        result.replace(from.at(i), to.at(i));
    return result;
}

// Qt Test runs the private slots in the order they are declared and calls a slot named with the
// suffix _data first to fill the rows of its test. The class has no fields, so the tests share no
// state. Some slots carry the name of the global function they test and hide it inside the class,
// which is why those calls are written with "::".
class TestTextTags : public QObject
{
    Q_OBJECT
private slots:
    void tagColumns_data();
    void tagColumns();
    void otherKindsAreEmpty_data();
    void otherKindsAreEmpty();
    void translateItemText_data();
    void translateItemText();
    void removeTags_data();
    void removeTags();
    void cutItemTextOracle();
    void cutItemText_data();
    void cutItemText();
    void cutKeepsWholePieces();
    void itemTextReading_data();
    void itemTextReading();
    void itemTextWriterReadsBack();
    void editShownText_data();
    void editShownText();
    void editWithoutReading_data();
    void editWithoutReading();
    void typedTextCost();
    void joinKeepsEachPart_data();
    void joinKeepsEachPart();
    void outputPieces_data();
    void outputPieces();
    void shownPlaces();
    void showsAsStoredEachPlace();
};

void TestTextTags::tagColumns_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("tags");
    // The order is the contract between the columns: 0 is the line break, 1 to 5 are the openers,
    // and each closer stands five places after its opener. outputPieces relies on these same
    // positions.
    const QStringList html { "<br>", "<i>", "<b>", "<u>", "<sup>", "<sub>", "</i>", "</b>", "</u>",
        "</sup>", "</sub>" };
    QTest::newRow("html") << "html" << html;
    QTest::newRow("htm") << "htm" << html;
    QTest::newRow("rtf") << "rtf"
                         << QStringList { "\\par ", "{\\i ", "{\\b ", "{\\ul ", "{\\super ",
                                "{\\sub ", "}", "}", "}", "}", "}" };
    // The superscript and subscript closers must also end the math mode their openers start, hence
    // "}$" where the other closers are a plain "}".
    QTest::newRow("tex") << "tex"
                         << QStringList { "\\par ", "\\textit{", "\\textbf{", "\\underline{", "$^{",
                                "$_{", "}", "}", "}", "}$", "}$" };
}

void TestTextTags::tagColumns()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, tags);
    QCOMPARE(getTags(kind), tags);
    // The count is checked against TagCount as well, so a tag added to the table without a
    // matching change of the constant, or the reverse, fails here.
    QCOMPARE(getTags(kind).size(), int(TagCount));
}

void TestTextTags::otherKindsAreEmpty_data()
{
    // Kinds are matched by exact letter case: "rtf" has a column, "RTF" has none.
    QTest::addColumn<QString>("kind");
    QTest::newRow("upper-case RTF") << "RTF";
    QTest::newRow("txt") << "txt";
    QTest::newRow("HTML") << "HTML";
    QTest::newRow("empty") << "";
}

void TestTextTags::otherKindsAreEmpty()
{
    QFETCH(QString, kind);
    const QStringList tags = getTags(kind);
    // The list keeps its full length even for an unknown kind; code that walks two columns by
    // position, as translate does, would otherwise run past the end.
    QCOMPARE(tags.size(), int(TagCount));
    for (const QString& tag : tags)
        QVERIFY(tag.isEmpty());
}

void TestTextTags::translateItemText_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("tex") << "tex"
                         << "H$_{2}$O";
    QTest::newRow("rtf") << "rtf"
                         << "H{\\sub 2}O";
    QTest::newRow("plain") << "txt"
                           << "H2O";
}

void TestTextTags::translateItemText()
{
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    QCOMPARE(translate(QStringLiteral("H<sub>2</sub>O"), kind), expected);
}

void TestTextTags::removeTags_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The break is dropped without a blank in its place, so "</i><br>on" leaves "colion" as one
    // word.
    QTest::newRow("tags and break join lines") << "Effect of <i>E. coli</i><br>on cells"
                                               << "Effect of E. colion cells";
    QTest::newRow("upper-case tags") << "<B>Bold</B>"
                                     << "Bold";
    QTest::newRow("every tag") << "<b><i><u><sup>a</sup><sub>b</sub></u></i></b><BR>c"
                               << "abc";
    // A "<" that starts no tag is dropped too, while ">" and "&" are kept. A text such as "p<0.05"
    // therefore loses its sign and reads "p0.05".
    QTest::newRow("lone less-than") << "p<0.05 and q>1"
                                    << "p0.05 and q>1";
    QTest::newRow("ampersand stays") << "A & B > C"
                                     << "A & B > C";
    QTest::newRow("document frame") << "<HTML><BODY>text</BODY></HTML>"
                                    << "text";
    QTest::newRow("lower-case frame") << "<html><body>text</body></html>"
                                      << "text";
    QTest::newRow("paragraph with attributes") << "<P style=\"margin:0\">first</P>"
                                               << "first";
    // The same attribute text occurs twice, so both occurrences have to go, not just the first.
    QTest::newRow("same opening tag twice") << "<p align=\"left\">a</p><p align=\"left\">b</p>"
                                            << "ab";
    QTest::newRow("div and meta") << "<meta name=\"x\"><DIV class=\"y\">z</DIV>"
                                  << "z";
    // Paragraph tags with a quoted attribute go as a whole, but a bare "<P>" loses just its "<",
    // which leaves "P>x".
    QTest::newRow("paragraph without quote") << "<P>x"
                                             << "P>x";
    QTest::newRow("plain text") << "no tags at all"
                                << "no tags at all";
    QTest::newRow("only less-than signs") << "<<<"
                                          << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestTextTags::removeTags()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(::removeTags(text), expected);
}

namespace
{
// The pieces of item text as the store reads them: a whole tag (any letter case), a surrogate
// pair, or one unit. effect: 0 text or line break, +n opener, -n closer.
struct Piece {
    // Offset just behind the piece, in UTF-16 units, so text.left(end) holds the piece whole.
    int end;
    int effect;
};

// Splits the text without gaps: each piece starts where the one before it ended, and the last one
// ends at text.size(). This is the slow reference against which cutItemText is compared, so it is
// kept apart from the code under test and has its own tag table.
QList<Piece> piecesOf(const QString& text)
{
    static const char* const tags[] = { "<br>", "<i>", "<b>", "<u>", "<sup>", "<sub>", "</i>",
        "</b>", "</u>", "</sup>", "</sub>" };
    // Runs parallel to the tag table: the effect of tags[t] is effects[t], and an opener and its
    // closer have the same number with opposite signs. A change to one array needs the same change
    // in the other.
    static const int effects[] = { 0, 1, 2, 3, 4, 5, -1, -2, -3, -4, -5 };
    QList<Piece> pieces;
    int at = 0;
    // A piece is at least one unit long, so the loop always moves forward. A length still at 1
    // also means that no tag form has matched so far, which is what the loops below test.
    while (at < text.size()) {
        int length = 1;
        int effect = 0;
        // A typed tag in its stored form ("<b<i></i>>") is one piece of text.
        for (int t = 0; t < 11 && length == 1; ++t) {
            // The head is the tag without its ">", so "<b" for "<b>". With the eight units of
            // "<i></i>>" behind it, the piece "<b<i></i>>" is 10 units long and has effect 0.
            // Without this test its inner "<i>" would count as an opener and a cut could fall
            // inside the typed tag.
            const QLatin1String head(tags[t], qsizetype(qstrlen(tags[t])) - 1);
            if (text.mid(at, head.size()).compare(head, Qt::CaseInsensitive) == 0
                && text.mid(at + head.size(), 8) == QLatin1String("<i></i>>"))
                length = int(head.size()) + 8;
        }
        for (int t = 0; t < 11 && length == 1; ++t) {
            const QLatin1String tag(tags[t]);
            if (text.mid(at, tag.size()).compare(tag, Qt::CaseInsensitive) == 0) {
                length = int(tag.size());
                effect = effects[t];
                break;
            }
        }
        // Just a high half directly followed by a low half makes a pair. A lone half, which the
        // random texts do produce, stays a piece of one unit.
        if (length == 1 && text.at(at).isHighSurrogate() && at + 1 < text.size()
            && text.at(at + 1).isLowSurrogate())
            length = 2;
        at += length;
        pieces.append({ at, effect });
    }
    return pieces;
}

QString closersOf(const QList<int>& open)
{
    // Index 0 is a filler, because effect numbers start at 1.
    static const char* const closers[] = { "", "</i>", "</b>", "</u>", "</sup>", "</sub>" };
    QString result;
    // Walks from the effect opened last to the one opened first, so the tags nest: the open list
    // {2, 1} gives "</i></b>".
    for (qsizetype i = open.size() - 1; i >= 0; --i)
        result += QLatin1String(closers[open.at(i)]);
    return result;
}
} // namespace

// Every cut of random item texts made of single letters (so tags, broken tags, "<" runs and
// mis-cased tags come by chance) equals the longest cut that ends between two whole pieces,
// not right behind an opener, with the effects still open closed within the capacity.
void TestTextTags::cutItemTextOracle()
{
    // Single letters and ready-made tags are mixed so that pieces also meet by chance: "<", "b"
    // and "<i></i>>" drawn in a row form a typed tag. The two surrogate halves are separate
    // entries, which yields whole pairs as well as lone and reversed halves.
    const QStringList letters { "<", "<", "/", ">", ">", "b", "B", "i", "I", "u", "s", "p", "r",
        "a", " ", QString(QChar(0xD83D)), QString(QChar(0xDE00)), "<b>", "</b>", "<i>", "</i>",
        "<sup>", "</sub>", "<br>", "<b<i></i>>", "<i></i>>" };
    // The fixed seed makes each run test the same texts, so a failure can be repeated.
    QRandomGenerator random(1450);
    for (int round = 0; round < 3000; ++round) {
        QString text;
        const int count = int(random.bounded(1, 24));
        for (int i = 0; i < count; ++i)
            text += letters.at(int(random.bounded(qsizetype(letters.size()))));
        const QList<Piece> pieces = piecesOf(text);
        // Runs one step past the length, so that both the exact fit and a capacity with room to
        // spare are covered.
        for (int capacity = 0; capacity <= text.size() + 1; ++capacity) {
            // A text that fits is expected back unchanged, even with an effect left open; closers
            // are added just when something is cut off.
            QString expected = text.size() <= capacity ? text : QString();
            if (text.size() > capacity) {
                QList<int> open;
                bool afterOpener = false;
                for (const Piece& piece : pieces) {
                    // The state is updated before the place is judged, so the closers counted
                    // below are those needed right behind this piece.
                    if (piece.effect > 0)
                        open.append(piece.effect);
                    else if (piece.effect < 0 && open.lastIndexOf(-piece.effect) >= 0)
                        open.remove(open.lastIndexOf(-piece.effect));
                    afterOpener = piece.effect > 0;
                    const QString closing = closersOf(open);
                    // Later pieces overwrite earlier results, so the furthest place that fits
                    // wins. In "aaaa<i>bcd</i>efg" at 12, the place behind "b" costs 8 + 4 = 12
                    // and fits; at 11 it does not, and the place behind "<i>" is barred, so "aaaa"
                    // remains.
                    if (!afterOpener && piece.end + closing.size() <= capacity)
                        expected = text.left(piece.end) + closing;
                }
            }
            const QString cut = ::cutItemText(text, capacity);
            // The message names text, capacity and both results, because a random text has no row
            // name by which to find it.
            QVERIFY2(cut == expected,
                qPrintable(
                    QStringLiteral("%1 @%2: %3 / %4").arg(text).arg(capacity).arg(cut, expected)));
            QVERIFY(cut.size() <= qMax(capacity, 0) || cut == text);
        }
    }
}

void TestTextTags::cutItemText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<QString>("expected");
    const QString a4 = QStringLiteral("aaaa");
    QTest::newRow("fits") << "abc" << 5 << "abc";
    // The text is exactly 6 units long, so it comes back as it is, without a closer for its "<i>".
    QTest::newRow("fits exactly, effect left open") << "ab<i>c" << 6 << "ab<i>c";
    QTest::newRow("plain text") << "abcdef" << 3 << "abc";
    QTest::newRow("nothing kept") << "abc" << 0 << "";
    // An effect pair: the cut before it, on its opener, inside it, on its closer, after it.
    const QString italic = a4 + QStringLiteral("<i>bcd</i>efg");
    QTest::newRow("before opener") << italic << 4 << a4;
    QTest::newRow("inside opener") << italic << 6 << a4;
    QTest::newRow("just after opener") << italic << 7 << a4;
    QTest::newRow("one letter, closer does not fit") << italic << 11 << a4;
    QTest::newRow("one letter, closer fits") << italic << 12 << "aaaa<i>b</i>";
    QTest::newRow("two letters") << italic << 13 << "aaaa<i>bc</i>";
    QTest::newRow("inside closer") << italic << 12 << "aaaa<i>b</i>";
    QTest::newRow("on the closer's end") << italic << 14 << "aaaa<i>bcd</i>";
    QTest::newRow("after the pair") << italic << 16 << "aaaa<i>bcd</i>ef";
    for (const char* tag : { "b", "u", "sup", "sub" }) {
        const QString open = QStringLiteral("<%1>").arg(QLatin1String(tag));
        const QString close = QStringLiteral("</%1>").arg(QLatin1String(tag));
        const QString text = a4 + open + QStringLiteral("xyz") + close + QStringLiteral("w");
        // Tries each capacity from the end of the four letters to one unit short of the full text,
        // so cuts fall inside the opener, the letters and the closer.
        for (int c = 4; c < text.size(); ++c) {
            QString expected = a4;
            // Number of effect letters that fit once both tags are paid for. For "b" at c = 12 it
            // is 12 - 4 - 3 - 4 = 1, giving "aaaa<b>x</b>". At zero or below, the whole effect is
            // dropped and "aaaa" is left.
            const int letters = c - 4 - int(open.size()) - int(close.size());
            if (letters >= 3)
                expected = a4 + open + QStringLiteral("xyz") + close
                    + text.mid(a4.size() + open.size() + 3 + close.size(),
                        c - (a4.size() + open.size() + 3 + close.size()));
            else if (letters > 0)
                expected = a4 + open + QStringLiteral("xyz").left(letters) + close;
            // The tag and the capacity go into the row name, so that each generated row can be
            // told apart in a failure.
            QTest::addRow("%s cut at %d", tag, c) << text << c << expected;
        }
    }
    QTest::newRow("line break: inside") << "aaaa<br>b" << 6 << a4;
    QTest::newRow("line break: whole") << "aaaa<br>b" << 8 << "aaaa<br>";
    QTest::newRow("upper-case tag is a tag") << "aa<I>bc</I>" << 4 << "aa";
    QTest::newRow("upper-case break") << "aa<BR>bc" << 4 << "aa";
    // The closers count towards the capacity: "<b><i>x" is 7 units and "</i></b>" is 8, so 15 just
    // suffices. At 14, in the next row, the places left both lie right behind an opener, so
    // nothing is kept.
    QTest::newRow("nested effects closed in order")
        << "<b><i>xy</i></b>z" << 15 << "<b><i>x</i></b>";
    QTest::newRow("nested effects that cannot close") << "<b><i>xy</i></b>z" << 14 << "";
    // Although this closer closes nothing, it is still kept or dropped whole: its end is at 6, so
    // a capacity of 5 goes back to "ab".
    QTest::newRow("closer without opener") << "ab</i>cd" << 5 << "ab";
    QTest::newRow("closer without opener, whole") << "ab</i>cd" << 7 << "ab</i>c";
    QTest::newRow("underline with its blank") << "<u>abc</u> def" << 12 << "<u>abc</u> d";
    QTest::newRow("opener at the end") << "abc<i>" << 5 << "abc";
    QTest::newRow("less-than as text") << "(P < 0.001) more" << 12 << "(P < 0.001) ";
    QTest::newRow("less-than at the cut") << "xy P<0.05" << 5 << "xy P<";
    QTest::newRow("unknown tag is text") << "x<bold>y" << 4 << "x<bo";
    QTest::newRow("less-than inside an effect") << "<i>a<b</i>cd" << 10 << "<i>a<b</i>";
    // The pair takes units 2 and 3, so a cut at 3 would leave half a character and goes back to 2.
    QTest::newRow("surrogate pair not split") << QString::fromUtf8("ab\U0001F600cd") << 3 << "ab";
    QTest::newRow("surrogate pair whole")
        << QString::fromUtf8("ab\U0001F600cd") << 4 << QString::fromUtf8("ab\U0001F600");
    // One pair with its tags costs 3 + 2 + 4 = 9 units and two cost 11, so at 10 one unit stays
    // unused.
    QTest::newRow("surrogate pair in an effect") << QString::fromUtf8("<i>\U0001F600\U0001F600</i>")
                                                 << 10 << QString::fromUtf8("<i>\U0001F600</i>");
}

void TestTextTags::cutItemText()
{
    QFETCH(QString, text);
    QFETCH(int, capacity);
    QFETCH(QString, expected);
    const QString cut = ::cutItemText(text, capacity);
    QCOMPARE(cut, expected);
    // The limit is checked apart from the expected value, so a row with a wrong expectation cannot
    // hide a result that is too long.
    QVERIFY(cut.size() <= capacity || text.size() <= capacity);
}

// Every cut of many mixed texts: within the capacity, the text up to a place between two
// whole pieces, followed by closers only.
void TestTextTags::cutKeepsWholePieces()
{
    // No piece but a whole tag holds ">", so no tag is made of several pieces.
    const QStringList pieces { "<i>", "</i>", "<b>", "</b>", "<u>", "</u>", " ", "<sup>", "</sup>",
        "<sub>", "</sub>", "<br>", "<BR>", "<", "a", "b", QString::fromUtf8("\U0001F600") };
    static const QRegularExpression closers(QStringLiteral("^(</i>|</b>|</u>|</sup>|</sub>)*$"));
    QRandomGenerator random(145);
    for (int round = 0; round < 400; ++round) {
        QString text;
        // Place 0 is included because an empty cut is a valid result when nothing fits.
        QList<int> ends { 0 };
        const int count = int(random.bounded(1, 14));
        for (int i = 0; i < count; ++i) {
            text += pieces.at(int(random.bounded(qsizetype(pieces.size()))));
            ends << int(text.size());
        }
        // Stops below the full length, since a text that fits is not cut.
        for (int capacity = 0; capacity < text.size(); ++capacity) {
            const QString cut = ::cutItemText(text, capacity);
            QVERIFY2(cut.size() <= capacity, qPrintable(text));
            bool whole = false;
            // A cut passes if at least one piece end splits it into an unchanged start of the text
            // and a rest made of closers alone. The size test comes first so that a place beyond
            // the cut is not considered.
            for (int e : ends)
                whole = whole
                    || (e <= cut.size() && cut.startsWith(text.left(e))
                        && closers.match(cut.mid(e)).hasMatch());
            QVERIFY2(whole, qPrintable(text + QStringLiteral(" | ") + cut));
        }
    }
}

// The item texts every path is tested over: what is stored, what the user sees (line
// breaks as U+2028) and what a rich-text widget is given.
void TestTextTags::itemTextReading_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("html");
    const QString br(QChar(QChar::LineSeparator));
    // The empty italic pair keeps the typed "<b" and ">" apart, so the stored text holds no bold
    // tag. The reader drops the pair again, and the HTML escapes the signs so that a widget shows
    // them as letters.
    QTest::newRow("typed <b>") << "The <b<i></i>> element"
                               << "The <b> element"
                               << "The &lt;b&gt; element";
    QTest::newRow("typed </b>") << "a </b<i></i>> b"
                                << "a </b> b"
                                << "a &lt;/b&gt; b";
    QTest::newRow("typed <br>") << "Line<br<i></i>>break typed"
                                << "Line<br>break typed"
                                << "Line&lt;br&gt;break typed";
    QTest::newRow("typed <B>") << "The <B<i></i>> element"
                               << "The <B> element"
                               << "The &lt;B&gt; element";
    QTest::newRow("typed <sup>") << "x <sup<i></i>> y"
                                 << "x <sup> y"
                                 << "x &lt;sup&gt; y";
    QTest::newRow("real italic") << "Real <i>italic</i> text"
                                 << "Real italic text"
                                 << "Real <i>italic</i> text";
    QTest::newRow("real bold") << "Real <b>bold</b> text"
                               << "Real bold text"
                               << "Real <b>bold</b> text";
    // Tags are recognised in any letter case, but the HTML uses the lower-case form. For a typed
    // tag the case belongs to the text and is kept, as in the "typed <B>" row.
    QTest::newRow("upper-case real bold") << "<B>x</B>"
                                          << "x"
                                          << "<b>x</b>";
    QTest::newRow("lone closer is text") << "a</b> b"
                                         << "a</b> b"
                                         << "a&lt;/b&gt; b";
    QTest::newRow("less than as text") << "a < b and c > d"
                                       << "a < b and c > d"
                                       << "a &lt; b and c &gt; d";
    QTest::newRow("other tag as text") << "x<y>z"
                                       << "x<y>z"
                                       << "x&lt;y&gt;z";
    // Only the tags of the table mean anything in item text. Any other markup is escaped, so the
    // widget shows its source instead of loading the image.
    QTest::newRow("image") << "<img src=\"/dev/zero\">"
                           << "<img src=\"/dev/zero\">"
                           << "&lt;img src=&quot;/dev/zero&quot;&gt;";
    QTest::newRow("line break") << "a<br>b"
                                << "a" + br + "b"
                                << "a<br>b";
    // A carriage return followed by a line feed counts as one break, not two.
    QTest::newRow("stray line feed") << "a\r\nb"
                                     << "a" + br + "b"
                                     << "a<br>b";
    QTest::newRow("astral") << QString::fromUtf8("\U0001D400 <sup<i></i>>\U0001F600")
                            << QString::fromUtf8("\U0001D400 <sup>\U0001F600")
                            << QString::fromUtf8("\U0001D400 &lt;sup&gt;\U0001F600");
    // The two effects exclude each other, and the inner subscript replaces the superscript.
    // itemTextWriterReadsBack builds its runs to the same rule.
    QTest::newRow("sub wins") << "<sup><sub>x</sub></sup>"
                              << "x"
                              << "<sub>x</sub>";
    // The empty pair inside the typed tag must not end the real italic around it.
    QTest::newRow("typed tag in italic") << "<i><b<i></i>></i>"
                                         << "<b>"
                                         << "<i>&lt;b&gt;</i>";
}

void TestTextTags::itemTextReading()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(QString, html);
    QCOMPARE(shownItemText(stored), shown);
    QCOMPARE(itemTextAsHtml(stored), html);
    // What a user types is stored so that it reads as typed.
    QCOMPARE(shownItemText(typedItemText(shown)), shown);
    // The writer gives back a text that reads as the one read.
    const QList<ItemTextRun> runs = readItemText(stored);
    // The runs are compared, not the strings, because the same runs can have several stored
    // spellings, such as "<B>" and "<b>".
    QCOMPARE(readItemText(writeItemText(runs)), runs);
}

// Random runs of pieces that look like tags: whatever the runs hold, the written text reads
// back as the same runs.
void TestTextTags::itemTextWriterReadsBack()
{
    const QStringList pieces { "<", ">", "b", "i", "/", "br", "sup", "sub", "u", "B", " ", "<i>",
        "</i>", QString::fromUtf8("\U0001F600"), QString(QChar(QChar::LineSeparator)) };
    QRandomGenerator random(163);
    for (int round = 0; round < 2000; ++round) {
        // The runs must be in the form the reader returns, or equal content would compare as
        // different: no run is empty, neighbours differ in their effects, and subscript and
        // superscript do not occur together.
        QList<ItemTextRun> runs;
        const int count = int(random.bounded(1, 6));
        for (int r = 0; r < count; ++r) {
            QString text;
            const int length = int(random.bounded(1, 8));
            for (int k = 0; k < length; ++k)
                text += pieces.at(int(random.bounded(qsizetype(pieces.size()))));
            // A random mask of five bits, from 0 to 31, so runs may carry several effects at once
            // or none.
            int effects = int(random.bounded(32));
            if (effects & SubscriptEffect)
                effects &= ~SuperscriptEffect;
            // Stored text has no mark between two runs with the same effects, so they would come
            // back as one. They are merged here beforehand.
            if (!runs.isEmpty() && runs.last().effects == effects)
                runs.last().text += text;
            else
                runs.append({ text, effects });
        }
        const QString stored = writeItemText(runs);
        QVERIFY2(readItemText(stored) == runs, qPrintable(stored));
    }
}

void TestTextTags::editShownText_data()
{
    QTest::addColumn<QString>("stored");
    // Start and length count shown characters: in "The <b<i></i>> element" the typed tag is 3
    // characters from 4, though it takes 10 units in the stored text.
    QTest::addColumn<qsizetype>("start");
    QTest::addColumn<qsizetype>("length");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("typed tag replaced")
        << "The <b<i></i>> element" << qsizetype(4) << qsizetype(3) << "[b]"
        << "The [b] element";
    QTest::newRow("text becomes a typed tag")
        << "The x element" << qsizetype(4) << qsizetype(1) << "<b>"
        << "The <b<i></i>> element";
    QTest::newRow("inside bold keeps bold")
        << "Real <b>bold</b> text" << qsizetype(5) << qsizetype(4) << "<b>"
        << "Real <b><b<i></i>></b> text";
    QTest::newRow("typed tag removed whole")
        << "The <b<i></i>> element" << qsizetype(4) << qsizetype(3) << ""
        << "The  element";
    // An insertion has length 0 and takes the effects of the character before it, so "y" lands
    // inside the bold.
    QTest::newRow("insert after bold") << "<b>x</b>" << qsizetype(1) << qsizetype(0) << "y"
                                       << "<b>xy</b>";
    // The "<" was plain text until "b>" came to stand behind it. The result has to be checked
    // across the edge of the edit, or the stored text would turn into a real bold tag.
    QTest::newRow("kept < meets new text")
        << "x<y" << qsizetype(2) << qsizetype(1) << "b>" << "x<b<i></i>>";
    // The line feed counts as one shown character, which puts "c" at 4. It lies outside the edit
    // and is not rewritten as "<br>".
    QTest::newRow("stray line feed kept") << "a\nb c" << qsizetype(4) << qsizetype(1) << "d"
                                          << "a\nb d";
    // The new text takes the effects of the first character it replaces. Here that is the plain
    // "l", so "L B" stands before the bold and "old" keeps it.
    QTest::newRow("across a bold edge") << "Real <b>bold</b> text" << qsizetype(3)
                                        << qsizetype(3) << "L B" << "ReaL B<b>old</b> text";
}

void TestTextTags::editShownText()
{
    QFETCH(QString, stored);
    QFETCH(qsizetype, start);
    QFETCH(qsizetype, length);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(editShownItemText(stored, { { start, length, text } }), expected);
}

// Replace's change of every shown find by replacement: plain text is changed without a
// reading, and gives what the reader and the writer give; other text is read.
void TestTextTags::editWithoutReading_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("expected");
    const auto row = [](const char* name, const QString& stored, const QString& find,
                         const QString& replacement, const QString& expected) {
        QTest::newRow(name) << stored << find << replacement << expected;
    };
    const QString lineBreak(QChar(QChar::LineSeparator));
    const QString half(QChar(0xD83D));
    row("plain", "Read the methods", "e", "E", "REad thE mEthods");
    row("plain, removed", "eee", "e", "", "");
    row("plain, nothing found", "abc", "e", "E", "abc");
    row("plain, empty", "", "e", "E", "");
    row("plain, longer", "a e b", "e", "eee", "a eee b");
    row("plain, >", "a e b", "e", ">", "a > b");
    row("plain, a typed tag", "a x b", "x", "<b>", "a <b<i></i>> b");
    // The new "<" meets a "b>" that was already there, so even a one-letter replacement in plain
    // text can call for the typed form.
    row("plain, < meets a >", "xb>", "x", "<", "<b<i></i>>");
    row("plain, a typed line break", "a e", "e", lineBreak, "a <br>");
    row("plain, a line feed typed", "a e", "e", "\n", "a <br>");
    // A U+2028 already in the stored text stays as it is, whereas one that is typed, as two rows
    // above, is stored as "<br>".
    row("line separator kept", "a" + lineBreak + "b e", "e", "E", "a" + lineBreak + "b E");
    row("pair", "\U0001F600 e", "e", "E", "\U0001F600 E");
    row("lone half", half + " e", "e", "E", half + " E");
    row("bold", "Read <b>the</b> methods", "e", "E", "REad <b>thE</b> mEthods");
    row("typed tag kept", "the <b<i></i>> tag", "e", "E", "thE <b<i></i>> tag");
    row("line break tag", "one<br>two e", "e", "E", "onE<br>two E");
    row("stray line feed", "a\nb e", "e", "E", "a\nb E");
    row("a stray < only", "a < e", "e", "E", "a < E");
    // Editing takes away the letters but leaves the tags, so an empty bold pair remains.
    row("bold emptied", "a <b>e</b> b", "e", "", "a <b></b> b");
}

void TestTextTags::editWithoutReading()
{
    QFETCH(QString, stored);
    QFETCH(QString, find);
    QFETCH(QString, replacement);
    QFETCH(QString, expected);
    const QString shown = shownItemText(stored);
    QList<ShownTextEdit> edits;
    // Finds are taken from left to right without overlap, with positions in the shown text before
    // any edit, so earlier replacements do not shift later ones. The search must not be empty,
    // because the step is its length and the loop would then never move on.
    for (qsizetype at = shown.indexOf(find); at >= 0; at = shown.indexOf(find, at + find.size()))
        edits.append({ at, find.size(), replacement });
    const QString edited = editShownItemText(stored, edits);
    QCOMPARE(edited, expected);
    // Both ways must give the same stored text to the letter, whichever of them editShownItemText
    // takes for this row.
    QCOMPARE(edited, editShownItemTextByReading(stored, edits));
    // A line break typed is seen as every line break is.
    const QString seen = QString(shown).replace(find, replacement);
    QCOMPARE(shownItemText(edited), QString(seen).replace(u'\n', QChar(QChar::LineSeparator)));
}

void TestTextTags::typedTextCost()
{
    QCOMPARE(typedTextExtra(QStringLiteral("a < b")), 0);
    // The cost is the added length: each typed tag gains the 7 units of "<i></i>", so two give 14.
    // In "a < b" no tag is formed and nothing is added.
    QCOMPARE(typedTextExtra(QStringLiteral("<b> and </sup>")), 14);
    QCOMPARE(typedItemText(QStringLiteral("<b> and </sup>")),
        QStringLiteral("<b<i></i>> and </sup<i></i>>"));
}

void TestTextTags::joinKeepsEachPart_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("joined");
    QTest::newRow("plain") << "a" << "b" << "a, b";
    QTest::newRow("typed tags stay typed")
        << "The <b<i></i>>" << "</b<i></i>> end" << "The <b<i></i>>, </b<i></i>> end";
    QTest::newRow("real tags stay as written") << "<B>x</B>" << "<i>y</i>" << "<B>x</B>, <i>y</i>";
    // Alone, the closer closes nothing and is text; after an open bold it would close it.
    QTest::newRow("open effect stays in its part")
        << "<b>x" << "</b> y" << "<b>x</b>, </b<i></i>> y";
    // The separator stands between "<" and "b>", so no tag arises and neither part needs changing.
    QTest::newRow("less than meets text") << "a <" << "b> c" << "a <, b> c";
    QTest::newRow("astral") << QString::fromUtf8("\U0001D400") << "<sub>2</sub>"
                            << QString::fromUtf8("\U0001D400, <sub>2</sub>");
}

// Joining two items (Move/exchange fields) keeps what each part shows, effects and typed
// tags alike.
void TestTextTags::joinKeepsEachPart()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, joined);
    QCOMPARE(joinItemText(first, QStringLiteral(", "), second), joined);
    // Shown text joined from the parts must equal the shown text of the whole, which rules out any
    // effect or tag arising across the join.
    QCOMPARE(shownItemText(joined),
        shownItemText(first) + QStringLiteral(", ") + shownItemText(second));
}

void TestTextTags::outputPieces_data()
{
    QTest::addColumn<QString>("stored");
    // Tags as their positions in brackets, text as it stands.
    QTest::addColumn<QString>("pieces");
    QTest::newRow("real bold") << "a <b>x</b>" << "a [2]x[7]";
    QTest::newRow("upper-case real bold") << "<B>x</B>" << "[2]x[7]";
    QTest::newRow("typed <B>") << "The <B<i></i>> upper" << "The <B> upper";
    QTest::newRow("typed <b>") << "The <b<i></i>> element" << "The <b> element";
    QTest::newRow("lone closer is text") << "a</b> b" << "a</b> b";
    QTest::newRow("open effect closed by the end") << "<i>x" << "[1]x[6]";
    // The italic has no text to act on, so neither its opener nor a closer comes out. The "</"
    // before it starts no tag and remains text.
    QTest::newRow("effect opened at the end writes nothing") << "a</<i>" << "a</";
    // Just the bold has text. The superscript and italic opened after it leave no trace, while the
    // bold is still closed: 2 for its opener, 7 for its closer.
    QTest::newRow("effects opened at the end inside another")
        << "<b>x<sup><i>" << "[2]x[7]";
    QTest::newRow("line break") << "a<BR>b" << "a[0]b";
    QTest::newRow("other tag") << "x<y>z" << "x<y>z";
}

// What the output engine and BibTeX read of item text: the reader's effects as tags.
void TestTextTags::outputPieces()
{
    QFETCH(QString, stored);
    QFETCH(QString, pieces);
    QString written;
    // A negative tag marks a text piece; otherwise the number is a position in the columns of
    // getTags. The rows use no brackets in their text, so the two cannot be confused.
    for (const ItemTextPiece& piece : itemTextPieces(stored))
        written += piece.tag < 0 ? piece.text : QStringLiteral("[%1]").arg(piece.tag);
    QCOMPARE(written, pieces);
}

// Each shown character names where it stands in the stored text.
void TestTextTags::shownPlaces()
{
    QList<int> places;
    QCOMPARE(shownItemText(QStringLiteral("a<b>c</b><b<i></i>>"), &places),
        QStringLiteral("ac<b>"));
    // "c" stands at 4, behind the "<b>" at 1 to 3. The typed tag starts at 9, and its ">" is at 18
    // because the 7 units of the empty italic pair lie between it and the "b" at 10.
    QCOMPARE(places, QList<int>({ 0, 4, 9, 10, 18 }));
    QCOMPARE(shownItemText(QStringLiteral("x<br>y"), &places),
        QStringLiteral("x") + QChar(QChar::LineSeparator) + QStringLiteral("y"));
    // A line break is placed at the start of its tag, so the next character jumps from 1 to 5. The
    // list still holding the first result is passed again, so the call has to replace its content,
    // not add to it.
    QCOMPARE(places, QList<int>({ 0, 1, 5 }));
}

// The look for what must be read goes by blocks: a tag, a line end or a paragraph end is
// found at every place of texts of every length around a block's, and only there.
void TestTextTags::showsAsStoredEachPlace()
{
    // The paragraph separator counts as a mark, but the line separator U+2028 next to it does not,
    // because it is already the shown form of a line break.
    const QChar marks[] = { QLatin1Char('<'), QLatin1Char('\r'), QLatin1Char('\n'),
        QChar(QChar::ParagraphSeparator) };
    for (int length = 0; length <= 40; ++length) {
        const QString plain(length, QLatin1Char('a'));
        QVERIFY(showsAsStored(plain));
        QVERIFY(shownItemText(plain) == plain);
        // Units that differ from the marks by one bit or one byte stay plain.
        QVERIFY(showsAsStored(plain + QStringLiteral("=;\x0b\x0c") + QChar(0x2028) + QChar(0x203C)
            + QChar(0x3C00) + QChar(0x0D0A)));
        for (int at = 0; at < length; ++at) {
            for (const QChar mark : marks) {
                QString text = plain;
                text[at] = mark;
                QVERIFY2(!showsAsStored(text),
                    qPrintable(
                        QStringLiteral("%1 at %2 of %3").arg(mark.unicode()).arg(at).arg(length)));
                // Starting the view at the mark puts it first and changes the length and the
                // alignment of what is searched.
                QVERIFY(!showsAsStored(QStringView(text).mid(at)));
                // This view ends right before the mark, so a search that reads beyond the end of
                // its view would find the mark and fail here.
                QVERIFY(showsAsStored(QStringView(text).left(at)));
            }
        }
    }
}

// The class with Q_OBJECT is declared in a source file, so the output of moc has to be included
// here, below the class, for its meta-object code to see the declaration.
VORN_TEST_GUILESS_MAIN(TestTextTags)
#include "tst_texttags.moc"
