/*
 * Checks that a pattern sees the same words in the find, the replace and the highlighter when
 * letters carry combining marks. Each row builds a file with one record, runs a find for the
 * pattern and compares the highlighter's ranges on the title. It then replaces in the title and
 * reads the record back. A second test runs plain finds whose values contain pattern characters
 * and checks that only the literal text is marked. Both take the highlighter's pattern from the
 * search engine after the find.
 */
#include "datamodel.h"
#include "findfixture.h"
#include "highlightmarks.h"
#include "searchengine.h"
#include "testsupport.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>

// Patterns count combining marks (accents written apart, vowel signs, vowel points) as
// word characters alike in the find, the replace and the editor's highlighter.
class tst_PatternMarks : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void findReplaceAndMark_data();
    void findReplaceAndMark();
    void plainFindMarksItsText_data();
    void plainFindMarksItsText();

private:
    QTemporaryDir* folder = nullptr;
};

namespace
{

QString u(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

void tst_PatternMarks::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    QVERIFY(FindFixture::setUp(*folder));
}

void tst_PatternMarks::cleanup()
{
    delete folder;
    folder = nullptr;
}

void tst_PatternMarks::findReplaceAndMark_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("replaced");
    // Ranges as start-end in QString positions, the end not included. The accent takes a position
    // of its own: "Cafe" with it is 0-5, "au" 6-8 and "lait" 9-13. Empty means no mark.
    QTest::addColumn<QString>("marks");

    const QString cafe = u("Cafe\u0301 au lait");
    const QString hindi = u("हिन्दी भाषा");
    const QString thai = u("ภาษาไทย ที่");
    const QString arabic = u("كَتَبَ كتب");

    QTest::newRow("Latin apart, words")
        << cafe << "(\\w+)"
        << "[\\1]" << true << u("[Cafe\u0301] [au] [lait]") << "0-5 6-8 9-13";
    // The accent after the e continues the word, so there is no word boundary there and nothing is
    // found.
    QTest::newRow("Latin apart, no word inside") << cafe << "\\bCafe\\b"
                                                 << "X" << false << cafe << "";
    QTest::newRow("Latin apart, whole word") << cafe << "\\bau\\b"
                                             << "et" << true << u("Cafe\u0301 et lait") << "6-8";
    // The reverse of the row above: \B holds between the e and its accent. Only the letter is
    // replaced, and the accent then stands on the E.
    QTest::newRow("Latin apart, in a word") << cafe << "e\\B"
                                            << "E" << true << u("CafE\u0301 au lait") << "3-4";
    // Three of the first word's six characters are vowel signs or the sign joining consonants. If
    // they did not count as word characters, the word would fall apart into single letters.
    QTest::newRow("Hindi, words") << hindi << "(\\w+)"
                                  << "[\\1]" << true << u("[हिन्दी] [भाषा]") << "0-6 7-11";
    QTest::newRow("Hindi, no word inside")
        << hindi << u("\\bहिन्द\\b") << "X" << false << hindi << "";
    QTest::newRow("Hindi, between words") << hindi << "\\W+"
                                          << "_" << true << u("हिन्दी_भाषा") << "6-7";
    // The class is written in brackets here and negated in the last Arabic row, so \w is tested
    // inside a class as well as alone.
    QTest::newRow("Thai, words") << thai << "([\\w]+)"
                                 << "[\\1]" << true << u("[ภาษาไทย] [ที่]") << "0-7 8-11";
    QTest::newRow("Thai, no word inside") << thai << u("\\bท\\b") << "X" << false << thai << "";
    QTest::newRow("Arabic with points, words") << arabic << "(\\w+)"
                                               << "[\\1]" << true << u("[كَتَبَ] [كتب]") << "0-6 7-10";
    QTest::newRow("Arabic with points, no word inside")
        << arabic << u("\\bك\\b") << "X" << false << arabic << "";
    QTest::newRow("Arabic with points, other characters") << arabic << "[^\\w]"
                                                          << "_" << true << u("كَتَبَ_كتب") << "6-7";
    // The whole match and the highlighter put the pattern in a group: start settings stay in
    // front, and quoted text or a comment running to the end is closed.
    QTest::newRow("start setting")
        << cafe << "(*UCP)(\\w+)"
        << "[\\1]" << true << u("[Cafe\u0301] [au] [lait]") << "0-5 6-8 9-13";
    // Under (?x) a # comment runs to the end of the line and would swallow a closing parenthesis
    // put straight behind it. In the next row an open \Q would turn that parenthesis into plain
    // text.
    QTest::newRow("comment to the end")
        << cafe << "(?x) (\\w+) # words"
        << "[\\1]" << true << u("[Cafe\u0301] [au] [lait]") << "0-5 6-8 9-13";
    QTest::newRow("quoted to the end") << cafe << "\\Qau"
                                       << "et" << true << u("Cafe\u0301 et lait") << "6-8";
}

// One record with the title: a find over all items with the pattern, a replace in the
// title of what it found, and the highlighter's marks on the title for the find's pattern.
void tst_PatternMarks::findReplaceAndMark()
{
    QFETCH(QString, title);
    QFETCH(QString, pattern);
    QFETCH(QString, replacement);
    QFETCH(bool, found);
    QFETCH(QString, replaced);
    QFETCH(QString, marks);

    DataModel model;
    QVERIFY(FindFixture::createFile(model, folder->filePath("marks.ref"),
        { { "Smith J", title, "2001", "a", "J Test 1:1-9" } }));
    SearchEngine engine(&model);
    // The last argument is true for a pattern; plainFindMarksItsText passes false to have its
    // value taken as written.
    engine.setParameters(false, Qt::CaseSensitive, false, true);
    model.prepareFind();
    const QString command = QStringLiteral(":\"") + pattern + QLatin1Char('"');
    const int n = engine.execSearch(command, false);
    QCOMPARE(engine.lastError(), 0);
    QCOMPARE(n, found ? 1 : 0);
    QCOMPARE(engine.highlighterPattern(), pattern);
    QCOMPARE(highlightedRanges(title, engine.highlighterPattern()), marks);

    // The replace works on the records of the stored find, so the result has to be set first. With
    // nothing found it changes no record, and the title read back equals the original.
    model.setFindResult(n, command, engine.highlighterPattern());
    // 2 is the item number of the title, the same index as in record.item below.
    QCOMPARE(engine.execReplace(2, pattern, replacement, false), found ? 1 : 0);
    QVERIFY(engine.replaceReport().clean());
    tagDataItems record;
    model.clearItems(&record, PlainAccess);
    QCOMPARE(model.getRecord(1, &record), 0);
    QCOMPARE(record.item[2], replaced);
}

void tst_PatternMarks::plainFindMarksItsText_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("marks");
    // Read as a pattern, (x) would be a group that matches each bare x, also the one in "Mix".
    // Likewise [1] would match every 1, and a.b would match axb too.
    QTest::newRow("parentheses") << "Mix (x) and x"
                                 << "(x)"
                                 << "4-7";
    QTest::newRow("plus signs") << "C# or C++ code"
                                << "C++"
                                << "6-9";
    QTest::newRow("stars") << "A *star* is born"
                           << "*star*"
                           << "2-8";
    QTest::newRow("brackets") << "See [1] of 1 and 11"
                              << "[1]"
                              << "4-7";
    QTest::newRow("point") << "a.b and axb"
                           << "a.b"
                           << "0-3";
}

// A plain find looks for its value as written: the editor marks that text, never what the
// value would match as a pattern.
void tst_PatternMarks::plainFindMarksItsText()
{
    QFETCH(QString, title);
    QFETCH(QString, value);
    QFETCH(QString, marks);

    DataModel model;
    QVERIFY(FindFixture::createFile(model, folder->filePath("plain.ref"),
        { { "Smith J", title, "2001", "a", "J Test 1:1-9" } }));
    SearchEngine engine(&model);
    engine.setParameters(false, Qt::CaseSensitive, false, false);
    model.prepareFind();
    const int n = engine.execSearch(QStringLiteral(":\"") + value + QLatin1Char('"'), false);
    QCOMPARE(engine.lastError(), 0);
    QCOMPARE(n, 1);
    // The pattern's text is left open here, unlike in the test above; only the ranges it marks are
    // compared.
    QCOMPARE(highlightedRanges(title, engine.highlighterPattern()), marks);
}

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
VORN_TEST_MAIN(tst_PatternMarks)
#include "tst_patternmarks.moc"
