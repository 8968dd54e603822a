#include "../recordui/modelfixture.h"
#include "characters.h"
#include "makerefmanuscripts.h"
#include "messages.h"
#include "testsupport.h"
#include "textextparse.h"

#include <QRegularExpression>

namespace
{
// The record numbers cited, joined by ",".
QString citedNumbers(const QVector<tagRecordPosition>& marks)
{
    QStringList numbers;
    for (const tagRecordPosition& mark : marks)
        numbers << QString::number(mark.recordNumber);
    return numbers.join(QLatin1Char(','));
}

// The commands left as written, as "command@place", joined by "|".
QString namedMarks(const QVector<TextParse::LeftMark>& marks)
{
    QStringList named;
    for (const TextParse::LeftMark& mark : marks)
        named << mark.markText + QLatin1Char('@') + mark.place;
    return named.join(QLatin1Char('|'));
}
} // namespace

// Conditionals as TeX's skipping counts them, whoever declared them, and verbatim
// environments and commands that the document declares itself.
class tst_TeXSwitches : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void switches_data();
    void switches();
    void setters_data();
    void setters();
    void switchRows_data();
    void switchRows();
    void unknownSwitchNamedInRun();
    void macrosAndTestsNamedInRun();
    void hostileShapesRead_data();
    void hostileShapesRead();
    void broughtInFiles();
    void broughtInNamedInRun();
    void broughtInWhereRead_data();
    void broughtInWhereRead();
    void keysStandAlone_data();
    void keysStandAlone();
    void otherCitesNamed_data();
    void otherCitesNamed();
    void declaredVerbatim_data();
    void declaredVerbatim();
    void farBracesNamedShort_data();
    void farBracesNamedShort();
    void doubtNamedInRun();
    void thesisRun();

private:
    // Runs the maker over a TeX document named base ".tex" with the text given; the result
    // document, empty when the run did not succeed.
    QString runDocument(const QString& base, const QString& document)
    {
        const QString path = folder.filePath(base + QStringLiteral(".tex"));
        QFile::remove(folder.filePath(base + QStringLiteral("2.tex")));
        if (!TestSupport::writeAll(path, document.toUtf8())
            || MakeRefManuscripts::run(
                   &model, path, MakeRefRun::TeX, CodeUtf8, { false, true, true, false, false })
                != int(QDialog::Accepted))
            return QString();
        return QString::fromUtf8(
            TestSupport::readAll(folder.filePath(base + QStringLiteral("2.tex"))));
    }

    QTemporaryDir folder;
    DataModel model;
    QStringList messages;
};

void tst_TeXSwitches::initTestCase()
{
    ModelFixture::setUpProgram();
    QVERIFY(ModelFixture::useSettingsIn(folder));
    QVERIFY(MakeRefManuscripts::createDataFiles(folder.filePath(QStringLiteral("data")), model));
}

void tst_TeXSwitches::init()
{
    messages.clear();
    Messages::setHandler([this](const Messages::Request& request) {
        messages << request.text;
        return QMessageBox::Ok;
    });
    MakeRefManuscripts::setFormats();
}

void tst_TeXSwitches::cleanup()
{
    Messages::setHandler(nullptr);
}

void tst_TeXSwitches::switches_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cited");
    QTest::addColumn<QString>("named");
    QTest::newRow("class switch in iffalse")
        << QStringLiteral("\\iffalse\n\\ifphd this thesis \\else this report \\fi follows~\\cite{"
                          "Papers: 21}\nand~\\cite{Papers: 22}.\n\\fi\nShown~\\cite{Papers: 3}.")
        << QStringLiteral("3")
        << QStringLiteral("~\\cite{Papers: 21}@conditional|~\\cite{Papers: 22}@conditional");
    QTest::newRow("class switch in the chosen part of iftrue")
        << QStringLiteral("\\iftrue\n\\ifphd this thesis \\else this report \\fi "
                          "follows~\\cite{Papers: 3}.\n\\else\nOld~\\cite{Papers: 26}.\n\\fi\n"
                          "The examiner~\\cite{Papers: 27}.")
        << QStringLiteral("3,27")
        << QStringLiteral("~\\cite{Papers: 26}@conditional:\\else of \\iftrue");
    QTest::newRow("package switch in iffalse")
        << QStringLiteral("\\iffalse \\ifCLASSOPTIONcompsoc a\\fi Draft~\\cite{Papers: 5}\\fi "
                          "Shown~\\cite{Papers: 6}.")
        << QStringLiteral("6") << QStringLiteral("~\\cite{Papers: 5}@conditional");
    QTest::newRow("package switch in the chosen part of iftrue")
        << QStringLiteral("\\iftrue \\iftutex a\\else b\\fi Kept~\\cite{Papers: 3}\\else "
                          "Old~\\cite{Papers: 4}\\fi Shown~\\cite{Papers: 6}.")
        << QStringLiteral("3,6")
        << QStringLiteral("~\\cite{Papers: 4}@conditional:\\else of \\iftrue");
    QTest::newRow("nested switches of a class")
        << QStringLiteral("\\iffalse \\if@twoside \\ifphd a\\else b\\fi\\else c\\fi Draft~\\cite{"
                          "Papers: 5}\\fi Shown~\\cite{Papers: 6}.")
        << QStringLiteral("6") << QStringLiteral("~\\cite{Papers: 5}@conditional");
    QTest::newRow("commands of packages are no conditionals")
        << QStringLiteral("\\iffalse \\iftoggle{long}{a}{b} \\ifthenelse{\\boolean{x}}{a}{b} "
                          "$a \\iff b$ \\ifstrequal{a}{b}{c}{d} Draft~\\cite{Papers: 5}\\fi "
                          "Shown~\\cite{Papers: 6}.")
        << QStringLiteral("6") << QStringLiteral("~\\cite{Papers: 5}@conditional");
    QTest::newRow("macros of the document are no conditionals")
        << QStringLiteral("\\newcommand{\\ifmine}[1]{#1}\\def\\ifours{x}\\let\\ifnone\\relax\n"
                          "\\iffalse \\ifmine{a} \\ifours \\ifnone Draft~\\cite{Papers: 5}\\fi "
                          "Shown~\\cite{Papers: 6}.")
        << QStringLiteral("6") << QStringLiteral("~\\cite{Papers: 5}@conditional");
    QTest::newRow("a word defined in a switched-off part")
        << QStringLiteral("\\iffalse \\newif\\ifdraft \\def\\ifready{} Draft~\\cite{Papers: 5}\\fi "
                          "Shown~\\cite{Papers: 6}.")
        << QStringLiteral("6") << QStringLiteral("~\\cite{Papers: 5}@conditional");
    QTest::newRow("a class switch let to another")
        << QStringLiteral("\\let\\ifmine\\ifphd\n\\iftrue \\ifmine a\\else b\\fi Kept~\\cite{"
                          "Papers: 3}\\else Old~\\cite{Papers: 4}\\fi")
        << QStringLiteral("3")
        << QStringLiteral("~\\cite{Papers: 4}@conditional:\\else of \\iftrue");
    QTest::newRow("conditionals in the bodies of xparse and etoolbox definitions")
        << QStringLiteral("\\NewDocumentCommand\\hide{m}{\\iffalse #1}\\NewDocumentEnvironment{"
                          "draft}{}{\\iffalse}{\\fi}\\newrobustcmd{\\alsohide}{\\iffalse}\n"
                          "\\NewDocumentCommand{\\ifmine}{m}{#1}\\iffalse \\ifmine{a}\\fi "
                          "Shown~\\cite{Papers: 3}.")
        << QStringLiteral("3") << QString();
    QTest::newRow("a word with a group may be a command")
        << QStringLiteral("\\iffalse \\ifxyz{a} Draft~\\cite{Papers: 5}\\fi Unsure~\\cite{Papers: "
                          "7}\\fi Shown~\\cite{Papers: 6}.")
        << QStringLiteral("6")
        << QStringLiteral("~\\cite{Papers: 5}@conditional|~\\cite{Papers: 7}@doubt:\\ifxyz");
    QTest::newRow("a word with a group whose count would skip the end is a command")
        << QStringLiteral("\\iffalse \\iflang{en}{a}{b} Draft~\\cite{Papers: 5}\\fi Shown~\\cite{"
                          "Papers: 6}.\n\\end{document}\n\\fi")
        << QStringLiteral("6") << QStringLiteral("~\\cite{Papers: 5}@conditional");
    QTest::newRow("a word with a group whose count never ends is a command") << QStringLiteral(
        "\\iffalse \\iflang{en}{a}{b} Draft~\\cite{Papers: 5}\\fi Shown~\\cite{"
        "Papers: 6}.") << QStringLiteral("6") << QStringLiteral("~\\cite{Papers: 5}@conditional");
    QTest::newRow("the else of a word with a group in a chosen part")
        << QStringLiteral("\\iftrue \\ifxyz{a}\\else Unsure~\\cite{Papers: 5}\\fi Kept~\\cite{"
                          "Papers: 6}\\else Old~\\cite{Papers: 7}\\fi Shown~\\cite{Papers: 8}.")
        << QStringLiteral("6,8")
        << QStringLiteral("~\\cite{Papers: 5}@doubt:\\ifxyz|~\\cite{Papers: 7}@conditional:\\else "
                          "of \\iftrue");
    QTest::newRow("an undeclared name made by csname is no conditional")
        << QStringLiteral("\\expandafter\\ifx\\csname ifdraft\\endcsname\\relax\\else\\fi\n"
                          "\\iftrue a\\else Old~\\cite{Papers: 4}\\fi Shown~\\cite{Papers: 3}.")
        << QStringLiteral("3")
        << QStringLiteral("~\\cite{Papers: 4}@conditional:\\else of \\iftrue");
    QTest::newRow("a declared switch with a group is sure")
        << QStringLiteral("\\newif\\ifdraft\n\\iffalse \\ifdraft{a}\\fi Draft~\\cite{Papers: 5}"
                          "\\fi Shown~\\cite{Papers: 6}.")
        << QStringLiteral("6") << QStringLiteral("~\\cite{Papers: 5}@conditional");
}

void tst_TeXSwitches::switches()
{
    QFETCH(QString, text);
    QFETCH(QString, cited);
    QFETCH(QString, named);
    TeXTextParse scanner(QStringLiteral("Papers"), nullptr, text);
    QCOMPARE(scanner.parse(), 0);
    QCOMPARE(citedNumbers(scanner.recordPositions()), cited);
    QCOMPARE(namedMarks(scanner.leftMarks()), named);
}

void tst_TeXSwitches::setters_data()
{
    QTest::addColumn<QString>("preamble");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("cited");
    QTest::addColumn<QString>("named");
    const QString draftOff = QStringLiteral("~\\cite{Papers: 4}@conditional:\\ifdraft");
    for (const MakeRefManuscripts::TeXSetterRow& row : MakeRefManuscripts::texSetterRows()) {
        QStringList cited;
        for (const int k : row.shown)
            cited << QString::number(k);
        QTest::newRow(row.name) << QString::fromUtf8(row.preamble) << QString::fromUtf8(row.body)
                                << cited.join(QLatin1Char(',')) << QString::fromUtf8(row.named);
    }
    // What the scanner cannot know stays cited, as TeX may typeset it.
    QTest::newRow("set in a definition")
        << QStringLiteral("\\newif\\ifdraft\n\\newcommand{\\setdraft}{\\drafttrue}")
        << QStringLiteral("\\ifdraft A~\\cite{Papers: 4}\\fi Shown~\\cite{Papers: 3}.")
        << QStringLiteral("4,3") << QString();
    QTest::newRow("set in an option's code")
        << QStringLiteral("\\newif\\ifdraft\n\\DeclareOption{draft}{\\drafttrue}")
        << QStringLiteral("\\ifdraft A~\\cite{Papers: 4}\\fi Shown~\\cite{Papers: 3}.")
        << QStringLiteral("4,3") << QString();
    QTest::newRow("set in a part of unknown value")
        << QStringLiteral("\\newif\\ifdraft")
        << QStringLiteral("\\ifphd \\drafttrue\\fi \\ifdraft A~\\cite{Papers: 4}\\fi "
                          "Shown~\\cite{Papers: 3}.")
        << QStringLiteral("4,3") << QString();
    QTest::newRow("set in a switched-off part")
        << QStringLiteral("\\newif\\ifdraft\\drafttrue")
        << QStringLiteral("\\iffalse\\draftfalse\\fi \\ifdraft A~\\cite{Papers: 4}\\fi "
                          "Shown~\\cite{Papers: 3}.")
        << QStringLiteral("4,3") << QString();
    QTest::newRow("a class switch set in the body")
        << QString()
        << QStringLiteral("\\phdfalse \\ifphd A~\\cite{Papers: 4}\\else B~\\cite{Papers: 3}"
                          "\\fi.")
        << QStringLiteral("3") << QStringLiteral("~\\cite{Papers: 4}@conditional:\\ifphd");
    QTest::newRow("set by a file brought in")
        << QStringLiteral("\\newif\\ifdraft\\draftfalse\n\\input{config}")
        << QStringLiteral("\\ifdraft A~\\cite{Papers: 4}\\fi Shown~\\cite{Papers: 3}.")
        << QStringLiteral("4,3") << QString();
    // Setters where a thesis writer puts them.
    QTest::newRow("set inside another switch's true part")
        << QStringLiteral("\\newif\\ifdraft\\newif\\iffinal\\finaltrue")
        << QStringLiteral("\\iffinal\\drafttrue\\fi \\ifdraft A~\\cite{Papers: 4}\\fi")
        << QStringLiteral("4") << QString();
    QTest::newRow("set inside another switch's else part")
        << QStringLiteral("\\newif\\ifdraft\\newif\\iffinal\\finaltrue")
        << QStringLiteral("\\iffinal\\else\\drafttrue\\fi \\ifdraft A~\\cite{Papers: 4}\\fi "
                          "Shown~\\cite{Papers: 3}.")
        << QStringLiteral("3") << draftOff;
    QTest::newRow("set in the else part of an unknown switch")
        << QStringLiteral("\\newif\\ifdraft")
        << QStringLiteral("\\ifphd\\else\\drafttrue\\fi \\ifdraft A~\\cite{Papers: 4}\\fi "
                          "Shown~\\cite{Papers: 3}.")
        << QStringLiteral("4,3") << QString();
    QTest::newRow("set inside iftrue")
        << QStringLiteral("\\newif\\ifdraft\\drafttrue")
        << QStringLiteral("\\iftrue\\iftrue\\draftfalse\\fi\\fi \\ifdraft A~\\cite{Papers: 4}\\fi "
                          "Shown~\\cite{Papers: 3}.")
        << QStringLiteral("3") << draftOff;
    QTest::newRow("setter through two lets")
        << QStringLiteral("\\newif\\ifdraft\\drafttrue\\let\\a\\draftfalse\\let\\b\\a")
        << QStringLiteral("\\b \\ifdraft A~\\cite{Papers: 4}\\fi Shown~\\cite{Papers: 3}.")
        << QStringLiteral("3") << draftOff;
    QTest::newRow("setter in a def body")
        << QStringLiteral("\\newif\\ifdraft\\def\\setdraft{\\drafttrue}")
        << QStringLiteral("\\setdraft \\ifdraft A~\\cite{Papers: 4}\\fi Shown~\\cite{Papers: 3}.")
        << QStringLiteral("4,3") << QString();
    QTest::newRow("else part of a custom switch")
        << QStringLiteral("\\newif\\ifdraft\\draftfalse")
        << QStringLiteral("\\ifdraft A~\\cite{Papers: 4}\\else B~\\cite{Papers: 3}\\fi")
        << QStringLiteral("3") << draftOff;
    QTest::newRow("switch named like a builtin")
        << QStringLiteral("\\newif\\ifx\\xfalse")
        << QStringLiteral("\\ifx\\a\\b A~\\cite{Papers: 4}\\fi Shown~\\cite{Papers: 3}.")
        << QStringLiteral("3") << QStringLiteral("~\\cite{Papers: 4}@conditional:\\ifx");
    QTest::newRow("setter of a switch never declared")
        << QString()
        << QStringLiteral("\\mytrue \\ifmy A~\\cite{Papers: 4}\\fi Shown~\\cite{Papers: 3}.")
        << QStringLiteral("4,3") << QString();
    // TeX's own test let to a constant: the constant's part alone is typeset.
    QTest::newRow("a primitive test let to iffalse")
        << QStringLiteral("\\let\\ifx\\iffalse")
        << QStringLiteral("\\ifx\\a\\a A~\\cite{Papers: 4}\\else B~\\cite{Papers: 3}\\fi")
        << QStringLiteral("3") << QStringLiteral("~\\cite{Papers: 4}@conditional:\\ifx");
    QTest::newRow("unless") << QStringLiteral("\\newif\\ifdraft")
                            << QStringLiteral("\\unless\\ifdraft A~\\cite{Papers: 3}\\fi "
                                              "\\ifdraft B~\\cite{Papers: 4}\\fi")
                            << QStringLiteral("3") << draftOff;
}

void tst_TeXSwitches::setters()
{
    // A switch's setters set it from where they stand, as TeX runs them.
    QFETCH(QString, preamble);
    QFETCH(QString, body);
    QFETCH(QString, cited);
    QFETCH(QString, named);
    const QString text = QStringLiteral("\\documentclass{article}\n") + preamble
        + QStringLiteral("\n\\begin{document}\n") + body + QStringLiteral("\n\\end{document}\n");
    TeXTextParse scanner(QStringLiteral("Papers"), nullptr, text);
    QCOMPARE(scanner.parse(), 0);
    QCOMPARE(citedNumbers(scanner.recordPositions()), cited);
    QCOMPARE(namedMarks(scanner.leftMarks()), named);
}

void tst_TeXSwitches::switchRows_data()
{
    QTest::addColumn<int>("row");
    const QVector<MakeRefManuscripts::TeXSwitchRow> rows = MakeRefManuscripts::texSwitchRows();
    for (int k = 0; k < rows.size(); ++k)
        QTest::newRow(rows.at(k).name) << k;
}

void tst_TeXSwitches::switchRows()
{
    // Only \newif switches and the conditionals of etoolbox and ifthen switch parts off, by
    // the values their setters give; groups end what was set in them; a switch whose value
    // the text does not tell is named, with both its parts cited.
    QFETCH(int, row);
    const MakeRefManuscripts::TeXSwitchRow setter = MakeRefManuscripts::texSwitchRows().at(row);
    const QString text = QString::fromUtf8(MakeRefManuscripts::texSwitchDocument(setter));
    TeXTextParse scanner(QStringLiteral("Papers"), nullptr, text);
    QCOMPARE(scanner.parse(), 0);
    QStringList cited;
    for (const int k : setter.cited)
        cited << QString::number(k);
    QCOMPARE(citedNumbers(scanner.recordPositions()), cited.join(QLatin1Char(',')));
    QCOMPARE(namedMarks(scanner.leftMarks()), QString::fromUtf8(setter.named));
    QStringList unknown;
    for (const TeXTextParse::Undecided& part : scanner.undecidedSwitches())
        unknown << (part.kind == TeXTextParse::Test           ? QStringLiteral("test:")
                           : part.kind == TeXTextParse::Macro ? QStringLiteral("macro:")
                                                              : QString())
                + part.word;
    QCOMPARE(unknown.join(QLatin1Char('|')), QString::fromUtf8(setter.unknown));
}

void tst_TeXSwitches::unknownSwitchNamedInRun()
{
    // Two switches the reader cannot know, one set at the document's start and one in a file
    // brought in: each is named with its line, in the message and the log, and both parts of
    // each are cited.
    const QString path = folder.filePath(QStringLiteral("unknown.tex"));
    QVERIFY(TestSupport::writeAll(path,
        "\\documentclass{article}\n\\newif\\ifdraft\n\\newif\\iffinal\n"
        "\\AtBeginDocument{\\drafttrue}\n\\input{config}\n\\begin{document}\n"
        "\\ifdraft A~\\cite{Papers: 3}.\\else B~\\cite{Papers: 4}.\\fi\n"
        "\\iffinal C~\\cite{Papers: 5}.\\fi\n\\end{document}\n"));
    QCOMPARE(MakeRefManuscripts::run(
                 &model, path, MakeRefRun::TeX, CodeUtf8, { false, true, true, false, false }),
        int(QDialog::Accepted));
    const QString all = messages.join(QLatin1Char('\n'));
    const QString log = QString::fromUtf8(
        TestSupport::readAll(folder.filePath(QStringLiteral("unknown2-citations.log"))));
    for (const QString& named :
        { QStringLiteral("The value of \\ifdraft at line 7 cannot be known"),
            QStringLiteral("The value of \\iffinal at line 8 cannot be known") }) {
        QVERIFY2(all.contains(named), qPrintable(all));
        QVERIFY2(log.contains(named), qPrintable(log));
    }
    const QString result
        = QString::fromUtf8(TestSupport::readAll(folder.filePath(QStringLiteral("unknown2.tex"))));
    QVERIFY2(!result.contains(QStringLiteral("~\\cite")), qPrintable(result));
    QCOMPARE(int(result.count(QStringLiteral("\\item"))), 3);
}

void tst_TeXSwitches::macrosAndTestsNamedInRun()
{
    // A macro whose argument may or may not be typeset and a test only TeX can decide: each
    // is named once, at its first place, with the count of its places, in the message and
    // the log; their citations are all numbered. A macro that never typesets its argument
    // leaves the cite as written, named.
    const QString path = folder.filePath(QStringLiteral("macros.tex"));
    QVERIFY(TestSupport::writeAll(path,
        "\\documentclass{article}\n\\usepackage{etoolbox}\n\\newif\\ifdraft\n"
        "\\AtBeginDocument{\\drafttrue}\n\\newcommand{\\todo}[1]{\\ifdraft[#1]\\fi}\n"
        "\\newcommand{\\ignore}[1]{}\n\\begin{document}\n"
        "\\todo{A~\\cite{Papers: 3}.}\n\\todo{B~\\cite{Papers: 4}.}\\todo{C~\\cite{Papers: 5}.}\n"
        "\\ifstrequal{a}{b}{D~\\cite{Papers: 6}.}{E~\\cite{Papers: 7}.}\n"
        "\\ifstrequal{a}{a}{F~\\cite{Papers: 8}.}{}\\ignore{G~\\cite{Papers: 9}.}\n"
        "\\end{document}\n"));
    QCOMPARE(MakeRefManuscripts::run(
                 &model, path, MakeRefRun::TeX, CodeUtf8, { false, true, true, false, false }),
        int(QDialog::Accepted));
    const QString all = messages.join(QLatin1Char('\n'));
    const QString log = QString::fromUtf8(
        TestSupport::readAll(folder.filePath(QStringLiteral("macros2-citations.log"))));
    for (const QString& named :
        { QStringLiteral("Whether the argument of \\todo at line 8 is typeset cannot be known "
                         "from the manuscript"),
            QStringLiteral("It holds citations at 3 places; the first is named."),
            QStringLiteral("The outcome of \\ifstrequal at line 10 cannot be known from the "
                           "manuscript"),
            QStringLiteral("It holds citations at 2 places; the first is named."),
            QStringLiteral("The citation mark ~\\cite{Papers: 9} in a macro argument that "
                           "\\ignore does not typeset there was left as written") }) {
        QVERIFY2(all.contains(named), qPrintable(named + QLatin1Char('\n') + all));
        QVERIFY2(log.contains(named), qPrintable(named + QLatin1Char('\n') + log));
    }
    QCOMPARE(int(all.count(QStringLiteral("\\todo at line"))), 1);
    QCOMPARE(int(all.count(QStringLiteral("\\ifstrequal at line"))), 1);
    const QString result
        = QString::fromUtf8(TestSupport::readAll(folder.filePath(QStringLiteral("macros2.tex"))));
    QCOMPARE(int(result.count(QStringLiteral("~\\cite"))), 1);
    QVERIFY(result.contains(QStringLiteral("\\ignore{G~\\cite{Papers: 9}.}")));
    QCOMPARE(int(result.count(QStringLiteral("\\item"))), 6);
}

void tst_TeXSwitches::hostileShapesRead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cited");
    // Many switches, each set again after a file brought in; many open conditionals with
    // setters inside. Read whole and right (their time is measured in bench/).
    QString rounds = QStringLiteral("\\documentclass{article}\n");
    for (int k = 0; k < 3000; ++k)
        rounds += QStringLiteral("\\newif\\ifs%1\n")
                      .arg(QString::number(k, 26).replace(
                          QRegularExpression(QStringLiteral("[0-9]")), QStringLiteral("x")));
    rounds += QStringLiteral("\\newif\\ifsK\n");
    for (int k = 0; k < 3000; ++k)
        rounds += QStringLiteral("\\input{x}\\sKtrue\n");
    rounds += QStringLiteral("\\begin{document}\n\\ifsK A~\\cite{Papers: 3}\\else "
                             "B~\\cite{Papers: 4}\\fi\n\\end{document}\n");
    QTest::newRow("switches set after files brought in") << rounds << QStringLiteral("3");
    QString open = QStringLiteral("\\documentclass{article}\n\\newif\\ifd\n\\begin{document}\n");
    for (int k = 0; k < 5000; ++k)
        open += QStringLiteral("\\iftrue\\dtrue ");
    open += QStringLiteral("\\ifd A~\\cite{Papers: 3}\\else B~\\cite{Papers: 4}\\fi");
    for (int k = 0; k < 5000; ++k)
        open += QStringLiteral("\\fi");
    open += QStringLiteral("\n\\end{document}\n");
    QTest::newRow("open conditionals with setters") << open << QStringLiteral("3");
    // Groups never closed, each setting a switch globally and then locally: the last setting
    // of \\ifsa is its local false.
    auto letters = [](int n) {
        QString name;
        do {
            name += QChar('a' + n % 26);
            n /= 26;
        } while (n > 0);
        return name;
    };
    QString groups = QStringLiteral("\\documentclass{article}\n");
    for (int k = 0; k < 3000; ++k)
        groups += QStringLiteral("\\newif\\ifs%1\n").arg(letters(k));
    groups += QStringLiteral("\\begin{document}\n");
    for (int k = 0; k < 6000; ++k)
        groups
            += QStringLiteral("\\begingroup\\global\\s%1true\\s%1false\n").arg(letters(k % 3000));
    groups += QStringLiteral("\\ifsa A~\\cite{Papers: 4}\\else B~\\cite{Papers: 3}\\fi\n"
                             "\\end{document}\n");
    QTest::newRow("global setters in open groups") << groups << QStringLiteral("3");
    // Macros with arguments by the thousand, each used many times; one whose body holds its
    // parameter at many places under many groups and conditionals, used everywhere.
    QString macros = QStringLiteral("\\documentclass{article}\n\\newif\\ifd\n\\newif\\ife\n");
    for (int k = 0; k < 3000; ++k)
        macros += QStringLiteral("\\newcommand{\\m%1}[9]{\\ifd#1\\else#2\\ife#3#4\\fi\\fi#9}\n")
                      .arg(letters(k));
    QString deep = QStringLiteral("\\newcommand{\\deep}[1]{");
    for (int k = 0; k < 2000; ++k)
        deep += QStringLiteral("\\ifd{\\ife");
    for (int k = 0; k < 5000; ++k)
        deep += QStringLiteral("#1");
    for (int k = 0; k < 2000; ++k)
        deep += QStringLiteral("\\fi}\\fi");
    macros += deep + QStringLiteral("}\n\\begin{document}\n");
    for (int k = 0; k < 20000; ++k)
        macros
            += QStringLiteral("\\m%1{a}{b}{c}{d}{e}{f}{g}{h}{i}\\deep{x}\n").arg(letters(k % 3000));
    macros += QStringLiteral("A~\\cite{Papers: 3}\n\\end{document}\n");
    QTest::newRow("many macros used many times") << macros << QStringLiteral("3");
}

void tst_TeXSwitches::hostileShapesRead()
{
    QFETCH(QString, text);
    QFETCH(QString, cited);
    TeXTextParse scanner(QStringLiteral("Papers"), nullptr, text);
    QCOMPARE(scanner.parse(), 0);
    QCOMPARE(citedNumbers(scanner.recordPositions()), cited);
    QVERIFY(scanner.undecidedSwitches().isEmpty());
}

void tst_TeXSwitches::broughtInFiles()
{
    // Files TeX reads in are named where TeX reads them, never in comments or skipped parts.
    const QString text = QStringLiteral(
        "\\documentclass{report}\n\\input{macros}\n\\newcommand{\\chap}[1]{\\include{#1}}\n"
        "\\begin{document}\n% \\include{old}\n\\iffalse\\include{draft}\\fi\n"
        "\\include{ch1}\n\\input ch2.tex\n\\import{parts/}{ch3}\n\\\\input{notes}\n"
        "\\includegraphics{fig}\n\\end{document}\n\\include{after}\n");
    TeXTextParse scanner(QStringLiteral("Papers"), nullptr, text);
    QCOMPARE(scanner.parse(), 0);
    QStringList named;
    for (const TeXTextParse::BroughtIn& file : scanner.broughtIn())
        named << file.command + QLatin1Char(' ') + file.name + QLatin1Char('@')
                + QString::number(MakeRefRun::lineOf(text, file.position));
    QCOMPARE(named,
        QStringList({ "\\input macros@2", "\\include ch1@7", "\\input ch2.tex@8",
            "\\import parts/ch3@9" }));
}

void tst_TeXSwitches::broughtInWhereRead_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("named");
    QTest::newRow("a path and an extension")
        << QStringLiteral("\\input{chapters/intro.tex}\n\\subfile{parts/b}")
        << QStringLiteral("\\input chapters/intro.tex|\\subfile parts/b");
    QTest::newRow("verbatim") << QStringLiteral(
        "\\begin{verbatim}\n\\input{v}\n\\end{verbatim}\n\\verb|\\include{w}| \\input{x}")
                              << QStringLiteral("\\input x");
    QTest::newRow("a switched-off part of the document's own switch") << QStringLiteral(
        "\\newif\\ifdraft\\draftfalse\n\\ifdraft\\include{draftch}\\else"
        "\\include{final}\\fi") << QStringLiteral("\\include final");
    QTest::newRow("a part of unknown value")
        << QStringLiteral("\\ifphd\\include{a}\\else\\include{b}\\fi")
        << QStringLiteral("\\include a|\\include b");
    QTest::newRow("words that only begin alike")
        << QStringLiteral("\\includeonly{a}\\inputencoding{latin1}\\includegraphics{c}")
        << QString();
}

void tst_TeXSwitches::broughtInWhereRead()
{
    // Only what TeX reads brings a file in.
    QFETCH(QString, body);
    QFETCH(QString, named);
    TeXTextParse scanner(QStringLiteral("Papers"), nullptr,
        QStringLiteral("\\documentclass{report}\n\\begin{document}\n") + body
            + QStringLiteral("\n\\end{document}\n"));
    QCOMPARE(scanner.parse(), 0);
    QStringList all;
    for (const TeXTextParse::BroughtIn& file : scanner.broughtIn())
        all << file.command + QLatin1Char(' ') + file.name;
    QCOMPARE(all.join(QLatin1Char('|')), named);
}

void tst_TeXSwitches::broughtInNamedInRun()
{
    // A thesis split in chapters: the run says which files it does not read.
    const QString path = folder.filePath(QStringLiteral("split.tex"));
    QVERIFY(TestSupport::writeAll(path,
        "\\documentclass{report}\n\\input{settings}\n\\begin{document}\n"
        "Shown~\\cite{Papers: 3}.\n\\include{ch1}\n\\end{document}\n"));
    QVERIFY(TestSupport::writeAll(
        folder.filePath(QStringLiteral("ch1.tex")), "The method of~\\cite{Papers: 6}.\n"));
    QCOMPARE(MakeRefManuscripts::run(
                 &model, path, MakeRefRun::TeX, CodeUtf8, { false, true, true, false, false }),
        int(QDialog::Accepted));
    const QString all = messages.join(QLatin1Char('\n'));
    for (const QString& expected :
        { QStringLiteral("settings, which \\input at line 2 brings in, is not read: citations in "
                         "it are not numbered."),
            QStringLiteral("ch1, which \\include at line 5 brings in, is not read: citations in "
                           "it are not numbered.") })
        QVERIFY2(all.contains(expected), qPrintable(all));
    const QString log = QString::fromUtf8(
        TestSupport::readAll(folder.filePath(QStringLiteral("split2-citations.log"))));
    QVERIFY2(log.contains(QStringLiteral("ch1, which \\include at line 5")), qPrintable(log));
}

void tst_TeXSwitches::keysStandAlone_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("keys"); // the keys named, with their lines
    QTest::addColumn<int>("items");
    QTest::newRow("one bad key among good ones")
        << QStringLiteral("First~\\cite{A1}, missing~\\cite{UID999},\nmixed~\\cite{C3,NOSUCH,U4}.")
        << QStringLiteral("First[1], missing~\\cite{UID999},\nmixed[2][3]~\\cite{NOSUCH}.")
        << QStringList { "UID999 at line 3", "NOSUCH at line 4" } << 3;
    QTest::newRow("bad keys first and last")
        << QStringLiteral("See~\\cite{X1, A1, Papers: 6, a:b:c}.")
        << QStringLiteral("See[1][2]~\\cite{X1,a:b:c}.")
        << QStringList { "X1 at line 3", "a:b:c at line 3" } << 2;
    QTest::newRow("spaces around keys")
        << QStringLiteral("See~\\cite{ A1 , NOSUCH ,C3 }.")
        << QStringLiteral("See[1][2]~\\cite{NOSUCH}.") << QStringList { "NOSUCH at line 3" } << 2;
    QTest::newRow("an empty key") << QStringLiteral("See~\\cite{A1,,C3} and~\\cite{,NOSUCH}.")
                                  << QStringLiteral("See[1][2] and~\\cite{,NOSUCH}.")
                                  << QStringList { "NOSUCH at line 3" } << 2;
    QTest::newRow("a key twice") << QStringLiteral("See~\\cite{A1,A1,NOSUCH,NOSUCH}.")
                                 << QStringLiteral("See[1][1]~\\cite{NOSUCH,NOSUCH}.")
                                 << QStringList { "NOSUCH at line 3" } << 1;
    QTest::newRow("every key bad") << QStringLiteral("See~\\cite{X1,\nX2} and~\\cite{A1}.")
                                   << QStringLiteral("See~\\cite{X1,\nX2} and[1].")
                                   << QStringList { "X1 at line 3", "X2 at line 4" } << 1;
}

void tst_TeXSwitches::keysStandAlone()
{
    // Each key of a cite stands on its own: the keys that name a record are numbered and
    // listed, the others stay as a cite of their own, and each is named with its line.
    QFETCH(QString, body);
    QFETCH(QString, result);
    QFETCH(QStringList, keys);
    QFETCH(int, items);
    const QString path = folder.filePath(QStringLiteral("keys.tex"));
    QVERIFY(TestSupport::writeAll(path,
        (QStringLiteral("\\documentclass{article}\n\\begin{document}\n") + body
            + QStringLiteral("\n\\end{document}\n"))
            .toUtf8()));
    QCOMPARE(MakeRefManuscripts::run(
                 &model, path, MakeRefRun::TeX, CodeUtf8, { false, true, true, false, false }),
        int(QDialog::Accepted));
    const QString written
        = QString::fromUtf8(TestSupport::readAll(folder.filePath(QStringLiteral("keys2.tex"))));
    QVERIFY2(written.contains(result), qPrintable(written));
    QCOMPARE(int(written.count(QStringLiteral("\\item"))), items);
    const QString all = messages.join(QLatin1Char('\n'));
    const QString log = QString::fromUtf8(
        TestSupport::readAll(folder.filePath(QStringLiteral("keys2-citations.log"))));
    for (const QString& key : keys) {
        const QString told = QStringLiteral("The citation key ") + key
            + QStringLiteral(" names no record: it was left as written.");
        QVERIFY2(all.count(told) == 1, qPrintable(all));
        QVERIFY2(log.contains(told), qPrintable(log));
    }
}

void tst_TeXSwitches::otherCitesNamed_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("named"); // the commands named, with their lines
    QTest::newRow("untied cite") << QStringLiteral("See \\cite{A1} and\n\\cite{C3, NOSUCH}.")
                                 << QStringList { "\\cite{A1} at line 4",
                                        "\\cite{C3, NOSUCH} at line 5" };
    QTest::newRow("natbib and biblatex")
        << QStringLiteral("See \\citep{A1}, \\citet*{C3}, \\Textcite{U4} and \\parencite*{A1}.")
        << QStringList { "\\citep{A1} at line 4", "\\citet*{C3} at line 4",
               "\\Textcite{U4} at line 4", "\\parencite*{A1} at line 4" };
    QTest::newRow("tied with a page")
        << QStringLiteral("See~\\cite[p.~3]{A1} and~\\citep[see][ch.~2]{C3}.")
        << QStringList { "\\cite[p.~3]{A1} at line 4", "\\citep[see][ch.~2]{C3} at line 4" };
    QTest::newRow("tied with a space or a star")
        << QStringLiteral("See~\\cite {A1} and~\\cite*{C3}.")
        << QStringList { "\\cite {A1} at line 4", "\\cite*{C3} at line 4" };
    // \nocite prints nothing: nothing to tell.
    QTest::newRow("nocite") << QStringLiteral("\\nocite{A1}\\nocite{*}") << QStringList();
    QTest::newRow("where TeX does not read it")
        << QStringLiteral("% \\cite{A1}\n\\verb|\\cite{A1}| \\iffalse \\citep{C3}\\fi\n"
                          "\\begin{verbatim}\n\\cite{U4}\n\\end{verbatim}")
        << QStringList();
    QTest::newRow("definitions") << QStringLiteral(
        "\\newcommand{\\mycite}[1]{\\citep{#1}}\\def\\refA{\\cite{A1}}\n"
        "\\renewcommand{\\citepunct}{, }See \\mycite{C3}.")
                                 << QStringList { "use \\mycite{C3} at line 5" };
    QTest::newRow("a bad key and a command in the order they stand")
        << QStringLiteral("See \\cite{A1} and~\\cite{NOSUCH}\nthen \\citep{C3}.")
        << QStringList { "\\cite{A1} at line 4", "NOSUCH at line 4", "\\citep{C3} at line 5" };
    QTest::newRow("no keys or no closing brace")
        << QStringLiteral("See \\cite{} and \\cite\\relax and \\citep{A1") << QStringList();
}

void tst_TeXSwitches::otherCitesNamed()
{
    // A cite command this program does not read is left for BibTeX as written, and named
    // with its line, in the order the commands stand.
    QFETCH(QString, body);
    QFETCH(QStringList, named);
    const QString head = QStringLiteral("\\documentclass{article}\n\\begin{document}\nShown");
    const QString written = runDocument(QStringLiteral("other"),
        head + QStringLiteral("~\\cite{Papers: 6}.\n") + body
            + QStringLiteral("\n\\end{document}\n"));
    QVERIFY2(written.startsWith(head + QStringLiteral("[1].\n") + body + QLatin1Char('\n')),
        qPrintable(written));
    QCOMPARE(int(written.count(QStringLiteral("\\item"))), 1);
    const QString all = messages.join(QLatin1Char('\n'));
    const QString log = QString::fromUtf8(
        TestSupport::readAll(folder.filePath(QStringLiteral("other2-citations.log"))));
    QStringList expected;
    for (const QString& item : named) {
        // A use of a macro whose body cites in a form this program does not read.
        if (item.startsWith(QLatin1String("use "))) {
            expected << QStringLiteral("The citation in ") + item.mid(4)
                    + QStringLiteral(" cannot be read where it is used (the macro's body cites "
                                     "with a note, cites more than once, or a switch or test "
                                     "decides whether it cites): it was left as written.");
            QVERIFY2(log.contains(expected.last() + QLatin1Char('\n')), qPrintable(log));
            continue;
        }
        expected << (item.startsWith(QLatin1Char('\\')) ? QStringLiteral("The cite command ") + item
                    + QStringLiteral(" is not a citation mark of this program (only ~\\cite{"
                                     "\u2026} is read): it was left as written.")
                                                        : QStringLiteral("The citation key ") + item
                    + QStringLiteral(" names no record: it was left as written."));
        QVERIFY2(log.contains(expected.last() + QLatin1Char('\n')), qPrintable(log));
    }
    QCOMPARE(all, expected.join(QLatin1Char('\n')));
}

void tst_TeXSwitches::declaredVerbatim_data()
{
    QTest::addColumn<QString>("preamble");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("place");
    // Each body holds a document's end, a conditional and a cite, none of which TeX reads.
    const QString inside
        = QStringLiteral("\n\\iffalse draft only\nShown~\\cite{Papers: 16} as code.\n"
                         "\\end{document}\n");
    auto environment = [&inside](const char* name, const char* after = "") {
        return QStringLiteral("\\begin{%1}%2").arg(QLatin1String(name), QLatin1String(after))
            + inside + QStringLiteral("\\end{%1}").arg(QLatin1String(name));
    };
    const QString verbatim = QStringLiteral("verbatim");
    QTest::newRow("listings") << QStringLiteral(
        "\\lstnewenvironment{latexcode}[1][]{\\lstset{language=[LaTeX]TeX,#1}}"
        "{}") << environment("latexcode")
                              << verbatim;
    QTest::newRow("listings with options")
        << QStringLiteral("\\lstnewenvironment{latexcode}[1][]{\\lstset{#1}}{}")
        << environment("latexcode", "[frame=single]") << verbatim;
    QTest::newRow("fancyvrb") << QStringLiteral(
        "\\DefineVerbatimEnvironment{code}{Verbatim}{frame=single}")
                              << environment("code") << verbatim;
    QTest::newRow("fancyvrb recustomized")
        << QStringLiteral("\\RecustomVerbatimEnvironment{Sample}{Verbatim}{}")
        << environment("Sample") << verbatim;
    QTest::newRow("fancyvrb in an environment of the document") << QStringLiteral(
        "\\newenvironment{example}{\\VerbatimEnvironment\\begin{Verbatim}}"
        "{\\end{Verbatim}}") << environment("example") << verbatim;
    QTest::newRow("verbatim package in an environment of the document")
        << QStringLiteral("\\newenvironment{example}{\\verbatim}{\\endverbatim}")
        << environment("example") << verbatim;
    QTest::newRow("minted") << QStringLiteral("\\newminted{latex}{linenos}")
                            << environment("latexcode") << verbatim;
    QTest::newRow("minted starred") << QStringLiteral("\\newminted{latex}{linenos}")
                                    << environment("latexcode*", "{frame=lines}") << verbatim;
    QTest::newRow("minted named") << QStringLiteral("\\newminted[texsource]{latex}{}")
                                  << environment("texsource") << verbatim;
    QTest::newRow("tcolorbox") << QStringLiteral(
        "\\newtcblisting[auto counter]{texlisting}[1][]{listing only,#1}")
                               << environment("texlisting", "[title=x]") << verbatim;
    QTest::newRow("tcolorbox by xparse")
        << QStringLiteral("\\DeclareTCBListing{texbox}{ O{} }{listing only}")
        << environment("texbox") << verbatim;
    QTest::newRow("excluded comment") << QStringLiteral("\\excludecomment{draft}")
                                      << environment("draft") << QStringLiteral("comment");
    QTest::newRow("inline minted command")
        << QStringLiteral("\\newmint{latex}{}")
        << QStringLiteral("Write \\latex|~\\cite{Papers: 16}| so.") << verbatim;
    QTest::newRow("inline minted command with braces")
        << QStringLiteral("\\newmintinline[tex]{latex}{}")
        << QStringLiteral("Write \\tex{~\\cite{Papers: 16}} so.") << verbatim;
    QTest::newRow("inline minted command by its language")
        << QStringLiteral("\\newmintinline{latex}{}")
        << QStringLiteral("Write \\latexinline{~\\cite{Papers: 16}} so.") << verbatim;
}

void tst_TeXSwitches::declaredVerbatim()
{
    // The environment's or command's text is read as code: its cite is named and left, its
    // conditional switches nothing off and its document end is no end; the cites around it
    // are cited and the document's real end is where the list goes.
    QFETCH(QString, preamble);
    QFETCH(QString, body);
    QFETCH(QString, place);
    const QString text = QStringLiteral("\\documentclass{article}\n") + preamble
        + QStringLiteral("\n\\begin{document}\nBefore~\\cite{Papers: 3}.\n") + body
        + QStringLiteral("\nAfter~\\cite{Papers: 4}.\n\\end{document}\n");
    TeXTextParse scanner(QStringLiteral("Papers"), nullptr, text);
    QCOMPARE(scanner.parse(), 0);
    QCOMPARE(citedNumbers(scanner.recordPositions()), QStringLiteral("3,4"));
    QCOMPARE(namedMarks(scanner.leftMarks()), QStringLiteral("~\\cite{Papers: 16}@") + place);
    QCOMPARE(
        TeXTextParse::documentEnd(text), int(text.lastIndexOf(QStringLiteral("\\end{document}"))));
    // The declaration alone, without the environment, leaves everything typeset.
    const QString plain = QStringLiteral("\\documentclass{article}\n") + preamble
        + QStringLiteral("\n\\begin{document}\nBefore~\\cite{Papers: 3}.\n\\end{document}\n");
    TeXTextParse alone(QStringLiteral("Papers"), nullptr, plain);
    alone.parse();
    QCOMPARE(citedNumbers(alone.recordPositions()), QStringLiteral("3"));
    QCOMPARE(TeXTextParse::documentEnd(plain),
        int(plain.lastIndexOf(QStringLiteral("\\end{document}"))));
}

void tst_TeXSwitches::farBracesNamedShort_data()
{
    QTest::addColumn<QString>("head");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("tail");
    QTest::addColumn<QString>("place");
    QTest::newRow("after the document's end")
        << QStringLiteral("Shown~\\cite{Papers: 3}.\n\\end{document}\n")
        << QStringLiteral("~\\cite{Papers: 20\n") << QStringLiteral("}\n") << QStringLiteral("end");
    QTest::newRow("before a comment")
        << QStringLiteral("Shown~\\cite{Papers: 3}.\n")
        << QStringLiteral("Text~\\cite{Papers: 20 % note\n")
        << QStringLiteral("}\n\\end{document}\n") << QStringLiteral("comment");
    QTest::newRow("in a switched-off part")
        << QStringLiteral("Shown~\\cite{Papers: 3}.\n\\iffalse\n")
        << QStringLiteral("~\\cite{Papers: 20\n") << QStringLiteral("}\\fi\n\\end{document}\n")
        << QStringLiteral("conditional");
}

void tst_TeXSwitches::farBracesNamedShort()
{
    // Each marker whose "}" is far off is named by a bounded piece of its text: many of them
    // copy no more than that each.
    QFETCH(QString, head);
    QFETCH(QString, line);
    QFETCH(QString, tail);
    QFETCH(QString, place);
    const int count = 3000;
    const QString text = QStringLiteral("\\documentclass{article}\n\\begin{document}\n") + head
        + line.repeated(count) + tail;
    TeXTextParse scanner(QStringLiteral("Papers"), nullptr, text);
    QCOMPARE(scanner.parse(), 0);
    QCOMPARE(citedNumbers(scanner.recordPositions()), QStringLiteral("3"));
    const QVector<TextParse::LeftMark> left = scanner.leftMarks();
    QCOMPARE(left.size(), count);
    qsizetype total = 0;
    for (const TextParse::LeftMark& mark : left) {
        QVERIFY(mark.markText.startsWith(QStringLiteral("~\\cite{Papers: 20")));
        QVERIFY2(mark.markText.size() <= 121, qPrintable(mark.markText.left(200)));
        QCOMPARE(mark.place, place);
        total += mark.markText.size();
    }
    QVERIFY(total <= qsizetype(count) * 121);
    // The last one's "}" is near: it is named whole.
    QCOMPARE(left.last().markText, line.mid(line.indexOf(QLatin1Char('~'))) + QLatin1Char('}'));
}

void tst_TeXSwitches::doubtNamedInRun()
{
    // A cite whose reading depends on a word that may be a command is left as written, and
    // the run says why, in its message and its log.
    const QString path = folder.filePath(QStringLiteral("doubt.tex"));
    QVERIFY(TestSupport::writeAll(path,
        "\\documentclass{article}\n\\begin{document}\nShown~\\cite{Papers: 3}.\n"
        "\\iftrue \\ifxyz{a}\\else Unsure~\\cite{Papers: 5}\\fi\\fi\n\\end{document}\n"));
    QCOMPARE(MakeRefManuscripts::run(
                 &model, path, MakeRefRun::TeX, CodeUtf8, { false, true, true, false, false }),
        int(QDialog::Accepted));
    const QString expected = QStringLiteral(
        "The citation mark ~\\cite{Papers: 5} was left as written: whether TeX typesets it "
        "cannot be told, since \\ifxyz, which nothing in the manuscript declares, may be a "
        "switch or a command that takes arguments. Cite it by hand if it is printed.");
    QVERIFY2(messages.join(QLatin1Char('\n')).contains(expected), qPrintable(messages.join('\n')));
    const QString log = QString::fromUtf8(
        TestSupport::readAll(folder.filePath(QStringLiteral("doubt2-citations.log"))));
    QVERIFY2(log.contains(expected), qPrintable(log));
    const QString result
        = QString::fromUtf8(TestSupport::readAll(folder.filePath(QStringLiteral("doubt2.tex"))));
    QVERIFY(result.contains(QStringLiteral("Unsure~\\cite{Papers: 5}")));
    QVERIFY(!result.contains(QStringLiteral("Shown~\\cite")));
    QCOMPARE(int(result.count(QStringLiteral("\\item"))), 1);
}

void tst_TeXSwitches::thesisRun()
{
    // A thesis on a class of its own: the class's switch in a switched-off part and in the
    // chosen part of \iftrue, the list before the real end, never in a declared listing.
    const QString path = folder.filePath(QStringLiteral("thesis.tex"));
    QVERIFY(TestSupport::writeAll(path, MakeRefManuscripts::texThesis()));
    QCOMPARE(MakeRefManuscripts::run(
                 &model, path, MakeRefRun::TeX, CodeUtf8, { false, true, true, false, false }),
        int(QDialog::Accepted));
    const QString result
        = QString::fromUtf8(TestSupport::readAll(folder.filePath(QStringLiteral("thesis2.tex"))));
    // Only the cites TeX skips or shows as code stay.
    QStringList left;
    for (int at = int(result.indexOf(QStringLiteral("~\\cite{"))); at >= 0;
         at = int(result.indexOf(QStringLiteral("~\\cite{"), at + 1)))
        left << result.mid(at, result.indexOf(QLatin1Char('}'), at) - at + 1);
    QCOMPARE(left, MakeRefManuscripts::texThesisLeft());
    const int list = int(result.indexOf(QStringLiteral("\\begin{list}")));
    QVERIFY(list > result.lastIndexOf(QStringLiteral("\\end{latexcode}")));
    QVERIFY(list < result.lastIndexOf(QStringLiteral("\\end{document}")));
    QCOMPARE(int(result.count(QStringLiteral("\\item"))), MakeRefManuscripts::texThesisItems());
    for (const char* hidden : { "Paper 21", "Paper 22", "Paper 26", "Paper 16", "Paper 17" })
        QVERIFY2(!result.contains(QLatin1String(hidden)), hidden);
    QVERIFY(result.contains(QStringLiteral("Paper 27")));
}

VORN_TEST_MAIN(tst_TeXSwitches)
#include "tst_texswitches.moc"
