#include "characters.h"
#include "linereader.h"
#include "readerrun.h"
#include "testsupport.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTextCodec>

namespace
{
QStringList readAllLines(const QByteArray& bytes, int code, int pieceSize)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    LineReader reader(&buffer, code, pieceSize);
    QStringList lines;
    QString line;
    while (reader.readLine(&line))
        lines << line;
    return lines;
}

int codeUsedFor(const QByteArray& bytes, int code, int pieceSize)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    LineReader reader(&buffer, code, pieceSize);
    return reader.codeUsed();
}
} // namespace

class TestLineReader : public QObject
{
    Q_OBJECT

private slots:
    void lineEnds_data();
    void lineEnds();
    void codesInPieces_data();
    void codesInPieces();
    void asciiRunsInPieces_data();
    void asciiRunsInPieces();
    void brokenUtf8InPieces_data();
    void brokenUtf8InPieces();
    void textInMemory();
    void overlongLine();
    void utf8Found_data();
    void utf8Found();
    void utf8FoundAnywhere_data();
    void utf8FoundAnywhere();
    void undecodedByte_data();
    void undecodedByte();
    void codeCheck_data();
    void codeCheck();
    void chosenCodeDecides_data();
    void chosenCodeDecides();
    void adviceReadsTheWords();
    void linesAsTheReaderCounts_data();
    void linesAsTheReaderCounts();
    void exactCodeIsRead();
    void readsUpToTextEnd();
};

void TestLineReader::lineEnds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty") << QByteArray() << QStringList();
    QTest::newRow("LF") << QByteArray("a\nb\n") << QStringList { "a", "b" };
    QTest::newRow("CRLF") << QByteArray("a\r\nb\r\n") << QStringList { "a", "b" };
    QTest::newRow("CR") << QByteArray("a\rb\r") << QStringList { "a", "b" };
    QTest::newRow("no end") << QByteArray("a\nb") << QStringList { "a", "b" };
    QTest::newRow("empty lines") << QByteArray("\n\na\r\n\r\n") << QStringList { "", "", "a", "" };
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QStringList { "a", "", "b" };
    // LF CR is one line end, as CRLF is: the second of a pair only right after the first
    // ended a line.
    QTest::newRow("LF CR") << QByteArray("a\n\rb\n\r") << QStringList { "a", "b" };
    QTest::newRow("LF CR, empty lines")
        << QByteArray("a\n\r\n\rb\n\r") << QStringList { "a", "", "b" };
    QTest::newRow("LF CR LF") << QByteArray("a\n\r\nb") << QStringList { "a", "", "b" };
    QTest::newRow("CRLF CR") << QByteArray("a\r\n\rb") << QStringList { "a", "", "b" };
    QTest::newRow("LF LF CR") << QByteArray("a\n\n\rb") << QStringList { "a", "", "b" };
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBFPMID- 1\n") << QStringList { "PMID- 1" };
}

void TestLineReader::lineEnds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    // Every piece size, so a CRLF or a mark split between pieces is met too.
    for (int piece : { 1, 2, 3, 7, 65536 })
        QCOMPARE(readAllLines(bytes, CodeUtf8, piece), lines);
}

void TestLineReader::codesInPieces_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("bytes");
    const QString text = QStringLiteral("TI  - 日本語の表題 ―〜\r\nAU  - 山田 太郎\nEnd é");
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r?\n")));
    QTest::newRow("Shift-JIS") << int(CodeShiftJis) << encoded(text, "Shift_JIS");
    QTest::newRow("EUC-JP") << int(CodeEucJp) << encoded(text, "EUC-JP");
    QTest::newRow("UTF-8") << int(CodeUtf8) << text.toUtf8();
    QTest::newRow("UTF-16 with mark, code ASCII")
        << int(CodeAscii) << QByteArray("\xFF\xFE") + encoded(text, "UTF-16LE");
    QTest::newRow("UTF-16 big-endian mark")
        << int(CodeShiftJis) << QByteArray("\xFE\xFF") + encoded(text, "UTF-16BE");
    QTest::newRow("UTF-16 without mark") << int(CodeUtf16) << encoded(text, "UTF-16LE");
}

void TestLineReader::codesInPieces()
{
    QFETCH(int, code);
    QFETCH(QByteArray, bytes);
    const QString text = QStringLiteral("TI  - 日本語の表題 ―〜\r\nAU  - 山田 太郎\nEnd é");
    QStringList expected = text.split(QRegularExpression(QStringLiteral("\r?\n")));
    if ((code == CodeShiftJis || code == CodeEucJp) && !bytes.startsWith("\xFE\xFF")) {
        // Compare with the codec's own whole-text decoding: the tables differ on a few
        // characters, the reader must not.
        QTextCodec* codec = QTextCodec::codecForName(code == CodeShiftJis ? "Shift_JIS" : "EUC-JP");
        expected = codec->toUnicode(bytes).split(QRegularExpression(QStringLiteral("\r?\n")));
    }
    for (int piece : { 1, 2, 3, 5, 4096 })
        QCOMPARE(readAllLines(bytes, code, piece), expected);
}

void TestLineReader::asciiRunsInPieces_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("bytes");
    // Runs long enough to be widened without the decoder, beside what it must see.
    const QByteArray run("a run of plain ASCII text longer than the shortest run ");
    const QByteArray path("C:\\data\\file~1 \\~\\~ ");
    QTextCodec* sjis = QTextCodec::codecForName("Shift_JIS");
    QTextCodec* euc = QTextCodec::codecForName("EUC-JP");
    // Shift-JIS characters whose second byte is "\\" (ソ, 表, 能) or "~" (×).
    const QByteArray secondAscii = sjis->fromUnicode(QStringLiteral("ソ表能×"));
    QTest::newRow("Shift-JIS, second bytes below 0x80")
        << int(CodeShiftJis)
        << "TI  - " + run + secondAscii + run + path + secondAscii + "\r\nAB  - " + secondAscii
            + path + run + "\n" + run + sjis->fromUnicode(QStringLiteral("日本語")) + "\n";
    QTest::newRow("Shift-JIS, bytes read as others")
        << int(CodeShiftJis)
        << "AB  - " + run + "\x1A" + run + "\x1C\x7F" + run + secondAscii + "\x7F" + run + "\n";
    QTest::newRow("Shift-JIS, half-width katakana")
        << int(CodeShiftJis)
        << "TI  - " + run + "\xB1\xB2" + run + sjis->fromUnicode(QStringLiteral("ｶﾀｶﾅ表")) + run
            + "\n";
    QTest::newRow("Shift-JIS, first byte before ASCII")
        << int(CodeShiftJis) << "TI  - " + run + "\x81" + run + "\x95" + path + run + "\n";
    QTest::newRow("Shift-JIS, short runs between characters")
        << int(CodeShiftJis)
        << "AU  - " + sjis->fromUnicode(QStringLiteral("山田 太郎 a\\b 表~c ソ")) + run + "\n";
    QTest::newRow("EUC-JP, characters between runs")
        << int(CodeEucJp)
        << "TI  - " + run + euc->fromUnicode(QStringLiteral("日本語の表題")) + run + path
            + euc->fromUnicode(QStringLiteral("山田")) + "\r\n" + path + run + "\n";
    QTest::newRow("EUC-JP, two and three bytes")
        << int(CodeEucJp)
        << "TI  - " + run + "\x8E\xB1" + run + "\x8F\xB0\xA1" + run + "\x8E\xB6\x8F\xB0\xA1"
            + path + "\n";
    QTest::newRow("Latin-1, accents between runs")
        << int(CodeAscii) << "TI  - " + run + "\xE9\xE8" + run + "\xFF" + path + run + "\n";
    QTest::newRow("EUC-JP, first byte before ASCII")
        << int(CodeEucJp) << "TI  - " + run + "\xA4" + run + "\x8F\xB0" + run + "\x8E" + path + run
            + "\n";
}

void TestLineReader::asciiRunsInPieces()
{
    QFETCH(int, code);
    QFETCH(QByteArray, bytes);
    // The decoder's own reading of the whole input, which every piece size must give.
    QStringList expected
        = codecForCode(code)->toUnicode(bytes).split(QRegularExpression(QStringLiteral("\r?\n")));
    if (expected.last().isEmpty())
        expected.removeLast();
    // Every piece size up to beyond a run's length, so each character and each run is cut
    // at every place.
    QList<int> pieces;
    for (int piece = 1; piece <= 80; ++piece)
        pieces << piece;
    pieces << 4096;
    for (int piece : pieces) {
        QCOMPARE(readAllLines(bytes, code, piece), expected);
        QCOMPARE(codeUsedFor(bytes, code, piece), code);
    }
}

void TestLineReader::brokenUtf8InPieces_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("cut three-byte sequence") << QByteArray("b\xE6\x97x\nnext\n");
    QTest::newRow("lead byte alone") << QByteArray("a\xE3z\xC3\n\xF0\x9F\x98y\n");
    QTest::newRow("valid and broken") << QByteArray("\xE5\xB1\xB1\xE6\x97\xE7\x94\xB0x\n");
    QTest::newRow("stray continuations") << QByteArray("\x80\x80" "a\xBF" "b\xC3\xA9\n");
    QTest::newRow("cut at the very end") << QByteArray("ok\n\xE6\x97");
    // Lead bytes, continuations and ASCII in a fixed pseudo-random order.
    QByteArray mixed;
    const char pool[] = { 'a', '\n', '\xC3', '\xA9', '\xE6', '\x97', '\xA5', '\xF0', '\x9F', '\x80' };
    quint32 state = 12345;
    for (int i = 0; i < 400; ++i) {
        state = state * 1103515245u + 12345u;
        mixed += pool[(state >> 16) % sizeof pool];
    }
    QTest::newRow("mixed") << mixed;
}

// Broken UTF-8 read under the UTF-8 code gives at every piece size what the decoder gives
// for the whole input: no character after a broken sequence is lost where a piece ends.
void TestLineReader::brokenUtf8InPieces()
{
    QFETCH(QByteArray, bytes);
    QStringDecoder whole(QStringDecoder::Utf8);
    QStringList expected = QString(whole.decode(bytes)).split(QLatin1Char('\n'));
    if (expected.last().isEmpty())
        expected.removeLast();
    for (int piece = 1; piece <= 12; ++piece)
        QCOMPARE(readAllLines(bytes, CodeUtf8, piece), expected);
}

void TestLineReader::textInMemory()
{
    const QString text = QStringLiteral("\uFEFFa\r\nb\rc\n\nd");
    LineReader reader(&text);
    QStringList lines;
    QString line;
    while (reader.readLine(&line))
        lines << line;
    QCOMPARE(lines, (QStringList { "a", "b", "c", "", "d" }));
    QVERIFY(reader.atEnd());
    QVERIFY(!reader.readLine(&line));
    QVERIFY(line.isNull());
}

void TestLineReader::overlongLine()
{
    QByteArray bytes(LineReader::MaxLineLength + 5000, 'x');
    bytes += "\nnext\n";
    const QStringList lines = readAllLines(bytes, CodeUtf8, 4096);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0).size(), int(LineReader::MaxLineLength));
    QCOMPARE(lines.at(1), QStringLiteral("next"));
}

void TestLineReader::utf8Found_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("used");
    const QString names = QString::fromUtf8("FAU - Caf\xC3\xA9, Ana\nFAU - de So\xC3\xA1rez, P\n");
    const QString japanese = QStringLiteral("AU  - 山田 太郎\n");
    QTest::newRow("UTF-8 under Shift-JIS") << int(CodeShiftJis) << names.toUtf8() << names
                                           << int(CodeUtf8);
    QTest::newRow("UTF-8 under EUC-JP") << int(CodeEucJp) << names.toUtf8() << names
                                        << int(CodeUtf8);
    QTest::newRow("UTF-8 under ASCII") << int(CodeAscii) << names.toUtf8() << names
                                       << int(CodeUtf8);
    QTest::newRow("UTF-8 mark under Shift-JIS")
        << int(CodeShiftJis) << QByteArray("\xEF\xBB\xBF") + names.toUtf8() << names
        << int(CodeUtf8Bom);
    QTest::newRow("UTF-16 mark wins") << int(CodeShiftJis)
                                      << QByteArray("\xFF\xFE") + encoded(names, "UTF-16LE")
                                      << names << int(CodeUtf16Bom);
    QTest::newRow("multi-byte sequence only far in")
        << int(CodeShiftJis) << QByteArray(200000, 'a') + names.toUtf8()
        << QString(200000, QLatin1Char('a')) + names << int(CodeUtf8);
    // Bytes UTF-8 cannot hold read under it as its decoder reads them whole, wherever cut.
    const QByteArray broken("a\xFF\xFE z \x80\xBF ok\n\xF0\x9F\x98\x80 \xC3\xA9\xF8\n");
    QTest::newRow("bytes UTF-8 cannot hold") << int(CodeUtf8) << broken
                                  << QTextCodec::codecForName("UTF-8")->toUnicode(broken)
                                  << int(CodeUtf8);
    const QByteArray ascii("TI  - a\\b~c\n");
    QTest::newRow("ASCII only keeps the code")
        << int(CodeShiftJis) << ascii << QTextCodec::codecForName("Shift_JIS")->toUnicode(ascii)
        << int(CodeShiftJis);
    QTest::newRow("ASCII only, EUC-JP") << int(CodeEucJp) << ascii
                                        << QTextCodec::codecForName("EUC-JP")->toUnicode(ascii)
                                        << int(CodeEucJp);
    QTest::newRow("Shift-JIS stays Shift-JIS") << int(CodeShiftJis) << encoded(japanese, "Shift_JIS")
                                               << japanese << int(CodeShiftJis);
    QTest::newRow("EUC-JP stays EUC-JP") << int(CodeEucJp) << encoded(japanese, "EUC-JP")
                                         << japanese << int(CodeEucJp);
    QTest::newRow("Latin-1 byte late: not UTF-8")
        << int(CodeAscii) << names.toUtf8() + QByteArray(100000, 'b') + "\xE9\n"
        << QString::fromLatin1(names.toUtf8() + QByteArray(100000, 'b') + "\xE9\n")
        << int(CodeAscii);
    QTest::newRow("cut sequence at the end: not UTF-8")
        << int(CodeAscii) << names.toUtf8() + "\xC3" << QString::fromLatin1(names.toUtf8() + "\xC3")
        << int(CodeAscii);
    QTest::newRow("surrogate form: not UTF-8") << int(CodeAscii) << QByteArray("a\xED\xA0\x80\n")
                                               << QString::fromLatin1("a\xED\xA0\x80\n")
                                               << int(CodeAscii);
}

void TestLineReader::utf8Found()
{
    QFETCH(int, code);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(int, used);
    QStringList expected = text.split(QLatin1Char('\n'));
    if (expected.last().isEmpty())
        expected.removeLast();
    for (int piece : { 1, 3, 4096, 65536 }) {
        QCOMPARE(readAllLines(bytes, code, piece), expected);
        QCOMPARE(codeUsedFor(bytes, code, piece), used);
    }
}

void TestLineReader::utf8FoundAnywhere_data()
{
    QTest::addColumn<QByteArray>("sequence");
    QTest::addColumn<int>("used");
    QTest::newRow("two bytes") << QByteArray("\xC3\xA9") << int(CodeUtf8);
    QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80") << int(CodeUtf8);
    QTest::newRow("second byte missing") << QByteArray("\xC3(") << int(CodeShiftJis);
    QTest::newRow("overlong") << QByteArray("\xE0\x80\x80") << int(CodeShiftJis);
    QTest::newRow("lone second byte") << QByteArray("\xA9") << int(CodeShiftJis);
}

void TestLineReader::utf8FoundAnywhere()
{
    QFETCH(QByteArray, sequence);
    QFETCH(int, used);
    // ASCII runs are looked through in blocks: the sequence at every place in one, and
    // ASCII again after it.
    for (int before = 0; before <= 40; ++before) {
        for (int after : { 0, 1, 7, 8, 9, 15, 16, 17, 40 }) {
            const QByteArray bytes = QByteArray(before, 'a') + sequence + QByteArray(after, 'b')
                + "\xC3\xA9" + QByteArray(before, 'c');
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            LineReader reader(&buffer, CodeShiftJis, 4096);
            QCOMPARE(reader.codeUsed(), used);
        }
    }
}

void TestLineReader::undecodedByte_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("used");
    const QByteArray latin1 = "Title\nCaf\xE9 au lait\nAlc\xE1zar\n";
    QTest::newRow("Latin-1 as UTF-8") << latin1 << int(CodeUtf8) << 9 << int(CodeUtf8);
    QTest::newRow("Latin-1 as UTF-8 with mark") << latin1 << int(CodeUtf8Bom) << 9
                                                << int(CodeUtf8Bom);
    QTest::newRow("Latin-1 as Shift-JIS") << latin1 << int(CodeShiftJis) << 9 << int(CodeShiftJis);
    QTest::newRow("Latin-1 as EUC-JP") << latin1 << int(CodeEucJp) << 9 << int(CodeEucJp);
    QTest::newRow("Latin-1 as code 0") << latin1 << int(CodeAscii) << -1 << int(CodeAscii);
    QTest::newRow("UTF-8 under Shift-JIS") << QByteArray("Caf\xC3\xA9\n") << int(CodeShiftJis)
                                           << -1 << int(CodeUtf8);
    QTest::newRow("UTF-8 cut at the end") << QByteArray("ab\xC3") << int(CodeUtf8) << 2
                                          << int(CodeUtf8);
    QTest::newRow("UTF-8 mark, then Latin-1")
        << QByteArray("\xEF\xBB\xBFx\xE9y") << int(CodeShiftJis) << 4 << int(CodeUtf8Bom);
    QTest::newRow("Shift-JIS text") << encodeWithCodec(codecForCode(CodeShiftJis),
        QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC\n")) << int(CodeShiftJis) << -1
                                    << int(CodeShiftJis);
    QTest::newRow("Shift-JIS lead byte at the end") << QByteArray("ab\x88") << int(CodeShiftJis)
                                                    << 2 << int(CodeShiftJis);
    QTest::newRow("UTF-16, odd length") << QByteArray("\xFF\xFE" "a\0b", 5) << int(CodeShiftJis) << 4
                                        << int(CodeUtf16Bom);
    QTest::newRow("empty") << QByteArray() << int(CodeUtf8) << -1 << int(CodeUtf8);
    // A line longer than a piece: the check goes on where the piece ended, never inside
    // a character.
    const QByteArray longLine = QByteArray(LineReader::MaxLineLength - 1, 'a') + "\xC3\xA9"
        + QByteArray(10, 'b') + "\xE9\n";
    // A line longer than a piece in which every character takes three bytes.
    QByteArray wide;
    for (int i = 0; i < LineReader::MaxLineLength / 3 + 10; ++i)
        wide += "\xE6\x97\xA5";
    QTest::newRow("long line of wide characters") << wide + "\n" << int(CodeUtf8) << -1
                                                  << int(CodeUtf8);
    QTest::newRow("long line of wide characters, then Latin-1")
        << wide + "\xE9\n" << int(CodeUtf8) << int(wide.size()) << int(CodeUtf8);
    QTest::newRow("long line, UTF-8 across the piece") << longLine << int(CodeUtf8)
                                                       << int(longLine.size()) - 2 << int(CodeUtf8);
}

// The first byte of a file that is no character of the code the reader would use; the
// device is left where it was.
void TestLineReader::undecodedByte()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, code);
    QFETCH(int, offset);
    QFETCH(int, used);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    int found = -2;
    QCOMPARE(LineReader::undecodedByte(&buffer, code, &found), qint64(offset));
    QCOMPARE(found, used);
    QCOMPARE(buffer.pos(), qint64(0));
}

namespace
{
QByteArray utf16le(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

QByteArray utf16be(const QString& text)
{
    QByteArray bytes;
    for (QChar c : text) {
        bytes += char(c.unicode() >> 8);
        bytes += char(c.unicode() & 0xFF);
    }
    return bytes;
}

QByteArray inCode(int code, const char* utf8)
{
    return encodeWithCodec(codecForCode(code), QString::fromUtf8(utf8));
}

// Two RIS records of an English export whose only non-ASCII text is word.
QByteArray risRecords(const QByteArray& word)
{
    return "TY  - JOUR\nAU  - Sato, H\nTI  - Imaging of the liver\nKW  - " + word
        + "\nPY  - 2001\nER  - \n\nTY  - JOUR\nAU  - Abe, K\nTI  - A second study\n"
          "PY  - 2002\nER  - \n";
}
} // namespace

// What the look through a whole file finds: the verdict, the code it is read in, the
// first byte that breaks it and its line, where its text ends, and which code reads a
// refused file as letters.
void TestLineReader::codeCheck_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("verdict");
    QTest::addColumn<int>("used");
    QTest::addColumn<int>("offset"); // -1: none; -2: any
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("textEnd");
    QTest::addColumn<int>("letters"); // -2: any
    using C = LineReader::CodeCheck;
    // Every accented letter of these Latin-1 words is followed by a letter: under
    // Shift-JIS each pair is a valid ideograph.
    const QByteArray garbled = "TI  - Alc\xE1zar and Guzm\xE1n\nAU  - S\xE1nchez\n";
    // Shift-JIS and ISO 8859-1 both read them whole: the user chooses between the
    // readings (Shift-JIS offered first, ISO 8859-1 beside it), never a guess from shapes.
    for (int code : { int(CodeShiftJis), int(CodeEucJp), int(CodeUtf8), int(CodeAscii) }) {
        const QByteArray name = getCodecNames().value(code).toLatin1();
        const int offered = code == CodeShiftJis ? int(CodeAscii) : int(CodeShiftJis);
        QTest::addRow("Latin-1 under %s", name.constData())
            << garbled << code << int(C::OtherReading) << offered << -2 << 1 << -1 << offered;
    }
    // A Windows-1252 export: quotes and a dash in 0x80 to 0x9F, accented letters. ISO 8859-1
    // reads those as C1 controls: it is never advised for them.
    const QByteArray windows = "TI  - \x93Na\xEFve\x94 views \x96 M\xFCller\n";
    for (int code : { int(CodeShiftJis), int(CodeEucJp), int(CodeUtf8) }) {
        const QByteArray name = getCodecNames().value(code).toLatin1();
        QTest::addRow("Windows-1252 under %s", name.constData())
            << windows << code << int(C::WrongCode) << code << -2 << 1 << -1 << -1;
    }
    QTest::newRow("Shift-JIS text") << encodeWithCodec(codecForCode(CodeShiftJis),
        QString::fromUtf8("TI  - \xE6\x97\xA5\xE6\x9C\xAC DNA\xE8\xAA\x9E\n"))
                                    << int(CodeShiftJis) << int(C::Clean) << int(CodeShiftJis)
                                    << -1 << 0 << -1 << -1;
    const QByteArray surrogate = "\xFF\xFE" + utf16le(QStringLiteral("TI  - D"))
        + QByteArray("\x3D\xD8", 2) + utf16le(QString::fromUtf8("\xC3\xA9port\xC3\xA9\n"));
    QTest::newRow("UTF-16 with a lone surrogate")
        << surrogate << int(CodeShiftJis) << int(C::Damaged) << int(CodeUtf16Bom) << 16 << 1
        << -1 << -2;
    const QByteArray pairOk = "\xFF\xFE" + utf16le(QString::fromUtf8("TI  - \xF0\x9F\x98\x80\n"));
    QTest::newRow("UTF-16 with a whole pair") << pairOk << int(CodeUtf16) << int(C::Clean)
                                              << int(CodeUtf16Bom) << -1 << 0 << -1 << -1;
    const QByteArray lowFirst = utf16le(QStringLiteral("TI  - a")) + QByteArray("\x00\xDC", 2)
        + utf16le(QStringLiteral("b\n"));
    QTest::newRow("UTF-16 without mark, a lone low surrogate")
        << lowFirst << int(CodeUtf16) << int(C::Damaged) << int(CodeUtf16) << 14 << 1 << -1 << -2;
    const QByteArray cut = "TI  - caf\xC3\xA9\nTI  - na\xC3";
    // Another chosen code reads it too: the user is asked, UTF-8 offered.
    for (int code : { int(CodeUtf8), int(CodeShiftJis), int(CodeAscii) }) {
        const QByteArray name = getCodecNames().value(code).toLatin1();
        QTest::addRow("UTF-8 cut inside its last character, under %s", name.constData())
            << cut << code << int(code == CodeUtf8 ? C::Clean : C::OtherReading) << int(CodeUtf8)
            << -1 << 0 << int(cut.size()) - 1 << (code == CodeUtf8 ? -1 : int(CodeUtf8));
    }
    const QByteArray sjisCut = encodeWithCodec(codecForCode(CodeShiftJis),
                                   QString::fromUtf8("TI  - \xE6\x97\xA5\n"))
        + "TI  - \x93";
    QTest::newRow("Shift-JIS cut inside its last character")
        << sjisCut << int(CodeShiftJis) << int(C::Clean) << int(CodeShiftJis) << -1 << 0
        << int(sjisCut.size()) - 1 << -1;
    const QByteArray stray = "TI  - caf\xC3\xA9\nAB  - x\x80y\nTI  - b\n";
    // Under Shift-JIS the stray byte is no character either: one place, damage, and no code
    // reads the whole file.
    for (int code : { int(CodeUtf8), int(CodeShiftJis) }) {
        const QByteArray name = getCodecNames().value(code).toLatin1();
        QTest::addRow("one stray byte mid-file, under %s", name.constData())
            << stray << code << int(C::Damaged) << code
            << int(stray.indexOf('\x80')) << 2 << -1 << -1;
    }
    // Plain ASCII is passed in long strides: lines of every length, past a megabyte, still
    // count to the stray byte after them.
    QByteArray longText = "TI  - caf\xC3\xA9\n";
    int longLines = 1;
    for (int i = 0; longText.size() < (1 << 20) + 4000; ++i, ++longLines)
        longText += "AB  - " + QByteArray(i % 23, char('a' + i % 26)) + '\n';
    longText += "AB  - x\x80y\nTI  - b\n";
    for (int code : { int(CodeUtf8), int(CodeShiftJis) }) {
        const QByteArray name = getCodecNames().value(code).toLatin1();
        QTest::addRow("one stray byte after a megabyte of lines, under %s", name.constData())
            << longText << code << int(C::Damaged) << code
            << int(longText.indexOf('\x80')) << longLines + 1 << -1 << -1;
    }
    const QByteArray sjisStray = encodeWithCodec(codecForCode(CodeShiftJis),
                                     QString::fromUtf8("TI  - \xE6\x97\xA5\n"))
        + "AB  - x\x88\ty\n";
    QTest::newRow("one stray byte in Shift-JIS")
        << sjisStray << int(CodeShiftJis) << int(C::Damaged) << int(CodeShiftJis)
        << int(sjisStray.indexOf('\x88')) << 2 << -1 << -2;
    {
        // UTF-8 reads the first megabyte, so the Shift-JIS reading waits; the Shift-JIS
        // lines after it refuse UTF-8, and that reading must still find the stray byte
        // its wait passed over.
        QByteArray utf8ThenSjis;
        for (int n = 0; n < 40000; ++n)
            utf8ThenSjis += "AU  - Caf\xC3\xA9 Mu\xC3\xB1oz, J\xC3\xBCrgen\n";
        const int stray = utf8ThenSjis.size() / 3;
        utf8ThenSjis.insert(stray, '\xFF');
        const int strayLine = int(utf8ThenSjis.left(stray).count('\n')) + 1;
        for (int n = 0; n < 100; ++n)
            utf8ThenSjis += encodeWithCodec(codecForCode(CodeShiftJis),
                QString::fromUtf8("TI  - \xE6\x97\xA5\xE6\x9C\xAC\n"));
        QVERIFY(utf8ThenSjis.size() > (1 << 20));
        QTest::newRow("UTF-8 for a megabyte, then Shift-JIS")
            << utf8ThenSjis << int(CodeShiftJis) << int(C::WrongCode) << int(CodeShiftJis)
            << stray << strayLine << -1 << -2;
    }
    const QByteArray text = "TI  - a\n\nTI  - b\n";
    for (int code : { int(CodeShiftJis), int(CodeUtf8), int(CodeAscii) }) {
        const QByteArray name = getCodecNames().value(code).toLatin1();
        QTest::addRow("NUL padding, under %s", name.constData())
            << text + QByteArray(8192, '\0') << code << int(C::Clean) << code << -1 << 0
            << int(text.size()) << -1;
        QTest::addRow("a NUL inside a record, under %s", name.constData())
            << QByteArray("TI  - a\nAB  - x\0y\n\nTI  - b\n", 27) << code << int(C::Damaged)
            << code << 15 << 2 << -1 << -2;
    }
    QTest::newRow("UTF-16 NUL padding")
        << "\xFF\xFE" + utf16le(QStringLiteral("TI  - a\n")) + QByteArray(101, '\0')
        << int(CodeUtf16) << int(C::Clean) << int(CodeUtf16Bom) << -1 << 0 << 18 << -1;
}

void TestLineReader::codeCheck()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, code);
    QFETCH(int, verdict);
    QFETCH(int, used);
    QFETCH(int, offset);
    QFETCH(int, line);
    QFETCH(int, textEnd);
    QFETCH(int, letters);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    LineReader::CodeCheck check = LineReader::checkCode(&buffer, code);
    QCOMPARE(int(check.verdict), verdict);
    if (offset != -2)
        QCOMPARE(check.offset, qint64(offset));
    if (verdict != LineReader::CodeCheck::Clean && verdict != LineReader::CodeCheck::OtherReading)
        QCOMPARE(check.line, qint64(line));
    if (letters != -2)
        QCOMPARE(check.lettersCode, letters);
    QCOMPARE(buffer.pos(), qint64(0));
    if (verdict == LineReader::CodeCheck::Garbled) {
        // Both readings of the garbled word are told.
        QCOMPARE(check.lettersReading, QString::fromUtf8("Alc\xC3\xA1zar"));
        QVERIFY(check.reading.startsWith(QLatin1String("Alc")));
        QVERIFY(check.reading != check.lettersReading);
    }
    // A question's offered code, taken, reads as a clean check in it.
    const bool question = verdict == LineReader::CodeCheck::Garbled
        || verdict == LineReader::CodeCheck::OtherReading;
    if (question)
        check.takeLetters();
    QCOMPARE(check.code, used);
    QCOMPARE(check.textEnd, qint64(textEnd));
    QCOMPARE(check.cut, textEnd >= 0 && bytes.mid(textEnd).count('\0') != bytes.size() - textEnd);
    QCOMPARE(check.nul,
        verdict == LineReader::CodeCheck::Damaged && bytes.at(check.offset) == 0
            && used != CodeUtf16 && used != CodeUtf16Bom);
}

// The chosen code decides: a file that reads whole in it imports in it; another code is
// only offered (a question) or advised (a refusal names it only when it reads every byte).
void TestLineReader::chosenCodeDecides_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("verdict");
    QTest::addColumn<int>("offered"); // the code asked about or advised; -1 none
    QTest::addColumn<bool>("chosenReads");
    QTest::addColumn<int>("line"); // the line named; 0 not checked
    using C = LineReader::CodeCheck;
    // One Japanese word in an English record: its Shift-JIS or EUC-JP bytes hold a stray
    // byte and then a valid character for UTF-8.
    for (const char* word : { "\xE8\x8A\xB1\xE5\xAD\x90", "\xE7\x94\xBB\xE5\x83\x8F",
             "\xE8\x96\xAC\xE7\x89\xA9\xE7\x99\x82\xE6\xB3\x95", "\xE5\x85\x8D\xE7\x96\xAB",
             "\xE7\xB4\xB0\xE8\x83\x9E" }) {
        const QByteArray bytes = risRecords(inCode(CodeShiftJis, word));
        QTest::addRow("Shift-JIS %s, chosen", word)
            << bytes << int(CodeShiftJis) << int(C::Clean) << -1 << true << 0;
        QTest::addRow("Shift-JIS %s, as UTF-8", word)
            << bytes << int(CodeUtf8) << int(C::Damaged) << int(CodeShiftJis) << false << 4;
    }
    for (const char* word : { "\xE9\xAB\x98\xE6\xA9\x8B", "\xE6\x89\x80\xE8\xA6\x8B",
             "\xE5\x8D\x97\xE6\xB1\x9F\xE5\xA0\x82" }) {
        const QByteArray bytes = risRecords(inCode(CodeEucJp, word));
        // ISO 8859-1 reads EUC-JP bytes whole too: the user chooses.
        QTest::addRow("EUC-JP %s, chosen", word)
            << bytes << int(CodeEucJp) << int(C::OtherReading) << int(CodeAscii) << true << 0;
    }
    // Japanese terms beside Latin letters are no garbled Latin.
    for (const char* term : { "X\xE7\xB7\x9A"
                              "CT",
             "IgG\xE6\x8A\x97\xE4\xBD\x93", "HbA1c\xE5\x80\xA4", "CRP\xE5\x80\xA4",
             "DNA\xE6\x96\xAD\xE7\x89\x87" }) {
        for (int code : { int(CodeShiftJis), int(CodeEucJp) }) {
            QTest::addRow("term %s in %s", term, getCodecNames().value(code).toLatin1().constData())
                << risRecords(inCode(code, term)) << code
                << int(code == CodeEucJp ? C::OtherReading : C::Clean)
                << (code == CodeEucJp ? int(CodeAscii) : -1) << true << 0;
        }
    }
    // Windows-1252 ("Gau\xDF\x92s" is valid UTF-8) read as chosen, ISO 8859-1.
    const QByteArray windows = risRecords("M\xFCller; Gau\xDF\x92s law");
    QTest::newRow("Windows-1252, ISO 8859-1 chosen")
        << windows << int(CodeAscii) << int(C::Controls) << -1 << true << 4;
    // Japanese records, whole and with one code point their table leaves empty, under each
    // code: ISO 8859-1 is never offered or advised, a Japanese code read as ISO 8859-1 is
    // asked about, and one damaged place is named with its code.
    const QByteArray text = "%0 \xE9\x88\xB4\xE6\x9C\xA8\xE3\x80\x80\xE8\x8A\xB1\xE5\xAD\x90\n"
                            "%T \xE8\x82\x9D\xE8\x87\x93\xE3\x81\xAE\xE7\x94\xBB\xE5\x83\x8F\n"
                            "%J \xE6\x97\xA5\xE6\x9C\xAC\xE5\x8C\xBB\xE5\xAD\xA6\n"
                            "%E Imaging of the liver\n";
    for (int japanese : { int(CodeShiftJis), int(CodeEucJp) }) {
        const QByteArray name = getCodecNames().value(japanese).toLatin1();
        const QByteArray whole = inCode(japanese, text.constData());
        QByteArray damaged = whole;
        damaged.insert(damaged.indexOf("%T") + 3,
            japanese == CodeShiftJis ? QByteArray("\x85\x40") : QByteArray("\xA9\xA1"));
        for (int code : { int(CodeAscii), int(CodeShiftJis), int(CodeUtf8), int(CodeEucJp) }) {
            const QByteArray as = getCodecNames().value(code).toLatin1();
            // Shift-JIS text holds C1 bytes, so ISO 8859-1 never reads it; EUC-JP text it
            // reads whole, so that reading is offered beside EUC-JP's.
            const bool euc = japanese == CodeEucJp;
            const int wholeVerdict = code == japanese ? (euc ? C::OtherReading : C::Clean)
                : code == CodeAscii                   ? (euc ? C::OtherReading : C::Controls)
                : euc                                 ? C::OtherReading
                                                      : C::WrongCode;
            QTest::addRow("%s whole, as %s", name.constData(), as.constData())
                << whole << code << wholeVerdict
                << (code == japanese ? (euc ? int(CodeAscii) : -1) : japanese)
                << (code == japanese || code == CodeAscii) << 0;
            const int damagedVerdict = code == japanese ? C::Damaged
                : code == CodeAscii                     ? C::Controls
                                                        : C::WrongCode;
            // Damaged EUC-JP: only ISO 8859-1 reads every byte, and it is named with its
            // reading (the user sees what it makes of the text).
            QTest::addRow("%s damaged, as %s", name.constData(), as.constData())
                << damaged << code << damagedVerdict
                << (euc && code != CodeAscii ? int(CodeAscii) : -1) << (code == CodeAscii)
                << (code == japanese ? 2 : 0);
        }
    }
    QTest::newRow("Windows-1252 as Shift-JIS")
        << windows << int(CodeShiftJis) << int(C::WrongCode) << -1 << false << 4;
    // A UTF-16 export without a mark: only UTF-16 reads it, and the advice says so.
    const QByteArray utf16 = utf16le(QString::fromUtf8(risRecords("caf\xC3\xA9")));
    for (int code : { int(CodeAscii), int(CodeShiftJis), int(CodeUtf8) }) {
        QTest::addRow(
            "UTF-16 without a mark, as %s", getCodecNames().value(code).toLatin1().constData())
            << utf16 << code << int(C::WrongCode) << int(CodeUtf16) << false << 1;
    }
    // Big-endian UTF-16 without a mark: UTF-16 read little-endian turns it into
    // ideographs, so no code the import offers reads it and none is advised.
    const QByteArray utf16Big = utf16be(QString::fromUtf8(risRecords("caf\xC3\xA9")));
    QTest::newRow("UTF-16 BE without a mark, as ASCII")
        << utf16Big << int(CodeAscii) << int(C::WrongCode) << -1 << false << 1;
    QTest::newRow("UTF-16 BE without a mark, as UTF-8")
        << utf16Big << int(CodeUtf8) << int(C::WrongCode) << -1 << false << 1;
    QTest::newRow("UTF-16 without a mark, chosen")
        << utf16 << int(CodeUtf16) << int(C::Clean) << -1 << true << 0;
    // UTF-8 broken in two places: ISO 8859-1 alone reads every byte, and is named with its
    // reading.
    const QByteArray brokenUtf8 = risRecords(
        "Passage des D\xC3\xA9port\xC3\xA9s; D\xC3\xA9port\xC3\xA9s; \xE9t\xE9; caf\xC3\xA9");
    QTest::newRow("UTF-8 broken in two places")
        << brokenUtf8 << int(CodeUtf8) << int(C::WrongCode) << int(CodeAscii) << false << 4;
    // Valid UTF-8 under another code that reads it too: asked, never replaced.
    const QByteArray utf8 = risRecords("Passage des D\xC3\xA9port\xC3\xA9s");
    for (int code : { int(CodeAscii), int(CodeShiftJis) }) {
        QTest::addRow("UTF-8 as %s", getCodecNames().value(code).toLatin1().constData())
            << utf8 << code << int(C::OtherReading) << int(CodeUtf8) << true << 0;
    }
    QTest::newRow("UTF-8 as EUC-JP")
        << utf8 << int(CodeEucJp) << int(C::OtherReading) << int(CodeUtf8) << true << 0;
    QTest::newRow("UTF-8 chosen") << utf8 << int(CodeUtf8) << int(C::Clean) << -1 << true << 0;
    // A mark of another code is a question too.
    // A mark of another code asks where the chosen code reads the file too, and decides
    // where it does not.
    QTest::newRow("UTF-8 mark under ISO 8859-1")
        << "\xEF\xBB\xBF" + utf8 << int(CodeAscii) << int(C::OtherReading) << int(CodeUtf8Bom)
        << true << 0;
    QTest::newRow("UTF-8 mark under Shift-JIS")
        << "\xEF\xBB\xBF" + utf8 << int(CodeShiftJis) << int(C::Clean) << -1 << true << 0;
    QTest::newRow("UTF-16 BE mark under ISO 8859-1")
        << "\xFE\xFF" + utf16be(QString::fromUtf8(utf8)) << int(CodeAscii) << int(C::Clean) << -1
        << true << 0;
    QTest::newRow("UTF-16 BE mark under UTF-16")
        << "\xFE\xFF" + utf16be(QString::fromUtf8(utf8)) << int(CodeUtf16) << int(C::Clean) << -1
        << true << 0;
    // Latin-1 that Shift-JIS reads whole too: a question showing both readings.
    const QByteArray latin1 = risRecords("Alc\xE1zar; S\xE1nchez; Ib\xE1\xF1"
                                         "ez");
    QTest::newRow("Latin-1 under Shift-JIS")
        << latin1 << int(CodeShiftJis) << int(C::OtherReading) << int(CodeAscii) << true << 0;
    QTest::newRow("Latin-1 under UTF-8")
        << latin1 << int(CodeUtf8) << int(C::OtherReading) << int(CodeAscii) << false << 4;
    // UTF-16 chosen for plain text reads it as ideographs: UTF-8 is offered.
    QTest::newRow("plain ASCII as UTF-16")
        << risRecords("liver") << int(CodeUtf16) << int(C::OtherReading) << int(CodeUtf8) << true
        << 0;
    QTest::newRow("plain ASCII") << risRecords("liver") << int(CodeShiftJis) << int(C::Clean) << -1
                                 << true << 0;
}

void TestLineReader::chosenCodeDecides()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, code);
    QFETCH(int, verdict);
    QFETCH(int, offered);
    QFETCH(bool, chosenReads);
    QFETCH(int, line);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    LineReader::CodeCheck check = LineReader::checkCode(&buffer, code);
    QCOMPARE(int(check.verdict), verdict);
    // The code asked about or advised is among those offered (each reads the whole file).
    if (offered < 0)
        QCOMPARE(check.lettersCode, -1);
    else
        QVERIFY(check.lettersCode == offered || check.alsoCodes.contains(offered));
    QCOMPARE(check.chosenReads, chosenReads);
    if (line > 0)
        QCOMPARE(check.line, qint64(line));
    const bool question = verdict == LineReader::CodeCheck::OtherReading
        || verdict == LineReader::CodeCheck::Garbled;
    if (question) {
        QVERIFY(!check.reading.isEmpty() && !check.lettersReading.isEmpty());
        QVERIFY(check.reading != check.lettersReading);
    }
    // What the offered or advised code reads is the whole file, every line of it.
    if (offered >= 0) {
        if (check.lettersCode == offered)
            check.takeLetters();
        else
            check.takeAlso(int(check.alsoCodes.indexOf(offered)));
        buffer.seek(0);
        LineReader reader(&buffer, check.code);
        reader.setExactCode(true);
        reader.setEnd(check.textEnd);
        QString text;
        QString one;
        while (reader.readLine(&one))
            text += one + QLatin1Char('\n');
        QVERIFY(text.contains(QLatin1String("Imaging of the liver")));
        QVERIFY(!text.contains(QChar(QChar::ReplacementCharacter)));
        QVERIFY(!text.contains(QChar(0)));
    }
}

// Where a Japanese file is read in another code, the code it was written in is among those
// offered, and taken it reads its words as they were written; where that code is chosen
// and another reads the file too, the user is asked (EUC-JP bytes read whole as Shift-JIS
// and ISO 8859-1 too, as other characters), never turned away from it.
void TestLineReader::adviceReadsTheWords()
{
    const char* const words[] = { "\xE9\xAB\x98\xE6\xA9\x8B", "\xE6\x89\x80\xE8\xA6\x8B",
        "\xE5\x8D\x97\xE6\xB1\x9F\xE5\xA0\x82", "\xE7\x94\xBB\xE5\x83\x8F",
        "\xE5\x85\x8D\xE7\x96\xAB", "\xE7\xB4\xB0\xE8\x83\x9E",
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE8\xA1\xA8\xE9\xA1\x8C",
        "\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E",
        "\xE5\xBF\x83\xE7\xAD\x8B\xE7\xB4\xB0\xE8\x83\x9E" };
    for (int written : { int(CodeShiftJis), int(CodeEucJp), int(CodeUtf8) }) {
        for (const char* word : words) {
            const QByteArray bytes = risRecords(inCode(written, word));
            for (int chosen : { int(CodeAscii), int(CodeShiftJis), int(CodeUtf8), int(CodeUtf16),
                     int(CodeEucJp) }) {
                QBuffer buffer;
                buffer.setData(bytes);
                buffer.open(QIODevice::ReadOnly);
                LineReader::CodeCheck check = LineReader::checkCode(&buffer, chosen);
                if (check.lettersCode < 0)
                    continue;
                if (chosen == written) {
                    QVERIFY(check.chosenReads);
                    continue;
                }
                if (check.lettersCode == written)
                    check.takeLetters();
                else if (check.alsoCodes.contains(written))
                    check.takeAlso(int(check.alsoCodes.indexOf(written)));
                else
                    QFAIL(qPrintable(QStringLiteral("written in %1, chosen %2: not offered")
                                         .arg(written)
                                         .arg(chosen)));
                buffer.seek(0);
                LineReader reader(&buffer, check.code);
                reader.setExactCode(true);
                reader.setEnd(check.textEnd);
                QString text;
                QString one;
                while (reader.readLine(&one))
                    text += one + QLatin1Char('\n');
                QVERIFY2(text.contains(QString::fromUtf8(word)),
                    qPrintable(QStringLiteral("written in %1, chosen %2, offered %3: %4")
                            .arg(written)
                            .arg(chosen)
                            .arg(check.code)
                            .arg(text.section(QLatin1Char('\n'), 3, 3))));
            }
        }
    }
}

// The line a message names is the line the reader hands out: lines end at LF, CRLF and CR.
void TestLineReader::linesAsTheReaderCounts_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("code");
    QByteArray crOnly;
    for (int n = 1; n < 40; ++n)
        crOnly += "AB  - line " + QByteArray::number(n) + '\r';
    QTest::newRow("CR only, UTF-8") << crOnly + "TI  - x\xE9y z\xE9z\r" << int(CodeUtf8);
    QTest::newRow("CR only, Shift-JIS") << crOnly + "TI  - x\x80y\r" << int(CodeShiftJis);
    QByteArray mixed;
    for (int n = 1; n < 71; ++n)
        mixed += "AB  - line " + QByteArray::number(n)
            + (n % 9 == 0   ? "\r"
                    : n % 2 ? "\n"
                            : "\r\n");
    QTest::newRow("LF, CRLF and CR, UTF-8") << mixed + "TI  - x\xE9y z\xE9z\n" << int(CodeUtf8);
    QTest::newRow("LF, CRLF and CR, EUC-JP") << mixed + "TI  - x\xFFy\n" << int(CodeEucJp);
    // Past the strides of plain ASCII: a CR at every block's edge and beyond a megabyte.
    QByteArray longMixed;
    for (int n = 0; longMixed.size() < (1 << 20) + 5000; ++n)
        longMixed += QByteArray(n % 37, 'a') + (n % 3 == 0 ? "\r" : n % 3 == 1 ? "\n" : "\r\n");
    QTest::newRow("a megabyte of mixed lines") << longMixed + "x\xE9y z\xE9z\n" << int(CodeUtf8);
    // LF CR among them, alone and in chains, at every place of the blocks.
    const char* const ends[]
        = { "\r", "\n", "\r\n", "\n\r", "\n\r\n", "\r\n\r", "\n\r\n\r", "\n\n\r", "\r\r\n\r" };
    QByteArray withLfCr;
    for (int n = 0; withLfCr.size() < (1 << 20) + 5000; ++n)
        withLfCr += QByteArray(n % 41, 'a') + ends[n % 9];
    QTest::newRow("a megabyte with LF CR") << withLfCr + "x\xE9y z\xE9z\n" << int(CodeUtf8);
    // Mostly LF alone, as most exports end lines, with now and then another end at every
    // place of a block and just before one.
    QByteArray mostlyLf;
    for (int n = 0; mostlyLf.size() < (1 << 20) + 5000; ++n)
        mostlyLf += QByteArray(n % 67, 'a') + (n % 11 == 0 ? ends[(n / 11) % 9] : "\n");
    QTest::newRow("a megabyte mostly LF") << mostlyLf + "x\xE9y z\xE9z\n" << int(CodeUtf8);
    // Line ends in every order and run, drawn from a fixed seed.
    for (quint32 seed : { 1u, 2u, 3u }) {
        QRandomGenerator random(seed);
        QByteArray drawn;
        while (drawn.size() < 200000) {
            const quint32 pick = random.bounded(10u);
            drawn += pick < 3 ? '\r' : pick < 6 ? '\n' : 'a';
        }
        QTest::addRow("drawn line ends %u", seed) << drawn + "x\xE9y z\xE9z\n" << int(CodeUtf8);
    }
    QTest::newRow("LF CR, Shift-JIS")
        << QByteArray("AB  - a\n\rAB  - b\n\r\n\rTI  - x\x80y\n\r") << int(CodeShiftJis);
    QTest::newRow("UTF-16, LF CR")
        << utf16le(QStringLiteral("a\n\rb\n\r\n\rc")) + QByteArray("\x00\xDC", 2) << int(CodeUtf16);
    QTest::newRow("UTF-16, CR only")
        << utf16le(QString::fromLatin1(crOnly)) + QByteArray("\x00\xDC", 2) << int(CodeUtf16);
}

void TestLineReader::linesAsTheReaderCounts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, code);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const LineReader::CodeCheck check = LineReader::checkCode(&buffer, code);
    QVERIFY(!check.chosenReads);
    // The reader's own count of lines before the byte named.
    const QByteArray before = bytes.left(check.offset);
    const int lines = int(readAllLines(before, CodeAscii, 4096).size());
    const int expected = code == CodeUtf16               ? (before.size() < 100 ? 4 : 40)
        : before.endsWith('\r') || before.endsWith('\n') ? lines + 1
                                                         : lines;
    QCOMPARE(check.line, qint64(expected));
}

// A reader told its code exactly reads in it, whatever UTF-8 or a mark of another code
// would say; a mark of its own family is still read as one.
void TestLineReader::exactCodeIsRead()
{
    const QByteArray utf8 = "TI  - D\xC3\xA9port\xC3\xA9s\n";
    QBuffer buffer;
    buffer.setData(utf8);
    buffer.open(QIODevice::ReadOnly);
    LineReader exact(&buffer, CodeAscii);
    exact.setExactCode(true);
    QString line;
    QVERIFY(exact.readLine(&line));
    QCOMPARE(line, QString::fromLatin1("TI  - D\xC3\xA9port\xC3\xA9s"));
    QCOMPARE(exact.codeUsed(), int(CodeAscii));
    const QByteArray marked = "\xFE\xFF" + utf16be(QStringLiteral("TI  - x\n"));
    QBuffer other;
    other.setData(marked);
    other.open(QIODevice::ReadOnly);
    LineReader own(&other, CodeUtf16);
    own.setExactCode(true);
    QVERIFY(own.readLine(&line));
    QCOMPARE(line, QStringLiteral("TI  - x"));
}

// A reader limited to the text's end reads no NUL padding and no cut character.
void TestLineReader::readsUpToTextEnd()
{
    const QByteArray bytes = "TI  - caf\xC3\xA9\nTI  - b" + QByteArray(4096, '\0');
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const LineReader::CodeCheck check = LineReader::checkCode(&buffer, CodeShiftJis);
    QCOMPARE(check.textEnd, qint64(bytes.indexOf('\0')));
    LineReader reader(&buffer, check.code);
    reader.setEnd(check.textEnd);
    QStringList lines;
    QString line;
    while (reader.readLine(&line))
        lines << line;
    QCOMPARE(lines, QStringList({ QString::fromUtf8("TI  - caf\xC3\xA9"), "TI  - b" }));
}

VORN_TEST_GUILESS_MAIN(TestLineReader)
#include "tst_linereader.moc"
