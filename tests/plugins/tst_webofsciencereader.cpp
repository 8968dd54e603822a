/*
 * Runs tagged Web of Science text through WebOfScienceReader and compares the records with
 * expected item lists. One fixture of two records serves several tests:
 * plainRecordsInWebofsciencereader() gives its result with no option set, and other tests alter a
 * copy of that list. The bits passed along switch on full names (0x1), full source title (0x2),
 * UID (0x4) and DOI (0x8). A test that asks for leftOutReason() holds the reader itself and calls
 * importSetup() before the run, as the answer belongs to that object.
 */
#include "readerrun.h"
#include "testsupport.h"
#include "today.h"
#include "webofsciencereader.h"

namespace
{
// Two records as Web of Science saves them, header and end lines included.
const char* const wosFixture = "FN Web of Science\n"
                               "VR 1.0\n"
                               "PT J\n"
                               "AU Smith, JR\n"
                               "   Doe, J\n"
                               "AF Smith, John R.\n"
                               "   Doe, Jane\n"
                               "TI Calcium transport in adult rat\n"
                               "   cardiomyocytes\n"
                               "SO JOURNAL OF CARDIAC\n"
                               "   RESEARCH\n"
                               "LA English\n"
                               "DE calcium; heart\n"
                               "   mitochondria\n"
                               "AB Calcium uptake was measured.\n"
                               "   The results show a steady rise.\n"
                               "C1 Example Univ, Dept Physiol, Springfield, USA.\n"
                               "   second address line\n"
                               "JI J. Card. Res.\n"
                               "PY 2009 \n"
                               "VL 12\n"
                               "IS 3\n"
                               "BP 1234\n"
                               "EP 56\n"
                               "DI 10.1000/jcr.2009.12\n"
                               "UT WOS:000123456700001\n"
                               "ER\n"
                               "\n"
                               "PT J\n"
                               "AU 山田太郎\n"
                               "TI 心筋細胞\n"
                               "SO 日本生理学雑誌\n"
                               "PY 2015\n"
                               "VL 70\n"
                               "BP 10\n"
                               "EP 18\n"
                               "ER  \n"
                               "\n"
                               "EF\n";

// The baseline for the fixture with no option bit set. In the first record JI supplies the source
// although SO is there too, and BP 1234 with EP 56 gives 1234-1256, the missing leading digits
// coming from the begin page. DE has no semicolon at its line break, hence "heart mitochondria".
QList<Items> plainRecordsInWebofsciencereader()
{
    // The second record has no JI, so its source falls back to SO. Its author gets no closing
    // semicolon, unlike the names in the first record, and its type is "KJ" instead of "EJ".
    return {
        items({ "26/01/02", "Smith, JR; Doe, J;", "Calcium transport in adult rat cardiomyocytes",
            "J. Card. Res. 12(3):1234-1256", "2009", "calcium; heart mitochondria",
            "Calcium uptake was measured. The results show a steady rise.", "", "EJ" }),
        items({ "26/01/02", "山田太郎", "心筋細胞", "日本生理学雑誌 70:10-18", "2015", "", "", "",
            "KJ" }),
    };
}

} // namespace

class TestWebOfScienceReader : public QObject
{
    Q_OBJECT

private slots:
    // The date is the first item of a record, so it has to be fixed for the comparisons to hold on
    // another day.
    void init() { Today::set(QDate(2026, 1, 2)); }
    void cleanup() { Today::set(QDate()); }
    void fixtureRecords_data();
    void fixtureRecords();
    void lineEnds_data();
    void lineEnds();
    void edgeCases_data();
    void edgeCases();
    void serviceExport();
    void lastRecordWithoutEr();
    void cutAtEveryByte();
    void peerReviewDois_data();
    void peerReviewDois();
};

// A row lists just what its bits change against the baseline, as record index, item index and new
// text. The second fixture record has no AF, JI, UT or DI line, so no change refers to it.
void TestWebOfScienceReader::fixtureRecords_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<QList<ItemChange>>("changes");
    QTest::newRow("0") << 0 << QList<ItemChange>();
    // AF replaces AU here; the second record keeps its AU name for want of an AF line.
    QTest::newRow("0x1 full names")
        << 0x1
        << QList<ItemChange> { { 0, 1, "Smith, John R.; Doe, Jane;" } };
    QTest::newRow("0x2 full source")
        << 0x2 << QList<ItemChange> { { 0, 3, "JOURNAL OF CARDIAC RESEARCH 12(3):1234-1256" } };
    // The UID goes to item 12, without the "WOS:" in front of it.
    QTest::newRow("0x4 UID") << 0x4 << QList<ItemChange> { { 0, 12, "000123456700001" } };
    // The DOI stands in brackets between the journal name and the volume.
    QTest::newRow("0x8 DOI")
        << 0x8
        << QList<ItemChange> { { 0, 3, "J. Card. Res. [10.1000/jcr.2009.12] 12(3):1234-1256" } };
    QTest::newRow("0xF")
        << 0xF
        << QList<ItemChange> { { 0, 1, "Smith, John R.; Doe, Jane;" },
               { 0, 3, "JOURNAL OF CARDIAC RESEARCH [10.1000/jcr.2009.12] 12(3):1234-1256" },
               { 0, 12, "000123456700001" } };
}

void TestWebOfScienceReader::fixtureRecords()
{
    QFETCH(int, bits);
    QFETCH(QList<ItemChange>, changes);
    QList<Items> expected = plainRecordsInWebofsciencereader();
    // Item 12 lies past the nine texts the baseline records list, so this write counts on items()
    // leaving room for it.
    for (const ItemChange& change : changes)
        expected[change.record][change.item] = change.text;
    QCOMPARE(runBytesWith<WebOfScienceReader>(wosFixture, bits).records, expected);
}

void TestWebOfScienceReader::lineEnds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("code");
    const QByteArray lf(wosFixture);
    QByteArray crlf = lf;
    crlf.replace("\n", "\r\n");
    // The three mark bytes must not stick to the "FN" of the first line, nor a carriage return to
    // the end of a value.
    QTest::newRow("CRLF, mark") << QByteArray("\xEF\xBB\xBF") + crlf << int(CodeUtf8);
    QTest::newRow("leading empty lines") << "\n\n" + lf << int(CodeUtf8);
    // The fixture is UTF-8, so it is decoded first and then encoded again. The code passed along
    // has to match the new bytes for the Japanese record to come out the same.
    QTest::newRow("Shift-JIS") << encoded(QString::fromUtf8(lf), "Shift_JIS") << int(CodeShiftJis);
}

void TestWebOfScienceReader::lineEnds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, code);
    QCOMPARE(runBytesWith<WebOfScienceReader>(bytes, 0, code).records, plainRecordsInWebofsciencereader());
}

void TestWebOfScienceReader::edgeCases_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QList<Items>>("expected");
    const QString today = QStringLiteral("26/01/02");
    // An end line with nothing gathered before it must not store an empty record.
    QTest::newRow("a lone ER gives no record") << "ER\n\nER\n" << 0 << QList<Items>();
    QTest::newRow("UT and DI only with their bits")
        << "TI T\nUT WOS:0001\nDI 10.1/x\nER\n" << 0
        << QList<Items> { items({ today, "", "T", "", "", "", "", "", "EJ" }) };
    // The choice between JI and SO is made per record: the first one has SO alone and uses it, the
    // second uses its JI.
    QTest::newRow("JI without bit 1, SO fall-back")
        << "SO FULL\nVL 1\nER\nJI Abbr\nVL 2\nER\n" << 0
        << QList<Items> { items({ today, "", "", "FULL 1", "", "", "", "", "EJ" }),
               items({ today, "", "", "Abbr 2", "", "", "", "", "EJ" }) };
    QTest::newRow("SO with bit 1, JI fall-back")
        << "JI Abbr\nVL 2\nER\n" << 0x2
        << QList<Items> { items({ today, "", "", "Abbr 2", "", "", "", "", "EJ" }) };
    // EP 9 has no begin page to complete, so the source stays empty. "2009-01" is cut to the year.
    QTest::newRow("end page without begin page dropped, PY cut")
        << "TI T\nEP 9\nPY 2009-01\nER\n" << 0
        << QList<Items> { items({ today, "", "T", "", "2009", "", "", "", "EJ" }) };
    // A continuation line belongs to the tag above it. The first one has none, and the one after
    // C1 follows a tag that is not stored, so neither may leak into the title.
    QTest::newRow("continuation at the start and after other tags")
        << "   lost\nC1 Address\n   more address\nTI T\nER\n" << 0
        << QList<Items> { items({ today, "", "T", "", "", "", "", "", "EJ" }) };
    // What stands before the colon does not matter; "0001" has no colon and is kept whole.
    QTest::newRow("UT without its prefix up to the first colon")
        << "TI A\nUT MEDLINE:12345678\nER\nTI B\nUT INSPEC:9027814\nER\nTI C\nUT 0001\nER\n"
        << 0x4
        << QList<Items> { items({ today, "", "A", "", "", "", "", "", "EJ", "", "", "", "12345678" }),
               items({ today, "", "B", "", "", "", "", "", "EJ", "", "", "", "9027814" }),
               items({ today, "", "C", "", "", "", "", "", "EJ", "", "", "", "0001" }) };
    // DE joins its continuation lines, but DI does not: "12345" is dropped and the DOI ends at the
    // line break. A begin page without an end page gives "3:5".
    QTest::newRow("wrapped DI keeps its first line")
        << "JI J\nVL 3\nDI 10.1000/abc.2020.\n   12345\nBP 5\nER\n" << 0x8
        << QList<Items> { items({ today, "", "", "J [10.1000/abc.2020.] 3:5", "", "", "", "", "EJ" }) };
    QTest::newRow("wrapped DE joins with a blank")
        << "TI T\nDE Heat transfer; Transport\n   processes; Mass;\n   flow\nER\n" << 0
        << QList<Items> { items({ today, "", "T", "", "", "Heat transfer; Transport processes; Mass; flow", "", "", "EJ" }) };
    // The full-name bit is a preference, so AU is still used when AF is missing.
    QTest::newRow("full names wanted, only AU lines")
        << "AU Lee, A\n   Grey, B\nTI T\nER\n" << 0x1
        << QList<Items> { items({ today, "Lee, A; Grey, B;", "T", "", "", "", "", "", "EJ" }) };
    // The second PT line has to store "One" before "Two" starts, or the authors and titles of both
    // would run together. After a proper ER line the next PT must not add an empty record.
    QTest::newRow("a PT line ends a record whose ER line is missing")
        << "FN Web of Science\nVR 1.0\nPT J\nAU Lee, A\nTI One\nPT J\n"
           "AU Grey, B\nTI Two\nER\nPT J\nTI Three\nER\nEF\n"
        << 0
        << QList<Items> { items({ today, "Lee, A;", "One", "", "", "", "", "", "EJ" }),
               items({ today, "Grey, B;", "Two", "", "", "", "", "", "EJ" }),
               items({ today, "", "Three", "", "", "", "", "", "EJ" }) };
    // Without a volume the issue and the pages are set off by blanks, with no colon. EP 9 is
    // completed from BP 100 to 109.
    QTest::newRow("pages without volume")
        << "JI J\nIS 4\nBP 100\nEP 9\nER\n" << 0
        << QList<Items> { items({ today, "", "", "J (4) 100-109", "", "", "", "", "EJ" }) };
}

// Input without an "ER" line after its last record yields no record for it, and the
// reader says why; a file whose records all end is told nothing.
void TestWebOfScienceReader::lastRecordWithoutEr()
{
    const QByteArray lf(wosFixture);
    // The second record's end line carries two blanks in the fixture, the first one's does not, so
    // this search finds the second. The input then stops after "EP 18", without the EF line.
    const QByteArray noEnd = lf.left(lf.lastIndexOf("ER  \n"));
    // The reader is held here, not made inside a helper, because the reason is asked of it after
    // the run.
    WebOfScienceReader reader;
    reader.importSetup();
    const ReaderRun run = runLines(reader, noEnd);
    QList<Items> expected = plainRecordsInWebofsciencereader();
    expected.removeLast();
    QCOMPARE(run.records, expected);
    QCOMPARE(reader.leftOutReason(), QStringLiteral("it lacks its \"ER\" line"));
    // A second reader takes the complete fixture, so the reason left by the first can't mix in.
    WebOfScienceReader whole;
    whole.importSetup();
    QCOMPARE(runLines(whole, lf).records, plainRecordsInWebofsciencereader());
    QVERIFY(whole.leftOutReason().isEmpty());
}

// A file cut anywhere inside its last record stores the records before it whole and no
// part of the last, and says why the last was left out once it holds any of its text.
void TestWebOfScienceReader::cutAtEveryByte()
{
    const QByteArray lf(wosFixture);
    const qsizetype last = lf.lastIndexOf("PT J\n");
    const qsizetype end = lf.lastIndexOf("ER\n");
    QList<Items> expected = plainRecordsInWebofsciencereader();
    expected.removeLast();
    for (qsizetype cut = last; cut < end + 2; ++cut) {
        WebOfScienceReader reader;
        reader.importSetup();
        const ReaderRun run = runLines(reader, lf.left(cut));
        QVERIFY2(run.records == expected, qPrintable(QString::number(cut)));
        if (cut > last + 8)
            QVERIFY2(!reader.leftOutReason().isEmpty(), qPrintable(QString::number(cut)));
    }
}

// As the service writes it: a mark, CRLF, no AF lines, a wrapped DI, a MEDLINE UT and
// UTF-8 names, read under the default code 1 with every option on.
void TestWebOfScienceReader::serviceExport()
{
    // The literal is split after the mark because a hex escape takes in as many hex digits as
    // follow: joined, "\xBF" would swallow the "F" of "FN".
    const QByteArray file = "\xEF\xBB\xBF" "FN Web of Science\r\n"
                            "VR 1.0\r\n"
                            "PT J\r\n"
                            "AU M\xC3\xBCller, K\r\n"
                            "   de So\xC3\xA1rez, P\r\n"
                            "TI Caf\xC3\xA9 workers\r\n"
                            "SO JOURNAL OF WORK\r\n"
                            "DE Transport\r\n"
                            "   processes; shift work\r\n"
                            "PY 2020\r\n"
                            "VL 62\r\n"
                            "BP 100\r\n"
                            "EP 109\r\n"
                            "DI 10.1002/1348-9585.\r\n"
                            "   12100\r\n"
                            "UT MEDLINE:32123456\r\n"
                            "ER\r\n"
                            "\r\n"
                            "EF\r\n";
    // With every bit on, the names still come from AU, as there is no AF line. The DOI keeps its
    // first line alone, ending in a period, and the UID loses "MEDLINE:".
    const Items expected = items({ "26/01/02",
        QString::fromUtf8("M\xC3\xBCller, K; de So\xC3\xA1rez, P;"),
        QString::fromUtf8("Caf\xC3\xA9 workers"),
        "JOURNAL OF WORK [10.1002/1348-9585.] 62:100-109", "2020",
        "Transport processes; shift work", "", "", "EJ", "", "", "", "32123456" });
    QCOMPARE(runBytesWith<WebOfScienceReader>(file, 0xF, CodeShiftJis).records,
        QList<Items> { expected });
    // Dropping the three mark bytes leaves plain UTF-8 under the Shift-JIS code. The accented
    // names must still come out right, so the code passed in can't have the last word.
    QCOMPARE(runBytesWith<WebOfScienceReader>(file.mid(3), 0xF, CodeShiftJis).records,
        QList<Items> { expected });
}

void TestWebOfScienceReader::edgeCases()
{
    QFETCH(QString, text);
    QFETCH(int, bits);
    QFETCH(QList<Items>, expected);
    QCOMPARE(runText<WebOfScienceReader>(text, bits).records, expected);
}

// An article with published peer reviews: its DI line lists the article's DOI and the
// reviews', going on in continuation lines; the source takes the article's alone.
void TestWebOfScienceReader::peerReviewDois_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<Items>("expected");
    const QString title = QStringLiteral(
        "Falls prevention among older adults living alone: a cluster randomised trial");
    // This article has a volume and an issue but no pages, so the source ends after "17(1)".
    QTest::newRow("a new user's options") << 0
                                          << items({ "26/01/02", "Tolvan, A; Berg, CJ;", title,
                                                 "PLoS Med. 17(1)", "2020", "", "", "", "EJ" });
    QTest::newRow("DOI") << 0x8
                         << items({ "26/01/02", "Tolvan, A; Berg, CJ;", title,
                                "PLoS Med. [10.1371/journal.pmed.1003002] 17(1)", "2020", "", "",
                                "", "EJ" });
    // Full names and the full title come from AF and SO. The brackets hold one DOI, as in the row
    // above, whatever other options are on.
    QTest::newRow("every option") << 0xF
                                  << items({ "26/01/02", "Tolvan, Ann; Berg, Carl Johan;", title,
                                         "PLOS MEDICINE [10.1371/journal.pmed.1003002] 17(1)",
                                         "2020", "", "", "", "EJ", "", "", "", "000508123400001" });
}

void TestWebOfScienceReader::peerReviewDois()
{
    QFETCH(int, bits);
    QFETCH(Items, expected);
    const QByteArray file
        = TestSupport::readAll(TestSupport::dataPath(QStringLiteral("wos/peer-review-dois.txt")));
    QCOMPARE(runBytesWith<WebOfScienceReader>(file, bits).records, QList<Items> { expected });
}

// The test class has Q_OBJECT in a .cpp file, so the code moc generates for it is included after
// the class; without that its meta-object would be missing at link time.
VORN_TEST_GUILESS_MAIN(TestWebOfScienceReader)
#include "tst_webofsciencereader.moc"
