/*
 * Runs SearchEngine and DataModel directly, without a window, on small files that the tests create
 * or copy into a fresh folder. A find goes through setParameters, prepareFind on the model for a
 * clean result, execSearch to mark records and setFindResult to store the marks. execReplace works
 * on the stored result, which is why the replace tests find and store first. Expected rows are
 * list numbers counted from 1, worked out from the record tables. Replace tests also compare file
 * bytes, the report or a rebuilt index, to see what was really written.
 */
#include "datamodel.h"
#include "findfixture.h"
#include "fullindexset.h"
#include "refheader.h"
#include "search.h"
#include "searchengine.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

// The find and replace engine on small data files: comparisons, connectors, options,
// narrowing, the clean start of a find, refused commands and patterns, and replacing.
class tst_SearchEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void finds_data();
    void finds();
    void highlightPattern();
    void everyScript_data();
    void everyScript();
    void wordsWithMarks_data();
    void wordsWithMarks();
    void loneSurrogate_data();
    void loneSurrogate();
    void replaceKeepsLoneSurrogate();
    void emptyValue_data();
    void emptyValue();
    void tooManyConditions();
    void refusedBeforeAnyRecord_data();
    void refusedBeforeAnyRecord();
    void emptyFile();
    void narrowing();
    void unstoredFindDoesNotLeak();
    void runawayPatternEnds();
    void findCountsUnfinished_data();
    void findCountsUnfinished();
    void progressAndBusy();
    void plainReplaceIsCaseSensitive();
    void replaceWritesOnlyChangedRecords();
    void replaceKeepsIndex();
    void replacePatterns();
    void replaceRefusesTooLong();
    void replaceRefusesNul();
    void replaceLeavesUnfinishedPattern();
    void replaceKeepsEveryCharacter_data();
    void replaceKeepsEveryCharacter();
    void replaceSelectedOnly();
    void replaceReportsRefusedWrites();
    void replaceIntoFullIndex();
    void replaceGroupName_data();
    void replaceGroupName();

private:
    // Creates the file from RowsSearchengine in the test's folder and leaves the model open on it.
    bool open(DataModel& model, const QString& name);
    // Reads the file on disk past the model, so a comparison shows what was written and not what
    // the model believes.
    QByteArray fileBytes(const QString& name) const;

    // Made anew by init for each test and each data row, so tests may use the same file name.
    QTemporaryDir* folder = nullptr;
};

namespace
{

// The numbers at the line ends are the list numbers that the expected results use, so a row added
// or moved in between changes them. Some rows are there for one distinction: record 4 has Smith in
// its title but not among its authors, and no year; record 3 has Smith as second author; record 5
// has the year 10 for comparisons as text.
const QVector<FindFixture::Row> RowsSearchengine = {
    { "Smith J", "Cell growth in yeast", "1998", "cancer; cell" }, // 1
    { "Smithson K", "Tumour markers", "2001", "tumour" }, // 2
    { "Jones A\nSmith J", "Growth factors", "2003", "growth; cancer" }, // 3
    { "Brown K", "Smith's disease", "", "disease" }, // 4
    { "Adams P", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "10", "cell" }, // 5
    { "Zhou L", "Cancer cells", "2010", "Cancer" }, // 6
};

// Words and journals in several scripts; the last row holds longer words that begin with
// the words looked for.
const QVector<FindFixture::Row> RowsScripts = {
    { "Müller K", "Über die Zellteilung", "2001", "über; zelle" }, // 1
    { "Dupont A", "Café au lait spots", "2002", "café" }, // 2
    { "Παπαδόπουλος Γ", "Η κυτταρική αύξηση", "2003", "κύτταρο" }, // 3
    { "Иванова Е", "Рост клеток", "2004", "клетка; рост" }, // 4
    { "田中 太郎", "細胞 増殖 第２報", "2005", "細胞; 増殖", "日本医事新報 12:1-9" }, // 5
    { "Smith J", "Überall cafés, κύτταρα, клетками", "2006", "細胞増殖" }, // 6
};

// Makes one find with an engine of its own and returns the number of records, or -1 when the
// command is refused. The marks are left unstored, so a caller that wants to replace or narrow
// must call setFindResult next. A new engine each time means that no option carries over from an
// earlier find.
int run(DataModel& model, const QString& command, bool word = false, bool pattern = false,
    Qt::CaseSensitivity cs = Qt::CaseInsensitive, bool narrow = false, int* error = nullptr)
{
    SearchEngine engine(&model);
    engine.setParameters(narrow, cs, word, pattern);
    model.prepareFind();
    const int n = engine.execSearch(command, false);
    if (error != nullptr)
        *error = engine.lastError();
    return n;
}

// The marks of the find just made (not stored yet), in list order.
QList<int> found(DataModel& model)
{
    // A find that is not stored yet sits one number above the last stored one: with none stored,
    // findTurn is 0 and the marks are under 1. Once setFindResult has run, this function would
    // look one too far.
    const int pending = model.findTurn() + 1;
    QList<int> rows;
    for (int i = 1; i <= model.recordNumber(); ++i) {
        if (model.isFound(i, pending))
            rows << i;
    }
    return rows;
}

// The bytes of one record slot of a records file.
QByteArray slot(const QByteArray& file, int physical)
{
    // Slots have a fixed length, so the physical number times that length is the offset. The cast
    // widens the number before the multiplication, so the product is not formed as an int.
    return file.mid(qsizetype(physical) * RefRecordLength, RefRecordLength);
}

} // namespace

void tst_SearchEngine::initTestCase() { }

void tst_SearchEngine::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    QVERIFY(FindFixture::setUp(*folder));
}

void tst_SearchEngine::cleanup()
{
    delete folder;
    folder = nullptr;
}

bool tst_SearchEngine::open(DataModel& model, const QString& name)
{
    return FindFixture::createFile(model, folder->filePath(name), RowsSearchengine);
}

QByteArray tst_SearchEngine::fileBytes(const QString& name) const
{
    return TestSupport::readAll(folder->filePath(name));
}

void tst_SearchEngine::finds_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("word");
    QTest::addColumn<bool>("pattern");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QList<int>>("rows");

    // A command without an item letter looks through all items. Record 4 is found by its title,
    // "Smith's disease".
    QTest::newRow("plain value, all items")
        << "smith" << false << false << false << QList<int> { 1, 2, 3, 4 };
    // No record holds the word in small letters, so with case respected nothing is found.
    QTest::newRow("plain value, case") << "smith" << false << false << true << QList<int> {};
    // W limits the find to the authors, so record 4 drops out.
    QTest::newRow("named item") << "W:Smith" << false << false << true << QList<int> { 1, 2, 3 };
    // The comparison is with the start of the whole item and not of each line: record 3 has Smith
    // J on its second line and is not found.
    QTest::newRow("begins with") << "W=Smith" << false << false << false << QList<int> { 1, 2 };
    // The whole item has to be equal, letter case aside. "Smithson K" and the two authors of
    // record 3 are not.
    QTest::newRow("identical") << "W==smith j" << false << false << false << QList<int> { 1 };
    // The opposite of ":" on the same item: six records less 1, 2 and 3.
    QTest::newRow("not included") << "W!:smith" << false << false << false
                                  << QList<int> { 4, 5, 6 };
    // The opposite of "=", which asks how the item begins. Record 3 contains Smith but begins with
    // Jones, so it is found here and not in the row before.
    QTest::newRow("not equal") << "W!=smith" << false << false << false
                               << QList<int> { 3, 4, 5, 6 };
    // The authors give 1, 2, 3 and the keywords 1, 3, 6; both conditions hold for 1 and 3.
    QTest::newRow("and") << "W:smith AND K:cancer" << false << false << false
                         << QList<int> { 1, 3 };
    QTest::newRow("or") << "W:brown OR K:tumour" << false << false << false << QList<int> { 2, 4 };
    QTest::newRow("not") << "W:Smith NOT W:Jones" << false << false << false << QList<int> { 1, 2 };
    // "A NOT B" means A without B. Records 1 to 4 hold neither name and must not be found just
    // because the second condition fails on them.
    QTest::newRow("not, neither") << "W:Zhou NOT W:Adams" << false << false << false
                                  << QList<int> { 6 };
    // Years compare as text: "1998", "10" and the empty year of record 4 all come before "2000".
    QTest::newRow("year below, empty year too")
        << "Y<2000" << false << false << false << QList<int> { 1, 4, 5 };
    QTest::newRow("year from") << "Y>=2001" << false << false << false << QList<int> { 2, 3, 6 };
    // As text "10" lies between "1" and "9", and so do all the four-digit years. The empty year is
    // not above "1", so record 4 is left out.
    QTest::newRow("text order: 10 before 9")
        << "Y<9 AND Y>1" << false << false << false << QList<int> { 1, 2, 3, 5, 6 };
    // Over all items the negation asks that no item contains the value. The title of record 4
    // does, so 5 and 6 remain.
    QTest::newRow("all items not included")
        << "!:smith" << false << false << false << QList<int> { 5, 6 };
    // No item may begin with the value: record 4 goes out for its title, while record 3 stays,
    // since none of its items begins with Smith.
    QTest::newRow("all items not equal")
        << "All!=smith" << false << false << false << QList<int> { 3, 5, 6 };
    // No item equals "smith", yet four records are found: over all items this comparison answers
    // as the plain "contains" does.
    QTest::newRow("all items other comparison")
        << "All==smith" << false << false << false << QList<int> { 1, 2, 3, 4 };
    QTest::newRow("item 0 is the stored date")
        << "D:2024" << false << false << false << QList<int> { 1, 2, 3, 4, 5, 6 };
    // "Smithson" is another word, so record 2 drops out. In "Smith's" the apostrophe ends the
    // word, so record 4 counts.
    QTest::newRow("word") << "smith" << true << false << false << QList<int> { 1, 3, 4 };
    QTest::newRow("word on item") << "W:smith" << true << false << false << QList<int> { 1, 3 };
    QTest::newRow("word case") << "W:SMITH" << true << false << true << QList<int> {};
    // "^" stands for the start of the item and not of a line, so the second author of record 3
    // does not match.
    QTest::newRow("pattern") << "W:^Smith" << false << true << false << QList<int> { 1, 2 };
    QTest::newRow("pattern begins") << "W=smith" << false << true << false << QList<int> { 1, 2 };
    QTest::newRow("pattern whole") << "W==smith j" << false << true << false << QList<int> { 1 };
    // The pattern matches the authors of 1 and 2 from end to end. In record 3 Smith comes too late
    // for a whole match, so it counts as not equal.
    QTest::newRow("pattern not whole")
        << "W!=\"smith.*\"" << false << true << false << QList<int> { 3, 4, 5, 6 };
    // Nothing is found, although record 4 has no year and record 5 only "10": every record has
    // four digits in some item, as the stored date found by D:2024 shows.
    QTest::newRow("pattern all items none")
        << "!:[0-9]{4}" << false << true << false << QList<int> {};
    // The alternatives are taken together: "cell" gives 1, 5 and 6, "tumour" gives 2.
    QTest::newRow("pattern alternatives")
        << ":\"cell|tumour\"" << false << true << false << QList<int> { 1, 2, 5, 6 };
    // A pattern is put in a group for whole matches and the highlighter: settings that count
    // at the start only stay in front, quoted text and comments that run to the end close.
    QTest::newRow("pattern after a start setting")
        << "W:\"(*UCP)^Smith\"" << false << true << false << QList<int> { 1, 2 };
    QTest::newRow("pattern whole, after a start setting")
        << "W==\"(*UCP)smith j\"" << false << true << false << QList<int> { 1 };
    QTest::newRow("pattern whole, ending in a comment")
        << "W==\"(?x)smith\\ j # initial\"" << false << true << false << QList<int> { 1 };
    QTest::newRow("pattern whole, ending in quoted text")
        << "W==\"\\Qsmith j\"" << false << true << false << QList<int> { 1 };
}

void tst_SearchEngine::finds()
{
    QFETCH(QString, command);
    QFETCH(bool, word);
    QFETCH(bool, pattern);
    QFETCH(bool, caseSensitive);
    QFETCH(QList<int>, rows);
    DataModel model;
    QVERIFY(open(model, "finds.ref"));
    int error = 0;
    const int n = run(model, command, word, pattern,
        caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive, false, &error);
    // A refused command returns -1 and sets an error. Checked first, the code names the reason
    // before the count fails.
    QCOMPARE(error, 0);
    QCOMPARE(n, rows.size());
    QCOMPARE(found(model), rows);
    // The engine's count and the number of marks in the model are kept apart and must agree.
    QCOMPARE(model.foundNumber(), n);
}

void tst_SearchEngine::highlightPattern()
{
    DataModel model;
    QVERIFY(open(model, "pattern.ref"));
    SearchEngine engine(&model);
    engine.setParameters(false, Qt::CaseInsensitive, false, false);
    // The blanks around the value belong neither to the find nor to the pattern for the
    // highlighter.
    QCOMPARE(engine.execSearch(QStringLiteral(" smith "), false), 4);
    QCOMPARE(engine.highlighterPattern(), QStringLiteral("smith"));
    // A command that names an item gives no pattern to highlight, and neither does the negated one
    // after it.
    engine.execSearch(QStringLiteral("W:smith"), false);
    QVERIFY(engine.highlighterPattern().isEmpty());
    engine.execSearch(QStringLiteral("!:smith"), false);
    QVERIFY(engine.highlighterPattern().isEmpty());
    // A word search marks whole words only, as it found them.
    engine.setParameters(false, Qt::CaseInsensitive, true, false);
    QCOMPARE(engine.execSearch(QStringLiteral("smith"), false), 3);
    const QRegularExpression marked(
        engine.highlighterPattern(), QRegularExpression::UseUnicodePropertiesOption);
    // "blacksmith" takes up 0 to 9 and "smiths" 11 to 16, so the first whole word begins at 18. A
    // bare "smith" would already match at 5.
    QCOMPARE(marked.match(QStringLiteral("blacksmith smiths smith")).capturedStart(), 18);
}

void tst_SearchEngine::everyScript_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("word");
    QTest::addColumn<bool>("pattern");
    QTest::addColumn<QList<int>>("rows");

    // Record 6 holds "Überall", a longer word with the same start, and must not be found.
    QTest::newRow("word, umlaut") << "über" << true << false << QList<int> { 1 };
    // The word ends in an accented letter. If that did not count as a letter, the word would have
    // no boundary after it and record 2 would be missed; "cafés" in record 6 stays out.
    QTest::newRow("word, accent at the end") << "Café" << true << false << QList<int> { 2 };
    QTest::newRow("word, Greek") << "κύτταρο" << true << false << QList<int> { 3 };
    QTest::newRow("word, Cyrillic") << "K:рост" << true << false << QList<int> { 4 };
    QTest::newRow("word, Cyrillic, other case") << "Q:РОСТ" << true << false << QList<int> { 4 };
    // The keyword of record 6 runs on without a break after these two characters, so it is one
    // longer word. The plain find of the next row takes both records.
    QTest::newRow("word, Japanese") << "K:細胞" << true << false << QList<int> { 5 };
    QTest::newRow("plain, Japanese inside a word")
        << "K:細胞" << false << false << QList<int> { 5, 6 };
    // Only record 5 has a journal. A whole match of letters shows that the item holds the name
    // without the "12:1-9" that follows it in the table.
    QTest::newRow("pattern, journal of letters only")
        << "J==\"\\w+\"" << false << true << QList<int> { 5 };
    // Author names in Latin, Greek, Cyrillic and Japanese all consist of word characters, so every
    // record matches from end to end.
    QTest::newRow("pattern, two words")
        << "W==\"\\w+ \\w+\"" << false << true << QList<int> { 1, 2, 3, 4, 5, 6 };
    QTest::newRow("pattern, boundary") << "K:\"\\bрост\\b\"" << false << true << QList<int> { 4 };
    // The title of record 5 holds a full-width 2, which counts as a digit once the classes follow
    // Unicode.
    QTest::newRow("pattern, wide digit") << "Q:\\d" << false << true << QList<int> { 5 };
    // The pattern asks for a text with no word character at all. No record has one, as letters of
    // each script count, so the negation finds all six.
    QTest::newRow("pattern, no word character")
        << "Q!:\"^\\W+$\"" << false << true << QList<int> { 1, 2, 3, 4, 5, 6 };
}

// Word search and pattern classes follow Unicode: words in any script are found whole.
void tst_SearchEngine::everyScript()
{
    QFETCH(QString, command);
    QFETCH(bool, word);
    QFETCH(bool, pattern);
    QFETCH(QList<int>, rows);
    DataModel model;
    QVERIFY(FindFixture::createFile(model, folder->filePath("scripts.ref"), RowsScripts));
    int error = 0;
    const int n = run(model, command, word, pattern, Qt::CaseInsensitive, false, &error);
    QCOMPARE(error, 0);
    QCOMPARE(found(model), rows);
    QCOMPARE(n, rows.size());
}

// Words whose letters carry marks: vowel signs (Hindi, Thai), vowel points (Arabic) and
// accents written apart from their letter.
const QVector<FindFixture::Row> RowsMarks = {
    { "Smith J", QString::fromUtf8("हिन्दी भाषा"), "2001", "a" }, // 1
    { "Smith J", QString::fromUtf8("ภาษาไทย ที่"), "2002", "b" }, // 2
    { "Smith J", QString::fromUtf8("كَتَبَ كتب"), "2003", "c" }, // 3
    { "Smith J", QString::fromUtf8("u\u0308ber cafe\u0301"), "2004", "d" }, // 4
};

void tst_SearchEngine::wordsWithMarks_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QList<int>>("rows");

    QTest::newRow("Hindi") << QString::fromUtf8("T:हिन्दी") << QList<int> { 1 };
    QTest::newRow("Hindi, second word") << QString::fromUtf8("T:भाषा") << QList<int> { 1 };
    // The value lacks the last vowel sign of the word in record 1. The sign belongs to the word,
    // so what is left is only a part of it.
    QTest::newRow("Hindi, part of a word") << QString::fromUtf8("T:हिन्द") << QList<int> {};
    QTest::newRow("Thai") << QString::fromUtf8("T:ที่") << QList<int> { 2 };
    QTest::newRow("Arabic with vowel points") << QString::fromUtf8("T:كَتَبَ") << QList<int> { 3 };
    // Record 3 holds the word in both spellings, with and without points, so this row and the one
    // before both lead to it.
    QTest::newRow("Arabic without") << QString::fromUtf8("T:كتب") << QList<int> { 3 };
    QTest::newRow("accent apart") << QString::fromUtf8("T:u\u0308ber") << QList<int> { 4 };
    // In record 4 a combining accent follows the "e". It continues the word, so there is no word
    // end after "cafe".
    QTest::newRow("letter before an accent apart") << "T:cafe" << QList<int> {};
    // The mark before "ber" is part of the word too, so no word begins there.
    QTest::newRow("after an accent apart") << "T:ber" << QList<int> {};
}

// A word search finds words whose letters carry marks whole, and no word inside them.
void tst_SearchEngine::wordsWithMarks()
{
    QFETCH(QString, command);
    QFETCH(QList<int>, rows);
    DataModel model;
    QVERIFY(FindFixture::createFile(model, folder->filePath("marks.ref"), RowsMarks));
    int error = 0;
    const int n = run(model, command, true, false, Qt::CaseSensitive, false, &error);
    QCOMPARE(error, 0);
    QCOMPARE(found(model), rows);
    QCOMPARE(n, rows.size());
}

// Titles with a unit that is half a character (an item cut inside a pair): record 1 in the
// middle, record 2 at the end; record 3 is whole.
const QVector<FindFixture::Row> RowsLoneSurrogate = {
    { "Smith J", QStringLiteral("cell ") + QChar(0xD800) + QStringLiteral(" growth"), "2001", "a" },
    { "Smith J", QStringLiteral("growth of ") + QChar(0xD840), "2002", "b" },
    { "Smith J", QStringLiteral("cell growth"), "2003", "c" },
};

void tst_SearchEngine::loneSurrogate_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("word");
    QTest::addColumn<bool>("pattern");
    QTest::addColumn<QList<int>>("rows");

    // QRegularExpression finds no match in text that is not valid UTF-16. Given to it as stored,
    // the titles of records 1 and 2 would be missed, although the word is plainly there.
    QTest::newRow("word") << "T:growth" << true << false << QList<int> { 1, 2, 3 };
    QTest::newRow("word, all items") << "growth" << true << false << QList<int> { 1, 2, 3 };
    QTest::newRow("pattern") << "T:\"\\w+th\"" << false << true << QList<int> { 1, 2, 3 };
    // Only record 2 begins with "growth"; in the other two the word comes later.
    QTest::newRow("pattern, begins") << "T=gr" << false << true << QList<int> { 2 };
    // The dot has to take the half character as exactly one character. Record 3 has a single blank
    // in that place and does not match.
    QTest::newRow("pattern, whole") << "T==\"cell . growth\"" << false << true << QList<int> { 1 };
    // The negated form shows a silent failure from the other side: a record whose match broke off
    // would turn up here as one without the word.
    QTest::newRow("pattern, contains not") << "T!:growth" << false << true << QList<int> {};
    QTest::newRow("pattern, all items, not") << "!:growth" << false << true << QList<int> {};
}

// A unit that is half a character hides no other text from word search and patterns.
void tst_SearchEngine::loneSurrogate()
{
    QFETCH(QString, command);
    QFETCH(bool, word);
    QFETCH(bool, pattern);
    QFETCH(QList<int>, rows);
    DataModel model;
    QVERIFY(FindFixture::createFile(model, folder->filePath("lone.ref"), RowsLoneSurrogate));
    int error = 0;
    const int n = run(model, command, word, pattern, Qt::CaseSensitive, false, &error);
    QCOMPARE(error, 0);
    QCOMPARE(found(model), rows);
    QCOMPARE(n, rows.size());
}

// A pattern replace changes what it matched and keeps a half character elsewhere as it was.
void tst_SearchEngine::replaceKeepsLoneSurrogate()
{
    DataModel model;
    QVERIFY(FindFixture::createFile(model, folder->filePath("lone.ref"), RowsLoneSurrogate));
    const QString command = QStringLiteral("T:\"gr(ow)th\"");
    const int n = run(model, command, false, true, Qt::CaseSensitive);
    QCOMPARE(n, 3);
    // The replace runs over the stored result, so the find has to be stored before it.
    model.setFindResult(n, command, QString());
    SearchEngine engine(&model);
    engine.setParameters(false, Qt::CaseSensitive, false, true);
    // Item 2 is the title. The replace takes the bare pattern, without the item letter and the
    // quotes that the find command needs.
    QCOMPARE(engine.execReplace(2, QStringLiteral("gr(ow)th"), QStringLiteral("<\\1>"), false), 3);
    QVERIFY(engine.replaceReport().clean());
    // Only "growth" turns into "<ow>", the text of group 1. The half characters stay where they
    // were, in the middle of title 1 and at the end of title 2.
    const QStringList expected
        = { QStringLiteral("cell ") + QChar(0xD800) + QStringLiteral(" <ow>"),
              QStringLiteral("<ow> of ") + QChar(0xD840), QStringLiteral("cell <ow>") };
    model.invalidate();
    for (int i = 1; i <= 3; ++i) {
        tagDataItems record;
        model.clearItems(&record, PlainAccess);
        QCOMPARE(model.getRecord(i, &record), 0);
        QCOMPARE(record.item[2], expected.at(i - 1));
    }
}

void tst_SearchEngine::emptyValue_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("pattern");
    QTest::addColumn<int>("count");

    // Editors (E) are derived and absent in every record; the year of record 4 is empty.
    const int all = RowsSearchengine.size();
    // Every text begins with the empty text and contains it, so "=" and ":" find all six records
    // and their negations none. The same must hold for an item that a record does not have.
    for (const char* item : { "E", "W", "Y", "All" }) {
        QTest::addRow("%s=", item) << QString::fromLatin1(item) + "=" << false << all;
        QTest::addRow("%s!=", item) << QString::fromLatin1(item) + "!=" << false << 0;
        QTest::addRow("%s:", item) << QString::fromLatin1(item) + ":" << false << all;
        QTest::addRow("%s!:", item) << QString::fromLatin1(item) + "!:" << false << 0;
        QTest::addRow("%s=, pattern", item) << QString::fromLatin1(item) + "=" << true << all;
    }
    // As a pattern, "!=" means "not matched whole": only empty texts are matched whole by the
    // empty pattern, absent ones as empty ones.
    QTest::newRow("E!=, pattern") << "E!=" << true << 0;
    // Record 4 has the empty year, which the empty pattern matches whole. The other five years are
    // longer than the match, which gives 6 - 1 = 5.
    QTest::newRow("Y!=, pattern") << "Y!=" << true << all - 1;
}

// "=" and "!=" with an empty value answer the same for an empty and an absent item.
void tst_SearchEngine::emptyValue()
{
    QFETCH(QString, command);
    QFETCH(bool, pattern);
    QFETCH(int, count);
    DataModel model;
    QVERIFY(open(model, "empty-value.ref"));
    int error = 0;
    const int n = run(model, command, false, pattern, Qt::CaseInsensitive, false, &error);
    QCOMPARE(error, 0);
    QCOMPARE(n, count);
}

void tst_SearchEngine::tooManyConditions()
{
    DataModel model;
    QVERIFY(open(model, "conditions.ref"));
    SearchEngine engine(&model);
    int reported = 0;
    QString detail;
    // The detail is kept along with the code, since the message for the user is made from both.
    engine.onError = [&](int code, const QString& text) {
        reported = code;
        detail = text;
    };
    engine.setParameters(false, Qt::CaseInsensitive, false, false);
    // Together with the last condition this is exactly the greatest number allowed. No author
    // contains an "x", so the three records can only come from that last condition, which must
    // have been tested.
    const QString longest = QStringLiteral("W:x OR ").repeated(SearchTree::MaxConditions - 1)
        + QStringLiteral("W:Smith");
    QCOMPARE(engine.execSearch(longest, false), 3);
    QCOMPARE(reported, 0);

    // Two conditions more than allowed. The detail has to give the full count, so the command is
    // counted to its end and not just up to the limit.
    const QString tooLong = longest + QStringLiteral(" AND W:y OR W:z");
    QCOMPARE(engine.execSearch(tooLong, false), -1);
    QCOMPARE(reported, int(SearchTree::TooLong));
    QCOMPARE(detail, QString::number(SearchTree::MaxConditions + 2));
    // The message must tell both the number used and the number allowed.
    const QString message = Search::commandErrorText(reported, detail);
    QVERIFY2(message.contains(QStringLiteral("too long")), qPrintable(message));
    QVERIFY2(message.contains(QString::number(SearchTree::MaxConditions + 2)), qPrintable(message));
    QVERIFY2(message.contains(QString::number(SearchTree::MaxConditions)), qPrintable(message));
}

void tst_SearchEngine::refusedBeforeAnyRecord_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("word");
    QTest::addColumn<bool>("pattern");
    QTest::addColumn<bool>("single");
    QTest::addColumn<int>("error");

    QTest::newRow("word with ordering") << "Y>2000" << true << false << false << -11;
    // The first condition alone would be fine. One ordering comparison later on is enough to
    // refuse the whole command.
    QTest::newRow("pattern with ordering") << "W:x OR Y<=2000" << false << true << false << -11;
    // With single set, a command may hold no connector.
    QTest::newRow("not single") << "W:a OR W:b" << false << false << true << -5;
    QTest::newRow("parse error") << "A:(x)" << false << false << false << -12;
    QTest::newRow("invalid pattern") << "W:\"(abc\"" << false << true << false << -13;
    // The value of a word search becomes part of a pattern as well, so an open bracket is refused
    // here just as in pattern mode.
    QTest::newRow("invalid word pattern") << "W:\"ab[\"" << true << false << false << -13;
}

void tst_SearchEngine::refusedBeforeAnyRecord()
{
    QFETCH(QString, command);
    QFETCH(bool, word);
    QFETCH(bool, pattern);
    QFETCH(bool, single);
    QFETCH(int, error);
    DataModel model;
    QVERIFY(open(model, "refused.ref"));
    // Marks of an earlier find in the slot being made stay until a run really starts.
    model.prepareFind();
    model.setFound(model.physicalNumber(2));
    SearchEngine engine(&model);
    int reported = 0;
    bool progressed = false;
    engine.onError = [&reported](int code, const QString&) { reported = code; };
    engine.onProgress = [&progressed](int) { progressed = true; };
    engine.setParameters(false, Qt::CaseInsensitive, word, pattern);
    QCOMPARE(engine.execSearch(command, single), -1);
    QCOMPARE(reported, error);
    QCOMPARE(engine.lastError(), error);
    // No progress was reported, so the command was refused before the pass over the records began.
    QVERIFY(!progressed);
    // The mark set by hand is still counted: a refused command does not clear the result being
    // made.
    QCOMPARE(model.foundNumber(), 1);
}

void tst_SearchEngine::emptyFile()
{
    DataModel model;
    QVERIFY(FindFixture::createFile(model, folder->filePath("empty.ref"), {}));
    SearchEngine engine(&model);
    QList<int> progress;
    engine.onProgress = [&progress](int value) { progress << value; };
    engine.setParameters(false, Qt::CaseInsensitive, false, false);
    // A file without records is no error: the result is 0, not -1.
    QCOMPARE(engine.execSearch(QStringLiteral("smith"), false), 0);
    // A single report of 100 lets a progress display finish, although there was no record to
    // count.
    QCOMPARE(progress, QList<int> { 100 });
    // The replace needs a stored find even here, so an empty one is stored first.
    model.setFindResult(0, QString(), QString());
    QCOMPARE(engine.execReplace(1, QStringLiteral("a"), QStringLiteral("b"), false), 0);
}

void tst_SearchEngine::narrowing()
{
    DataModel model;
    QVERIFY(open(model, "narrow.ref"));
    // Nothing shown yet: no record is tested.
    QCOMPARE(run(model, QStringLiteral("smith"), false, false, Qt::CaseInsensitive, true), 0);

    const int n = run(model, QStringLiteral("W:smith"));
    QCOMPARE(n, 3);
    // Stored, this find becomes the one that the next run narrows.
    model.setFindResult(n, QStringLiteral("W:smith"), QString());
    const int narrowed
        = run(model, QStringLiteral("Y<2002"), false, false, Qt::CaseInsensitive, true);
    // In the whole file the years of 1, 2, 4 and 5 lie below "2002". Within the earlier result 1,
    // 2, 3 only 1 and 2 are left.
    QCOMPARE(narrowed, 2);
    model.setFindResult(narrowed, QStringLiteral("#1 AND (Y<2002)"), QString());
    QCOMPARE(FindFixture::marked(model), (QList<int> { 1, 2 }));
}

// A find that is not stored leaves no mark that the next stored find would count.
void tst_SearchEngine::unstoredFindDoesNotLeak()
{
    DataModel model;
    QVERIFY(open(model, "leak.ref"));
    QCOMPARE(run(model, QStringLiteral("smith")), 4);
    // The find before it marked four records and was not stored, so this one uses the same place.
    // Leftover marks would make the model count four records instead of one.
    const int n = run(model, QStringLiteral("W:Brown"));
    QCOMPARE(n, 1);
    QCOMPARE(model.foundNumber(), 1);
    model.setFindResult(n, QStringLiteral("W:Brown"), QString());
    QCOMPARE(FindFixture::marked(model), QList<int> { 4 });
    // A combination starts clean as well.
    QCOMPARE(run(model, QStringLiteral("cell")), 3);
    // Drops the three marks of the find for "cell", which was not stored.
    model.prepareFind();
    // Result 1 combined with itself is its one record, number 4. Marks left over from records 1, 5
    // and 6 would raise the count.
    QCOMPARE(model.combineFind(1, 1, 0), 1);
}

void tst_SearchEngine::runawayPatternEnds()
{
    DataModel model;
    QVector<FindFixture::Row> rows;
    // The final "b" keeps "(a+)+$" from matching, but only after the many ways of dividing 40
    // letters among the repeats have been tried. Their number doubles with each further letter, so
    // without a limit the match would not end in useful time.
    const QString text = QString(40, u'a') + u'b';
    for (int i = 0; i < 100; ++i)
        rows.append({ text, text, "2000", text });
    QVERIFY(FindFixture::createFile(model, folder->filePath("runaway.ref"), rows));
    QElapsedTimer timer;
    timer.start();
    // Without pattern mode the same characters are looked for as plain text, which no record
    // holds.
    QCOMPARE(run(model, QStringLiteral(":\"(a+)+$\"")), 0);
    QCOMPARE(run(model, QStringLiteral(":\"(a+)+$\""), false, true), 0);
    // A pattern may not lift the limit itself.
    QVERIFY(
        !SearchEngine::compilePattern(QStringLiteral("(*LIMIT_MATCH=99999999)a"), Qt::CaseSensitive)
             .isValid());
    // Nor behind other settings at the start, where the last limit would count.
    for (const char* lifted : { "(*UCP)(*LIMIT_MATCH=99999999)a",
             "(*UTF)(*UCP)(*LIMIT_DEPTH=99999999)a", "(*CRLF)(*LIMIT_HEAP=99999999)a" })
        QVERIFY(!SearchEngine::compilePattern(QString::fromLatin1(lifted), Qt::CaseSensitive)
                     .isValid());
    // The refusal is aimed at the limits: start settings that leave these alone remain allowed.
    QVERIFY(SearchEngine::compilePattern(QStringLiteral("(*UCP)(*CRLF)a"), Qt::CaseSensitive)
                .isValid());
    // Here the two alternatives overlap, since "aa" can also be read as twice "a". That gives as
    // many ways to try as the nested repeat does.
    QCOMPARE(run(model, QStringLiteral("W:\"(a|aa)+$\""), false, true), 0);
    // The CTest time-out is the real guard; this only helps to read a failure.
    qInfo("runaway patterns over 100 records: %lld ms", timer.elapsed());
}

// Records on which a pattern ran into the step limit are counted: the find could not
// search them to the end, and the pattern counted there as no match.
void tst_SearchEngine::findCountsUnfinished_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("word");
    QTest::addColumn<bool>("pattern");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<int>("unfinished");

    // Asks for four words in this order. The first title has them all; in the long titles the last
    // one is missing, so every combination of places for the first three is tried until the limit
    // ends it. This happens in records 2 and 3, hence the 2 below.
    const QString words = QStringLiteral("^.*\\bthe\\b.*\\bof\\b.*\\bin\\b.*\\band\\b.*$");
    QTest::newRow("four words, long titles")
        << QStringLiteral("T:\"%1\"").arg(words) << false << true << QList<int> { 1 } << 2;
    // Only record 4 has the row of letters that drives the nested repeat into the limit. It counts
    // as unfinished and not as found.
    QTest::newRow("nested repeat") << "T:\"^(a+)+$\"" << false << true << QList<int> {} << 1;
    QTest::newRow("nested repeat, all items")
        << ":\"^(a+)+$\"" << false << true << QList<int> {} << 1;
    // Unfinished counts as "no match", and the negation turns that into a hit. Record 4 is
    // therefore in the result and in the count as well.
    QTest::newRow("nested repeat, not included")
        << "T!:\"^(a+)+$\"" << false << true << QList<int> { 1, 2, 3, 4, 5 } << 1;
    // Record 4 is found through its author although the pattern broke off on it, and it is still
    // counted as unfinished.
    QTest::newRow("nested repeat or an author")
        << "T:\"^(a+)+$\" OR W:Adams" << false << true << QList<int> { 4 } << 1;
    // The first condition fails on every record, so the pattern after AND is not run and nothing
    // can be left unfinished.
    QTest::newRow("nested repeat after a false condition")
        << "W:Nobody AND T:\"^(a+)+$\"" << false << true << QList<int> {} << 0;
    QTest::newRow("ordinary pattern")
        << "T:\"yeast|mice\"" << false << true << QList<int> { 1 } << 0;
    QTest::newRow("ordinary word") << "T:yeast" << true << false << QList<int> { 1 } << 0;
    QTest::newRow("plain text") << "aaaa" << false << false << QList<int> { 4 } << 0;
}

void tst_SearchEngine::findCountsUnfinished()
{
    QFETCH(QString, command);
    QFETCH(bool, word);
    QFETCH(bool, pattern);
    QFETCH(QList<int>, rows);
    QFETCH(int, unfinished);
    // Long titles that hold three of the four words many times, and never the fourth.
    QString longTitle;
    // Each piece adds "the", "of" and "in" once more and never "and": sixty places for each of the
    // three words.
    for (int k = 0; k < 60; ++k)
        longTitle += QStringLiteral("the study of growth in cells ");
    DataModel model;
    QVERIFY(FindFixture::createFile(model, folder->filePath("unfinished.ref"),
        { { "Smith J", "the study of cells in yeast and mice", "2001", "k1" },
            { "Brown K", longTitle, "2002", "k2" }, { "Jones A", longTitle + "x", "2003", "k3" },
            { "Adams P", QString(40, u'a') + u'b', "2004", "k4" },
            { "Zhou L", "Cancer cells", "2005", "k5" } }));
    SearchEngine engine(&model);
    engine.setParameters(false, Qt::CaseInsensitive, word, pattern);
    model.prepareFind();
    const int n = engine.execSearch(command, false);
    QCOMPARE(engine.lastError(), 0);
    QCOMPARE(found(model), rows);
    // Unfinished records are no part of the returned number, which still equals the number of
    // marks.
    QCOMPARE(n, rows.size());
    QCOMPARE(engine.unfinishedRecords(), unfinished);
    // The next find starts its count again.
    model.prepareFind();
    engine.setParameters(false, Qt::CaseInsensitive, false, false);
    QCOMPARE(engine.execSearch(QStringLiteral("W:Zhou"), false), 1);
    QCOMPARE(engine.unfinishedRecords(), 0);
}

void tst_SearchEngine::progressAndBusy()
{
    DataModel model;
    QVector<FindFixture::Row> rows(25, FindFixture::Row { "Smith J", "t", "2000", "k" });
    QVERIFY(FindFixture::createFile(model, folder->filePath("progress.ref"), rows));
    SearchEngine engine(&model);
    QList<int> progress;
    QList<bool> busy;
    engine.onProgress = [&progress](int value) { progress << value; };
    engine.onBusy = [&busy](bool on) { busy << on; };
    engine.setParameters(false, Qt::CaseInsensitive, false, false);
    QCOMPARE(engine.execSearch(QStringLiteral("smith"), false), 25);
    // Progress comes after every tenth record and at the end: 10 of 25 is 40, 20 of 25 is 80, then
    // 100.
    QCOMPARE(progress, (QList<int> { 40, 80, 100 }));
    // Busy is switched on once and off once for a run. The refused command below never switches it
    // on, so nothing is left to switch off.
    QCOMPARE(busy, (QList<bool> { true, false }));
    busy.clear();
    QCOMPARE(engine.execSearch(QStringLiteral("(x"), false), -1);
    QVERIFY(busy.isEmpty());
}

void tst_SearchEngine::plainReplaceIsCaseSensitive()
{
    DataModel model;
    QVERIFY(open(model, "case.ref"));
    const int n = run(model, QStringLiteral("W:smith"));
    model.setFindResult(n, QStringLiteral("W:smith"), QString());
    const QByteArray before = fileBytes("case.ref");
    SearchEngine engine(&model);
    engine.setParameters(false, Qt::CaseInsensitive, false, false);
    // The find ignored case and has three records, and the engine is set to ignore case as well.
    // Even so the plain replace looks for "smith" as written, and no author has it in small
    // letters.
    QCOMPARE(engine.execReplace(1, QStringLiteral("smith"), QStringLiteral("X"), false), 0);
    // Finding nothing to replace is not trouble to report.
    QVERIFY(engine.replaceReport().clean());
    QCOMPARE(fileBytes("case.ref"), before);
}

void tst_SearchEngine::replaceWritesOnlyChangedRecords()
{
    DataModel model;
    QVERIFY(open(model, "changed.ref"));
    const int n = run(model, QStringLiteral("smith"));
    QCOMPARE(n, 4);
    model.setFindResult(n, QStringLiteral("smith"), QString());
    const QByteArray before = fileBytes("changed.ref");
    SearchEngine engine(&model);
    engine.setParameters(false, Qt::CaseSensitive, false, false);
    // Record 4 is found (its title) but its authors hold no match.
    QCOMPARE(engine.execReplace(1, QStringLiteral("Smith"), QStringLiteral("Smyth"), false), 3);
    const QByteArray after = fileBytes("changed.ref");
    // The changed records are written back into their own slots, so the file does not grow.
    QCOMPARE(after.size(), before.size());
    // Record 4 is in the stored find but has no match in its authors, so its slot must be the same
    // byte for byte.
    QCOMPARE(slot(after, model.physicalNumber(4)), slot(before, model.physicalNumber(4)));
    // The counter-check: a record that did change differs, so the slots compared are the right
    // ones.
    QVERIFY(slot(after, model.physicalNumber(3)) != slot(before, model.physicalNumber(3)));
    tagDataItems record;
    model.clearItems(&record, PlainAccess);
    QCOMPARE(model.getRecord(4, &record), 0);
    QCOMPARE(record.item[1], QStringLiteral("Brown K"));
    QCOMPARE(model.getRecord(3, &record), 0);
    QCOMPARE(record.item[1], QStringLiteral("Jones A\nSmyth J"));
    QCOMPARE(model.getRecord(2, &record), 0);
    QCOMPARE(record.item[1], QStringLiteral("Smythson K"));
}

void tst_SearchEngine::replaceKeepsIndex()
{
    DataModel model;
    QVERIFY(open(model, "index.ref"));
    QVERIFY(model.indexReady());
    int n = run(model, QStringLiteral("K:cancer"));
    QCOMPARE(n, 3);
    model.setFindResult(n, QStringLiteral("K:cancer"), QString());
    SearchEngine engine(&model);
    engine.setParameters(false, Qt::CaseSensitive, false, false);
    // The find ignored case and took 1, 3 and 6. The replace respects it, and record 6 has
    // "Cancer" with a capital, so two are changed.
    QCOMPARE(engine.execReplace(5, QStringLiteral("cancer"), QStringLiteral("neoplasm"), false), 2);
    n = run(model, QStringLiteral("W:Smith"));
    model.setFindResult(n, QStringLiteral("W:Smith"), QString());
    // Records 1 and 3 hold "Smith J". "Smithson K", found as well, does not contain it.
    QCOMPARE(
        engine.execReplace(1, QStringLiteral("Smith J"), QStringLiteral("Smith JK"), false), 2);
    const QStringList kept = FindFixture::indexDump(model);
    QVERIFY(!kept.isEmpty());
    // Both replaces changed indexed texts. The index as it was kept along the way must equal one
    // built anew from the records.
    QCOMPARE(kept, FindFixture::rebuiltIndex(model));
}

void tst_SearchEngine::replacePatterns()
{
    DataModel model;
    QVERIFY(open(model, "patterns.ref"));
    int n = run(model, QStringLiteral("W:smith"));
    model.setFindResult(n, QStringLiteral("W:smith"), QString());
    SearchEngine engine(&model);
    engine.setParameters(false, Qt::CaseSensitive, false, true);
    // The groups change places: "Smith J" becomes "J. Smith". "$" stands for the end of the item,
    // so in record 3 only the last author is turned round and "Jones A" stays.
    QCOMPARE(
        engine.execReplace(1, QStringLiteral("(\\w+) (\\w)$"), QStringLiteral("\\2. \\1"), false),
        3);
    tagDataItems record;
    model.clearItems(&record, PlainAccess);
    QCOMPARE(model.getRecord(1, &record), 0);
    QCOMPARE(record.item[1], QStringLiteral("J. Smith"));
    QCOMPARE(model.getRecord(3, &record), 0);
    QCOMPARE(record.item[1], QStringLiteral("Jones A\nJ. Smith"));

    // Word replacement leaves longer words alone; an empty replacement deletes.
    n = run(model, QStringLiteral("Q:growth"));
    model.setFindResult(n, QStringLiteral("Q:growth"), QString());
    // A word replace follows the case option, unlike the plain one: "growth" also takes "Growth"
    // in record 3.
    engine.setParameters(false, Qt::CaseInsensitive, true, false);
    QCOMPARE(engine.execReplace(2, QStringLiteral("growth"), QString(), false), 2);
    QCOMPARE(model.getRecord(1, &record), 0);
    // Only the word itself is taken out, so both blanks around it remain.
    QCOMPARE(record.item[2], QStringLiteral("Cell  in yeast"));
    QCOMPARE(model.getRecord(3, &record), 0);
    QCOMPARE(record.item[2], QStringLiteral(" factors"));
}

void tst_SearchEngine::replaceRefusesTooLong()
{
    DataModel model;
    QVERIFY(open(model, "long.ref"));
    // The years 2001, 2003 and 2010 contain "20".
    const int n = run(model, QStringLiteral("Y:20"));
    QCOMPARE(n, 3);
    model.setFindResult(n, QStringLiteral("Y:20"), QString());
    const QByteArray before = fileBytes("long.ref");
    SearchEngine engine(&model);
    engine.setParameters(false, Qt::CaseSensitive, false, false);
    // Thirty digits put in for two make a year of 32 characters, more than the item takes. Each of
    // the three records is left as it was and counted, and the text is not cut to fit.
    QCOMPARE(engine.execReplace(4, QStringLiteral("20"), QString(30, u'9'), false), 0);
    QCOMPARE(engine.replaceReport().tooLong, 3);
    QCOMPARE(fileBytes("long.ref"), before);
}

// The store ends an item at a NUL: a replacement holding one would cut the text there, so
// the record is left unchanged and reported as not fitting.
void tst_SearchEngine::replaceRefusesNul()
{
    DataModel model;
    QVERIFY(open(model, "nul.ref"));
    const int n = run(model, QStringLiteral("T:Tumour"));
    QCOMPARE(n, 1);
    model.setFindResult(n, QStringLiteral("T:Tumour"), QString());
    const QByteArray before = fileBytes("nul.ref");
    SearchEngine engine(&model);
    engine.setParameters(false, Qt::CaseSensitive, false, false);
    const QString replacement = QStringLiteral("Tu") + QChar(0) + QStringLiteral("mor");
    QCOMPARE(engine.execReplace(2, QStringLiteral("Tumour"), replacement, false), 0);
    // The new title has as many units as the old one, so it is the NUL and not the length that is
    // refused, under the same count.
    QCOMPARE(engine.replaceReport().tooLong, 1);
    QCOMPARE(engine.replaceReport().written, 0);
    QCOMPARE(fileBytes("nul.ref"), before);
}

// A pattern that runs into the step limit after its first match would replace only part of
// the item: the record is left unchanged and reported.
void tst_SearchEngine::replaceLeavesUnfinishedPattern()
{
    // The first "x" matches at once. The row of letters after it, with no "b" to follow, then
    // drives the second alternative into the step limit before the last "x" is reached.
    const QString title = QStringLiteral("x ") + QString(40, u'a') + QStringLiteral(" x");
    DataModel model;
    QVERIFY(FindFixture::createFile(
        model, folder->filePath("unfinished.ref"), { { "Smith J", title, "2001", "a" } }));
    const QString command = QStringLiteral("T:\"x|(a+)+b\"");
    const int n = run(model, command, false, true, Qt::CaseSensitive);
    // A find is content with the first match, so the record is found. Only the replace has to go
    // on to the end of the text.
    QCOMPARE(n, 1);
    model.setFindResult(n, command, QString());
    const QByteArray before = fileBytes("unfinished.ref");
    SearchEngine engine(&model);
    engine.setParameters(false, Qt::CaseSensitive, false, true);
    // The first "x" could have been replaced, but half a replacement is not written: the count is
    // 0 and the file stays as it was.
    QCOMPARE(engine.execReplace(2, QStringLiteral("x|(a+)+b"), QStringLiteral("y"), false), 0);
    QCOMPARE(engine.replaceReport().unfinished, 1);
    QVERIFY(!engine.replaceReport().clean());
    QCOMPARE(fileBytes("unfinished.ref"), before);
}

void tst_SearchEngine::replaceKeepsEveryCharacter_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("margin"); // result length less what the item keeps

    // The store keeps one unit less than its item length: that unit ends the text.
    const QList<int> lengths = maxItemLengths();
    // Four items of different kinds, each with a text that holds one capital X. The test puts a
    // filler in its place to bring the item to the wanted length.
    const struct {
        int item;
        const char* text;
    } items[] = { { 4, "1999 (epub X)" }, { 12, "PMID X" }, { 2, "Title X" }, { 5, "cancer; X" } };
    for (const auto& entry : items) {
        // One unit under the limit, exactly at it and one over: the first two must be written
        // whole, the third not at all.
        for (const int margin : { -1, 0, 1 }) {
            QTest::addRow("item %d, %s", entry.item,
                margin < 0        ? "one under"
                    : margin == 0 ? "at the limit"
                                  : "one over")
                << entry.item << QString::fromUtf8(entry.text) << margin;
        }
    }
    // Item 12 is used above, and value() gives 0 without complaint for an index past the end. This
    // check makes a list that is too short fail openly.
    QVERIFY(lengths.size() > 12);
}

// A replaced text is written whole when it fits what the store keeps, else not at all.
void tst_SearchEngine::replaceKeepsEveryCharacter()
{
    QFETCH(int, item);
    QFETCH(QString, text);
    QFETCH(int, margin);
    DataModel model;
    QVERIFY(open(model, "limits.ref"));
    tagDataItems record;
    model.clearItems(&record, PlainAccess);
    QCOMPARE(model.getRecord(2, &record), 0);
    record.item[item] = text;
    // One bit for each item number marks what has changed: item 4 gives 16.
    record.modifiedItems = 1 << item;
    QVERIFY(model.putRecord(2, &record) >= 0);

    // No other record holds a capital X; the year shows only four characters to a find.
    const QString command = QStringLiteral(":X");
    const int n = run(model, command, false, false, Qt::CaseSensitive);
    QCOMPARE(n, 1);
    model.setFindResult(n, command, QString());
    // The length given for an item includes the unit that ends the text, so one less is left for
    // characters.
    const int keeps = maxItemLengths().value(item) - 1;
    // The length the whole text is to reach. The X goes, the rest of the text stays, the last
    // character takes two units and nines fill the gap: for "Title X" and a size of 20 that is 20
    // - 6 - 2 = 12 nines, and 6 + 12 + 2 makes 20 again.
    const int size = keeps + margin;
    // A character outside the 16-bit range ends the replacement, so a cut would split it.
    const QString replacement
        = QString(size - (text.size() - 1) - 2, u'9') + QString::fromUtf8("𝄞");
    QString expected = text;
    expected.replace(QLatin1Char('X'), replacement);
    // Makes sure that the test's own arithmetic meets the limit exactly; an error there would move
    // the cases off it.
    QCOMPARE(expected.size(), size);

    SearchEngine engine(&model);
    engine.setParameters(false, Qt::CaseSensitive, false, false);
    const bool fits = margin <= 0;
    QCOMPARE(engine.execReplace(item, QStringLiteral("X"), replacement, false), fits ? 1 : 0);
    QCOMPARE(engine.replaceReport().tooLong, fits ? 0 : 1);
    QCOMPARE(engine.replaceReport().written, fits ? 1 : 0);

    model.invalidate();
    model.clearItems(&record, PlainAccess);
    QCOMPARE(model.getRecord(2, &record), 0);
    // One unit too many leaves the old text in place, X included, and not a shortened new one.
    QCOMPARE(record.item[item], fits ? expected : text);
}

void tst_SearchEngine::replaceSelectedOnly()
{
    DataModel model;
    QVERIFY(open(model, "selected.ref"));
    const int n = run(model, QStringLiteral("W:Smith"));
    model.setFindResult(n, QStringLiteral("W:Smith"), QString());
    // The find holds 1, 2 and 3, the selection 3 and 4. A replace limited to selected records
    // works on what is in both, which is record 3 alone.
    model.select(3);
    model.select(4);
    SearchEngine engine(&model);
    engine.setParameters(false, Qt::CaseSensitive, false, false);
    QCOMPARE(engine.execReplace(1, QStringLiteral("Smith"), QStringLiteral("Smyth"), true), 1);
    tagDataItems record;
    model.clearItems(&record, PlainAccess);
    // Record 1 was found but not selected, so it keeps its author.
    QCOMPARE(model.getRecord(1, &record), 0);
    QCOMPARE(record.item[1], QStringLiteral("Smith J"));
    QCOMPARE(model.getRecord(3, &record), 0);
    QCOMPARE(record.item[1], QStringLiteral("Jones A\nSmyth J"));
}

void tst_SearchEngine::replaceReportsRefusedWrites()
{
    {
        // The set has to be created by a model that can write. It is closed again before the
        // second model opens it for reading only.
        DataModel model;
        QVERIFY(open(model, "readonly.ref"));
        model.closeDatabase();
    }
    DataModel model;
    model.setDatabaseFileNames(folder->filePath("readonly.ref"));
    QCOMPARE(model.openDatabase(QIODevice::ReadOnly), 0);
    model.initializeDatabase();
    const int n = run(model, QStringLiteral("W:Smith"));
    QCOMPARE(n, 3);
    model.setFindResult(n, QStringLiteral("W:Smith"), QString());
    const QByteArray before = fileBytes("readonly.ref");
    SearchEngine engine(&model);
    engine.setParameters(false, Qt::CaseSensitive, false, false);
    QCOMPARE(engine.execReplace(1, QStringLiteral("Smith"), QStringLiteral("Smyth"), false), 0);
    // All three records had a text to change and the file took none of them. They are counted as
    // refused, and the return value stays 0.
    QCOMPARE(engine.replaceReport().refused, 3);
    QVERIFY(!engine.replaceReport().clean());
    QCOMPARE(fileBytes("readonly.ref"), before);
}

// Replacing into a set whose index is full: the records are changed, and the report
// says the index is full and how many records lack keys, in the import's words.
void tst_SearchEngine::replaceIntoFullIndex()
{
    // An empty path means that the copy failed, which is checked before the model uses it.
    const QString path = FullIndexSet::copyInto(folder->path());
    QVERIFY(!path.isEmpty());
    DataModel model;
    model.setDatabaseFileNames(path);
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    model.initializeDatabase();
    const int n = run(model, QStringLiteral("K:1aa"));
    // A fair number of hits is needed, so that the count in the report means something.
    QVERIFY(n > 10);
    model.setFindResult(n, QStringLiteral("K:1aa"), QString());
    SearchEngine engine(&model);
    engine.setParameters(false, Qt::CaseSensitive, false, false);
    // The old keyword stays and a new one is added, so each record needs a further index entry for
    // which there is no room. The return value is still n, as the records themselves are changed.
    QCOMPARE(
        engine.execReplace(5, QStringLiteral("1aa"), QStringLiteral("1aa, late1aa"), false), n);
    const ReplaceReport& report = engine.replaceReport();
    QCOMPARE(report.refused, 0);
    QCOMPARE(report.indexFailed, 0);
    // A full index has a count of its own, apart from refused records and from other index
    // failures, which both stay at 0.
    QCOMPARE(report.indexFull, n);
    QVERIFY(!report.clean());
    QVERIFY2(report.storeTrouble.startsWith(
                 QStringLiteral("The index is full: %1 records were stored without all their "
                                "index entries, from record 1 of the data file on.")
                     .arg(n)),
        qPrintable(report.storeTrouble));
    QVERIFY(
        report.storeTrouble.contains(QStringLiteral("Rebuilding the index does not make room")));
}

void tst_SearchEngine::replaceGroupName_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("findText");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("word");
    QTest::addColumn<bool>("pattern");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<int>("notGroup");

    // The stored codes. The rows below show their build: the second letter is the group, R for
    // Review and B for Book, and the first is the language, which a change of group leaves alone.
    const QStringList before = { "EJ", "ER", "ER", "EB", "KR" };
    // "Review" would become "Xeview", which names no group. Records 2, 3 and 5 are reviews, hence
    // the count of 3 and the unchanged codes.
    QTest::newRow("no group name") << "G:R"
                                   << "R"
                                   << "X" << false << false << before << 3;
    // A name counts only in its own spelling: "review" in small letters leads to no group.
    QTest::newRow("other letter case") << "G:Review"
                                       << "Review"
                                       << "review" << false << false << before << 3;
    // The letter of a type is not accepted in place of its name, so the one book stays a book.
    QTest::newRow("type letter") << "G:Book"
                                 << "Book"
                                 << "R" << false << false << before << 1;
    // Three reviews become books and keep their language: ER turns into EB, and KR into KB.
    QTest::newRow("group to group")
        << "G:Review"
        << "Review"
        << "Book" << false << false << QStringList { "EJ", "EB", "EB", "EB", "KB" } << 0;
    // The mark is part of the name of record 5 alone. Taking it out changes the first letter, KR
    // to ER, and leaves the group as it is.
    QTest::newRow("language mark")
        << "G:\"(J)\""
        << "(J)"
        << "" << false << false << QStringList { "EJ", "ER", "ER", "EB", "ER" } << 0;
    QTest::newRow("word") << "G:Review"
                          << "Review"
                          << "Chapter" << true << false
                          << QStringList { "EJ", "EC", "EC", "EB", "KC" } << 0;
    // The pattern asks for one word from start to end. The name of record 5 goes on after "Review"
    // with its language mark, so it is not matched and keeps its code.
    QTest::newRow("pattern, partly no group")
        << "G:\"^Re\\w+$\""
        << "^Re\\w+$"
        << "Letter" << false << true << QStringList { "EJ", "EL", "EL", "EB", "KR" } << 0;
    // A user group is named by its number and a colon: the whole name "Book" is replaced by "2:",
    // which leads to the code E2.
    QTest::newRow("pattern to a user group")
        << "G:Book"
        << "^.*$"
        << "2:" << false << true << QStringList { "EJ", "ER", "ER", "E2", "KR" } << 0;
}

// The group item is replaced by name, as the find compares it: a new name leads to its
// group; a text that names no group leaves the record in its group and is counted.
void tst_SearchEngine::replaceGroupName()
{
    QFETCH(QString, command);
    QFETCH(QString, findText);
    QFETCH(QString, replacement);
    QFETCH(bool, word);
    QFETCH(bool, pattern);
    QFETCH(QStringList, groups);
    QFETCH(int, notGroup);
    const QStringList before = { "EJ", "ER", "ER", "EB", "KR" };
    DataModel model;
    QVERIFY(FindFixture::createFile(model, folder->filePath("groups.ref"),
        QVector<FindFixture::Row>(before.size(), { "Smith J", "Title", "2001", "k" })));
    tagDataItems record;
    for (int row = 1; row <= before.size(); ++row) {
        model.clearItems(&record, PlainAccess);
        QCOMPARE(model.getRecord(row, &record), 0);
        // The fixture makes five equal records, so the codes are written into item 8 afterwards,
        // with its bit set as changed.
        record.item[8] = before.at(row - 1);
        record.modifiedItems = 1 << 8;
        QVERIFY(model.putRecord(row, &record) >= 0);
    }
    // Taken after the codes were written, so a later difference can only come from the replace.
    const QByteArray file = fileBytes("groups.ref");

    const int n = run(model, command, word, pattern, Qt::CaseSensitive);
    QVERIFY(n > 0);
    model.setFindResult(n, command, QString());
    SearchEngine engine(&model);
    engine.setParameters(false, Qt::CaseSensitive, word, pattern);
    // The expected return value is counted from the two lists: for "group to group" the codes
    // differ in rows 2, 3 and 5, which makes 3.
    int changed = 0;
    for (int row = 0; row < before.size(); ++row)
        changed += before.at(row) != groups.at(row) ? 1 : 0;
    QCOMPARE(engine.execReplace(8, findText, replacement, false), changed);
    QCOMPARE(engine.replaceReport().notGroup, notGroup);
    // One text that names no group is enough for the report not to be clean, even where other
    // records were changed.
    QCOMPARE(engine.replaceReport().clean(), notGroup == 0);
    // Where no record changes, not a byte of the file may differ, so a refused name does not lead
    // to a write with other content.
    if (changed == 0)
        QCOMPARE(fileBytes("groups.ref"), file);
    model.invalidate();
    QStringList after;
    for (int row = 1; row <= before.size(); ++row) {
        model.clearItems(&record, PlainAccess);
        QCOMPARE(model.getRecord(row, &record), 0);
        after << record.item[8];
    }
    QCOMPARE(after, groups);
}

VORN_TEST_GUILESS_MAIN(tst_SearchEngine)
#include "tst_searchengine.moc"
