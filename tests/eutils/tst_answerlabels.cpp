/*
 * Feeds labelled byte sequences to Eutils::decodeAnswer and checks the three things it gives back:
 * the text, a note when the label was overruled, and a reason when the bytes are refused. A null
 * text and a filled reason go together. Larger bodies go through Eutils::unpackAnswer first and
 * then decodeAnswer, with a progress callback whose return value lets the reading go on or stops
 * it. The encoder and the sample text at the top serve both tests.
 */
#include "eutilsanswer.h"
#include "testsupport.h"

#include <QtTest>

namespace
{
// Writes each code point as four bytes, with an optional byte-order mark in the same order in
// front. U+00F6 becomes 00 00 00 F6 big-endian and F6 00 00 00 little-endian.
QByteArray answerLabelsUtf32(const QString& text, bool bigEndian, bool mark)
{
    QByteArray out;
    const auto put = [&out, bigEndian](char32_t u) {
        for (int k = 0; k < 4; ++k)
            out += char((u >> (bigEndian ? 8 * (3 - k) : 8 * k)) & 0xFF);
    };
    if (mark)
        put(0xFEFF);
    // toUcs4 joins surrogate pairs, so the last character of the sample is one unit of four bytes
    // and not two.
    for (char32_t u : text.toUcs4())
        put(u);
    return out;
}

// Holds two-byte letters and one character past U+FFFF, which needs four bytes in UTF-8 and a
// surrogate pair in a QString. The literal is split before "e" because e is a hex digit and would
// be read into \x9F. In UTF-8 the sample takes 35 bytes, an odd number that some rows below depend
// on.
const QString answerLabelsRead = QString::fromUtf8("TI  - Gr\xC3\xB6\xC3\x9F"
                                                   "e of M\xC3\xBCller cells \xF0\x9F\x94\xAC");
} // namespace

// What an answer's label says against what its bytes are: read by what is sure (a
// byte-order mark, UTF-8 read whole) with a note, or refused with why; UTF-32 by its
// units, no zero byte dropped; a long reading that can be stopped.
class TestAnswerLabels : public QObject
{
    Q_OBJECT

private slots:
    void labelsAndBytes_data();
    void labelsAndBytes();
    void stoppedReadings_data();
    void stoppedReadings();
};

void TestAnswerLabels::labelsAndBytes_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text"); // null: refused
    QTest::addColumn<QString>("note"); // a part of the note; empty: none
    QTest::addColumn<QString>("problem"); // a part of the reason; empty: none
    const QByteArray utf8 = answerLabelsRead.toUtf8();
    for (const char* label :
        { "Shift_JIS", "ISO-8859-1", "windows-1252", "US-ASCII", "EUC-JP", "x-unknown" }) {
        const QString name = QString::fromLatin1(label).toLower();
        QTest::addRow("UTF-8 labelled %s", label)
            << QByteArray("text/plain; charset=") + label << utf8 << answerLabelsRead
            << (name == QLatin1String("x-unknown")
                       ? QStringLiteral(
                           "not known (x-unknown), but every byte of it reads as UTF-8")
                       : QStringLiteral("names the character code %1, but every byte of it reads "
                                        "as UTF-8, which holds characters %1 would read as "
                                        "others: it was read as UTF-8.")
                             .arg(name))
            << QString();
    }
    // UTF-8 under a UTF-16 label, even in length so that it decodes as UTF-16 units: the
    // bytes hold no zero byte, so they are no UTF-16 text of the service's; read as UTF-8.
    for (const char* label : { "UTF-16", "UTF-16BE", "UTF-16LE", "UCS-2" }) {
        // The plain sample's 35 bytes cannot be whole UTF-16 units; the full stop makes 36, which
        // can. Both must end as UTF-8.
        for (const QString& text : { answerLabelsRead + QLatin1Char('.'), answerLabelsRead }) {
            QTest::addRow(
                "UTF-8 labelled %s, %s length", label, text.toUtf8().size() % 2 ? "odd" : "even")
                << QByteArray("text/plain; charset=") + label << text.toUtf8() << text
                << QStringLiteral("names the character code %1, but its bytes are UTF-8, not %1")
                       .arg(QString::fromLatin1(label).toLower())
                << QString();
        }
    }
    QTest::newRow("UTF-8 with its mark, labelled UTF-16")
        << QByteArray("text/plain; charset=UTF-16") << "\xEF\xBB\xBF" + utf8 << answerLabelsRead
        << "but its bytes are UTF-8, not utf-16" << QString();
    // Bytes are counted from 1 in the messages: T, I, two blanks, hyphen, blank and M are seven,
    // so FC is byte 8.
    QTest::newRow("ISO 8859-1 labelled UTF-16")
        << QByteArray("text/plain; charset=UTF-16") << QByteArray("TI  - M\xFCller cells")
        << QString() << QString()
        << "names the character code utf-16, but its bytes are neither utf-16 (they hold no "
           "zero byte, which utf-16 text of line ends and Latin letters has) nor UTF-8 (byte 8 "
           "is no character of it)";
    // The length is given because the array would otherwise end at its first zero byte. Eleven
    // characters of two bytes make 22.
    QTest::newRow("UTF-16BE without a mark, labelled UTF-16BE")
        << QByteArray("text/plain; charset=UTF-16BE")
        << QByteArray("\0T\0I\0 \0 \0-\0 \0G\0r\0\xF6\0\xDF\0e", 22)
        << QStringLiteral("TI  - Gr\u00f6\u00dfe") << QString() << QString();
    // A stray zero byte in UTF-8 does not make it UTF-16: read as UTF-16 it has no line
    // end, read as UTF-8 it has.
    {
        // The text before the zero, "PMID- 1" and a line end, is 8 bytes, so the zero goes in at
        // the start of the second line. The whole is then 51 bytes, and a line end is added to
        // make it 52, whole UTF-16 units. Those last two bytes pair up as 0A0A, which is no line
        // end in UTF-16.
        QByteArray withZero = "PMID- 1\nTI  - " + utf8 + '\n';
        withZero.insert(8, '\0');
        if (withZero.size() % 2)
            withZero += '\n';
        for (const char* label : { "UTF-16", "UTF-16BE", "UTF-16LE" }) {
            QTest::addRow("UTF-8 with a zero byte, labelled %s", label)
                << QByteArray("text/plain; charset=") + label << withZero
                << QString::fromUtf8(QByteArray(withZero).replace('\0', QByteArray()))
                << QStringLiteral("names the character code %1, but its bytes are UTF-8, not %1 "
                                  "(read as %1 they hold no line end and no tag")
                       .arg(QString::fromLatin1(label).toLower())
                << QString();
        }
        // UTF-16 of one line, which also reads whole as UTF-8, stays UTF-16.
        const QString line = QStringLiteral("PMID- 1");
        QByteArray be;
        for (const QChar c : line)
            be += QByteArray(1, '\0') + char(c.unicode());
        // Zero is a valid byte in UTF-8, so these 14 bytes read whole in both codes. The label is
        // kept, and no note is due.
        QTest::newRow("UTF-16BE of one line without a line end")
            << QByteArray("text/plain; charset=UTF-16BE") << be << line << QString() << QString();
    }
    QTest::newRow("UTF-8, labelled UTF-8") << QByteArray("text/plain; charset=UTF-8") << utf8
                                           << answerLabelsRead << QString() << QString();
    QTest::newRow("ASCII labelled Shift_JIS")
        << QByteArray("text/plain; charset=Shift_JIS") << QByteArray("TI  - plain") << "TI  - plain"
        << QString() << QString();
    // UTF-32 by its units, in the order its mark, its label or its bytes give.
    QTest::newRow("UTF-32, little-endian mark") << QByteArray("text/plain; charset=UTF-32")
                                                << answerLabelsUtf32(answerLabelsRead, false, true)
                                                << answerLabelsRead << QString() << QString();
    QTest::newRow("UTF-32, big-endian mark") << QByteArray("text/plain; charset=utf-32")
                                             << answerLabelsUtf32(answerLabelsRead, true, true)
                                             << answerLabelsRead << QString() << QString();
    QTest::newRow("UTF-32 without a mark, big-endian")
        << QByteArray("text/plain; charset=UTF-32")
        << answerLabelsUtf32(answerLabelsRead, true, false) << answerLabelsRead << QString()
        << QString();
    QTest::newRow("UTF-32 without a mark, little-endian")
        << QByteArray("text/plain; charset=UTF-32")
        << answerLabelsUtf32(answerLabelsRead, false, false) << answerLabelsRead << QString()
        << QString();
    QTest::newRow("UTF-32BE, its mark") << QByteArray("text/plain; charset=UTF-32BE")
                                        << answerLabelsUtf32(answerLabelsRead, true, true)
                                        << answerLabelsRead << QString() << QString();
    // The label fixes the order here. The mark 00 00 FE FF read little-endian is FFFE0000, far
    // past U+10FFFF, so the very first unit is refused.
    QTest::newRow("UTF-32LE, a big-endian mark")
        << QByteArray("text/plain; charset=UTF-32LE")
        << answerLabelsUtf32(answerLabelsRead, true, true) << QString() << QString()
        << "byte 1 is no character";
    // Big-endian 00 11 00 00 is 110000, the first value past the last code point. The mark and the
    // 29 characters of the sample fill 120 bytes, so the bad unit begins at byte 121.
    QTest::newRow("UTF-32, a unit past U+10FFFF")
        << QByteArray("text/plain; charset=UTF-32")
        << answerLabelsUtf32(answerLabelsRead, true, true) + QByteArray("\x00\x11\x00\x00", 4)
        << QString() << QString()
        << QStringLiteral("byte %1 is no character")
               .arg(answerLabelsUtf32(answerLabelsRead, true, true).size() + 1);
    // One byte short of 120 leaves a last unit of three bytes, which must be refused and not
    // filled up or dropped.
    QTest::newRow("UTF-32, a last unit cut")
        << QByteArray("text/plain; charset=UTF-32")
        << answerLabelsUtf32(answerLabelsRead, false, true).chopped(1) << QString() << QString()
        << "is no character";
    // A mark under another label decides, and is said.
    QTest::newRow("UTF-32 mark, labelled UTF-8")
        << QByteArray("text/plain; charset=UTF-8")
        << answerLabelsUtf32(answerLabelsRead, false, true) << answerLabelsRead
        << "names the character code utf-8, but it begins with a byte-order mark of UTF-32 "
           "(little-endian): it was read as UTF-32 (little-endian)."
        << QString();
    QTest::newRow("UTF-32 mark, labelled UTF-16")
        << QByteArray("text/plain; charset=UTF-16")
        << answerLabelsUtf32(answerLabelsRead, false, true) << answerLabelsRead
        << "names the character code utf-16, but it begins with a byte-order "
           "mark of UTF-32 (little-endian)"
        << QString();
    QTest::newRow("UTF-32 mark, no label")
        << QByteArray("text/plain") << answerLabelsUtf32(answerLabelsRead, true, true)
        << answerLabelsRead << QString() << QString();
    QTest::newRow("UTF-8 mark, labelled ISO-8859-1")
        << QByteArray("text/plain; charset=ISO-8859-1") << "\xEF\xBB\xBF" + utf8 << answerLabelsRead
        << "begins with a byte-order mark of UTF-8" << QString();
    // The mark's three bytes are counted too: 3 and the seven of "TI  - M" put FC at byte 11. The
    // label could read that byte, but the mark outranks it and the answer is refused.
    QTest::newRow("UTF-8 mark, broken after it, labelled ISO-8859-1")
        << QByteArray("text/plain; charset=ISO-8859-1") << QByteArray("\xEF\xBB\xBFTI  - M\xFCller")
        << QString() << QString()
        << "begins with a byte-order mark of UTF-8, but byte 11 is no character of it";
    // What only seems to be another code is refused with why, no zero byte dropped.
    QTest::newRow("UTF-32 without a mark, no label")
        << QByteArray() << answerLabelsUtf32(answerLabelsRead, false, false) << QString()
        << QString() << "seem to be UTF-32 without a byte-order mark (every fourth byte";
    QTest::newRow("UTF-16 without a mark, labelled ISO-8859-1")
        << QByteArray("text/plain; charset=ISO-8859-1")
        << QByteArray("T\0I\0 \0 \0-\0 \0G\0r\0\xF6\0\xDF\0"
                      "e\0",
               22)
        << QString() << QString()
        << "names the character code iso-8859-1, but its bytes seem to be UTF-16 without a "
           "byte-order mark";
    // EF and F4 start longer UTF-8 sequences but are followed by plain letters, so the whole is
    // not UTF-8, while reading it as the label says would spoil the letters that are. Neither
    // reading is right, so it is refused.
    QByteArray broken = utf8;
    broken += " na\xEFve r\xF4le";
    QTest::newRow("UTF-8 letters, two Latin-1 bytes, labelled ISO-8859-1")
        << QByteArray("text/plain; charset=ISO-8859-1") << broken << QString() << QString()
        << "most of its accented letters are UTF-8, which iso-8859-1 reads as two characters "
           "each";
}

void TestAnswerLabels::labelsAndBytes()
{
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, note);
    QFETCH(QString, problem);
    QString why;
    QString said;
    const QString decoded = Eutils::decodeAnswer(bytes, type, &why, &said);
    QCOMPARE(decoded, text);
    // QCOMPARE takes a null and an empty string as equal, so this line is the one that ties a
    // refusal to a reason: null text exactly when why is filled.
    QCOMPARE(decoded.isNull(), !why.isEmpty());
    if (note.isEmpty())
        QVERIFY2(said.isEmpty(), qPrintable(said));
    else
        QVERIFY2(said.contains(note), qPrintable(said));
    if (problem.isEmpty())
        QVERIFY2(why.isEmpty(), qPrintable(why));
    else
        QVERIFY2(why.contains(problem), qPrintable(why));
    QVERIFY(!decoded.contains(QChar(QChar::ReplacementCharacter)));
}

void TestAnswerLabels::stoppedReadings_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("packing");
    QTest::newRow("UTF-8") << QByteArray("text/plain; charset=UTF-8") << QByteArray();
    QTest::newRow("UTF-8 labelled Shift_JIS")
        << QByteArray("text/plain; charset=Shift_JIS") << QByteArray();
    QTest::newRow("UTF-32") << QByteArray("text/plain; charset=UTF-32") << QByteArray();
    QTest::newRow("deflate") << QByteArray("text/plain; charset=UTF-8") << QByteArray("deflate");
}

// A reading stopped through its progress gives nothing and says so; one let run gives the
// text, its progress told a few times with the whole size.
void TestAnswerLabels::stoppedReadings()
{
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, packing);
    QByteArray text;
    // At 36 bytes a line this stops after 87382 lines, at 3145752 bytes, large enough for the
    // progress to be told several times.
    while (text.size() < 3 * 1024 * 1024)
        text += answerLabelsRead.toUtf8() + '\n';
    QByteArray body
        = type.contains("UTF-32") ? answerLabelsUtf32(QString::fromUtf8(text), true, true) : text;
    // qCompress puts the unpacked size in four bytes before the zlib stream; they are cut off,
    // since a deflate body has the stream only.
    if (!packing.isEmpty())
        body = qCompress(body, 9).mid(4);
    int calls = 0;
    qint64 lastTotal = 0;
    // Lets the reading go on as long as done stays within total. A done past the total would stop
    // it and fail the checks below.
    const Eutils::Progress count = [&](qint64 done, qint64 total) {
        ++calls;
        lastTotal = total;
        return done <= total;
    };
    QString why;
    const QByteArray unpacked = Eutils::unpackAnswer(body, packing, &why, count);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QString note;
    const QString whole = Eutils::decodeAnswer(unpacked, type, &why, &note, count);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QCOMPARE(whole, QString::fromUtf8(text));
    // Both calls above share the counter, so unpacking and decoding are counted together.
    QVERIFY(calls >= 4);
    QVERIFY(lastTotal > 0);
    const Eutils::Progress stop = [](qint64, qint64) { return false; };
    if (!packing.isEmpty()) {
        QString stopped;
        // Null and not merely empty, so a stopped reading cannot be taken for an empty answer.
        QVERIFY(Eutils::unpackAnswer(body, packing, &stopped, stop).isNull());
        QVERIFY2(stopped.contains(QStringLiteral("cancelled")), qPrintable(stopped));
    }
    QString stopped;
    QVERIFY(Eutils::decodeAnswer(unpacked, type, &stopped, nullptr, stop).isNull());
    QVERIFY2(stopped.contains(QStringLiteral("cancelled")), qPrintable(stopped));
}

VORN_TEST_MAIN(TestAnswerLabels)
#include "tst_answerlabels.moc"
