#include "sortkeys.h"
#include "testsupport.h"

#include <QLocale>
#include <QtTest>
#include <functional>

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
    void ranksAgreeWithLocaleAwareCompare_data();
    void ranksAgreeWithLocaleAwareCompare();
    void columnRanksAgree_data();
    void columnRanksAgree();
    void plainLetterKeys_data();
    void plainLetterKeys();
    void upperCasedAsToUpper();
    void keyTextUpperCases_data();
    void keyTextUpperCases();

private:
    static QStringList mixedKeys(int count, quint32 seed);
    static QVector<short> comparedOrder(int count, const std::function<int(int, int)>& compare);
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
    // No two keys are equal: descending is the exact reverse.
    QVector<short> down = sorted;
    SortKeys::sort(&keys, down, 1, down.size() - 1, 1);
    for (int i = 1; i < down.size(); ++i)
        QCOMPARE(down.at(i), order.at(order.size() - i));
}

// Keys of many scripts and forms: letter case, accents (precomposed and combining),
// Japanese kana and kanji, full- and half-width forms, a character beyond 16 bits, digits,
// punctuation, spaces, a soft hyphen and empty keys, often repeated and sharing beginnings.
QStringList tst_SortKeys::mixedKeys(int count, quint32 seed)
{
    static const char16_t* const pieces[]
        = { u"a", u"A", u"b", u"B", u"z", u"Z", u"e", u"\u00e9", u"\u00c9", u"e\u0301", u"\u00df",
              u"ss", u"\u00f6", u"o", u"\u00e4", u"ae", u"1", u"2", u"10", u"09", u"-", u" ", u",",
              u".", u"'", u"\u3042", u"\u30a2", u"\u6f22", u"\u5b57", u"\uff71", u"\uff21",
              u"\U0001f600", u"\u00ad", u"Smith", u"smith", u"M\u00fcller", u"Mueller",
              u"\u7530\u4e2d", u"\u305f\u306a\u304b", u"cell ", u"Cell", u"\u0131", u"I", u"i" };
    const int pieceCount = int(sizeof pieces / sizeof pieces[0]);
    QStringList keys;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int kind = int(seed >> 16) % 10;
        if (kind == 0 || keys.isEmpty()) {
            keys << QString();
            continue;
        }
        if (kind == 1) {
            keys << keys.at(int(seed >> 8) % keys.size());
            continue;
        }
        // Half the keys continue an earlier one, so that many share their beginning.
        QString key = kind < 6 ? keys.at(int(seed >> 4) % keys.size()) : QString();
        seed = seed * 1103515245u + 12345u;
        const int length = 1 + int(seed >> 16) % 5;
        for (int n = 0; n < length; ++n) {
            seed = seed * 1103515245u + 12345u;
            key += QString::fromUtf16(pieces[int(seed >> 16) % pieceCount]);
        }
        keys << key;
    }
    return keys;
}

// The order that sorting by compare itself gives, as the sorts did before ranks.
QVector<short> tst_SortKeys::comparedOrder(int count, const std::function<int(int, int)>& compare)
{
    QVector<short> order(count);
    for (int i = 0; i < count; ++i)
        order[i] = short(i);
    SortKeys::partitionSort(
        order, 0, count - 1, [&compare](short a, short b) { return compare(a, b) < 0; });
    return order;
}

void tst_SortKeys::ranksAgreeWithLocaleAwareCompare_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("narrow");
    for (const char* name : { "C", "en_US", "ja_JP", "de_DE", "sv_SE", "tr_TR", "fr_FR" })
        QTest::newRow(name) << QString::fromLatin1(name) << quint32(qHash(QByteArray(name)))
                            << false;
    // Keys whose every unit fits a byte, which are compared eight units at a time.
    for (const char* name : { "C", "de_DE", "sv_SE" }) {
        QTest::addRow("%s, units below 0x100", name)
            << QString::fromLatin1(name) << quint32(qHash(QByteArray(name))) << true;
    }
}

// Sorting by ranks gives the very order sorting by localeAwareCompare gives, in every
// locale; and each sampled pair of keys compares alike both ways.
void tst_SortKeys::ranksAgreeWithLocaleAwareCompare()
{
    QFETCH(QString, locale);
    QFETCH(quint32, seed);
    QFETCH(bool, narrow);
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    QStringList keys = mixedKeys(4000, seed);
    if (narrow) {
        for (QString& key : keys)
            key.removeIf([](QChar c) { return c.unicode() >= 0x100; });
    }
    const QVector<int> ranks = SortKeys::localeRanks(keys);
    const QVector<short> expected = comparedOrder(keys.size(),
        [&keys](int a, int b) { return QString::localeAwareCompare(keys.at(a), keys.at(b)); });
    QLocale::setDefault(before);
    QCOMPARE(ranks.size(), keys.size());
    const QVector<short> actual
        = comparedOrder(keys.size(), [&ranks](int a, int b) { return ranks.at(a) - ranks.at(b); });
    QCOMPARE(actual, expected);
    QLocale::setDefault(QLocale(locale));
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int a = int(seed >> 8) % keys.size();
        seed = seed * 1103515245u + 12345u;
        const int b = int(seed >> 8) % keys.size();
        const int exact = QString::localeAwareCompare(keys.at(a), keys.at(b));
        const int byRank = ranks.at(a) - ranks.at(b);
        if ((exact < 0) != (byRank < 0) || (exact == 0) != (byRank == 0)) {
            QLocale::setDefault(before);
            QFAIL(qPrintable(QStringLiteral("\"%1\" and \"%2\"").arg(keys.at(a), keys.at(b))));
        }
    }
    QLocale::setDefault(before);

    // The list sort by one column, both ways, with a record beyond the keys.
    QLocale::setDefault(QLocale(locale));
    for (int descending = 0; descending < 2; ++descending) {
        QVector<short> order(keys.size() + 1);
        for (int i = 0; i < order.size(); ++i)
            order[i] = short(i);
        SortKeys::sort(&keys, order, 0, order.size() - 1, descending);
        const QVector<short> old = comparedOrder(order.size(), [&](int a, int b) {
            const QString none;
            const QString& x = a < keys.size() ? keys.at(a) : none;
            const QString& y = b < keys.size() ? keys.at(b) : none;
            const int c = QString::localeAwareCompare(x, y);
            return descending ? -c : c;
        });
        if (order != old) {
            QLocale::setDefault(before);
            QFAIL("the list sort changed its order");
        }
        // The same keys held in one buffer sort alike.
        SortKeys::KeyText buffer(keys.size());
        for (const QString& key : keys)
            buffer.append(key);
        QVector<short> buffered(keys.size() + 1);
        for (int i = 0; i < buffered.size(); ++i)
            buffered[i] = short(i);
        SortKeys::sort(buffer, buffered, 0, buffered.size() - 1, descending);
        if (buffered != order) {
            QLocale::setDefault(before);
            QFAIL("keys in one buffer sort otherwise");
        }
    }
    QLocale::setDefault(before);
}

void tst_SortKeys::columnRanksAgree_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QVector<bool>>("descending");
    QTest::addColumn<bool>("narrow");
    QTest::newRow("C, up down up") << "C" << QVector<bool> { false, true, false } << false;
    QTest::newRow("C, down down") << "C" << QVector<bool> { true, true } << false;
    QTest::newRow("en_US, up down up") << "en_US" << QVector<bool> { false, true, false } << false;
    QTest::newRow("ja_JP, down up") << "ja_JP" << QVector<bool> { true, false } << false;
    QTest::newRow("de_DE, one down") << "de_DE" << QVector<bool> { true } << false;
    // Every unit below 0x100: the later columns' units are packed eight to a number.
    QTest::newRow("C, narrow, up down up") << "C" << QVector<bool> { false, true, false } << true;
    QTest::newRow("C, narrow, down up") << "C" << QVector<bool> { true, false } << true;
    QTest::newRow("sv_SE, narrow, up down") << "sv_SE" << QVector<bool> { false, true } << true;
}

// Rows of several columns, some with few distinct keys and some with many: ranks give the
// order that comparing column by column (each reversed as asked) gives.
void tst_SortKeys::columnRanksAgree()
{
    QFETCH(QString, locale);
    QFETCH(QVector<bool>, descending);
    QFETCH(bool, narrow);
    const int count = 3000;
    QVector<QStringList> texts;
    QVector<SortKeys::KeyColumn> columns;
    for (int c = 0; c < descending.size(); ++c) {
        QStringList keys = mixedKeys(count, 77u + quint32(c));
        if (narrow) {
            for (QString& key : keys)
                key.removeIf([](QChar ch) { return ch.unicode() >= 0x100; });
        }
        if (c == 0) {
            // Few distinct keys, as authors or years are.
            for (QString& key : keys)
                key = key.left(2);
        }
        texts << keys;
    }
    for (const QStringList& keys : texts) {
        SortKeys::KeyColumn column;
        for (const QString& key : keys)
            column << QStringView(key);
        columns << column;
    }
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    const QVector<int> ranks = SortKeys::localeRanks(columns, descending);
    const QVector<short> expected = comparedOrder(count, [&](int a, int b) {
        for (int c = 0; c < texts.size(); ++c) {
            const int r = QString::localeAwareCompare(texts[c].at(a), texts[c].at(b));
            if (r != 0)
                return descending.at(c) ? -r : r;
        }
        return 0;
    });
    QLocale::setDefault(before);
    QCOMPARE(ranks.size(), count);
    QCOMPARE(comparedOrder(count, [&ranks](int a, int b) { return ranks.at(a) - ranks.at(b); }),
        expected);
}

void tst_SortKeys::plainLetterKeys_data()
{
    QTest::addColumn<QString>("locale");
    // Locales whose collation treats some plain letters apart: contractions (aa, ch, ll),
    // letters sorted elsewhere (y, w, z) and the dotted and dotless i.
    for (const char* name : { "C", "en_US", "de_DE", "da_DK", "cs_CZ", "lt_LT", "et_EE", "es_ES",
             "tr_TR", "ja_JP", "sv_SE", "hu_HU" })
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Keys of ASCII letters, digits and spaces only, which may be ordered without collation
// keys: the order is still the one localeAwareCompare gives, for one and several columns.
void tst_SortKeys::plainLetterKeys()
{
    QFETCH(QString, locale);
    static const char* const pieces[] = { "a", "A", "aa", "Aa", "b", "ch", "Ch", "c", "h", "ll",
        "l", "y", "Y", "i", "I", "w", "v", "z", "Z", "s", "cs", "dz", "o", "1", "2", "10", " ",
        "  ", "0", "9", "smith", "Smith", "SMITH", "cell", "Cell" };
    const int pieceCount = int(sizeof pieces / sizeof pieces[0]);
    quint32 seed = 3;
    const auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return int(seed >> 16) % range;
    };
    QStringList texts[2];
    for (QStringList& keys : texts) {
        for (int i = 0; i < 3000; ++i) {
            QString key = next(3) == 0 && !keys.isEmpty() ? keys.at(next(keys.size())) : QString();
            for (int n = next(5); n >= 0; --n)
                key += QLatin1String(pieces[next(pieceCount)]);
            keys << (next(20) == 0 ? QString() : key);
        }
    }
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    const QVector<int> ranks = SortKeys::localeRanks(texts[0]);
    const QVector<short> expected = comparedOrder(texts[0].size(), [&texts](int a, int b) {
        return QString::localeAwareCompare(texts[0].at(a), texts[0].at(b));
    });
    QVector<SortKeys::KeyColumn> columns(2);
    for (int c = 0; c < 2; ++c) {
        for (const QString& key : texts[c])
            columns[c] << QStringView(key);
    }
    const QVector<bool> descending { true, false };
    const QVector<int> rowRanks = SortKeys::localeRanks(columns, descending);
    const QVector<short> expectedRows = comparedOrder(texts[0].size(), [&](int a, int b) {
        for (int c = 0; c < 2; ++c) {
            const int r = QString::localeAwareCompare(texts[c].at(a), texts[c].at(b));
            if (r != 0)
                return descending.at(c) ? -r : r;
        }
        return 0;
    });
    QLocale::setDefault(before);
    QCOMPARE(ranks.size(), texts[0].size());
    QCOMPARE(
        comparedOrder(ranks.size(), [&ranks](int a, int b) { return ranks.at(a) - ranks.at(b); }),
        expected);
    QCOMPARE(rowRanks.size(), texts[0].size());
    QCOMPARE(comparedOrder(rowRanks.size(),
                 [&rowRanks](int a, int b) { return rowRanks.at(a) - rowRanks.at(b); }),
        expectedRows);
}

void tst_SortKeys::upperCasedAsToUpper()
{
    QStringList keys = mixedKeys(3000, 5u);
    keys << QString() << QStringLiteral("abc xyz {|}~ `@[") << QStringLiteral("ABC")
         << QStringLiteral("stra\u00dfe") << QStringLiteral("\u0131i");
    for (const QString& key : keys) {
        const QString copy = key;
        QCOMPARE(SortKeys::upperCased(key), key.toUpper());
        QCOMPARE(key, copy);
    }
}

void tst_SortKeys::keyTextUpperCases_data()
{
    QTest::addColumn<QString>("key");
    const QString grows = QStringLiteral("\u00df");
    QTest::newRow("empty") << QString();
    QTest::newRow("lone high surrogate after sharp s") << grows + QChar(0xd800);
    QTest::newRow("two high surrogates after ligature")
        << QStringLiteral("\ufb00x") + QChar(0xdbff) + QChar(0xd800);
    QTest::newRow("high surrogate ending 9 units")
        << QStringLiteral("\u0149abcdefg") + QChar(0xd83d);
    QTest::newRow("high surrogate ending 17 units")
        << QStringLiteral("abcdefghijklmno\u01f0") + QChar(0xd83d);
    QTest::newRow("lone low surrogate at the end") << grows + QChar(0xdc00);
    QTest::newRow("pair at the end") << grows + QStringLiteral("\U00010428");
    QTest::newRow("lone high surrogate inside") << grows + QChar(0xd800) + QStringLiteral("a");
    QTest::newRow("dotless and dotted i, 8 units") << QStringLiteral("\u0131i\u0130Iabcd");
    QTest::newRow("ascii then U+FFFF, 16 units")
        << QStringLiteral("abcdefghijklmno") + QChar(0xffff);
    QTest::newRow("high surrogate ending, nothing grows")
        << QStringLiteral("\u00e9") + QChar(0xd800);
}

// Upper-cased keys are those toUpper() gives for the key kept as it is, as comparisons
// upper-case them, even where a key ends in half a surrogate pair.
void tst_SortKeys::keyTextUpperCases()
{
    QFETCH(QString, key);
    const QString expected = key.toUpper();
    SortKeys::KeyText text;
    text.append(u"first");
    text.append(key, true);
    text.append(key);
    QCOMPARE(text.at(1).toString(), expected);
    QCOMPARE(text.at(2).toString(), key);
    QCOMPARE(SortKeys::upperCased(key), expected);
}

VORN_TEST_GUILESS_MAIN(tst_SortKeys)
#include "tst_sortkeys.moc"
