#include "characters.h"
#include "codechecktext.h"
#include "linereader.h"
#include "messages.h"
#include "testsupport.h"

#include <QBuffer>
#include <QTextCodec>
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
    void readingsChosen_data();
    void readingsChosen();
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
               "\nRead as Shift-JIS, every byte of the file reads (line 4 reads \"KW  - \u753B\u50CF\")"
               ": choose Shift-JIS and import again"
                   + suffix }
        << -1;
    const QByteArray euc = risRecords(inCode(CodeEucJp, "\xE5\x8D\x97\xE6\xB1\x9F\xE5\xA0\x82"));
    // ISO 8859-1 reads EUC-JP text whole too: the user chooses, and No keeps the code chosen.
    QTest::newRow("EUC-JP, chosen")
        << euc << int(CodeEucJp) << int(QMessageBox::No)
        << QStringList { file + " reads as EUC-JP, the code chosen, but ",
               "as EUC-JP: \"KW  - \u5357\u6C5F\u5802\"" }
        << int(CodeEucJp);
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
            << QStringList { file + " reads as ASCII (ISO 8859-1), the code chosen, but ",
                   "Line 1 reads",
                   "as " + name + ": \"%0 \u9234\u6728\u3000\u82B1\u5B50\"",
                   "Read the file as " + name + "? (No reads it as ASCII (ISO 8859-1).)" }
            << japanese;
        const QByteArray damaged = ciniiRecords(japanese, true);
        const QString place = QStringLiteral("byte %1 (line 3)").arg(damaged.indexOf("%T") + 4);
        QTest::addRow("%s, damaged, chosen", qPrintable(name))
            << damaged << japanese << 0
            << (japanese == CodeShiftJis
                       ? QStringList { file + " is damaged: " + place + " is no character of "
                                 + name + ", though the rest of the file reads as " + name + ".",
                             "\nRepair the file or export it again" + suffix }
                       // ISO 8859-1 reads EUC-JP bytes whole: named, with its reading.
                       : QStringList { file + " is damaged: " + place,
                             "\nRead as ASCII (ISO 8859-1), every byte of the file reads (line 1 "
                             "reads \"%0 " })
            << -1;
        QTest::addRow("%s, damaged, as ISO 8859-1", qPrintable(name))
            << damaged << int(CodeAscii) << cancel
            << QStringList { file + " reads as ASCII (ISO 8859-1), the code chosen, but ",
                   "Read as " + name + ", the file reads but for " + place,
                   "Import it as ASCII (ISO 8859-1) all the same?" }
            << -1;
        QTest::addRow("%s, damaged, as UTF-8", qPrintable(name))
            << damaged << int(CodeUtf8) << 0
            << QStringList { file + " cannot be read as UTF-8",
                   japanese == CodeShiftJis
                       ? "Read as " + name + ", the file reads but for " + place
                       : QStringLiteral("Read as ASCII (ISO 8859-1), every byte of the file reads") }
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
               "\nRead as UTF-16, every byte of the file reads (line 1 reads \"",
               "\"): choose UTF-16 and import again" + suffix }
        << -1;
    const QByteArray broken = risRecords(
        "Passage des D\xC3\xA9port\xC3\xA9s; D\xC3\xA9port\xC3\xA9s; \xE9t\xE9; caf\xC3\xA9");
    // ISO 8859-1 reads it whole: named with its reading, never taken without the user.
    QTest::newRow("UTF-8 broken in two places")
        << broken << int(CodeUtf8) << 0
        << QStringList { "cannot be read as UTF-8",
               "\nRead as ASCII (ISO 8859-1), every byte of the file reads (line 4 reads "
               "\"KW  - Passage des D\u00C3\u00A9port" }
        << -1;
    const QByteArray utf8 = risRecords("Passage des D\xC3\xA9port\xC3\xA9s");
    const QStringList utf8Question { file + " reads as ASCII (ISO 8859-1), the code chosen, but ",
        "Line 4 reads\n",
        "as ASCII (ISO 8859-1): \"KW  - Passage des D\u00C3\u00A9port\u00C3\u00A9s\"\n",
        "as UTF-8: \"KW  - Passage des D\u00E9port\u00E9s\"\n" };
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
    // Both read it whole: the user chooses between the readings, never a guess from shapes.
    const QStringList garbledQuestion { file + " reads as Shift-JIS, the code chosen, but ",
        "Line 4 reads\n",
        "as ASCII (ISO 8859-1): \"KW  - Alc\u00E1zar; S\u00E1nchez; Ib\u00E1\u00F1ez\"" };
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


// Files in one code imported with another chosen: where several codes read the whole file,
// the question shows each reading where they differ (never two equal quotes) and the user's
// choice reads the file as written; where only another code reads it, the refusal names that
// code and shows its reading. Nothing garbled is stored.
void TestCodeCheckText::readingsChosen_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("right");
    QTest::addColumn<QString>("word");
    const QByteArray portuguese = "TY  - JOUR\nTI  - Avalia\xE7\xE3o das informa\xE7\xF5"
                                  "es em sa\xFA" "de\nJO  - Rev Gest\xE3o\nER  - \n";
    const QByteArray french = "TY  - JOUR\nTI  - Qualit\xE9 de vie \xE9lev\xE9" "e\n"
                              "JO  - Sant\xE9 publique\nER  - \n";
    for (const int chosen : { int(CodeUtf8), int(CodeShiftJis), int(CodeEucJp) }) {
        const QString name = getCodecNames().value(chosen);
        QTest::newRow(qPrintable(QStringLiteral("Latin-1 Portuguese, %1 chosen").arg(name)))
            << portuguese << chosen << int(CodeAscii) << QString::fromUtf8("Avaliação das informações");
        QTest::newRow(qPrintable(QStringLiteral("Latin-1 French, %1 chosen").arg(name)))
            << french << chosen << int(CodeAscii) << QString::fromUtf8("Qualité de vie élevée");
    }
    // Ordinary names and titles that read whole in both Japanese codes.
    const char* cinii = "%0 Journal Article\n%A \xE5\xB1\xB1\xE7\x94\xB0 \xE5\xA4\xAA\xE9\x83\x8E\n"
                        "%T \xE3\x81\x8C\xE3\x82\x93\xE6\xA4\x9C\xE8\xA8\xBA\xE3\x81\xAE"
                        "\xE7\x8F\xBE\xE7\x8A\xB6\n%J \xE6\x97\xA5\xE6\x9C\xAC\xE5\x8C\xBB"
                        "\xE4\xBA\x8B\xE6\x96\xB0\xE5\xA0\xB1\n\n";
    QTest::newRow("EUC-JP, Shift-JIS chosen")
        << inCode(CodeEucJp, cinii) << int(CodeShiftJis) << int(CodeEucJp)
        << QString::fromUtf8("がん検診の現状");
    QTest::newRow("EUC-JP, ISO 8859-1 chosen")
        << inCode(CodeEucJp, cinii) << int(CodeAscii) << int(CodeEucJp)
        << QString::fromUtf8("がん検診の現状");
    // Half-width katakana, as older Japanese databases write names: EUC-JP reads them whole
    // as ideographs.
    const char* kana = "%0 Journal Article\n%A \xEF\xBD\xB6\xEF\xBE\x80\xEF\xBD\xB6\xEF\xBE\x85 "
                       "\xEF\xBE\x94\xEF\xBE\x8F\n%T X\n\n";
    QTest::newRow("Shift-JIS reading as EUC-JP, EUC-JP chosen")
        << inCode(CodeShiftJis, kana) << int(CodeEucJp) << int(CodeShiftJis)
        << QString::fromUtf8("ｶﾀｶﾅ ﾔﾏ");
    QTest::newRow("UTF-8 Japanese, Shift-JIS chosen")
        << QByteArray(cinii) << int(CodeShiftJis) << int(CodeUtf8)
        << QString::fromUtf8("がん検診の現状");
    QTest::newRow("UTF-8 French, ISO 8859-1 chosen")
        << QString::fromLatin1(french).toUtf8() << int(CodeAscii) << int(CodeUtf8)
        << QString::fromUtf8("Qualité de vie élevée");
    // The first differing character far along a long line: the quotes are taken round it.
    QByteArray abstract = "TY  - JOUR\nAB  - " + QByteArray(300, 'x').replace('x', "word ")
        + "\xC2\xA9 2018 Elsevier Ltd. All rights reserved.\nER  - \n";
    QTest::newRow("UTF-8 sign at the end of a long line, Shift-JIS chosen")
        << abstract << int(CodeShiftJis) << int(CodeUtf8) << QString::fromUtf8("© 2018 Elsevier");
    // A large Latin-1 file with one sign: not damage, a reading.
    QByteArray large;
    for (int n = 0; n < 200; ++n)
        large += "TY  - JOUR\nTI  - Record " + QByteArray::number(n)
            + " about the liver and its imaging\nER  - \n\n";
    large += "TY  - JOUR\nAB  - Copyright \xA9 2019 The Authors\nER  - \n";
    QTest::newRow("Latin-1 file with one sign, UTF-8 chosen")
        << large << int(CodeUtf8) << int(CodeAscii) << QString::fromUtf8("Copyright © 2019");
}

void TestCodeCheckText::readingsChosen()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, chosen);
    QFETCH(int, right);
    QFETCH(QString, word);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    LineReader::CodeCheck check = LineReader::checkCode(&buffer, chosen);
    using C = LineReader::CodeCheck;
    const QString file = QStringLiteral("/x/refs.txt");
    QList<int> offered;
    if (check.lettersCode >= 0)
        offered << check.lettersCode;
    offered << check.alsoCodes;
    QVERIFY2(offered.contains(right), qPrintable(QString::number(check.verdict)));
    if (check.verdict == C::OtherReading || check.verdict == C::Controls) {
        // Every reading shown differs from every other, each naming its code.
        QStringList quotes = check.alsoReadings;
        quotes << check.lettersReading;
        if (check.chosenReads)
            quotes << check.reading;
        for (int i = 0; i < quotes.size(); ++i) {
            QVERIFY(!quotes.at(i).isEmpty());
            for (int j = i + 1; j < quotes.size(); ++j)
                QVERIFY2(quotes.at(i) != quotes.at(j), qPrintable(quotes.join(QLatin1Char('|'))));
        }
        const QString text = CodeCheckText::question(file, check);
        for (const int code : offered)
            QVERIFY2(text.contains(CodeCheckText::codeName(code)), qPrintable(text));
        // The right code's quote is the file's own text.
        const int index = check.lettersCode == right ? -1 : int(check.alsoCodes.indexOf(right));
        QString rightQuote = index < 0 ? check.lettersReading : check.alsoReadings.value(index);
        if (right == check.code)
            rightQuote = check.reading;
        rightQuote.remove(QChar(0x2026));
        QVERIFY2(text.contains(rightQuote), qPrintable(text));
        QVERIFY2(QString::fromUtf8(QTextCodec::codecForName("UTF-8")->fromUnicode(
                     codecForCode(right)->toUnicode(bytes)))
                     .contains(rightQuote),
            qPrintable(rightQuote));
        // The button that names the right code.
        const QMap<int, QString> labels = CodeCheckText::choiceLabels(check);
        int button = -1;
        for (auto it = labels.begin(); it != labels.end(); ++it) {
            if (QString(it.value()).remove(QLatin1Char('&')).endsWith(
                    CodeCheckText::codeName(right)))
                button = it.key();
        }
        if (labels.isEmpty())
            button = QMessageBox::Ok;
        QVERIFY(button >= 0);
        QList<Messages::Request> asked;
        Messages::setHandler([&](const Messages::Request& request) {
            asked << request;
            return QMessageBox::StandardButton(button);
        });
        QVERIFY(CodeCheckText::ask(nullptr, file, &check));
        Messages::setHandler(nullptr);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(int(check.verdict), int(C::Clean));
    } else {
        // Only the right code reads it: the refusal names it and shows its reading.
        QVERIFY(check.verdict == C::WrongCode || check.verdict == C::Damaged);
        QCOMPARE(check.lettersCode, right);
        QVERIFY(check.alsoCodes.isEmpty());
        const QString text = CodeCheckText::refusal(file, check);
        QVERIFY2(text.contains(CodeCheckText::codeName(right)), qPrintable(text));
        QVERIFY2(text.contains(check.lettersReading), qPrintable(text));
        QVERIFY(!check.lettersReading.isEmpty());
        check.takeLetters();
    }
    QCOMPARE(check.code, right);
    // Read as the user chose: the words as written, nothing garbled.
    buffer.seek(0);
    LineReader reader(&buffer, check.code);
    reader.setExactCode(true);
    QString all;
    for (QString line; reader.readLine(&line);)
        all += line + QLatin1Char('\n');
    QVERIFY2(all.contains(word), qPrintable(all.left(400)));
    QVERIFY(!all.contains(QChar(QChar::ReplacementCharacter)));
}

VORN_TEST_MAIN(TestCodeCheckText)
#include "tst_codechecktext.moc"
