/*
 * Runs the writer of reference lists and citations on a small file of 12 records and compares what
 * comes out, as text or as bytes depending on the encoding. initTestCase() creates that file
 * first, and the tests share its model. A typical test takes a default format, changes some
 * fields, builds a writer for one encoding and calls startList() before asking for a piece, such
 * as a page string, or for a whole entry. entryRules() makes a separate file for each row, since
 * its titles come from the table. Citations start with startCitation() instead.
 */
#include "../recordui/modelfixture.h"
#include "authorformat.h"
#include "characters.h"
#include "datamodel.h"
#include "listformatdialog.h"
#include "names.h"
#include "textoutput.h"

#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>
#include "testsupport.h"

namespace {

// Turns a compiled template into one comparable line. Elements appear as kind:value, except
// literal characters, which are quoted, so a title element reads 1:15 and a typed colon ':'.
QString elements(const QList<tagFormatTemplate>& list)
{
    QStringList texts;
    for (const tagFormatTemplate& e : list) {
        // For kind 8 the value is a character code: 58 prints as ':'.
        if (e.kind == 8)
            texts << QStringLiteral("'") + QChar(e.value) + QStringLiteral("'");
        else
            texts << QStringLiteral("%1:%2").arg(e.kind).arg(e.value);
    }
    return texts.join(QLatin1Char(' '));
}

// Writes each run as tag|text, joined by " / ". A list without runs gives an empty string, which
// the row "empty" of splitString_data() relies on.
QString runTexts(const QVector<tagTextTable>& runs)
{
    QStringList texts;
    for (const tagTextTable& r : runs)
        texts << QStringLiteral("%1|%2").arg(r.tag).arg(r.text);
    return texts.join(QStringLiteral(" / "));
}

// Returns a fresh copy, so a test can change fields without touching the others. Keep the copy
// alive as long as the writer it is handed to: numberStrings() shows that the writer goes on
// reading it after startList().
tagListFormat defaultFormatInTextoutput()
{
    tagListFormat f;
    ListFormatDialog::setDefaultFormat(&f);
    return f;
}

// Record k of the fixture file.
void fillRecordInTextoutput(int k, tagDataItems& r)
{
    // Records count from 1. The texts of records 1 to 3 appear word for word in expected strings
    // further down, so a change here means a change there.
    switch (k) {
    case 1:
        r.item[1] = QStringLiteral("Smith J, Brown A");
        r.item[2] = QStringLiteral("A title");
        r.item[3] = QStringLiteral("J Biol Chem 265(3):1234-40");
        r.item[4] = QStringLiteral("2001");
        r.item[8] = QStringLiteral("EJ");
        break;
    case 2:
        // Text chosen to break careless handling: "%2B" and "%1" would be altered by percent
        // decoding or by QString::arg(), "<y" only looks like markup, and <i> is a real effect.
        r.item[1] = QStringLiteral("A%2B Lee");
        r.item[2] = QStringLiteral("50%1 of x<y & z <i>in vivo</i>");
        r.item[3] = QStringLiteral("Nature 1:5");
        r.item[4] = QStringLiteral("1999");
        r.item[8] = QStringLiteral("EJ");
        break;
    case 3:
        // "KJ" puts the record in the local-language group, which uses the jFormatCommand
        // templates. The authors are separated by a Japanese comma, which plainEntries() expects
        // to see come out as ", ".
        r.item[1] = QString::fromUtf8("山田 太郎、鈴木 花子");
        r.item[2] = QString::fromUtf8("日本語の題");
        r.item[3] = QString::fromUtf8("医学雑誌 12:34-56");
        r.item[4] = QStringLiteral("2010");
        r.item[8] = QStringLiteral("KJ");
        break;
    // Records 4 to 12 only need to differ from one another. Both places in "Journal %1:%1" take
    // the same number, so record 4 gets "Journal 4:4".
    default:
        r.item[1] = QStringLiteral("Author%1 K").arg(k);
        r.item[2] = QStringLiteral("Title %1").arg(k);
        r.item[3] = QStringLiteral("Journal %1:%1").arg(k);
        r.item[4] = QStringLiteral("2000");
        r.item[8] = QStringLiteral("EJ");
        break;
    }
}

} // namespace

class tst_TextOutput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void compile_data();
    void compile();
    void templateFallbacks();
    void startNumberAndPatterns();
    void splitString_data();
    void splitString();
    void pages_data();
    void pages();
    void journals_data();
    void journals();
    void sources();
    void authorsAndEditors();
    void numberStrings();
    void plainEntries();
    void htmlEntries();
    void duplicatesAndExceptions();
    void entryRules_data();
    void entryRules();
    void headersAndFooters();
    void userTextUnchanged();
    void japaneseTwins();
    void citations();
    void citeNumbers();

private:
    // Holds the settings and every record file the tests create; QTemporaryDir removes the folder
    // when it is destroyed.
    QTemporaryDir folder;
    // Created in initTestCase() as a child of the test object, so no test deletes it.
    DataModel* model = nullptr;
};

// QtTest calls this before the other slots and runs none of them if a check here fails, so they
// can use the model without testing the pointer.
void tst_TextOutput::initTestCase()
{
    QVERIFY(folder.isValid());
    ModelFixture::setUpProgram();
    QVERIFY(ModelFixture::useSettingsIn(folder));
    setFieldSeparators(QStringList());
    model = new DataModel(this);
    const QString name = ModelFixture::createFile(*model,
        folder.filePath(QStringLiteral("refs.ref")), QVector<bool>(8, false), 12, fillRecordInTextoutput);
    // An empty name is taken to mean that the file could not be created.
    QVERIFY(!name.isEmpty());
}

void tst_TextOutput::compile_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("expected");
    // In order: authors, colon, blank, title, period, blank, source, comma, year, line break. The
    // letters A, T, S and Y are fields, the rest literals.
    const QString standard = "1:13 ':' ' ' 1:15 '.' ' ' 1:3 ',' 1:4 16:0";
    QTest::newRow("standard") << "A: T. S,Y<br>" << standard;
    QTest::newRow("lower case") << "a: t. s,y<BR>" << standard;
    // Inside braces letters stand for themselves, so "In:" is no list of fields. The E outside is
    // a field again.
    QTest::newRow("literal") << "{In:} E" << "'I' 'n' ':' ' ' 1:14";
    // Kind 16 carries the tag number: 2 opens bold and 6 closes italic, the same numbers
    // splitString() reports.
    QTest::newRow("bold either case") << "<B><b></i>" << "16:2 16:2 16:6";
    // Unknown markup disappears whole; its letters become neither fields nor literals.
    QTest::newRow("unknown markup") << "<bold>A" << "1:13";
    // Without a closing ">" everything after "<" is dropped, so the b never appears.
    QTest::newRow("unclosed markup") << "A<b" << "1:13";
    // A backslash makes the T a literal, not the title. \t is a tab, and \n gives the same element
    // as <br>.
    QTest::newRow("escapes") << "\\T\\q\\t\\n" << "'T' 'q' '\t' 16:0";
    QTest::newRow("trailing backslash") << "A\\" << "1:13";
    // A missing closing brace lets the literal text run to the end of the command.
    QTest::newRow("unclosed brace") << "{abc" << "'a' 'b' 'c'";
    QTest::newRow("empty braces") << "{}Y" << "1:4";
    // Characters that have no meaning as a command become literals and raise no error.
    QTest::newRow("outside the language") << "$7x" << "'$' '7' 'x'";
    QTest::newRow("numbers and doi") << "%#@" << "2:0 4:0 1:22";
}

// The second call passes another command for the same list and expects no change; a caller who
// wants a new template must empty the list first.
void tst_TextOutput::compile()
{
    QFETCH(QString, command);
    QFETCH(QString, expected);
    tagListFormat f = defaultFormatInTextoutput();
    TextOutput out(model, CodeUtf8, nullptr);
    out.startList(&f, 0, 12);
    QList<tagFormatTemplate> list;
    out.setEachTemplate(&list, command);
    QCOMPARE(elements(list), expected);
    // A list that holds elements is not compiled again.
    out.setEachTemplate(&list, QStringLiteral("Y"));
    QCOMPARE(elements(list), expected);
}

// Groups 0 to 9 use formatCommand and 10 to 19 use jFormatCommand. A group without a command falls
// back to the first of its own range, 0 or 10, and not across ranges.
void tst_TextOutput::templateFallbacks()
{
    tagListFormat f = defaultFormatInTextoutput();
    f.formatCommand[5].clear();
    f.formatCommand[9] = QStringLiteral("T");
    for (QString& c : f.jFormatCommand)
        c.clear();
    TextOutput out(model, CodeUtf8, nullptr);
    out.startList(&f, 0, 12);
    QCOMPARE(out.templateType(5), 0);
    QCOMPARE(out.templateType(9), 9);
    QCOMPARE(out.templateType(2), 2);
    QCOMPARE(out.templateType(4), 0);
    QCOMPARE(elements(*out.ftemplate(9)), QStringLiteral("1:15"));
    // With every local command cleared even group 10 has nothing to fall back on: it still answers
    // 10, and its template is empty.
    for (int g = 10; g < 20; ++g)
        QCOMPARE(out.templateType(g), 10);
    QVERIFY(out.ftemplate(10)->isEmpty());
    // The pointers are compared, so a group number out of range gets the very template of group 0
    // and not a copy.
    QCOMPARE(out.ftemplate(99), out.ftemplate(0));

    // A local-language group without a command of its own takes the local standard one.
    tagListFormat g = defaultFormatInTextoutput();
    // Index 3 of jFormatCommand is group 13, so clearing it sends 13 to 10, while 12 keeps its own
    // command.
    g.jFormatCommand[0] = QStringLiteral("A");
    g.jFormatCommand[3].clear();
    TextOutput local(model, CodeUtf8, nullptr);
    local.startList(&g, 0, 12);
    QCOMPARE(local.templateType(13), 10);
    QCOMPARE(local.templateType(12), 12);
    // Local records with an empty standard command write only their number.
    TextOutput empty(model, CodeUtf8, nullptr);
    // Record 3 is the local one, and the local commands of f are all empty. What is left is the
    // number, a blank and the line end.
    empty.startList(&f, 0, 12);
    QCOMPARE(empty.list(3, 0, 1, TextOutput::PlainText, 0, QString()).toByteArray(),
        QByteArray("1. \n"));
}

// startList() stores a start number other than 0 in the caller's format, and it outlives the
// writer. Passing 0 keeps what is there, so the second block still finds 5.
void tst_TextOutput::startNumberAndPatterns()
{
    tagListFormat f = defaultFormatInTextoutput();
    {
        TextOutput out(model, CodeUtf8, nullptr);
        out.startList(&f, 5, 12);
    }
    QCOMPARE(f.startNumber, 5);
    {
        TextOutput out(model, CodeUtf8, nullptr);
        out.startList(&f, 0, 12);
    }
    QCOMPARE(f.startNumber, 5);

    // Matched by position with the patterns below. Style 0 and the values outside the known
    // styles, 12 and -1, give an empty pattern, which means no number.
    const QList<int> styles { 0, 12, -1, 1, 2, 7, 8, 9 };
    const QStringList patterns { "", "", "", "%1", "%1.", "%1]", "(%1)", "[%1]" };
    for (int i = 0; i < styles.size(); ++i) {
        f.numberFormat = styles.at(i);
        TextOutput out(model, CodeUtf8, nullptr);
        out.startList(&f, 0, 12);
        QCOMPARE(out.numberPattern(), patterns.at(i));
    }
}

void tst_TextOutput::splitString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("runs");
    // Opening italic is tag 1 and closing it 6; for bold the pair is 2 and 7. Text has -1.
    QTest::newRow("italic") << "a<i>b</i>c" << "-1|a / 1|<i> / -1|b / 6|</i> / -1|c";
    // Read as the record editor reads item text: a tag in any case is an effect, a typed
    // tag and a closing tag that closes nothing are text, an effect left open ends with it.
    QTest::newRow("capital markup is an effect")
        << "a<I>b</I>c" << "-1|a / 1|<i> / -1|b / 6|</i> / -1|c";
    // The empty pair <i></i> splits what would otherwise be a bold tag. It leaves no run behind,
    // and "<B>" joins its neighbours in a single text run.
    QTest::newRow("typed tag") << "The <B<i></i>> x" << "-1|The <B> x";
    QTest::newRow("closing tag that closes nothing") << "a</b>c" << "-1|a</b>c";
    // The missing </b> is supplied, so the runs leave no effect open.
    QTest::newRow("open effect") << "<b>x" << "2|<b> / -1|x / 7|</b>";
    QTest::newRow("other markup") << "x<y>z" << "-1|x<y>z";
    // A tab gets a run of its own, but keeps the text tag -1.
    QTest::newRow("tab") << "a\tb" << "-1|a / -1|\t / -1|b";
    QTest::newRow("leading tab") << "\tb" << "-1|\t / -1|b";
    QTest::newRow("trailing <") << "a<" << "-1|a<";
    // A line break is tag 0 and has no closing partner.
    QTest::newRow("line break") << "<br>x" << "0|<br> / -1|x";
    QTest::newRow("empty") << "" << "";
}

void tst_TextOutput::splitString()
{
    QFETCH(QString, text);
    QFETCH(QString, runs);
    tagListFormat f = defaultFormatInTextoutput();
    TextOutput out(model, CodeUtf8, nullptr);
    out.startList(&f, 0, 12);
    QCOMPARE(runTexts(out.splitString(text)), runs);
}

void tst_TextOutput::pages_data()
{
    QTest::addColumn<bool>("abbreviate");
    QTest::addColumn<bool>("startOnly");
    QTest::addColumn<QString>("pages");
    QTest::addColumn<QString>("expected");
    // The digits both pages share at the front are dropped from the last one: 123 and 129 share
    // "12", leaving 9.
    QTest::newRow("123-129") << true << false << "123-129" << "123-9";
    QTest::newRow("123-145") << true << false << "123-145" << "123-45";
    // The page numbers differ in length, so nothing is cut.
    QTest::newRow("99-101") << true << false << "99-101" << "99-101";
    QTest::newRow("99-101, start only") << true << true << "99-101" << "99";
    // With both options on, a range that can be shortened stays a range. The row above, 99-101,
    // cannot be shortened and gives only its start page.
    QTest::newRow("both options") << true << true << "123-129" << "123-9";
    // Equal pages collapse to one, as no digit would be left after the hyphen.
    QTest::newRow("same page") << true << false << "123-123" << "123";
    QTest::newRow("start only") << false << true << "e123-e130" << "e123";
    // Nothing stands before the hyphen, so the start page is empty.
    QTest::newRow("lone hyphen") << false << true << "-" << "";
    QTest::newRow("neither") << false << false << "123-129" << "123-129";
}

void tst_TextOutput::pages()
{
    QFETCH(bool, abbreviate);
    QFETCH(bool, startOnly);
    QFETCH(QString, pages);
    QFETCH(QString, expected);
    tagListFormat f = defaultFormatInTextoutput();
    f.pageAbbreviate = abbreviate;
    f.useStartPageOnly = startOnly;
    TextOutput out(model, CodeUtf8, nullptr);
    out.startList(&f, 0, 12);
    QCOMPARE(out.setPageString(pages), expected);
}

void tst_TextOutput::journals_data()
{
    QTest::addColumn<int>("punctuation");
    QTest::addColumn<bool>("upper");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // Each word ends up with one period and one blank: the double blank shrinks, and the period
    // already on "Chem." is not doubled.
    QTest::newRow("add") << 1 << false << "J  Biol Chem." << "J. Biol. Chem.";
    QTest::newRow("remove") << 2 << false << "J. Biol. Chem." << "J Biol Chem";
    // With 0 the name is left exactly as typed, double blank included.
    QTest::newRow("as written") << 0 << false << "J  Biol" << "J  Biol";
    QTest::newRow("upper") << 0 << true << "J Mol Biol"
                           << "J MOL BIOL";
    QTest::newRow("add, upper") << 1 << true << "J Biol" << "J. BIOL.";
    QTest::newRow("upper, tags kept") << 0 << true << "<i>J Mol Biol</i> H<sub>2</sub>"
                                      << "<i>J MOL BIOL</i> H<sub>2</sub>";
    // The last period goes after the closing tag, while the one after "J" stays inside the bold.
    QTest::newRow("add, upper, tags kept") << 1 << true << "<b>J Biol</b>" << "<b>J. BIOL</b>.";
    // A value other than 0, 1 or 2 adds and removes no periods here, but blanks are trimmed at
    // both ends and reduced to one in between.
    QTest::newRow("other value") << 5 << false << " J  Biol " << "J Biol";
}

void tst_TextOutput::journals()
{
    QFETCH(int, punctuation);
    QFETCH(bool, upper);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    tagListFormat f = defaultFormatInTextoutput();
    f.soPunctuation = punctuation;
    f.sourceUpper = upper;
    TextOutput out(model, CodeUtf8, nullptr);
    out.startList(&f, 0, 12);
    QCOMPARE(out.setJournalString(name), expected);
}

// The second argument of setSourceString() is the template group: 0 for a journal, 10 for its
// local twin, 3 for one of the others.
void tst_TextOutput::sources()
{
    tagListFormat f = defaultFormatInTextoutput();
    f.soPunctuation = 1;
    f.pageAbbreviate = true;
    TextOutput out(model, CodeUtf8, nullptr);
    out.startList(&f, 0, 12);
    tagDataItems r;
    r.item[3] = QStringLiteral("J Biol Chem 265(3):1234-1240");
    r.item[8] = QStringLiteral("EJ");
    // With these two options the name gets its periods, the issue "(3)" is left out and 1234-1240
    // becomes 1234-40. The default format used for the upper case checks below keeps the issue.
    QCOMPARE(out.setSourceString(&r, 0), QStringLiteral("J. Biol. Chem. 265:1234-40"));
    // A local-language journal record is treated as a journal.
    r.item[8] = QStringLiteral("KJ");
    QCOMPARE(out.setSourceString(&r, 10), QStringLiteral("J. Biol. Chem. 265:1234-40"));
    // Other groups: the part before the pages separator.
    r.item[3] = QStringLiteral("Publisher, Tokyo (pp) 12-20");
    r.item[8] = QStringLiteral("EB");
    QCOMPARE(out.setSourceString(&r, 3), QStringLiteral("Publisher, Tokyo"));

    tagListFormat g = defaultFormatInTextoutput();
    g.sourceUpper = true;
    TextOutput upper(model, CodeUtf8, nullptr);
    upper.startList(&g, 0, 12);
    r.item[3] = QStringLiteral("J Biol Chem 265(3):1234-40");
    r.item[8] = QStringLiteral("EJ");
    QCOMPARE(upper.setSourceString(&r, 0), QStringLiteral("J BIOL CHEM 265(3):1234-40"));
    // The character tags stay tags.
    r.item[3] = QStringLiteral("<i>J Biol Chem</i> 265(3):1234-40");
    QCOMPARE(upper.setSourceString(&r, 0), QStringLiteral("<i>J BIOL CHEM</i> 265(3):1234-40"));
    // The full entry must show the same result as the source string alone: upper case text between
    // lower case tags.
    QCOMPARE(upper.setHtmlString(&r, 1).contains(QStringLiteral("<i>J BIOL CHEM</i>")), true);
}

void tst_TextOutput::authorsAndEditors()
{
    tagListFormat f = defaultFormatInTextoutput();
    // The literal bars show where each field ends. Item 1 is split at "(Ed)" into authors A and
    // editors E, item 2 at "(In)" into title T and book title B.
    f.formatCommand[0] = QStringLiteral("A{|}E{|}T{|}B");
    TextOutput out(model, CodeUtf8, nullptr);
    out.startList(&f, 0, 12);
    tagDataItems r;
    r.item[1] = QStringLiteral("Smith J, Brown A (Ed) Lee K");
    r.item[2] = QStringLiteral("Chapter (In) Book");
    r.item[8] = QStringLiteral("EJ");
    QCOMPARE(out.setHtmlString(&r, 1), QStringLiteral("Smith J, Brown A|Lee K|Chapter|Book"));
}

// The arguments are the record's number, its position in the list from 0 and the width in digits.
// Position 9 with start number 1 prints 10; position 0 at width 2 gets one blank in front.
void tst_TextOutput::numberStrings()
{
    tagListFormat f = defaultFormatInTextoutput();
    TextOutput out(model, CodeUtf8, nullptr);
    out.startList(&f, 0, 12);
    QCOMPARE(out.setNumberString(1, 0, 2), QStringLiteral(" 1."));
    QCOMPARE(out.setNumberString(1, 9, 2), QStringLiteral("10."));
    QCOMPARE(out.setNumberString(1, 0, 0), QStringLiteral("1."));

    // Set after startList(), yet the next call already shows the record number: the writer reads
    // the caller's format and holds no copy of it.
    f.idOutput = true;
    QCOMPARE(out.setNumberString(12, 0, 0), QStringLiteral("1. [12]"));
    QCOMPARE(out.setNumberString(0, 0, 0), QStringLiteral("1. [0]"));
    f.numberFormat = 0;
    TextOutput none(model, CodeUtf8, nullptr);
    none.startList(&f, 0, 12);
    // Without a pattern the serial is gone and only the record number is left, with no blanks
    // despite the width of 3.
    QCOMPARE(none.setNumberString(12, 0, 3), QStringLiteral("[12]"));

    // Start number 0 writes 1; the blanks count the digits of the serial alone.
    tagListFormat g = defaultFormatInTextoutput();
    g.startNumber = 0;
    TextOutput zero(model, CodeUtf8, nullptr);
    zero.startList(&g, 0, 12);
    // Position 9 with start number 1 gave "10." above. Here 10 is printed as well, but padded as
    // if the serial had a single digit.
    QCOMPARE(zero.setNumberString(1, 9, 2), QStringLiteral(" 10."));
}

// list() returns a QVariant whose type follows the encoding and the kind of output, and which is
// null when the record cannot be read. Callers must check for null before they convert it.
void tst_TextOutput::plainEntries()
{
    tagListFormat f = defaultFormatInTextoutput();
    TextOutput out(model, CodeUtf8, nullptr);
    out.startList(&f, 0, 12);
    QCOMPARE(out.list(1, 0, 1, TextOutput::PlainText, 0, QString()).toByteArray(),
        QByteArray("1. Smith J, Brown A: A title. J Biol Chem 265(3):1234-40,2001\n"));
    QCOMPARE(out.list(1, 9, 2, TextOutput::PlainText, 0, QString()).toByteArray(),
        QByteArray("10. Smith J, Brown A: A title. J Biol Chem 265(3):1234-40,2001\n"));
    // An unreadable record gives nothing.
    QVERIFY(out.list(0, 0, 1, TextOutput::PlainText, 0, QString()).isNull());
    QVERIFY(out.list(-3, 0, 1, TextOutput::Html, 0, QString()).isNull());

    // UTF-16 codes give 16-bit text; code 0 writes Latin-1 bytes and "?" beyond.
    TextOutput wide(model, CodeUtf16, nullptr);
    wide.startList(&f, 0, 12);
    const QVariant local = wide.list(3, 0, 1, TextOutput::PlainText, 0, QString());
    QCOMPARE(local.typeId(), QMetaType::QString);
    // The Japanese comma between the authors has become ", ", while the text of the items is
    // untouched.
    QCOMPARE(local.toString(),
        QString::fromUtf8("1. 山田 太郎, 鈴木 花子: 日本語の題. 医学雑誌 12:34-56,2010\n"));
    TextOutput latin(model, CodeAscii, nullptr);
    latin.startList(&f, 0, 12);
    // é exists in Latin-1 as the byte E9; the kanji does not and turns into a question mark.
    QCOMPARE(latin.textConvert(QString::fromUtf8("é山"), false).toByteArray(),
        QByteArray("\xE9?"));
    QCOMPARE(latin.list(3, 0, 1, TextOutput::PlainText, 0, QString()).typeId(),
        QMetaType::QByteArray);

    // RTF is bytes whatever the code; TeX is encoded; an unreadable record gives nothing.
    QCOMPARE(out.list(1, 0, 1, TextOutput::RichText, 0, QString()).toByteArray(),
        QByteArray("{\\loch\\f0 1.\\tab }{\\loch\\f0 Smith J, Brown A}{\\loch\\f0 :}"
                   "{\\loch\\f0  }{\\loch\\f0 A title}{\\loch\\f0 .}{\\loch\\f0  }"
                   "{\\loch\\f0 J Biol Chem 265(3):1234-40}{\\loch\\f0 ,}{\\loch\\f0 2001}"
                   "\\par \n"));
    // The number pattern goes into the optional label of \item.
    QCOMPARE(out.list(1, 0, 1, TextOutput::TexList, 0, QString()).toByteArray(),
        QByteArray("\\item[1.] Smith J, Brown A: A title. J Biol Chem 265(3):1234-40,2001"
                   "\\par \n"));
    QCOMPARE(wide.list(1, 0, 1, TextOutput::RichText, 0, QString()).typeId(),
        QMetaType::QByteArray);
    QCOMPARE(wide.list(1, 0, 1, TextOutput::TexBibliography, 0, QString()).typeId(),
        QMetaType::QString);
    QVERIFY(out.list(0, 0, 1, TextOutput::RichText, 0, QString()).isNull());
    QVERIFY(out.list(0, 0, 1, TextOutput::TexList, 0, QString()).isNull());
}

// A numbered entry hangs its text with a left margin and an equal negative indent: 24px at width
// 1, and 12px at width 0 in userTextUnchanged(). Without a number there is nothing to hang, so the
// paragraph has no style.
void tst_TextOutput::htmlEntries()
{
    tagListFormat f = defaultFormatInTextoutput();
    TextOutput out(model, CodeUtf8, nullptr);
    out.startList(&f, 0, 12);
    QCOMPARE(out.list(1, 0, 1, TextOutput::Html, 0, QString()).toByteArray(),
        QByteArray("<p style=\"margin-left: 24px; text-indent: -24px; margin-top: 0px; "
                   "margin-bottom: 0px;\">1.\tSmith J, Brown A: A title. J Biol Chem "
                   "265(3):1234-40,2001<br></p>\n"));
    f.numberFormat = 0;
    TextOutput bare(model, CodeUtf8, nullptr);
    bare.startList(&f, 0, 12);
    QCOMPARE(bare.list(1, 0, 1, TextOutput::Html, 0, QString()).toByteArray(),
        QByteArray("<p>Smith J, Brown A: A title. J Biol Chem 265(3):1234-40,2001<br></p>\n"));
}

// The fifth argument of list() names the entry that this one repeats; 0 means no duplicate. The
// note then replaces the fields of the record, but the number is still written.
void tst_TextOutput::duplicatesAndExceptions()
{
    tagListFormat f = defaultFormatInTextoutput();
    TextOutput out(model, CodeUtf8, nullptr);
    out.startList(&f, 0, 12);
    QCOMPARE(out.list(2, 0, 1, TextOutput::PlainText, 3, QString()).toByteArray(),
        QByteArray("1. duplicated record: see 3\n"));
    // The "#" in the user's note is replaced by the number of the earlier entry. An empty note
    // gives the built-in sentence seen above.
    QCOMPARE(out.list(2, 0, 1, TextOutput::PlainText, 3, QStringLiteral("see #")).toByteArray(),
        QByteArray("1. see 3\n"));
    // "%2" must survive, so the note cannot be used as a pattern for QString::arg().
    QCOMPARE(out.list(2, 0, 1, TextOutput::PlainText, 3, QStringLiteral("see page %2, #"))
                 .toByteArray(),
        QByteArray("1. see page %2, 3\n"));
    QCOMPARE(out.list(2, 0, 1, TextOutput::Html, 3, QStringLiteral("see #")).toByteArray(),
        QByteArray("<p style=\"margin-left: 24px; text-indent: -24px; margin-top: 0px; "
                   "margin-bottom: 0px;\">1.\tsee 3<br></p>\n"));
    // Position 3 prints as 4, counted from 0 as in list().
    QCOMPARE(out.exceptionList(0, 3, 1, TextOutput::PlainText, QStringLiteral("not found"))
                 .toByteArray(),
        QByteArray("4. not found\n"));
    // The message is plain text, so its "<" is escaped. Unlike the duplicate note it gets no <br>
    // before the paragraph ends.
    QCOMPARE(out.exceptionList(0, 0, 1, TextOutput::Html, QStringLiteral("a<b")).toByteArray(),
        QByteArray("<p style=\"margin-left: 24px; text-indent: -24px; margin-top: 0px; "
                   "margin-bottom: 0px;\">1.\ta&lt;b</p>\n"));
}

// Options of entryRules.
const int AuthorUpper = 1;
// Each option is one bit, so a single integer column can carry any mix of them.
const int TitleUpper = 2;
const int ListUpper = 4;
const int SourceUpper = 8;

// The title column fills item 2; the other items are fixed in entryRules(), which is where "Doe",
// "Bold entry" and "J Biol" in the expected bytes come from.
void tst_TextOutput::entryRules_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("upper");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("expected");
    const int plain = TextOutput::PlainText;
    const int rtf = TextOutput::RichText;
    const int html = TextOutput::Html;
    // A line break between words in plain text: a blank, never words run together.
    QTest::newRow("plain, break in an item")
        << "Q"
        << "in vivo<br>and in vitro" << 0 << plain << int(CodeUtf8)
        << QByteArray("in vivo and in vitro\n");
    QTest::newRow("plain, break in tags") << "Q"
                                          << "<i>in vivo<br>and</i> more" << 0 << plain
                                          << int(CodeUtf8) << QByteArray("in vivo and more\n");
    // The blank already in front of the break is enough; a second one is not added.
    QTest::newRow("plain, break beside a blank")
        << "Q"
        << "in vivo <br>and" << 0 << plain << int(CodeUtf8) << QByteArray("in vivo and\n");
    QTest::newRow("plain, break between items")
        << "A<br>T"
        << "Title" << 0 << plain << int(CodeUtf8) << QByteArray("Doe A Title\n");
    // A break at the end, or at the start as in the next row, has no word on one side and so
    // leaves no blank.
    QTest::newRow("plain, break at the end")
        << "T<br>"
        << "Title" << 0 << plain << int(CodeUtf8) << QByteArray("Title\n");
    QTest::newRow("plain, break first")
        << "<br>T"
        << "Title" << 0 << plain << int(CodeUtf8) << QByteArray("Title\n");
    // Every RTF entry is a paragraph: a line end is no break in RTF.
    QTest::newRow("rtf without a break")
        << "T"
        << "Title" << 0 << rtf << int(CodeAscii) << QByteArray("{\\loch\\f0 Title}\\par\n");
    // The break already ends the paragraph, so no second \par follows. The two sources differ by a
    // blank: "\par " comes from a break, "\par" is added at the end of an entry without one.
    QTest::newRow("rtf ending with a break")
        << "T<br>"
        << "Title" << 0 << rtf << int(CodeAscii) << QByteArray("{\\loch\\f0 Title}\\par \n");
    // The \par stands inside the bold group and still counts as the end of the paragraph.
    QTest::newRow("rtf, break inside bold")
        << "<b>T<br></b>"
        << "Title" << 0 << rtf << int(CodeAscii) << QByteArray("{\\b {\\loch\\f0 Title}\\par }\n");
    // Upper case changes the text, never the tags.
    QTest::newRow("title upper") << "Q"
                                 << "<b>Bold</b> a<br>b" << TitleUpper << html << int(CodeUtf8)
                                 << QByteArray("<p><b>BOLD</b> A<br>B</p>\n");
    QTest::newRow("title part upper") << "T"
                                      << "<i>Part</i> one" << TitleUpper << html << int(CodeUtf8)
                                      << QByteArray("<p><i>PART</i> ONE</p>\n");
    QTest::newRow("upper-case tags") << "T"
                                     << "<B>Bold</B> a" << 0 << html << int(CodeUtf8)
                                     << QByteArray("<p><b>Bold</b> a</p>\n");
    // "<B>" is text here, since an empty effect splits it, so HTML output must escape it and not
    // turn it into bold.
    QTest::newRow("typed upper-case tag")
        << "T"
        << "The <B<i></i>> upper" << 0 << html << int(CodeUtf8)
        << QByteArray("<p>The &lt;B&gt; upper</p>\n");
    // As the typed tag is text, upper case reaches it too and <b> becomes &lt;B&gt;.
    QTest::newRow("typed tag, title upper")
        << "T"
        << "The <b<i></i>> x" << TitleUpper << html << int(CodeUtf8)
        << QByteArray("<p>THE &lt;B&gt; X</p>\n");
    QTest::newRow("upper-case tags, rtf") << "T"
                                          << "<B>Bold</B> a" << 0 << rtf << int(CodeAscii)
                                          << QByteArray("{\\b {\\loch\\f0 Bold}}{\\loch\\f0  a}\\par\n");
    QTest::newRow("title upper off")
        << "T"
        << "<b>Bold</b> a" << 0 << html << int(CodeUtf8) << QByteArray("<p><b>Bold</b> a</p>\n");
    // L writes item 7, which has its own upper case option.
    QTest::newRow("list upper") << "L"
                                << "" << ListUpper << html << int(CodeUtf8)
                                << QByteArray("<p><b>BOLD</b> ENTRY</p>\n");
    QTest::newRow("authors upper")
        << "A"
        << "" << AuthorUpper << html << int(CodeUtf8) << QByteArray("<p><b>DOE</b> A</p>\n");
    QTest::newRow("source upper") << "S"
                                  << "" << SourceUpper << html << int(CodeUtf8)
                                  << QByteArray("<p><i>J BIOL</i> 1:2-3</p>\n");
    // Code 0 is Latin-1: the characters its inputenc takes for math go as text commands.
    const QString symbols = QString::fromUtf8("5 µg ± 2 × 3 ÷ 4 ¬ 20 °C m² m³ x¹ é");
    // The é is no math character, so it goes out as its single Latin-1 byte.
    const QByteArray symbolTex = "5 \\textmu{}g \\textpm{} 2 \\texttimes{} 3 \\textdiv{} 4 "
                                 "\\textlnot{} 20 \\textdegree{}C m\\texttwosuperior{} "
                                 "m\\textthreesuperior{} x\\textonesuperior{} \xE9";
    // The label is empty because entryRules() turns numbering off.
    QTest::newRow("tex list, code 0")
        << "T" << symbols << 0 << int(TextOutput::TexList) << int(CodeAscii)
        << QByteArray("\\item[] " + symbolTex + "\n");
    // The key joins the base name of the file and the record number: rules.ref, record 1, gives
    // rules:1.
    QTest::newRow("tex bibliography, code 0")
        << "T" << symbols << 0 << int(TextOutput::TexBibliography) << int(CodeAscii)
        << QByteArray("\\bibitem{rules:1} " + symbolTex + "\n");
    // Inside the superscript the text command needs an \mbox as well.
    QTest::newRow("tex, code 0, in math")
        << "T" << QString::fromUtf8("x<sup>µ</sup>") << 0 << int(TextOutput::TexList)
        << int(CodeAscii) << QByteArray("\\item[] x$^{\\mbox{\\textmu{}}}$\n");
    QTest::newRow("tex list, UTF-8 unchanged")
        << "T" << symbols << 0 << int(TextOutput::TexList) << int(CodeUtf8)
        << QByteArray("\\item[] " + symbols.toUtf8() + "\n");
}

void tst_TextOutput::entryRules()
{
    QFETCH(QString, command);
    QFETCH(QString, title);
    QFETCH(int, upper);
    QFETCH(int, kind);
    QFETCH(int, code);
    QFETCH(QByteArray, expected);
    // The function runs once per row, so the counter must be static to give each row a new folder.
    // The file itself can then always be rules.ref, the name the \bibitem key depends on.
    static int files = 0;
    const QString dir = folder.filePath(QStringLiteral("rules%1").arg(++files));
    QVERIFY(QDir().mkpath(dir));
    DataModel rules;
    QVERIFY(!ModelFixture::createFile(rules, dir + QStringLiteral("/rules.ref"),
        QVector<bool>(8, false), 1, [&](int, tagDataItems& r) {
            r.item[1] = QStringLiteral("<b>Doe</b> A");
            r.item[2] = title;
            r.item[3] = QStringLiteral("<i>J Biol</i> 1:2-3");
            r.item[7] = QStringLiteral("<b>Bold</b> entry");
            r.item[8] = QStringLiteral("EJ");
        }).isEmpty());
    tagListFormat f = defaultFormatInTextoutput();
    // Without numbers the expected bytes hold just the entry.
    f.numberFormat = 0;
    f.formatCommand[0] = command;
    // Each mask leaves either 0 or its own bit, so a value of 2 switches on the title alone.
    f.authorUpper = upper & AuthorUpper;
    f.titleUpper = upper & TitleUpper;
    f.listUpper = upper & ListUpper;
    f.sourceUpper = upper & SourceUpper;
    TextOutput out(&rules, code, nullptr);
    out.startList(&f, 0, 12);
    QCOMPARE(out.list(1, 0, 1, kind, 0, QString()).toByteArray(), expected);
}

// The byte order mark comes first, then the title and an empty line. HTML output names the
// encoding in a meta tag, and the TeX kinds have no header or footer, which shows as a null value.
void tst_TextOutput::headersAndFooters()
{
    tagListFormat f = defaultFormatInTextoutput();
    TextOutput utf16Bom(model, CodeUtf16Bom, nullptr);
    utf16Bom.startList(&f, 0, 12);
    QCOMPARE(utf16Bom.header(TextOutput::PlainText, 3).toString(),
        QString(QChar(0xFEFF)) + QStringLiteral("References\n\n"));
    QCOMPARE(utf16Bom.footer(TextOutput::PlainText).toString(), QStringLiteral("\n"));
    TextOutput utf8Bom(model, CodeUtf8Bom, nullptr);
    utf8Bom.startList(&f, 0, 12);
    QCOMPARE(utf8Bom.header(TextOutput::PlainText, 3).toByteArray(),
        QByteArray("\xEF\xBB\xBFReferences\n\n"));
    TextOutput sjis(model, CodeShiftJis, nullptr);
    sjis.startList(&f, 0, 12);
    QCOMPARE(sjis.header(TextOutput::Html, 3).toByteArray(),
        QByteArray("<HTML><BODY leftmargin=\"20\"><meta http-equiv=\"Content-Type\" "
                   "content=\"text/html; charset=Shift_JIS\">References\n\n<br><br>"));
    QCOMPARE(sjis.footer(TextOutput::Html).toByteArray(), QByteArray("</BODY></HTML>"));
    QVERIFY(sjis.header(TextOutput::TexList, 3).isNull());
    QVERIFY(sjis.header(TextOutput::TexBibliography, 3).isNull());
    QVERIFY(sjis.footer(TextOutput::TexList).isNull());

    f.listTitle = QStringLiteral("A & B <list>");
    TextOutput wide(model, CodeUtf16, nullptr);
    wide.startList(&f, 0, 12);
    // Plain text takes the title as typed; only the HTML header below escapes "&" and "<".
    QCOMPARE(wide.header(TextOutput::PlainText, 0).toString(),
        QStringLiteral("A & B <list>\n\n"));
    QCOMPARE(wide.header(TextOutput::Html, 0).toString(),
        QStringLiteral("<HTML><BODY leftmargin=\"20\"><meta http-equiv=\"Content-Type\" "
                       "content=\"text/html; charset=UTF-16\">A &amp; B &lt;list&gt;\n\n"
                       "<br><br>"));
    f.listTitle.clear();
    TextOutput untitled(model, CodeUtf8Bom, nullptr);
    untitled.startList(&f, 0, 12);
    // Without a title its empty line goes too, and the mark stands alone. For an encoding without
    // a mark the header is then empty.
    QCOMPARE(untitled.header(TextOutput::PlainText, 0).toByteArray(), QByteArray("\xEF\xBB\xBF"));
    TextOutput latin(model, CodeAscii, nullptr);
    latin.startList(&f, 0, 12);
    QCOMPARE(latin.header(TextOutput::PlainText, 0).toByteArray(), QByteArray());
    QVERIFY(latin.header(TextOutput::Html, 0).toByteArray().contains("charset=ISO-8859-1"));
}

// Record 2 has text that resembles placeholders and markup. Plain output drops only the real
// italic tags, and HTML output escapes "<" and "&" but keeps <i>.
void tst_TextOutput::userTextUnchanged()
{
    tagListFormat f = defaultFormatInTextoutput();
    f.formatCommand[0] = QStringLiteral("A: T");
    TextOutput out(model, CodeUtf8, nullptr);
    out.startList(&f, 0, 12);
    QCOMPARE(QString::fromUtf8(out.list(2, 0, 1, TextOutput::PlainText, 0, QString())
                                   .toByteArray()),
        QStringLiteral("1. A%2B Lee: 50%1 of x<y & z in vivo\n"));
    // This command has no <br>, so the paragraph closes straight after the text, and width 0 gives
    // the 12px indent.
    QCOMPARE(QString::fromUtf8(out.list(2, 0, 0, TextOutput::Html, 0, QString()).toByteArray()),
        QStringLiteral("<p style=\"margin-left: 12px; text-indent: -12px; margin-top: 0px; "
                       "margin-bottom: 0px;\">1.\tA%2B Lee: 50%1 of x&lt;y &amp; z "
                       "<i>in vivo</i></p>\n"));
    tagDataItems r;
    model->clearItems(&r, PlainAccess);
    // Zero is the success value of getRecord().
    QCOMPARE(model->getRecord(2, &r), 0);
    QCOMPARE(out.setHtmlString(&r, 2),
        QStringLiteral("A%2B Lee: 50%1 of x&lt;y &amp; z <i>in vivo</i>"));
}

// Each character must find a place in both Japanese encodings. The last one, an ordinary kanji,
// shows that normal text comes through beside the special ones.
void tst_TextOutput::japaneseTwins()
{
    // Characters typed elsewhere that the Japanese tables lack come out as their twins.
    const QString typed = QString::fromUtf8("\u301C\u2016\u2212\u2014\u00A2\u00A3\u00AC\u65E5");
    tagListFormat f = defaultFormatInTextoutput();
    for (int code : { int(CodeShiftJis), int(CodeEucJp) }) {
        TextOutput out(model, code, nullptr);
        out.startList(&f, 0, 12);
        const QByteArray bytes = out.textConvert(typed, false).toByteArray();
        QVERIFY2(!bytes.contains('?'), bytes.toHex().constData());
        // Only the length is compared, because a twin may decode to another code point than the
        // one typed. It proves that one character went out for each that came in.
        QCOMPARE(decodeText(bytes, code).size(), typed.size());
        // The writer and the general encoding function must agree, or the same text would differ
        // between lists and other output.
        QCOMPARE(encodeText(typed, code), bytes);
    }
}

// A citation needs its own format and startCitation(); startList() is not called at all. Record 1
// has two authors, within the limit of 2, so both are named and joined by "and".
void tst_TextOutput::citations()
{
    tagAuthorFormat format;
    format.citeCommand = QStringLiteral("A, Y");
    format.maxAuthor = 2;
    format.leadingNumber = 1;
    format.auSeparator = 1;
    format.auPunctuation = 1;
    TextOutput out(model, CodeUtf16, nullptr);
    out.startCitation(&format);
    // cite() returns the text without parentheses, and the caller supplies them. replace() inserts
    // it once, so a "%" in a name does no harm.
    QCOMPARE(QStringLiteral("(%1)").replace(QLatin1String("%1"), out.cite(1)),
        QStringLiteral("(Smith J and Brown A, 2001)"));
    QCOMPARE(out.cite(2), QStringLiteral("A%2B Lee, 1999"));
    // Record 0 gives an empty string, whereas the empty row below still yields the literal ", " of
    // the command.
    QCOMPARE(out.cite(0), QString());
    // The row of a new record reads as an empty record.
    QCOMPARE(out.cite(model->recordNumber() + 1), QStringLiteral(", "));
}

// The number pattern of the list encloses the whole group once, not each number.
// setCiteNumberFormat() without arguments takes the pattern away, and it may be called before any
// list has been started.
void tst_TextOutput::citeNumbers()
{
    // Before any list there is no pattern.
    TextOutput fresh(model, CodeUtf16, nullptr);
    fresh.setCiteNumberFormat();
    QCOMPARE(fresh.setCiteNumbers({ 3, 5, 12 }), QStringLiteral("3, 5, 12"));

    tagListFormat f = defaultFormatInTextoutput();
    // Style 8 is the pattern "(%1)" listed in startNumberAndPatterns().
    f.numberFormat = 8;
    TextOutput out(model, CodeUtf16, nullptr);
    out.startList(&f, 0, 12);
    QCOMPARE(out.setCiteNumbers({ 3, 5, 12 }), QStringLiteral("(3, 5, 12)"));
    // An empty group still gets its parentheses, so a caller who wants no output must test for it
    // first.
    QCOMPARE(out.setCiteNumbers({}), QStringLiteral("()"));
    out.setCiteNumberFormat();
    QCOMPARE(out.setCiteNumbers({ 3, 5 }), QStringLiteral("3, 5"));
    f.numberFormat = 0;
    TextOutput none(model, CodeUtf16, nullptr);
    // Style 0 has no pattern, and the numbers come out bare just as they do after a reset.
    none.startList(&f, 0, 12);
    QCOMPARE(none.setCiteNumbers({ 3, 5 }), QStringLiteral("3, 5"));
}

VORN_TEST_MAIN(tst_TextOutput)
#include "tst_textoutput.moc"
