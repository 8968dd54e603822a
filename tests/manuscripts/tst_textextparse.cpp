/*
 * Checks how TeX text is scanned for citation commands, comparing the marks found, the data files
 * named and the commands left uncited with literal expectations. Two small data files, one that
 * uses UIDs and one that does not, are made once before the tests and then shared by them. Most
 * cases are table rows: a data method supplies a text with its expected results, and the method of
 * the same base name runs a fresh scanner on each row. The remaining tests cover hidden parts
 * alone, a very long text, models that resolve no UID, marks read from a table, and the same scan
 * started through MakeRefRun.
 */
#include "../recordui/modelfixture.h"
#include "characters.h"
#include "makerefrun.h"
#include "testsupport.h"
#include "textextparse.h"

namespace
{
// Marks as "start-end/file/number/text", joined by "|".
QString texDescribe(const QVector<tagRecordPosition>& marks)
{
    QStringList parts;
    for (const tagRecordPosition& m : marks) {
        // The sentence returned here matches no expected string, so a mark with either index set
        // fails the comparison that called this.
        if (m.groupIndex != 0 || m.listIndex != 0)
            return QStringLiteral("a mark with a group or list index");
        // Both offsets are inclusive: "~\cite{ABC123}" has 14 characters and is described as 0-13.
        parts << QStringLiteral("%1-%2/%3/%4/")
                     .arg(m.startOffset)
                     .arg(m.endOffset)
                     .arg(m.fileIndex)
                     .arg(m.recordNumber)
                + m.markText;
    }
    // An empty vector gives an empty string, which is what rows without a citation expect.
    return parts.join(QLatin1Char('|'));
}

// The last is stored with an effect: it is cited by what the user sees.
const char* const texUids[] = { "ABC123", "A1", "B2", "12345678", "92345678", "<b>C7</b>" };
} // namespace

// The citation-mark scanner of TeX manuscripts.
class tst_TeXTextParse : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void marks_data();
    void marks();
    void openParts_data();
    void openParts();
    void manyHiddenMarksFarFromABrace();
    void withoutUids();
    void clipboardMarksReadBack();
    void run();

private:
    // Declared before the models, so it is destroyed after them; the data files they were created
    // on lie in this directory.
    QTemporaryDir home;
    // Holds six records whose UIDs are texUids in order, so A1 is record 2 and B2 is record 3 in
    // the expected marks.
    DataModel model;
    // Has a UID text in its one record but does not use UIDs.
    DataModel plainModel;
};

// Qt Test runs this once before the other slots, and a failed check here keeps them from running
// on half-made models.
void tst_TeXTextParse::initTestCase()
{
    ModelFixture::setUpProgram();
    QVERIFY(ModelFixture::useSettingsIn(home));
    // The sixth flag is the one that differs between the two files, and useUID() is true for this
    // file and false for the plain one.
    const QString name
        = ModelFixture::createFile(model, home.filePath(QStringLiteral("Papers.ref")),
            { true, true, true, false, false, true }, 6, [](int k, tagDataItems& record) {
                record.item[1] = QStringLiteral("Author%1").arg(k);
                record.item[2] = QStringLiteral("Title %1").arg(k);
                record.item[4] = QStringLiteral("2010");
                // Records count from 1 and the array from 0, hence k - 1.
                record.item[12] = QString::fromLatin1(texUids[k - 1]);
            });
    QVERIFY(!name.isEmpty());
    // UIDs are looked up through the index; withoutUids() shows that without a ready one the same
    // key stays unresolved.
    QVERIFY(model.indexReady());
    QVERIFY(model.useUID());
    // The rows give record numbers as literals, so they hold only while logical and physical
    // numbers agree for the six records.
    for (int k = 1; k <= 6; ++k)
        QCOMPARE(model.physicalNumber(k), k);
    const QString plain
        = ModelFixture::createFile(plainModel, home.filePath(QStringLiteral("Plain.ref")),
            { true, true, true, false, false, false }, 1, [](int, tagDataItems& record) {
                record.item[1] = QStringLiteral("Author");
                // The UID text is stored although the file does not use UIDs, so a failed lookup
                // of ABC123 comes from that setting and not from a missing value.
                record.item[12] = QStringLiteral("ABC123");
            });
    QVERIFY(!plain.isEmpty());
    QVERIFY(!plainModel.useUID());
}

void tst_TeXTextParse::marks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("marks");
    QTest::addColumn<QString>("files"); // after "Papers"
    // Whole commands, joined by "|", that were in typeset text but had at least one key that did
    // not resolve.
    QTest::addColumn<QString>("unresolved");
    QTest::addColumn<QString>("left"); // "place:command" of commands not cited, "|" joined

    // The defaults stand for the common case: no further data file, nothing unresolved and nothing
    // left in a hidden part.
    auto row = [](const char* name, const char* text, const char* marks, const char* files = "",
                   const char* unresolved = "", const char* left = "") {
        QTest::newRow(name) << QString::fromUtf8(text) << QString::fromUtf8(marks)
                            << QString::fromUtf8(files) << QString::fromUtf8(unresolved)
                            << QString::fromUtf8(left);
    };
    row("UID", "~\\cite{ABC123}", "0-13/0/1/ABC123");
    // The lookup ignores letter case, but the mark keeps the key as it was typed.
    row("UID in any case", "see~\\cite{abc123}.", "3-16/0/1/abc123");
    // Record 6 stores "<b>C7</b>"; the key is matched against the text without its tags.
    row("UID as seen", "~\\cite{C7}", "0-9/0/6/C7");
    // A key of the form "name: number" needs no UID. The name is added after Papers, so it gets
    // file index 1.
    row("other data file", "See ~\\cite{refs: 12}.", "4-19/1/12/refs: 12", "refs");
    // Papers is already entry 0 and is not added again. Record 12 is accepted though the file has
    // six records, so the number is not checked against the file.
    row("open data file by name", "~\\cite{Papers: 12} ~\\cite{ refs :3}",
        "0-17/0/12/Papers: 12|19-34/1/3/refs :3", "refs");
    // A mark takes in the separator after its key: A1 covers 0-9 with the comma at 9, B2 covers
    // 10-12 with the brace. Together the marks cover the command without a gap.
    row("two keys", "~\\cite{A1,B2}", "0-9/0/2/A1|10-12/0/3/B2");
    // The first mark stretches over both commas, 9 and 10, so the dropped key leaves no uncovered
    // character.
    row("empty key dropped", "~\\cite{A1,,B2}", "0-10/0/2/A1|11-13/0/3/B2");
    // Blanks are cut from the mark's text but stay within its offsets: 10-14 includes the blank
    // before B2 and the one after it.
    row("keys trimmed", "~\\cite{A1, B2 }", "0-9/0/2/A1|10-14/0/3/B2");
    // The tilde, the exact name and its lower case are all required; a plain \cite is left to TeX.
    row("other commands", "\\cite{A1} \\nocite{A1} ~\\citep{A1} ~\\Cite{A1}", "");
    row("no closing brace", "~\\cite{A1", "");
    // The unclosed first command must not swallow the second one: scanning resumes and finds the
    // command at 10.
    row("search goes on", "~\\cite{A1 ~\\cite{B2}", "10-19/0/3/B2");
    row("at the start", "~\\cite{A1} and \\cite{x}~\\cite{B2}", "0-9/0/2/A1|23-32/0/3/B2");
    // Two colons fit neither "name: number" nor a UID, so the whole command is reported and no
    // file is added.
    row("three parts", "~\\cite{a:b:c}", "", "", "~\\cite{a:b:c}");
    // The key that resolves is cited over the whole command; the other is written after it.
    row("partly unresolved", "~\\cite{A1, ZZ} ~\\cite{B2}", "0-13/0/2/A1|15-24/0/3/B2", "",
        "~\\cite{A1, ZZ}");
    // Record 0 means that no usable number follows the file name. That holds for text, for a
    // negative number and for one too large for a 32-bit int; the mark and the file entry are
    // still made.
    row("no number", "~\\cite{refs: x} ~\\cite{refs: -3} ~\\cite{refs: 99999999999}",
        "0-14/1/0/refs: x|16-31/1/0/refs: -3|33-57/1/0/refs: 99999999999", "refs");
    row("no file name", "~\\cite{ : 12}", "", "", "~\\cite{ : 12}");
    // With every key empty there is neither a mark nor an unresolved command.
    row("no keys", "~\\cite{} ~\\cite{ , }", "");
    // The index key of a UID drops its first character: UIDs that differ only there
    // resolve by their full text.
    row("UIDs sharing their index key", "~\\cite{92345678,12345678}",
        "0-15/0/5/92345678|16-24/0/4/12345678");
    // 52345678 shares the index key 2345678 with records 4 and 5, so a hit in the index alone must
    // not count as a match.
    row("UID sharing an index key, not there", "~\\cite{52345678}", "", "", "~\\cite{52345678}");
    row("UID longer than any stored", "~\\cite{10.1000/journal.abc.2001-0002}", "", "",
        "~\\cite{10.1000/journal.abc.2001-0002}");
    // Offsets count the source as written, with escapes and "##" at full length, so the command
    // starts at 12.
    row("every sign kept", "50\\% of \\#3 ~\\cite{A1} \\& ##", "12-21/0/2/A1");
    // A comment runs from an unescaped "%" to the end of its line.
    row("comment", "See~\\cite{A1}.\n% old~\\cite{B2}\n~\\cite{B2} 50\\%~\\cite{A1}",
        "3-12/0/2/A1|31-40/0/3/B2|46-55/0/2/A1", "", "", "comment:~\\cite{B2}");
    // The two backslashes form one command, so the "%" after them is not escaped, unlike the one
    // in "50\%".
    row("comment after a line break", "a\\\\% ~\\cite{A1}\n~\\cite{A1}", "16-25/0/2/A1", "", "",
        "comment:~\\cite{A1}");
    // Hidden commands are not looked up: the unknown key ZZ appears among the left marks and not
    // among the unresolved ones.
    row("comment holding an unresolved command", "% ~\\cite{ZZ}\n", "", "", "",
        "comment:~\\cite{ZZ}");
    row("comment after a command at the start", "~\\cite{A1} % ~\\cite{B2}\n~\\cite{B2}",
        "0-9/0/2/A1|24-33/0/3/B2", "", "", "comment:~\\cite{B2}");
    // A "%" in an argument read as written opens no comment.
    row("percent in a URL", "\\url{http://x.org/a%20b}~\\cite{A1}", "24-33/0/2/A1");
    row("percent in a link", "\\href{http://x.org/%7Ea}{site}~\\cite{A1}.", "30-39/0/2/A1");
    // The star belongs to the command's name, so the delimiter in the second case is "+".
    row("percent in verb", "\\verb|100%| and~\\verb*+%+~\\cite{A1}", "25-34/0/2/A1");
    row("URL with its own delimiter", "\\url|a%b|~\\cite{B2}", "9-18/0/3/B2");
    // Without a closing delimiter \verb stops at the line end; otherwise the command on the next
    // line would be lost.
    row("verb cut by its line end", "\\verb|50%\n~\\cite{A1}", "10-19/0/2/A1");
    // Text that is never typeset as text is not cited: it is named.
    row("cite in verb", "\\verb|~\\cite{A1}| ~\\cite{B2}", "18-27/0/3/B2", "", "",
        "verbatim:~\\cite{A1}");
    row("verbatim environments",
        "\\begin{verbatim}\n~\\cite{A1}\n\\end{verbatim}\n\\begin{verbatim*}~\\cite{B2}"
        "\\end{verbatim*}\\begin{lstlisting}~\\cite{A1}\\end{lstlisting}~\\cite{B2}",
        "129-138/0/3/B2", "", "", "verbatim:~\\cite{A1}|verbatim:~\\cite{B2}|verbatim:~\\cite{A1}");
    row("comment environment", "\\begin{comment}\n~\\cite{A1}\n\\end{comment}~\\cite{B2}",
        "40-49/0/3/B2", "", "", "comment:~\\cite{A1}");
    // An environment without its end hides everything up to the end of the text.
    row("verbatim never closed", "\\begin{verbatim}~\\cite{A1}", "", "", "",
        "verbatim:~\\cite{A1}");
    // The inner \ifx is counted, so the first \fi closes it and the second closes \iffalse.
    // Typeset text resumes at 44.
    row("switched off", "\\iffalse ~\\cite{A1} \\ifx a b~\\cite{A1}\\fi\\fi~\\cite{B2}",
        "44-53/0/3/B2", "", "", "conditional:~\\cite{A1}|conditional:~\\cite{A1}");
    row("switched off up to else", "\\iffalse~\\cite{A1}\\else~\\cite{B2}\\fi", "23-32/0/3/B2", "",
        "", "conditional:~\\cite{A1}");
    // \ifthenelse is a macro without a \fi. Counting it as a conditional would use up the \fi and
    // hide B2 as well.
    row("ifthenelse in a switched-off part",
        "\\iffalse\\ifthenelse{x}{y}{z}~\\cite{A1}\\fi~\\cite{B2}", "41-50/0/3/B2", "", "",
        "conditional:~\\cite{A1}");
    // A \fi in a comment closes nothing, so A1 on the next line is still switched off.
    row("fi in a comment", "\\iffalse %\\fi\n~\\cite{A1}\\fi ~\\cite{B2}", "28-37/0/3/B2", "", "",
        "conditional:~\\cite{A1}");
    row("after the end", "~\\cite{A1}\n\\end{document}\n~\\cite{B2}", "0-9/0/2/A1", "", "",
        "end:~\\cite{B2}");
    // A document end shown in verbatim does not end the document, so A1 after it is cited.
    row("end shown in verbatim",
        "\\begin{verbatim}\n\\end{document}\n\\end{verbatim}\n~\\cite{A1}\n\\end{document}",
        "47-56/0/2/A1", "", "", "");
    // One data file is one entry, whatever the letter case of its name.
    row("file names in any case", "~\\cite{refs: 1} ~\\cite{Refs: 2} ~\\cite{papers: 3}",
        "0-14/1/1/refs: 1|16-30/1/2/Refs: 2|32-48/0/3/papers: 3", "refs");
    // Commands that take their argument verbatim, also short verbs the text declares: a "%"
    // in them opens no comment, and a cite command in them is named.
    row("lstinline with a delimiter", "\\lstinline|printf(\"%d\\n\", n)|~\\cite{A1}\n~\\cite{B2}",
        "29-38/0/2/A1|40-49/0/3/B2", "", "", "");
    row("lstinline with braces", "\\lstinline{x = 5 % 3}~\\cite{A1}\n~\\cite{B2}",
        "21-30/0/2/A1|32-41/0/3/B2", "", "", "");
    row("lstinline with options", "\\lstinline[language=C]!a%b!~\\cite{A1}\n~\\cite{B2}",
        "27-36/0/2/A1|38-47/0/3/B2", "", "", "");
    row("Verb", "\\Verb|50%|~\\cite{A1} \\Verb*+5%+~\\cite{A1}\n~\\cite{B2}",
        "10-19/0/2/A1|31-40/0/2/A1|42-51/0/3/B2", "", "", "");
    // The language argument comes before the code and options may precede it. The braces in "{d =
    // {1: 2} % x}" are matched in pairs; stopping at the first "}" would let the "%" open a
    // comment over B2.
    row("mintinline",
        "\\mintinline{c}|a % b|~\\cite{A1} \\mintinline[breaklines]{python}{d = {1: 2} % "
        "x}~\\cite{B2}\n~\\cite{A1}",
        "21-30/0/2/A1|79-88/0/3/B2|90-99/0/2/A1", "", "", "");
    // From its declaration on, "+" opens and closes verbatim text, so the last command is named
    // and not cited.
    row("short verb",
        "\\DefineShortVerb{\\+}\n+printf(\"%d\")+~\\cite{A1}\n~\\cite{B2} +~\\cite{A1}+",
        "35-44/0/2/A1|46-55/0/3/B2", "", "", "verbatim:~\\cite{A1}");
    row("short inline of listings",
        "\\lstMakeShortInline[columns=fixed]|\n|a%b|~\\cite{A1}\n~\\cite{B2}",
        "41-50/0/2/A1|52-61/0/3/B2", "", "", "");
    // Once undone, "+" is an ordinary sign again. Were it still a delimiter, the "%" after "1+1"
    // would be read as verbatim and open no comment.
    row("short verb undone",
        "\\MakeShortVerb{\\+}\\DeleteShortVerb{\\+}\n1+1 % ~\\cite{A1}\n~\\cite{B2}",
        "56-65/0/3/B2", "", "", "comment:~\\cite{A1}");
    row("document end in lstinline",
        "\\lstinline|\\end{document}|~\\cite{A1}\n~\\cite{B2}\n\\end{document}",
        "26-35/0/2/A1|37-46/0/3/B2", "", "", "");
    row("cite in lstinline", "\\lstinline|~\\cite{A1}| ~\\cite{B2}\n~\\cite{A1}",
        "23-32/0/3/B2|34-43/0/2/A1", "", "", "verbatim:~\\cite{A1}");
    // For \iftrue the part after \else is the hidden one, and the place says so; a plain \iffalse
    // is reported just as "conditional".
    row("else of iftrue",
        "\\iftrue New~\\cite{A1} \\else Old~\\cite{B2} \\fi~\\cite{A1}\n~\\cite{B2}",
        "11-20/0/2/A1|45-54/0/2/A1|56-65/0/3/B2", "", "",
        "conditional:\\else of \\iftrue:~\\cite{B2}");
    row("iftoggle in a switched-off part",
        "\\iffalse \\iftoggle{long}{a}{b}~\\cite{A1}\\fi~\\cite{B2}\n~\\cite{A1}",
        "43-52/0/3/B2|54-63/0/2/A1", "", "", "conditional:~\\cite{A1}");
    row("macros beginning with if",
        "\\iffalse\\ifbool{x}{\\ifstrequal{a}{b}{}{}}\\iflanguage{english}{}{}~\\cite{A1}\\fi~"
        "\\cite{B2}\n~\\cite{A1}",
        "78-87/0/3/B2|89-98/0/2/A1", "", "", "conditional:~\\cite{A1}");
    // The name after \newif is a declaration and opens nothing. Inside \iffalse the declared
    // switch nests, so the first \fi closes \ifdraft and the second A1 is still hidden.
    row("newif switch counted",
        "\\newif\\ifdraft\n\\iffalse \\ifdraft ~\\cite{A1}\\fi "
        "~\\cite{A1}\\fi~\\cite{B2}\n~\\cite{A1}",
        "60-69/0/3/B2|71-80/0/2/A1", "", "", "conditional:~\\cite{A1}|conditional:~\\cite{A1}");
    // TeX's \\newif makes its switch false until a setter sets it.
    row("newif switch false until set",
        "\\newif\\ifdraft \\ifdraft A~\\cite{A1}\\else B~\\cite{B2}\\fi~\\cite{A1}\n~\\cite{B2}",
        "42-51/0/3/B2|55-64/0/2/A1|66-75/0/3/B2", "", "", "conditional:\\ifdraft:~\\cite{A1}");
    // The file brought in may set the switch, so its value is unknown and the text under it is
    // cited.
    row("newif switch set by a file brought in",
        "\\newif\\ifdraft \\input{config} \\ifdraft A~\\cite{A1}\\fi~\\cite{B2}",
        "40-49/0/2/A1|53-62/0/3/B2", "", "", "");
    row("switch let to iffalse",
        "\\let\\ifanswers\\iffalse\n\\ifanswers~\\cite{A1}\\fi~\\cite{B2}\n~\\cite{A1}",
        "46-55/0/3/B2|57-66/0/2/A1", "", "", "conditional:\\ifanswers:~\\cite{A1}");
    // Here \iffalse is an argument of \let and is not run, so it hides nothing after it.
    row("iffalse as the argument of let", "\\let\\ifanswers\\iffalse~\\cite{A1}\n~\\cite{B2}",
        "22-31/0/2/A1|33-42/0/3/B2", "", "", "");
    row("switch let to iftrue",
        "\\let\\ifshow=\\iftrue \\ifshow~\\cite{A1}\\else~\\cite{B2}\\fi~\\cite{A1}\n~\\cite{B2}",
        "27-36/0/2/A1|55-64/0/2/A1|66-75/0/3/B2", "", "",
        "conditional:\\else of \\ifshow:~\\cite{B2}");
    // Conditionals in a macro's body take effect where the macro is used, so the definition itself
    // switches nothing off.
    row("iffalse in a def", "\\def\\hide{\\iffalse}~\\cite{A1}\n~\\cite{B2}",
        "19-28/0/2/A1|30-39/0/3/B2", "", "", "");
    row("conditionals in newcommand",
        "\\newcommand{\\off}{\\iffalse}\\renewcommand*\\on[1][x]{\\fi\\else}~\\cite{A1}\n~\\cite{"
        "B2}",
        "60-69/0/2/A1|71-80/0/3/B2", "", "", "");
    // An environment definition has two bodies, and both must be passed over: the \iffalse in one
    // is matched by the \fi in the other.
    row("conditionals in newenvironment",
        "\\newenvironment{answer}[1]{\\iffalse #1}{\\fi}~\\cite{A1}\n~\\cite{B2}",
        "44-53/0/2/A1|55-64/0/3/B2", "", "", "");
    // The first document end is part of a macro's body; the one on its own line ends the document.
    row("document end in newcommand",
        "\\newcommand{\\finish}{\\end{document}}~\\cite{A1}\n~\\cite{B2}\n\\end{document}\n~\\cite{"
        "A1}",
        "36-45/0/2/A1|47-56/0/3/B2", "", "", "end:~\\cite{A1}");
    // A comment still counts inside a definition's body, and the "}" on the next line closes that
    // body.
    row("comment in a def", "\\def\\x{% ~\\cite{A1}\n}~\\cite{B2}\n~\\cite{A1}",
        "21-30/0/3/B2|32-41/0/2/A1", "", "", "comment:~\\cite{A1}");
    row("comment in a newcommand's options", "\\newcommand{\\x}[1 % ~\\cite{A1}\n]{#1}~\\cite{B2}",
        "36-45/0/3/B2", "", "", "comment:~\\cite{A1}");
    row("unless", "\\unless\\iftrue~\\cite{A1}\\fi~\\cite{B2}\n~\\cite{A1}",
        "27-36/0/3/B2|38-47/0/2/A1", "", "", "conditional:\\unless\\iftrue:~\\cite{A1}");
    // The \else of \iffalse is typeset, and so is \iftrue in it; the inner \else hides the second
    // A1. The first \fi closes \iftrue, the second \iffalse.
    row("iftrue in an else part",
        "\\iffalse~\\cite{A1}\\else\\iftrue~\\cite{B2}\\else~\\cite{A1}\\fi\\fi~\\cite{B2}\n~"
        "\\cite{A1}",
        "30-39/0/3/B2|61-70/0/3/B2|72-81/0/2/A1", "", "",
        "conditional:~\\cite{A1}|conditional:\\else of \\iftrue:~\\cite{A1}");
    // Both primitives nest, so the third \fi ends the hidden part. A command name ends at the
    // first non-letter, so "\ifnum1" is \ifnum followed by a digit.
    row("primitives in a switched-off part",
        "\\iffalse \\ifx\\a\\b \\ifnum1=1 \\fi\\fi~\\cite{A1}\\fi~\\cite{B2}\n~\\cite{A1}",
        "47-56/0/3/B2|58-67/0/2/A1", "", "", "conditional:~\\cite{A1}");
    // TeX skips the blanks after a command's name before it reads the delimiter; the
    // listings and fancyvrb commands also a line end.
    row("verb after a blank", "\\verb |i j%k| ~\\cite{A1}\n~\\cite{B2}",
        "14-23/0/2/A1|25-34/0/3/B2", "", "", "");
    row("lstinline after a blank", "\\lstinline |a%b| ~\\cite{A1}\n~\\cite{B2}",
        "17-26/0/2/A1|28-37/0/3/B2", "", "", "");
    row("lstinline at a line end", "\\lstinline\n|a%b| ~\\cite{A1}\n~\\cite{B2}",
        "17-26/0/2/A1|28-37/0/3/B2", "", "", "");
    row("Verb at a line end", "\\Verb\n  |a%b| ~\\cite{A1}\n~\\cite{B2}",
        "14-23/0/2/A1|25-34/0/3/B2", "", "", "");
    // A conditional's name made by \csname is the conditional; given to \let it is not run.
    row("conditional by csname",
        "\\csname iffalse\\endcsname~\\cite{A1}\\fi~\\cite{B2}\n~\\cite{A1}",
        "38-47/0/3/B2|49-58/0/2/A1", "", "", "conditional:~\\cite{A1}");
    row("let to a name made by csname",
        "\\expandafter\\let\\csname ifdraft\\endcsname\\iffalse\n~\\cite{A1}\n\\ifdraft~\\cite{"
        "B2}\\fi~\\cite{A1}",
        "50-59/0/2/A1|82-91/0/2/A1", "", "", "conditional:\\ifdraft:~\\cite{B2}");
    // Without a \fi the hidden part runs past the document end, so the last command is reported as
    // conditional and not as lying after the end.
    row("switched off to the end", "~\\cite{A1}\\iffalse ~\\cite{B2}\n\\end{document}\n~\\cite{A1}",
        "0-9/0/2/A1", "", "", "conditional:~\\cite{B2}|conditional:~\\cite{A1}");
}

void tst_TeXTextParse::marks()
{
    QFETCH(QString, text);
    QFETCH(QString, marks);
    QFETCH(QString, files);
    QFETCH(QString, unresolved);
    QFETCH(QString, left);
    TeXTextParse scanner(&model, text);
    // parse() returns 0 also for texts with unresolved or hidden commands; these are reported by
    // the lists below.
    QCOMPARE(scanner.parse(), 0);
    QCOMPARE(texDescribe(scanner.recordPositions()), marks);
    // Papers heads the list even when nothing cites it, because the scanner starts from its
    // model's file.
    QStringList expectedFiles { QStringLiteral("Papers") };
    if (!files.isEmpty())
        expectedFiles += files.split(QLatin1Char(','));
    QCOMPARE(scanner.dataFileList(), expectedFiles);
    QCOMPARE(scanner.unresolvedCommands().join(QLatin1Char('|')), unresolved);
    QStringList leftFound;
    for (const TextParse::LeftMark& mark : scanner.leftMarks())
        leftFound << mark.place + QLatin1Char(':') + mark.markText;
    QCOMPARE(leftFound.join(QLatin1Char('|')), left);
}

void tst_TeXTextParse::openParts_data()
{
    // Unlike the marks, a hidden part's end is exclusive: "% c" with its line end at 3 gives 0-3,
    // and the line end is outside.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("last"); // the last hidden part, "place start-end" and "open"
    QTest::addColumn<int>("documentEnd");
    QTest::newRow("closed") << QStringLiteral("\\iffalse x\\fi\n\\end{document}")
                            << QStringLiteral("end 14-28") << 14;
    // The document end lies inside the unclosed part, which starts at 2 and runs to the text's
    // length of 28, so there is no document end and -1 is expected.
    QTest::newRow("no fi before the end") << QStringLiteral("A\n\\iffalse x\n\\end{document}\n")
                                          << QStringLiteral("conditional 2-28 open") << -1;
    // The hidden part starts at the \else itself, at 9, and not at the \iftrue before it.
    QTest::newRow("else of iftrue never closed")
        << QStringLiteral("\\iftrue a\\else b\\end{document}")
        << QStringLiteral("conditional:\\else of \\iftrue 9-30 open") << -1;
    QTest::newRow("verbatim never closed") << QStringLiteral("\\begin{verbatim}\\end{document}")
                                           << QStringLiteral("verbatim 0-30 open") << -1;
    QTest::newRow("no document end")
        << QStringLiteral("% c\nText") << QStringLiteral("comment 0-3") << -1;
    // Deep nesting costs one walk.
    QTest::newRow("deeply nested")
        << QString(QStringLiteral("\\iftrue ").repeated(50000) + QStringLiteral("\\else x\\fi")
               + QStringLiteral("\\fi").repeated(49999) + QStringLiteral("\\end{document}"))
        << QStringLiteral("end 550007-550021") << 550007;
}

void tst_TeXTextParse::openParts()
{
    QFETCH(QString, text);
    QFETCH(QString, last);
    QFETCH(int, documentEnd);
    const QVector<TeXTextParse::Hidden> parts = TeXTextParse::hiddenParts(text);
    // last() needs a non-empty vector; a failed check leaves the method before it is called.
    QVERIFY(!parts.isEmpty());
    const TeXTextParse::Hidden& part = parts.last();
    QCOMPARE(QStringLiteral("%1 %2-%3%4")
                 .arg(part.place)
                 .arg(part.start)
                 .arg(part.end)
                 .arg(part.unclosed ? QStringLiteral(" open") : QString()),
        last);
    // For the deeply nested row the position is 50000 * 8 for the openings, 10 for "\else x\fi"
    // and 49999 * 3 for the other closings, which makes 550007.
    QCOMPARE(TeXTextParse::documentEnd(text), documentEnd);
}

void tst_TeXTextParse::manyHiddenMarksFarFromABrace()
{
    // Five MB of commented cite commands whose keys run on to one "}" at the very end: each
    // is passed over without a search of the rest of the text.
    QString text = QStringLiteral("% ~\\cite{A1\n").repeated(450000);
    // This command has 10 characters and ends the text, so its mark runs from size - 10 to size -
    // 1.
    text += QStringLiteral("~\\cite{B2}");
    TeXTextParse scanner(&model, text);
    QCOMPARE(scanner.parse(), 0);
    QCOMPARE(texDescribe(scanner.recordPositions()),
        QStringLiteral("%1-%2/0/3/B2").arg(text.size() - 10).arg(text.size() - 1));
    // None of the commented commands is closed within its own line, so none is named as left.
    QVERIFY(scanner.leftMarks().isEmpty());
}

void tst_TeXTextParse::withoutUids()
{
    // A data file that does not use UIDs, or no index, resolves no UID.
    const QString text = QStringLiteral("~\\cite{ABC123} ~\\cite{Plain: 1}");
    TeXTextParse plain(&plainModel, text);
    QCOMPARE(plain.parse(), 0);
    // The list starts with this model's own file, which makes "Plain: 1" a mark with file index 0.
    QCOMPARE(plain.dataFileList(), QStringList { QStringLiteral("Plain") });
    QCOMPARE(texDescribe(plain.recordPositions()), QStringLiteral("15-30/0/1/Plain: 1"));
    QCOMPARE(plain.unresolvedCommands(), QStringList { QStringLiteral("~\\cite{ABC123}") });

    // This model is given the name of a file that does hold ABC123, but it has no ready index, so
    // just the key with a file name gives a mark.
    DataModel closed;
    closed.setDatabaseFileNames(home.filePath(QStringLiteral("Papers.ref")));
    QVERIFY(!closed.indexReady());
    TeXTextParse unready(&closed, text);
    QCOMPARE(unready.parse(), 0);
    QCOMPARE(unready.recordPositions().size(), 1);
    QCOMPARE(unready.dataFileList(), QStringList({ "Papers", "Plain" }));

    // With a name and no model, UIDs cannot be looked up, but a key with a file name still
    // resolves.
    TeXTextParse none(QStringLiteral("Papers"), nullptr, text);
    QCOMPARE(none.parse(), 0);
    QCOMPARE(none.recordPositions().size(), 1);
}

void tst_TeXTextParse::clipboardMarksReadBack()
{
    // The TeX marks the clipboard writer makes with a data-file name read back as that
    // file's record, pasted into a sentence.
    const QString table = QString::fromUtf8(
        TestSupport::readAll(TestSupport::dataPath(QStringLiteral("citationmarks/marks.tsv"))));
    int checked = 0;
    for (const QString& row : table.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = row.split(QLatin1Char('\t'));
        // Comment lines, rows without eight columns and marks without a file name are passed over.
        // The size is tested first because at(7) needs the eighth column.
        if (row.startsWith(QLatin1Char('#')) || f.size() != 8
            || !f.at(7).startsWith(QStringLiteral("~\\cite{"))
            || !f.at(7).contains(QLatin1Char(':')))
            continue;
        const QString text = QStringLiteral("As shown") + f.at(7) + QStringLiteral(", and so on.");
        TeXTextParse scanner(&model, text);
        QCOMPARE(scanner.parse(), 0);
        const QVector<tagRecordPosition> found = scanner.recordPositions();
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.at(0).recordNumber, f.at(1).toInt());
        QCOMPARE(scanner.dataFileList().at(found.at(0).fileIndex), f.at(0));
        // The offsets must cut out exactly the written mark, tilde and closing brace included; the
        // + 1 is there because endOffset is inclusive.
        QCOMPARE(
            text.mid(found.at(0).startOffset, found.at(0).endOffset - found.at(0).startOffset + 1),
            f.at(7));
        ++checked;
    }
    // Without this count the test would pass even if the filter above skipped every row.
    QVERIFY(checked >= 3);
}

void tst_TeXTextParse::run()
{
    MakeRefRun run(&model, MakeRefRun::TeX, CodeUtf8);
    // The command starts at 6, after "\# ## ". A1 with its comma ends at 15, and "Other: 4" with
    // the brace covers 16-24.
    run.manuscriptText = QStringLiteral("\\# ## ~\\cite{A1,Other: 4}");
    const QVector<tagRecordPosition> found = run.textParse();
    QCOMPARE(texDescribe(found), QStringLiteral("6-15/0/2/A1|16-24/1/4/Other: 4"));
    // textParse() also fills the run's list of data files, to which the marks' file indexes refer.
    QCOMPARE(run.dataFileNames, QStringList({ "Papers", "Other" }));
    QVERIFY(run.deletePositions.isEmpty());
}

// The class with Q_OBJECT is declared in a source file, so moc's output has to be included below
// it, where the class is complete.
VORN_TEST_MAIN(tst_TeXTextParse)
#include "tst_textextparse.moc"
