/*
 * Checks the order that SortExecute gives to rows of small reference files. A test writes its
 * files with createFile, wraps the records as rows with rowsOf, fills a tagSortOption and compares
 * the result of sorted with indexes worked out by hand, or with those of orderComparingKeys, which
 * sorts the same rows from keys it builds itself. The files share one temporary folder that lasts
 * for the whole run, so their names must differ between tests and between data rows. initTestCase
 * has to run first, since it fixes the locale and the settings folder.
 */
#include "datamodel.h"
#include "fixturesyncs.h"
#include "listsettingdialog.h"
#include "settings.h"
#include "sortexecute.h"
#include "testsupport.h"

#include <QLocale>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class tst_SortExecute : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void threeKeys_data();
    void threeKeys();
    void longTitlesTie();
    void fileNameKey();
    void oneRow();
    void unreadableRow();
    void progressValues();
    void sameOrderAsComparingKeys_data();
    void sameOrderAsComparingKeys();
    void keysCutInsideSurrogatePairs_data();
    void keysCutInsideSurrogatePairs();

private:
    QString createFile(DataModel& model, const QString& name, const QList<QStringList>& records);
    QVector<tagRecordTable> rowsOf(DataModel& model, int count);
    QVector<short> orderComparingKeys(QVector<tagRecordTable>& rows, tagSortOption& option);
    void sortsAsComparingKeys(
        QVector<tagRecordTable>& rows, tagSortOption& option, const QString& locale);
    QVector<short> sorted(
        QVector<tagRecordTable>& rows, tagSortOption& option, QProgressBar* bar = nullptr);

    // Removed with its contents when the test object goes, so files of earlier tests are still
    // there while later ones run.
    QTemporaryDir folder;
};

void tst_SortExecute::initTestCase()
{
    // Collation follows the locale; these tests pin one.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QVERIFY(folder.isValid());
    const QString settingsFolder = folder.filePath(QStringLiteral(".vorn"));
    QVERIFY(QDir().mkpath(settingsFolder));
    Settings::setInitialDir(settingsFolder, folder.path());
    ListSettingDialog::initailizeListSetting(7, 50);
}

// Items 0 to 4 of each record: date, full authors, full title, source, year.
QString tst_SortExecute::createFile(
    DataModel& model, const QString& name, const QList<QStringList>& records)
{
    const FixtureSyncs quick;
    const QString path = model.setDatabaseFileNames(folder.filePath(name));
    // An empty path is the sign of failure, here and below; callers test it with isEmpty before
    // they use the model.
    if (model.createDatabase(QVector<bool>(6, false), QString()) != 0)
        return QString();
    model.initializeDatabase();
    for (const QStringList& items : records) {
        tagDataItems record;
        model.clearItems(&record, PlainAccess);
        // One past the last record stands for a new one, so the records get the numbers 1, 2, 3 in
        // the order of the list.
        const int n = model.recordNumber() + 1;
        model.getRecord(n, &record);
        // A list may be shorter than a record: progressValues gives two items, and the others keep
        // what getRecord left in them.
        for (int i = 0; i < items.size(); ++i)
            record.item[i] = items.at(i);
        // The items were assigned directly, so the mask of changed items is set by hand.
        record.modifiedItems = StoredItemMask;
        if (model.putRecord(n, &record) != 1)
            return QString();
    }
    return path;
}

// Records count from 1 but rows from 0, so row index 2 stands for record 3. The rows hold a
// pointer to the model, which must outlive them.
QVector<tagRecordTable> tst_SortExecute::rowsOf(DataModel& model, int count)
{
    QVector<tagRecordTable> rows;
    for (int p = 1; p <= count; ++p)
        rows.append({ &model, short(p) });
    return rows;
}

// The order that comparing the rows' keys at every step gives; empty when a row cannot be
// read.
QVector<short> tst_SortExecute::orderComparingKeys(
    QVector<tagRecordTable>& rows, tagSortOption& option)
{
    SortExecute engine(rows, &option, nullptr);
    // One element more than there are rows, as in the result of execSort, so that the two orders
    // can be compared whole.
    QVector<tagSortString> keys(rows.size() + 1);
    QVector<short> order(rows.size() + 1);
    for (int i = 0; i < rows.size(); ++i) {
        if (!engine.setSortString(rows.at(i), &keys[i]))
            return QVector<short>();
        // The order starts as that of the rows; sort rearranges it between two bounds, the second
        // being the last row and not one past it.
        order[i] = short(i);
    }
    engine.sort(keys, order, 0, rows.size() - 1);
    return order;
}

// In locale, the sort gives the order that comparing the keys at every step gives (letter
// case set aside there when asked).
void tst_SortExecute::sortsAsComparingKeys(
    QVector<tagRecordTable>& rows, tagSortOption& option, const QString& locale)
{
    // A default-constructed QLocale is a copy of the current default, kept here to be put back.
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    const QVector<short> order = sorted(rows, option);
    const QVector<short> expected = orderComparingKeys(rows, option);
    // Put back before the comparison: QCOMPARE returns from the function on a mismatch, and the
    // locale would then stay for the tests that follow.
    QLocale::setDefault(before);
    QCOMPARE(order, expected);
}

// The result lists indexes into rows, not record numbers, and is one element longer than rows. It
// is empty when a row cannot be read, while no rows at all give a single 0.
QVector<short> tst_SortExecute::sorted(
    QVector<tagRecordTable>& rows, tagSortOption& option, QProgressBar* bar)
{
    SortExecute sort(rows, &option, bar);
    return sort.execSort();
}

// Two pairs of authors, one pair differing in letter case alone, and repeated years and titles, so
// that the second and third keys have ties to settle.
static const QList<QStringList> papers = { { "24/01/01", "Smith J", "Beta", "", "2001" },
    { "24/01/01", "smith j", "Alpha", "", "1999" }, { "24/01/01", "Adams P", "Gamma", "", "2001" },
    { "24/01/01", "Brown K", "Alpha", "", "2003" },
    { "24/01/01", "Adams P", "Delta", "", "1999" } };

void tst_SortExecute::threeKeys_data()
{
    QTest::addColumn<QVector<int>>("targets");
    QTest::addColumn<QVector<int>>("descending");
    QTest::addColumn<int>("caseSensitive");
    // In the first data row Adams P leads with row 2 (2001) before row 4 (1999), as the year goes
    // down. Brown K is row 3, and the two Smiths, alike when letter case is set aside, follow by
    // year as 0 and 1.
    QTest::addColumn<QVector<short>>("expected");
    // Row indexes 0..4 stand for records 1..5; the last element carries no meaning.
    QTest::newRow("author, year down, title") << QVector<int> { 23, 4,
        2 } << QVector<int> { 0, 1, 0 } << 0 << QVector<short> { 2, 4, 3, 0, 1, 0 };
    // With letter case counted, smith j sorts before Smith J, so the first key already parts rows
    // 1 and 0 and the year no longer decides.
    QTest::newRow("letter case counts") << QVector<int> { 23, 4, 2 } << QVector<int> { 0, 1, 0 }
                                        << 1 << QVector<short> { 2, 4, 3, 1, 0, 0 };
    // A target of -1 leaves that key out: the two Adams P rows go straight on to the title, Delta
    // (row 4) before Gamma (row 2).
    QTest::newRow("second key off") << QVector<int> { 23, -1, 2 } << QVector<int> { 0, 0, 0 } << 0
                                    << QVector<short> { 4, 2, 3, 1, 0, 0 };
    // 2003 comes first (row 3). Within 2001 Adams (row 2) precedes Smith (row 0), and within 1999
    // Adams (row 4) precedes smith (row 1).
    QTest::newRow("year down, author up") << QVector<int> { 4, 23, -1 } << QVector<int> { 1, 0, 0 }
                                          << 0 << QVector<short> { 3, 2, 0, 4, 1, 0 };
}

void tst_SortExecute::threeKeys()
{
    QFETCH(QVector<int>, targets);
    QFETCH(QVector<int>, descending);
    QFETCH(int, caseSensitive);
    QFETCH(QVector<short>, expected);
    DataModel model;
    // The first letter of the data tag goes into the file name, as in papersa.ref, so the tags
    // need different first letters.
    QVERIFY(
        !createFile(model, QStringLiteral("papers%1.ref").arg(QTest::currentDataTag()[0]), papers)
             .isEmpty());
    QVector<tagRecordTable> rows = rowsOf(model, 5);
    tagSortOption option;
    for (int k = 0; k < 3; ++k) {
        option.targets[k] = targets.at(k);
        option.reversed[k] = descending.at(k) != 0;
    }
    option.caseSensitive = caseSensitive;
    option.rangeStart = 1;
    option.rangeEnd = 5;
    QCOMPARE(sorted(rows, option), expected);
}

// Titles agreeing in their first 80 characters tie; the next key decides.
void tst_SortExecute::longTitlesTie()
{
    const QString common(80, QLatin1Char('t'));
    DataModel model;
    QVERIFY(!createFile(model, "titles.ref",
        { { "24/01/01", "A", common + "zzz", "", "2005" },
            { "24/01/01", "B", common + "aaa", "", "2004" },
            { "24/01/01", "C", common.left(79) + "s", "", "2009" } })
                 .isEmpty());
    // Row 2 has 79 t and then s, which puts it first. Rows 0 and 1 differ from the 81st character
    // on, so the years decide: 2004 (row 1) before 2005 (row 0).
    QVector<tagRecordTable> rows = rowsOf(model, 3);
    tagSortOption option;
    option.targets[0] = 2;
    option.targets[1] = 4;
    QCOMPARE(sorted(rows, option), (QVector<short> { 2, 1, 0, 0 }));
    SortExecute sort(rows, &option, nullptr);
    QString memo(100, QLatin1Char('m'));
    // The cut depends on the target: for 10 the text is shortened to 80 characters, for 3 it keeps
    // its 100.
    QCOMPARE(sort.trimSortString(10, memo).length(), 80);
    QCOMPARE(sort.trimSortString(3, memo).length(), 100);
}

// Key 0 orders by data-file name, then by physical number.
void tst_SortExecute::fileNameKey()
{
    DataModel alpha;
    DataModel beta;
    QVERIFY(!createFile(alpha, "alpha.ref", papers).isEmpty());
    QVERIFY(!createFile(beta, "beta.ref", papers).isEmpty());
    // Two models in mixed order. Sorted, they are alpha 3 (row 3), alpha 5 (row 1), beta 1 (row 0)
    // and beta 2 (row 2).
    QVector<tagRecordTable> rows = { { &beta, 1 }, { &alpha, 5 }, { &beta, 2 }, { &alpha, 3 } };
    tagSortOption option;
    option.targets[0] = 0;
    QCOMPARE(sorted(rows, option), (QVector<short> { 3, 1, 0, 2, 0 }));
    tagSortString keys;
    SortExecute sort(rows, &option, nullptr);
    QVERIFY(sort.setSortString(rows.at(3), &keys));
    // The number is filled up to five digits so that comparing text also orders numbers: 00003
    // comes before 00012, while a bare 3 would come after 12.
    QCOMPARE(keys.key[0], QStringLiteral("alpha00003"));
    QCOMPARE(keys.key[1], QString());
}

void tst_SortExecute::oneRow()
{
    DataModel model;
    QVERIFY(!createFile(model, "one.ref", papers.mid(0, 1)).isEmpty());
    QVector<tagRecordTable> rows = rowsOf(model, 1);
    tagSortOption option;
    option.targets[0] = 23;
    option.rangeStart = option.rangeEnd = 1;
    QProgressBar bar;
    QCOMPARE(sorted(rows, option, &bar), (QVector<short> { 0, 0 }));
    // The bar must reach its end even when there is nothing to compare.
    QCOMPARE(bar.value(), 100);
    QVector<tagRecordTable> none;
    QCOMPARE(sorted(none, option), (QVector<short> { 0 }));
}

void tst_SortExecute::unreadableRow()
{
    DataModel model;
    QVERIFY(!createFile(model, "unreadable.ref", papers).isEmpty());
    QVector<tagRecordTable> rows = rowsOf(model, 5);
    // The file has five records, so 99 lies past its end.
    rows[3].record = 99;
    tagSortOption option;
    option.targets[0] = 23;
    QVERIFY(sorted(rows, option).isEmpty());
    // A row without a model counts as unreadable too. One such row empties the whole result
    // instead of leaving a gap in it.
    rows[3] = { nullptr, 1 };
    QVERIFY(sorted(rows, option).isEmpty());
}

void tst_SortExecute::progressValues()
{
    QList<QStringList> many;
    // Row 0 gets Author 25 and row 24 gets Author 1, so the last row must come first in the
    // result.
    for (int i = 0; i < 25; ++i)
        many.append({ "24/01/01", QStringLiteral("Author %1").arg(25 - i) });
    DataModel model;
    QVERIFY(!createFile(model, "progress.ref", many).isEmpty());
    QVector<tagRecordTable> rows = rowsOf(model, 25);
    tagSortOption option;
    option.targets[0] = 1;
    option.rangeStart = 1;
    option.rangeEnd = 26;
    QProgressBar bar;
    // The spy has to be connected before the sort starts. A value set twice in a row shows up
    // once, since QProgressBar signals changes only.
    QSignalSpy values(&bar, &QProgressBar::valueChanged);
    const QVector<short> order = sorted(rows, option, &bar);
    QCOMPARE(order.size(), 26);
    QCOMPARE(order.first(), short(24));
    QList<int> seen;
    for (const QList<QVariant>& v : values)
        seen << v.first().toInt();
    // 40 and 80 are 10 and 20 of the 25 rows as percentages.
    QCOMPARE(seen, (QList<int> { 0, 40, 80, 100 }));
}

// No column holds an expected order, since orderComparingKeys works it out in the same locale.
void tst_SortExecute::sameOrderAsComparingKeys_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QVector<int>>("targets");
    QTest::addColumn<QVector<int>>("descending");
    QTest::addColumn<int>("caseSensitive");
    const QVector<int> usual { 23, 4, 2 };
    QTest::newRow("C, author, year down, title") << "C" << usual << QVector<int> { 0, 1, 0 } << 0;
    QTest::newRow("C, letter case counts") << "C" << usual << QVector<int> { 0, 1, 0 } << 1;
    QTest::newRow("en_US, author, year down, title")
        << "en_US" << usual << QVector<int> { 0, 1, 0 } << 0;
    QTest::newRow("en_US, all down, case counts")
        << "en_US" << usual << QVector<int> { 1, 1, 1 } << 1;
    QTest::newRow("ja_JP, title, authors")
        << "ja_JP" << QVector<int> { 2, 1, -1 } << QVector<int> { 0, 1, 0 } << 0;
    QTest::newRow("de_DE, year, key off, record")
        << "de_DE" << QVector<int> { 4, -1, 0 } << QVector<int> { 0, 0, 1 } << 0;
    QTest::newRow("sv_SE, last author")
        << "sv_SE" << QVector<int> { 24, -1, -1 } << QVector<int> { 1, 0, 0 } << 0;
}

// Records with names and titles in several scripts and letter cases, many alike: the sort
// gives the order that comparing the keys at every step gives.
void tst_SortExecute::sameOrderAsComparingKeys()
{
    QFETCH(QString, locale);
    QFETCH(QVector<int>, targets);
    QFETCH(QVector<int>, descending);
    QFETCH(int, caseSensitive);
    // Spellings that a collation may hold to be near or equal: letter case, accents, the two kana,
    // a full-width letter, an apostrophe, a dotted capital I, and no name at all.
    static const char16_t* const names[] = { u"Smith J", u"smith j", u"SMITH J", u"Sm\u00edth J",
        u"M\u00fcller K", u"Mueller K", u"Muller K", u"\u7530\u4e2d \u592a\u90ce",
        u"\u305f\u306a\u304b", u"\u30bf\u30ca\u30ab", u"\uff34anaka", u"O'Brien P", u"Obrien P",
        u"\u00c5berg L", u"Aberg L", u"Zhou Y", u"", u"\u0130nce A", u"ince A" };
    static const char16_t* const words[]
        = { u"cell", u"Cell", u"c\u00e9ll", u"2 cells", u"10 cells", u"-cell", u"\u7d30\u80de",
              u"\u3055\u3044\u307c\u3046", u"", u"(cell)", u"cell,", u"\U0001f600" };
    const int nameCount = int(sizeof names / sizeof names[0]);
    const int wordCount = int(sizeof words / sizeof words[0]);
    QList<QStringList> records;
    quint32 seed = 11;
    // The fixed seed makes a failing order come back on the next run. The product wraps at 32
    // bits, which is well defined for unsigned numbers, and the upper 16 bits give a number from 0
    // to range - 1.
    const auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return int(seed >> 16) % range;
    };
    for (int i = 0; i < 300; ++i) {
        const QString authors = QString::fromUtf16(names[next(nameCount)]) + QStringLiteral("<br>")
            + QString::fromUtf16(names[next(nameCount)]);
        QString title;
        // next(4) gives 0 to 3 and the loop runs down to 0, so a title has one to four words.
        for (int w = next(4); w >= 0; --w)
            title += QString::fromUtf16(words[next(wordCount)]) + QLatin1Char(' ');
        // About one year in six is empty, the others run from 1995 to 2002. So few values make
        // many of the 300 records tie, which gives the later keys work.
        const QString year = next(6) == 0 ? QString() : QString::number(1995 + next(8));
        records.append({ "24/01/01", authors, title, "", year });
    }
    DataModel model;
    // The whole tag is hashed for the file name, because several tags begin with the same letter.
    QVERIFY(!createFile(model,
        QStringLiteral("mixed%1.ref").arg(qHash(QByteArray(QTest::currentDataTag()))), records)
                 .isEmpty());
    QVector<tagRecordTable> rows = rowsOf(model, records.size());
    // The rows as a list sorted before may hold them: not in the order of the file.
    for (int i = int(rows.size()) - 1; i > 0; --i)
        std::swap(rows[i], rows[next(i + 1)]);
    tagSortOption option;
    for (int k = 0; k < 3; ++k) {
        option.targets[k] = targets.at(k);
        option.reversed[k] = descending.at(k) != 0;
    }
    option.caseSensitive = caseSensitive;
    sortsAsComparingKeys(rows, option, locale);
}

void tst_SortExecute::keysCutInsideSurrogatePairs_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("caseSensitive");
    QTest::newRow("C, letter case aside") << "C" << 0;
    QTest::newRow("C, letter case counts") << "C" << 1;
    QTest::newRow("en_US, letter case aside") << "en_US" << 0;
    QTest::newRow("de_DE, letter case aside") << "de_DE" << 0;
}

// A title keeps its first 80 units as key, which may end in half a surrogate pair; letters
// that grow when upper-cased (sharp s to SS) come before it. Upper-cased once or at every
// comparison, the keys give the same order.
void tst_SortExecute::keysCutInsideSurrogatePairs()
{
    QFETCH(QString, locale);
    QFETCH(int, caseSensitive);
    // Sharp s and 78 a make 79 units, so the first unit of a tail is the 80th and the last one the
    // key keeps.
    const QString head = QStringLiteral("\u00df") + QString(78, QLatin1Char('a'));
    // The first tail is the pair D83D DE00, of which the key keeps D83D. U+D7FF and U+E000 lie
    // just below and just above the surrogates, where an order by units and one by whole
    // characters can part.
    const QStringList tails = { QStringLiteral("\U0001f600"), QStringLiteral("\ue000"),
        QStringLiteral("\ud7ff"), QStringLiteral("\ufffd"), QStringLiteral("\U00010400z"),
        QStringLiteral("b"), QString() };
    QList<QStringList> records;
    for (const QString& tail : tails) {
        records.append({ "24/01/01", "A", head + tail, "", "2001" });
        // The same title with the ligature ff in front, whose upper case is also two letters.
        records.append(
            { "24/01/01", "A", QStringLiteral("\ufb00") + head.mid(1) + tail, "", "2001" });
    }
    DataModel model;
    QVERIFY(!createFile(model,
        QStringLiteral("halves%1.ref").arg(qHash(QByteArray(QTest::currentDataTag()))), records)
                 .isEmpty());
    QVector<tagRecordTable> rows = rowsOf(model, records.size());
    tagSortOption option;
    option.targets[0] = 2;
    option.caseSensitive = caseSensitive;
    sortsAsComparingKeys(rows, option, locale);
}

VORN_TEST_MAIN(tst_SortExecute)
#include "tst_sortexecute.moc"
