/*
 * Checks that item text holding typed tag-like characters, and item text with real effects, is
 * read the same way by the list, the editor, find, replace, sort, the duplicate check and the key
 * index. Two tables pair stored text with what a user sees; helpers write them into a fresh file,
 * one record per entry, and the tests compare what the model, the search engine or the editor
 * gives back. Expected results name records by their one-based place in a table, while model
 * indexes and arrays count from zero. A search has to run before its marks are read, and before a
 * replace its count is handed to the model as well.
 */
#include "dataedit.h"
#include "datamodel.h"
#include "findfixture.h"
#include "searchengine.h"
#include "testsupport.h"
#include "texttags.h"

#include <QLineEdit>
#include <QtTest>

// Item text read by one reader on every path: a title typed with "<b>" in it shows, finds,
// replaces and sorts as typed; a bold title shows, finds and replaces as its letters.
class tst_TypedTags : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around a test function once for each of its data rows, so
    // rows share no files.
    void init();
    void cleanup();
    void listCells();
    // Qt Test pairs a slot with the slot of the same name ending in _data and runs it once per row
    // added there; renaming one without the other breaks the pair.
    void finds_data();
    void finds();
    void replaces_data();
    void replaces();
    void replacesPlainAsRead_data();
    void replacesPlainAsRead();
    void sortsAsShown();
    void listBoxKeepsTypedTag_data();
    void listBoxKeepsTypedTag();
    void remarkShownUnchangedKeepsStored();
    void twinsAsSeen_data();
    void twinsAsSeen();
    void indexKeysAsSeen();
    void sourcesShowAsTyped();
    void sourcesFind_data();
    void sourcesFind();

private:
    // Fills the model from Titles, so record 1 is Titles[0]. Callers must check the result before
    // they use the model.
    bool open(DataModel& model);
    // The title column of the list.
    static int titleColumn(const DataModel& model);

    // Owned by the fixture: made in init, deleted in cleanup. The models are locals of the test
    // functions, so they are gone before the directory is removed.
    QTemporaryDir* folder = nullptr;
};

namespace
{
// What users typed (or formatted) into ten titles, and how the editor stored them.
struct Title {
    // UTF-8 bytes, as the astral entry needs; convert with QString::fromUtf8, since a Latin-1
    // conversion would split its characters.
    const char* stored;
    const char* shown;
    // What the editor writes back, where it is not the stored text.
    const char* written = nullptr;
};
// The empty italic pair in "<b<i></i>>" parts "<b" from its ">", so the reader shows "<b>" as
// letters instead of turning bold on. Order matters: the data functions below name titles by
// place, so insert new ones at the end and then go through the expected rows, above all those of
// the patterns.
const Title Titles[] = {
    { "The <b<i></i>> element", "The <b> element" }, // 1: typed <b>
    { "a </b<i></i>> b", "a </b> b" }, // 2: typed </b>
    { "Line<br<i></i>>break typed", "Line<br>break typed" }, // 3: typed <br>
    { "The <B<i></i>> upper", "The <B> upper" }, // 4: typed <B>
    { "x <sup<i></i>> y", "x <sup> y" }, // 5: typed <sup>
    { "Real <i>italic</i> text", "Real italic text" }, // 6
    { "Real <b>bold</b> text", "Real bold text" }, // 7
    { "a < b and c > d", "a < b and c > d" }, // 8
    { "x<y>z", "x<y>z" }, // 9
    { "\xF0\x9D\x90\x80 <sub<i></i>> \xF0\x9F\x98\x80", "\xF0\x9D\x90\x80 <sub> \xF0\x9F\x98\x80" },
    { "<B>Upper</B> real", "Upper real", "<b>Upper</b> real" }, // 11: a real tag in upper case
};
// Taken from the array, so the loops follow a new entry by themselves; the row lists in the data
// functions do not.
const int TitleCount = int(sizeof Titles / sizeof Titles[0]);

// Sources as the editor stores them, and the journal the user sees in each.
struct Source {
    // The text as stored, tags and escapes included; the three fields after it are letters as
    // seen, with neither.
    const char* stored;
    const char* journal;
    const char* volume;
    const char* pages;
};
// What stands before the volume is the journal, and the colon parts volume from pages: "Cell
// 4<b<i></i>>5:12" gives "Cell", "4<b>5" and "12". As with the titles, expected rows go by place
// in this table.
const Source Sources[] = {
    { "J <b<i></i>> Chem 265:1-9", "J <b> Chem", "265", "1-9" }, // 1: typed <b>
    { "Acta </b<i></i>> Med 12:3", "Acta </b> Med", "12", "3" }, // 2: typed </b>
    { "Line<br<i></i>>Journal 7:1-2", "Line<br>Journal", "7", "1-2" }, // 3: typed <br>
    { "X <sup<i></i>> 4:5", "X <sup>", "4", "5" }, // 4: typed <sup>
    { "a < b 3:10", "a < b", "3", "10" }, // 5
    { "<i>J Biol</i> 5:6", "J Biol", "5", "6" }, // 6: real italic
    { "\xF0\x9D\x90\x80 J <sub<i></i>> \xF0\x9F\x98\x80 9:1",
        "\xF0\x9D\x90\x80 J <sub> \xF0\x9F\x98\x80", "9", "1" }, // 7: astral
    { "J Chem<br>12:3-9", "J Chem", "12", "3-9" }, // 8: a real line break
    { "Cell 4<b<i></i>>5:12", "Cell", "4<b>5", "12" }, // 9: typed <b> in the volume
};
const int SourceCount = int(sizeof Sources / sizeof Sources[0]);

// Writes one record per source, in table order. The titles are plain "Title 1", "Title 2" and so
// on, so tag-like text can be found in the source alone.
bool openSources(DataModel& model, const QString& path)
{
    QVector<FindFixture::Row> rows;
    for (int i = 0; i < SourceCount; ++i)
        rows.append({ QStringLiteral("Smith J"), QStringLiteral("Title %1").arg(i + 1),
            QStringLiteral("2001"), QStringLiteral("cell"), QString::fromUtf8(Sources[i].stored) });
    return FindFixture::createFile(model, path, rows);
}

// Titles by row.
using ChangedTitles = QMap<int, QString>;

// Lists the one-based numbers of the records hit by a search that find() has just run. The numbers
// come out ascending, and the expected lists must be written in that order to compare equal.
QList<int> marks(DataModel& model)
{
    // The search has not been passed to setFindResult yet, so its hits are looked up under the
    // turn after the current one.
    const int pending = model.findTurn() + 1;
    QList<int> rows;
    for (int i = 1; i <= model.recordNumber(); ++i) {
        if (model.isFound(i, pending))
            rows << i;
    }
    return rows;
}

// Runs a search that ignores case and returns the number of hits. Ignoring case is why looking for
// "<b>" also finds title 4, typed as "<B>".
int find(DataModel& model, const QString& command, bool pattern)
{
    SearchEngine engine(&model);
    engine.setParameters(false, Qt::CaseInsensitive, false, pattern);
    // Comes before the search itself, so that marks() reads the hits of this search.
    model.prepareFind();
    return engine.execSearch(command, false);
}

// What the editor should write for title i, counted from zero, unlike the row of storedTitle,
// which counts from one.
QString writtenTitle(int i)
{
    return QString::fromUtf8(Titles[i].written ? Titles[i].written : Titles[i].stored);
}

// Reads item 2 of a record straight from the file, tags and escapes included.
QString storedTitle(DataModel& model, int row)
{
    tagDataItems record;
    model.clearItems(&record, PlainAccess);
    // Zero means the record was read. The text returned otherwise matches none of the expected
    // titles, so a failed read shows up as a failed comparison.
    if (model.getRecord(row, &record) != 0)
        return QStringLiteral("<unreadable>");
    return record.item[2];
}
} // namespace

// A failed check here makes Qt Test skip the test function, so no test runs without its directory.
void tst_TypedTags::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    QVERIFY(FindFixture::setUp(*folder));
}

void tst_TypedTags::cleanup()
{
    // Destroying the QTemporaryDir removes the directory together with the files the test made in
    // it.
    delete folder;
    folder = nullptr;
}

// Authors, year and keyword are the same in all records, so differences between them come from the
// title. The shared year also lets "Y:2001" select the whole file.
bool tst_TypedTags::open(DataModel& model)
{
    QVector<FindFixture::Row> rows;
    for (int i = 0; i < TitleCount; ++i)
        rows.append({ QStringLiteral("Smith J"), QString::fromUtf8(Titles[i].stored),
            QStringLiteral("2001"), QStringLiteral("cell") });
    return FindFixture::createFile(model, folder->filePath(QStringLiteral("t.ref")), rows);
}

// The column may carry item 2, the title as stored, or item 15; the first that matches wins, and
// -1 means neither is in the list.
int tst_TypedTags::titleColumn(const DataModel& model)
{
    for (int c = 0; c < model.columnCount(); ++c) {
        if (model.getItemID(c) == 2 || model.getItemID(c) == 15)
            return c;
    }
    return -1;
}

// The list and the selected-records review show what the editor shows.
void tst_TypedTags::listCells()
{
    DataModel model;
    QVERIFY(open(model));
    const int column = titleColumn(model);
    QVERIFY(column > 0);
    for (int i = 0; i < TitleCount; ++i) {
        const QString shown = QString::fromUtf8(Titles[i].shown);
        // Model rows count from zero and record numbers from one, hence i here and i + 1 in the
        // calls that read a record.
        QCOMPARE(model.data(model.index(i, column), Qt::DisplayRole).toString(), shown);
        QCOMPARE(shownItemText(storedTitle(model, i + 1)), shown);
        tagDataItems record;
        model.clearItems(&record, PlainAccess);
        QCOMPARE(model.getRecord(i + 1, &record), 0);
        // The same cell built from a record already read, a path apart from data(), which must
        // give the same letters.
        QCOMPARE(model.getItemData(column, &record, i + 1).toString(), shown);
        // The record editor reads the stored text as the same characters.
        DataEdit editor;
        editor.setItemText(record.item[2]);
        QCOMPARE(editor.toPlainText(), shown);
        // Writing back must restore the escape as well: title 1 returns as "The <b<i></i>>
        // element". Title 11 is the exception, its "<B>" coming back as "<b>".
        QCOMPARE(editor.toSimpleHtml(), writtenTitle(i));
    }
}

// Row numbers are places in Titles. A list left empty means that the search must hit nothing,
// though the text may well stand in the stored form.
void tst_TypedTags::finds_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("pattern");
    QTest::addColumn<QList<int>>("rows");
    QTest::newRow("typed <b>, title") << "Q:\"<b>\"" << false << QList<int> { 1, 4 };
    QTest::newRow("typed <b>, derived title") << "T:\"<b>\"" << false << QList<int> { 1, 4 };
    QTest::newRow("typed <b>, all items") << ":\"<b>\"" << false << QList<int> { 1, 4 };
    QTest::newRow("typed </b>") << "T:\"</b>\"" << false << QList<int> { 2 };
    QTest::newRow("typed <br>") << "T:\"<br>\"" << false << QList<int> { 3 };
    QTest::newRow("typed <sup>") << "T:\"<sup>\"" << false << QList<int> { 5 };
    // "i>" occurs in the stored "<i></i>" of several titles but in none as shown, so a hit would
    // mean that stored text was searched.
    QTest::newRow("no escape is seen") << "T:\"i>\"" << false << QList<int> {};
    QTest::newRow("no tags are seen") << ":\"><\"" << false << QList<int> {};
    // The stored text has "<b>" between "Real " and "bold"; the match works across it because the
    // tag is not seen.
    QTest::newRow("bold letters") << "T:\"real bold\"" << false << QList<int> { 7 };
    QTest::newRow("less than") << "T:\"a < b\"" << false << QList<int> { 8 };
    QTest::newRow("astral") << "T:\"<sub> \xF0\x9F\x98\x80\"" << false << QList<int> { 10 };
    // Title 8 matches from its "<" to its ">", that is "< b and c >". Titles 6, 7 and 11 stay out,
    // as their tags are real and so not part of the text.
    QTest::newRow("pattern, tag-like text")
        << "T:\"<[^>]*>\"" << true << QList<int> { 1, 2, 3, 4, 5, 8, 9, 10 };
    QTest::newRow("pattern, all items, no escape")
        << ":\"<i></i>\"" << true << QList<int> {};
    QTest::newRow("pattern, whole title") << "T==\"real bold text\"" << true << QList<int> { 7 };
    QTest::newRow("upper-case bold letters") << "T:\"upper real\"" << false << QList<int> { 11 };
    // Title 11 is stored as "<B>Upper", which a search of the stored text would hit. Title 4 does
    // not match either, having a space between "<B>" and "upper".
    QTest::newRow("upper-case tag not seen") << ":\"<B>U\"" << false << QList<int> {};
}

void tst_TypedTags::finds()
{
    QFETCH(QString, command);
    QFETCH(bool, pattern);
    QFETCH(QList<int>, rows);
    DataModel model;
    QVERIFY(open(model));
    // The count and the marks are checked separately, as the first comes from the engine and the
    // second from the model.
    QCOMPARE(find(model, command, pattern), rows.size());
    QCOMPARE(marks(model), rows);
}

void tst_TypedTags::replaces_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("pattern");
    // The titles stored afterwards, by row; rows not named are unchanged.
    QTest::addColumn<QMap<int, QString>>("changed");
    // Replace is run with case kept, so title 4 with its "<B>" is left alone here, although the
    // searches above find it.
    QTest::newRow("typed <b> to [b]")
        << "<b>" << "[b]" << false << QMap<int, QString> { { 1, "The [b] element" } };
    QTest::newRow("what no one sees") << "<i></i>" << "" << false << QMap<int, QString> {};
    // The new text takes the bold of the letters it replaces, and its "<br>" is stored with an
    // escape so that it does not turn into a line break.
    QTest::newRow("bold letters stay bold")
        << "bold" << "<br>" << false
        << QMap<int, QString> { { 7, "Real <b><br<i></i>></b> text" } };
    QTest::newRow("typed text never becomes a tag")
        << "element" << "</b>" << false
        << QMap<int, QString> { { 1, "The <b<i></i>> </b<i></i>>" } };
    // Title 8 loses "< b and c >" and keeps the spaces on both sides, giving "a  d" with two. Real
    // tags are not matched, so titles 6, 7 and 11 stay as they are.
    QTest::newRow("pattern takes typed tags whole")
        << "<[^>]*>" << "" << true
        << QMap<int, QString> { { 1, "The  element" }, { 2, "a  b" }, { 3, "Linebreak typed" },
               { 4, "The  upper" }, { 5, "x  y" }, { 8, "a  d" }, { 9, "xz" },
               { 10, QString::fromUtf8("\xF0\x9D\x90\x80  \xF0\x9F\x98\x80") } };
    // The match starts in plain text and ends on the bold "b". All of "L B" is stored plain, and
    // "old" alone stays bold.
    QTest::newRow("pattern over a bold edge")
        << "l b" << "L B" << true << QMap<int, QString> { { 7, "ReaL B<b>old</b> text" } };
    QTest::newRow("upper-case bold letters stay bold")
        << "Upper" << "<B>" << false << QMap<int, QString> { { 11, "<B><B<i></i>></B> real" } };
}

// Replace works on what the user sees, and the editor reads back what it wrote.
void tst_TypedTags::replaces()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(bool, pattern);
    // The alias is needed because the preprocessor would take the comma in QMap<int, QString> for
    // the end of a macro argument.
    QFETCH(ChangedTitles, changed);
    DataModel model;
    QVERIFY(open(model));
    // This search picks all the records, and its count goes to setFindResult before the replace is
    // run.
    const int n = find(model, QStringLiteral("Y:2001"), false);
    QCOMPARE(n, TitleCount);
    model.setFindResult(n, QStringLiteral("Y:2001"), QString());
    SearchEngine engine(&model);
    engine.setParameters(false, Qt::CaseSensitive, false, pattern);
    // The result counts changed titles, not replaced places, so it equals the number of entries in
    // the map.
    QCOMPARE(engine.execReplace(2, before, after, false), changed.size());
    for (int i = 0; i < TitleCount; ++i) {
        const QString stored = changed.value(i + 1, QString::fromUtf8(Titles[i].stored));
        // Titles not in the map are compared too: they must keep their stored text to the
        // character, the upper-case tags of title 11 included.
        QCOMPARE(storedTitle(model, i + 1), stored);
        DataEdit editor;
        editor.setItemText(stored);
        QString written = changed.contains(i + 1) ? stored : writtenTitle(i);
        // The editor writes the tags of an upper-case title in lower case.
        if (Titles[i].written)
            written.replace(QLatin1String("<B>"), QLatin1String("<b>"))
                .replace(QLatin1String("</B>"), QLatin1String("</b>"));
        // For title 11 changed to "<B><B<i></i>></B> real", the expected text is
        // "<b><B<i></i>></b> real": the typed "<B" is followed by its escape, so the lower-casing
        // above passes it by.
        QCOMPARE(editor.toSimpleHtml(), written);
    }
}

// In rows without a pattern the text to replace must not be empty, or the search loop of the test
// would stay at the same place for ever.
void tst_TypedTags::replacesPlainAsRead_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("pattern");
    QTest::newRow("e to E") << "e" << "E" << false;
    QTest::newRow("e to a typed tag") << "e" << "<b>" << false;
    QTest::newRow("e to a line break") << "e" << "\n" << false;
    QTest::newRow("e removed") << "e" << "" << false;
    // Swaps an "e" with the word character after it, so "Read" becomes "Raed"; this checks that
    // group references are filled in.
    QTest::newRow("pattern") << "(e)(\\w)" << "\\2\\1" << true;
    // The break lies inside the match, so "one<br>two e" becomes "one two e".
    QTest::newRow("pattern over a line break") << "ne\\W+tw" << "ne tw" << true;
}

// Replace changes plain titles without reading them, tagged ones and those with a line
// break through the reader: each stored title is what the reader and the writer give.
void tst_TypedTags::replacesPlainAsRead()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(bool, pattern);
    // Covers plain text, real bold, a stored line break, a raw one, a typed tag, a lone ">" and an
    // empty title, so that both ways of replacing are taken.
    const QStringList titles { "Read the methods", "Read <b>the</b> methods",
        "one<br>two e", "one\ntwo e", "the <b<i></i>> element", "a > e", "" };
    QVector<FindFixture::Row> rows;
    for (const QString& title : titles)
        rows.append({ QStringLiteral("Smith J"), title, QStringLiteral("2001"),
            QStringLiteral("cell") });
    DataModel model;
    QVERIFY(FindFixture::createFile(model, folder->filePath(QStringLiteral("p.ref")), rows));
    const int n = find(model, QStringLiteral("Y:2001"), false);
    QCOMPARE(n, int(titles.size()));
    model.setFindResult(n, QStringLiteral("Y:2001"), QString());
    SearchEngine engine(&model);
    engine.setParameters(false, Qt::CaseSensitive, false, pattern);
    // Keeps case by default, as the engine is told to above; the two must agree for the expected
    // titles to hold.
    const QRegularExpression expression(before);
    int changed = 0;
    QStringList expected;
    for (const QString& title : titles) {
        // Places of edits count in the shown text, not in the stored text, where tags and escapes
        // would shift them.
        const QString shown = shownItemText(title);
        QList<ShownTextEdit> edits;
        if (pattern) {
            for (auto it = expression.globalMatch(shown); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                // The pattern is run again on the matched piece alone to fill in "\1" and "\2". A
                // pattern that looks at text around its match would not match there, so do not add
                // such a row.
                edits.append({ m.capturedStart(), m.capturedLength(),
                    QString(m.captured()).replace(expression, after) });
            }
        } else {
            // Goes on after the end of each hit, so hits never overlap.
            for (qsizetype at = shown.indexOf(before); at >= 0;
                 at = shown.indexOf(before, at + before.size()))
                edits.append({ at, before.size(), after });
        }
        // A title without a hit is expected untouched, rather than as reading and writing it again
        // would give it.
        expected << (edits.isEmpty() ? title : editShownItemTextByReading(title, edits));
        // Counts titles whose stored text differs, so a title that was edited into the same text
        // does not add to it.
        changed += expected.last() != title;
    }
    // Makes sure that the data row changes something; otherwise the comparisons below would hold
    // for a replace that does nothing.
    QVERIFY(changed > 0);
    QCOMPARE(engine.execReplace(2, before, after, false), changed);
    for (int i = 0; i < titles.size(); ++i)
        QCOMPARE(storedTitle(model, i + 1), expected.at(i));
}

// A title sorts by its letters: the tags of its effects are not seen.
void tst_TypedTags::sortsAsShown()
{
    DataModel model;
    // By character code "<" comes before the letters, so sorting the stored text would give Zebra,
    // Mango, Apple, the reverse of what is expected.
    const QVector<FindFixture::Row> rows { { "A", "<b>Zebra</b>", "2001", "k" },
        { "B", "Apple", "2001", "k" }, { "C", "<i>Mango</i> <b<i></i>>", "2001", "k" } };
    QVERIFY(FindFixture::createFile(model, folder->filePath(QStringLiteral("s.ref")), rows));
    const int column = titleColumn(model);
    QVERIFY(model.startSort(column, false));
    QStringList shown;
    // After the sort, index row i is the place in the list and no longer the order in which the
    // records were written.
    for (int i = 0; i < rows.size(); ++i)
        shown << model.data(model.index(i, column), Qt::DisplayRole).toString();
    QCOMPARE(shown, QStringList({ "Apple", "Mango <b>", "Zebra" }));
}

void tst_TypedTags::listBoxKeepsTypedTag_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("typed <b>") << "Smith <b> J" << "Smith <b<i></i>> J";
    QTest::newRow("typed <br>") << "Smith <br> J" << "Smith <br<i></i>> J";
    QTest::newRow("typed </sup>") << "Kim </sup> H" << "Kim </sup<i></i>> H";
    // A "<" that opens no tag needs no escape and is stored as it is.
    QTest::newRow("less than") << "a < b" << "a < b";
    QTest::newRow("line break") << "a\nb" << "a<br>b";
}

// The List and the remark are plain boxes: what is typed there is stored so that it reads
// back as typed, and reading it back and storing it again changes nothing.
void tst_TypedTags::listBoxKeepsTypedTag()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QCOMPARE(DataModel::plainItemText(typed), stored);
    const QString shown = shownItemText(stored);
    // Storing what was read back must not add a second escape; the text would otherwise grow with
    // each save.
    QCOMPARE(DataModel::plainItemText(shown), stored);
    // The same round trip through the editor widget, whose plain text must give the letters typed.
    DataEdit list;
    list.setItemText(stored);
    QCOMPARE(DataModel::plainItemText(list.toPlainText()), stored);
}

// The remark box shows a remark's letters; a box left as shown changes nothing in the
// record, and a typed tag is stored as typed.
void tst_TypedTags::remarkShownUnchangedKeepsStored()
{
    DataModel model;
    QVERIFY(open(model));
    tagDataItems record;
    model.clearItems(&record, PlainAccess);
    // Record 7 has real bold in its title, so the last checks can also show that saving the remark
    // leaves the title's tags alone.
    QCOMPARE(model.getRecord(7, &record), 0);
    record.item[9] = QStringLiteral("<b>x</b> y");
    // Bit n of modifiedItems stands for item n, so the remark, item 9, is marked by 1 << 9.
    record.modifiedItems = 1 << 9;
    QVERIFY(model.putRecord(7, &record) >= 0);
    // Row 6 is record 7. The edit role gives the stored text with its tags, not the letters shown.
    QCOMPARE(model.data(model.index(6, 9), Qt::EditRole).toString(), record.item[9]);
    QLineEdit line;
    line.setText(shownItemText(record.item[9]));
    model.setEachItemData(&line, model.index(6, 9));
    // The box holds "x y" while the record holds "<b>x</b> y". The bit must stay clear, or a save
    // would replace the bold remark by its plain letters.
    QCOMPARE(model.itemModified() & (1 << 9), 0);
    line.setText(QStringLiteral("<b>"));
    model.setEachItemData(&line, model.index(6, 9));
    QVERIFY(model.itemModified() & (1 << 9));
    QVERIFY(model.saveData() > 0);
    // The title was not edited, so it must still have its "<b>" pair after the save.
    QCOMPARE(storedTitle(model, 7), QString::fromUtf8(Titles[6].stored));
    model.clearItems(&record, PlainAccess);
    QCOMPARE(model.getRecord(7, &record), 0);
    QCOMPARE(record.item[9], QStringLiteral("<b<i></i>>"));
}

void tst_TypedTags::twinsAsSeen_data()
{
    QTest::addColumn<QStringList>("stored"); // authors, title, source of the stored record
    QTest::addColumn<QStringList>("entered"); // the same of the record entered
    QTest::addColumn<bool>("twin");
    QTest::newRow("effects in title and source")
        << QStringList { "Smith J", "<i>Drosophila</i> genes", "<i>J Biol Chem</i> 265:1234" }
        << QStringList { "Smith J", "Drosophila genes", "J Biol Chem 265:1234" } << true;
    QTest::newRow("upper-case tags")
        << QStringList { "<B>Smith</B> J", "<B>Zebra</B> stripes", "Cell 5:1-9" }
        << QStringList { "<b>Smith</b> J", "<b>Zebra</b> stripes", "Cell 5:1-9" } << true;
    // An empty source on both sides leaves authors and title to decide, and "Kim<sup>1</sup>"
    // counts as "Kim1".
    QTest::newRow("effects in the authors, no source")
        << QStringList { "Kim<sup>1</sup> H, Lee B", "Cell cycle", "" }
        << QStringList { "Kim1 H, Lee B", "Cell cycle", "" } << true;
    QTest::newRow("source without volume")
        << QStringList { "Smith J", "A book", "<i>Springer</i>." }
        << QStringList { "Smith J", "A book", "Springer." } << true;
    QTest::newRow("escape nobody sees")
        << QStringList { "Smith J", "<i></i>Cell cycle", "Cell 5:1-9" }
        << QStringList { "Smith J", "Cell cycle", "Cell 5:1-9" } << true;
    // One title shows "The <b> element", the other "The element" with a bold word. Dropping
    // everything that looks like a tag would make them twins by mistake.
    QTest::newRow("typed tag is no effect")
        << QStringList { "Smith J", "The <b<i></i>> element", "Cell 5:1-9" }
        << QStringList { "Smith J", "The <b>element</b>", "Cell 5:1-9" } << false;
    QTest::newRow("typed tag in the source")
        << QStringList { "Smith J", "A title", "J <b<i></i>> Chem" }
        << QStringList { "Smith J", "A title", "J <b<i></i>> Chem" } << true;
    QTest::newRow("typed tag against its letters in bold")
        << QStringList { "Smith J", "A title", "J <b<i></i>> Chem" }
        << QStringList { "Smith J", "A title", "J <b>b</b> Chem" } << false;
    // The volume and pages the key takes from the source are what the user sees there.
    QTest::newRow("typed tag in the volume")
        << QStringList { "Smith J", "A title", "Cell 4<b<i></i>>5:12" }
        << QStringList { "Smith J", "A title", "Cell 4<b<i></i>>5:12" } << true;
    // The volumes are seen as "4<b>5" and "4b>5" and differ by the "<" alone, so the key may not
    // leave that character out.
    QTest::newRow("typed tag in the volume against its letters")
        << QStringList { "Smith J", "A title", "Cell 4<b<i></i>>5:12" }
        << QStringList { "Smith J", "A title", "Cell 4b>5:12" } << false;
    // A break and a space before the volume count as the same, so both sources give "J Chem", 12
    // and 3-9.
    QTest::newRow("line break before the volume")
        << QStringList { "Smith J", "A title", "J Chem<br>12:3-9" }
        << QStringList { "Smith J", "A title", "J Chem 12:3-9" } << true;
    QTest::newRow("less than in the pages")
        << QStringList { "Smith J", "A title", "Cell 4:<5" }
        << QStringList { "Smith J", "A title", "Cell 4:5" } << false;
    QTest::newRow("effects in the pages")
        << QStringList { "Smith J", "A title", "Cell 4:<b>5</b>-9" }
        << QStringList { "Smith J", "A title", "Cell 4:5-9" } << true;
}

// The duplicate check takes two records for twins by what the user sees of them, whatever
// their stored forms.
void tst_TypedTags::twinsAsSeen()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, entered);
    QFETCH(bool, twin);
    DataModel model;
    // The fixture row runs authors, title, year, keyword, source, while in a record the source is
    // item 3 and the year item 4.
    FindFixture::Row row { stored.at(0), stored.at(1), QStringLiteral("2001"),
        QStringLiteral("k"), stored.at(2) };
    QVERIFY(FindFixture::createFile(model, folder->filePath(QStringLiteral("w.ref")), { row }));
    tagDataItems record;
    model.clearItems(&record, PlainAccess);
    record.item[1] = entered.at(0);
    record.item[2] = entered.at(1);
    record.item[3] = entered.at(2);
    // The same year as in the stored record, so the year cannot be what tells the two apart.
    record.item[4] = QStringLiteral("2001");
    // A result above zero means a twin was found. The entered record is never put into the file;
    // it is compared with the one stored there.
    QCOMPARE(model.verifyData(&record, 0) > 0, twin);
}

// Author and keyword keys are what the user sees of a name or a keyword.
void tst_TypedTags::indexKeysAsSeen()
{
    DataModel model;
    const FindFixture::Row row { "<b>Smith</b> J, Kim<sup>1</sup> H, Lee <b<i></i>> B",
        "A title", "2001", "<i>Drosophila</i>, <B>Zebra</B> fish" };
    QVERIFY(FindFixture::createFile(model, folder->filePath(QStringLiteral("k.ref")), { row }));
    // Commas part the names and keywords, and each part is looked up without its effects:
    // "Kim<sup>1</sup> H" has the key "Kim1 H". A typed tag stays in the key as its letters.
    for (const char* key : { "Smith J", "Kim1 H", "Lee <b> B", "Drosophila", "Zebra fish" })
        QVERIFY2(model.findKey(QString::fromUtf8(key)) > 0, key);
    // The stored forms must not be keys as well, or one name would stand in the index twice.
    for (const char* key : { "<b>Smith</b> J", "Lee <b<i></i>> B", "<i>Drosophila</i>" })
        QVERIFY2(model.findKey(QString::fromUtf8(key)) == 0, key);
}

// The journal, volume and pages derived from a source show what the user typed there.
void tst_TypedTags::sourcesShowAsTyped()
{
    DataModel model;
    QVERIFY(openSources(model, folder->filePath(QStringLiteral("j.ref"))));
    for (int i = 0; i < SourceCount; ++i) {
        tagDataItems record;
        model.clearItems(&record, PlainAccess);
        QCOMPARE(model.getRecord(i + 1, &record), 0);
        // Items 18, 19 and 21 are the journal, volume and pages. They come back in stored form, so
        // a typed "<b>" must still have its escape there or shownItemText would drop it.
        QCOMPARE(shownItemText(model.getItemString(18, &record, i + 1)),
            QString::fromUtf8(Sources[i].journal));
        QCOMPARE(shownItemText(model.getItemString(19, &record, i + 1)),
            QString::fromUtf8(Sources[i].volume));
        QCOMPARE(shownItemText(model.getItemString(21, &record, i + 1)),
            QString::fromUtf8(Sources[i].pages));
        // Text without effects: nothing typed in it reads as a tag.
        for (const int item : { 18, 19, 21 }) {
            // Comparing letters alone would miss effects carried over: source 6 shows "J Biol"
            // whether or not its italics are kept, and here they must be gone.
            for (const ItemTextRun& run : readItemText(model.getItemString(item, &record, i + 1)))
                QCOMPARE(run.effects, 0);
        }
    }
}

void tst_TypedTags::sourcesFind_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("pattern");
    QTest::addColumn<QList<int>>("rows");
    // Source 9 has a typed "<b>" too, but in its volume, so a journal search must not hit it.
    QTest::newRow("typed <b> in a journal") << "J:\"<b>\"" << false << QList<int> { 1 };
    QTest::newRow("typed </b>") << "J:\"</b>\"" << false << QList<int> { 2 };
    QTest::newRow("typed <br>") << "J:\"<br>\"" << false << QList<int> { 3 };
    QTest::newRow("typed <sup>") << "J:\"<sup>\"" << false << QList<int> { 4 };
    QTest::newRow("less than") << "J:\"a < b\"" << false << QList<int> { 5 };
    QTest::newRow("italic letters") << "J:\"J Biol\"" << false << QList<int> { 6 };
    QTest::newRow("astral") << "J:\"<sub> \xF0\x9F\x98\x80\"" << false << QList<int> { 7 };
    // The break before "12:3-9" is no part of the journal, so the whole-text match succeeds.
    QTest::newRow("words either side of a line break")
        << "J==\"J Chem\"" << false << QList<int> { 8 };
    QTest::newRow("no escape is seen") << "J:\"i>\"" << false << QList<int> {};
    QTest::newRow("typed <b> in a volume") << "V==\"4<b>5\"" << false << QList<int> { 9 };
    // The journal of source 5 has a "<" without a ">", and the tag-like text of source 9 is in the
    // volume, so both stay out.
    QTest::newRow("pattern, tag-like text")
        << "J:\"<[^>]*>\"" << true << QList<int> { 1, 2, 3, 4, 7 };
}

// Find reads the derived journal and volume as the user sees them.
void tst_TypedTags::sourcesFind()
{
    QFETCH(QString, command);
    QFETCH(bool, pattern);
    QFETCH(QList<int>, rows);
    DataModel model;
    QVERIFY(openSources(model, folder->filePath(QStringLiteral("f.ref"))));
    QCOMPARE(find(model, command, pattern), rows.size());
    QCOMPARE(marks(model), rows);
}

// The include below brings in the meta-object code that Q_OBJECT needs for a class declared in a
// .cpp file; without it the test would not link.
VORN_TEST_MAIN(tst_TypedTags)
#include "tst_typedtags.moc"
