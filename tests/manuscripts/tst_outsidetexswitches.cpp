/*
 * Puts TeX manuscripts through a reference-list run, typesets the results with pdflatex and reads
 * the PDF back with pdftotext, so that numbers and entries are compared with what TeX itself
 * printed. Most checks cut the text at the last "References": citations are looked for before it,
 * entries after it. The expected records come from tables of made-up documents or are written into
 * the tests. The message handler answers Ok from the start; two tests swap in one that collects
 * messages and put the answering one back after the run.
 */
#include "characters.h"
#include "makerefmanuscripts.h"
#include "messages.h"
#include "testsupport.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

// A thesis on a class of its own, with a package's switches and declared listings, made up
// and compiled with pdflatex: every cite TeX prints is numbered, no cite it skips or shows as
// code is listed. Skipped when pdflatex is missing; scripts/outside-tools.sh installs it.
class tst_OutsideTeXSwitches : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void thesisCompiles_data();
    void thesisCompiles();
    void setterRowsCompile_data();
    void setterRowsCompile();
    void switchRowsCompile_data();
    void switchRowsCompile();
    void groupHeadingsCompile();
    void citationLogOutlivesTypesetting();

private:
    // The paths of pdflatex and pdftotext; false when one is missing.
    static bool tools(QString* pdflatex, QString* pdftotext)
    {
        *pdflatex = QStandardPaths::findExecutable(QStringLiteral("pdflatex"));
        *pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        // Both programs are needed, as these tests read the typeset text. The paths are set in
        // either case, so a caller must go by the returned value.
        return !pdflatex->isEmpty() && !pdftotext->isEmpty();
    }

    // Settings and data files for the whole test object; a row's manuscript and what TeX writes go
    // into a folder local to that row.
    QTemporaryDir folder;
    DataModel model;
};

void tst_OutsideTeXSwitches::initTestCase()
{
    ModelFixture::setUpProgram();
    QVERIFY(ModelFixture::useSettingsIn(folder));
    QVERIFY(MakeRefManuscripts::createDataFiles(folder.filePath(QStringLiteral("data")), model));
    // Set once here and not in an init(), so a test that installs a handler of its own has to put
    // this one back for the tests after it.
    Messages::setHandler([](const Messages::Request&) { return QMessageBox::Ok; });
}

// Called after each row, also a failed or skipped one. The tests set the formats at their start as
// well, so no row depends on its predecessor.
void tst_OutsideTeXSwitches::cleanup()
{
    MakeRefManuscripts::setFormats();
}

void tst_OutsideTeXSwitches::thesisCompiles_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<bool>("bibliography");
    // The class's switch true, and false by the class option.
    QTest::newRow("thesis, list") << QStringLiteral("12pt") << false;
    // The added class option selects the other branch of the switch; the same rows also divide the
    // two ways of writing the list.
    QTest::newRow("report, thebibliography") << QStringLiteral("12pt,report") << true;
}

// The same cites are expected with either option: just the wording that the switch selects
// differs, and the list has the same seven records in both rows.
void tst_OutsideTeXSwitches::thesisCompiles()
{
    QFETCH(QString, options);
    QFETCH(bool, bibliography);
    QString pdflatex;
    QString pdftotext;
    if (!tools(&pdflatex, &pdftotext))
        QSKIP("pdflatex or pdftotext is not installed");
    MakeRefManuscripts::setFormats();
    QTemporaryDir work;
    // The files the thesis brings along must lie beside it before the run as well as before
    // pdflatex, which starts in this folder.
    for (const auto& file : MakeRefManuscripts::texThesisFiles())
        QVERIFY(TestSupport::writeAll(work.filePath(file.first), file.second));
    QByteArray thesis = MakeRefManuscripts::texThesis();
    // Edits the options in the thesis text. With "12pt" the text stays as it was; with
    // "12pt,report" the line ends in "[12pt,report]{rthesis}".
    thesis.replace("[12pt]{rthesis}", "[" + options.toUtf8() + "]{rthesis}");
    const QString path = work.filePath(QStringLiteral("thesis.tex"));
    QVERIFY(TestSupport::writeAll(path, thesis));
    QCOMPARE(MakeRefManuscripts::run(&model, path, MakeRefRun::TeX, CodeUtf8,
                 { false, true, true, false, false }, bibliography),
        int(QDialog::Accepted));
    QByteArray output;
    QVERIFY2(MakeRefManuscripts::runPdfLatex(
                 pdflatex, work.path(), QStringLiteral("thesis2.tex"), &output),
        output.constData());
    const QByteArray log = TestSupport::readAll(work.filePath(QStringLiteral("thesis2.log")));
    // LaTeX goes on after a cite without an entry and just warns with this word, so a finished PDF
    // alone proves little.
    QVERIFY2(!log.contains("undefined"), log.constData());
    QVERIFY(MakeRefManuscripts::runOutsideTool(pdftotext,
        { QStringLiteral("thesis2.pdf"), QStringLiteral("thesis2.txt") }, work.path(), &output));
    const QString text
        = QString::fromUtf8(TestSupport::readAll(work.filePath(QStringLiteral("thesis2.txt"))));
    QVERIFY2(!text.contains(QStringLiteral("[?]")), qPrintable(text));
    // The class's switch chose its wording, as TeX read it.
    QVERIFY2(text.contains(options.contains(QLatin1String("report"))
                     ? QStringLiteral("This report is read")
                     : QStringLiteral("This thesis is read")),
        qPrintable(text));
    // A fixed number at a fixed place: had a cite before it been counted though TeX skips it, this
    // one would read 5 instead.
    QVERIFY2(text.contains(QStringLiteral("The examiner[4]")), qPrintable(text));
    // The list follows the listings and the text after them, on a page of its own.
    const int title = int(text.lastIndexOf(QStringLiteral("References")));
    // A missing title gives -1 and fails here too, as the other index is never below -1.
    QVERIFY2(title > text.lastIndexOf(QStringLiteral("After the code")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("draft only")), qPrintable(text));
    // Every cite printed is numbered, 1 to 7 in citation order; the list holds those seven.
    static const QRegularExpression number(QStringLiteral("\\[(\\d+)\\]"));
    // A set, since a record cited twice prints its number twice but counts once.
    QSet<int> numbers;
    for (auto it = number.globalMatch(text.left(title)); it.hasNext();)
        numbers.insert(it.next().captured(1).toInt());
    // Size and members together rule out gaps and strays: 1 to 6 with 8 has the right size but
    // lacks 7, and 1 to 8 holds all seven but is one too many.
    QCOMPARE(numbers.size(), MakeRefManuscripts::texThesisItems());
    for (int k = 1; k <= MakeRefManuscripts::texThesisItems(); ++k)
        QVERIFY2(numbers.contains(k), qPrintable(text));
    const QString list = text.mid(title);
    for (const int cited : { 3, 4, 9, 27, 6, 7, 8 }) {
        // The word boundary keeps short numbers from matching longer ones: "Paper 3" is not found
        // in "Paper 30".
        const QRegularExpression entry(QStringLiteral("Paper %1\\b").arg(cited));
        QVERIFY2(list.contains(entry), qPrintable(entry.pattern() + list));
    }
    for (const char* hidden : { "Paper 21", "Paper 22", "Paper 16", "Paper 26", "Paper 17" })
        QVERIFY2(!list.contains(QLatin1String(hidden)), qPrintable(QLatin1String(hidden) + list));
}

// The row is an index into texSetterRows(), which the test calls again; both calls must give the
// same order.
void tst_OutsideTeXSwitches::setterRowsCompile_data()
{
    QTest::addColumn<int>("row");
    const QVector<MakeRefManuscripts::TeXSetterRow> rows = MakeRefManuscripts::texSetterRows();
    for (int k = 0; k < rows.size(); ++k)
        QTest::newRow(rows.at(k).name) << k;
}

void tst_OutsideTeXSwitches::setterRowsCompile()
{
    // A switch set by its own setters, as pdflatex reads it: every phrase TeX prints carries
    // its number, numbered from 1 in order, no phrase it skips is printed, and the list
    // holds the records of the printed phrases only.
    QFETCH(int, row);
    const MakeRefManuscripts::TeXSetterRow setter = MakeRefManuscripts::texSetterRows().at(row);
    QString pdflatex;
    QString pdftotext;
    if (!tools(&pdflatex, &pdftotext))
        QSKIP("pdflatex or pdftotext is not installed");
    MakeRefManuscripts::setFormats();
    QTemporaryDir work;
    const QString path = work.filePath(QStringLiteral("switch.tex"));
    QVERIFY(TestSupport::writeAll(path, MakeRefManuscripts::texSetterDocument(setter)));
    QCOMPARE(MakeRefManuscripts::run(
                 &model, path, MakeRefRun::TeX, CodeUtf8, { false, true, true, false, false }),
        int(QDialog::Accepted));
    QByteArray output;
    QVERIFY2(MakeRefManuscripts::runPdfLatex(
                 pdflatex, work.path(), QStringLiteral("switch2.tex"), &output),
        output.constData());
    QVERIFY(MakeRefManuscripts::runOutsideTool(pdftotext,
        { QStringLiteral("switch2.pdf"), QStringLiteral("switch2.txt") }, work.path(), &output));
    const QString text
        = QString::fromUtf8(TestSupport::readAll(work.filePath(QStringLiteral("switch2.txt"))));
    // Splits the text in two: phrases are searched before the title and entries after it, so a
    // number in the list is not taken for a citation.
    const int title = int(text.lastIndexOf(QStringLiteral("References")));
    QVERIFY2(title > 0, qPrintable(text));
    const QString body = text.left(title);
    QVERIFY2(!text.contains(QStringLiteral("[?]")), qPrintable(text));
    // The documents label phrases by their fate: "Hidden" marks those TeX must skip, "Shown" those
    // it must print.
    QVERIFY2(!body.contains(QStringLiteral("Hidden")), qPrintable(body));
    // Runs from "Shown" to the next bracket, across line breaks. A phrase that lost its number
    // would run on into the following one: "Shown a Shown b [2]" gives one match, 2, where 1 and 2
    // are expected, and the comparison fails.
    static const QRegularExpression shown(QStringLiteral("Shown[^\\[]*\\[(\\d+)\\]"));
    QStringList numbers;
    for (auto it = shown.globalMatch(body); it.hasNext();)
        numbers << it.next().captured(1);
    QStringList expected;
    for (int k = 1; k <= setter.shown.size(); ++k)
        expected << QString::number(k);
    // Compares the order as well as the count, so two swapped numbers fail although both are
    // there.
    QCOMPARE(numbers, expected);
    const QString list = text.mid(title);
    // Checks both directions: with records 3 and 5 shown, entries 3 and 5 must be in the list and
    // the other eighteen numbers must not.
    for (int k = 1; k <= 20; ++k) {
        const QRegularExpression entry(QStringLiteral("Paper %1\\b").arg(k));
        QVERIFY2(list.contains(entry) == setter.shown.contains(k),
            qPrintable(entry.pattern() + QLatin1Char('\n') + list));
    }
}

void tst_OutsideTeXSwitches::switchRowsCompile_data()
{
    QTest::addColumn<int>("row");
    const QVector<MakeRefManuscripts::TeXSwitchRow> rows = MakeRefManuscripts::texSwitchRows();
    for (int k = 0; k < rows.size(); ++k)
        QTest::newRow(rows.at(k).name) << k;
}

// Two strengths of check: rows without an unknown switch demand the exact list and numbering, rows
// with one demand the printed records and a message that names the switch.
void tst_OutsideTeXSwitches::switchRowsCompile()
{
    // etoolbox and ifthen conditionals, setters at the document's start and in a file brought
    // in, groups, @ names, as pdflatex reads them: every cite printed carries a number and no
    // skipped one is printed; where the reader knows the switch the list holds exactly the
    // printed records, numbered from 1 in order; where it cannot, the switch is named.
    QFETCH(int, row);
    const MakeRefManuscripts::TeXSwitchRow setter = MakeRefManuscripts::texSwitchRows().at(row);
    QString pdflatex;
    QString pdftotext;
    if (!tools(&pdflatex, &pdftotext))
        QSKIP("pdflatex or pdftotext is not installed");
    MakeRefManuscripts::setFormats();
    QStringList messages;
    // The handler refers to the list on this function's stack, so it must not stay installed once
    // the function returns.
    Messages::setHandler([&messages](const Messages::Request& request) {
        messages << request.text;
        return QMessageBox::Ok;
    });
    QTemporaryDir work;
    // Files the document brings in are written first, as both the run and pdflatex may read them.
    for (const auto& file : setter.files)
        QVERIFY(TestSupport::writeAll(work.filePath(file.first), file.second));
    const QString path = work.filePath(QStringLiteral("switch.tex"));
    QVERIFY(TestSupport::writeAll(path, MakeRefManuscripts::texSwitchDocument(setter)));
    const int ran = MakeRefManuscripts::run(
        &model, path, MakeRefRun::TeX, CodeUtf8, { false, true, true, false, false });
    // Put back before the outcome is compared: a failing QCOMPARE returns at once and would leave
    // a handler that refers to a list already gone.
    Messages::setHandler([](const Messages::Request&) { return QMessageBox::Ok; });
    QCOMPARE(ran, int(QDialog::Accepted));
    QByteArray output;
    // Twice, as a writer typesets: what TeX reads the second time is what it printed.
    for (int pass = 0; pass < 2; ++pass)
        QVERIFY2(MakeRefManuscripts::runPdfLatex(
                     pdflatex, work.path(), QStringLiteral("switch2.tex"), &output),
            output.constData());
    QVERIFY(MakeRefManuscripts::runOutsideTool(pdftotext,
        { QStringLiteral("switch2.pdf"), QStringLiteral("switch2.txt") }, work.path(), &output));
    const QString text
        = QString::fromUtf8(TestSupport::readAll(work.filePath(QStringLiteral("switch2.txt"))));
    const int title = int(text.lastIndexOf(QStringLiteral("References")));
    QVERIFY2(title > 0, qPrintable(text));
    const QString body = text.left(title);
    const QString list = text.mid(title);
    QVERIFY2(!text.contains(QStringLiteral("[?]")), qPrintable(text));
    QVERIFY2(!body.contains(QStringLiteral("Hidden")), qPrintable(body));
    QVERIFY2(!body.contains(QStringLiteral("Other")), qPrintable(body));
    // Unlike the pattern of the setter rows this one also stops at a full stop, so a phrase cannot
    // borrow the number of the next sentence: "Shown a. Shown b [2]" gives just 2.
    static const QRegularExpression shown(QStringLiteral("Shown[^\\[.]*\\[(\\d+)\\]"));
    QStringList numbers;
    for (auto it = shown.globalMatch(body); it.hasNext();)
        numbers << it.next().captured(1);
    // One number for each printed phrase; in the example above two phrases against one number
    // would fail.
    QCOMPARE(int(numbers.size()), int(body.count(QStringLiteral("Shown"))));
    // Next to the count above, which compares the text with itself, this one compares it with the
    // table.
    QCOMPARE(int(numbers.size()), int(setter.printed.size()));
    // Holds for all rows: whatever TeX prints must be in the list. Extra entries are ruled out
    // further down, and just for rows without an unknown switch.
    for (const int k : setter.printed) {
        const QRegularExpression entry(QStringLiteral("Paper %1\\b").arg(k));
        QVERIFY2(list.contains(entry), qPrintable(entry.pattern() + QLatin1Char('\n') + list));
    }
    const QString all = messages.join(QLatin1Char('\n'));
    const QString unknown = QString::fromUtf8(setter.unknown);
    // An empty field means that the outcome can be worked out from the source, so nothing may be
    // missing, added or numbered out of turn.
    if (unknown.isEmpty()) {
        QStringList expected;
        for (int k = 1; k <= setter.printed.size(); ++k)
            expected << QString::number(k);
        QCOMPARE(numbers, expected);
        // Goes through 1 to 20 and wants an entry exactly where the table lists the record as
        // printed.
        for (int k = 1; k <= 20; ++k) {
            const QRegularExpression entry(QStringLiteral("Paper %1\\b").arg(k));
            QVERIFY2(list.contains(entry) == setter.printed.contains(k),
                qPrintable(entry.pattern() + QLatin1Char('\n') + list));
        }
        // A warning about a switch that can be known would be a false alarm, even with the right
        // list.
        QVERIFY2(!all.contains(QStringLiteral("cannot be known")), qPrintable(all));
    } else {
        // The field can name several things parted by "|". "test:abc" expects "The outcome of abc
        // at line", "macro:abc" expects "Whether the argument of abc at line", and a bare "abc"
        // expects "The value of abc at line"; 5 and 6 are the lengths of the two prefixes.
        for (const QString& word : unknown.split(QLatin1Char('|'))) {
            const QString named = word.startsWith(QLatin1String("test:"))
                ? QStringLiteral("The outcome of ") + word.mid(5) + QStringLiteral(" at line")
                : word.startsWith(QLatin1String("macro:"))
                ? QStringLiteral("Whether the argument of ") + word.mid(6)
                    + QStringLiteral(" at line")
                : QStringLiteral("The value of ") + word + QStringLiteral(" at line");
            QVERIFY2(all.contains(named), qPrintable(named + QLatin1Char('\n') + all));
        }
    }
}

// Checks the numbers on both sides: those printed at the three cites, and the group headings that
// stand in the list.
void tst_OutsideTeXSwitches::groupHeadingsCompile()
{
    // Group citation with a thebibliography list: LaTeX numbers the entries, never the group
    // headings, so the list's numbers are the text's.
    QString pdflatex;
    QString pdftotext;
    if (!tools(&pdflatex, &pdftotext))
        QSKIP("pdflatex or pdftotext is not installed");
    MakeRefManuscripts::setFormats();
    QTemporaryDir work;
    const QString path = work.filePath(QStringLiteral("groups.tex"));
    // The third cite repeats the record of the first. Two records thus make three groups, and
    // numbering by record instead of by group would print 1 for the last cite.
    QVERIFY(TestSupport::writeAll(path,
        "\\documentclass{article}\n\\begin{document}\nFirst~\\cite{Papers: 6}.\n"
        "Second~\\cite{Papers: 7}.\nThird~\\cite{Papers: 6}.\n\\end{document}\n"));
    // The fourth option turns on group citation, and the last argument asks for the
    // thebibliography environment.
    QCOMPARE(MakeRefManuscripts::run(
                 &model, path, MakeRefRun::TeX, CodeUtf8, { false, true, true, true, false }, true),
        int(QDialog::Accepted));
    const QString result
        = QString::fromUtf8(TestSupport::readAll(work.filePath(QStringLiteral("groups2.tex"))));
    // Looked up in the source, because the typeset page does not tell which environment made the
    // list.
    QVERIFY2(result.contains(QStringLiteral("\\begin{thebibliography}")), qPrintable(result));
    QByteArray output;
    QVERIFY2(MakeRefManuscripts::runPdfLatex(
                 pdflatex, work.path(), QStringLiteral("groups2.tex"), &output),
        output.constData());
    QVERIFY(MakeRefManuscripts::runOutsideTool(pdftotext,
        { QStringLiteral("groups2.pdf"), QStringLiteral("groups2.txt") }, work.path(), &output));
    const QString text
        = QString::fromUtf8(TestSupport::readAll(work.filePath(QStringLiteral("groups2.txt"))));
    const int title = int(text.lastIndexOf(QStringLiteral("References")));
    QVERIFY2(title > 0, qPrintable(text));
    const QString body = text.left(title);
    const QString list = text.mid(title);
    // Each record under its group heading, the entries numbered as LaTeX numbers them.
    static const QRegularExpression heading(QStringLiteral("\\[group (\\d+)\\]"));
    QStringList groups;
    for (auto it = heading.globalMatch(list); it.hasNext();)
        groups << it.next().captured(1);
    QCOMPARE(
        groups, QStringList({ QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3") }));
    // Ties each number to the word before it, with or without a space or line break between them,
    // which gives pairs such as "Second=2".
    static const QRegularExpression cite(QStringLiteral("(First|Second|Third)\\s*\\[(\\d+)\\]"));
    QStringList cited;
    for (auto it = cite.globalMatch(body); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        cited << match.captured(1) + QLatin1Char('=') + match.captured(2);
    }
    QCOMPARE(cited,
        QStringList(
            { QStringLiteral("First=1"), QStringLiteral("Second=2"), QStringLiteral("Third=3") }));
    // LaTeX numbers nothing: the only numbers of the list are its groups', with every
    // record under them.
    static const QRegularExpression number(QStringLiteral("\\[(\\d+)\\]"));
    // The bracket must be followed directly by digits, so "[group 1]" does not match, while a
    // label such as "[1]" set by LaTeX would.
    QVERIFY2(!number.match(list).hasMatch(), qPrintable(list));
    // Both records must be listed by title; how often record 6 appears under its two groups is not
    // checked.
    for (const int k : { 6, 7 }) {
        const QRegularExpression entry(QStringLiteral("Paper %1\\b").arg(k));
        QVERIFY2(list.contains(entry), qPrintable(entry.pattern() + QLatin1Char('\n') + list));
    }
}

// The order matters: the citation log is read before typesetting, pdflatex then runs twice in the
// same folder, and the log is read again and compared.
void tst_OutsideTeXSwitches::citationLogOutlivesTypesetting()
{
    // pdflatex writes the log of the result "notes2.tex" as "notes2.log": the citation log,
    // which the end message names, keeps a name of its own and outlives two typesettings.
    QString pdflatex;
    QString pdftotext;
    if (!tools(&pdflatex, &pdftotext))
        QSKIP("pdflatex or pdftotext is not installed");
    MakeRefManuscripts::setFormats();
    QStringList messages;
    // Collects the texts for the check of the end message; it refers to a local list, so it is
    // replaced as soon as the run is over.
    Messages::setHandler([&messages](const Messages::Request& request) {
        messages << request.text;
        return QMessageBox::Ok;
    });
    QTemporaryDir work;
    const QString path = work.filePath(QStringLiteral("notes.tex"));
    QVERIFY(TestSupport::writeAll(path,
        "\\documentclass{article}\n\\begin{document}\nFirst~\\cite{Papers: 6}.\n"
        "Unknown~\\cite{nobody}.\n"
            + QByteArray("\\cite{other}\n").repeated(21) + "\\end{document}\n"));
    const int ran = MakeRefManuscripts::run(
        &model, path, MakeRefRun::TeX, CodeUtf8, { false, true, true, false, false });
    // Restored ahead of the comparison, which may leave the function with the local list.
    Messages::setHandler([](const Messages::Request&) { return QMessageBox::Ok; });
    QCOMPARE(ran, int(QDialog::Accepted));
    const QString logPath = work.filePath(QStringLiteral("notes2-citations.log"));
    const QString all = messages.join(QLatin1Char('\n'));
    // The message must hold the whole path, so that the user can find the log from the message
    // alone.
    QVERIFY2(all.contains(QStringLiteral("; the log ") + logPath + QStringLiteral(" names them.")),
        qPrintable(all));
    // Kept as the bytes to compare with after typesetting.
    const QByteArray log = TestSupport::readAll(logPath);
    QVERIFY2(log.startsWith("=====CITATION LOG"), log.constData());
    QVERIFY2(log.contains("The citation key nobody at line 4 names no record"), log.constData());
    QByteArray output;
    // The outcome of each pass is not looked at here; the PDF and pdflatex's own log below show
    // that typesetting took place.
    for (int pass = 0; pass < 2; ++pass)
        MakeRefManuscripts::runPdfLatex(
            pdflatex, work.path(), QStringLiteral("notes2.tex"), &output);
    QVERIFY2(QFile::exists(work.filePath(QStringLiteral("notes2.pdf"))), output.constData());
    // The pdfTeX banner proves that pdflatex wrote its log under this name, where a citation log
    // of the same name would have been overwritten.
    QVERIFY2(TestSupport::readAll(work.filePath(QStringLiteral("notes2.log"))).contains("pdfTeX"),
        output.constData());
    // Compares the bytes and not just the file's presence, so a log that was rewritten or cut
    // short fails as well.
    QCOMPARE(TestSupport::readAll(logPath), log);
}

VORN_TEST_MAIN(tst_OutsideTeXSwitches)
#include "tst_outsidetexswitches.moc"
