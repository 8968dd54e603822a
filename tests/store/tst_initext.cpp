/*
 * Holds IniText to QSettings as the reference: the same values or the same bytes go to both, and
 * their outputs, keys and values must agree. Tables of chosen cases drive the tests through the
 * paired _data slots, and two tests with fixed seeds add random values and random file bytes.
 * QSettings works on real files in a temporary folder, while IniText parses and produces bytes in
 * memory, so a test writes or reads a file to bring the two together. The remaining tests cover
 * what IniText is asked for by itself: keeping untouched text, counting unread lines, refusing
 * huge claimed sizes and removing keys.
 */
#include "initext.h"
#include "testsupport.h"

#include <QColor>
#include <QDataStream>
#include <QFont>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// The settings file's ini form against QSettings itself: what one writes the other reads
// as the same values, and a file written by either comes out of the other byte for byte.
class tst_IniText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void writesAsQSettings_data();
    void writesAsQSettings();
    void readsAsQSettings_data();
    void readsAsQSettings();
    void randomValuesAsQSettings();
    void randomBytesReadAsQSettings();
    void untouchedValuesKeepTheirText();
    void textsKeepEveryCharacter_data();
    void textsKeepEveryCharacter();
    void hugeClaimsReadNothing_data();
    void hugeClaimsReadNothing();
    void unreadLines_data();
    void unreadLines();
    void generalSectionKeepsItsCase();
    void removeTakesKeysBelow();

private:
    // A fresh path each time: QSettings keeps what it read of a path.
    QString freshPath();
    QByteArray writtenByQt(const QVariantMap& values);
    QTemporaryDir folder;
    // Number of paths handed out so far; freshPath raises it before use, so the first is f1.ini.
    int files = 0;
};

namespace
{
// Two values as the same stored value: the same type and the same stream form.
bool sameValue(const QVariant& a, const QVariant& b)
{
    // The type is compared before the content, so a text "1" never passes for the number 1. Past
    // this check both are valid or both invalid, which is why asking only a about validity is
    // enough.
    if (a.metaType() != b.metaType())
        return false;
    if (!a.isValid())
        return true;
    // A variant's stream form holds the type of each nested entry too, so a list with the number 1
    // and a list with the text "1" give different bytes.
    QByteArray x;
    QByteArray y;
    {
        QDataStream s(&x, QIODevice::WriteOnly);
        s << a;
    }
    {
        QDataStream s(&y, QIODevice::WriteOnly);
        s << b;
    }
    return x == y;
}

// The keys QSettings read from its file that a lookup can reach, sorted: it also lists keys
// no lookup reaches ("s/" for a line "=x"), and those are not read.
QStringList reachableKeys(const QSettings& qt)
{
    QStringList keys;
    for (const QString& key : qt.allKeys()) {
        // A key must come through normalKey unchanged, or a lookup would search under another
        // name. U+FFFD stands for bytes that were no UTF-8; IniText counts such a line as unread
        // instead of giving it a key.
        if (!key.isEmpty() && IniText::normalKey(key) == key && !key.contains(QChar(0xFFFD)))
            keys << key;
    }
    keys.sort();
    return keys;
}

// Sorted like reachableKeys, so comparing the two says nothing about order. Tests that care about
// the order IniText lists keys in call keys() directly.
QStringList sortedKeys(const IniText& ini)
{
    QStringList keys = ini.keys();
    keys.sort();
    return keys;
}

// Text for failure messages. An invalid variant has no type name, and toString() of a list of
// several texts is empty, so such a list is joined: x and y show as "QStringList:x|y".
QString show(const QVariant& v)
{
    return QString::fromLatin1(v.typeName() ? v.typeName() : "invalid") + QLatin1Char(':')
        + (v.typeId() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char('|'))
                                                : v.toString());
}
} // namespace

void tst_IniText::initTestCase()
{
    // A failure here makes Qt Test skip the other tests, which all would lack a folder for their
    // files.
    QVERIFY(folder.isValid());
}

QString tst_IniText::freshPath()
{
    return folder.filePath(QStringLiteral("f%1.ini").arg(++files));
}

// Gives the bytes QSettings writes for the values, set in the map's key order. Callers set the
// same values on IniText in that same order.
QByteArray tst_IniText::writtenByQt(const QVariantMap& values)
{
    const QString path = freshPath();
    {
        // The inner block matters: QSettings writes its pending values at the latest when
        // destroyed, so the file is read only after that.
        QSettings qt(path, QSettings::IniFormat);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            qt.setValue(it.key(), it.value());
    }
    return TestSupport::readAll(path);
}

void tst_IniText::writesAsQSettings_data()
{
    QTest::addColumn<QVariantMap>("values");
    // NUL is followed by "1" and U+0001 by "f", both hex digits. Written plainly after a numeric
    // escape they would be read as part of it; "sec/hexnext" asks the same, where \x1 and then b
    // would become \x1b.
    QString control = QStringLiteral("a\tb\nc\rd") + QChar(0) + QStringLiteral("1") + QChar(1)
        + QStringLiteral("f") + QChar(0x7f);
    QTest::newRow("texts") << QVariantMap { { "sec/plain", "hello world" }, { "sec/lead", " lead" },
        { "sec/trail", "trail " }, { "sec/comma", "a,b" }, { "sec/semi", "a;b" },
        { "sec/eq", "a=b" }, { "sec/quote", "a\"b" }, { "sec/bs", "a\\b" }, { "sec/empty", "" },
        { "sec/space", " " }, { "sec/at", "@foo" }, { "sec/control", control },
        { "sec/hexnext", QString("a") + QChar(1) + "b" },
        { "sec/unicode", QString::fromUtf8("h\u00e9llo \u65e5\u672c \U0001F600") } };
    // Covers the borders between a list, a single text and nothing: QSettings writes a text list
    // of one entry as a plain text, and an empty list as @Invalid().
    QTest::newRow("lists") << QVariantMap { { "l/many", QStringList { "x", "y z", " w", "@a" } },
        { "l/one", QStringList { "x" } }, { "l/none", QStringList {} },
        { "l/oneEmpty", QStringList { "" } }, { "l/mixed", QVariantList { 1, "a", true } },
        { "l/commas", QStringList { "a,b", "c;d" } } };
    // The large values pass the limits of a 32-bit int: 1 shifted by 40 is 1099511627776, and
    // 4000000000 is above 2147483647.
    QTest::newRow("numbers and flags") << QVariantMap { { "n/int", 42 }, { "n/neg", -7 },
        { "n/big", qint64(1) << 40 }, { "n/flag", true }, { "n/off", false }, { "n/dbl", 0.1 },
        { "n/huge", 1e20 }, { "n/flt", 1.5f }, { "n/uint", 4000000000u } };
    // The byte arrays are given their lengths because they hold a NUL: without the 5, "ab\0c\xff"
    // would end after "ab".
    QTest::newRow("shapes and bytes") << QVariantMap { { "s/point", QPoint(3, -4) },
        { "s/size", QSize(5, 6) }, { "s/rect", QRect(1, 2, 3, 4) }, { "s/pointf", QPointF(3.5, 4) },
        { "s/bytes", QByteArray("ab\0c\xff", 5) }, { "s/invalid", QVariant() },
        { "s/date", QDate(2020, 1, 2) },
        { "s/map",
            QVariantMap { { "a", 1 }, { "b", QStringList { "x", "y" } },
                { "c", QVariantList { 1.5f, QDate(2021, 3, 4), QVariantMap { { "d", "e" } } } } } },
        { "s/hash", QVariantHash { { "k", QPointF(1.5, 2) }, { "l", QByteArray("\0z", 2) } } },
        { "s/when", QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC) } };
    QTest::newRow("fonts and colours") << QVariantMap { { "display/commonFont",
                                                            QFont("Arial", 14) },
        { "display/colorForNumber", QColor(255, 0, 128) }, { "display/pos", QPoint(100, 100) } };
    const QDateTime when(QDate(2021, 5, 6), QTime(7, 8, 9), Qt::UTC);
    // Lists of one entry stand beside longer ones because QSettings writes a variant list of
    // exactly one entry as a single @Variant value, not as entries separated by commas.
    QTest::newRow("lists and maps of colours, fonts and times") << QVariantMap {
        { "c/oneColour", QVariantList { QColor(1, 2, 3) } },
        { "c/oneFont", QVariantList { QFont("Arial", 14) } },
        { "c/oneTime", QVariantList { when } },
        { "c/fonts", QVariantList { QFont("Arial", 14), QFont(QString::fromUtf8("\u660e\u671d"), 9) } },
        { "c/mixed", QVariantList { QColor(Qt::red), when, 5, QStringLiteral("x"), QFont("Arial", 8) } },
        { "c/map", QVariantMap { { "a", QColor(4, 5, 6) }, { "b", when }, { "c", QFont("Arial", 12) },
                       { "d", QVariantList { QColor(7, 8, 9) } } } },
        { "c/hash", QVariantHash { { "k", QColor(Qt::blue) } } } };
    // "a" has no section, while "General/x" has one named like the heading QSettings uses for keys
    // without a section. "a-x/c" sorts before "a/b" as a whole key, since "-" comes before "/",
    // yet section "a" sorts before "a-x"; both writers must settle on one order. "abc" and "ABC"
    // must stay apart.
    QTest::newRow("section and key names") << QVariantMap { { "a", 1 }, { "General/x", "g" },
        { "K e/y%", "v" }, { QString::fromUtf8("\u65e5/\u672c"), "v" }, { "Zed/a", 1 },
        { "abc/a", 1 }, { "ABC/a", 1 }, { "sec/B", 1 }, { "sec/a", 1 }, { "sec/sub/key", "v" },
        { "a-x/c", 1 }, { "a/b", 2 }, { "x.y_z/q", 3 } };
    // Only the part before the first slash becomes the section; the later slashes of a key are
    // written as backslashes.
    QTest::newRow("format keys") << QVariantMap { { "listFormat/author1/etal", "et al" },
        { "listFormat/standard/formatCommand", QStringList { "A: T. S,Y<br>", "", "" } },
        { "import/plugin/risimport", 5 }, { "system/platform", "nonwin" } };
}

void tst_IniText::writesAsQSettings()
{
    QFETCH(QVariantMap, values);
    IniText ours;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        ours.setValue(it.key(), it.value());
    const QByteArray qt = writtenByQt(values);
    QCOMPARE(ours.toBytes(), qt);
    // And each reads the other's as the values given.
    const IniText read = IniText::parse(qt);
    // This object only lends its path. It sets no value, so it writes nothing over the bytes put
    // there, and the reading is left to a second QSettings made once the file is filled.
    QSettings back(freshPath(), QSettings::IniFormat);
    QVERIFY(TestSupport::writeAll(back.fileName(), ours.toBytes()));
    QSettings again(back.fileName(), QSettings::IniFormat);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // The two readers are compared with each other, not with the value given, because the ini
        // form drops some types: 42 comes back as the text "42".
        QVERIFY2(sameValue(read.value(it.key()), again.value(it.key())),
            qPrintable(it.key() + ": " + show(read.value(it.key())) + " / "
                + show(again.value(it.key()))));
    }
    QVERIFY(read.unreadLines().isEmpty());
}

void tst_IniText::readsAsQSettings_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("plain") << QByteArray(
        "[system]\nplatform=nonwin\n[files]\nrecentFiles=/a, /b\n");
    QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf[system]\nplatform=nonwin\n");
    QTest::newRow("hash line") << QByteArray("[zeta]\nb=2\n# my note\n[alpha]\nc=3\n");
    QTest::newRow("conflict markers")
        << QByteArray("[s]\na=1\n<<<<<<< HEAD\nb=2\n=======\nb=3\n>>>>>>> other\n");
    // Beyond comments this row has spaces around a key and its value, a backslash that carries a
    // value over the line end, and a quoted value with a line break inside.
    QTest::newRow("comments and quotes") << QByteArray(
        "[s]\na=1 ;comment\nb=\"x;y\" ; c\n;full\n  c = 5  \nd=a\\\n  b\ne=\"multi\nline\"\n");
    QTest::newRow("missing bracket") << QByteArray("[system\nplatform=nonwin\n");
    QTest::newRow("CRLF") << QByteArray("[s]\r\na=1\r\nb=x, y\r\n");
    // QByteArrayLiteral takes its length from the literal; a QByteArray made from a plain C string
    // would end at the NUL.
    QTest::newRow("NUL byte") << QByteArrayLiteral("[s]\na=1\nb=\0x\nc=3\n");
    QTest::newRow("stray bytes") << QByteArray("[s]\na=1\nb\xff\xfe=2\n\x01\x02garbage\nc=\xff\n");
    // QSettings takes [general], in whatever case, for keys without a section, while the percent
    // form names a real one. Section s is opened twice and gives a twice, so merging and repeated
    // keys are compared as well.
    QTest::newRow("general sections")
        << QByteArray("[general]\na=1\n[%general]\nb=2\n[General]\nc=3\nd\\e=4\n[s]\nk\\l\\m=5\n"
                      "[s]\nn=6\na=7\n[s]\na=8\n");
    // Numeric escapes run on as far as digits follow: \x4a2b is one character, and octal \101 is
    // 64 + 1 = 65, the letter A. "badrect" has two numbers where a rectangle needs four, so both
    // readers must treat the misfit alike.
    QTest::newRow("escapes") << QByteArray(
        "[e]\nhex=a\\x41\\x4a2b\noct=\\101\\0\nknown=\\a\\b\\f\\n\\r\\t\\v\\\"\\?\\'\\\\\n"
        "unknown=\\q\\\nend\nx=\\x\nquoted=\"  spaced  \", \" b\"\nat=@@x\n"
        "bytes=@ByteArray(ab)\ninv=@Invalid()\nstr=@String(a\\0b)\nrect=@Rect(1 2 3 4)\n"
        "size=@Size(5 6)\npoint=@Point(7 8)\nbadrect=@Rect(1 2)\nlist=@a, @@b\n");
    // %20 stands for a space and %U65E5 for one character by its code; "%zz", "%U12" and a lone
    // "%" are incomplete forms on which both must still agree.
    QTest::newRow("keys") << QByteArray(
        "[K%20e]\ny%25=v\n%U65E5=w\n[a/b]\nc=1\n[x]\n%zz=2\n%U12=3\n%=4\nsp ace = 5\n");
    QTest::newRow("no sections") << QByteArray("a=1\nb=2\n");
    QTest::newRow("empty") << QByteArray();
}

void tst_IniText::readsAsQSettings()
{
    QFETCH(QByteArray, text);
    const QString path = freshPath();
    // The file has to be complete before the QSettings below is made, since that reads it on
    // construction.
    QVERIFY(TestSupport::writeAll(path, text));
    const QSettings qt(path, QSettings::IniFormat);
    const IniText ours = IniText::parse(text);
    const QStringList qtKeys = reachableKeys(qt);
    QCOMPARE(sortedKeys(ours), qtKeys);
    for (const QString& key : qtKeys) {
        QVERIFY2(sameValue(ours.value(key), qt.value(key)),
            qPrintable(key + ": " + show(ours.value(key)) + " / " + show(qt.value(key))));
    }
    // IniText's error is the wider one: it is also set for lines it had to leave unread, such as a
    // hand-written comment, even when QSettings reports no error.
    QCOMPARE(
        ours.formatError(), qt.status() == QSettings::FormatError || !ours.unreadLines().isEmpty());
}

void tst_IniText::randomValuesAsQSettings()
{
    // A fixed seed gives the same rounds in every run, so a failure can be repeated.
    QRandomGenerator random(129);
    const QString alphabet = QString::fromUtf8("aB9_-./ %\\\"=;,@#[]\t\n\u00e9\u65e5");
    auto text = [&](int most) {
        QString s;
        // bounded() leaves out its upper end, so most + 1 allows lengths from 0 to most.
        const int length = int(random.bounded(most + 1));
        for (int i = 0; i < length; ++i)
            s += alphabet.at(int(random.bounded(alphabet.size())));
        // About one text in eight gets one more character from nearly the whole range below the
        // surrogates, which start at 0xD800. NUL is left out, and text(6) can thus hold seven
        // characters.
        if (random.bounded(8) == 0)
            s += QChar(char16_t(random.bounded(1, 0xD7FF)));
        return s;
    };
    for (int round = 0; round < 150; ++round) {
        QVariantMap values;
        const int count = 1 + int(random.bounded(8));
        for (int i = 0; i < count; ++i) {
            QString key = text(6) + QLatin1Char('/') + text(6);
            // Both halves may be empty or hold slashes, so the key is normalised first, as a
            // lookup would need it; if nothing remains of it, this entry is skipped.
            key = IniText::normalKey(key);
            if (key.isEmpty())
                continue;
            QVariant value;
            switch (random.bounded(6)) {
            case 0:
                value = text(12);
                break;
            case 1:
                value = QStringList { text(5), text(5), text(3) };
                break;
            case 2:
                value = int(random.generate());
                break;
            case 3:
                value = random.bounded(2) == 1;
                break;
            case 4:
                value = QByteArray::fromStdString(text(6).toStdString());
                break;
            default:
                value = QStringList { text(4) };
            }
            values.insert(key, value);
        }
        // QSettings takes "\" in a key for "/" on the way back: such keys are left out.
        bool usable = true;
        // One such key drops the whole round, not just itself. Backslashes in values stay in the
        // test.
        for (const QString& key : values.keys())
            usable = usable && !key.contains(QLatin1Char('\\'));
        if (!usable)
            continue;
        IniText ours;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            ours.setValue(it.key(), it.value());
        const QByteArray qt = writtenByQt(values);
        QVERIFY2(ours.toBytes() == qt, qPrintable(QString::fromUtf8(qt)));
        const IniText read = IniText::parse(qt);
        // Writing a parsed file without changing it must give back its exact bytes.
        QCOMPARE(read.toBytes(), qt);
    }
}

void tst_IniText::randomBytesReadAsQSettings()
{
    QRandomGenerator random(1290);
    // Pieces that mean something to the parser, some of them cut short, such as "\x4" without what
    // may follow. Joined at random they make unclosed quotes, headings and values.
    const QByteArray pieces[] = { "[", "]", "=", "\n", "\r\n", "\"", ";", ",", "\\", "a", "b", "%",
        "%U0041", "@", "@Invalid()", " ", "\t", "general", "x\\y", "\xc3\xa9", "\xff", "\\x4",
        "\\0", "(", ")" };
    for (int round = 0; round < 400; ++round) {
        QByteArray text;
        // From 0 to 39 pieces, so an empty file can occur too.
        const int count = int(random.bounded(40));
        for (int i = 0; i < count; ++i)
            text += pieces[random.bounded(int(std::size(pieces)))];
        const QString path = freshPath();
        QVERIFY(TestSupport::writeAll(path, text));
        const QSettings qt(path, QSettings::IniFormat);
        const IniText ours = IniText::parse(text);
        // Percent-encoding in the messages keeps control bytes and broken UTF-8 readable when a
        // round fails.
        const QStringList qtKeys = reachableKeys(qt);
        // Keys whose value text QSettings could not read whole are not asked of either.
        QVERIFY2(sortedKeys(ours) == qtKeys, text.toPercentEncoding().constData());
        for (const QString& key : qtKeys) {
            QVERIFY2(sameValue(ours.value(key), qt.value(key)),
                qPrintable(text.toPercentEncoding() + " " + key));
        }
        // What is written of it reads back as the same values.
        const IniText again = IniText::parse(ours.toBytes());
        // Unsorted on purpose: the order of the keys must survive writing and reading as well.
        QCOMPARE(again.keys(), ours.keys());
        for (const QString& key : ours.keys()) {
            // As in QSettings, a list of texts may come back as the other kind of list (an
            // entry holding a NUL, or one beginning with "@" read as a value).
            const QVariant before = ours.value(key);
            const QVariant after = again.value(key);
            const auto isList = [](const QVariant& v) {
                return v.typeId() == QMetaType::QStringList
                    || v.typeId() == QMetaType::QVariantList;
            };
            // Only a list against a list with the same texts is excused; any other difference in
            // type or content still fails.
            if (isList(before) && isList(after) && after.toStringList() == before.toStringList())
                continue;
            QVERIFY2(sameValue(again.value(key), ours.value(key)),
                qPrintable(text.toPercentEncoding() + " " + key + " " + show(ours.value(key))
                    + " / " + show(again.value(key))));
        }
        // Lines that could not be read are not written again, so the second parse finds none.
        QVERIFY(again.unreadLines().isEmpty());
    }
}

void tst_IniText::untouchedValuesKeepTheirText()
{
    // A hand-written value in a form QSettings would not write keeps its text.
    const QByteArray text = "[s]\na=  \"x\"  \nb=1\n";
    IniText ini = IniText::parse(text);
    ini.setValue(QStringLiteral("s/b"), 2);
    // Setting b must not rewrite its neighbour: a keeps its quotes and trailing spaces, where a
    // newly written value would be plain x. Only the spaces right after "=" are gone.
    QCOMPARE(ini.toBytes(), QByteArray("[s]\na=\"x\"  \nb=2\n"));
    QCOMPARE(ini.value(QStringLiteral("s/a")).toString(), QStringLiteral("x"));
}

void tst_IniText::textsKeepEveryCharacter_data()
{
    QTest::addColumn<QVariant>("value");
    // In UTF-8 this character is the same three bytes as a byte-order mark, which a decoder may
    // drop at the start of its input. The rows put it wherever a new stretch of text can begin:
    // first, after an escape, a quote or a comma.
    const QChar mark(0xFEFF);
    QTest::newRow("U+FEFF first") << QVariant(mark + QStringLiteral("a"));
    QTest::newRow("U+FEFF after an escape") << QVariant(QChar(0x12) + QString(mark));
    QTest::newRow("U+FEFF after a quote") << QVariant(QStringLiteral("\"") + mark);
    QTest::newRow("U+FEFF in a list")
        << QVariant(QStringList { QStringLiteral("a"), mark + QStringLiteral("b"), QString(mark) });
    QTest::newRow("U+FEFF after a comma") << QVariant(QStringLiteral("x,") + mark);
    // A surrogate without its partner (a file's "\\x" escape can make one).
    QTest::newRow("lone low surrogate") << QVariant(QChar(0xDDDD) + QStringLiteral("\\!"));
    QTest::newRow("lone high surrogate last") << QVariant(QStringLiteral("a") + QChar(0xD83D));
    // The lone surrogate needs a numeric escape, and "1b" behind it must not be taken for more of
    // its digits.
    QTest::newRow("lone high surrogate, hex digit")
        << QVariant(QChar(0xD83D) + QStringLiteral("1b"));
    QTest::newRow("pair") << QVariant(QString::fromUtf8("\U0001F600\\x"));
    QTest::newRow("pair reversed") << QVariant(QString(QChar(0xDE00)) + QChar(0xD83D));
}

// A text written is read back whole, a character that would begin a file's byte-order mark
// included wherever it stands.
void tst_IniText::textsKeepEveryCharacter()
{
    QFETCH(QVariant, value);
    IniText ini;
    ini.setValue(QStringLiteral("g/k"), value);
    // Read from the written bytes, not from the object that was set, so both writing and parsing
    // must keep the text.
    const QVariant back = IniText::parse(ini.toBytes()).value(QStringLiteral("g/k"));
    QCOMPARE(back, value);
}

void tst_IniText::hugeClaimsReadNothing_data()
{
    QTest::addColumn<QByteArray>("text");
    // A stored variant's counts are four bytes of the file: each of these claims a billion
    // entries or more in a few bytes.
    QTest::newRow("list") << QByteArray("[s]\nv=@Variant(\\0\\0\\0\\t=\\\\\\nend)\n");
    QTest::newRow("string list") << QByteArray("[s]\nv=@Variant(\\0\\0\\0\\v\\x7f\\0\\0\\0)\n");
    QTest::newRow("map") << QByteArray("[s]\nv=@Variant(\\0\\0\\0\\b\\xff\\xff\\xff\\0)\n");
    // The outer list is modest here and the claim sits in the inner one, so the limit has to hold
    // at every depth.
    QTest::newRow("list in a list")
        << QByteArray("[s]\nv=@Variant(\\0\\0\\0\\t\\0\\0\\0\\x1\\0\\0\\0\\t=\\\\\\nend)\n");
    QTest::newRow("bit array") << QByteArray("[s]\nv=@Variant(\\0\\0\\0\\r\\x7f\\xff\\xff\\xff)\n");
    QTest::newRow("newer stream") << QByteArray(
        "[s]\nv=@DateTime(\\0\\0\\0\\t\\0\\x7f\\xff\\xff\\xff)\n");
}

// Such a value reads as no value at once; the program goes on with its default, and the
// file keeps the text.
void tst_IniText::hugeClaimsReadNothing()
{
    QFETCH(QByteArray, text);
    IniText ini = IniText::parse(text);
    QVERIFY(!ini.value(QStringLiteral("s/v")).isValid());
    // Another key in the same section makes the text be put together anew; the unreadable value
    // must still stand there unchanged, ahead of the new line.
    ini.setValue(QStringLiteral("s/w"), 1);
    QVERIFY(ini.toBytes().startsWith(text));
}

void tst_IniText::unreadLines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("unread");
    QTest::newRow("clean") << QByteArray("[s]\na=1\n") << 0;
    QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf[s]\na=1\n") << 1;
    QTest::newRow("hash line") << QByteArray("[s]\n# note\na=1\n") << 1;
    // A comment on its own line and one behind a value count separately, which makes 2.
    QTest::newRow("comment") << QByteArray("[s]\n; note\na=1 ; why\n") << 2;
    // The three marker lines and the second "a" make 4, as a repeated key counts as unread.
    QTest::newRow("conflict markers")
        << QByteArray("[s]\n<<<<<<< HEAD\na=1\n=======\na=2\n>>>>>>> b\n") << 4;
    QTest::newRow("text after bracket") << QByteArray("[s] x\na=1\n") << 1;
    QTest::newRow("missing bracket") << QByteArray("[s\na=1\n") << 0;
    QTest::newRow("CRLF") << QByteArray("[s]\r\na=1\r\n") << 0;
    QTest::newRow("NUL in a value") << QByteArrayLiteral("[s]\na=\0\n") << 0;
    QTest::newRow("key given twice") << QByteArray("[s]\na=1\na=2\n") << 1;
    QTest::newRow("key no UTF-8") << QByteArray("[s]\na\xff=1\n") << 1;
}

void tst_IniText::unreadLines()
{
    QFETCH(QByteArray, text);
    QFETCH(int, unread);
    const IniText ini = IniText::parse(text);
    QCOMPARE(ini.unreadLines().size(), unread);
    // The reverse is not asked: a format error may exist without an unread line, as the comparison
    // in readsAsQSettings allows.
    if (unread > 0)
        QVERIFY(ini.formatError());
}

void tst_IniText::generalSectionKeepsItsCase()
{
    // QSettings writes a group "general" as "[%General]", which reads back as "General".
    IniText ours;
    // Set in the opposite order to the one expected below, where capital G sorts before small g:
    // the sections do not follow the order of setting.
    ours.setValue(QStringLiteral("general/y"), QStringLiteral("g2"));
    ours.setValue(QStringLiteral("General/x"), QStringLiteral("g"));
    QCOMPARE(ours.toBytes(), QByteArray("[%General]\nx=g\n\n[%general]\ny=g2\n"));
    const QString path = freshPath();
    QVERIFY(TestSupport::writeAll(path, ours.toBytes()));
    const QSettings qt(path, QSettings::IniFormat);
    QCOMPARE(qt.value("general/y").toString(), QStringLiteral("g2"));
    QCOMPARE(qt.value("General/x").toString(), QStringLiteral("g"));
    QCOMPARE(IniText::parse(ours.toBytes()).keys(), QStringList({ "General/x", "general/y" }));
}

void tst_IniText::removeTakesKeysBelow()
{
    IniText ini = IniText::parse("[a]\nb=1\nc\\d=2\n[ab]\nx=3\n");
    // "a/c" has no value of its own; the line c\d is the key "a/c/d" below it, and that is what
    // goes.
    ini.remove(QStringLiteral("a/c"));
    QCOMPARE(ini.keys(), QStringList({ "a/b", "ab/x" }));
    // Matching goes by whole parts of a key: removing "a" must leave "ab/x", though it begins with
    // the same letter.
    ini.remove(QStringLiteral("a"));
    QCOMPARE(ini.keys(), QStringList({ "ab/x" }));
    // An empty key stands for everything, and no section heading may be left in the bytes
    // afterwards.
    ini.remove(QString());
    QVERIFY(ini.isEmpty());
    QCOMPARE(ini.toBytes(), QByteArray());
}

// The .moc file included below is needed because the Q_OBJECT class is declared in a .cpp file.
VORN_TEST_MAIN(tst_IniText)
#include "tst_initext.moc"
