/*
 * Runs sample LaTeX documents through MakeRefManuscripts::run() and checks the text of the
 * finished PDF. Each data function lists shapes by index; the matching test builds the document
 * for one shape, hands it to typeset() and searches the text that pdftotext extracts. The rows
 * share one DataModel and the settings prepared in initTestCase(), and cleanup() sets the formats
 * again after each row. typeset() reports a failed step as text instead of asserting, so it is the
 * callers' search for "References" that turns such an error into a failed row.
 */
#include "characters.h"
#include "makerefmanuscripts.h"
#include "messages.h"
#include "testsupport.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

// The manuscript's own cite macros and citations inside bracketed arguments, made up and
// typeset twice with pdflatex: every cite the PDF shows is numbered, none the PDF hides is,
// and every bracketed argument typesets as in the manuscript. Skipped when pdflatex is
// missing; scripts/outside-tools.sh installs it.
class tst_OutsideTeXWrappers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void wrappersCompile_data();
    void wrappersCompile();
    void bracketsCompile_data();
    void bracketsCompile();

private:
    // Both paths are looked up before the result is formed, so one missing program is enough for
    // false. The tests call this first and skip the row; typeset() calls it again for the paths.
    static bool tools(QString* pdflatex, QString* pdftotext)
    {
        *pdflatex = QStandardPaths::findExecutable(QStringLiteral("pdflatex"));
        *pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        return !pdflatex->isEmpty() && !pdftotext->isEmpty();
    }

    // Makes the references of the document and typesets the result twice; its text.
    QString typeset(const QByteArray& document, const QVector<bool>& options)
    {
        QString pdflatex;
        QString pdftotext;
        if (!tools(&pdflatex, &pdftotext))
            return QString();
        // The folder is removed on return, so the extracted text has to be read before then. A
        // fresh folder per call also keeps one row's auxiliary files away from the next.
        QTemporaryDir work;
        const QString path = work.filePath(QStringLiteral("paper.tex"));
        if (!TestSupport::writeAll(path, document)
            || MakeRefManuscripts::run(&model, path, MakeRefRun::TeX, CodeUtf8, options)
                != int(QDialog::Accepted))
            return QStringLiteral("no result");
        QByteArray output;
        // LaTeX resolves references from the auxiliary file that the previous pass wrote, so text
        // from a first pass could still show question marks.
        for (int pass = 0; pass < 2; ++pass) {
            if (!MakeRefManuscripts::runPdfLatex(
                    pdflatex, work.path(), QStringLiteral("paper2.tex"), &output))
                return QStringLiteral("pdflatex: ") + QString::fromUtf8(output);
        }
        if (!MakeRefManuscripts::runOutsideTool(pdftotext,
                { QStringLiteral("paper2.pdf"), QStringLiteral("paper2.txt") }, work.path(),
                &output))
            return QStringLiteral("pdftotext: ") + QString::fromUtf8(output);
        return QString::fromUtf8(TestSupport::readAll(work.filePath(QStringLiteral("paper2.txt"))));
    }

    // Declared before the model, so it is destroyed after it and the data files outlive their
    // reader.
    QTemporaryDir folder;
    DataModel model;
};

// The settings are moved into the temporary folder before the data files are made. The message
// handler answers each request with Ok, so no dialog waits for a user.
void tst_OutsideTeXWrappers::initTestCase()
{
    ModelFixture::setUpProgram();
    QVERIFY(ModelFixture::useSettingsIn(folder));
    QVERIFY(MakeRefManuscripts::createDataFiles(folder.filePath(QStringLiteral("data")), model));
    Messages::setHandler([](const Messages::Request&) { return QMessageBox::Ok; });
}

void tst_OutsideTeXWrappers::cleanup()
{
    MakeRefManuscripts::setFormats();
}

// Only the index goes through the table, which spares the row type a registration with Qt's
// meta-type system.
void tst_OutsideTeXWrappers::wrappersCompile_data()
{
    QTest::addColumn<int>("row");
    const QVector<MakeRefManuscripts::TeXWrapperRow> rows = MakeRefManuscripts::texWrapperRows();
    for (int k = 0; k < rows.size(); ++k)
        QTest::newRow(rows.at(k).name) << k;
}

void tst_OutsideTeXWrappers::wrappersCompile()
{
    QFETCH(int, row);
    const MakeRefManuscripts::TeXWrapperRow shape = MakeRefManuscripts::texWrapperRows().at(row);
    QString pdflatex;
    QString pdftotext;
    if (!tools(&pdflatex, &pdftotext))
        QSKIP("pdflatex or pdftotext is not installed");
    MakeRefManuscripts::setFormats();
    const QString text = typeset(
        MakeRefManuscripts::texWrapperDocument(shape), { false, true, true, false, false });
    // The last occurrence is taken, so the word may also stand in the body. An empty text gives -1
    // and fails the next check.
    const int title = int(text.lastIndexOf(QStringLiteral("References")));
    QVERIFY2(title > 0, qPrintable(text));
    const QString body = text.left(title);
    QVERIFY2(!body.contains(QStringLiteral("Hidden")), qPrintable(body));
    // Every citation TeX prints is numbered in order; "[?]" only where a use was named.
    // "[?, p. 3]" for a named use with a page note.
    static const QRegularExpression number(QStringLiteral("\\[(\\d+|\\?)[\\],]"));
    QStringList numbers;
    for (auto it = number.globalMatch(body); it.hasNext();)
        numbers << it.next().captured(1);
    QStringList expected;
    for (int k = 1; k <= shape.shown.size(); ++k)
        expected << QString::number(k);
    // Question marks are counted and taken out first; what remains must be exactly 1, 2, 3 and so
    // on in reading order.
    QCOMPARE(numbers.count(QStringLiteral("?")), int(shape.named.size()));
    numbers.removeAll(QStringLiteral("?"));
    QCOMPARE(numbers, expected);
    const QString list = text.mid(title);
    // Checked both ways: a shown paper must be listed and another must not. The word boundary
    // keeps "Paper 1" from matching "Paper 12".
    for (int k = 1; k <= 12; ++k) {
        const QRegularExpression entry(QStringLiteral("Paper %1\\b").arg(k));
        QVERIFY2(list.contains(entry) == shape.shown.contains(k),
            qPrintable(entry.pattern() + QLatin1Char('\n') + list));
    }
}

void tst_OutsideTeXWrappers::bracketsCompile_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("style");
    const QVector<MakeRefManuscripts::TeXBracketRow> rows = MakeRefManuscripts::texBracketRows();
    const char* const styles[] = { "numbers", "raised numbers", "authors" };
    for (int k = 0; k < rows.size(); ++k) {
        for (int style = 0; style < 3; ++style)
            QTest::addRow("%s, %s", rows.at(k).name, styles[style]) << k << style;
    }
}

void tst_OutsideTeXWrappers::bracketsCompile()
{
    QFETCH(int, row);
    QFETCH(int, style);
    const MakeRefManuscripts::TeXBracketRow shape = MakeRefManuscripts::texBracketRows().at(row);
    QString pdflatex;
    QString pdftotext;
    if (!tools(&pdflatex, &pdftotext))
        QSKIP("pdflatex or pdftotext is not installed");
    MakeRefManuscripts::setCitationStyle(style);
    const QString text = typeset(MakeRefManuscripts::texBracketDocument(shape),
        MakeRefManuscripts::citationStyleOptions(style));
    QVERIFY2(text.contains(QStringLiteral("References")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("[?]")), qPrintable(text));
    // The citation as it typesets in each style, whole.
    const QString citation
        = style == 2 ? QStringLiteral("\\([^()\\[\\]\\n]+\\)") : QStringLiteral("\\[?1\\]?");
    // Each capital C in a pattern stands for the citation. In the numeric styles it matches "[1]"
    // as well as a bare "1", the form a raised number may take.
    for (const QString& shows : shape.shows) {
        const QRegularExpression expected(QString(shows).replace(QLatin1Char('C'), citation));
        QVERIFY2(
            text.contains(expected), qPrintable(expected.pattern() + QLatin1Char('\n') + text));
    }
    // In LaTeX an optional argument ends at the first "]" outside braces. A caption starting with
    // a stray "]" would mean that the citation's own bracket had ended it.
    QVERIFY2(!text.contains(QStringLiteral("Figure 1: ]")), qPrintable(text));
}

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included after
// it.
VORN_TEST_MAIN(tst_OutsideTeXWrappers)
#include "tst_outsidetexwrappers.moc"
