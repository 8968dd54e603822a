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

private:
    // The paths of pdflatex and pdftotext; false when one is missing.
    static bool tools(QString* pdflatex, QString* pdftotext)
    {
        *pdflatex = QStandardPaths::findExecutable(QStringLiteral("pdflatex"));
        *pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        return !pdflatex->isEmpty() && !pdftotext->isEmpty();
    }

    QTemporaryDir folder;
    DataModel model;
};

void tst_OutsideTeXSwitches::initTestCase()
{
    ModelFixture::setUpProgram();
    QVERIFY(ModelFixture::useSettingsIn(folder));
    QVERIFY(MakeRefManuscripts::createDataFiles(folder.filePath(QStringLiteral("data")), model));
    Messages::setHandler([](const Messages::Request&) { return QMessageBox::Ok; });
}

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
    QTest::newRow("report, thebibliography") << QStringLiteral("12pt,report") << true;
}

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
    for (const auto& file : MakeRefManuscripts::texThesisFiles())
        QVERIFY(TestSupport::writeAll(work.filePath(file.first), file.second));
    QByteArray thesis = MakeRefManuscripts::texThesis();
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
    QVERIFY2(text.contains(QStringLiteral("The examiner[4]")), qPrintable(text));
    // The list follows the listings and the text after them, on a page of its own.
    const int title = int(text.lastIndexOf(QStringLiteral("References")));
    QVERIFY2(title > text.lastIndexOf(QStringLiteral("After the code")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("draft only")), qPrintable(text));
    // Every cite printed is numbered, 1 to 7 in citation order; the list holds those seven.
    static const QRegularExpression number(QStringLiteral("\\[(\\d+)\\]"));
    QSet<int> numbers;
    for (auto it = number.globalMatch(text.left(title)); it.hasNext();)
        numbers.insert(it.next().captured(1).toInt());
    QCOMPARE(numbers.size(), MakeRefManuscripts::texThesisItems());
    for (int k = 1; k <= MakeRefManuscripts::texThesisItems(); ++k)
        QVERIFY2(numbers.contains(k), qPrintable(text));
    const QString list = text.mid(title);
    for (const int cited : { 3, 4, 9, 27, 6, 7, 8 }) {
        const QRegularExpression entry(QStringLiteral("Paper %1\\b").arg(cited));
        QVERIFY2(list.contains(entry), qPrintable(entry.pattern() + list));
    }
    for (const char* hidden : { "Paper 21", "Paper 22", "Paper 16", "Paper 26", "Paper 17" })
        QVERIFY2(!list.contains(QLatin1String(hidden)), qPrintable(QLatin1String(hidden) + list));
}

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
    const int title = int(text.lastIndexOf(QStringLiteral("References")));
    QVERIFY2(title > 0, qPrintable(text));
    const QString body = text.left(title);
    QVERIFY2(!text.contains(QStringLiteral("[?]")), qPrintable(text));
    QVERIFY2(!body.contains(QStringLiteral("Hidden")), qPrintable(body));
    static const QRegularExpression shown(QStringLiteral("Shown[^\\[]*\\[(\\d+)\\]"));
    QStringList numbers;
    for (auto it = shown.globalMatch(body); it.hasNext();)
        numbers << it.next().captured(1);
    QStringList expected;
    for (int k = 1; k <= setter.shown.size(); ++k)
        expected << QString::number(k);
    QCOMPARE(numbers, expected);
    const QString list = text.mid(title);
    for (int k = 1; k <= 20; ++k) {
        const QRegularExpression entry(QStringLiteral("Paper %1\\b").arg(k));
        QVERIFY2(list.contains(entry) == setter.shown.contains(k),
            qPrintable(entry.pattern() + QLatin1Char('\n') + list));
    }
}

VORN_TEST_MAIN(tst_OutsideTeXSwitches)
#include "tst_outsidetexswitches.moc"
