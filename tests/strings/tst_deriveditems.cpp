/*
 * Checks the items worked out from a record's stored ones: authors, editors, titles, the parts of
 * the source, and the dates. Each test fills a tagDataItems buffer and asks setEachItem() for a
 * derived item, itemDependency() for the stored item it rests on, or modifyString() for the text
 * to display. The results also depend on two settings outside the buffer, the field separators and
 * the current day. Both are fixed before the first test, and a test that changes them has to put
 * them back.
 */
#include "deriveditems.h"
#include "names.h"
#include "today.h"

#include <QtTest>
#include "testsupport.h"

// Items 13 to 28, in item order.
static const QStringList derivedColumns = { QStringLiteral("13 Author(s)"),
    QStringLiteral("14 Editor(s)"), QStringLiteral("15 Title"), QStringLiteral("16 Book Title"),
    QStringLiteral("17 Location"), QStringLiteral("18 Journal"), QStringLiteral("19 Volume"),
    QStringLiteral("20 Issue"), QStringLiteral("21 Page"), QStringLiteral("22 DOI"),
    QStringLiteral("23 First"), QStringLiteral("24 Last"), QStringLiteral("25 First list"),
    QStringLiteral("26 Last list"), QStringLiteral("27 Year"), QStringLiteral("28 Date") };

class TestDerivedItems : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void derived_data();
    void derived();
    void changedSeparator();
    void century_data();
    void century();
    void dependency();
    void display_data();
    void display();
    void displayOutOfRange();
};

// Runs parallel to typeLetters: the place of a type letter there is the place of its name here, so
// "R" at 1 gives "Review" and "1" at 7 gives "1:Unpublished". Add or move entries in both.
static QStringList groupNames()
{
    return { QStringLiteral("Journal"), QStringLiteral("Review"), QStringLiteral("Chapter"),
        QStringLiteral("Book"), QStringLiteral("Abstract"), QStringLiteral("Presentation"),
        QStringLiteral("Letter"), QStringLiteral("1:Unpublished"), QStringLiteral("2:"),
        QStringLiteral("3:") };
}

static const QString typeLetters = QStringLiteral("JRCBAPL123");

void TestDerivedItems::initTestCase()
{
    // An empty list selects the default separators, among them the (Ed), (In), (pp) and || that
    // the rows below are written with.
    setFieldSeparators(QStringList());
    // Stored dates have two-digit years, and the current day decides their century. With a fixed
    // day the expected dates do not change as time passes.
    Today::set(QDate(2024, 5, 10));
}

void TestDerivedItems::cleanupTestCase()
{
    // The null date takes the fixed day's place, so that day does not outlast the tests.
    Today::set(QDate());
}

void TestDerivedItems::derived_data()
{
    QTest::addColumn<QStringList>("stored"); // items 0 to 8
    QTest::addColumn<QStringList>("expected"); // items 13 to 28
    const auto u = [](const char* text) { return QString::fromUtf8(text); };

    // clang-format off
    QTest::newRow("journal article")
        << QStringList{"98/03/01", "Smith J, Brown K (Ed) Jones T", "Title (In) Book",
                       "J Biol Chem 265(3):1234-40 [doi:10.1/x]", "1998a", "", "", "", "EJ"}
        << QStringList{"Smith J, Brown K", "Jones T", "Title", "Book",
                       "", "J Biol Chem", "265", "3", "1234-1240", "doi:10.1/x",
                       "Smith J", "Brown K", "Smith J", "Brown K", "1998a", "1998/03/01"};
    // The quotes keep a corporate name together as one author. They stay in item 13 but are taken
    // off when the name stands alone as first or last author.
    QTest::newRow("quoted corporate author")
        << QStringList{"07/11/30", "\"World Health Organization\", Smith J", "Report", "", "2007",
                       "", "", "", "EJ"}
        << QStringList{"\"World Health Organization\", Smith J", "", "Report", "",
                       "", "", "", "", "", "",
                       "World Health Organization", "Smith J", "World Health Organization",
                       "Smith J", "2007", "2007/11/30"};
    // "Smith, John" is one name and not two, so it is both first and last author. Items 25 and 26
    // come from the list in item 7 instead. The page range 12-5 stays as stored in this book
    // record, while the journal row's 1234-40 is filled up to 1234-1240.
    QTest::newRow("single inverted author with list")
        << QStringList{"24/05/10", "Smith, John", "T", "Springer || Berlin (pp) 12-5", "2024",
                       "", "", "Abel A; Zorn Z", "EB"}
        << QStringList{"Smith, John", "", "T", "",
                       "Berlin", "Springer", "", "", "12-5", "",
                       "Smith, John", "Smith, John", "Abel A", "Zorn Z", "2024", "2024/05/10"};
    // Sources as the RIS and MEDLINE readers write records without a volume: no colon, read
    // from the end, the issue and the pages, never a volume.
    QTest::newRow("RIS source without a volume")
        << QStringList{"21/05/01", "Doe A", "T",
                       "Colombia Internacional [10.7440/colombiaint107.2021.06] (107) 139-162",
                       "2021", "", "", "", "EJ"}
        << QStringList{"Doe A", "", "T", "",
                       "", "Colombia Internacional", "", "107", "139-162",
                       "10.7440/colombiaint107.2021.06",
                       "Doe A", "Doe A", "Doe A", "Doe A", "2021", "2021/05/01"};
    // The pages follow the issue without a blank and are still told apart; 139-62 becomes 139-162.
    QTest::newRow("MEDLINE source without a volume")
        << QStringList{"21/05/01", "Doe A", "T", "Rev Med [10.1/x] (4)139-62", "2021", "", "",
                       "", "EJ"}
        << QStringList{"Doe A", "", "T", "",
                       "", "Rev Med", "", "4", "139-162", "10.1/x",
                       "Doe A", "Doe A", "Doe A", "Doe A", "2021", "2021/05/01"};
    QTest::newRow("book colon")
        << QStringList{"", "Smith J", "", "Springer: 12", "", "", "", "", "EB"}
        << QStringList{"Smith J", "", "", "",
                       "", "", "Springer", "", "", "",
                       "Smith J", "Smith J", "Smith J", "Smith J", "", ""};
    // The K marks a local record. Without a list in item 7 its items 25 and 26 stay empty, whereas
    // a record marked E falls back on the authors in item 1.
    QTest::newRow("local record without list")
        << QStringList{"01/01/01", u("山田太郎、鈴木花子 (Ed) 佐藤一郎"), u("癌の研究"),
                       u("日本医事新報 12(3):45-8"), "2001", "", "", "", "KJ"}
        << QStringList{u("山田太郎、鈴木花子"), u("佐藤一郎"), u("癌の研究"), "",
                       "", u("日本医事新報"), "12", "3", "45-48", "",
                       u("山田太郎"), u("鈴木花子"), "", "", "2001", "2001/01/01"};
    QTest::newRow("local record with list")
        << QStringList{"", u("山田太郎、鈴木花子"), "", "", "", "", "",
                       u("やまだ たろう、すずき はなこ"), "KB"}
        << QStringList{u("山田太郎、鈴木花子"), "", "", "",
                       "", "", "", "", "", "",
                       u("山田太郎"), u("鈴木花子"), u("やまだ たろう"), u("すずき はなこ"), "", ""};
    // With nothing before (Ed) every name is an editor, so the author items, first and last
    // included, are empty.
    QTest::newRow("editors only")
        << QStringList{"", "(Ed) Jones T, Roe P", "", "", "", "", "", "", "ER"}
        << QStringList{"", "Jones T, Roe P", "", "",
                       "", "", "", "", "", "",
                       "", "", "", "", "", ""};
    QTest::newRow("empty record")
        << QStringList{"", "", "", "", "", "", "", "", ""}
        << QStringList{"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""};
    // clang-format on
}

void TestDerivedItems::derived()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, expected);
    tagDataItems buffer;
    for (int i = 0; i < stored.size(); ++i)
        buffer.item[i] = stored.at(i);
    for (int item = 13; item <= 28; ++item) {
        const QString got = setEachItem(&buffer, item);
        // Compared by hand rather than with QCOMPARE so that the failure names the item. Expected
        // values start at item 13, hence the offset.
        if (got != expected.at(item - 13))
            QFAIL(qPrintable(QStringLiteral("%1: \"%2\", expected \"%3\"")
                                 .arg(derivedColumns.at(item - 13), got, expected.at(item - 13))));
    }
    // Stored items and numbers out of range give an empty text; 12 and 29 are the neighbours of
    // the derived range.
    for (int item : { -1, 0, 4, 12, 29, 100 })
        QVERIFY(setEachItem(&buffer, item).isEmpty());
}

void TestDerivedItems::changedSeparator()
{
    tagDataItems buffer;
    buffer.item[1] = QStringLiteral("Smith J, Brown K / Jones T");
    buffer.item[8] = QStringLiteral("EJ");
    // Under the default separators a slash is ordinary text, so it stays within the last author's
    // name.
    QCOMPARE(setEachItem(&buffer, 24), QStringLiteral("Brown K / Jones T"));
    // The first entry takes the place of (Ed). The same buffer now gives other results, so nothing
    // derived earlier may be reused after a change.
    setFieldSeparators({ QStringLiteral("/"), QStringLiteral("(In)"), QStringLiteral("(pp)"),
        QStringLiteral("||") });
    QCOMPARE(setEachItem(&buffer, 24), QStringLiteral("Brown K"));
    QCOMPARE(setEachItem(&buffer, 14), QStringLiteral("Jones T"));
    // The separators are shared by the tests that follow, which expect the defaults.
    setFieldSeparators(QStringList());
}

void TestDerivedItems::century_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("date");
    QTest::newRow("last century") << "98/03/01"
                                  << "1998/03/01";
    QTest::newRow("this century") << "07/11/30"
                                  << "2007/11/30";
    // The whole date is compared, not just the year: 24/05/10 is the fixed day itself and belongs
    // to this century, while 24/05/11 would lie in the future and so becomes 1924.
    QTest::newRow("today") << "24/05/10"
                           << "2024/05/10";
    QTest::newRow("tomorrow") << "24/05/11"
                              << "1924/05/11";
    QTest::newRow("empty") << ""
                           << "";
}

void TestDerivedItems::century()
{
    QFETCH(QString, stored);
    tagDataItems buffer;
    buffer.item[0] = stored;
    QTEST(setEachItem(&buffer, 28), "date");
}

void TestDerivedItems::dependency()
{
    tagDataItems buffer;
    buffer.item[8] = QStringLiteral("EJ");
    // Indexed by item number: 13 and 14 rest on item 1, 15 and 16 on item 2, 17 to 22 on item 3,
    // and 23 to 26 on item 1 again. The remaining items give 0.
    const QList<int> expected
        = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 3, 3, 3, 3, 1, 1, 1, 1, 0, 0 };
    for (int item = 0; item < 29; ++item)
        QCOMPARE(itemDependency(&buffer, item), expected.at(item));
    QCOMPARE(itemDependency(&buffer, -1), 0);
    QCOMPARE(itemDependency(&buffer, 29), 0);
    buffer.item[8] = QStringLiteral("KJ");
    // A local record takes its list authors from item 7 even while that is empty; a western one
    // does so once item 7 is filled, as the last two checks show.
    QCOMPARE(itemDependency(&buffer, 25), 7);
    QCOMPARE(itemDependency(&buffer, 26), 7);
    buffer.item[8] = QStringLiteral("EJ");
    buffer.item[7] = QStringLiteral("Abel A");
    QCOMPARE(itemDependency(&buffer, 25), 7);
    QCOMPARE(itemDependency(&buffer, 26), 7);
}

void TestDerivedItems::display_data()
{
    // Bit n set means item n of the buffer is valid as it stands. 0x1fff covers items 0 to 12,
    // 0x1fffffff items 0 to 28, and -1 sets every bit.
    QTest::addColumn<int>("mask");
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("shown");
    QTest::newRow("western group") << 0 << "ER" << 8 << "Review";
    // The second letter of the group picks the name; a K as the first adds "(J)".
    QTest::newRow("local group") << 0 << "KR" << 8 << "Review(J)";
    QTest::newRow("user group") << 0x1fff << "K1" << 8 << "1:Unpublished(J)";
    QTest::newRow("empty user group") << 0x1fff << "E3" << 8 << "3:";
    QTest::newRow("unknown letter") << 0x1fff << "EX" << 8 << "";
    QTest::newRow("short group item") << 0x1fff << "E" << 8 << "";
    // With its bit clear, item 4 is cut to four characters, "2001a" to "2001". Item 27 shows the
    // year in full even then.
    QTest::newRow("year cut") << 0 << "EJ" << 4 << "2001";
    QTest::newRow("year valid") << 0x1fff << "EJ" << 4 << "2001a";
    QTest::newRow("year received deleted") << -1 << "EJ" << 4 << "2001a";
    // Bit 23 is set, so the buffer's own text is shown although it does not match the authors. In
    // the next row the bit is clear and the item is worked out from item 1.
    QTest::newRow("derived valid") << 0x1fffffff << "EJ" << 23 << "stale";
    QTest::newRow("derived computed") << 0x1fff << "EJ" << 23 << "Smith J";
    QTest::newRow("year full computed") << 0 << "EJ" << 27 << "2001a";
    QTest::newRow("stored item") << 0 << "EJ" << 1 << "Smith J, Doe K";
}

void TestDerivedItems::display()
{
    QFETCH(int, mask);
    QFETCH(QString, group);
    QFETCH(int, item);
    tagDataItems buffer;
    buffer.itemMask = mask;
    buffer.item[1] = QStringLiteral("Smith J, Doe K");
    buffer.item[4] = QStringLiteral("2001a");
    buffer.item[8] = group;
    buffer.item[23] = QStringLiteral("stale");
    QTEST(modifyString(&buffer, item, groupNames(), typeLetters), "shown");
}

void TestDerivedItems::displayOutOfRange()
{
    tagDataItems buffer;
    buffer.itemMask = -1;
    // The mask is -1, so it cannot be what turns these numbers down. Item 31 would meet the sign
    // bit and 32 lies beyond a 32-bit mask, so the range has to be checked before the bit.
    for (int item : { -1, 29, 31, 32, 1000 })
        QVERIFY(modifyString(&buffer, item, groupNames(), typeLetters).isEmpty());
    QVERIFY(modifyString(nullptr, 1, groupNames(), typeLetters).isEmpty());
    // Fewer names than type letters: no name rather than a read past the list.
    buffer.item[8] = QStringLiteral("K3");
    // The missing name leaves an empty text, to which the local suffix is still added.
    QCOMPARE(modifyString(&buffer, 8, QStringList(), typeLetters), QStringLiteral("(J)"));
}

VORN_TEST_GUILESS_MAIN(TestDerivedItems)
#include "tst_deriveditems.moc"
