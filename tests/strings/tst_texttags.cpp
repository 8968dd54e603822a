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

VORN_TEST_GUILESS_MAIN(TestTextTags)
#include "tst_texttags.moc"
