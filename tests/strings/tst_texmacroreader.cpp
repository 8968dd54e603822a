/*
 * Checks how definitions and uses of TeX macros are read from a small piece of text held in a
 * PlainText. Apart from the key test, which calls a static function, a test builds its text first,
 * makes a TeXMacroReader over it, records definitions or an alias, and then asks the reader about
 * a parameter or a use. Definitions and uses are given as positions, so a body and its use have to
 * lie in the same string. Answers come as one of three readings, where maybe stands for what
 * cannot be settled. The _data functions hold the cases as tables, and the tests they belong to
 * run once for each row.
 */
#include "plaintexmacrotext.h"
#include "testsupport.h"
#include "texmacroreader.h"

#include <QtTest>

// Needed because the value is a column type of a data table: addColumn and QFETCH work only with
// types known to Qt's meta-type system. The macro has to stand at global scope, ahead of the first
// use.
Q_DECLARE_METATYPE(TeXSwitchText::Value)

namespace
{
// Defines the word with the body (braces included) that the text holds from open, kinds as
// the scanner writes them.
void defineAt(
    TeXMacroReader& reader, PlainText& text, const QString& word, const QString& kinds, int open)
{
    // The position in open must be that of an opening brace, since groupEnd looks for the end of
    // the group that starts there.
    TeXMacroReader::Definition definition;
    definition.kinds = kinds;
    definition.open = open;
    definition.close = text.groupEnd(open);
    reader.define(word, definition);
}

// Readings become words so that the tables can hold them as text and a failed comparison prints
// them. A value other than Plainly and Never comes out as maybe.
QString readingName(TeXMacroTable::Typesetting reading)
{
    return reading == TeXMacroTable::Plainly ? QStringLiteral("plainly")
        : reading == TeXMacroTable::Never    ? QStringLiteral("never")
                                             : QStringLiteral("maybe");
}
} // namespace

// QtTest runs the private slots in turn and calls the slot named with _data before its partner to
// fill the table. Renaming one of a pair without the other leaves QFETCH with no data to fetch.
class TestTeXMacroReader : public QObject
{
    Q_OBJECT
private slots:
    void parameterWeighing_data();
    void parameterWeighing();
    void uses_data();
    void uses();
    void aliasUse_data();
    void aliasUse();
    void uncertainDefinition();
    void booleanKeys_data();
    void booleanKeys();
};

void TestTeXMacroReader::parameterWeighing_data()
{
    // A body, the switches' values where the macro is used, and the reading of its first
    // parameter there.
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("word");
    QTest::addColumn<TeXSwitchText::Value>("value");
    QTest::addColumn<QString>("reading");
    // A null word means that no switch is set for the row, so the value beside it goes unused.
    const QString none;
    const auto T = TeXSwitchText::True;
    const auto F = TeXSwitchText::False;
    const auto U = TeXSwitchText::Unknown;
    QTest::newRow("plain") << "{#1}" << none << U << "plainly";
    QTest::newRow("nowhere") << "{x}" << none << U << "never";
    QTest::newRow("switch on") << "{\\ifdraft #1\\fi}"
                               << "ifdraft" << T << "plainly";
    QTest::newRow("switch off") << "{\\ifdraft #1\\fi}"
                                << "ifdraft" << F << "never";
    QTest::newRow("switch unknown") << "{\\ifdraft #1\\fi}"
                                    << "ifdraft" << U << "maybe";
    QTest::newRow("else part") << "{\\ifdraft\\else #1\\fi}"
                               << "ifdraft" << T << "never";
    // Each part typesets the parameter, so the reading is plainly even though the switch is
    // unknown: whichever part TeX takes, #1 is there.
    QTest::newRow("both parts") << "{\\ifdraft #1\\else [#1]\\fi}"
                                << "ifdraft" << U << "plainly";
    QTest::newRow("unless") << "{\\unless\\ifdraft #1\\fi}"
                            << "ifdraft" << T << "never";
    QTest::newRow("ifcase") << "{\\ifcase\\n #1\\or x\\fi}" << none << U << "maybe";
    QTest::newRow("toggle off") << "{\\iftoggle{notes}{#1}{}}"
                                << "toggle notes" << F << "never";
    QTest::newRow("toggle on, false part") << "{\\iftoggle{notes}{}{#1}}"
                                           << "toggle notes" << T << "never";
    QTest::newRow("nottoggle") << "{\\nottoggle{notes}{#1}{}}"
                               << "toggle notes" << F << "plainly";
    QTest::newRow("ifthenelse boolean") << "{\\ifthenelse{\\boolean{long}}{#1}{}}"
                                        << "iflong" << T << "plainly";
    QTest::newRow("ifthenelse test")
        << "{\\ifthenelse{\\equal{a}{b}}{#1}{}}" << none << U << "maybe";
    // The toggle's name arrives as #2 and is known only at a use, so the value set for notes must
    // not decide this row.
    QTest::newRow("toggle named by a parameter") << "{\\iftoggle{#2}{#1}{}}"
                                                 << "toggle notes" << T << "maybe";
    QTest::newRow("file test") << "{\\IfFileExists{a.tex}{#1}{}}" << none << U << "maybe";
    // A word that starts with if may be a switch or a command that takes the group as its
    // argument. Without a declaration neither can be ruled out.
    QTest::newRow("undeclared word with a group") << "{\\ifwide{#1}}" << none << U << "maybe";
    QTest::newRow("a comment holds it") << "{% #1\n}" << none << U << "never";
    // The doubled sign belongs to the parameter of the inner \x, not to the first parameter of the
    // macro under test.
    QTest::newRow("nested parameter") << "{\\def\\x##1{##1}}" << none << U << "never";
    QTest::newRow("five open switches")
        << "{\\ifa\\ifb\\ifc\\ifd\\ife #1\\fi\\fi\\fi\\fi\\fi}" << none << U << "maybe";
    // The \drop and \show of these rows are defined by the test function from the head it puts
    // before the body. What the inner macro does with its argument decides the reading.
    QTest::newRow("handed to a macro that drops it") << "{\\drop{#1}}" << none << U << "never";
    QTest::newRow("handed to a macro that shows it") << "{\\show{#1}}" << none << U << "plainly";
    // The #1 stands 18 braces deep: the body's own and 17 more. Under \iffalse it would be never
    // typeset, yet the expected answer is maybe, because beyond a certain depth the body is not
    // weighed and no sure answer may be given.
    QTest::newRow("deeper than weighed")
        << "{" + QString("{").repeated(17) + "\\iffalse #1\\fi" + QString("}").repeated(17) + "}"
        << none << U << "maybe";
}

void TestTeXMacroReader::parameterWeighing()
{
    QFETCH(QString, body);
    QFETCH(QString, word);
    QFETCH(TeXSwitchText::Value, value);
    // Holds the bodies of the two helper macros: {} at 0 for \drop and {#1} at 2 for \show. The
    // body under test follows at 6, the size of the head.
    const QString head = QStringLiteral("{}{#1}");
    PlainText text(head + body);
    // Switches go into the text before the reader is made and before the definitions are read.
    if (!word.isEmpty())
        text.switches.insert(word, value);
    TeXMacroReader reader(text);
    defineAt(reader, text, QStringLiteral("drop"), QStringLiteral("m"), 0);
    defineAt(reader, text, QStringLiteral("show"), QStringLiteral("m"), 2);
    // Two parameters, so that a row may use #2 as well; only the first, index 0, is asked about.
    defineAt(reader, text, QStringLiteral("m"), QStringLiteral("mm"), int(head.size()));
    const TeXMacro* macro = reader.table().find(QStringLiteral("m"));
    QVERIFY(macro);
    QTEST(readingName(reader.typesetting(*macro, 0, 0)), "reading");
    // A file brought in after the definition may define it again: never is not sure.
    if (reader.typesetting(*macro, 0, 0) == TeXMacroTable::Never)
        QCOMPARE(readingName(reader.typesetting(*macro, 0, 1)), QStringLiteral("maybe"));
}

void TestTeXMacroReader::uses_data()
{
    // A definition's body and a use: the arguments not plainly typeset, and the cite made.
    QTest::addColumn<QString>("kinds");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("use");
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QString>("keys"); // null: no cite; empty: named, not read
    QTest::newRow("tied wrapper") << "m"
                                  << "{~\\cite{#1}}"
                                  << "\\m{A1, A2} rest" << QStringList() << "A1, A2";
    // Parts carry their delimiters: the optional argument is reported as [p], brackets included,
    // while the keys come without braces. It is listed because the body has no #1.
    QTest::newRow("second parameter") << "om"
                                      << "{~\\cite{#2}}"
                                      << "\\m[p]{A1}" << QStringList { "[p]:never" } << "A1";
    // The empty string says that a cite is made but its keys are not read, since the switch may
    // leave it out.
    QTest::newRow("wrapper under a switch") << "m"
                                            << "{\\ifdraft~\\cite{#1}\\fi}"
                                            << "\\m{A1}" << QStringList { "{A1}:maybe" } << "";
    QTest::newRow("footnote") << "m"
                              << "{\\footnote{\\cite{#1}}}"
                              << "\\m{A1}" << QStringList() << "A1";
    // The argument is still typeset plainly, so no part is listed. Only the cite is unreadable, as
    // text stands before it in the note.
    QTest::newRow("footnote, cite after text") << "m"
                                               << "{\\footnote{See \\cite{#1}}}"
                                               << "\\m{A1}" << QStringList() << "";
    QTest::newRow("dropped") << "m"
                             << "{}"
                             << "\\m{A1}" << QStringList { "{A1}:never" } << QString();
    QTest::newRow("no cite") << "m"
                             << "{\\emph{#1}}"
                             << "\\m{A1}" << QStringList() << QString();
}

void TestTeXMacroReader::uses()
{
    QFETCH(QString, kinds);
    QFETCH(QString, body);
    QFETCH(QString, use);
    PlainText text(body + QLatin1Char(' ') + use);
    TeXMacroReader reader(text);
    defineAt(reader, text, QStringLiteral("m"), kinds, 0);
    // The use starts after the body and one space. The body {~\cite{#1}} has 12 characters, so \m
    // stands at 13 and the end of the word, two characters on, is 15.
    const int pos = int(body.size()) + 1;
    const TeXMacroReader::Use found = reader.use(QStringLiteral("m"), pos, pos + 2, 0);
    QStringList parts;
    for (const TeXMacroReader::Part& part : found.parts)
        parts << text.macroText().mid(part.start, part.end - part.start) + QLatin1Char(':')
                + readingName(part.reading);
    QTEST(parts, "parts");
    QFETCH(QString, keys);
    // The comparison rests on null and empty strings being different: a null one means no cite, an
    // empty one a cite with unread keys.
    QCOMPARE(found.cites, !keys.isNull());
    if (!found.cites)
        return;
    // The tie is inside the body, so the cite starts at the macro's own backslash. An alias use
    // differs here: it starts one character earlier, at the tie in the text.
    QCOMPARE(found.cite.start, pos);
    QCOMPARE(found.cite.readable, !keys.isEmpty());
    if (found.cite.readable)
        QCOMPARE(text.macroText().mid(found.cite.keysFrom, found.cite.keysTo - found.cite.keysFrom),
            keys);
}

void TestTeXMacroReader::aliasUse_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("use");
    QTest::addColumn<QString>("keys"); // empty: named, not read
    QTest::addColumn<QString>("past");
    QTest::newRow("tied") << "cite"
                          << "x~\\oc{A1} rest"
                          << "A1"
                          << "{A1} rest";
    QTest::newRow("untied") << "cite"
                            << "x \\oc{A1} rest"
                            << ""
                            << "{A1} rest";
    // An alias of another cite command is still found as a cite, but its keys are not read even
    // with a tie before it.
    QTest::newRow("another cite command") << "citep"
                                          << "x~\\oc{A1} rest"
                                          << ""
                                          << "{A1} rest";
    QTest::newRow("no argument") << "cite"
                                 << "x~\\oc rest"
                                 << ""
                                 << " rest";
}

void TestTeXMacroReader::aliasUse()
{
    QFETCH(QString, source);
    QFETCH(QString, use);
    PlainText text(use);
    TeXMacroReader reader(text);
    // The alias is put straight into the table, with no definition in the text, so the text holds
    // the use alone.
    reader.table().let(QStringLiteral("oc"), source);
    const int pos = int(use.indexOf(QLatin1Char('\\')));
    // Receives the place where reading goes on. It is right after the word and not after the
    // argument, whether the keys are read or not: in x~\oc{A1} rest it is 5, the opening brace.
    int past = 0;
    const TeXCiteUse found = reader.aliasUse(QStringLiteral("oc"), pos, pos + 3, &past);
    QFETCH(QString, keys);
    QCOMPARE(found.readable, !keys.isEmpty());
    if (found.readable) {
        // Start is the tie before the word. In x~\oc{A1} the backslash is at 2, the cite starts at
        // 1, and the keys run from 6 to 8.
        QCOMPARE(found.start, pos - 1);
        QCOMPARE(use.mid(found.keysFrom, found.keysTo - found.keysFrom), keys);
    }
    QTEST(use.mid(past), "past");
}

void TestTeXMacroReader::uncertainDefinition()
{
    // A definition TeX may not read keeps the earlier one's places: a parameter the two read
    // differently may or may not be typeset.
    PlainText text(QStringLiteral("{#1} {}"));
    TeXMacroReader reader(text);
    defineAt(reader, text, QStringLiteral("m"), QStringLiteral("m"), 0);
    TeXMacroReader::Definition second;
    second.kinds = QStringLiteral("m");
    // The second body is the empty group after the space. Its opening brace is at 5, its closing
    // one at 6, and close lies one past that.
    second.open = 5;
    second.close = 7;
    second.uncertain = true;
    second.mayKeepEarlier = true;
    reader.define(QStringLiteral("m"), second);
    const TeXMacro* macro = reader.table().find(QStringLiteral("m"));
    QVERIFY(macro && macro->hasOther);
    QCOMPARE(reader.typesetting(*macro, 0, 0), TeXMacroTable::Maybe);
    // Without kinds the word is forgotten.
    reader.define(QStringLiteral("m"), TeXMacroReader::Definition());
    QVERIFY(!reader.table().find(QStringLiteral("m")));
}

void TestTeXMacroReader::booleanKeys_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("test");
    QTest::addColumn<QString>("key");
    // The keys have to match the words under which switch values are stored, such as toggle notes
    // or iflong in the weighing rows; otherwise a known value would not be found.
    QTest::newRow("toggle") << "iftoggle"
                            << "notes"
                            << "toggle notes";
    QTest::newRow("toggle with digits") << "nottoggle"
                                        << "draft2"
                                        << "toggle draft2";
    QTest::newRow("bool") << "ifbool"
                          << "long-version"
                          << "iflong-version";
    // The spaces inside the braces are not part of the key.
    QTest::newRow("ifthenelse boolean") << "ifthenelse"
                                        << "\\boolean{ long }"
                                        << "iflong";
    QTest::newRow("ifthenelse other test") << "ifthenelse"
                                           << "\\equal{a}{b}"
                                           << "";
    // A name that is only known after expansion gives an empty key, so no switch value can be
    // looked up for it.
    QTest::newRow("command") << "iftoggle"
                             << "\\jobname"
                             << "";
    QTest::newRow("parameter") << "iftoggle"
                               << "#1"
                               << "";
    QTest::newRow("too long") << "iftoggle" << QString(300, QLatin1Char('a')) << "";
}

void TestTeXMacroReader::booleanKeys()
{
    QFETCH(QString, command);
    QFETCH(QString, test);
    QTEST(TeXMacroReader::testKey(command, test), "key");
}

// The moc output is included at the end because the Q_OBJECT class is defined in this source file
// and must be complete before that code.
VORN_TEST_GUILESS_MAIN(TestTeXMacroReader)
#include "tst_texmacroreader.moc"
