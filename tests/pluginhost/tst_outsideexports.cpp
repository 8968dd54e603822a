/*
 * Builds small sets of hand-made records, exports them with the BibTeX and CSV plugins and has
 * outside programs read the result, then compares what those programs report with tables kept
 * beside the records. A fill function writes record k, exportFile turns the records into a file in
 * one temporary folder, and each test writes the style, .aux or .tex file its tool needs there and
 * starts the tool with runTool. initTestCase has to run first: it prepares the settings and
 * exports refs.bib, which several tests read by name. The other exports are made by the first test
 * that needs them and found again by file name, so tests and style rows share them. A test whose
 * tool is not found is skipped before it exports anything.
 */
#include "../recordui/modelfixture.h"
#include "bundlepaths.h"
#include "characters.h"
#include "datamodel.h"
#include "exchangeoutput.h"
#include "pluginaccess.h"
#include "plugininterfaces.h"
#include "settings.h"
#include "testsupport.h"

#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace
{
// Records with accented letters and every character that BibTeX, TeX or a spreadsheet
// treats specially; no CJK text, which pdflatex cannot set without extra packages.
void fillOutsideRecord(int k, tagDataItems& r)
{
    // Records are numbered from 1. In every fill function item 1 holds the authors, 2 the title, 3
    // the source, 4 the year, 6 the comment and 8 the group code. The last branch takes whatever
    // number is left, so a new record needs a branch before it and a higher outsideRecords.
    if (k == 1) {
        r.item[1] = QString::fromUtf8("Müller J, Dvořák A");
        // Real subscript and superscript tags stand beside a bare "<" in "a<b", so the export has
        // to tell an effect from a less-than sign in the same title.
        r.item[2] = QString::fromUtf8(
            "All of \\ { } $ & # ^ _ ~ % \"quoted\", H<sub>2</sub>O & CO<sup>2</sup> and a<b");
        r.item[3] = QStringLiteral("J Chem Phys 12:1-9");
        r.item[4] = QStringLiteral("2001");
        // The comment goes out as a note, where an unescaped \input would make TeX look for a file
        // named x and an unescaped "%" would drop the rest of the line.
        r.item[6] = QStringLiteral("\\input{x} and 100% more");
        r.item[8] = QStringLiteral("EJ");
    } else if (k == 2) {
        // The body's name holds the word "and", which BibTeX reads as the separator between two
        // authors. bibtexReadsTheDatabase looks for the words in one piece in the .bbl, which they
        // are not if the name is split there.
        r.item[1] = QStringLiteral("World Health Organization and Partners");
        // One brace with no partner is enough to make bibtex read past the end of the field.
        // Record 3 has the opposite case, a closing brace alone, together with a superscript that
        // is never closed and a tab.
        r.item[2] = QString::fromUtf8("Guide with é, à, ñ, ü and an unclosed { brace");
        r.item[4] = QStringLiteral("2002");
        r.item[8] = QStringLiteral("KB");
    } else if (k == 3) {
        r.item[1] = QStringLiteral("Doe A");
        r.item[2] = QStringLiteral("A lone } brace, <sup>open and a\ttab");
        r.item[3] = QStringLiteral("Ann Phys 3:4-5");
        r.item[4] = QStringLiteral("1999");
        r.item[8] = QStringLiteral("EJ");
    } else if (k == 4) {
        // An empty name between authors and at the end; a source without a journal name.
        r.item[1] = QStringLiteral("Smith, John, , Jane,");
        // The line break in the title has to become a blank: initTestCase expects "Line one line
        // two" inside one pair of braces.
        r.item[2] = QStringLiteral("Line one<br>line two");
        // The source starts with its volume. initTestCase checks that 108 is written as the volume
        // and not taken for the name of a journal.
        r.item[3] = QStringLiteral("108(4):123-9");
        r.item[4] = QStringLiteral("2003");
        r.item[8] = QStringLiteral("EJ");
    } else if (k == 5) {
        // The quotes mark a body's name that must stay one author. It is the record that puts
        // "{World Health Organization}" into the export, since in record 2 more words follow
        // before the brace could close.
        r.item[1] = QStringLiteral("\"World Health Organization\", Doe A");
        // Line breaks stand inside bold and italic text here, and the comment adds a bold tag that
        // is never closed, so effects have to stay balanced when the lines are joined.
        r.item[2] = QStringLiteral("<b>A: T<br></b>with <i>in vivo<br>and in vitro</i>");
        r.item[3] = QStringLiteral("N Engl J Med 380(1):33-44");
        r.item[4] = QStringLiteral("2019");
        r.item[6] = QStringLiteral("<i>in vivo<br>and in vitro</i> with a stray <b>tag");
        r.item[8] = QStringLiteral("EJ");
    } else {
        r.item[1] = QStringLiteral("Doe A");
        // Effects are nested three deep and side by side within another, and one italic tag is
        // left open. Each must still give balanced TeX groups, or pdflatex stops at the
        // bibliography.
        r.item[2] = QString::fromUtf8("H<sub><b><sup>2</sup></b></sub>O and a stray <i>italic, "
                                      "x<sup>a<sup>1</sup><sup>2</sup></sup> and y<sub>é</sub>");
        r.item[3] = QStringLiteral("<b>Press<br></b>Tokyo");
        r.item[4] = QStringLiteral("2004");
        r.item[8] = QStringLiteral("EB");
    }
}

// Must equal the number of records fillOutsideRecord tells apart. It is both the number of records
// exported and the number of entries that bibtex and biber have to give back.
const int outsideRecords = 6;

// Names as MEDLINE writes them, a corporate author and DOIs in the source.
void fillNamesRecord(int k, tagDataItems& r)
{
    // Group and year are set for every record first; the last branch then replaces the group with
    // the one for a local-language record.
    r.item[8] = QStringLiteral("EJ");
    r.item[4] = QStringLiteral("2005");
    if (k == 1) {
        r.item[1] = QStringLiteral("Casbon JA, Crooks GE");
        // Signs that are neither ASCII nor accented letters, such as the micro sign and raised
        // digits. biberReadsFamilyNamesAndDois allows no warning for the file they are in.
        r.item[2] = QString::fromUtf8("Dose 5 µg ± 2 × 3 at 20 °C, m² m³");
        r.item[3] = QStringLiteral("Nucleic Acids Res 33(1):1-9 [doi:10.1093/nar/gki001]");
    } else if (k == 2) {
        // The three names differ in where the particle ends: initials after the family name, a
        // full given name, and no given name at all. "van Gogh" must therefore come back as a
        // family name with nothing else.
        r.item[1] = QStringLiteral("de Hoon MJ, van der Berg Anna, van Gogh");
        r.item[2] = QStringLiteral("Open source clustering software");
        r.item[3] = QStringLiteral("Bioinformatics 20(9):1453-4");
    } else if (k == 3) {
        r.item[1] = QStringLiteral("\"World Health Organization\"");
        r.item[2] = QStringLiteral("Report");
        // The DOI is written as a web address here, and the test expects only the part from "10."
        // on, as for the "doi:" form in record 1.
        r.item[3] = QStringLiteral("Bull World Health Organ 1:2-3 [https://doi.org/10.2471/BLT.1]");
    } else {
        // A local-language record, and a list of DOIs.
        r.item[1] = QStringLiteral("Yamada T, Suzuki H");
        r.item[2] = QStringLiteral("Local");
        // Two DOIs share one pair of brackets. The expected list in biberReadsFamilyNamesAndDois
        // has only the first of them, 10.1/a.
        r.item[3] = QStringLiteral("J Local 1:2-3 [doi:10.1/a; 10.1/b]");
        r.item[8] = QStringLiteral("KJ");
    }
}

// Must match the branches of fillNamesRecord. The four records hold 2, 3, 1 and 2 names, which are
// the eight entries of expectedFamilies.
const int namesRecords = 4;

// Family names with their particles ("de Hoon"), in the order of the entries.
const QStringList expectedFamilies = { "Casbon", "Crooks", "de Hoon", "van der Berg", "van Gogh",
    "World Health Organization", "Yamada", "Suzuki" };

// Names with suffixes, hyphenated and particle-like family names, hyphenated given names
// and initials that spell "and".
void fillPartsRecord(int k, tagDataItems& r)
{
    // All but the authors is the same in every record, so a difference in the output can only come
    // from the names.
    r.item[8] = QStringLiteral("EJ");
    r.item[4] = QStringLiteral("2010");
    r.item[2] = QStringLiteral("Names");
    r.item[3] = QStringLiteral("J Names 1:2-3");
    // Record 2 separates its names with semicolons because the commas belong to the names, while
    // the others separate them with commas. Together the records hold 3, 2, 4 and 4 names, in the
    // order of the 13 entries of expectedParts.
    if (k == 1)
        r.item[1] = QStringLiteral("Rider SD Jr, Given CA 2nd, Smith J III");
    else if (k == 2)
        r.item[1] = QStringLiteral("Reiner, R. C., Jr.; Wu, Yan-mei");
    else if (k == 3)
        r.item[1] = QStringLiteral("al-Khatib T, Gomez-de-Regil L, Cotta-de-Almeida C, ben-Ali M");
    else
        r.item[1]
            = QStringLiteral("Wu Yan-mei, Nishimoto Sei-ichi, Coloma-Valverde AND, de Hoon MJ");
}

const int partsRecords = 4;

// The parts of each name as "first|von|last|jr", in entry order, for the options without
// and with punctuated initials.
QStringList expectedParts(bool punctuated)
{
    // Picks the expected text for the option in force. Where both arguments are the same, the
    // option must change nothing: "Yan-mei" is a given name and "R. C." has its points already.
    const auto p = [punctuated](const char* plain, const char* dotted) {
        return QString::fromLatin1(punctuated ? dotted : plain);
    };
    // A part that is missing leaves its place empty, so each entry has three bars. "de Hoon MJ"
    // gives "MJ|de|Hoon|", while "al-Khatib T" gives "T||al-Khatib|", since a particle joined by a
    // hyphen belongs to the family name. "AND" is initials here and must not be read as the
    // separator of two authors.
    return { p("SD||Rider|Jr", "S.D.||Rider|Jr"), p("CA||Given|2nd", "C.A.||Given|2nd"),
        p("J||Smith|III", "J.||Smith|III"), p("R. C.||Reiner|Jr.", "R. C.||Reiner|Jr."),
        p("Yan-mei||Wu|", "Yan-mei||Wu|"), p("T||al-Khatib|", "T.||al-Khatib|"),
        p("L||Gomez-de-Regil|", "L.||Gomez-de-Regil|"),
        p("C||Cotta-de-Almeida|", "C.||Cotta-de-Almeida|"), p("M||ben-Ali|", "M.||ben-Ali|"),
        p("Yan-mei||Wu|", "Yan-mei||Wu|"), p("Sei-ichi||Nishimoto|", "Sei-ichi||Nishimoto|"),
        p("AND||Coloma-Valverde|", "A.N.D.||Coloma-Valverde|"), p("MJ|de|Hoon|", "M.J.|de|Hoon|") };
}

// Titles with capitals that styles lower-case, and sources with and without pages.
void fillTitleRecord(int k, tagDataItems& r)
{
    // These fields are common to both records; only title and source differ.
    r.item[8] = QStringLiteral("EJ");
    r.item[1] = QStringLiteral("Doe A");
    r.item[4] = QStringLiteral("2018");
    if (k == 1) {
        // Holds capitals within a word (mRNA), around a hyphen (DNA-PK) and standing alone (T),
        // besides plain acronyms. Styles that lower-case titles leave alone only what is in
        // braces.
        r.item[2] = QStringLiteral("Abc in HIV and COPD: mRNA of DNA-PK in T cells");
        // The source ends after volume and issue, with the DOI between them and the journal, so
        // there is no colon and no page to find the volume by.
        r.item[3] = QStringLiteral("PLoS ONE [10.1371/journal.pone.0191645] 13(2)");
    } else {
        r.item[2] = QStringLiteral("Hospital care of COPD.");
        // The first colon belongs to the journal's name and the second one separates the pages.
        // The volume is read rightly only if the source is split at the second.
        r.item[3] = QStringLiteral("H&HN: Hospitals & Health Networks 90(7):26-31");
    }
}

// Sources as the RIS and MEDLINE readers write records without a volume, and one with.
void fillNoVolumeRecord(int k, tagDataItems& r)
{
    // The records differ only in their source, so that the four lines plain.bst prints can be told
    // apart by the journal alone.
    r.item[8] = QStringLiteral("EJ");
    r.item[1] = QStringLiteral("Doe A");
    r.item[4] = QStringLiteral("2021");
    r.item[2] = QStringLiteral("Paper %1").arg(k);
    // The first three have no volume: an issue in brackets with a blank before the pages, the same
    // without the blank, and pages alone. The fourth has volume, issue and a colon, and shows that
    // the ordinary case still works.
    const char* const sources[] = { "Colombia Internacional [10.7440/colombiaint107.2021.06] "
                                    "(107) 139-162",
        "Revista Medica [10.1/x] (4)139-62", "Revista Clinica 171-80",
        "Acta Tertia 12(3):101-9" };
    // The record number is used as an index without a check, so no more records may be asked for
    // than the list has sources. sourcesWithoutVolume asks for four.
    r.item[3] = QString::fromLatin1(sources[k - 1]);
}

// Values a spreadsheet would take for formulas or numbers if they were not kept as text.
void fillSpreadsheetRecord(int k, tagDataItems& r)
{
    // Three records, which is the default count of exportFile that calcKeepsFormulasAsText relies
    // on.
    r.item[8] = QStringLiteral("EJ");
    if (k == 1) {
        r.item[1] = QStringLiteral("=1+1");
        // A comma and double quotes within one value: the CSV has to quote the field and double
        // the quotes inside it, or the title spreads over two cells.
        r.item[2] = QStringLiteral("a \"b,c\" d");
        r.item[4] = QStringLiteral("2001");
    } else if (k == 2) {
        // A negative number and texts that start with "+" and "@", the characters besides "=" that
        // make a spreadsheet evaluate a cell.
        r.item[1] = QStringLiteral("-5");
        r.item[2] = QStringLiteral("+SUM(A1:A2)");
        r.item[6] = QStringLiteral("@cmd");
    } else {
        // The author field starts with an ordinary letter and has to arrive without the apostrophe
        // that the formula-like ones carry.
        r.item[1] = QString::fromUtf8("Müller J, Doe A");
        r.item[2] = QStringLiteral("=HYPERLINK(\"http://127.0.0.1/\")");
        r.item[6] = QStringLiteral("plain, with comma");
    }
}

// Names that begin with letters beyond ASCII, a single family-first author, and a title
// with proper nouns and "<" and ">".
void fillLettersRecord(int k, tagDataItems& r)
{
    // Group, year and source are the same in both records; the family names and titles are what
    // the styles are tested on.
    r.item[8] = QStringLiteral("EJ");
    r.item[4] = QStringLiteral("2020");
    r.item[3] = QStringLiteral("J Test 12:1-9");
    if (k == 1) {
        // Every name but the first begins its family or given name with a letter that takes two
        // bytes in UTF-8. A style that takes an initial by its first byte would cut such a letter
        // in half.
        r.item[1] = QString::fromUtf8("Casado, M. Á.; Álvarez, J.; Łukasiewicz, K.; Çelik, Ş.");
        r.item[2] = QStringLiteral("Malaria in Ethiopia after >= 3 doses in people aged <60 years");
    } else {
        // A single author written with a comma can be mistaken for two persons, "Van Brummelen"
        // and "J.". stylesReadLettersBeyondAscii looks for the traces of that mistake.
        r.item[1] = QStringLiteral("Van Brummelen, J.");
        r.item[2] = QStringLiteral("Dengue in Northern Cyprus");
    }
}

// One author a record, each family name with a character beyond ASCII among its first
// three: alpha labels take those bytes. The last is stored decomposed ("E" and an accent).
const int labelRecords = 4;
void fillLabelsRecord(int k, tagDataItems& r)
{
    // The year 2020 gives the "20" at the end of each label that alphaLabelsKeepWholeCharacters
    // expects.
    r.item[8] = QStringLiteral("EJ");
    r.item[4] = QStringLiteral("2020");
    r.item[3] = QStringLiteral("J Test 12:1-9");
    r.item[2] = QStringLiteral("Labels of record ") + QString::number(k);
    // The letter beyond ASCII is the third in the first two names, the first in the last one, and
    // both letters of the Japanese family name. That covers a cut of three bytes at different
    // places within a character.
    static const char* const authors[labelRecords]
        = { "Muñoz J", "Akçay A", "山田 T", "E\u0301vora P" };
    r.item[1] = QString::fromUtf8(authors[(k - 1) % labelRecords]);
}

// One author a record, in many scripts: letters with a TeX form, letters without one (at
// the start, inside and at the end of a word), a word that begins with a modifier letter,
// one-letter family names and family names with a lower-case piece.
struct TableName {
    // The name as typed into the record. The fields after it are what the readers must make of it.
    const char* stored;
    const char* given;
    const char* family;
    // The first whole character of the given name and a point, whatever the script: 明 gives "明.".
    const char* initial;
    // The name as purify$ leaves it: hyphens become blanks, letters with a TeX form lose their
    // accent, and letters without one stay as they are. The two blanks between family and given
    // name come from the format string in table.bst.
    const char* sortKey;
};
// The rows must stay in the order bibtex sorts the keys in, since bibtexReadsTheNamesTable
// compares row by row. Latin letters come first without regard to case; after them the first byte
// decides: C6 for Ư, CA for ʻ, D0 for Д, E6 for 李 and F0 for 𠮷. A new row has to be put in its
// sorted place.
const TableName nameTable[] = {
    { "al-Radwan Ahmad", "Ahmad", "al-Radwan", "A.", "al Radwan  Ahmad" },
    { "al-Rahim Omar", "Omar", "al-Rahim", "O.", "al Rahim  Omar" },
    { "al-Raḥmān Ḥasan", "Ḥasan", "al-Raḥmān", "Ḥ.", "al Rahman  Hasan" },
    { "Ávila Pérez, José", "José", "Ávila Pérez", "J.", "Avila Perez  Jose" },
    { "Çelik Şule", "Şule", "Çelik", "Ş.", "Celik  Sule" },
    { "Dvořák Antonín", "Antonín", "Dvořák", "A.", "Dvorak  Antonin" },
    { "Grønbæk Ole", "Ole", "Grønbæk", "O.", "Gronbaek  Ole" },
    { "Łukasiewicz Jan", "Jan", "Łukasiewicz", "J.", "Lukasiewicz  Jan" },
    { "Müller Jürgen", "Jürgen", "Müller", "J.", "Muller  Jurgen" },
    { "Nguyễn Văn", "Văn", "Nguyễn", "V.", "Nguyễn  Van" },
    { "Ørsted Hans", "Hans", "Ørsted", "H.", "Orsted  Hans" },
    { "Ư An", "An", "Ư", "A.", "Ư  An" },
    { "ʻOhana Keola", "Keola", "ʻOhana", "K.", "ʻOhana  Keola" },
    { "Дмитриев Алексей", "Алексей", "Дмитриев", "А.", "Дмитриев  Алексей" },
    { "李 明", "明", "李", "明.", "李  明" },
    { "𠮷田 Taro", "Taro", "𠮷田", "T.", "𠮷田  Taro" },
};
const int tableNames = int(sizeof(nameTable) / sizeof(nameTable[0]));

void fillNameTableRecord(int k, tagDataItems& r)
{
    // Records are stored in the reverse order of the table: with 16 names, record 1 takes row 15
    // and record 16 takes row 0. A style that does not sort therefore cannot give the table's
    // order by chance.
    const TableName& name = nameTable[(tableNames - k) % tableNames];
    r.item[1] = QString::fromUtf8(name.stored);
    r.item[2] = QStringLiteral("Names of many scripts");
    r.item[3] = QStringLiteral("J Names 1:2-3");
    r.item[4] = QStringLiteral("2005");
    r.item[8] = QStringLiteral("EJ");
}

// Names no one has but input may hold: marks without a letter, letters beyond the first
// plane, braces, backslashes, hyphens and "and" only, a name of thousands of letters.
const char* const awkwardNames[] = { "\u0301\u0308 A", "Smith \u0301", "ʻ Keola", "𝔸𝔹ℂ 𝔻", "𠮷 𠮷",
    "{}{ A", "}}} B", "\\\\ C", "\\relax{} D", "Smith \\", "-- -", "and and", "𝔄", "ĳsselmeer Ǆ",
    "O’Brien-ʻŌ X", "Nguyễn-Ưng Ư" };
// One more than the list, for the name of thousands of letters that fillAwkwardRecord builds
// itself. With 16 names in the list there are 17 records.
const int awkwardRecords = int(sizeof(awkwardNames) / sizeof(awkwardNames[0])) + 1;

void fillAwkwardRecord(int k, tagDataItems& r)
{
    // Records 1 to 16 take the list's names. The last one repeats ten letters 300 times and adds
    // an initial, a family name of 3000 letters.
    r.item[1] = k < awkwardRecords
        ? QString::fromUtf8(awkwardNames[k - 1])
        : QStringLiteral("Abcdefghij").repeated(300) + QStringLiteral(" J");
    r.item[2] = QStringLiteral("Awkward names");
    r.item[3] = QStringLiteral("J Names 1:2-3");
    r.item[4] = QStringLiteral("2006");
    r.item[8] = QStringLiteral("EJ");
}

// Tags typed into names, titles and comments, as the record editor stores them (an empty
// italic pair before the ">"), beside real effects.
const char* const typedTagNames[] = { "Lee<sup<i></i>>, B", "Kim <sup<i></i>>1</sup<i></i>> H",
    "Park </b<i></i>> C", "Real <b>Bold</b> A" };
// The list's own length, so a name added to it is exported and counted without any other change.
const int typedTagRecords = int(sizeof(typedTagNames) / sizeof(typedTagNames[0]));

void fillTypedTagRecord(int k, tagDataItems& r)
{
    // The names mix typed tags, which must be printed as text, with one name whose bold tag is
    // real. Odd records get a source full of typed tags and even ones a source with real effects,
    // a real line break and a typed tag in the place of the issue.
    r.item[1] = QString::fromUtf8(typedTagNames[k - 1]);
    r.item[2] = QStringLiteral("The <b<i></i>> element and <br<i></i>> in <i>vivo</i>");
    // Typed tags and a "<" in the journal's name, real effects and a line break beside them.
    r.item[3] = k % 2 ? QStringLiteral("J <b<i></i>> Tags </sup<i></i>> <br<i></i>> a < b 1:2-3")
                      : QStringLiteral("<i>Real</i> Tags<br>4(<b<i></i>>):5-9");
    r.item[4] = QStringLiteral("2008");
    // Has an opening typed tag without a closing one, a word in angle brackets that is no tag, and
    // a bare "<", all of which have to come out as text.
    r.item[6] = QStringLiteral("A note on <sub<i></i>> x<y>z a < b");
    r.item[8] = QStringLiteral("EJ");
}

// Control characters as imports keep them and pasted text carries them: C0, DEL and C1.
void fillControlRecord(int k, tagDataItems& r)
{
    // The branches below are not in the order of the numbers: 1, 2, 5, 6 and 4 are tested, so
    // record 3 is the one that reaches the last branch.
    r.item[4] = QStringLiteral("2007");
    if (k == 1) {
        // A hexadecimal escape in a C++ literal takes in every hexadecimal digit that follows.
        // Each one here is followed by a blank or another character that is not such a digit; keep
        // it so when a text is changed.
        r.item[1] = QStringLiteral("Doe\x01 A, Ro\x7F B");
        r.item[2]
            = QString::fromUtf8("\x01Start\x0B of\x0E a\x1F title\x7F with\u0085 C1\u009F end");
        r.item[3] = QStringLiteral("J\x7F Chem\x01 Phys 12:1-9");
        r.item[8] = QStringLiteral("EJ");
    } else if (k == 2) {
        r.item[1] = QStringLiteral("Smith J");
        // The escape character with "[31m" is the sequence that turns a terminal's text red, as
        // text copied from a terminal may hold it.
        r.item[2] = QStringLiteral("Bell\x07 and escape\x1B[31m red");
        r.item[3] = QStringLiteral("Press\x0C Tokyo");
        r.item[6] = QStringLiteral("note\x1F with\x0E shifts");
        r.item[8] = QStringLiteral("EB");
    } else if (k == 5) {
        // Noncharacters, which biber refuses the whole file for.
        r.item[1] = QStringLiteral("White W");
        // Takes noncharacters from the first plane as single QChars. The one at the end of the
        // last plane needs two UTF-16 units, so it is built from UTF-32.
        r.item[2] = QStringLiteral("Odd") + QChar(0xFFFF) + QStringLiteral("title") + QChar(0xFDD0)
            + QStringLiteral("with") + QChar(0xFFFE) + QString::fromUcs4(U"\U0010FFFF")
            + QStringLiteral("end");
        r.item[3] = QStringLiteral("Ann Phys 8:9-10");
        // The comment holds one noncharacter and nothing else, which is the case of a field with
        // no usable text in it.
        r.item[6] = QString::fromUcs4(U"\U0001FFFE");
        r.item[8] = QStringLiteral("EJ");
    } else if (k == 6) {
        // Invisible format characters pasted from web pages and PDFs, and U+FFFD: pdflatex
        // stops on each of them.
        QString formats = QStringLiteral("Marks");
        // Puts an "x" after each of the 17 characters, so that every one of them stands between
        // letters and none is at the end of the title, where trimming could hide it.
        for (const ushort c : { 0x200B, 0x200C, 0x200D, 0x200E, 0x200F, 0x202A, 0x202B, 0x202C,
                 0x202D, 0x202E, 0x2060, 0x2066, 0x2067, 0x2068, 0x2069, 0xFEFF, 0xFFFD })
            formats += QChar(c) + QStringLiteral("x");
        // The marks stand at the end of the family names, directly before the blank that separates
        // them from the initials, so they can also upset the splitting of the name.
        r.item[1] = QStringLiteral("Gray\u200B G, Black\u200E B");
        r.item[2] = formats;
        r.item[3] = QStringLiteral("Ann\uFFFD Phys 11:12-13");
        r.item[8] = QStringLiteral("EJ");
    } else if (k == 4) {
        // Line and paragraph separators, which the printout breaks at, and a lone surrogate.
        r.item[1] = QStringLiteral("Green L");
        // A single high surrogate has no valid form in UTF-8, so it cannot be written in a literal
        // and is added as a QChar.
        r.item[2] = QStringLiteral("First line\u2028second line\u2029next paragraph ")
            + QChar(0xD800) + QStringLiteral(" alone");
        r.item[3] = QStringLiteral("Ann Phys 5:6-7");
        r.item[8] = QStringLiteral("EJ");
    } else {
        // Every C0 character but tab and line ends, DEL and every C1 character.
        QString all = QStringLiteral("All");
        // Runs from 1, leaving out NUL, to 0x9F. Below 0x20 all but tab, line feed and carriage
        // return are taken, then nothing up to 0x7E, then DEL and the 32 C1 characters: 28 + 1 +
        // 32 = 61 characters, each followed by an "x".
        for (ushort c = 1; c < 0xA0; ++c) {
            if (c < 0x20 ? c != '\t' && c != '\n' && c != '\r' : c >= 0x7F)
                all += QChar(c) + QStringLiteral("x");
        }
        r.item[1] = QStringLiteral("Brown K");
        r.item[2] = all;
        r.item[3] = QStringLiteral("Ann\x1D Phys 3:4-5");
        r.item[8] = QStringLiteral("EJ");
    }
}

// Covers the branches for 1, 2, 4, 5 and 6 and record 3 in the last branch. The readers have to
// give back this many entries, so none may be lost to a character it holds.
const int controlRecords = 6;

// Names of local-language (Japanese) and Latin records, with the number of persons in each.
struct PersonsName {
    // Goes into item 8 of the record. A comma in a name field means different things by group: in
    // the Japanese rows it separates persons, while in "Dupont, Marie" it separates family and
    // given name.
    const char* group;
    const char* stored;
    int persons;
};
// The Japanese rows separate persons with an ASCII comma, the ideographic comma or the full-width
// comma, with and without a blank inside a name. "田中 一郎" alone shows that the blank itself does
// not count as a separator.
const PersonsName personsNames[] = {
    { "KJ", "田中 一郎, 渡辺 さくら", 2 },
    { "KJ", "山田太郎, 佐藤花子", 2 },
    { "KJ", "田中 一郎, 渡辺 さくら, 鈴木 花子", 3 },
    { "KJ", "田中 一郎、渡辺 さくら", 2 },
    { "KB", "田中一郎、渡辺さくら、鈴木花子", 3 },
    { "KJ", "田中一郎，渡辺さくら", 2 },
    { "KJ", "田中 一郎", 1 },
    { "EJ", "Van Brummelen, J.", 1 },
    { "EJ", "Dupont, Marie", 1 },
    { "EJ", "Smith J, Doe A", 2 },
};
const int personsRecords = int(sizeof(personsNames) / sizeof(personsNames[0]));

void fillPersonsRecord(int k, tagDataItems& r)
{
    // Indexes the table without a check, so the count passed with this function must be
    // personsRecords.
    const PersonsName& name = personsNames[k - 1];
    r.item[1] = QString::fromUtf8(name.stored);
    r.item[2] = QStringLiteral("Persons");
    r.item[3] = QStringLiteral("J Names 1:2-3");
    r.item[4] = QStringLiteral("2008");
    r.item[8] = QString::fromLatin1(name.group);
}

QStringList expectedPersons()
{
    // Numbers are turned into text because both readers print one number a line, and the tests
    // compare the lines.
    QStringList counts;
    for (const PersonsName& name : personsNames)
        counts << QString::number(name.persons);
    return counts;
}

// A Python that has the bibtexparser module, or empty.
QString pythonWithBibtexparser()
{
    // The system's own Python is tried before the one on the search path, which may be a different
    // installation with other modules.
    QStringList candidates = { QStringLiteral("/usr/bin/python3") };
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (!onPath.isEmpty())
        candidates << onPath;
    for (const QString& python : candidates) {
        QProcess probe;
        // Only importing the module shows that it is there. Without the module Python exits with
        // an error code, and a program that does not start makes waitForFinished return false;
        // either way the next candidate is tried.
        probe.start(python, { QStringLiteral("-c"), QStringLiteral("import bibtexparser") });
        if (probe.waitForFinished(60000) && probe.exitStatus() == QProcess::NormalExit
            && probe.exitCode() == 0)
            return python;
    }
    return QString();
}

// TeX letters as the characters they stand for ("{\\'e}", "{\\d h}", "{\\o}",
// "{\\relax{}X}"), without the braces that hold words and letters together.
QString texDecoded(QString text)
{
    // Has to go before the braces are dropped at the end, as the pattern needs the pair after the
    // command. Otherwise the word "relax" would be left in the name.
    static const QRegularExpression relax(QStringLiteral("\\\\relax(\\{\\}|\\s)"));
    text.remove(relax);
    // biblatex's space between the words of a name part; inside a word it would show.
    static const QRegularExpression delimiter(QStringLiteral("\\\\bibnamedelim[a-z]\\s?"));
    text.replace(delimiter, QStringLiteral(" "));
    // Letters that have a command of their own and are not made of a base letter and an accent, so
    // no combining mark could produce them.
    static const QMap<QString, QString> own = { { "L", "Ł" }, { "l", "ł" }, { "O", "Ø" },
        { "o", "ø" }, { "AE", "Æ" }, { "ae", "æ" }, { "OE", "Œ" }, { "oe", "œ" }, { "ss", "ß" },
        { "AA", "Å" }, { "aa", "å" }, { "i", "ı" } };
    static const QRegularExpression ownForm(
        QStringLiteral("\\{\\\\(AE|ae|OE|oe|AA|aa|ss|[LlOoi])\\}"));
    // Searches a copy, because the text is changed inside the loop and the matches must keep
    // referring to the text they were found in.
    for (auto it = ownForm.globalMatch(QString(text)); it.hasNext();) {
        const QString found = it.next().captured();
        // Cuts the command's name out of the match: a brace, a backslash, "ae" and a brace are
        // five characters, and two from position 2 are "ae". The replacement covers every place at
        // once, so a later match of the same form finds nothing left to do.
        text.replace(found, own.value(found.mid(2, found.size() - 3)));
    }
    // TeX's accent commands with the combining character for each, which Unicode places after the
    // letter while TeX places the command before it.
    static const QMap<QChar, ushort> marks
        = { { '`', 0x300 }, { '\'', 0x301 }, { '^', 0x302 }, { '~', 0x303 }, { '=', 0x304 },
              { '.', 0x307 }, { '"', 0x308 }, { 'u', 0x306 }, { 'r', 0x30A }, { 'H', 0x30B },
              { 'v', 0x30C }, { 'd', 0x323 }, { 'c', 0x327 }, { 'k', 0x328 }, { 'b', 0x331 } };
    // Accents written as signs stand directly before the letter, while those written as letters
    // need a blank after them, as in "\d h". The blank is part of the first group, so that "\da"
    // is not taken for a dot below an "a".
    static const QRegularExpression accent(
        QStringLiteral("\\\\([`'^~=.\"]|[urHvdckb] )\\{?([A-Za-z])\\}?"));
    QString out;
    int done = 0;
    // Copies the text between matches unchanged and writes each match as letter and then mark.
    // Only the first character of the command is looked up, which drops the blank of the letter
    // commands.
    for (auto it = accent.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += text.mid(done, match.capturedStart() - done);
        out += match.captured(2) + QChar(marks.value(match.captured(1).at(0)));
        done = int(match.capturedEnd());
    }
    out += text.mid(done);
    // Braces go only now, when the patterns above no longer need them. No-break spaces are removed
    // as well.
    out.remove(QLatin1Char('{')).remove(QLatin1Char('}')).replace(QChar(0xA0), QString());
    // Comes after the accents, since a "~" that is still left is TeX's tie between words and no
    // longer the tilde of "\~n".
    out.replace(QLatin1Char('~'), QLatin1Char(' '));
    // Joins letter and combining mark into one character where there is one, "e" and U+0301 into
    // "é", so that the result can be compared with names written that way.
    return out.normalized(QString::NormalizationForm_C);
}

// Each character beyond ASCII of a file declared to LaTeX as a letter of its own, so that
// pdflatex reads the bytes of every script without fonts for them.
QByteArray declaredCharacters(const QString& text)
{
    QByteArray declarations;
    QSet<uint> seen;
    // Goes by whole code points: in UTF-16 a character such as 𠮷 would show up as two surrogates,
    // and neither could be declared.
    for (const uint c : text.toUcs4()) {
        if (c < 0x80 || seen.contains(c))
            continue;
        seen.insert(c);
        // The code is written in upper-case hexadecimal with at least four digits, so "é" is
        // declared as 00E9 and 𠮷 as 20BB7. The command comes from inputenc, so callers put the
        // result after that package and before the document begins.
        declarations += "\\DeclareUnicodeCharacter{"
            + QByteArray::number(c, 16).toUpper().rightJustified(4, '0') + "}{x}\n";
    }
    return declarations;
}

// Runs a program in the given folder and waits for it to end. Error output is merged with standard
// output, so the text a failed check prints has both. The result is true for exit code 0, and also
// for 1 if warningsOk is set; a crash is a failure whatever its code.
bool runTool(const QString& program, const QStringList& arguments, const QString& folder,
    QByteArray* output, bool warningsOk = false)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // Waits up to five minutes. If the program does not start or does not end in that time, the
    // function returns before it writes to output, which then keeps the text it had.
    if (!process.waitForFinished(300000))
        return false;
    *output = process.readAll();
    if (process.exitStatus() != QProcess::NormalExit)
        return false;
    // bibtex answers 1 for warnings (an empty field a style expects) and 2 for errors.
    return process.exitCode() == 0 || (warningsOk && process.exitCode() == 1);
}

// Builds the path of an export plugin from its short name: "bibtex" gives libbibtex.so in the
// folder for export plugins. The same name without the suffix is the key its options are stored
// under.
QString exportPlugin(const QString& name)
{
    return PluginAccess::kindFolder(QStringLiteral("export")) + QStringLiteral("/lib") + name
        + QStringLiteral(".so");
}
} // namespace

// The BibTeX and CSV export read back by the tools people use them with: bibtex, biber
// and pdflatex, and LibreOffice Calc. Skipped where a tool is missing;
// scripts/outside-tools.sh installs them.
class TestOutsideExports : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this slot once before the tests and runs none of them if it fails. The others
    // run in the order they are declared, and a slot whose name ends in _data supplies the rows
    // for the test of the same name.
    void initTestCase();
    void bibtexReadsTheDatabase();
    void biberParsesEveryEntry();
    void pdflatexSetsTheBibliography();
    void calcKeepsFormulasAsText();
    void bibtexReadsFamilyNames();
    void biberReadsFamilyNamesAndDois();
    void bibtexReadsNameParts_data();
    void bibtexReadsNameParts();
    void biberReadsNameParts_data();
    void biberReadsNameParts();
    void stylesKeepTitleCapitals_data();
    void stylesKeepTitleCapitals();
    void stylesReadLettersBeyondAscii_data();
    void stylesReadLettersBeyondAscii();
    void alphaLabelsKeepWholeCharacters_data();
    void alphaLabelsKeepWholeCharacters();
    void bibtexReadsTheNamesTable();
    void bibtexStylesSetTheNamesTable_data();
    void bibtexStylesSetTheNamesTable();
    void biberReadsTheNamesTable();
    void biblatexSetsTheNamesTable();
    void awkwardNamesSetEverywhere_data();
    void awkwardNamesSetEverywhere();
    void bibtexCountsPersons();
    void bibtexparserCountsPersons();
    void biberChecksControlCharacters();
    void controlCharactersSet_data();
    void controlCharactersSet();
    void biberSplitsIdeographicBlanks();
    void sourcesWithoutVolume();
    void typedTagsSetByPdflatex();

private:
    // Returns the path of the exported file, or an empty string on failure. The helpers report
    // failure by their result because QVERIFY leaves a function with a plain return, which only a
    // function without a result can do; the test that calls them does the checking.
    QString exportFile(const QString& plugin, const QString& name,
        const std::function<void(int, tagDataItems&)>& fill, int count = 3);
    bool runBibtex(QByteArray* log);
    // parts-N.bib, exported once with the option bits N.
    QString partsExported(int bits);
    // names.bib, exported once.
    bool namesExported();
    // table.bib, the names table exported once.
    bool tableExported();
    // A BibTeX file of count records, exported once.
    bool exportedOnce(
        const QString& name, const std::function<void(int, tagDataItems&)>& fill, int count);

    // Holds the databases, exports, styles and every tool's output until the test object is
    // destroyed. As all tests write into it, each needs job names of its own, and a file that
    // exists here counts as already exported.
    QTemporaryDir folder;
    // Path of refs.bib, set by initTestCase. The tools are started inside the folder and are given
    // the file's name instead.
    QString bib;
};

// Prepares the folder, the program and the settings, then exports the main set of records. The
// text checks at the end need no outside tool, so they hold the export to its basic form even
// where every other test is skipped.
void TestOutsideExports::initTestCase()
{
    BundlePaths::setExecutableFolder(QString());
    QVERIFY(folder.isValid());
    ModelFixture::setUpProgram();
    QVERIFY(ModelFixture::useSettingsIn(folder));
    ExchangeOutput::setProgressDelay(0);
    // Comments go out as notes, so that their TeX is read too.
    Settings().write(QStringLiteral("export/plugin"), QStringLiteral("libbibtex"), 16);
    bib = exportFile(
        QStringLiteral("bibtex"), QStringLiteral("refs.bib"), fillOutsideRecord, outsideRecords);
    QVERIFY(!bib.isEmpty());
    // Reads the export as plain text. The checks below concern record 4, with its journal-less
    // source, empty names and two-line title, and the quoted body's name of record 5.
    const QString written = QString::fromUtf8(TestSupport::readAll(bib));
    // No journal from a source without one, no empty name, the whole title on one line.
    QVERIFY2(!written.contains(QStringLiteral("journal = {108}")), qPrintable(written));
    QVERIFY2(written.contains(QStringLiteral("volume = {108}")), qPrintable(written));
    // An empty author would leave a comma with nothing before it, either at the start of the field
    // or between two names.
    QVERIFY2(!written.contains(QStringLiteral("{, ")) && !written.contains(QStringLiteral(" , ")),
        qPrintable(written));
    QVERIFY2(written.contains(QStringLiteral("title = {Line one line two}")), qPrintable(written));
    QVERIFY2(written.contains(QStringLiteral("{World Health Organization}")), qPrintable(written));
}

// Creates a database next to the export, named after it with ".ref" added, fills it with count
// records and writes all of them with one plugin. The plugin's options come from the settings, so
// a caller that wants other options has to write them first.
QString TestOutsideExports::exportFile(const QString& plugin, const QString& name,
    const std::function<void(int, tagDataItems&)>& fill, int count)
{
    DataModel model;
    if (ModelFixture::createFile(model, folder.filePath(name + QStringLiteral(".ref")),
            QVector<bool>(8, false), count, fill)
            .isEmpty())
        return QString();
    tagPlugin chosen;
    chosen.path = exportPlugin(plugin);
    QString path = folder.filePath(name);
    ExchangeOutput output(&model, nullptr);
    QVector<short> rows;
    // Rows are counted from 1, as the records are. They are stored as short, which limits a set to
    // 32767 records.
    for (int row = 1; row <= count; ++row)
        rows << short(row);
    // The export answers with the number of records it wrote. Any number but the full count is a
    // failure, so a test never goes on with part of its records.
    if (output.output(path, chosen, rows, CodeUtf8) != count)
        return QString();
    return path;
}

bool TestOutsideExports::namesExported()
{
    return exportedOnce(QStringLiteral("names.bib"), fillNamesRecord, namesRecords);
}

// Runs bibtex on refs.bib with the plain style and leaves hand.bbl and hand.blg in the folder. The
// .aux file is written by hand, so no LaTeX run is needed before it.
bool TestOutsideExports::runBibtex(QByteArray* log)
{
    const QString bibtex = QStandardPaths::findExecutable(QStringLiteral("bibtex"));
    // The citation "*" asks for every entry of the database. Style and database are named without
    // their suffixes, and bibtex finds the database because it runs inside the folder.
    if (!TestSupport::writeAll(folder.filePath(QStringLiteral("hand.aux")),
            "\\relax\n\\citation{*}\n\\bibstyle{plain}\n\\bibdata{refs}\n"))
        return false;
    // Warnings are accepted, since some records lack fields that the style expects, such as a
    // journal.
    return runTool(bibtex, { QStringLiteral("hand") }, folder.path(), log, true);
}

void TestOutsideExports::bibtexReadsTheDatabase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("bibtex")).isEmpty())
        QSKIP("bibtex is not installed");
    QByteArray log;
    QVERIFY2(runBibtex(&log), log.constData());
    // The .blg is bibtex's log, which sums up errors in a line with the words "error message" or
    // "error messages"; the shorter text finds both.
    const QString blg
        = QString::fromUtf8(TestSupport::readAll(folder.filePath(QStringLiteral("hand.blg"))));
    QVERIFY2(!blg.contains(QStringLiteral("error message")), qPrintable(blg));
    const QString bbl
        = QString::fromUtf8(TestSupport::readAll(folder.filePath(QStringLiteral("hand.bbl"))));
    // bibtex skips an entry it cannot read and goes on with the next, so only the count shows that
    // all six came through.
    QCOMPARE(bbl.count(QStringLiteral("\\bibitem")), outsideRecords);
    // The corporate author stays one name.
    QVERIFY2(
        bbl.contains(QStringLiteral("World Health Organization and Partners")), qPrintable(bbl));
}

// biber in tool mode reads a .bib file and writes it out again without any document. What it
// writes shows how it understood the entries: their number, the body's name still in one group,
// and the accented letters as characters.
void TestOutsideExports::biberParsesEveryEntry()
{
    const QString biber = QStandardPaths::findExecutable(QStringLiteral("biber"));
    if (biber.isEmpty())
        QSKIP("biber is not installed");
    QByteArray log;
    QVERIFY2(runTool(biber,
                 { QStringLiteral("--tool"), QStringLiteral("--output-file=checked.bib"),
                     QStringLiteral("refs.bib") },
                 folder.path(), &log),
        log.constData());
    QVERIFY2(!log.contains("ERROR"), log.constData());
    const QString checked
        = QString::fromUtf8(TestSupport::readAll(folder.filePath(QStringLiteral("checked.bib"))));
    // An entry starts with "@", a word and a brace at the start of a line. The multi-line option
    // lets "^" match at every line and not only at the start of the text.
    QCOMPARE(checked.count(QRegularExpression(
                 QStringLiteral("^@\\w+\\{"), QRegularExpression::MultilineOption)),
        outsideRecords);
    // The corporate author stays one name.
    QVERIFY2(checked.contains(QStringLiteral("{World Health Organization}")), qPrintable(checked));
    QVERIFY2(checked.contains(QString::fromUtf8("Müller")), qPrintable(checked));
}

void TestOutsideExports::pdflatexSetsTheBibliography()
{
    const QString pdflatex = QStandardPaths::findExecutable(QStringLiteral("pdflatex"));
    if (pdflatex.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("bibtex")).isEmpty())
        QSKIP("pdflatex or bibtex is not installed");
    // Runs bibtex again instead of counting on the test before it, so this one can be run alone.
    QByteArray log;
    QVERIFY2(runBibtex(&log), log.constData());
    // The .bbl is read in directly in place of a bibliography command, so one run of pdflatex sets
    // it.
    const QByteArray document = "\\documentclass{article}\n\\usepackage[utf8]{inputenc}\n"
                                "\\begin{document}\nReferences follow.\n\\input{hand.bbl}\n"
                                "\\end{document}\n";
    QVERIFY(TestSupport::writeAll(folder.filePath(QStringLiteral("paper.tex")), document));
    // Nonstop mode keeps pdflatex from waiting for someone to type at an error, and halting at the
    // first error gives a failing exit code. The other runs of pdflatex use the same two options.
    QVERIFY2(runTool(pdflatex,
                 { QStringLiteral("-interaction=nonstopmode"), QStringLiteral("-halt-on-error"),
                     QStringLiteral("paper.tex") },
                 folder.path(), &log),
        log.constData());
    // The size of a file that does not exist is 0, so this covers a missing PDF as well as an
    // empty one.
    QVERIFY(QFileInfo(folder.filePath(QStringLiteral("paper.pdf"))).size() > 0);
}

// Converts the CSV twice with the same import settings: to a flat XML sheet, which shows whether a
// cell became a formula or a number, and to tab-separated text, which shows the columns the values
// landed in.
void TestOutsideExports::calcKeepsFormulasAsText()
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        QSKIP("soffice is not installed");
    const QString csv
        = exportFile(QStringLiteral("csv"), QStringLiteral("sheet.csv"), fillSpreadsheetRecord);
    QVERIFY(!csv.isEmpty());
    // A profile of its own inside the folder keeps the run apart from the user's settings and from
    // an office that is already open.
    const QString profile
        = QStringLiteral("-env:UserInstallation=file://") + folder.filePath(QStringLiteral("lo"));
    // Comma, double quote, UTF-8, from line 1, formulas evaluated on import.
    const QString filter
        = QStringLiteral("CSV:44,34,76,1,,1033,false,false,false,false,false,-1,true");
    QByteArray log;
    // The flat format is one XML file and not a zip archive, so it can be searched as text.
    QVERIFY2(runTool(soffice,
                 { profile, QStringLiteral("--headless"), QStringLiteral("--infilter=") + filter,
                     QStringLiteral("--convert-to"), QStringLiteral("fods"),
                     QStringLiteral("--outdir"), folder.path(), csv },
                 folder.path(), &log),
        log.constData());
    const QString sheet
        = QString::fromUtf8(TestSupport::readAll(folder.filePath(QStringLiteral("sheet.fods"))));
    // Shows that a sheet with cells was written at all; without this the checks for what must be
    // absent would hold for an empty file too.
    QVERIFY2(sheet.contains(QStringLiteral("<table:table-cell")), qPrintable(sheet.left(2000)));
    QVERIFY2(!sheet.contains(QStringLiteral("table:formula")), "a cell holds a formula");
    // A cell that was evaluated would hold 2 for "=1+1" and the number -5 for "-5".
    QVERIFY2(!sheet.contains(QStringLiteral("office:value=\"2\""))
            && !sheet.contains(QStringLiteral("office:value=\"-5\"")),
        "a cell holds a value computed from the text");
    for (const QString& text : { QStringLiteral("=1+1"), QStringLiteral("-5"),
             QStringLiteral("+SUM(A1:A2)"), QStringLiteral("@cmd"),
             QStringLiteral("plain, with comma"), QString::fromUtf8("Müller J, Doe A") })
        QVERIFY2(sheet.contains(text), qPrintable(text));
    // A double quote in XML text may be written as an entity or as itself, so both forms are
    // accepted.
    QVERIFY(sheet.contains(QStringLiteral("a &quot;b,c&quot; d"))
        || sheet.contains(QStringLiteral("a \"b,c\" d")));

    // Read back as text, tab-separated (Calc leaves out empty cells at a row's end): the
    // authors in the second column, formula-like ones still with their "'".
    QVERIFY2(runTool(soffice,
                 { profile, QStringLiteral("--headless"), QStringLiteral("--infilter=") + filter,
                     QStringLiteral("--convert-to"),
                     QStringLiteral("txt:Text - txt - csv (StarCalc):9,34,76"),
                     QStringLiteral("--outdir"), folder.filePath(QStringLiteral("tabs")), csv },
                 folder.path(), &log),
        log.constData());
    const QStringList rows
        = QString::fromUtf8(TestSupport::readAll(folder.filePath(QStringLiteral("tabs/sheet.txt"))))
              .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Three rows for three records: a heading line or a value broken over two lines would change
    // the number.
    QCOMPARE(rows.size(), 3);
    // The two formula-like authors have an apostrophe before them, and the ordinary one has none.
    const QStringList authors
        = { QStringLiteral("'=1+1"), QStringLiteral("'-5"), QString::fromUtf8("Müller J, Doe A") };
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList cells = rows.at(i).split(QLatin1Char('\t'));
        QVERIFY2(cells.size() >= 8 && cells.size() <= 12, qPrintable(rows.at(i)));
        QCOMPARE(cells.at(1), authors.at(i));
    }
}

// bibtex's own reading of the names: a style that writes the "von" and "last" parts of
// every author.
void TestOutsideExports::bibtexReadsFamilyNames()
{
    const QString bibtex = QStandardPaths::findExecutable(QStringLiteral("bibtex"));
    if (bibtex.isEmpty())
        QSKIP("bibtex is not installed");
    QVERIFY(namesExported());
    // Counts the names and loops over them from 1 while i is less than n + 1, writing one line for
    // each. The blank after the "von" part is inside its braces, so it disappears with the part:
    // "Casbon" has no leading blank and "de Hoon" has one between its words.
    QVERIFY(TestSupport::writeAll(folder.filePath(QStringLiteral("families.bst")),
        "ENTRY { author } {} {}\n"
        "INTEGERS { n i }\n"
        "FUNCTION {article}\n"
        "{ author num.names$ 'n :=\n"
        "  #1 'i :=\n"
        "  { i n #1 + < }\n"
        "  { author i \"{vv }{ll}\" format.name$ write$ newline$ i #1 + 'i := }\n"
        "  while$\n"
        "}\n"
        "FUNCTION {default.type} { article }\n"
        "READ\n"
        "ITERATE {call.type$}\n"));
    QVERIFY(TestSupport::writeAll(folder.filePath(QStringLiteral("families.aux")),
        "\\relax\n\\citation{*}\n\\bibstyle{families}\n\\bibdata{names}\n"));
    QByteArray log;
    // Warnings are not accepted here, unlike with the standard styles, because this style asks for
    // nothing but the author, which every record has.
    QVERIFY2(runTool(bibtex, { QStringLiteral("families") }, folder.path(), &log), log.constData());
    const QString bbl
        = QString::fromUtf8(TestSupport::readAll(folder.filePath(QStringLiteral("families.bbl"))));
    // bibtex ties the words of a "von" part and keeps the braces that hold a body's name
    // together.
    QCOMPARE(QString(bbl)
                 .replace(QLatin1Char('~'), QLatin1Char(' '))
                 .remove(QLatin1Char('{'))
                 .remove(QLatin1Char('}'))
                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts),
        expectedFamilies);
}

// biber's reading: the family name and prefix of every author, and the DOIs.
void TestOutsideExports::biberReadsFamilyNamesAndDois()
{
    const QString biber = QStandardPaths::findExecutable(QStringLiteral("biber"));
    if (biber.isEmpty())
        QSKIP("biber is not installed");
    QVERIFY(namesExported());
    QByteArray log;
    // biber's XML output names the parts of each name, so the test can read how the name was split
    // without parsing BibTeX.
    QVERIFY2(runTool(biber,
                 { QStringLiteral("--tool"), QStringLiteral("--output-format=biblatexml"),
                     QStringLiteral("--output-file=names.bltxml"), QStringLiteral("names.bib") },
                 folder.path(), &log),
        log.constData());
    QVERIFY2(!log.contains("ERROR") && !log.contains("WARN"), log.constData());
    QXmlStreamReader xml(TestSupport::readAll(folder.filePath(QStringLiteral("names.bltxml"))));
    QStringList families;
    QStringList dois;
    // The parts of one name by type; a part may hold its words as parts of its own.
    QMap<QString, QStringList> parts;
    // A stack of the open name parts. An inner part without a type takes the type of the part
    // around it, and its end tag uncovers the outer one again.
    QStringList types;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("name")) {
            parts.clear();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("namepart")) {
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            types << (type.isEmpty() && !types.isEmpty() ? types.last() : type);
        } else if (xml.isCharacters() && !types.isEmpty() && !xml.isWhitespace()) {
            // Takes text only while a name part is open and skips the line breaks and indents
            // between elements. For "van der Berg" the prefix collects "van" and "der" and the
            // family "Berg", which are joined in that order when the name ends.
            parts[types.last()] << xml.text().toString();
        } else if (xml.isEndElement() && xml.name() == QLatin1String("namepart")) {
            types.removeLast();
        } else if (xml.isEndElement() && xml.name() == QLatin1String("name")) {
            families << (parts.value(QStringLiteral("prefix"))
                + parts.value(QStringLiteral("family")))
                            .join(QLatin1Char(' '));
        } else if (xml.isStartElement() && xml.name() == QLatin1String("doi")) {
            dois << xml.readElementText();
        }
    }
    // The loop also ends at malformed XML, as atEnd() is true after an error; this tells that
    // apart from the true end of the file.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(families, expectedFamilies);
    // Record 2 has no DOI, so the three come from records 1, 3 and 4.
    QCOMPARE(dois, (QStringList { "10.1093/nar/gki001", "10.2471/BLT.1", "10.1/a" }));
}

// Exports the names with one set of option bits and returns the file's name without its folder, as
// the tools are started there. The bits are part of the name, so both tests of the parts share a
// file for each row.
QString TestOutsideExports::partsExported(int bits)
{
    const QString name = QStringLiteral("parts-%1.bib").arg(bits);
    if (QFile::exists(folder.filePath(name)))
        return name;
    // The options have to be in the settings before the export, which reads them. They go back to
    // 16 afterwards whether or not it worked, because files exported later by other tests count on
    // comments being written.
    Settings().write(QStringLiteral("export/plugin"), QStringLiteral("libbibtex"), bits);
    const QString path = exportFile(QStringLiteral("bibtex"), name, fillPartsRecord, partsRecords);
    Settings().write(QStringLiteral("export/plugin"), QStringLiteral("libbibtex"), 16);
    return path.isEmpty() ? QString() : name;
}

void TestOutsideExports::bibtexReadsNameParts_data()
{
    // Bit 1 asks for punctuated initials, which is the bit the tests pass on to expectedParts. The
    // order of the names does not appear in the expected parts, since a reader must find the same
    // parts either way.
    QTest::addColumn<int>("bits");
    QTest::newRow("family name first") << 0;
    QTest::newRow("given names first, punctuated") << 3;
}

// bibtex's reading of every part of each name, through a style that writes them.
void TestOutsideExports::bibtexReadsNameParts()
{
    QFETCH(int, bits);
    const QString bibtex = QStandardPaths::findExecutable(QStringLiteral("bibtex"));
    if (bibtex.isEmpty())
        QSKIP("bibtex is not installed");
    const QString bibFile = partsExported(bits);
    QVERIFY(!bibFile.isEmpty());
    // Writes given, "von", family and "jr" part with bars between them, so a part that ended up in
    // the wrong place shows. An empty part still leaves its bars.
    QVERIFY(TestSupport::writeAll(folder.filePath(QStringLiteral("parts.bst")),
        "ENTRY { author } {} {}\n"
        "INTEGERS { n i }\n"
        "FUNCTION {article}\n"
        "{ author num.names$ 'n :=\n"
        "  #1 'i :=\n"
        "  { i n #1 + < }\n"
        "  { author i \"{ff}|{vv}|{ll}|{jj}\" format.name$ write$ newline$ i #1 + 'i := }\n"
        "  while$\n"
        "}\n"
        "FUNCTION {default.type} { article }\n"
        "READ\n"
        "ITERATE {call.type$}\n"));
    // The job name carries the bits, so the rows do not overwrite each other's .bbl.
    const QString job = QStringLiteral("parts%1").arg(bits);
    QVERIFY(TestSupport::writeAll(folder.filePath(job + QStringLiteral(".aux")),
        "\\relax\n\\citation{*}\n\\bibstyle{parts}\n\\bibdata{"
            + QFileInfo(bibFile).completeBaseName().toUtf8() + "}\n"));
    QByteArray log;
    QVERIFY2(runTool(bibtex, { job }, folder.path(), &log), log.constData());
    const QString bbl
        = QString::fromUtf8(TestSupport::readAll(folder.filePath(job + QStringLiteral(".bbl"))));
    // bibtex ties the words of a part; the braces that hold a piece together stay.
    QCOMPARE(QString(bbl)
                 .replace(QLatin1Char('~'), QLatin1Char(' '))
                 .remove(QLatin1Char('{'))
                 .remove(QLatin1Char('}'))
                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts),
        expectedParts(bits & 1));
}

void TestOutsideExports::biberReadsNameParts_data()
{
    // Uses the rows of the bibtex test, so that both readers are always tested with the same
    // options.
    bibtexReadsNameParts_data();
}

// biber's reading of the same names: given, prefix, family and suffix parts.
void TestOutsideExports::biberReadsNameParts()
{
    QFETCH(int, bits);
    const QString biber = QStandardPaths::findExecutable(QStringLiteral("biber"));
    if (biber.isEmpty())
        QSKIP("biber is not installed");
    const QString bibFile = partsExported(bits);
    QVERIFY(!bibFile.isEmpty());
    const QString xmlFile = QStringLiteral("parts%1.bltxml").arg(bits);
    QByteArray log;
    QVERIFY2(runTool(biber,
                 { QStringLiteral("--tool"), QStringLiteral("--output-format=biblatexml"),
                     QStringLiteral("--output-file=") + xmlFile, bibFile },
                 folder.path(), &log),
        log.constData());
    QVERIFY2(!log.contains("ERROR") && !log.contains("WARN"), log.constData());
    QXmlStreamReader xml(TestSupport::readAll(folder.filePath(xmlFile)));
    QStringList names;
    // The parts of one name by type; a part may hold its words as parts of its own.
    QMap<QString, QString> parts;
    QStringList types;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("name")) {
            parts.clear();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("namepart")) {
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            // A part without a type inside another one is a single word of it. A blank is added
            // before every word but the first, so "R." and "C." become "R. C.".
            const bool word = type.isEmpty() && !types.isEmpty();
            types << (word ? types.last() : type);
            if (word && !parts.value(types.last()).isEmpty())
                parts[types.last()] += QLatin1Char(' ');
        } else if (xml.isCharacters() && !types.isEmpty() && !xml.isWhitespace()) {
            parts[types.last()] += xml.text().toString();
        } else if (xml.isEndElement() && xml.name() == QLatin1String("namepart")) {
            types.removeLast();
        } else if (xml.isEndElement() && xml.name() == QLatin1String("name")) {
            QStringList four;
            // Looks the parts up in a fixed order. A type that biber did not write gives an empty
            // text, so every name has four places like the entries of expectedParts.
            for (const char* type : { "given", "prefix", "family", "suffix" })
                four << parts.value(QLatin1String(type))
                            .remove(QLatin1Char('{'))
                            .remove(QLatin1Char('}'));
            names << four.join(QLatin1Char('|'));
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(names, expectedParts(bits & 1));
}

void TestOutsideExports::stylesKeepTitleCapitals_data()
{
    // Each row is a style that prints titles in lower case after the first letter. The first row
    // exports titles.bib and the others find it there.
    QTest::addColumn<QString>("style");
    QTest::newRow("plain") << "plain";
    QTest::newRow("abbrv") << "abbrv";
    QTest::newRow("plainnat") << "plainnat";
}

// Styles that lower-case titles keep the capitals of acronyms; the volume and issue of a
// source without pages, and of a journal whose name holds a colon, are read.
void TestOutsideExports::stylesKeepTitleCapitals()
{
    QFETCH(QString, style);
    const QString bibtex = QStandardPaths::findExecutable(QStringLiteral("bibtex"));
    if (bibtex.isEmpty())
        QSKIP("bibtex is not installed");
    const QString bibFile = QStringLiteral("titles.bib");
    if (!QFile::exists(folder.filePath(bibFile)))
        QVERIFY(!exportFile(QStringLiteral("bibtex"), bibFile, fillTitleRecord, 2).isEmpty());
    const QString job = QStringLiteral("titles-") + style;
    QVERIFY(TestSupport::writeAll(folder.filePath(job + QStringLiteral(".aux")),
        "\\relax\n\\citation{*}\n\\bibstyle{" + style.toUtf8() + "}\n\\bibdata{titles}\n"));
    QByteArray log;
    QVERIFY2(runTool(bibtex, { job }, folder.path(), &log, true), log.constData());
    // Braces are dropped because the protected capitals are printed inside them, and simplified()
    // joins the lines that bibtex breaks when they grow long.
    const QString bbl
        = QString::fromUtf8(TestSupport::readAll(folder.filePath(job + QStringLiteral(".bbl"))))
              .remove(QLatin1Char('{'))
              .remove(QLatin1Char('}'))
              .simplified()
              // plainnat lets a line break after a volume and a colon.
              .remove(QStringLiteral("\\penalty0 "));
    // The page range is expected with two hyphens, which the styles make of the single one in the
    // file. The "&" of the journal has to stay escaped.
    for (const char* text :
        { "Abc in HIV and COPD: mRNA of DNA-PK in T cells", "Hospital care of COPD", "PLoS ONE",
            "13(2)", "H\\&HN: Hospitals \\& Health Networks", "90(7):26--31" })
        QVERIFY2(bbl.contains(QLatin1String(text)), qPrintable(QLatin1String(text) + ": " + bbl));
}

// A source without a volume keeps its issue and pages with the journal: plain.bst prints
// them there and never as a volume; a source with a colon gives volume, number and pages.
void TestOutsideExports::sourcesWithoutVolume()
{
    const QString bibtex = QStandardPaths::findExecutable(QStringLiteral("bibtex"));
    if (bibtex.isEmpty())
        QSKIP("bibtex is not installed");
    const QString path
        = exportFile(QStringLiteral("bibtex"), QStringLiteral("novolume.bib"), fillNoVolumeRecord, 4);
    QVERIFY(!path.isEmpty());
    const QString written = QString::fromUtf8(TestSupport::readAll(path));
    // A range of pages must not land in the volume. Only the start of the field is compared, so
    // anything after the range does not matter.
    for (const char* pages : { "139-162", "139-62", "171-80" })
        QVERIFY2(!written.contains(QStringLiteral("volume = {") + QLatin1String(pages)),
            qPrintable(written));
    // The volume field is still written for the three sources without one, but empty.
    QCOMPARE(written.count(QStringLiteral("volume = {},")), 3);
    // Compares the line break and the indent of four blanks too, so a change in the layout or the
    // order of the fields shows up here.
    QVERIFY2(written.contains(QStringLiteral("volume = {12},\n    number = {3}")),
        qPrintable(written));
    // A shortened last page takes its missing digits from the first: "101-9" is written as
    // 101-109, and in the same way 139-62 becomes 139-162 and 171-80 becomes 171-180.
    QVERIFY2(written.contains(QStringLiteral("pages = {101-109}")), qPrintable(written));
    QVERIFY(TestSupport::writeAll(folder.filePath(QStringLiteral("novolume-plain.aux")),
        "\\relax\n\\citation{*}\n\\bibstyle{plain}\n\\bibdata{novolume}\n"));
    QByteArray log;
    QVERIFY2(runTool(bibtex, { QStringLiteral("novolume-plain") }, folder.path(), &log, true),
        log.constData());
    const QString bbl = QString::fromUtf8(
        TestSupport::readAll(folder.filePath(QStringLiteral("novolume-plain.bbl"))))
                            .remove(QLatin1Char('{'))
                            .remove(QLatin1Char('}'))
                            .simplified();
    // Read from their ends, the sources without a colon give their issues and pages.
    for (const char* text : { "\\em Colombia Internacional, (107):139--162, 2021.",
             "\\em Revista Medica, (4):139--162, 2021.",
             "\\em Revista Clinica, pages 171--180, 2021.",
             "\\em Acta Tertia, 12(3):101--109, 2021." })
        QVERIFY2(bbl.contains(QLatin1String(text)), qPrintable(QLatin1String(text) + ": " + bbl));
}

void TestOutsideExports::stylesReadLettersBeyondAscii_data()
{
    // The styles differ in how they shorten names and build labels, so each may cut a letter at
    // another place.
    QTest::addColumn<QString>("style");
    for (const char* style : { "plain", "abbrv", "alpha", "ieeetr", "acm", "siam", "apalike" })
        QTest::newRow(style) << QString::fromLatin1(style);
}

// bibtex takes initials and alpha labels by bytes: names that begin with letters beyond
// ASCII still give a .bbl in UTF-8 that pdflatex sets without an error, proper nouns and
// "<" keep their form, and a single "Family, Given" author is one person.
void TestOutsideExports::stylesReadLettersBeyondAscii()
{
    QFETCH(QString, style);
    const QString bibtex = QStandardPaths::findExecutable(QStringLiteral("bibtex"));
    const QString pdflatex = QStandardPaths::findExecutable(QStringLiteral("pdflatex"));
    if (bibtex.isEmpty() || pdflatex.isEmpty())
        QSKIP("bibtex or pdflatex is not installed");
    const QString bibFile = QStringLiteral("letters.bib");
    if (!QFile::exists(folder.filePath(bibFile)))
        QVERIFY(!exportFile(QStringLiteral("bibtex"), bibFile, fillLettersRecord, 2).isEmpty());
    const QString job = QStringLiteral("letters-") + style;
    QVERIFY(TestSupport::writeAll(folder.filePath(job + QStringLiteral(".aux")),
        "\\relax\n\\citation{*}\n\\bibstyle{" + style.toUtf8() + "}\n\\bibdata{letters}\n"));
    QByteArray log;
    QVERIFY2(runTool(bibtex, { job }, folder.path(), &log, true), log.constData());
    // Reads the raw bytes and decodes them with a decoder that records errors. QString::fromUtf8
    // would put a replacement character for half a letter and say nothing.
    const QByteArray bytes = TestSupport::readAll(folder.filePath(job + QStringLiteral(".bbl")));
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoder works only when its result is turned into a QString, so this has to stand before
    // hasError() is asked.
    const QString bbl = decoder.decode(bytes);
    QVERIFY2(!decoder.hasError(), bytes.constData());
    const QString flat
        = QString(bbl).remove(QLatin1Char('{')).remove(QLatin1Char('}')).simplified();
    QVERIFY2(flat.contains(QStringLiteral("Ethiopia")), qPrintable(flat));
    QVERIFY2(flat.contains(QStringLiteral("Northern Cyprus")), qPrintable(flat));
    // The export ends the command with an empty pair of braces; with the braces dropped above, the
    // number follows it directly.
    QVERIFY2(flat.contains(QStringLiteral("\\textless60")), qPrintable(flat));
    // "and J." would mean that the author was read as two persons, and "B.~Van" that "Van" was
    // taken for the given name.
    QVERIFY2(flat.contains(QStringLiteral("Brummelen")) && !flat.contains(QStringLiteral("and J."))
            && !flat.contains(QStringLiteral("B.~Van")),
        qPrintable(flat));
    const QByteArray document = "\\documentclass{article}\n\\usepackage[utf8]{inputenc}\n"
                                "\\begin{document}\nReferences follow.\n\\input{"
        + job.toUtf8() + ".bbl}\n\\end{document}\n";
    const QString paper = job + QStringLiteral("-paper");
    QVERIFY(TestSupport::writeAll(folder.filePath(paper + QStringLiteral(".tex")), document));
    QVERIFY2(runTool(pdflatex,
                 { QStringLiteral("-interaction=nonstopmode"), QStringLiteral("-halt-on-error"),
                     paper + QStringLiteral(".tex") },
                 folder.path(), &log),
        log.constData());
}

void TestOutsideExports::alphaLabelsKeepWholeCharacters_data()
{
    QTest::addColumn<QString>("style");
    // amsalpha belongs to the AMS styles and builds its label in the same way, so both rows share
    // one list of expected labels.
    QTest::newRow("alpha") << QStringLiteral("alpha");
    QTest::newRow("amsalpha") << QStringLiteral("amsalpha");
}

// alpha and amsalpha build a single author's label from the first three bytes of the family
// name: each label ends on a whole character and pdflatex reads the .bbl.
void TestOutsideExports::alphaLabelsKeepWholeCharacters()
{
    QFETCH(QString, style);
    const QString bibtex = QStandardPaths::findExecutable(QStringLiteral("bibtex"));
    const QString pdflatex = QStandardPaths::findExecutable(QStringLiteral("pdflatex"));
    if (bibtex.isEmpty() || pdflatex.isEmpty())
        QSKIP("bibtex or pdflatex is not installed");
    const QString bibFile = QStringLiteral("labels.bib");
    if (!QFile::exists(folder.filePath(bibFile)))
        QVERIFY(!exportFile(QStringLiteral("bibtex"), bibFile, fillLabelsRecord, labelRecords)
                     .isEmpty());
    const QString job = QStringLiteral("labels-") + style;
    QVERIFY(TestSupport::writeAll(folder.filePath(job + QStringLiteral(".aux")),
        "\\relax\n\\citation{*}\n\\bibstyle{" + style.toUtf8() + "}\n\\bibdata{labels}\n"));
    QByteArray log;
    QVERIFY2(runTool(bibtex, { job }, folder.path(), &log, true), log.constData());
    const QByteArray bytes = TestSupport::readAll(folder.filePath(job + QStringLiteral(".bbl")));
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString bbl = decoder.decode(bytes);
    QVERIFY2(!decoder.hasError(), bytes.constData());
    // A group that starts with a backslash counts as one character for bibtex. "Mu" and the group
    // for "ñ" make three, while the family name 山田 has only two characters and is used whole. The
    // year's last two digits follow.
    for (const QString& label :
        { QStringLiteral("\\bibitem[Mu{\\~n}20]"), QStringLiteral("\\bibitem[Ak{\\c c}20]"),
            QString::fromUtf8("\\bibitem[{\\relax{}山}{\\relax{}田}20]"),
            QStringLiteral("\\bibitem[{\\'E}vo20]") })
        QVERIFY2(bbl.contains(label), qPrintable(label + QStringLiteral(": ") + bbl));
    // The two Japanese letters are set as Latin ones: the check is on the bytes, not fonts.
    const QByteArray document = "\\documentclass{article}\n\\usepackage[utf8]{inputenc}\n"
                                "\\DeclareUnicodeCharacter{5C71}{Y}\n"
                                "\\DeclareUnicodeCharacter{7530}{D}\n"
                                "\\begin{document}\nReferences follow.\n\\input{"
        + job.toUtf8() + ".bbl}\n\\end{document}\n";
    const QString paper = job + QStringLiteral("-paper");
    QVERIFY(TestSupport::writeAll(folder.filePath(paper + QStringLiteral(".tex")), document));
    // The result is kept and checked last, so that half a character is reported as such before the
    // general failure of the run.
    const bool set = runTool(pdflatex,
        { QStringLiteral("-interaction=nonstopmode"), QStringLiteral("-halt-on-error"),
            paper + QStringLiteral(".tex") },
        folder.path(), &log);
    QVERIFY2(!log.contains("Invalid UTF-8 byte sequence"), log.constData());
    QVERIFY2(set, log.constData());
}

bool TestOutsideExports::tableExported()
{
    return exportedOnce(QStringLiteral("table.bib"), fillNameTableRecord, tableNames);
}

// bibtex's reading of the names table: given and family names as stored, initials that
// are letters, the first letter of each family word, and sort keys of the names' letters
// (an accent dropped, as purify$ drops it from "{\\'e}"), in the order plain sorts them.
void TestOutsideExports::bibtexReadsTheNamesTable()
{
    const QString bibtex = QStandardPaths::findExecutable(QStringLiteral("bibtex"));
    if (bibtex.isEmpty())
        QSKIP("bibtex is not installed");
    QVERIFY(tableExported());
    // Writes five lines for each entry: given, "von" and family part, the initial, and the
    // purified key. The presort function stores the same key in lower case, and it has to run
    // before SORT, which orders the entries by it.
    QVERIFY(TestSupport::writeAll(folder.filePath(QStringLiteral("table.bst")),
        "ENTRY { author } {} { key }\n"
        "FUNCTION {sortify} { purify$ \"l\" change.case$ }\n"
        "FUNCTION {article}\n"
        "{ author #1 \"{ff}\" format.name$ write$ newline$\n"
        "  author #1 \"{vv}\" format.name$ write$ newline$\n"
        "  author #1 \"{ll}\" format.name$ write$ newline$\n"
        "  author #1 \"{f.}\" format.name$ write$ newline$\n"
        "  author #1 \"{vv{ } }{ll{ }}{  ff{ }}\" format.name$ purify$ write$ newline$\n"
        "}\n"
        "FUNCTION {presort} { author #1 \"{vv{ } }{ll{ }}{  ff{ }}\" format.name$ sortify\n"
        "  'sort.key$ := }\n"
        "FUNCTION {default.type} { article }\n"
        "READ\n"
        "ITERATE {presort}\n"
        "SORT\n"
        "ITERATE {call.type$}\n"));
    QVERIFY(TestSupport::writeAll(folder.filePath(QStringLiteral("table.aux")),
        "\\relax\n\\citation{*}\n\\bibstyle{table}\n\\bibdata{table}\n"));
    QByteArray log;
    QVERIFY2(runTool(bibtex, { QStringLiteral("table") }, folder.path(), &log), log.constData());
    const QByteArray bytes = TestSupport::readAll(folder.filePath(QStringLiteral("table.bbl")));
    QStringDecoder decoder(QStringDecoder::Utf8);
    // Empty lines are kept on purpose, because the line for the "von" part is empty for every name
    // and the rows are found by counting.
    const QStringList lines = QString(decoder.decode(bytes)).split(QLatin1Char('\n'));
    QVERIFY2(!decoder.hasError(), bytes.constData());
    // With 16 names this is 81: five lines each, and the empty text after the last line end.
    QCOMPARE(lines.size(), 5 * tableNames + 1);
    // The order plain sorts in: the letters of the sort keys, bytes beyond ASCII last.
    for (int i = 0; i < tableNames; ++i) {
        const TableName& name = nameTable[i];
        const QStringList parts = lines.mid(5 * i, 5);
        const QString row
            = QString::fromUtf8(name.stored) + QStringLiteral(": ") + parts.join(QLatin1Char('|'));
        QVERIFY2(texDecoded(parts.at(0)) == QString::fromUtf8(name.given), qPrintable(row));
        // No name in the table has a separate particle: "al-" with its hyphen must have stayed
        // with the family name.
        QVERIFY2(parts.at(1).isEmpty(), qPrintable(row));
        QVERIFY2(texDecoded(parts.at(2)) == QString::fromUtf8(name.family), qPrintable(row));
        QVERIFY2(texDecoded(parts.at(3)) == QString::fromUtf8(name.initial), qPrintable(row));
        // The purified key: every letter, no command's name.
        QVERIFY2(parts.at(4) == QString::fromUtf8(name.sortKey), qPrintable(row));
    }
}

void TestOutsideExports::bibtexStylesSetTheNamesTable_data()
{
    // Covers sorted and unsorted styles, short and full given names, and numbers, letters and
    // author-year labels.
    QTest::addColumn<QString>("style");
    for (const char* style : { "plain", "abbrv", "alpha", "unsrt", "ieeetr", "acm", "siam",
             "apalike", "plainnat", "abbrvnat", "amsplain" })
        QTest::newRow(style) << QString::fromLatin1(style);
}

// Every style sets the names table: a .bbl in UTF-8 whose labels and initials end on whole
// characters, which pdflatex sets without an error.
void TestOutsideExports::bibtexStylesSetTheNamesTable()
{
    QFETCH(QString, style);
    const QString bibtex = QStandardPaths::findExecutable(QStringLiteral("bibtex"));
    const QString pdflatex = QStandardPaths::findExecutable(QStringLiteral("pdflatex"));
    if (bibtex.isEmpty() || pdflatex.isEmpty())
        QSKIP("bibtex or pdflatex is not installed");
    QVERIFY(tableExported());
    const QString job = QStringLiteral("table-") + style;
    QVERIFY(TestSupport::writeAll(folder.filePath(job + QStringLiteral(".aux")),
        "\\relax\n\\citation{*}\n\\bibstyle{" + style.toUtf8() + "}\n\\bibdata{table}\n"));
    QByteArray log;
    QVERIFY2(runTool(bibtex, { job }, folder.path(), &log, true), log.constData());
    const QByteArray bytes = TestSupport::readAll(folder.filePath(job + QStringLiteral(".bbl")));
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString bbl = decoder.decode(bytes);
    QVERIFY2(!decoder.hasError(), bytes.constData());
    QCOMPARE(bbl.count(QStringLiteral("\\bibitem")), tableNames);
    // Decodes the whole .bbl at once, so a family name is found whether the export wrote it with
    // TeX commands or with the characters themselves.
    const QString flat = texDecoded(bbl);
    for (const TableName& name : nameTable)
        QVERIFY2(flat.contains(QString::fromUtf8(name.family)),
            qPrintable(QString::fromUtf8(name.family) + QStringLiteral(": ") + flat));
    // The characters are declared from the .bbl itself, so only those that are really set are
    // covered. The two extra commands stand in for natbib and url, which the document does not
    // load; they print their argument as it is.
    const QString paper = job + QStringLiteral("-paper");
    const QByteArray document = "\\documentclass{article}\n\\usepackage[utf8]{inputenc}\n"
        + declaredCharacters(bbl)
        + "\\providecommand{\\natexlab}[1]{#1}\\providecommand{\\url}[1]{#1}\n"
          "\\begin{document}\nReferences follow.\n\\input{"
        + job.toUtf8() + ".bbl}\n\\end{document}\n";
    QVERIFY(TestSupport::writeAll(folder.filePath(paper + QStringLiteral(".tex")), document));
    const bool set = runTool(pdflatex,
        { QStringLiteral("-interaction=nonstopmode"), QStringLiteral("-halt-on-error"),
            paper + QStringLiteral(".tex") },
        folder.path(), &log);
    // An extra brace shows that a style cut a name inside a group, and invalid UTF-8 that it cut
    // inside a character. Both are looked for before the result of the run.
    QVERIFY2(!log.contains("Extra }") && !log.contains("Invalid UTF-8"), log.constData());
    QVERIFY2(set, log.constData());
}

// biber's reading of the names table: given and family names as stored, each a whole
// word (no delimiter inside a name), with no warning.
void TestOutsideExports::biberReadsTheNamesTable()
{
    const QString biber = QStandardPaths::findExecutable(QStringLiteral("biber"));
    if (biber.isEmpty())
        QSKIP("biber is not installed");
    QVERIFY(tableExported());
    QByteArray log;
    QVERIFY2(runTool(biber,
                 { QStringLiteral("--tool"), QStringLiteral("--output-format=biblatexml"),
                     QStringLiteral("--output-file=table.bltxml"), QStringLiteral("table.bib") },
                 folder.path(), &log),
        log.constData());
    QVERIFY2(!log.contains("ERROR") && !log.contains("WARN"), log.constData());
    QXmlStreamReader xml(TestSupport::readAll(folder.filePath(QStringLiteral("table.bltxml"))));
    QStringList names;
    QMap<QString, QStringList> parts;
    QStringList types;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("name")) {
            parts.clear();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("namepart")) {
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            // An inner part without a type counts to the part around it, as in the test of the
            // family names.
            types << (type.isEmpty() && !types.isEmpty() ? types.last() : type);
        } else if (xml.isCharacters() && !types.isEmpty() && !xml.isWhitespace()) {
            parts[types.last()] << xml.text().toString();
        } else if (xml.isEndElement() && xml.name() == QLatin1String("namepart")) {
            types.removeLast();
        } else if (xml.isEndElement() && xml.name() == QLatin1String("name")) {
            // Prefix and family are joined with a blank, so a particle that biber split off
            // "al-Radwan" would give a text that differs from the table.
            names << texDecoded(parts.value(QStringLiteral("given")).join(QLatin1Char(' ')))
                    + QLatin1Char('|')
                    + texDecoded((parts.value(QStringLiteral("prefix"))
                        + parts.value(QStringLiteral("family")))
                                     .join(QLatin1Char(' ')));
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QStringList expected;
    // biber keeps the order of the file, and that is the reverse of the table; the index is
    // computed as in fillNameTableRecord.
    for (int k = 1; k <= tableNames; ++k) {
        const TableName& name = nameTable[(tableNames - k) % tableNames];
        expected << QString::fromUtf8(name.given) + QLatin1Char('|')
                + QString::fromUtf8(name.family);
    }
    QCOMPARE(names, expected);
}

// biblatex with biber sets the names table: initials that are the names' first letters,
// "al-Radwan", "al-Rahim" and "al-Raḥmān" sorted by their letters, and pdflatex without an
// error (no "Extra }").
void TestOutsideExports::biblatexSetsTheNamesTable()
{
    // Goes through the three runs a biblatex document needs: pdflatex writes the control file,
    // biber reads it and writes the .bbl, and pdflatex sets the bibliography from that. Every step
    // uses the job name "biblatex".
    const QString biber = QStandardPaths::findExecutable(QStringLiteral("biber"));
    const QString pdflatex = QStandardPaths::findExecutable(QStringLiteral("pdflatex"));
    if (biber.isEmpty() || pdflatex.isEmpty())
        QSKIP("biber or pdflatex is not installed");
    QVERIFY(tableExported());
    const QString bibText
        = QString::fromUtf8(TestSupport::readAll(folder.filePath(QStringLiteral("table.bib"))));
    // biber writes letters it reads from TeX accents as characters ("Ḥ"): those are
    // declared too, as the file's own.
    const auto document = [](const QString& text) {
        return "\\documentclass{article}\n\\usepackage[T1]{fontenc}\n"
               "\\usepackage[utf8]{inputenc}\n"
            + declaredCharacters(text)
            + "\\usepackage[backend=biber,style=alphabetic,giveninits=true]{biblatex}\n"
              "\\addbibresource{table.bib}\n\\begin{document}\n\\nocite{*}\n"
              "\\printbibliography\n\\end{document}\n";
    };
    QVERIFY(
        TestSupport::writeAll(folder.filePath(QStringLiteral("biblatex.tex")), document(bibText)));
    const QStringList latex = { QStringLiteral("-interaction=nonstopmode"),
        QStringLiteral("-halt-on-error"), QStringLiteral("biblatex.tex") };
    QByteArray log;
    // The first run fails when the package is missing, and only that skips the test. After any
    // other failure biber has no good control file, and the check below reports it.
    if (!runTool(pdflatex, latex, folder.path(), &log) && log.contains("biblatex.sty' not found"))
        QSKIP("biblatex is not installed");
    QVERIFY2(runTool(biber, { QStringLiteral("biblatex") }, folder.path(), &log), log.constData());
    QVERIFY2(!log.contains("ERROR") && !log.contains("WARN"), log.constData());
    const QString bbl
        = QString::fromUtf8(TestSupport::readAll(folder.filePath(QStringLiteral("biblatex.bbl"))));
    // Finds the initials at the end of a name's data, where three braces close before a "%". The
    // dot does not match a line end, so a match stays within one line.
    static const QRegularExpression initials(QStringLiteral("giveni=\\{(.*)\\}\\}\\}%"));
    // Takes a line that starts with the full family name; the line with the family's initials has
    // another key and does not match.
    static const QRegularExpression families(QStringLiteral("\\n\\s*family=\\{(.*)\\},\\n"));
    QStringList given;
    // biber writes a command in place of the point after an initial. It is removed and a real
    // point added, so the text can be compared with the table's "A.".
    for (auto it = initials.globalMatch(bbl); it.hasNext();)
        given << it.next()
                     .captured(1)
                     .remove(QStringLiteral("\\bibinitperiod"))
                     .append(QLatin1Char('.'));
    QStringList familyOrder;
    for (auto it = families.globalMatch(bbl); it.hasNext();)
        familyOrder << texDecoded(it.next().captured(1));
    QCOMPARE(familyOrder.size(), tableNames);
    QCOMPARE(given.size(), tableNames);
    // Looks each name up by its family, since biblatex sorts by rules of its own. The two lists
    // were read in the same order, so one index serves for both.
    for (int i = 0; i < tableNames; ++i) {
        const int at = int(familyOrder.indexOf(QString::fromUtf8(nameTable[i].family)));
        QVERIFY2(at >= 0, qPrintable(familyOrder.join(QLatin1Char(','))));
        QCOMPARE(given.at(at), QString::fromUtf8(nameTable[i].initial));
    }
    // The sort keys are the names' letters: Radwan, Rahim, Raḥmān.
    QVERIFY2(familyOrder.indexOf(QStringLiteral("al-Radwan"))
                < familyOrder.indexOf(QStringLiteral("al-Rahim"))
            && familyOrder.indexOf(QStringLiteral("al-Rahim"))
                < familyOrder.indexOf(QString::fromUtf8("al-Raḥmān")),
        qPrintable(familyOrder.join(QLatin1Char(','))));
    // Written again with the characters of the .bbl declared as well, before the run that prints
    // them.
    QVERIFY(TestSupport::writeAll(
        folder.filePath(QStringLiteral("biblatex.tex")), document(bibText + bbl)));
    const bool set = runTool(pdflatex, latex, folder.path(), &log);
    QVERIFY2(!log.contains("Extra }"), log.constData());
    QVERIFY2(set, log.constData());
}

void TestOutsideExports::awkwardNamesSetEverywhere_data()
{
    // Three rows go through bibtex and the last through biblatex and biber.
    QTest::addColumn<QString>("style");
    for (const char* style : { "plain", "alpha", "abbrv", "biblatex" })
        QTest::newRow(style) << QString::fromLatin1(style);
}

// Names made of marks, letters beyond the first plane, braces and backslashes: every
// reader takes them, with balanced braces and whole characters, and pdflatex sets them.
void TestOutsideExports::awkwardNamesSetEverywhere()
{
    QFETCH(QString, style);
    const QString bibtex = QStandardPaths::findExecutable(QStringLiteral("bibtex"));
    const QString biber = QStandardPaths::findExecutable(QStringLiteral("biber"));
    const QString pdflatex = QStandardPaths::findExecutable(QStringLiteral("pdflatex"));
    // All three programs are asked for in every row, although a row uses only bibtex or biber.
    if (bibtex.isEmpty() || biber.isEmpty() || pdflatex.isEmpty())
        QSKIP("bibtex, biber or pdflatex is not installed");
    const QString bibFile = QStringLiteral("awkward.bib");
    // The first row exports the file and the other rows find it in the folder.
    if (!QFile::exists(folder.filePath(bibFile)))
        QVERIFY(!exportFile(QStringLiteral("bibtex"), bibFile, fillAwkwardRecord, awkwardRecords)
                     .isEmpty());
    const QString bibText = QString::fromUtf8(TestSupport::readAll(folder.filePath(bibFile)));
    const QString job = QStringLiteral("awkward-") + style;
    const QStringList latex = { QStringLiteral("-interaction=nonstopmode"),
        QStringLiteral("-halt-on-error"), job + QStringLiteral(".tex") };
    QByteArray log;
    QString bbl;
    // Both branches leave a .tex file named after the job, which the common run at the end sets.
    // The biblatex one needs a first run of pdflatex and biber before that; the bibtex one needs
    // only an .aux file.
    if (style == QLatin1String("biblatex")) {
        const auto document = [](const QString& text) {
            return "\\documentclass{article}\n\\usepackage[T1]{fontenc}\n"
                   "\\usepackage[utf8]{inputenc}\n"
                + declaredCharacters(text)
                + "\\usepackage[backend=biber,style=alphabetic,giveninits=true]{biblatex}\n"
                  "\\addbibresource{awkward.bib}\n\\begin{document}\n\\nocite{*}\n"
                  "\\printbibliography\n\\end{document}\n";
        };
        QVERIFY(TestSupport::writeAll(
            folder.filePath(job + QStringLiteral(".tex")), document(bibText)));
        if (!runTool(pdflatex, latex, folder.path(), &log)
            && log.contains("biblatex.sty' not found"))
            QSKIP("biblatex is not installed");
        QVERIFY2(runTool(biber, { job }, folder.path(), &log), log.constData());
        // Only errors count here. Warnings are let through, unlike with the names table, whose
        // names are all well formed.
        QVERIFY2(!log.contains("ERROR"), log.constData());
        bbl = QString::fromUtf8(
            TestSupport::readAll(folder.filePath(job + QStringLiteral(".bbl"))));
        // The second version of the document also declares the characters that biber wrote, which
        // may differ from those in the .bib file.
        QVERIFY(TestSupport::writeAll(
            folder.filePath(job + QStringLiteral(".tex")), document(bibText + bbl)));
    } else {
        QVERIFY(TestSupport::writeAll(folder.filePath(job + QStringLiteral(".aux")),
            "\\relax\n\\citation{*}\n\\bibstyle{" + style.toUtf8() + "}\n\\bibdata{awkward}\n"));
        QVERIFY2(runTool(bibtex, { job }, folder.path(), &log, true), log.constData());
        const QByteArray bytes
            = TestSupport::readAll(folder.filePath(job + QStringLiteral(".bbl")));
        QStringDecoder decoder(QStringDecoder::Utf8);
        bbl = decoder.decode(bytes);
        QVERIFY2(!decoder.hasError(), bytes.constData());
        // One item for each of the 17 names, so not even a name without any letter may cost its
        // entry.
        QCOMPARE(bbl.count(QStringLiteral("\\bibitem")), awkwardRecords);
        QVERIFY(TestSupport::writeAll(folder.filePath(job + QStringLiteral(".tex")),
            "\\documentclass{article}\n\\usepackage[utf8]{inputenc}\n" + declaredCharacters(bbl)
                + "\\begin{document}\nReferences follow.\n\\input{" + job.toUtf8()
                + ".bbl}\n\\end{document}\n"));
    }
    const bool set = runTool(pdflatex, latex, folder.path(), &log);
    QVERIFY2(!log.contains("Extra }") && !log.contains("Invalid UTF-8"), log.constData());
    QVERIFY2(set, log.constData());
}

// Tags a user typed are text in every name, title and note: bibtex reads the entries and
// pdflatex sets them.
void TestOutsideExports::typedTagsSetByPdflatex()
{
    const QString bibtex = QStandardPaths::findExecutable(QStringLiteral("bibtex"));
    const QString pdflatex = QStandardPaths::findExecutable(QStringLiteral("pdflatex"));
    if (bibtex.isEmpty() || pdflatex.isEmpty())
        QSKIP("bibtex or pdflatex is not installed");
    QVERIFY(exportedOnce(QStringLiteral("typed.bib"), fillTypedTagRecord, typedTagRecords));
    const QString bibText
        = QString::fromUtf8(TestSupport::readAll(folder.filePath(QStringLiteral("typed.bib"))));
    // The empty italic pair inside a typed tag is only the editor's mark for text. It must vanish
    // and not come out as an empty italic command.
    QVERIFY2(!bibText.contains(QStringLiteral("textit{}")) && !bibText.contains(QStringLiteral("{\\textit}")),
        qPrintable(bibText));
    // Each angle bracket becomes a command closed by an empty pair of braces, which keeps TeX from
    // swallowing a blank that follows it.
    QVERIFY2(bibText.contains(QStringLiteral("The \\textless{}b\\textgreater{} element")),
        qPrintable(bibText));
    QVERIFY2(bibText.contains(QStringLiteral("journal = {J \\textless{}b\\textgreater{} Tags "
                                             "\\textless{}/sup\\textgreater{} "
                                             "\\textless{}br\\textgreater{} a \\textless{} b}")),
        qPrintable(bibText));
    // From record 2: the italics and the line break leave the plain journal name, and a typed tag
    // in the place of the issue is kept as the number.
    for (const char* field : { "journal = {Real Tags}", "number = {\\textless{}b\\textgreater{}}" })
        QVERIFY2(bibText.contains(QLatin1String(field)), qPrintable(bibText));
    QByteArray log;
    const QString job = QStringLiteral("typed");
    QVERIFY(TestSupport::writeAll(folder.filePath(job + QStringLiteral(".aux")),
        "\\relax\n\\citation{*}\n\\bibstyle{plain}\n\\bibdata{typed}\n"));
    QVERIFY2(runTool(bibtex, { job }, folder.path(), &log, true), log.constData());
    const QString bbl
        = QString::fromUtf8(TestSupport::readAll(folder.filePath(job + QStringLiteral(".bbl"))));
    QCOMPARE(bbl.count(QStringLiteral("\\bibitem")), typedTagRecords);
    // No characters are declared for this document, as the records hold nothing beyond ASCII.
    QVERIFY(TestSupport::writeAll(folder.filePath(job + QStringLiteral(".tex")),
        "\\documentclass{article}\n\\usepackage[utf8]{inputenc}\n\\begin{document}\n"
        "References follow.\n\\input{typed.bbl}\n\\end{document}\n"));
    const bool set = runTool(pdflatex,
        { QStringLiteral("-interaction=nonstopmode"), QStringLiteral("-halt-on-error"),
            job + QStringLiteral(".tex") },
        folder.path(), &log);
    QVERIFY2(!log.contains("Extra }") && !log.contains("extra }"), log.constData());
    QVERIFY2(set, log.constData());
}

// Goes by the file's name alone: once the file exists, fill and count are not looked at. A name
// must therefore always be used with the same records, as persons.bib and controls.bib are by the
// two tests that share each of them.
bool TestOutsideExports::exportedOnce(
    const QString& name, const std::function<void(int, tagDataItems&)>& fill, int count)
{
    return QFile::exists(folder.filePath(name))
        || !exportFile(QStringLiteral("bibtex"), name, fill, count).isEmpty();
}

// bibtex's count of the persons of each entry: a local-language record's names stay apart,
// a Latin "Family, Given" is one person.
void TestOutsideExports::bibtexCountsPersons()
{
    const QString bibtex = QStandardPaths::findExecutable(QStringLiteral("bibtex"));
    if (bibtex.isEmpty())
        QSKIP("bibtex is not installed");
    QVERIFY(exportedOnce(QStringLiteral("persons.bib"), fillPersonsRecord, personsRecords));
    // The style writes the number of names in the author field of each entry. Books are sent to
    // the same function, and so is any type the style does not define, so no entry is left out of
    // the count.
    QVERIFY(TestSupport::writeAll(folder.filePath(QStringLiteral("persons.bst")),
        "ENTRY { author } {} {}\n"
        "FUNCTION {article} { author num.names$ int.to.str$ write$ newline$ }\n"
        "FUNCTION {book} { article }\n"
        "FUNCTION {default.type} { article }\n"
        "READ\n"
        "ITERATE {call.type$}\n"));
    QVERIFY(TestSupport::writeAll(folder.filePath(QStringLiteral("persons.aux")),
        "\\relax\n\\citation{*}\n\\bibstyle{persons}\n\\bibdata{persons}\n"));
    QByteArray log;
    QVERIFY2(runTool(bibtex, { QStringLiteral("persons") }, folder.path(), &log), log.constData());
    const QString bbl
        = QString::fromUtf8(TestSupport::readAll(folder.filePath(QStringLiteral("persons.bbl"))));
    // One line for each record, in the order of the table, as the style does not sort.
    QCOMPARE(bbl.split(QLatin1Char('\n'), Qt::SkipEmptyParts), expectedPersons());
}

// The same count by Python's bibtexparser, which also finds no key twice.
void TestOutsideExports::bibtexparserCountsPersons()
{
    const QString python = pythonWithBibtexparser();
    if (python.isEmpty())
        QSKIP("bibtexparser is not installed");
    QVERIFY(exportedOnce(QStringLiteral("persons.bib"), fillPersonsRecord, personsRecords));
    // Splits each author field into a list and prints its length. Entries of unusual types are
    // kept, so the count is complete. The records share title, source and year, which makes equal
    // keys likely if the export did not tell them apart; a repeated key ends the script with a
    // message and an error code.
    const QString script = QStringLiteral("import sys, bibtexparser\n"
                                          "from bibtexparser.bparser import BibTexParser\n"
                                          "from bibtexparser.customization import author\n"
                                          "parser = BibTexParser(common_strings=False)\n"
                                          "parser.ignore_nonstandard_types = False\n"
                                          "parser.customization = author\n"
                                          "with open(sys.argv[1], encoding='utf-8') as f:\n"
                                          "    database = bibtexparser.load(f, parser=parser)\n"
                                          "keys = [e['ID'] for e in database.entries]\n"
                                          "if len(keys) != len(set(keys)):\n"
                                          "    sys.exit('a key twice')\n"
                                          "for e in database.entries:\n"
                                          "    print(len(e.get('author', [])))\n");
    QByteArray out;
    QVERIFY2(runTool(python,
                 { QStringLiteral("-c"), script, folder.filePath(QStringLiteral("persons.bib")) },
                 folder.path(), &out),
        out.constData());
    // Error output is merged into the text, so the script must print nothing but the numbers for
    // the lists to be equal.
    QCOMPARE(
        QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts), expectedPersons());
}

// biber's data-model check takes every entry with control characters in it.
void TestOutsideExports::biberChecksControlCharacters()
{
    const QString biber = QStandardPaths::findExecutable(QStringLiteral("biber"));
    if (biber.isEmpty())
        QSKIP("biber is not installed");
    QVERIFY(exportedOnce(QStringLiteral("controls.bib"), fillControlRecord, controlRecords));
    QByteArray log;
    // Besides parsing the file, biber compares each entry with its data model, which has to read
    // the values themselves.
    QVERIFY2(runTool(biber,
                 { QStringLiteral("--tool"), QStringLiteral("--validate-datamodel"),
                     QStringLiteral("--output-file=controls-checked.bib"),
                     QStringLiteral("controls.bib") },
                 folder.path(), &log),
        log.constData());
    QVERIFY2(!log.contains("ERROR") && !log.contains("does not parse"), log.constData());
    const QString checked = QString::fromUtf8(
        TestSupport::readAll(folder.filePath(QStringLiteral("controls-checked.bib"))));
    // The errors looked for above would not show an entry that was dropped, but the count of the
    // entries written back does.
    QCOMPARE(checked.count(QRegularExpression(
                 QStringLiteral("^@\\w+\\{"), QRegularExpression::MultilineOption)),
        controlRecords);
}

// A Japanese name split by the ideographic blank (U+3000) is read by biber as family name
// and given name, as one split by a plain blank is.
void TestOutsideExports::biberSplitsIdeographicBlanks()
{
    const QString biber = QStandardPaths::findExecutable(QStringLiteral("biber"));
    if (biber.isEmpty())
        QSKIP("biber is not installed");
    // Two records that differ in the blank inside the name: U+3000 in the first and an ordinary
    // one in the second. The number of records, 2, is passed along with this function.
    const auto fill = [](int k, tagDataItems& r) {
        r.item[1] = k == 1 ? QString::fromUtf8("鈴木\u3000花子") : QString::fromUtf8("山田 太郎");
        r.item[2] = QString::fromUtf8("表題");
        r.item[3] = QString::fromUtf8("医学雑誌 1:2-3");
        r.item[4] = QStringLiteral("2020");
        r.item[8] = QStringLiteral("KJ");
    };
    QVERIFY(exportedOnce(QStringLiteral("blanks.bib"), fill, 2));
    QByteArray log;
    QVERIFY2(runTool(biber,
                 { QStringLiteral("--tool"), QStringLiteral("--output-format=biblatexml"),
                     QStringLiteral("--output-file=blanks.bltxml"), QStringLiteral("blanks.bib") },
                 folder.path(), &log),
        log.constData());
    QVERIFY2(!log.contains("ERROR") && !log.contains("WARN"), log.constData());
    QXmlStreamReader xml(TestSupport::readAll(folder.filePath(QStringLiteral("blanks.bltxml"))));
    QStringList families;
    QStringList givens;
    // A single value is enough here in place of a stack: an inner part without a type leaves it as
    // it is, so the text still counts to the part around it.
    QString type;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("namepart")) {
            const QString named = xml.attributes().value(QLatin1String("type")).toString();
            if (!named.isEmpty())
                type = named;
        } else if (xml.isCharacters() && !xml.isWhitespace()) {
            if (type == QLatin1String("family"))
                families << xml.text().toString();
            else if (type == QLatin1String("given"))
                givens << xml.text().toString();
        } else if (xml.isEndElement() && xml.name() == QLatin1String("name")) {
            // Forgets the type when a name ends, so that the text of the title and the fields
            // after it is not collected.
            type.clear();
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    // Each letter stays in its "{\\relax{}…}" group, which biber keeps.
    for (QStringList* parts : { &families, &givens }) {
        // The command goes together with its empty braces first. If the braces were removed before
        // it, the pattern would no longer match and the word would stay in the name.
        for (QString& part : *parts)
            part.remove(QStringLiteral("\\relax{}")).remove(u'{').remove(u'}');
    }
    QCOMPARE(families, (QStringList { QString::fromUtf8("鈴木"), QString::fromUtf8("山田") }));
    QCOMPARE(givens, (QStringList { QString::fromUtf8("花子"), QString::fromUtf8("太郎") }));
}

void TestOutsideExports::controlCharactersSet_data()
{
    QTest::addColumn<QString>("style");
    // One style with numbers that sorts, one with labels made from names, and one that keeps the
    // order of citation.
    for (const char* style : { "plain", "alpha", "ieeetr" })
        QTest::newRow(style) << QString::fromLatin1(style);
}

// bibtex and pdflatex take the entries with control characters in every style.
void TestOutsideExports::controlCharactersSet()
{
    QFETCH(QString, style);
    const QString bibtex = QStandardPaths::findExecutable(QStringLiteral("bibtex"));
    const QString pdflatex = QStandardPaths::findExecutable(QStringLiteral("pdflatex"));
    if (bibtex.isEmpty() || pdflatex.isEmpty())
        QSKIP("bibtex or pdflatex is not installed");
    QVERIFY(exportedOnce(QStringLiteral("controls.bib"), fillControlRecord, controlRecords));
    const QString job = QStringLiteral("controls-") + style;
    QVERIFY(TestSupport::writeAll(folder.filePath(job + QStringLiteral(".aux")),
        "\\relax\n\\citation{*}\n\\bibstyle{" + style.toUtf8() + "}\n\\bibdata{controls}\n"));
    QByteArray log;
    QVERIFY2(runTool(bibtex, { job }, folder.path(), &log, true), log.constData());
    // bibtex's own log has to be free of errors; warnings are accepted above because the second
    // book-like record lacks fields.
    const QString blg
        = QString::fromUtf8(TestSupport::readAll(folder.filePath(job + QStringLiteral(".blg"))));
    QVERIFY2(!blg.contains(QStringLiteral("error message")), qPrintable(blg));
    const QString bbl
        = QString::fromUtf8(TestSupport::readAll(folder.filePath(job + QStringLiteral(".bbl"))));
    QCOMPARE(bbl.count(QStringLiteral("\\bibitem")), controlRecords);
    // Nothing is declared for characters beyond ASCII here, so any of the invisible or control
    // characters that got through would stop pdflatex.
    QVERIFY(TestSupport::writeAll(folder.filePath(job + QStringLiteral(".tex")),
        "\\documentclass{article}\n\\usepackage[utf8]{inputenc}\n\\begin{document}\n"
        "References follow.\n\\input{"
            + job.toUtf8() + ".bbl}\n\\end{document}\n"));
    const bool set = runTool(pdflatex,
        { QStringLiteral("-interaction=nonstopmode"), QStringLiteral("-halt-on-error"),
            job + QStringLiteral(".tex") },
        folder.path(), &log);
    // TeX reports a control character in its input as an invalid character, and inputenc reports a
    // character it has no definition for as not set up.
    QVERIFY2(
        set && !log.contains("invalid character") && !log.contains("not set up"), log.constData());
    QVERIFY(QFileInfo(folder.filePath(job + QStringLiteral(".pdf"))).size() > 0);
}

// The class with Q_OBJECT is declared in a .cpp file and not in a header, so the code moc
// generates for it is included below, after the class is complete.
VORN_TEST_MAIN(TestOutsideExports)
#include "tst_outsideexports.moc"
