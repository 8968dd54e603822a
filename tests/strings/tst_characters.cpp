/*
 * Checks the text helpers: copying and comparing zero-terminated arrays, splitting lists, building
 * file names, converting between byte encodings, closing direction marks and blanking characters
 * an output's reader cannot take. Most tests come as a pair, where a _data slot fills a table and
 * the slot of the same name runs once per row. Expected values are written out as literal bytes or
 * code points, so a change in behaviour shows as a changed row. The rows are independent of each
 * other, and the few tests without a table set up what they need themselves.
 */
#include "characters.h"
#include "testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// Terminated 16-bit array of a text.
static QVector<QChar> arr(const QString& s)
{
    QVector<QChar> v(s.begin(), s.end());
    // lstrcmpi and ljfindi get a bare pointer without a length, so this zero is the one thing that
    // tells them where the text ends.
    v.append(QChar(0));
    return v;
}

// Qt Test finds the table for a slot by its name plus "_data". Rename both together, or the test
// runs without its rows and its QFETCH calls find no data.
class TestCharacters : public QObject {
    Q_OBJECT
private slots:
    void copyIntoField();
    void compareCaseInsensitive_data();
    void compareCaseInsensitive();
    void findPattern_data();
    void findPattern();
    void kanjiLeadBytes();
    void splitLists_data();
    void splitLists();
    void fileNames_data();
    void fileNames();
    void relativeFileName();
    void codecNames();
    void encodeEachCode_data();
    void encodeEachCode();
    void codeZeroMarksEachCharacter_data();
    void codeZeroMarksEachCharacter();
    void decodeDetectsMark();
    void closeDirections_data();
    void closeDirections();
    void closeDirectionsAcrossBreaks();
    void blankedForReaders_data();
    void blankedForReaders();
    void eachReaderItsOwnRow_data();
    void eachReaderItsOwnRow();
};

void TestCharacters::copyIntoField()
{
    QChar key[26];
    const auto src = arr(QString(40, QLatin1Char('x')));
    // The count takes in the terminator: from 40 characters and a limit of 26, 25 are copied and
    // the zero fills the last place, so the result is 26 and the length 25.
    QCOMPARE(lstccpy(key, src.constData(), 26), 26);
    QCOMPARE(lstrlen(key), 25);

    const auto empty = arr(QString());
    // Filled beforehand so that the zero found afterwards must have come from the copy.
    key[0] = QLatin1Char('y');
    QCOMPARE(lstccpy(key, empty.constData(), 26), 1);
    QCOMPARE(key[0].unicode(), ushort(0));

    key[1] = QLatin1Char('y');
    // A limit of 1 has room for the terminator alone, so no character of the source arrives.
    QCOMPARE(lstccpy(key, src.constData(), 1), 1);
    QCOMPARE(key[0].unicode(), ushort(0));
    QCOMPARE(key[1], QLatin1Char('y')); // nothing written past the count
}

void TestCharacters::compareCaseInsensitive_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("result");
    // The result is compared exactly, so the function has to return -1, 0 or 1 and not just a
    // value of the right sign.
    QTest::newRow("case") << "abc" << "ABC" << 0;
    QTest::newRow("smaller") << "abc" << "abd" << -1;
    QTest::newRow("longer") << "abc" << "ab" << 1;
    QTest::newRow("shorter") << "ab" << "abc" << -1;
    // Kana have no case, so their code order decides: U+30A2 comes before U+30A4.
    QTest::newRow("kana") << QString(QChar(0x30a2)) << QString(QChar(0x30a4)) << -1;
}

void TestCharacters::compareCaseInsensitive()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, result);
    QCOMPARE(lstrcmpi(arr(a).constData(), arr(b).constData()), result);
}

void TestCharacters::findPattern_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    // Positions count from 1, which leaves 0 for "not found": "ab" starts at index 1 of "xab", so
    // the result is 2.
    QTest::newRow("inside") << "AB" << "xab" << 2;
    // One blank in the pattern matches a run of blanks in the text, but needs at least one, as the
    // next row shows.
    QTest::newRow("space run") << "A B" << "a   b" << 1;
    QTest::newRow("no space") << "AB" << "a b" << 0;
    // An empty pattern counts as not found rather than as a match at the start.
    QTest::newRow("empty pattern") << "" << "x" << 0;
    QTest::newRow("empty text") << "A" << "" << 0;
    QTest::newRow("prefix") << "J BIOL" << "j  biol chem" << 1;
}

void TestCharacters::findPattern()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(int, position);
    QCOMPARE(ljfindi(arr(pattern).constData(), arr(text).constData()), position);
}

void TestCharacters::kanjiLeadBytes()
{
    // The borders of the two lead byte ranges, 0x81 to 0x9f and 0xe0 to 0xfc. 0x181 has to pass
    // like 0x81, so bits above the low byte must not matter. The loop below takes the neighbours
    // just outside the ranges.
    for (int c : {0x81, 0x9f, 0xe0, 0xfc, 0x181})
        QVERIFY2(iskanji(c), qPrintable(QString::number(c, 16)));
    for (int c : {0x80, 0xa0, 0xdf, 0xfd, 0x41})
        QVERIFY2(!iskanji(c), qPrintable(QString::number(c, 16)));
    QCOMPARE(localLanguageCharacter(true), QLatin1Char('K'));
    QCOMPARE(localLanguageCharacter(false), QLatin1Char('E'));
}

void TestCharacters::splitLists_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("quotes");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<QStringList>("entries");
    // The quotes column holds the opening and the closing character, in that order. A separator
    // between them does not split, and keep decides whether the pair stays in the entry.
    QTest::newRow("quoted name") << "Smith, J; \"Doe; Jane\"; Roe" << ";" << "\"\"" << false
                                 << QStringList{"Smith, J", "Doe; Jane", "Roe"};
    QTest::newRow("quoted kept") << "Smith, J; \"Doe; Jane\"; Roe" << ";" << "\"\"" << true
                                 << QStringList{"Smith, J", "\"Doe; Jane\"", "Roe"};
    // An opening character without its partner protects nothing: it is dropped and the separators
    // after it split as usual.
    QTest::newRow("lone open") << "a; (b; c" << ";" << "()" << false
                               << QStringList{"a", "b", "c"};
    QTest::newRow("two quoted") << "\"a;b\";c;\"d;e\"" << ";" << "\"\"" << false
                                << QStringList{"a;b", "c", "d;e"};
    // Once the text holds a Japanese comma, that splits in place of the given separator, so the
    // plain comma in "B, C" stays part of the entry. The full-width comma in the next row does the
    // same.
    QTest::newRow("japanese comma wins")
        << QString("A%1B, C").arg(QChar(0x3001)) << "," << "\"\"" << false
        << QStringList{"A", "B, C"};
    QTest::newRow("full-width comma")
        << QString("A%1B;C").arg(QChar(0xff0c)) << ";" << "\"\"" << false
        << QStringList{"A", "B;C"};
    // Entries that are empty once trimmed are left out, so a caller never gets a blank name.
    QTest::newRow("blanks") << " , ,x" << "," << "\"\"" << false << QStringList{"x"};
    // The lone quote goes even with keep set, since keep concerns complete pairs.
    QTest::newRow("lone quote kept") << "a; \"b; c" << ";" << "\"\"" << true
                                     << QStringList{"a", "b", "c"};
    // A quoted part is an entry of its own even with no separator beside it: b "c"d gives three
    // entries. An empty pair gives none, even when quotes are kept.
    QTest::newRow("empty quotes kept") << "a;\"\";b \"c\"d" << ";" << "\"\"" << true
                                       << QStringList{"a", "b", "\"c\"", "d"};
    QTest::newRow("brackets kept") << "J Chem 12(3) (4)" << " " << "()" << true
                                   << QStringList{"J", "Chem", "12", "(3)", "(4)"};
    QTest::newRow("empty") << "" << "," << "\"\"" << false << QStringList{};
}

void TestCharacters::splitLists()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(QString, quotes);
    QFETCH(bool, keep);
    QFETCH(QStringList, entries);
    // Both quote characters are read by index, so each row's quotes text needs two characters and
    // its separator at least one.
    QCOMPARE(splitText(text, separator.at(0), quotes.at(0), quotes.at(1), keep), entries);
    // The same parts as views, each lying within the text.
    TextParts views;
    splitTextViews(text, separator.at(0), quotes.at(0), quotes.at(1), keep, &views);
    QStringList viewed;
    for (const QStringView part : views) {
        // Checked before toString() reads through the view, so a part pointing outside the text
        // fails here instead of reading foreign memory. The views own nothing and hold only while
        // text is alive and unchanged.
        QVERIFY(part.data() >= text.constData()
            && part.data() + part.size() <= text.constData() + text.size());
        viewed << part.toString();
    }
    QCOMPARE(viewed, entries);
}

void TestCharacters::fileNames_data()
{
    // Holds the result, not a name: the helpers run while the table is being built, and
    // fileNames() merely compares two strings.
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("result");
    // A slash is added only where the directory lacks one; with an empty directory none is added,
    // so the name stays relative.
    QTest::newRow("combine slash") << combineFileName("/a/", "b", ".log") << "/a/b.log";
    QTest::newRow("combine plain") << combineFileName("/a", "b", "") << "/a/b";
    QTest::newRow("combine empty") << combineFileName("", "b", ".log") << "b.log";
    QTest::newRow("make idx") << makeFileName("/x/y/data.ref", ".idx") << "/x/y/data.idx";
    // Just the last extension is replaced, so the inner point of "my.refs" survives. The
    // first-node helpers cut at the first point of the name instead, which turns "paper.v2.txt"
    // into "paper".
    QTest::newRow("set with points") << makeFileName("/d/my.refs.ref", ".ovf") << "/d/my.refs.ovf";
    QTest::newRow("first node") << makeFirstNodeFileName("/d/paper.v2.txt", ".log") << "/d/paper.log";
    QTest::newRow("node") << strippedNode("/d/my.refs.ref") << "my.refs";
    QTest::newRow("first") << strippedFirstNode("/d/my.refs.ref") << "my";
    QTest::newRow("name") << strippedName("/d/my.refs.ref") << "my.refs.ref";
    QTest::newRow("path") << strippedPath("/d/e/f.ref") << "/d/e";
    QTest::newRow("remove") << removeCommaPeriod("Smith, J. R.") << "Smith J R";
}

void TestCharacters::fileNames()
{
    QFETCH(QString, function);
    QFETCH(QString, result);
    QCOMPARE(function, result);
}

void TestCharacters::relativeFileName()
{
    // A name without a directory is taken from the current directory, so the result is absolute.
    QCOMPARE(makeFileName("data.ref", ".idx"), QDir::currentPath() + "/data.idx");
}

void TestCharacters::codecNames()
{
    // The order matters as much as the names: an entry's place is its code number, 0 to 6, as used
    // by the rows of encodeEachCode_data().
    QCOMPARE(getCodecNames(),
             (QStringList{"ASCII", "Shift-JIS", "UTF-8", "UTF-8 (with BOM)", "UTF-16",
                          "UTF-16 (with BOM)", "EUC-JP"}));
}

void TestCharacters::encodeEachCode_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    const QString ai = QString::fromUtf8("\xe6\x84\x9b"); // U+611B
    QTest::newRow("ascii") << 0 << "Ab" << QByteArray("Ab");
    QTest::newRow("sjis") << 1 << ai << QByteArray("\x88\xa4");
    QTest::newRow("utf8") << 2 << ai << QByteArray("\xe6\x84\x9b");
    QTest::newRow("utf8 bom") << 3 << ai << QByteArray("\xef\xbb\xbf\xe6\x84\x9b");
    // The length is given because the bytes contain a zero, at which a plain literal would be cut
    // off. UTF-16 is written low byte first.
    QTest::newRow("utf16") << 4 << "A" << QByteArray("A\0", 2);
    QTest::newRow("utf16 bom") << 5 << "A" << QByteArray("\xff\xfe\x41\x00", 4);
    QTest::newRow("eucjp") << 6 << ai << QByteArray("\xb0\xa6");
    // Accented Latin and Japanese side by side in every Unicode form.
    const QString mixed = QString::fromUtf8("\xc3\xa9t\xc3\xa9 \xe6\x84\x9b");
    QTest::newRow("mixed utf8") << 2 << mixed << QByteArray("\xc3\xa9t\xc3\xa9 \xe6\x84\x9b");
    // Twelve bytes: two for the mark and two for each of the five characters.
    QTest::newRow("mixed utf16 bom")
        << 5 << mixed << QByteArray("\xff\xfe\xe9\x00t\x00\xe9\x00 \x00\x1b\x61", 12);
    // A full-width and a half-width kana. Shift-JIS stores the half-width one in a single byte,
    // 0xb1, while EUC-JP in the next row puts 0x8e before it.
    QTest::newRow("kana sjis") << 1 << QString::fromUtf8("\xe3\x82\xa2\xef\xbd\xb1")
                               << QByteArray("\x83\x41\xb1");
    QTest::newRow("kana eucjp") << 6 << QString::fromUtf8("\xe3\x82\xa2\xef\xbd\xb1")
                                << QByteArray("\xa5\xa2\x8e\xb1");
}

void TestCharacters::codeZeroMarksEachCharacter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // The literal is broken before "b" because b is a hex digit and would be read as part of the
    // escape \x80.
    QTest::newRow("emoji") << QString::fromUtf8("a\xf0\x9f\x98\x80"
                                                "b")
                           << QByteArray("a?b");
    QTest::newRow("two emoji") << QString::fromUtf8("\xf0\x9f\x98\x80\xf0\x9f\x98\x81")
                               << QByteArray("??");
    // U+00E9 lies within U+00FF and keeps its own byte; the Japanese character and the emoji
    // become one mark each, though the emoji takes two QChars.
    QTest::newRow("Latin-1, Japanese, emoji")
        << QString::fromUtf8("\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80") << QByteArray("\xe9??");
    // A surrogate without its partner counts as a character by itself, so each half gets its own
    // mark.
    QTest::newRow("lone surrogates")
        << (QString(QChar(0xD83D)) + QLatin1Char('x') + QChar(0xDE00)) << QByteArray("?x?");
}

// One "?" per character beyond U+00FF, a character outside the 16-bit range included.
void TestCharacters::codeZeroMarksEachCharacter()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    // Three ways to the same bytes: by code number, by the codec for that code, and with no codec
    // at all, which has to act like code 0.
    QCOMPARE(encodeText(text, CodeAscii), bytes);
    QCOMPARE(encodeWithCodec(codecForCode(CodeAscii), text), bytes);
    QCOMPARE(encodeWithCodec(nullptr, text), bytes);
}

void TestCharacters::encodeEachCode()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(encodeText(text, code), bytes);
    // The way back must give the text alone, so for the codes with a mark the decoder has to take
    // the mark off again.
    QCOMPARE(decodeText(bytes, code), text);
}

void TestCharacters::decodeDetectsMark()
{
    // A mark selects its Unicode form whatever code was chosen.
    QCOMPARE(decodeText(QByteArray("\xef\xbb\xbf\xe6\x84\x9b"), CodeShiftJis),
             QString::fromUtf8("\xe6\x84\x9b"));
    QCOMPARE(decodeText(QByteArray("\xff\xfe\x41\x00", 4), CodeAscii), QString("A"));
    QTemporaryDir dir;
    const QString path = dir.filePath("t.txt");
    // These bytes carry no mark, so here the code passed in decides: read as Shift-JIS they give
    // U+611B.
    QVERIFY(TestSupport::writeAll(path, QByteArray("\x88\xa4")));
    QString text;
    QVERIFY(readTextFile(path, CodeShiftJis, &text));
    QCOMPARE(text, QString::fromUtf8("\xe6\x84\x9b"));
    QVERIFY(!readTextFile(dir.filePath("missing"), CodeUtf8, &text));
}

void TestCharacters::closeDirections_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("closed");
    QTest::newRow("none") << "Plain title"
                          << "Plain title";
    QTest::newRow("override") << "a\u202Eb"
                              << "a\u202Eb\u202C";
    QTest::newRow("isolate") << "a\u2067b"
                             << "a\u2067b\u2069";
    QTest::newRow("closed override") << "a\u202Eb\u202Cc"
                                     << "a\u202Eb\u202Cc";
    QTest::newRow("closed isolate") << "a\u2068b\u2069c"
                                    << "a\u2068b\u2069c";
    // The ends come in reverse order of the openings: U+202C for the inner override, U+2069 for
    // the isolate, U+202C for the outer embedding.
    QTest::newRow("nested") << "\u202B\u2066\u202Dx"
                            << "\u202B\u2066\u202Dx\u202C\u2069\u202C";
    // U+2069 ends its isolate together with the override still open inside it, so nothing is left
    // to append.
    QTest::newRow("isolate's end closes inside it") << "\u2067\u202Ex\u2069y"
                                                    << "\u2067\u202Ex\u2069y";
    // U+202C cannot reach an override opened outside the current isolate and so closes nothing.
    // Both the isolate and the override are still open and need their ends.
    QTest::newRow("override's end stops at an isolate") << "\u202E\u2067x\u202C"
                                                        << "\u202E\u2067x\u202C\u2069\u202C";
    // Ends with nothing to close are left as they are; they are neither removed nor counted
    // against later openings.
    QTest::newRow("stray ends") << "\u202Cx\u2069"
                                << "\u202Cx\u2069";
    // A paragraph separator ends whatever is open, so an end added after it would be a stray one.
    QTest::newRow("paragraph's end") << "\u202Ex\u2029y"
                                     << "\u202Ex\u2029y";
    QTest::newRow("after a paragraph's end") << "x\u2029\u202Ay"
                                             << "x\u2029\u202Ay\u202C";
    // 300 levels go well beyond the 125 that the Unicode bidirectional algorithm allows; each one
    // is still closed.
    QTest::newRow("many") << QString(300, QChar(0x202E))
                          << QString(300, QChar(0x202E)) + QString(300, QChar(0x202C));
}

// A field closes the directions it leaves open, innermost first, and nothing more.
void TestCharacters::closeDirections()
{
    QFETCH(QString, text);
    QFETCH(QString, closed);
    // The leading :: is needed because the test slot of the same name hides the free function
    // here.
    QCOMPARE(::closeDirections(text), closed);
    // Closing twice must add nothing, so text that has been through the function once may go
    // through again.
    QCOMPARE(::closeDirections(closed), closed);
}

// Where a break inside the text does not end the output's paragraph, what was opened
// before it is closed at the end as well; where it does, only what was opened after it.
void TestCharacters::closeDirectionsAcrossBreaks()
{
    for (const QChar brk : { QChar(0x2029), QChar(0x0085), QChar(0x001E), QChar(0x000A) }) {
        const QString text = QStringLiteral("\u202Ex") + brk + QStringLiteral("\u2067y");
        QCOMPARE(::closeDirections(text, false), text + QStringLiteral("\u2069\u202C"));
        QCOMPARE(::closeDirections(text, true), text + QStringLiteral("\u2069"));
        // Leaving out the flag means the same as true: the break has already ended the override,
        // and only the isolate after it needs closing.
        QCOMPARE(::closeDirections(text), text + QStringLiteral("\u2069"));
    }
}

// What the tools that read our outputs cannot take is blanked, one blank a character,
// and counted by kind; what they read stays.
void TestCharacters::blankedForReaders_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("blanked");
    QTest::addColumn<int>("controls");
    QTest::addColumn<int>("unpaired");
    QTest::addColumn<int>("noncharacters");
    QTest::newRow("plain") << QStringLiteral("Title") << QStringLiteral("Title") << 0 << 0 << 0;
    QTest::newRow("tab and line ends stay")
        << QStringLiteral("a\tb\nc\rd") << QStringLiteral("a\tb\nc\rd") << 0 << 0 << 0;
    // The literal is split after each hex escape, since a following b, c, d or e would be read as
    // another digit of it.
    QTest::newRow("C0") << QStringLiteral("a\x01" "b\x0B" "c\x0C" "d\x1F" "e")
                        << QStringLiteral("a b c d e") << 4 << 0 << 0;
    QTest::newRow("NUL") << QString(QChar(0)) + QStringLiteral("x") << QStringLiteral(" x") << 1
                         << 0 << 0;
    QTest::newRow("DEL and C1") << QStringLiteral("a\x7F\u0080\u0085\u009F" "b")
                                << QStringLiteral("a    b") << 4 << 0 << 0;
    QTest::newRow("no-break space stays")
        << QStringLiteral("a\u00A0b") << QStringLiteral("a\u00A0b") << 0 << 0 << 0;
    // Both separators are blanked yet belong to none of the three kinds, so the text changes while
    // the counts stay 0.
    QTest::newRow("line and paragraph separators")
        << QStringLiteral("a\u2028b\u2029c") << QStringLiteral("a b c") << 0 << 0 << 0;
    QTest::newRow("lone surrogates") << QString(QChar(0xD800)) + QStringLiteral("a")
            + QString(QChar(0xDC00))
                                     << QStringLiteral(" a ") << 0 << 2 << 0;
    QTest::newRow("a pair stays") << QString::fromUcs4(U"\U0001F600")
                                  << QString::fromUcs4(U"\U0001F600") << 0 << 0 << 0;
    // U+10FFFF is stored as two QChars but gets one blank, so the text can become shorter and
    // positions taken before the call may no longer fit.
    QTest::newRow("noncharacters") << QStringLiteral("a\uFDD0b\uFFFEc")
            + QString::fromUcs4(U"\U0010FFFF")
                                   << QStringLiteral("a b c ") << 0 << 0 << 3;
}

void TestCharacters::blankedForReaders()
{
    QFETCH(QString, text);
    QFETCH(QString, blanked);
    QFETCH(int, controls);
    QFETCH(int, unpaired);
    QFETCH(int, noncharacters);
    BlankedCharacters counted;
    // Starts at 1 so that a function which sets the count instead of adding to it is caught.
    counted.controls = 1;
    // The return value covers the controls of this call alone: not the 1 already counted, nor the
    // other two kinds.
    QCOMPARE(blankControls(text, &counted), controls);
    QCOMPARE(text, blanked);
    // Counts add to what was counted before, as over the items of one record.
    QCOMPARE(counted.controls, controls + 1);
    QCOMPARE(counted.unpaired, unpaired);
    QCOMPARE(counted.noncharacters, noncharacters);
    QString again = text;
    // The counter may be left out. A second pass finds nothing, since blanks are themselves
    // acceptable.
    QCOMPARE(blankControls(again), 0);
    QCOMPARE(again, text);
    BlankedCharacters none;
    QVERIFY(blankedNote(none).isEmpty());
    BlankedCharacters some;
    some.controls = controls;
    some.unpaired = unpaired;
    some.noncharacters = noncharacters;
    QCOMPARE(blankedNote(some).isEmpty(), !some.any());
}

void TestCharacters::eachReaderItsOwnRow_data()
{
    QTest::addColumn<int>("reader");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("named");
    const QString control = QStringLiteral("a\x01" "b");
    const QString half = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
    const QString format = QStringLiteral("a\u200Bb");
    const QString mark = QStringLiteral("a\u200Eb");
    const QString replacement = QStringLiteral("a\uFFFDb");
    const QString nonchar = QStringLiteral("a\uFFFFb");
    const QString pair = QString::fromUtf8("a𝔄b");
    // controls says whether the reader needs controls and noncharacters blanked; formats says the
    // same for zero-width and direction characters and U+FFFD. The expected text and the expected
    // note both follow from these two flags.
    const struct {
        const char* name;
        OutputReader reader;
        bool controls;
        bool formats;
    } rows[] = { { "plain list", OutputReader::PlainText, false, false },
        { "transfer text", OutputReader::TransferText, false, false },
        { "HTML", OutputReader::Html, true, false }, { "RTF", OutputReader::Rtf, true, false },
        { "TeX", OutputReader::TeX, true, true }, { "BibTeX", OutputReader::BibTeX, true, true },
        { "plug-in export", OutputReader::PluginExport, false, false } };
    // A kind added to the table without its row here fails.
    QCOMPARE(int(std::size(rows)), OutputReaderKinds);
    for (const auto& row : rows) {
        const int reader = int(row.reader);
        QTest::addRow("%s: control", row.name)
            << reader << control << (row.controls ? QStringLiteral("a b") : control) << row.controls;
        QTest::addRow("%s: noncharacter", row.name)
            << reader << nonchar << (row.controls ? QStringLiteral("a b") : nonchar) << row.controls;
        // No code holds half a pair: every reader gets a blank, named.
        QTest::addRow("%s: lone half", row.name) << reader << half << QStringLiteral("a b") << true;
        // Format characters have no width, so they are removed without leaving a blank, "ab",
        // while U+FFFD below stands for a visible character and becomes one, "a b". Both still
        // count as changes to be named.
        QTest::addRow("%s: zero-width space", row.name)
            << reader << format << (row.formats ? QStringLiteral("ab") : format) << row.formats;
        QTest::addRow("%s: direction mark", row.name)
            << reader << mark << (row.formats ? QStringLiteral("ab") : mark) << row.formats;
        QTest::addRow("%s: U+FFFD", row.name) << reader << replacement
            << (row.formats ? QStringLiteral("a b") : replacement) << row.formats;
        // The same two halves that fail alone are fine together, so no reader may touch them.
        QTest::addRow("%s: whole pair", row.name) << reader << pair << pair << false;
    }
}

// The one table of what each output's reader cannot take.
void TestCharacters::eachReaderItsOwnRow()
{
    QFETCH(int, reader);
    QFETCH(QString, text);
    QFETCH(QString, written);
    QFETCH(bool, named);
    BlankedCharacters counted;
    // blankForReader() changes text in place, so the comparison below sees what would be written.
    blankForReader(text, OutputReader(reader), &counted);
    QCOMPARE(text, written);
    QCOMPARE(counted.any(), named);
    QCOMPARE(blankedNote(counted).isEmpty(), !named);
}

VORN_TEST_GUILESS_MAIN(TestCharacters)
#include "tst_characters.moc"
