/*
 * Checks the journal dictionary from end to end: entries are written as a pair of files, vorn.dic
 * and vorn.dix, then read back through Dictionary by exact look-up, prefix listing and record
 * number. Before each test row, init builds a small dictionary in a temporary folder and points
 * BundlePaths at it, so writer and reader meet in the same place. Tests that need other entries,
 * or that harm the files, write into that folder and open a second Dictionary, because dic was
 * already prepared from the first pair. The remaining tests cover refused input, failed writes,
 * files from two different lists and the record limit.
 */
#include "bundlepaths.h"
#include "datafile.h"
#include "dictionary.h"
#include "dictionarywriter.h"
#include "limitedwrites.h"
#include "testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

// Qt Test runs each private slot as a test, except init and cleanup, which frame every data row,
// and the slots ending in _data, which fill the table for the slot of the same name. A new test
// must therefore be declared here. QFETCH finds a column by the variable's name and type, so both
// must match addColumn.
class TestDictionary : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void exactLookup_data();
    void exactLookup();
    void sharedKeysAnswerOnlyTheirJournal_data();
    void sharedKeysAnswerOnlyTheirJournal();
    void prefixListing_data();
    void prefixListing();
    void listingLimit();
    void tooShortOrTooLongKeepsListing();
    void missingFilesAreReported();
    void damagedEntryFileIsRefused();
    void listParsing_data();
    void listParsing();
    void shippedDictionary();
    void failedWriteKeepsOldDictionary();
    void pairOfTwoBuilds_data();
    void pairOfTwoBuilds();
    void twinsAnswerByWholeName_data();
    void twinsAnswerByWholeName();
    void makerNamesItsLimit_data();
    void makerNamesItsLimit();

private:
    // The sibling of bin: only the bin folder is handed to BundlePaths, and prepareIndex still has
    // to find the files written here.
    QString resources() const { return dir->path() + QStringLiteral("/Resources"); }
    // Owns the temporary folder; replacing or destroying the object deletes the folder and the
    // files in it.
    QScopedPointer<QTemporaryDir> dir;
    // Lives as long as the test object and is prepared anew by each init. It is declared after
    // dir, so it is destroyed before the folder is removed.
    Dictionary dic;
};

// The order matters: the folders must exist before writing, and both the redirection and the
// written pair must be in place before prepareIndex. A failed check here keeps the test row from
// running.
void TestDictionary::init()
{
    dir.reset(new QTemporaryDir);
    QDir().mkpath(dir->path() + QStringLiteral("/bin"));
    QDir().mkpath(resources());
    BundlePaths::setExecutableFolder(dir->path() + QStringLiteral("/bin"));
    // Each entry is a full name and its abbreviation. Other tests rely on this list: six full
    // names begin with "Journal of", there are eight records, and their numbers follow this order
    // starting at 1.
    const QList<DictionaryEntry> entries {
        { "Journal of Biological Chemistry", "J Biol Chem" },
        { "Journal of Cell Biology", "J Cell Biol" },
        { "Journal of Cell Science", "J Cell Sci" },
        { "Nature", "Nature" },
        { "Nature Genetics", "Nat Genet" },
        // Cut to a key, these two names are the same.
        { "Journal of the American College of Cardiology", "J Am Coll Cardiol" },
        { "Journal of the American Chemical Society", "J Am Chem Soc" },
        { "Journal of the American Medical Association", "JAMA" },
    };
    QString error;
    QCOMPARE(writeDictionary(resources(), entries, &error), 0);
    QVERIFY(dic.prepareIndex());
}

// Drops the redirection, so that no later code is led to a folder that is about to disappear.
void TestDictionary::cleanup()
{
    BundlePaths::setExecutableFolder(QString());
}

void TestDictionary::exactLookup_data()
{
    QTest::addColumn<QString>("text");
    // True asks for the full name, false for the abbreviation; the text given may be either of the
    // two.
    QTest::addColumn<bool>("full");
    QTest::addColumn<QString>("result");
    QTest::newRow("full name, lower case") << "journal of cell biology" << false << "J Cell Biol";
    QTest::newRow("abbreviation to full") << "J CELL BIOL" << true << "Journal of Cell Biology";
    QTest::newRow("same both ways") << "Nature" << false << "Nature";
    QTest::newRow("long name cut to a key")
        << "Journal of the American Chemical Society" << false << "J Am Chem Soc";
    QTest::newRow("long name sharing its key")
        << "Journal of the American College of Cardiology" << true
        << "Journal of the American College of Cardiology";
    // A key is no name: the dictionary answers only for a journal it holds.
    QTest::newRow("key of two long names") << "journal of the american c" << false << "";
    QTest::newRow("long name sharing a key, not held")
        << "Journal of the American Ceramic Society" << false << "";
    QTest::newRow("long name, other ending")
        << "Journal of the American Medical Association" << false << "JAMA";
    // Fifteen characters, fewer than a key holds. An exact look-up does not treat a short text as
    // a prefix, although two journals begin this way.
    QTest::newRow("only a beginning") << "Journal of Cell" << false << "";
    QTest::newRow("unknown") << "Science" << false << "";
    QTest::newRow("empty") << "" << true << "";
}

void TestDictionary::exactLookup()
{
    QFETCH(QString, text);
    QFETCH(bool, full);
    QFETCH(QString, result);
    QCOMPARE(dic.findDic(text, full), result);
}

void TestDictionary::sharedKeysAnswerOnlyTheirJournal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result"); // the abbreviation; empty: not held
    QTest::newRow("same key, not held") << "International Journal of Obesity"
                                        << "";
    // "Journal of Physical Chemi" is 25 characters long, so the journals A, B and C all share that
    // key and only the last letter of the whole name tells them apart.
    QTest::newRow("same key, other letter") << "Journal of Physical Chemistry C"
                                            << "";
    QTest::newRow("same key, other society") << "Journal of the American Ceramic Society"
                                             << "";
    QTest::newRow("held, first of its key") << "International Journal of Cancer"
                                            << "Int J Cancer";
    QTest::newRow("held, last of its key") << "journal of physical chemistry b"
                                           << "J Phys Chem B";
    QTest::newRow("held, abbreviation") << "J Phys Chem A"
                                        << "J Phys Chem A";
    // Exactly 25 characters, counting the space at the end. It equals the key of two held
    // journals, yet it is the name of neither.
    QTest::newRow("the shared key itself") << "INTERNATIONAL JOURNAL OF "
                                           << "";
    QTest::newRow("held, 25 characters") << "applied physics letters b"
                                         << "Appl Phys Lett B";
    // The held name fills the key exactly, so cutting this longer text to 25 characters yields the
    // held name. Only a comparison of the whole text rejects it.
    QTest::newRow("26 characters sharing the key of 25") << "Applied Physics Letters BX"
                                                         << "";
    QTest::newRow("held, other case") << "INTERNATIONAL JOURNAL OF EPIDEMIOLOGY"
                                      << "Int J Epidemiol";
    // Letter case is forgiven, punctuation is not: one added full stop makes it another name.
    QTest::newRow("held, with a full stop") << "International Journal of Cancer."
                                            << "";
    QTest::newRow("empty") << ""
                           << "";
}

// Journals whose names agree in their first 25 characters share one key: each is told
// apart by its whole name, and a journal the dictionary lacks gets no other's name.
void TestDictionary::sharedKeysAnswerOnlyTheirJournal()
{
    QFETCH(QString, text);
    QFETCH(QString, result);
    const QList<DictionaryEntry> entries {
        { "International Journal of Cancer", "Int J Cancer" },
        { "International Journal of Epidemiology", "Int J Epidemiol" },
        { "Journal of Physical Chemistry A", "J Phys Chem A" },
        { "Journal of Physical Chemistry B", "J Phys Chem B" },
        { "Journal of the American Chemical Society", "J Am Chem Soc" },
        { "Applied Physics Letters B", "Appl Phys Lett B" },
    };
    QString error;
    QCOMPARE(writeDictionary(resources(), entries, &error), 0);
    // A new object is needed because dic was prepared from the entries of init, which have just
    // been replaced on disk.
    Dictionary shared;
    QVERIFY(shared.prepareIndex());
    QCOMPARE(shared.findDic(text, false), result);
}

void TestDictionary::prefixListing_data()
{
    QTest::addColumn<QString>("text");
    // True lists the full names as keywords, false the abbreviations. It chooses what is shown,
    // not what is searched: "J C" below finds entries by their abbreviations and shows their full
    // names.
    QTest::addColumn<bool>("fullKeyword");
    QTest::addColumn<QStringList>("keywords");
    QTest::addColumn<QStringList>("outputs");
    // The key equal to the text sorts before the longer ones. Nature has the same full name and
    // abbreviation and is still listed once.
    QTest::newRow("exact key first")
        << "nature" << true << QStringList { "Nature", "Nature Genetics" }
        << QStringList { "Nature", "Nat Genet" };
    // NAT GENET, NATURE, then NATURE GENETICS again: listed once.
    QTest::newRow("two keys, one entry") << "Nat" << false << QStringList { "Nat Genet", "Nature" }
                                         << QStringList { "Nat Genet", "Nature" };
    // Two spaces find nothing, while the single space of the next row finds two entries.
    QTest::newRow("space matches a run") << "j  c" << false << QStringList {} << QStringList {};
    QTest::newRow("abbreviations")
        << "J C" << true << QStringList { "Journal of Cell Biology", "Journal of Cell Science" }
        << QStringList { "J Cell Biol", "J Cell Sci" };
    QTest::newRow("nothing") << "Zoo" << true << QStringList {} << QStringList {};
}

void TestDictionary::prefixListing()
{
    QFETCH(QString, text);
    QFETCH(bool, fullKeyword);
    QFETCH(QStringList, keywords);
    QFETCH(QStringList, outputs);
    // The number returned is the length of the listing. Keywords and outputs run in parallel, so
    // the same index in both lists belongs to one entry. The last argument is false here, which
    // makes the outputs abbreviations.
    QCOMPARE(dic.setupKeywords(text, 200, fullKeyword, false), int(keywords.size()));
    QCOMPARE(dic.keywords(), keywords);
    QCOMPARE(dic.outputs(), outputs);
}

void TestDictionary::listingLimit()
{
    // Three of the six share the beginning "Journal of the American", and two of those even share
    // a key; each still counts as an entry of its own.
    QCOMPARE(dic.setupKeywords(QStringLiteral("journal of"), 200, true, true), 6);
    QCOMPARE(dic.keywords().first(), QStringLiteral("Journal of Biological Chemistry"));
    // With six matches and a limit of 3 the listing stops at 3, and the return value counts what
    // was listed, not what would match.
    QCOMPARE(dic.setupKeywords(QStringLiteral("journal of"), 3, true, true), 3);
    QCOMPARE(dic.keywords().size(), 3);
}

// A refused text returns a negative number and leaves the previous listing in place: after "Na"
// (-1) and 26 letters (-2), the two entries found for "Nat" are still there. Three characters is
// the shortest text accepted here and 25 the longest.
void TestDictionary::tooShortOrTooLongKeepsListing()
{
    QCOMPARE(dic.setupKeywords(QStringLiteral("Nat"), 200, true, true), 2);
    QCOMPARE(dic.setupKeywords(QStringLiteral("Na"), 200, true, true), -1);
    QCOMPARE(dic.setupKeywords(QString(26, QLatin1Char('N')), 200, true, true), -2);
    QCOMPARE(dic.keywords().size(), 2);
    QCOMPARE(dic.keylen(), 26);
    // Twenty-five letters are accepted; 0 means a valid search without a match, unlike the
    // negative results above.
    QCOMPARE(dic.setupKeywords(QString(25, QLatin1Char('N')), 200, true, true), 0);
}

void TestDictionary::missingFilesAreReported()
{
    // Only the index goes; the entry file stays. Even so, getDic below must answer nothing, since
    // a dictionary that failed to prepare gives out no entries at all.
    QVERIFY(QFile::remove(resources() + QStringLiteral("/vorn.dix")));
    Dictionary missing;
    QVERIFY(!missing.prepareIndex());
    QCOMPARE(missing.findDic(QStringLiteral("Nature"), false), QString());
    // The text is long enough, so -1 here comes from the unprepared dictionary; the same number
    // also reports a text that is too short.
    QCOMPARE(missing.setupKeywords(QStringLiteral("Nature"), 200, true, true), -1);
    QVERIFY(missing.getDic(1).isEmpty());
}

void TestDictionary::damagedEntryFileIsRefused()
{
    const QString name = resources() + QStringLiteral("/vorn.dic");
    QByteArray bytes = TestSupport::readAll(name);
    bytes[12] = char(100); // a record length too short for an entry
    bytes[13] = 0;
    QVERIFY(TestSupport::writeAll(name, bytes));
    Dictionary damaged;
    QVERIFY(!damaged.prepareIndex());

    // An entry on the free chain or beyond the count is no entry.
    QVERIFY(dic.getDic(0).isEmpty());
    // The list of init has eight entries, so 8 is the last valid number and 9 the first beyond it.
    QVERIFY(dic.getDic(9).isEmpty());
    QCOMPARE(dic.getDic(2), (QStringList { "Journal of Cell Biology", "J Cell Biol" }));
}

void TestDictionary::listParsing_data()
{
    QTest::addColumn<QString>("text");
    // The number of entries expected, or -1 when the parser must refuse the text.
    QTest::addColumn<int>("entries");
    // The comment and the empty line are skipped without an error, and a line may end with or
    // without a carriage return.
    QTest::newRow("comments and blanks") << "# c\n\nA Journal\tA J\r\nB Journal\tB J\n" << 2;
    QTest::newRow("no tab") << "A Journal  A J\n" << -1;
    // An abbreviation made only of a space counts as empty.
    QTest::newRow("empty abbreviation") << "A Journal\t \n" << -1;
    QTest::newRow("too long") << QString(150, QLatin1Char('x')) + "\tx\n" << -1;
}

void TestDictionary::listParsing()
{
    QFETCH(QString, text);
    QFETCH(int, entries);
    QList<DictionaryEntry> list;
    QString error;
    QCOMPARE(parseDictionaryList(text, &list, &error), entries >= 0);
    if (entries >= 0)
        QCOMPARE(list.size(), entries);
    else
        QVERIFY(error.startsWith(QStringLiteral("line ")));
}

void TestDictionary::shippedDictionary()
{
    // Undoes the redirection of init; otherwise the check below would find the small test
    // dictionary and never skip.
    BundlePaths::setExecutableFolder(QString());
    Dictionary shipped;
    if (!QFile::exists(BundlePaths::resourcesFolder() + QStringLiteral("/vorn.dic")))
        QSKIP("the shipped dictionary is not built in this tree");
    QVERIFY(shipped.prepareIndex());
    QCOMPARE(shipped.findDic(QStringLiteral("Journal of Biological Chemistry"), false),
        QStringLiteral("J Biol Chem"));
    QCOMPARE(shipped.findDic(QStringLiteral("Journal of Cell Biology"), false),
        QStringLiteral("J Cell Biol"));
    // A lower bound rather than an exact number, so the shipped list can grow without breaking the
    // test.
    QVERIFY(shipped.setupKeywords(QStringLiteral("nature rev"), 200, true, true) >= 5);
}

// The dictionary is replaced only by a complete new one: a write that fails on a full
// disk leaves the old pair as it was, and no half-written files.
void TestDictionary::failedWriteKeepsOldDictionary()
{
    const QString dicName = resources() + QStringLiteral("/vorn.dic");
    const QString dixName = resources() + QStringLiteral("/vorn.dix");
    const QByteArray dicBefore = TestSupport::readAll(dicName);
    const QByteArray dixBefore = TestSupport::readAll(dixName);
    QList<DictionaryEntry> many;
    // The names alone come to 8,780 characters, more than twice the limit of 4096 set below, so
    // the write cannot finish.
    for (int i = 0; i < 300; ++i)
        many.append({ QStringLiteral("Annals of Topic %1").arg(i), QStringLiteral("Ann Top %1").arg(i) });

    const int child = runWithFileLimit(4096, [&]() {
        QString error;
        // The outcome is handed back as a number: 0 only if the writer returned -1 and also gave a
        // message, 1 otherwise.
        return writeDictionary(resources(), many, &error) == -1 && !error.isEmpty() ? 0 : 1;
    });
    QCOMPARE(child, 0);
    QCOMPARE(TestSupport::readAll(dicName), dicBefore);
    QCOMPARE(TestSupport::readAll(dixName), dixBefore);
    // An exact comparison of the folder's contents, so a leftover temporary file fails the test
    // too.
    QCOMPARE(QDir(resources()).entryList(QDir::Files), QStringList({ "vorn.dic", "vorn.dix" }));

    // With room, the new pair replaces the old one whole.
    QString error;
    QCOMPARE(writeDictionary(resources(), many, &error), 0);
    Dictionary fresh;
    QVERIFY(fresh.prepareIndex());
    QCOMPARE(fresh.findDic(QStringLiteral("Annals of Topic 299"), false), QStringLiteral("Ann Top 299"));
    // A name from the old list must be gone, which shows that the new entries replaced the old
    // ones and were not added to them.
    QCOMPARE(fresh.findDic(QStringLiteral("Nature"), false), QString());
    QCOMPARE(QDir(resources()).entryList(QDir::Files), QStringList({ "vorn.dic", "vorn.dix" }));
}

void TestDictionary::pairOfTwoBuilds_data()
{
    QTest::addColumn<QString>("copied"); // the file of the other list put beside this one
    QTest::addColumn<bool>("stamped");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QString>("unstamped"); // a file of this list whose stamp is taken away
    QTest::newRow("one list") << "" << true << true << "";
    QTest::newRow("entry file of another list") << "vorn.dic" << true << false << "";
    QTest::newRow("index of another list") << "vorn.dix" << true << false << "";
    // Files an earlier build made bear no stamp: their keys are compared with the entries.
    QTest::newRow("one list, unstamped") << "" << false << true << "";
    QTest::newRow("entry file of another list, unstamped") << "vorn.dic" << false << false << "";
    QTest::newRow("index of another list, unstamped") << "vorn.dix" << false << false << "";
    // One file stamped, the other not (an earlier maker's): the keys tell whether they agree.
    QTest::newRow("one list, index unstamped") << "" << true << true << "vorn.dix";
    QTest::newRow("one list, entry file unstamped") << "" << true << true << "vorn.dic";
    // The stamp is cleared after the copying, so in this row and the next it is the foreign file
    // that loses it, while the file of this list keeps its own.
    QTest::newRow("unstamped index of another list") << "vorn.dix" << true << false << "vorn.dix";
    QTest::newRow("unstamped entry file of another list")
        << "vorn.dic" << true << false << "vorn.dic";
}

// A dictionary whose two files come from two lists (one file copied alone) is refused, so
// that no look-up answers with another journal's name.
void TestDictionary::pairOfTwoBuilds()
{
    QFETCH(QString, copied);
    QFETCH(bool, stamped);
    QFETCH(bool, usable);
    QFETCH(QString, unstamped);
    QList<DictionaryEntry> other;
    // Eight names, as many as init writes, so the number of entries cannot give a mixed pair away;
    // the stamps or the keys have to.
    for (const char* name :
        { "Acta Biochimica et Biophysica Sinica", "Aging Cell", "AIDS", "Cancer Cell",
            "Journal of Virology", "Journal of Immunology", "Nature Medicine", "Zoology" })
        other.append({ QString::fromLatin1(name), QString::fromLatin1(name).left(8) });
    QTemporaryDir otherFolder;
    QString error;
    QCOMPARE(writeDictionary(otherFolder.path(), other, &error), 0);
    const auto unstamp = [](const QString& path) {
        QByteArray bytes = TestSupport::readAll(path);
        // The stamp takes up 72 bytes from offset 50, that is 50 to 121, in both files. Writing
        // zeros over it keeps the length, so everything after it stays at its offset.
        bytes.replace(50, 72, QByteArray(72, '\0'));
        return TestSupport::writeAll(path, bytes);
    };
    // Both folders are treated before anything is copied, so the pair has no stamp whichever file
    // is exchanged.
    if (!stamped) {
        for (const QString& folder : { resources(), otherFolder.path() })
            for (const char* name : { "/vorn.dic", "/vorn.dix" })
                QVERIFY(unstamp(folder + QLatin1String(name)));
    }
    if (!copied.isEmpty()) {
        // QFile::copy does not overwrite an existing file, so the old one has to be removed first.
        QVERIFY(QFile::remove(resources() + QLatin1Char('/') + copied));
        QVERIFY(QFile::copy(otherFolder.filePath(copied), resources() + QLatin1Char('/') + copied));
    }
    if (!unstamped.isEmpty())
        QVERIFY(unstamp(resources() + QLatin1Char('/') + unstamped));
    Dictionary pair;
    QCOMPARE(pair.prepareIndex(), usable);
    if (!usable) {
        // This journal is in the list of init, so an empty answer shows that the whole dictionary
        // is refused, not merely that a name is missing.
        QCOMPARE(pair.findDic(QStringLiteral("Journal of Cell Science"), false), QString());
        QCOMPARE(pair.setupKeywords(QStringLiteral("Journal of"), 200, true, true), -1);
        return;
    }
    QCOMPARE(pair.findDic(QStringLiteral("Journal of Cell Science"), false),
        QStringLiteral("J Cell Sci"));
    QVERIFY(pair.setupKeywords(QStringLiteral("Journal of"), 200, true, true) > 0);
    // A key leading to the wrong record would show up here as a name with another beginning. No
    // abbreviation in the list of init starts with "Journal of", so every hit must come from a
    // full name.
    for (const QString& name : pair.keywords())
        QVERIFY2(
            name.startsWith(QStringLiteral("Journal of"), Qt::CaseInsensitive), qPrintable(name));
}

void TestDictionary::twinsAnswerByWholeName_data()
{
    QTest::addColumn<bool>("reversed"); // the entries in the other order in the file
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("full");
    QTest::addColumn<QString>("result");
    const struct {
        const char* name;
        const char* text;
        bool full;
        const char* result;
    } rows[] = {
        { "name as written", "Journal of Cell Science", false, "J Cell Sci" },
        { "case twin as written", "JOURNAL OF CELL SCIENCE", false, "J CELL SCI UPPER" },
        // Neither as written, two answers: the name stays as it is.
        { "neither twin as written", "journal of cell science", false, "" },
        { "abbreviation to full", "J CELL SCI UPPER", true, "JOURNAL OF CELL SCIENCE" },
        // A full name that is another journal's abbreviation: turned as the full name.
        { "full name, another's abbreviation", "Cancer Res", false, "Cancer Res Jpn" },
        { "abbreviation, another's full name", "Cancer Res", true, "Cancer Research" },
    };
    // Each row runs with both orders, giving twelve in all; the suffix keeps their names distinct.
    for (bool reversed : { false, true }) {
        for (const auto& row : rows)
            QTest::addRow("%s%s", row.name, reversed ? ", other order" : "")
                << reversed << QString::fromUtf8(row.text) << row.full
                << QString::fromUtf8(row.result);
    }
}

// Entries that share a name (case twins, a full name that is another's abbreviation): the
// entry that bears the name as asked answers, whatever their order in the file.
void TestDictionary::twinsAnswerByWholeName()
{
    QFETCH(bool, reversed);
    QFETCH(QString, text);
    QFETCH(bool, full);
    QList<DictionaryEntry> entries {
        { "Journal of Cell Science", "J Cell Sci" },
        { "JOURNAL OF CELL SCIENCE", "J CELL SCI UPPER" },
        { "Cancer Research", "Cancer Res" },
        { "Cancer Res", "Cancer Res Jpn" },
    };
    if (reversed)
        std::reverse(entries.begin(), entries.end());
    QString error;
    QCOMPARE(writeDictionary(resources(), entries, &error), 0);
    Dictionary twins;
    QVERIFY(twins.prepareIndex());
    // QTEST compares with the column "result" of the current row, which is why that column is not
    // fetched above.
    QTEST(twins.findDic(text, full), "result");
}

void TestDictionary::makerNamesItsLimit_data()
{
    QTest::addColumn<int>("count");
    // The two rows stand on either side of the limit: 30,000 must still work and 30,001 must be
    // refused.
    QTest::newRow("30,000 entries") << 30000;
    QTest::newRow("30,001 entries") << 30001;
}

// The entry file holds at most 30,000 records: the maker says so, not that it cannot write.
void TestDictionary::makerNamesItsLimit()
{
    QFETCH(int, count);
    QList<DictionaryEntry> many;
    for (int i = 0; i < count; ++i)
        many.append({ QStringLiteral("Annals %1").arg(i), QStringLiteral("Ann %1").arg(i) });
    QString error;
    // The entry file from init, kept to show that a refused list leaves it untouched.
    const QByteArray before = TestSupport::readAll(resources() + QStringLiteral("/vorn.dic"));
    if (count <= RefMaxRecords) {
        QCOMPARE(writeDictionary(resources(), many, &error), 0);
        Dictionary made;
        QVERIFY(made.prepareIndex());
        // Counting starts at 0, so this is the last of the 30,000 entries; finding it shows that
        // the final record is written and can be reached.
        QCOMPARE(made.findDic(QStringLiteral("Annals 29999"), false), QStringLiteral("Ann 29999"));
        return;
    }
    QCOMPARE(writeDictionary(resources(), many, &error), -1);
    QCOMPARE(
        error, QStringLiteral("the list holds 30001 entries; a dictionary holds at most 30000"));
    QCOMPARE(TestSupport::readAll(resources() + QStringLiteral("/vorn.dic")), before);
}

// The class with Q_OBJECT is defined in a .cpp file, so its generated moc code has to be included
// here, after the class definition.
VORN_TEST_GUILESS_MAIN(TestDictionary)
#include "tst_dictionary.moc"
