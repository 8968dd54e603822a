#include "richtextfilter.h"
#include "richtextfont.h"
#include "richtextfontdialog.h"
#include "settings.h"
#include "testsupport.h"
#include "textextfilter.h"
#include "texttags.h"

#include <QStandardPaths>
#include <QTemporaryDir>

namespace
{

QVector<tagTextTable> plain(const QString& text)
{
    return { { -1, text } };
}

} // namespace

// RTF and TeX output read back by the tools people open them with. Skipped when the
// tool is missing; scripts/outside-tools.sh installs them.
class tst_OutsideRichText : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void rtfOpensInWriter();
    void texCompiles();

private:
    std::unique_ptr<QTemporaryDir> folder;
};

void tst_OutsideRichText::init()
{
    folder = std::make_unique<QTemporaryDir>();
    Settings::setInitialDir(folder->filePath(QStringLiteral("settings")), folder->path());
    RichTextFontDialog::resetFonts();
    RichTextFont::resetFontNumbers();
}

void tst_OutsideRichText::rtfOpensInWriter()
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        QSKIP("soffice is not installed");
    RichTextFilter filter;
    QString title;
    QByteArray document = filter.setHeader(title, 12, 1).toByteArray();
    const QStringList entries { QStringLiteral("Smith \u03B1"), QStringLiteral("\u65E5\u672C"),
        QStringLiteral("\u00E9"), QStringLiteral("H\u2082O"), QStringLiteral("Dvo\u0159\u00E1k"),
        QStringLiteral("{x}"), QStringLiteral("back\\slash") };
    for (const QString& entry : entries)
        document += filter.output(plain(entry)) + "\\par\n";
    document += filter.end();
    const QString rtf = folder->filePath(QStringLiteral("list.rtf"));
    QVERIFY(TestSupport::writeAll(rtf, document));
    QByteArray log;
    QVERIFY2(TestSupport::runProgram(soffice,
                 { QStringLiteral("-env:UserInstallation=file://") + folder->filePath("profile"),
                     QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                     QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"),
                     folder->path(), rtf },
                 folder->path(), &log),
        log.constData());
    const QString text
        = QString::fromUtf8(TestSupport::readAll(folder->filePath(QStringLiteral("list.txt"))));
    for (const QString& expected : { QStringLiteral("Smith \u03B1"), QStringLiteral("\u65E5\u672C"),
             QStringLiteral("\u00E9"), QStringLiteral("H2O"), QStringLiteral("Dvo\u0159\u00E1k"),
             QStringLiteral("{x}"), QStringLiteral("back\\slash") })
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" in ") + text));
}

void tst_OutsideRichText::texCompiles()
{
    const QString pdflatex = QStandardPaths::findExecutable(QStringLiteral("pdflatex"));
    if (pdflatex.isEmpty())
        QSKIP("pdflatex is not installed");
    TeXTextFilter filter;
    const QList<QVector<tagTextTable>> entries {
        plain(QStringLiteral("\\ { } $ & # ^ _ ~ % all ten")),
        { { -1, "E = mc" }, { TagSuperscriptOn, {} }, { -1, "2" }, { TagSuperscriptOff, {} },
            { -1, " and H" }, { TagSubscriptOn, {} }, { -1, "2" }, { TagSubscriptOff, {} },
            { -1, "O" } },
        plain(QStringLiteral("Dvo\u0159\u00E1k, M\u00FCller, Garc\u00EDa")),
        { { TagItalicOn, {} }, { -1, "crossed " }, { TagBoldOn, {} }, { -1, "tags" },
            { TagItalicOff, {} }, { TagSuperscriptOn, {} }, { -1, "open" } },
        { { TagSuperscriptOn, {} }, { -1, "a" }, { TagLineBreak, {} }, { -1, "b" } },
    };
    QString body;
    for (const QVector<tagTextTable>& entry : entries)
        body += QStringLiteral("\\item ") + filter.output(entry) + QLatin1Char('\n');
    const QString source = QStringLiteral("\\documentclass{article}\n"
                                          "\\usepackage[utf8]{inputenc}\n\\begin{document}\n"
                                          "\\begin{itemize}\n")
        + body + QStringLiteral("\\end{itemize}\n\\end{document}\n");
    QVERIFY(TestSupport::writeAll(folder->filePath(QStringLiteral("list.tex")), source.toUtf8()));
    QByteArray log;
    QVERIFY2(TestSupport::runProgram(pdflatex,
                 { QStringLiteral("-interaction=nonstopmode"), QStringLiteral("-halt-on-error"),
                     QStringLiteral("list.tex") },
                 folder->path(), &log),
        log.constData());
    QVERIFY(QFile::exists(folder->filePath(QStringLiteral("list.pdf"))));
}

VORN_TEST_MAIN(tst_OutsideRichText)
#include "tst_outsiderichtext.moc"
