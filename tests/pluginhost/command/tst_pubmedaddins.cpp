/*
 * Runs the PubMed update and show commands on answers the test supplies, and checks what reaches
 * the editor, the messages and the web. For an update, answers are queued in a Server, search
 * before fetch, the configuration is pointed at its address, and addinUpdate() is called on a
 * fresh window. For show, an https handler catches the URL in place of a browser. The helpers at
 * the top pack answers as deflate or gzip, so that whole and cut streams can be sent. The bundle
 * and the caught URLs are renewed for each test and each data row.
 */
#include "addin.h"
#include "bundlepaths.h"
#include "mainwindow.h"
#include "messages.h"
#include "pubmedfixture.h"
#include "recordview.h"
#include "recordviewform.h"
#include "testsupport.h"

#include <QApplication>
#include <QDesktopServices>
#include <QPluginLoader>
#include <QTextCodec>
#include <QTimer>

namespace
{
// Bitwise CRC-32 in the reflected form that a gzip trailer needs: the register starts as all ones,
// takes the low bit first and is inverted at the end.
quint32 crc32Of(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char byte : bytes) {
        // The cast matters where char is signed: 0xC3 would otherwise widen to 0xFFFFFFC3 and flip
        // the upper 24 bits as well.
        crc ^= quint8(byte);
        // 0u - (crc & 1u) is a mask without a branch: all ones if the bit shifted out is 1, so
        // that the polynomial is applied, and zero if it is 0.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The zlib stream HTTP calls "deflate", and a gzip member around the same packed data.
QByteArray deflated(const QByteArray& bytes)
{
    // qCompress() puts a four-byte length of its own before the zlib stream; HTTP knows nothing of
    // it, so it is dropped.
    return qCompress(bytes, 9).mid(4);
}

QByteArray gzipped(const QByteArray& bytes)
{
    const QByteArray zlib = deflated(bytes);
    // The length is given because the header holds zero bytes; without it the array would end at
    // the first of them.
    QByteArray out("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\xFF", 10);
    // A gzip member holds raw deflate data, so the two-byte zlib header and the four-byte checksum
    // at the end go: 6 bytes in all. A 100-byte zlib stream leaves bytes 2 to 95, which is 94
    // bytes.
    out += zlib.mid(2, zlib.size() - 6);
    const quint32 crc = crc32Of(bytes);
    const quint32 size = quint32(bytes.size());
    // The trailer is the CRC and then the unpacked size, each with its lowest byte first whatever
    // the machine's byte order. A size of 300 (0x12C) is written as 2C 01 00 00.
    for (int k = 0; k < 4; ++k)
        out += char((crc >> (8 * k)) & 0xFF);
    for (int k = 0; k < 4; ++k)
        out += char((size >> (8 * k)) & 0xFF);
    return out;
}
} // namespace

class TestPubMedAddins : public QObject, private PubMedFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    // The handler is this object, so it is taken out before the object goes away.
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    void init();
    void cleanup();
    void registryListsAll();
    void updateFillsEditor();
    void updateNothingFound();
    void updateReadsAnswersAsSent_data();
    void updateReadsAnswersAsSent();
    void showOpensSearch_data();
    void showOpensSearch();
    // Has to be a slot, since QDesktopServices calls it by name. Qt Test does not run it as a test
    // because it takes an argument.
    void openUrl(const QUrl& url) { opened.append(url); }

private:
    QString realPlugins;
    // The URLs caught by openUrl() since the last init().
    QList<QUrl> opened;
};

void TestPubMedAddins::initTestCase()
{
    keepMessages();
    // Read before the first init() calls makeBundle(); registryListsAll() looks for the help pages
    // under this path.
    realPlugins = BundlePaths::pluginsFolder();
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
}

void TestPubMedAddins::init()
{
    makeBundle();
    // init() also runs before each data row, so showOpensSearch() can expect exactly one URL every
    // time.
    opened.clear();
}

void TestPubMedAddins::cleanup()
{
    dropBundle();
}

void TestPubMedAddins::registryListsAll()
{
    QCOMPARE(Addin::setAddin({ "import", "update", "show" }, nullptr), 7);
    QCOMPARE(QFileInfo(Addin::addinRecord("update").path).fileName(),
        QStringLiteral("libpubmedupdate.so"));
    QCOMPARE(
        QFileInfo(Addin::addinRecord("show").path).fileName(), QStringLiteral("libpubmedshow.so"));
    QCOMPARE(QFileInfo(Addin::addinRecord("import").path).fileName(),
        QStringLiteral("libpubmedimport.so"));
    // Update and import share one settings key, while show has an empty one.
    QCOMPARE(Addin::addinRecord("update").setting, QStringLiteral("import/libpubmed"));
    QCOMPARE(Addin::addinRecord("import").setting, QStringLiteral("import/libpubmed"));
    QCOMPARE(Addin::addinRecord("show").setting, QString());
    // Each add-in's help page is beside it.
    for (const char* name : { "pubmedupdate", "pubmedshow", "pubmedimport" })
        QVERIFY(QFileInfo::exists(realPlugins + "/addin/doc/" + name + ".htm"));
}

void TestPubMedAddins::updateFillsEditor()
{
    Server server;
    server.answers.append(foundOne());
    server.answers.append(
        "PMID- 12345678\nTI  - New title from M\xc3\xbcller \xe6\x97\xa5\xe6\x9c\xac\n"
        "AU  - M\xc3\xbcller H\nTA  - J Biol Chem\nVI  - 284\nPG  - 1234-40\n"
        "DP  - 2009 Jan\n");
    writeConfig(server.base(), 5);
    auto window = openWindow();
    QVERIFY(window);
    // Queued before the call because addinUpdate() comes back only when the update is over; the
    // timer fires in an event loop that runs meanwhile.
    QTimer::singleShot(0, pressStart);
    window->addinUpdate();
    // The description may be evaluated even when the check holds, so asked.at(0) is reached only
    // if there is a message.
    QVERIFY2(asked.isEmpty(), asked.isEmpty() ? "" : qPrintable(asked.at(0).text));
    RecordView* editor = window->recordEditor();
    QCOMPARE(editor->titleEdit->toSimpleHtml(),
        QStringLiteral("New title from M\u00fcller \u65e5\u672c"));
    QVERIFY(editor->authorEdit->toSimpleHtml().contains(QStringLiteral("M\u00fcller")));
    QCOMPARE(server.lines.size(), 2);
    // The space closing each pattern is the one after the URL in the request line, so nothing may
    // follow the last parameter.
    QVERIFY(server.lines.at(0).contains("&term=12345678%5Bpmid%5D "));
    QVERIFY(server.lines.at(1).contains("&retmax=1&db=Pubmed&query_key=7&WebEnv=env1 "));
    // An override cursor left on the stack would stay for the whole application, so each one set
    // during the update must have been restored.
    QVERIFY(!QApplication::overrideCursor());
}

void TestPubMedAddins::updateNothingFound()
{
    Server server;
    server.answers.append("<eSearchResult><Count>0</Count></eSearchResult>");
    writeConfig(server.base(), 5);
    auto window = openWindow();
    QVERIFY(window);
    window->addinUpdate();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).text, QStringLiteral("No corresponding record found in the database."));
    QCOMPARE(window->recordEditor()->titleEdit->toSimpleHtml(), QStringLiteral("Old title"));
    // With a count of 0 the update stops after the search: no fetch is sent, and the old title
    // stays.
    QCOMPARE(server.lines.size(), 1);
}

void TestPubMedAddins::updateReadsAnswersAsSent_data()
{
    // Rows fill the columns in this order, and each type must match its QFETCH. A bare string
    // literal goes in as a QString, so byte columns need an explicit QByteArray.
    QTest::addColumn<QByteArray>("searchType");
    QTest::addColumn<QByteArray>("search");
    QTest::addColumn<QByteArray>("fetchType");
    QTest::addColumn<QByteArray>("packing"); // the fetch answer's Content-Encoding
    QTest::addColumn<QByteArray>("fetch");
    QTest::addColumn<QString>("title"); // the editor's title after the update
    QTest::addColumn<QString>("message"); // a part of the one message; empty: none
    QTest::addColumn<int>("requests");
    const QByteArray found = foundOne();
    // The literal is split after \xdf because a hex escape takes every hex digit that follows, and
    // the "e" would become part of it.
    const QByteArray latin1 = "PMID- 12345678\nTI  - Gr\xf6\xdf"
                              "e of M\xfcller cells\n"
                              "AU  - M\xfcller H\nTA  - J Biol Chem\nVI  - 284\n";
    const QByteArray none;
    QTest::newRow("ISO 8859-1, declared")
        << none << found << QByteArray("text/plain; charset=ISO-8859-1") << none << latin1
        << QString::fromUtf8("Gr\xc3\xb6\xc3\x9f"
                             "e of M\xc3\xbcller cells")
        << QString() << 2;
    // The byte is counted from 1: the PMID line takes 15 bytes with its line end, "TI  - " 6 more,
    // "Gr" is 22 and 23, so 0xF6 is byte 24. It cannot begin a UTF-8 character.
    QTest::newRow("ISO 8859-1 sent as UTF-8")
        << none << found << QByteArray("text/plain; charset=UTF-8") << none << latin1 << "Old title"
        << "byte 24 is no character" << 2;
    // One request means that the update ends at the search, so the fetch columns of this row and
    // the next are left empty.
    QTest::newRow("search answer cut inside its XML")
        << none << QByteArray("<eSearchResult><Count>1</Count><RetMax>1</Ret") << QByteArray()
        << none << QByteArray() << "Old title"
        << "cut short" << 1;
    QTest::newRow("a count without query key and web environment")
        << none << QByteArray("<eSearchResult><Count>1</Count></eSearchResult>") << QByteArray()
        << none << QByteArray() << "Old title"
        << "no query key or web environment" << 1;
    // Bytes that are no character of the code declared are found whatever the decoder
    // would make of them; the editor stays as it was.
    QTest::newRow("ISO 8859-1 sent as US-ASCII")
        << none << found << QByteArray("text/plain; charset=US-ASCII") << none << latin1
        << "Old title"
        << "byte 24 is no character of it" << 2;
    // The message names the code in lower case, however it was declared. The byte number is left
    // open here and in the next row.
    QTest::newRow("ISO 8859-1 sent as EUC-JP")
        << none << found << QByteArray("text/plain; charset=EUC-JP") << none << latin1
        << "Old title"
        << "(euc-jp): byte" << 2;
    QTest::newRow("ISO 8859-1 sent as Shift_JIS")
        << none << found << QByteArray("text/plain; charset=Shift_JIS") << none << latin1
        << "Old title"
        << "(shift_jis): byte" << 2;
    const QByteArray medline
        = "PMID- 12345678\nTI  - New title from M\xc3\xbcller \xe6\x97\xa5\xe6\x9c\xac\n"
          "AU  - M\xc3\xbcller H\nTA  - J Biol Chem\nVI  - 284\nPG  - 1234-40\n"
          "DP  - 2009 Jan\n";
    const QString newTitle = QStringLiteral("New title from M\u00fcller \u65e5\u672c");
    QByteArray sjis
        = QTextCodec::codecForName("Shift_JIS")->fromUnicode(QString::fromUtf8(medline));
    // The lead byte lands just before the line end, and a line feed cannot be the second byte of a
    // Shift_JIS pair. The row below adds 1 to its index because the message counts from 1.
    sjis.insert(sjis.indexOf("\nAU"), '\x88');
    QTest::newRow("Shift_JIS title ending in a lone lead byte")
        << none << found << QByteArray("text/plain; charset=Shift_JIS") << none << sjis
        << "Old title" << QStringLiteral("byte %1 is no character").arg(sjis.indexOf('\x88') + 1)
        << 2;
    // UTF-16 answers, fetch and search, read by their units.
    QTest::newRow("UTF-16 LE fetch, declared UTF-16")
        << none << found << QByteArray("text/plain; charset=UTF-16") << none
        << wide(medline, 2, false, true) << newTitle << QString() << 2;
    QTest::newRow("UTF-16 BE fetch, declared UTF-16BE")
        << none << found << QByteArray("text/plain; charset=UTF-16BE") << none
        << wide(medline, 2, true, true) << newTitle << QString() << 2;
    // Here the search is in UTF-16 while the fetch declares no type at all; its UTF-8 text must
    // still give the new title.
    QTest::newRow("UTF-16 LE search")
        << QByteArray("text/xml; charset=UTF-16") << wide(found, 2, false, true) << none << none
        << medline << newTitle << QString() << 2;
    QTest::newRow("UTF-16 BE search")
        << QByteArray("text/xml; charset=UTF-16") << wide(found, 2, true, true) << none << none
        << medline << newTitle << QString() << 2;
    // Packed answers: whole ones are read, ones cut at 60 % (their length as sent) are not.
    QTest::newRow("gzip, whole") << none << found << none << QByteArray("gzip") << gzipped(medline)
                                 << newTitle << QString() << 2;
    QTest::newRow("deflate, whole") << none << found << none << QByteArray("deflate")
                                    << deflated(medline) << newTitle << QString() << 2;
    const QByteArray gzip = gzipped(medline);
    // The cut takes the trailer and part of the packed data: 200 bytes would leave 120. The length
    // sent fits the cut bytes, so only the packed stream itself shows that its end is missing.
    QTest::newRow("gzip cut at 60 %") << none << found << none << QByteArray("gzip")
                                      << gzip.left(gzip.size() * 6 / 10) << "Old title"
                                      << "does not end: it was cut short" << 2;
    const QByteArray deflate = deflated(medline);
    QTest::newRow("deflate cut at 60 %") << none << found << none << QByteArray("deflate")
                                         << deflate.left(deflate.size() * 6 / 10) << "Old title"
                                         << "does not end: it was cut short" << 2;
}

// The update reads each answer in the code it declares, and a broken or garbled answer
// ends it with a message, the editor as it was.
void TestPubMedAddins::updateReadsAnswersAsSent()
{
    QFETCH(QByteArray, searchType);
    QFETCH(QByteArray, search);
    QFETCH(QByteArray, fetchType);
    QFETCH(QByteArray, packing);
    QFETCH(QByteArray, fetch);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(int, requests);
    checkUpdate(searchType, search, fetchType, packing, fetch, title, message, requests, 5);
}

void TestPubMedAddins::showOpensSearch_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QByteArray>("term");
    // Of the pages 1234-40 only the first goes into the term. The year 2009 is not in the typed
    // source, so it has to come from the rest of the record.
    QTest::newRow("plain") << "J Biol Chem 284:1234-40"
                           << QByteArray(
                                  "%22J+Biol+Chem%22%5Bta%5D+AND+284%5Bvi%5D+AND+1234%5Bpg%5D"
                                  "+AND+2009%5Bdp%5D");
    // These characters have a meaning in a URL: a bare & would end the term, # would start the
    // fragment and + would be read as a space. Each is therefore percent-encoded, while real
    // spaces become +.
    QTest::newRow("odd journal")
        << "A&B #C=D+E 284:1234-40"
        << QByteArray("%22A%26B+%23C%3DD%2BE%22%5Bta%5D+AND+284%5Bvi%5D+AND+1234%5Bpg%5D"
                      "+AND+2009%5Bdp%5D");
}

void TestPubMedAddins::showOpensSearch()
{
    QFETCH(QString, source);
    QFETCH(QByteArray, term);
    // The show address must be https, or the handler set in initTestCase() would not catch it. No
    // Server is started, as this test expects no request to the first address.
    writeConfig(QStringLiteral("https://unused.test"), 5,
        QStringLiteral("https://pubmed.test/sites/entrez"));
    auto window = openWindow();
    QVERIFY(window);
    RecordView* editor = window->recordEditor();
    // The source is typed key by key, as a user would enter it, instead of being set as text.
    editor->sourceEdit->clear();
    QTest::keyClicks(editor->sourceEdit, source);
    // If the file uses UIDs, the search is expected to be for the PMID alone, and the row's term
    // is not compared.
    const bool fileUID = window->recordModel()->useUID();
    window->addinShow();
    QVERIFY(asked.isEmpty());
    QCOMPARE(opened.size(), 1);
    const QByteArray expected
        = "https://pubmed.test/sites/entrez?orig_db=Pubmed&db=Pubmed&cmd=Search&term="
        + (fileUID ? QByteArray("12345678%5Bpmid%5D") : term);
    // The encoded form is compared so that a difference in escaping, such as [ against %5B, is not
    // hidden.
    QCOMPARE(opened.at(0).toEncoded(), expected);
    // Loaders of the same file share its state, so a new one can tell that the add-in is no longer
    // loaded after the command.
    QVERIFY(!QPluginLoader(Addin::addinRecord("show").path).isLoaded());
}

// The .moc file is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
VORN_TEST_MAIN(TestPubMedAddins)
#include "tst_pubmedaddins.moc"
