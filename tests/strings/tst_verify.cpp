/*
 * Pins down how bibliographic records are keyed, compared and matched as duplicates. Much of it is
 * table-driven: a _data slot fills named columns, and the slot of the same name copies one row
 * into tagDataItems records and checks what the free functions return. makeVerify gives a record's
 * present key, earlierVerifyKeys the different ones it had before; two tests call them in changing
 * orders, since an answer must not depend on the record asked about previously. The other tests
 * compare pairs, from reading a DOI up to similarRecords, whose verdict similarTexts must repeat
 * from texts prepared beforehand.
 */
#include "identifiers.h"
#include "names.h"
#include "verify.h"

#include <QtTest>
#include "testsupport.h"

// Qt Test runs the private slots in the order declared here. A slot whose name ends in _data is
// not run as a test but called ahead of its namesake, which then runs once for each row. Records
// are locals of the tests, so no fixture has to be reset between them.
class TestVerify : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void duplicateKey_data();
    void duplicateKey();
    void keyReadsOnly();
    void earlierKey_data();
    void earlierKey();
    void keysAgreeInAnyOrder();
    void keyAfterAnotherAsAlone_data();
    void keyAfterAnotherAsAlone();
    void symbols_data();
    void symbols();
    void sameWork_data();
    void sameWork();
    void differentIdentifiers_data();
    // This slot, like firstDoi and similarRecords, bears the name of the free function it tests.
    // Inside the class the plain name finds the member, which takes no arguments, so the calls
    // need a leading "::".
    void differentIdentifiers();
    void firstDoi_data();
    void firstDoi();
    void identifiersAsRead_data();
    void identifiersAsRead();
    void similarRecords_data();
    void similarRecords();
    void similarTextsAgree();
};

void TestVerify::initTestCase()
{
    // Qt Test calls this slot once, ahead of the first test. The list is set here and not passed
    // with the later calls, so the expected values below belong to an empty list of separators.
    setFieldSeparators(QStringList());
}

// Where volume or pages can be read, a key is "!", the first character of the source, two digits
// of the year, the volume, "_" and the pages. Otherwise the source's text follows "!" and the
// year, and authors fill the room left. Without a source the key starts with "!_" and goes on with
// the year and the authors.
void TestVerify::duplicateKey_data()
{
    // Values are matched to columns by position, so a new column here needs a value at the same
    // place in each row, and a QFETCH of the same name and type in the test.
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("authors");
    QTest::addColumn<QString>("uid");
    QTest::addColumn<bool>("useUID");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("key");

    // The key is J, 01, 265, "_" and the pages. The issue (3) is left out, and the shortened last
    // page 40 takes its missing digits from 1234, which makes 1240.
    QTest::newRow("volume and page") << "2001"
                                     << "J Biol Chem 265(3):1234-40"
                                     << "EJ"
                                     << ""
                                     << "" << false << 25 << "!J01265_1234-1240";
    QTest::newRow("colon") << "1999"
                           << "Nature 405:12"
                           << "EJ"
                           << ""
                           << "" << false << 25 << "!N99405_12";
    // With no colon the 405 is not split off as a volume; it stays in the source's text behind
    // "!99".
    QTest::newRow("neither volume nor page") << "1999"
                                             << "Nature 405"
                                             << "EJ"
                                             << ""
                                             << "" << false << 25 << "!99Nature 405";
    // A year of two digits counts as unreadable, so "xx" stands in its place, as it does for an
    // empty year further down. The comma between the names becomes "_".
    QTest::newRow("no source") << "99"
                               << ""
                               << "EJ"
                               << "Smith J, Doe K"
                               << "" << false << 25 << "!_xxSmith J_ Doe K";
    // The length includes the prefix: "!_03" takes 4 of the 25 characters, so 21 remain for the
    // authors and the third name is cut off.
    QTest::newRow("no source long authors") << "2003"
                                            << ""
                                            << "EJ"
                                            << "Abcdefghij Klmnopqrst Uvwxyz"
                                            << "" << false << 25 << "!_03Abcdefghij Klmnopqrst";
    // "!10" and the nine characters of "Springer." leave 13 of 25 free, so the authors are
    // appended. No separator is added between them; the "_" is the source's own point.
    QTest::newRow("source padded by authors") << "2010"
                                              << "Springer."
                                              << "EB"
                                              << "Smith J"
                                              << "" << false << 25 << "!10Springer_Smith J";
    // Three characters of prefix and 22 of source make 25. The cut falls just behind a blank, and
    // that blank stays in the key.
    QTest::newRow("long source not padded") << "2010"
                                            << "A very long publisher name, City"
                                            << "EB"
                                            << "Smith J"
                                            << "" << false << 25 << "!10A very long publisher ";
    // A source of nothing but blanks and a point counts as no source, hence the "_" after "!" and
    // the authors in its place.
    QTest::newRow("only a point") << "2010"
                                  << " . "
                                  << "EJ"
                                  << "Smith J"
                                  << "" << false << 25 << "!_10Smith J";
    // A year alone does not identify a record: the result is an empty string, meaning no key.
    QTest::newRow("year only") << "2001"
                               << ""
                               << "EJ"
                               << ""
                               << "" << false << 25 << "";
    // Pages are found here without a colon, but no volume, so "_" follows the year directly. The
    // last page 9 is completed from 12 to 19.
    QTest::newRow("book pages") << "2005"
                                << "Wiley (pp) 12-9"
                                << "EB"
                                << "Smith J"
                                << "" << false << 25 << "!W05_12-19";
    // The key opens with W05 like one with pages, yet the 12 is not taken as volume or page. The
    // source's text up to the colon follows instead, and no authors are added although there is
    // room.
    QTest::newRow("book colon no pages") << "2005"
                                         << "Wiley: 12"
                                         << "EB"
                                         << "Smith J"
                                         << "" << false << 25 << "!W05Wiley_";
    // The bracketed DOI has a colon of its own, which must not be taken for the one between volume
    // and pages. The key is C, 01, 5, "_" and 10-19.
    QTest::newRow("identifier ignored") << "2001"
                                        << "Cell 5:10-9 [doi:10.1/x]"
                                        << "EJ"
                                        << ""
                                        << "" << false << 25 << "!C015_10-19";
    // Words after a bracketed identifier with no colon are neither volume nor page here:
    // the same source with and without its DOI keys alike.
    QTest::newRow("identifier before volume, no colon")
        << "2018" << "PLOS NEGLECTED TROPICAL DISEASES [10.1371/journal.pntd.0006111] 12(1)"
        << "EJ"
        << "Smith J"
        << "" << false << 25 << "!18PLOS NEGLECTED TROPICA";
    QTest::newRow("same source without identifier")
        << "2018"
        << "PLOS NEGLECTED TROPICAL DISEASES 12(1)"
        << "EJ"
        << "Smith J"
        << "" << false << 25 << "!18PLOS NEGLECTED TROPICA";
    // Here the colon behind 12(1) lets the volume be read past the identifier: P, 18, 12, "_" and
    // e6111, with the letter of the page kept.
    QTest::newRow("identifier before volume and pages")
        << "2018" << "PLOS Negl Trop Dis [10.1371/x] 12(1):e6111"
        << "EJ"
        << ""
        << "" << false << 25 << "!P1812_e6111";
    // Identifiers in other places: a volume or page only where a colon marks them.
    QTest::newRow("identifier before the journal")
        << "2018" << "[10.1371/x] PLOS ONE 12(1)" << "EJ" << "Smith J" << "" << false << 25
        << "!18_10_1371_x_ PLOS ONE 1";
    // Two identifiers are not taken out of the text as a single one before the volume is. They
    // count towards the length: "!18" and "J Chem " make 10, "[10.1/a] " brings it to 19, and six
    // characters of the second one fill up the 25.
    QTest::newRow("two identifiers")
        << "2018" << "J Chem [10.1/a] [10.1/b] 12(1)" << "EJ" << "Smith J" << "" << false << 25
        << "!18J Chem _10_1_a_ _10_1_";
    QTest::newRow("brackets without identifier")
        << "2018" << "Journal of Things [note] 5" << "EJ" << "Smith J" << "" << false << 25
        << "!18Journal of Things _not";
    // Of the two colons the one inside the brackets is passed over, so 5 is the volume and not
    // something cut from the identifier.
    QTest::newRow("colon inside identifier, pages")
        << "2018" << "Cell [10.1002/(SICI)1:2] 5(2):10-19" << "EJ" << "Smith J" << "" << false
        << 25 << "!C185_10-19";
    QTest::newRow("colon inside identifier, no pages")
        << "2018" << "Long Journal Name [10.1/a:b] 12(1)" << "EJ" << "Smith J" << "" << false
        << 25 << "!18Long Journal Name _10_";
    QTest::newRow("kanji journal, identifier, pages")
        << "2018" << "日本内科学会雑誌 [10.2169/x] 107(3):55-9" << "EJ" << "Smith J" << "" << false
        << 25 << "!日18107_55-59";
    // The length counts characters and not bytes: 3 for "!18", 8 kanji, a blank, 11 for the
    // identifier, a blank and the "1" make 25. Unlike in the PLOS row above, the identifier stays
    // in the text.
    QTest::newRow("kanji journal, identifier, no pages")
        << "2018" << "日本内科学会雑誌 [10.2169/x] 107(3)" << "EJ" << "Smith J" << "" << false << 25
        << "!18日本内科学会雑誌 _10_2169_x_ 1";
    QTest::newRow("identifier, no year")
        << "" << "PLOS ONE [10.1/x] 12(1)" << "EJ" << "Smith J" << "" << false << 25
        << "!xxPLOS ONE _10_1_x_ 12(1";
    QTest::newRow("symbols in source") << "2001"
                                       << "Proc. Natl. Acad. Sci. U.S.A. 98:1-5"
                                       << "EJ"
                                       << ""
                                       << "" << false << 25 << "!P0198_1-5";
    // The key is "!UID" and then removeSymbols() of the UID, which turns the first of several
    // characters into "!": P123 becomes "!123". Year and source do not enter it.
    QTest::newRow("uid") << "2001"
                         << "Nature 405:12"
                         << "EJ"
                         << ""
                         << "P123" << true << 25 << "!UID!123";
    // removeSymbols() leaves a text of one character as it is, so the A survives here while the P
    // of P123 does not.
    QTest::newRow("one-character uid") << ""
                                       << ""
                                       << "EJ"
                                       << ""
                                       << "A" << true << 25 << "!UIDA";
    QTest::newRow("uid with symbols") << ""
                                      << ""
                                      << "EJ"
                                      << ""
                                      << "10.1/x:y" << true << 25 << "!UID!0_1_x_y";
    // Asking for the UID key of a record without a UID falls back to the source, with the same
    // result as the "colon" row.
    QTest::newRow("empty uid") << "1999"
                               << "Nature 405:12"
                               << "EJ"
                               << ""
                               << "" << true << 25 << "!N99405_12";
    QTest::newRow("uid not used") << "1999"
                                  << "Nature 405:12"
                                  << "EJ"
                                  << ""
                                  << "P123" << false << 25 << "!N99405_12";
    // A length too short for the prefix gives no key rather than a cut one: "!99" needs three
    // characters and gets two here; "!_99" in the next row needs four and gets three.
    QTest::newRow("tiny length") << "1999"
                                 << "Springer"
                                 << "EB"
                                 << "Smith J"
                                 << "" << false << 2 << "";
    QTest::newRow("tiny length no source") << "1999"
                                           << ""
                                           << "EJ"
                                           << "Smith J"
                                           << "" << false << 3 << "";
    QTest::newRow("no group item") << "1999"
                                   << "Nature 405:12"
                                   << ""
                                   << ""
                                   << "" << false << 25 << "!N99405_12";
    QTest::newRow("japanese journal")
        << "2008" << QString::fromUtf8("日本医事新報 12(3):45-8") << "KJ"
        << ""
        << "" << false << 25 << QString::fromUtf8("!日0812_45-48");
    // The ideographic comma is not among the symbols replaced, so it stays, and the authors follow
    // the source directly.
    QTest::newRow("japanese book")
        << "2008" << QString::fromUtf8("医学書院、東京") << "KB" << QString::fromUtf8("山田太郎")
        << "" << false << 25 << QString::fromUtf8("!08医学書院、東京山田太郎");
    QTest::newRow("japanese no source")
        << "2008"
        << ""
        << "KJ" << QString::fromUtf8("山田太郎、鈴木花子") << "" << false << 25
        << QString::fromUtf8("!_08山田太郎、鈴木花子");
    // The braces, the control character U+0085 and the tilde each become "_", which is why three
    // of them end the key.
    QTest::newRow("control characters")
        << "1999"
        << ""
        << "EJ" << QString::fromUtf8("Smith{J}\u0085~") << "" << false << 25 << "!_99Smith_J___";
}

void TestVerify::duplicateKey()
{
    QFETCH(QString, year);
    QFETCH(QString, source);
    QFETCH(QString, group);
    QFETCH(QString, authors);
    QFETCH(QString, uid);
    QFETCH(bool, useUID);
    QFETCH(int, length);
    // The fields used by number throughout: 1 holds the authors, 3 the source, 4 the year, 8 the
    // group and 12 the UID; 2, set in later tests, is the title.
    tagDataItems record;
    record.item[1] = authors;
    record.item[3] = source;
    record.item[4] = year;
    record.item[8] = group;
    record.item[12] = uid;
    // QTEST compares the result with the column named "key" of the current row, so that column has
    // no QFETCH.
    QTEST(makeVerify(&record, length, useUID), "key");
}

void TestVerify::keyReadsOnly()
{
    tagDataItems record;
    record.item[1] = QStringLiteral("Smith J");
    record.item[3] = QStringLiteral(" Springer. ");
    record.item[4] = QStringLiteral("2010");
    record.item[8] = QStringLiteral("EB");
    const QString key = makeVerify(&record, 25, false);
    // The blanks around the source go into the key: "!10", " Springer_ " and "Smith J". The checks
    // that follow make sure that neither they nor the point were altered in the record itself, and
    // that a second call gives the same key.
    QCOMPARE(key, QStringLiteral("!10 Springer_ Smith J"));
    QCOMPARE(record.item[3], QStringLiteral(" Springer. "));
    QCOMPARE(makeVerify(&record, 25, false), key);
    // A null record is allowed and has neither a present key nor earlier ones.
    QVERIFY(makeVerify(nullptr, 25, false).isEmpty());
    QVERIFY(earlierVerifyKeys(nullptr, 25, false).isEmpty());
}

// An empty expected value means that the record has no earlier key that differs from today's. In
// the first row the volume behind the identifier was once read: P, 18, 12 and "_" with no page
// make "!P1812_", while today's key for that source is "!18PLOS NEGLECTED TROPICA".
void TestVerify::earlierKey_data()
{
    QTest::addColumn<QString>("authors");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("uid");
    QTest::addColumn<bool>("useUID");
    QTest::addColumn<QString>("earlier");
    const QString smith = QStringLiteral("Smith J");
    const QString uid = QStringLiteral("W1");
    // Only a source whose volume stood after a bracketed identifier was keyed otherwise.
    QTest::newRow("identifier before volume")
        << smith << "PLOS NEGLECTED TROPICAL DISEASES [10.1371/journal.pntd.0006111] 12(1)"
        << uid << false << "!P1812_";
    // An issue and pages after the identifier were read as a volume "139-162".
    QTest::newRow("identifier before issue and pages")
        << smith << "Colombia Internacional [10.1/x] (107) 139-162" << uid << false
        << "!C18139-162_";
    QTest::newRow("no identifier")
        << smith << "PLOS NEGLECTED TROPICAL DISEASES 12(1)" << uid << false << "";
    // The colon lets today's key read volume and pages behind the identifier too, so old and new
    // agree and nothing is reported.
    QTest::newRow("colon") << smith << "Cell [10.1/x] 5(2):10-9" << uid << false << "";
    QTest::newRow("identifier last") << smith << "Nature 405 [10.1/x]" << uid << false << "";
    // The source would give an earlier key, but with a UID in use the source is not read at all.
    QTest::newRow("keyed by uid") << smith << "Name [10.1/x] 12(1)" << uid << true << "";
    // Builds before read the items as stored, tags and all: a tag where the key reads gives
    // another key; untagged items give today's key, which is no earlier one.
    QTest::newRow("tag in the source")
        << smith << "<i>Nature</i> 405:12" << QString() << false << "!_18405_12";
    // The stored text went in tags and all, and the symbols of the tags became "_": behind "!_18",
    // "<b>Smith</b> J" turns into "_b_Smith__b_ J".
    QTest::newRow("tag in the authors, no source")
        << "<b>Smith</b> J" << QString() << QString() << false << "!_18_b_Smith__b_ J";
    // The authors do not enter a key made from volume and page, so their tags make no difference.
    QTest::newRow("tag in the authors, source read")
        << "<b>Smith</b> J" << "Nature 405:12" << QString() << false << "";
    // removeSymbols() turns the W into "!", "<i>" into "_i_" and "</i>" into "__i_", with the 1
    // left between them.
    QTest::newRow("tag in the uid")
        << smith << "Nature 405:12" << "W<i>1</i>" << true << "!UID!_i_1__i_";
    QTest::newRow("tag in an unread uid")
        << smith << "Nature 405:12" << "W<i>1</i>" << false << "";
    QTest::newRow("line break in the authors")
        << "Smith J<br>Lee K" << QString() << QString() << false << "!_18Smith J_br_Lee K";
    // The "_" after "!" is the "<" that the stored source begins with. Then come 18, the volume 12
    // from behind the identifier, and "_" without a page.
    QTest::newRow("tag and identifier")
        << smith << "<i>PLOS</i> [10.1/x] 12(1)" << QString() << false << "!_1812_";
}

void TestVerify::earlierKey()
{
    QFETCH(QString, authors);
    QFETCH(QString, source);
    QFETCH(QString, uid);
    QFETCH(bool, useUID);
    tagDataItems record;
    record.item[1] = authors;
    record.item[3] = source;
    // Year and group are the same for all rows, so the 18 in the expected keys comes from here.
    record.item[4] = QStringLiteral("2018");
    record.item[8] = QStringLiteral("EJ");
    record.item[12] = uid;
    QTEST(earlierVerifyKey(&record, 25, useUID), "earlier");
}

// Asks for the keys of 28 records (seven author texts under four sources) in three different
// orders. The results must be the same each time, whatever was asked just before.
void TestVerify::keysAgreeInAnyOrder()
{
    const QString names = QStringLiteral("Smith J, Lee K, Brown A, Chen B");
    // Without a source, 21 characters of authors fit behind "!_18" in a key of 25. The texts are
    // chosen around that limit: some agree up to it and differ only later, left(18) ends short of
    // it so that the "<br>" added falls within reach, and left(21) ends exactly on it so that the
    // "<u>" lies just beyond.
    const QStringList authors { names, names + QStringLiteral(", <i>Wu</i> C"),
        QStringLiteral("<b>Smith</b> J, Lee K, Brown A, Chen B"), names.left(18),
        names.left(18) + QStringLiteral("<br>Wu C"), names.left(21) + QStringLiteral("<u>x</u>"),
        names + QStringLiteral(", Wu C") };
    const QStringList sources { QString(), QStringLiteral("Nature 405:12"),
        QStringLiteral("Nature [10.1/x] 12(1)"), QStringLiteral("<i>Nature</i> [10.1/x] 12(1)") };
    QList<tagDataItems> records;
    for (const QString& source : sources) {
        for (const QString& text : authors) {
            tagDataItems record;
            record.item[1] = text;
            record.item[3] = source;
            record.item[4] = QStringLiteral("2018");
            record.item[8] = QStringLiteral("EJ");
            records << record;
        }
    }
    QList<QPair<QString, QStringList>> forward;
    // The braces guarantee evaluation from left to right, so in this pass the present key is asked
    // for first and the earlier ones after it.
    for (const tagDataItems& record : records)
        forward.append({ makeVerify(&record, 25, false), earlierVerifyKeys(&record, 25, false) });
    // Backwards, each record follows its other neighbour, and the two calls change places, so the
    // earlier keys are asked for before the present one.
    for (int i = int(records.size()) - 1; i >= 0; --i) {
        const tagDataItems& record = records.at(i);
        QCOMPARE(earlierVerifyKeys(&record, 25, false), forward.at(i).second);
        QCOMPARE(makeVerify(&record, 25, false), forward.at(i).first);
    }
    // Going in steps of two gives each record a third predecessor, i - 2 after i - 1 and i + 1 in
    // the passes above.
    for (int i = 0; i < int(records.size()); i += 2) {
        QCOMPARE(makeVerify(&records.at(i), 25, false), forward.at(i).first);
        QCOMPARE(earlierVerifyKeys(&records.at(i), 25, false), forward.at(i).second);
    }
}

void TestVerify::keyAfterAnotherAsAlone_data()
{
    QTest::addColumn<QString>("authorsA");
    QTest::addColumn<QString>("authorsB");
    QTest::addColumn<QString>("sourceA");
    QTest::addColumn<QString>("sourceB");
    QTest::addColumn<QString>("uid");
    QTest::addColumn<int>("length");
    // Five line ends are ten characters, exactly the length given in the first row. The two author
    // texts therefore agree in their first ten stored characters and differ only in the name
    // behind, so a comparison that stops at the length would take one record for the other.
    const QString ends = QStringLiteral("\r\n\r\n\r\n\r\n\r\n");
    // The seen text's first characters reach past the stored text's first length ones.
    QTest::newRow("authors-line-ends-before-the-length")
        << ends + QStringLiteral("Xavier") << ends + QStringLiteral("Yvonne") << QString()
        << QString() << QString() << 10;
    // A UID that reads as nothing keys the record by its source.
    QTest::newRow("uid-that-reads-empty")
        << QStringLiteral("Smith A") << QStringLiteral("Jones B") << QStringLiteral("J Chem 12:1-5")
        << QStringLiteral("J Phys 40:7-9") << QStringLiteral("<i></i>") << 20;
    // Both records have the same UID but different sources: their keys are equal when the UID is
    // used and differ when it is not. An answer remembered from one mode must not turn up in the
    // other.
    QTest::newRow("uid-that-reads")
        << QStringLiteral("Smith A") << QStringLiteral("Jones B") << QStringLiteral("J Chem 12:1-5")
        << QStringLiteral("J Phys 40:7-9") << QStringLiteral("<i>u1</i>") << 20;
}

// The keys of a record asked right after another's are those it has asked alone.
void TestVerify::keyAfterAnotherAsAlone()
{
    QFETCH(QString, authorsA);
    QFETCH(QString, authorsB);
    QFETCH(QString, sourceA);
    QFETCH(QString, sourceB);
    QFETCH(QString, uid);
    QFETCH(int, length);
    // The filler has tags in its authors, source, year and UID, and an identifier in its source,
    // and shares none of these texts with the rows. Asking for it replaces whatever was remembered
    // of a or b.
    tagDataItems filler;
    filler.item[1] = QStringLiteral("<i>Zed</i> Q");
    filler.item[3] = QStringLiteral("<b>J</b> Zz [10.1/x] 9(2):1-2");
    filler.item[4] = QStringLiteral("<b>1999</b>");
    filler.item[12] = QStringLiteral("<i>f</i>");
    tagDataItems a;
    tagDataItems b;
    a.item[1] = authorsA;
    b.item[1] = authorsB;
    a.item[3] = sourceA;
    b.item[3] = sourceB;
    a.item[4] = b.item[4] = QStringLiteral("2001");
    a.item[12] = b.item[12] = uid;
    // Both modes run for each row, including those with an empty UID, where the two have to take
    // the same way through the source.
    for (const bool useUID : { false, true }) {
        // Each asked alone: right after a record that fills every form's memo otherwise.
        const auto alone = [&](const tagDataItems& record) {
            makeVerify(&filler, length, useUID);
            earlierVerifyKeys(&filler, length, useUID);
            // The list holds the earlier keys with the present key at its end; the checks below
            // rely on that place when they call last(). The lambda returns by value, so the
            // temporary list is copied out before it ends.
            return earlierVerifyKeys(&record, length, useUID)
                << makeVerify(&record, length, useUID);
        };
        const QStringList keysA = alone(a);
        const QStringList keysB = alone(b);
        // Each record takes its turn as the second one, because a leftover may do harm in one
        // direction and not in the other.
        for (const bool aFirst : { true, false }) {
            const tagDataItems& first = aFirst ? a : b;
            const tagDataItems& second = aFirst ? b : a;
            const QStringList& keys = aFirst ? keysB : keysA;
            makeVerify(&first, length, useUID);
            earlierVerifyKeys(&first, length, useUID);
            QCOMPARE(makeVerify(&second, length, useUID), keys.last());
            // keys.last() is appended to complete the list for the comparison; what is tested here
            // is the part in front of it, the earlier keys.
            QCOMPARE(earlierVerifyKeys(&second, length, useUID) << keys.last(), keys);
            // The second round leaves out makeVerify, so the earlier keys of the second record are
            // asked for directly after those of the first.
            earlierVerifyKeys(&first, length, useUID);
            QCOMPARE(earlierVerifyKeys(&second, length, useUID) << keys.last(), keys);
        }
    }
}

void TestVerify::symbols_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    QTest::newRow("one character") << "a"
                                   << "a";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("colon") << "!a:b"
                           << "!a_b";
    // The first of several characters becomes "!" whatever it was, a letter included. That is why
    // the other rows start their text with "!".
    QTest::newRow("first replaced") << "xy"
                                    << "!y";
    QTest::newRow("all symbols") << "!!\"#$%&'*+,./:;<=>?[\\]^`"
                                 << "!_______________________";
    // Blank, parentheses, hyphen, "@" and "_" are not replaced.
    QTest::newRow("kept") << "!a (b)-c@d_e 9"
                          << "!a (b)-c@d_e 9";
    // The replaced range runs from "{" through U+009F, seven characters here; U+00A0, directly
    // behind it, stays as it is.
    QTest::newRow("braces and C1") << QString::fromUtf8("!{|}~\u007f\u0080\u009f\u00a0é")
                                   << QString::fromUtf8("!_______\u00a0é");
    // The full-width colon is a different character from the ASCII one and stays.
    QTest::newRow("japanese") << QString::fromUtf8("!日本：語") << QString::fromUtf8("!日本：語");
}

void TestVerify::symbols()
{
    QFETCH(QString, text);
    QTEST(removeSymbols(text), "result");
}

// Two records count as the same work when year, first author and the start of the title agree.
// Case matters in author and title, while punctuation within the author's name and the authors
// after the first do not.
void TestVerify::sameWork_data()
{
    QTest::addColumn<QString>("yearA");
    QTest::addColumn<QString>("authorsA");
    QTest::addColumn<QString>("titleA");
    QTest::addColumn<QString>("yearB");
    QTest::addColumn<QString>("authorsB");
    QTest::addColumn<QString>("titleB");
    QTest::addColumn<bool>("same");
    const QString title = QStringLiteral("Cancer cell biology");
    // The letter behind the year is not compared, "Smith, J." reads like "Smith J", and the titles
    // agree in their first 12 characters, "Cancer cell ", before they part.
    QTest::newRow("same work") << "2001a"
                               << "Smith, J.; Doe K" << title << "2001b"
                               << "Smith J; Roe P"
                               << "Cancer cell growth" << true;
    QTest::newRow("title case") << "2001"
                                << "Smith J" << title << "2001"
                                << "Smith J"
                                << "cancer cell biology" << false;
    QTest::newRow("year differs") << "2001"
                                  << "Smith J" << title << "2002"
                                  << "Smith J" << title << false;
    QTest::newRow("first author differs") << "2001"
                                          << "Smith J, Doe K" << title << "2001"
                                          << "Doe K, Smith J" << title << false;
    QTest::newRow("author case") << "2001"
                                 << "Smith J" << title << "2001"
                                 << "smith J" << title << false;
    QTest::newRow("inverted single author") << "2001"
                                            << "Smith, J." << title << "2001"
                                            << "Smith J" << title << true;
    // Quotation marks hold a name together: the comma inside them does not end the first author,
    // which reads as "WHO Geneva".
    QTest::newRow("quoted author") << "2001"
                                   << "\"WHO, Geneva\", Smith J" << title << "2001"
                                   << "WHO Geneva" << title << true;
    // Two records without any of these texts agree, so an empty field is no obstacle by itself.
    QTest::newRow("nothing") << ""
                             << ""
                             << ""
                             << ""
                             << ""
                             << "" << true;
    QTest::newRow("japanese") << "2008" << QString::fromUtf8("山田太郎、鈴木花子")
                              << QString::fromUtf8("癌細胞の生物学について") << "2008"
                              << QString::fromUtf8("山田太郎、佐藤")
                              << QString::fromUtf8("癌細胞の生物学についての研究") << true;
}

void TestVerify::sameWork()
{
    QFETCH(QString, yearA);
    QFETCH(QString, authorsA);
    QFETCH(QString, titleA);
    QFETCH(QString, yearB);
    QFETCH(QString, authorsB);
    QFETCH(QString, titleB);
    tagDataItems a;
    a.item[1] = authorsA;
    a.item[2] = titleA;
    a.item[4] = yearA;
    a.item[8] = QStringLiteral("EJ");
    // Copying a first gives both records the same group; only the three fields compared are then
    // overwritten.
    tagDataItems b = a;
    b.item[1] = authorsB;
    b.item[2] = titleB;
    b.item[4] = yearB;
    QTEST(verifyRecord(&a, &b), "same");
    // The comparison has to be symmetric, and the line after this one shows that a null partner is
    // no match.
    QTEST(verifyRecord(&b, &a), "same");
    QVERIFY(!verifyRecord(&a, nullptr));
}

// The answer is true only where both records have a DOI and the two differ. A DOI on one side
// alone proves nothing and gives false.
void TestVerify::differentIdentifiers_data()
{
    QTest::addColumn<QString>("sourceA");
    QTest::addColumn<QString>("sourceB");
    QTest::addColumn<bool>("different");
    QTest::newRow("different DOIs") << "J [10.1/a] 1:2"
                                    << "J [10.1/b] 1:2" << true;
    QTest::newRow("same DOI, case and prefix") << "J [10.1/a] 1:2"
                                               << "J [doi:10.1/A] 1:2" << false;
    QTest::newRow("one DOI") << "J [10.1/a] 1:2"
                             << "J 1:2" << false;
    // The first brackets hold a journal name, so the search has to go on to the next pair to find
    // the DOI.
    QTest::newRow("journal in brackets, different DOIs")
        << "[Nihon rinsho] Japanese journal of clinical medicine [10.1/a] 70(3):1-9"
        << "[Nihon rinsho] Japanese journal of clinical medicine [10.1/b] 70(3):1-9" << true;
    QTest::newRow("journal in brackets, same DOI")
        << "[Nihon rinsho] Japanese journal of clinical medicine [10.1/a] 70(3):1-9"
        << "[Nihon rinsho] Japanese journal of clinical medicine [10.1/A] 70(3):1-9" << false;
    QTest::newRow("journal in brackets, one DOI")
        << "[Nihon rinsho] Japanese journal of clinical medicine [10.1/a] 70(3):1-9"
        << "[Nihon rinsho] Japanese journal of clinical medicine 70(3):1-9" << false;
}

void TestVerify::differentIdentifiers()
{
    QFETCH(QString, sourceA);
    QFETCH(QString, sourceB);
    QFETCH(bool, different);
    tagDataItems a;
    tagDataItems b;
    a.item[3] = sourceA;
    b.item[3] = sourceB;
    QCOMPARE(::differentIdentifiers(&a, &b), different);
    QCOMPARE(::differentIdentifiers(&b, &a), different);
}

// "doi" is what firstDoi() takes from a field, with its case kept. "compared" is the form for
// matching: the same in lower case, or empty where the text is not a DOI.
void TestVerify::firstDoi_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("doi");
    QTest::addColumn<QString>("compared");
    QTest::newRow("one") << "10.1000/abc"
                         << "10.1000/abc"
                         << "10.1000/abc";
    QTest::newRow("peer reviews listed after the article")
        << "10.1371/journal.pmed.1003002; 10.1371/journal.pmed.1003002.r001;"
        << "10.1371/journal.pmed.1003002"
        << "10.1371/journal.pmed.1003002";
    // A semicolon or comma ends the DOI when another one follows it, with or without a blank.
    QTest::newRow("list without blanks") << "10.1/A;10.1/b"
                                         << "10.1/A"
                                         << "10.1/a";
    QTest::newRow("list with commas") << "10.1/a, 10.1/b"
                                      << "10.1/a"
                                      << "10.1/a";
    QTest::newRow("blanks around") << "  10.1/a  "
                                   << "10.1/a"
                                   << "10.1/a";
    QTest::newRow("resolver") << "https://doi.org/10.1/A"
                              << "10.1/A"
                              << "10.1/a";
    QTest::newRow("old resolver") << "http://dx.doi.org/10.1/a"
                                  << "10.1/a"
                                  << "10.1/a";
    QTest::newRow("doi prefix") << "doi:10.1/a"
                                << "10.1/a"
                                << "10.1/a";
    QTest::newRow("DOI prefix and blank") << "DOI: 10.1/a"
                                          << "10.1/a"
                                          << "10.1/a";
    // The semicolon in "CO;2-M" belongs to the DOI, as no new one starts behind it. Cutting at any
    // semicolon would shorten such old DOIs.
    QTest::newRow("old DOI holding a semicolon")
        << "10.1002/(SICI)1097-4636(199603)30:3<297::AID-JBM3>3.0.CO;2-M"
        << "10.1002/(SICI)1097-4636(199603)30:3<297::AID-JBM3>3.0.CO;2-M"
        << "10.1002/(sici)1097-4636(199603)30:3<297::aid-jbm3>3.0.co;2-m";
    // firstDoi() hands back a text that is not a DOI whole, with its blank and second word;
    // comparableDoi() is the one that rejects it.
    QTest::newRow("not a DOI stays") << "NBK1295 extra"
                                     << "NBK1295 extra"
                                     << "";
    QTest::newRow("web address stays") << "www.example.org/a b"
                                       << "www.example.org/a b"
                                       << "";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
    QTest::newRow("doi: alone") << "doi: "
                                << ""
                                << "";
    QTest::newRow("resolver alone") << "https://doi.org/"
                                    << ""
                                    << "";
    // Percent-encoding is undone only for a DOI taken from a resolver address: %3C and %3E become
    // "<" and ">". In the next row the same kind of sequence belongs to a bare DOI and stays.
    QTest::newRow("old DOI percent-encoded in a resolver address")
        << "https://doi.org/10.1002/(SICI)1097-4636(199706)35:4%3C409::AID-JBM2%3E3.0.CO;2-F"
        << "10.1002/(SICI)1097-4636(199706)35:4<409::AID-JBM2>3.0.CO;2-F"
        << "10.1002/(sici)1097-4636(199706)35:4<409::aid-jbm2>3.0.co;2-f";
    QTest::newRow("percent sign of a bare DOI stays") << "10.1000/100%25"
                                                      << "10.1000/100%25"
                                                      << "10.1000/100%25";
    // A registrant's number without a suffix is no DOI to compare by, with or without the slash.
    // Otherwise two unrelated records that both hold "10.1000" would match.
    QTest::newRow("registrant without suffix") << "10.1000"
                                               << "10.1000"
                                               << "";
    QTest::newRow("empty suffix") << "10.1000/"
                                  << "10.1000/"
                                  << "";
}

void TestVerify::firstDoi()
{
    QFETCH(QString, field);
    QFETCH(QString, doi);
    QFETCH(QString, compared);
    QCOMPARE(::firstDoi(field), doi);
    QCOMPARE(comparableDoi(field), compared);
}

// An identifier pasted from a PDF or a web page carries characters a reader does not see: a
// soft hyphen where a line broke, a zero-width space, a direction mark. Records are compared
// as a reader reads them: twins on every path (the DOI, the other bracketed identifiers,
// the UIDs, the texts a walk files records by, the keys).
void TestVerify::identifiersAsRead_data()
{
    QTest::addColumn<QString>("mark");
    QTest::addColumn<bool>("inFront");
    // Three marks in two places make six rows. The code is used to build the text, since the
    // characters themselves could not be seen in the source or in the name of a row.
    for (const auto& [name, code] : { std::pair<const char*, ushort> { "soft hyphen", 0x00AD },
             { "zero-width space", 0x200B }, { "left-to-right mark", 0x200E } }) {
        QTest::newRow(qPrintable(QStringLiteral("%1 inside").arg(QLatin1String(name))))
            << QString(QChar(code)) << false;
        QTest::newRow(qPrintable(QStringLiteral("%1 in front").arg(QLatin1String(name))))
            << QString(QChar(code)) << true;
    }
}

void TestVerify::identifiersAsRead()
{
    QFETCH(QString, mark);
    QFETCH(bool, inFront);
    const QString doi = QStringLiteral("10.1371/journal.pmed.1003002");
    // The inner place lies within the suffix: left(12) is "10.1371/jour", and the mark goes
    // between it and "nal.pmed.1003002".
    const QString marked = inFront ? mark + doi : doi.left(12) + mark + doi.mid(12);
    QCOMPARE(comparableDoi(marked), doi);
    QCOMPARE(comparableDoi(QStringLiteral("doi:") + marked), doi);
    QVERIFY(sameIdentifier(marked, doi.toUpper()));
    tagDataItems a;
    a.item[1] = QStringLiteral("Tolvan A, Berg CJ");
    a.item[2] = QStringLiteral("Falls prevention among older adults living alone.");
    a.item[4] = QStringLiteral("2020");
    a.item[8] = QStringLiteral("EJ");
    tagDataItems b = a;
    // The title is changed so that the DOI alone can make the two records match in the checks that
    // follow.
    b.item[2] = QStringLiteral("Another title");
    a.item[3] = QStringLiteral("PLoS Med [%1] 17(1)").arg(doi);
    b.item[3] = QStringLiteral("PLoS Med [%1] 17(1)").arg(marked);
    QCOMPARE(recordDoi(&b), doi);
    QCOMPARE(identifierMatch(&a, &b), IdentifierMatch::Same);
    QVERIFY(similarTexts(similarityTexts(&a), similarityTexts(&b)));
    // Another bracketed identifier and the UIDs of records without a DOI.
    const QString pmc = QStringLiteral("PMC7012345");
    const QString markedPmc = inFront ? mark + pmc : pmc.left(5) + mark + pmc.mid(5);
    a.item[3] = QStringLiteral("PLoS Med [%1] 17(1)").arg(pmc);
    b.item[3] = QStringLiteral("PLoS Med [%1] 17(1)").arg(markedPmc);
    // Without a DOI the texts have to agree again, so the title is put back.
    b.item[2] = a.item[2];
    a.item[12] = QStringLiteral("31910123");
    b.item[12] = inFront ? mark + a.item[12] : QStringLiteral("3191") + mark + QStringLiteral("0123");
    // Neither the PMC number nor the UID decides a match here: the result is Unknown, and year,
    // author and title are asked next. The UIDs still have to read as equal, since different UIDs
    // part two records without a DOI.
    QCOMPARE(identifierMatch(&a, &b), IdentifierMatch::Unknown);
    QVERIFY(::similarRecords(&a, &b));
    QVERIFY(similarTexts(similarityTexts(&a), similarityTexts(&b)));
    // The UID key reads the UID as a reader does; the form filed before is kept beside it.
    QCOMPARE(makeVerify(&b, 25, true), makeVerify(&a, 25, true));
    // The earlier key is built from the UID as stored. With the mark in front, removeSymbols()
    // turns the mark into "!" and gives "!UID!31910123", while today's key drops the mark first
    // and gives "!UID!1910123".
    QVERIFY(earlierVerifyKeys(&b, 25, true).contains(QStringLiteral("!UID") + removeSymbols(b.item[12])));
    QVERIFY(earlierVerifyKeys(&a, 25, true).isEmpty());
}

// Identifiers decide where they can; year, first author and title start only otherwise.
void TestVerify::similarRecords_data()
{
    QTest::addColumn<QString>("sourceA");
    QTest::addColumn<QString>("uidA");
    QTest::addColumn<QString>("sourceB");
    QTest::addColumn<QString>("uidB");
    QTest::addColumn<bool>("alike");
    QTest::addColumn<bool>("similar");
    const QString doi = QStringLiteral("PLoS Med [10.1371/journal.pmed.1003002] 17(1)");
    // Two DOIs settle the matter by themselves: year, names and title differ here, and so do the
    // UIDs.
    QTest::newRow("same DOI, different UIDs, titles apart")
        << doi << "31910123"
        << "PLOS MEDICINE [10.1371/JOURNAL.PMED.1003002] 17(1)"
        << "000508123400001" << false << true;
    QTest::newRow("same DOI, resolver address")
        << doi << ""
        << "PLoS Med [https://doi.org/10.1371/journal.pmed.1003002] 17"
        << "" << false << true;
    QTest::newRow("same DOI, an older list stored")
        << doi << ""
        << "PLoS Med [10.1371/journal.pmed.1003002; 10.1371/journal.pmed.1003002.r001;] 17(1)"
        << "" << false << true;
    QTest::newRow("same DOI, percent-encoded resolver address")
        << "J Biomed Mater Res [10.1002/(SICI)1097-4636(199706)35:4<409::AID-JBM2>3.0.CO;2-F] 35"
        << ""
        << "J Biomed Mater Res "
           "[https://doi.org/10.1002/(SICI)1097-4636(199706)35:4%3C409::AID-JBM2%3E3.0.CO;2-F]"
        << "" << false << true;
    // "10.1" has no suffix and so is no DOI, and being equal does not make the records similar;
    // the texts decide, and they differ.
    QTest::newRow("equal numbers that are no DOIs, unalike") << "PLoS Med [10.1] 17(1)"
                                                             << ""
                                                             << "Other J [10.1] 3"
                                                             << "" << false << false;
    QTest::newRow("different DOIs, alike") << doi << "1"
                                           << "PLoS Med [10.1371/x] 17(1)"
                                           << "1" << true << false;
    // Different UIDs do not part the records as long as one of them has a DOI. The row "no DOI,
    // different UIDs, alike" has the same texts and gives false.
    QTest::newRow("one DOI, different UIDs, alike") << doi << "1"
                                                    << "PLoS Med 17(1)"
                                                    << "2" << true << true;
    QTest::newRow("one DOI, unalike") << doi << ""
                                      << "PLoS Med 17(1)"
                                      << "" << false << false;
    QTest::newRow("no DOI, different UIDs, alike") << "PLoS Med 17(1)"
                                                   << "1"
                                                   << "PLoS Med 17(1)"
                                                   << "2" << true << false;
    QTest::newRow("no DOI, equal UIDs, alike") << "PLoS Med 17(1)"
                                               << "7"
                                               << "PLoS Med 17(1)"
                                               << "7" << true << true;
    // Equal UIDs are not enough on their own, because a plain serial number can occur in unrelated
    // lists.
    QTest::newRow("no DOI, equal serial UIDs, unalike") << "PLoS Med 17(1)"
                                                        << "1"
                                                        << "Other J 3"
                                                        << "1" << false << false;
}

void TestVerify::similarRecords()
{
    QFETCH(QString, sourceA);
    QFETCH(QString, uidA);
    QFETCH(QString, sourceB);
    QFETCH(QString, uidB);
    QFETCH(bool, alike);
    QFETCH(bool, similar);
    tagDataItems a;
    tagDataItems b;
    a.item[1] = QStringLiteral("Tolvan A, Berg CJ");
    a.item[2] = QStringLiteral("Falls prevention among older adults living alone.");
    a.item[4] = QStringLiteral("2020");
    // The unalike version gives another year, the names in full and the title in capitals, so year
    // and title start both fail and only an identifier can join the two.
    b.item[1] = alike ? a.item[1] : QStringLiteral("Tolvan, Ann; Berg, Carl Johan;");
    b.item[2] = alike ? a.item[2] : QStringLiteral("FALLS PREVENTION AMONG OLDER ADULTS");
    b.item[4] = alike ? a.item[4] : QStringLiteral("2019");
    a.item[3] = sourceA;
    b.item[3] = sourceB;
    a.item[12] = uidA;
    b.item[12] = uidB;
    QCOMPARE(::similarRecords(&a, &b), similar);
    QCOMPARE(::similarRecords(&b, &a), similar);
    // The prepared texts have to lead to the same verdict as the records themselves, in both
    // directions.
    QCOMPARE(similarTexts(similarityTexts(&a), similarityTexts(&b)), similar);
    QCOMPARE(similarTexts(similarityTexts(&b), similarityTexts(&a)), similar);
}

// The texts a walk files records by say of every two records what similarRecords says.
void TestVerify::similarTextsAgree()
{
    // The values are near misses on purpose: a letter behind the year, a year cut short, the same
    // author with other punctuation or case, titles that part after "Falls prev", a PMC number in
    // two cases and a UID with blanks around it.
    const QStringList years = { "2020", "2020b", "202", "" };
    const QStringList authors = { "Tolvan A, Berg CJ", "Tolvan, A.; Roe P", "tolvan A", "" };
    const QStringList titles
        = { "Falls prevention among", "Falls prevXYZ", "falls prevention", "" };
    const QStringList sources = { "PLoS Med [10.1371/journal.pmed.1003002] 17(1)",
        "PLOS MED [doi:10.1371/JOURNAL.PMED.1003002] 17", "PLoS Med [10.1371/x.9] 17(1)",
        "PLoS Med [PMC123] 17(1)", "PLoS Med [pmc123] 17(1)", "PLoS Med [PMC999] 17(1)",
        "PLoS Med 17(1)", "" };
    const QStringList uids = { "", "1", "2", " 1 " };
    QVector<tagDataItems> pool;
    // A pool that meets every part with another of each kind, without the whole product.
    for (int i = 0; i < 160; ++i) {
        tagDataItems r;
        // The different divisors let the fields change at different rates. Record 23, for example,
        // takes year 3, authors 11 % 4 = 3, title 7 % 4 = 3, source 4 and UID 3. So 160 records do
        // instead of the 2048 of the full product.
        r.item[4] = years.at(i % years.size());
        r.item[1] = authors.at((i / 2) % authors.size());
        r.item[2] = titles.at((i / 3) % titles.size());
        r.item[3] = sources.at((i / 5) % sources.size());
        r.item[12] = uids.at((i / 7) % uids.size());
        r.item[8] = QStringLiteral("EJ");
        pool << r;
    }
    // Counts the similar ones among 160 * 160 = 25600 ordered pairs, 160 of which set a record
    // against itself. The final check wants more than 160 and fewer than 25600, so that two
    // functions agreeing on one constant answer cannot pass.
    int similar = 0;
    for (const tagDataItems& a : pool) {
        // Prepared once and then used against all 160 partners, which is how texts made ahead of
        // the comparison are meant to be used.
        const SimilarityTexts ta = similarityTexts(&a);
        for (const tagDataItems& b : pool) {
            const bool expected = ::similarRecords(&a, &b);
            similar += expected;
            // The first disagreement ends the test and prints both records. The tenth value needs
            // an arg() of its own because the form that takes several strings accepts nine at
            // most.
            if (similarTexts(ta, similarityTexts(&b)) != expected)
                QFAIL(qPrintable(
                    QStringLiteral("%1 | %2 | %3 | %4 | %5 against %6 | %7 | %8 | %9 | %10")
                        .arg(a.item[4], a.item[1], a.item[2], a.item[3], a.item[12], b.item[4],
                            b.item[1], b.item[2], b.item[3])
                        .arg(b.item[12])));
        }
    }
    // Both answers occur.
    QVERIFY(similar > int(pool.size()) && similar < int(pool.size() * pool.size()));
}

// A class with Q_OBJECT that is declared in a .cpp file needs its moc output included in that same
// file, after the class; the name of the include follows that of the source.
VORN_TEST_GUILESS_MAIN(TestVerify)
#include "tst_verify.moc"
