/*
 * Runs IchuoReader over records with two-letter tags and compares what it delivers with
 * expectations written out here. One fixture of two records is read under each option bit and in
 * several encodings and line ends; short inline texts cover type codes, carried values and sparse
 * records. The source string is also built directly through the reader's static function and taken
 * apart again by the store's parser, so both must agree on its form. The date is fixed around each
 * test because item 0 holds the day of the read.
 */
#include "dataitems.h"
#include "ichuoreader.h"
#include "readerrun.h"
#include "sourceparser.h"
#include "testsupport.h"
#include "today.h"

namespace
{
// Returned as text, not bytes, so that each test can choose the line ends and the encoding.
QString ichuoFixture()
{
    // The text opens with an empty line and its last line has no line end, so both borders of the
    // input are tested with every read. The second record lacks volume, date and language, and the
    // abstract of the first runs over two lines.
    return QStringLiteral("\n"
                          "UI:2015123456\n"
                          "TI:心筋細胞のカルシウム輸送\n"
                          "AU:山田太郎(東京大学 医学部), 佐藤花子\n"
                          "IN:東京大学 医学部\n"
                          "JN:臨床外科(0386-9857)\n"
                          "VO:64\n"
                          "IP:3\n"
                          "PG:123-30\n"
                          "DP:2015.03\n"
                          "LA:日本語\n"
                          "PT:原著論文/症例報告\n"
                          "AB:心筋細胞を調べた。\n"
                          "結果を示す。\n"
                          "FT:カルシウム; 心筋\n"
                          "\n"
                          "TI:Cell growth\n"
                          "AU:Smith J\n"
                          "JN:Journal\n"
                          "IP:4\n"
                          "PG:45-7\n"
                          "PT:総説");
}

// Shortened last pages are written out, 123-30 as 123-130 and 45-7 as 45-47, and 2015.03 gives the
// year 2015. The type code starts with K where the LA line names Japanese. The second record has
// no LA line and gets E, so the language is not carried over from the record before.
QList<Items> plainRecordsInIchuoreader()
{
    return {
        items({ "26/01/02", "山田太郎(東京大学 医学部), 佐藤花子", "心筋細胞のカルシウム輸送",
            "臨床外科(0386-9857) 64(3):123-130", "2015", "", "心筋細胞を調べた。 結果を示す。",
            "", "KJ" }),
        items({ "26/01/02", "Smith J", "Cell growth", "Journal (4):45-47", "", "", "", "", "ER" }),
    };
}

} // namespace

class TestIchuoReader : public QObject
{
    Q_OBJECT

private slots:
    // Set anew before every data row, so that item 0 reads 26/01/02 whatever the real day is.
    void init() { Today::set(QDate(2026, 1, 2)); }
    void cleanup() { Today::set(QDate()); }
    void fixtureRecords_data();
    void fixtureRecords();
    void codes_data();
    void codes();
    void types_data();
    void types();
    void sourceReadsBack_data();
    void sourceReadsBack();
    void edgeCases_data();
    void edgeCases();
};

void TestIchuoReader::fixtureRecords_data()
{
    // Keywords, the IN text and the UID stay out of the record unless their bit is set. Only the
    // first record has these fields, so no row changes the second.
    QTest::addColumn<int>("bits");
    QTest::addColumn<QList<ItemChange>>("changes");
    QTest::newRow("0") << 0 << QList<ItemChange>();
    QTest::newRow("0x1 keywords") << 0x1 << QList<ItemChange> { { 0, 5, "カルシウム; 心筋" } };
    QTest::newRow("0x2 memo") << 0x2 << QList<ItemChange> { { 0, 10, "東京大学 医学部" } };
    QTest::newRow("0x4 UID") << 0x4 << QList<ItemChange> { { 0, 12, "2015123456" } };
}

void TestIchuoReader::fixtureRecords()
{
    QFETCH(int, bits);
    QFETCH(QList<ItemChange>, changes);
    QList<Items> expected = plainRecordsInIchuoreader();
    // The plain lists are written only up to item 8 while changes reach items 10 and 12, so this
    // indexing relies on items() supplying the later ones.
    for (const ItemChange& change : changes)
        expected[change.record][change.item] = change.text;
    QCOMPARE(runBytesWith<IchuoReader>(ichuoFixture().toUtf8(), bits, CodeUtf8).records, expected);
}

void TestIchuoReader::codes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("code");
    QString crlf = ichuoFixture();
    crlf.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    QTest::newRow("Shift-JIS, CRLF") << encoded(crlf, "Shift_JIS") << int(CodeShiftJis);
    QTest::newRow("EUC-JP") << encoded(ichuoFixture(), "EUC-JP") << int(CodeEucJp);
    // The code given is ASCII, yet the Japanese text must arrive intact, so the byte order mark
    // has to decide the encoding.
    QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF") + crlf.toUtf8() << int(CodeAscii);
    // LF CR is one line end, as CRLF is; CR alone is one too.
    QString lfCr = ichuoFixture();
    lfCr.replace(QLatin1String("\n"), QLatin1String("\n\r"));
    QString cr = ichuoFixture();
    cr.replace(QLatin1String("\n"), QLatin1String("\r"));
    // If LF and CR counted as two line ends, an empty line would follow every line and end the
    // record after each tag.
    QTest::newRow("Shift-JIS, LF CR") << encoded(lfCr, "Shift_JIS") << int(CodeShiftJis);
    QTest::newRow("EUC-JP, CR") << encoded(cr, "EUC-JP") << int(CodeEucJp);
}

void TestIchuoReader::codes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, code);
    QCOMPARE(runBytesWith<IchuoReader>(bytes, 0, code).records, plainRecordsInIchuoreader());
}

void TestIchuoReader::types_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("group");
    // These codes start with E because the test text has no LA line; with one, the fixture's first
    // record gives KJ for this same type.
    QTest::newRow("original/case") << "原著論文/症例報告" << "EJ";
    QTest::newRow("review") << "総説" << "ER";
    QTest::newRow("meeting") << "会議録" << "EA";
    QTest::newRow("lecture") << "講義" << "EP";
    QTest::newRow("letter") << "レター" << "EL";
    QTest::newRow("comment") << "コメント" << "EL";
    QTest::newRow("Q&A") << "Q&A" << "ER";
    // A type the reader does not know falls back to J, the letter original papers get.
    QTest::newRow("unknown") << "その他" << "EJ";
}

void TestIchuoReader::types()
{
    QFETCH(QString, type);
    QFETCH(QString, group);
    // The title is needed for a record to be delivered at all, since a type line alone gives none.
    const ReaderRun run = runText<IchuoReader>(QStringLiteral("TI:T\nPT:") + type + "\n");
    QCOMPARE(run.records.size(), 1);
    QCOMPARE(run.records.at(0).at(8), group);
}

void TestIchuoReader::sourceReadsBack_data()
{
    QTest::addColumn<QString>("volume");
    QTest::addColumn<QString>("issue");
    QTest::addColumn<QString>("source");
    // The last two columns hold what the parser must read back, apart from what goes in, so a lost
    // or swapped number shows.
    QTest::addColumn<QString>("volumeItem");
    QTest::addColumn<QString>("issueItem");
    QTest::newRow("volume") << "64" << "3" << "臨床外科 64(3):123-130" << "64" << "3";
    // Without a volume the bracketed number reads back as the issue.
    QTest::newRow("no volume") << "" << "3" << "臨床外科 (3):123-130" << "" << "3";
}

void TestIchuoReader::sourceReadsBack()
{
    QFETCH(QString, volume);
    QFETCH(QString, issue);
    QFETCH(QString, source);
    QFETCH(QString, volumeItem);
    QFETCH(QString, issueItem);
    // The short last page 30 takes its missing leading digit from the first page 123 and becomes
    // 130.
    const QString made = IchuoReader::setSourceString(
        QStringLiteral("臨床外科"), volume, issue, QStringLiteral("123-30"));
    QCOMPARE(made, source);
    // The store's source parsing gives the pieces back.
    QCOMPARE(getNameVolPage(made, 18, QLatin1Char('J')), QStringLiteral("臨床外科"));
    // The second argument picks the piece: 18 the journal name, 19 the volume, 20 the issue, 21
    // the pages.
    QCOMPARE(getNameVolPage(made, 19, QLatin1Char('J')), volumeItem);
    QCOMPARE(getNameVolPage(made, 20, QLatin1Char('J')), issueItem);
    QCOMPARE(getNameVolPage(made, 21, QLatin1Char('J')), QStringLiteral("123-130"));
}

void TestIchuoReader::edgeCases_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<Items>>("expected");
    const QString today = QStringLiteral("26/01/02");
    // A second AB line replaces the first, whereas an untagged line would continue it. The third
    // record has no PT line and keeps the EP of the second.
    QTest::newRow("second AB wins, type carried, first type J")
        << "AB:one\nAB:two\nTI:A\n\nPT:講義\nTI:B\n\nTI:C\n"
        << QList<Items> { items({ today, "", "A", "", "", "", "two", "", "EJ" }),
               items({ today, "", "B", "", "", "", "", "", "EP" }),
               items({ today, "", "C", "", "", "", "", "", "EP" }) };
    // The first block gives no record, but its type still counts: "only" comes out as ER. Its
    // language does not, or the code would start with K.
    QTest::newRow("lines of no text give nothing")
        << "LA:日本語\nPT:総説\n\nXX:other\n\nTI:only\n"
        << QList<Items> { items({ today, "", "only", "", "", "", "", "", "ER" }) };
    // Either piece is enough for a record without a title, and it stands without the colon or
    // blank that would join it to the others.
    QTest::newRow("pages alone, journal alone")
        << "PG:5-9\n\nJN:J\n"
        << QList<Items> { items({ today, "", "", "5-9", "", "", "", "", "EJ" }),
               items({ today, "", "", "J", "", "", "", "", "EJ" }) };
}

void TestIchuoReader::edgeCases()
{
    QFETCH(QString, text);
    QFETCH(QList<Items>, expected);
    // Whole lists are compared, so a record too many fails as surely as a wrong item.
    QCOMPARE(runText<IchuoReader>(text).records, expected);
}

// The moc output has to be included below because the Q_OBJECT class is declared in this source
// file and not in a header.
VORN_TEST_GUILESS_MAIN(TestIchuoReader)
#include "tst_ichuoreader.moc"
