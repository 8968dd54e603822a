/*
 * Feeds Google Scholar exports, in EndNote and in RIS form, to a ScholarReader and compares the
 * records and messages that come out with what the rows list. runScholar sets up a new reader,
 * runs it over the bytes and hands back both results, while setupDecidesAgain drives a reader
 * itself because it needs two runs on the same object. The date is pinned before a row runs, since
 * it becomes the first item of a record. A function ending in _data fills the rows that the test
 * of the same name fetches.
 */
#include "readerrun.h"
#include "scholarreader.h"
#include "testsupport.h"
#include "today.h"

namespace
{
struct ScholarRun {
    QList<Items> records;
    QStringList messages;
};

// Uses a reader of its own per call, so the format found for one input can't carry over to the
// next. The default code suits the UTF-8 bytes of the rows.
ScholarRun runScholar(const QByteArray& bytes, int code = CodeUtf8)
{
    ScholarReader reader;
    ScholarRun run;
    reader.setMessageHandler(
        [&run](const QString& title, const QString& text) { run.messages << title << text; });
    reader.importSetup();
    run.records = runLines(reader, bytes, code).records;
    return run;
}
} // namespace

class TestScholarReader : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before a data row runs; 2 January 2026 then shows up as "26/01/02".
    void init() { Today::set(QDate(2026, 1, 2)); }
    void cleanup() { Today::set(QDate()); }
    void detection_data();
    void detection();
    void endNoteForm_data();
    void endNoteForm();
    void risForm_data();
    void risForm();
    void setupDecidesAgain();
    void publishOrPerishExport();
};

void TestScholarReader::detection_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("records");
    QTest::addColumn<bool>("warned");
    QTest::newRow("enw marker") << QByteArray("[Google Scholar output: enw]\n%T A\n") << 1 << false;
    QTest::newRow("ris marker") << QByteArray("[Google Scholar output: ris]\nTI  - A\nER  - \n")
                                << 1 << false;
    QTest::newRow("EndNote tag") << QByteArray("%0 Journal Article\n%T A\n\n%T B\n") << 2 << false;
    QTest::newRow("EndNote @ tag") << QByteArray("%@ 1234-5678\n%T A\n") << 1 << false;
    QTest::newRow("RIS tag, CRLF, mark")
        << QByteArray("\xEF\xBB\xBFTY  - JOUR\r\nTI  - A\r\nER  - \r\n") << 1 << false;
    QTest::newRow("RIS digit tag") << QByteArray("T1  - A\nER  - \n") << 1 << false;
    // The second line is a proper tag, yet nothing is read: the first line decides for the whole
    // input.
    QTest::newRow("blank before the tag") << QByteArray(" %T A\n%T B\n") << 0 << true;
    QTest::newRow("blank first line") << QByteArray("\n%T A\n") << 0 << true;
    QTest::newRow("lower-case tag") << QByteArray("%t A\n") << 0 << true;
    QTest::newRow("RIS tag one blank short") << QByteArray("TY - JOUR\n") << 0 << true;
    // There is no line to judge here, and the warning must come all the same.
    QTest::newRow("empty input") << QByteArray() << 0 << true;
    QTest::newRow("HTML page") << QByteArray("<html><body>%T A</body></html>\n") << 0 << true;
}

void TestScholarReader::detection()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, records);
    QFETCH(bool, warned);
    const ScholarRun run = runScholar(bytes);
    QCOMPARE(run.records.size(), records);
    // The warning comes once, through the seam.
    const QStringList warning { ScholarReader::warningTitle(), ScholarReader::warningText() };
    // A warning adds title and text as two entries, so comparing the whole list also catches a
    // repeated one, which would make four.
    QCOMPARE(run.messages, warned ? warning : QStringList());
    if (warned) {
        // The comparison above takes its wording from the reader itself, so a changed text would
        // pass there; these literals pin it.
        QCOMPARE(ScholarReader::warningTitle(), QStringLiteral("Warning: data incompatibility error!"));
        QCOMPARE(ScholarReader::warningText(),
            QStringLiteral("Data does not contain text sent by Google Scholar."));
    }
}

void TestScholarReader::endNoteForm_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<Items>>("expected");
    const QString today = QStringLiteral("26/01/02");
    // The short end page is filled up from the start page: 1234-56 gives 1234-1256. The issue
    // number 3 leaves no trace in the source, nor does the publisher, since a journal is present.
    QTest::newRow("journal article")
        << "%0 Journal Article\n%T Calcium transport\n%A Smith, John Robert\n%A Doe, Jane\n"
           "%J Journal of Cardiac Research\n%V 12\n%N 3\n%P 1234-56\n%D 2009\n%K Heart\n"
           "%X dropped\n%U dropped\n%O dropped\n%1 dropped\n%2 dropped\n%C dropped\n%I Pub\n"
        << QList<Items> { items({ today, "Smith, John Robert; Doe, Jane", "Calcium transport",
               "Journal of Cardiac Research 12:1234-1256", "2009", "Heart", "", "", "EJ" }) };
    // The volume alone fills the source, which is enough to keep the publisher out.
    QTest::newRow("book title is not a journal")
        << "%0 Book Section\n%T Chap\n%B Book\n%V 2\n%I Pub\n"
        << QList<Items> { items({ today, "", "Chap", "2", "", "", "", "", "EC" }) };
    QTest::newRow("publisher as last resort, editors")
        << "%0 Book\n%T Whole\n%A Smith J\n%E Doe J\n%I Pub\n"
        << QList<Items> { items({ today, "Smith J<br>(Ed) Doe J", "Whole", "Pub", "", "", "", "",
               "EB" }) };
    // Without a volume a blank, not a colon, joins the pages to the journal.
    QTest::newRow("pages without volume")
        << "%0 Journal Article\n%J J\n%P 5-9\n"
        << QList<Items> { items({ today, "", "", "J 5-9", "", "", "", "", "EJ" }) };
}

void TestScholarReader::endNoteForm()
{
    QFETCH(QString, text);
    QFETCH(QList<Items>, expected);
    QCOMPARE(runScholar(text.toUtf8()).records, expected);
}

void TestScholarReader::risForm_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<Items>>("expected");
    const QString today = QStringLiteral("26/01/02");
    // RIS authors end with a semicolon, unlike the EndNote ones. An "ER  -" without its final
    // blank still closes the record, and the date is cut to its year.
    QTest::newRow("A1/T1/JO/Y1 record")
        << "TY  - JOUR\nA1  - Smith, J\nT1  - Title\nJO  - J Abbr\nY1  - 2001/01/01\nER  -\n"
        << QList<Items> { items({ today, "Smith, J;", "Title", "J Abbr", "2001", "", "", "",
               "EJ" }) };
    // JO comes first in the text, yet JF supplies the source.
    QTest::newRow("full journal first, keywords ignored")
        << "TY  - JOUR\nTI  - T\nJO  - Abbr\nJF  - Full\nVL  - 3\nKW  - k\nER  - \n"
        << QList<Items> { items({ today, "", "T", "Full 3", "", "", "", "", "EJ" }) };
    QTest::newRow("publisher when nothing else")
        << "TY  - BOOK\nTI  - T\nPB  - Pub\nER  - \n"
        << QList<Items> { items({ today, "", "T", "Pub", "", "", "", "", "EB" }) };
    QTest::newRow("publisher and DOI when nothing else")
        << "TY  - BOOK\nTI  - T\nPB  - Pub\nDO  - 10.1/x\nER  - \n"
        << QList<Items> { items({ today, "", "T", "Pub [10.1/x]", "", "", "", "", "EB" }) };
    // Nothing follows the host, so no DOI remains and the brackets must stay away too.
    QTest::newRow("publisher and an empty DOI address")
        << "TY  - BOOK\nTI  - T\nPB  - Pub\nDO  - https://doi.org/\nER  - \n"
        << QList<Items> { items({ today, "", "T", "Pub", "", "", "", "", "EB" }) };
    QTest::newRow("DOI without publisher")
        << "TY  - BOOK\nTI  - T\nDO  - 10.1/x\nER  - \n"
        << QList<Items> { items({ today, "", "T", "[10.1/x]", "", "", "", "", "EB" }) };
    // A file cut inside its last record: the cut record is not stored.
    QTest::newRow("last record without ER")
        << "[Google Scholar output: ris]\nTY  - JOUR\nTI  - T\n" << QList<Items> {};
    QTest::newRow("cut inside the last record")
        << "[Google Scholar output: ris]\nTY  - JOUR\nTI  - T\nER  - \nTY  - JOUR\nAB  - Abs"
        << QList<Items> { items({ today, "", "T", "", "", "", "", "", "EJ" }) };
}

void TestScholarReader::risForm()
{
    QFETCH(QString, text);
    QFETCH(QList<Items>, expected);
    QCOMPARE(runScholar(text.toUtf8()).records, expected);
}

// One reader takes EndNote text and then RIS text. The second importSetup() has to drop the format
// chosen in the first run, or the RIS lines would be read as EndNote.
void TestScholarReader::setupDecidesAgain()
{
    ScholarReader reader;
    QStringList messages;
    reader.setMessageHandler([&messages](const QString& title, const QString&) { messages << title; });
    reader.importSetup();
    QCOMPARE(runLines(reader, QByteArray("%T A\n")).records.size(), 1);
    reader.importSetup();
    QCOMPARE(runLines(reader, QByteArray("TI  - B\nER  - \n")).records.size(), 1);
    QVERIFY(messages.isEmpty());
}

// Google Scholar records saved by Publish or Perish as RIS, CRLF: a thesis with a DOI and
// its repository as publisher, an article whose DOI has a resolver address, and a book.
void TestScholarReader::publishOrPerishExport()
{
    const QString today = QStringLiteral("26/01/02");
    const ScholarRun run = runScholar(TestSupport::readAll(
        TestSupport::dataPath(QStringLiteral("scholar/publish-or-perish.ris"))));
    QVERIFY(run.messages.isEmpty());
    // The article shows the order within a source: journal, DOI in brackets without its resolver
    // address, then volume and pages. In the thesis an empty item, the link and the citation count
    // follow the type.
    const QList<Items> expected {
        items({ today, "Tolvan, A;", "Coastal settlement patterns in the early medieval period",
            "theses.gla.ac.uk [10.5525/gla.thesis.83090]", "2022", "", "", "", "EB", "",
            "https://theses.gla.ac.uk/83090/", "Cited by: 3" }),
        items({ today, "Berg, C; Tolvan, A;", "Harbour trade in the northern isles",
            "Journal of Northern Studies [10.1000/JNS.2019.12] 12:100-109", "2019", "", "", "",
            "EJ" }),
        items({ today, "Berg, C;", "Boats and their builders", "Example Press", "2015", "", "", "",
            "EB" }),
    };
    compareRecords(run.records, expected);
}

VORN_TEST_GUILESS_MAIN(TestScholarReader)
#include "tst_scholarreader.moc"
