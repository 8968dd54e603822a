/*
 * Checks how the format dialogs load, default and store their records without opening a dialog.
 * The list, citation and number formats are each reached through static functions that return a
 * pointer to a record kept in memory, so a change through that pointer is seen by later calls
 * until the record is reset or read again. An empty file name stands for the program's settings
 * file, any other for a format file. Because the records outlive a single test, init() empties the
 * settings folder and resets them before each one.
 */
#include "authorformatdialog.h"
#include "editauthorformatdialog.h"
#include "listformatdialog.h"
#include "messages.h"
#include "numberformatdialog.h"
#include "settings.h"

#include <QTemporaryDir>
#include <QtTest>
#include "testsupport.h"

class tst_FormatRecords : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void listDefaults();
    void listPadding();
    void listReadAndWrite();
    void listCategories();
    void listCancelRereads();
    void listStoredKeys();
    void sampleFormats();
    void checkFormat_data();
    void checkFormat();
    void splitFormat_data();
    void splitFormat();
    void authorDefaults();
    void authorFormatFile();
    void authorWriteBeforeLoad();
    void authorDefaultSetting();
    void numberFormat();

private:
    void writeIni(const QString& path, const QByteArray& text) const;
    QString iniText() const;

    QTemporaryDir home;
    QString settingsFolder;
};

void tst_FormatRecords::initTestCase()
{
    QVERIFY(home.isValid());
    settingsFolder = home.filePath(QStringLiteral(".vorn"));
    // Points the settings at the temporary folder before any test reads or writes them, so the
    // user's own settings stay untouched.
    Settings::setInitialDir(settingsFolder, home.filePath(QStringLiteral("vorndata")));
}

// QtTest calls this before each test function and each data row. Both halves are needed: a record
// still loaded would hide the empty folder, and an old settings file would fill a fresh record.
void tst_FormatRecords::init()
{
    QDir(settingsFolder).removeRecursively();
    QVERIFY(QDir().mkpath(settingsFolder));
    ListFormatDialog::resetFormats();
    AuthorFormatDialog::resetFormat();
    NumberFormatDialog::resetFormat();
}

// A QVERIFY that fails here marks the test as failed but leaves just this helper; the calling test
// goes on.
void tst_FormatRecords::writeIni(const QString& path, const QByteArray& text) const
{
    QVERIFY(TestSupport::writeAll(path, text));
}

// Reads the settings file as raw text, so a test can see which keys are really stored, and how,
// without going through Settings.
QString tst_FormatRecords::iniText() const
{
    return QString::fromUtf8(TestSupport::readAll(Settings::programFilePath()));
}

void tst_FormatRecords::listDefaults()
{
    const tagListFormat* f = ListFormatDialog::listFormat();
    // The first call loads the record. The settings file has no list format yet, so the values
    // below are the defaults for absent keys.
    QVERIFY(f->loaded);
    QCOMPARE(f->listTitle, QStringLiteral("References"));
    QCOMPARE(f->numberFormat, 2);
    QCOMPARE(f->startNumber, 1);
    QCOMPARE(f->formatCommand, ListFormatDialog::defaultCommands(false));
    QCOMPARE(f->jFormatCommand, ListFormatDialog::defaultCommands(true));
    QCOMPARE(f->formatCommand.size(), 11);
    QCOMPARE(f->formatCommand.at(0), QStringLiteral("A: T. S,Y<br>"));
    QCOMPARE(f->formatCommand.at(2),
        QStringLiteral("A. T. {In:} E, {editors.} B. S; Y. {p.} P<br>"));
    // The bytes EF BC 8C are the fullwidth comma U+FF0C; it stands behind E where the other
    // command has a comma and a blank.
    QCOMPARE(f->jFormatCommand.at(2),
        QString::fromUtf8("A. T. {In:} E{\xEF\xBC\x8C}{editors.} B. S; Y. {p.} P<br>"));
    QVERIFY(f->alphabetical);
    QCOMPARE(f->etal, QStringLiteral("et al"));
    QCOMPARE(f->jetal, QStringLiteral("et al"));
    QCOMPARE(f->separator, QStringLiteral(","));
    QCOMPARE(f->jseparator, QStringLiteral(","));
    QCOMPARE(f->columnWidht, 70);
    QCOMPARE(f->indentWidth, 4);
    // These numbers are all expected to be 0, so one sum covers the six of them.
    QCOMPARE(f->maxAuthor + f->leadingNumber + f->auSeparator + f->auPunctuation
            + f->howToExchangeNames + f->soPunctuation,
        0);
    QVERIFY(!(f->addCommaBefore || f->authorUpper || f->abbreviateAuthor || f->addSpaces
        || f->familyOnly || f->exchangeNames || f->noSpaceInName || f->pageAbbreviate
        || f->useStartPageOnly || f->titleUpper || f->sourceUpper || f->listUpper || f->lineFeed
        || f->idOutput));
    // Reading stores nothing.
    QVERIFY(!iniText().contains(QStringLiteral("listFormat")));
    // A record filled by setDefaultFormat() has to agree with one loaded from empty settings, or a
    // reset in the dialog would differ from a first start.
    tagListFormat defaults;
    ListFormatDialog::setDefaultFormat(&defaults);
    QCOMPARE(defaults.formatCommand, f->formatCommand);
    QCOMPARE(defaults.columnWidht, 70);
}

void tst_FormatRecords::listPadding()
{
    {
        // The block ends this Settings object before the record is read from the file.
        Settings s;
        s.send("listFormat", "standard", "formatCommand", QStringList { "A", "B", "C" });
        QStringList twelve;
        for (int i = 0; i < 12; ++i)
            twelve << QStringLiteral("T%1").arg(i);
        s.send("listFormat", "standard", "jFormatCommand", twelve);
    }
    const tagListFormat* f = ListFormatDialog::listFormat();
    // Three stored commands are filled up with empty strings to ten, not with default commands.
    // The list of twelve below is longer than that and is kept whole.
    QCOMPARE(f->formatCommand, QStringList({ "A", "B", "C", "", "", "", "", "", "", "" }));
    QCOMPARE(f->jFormatCommand.size(), 12);
    QCOMPARE(f->jFormatCommand.at(11), QStringLiteral("T11"));
}

void tst_FormatRecords::listReadAndWrite()
{
    // Writing before any read writes nothing.
    ListFormatDialog::setCategory(QStringLiteral("listFormat"));
    // init() has just reset the record, so there is nothing loaded to write. The citation and
    // number formats act differently, see authorWriteBeforeLoad().
    ListFormatDialog::writeSettings(QString(), QString());
    QVERIFY(!iniText().contains(QStringLiteral("listFormat")));

    tagListFormat* f = ListFormatDialog::listFormat();
    // The %1 here and the braces below test that such text is stored and read back unchanged.
    f->listTitle = QStringLiteral("Literature %1");
    f->formatCommand[1] = QStringLiteral("A, {50%1} T");
    f->columnWidht = 33;
    ListFormatDialog::writeSettings(QString(), QString());
    QVERIFY(iniText().contains(QStringLiteral("columnWidht=33")));

    // A loaded record is not read again from the settings file...
    f->columnWidht = 44;
    ListFormatDialog::readSettings(QString(), QString());
    QCOMPARE(f->columnWidht, 44);
    // ...but a format file always replaces it, absent keys giving defaults.
    const QString fmt = home.filePath(QStringLiteral("mine.fmt"));
    // In an INI file a backslash separates the subgroup from the key, so this is listTitle in the
    // group listFormat/standard.
    writeIni(fmt, "[listFormat]\nstandard\\listTitle=Mine\n");
    ListFormatDialog::readSettings(fmt, QString());
    QCOMPARE(f->listTitle, QStringLiteral("Mine"));
    QCOMPARE(f->columnWidht, 70);
    QCOMPARE(f->formatCommand.at(1), QStringLiteral("A: T. S,Y<br>"));

    // The settings file round-trips what was written.
    ListFormatDialog::resetFormats();
    f = ListFormatDialog::listFormat();
    QCOMPARE(f->listTitle, QStringLiteral("Literature %1"));
    QCOMPARE(f->formatCommand.at(1), QStringLiteral("A, {50%1} T"));
    QCOMPARE(f->formatCommand.size(), 11);
    QCOMPARE(f->columnWidht, 33);

    // A missing format file reads as an empty one and is not created.
    const QString missing = home.filePath(QStringLiteral("none.fmt"));
    ListFormatDialog::readSettings(missing, QString());
    QCOMPARE(f->listTitle, QStringLiteral("References"));
    QVERIFY(!QFile::exists(missing));
}

void tst_FormatRecords::listCategories()
{
    {
        Settings s;
        s.send("printFormat", "standard", "listTitle", "Printed");
        s.send("outputFormat", "standard", "listTitle", "Exported");
    }
    // The export record and the list record are separate: the first takes its title from
    // outputFormat, the second finds none stored and keeps the default.
    tagListFormat* out = ListFormatDialog::outputFormat();
    QCOMPARE(out->listTitle, QStringLiteral("Exported"));
    QCOMPARE(ListFormatDialog::listFormat()->listTitle, QStringLiteral("References"));
    // "printFormat" makes the export record active, its keys beginning with printFormat.
    ListFormatDialog::setCategory(QStringLiteral("printFormat"));
    // The export record is already loaded, so an empty file name would leave it as it is. Naming
    // the settings file forces the reading, now from the printFormat keys.
    ListFormatDialog::readSettings(Settings::programFilePath(), QString());
    QCOMPARE(out->listTitle, QStringLiteral("Printed"));
    out->listTitle = QStringLiteral("Printed again");
    // The write follows the active category, so the printFormat keys change while outputFormat
    // keeps "Exported".
    ListFormatDialog::writeSettings(QString(), QString());
    Settings s;
    QCOMPARE(s.receive("printFormat", "standard", "listTitle").toString(),
        QStringLiteral("Printed again"));
    QCOMPARE(s.receive("outputFormat", "standard", "listTitle").toString(),
        QStringLiteral("Exported"));
}

void tst_FormatRecords::listCancelRereads()
{
    tagListFormat* f = ListFormatDialog::outputFormat();
    f->listTitle = QStringLiteral("Edited");
    // After clearReady() the next use loads the record again. The edited title was not written, so
    // the default comes back.
    ListFormatDialog::clearReady();
    QCOMPARE(ListFormatDialog::outputFormat()->listTitle, QStringLiteral("References"));
}

void tst_FormatRecords::listStoredKeys()
{
    ListFormatDialog::listFormat();
    ListFormatDialog::writeSettings(QString(), QString());
    Settings s;
    QStringList keys = s.allKeys().filter(QRegularExpression(QStringLiteral("^listFormat/")));
    keys.sort();
    // A field left out of writing, or a new one, changes this count. The lines below check exact
    // spelling, since a renamed key would leave the values in existing settings files unread.
    QCOMPARE(keys.size(), 32);
    QVERIFY(keys.contains(QStringLiteral("listFormat/option/columnWidht")));
    QVERIFY(keys.contains(QStringLiteral("listFormat/exception/alphabetical")));
    QVERIFY(keys.contains(QStringLiteral("listFormat/author2/noSpaceInName")));
    QVERIFY(keys.contains(QStringLiteral("listFormat/option/authorUpper")));
}

void tst_FormatRecords::sampleFormats()
{
    const QStringList defaults { "(A, Y)", "(A)", "[A, Y]", "[A]", "(A, [Y])" };
    QCOMPARE(EditAuthorFormatDialog::readSettings(false), defaults);
    QCOMPARE(EditAuthorFormatDialog::readSettings(true), defaults);
    {
        Settings s;
        // The keys count from 1 and the list from 0, so format3 is the entry at index 2.
        s.write("sampleFormat/citeFormat", "format3", "(F {et} Y)");
    }
    QCOMPARE(EditAuthorFormatDialog::readSettings(false).at(2), QStringLiteral("(F {et} Y)"));
    // Passing true returns the defaults in spite of the stored format3. writeSettings() then
    // stores the list last read, which puts [A, Y] back into the file.
    EditAuthorFormatDialog::readSettings(true);
    EditAuthorFormatDialog::writeSettings();
    QVERIFY(iniText().contains(QStringLiteral("format3=\"[A, Y]\"")));
    QCOMPARE(EditAuthorFormatDialog::errorString(0), QString());
    // The code is a sum of bits: 13 is 1 + 4 + 8, not enclosed, no author names and unbalanced,
    // and the text lists one message for each.
    QCOMPARE(EditAuthorFormatDialog::errorString(13),
        QStringLiteral("Not enclosed in parentheses or brackets; Author names not included; "
                       "Parentheses not balanced; "));
}

// The results are the sums that errorString() explains: 1 not enclosed, 2 too short, 4 no author,
// 8 unbalanced and 16 a markup tag. 0 means the format is accepted.
void tst_FormatRecords::checkFormat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("result");
    QTest::newRow("default") << "(A, Y)" << 0;
    QTest::newRow("not enclosed") << "A, Y" << 1;
    // A format without enough content gives 2 alone, although this one is not enclosed either and
    // the empty one names no author.
    QTest::newRow("one letter") << "A" << 2;
    QTest::newRow("empty brackets") << "()" << 2;
    QTest::newRow("empty") << "" << 2;
    QTest::newRow("no author") << "(Y)" << 4;
    // Braces hold literal text, so an A inside them is not the author command.
    QTest::newRow("author in braces") << "({A} Y)" << 4;
    QTest::newRow("open brace") << "(A {Y)" << 8;
    // Two findings add up: 1 for the missing enclosure and 8 for the open brace.
    QTest::newRow("open brace, not enclosed") << "A {Y" << 9;
    QTest::newRow("italic") << "(<i>A</i>, Y)" << 16;
    QTest::newRow("capital line break") << "(A<BR>Y)" << 16;
    QTest::newRow("lower case") << "(a, y)" << 0;
    QTest::newRow("full authors") << "(W)" << 0;
    // A parenthesis closed by a bracket counts as no enclosure, not as unbalanced.
    QTest::newRow("mixed enclosure") << "(A, Y]" << 1;
    QTest::newRow("blanks around") << "  (A, Y)  " << 0;
}

void tst_FormatRecords::checkFormat()
{
    QFETCH(QString, format);
    QFETCH(int, result);
    QCOMPARE(EditAuthorFormatDialog::checkFormatCommands(format), result);
}

// A format is split into the command between the outer pair and a pattern in which %1 marks where
// the finished text goes.
void tst_FormatRecords::splitFormat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("enclosure");
    QTest::newRow("parentheses") << "(A, Y)" << "A, Y" << "(%1)";
    QTest::newRow("brackets") << "[A]" << "A" << "[%1]";
    // Just the outer pair is taken off; the brackets around Y stay in the command.
    QTest::newRow("inner brackets") << "(A, [Y])" << "A, [Y]" << "(%1)";
    QTest::newRow("bare") << "A, Y" << "A, Y" << "%1";
    QTest::newRow("inner blanks") << "( A, Y )" << "A, Y" << "(%1)";
    // Nothing between the parentheses gives the author command A, while blanks alone in the next
    // row are trimmed to an empty command.
    QTest::newRow("nothing inside") << "()" << "A" << "(%1)";
    QTest::newRow("blanks inside") << "(  )" << "" << "(%1)";
    // An opening and closing sign that do not match are left in the command, and the pattern adds
    // nothing around it.
    QTest::newRow("mixed") << "(A]" << "(A]" << "%1";
    QTest::newRow("empty") << "" << "" << "%1";
}

void tst_FormatRecords::splitFormat()
{
    QFETCH(QString, format);
    QFETCH(QString, command);
    QFETCH(QString, enclosure);
    QCOMPARE(AuthorFormatDialog::splitFormat(format), QStringList({ command, enclosure }));
}

void tst_FormatRecords::authorDefaults()
{
    const tagAuthorFormat* f = AuthorFormatDialog::format(QString());
    QCOMPARE(f->formatNumber, 0);
    QCOMPARE(f->citeCommand, QStringLiteral("A, Y"));
    QCOMPARE(f->citeEnclosure, QStringLiteral("(%1)"));
    QCOMPARE(f->maxAuthor, 2);
    QCOMPARE(f->leadingNumber, 1);
    // Both strings are compared at once: "et al" twice in a row gives "et alet al".
    QCOMPARE(f->etal + f->jetal, QStringLiteral("et alet al"));
    QCOMPARE(f->separator + f->jSeparator, QStringLiteral(",,"));
    QCOMPARE(f->auSeparator, 1);
    QCOMPARE(f->auPunctuation, 1);
    QCOMPARE(f->howToExchangeNames, 1);
    QVERIFY(!f->exchangeNames && !f->upperCase && !f->noSpaceInName);

    // These are the five default sample formats after splitting, in the order of formatNumber 0 to
    // 4.
    const QStringList commands { "A, Y", "A", "A, Y", "A", "A, [Y]" };
    const QStringList enclosures { "(%1)", "(%1)", "[%1]", "[%1]", "(%1)" };
    for (int n = 0; n < 5; ++n) {
        // Without the reset, format() would return the loaded record and not look at the new
        // number.
        AuthorFormatDialog::resetFormat();
        {
            Settings s;
            s.write("authorFormat/citation", "formatNumber", n);
        }
        const tagAuthorFormat* g = AuthorFormatDialog::format(QString());
        QCOMPARE(g->citeCommand, commands.at(n));
        QCOMPARE(g->citeEnclosure, enclosures.at(n));
    }
    // Numbers outside 0 to 4 are read as 0, and the write below then stores that 0 over the bad
    // value.
    for (int bad : { 7, -1 }) {
        AuthorFormatDialog::resetFormat();
        {
            Settings s;
            s.write("authorFormat/citation", "formatNumber", bad);
        }
        QCOMPARE(AuthorFormatDialog::format(QString())->formatNumber, 0);
        QCOMPARE(AuthorFormatDialog::format(QString())->citeCommand, QStringLiteral("A, Y"));
        AuthorFormatDialog::writeSettings(QString());
        QVERIFY(iniText().contains(QStringLiteral("formatNumber=0")));
    }
}

void tst_FormatRecords::authorFormatFile()
{
    const QString fmt = home.filePath(QStringLiteral("cite.fmt"));
    writeIni(fmt, "[authorFormat]\ncitation\\maxAuthor=5\n");
    tagAuthorFormat* f = AuthorFormatDialog::format(QString());
    // Both changes exist in memory alone; they show which of the two calls below really reads the
    // file.
    f->maxAuthor = 9;
    f->etal = QStringLiteral("and others");
    // format() of a loaded record does not read the file; readSettings does.
    QCOMPARE(AuthorFormatDialog::format(fmt)->maxAuthor, 9);
    AuthorFormatDialog::readSettings(fmt);
    // The file holds maxAuthor alone. The other fields do not keep their changed values but go
    // back to the defaults, so etal is "et al" again.
    QCOMPARE(f->maxAuthor, 5);
    QCOMPARE(f->etal, QStringLiteral("et al"));
    QCOMPARE(f->leadingNumber, 1);
    // The command still comes from the sample formats of the settings file.
    QCOMPARE(f->citeCommand, QStringLiteral("A, Y"));
}

void tst_FormatRecords::authorWriteBeforeLoad()
{
    {
        Settings s;
        s.write("authorFormat/citation", "maxAuthor", 6);
        s.write("authorFormat/option", "upperCase", true);
        s.write("numberFormat", "startNumber", 40);
    }
    // Never loaded: the stored formats are loaded first instead of zeros written over them.
    const QString fmt = home.filePath(QStringLiteral("saved.fmt"));
    // The record goes to the format file and the number format to the settings file; neither was
    // loaded in this test before.
    AuthorFormatDialog::writeSettings(fmt);
    NumberFormatDialog::writeSettings(QString());
    Settings saved(fmt);
    QCOMPARE(saved.read("authorFormat/citation", "maxAuthor").toInt(), 6);
    QCOMPARE(saved.read("authorFormat/option", "upperCase").toBool(), true);
    QCOMPARE(saved.read("authorFormat/citation", "etal").toString(), QStringLiteral("et al"));
    Settings s;
    QCOMPARE(s.read("numberFormat", "startNumber").toInt(), 40);
    // superScript was not stored before, so its default is written along with the startNumber of
    // 40 that was there.
    QCOMPARE(s.read("numberFormat", "superScript").toBool(), true);
    QCOMPARE(s.read("authorFormat/citation", "maxAuthor").toInt(), 6);
}

void tst_FormatRecords::authorDefaultSetting()
{
    tagAuthorFormat* f = AuthorFormatDialog::format(QString());
    f->noSpaceInName = true;
    f->maxAuthor = 8;
    f->formatNumber = 3;
    // Sets maxAuthor and formatNumber back but leaves noSpaceInName as it was, and changes the
    // record in memory without storing it.
    AuthorFormatDialog::setDefaultFormat();
    QVERIFY(f->noSpaceInName);
    QCOMPARE(f->maxAuthor, 2);
    QCOMPARE(f->formatNumber, 0);
    QCOMPARE(f->citeEnclosure, QStringLiteral("(%1)"));
    QVERIFY(!iniText().contains(QStringLiteral("authorFormat")));
    // Cancel: the next use reads the stored record again.
    AuthorFormatDialog::clearReady();
    QVERIFY(!AuthorFormatDialog::format(QString())->noSpaceInName);
}

void tst_FormatRecords::numberFormat()
{
    tagNumberFormat* f = NumberFormatDialog::format(QString());
    QCOMPARE(f->formatNumber, 2);
    QCOMPARE(f->formatString, QString());
    QCOMPARE(f->startNumber, 1);
    QVERIFY(f->setSerialNumber && f->superScript);
    QVERIFY(!iniText().contains(QStringLiteral("numberFormat")));

    const QString fmt = home.filePath(QStringLiteral("number.fmt"));
    // The number format keeps its keys directly in its group, with no subgroup as in the other
    // two.
    writeIni(fmt, "[numberFormat]\nformatNumber=3\n");
    f->startNumber = 77;
    f->superScript = false;
    // The file names formatNumber alone, so the 77 and the false set above give way to the
    // defaults 1 and true.
    NumberFormatDialog::readSettings(fmt);
    QCOMPARE(f->formatNumber, 3);
    QCOMPARE(f->startNumber, 1);
    QVERIFY(f->superScript);

    f->formatString = QStringLiteral("kept");
    NumberFormatDialog::writeSettings(fmt);
    Settings saved(fmt);
    QStringList keys = saved.allKeys();
    keys.sort();
    // All five fields are written, including those at their default, so the file describes the
    // format completely.
    QCOMPARE(keys,
        QStringList({ "numberFormat/formatNumber", "numberFormat/formatString",
            "numberFormat/setSerialNumber", "numberFormat/startNumber",
            "numberFormat/superScript" }));
    QCOMPARE(saved.read("numberFormat", "formatString").toString(), QStringLiteral("kept"));

    NumberFormatDialog::setDefaultFormat();
    QCOMPARE(f->formatNumber, 2);
    QVERIFY(f->formatString.isEmpty());
    // The next call reads the settings file, which holds no number format; the 3 in number.fmt
    // plays no part.
    NumberFormatDialog::clearReady();
    QCOMPARE(NumberFormatDialog::format(QString())->formatNumber, 2);
}

VORN_TEST_MAIN(tst_FormatRecords)
#include "tst_formatrecords.moc"
