#include "messages.h"
#include "richtextfilter.h"
#include "richtextfont.h"
#include "richtextfontdialog.h"
#include "settings.h"
#include "testsupport.h"
#include "texttags.h"

#include <QTemporaryDir>

namespace
{

const QByteArray latin = QByteArrayLiteral("{\\loch\\f0 ");
const QByteArray japanese = QByteArrayLiteral("{\\loch\\af\\hich\\af\\dbch\\f28 ");

// Braces outside escapes never close more than they opened and all close at the end.
bool balanced(const QByteArray& bytes)
{
    int depth = 0;
    for (int i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c == '\\')
            ++i;
        else if (c == '{')
            ++depth;
        else if (c == '}' && --depth < 0)
            return false;
    }
    return depth == 0;
}

QVector<tagTextTable> plainInRichtextfilter(const QString& text)
{
    return { { -1, text } };
}

} // namespace

// The RTF writer of list entries and the font-table analysis of RTF manuscripts.
class tst_RichTextFilter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void plainText_data();
    void plainText();
    void tagRuns_data();
    void tagRuns();
    void documentPieces();
    void fontNames_data();
    void fontNames();
    void noWarningWithCodec();
    void documentBalances();
    void fontNumber_data();
    void fontNumber();
    void freeNumber();
    void fontTables_data();
    void fontTables();
    void numbersReachWriters();

private:
    std::unique_ptr<QTemporaryDir> folder;
    int messages = 0;
};

void tst_RichTextFilter::init()
{
    folder = std::make_unique<QTemporaryDir>();
    Settings::setInitialDir(folder->filePath(QStringLiteral("settings")), folder->path());
    QFile::remove(Settings::programFilePath());
    RichTextFontDialog::resetFonts();
    RichTextFont::resetFontNumbers();
    messages = 0;
    Messages::setHandler([this](const Messages::Request&) {
        ++messages;
        return QMessageBox::Ok;
    });
}

void tst_RichTextFilter::cleanup()
{
    Messages::setHandler(nullptr);
    RichTextFontDialog::resetFonts();
    RichTextFont::resetFontNumbers();
}

void tst_RichTextFilter::plainText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("rtf");

    QTest::newRow("Smith alpha") << QStringLiteral("Smith \u03B1")
                                 << latin + "Smith }{\\loch\\af\\dbch\\af\\hich\\f33 \\'e1}";
    QTest::newRow("e acute") << QStringLiteral("\u00E9") << QByteArray("{\\hich\\f0 \\'e9}");
    QTest::newRow("Greek ends") << QStringLiteral("\u0391\u03C8")
                                << QByteArray("{\\loch\\af\\dbch\\af\\hich\\f33 \\'c1\\'f8}");
    QTest::newRow("Japanese") << QStringLiteral("\u65E5\u672C") << japanese + "\\'93\\'fa\\'96\\'7b}";
    QTest::newRow("half-width katakana") << QStringLiteral("\uFF71") << japanese + "\\'b1}";
    QTest::newRow("H2O") << QStringLiteral("H\u2082O")
                         << latin + "H}{\\sub " + latin + "2}}" + latin + "O}";
    QTest::newRow("superscript n") << QStringLiteral("\u207F") << QByteArray("{\\super ") + latin + "n}}";
    QTest::newRow("superscript equals writes nothing") << QStringLiteral("\u207C") << QByteArray();
    QTest::newRow("empty superscript still splits")
        << QStringLiteral("a\u2071b") << latin + "a}" + latin + "b}";
    QTest::newRow("omega is not Greek class") << QStringLiteral("\u03C9") << japanese + "\\'83\\'d6}";
    QTest::newRow("tab") << QStringLiteral("a\tb") << latin + "a\\tab b}";
    QTest::newRow("C1 control") << QStringLiteral("\u0085") << japanese + "\\uc1\\u133?}";
    // RTF's own control characters in item text stay text.
    QTest::newRow("braces and backslash")
        << QStringLiteral("{x} C:\\y") << latin + "\\{x\\} C:\\\\y}";
    // Characters Shift-JIS lacks are written as Unicode, not as "?".
    QTest::newRow("Dvorak") << QStringLiteral("Dvo\u0159\u00E1k")
                            << latin + "Dvo}" + japanese + "\\uc1\\u345?}{\\hich\\f0 \\'e1}" + latin
            + "k}";
    QTest::newRow("l stroke") << QStringLiteral("\u0142") << japanese + "\\uc1\\u322?}";
    QTest::newRow("signed 16 bits") << QStringLiteral("\uFFFD") << japanese + "\\uc1\\u-3?}";
    QTest::newRow("empty") << QString() << QByteArray();
}

void tst_RichTextFilter::plainText()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, rtf);
    RichTextFilter filter;
    QCOMPARE(filter.output(plainInRichtextfilter(text)), rtf);
}

void tst_RichTextFilter::tagRuns_data()
{
    QTest::addColumn<QVector<tagTextTable>>("runs");
    QTest::addColumn<QByteArray>("rtf");

    QTest::newRow("tab run") << QVector<tagTextTable> { { TagCount, QString() } }
                             << QByteArray("\\tab ");
    QTest::newRow("line break") << QVector<tagTextTable> { { TagLineBreak, QString() } }
                                << QByteArray("\\par ");
    QTest::newRow("italic")
        << QVector<tagTextTable> { { TagItalicOn, {} }, { -1, "J" }, { TagItalicOff, {} } }
        << QByteArray("{\\i ") + latin + "J}}";
    QTest::newRow("closing without opening dropped")
        << QVector<tagTextTable> { { TagBoldOff, {} }, { -1, "x" } } << latin + "x}";
    QTest::newRow("open tag closed at the end")
        << QVector<tagTextTable> { { TagBoldOn, {} }, { TagItalicOn, {} }, { -1, "x" } }
        << QByteArray("{\\b {\\i ") + latin + "x}}}";
    QTest::newRow("crossed tags")
        << QVector<tagTextTable> { { TagItalicOn, {} }, { -1, "a" }, { TagBoldOn, {} },
               { -1, "b" }, { TagItalicOff, {} }, { -1, "c" }, { TagBoldOff, {} } }
        << QByteArray("{\\i ") + latin + "a}{\\b " + latin + "b}}}{\\b " + latin + "c}}";
}

void tst_RichTextFilter::tagRuns()
{
    QFETCH(QVector<tagTextTable>, runs);
    QFETCH(QByteArray, rtf);
    RichTextFilter filter;
    QCOMPARE(filter.output(runs), rtf);
}

void tst_RichTextFilter::documentPieces()
{
    RichTextFilter filter;
    QCOMPARE(filter.header(),
        QByteArray("{\\rtf1\\ansi {\\fonttbl {\\f0\\froman\\fcharset0\\fprq2 Times New Roman;}"
                   "{\\f33\\froman\\fcharset161\\fprq2 Times New Roman;}"
                   "{\\f28\\fmodern\\fcharset128\\fprq2 \\'82\\'6c\\'82\\'72 "
                   "\\'82\\'6f\\'96\\'be\\'92\\'a9;}}\n"));
    QCOMPARE(filter.beginning(12, 3), QByteArray("{\\pard\\plain \\f0\\fs24 \\fi-680\\li680 "));
    QString none;
    const QByteArray empty = filter.setHeader(none, 10, 1).toByteArray();
    QVERIFY(empty.startsWith(filter.header() + filter.beginning(10, 1)));
    QVERIFY(empty.endsWith("{\\loch\\f0 }\n"));
    QString title = QStringLiteral("List");
    QVERIFY(filter.setHeader(title, 10, 1).toByteArray().endsWith(
        "{\\loch\\f0 List}\\par \\par\n"));
    QCOMPARE(filter.end(), QByteArray("}}\n"));
    QCOMPARE(filter.setByteArray(0xE9), QByteArray("\\'e9"));
}

void tst_RichTextFilter::fontNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("escaped");
    QTest::newRow("ASCII") << QStringLiteral("Arial") << QByteArray("Arial");
    // The trail byte of ラ lies in the lead-byte range: the pair stays whole.
    QTest::newRow("trail in lead range") << QStringLiteral("\u30E9") << QByteArray("\\'83\\'89");
    QTest::newRow("half-width katakana") << QStringLiteral("\uFF71") << QByteArray("\\'b1");
    QTest::newRow("braces") << QStringLiteral("A{B}\\") << QByteArray("A\\{B\\}\\\\");
}

void tst_RichTextFilter::fontNames()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, escaped);
    RichTextFilter filter;
    QCOMPARE(filter.convertString(name), escaped);
}

void tst_RichTextFilter::noWarningWithCodec()
{
    RichTextFilter::resetWarning();
    RichTextFilter first;
    RichTextFilter second;
    QCOMPARE(messages, 0);
}

void tst_RichTextFilter::documentBalances()
{
    Settings().write(QStringLiteral("richText"), QStringLiteral("alphabetFont"),
        QStringLiteral("Odd}Name{"));
    RichTextFilter filter;
    QString title = QStringLiteral("Refs {draft} \\ ~ ^");
    QByteArray document = filter.setHeader(title, 12, 2).toByteArray();
    const QVector<QVector<tagTextTable>> entries {
        plainInRichtextfilter(QStringLiteral("\\ { } ~ ^ % # _ $ &")),
        { { TagBoldOff, {} }, { -1, "}" }, { TagSuperscriptOn, {} }, { -1, "{" } },
        { { TagItalicOn, {} }, { TagSubscriptOn, {} }, { TagItalicOff, {} }, { -1, "x" } },
        plainInRichtextfilter(QStringLiteral("Dvo\u0159\u00E1k \u03B1 \u65E5\u672C H\u2082O")),
    };
    for (const QVector<tagTextTable>& entry : entries) {
        const QByteArray bytes = filter.output(entry);
        QVERIFY2(balanced(bytes), bytes.constData());
        document += bytes + "\\par\n";
    }
    document += filter.end();
    QVERIFY2(balanced(document), document.constData());
}

void tst_RichTextFilter::fontNumber_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<int>("number");
    QTest::newRow("LibreOffice") << QByteArray("\\f0\\froman\\fprq2\\fcharset0 Times;") << 0;
    QTest::newRow("two digits") << QByteArray("\\f12\\fswiss Arial;") << 12;
    QTest::newRow("blank after number") << QByteArray("\\f1 Arial;") << 1;
    QTest::newRow("control word follows") << QByteArray("\\f\\fswiss Arial;") << 0;
    QTest::newRow("no number") << QByteArray("\\fbidi Arial;") << 32767;
    QTest::newRow("too short") << QByteArray("\\f") << 32767;
    QTest::newRow("not a font") << QByteArray("\\*\\panose 0202") << 32767;
    QTest::newRow("huge") << QByteArray("\\f99999999999 X;") << 32767;
}

void tst_RichTextFilter::fontNumber()
{
    QFETCH(QByteArray, entry);
    QFETCH(int, number);
    RichTextFont fonts;
    QCOMPARE(fonts.getFontNumber(entry), number);
}

void tst_RichTextFilter::freeNumber()
{
    RichTextFont fonts;
    QCOMPARE(fonts.getAppropriateFontNumber({ 0, 1, 3 }), 2);
    QCOMPARE(fonts.getAppropriateFontNumber({}), 0);
    QCOMPARE(fonts.getAppropriateFontNumber({ 5, 32767, 0 }), 1);
}

void tst_RichTextFilter::fontTables_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QVector<int>>("numbers");
    QTest::addColumn<QList<QByteArray>>("set");
    QTest::addColumn<bool>("inserts");

    const QByteArray greekEntry("{\\f2\\froman\\fcharset161\\fprq2 Times New Roman;}");
    QTest::newRow("LibreOffice-like")
        << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0\\froman\\fprq2\\fcharset0 Times New Roman;}"
                      "{\\f1\\fnil\\fprq2\\fcharset128 IPAMincho;}}\\pard x\\par}")
        << QVector<int> { 0, 1, 2 } << QList<QByteArray> { {}, {}, greekEntry } << true;
    QTest::newRow("Word with panose")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fbidi \\froman\\fcharset0\\fprq2{\\*\\panose "
                      "02020603050405020304}Times New Roman;}{\\f34\\fbidi \\froman\\fcharset161"
                      "\\fprq2{\\*\\panose 02040503050406030204}Cambria Math;}}x}")
        << QVector<int> { 0, 1, 34 }
        << QList<QByteArray> { {},
               QByteArray("{\\f1\\froman\\fcharset128\\fprq2 \\'82\\'6c\\'82\\'72 "
                          "\\'82\\'6f\\'96\\'be\\'92\\'a9;}"),
               {} }
        << true;
    QTest::newRow("hand-made f1")
        << QByteArray("{\\rtf1{\\fonttbl{\\f1 Arial;}}x}") << QVector<int> { 0, 2, 3 }
        << QList<QByteArray> { QByteArray("{\\f0\\froman\\fcharset0\\fprq2 Times New Roman;}"),
               QByteArray("{\\f2\\froman\\fcharset128\\fprq2 \\'82\\'6c\\'82\\'72 "
                          "\\'82\\'6f\\'96\\'be\\'92\\'a9;}"),
               QByteArray("{\\f3\\froman\\fcharset161\\fprq2 Times New Roman;}") }
        << true;
    QTest::newRow("two alphabet fonts, all scripts")
        << QByteArray("{\\rtf1{\\fonttbl{\\f3\\fcharset0 A;}{\\f1\\fcharset0 B;}"
                      "{\\f7\\fcharset128 J;}{\\f9\\fcharset161 G;}}x}")
        << QVector<int> { 1, 7, 9 } << QList<QByteArray> { {}, {}, {} } << false;
    QTest::newRow("no font table")
        << QByteArray("{\\rtf1 text}") << QVector<int> { 0, 1, 2 }
        << QList<QByteArray> { QByteArray("{\\f0\\froman\\fcharset0\\fprq2 Times New Roman;}"),
               QByteArray("{\\f1\\froman\\fcharset128\\fprq2 \\'82\\'6c\\'82\\'72 "
                          "\\'82\\'6f\\'96\\'be\\'92\\'a9;}"),
               QByteArray("{\\f2\\froman\\fcharset161\\fprq2 Times New Roman;}") }
        << false;
}

void tst_RichTextFilter::fontTables()
{
    QFETCH(QByteArray, document);
    QFETCH(QVector<int>, numbers);
    QFETCH(QList<QByteArray>, set);
    QFETCH(bool, inserts);

    RichTextFont fonts;
    const int at = fonts.setRichTextFonts(document);
    QCOMPARE(RichTextFont::richTextFontNumbers(), numbers);
    QCOMPARE(fonts.richTextFontSet(), set);
    if (inserts) {
        const int tableStart = document.indexOf("{\\fonttbl");
        QVERIFY(at > tableStart);
        QCOMPARE(document.at(at), '}');
        // The brace closes the table: what lies between is whole entries.
        QCOMPARE(document.mid(at - 2, 3), QByteArray(";}}"));
    } else {
        QCOMPARE(at, 0);
    }
    // A new analysis starts from the program's own numbers.
    RichTextFont again;
    QCOMPARE(RichTextFont::richTextFontNumbers(), QVector<int>({ 0, 28, 33 }));
}

void tst_RichTextFilter::numbersReachWriters()
{
    RichTextFont fonts;
    fonts.setRichTextFonts("{\\rtf1{\\fonttbl{\\f4\\fcharset0 A;}{\\f5\\fcharset128 J;}"
                           "{\\f6\\fcharset161 G;}}x}");
    {
        RichTextFilter filter;
        QCOMPARE(filter.output(plainInRichtextfilter(QStringLiteral("a\u03B1\u00E9"))),
            QByteArray("{\\loch\\f4 a}{\\loch\\af\\dbch\\af\\hich\\f6 \\'e1}{\\hich\\f4 \\'e9}"));
        // The writer's own font table still declares 0, 28 and 33.
        QVERIFY(filter.header().contains("{\\f28\\fmodern\\fcharset128"));
    }
    RichTextFont::resetFontNumbers();
    RichTextFilter filter;
    QCOMPARE(filter.output(plainInRichtextfilter(QStringLiteral("a"))), QByteArray("{\\loch\\f0 a}"));
}

VORN_TEST_MAIN(tst_RichTextFilter)
#include "tst_richtextfilter.moc"
