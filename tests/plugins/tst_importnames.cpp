/*
 * Data-driven Qt tests that pin how author names, author lists and page ranges are normalised on
 * import. The rows give the options as letters, which normalizer() turns into the flags of a
 * NameNormalizer, and each test slot compares the text that comes back. A NameNormalizer also
 * keeps state between calls: commaForm describes the name handled last, while fullNames and
 * fullNameCount grow until clearRecord(). The list tests therefore send all names of a record
 * through one object, in order. Page ranges and capped appending are free functions without such
 * state.
 */
#include "dataitems.h"
#include "importnames.h"
#include "testsupport.h"

using ImportNames::NameNormalizer;

namespace
{
// Each option letter switches on one flag, in any order: "cp" gives convert and periods without
// spaces, and an empty string leaves all three off.
NameNormalizer normalizer(const QString& options)
{
    NameNormalizer n;
    n.convert = options.contains(QLatin1Char('c'));
    n.periods = options.contains(QLatin1Char('p'));
    n.spaces = options.contains(QLatin1Char('s'));
    return n;
}
} // namespace

class TestImportNames : public QObject
{
    Q_OBJECT

private slots:
    void eachName_data();
    void eachName();
    void nameParts();
    void joinAuthors_data();
    void joinAuthors();
    void fullNames();
    void pages_data();
    void pages();
    void capped();
};

void TestImportNames::eachName_data()
{
    QTest::addColumn<QString>("options"); // c convert, p periods, s spaces
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("commaForm");
    QTest::newRow("short") << ""
                           << "Smith JR"
                           << "Smith JR" << false;
    // The capitals of the last word each count as an initial, so JR becomes "J. R." here. Without
    // the s option the blank between the two goes, and the period stays.
    QTest::newRow("short converted") << "cps"
                                     << "Smith JR"
                                     << "Smith J. R." << false;
    QTest::newRow("short converted, periods") << "cp"
                                              << "Smith JR"
                                              << "Smith J.R." << false;
    QTest::newRow("comma form") << ""
                                << "Smith, John Robert"
                                << "Smith, John Robert" << true;
    QTest::newRow("comma form converted") << "cp"
                                          << "Smith, John Robert"
                                          << "Smith, J.R." << true;
    QTest::newRow("comma form spaced") << "cps"
                                       << "Smith, John Robert"
                                       << "Smith, J. R." << true;
    // The second comma is dropped and the suffix follows the given name after a blank, so a name
    // keeps one comma at most here.
    QTest::newRow("junior") << ""
                            << "Smith, John, Jr"
                            << "Smith, John Jr" << true;
    // A hyphen parts a given name as a blank does: Jean-Pierre gives J and P, and the hyphen
    // itself is not kept.
    QTest::newRow("hyphen") << "cps"
                            << "Dupont, Jean-Pierre"
                            << "Dupont, J. P." << true;
    QTest::newRow("hyphen plain") << "c"
                                  << "Dupont, Jean-Pierre"
                                  << "Dupont, JP" << true;
    // Only the first word stays whole. From the rest just the capitals are taken: "la" gives
    // nothing, "Cruz" gives C and "M" gives M, hence "de CM".
    QTest::newRow("particles") << "c"
                               << "de la Cruz M"
                               << "de CM" << false;
    QTest::newRow("particles kept") << ""
                                    << "de la Cruz M"
                                    << "de la Cruz M" << false;
    QTest::newRow("four words") << ""
                                << "Li Wei Ming X"
                                << "Li Wei Ming X" << false;
    // One word: no blank after it.
    QTest::newRow("one word") << ""
                              << "Anonymous"
                              << "Anonymous" << false;
    QTest::newRow("quoted") << "c"
                            << "\"WHO\""
                            << "WHO" << false;
    QTest::newRow("blanks only") << ""
                                 << "   "
                                 << "" << false;
    QTest::newRow("empty") << ""
                           << ""
                           << "" << false;
    // "van" has no capital and so yields no initial; the blank before it must go too, or the
    // result would end in one.
    QTest::newRow("small letters") << "c"
                                   << "Smith van"
                                   << "Smith" << false;
    // These characters have no upper case, so conversion finds no initial in the given name and
    // only the first word is left.
    QTest::newRow("Japanese") << "c"
                              << "山田 太郎"
                              << "山田" << false;
    QTest::newRow("Japanese kept") << ""
                                   << "山田 太郎"
                                   << "山田 太郎" << false;
    // Words part at ASCII white space only; a no-break space belongs to its word.
    QTest::newRow("tabs and line breaks") << ""
                                          << "Smith\t J\r\n\vR\f"
                                          << "Smith J R" << false;
    QTest::newRow("comma blank at both ends") << "c"
                                              << ", Smith, John R, "
                                              << "Smith, JR" << true;
    // A comma makes the comma form only with a blank after it; otherwise the whole text counts as
    // one word and is left as it stands.
    QTest::newRow("comma without blank") << ""
                                         << "Smith,John"
                                         << "Smith,John" << false;
    QTest::newRow("no-break space") << ""
                                    << "Smith\u00a0J R"
                                    << "Smith\u00a0J R" << false;
}

void TestImportNames::eachName()
{
    QFETCH(QString, options);
    QFETCH(QString, name);
    QFETCH(QString, result);
    QFETCH(bool, commaForm);
    NameNormalizer n = normalizer(options);
    // Starts from the opposite of the expected value, so the test fails if setEachName() leaves
    // the flag alone instead of setting it for every name.
    n.commaForm = !commaForm;
    QCOMPARE(n.setEachName(name), result);
    QCOMPARE(n.commaForm, commaForm);
}

void TestImportNames::nameParts()
{
    NameNormalizer n = normalizer(QStringLiteral("c"));
    tagNames parts;
    parts.given1 = QStringLiteral("la");
    parts.given2 = QStringLiteral("Cruz M");
    QCOMPARE(n.getInitial(parts), QStringLiteral("CM"));
    n = normalizer(QStringLiteral("ps"));
    // Separators stand between initials only: no period follows the R, although a whole name ends
    // in one ("Smith J. R.").
    QCOMPARE(n.getUpper(QStringLiteral("John Robert")), QStringLiteral("J. R"));
    QCOMPARE(normalizer(QString()).getUpper(QStringLiteral("John Robert")), QStringLiteral("JR"));
    // The quotes of a one-word name go from the name itself too.
    QString quoted = QStringLiteral("\"WHO\"");
    n.setEachName(quoted);
    QCOMPARE(quoted, QStringLiteral("WHO"));
}

void TestImportNames::joinAuthors_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("authors");
    QTest::newRow("short names") << QStringList { "Smith J", "Doe J" } << "Smith J, Doe J";
    // Names in comma form hold a comma themselves, so they are joined by a semicolon; with ", "
    // nobody could tell where one author ends.
    QTest::newRow("comma forms") << QStringList { "Smith, John", "Doe, Jane" }
                                 << "Smith, John; Doe, Jane";
    QTest::newRow("one word first")
        << QStringList { "Anonymous", "Smith J" } << "Anonymous, Smith J";
    QTest::newRow("blank name left out")
        << QStringList { "Smith J", " ", "Doe J" } << "Smith J, Doe J";
}

void TestImportNames::joinAuthors()
{
    QFETCH(QStringList, names);
    QFETCH(QString, authors);
    NameNormalizer n;
    tagDataItems record;
    // The loop hands over copies, so the list stays as it was whatever setAuthor() does to its
    // argument. The normalizer is shared by all names of the row.
    for (QString name : names)
        n.setAuthor(&record, name, 1000);
    QCOMPARE(record.item[1], authors);
    QCOMPARE(record.modifiedItems, 2);
}

void TestImportNames::fullNames()
{
    NameNormalizer n;
    QString name = QStringLiteral("Smith, John");
    n.setFullName(name, 1000);
    QString blank = QStringLiteral("  ");
    // A blank name must change neither the text nor the count; otherwise the next name would
    // follow a doubled separator.
    n.setFullName(blank, 1000);
    QCOMPARE(n.fullNames, QStringLiteral("Smith, John"));
    QCOMPARE(n.fullNameCount, 1);
    QString second = QStringLiteral("Doe, Jane");
    n.setFullName(second, 1000);
    QCOMPARE(n.fullNames, QStringLiteral("Smith, John; Doe, Jane"));
    // The names gather across calls, so without this reset those of one record would run on into
    // the next.
    n.clearRecord();
    QVERIFY(n.fullNames.isEmpty());
    QCOMPARE(n.fullNameCount, 0);
    QVERIFY(!n.commaForm);
}

void TestImportNames::pages_data()
{
    QTest::addColumn<QString>("pages");
    QTest::addColumn<QString>("result");
    // A last page with fewer digits than the first borrows the missing leading ones: 7 lacks two
    // digits, takes "12" from 123 and becomes 127. In the next row 56 takes "12" from 1234.
    QTest::newRow("short last") << "123-7"
                                << "123-127";
    QTest::newRow("four digits") << "1234-56"
                                 << "1234-1256";
    QTest::newRow("full") << "123-130"
                          << "123-130";
    QTest::newRow("single") << "123"
                            << "123";
    QTest::newRow("letters") << "e123-e7"
                             << "e123-e7";
    QTest::newRow("longer last") << "99-100"
                                 << "99-100";
    // Only the range before the semicolon is completed; the remark after it keeps its text and its
    // number.
    QTest::newRow("remark") << "123-7; discussion 130"
                            << "123-127; discussion 130";
    QTest::newRow("three parts unchanged") << "123-7-9"
                                           << "123-7-9";
    QTest::newRow("no last page") << "123-;"
                                  << "123-;";
    QTest::newRow("blanks") << "123 - 7"
                            << "123-127";
    QTest::newRow("empty") << ""
                           << "";
    // Empty parts between hyphens do not count: 123 and 7 remain, which is a range again, unlike
    // the three filled parts of "123-7-9".
    QTest::newRow("empty parts") << "-123--7-"
                                 << "123-127";
    QTest::newRow("empty remarks") << "123-7;;x;"
                                   << "123-127;x";
    // Not the store's form: a letter prefix counts as no number.
    QTest::newRow("prefix") << "S123-45"
                            << "S123-45";
}

void TestImportNames::pages()
{
    QFETCH(QString, pages);
    QFETCH(QString, result);
    QCOMPARE(ImportNames::setPageString(pages), result);
}

void TestImportNames::capped()
{
    QString item = QStringLiteral("abc");
    // The limit covers the whole item, separator included: 3 characters plus 2 leave room for 2 of
    // the 5, so "de" is added.
    ImportNames::appendCapped(item, QStringLiteral(", "), QStringLiteral("defgh"), 7);
    QCOMPARE(item, QStringLiteral("abc, de"));
    // An item already at its limit takes neither separator nor text.
    ImportNames::appendCapped(item, QStringLiteral(", "), QStringLiteral("x"), 7);
    QCOMPARE(item, QStringLiteral("abc, de"));
    NameNormalizer n;
    tagDataItems record;
    for (int i = 0; i < 500; ++i) {
        QString name = QStringLiteral("Smith J");
        n.setAuthor(&record, name, 1000);
    }
    // Each name takes 7 characters and each separator 2, so 111 names make 997. The next separator
    // brings 999 and a single "S" fills the item: the name is cut, not left out, and later ones
    // add nothing.
    QCOMPARE(record.item[1].size(), 1000);
}

VORN_TEST_GUILESS_MAIN(TestImportNames)
#include "tst_importnames.moc"
