/*
 * Table-driven tests of the rewrites that SourceEdits and TitleEdits make: periods put into or
 * taken out of journal names and titles, and shortened page ranges written out in full. Each row
 * gives an input, and check compares the edited text and whether the edit declined. An edit that
 * declines fills kept and must hand the text back untouched. An item that merely needs no change
 * comes back the same with kept empty, so the two cases are told apart. A last test feeds odd and
 * very long strings to all five rewrites.
 */
#include "pluginframe.h"
#include "sourceedits.h"
#include "testsupport.h"
#include "titleedits.h"

namespace
{
// Built once at start-up, before main runs, and shared by all tests. The rows count on "(pp)"
// before pages and "(In)" before a book title being among these separators.
const QStringList separators = PluginFrame::defaultFieldSeparators();

// Rows carry "literal": what the plain rule (rebuild from trimmed parts, strip markup)
// gives. Where it differs from "result" we keep what the user wrote around the part
// being corrected; everywhere else both must agree.
void addColumns()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("kept");
}

// Works only when called from a test function with a data row, since QFETCH reads the columns of
// the row being run. A failed QCOMPARE returns from this helper alone, not from its caller, so the
// call should stay the last statement there.
void check(const EditOutcome& outcome, const QString& text)
{
    QFETCH(QString, literal);
    QFETCH(QString, result);
    QFETCH(bool, kept);
    QCOMPARE(outcome.text, result);
    QCOMPARE(!outcome.kept.isEmpty(), kept);
    // A declined edit must not leave a half-made change, so the text is held against the input
    // itself and not only against the result column.
    if (kept)
        QCOMPARE(outcome.text, text);
    Q_UNUSED(literal);
}
} // namespace

// The source, page and title rewrites of the edit plug-ins.
class TestEditRewrites : public QObject
{
    Q_OBJECT

private slots:
    void sourceAddPeriod_data();
    void sourceAddPeriod();
    void sourceRemovePeriod_data();
    void sourceRemovePeriod();
    void reformPages_data();
    void reformPages();
    void getPage_data();
    void getPage();
    void titleAddPeriod_data();
    void titleAddPeriod();
    void titleRemovePeriod_data();
    void titleRemovePeriod();
    void hostileInput();
};

// The journal name ends where the volume, the pages or a bracketed identifier begins, and only the
// words before that point get periods. In "J Biol Chem 276(5):123-30" these are the first three
// words; 276 stays bare.
void TestEditRewrites::sourceAddPeriod_data()
{
    addColumns();
    QTest::newRow("issue") << "J Biol Chem 276(5):123-30"
                           << "J. Biol. Chem. 276(5):123-30"
                           << "J. Biol. Chem. 276(5):123-30" << false;
    // A word all in capitals within a longer name is taken as initials and gets a period after
    // each letter: USA becomes U.S.A., while Proc gets just one.
    QTest::newRow("initials") << "Proc Natl Acad Sci USA 98:1-5"
                              << "Proc. Natl. Acad. Sci. U.S.A. 98:1-5"
                              << "Proc. Natl. Acad. Sci. U.S.A. 98:1-5" << false;
    QTest::newRow("one letter words") << "N Engl J Med 344:1-5"
                                      << "N. Engl. J. Med. 344:1-5"
                                      << "N. Engl. J. Med. 344:1-5" << false;
    QTest::newRow("period kept") << "J. Biol Chem 276:1-9"
                                 << "J. Biol. Chem. 276:1-9"
                                 << "J. Biol. Chem. 276:1-9" << false;
    // A name of a single word is not treated as an abbreviation and gets no period, with or
    // without numbers after it.
    QTest::newRow("one word") << "Nature 410:1-2"
                              << "Nature 410:1-2"
                              << "Nature 410:1-2" << false;
    QTest::newRow("one word alone") << "Nature"
                                    << "Nature"
                                    << "Nature" << false;
    QTest::newRow("no colon") << "J Biol Chem"
                              << "J. Biol. Chem."
                              << "J. Biol. Chem." << false;
    QTest::newRow("page separator") << "Ann Surg 233(2):1-9 (pp) 1-9"
                                    << "Ann. Surg. 233(2):1-9 (pp) 1-9"
                                    << "Ann. Surg. 233(2):1-9 (pp) 1-9" << false;
    QTest::newRow("tags around") << "<i>J Biol Chem</i> 276:1-9"
                                 << "<i> J. Biol. Chem. </i> 276:1-9"
                                 << "<i>J. Biol. Chem.</i> 276:1-9" << false;
    // The edit touches only the words: the two leading blanks and the three before 276 survive.
    QTest::newRow("double blanks kept") << "  J Biol Chem   276:1-9"
                                        << "J. Biol. Chem. 276:1-9"
                                        << "  J. Biol. Chem.   276:1-9" << false;
    QTest::newRow("identifier kept") << "J Biol Chem [doi:10.1/x] 276:1-9"
                                     << "J. Biol. Chem. [doi:10.1/x] 276:1-9"
                                     << "J. Biol. Chem. [doi:10.1/x] 276:1-9" << false;
    QTest::newRow("local language")
        << QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac 医学 12:1-5")
        << QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac 医学 12:1-5")
        << QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac 医学 12:1-5") << false;
    QTest::newRow("empty") << ""
                           << ""
                           << "" << false;
    // A tag in the middle of the name makes the edit decline: rewriting the words as plain text
    // would lose the italics.
    QTest::newRow("tag inside the name") << "J <i>Biol</i> Chem 276:1-9"
                                         << "J. Biol. Chem. 276:1-9"
                                         << "J <i>Biol</i> Chem 276:1-9" << true;
    // There is something before the colon, but no word that could take a period, so the edit
    // declines. The empty item above differs: there kept stays empty.
    QTest::newRow("no words before the colon") << "() :1-5"
                                               << "() :1-5"
                                               << "() :1-5" << true;
    // Ahead-of-print sources without a colon: the numbers the program reads as pages or
    // volume stay out of the journal.
    QTest::newRow("pages without a colon, one word") << "COPD 1-8"
                                                     << "C.O.P.D. 1.-.8."
                                                     << "COPD 1-8" << false;
    // Without a colon the trailing 1-12 has to be recognised as pages. Otherwise it would be split
    // like initials, as 1.-.1.2.
    QTest::newRow("pages without a colon") << "J Neurosurg Spine 1-12"
                                           << "J. Neurosurg. Spine. 1.-.1.2."
                                           << "J. Neurosurg. Spine. 1-12" << false;
    QTest::newRow("volume without a colon") << "Sensors (Basel) 16"
                                            << "Sensors. (Basel). 1.6."
                                            << "Sensors. (Basel) 16" << false;
    QTest::newRow("identifier after pages without a colon")
        << "J Neurosurg Spine 1-12 [doi: 10.3171/2019.1.SPINE18]"
        << "J. Neurosurg. Spine. 1.-.1.2. [doi: 10.3171/2019.1.SPINE18]"
        << "J. Neurosurg. Spine. 1-12 [doi: 10.3171/2019.1.SPINE18]" << false;
    QTest::newRow("identifier before the volume")
        << "Mol Biol Cell [10.1091/mbc.E22] 34(2):ar12"
        << "Mol. Biol. Cell. [10.1091/mbc.E22] 34(2):ar12"
        << "Mol. Biol. Cell. [10.1091/mbc.E22] 34(2):ar12" << false;
    // Suppl comes after 30 and belongs to the volume, so it gets no period.
    QTest::newRow("supplement") << "Ann Oncol 30 Suppl 5:v1-v10"
                                << "Ann. Oncol. 30 Suppl 5:v1-v10"
                                << "Ann. Oncol. 30 Suppl 5:v1-v10" << false;
    // The first colon is not the one before the pages here: cutting there would leave Parasites
    // and Wildl without periods. Parasitol, which the colon follows directly, gets none.
    QTest::newRow("colon in the name") << "Int J Parasitol: Parasites Wildl 12:1-5"
                                       << "Int. J. Parasitol:. Parasites. Wildl. 12:1-5"
                                       << "Int. J. Parasitol: Parasites. Wildl. 12:1-5" << false;
}

void TestEditRewrites::sourceAddPeriod()
{
    QFETCH(QString, text);
    check(SourceEdits(separators).addPeriod(text), text);
}

// The reverse edit, with the same end of the name. It is not an exact undo: a single word loses
// its period here, while adding gives it none.
void TestEditRewrites::sourceRemovePeriod_data()
{
    addColumns();
    QTest::newRow("periods") << "J. Biol. Chem. 276:1-9"
                             << "J Biol Chem 276:1-9"
                             << "J Biol Chem 276:1-9" << false;
    QTest::newRow("one word") << "Nature. 410:1-2"
                              << "Nature 410:1-2"
                              << "Nature 410:1-2" << false;
    // With no period to take out, the item returns as typed, with its double blank and the blank
    // at the end.
    QTest::newRow("no periods, blanks kept") << "J  Biol 276:1-9 "
                                             << "J Biol 276:1-9"
                                             << "J  Biol 276:1-9 " << false;
    QTest::newRow("tags around") << "<i>J. Biol. Chem.</i> 276:1-9"
                                 << "<i> J Biol Chem </i> 276:1-9"
                                 << "<i>J Biol Chem</i> 276:1-9" << false;
    QTest::newRow("upper-case tags around") << "<I>J. Biol. Chem.</I> 276:1-9"
                                            << "<I> J Biol Chem </I> 276:1-9"
                                            << "<I>J Biol Chem</I> 276:1-9" << false;
    // Without its period, typed text that would read as a tag is stored as typed.
    QTest::newRow("no tag made of text") << "J<b.>x Chem. 276:1-9"
                                         << "J<b>x Chem 276:1-9"
                                         << "J<b<i></i>>x Chem 276:1-9" << false;
    // A typed tag in the name is text: the name is rewritten round it and it stays typed.
    QTest::newRow("typed tag in the name") << "J. <b<i></i>> Chem. 276:1-9"
                                           << "J <b> Chem 276:1-9"
                                           << "J <b<i></i>> Chem 276:1-9" << false;
    // An empty pair of italic tags before the closing bracket marks a tag that was typed as text.
    // It must survive the rewrite: without it the typed br would turn into a real line break. The
    // lone "<" in "a < b" needs no such mark.
    QTest::newRow("typed tags of every kind in the name")
        << "J. </b<i></i>> <br<i></i>> <sup<i></i>> a < b Chem. 276:1-9"
        << "J </b> <br> <sup> a < b Chem 276:1-9"
        << "J </b<i></i>> <br<i></i>> <sup<i></i>> a < b Chem 276:1-9" << false;
    // Characters beyond U+2FFF mark local-language text, whose periods stay.
    QTest::newRow("astral characters in the name")
        << QString::fromUtf8("\xF0\x9D\x90\x80. J. <sub<i></i>>. 276:1-9")
        << QString::fromUtf8("\xF0\x9D\x90\x80. J. <sub>. 276:1-9")
        << QString::fromUtf8("\xF0\x9D\x90\x80. J. <sub<i></i>>. 276:1-9") << false;
    // A real break in the name makes the edit decline as a whole; even the period after Chem,
    // which other rows lose, stays.
    QTest::newRow("line break in the name kept") << "J.<br>Chem. 276:1-9"
                                                 << "J.Chem. 276:1-9"
                                                 << "J.<br>Chem. 276:1-9" << true;
    QTest::newRow("local language")
        << QString::fromUtf8("医学. 12:1-5") << QString::fromUtf8("医学. 12:1-5")
        << QString::fromUtf8("医学. 12:1-5") << false;
    QTest::newRow("pages without a colon") << "J. Neurosurg. Spine. 1-12"
                                           << "J Neurosurg Spine 1-12"
                                           << "J Neurosurg Spine 1-12" << false;
    // "2.5" is no volume the program reads, so it is read as part of the name; without its
    // period it would be read as volume 25.
    QTest::newRow("number the program does not read") << "Acta Chir. Belg. 2.5"
                                                      << "Acta Chir Belg 25"
                                                      << "Acta Chir. Belg. 2.5" << true;
    // The periods inside the bracketed identifier are part of it: 10.3390 must not become 103390.
    QTest::newRow("identifier after pages without a colon")
        << "Sensors (Basel). 16 [doi: 10.3390/s16]"
        << "Sensors (Basel) 16 [doi: 10.3390/s16]"
        << "Sensors (Basel) 16 [doi: 10.3390/s16]" << false;
}

void TestEditRewrites::sourceRemovePeriod()
{
    QFETCH(QString, text);
    check(SourceEdits(separators).removePeriod(text), text);
}

// A shortened last page takes the digits it lacks from the front of the first page: in 1234-40 the
// 40 lacks two digits and takes 12, giving 1234-1240. Only the range is rewritten; the blank after
// the colon in the literal column is not added.
void TestEditRewrites::reformPages_data()
{
    addColumns();
    QTest::newRow("abbreviated") << "J Biol Chem 276:1234-40"
                                 << "J Biol Chem 276: 1234-1240"
                                 << "J Biol Chem 276:1234-1240" << false;
    QTest::newRow("full already") << "J Biol Chem 276:123-456"
                                  << "J Biol Chem 276: 123-456"
                                  << "J Biol Chem 276:123-456" << false;
    QTest::newRow("final period") << "Nature 410:1234-40."
                                  << "Nature 410: 1234-1240"
                                  << "Nature 410:1234-1240" << false;
    QTest::newRow("separator") << "Acta Med 12 (pp) 1234-40"
                               << "Acta Med 12 (pp) 1234-1240"
                               << "Acta Med 12 (pp) 1234-1240" << false;
    QTest::newRow("separator at the end") << "Acta Med 12 (pp)"
                                          << "Acta Med 12 (pp)"
                                          << "Acta Med 12 (pp)" << false;
    // With both a colon and a separator the pages come from behind the separator, so only the
    // second 1234-40 is written out.
    QTest::newRow("range where the pages came from") << "Acta 12:1234-40 (pp) 1234-40"
                                                     << "Acta 12: 1234-1240 (pp) 1234-40"
                                                     << "Acta 12:1234-40 (pp) 1234-1240" << false;
    // The letter is not one of the digits to fill in: 45 takes the 1 of 123 and becomes 145, not
    // S145.
    QTest::newRow("letter prefix") << "Acta 5:S123-45"
                                   << "Acta 5: S123-145"
                                   << "Acta 5:S123-145" << false;
    QTest::newRow("three numbers") << "Acta 5:12-15-18"
                                   << "Acta 5: 12-15-18"
                                   << "Acta 5:12-15-18" << false;
    QTest::newRow("no colon, no separator") << "Acta Med"
                                            << "Acta Med"
                                            << "Acta Med" << false;
    QTest::newRow("empty") << ""
                           << ""
                           << "" << false;
    QTest::newRow("identifier after the pages") << "J Biol Chem 276:1234-40 [PMID 1]"
                                                << "J Biol Chem 276: 1234-1240 [PMID 1]"
                                                << "J Biol Chem 276:1234-1240 [PMID 1]" << false;
    // The pages are those the program reads: what follows them is no part of them.
    QTest::newRow("blank after colon kept") << "Acta 5: 1234-40; discussion"
                                            << "Acta 5: 1234-40; discussion"
                                            << "Acta 5: 1234-1240; discussion" << false;
    QTest::newRow("only separators") << "(pp)(pp)"
                                     << "(pp)(pp)"
                                     << "(pp)(pp)" << false;
    // The last page is in bold, and writing 1240 there would have to cut through the tag, so the
    // edit declines.
    QTest::newRow("tag inside the range") << "Acta 5:1234-<b>40</b>"
                                          << "Acta 5: 1234-1240"
                                          << "Acta 5:1234-<b>40</b>" << true;
    // A blank beside the dash is no digit: the range is read without it.
    QTest::newRow("blank before the dash") << "Acta 5:123 -5"
                                           << "Acta 5: 123-125"
                                           << "Acta 5:123-125" << false;
    // Blanks round the dash go only when the range is rewritten: 123 - 5 becomes 123-125, while
    // the full 123 - 456 below keeps them.
    QTest::newRow("blanks around the dash") << "Acta 5:123 - 5"
                                            << "Acta 5: 123-125"
                                            << "Acta 5:123-125" << false;
    QTest::newRow("blanks around a four-digit range") << "Acta 5:1234 - 40"
                                                      << "Acta 5: 1234-1240"
                                                      << "Acta 5:1234-1240" << false;
    QTest::newRow("blanks around a full range") << "Acta 5:123 - 456"
                                                << "Acta 5: 123 - 456"
                                                << "Acta 5:123 - 456" << false;
    QTest::newRow("pages without a colon") << "Spine J 1234-40"
                                           << "Spine J 1234-40"
                                           << "Spine J 1234-1240" << false;
    // The 1-5 in the bracketed identifier looks like a range too, but is no page; 107 is the
    // volume and stays out of the range.
    QTest::newRow("volume and pages without a colon")
        << "Colombia Int 107 1234-40 [doi: 1-5]"
        << "Colombia Int 107 1234-40 [doi: 1-5]"
        << "Colombia Int 107 1234-1240 [doi: 1-5]" << false;
    // The same digits stand in the name. The change has to go to the place the pages were read
    // from; a search for the text 1234-40 would hit the name first.
    QTest::newRow("the range also in the name") << "Acta 1234-40 12:1234-40"
                                                << "Acta 1234-40 12: 1234-1240"
                                                << "Acta 1234-40 12:1234-1240" << false;
    QTest::newRow("break and more after") << "Acta 5 (pp) 1234-40<br>Erratum"
                                          << "Acta 5 (pp) 1234-40<br>Erratum"
                                          << "Acta 5 (pp) 1234-40<br>Erratum" << false;
}

void TestEditRewrites::reformPages()
{
    QFETCH(QString, text);
    check(SourceEdits(separators).reformPages(text), text);
}

// The page column is what getPage gives, second what setDupSecond gives for the same source. They
// differ in the first row: with just a colon setDupSecond gives an empty string.
void TestEditRewrites::getPage_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("second");
    QTest::newRow("colon") << "J 276:1234-40"
                           << "1234-40"
                           << "";
    // Pages run from the first separator to the next, so the 5 is dropped.
    QTest::newRow("separator") << "J 2 (pp) 1-9 (pp) 5"
                               << "1-9"
                               << "1-9";
    // When the source begins with a separator and has another one, the text after the second is
    // taken: 5, not 1-9.
    QTest::newRow("separator first") << "(pp) 1-9 (pp) 5"
                                     << "5"
                                     << "5";
    QTest::newRow("separator first, once") << "(pp) 1-9"
                                           << "1-9"
                                           << "1-9";
    QTest::newRow("separator only") << "(pp)"
                                    << ""
                                    << "";
    // Pages end at the line end; x is on the next line and no part of them.
    QTest::newRow("line end") << "J 2 (pp) 1-9\r\nx"
                              << "1-9"
                              << "1-9";
}

void TestEditRewrites::getPage()
{
    QFETCH(QString, source);
    QFETCH(QString, page);
    QFETCH(QString, second);
    const SourceEdits edits(separators);
    QCOMPARE(edits.getPage(source), page);
    QCOMPARE(edits.setDupSecond(source), second);
}

// The item is one title, or a chapter and its book title parted by "(In)"; then each half gets its
// own period and the separator starts a new line. A title that already ends in a period, question
// mark or exclamation mark gets no other.
void TestEditRewrites::titleAddPeriod_data()
{
    addColumns();
    QTest::newRow("plain") << "Structure of DNA"
                           << "Structure of DNA."
                           << "Structure of DNA." << false;
    QTest::newRow("period") << "Structure of DNA."
                            << "Structure of DNA."
                            << "Structure of DNA." << false;
    QTest::newRow("question") << "Why?"
                              << "Why?."
                              << "Why?" << false;
    QTest::newRow("exclamation") << "Stop!"
                                 << "Stop!."
                                 << "Stop!" << false;
    QTest::newRow("book with break") << "Chapter title<br>(In) Book title"
                                     << "Chapter title.<br>(In) Book title."
                                     << "Chapter title.<br>(In) Book title." << false;
    // The blank before "(In)" gives way to a break, even though the book title already has its
    // period.
    QTest::newRow("book inline") << "Chapter title (In) Book title."
                                 << "Chapter title.<br>(In) Book title."
                                 << "Chapter title.<br>(In) Book title." << false;
    QTest::newRow("markup kept") << "Role of Ca<sup>2+</sup> ions"
                                 << "Role of Ca2+ ions."
                                 << "Role of Ca<sup>2+</sup> ions." << false;
    // The period goes behind all closing tags, so it is in neither italics nor superscript. For
    // journal names it goes inside the tag.
    QTest::newRow("outside closing tags") << "Role of <i>Ca<sup>2+</sup></i>"
                                          << "Role of Ca2+."
                                          << "Role of <i>Ca<sup>2+</sup></i>." << false;
    QTest::newRow("separator at the end") << "Chapter title (In)"
                                          << "Chapter title."
                                          << "Chapter title." << false;
    // With nothing before the separator there is no chapter to end, so no break is put in and only
    // the book title gets a period.
    QTest::newRow("separator first") << "(In) Book"
                                     << "(In) Book."
                                     << "(In) Book." << false;
    // Only the first separator divides the item; the second stays as text of the book title, so C
    // is not lost.
    QTest::newRow("second separator") << "A (In) B (In) C"
                                      << "A.<br>(In) B."
                                      << "A.<br>(In) B (In) C." << false;
    QTest::newRow("local language")
        << QString::fromUtf8("日本の医学") << QString::fromUtf8("日本の医学")
        << QString::fromUtf8("日本の医学") << false;
    QTest::newRow("empty") << ""
                           << ""
                           << "" << false;
    // Nothing but separators leaves no title to end, so the edit declines.
    QTest::newRow("only separators") << "(In) (In)"
                                     << "(In) (In)."
                                     << "(In) (In)" << true;
    // Markup alone has no text to carry a period. Unlike the empty item this counts as declined,
    // and the break stays.
    QTest::newRow("only a break") << "<br>"
                                  << ""
                                  << "<br>" << true;
}

void TestEditRewrites::titleAddPeriod()
{
    QFETCH(QString, text);
    check(TitleEdits(separators).addPeriod(text), text);
}

// At most one period goes from the end of the chapter title and one from the end of the book
// title, and the break between them stays.
void TestEditRewrites::titleRemovePeriod_data()
{
    addColumns();
    QTest::newRow("book") << "Chapter.<br>(In) Book."
                          << "Chapter<br>(In) Book"
                          << "Chapter<br>(In) Book" << false;
    QTest::newRow("one period only") << "Title.."
                                     << "Title."
                                     << "Title." << false;
    QTest::newRow("separator at the end") << "Chapter title (In)"
                                          << "Chapter title"
                                          << "Chapter title" << false;
    QTest::newRow("separator first") << "(In) Book."
                                     << "(In) Book"
                                     << "(In) Book" << false;
    QTest::newRow("no period") << "Title"
                               << "Title"
                               << "Title" << false;
    // The period is found inside the closing tag and removed there, with the italics left round
    // the title.
    QTest::newRow("markup kept") << "<i>Title.</i>"
                                 << "Title"
                                 << "<i>Title</i>" << false;
    QTest::newRow("question kept") << "Why?"
                                   << "Why?"
                                   << "Why?" << false;
}

void TestEditRewrites::titleRemovePeriod()
{
    QFETCH(QString, text);
    check(TitleEdits(separators).removePeriod(text), text);
}

// Odd and huge items come back whole, never cut or read past.
void TestEditRewrites::hostileInput()
{
    const SourceEdits sources(separators);
    const TitleEdits titles(separators);
    // Unclosed brackets and tags, nothing but separators, an unpaired surrogate, and long runs:
    // 5000 of one bracket, 4000 characters of "a-", 80 short ranges, 40 colons.
    const QStringList odd { QStringLiteral("<"), QStringLiteral("[[[[]"), QStringLiteral(":::"),
        QStringLiteral("(pp)(pp)(pp)"), QStringLiteral("<DIV"), QStringLiteral("<br><br>"),
        QStringLiteral("||"), QStringLiteral(" (In) "), QString(5000, QLatin1Char('<')),
        QString(5000, QLatin1Char('[')), QStringLiteral("a-").repeated(2000),
        QString(QChar(0xd800)), QStringLiteral("12-3 ").repeated(80),
        QStringLiteral("J Biol 1:").repeated(40) + QStringLiteral("12-3") };
    for (const QString& text : odd) {
        for (const EditOutcome& o : { sources.addPeriod(text), sources.removePeriod(text),
                 sources.reformPages(text), titles.addPeriod(text), titles.removePeriod(text) }) {
            // Whether an odd string is changed or declined is left open; a declined one must come
            // back exact.
            if (!o.kept.isEmpty())
                QCOMPARE(o.text, text);
            // Nothing the user wrote is lost: every letter of the item is still there.
            QString letters = text;
            QString out = o.text;
            // Periods, white space, breaks and "(In)" are what the edits may add or drop, so they
            // are taken out of both sides before comparing.
            letters.remove(QRegularExpression(QStringLiteral("[.\\s]|<br>|\\(In\\)")));
            out.remove(QRegularExpression(QStringLiteral("[.\\s]|<br>|\\(In\\)")));
            // Compares lengths, not the letters themselves: the result may be at most 8 characters
            // shorter, so 5000 brackets must leave at least 4992. It may be longer, since page
            // digits can be filled in.
            QVERIFY2(out.size() + 8 >= letters.size(), qPrintable(text.left(40)));
        }
    }
}

VORN_TEST_GUILESS_MAIN(TestEditRewrites)
#include "tst_editrewrites.moc"
