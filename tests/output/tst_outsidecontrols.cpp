#include "../recordui/modelfixture.h"
#include "characters.h"
#include "datamodel.h"
#include "listformatdialog.h"
#include "names.h"
#include "testsupport.h"
#include "textoutput.h"

#include <QHash>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Characters that an import keeps and that the programs reading our lists cannot take
// (control characters, halves of surrogate pairs, noncharacters), one record each, in every
// list another program reads: TeX items and bibliography for pdflatex, HTML for an HTML5
// parser, RTF for LibreOffice. Each list writes a blank in their place, names the records
// it changed, and its reader reads the list whole. The invisible format characters and U+FFFD
// stop pdflatex only: the TeX lists leave them out (U+FFFD as a blank) and name the record,
// the others keep them. Skipped when the tool is missing; scripts/outside-tools.sh installs
// them.
namespace
{
struct Odd {
    const char* name;
    QString text;
    // Whether the list names the record (a line separator is a line end, not named).
    bool named;
    // Whether only TeX's reader cannot take it (the other lists keep it, unnamed).
    bool texOnly = false;
    // Whether TeX's lists leave it out, without a blank in its place.
    bool leftOut = false;
};

const QList<Odd>& odds()
{
    static const QList<Odd> list {
        { "SOH", QString(QChar(0x01)), true },
        { "VT", QString(QChar(0x0B)), true },
        { "FF", QString(QChar(0x0C)), true },
        { "US", QString(QChar(0x1F)), true },
        { "ESC", QString(QChar(0x1B)), true },
        { "DEL", QString(QChar(0x7F)), true },
        { "C1 NEL", QString(QChar(0x85)), true },
        { "C1 CSI", QString(QChar(0x9B)), true },
        { "lone high surrogate", QString(QChar(0xD800)), true },
        { "lone low surrogate", QString(QChar(0xDC00)), true },
        { "noncharacter U+FFFF", QString(QChar(0xFFFF)), true },
        { "noncharacter U+FDD0", QString(QChar(0xFDD0)), true },
        { "noncharacter U+10FFFF", QString::fromUcs4(U"\U0010FFFF"), true },
        { "line separator", QString(QChar(0x2028)), false },
        { "zero-width space", QString(QChar(0x200B)), true, true, true },
        { "left-to-right mark", QString(QChar(0x200E)), true, true, true },
        { "word joiner", QString(QChar(0x2060)), true, true, true },
        { "byte-order mark inside", QString(QChar(0xFEFF)), true, true, true },
        { "replacement character", QString(QChar(0xFFFD)), true, true, false },
    };
    return list;
}

void fillOddRecord(int k, tagDataItems& r)
{
    r.item[1] = QStringLiteral("Doe A");
    r.item[2] = QStringLiteral("Title %1 Before").arg(k) + odds().at(k - 1).text
        + QStringLiteral("After");
    r.item[3] = QStringLiteral("N Engl J Med 380(1):33-44");
    r.item[4] = QStringLiteral("2019");
    r.item[8] = QStringLiteral("EJ");
}

// Whether text holds a character the rule blanks.
bool holdsOdd(const QString& text)
{
    QString copy = text;
    BlankedCharacters counted;
    blankControls(copy, &counted);
    return counted.any() || copy != text;
}

// What a list kind's reader made of the list: whether it read it, why not, and the text of
// each entry as it read it.
struct Reading {
    bool read = false;
    QString why;
    QStringList entries;
    QList<QPair<QString, QVector<short>>> changed;
    QString written;
};
} // namespace

class tst_OutsideControls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readersTakeEveryList_data();
    void readersTakeEveryList();
    void plainTextKeepsThem();
    void plainTextNamesLoneHalves();

private:
    Reading reading(int kind);
    Reading readTeX(int kind);
    Reading readHtml();
    Reading readRichText();
    Reading writeList(int kind, int code, const QString& name);

    QTemporaryDir folder;
    DataModel* model = nullptr;
    tagListFormat format;
    QHash<int, Reading> readings;
};

void tst_OutsideControls::initTestCase()
{
    QVERIFY(folder.isValid());
    ModelFixture::setUpProgram();
    QVERIFY(ModelFixture::useSettingsIn(folder));
    setFieldSeparators(QStringList());
    model = new DataModel(this);
    QVERIFY(!ModelFixture::createFile(*model, folder.filePath(QStringLiteral("controls.ref")),
        QVector<bool>(8, false), int(odds().size()), fillOddRecord)
                 .isEmpty());
    ListFormatDialog::setDefaultFormat(&format);
    format.formatCommand[0] = QStringLiteral("A: T. S");
}

Reading tst_OutsideControls::writeList(int kind, int code, const QString& name)
{
    Reading result;
    TextOutput output(model, code, nullptr);
    output.startList(&format, 0, 12);
    QVector<short> rows;
    for (int row = 1; row <= odds().size(); ++row)
        rows << short(row);
    const QString path = folder.filePath(name);
    if (output.output(path, rows, kind) != rows.size()) {
        result.why = QStringLiteral("the list was not written: ") + output.errorString();
        return result;
    }
    result.changed = output.changedRecords();
    result.written = path;
    return result;
}

Reading tst_OutsideControls::readTeX(int kind)
{
    const QString pdflatex = QStandardPaths::findExecutable(QStringLiteral("pdflatex"));
    if (pdflatex.isEmpty() || TestSupport::pdftotext().isEmpty())
        return {};
    const bool items = kind == TextOutput::TexList;
    Reading result = writeList(
        kind, CodeUtf8, items ? QStringLiteral("items.tex") : QStringLiteral("bibitems.tex"));
    if (result.written.isEmpty())
        return result;
    const QByteArray body = items
        ? "\\begin{itemize}\n\\input{items.tex}\n\\end{itemize}\n"
        : "\\begin{thebibliography}{99}\n\\input{bibitems.tex}\n\\end{thebibliography}\n";
    const QString document = items ? QStringLiteral("itemsdoc") : QStringLiteral("bibdoc");
    if (!TestSupport::writeAll(folder.filePath(document + QStringLiteral(".tex")),
            "\\documentclass{article}\n\\usepackage[utf8]{inputenc}\n"
            "\\usepackage[T1]{fontenc}\n\\begin{document}\n"
                + body + "\\end{document}\n")) {
        result.why = QStringLiteral("the document could not be written");
        return result;
    }
    QByteArray log;
    result.read = TestSupport::runProgram(pdflatex,
        { QStringLiteral("-interaction=nonstopmode"), QStringLiteral("-halt-on-error"),
            document + QStringLiteral(".tex") },
        folder.path(), &log);
    const QByteArray texLog
        = TestSupport::readAll(folder.filePath(document + QStringLiteral(".log")));
    if (!result.read || texLog.contains("\n! ")) {
        result.read = false;
        result.why = QString::fromUtf8(texLog.right(3000));
        return result;
    }
    QString text;
    result.read = TestSupport::pdfText(folder.filePath(document + QStringLiteral(".pdf")), &text);
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.contains(QStringLiteral("Title ")))
            result.entries << line;
    }
    return result;
}

Reading tst_OutsideControls::readHtml()
{
    const QString python = TestSupport::pythonWithHtml5lib();
    if (python.isEmpty())
        return {};
    Reading result = writeList(TextOutput::Html, CodeUtf8, QStringLiteral("list.htm"));
    if (result.written.isEmpty())
        return result;
    // The parser's complaints about characters, then each paragraph's text.
    const QString script = QStringLiteral(
        "import sys, html5lib\n"
        "parser = html5lib.HTMLParser(tree=html5lib.treebuilders.getTreeBuilder('etree'),"
        " namespaceHTMLElements=False)\n"
        "doc = parser.parse(open(sys.argv[1], 'rb'))\n"
        "for pos, code, data in parser.errors:\n"
        "    if 'codepoint' in code or 'character' in code or 'surrogate' in code:\n"
        "        print('ERROR', pos, code)\n"
        "for p in doc.iter('p'):\n"
        "    print('P', ''.join(p.itertext()).encode('unicode_escape').decode('ascii'))\n");
    QByteArray out;
    result.read = TestSupport::runProgram(
        python, { QStringLiteral("-c"), script, result.written }, folder.path(), &out);
    for (const QString& line : QString::fromUtf8(out).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("ERROR"))) {
            result.read = false;
            result.why += line + QLatin1Char('\n');
        } else if (line.startsWith(QLatin1String("P "))) {
            // Back from the escapes the script printed.
            QByteArray escaped = line.mid(2).toLatin1();
            QString entry;
            for (int i = 0; i < escaped.size(); ++i) {
                if (escaped.at(i) == '\\' && i + 1 < escaped.size() && escaped.at(i + 1) == 'x') {
                    entry += QChar(escaped.mid(i + 2, 2).toUShort(nullptr, 16));
                    i += 3;
                } else if (escaped.at(i) == '\\' && i + 1 < escaped.size()
                    && (escaped.at(i + 1) == 'u' || escaped.at(i + 1) == 'U')) {
                    const int digits = escaped.at(i + 1) == 'u' ? 4 : 8;
                    entry += QString::fromUcs4(
                        std::u32string(1, char32_t(escaped.mid(i + 2, digits).toUInt(nullptr, 16)))
                            .c_str(),
                        1);
                    i += 1 + digits;
                } else if (escaped.at(i) == '\\' && i + 1 < escaped.size()) {
                    const char next = escaped.at(++i);
                    entry += next == 't' ? QChar('\t')
                        : next == 'n'    ? QChar('\n')
                        : next == 'r'    ? QChar('\r')
                                         : QChar(next);
                } else {
                    entry += QLatin1Char(escaped.at(i));
                }
            }
            result.entries << entry;
        }
    }
    if (!result.read && result.why.isEmpty())
        result.why = QString::fromUtf8(out);
    return result;
}

Reading tst_OutsideControls::readRichText()
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        return {};
    Reading result = writeList(TextOutput::RichText, CodeAscii, QStringLiteral("list.rtf"));
    if (result.written.isEmpty())
        return result;
    const QString profile = folder.filePath(QStringLiteral("profile"));
    QByteArray log;
    result.read = TestSupport::runProgram(soffice,
        { QStringLiteral("-env:UserInstallation=file://") + profile, QStringLiteral("--headless"),
            QStringLiteral("--convert-to"), QStringLiteral("txt:Text (encoded):UTF8"),
            QStringLiteral("--outdir"), folder.path(), result.written },
        folder.path(), &log);
    if (!result.read) {
        result.why = QString::fromUtf8(log);
        return result;
    }
    const QString text
        = QString::fromUtf8(TestSupport::readAll(folder.filePath(QStringLiteral("list.txt"))));
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\\r?\\n")))) {
        if (line.contains(QStringLiteral("Title ")))
            result.entries << line;
    }
    return result;
}

Reading tst_OutsideControls::reading(int kind)
{
    if (!readings.contains(kind)) {
        if (kind == TextOutput::Html)
            readings.insert(kind, readHtml());
        else if (kind == TextOutput::RichText)
            readings.insert(kind, readRichText());
        else
            readings.insert(kind, readTeX(kind));
    }
    return readings.value(kind);
}

void tst_OutsideControls::readersTakeEveryList_data()
{
    QTest::addColumn<int>("record");
    QTest::addColumn<int>("kind");
    const QList<QPair<const char*, int>> kinds { { "TeX items", TextOutput::TexList },
        { "TeX bibliography", TextOutput::TexBibliography }, { "HTML", TextOutput::Html },
        { "RTF", TextOutput::RichText } };
    for (int record = 1; record <= odds().size(); ++record) {
        for (const auto& [name, kind] : kinds)
            QTest::addRow("%s in %s", odds().at(record - 1).name, name) << record << kind;
    }
}

void tst_OutsideControls::readersTakeEveryList()
{
    QFETCH(int, record);
    QFETCH(int, kind);
    const Reading read = reading(kind);
    if (read.written.isEmpty() && read.why.isEmpty())
        QSKIP("the program that reads this list is not installed");
    QVERIFY2(!read.written.isEmpty(), qPrintable(read.why));
    const Odd& odd = odds().at(record - 1);
    const bool tex = kind == TextOutput::TexList || kind == TextOutput::TexBibliography;
    const bool changed = tex || !odd.texOnly;
    // Nothing the rule blanks is left in the file.
    const QString written = decodeText(TestSupport::readAll(read.written), CodeUtf8);
    // What only pdflatex cannot take is kept in the other lists (U+FFFD among it).
    QVERIFY(!written.contains(QChar(0xFFFD)) || !tex);
    if (!changed && kind == TextOutput::Html)
        QVERIFY(written.contains(odd.text));
    QVERIFY(!holdsOdd(written.split(QLatin1Char('\n')).join(QString())));
    if (tex) {
        for (const QChar c : written)
            QVERIFY2(!isInvisibleFormat(c.unicode()) && c != QChar(0xFFFD),
                qPrintable(QString::number(c.unicode(), 16)));
    }
    // The record is named with what was done to it, and only where something was.
    bool named = false;
    for (const auto& [note, rows] : read.changed)
        named = named || (rows.contains(short(record)) && !note.isEmpty());
    QCOMPARE(named, odd.named && changed);
    // Its reader read the whole list, and the entry as a blank between the words.
    QVERIFY2(read.read, qPrintable(read.why));
    const QString title = QStringLiteral("Title %1 ").arg(record);
    QStringList entries;
    for (const QString& entry : read.entries) {
        if (entry.contains(title))
            entries << entry;
    }
    QVERIFY2(entries.size() == 1, qPrintable(read.entries.join(QLatin1Char('\n'))));
    const QString between = !changed ? QRegularExpression::escape(odd.text)
        : tex && odd.leftOut         ? QString()
                                     : QStringLiteral("\\s+");
    // A kept character is the reader's to show or not.
    if (changed)
        QVERIFY2(entries.at(0).contains(
                     QRegularExpression(QStringLiteral("Before") + between + QStringLiteral("After"))),
            qPrintable(entries.at(0)));
    QVERIFY2(!holdsOdd(entries.at(0)), qPrintable(entries.at(0)));
}

// A plain-text list is read by no program of its own: it keeps the text as stored.
void tst_OutsideControls::plainTextKeepsThem()
{
    TextOutput output(model, CodeUtf8, nullptr);
    output.startList(&format, 0, 12);
    const QString path = folder.filePath(QStringLiteral("list.txt"));
    QCOMPARE(output.output(path, { 1, 6 }, TextOutput::PlainText), 2);
    QVERIFY(output.changedRecords().isEmpty());
    const QByteArray bytes = TestSupport::readAll(path);
    QVERIFY(bytes.contains("Before\x01"
                           "After"));
    QVERIFY(bytes.contains("Before\x7F"
                           "After"));
}

// The plain list keeps what a text editor reads, but no code holds half a surrogate pair:
// it is written as a blank, and the record is named.
void tst_OutsideControls::plainTextNamesLoneHalves()
{
    TextOutput output(model, CodeUtf8, nullptr);
    output.startList(&format, 0, 12);
    const QString path = folder.filePath(QStringLiteral("halves.txt"));
    QCOMPARE(output.output(path, { 9, 10, 15 }, TextOutput::PlainText), 3);
    const auto changed = output.changedRecords();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).second, QVector<short>({ 9, 10 }));
    QVERIFY(changed.at(0).first.contains(QLatin1String("surrogate")));
    const QByteArray bytes = TestSupport::readAll(path);
    QVERIFY(bytes.contains("Title 9 Before After"));
    QVERIFY(!bytes.contains("\xEF\xBF\xBD"));
    // The zero-width space is a text editor's to read.
    QVERIFY(bytes.contains("Before\xE2\x80\x8B" "After"));
}

VORN_TEST_MAIN(tst_OutsideControls)
#include "tst_outsidecontrols.moc"
