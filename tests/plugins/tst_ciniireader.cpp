/*
 * Runs CiniiReader over export text held in memory and compares the records it gives, item by
 * item, with records written out here. One fixture feeds two groups of tests: one switches option
 * bits and patches a plain expectation with the differences, the other encodes the same text in
 * other ways and wants the same records back. Small separate texts cover the edge cases. A
 * record's first item is the current day, so the date is fixed before each row.
 */
#include "ciniireader.h"
#include "readerrun.h"
#include "testsupport.h"
#include "today.h"

namespace
{
// The third record has no type line and no last line end: it must still come out, with the book
// type of the record before it (EB). The first has two %U lines, of which the later one is
// expected.
QString ciniiFixture()
{
    return QStringLiteral("\n"
                          "%0 Journal Article\n"
                          "%A 山田 太郎\n"
                          "%A 佐藤 花子\n"
                          "%T 心筋細胞のカルシウム輸送\n"
                          "%J 日本生理学雑誌\n"
                          "%V 70\n"
                          "%N 3\n"
                          "%P 10-8\n"
                          "%D 2015\n"
                          "%I 日本生理学会\n"
                          "%@ 0031-9341\n"
                          "%R info:doi/10.1000/xyz\n"
                          "%U https://ci.nii.ac.jp/naid/110000000001\n"
                          "%U https://ci.nii.ac.jp/naid/110000000002\n"
                          "\n"
                          "%0 Book\n"
                          "%A Smith, John\n"
                          "%T Cell growth\n"
                          "%J Handbook of Cells\n"
                          "%I Example Press\n"
                          "%D 2011\n"
                          "\n"
                          "\n"
                          "%T Carried type\n"
                          "%R 10.1000/no-prefix");
}

// What the fixture gives with no option bit set. ISSN, publisher and DOI leave no trace here, and
// the pages 10-8 stay as they are.
QList<Items> plainRecordsInCiniireader()
{
    return {
        items({ "26/01/02", "山田 太郎, 佐藤 花子", "心筋細胞のカルシウム輸送",
            "日本生理学雑誌 70(3):10-8", "2015", "", "", "", "KJ", "",
            "https://ci.nii.ac.jp/naid/110000000002" }),
        items({ "26/01/02", "Smith, John;", "Cell growth", "Handbook of Cells", "2011", "", "", "",
            "EB" }),
        items({ "26/01/02", "", "Carried type", "", "", "", "", "", "EB" }),
    };
}

} // namespace

class TestCiniiReader : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init before every data row; 2 January 2026 gives the 26/01/02 that all expected
    // records begin with.
    void init() { Today::set(QDate(2026, 1, 2)); }
    void cleanup() { Today::set(QDate()); }
    void fixtureRecords_data();
    void fixtureRecords();
    void codes_data();
    void codes();
    void edgeCases_data();
    void edgeCases();
};

// A change is record, item and new text, counted from 0: { 0, 6, ... } replaces item 6 of the
// first record. Whatever a row does not name must stay as in the plain records.
void TestCiniiReader::fixtureRecords_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<QList<ItemChange>>("changes");
    QTest::newRow("0") << 0 << QList<ItemChange>();
    QTest::newRow("0x1 ISSN") << 0x1 << QList<ItemChange> { { 0, 6, "ISSN:0031-9341" } };
    // For a book the bit moves more than the publisher: Example Press takes the place of the
    // source in item 3, and the book title goes behind the chapter title after "(In)".
    QTest::newRow("0x2 publisher")
        << 0x2
        << QList<ItemChange> { { 0, 6, "日本生理学会" }, { 1, 6, "Example Press" },
               { 1, 3, "Example Press" }, { 1, 2, "Cell growth<br>(In) Handbook of Cells" } };
    // The DOI stands in brackets between journal and volume, without its info:doi/ prefix. The
    // third record's DOI has no such prefix and changes nothing.
    QTest::newRow("0x4 DOI")
        << 0x4 << QList<ItemChange> { { 0, 3, "日本生理学雑誌 [10.1000/xyz] 70(3):10-8" } };
    // Both bits write to item 6 of the article, so this row fixes the order: publisher first, then
    // the ISSN after a break.
    QTest::newRow("0x3") << 0x3
                         << QList<ItemChange> { { 0, 6, "日本生理学会<br>ISSN:0031-9341" },
                                { 1, 6, "Example Press" }, { 1, 3, "Example Press" },
                                { 1, 2, "Cell growth<br>(In) Handbook of Cells" } };
}

void TestCiniiReader::fixtureRecords()
{
    QFETCH(int, bits);
    QFETCH(QList<ItemChange>, changes);
    QList<Items> expected = plainRecordsInCiniireader();
    for (const ItemChange& change : changes)
        expected[change.record][change.item] = change.text;
    QCOMPARE(runBytesWith<CiniiReader>(ciniiFixture().toUtf8(), bits, CodeUtf8).records, expected);
}

void TestCiniiReader::codes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("code");
    QString crlf = ciniiFixture();
    crlf.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    QTest::newRow("Shift-JIS") << encoded(ciniiFixture(), "Shift_JIS") << int(CodeShiftJis);
    QTest::newRow("EUC-JP, CRLF") << encoded(crlf, "EUC-JP") << int(CodeEucJp);
    // The code passed is Shift-JIS on purpose: the byte order mark must win over it.
    QTest::newRow("UTF-8 with mark, CRLF")
        << QByteArray("\xEF\xBB\xBF") + crlf.toUtf8() << int(CodeShiftJis);
    // LF CR is one line end, as CRLF is; CR alone is one too.
    QString lfCr = ciniiFixture();
    // Read as two line ends, LF CR would put a blank line after every line and break each record
    // apart.
    lfCr.replace(QLatin1String("\n"), QLatin1String("\n\r"));
    QString cr = ciniiFixture();
    cr.replace(QLatin1String("\n"), QLatin1String("\r"));
    QTest::newRow("Shift-JIS, LF CR") << encoded(lfCr, "Shift_JIS") << int(CodeShiftJis);
    QTest::newRow("EUC-JP, CR") << encoded(cr, "EUC-JP") << int(CodeEucJp);
    QTest::newRow("UTF-16, LF CR")
        << QByteArray("\xFF\xFE") + TestSupport::utf16le(lfCr) << int(CodeUtf16Bom);
}

void TestCiniiReader::codes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, code);
    // This only shows that both readings agree with all three bits on; the next comparison ties
    // the encodings to written-out records.
    QCOMPARE(runBytesWith<CiniiReader>(bytes, 0x7, code).records, runBytesWith<CiniiReader>(ciniiFixture().toUtf8(), 0x7, CodeUtf8).records);
    QCOMPARE(runBytesWith<CiniiReader>(bytes, 0, code).records, plainRecordsInCiniireader());
}

void TestCiniiReader::edgeCases_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QList<Items>>("expected");
    const QString today = QStringLiteral("26/01/02");
    QTest::newRow("ISSN does not carry over")
        << "%T A\n%@ 1234-5678\n\n%T B\n" << 0x1
        << QList<Items> { items({ today, "", "A", "", "", "", "ISSN:1234-5678", "", "EJ" }),
               items({ today, "", "B", "", "", "", "", "", "EJ" }) };
    // The kind starts with K because of the Japanese author, though the title is a Latin letter.
    QTest::newRow("a type line ends a record whose blank line is missing")
        << "%0 Book\n%T A\n%A 山田 太郎\n%0 Journal Article\n%T B\n%A Doe, K\n" << 0
        << QList<Items> { items({ today, "山田 太郎", "A", "", "", "", "", "", "KB" }),
               items({ today, "Doe, K;", "B", "", "", "", "", "", "EJ" }) };
    QTest::newRow("a DOI field listing several gives the first")
        << "%T A\r\n%J J\r\n%V 2\r\n%R info:doi/10.1/a; 10.1/a.r001\r\n"
        << 0x4 << QList<Items> { items({ today, "", "A", "J [10.1/a] 2", "", "", "", "", "EJ" }) };
    QTest::newRow("book without publisher bit keeps the source")
        << "%0 Book Section\n%T A\n%J Book\n%V 2\n%P 5-9\n%I Pub\n" << 0
        << QList<Items> { items({ today, "", "A", "Book 2:5-9", "", "", "", "", "EC" }) };
    QTest::newRow("names without commas joined by a comma")
        << "%A A B\n%A C D\n" << 0
        << QList<Items> { items({ today, "A B, C D", "", "", "", "", "", "", "EJ" }) };
    QTest::newRow("comma names joined by semicolons")
        << "%A Smith, J\n%A Doe, J\n" << 0
        << QList<Items> { items({ today, "Smith, J; Doe, J;", "", "", "", "", "", "", "EJ" }) };
    QTest::newRow("conference, unknown type")
        << "%0 Conference Proceedings\n%T A\n\n%0 Thesis\n%T B\n" << 0
        << QList<Items> { items({ today, "", "A", "", "", "", "", "", "EA" }),
               items({ today, "", "B", "", "", "", "", "", "EJ" }) };
    // %Z gives no item, and its continuation line y must go with it; joined to the title it would
    // give "A % y".
    QTest::newRow("a lone percent sign goes on with the title")
        << "%T A\n%\n%Z x\ny\n" << 0
        << QList<Items> { items({ today, "", "A %", "", "", "", "", "", "EJ" }) };
    // The lone type line gives no record, yet Book still counts for the next one, hence EB.
    QTest::newRow("title continuation, a lone type line gives nothing")
        << "%0 Book\n\n%T Long\ntitle\n" << 0
        << QList<Items> { items({ today, "", "Long title", "", "", "", "", "", "EB" }) };
}

void TestCiniiReader::edgeCases()
{
    QFETCH(QString, text);
    QFETCH(int, bits);
    QFETCH(QList<Items>, expected);
    QCOMPARE(runText<CiniiReader>(text, bits).records, expected);
}

VORN_TEST_GUILESS_MAIN(TestCiniiReader)
#include "tst_ciniireader.moc"
