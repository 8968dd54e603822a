#include "../recordui/modelfixture.h"
#include "characters.h"
#include "datamodel.h"
#include "listformatdialog.h"
#include "names.h"
#include "testsupport.h"
#include "textoutput.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// Titles that once gave lists pdflatex stopped on or browsers misread.
const char* const listTitles[] = {
    "Bold title",
    "Stray <i>italic",
    "<i>in vivo<br>and in vitro</i>",
    "H<sub><b><sup>2</sup></b></sub>O and x<sup>a<u>b<br>c</u></sup>",
    "y<sup>1<sup>2</sup><sup>3</sup></sup> and z<sub>\xC3\xA9</sub>",
    "Vitamin D supplementation.",
    "Why? \\ ~ ^ { } $ & # _ %",
    "Smile \xF0\x9F\x98\x80 caf\xC3\xA9",
    // Latin-1 characters that the "latin1" input encoding takes for math symbols.
    "Dose 5 \xC2\xB5g \xC2\xB1 2 \xC3\x97 3 \xC3\xB7 4 at 20 \xC2\xB0"
    "C, m\xC2\xB2 m\xC2\xB3 "
    "x\xC2\xB9 \xC2\xAC y and x<sup>\xC2\xB5</sup>",
};
const int listCount = int(sizeof(listTitles) / sizeof(listTitles[0]));

void fillListRecord(int k, tagDataItems& r)
{
    r.item[1] = QStringLiteral("Doe A");
    r.item[2] = QString::fromUtf8(listTitles[k - 1]);
    r.item[3] = QStringLiteral("N Engl J Med 380(1):33-44");
    r.item[4] = QStringLiteral("2019");
    // The review group's template holds a bold group across a line break.
    r.item[8] = k == 1 ? QStringLiteral("ER") : QStringLiteral("EJ");
}

} // namespace

// Lists read back by the programs people hand them to: pdflatex for TeX, an HTML5 parser
// for HTML. Skipped when the tool is missing; scripts/outside-tools.sh installs them.
class tst_OutsideLists : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void texListsCompile_data();
    void texListsCompile();
    void texListsPrintWhatTheTextHolds_data();
    void texListsPrintWhatTheTextHolds();
    void htmlEntriesStayApart();
    void rtfEntriesAreParagraphs();

private:
    QString write(int kind, int code, const QString& name, tagListFormat* listFormat = nullptr);

    QTemporaryDir folder;
    DataModel* model = nullptr;
    tagListFormat format;
};

void tst_OutsideLists::initTestCase()
{
    QVERIFY(folder.isValid());
    ModelFixture::setUpProgram();
    QVERIFY(ModelFixture::useSettingsIn(folder));
    setFieldSeparators(QStringList());
    model = new DataModel(this);
    // The bibliography's keys begin with the data file's name, TeX's specials and all.
    QVERIFY(!ModelFixture::createFile(*model,
        folder.filePath(QStringLiteral("R&D lists 50% M\u00FCller.ref")),
        QVector<bool>(8, false), listCount, fillListRecord)
                 .isEmpty());
    ListFormatDialog::setDefaultFormat(&format);
    format.formatCommand[0] = QStringLiteral("A: Q. S");
    format.formatCommand[1] = QStringLiteral("<b>A: T<br></b>S");
}

QString tst_OutsideLists::write(int kind, int code, const QString& name, tagListFormat* listFormat)
{
    TextOutput output(model, code, nullptr);
    output.startList(listFormat ? listFormat : &format, 0, 12);
    QVector<short> rows;
    for (int row = 1; row <= listCount; ++row)
        rows << short(row);
    const QString path = folder.filePath(name);
    return output.output(path, rows, kind) == listCount ? path : QString();
}

void tst_OutsideLists::texListsCompile_data()
{
    QTest::addColumn<QByteArray>("fontEncoding");
    QTest::newRow("T1") << QByteArray("T1");
    QTest::newRow("OT1") << QByteArray("OT1");
}

void tst_OutsideLists::texListsCompile()
{
    QFETCH(QByteArray, fontEncoding);
    const QString pdflatex = QStandardPaths::findExecutable(QStringLiteral("pdflatex"));
    if (pdflatex.isEmpty())
        QSKIP("pdflatex is not installed");
    // Code 0: pdflatex reads Latin-1, and characters beyond it are "?".
    const QString items = write(TextOutput::TexList, CodeAscii, QStringLiteral("items.tex"));
    const QString bibitems
        = write(TextOutput::TexBibliography, CodeAscii, QStringLiteral("bibitems.tex"));
    QVERIFY(!items.isEmpty() && !bibitems.isEmpty());
    const QByteArray document = "\\documentclass{article}\n\\usepackage[latin1]{inputenc}\n"
                                "\\usepackage["
        + fontEncoding
        + "]{fontenc}\n\\begin{document}\n"
          "\\begin{itemize}\n\\input{items.tex}\n\\end{itemize}\n"
          "\\begin{thebibliography}{9}\n\\input{bibitems.tex}\n"
          "\\end{thebibliography}\n\\end{document}\n";
    QVERIFY(TestSupport::writeAll(folder.filePath(QStringLiteral("lists.tex")), document));
    QFile::remove(folder.filePath(QStringLiteral("lists.pdf")));
    QByteArray log;
    QVERIFY2(TestSupport::runProgram(pdflatex,
                 { QStringLiteral("-interaction=nonstopmode"), QStringLiteral("-halt-on-error"),
                     QStringLiteral("lists.tex") },
                 folder.path(), &log),
        log.constData());
    QVERIFY(QFileInfo(folder.filePath(QStringLiteral("lists.pdf"))).size() > 0);
    // Not a single error was passed over.
    const QByteArray texLog = TestSupport::readAll(folder.filePath(QStringLiteral("lists.log")));
    QVERIFY2(!texLog.contains("\n! "), texLog.constData());
}

void tst_OutsideLists::texListsPrintWhatTheTextHolds_data()
{
    QTest::addColumn<QByteArray>("fontEncoding");
    QTest::addColumn<int>("code");
    QTest::newRow("OT1, code 0") << QByteArray("OT1") << int(CodeAscii);
    QTest::newRow("OT1, UTF-8") << QByteArray("OT1") << int(CodeUtf8);
    QTest::newRow("T1, code 0") << QByteArray("T1") << int(CodeAscii);
    QTest::newRow("T1, UTF-8") << QByteArray("T1") << int(CodeUtf8);
}

// "<", ">", "|" and '"' print as themselves, whatever the font encoding, in both list kinds.
void tst_OutsideLists::texListsPrintWhatTheTextHolds()
{
    QFETCH(QByteArray, fontEncoding);
    QFETCH(int, code);
    const QString pdflatex = QStandardPaths::findExecutable(QStringLiteral("pdflatex"));
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdflatex.isEmpty() || pdftotext.isEmpty())
        QSKIP("pdflatex or pdftotext is not installed");
    // Characters OT1 holds other glyphs for.
    QTemporaryDir dataFolder;
    DataModel symbols;
    QVERIFY(!ModelFixture::createFile(symbols, dataFolder.filePath(QStringLiteral("symbols.ref")),
        QVector<bool>(8, false), 1, [](int, tagDataItems& r) {
            r.item[1] = QStringLiteral("Doe A");
            r.item[2] = QStringLiteral("Aged <60 years, >=5 | \"quoted\" and <i>\"x|y\"</i>");
            r.item[3] = QStringLiteral("N Engl J Med 380(1):33-44");
            r.item[4] = QStringLiteral("2019");
            r.item[8] = QStringLiteral("EJ");
        }).isEmpty());
    const QVector<short> rows { 1 };
    for (const int kind : { int(TextOutput::TexList), int(TextOutput::TexBibliography) }) {
        TextOutput output(&symbols, code, nullptr);
        output.startList(&format, 0, 12);
        const QString name = kind == TextOutput::TexList ? QStringLiteral("symbols-items.tex")
                                                         : QStringLiteral("symbols-bib.tex");
        QCOMPARE(output.output(folder.filePath(name), rows, kind), 1);
    }
    const QByteArray input = code == CodeUtf8 ? "utf8" : "latin1";
    const QByteArray document = "\\documentclass{article}\n\\usepackage[" + input
        + "]{inputenc}\n\\usepackage[" + fontEncoding
        + "]{fontenc}\n\\begin{document}\n"
          "\\begin{itemize}\n\\input{symbols-items.tex}\n\\end{itemize}\n"
          "\\begin{thebibliography}{9}\n\\input{symbols-bib.tex}\n"
          "\\end{thebibliography}\n\\end{document}\n";
    QVERIFY(TestSupport::writeAll(folder.filePath(QStringLiteral("symbols.tex")), document));
    QFile::remove(folder.filePath(QStringLiteral("symbols.pdf")));
    QByteArray log;
    QVERIFY2(TestSupport::runProgram(pdflatex,
                 { QStringLiteral("-interaction=nonstopmode"), QStringLiteral("-halt-on-error"),
                     QStringLiteral("symbols.tex") },
                 folder.path(), &log),
        log.constData());
    const QByteArray texLog = TestSupport::readAll(folder.filePath(QStringLiteral("symbols.log")));
    QVERIFY2(!texLog.contains("\n! "), texLog.constData());
    QVERIFY2(TestSupport::runProgram(pdftotext,
                 { QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("symbols.pdf"),
                     QStringLiteral("symbols.txt") },
                 folder.path(), &log),
        log.constData());
    const QString text
        = QString::fromUtf8(TestSupport::readAll(folder.filePath(QStringLiteral("symbols.txt"))));
    const QString expected = QStringLiteral("Aged <60 years, >=5 | \"quoted\" and \"x|y\"");
    QVERIFY2(text.count(expected) == 2, qPrintable(text));
    for (const QString& glyph : { QStringLiteral("\u00A1"), QStringLiteral("\u00BF"),
             QStringLiteral("\u2014"), QStringLiteral("\u201D") })
        QVERIFY2(!text.contains(glyph), qPrintable(text));
}

void tst_OutsideLists::htmlEntriesStayApart()
{
    const QString python = TestSupport::pythonWithHtml5lib();
    if (python.isEmpty())
        QSKIP("html5lib is not installed");
    const QString html = write(TextOutput::Html, CodeUtf8, QStringLiteral("list.htm"));
    QVERIFY(!html.isEmpty());
    // For each paragraph: its formatting elements inside, and whether one encloses it.
    const QString script = QStringLiteral(
        "import sys, html5lib\n"
        "doc = html5lib.parse(open(sys.argv[1], 'rb'), treebuilder='etree',"
        " namespaceHTMLElements=False)\n"
        "tags = {'b', 'i', 'u', 'sup', 'sub'}\n"
        "def walk(node, inside):\n"
        "    for child in node:\n"
        "        if child.tag == 'p':\n"
        "            inner = sorted(e.tag for e in child.iter() if e.tag in tags)\n"
        "            print(('enclosed ' if inside else '') + (' '.join(inner) or '-'))\n"
        "        else:\n"
        "            walk(child, inside or child.tag in tags)\n"
        "walk(doc, False)\n");
    QByteArray out;
    QVERIFY2(TestSupport::runProgram(
                 python, { QStringLiteral("-c"), script, html }, folder.path(), &out),
        out.constData());
    const QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines,
        (QStringList {
            "b", "i", "i", "b sub sup sup u", "sub sup sup sup", "-", "-", "-", "sup" }));
}

// LibreOffice, as a user opens the file: every entry its own paragraph, also when the
// format has no line break.
void tst_OutsideLists::rtfEntriesAreParagraphs()
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        QSKIP("soffice is not installed");
    tagListFormat plain = format;
    plain.formatCommand[0] = QStringLiteral("A. S");
    plain.formatCommand[1] = QStringLiteral("A. S");
    const QString rtf = write(TextOutput::RichText, CodeAscii, QStringLiteral("list.rtf"), &plain);
    QVERIFY(!rtf.isEmpty());
    const QString profile = folder.filePath(QStringLiteral("profile"));
    QByteArray log;
    QVERIFY2(TestSupport::runProgram(soffice,
                 { QStringLiteral("-env:UserInstallation=file://") + profile,
                     QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                     QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"),
                     folder.path(), rtf },
                 folder.path(), &log),
        log.constData());
    const QString text
        = QString::fromUtf8(TestSupport::readAll(folder.filePath(QStringLiteral("list.txt"))));
    QStringList entries;
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\\r?\\n")))) {
        if (line.contains(QStringLiteral("Doe A")))
            entries << line;
    }
    QCOMPARE(entries.size(), listCount);
    for (int i = 0; i < listCount; ++i) {
        QVERIFY2(
            entries.at(i).startsWith(QString::number(i + 1) + QLatin1Char('.')), qPrintable(text));
        QCOMPARE(entries.at(i).count(QStringLiteral("Doe A")), 1);
    }
}

VORN_TEST_MAIN(tst_OutsideLists)
#include "tst_outsidelists.moc"
