#include "characters.h"
#include "codechecktext.h"
#include "linereader.h"
#include "messages.h"
#include "testsupport.h"

#include <QBuffer>
#include <QtTest>

namespace
{
QByteArray inCode(int code, const char* utf8)
{
    return encodeWithCodec(codecForCode(code), QString::fromUtf8(utf8));
}

// Two records of an English RIS export whose only non-ASCII text is word, on line 4.
QByteArray risRecords(const QByteArray& word)
{
    return "TY  - JOUR\nAU  - Sato, H\nTI  - Imaging of the liver\nKW  - " + word
        + "\nPY  - 2001\nER  - \n\nTY  - JOUR\nAU  - Abe, K\nTI  - A second study\n"
          "PY  - 2002\nER  - \n";
}

// Two CiNii records in a Japanese code; damaged, line 3 holds a code point its table
// leaves empty after "%T ".
QByteArray ciniiRecords(int code, bool damaged)
{
    QByteArray bytes = inCode(code,
        "%0 \xE9\x88\xB4\xE6\x9C\xA8\xE3\x80\x80\xE8\x8A\xB1\xE5\xAD\x90\n"
        "%A \xE5\xB1\xB1\xE7\x94\xB0 \xE5\xA4\xAA\xE9\x83\x8E\n"
        "%T \xE8\x82\x9D\xE8\x87\x93\xE3\x81\xAE\xE7\x94\xBB\xE5\x83\x8F\xE8\xA8"
        "\xBA\xE6\x96\xAD\n"
        "%J \xE6\x97\xA5\xE6\x9C\xAC\xE5\x8C\xBB\xE5\xAD\xA6\n\n"
        "%0 \xE4\xBD\x90\xE8\x97\xA4 \xE4\xB8\x80\xE9\x83\x8E\n"
        "%T \xE8\x85\x8E\xE8\x87\x93\xE3\x81\xAE\xE7\xA0\x94\xE7\xA9\xB6\n");
    if (damaged) {
        const qsizetype at = bytes.indexOf("%T") + 3;
        bytes.insert(at, code == CodeShiftJis ? QByteArray("\x85\x40") : QByteArray("\xA9\xA1"));
    }
    return bytes;
}

QByteArray utf16le(const QByteArray& utf8)
{
    const QString text = QString::fromUtf8(utf8);
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}
} // namespace

// What the user is told and asked about a file's character code: a clean file in its chosen
// code is read without a word; another reading is a question showing both readings; a
// refusal names a code only when that code reads the whole file.
class TestCodeCheckText : public QObject
{
    Q_OBJECT

private slots:
    void told_data();
    void told();
};

void TestCodeCheckText::told_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("answer"); // to a question; 0: no question is expected
    QTest::addColumn<QStringList>("said"); // the parts of the question or refusal; empty: none
    QTest::addColumn<int>("readIn"); // the code the file is read in; -1: not read
    const QString file = QStringLiteral("/x/refs.txt");
    const QString suffix = QStringLiteral(". Nothing was imported.");
    const int ok = QMessageBox::Ok;
    const int no = QMessageBox::No;
    const int cancel = QMessageBox::Cancel;

    const QByteArray sjis = risRecords(inCode(CodeShiftJis, "\xE7\x94\xBB\xE5\x83\x8F"));
    QTest::newRow("Shift-JIS, chosen")
        << sjis << int(CodeShiftJis) << 0 << QStringList() << int(CodeShiftJis);
    QTest::newRow("Shift-JIS as UTF-8")
        << sjis << int(CodeUtf8) << 0
        << QStringList { file
                   + QStringLiteral(" is damaged: byte %1 (line 4) is no character of "
                                    "UTF-8, though the rest of the file reads as UTF-8.")
                         .arg(sjis.indexOf("KW") + 7),
               "\nRead as Shift-JIS, every byte of the file reads: choose Shift-JIS and import "
               "again"
                   + suffix }
        << -1;
    const QByteArray euc = risRecords(inCode(CodeEucJp, "\xE5\x8D\x97\xE6\xB1\x9F\xE5\xA0\x82"));
    QTest::newRow("EUC-JP, chosen")
        << euc << int(CodeEucJp) << 0 << QStringList() << int(CodeEucJp);
    const QByteArray windows = risRecords("M\xFCller; Gau\xDF\x92s law");
    // C1 controls under ISO 8859-1 are asked about; no code reads the file whole.
    const QStringList controlsQuestion { file
            + " reads as ASCII (ISO 8859-1), the code chosen, but read so it holds control "
              "characters, which no text holds (1 of them, the first byte "
            + QString::number(windows.indexOf('\x92') + 1) + ", line 4)",
        "Import it as ASCII (ISO 8859-1) all the same? (Cancel imports nothing" };
    QTest::newRow("Windows-1252, ISO 8859-1 chosen, kept")
        << windows << int(CodeAscii) << ok << controlsQuestion << int(CodeAscii);
    QTest::newRow("Windows-1252, ISO 8859-1 chosen, cancelled")
        << windows << int(CodeAscii) << cancel << controlsQuestion << -1;
    // A Japanese file read as ISO 8859-1 is asked about, whole or damaged in one place;
    // damaged, it is never advised into ISO 8859-1.
    for (int japanese : { int(CodeShiftJis), int(CodeEucJp) }) {
        const QString name = getCodecNames().value(japanese);
        const QByteArray whole = ciniiRecords(japanese, false);
        QTest::addRow("%s, as ISO 8859-1, taken", qPrintable(name))
            << whole << int(CodeAscii) << ok
            << QStringList { file + " reads as ASCII (ISO 8859-1), the code chosen, but read so",
                   "Read as " + name + ", the whole file reads.\nLine 1 reads",
                   "as " + name + ": \"%0 \u9234\u6728\u3000\u82B1\u5B50\"",
                   "Read the file as " + name + "? (No reads it as ASCII (ISO 8859-1).)" }
            << japanese;
        const QByteArray damaged = ciniiRecords(japanese, true);
        const QString place = QStringLiteral("byte %1 (line 3)").arg(damaged.indexOf("%T") + 4);
        QTest::addRow("%s, damaged, chosen", qPrintable(name))
            << damaged << japanese << 0
            << QStringList { file + " is damaged: " + place + " is no character of " + name
                       + ", though the rest of the file reads as " + name + ".",
                   "\nRepair the file or export it again" + suffix }
            << -1;
        QTest::addRow("%s, damaged, as ISO 8859-1", qPrintable(name))
            << damaged << int(CodeAscii) << cancel
            << QStringList { file + " reads as ASCII (ISO 8859-1), the code chosen, but read so",
                   "Read as " + name + ", the file reads but for " + place,
                   "Import it as ASCII (ISO 8859-1) all the same?" }
            << -1;
        QTest::addRow("%s, damaged, as UTF-8", qPrintable(name))
            << damaged << int(CodeUtf8) << 0
            << QStringList { file + " cannot be read as UTF-8",
                   "Read as " + name + ", the file reads but for " + place }
            << -1;
    }
    QTest::newRow("Windows-1252 as Shift-JIS")
        << windows << int(CodeShiftJis) << 0
        << QStringList { file + " cannot be read as Shift-JIS: byte ",
               "(line 4) is no character of that code.\nNo character code that the import offers "
               "reads the whole file: repair it or export it again"
                   + suffix }
        << -1;
    const QByteArray utf16 = utf16le(risRecords("caf\xC3\xA9"));
    QTest::newRow("UTF-16 without a mark as ISO 8859-1")
        << utf16 << int(CodeAscii) << 0
        << QStringList { file
                   + " cannot be read as ASCII (ISO 8859-1): byte 2 (line 1) is no "
                     "character of that code.",
               "\nRead as UTF-16, every byte of the file reads: choose UTF-16 and import again"
                   + suffix }
        << -1;
    const QByteArray broken = risRecords(
        "Passage des D\xC3\xA9port\xC3\xA9s; D\xC3\xA9port\xC3\xA9s; \xE9t\xE9; caf\xC3\xA9");
    QTest::newRow("UTF-8 broken in two places") << broken << int(CodeUtf8) << 0
                                                << QStringList { "cannot be read as UTF-8",
                                                       "\nNo character code that the import offers "
                                                       "reads the whole file" }
                                                << -1;
    const QByteArray utf8 = risRecords("Passage des D\xC3\xA9port\xC3\xA9s");
    const QStringList utf8Question { file
        + " reads as ASCII (ISO 8859-1), the code chosen, but every byte of it reads as UTF-8.\n"
          "Line 4 reads\nas ASCII (ISO 8859-1): \"KW  - Passage des "
          "D\u00C3\u00A9port\u00C3\u00A9s\"\n"
          "as UTF-8: \"KW  - Passage des D\u00E9port\u00E9s\"\n"
          "Read the file as UTF-8? (No reads it as ASCII (ISO 8859-1).)" };
    QTest::newRow("UTF-8 as ISO 8859-1, taken as UTF-8")
        << utf8 << int(CodeAscii) << ok << utf8Question << int(CodeUtf8);
    QTest::newRow("UTF-8 as ISO 8859-1, kept")
        << utf8 << int(CodeAscii) << no << utf8Question << int(CodeAscii);
    QTest::newRow("UTF-8 as ISO 8859-1, cancelled")
        << utf8 << int(CodeAscii) << cancel << utf8Question << -1;
    const QStringList markQuestion { file
            + " reads as ASCII (ISO 8859-1), the code chosen, but its byte-order mark says "
            + getCodecNames().value(CodeUtf8Bom) + ".\nLine 1 reads",
        "Read the file as " + getCodecNames().value(CodeUtf8Bom)
            + "? (No reads it as ASCII (ISO 8859-1).)" };
    QTest::newRow("UTF-8 mark under ISO 8859-1, taken")
        << "\xEF\xBB\xBF" + utf8 << int(CodeAscii) << ok << markQuestion << int(CodeUtf8Bom);
    QTest::newRow("UTF-8 mark under ISO 8859-1, kept")
        << "\xEF\xBB\xBF" + utf8 << int(CodeAscii) << no << markQuestion << int(CodeAscii);
    QTest::newRow("UTF-8 mark under Shift-JIS, which does not read it")
        << "\xEF\xBB\xBF" + utf8 << int(CodeShiftJis) << 0 << QStringList() << int(CodeUtf8Bom);
    const QByteArray latin1 = risRecords("Alc\xE1zar; S\xE1nchez; Ib\xE1\xF1"
                                         "ez");
    const QStringList garbledQuestion { file
            + " reads as Shift-JIS, the code chosen, but read so, Latin words on line 4 seem to "
              "hold ideographs or half-width katakana (\"",
        "\nRead as ASCII (ISO 8859-1), the whole file reads, and it holds \"Alc\u00E1zar;\" "
        "there.\nRead the file as ASCII (ISO 8859-1)? (No reads it as Shift-JIS.)" };
    QTest::newRow("Latin-1 under Shift-JIS, taken")
        << latin1 << int(CodeShiftJis) << ok << garbledQuestion << int(CodeAscii);
    QTest::newRow("Latin-1 under Shift-JIS, kept")
        << latin1 << int(CodeShiftJis) << no << garbledQuestion << int(CodeShiftJis);
    // Lines as the reader counts them: CR alone, and LF, CRLF and CR mixed.
    QByteArray crOnly;
    for (int n = 1; n < 40; ++n)
        crOnly += "AB  - line " + QByteArray::number(n) + '\r';
    QTest::newRow("CR-only lines")
        << crOnly + "TI  - x\xFFy z\xFFz\r" << int(CodeUtf8) << 0
        << QStringList { QStringLiteral("(line 40) is no character of that code") } << -1;
    QByteArray mixed;
    for (int n = 1; n < 71; ++n)
        mixed += "AB  - line " + QByteArray::number(n)
            + (n % 9 == 0   ? "\r"
                    : n % 2 ? "\n"
                            : "\r\n");
    QTest::newRow("LF, CRLF and CR mixed")
        << mixed + "TI  - x\xFFy z\xFFz\n"
        << int(CodeUtf8) << 0
        << QStringList { QStringLiteral("(line 71) is no character of that code") } << -1;
}

void TestCodeCheckText::told()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, code);
    QFETCH(int, answer);
    QFETCH(QStringList, said);
    QFETCH(int, readIn);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    LineReader::CodeCheck check = LineReader::checkCode(&buffer, code);
    using C = LineReader::CodeCheck;
    const QString file = QStringLiteral("/x/refs.txt");
    QString text;
    bool read = check.verdict == C::Clean;
    if (check.verdict == C::OtherReading || check.verdict == C::Garbled
        || check.verdict == C::Controls) {
        QVERIFY2(answer != 0, qPrintable(CodeCheckText::question(file, check)));
        QList<Messages::Request> asked;
        Messages::setHandler([&](const Messages::Request& request) {
            asked << request;
            return QMessageBox::StandardButton(answer);
        });
        read = CodeCheckText::ask(nullptr, file, &check);
        Messages::setHandler(nullptr);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.at(0).kind, Messages::Question);
        text = asked.at(0).text;
    } else if (check.verdict != C::Clean) {
        QCOMPARE(answer, 0);
        text = CodeCheckText::refusal(file, check);
    }
    // Only a code that stores no C1 control is ever offered or advised.
    QVERIFY2(!text.contains(QLatin1String("Read as ASCII (ISO 8859-1), every byte"))
            || !bytes.contains('\x92'),
        qPrintable(text));
    QCOMPARE(text.isEmpty(), said.isEmpty());
    for (const QString& part : said)
        QVERIFY2(text.contains(part), qPrintable(text));
    QCOMPARE(read ? check.code : -1, readIn);
    if (read)
        QCOMPARE(int(check.verdict), int(C::Clean));
}

VORN_TEST_MAIN(TestCodeCheckText)
#include "tst_codechecktext.moc"
