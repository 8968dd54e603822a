/*
 * Checks that export files joined end to end, each with its own byte-order mark, give the same
 * records as the files read one by one. joined_data() crosses four formats with two encodings and
 * two or three parts. For each row joined() builds the bytes with marked(), reads one part and
 * then the joined bytes through recordsOf(), and compares the results item by item.
 */
#include "ciniireader.h"
#include "ichuoreader.h"
#include "pubmedreader.h"
#include "readerrun.h"
#include "risreader.h"
#include "testsupport.h"

namespace
{
// The bytes of one export as a service writes it: a byte-order mark, the text, a last line
// end.
QByteArray marked(const QString& text, bool utf16)
{
    QString whole = text;
    // A mark already in the text goes first, so that each part carries exactly one.
    if (whole.startsWith(QChar(0xFEFF)))
        whole.remove(0, 1);
    // Without a last line end the next part's mark would fall inside this part's last line instead
    // of at the start of a line.
    if (!whole.endsWith(QLatin1Char('\n')))
        whole += QLatin1Char('\n');
    if (!utf16)
        return "\xEF\xBB\xBF" + whole.toUtf8();
    // size() counts 16-bit units, hence twice as many bytes.
    return "\xFF\xFE"
        + QByteArray(reinterpret_cast<const char*>(whole.utf16()), whole.size() * 2);
}

// Drives the reader by hand: importSetup() once, then line by line. A negative answer from
// importText() ends the reading, zero asks for more lines, and a positive one means that the
// record is complete.
QList<Items> medlineRecords(const QByteArray& bytes, int code)
{
    PubMedReader reader;
    reader.importSetup();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    LineReader lines(&buffer, code);
    QList<Items> records;
    tagDataItems record;
    QString line;
    for (bool more = true; more;) {
        more = lines.readLine(&line);
        // At the end of input one empty, non-null line is still passed on, so that the last record
        // can be completed; the loop then stops because more is false.
        if (!more)
            line = QString("");
        const int answer = reader.importText(line, &record);
        if (answer < 0)
            break;
        if (answer == 0)
            continue;
        records << storedItems(record);
        // Starts the next record empty, so no item is carried over from the one just stored.
        record = tagDataItems();
    }
    return records;
}

QList<Items> recordsOf(const QString& kind, const QByteArray& bytes, int code)
{
    if (kind == QLatin1String("cinii"))
        return runBytesWith<CiniiReader>(bytes, 0, code).records;
    if (kind == QLatin1String("ichushi"))
        return runBytesWith<IchuoReader>(bytes, 0, code).records;
    if (kind == QLatin1String("ris"))
        return runBytesWith<RisReader>(bytes, 0, code).records;
    return medlineRecords(bytes, code);
}
} // namespace

// Exports joined into one file ("cat a.txt b.txt"), each starting with its byte-order mark:
// the mark at the start of a part's first line is where that part begins, never a letter
// of its first tag, and every record reads as in its part alone.
class TestJoinedExports : public QObject
{
    Q_OBJECT

private slots:
    void joined_data();
    void joined();
};

void TestJoinedExports::joined_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("utf16");
    QTest::addColumn<int>("parts");
    const std::pair<const char*, const char*> exports[] = { { "cinii", "cinii/three-records.txt" },
        { "ichushi", "ichushi/two-records.txt" }, { "ris", "ris/three-records.ris" },
        { "medline", "medline/three-records.txt" } };
    for (const auto& [kind, file] : exports) {
        for (const bool utf16 : { false, true }) {
            for (const int parts : { 2, 3 })
                QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3 parts")
                                             .arg(QLatin1String(kind),
                                                 utf16 ? QStringLiteral("UTF-16")
                                                       : QStringLiteral("UTF-8"),
                                                 QString::number(parts))))
                    << QString::fromLatin1(kind) << QString::fromLatin1(file) << utf16 << parts;
        }
    }
}

void TestJoinedExports::joined()
{
    QFETCH(QString, kind);
    QFETCH(QString, file);
    QFETCH(bool, utf16);
    QFETCH(int, parts);
    const QString text = QString::fromUtf8(TestSupport::readAll(TestSupport::dataPath(file)));
    const QByteArray part = marked(text, utf16);
    const int code = utf16 ? CodeUtf16 : CodeUtf8;
    const QList<Items> alone = recordsOf(kind, part, code);
    // Guards against a hollow pass: two empty lists would compare equal.
    QVERIFY(alone.size() >= 2);
    QByteArray joined;
    QList<Items> expected;
    for (int n = 0; n < parts; ++n) {
        joined += part;
        expected += alone;
    }
    const QList<Items> read = recordsOf(kind, joined, code);
    // Has to come before the loop, which uses the same index for both lists.
    QCOMPARE(read.size(), expected.size());
    for (int i = 0; i < read.size(); ++i) {
        QCOMPARE(read.at(i), expected.at(i));
        // Comparing alone would miss a mark left in an item by both readings.
        for (const QString& item : read.at(i))
            QVERIFY(!item.contains(QChar(0xFEFF)));
    }
}

VORN_TEST_GUILESS_MAIN(TestJoinedExports)
#include "tst_joinedexports.moc"
