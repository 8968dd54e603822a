/*
 * Checks that reference lists are written correctly to files, the clipboard and PDF prints, and
 * that a failed, declined or cancelled run leaves an earlier file as it was. initTestCase() makes
 * two data files in a temporary folder, and most tests read their records from these; tests
 * needing special text build a small model of their own. Lists go through a TextOutput, which is
 * given its format by startList() and then writes with output() or returns print entries with
 * print(). Those entries go to printList(), and the PDF is read back with poppler's tools where
 * they are installed; otherwise the rest of that test is skipped. Closing windows, size limits and
 * failing system calls are brought about by helpers, which are undone before the next test runs.
 */
#include "../recordui/modelfixture.h"
#include "../store/limitedwrites.h"
#include "characters.h"
#include "datamodel.h"
#include "listformatdialog.h"
#include "listprinter.h"
#include "names.h"
#include "opensets.h"
#include "pageformat.h"
#include "printformatdialog.h"
#include "savefilecommit.h"
#include "settings.h"
#include "testsupport.h"
#include "textoutput.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QMimeData>
#include <QPageRanges>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCodec>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>
#include <cerrno>
#include <unistd.h>

namespace
{

// Both command lists get the same first command, so a Western and a Japanese record come out in
// the same shape. setDefaultFormat() fills the whole structure first; the two lines after it would
// be lost the other way round.
tagListFormat defaultFormat()
{
    tagListFormat f;
    ListFormatDialog::setDefaultFormat(&f);
    f.formatCommand[0] = QStringLiteral("A: T");
    f.jFormatCommand[0] = QStringLiteral("A: T");
    return f;
}

// Even records are Japanese and odd ones Western, so a list of any two rows in sequence holds both
// scripts. The tests count on this: twelve records hold six Japanese ones, and rows 1 and 3 are
// both by Müller.
void fillRecord(int k, tagDataItems& r)
{
    if (k % 2 == 0) {
        r.item[1] = QString::fromUtf8("山田 太郎、鈴木 花子");
        r.item[2] = QString::fromUtf8("日本語の題〜%1").arg(k);
        r.item[8] = QStringLiteral("KJ");
    } else {
        r.item[1] = QStringLiteral("M\u00fcller J, Brown A");
        // One arg() fills only the lowest marker, so "%1" becomes the number while "%2" in "A%2B"
        // stays: record 1 gets "Café x<y & z 1 A%2B". The title thus carries an accent, HTML's
        // special characters and a percent sign through every kind of list.
        r.item[2] = QStringLiteral("Caf\u00e9 x<y & z %1 A%2B").arg(k);
        r.item[8] = QStringLiteral("EJ");
    }
    r.item[3] = QStringLiteral("J Test 1:%1").arg(k);
    r.item[4] = QStringLiteral("2001");
}

// Rows are record numbers counted from 1, so firstRows(3) gives 1, 2, 3. Row 0 and negative rows
// name no record, and the tests use them as unreadable ones.
QVector<short> firstRows(int count)
{
    QVector<short> rows;
    for (int i = 1; i <= count; ++i)
        rows << short(i);
    return rows;
}

// Records whose every seventh title holds a paragraph separator (as RIS imports keep it),
// and one of whose sources holds a line separator.
void fillSeparated(int k, tagDataItems& r)
{
    r.item[1] = QStringLiteral("Smith J, Brown A");
    // The model made with this has fourteen records, so the seventh and the fourteenth hold a
    // paragraph separator. The fourteenth also holds the line separator in its source.
    r.item[2] = k % 7 == 0 ? QStringLiteral("Title %1 begins\u2029and goes on").arg(k)
                           : QStringLiteral("Title %1 plain").arg(k);
    r.item[3] = k == 14 ? QStringLiteral("J Test\u2028line %1").arg(k)
                        : QStringLiteral("J Test 1:%1").arg(k);
    r.item[4] = QStringLiteral("2001");
    r.item[8] = QStringLiteral("EJ");
}

// A long list: count rows going round the twelve records.
QVector<short> cycledRows(int count)
{
    QVector<short> rows;
    for (int i = 0; i < count; ++i)
        rows << short(i % 12 + 1);
    return rows;
}

// Closes the progress window of a run as soon as it shows, noting what it saw then.
class ProgressCloser : public QObject
{
public:
    // Counts how often a progress window was shown. The tests expect exactly 1, so a second window
    // after the first was closed would be noticed.
    int shown = 0;
    QString label;
    Qt::WindowModality modality = Qt::NonModal;
    // Stays -1 when no window was ever shown, which the tests can tell from a window shown at
    // value 0.
    int valueWhenShown = -1;

protected:
    // Installed on the application object, so it sees the events of all objects and has to pick
    // out the progress windows itself.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* progress = qobject_cast<QProgressDialog*>(watched);
        if (progress && event->type() == QEvent::Show) {
            ++shown;
            label = progress->labelText();
            modality = progress->windowModality();
            valueWhenShown = progress->value();
            // The close is queued, so it runs when events are next handled and not in the middle
            // of the show event. The run then meets a closed window, as it would after a user's
            // click.
            QMetaObject::invokeMethod(progress, &QWidget::close, Qt::QueuedConnection);
        }
        // The event is passed on; returning true would keep the window from getting its own show
        // event.
        return false;
    }
};

// A replacement for the sync call that fails each time. It sets errno as the real call would,
// because the message is made from it: EIO reads "Input/output error".
bool everySyncFails(int)
{
    errno = EIO;
    return false;
}

// Print pages of count entries, each of many words no other entry has ("e3w17"), so that
// every line of the printed list is a text of its own.
QStringList wrappedPages(int count, int words)
{
    // The list has the shape that print() returns: an opening part, one part for each entry and a
    // closing part, so count entries make count + 2 strings. printList() and the layout tests can
    // take either.
    QStringList pages { QStringLiteral("<html><body>") };
    for (int e = 1; e <= count; ++e) {
        QString text = QStringLiteral("<div style=\"margin-left: 30px; text-indent: -30px;\">"
                                      "%1. ")
                           .arg(e);
        // Each word ends in a blank, where a line may break. Entry and word number make every word
        // unique, so a word found twice in the PDF means that a line was drawn twice.
        for (int w = 1; w <= words; ++w)
            text += QStringLiteral("e%1w%2 ").arg(e).arg(w);
        pages << text + QStringLiteral("</div>");
    }
    pages << QStringLiteral("</body></html>");
    return pages;
}
} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase() before all
// others, and calls each _data function to fill the table for the slot of that name. The order
// matters where tests share a file name in the folder: printToFullDiskFails() expects that no
// full.pdf exists, and so has to stay ahead of printedPagesAllHoldEntries(), which leaves one
// there.
class tst_ListWriting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sevenCodes_data();
    void sevenCodes();
    void emptyList();
    void unreadableRecordsLeftOut_data();
    void unreadableRecordsLeftOut();
    void unreadableRecordKeepsOldFile();
    void htmlFiles();
    void lineSplit_data();
    void lineSplit();
    void lineSplitJapanese();
    void clipboard();
    void clipboardPlainBreaks_data();
    void clipboardPlainBreaks();
    void failuresKeepOldFile();
    void fullDiskKeepsOldFile_data();
    void fullDiskKeepsOldFile();
    void closingProgressCancels();
    void lostCharactersCountedAsWritten_data();
    void lostCharactersCountedAsWritten();
    void htmlReferencesBeyondTheFirstPlane_data();
    void htmlReferencesBeyondTheFirstPlane();
    void printPages();
    void printIntoPdf();
    void printRightToLeftEntryKeepsNumber_data();
    void printRightToLeftEntryKeepsNumber();
    void fieldDirectionEndsWithField_data();
    void fieldDirectionEndsWithField();
    void fieldDirectionEndsAfterBreak_data();
    void fieldDirectionEndsAfterBreak();
    void printOneLongWord();
    void printLongListPageByPage();
    void printCancels();
    void printToFullDiskFails();
    void printHoldsEachLineOnce();
    void printHoldsEachWrappedLineOnce_data();
    void printHoldsEachWrappedLineOnce();
    void printedPartsTakeEachLineOnce_data();
    void printedPartsTakeEachLineOnce();
    void printedPagesAllHoldEntries_data();
    void printedPagesAllHoldEntries();
    void printedPartsSkipBlankSpace();
    void openSetFilesRefused();
    void hardLinkOfOpenSetRefused();
    void printFailureKeepsEarlierFile_data();
    void printFailureKeepsEarlierFile();
    void printPageRange_data();
    void printPageRange();
    void printRangeBeyondListPrintsNothing();
    void printCopies_data();
    void printCopies();
    void printPageTooSmall_data();
    void printPageTooSmall();
    void printPageAtTheLimit_data();
    void printPageAtTheLimit();
    void pageSetup();
    void pageSetupKeys();

private:
    // A plain helper and not a slot, so it is not run as a test. It numbers entries by their place
    // in rows, not by record.
    QStringList printedPages(const QVector<short>& rows, const QFont& font);

    // Decodes a whole file with the code it was written in. A byte-order mark does not appear in
    // the result, so the text can be compared directly for every code.
    QString readBack(const QString& path, int code) const;

    // Shared by all tests, and removed with its contents when the test object goes. Tests that
    // list what is left beside their target use subfolders or a name filter, since files of other
    // tests lie here too.
    QTemporaryDir folder;
    DataModel* model = nullptr;
    // Holds the records of fillSeparated(), fourteen in number; model holds the twelve of
    // fillRecord(). Rows made for the one do not cover the other.
    DataModel* separatedModel = nullptr;
};

void tst_ListWriting::initTestCase()
{
    QVERIFY(folder.isValid());
    ModelFixture::setUpProgram();
    // The settings are moved into the temporary folder before any model or dialog is made, so the
    // tests do not read or change the settings of the user running them.
    QVERIFY(ModelFixture::useSettingsIn(folder));
    setFieldSeparators(QStringList());
    model = new DataModel(this);
    // createFile() answers with an empty string when it fails. The whole run stops here then, as
    // Qt Test skips all tests when initTestCase() fails.
    QVERIFY(!ModelFixture::createFile(*model, folder.filePath(QStringLiteral("refs.ref")),
        QVector<bool>(8, false), 12, fillRecord)
                 .isEmpty());
    separatedModel = new DataModel(this);
    QVERIFY(
        !ModelFixture::createFile(*separatedModel, folder.filePath(QStringLiteral("separated.ref")),
            QVector<bool>(8, false), 14, fillSeparated)
             .isEmpty());
}

QString tst_ListWriting::readBack(const QString& path, int code) const
{
    return decodeText(TestSupport::readAll(path), code);
}

void tst_ListWriting::sevenCodes_data()
{
    QTest::addColumn<int>("code");
    const QStringList names = getCodecNames();
    // A name's place in the list is the code itself, so the loop index is what the test hands to
    // TextOutput. A codec added to the list gets a row without a change here.
    for (int code = 0; code < names.size(); ++code)
        QTest::newRow(qPrintable(names.at(code))) << code;
}

void tst_ListWriting::sevenCodes()
{
    QFETCH(int, code);
    tagListFormat f = defaultFormat();
    TextOutput out(model, code, nullptr);
    out.startList(&f, 0, 12);
    const QString path = folder.filePath(QStringLiteral("list%1.txt").arg(code));
    // output() returns the number of entries written, not of lines or bytes, and -1 when the list
    // was not written.
    QCOMPARE(out.output(path, firstRows(4), TextOutput::PlainText), 4);
    // The expected file is the title, a blank line, one line for each entry and an empty line as
    // footer. The Japanese comma between the stored authors comes out as ", ", as in the Western
    // entries.
    QString expected = QStringLiteral("References\n\n")
        + QStringLiteral("1. M\u00fcller J, Brown A: Caf\u00e9 x<y & z 1 A%2B\n")
        + QString::fromUtf8("2. 山田 太郎, 鈴木 花子: 日本語の題〜2\n")
        + QStringLiteral("3. M\u00fcller J, Brown A: Caf\u00e9 x<y & z 3 A%2B\n")
        + QString::fromUtf8("4. 山田 太郎, 鈴木 花子: 日本語の題〜4\n") + QStringLiteral("\n");
    QString decoded = readBack(path, code);
    // Only these three codes can lose characters; for the others the file has to decode to the
    // expected text as it stands.
    if (code == CodeAscii || code == CodeShiftJis || code == CodeEucJp) {
        // What an 8-bit code cannot hold is "?"; the wave dash comes back as its twin.
        decoded.replace(QChar(0xFF5E), QChar(0x301C));
        QTextCodec* codec = codecForCode(code);
        for (QChar& c : expected) {
            if ((code == CodeAscii || c != QChar(0x301C)) && !codec->canEncode(c))
                c = QLatin1Char('?');
        }
    }
    QCOMPARE(decoded, expected);
    // Checks the decoded text by itself. The comparison above has its expected side adapted to the
    // codec and would not show a codec that encodes no Japanese at all.
    QCOMPARE(decoded.contains(QString::fromUtf8("山田 太郎")), code != CodeAscii);
    const QByteArray bytes = TestSupport::readAll(path);
    // A mark stands at the head of the two codes that ask for one and of no other, so UTF-16
    // without a mark has to start with the text itself.
    QCOMPARE(bytes.startsWith("\xEF\xBB\xBF"), code == CodeUtf8Bom);
    QCOMPARE(bytes.startsWith("\xFF\xFE"), code == CodeUtf16Bom);
    // CodeAscii takes in the upper half of ISO 8859-1: ü is written as the single byte FC and not
    // as "?".
    if (code == CodeAscii)
        QVERIFY(bytes.contains("M\xFCller"));
}

void tst_ListWriting::emptyList()
{
    tagListFormat f = defaultFormat();
    TextOutput out(model, CodeUtf8, nullptr);
    out.startList(&f, 0, 12);
    const QString path = folder.filePath(QStringLiteral("empty.txt"));
    // The old content is longer than the new, so a file that was written over without being cut
    // would show its tail.
    QVERIFY(TestSupport::writeAll(path, "old content that is longer"));
    QCOMPARE(out.output(path, {}, TextOutput::PlainText), 0);
    // Without entries the title with its blank line and the footer's line end remain. An empty
    // list is a success with 0 entries and does replace the old file.
    QCOMPARE(TestSupport::readAll(path), QByteArray("References\n\n\n"));
}

void tst_ListWriting::unreadableRecordsLeftOut_data()
{
    QTest::addColumn<bool>("toFile");
    QTest::newRow("file") << true;
    QTest::newRow("clipboard") << false;
}

// A record that cannot be read gets no entry: the count is of the entries written, and
// the rows left out are known.
void tst_ListWriting::unreadableRecordsLeftOut()
{
    QFETCH(bool, toFile);
    tagListFormat f = defaultFormat();
    f.listTitle.clear();
    TextOutput out(model, CodeUtf8, nullptr);
    out.startList(&f, 0, 12);
    // An empty path sends the list to the clipboard instead of a file.
    const QString path = toFile ? folder.filePath(QStringLiteral("leftout.txt")) : QString();
    // Rows -4 and 0 have no record. No file of this name exists yet, so the two entries that can
    // be read are written and counted; unreadableRecordKeepsOldFile() has the same rows refused.
    QCOMPARE(out.output(path, { 1, -4, 3, 0 }, TextOutput::PlainText), 2);
    QCOMPARE(out.leftOutRows(), (QVector<short> { -4, 0 }));
    const QString text = toFile ? readBack(path, CodeUtf8) : QApplication::clipboard()->text();
    QCOMPARE(text.count(QStringLiteral("M\u00fcller J")), 2);
    // The same object is used again: a new run has to begin with an empty list of left-out rows,
    // or the -4 and 0 of the first run would still be reported.
    QCOMPARE(out.output(path, { 1 }, TextOutput::PlainText), 1);
    QVERIFY(out.leftOutRows().isEmpty());
}

// A list that leaves records out never replaces an old file: it stays byte for byte.
void tst_ListWriting::unreadableRecordKeepsOldFile()
{
    const QString path = folder.filePath(QStringLiteral("kept/old.txt"));
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QByteArray old;
    // The line is 12 bytes, so the loop ends at 100,008. That is far more than the new list, so a
    // file partly overwritten or cut would differ from it.
    while (old.size() < 100000)
        old += "an old line\n";
    QVERIFY(TestSupport::writeAll(path, old));
    tagListFormat f = defaultFormat();
    for (const int kind : { int(TextOutput::PlainText), int(TextOutput::RichText),
             int(TextOutput::Html), int(TextOutput::TexList) }) {
        TextOutput out(model, CodeUtf8, nullptr);
        out.startList(&f, 0, 12);
        // With an old file in place the result is -1 and not 2, but the rows left out are still
        // known, so the caller can name them.
        QCOMPARE(out.output(path, { 1, -4, 3, 0 }, kind), -1);
        QCOMPARE(out.leftOutRows(), (QVector<short> { -4, 0 }));
        QCOMPARE(TestSupport::readAll(path), old);
    }
    // Hidden files are listed as well, so a temporary file with a leading dot would be found.
    QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden),
        QStringList { "old.txt" });
}

void tst_ListWriting::htmlFiles()
{
    tagListFormat f = defaultFormat();
    TextOutput wide(model, CodeUtf16, nullptr);
    // A plain-text list in this code has no byte-order mark, but the HTML file has to begin with
    // one, FF FE, and to name UTF-16 in its header.
    wide.startList(&f, 0, 12);
    const QString path16 = folder.filePath(QStringLiteral("list16.html"));
    QCOMPARE(wide.output(path16, firstRows(2), TextOutput::Html), 2);
    const QByteArray bytes16 = TestSupport::readAll(path16);
    QVERIFY(bytes16.startsWith("\xFF\xFE<\0H\0"));
    QVERIFY(readBack(path16, CodeUtf16).contains(QStringLiteral("charset=UTF-16")));

    TextOutput sjis(model, CodeShiftJis, nullptr);
    sjis.startList(&f, 0, 12);
    const QString path = folder.filePath(QStringLiteral("sjis.html"));
    QCOMPARE(sjis.output(path, firstRows(2), TextOutput::Html), 2);
    QVERIFY(TestSupport::readAll(path).contains("charset=Shift_JIS"));

    // A browser's reading of the file (html5lib follows the browsers' encoding rules).
    // Debian's own interpreter holds Debian's html5lib, whatever python3 comes first.
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3"))
        ? QStringLiteral("/usr/bin/python3")
        : QStandardPaths::findExecutable(QStringLiteral("python3"));
    // Skipping ends only the rest of the test: the checks on bytes and charset above have already
    // run.
    if (python.isEmpty())
        QSKIP("python3 is not installed");
    QProcess probe;
    // Tries the import alone first, so that a missing module is skipped while any trouble with the
    // list itself counts as a failure later.
    probe.start(python, { "-c", "import html5lib" });
    if (!probe.waitForFinished() || probe.exitCode() != 0)
        QSKIP("python3-html5lib is not installed");
    QProcess reader;
    // The file is opened as bytes and html5lib is told nothing about its encoding, so it has to
    // find Shift_JIS from the file. The text comes back in UTF-8 whatever the locale of the
    // process is.
    reader.start(python,
        { "-c",
            "import sys, html5lib\n"
            "doc = html5lib.parse(open(sys.argv[1], 'rb'), namespaceHTMLElements=False)\n"
            "sys.stdout.buffer.write(''.join(doc.itertext()).encode('utf-8'))\n",
            path });
    QVERIFY(reader.waitForFinished());
    const QString text = QString::fromUtf8(reader.readAllStandardOutput());
    // "<" and "&" can be read back as such only if they were escaped in the file; unescaped, "<y"
    // would start a tag.
    QVERIFY2(text.contains(QStringLiteral("x<y & z 1 A%2B")), qPrintable(text));
    QVERIFY2(
        text.contains(QString::fromUtf8("山田 太郎, 鈴木 花子: 日本語の題")), qPrintable(text));
}

void tst_ListWriting::lineSplit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // With lines of 20 and an indent of 4, "1. aaaa bbbb cccc" is 17 long and " dddd" would make
    // it 22, so the line breaks there. A next line is 4 + 14 = 18 long and ends after three words.
    // The line end in the text is kept and one more is added, hence the blank line at the end.
    QTest::newRow("words") << "1. aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kk\n"
                           << "1. aaaa bbbb cccc\n    dddd eeee ffff\n    gggg hhhh iiii\n"
                              "    jjjj kk\n\n";
    // 9 + 1 + 10 is exactly 20, which still fits: the limit is inclusive.
    QTest::newRow("exactly twenty") << "aaaaaaaaa bbbbbbbbbb"
                                    << "aaaaaaaaa bbbbbbbbbb\n";
    // A word longer than the line is not cut. It goes on a line of its own, and when it is the
    // first word an empty line is left before it.
    QTest::newRow("long first word") << "abcdefghijklmnopqrstuvwxyz end"
                                     << "\nabcdefghijklmnopqrstuvwxyz\n    end\n";
    QTest::newRow("long later word") << "ab abcdefghijklmnopqrstuvwxyz"
                                     << "ab\n    abcdefghijklmnopqrstuvwxyz\n";
    QTest::newRow("empty") << ""
                           << "\n";
}

void tst_ListWriting::lineSplit()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    tagListFormat f = defaultFormat();
    f.columnWidht = 20;
    f.indentWidth = 4;
    TextOutput out(model, CodeUtf8, nullptr);
    out.startList(&f, 0, 12);
    QCOMPARE(out.lineSplit(text), expected);
    // The overload for bytes has to give the same result. For these rows bytes and characters are
    // the same number; lineSplitJapanese() covers text where they are not.
    QCOMPARE(QString::fromUtf8(out.lineSplit(text.toUtf8())), expected);
}

void tst_ListWriting::lineSplitJapanese()
{
    // Bytes count in the encoded form: a UTF-8 Japanese character takes three.
    tagListFormat f = defaultFormat();
    f.columnWidht = 20;
    f.indentWidth = 4;
    f.lineFeed = true;
    TextOutput out(model, CodeUtf8, nullptr);
    out.startList(&f, 0, 12);
    // "山田 太郎 鈴木" is 6 + 1 + 6 + 1 + 6 = 20 bytes and just fits. The next line holds the indent and
    // 花子, 10 bytes; a blank and the 15 bytes of the last word would make 26, so that word gets a
    // line of its own.
    const QByteArray wrapped
        = out.textConvert(QString::fromUtf8("山田 太郎 鈴木 花子 日本語の題\n"), true)
              .toByteArray();
    QCOMPARE(QString::fromUtf8(wrapped),
        QString::fromUtf8("山田 太郎 鈴木\n    花子\n    日本語の題\n\n"));
    // An odd stored indent cannot blow up memory.
    f.indentWidth = 2000000000;
    TextOutput odd(model, CodeUtf8, nullptr);
    odd.startList(&f, 0, 12);
    // The text breaks at 20 columns, so an indent taken as stored would add two thousand million
    // blanks to each further line. The bound shows that the indent is limited before it is used.
    QVERIFY(odd.lineSplit(QStringLiteral("aaaa bbbb cccc dddd eeee ffff gggg")).size() < 5000);
}

void tst_ListWriting::clipboard()
{
    QClipboard* board = QApplication::clipboard();
    tagListFormat f = defaultFormat();
    {
        // RTF asked: HTML in UTF-8 and a plain copy without markup.
        TextOutput out(model, CodeShiftJis, nullptr);
        out.startList(&f, 0, 12);
        // The format asked is RTF and the code Shift-JIS, yet the clipboard gets HTML that names
        // UTF-8, since the code of a file has no say there.
        QCOMPARE(out.output(QString(), firstRows(2), TextOutput::RichText), 2);
        const QMimeData* data = board->mimeData();
        QVERIFY(data);
        const QString html = QString::fromUtf8(data->data(QStringLiteral("text/html")));
        QVERIFY(html.contains(QStringLiteral("charset=UTF-8")));
        QVERIFY(html.contains(QStringLiteral("Caf\u00e9 x&lt;y &amp; z 1 A%2B")));
        QVERIFY(html.contains(QString::fromUtf8("日本語の題〜2")));
        // In this plain copy a tab follows the number and no footer line ends the list. The
        // plain-text list further down has a blank after the number and an empty line at its end.
        QCOMPARE(data->text(),
            QStringLiteral("References\n\n1.\tM\u00fcller J, Brown A: Caf\u00e9 x<y & z 1 A%2B\n")
                + QString::fromUtf8("2.\t山田 太郎, 鈴木 花子: 日本語の題〜2\n"));
    }
    {
        // Without numbers and title the plain copy is the entry's text alone: no tab and no empty
        // line may be left at its head.
        tagListFormat bare = defaultFormat();
        bare.numberFormat = 0;
        bare.listTitle.clear();
        TextOutput out(model, CodeUtf8, nullptr);
        out.startList(&bare, 0, 12);
        QCOMPARE(out.output(QString(), firstRows(1), TextOutput::Html), 1);
        QCOMPARE(board->mimeData()->text(),
            QStringLiteral("M\u00fcller J, Brown A: Caf\u00e9 x<y & z 1 A%2B\n"));
    }
    {
        TextOutput out(model, CodeUtf16, nullptr);
        out.startList(&f, 0, 12);
        QCOMPARE(out.output(QString(), firstRows(2), TextOutput::PlainText), 2);
        QCOMPARE(board->text(),
            QStringLiteral("References\n\n1. M\u00fcller J, Brown A: Caf\u00e9 x<y & z 1 A%2B\n")
                + QString::fromUtf8("2. 山田 太郎, 鈴木 花子: 日本語の題〜2\n\n"));
    }
    {
        // Text in an 8-bit code is decoded with it.
        TextOutput out(model, CodeEucJp, nullptr);
        out.startList(&f, 0, 12);
        QCOMPARE(out.output(QString(), firstRows(2), TextOutput::PlainText), 2);
        QVERIFY(board->text().contains(QString::fromUtf8("山田 太郎")));
    }
    // A wait cursor left behind would stay over the whole program, so every run has to take back
    // the one it set.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void tst_ListWriting::clipboardPlainBreaks_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("between items") << QStringLiteral("A<br>T");
    QTest::newRow("two breaks") << QStringLiteral("A<br><br>T");
    QTest::newRow("beside a blank") << QStringLiteral("A <br>T");
    QTest::newRow("first and last") << QStringLiteral("<br>A: T<br>");
    QTest::newRow("in bold") << QStringLiteral("<b>A<br></b>T");
}

// The plain copy of an HTML list on the clipboard parts words at a line break by one blank,
// as the plain-text list does.
void tst_ListWriting::clipboardPlainBreaks()
{
    QFETCH(QString, command);
    tagListFormat f = defaultFormat();
    f.numberFormat = 0;
    f.listTitle.clear();
    // Every command of both lists is replaced, so each record uses the tested one whatever its
    // kind and language are.
    for (QString& c : f.formatCommand)
        c = command;
    for (QString& c : f.jFormatCommand)
        c = command;
    TextOutput plain(model, CodeUtf8, nullptr);
    plain.startList(&f, 0, 12);
    QCOMPARE(plain.output(QString(), firstRows(2), TextOutput::PlainText), 2);
    // Has to be read before the second run, which puts its own list on the same clipboard.
    const QString expected = QApplication::clipboard()->text();
    QVERIFY(expected.contains(QStringLiteral("Brown A")));
    TextOutput rich(model, CodeUtf8, nullptr);
    rich.startList(&f, 0, 12);
    QCOMPARE(rich.output(QString(), firstRows(2), TextOutput::RichText), 2);
    // The plain-text list ends with its footer's line end.
    QCOMPARE(QApplication::clipboard()->mimeData()->text() + QLatin1Char('\n'), expected);
    // The tag is replaced in any case and with or without a closing slash: <br>, <BR/> and <br />
    // each become one blank.
    QCOMPARE(TextOutput::htmlToPlain(QStringLiteral("Smith J<br>Dose of 5 \u00b5g<BR/>x<br />y")),
        QStringLiteral("Smith J Dose of 5 \u00b5g x y"));
}

void tst_ListWriting::failuresKeepOldFile()
{
    tagListFormat f = defaultFormat();
    // A folder that cannot be written: -1, nothing written.
    TextOutput out(model, CodeUtf8, nullptr);
    out.startList(&f, 0, 12);
    // The folder is not made on the way: a missing one is a failure, and the wait cursor is gone
    // after it as well.
    QCOMPARE(out.output(folder.filePath(QStringLiteral("missing/list.txt")), firstRows(2),
                 TextOutput::PlainText),
        -1);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void tst_ListWriting::fullDiskKeepsOldFile_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("limit");
    // Limits below and above the write buffer: the failure shows in a write or only when
    // the last buffered bytes go to disk at the end.
    QTest::newRow("plain, end of list") << int(TextOutput::PlainText) << 200;
    QTest::newRow("html, end of list") << int(TextOutput::Html) << 1000;
    QTest::newRow("rtf, end of list") << int(TextOutput::RichText) << 1000;
    QTest::newRow("tex, end of list") << int(TextOutput::TexList) << 200;
    // The only row that keeps all 2,000 entries; the test cuts the list to twelve for every lower
    // limit. Here the text runs past 20,000 bytes while entries are still being added.
    QTest::newRow("plain, long list") << int(TextOutput::PlainText) << 20000;
}

// A full disk: the list is not reported written, and the file written before stays whole,
// with no temporary file left beside it.
void tst_ListWriting::fullDiskKeepsOldFile()
{
    QFETCH(int, kind);
    QFETCH(int, limit);
    const QString path = folder.filePath(QStringLiteral("full/list.txt"));
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    // The old file is written outside the limited run, so the limit cannot spoil it. Its 300 equal
    // bytes differ from any list.
    const QByteArray old(300, 'o');
    QVERIFY(TestSupport::writeAll(path, old));
    QVector<short> rows = cycledRows(2000);
    if (limit < 20000)
        rows.resize(12);
    // The full disk is played by a limit on file size, so the system's reason is "File too large"
    // and not a word about space. The lambda gives 0 only when the list was refused and for this
    // reason; that number comes back as child.
    const int child = runWithFileLimit(limit, [&]() {
        tagListFormat f = defaultFormat();
        TextOutput out(model, CodeUtf8, nullptr);
        out.startList(&f, 0, 12);
        // The system's reason, not an unknown error.
        return out.output(path, rows, kind) == -1 && out.errorString() == "File too large" ? 0 : 1;
    });
    QCOMPARE(child, 0);
    QCOMPARE(TestSupport::readAll(path), old);
    QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList { "list.txt" });
}

void tst_ListWriting::lostCharactersCountedAsWritten_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("upper");
    QTest::newRow("plain text") << int(TextOutput::PlainText) << false;
    QTest::newRow("plain text, upper case") << int(TextOutput::PlainText) << true;
    QTest::newRow("HTML") << int(TextOutput::Html) << false;
    QTest::newRow("TeX, upper case") << int(TextOutput::TexList) << true;
}

// The question about characters an 8-bit code lacks names exactly the "?" the file gets
// (its own "?" aside), counted after the list's own conversions; declined, the old file stays.
void tst_ListWriting::lostCharactersCountedAsWritten()
{
    QFETCH(int, kind);
    QFETCH(bool, upper);
    tagListFormat f = defaultFormat();
    f.authorUpper = f.titleUpper = f.listUpper = upper;
    const QString path = folder.filePath(QStringLiteral("lost.txt"));
    const QString reference = folder.filePath(QStringLiteral("lost-utf8.txt"));
    {
        // UTF-8 can hold every character, so each "?" in this file belongs to the records
        // themselves. They are taken off the count for the 8-bit file below.
        TextOutput out(model, CodeUtf8, nullptr);
        out.startList(&f, 0, 12);
        QCOMPARE(out.output(reference, firstRows(12), kind), 12);
    }
    // -1 means that the question was not asked; 0 would mean that it was asked about nothing.
    int entries = -1;
    int characters = -1;
    TextOutput out(model, CodeAscii, nullptr);
    out.startList(&f, 0, 12);
    // The callback gets the number of entries hit and of characters lost. Returning true lets the
    // list be written; returning false declines it.
    out.setLostCharacterQuestion([&](int e, int c) {
        entries = e;
        characters = c;
        return true;
    });
    QCOMPARE(out.output(path, firstRows(12), kind), 12);
    const qsizetype written = TestSupport::readAll(path).count('?');
    const qsizetype own
        = QString::fromUtf8(TestSupport::readAll(reference)).count(QLatin1Char('?'));
    if (kind == TextOutput::Html) {
        // HTML names every character the code lacks by a reference: nothing to ask.
        QCOMPARE(characters, -1);
        QCOMPARE(written, own);
        return;
    }
    QVERIFY(characters > 0);
    // The number told before writing has to be the number of "?" the file really has beyond its
    // own. With upper case on, the text is changed first, so a count over the stored records could
    // differ from this one.
    QCOMPARE(qsizetype(characters), written - own);
    // The Japanese records, every second one.
    QCOMPARE(entries, 6);

    // The run above has put a full list in this place, so a short old content is set up again
    // before the declined run.
    QVERIFY(TestSupport::writeAll(path, "old"));
    out.setLostCharacterQuestion([](int, int) { return false; });
    QCOMPARE(out.output(path, firstRows(12), kind), -1);
    // Declining and failing both return -1; declined() is what tells the caller that the user said
    // no.
    QVERIFY(out.declined());
    QCOMPARE(TestSupport::readAll(path), QByteArray("old"));
    // The pattern finds the target and any temporary file named after it with something added.
    // lost-utf8.txt does not match, so it does not disturb the check.
    QCOMPARE(QDir(folder.path()).entryList({ "lost.txt*" }, QDir::Files | QDir::Hidden),
        QStringList { "lost.txt" });
}

void tst_ListWriting::htmlReferencesBeyondTheFirstPlane_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("expected");
    // U+20BB7 is 134071 and U+1D538 is 120120 in decimal. Shift-JIS has 田 as the bytes 93 63 but
    // lacks ü, which becomes &#252;. ISO 8859-1 has ü as the byte FC but lacks 田, which becomes
    // &#30000;.
    QTest::newRow("Shift-JIS") << int(CodeShiftJis)
                               << QByteArray("&#134071;\x93\x63 T: &#120120; and M&#252;ller");
    QTest::newRow("ISO 8859-1") << int(CodeAscii)
                                << QByteArray("&#134071;&#30000; T: &#120120; and M\xFCller");
}

// An HTML list in an 8-bit code writes each character the code lacks as a numeric
// reference, letters beyond the first plane ("𠮷", "𝔸") as one reference each: no "?",
// nothing named as lost, and a browser reads the letters back.
void tst_ListWriting::htmlReferencesBeyondTheFirstPlane()
{
    QFETCH(int, code);
    QFETCH(QByteArray, expected);
    // Locals are destroyed in reverse order, so the folder, declared first, is removed only after
    // the model whose files lie in it is gone. The other tests with a folder of their own keep the
    // same order.
    QTemporaryDir dataFolder;
    DataModel astral;
    QVERIFY(!ModelFixture::createFile(astral, dataFolder.filePath(QStringLiteral("astral.ref")),
        QVector<bool>(8, false), 1, [](int, tagDataItems& r) {
            r.item[1] = QString::fromUtf8("𠮷田 T");
            r.item[2] = QString::fromUtf8("𝔸 and Müller");
            r.item[4] = QStringLiteral("2020");
            r.item[8] = QStringLiteral("KJ");
        }).isEmpty());
    tagListFormat f = defaultFormat();
    TextOutput out(&astral, code, nullptr);
    out.startList(&f, 0, 12);
    // References lose nothing, so the question must not come up. The callback would let the list
    // go on, and only this flag shows that it was called.
    bool asked = false;
    out.setLostCharacterQuestion([&asked](int, int) {
        asked = true;
        return true;
    });
    const QString path = dataFolder.filePath(QStringLiteral("astral.html"));
    QCOMPARE(out.output(path, { 1 }, TextOutput::Html), 1);
    const QByteArray bytes = TestSupport::readAll(path);
    QVERIFY2(bytes.contains(expected), bytes.constData());
    // A "?" would stand for a lost character: the texts of this record contain none themselves.
    QVERIFY2(!bytes.contains('?'), bytes.constData());
    QVERIFY(!asked);
    QVERIFY(out.lostCharacters().isEmpty());
    // The helper on its own: a lone surrogate names no character and is left as it is.
    QCOMPARE(TextOutput::htmlReferences(QString::fromUtf8("a𝔸") + QChar(0xD800), code),
        QStringLiteral("a&#120120;") + QChar(0xD800));
    astral.closeDatabase();
}

// Closing the progress window part-way through a long list: not reported written, the old
// file whole, the half-written new one gone, the cursor back.
void tst_ListWriting::closingProgressCancels()
{
    const QString path = folder.filePath(QStringLiteral("closed/list.txt"));
    const QString dir = QFileInfo(path).path();
    QVERIFY(QDir().mkpath(dir));
    const QByteArray old("the list written before\n");
    QVERIFY(TestSupport::writeAll(path, old));
    // Long enough for the run to be still busy when the queued close is handled. With a short list
    // the run could end first, and nothing would be cancelled.
    QVector<short> rows = cycledRows(30000);

    ProgressCloser closer;
    qApp->installEventFilter(&closer);
    // Shows the window at once; at the usual 1000 a quick run may end before any window appears,
    // and the closer would have nothing to close.
    TextOutput::setProgressDelay(0);
    // A failed check returns from the test at once. The guard still puts the delay back and takes
    // the filter off, which otherwise would point to a destroyed object and close the windows of
    // later tests.
    const auto restore = qScopeGuard([&]() {
        TextOutput::setProgressDelay(1000);
        qApp->removeEventFilter(&closer);
    });
    tagListFormat f = defaultFormat();
    TextOutput out(model, CodeUtf8, nullptr);
    out.startList(&f, 0, 12);
    QCOMPARE(out.output(path, rows, TextOutput::PlainText), -1);

    QCOMPARE(closer.shown, 1);
    QCOMPARE(closer.label, QStringLiteral("Exporting..."));
    QCOMPARE(closer.modality, Qt::WindowModal);
    // Closed while the list was being written, not after its end.
    QVERIFY(closer.valueWhenShown >= 0);
    QVERIFY(closer.valueWhenShown < 100);
    QCOMPARE(TestSupport::readAll(path), old);
    QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList { "list.txt" });
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void tst_ListWriting::printPages()
{
    tagListFormat f = defaultFormat();
    f.formatCommand[0] = QStringLiteral("A: T<br>");
    TextOutput out(model, CodeUtf16, nullptr);
    out.startList(&f, 0, 12);
    const QFont font(QStringLiteral("Liberation Serif"), 11);
    const QStringList pages = out.print(firstRows(12), font);
    // Twelve entries, with one part before them that opens the HTML and one after them that closes
    // it. So entry n is at index n, and the closing part at 13.
    QCOMPARE(pages.size(), 14);
    const QFontMetrics metrics(font);
    // The left margin comes from the number string made with 88 and the negative first-line indent
    // from the one made with 1, each with a blank behind it. They are measured in the print font,
    // so the expected pixels follow the fonts of the machine.
    const int W = metrics.horizontalAdvance(out.setNumberString(0, 88, 2) + QLatin1Char(' '));
    const int w = metrics.horizontalAdvance(out.setNumberString(1, 0, 2) + QLatin1Char(' '));
    // The widths are put in by replace() and not by arg(): the title holds "A%2B", whose %2 would
    // be taken for a marker and filled as well. Looking for "%2px" leaves the title alone.
    QCOMPARE(pages.at(1),
        QStringLiteral("<div style=\"margin-left: %1px; text-indent: -%2px; line-height: 1.5; "
                       "margin-top: 0px; margin-bottom: 0px;\"> 1.  M\u00fcller J, Brown A: "
                       "Caf\u00e9 x&lt;y &amp; z 1 A%2B<br>\n</div>")
            .replace(QLatin1String("%1px"), QString::number(W) + QLatin1String("px"))
            .replace(QLatin1String("%2px"), QString::number(w) + QLatin1String("px")));
    QVERIFY(pages.at(0).startsWith(QStringLiteral("<HTML>")));
    QCOMPARE(pages.at(13), QStringLiteral("</BODY></HTML>"));
    QVERIFY(!out.readFailed());

    // An unreadable record: nothing at all, and the row is known.
    QVERIFY(out.print({ 1, -4, 2 }, font).isEmpty());
    // Unlike output(), which can leave a record out, print() gives nothing when one row cannot be
    // read. readFailed() tells this from a list that is just empty.
    QVERIFY(out.readFailed());
    QCOMPARE(out.unreadableRow(), -4);
    // The next run with readable rows has to clear the failure.
    QVERIFY(!out.print({ 1 }, font).isEmpty());
    QVERIFY(!out.readFailed());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void tst_ListWriting::printIntoPdf()
{
    tagListFormat f = defaultFormat();
    TextOutput out(model, CodeUtf16, nullptr);
    out.startList(&f, 0, 12);
    const QFont font(QStringLiteral("IPAGothic"), 11);
    QStringList pages = out.print(firstRows(12), font);
    QVERIFY(!pages.isEmpty());
    tagPageFormat setup;
    setup.topMargin = setup.bottomMargin = setup.leftMargin = setup.rightMargin = 20;
    setup.pageNumberPattern = QStringLiteral("-%1-");
    setup.printDataFile = true;
    // The line height is a choice and not a factor: 0 is single, 1 is one and a half and 2 is
    // double spacing.
    setup.lineHeight = 2;
    const QString pdf = folder.filePath(QStringLiteral("list.pdf"));
    {
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // The printer lives in this block only, so it is gone and done with the file before the
        // PDF is read below.
        QVERIFY(printList(&printer, pages, font, setup, QStringLiteral("refs.ref")));
    }
    QVERIFY(TestSupport::readAll(pdf).startsWith("%PDF"));
    {
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(folder.filePath(QStringLiteral("missing/list.pdf")));
        // A folder that does not exist has to be reported as a failed print. A painter that cannot
        // begin says nothing to the user by itself.
        QVERIFY(!printList(&printer, pages, font, setup, QString()));
    }
    if (TestSupport::pdftotext().isEmpty())
        QSKIP("poppler-utils is not installed");
    QString text;
    QVERIFY(TestSupport::pdfText(pdf, &text));
    QVERIFY2(text.contains(QStringLiteral("-1-")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("refs.ref")));
    // Records 1 and 3 are both Western, and their titles differ only in this number, so its place
    // shows the order of the entries.
    QVERIFY(text.indexOf(QStringLiteral("z 1 A%2B")) < text.indexOf(QStringLiteral("z 3 A%2B")));
    QVERIFY(text.contains(QString::fromUtf8("日本語の題")));
}

namespace
{
// The authors and title of the second record of a print.
QString bidiAuthors;
QString bidiTitle;

// createFile() takes a function of the record's number and the record, which leaves no room for a
// row's own texts. So the test puts them into the two variables above before it makes the file.
// Record 1 is the same in every row and serves as the measure for record 2.
void fillBidiRecord(int k, tagDataItems& r)
{
    if (k == 1) {
        r.item[1] = QStringLiteral("Smith J");
        r.item[2] = QStringLiteral("Dose and effect");
    } else {
        r.item[1] = bidiAuthors;
        r.item[2] = bidiTitle;
    }
    r.item[3] = QStringLiteral("J Test 1:1");
    r.item[4] = QStringLiteral("2001");
    r.item[8] = QStringLiteral("EJ");
}

// The columns of an image holding dark pixels, left of limit.
QVector<int> inkedColumns(const QImage& image, int limit)
{
    QVector<int> columns;
    // The limit may lie beyond the image, so it is cut to the width: pixel() must not be asked for
    // a column outside.
    for (int x = 0; x < qMin(limit, image.width()); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            // One dark pixel is enough, and the break takes each column once. The result is in
            // rising order, so first() is the leftmost ink and two images can be compared
            // directly.
            if (qGray(image.pixel(x, y)) < 128) {
                columns << x;
                break;
            }
        }
    }
    return columns;
}
} // namespace

void tst_ListWriting::printRightToLeftEntryKeepsNumber_data()
{
    QTest::addColumn<QString>("authors");
    QTest::addColumn<QString>("title");
    QTest::newRow("Arabic") << QString::fromUtf8("محمد أحمد") << QString::fromUtf8("الجرعة والأثر");
    QTest::newRow("Hebrew") << QString::fromUtf8("כהן ד") << QStringLiteral("Dose and effect");
    QTest::newRow("Arabic, then Latin")
        << QString::fromUtf8("محمد أحمد, Smith J") << QStringLiteral("Dose and effect");
    QTest::newRow("bracketed Arabic")
        << QString::fromUtf8("(محمد) 12") << QString::fromUtf8("الجرعة 5 µg");
    // Long enough for many lines, so the hanging indent is tested with right-to-left lines below
    // the first as well.
    QTest::newRow("long Arabic") << QString::fromUtf8("محمد أحمد").repeated(30)
                                 << QString::fromUtf8("الجرعة والأثر").repeated(20);
}

// An entry whose text begins in a right-to-left script has its number where every other
// entry has it: at the left, in the hanging indent, drawn on the page.
void tst_ListWriting::printRightToLeftEntryKeepsNumber()
{
    QFETCH(QString, authors);
    QFETCH(QString, title);
    bidiAuthors = authors;
    bidiTitle = title;
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty())
        QSKIP("poppler-utils is not installed");
    QTemporaryDir dataFolder;
    DataModel bidi;
    QVERIFY(!ModelFixture::createFile(bidi, dataFolder.filePath(QStringLiteral("bidi.ref")),
        QVector<bool>(8, false), 2, fillBidiRecord)
                 .isEmpty());
    tagListFormat f = defaultFormat();
    // Formatting parts an entry into several runs of text, as in most formats.
    f.formatCommand[0] = QStringLiteral("A: <i>T</i>. S");
    TextOutput out(&bidi, CodeUtf16, nullptr);
    out.startList(&f, 0, 12);
    const QFont font(QStringLiteral("Liberation Serif"), 30);
    tagPageFormat setup;
    setup.topMargin = setup.bottomMargin = setup.leftMargin = setup.rightMargin = 20;
    setup.pageNumberPattern.clear();
    setup.printDataFile = false;
    QImage pages[2];
    // Each record is printed as a list of its own. Entries are numbered by their place in the
    // list, so both pages show the number 1, and the ink at the left can be compared column by
    // column.
    for (int row = 1; row <= 2; ++row) {
        const QString pdf = dataFolder.filePath(QStringLiteral("entry%1.pdf").arg(row));
        {
            QPrinter printer(QPrinter::ScreenResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            QVERIFY(printList(&printer, out.print({ short(row) }, font), font, setup, QString()));
        }
        const QString png = dataFolder.filePath(QStringLiteral("entry%1").arg(row));
        QByteArray log;
        // At 72 dots per inch one pixel is one point, which the margin below counts on. With
        // -singlefile the image is named after the given name with only ".png" added.
        QVERIFY2(TestSupport::runProgram(pdftoppm,
                     { QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                         QStringLiteral("-singlefile"), pdf, png },
                     dataFolder.path(), &log),
            log.constData());
        QVERIFY(pages[row - 1].load(png + QStringLiteral(".png")));
    }
    // The left-to-right entry: its number's first glyph is the first ink from the left.
    const QVector<int> latin = inkedColumns(pages[0], pages[0].width());
    QVERIFY(!latin.isEmpty());
    // The strip ends 12 columns after the first ink of the left-to-right page, so it covers the
    // start of the number and not the text of the entry.
    const int strip = latin.first() + 12;
    QCOMPARE(inkedColumns(pages[1], strip), inkedColumns(pages[0], strip));
    // Nothing lies beyond the right margin, where the number stood before.
    const int right = pages[1].width() - int(20 / 25.4 * 72) + 2;
    // The margin of 20 mm is 20 / 25.4 * 72 = 56.7, cut to 56 pixels; with 2 pixels allowed for
    // soft edges the last 54 columns have to be empty. Anything drawn there would be a number on
    // the wrong side.
    QCOMPARE(inkedColumns(pages[1].copy(right, 0, pages[1].width() - right, pages[1].height()),
                 pages[1].width()),
        QVector<int>());
}

// A list many layouts long: every entry printed once, in order, and the pages as full as
// one layout of the whole list makes them.
namespace
{
// The second record's title holds a direction mark that it leaves open.
QChar openMark;

// Only record 2 has the mark, so record 1 shows that closing marks are not added where nothing is
// open. The year is 2004, which reads 4002 when an open override turns it round; the print tests
// look for just that.
void fillMarkRecord(int k, tagDataItems& r)
{
    r.item[1] = QStringLiteral("w%1x1").arg(k);
    r.item[2] = k == 2 ? QStringLiteral("Test ") + openMark + QStringLiteral("Reversed")
                       : QStringLiteral("Plain title");
    r.item[3] = QStringLiteral("J Test 6:4-13");
    r.item[4] = QStringLiteral("2004");
    r.item[8] = QStringLiteral("EJ");
}
} // namespace

void tst_ListWriting::fieldDirectionEndsWithField_data()
{
    QTest::addColumn<QChar>("mark");
    QTest::addColumn<QChar>("closer");
    // Each mark has its own partner: an override is ended by U+202C and an isolate by U+2069.
    // Closing one with the other's partner would leave it open.
    QTest::newRow("right-to-left override") << QChar(0x202E) << QChar(0x202C);
    QTest::newRow("right-to-left isolate") << QChar(0x2067) << QChar(0x2069);
}

// A title that leaves a right-to-left override or isolate open: the source and year after
// it keep their own order, printed and in every list kind that carries the marks; a kind
// that does not (TeX, a code without them) gets no closing mark of its own.
void tst_ListWriting::fieldDirectionEndsWithField()
{
    QFETCH(QChar, mark);
    QFETCH(QChar, closer);
    // Has to be set before createFile(), since fillMarkRecord() reads it while the records are
    // made.
    openMark = mark;
    QTemporaryDir dataFolder;
    DataModel marked;
    QVERIFY(!ModelFixture::createFile(marked, dataFolder.filePath(QStringLiteral("marks.ref")),
        QVector<bool>(8, false), 2, fillMarkRecord)
                 .isEmpty());
    tagListFormat f = defaultFormat();
    f.formatCommand[0] = f.jFormatCommand[0] = QStringLiteral("A: T. S,Y.");
    const QString closedTitle
        = QStringLiteral("Test ") + mark + QStringLiteral("Reversed") + closer;

    // The list kinds, written whole and read back.
    struct Kind {
        int kind;
        int code;
        bool closed;
    };
    // The last column says whether the kind can carry the marks. ISO 8859-1 has no place for them
    // and TeX lists do not keep them, so a closing mark there would belong to nothing.
    for (const Kind& k : { Kind { TextOutput::PlainText, CodeUtf8, true },
             Kind { TextOutput::PlainText, CodeUtf16Bom, true },
             Kind { TextOutput::Html, CodeUtf8, true },
             Kind { TextOutput::PlainText, CodeAscii, false },
             Kind { TextOutput::TexList, CodeUtf8, false } }) {
        TextOutput out(&marked, k.code, nullptr);
        out.startList(&f, 0, 12);
        const QString path = dataFolder.filePath(QStringLiteral("list.out"));
        QCOMPARE(out.output(path, firstRows(2), k.kind), 2);
        const QString text = readBack(path, k.code);
        QVERIFY2(text.contains(QStringLiteral("J Test 6:4-13,2004.")), qPrintable(text));
        QCOMPARE(text.contains(closedTitle + QStringLiteral(". J Test")), k.closed);
        // Two entries are written but only one leaves a mark open, so exactly one closing mark may
        // appear, or none at all.
        QCOMPARE(text.count(closer), k.closed ? 1 : 0);
    }
    {
        TextOutput out(&marked, CodeAscii, nullptr);
        out.startList(&f, 0, 12);
        const QString path = dataFolder.filePath(QStringLiteral("list.rtf"));
        QCOMPARE(out.output(path, firstRows(2), TextOutput::RichText), 2);
        const QByteArray rtf = TestSupport::readAll(path);
        const QByteArray closing = "\\u" + QByteArray::number(closer.unicode()) + "?";
        QCOMPARE(rtf.count(closing), 1);
        const qsizetype at = rtf.indexOf(closing);
        // The closing mark has to stand between the title and the source. At the end of the entry
        // it would come too late to protect source and year.
        QVERIFY2(
            rtf.lastIndexOf("Reversed", at) > 0 && rtf.indexOf("J Test", at) > at, rtf.constData());
    }

    // Printed: the entry of the second record reads its source and year in their order.
    const QString pdf = dataFolder.filePath(QStringLiteral("marks.pdf"));
    TextOutput out(&marked, CodeUtf16, nullptr);
    out.startList(&f, 0, 12);
    const QFont font(QStringLiteral("Liberation Serif"), 11);
    const QStringList pages = out.print(firstRows(2), font);
    QVERIFY(pages.join(QString()).contains(closedTitle));
    {
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        QVERIFY(printList(&printer, pages, font, tagPageFormat(), QString()));
    }
    if (TestSupport::pdftotext().isEmpty())
        QSKIP("poppler-utils is not installed");
    QString text;
    QVERIFY(TestSupport::pdfText(pdf, &text));
    // Both entries end in the same source and year, so two finds mean that the marked entry reads
    // like the plain one.
    QCOMPARE(text.count(QStringLiteral("J Test 6:4-13,2004.")), 2);
    QVERIFY2(!text.contains(QStringLiteral("4002")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("w2x1")), qPrintable(text));
}

namespace
{
// The second record's title leaves an override open after a break inside it.
QString breakInTitle;

// Takes the other fields from fillMarkRecord() and then replaces the title of record 2. The
// override stands before the break and "more" after it, so the break lies inside the part that is
// still open.
void fillBreakRecord(int k, tagDataItems& r)
{
    fillMarkRecord(k, r);
    if (k == 2)
        r.item[2] = QStringLiteral("Test ") + QChar(0x202E) + QStringLiteral("Rev") + breakInTitle
            + QStringLiteral("more");
}
} // namespace

void tst_ListWriting::fieldDirectionEndsAfterBreak_data()
{
    QTest::addColumn<QString>("lineBreak");
    // All three count as paragraph separators in the Unicode bidirectional algorithm, where an
    // override ends. Inside an entry they do not end the paragraph, so code that took the mark as
    // closed there would leave it open.
    QTest::newRow("paragraph separator") << QString(QChar(0x2029));
    QTest::newRow("next line") << QString(QChar(0x0085));
    QTest::newRow("record separator") << QString(QChar(0x001E));
}

// A break inside a field is no paragraph's end where the entry stays one paragraph (a
// printed entry, an HTML or RTF list): an override opened before it is still closed at the
// field's end, and the source and year after it keep their order.
void tst_ListWriting::fieldDirectionEndsAfterBreak()
{
    QFETCH(QString, lineBreak);
    breakInTitle = lineBreak;
    openMark = QChar(0x202E);
    QTemporaryDir dataFolder;
    DataModel marked;
    QVERIFY(!ModelFixture::createFile(marked, dataFolder.filePath(QStringLiteral("breaks.ref")),
        QVector<bool>(8, false), 2, fillBreakRecord)
                 .isEmpty());
    tagListFormat f = defaultFormat();
    f.formatCommand[0] = f.jFormatCommand[0] = QStringLiteral("A: T. S,Y.");
    // The closing mark comes directly after the last word of the title, behind the break, and
    // before the punctuation of the format.
    const QString closedTitle = QStringLiteral("more") + QChar(0x202C) + QStringLiteral(". J Test");
    const QString pdf = dataFolder.filePath(QStringLiteral("breaks.pdf"));
    TextOutput printOut(&marked, CodeUtf16, nullptr);
    printOut.startList(&f, 0, 12);
    const QFont font(QStringLiteral("Liberation Serif"), 11);
    const QStringList pages = printOut.print(firstRows(2), font);
    {
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        QVERIFY(printList(&printer, pages, font, tagPageFormat(), QString()));
    }
    if (!TestSupport::pdftotext().isEmpty()) {
        QString text;
        QVERIFY(TestSupport::pdfText(pdf, &text));
        QVERIFY2(!text.contains(QStringLiteral("4002")), qPrintable(text));
        QCOMPARE(text.count(QStringLiteral("J Test 6:4-13,2004.")), 2);
    }
    {
        TextOutput out(&marked, CodeUtf8, nullptr);
        out.startList(&f, 0, 12);
        const QString path = dataFolder.filePath(QStringLiteral("list.html"));
        QCOMPARE(out.output(path, firstRows(2), TextOutput::Html), 2);
        const QString html = readBack(path, CodeUtf8);
        QVERIFY(html.contains(closedTitle));
    }
    {
        TextOutput out(&marked, CodeAscii, nullptr);
        out.startList(&f, 0, 12);
        const QString path = dataFolder.filePath(QStringLiteral("list.rtf"));
        QCOMPARE(out.output(path, firstRows(2), TextOutput::RichText), 2);
        // 8236 is U+202C in decimal. It appears once, for the second record, however many parts
        // the break makes of the title.
        QCOMPARE(TestSupport::readAll(path).count("\\u8236?"), 1);
    }
}

void tst_ListWriting::printLongListPageByPage()
{
    tagListFormat f = defaultFormat();
    f.formatCommand[0] = QStringLiteral("A: T<br>S");
    TextOutput out(model, CodeUtf16, nullptr);
    out.startList(&f, 0, 12);
    QVector<short> rows = cycledRows(500);
    const QFont font(QStringLiteral("Liberation Serif"), 11);
    const QStringList pages = out.print(rows, font);
    QCOMPARE(pages.size(), rows.size() + 2);
    tagPageFormat setup;
    setup.topMargin = setup.bottomMargin = setup.leftMargin = setup.rightMargin = 20;
    setup.pageNumberPattern = QStringLiteral("-%1-");
    const QString pdf = folder.filePath(QStringLiteral("long.pdf"));
    {
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // Preset to true, so the check after the print shows that printList() itself sets it to
        // false for a run that went through.
        bool cancelled = true;
        QVERIFY(printList(&printer, pages, font, setup, QString(), nullptr, &cancelled));
        QVERIFY(!cancelled);
    }
    // The number of pages is not fixed but taken from a second way of making it: the whole list in
    // one document, with the same font, margins and spacing. The printer lays the list out in
    // pieces, and this shows that no piece leaves a page partly empty.
    int wholeLayoutPages = 0;
    {
        QTextDocument document;
        document.setDefaultFont(font);
        document.setHtml(pages.join(QString()));
        QTextCursor cursor(&document);
        cursor.select(QTextCursor::Document);
        QTextBlockFormat format;
        format.setLineHeight(100, QTextBlockFormat::ProportionalHeight);
        cursor.mergeBlockFormat(format);
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
        const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
        const qreal line = QFontMetricsF(font, &printer).lineSpacing();
        // Two lines are taken off the height that the margins leave, since a printed page keeps
        // that room from the entries. Without this the document would hold more lines on a page
        // than the print and the counts could differ.
        document.setPageSize(QSizeF(page.width(), page.height() - 2 * line));
        wholeLayoutPages = document.pageCount();
    }
    if (TestSupport::pdftotext().isEmpty())
        QSKIP("poppler-utils is not installed");
    QString text;
    QVERIFY(TestSupport::pdfText(pdf, &text));
    // pdftotext ends every page with a form feed, so counting them counts the pages.
    QCOMPARE(text.count(QLatin1Char('\f')), wholeLayoutPages);
    QVERIFY2(text.contains(QStringLiteral("-%1-").arg(wholeLayoutPages)), qPrintable(text));
    int at = 0;
    for (int i = 1; i <= rows.size(); ++i) {
        // The number has to begin a line and be followed by a full stop and a space, so looking
        // for 1 does not find 11 or the 1 in "J Test 1:1".
        const QRegularExpression number(QStringLiteral("(^|\\n)\\s*%1\\.\\s").arg(i));
        // Each search starts where the last entry was found, so an entry out of order is not found
        // at all. The second search from the same place catches an entry printed again further on.
        const QRegularExpressionMatch match = number.match(text, at);
        QVERIFY2(match.hasMatch(), qPrintable(QStringLiteral("entry %1").arg(i)));
        at = int(match.capturedEnd());
        QVERIFY2(!number.match(text, at).hasMatch(),
            qPrintable(QStringLiteral("entry %1 twice").arg(i)));
    }
}

// The pages of rows in the default format, ready for the printer.
QStringList tst_ListWriting::printedPages(const QVector<short>& rows, const QFont& font)
{
    tagListFormat f = defaultFormat();
    TextOutput out(model, CodeUtf16, nullptr);
    out.startList(&f, 0, 12);
    // The returned strings stand on their own, so the TextOutput may go at the end of this
    // function.
    return out.print(rows, font);
}

// Entries that go on the next page of a layout's last page are drawn there only: no line
// is in the file twice (once clipped at the foot of a page), for search and copy to find.
void tst_ListWriting::printHoldsEachLineOnce()
{
    // Enough one-line entries for two layouts and three pages.
    const int count = 150;
    const QVector<short> rows = cycledRows(count);
    const QFont font(QStringLiteral("Liberation Serif"), 11);
    const QStringList pages = printedPages(rows, font);
    tagPageFormat setup;
    setup.topMargin = setup.bottomMargin = setup.leftMargin = setup.rightMargin = 20;
    // Head and foot are switched off, so that every line read back belongs to an entry. The name
    // of the data file would be the same on each page and count as a line printed twice.
    setup.pageNumberPattern.clear();
    setup.printDataFile = false;
    const QString pdf = folder.filePath(QStringLiteral("once.pdf"));
    {
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        QVERIFY(printList(&printer, pages, font, setup, QString()));
    }
    if (TestSupport::pdftotext().isEmpty())
        QSKIP("poppler-utils is not installed");
    QString text;
    QVERIFY(TestSupport::pdfText(pdf, &text));
    QVERIFY2(text.count(QLatin1Char('\f')) >= 3, qPrintable(text));
    QHash<QString, int> seen;
    QHash<int, int> numbers;
    static const QRegularExpression numbered(QStringLiteral("^(\\d+)\\.\\s"));
    // Splits at line ends and form feeds alike, so the last line of a page and the first of the
    // next are not joined into one.
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("[\n\f]")))) {
        const QString plain = line.simplified();
        if (plain.isEmpty())
            continue;
        // The records repeat every twelve rows, but each line begins with the number of its entry,
        // so lines of equal text still have different keys.
        ++seen[plain];
        const QRegularExpressionMatch match = numbered.match(plain);
        if (match.hasMatch())
            ++numbers[match.captured(1).toInt()];
    }
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        QVERIFY2(it.value() == 1,
            qPrintable(QStringLiteral("%1 times: %2").arg(it.value()).arg(it.key())));
    // 150 different numbers, each found once, mean that no entry was lost where one layout hands
    // over to the next. The check of the lines alone would not notice a missing one.
    QCOMPARE(numbers.size(), count);
    for (int i = 1; i <= count; ++i)
        QVERIFY2(numbers.value(i) == 1, qPrintable(QStringLiteral("entry %1").arg(i)));
}

void tst_ListWriting::printHoldsEachWrappedLineOnce_data()
{
    QTest::addColumn<int>("lineHeight");
    QTest::addColumn<bool>("headAndFoot");
    QTest::newRow("single spacing") << 0 << false;
    QTest::newRow("1.5 spacing, head and foot") << 1 << true;
    QTest::newRow("double spacing") << 2 << false;
    QTest::newRow("double spacing, head and foot") << 2 << true;
}

// Entries of several lines go over page breaks: every line is on one page, once, whole;
// a search of the PDF finds each word once.
void tst_ListWriting::printHoldsEachWrappedLineOnce()
{
    QFETCH(int, lineHeight);
    QFETCH(bool, headAndFoot);
    const int count = 30;
    const int words = 40;
    const QFont font(QStringLiteral("Liberation Serif"), 11);
    tagPageFormat setup;
    setup.topMargin = setup.bottomMargin = setup.leftMargin = setup.rightMargin = 20;
    setup.lineHeight = lineHeight;
    setup.printDataFile = headAndFoot;
    if (!headAndFoot)
        setup.pageNumberPattern.clear();
    const QString pdf = folder.filePath(QStringLiteral("wrapped.pdf"));
    {
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // The entries come ready made from wrappedPages(), so this covers the printer alone;
        // neither a TextOutput nor a model is used.
        QVERIFY(printList(
            &printer, wrappedPages(count, words), font, setup, QStringLiteral("refs.ref")));
    }
    if (TestSupport::pdftotext().isEmpty())
        QSKIP("poppler-utils is not installed");
    QString text;
    QVERIFY(TestSupport::pdfText(pdf, &text));
    // With only one page no entry would cross a page break and the test would prove nothing.
    QVERIFY2(text.count(QLatin1Char('\f')) >= 2, qPrintable(text));
    QHash<QString, int> seen;
    static const QRegularExpression word(QStringLiteral("e\\d+w\\d+"));
    // The digits are matched as far as they go, so e1w1 is not counted inside e1w10.
    for (auto it = word.globalMatch(text); it.hasNext();)
        ++seen[it.next().captured()];
    for (int e = 1; e <= count; ++e) {
        for (int w = 1; w <= words; ++w) {
            const QString name = QStringLiteral("e%1w%2").arg(e).arg(w);
            QVERIFY2(seen.value(name) == 1,
                qPrintable(QStringLiteral("%1 %2 times").arg(name).arg(seen.value(name))));
        }
    }
    // 30 entries of 40 words make 1,200 names. More would mean that words were cut: half of e3w17
    // could read as another name.
    QCOMPARE(seen.size(), count * words);
}

void tst_ListWriting::printedPartsTakeEachLineOnce_data()
{
    QTest::addColumn<int>("lineHeight");
    QTest::addColumn<bool>("wrapped");
    QTest::newRow("one-line entries") << 0 << false;
    QTest::newRow("wrapped, single") << 0 << true;
    QTest::newRow("wrapped, 1.5") << 1 << true;
    QTest::newRow("wrapped, double") << 2 << true;
}

// The same without a PDF reader: the pages cut from a layout follow each other, none is
// taller than a page, and each line lies wholly on one of them; a limit (where a later
// layout takes over at an entry) ends the last page at that entry's first line.
void tst_ListWriting::printedPartsTakeEachLineOnce()
{
    QFETCH(int, lineHeight);
    QFETCH(bool, wrapped);
    const QFont font(QStringLiteral("Liberation Serif"), 11);
    QTextDocument document;
    document.setDefaultFont(font);
    const QStringList pages = wrapped ? wrappedPages(30, 40) : printedPages(cycledRows(150), font);
    document.setHtml(pages.join(QString()));
    QTextCursor cursor(&document);
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    // Turns the choice into the percentage the text layout takes: 1 gives 150, 2 gives 200 and 0
    // gives 100. The page cutting depends on it, since a larger percentage leaves blank space
    // between the lines.
    format.setLineHeight(lineHeight == 1 ? 150
            : lineHeight == 2            ? 200
                                         : 100,
        QTextBlockFormat::ProportionalHeight);
    cursor.mergeBlockFormat(format);
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    const QSizeF body = printer.pageLayout().paintRectPixels(printer.resolution()).size();
    // Only the width is set and no page height, so the document is laid out as one tall column.
    // All page breaks then come from pageParts().
    document.setTextWidth(body.width());
    const qreal height = document.size().height();
    // Each part is a pair of top and bottom in the coordinates of the column. The last argument is
    // where the cutting stops, here the end of the document.
    const QVector<QPair<qreal, qreal>> parts = pageParts(document, body.height(), height);
    QVERIFY(parts.size() >= 3);
    QCOMPARE(parts.first().first, 0.0);
    QVERIFY(parts.last().second >= height - 0.01);
    for (int n = 0; n < parts.size(); ++n) {
        QVERIFY(parts.at(n).second > parts.at(n).first);
        // The parts meet exactly. A gap could hide a line and an overlap could show one twice.
        if (n > 0)
            QCOMPARE(parts.at(n).first, parts.at(n - 1).second);
    }
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    int lines = 0;
    QTextBlock middle;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QRectF rect = layout->blockBoundingRect(block);
        // Takes the first entry that begins more than one and a half page heights down. The limit
        // tested at the end then lies past the first page, so there are earlier pages to compare.
        if (!middle.isValid() && rect.top() > 1.5 * body.height())
            middle = block;
        for (int i = 0; i < block.layout()->lineCount(); ++i) {
            const QTextLine line = block.layout()->lineAt(i);
            const qreal top = rect.top() + line.y();
            const qreal bottom = top + line.height();
            int times = 0;
            int whole = 0;
            // Drawn where the line touches a page's clip, as the text layout decides.
            for (const auto& part : parts) {
                // The clip is half a pixel smaller above and below, so a line that only meets the
                // edge is not drawn there. For a part from 0 to 300 the clip ends at 299.5, and a
                // line beginning at 300 belongs to the next part alone.
                const QRectF clip = QRectF(0, part.first, body.width(), part.second - part.first)
                                        .adjusted(0, 0.5, 0, -0.5);
                times += top <= clip.bottom() && bottom >= clip.top() ? 1 : 0;
                // Whole on the part, and within a page's height of its top: only the
                // blank space after a page's last line may reach beyond its foot.
                whole += top >= part.first - 0.01 && bottom <= part.second + 0.01
                        && bottom <= part.first + body.height() + 0.01
                    ? 1
                    : 0;
            }
            // Drawn once but not whole would be a line cut at the foot of a page; whole once but
            // drawn twice would be a line that shows on two pages. Both numbers have to be 1.
            QVERIFY2(times == 1 && whole == 1,
                qPrintable(QStringLiteral("%1 at %2: %3 times, %4 whole")
                               .arg(block.text().left(20))
                               .arg(top)
                               .arg(times)
                               .arg(whole)));
            ++lines;
        }
    }
    QVERIFY(lines >= 100);
    // A later layout takes over at the middle entry: the pages end at its first line.
    QVERIFY(middle.isValid());
    // The limit is the top of the entry's first line and not of its block, as spacing above the
    // line can put the line lower.
    const qreal limit = layout->blockBoundingRect(middle).top() + middle.layout()->lineAt(0).y();
    const QVector<QPair<qreal, qreal>> before = pageParts(document, body.height(), limit);
    QCOMPARE(before.last().second, limit);
    // The last part is left out, since the limit ends it early. All parts before it have to be the
    // same as without a limit, or a hand-over would move page breaks already printed.
    for (int n = 0; n + 1 < before.size(); ++n)
        QCOMPARE(before.at(n), parts.at(n));
}

void tst_ListWriting::printedPagesAllHoldEntries_data()
{
    QTest::addColumn<int>("lineHeight");
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("headAndFoot");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("command");
    // Every seventh title holds a paragraph separator: the entries of one layout are more
    // blocks of text than entries.
    QTest::addColumn<bool>("separated");
    const QString lines = QStringLiteral("A: T<br>S");
    // The break at the end gives each entry an empty last line, so blank space can fall at the
    // foot of a page or between two layouts. A page made of that space alone is what the test
    // looks for.
    const QString breakAtEnd = QStringLiteral("A: T<br>S<br>");
    QTest::newRow("1.5, 11 pt, head and foot") << 1 << 11 << true << 400 << lines << false;
    QTest::newRow("1.5, 11 pt, break at the end") << 1 << 11 << true << 400 << breakAtEnd << false;
    QTest::newRow("1.5, 9 pt") << 1 << 9 << false << 400 << lines << false;
    QTest::newRow("1.5, 11 pt, 1000 entries") << 1 << 11 << true << 1000 << lines << false;
    QTest::newRow("1.5, 14 pt, head and foot") << 1 << 14 << true << 600 << breakAtEnd << false;
    QTest::newRow("double, 9 pt, head and foot") << 2 << 9 << true << 600 << lines << false;
    QTest::newRow("double, 6 pt, head and foot") << 2 << 6 << true << 1000 << lines << false;
    QTest::newRow("double, 11 pt, head and foot") << 2 << 11 << true << 400 << breakAtEnd << false;
    QTest::newRow("double, 20 pt") << 2 << 20 << false << 200 << lines << false;
    QTest::newRow("single, 28 pt, head and foot") << 0 << 28 << true << 200 << lines << false;
    QTest::newRow("1.5, 11 pt, paragraph separators") << 1 << 11 << true << 200 << lines << true;
    QTest::newRow("double, 9 pt, paragraph separators")
        << 2 << 9 << false << 200 << breakAtEnd << true;
    QTest::newRow("single, 14 pt, paragraph separators") << 0 << 14 << true << 400 << lines << true;
}

// Lists many layouts long, in every spacing: every page holds an entry besides the data
// file's name at its head and the page number at its foot, and every entry is printed.
void tst_ListWriting::printedPagesAllHoldEntries()
{
    QFETCH(int, lineHeight);
    QFETCH(int, points);
    QFETCH(bool, headAndFoot);
    QFETCH(int, count);
    QFETCH(QString, command);
    QFETCH(bool, separated);
    tagListFormat f = defaultFormat();
    f.formatCommand[0] = command;
    f.jFormatCommand[0] = command;
    TextOutput out(separated ? separatedModel : model, CodeUtf16, nullptr);
    out.startList(&f, 0, 12);
    const QFont font(QStringLiteral("Liberation Serif"), points);
    QVector<short> rows = cycledRows(count);
    // The model with separators has fourteen records, so the rows go round fourteen: i = 6 gives
    // record 7 and i = 13 gives record 14, the two with a separator.
    if (separated) {
        for (int i = 0; i < count; ++i)
            rows[i] = short(i % 14 + 1);
    }
    const QStringList pages = out.print(rows, font);
    // A separator inside a title does not make another part: one string for each entry, and the
    // opening and closing one.
    QCOMPARE(pages.size(), count + 2);
    QList<QStringList> runs { pages };
    if (separated) {
        // The list keeps each entry one block; pages that still hold the separators (or the
        // layout's own frame marks) are made one block each by the printer itself.
        QVERIFY(!pages.join(QString()).contains(QChar(QChar::ParagraphSeparator)));
        QStringList raw = pages;
        for (QString& page : raw) {
            // Puts the separators back where the list had turned them into <br>, and adds U+FDD0,
            // which Qt's text documents use to mark the start of a frame. If the printer took
            // these as they are, there would be more blocks of text than entries.
            page.replace(QStringLiteral("begins<br>and"), QStringLiteral("begins\u2029and"))
                .replace(QStringLiteral("J Test<br>line"), QStringLiteral("J Test\u2028line"))
                .replace(QStringLiteral(" plain"), QStringLiteral(" \uFDD0plain"));
        }
        QVERIFY(raw.join(QString()).contains(QChar(QChar::ParagraphSeparator)));
        runs << raw;
    }
    tagPageFormat setup;
    setup.topMargin = setup.bottomMargin = setup.leftMargin = setup.rightMargin = 20;
    setup.lineHeight = lineHeight;
    setup.printDataFile = headAndFoot;
    setup.pageNumberPattern = headAndFoot ? QStringLiteral("-%1-") : QString();
    // Both runs write to the same file in turn and have to pass the same checks, so the printer's
    // own treatment gives what the list's does. Without separators there is only the first run.
    for (const QStringList& run : qAsConst(runs)) {
        const QString pdf = folder.filePath(QStringLiteral("full.pdf"));
        {
            QPrinter printer(QPrinter::ScreenResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            QVERIFY(printList(&printer, run, font, setup, QStringLiteral("refs.ref")));
        }
        if (TestSupport::pdftotext().isEmpty())
            QSKIP("poppler-utils is not installed");
        QString text;
        QVERIFY(TestSupport::pdfText(pdf, &text));
        // Each page ends in a form feed, so the split leaves one more piece than there are pages.
        // That piece has to be empty and is taken off before the pages are counted.
        QStringList printed = text.split(QLatin1Char('\f'));
        // pdftotext ends the last page with a form feed too.
        QCOMPARE(printed.takeLast().trimmed(), QString());
        QVERIFY2(printed.size() > 2, qPrintable(text.left(2000)));
        static const QRegularExpression entryNumber(QStringLiteral("(^|\\n)\\s*(\\d+)\\.\\s"));
        QSet<int> numbers;
        QVector<int> order;
        for (int n = 0; n < printed.size(); ++n) {
            QString body = printed.at(n);
            if (headAndFoot) {
                // Page numbers run from 1 through all layouts: a layout that began to count again
                // would fail here.
                const QString number = QStringLiteral("-%1-").arg(n + 1);
                QVERIFY2(body.contains(number), qPrintable(number + QStringLiteral(": ") + body));
                // Number and name are taken out after they have been found, so that whatever is
                // left on the page must come from an entry. Otherwise a page with head and foot
                // only would not look empty.
                body.remove(number);
                QVERIFY2(body.contains(QStringLiteral("refs.ref")), qPrintable(body));
                body.remove(QStringLiteral("refs.ref"));
            }
            QVERIFY2(!body.simplified().isEmpty(),
                qPrintable(
                    QStringLiteral("page %1 of %2 holds no entry").arg(n + 1).arg(printed.size())));
            for (auto it = entryNumber.globalMatch(body); it.hasNext();) {
                // The first group is the start of the line, so the number is in the second.
                const int number = it.next().captured(2).toInt();
                numbers.insert(number);
                order << number;
            }
        }
        // The set shows that no entry is missing; the vector shows order and repetition. With both
        // sizes equal to count, each entry was printed exactly once.
        QCOMPARE(numbers.size(), count);
        // Every entry once, in order: none printed again at the head of a later layout.
        QCOMPARE(order.size(), count);
        for (int i = 0; i < count; ++i)
            QVERIFY2(order.at(i) == i + 1,
                qPrintable(QStringLiteral("entry %1 printed where %2 belongs")
                               .arg(order.at(i))
                               .arg(i + 1)));
        if (separated) {
            // The separators broke lines inside their entries.
            QVERIFY2(text.contains(QStringLiteral("Title 7 begins\nand goes on")),
                qPrintable(text.left(3000)));
            // Record 14 is also in the list: its line separator has to break the line in the
            // source without starting a new entry.
            QVERIFY2(text.contains(QStringLiteral("J Test\nline 14")), qPrintable(text.left(3000)));
        }
    }
}

// The cutting rule itself: a page ends where the first line that does not fit begins,
// whatever blank space lies before it, so no page is blank, and the last page runs to the
// limit.
void tst_ListWriting::printedPartsSkipBlankSpace()
{
    QTextDocument document;
    document.setDefaultFont(QFont(QStringLiteral("Liberation Serif"), 11));
    // Entries ending in line breaks, with many blank lines between two of them.
    QString html = QStringLiteral("<html><body>");
    for (int e = 1; e <= 40; ++e) {
        html += QStringLiteral("<div>entry %1<br>second line<br></div>").arg(e);
        // 120 empty lines are much taller than a page of 300. Cut by height alone, they would give
        // several pages with nothing on them between entry 20 and entry 21.
        if (e == 20)
            html += QStringLiteral("<div>") + QStringLiteral("<br>").repeated(120)
                + QStringLiteral("</div>");
    }
    html += QStringLiteral("</body></html>");
    document.setHtml(html);
    QTextCursor cursor(&document);
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    cursor.mergeBlockFormat(format);
    // A fixed width and page height are used here, so no printer is needed and the cuts depend
    // only on the font.
    document.setTextWidth(400);
    const qreal pageHeight = 300;
    const qreal height = document.size().height();
    const QVector<QPair<qreal, qreal>> parts = pageParts(document, pageHeight, height);
    QVERIFY(parts.size() >= 3);
    QCOMPARE(parts.last().second, height);
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    for (int n = 0; n < parts.size(); ++n) {
        int inked = 0;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            const QRectF rect = layout->blockBoundingRect(block);
            for (int i = 0; i < block.layout()->lineCount(); ++i) {
                const QTextLine line = block.layout()->lineAt(i);
                const qreal top = rect.top() + line.y();
                // A <br> is kept in its block as a line separator, so a line that looks blank may
                // still hold that character. It is removed before the text is tested for being
                // empty.
                const QString lineText = block.text().mid(line.textStart(), line.textLength());
                // Both edges are moved by the same 0.01, so a line that begins exactly at a cut
                // counts for the later part only. With a cut at 300, a line at 300 is passed over
                // for the part that ends there and taken for the one that starts there.
                if (top < parts.at(n).first - 0.01 || top >= parts.at(n).second - 0.01
                    || lineText.simplified().remove(QChar::LineSeparator).isEmpty())
                    continue;
                ++inked;
                // Measured from the top of the part with the page height, not with the end of the
                // part: blank space may make a part taller than a page, but the lines with text
                // still have to fit on the paper.
                QVERIFY(top + line.height() <= parts.at(n).first + pageHeight + 0.01);
            }
        }
        QVERIFY2(inked > 0, qPrintable(QStringLiteral("part %1 of %2").arg(n).arg(parts.size())));
    }
}

// A list or a print to a file never replaces a file of a data-file set that is open.
void tst_ListWriting::openSetFilesRefused()
{
    const QString set = folder.filePath(QStringLiteral("refs.ref"));
    // All three files of the set are tried, not only the one the user opens. The model has had the
    // set open since initTestCase().
    for (const char* suffix : { ".ref", ".ovf", ".idx" }) {
        const QString target = makeFileName(set, QLatin1String(suffix));
        const QByteArray before = TestSupport::readAll(target);
        TextOutput out(model, CodeUtf8, nullptr);
        tagListFormat f = defaultFormat();
        out.startList(&f, 0, 12);
        QCOMPARE(out.output(target, firstRows(2), TextOutput::PlainText), -1);
        QVERIFY2(out.errorString().contains(QStringLiteral("open data file")),
            qPrintable(out.errorString()));
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(target);
        // The print has to refuse the same targets as the list, though it is told the file through
        // the printer and not as a path.
        QVERIFY(!printList(
            &printer, printedPages(firstRows(2), QFont()), QFont(), tagPageFormat(), QString()));
        // Compared after both attempts: a refusal that came after the file had been opened for
        // writing would have emptied it.
        QCOMPARE(TestSupport::readAll(target), before);
    }
}

// A hard link of the open set's records file as the print's target: refused by device and
// inode though its name and path are its own; the set stays byte for byte.
void tst_ListWriting::hardLinkOfOpenSetRefused()
{
    const QString set = folder.filePath(QStringLiteral("refs.ref"));
    const QString link = folder.filePath(QStringLiteral("print.pdf"));
    QFile::remove(link);
    // Both names lie in the same folder and so on one file system, which a hard link needs.
    QCOMPARE(::link(QFile::encodeName(set).constData(), QFile::encodeName(link).constData()), 0);
    // Registered as the window registers the set it opens.
    OpenSets::add(set);
    // Takes the set off the register and deletes the link however the test ends. A registered set
    // or a second name for its records left behind could disturb the tests that follow.
    const auto unlink = qScopeGuard([&]() {
        OpenSets::remove(set);
        QFile::remove(link);
    });
    QByteArray before[3];
    const char* suffixes[] = { ".ref", ".ovf", ".idx" };
    for (int i = 0; i < 3; ++i)
        before[i] = TestSupport::readAll(makeFileName(set, QLatin1String(suffixes[i])));
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(link);
    QString failure;
    QVERIFY(!printList(&printer, printedPages(firstRows(2), QFont()), QFont(), tagPageFormat(),
        QString(), nullptr, nullptr, &failure));
    QVERIFY2(failure.contains(QStringLiteral("open data file")), qPrintable(failure));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(TestSupport::readAll(makeFileName(set, QLatin1String(suffixes[i]))), before[i]);
    // The link still has the size of the set, so it was neither replaced by a PDF nor cut.
    QCOMPARE(QFileInfo(link).size(), QFileInfo(set).size());
    // A list export is refused the same way.
    TextOutput out(model, CodeUtf8, nullptr);
    tagListFormat f = defaultFormat();
    out.startList(&f, 0, 12);
    QCOMPARE(out.output(link, firstRows(2), TextOutput::PlainText), -1);
    QCOMPARE(TestSupport::readAll(set), before[0]);
}

namespace
{
// The pages of a PDF as pdftotext reads them.
QStringList pdfPages(const QString& pdf)
{
    QString text;
    // An unreadable PDF gives no pages, so the comparison of page counts in the calling test fails
    // instead of passing quietly.
    if (!TestSupport::pdfText(pdf, &text))
        return {};
    QStringList pages = text.split(QLatin1Char('\f'));
    // pdftotext ends the last page with a form feed too.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The numbers of the entries that begin on the pages.
QSet<int> entryNumbers(const QStringList& pages)
{
    // Only entries that begin on these pages are found. The rest of an entry that started on a
    // page not given has no number, and printPageRange() has to allow for that.
    static const QRegularExpression entryNumber(QStringLiteral("(^|\\n)\\s*(\\d+)\\.\\s"));
    QSet<int> numbers;
    for (const QString& page : pages) {
        for (auto it = entryNumber.globalMatch(page); it.hasNext();)
            numbers.insert(it.next().captured(2).toInt());
    }
    return numbers;
}
} // namespace

void tst_ListWriting::printPageRange_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QList<int>>("pages");
    QTest::newRow("2 to 3") << "2-3" << QList<int> { 2, 3 };
    QTest::newRow("first page") << "1" << QList<int> { 1 };
    // The layouts hand over after 80 entries: pages of the second layout.
    QTest::newRow("after the hand-over") << "7-8" << QList<int> { 7, 8 };
    QTest::newRow("two ranges") << "2,5-6" << QList<int> { 2, 5, 6 };
    // The list has thirteen pages, so a range that runs beyond the end is cut to 12 and 13 and is
    // no error. A range wholly beyond it is one, as printRangeBeyondListPrintsNothing() shows.
    QTest::newRow("to the end and beyond") << "12-99" << QList<int> { 12, 13 };
}

// The pages chosen in the print dialog are the pages printed: each as the same page of the
// whole list holds it, with its own page number, and nothing else.
void tst_ListWriting::printPageRange()
{
    QFETCH(QString, chosen);
    QFETCH(QList<int>, pages);
    if (TestSupport::pdftotext().isEmpty())
        QSKIP("poppler-utils is not installed");
    const QFont font(QStringLiteral("Liberation Serif"), 11);
    tagListFormat f = defaultFormat();
    f.formatCommand[0] = f.jFormatCommand[0] = QStringLiteral("A: T<br>S");
    TextOutput out(model, CodeUtf16, nullptr);
    out.startList(&f, 0, 12);
    const QStringList entries = out.print(cycledRows(200), font);
    tagPageFormat setup;
    setup.topMargin = setup.bottomMargin = setup.leftMargin = setup.rightMargin = 20;
    setup.printDataFile = true;
    setup.pageNumberPattern = QStringLiteral("-%1-");
    setup.lineHeight = 1;
    const QString whole = folder.filePath(QStringLiteral("whole.pdf"));
    const QString part = folder.filePath(QStringLiteral("part.pdf"));
    PrintedPages all;
    PrintedPages some;
    // The same entries are printed twice, first whole and then with the range. The expected pages
    // are thus taken from a real print and need no fixed text.
    for (const QString& pdf : { whole, part }) {
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        if (pdf == part) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setPageRanges(QPageRanges::fromString(chosen));
        }
        QString failure;
        QVERIFY2(printList(&printer, entries, font, setup, QStringLiteral("refs.ref"), nullptr,
                     nullptr, &failure, pdf == part ? &some : &all),
            qPrintable(failure));
    }
    const QStringList wholePages = pdfPages(whole);
    // The counts that printList() gives back have to agree with the file: pages is the length of
    // the whole list and sent is what went to the printer.
    QCOMPARE(wholePages.size(), all.pages);
    QCOMPARE(all.sent, all.pages);
    QCOMPARE(all.entries, 200);
    QCOMPARE(wholePages.size(), 13);
    const QStringList partPages = pdfPages(part);
    QCOMPARE(partPages.size(), pages.size());
    QCOMPARE(some.sent, pages.size());
    QStringList expected;
    for (int page : pages)
        expected << wholePages.at(page - 1);
    for (int i = 0; i < pages.size(); ++i) {
        QVERIFY2(partPages.at(i).contains(QStringLiteral("-%1-").arg(pages.at(i))),
            qPrintable(partPages.at(i)));
        // The whole text has to be equal, so the page keeps the breaks and the number it has in
        // the full list and is not laid out anew from the chosen pages.
        QCOMPARE(partPages.at(i), expected.at(i));
    }
    // The records counted are those whose entries stand on the pages printed.
    const QSet<int> begun = entryNumbers(partPages);
    // The count also takes in entries that only continue on a page. At most one can run over from
    // the page before, so the number may exceed the entries begun by one for each page: for pages
    // 2 and 3 by two at most.
    QVERIFY(some.entries >= begun.size() && some.entries <= begun.size() + pages.size());
}

void tst_ListWriting::printCopies_data()
{
    QTest::addColumn<int>("copies");
    QTest::addColumn<bool>("collate");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QList<int>>("pages");
    // The list printed by the test has seven pages. Collated means the list as a whole again, 1 to
    // 7 and 1 to 7; uncollated means each page again before the next.
    QTest::newRow("two, collated") << 2 << true << false << QString()
                                   << QList<int> { 1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5, 6, 7 };
    QTest::newRow("two, uncollated, pages 2 to 3")
        << 2 << false << false << "2-3" << QList<int> { 2, 2, 3, 3 };
    QTest::newRow("three, collated, pages 2 to 3")
        << 3 << true << false << "2-3" << QList<int> { 2, 3, 2, 3, 2, 3 };
    QTest::newRow("last page first")
        << 1 << true << true << QString() << QList<int> { 7, 6, 5, 4, 3, 2, 1 };
    QTest::newRow("last page first, pages 3 to 5")
        << 1 << true << true << "3-5" << QList<int> { 5, 4, 3 };
    QTest::newRow("last page first, two collated")
        << 2 << true << true << "1,6" << QList<int> { 6, 1, 6, 1 };
    // The range is cut to the list first, so 5-9 is 5 to 7. Then it is reversed, and each page is
    // doubled: 7, 7, 6, 6, 5, 5.
    QTest::newRow("last page first, two uncollated")
        << 2 << false << true << "5-9" << QList<int> { 7, 7, 6, 6, 5, 5 };
    // At the edges: the last page alone, one page as a range, the last page beyond the end.
    QTest::newRow("last page only, reversed, three uncollated")
        << 3 << false << true << "7" << QList<int> { 7, 7, 7 };
    QTest::newRow("one-page range 1-1, two collated")
        << 2 << true << false << "1-1" << QList<int> { 1, 1 };
    QTest::newRow("two collated, pages 7 to 20")
        << 2 << true << false << "7-20" << QList<int> { 7, 7 };
    // Both ranges are taken together before the order is turned, so page 7 comes ahead of page 1
    // in each copy.
    QTest::newRow("reversed, two collated, pages 1 and 7-9")
        << 2 << true << true << "1,7-9" << QList<int> { 7, 1, 7, 1 };
}

// Copies chosen in the print dialog for a printer that does not make them itself (a PDF
// file): the list over again when collated, each page over again when not; the order
// chosen there, the last page first included (here over two layouts).
void tst_ListWriting::printCopies()
{
    QFETCH(int, copies);
    QFETCH(bool, collate);
    QFETCH(bool, reverse);
    QFETCH(QString, chosen);
    QFETCH(QList<int>, pages);
    if (TestSupport::pdftotext().isEmpty())
        QSKIP("poppler-utils is not installed");
    const QFont font(QStringLiteral("Liberation Serif"), 11);
    tagListFormat f = defaultFormat();
    f.formatCommand[0] = f.jFormatCommand[0] = QStringLiteral("A: T<br>S");
    TextOutput out(model, CodeUtf16, nullptr);
    out.startList(&f, 0, 12);
    const QStringList entries = out.print(cycledRows(170), font);
    tagPageFormat setup;
    setup.topMargin = setup.bottomMargin = setup.leftMargin = setup.rightMargin = 20;
    setup.pageNumberPattern = QStringLiteral("-%1-");
    const QString whole = folder.filePath(QStringLiteral("once.pdf"));
    const QString copied = folder.filePath(QStringLiteral("copies.pdf"));
    for (const QString& pdf : { whole, copied }) {
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // Only the second print gets the settings; the first is one plain copy from which the
        // expected pages are taken.
        if (pdf == copied) {
            printer.setCopyCount(copies);
            printer.setCollateCopies(collate);
            printer.setPageOrder(reverse ? QPrinter::LastPageFirst : QPrinter::FirstPageFirst);
            // An empty choice leaves the printer at its default of all pages.
            if (!chosen.isEmpty()) {
                printer.setPrintRange(QPrinter::PageRange);
                printer.setPageRanges(QPageRanges::fromString(chosen));
            }
        }
        QVERIFY(printList(&printer, entries, font, setup, QString()));
    }
    const QStringList once = pdfPages(whole);
    QCOMPARE(once.size(), 7);
    QStringList expected;
    for (int page : pages)
        expected << once.at(page - 1);
    // Compares number, order and text of all pages at once. The page numbers in the text stay
    // those of the list, so a copy does not count on.
    QCOMPARE(pdfPages(copied), expected);
}

// Pages chosen beyond the list print nothing: no printer job, no file, and the failure says
// how many pages the list has; an earlier file stays.
void tst_ListWriting::printRangeBeyondListPrintsNothing()
{
    const QFont font(QStringLiteral("Liberation Serif"), 11);
    const QStringList entries = printedPages(firstRows(12), font);
    const QString pdf = folder.filePath(QStringLiteral("beyond.pdf"));
    QVERIFY(TestSupport::writeAll(pdf, "earlier"));
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPrintRange(QPrinter::PageRange);
    // Twelve entries fill a single page, so no page from 4 to 9 exists.
    printer.setPageRanges(QPageRanges::fromString(QStringLiteral("4-9")));
    QString failure;
    PrintedPages printed;
    QVERIFY(!printList(
        &printer, entries, font, tagPageFormat(), QString(), nullptr, nullptr, &failure, &printed));
    QCOMPARE(printed.sent, 0);
    QCOMPARE(printed.pages, 1);
    QCOMPARE(failure, QStringLiteral("the list has 1 pages, and pages 4-9 hold none of it"));
    // The refusal has to come before the file is touched, and the listing below shows that no file
    // beside it was begun either.
    QCOMPARE(TestSupport::readAll(pdf), QByteArray("earlier"));
    QCOMPARE(QDir(folder.path()).entryList({ QStringLiteral("beyond*") }),
        QStringList { QStringLiteral("beyond.pdf") });
}

void tst_ListWriting::printPageTooSmall_data()
{
    QTest::addColumn<QSizeF>("paper"); // millimetres; empty for A6
    QTest::addColumn<QVector<int>>("margins"); // top, bottom, left, right
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("headAndFoot");
    QTest::addColumn<QString>("told"); // empty when the list is printed
    // The text given here is only the beginning of the message. The millimetres needed follow it
    // and depend on the font, so they are not fixed; printPageAtTheLimit() reads them.
    QTest::newRow("60 x 8 mm, no margins, name and number")
        << QSizeF(60, 8) << QVector<int> { 0, 0, 0, 0 } << 11 << true
        << QStringLiteral("the page is too small: on paper of 60 × 8 mm with margins of 0, "
                          "0, 0 and 0 mm (top, bottom, left, right), the data file's name, the "
                          "page number and one line in font Liberation Serif at 11 pt need");
    QTest::newRow("A6, 60 mm above and below, 16 pt")
        << QSizeF() << QVector<int> { 60, 60, 25, 25 } << 16 << true
        << QStringLiteral("the page is too small: on paper A6 (105 × 148 mm) with margins of 60, "
                          "60, 25 and 25 mm (top, bottom, left, right), the data file's name, "
                          "the page number and one line in font Liberation Serif at 16 pt need");
    // A6 is 105 mm wide and the side margins together take 120 mm, so no space for text is left at
    // all. This gets a message of its own, since no line height could be compared.
    QTest::newRow("A6, margins wider than the paper")
        << QSizeF() << QVector<int> { 10, 10, 60, 60 } << 11 << false
        << QStringLiteral("the page cannot be set up: the margins of 10, 10, 60 and 60 mm (top, "
                          "bottom, left, right)");
    // The pairs that fit: every page printed holds an entry.
    QTest::newRow("60 x 8 mm, no margins, lines only")
        << QSizeF(60, 8) << QVector<int> { 0, 0, 0, 0 } << 11 << false << QString();
    QTest::newRow("A6, 50 mm above and below, 16 pt")
        << QSizeF() << QVector<int> { 50, 50, 10, 10 } << 16 << true << QString();
}

// A page on which the data file's name, the page number and one line of the list do not
// fit is refused before anything is printed, naming paper, margins and font; a page on
// which they fit gets entries on every page.
void tst_ListWriting::printPageTooSmall()
{
    QFETCH(QSizeF, paper);
    QFETCH(QVector<int>, margins);
    QFETCH(int, points);
    QFETCH(bool, headAndFoot);
    QFETCH(QString, told);
    const QFont font(QStringLiteral("Liberation Serif"), points);
    const QStringList entries = printedPages(firstRows(12), font);
    tagPageFormat setup;
    setup.topMargin = margins.at(0);
    setup.bottomMargin = margins.at(1);
    setup.leftMargin = margins.at(2);
    setup.rightMargin = margins.at(3);
    setup.printDataFile = headAndFoot;
    setup.pageNumberPattern = headAndFoot ? QStringLiteral("-%1-") : QString();
    const QString pdf = folder.filePath(QStringLiteral("small.pdf"));
    // The rows share one file name, so the file of an earlier row has to go first. Otherwise the
    // check that a refused print makes no file would find that one.
    QFile::remove(pdf);
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // An empty size stands for A6 by name, and the message then says "A6" as well; a size in
    // millimetres is named by its numbers only.
    printer.setPageSize(
        paper.isEmpty() ? QPageSize(QPageSize::A6) : QPageSize(paper, QPageSize::Millimeter));
    QString failure;
    PrintedPages printed;
    const bool done = printList(&printer, entries, font, setup, QStringLiteral("refs.ref"), nullptr,
        nullptr, &failure, &printed);
    if (!told.isEmpty()) {
        QVERIFY(!done);
        QVERIFY2(failure.startsWith(told), qPrintable(failure));
        // Nothing may have been sent: the page is measured before the first one is drawn.
        QCOMPARE(printed.sent, 0);
        QVERIFY(!QFile::exists(pdf));
        return;
    }
    QVERIFY2(done, qPrintable(failure));
    QCOMPARE(printed.entries, 12);
    if (TestSupport::pdftotext().isEmpty())
        QSKIP("poppler-utils is not installed");
    const QStringList pages = pdfPages(pdf);
    QCOMPARE(pages.size(), printed.sent);
    for (int n = 0; n < pages.size(); ++n) {
        QString body = pages.at(n);
        if (headAndFoot) {
            QVERIFY(body.contains(QStringLiteral("-%1-").arg(n + 1)));
            // Takes out head and foot, so that the check below asks for text of the list itself on
            // every page.
            body.remove(QStringLiteral("-%1-").arg(n + 1)).remove(QStringLiteral("refs.ref"));
        }
        QVERIFY2(!body.simplified().isEmpty(), qPrintable(QStringLiteral("page %1").arg(n + 1)));
    }
}

void tst_ListWriting::printPageAtTheLimit_data()
{
    QTest::addColumn<int>("lineHeight");
    QTest::addColumn<int>("points");
    QTest::newRow("single, 11 pt") << 0 << 11;
    QTest::newRow("double, 11 pt") << 2 << 11;
    QTest::newRow("1.5, 16 pt") << 1 << 16;
}

// A page one millimetre lower than the name, the number and one line need is refused; one
// millimetre higher prints every entry with an entry's line on every page.
void tst_ListWriting::printPageAtTheLimit()
{
    QFETCH(int, lineHeight);
    QFETCH(int, points);
    const QFont font(QStringLiteral("Liberation Serif"), points);
    const QStringList entries = printedPages(firstRows(12), font);
    tagPageFormat setup;
    setup.topMargin = setup.bottomMargin = setup.leftMargin = setup.rightMargin = 0;
    setup.printDataFile = true;
    setup.pageNumberPattern = QStringLiteral("-%1-");
    setup.lineHeight = lineHeight;
    const QString pdf = folder.filePath(QStringLiteral("limit.pdf"));
    // Prints on paper 120 mm wide and of the given height, with no margins, so the height is all
    // that decides. The file of the call before is removed first, and each call needs a new
    // printer, as the paper belongs to the printer.
    const auto print = [&](qreal height, QString* failure, PrintedPages* printed) {
        QFile::remove(pdf);
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QSizeF(120, height), QPageSize::Millimeter));
        return printList(&printer, entries, font, setup, QStringLiteral("refs.ref"), nullptr,
            nullptr, failure, printed);
    };
    QString failure;
    PrintedPages printed;
    // 3 mm is too little for any of the fonts. This call only serves to get the message that says
    // how many millimetres are needed.
    QVERIFY(!print(3, &failure, &printed));
    static const QRegularExpression needs(QStringLiteral("need ([0-9.]+) mm"));
    const QRegularExpressionMatch match = needs.match(failure);
    QVERIFY2(match.hasMatch(), qPrintable(failure));
    const qreal needed = match.captured(1).toDouble();
    // Rounded down and one less, so for a need of 14.3 mm it tries 13; the call that has to
    // succeed tries 16. The rounding keeps the last digits of the message from deciding the
    // result.
    QVERIFY(!print(std::floor(needed) - 1, &failure, &printed));
    QVERIFY2(failure.startsWith(QStringLiteral("the page is too small")), qPrintable(failure));
    QCOMPARE(printed.sent, 0);
    QVERIFY(!QFile::exists(pdf));
    QVERIFY2(print(std::ceil(needed) + 1, &failure, &printed), qPrintable(failure));
    QCOMPARE(printed.entries, 12);
    if (TestSupport::pdftotext().isEmpty())
        QSKIP("poppler-utils is not installed");
    const QStringList pages = pdfPages(pdf);
    QCOMPARE(pages.size(), printed.sent);
    // The page has room for hardly more than one line, so twelve entries need at least twelve
    // pages.
    QVERIFY(pages.size() >= 12);
    for (int n = 0; n < pages.size(); ++n) {
        QString body = pages.at(n);
        QVERIFY2(body.contains(QStringLiteral("-%1-").arg(n + 1)), qPrintable(body));
        body.remove(QStringLiteral("-%1-").arg(n + 1)).remove(QStringLiteral("refs.ref"));
        QVERIFY2(!body.simplified().isEmpty(), qPrintable(QStringLiteral("page %1").arg(n + 1)));
    }
}

namespace
{
void fillLongWordRecord(int k, tagDataItems& r)
{
    // The other fields are those of fillMarkRecord(), so source and year can be looked for after
    // the long word, and records 1 and 3 surround it.
    fillMarkRecord(k, r);
    if (k == 2)
        r.item[2] = QString(3000, QLatin1Char('q'));
}
} // namespace

// A title of one word (3,000 letters asked, as many as the store keeps) longer than many lines is
// broken where the line ends: every letter of it is printed once, on pages that each hold a part of
// the list, and the entries after it follow.
void tst_ListWriting::printOneLongWord()
{
    QTemporaryDir dataFolder;
    DataModel marked;
    QVERIFY(!ModelFixture::createFile(marked, dataFolder.filePath(QStringLiteral("word.ref")),
        QVector<bool>(8, false), 3, fillLongWordRecord)
                 .isEmpty());
    tagListFormat f = defaultFormat();
    f.formatCommand[0] = f.jFormatCommand[0] = QStringLiteral("A: T. S,Y.");
    TextOutput printOut(&marked, CodeUtf16, nullptr);
    printOut.startList(&f, 0, 12);
    const QFont font(QStringLiteral("Liberation Serif"), 11);
    const QStringList pages = printOut.print(firstRows(3), font);
    tagPageFormat setup;
    setup.topMargin = setup.bottomMargin = setup.leftMargin = setup.rightMargin = 20;
    setup.printDataFile = true;
    setup.pageNumberPattern = QStringLiteral("-%1-");
    const QString pdf = dataFolder.filePath(QStringLiteral("word.pdf"));
    PrintedPages printed;
    {
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // Small paper makes the word run over more lines, and so over page breaks too.
        printer.setPageSize(QPageSize(QPageSize::A6));
        QString failure;
        QVERIFY2(printList(&printer, pages, font, setup, QStringLiteral("word.ref"), nullptr,
                     nullptr, &failure, &printed),
            qPrintable(failure));
    }
    QCOMPARE(printed.entries, 3);
    if (TestSupport::pdftotext().isEmpty())
        QSKIP("poppler-utils is not installed");
    const QStringList text = pdfPages(pdf);
    QCOMPARE(text.size(), printed.sent);
    // The store keeps as much of the word as a title holds; all of that is printed.
    tagDataItems stored;
    // The record is cleared first, as a local one holds nothing defined for getRecord() to fill;
    // its answer 0 means that the record was read.
    marked.clearItems(&stored, PlainAccess);
    QCOMPARE(marked.getRecord(2, &stored), 0);
    // The store may cut the title, so the expected number is taken from the stored record. The
    // lower bound makes sure that what is left is still longer than many lines.
    QVERIFY(stored.item[2].size() >= 400);
    // No other text on these pages has a q, not even the name and number at head and foot. So the
    // count over all pages is the length of the word: fewer is a lost letter, more is a line drawn
    // twice.
    QCOMPARE(text.join(QString()).count(QLatin1Char('q')), stored.item[2].size());
    const QString all = text.join(QLatin1Char(' ')).simplified();
    QVERIFY2(all.count(QStringLiteral("J Test 6:4-13,2004.")) == 3, qPrintable(all));
}

void tst_ListWriting::printFailureKeepsEarlierFile_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QString>("reason");
    // The reasons are the system's own texts: the size limit gives EFBIG, write and sync give EIO,
    // and the rename gives EXDEV.
    QTest::newRow("full disk") << "full"
                               << "File too large";
    QTest::newRow("EIO at write") << "write"
                                  << "Input/output error";
    QTest::newRow("EIO at sync") << "sync"
                                 << "Input/output error";
    QTest::newRow("failing rename") << "rename"
                                    << "Invalid cross-device link";
}

// A print to a PDF on a failing disk: not reported printed, the earlier PDF byte for byte
// as it was, no new file left beside it, and the failure names the file and the reason.
void tst_ListWriting::printFailureKeepsEarlierFile()
{
    QFETCH(QString, failing);
    QFETCH(QString, reason);
    // Each row has its own folder, so the listing at the end shows only what this print left
    // behind.
    const QString dir = folder.filePath(QStringLiteral("failing-") + failing);
    QVERIFY(QDir().mkpath(dir));
    const QString pdf = dir + QStringLiteral("/list.pdf");
    const QByteArray earlier("%PDF-1.4 an earlier print\n%%EOF\n");
    QVERIFY(TestSupport::writeAll(pdf, earlier));
    const QFont font(QStringLiteral("Liberation Serif"), 11);
    // The full disk allows 20,000 bytes, so that row needs a list whose PDF is larger. The others
    // fail in any case, and twenty entries are enough.
    const QStringList pages = printedPages(cycledRows(failing == "full" ? 500 : 20), font);
    QString failure;
    const auto print = [&]() {
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        bool cancelled = true;
        const bool printed = printList(
            &printer, pages, font, tagPageFormat(), QString(), nullptr, &cancelled, &failure);
        // True only for a failure that is reported as one: not printed, not taken for the user's
        // cancelling, and with both the file and the reason in the message. The flag starts as
        // true, so printList() has to clear it.
        return !printed && !cancelled && failure.contains(pdf) && failure.endsWith(reason);
    };
    if (failing == "full") {
        QCOMPARE(runWithFileLimit(20000, [&]() { return print() ? 0 : 1; }), 0);
    } else {
        if (failing == "write")
            setWriteOverride(EIO);
        else if (failing == "sync")
            setSyncOverride(everySyncFails);
        else
            setRenameOverride(EXDEV);
        // The result is kept and the three overrides are taken back before it is checked. They
        // apply to the whole process, and a check that failed earlier would leave them on for
        // every later test.
        const bool told = print();
        setWriteOverride(0);
        setSyncOverride(nullptr);
        setRenameOverride(0);
        QVERIFY2(told, qPrintable(failure));
    }
    // The new PDF must take the place of the earlier one only when it is complete, so at each of
    // the four points of failure the old bytes are still there.
    QCOMPARE(TestSupport::readAll(pdf), earlier);
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList { "list.pdf" });
}

// A PDF cut short by a full disk is a failed print, and the broken file is gone.
void tst_ListWriting::printToFullDiskFails()
{
    const QVector<short> rows = cycledRows(500);
    const QFont font(QStringLiteral("Liberation Serif"), 11);
    const QStringList pages = printedPages(rows, font);
    // No file of this name may exist before the print: a failed print keeps an earlier file, and
    // the check at the end asks that there is none. printedPagesAllHoldEntries() writes to the
    // same name and therefore runs later.
    const QString pdf = folder.filePath(QStringLiteral("full.pdf"));
    const int child = runWithFileLimit(20000, [&]() {
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        bool cancelled = true;
        const bool printed
            = printList(&printer, pages, font, tagPageFormat(), QString(), nullptr, &cancelled);
        // Only a print that is neither done nor cancelled gives 0: running out of space must not
        // look like the user's own choice.
        return printed || cancelled ? 1 : 0;
    });
    QCOMPARE(child, 0);
    QVERIFY(!QFile::exists(pdf));
}

// Closing the progress window stops the run and leaves no half-written file.
void tst_ListWriting::printCancels()
{
    const QVector<short> rows = cycledRows(2000);
    const QFont font(QStringLiteral("Liberation Serif"), 11);
    const QStringList pages = printedPages(rows, font);
    ProgressCloser closer;
    qApp->installEventFilter(&closer);
    // As with the lists, the window has to show at once for the closer to see it, and the guard
    // below sets the usual delay again even when a check fails.
    setPrintProgressDelay(0);
    const auto restore = qScopeGuard([&]() {
        setPrintProgressDelay(1000);
        qApp->removeEventFilter(&closer);
    });
    const QString pdf = folder.filePath(QStringLiteral("cancelled.pdf"));
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // Starts as false, the other way round from the tests of failures, since here printList() has
    // to set it to true.
    bool cancelled = false;
    QVERIFY(!printList(&printer, pages, font, tagPageFormat(), QString(), nullptr, &cancelled));
    QVERIFY(cancelled);
    QCOMPARE(closer.shown, 1);
    QCOMPARE(closer.label, QStringLiteral("Sending data to printer..."));
    // The window was closed well before the middle of the run, so the missing file comes from the
    // cancelling and not from a list that was already finished.
    QVERIFY(closer.valueWhenShown < rows.size() / 2);
    QVERIFY(!QFile::exists(pdf));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void tst_ListWriting::pageSetup()
{
    // The page and print formats are held once for the whole program. Resetting makes the next
    // call read them again, and without a settings file that gives the defaults.
    PrintFormatDialog::resetFormat();
    QFile::remove(Settings::programFilePath());
    const tagPageFormat* page = PrintFormatDialog::pageFormat();
    QCOMPARE(
        QList<int>({ page->topMargin, page->bottomMargin, page->leftMargin, page->rightMargin }),
        QList<int>({ 25, 25, 25, 25 }));
    QVERIFY(!page->printDataFile);
    QCOMPARE(page->pagingStyle, 0);
    QVERIFY(page->pageNumberPattern.isEmpty());
    QCOMPARE(page->fontName, QStringLiteral("Arial"));
    QCOMPARE(page->fontSize, 11);
    QVERIFY(page->printAllPages);
    QCOMPARE(page->printStart, 1);
    // Start 1 and end 0 stand for the whole list when all pages are printed.
    QCOMPARE(page->printEnd, 0);
    QCOMPARE(PrintFormatDialog::printFormat()->listTitle, QStringLiteral("References"));
    QCOMPARE(PrintFormatDialog::printFormat()->formatCommand.size(), 11);
    QCOMPARE(PrintFormatDialog::printMethod(), 0);

    // Without this the values loaded above would be kept and the settings written below would not
    // be read.
    PrintFormatDialog::resetFormat();
    {
        Settings s;
        s.write("printFormat/pageSetting", "printAllPages", true);
        s.write("printFormat/pageSetting", "printStart", 5);
        s.write("printFormat/pageSetting", "printEnd", 9);
        s.write("printFormat/pageSetting", "pagingStyle", 4);
        s.write("printFormat/standard", "formatCommand", QStringList { "A", "B", "C", "D" });
    }
    page = PrintFormatDialog::pageFormat();
    // The stored 5 and 9 do not count while all pages are asked for: start and end come back as 1
    // and 0. They stay in the file, and the next part of the test uses them.
    QCOMPARE(page->printStart, 1);
    QCOMPARE(page->printEnd, 0);
    // The pattern is not stored but follows from the paging style: style 4 is a number in square
    // brackets.
    QCOMPARE(page->pageNumberPattern, QStringLiteral("[%1]"));
    // A stored list of four commands is brought to ten entries, so code that goes through the
    // commands by index finds the places it expects. The default list has eleven.
    QCOMPARE(PrintFormatDialog::printFormat()->formatCommand.size(), 10);

    PrintFormatDialog::resetFormat();
    {
        Settings s;
        s.write("printFormat/pageSetting", "printAllPages", false);
        // Only two values are changed here; start 5 and end 9 are still those written before, and
        // now they apply.
        s.write("printFormat/pageSetting", "pagingStyle", 9);
    }
    page = PrintFormatDialog::pageFormat();
    QCOMPARE(page->printStart, 5);
    QCOMPARE(page->printEnd, 9);
    // A style outside the table prints no page number and stays as stored.
    QCOMPARE(page->pagingStyle, 9);
    QVERIFY(page->pageNumberPattern.isEmpty());
    // Loaded once: later changes of the file are not seen.
    {
        Settings s;
        s.write("printFormat/pageSetting", "fontSize", 30);
    }
    // The size is still 11 though the file says 30, since no reset came in between.
    QCOMPARE(PrintFormatDialog::pageFormat()->fontSize, 11);

    // Confirmed at once, the dialog prints the current record while none is selected.
    PrintFormatDialog dialog(model, 1);
    // The button is clicked without the dialog being shown, so its answer is given at once and no
    // event loop is needed.
    dialog.okButton->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(PrintFormatDialog::printMethod(), 0);
}

void tst_ListWriting::pageSetupKeys()
{
    PrintFormatDialog::resetFormat();
    QFile::remove(Settings::programFilePath());
    const QString file = folder.filePath(QStringLiteral("print.ini"));
    PrintFormatDialog::writeSettings(file);
    // Right after a reset there is nothing to store, so no file is made, not even an empty one.
    QVERIFY(!QFile::exists(file));
    // Asking for the print format loads it, and the change makes it differ from the defaults. The
    // value set is itself one that is not stored, as the check on absent keys shows.
    PrintFormatDialog::printFormat()->lineFeed = true;
    PrintFormatDialog::writeSettings(file);
    Settings s(file);
    QStringList keys = s.allKeys();
    keys.sort();
    // 12 + 24 + 5 = 41 keys in all. A setting added to the format or taken from it changes the
    // sum, so the test has to be changed with it.
    QCOMPARE(keys.size(), 12 + 24 + 5);
    // The page number pattern follows from the paging style, so it has no key of its own. The
    // three others are line settings of a list, which the print settings leave out.
    for (const char* absent : { "pageNumberPattern", "lineFeed", "columnWidht", "indentWidth" })
        QVERIFY(keys.filter(QLatin1String(absent)).isEmpty());
    // The ticks of the "Others" page are stored with the format.
    for (const char* option :
        { "authorUpper", "titleUpper", "sourceUpper", "listUpper", "idOutput" })
        QVERIFY(keys.contains(QStringLiteral("printFormat/option/") + QLatin1String(option)));
    QVERIFY(keys.contains(QStringLiteral("printFormat/pageSetting/rightMargin")));
    QVERIFY(keys.contains(QStringLiteral("printFormat/author2/noSpaceInName")));
    QVERIFY(keys.contains(QStringLiteral("printFormat/exception/alphabetical")));
}

VORN_TEST_MAIN(tst_ListWriting)
#include "tst_listwriting.moc"
