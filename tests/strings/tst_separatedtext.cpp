/*
 * Checks that cutting stored item text gives parts that show the right characters and keep the
 * effects that were on them. Each data slot supplies stored text and an expected reading; its
 * partner cuts the text through setEachItem, itemTextPart, storedMemoLines or memoWithLineOnTop
 * and compares the result. Two readings carry the comparisons: shownItemText for the characters
 * alone and readItemText for the characters with their effects. Typed tags are built with
 * typedItemText, while a tag written straight into a row is a real effect. The field separators
 * are shared by all slots, so init() sets them again before each run.
 */
#include "deriveditems.h"
#include "names.h"
#include "testsupport.h"
#include "texttags.h"

#include <QtTest>

// Items derived by cutting item text at separators and delimiters show what the user typed
// and the effects they saw, with no stray tag and no half of a typed tag's stored form.
class TestSeparatedText : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanupTestCase();
    void derived_data();
    void derived();
    void separatorInsideEscape();
    void plainTextKeepsItsForm();
    void parts_data();
    void parts();
    void memoLines_data();
    void memoLines();
    void memoLineWritten_data();
    void memoLineWritten();
};

// QtTest calls this before each slot and again for each data row. separatorInsideEscape() leaves
// its own separators set when it ends, and without this reset the slots after it would be cut at
// those.
void TestSeparatedText::init()
{
    // After this call the text is cut at (Ed), (In) and ||, as the rows of derived_data() expect.
    // An empty list therefore does not mean that there are no separators.
    setFieldSeparators(QStringList());
}

// Runs once after the last slot, which init() does not follow.
void TestSeparatedText::cleanupTestCase()
{
    setFieldSeparators(QStringList());
}

// Items 15 and 16 are the two sides of a title stored in item 2. Items 13 and 14 are the two sides
// of the names stored in item 1, and 23 and 24 are the first and the last name before the editors.
// In "<b>Smith J, Doe K (Ed) Lee B</b>, Kim H" item 24 is therefore Doe K, not Kim H.
void TestSeparatedText::derived_data()
{
    QTest::addColumn<int>("stored"); // the item the text is stored in (1 or 2)
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("item"); // the derived item
    QTest::addColumn<QString>("expected"); // what it reads as, in a stored form

    // Gives the stored form of text in which a tag is just characters. A row made with typed()
    // expects the tag to stay visible, where the same text made with u() expects an effect.
    const auto typed = [](const char* text) { return typedItemText(QString::fromUtf8(text)); };
    // Takes the text as already stored, so <b> in it is real bold. The conversion from UTF-8 also
    // matters for the letters outside the basic plane, which take two QString units each.
    const auto u = [](const char* text) { return QString::fromUtf8(text); };
    // clang-format off
    const struct {
        // An effect that crosses the cut must be closed in the first part and opened again in the
        // second. "<b>Bold (In) Book</b> rest" gives <b>Bold</b> for item 15 and <b>Book</b> rest
        // for item 16, although neither tag pair stands whole on its side of the text.
        const char* name;
        int stored;
        QString text;
        int item;
        QString expected;
    } rows[] = {
        { "typed <b>, short title", 2, typed("The <b> element (In) Book <b> x"), 15, typed("The <b> element") },
        { "typed <b>, book title", 2, typed("The <b> element (In) Book <b> x"), 16, typed("Book <b> x") },
        { "typed </b>, short title", 2, typed("A </b> b (In) C </B>"), 15, typed("A </b> b") },
        { "typed </b>, book title", 2, typed("A </b> b (In) C </B>"), 16, typed("C </B>") },
        { "typed <br>, short title", 2, typed("Line<br>typed (In) Book<br>x"), 15, typed("Line<br>typed") },
        { "typed <br>, book title", 2, typed("Line<br>typed (In) Book<br>x"), 16, typed("Book<br>x") },
        { "real bold across, short title", 2, u("<b>Bold (In) Book</b> rest"), 15, u("<b>Bold</b>") },
        { "real bold across, book title", 2, u("<b>Bold (In) Book</b> rest"), 16, u("<b>Book</b> rest") },
        { "real nested across", 2, u("<i>x <b>y (In) z</b></i>"), 16, u("<i><b>z</b></i>") },
        { "real line break ends the part", 2, u("<b>First<br>line</b> (In) Book"), 15, u("<b>First</b>") },
        { "a < b, short title", 2, u("a < b (In) c > d"), 15, u("a < b") },
        { "a < b, book title", 2, u("a < b (In) c > d"), 16, u("c > d") },
        { "astral across, short title", 2, u("𝔄 <i>𝔅 (In) 𝔇</i>"), 15, u("𝔄 <i>𝔅</i>") },
        { "astral across, book title", 2, u("𝔄 <i>𝔅 (In) 𝔇</i>"), 16, u("<i>𝔇</i>") },
        { "any separator across", 2, u("<b>x || y</b>"), 15, u("<b>x</b>") },
        { "any separator across, second", 2, u("<b>x || y</b>"), 16, u("<b>y</b>") },
        { "bold never closed, short title", 2, u("<b>Bold (In) Book"), 15, u("<b>Bold</b>") },
        { "bold never closed, book title", 2, u("<b>Bold (In) Book"), 16, u("<b>Book</b>") },
        { "a closing tag that closes nothing", 2, u("Bold</b> (In) Book"), 15, typed("Bold</b>") },
        { "separator in bold alone", 2, u("Title <b>(In)</b> Book"), 16, u("Book") },
        { "real bold across, authors", 1, u("<b>Smith J, Doe K (Ed) Lee B</b>, Kim H"), 13, u("<b>Smith J, Doe K</b>") },
        { "real bold across, editors", 1, u("<b>Smith J, Doe K (Ed) Lee B</b>, Kim H"), 14, u("<b>Lee B</b>, Kim H") },
        { "real bold across, first author", 1, u("<b>Smith J, Doe K (Ed) Lee B</b>, Kim H"), 23, u("<b>Smith J</b>") },
        { "real bold across, last author", 1, u("<b>Smith J, Doe K (Ed) Lee B</b>, Kim H"), 24, u("<b>Doe K</b>") },
        { "real italic across the delimiter", 1, u("Smith <i>J; Doe</i> K"), 23, u("Smith <i>J</i>") },
        { "real italic across the delimiter, last", 1, u("Smith <i>J; Doe</i> K"), 24, u("<i>Doe</i> K") },
        { "typed tags, first author", 1, typed("Smith <b> J, Doe </b> K (Ed) Lee <br> B"), 23, typed("Smith <b> J") },
        { "typed tags, last author", 1, typed("Smith <b> J, Doe </b> K (Ed) Lee <br> B"), 24, typed("Doe </b> K") },
        { "typed tags, editors", 1, typed("Smith <b> J, Doe </b> K (Ed) Lee <br> B"), 14, typed("Lee <br> B") },
        { "quoted name in bold", 1, u("\"<b>WHO</b> Group\", Smith J"), 23, u("<b>WHO</b> Group") },
        { "quoted name across", 1, u("Smith J, \"<b>WHO\" Group</b>"), 24, u("<b>Group</b>") },
        { "quoted typed tag", 1, typed("\"WHO <b> Group\", Smith J"), 23, typed("WHO <b> Group") },
        { "astral names", 1, u("<sup>𝔄</sup> J, Doe <sub>𝔅, 𝔇</sub>"), 24, u("<sub>𝔇</sub>") },
    };
    // clang-format on
    for (const auto& row : rows)
        QTest::newRow(row.name) << row.stored << row.text << row.item << row.expected;
}

void TestSeparatedText::derived()
{
    QFETCH(int, stored);
    QFETCH(QString, text);
    QFETCH(int, item);
    QFETCH(QString, expected);
    tagDataItems buffer;
    // The row chooses the source item, since titles are cut from item 2 and names from item 1. The
    // other one stays empty.
    buffer.item[stored] = text;
    // The same for every row, so a difference between two rows comes from their text and item
    // number alone.
    buffer.item[8] = QStringLiteral("EJ");
    const QString part = setEachItem(&buffer, item);
    // Compares characters only, so a lost or added effect passes here and is caught by the next
    // check.
    QCOMPARE(shownItemText(part), shownItemText(expected));
    // Compares the readings, not the stored strings, so a part may be written with its tags in
    // another way as long as it has the same characters and effects.
    QCOMPARE(readItemText(part), readItemText(expected));
    // Each part closes what it opens: read alone and written again, it reads the same.
    QCOMPARE(readItemText(writeItemText(readItemText(part))), readItemText(part));
    // As stored, the first and the second part make what the item showed, less the cut.
    const int first = item == 14 || item == 16 ? item - 1 : item;
    if (item == 13 || item == 15)
        QVERIFY(shownItemText(text).startsWith(shownItemText(setEachItem(&buffer, first))));
}

void TestSeparatedText::separatorInsideEscape()
{
    // A separator the stored form of a typed tag holds is no separator the user sees.
    setFieldSeparators({ QStringLiteral("(Ed)"), QStringLiteral("i>"), QStringLiteral("(pp)"),
        QStringLiteral("||") });
    // A typed tag is stored with an empty italic pair before its ">", so the stored title holds
    // "i>" inside <b<i></i>> as well as between the two titles. Only the second of these is on
    // view, and the cut has to fall there.
    const QString title = typedItemText(QStringLiteral("The <b> element i> Book <u>"));
    QCOMPARE(
        shownItemText(setDupFirst(title, TitleSeparatorKind)), QStringLiteral("The <b> element"));
    // The second part begins after the visible "i>". A cut inside the stored form of <b> would
    // leave the rest of that form, and "element", in this part.
    QCOMPARE(shownItemText(setDupSecond(title, TitleSeparatorKind)), QStringLiteral("Book <u>"));
    // Checks the stored form too: <u> must still be stored as typed, or the part would underline
    // instead of showing the tag.
    QCOMPARE(setDupSecond(title, TitleSeparatorKind), typedItemText(QStringLiteral("Book <u>")));
    // Plain text (what an item shows, a key) is cut as it stands.
    QCOMPARE(
        setDupFirst(title, TitleSeparatorKind, SeparatorReading::Plain), QStringLiteral("The <b<"));
}

// These checks compare the stored strings themselves, which is stricter than comparing readings: a
// part that was needlessly rewritten would fail even if it read the same.
void TestSeparatedText::plainTextKeepsItsForm()
{
    // Text without a tag is cut as it was; a part that reads alone as it read keeps its
    // stored form.
    const QString plain = QStringLiteral("  Title one  (In)  Book two  ");
    // The blanks at the ends of the text and beside the separator are dropped from both parts.
    QCOMPARE(setDupFirst(plain, TitleSeparatorKind), QStringLiteral("Title one"));
    QCOMPARE(setDupSecond(plain, TitleSeparatorKind), QStringLiteral("Book two"));
    // Each effect opens and closes on one side of the separator, so no tag has to be added to
    // either part.
    const QString tagged = QStringLiteral("A <i>B</i> c (In) <u>D</u>");
    QCOMPARE(setDupFirst(tagged, TitleSeparatorKind), QStringLiteral("A <i>B</i> c"));
    QCOMPARE(setDupSecond(tagged, TitleSeparatorKind), QStringLiteral("<u>D</u>"));
    // The first part also ends at a line break. The break comes before (In), so "y" belongs to
    // neither the expected part nor its end, and no carriage return is left behind.
    QCOMPARE(setDupFirst(QStringLiteral("x\r\ny (In) z"), TitleSeparatorKind), QStringLiteral("x"));
}

// start and length count what the item shows, in QString units, and real tags take no positions.
void TestSeparatedText::parts_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("expected");
    // The item shows "abcde", so start 2 and length 2 take "cd". The bold was opened before the
    // part and closed after the text it covers, and the part has to carry both tags itself.
    QTest::newRow("inside bold") << QStringLiteral("a<b>bcd</b>e") << 2 << 2
                                 << QStringLiteral("<b>cd</b>");
    // Shown, this is "x<b>y", and positions 1 to 3 are the tag as typed. It has to come out in its
    // typed form, not as real bold.
    QTest::newRow("typed tag whole")
        << typedItemText(QStringLiteral("x<b>y")) << 1 << 3 << typedItemText(QStringLiteral("<b>"));
    // Two characters of the typed tag make "<b", which is no tag, so it stands as plain characters
    // with nothing of the stored italic pair.
    QTest::newRow("half a typed tag")
        << typedItemText(QStringLiteral("x<b>y")) << 1 << 2 << QStringLiteral("<b");
    // Length 3 covers the whole item, so a break takes no more than one position beside the two
    // letters.
    QTest::newRow("line break") << QStringLiteral("a<br>b") << 0 << 3 << QStringLiteral("a<br>b");
    // Start 2 is the end of the shown "ab". A length of 0 there gives an empty reading, without an
    // effect left over.
    QTest::newRow("nothing") << QStringLiteral("<b>ab</b>") << 2 << 0 << QString();
    // Each of the two letters takes two QString units, so the second one starts at 2 and not at 1.
    QTest::newRow("astral") << QString::fromUtf8("<i>𝔄𝔅</i>") << 2 << 2
                            << QString::fromUtf8("<i>𝔅</i>");
}

void TestSeparatedText::parts()
{
    QFETCH(QString, stored);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, expected);
    const QString part = itemTextPart(stored, start, length);
    QCOMPARE(readItemText(part), readItemText(expected));
    // Ties the part to the shown text by the same numbers, independently of the expected column.
    QCOMPARE(shownItemText(part), shownItemText(stored).mid(start, length));
}

void TestSeparatedText::memoLines_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QStringList>("lines"); // as the user sees them
    const auto typed = [](const char* text) { return typedItemText(QString::fromUtf8(text)); };
    QTest::newRow("plain") << QStringLiteral("Link:a.pdf") << QStringList { "Link:a.pdf" };
    // Tag case does not matter, and <BR> followed by a stored line end is one break, not two, so
    // there is no blank line between "note" and the second link.
    QTest::newRow("real breaks") << QStringLiteral("Link:a.pdf<br>note<BR>\r\nLink:b.pdf")
                                 << QStringList { "Link:a.pdf", "note", "Link:b.pdf" };
    QTest::newRow("typed <br> is text")
        << typed("Link:a<br>b.pdf") << QStringList { "Link:a<br>b.pdf" };
    // The two lines are joined by a real <br>. The second is a typed closing tag alone, which must
    // be neither dropped nor matched with the <b> in the line above.
    QTest::newRow("typed <b> and </b>") << typed("Link:x<b>y</b>.pdf") + "<br>" + typed("</b>")
                                        << QStringList { "Link:x<b>y</b>.pdf", "</b>" };
    // Neither line holds a whole tag pair, so each stored line has to be given its own tags to
    // read alone as bold.
    QTest::newRow("real bold across the break")
        << QStringLiteral("<b>note<br>Link:c.pdf</b>") << QStringList { "note", "Link:c.pdf" };
    QTest::newRow("a < b") << QStringLiteral("a < b<br>Link:d.pdf")
                           << QStringList { "a < b", "Link:d.pdf" };
    QTest::newRow("astral") << QString::fromUtf8("Link:𝔄.pdf<br><i>𝔅</i>")
                            << QStringList { QString::fromUtf8("Link:𝔄.pdf"),
                                   QString::fromUtf8("𝔅") };
}

void TestSeparatedText::memoLines()
{
    QFETCH(QString, memo);
    QFETCH(QStringList, lines);
    // The leading :: is needed because the slot has the same name and would hide the function
    // under test.
    QCOMPARE(::memoLines(memo), lines);
    // The lines kept as item text, joined again, read the same; each reads alone as it did.
    const QStringList stored = storedMemoLines(memo);
    // A failed QCOMPARE leaves the slot, so the loop below cannot reach past the end of lines.
    QCOMPARE(stored.size(), lines.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        QCOMPARE(shownItemText(stored.at(i)), lines.at(i));
        QCOMPARE(
            readItemText(writeItemText(readItemText(stored.at(i)))), readItemText(stored.at(i)));
    }
    // Joining must put back exactly one break between neighbouring lines, or a line would be
    // merged or a blank one added.
    QCOMPARE(::memoLines(joinMemoLines(stored)), lines);
}

void TestSeparatedText::memoLineWritten_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("line"); // as the Link command makes it
    QTest::addColumn<QStringList>("lines");
    // With an empty memo the result is one line, with no blank line under it. The U+2028 line
    // separator at the end of the new line does not come back as text or as a further line.
    QTest::newRow("into nothing") << QString() << QStringLiteral("Link:a.pdf") + QChar(0x2028)
                                  << QStringList { "Link:a.pdf" };
    // The line comes in as plain characters, not as item text. Its <br> and <b> belong to the name
    // and must be stored as typed, while the bold of the old memo stays real.
    QTest::newRow("typed tags in the name")
        << QStringLiteral("<b>note</b>") << QStringLiteral("Link:x<b>y<br>z</b>.pdf")
        << QStringList { "Link:x<b>y<br>z</b>.pdf", "note" };
    QTest::newRow("a < b") << QStringLiteral("old") << QStringLiteral("Link:a < b.pdf")
                           << QStringList { "Link:a < b.pdf", "old" };
    QTest::newRow("astral") << QStringLiteral("old") << QString::fromUtf8("Link:𝔄.pdf")
                            << QStringList { QString::fromUtf8("Link:𝔄.pdf"), "old" };
}

void TestSeparatedText::memoLineWritten()
{
    QFETCH(QString, memo);
    QFETCH(QString, line);
    QFETCH(QStringList, lines);
    // The result is checked in two ways: by its lines, with the new one first, and by its stored
    // ending.
    const QString written = memoWithLineOnTop(memo, line);
    QCOMPARE(::memoLines(written), lines);
    // What was there before reads as it did.
    if (!memo.isEmpty())
        QVERIFY(written.endsWith(QStringLiteral("<br>") + memo));
}

VORN_TEST_GUILESS_MAIN(TestSeparatedText)
#include "tst_separatedtext.moc"
