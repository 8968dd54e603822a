/*
 * Writes records with troublesome titles as TeX, HTML and plain text entries and compares them
 * with the wanted text. initTestCase() creates a file of seven records in a temporary folder and
 * sets up one list format; model and format are then shared by the tests, which do not change
 * them. entries() formats a single row through entry(), while htmlEntriesCloseTheirTags() writes
 * the whole list to a file and counts tags.
 */
#include "../recordui/modelfixture.h"
#include "characters.h"
#include "datamodel.h"
#include "listformatdialog.h"
#include "names.h"
#include "testsupport.h"
#include "textoutput.h"

#include <QTemporaryDir>
#include <QtTest>

namespace
{

// Titles that once gave lists other programs refused or misread.
const char* const titles[] = {
    "Bold title",
    "Stray <i>italic",
    "<i>in vivo<br>and in vitro</i>",
    "H<sub><b><sup>2</sup></b></sub>O",
    "Vitamin D supplementation.",
    "Why?",
    "Smile \xF0\x9F\x98\x80 caf\xC3\xA9",
};
// Taken from the array, so a new title also adds a record. Rows in entries_data() name records by
// position counted from 1, so new titles belong at the end.
const int recordCount = int(sizeof(titles) / sizeof(titles[0]));

// Called back by createFile() with k counted from 1, hence k - 1 for the title.
void fillAwkwardEntry(int k, tagDataItems& r)
{
    r.item[1] = QStringLiteral("Doe A");
    r.item[2] = QString::fromUtf8(titles[k - 1]);
    r.item[3] = QStringLiteral("N Engl J Med 380(1):33-44");
    r.item[4] = QStringLiteral("2019");
    // The review group's template sets a bold group across a line break.
    r.item[8] = k == 1 ? QStringLiteral("ER") : QStringLiteral("EJ");
}

} // namespace

// Records whose text once broke a list, through each writer of list entries.
class tst_AwkwardEntries : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void entries_data();
    void entries();
    void htmlEntriesCloseTheirTags();

private:
    QString entry(int row, int kind, int code);

    QTemporaryDir folder;
    // Made in initTestCase() with this object as parent, which deletes it.
    DataModel* model = nullptr;
    tagListFormat format;
};

void tst_AwkwardEntries::initTestCase()
{
    QVERIFY(folder.isValid());
    ModelFixture::setUpProgram();
    QVERIFY(ModelFixture::useSettingsIn(folder));
    setFieldSeparators(QStringList());
    model = new DataModel(this);
    QVERIFY(!ModelFixture::createFile(*model, folder.filePath(QStringLiteral("awkward.ref")),
        QVector<bool>(8, false), recordCount, fillAwkwardEntry)
                 .isEmpty());
    // The defaults have to be set before the changes below, or they would overwrite them.
    ListFormatDialog::setDefaultFormat(&format);
    // Command 0 serves the EJ records and command 1 the single ER record. In command 1 the bold
    // group closes behind the line break, so the bold text spans two lines.
    format.formatCommand[0] = QStringLiteral("Q. S");
    format.formatCommand[1] = QStringLiteral("<b>A: T<br></b>S");
    // Without numbers the TeX label stays empty and an HTML entry starts directly with its text.
    format.numberFormat = 0;
    format.idOutput = false;
    format.lineFeed = false;
}

// Returns one entry as text, whichever form the writer gives it. startList() hands over the format
// and so comes before list().
QString tst_AwkwardEntries::entry(int row, int kind, int code)
{
    TextOutput output(model, code, nullptr);
    output.startList(&format, 0, 12);
    const QVariant piece = output.list(row, 0, 1, kind, 0, QString());
    if (piece.typeId() == QMetaType::QString)
        return piece.toString();
    // Bytes in CodeAscii are read as Latin-1, because an e with acute is a single byte there and
    // would not be valid UTF-8.
    const QByteArray bytes = piece.toByteArray();
    return code == CodeAscii ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
}

void tst_AwkwardEntries::entries_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("expected");
    // The enumerators are copied to int because QTest compares the type of each value in a row
    // with the type of its column.
    const int tex = TextOutput::TexList;
    const int html = TextOutput::Html;
    const int plain = TextOutput::PlainText;
    const int utf8 = CodeUtf8;
    const QString source = QStringLiteral(" N Engl J Med 380(1):33-44");
    // Bold ends before the paragraph break and starts again behind it. The template closes bold
    // right after the break, which leaves the second group empty.
    QTest::newRow("tex: bold across a break")
        << 1 << tex << utf8
        << QStringLiteral("\\item[] \\textbf{Doe A: Bold title}\\par \\textbf{}N Engl J Med "
                          "380(1):33-44\n");
    // An effect its item leaves open ends with the item, as the record editor shows it.
    QTest::newRow("tex: stray italic")
        << 2 << tex << utf8 << QStringLiteral("\\item[] Stray \\textit{italic}.") + source + "\n";
    // The argument of \textit may not contain a paragraph break, so the italic group is closed and
    // opened again around \par.
    QTest::newRow("tex: italic across a break")
        << 3 << tex << utf8
        << QStringLiteral("\\item[] \\textit{in vivo}\\par \\textit{and in vitro}.") + source
            + "\n";
    // \textbf leaves math mode, so the superscript inside it needs its own pair of dollar signs
    // within the subscript.
    QTest::newRow("tex: script in bold in script")
        << 4 << tex << utf8 << QStringLiteral("\\item[] H$_{\\textbf{$^{2}$}}$O.") + source + "\n";
    // The format puts a period behind the title; one that already ends with a period or question
    // mark gets no second.
    QTest::newRow("tex: own full stop")
        << 5 << tex << utf8
        << QStringLiteral("\\item[] Vitamin D supplementation.") + source + "\n";
    QTest::newRow("html: bold across a break")
        << 1 << html << utf8
        << QStringLiteral("<p><b>Doe A: Bold title<br></b>N Engl J Med 380(1):33-44</p>\n");
    QTest::newRow("html: stray italic")
        << 2 << html << utf8 << QStringLiteral("<p>Stray <i>italic</i>.") + source + "</p>\n";
    QTest::newRow("html: own full stop")
        << 5 << html << utf8 << QStringLiteral("<p>Vitamin D supplementation.") + source + "</p>\n";
    QTest::newRow("plain: own question mark")
        << 6 << plain << utf8 << QStringLiteral("Why?") + source + "\n";
    QTest::newRow("plain: own full stop")
        << 5 << plain << utf8 << QStringLiteral("Vitamin D supplementation.") + source + "\n";
    // The smiley is U+1F600, which QString holds as two UTF-16 units. Replacing unit by unit would
    // give two question marks; the HTML row below expects its decimal value, 128512, once.
    QTest::newRow("plain, code 0: one ? per character")
        << 7 << plain << int(CodeAscii)
        << QString::fromUtf8("Smile ? caf\xC3\xA9.") + source + "\n";
    QTest::newRow("tex, code 0: one ? per character")
        << 7 << tex << int(CodeAscii)
        << QString::fromUtf8("\\item[] Smile ? caf\xC3\xA9.") + source + "\n";
    // HTML writes a character the code lacks as a numeric reference, beyond the first
    // plane too.
    QTest::newRow("html, code 0: one reference per character")
        << 7 << html << int(CodeAscii)
        << QString::fromUtf8("<p>Smile &#128512; caf\xC3\xA9.") + source + "</p>\n";
}

void tst_AwkwardEntries::entries()
{
    QFETCH(int, row);
    QFETCH(int, kind);
    QFETCH(int, code);
    QFETCH(QString, expected);
    QCOMPARE(entry(row, kind, code), expected);
}

// A whole HTML list: no tag one entry opens is still open when the next entry starts.
void tst_AwkwardEntries::htmlEntriesCloseTheirTags()
{
    TextOutput output(model, CodeUtf8, nullptr);
    output.startList(&format, 0, 12);
    QVector<short> rows;
    for (int row = 1; row <= recordCount; ++row)
        rows << short(row);
    const QString path = folder.filePath(QStringLiteral("list.htm"));
    QCOMPARE(output.output(path, rows, TextOutput::Html), recordCount);
    const QString html = QString::fromUtf8(TestSupport::readAll(path));
    // The piece before the first p tag is the head of the page and is dropped; each later piece is
    // one entry.
    const QStringList entries = html.split(QStringLiteral("<p>")).mid(1);
    QCOMPARE(entries.size(), recordCount);
    for (const QString& entry : entries) {
        for (const char* tag : { "b", "i", "u", "sup", "sub" }) {
            const QString name = QLatin1String(tag);
            // The closing angle bracket is part of the search text, so br is not counted as b.
            QCOMPARE(entry.count(QLatin1Char('<') + name + QLatin1Char('>')),
                entry.count(QStringLiteral("</") + name + QLatin1Char('>')));
        }
    }
}

VORN_TEST_MAIN(tst_AwkwardEntries)
#include "tst_awkwardentries.moc"
