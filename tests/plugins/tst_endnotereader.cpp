/*
 * Runs EndNoteReader over percent-tagged text and compares the records it delivers, item by item,
 * with expectations written out here. A fixture of three records is read under different option
 * bits, line ends and character codes, while short inline texts pin single rules such as carried
 * types and continuation lines. The option rows start from the records read with bits 0 and list
 * only the items their bits change, so an unwanted change elsewhere fails too. The day is fixed
 * around the tests because item 0 of a record holds the date of the read.
 */
#include "endnotereader.h"
#include "readerrun.h"
#include "testsupport.h"
#include "today.h"

namespace
{
// Returns the bytes undecoded, so that a test can change the line ends or encode the text anew
// before the reader sees it.
QByteArray fixture()
{
    return TestSupport::readAll(TestSupport::dataPath(QStringLiteral("endnote/three-records.enw")));
}

// The fixture read with bits 0.
QList<Items> plainRecords()
{
    // The position in a list is the item number: 1 names, 2 title, 3 source, 4 year, 5 keywords, 6
    // abstract, 8 type code. Names that hold a comma themselves are joined with a semicolon, as in
    // the first record; those without one are joined with a comma, as in the third.
    return {
        items({ "26/01/02", "Smith, John Robert; Doe, Jane",
            "Calcium transport in adult rat cardiomyocytes",
            "Journal of Cardiac Research 12:1234-1256", "2009", "Calcium, \"Heart, adult\"",
            "Calcium uptake was measured. The results show a steady rise.", "", "EJ", "",
            "https://example.org/a1", "Printed copy", "" }),
        items({ "26/01/02", "Lee Anne<br>(Ed) Miller Karl", "Cell growth<br>(In) Handbook of Cells",
            "Example Press", "2011", "", "", "", "EC" }),
        items({ "26/01/02", "山田 太郎, 佐藤 花子", "心筋細胞のカルシウム輸送",
            "日本生理学雑誌 70:10-18", "2015", "", "", "", "KJ" }),
    };
}
} // namespace

class TestEndNoteReader : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before each data row and cleanup after it, so every row reads on the same
    // day and item 0 can be compared as 26/01/02.
    void init() { Today::set(QDate(2026, 1, 2)); }
    void cleanup() { Today::set(QDate()); }
    void fixtureRecords_data();
    void fixtureRecords();
    void lineEndsAndCodes_data();
    void lineEndsAndCodes();
    void edgeCases_data();
    void edgeCases();
    void separators();
    void hostileInput();
};

void TestEndNoteReader::fixtureRecords_data()
{
    QTest::addColumn<int>("bits");
    // A change is the record's index, the item's number and the text expected there, so { 0, 3,
    // ... } replaces the source of the first record.
    QTest::addColumn<QList<ItemChange>>("changes");
    const QString doiSource
        = QStringLiteral("Journal of Cardiac Research [10.1000/jcr.2009.12] 12:1234-1256");
    QTest::newRow("0") << 0 << QList<ItemChange>();
    QTest::newRow("0x1 issue")
        << 0x1
        << QList<ItemChange> { { 0, 3, "Journal of Cardiac Research 12(3):1234-1256" } };
    // Spaces and periods alone change nothing: only converted names have initials.
    QTest::newRow("0x2 spaces") << 0x2 << QList<ItemChange>();
    QTest::newRow("0x4 periods") << 0x4 << QList<ItemChange>();
    // Given names shrink to initials: "Smith, John Robert" becomes "Smith, JR", and in "Lee Anne",
    // which has no comma, the first word is the family name. In the Japanese pair the given names
    // drop out and the family names remain.
    QTest::newRow("0x8 convert")
        << 0x8
        << QList<ItemChange> { { 0, 1, "Smith, JR; Doe, J" }, { 1, 1, "Lee A<br>(Ed) Miller K" },
               { 2, 1, "山田, 佐藤" } };
    // 0xE is 0x8 with 0x4 and 0x2 added: the initials "JR" gain periods and a space and become "J.
    // R.". The Japanese names have no initials, so they stay as 0x8 alone leaves them.
    QTest::newRow("0xE initials")
        << 0xE
        << QList<ItemChange> { { 0, 1, "Smith, J. R.; Doe, J." },
               { 1, 1, "Lee A.<br>(Ed) Miller K." }, { 2, 1, "山田, 佐藤" } };
    QTest::newRow("0x10 list") << 0x10 << QList<ItemChange> { { 0, 7, "Brown, Alan" } };
    QTest::newRow("0x20 UID") << 0x20 << QList<ItemChange> { { 0, 12, "ABC123" } };
    // The DOI goes in square brackets between the journal name and the volume.
    QTest::newRow("0x40 DOI") << 0x40 << QList<ItemChange> { { 0, 3, doiSource } };
    // All seven bits together must give the sum of the rows above: the source holds both the
    // bracketed DOI and the issue, and the names are those of 0xE.
    QTest::newRow("0x7F")
        << 0x7F
        << QList<ItemChange> { { 0, 1, "Smith, J. R.; Doe, J." },
               { 1, 1, "Lee A.<br>(Ed) Miller K." }, { 2, 1, "山田, 佐藤" },
               { 0, 3, "Journal of Cardiac Research [10.1000/jcr.2009.12] 12(3):1234-1256" },
               { 0, 7, "Brown, Alan" }, { 0, 12, "ABC123" } };
}

void TestEndNoteReader::fixtureRecords()
{
    QFETCH(int, bits);
    QFETCH(QList<ItemChange>, changes);
    QList<Items> expected = plainRecords();
    for (const ItemChange& change : changes)
        expected[change.record][change.item] = change.text;
    const ReaderRun run = runBytesWith<EndNoteReader>(fixture(), bits);
    // The count comes first because a failed QCOMPARE leaves the function, which keeps the loop
    // from indexing past a short list.
    QCOMPARE(run.records.size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(run.records.at(i), expected.at(i));
    // The run must also show one answer of 1 for each of the three records.
    QCOMPARE(run.answers, (QList<int> { 1, 1, 1 }));
}

void TestEndNoteReader::lineEndsAndCodes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("code");
    const QByteArray lf = fixture();
    QByteArray crlf = lf;
    // This relies on the fixture having bare LF ends; a CR LF already in it would turn into CR CR
    // LF.
    crlf.replace("\n", "\r\n");
    const QString text = QString::fromUtf8(lf);
    QTest::newRow("LF") << lf << int(CodeUtf8);
    QTest::newRow("CRLF") << crlf << int(CodeUtf8);
    // The code passed in is deliberately at odds with the bytes: the same records are expected, so
    // the mark has to win over the Shift-JIS setting.
    QTest::newRow("UTF-8 mark, CRLF, read as Shift-JIS")
        << QByteArray("\xEF\xBB\xBF") + crlf << int(CodeShiftJis);
    // The extra lines, one of them holding only blanks, must not produce a fourth record.
    QTest::newRow("trailing empty lines") << lf + "\n\n\n  \n" << int(CodeUtf8);
    // The fixture may hold only characters that Shift-JIS and EUC-JP can both express, or these
    // rows could not read back the same text.
    QTest::newRow("Shift-JIS") << encoded(text, "Shift_JIS") << int(CodeShiftJis);
    QTest::newRow("EUC-JP, CRLF") << encoded(QString(text).replace("\n", "\r\n"), "EUC-JP")
                                  << int(CodeEucJp);
}

void TestEndNoteReader::lineEndsAndCodes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, code);
    const ReaderRun run = runBytesWith<EndNoteReader>(bytes, 0, code);
    QCOMPARE(run.records, plainRecords());
}

void TestEndNoteReader::edgeCases_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QList<Items>>("expected");
    const QString today = QStringLiteral("26/01/02");
    QTest::newRow("a DOI field listing several gives the first")
        << "%0 Journal Article\r\n%J J\r\n%V 1\r\n%2 https://doi.org/10.1/a; 10.1/a.r001\r\n"
        << 0x40 << QList<Items> { items({ today, "", "", "J [10.1/a] 1", "", "", "", "", "EJ" }) };
    // With a publisher the book title moves behind the (In) mark in the title, and the publisher
    // alone becomes the source; volume 2 and pages 5-9 are not shown.
    QTest::newRow("book section with publisher")
        << "%0 Book Section\n%T Chap\n%B Book\n%I Pub\n%V 2\n%P 5-9\n" << 0
        << QList<Items> { items({ today, "", "Chap<br>(In) Book", "Pub", "", "", "", "", "EC" }) };
    QTest::newRow("book with journal, no book title")
        << "%0 Book\n%T Whole\n%J Series\n%I Pub\n" << 0
        << QList<Items> { items({ today, "", "Whole<br>(In) Series", "Pub", "", "", "", "", "EB" }) };
    // Without a publisher the book stays in the source as "Book 2:5-9", and the title gets no (In)
    // part.
    QTest::newRow("book section without publisher keeps the source")
        << "%0 Book Section\n%T Chap\n%B Book\n%V 2\n%P 5-9\n" << 0
        << QList<Items> { items({ today, "", "Chap", "Book 2:5-9", "", "", "", "", "EC" }) };
    QTest::newRow("publisher ends a journal source")
        << "%0 Journal Article\n%J J\n%V 1\n%I Pub\n" << 0
        << QList<Items> { items({ today, "", "", "J 1 Pub", "", "", "", "", "EJ" }) };
    // Thesis follows a conference record yet gives EJ, so an unknown type sets the default and
    // does not keep the EA before it. Only a missing type line carries the old code on, as the
    // next row shows.
    QTest::newRow("conference, unknown type")
        << "%0 Conference Proceedings\n%T A\n\n%0 Thesis\n%T B\n" << 0
        << QList<Items> { items({ today, "", "A", "", "", "", "", "", "EA" }),
               items({ today, "", "B", "", "", "", "", "", "EJ" }) };
    QTest::newRow("type carried to the next record")
        << "%0 Book\n%T A\n\n%T B\n" << 0
        << QList<Items> { items({ today, "", "A", "", "", "", "", "", "EB" }),
               items({ today, "", "B", "", "", "", "", "", "EB" }) };
    QTest::newRow("first record without a type is a journal article")
        << "%T Only a title\n" << 0
        << QList<Items> { items({ today, "", "Only a title", "", "", "", "", "", "EJ" }) };
    QTest::newRow("names given first join with a comma")
        << "%A John Smith\n%A Jane Doe\n" << 0
        << QList<Items> { items({ today, "John Smith, Jane Doe", "", "", "", "", "", "", "EJ" }) };
    // Continuation lines lose their leading blanks and join with one space. The %V line ends the
    // abstract, and a volume with no journal or pages makes the source "1".
    QTest::newRow("three-line abstract arrives whole")
        << "%T T\n%X First line\nsecond line\n   third line\n%V 1\n" << 0
        << QList<Items> { items({ today, "", "T", "1", "", "", "First line second line third line",
               "", "EJ" }) };
    QTest::newRow("keyword continuation is a further keyword")
        << "%K One\nTwo\n%T T\n" << 0
        << QList<Items> { items({ today, "", "T", "", "", "One, Two", "", "", "EJ" }) };
    // A skipped tag must still end the field before it; otherwise "more" and "more id" would be
    // added to the title "T".
    QTest::newRow("continuation after an unknown or gated tag is dropped")
        << "%T T\n%Z other\nmore\n%1 id\nmore id\n" << 0
        << QList<Items> { items({ today, "", "T", "", "", "", "", "", "EJ" }) };
    // The blank-led line comes before any tag is in force, so it is dropped like the first line,
    // whereas "x" follows a real title and continues it.
    QTest::newRow("text before the first tag and a blank-led tag are ignored")
        << "Exported by\n %T Not a tag\n%T Title\nx\n" << 0
        << QList<Items> { items({ today, "", "Title x", "", "", "", "", "", "EJ" }) };
    // A type alone does not count as text: the first record has an empty title and the second only
    // an unknown tag, so just the third arrives.
    QTest::newRow("records of no text are not delivered")
        << "%0 Book\n%T\n\n%Z nothing\n\n%0 Book\n%T Real\n" << 0
        << QList<Items> { items({ today, "", "Real", "", "", "", "", "", "EB" }) };
    QTest::newRow("a type line ends a record whose blank line is missing")
        << "%0 Book\n%T A\n%A Smith, J\n%0 Journal Article\n%T B\n%A Doe, K\n" << 0
        << QList<Items> { items({ today, "Smith, J", "A", "", "", "", "", "", "EB" }),
               items({ today, "Doe, K", "B", "", "", "", "", "", "EJ" }) };
    QTest::newRow("a line of blanks ends a record")
        << "%T A\n   \n%T B\n" << 0
        << QList<Items> { items({ today, "", "A", "", "", "", "", "", "EJ" }),
               items({ today, "", "B", "", "", "", "", "", "EJ" }) };
    // A repeated %T replaces the title, unlike repeated %A lines, which add names.
    QTest::newRow("year of a date, later value replaces")
        << "%D 2009 Jan 15\n%T A\n%T B\n" << 0
        << QList<Items> { items({ today, "", "B", "", "2009", "", "", "", "EJ" }) };
}

void TestEndNoteReader::edgeCases()
{
    QFETCH(QString, text);
    QFETCH(int, bits);
    QFETCH(QList<Items>, expected);
    QCOMPARE(runText<EndNoteReader>(text, bits).records, expected);
}

void TestEndNoteReader::separators()
{
    EndNoteReader reader;
    // The reader is built by hand here because the template helpers take only its type and leave
    // no place to set separators. The first entry shows up before the editors and the second
    // before the book title.
    reader.setFieldSeparators({ "[Hg]", "[In:]", "(pp)", "||" });
    reader.importSetup();
    const ReaderRun run = runLines(reader,
        QByteArray("%0 Book Section\n%A A B\n%E C D\n%T Chap\n%B Book\n%I Pub\n"));
    QCOMPARE(run.records.size(), 1);
    QCOMPARE(run.records.at(0).at(1), QStringLiteral("A B<br>[Hg] C D"));
    QCOMPARE(run.records.at(0).at(2), QStringLiteral("Chap<br>[In:] Book"));
}

void TestEndNoteReader::hostileInput()
{
    // Endless continuations and names stay within the store's capacities.
    QByteArray bytes = "%T " + QByteArray(3000, 't') + "\n";
    // Only the first round's text line continues the title. From the second round on it follows a
    // %K line, so it counts as a further keyword, and names and keywords grow with every round.
    for (int i = 0; i < 2000; ++i)
        bytes += "more title text\n%A Name" + QByteArray::number(i) + " X\n%K k" + QByteArray::number(i) + "\n";
    // Page and volume numbers of 100000 digits fit no integer type, so the page and source
    // handling must cope with them as text.
    bytes += QByteArray("%P ") + QByteArray(100000, '9') + "-1\n%V " + QByteArray(100000, '1') + "\n";
    const ReaderRun run = runBytesWith<EndNoteReader>(bytes, EndNoteReader::AllOptions);
    QCOMPARE(run.records.size(), 1);
    const QList<int> capacities = maxItemLengths();
    // Only the lengths are checked, so a text may be cut anywhere as long as it fits its item.
    for (int i = 0; i < StoredItemCount; ++i)
        QVERIFY(run.records.at(0).at(i).size() <= capacities.at(i));
    // Binary junk gives no record and no crash.
    QByteArray junk;
    // 7919 is odd, so the product modulo 256 runs through all 256 byte values before it repeats,
    // control bytes and line ends included. The junk is the same on every run.
    for (int i = 0; i < 5000; ++i)
        junk += char((i * 7919) % 256);
    runBytesWith<EndNoteReader>(junk, EndNoteReader::AllOptions);
}

VORN_TEST_GUILESS_MAIN(TestEndNoteReader)
#include "tst_endnotereader.moc"
