#include "../recordui/modelfixture.h"
#include "characters.h"
#include "datamodel.h"
#include "listformatdialog.h"
#include "names.h"
#include "richtextfont.h"
#include "richtextfontdialog.h"
#include "settings.h"
#include "testsupport.h"
#include "textoutput.h"

#include <QTemporaryDir>
#include <QtTest>

namespace
{

const char* const specialTitle = "Sets {x} \\ y: 50% ~ ^ #1 & $_";

void fillRichTeXRecord(int k, tagDataItems& r)
{
    if (k == 2) {
        r.item[1] = QString::fromUtf8("山田 太郎");
        r.item[2] = QString::fromUtf8("日本語の題");
        r.item[8] = QStringLiteral("KJ");
    } else {
        r.item[1] = QString::fromUtf8("Dvořák A, Smith J");
        r.item[2] = k == 1 ? QString::fromLatin1(specialTitle) : QStringLiteral("Plain");
        r.item[8] = QStringLiteral("EJ");
    }
    r.item[3] = QStringLiteral("J Test 1:%1").arg(k);
    r.item[4] = QStringLiteral("2001");
}

tagListFormat listFormat(int numberFormat)
{
    tagListFormat f;
    ListFormatDialog::setDefaultFormat(&f);
    f.formatCommand[0] = QStringLiteral("A: T");
    f.jFormatCommand[0] = QStringLiteral("A: T");
    f.numberFormat = numberFormat;
    f.listTitle = QStringLiteral("References");
    return f;
}

// Braces of RTF outside its escapes ("\{", "\}", "\\"): never below zero, closed at the end.
bool rtfBalanced(const QByteArray& rtf)
{
    int depth = 0;
    for (int i = 0; i < rtf.size(); ++i) {
        if (rtf.at(i) == '\\')
            ++i;
        else if (rtf.at(i) == '{')
            ++depth;
        else if (rtf.at(i) == '}' && --depth < 0)
            return false;
    }
    return depth == 0;
}

// One TeX line: braces balanced and "$" paired outside escapes.
bool texBalanced(const QString& line)
{
    int depth = 0;
    int dollars = 0;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('\\'))
            ++i;
        else if (c == QLatin1Char('{'))
            ++depth;
        else if (c == QLatin1Char('}') && --depth < 0)
            return false;
        else if (c == QLatin1Char('$'))
            ++dollars;
    }
    return depth == 0 && dollars % 2 == 0;
}

} // namespace

class tst_RichTeXLists : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void richTextFile();
    void texFile_data();
    void texFile();
    void texExceptionEntries();
    void texKeysFromFileName();

private:
    QTemporaryDir folder;
    DataModel* model = nullptr;
    const QVector<short> rows { 1, 2, 3 };
};

void tst_RichTeXLists::initTestCase()
{
    QVERIFY(folder.isValid());
    ModelFixture::setUpProgram();
    QVERIFY(ModelFixture::useSettingsIn(folder));
    setFieldSeparators(QStringList());
    RichTextFont::resetFontNumbers();
    RichTextFontDialog::resetFonts();
    model = new DataModel(this);
    QVERIFY(!ModelFixture::createFile(*model, folder.filePath(QStringLiteral("refs.ref")),
        QVector<bool>(8, false), 3, fillRichTeXRecord)
                 .isEmpty());
}

// The RTF list is 7-bit text: a head with the three fonts and the point size, each script
// in its font, RTF's own characters escaped and what Shift-JIS lacks as "\u".
void tst_RichTeXLists::richTextFile()
{
    const QString path = folder.filePath(QStringLiteral("list.rtf"));
    tagListFormat f = listFormat(2);
    TextOutput out(model, CodeAscii, nullptr);
    out.startList(&f, 0, 11);
    QCOMPARE(out.output(path, rows, TextOutput::RichText), 3);
    const QByteArray rtf = TestSupport::readAll(path);

    QVERIFY(rtf.startsWith("{\\rtf1\\ansi {\\fonttbl {\\f0\\froman\\fcharset0\\fprq2 "));
    const int tableEnd = rtf.indexOf(";}}\n");
    QVERIFY(tableEnd > 0);
    const QByteArray table = rtf.left(tableEnd);
    QVERIFY(table.contains("{\\f33\\froman\\fcharset161\\fprq2 "));
    QVERIFY(table.contains("{\\f28\\fmodern\\fcharset128\\fprq2 "));
    QVERIFY(rtf.contains("{\\pard\\plain \\f0\\fs22 \\fi-440\\li440 "));
    QVERIFY(rtf.contains("References"));

    // "Dvořák": ř through the Japanese font's "\u" form, á as a Latin-1 byte.
    QVERIFY(rtf.contains("{\\loch\\f0 1.\\tab }{\\loch\\f0 Dvo}"
                         "{\\loch\\af\\hich\\af\\dbch\\f28 \\uc1\\u345?}"
                         "{\\hich\\f0 \\'e1}{\\loch\\f0 k A, Smith J}"));
    QVERIFY(rtf.contains("Sets \\{x\\} \\\\ y: 50% ~ ^ #1 & $_"));
    // 日本語の題 in Shift-JIS.
    QVERIFY(rtf.contains("\\'93\\'fa\\'96\\'7b\\'8c\\'ea\\'82\\'cc\\'91\\'e8"));
    QVERIFY(rtf.contains("{\\loch\\f0 3.\\tab }{\\loch\\f0 Dvo}"));
    QVERIFY(rtf.endsWith("}}\n\n"));

    for (const char byte : rtf)
        QVERIFY(uchar(byte) < 0x80);
    QVERIFY(rtfBalanced(rtf));
}

void tst_RichTeXLists::texFile_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("numberFormat");
    QTest::addColumn<QStringList>("starts");
    QTest::newRow("items") << int(TextOutput::TexList) << 2
                           << QStringList { "\\item[1.] ", "\\item[2.] ", "\\item[3.] " };
    // A number in brackets must not end the optional argument early.
    QTest::newRow("bracketed items")
        << int(TextOutput::TexList) << 9
        << QStringList { "\\item[{[1]}] ", "\\item[{[2]}] ", "\\item[{[3]}] " };
    QTest::newRow("unnumbered items")
        << int(TextOutput::TexList) << 0 << QStringList { "\\item[] ", "\\item[] ", "\\item[] " };
    QTest::newRow("bibliography") << int(TextOutput::TexBibliography) << 2
                                  << QStringList { "\\bibitem{refs:1} ", "\\bibitem{refs:2} ",
                                         "\\bibitem{refs:3} " };
}

// One line per entry, no head or tail, the specials escaped, the text in the chosen code.
void tst_RichTeXLists::texFile()
{
    QFETCH(int, kind);
    QFETCH(int, numberFormat);
    QFETCH(QStringList, starts);
    const QString path = folder.filePath(QStringLiteral("list.tex"));
    tagListFormat f = listFormat(numberFormat);
    TextOutput out(model, CodeUtf8, nullptr);
    out.startList(&f, 0, 12);
    QCOMPARE(out.output(path, rows, kind), 3);
    const QString tex = QString::fromUtf8(TestSupport::readAll(path));
    QVERIFY(tex.endsWith(QLatin1Char('\n')));
    const QStringList lines = tex.chopped(1).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QVERIFY2(lines.at(i).startsWith(starts.at(i)), qPrintable(lines.at(i)));
        QVERIFY2(texBalanced(lines.at(i)), qPrintable(lines.at(i)));
    }
    QVERIFY(lines.at(0).contains(QString::fromUtf8("Dvořák A, Smith J: ")));
    QVERIFY(lines.at(0).contains(
        QStringLiteral("Sets \\{x\\} \\textbackslash{} y: 50\\% \\textasciitilde{} "
                       "\\textasciicircum{} \\#1 \\& \\$\\_")));
    QVERIFY(lines.at(1).contains(QString::fromUtf8("山田 太郎: 日本語の題")));
}

// Stand-ins for citations without a record carry the same escapes.
void tst_RichTeXLists::texExceptionEntries()
{
    tagListFormat f = listFormat(1);
    TextOutput out(model, CodeUtf8, nullptr);
    out.startList(&f, 0, 12);
    QCOMPARE(
        out.exceptionList(0, 3, 1, TextOutput::TexList, QStringLiteral("no {1} 5%")).toByteArray(),
        QByteArray("\\item[4] no \\{1\\} 5\\%\n"));
    QCOMPARE(
        out.exceptionList(0, 3, 1, TextOutput::TexBibliography, QStringLiteral("x~")).toByteArray(),
        QByteArray("\\bibitem{refs:[4] } x\\textasciitilde{}\n"));
    const QByteArray rtf
        = out.exceptionList(0, 3, 1, TextOutput::RichText, QStringLiteral("a}")).toByteArray();
    // A paragraph of its own: a line end is no break in RTF.
    QCOMPARE(rtf, QByteArray("{\\loch\\f0 4\\tab }{\\loch\\f0 a\\}}\\par\n"));
}

// A bibliography key holds the data file's name with TeX's specials and letters beyond
// ASCII as "-": pdflatex reads the key into a control sequence name.
void tst_RichTeXLists::texKeysFromFileName()
{
    DataModel awkward;
    QVERIFY(!ModelFixture::createFile(awkward,
        folder.filePath(QStringLiteral("R&D {50%} \u00E9~^$#\\.ref")), QVector<bool>(8, false), 1,
        fillRichTeXRecord)
                 .isEmpty());
    const QString path = folder.filePath(QStringLiteral("keys.tex"));
    tagListFormat f = listFormat(2);
    TextOutput out(&awkward, CodeUtf8, nullptr);
    out.startList(&f, 0, 12);
    QCOMPARE(out.output(path, { 1 }, TextOutput::TexBibliography), 1);
    const QString tex = QString::fromUtf8(TestSupport::readAll(path));
    QVERIFY2(tex.startsWith(QStringLiteral("\\bibitem{R-D -50-- ------:1} ")), qPrintable(tex));
}

VORN_TEST_MAIN(tst_RichTeXLists)
#include "tst_richtexlists.moc"
