#include "texttags.h"

#include <QtTest>
#include "testsupport.h"

// Writes item text into an output kind the way the output engine does: each item text
// tag replaced by the kind's entry at the same position.
static QString translate(const QString& text, const QString& kind)
{
    const QStringList from = getTags(QStringLiteral("html"));
    const QStringList to = getTags(kind);
    QString result = text;
    for (int i = 0; i < from.size(); ++i)
        result.replace(from.at(i), to.at(i));
    return result;
}

class TestTextTags : public QObject
{
    Q_OBJECT
private slots:
    void tagColumns_data();
    void tagColumns();
    void otherKindsAreEmpty_data();
    void otherKindsAreEmpty();
    void translateItemText_data();
    void translateItemText();
    void removeTags_data();
    void removeTags();
    void cutItemTextOracle();
    void cutItemText_data();
    void cutItemText();
    void cutKeepsWholePieces();
};

void TestTextTags::tagColumns_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("tags");
    const QStringList html { "<br>", "<i>", "<b>", "<u>", "<sup>", "<sub>", "</i>", "</b>", "</u>",
        "</sup>", "</sub>" };
    QTest::newRow("html") << "html" << html;
    QTest::newRow("htm") << "htm" << html;
    QTest::newRow("rtf") << "rtf"
                         << QStringList { "\\par ", "{\\i ", "{\\b ", "{\\ul ", "{\\super ",
                                "{\\sub ", "}", "}", "}", "}", "}" };
    QTest::newRow("tex") << "tex"
                         << QStringList { "\\par ", "\\textit{", "\\textbf{", "\\underline{", "$^{",
                                "$_{", "}", "}", "}", "}$", "}$" };
}

void TestTextTags::tagColumns()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, tags);
    QCOMPARE(getTags(kind), tags);
    QCOMPARE(getTags(kind).size(), int(TagCount));
}

void TestTextTags::otherKindsAreEmpty_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("upper-case RTF") << "RTF";
    QTest::newRow("txt") << "txt";
    QTest::newRow("HTML") << "HTML";
    QTest::newRow("empty") << "";
}

void TestTextTags::otherKindsAreEmpty()
{
    QFETCH(QString, kind);
    const QStringList tags = getTags(kind);
    QCOMPARE(tags.size(), int(TagCount));
    for (const QString& tag : tags)
        QVERIFY(tag.isEmpty());
}

void TestTextTags::translateItemText_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("tex") << "tex"
                         << "H$_{2}$O";
    QTest::newRow("rtf") << "rtf"
                         << "H{\\sub 2}O";
    QTest::newRow("plain") << "txt"
                           << "H2O";
}

void TestTextTags::translateItemText()
{
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    QCOMPARE(translate(QStringLiteral("H<sub>2</sub>O"), kind), expected);
}

void TestTextTags::removeTags_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("tags and break join lines") << "Effect of <i>E. coli</i><br>on cells"
                                               << "Effect of E. colion cells";
    QTest::newRow("upper-case tags") << "<B>Bold</B>"
                                     << "Bold";
    QTest::newRow("every tag") << "<b><i><u><sup>a</sup><sub>b</sub></u></i></b><BR>c"
                               << "abc";
    QTest::newRow("lone less-than") << "p<0.05 and q>1"
                                    << "p0.05 and q>1";
    QTest::newRow("ampersand stays") << "A & B > C"
                                     << "A & B > C";
    QTest::newRow("document frame") << "<HTML><BODY>text</BODY></HTML>"
                                    << "text";
    QTest::newRow("lower-case frame") << "<html><body>text</body></html>"
                                      << "text";
    QTest::newRow("paragraph with attributes") << "<P style=\"margin:0\">first</P>"
                                               << "first";
    QTest::newRow("same opening tag twice") << "<p align=\"left\">a</p><p align=\"left\">b</p>"
                                            << "ab";
    QTest::newRow("div and meta") << "<meta name=\"x\"><DIV class=\"y\">z</DIV>"
                                  << "z";
    QTest::newRow("paragraph without quote") << "<P>x"
                                             << "P>x";
    QTest::newRow("plain text") << "no tags at all"
                                << "no tags at all";
    QTest::newRow("only less-than signs") << "<<<"
                                          << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestTextTags::removeTags()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(::removeTags(text), expected);
}


namespace
{
// The pieces of item text as the store reads them: a whole tag (any letter case), a surrogate
// pair, or one unit. effect: 0 text or line break, +n opener, -n closer.
struct Piece {
    int end;
    int effect;
};

QList<Piece> piecesOf(const QString& text)
{
    static const char* const tags[] = { "<br>", "<i>", "<b>", "<u>", "<sup>", "<sub>", "</i>",
        "</b>", "</u>", "</sup>", "</sub>" };
    static const int effects[] = { 0, 1, 2, 3, 4, 5, -1, -2, -3, -4, -5 };
    QList<Piece> pieces;
    int at = 0;
    while (at < text.size()) {
        int length = 1;
        int effect = 0;
        for (int t = 0; t < 11; ++t) {
            const QLatin1String tag(tags[t]);
            if (text.mid(at, tag.size()).compare(tag, Qt::CaseInsensitive) == 0) {
                length = int(tag.size());
                effect = effects[t];
                break;
            }
        }
        if (length == 1 && text.at(at).isHighSurrogate() && at + 1 < text.size()
            && text.at(at + 1).isLowSurrogate())
            length = 2;
        at += length;
        pieces.append({ at, effect });
    }
    return pieces;
}

QString closersOf(const QList<int>& open)
{
    static const char* const closers[] = { "", "</i>", "</b>", "</u>", "</sup>", "</sub>" };
    QString result;
    for (qsizetype i = open.size() - 1; i >= 0; --i)
        result += QLatin1String(closers[open.at(i)]);
    return result;
}
} // namespace

// Every cut of random item texts made of single letters (so tags, broken tags, "<" runs and
// mis-cased tags come by chance) equals the longest cut that ends between two whole pieces,
// not right behind an opener, with the effects still open closed within the capacity.
void TestTextTags::cutItemTextOracle()
{
    const QStringList letters { "<", "<", "/", ">", ">", "b", "B", "i", "I", "u", "s", "p", "r",
        "a", " ", QString(QChar(0xD83D)), QString(QChar(0xDE00)), "<b>", "</b>", "<i>", "</i>",
        "<sup>", "</sub>", "<br>" };
    QRandomGenerator random(1450);
    for (int round = 0; round < 3000; ++round) {
        QString text;
        const int count = int(random.bounded(1, 24));
        for (int i = 0; i < count; ++i)
            text += letters.at(int(random.bounded(qsizetype(letters.size()))));
        const QList<Piece> pieces = piecesOf(text);
        for (int capacity = 0; capacity <= text.size() + 1; ++capacity) {
            QString expected = text.size() <= capacity ? text : QString();
            if (text.size() > capacity) {
                QList<int> open;
                bool afterOpener = false;
                for (const Piece& piece : pieces) {
                    if (piece.effect > 0)
                        open.append(piece.effect);
                    else if (piece.effect < 0 && open.lastIndexOf(-piece.effect) >= 0)
                        open.remove(open.lastIndexOf(-piece.effect));
                    afterOpener = piece.effect > 0;
                    const QString closing = closersOf(open);
                    if (!afterOpener && piece.end + closing.size() <= capacity)
                        expected = text.left(piece.end) + closing;
                }
            }
            const QString cut = ::cutItemText(text, capacity);
            QVERIFY2(cut == expected,
                qPrintable(QStringLiteral("%1 @%2: %3 / %4").arg(text).arg(capacity).arg(cut, expected)));
            QVERIFY(cut.size() <= qMax(capacity, 0) || cut == text);
        }
    }
}

void TestTextTags::cutItemText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<QString>("expected");
    const QString a4 = QStringLiteral("aaaa");
    QTest::newRow("fits") << "abc" << 5 << "abc";
    QTest::newRow("fits exactly, effect left open") << "ab<i>c" << 6 << "ab<i>c";
    QTest::newRow("plain text") << "abcdef" << 3 << "abc";
    QTest::newRow("nothing kept") << "abc" << 0 << "";
    // An effect pair: the cut before it, on its opener, inside it, on its closer, after it.
    const QString italic = a4 + QStringLiteral("<i>bcd</i>efg");
    QTest::newRow("before opener") << italic << 4 << a4;
    QTest::newRow("inside opener") << italic << 6 << a4;
    QTest::newRow("just after opener") << italic << 7 << a4;
    QTest::newRow("one letter, closer does not fit") << italic << 11 << a4;
    QTest::newRow("one letter, closer fits") << italic << 12 << "aaaa<i>b</i>";
    QTest::newRow("two letters") << italic << 13 << "aaaa<i>bc</i>";
    QTest::newRow("inside closer") << italic << 12 << "aaaa<i>b</i>";
    QTest::newRow("on the closer's end") << italic << 14 << "aaaa<i>bcd</i>";
    QTest::newRow("after the pair") << italic << 16 << "aaaa<i>bcd</i>ef";
    for (const char* tag : { "b", "u", "sup", "sub" }) {
        const QString open = QStringLiteral("<%1>").arg(QLatin1String(tag));
        const QString close = QStringLiteral("</%1>").arg(QLatin1String(tag));
        const QString text = a4 + open + QStringLiteral("xyz") + close + QStringLiteral("w");
        for (int c = 4; c < text.size(); ++c) {
            QString expected = a4;
            const int letters = c - 4 - int(open.size()) - int(close.size());
            if (letters >= 3)
                expected = a4 + open + QStringLiteral("xyz") + close
                    + text.mid(a4.size() + open.size() + 3 + close.size(),
                        c - (a4.size() + open.size() + 3 + close.size()));
            else if (letters > 0)
                expected = a4 + open + QStringLiteral("xyz").left(letters) + close;
            QTest::addRow("%s cut at %d", tag, c) << text << c << expected;
        }
    }
    QTest::newRow("line break: inside") << "aaaa<br>b" << 6 << a4;
    QTest::newRow("line break: whole") << "aaaa<br>b" << 8 << "aaaa<br>";
    QTest::newRow("upper-case tag is a tag") << "aa<I>bc</I>" << 4 << "aa";
    QTest::newRow("upper-case break") << "aa<BR>bc" << 4 << "aa";
    QTest::newRow("nested effects closed in order")
        << "<b><i>xy</i></b>z" << 15 << "<b><i>x</i></b>";
    QTest::newRow("nested effects that cannot close") << "<b><i>xy</i></b>z" << 14 << "";
    QTest::newRow("closer without opener") << "ab</i>cd" << 5 << "ab";
    QTest::newRow("closer without opener, whole") << "ab</i>cd" << 7 << "ab</i>c";
    QTest::newRow("underline with its blank") << "<u>abc</u> def" << 12 << "<u>abc</u> d";
    QTest::newRow("opener at the end") << "abc<i>" << 5 << "abc";
    QTest::newRow("less-than as text") << "(P < 0.001) more" << 12 << "(P < 0.001) ";
    QTest::newRow("less-than at the cut") << "xy P<0.05" << 5 << "xy P<";
    QTest::newRow("unknown tag is text") << "x<bold>y" << 4 << "x<bo";
    QTest::newRow("less-than inside an effect") << "<i>a<b</i>cd" << 10 << "<i>a<b</i>";
    QTest::newRow("surrogate pair not split") << QString::fromUtf8("ab\U0001F600cd") << 3 << "ab";
    QTest::newRow("surrogate pair whole")
        << QString::fromUtf8("ab\U0001F600cd") << 4 << QString::fromUtf8("ab\U0001F600");
    QTest::newRow("surrogate pair in an effect") << QString::fromUtf8("<i>\U0001F600\U0001F600</i>")
                                                 << 10 << QString::fromUtf8("<i>\U0001F600</i>");
}

void TestTextTags::cutItemText()
{
    QFETCH(QString, text);
    QFETCH(int, capacity);
    QFETCH(QString, expected);
    const QString cut = ::cutItemText(text, capacity);
    QCOMPARE(cut, expected);
    QVERIFY(cut.size() <= capacity || text.size() <= capacity);
}

// Every cut of many mixed texts: within the capacity, the text up to a place between two
// whole pieces, followed by closers only.
void TestTextTags::cutKeepsWholePieces()
{
    // No piece but a whole tag holds ">", so no tag is made of several pieces.
    const QStringList pieces { "<i>", "</i>", "<b>", "</b>", "<u>", "</u>", " ", "<sup>", "</sup>",
        "<sub>", "</sub>", "<br>", "<BR>", "<", "a", "b", QString::fromUtf8("\U0001F600") };
    static const QRegularExpression closers(QStringLiteral("^(</i>|</b>|</u>|</sup>|</sub>)*$"));
    QRandomGenerator random(145);
    for (int round = 0; round < 400; ++round) {
        QString text;
        QList<int> ends { 0 };
        const int count = int(random.bounded(1, 14));
        for (int i = 0; i < count; ++i) {
            text += pieces.at(int(random.bounded(qsizetype(pieces.size()))));
            ends << int(text.size());
        }
        for (int capacity = 0; capacity < text.size(); ++capacity) {
            const QString cut = ::cutItemText(text, capacity);
            QVERIFY2(cut.size() <= capacity, qPrintable(text));
            bool whole = false;
            for (int e : ends)
                whole = whole
                    || (e <= cut.size() && cut.startsWith(text.left(e))
                        && closers.match(cut.mid(e)).hasMatch());
            QVERIFY2(whole, qPrintable(text + QStringLiteral(" | ") + cut));
        }
    }
}

VORN_TEST_GUILESS_MAIN(TestTextTags)
#include "tst_texttags.moc"
