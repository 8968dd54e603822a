#include "dataitems.h"
#include "identifiers.h"
#include "testsupport.h"

#include <QtTest>

class TestStoredItems : public QObject
{
    Q_OBJECT

private slots:
    void handedOverItems_data();
    void handedOverItems();
};

void TestStoredItems::handedOverItems_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QList<int> capacities = maxItemLengths();
    // Authors as a reader cut them at the item's capacity: the store keeps one unit less,
    // which falls just after a name's comma and blank.
    const int kept = capacities.at(1) - 1;
    QString names;
    while (names.size() + 30 < kept)
        names += QStringLiteral("Comi, L.; ");
    names += QLatin1Char('B') + QString(kept - names.size() - 3, u'i') + QStringLiteral(", ");
    const QString cutAfterBlank = names;
    QCOMPARE(cutAfterBlank.size(), kept);
    QVERIFY(cutAfterBlank.endsWith(QStringLiteral(", ")));
    QString longAuthors = cutAfterBlank + QStringLiteral("Maria; Rossi, A.");
    QTest::newRow("authors, a blank at the cut") << 1 << longAuthors << cutAfterBlank.trimmed();
    QTest::newRow("authors, several blanks at the cut")
        << 1 << cutAfterBlank.left(cutAfterBlank.size() - 3) + QStringLiteral("    Xyz")
        << cutAfterBlank.left(cutAfterBlank.size() - 3);
    const QString title = QString(capacities.at(2) - 2, u't') + QStringLiteral(" and more");
    QTest::newRow("title, a blank at the cut") << 2 << title << QString(capacities.at(2) - 2, u't');
    const QString source = QStringLiteral("  ") + QString(capacities.at(3), u's');
    QTest::newRow("source, blanks in front, cut")
        << 3 << source << QString(capacities.at(3) - 3, u's');
    const QString comment = QString(capacities.at(6) - 1, u'c');
    QTest::newRow("comment that the store keeps whole")
        << 6 << comment + QStringLiteral(" ") << comment;
    // A character outside the basic plane is never cut in half.
    const QString pair = QString::fromUtf8("\xF0\x9D\x90\x80");
    const QString note = QString(capacities.at(11) - 2, u'n') + pair + QStringLiteral("nn");
    QTest::newRow("note, a pair at the cut") << 11 << note << QString(capacities.at(11) - 2, u'n');
    QTest::newRow("short item, blanks around") << 2 << " A title. "
                                               << "A title.";
    // Tags at the cut: no piece of one is kept, an effect cut inside is closed, a "<" of
    // the text is text.
    const QString t = QString(capacities.at(2) - 6, u't');
    QTest::newRow("title, italic cut inside") << 2 << t + QStringLiteral("<i>abcdef</i>") << t;
    QTest::newRow("title, a break cut inside") << 2 << t + QStringLiteral("ab<br>cd") << t + "ab";
    QTest::newRow("title, a less-than sign at the cut")
        << 2 << t + QStringLiteral("a P<0.05") << t + QStringLiteral("a P<0");
    const QString u = QString(capacities.at(2) - 12, u'u');
    QTest::newRow("title, italic closed within the capacity")
        << 2 << u + QStringLiteral("<i>abcdefgh</i>") << u + QStringLiteral("<i>abcd</i>");
    QTest::newRow("only blanks") << 5 << QString(capacities.at(5) + 5, u' ') << QString();
}

// What a reader hands over never ends or begins with a blank, also where an item is cut
// to what the store keeps of it.
void TestStoredItems::handedOverItems()
{
    QFETCH(int, item);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    tagDataItems record;
    record.item[item] = text;
    record.item[12] = QStringLiteral("12345");
    trimStoredItems(&record);
    QCOMPARE(record.item[item], expected);
    QVERIFY(record.item[item].size() < maxItemLengths().at(item));
    QCOMPARE(record.item[12], QStringLiteral("12345"));
}

VORN_TEST_GUILESS_MAIN(TestStoredItems)
#include "tst_storeditems.moc"
