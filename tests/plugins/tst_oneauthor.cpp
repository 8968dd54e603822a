/*
 * Pushes name lists through the author rewrites, the import readers and endNameList, then counts
 * the names with the program's own split. The rewrite tests build a record with recordOf, hand it
 * to AuthorNames::edit through rewritten, and count authors and editors in the text that comes
 * back. The import tests run a short export through one reader and count the names in item 1,
 * using the group that the reader stored in item 8. The field separators are state shared between
 * tests, so init resets them before a test function runs.
 */
#include "authornames.h"
#include "ciniireader.h"
#include "deriveditems.h"
#include "endnotereader.h"
#include "ichuoreader.h"
#include "names.h"
#include "ovidreader.h"
#include "pubmedreader.h"
#include "readerrun.h"
#include "risreader.h"
#include "scholarreader.h"
#include "testsupport.h"
#include "webofsciencereader.h"

// One author stays one author: every writer of a name list (the import readers, the author
// rewrites) leaves a list that the program's own split reads as the names it was given.
namespace
{
// Cuts a group such as "EJ" to its first letter, 'E', which the split functions take as their
// mark. An empty group gives a null QChar, because at(0) on an empty string is out of range.
QChar markOf(const QString& group)
{
    return group.isEmpty() ? QChar() : group.at(0);
}

// Authors and editors as the program reads item 1.
int authorsRead(const QString& item, const QString& group)
{
    // Takes the author part of the item first and splits only that part, so names behind an editor
    // mark do not raise the count: "Le Guyader, M.;<br>(Ed) Van Dyke, J.;" counts 1.
    return int(
        itemTextEntries(setDupFirst(item, AuthorSeparatorKind), 1, markOf(group), false).size());
}

int editorsRead(const QString& item, const QString& group)
{
    return int(
        itemTextEntries(setDupSecond(item, AuthorSeparatorKind), 1, markOf(group), false).size());
}

// A record as a full read gives it to the plug-ins: the name lists from item 1.
tagDataItems recordOf(const QString& authors, const QString& group = QStringLiteral("EJ"))
{
    tagDataItems record;
    record.item[1] = authors;
    record.item[8] = group;
    // Item 14, the editor list, is worked out from the record itself, so items 1 and 8 have to be
    // filled before this call.
    record.item[14] = setEachItem(&record, 14);
    record.keySeparator = QStringLiteral("||");
    const QChar mark = markOf(group);
    const QChar quote = QLatin1Char('"');
    const QString first = setDupFirst(authors, AuthorSeparatorKind, SeparatorReading::Plain);
    // The delimiter is chosen from the text, then the names are joined with "||", the same text as
    // keySeparator above. The two have to agree for the names to come apart again.
    record.authorList
        = splitText(first, getDelimiter(first, 1, mark), quote, quote, false).join("||");
    // The editors get a delimiter of their own, since they may be punctuated differently from the
    // authors.
    record.editorList
        = splitText(record.item[14], getDelimiter(record.item[14], 1, mark), quote, quote, false)
              .join("||");
    return record;
}

EditOutcome rewritten(const QString& authors, AuthorNames::Rewrite how)
{
    // The empty list leaves the plug-in with its own editor mark even after setFieldSeparators has
    // changed the program's. The refusal test further down rests on that difference.
    return AuthorNames(QStringList()).edit(recordOf(authors), how);
}

// The PubMed reader ends a record at an empty line, the input with one.
QList<Items> medlineRecords(const QString& text, int bits)
{
    PubMedReader reader;
    reader.setOptionBits(bits);
    reader.importSetup();
    QList<Items> records;
    tagDataItems record;
    QStringList lines = text.split(QLatin1Char('\n'));
    // Closes a record that the text leaves open. After a text that already ends with an empty line
    // it adds no second record.
    lines << QString("");
    for (QString line : lines) {
        // A positive answer means the buffer holds a complete record. It is stored first and
        // cleared afterwards, so nothing carries over into the next one.
        if (reader.importText(line, &record) > 0) {
            records << storedItems(record);
            record = tagDataItems();
        }
    }
    return records;
}

QList<Items> scholarRecords(const QString& text)
{
    // Serves the enw rows and the ris rows alike: no option or hint tells the reader which of the
    // two formats is coming.
    ScholarReader reader;
    reader.importSetup();
    return runLines(reader, text.toUtf8()).records;
}

// Indexed by the value of AuthorNames::Rewrite, so the order has to follow the enum from Initials,
// at 0, to RemovePunct, at 3. A rewrite added between them needs a name here, or the row names
// shift or run past the array.
const char* const rewriteNames[]
    = { "initials", "name exchange", "add punctuation", "remove punctuation" };
} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus "_data".
// hostileNamesWithEffects has no such partner and loops over its lists itself.
class TestOneAuthor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void rewritesKeepTheNames_data();
    void rewritesKeepTheNames();
    void namesWithEffects_data();
    void namesWithEffects();
    void hostileNamesWithEffects();
    void rewriteThatWouldChangeTheCountIsRefused_data();
    void rewriteThatWouldChangeTheCountIsRefused();
    void importsReadOneAuthor_data();
    void importsReadOneAuthor();
    void endNameList_data();
    void endNameList();
};

// An empty list brings back the default separators, among them the "(Ed)" that lists in the rows
// below contain.
void TestOneAuthor::init()
{
    setFieldSeparators(QStringList());
}

// Crosses 23 list shapes with four rewrites, 92 rows in all. The shapes mix the two uses of a
// comma, between names ("Smith JR, Doe K" is 2) and inside one name ("Smith, John" is 1), with and
// without a closing ";". The count covers authors alone; an editor after "(Ed)" is left out of it.
void TestOneAuthor::rewritesKeepTheNames_data()
{
    QTest::addColumn<QString>("authors");
    QTest::addColumn<int>("rewrite");
    QTest::addColumn<int>("authorCount");
    const QList<QPair<const char*, int>> shapes = {
        { "Franco Agudelo, Saúl;", 1 },
        { "Franco Agudelo, Saúl; Danet Danet, Alina;", 2 },
        { "Franco Agudelo, Saúl; Danet Danet, Alina", 2 },
        { "Le Guyader, M.;", 1 },
        { "Le Guyader, Marie;", 1 },
        { "Le Guyader M", 1 },
        { "Van Dyke J", 1 },
        { "Van Dyke, J.;", 1 },
        { "García Márquez G", 1 },
        { "García Márquez, Gabriel;", 1 },
        { "García Márquez G, Van Dyke J", 2 },
        { "Smith J", 1 },
        { "Smith, John", 1 },
        { "Smith, John;", 1 },
        { "Smith JR, Doe K", 2 },
        { "Smith, J.R.; Doe, K.", 2 },
        { "Le Guyader, M.;<br>(Ed) Van Dyke, J.;", 1 },
        { "van Berg Jan, Doe K", 2 },
        // Names holding effects, real or typed, read as the user sees them.
        { "Kim H<sup>1</sup>; Lee B<sup>2</sup>", 2 },
        { "<i>Smith</i> J", 1 },
        { "<i>Smith</i> JA, Doe K", 2 },
        { "<b>Franco Agudelo</b>, Saúl;", 1 },
        { "Smith J <b<i></i>>, Doe K", 2 },
    };
    for (const auto& shape : shapes) {
        for (int how = AuthorNames::Initials; how <= AuthorNames::RemovePunct; ++how) {
            QTest::addRow("%s | %s", shape.first, rewriteNames[how])
                << QString::fromUtf8(shape.first) << how << shape.second;
        }
    }
}

void TestOneAuthor::rewritesKeepTheNames()
{
    QFETCH(QString, authors);
    QFETCH(int, rewrite);
    QFETCH(int, authorCount);
    const auto how = AuthorNames::Rewrite(rewrite);
    // The untouched list is counted first, so a row with a bad count fails here and is not blamed
    // on the rewrite.
    QCOMPARE(authorsRead(authors, "EJ"), authorCount);
    const EditOutcome once = rewritten(authors, how);
    // A filled kept means that the rewrite was refused and the list handed back as it was. The
    // count below would then hold without the rewrite having done anything.
    QVERIFY2(once.kept.isEmpty(), qPrintable(once.kept));
    QCOMPARE(authorsRead(once.text, "EJ"), authorCount);
    // Compared with the count before the rewrite, as the rows carry no editor count of their own.
    QCOMPARE(editorsRead(once.text, "EJ"), editorsRead(authors, "EJ"));
    // The ";" a list ends with is kept.
    if (authors.section("<br>", 0, 0).endsWith(';'))
        QVERIFY(once.text.section("<br>", 0, 0).endsWith(';'));
    // Feeds the rewritten text in again: a rewrite must produce a list that it can itself read.
    const EditOutcome twice = rewritten(once.text, how);
    QVERIFY2(twice.kept.isEmpty(), qPrintable(twice.kept));
    QCOMPARE(authorsRead(twice.text, "EJ"), authorCount);
    // The name exchange turns names round; the others reach their form at once.
    if (how != AuthorNames::Exchange)
        QCOMPARE(twice.text, once.text);
}

// Pins the exact text where the test above checks counts. The tags have to travel with the words
// they wrap, also when the words change places.
void TestOneAuthor::namesWithEffects_data()
{
    QTest::addColumn<QString>("authors");
    QTest::addColumn<int>("rewrite");
    QTest::addColumn<QString>("result");
    // Kept as int because the column is declared int, and Qt Test checks the type of a streamed
    // value against its column.
    const int initials = AuthorNames::Initials;
    const int exchange = AuthorNames::Exchange;
    const int add = AuthorNames::AddPunct;
    const int remove = AuthorNames::RemovePunct;
    // An affiliation raised after a name stays after it.
    QTest::newRow("affiliations, initials") << "Kim Hyun<sup>1</sup>; Lee Bo<sup>2</sup>"
                                            << initials << "Kim, H<sup>1</sup>; Lee, B<sup>2</sup>";
    QTest::newRow("affiliations, points") << "Kim H<sup>1</sup>; Lee B<sup>2</sup>" << add
                                          << "Kim H.<sup>1</sup>; Lee B.<sup>2</sup>";
    QTest::newRow("italic family, exchange") << "<i>Smith</i> J" << exchange << "J <i>Smith</i>";
    // Capitals written together are separate initials, so "JA" gets two points and becomes "J.A.".
    QTest::newRow("italic family, points") << "<i>Smith</i> JA" << add << "<i>Smith</i> J.A.";
    QTest::newRow("bold name, no points")
        << "<b>Smith J.A.</b>, Doe K." << remove << "<b>Smith JA</b>, Doe K";
    // The empty italic pair sits inside a typed "<b>": without it the text shows the letters <b>.
    // The exchange has to move that piece whole, or the typed letters would turn into a real tag.
    QTest::newRow("typed tag kept typed")
        << "Smith J <b<i></i>>, Doe K" << exchange << "J <b<i></i>> Smith, K Doe";
}

void TestOneAuthor::namesWithEffects()
{
    QFETCH(QString, authors);
    QFETCH(int, rewrite);
    const EditOutcome outcome = rewritten(authors, AuthorNames::Rewrite(rewrite));
    QVERIFY2(outcome.kept.isEmpty(), qPrintable(outcome.kept));
    QTEST(outcome.text, "result");
}

// Long and odd lists with effects end, and lose no name.
void TestOneAuthor::hostileNamesWithEffects()
{
    // The first three are close to a thousand characters long: 3 + 990 + 6 = 999, 80 times 12 =
    // 960 and 60 times 16 = 960. The others leave a tag open or have no author before the editor
    // mark.
    const QStringList odd { QStringLiteral("<i>") + QString(990, QLatin1Char('A')) + "</i> B",
        QStringLiteral("<sup>1</sup>").repeated(80),
        QStringLiteral("<b>Smith</b> J, ").repeated(60),
        QStringLiteral("Kim H<sup>1,2</sup>; Lee B<sup>"), QStringLiteral("<br><br>(Ed) <i>"),
        QStringLiteral("<i>Smith J") };
    for (const QString& authors : odd) {
        for (int how = AuthorNames::Initials; how <= AuthorNames::RemovePunct; ++how) {
            const EditOutcome outcome = rewritten(authors, AuthorNames::Rewrite(how));
            // Refusing is allowed for these lists, but a refusal has to hand the text back
            // unchanged.
            if (!outcome.kept.isEmpty())
                QCOMPARE(outcome.text, authors);
            QCOMPARE(authorsRead(outcome.text, "EJ"), authorsRead(authors, "EJ"));
            QCOMPARE(editorsRead(outcome.text, "EJ"), editorsRead(authors, "EJ"));
        }
    }
}

void TestOneAuthor::rewriteThatWouldChangeTheCountIsRefused_data()
{
    QTest::addColumn<QString>("authors");
    QTest::addColumn<int>("rewrite");
    // The lists were split at another editor mark than the plug-in's: written back with
    // the plug-in's mark, the authors would read as an author and an editor.
    QTest::newRow("another editor mark") << "Smith J (Hg) Doe K" << int(AuthorNames::Exchange);
}

void TestOneAuthor::rewriteThatWouldChangeTheCountIsRefused()
{
    QFETCH(QString, authors);
    QFETCH(int, rewrite);
    // Has to come before rewritten, because recordOf splits the list with the separators in force.
    // The first entry is the mark between authors and editors.
    setFieldSeparators({ "(Hg)", "(In)", "(pp)", "||" });
    const EditOutcome outcome = rewritten(authors, AuthorNames::Rewrite(rewrite));
    // Reset before the comparisons: a failing QCOMPARE leaves the function at once and would skip
    // a reset placed after it.
    setFieldSeparators(QStringList());
    QCOMPARE(outcome.text, authors);
    // The refusal must come with a reason for the user; the check asks for the word "name" and
    // leaves the wording free.
    QVERIFY2(outcome.kept.contains("name"), qPrintable(outcome.kept));
}

void TestOneAuthor::importsReadOneAuthor_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bits");
    // A 0 here means that the editors are not checked, because the test compares them only above
    // 0.
    QTest::addColumn<int>("editors");
    // A comma in the affiliation after a name is no second name.
    QTest::newRow("Ichushi, affiliation with a comma")
        << "Ichushi"
        << "TI:T\nAU:山田太郎(東京大学, 医学部)\nJN:J\nPT:総説\n"
        << 0 << 0;
    // Families of two words are the hard case: in "Le Guyader, M" the part before the comma could
    // pass for a name of its own, which would make two authors of one.
    const QStringList families = { "Le Guyader", "Van Dyke", "García Márquez" };
    for (const QString& family : families) {
        // Holds the UTF-8 bytes for the "%s" in the row names, which needs a plain char pointer.
        const QByteArray f = family.toUtf8();
        QTest::addRow("MEDLINE AU, %s", f.data()) << "MEDLINE"
                                                  << "PMID- 1\nTI  - T\nAU  - " + family + " M\n"
                                                  << 0 << 0;
        QTest::addRow("MEDLINE AU with comma, %s", f.data())
            << "MEDLINE"
            << "PMID- 1\nTI  - T\nAU  - " + family + ", M\n"
            << 0 << 0;
        // FAU and AU give the same person twice, in full and in short form. Taking both would
        // count 2.
        QTest::addRow("MEDLINE FAU then AU, %s", f.data())
            << "MEDLINE"
            << "PMID- 1\nTI  - T\nFAU - " + family + ", Marie\nAU  - " + family + " M\n"
            << int(PubMedReader::FullNames) << 0;
        QTest::addRow("MEDLINE FAU initials, %s", f.data())
            << "MEDLINE"
            << "PMID- 1\nTI  - T\nFAU - " + family + ", Marie\nAU  - " + family + " M\n"
            << int(PubMedReader::FullNames | PubMedReader::ConvertToInitials
                   | PubMedReader::PeriodsInInitials)
            << 0;
        // The same doubling for an editor, on FED and ED; the book must end up with one author and
        // one editor.
        QTest::addRow("MEDLINE book editor, %s", f.data())
            << "MEDLINE"
            << "PMID- 1\nTI  - T\nBTI - B\nPT  - Book\nAU  - " + family + ", M\nFED - " + family
                + ", Ann\nED  - " + family + " A\n"
            << int(PubMedReader::FullNames) << 1;
        QTest::addRow("RIS, %s", f.data())
            << "RIS"
            << "TY  - JOUR\nTI  - T\nAU  - " + family + ", M.\nER  - \n"
            << 0 << 0;
        QTest::addRow("RIS editor, %s", f.data())
            << "RIS"
            << "TY  - BOOK\nTI  - T\nAU  - Smith J\nED  - " + family + ", M.\nER  - \n"
            << 0 << 1;
        QTest::addRow("EndNote, %s", f.data())
            << "EndNote"
            << "%0 Journal Article\n%T T\n%A " + family + ", Marie\n\n"
            << 0 << 0;
        QTest::addRow("EndNote initials, %s", f.data())
            << "EndNote"
            << "%0 Journal Article\n%T T\n%A " + family + ", Marie\n\n"
            << int(EndNoteReader::ConvertToInitials | EndNoteReader::PeriodsInInitials) << 0;
        QTest::addRow("EndNote editor, %s", f.data())
            << "EndNote"
            << "%0 Book Section\n%T T\n%A Smith J\n%E " + family + ", Ann\n\n"
            << 0 << 1;
        QTest::addRow("Web of Science, %s", f.data())
            << "WoS"
            << "PT J\nAU " + family + ", M\nAF " + family + ", Marie\nTI T\nER\n"
            << 1 << 0;
        QTest::addRow("Ovid, %s", f.data()) << "Ovid"
                                            << "<1>\nAU " + family + ", M\nTI T\n"
                                            << 0 << 0;
        QTest::addRow("CiNii, %s", f.data())
            << "CiNii"
            << "%0 Journal Article\n%A " + family + ", Marie\n%T T\n\n"
            << 0 << 0;
        QTest::addRow("Scholar enw, %s", f.data())
            << "Scholar"
            << "%0 Journal Article\n%T T\n%A " + family + ", Marie\n\n"
            << 0 << 0;
        QTest::addRow("Ichushi, %s", f.data()) << "Ichushi"
                                               << "TI:T\nAU:" + family + " M\nJN:J\nPT:総説\n"
                                               << 0 << 0;
        QTest::addRow("Scholar ris, %s", f.data())
            << "Scholar"
            << "TY  - JOUR\nTI  - T\nAU  - " + family + ", Marie\nER  - \n"
            << 0 << 0;
    }
}

// Picks the reader by the name in the row. The last branch takes any other name, so a misspelt one
// would run as Scholar.
void TestOneAuthor::importsReadOneAuthor()
{
    QFETCH(QString, reader);
    QFETCH(QString, text);
    QFETCH(int, bits);
    QFETCH(int, editors);
    QList<Items> records;
    if (reader == "MEDLINE")
        records = medlineRecords(text, bits);
    else if (reader == "RIS")
        records = runText<RisReader>(text, bits).records;
    else if (reader == "EndNote")
        records = runText<EndNoteReader>(text, bits).records;
    else if (reader == "WoS")
        records = runText<WebOfScienceReader>(text, bits).records;
    else if (reader == "Ovid")
        records = runText<OvidReader>(text, bits).records;
    else if (reader == "Ichushi")
        records = runText<IchuoReader>(text, bits).records;
    else if (reader == "CiNii")
        records = runText<CiniiReader>(text, bits).records;
    else
        records = scholarRecords(text);
    QCOMPARE(records.size(), 1);
    const QString authors = records.first().at(1);
    // The group comes from the record that was read, as its first letter is the mark for the
    // split.
    const QString group = records.first().at(8);
    QVERIFY2(!authors.isEmpty(), qPrintable(text));
    QCOMPARE(authorsRead(authors, group), 1);
    if (editors > 0)
        QCOMPARE(editorsRead(authors, group), editors);
}

// A ";" is added to a single name whose comma would otherwise split it. "Smith, John" already
// reads as one name and stays; a list counted as 2 is left alone.
void TestOneAuthor::endNameList_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<QString>("ended");
    QTest::newRow("one name in comma form") << "Le Guyader, M." << 1 << 255 << "Le Guyader, M.;";
    QTest::newRow("already ended") << "Le Guyader, M.;" << 1 << 255 << "Le Guyader, M.;";
    QTest::newRow("blank after") << "Le Guyader, M. " << 1 << 255 << "Le Guyader, M.;";
    QTest::newRow("no comma") << "Le Guyader M" << 1 << 255 << "Le Guyader M";
    QTest::newRow("read as one already") << "Smith, John" << 1 << 255 << "Smith, John";
    QTest::newRow("particles read as one already")
        << "van der Berg, Pieter" << 1 << 255 << "van der Berg, Pieter";
    QTest::newRow("two names") << "Smith J, Doe K" << 2 << 255 << "Smith J, Doe K";
    QTest::newRow("empty") << "" << 1 << 255 << "";
    // "Le Guyader, M." is 14 characters long, so at a capacity of 14 the ";" has no room and the
    // list stays as it is.
    QTest::newRow("full") << "Le Guyader, M." << 1 << 14 << "Le Guyader, M.";
}

// The free function changes the list in place. Its call needs the leading "::", because inside the
// class the slot of the same name hides it.
void TestOneAuthor::endNameList()
{
    QFETCH(QString, list);
    QFETCH(int, count);
    QFETCH(int, capacity);
    QFETCH(QString, ended);
    ::endNameList(list, count, capacity);
    QCOMPARE(list, ended);
}

// A Q_OBJECT class defined in a .cpp file needs its moc output included in that file, hence the
// include after the main macro.
VORN_TEST_GUILESS_MAIN(TestOneAuthor)
#include "tst_oneauthor.moc"
