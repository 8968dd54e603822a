#include "characters.h"
#include "linereader.h"
#include "testsupport.h"

#include <QBuffer>
#include <QTextCodec>
#include <QtTest>

namespace
{
LineReader::CodeCheck tailCheckOf(const QByteArray& bytes, int code)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return LineReader::checkCode(&buffer, code);
}

QByteArray tailUtf16le(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}
} // namespace

// The look through an import file at what lies at its end and at UTF-8 letters under the
// 8-bit code: a cut character alone on the last line cut no record; ISO 8859-1 over a file
// that is mostly UTF-8 letters is a question, with both readings.
class TestCodeCheckTail : public QObject
{
    Q_OBJECT

private slots:
    void cutCharacterAlone_data();
    void cutCharacterAlone();
    void utf8LettersUnderLatin1_data();
    void utf8LettersUnderLatin1();
};

void TestCodeCheckTail::cutCharacterAlone_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<bool>("alone");
    const QByteArray records = "TI  - Caf\xC3\xA9\nER  - \n";
    QTest::newRow("whole") << records << int(CodeUtf8) << false << false;
    QTest::newRow("a stray byte after the last line end")
        << records + "\xC3" << int(CodeUtf8) << true << true;
    QTest::newRow("blank lines, then a stray byte")
        << records + "\n\r\n\n\xC3" << int(CodeUtf8) << true << true;
    QTest::newRow("blanks before the stray byte")
        << records + "\n \t \xC3" << int(CodeUtf8) << true << true;
    QTest::newRow("a cut character alone") << records + "\xE6\x97" << int(CodeUtf8) << true << true;
    QTest::newRow("a cut character after text")
        << records + "TI  - Na\xC3" << int(CodeUtf8) << true << false;
    QTest::newRow("a cut character at the end of the last line")
        << QByteArray("TI  - Caf\xC3\xA9\nER  - \xC3") << int(CodeUtf8) << true << false;
    QTest::newRow("only a cut character") << QByteArray("\xC3") << int(CodeUtf8) << true << true;
    QTest::newRow("a mark, then only a cut character")
        << QByteArray("\xEF\xBB\xBF\xC3") << int(CodeUtf8) << true << true;
    QTest::newRow("a cut character, then NUL padding")
        << records + "\xC3" + QByteArray(64, '\0') << int(CodeUtf8) << true << true;
    QTest::newRow("a long blank line, then a stray byte")
        << records + QByteArray(10000, ' ') + "\xC3" << int(CodeUtf8) << true << true;
    QTest::newRow("a long line of text, then a stray byte")
        << records + "x" + QByteArray(10000, ' ') + "\xC3" << int(CodeUtf8) << true << false;
    // Shift-JIS: a lead byte alone; a trail byte may be ASCII, never a blank.
    QTest::newRow("Shift-JIS, a lead byte alone")
        << QByteArray("TI  - \x93\xfa\x96\x7b\n\x88") << int(CodeShiftJis) << true << true;
    QTest::newRow("Shift-JIS, a lead byte after a character with an ASCII trail")
        << QByteArray("TI  - \x93\xfa\x96\x7b\x88") << int(CodeShiftJis) << true << false;
    // UTF-16: half a character alone on the last line, by units.
    const QByteArray utf16 = "\xFF\xFE" + tailUtf16le(QStringLiteral("TI  - Caf\u00e9\r\n"));
    QTest::newRow("UTF-16, an odd byte alone") << utf16 + "A" << int(CodeUtf16Bom) << true << true;
    QTest::newRow("UTF-16, a high surrogate alone")
        << utf16 + tailUtf16le(QStringLiteral("  ")) + QByteArray("\x3D\xD8", 2)
        << int(CodeUtf16Bom) << true << true;
    QTest::newRow("UTF-16, half a character after text")
        << utf16 + tailUtf16le(QStringLiteral("TI")) + "A" << int(CodeUtf16Bom) << true << false;
}

void TestCodeCheckTail::cutCharacterAlone()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, code);
    QFETCH(bool, cut);
    QFETCH(bool, alone);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const LineReader::CodeCheck check = LineReader::checkCode(&buffer, code);
    QCOMPARE(check.verdict, LineReader::CodeCheck::Clean);
    QCOMPARE(check.cut, cut);
    QCOMPARE(LineReader::cutStandsAlone(&buffer, check), alone);
    QCOMPARE(buffer.pos(), qint64(0));
}

void TestCodeCheckTail::utf8LettersUnderLatin1_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("verdict");
    QTest::addColumn<int>("bad"); // places UTF-8 does not read, for Mixed
    QTest::addColumn<qint64>("offset"); // the first of them
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QString>("lettersReading");
    using C = LineReader::CodeCheck;
    const QByteArray head = "TI  - Passage des D\xC3\xA9port\xC3\xA9s\nAU  - M\xC3\xBCller H\n";
    const QString asLatin1 = QString::fromLatin1("TI  - Passage des D\xC3\xA9port\xC3\xA9s");
    const QString asUtf8 = QString::fromUtf8("TI  - Passage des D\xC3\xA9port\xC3\xA9s");
    QTest::newRow("two ISO 8859-1 bytes")
        << head + "AB  - na\xEFve r\xF4le\n"
        << int(C::Mixed) << 2 << qint64(head.size() + 8) << asLatin1 << asUtf8;
    QTest::newRow("Windows-1252 quotes")
        << head + "AB  - \x93quoted\x94\n"
        << int(C::Mixed) << 2 << qint64(head.size() + 6) << asLatin1 << asUtf8;
    // As many broken places as letters: no longer mostly UTF-8.
    QTest::newRow("as many breaks as letters")
        << QByteArray("TI  - D\xC3\xA9port\xC3\xA9s \xE9t\xE9 \xE0\n") << int(C::Clean) << 0
        << qint64(-1) << QString() << QString();
    QTest::newRow("UTF-8 whole: the other question")
        << head << int(C::OtherReading) << 0 << qint64(-1) << asLatin1 << asUtf8;
    QTest::newRow("a Latin-1 export") << QByteArray("TI  - D\xE9port\xE9s, M\xFCller\n")
                                      << int(C::Clean) << 0 << qint64(-1) << QString() << QString();
    // Valid UTF-8 pairs that are no Latin letters (U+07D2) make no Mixed question; the C1
    // control that ISO 8859-1 reads the quote as is asked about.
    QTest::newRow("Windows-1252 with a pair that is UTF-8")
        << QByteArray("TI  - M\xFCller; Gau\xDF\x92s law\n") << int(C::Controls) << 0
        << qint64(-1) << QString() << QString();
}

void TestCodeCheckTail::utf8LettersUnderLatin1()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, verdict);
    QFETCH(int, bad);
    QFETCH(qint64, offset);
    QFETCH(QString, reading);
    QFETCH(QString, lettersReading);
    const LineReader::CodeCheck check = tailCheckOf(bytes, CodeAscii);
    QCOMPARE(int(check.verdict), verdict);
    QCOMPARE(check.code, int(CodeAscii));
    if (verdict == LineReader::CodeCheck::Mixed) {
        QVERIFY(check.chosenReads);
        QCOMPARE(check.lettersCode, -1);
        QCOMPARE(int(check.mixedBad), bad);
        QCOMPARE(check.offset, offset);
        QCOMPARE(check.line, qint64(3));
        QCOMPARE(check.differLine, qint64(1));
    }
    if (!reading.isEmpty()) {
        QCOMPARE(check.reading, reading);
        QCOMPARE(check.lettersReading, lettersReading);
    }
    // Under the codes that do not read every byte nothing changes: the Japanese codes still
    // refuse or ask as before, UTF-8 refuses.
    const LineReader::CodeCheck asUtf8 = tailCheckOf(bytes, CodeUtf8);
    QVERIFY(asUtf8.verdict != LineReader::CodeCheck::Mixed);
}

VORN_TEST_GUILESS_MAIN(TestCodeCheckTail)
#include "tst_codechecktail.moc"
