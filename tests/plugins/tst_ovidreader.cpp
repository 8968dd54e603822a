/*
 * Feeds small Ovid exports to OvidReader and compares the stored items of the records with
 * complete expected lists. One fixture of three records serves most of the tests:
 * plainRecordsInOvidreader holds its result with no option set, and the rows describe an option by
 * what it changes in that result. Other tests give the reader short texts of their own or call
 * setSource directly. Item 0 holds the day of the import, so init sets a known day and cleanup
 * clears it again.
 */
#include "ovidreader.h"
#include "readerrun.h"
#include "testsupport.h"
#include "today.h"

namespace
{
// The three records differ on purpose. The first has the "AU  - " tag form, wrapped lines and both
// source lines, the second the bare "AU " form and a YR line, and the third Japanese text with no
// blank before the year and no empty line at its end.
const char* const ovidFixture = "<1>\n"
                                "AU  - Smith JR\n"
                                "AU  - Doe J\n"
                                "FA  - Smith, John R\n"
                                "FA  - Doe, Jane\n"
                                "TI  - Calcium transport in adult rat\n"
                                "      cardiomyocytes.\n"
                                "SO  - Journal of Cardiac Research. 12(3):1234-56, 2009 Jan.\n"
                                "AS  - J Card Res. 2009 Jan;12(3):1234-56\n"
                                "MH  - Calcium\n"
                                "MH  - Heart, Adult\n"
                                "AB  - Calcium uptake was measured.\n"
                                "      The results show a steady rise.\n"
                                "PT  - Journal Article\n"
                                "XL  - https://example.org/a1\n"
                                "XL  - https://example.org/a2\n"
                                "\n"
                                "<2>\n"
                                "AU Lee A\n"
                                "TI Cell growth\n"
                                "AS Handbook of Cells. 2011;2:45-67\n"
                                "YR 2010\n"
                                "PT Book\n"
                                "\n"
                                "<3>\n"
                                "AU  - 山田太郎\n"
                                "TI  - 心筋細胞\n"
                                "AS  - 日本生理学雑誌2015;70:10-8\n";

// A shortened last page borrows its leading digits from the first: 1234-56 becomes 1234-1256 and
// 10-8 becomes 10-18. The second record has 2011 in its source but 2010 on its YR line, and YR
// wins. The third has no PT line and keeps the book type of the second, with K as its first letter
// where the English records have E.
QList<Items> plainRecordsInOvidreader()
{
    return {
        items({ "26/01/02", "Smith JR, Doe J", "Calcium transport in adult rat cardiomyocytes.",
            "J Card Res. 12(3):1234-1256", "2009", "",
            "Calcium uptake was measured. The results show a steady rise.", "", "EJ", "",
            "https://example.org/a1<br>https://example.org/a2" }),
        items({ "26/01/02", "Lee A", "Cell growth", "Handbook of Cells. 2:45-67", "2010", "", "",
            "", "EB" }),
        items({ "26/01/02", "山田太郎", "心筋細胞", "日本生理学雑誌 70:10-18", "2015", "", "", "",
            "KB" }),
    };
}

} // namespace

class TestOvidReader : public QObject
{
    Q_OBJECT

private slots:
    // January 2, 2026 appears as "26/01/02" in item 0 of the expected records.
    void init() { Today::set(QDate(2026, 1, 2)); }
    void cleanup() { Today::set(QDate()); }
    void fixtureRecords_data();
    void fixtureRecords();
    void lineEnds_data();
    void lineEnds();
    void sources_data();
    void sources();
    void edgeCases_data();
    void edgeCases();
    void serviceExport();
    void setupStartsClean();
};

// A change names record, item and new text, counted from 0, and replaces that one text in the
// plain result; whatever a row does not list has to stay the same.
void TestOvidReader::fixtureRecords_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<QList<ItemChange>>("changes");
    QTest::newRow("0") << 0 << QList<ItemChange>();
    QTest::newRow("0x1 full names")
        << 0x1 << QList<ItemChange> { { 0, 1, "Smith, John R; Doe, Jane;" } };
    // SO takes the place of AS here. Records 1 and 2 have no SO line and lose their source. Record
    // 2 also loses its year, which came from AS, while record 1 keeps 2010 from YR.
    QTest::newRow("0x2 SO lines")
        << 0x2
        << QList<ItemChange> { { 0, 3, "Journal of Cardiac Research. 12(3):1234-1256" },
               { 1, 3, "" }, { 2, 3, "" }, { 2, 4, "" } };
    QTest::newRow("0x4 keywords")
        << 0x4 << QList<ItemChange> { { 0, 5, "Calcium, Heart, Adult" } };
}

void TestOvidReader::fixtureRecords()
{
    QFETCH(int, bits);
    QFETCH(QList<ItemChange>, changes);
    // A fresh copy for the row, so its changes do not reach other rows.
    QList<Items> expected = plainRecordsInOvidreader();
    for (const ItemChange& change : changes)
        expected[change.record][change.item] = change.text;
    QCOMPARE(runBytesWith<OvidReader>(ovidFixture, bits).records, expected);
}

void TestOvidReader::lineEnds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("code");
    const QByteArray lf(ovidFixture);
    QByteArray crlf = lf;
    crlf.replace("\n", "\r\n");
    QTest::newRow("LF") << lf << int(CodeUtf8);
    // The byte order mark must not become part of "<1>", and the extra empty lines at the end must
    // not produce a fourth record.
    QTest::newRow("CRLF, mark, trailing empty lines")
        << QByteArray("\xEF\xBB\xBF") + crlf + "\r\n\r\n" << int(CodeUtf8);
    QTest::newRow("leading empty lines") << "\n\n" + lf << int(CodeUtf8);
    // Derived from the LF text, as crlf is; replacing inside crlf would double the CR characters.
    QByteArray lfCr = lf;
    lfCr.replace("\n", "\n\r");
    QByteArray cr = lf;
    cr.replace("\n", "\r");
    QTest::newRow("LF CR") << lfCr << int(CodeUtf8);
    QTest::newRow("CR") << cr << int(CodeUtf8);
    // The only row with bytes in another encoding, so it passes its own code along with them.
    QTest::newRow("EUC-JP") << encoded(QString::fromUtf8(lf), "EUC-JP") << int(CodeEucJp);
}

void TestOvidReader::lineEnds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, code);
    QCOMPARE(runBytesWith<OvidReader>(bytes, 0, code).records, plainRecordsInOvidreader());
}

// The date is taken out of the source and its year returned separately, whether it stands before
// the volume or after the pages. In 567-72 the last page takes the 5 of the first and becomes 572.
void TestOvidReader::sources_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("year");
    QTest::newRow("abbreviated") << "J Clin Oncol. 2003 Feb 15;21(4):567-72"
                                 << "J Clin Oncol. 21(4):567-572" << "2003";
    QTest::newRow("unabbreviated") << "Journal of Clinical Oncology. 21(4):567-72, 2003 Feb 15."
                                   << "Journal of Clinical Oncology. 21(4):567-572" << "2003";
    QTest::newRow("no blank before the year")
        << "Nihon Rinsho2003;12:1234-45" << "Nihon Rinsho 12:1234-1245" << "2003";
    // An open page range has no last page to complete, so "130-" stays as it is.
    QTest::newRow("year only") << "J Biol. 2003;12:130-" << "J Biol. 12:130-" << "2003";
    QTest::newRow("year and month, no day")
        << "J Biol. 2003 Dec;12:130-135" << "J Biol. 12:130-135" << "2003";
    QTest::newRow("no year") << "J Biol. 12:99-100" << "J Biol. 12:99-100" << "";
    QTest::newRow("volume and pages alone") << "12:1234-45" << "12:1234-1245" << "";
    QTest::newRow("no volume-page pattern") << "Some Book, Tokyo" << "Some Book, Tokyo" << "";
}

// The year comes back through the second argument. The string starts empty, so the rows without a
// year also show that nothing is written into it.
void TestOvidReader::sources()
{
    QFETCH(QString, value);
    QFETCH(QString, source);
    QFETCH(QString, year);
    QString found;
    QCOMPARE(OvidReader::setSource(value, &found), source);
    QCOMPARE(found, year);
}

void TestOvidReader::edgeCases_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QList<Items>>("expected");
    const QString today = QStringLiteral("26/01/02");
    // "TI  -dash" has no blank after the hyphen, yet the hyphen still belongs to the tag and not
    // to the title.
    QTest::newRow("both tag forms, hyphen dropped")
        << "<1>\nAU Smith J\nAU  - Doe J\nTI  -dash\n" << 0
        << QList<Items> { items({ today, "Smith J, Doe J", "dash", "", "", "", "", "", "EJ" }) };
    // Blanks inside the brackets are accepted. The titles after "<4.>" and "<5>x" give no record
    // and do not replace C, so the list goes from C to F.
    QTest::newRow("number lines with blanks and a period")
        << "<1>\nTI A\n< 2>\nTI B\n<3. >\nTI C\n<4.>\nTI D\n<5>x\nTI E\n<6..>\nTI F\n" << 0
        << QList<Items> { items({ today, "", "A", "", "", "", "", "", "EJ" }),
               items({ today, "", "B", "", "", "", "", "", "EJ" }),
               items({ today, "", "C", "", "", "", "", "", "EJ" }),
               items({ today, "", "F", "", "", "", "", "", "EJ" }) };
    // Asking for full names does not cost a record its authors: without FA lines the AU names
    // stay. With both, FA wins whatever AU says.
    QTest::newRow("full names wanted, only AU lines")
        << "<1>\nAU  - Lee A\nTI  - A\n<2>\nFA  - Lee, Anna\nAU  - Lee A\nTI  - B\n" << 0x1
        << QList<Items> { items({ today, "Lee A", "A", "", "", "", "", "", "EJ" }),
               items({ today, "Lee, Anna;", "B", "", "", "", "", "", "EJ" }) };
    // The year goes together with the ignored SO line, so item 4 stays empty too.
    QTest::newRow("SO without bit 1 gives no source")
        << "<1>\nTI A\nSO J. 2003;1:2-3\n" << 0
        << QList<Items> { items({ today, "", "A", "", "", "", "", "", "EJ" }) };
    // The type lasts until another PT line changes it: the second record has none and stays EC.
    QTest::newRow("type names, carried over")
        << "<1>\nTI A\nPT Book Section\n<2>\nTI B\n<3>\nTI C\nPT Review\nPT Conference "
           "Proceedings\n"
        << 0
        << QList<Items> { items({ today, "", "A", "", "", "", "", "", "EC" }),
               items({ today, "", "B", "", "", "", "", "", "EC" }),
               items({ today, "", "C", "", "", "", "", "", "EA" }) };
    // A number line alone opens a record but fills nothing, so records 1 and 2 are not delivered.
    QTest::newRow("empty number-line records give nothing")
        << "<1>\n<2>\n\n<3>\nTI A\n" << 0
        << QList<Items> { items({ today, "", "A", "", "", "", "", "", "EJ" }) };
}

void TestOvidReader::edgeCases()
{
    QFETCH(QString, text);
    QFETCH(int, bits);
    QFETCH(QList<Items>, expected);
    QCOMPARE(runText<OvidReader>(text, bits).records, expected);
}

// As the service writes it now: a mark, CRLF, "<n. >" number lines, wrapped fields and
// UTF-8 names, read under the default code 1.
void TestOvidReader::serviceExport()
{
    // VN, DB and AN lines have no place in the expected items and must not disturb the fields
    // around them.
    const QByteArray file = "\xEF\xBB\xBF<1. >\r\n"
                            "VN  - Ovid Technologies\r\n"
                            "DB  - Ovid MEDLINE(R) ALL\r\n"
                            "AN  - 31234567\r\n"
                            "AU  - M\xC3\xBCller K\r\n"
                            "AU  - de So\xC3\xA1rez P\r\n"
                            "TI  - Caf\xC3\xA9 workers and their long\r\n"
                            "      working hours.\r\n"
                            "AS  - J Occup Health. 2020 Mar;62(3):100-9\r\n"
                            "YR  - 2020\r\n"
                            "PT  - Journal Article\r\n"
                            "\r\n"
                            "<2. >\r\n"
                            "AU  - Tolvan JD\r\n"
                            "TI  - Second record.\r\n"
                            "AS  - Ann Work. 2019;7:1-2\r\n"
                            "\r\n";
    const QString today = QStringLiteral("26/01/02");
    const QList<Items> expected {
        items({ today, QString::fromUtf8("M\xC3\xBCller K, de So\xC3\xA1rez P"),
            QString::fromUtf8("Caf\xC3\xA9 workers and their long working hours."),
            "J Occup Health. 62(3):100-109", "2020", "", "", "", "EJ" }),
        items({ today, "Tolvan JD", "Second record.", "Ann Work. 7:1-2", "2019", "", "", "",
            "EJ" }),
    };
    // Drops the three bytes of the mark. Both forms are then read under the Shift-JIS code, so
    // UTF-8 has to be recognised with the mark and without it.
    QByteArray plain = file.mid(3);
    QCOMPARE(runBytesWith<OvidReader>(file, 0x1, CodeShiftJis).records, expected);
    QCOMPARE(runBytesWith<OvidReader>(plain, 0x1, CodeShiftJis).records, expected);
}

void TestOvidReader::setupStartsClean()
{
    // A second run in the same reader: the number-line counter starts again.
    OvidReader reader;
    reader.importSetup();
    const ReaderRun first = runLines(reader, QByteArray(ovidFixture));
    reader.importSetup();
    const ReaderRun second = runLines(reader, QByteArray(ovidFixture));
    // The first run is checked against the known result, as two runs that fail alike would still
    // be equal to each other.
    QCOMPARE(first.records, plainRecordsInOvidreader());
    QCOMPARE(second.records, first.records);
}

VORN_TEST_GUILESS_MAIN(TestOvidReader)
#include "tst_ovidreader.moc"
