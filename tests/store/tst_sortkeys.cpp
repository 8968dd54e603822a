#include "sortkeys.h"

#include <QLocale>
#include <QtTest>
#include "testsupport.h"

// A logical order as the store keeps it: loc[1..count] holds physical numbers.
struct FakeOrder {
    QVector<short> loc;
    QVector<short> xloc;
    int recordNumber() const { return loc.size() - 1; }
    short getloc(int i) const { return loc.at(i); }
    int setloc(int i, short p)
    {
        loc[i] = p;
        return i;
    }
    void setxloc()
    {
        xloc.fill(0, 64);
        for (int i = 1; i < loc.size(); ++i)
            xloc[loc.at(i)] = short(i);
    }
};

class tst_SortKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sortsLogicalOrder_data();
    void sortsLogicalOrder();
    void rebuildsInverseOrder();
    void largeOrder();
};

void tst_SortKeys::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void tst_SortKeys::sortsLogicalOrder_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QVector<short>>("order");
    QTest::addColumn<int>("descending");
    QTest::addColumn<QVector<short>>("expected");

    const QStringList keys = { "[sort start]", "pear", "apple", "fig", "", "banana" };
    QTest::newRow("ascending") << keys << QVector<short> { 0, 1, 2, 3, 4, 5 } << 0
                               << QVector<short> { 0, 4, 2, 5, 3, 1 };
    QTest::newRow("descending") << keys << QVector<short> { 0, 1, 2, 3, 4, 5 } << 1
                                << QVector<short> { 0, 1, 3, 5, 2, 4 };
    // Only records in the list take part; keys of others are never looked at.
    QTest::newRow("subset") << keys << QVector<short> { 0, 5, 1, 2 } << 0
                            << QVector<short> { 0, 2, 5, 1 };
    // Numbers written with five digits sort as numbers do.
    QTest::newRow("padded ids") << QStringList { "", "00100", "00099", "00002" }
                                << QVector<short> { 0, 1, 2, 3 } << 0
                                << QVector<short> { 0, 3, 2, 1 };
    // A record beyond the keys counts as an empty key, never as an out-of-range read.
    QTest::newRow("missing key") << QStringList { "", "b", "a" } << QVector<short> { 0, 1, 9, 2 }
                                 << 0 << QVector<short> { 0, 9, 2, 1 };
    QTest::newRow("single") << keys << QVector<short> { 0, 3 } << 0 << QVector<short> { 0, 3 };
    QTest::newRow("empty") << keys << QVector<short> { 0 } << 0 << QVector<short> { 0 };
}

void tst_SortKeys::sortsLogicalOrder()
{
    QFETCH(QStringList, keys);
    QFETCH(QVector<short>, order);
    QFETCH(int, descending);
    QFETCH(QVector<short>, expected);
    FakeOrder store { order, {} };
    QCOMPARE(SortKeys::execSort(&store, &keys, descending), 0);
    QCOMPARE(store.loc, expected);
}

void tst_SortKeys::rebuildsInverseOrder()
{
    QStringList keys = { "", "c", "a", "b" };
    FakeOrder store { { 0, 1, 2, 3 }, {} };
    SortKeys::execSort(&store, &keys, 0);
    QCOMPARE(store.loc, (QVector<short> { 0, 2, 3, 1 }));
    QCOMPARE(store.xloc.at(2), short(1));
    QCOMPARE(store.xloc.at(3), short(2));
    QCOMPARE(store.xloc.at(1), short(3));
}

// Many equal and sorted keys: the result is ordered and keeps every record once.
void tst_SortKeys::largeOrder()
{
    QStringList keys = { "[sort start]" };
    QVector<short> order = { 0 };
    for (int p = 1; p <= 20000; ++p) {
        keys << QString::number(p % 7) + QString::number(p).rightJustified(5, '0');
        order << short(p);
    }
    SortKeys::sort(&keys, order, 1, order.size() - 1, 0);
    for (int i = 2; i < order.size(); ++i)
        QVERIFY(QString::localeAwareCompare(keys.at(order.at(i - 1)), keys.at(order.at(i))) <= 0);
    QVector<short> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < sorted.size(); ++i)
        QCOMPARE(sorted.at(i), short(i));
}

VORN_TEST_GUILESS_MAIN(tst_SortKeys)
#include "tst_sortkeys.moc"
