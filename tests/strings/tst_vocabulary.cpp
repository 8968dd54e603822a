/*
 * Checks the search vocabulary: the operators and their headings must match index by index, the
 * numbering styles must keep their positions, and makeFindString must put quotes around just those
 * values that need them. That last check is table-driven: findString_data fills the rows, and Qt
 * Test calls findString once for each.
 */
#include "vocabulary.h"

#include <QtTest>

#include "testsupport.h"

class TestVocabulary : public QObject
{
    Q_OBJECT
private slots:
    void operatorsAndHeadings();
    void numberingStyles();
    void findString_data();
    void findString();
};

void TestVocabulary::operatorsAndHeadings()
{
    const QStringList ops = logicStrings();
    const QStringList heads = logicHeadings();
    QCOMPARE(ops, QStringList({ ":", "=", "==", "!:", "!=", "<", "<=", ">", ">=" }));
    // A failed QCOMPARE leaves the function, so with nine operators confirmed above, at(8) and the
    // loop cannot run past the end of heads.
    QCOMPARE(heads.size(), ops.size());
    QCOMPARE(heads.at(3), QStringLiteral(" !: (not included)"));
    QCOMPARE(heads.at(0), QStringLiteral(" : (included)"));
    QCOMPARE(heads.at(8), QStringLiteral(" >= (larger or equal)"));
    // Each heading names its own operator right after the leading space.
    for (int i = 0; i < ops.size(); ++i)
        QVERIFY2(heads.at(i).startsWith(" " + ops.at(i) + " "), qPrintable(heads.at(i)));
}

void TestVocabulary::numberingStyles()
{
    const QStringList styles = numberingString();
    QCOMPARE(styles.size(), 10);
    QCOMPARE(styles.at(0), QStringLiteral("- (no numbering)"));
    QCOMPARE(styles.at(1), QStringLiteral("123"));
    QCOMPARE(styles.at(5), QStringLiteral("123; (semicolon)"));
    QCOMPARE(styles.at(9), QStringLiteral("[123]"));
}

void TestVocabulary::findString_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain word") << "cancer"
                                << "cancer";
    QTest::newRow("empty") << ""
                           << "";
    // A blank inside the value needs no quotes; the last two rows show that one at either end
    // does.
    QTest::newRow("blank only") << "a b"
                                << "a b";
    QTest::newRow("plus") << "a+b"
                          << "\"a+b\"";
    QTest::newRow("parentheses") << "f(x)"
                                 << "\"f(x)\"";
    // Every character here gets its own row, so a failure names the character: for "=" the value
    // x= must come back as "x=".
    const QString syntax = QStringLiteral("=!:^<>+|*&()");
    for (QChar c : syntax) {
        const QString value = QStringLiteral("x") + c;
        QTest::addRow("character %c", c.toLatin1()) << value << "\"" + value + "\"";
    }
    // A quote in the value is doubled before the whole is wrapped, hence three quotes in front
    // (one wrapping, two for the doubled one) and a single one at the end.
    QTest::newRow("begins with quote") << "\"a:b"
                                       << "\"\"\"a:b\"";
    QTest::newRow("already quoted is literal") << "\"a:b\""
                                               << "\"\"\"a:b\"\"\"";
    QTest::newRow("quote without syntax") << "\"ab"
                                          << "\"\"\"ab\"";
    // The connector counts only as a word between blanks; "android" below contains "and" and stays
    // bare.
    QTest::newRow("connector word") << "war and peace"
                                    << "\"war and peace\"";
    QTest::newRow("connector word alone") << " OR "
                                          << "\" OR \"";
    QTest::newRow("connector without blanks") << "android"
                                              << "android";
    QTest::newRow("blank at the end") << ", "
                                      << "\", \"";
    QTest::newRow("blank at the start") << " the"
                                        << "\" the\"";
}

void TestVocabulary::findString()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    // Kept to show that makeFindString leaves its argument alone.
    const QString before = value;
    QCOMPARE(makeFindString(value), expected);
    QCOMPARE(value, before);
}

VORN_TEST_GUILESS_MAIN(TestVocabulary)
#include "tst_vocabulary.moc"
