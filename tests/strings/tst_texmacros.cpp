/*
 * Checks the table of TeX macros without a reader of definitions on top of it: the macros are
 * built by hand or from parameter text. The tests cover how parameter lists become kind letters,
 * how a body that wraps a cite is split into lead, keys and tail, how \let copies a meaning, and
 * how a use is cut into arguments. Several of them depend on what the table has taken in before,
 * so the order of define, let and readCite calls matters. The last ones ask one table repeatedly
 * and compare its answers with each other or with those of a fresh table.
 */
#include "plaintexmacrotext.h"
#include "testsupport.h"
#include "texmacros.h"

#include <QtTest>

namespace
{
// A macro whose parameters are all typeset plainly, as a definition's reading leaves it.
TeXMacro plainMacro(const QString& kinds)
{
    TeXMacro macro;
    macro.kinds = kinds;
    // One list of places for each kind letter, so that an index into kinds is also valid in
    // places. An empty list reads as never typeset, hence the default place, which has no
    // conditions, put into each.
    macro.places.resize(kinds.size());
    for (auto& places : macro.places)
        places.append(TeXParameterPlace());
    return macro;
}
} // namespace

// The enum values of TeXMacro::Cite travel through the data table as int, which spares a meta-type
// declaration; both sides are cast before they are compared.
class TestTeXMacros : public QObject
{
    Q_OBJECT
private slots:
    void parameterText_data();
    void parameterText();
    void documentCommandKinds_data();
    void documentCommandKinds();
    void commandKinds();
    void plainReading();
    void letCopiesWhileTheTableGrows_data();
    void letCopiesWhileTheTableGrows();
    void useArguments_data();
    void useArguments();
    void citeWrappers_data();
    void citeWrappers();
    void delimitedWalksAgree_data();
    void delimitedWalksAgree();
};

void TestTeXMacros::citeWrappers_data()
{
    QTest::addColumn<QString>("kinds");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("cite"); // TeXMacro::Cite
    QTest::addColumn<int>("parameter");
    QTest::addColumn<QString>("lead");
    QTest::addColumn<QString>("tail");
    QTest::newRow("tied") << "m"
                          << "~\\cite{#1}" << int(TeXMacro::Tied) << 0 << ""
                          << "";
    QTest::newRow("around") << "m"
                            << "\\unskip~\\cite{ #1 }." << int(TeXMacro::Tied) << 0 << "\\unskip"
                            << ".";
    QTest::newRow("second parameter") << "om"
                                      << "~\\cite{#2}" << int(TeXMacro::Tied) << 1 << ""
                                      << "";
    QTest::newRow("alias") << "m"
                           << "~\\oldcite{#1}" << int(TeXMacro::Tied) << 0 << ""
                           << "";
    // Here \rcite is itself a wrapper, defined by the test as ~~\cite{#1}~. One tie goes with the
    // cite, which leaves ~ on either side. Put inside the parentheses, this gives the lead (~ and
    // the tail ~).
    QTest::newRow("wrapper") << "m"
                             << "(\\rcite{#1})" << int(TeXMacro::Tied) << 0 << "(~"
                             << "~)";
    // For an Unread or NoCite row, -1 and the empty strings only fill the columns; the test
    // compares them for Tied rows alone.
    QTest::newRow("untied") << "m"
                            << "\\cite{#1}" << int(TeXMacro::Unread) << -1 << ""
                            << "";
    QTest::newRow("page note") << "om"
                               << "~\\cite[#1]{#2}" << int(TeXMacro::Unread) << -1 << ""
                               << "";
    QTest::newRow("two cites") << "mm"
                               << "~\\cite{#1}~\\cite{#2}" << int(TeXMacro::Unread) << -1 << ""
                               << "";
    // Lead and tail are fixed strings, while #1 changes with each use, so a body with a parameter
    // outside the cite is not read.
    QTest::newRow("text parameter") << "mm"
                                    << "#1~\\cite{#2}" << int(TeXMacro::Unread) << -1 << ""
                                    << "";
    QTest::newRow("a cite of its own")
        << "m"
        << "~\\cite{A1}~\\cite{#1}" << int(TeXMacro::Unread) << -1 << ""
        << "";
    // The keys are fixed in the body and do not come from the use, so this counts as NoCite and
    // not as Unread.
    QTest::newRow("keys written") << "m"
                                  << "#1~\\cite{A1}" << int(TeXMacro::NoCite) << -1 << ""
                                  << "";
    QTest::newRow("inner definition")
        << "m"
        << "\\def\\x##1{##1}~\\cite{#1}" << int(TeXMacro::Unread) << -1 << ""
        << "";
    // No tie is written, yet the result is Tied: a cite that opens a note needs none. The lead and
    // tail keep the note's command and braces.
    QTest::newRow("footnote") << "m"
                              << "\\footnote{\\cite{#1}}" << int(TeXMacro::Tied) << 0
                              << "\\footnote{"
                              << "}";
    QTest::newRow("margin note") << "m"
                                 << "\\marginpar{ \\cite{#1}.}" << int(TeXMacro::Tied) << 0
                                 << "\\marginpar{ "
                                 << ".}";
    QTest::newRow("footnote, cite after text")
        << "m"
        << "\\footnote{See \\cite{#1}}" << int(TeXMacro::Unread) << -1 << ""
        << "";
    QTest::newRow("no page note") << "m"
                                  << "\\emph{\\cite{#1}}" << int(TeXMacro::Unread) << -1 << ""
                                  << "";
    QTest::newRow("natbib") << "m"
                            << "~\\citep{#1}" << int(TeXMacro::Unread) << -1 << ""
                            << "";
    // A comment before the cite stays in the lead together with its line end. Without the line
    // end, text put after the lead would become part of the comment.
    QTest::newRow("comment") << "m"
                             << "% a note\n~\\cite{#1}" << int(TeXMacro::Tied) << 0 << "% a note\n"
                             << "";
    QTest::newRow("parameter in a comment")
        << "m"
        << "% ~\\cite{#1}\n~\\cite{#1}" << int(TeXMacro::Unread) << -1 << ""
        << "";
}

void TestTeXMacros::citeWrappers()
{
    QFETCH(QString, kinds);
    QFETCH(QString, body);
    TeXMacroTable table;
    // Has to be read and defined before the row's own body is, since that body may use \rcite and
    // readCite looks the word up in the table.
    TeXMacro rcite = plainMacro(QStringLiteral("m"));
    table.readCite(rcite, QStringLiteral("~~\\cite{#1}~"));
    QCOMPARE(int(rcite.cite), int(TeXMacro::Tied));
    QCOMPARE(rcite.citeLead, QStringLiteral("~"));
    table.define(QStringLiteral("rcite"), rcite);
    // The word cite was never defined in this table, yet it can be the source of an alias.
    table.let(QStringLiteral("oldcite"), QStringLiteral("cite"));
    QCOMPARE(table.citeCommandOf(QStringLiteral("oldcite")), QStringLiteral("cite"));
    TeXMacro macro = plainMacro(kinds);
    table.readCite(macro, body);
    QTEST(int(macro.cite), "cite");
    // Parameter, lead and tail have a meaning only when the cite was read as Tied.
    if (macro.cite == TeXMacro::Tied) {
        QTEST(macro.citeParameter, "parameter");
        QTEST(macro.citeLead, "lead");
        QTEST(macro.citeTail, "tail");
    }
    // A word defined again is no alias any more.
    table.define(QStringLiteral("oldcite"), macro);
    QVERIFY(table.citeCommandOf(QStringLiteral("oldcite")).isEmpty());
}

void TestTeXMacros::parameterText_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QString>("kinds");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("delimiters");
    QTest::newRow("none") << "" << true << ""
                          << "" << QStringList();
    QTest::newRow("two") << "#1#2" << true << "mm"
                         << "" << QStringList { "", "" };
    // A parameter followed by text before the next one or the end gets the kind d, and that text
    // is its delimiter.
    QTest::newRow("delimited") << "#1." << true << "d"
                               << "" << QStringList { "." };
    // Text before #1 is the prefix and belongs to no parameter; the closing parenthesis delimits
    // #1.
    QTest::newRow("prefix") << "(#1)" << true << "d"
                            << "(" << QStringList { ")" };
    // Delimiters keep one entry for each parameter, so the undelimited #1 has an empty one and
    // \end stands at index 1, beside the d in md.
    QTest::newRow("mixed") << "#1#2\\end" << true << "md"
                           << "" << QStringList { "", "\\end" };
    QTest::newRow("out of order") << "#2#1" << false << ""
                                  << "" << QStringList();
    QTest::newRow("lone sign") << "#" << false << ""
                               << "" << QStringList();
}

void TestTeXMacros::parameterText()
{
    QFETCH(QString, written);
    QString kinds;
    QString prefix;
    QStringList delimiters;
    QFETCH(bool, read);
    // Prefix and delimiters are checked only after success, but the kinds are compared for refused
    // text too and must then be empty.
    QCOMPARE(TeXMacroTable::readParameterText(written, &kinds, &prefix, &delimiters), read);
    QTEST(kinds, "kinds");
    if (read) {
        QTEST(prefix, "prefix");
        QTEST(delimiters, "delimiters");
    }
}

void TestTeXMacros::documentCommandKinds_data()
{
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QString>("kinds");
    QTest::newRow("m") << "m"
                       << "m";
    QTest::newRow("s o m") << "s o m"
                           << "som";
    // The default is skipped as a balanced group, inner braces included, and O becomes o, because
    // a default does not change how the argument is found.
    QTest::newRow("default") << "O{x{y}} m"
                             << "om";
    // The + and ! modifiers leave no letter of their own.
    QTest::newRow("long") << "+m !o"
                          << "mo";
    // A specification that cannot be read as a whole gives a null string, not the kinds found so
    // far.
    QTest::newRow("unclosed default") << "O{x m" << QString();
    QTest::newRow("delimited") << "u{.}" << QString();
    // TeX macros take at most nine parameters, so a tenth letter makes the specification
    // unreadable.
    QTest::newRow("ten") << "mmmmmmmmmm" << QString();
}

void TestTeXMacros::documentCommandKinds()
{
    QFETCH(QString, spec);
    QFETCH(QString, kinds);
    const QString read = TeXMacroTable::documentCommandKinds(spec);
    QCOMPARE(read, kinds);
    // Needed beside the comparison above, since QString's equality treats null and empty as the
    // same. Null says unreadable, empty says no arguments.
    QCOMPARE(read.isNull(), kinds.isNull());
}

void TestTeXMacros::commandKinds()
{
    QCOMPARE(TeXMacroTable::commandKinds(0, false), QString(""));
    QCOMPARE(TeXMacroTable::commandKinds(2, false), QString("mm"));
    // The optional argument is one of the two that are counted: the result is om, not omm.
    QCOMPARE(TeXMacroTable::commandKinds(2, true), QString("om"));
    QVERIFY(TeXMacroTable::commandKinds(10, false).isNull());
    QVERIFY(TeXMacroTable::commandKinds(-1, false).isNull());
}

void TestTeXMacros::plainReading()
{
    TeXMacro macro = plainMacro(QStringLiteral("mm"));
    // With no place left, the body does not typeset the second parameter.
    macro.places[1].clear();
    QCOMPARE(TeXMacroTable::plainReading(macro, 0), TeXMacroTable::Plainly);
    QCOMPARE(TeXMacroTable::plainReading(macro, 1), TeXMacroTable::Never);
    // If the definition may not be the one in force, an absent place proves nothing, so never
    // weakens to maybe.
    macro.uncertain = true;
    QCOMPARE(TeXMacroTable::plainReading(macro, 1), TeXMacroTable::Maybe);
    // The place now depends on ifdraft. plainReading is given no switch values, so it cannot tell
    // whether the condition holds.
    macro.places[0][0].conditions.append({ QStringLiteral("ifdraft"), true });
    QCOMPARE(TeXMacroTable::plainReading(macro, 0), TeXMacroTable::Maybe);
}

void TestTeXMacros::letCopiesWhileTheTableGrows_data()
{
    QTest::addColumn<int>("count");
    // The number of macros already in the table varies, so that its growth falls on different
    // inserts in the test.
    for (int count = 40; count <= 60; count += 4)
        QTest::newRow(qPrintable(QString::number(count))) << count;
    QTest::newRow("48") << 48;
}

// "\let\note\todo" after many macros: the insert grows the table the meaning is read from.
// The sanitizer build runs this row by row.
void TestTeXMacros::letCopiesWhileTheTableGrows()
{
    QFETCH(int, count);
    TeXMacroTable table;
    for (int k = 0; k < count; ++k) {
        TeXMacro macro = plainMacro(QStringLiteral("mm"));
        macro.delimiters = QStringList { QString(), QString() };
        // Adds a second place, under a condition, beside the plain one, so that each entry owns
        // nested lists which have to survive a move or a copy.
        macro.places[1].append({ { { QStringLiteral("ifdraft%1").arg(k), true } }, false });
        table.define(QStringLiteral("m%1").arg(k), macro);
    }
    TeXMacro todo = plainMacro(QStringLiteral("om"));
    // Makes the second parameter never typeset. The copies are checked for this, which shows that
    // their places came along and not just the kinds.
    todo.places[1].clear();
    todo.prefix = QStringLiteral("todo prefix that is long enough to live on the heap");
    table.define(QStringLiteral("todo"), todo);
    // Each new name may be the insert that grows the table.
    for (int k = 0; k < 64; ++k) {
        const QString target = QStringLiteral("note%1").arg(k);
        table.let(target, QStringLiteral("todo"));
        // Looked up again after each \let and used only until the next one, because a pointer into
        // the table may not outlast an insert.
        const TeXMacro* note = table.find(target);
        QVERIFY(note);
        QCOMPARE(note->kinds, QString("om"));
        QCOMPARE(note->prefix, todo.prefix);
        QCOMPARE(TeXMacroTable::plainReading(*note, 1), TeXMacroTable::Never);
    }
    // A word the table does not know leaves none behind.
    table.let(QStringLiteral("note0"), QStringLiteral("relax"));
    QVERIFY(!table.find(QStringLiteral("note0")));
    QVERIFY(table.find(QStringLiteral("m0")));
}

void TestTeXMacros::useArguments_data()
{
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<QString>("use");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("braced") << "#1#2"
                            << "{a}{b} rest" << QStringList { "{a}", "{b}" };
    QTest::newRow("delimited") << "#1."
                               << "a b. rest" << QStringList { "a b" };
    // A period inside braces does not end the argument. The one after c does, and the delimiter
    // itself is left out of the range.
    QTest::newRow("delimiter after a group") << "#1."
                                             << "{a.b}c. rest" << QStringList { "{a.b}c" };
    QTest::newRow("delimiter missing") << "#1."
                                       << "a b rest" << QStringList();
    // The closing brace ends the group around the use before a period is found, so there is no
    // match and the list is empty, not partly filled.
    QTest::newRow("group closes first") << "#1."
                                        << "a} b." << QStringList();
    QTest::newRow("prefix") << "(#1)"
                            << "(x) rest" << QStringList { "x" };
    QTest::newRow("prefix missing") << "(#1)"
                                    << "x) rest" << QStringList();
}

void TestTeXMacros::useArguments()
{
    QFETCH(QString, parameters);
    QFETCH(QString, use);
    TeXMacro macro;
    // Fills the macro from the row's parameter text, so these rows rest on readParameterText
    // working; a refusal stops the row here.
    QVERIFY(TeXMacroTable::readParameterText(
        parameters, &macro.kinds, &macro.prefix, &macro.delimiters));
    macro.places.resize(macro.kinds.size());
    PlainText text(use);
    TeXMacroTable table;
    int after = 0;
    QStringList found;
    for (const TeXMacroArgument& argument :
        table.arguments(macro, text, 0, int(use.size()), &after))
        found << use.mid(argument.start, argument.end - argument.start);
    // Braced arguments are compared with their braces, delimited ones without their delimiter or
    // prefix.
    QTEST(found, "arguments");
    // Asked again, the same.
    QStringList again;
    // The second call goes to the same table and the same text, so whatever the first one left
    // behind in them must not change the answer.
    for (const TeXMacroArgument& argument :
        table.arguments(macro, text, 0, int(use.size()), &after))
        again << use.mid(argument.start, argument.end - argument.start);
    QCOMPARE(again, found);
}

void TestTeXMacros::delimitedWalksAgree_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit"); // -1: the text's end
    QTest::newRow("plain") << "a b c. d e. f" << -1;
    QTest::newRow("groups") << "a {b. c} d {e {f.} g}. h. {i" << -1;
    QTest::newRow("group closes first") << "a b} c. d {e} f." << -1;
    QTest::newRow("comments") << "a % b.\n c. d %.\n e." << -1;
    // In TeX \. is one control symbol, while in \\. the period stands by itself after a complete
    // \\. A walk that starts between the two characters sees something else than one that starts
    // before them.
    QTest::newRow("escapes") << "a \\. b \\\\. c \\{. d." << -1;
    QTest::newRow("unclosed group") << "a {b. c. d" << -1;
    // The limit of 12 falls inside the comment, whose sign is at 10, and the only period lies
    // beyond it.
    QTest::newRow("bounded") << "a b {c} d % e\n f g h i. j" << 12;
    QTest::newRow("none") << "a {b} c % d\n e" << -1;
}

void TestTeXMacros::delimitedWalksAgree()
{
    // A walk that goes on from an earlier one's path ends where a walk of its own would,
    // wherever it starts (in a group, a comment, an escape), in the order a reader asks.
    QFETCH(QString, text);
    QFETCH(int, limit);
    if (limit < 0)
        limit = int(text.size());
    const QString delimiter = QStringLiteral(".");
    // One text and one table serve every start in the loop, while the other side gets a new pair
    // each time and so has no earlier walk to lean on.
    PlainText shared(text);
    TeXMacroTable table;
    // Goes up to and including the text's size, so the empty rest and, in the bounded row, starts
    // at or past the limit are asked about as well.
    for (int from = 0; from <= text.size(); ++from) {
        PlainText own(text);
        TeXMacroTable fresh;
        QCOMPARE(table.delimitedArgumentEnd(shared, from, limit, delimiter),
            fresh.delimitedArgumentEnd(own, from, limit, delimiter));
    }
    // Backwards too: a walk never answers for a place it has not gone over.
    TeXMacroTable backwards;
    // Going down, each start lies before all the earlier ones, so an answer found from a later
    // place cannot simply be taken over: a brace, an escape or a comment sign in between may
    // change it.
    for (int from = int(text.size()); from >= 0; --from) {
        PlainText own(text);
        TeXMacroTable fresh;
        QCOMPARE(backwards.delimitedArgumentEnd(shared, from, limit, delimiter),
            fresh.delimitedArgumentEnd(own, from, limit, delimiter));
    }
}

// Comes after the whole class, and the moc output for its Q_OBJECT follows in the same source
// file.
VORN_TEST_GUILESS_MAIN(TestTeXMacros)
#include "tst_texmacros.moc"
