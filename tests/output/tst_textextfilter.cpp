/*
 * Checks how lists of tagged runs become TeX source, with default output and with Latin-1 output.
 * The data functions pair a run list with the exact TeX expected, and the test functions give the
 * runs to a new filter and compare. Each expected string then goes through a small scanner for
 * braces and dollar signs, so a mistyped expectation fails too. The last test gives up exact text
 * and asks only for balance, on input whose tags close in the wrong order or not at all.
 */
#include "testsupport.h"
#include "textextfilter.h"
#include "texttags.h"

namespace
{

using Runs = QVector<tagTextTable>;

// A straight double quote: T1's own glyph where the encoding has one, else typewriter's.
#define QUOTE                                                                                      \
    "{\\ifcsname\\csname cf@encoding\\endcsname\\string\\textquotedbl\\endcsname"                  \
    "\\textquotedbl\\else\\ttfamily\\char34 \\fi}"

// The text stays empty, so a run built here can act through its number alone.
tagTextTable tag(int number)
{
    return { number, QString() };
}

// The tag -1 marks a run as text; splitString() in the list writer's tests shows the same value.
tagTextTable text(const QString& value)
{
    return { -1, value };
}

// True when braces nest back to zero and dollars come in pairs. For "$^{2}$" the depth goes 1, 0
// and the dollars reach 2. A closing brace ahead of its opening one fails at once, so "}{" is
// refused although its sum is zero.
bool balancedInTextextfilter(const QString& tex)
{
    int depth = 0;
    int dollars = 0;
    for (int i = 0; i < tex.size(); ++i) {
        const QChar c = tex.at(i);
        // A backslash takes the next character with it, so \{ and \$ do not count. A command such
        // as \textbf loses just its first letter, which changes neither count; its argument brace
        // is still seen.
        if (c == QLatin1Char('\\'))
            ++i;
        else if (c == QLatin1Char('{'))
            ++depth;
        else if (c == QLatin1Char('}') && --depth < 0)
            return false;
        else if (c == QLatin1Char('$'))
            ++dollars;
    }
    // An odd number of dollars means a formula was left open.
    return depth == 0 && dollars % 2 == 0;
}

} // namespace

// The TeX writer of list entries.
class tst_TeXTextFilter : public QObject
{
    Q_OBJECT

private slots:
    // QtTest pairs a test with its table by the suffix _data, so the two names must change
    // together.
    void runs_data();
    void runs();
    void latin1Symbols_data();
    void latin1Symbols();
    void entriesBalance();
};

void tst_TeXTextFilter::runs_data()
{
    QTest::addColumn<Runs>("input");
    QTest::addColumn<QString>("tex");

    QTest::newRow("bold percent")
        << Runs { text("a_b"), tag(TagBoldOn), text("50%"), tag(TagBoldOff) }
        << QStringLiteral("a\\_b\\textbf{50\\%}");
    QTest::newRow("superscript") << Runs { tag(TagSuperscriptOn), text("2"), tag(TagSuperscriptOff) }
                                 << QStringLiteral("$^{2}$");
    // A run numbered TagCount, with no text of its own, stands for a tab.
    QTest::newRow("tab run") << Runs { tag(TagCount) } << QStringLiteral("\t");
    QTest::newRow("line break") << Runs { tag(TagLineBreak) } << QStringLiteral("\\par ");
    QTest::newRow("backslash") << Runs { text("C:\\x") } << QStringLiteral("C:\\textbackslash{}x");
    QTest::newRow("tilde and circumflex")
        << Runs { text("~^") } << QStringLiteral("\\textasciitilde{}\\textasciicircum{}");
    QTest::newRow("the other seven")
        << Runs { text("{}$&#_%") } << QStringLiteral("\\{\\}\\$\\&\\#\\_\\%");
    QTest::newRow("less, greater, bar") << Runs { text("aged <60, >=5 | x") }
                                        << QStringLiteral("aged \\textless{}60, \\textgreater{}=5 "
                                                          "\\textbar{} x");
    QTest::newRow("straight double quote")
        << Runs { text("say \"hi\"") } << QStringLiteral("say " QUOTE "hi" QUOTE);
    // Commands such as \textless belong to text mode, so inside a formula they are wrapped in
    // \mbox. The two neighbours share one box.
    QTest::newRow("less and quote in math") << Runs { tag(TagSuperscriptOn), text("<\""),
        tag(TagSuperscriptOff) } << QStringLiteral("$^{\\mbox{\\textless{}" QUOTE "}}$");
    QTest::newRow("letters pass") << Runs { text("\u00E9 \u03B1 \u65E5\u672C") }
                                  << QStringLiteral("\u00E9 \u03B1 \u65E5\u672C");
    QTest::newRow("empty run") << Runs { text(QString()), text("a") } << QStringLiteral("a");
    // A closing tag with nothing open writes nothing; a stray brace here would unbalance the whole
    // document.
    QTest::newRow("closing without opening")
        << Runs { tag(TagBoldOff), text("x"), tag(TagSubscriptOff) } << QStringLiteral("x");
    // What is still open when the runs end is closed from the inside out: the subscript with its
    // formula, then the italic group.
    QTest::newRow("open at the end")
        << Runs { tag(TagItalicOn), tag(TagSubscriptOn), text("2") }
        << QStringLiteral("\\textit{$_{2}$}");
    // TeX groups must nest. Ending italic while bold is open therefore closes both and opens bold
    // again for the "c".
    QTest::newRow("crossed")
        << Runs { tag(TagItalicOn), text("a"), tag(TagBoldOn), text("b"), tag(TagItalicOff),
               text("c"), tag(TagBoldOff) }
        << QStringLiteral("\\textit{a\\textbf{b}}\\textbf{c}");
    // A script within a script stays in the formula already open, so only the outer one writes
    // dollars.
    QTest::newRow("script inside script")
        << Runs { tag(TagSuperscriptOn), text("a"), tag(TagSubscriptOn), text("b"),
               tag(TagSubscriptOff), tag(TagSuperscriptOff) }
        << QStringLiteral("$^{a_{b}}$");
    // Ending the superscript ends the formula, and the subscript inside goes with it. The
    // subscript is still wanted for "c", so it starts a formula of its own.
    QTest::newRow("crossed scripts")
        << Runs { tag(TagSuperscriptOn), text("a"), tag(TagSubscriptOn), text("b"),
               tag(TagSuperscriptOff), text("c"), tag(TagSubscriptOff) }
        << QStringLiteral("$^{a_{b}}$$_{c}$");
    // TeX allows no \par inside a formula, so the script is closed before the break and opened
    // again after it.
    QTest::newRow("line break in math")
        << Runs { tag(TagSuperscriptOn), text("a"), tag(TagLineBreak), text("b"),
               tag(TagSuperscriptOff) }
        << QStringLiteral("$^{a}$\\par $^{b}$");
    // Bold is reopened after the break although its closing tag follows directly, which leaves the
    // empty \textbf{}.
    QTest::newRow("line break in bold") << Runs { tag(TagBoldOn), text("A: T"), tag(TagLineBreak),
        tag(TagBoldOff) } << QStringLiteral("\\textbf{A: T}\\par \\textbf{}");
    QTest::newRow("stray italic across a break")
        << Runs { tag(TagItalicOn), text("in vivo"), tag(TagLineBreak), text("and in vitro") }
        << QStringLiteral("\\textit{in vivo}\\par \\textit{and in vitro}");
    QTest::newRow("break in bold in underline")
        << Runs { tag(TagUnderlineOn), tag(TagBoldOn), text("a"), tag(TagLineBreak), text("b") }
        << QStringLiteral("\\underline{\\textbf{a}}\\par \\underline{\\textbf{b}}");
    QTest::newRow("script inside bold inside script") << Runs { tag(TagSubscriptOn), tag(TagBoldOn),
        tag(TagSuperscriptOn), text("2"), tag(TagSuperscriptOff), tag(TagBoldOff),
        tag(TagSubscriptOff) } << QStringLiteral("$_{\\textbf{$^{2}$}}$");
    QTest::newRow("script inside underline inside script")
        << Runs { tag(TagSuperscriptOn), tag(TagUnderlineOn), tag(TagSubscriptOn), text("2") }
        << QStringLiteral("$^{\\underline{_{2}}}$");
    QTest::newRow("text command in math")
        << Runs { tag(TagSuperscriptOn), text("~\\"), tag(TagSuperscriptOff) }
        << QStringLiteral("$^{\\mbox{\\textasciitilde{}\\textbackslash{}}}$");
    // TeX rejects two superscripts on one base. The empty group {} gives the second one a base of
    // its own.
    QTest::newRow("two superscripts in math")
        << Runs { tag(TagSuperscriptOn), tag(TagSuperscriptOn), text("a"), tag(TagSuperscriptOff),
               tag(TagSuperscriptOn), text("b"), tag(TagSuperscriptOff), tag(TagSuperscriptOff) }
        << QStringLiteral("$^{^{a}{}^{b}}$");
    // One base takes one subscript and one superscript, so "1" and "2" share the x. The second
    // subscript, "3", needs the empty group.
    QTest::newRow("sub, sup, sub on one base")
        << Runs { tag(TagSuperscriptOn), text("x"), tag(TagSubscriptOn), text("1"),
               tag(TagSubscriptOff), tag(TagSuperscriptOn), text("2"), tag(TagSuperscriptOff),
               tag(TagSubscriptOn), text("3"), tag(TagSubscriptOff), tag(TagSuperscriptOff) }
        << QStringLiteral("$^{x_{1}^{2}{}_{3}}$");
    // TeX ignores blanks in math, so "2" would still land on the x as a double superscript without
    // the {} after the blank.
    QTest::newRow("a blank is no base")
        << Runs { tag(TagSuperscriptOn), text("x"), tag(TagSuperscriptOn), text("1"),
               tag(TagSuperscriptOff), text(" "), tag(TagSuperscriptOn), text("2"),
               tag(TagSuperscriptOff), tag(TagSuperscriptOff) }
        << QStringLiteral("$^{x^{1} {}^{2}}$");
    QTest::newRow("letters beyond ASCII in math")
        << Runs { tag(TagSuperscriptOn), text("\u00E9\u00B0"), tag(TagSuperscriptOff) }
        << QStringLiteral("$^{\\mbox{\u00E9\u00B0}}$");
}

// A failed QCOMPARE leaves the function, so the scanner sees an expected string only when the
// output equals it.
void tst_TeXTextFilter::runs()
{
    QFETCH(Runs, input);
    QFETCH(QString, tex);
    TeXTextFilter filter;
    QCOMPARE(filter.output(input), tex);
    QVERIFY(balancedInTextextfilter(tex));
}

// For Latin-1 output, every character the "latin1" input encoding takes for math goes out
// as its text command; other characters stay as they are.
void tst_TeXTextFilter::latin1Symbols_data()
{
    QTest::addColumn<Runs>("input");
    QTest::addColumn<QString>("tex");
    // The empty braces end each command name; without them TeX would swallow the blank that
    // follows.
    QTest::newRow("text") << Runs { text(QStringLiteral("\u00B5 \u00B1 \u00D7 \u00F7 \u00AC"
                                                        " \u00B0 \u00B2 \u00B3 \u00B9")) }
                          << QStringLiteral("\\textmu{} \\textpm{} \\texttimes{} \\textdiv{} "
                                            "\\textlnot{} \\textdegree{} \\texttwosuperior{} "
                                            "\\textthreesuperior{} \\textonesuperior{}");
    // The first three are Latin-1 characters too, yet they pass; the alpha lies outside Latin-1
    // and is also left alone.
    QTest::newRow("others stay") << Runs { text(QStringLiteral("\u00E9\u00BD\u00A7 \u03B1")) }
                                 << QStringLiteral("\u00E9\u00BD\u00A7 \u03B1");
    QTest::newRow("in math") << Runs { tag(TagSubscriptOn), text(QStringLiteral("\u00B1")),
        tag(TagSubscriptOff) }
                             << QStringLiteral("$_{\\mbox{\\textpm{}}}$");
}

void tst_TeXTextFilter::latin1Symbols()
{
    QFETCH(Runs, input);
    QFETCH(QString, tex);
    TeXTextFilter filter(true);
    QCOMPARE(filter.output(input), tex);
    QVERIFY(balancedInTextextfilter(tex));
    // Without Latin-1 output every character passes unchanged.
    QVERIFY(!TeXTextFilter().output(input).contains(QStringLiteral("\\textmu")));
}

// One filter serves all the entries, so effects left open by one must not put closing braces into
// the next.
void tst_TeXTextFilter::entriesBalance()
{
    TeXTextFilter filter;
    // The second entry closes bold before any opening and leaves a superscript open. The third
    // ends italic while a subscript is open inside it, then ends that subscript under two newer
    // effects.
    const QList<Runs> entries {
        { text("\\ { } ~ ^ % # _ $ & < > | \"") },
        { tag(TagBoldOff), text("}"), tag(TagSuperscriptOn), text("{$") },
        { tag(TagItalicOn), tag(TagSubscriptOn), tag(TagItalicOff), text("x"),
            tag(TagSuperscriptOn), tag(TagBoldOn), tag(TagSubscriptOff) },
    };
    for (const Runs& entry : entries) {
        const QString tex = filter.output(entry);
        QVERIFY2(balancedInTextextfilter(tex), qPrintable(tex));
    }
}

// The class is declared in a .cpp file, so the moc output has to be included after it for the
// meta-object to be linked.
VORN_TEST_GUILESS_MAIN(tst_TeXTextFilter)
#include "tst_textextfilter.moc"
