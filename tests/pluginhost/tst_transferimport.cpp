/*
 * Feeds transfer text to TransferImport and compares the answers and records it returns with
 * expected tables. A test sets the shared format of TransferFormatDialog, puts its text in a
 * temporary file or on the clipboard, and lets readAllInTransferimport run the source to its end.
 * Records are compared as short descriptions, or field by field where the exact text counts. The
 * format and the clipboard outlive a single test, so init() and cleanup() reset the format and
 * cleanup() empties the clipboard. Two round trips write text first, one through TransferText and
 * one through the local exportLine, and expect the same items back.
 */
#include "characters.h"
#include "datamodel.h"
#include "linereader.h"
#include "messages.h"
#include "settings.h"
#include "testsupport.h"
#include "transferformatdialog.h"
#include "transferimport.h"
#include "transfertext.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>

namespace
{
// The items whose bits are set, as "i=text", then "deleted" for a record received as
// deleted: enough to compare a record with a line of a table.
QString describeInTransferimport(const tagDataItems& record)
{
    // An item whose bit is set but whose text is empty still appears, as "2=", while an item
    // without its bit is left out. The tables can therefore tell an item read as empty from one
    // that was not read.
    QStringList parts;
    for (int i = 0; i < StoredItemCount; ++i) {
        if (record.modifiedItems & (1 << i))
            parts << QString::number(i) + QLatin1Char('=') + record.item[i];
    }
    if (record.itemMask == -1)
        parts << QStringLiteral("deleted");
    return parts.join(QLatin1Char(';'));
}

// Thirteen items, item i being "<prefix><i>".
QString block(const QString& prefix)
{
    // Each item takes one line and the additional line end at the close makes the empty line that
    // ends a record. Chopping one character off a block therefore leaves a last record that the
    // end of the text has to finish.
    QString text;
    for (int i = 0; i < StoredItemCount; ++i)
        text += prefix + QString::number(i) + QLatin1Char('\n');
    return text + QLatin1Char('\n');
}

// The description expected for a block() with the same prefix. A count below thirteen is for
// sequences that take just the first items: described("a", 2) gives "0=a0;1=a1".
QString described(const QString& prefix, int count = StoredItemCount)
{
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts << QString::number(i) + QLatin1Char('=') + prefix + QString::number(i);
    return parts.join(QLatin1Char(';'));
}

// The answers hold every return value in order, the last one included. The records and buffers
// grow together, one entry for an answer that carries a record, so the same index in both means
// the same record.
struct ReadingTransferimport {
    QList<int> answers;
    QStringList records;
    QList<tagDataItems> buffers;
};

// Drives a source as the import run does: start, then read after every answer that has
// bit 0 and not bit 1.
ReadingTransferimport readAllInTransferimport(ImportSource& source, DataModel& model, QString input, int code = CodeUtf8)
{
    // An empty input makes the source read the clipboard instead of a file, which is how the
    // clipboard rows and recordListRoundTrip() call this.
    ReadingTransferimport reading;
    tagDataItems record;
    model.clearItems(&record, 0);
    int answer = source.startImport(input, &record, code);
    // The bound turns a source that never ends into a failed test instead of a hang. If it runs
    // out, the last answer lacks the end bit, and the callers that check the last answer notice.
    for (int guard = 0; guard < 100000; ++guard) {
        reading.answers << answer;
        // The sign has to be tested before the bit, because -1 has all its bits set and would
        // otherwise pass for a record.
        if (answer > 0 && (answer & ImportRecord)) {
            reading.records << describeInTransferimport(record);
            reading.buffers << record;
        }
        // An answer of 3 carries a record and the end at once, so this test comes after the record
        // has been stored. Placed before it, the last record of a text without a closing empty
        // line would be lost.
        if (answer <= 0 || (answer & ImportEnd))
            break;
        // One record serves all the reads, so it is cleared before the next one; the copies in the
        // buffers were made before this.
        model.clearItems(&record, 0);
        answer = source.readFile(&record);
    }
    return reading;
}

// An item as the transfer export prepares it for a separated layout.
QString exported(const QString& item, int separator)
{
    QString text = item;
    // The pair has to go before the single characters, or a "\r\n" would become two "<br>" instead
    // of one.
    text.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    text.replace(QLatin1Char('\r'), QLatin1String("<br>"));
    text.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    // This replaces the two characters backslash and t, not a tab. The reader resolves that pair
    // to a tab in this layout, so it may not stand in the text as it is.
    if (separator == 1)
        text.replace(QLatin1String("\\t"), QLatin1String("    "));
    // The inner quotes are doubled before the outer ones are added: say "hi" becomes "say ""hi""".
    // An empty item gets no quotes and leaves nothing between its commas.
    if (separator == 3 && !text.isEmpty())
        text = QLatin1Char('"') + text.replace(QLatin1Char('"'), QLatin1String("\"\""))
            + QLatin1Char('"');
    return text;
}

// One record line as the transfer export writes it: each item of the sequence followed
// by the separator, a deleted record's group followed by "[deleted]".
QString exportLine(
    const tagDataItems& record, const QStringList& sequence, int separator, bool deleted = false)
{
    const QString separatorText = separator == 1 ? QStringLiteral("\t")
        : separator == 2                         ? QStringLiteral("|")
                                                 : QStringLiteral(",");
    QString line;
    for (const QString& name : sequence) {
        // A name that is no stored field writes neither text nor separator, so the later items
        // move up. The reader skips such names as well, which keeps the pieces and the sequence in
        // step.
        const int item = int(fieldNames().indexOf(name));
        if (item < 0)
            continue;
        // The deleted mark is added after the quoting, so a comma line holds "EJ"[deleted] with
        // the mark outside the quotes. The reader has to join both parts before it looks for the
        // mark.
        QString text = exported(record.item[item], separator);
        if (deleted && item == 8)
            text += QStringLiteral("[deleted]");
        line += text + separatorText;
    }
    return line + QLatin1Char('\n');
}
} // namespace

// ReadingTransferimport transfer text from files and the clipboard in every layout of the transfer
// format.
class tst_TransferImport : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds the private slots by name: initTestCase() runs once, init() and cleanup() run
    // around each test and each data row, and a slot ending in _data supplies the rows for the
    // slot of the same name.
    void initTestCase();
    void init();
    void cleanup();
    void layouts_data();
    void layouts();
    void unreadableFile();
    void cutsAtStoreLimit_data();
    void cutsAtStoreLimit();
    void characterCodes_data();
    void characterCodes();
    void recordListRoundTrip();
    void separatedRoundTrip_data();
    void separatedRoundTrip();
    void hugeAndBinaryInput();

private:
    void setFormat(int separator, const QString& sequence, bool neglect);

    // Made anew by init(), which deletes the folder before it along with its files. File names can
    // thus be used again from row to row without meeting old content.
    std::unique_ptr<QTemporaryDir> folder;
};

void tst_TransferImport::initTestCase()
{
    QVERIFY(QGuiApplication::clipboard());
    // A file another reading doubts the chosen code of is asked about: the user takes the
    // code offered.
    // Where the chosen code reads the file and others do too, the user keeps the code chosen.
    Messages::setHandler([](const Messages::Request& request) {
        // The answer hangs on the wording of the messages. If the first phrase is missing from a
        // text the answer is Ok, so rewording the message in the program changes what these tests
        // choose.
        return request.text.contains(QLatin1String(", the code chosen, but"))
                && !request.text.contains(QLatin1String("cannot be read as"))
                && !request.text.contains(QLatin1String("byte-order mark"))
            ? QMessageBox::No
            : QMessageBox::Ok;
    });
}

void tst_TransferImport::init()
{
    folder = std::make_unique<QTemporaryDir>();
    TransferFormatDialog::resetFormat();
}

void tst_TransferImport::cleanup()
{
    TransferFormatDialog::resetFormat();
    QGuiApplication::clipboard()->clear();
}

// sequence: "*" the default, else the names joined by commas ("" none).
void tst_TransferImport::setFormat(int separator, const QString& sequence, bool neglect)
{
    // This is the format the source reads too, so it has to be set before the import starts. With
    // "*" the sequence is left alone, which means the default because init() has just reset it.
    tagTransferFormat* format = TransferFormatDialog::format(nullptr);
    format->itemSeparator = separator;
    format->neglectFirstLine = neglect;
    // An empty string is handled apart because split() would return a list with one empty name
    // rather than an empty list.
    if (sequence != QLatin1String("*"))
        format->itemSequence = sequence.isEmpty() ? QStringList() : sequence.split(u',');
}

void tst_TransferImport::layouts_data()
{
    QTest::addColumn<int>("separator");
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<bool>("neglect");
    QTest::addColumn<bool>("clipboard");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("records");
    // 2 is the end without a record, 3 the end together with the last record, and -1 a refused
    // input.
    QTest::addColumn<int>("last"); // the last answer

    const QString header = QStringLiteral("TransferFile 2 1 refs 4 9\n");
    const QString two = header + block("a") + block("b");
    QTest::newRow("clipboard, two records")
        << 0 << "*" << false << true << two << QStringList { described("a"), described("b") } << 2;
    QTest::newRow("file with the first line")
        << 0 << "*" << false << false << two << QStringList { described("a"), described("b") } << 2;
    QTest::newRow("file without it")
        << 0 << "*" << false << false << block("a") << QStringList { described("a") } << 2;
    // The text stops after "b12" and its line end, so the second record is complete only when the
    // text runs out. Record and end then come in one answer, 1 + 2 = 3.
    QTest::newRow("last record without its empty line")
        << 0 << "*" << false << false << block("a") + block("b").chopped(1)
        << QStringList { described("a"), described("b") } << 3;
    QTest::newRow("only the first line")
        << 0 << "*" << false << false << header << QStringList() << 2;
    QTest::newRow("only the first line, clipboard")
        << 0 << "*" << false << true << header << QStringList() << 2;
    // In this layout clipboard text must begin with the "TransferFile" line, spelled in that case,
    // while a file may do without it. The separated layouts take clipboard text without that line.
    QTest::newRow("clipboard without the first line")
        << 0 << "*" << false << true << block("a") << QStringList() << -1;
    QTest::newRow("empty clipboard") << 0 << "*" << false << true << "" << QStringList() << -1;
    QTest::newRow("first line in another case")
        << 0 << "*" << false << true << "transferfile 1 1 r 1\n" + block("a") << QStringList()
        << -1;
    // An empty line would end the record, so a line with a single blank stands for an empty item.
    // Two blanks are kept as two blanks.
    QTest::newRow("one blank, two blanks")
        << 0 << "Date,Full Authors" << false << false << " \n  \n\n"
        << QStringList { "0=;1=  " } << 2;
    // As the single blank means empty, an item that is one blank is written as backslash and
    // blank. The second line, two backslashes and a blank, gives one backslash and a blank.
    QTest::newRow("backslash and blank: one blank")
        << 0 << "Date,Full Authors,Full Title" << false << false << "\\ \n\\\\ \n \n\n"
        << QStringList { "0= ;1=\\ ;2=" } << 2;
    QTest::newRow("deleted group") << 0 << "Group,Year" << false << false << "EJ[deleted]\n1999\n\n"
                                   << QStringList { "4=1999;8=EJ;deleted" } << 2;
    QTest::newRow("deleted one-letter group") << 0 << "Group" << false << false
                                              << "E[deleted]\n\n"
                                              << QStringList { "8=E;deleted" } << 2;
    // The group keeps two characters, as the store would.
    QTest::newRow("[deleted] alone") << 0 << "Group" << false << false << "[deleted]\n\n"
                                     << QStringList { "8=[d" } << 2;
    // The text holds backslash pairs, not control characters. In the group, the pair before the
    // mark becomes one tab, so "E" and the tab fill the two characters a group keeps.
    QTest::newRow("escapes before the deleted test")
        << 0 << "Full Title,Group" << false << false << "a\\tb\\nc\\\\n\nE\\t[deleted]\n\n"
        << QStringList { "2=a\tb<br>c\\n;8=E\t;deleted" } << 2;
    // The blocks have thirteen lines but the sequence names five, so the other eight lines are
    // passed over up to the empty line and do not start a new record.
    QTest::newRow("sequence of five names")
        << 0 << "Date,Full Authors,Full Title,Source,Year" << false << true << two
        << QStringList { described("a", 5), described("b", 5) } << 2;
    // Unknown names use up no line: Year gets the first line although it is third in the sequence,
    // and "x" is left without a field.
    QTest::newRow("names that are no stored field")
        << 0 << "Journal,Nonsense,Year" << false << false << "1999\nx\n\n"
        << QStringList { "4=1999" } << 2;
    QTest::newRow("empty sequence")
        << 0 << "" << false << false << block("a") << QStringList() << 2;
    QTest::newRow("empty lines between records")
        << 0 << "Year" << false << false << "\n\n1999\n\n\n\n2000\n"
        << QStringList { "4=1999", "4=2000" } << 3;
    // A separator of 9 is read like the layout with one item per line. The neglect flag is set
    // here and "1999" is still read, so that flag has no effect in this layout.
    QTest::newRow("separator out of range") << 9 << "Year" << true << false << "1999\n\n"
                                            << QStringList { "4=1999" } << 2;

    // The tab after "b" opens a third, empty piece, and item 2 counts as read. In the comma layout
    // a trailing comma opens no such piece: "a,b," gives items 0 and 1.
    QTest::newRow("tab, trailing tab") << 1 << "*" << false << false << "a\tb\t\n"
                                       << QStringList { "0=a;1=b;2=" } << 2;
    QTest::newRow("tab, full line with trailing tab")
        << 1 << "*" << false << false << "0\t1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\t\n"
        << QStringList { "0=0;1=1;2=2;3=3;4=4;5=5;6=6;7=7;8=8;9=9;10=10;11=11;12=12" } << 2;
    QTest::newRow("tab, more pieces than the sequence")
        << 1 << "Year,Full Title" << false << false << "1999\tT\textra\tmore\n"
        << QStringList { "2=T;4=1999" } << 2;
    // The first line is both the neglected line and a "TransferFile" line, yet one line is
    // dropped, not two: "1999" is still read.
    QTest::newRow("tab, neglected first line")
        << 1 << "Year" << true << false << "TransferFile 1\n1999\t\n2000\t\n"
        << QStringList { "4=1999", "4=2000" } << 2;
    QTest::newRow("tab, first line of the record list dropped")
        << 1 << "Year" << false << false << "TransferFile 1 1 r 1\n1999\n"
        << QStringList { "4=1999" } << 2;
    QTest::newRow("tab, empty lines skipped")
        << 1 << "Year" << false << false << "\n1999\n\n\n2000\n\n"
        << QStringList { "4=1999", "4=2000" } << 2;
    QTest::newRow("tab, escapes") << 1 << "Full Title" << false << false << "a\\nb\n"
                                  << QStringList { "2=a<br>b" } << 2;
    QTest::newRow("tab, clipboard without first line") << 1 << "Year" << false << true << "1999\t\n"
                                                       << QStringList { "4=1999" } << 2;
    QTest::newRow("bar") << 2 << "Year,Group" << false << false << "1999|EJ[deleted]|\n"
                         << QStringList { "4=1999;8=EJ;deleted" } << 2;

    QTest::newRow("csv, quoted comma, empty piece")
        << 3 << "*" << false << false << "a,\"b,c\",,d\n"
        << QStringList { "0=a;1=b,c;2=;3=d" } << 2;
    QTest::newRow("csv, trailing comma") << 3 << "*" << false << false << "a,b,\n"
                                         << QStringList { "0=a;1=b" } << 2;
    QTest::newRow("csv, doubled quote")
        << 3 << "Full Title" << false << false << "\"say \"\"hi\"\"\",\n"
        << QStringList { "2=say \"hi\"" } << 2;
    // Text between the closing quote and the next comma is appended to the piece, giving
    // EJ[deleted], which is then split into the group and the mark. The exported comma lines need
    // this.
    QTest::newRow("csv, text after the closing quote")
        << 3 << "Year,Group" << false << false << "\"1999\",\"EJ\"[deleted],\n"
        << QStringList { "4=1999;8=EJ;deleted" } << 2;
    QTest::newRow("csv, unterminated quote")
        << 3 << "Year,Full Title" << false << false << "1999,\"open, never closed\n"
        << QStringList { "2=open, never closed;4=1999" } << 2;
    QTest::newRow("csv, no escapes") << 3 << "Full Title" << false << false << "a\\tb,\n"
                                     << QStringList { "2=a\\tb" } << 2;
    QTest::newRow("csv, header neglected, empty lines skipped")
        << 3 << "Year,Full Title" << true << false << "Year,Full Title\n\n1999,T,\n"
        << QStringList { "2=T;4=1999" } << 2;
    QTest::newRow("csv, more pieces than the sequence")
        << 3 << "Year" << false << false << "1999,\"b\",\"c\"\n"
        << QStringList { "4=1999" } << 2;
    // Five quotes: the first opens the piece, the next two pairs stand for one quote each, and the
    // line ends without a closing quote. Two quotes remain.
    QTest::newRow("csv, only quotes") << 3 << "Year" << false << false << "\"\"\"\"\"\n"
                                      << QStringList { "4=\"\"" } << 2;
}

void tst_TransferImport::layouts()
{
    QFETCH(int, separator);
    QFETCH(QString, sequence);
    QFETCH(bool, neglect);
    QFETCH(bool, clipboard);
    QFETCH(QString, input);
    QFETCH(QStringList, records);
    QFETCH(int, last);
    setFormat(separator, sequence, neglect);
    DataModel model;
    TransferImport source(&model, nullptr);
    QString file;
    if (clipboard) {
        QGuiApplication::clipboard()->setText(input);
    } else {
        file = folder->filePath(QStringLiteral("input.txt"));
        QVERIFY(TestSupport::writeAll(file, input.toUtf8()));
    }
    const ReadingTransferimport reading = readAllInTransferimport(source, model, file);
    QCOMPARE(reading.records, records);
    QCOMPARE(reading.answers.last(), last);
    // Every answer but the last has bit 0 and not bit 1; no answer is 0.
    for (int i = 0; i + 1 < reading.answers.size(); ++i)
        QCOMPARE(reading.answers.at(i), int(ImportRecord));
    // The loop above leaves out the last answer, so this covers it as well.
    QVERIFY(!reading.answers.contains(0));
}

void tst_TransferImport::cutsAtStoreLimit_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("blankAt"); // units from the store's limit; 0 is its last unit
    QTest::addColumn<int>("blanks");
    QTest::addColumn<int>("kept"); // units kept from the limit's last unit back
    QTest::newRow("title, blank on the last kept unit") << 2 << 0 << 1 << -1;
    QTest::newRow("title, two blanks at the cut") << 2 << 0 << 2 << -2;
    QTest::newRow("title, blank just behind the cut") << 2 << 1 << 1 << 0;
    QTest::newRow("authors, blank on the last kept unit") << 1 << 0 << 1 << -1;
    QTest::newRow("comment, blank on the last kept unit") << 6 << 0 << 1 << -1;
    QTest::newRow("title fits, blank at its end") << 2 << -5 << 1 << 0;
}

// An item longer than the store keeps is cut where the store would cut it, without the
// blanks the cut leaves at its end, as the other sources cut; an item that fits stays as
// it is, a blank at its end included.
void tst_TransferImport::cutsAtStoreLimit()
{
    QFETCH(int, item);
    QFETCH(int, blankAt);
    QFETCH(int, blanks);
    QFETCH(int, kept);
    // Index of the last unit kept. With a table value of 100 it is 98, the text has 138 units, and
    // a blank at 98 with kept -1 leaves text.left(98), as the blank goes too.
    const int last = maxItemLengths().value(item) - 2;
    // A blankAt below -2 marks the row whose text is shorter than the limit. There the length is
    // last + blankAt + 1, so the blank at last + blankAt is the final unit and has to survive.
    const bool fits = blankAt < -2;
    const int length = fits ? last + blankAt + 1 : last + 40;
    QString text(length, u'T');
    for (int k = 0; k < blanks; ++k)
        text[last + blankAt - k] = u' ';
    if (fits)
        text[length - 1] = u' ';
    // With one name in the sequence the whole first line belongs to the item under test, and the
    // empty line after it ends the record.
    setFormat(0, fieldNames().at(item), false);
    DataModel model;
    TransferImport source(&model, nullptr);
    const QString file = folder->filePath(QStringLiteral("long.txt"));
    QVERIFY(TestSupport::writeAll(file, (text + QStringLiteral("\n\n")).toUtf8()));
    const ReadingTransferimport reading = readAllInTransferimport(source, model, file);
    QCOMPARE(reading.buffers.size(), 1);
    const QString stored = reading.buffers.at(0).item[item];
    QCOMPARE(stored, fits ? text : text.left(last + 1 + kept));
    QVERIFY(fits || !stored.endsWith(u' '));
}

void tst_TransferImport::unreadableFile()
{
    setFormat(0, QStringLiteral("*"), false);
    DataModel model;
    TransferImport source(&model, nullptr);
    QString missing = folder->filePath(QStringLiteral("missing.txt"));
    tagDataItems record;
    // The file was never created, so the start itself has to fail and give the reason. A folder in
    // place of a file is refused below with the same answer.
    QCOMPARE(source.startImport(missing, &record, CodeUtf8), -1);
    QCOMPARE(source.failure(), int(ImportSource::OpenFailed));
    TransferImport folderSource(&model, nullptr);
    QString path = folder->path();
    QCOMPARE(folderSource.startImport(path, &record, CodeUtf8), -1);
}

void tst_TransferImport::characterCodes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("bytes");
    const QString text = QStringLiteral("TransferFile 1 1 r 1\n日本語の題名\nTolvan JD\n\n");
    QTest::newRow("Shift-JIS") << int(CodeShiftJis)
                               << encodeWithCodec(codecForCode(CodeShiftJis), text);
    QTest::newRow("EUC-JP") << int(CodeEucJp) << encodeWithCodec(codecForCode(CodeEucJp), text);
    // A byte-order mark decides over the code passed in. The two rows without a mark pass a code
    // that does not fit the bytes, and get through because the message handler accepts the code
    // offered.
    QTest::newRow("UTF-16 mark, code 0")
        << int(CodeAscii) << "\xff\xfe" + TestSupport::utf16le(text);
    QTest::newRow("UTF-8 mark, CRLF")
        << int(CodeShiftJis) << "\xef\xbb\xbf" + QString(text).replace("\n", "\r\n").toUtf8();
    QTest::newRow("UTF-8 without mark, code Shift-JIS") << int(CodeShiftJis) << text.toUtf8();
    QTest::newRow("UTF-8 without mark, code EUC-JP") << int(CodeEucJp) << text.toUtf8();
}

void tst_TransferImport::characterCodes()
{
    QFETCH(int, code);
    QFETCH(QByteArray, bytes);
    setFormat(0, QStringLiteral("Full Title,Full Authors"), false);
    DataModel model;
    TransferImport source(&model, nullptr);
    const QString file = folder->filePath(QStringLiteral("coded.txt"));
    QVERIFY(TestSupport::writeAll(file, bytes));
    const ReadingTransferimport reading = readAllInTransferimport(source, model, file, code);
    // The title comes first in the file but second here, as the description goes by item number
    // and not by sequence. No carriage return may be left over from the CRLF row.
    QCOMPARE(reading.records, QStringList { QStringLiteral("1=Tolvan JD;2=日本語の題名") });
}

// What the record list puts on the clipboard comes back as the same records.
void tst_TransferImport::recordListRoundTrip()
{
    setFormat(0, QStringLiteral("*"), false);
    QList<tagDataItems> sent;
    // The place in the list is the item number, so "EJ" has to stay at index 8, where the reader
    // keeps just two characters. The backslashes are real characters of the items: unless the
    // writer escapes them, "a\tb" would come back with a tab in it.
    const QStringList texts = { "26/01/02", "Tolvan JD, Smith K", "C:\\new\\table\\\\path",
        "J Biol 12:1-5", "", "a\\tb\\nc", "line one<br>line two", "", "EJ", "1.2",
        "trailing backslash \\", "\\\\\\", "UID-1" };
    tagDataItems first;
    for (int i = 0; i < StoredItemCount; ++i)
        first.item[i] = texts.at(i);
    tagDataItems second;
    second.item[2] = QStringLiteral("only a title");
    second.item[8] = QStringLiteral("EB");
    sent << first << second;
    // The clipboard is refused in this layout without its first line, so the record blocks alone
    // would not do.
    QString text = TransferText::firstLine(1, QStringLiteral("my refs"), { 1, 2 });
    for (const tagDataItems& record : sent)
        text += TransferText::recordBlock(record);
    QGuiApplication::clipboard()->setText(text);
    DataModel model;
    TransferImport source(&model, nullptr);
    const ReadingTransferimport reading = readAllInTransferimport(source, model, QString());
    QCOMPARE(reading.buffers.size(), 2);
    for (int r = 0; r < 2; ++r) {
        for (int i = 0; i < StoredItemCount; ++i)
            QCOMPARE(reading.buffers.at(r).item[i], sent.at(r).item[i]);
        QCOMPARE(reading.buffers.at(r).itemMask, 0);
    }
    QCOMPARE(reading.answers.last(), int(ImportEnd));
}

void tst_TransferImport::separatedRoundTrip_data()
{
    QTest::addColumn<int>("separator");
    QTest::addColumn<bool>("firstLine");
    QTest::newRow("tab") << 1 << false;
    QTest::newRow("tab, field names first") << 1 << true;
    QTest::newRow("bar") << 2 << false;
    QTest::newRow("comma") << 3 << false;
    QTest::newRow("comma, field names first") << 3 << true;
}

// Lines as the export writes them, with a sequence other than the default, give the
// same items back.
void tst_TransferImport::separatedRoundTrip()
{
    QFETCH(int, separator);
    QFETCH(bool, firstLine);
    // The order differs from the item numbers and "Nonsense" is no stored field, so a reader that
    // went by position, or counted the unknown name, would put texts into the wrong items.
    const QStringList sequence
        = { "UID", "Year", "Nonsense", "Full Title", "Full Authors", "Group", "Comment", "Date" };
    tagTransferFormat* format = TransferFormatDialog::format(nullptr);
    format->itemSequence = sequence;
    format->itemSeparator = separator;
    format->neglectFirstLine = firstLine;

    // The first record has quotes, commas and a line break, the second is nearly all empty pieces,
    // and the third is a copy of the first that is written as deleted.
    QList<tagDataItems> sent(3);
    sent[0].item[12] = QStringLiteral("U1");
    sent[0].item[4] = QStringLiteral("1999");
    sent[0].item[2] = QStringLiteral("A \"quoted\", comma title");
    sent[0].item[1] = QStringLiteral("Tolvan JD, Smith K");
    sent[0].item[8] = QStringLiteral("EJ");
    sent[0].item[6] = QStringLiteral("first\nsecond");
    sent[0].item[0] = QStringLiteral("26/01/02");
    sent[1].item[2] = QStringLiteral("Only a title");
    sent[2] = sent[0];
    sent[2].item[12] = QStringLiteral("U3");
    QString text;
    if (firstLine) {
        QStringList names = sequence;
        // The header must match the columns written, and exportLine() writes none for this name.
        // The reader drops this line without using its names, as neglectFirstLine is set.
        names.removeAll(QStringLiteral("Nonsense"));
        text += names.join(separator == 1 ? "\t" : separator == 2 ? "|" : ",") + "\n";
    }
    for (int r = 0; r < sent.size(); ++r)
        text += exportLine(sent.at(r), sequence, separator, r == 2);
    const QString file = folder->filePath(QStringLiteral("export.txt"));
    QVERIFY(TestSupport::writeAll(file, text.toUtf8()));

    DataModel model;
    TransferImport source(&model, nullptr);
    const ReadingTransferimport reading = readAllInTransferimport(source, model, file);
    QCOMPARE(reading.buffers.size(), 3);
    for (int r = 0; r < 3; ++r) {
        for (int i = 0; i < StoredItemCount; ++i) {
            QString expected = sent.at(r).item[i];
            // The export has turned the line break into "<br>" and the reader leaves that as it
            // is, so "first\nsecond" is expected back as "first<br>second".
            expected.replace(QLatin1Char('\n'), QLatin1String("<br>"));
            QCOMPARE(reading.buffers.at(r).item[i], expected);
        }
        QCOMPARE(reading.buffers.at(r).itemMask == -1, r == 2);
    }
}

void tst_TransferImport::hugeAndBinaryInput()
{
    const QString file = folder->filePath(QStringLiteral("huge.txt"));
    for (int separator = 0; separator <= 3; ++separator) {
        // init() runs once for this test and not for each turn of the loop, so the format is reset
        // here before the next separator is set.
        TransferFormatDialog::resetFormat();
        setFormat(separator, QStringLiteral("*"), false);
        // A line of three million characters, one of a million separators, an unending
        // quote and bytes that are no text.
        QByteArray bytes = QByteArray(3 << 20, 'x') + "\n" + QByteArray(1 << 20, '\t') + "\n"
            + QByteArray(1 << 20, ',') + "\n\"" + QByteArray(1 << 20, 'q') + "\n";
        // 37 has no factor in common with 256, so 256 steps pass through every byte value once and
        // 4096 steps do so sixteen times. Line ends, quotes and separators are among them.
        for (int i = 0; i < 4096; ++i)
            bytes += char(i * 37 % 256);
        QVERIFY(TestSupport::writeAll(file, bytes));
        DataModel model;
        TransferImport source(&model, nullptr);
        const ReadingTransferimport reading = readAllInTransferimport(source, model, file, CodeShiftJis);
        QVERIFY(!reading.answers.isEmpty());
        // What the records contain is left open. The reading has to come to an end, and the checks
        // below demand that a record has at least one item, no bit outside the stored items and no
        // text beyond the line limit.
        QVERIFY(reading.answers.last() & ImportEnd);
        for (const tagDataItems& record : reading.buffers) {
            QVERIFY(record.modifiedItems != 0);
            QVERIFY((record.modifiedItems & ~StoredItemMask) == 0);
            for (const QString& item : record.item)
                QVERIFY(item.size() <= LineReader::MaxLineLength);
        }
    }
}

VORN_TEST_MAIN(tst_TransferImport)
#include "tst_transferimport.moc"
