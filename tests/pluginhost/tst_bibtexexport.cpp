/*
 * Runs the BibTeX export plugin and compares what it writes with literal expectations. Records
 * reach the plugin by two routes: entry() hands it one record directly, while the host tests
 * create a small database, export it through ExchangeOutput and read the file back. On both routes
 * the text is then taken apart by field(), with bracesBalance() and personCount() as cruder checks
 * on the whole. One plugin object, loaded in initTestCase(), serves the direct tests and keeps
 * state between calls, so entry() sets the options anew before each export; the host route takes
 * them from the stored settings.
 */
#include "../recordui/modelfixture.h"
#include "bundlepaths.h"
#include "characters.h"
#include "datamodel.h"
#include "exchangeoutput.h"
#include "pluginaccess.h"
#include "plugininterfaces.h"
#include "settings.h"
#include "sourceparser.h"
#include "testsupport.h"

#include <QPluginLoader>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// The direct tests load the library from this path and the host tests put the same path into
// tagPlugin::path, so both routes exercise one library. The file name carries the ".so" suffix,
// which ties the test to platforms that name plugins so.
QString bibtexPath()
{
    return PluginAccess::kindFolder(QStringLiteral("export")) + QStringLiteral("/libbibtex.so");
}

// Builds the smallest record the tests start from. The number 42 comes back in the entry key
// ("{:42," in entryTypes()), item 8 holds the group code that selects the entry type, and
// entryTypes() relies on the remaining items being empty.
tagDataItems bibRecord(const QString& group, const QString& authors = QString())
{
    tagDataItems r;
    r.physicalNumber = 42;
    // The author lists in the data functions are written with this separator, so changing it here
    // means changing them too.
    r.keySeparator = QStringLiteral("||");
    r.item[8] = group;
    r.authorList = authors;
    return r;
}

// The value of one field line of an entry, or a null string when there is no such line.
QString field(const QString& entry, const QString& name)
{
    const QString head = QStringLiteral("    ") + name + QStringLiteral(" = {");
    // The search goes line by line, so a value that contained a line end would not be found and
    // the caller would see a null string.
    for (const QString& line : entry.split(QLatin1Char('\n'))) {
        // Both ends are tested because the length computed below takes the closing "}," for
        // granted. An empty value "{}," gives an empty string that is not null.
        if (line.startsWith(head) && line.endsWith(QStringLiteral("},")))
            return line.mid(head.size(), line.size() - head.size() - 2);
    }
    // QString compares null and empty as equal, so callers that must tell a missing line from an
    // empty one also look for the head of the line in the text.
    return QString();
}

// BibTeX's own count: braces balance, backslashes do not matter.
bool bracesBalance(const QString& text)
{
    // Depth must end at zero and must not fall below it on the way. "}{" has as many opening as
    // closing braces but fails at its first character.
    int depth = 0;
    for (QChar c : text) {
        // The decrement sits behind the test for '}', so other characters leave the depth alone.
        if (c == QLatin1Char('{'))
            ++depth;
        else if (c == QLatin1Char('}') && --depth < 0)
            return false;
    }
    // A brace left open ends here with a positive depth: "{a" gives 1 and therefore false.
    return depth == 0;
}

// The persons of a name field as BibTeX readers count them: parted by "and" between blanks
// outside braces.
int personCount(const QString& names)
{
    // A blank field holds nobody; without this exit the count, which starts at one, would report
    // one person.
    if (names.trimmed().isEmpty())
        return 0;
    // There is one person more than there are separators, so counting begins at one.
    int count = 1;
    int depth = 0;
    // In "Doe, A and Ro, B" the blank at index 6 is followed by "and" at 7 to 9 and a blank at 10,
    // so the count rises to 2. The bound i + 4 < size keeps the look at the closing blank inside
    // the string.
    for (int i = 0; i < names.size(); ++i) {
        const QChar c = names.at(i);
        // Braces are handled before the separator test, so in "{RESEARCH AND DEVELOPMENT GROUP}"
        // the depth is 1 at the "AND" and the name counts once.
        if (c == QLatin1Char('{'))
            ++depth;
        else if (c == QLatin1Char('}'))
            --depth;
        else if (depth == 0 && c.isSpace() && i + 4 < names.size()
            && names.mid(i + 1, 3).compare(QLatin1String("and"), Qt::CaseInsensitive) == 0
            && names.at(i + 4).isSpace())
            ++count;
    }
    return count;
}

// Gives throughHost() its three records: an article with accents and TeX specials, a
// local-language book in Japanese, and one with nothing but a group. The expectations there are
// written against these exact values.
void fillBibRecord(int k, tagDataItems& r)
{
    if (k == 1) {
        r.item[1] = QString::fromUtf8("Müller, Jürgen; Doe, A. B.");
        // Braces, "&" and "%" have to come back escaped, the quotes unchanged, and the final
        // period is dropped because the title option is off.
        r.item[2] = QString::fromUtf8("Étude des {braces}, \"quotes\" & 50% naïve.");
        r.item[3] = QString::fromUtf8("Ann Phys 12:1-9");
        r.item[4] = QStringLiteral("2001");
        r.item[8] = QStringLiteral("EJ");
    } else if (k == 2) {
        r.item[1] = QString::fromUtf8("山田太郎; 鈴木花子");
        r.item[2] = QString::fromUtf8("日本語の題名");
        r.item[4] = QStringLiteral("2002");
        r.item[8] = QStringLiteral("KB");
    } else {
        // With only the group set, the entry has to show empty author and title fields, not leave
        // them out.
        r.item[8] = QStringLiteral("EJ");
    }
}
} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for the slot of the same name without the ending. The two names of a pair must change together,
// or QFETCH finds no data. initTestCase() runs before all the others and cleanupTestCase() after
// them.
class TestBibTeXExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void information();
    void names_data();
    void names();
    void singleFamilyFirstAuthor_data();
    void singleFamilyFirstAuthor();
    void entryTypes_data();
    void entryTypes();
    void values_data();
    void values();
    void noteAndEnding();
    void doi_data();
    void doi();
    void journalOnlyWhenNamed_data();
    void journalOnlyWhenNamed();
    void volumeAndNumber_data();
    void volumeAndNumber();
    void throughHost();
    void namesApartAsStored_data();
    void namesApartAsStored();
    void controlCharactersBlanked();
    void breaksAndHalfPairsBlanked();
    void noncharactersBlanked_data();
    void noncharactersBlanked();
    void namesOnlyWhatItWrites_data();
    void namesOnlyWhatItWrites();
    void formatCharactersLeftOut_data();
    void formatCharactersLeftOut();

private:
    QString entry(const tagDataItems& record, int bits);

    // Owns the plugin's root object, so it has to live, and stay loaded, as long as the pointer
    // below is in use.
    QPluginLoader loader;
    // Borrowed from the loader and not to be deleted here; set once in initTestCase().
    ExportInterface* plugin = nullptr;
    // Databases, exported files and the settings go in here. Tests and rows choose different file
    // names so that they do not meet, and QTemporaryDir removes the folder with the test object.
    QTemporaryDir folder;
};

// When a check fails in this slot, Qt Test runs none of the test functions, which is why they use
// the plugin pointer and the folder without checking them again.
void TestBibTeXExport::initTestCase()
{
    BundlePaths::setExecutableFolder(QString());
    loader.setFileName(bibtexPath());
    // The cast gives null both when the library does not load and when its root object does not
    // implement ExportInterface; the loader's error text goes into the failure message.
    plugin = qobject_cast<ExportInterface*>(loader.instance());
    QVERIFY2(plugin, qPrintable(loader.errorString()));
    QVERIFY(folder.isValid());
    ModelFixture::setUpProgram();
    // The settings are pointed at the temporary folder, whose validity is checked first. The host
    // tests later read and write the export options there.
    QVERIFY(ModelFixture::useSettingsIn(folder));
    ExchangeOutput::setProgressDelay(0);
}

// Unloading can delete the plugin's root object, so the plugin pointer must be treated as gone
// from here on.
void TestBibTeXExport::cleanupTestCase()
{
    loader.unload();
}

// Exports one record with the given option bits, which add up: 1 puts periods after initials, 2
// puts given names first, 4 ends the title with a period, 8 puts periods after the words of a
// journal name, 16 writes the comment as a note. So 3 means periods and given names first.
QString TestBibTeXExport::entry(const tagDataItems& record, int bits)
{
    // The options stay in the shared plugin object, so they are set before each export; otherwise
    // a row would run with the bits of the row before it.
    plugin->pluginOption(false, bits, nullptr);
    // exportText() takes a pointer to a record it may change, so it works on a copy and the
    // caller's const record keeps its values.
    tagDataItems copy = record;
    return plugin->exportText(&copy);
}

void TestBibTeXExport::information()
{
    QString name;
    QString description;
    // An interface version other than the plugin's own is answered with -1, the matching one with
    // 0. The two texts are compared only after the accepted call.
    QCOMPARE(plugin->pluginInformation(name, description, 0x40704), -1);
    QCOMPARE(plugin->pluginInformation(name, description, PluginVersion), 0);
    QCOMPARE(name, QStringLiteral("BibTeX"));
    QCOMPARE(description, QStringLiteral("Export records to build a BibTeX database"));
    QString empty;
    QCOMPARE(plugin->pluginSetting(empty, empty), QStringLiteral("BibTeX database file (*.bib)"));
    // 31 = 1 + 2 + 4 + 8 + 16, that is, all five option bits at once. They stay set afterwards,
    // which does no harm because entry() sets its own.
    QCOMPARE(plugin->pluginOption(false, 31, nullptr), 0);
    // The help page is expected in a "doc" folder inside the folder that holds the library.
    QVERIFY(QFileInfo::exists(
        PluginAccess::kindFolder(QStringLiteral("export")) + QStringLiteral("/doc/bibtex.htm")));
}

// Each row gives an author list and the whole value expected on the author line. The first letter
// of the group matters as much as the bits: under "K" the name options have no effect, so rows
// that differ only in "EJ" and "KJ" are not duplicates.
void TestBibTeXExport::names_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("authors");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QString>("expected");
    const QString two = QStringLiteral("Smith J||Doe AB");
    // Family name first, followed by a comma: the form BibTeX readers take apart.
    QTest::newRow("as stored") << "EJ" << two << 0 << "Smith, J and Doe, AB";
    // Every initial gets its own period: "AB" becomes "A.B.".
    QTest::newRow("punctuated") << "EJ" << two << 1 << "Smith, J. and Doe, A.B.";
    // Bits 1 and 2 together: periods are added and the given names go in front, where the comma is
    // no longer needed.
    QTest::newRow("exchanged") << "EJ" << two << 3 << "J. Smith and A.B. Doe";
    // The hyphen between initials stays, and each side of it gets its period.
    QTest::newRow("hyphen") << "EJ"
                            << "Martin J-P" << 1 << "Martin, J.-P.";
    // Two blanks are expected: one follows the comma the export writes, the other is the blank
    // already stored after the comma. TeX tools read them as one. The row "local, comma" shows a
    // single blank for a local-language record.
    QTest::newRow("comma") << "EJ"
                           << "Smith, John" << 0 << "Smith,  John";
    QTest::newRow("comma exchanged") << "EJ"
                                     << "Smith, John" << 2 << "John Smith";
    // A name of one word cannot be divided into family and given name, so braces keep it whole,
    // whatever the order option says.
    QTest::newRow("one word") << "EJ"
                              << "Smith" << 0 << "{Smith}";
    QTest::newRow("one word exchanged") << "EJ"
                                        << "Smith" << 2 << "{Smith}";
    // Two cases in one list: a name with nothing before its comma counts as one word and is
    // braced, and the empty name at the end disappears together with its "and".
    QTest::newRow("empty family part") << "KJ"
                                       << "Smith, John||, Jane||" << 0 << "Smith, John and {Jane}";
    // A blank name between two others must not leave an "and and" behind, which BibTeX would read
    // as an empty person.
    QTest::newRow("empty name") << "EJ"
                                << "Smith J|| ||Doe AB" << 0 << "Smith, J and Doe, AB";
    QTest::newRow("only commas") << "KJ"
                                 << " , ||Doe, Ann" << 0 << "Doe, Ann";
    // A list split at ';' after a quoted group author hands the person over as ", Smith J":
    // the empty part before the comma is dropped.
    QTest::newRow("quoted group, then one person")
        << "EJ"
        << "\"WHO Group\"||, Smith J" << 0 << "{WHO Group} and Smith, J";
    QTest::newRow("quoted group, then one person, exchanged")
        << "EJ"
        << "\"WHO Group\"||, Smith J" << 3 << "{WHO Group} and J. Smith";
    // The quotes mark the name of a body. It goes out whole in braces, while bits 1 and 2 still
    // apply to the person after it.
    QTest::newRow("quoted corporate") << "EJ"
                                      << "\"World Health Organization\"||Smith J" << 3
                                      << "{World Health Organization} and J. Smith";
    QTest::newRow("quoted corporate, local")
        << "KJ"
        << "\"World Health Organization\"" << 0 << "{World Health Organization}";
    // A local-language record: no option applies, but the family name, the first word,
    // is followed by a comma; a name with a comma stays as written.
    QTest::newRow("local") << "KJ"
                           << "Smith J||Doe AB" << 3 << "Smith, J and Doe, AB";
    // The first three characters of a word each get a "\relax{}" group. The four-character name
    // therefore ends in a plain "{子}", while the two-character words consist of such groups alone.
    QTest::newRow("local, Japanese")
        << "KJ" << QString::fromUtf8("山田 太郎||鈴木花子") << 0
        << QString::fromUtf8("{\\relax{}山}{\\relax{}田}, {\\relax{}太}{\\relax{}郎} and "
                             "{\\relax{}鈴}{\\relax{}木}{\\relax{}花}{子}");
    QTest::newRow("local, comma") << "KJ"
                                  << "Smith, John" << 3 << "Smith, John";
    QTest::newRow("empty group") << ""
                                 << "Doe AB" << 1 << "Doe, A.B.";
    // The "and" here belongs to the name. Inside braces BibTeX does not split at it, so the body
    // stays one author.
    QTest::newRow("corporate") << "EJ"
                               << "World Health Organization and Partners" << 0
                               << "{World Health Organization and Partners}";
    // In names the command stands inside its braces, "{\textbraceright}", whereas values_data()
    // expects "\textbraceright{}" in titles and journals. Either way the stray brace no longer
    // upsets the balance of the entry.
    QTest::newRow("escaped") << "EJ"
                             << "O}Brien\\x~^ T" << 0
                             << "O{\\textbraceright}Brien{\\textbackslash}x{\\textasciitilde}"
                                "{\\textasciicircum}, T";
    // An accented capital is an initial like any other: "JÖ" gets two periods, the second one
    // after the letter group.
    QTest::newRow("accented") << "EJ" << QString::fromUtf8("Müller JÖ") << 1
                              << "M{\\\"u}ller, J.{\\\"O}.";
    // bibtex takes initials and labels by bytes, from the first characters of a word:
    // there a character beyond ASCII goes in a one-letter group that begins with a command
    // (its TeX letter, or the character after "\\relax{}", which biber reads as the
    // character), further on as it is when TeX has no letter for it.
    QTest::newRow("non-ASCII initial")
        << "EJ" << QString::fromUtf8("Casado MÁ") << 1 << "Casado, M.{\\'A}.";
    QTest::newRow("non-ASCII letter inside initials")
        << "EJ" << QString::fromUtf8("Casado MÁ") << 0 << "Casado, M{\\'A}";
    QTest::newRow("letters of their own command")
        << "EJ" << QString::fromUtf8("Łukasiewicz J||Ørsted HC") << 0
        << "{\\L}ukasiewicz, J and {\\O}rsted, HC";
    // Only the first three letters of the longer word are grouped, the remaining five go out as
    // they are; the one-letter given name gets its group and then its period.
    QTest::newRow("no accent form")
        << "EJ" << QString::fromUtf8("Дмитриев А") << 1
        << QString::fromUtf8("{\\relax{}Д}{\\relax{}м}{\\relax{}и}триев, {\\relax{}А}.");
    // The letter takes two QChars but is one character, so both halves have to land in the same
    // group.
    QTest::newRow("letter beyond the first plane")
        << "EJ" << QString::fromUtf8("𝔄bc J") << 0 << QString::fromUtf8("{\\relax{}𝔄}bc, J");
    // Half a surrogate pair is no character: written as a blank (UTF-8 would carry U+FFFD,
    // which pdflatex stops on), the rest of the name is read as it is.
    QTest::newRow("lone surrogate")
        << "EJ" << QString(QChar(0xD800)) + QStringLiteral("bc J") << 0 << "bc, J";
    // Labels of alpha styles take the first three bytes of a family name.
    QTest::newRow("letter inside a family name")
        << "EJ" << QString::fromUtf8("Muñoz J||Akçay A") << 0 << "Mu{\\~n}oz, J and Ak{\\c c}ay, A";
    QTest::newRow("Japanese family name") << "EJ" << QString::fromUtf8("山田 T") << 0
                                          << QString::fromUtf8("{\\relax{}山}{\\relax{}田}, T");
    // A base letter followed by a combining mark gives the same TeX form as the composed letter,
    // so it does not matter how the name was typed.
    QTest::newRow("decomposed letters")
        << "EJ" << QString::fromUtf8("E\u0301vora MA\u0301") << 1 << "{\\'E}vora, M.{\\'A}.";
    QTest::newRow("decomposed initial exchanged")
        << "EJ" << QString::fromUtf8("Dupont E\u0301") << 3 << "{\\'E}. Dupont";
    // Unicode has no single letter for n with a diaeresis, yet TeX can set the accent, so the pair
    // is still written as an accent command.
    QTest::newRow("mark without a composed form")
        << "EJ" << QString::fromUtf8("Jn\u0308 A") << 0 << "J{\\\"n}, A";
    // The apostrophe is the second character of the word and falls under the rule for the first
    // three, although it is no letter.
    QTest::newRow("character that is no letter") << "EJ" << QString::fromUtf8("O’Brien T") << 0
                                                 << QString::fromUtf8("O{\\relax{}’}Brien, T");
    // An accent command named by a letter needs a blank before its argument, because "\cC" would
    // be read as another command. "\'E" needs none.
    QTest::newRow("accent written with a letter")
        << "EJ" << QString::fromUtf8("Çelik Ş") << 0 << "{\\c C}elik, {\\c S}";
    QTest::newRow("family, initials") << "EJ"
                                      << "Casbon JA" << 0 << "Casbon, JA";
    // The lower-case word belongs to the family name, so the comma goes after "Hoon" and not after
    // the first word.
    QTest::newRow("particle") << "EJ"
                              << "de Hoon MJ" << 0 << "de Hoon, MJ";
    QTest::newRow("particle exchanged") << "EJ"
                                        << "de Hoon MJ" << 2 << "MJ de Hoon";
    // Initials that were stored apart stay apart; the periods are added without closing the gap.
    QTest::newRow("initials apart") << "EJ"
                                    << "Smith J A" << 1 << "Smith, J. A.";
    QTest::newRow("given name written out") << "EJ"
                                            << "Smith John" << 0 << "Smith, John";
    QTest::newRow("particles, given name written out")
        << "EJ"
        << "van der Berg Anna" << 0 << "van der Berg, Anna";
    QTest::newRow("capitalised particle, given name written out")
        << "EJ"
        << "Van der Berg Anna||De la Cruz Maria Luisa" << 0
        << "Van der Berg, Anna and De la Cruz, Maria Luisa";
    // A first word in capitals is still the family name, not a run of initials; the last word
    // supplies the given names.
    QTest::newRow("family name in capitals") << "EJ"
                                             << "SMITH JA" << 0 << "SMITH, JA";
    // A family name without a given name: no comma after a particle, and braces round
    // one that would read as given name and family name.
    QTest::newRow("particle, no given name") << "EJ"
                                             << "van Gogh||de la Cruz||Van der Berg" << 1
                                             << "van Gogh and de la Cruz and {Van der Berg}";
    // Given names first: a family name of several words that does not begin with a
    // particle is braced.
    QTest::newRow("exchanged, family of two words")
        << "EJ"
        << "Di Stefano A||van der Berg Anna||St. John, A" << 2
        << "A {Di Stefano} and Anna van der Berg and A {St. John}";
    // Bit 2 without bit 1 changes the order alone: no periods appear.
    QTest::newRow("exchanged keeps its form")
        << "EJ"
        << "Casbon JA||Crooks GE" << 2 << "JA Casbon and GE Crooks";
    // A suffix goes in BibTeX's "Family, Jr, Given" form, unpunctuated, in every option.
    QTest::newRow("suffix Jr") << "EJ"
                               << "Rider SD Jr" << 0 << "Rider, Jr, SD";
    QTest::newRow("suffix 2nd") << "EJ"
                                << "Given CA 2nd" << 0 << "Given, 2nd, CA";
    // The suffix moves from the end to the middle, and the periods that were typed stay even
    // though bit 1 is off.
    QTest::newRow("suffix after commas") << "EJ"
                                         << "Reiner, R. C., Jr." << 0 << "Reiner, Jr., R. C.";
    QTest::newRow("suffix between commas") << "EJ"
                                           << "Smith, Jr., John" << 0 << "Smith, Jr., John";
    // Bit 1 puts a period after the initial but leaves "III" alone, although that is capitals too.
    QTest::newRow("suffix III punctuated") << "EJ"
                                           << "Smith J III" << 1 << "Smith, III, J.";
    // BibTeX's form with the given names first has no place for a suffix, so these names keep the
    // family name in front even with bit 2; bit 1 still applies to the initials.
    QTest::newRow("suffix exchanged")
        << "EJ"
        << "Rider SD Jr||Smith J III" << 3 << "Rider, Jr, S.D. and Smith, III, J.";
    QTest::newRow("suffix, local") << "KJ"
                                   << "Reiner, R. C., Jr." << 0 << "Reiner, Jr., R. C.";
    // Without initials the suffix takes the place after the single comma.
    QTest::newRow("suffix without initials") << "EJ"
                                             << "Smith Jr" << 0 << "Smith, Jr";
    // Family names that bibtex would take apart at a lower-case piece.
    QTest::newRow("hyphenated particle family")
        << "EJ"
        << "al-Khatib T||Gomez-de-Regil L||Cotta-de-Almeida C||ben-Ali M" << 0
        << "{al}-Khatib, T and Gomez-{de}-Regil, L and Cotta-{de}-Almeida, C and {ben}-Ali, M";
    // With given names first there is no comma to mark the family name, so it is braced as a whole
    // instead of only at its lower-case piece.
    QTest::newRow("hyphenated particle family exchanged")
        << "EJ"
        << "al-Khatib T||Gomez-de-Regil L" << 3 << "T. {al-Khatib} and L. {Gomez-de-Regil}";
    // The separate particle stays bare and only the lower-case piece joined by the hyphen is
    // braced.
    QTest::newRow("hyphenated family alone") << "EJ"
                                             << "van al-Khatib" << 0 << "van {al}-Khatib";
    // Letter groups stay at the top of the field, where bibtex's purify drops their
    // commands: "al-Raḥmān" sorts as "al Rahman", after "al-Rahim".
    QTest::newRow("accents in a family with a lower-case piece")
        << "EJ" << QString::fromUtf8("al-Raḥmān Ḥasan||al-Radwan Ahmad") << 0
        << "{al}-Ra{\\d h}m{\\=a}n, {\\d H}asan and {al}-Radwan, Ahmad";
    // The braces round the family name close before each accent group and open again after it:
    // "{Di P}", "{\'e}", "{rez}". One pair round the whole name would put the accent command a
    // level deeper.
    QTest::newRow("accents in a family of several words exchanged")
        << "EJ" << QString::fromUtf8("Di Pérez A||al-Raḥmān H") << 2
        << "A {Di P}{\\'e}{rez} and H {al-Ra}{\\d h}{m}{\\=a}{n}";
    // Beyond the first three characters of a word, a character without a TeX letter goes
    // as it is: biber reads the name whole, without a delimiter inside it.
    QTest::newRow("letter without a TeX form inside a word")
        << "EJ" << QString::fromUtf8("Nguyễn Văn") << 0 << QString::fromUtf8("Nguyễn, V{\\u a}n");
    // A word that begins with a modifier letter has it in one group with the next letter,
    // whose initial biber takes with it; one that is nothing else is followed by a zero-width
    // space, which biber takes with it instead.
    QTest::newRow("modifier letter first")
        << "EJ" << QString::fromUtf8("ʻOhana Keola||Kealoha ʻ") << 0
        << QString::fromUtf8("{\\relax{}ʻO}hana, Keola and Kealoha, {\\relax{}ʻ\u200b}");
    // "An" and "明" are given names written out, not initials, so bit 1 adds no period after them.
    QTest::newRow("one-letter family name")
        << "EJ" << QString::fromUtf8("Ư An||李 明") << 1
        << QString::fromUtf8("{\\relax{}Ư}, An and {\\relax{}李}, {\\relax{}明}");
    // Both parts begin with a capital, so there is no lower-case piece to protect and no braces
    // are expected.
    QTest::newRow("hyphenated family in capitals") << "EJ"
                                                   << "Smith-Jones A" << 0 << "Smith-Jones, A";
    // Here the lower-case piece belongs to the given name and needs braces only when that name
    // comes first; the next row has it after the comma, unbraced. Input with a comma gives the
    // same result as input without.
    QTest::newRow("hyphenated given names exchanged")
        << "EJ"
        << "Wu Yan-mei||Nishimoto Sei-ichi||Wu, Yan-mei" << 2
        << "Yan-{mei} Wu and Sei-{ichi} Nishimoto and Yan-{mei} Wu";
    QTest::newRow("hyphenated given names") << "EJ"
                                            << "Wu Yan-mei" << 0 << "Wu, Yan-mei";
    // The é is the second letter of its word, so it is written as a TeX group like the capital
    // that begins the name.
    QTest::newRow("accented family")
        << "EJ" << QString::fromUtf8("Ávila Pérez J") << 0 << "{\\'A}vila P{\\'e}rez, J";
    QTest::newRow("accented given name exchanged")
        << "EJ" << QString::fromUtf8("Dupont, Élodie") << 2 << "{\\'E}lodie Dupont";
    // Initials that spell "and" are no corporate name, and no word bibtex splits at.
    QTest::newRow("AND initials") << "EJ"
                                  << "Coloma-Valverde AND||Smith J" << 0
                                  << "Coloma-Valverde, {AND} and Smith, J";
    // With periods in between, "A.N.D." is no longer the word "and", so the braces of the row
    // before are not needed.
    QTest::newRow("AND initials punctuated")
        << "EJ"
        << "Coloma-Valverde AND" << 1 << "Coloma-Valverde, A.N.D.";
    QTest::newRow("AND initials exchanged")
        << "EJ"
        << "Coloma-Valverde AND" << 2 << "{AND} Coloma-Valverde";
    QTest::newRow("AND initials after a comma")
        << "EJ"
        << "Coloma-Valverde, AND" << 0 << "Coloma-Valverde,  {AND}";
    // A Japanese name split by the ideographic blank a Japanese input method types gets its
    // family comma, as one split by a plain blank does.
    // Letters beyond Latin go out each in its own group ("{\relax{}鈴}").
    const auto groups = [](const char* text) {
        // Builds the expected text for short words: ASCII passes unchanged and any other QChar
        // gets its own "\relax{}" group. It suits words of up to three characters from the first
        // plane only, since a fourth character is written differently and a surrogate pair would
        // be torn apart.
        QString out;
        for (QChar c : QString::fromUtf8(text))
            out += c.unicode() < 0x80 ? QString(c) : QStringLiteral("{\\relax{}") + c + u'}';
        return out;
    };
    QTest::newRow("local name, ideographic blank")
        << "KJ" << QString::fromUtf8("鈴木\u3000花子") << 0 << groups("鈴木, 花子");
    QTest::newRow("local name, plain blank")
        << "KJ" << QString::fromUtf8("山田 太郎") << 0 << groups("山田, 太郎");
    // The empty italic pair vanishes and the angle brackets around "sup" are written as text, so
    // no superscript begins. The two blanks have the same origin as in the row "comma".
    QTest::newRow("typed tag in a name")
        << "EJ"
        << "Lee<sup<i></i>>, B" << 0 << "Lee{\\textless}sup{\\textgreater},  B";
    // BibTeX splits at "and" in any case, so the capitals do not protect the name and the braces
    // are needed.
    QTest::newRow("AND in a body's name")
        << "EJ"
        << "RESEARCH AND DEVELOPMENT GROUP" << 0 << "{RESEARCH AND DEVELOPMENT GROUP}";
}

void TestBibTeXExport::names()
{
    QFETCH(QString, group);
    QFETCH(QString, authors);
    QFETCH(int, bits);
    QFETCH(QString, expected);
    tagDataItems record = bibRecord(group, authors);
    // The full read takes the quotes off a corporate author's name; item 1 keeps them.
    record.item[1] = authors;
    // From here on the quotes are found in item 1 alone, so the rows with a quoted body show that
    // the export looks there and not just at the list.
    record.authorList.remove(QLatin1Char('"'));
    QCOMPARE(field(entry(record, bits), QStringLiteral("author")), expected);
}

// The item column is the authors item as typed and the list column its split form. The two can
// disagree about how many persons there are, and the rows settle which reading wins.
void TestBibTeXExport::singleFamilyFirstAuthor_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("expected");
    // The list splits an item without ";" at its commas; one "Family, Given" is one person.
    QTest::newRow("family of two words") << "Van Brummelen, J."
                                         << "Van Brummelen||J."
                                         << "Van Brummelen,  J.";
    // The suffix is taken out of the family part and set between the commas, as in the suffix rows
    // of names_data().
    QTest::newRow("suffix in the family part") << "Stigall Jr, J. S."
                                               << "Stigall Jr||J. S."
                                               << "Stigall, Jr, J. S.";
    QTest::newRow("given name written out") << "Dupont, Marie"
                                            << "Dupont||Marie"
                                            << "Dupont,  Marie";
    // Two names each with its initials, and names parted by ";", stay apart.
    QTest::newRow("two names with initials") << "Smith J, Doe A"
                                             << "Smith J||Doe A"
                                             << "Smith, J and Doe, A";
    // The semicolon parts the persons, so the commas inside the names are free to part family and
    // given name.
    QTest::newRow("parted by semicolons") << "Van Brummelen, J.; Smith, A."
                                          << "Van Brummelen, J.||Smith, A."
                                          << "Van Brummelen,  J. and Smith,  A.";
    // A lone comma names nobody, and the author field stays empty.
    QTest::newRow("only a comma") << ","
                                  << ""
                                  << "";
    // Two commas are more than one "Family, Given" can explain, so the three words are taken as
    // three names of one word each.
    QTest::newRow("three parts") << "Smith, J, Doe"
                                 << "Smith||J||Doe"
                                 << "{Smith} and {J} and {Doe}";
}

// Unlike names(), the two author inputs differ here. "Van Brummelen||J." and "Smith J||Doe A" both
// have two list entries; the first is joined into one person and the second is not.
void TestBibTeXExport::singleFamilyFirstAuthor()
{
    QFETCH(QString, item);
    QFETCH(QString, list);
    QFETCH(QString, expected);
    tagDataItems record = bibRecord(QStringLiteral("EJ"), list);
    record.item[1] = item;
    QCOMPARE(field(entry(record, 0), QStringLiteral("author")), expected);
}

// The second letter of the group selects the entry type. A missing or unknown letter falls back to
// "@article", so even an empty group gives an entry. The order of the names in a list is the order
// of the lines, because entryTypes() compares the whole text.
void TestBibTeXExport::entryTypes_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("head");
    QTest::addColumn<QStringList>("fields");
    // An empty source names no journal: the article has no journal line.
    const QStringList article { "author", "title", "volume", "pages", "year" };
    QTest::newRow("EJ") << "EJ"
                        << "@article" << article;
    QTest::newRow("EB") << "EB"
                        << "@book" << QStringList { "author", "title", "publisher", "year" };
    QTest::newRow("EC") << "EC"
                        << "@inbook"
                        << QStringList { "author", "editor", "title", "booktitle", "publisher",
                               "pages", "year" };
    QTest::newRow("EP") << "EP"
                        << "@conference"
                        << QStringList { "author", "title", "organization", "location", "year" };
    // "A" and "3" change only the head of the entry; the field list is the one of an article.
    QTest::newRow("EA") << "EA"
                        << "@inproceedings" << article;
    QTest::newRow("E3") << "E3"
                        << "@misc" << article;
    QTest::newRow("one character") << "E"
                                   << "@article" << article;
    QTest::newRow("empty") << ""
                           << "@article" << article;
    QTest::newRow("unknown") << "EX"
                             << "@article" << article;
}

void TestBibTeXExport::entryTypes()
{
    QFETCH(QString, group);
    QFETCH(QString, head);
    QFETCH(QStringList, fields);
    // Without authors and year the key consists of a colon and the record number set by
    // bibRecord().
    QString expected = head + QStringLiteral("{:42,\n");
    // All the listed fields are expected although their values are empty. The exact comparison
    // also catches an extra line, a changed indent or a changed order.
    for (const QString& name : fields)
        expected += QStringLiteral("    ") + name + QStringLiteral(" = {},\n");
    // An empty line follows each entry. The host tests split an exported file at this ending.
    expected += QStringLiteral("}\n\n");
    QCOMPARE(entry(bibRecord(group), 0), expected);
}

// The item column says where the text is stored: 2 is the title, 18 the journal. Both go through
// the same escaping, but the protection of capitals applies to titles alone, so equal input can
// have different results.
void TestBibTeXExport::values_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QString>("expected");
    // Bit 4 decides about the final period: without it a period is taken away, with it a period is
    // kept or added, and it is not doubled.
    QTest::newRow("title period dropped") << 2 << "A study." << 0 << "A study";
    QTest::newRow("title period kept") << 2 << "A study." << 4 << "A study.";
    QTest::newRow("title period added") << 2 << "A study" << 4 << "A study.";
    QTest::newRow("multi-line title") << 2 << "Line one<br>line two" << 0 << "Line one line two";
    // The line break becomes a blank inside the bold group, so the words do not run together after
    // the closing brace.
    QTest::newRow("bold across a title break")
        << 2 << "<b>A: T<br></b>more" << 0 << "\\textbf{A: T }more";
    // Bit 4 is set, yet no period is added: the title ends in a closing tag and not in plain text.
    QTest::newRow("title ending in a tag")
        << 2 << "Effects on <i>E. coli</i>" << 4 << "Effects on \\textit{E. coli}";
    QTest::newRow("journal punctuated") << 18 << "J Biol Chem" << 8 << "J. Biol. Chem.";
    // A journal name of one word is not an abbreviation and gets no period.
    QTest::newRow("one-word journal") << 18 << "Science" << 8 << "Science";
    // Words that already have their period must not get a second one.
    QTest::newRow("journal with periods") << 18 << "J. Biol." << 8 << "J. Biol.";
    QTest::newRow("journal untouched") << 18 << "J Biol Chem" << 0 << "J Biol Chem";
    QTest::newRow("chemistry") << 18 << "H<sub>2</sub>O & CO<sup>2</sup>" << 0
                               << "H$_{2}$O \\& CO$^{2}$";
    // TeX stops at two superscripts on the same base. The empty group "{}" gives the second one a
    // base of its own.
    QTest::newRow("two superscripts in math")
        << 18 << "<sup><sup>a</sup><sup>b</sup></sup>" << 0 << "$^{^{a}{}^{b}}$";
    // An accented letter is text, so inside math it goes into "\mbox", which returns to text mode.
    QTest::newRow("letters beyond ASCII in math") << 18 << QStringLiteral("x<sub>\u00E9</sub>") << 0
                                                  << QStringLiteral("x$_{\\mbox{\u00E9}}$");
    QTest::newRow("line break") << 18 << "a<br>b" << 0 << "a\\par b";
    // The "{}" after the command ends its name; without it the "b" would be read as part of the
    // command.
    QTest::newRow("no tag") << 18 << "a<b" << 0 << "a\\textless{}b";
    // Under the OT1 font encoding a bare "<" or ">" prints as an inverted mark.
    QTest::newRow("less and greater") << 2 << "Aged <60 years after >= 3 doses" << 0
                                      << "Aged \\textless{}60 years after \\textgreater{}= 3 doses";
    QTest::newRow("tab") << 18 << "a\tb" << 0 << "a\tb";
    QTest::newRow("specials") << 18 << "$&#_%" << 0 << "\\$\\&\\#\\_\\%";
    QTest::newRow("backslash") << 18 << "C:\\dir" << 0 << "C:\\textbackslash{}dir";
    QTest::newRow("tilde and caret")
        << 18 << "~a^b" << 0 << "\\textasciitilde{}a\\textasciicircum{}b";
    QTest::newRow("lone open brace") << 18 << "a{b" << 0 << "a\\textbraceleft{}b";
    QTest::newRow("lone close brace") << 18 << "a}b" << 0 << "a\\textbraceright{}b";
    // A tag that is never closed is closed at the end of the value, so the entry keeps its braces
    // and "$" in pairs.
    QTest::newRow("unclosed sup") << 18 << "x<sup>2" << 0 << "x$^{2}$";
    // A closing tag that closes nothing is text, as the record editor shows it.
    QTest::newRow("stray close") << 18 << "x</i>y" << 0 << "x\\textless{}/i\\textgreater{}y";
    // TeX groups must nest and these tags do not. The bold is closed together with the italic and
    // opened again for the "c".
    QTest::newRow("crossed tags") << 18 << "<i>a<b>b</i>c</b>" << 0
                                  << "\\textit{a\\textbf{b}}\\textbf{c}";
    // The inner script is already in math, so it gets no "$" of its own.
    QTest::newRow("nested math") << 18 << "x<sup>a<sub>b</sub></sup>" << 0 << "x$^{a_{b}}$";
    // A paragraph break is not allowed within math, so the superscript is closed before "\par" and
    // opened again after it.
    QTest::newRow("break in math") << 18 << "x<sup>a<br>b</sup>" << 0 << "x$^{a}$\\par $^{b}$";
    // Effects are reopened after the break even when nothing follows them, which leaves an empty
    // "\textbf{}".
    QTest::newRow("break in bold")
        << 18 << "<b>A: T<br></b>" << 0 << "\\textbf{A: T}\\par \\textbf{}";
    QTest::newRow("stray italic across a break") << 18 << "<i>in vivo<br>and in vitro" << 0
                                                 << "\\textit{in vivo}\\par \\textit{and in vitro}";
    // "\textbf" returns to text mode, so the superscript inside it has to open math again,
    // although it all stands within a subscript.
    QTest::newRow("script inside bold inside script")
        << 18 << "<sub><b><sup>2</sup></b></sub>" << 0 << "$_{\\textbf{$^{2}$}}$";
    QTest::newRow("break in underlined math")
        << 18 << "<sup><u>a<br>b</u></sup>" << 0 << "$^{\\underline{a}}$\\par $^{\\underline{b}}$";
    QTest::newRow("math symbols of Latin-1 as text")
        << 18
        << QStringLiteral(
               "5 \u00B5g \u00B1 2 \u00D7 3 \u00F7 4 \u00AC 20 \u00B0C m\u00B2 m\u00B3 x\u00B9")
        << 0
        << "5 \\textmu{}g \\textpm{} 2 \\texttimes{} 3 \\textdiv{} 4 \\textlnot{} 20 "
           "\\textdegree{}C m\\texttwosuperior{} m\\textthreesuperior{} x\\textonesuperior{}";
    // The symbol's command is a text command, which is why it is wrapped in "\mbox" inside the
    // superscript.
    QTest::newRow("math symbol in math")
        << 18 << QStringLiteral("x<sup>\u00B2</sup>") << 0 << "x$^{\\mbox{\\texttwosuperior{}}}$";
    // Capitals after a word's first letter, and capitals standing alone, survive styles
    // that lower-case titles.
    QTest::newRow("title acronyms") << 2 << "Abc in HIV and COPD" << 0 << "Abc in {HIV} and {COPD}";
    // A word joined by a hyphen is braced as one, while brackets and punctuation stay outside the
    // braces. The last period falls to the title rule before the single "D" is braced.
    QTest::newRow("title mixed capitals")
        << 2 << "Role of mRNA, DNA-PK (PLoS) in T cells: vitamin D." << 0
        << "Role of {mRNA}, {DNA-PK} ({PLoS}) in {T} cells: vitamin {D}";
    // A first word is not exempt when it has further capitals, and a single "A" later in the title
    // is braced, whereas the next row leaves the "A" that opens the title alone.
    QTest::newRow("title first word")
        << 2 << "HIV in A population" << 0 << "{HIV} in {A} population";
    QTest::newRow("title first capital") << 2 << "A study of rats" << 0 << "A study of rats";
    // Stored titles are in sentence case: a later word with a capital is a proper noun.
    QTest::newRow("title proper nouns")
        << 2 << "Malaria in Ethiopia, Northern Cyprus and the French Antilles" << 0
        << "Malaria in {Ethiopia}, {Northern} {Cyprus} and the {French} {Antilles}";
    // The capital test has to know letters beyond ASCII. The letter itself goes out unchanged
    // here, while names turn it into a TeX group.
    QTest::newRow("title proper noun beyond ASCII")
        << 2 << QString::fromUtf8("Trends in Île-de-France") << 0
        << QString::fromUtf8("Trends in {Île-de-France}");
    // bibtex treats "{\" at the top level as a special character and still changes the case of the
    // letters in it. A second pair of braces prevents that for the word that begins with a
    // command; "R\&D" begins with a letter and needs just one.
    QTest::newRow("title capitals after a command") << 2 << QStringLiteral("Dose in \u00B5M & R&D")
                                                    << 0 << "Dose in {{\\textmu{}M}} \\& {R\\&D}";
    // "HIV" already stands inside the braces of "\textit", which protect it; "CD4" stands outside
    // and gets its own.
    QTest::newRow("title capitals in a tag")
        << 2 << "Effects of <i>HIV</i> on CD4<sup>+</sup> cells" << 0
        << "Effects of \\textit{HIV} on {CD4}$^{+}$ cells";
    // A typed tag is stored with an empty italic pair before its ">": it is text.
    QTest::newRow("typed tag in a title")
        << 2 << "The <b<i></i>> element" << 0 << "The \\textless{}b\\textgreater{} element";
    QTest::newRow("typed closing tag and line break in a title")
        << 2 << "a </b<i></i>> b <br<i></i>>" << 0
        << "a \\textless{}/b\\textgreater{} b \\textless{}br\\textgreater{}";
    QTest::newRow("typed tag in bold") << 2 << "<b>x <sup<i></i>></b> y" << 0
                                       << "\\textbf{x \\textless{}sup\\textgreater{}} y";
    // Tags are read as the record editor reads them: in any case.
    QTest::newRow("upper-case real tag in a title") << 2 << "The <B>x</B> effect" << 0
                                                    << "The \\textbf{x} effect";
    // Typed text is subject to the title rules like any other, so the single capital between the
    // angle brackets is braced.
    QTest::newRow("typed upper-case tag in a title")
        << 2 << "The <B<i></i>> upper" << 0 << "The \\textless{}{B}\\textgreater{} upper";
    QTest::newRow("closing tag that closes nothing") << 2 << "a </b> b" << 0
                                                     << "a \\textless{}/b\\textgreater{} b";
    // Styles change the case of titles, not of journals, so no braces are expected around "BMJ".
    QTest::newRow("journal acronym untouched") << 18 << "BMJ Open" << 0 << "BMJ Open";
    QTest::newRow("accents and Japanese") << 18 << QString::fromUtf8("Revue d'Écologie 日本") << 0
                                          << QString::fromUtf8("Revue d'Écologie 日本");
}

void TestBibTeXExport::values()
{
    QFETCH(int, item);
    QFETCH(QString, text);
    QFETCH(int, bits);
    QFETCH(QString, expected);
    tagDataItems record = bibRecord(QStringLiteral("EJ"));
    record.item[item] = text;
    const QString written = entry(record, bits);
    // Any item other than the title is looked up in the journal field, so a row for some further
    // item would need a change here.
    QCOMPARE(
        field(written, item == 2 ? QStringLiteral("title") : QStringLiteral("journal")), expected);
    // The balance is checked over the whole entry: one brace too many in a value would swallow the
    // fields after it or end the entry early.
    QVERIFY(bracesBalance(written));
}

void TestBibTeXExport::noteAndEnding()
{
    tagDataItems record = bibRecord(QStringLiteral("EJ"), QStringLiteral("Doe A"));
    record.item[6] = QStringLiteral("\\input{x} 100% & more");
    // Without bit 16 the word "note" may not occur anywhere in the entry, so the comment text
    // above must not contain it either.
    QVERIFY(!entry(record, 0).contains(QStringLiteral("note")));
    const QString written = entry(record, 16);
    QCOMPARE(field(written, QStringLiteral("note")),
        QStringLiteral(
            "\\textbackslash{}input\\textbraceleft{}x\\textbraceright{} 100\\% \\& more"));
    // The note has to be the last field, with just the closing brace and the empty line after it.
    QVERIFY(written.endsWith(QStringLiteral("note = {") + field(written, QStringLiteral("note"))
        + QStringLiteral("},\n}\n\n")));
    QVERIFY(bracesBalance(written));
}

// Besides the DOI, each row names one more field made from the same source, to show that taking
// the bracket out leaves the rest readable.
void TestBibTeXExport::doi_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("doi");
    QTest::addColumn<QString>("sourceField");
    QTest::addColumn<QString>("sourceValue");
    // The prefix "doi:" is not part of the value. The short last page takes its missing leading
    // digits from the first page: 123-6 becomes 123-126.
    QTest::newRow("doi:") << "EJ"
                          << "Nature 405:123-6 [doi:10.1000/xyz123]"
                          << "10.1000/xyz123"
                          << "pages"
                          << "123-126";
    // Of the address only the part after the resolver's host name is the DOI.
    QTest::newRow("resolver address") << "EJ"
                                      << "J Biol Chem 280(5):123-9 [https://doi.org/10.1074/jbc.M1]"
                                      << "10.1074/jbc.M1"
                                      << "journal"
                                      << "J Biol Chem";
    QTest::newRow("bare") << "EJ"
                          << "Gene 1:2-3 [10.1016/j.gene.2019.01.001]"
                          << "10.1016/j.gene.2019.01.001"
                          << "volume"
                          << "1";
    // The first bracket holds a title and no DOI, so the search has to go on to the next one.
    QTest::newRow("journal's own bracket first")
        << "EJ"
        << "[Nihon rinsho] Japanese journal of clinical medicine 70:1-9 [doi:10.1/x]"
        << "10.1/x"
        << "pages"
        << "1-9";
    // The first of several DOIs is written, and doi() checks that no "doi:" of the second remains
    // in the entry.
    QTest::newRow("several") << "EJ"
                             << "Cell 3:4-5 [doi:10.2/a doi:10.2/b]"
                             << "10.2/a"
                             << "journal"
                             << "Cell";
    QTest::newRow("book") << "EB"
                          << "Academic Press, London [doi:10.5/book]"
                          << "10.5/book"
                          << "publisher"
                          << "Academic Press, London";
    // Braces in a DOI are percent-encoded, "{" as %7B and "}" as %7D, instead of becoming TeX
    // commands, so the value still works as an identifier.
    QTest::newRow("braces") << "EJ"
                            << "Cell 3:4-5 [doi:10.3/a{b}]"
                            << "10.3/a%7Bb%7D"
                            << "journal"
                            << "Cell";
    QTest::newRow("list") << "EJ"
                          << "Cell 3:4-5 [doi:10.2/a; 10.2/b]"
                          << "10.2/a"
                          << "journal"
                          << "Cell";
    // The comma must end the first DOI even with no blank after it.
    QTest::newRow("list without blanks") << "EJ"
                                         << "Cell 3:4-5 [10.2/a,10.2/b]"
                                         << "10.2/a"
                                         << "journal"
                                         << "Cell";
    // "10.5" and more but no "/": a note, which stays in the source.
    QTest::newRow("number, no doi") << "EB"
                                    << "Academic Press [10.5 mg dose]" << QString() << "publisher"
                                    << "Academic Press [10.5 mg dose]";
    QTest::newRow("no doi") << "EJ"
                            << "Nature 405:123-6 [PMID 123]" << QString() << "journal"
                            << "Nature";
    // The DOI the user sees: effects are no part of it, the rest of the source keeps its.
    QTest::newRow("doi with effects") << "EJ"
                                      << "Nature 405:123-6 [doi:<i>10.1/x</i>y]"
                                      << "10.1/xy"
                                      << "pages"
                                      << "123-126";
    // Effects in the publisher are kept as commands, and the typed tag beside them as text, while
    // the effects inside the DOI are dropped.
    QTest::newRow("book with effects and a doi")
        << "EB"
        << "<i>Academic</i> <b<i></i>> Press [doi:10.5/<b>book</b>]"
        << "10.5/book"
        << "publisher"
        << "\\textit{Academic} \\textless{}b\\textgreater{} Press";
}

void TestBibTeXExport::doi()
{
    QFETCH(QString, group);
    QFETCH(QString, source);
    QFETCH(QString, doi);
    QFETCH(QString, sourceField);
    QFETCH(QString, sourceValue);
    // The items a full read derives from the source.
    tagDataItems record = bibRecord(group, QStringLiteral("Doe A"));
    record.item[3] = source;
    // The group's second letter goes into the derivation, so the groups in the rows need at least
    // two characters.
    for (int item : { 17, 18, 19, 20, 21, 22 })
        record.item[item] = getNameVolPage(source, item, group.at(1));
    const QString written = entry(record, 0);
    QCOMPARE(field(written, QStringLiteral("doi")), doi);
    // The comparison above cannot tell a missing field from an empty one, so the presence of the
    // line is checked separately.
    QCOMPARE(written.contains(QStringLiteral("    doi = {")), !doi.isNull());
    QCOMPARE(field(written, sourceField), sourceValue);
    // The DOI is in no other field.
    if (!doi.isNull()) {
        // Once in the whole entry, that is, in the doi field alone. The test for "doi:" does not
        // hit the field itself, which is written "doi = ".
        QCOMPARE(written.count(doi), 1);
        QVERIFY2(!written.contains(QStringLiteral("doi:")), qPrintable(written));
    }
    QVERIFY(bracesBalance(written));
}

// Journal and volume are set directly, without a source, so the rows show what the export does
// with the two items alone. A null journalField means that no journal line may appear.
void TestBibTeXExport::journalOnlyWhenNamed_data()
{
    QTest::addColumn<QString>("journal");
    QTest::addColumn<QString>("volume");
    QTest::addColumn<QString>("journalField");
    QTest::addColumn<QString>("volumeField");
    // The source parser reads "108(4):123-9" as journal "108", volume "(4)".
    QTest::newRow("volume and issue only") << "108"
                                           << "(4)" << QString() << "108";
    // The volume stays when no journal is named; only the journal line is left out.
    QTest::newRow("volume only") << ""
                                 << "108" << QString() << "108";
    QTest::newRow("named") << "J Biol Chem"
                           << "265"
                           << "J Biol Chem"
                           << "265";
    // A number at the end does not make a name a volume; the journal has to consist of more than a
    // number.
    QTest::newRow("named with a number") << "Acta 2"
                                         << "7"
                                         << "Acta 2"
                                         << "7";
}

void TestBibTeXExport::journalOnlyWhenNamed()
{
    QFETCH(QString, journal);
    QFETCH(QString, volume);
    QFETCH(QString, journalField);
    QFETCH(QString, volumeField);
    tagDataItems record = bibRecord(QStringLiteral("EJ"));
    record.item[18] = journal;
    record.item[19] = volume;
    const QString written = entry(record, 0);
    // Presence is tested apart from the value, since null and empty compare as equal.
    QCOMPARE(written.contains(QStringLiteral("    journal = {")), !journalField.isNull());
    QCOMPARE(field(written, QStringLiteral("journal")), journalField);
    QCOMPARE(field(written, QStringLiteral("volume")), volumeField);
}

// A null journal or number means that the entry has no such line; a null volume or pages is
// compared with an empty value. That difference follows the article fields in entryTypes_data(),
// which list volume and pages but neither journal nor number.
void TestBibTeXExport::volumeAndNumber_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("journal");
    QTest::addColumn<QString>("volume");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("pages");
    // The issue in brackets becomes the number, and 1234-40 is filled up to 1234-1240.
    QTest::newRow("pages") << "EJ"
                           << "J Biol Chem 265(3):1234-40"
                           << "J Biol Chem"
                           << "265"
                           << "3"
                           << "1234-1240";
    QTest::newRow("pages, no issue") << "EJ"
                                     << "Nature 405:123-6"
                                     << "Nature"
                                     << "405" << QString() << "123-126";
    // Without a colon a source is read from its end, as the derived items read it: a
    // volume and issue ("13(2)") are never taken for pages, nor pages for a volume.
    QTest::newRow("no pages") << "EJ"
                              << "PLoS ONE [10.1371/journal.pone.0191645] 13(2)"
                              << "PLoS ONE"
                              << "13"
                              << "2" << QString();
    // With neither colon nor bracket, the number at the end is the volume and is cut from the
    // journal name.
    QTest::newRow("no pages, no issue") << "EJ"
                                        << "Sci Rep 8"
                                        << "Sci Rep"
                                        << "8" << QString() << QString();
    // As the RIS reader writes a record with IS, SP, EP and DO but no VL.
    QTest::newRow("RIS, no volume")
        << "EJ"
        << "Colombia Internacional [10.7440/colombiaint107.2021.06] (107) 139-162"
        << "Colombia Internacional" << QString() << "107"
        << "139-162";
    QTest::newRow("RIS, pages only")
        << "EJ"
        << "Colombia Internacional [10.1/x] 139-162"
        << "Colombia Internacional" << QString() << QString() << "139-162";
    // As the MEDLINE reader writes a record with PG and no VI.
    QTest::newRow("MEDLINE, no volume") << "EJ"
                                        << "Rev Med [10.1/x] (4)139-62"
                                        << "Rev Med" << QString() << "4"
                                        << "139-162";
    // A range at the end is read as pages, not as a volume, and the short last page is filled up
    // as usual.
    QTest::newRow("MEDLINE, no volume, no identifier")
        << "EJ"
        << "Rev Med 139-62"
        << "Rev Med" << QString() << QString() << "139-162";
    QTest::newRow("no pages, no volume") << "EJ"
                                         << "Annual Report"
                                         << "Annual Report" << QString() << QString() << QString();
    // The name contains a colon itself, so the one before the pages has to be found from the end.
    // The "&" is escaped after the source has been split.
    QTest::newRow("colon in the journal name") << "EJ"
                                               << "H&HN: Hospitals & Health Networks 90:26-31"
                                               << "H\\&HN: Hospitals \\& Health Networks"
                                               << "90" << QString() << "26-31";
    // The page "e100" is not a plain number, and the bracket with the DOI stands behind it;
    // neither may disturb the split.
    QTest::newRow("colon in the journal name, issue") << "EJ"
                                                      << "Rev Med: Clin 12(4):e100 [doi:10.1/x]"
                                                      << "Rev Med: Clin"
                                                      << "12"
                                                      << "4"
                                                      << "e100";
    // Here the derived journal is "108" and the derived volume "(4)". The export has to move them
    // one place on, to volume and number, and leave the journal out.
    QTest::newRow("volume and issue only") << "EJ"
                                           << "108(4):123-9" << QString() << "108"
                                           << "4"
                                           << "123-129";
    // For this group the page in the source is not expected in the pages field, though volume and
    // issue are read as usual. Compare "4(2):5" under "EJ", which gives the page 5.
    QTest::newRow("letter") << "EL"
                            << "Lancet 390(2):12"
                            << "Lancet"
                            << "390"
                            << "2" << QString();
    // The source is read as the user sees it: a typed tag is text, a real tag an effect
    // that the derived items leave out, a line break a blank.
    QTest::newRow("typed <b> in the journal") << "EJ"
                                              << "J <b<i></i>> Chem 265(3):1234-40"
                                              << "J \\textless{}b\\textgreater{} Chem"
                                              << "265"
                                              << "3"
                                              << "1234-1240";
    QTest::newRow("typed </b> and <br>") << "EJ"
                                         << "Acta </b<i></i>> <br<i></i>> Med 12:3-9"
                                         << "Acta \\textless{}/b\\textgreater{} "
                                            "\\textless{}br\\textgreater{} Med"
                                         << "12" << QString() << "3-9";
    QTest::newRow("typed <sup>") << "EJ"
                                 << "X <sup<i></i>> Rev 4(2):5"
                                 << "X \\textless{}sup\\textgreater{} Rev"
                                 << "4"
                                 << "2"
                                 << "5";
    // A "<" that begins no tag must not swallow the text up to some later ">", or the volume would
    // be lost.
    QTest::newRow("less than") << "EJ"
                               << "a < b Rev 3:10-2"
                               << "a \\textless{} b Rev"
                               << "3" << QString() << "10-12";
    QTest::newRow("real italic journal") << "EJ"
                                         << "<i>J Biol</i> Chem 265:1-9"
                                         << "J Biol Chem"
                                         << "265" << QString() << "1-9";
    QTest::newRow("real line break before the volume") << "EJ"
                                                       << "J Chem<br>12:3-9"
                                                       << "J Chem"
                                                       << "12" << QString() << "3-9";
    // The typed tag splits the digits of the volume. It stays in the value as text and does not
    // end the volume early.
    QTest::newRow("typed tag in the volume and a colon in the name")
        << "EJ"
        << "H&HN: <b<i></i>> 9<b<i></i>>0:26-31"
        << "H\\&HN: \\textless{}b\\textgreater{}"
        << "9\\textless{}b\\textgreater{}0" << QString() << "26-31";
    // The characters before and after the typed tag take two QChars each, so a position counted in
    // characters instead of QChars would cut journal and volume in the wrong place.
    QTest::newRow("astral characters")
        << "EJ" << QString::fromUtf8("\xF0\x9D\x90\x80 J <sub<i></i>> \xF0\x9F\x98\x80 9:1-5")
        << QString::fromUtf8("\xF0\x9D\x90\x80 J \\textless{}sub\\textgreater{} \xF0\x9F\x98\x80")
        << "9" << QString() << "1-5";
    // The DOI stands between the name and the volume, so its bracket has to be cut from the
    // middle, effects included, without joining what is left.
    QTest::newRow("typed tag and a DOI with effects")
        << "EJ"
        << "Rev <b<i></i>> Med [doi:10.1/<i>x</i>] 12(4):e100"
        << "Rev \\textless{}b\\textgreater{} Med"
        << "12"
        << "4"
        << "e100";
    QTest::newRow("no colon, tags") << "EJ"
                                    << "<i>Rev</i> <b<i></i>> Med [10.1/x] (4) 139-62"
                                    << "Rev \\textless{}b\\textgreater{} Med" << QString() << "4"
                                    << "139-162";
}

// The export reads volume and issue from the source; the stored items stay as they are.
void TestBibTeXExport::volumeAndNumber()
{
    QFETCH(QString, group);
    QFETCH(QString, source);
    QFETCH(QString, journal);
    QFETCH(QString, volume);
    QFETCH(QString, number);
    QFETCH(QString, pages);
    tagDataItems record = bibRecord(group, QStringLiteral("Doe A"));
    record.item[3] = source;
    for (int item : { 17, 18, 19, 20, 21, 22 })
        record.item[item] = getNameVolPage(source, item, group.at(1));
    const tagDataItems stored = record;
    const QString written = entry(record, 0);
    QCOMPARE(field(written, QStringLiteral("journal")), journal);
    // The text is searched for the line itself, because a null and an empty journal would compare
    // as equal above; the number is treated the same way below.
    QCOMPARE(written.contains(QStringLiteral("    journal = {")), !journal.isNull());
    QCOMPARE(field(written, QStringLiteral("volume")), volume.isNull() ? QString("") : volume);
    QCOMPARE(field(written, QStringLiteral("number")), number);
    QCOMPARE(written.contains(QStringLiteral("    number = {")), !number.isNull());
    QCOMPARE(field(written, QStringLiteral("pages")), pages.isNull() ? QString("") : pages);
    // The number follows the volume.
    if (!number.isNull())
        QVERIFY2(written.contains(QStringLiteral("    volume = {") + volume
                     + QStringLiteral("},\n    number = {")),
            qPrintable(written));
    for (int item = 0; item < 23; ++item)
        QCOMPARE(record.item[item], stored.item[item]);
    QVERIFY(bracesBalance(written));
}

// Takes the plugin through the whole host route once: create a database, export it to a file, read
// the file back. The details of the values are tested above; here it matters that they survive the
// store and the UTF-8 file.
void TestBibTeXExport::throughHost()
{
    DataModel model;
    // An empty result from createFile() counts as failure, so the test stops before exporting from
    // a model without records.
    QVERIFY(!ModelFixture::createFile(model, folder.filePath(QStringLiteral("bib.ref")),
        QVector<bool>(8, false), 3, fillBibRecord)
                 .isEmpty());
    tagPlugin chosen;
    chosen.path = bibtexPath();
    const QString path = folder.filePath(QStringLiteral("out.bib"));
    QString name = path;
    {
        // The block ends the output object before the file is read back.
        ExchangeOutput output(&model, nullptr);
        // The return value is the number of records written.
        QCOMPARE(output.output(name, chosen, { 1, 2, 3 }, CodeUtf8), 3);
    }
    const QString written = QString::fromUtf8(TestSupport::readAll(path));
    QCOMPARE(written.count(QStringLiteral("\n}\n\n")), 3);
    // Balance is checked on the whole file, before the split below takes the closing brace away
    // from the entries.
    QVERIFY(bracesBalance(written));
    // A field line ends in "}," and so does not match; only the end of an entry does. Each piece
    // therefore lacks its last "}", which field() does not need.
    const QStringList entries = written.split(QStringLiteral("}\n\n"), Qt::SkipEmptyParts);
    QCOMPARE(entries.size(), 3);
    QVERIFY2(entries.at(0).startsWith(QStringLiteral("@article{:")), qPrintable(entries.at(0)));
    QCOMPARE(field(entries.at(0), QStringLiteral("title")),
        QString::fromUtf8("Étude des \\textbraceleft{}braces\\textbraceright{}, \"quotes\" \\& "
                          "50\\% naïve"));
    // A part of the name is enough: it shows that the accent reached the plugin from the store and
    // came back as TeX.
    QVERIFY2(
        field(entries.at(0), QStringLiteral("author")).contains(QStringLiteral("M{\\\"u}ller")),
        qPrintable(entries.at(0)));
    // The group is "KB": the second letter makes it a book, the first one marks the local
    // language.
    QVERIFY2(entries.at(1).startsWith(QStringLiteral("@book{:")), qPrintable(entries.at(1)));
    QCOMPARE(field(entries.at(1), QStringLiteral("title")), QString::fromUtf8("日本語の題名"));
    // The first three letters of a name's word beyond ASCII each in a group that bibtex
    // counts as one letter, the others as they are.
    QVERIFY2(field(entries.at(1), QStringLiteral("author"))
                 .contains(QString::fromUtf8("{\\relax{}山}{\\relax{}田}{\\relax{}太}{郎}")),
        qPrintable(entries.at(1)));
    QVERIFY2(entries.at(2).contains(QStringLiteral("\n    author = {},\n    title = {},\n")),
        qPrintable(entries.at(2)));
}

// The persons column is a count taken by personCount(), so these rows say how many names come out
// and not how each is written.
void TestBibTeXExport::namesApartAsStored_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("authors");
    QTest::addColumn<int>("persons");
    // A local-language record's one comma parts two names, as the store reads them.
    QTest::newRow("local, two with blanks")
        << "KJ" << QString::fromUtf8("田中 一郎, 渡辺 さくら") << 2;
    QTest::newRow("local, two without blanks")
        << "KJ" << QString::fromUtf8("山田太郎, 佐藤花子") << 2;
    QTest::newRow("local, three with commas")
        << "KJ" << QString::fromUtf8("田中 一郎, 渡辺 さくら, 鈴木 花子") << 3;
    // The ideographic comma parts names just as the plain one does.
    QTest::newRow("local, two with an ideographic comma")
        << "KJ" << QString::fromUtf8("田中 一郎、渡辺 さくら") << 2;
    QTest::newRow("local, three with ideographic commas")
        << "KB" << QString::fromUtf8("田中一郎、渡辺さくら、鈴木花子") << 3;
    QTest::newRow("local, one name") << "KJ" << QString::fromUtf8("田中 一郎") << 1;
    // A Latin record's "Family, Given" is one person.
    QTest::newRow("Latin, family and initials") << "EJ"
                                                << "Van Brummelen, J." << 1;
    // The same pattern of one comma between two words means two persons in the "KJ" rows above and
    // one person here; the group decides.
    QTest::newRow("Latin, family and given name") << "EJ"
                                                  << "Dupont, Marie" << 1;
    QTest::newRow("Latin, two names") << "EJ"
                                      << "Smith J, Doe A" << 2;
}

// Through the store, which splits the authors item for the record's language mark.
void TestBibTeXExport::namesApartAsStored()
{
    QFETCH(QString, group);
    QFETCH(QString, authors);
    QFETCH(int, persons);
    DataModel model;
    // The row's tag becomes a file name. Whatever is not a letter, period or hyphen turns into a
    // hyphen: "local, one name" gives "apart-local--one-name.ref". Digits would be replaced too,
    // so tags that differ in a digit alone would share a file.
    const QString name
        = QStringLiteral("apart-%1.ref")
              .arg(QTest::currentDataTag())
              .replace(QRegularExpression(QStringLiteral("[^A-Za-z.-]")), QStringLiteral("-"));
    // Only the authors item is filled in, not the list, so the split under test is the one the
    // store makes.
    QVERIFY(!ModelFixture::createFile(
        model, folder.filePath(name), QVector<bool>(8, false), 1, [&](int, tagDataItems& r) {
            r.item[1] = authors;
            r.item[2] = QStringLiteral("Title");
            r.item[4] = QStringLiteral("2020");
            r.item[8] = group;
        }).isEmpty());
    tagPlugin chosen;
    chosen.path = bibtexPath();
    QString path = folder.filePath(name + QStringLiteral(".bib"));
    ExchangeOutput output(&model, nullptr);
    QCOMPARE(output.output(path, chosen, { 1 }, CodeUtf8), 1);
    const QString author
        = field(QString::fromUtf8(TestSupport::readAll(path)), QStringLiteral("author"));
    // Balance comes first, because personCount() ignores separators inside braces and an open
    // brace would hide names.
    QVERIFY2(bracesBalance(author), qPrintable(author));
    QVERIFY2(personCount(author) == persons, qPrintable(author));
}

// C0 (but tab and line ends), DEL and C1 stop biber and pdflatex: they go out as blanks,
// and the host hears which records were changed.
void TestBibTeXExport::controlCharactersBlanked()
{
    DataModel model;
    QVERIFY(!ModelFixture::createFile(model, folder.filePath(QStringLiteral("controls.ref")),
        QVector<bool>(8, false), 3, [](int k, tagDataItems& r) {
            // All records start from the same plain values; records 1 and 3 are then overwritten,
            // and record 2 stays as the one that must not be reported.
            r.item[1] = QStringLiteral("Doe A");
            r.item[2] = QStringLiteral("Plain title");
            r.item[3] = QStringLiteral("J Clean 1:2-3");
            r.item[4] = QStringLiteral("2020");
            r.item[8] = QStringLiteral("EJ");
            if (k != 2) {
                r.item[1] = QStringLiteral("Doe\x01 A, Ro\x7F B");
                // A hexadecimal escape in C++ takes in all the hex digits that follow, so the
                // character after each one must not be 0-9 or a-f. Here a "t", a blank or a comma
                // follows.
                r.item[2] = QString::fromUtf8("Ti\x0Btle\x01 with\x0E and\x1F,\x7F "
                                              "and\u0085 C1\u009F");
                r.item[3] = QStringLiteral("J\x0B Chem\x01 1:2-3");
                r.item[6] = QStringLiteral("note\x1F");
            }
        }).isEmpty());
    // On the host route the options come from the settings and not from entry(). 16 turns the note
    // on so that item 6 is written too; the value goes back to 0 after the export for the tests
    // that follow.
    Settings().write(QStringLiteral("export/plugin"), QStringLiteral("libbibtex"), 16);
    tagPlugin chosen;
    chosen.path = bibtexPath();
    QString path = folder.filePath(QStringLiteral("controls.bib"));
    ExchangeOutput output(&model, nullptr);
    QCOMPARE(output.output(path, chosen, { 1, 2, 3 }, CodeUtf8), 3);
    Settings().write(QStringLiteral("export/plugin"), QStringLiteral("libbibtex"), 0);
    const QString written = QString::fromUtf8(TestSupport::readAll(path));
    for (const QChar c : written) {
        const ushort u = c.unicode();
        // Accepted are line feed, tab, 0x20 to 0x7E and everything above 0x9F. That shuts out DEL
        // and C1, and a carriage return as well.
        QVERIFY2(u == '\n' || u == '\t' || (u >= 0x20 && u < 0x7F) || u > 0x9F,
            qPrintable(QStringLiteral("U+%1 in %2").arg(u, 4, 16, QLatin1Char('0')).arg(written)));
    }
    const QStringList entries = written.split(QStringLiteral("}\n\n"), Qt::SkipEmptyParts);
    QCOMPARE(entries.size(), 3);
    QCOMPARE(personCount(field(entries.at(0), QStringLiteral("author"))), 2);
    // "Ti\x0Btle" becomes "Ti tle": a control character between letters leaves a blank and does
    // not join them.
    QVERIFY2(field(entries.at(0), QStringLiteral("title")).startsWith(QStringLiteral("Ti tle ")),
        qPrintable(entries.at(0)));
    // The blank that replaces the last character is not trimmed.
    QVERIFY2(field(entries.at(0), QStringLiteral("note")) == QStringLiteral("note "),
        qPrintable(entries.at(0)));
    // The clean record is told of no change.
    const auto changed = output.changedRecords();
    // All kinds of control characters share one message. A record with several of them is listed
    // once, so the numbers are 1 and 3.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().second, (QVector<short> { 1, 3 }));
    QVERIFY(changed.first().first.contains(QStringLiteral("control characters")));
}

// Line and paragraph separators and halves of surrogate pairs stop pdflatex: blanks; a
// whole pair stays.
void TestBibTeXExport::breaksAndHalfPairsBlanked()
{
    tagDataItems record = bibRecord(QStringLiteral("EJ"), QStringLiteral("Doe A"));
    // Item 1 and the list agree, so the name plays no part in this test.
    record.item[1] = record.authorList;
    // Text stands between the high and the low half, because side by side they would form a valid
    // pair. The whole pair at the end must survive.
    record.item[2] = QStringLiteral("aa\u2028bb\u2029cc ") + QChar(0xD800) + QStringLiteral(" Dd ")
        + QChar(0xDC00) + QString::fromUtf8(" Ee 𝔄");
    record.item[4] = QStringLiteral("2020");
    const QString title = field(entry(record, 0), QStringLiteral("title"));
    QVERIFY2(!title.contains(QChar(QChar::LineSeparator))
            && !title.contains(QChar(QChar::ParagraphSeparator)) && title.isValidUtf16(),
        qPrintable(title));
    // Each separator gives exactly one blank, and the character made of two halves is still there.
    QVERIFY2(title.contains(QStringLiteral("aa bb cc")) && title.contains(QString::fromUtf8("𝔄")),
        qPrintable(title));
}

void TestBibTeXExport::noncharactersBlanked_data()
{
    QTest::addColumn<uint>("code");
    // The values come from the two sets Unicode defines: the block U+FDD0 to U+FDEF, with both
    // ends and one inside, and the last two code points of a plane, here of planes 0, 1, 8 and 16.
    for (const uint code :
        { 0xFDD0u, 0xFDE5u, 0xFDEFu, 0xFFFEu, 0xFFFFu, 0x1FFFEu, 0x1FFFFu, 0x8FFFEu, 0x10FFFFu })
        QTest::addRow("U+%04X", code) << code;
}

// Noncharacters are no text: biber refuses a file that holds one, and every record with
// it. They go out as one blank each, and the records that held them are named.
void TestBibTeXExport::noncharactersBlanked()
{
    QFETCH(uint, code);
    const char32_t character = char32_t(code);
    // Above U+FFFF the string holds two QChars. The title is still expected to have one blank, so
    // the pair must be replaced as a whole.
    const QString odd = QString::fromUcs4(&character, 1);
    DataModel model;
    const QString name = QStringLiteral("odd%1").arg(code, 0, 16);
    QVERIFY(!ModelFixture::createFile(model, folder.filePath(name + QStringLiteral(".ref")),
        QVector<bool>(8, false), 2, [&odd](int k, tagDataItems& r) {
            r.item[1] = QStringLiteral("Doe A");
            r.item[2] = k == 1 ? QStringLiteral("Odd") + odd + QStringLiteral("title")
                               : QStringLiteral("Plain title");
            r.item[3] = QStringLiteral("J Clean 1:2-3");
            r.item[4] = QStringLiteral("2020");
            // Record 1 holds the character in its comment as well, twice in a row; it is still
            // expected once in the list of changed records.
            r.item[6] = k == 1 ? odd + odd : QString();
            r.item[8] = QStringLiteral("EJ");
        }).isEmpty());
    tagPlugin chosen;
    chosen.path = bibtexPath();
    QString path = folder.filePath(name + QStringLiteral(".bib"));
    ExchangeOutput output(&model, nullptr);
    QCOMPARE(output.output(path, chosen, { 1, 2 }, CodeUtf8), 2);
    const QString written = QString::fromUtf8(TestSupport::readAll(path));
    QVERIFY(written.isValidUtf16());
    QVERIFY2(!written.contains(odd), qPrintable(written));
    const QStringList entries = written.split(QStringLiteral("}\n\n"), Qt::SkipEmptyParts);
    QCOMPARE(entries.size(), 2);
    // Exactly one blank stands for the character, for the codes of one QChar and those of two
    // alike.
    QCOMPARE(field(entries.at(0), QStringLiteral("title")), QStringLiteral("Odd title"));
    const auto changed = output.changedRecords();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().second, (QVector<short> { 1 }));
    QVERIFY2(changed.first().first.contains(QStringLiteral("noncharacters")),
        qPrintable(changed.first().first));
}

void TestBibTeXExport::formatCharactersLeftOut_data()
{
    QTest::addColumn<uint>("code");
    QTest::addColumn<bool>("blank"); // written as a blank, else left out
    // All codes lie below 0x10000, which the test depends on because it builds the string from a
    // single QChar.
    for (const uint code :
        { 0x200Bu, 0x200Cu, 0x200Du, 0x200Eu, 0x200Fu, 0x202Au, 0x202Bu, 0x202Cu, 0x202Du, 0x202Eu,
            0x2060u, 0x2066u, 0x2067u, 0x2068u, 0x2069u, 0xFEFFu, 0x061Cu, 0x2061u })
        QTest::addRow("U+%04X", code) << code << false;
    // The replacement character stands for text that was lost, so it leaves a blank where the
    // invisible ones leave nothing.
    QTest::newRow("U+FFFD") << 0xFFFDu << true;
}

// Invisible format characters and U+FFFD stop pdflatex: the first are left out, the second
// goes out as a blank, and the records that held them are named.
void TestBibTeXExport::formatCharactersLeftOut()
{
    QFETCH(uint, code);
    QFETCH(bool, blank);
    // Not fromUcs4, which reads a first U+FEFF as a byte-order mark.
    const QString odd { QChar(char16_t(code)) };
    DataModel model;
    const QString name = QStringLiteral("format%1").arg(code, 0, 16);
    QVERIFY(!ModelFixture::createFile(model, folder.filePath(name + QStringLiteral(".ref")),
        QVector<bool>(8, false), 2, [&odd](int k, tagDataItems& r) {
            // A blank follows the character within the name, so both treatments must lead to the
            // same author, "Doe, A".
            r.item[1] = k == 1 ? QStringLiteral("Doe") + odd + QStringLiteral(" A")
                               : QStringLiteral("Roe B");
            r.item[2] = k == 1 ? QStringLiteral("Odd") + odd + QStringLiteral("title")
                               : QStringLiteral("Plain title");
            r.item[3] = QStringLiteral("J Clean 1:2-3");
            r.item[4] = QStringLiteral("2020");
            r.item[8] = QStringLiteral("EJ");
        }).isEmpty());
    tagPlugin chosen;
    chosen.path = bibtexPath();
    QString path = folder.filePath(name + QStringLiteral(".bib"));
    ExchangeOutput output(&model, nullptr);
    QCOMPARE(output.output(path, chosen, { 1, 2 }, CodeUtf8), 2);
    const QString written = QString::fromUtf8(TestSupport::readAll(path));
    // The export can write a U+200B of its own after a name that is just a modifier letter (see
    // names_data()). No such name occurs here, so any find comes from the record.
    QVERIFY2(!written.contains(odd), qPrintable(written));
    const QStringList entries = written.split(QStringLiteral("}\n\n"), Qt::SkipEmptyParts);
    QCOMPARE(entries.size(), 2);
    QCOMPARE(field(entries.at(0), QStringLiteral("title")),
        blank ? QStringLiteral("Odd title") : QStringLiteral("Oddtitle"));
    // For U+FFFD the name has two blanks in a row at this point, and they may not show in the
    // result.
    QCOMPARE(field(entries.at(0), QStringLiteral("author")), QStringLiteral("Doe, A"));
    const auto changed = output.changedRecords();
    QCOMPARE(changed.size(), 1);
    // Record 2 holds none of the characters and must not be listed.
    QCOMPARE(changed.first().second, (QVector<short> { 1 }));
    QVERIFY2(changed.first().first.contains(
                 blank ? QStringLiteral("U+FFFD") : QStringLiteral("format characters")),
        qPrintable(changed.first().first));
    model.closeDatabase();
}

// Four kinds of character are tried in six places, 24 rows in all. The named column says whether
// the export has to report a change; keywords and memo are not part of an article entry, so they
// are expected to go unreported.
void TestBibTeXExport::namesOnlyWhatItWrites_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QString>("odd");
    QTest::addColumn<bool>("named");
    const QList<QPair<const char*, QString>> odds { { "U+200B", QString(QChar(0x200B)) },
        { "U+FFFD", QString(QChar(0xFFFD)) }, { "control", QString(QChar(0x01)) },
        { "lone half", QString(QChar(0xD800)) } };
    for (const auto& [name, odd] : odds) {
        // The comment occurs in two rows that differ only in bit 16, which shows that the report
        // depends on the option and not on the item alone.
        QTest::addRow("%s in the comment, no note", name) << 6 << 0 << odd << false;
        QTest::addRow("%s in the comment as note", name) << 6 << 16 << odd << true;
        QTest::addRow("%s in the keywords", name) << 5 << 0 << odd << false;
        QTest::addRow("%s in the memo", name) << 10 << 0 << odd << false;
        QTest::addRow("%s in the title", name) << 2 << 0 << odd << true;
        QTest::addRow("%s in the source", name) << 3 << 0 << odd << true;
    }
}

// A record is named only where what was written for it changed: an item the entry leaves
// out (the comment without "Export comment as note") changes nothing in the file.
void TestBibTeXExport::namesOnlyWhatItWrites()
{
    QFETCH(int, item);
    QFETCH(int, bits);
    QFETCH(QString, odd);
    QFETCH(bool, named);
    tagDataItems record = bibRecord(QStringLiteral("EJ"), QStringLiteral("Doe A"));
    record.item[1] = record.authorList;
    record.item[2] = QStringLiteral("A title");
    record.item[3] = QStringLiteral("J Clean 1:2-3");
    record.item[4] = QStringLiteral("2020");
    // The odd text replaces whatever the item held before, so in the source rows the volume and
    // pages are gone too.
    record.item[item] = QStringLiteral("Before") + odd + QStringLiteral("After");
    const QString written = entry(record, bits);
    // Holds in every row: either the character was replaced or its item was not written.
    QVERIFY2(!written.contains(odd), qPrintable(written));
    // The plugin reports through a property on its root object. The object is shared between rows,
    // so a report left over from the row before would fail the rows that expect none.
    const QString note = qobject_cast<QObject*>(loader.instance())
                             ->property(ExportChangedProperty)
                             .toString();
    // The two values must differ: a record that is to be named needs a text, one that is not needs
    // an empty property.
    QVERIFY2(note.isEmpty() != named, qPrintable(note));
}

// The class with Q_OBJECT is defined in a source file and not in a header, so the moc output has
// to be included after the class.
VORN_TEST_MAIN(TestBibTeXExport)
#include "tst_bibtexexport.moc"
