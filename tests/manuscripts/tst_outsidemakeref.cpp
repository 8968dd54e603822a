/*
 * Writes a manuscript into a temporary folder, makes its reference list and lets an outside
 * program read the result, so that the checks rest on what that program shows. The settings and
 * data files are made once and shared by the rows through one model, while the message handler and
 * the formats are set anew for each row. A test body finds its tool or skips, writes the input,
 * runs, converts or compiles, then looks into the output. A run on "paper.tex" is expected to
 * leave "paper2.tex" beside it.
 */
#include "characters.h"
#include "makerefmanuscripts.h"
#include "messages.h"
#include "richtextparse.h"
#include "testsupport.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

// Results of whole reference-list runs read by outside tools: LibreOffice shows the RTF
// results' citations and lists, pdflatex compiles the TeX results. Skipped when the tool
// is missing; scripts/outside-tools.sh installs both.
class tst_OutsideMakeRef : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void richTextInWriter_data();
    void richTextInWriter();
    void texCompiles_data();
    void texCompiles();
    void texHiddenCompiles_data();
    void texHiddenCompiles();
    void texConstructsCompile_data();
    void texConstructsCompile();

private:
    // Holds the settings and the data files for the life of the test object; QTemporaryDir removes
    // them when it is destroyed. Manuscripts go into a folder of each row's own instead.
    QTemporaryDir folder;
    DataModel model;
};

// A failed check here makes Qt Test run none of the tests, so the rows can count on the model
// being filled.
void tst_OutsideMakeRef::initTestCase()
{
    ModelFixture::setUpProgram();
    QVERIFY(ModelFixture::useSettingsIn(folder));
    QVERIFY(MakeRefManuscripts::createDataFiles(folder.filePath(QStringLiteral("data")), model));
}

// Qt Test calls this before each data row, so a row starts with the handler and the formats in
// place whatever the row before it did.
void tst_OutsideMakeRef::init()
{
    // Answers Ok to whatever is asked, so a run needs nobody at the screen to go on.
    Messages::setHandler([](const Messages::Request&) { return QMessageBox::Ok; });
    MakeRefManuscripts::setFormats();
}

void tst_OutsideMakeRef::cleanup()
{
    Messages::setHandler(nullptr);
}

void tst_OutsideMakeRef::richTextInWriter_data()
{
    QTest::addColumn<QString>("file");
    for (const QString& file : MakeRefManuscripts::richTextFixtures())
        QTest::newRow(qPrintable(file)) << file;
}

// The expected numbers come from parsing the original manuscript, the found ones from
// LibreOffice's text of the result; neither is written down by hand, so a new fixture needs no
// figures here.
void tst_OutsideMakeRef::richTextInWriter()
{
    QFETCH(QString, file);
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        QSKIP("soffice is not installed");
    QTemporaryDir work;
    const QByteArray original
        = TestSupport::readAll(TestSupport::dataPath(QStringLiteral("manuscripts/") + file));
    const QString path = work.filePath(QStringLiteral("paper.rtf"));
    QVERIFY(TestSupport::writeAll(path, original));
    // The result must have been accepted before the conversion below, which takes "paper2.rtf" as
    // its input.
    QCOMPARE(MakeRefManuscripts::run(
                 &model, path, MakeRefRun::RichText, CodeUtf8, { false, true, true, false, false }),
        int(QDialog::Accepted));

    QByteArray output;
    // A profile inside the work folder keeps this LibreOffice apart from one the user may have
    // open, and from the user's settings.
    QVERIFY2(MakeRefManuscripts::runOutsideTool(soffice,
                 { QStringLiteral("-env:UserInstallation=file://") + work.filePath("profile"),
                     QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                     QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"),
                     work.path(), work.filePath(QStringLiteral("paper2.rtf")) },
                 work.path(), &output),
        output.constData());
    const QString text
        = QString::fromUtf8(TestSupport::readAll(work.filePath(QStringLiteral("paper2.txt"))));
    // Checked first so that a conversion without a text shows what soffice printed, instead of
    // failing later at the title.
    QVERIFY2(!text.isEmpty(), output.constData());

    // One citation per group before the list title, then an entry per cited record.
    RichTextParse marks(QStringLiteral("Papers"), original, codecForCode(CodeShiftJis));
    // The original bytes are parsed, not the result, as the result's marks have been replaced by
    // citations.
    QCOMPARE(marks.parse(), 0);
    // LibreOffice's text leaves footnotes out: groups in them are not counted.
    const int groups = MakeRefManuscripts::groupsOutsideNotes(original, marks.recordPositions());
    // The last occurrence is taken, since the manuscript may use the same word in its own text.
    const int title = int(text.lastIndexOf(QStringLiteral("References")));
    QVERIFY2(title > 0, qPrintable(text));
    // Matches one bracket per citation group, whatever it holds: "[3]", "[1, 2]", "[4-6]" and "[1,
    // 3-5]" count as one each, while "[?]" or "[a]" count as none.
    static const QRegularExpression citation(QStringLiteral("\\[\\d+(?:(?:, |-)\\d+)*\\]"));
    QCOMPARE(int(text.left(title).count(citation)), groups);
    const QString list = text.mid(title);
    const QStringList files = marks.dataFileList();
    for (const tagRecordPosition& mark : marks.recordPositions()) {
        // A mark with a number below 1 gives no title to look for in the list.
        if (mark.recordNumber < 1)
            continue;
        // Index 0 stands for the data file whose records are titled with "Paper"; other indexes
        // take their word from the parser's file list at the same place.
        const QString word
            = mark.fileIndex == 0 ? QStringLiteral("Paper") : files.at(mark.fileIndex);
        const QString entry = MakeRefManuscripts::recordTitle(word, mark.recordNumber);
        QVERIFY2(list.contains(entry), qPrintable(entry + QStringLiteral(" in ") + list));
    }
}

// The four rows cross both ways of writing the list with both values of the second run option.
void tst_OutsideMakeRef::texCompiles_data()
{
    QTest::addColumn<bool>("bibliography");
    QTest::addColumn<bool>("byNumber");
    QTest::newRow("list, numbers") << false << true;
    QTest::newRow("thebibliography, numbers") << true << true;
    QTest::newRow("list, authors") << false << false;
    QTest::newRow("thebibliography, authors") << true << false;
}

// Compiling is the whole check: the text of the PDF is not read, so a wrong number in a citation
// would pass here.
void tst_OutsideMakeRef::texCompiles()
{
    QFETCH(bool, bibliography);
    QFETCH(bool, byNumber);
    const QString pdflatex = QStandardPaths::findExecutable(QStringLiteral("pdflatex"));
    if (pdflatex.isEmpty())
        QSKIP("pdflatex is not installed");
    QTemporaryDir work;
    const QString path = work.filePath(QStringLiteral("paper.tex"));
    QVERIFY(TestSupport::writeAll(path, MakeRefManuscripts::texManuscript()));
    QCOMPARE(MakeRefManuscripts::run(&model, path, MakeRefRun::TeX, CodeUtf8,
                 { false, byNumber, true, false, false }, bibliography),
        int(QDialog::Accepted));
    QByteArray log;
    QVERIFY2(
        MakeRefManuscripts::runPdfLatex(pdflatex, work.path(), QStringLiteral("paper2.tex"), &log),
        log.constData());
    // The file's presence is checked apart from the tool's outcome, since a TeX run may end
    // without having typeset a page.
    QVERIFY(QFile::exists(work.filePath(QStringLiteral("paper2.pdf"))));
}

void tst_OutsideMakeRef::texHiddenCompiles_data()
{
    QTest::addColumn<bool>("bibliography");
    QTest::newRow("list") << false;
    QTest::newRow("thebibliography") << true;
}

void tst_OutsideMakeRef::texHiddenCompiles()
{
    // Percent signs in URLs and \verb, verbatim blocks, a comment environment, a switched-off
    // part and an end of the document shown in a verbatim block: the result compiles, its
    // list is typeset as a list (never shown as code), and no citation is left undefined.
    QFETCH(bool, bibliography);
    const QString pdflatex = QStandardPaths::findExecutable(QStringLiteral("pdflatex"));
    if (pdflatex.isEmpty())
        QSKIP("pdflatex is not installed");
    QTemporaryDir work;
    const QString path = work.filePath(QStringLiteral("hidden.tex"));
    QVERIFY(TestSupport::writeAll(path, MakeRefManuscripts::texHiddenManuscript()));
    QCOMPARE(MakeRefManuscripts::run(&model, path, MakeRefRun::TeX, CodeUtf8,
                 { false, true, true, false, false }, bibliography),
        int(QDialog::Accepted));
    QByteArray output;
    QVERIFY2(MakeRefManuscripts::runPdfLatex(
                 pdflatex, work.path(), QStringLiteral("hidden2.tex"), &output),
        output.constData());
    QVERIFY(QFile::exists(work.filePath(QStringLiteral("hidden2.pdf"))));
    const QByteArray log = TestSupport::readAll(work.filePath(QStringLiteral("hidden2.log")));
    // LaTeX's warning for a cite without an entry contains this word, and such a warning does not
    // stop the compilation, so the log has to be searched.
    QVERIFY2(!log.contains("undefined"), log.constData());
    // The list's environment was read as TeX: a verbatim block would have shown it as text.
    const QByteArray result = TestSupport::readAll(work.filePath(QStringLiteral("hidden2.tex")));
    // Gives -1 when the environment is missing. That cannot pass the next check, as lastIndexOf
    // gives -1 at the least and the list must stand beyond it.
    const int listAt
        = int(result.indexOf(bibliography ? "\\begin{thebibliography}" : "\\begin{list}"));
    QVERIFY(listAt > result.lastIndexOf("\\end{verbatim*}"));
    // The last end of the document is the real one; an earlier one may be shown inside a verbatim
    // block, and a list put before that would already have failed above.
    QVERIFY(listAt < result.lastIndexOf("\\end{document}"));
}

// Rows carry an index, not the construct itself, so no metatype is needed. The test calls
// texConstructs() again and relies on getting the same order.
void tst_OutsideMakeRef::texConstructsCompile_data()
{
    QTest::addColumn<int>("row");
    const QVector<MakeRefManuscripts::TeXConstruct> rows = MakeRefManuscripts::texConstructs();
    for (int i = 0; i < rows.size(); ++i)
        QTest::newRow(rows.at(i).name) << i;
}

void tst_OutsideMakeRef::texConstructsCompile()
{
    // Verbatim commands, short verbs, conditionals and definitions as TeX reads them: the
    // result compiles, no citation is left undefined ("[?]"), every cite typeset is numbered
    // and the list is typeset before the document's real end.
    QFETCH(int, row);
    const MakeRefManuscripts::TeXConstruct construct = MakeRefManuscripts::texConstructs().at(row);
    const QString pdflatex = QStandardPaths::findExecutable(QStringLiteral("pdflatex"));
    if (pdflatex.isEmpty())
        QSKIP("pdflatex is not installed");
    QTemporaryDir work;
    const QString path = work.filePath(QStringLiteral("construct.tex"));
    QVERIFY(TestSupport::writeAll(path, MakeRefManuscripts::texConstructDocument(construct)));
    QCOMPARE(MakeRefManuscripts::run(
                 &model, path, MakeRefRun::TeX, CodeUtf8, { false, true, true, false, false }),
        int(QDialog::Accepted));
    QByteArray output;
    QVERIFY2(MakeRefManuscripts::runPdfLatex(
                 pdflatex, work.path(), QStringLiteral("construct2.tex"), &output),
        output.constData());
    const QByteArray log = TestSupport::readAll(work.filePath(QStringLiteral("construct2.log")));
    QVERIFY2(!log.contains("undefined"), log.constData());
    // The typeset text, where pdftotext is there to read it.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // Returns rather than skips: the compilation and the log have been checked by now, and the row
    // should count as passed.
    if (pdftotext.isEmpty())
        return;
    QVERIFY(MakeRefManuscripts::runOutsideTool(pdftotext,
        { QStringLiteral("construct2.pdf"), QStringLiteral("construct2.txt") }, work.path(),
        &output));
    const QString text
        = QString::fromUtf8(TestSupport::readAll(work.filePath(QStringLiteral("construct2.txt"))));
    QVERIFY2(!text.contains(QStringLiteral("[?]")), qPrintable(text));
    const int title = int(text.indexOf(QStringLiteral("References")));
    QVERIFY2(title > 0, qPrintable(text));
    // Each number needs a bracket of its own before the list: with items at 2 the text must hold
    // "[1]" and "[2]", and a joined "[1, 2]" would not do.
    for (int k = 1; k <= construct.items; ++k)
        QVERIFY2(text.left(title).contains(QStringLiteral("[%1]").arg(k)), qPrintable(text));
    QVERIFY2(text.mid(title).contains(QStringLiteral("Paper 3")), qPrintable(text));
}

// The moc output is included below because the Q_OBJECT class is declared in this source and not
// in a header.
VORN_TEST_MAIN(tst_OutsideMakeRef)
#include "tst_outsidemakeref.moc"
