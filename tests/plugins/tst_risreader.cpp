/*
 * Feeds RIS text to RisReader through runBytesWith, runText and runLines and compares the records
 * that come out with lists written by hand. One fixture of three records is read under different
 * option bits, line ends and character codes, and cut short byte by byte. Small inline texts pin
 * down the rules for single fields, such as which tag wins and how the source is put together.
 * Expected records hold the import date, so the tests depend on init() fixing today's date first.
 */
#include "readerrun.h"
#include "risreader.h"
#include "testsupport.h"
#include "today.h"

namespace
{
QByteArray fixtureInRisreader()
{
    return TestSupport::readAll(TestSupport::dataPath(QStringLiteral("ris/three-records.ris")));
}

// The fixtureInRisreader read with bits 0.
QList<Items> plainRecordsInRisreader()
{
    // Item 3 is the source and item 5 the keywords, the two that option bits change in
    // fixtureRecords_data(). Item 5 is empty here because bits 0 leave the keywords out. Names
    // that hold a comma each end in a semicolon, the last one too; names without one are joined by
    // commas.
    return {
        items({ "26/01/02", "Smith, John R.; Doe, Jane;",
            "Calcium transport in adult rat cardiomyocytes",
            "Journal of Cardiac Research [10.1000/jcr.2009.12] 12(3):1234-1256", "2009", "",
            "Calcium uptake was measured. The results show a steady rise.", "", "EJ", "",
            "https://example.org/a1", "Printed copy", "ABC123" }),
        items({ "26/01/02", "Lee, Anne;<br>(Ed)Miller, Karl", "Cell growth", "45-67", "2011", "",
            "About cells.", "", "EC" }),
        items({ "26/01/02", "山田太郎, 佐藤花子", "心筋細胞のカルシウム輸送",
            "日本生理学雑誌 70:10-18", "2015", "", "", "", "KJ" }),
    };
}
} // namespace

class TestRisReader : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before each data row, so the "26/01/02" in the expected records holds on
    // whatever day the tests run.
    void init() { Today::set(QDate(2026, 1, 2)); }
    void cleanup() { Today::set(QDate()); }
    void fixtureRecords_data();
    void fixtureRecords();
    void lineEndsAndCodes_data();
    void lineEndsAndCodes();
    void edgeCases_data();
    void edgeCases();
    void hostileInput();
    void cutAtEveryByte();
    void serviceExport();
};

void TestRisReader::fixtureRecords_data()
{
    QTest::addColumn<int>("bits");
    // Each change is a record index, an item index and the new text. A row lists only what differs
    // from bits 0; the other items must stay as they are.
    QTest::addColumn<QList<ItemChange>>("changes");
    QTest::newRow("0") << 0 << QList<ItemChange>();
    QTest::newRow("0x1 abbreviated first")
        << 0x1 << QList<ItemChange> { { 0, 3, "J Card Res [10.1000/jcr.2009.12] 12(3):1234-1256" } };
    // A keyword that itself holds a comma is quoted, since commas also separate the keywords.
    QTest::newRow("0x2 keywords")
        << 0x2 << QList<ItemChange> { { 0, 5, "Calcium, \"Heart, adult\"" } };
    QTest::newRow("0x3")
        << 0x3
        << QList<ItemChange> { { 0, 3, "J Card Res [10.1000/jcr.2009.12] 12(3):1234-1256" },
               { 0, 5, "Calcium, \"Heart, adult\"" } };
}

// A file cut anywhere inside its last record before its "ER  -" line stores the records
// before it whole and none of the last, and says why once the last holds any text.
void TestRisReader::cutAtEveryByte()
{
    const QByteArray bytes = fixtureInRisreader();
    const qsizetype last = bytes.lastIndexOf("TY  -");
    const qsizetype end = bytes.lastIndexOf("ER  -");
    QVERIFY(last > 0 && end > last);
    QList<Items> expected = plainRecordsInRisreader();
    expected.removeLast();
    // The longest cut is end + 1 bytes, which keeps only the "E" of the last "ER" line, so the
    // record is never closed. The shortest, at last, leaves just the records before it.
    for (qsizetype cut = last; cut < end + 2; ++cut) {
        // A new reader for each cut keeps state from the previous one out. It is held here, not
        // made by a helper, because leftOutReason() is asked after the run.
        RisReader reader;
        reader.importSetup();
        const ReaderRun run = runLines(reader, bytes.left(cut));
        QVERIFY2(run.records == expected, qPrintable(QString::number(cut)));
        const qsizetype secondLine = bytes.indexOf('\n', last) + 1;
        // A tag such as "AU  - " takes six bytes, so from nine bytes on the second line has at
        // least three of text, enough for one kanji in UTF-8. Shorter cuts may hold no text and
        // are not checked for a reason.
        if (cut > secondLine + 8)
            QVERIFY2(!reader.leftOutReason().isEmpty(), qPrintable(QString::number(cut)));
    }
}

void TestRisReader::fixtureRecords()
{
    QFETCH(int, bits);
    QFETCH(QList<ItemChange>, changes);
    QList<Items> expected = plainRecordsInRisreader();
    for (const ItemChange& change : changes)
        expected[change.record][change.item] = change.text;
    const ReaderRun run = runBytesWith<RisReader>(fixtureInRisreader(), bits);
    // QCOMPARE leaves the function on failure, so the at(i) calls below cannot run past a short
    // list.
    QCOMPARE(run.records.size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(run.records.at(i), expected.at(i));
}

void TestRisReader::lineEndsAndCodes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("code");
    const QByteArray lf = fixtureInRisreader();
    QByteArray crlf = lf;
    crlf.replace("\n", "\r\n");
    const QString text = QString::fromUtf8(lf);
    QTest::newRow("LF") << lf << int(CodeUtf8);
    QTest::newRow("CRLF") << crlf << int(CodeUtf8);
    QByteArray lfCr = lf;
    lfCr.replace("\n", "\n\r");
    QByteArray cr = lf;
    cr.replace("\n", "\r");
    QTest::newRow("LF CR") << lfCr << int(CodeUtf8);
    QTest::newRow("CR") << cr << int(CodeUtf8);
    QTest::newRow("LF CR, Shift-JIS")
        << encoded(QString::fromUtf8(lfCr), "Shift_JIS") << int(CodeShiftJis);
    // The mark has to win over the code passed in: under CodeAscii the Japanese record must still
    // come out right.
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF") + crlf << int(CodeAscii);
    // The extra "ER" line closes a record without text, so there must be no fourth record.
    QTest::newRow("leading and trailing empty lines")
        << "\n\r\n" + lf + "\nER  - \n\n" << int(CodeUtf8);
    QTest::newRow("Shift-JIS") << encoded(text, "Shift_JIS") << int(CodeShiftJis);
    QTest::newRow("EUC-JP") << encoded(text, "EUC-JP") << int(CodeEucJp);
}

void TestRisReader::lineEndsAndCodes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, code);
    QCOMPARE(runBytesWith<RisReader>(bytes, 0, code).records, plainRecordsInRisreader());
}

void TestRisReader::edgeCases_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QList<Items>>("expected");
    // Has to match the date in init(). It is written out because QtTest calls a _data function
    // before init(), when the date is not fixed yet.
    const QString today = QStringLiteral("26/01/02");
    // Once there is an AU line, A1 is ignored, even standing between two AU lines.
    QTest::newRow("AU before A1")
        << "AU  - Smith J\nA1  - Other O\nAU  - Doe J\nER  - \n" << 0
        << QList<Items> { items({ today, "Smith J, Doe J", "", "", "", "", "", "", "EJ" }) };
    QTest::newRow("editors without commas")
        << "A1  - Smith J\nED  - Doe J\nED  - Roe R\nER  -\n" << 0
        << QList<Items> { items({ today, "Smith J<br>(Ed)Doe J, Roe R", "", "", "", "", "", "",
            "EJ" }) };
    // A1, T1, JO and Y1 are enough when AU, TI, JF and PY are absent. Of the date 2001/02/03 only
    // the year is kept.
    QTest::newRow("A1/T1/JO/Y1 record is kept")
        << "TY  - JOUR\nA1  - Smith J\nT1  - Title\nJO  - J Abbr\nY1  - 2001/02/03\nER  -\n"
        << 0 << QList<Items> { items({ today, "Smith J", "Title", "J Abbr", "2001", "", "", "",
                  "EJ" }) };
    // A short end page is completed from the start page: 100 and 9 give 100-109. Without a volume
    // there is no colon before the pages.
    QTest::newRow("source without volume")
        << "JF  - Journal\nIS  - 4\nSP  - 100\nEP  - 9\nER  - \n" << 0
        << QList<Items> { items({ today, "", "", "Journal (4) 100-109", "", "", "", "", "EJ" }) };
    QTest::newRow("source without journal")
        << "VL  - 12\nIS  - 3\nSP  - 100\nEP  - 109\nER  - \n" << 0
        << QList<Items> { items({ today, "", "", "12(3):100-109", "", "", "", "", "EJ" }) };
    // The order is T2, then J2, then JA; the fourth record shows that JO still comes before T2.
    QTest::newRow("journal from T2, J2, JA when JO and JF are missing")
        << "T2  - Second\nJ2  - Abbr\nJA  - JA\nVL  - 1\nER  - \nJ2  - Abbr\nJA  - JA\nVL  - 2\n"
           "ER  - \nJA  - JA\nVL  - 3\nER  - \nJO  - Jo\nT2  - Second\nVL  - 4\nER  - \n"
        << 0
        << QList<Items> { items({ today, "", "", "Second 1", "", "", "", "", "EJ" }),
               items({ today, "", "", "Abbr 2", "", "", "", "", "EJ" }),
               items({ today, "", "", "JA 3", "", "", "", "", "EJ" }),
               items({ today, "", "", "Jo 4", "", "", "", "", "EJ" }) };
    // The address before the DOI is dropped, and the brackets stand between journal and volume.
    QTest::newRow("DO gives the DOI in the source")
        << "JF  - Journal\nVL  - 12\nSP  - 100\nEP  - 9\nDO  - https://doi.org/10.1000/xyz\n"
           "ER  - \nDO  - 10.1/abc\nTI  - T\nER  - \n"
        << 0
        << QList<Items> { items({ today, "", "", "Journal [10.1000/xyz] 12:100-109", "", "", "",
                              "", "EJ" }),
               items({ today, "", "T", "[10.1/abc]", "", "", "", "", "EJ" }) };
    QTest::newRow("a DOI field listing several gives the first")
        << "JO  - PLoS Med\nVL  - 17\r\nDO  - 10.1371/journal.pmed.1003002; "
           "10.1371/journal.pmed.1003002.r001;\r\nER  - \r\nJO  - J\nDO  - doi: 10.1/Y, 10.1/z\n"
           "ER  - \n"
        << 0
        << QList<Items> { items({ today, "", "", "PLoS Med [10.1371/journal.pmed.1003002] 17", "",
                              "", "", "", "EJ" }),
               items({ today, "", "", "J [10.1/Y]", "", "", "", "", "EJ" }) };
    // A bare "doi:" does not use up the place, so the next DO line supplies the DOI and the third
    // is ignored.
    QTest::newRow("DO lines: the first DOI; doi: or an address alone gives none")
        << "JO  - J\nDO  - doi:\nDO  - 10.1/a\nDO  - 10.1/b\nER  - \nJO  - K\n"
           "DO  - https://doi.org/\nER  - \n"
        << 0
        << QList<Items> { items({ today, "", "", "J [10.1/a]", "", "", "", "", "EJ" }),
               items({ today, "", "", "K", "", "", "", "", "EJ" }) };
    QTest::newRow("pages alone")
        << "SP  - 100\nER  - \n" << 0
        << QList<Items> { items({ today, "", "", "100", "", "", "", "", "EJ" }) };
    // THES gives EJ although the record before it was EA: an unlisted type word falls back to EJ
    // and does not keep the earlier type.
    QTest::newRow("type words, padded TY")
        << "TY  - BOOK\nTI  - A\nER  - \nTY  - JOUR \nTI  - B\nER  - \nTY  - ABST\nTI  - C\n"
           "ER  - \nTY  - THES\nTI  - D\nER  - \n"
        << 0
        << QList<Items> { items({ today, "", "A", "", "", "", "", "", "EB" }),
               items({ today, "", "B", "", "", "", "", "", "EJ" }),
               items({ today, "", "C", "", "", "", "", "", "EA" }),
               items({ today, "", "D", "", "", "", "", "", "EJ" }) };
    // The type outlives the "ER" line, unlike names and other text, so C is still EC from the CHAP
    // before B.
    QTest::newRow("first record before any TY is J, type carries over")
        << "TI  - A\nER  - \nTY  - CHAP\nTI  - B\nER  - \nTI  - C\nER  - \n" << 0
        << QList<Items> { items({ today, "", "A", "", "", "", "", "", "EJ" }),
               items({ today, "", "B", "", "", "", "", "", "EC" }),
               items({ today, "", "C", "", "", "", "", "", "EC" }) };
    QTest::newRow("no names leak after an empty ER")
        << "TY  - JOUR\nAU  - Leak L\nER  - \nER  - \nTI  - Clean\nER  - \n" << 0
        << QList<Items> { items({ today, "Leak L", "", "", "", "", "", "", "EJ" }),
               items({ today, "", "Clean", "", "", "", "", "", "EJ" }) };
    QTest::newRow("a record of no text is not delivered and leaks nothing")
        << "TY  - JOUR\nAU  - \nKW  - ignored\nER  - \nTI  - Next\nER  - \n" << 0
        << QList<Items> { items({ today, "", "Next", "", "", "", "", "", "EJ" }) };
    QTest::newRow("Y1 and N2 only fall back")
        << "PY  - 1999\nY1  - 2001\nAB  - Abstract\nN2  - Other\nER  - \n" << 0
        << QList<Items> { items({ today, "", "", "", "1999", "", "Abstract", "", "EJ" }) };
    // A file cut inside its last record: the cut record is not stored.
    QTest::newRow("last record without ER")
        << "TI  - A\nER  - \nTI  - B" << 0
        << QList<Items> { items({ today, "", "A", "", "", "", "", "", "EJ" }) };
    QTest::newRow("cut inside the last record, nothing of it stored")
        << "TY  - JOUR\nAU  - Lee, A\nTI  - One\nER  - \nTY  - JOUR\nAU  - Grey, B\nTI  - Tw"
        << 0 << QList<Items> { items({ today, "Lee, A;", "One", "", "", "", "", "", "EJ" }) };
    // An untagged line continues the tag above it: a new keyword after KW, text joined by one
    // space after AB, nothing after DO. Bits 0x2 are needed for the keywords to appear.
    QTest::newRow("continuations and keyword continuation; a DOI keeps its first line")
        << "KW  - One\nTwo\nAB  - First\n  second\nDO  - 10.1/x\nlost\nER  - \n" << 0x2
        << QList<Items> { items({ today, "", "", "[10.1/x]", "", "One, Two", "First second", "",
            "EJ" }) };
    // The earlier record must be finished before the new type is taken, or One would become EB.
    // The CHAP record has no text, so it yields nothing.
    QTest::newRow("a TY line ends a record whose ER line is missing")
        << "TY  - JOUR\nAU  - Lee, A\nTI  - One\nTY  - BOOK\nAU  - Grey, B\nTI  - Two\nER  - \n"
           "TY  - CHAP\nTY  - JOUR\nTI  - Three\nER  - \n"
        << 0
        << QList<Items> { items({ today, "Lee, A;", "One", "", "", "", "", "", "EJ" }),
               items({ today, "Grey, B;", "Two", "", "", "", "", "", "EB" }),
               items({ today, "", "Three", "", "", "", "", "", "EJ" }) };
    QTest::newRow("untagged text before a record is ignored")
        << "Provider: Example\n\nTI  - A\nER  - \n" << 0
        << QList<Items> { items({ today, "", "A", "", "", "", "", "", "EJ" }) };
}

void TestRisReader::edgeCases()
{
    QFETCH(QString, text);
    QFETCH(int, bits);
    QFETCH(QList<Items>, expected);
    QCOMPARE(runText<RisReader>(text, bits).records, expected);
}

// As Scopus and Rayyan write it: a mark, CRLF, the journal in T2, a DOI, a wrapped
// abstract and UTF-8 names, read under the default code 1.
void TestRisReader::serviceExport()
{
    // A hex escape swallows every hex digit after it, so a letter from a to f directly behind one
    // needs a split literal.
    const QByteArray file = "\xEF\xBB\xBFTY  - JOUR\r\n"
                            "AU  - M\xC3\xBCller, K.\r\n"
                            "AU  - de So\xC3\xA1rez, P.\r\n"
                            "TI  - Caf\xC3\xA9 workers\r\n"
                            "T2  - Journal of Work\r\n"
                            "J2  - J Work\r\n"
                            "PY  - 2020\r\n"
                            "VL  - 62\r\n"
                            "IS  - 3\r\n"
                            "SP  - 100\r\n"
                            "EP  - 109\r\n"
                            "DO  - 10.1002/1348-9585.12100\r\n"
                            "AB  - First part\r\n"
                            "second part.\r\n"
                            "ER  - \r\n"
                            "\r\n";
    const Items expected = items({ "26/01/02",
        QString::fromUtf8("M\xC3\xBCller, K.; de So\xC3\xA1rez, P.;"),
        QString::fromUtf8("Caf\xC3\xA9 workers"),
        "Journal of Work [10.1002/1348-9585.12100] 62(3):100-109", "2020", "",
        "First part second part.", "", "EJ" });
    QCOMPARE(runBytesWith<RisReader>(file, 0, CodeShiftJis).records, QList<Items> { expected });
    // Without its three mark bytes the file must still be read as UTF-8, though the code passed
    // says Shift-JIS.
    QCOMPARE(runBytesWith<RisReader>(file.mid(3), 0, CodeShiftJis).records,
        QList<Items> { expected });
}

void TestRisReader::hostileInput()
{
    QByteArray bytes;
    for (int i = 0; i < 3000; ++i)
        bytes += "AU  - Name" + QByteArray::number(i) + ", X\nKW  - k\nAB  - "
            + QByteArray(2000, 'a') + "\n";
    // With the end page completed from the start page, the range would run to some 400,000
    // characters; the abstract lines add up to about 6,000,000.
    bytes += "SP  - " + QByteArray(200000, '9') + "\nEP  - 1\nER  - \n";
    const ReaderRun run = runBytesWith<RisReader>(bytes, RisReader::AllOptions);
    QCOMPARE(run.records.size(), 1);
    // Only the upper limit of each item is checked, not what text is kept.
    const QList<int> capacities = maxItemLengths();
    for (int i = 0; i < StoredItemCount; ++i)
        QVERIFY(run.records.at(0).at(i).size() <= capacities.at(i));
}

// TestRisReader has Q_OBJECT in a .cpp file, so its generated moc code must be included below for
// the program to link.
VORN_TEST_GUILESS_MAIN(TestRisReader)
#include "tst_risreader.moc"
