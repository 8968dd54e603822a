/*
 * Checks the SourceText helpers that cut, clean and abbreviate source strings, mostly as tables of
 * input and result. reformTail, removeTags, removeIdentifier and setPeriod are called without an
 * object, while setDupFirst and getJournal go through one built from a list of field separators.
 * The cleaning helpers also take a MappedText, which remembers where a character stood in the
 * item, and one test follows positions through two of them in a row. Another swaps the separator
 * list to show that the cuts depend on it.
 */
#include "pluginframe.h"
#include "sourcetext.h"
#include "testsupport.h"

namespace
{
const QString crlf = QStringLiteral("\r\n");

// With the default list both "(pp)" and "||" act as cut marks, as the setDupFirst rows show.
SourceText helpers()
{
    return SourceText(PluginFrame::defaultFieldSeparators());
}
} // namespace

// The text helpers the source and title edit plug-ins share.
class TestSourceText : public QObject
{
    Q_OBJECT

private slots:
    void reformTail_data();
    void reformTail();
    void setDupFirst_data();
    void setDupFirst();
    void removeTags_data();
    void removeTags();
    void removeIdentifier_data();
    void removeIdentifier();
    void getJournal_data();
    void getJournal();
    void setPeriod_data();
    void setPeriod();
    void mappedCleaningKeepsPositions();
    void otherSeparators();
};

void TestSourceText::reformTail_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    QTest::newRow("break") << "  abc<br>def"
                           << "abc";
    // The outer blanks go before the cut is made, so the blank in front of the line end survives:
    // "abc ", not "abc". The sum sits in QString(...) because + gives another type than the
    // column's when QStringBuilder is enabled.
    QTest::newRow("line end before break")
        << QString(QStringLiteral("  abc ") + crlf + QStringLiteral("def<br>x")) << "abc ";
    // A line end outranks a break, even when the break comes first.
    QTest::newRow("break before line end")
        << QString(QStringLiteral("ab<br>cd") + crlf + QStringLiteral("ef")) << "ab<br>cd";
    QTest::newRow("plain") << " x "
                           << "x";
    QTest::newRow("empty") << ""
                           << "";
}

void TestSourceText::reformTail()
{
    QFETCH(QString, text);
    QFETCH(QString, result);
    QCOMPARE(SourceText::reformTail(text), result);
}

void TestSourceText::setDupFirst_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    // The part kept is trimmed, so the blank before "(pp)" goes as well.
    QTest::newRow("pages after separator") << "J Biol Chem 276:1-9 (pp) 1-9"
                                           << "J Biol Chem 276:1-9";
    QTest::newRow("separator first") << "(pp) 1-9"
                                     << "";
    QTest::newRow("general separator") << "Acta 3:5||second"
                                       << "Acta 3:5";
    QTest::newRow("general separator first") << "||second"
                                             << "";
    QTest::newRow("none") << " Acta 3:5 "
                          << "Acta 3:5";
    QTest::newRow("empty") << ""
                           << "";
    // Text as the user sees it: a "<br>" there was typed.
    QTest::newRow("typed break") << "Acta <br> Med 3:5 (pp) 5-9"
                                 << "Acta <br> Med 3:5";
}

void TestSourceText::setDupFirst()
{
    QFETCH(QString, text);
    QFETCH(QString, result);
    QCOMPARE(helpers().setDupFirst(text), result);
}

void TestSourceText::removeTags_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    QTest::newRow("break") << "a<br>b"
                           << "ab";
    QTest::newRow("any case, adjacent") << "<B>Bold</b> <sup>2</sup>"
                                        << "Bold 2";
    QTest::newRow("div with attributes") << "<DIV class=x>Text</DIV>"
                                         << "Text";
    // The DIV tag ends at its first ">", so the <b> right after it is matched by itself and "T" is
    // not swallowed.
    QTest::newRow("div then tag") << "<DIV class=x><b>T</b>"
                                  << "T";
    QTest::newRow("less than") << "a < b"
                               << "a < b";
    QTest::newRow("opening without end") << "<BODY"
                                         << "<BODY";
    QTest::newRow("unknown tag") << "<p>x</p>"
                                 << "<p>x</p>";
    QTest::newRow("html body") << "<html><body>x</BODY></HTML>"
                               << "x";
    // Read as the record editor reads item text.
    QTest::newRow("typed tag") << "The <b<i></i>> element"
                               << "The <b> element";
    // An "<i></i>" pair inside the angle brackets marks them as typed text. Taking the pair out
    // leaves "<B>", which must stay: a second pass over the result would wrongly remove it.
    QTest::newRow("typed upper-case tag") << "<B<i></i>>x"
                                          << "<B>x";
    QTest::newRow("closing tag that closes nothing") << "x</b> y"
                                                     << "x</b> y";
    QTest::newRow("upper-case real tags") << "<B>x</B>"
                                          << "x";
}

void TestSourceText::removeTags()
{
    QFETCH(QString, text);
    QFETCH(QString, result);
    QCOMPARE(SourceText::removeTags(text), result);
}

void TestSourceText::removeIdentifier_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    // The match runs to the outer closing bracket, not to the first one. That leaves a blank on
    // either side of the gap, and one of the two goes.
    QTest::newRow("nested") << "abc [x [y] z] def"
                            << "abc def";
    // The inner "[y]" is complete, but the open outer bracket keeps the whole text as it is.
    QTest::newRow("unclosed") << "abc [x [y] z"
                              << "abc [x [y] z";
    QTest::newRow("nothing after") << "abc ["
                                   << "abc [";
    // With a blank on one side alone, that blank stays; callers may have to trim.
    QTest::newRow("at the start") << "[Article] Z Med"
                                  << " Z Med";
    QTest::newRow("at the end") << "Acta 3:5 [PMID 1]"
                                << "Acta 3:5 ";
    QTest::newRow("none") << "Acta 3:5"
                          << "Acta 3:5";
}

void TestSourceText::removeIdentifier()
{
    QFETCH(QString, text);
    QFETCH(QString, result);
    QCOMPARE(SourceText::removeIdentifier(text), result);
}

void TestSourceText::getJournal_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("journal");
    QTest::newRow("issue") << "J Biol Chem 276(5):123-30"
                           << "J Biol Chem";
    QTest::newRow("one word") << "Nature 410:1-2"
                              << "Nature";
    QTest::newRow("no colon") << "Nature"
                              << "Nature";
    // The journal is what the program's source parser reads: a volume or pages read
    // after the name are no part of it.
    QTest::newRow("no colon, volume") << "Nature 410"
                                      << "Nature";
    QTest::newRow("colon first") << ":12"
                                 << "";
    QTest::newRow("tags and identifier") << "<i>J Biol Chem</i> 276:1-9 [PMID 1]"
                                         << "J Biol Chem";
    QTest::newRow("no words before the colon") << "() :12"
                                               << "()";
    QTest::newRow("pages without a colon") << "COPD 1-8"
                                           << "COPD";
    // "(Basel)" stays as part of the name, while the "(5)" after a volume in the first row goes.
    QTest::newRow("volume without a colon") << "Sensors (Basel) 16"
                                            << "Sensors (Basel)";
    QTest::newRow("identifier, no colon") << "J Neurosurg Spine 1-12 [doi: 10.3171/x]"
                                          << "J Neurosurg Spine";
    QTest::newRow("typed tags") << "J </b<i></i>> <br<i></i>> <sup<i></i>> a < b 276:1-9"
                                << "J </b> <br> <sup> a < b";
    // The characters at both ends are surrogate pairs, two QString units each, so an offset
    // counted in characters would cut in the wrong place.
    QTest::newRow("astral and typed") << "\xF0\x9D\x90\x80 J <sub<i></i>> \xF0\x9F\x98\x80 9:1"
                                      << "\xF0\x9D\x90\x80 J <sub> \xF0\x9F\x98\x80";
    QTest::newRow("real italic") << "<i>J Biol</i> 5:6"
                                 << "J Biol";
    QTest::newRow("empty") << ""
                           << "";
}

void TestSourceText::getJournal()
{
    QFETCH(QString, source);
    QFETCH(QString, journal);
    QCOMPARE(helpers().getJournal(source), journal);
}

void TestSourceText::setPeriod_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("result");
    QTest::newRow("period") << "J."
                            << "J.";
    QTest::newRow("lower case") << "Sci"
                                << "Sci.";
    QTest::newRow("initials") << "ACS"
                              << "A.C.S.";
    QTest::newRow("one letter") << "J"
                                << "J.";
    // Digits are treated like capitals, with a period after each. One lower-case letter, as in
    // "2b" below, makes the text a word that gets a single period at its end.
    QTest::newRow("digits") << "12"
                            << "1.2.";
    QTest::newRow("digit and lower case") << "2b"
                                          << "2b.";
    QTest::newRow("empty") << ""
                           << "";
    // The pair counts as one letter; a period between its halves would break the character.
    QTest::newRow("surrogate pair")
        << QString::fromUtf8("A\xf0\x9d\x90\x80") << QString::fromUtf8("A.\xf0\x9d\x90\x80.");
}

void TestSourceText::setPeriod()
{
    QFETCH(QString, word);
    QFETCH(QString, result);
    QCOMPARE(SourceText::setPeriod(word), result);
}

// The cleaned text keeps where each character stood, and only an unbroken run maps back.
void TestSourceText::mappedCleaningKeepsPositions()
{
    const QString item = QStringLiteral("<i>Acta</i> [PMID 7] 12:3-4");
    // The mapping has to survive both steps: the second call works on the text and positions the
    // first one returns, not on the item.
    const MappedText cleaned
        = SourceText::removeIdentifier(SourceText::removeTags(MappedText::of(item)));
    QCOMPARE(cleaned.text, QStringLiteral("Acta 12:3-4"));
    int begin = 0;
    int end = 0;
    // "3-4" starts at 8 in the cleaned text and at 24 in the item, so begin becomes 24 and end 27,
    // one past the last character.
    QVERIFY(cleaned.itemRange(item, 8, 3, &begin, &end));
    QCOMPARE(item.mid(begin, end - begin), QStringLiteral("3-4"));
    QVERIFY(!cleaned.itemRange(item, 2, 4, &begin, &end)); // "ta 1" spans the identifier
    // 9 + 5 reaches 14, past the 11 characters of the cleaned text.
    QVERIFY(!cleaned.itemRange(item, 9, 5, &begin, &end)); // beyond the text
}

void TestSourceText::otherSeparators()
{
    // The third entry takes over the cut before repeated pages. With this list "||" no longer
    // cuts, though it does with the defaults. The empty entry needs care because QString finds an
    // empty string at position 0, and a cut there would leave nothing of the text.
    const SourceText custom(
        { QStringLiteral("[Ed]"), QStringLiteral("[In]"), QStringLiteral("pp."), QString() });
    QCOMPARE(custom.setDupFirst(QStringLiteral("Acta 3:5 pp. 5-9||x")), QStringLiteral("Acta 3:5"));
    // An empty separator occurs nowhere.
    QCOMPARE(custom.setDupFirst(QStringLiteral("Acta||x")), QStringLiteral("Acta||x"));
}

VORN_TEST_GUILESS_MAIN(TestSourceText)
#include "tst_sourcetext.moc"
