/*
 * Drives PubMedReader line by line and checks both what it answers and what it leaves in the
 * record buffer. An answer of 0 asks for more lines, a positive one says that the buffer holds a
 * finished record, and a negative one refuses the input. runReader plays the host: it stores and
 * clears the buffer after a finished record and adds a last empty line, which closes a record
 * still open. Option bits are set before importSetup, which also begins a new run. Inputs come
 * from data files, from short texts, and from texts sized to the store's capacities.
 */
#include "characters.h"
#include "dataitems.h"
#include "deriveditems.h"
#include "linereader.h"
#include "names.h"
#include "pubmedreader.h"
#include "readerrun.h"
#include "sourceparser.h"
#include "testsupport.h"
#include "today.h"

#include <QBuffer>

namespace
{
// What one run leaves behind. Since lines also counts the refused line and the empty line added at
// the end, it shows where a run stopped.
struct Run {
    QList<Items> records;
    QList<int> answers; // every answer that was not 0, in order
    int lines = 0;
    QStringList messages;
};

// Feeds bytes to a reader the way the host does: line by line, a cleared buffer for each
// record, one empty line at the end; stops at a negative answer.
Run runReader(PubMedReader& reader, const QByteArray& bytes, int code = CodeUtf8)
{
    Run run;
    // A message adds two entries, title and text, which is the layout that summaryRefused compares
    // with.
    reader.setMessageHandler(
        [&run](const QString& title, const QString& text) { run.messages << title << text; });
    QBuffer buffer;
    // The data goes in before open, because QBuffer ignores setData while it is open.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    LineReader lines(&buffer, code);
    tagDataItems record;
    QString line;
    bool more = true;
    while (more) {
        // At the end of the input the loop runs once more with an empty line in place of a read
        // one, so a file without a closing empty line still delivers its last record.
        more = lines.readLine(&line);
        if (!more)
            line = QString(""); // the final empty line
        ++run.lines;
        const int answer = reader.importText(line, &record);
        if (answer == 0)
            continue;
        // Noted before the check for a negative answer, so a refusal appears in answers too.
        run.answers << answer;
        if (answer < 0)
            break;
        // The items are copied out before the buffer is cleared for the next record.
        run.records << storedItems(record);
        record = tagDataItems();
    }
    return run;
}

// Takes a new reader for the run, so nothing is left from an earlier one. Tests that need a second
// run, other separators or another text code build the reader themselves and call the overload
// above.
Run runReader(const QByteArray& bytes, int bits)
{
    PubMedReader reader;
    reader.setOptionBits(bits);
    reader.importSetup();
    return runReader(reader, bytes);
}

// The data file has CRLF line ends; lineEndsAndMarks_data derives its other forms from it.
QByteArray fixtureInPubmedreader()
{
    return TestSupport::readAll(TestSupport::dataPath(QStringLiteral("medline/three-records.txt")));
}

const char* const title1 = "Mitochondrial signalling in the heart: a study of calcium transport "
                           "across inner membranes in adult rat cardiomyocytes.";
const char* const abstract1 = "Calcium uptake was measured in isolated mitochondria. The "
                              "results show a steady rise after stimulation.";
const char* const address1 = "Department of Physiology, Example University, Springfield, USA.";

// The fixtureInPubmedreader read with bits 0.
QList<Items> plainRecordsInPubmedreader()
{
    // A record lists items 0 to 12, empty ones included, because the comparison covers the whole
    // list. Of the page ranges in the sources, 1234-1240 is written out in full.
    return {
        { "26/01/02", "Smith JR, Doe J", title1, "J Biol Chem 284:1234-1240", "2009", "", abstract1,
            "", "", "", "", "", "" },
        { "26/01/02", "Lee A", "A short note.", "Proceedings of a meeting. 2010.", "2010", "", "",
            "", "", "", "", "", "" },
        { "26/01/02", "van der Berg P", "Growth of cells.", "PLoS One 12:e45", "2011", "", "", "",
            "", "", "", "", "" },
    };
}

// One difference from the plain result: which record, which item, and the text it holds instead.
struct Change {
    int record;
    int item;
    QString text;
};
} // namespace

// Has to stand at file scope, outside the unnamed namespace, because the macro specialises a Qt
// template. Without it QList<Change> could not be a column type.
Q_DECLARE_METATYPE(QList<Change>)

class TestPubMedReader : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fixtureRecords_data();
    void fixtureRecords();
    void lineEndsAndMarks_data();
    void lineEndsAndMarks();
    void exampleRecord();
    void fullNameOrder();
    void keywords();
    void lineKinds_data();
    void lineKinds();
    void summaryRefused();
    void emptyRecordsNotDelivered();
    void missingEmptyLineBetweenRecords();
    void setupStartsClean();
    void hostileContinuations();
    void sourceWithoutPieces();
    void noPagesNoColon_data();
    void noPagesNoColon();
    void utf8UnderShiftJis();
    void bookshelfRecords_data();
    void bookshelfRecords();
    void editorsAfterLongAuthors_data();
    void editorsAfterLongAuthors();
    void tagsAtTheCapacity_data();
    void tagsAtTheCapacity();
    void bookshelfEditorsUnderOwnSeparator_data();
    void bookshelfEditorsUnderOwnSeparator();
    void cutItemsEndWithoutBlank_data();
    void cutItemsEndWithoutBlank();
    void firstDoiOfRecord_data();
    void firstDoiOfRecord();
};

// Item 0 is the day of the import, so a set day keeps the expected "26/01/02" true on any date.
void TestPubMedReader::init()
{
    Today::set(QDate(2026, 1, 2));
}

void TestPubMedReader::cleanup()
{
    Today::set(QDate());
}

// A row sets one option and lists what it changes against bits 0, so an option that reaches into
// another item fails its row. The last row sets nine bits together.
void TestPubMedReader::fixtureRecords_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<QList<Change>>("changes");
    QTest::newRow("0") << 0 << QList<Change>();
    QTest::newRow("0x1 full names")
        << 0x1
        << QList<Change> { { 0, 1, "Smith, John Robert; Doe, Jane" }, { 1, 1, "Lee, Anne;" },
               { 2, 1, "van der Berg, Pieter" } };
    QTest::newRow("0x2 issue") << 0x2 << QList<Change> { { 0, 3, "J Biol Chem 284(3):1234-1240" } };
    // The DOI goes in brackets between the journal name and the volume. Record 1 has no change
    // here and keeps its source.
    QTest::newRow("0x4 DOI") << 0x4
                             << QList<Change> {
                                    { 0, 3, "J Biol Chem [10.1074/jbc.M800001200] 284:1234-1240" },
                                    { 2, 3, "PLoS One [10.1371/journal.pone.0000045] 12:e45" }
                                };
    QTest::newRow("0x8 memo") << 0x8 << QList<Change> { { 0, 10, address1 } };
    QTest::newRow("0x10 UID") << 0x10
                              << QList<Change> { { 0, 12, "19000001" }, { 1, 12, "19000002" },
                                     { 2, 12, "19000003" } };
    // Keywords are joined with commas, so the one that contains a comma itself is put in quotation
    // marks.
    QTest::newRow("0x20 MeSH")
        << 0x20
        << QList<Change> { { 0, 5,
                               "Animals, \"Antineoplastic Agents, Alkylating/therapeutic use\", "
                               "Calcium/*metabolism" },
               { 2, 5, "Cell Proliferation" } };
    // Spaces and periods alone change nothing: only converted names have initials.
    QTest::newRow("0x40 spaces") << 0x40 << QList<Change>();
    QTest::newRow("0x80 periods") << 0x80 << QList<Change>();
    QTest::newRow("0x100 convert") << 0x100 << QList<Change> { { 2, 1, "van BP" } };
    // Together the options do more than one by one: "John Robert" is reduced to initials, and the
    // bits for blanks and periods now have something to work on, giving "J. R.".
    QTest::newRow("0x1FF")
        << 0x1FF
        << QList<Change> { { 0, 1, "Smith, J. R.; Doe, J." }, { 1, 1, "Lee, A.;" },
               { 2, 1, "van der Berg, P." },
               { 0, 3, "J Biol Chem [10.1074/jbc.M800001200] 284(3):1234-1240" },
               { 2, 3, "PLoS One [10.1371/journal.pone.0000045] 12:e45" }, { 0, 10, address1 },
               { 0, 12, "19000001" }, { 1, 12, "19000002" }, { 2, 12, "19000003" },
               { 0, 5,
                   "Animals, \"Antineoplastic Agents, Alkylating/therapeutic use\", "
                   "Calcium/*metabolism" },
               { 2, 5, "Cell Proliferation" } };
}

void TestPubMedReader::fixtureRecords()
{
    QFETCH(int, bits);
    QFETCH(QList<Change>, changes);
    QList<Items> expected = plainRecordsInPubmedreader();
    for (const Change& change : changes)
        expected[change.record][change.item] = change.text;
    const Run run = runReader(fixtureInPubmedreader(), bits);
    // Checked before the loop, which reads three records by index.
    QCOMPARE(run.records.size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(run.records.at(i), expected.at(i));
    // The last record has no empty line after it: the final empty line completes it.
    QCOMPARE(run.answers, (QList<int> { 1, 1, 1 }));
    QVERIFY(run.messages.isEmpty());
}

void TestPubMedReader::lineEndsAndMarks_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QByteArray lf = fixtureInPubmedreader();
    // The common base for the rows below. CRLF is removed first, so that LF CR, CR and UTF-16 are
    // built from single line ends.
    lf.replace("\r\n", "\n");
    QTest::newRow("CRLF") << fixtureInPubmedreader();
    QTest::newRow("LF") << lf;
    // The added line end yields one more empty line before the one that runReader feeds; no fourth
    // record may come of it.
    QTest::newRow("LF and a final line end") << lf + "\n";
    // LF CR is one line end, as CRLF is; CR alone is one too.
    QByteArray lfCr = lf;
    lfCr.replace("\n", "\n\r");
    QByteArray cr = lf;
    cr.replace("\n", "\r");
    QTest::newRow("LF CR") << lfCr;
    QTest::newRow("CR") << cr;
    QTest::newRow("UTF-8 mark, CRLF") << QByteArray("\xEF\xBB\xBF") + fixtureInPubmedreader();
    // FF FE announces little-endian UTF-16. The run still passes the UTF-8 code, so the mark has
    // to win over it.
    QTest::newRow("UTF-16 mark") << QByteArray("\xFF\xFE")
            + TestSupport::utf16le(QString::fromUtf8(lf));
}

void TestPubMedReader::lineEndsAndMarks()
{
    QFETCH(QByteArray, bytes);
    const Run run = runReader(bytes, 0);
    QCOMPARE(run.records, plainRecordsInPubmedreader());
}

// Calls the reader directly to see the answer to each line: 0 for the first four and 1 for the
// empty line, which completes the record.
void TestPubMedReader::exampleRecord()
{
    const QByteArray text = "PMID- 123\nTI  - A title\n      continued\nAU  - Smith JR\n\n";
    for (int bits : { 0, 0x10 }) {
        PubMedReader reader;
        reader.setOptionBits(bits);
        reader.importSetup();
        tagDataItems record;
        QStringList lines = QString::fromLatin1(text).split(QLatin1Char('\n'));
        QList<int> answers;
        // The text ends with two line ends, so the split yields six parts. The first five include
        // the one empty line that is needed.
        for (QString line : lines.mid(0, 5))
            answers << reader.importText(line, &record);
        QCOMPARE(answers, (QList<int> { 0, 0, 0, 0, 1 }));
        QCOMPARE(record.item[2], QStringLiteral("A title continued"));
        QCOMPARE(record.item[1], QStringLiteral("Smith JR"));
        QCOMPARE(record.item[12], bits ? QStringLiteral("123") : QString());
        QCOMPARE(record.item[0], QStringLiteral("26/01/02"));
        // Items 13 and 15 lie beyond the stored ones and are filled by the reader too. With no
        // editors in item 1, item 13 equals it, and item 15 equals the title.
        QCOMPARE(record.item[13], record.item[1]);
        QCOMPARE(record.item[15], record.item[2]);
        // A delivered record carries -1 here, while emptyRecordsNotDelivered finds 0 in a buffer
        // that was not delivered.
        QCOMPARE(record.modifiedItems, -1);
    }
}

// The full name replaces the short one whichever line comes first. The order still shows in the
// text: FAU first gives "Smith, John", AU first gives "Smith, John;".
void TestPubMedReader::fullNameOrder()
{
    Run run = runReader("FAU - Smith, John\nAU  - Smith J\n", 0x1);
    QCOMPARE(run.records.value(0).value(1), QStringLiteral("Smith, John"));
    run = runReader("AU  - Smith J\nFAU - Smith, John\n", 0x1);
    QCOMPARE(run.records.value(0).value(1), QStringLiteral("Smith, John;"));
    // Without the option the full names are dropped and AU stays.
    run = runReader("AU  - Smith J\nFAU - Smith, John\n", 0);
    QCOMPARE(run.records.value(0).value(1), QStringLiteral("Smith J"));
    // AU never depends on an option.
    run = runReader("AU  - Anonymous\nAU  - Smith J\n", 0);
    QCOMPARE(run.records.value(0).value(1), QStringLiteral("Anonymous, Smith J"));
}

// Covers a heading with a comma, which gets quotation marks, and one wrapped over two lines, whose
// parts are joined by one blank.
void TestPubMedReader::keywords()
{
    const QByteArray text = "MH  - Antineoplastic Agents, Alkylating/therapeutic use\n"
                            "MH  - Humans\nMH  - Antineoplastic Combined Chemotherapy Protocols/"
                            "administration &\n      dosage/*therapeutic use\n";
    Run run = runReader(text, 0x20);
    QCOMPARE(run.records.value(0).value(5),
        QStringLiteral("\"Antineoplastic Agents, Alkylating/therapeutic use\", Humans, "
                       "Antineoplastic Combined Chemotherapy Protocols/administration & "
                       "dosage/*therapeutic use"));
    // Without bit 0x20 the headings are dropped. The added title gives the record some content, so
    // it is delivered and the empty item 5 is read from a real record.
    run = runReader(text + "TI  - T\n", 0);
    QCOMPARE(run.records.value(0).value(5), QString());
}

// For a plain field the kind is the number of its item, such as 2 for TI and 12 for PMID. AID and
// FAU have the numbers 22 and 23, above the stored items, because their text needs more handling.
// A line that is not taken gives 0.
void TestPubMedReader::lineKinds_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("kind");
    QTest::newRow("empty") << "" << 2 << 0;
    QTest::newRow("four characters") << "TI  " << 0 << 0;
    // Five characters are enough for a tag; the four of the row above lack the hyphen.
    QTest::newRow("tag without text") << "TI  -" << 0 << 2;
    QTest::newRow("PMID") << "PMID- 1" << 0 << 12;
    QTest::newRow("AID") << "AID - x" << 0 << 22;
    QTest::newRow("FAU") << "FAU - x" << 0 << 23;
    QTest::newRow("untaken tag") << "LA  - eng" << 0 << 0;
    QTest::newRow("lower case") << "ti  - x" << 0 << 0;
    // The same line gives two results: it continues a text after a title line, but gives 0 when no
    // item is open, as the next row shows.
    QTest::newRow("continuation") << "      more" << 2 << int(PubMedReader::ContinuationLine);
    QTest::newRow("continuation outside an item") << "      more" << 0 << 0;
    QTest::newRow("four blanks") << "    x more" << 2 << 0;
}

void TestPubMedReader::lineKinds()
{
    QFETCH(QString, line);
    QFETCH(int, current);
    QFETCH(int, kind);
    PubMedReader reader;
    reader.setOptionBits(0x1FF);
    reader.importSetup();
    tagDataItems record;
    // Any value above 0 opens a title by feeding a TI line. This matters because getType1 depends
    // on what the reader has read before.
    if (current > 0) {
        QString tag = QStringLiteral("TI  - x");
        reader.importText(tag, &record);
    }
    QCOMPARE(reader.getType1(line), kind);
}

// The run stops at the fourth line: the refusal comes while reading, not at the end of the input,
// and no record is delivered.
void TestPubMedReader::summaryRefused()
{
    const Run run = runReader(
        TestSupport::readAll(TestSupport::dataPath(QStringLiteral("medline/summary.txt"))), 0);
    QCOMPARE(run.answers, QList<int> { -1 });
    QCOMPARE(run.lines, 4);
    QVERIFY(run.records.isEmpty());
    QCOMPARE(run.messages,
        (QStringList { "File format error for import",
            "Reading Summary instead of MEDLINE format.  Impossible to import.\nRead HELP for "
            "further information." }));
}

void TestPubMedReader::emptyRecordsNotDelivered()
{
    // A tag without text opens a record that gets nothing: not delivered.
    PubMedReader reader;
    reader.importSetup();
    tagDataItems record;
    QString tag = QStringLiteral("PMID- ");
    QString pii = QStringLiteral("AID - S0000 [pii]");
    QString empty;
    // Answered with 0 like any line inside a record; the empty line further down also gives 0,
    // because there is nothing to deliver.
    QCOMPARE(reader.importText(tag, &record), 0);
    QCOMPARE(reader.importText(pii, &record), 0);
    QCOMPARE(reader.importText(empty, &record), 0);
    QCOMPARE(record.modifiedItems, 0);
    for (const QString& item : record.item)
        QVERIFY(item.isEmpty());
    // Empty lines between records are skipped; one record per blank line run.
    const Run run = runReader("\n\nTI  - a\n\n\n   \nTI  - b\n  \n", 0);
    // Lines made of blanks alone count as empty: the one with two blanks after "b" closes that
    // record, and the run of four lines between the titles closes "a" just once.
    QCOMPARE(run.answers, (QList<int> { 1, 1 }));
}

// Records whose empty line was lost still come apart at the next PMID line, each with its
// own fields; a record with one PMID line anywhere in it stays whole.
void TestPubMedReader::missingEmptyLineBetweenRecords()
{
    // With every option bit on, the PMID reaches item 12 too, so the comparison would notice a
    // number that landed in the neighbouring record.
    const int bits = 0x1FF;
    const Run joined = runReader("PMID- 1\nTI  - First\nAU  - Smith J\n"
                                 "PMID- 2\nTI  - Second\n      title\nAU  - Lee A\n\n",
        bits);
    const Run apart = runReader("PMID- 1\nTI  - First\nAU  - Smith J\n\n"
                                "PMID- 2\nTI  - Second\n      title\nAU  - Lee A\n\n",
        bits);
    QCOMPARE(joined.answers, (QList<int> { 1, 1 }));
    // The PMID line that closes the first record already belongs to the second. The reader has to
    // deliver one and keep the line for the other, or the second record would lose its number.
    QCOMPARE(joined.records, apart.records);
    QCOMPARE(joined.records.at(1).at(2), QStringLiteral("Second title"));
    // The last record without its empty line, and a PMID after the title.
    const Run last = runReader("TI  - First\nPMID- 1\nPMID- 2\nTI  - Second", bits);
    // The split comes at the second PMID line. The first one, after the title, finds a record
    // without a number and joins it.
    QCOMPARE(last.answers, (QList<int> { 1, 1 }));
    QCOMPARE(last.records.at(0).at(2), QStringLiteral("First"));
    QCOMPARE(last.records.at(1).at(2), QStringLiteral("Second"));
    const Run one = runReader("TI  - Only\nPMID- 7\nAU  - Lee A\n\n", bits);
    QCOMPARE(one.answers, (QList<int> { 1 }));
}

// Leaves a record half read, with a title, a full name, a journal and a heading, and then starts
// over. runReader uses a new buffer, so an old text that turned up could only come from the reader
// itself.
void TestPubMedReader::setupStartsClean()
{
    PubMedReader reader;
    reader.setOptionBits(0x1FF);
    reader.importSetup();
    tagDataItems record;
    for (QString line : { QStringLiteral("TI  - left over"), QStringLiteral("FAU - Old, Name"),
             QStringLiteral("TA  - Old J"), QStringLiteral("MH  - Old") })
        reader.importText(line, &record);
    // The run stops here; a new one begins.
    reader.importSetup();
    const Run run = runReader(reader, "PMID- 5\nTI  - New\n");
    QCOMPARE(run.records.size(), 1);
    const Items items = run.records.at(0);
    QCOMPARE(items.at(2), QStringLiteral("New"));
    QCOMPARE(items.at(1), QString());
    QCOMPARE(items.at(3), QString());
    QCOMPARE(items.at(5), QString());
    // The number is stored although the bits were set once, before the first importSetup: a new
    // setup clears the record being read, not the options.
    QCOMPARE(items.at(12), QStringLiteral("5"));
}

// Twenty thousand continuation lines of 74 letters make 20000 times 75, or 1.5 million, characters
// for the title and as many for the abstract, followed by a name of 100000 letters. The reader has
// to finish with one record and keep every item within its capacity.
void TestPubMedReader::hostileContinuations()
{
    QByteArray text = "TI  - start\n";
    const QByteArray wrapped = "      " + QByteArray(74, 'w') + "\n";
    for (int i = 0; i < 20000; ++i)
        text += wrapped;
    text += "AB  - x\n";
    for (int i = 0; i < 20000; ++i)
        text += wrapped;
    text += "FAU - " + QByteArray(100000, 'n') + ", J\n";
    const Run run = runReader(text, 0x1FF);
    QCOMPARE(run.records.size(), 1);
    const QList<int> capacities = maxItemLengths();
    for (int i = 0; i < StoredItemCount; ++i)
        QVERIFY2(
            run.records.at(0).at(i).size() <= capacities.at(i), qPrintable(QString::number(i)));
    // The cut keeps the beginning of the text, and the first continuation line is joined to it by
    // one blank.
    QVERIFY(run.records.at(0).at(2).startsWith(QLatin1String("start wwww")));
}

void TestPubMedReader::sourceWithoutPieces()
{
    // Only SO: it stays, wrapped lines joined.
    Run run = runReader("TI  - T\nSO  - Book of abstracts. 2001\n      Jan;3.\n", 0);
    QCOMPARE(run.records.value(0).value(3), QStringLiteral("Book of abstracts. 2001 Jan;3."));
    // Pages alone still make a composed source, without a blank in front.
    run = runReader("TI  - T\nSO  - Whatever\nPG  - 12-4\n", 0);
    // The last page 4 has one digit less than the first, 12, and takes over its leading 1. Once a
    // piece such as PG is present, the composed source replaces the SO text.
    QCOMPARE(run.records.value(0).value(3), QStringLiteral("12-14"));
    // AID without a DOI is no source piece.
    run = runReader("TI  - T\nSO  - Kept\nAID - 1 [pii]\n", 0x4);
    QCOMPARE(run.records.value(0).value(3), QStringLiteral("Kept"));
}

// The bits decide what may appear: 0x2 puts the issue in parentheses and 0x4 adds the DOI, so 0x6
// shows both. The last three columns are the parts that the program must be able to read back out
// of the stored source.
void TestPubMedReader::noPagesNoColon_data()
{
    QTest::addColumn<QByteArray>("pieces");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("volume");
    QTest::addColumn<QString>("issue");
    QTest::addColumn<QString>("pages");
    const QByteArray doi = "AID - 10.1371/journal.pone.0191645 [doi]\n";
    QTest::newRow("volume, issue, DOI")
        << "TA  - PLoS One\nVI  - 13\nIP  - 2\n" + doi << 0x6
        << "PLoS One [10.1371/journal.pone.0191645] 13(2)"
        << "13"
        << "2" << "";
    QTest::newRow("volume and issue") << QByteArray("TA  - PLoS One\nVI  - 13\nIP  - 2\n") << 0x2
                                      << "PLoS One 13(2)"
                                      << "13"
                                      << "2" << "";
    QTest::newRow("volume only") << QByteArray("TA  - Sci Rep\nVI  - 8\n") << 0x2 << "Sci Rep 8"
                                 << "8" << "" << "";
    // With the bit for the issue off, the IP line leaves no trace in the source, and reading it
    // back gives an empty issue.
    QTest::newRow("issue not in parentheses") << QByteArray("TA  - Sci Rep\nVI  - 8\nIP  - 1\n")
                                              << 0 << "Sci Rep 8"
                                              << "8" << "" << "";
    QTest::newRow("pages keep their colon")
        << QByteArray("TA  - PLoS One\nVI  - 13\nIP  - 2\nPG  - e0191645\n") << 0x2
        << "PLoS One 13(2):e0191645"
        << "13"
        << "2"
        << "e0191645";
}

// A record without pages (PG) writes no colon after its volume: the source reads as the
// same article's source read from RIS.
void TestPubMedReader::noPagesNoColon()
{
    QFETCH(QByteArray, pieces);
    QFETCH(int, bits);
    QFETCH(QString, source);
    QFETCH(QString, volume);
    QFETCH(QString, issue);
    QFETCH(QString, pages);
    // The pieces are appended to a record that already has a number, a title and a year, so the
    // source is the item that varies from row to row.
    const Run run = runReader("PMID- 29420000\nTI  - Title.\nDP  - 2018\n" + pieces, bits);
    QCOMPARE(run.records.size(), 1);
    const QString stored = run.records.at(0).value(3);
    QCOMPARE(stored, source);
    // Without a colon the source is read from its end ("13(2)" is the volume and issue); a
    // colon is read as the start of pages.
    QCOMPARE(getNameVolPage(stored, 21, u'J'), pages);
    // The second argument picks the part: 19 the volume, 20 the issue and 21 the pages. A colon
    // left behind without pages would upset this reading from the end.
    QCOMPARE(getNameVolPage(stored, 19, u'J'), volume);
    QCOMPARE(getNameVolPage(stored, 20, u'J'), issue);
}

// A PubMed .nbib as saved: UTF-8 without a mark, CRLF, a wrapped title, an AUID line;
// the default code 1 must not turn the accents into half-width katakana.
void TestPubMedReader::utf8UnderShiftJis()
{
    // Some literals are split after an escape, as in "\xAD" "cia": the c is a hexadecimal digit
    // and would otherwise be read as part of the escape.
    const QByteArray file = "PMID- 32000001\r\n"
                            "TI  - Caf\xC3\xA9 workers and their long\r\n"
                            "      working hours.\r\n"
                            "FAU - M\xC3\xBCller, Kl\xC3\xA4" "re\r\n"
                            "AU  - M\xC3\xBCller K\r\n"
                            "AUID- ORCID: 0000-0002-1825-0097\r\n"
                            "FAU - de So\xC3\xA1rez, Patr\xC3\xAD" "cia\r\n"
                            "AU  - de So\xC3\xA1rez P\r\n"
                            "DP  - 2020 Mar\r\n"
                            "TA  - J Occup Health\r\n"
                            "VI  - 62\r\n"
                            "PG  - 100-9\r\n"
                            "\r\n";
    PubMedReader reader;
    reader.setOptionBits(0x1);
    reader.importSetup();
    const Run run = runReader(reader, file, CodeShiftJis);
    // The AUID lines leave nothing behind, neither in the authors nor elsewhere. The last page 9
    // is completed from 100 and becomes 109.
    const Items expected { "26/01/02",
        QString::fromUtf8("M\xC3\xBCller, Kl\xC3\xA4" "re; de So\xC3\xA1rez, Patr\xC3\xAD" "cia"),
        QString::fromUtf8("Caf\xC3\xA9 workers and their long working hours."),
        "J Occup Health 62:100-109", "2020", "", "", "", "", "", "", "", "" };
    QCOMPARE(run.records, QList<Items> { expected });
}

// NCBI Bookshelf records as PubMed writes them (a book without TI, a chapter with its book
// title, publisher and editors) and an article ahead of print, CRLF and wrapped lines.
void TestPubMedReader::bookshelfRecords_data()
{
    // Rows 0x14 and 0x15 build on each other: 0x10 for the number plus 0x4 for the DOI, then 0x1
    // for full names. The group in item 8 tells the records apart: EB for the book, EC for the
    // chapter, empty for the article.
    QTest::addColumn<int>("bits");
    QTest::addColumn<QList<Items>>("expected");
    const QString bookTitle = QStringLiteral("Outreach for older adults at risk of falls: a "
                                             "mixed-methods evaluation of a regional programme");
    const QString bookAbstract = QStringLiteral("BACKGROUND: Falls at home are a common cause of "
                                                "injury in later life. OBJECTIVES: To evaluate "
                                                "a regional outreach programme.");
    const QString chapterAbstract = QStringLiteral("CLINICAL CHARACTERISTICS: Brittle bone "
                                                   "disease type I is characterized by fractures "
                                                   "with minimal trauma.");
    const QString articleTitle = QStringLiteral("Clonal expansion of marrow cells in a small "
                                                "cohort: a report published ahead of print.");
    const QString articleAbstract = QStringLiteral("We followed eight patients for two years.");
    QTest::newRow("a new user's options")
        << 0
        << QList<Items> {
               { "26/01/02", "Tolvan A, Berg CJ<br>(Ed) Marsh H", bookTitle,
                   "NIHR Journals Library", "2018", "", bookAbstract, "", "EB", "", "", "", "" },
               { "26/01/02",
                   "Lindqvist E, Okafor C<br>(Ed) Adamsen MP, "
                   "Mirza GM",
                   "Brittle bone disease, type I.",
                   "Rare Bone Disorders Handbook. Example "
                   "University Press",
                   "2005", "", chapterAbstract, "", "EC", "", "", "", "" },
               { "26/01/02", "Haugen T", articleTitle, "Blood", "2015", "", articleAbstract, "", "",
                   "", "", "", "" },
           };
    // Only two of the records have a DOI, so the chapter keeps its source and gains just its
    // number. The article has no volume or pages, and its brackets end the source.
    QTest::newRow("DOI and PMID")
        << 0x14
        << QList<Items> {
               { "26/01/02", "Tolvan A, Berg CJ<br>(Ed) Marsh H", bookTitle,
                   "NIHR Journals Library [10.3310/phr06110]", "2018", "", bookAbstract, "", "EB",
                   "", "", "", "30329254" },
               { "26/01/02", "Lindqvist E, Okafor C<br>(Ed) Adamsen MP, Mirza GM",
                   "Brittle bone disease, type I.",
                   "Rare Bone Disorders Handbook. Example University Press", "2005", "",
                   chapterAbstract, "", "EC", "", "", "", "20301301" },
               { "26/01/02", "Haugen T", articleTitle, "Blood [10.1182/blood-2015-07-655647]",
                   "2015", "", articleAbstract, "", "", "", "", "", "26500123" },
           };
    // Authors and editors are both turned into full names. Names in this form are parted by ";",
    // and the single editor of the book ends with one as well.
    QTest::newRow("full names")
        << 0x15
        << QList<Items> {
               { "26/01/02", "Tolvan, Ann; Berg, Carl Johan<br>(Ed) Marsh, Helena;", bookTitle,
                   "NIHR Journals Library [10.3310/phr06110]", "2018", "", bookAbstract, "", "EB",
                   "", "", "", "30329254" },
               { "26/01/02",
                   "Lindqvist, Eva; Okafor, Chidi<br>(Ed) Adamsen, Margit P; Mirza, Ghada M",
                   "Brittle bone disease, type I.",
                   "Rare Bone Disorders Handbook. Example University Press", "2005", "",
                   chapterAbstract, "", "EC", "", "", "", "20301301" },
               { "26/01/02", "Haugen, Tor", articleTitle, "Blood [10.1182/blood-2015-07-655647]",
                   "2015", "", articleAbstract, "", "", "", "", "", "26500123" },
           };
}

// The data file holds a book, a chapter and an article in this order, so the rows also check that
// no editor or group carries over from one record to the next.
void TestPubMedReader::bookshelfRecords()
{
    QFETCH(int, bits);
    QFETCH(QList<Items>, expected);
    const Run run = runReader(
        TestSupport::readAll(TestSupport::dataPath(QStringLiteral("medline/bookshelf.txt"))), bits);
    compareRecords(run.records, expected);
}

// The rows change the mark alone and then its form, from "(Ed)" to brackets to plain words. The
// text between "<br>" and the first editor has to be the separator exactly as it was set.
void TestPubMedReader::bookshelfEditorsUnderOwnSeparator_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QString>("authors");
    QTest::addColumn<QString>("editors");
    QTest::newRow("the default") << "(Ed)" << 0 << "Tolvan A, Berg CJ<br>(Ed) Marsh H"
                                 << "Marsh H";
    QTest::newRow("a second separator") << "[Eds]" << 0 << "Tolvan A, Berg CJ<br>[Eds] Marsh H"
                                        << "Marsh H";
    QTest::newRow("a word") << "edited by" << 0x15
                            << "Tolvan, Ann; Berg, Carl Johan<br>edited by Marsh, Helena;"
                            << "Marsh, Helena;";
}

// A book's editors follow the separator the user set for authors and editors, so that the
// full read of the record finds them as it finds those of the other readers.
void TestPubMedReader::bookshelfEditorsUnderOwnSeparator()
{
    QFETCH(QString, separator);
    QFETCH(int, bits);
    QFETCH(QString, authors);
    QFETCH(QString, editors);
    // Only the first of the four separators varies; it stands between authors and editors.
    const QStringList separators
        = { separator, QStringLiteral("(In)"), QStringLiteral("(pp)"), QStringLiteral("||") };
    PubMedReader reader;
    reader.setOptionBits(bits);
    // The reader gets the separators through its own method and before importSetup. The program's
    // shared ones are not changed until the stored text has been checked.
    reader.setFieldSeparators(separators);
    reader.importSetup();
    const Run run = runReader(reader,
        TestSupport::readAll(TestSupport::dataPath(QStringLiteral("medline/bookshelf.txt"))));
    QCOMPARE(run.records.size(), 3);
    QCOMPARE(run.records.at(0).value(1), authors);
    setFieldSeparators(separators);
    tagDataItems record;
    // The check above has shown that the stored text equals authors, so the record can be built
    // from the expected text.
    record.item[1] = authors;
    record.item[8] = QStringLiteral("EB");
    // Item 14 is derived from item 1 with the shared separators, so they have to match those the
    // reader wrote with, or the editors would not be found.
    const QString found = setEachItem(&record, 14);
    // The shared separators go back before the comparison, since a failing QCOMPARE would leave
    // the function and pass them on to the next test.
    setFieldSeparators({});
    QCOMPARE(found, editors);
    // The article of the file has no editors, whatever the separator.
    QCOMPARE(run.records.at(2).value(1).contains(separator), false);
}

void TestPubMedReader::cutItemsEndWithoutBlank_data()
{
    QTest::addColumn<QByteArray>("tag");
    QTest::addColumn<int>("item");
    QTest::newRow("title") << QByteArray("TI  - ") << 2;
    QTest::newRow("abstract") << QByteArray("AB  - ") << 6;
    // The sign is a flag: -6 means item 6, fed over several lines. The test takes the absolute
    // value before using it as an item number.
    QTest::newRow("abstract over continuation lines") << QByteArray("AB  - ") << -6;
}

// A text longer than the store keeps, whose cut falls just after a blank, ends before it.
void TestPubMedReader::cutItemsEndWithoutBlank()
{
    QFETCH(QByteArray, tag);
    QFETCH(int, item);
    const bool continued = item < 0;
    item = qAbs(item);
    // One unit less than the capacity, which is as much as the store keeps.
    const int kept = maxItemLengths().at(item) - 1;
    // With the blank that follows, these letters fill the kept length exactly. If 1023 units are
    // kept, 1022 letters come first and the blank is the 1023rd, the last unit before the cut.
    const QByteArray words(kept - 1, 'w');
    QByteArray text = "PMID- 1\n" + tag;
    if (continued) {
        // Pieces of 99 letters joined by one blank each; the last blank falls at the cut.
        text += QByteArray(99, 'w');
        int length = 99;
        // A further piece adds a blank and 99 letters, 100 units. For 1023 kept units the loop
        // ends at 999, and the piece after it has 1023 - 1 - 999 - 1 = 22 letters. That makes
        // 1022, so the blank that joins "more words" falls on the cut.
        while (length + 100 < kept) {
            text += "\n      " + QByteArray(99, 'w');
            length += 100;
        }
        text += "\n      " + QByteArray(kept - 1 - length - 1, 'w') + "\n      more words\n\n";
    } else {
        text += words + " more words\n\n";
    }
    const Run run = runReader(text, 0);
    QCOMPARE(run.records.size(), 1);
    const QString stored = run.records.at(0).value(item);
    // The blank at the cut is gone and the letters before it are complete, one unit short of the
    // kept length.
    QCOMPARE(stored.size(), kept - 1);
    QVERIFY(!stored.endsWith(u' '));
}

// Authors that fill the item nearly to its capacity leave the editors out whole, never a
// cut "<br>(E" after the last author.
void TestPubMedReader::editorsAfterLongAuthors_data()
{
    // The room is what the authors leave free, measured against the capacity. The mark "<br>(Ed) "
    // takes 9 units, so 5 cannot hold it and 9 would hold it without a name.
    QTest::addColumn<int>("room");
    QTest::addColumn<QString>("editors");
    QTest::newRow("no room for the mark") << 5 << "";
    QTest::newRow("no room for a name") << 9 << "";
    // The store keeps one unit less than the capacity: what is handed over is cut there.
    QTest::newRow("room for a cut name") << 12 << "<br>(Ed) Ma";
}

void TestPubMedReader::editorsAfterLongAuthors()
{
    QFETCH(int, room);
    QFETCH(QString, editors);
    const int capacity = maxItemLengths().at(1);
    QByteArray text = "PMID- 20301301\nBTI - Handbook\nPB  - Press\n";
    // Names of eight characters, then one that leaves room characters free.
    QString authors;
    // One more name costs 10 units, eight letters and the ", " before it. The 20 units held back
    // make sure that the last name still has enough letters after its N.
    while (authors.size() + 10 + 20 + room < capacity) {
        text += "AU  - Nnnnnn A\n";
        authors += authors.isEmpty() ? QStringLiteral("Nnnnnn A") : QStringLiteral(", Nnnnnn A");
    }
    // The fixed parts around the run of n take 5 units: ", " in front, the capital N, and " A"
    // behind. Subtracting them makes the list end exactly room units below the capacity, which the
    // comparison further down confirms.
    const QString last = QLatin1Char('N') + QString(capacity - room - authors.size() - 5, u'n');
    text += "AU  - " + last.toLatin1() + " A\nED  - Marsh H\n\n";
    authors += QStringLiteral(", ") + last + QStringLiteral(" A");
    QCOMPARE(authors.size(), capacity - room);
    const Run run = runReader(text, 0);
    QCOMPARE(run.records.size(), 1);
    // When the editors do not fit, the item is the author list alone, without any piece of the
    // mark.
    QCOMPARE(run.records.at(0).value(1), authors + editors);
}

// A title whose tags stand at the store's capacity, over continuation lines: the reader
// hands over no piece of a tag and closes the effect it cuts inside.
void TestPubMedReader::tagsAtTheCapacity_data()
{
    // The lead is counted back from the kept length, so keep - 9 leaves 9 units for what follows.
    // The text that should remain is written out in the third column.
    QTest::addColumn<int>("lead"); // letters before the tags
    QTest::addColumn<QString>("tags");
    QTest::addColumn<QString>("kept"); // what follows the letters in the title
    const int keep = maxItemLengths().at(2) - 1;
    // Nine units are free, and "<i>bc</i>" is 3 + 2 + 4 = 9. The closing tag has to be counted in,
    // so the letters stop at c although d and e would still have fitted.
    QTest::newRow("italic closed inside") << keep - 9 << "<i>bcdef</i> more"
                                          << "<i>bc</i>";
    // Two units cannot hold "<i>", and an opened effect would need its closing tag as well, so
    // nothing of it is kept.
    QTest::newRow("italic opened at the end") << keep - 2 << "<i>bc</i>"
                                              << "";
    QTest::newRow("break across the end") << keep - 2 << "<br>bc"
                                          << "";
    // "<sub>2</sub>" is 5 + 1 + 6 = 12 units and fits exactly; the cut falls right behind the
    // closing tag.
    QTest::newRow("sub closed at the end") << keep - 12 << "<sub>2</sub>O water"
                                           << "<sub>2</sub>";
}

void TestPubMedReader::tagsAtTheCapacity()
{
    QFETCH(int, lead);
    QFETCH(QString, tags);
    QFETCH(QString, kept);
    // The tags come on a continuation line, which joins the title with a blank.
    const QString letters(lead - 1, u'a');
    const QByteArray text = "PMID- 1\nTI  - " + letters.toLatin1() + "\n      " + tags.toLatin1()
        + "\nDP  - 2001\n\n";
    const Run run = runReader(text, 0);
    QCOMPARE(run.records.size(), 1);
    // When nothing of the tags is kept, the joining blank goes too and the title ends with its
    // last letter.
    QCOMPARE(run.records.at(0).value(2), letters + (kept.isEmpty() ? QString() : " " + kept));
}

// A record names its DOI on LID and AID lines: the first DOI counts, and a line that
// lists several gives its first.
void TestPubMedReader::firstDoiOfRecord_data()
{
    // In the rows with several DOIs the later ones are longer or equal forms of the first, so
    // taking the last would show up in the source unless the two are the same.
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QString>("doi");
    QTest::newRow("LID before AID")
        << QByteArray("LID - 10.1000/a.1 [doi]\r\nAID - 10.1000/a.1 [doi]\r\n") << "10.1000/a.1";
    QTest::newRow("two DOIs, the first counts")
        << QByteArray("AID - 10.1000/a.1 [doi]\r\nAID - 10.1000/a.1.r001 [doi]\r\n")
        << "10.1000/a.1";
    QTest::newRow("a list on one line")
        << QByteArray("AID - 10.1000/a.1; 10.1000/a.1.r001; [doi]\r\n") << "10.1000/a.1";
    // The address in front of the DOI is removed, but the capital A stays: the text of the DOI is
    // not changed to lower case.
    QTest::newRow("resolver address")
        << QByteArray("AID - https://doi.org/10.1000/A.1 [doi]\r\n") << "10.1000/A.1";
    // The ";" is part of this DOI and has no blank after it, unlike those in the list above.
    // Cutting at any ";" would lose "2-8".
    QTest::newRow("an old DOI with a semicolon")
        << QByteArray("AID - 10.1002/(SICI)1097-0000(199603)30:3<1::AID-X1>3.0.CO;2-8 [doi]\r\n")
        << "10.1002/(SICI)1097-0000(199603)30:3<1::AID-X1>3.0.CO;2-8";
    QTest::newRow("doi: alone names none, the next line counts")
        << QByteArray("AID - doi: [doi]\r\nAID - 10.1000/a.1 [doi]\r\n") << "10.1000/a.1";
}

void TestPubMedReader::firstDoiOfRecord()
{
    QFETCH(QByteArray, lines);
    QFETCH(QString, doi);
    // The DOI lines come after the journal, volume and pages, yet the DOI has to stand between
    // name and volume. The source is therefore put together from its pieces, not in the order of
    // the lines.
    const QByteArray text
        = "PMID- 1\r\nTI  - T\r\nDP  - 2001\r\nTA  - J Exp\r\nVI  - 5\r\nPG  - 1-9\r\n" + lines
        + "\r\n";
    const Run run = runReader(text, 0x4);
    QCOMPARE(run.records.size(), 1);
    // Brackets appear once in the expected source, so a second DOI in the record must not be added
    // behind the first.
    QCOMPARE(
        run.records.at(0).value(3), QStringLiteral("J Exp [") + doi + QStringLiteral("] 5:1-9"));
}

VORN_TEST_GUILESS_MAIN(TestPubMedReader)
#include "tst_pubmedreader.moc"
