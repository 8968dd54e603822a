#include "../recordui/modelfixture.h"
#include "characters.h"
#include "makerefmanuscripts.h"
#include "messages.h"
#include "testsupport.h"
#include "textextparse.h"

#include <QRegularExpression>
#include <QTimer>

// Cites inside the manuscript's own macros, read where they are used; citations inside a
// bracketed argument; the macro table under \let with a full preamble. Without pdflatex:
// tst_outsidetexwrappers typesets the same tables.
class tst_TeXWrappers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void wrapperShapes_data();
    void wrapperShapes();
    void parameterKeysNeverLookedUp();
    void bracketedCitations_data();
    void bracketedCitations();
    void bracketsTheScannerSees_data();
    void bracketsTheScannerSees();
    void letAfterManyMacros_data();
    void letAfterManyMacros();
    void stoppedRunWritesNothing();

private:
    // Runs the maker over a TeX document; the result, empty when the run did not succeed.
    QString runDocument(const QString& base, const QByteArray& document,
        const QVector<bool>& options = { false, true, true, false, false })
    {
        const QString path = folder.filePath(base + QStringLiteral(".tex"));
        QFile::remove(folder.filePath(base + QStringLiteral("2.tex")));
        if (!TestSupport::writeAll(path, document)
            || MakeRefManuscripts::run(&model, path, MakeRefRun::TeX, CodeUtf8, options)
                != int(QDialog::Accepted))
            return QString();
        return QString::fromUtf8(
            TestSupport::readAll(folder.filePath(base + QStringLiteral("2.tex"))));
    }

    QTemporaryDir folder;
    DataModel model;
    QStringList messages;
};

void tst_TeXWrappers::initTestCase()
{
    ModelFixture::setUpProgram();
    QVERIFY(ModelFixture::useSettingsIn(folder));
    QVERIFY(MakeRefManuscripts::createDataFiles(folder.filePath(QStringLiteral("data")), model));
}

void tst_TeXWrappers::init()
{
    messages.clear();
    Messages::setHandler([this](const Messages::Request& request) {
        messages << request.text;
        return QMessageBox::Ok;
    });
    MakeRefManuscripts::setFormats();
}

void tst_TeXWrappers::cleanup()
{
    Messages::setHandler(nullptr);
}

void tst_TeXWrappers::wrapperShapes_data()
{
    QTest::addColumn<int>("row");
    const QVector<MakeRefManuscripts::TeXWrapperRow> rows = MakeRefManuscripts::texWrapperRows();
    for (int k = 0; k < rows.size(); ++k)
        QTest::newRow(rows.at(k).name) << k;
}

void tst_TeXWrappers::wrapperShapes()
{
    // Each use is numbered in its own argument, where the body surely cites it; what the reader
    // cannot tell is named with its line and left as written; the parameter is no key.
    QFETCH(int, row);
    const MakeRefManuscripts::TeXWrapperRow shape = MakeRefManuscripts::texWrapperRows().at(row);
    const QByteArray document = MakeRefManuscripts::texWrapperDocument(shape);
    const QString written = runDocument(QStringLiteral("wrapper"), document);
    QVERIFY2(written.contains(QString::fromUtf8(shape.written)), qPrintable(written));
    // The list holds the records TeX prints, no other.
    const QString list = written.mid(written.indexOf(QStringLiteral("References")));
    for (int k = 1; k <= 12; ++k) {
        const QRegularExpression entry(QStringLiteral("Paper %1\\b").arg(k));
        QVERIFY2(list.contains(entry) == shape.shown.contains(k),
            qPrintable(entry.pattern() + QLatin1Char('\n') + list));
    }
    const QString all = messages.join(QLatin1Char('\n'));
    QVERIFY2(!all.contains(QLatin1Char('#')), qPrintable(all));
    const QString text = QString::fromUtf8(document);
    for (const QString& use : shape.named) {
        const int line = int(text.left(int(text.indexOf(use))).count(QLatin1Char('\n'))) + 1;
        const QString note = QStringLiteral("The citation in %1 at line %2 cannot be read where "
                                            "it is used")
                                 .arg(use)
                                 .arg(line);
        QVERIFY2(all.contains(note), qPrintable(note + QLatin1Char('\n') + all));
    }
    if (shape.named.isEmpty())
        QVERIFY2(!all.contains(QStringLiteral("cannot be read")), qPrintable(all));
}

void tst_TeXWrappers::parameterKeysNeverLookedUp()
{
    // "~\cite{#1}" in a body names no key: nothing is looked up, nothing said of it.
    const QString text = QStringLiteral(
        "\\newcommand{\\rcite}[1]{~\\cite{#1}}\n\\def\\tcite#1{~\\cite{ #1 , #1}}\n"
        "\\newcommand{\\two}[2]{~\\cite{#1,#2}}\nSee\\rcite{C3}.");
    TeXTextParse scanner(&model, text);
    QCOMPARE(scanner.parse(), 0);
    QVERIFY(scanner.unresolvedKeys().isEmpty());
    QVERIFY(scanner.unresolvedCommands().isEmpty());
    QCOMPARE(scanner.recordPositions().size(), 1);
    const tagRecordPosition mark = scanner.recordPositions().first();
    QCOMPARE(mark.recordNumber, 2);
    QCOMPARE(text.mid(mark.startOffset, mark.endOffset - mark.startOffset + 1),
        QStringLiteral("\\rcite{C3}"));
    // The body citing two parameters is named at each use; none here.
    QCOMPARE(scanner.otherCites().size(), 0);

    // One name for two things: a cite command the manuscript makes a macro of its own. The
    // tied command is read as the cite command, once; its other form is named once.
    const QString redefined = QStringLiteral("\\renewcommand{\\cite}[1]{\\citep{#1}}\n"
                                             "See~\\cite{C3} and \\cite{A1}.");
    TeXTextParse again(&model, redefined);
    QCOMPARE(again.parse(), 0);
    QCOMPARE(again.recordPositions().size(), 1);
    QCOMPARE(again.recordPositions().first().recordNumber, 2);
    QCOMPARE(again.otherCites().size(), 1);
    QCOMPARE(again.otherCites().first().command, QStringLiteral("\\cite{A1}"));
}

void tst_TeXWrappers::bracketedCitations_data()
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

void tst_TeXWrappers::bracketedCitations()
{
    // A citation with a "]" is braced inside the bracketed argument it stands in, which its
    // "]" would otherwise end; TeX's brackets then still pair as written.
    QFETCH(int, row);
    QFETCH(int, style);
    const MakeRefManuscripts::TeXBracketRow shape = MakeRefManuscripts::texBracketRows().at(row);
    MakeRefManuscripts::setCitationStyle(style);
    const QString written
        = runDocument(QStringLiteral("bracket"), MakeRefManuscripts::texBracketDocument(shape),
            MakeRefManuscripts::citationStyleOptions(style));
    QVERIFY(!written.isEmpty());
    const QString body = written.left(written.indexOf(QStringLiteral("References")));
    // The bracketed argument that held the cite: from its "[" to the "]" TeX pairs with it.
    const int cite
        = int(body.indexOf(QRegularExpression(QStringLiteral("(work|of|Short|See)[{\\[(\\\\]"))));
    QVERIFY2(cite > 0, qPrintable(body));
    const int open = int(body.lastIndexOf(QLatin1Char('['), cite));
    int depth = 0;
    int close = -1;
    for (int i = open + 1; i < body.size() && close < 0; ++i) {
        if (body.at(i) == QLatin1Char('{'))
            ++depth;
        else if (body.at(i) == QLatin1Char('}'))
            --depth;
        else if (body.at(i) == QLatin1Char(']') && depth == 0)
            close = i;
    }
    QVERIFY2(close > 0, qPrintable(body));
    // What follows the argument is what followed it in the manuscript.
    const QString after = body.mid(close + 1, 12);
    QVERIFY2(after.startsWith(QStringLiteral(" was first"))
            || after.startsWith(QStringLiteral("{Long"))
            || after.startsWith(QStringLiteral("{text shown")),
        qPrintable(body));
    const QString argument = body.mid(open, close - open + 1);
    if (style == 2)
        QVERIFY2(!argument.contains(QLatin1Char('{')), qPrintable(argument));
    else
        QVERIFY2(argument.contains(QRegularExpression(QStringLiteral("\\{[^{}]*\\[1\\][^{}]*\\}"))),
            qPrintable(argument));
}

void tst_TeXWrappers::bracketsTheScannerSees_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("bracketed"); // one flag a mark, "1" inside
    QTest::newRow("item") << "\\item[A~\\cite{C3}] b~\\cite{C3}"
                          << "10";
    QTest::newRow("group inside") << "\\item[{A~\\cite{C3}}]"
                                  << "0";
    QTest::newRow("unclosed bracket") << "[0, 1) and~\\cite{C3}."
                                      << "0";
    QTest::newRow("closed by a group's end") << "{[a~\\cite{C3}} b]"
                                             << "0";
    QTest::newRow("escaped") << "\\[x~\\cite{C3}\\]"
                             << "0";
    QTest::newRow("comment") << "\\item[A~\\cite{C3}% ]\n]"
                             << "1";
    QTest::newRow("wrapper") << "\\newcommand{\\rcite}[1]{~\\cite{#1}}\\caption[A\\rcite{C3}]{B}"
                             << "1";
    QTest::newRow("nested") << "\\section[A [b]~\\cite{C3}]{T}"
                            << "1";
}

void tst_TeXWrappers::bracketsTheScannerSees()
{
    QFETCH(QString, text);
    QFETCH(QString, bracketed);
    TeXTextParse scanner(&model, text);
    QCOMPARE(scanner.parse(), 0);
    QString flags;
    for (const tagRecordPosition& mark : scanner.recordPositions())
        flags += mark.bracketed ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(flags, bracketed);
}

void tst_TeXWrappers::letAfterManyMacros_data()
{
    QTest::addColumn<int>("count");
    for (int count = 40; count <= 60; count += 2)
        QTest::newRow(qPrintable(QString::number(count))) << count;
}

void tst_TeXWrappers::letAfterManyMacros()
{
    // "\let\note\todo" after many macros with arguments: the new name takes the old one's
    // reading, so the argument \todo never typesets is not cited.
    QFETCH(int, count);
    QString text;
    for (int k = 0; k < count; ++k)
        text += QStringLiteral("\\newcommand{\\macro%1}[2]{#1 and #2}\n").arg(k);
    text += QStringLiteral("\\newcommand{\\todo}[1]{}\n\\let\\note\\todo\n\\begin{document}\n"
                           "\\note{check~\\cite{A1}} Shown~\\cite{C3}.\n\\end{document}\n");
    TeXTextParse scanner(&model, text);
    QCOMPARE(scanner.parse(), 0);
    QCOMPARE(scanner.recordPositions().size(), 1);
    QCOMPARE(scanner.recordPositions().first().recordNumber, 2);
    QCOMPARE(scanner.leftMarks().size(), 1);
    QCOMPARE(scanner.leftMarks().first().place, QStringLiteral("macro:\\note"));
}

void tst_TeXWrappers::stoppedRunWritesNothing()
{
    // A long manuscript with a delimited macro whose delimiter never comes: reading shows its
    // progress, Cancel stops it, and nothing is written, an earlier log kept as it was.
    const QString path = folder.filePath(QStringLiteral("hostile.tex"));
    QVERIFY(TestSupport::writeAll(path,
        QByteArray("\\documentclass{report}\n\\def\\upto#1.{#1}\n\\begin{document}\n")
            + QByteArray("\\upto words~\\cite{Papers: 3} and more\n").repeated(20000)
            + "\\end{document}\n"));
    const QString log = folder.filePath(QStringLiteral("hostile2-citations.log"));
    QVERIFY(TestSupport::writeAll(log, "earlier log\n"));
    QFile::remove(folder.filePath(QStringLiteral("hostile2.tex")));
    QString manuscript = path;
    MakeRefExecuteDialog dialog(&model, manuscript, MakeRefRun::TeX, CodeUtf8, true, nullptr);
    QString repeated;
    dialog.setOptions(repeated, { false, true, true, false, false });
    int shown = 0;
    QTimer::singleShot(0, &dialog, [&] {
        shown = dialog.progressBar->value();
        dialog.cancelButton->click();
    });
    dialog.startMakeRef();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(dialog.run().stopped);
    QVERIFY(shown > 0);
    QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("hostile2.tex"))));
    QCOMPARE(TestSupport::readAll(log), QByteArray("earlier log\n"));
    // Only the question whether to replace the log was asked; nothing said of citations.
    QCOMPARE(messages.size(), 1);
    QVERIFY2(
        messages.first().contains(QStringLiteral("already exists")), qPrintable(messages.first()));
    // The same run, not stopped, finishes.
    messages.clear();
    QString again = path;
    MakeRefExecuteDialog whole(&model, again, MakeRefRun::TeX, CodeUtf8, true, nullptr);
    whole.setOptions(repeated, { false, true, true, false, false });
    whole.startMakeRef();
    QCOMPARE(whole.result(), int(QDialog::Accepted));
    QVERIFY(QFile::exists(folder.filePath(QStringLiteral("hostile2.tex"))));
}

VORN_TEST_MAIN(tst_TeXWrappers)
#include "tst_texwrappers.moc"
