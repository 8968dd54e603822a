/*
 * Checks how a source line such as "J Biol Chem 265(3):1234-40" is taken apart into location,
 * journal, volume, issue, pages and identifier. Most checks ask getNameVolPage for one item number
 * from 17 to 22 and a group letter that decides how the text is read. Others take single steps by
 * themselves: splitJournalVolumeIssue for the words before the colon, setPageString for shortened
 * page ranges and makeVerify for the duplicate-check key, which cuts some sources differently from
 * the items. The separators are shared state, set once at the start, so a slot that changes them
 * has to put them back.
 */
#include "characters.h"
#include "dataitems.h"
#include "names.h"
#include "sourceparser.h"
#include "testsupport.h"
#include "texttags.h"
#include "verify.h"

#include <QtTest>

class TestSourceParser : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void derivedItems_data();
    void derivedItems();
    void readFromTheEnd_data();
    void readFromTheEnd();
    void otherItemNumbers();
    void readAsSeen_data();
    void readAsSeen();
    void journalVolumeIssueAsSplit_data();
    void journalVolumeIssueAsSplit();
    void pageCompletion_data();
    void pageCompletion();
    void changedSeparators();
};

// Runs once, not before each slot. Only changedSeparators() sets other separators, and it ends by
// setting the empty list again.
void TestSourceParser::initTestCase()
{
    setFieldSeparators(QStringList());
}

// The values in a row follow the order of the columns: source, group, then items 17 to 22. The
// group matters as much as the text: the same source can give pages under J and none under B, as
// the two "Publisher, City: 10" rows show.
void TestSourceParser::derivedItems_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("journal");
    QTest::addColumn<QString>("volume");
    QTest::addColumn<QString>("issue");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("doi");

    // The word before the colon gives volume 265 and issue 3, and the words before it are the
    // journal. The end "40" has two digits fewer than the start, so it takes "12" from 1234 and
    // becomes 1240.
    QTest::newRow("journal with issue") << "J Biol Chem 265(3):1234-40"
                                        << "J"
                                        << ""
                                        << "J Biol Chem"
                                        << "265"
                                        << "3"
                                        << "1234-1240"
                                        << "";
    // The bracketed part is taken out before the colon is looked for. Otherwise the colon in
    // "doi:" could be read as the one before the pages.
    QTest::newRow("identifier") << "Nature 405:123-6 [doi:10.1000/xyz123]"
                                << "J"
                                << ""
                                << "Nature"
                                << "405"
                                << ""
                                << "123-126"
                                << "doi:10.1000/xyz123";
    // The identifier may stand anywhere in the source, and the blanks just inside its brackets are
    // dropped.
    QTest::newRow("identifier first") << "[ 10.1/x ] Nature 405:12"
                                      << "J"
                                      << ""
                                      << "Nature"
                                      << "405"
                                      << ""
                                      << "12"
                                      << "10.1/x";
    // The identifier runs to the bracket that closes the outer one. Stopping at the first "]"
    // would give "a[b" and leave "c]" in the source.
    QTest::newRow("nested brackets") << "Cell 5:1-9 [a[b]c]"
                                     << "J"
                                     << ""
                                     << "Cell"
                                     << "5"
                                     << ""
                                     << "1-9"
                                     << "a[b]c";
    // Without a closing bracket there is no identifier, and the text stays in the journal. The
    // last word is then "[doi", so the 5 before it is not at the end and is not taken as the
    // volume.
    QTest::newRow("unclosed bracket") << "Cell 5 [doi"
                                      << "J"
                                      << ""
                                      << "Cell 5 [doi"
                                      << ""
                                      << ""
                                      << ""
                                      << "";
    QTest::newRow("no colon") << "Nature 405"
                              << "J"
                              << ""
                              << "Nature"
                              << "405"
                              << ""
                              << ""
                              << "";
    // Without a colon a source is read from its end: a trailing range is the pages, a
    // parenthesised word the issue, a number the volume; neither is taken for the other.
    QTest::newRow("identifier, volume and issue without a colon") << "PLoS One [doi] 13(2)"
                                                                  << "J"
                                                                  << ""
                                                                  << "PLoS One"
                                                                  << "13"
                                                                  << "2"
                                                                  << ""
                                                                  << "doi";
    // With the identifier out, the words on both sides of it are read as one text, so 13 is its
    // last word. A bare number is the volume; pages without a colon need a range.
    QTest::newRow("identifier and volume without a colon") << "PLoS One [10.1/x] 13"
                                                           << "J"
                                                           << ""
                                                           << "PLoS One"
                                                           << "13"
                                                           << ""
                                                           << ""
                                                           << "10.1/x";
    // The range is taken off first, then "(107)", and no number is left for a volume. Both page
    // numbers have three digits, so nothing is completed. The digits inside the identifier play no
    // part.
    QTest::newRow("RIS, issue and pages without a volume")
        << "Colombia Internacional [10.7440/colombiaint107.2021.06] (107) 139-162"
        << "J"
        << ""
        << "Colombia Internacional"
        << ""
        << "107"
        << "139-162"
        << "10.7440/colombiaint107.2021.06";
    QTest::newRow("RIS, pages without a volume") << "Colombia Internacional [10.1/x] 139-162"
                                                 << "J"
                                                 << ""
                                                 << "Colombia Internacional"
                                                 << ""
                                                 << ""
                                                 << "139-162"
                                                 << "10.1/x";
    // The issue and the pages are told apart even with no blank between them. The end 62 takes the
    // 1 of 139.
    QTest::newRow("MEDLINE, issue and pages without a volume") << "Rev Med [10.1/x] (4)139-62"
                                                               << "J"
                                                               << ""
                                                               << "Rev Med"
                                                               << ""
                                                               << "4"
                                                               << "139-162"
                                                               << "10.1/x";
    QTest::newRow("MEDLINE, pages without a volume or identifier") << "Rev Med 139-62"
                                                                   << "J"
                                                                   << ""
                                                                   << "Rev Med"
                                                                   << ""
                                                                   << ""
                                                                   << "139-162"
                                                                   << "";
    // Shapes of real sources.
    QTest::newRow("volume without a colon") << "Sci Rep 8"
                                            << "J"
                                            << ""
                                            << "Sci Rep"
                                            << "8"
                                            << ""
                                            << ""
                                            << "";
    // Under group B a source without a colon is not read from its end, so numbers that would be
    // volume, issue and pages under J all stay with the publisher.
    QTest::newRow("book without a colon") << "Publisher 12(3) 45-67"
                                          << "B"
                                          << ""
                                          << "Publisher 12(3) 45-67"
                                          << ""
                                          << ""
                                          << ""
                                          << "";
    // The last word has no digit, so it is part of the name and not a volume.
    QTest::newRow("journal name ending in a letter") << "Acta Crystallogr D"
                                                     << "J"
                                                     << ""
                                                     << "Acta Crystallogr D"
                                                     << ""
                                                     << ""
                                                     << ""
                                                     << "";
    // All three numbers are read from the end in turn: 45-7 becomes 45-47, then 3 is the issue and
    // 12 the volume.
    QTest::newRow("volume, issue and pages without a colon") << "J Name 12(3) 45-7"
                                                             << "J"
                                                             << ""
                                                             << "J Name"
                                                             << "12"
                                                             << "3"
                                                             << "45-47"
                                                             << "";
    // A number with no word before it stays the journal, since taking it as the volume would leave
    // the source without a name.
    QTest::newRow("a number alone") << "2019"
                                    << "J"
                                    << ""
                                    << "2019"
                                    << ""
                                    << ""
                                    << ""
                                    << "";
    // After the colon a single page with a letter prefix is enough; no range is needed.
    QTest::newRow("electronic page") << "PLoS ONE 13(2):e0191234"
                                     << "J"
                                     << ""
                                     << "PLoS ONE"
                                     << "13"
                                     << "2"
                                     << "e0191234"
                                     << "";
    QTest::newRow("identifier between journal and volume") << "J Name [10.1/x] 12(1)"
                                                           << "J"
                                                           << ""
                                                           << "J Name"
                                                           << "12"
                                                           << "1"
                                                           << ""
                                                           << "10.1/x";
    // Only the last word before the colon is the volume. The year stays in the journal together
    // with its semicolon.
    QTest::newRow("year before the volume") << "Nature 2001; 410:1-5"
                                            << "J"
                                            << ""
                                            << "Nature 2001;"
                                            << "410"
                                            << ""
                                            << "1-5"
                                            << "";
    // Reading from the end stops at the first word that does not fit. The range is taken, but
    // "pp." is neither issue nor volume, so 12 and 3 remain inside the journal text.
    QTest::newRow("volume and issue in words") << "Vol. 12, No. 3, pp. 45-67"
                                               << "J"
                                               << ""
                                               << "Vol. 12, No. 3, pp."
                                               << ""
                                               << ""
                                               << "45-67"
                                               << "";
    QTest::newRow("identifier only") << "[10.1/x]"
                                     << "J"
                                     << ""
                                     << ""
                                     << ""
                                     << ""
                                     << ""
                                     << "10.1/x";
    // Once the identifier is out, nothing is left to split, so its colon yields no journal or
    // pages.
    QTest::newRow("identifier with a colon only") << "[doi:10.1/x]"
                                                  << "J"
                                                  << ""
                                                  << ""
                                                  << ""
                                                  << ""
                                                  << ""
                                                  << "doi:10.1/x";
    // Only the ASCII colon divides a source. With the full-width one the last word is neither a
    // plain range nor a number, so the source stays whole as the journal.
    QTest::newRow("full-width colon") << QString::fromUtf8("日本医事新報 12(3)：45-8") << "J"
                                      << "" << QString::fromUtf8("日本医事新報 12(3)：45-8") << ""
                                      << ""
                                      << ""
                                      << "";
    QTest::newRow("identifier between journal and pages") << "J Name [10.1/x] 12(1):45-8"
                                                          << "J"
                                                          << ""
                                                          << "J Name"
                                                          << "12"
                                                          << "1"
                                                          << "45-48"
                                                          << "10.1/x";
    QTest::newRow("identifier last, no colon") << "Nature 405 [10.1/x]"
                                               << "J"
                                               << ""
                                               << "Nature"
                                               << "405"
                                               << ""
                                               << ""
                                               << "10.1/x";
    // A word without a digit before the colon is the journal's, not a volume.
    QTest::newRow("no volume before colon") << "Nature: 12-15"
                                            << "J"
                                            << ""
                                            << "Nature"
                                            << ""
                                            << ""
                                            << "12-15"
                                            << "";
    // A bracketed number directly before the colon is the issue even when no volume stands before
    // it. It must not be moved into the volume.
    QTest::newRow("issue without a volume before colon") << "Nature (3):5"
                                                         << "J"
                                                         << ""
                                                         << "Nature"
                                                         << ""
                                                         << "3"
                                                         << "5"
                                                         << "";
    // The pages come from the part after (pp). Under group B they are kept as written, so 123-45
    // is not completed to 123-145.
    QTest::newRow("book pages") << "Publisher, City (pp) 123-45"
                                << "B"
                                << ""
                                << "Publisher, City"
                                << ""
                                << ""
                                << "123-45"
                                << "";
    // Under B the last word before the colon is taken as the volume even without a digit, and the
    // comma stays with the publisher. The number after the colon is not given as pages.
    QTest::newRow("book colon") << "Publisher, City: 10"
                                << "B"
                                << ""
                                << "Publisher,"
                                << "City"
                                << ""
                                << ""
                                << "";
    // The same source under J: "City" has no digit and stays in the journal, and 10 is the page.
    QTest::newRow("journal colon") << "Publisher, City: 10"
                                   << "J"
                                   << ""
                                   << "Publisher, City"
                                   << ""
                                   << ""
                                   << "10"
                                   << "";
    // Groups C, P and L, in this row and the next two, give the volume before the colon but no
    // pages after it.
    QTest::newRow("chapter") << "Book 3:10-2"
                             << "C"
                             << ""
                             << "Book"
                             << "3"
                             << ""
                             << ""
                             << "";
    QTest::newRow("presentation") << "Meeting 3:10-2"
                                  << "P"
                                  << ""
                                  << "Meeting"
                                  << "3"
                                  << ""
                                  << ""
                                  << "";
    QTest::newRow("letter") << "Lancet 3:10-2"
                            << "L"
                            << ""
                            << "Lancet"
                            << "3"
                            << ""
                            << ""
                            << "";
    // Group "1" is read as J is, with the pages given and 10-2 completed to 10-12.
    QTest::newRow("user group") << "Data 3:10-2"
                                << "1"
                                << ""
                                << "Data"
                                << "3"
                                << ""
                                << "10-12"
                                << "";
    QTest::newRow("location") << "Publisher || Tokyo"
                              << "B"
                              << "Tokyo"
                              << "Publisher"
                              << ""
                              << ""
                              << ""
                              << "";
    // The location ends where (pp) begins. The next row has the two separators the other way round
    // and must give the same items, so neither may depend on coming first.
    QTest::newRow("location then pages") << "Publisher || Tokyo (pp) 123-145"
                                         << "B"
                                         << "Tokyo"
                                         << "Publisher"
                                         << ""
                                         << ""
                                         << "123-145"
                                         << "";
    QTest::newRow("pages then location") << "Publisher (pp) 123-145 || Tokyo"
                                         << "B"
                                         << "Tokyo"
                                         << "Publisher"
                                         << ""
                                         << ""
                                         << "123-145"
                                         << "";
    // A separator with nothing after it is still cut off, so the journal does not end in "||".
    QTest::newRow("empty location") << "Publisher ||"
                                    << "B"
                                    << ""
                                    << "Publisher"
                                    << ""
                                    << ""
                                    << ""
                                    << "";
    // An empty part after (pp) does not replace the pages found after the colon, and (pp) itself
    // does not show up in them.
    QTest::newRow("empty pages") << "Journal 12:1-5 (pp)"
                                 << "J"
                                 << ""
                                 << "Journal"
                                 << "12"
                                 << ""
                                 << "1-5"
                                 << "";
    // Empty parts between colons count for nothing; parts after the second are not read.
    QTest::newRow("double colon") << "J Chem 12(3)::45-8"
                                  << "J"
                                  << ""
                                  << "J Chem"
                                  << "12"
                                  << "3"
                                  << "45-48"
                                  << "";
    // The empty part before the first colon is skipped, so "J Chem 12" counts as the first part
    // and 45-8 as the second.
    QTest::newRow("leading colon") << ":J Chem 12:45-8:"
                                   << "J"
                                   << ""
                                   << "J Chem"
                                   << "12"
                                   << ""
                                   << "45-48"
                                   << "";
    // The parts "99" and "x" come after the second and end up in no item, not even in the journal.
    QTest::newRow("three colons") << "J Chem 12:45-8:99:x"
                                  << "J"
                                  << ""
                                  << "J Chem"
                                  << "12"
                                  << ""
                                  << "45-48"
                                  << "";
    // There is only one part that is not empty, so the colons divide nothing. The text stays
    // whole, and 12 is not its last word and so not a volume.
    QTest::newRow("colons only") << "J Chem 12 ::"
                                 << "J"
                                 << ""
                                 << "J Chem 12 ::"
                                 << ""
                                 << ""
                                 << ""
                                 << "";
    // Real tags are left out before the brackets and the colon are read, so the bold inside the
    // brackets does not get into the issue.
    QTest::newRow("tags") << "<i>Nature</i> 405(<b>2</b>):12"
                          << "J"
                          << ""
                          << "Nature"
                          << "405"
                          << "2"
                          << "12"
                          << "";
    QTest::newRow("empty") << ""
                           << "J"
                           << ""
                           << ""
                           << ""
                           << ""
                           << ""
                           << "";
    QTest::newRow("japanese journal") << QString::fromUtf8("日本医事新報 12(3):45-8") << "J"
                                      << "" << QString::fromUtf8("日本医事新報") << "12"
                                      << "3"
                                      << "45-48"
                                      << "";
    // An ideographic comma at the end of the name is dropped, as a blank would be.
    QTest::newRow("japanese comma") << QString::fromUtf8("医学のあゆみ、 12:3") << "J"
                                    << "" << QString::fromUtf8("医学のあゆみ") << "12"
                                    << ""
                                    << "3"
                                    << "";
    QTest::newRow("japanese book")
        << QString::fromUtf8("医学書院 || 東京 (pp) 10-20") << "B" << QString::fromUtf8("東京")
        << QString::fromUtf8("医学書院") << ""
        << ""
        << "10-20"
        << "";
}

// Sources read from the end, with the journal whole, as a librarian reads them; the
// duplicate-check key of each stays what earlier builds filed (keys of a set stored before).
void TestSourceParser::readFromTheEnd_data()
{
    // The first five columns are what a reader should see; the last is the key, which is cut by a
    // simpler rule. Where the two disagree, both are right: a change to the reading of items must
    // not change the key, or records would no longer match keys already stored.
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("journal");
    QTest::addColumn<QString>("volume");
    QTest::addColumn<QString>("issue");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("key");
    // The items use the colon that has a volume before it and pages after it, here the last one.
    // The key still splits at the first colon: "Parasitology" stands in the place of the volume
    // and " Parasites and Wildlife 10" in that of the pages.
    QTest::newRow("colon inside the journal") << QString::fromUtf8("International Journal for Parasitology: Parasites and Wildlife 10:93-100") << QString::fromUtf8("International Journal for Parasitology: Parasites and Wildlife") << QString("10")
        << QString("") << QString("93-100") << QString::fromUtf8("!I20Parasitology_ Parasites and Wildlife 10");
    // The same with a short first word. In the key "&" and ":" have become "_", while the journal
    // keeps both as written.
    QTest::newRow("colon after an abbreviation") << QString::fromUtf8("H&HN: Hospitals & Health Networks 90:26-31") << QString::fromUtf8("H&HN: Hospitals & Health Networks") << QString("90")
        << QString("") << QString("26-31") << QString::fromUtf8("!H20H_HN_ Hospitals _ Health Networks 90");
    // No blank surrounds this colon, and the text around it is neither volume nor pages, so the
    // whole source is the journal. The key is nevertheless cut there.
    QTest::newRow("colon inside an identifier word") << QString::fromUtf8("arXiv preprint arXiv:2510.14718") << QString::fromUtf8("arXiv preprint arXiv:2510.14718") << QString("")
        << QString("") << QString("") << QString::fromUtf8("!a20arXiv_2510_14718");
    // A bracketed word that stands apart and has no digit is part of the name, not an issue.
    // Compare "(107)" in a later row, which is one.
    QTest::newRow("bracketed word and a DOI") << QString::fromUtf8("Ann Biol Clin (Paris) [10.1684/abc.2020.1531]") << QString::fromUtf8("Ann Biol Clin (Paris)") << QString("")
        << QString("") << QString("") << QString::fromUtf8("!20Ann Biol Clin (Paris)");
    // Only the brackets that belong to the volume give the issue; "(Basel)" remains in the
    // journal.
    QTest::newRow("bracketed word, volume after it") << QString::fromUtf8("Cancers (Basel) 12(1):45-50") << QString::fromUtf8("Cancers (Basel)") << QString("12")
        << QString("1") << QString("45-50") << QString::fromUtf8("!C2012_45-50");
    // A place in brackets at the end must not be taken for an issue only because it is the last
    // word. There is no colon here, so the key is built from the source text, and its end is cut
    // off.
    QTest::newRow("thesis place") << QString::fromUtf8("Universidade do Porto (Portugal)") << QString::fromUtf8("Universidade do Porto (Portugal)") << QString("")
        << QString("") << QString("") << QString::fromUtf8("!20Universidade do Porto");
    QTest::newRow("conference's short name") << QString::fromUtf8("Proceedings of the International Conference on Advanced Systems and Emergent Technologies (ASET)") << QString::fromUtf8("Proceedings of the International Conference on Advanced Systems and Emergent Technologies (ASET)") << QString("")
        << QString("") << QString("") << QString::fromUtf8("!20Proceedings of the In");
    // A supplement belongs to the volume, so three words make up "97 Suppl 5". The key uses just
    // the last word, 5. In the pages the prefix S is left out of the count: 26 is completed from
    // 119 to 126.
    QTest::newRow("supplement with a number") << QString::fromUtf8("J Med Assoc Thai 97 Suppl 5:S119-26") << QString::fromUtf8("J Med Assoc Thai") << QString("97 Suppl 5")
        << QString("") << QString("S119-126") << QString::fromUtf8("!J205_S119-126");
    // "Suppl" has no digit itself but follows a number, so both words make the volume. In the key
    // it stands alone.
    QTest::newRow("supplement alone") << QString::fromUtf8("J Med Assoc Thai 97 Suppl:S119-26") << QString::fromUtf8("J Med Assoc Thai") << QString("97 Suppl")
        << QString("") << QString("S119-126") << QString::fromUtf8("!J20Suppl_S119-126");
    // The last word before the colon has no digit, so the volume is empty and the word stays in
    // the journal. The key puts that word where a volume would be.
    QTest::newRow("empty volume, Cyrillic") << QString::fromUtf8("ПЕДАГОГИЧЕСКАЯ ИНФОРМАТИКА :180") << QString::fromUtf8("ПЕДАГОГИЧЕСКАЯ ИНФОРМАТИКА") << QString("")
        << QString("") << QString("180") << QString::fromUtf8("!П20ИНФОРМАТИКА_180");
    QTest::newRow("empty volume, proceedings") << QString::fromUtf8("Proceedings of the Annual Hawaii International Conference on System Sciences :1-30") << QString::fromUtf8("Proceedings of the Annual Hawaii International Conference on System Sciences") << QString("")
        << QString("") << QString("1-30") << QString::fromUtf8("!P20Sciences_1-30");
    // The pages end at the blank, so the publisher's name is in no derived item. The key keeps it
    // behind the pages.
    QTest::newRow("publisher after the pages") << QString::fromUtf8("Manufacturing & Service Operations Management 11(4):418-430 INFORMS") << QString::fromUtf8("Manufacturing & Service Operations Management") << QString("11")
        << QString("4") << QString("418-430") << QString::fromUtf8("!M2011_418-430 INFORMS");
    // The same rule for a single page: 305 is the page although it is no range.
    QTest::newRow("publisher after a page") << QString::fromUtf8("Handbook of Research on Digital Libraries :305 IGI Global") << QString::fromUtf8("Handbook of Research on Digital Libraries") << QString("")
        << QString("") << QString("305") << QString::fromUtf8("!H20Libraries_305 IGI Global");
    // The pages end at the semicolon and are then completed to 167-173. The key has them
    // uncompleted, since there the whole text after the colon is treated as one page entry.
    QTest::newRow("discussion after the pages") << QString::fromUtf8("Arch Surg 140(2):167-73; discussion 174") << QString::fromUtf8("Arch Surg") << QString("140")
        << QString("2") << QString("167-173") << QString::fromUtf8("!A20140_167-73_ discussion 174");
    // The second range, 13-5, must be neither read as the pages nor joined to the first.
    QTest::newRow("quiz after the pages") << QString::fromUtf8("J Am Acad Dermatol 50(1):1-12; quiz 13-5") << QString::fromUtf8("J Am Acad Dermatol") << QString("50")
        << QString("1") << QString("1-12") << QString::fromUtf8("!J2050_1-12_ quiz 13-5");
    // The word after the identifier is no volume, issue or pages, and it is not added to the
    // journal either. It remains only in the stored source.
    QTest::newRow("article number after the DOI") << QString::fromUtf8("Microbiol Spectr [10.1128/spectrum.01234-22] mbcE22120560") << QString::fromUtf8("Microbiol Spectr") << QString("")
        << QString("") << QString("") << QString::fromUtf8("!20Microbiol Spectr _10_");
    QTest::newRow("held: volume and issue after a DOI") << QString::fromUtf8("PLoS One [doi] 13(2)") << QString::fromUtf8("PLoS One") << QString("13")
        << QString("2") << QString("") << QString::fromUtf8("!20PLoS One _doi_ 13(2)");
    QTest::newRow("held: volume alone") << QString::fromUtf8("Sci Rep 8") << QString::fromUtf8("Sci Rep") << QString("8")
        << QString("") << QString("") << QString::fromUtf8("!20Sci Rep 8Smith J_ Doe");
    // Without a colon the key shows no volume or pages of its own; the source text is followed by
    // the start of the authors. A different author would therefore give another key.
    QTest::newRow("held: pages after a DOI") << QString::fromUtf8("COPD [doi] 1-8") << QString::fromUtf8("COPD") << QString("")
        << QString("") << QString("1-8") << QString::fromUtf8("!20COPD _doi_ 1-8Smith J");
    QTest::newRow("held: journal with issue") << QString::fromUtf8("J Biol Chem 265(3):1234-40") << QString::fromUtf8("J Biol Chem") << QString("265")
        << QString("3") << QString("1234-1240") << QString::fromUtf8("!J20265_1234-1240");
    QTest::newRow("held: issue and pages without a volume") << QString::fromUtf8("Colombia Internacional [10.7440/colombiaint107.2021.06] (107) 139-162") << QString::fromUtf8("Colombia Internacional") << QString("")
        << QString("107") << QString("139-162") << QString::fromUtf8("!20Colombia Internaciona");
    // The key has the bracketed issue, brackets included, in the place of the missing volume.
    QTest::newRow("issue without a volume") << QString::fromUtf8("Nature (3):5") << QString::fromUtf8("Nature") << QString("")
        << QString("3") << QString("5") << QString::fromUtf8("!N20(3)_5");
    // The key keeps the blank after the colon, which the pages item does not.
    QTest::newRow("no volume before the colon") << QString::fromUtf8("Nature: 12-15") << QString::fromUtf8("Nature") << QString("")
        << QString("") << QString("12-15") << QString::fromUtf8("!N20Nature_ 12-15");
    // An empty part between colons is skipped for the key as well, so it is the same as with a
    // single colon.
    QTest::newRow("double colon") << QString::fromUtf8("J Chem 12(3)::45-8") << QString::fromUtf8("J Chem") << QString("12")
        << QString("3") << QString("45-48") << QString::fromUtf8("!J2012_45-48");
}

// Reads the items straight from the source, then puts the source into a whole record to make the
// key, which also depends on other items.
void TestSourceParser::readFromTheEnd()
{
    QFETCH(QString, source);
    const QChar journal = QLatin1Char('J');
    // QTEST compares with the column of that name in the current row, so the names here have to
    // match those of the data slot.
    QTEST(getNameVolPage(source, 18, journal), "journal");
    QTEST(getNameVolPage(source, 19, journal), "volume");
    QTEST(getNameVolPage(source, 20, journal), "issue");
    QTEST(getNameVolPage(source, 21, journal), "page");
    tagDataItems record;
    // These values are the same for all rows, so the keys differ only through the source. They
    // cannot be changed freely: "Smith J_ Doe" is part of the expected key of "Sci Rep 8", and 20
    // stands in all of the keys.
    record.item[1] = QStringLiteral("Smith J; Doe A");
    record.item[2] = QStringLiteral("A title of some length");
    record.item[3] = source;
    record.item[4] = QStringLiteral("2020");
    record.item[8] = QStringLiteral("1J");
    // In the rows without a colon the expected key has no more than 24 characters, the number
    // passed here; "!20Colombia Internaciona" is cut at exactly that length. Keys made from a
    // colon can be longer.
    QTEST(makeVerify(&record, 24, false), "key");
    // The source as stored stays as written: what follows the pages is still in it.
    QCOMPARE(record.item[3], source);
}

void TestSourceParser::derivedItems()
{
    QFETCH(QString, source);
    QFETCH(QString, group);
    // The group is one character, so each row needs a group that is not empty.
    const QChar g = group.at(0);
    // Each call reads the whole source again for one item number, so the checks do not depend on
    // their order.
    QTEST(getNameVolPage(source, 17, g), "location");
    QTEST(getNameVolPage(source, 18, g), "journal");
    QTEST(getNameVolPage(source, 19, g), "volume");
    QTEST(getNameVolPage(source, 20, g), "issue");
    QTEST(getNameVolPage(source, 21, g), "page");
    QTEST(getNameVolPage(source, 22, g), "doi");
}

// The source is read as the user sees it: a real tag is an effect, left out of the derived
// items; a typed tag (stored with an empty italic pair before its ">") is the characters
// typed, and stays typed text in each derived item, which shows it as typed.
void TestSourceParser::readAsSeen_data()
{
    // The text <b<i></i>> in these sources is a typed <b>, and <b> alone is real bold. Both kinds
    // appear, sometimes in one row, because the parser has to drop one and keep the other.
    QTest::addColumn<QString>("source");
    // What the user sees of the journal, volume, issue, pages and identifier.
    QTest::addColumn<QStringList>("seen");
    // The typed tag contains real tags in its stored form. If those were simply removed or the
    // text were cut between them, the journal would lose the tag or show half of it.
    QTest::newRow("typed <b> in the journal")
        << "J <b<i></i>> Chem 265(3):1234-40"
        << QStringList { "J <b> Chem", "265", "3", "1234-1240", "" };
    QTest::newRow("typed </b>") << "Acta </b<i></i>> Med 12:3-9"
                                << QStringList { "Acta </b> Med", "12", "", "3-9", "" };
    QTest::newRow("typed <br>") << "Line<br<i></i>>Journal 7:1-2"
                                << QStringList { "Line<br>Journal", "7", "", "1-2", "" };
    // Typed tags keep their case, since they are nothing but characters here.
    QTest::newRow("typed <sup> and upper case")
        << "X <sup<i></i>> <B<i></i>> 4(2):5" << QStringList { "X <sup> <B>", "4", "2", "5", "" };
    // A "<" and a ">" with words between them are no tag, so nothing between them may be dropped.
    QTest::newRow("less than") << "a < b and c > d 3:10-2"
                               << QStringList { "a < b and c > d", "3", "", "10-12", "" };
    QTest::newRow("real italic journal")
        << "<i>J Biol</i> Chem 265:1-9" << QStringList { "J Biol Chem", "265", "", "1-9", "" };
    // A real break divides words as a blank does. If it were left out without a trace, "Chem12"
    // would be one word and the volume would be lost.
    QTest::newRow("real line break before the volume")
        << "J Chem<br>12:3-9" << QStringList { "J Chem", "12", "", "3-9", "" };
    QTest::newRow("upper-case real tags")
        << "<B>Cell</B> 5(<I>1</I>):2" << QStringList { "Cell", "5", "1", "2", "" };
    // The escapes are the UTF-8 bytes of two characters that take two QString units each. A
    // position counted in characters instead of units would cut the typed tag between them in the
    // wrong place.
    QTest::newRow("astral characters")
        << "\xF0\x9D\x90\x80 J <sub<i></i>> \xF0\x9F\x98\x80 9:1-5"
        << QStringList { "\xF0\x9D\x90\x80 J <sub> \xF0\x9F\x98\x80", "9", "", "1-5", "" };
    // Brackets joined to the volume give the issue whatever they hold, so it needs no digit there.
    QTest::newRow("typed tag in the issue")
        << "Acta 12(<b<i></i>>):3" << QStringList { "Acta", "12", "<b>", "3", "" };
    // The identifier follows the same rule as the other items: the real italic goes, its "x"
    // stays, and the typed tag stays visible.
    QTest::newRow("tags in the identifier")
        << "Nature 405:1-2 [doi:10.1/<i>x</i><b<i></i>>]"
        << QStringList { "Nature", "405", "", "1-2", "doi:10.1/x<b>" };
    // The source has no colon outside or inside the brackets, so readAsSeen() leaves out the key
    // checks for it.
    QTest::newRow("no colon, read from its end")
        << "<i>Rev</i> <b<i></i>> Med [10.1/x] (4) 139-62"
        << QStringList { "Rev <b> Med", "", "4", "139-162", "10.1/x" };
}

void TestSourceParser::readAsSeen()
{
    QFETCH(QString, source);
    QFETCH(QStringList, seen);
    const QChar journal = QLatin1Char('J');
    // The list holds items 18 to 22 in order, so the index is the item number less 18; pages, item
    // 21, are at index 3.
    for (int item = 18; item <= 22; ++item) {
        const QString derived = getNameVolPage(source, item, journal);
        const QString shown = seen.at(item - 18);
        // Checks what the user sees, and the next comparison checks the stored string. An item
        // could show the right text here and still carry a real tag, which only the stored form
        // reveals.
        QCOMPARE(shownItemText(derived), shown);
        // Item text without effects: the typed form of what is seen.
        QCOMPARE(derived, typedItemText(shown));
    }
    // The duplicate-check key reads the same as plain text.
    if (source.contains(QLatin1Char(':'))) {
        // The key functions are given the stored source but must return plain characters, without
        // the stored form of a typed tag.
        QCOMPARE(keyVolume(source, journal), seen.at(1));
        QCOMPARE(keyPage(source, journal), seen.at(3));
    }
}

// The source has every kind of part, so an empty result comes from the item number and not from
// missing text. 16 and 23 lie just outside the valid range of 17 to 22, and the others cover
// negative, zero and far too large numbers.
void TestSourceParser::otherItemNumbers()
{
    const QString source = QStringLiteral("J Biol Chem 265(3):1234-40 || x (pp) 1 [d]");
    for (int item : { -1, 0, 3, 16, 23, 29, 1000 })
        QVERIFY(getNameVolPage(source, item, QLatin1Char('J')).isEmpty());
}

// The journal part splits into words as splitText does (bracketed parts whole, blank
// words left out), whether or not the words are taken as views of the text.
void TestSourceParser::journalVolumeIssueAsSplit_data()
{
    // There is no expected column: the slot works out the result from splitText, so a new row
    // needs only its text.
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << "J Biol Chem 265";
    QTest::newRow("issue") << "J Biol Chem 265(3)";
    QTest::newRow("issue apart") << "J Biol Chem 265 (3)";
    // Repeated blanks and a tab stand between words; the journal is expected with single blanks
    // where splitText divides it.
    QTest::newRow("spaces and tabs") << "  J  Biol\tChem   265  (3)  ";
    QTest::newRow("empty brackets") << "J Chem 265()";
    // A bracket that is never closed, here and in the next row, must be handled as splitText does,
    // without reading past the end of the text.
    QTest::newRow("bracket open") << "J Chem (Suppl 265";
    QTest::newRow("bracket open at end") << "J Chem 265(";
    QTest::newRow("nested") << "J (a (b) c) 7 (2)";
    QTest::newRow("bracket inside word") << "J Ch(em) 12";
    QTest::newRow("two words") << "Nature (x)";
    QTest::newRow("one word") << "Nature";
    QTest::newRow("blank") << "   ";
    QTest::newRow("close only") << "J Chem) 5 (6";
    // The ideographic and full-width commas in this row and the next test whether both ways of
    // splitting agree on them, with a blank after the comma and without one.
    QTest::newRow("ideographic comma") << QString::fromUtf8("J\u3001Chem\u3001 265 (3)");
    QTest::newRow("fullwidth comma") << QString::fromUtf8("J\uff0cChem\uff0c12 (1)");
}

void TestSourceParser::journalVolumeIssueAsSplit()
{
    QFETCH(QString, text);
    // Builds plain word copies to compare with. The two brackets keep a bracketed part together,
    // so a blank inside it does not divide it.
    QStringList words
        = splitText(text, QLatin1Char(' '), QLatin1Char('('), QLatin1Char(')'), true);
    QString journal;
    QString volume;
    QString issue;
    qsizetype n = words.size();
    if (n > 0) {
        const QString& last = words.last();
        // More than two words are needed so that a volume and a journal remain once the issue is
        // taken off. In "Nature (x)" there are two, so "(x)" is left as the volume. The size check
        // keeps an empty pair of brackets from becoming an issue.
        if (n > 2 && last.size() > 2 && last.startsWith(QLatin1Char('('))
            && last.endsWith(QLatin1Char(')'))) {
            // Takes off the two brackets: "(3)" has size 3, so one character from index 1 is left.
            issue = last.mid(1, last.size() - 2);
            --n;
        }
        // The count is at least 1 here, as it was above 2 if the issue was taken off. A single
        // word such as "Nature" is given to the volume and leaves the journal empty, unlike
        // getNameVolPage, which keeps a lone "2019" as the journal.
        volume = words.at(n - 1);
        journal = words.mid(0, n - 1).join(QLatin1Char(' '));
    }
    QCOMPARE(splitJournalVolumeIssue(text, 18), journal);
    // A null and an empty QString compare as equal, so the check above would not notice a change
    // from one to the other.
    QCOMPARE(splitJournalVolumeIssue(text, 18).isNull(), journal.isNull());
    QCOMPARE(splitJournalVolumeIssue(text, 19), volume);
    QCOMPARE(splitJournalVolumeIssue(text, 20), issue);
}

// The end of a range takes its missing leading digits from the start when it has fewer digits. In
// all other cases the text has to come back exactly as it went in.
void TestSourceParser::pageCompletion_data()
{
    QTest::addColumn<QString>("pages");
    QTest::addColumn<QString>("completed");
    // Three digits against two: the first digit of 123 is put before 34.
    QTest::newRow("digits") << "123-34"
                            << "123-134";
    // The final point is not counted as part of the number, and it is dropped when the range is
    // completed.
    QTest::newRow("final point") << "123-34."
                                 << "123-134";
    // Nothing is missing here, so the text is left alone and keeps its point.
    QTest::newRow("full with point") << "123-134."
                                     << "123-134.";
    // The start has five digits and the end three, so "30" is put before 610.
    QTest::newRow("five-digit start, short end") << "30650-610"
                                                << "30650-30610";
    QTest::newRow("five-digit range already full") << "30650-30610"
                                                   << "30650-30610";
    // The letter is not counted and not repeated: the digits 12 and 5 give 15, and the end has no
    // S.
    QTest::newRow("letter prefix") << "S12-5"
                                   << "S12-15";
    QTest::newRow("electronic") << "e123-9"
                                << "e123-129";
    // An end with more digits than the start takes nothing from it.
    QTest::newRow("longer end") << "12-345"
                                << "12-345";
    QTest::newRow("single page") << "123"
                                 << "123";
    QTest::newRow("letters") << "A-B"
                             << "A-B";
    // With a second dash it is not clear which number is the end, so the text stays as it is.
    QTest::newRow("two dashes") << "1-2-3"
                                << "1-2-3";
    QTest::newRow("open end") << "123-"
                              << "123-";
    // There is no digit after the dash, so nothing is completed and the point stays too.
    QTest::newRow("open end point") << "123-."
                                    << "123-.";
    QTest::newRow("no start") << "-12"
                              << "-12";
    // The start has one digit and the end two. Counting the letters would make the start look
    // longer, and the end would wrongly be filled up from it.
    QTest::newRow("prefix longer than digits") << "ABC1-23"
                                               << "ABC1-23";
    QTest::newRow("empty") << ""
                           << "";
    // Full-width digits count as digits, and the one put before the end is copied from the start,
    // so the result has no mix of widths.
    QTest::newRow("full-width digits")
        << QString::fromUtf8("１２３-４５") << QString::fromUtf8("１２３-１４５");
    // Blanks beside the dash are no digits: the range is read without them, or left alone.
    QTest::newRow("blank before the dash") << "123 -5"
                                           << "123-125";
    QTest::newRow("blanks around the dash") << "123 - 5"
                                            << "123-125";
    QTest::newRow("blanks around a four-digit range") << "1234 - 40"
                                                      << "1234-1240";
    // The blank and the final point both go, and 40 is completed from 1234 to 1240.
    QTest::newRow("blank after the dash") << "1234- 40."
                                          << "1234-1240";
    // Both numbers have three digits, so nothing is completed, and the blanks beside the dash stay
    // as well. They are removed only together with a completion.
    QTest::newRow("blanks around a full range") << "123 - 456"
                                                << "123 - 456";
    // Only the blanks beside the dash are dropped; the one before the start is kept.
    QTest::newRow("leading blank kept") << " 1234 -40"
                                        << " 1234-1240";
    QTest::newRow("prefix and blank") << "S12 - 5"
                                      << "S12-15";
    // "12 3" is not one number, so it is unclear how many digits are missing and the text is left
    // alone.
    QTest::newRow("blank inside the start") << "12 3-5"
                                            << "12 3-5";
    QTest::newRow("blank inside the end") << "1234-4 0"
                                          << "1234-4 0";
    // The ideographic space counts as a blank as well.
    QTest::newRow("ideographic blank") << QString::fromUtf8("123\u3000-5") << "123-125";
    QTest::newRow("blank inside the prefixed digits") << "S1 2-5"
                                                      << "S1 2-5";
    QTest::newRow("no digit before the dash") << "AB-1"
                                              << "AB-1";
    // The start is three characters long but has two digits, as many as the end. Comparing whole
    // lengths would change a range that is already full.
    QTest::newRow("prefix, end as long as the digits") << "S12-34"
                                                       << "S12-34";
    QTest::newRow("blanks only around a point") << "12 - ."
                                                << "12 - .";
}

void TestSourceParser::pageCompletion()
{
    QFETCH(QString, pages);
    QTEST(setPageString(pages), "completed");
}

// Reads one unchanged source under two sets of separators, which shows that they are looked up at
// each reading and not remembered from an earlier one.
void TestSourceParser::changedSeparators()
{
    setFieldSeparators({ QStringLiteral("(Ed)"), QStringLiteral("(In)"), QStringLiteral("pp."),
        QStringLiteral("//") });
    const QString source = QStringLiteral("Publisher // Tokyo pp. 12-5");
    // Goes back to the empty list before anything is read, so the first two checks see a source
    // whose "//" and "pp." are ordinary text.
    setFieldSeparators(QStringList());
    // Neither mark is a separator now, so there is no location, and the next check finds the whole
    // source in the journal.
    QCOMPARE(getNameVolPage(source, 17, QLatin1Char('B')), QString());
    QCOMPARE(getNameVolPage(source, 18, QLatin1Char('B')), source);
    setFieldSeparators({ QStringLiteral("(Ed)"), QStringLiteral("(In)"), QStringLiteral("pp."),
        QStringLiteral("//") });
    // The place in the list gives a separator its role: the fourth, "//", begins the location and
    // the third, "pp.", the pages.
    QCOMPARE(getNameVolPage(source, 17, QLatin1Char('B')), QStringLiteral("Tokyo"));
    // Group B keeps the range as written, so 12-5 is not completed to 12-15.
    QCOMPARE(getNameVolPage(source, 21, QLatin1Char('B')), QStringLiteral("12-5"));
    QCOMPARE(getNameVolPage(source, 18, QLatin1Char('B')), QStringLiteral("Publisher"));
    // The separators outlast the slot and there is no init() here to set them again, so without
    // this line a slot added after this one would be read with "//" and "pp.".
    setFieldSeparators(QStringList());
}

VORN_TEST_GUILESS_MAIN(TestSourceParser)
#include "tst_sourceparser.moc"
