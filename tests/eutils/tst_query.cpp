/*
 * Drives a PubMed search (Query) and the download of its records (DownloadDialog) against small
 * web servers inside the test process, and checks the helpers that read answers, pick addresses
 * and build search terms. A test scripts the server's answers, points a configuration at the
 * server's base address, runs the search or download and then compares the returned text, the
 * messages told and the request heads the server kept. Client and server share one thread, so the
 * server only answers while an event loop runs, be it that of exec(), a signal spy or a QTRY
 * macro. The list a search yields (count, query key, web environment) is what a download starts
 * from. The override cursor belongs to the whole application, so tests check that it is gone once
 * a transfer has ended.
 */
#include "dataitems.h"
#include "downloaddialog.h"
#include "eutilsanswer.h"
#include "eutilsconfig.h"
#include "query.h"
#include "testsupport.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

namespace
{
// A one-shot web server on 127.0.0.1: keeps every request's head and answers each with
// the next of its scripted answers. An empty answer never answers; "CLOSE:" + bytes sends
// the bytes and closes the connection.
class QueryTestServer : public QObject
{
public:
    // Listening without a port number lets the system choose a free one, so tests never collide on
    // a fixed port. The sockets are children of the QTcpServer and live as long as it does, which
    // is why plain pointers to them can be kept.
    QueryTestServer()
    {
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, hence the loop
            // until none is left.
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                // Kept in order of arrival so that a test can look at the state of the first
                // connection and see whether the client has dropped it.
                sockets.append(socket);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            }
        });
    }
    // The port is known only once the constructor has called listen(), so the address is built on
    // request and not stored as a constant.
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()); }
    // Runs on each readyRead. A head may arrive in pieces, so bytes are gathered per socket until
    // the blank line that ends a head is there; until then nothing is recorded or answered.
    void serve(QTcpSocket* socket)
    {
        buffer[socket] += socket->readAll();
        const qsizetype end = buffer[socket].indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // Recorded before an answer is looked for, so a test that scripts no answer at all can
        // still see that the request arrived.
        heads.append(buffer[socket].left(end));
        // The 4 is the length of the blank-line mark "\r\n\r\n". Bytes after it stay in the buffer
        // as the start of a next request on the same connection.
        buffer[socket].remove(0, end + 4);
        // Answers are taken in the order of the requests, whichever connection they come on. A
        // list that has run out acts like an empty entry: the connection stays open and silent,
        // which is what the timeout and cancel tests rely on.
        QByteArray answer = answers.isEmpty() ? QByteArray() : answers.takeFirst();
        if (answer.isEmpty())
            return;
        const bool close = answer.startsWith("CLOSE:");
        // Drops the six characters of "CLOSE:", which are an order to this server and must not
        // reach the client.
        if (close)
            answer.remove(0, 6);
        socket->write(answer);
        socket->flush();
        // disconnectFromHost() first sends what is still waiting to be written, so the client gets
        // the scripted bytes and then sees the connection end.
        if (close)
            socket->disconnectFromHost();
    }
    // Wraps a body in a complete successful answer. The length is taken from the byte array, so
    // bodies with zero bytes inside are announced and sent whole, and an empty body still makes a
    // proper answer of length 0.
    static QByteArray ok(const QByteArray& body)
    {
        return "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

    // Public because the proxy tests need the bare port number and not the address base() builds.
    QTcpServer server;
    QList<QTcpSocket*> sockets;
    // Bytes received on each socket that do not yet make up a complete head.
    QHash<QTcpSocket*, QByteArray> buffer;
    // Request line and header lines of each request, without the closing blank line, in order of
    // arrival over all connections.
    QList<QByteArray> heads;
    // Scripted answers still to be given; serve() takes them from the front, so a test can append
    // further ones between two transfers.
    QList<QByteArray> answers;
};

// A server on 127.0.0.1 that answers every request with a head announcing a long body,
// then sends one byte of it a second, and closes after a quarter of a minute.
class DrippingServer : public QObject
{
public:
    // One timer serves all connections. A socket joins the dripping only after serve() has sent it
    // the head, so no body byte can go out before the head.
    DrippingServer()
    {
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        });
        connect(&drip, &QTimer::timeout, this, [this] {
            for (QTcpSocket* socket : std::as_const(sockets)) {
                // The count starts at 0 for a new socket and rises on each tick: ticks 1 to 15
                // send a byte, tick 16 closes. The client thus gets at most 15 of the 1000 bytes
                // announced.
                if (++sent[socket] > 15)
                    socket->disconnectFromHost();
                else if (socket->state() == QAbstractSocket::ConnectedState)
                    socket->write("x");
            }
        });
        // One byte a second is more often than the two-second timeout used in the test, so a
        // timeout that began anew with each byte received would not fire while the dripping lasts.
        drip.start(1000);
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()); }
    void serve(QTcpSocket* socket)
    {
        // A socket already in the list is left alone: a second entry would get the head twice and
        // two bytes on each tick.
        if (sockets.contains(socket) || !socket->readAll().contains("\r\n\r\n"))
            return;
        sockets.append(socket);
        // The announced length is far more than will ever be sent, so the client cannot take the
        // body as complete and only its own timeout can end the transfer early.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 1000\r\n"
                      "Connection: close\r\n\r\n");
    }

    QTcpServer server;
    QTimer drip;
    // Only connections whose request has been answered with a head, so the size of this list also
    // tells how many requests were served.
    QList<QTcpSocket*> sockets;
    QHash<QTcpSocket*, int> sent;
};

// Points search and download at the test server and leaves the other settings at their defaults.
// The e-mail address holds an "@" so that a test can see it encoded in the request. The timeout is
// in seconds and is kept short, so that a hanging transfer fails its test soon.
EutilsConfig queryTestConfig(const QString& base, int timeout = 5)
{
    EutilsConfig config = EutilsConfig::defaults();
    config.searchAddress = base + QStringLiteral("/entrez/eutils/esearch.fcgi");
    config.fetchAddress = base + QStringLiteral("/entrez/eutils/efetch.fcgi");
    config.email = QStringLiteral("me@example.org");
    config.timeoutSeconds = timeout;
    return config;
}

// Collects what a Query or DownloadDialog would otherwise show the user. The handler holds a
// pointer to this struct, so the struct must stay where it is for as long as a message may come.
struct QueryTestMessages {
    QStringList texts;
    PluginFrame::MessageHandler handler()
    {
        // QCOMPARE returns from the lambda when it fails, so a message with another title is
        // reported and not added to texts.
        return [this](const QString& title, const QString& text) {
            QCOMPARE(title, QStringLiteral("Network error"));
            texts.append(text);
        };
    }
};

// MEDLINE text of more than two reads, with a three-byte character across each read
// boundary and a zero byte that must vanish without taking the text after it.
QByteArray queryTestMedline()
{
    // Two-byte and three-byte characters near the start show that ordinary decoding works before
    // the boundaries come into play.
    QByteArray text = "PMID- 1\nAU  - M\xc3\xbcller H\nTI  - \xe6\x97\xa5\xe6\x9c\xac\n";
    while (text.size() < Eutils::ChunkBytes - 1)
        text += "AB  - filler text\n";
    // The filler is plain ASCII, so cutting it anywhere splits no character. It leaves room for
    // exactly one more byte in the first read.
    text.truncate(Eutils::ChunkBytes - 1);
    text += "\xe6\x97\xa5"; // split across the first boundary
    // Stops two bytes short of the second boundary, so the next character has two bytes in the
    // second read and one in the third, where the first one was split one and two. Both ways of
    // splitting are covered.
    while (text.size() < 2 * Eutils::ChunkBytes - 2)
        text += 'x';
    text += "\xe6\x9c\xac";
    // The length is given because the text begins with a zero byte: without it the literal would
    // be taken as empty.
    text += QByteArray("\0tail M\xc3\xbcller\n", 15);
    return text;
}
} // namespace

// Qt Test runs the private slots as tests, and before a slot X it runs X_data, if there is one, to
// fill the table that QFETCH reads. Column names and types must therefore agree between the two.
// Each test builds its own servers, managers and dialogs, so a slot can be run alone.
class TestQuery : public QObject
{
    Q_OBJECT

private slots:
    void searchAndFetch();
    void searchAnswers_data();
    void searchAnswers();
    void answerCodes_data();
    void answerCodes();
    void fetchCompressionBomb();
    void packedAnswers_data();
    void packedAnswers();
    void searchErrors();
    void searchTimeout();
    void drippingServerTimesOut_data();
    void drippingServerTimesOut();
    void searchCancel();
    void refusedAddresses_data();
    void refusedAddresses();
    void fetchFailsMidway();
    void fetchCancel();
    void fetchTooLarge();
    void proxyAuthentication();
    void terms_data();
    void terms();
    void configuration();
    void redirects_data();
    void redirects();
};

// The whole way a user's request takes: the search answer is turned into the three-part list, and
// that list alone tells the dialog what to download. Both request lines are compared exactly, so a
// changed parameter or a changed order of parameters fails here.
void TestQuery::searchAndFetch()
{
    QueryTestServer server;
    // The second Count, after the web environment, is a trap: the result must be 2 from the first
    // one, not 9.
    server.answers.append(QueryTestServer::ok(
        "<eSearchResult><Count>2</Count><RetMax>1</RetMax><QueryKey>1</QueryKey>"
        "<WebEnv>abc</WebEnv><Count>9</Count></eSearchResult>"));
    const QByteArray medline = queryTestMedline();
    // Guards the test text itself: should ChunkBytes change, this shows that the text still runs
    // into a third read and so crosses two boundaries.
    QVERIFY(medline.size() > 2 * Eutils::ChunkBytes && medline.size() < 3 * Eutils::ChunkBytes);
    server.answers.append(QueryTestServer::ok(medline));

    QNetworkAccessManager manager;
    // The term is already percent-encoded when it is handed to Query. The request below must carry
    // it unchanged, since encoding it again would turn "%22" into "%2522".
    QString term = QStringLiteral("%22J+Biol+Chem%22%5Bta%5D+AND+284%5Bvi%5D");
    QueryTestMessages messages;
    Query query(&manager, term, nullptr, queryTestConfig(server.base()));
    query.setMessageHandler(messages.handler());
    // exec() blocks until the search is over and returns 0 for a usable answer and 1 otherwise;
    // the number of records found comes from result().
    QCOMPARE(query.exec(QEventLoop::ExcludeUserInputEvents), 0);
    QCOMPARE(query.result(), 2);
    QCOMPARE(query.queryList(), QStringList({ "2", "1", "abc" }));
    QVERIFY(messages.texts.isEmpty());
    QVERIFY(!QApplication::overrideCursor());

    QCOMPARE(server.heads.size(), 1);
    // Splitting at "\n" leaves the "\r" of each line in place, which is why the request line is
    // trimmed before it is compared.
    const QList<QByteArray> searchHead = server.heads.at(0).split('\n');
    QCOMPARE(searchHead.at(0).trimmed(),
        QByteArray("GET /entrez/eutils/esearch.fcgi?db=Pubmed&tool=Vorn&email=me%40example.org"
                   "&retmax=1&usehistory=y&term=%22J+Biol+Chem%22%5Bta%5D+AND+284%5Bvi%5D "
                   "HTTP/1.1"));
    QVERIFY(server.heads.at(0).contains("\r\nUser-Agent: PubMed-Search"));

    QStringList result = query.queryList();
    DownloadDialog dialog(&manager, result, nullptr, queryTestConfig(server.base()));
    dialog.setMessageHandler(messages.handler());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Updating current record"));
    // Set up before startRead(), so that a dialog finishing early cannot slip past the spy.
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.startRead();
    // startRead() returns while the download is still running, so the busy cursor must be there
    // now and gone after finished.
    QVERIFY(QApplication::overrideCursor());
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Accepted));
    QVERIFY(messages.texts.isEmpty());
    QVERIFY(!QApplication::overrideCursor());
    QByteArray expected = medline;
    // The expected text is the one sent without its zero bytes; the dialog also adds one line end
    // after the last record.
    expected.replace('\0', QByteArray());
    // DownloadDialog::result() returns the downloaded text and hides QDialog::result(). The accept
    // or reject code has to be asked for as dialog.QDialog::result().
    QCOMPARE(dialog.result(), QString::fromUtf8(expected) + QLatin1Char('\n'));
    QVERIFY(dialog.result().contains(QStringLiteral("M\u00fcller")));
    QVERIFY(dialog.result().contains(QStringLiteral("tail M\u00fcller")));
    QCOMPARE(dialog.findChild<QProgressBar*>("progressBar")->value(), 100);

    QCOMPARE(server.heads.size(), 2);
    // retmax=2, query_key=1 and WebEnv=abc are the three entries of the search's list, so this
    // line shows that each ended up in its own parameter.
    QCOMPARE(server.heads.at(1).split('\n').at(0).trimmed(),
        QByteArray("GET /entrez/eutils/efetch.fcgi?rettype=MEDLINE&retmode=text&retstart=0"
                   "&retmax=2&db=Pubmed&query_key=1&WebEnv=abc HTTP/1.1"));
    QVERIFY(server.heads.at(1).contains("\r\nUser-Agent: PubMed-Search"));
}

// The count column is the number as used, the first entry of the list the text as sent. They
// differ where the text is no usable number: "two" stays in the list but counts as 0.
void TestQuery::searchAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<bool>("usable");
    // A complete answer without a Count is usable and means that nothing was found.
    QTest::newRow("no count") << QByteArray("<eSearchResult><QueryKey>1</QueryKey></eSearchResult>")
                              << 0 << QStringList({ "", "1", "" }) << true;
    // With a count of 0 there is nothing to download, so the missing query key and web environment
    // do no harm; the last two rows show that they are required as soon as the count is above 0.
    QTest::newRow("nothing found")
        << QByteArray("<eSearchResult><Count>0</Count></eSearchResult>") << 0
        << QStringList({ "0", "", "" }) << true;
    // An answer without its closing element was cut: it ends the search with a message
    // (these rows were read as answers before).
    QTest::newRow("not a number") << QByteArray("<Count>two</Count>") << 0
                                  << QStringList({ "two", "", "" }) << false;
    // Without the closing tag the 3 is not taken, as more digits might have followed: the list
    // entry stays empty.
    QTest::newRow("unclosed") << QByteArray("<Count>3") << 0 << QStringList({ "", "", "" })
                              << false;
    // A negative count is treated as 0, so no caller gets a number of records below zero.
    QTest::newRow("negative") << QByteArray("<Count>-4</Count>") << 0
                              << QStringList({ "-4", "", "" }) << false;
    QTest::newRow("empty") << QByteArray() << 0 << QStringList({ "", "", "" }) << false;
    // The 48 covers the whole literal including the zero byte, at which the text would otherwise
    // end. Once that byte is dropped the tag reads as Count again.
    QTest::newRow("zero byte") << QByteArray("<eSearchResult><Co\0unt>0</Count></eSearchResult>", 48)
                               << 0 << QStringList({ "0", "", "" }) << true;
    // The count was read in full before the cut, so count is 1; the answer is refused all the same
    // because its end is missing.
    QTest::newRow("cut inside its XML")
        << QByteArray("<eSearchResult><Count>1</Count><RetMax>1</Ret") << 1
        << QStringList({ "1", "", "" }) << false;
    QTest::newRow("a count without query key and web environment")
        << QByteArray("<eSearchResult><Count>1</Count></eSearchResult>") << 1
        << QStringList({ "1", "", "" }) << false;
    QTest::newRow("a count without web environment")
        << QByteArray("<eSearchResult><Count>2</Count><QueryKey>1</QueryKey></eSearchResult>")
        << 2 << QStringList({ "2", "1", "" }) << false;
}

// Reads each answer twice, first with the parser alone and then through a Query, and expects the
// same count, list and problem text from both.
void TestQuery::searchAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, count);
    QFETCH(QStringList, list);
    QFETCH(bool, usable);
    const Eutils::SearchAnswer parsed = Eutils::parseSearchAnswer(Eutils::decodeAnswer(answer));
    QCOMPARE(parsed.count, count);
    QCOMPARE(parsed.result, list);
    QCOMPARE(parsed.problem.isEmpty(), usable);

    // The same through the network: an answer that cannot be used is told.
    QueryTestServer server;
    // Even the row with no bytes goes out as a complete answer of length 0, because ok() adds a
    // head. Appending the bare bytes would leave the request unanswered and test the timeout.
    server.answers.append(QueryTestServer::ok(answer));
    QNetworkAccessManager manager;
    QString term = QStringLiteral("1%5Bpmid%5D");
    QueryTestMessages messages;
    Query query(&manager, term, nullptr, queryTestConfig(server.base()));
    query.setMessageHandler(messages.handler());
    if (!usable) {
        QCOMPARE(query.exec(), 1);
        QCOMPARE(messages.texts, QStringList { parsed.problem });
        // A refused answer yields 0 here even in the rows where the parser did read a count of 1
        // or 2, so a caller cannot go on with half an answer.
        QCOMPARE(query.result(), 0);
        return;
    }
    QCOMPARE(query.exec(), 0);
    QCOMPARE(query.result(), count);
    QCOMPARE(query.queryList(), list);
}

// The type column is the Content-Type header, which may name a charset or not. Byte numbers in the
// expected problems count from 1.
void TestQuery::answerCodes_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text"); // null: refused
    QTest::addColumn<QString>("problem");
    // "TI  - Gr" is eight bytes long, so the first byte above 127 is byte 9, the one the refusals
    // below name. The literal is broken after "\xdf" because the following "e" is a hexadecimal
    // digit and would be read into the escape.
    const QByteArray latin1 = "TI  - Gr\xf6\xdf" "e of M\xfcller cells";
    const QString read = QString::fromUtf8("TI  - Gr\xc3\xb6\xc3\x9f" "e of M\xc3\xbcller cells");
    QTest::newRow("ISO 8859-1 declared") << QByteArray("text/plain; charset=ISO-8859-1") << latin1
                                         << read << QString();
    QTest::newRow("quoted charset") << QByteArray("text/plain; charset=\"iso-8859-1\"") << latin1
                                    << read << QString();
    QTest::newRow("ISO 8859-1 sent as UTF-8") << QByteArray("text/plain; charset=UTF-8") << latin1
                                              << QString() << "byte 9 is no character";
    QTest::newRow("ISO 8859-1, no charset") << QByteArray("text/plain") << latin1 << QString()
                                            << "byte 9 is no character";
    // Without any declared type the bytes are read as UTF-8.
    QTest::newRow("UTF-8, no charset") << QByteArray() << read.toUtf8() << read << QString();
    // A lead byte that waits for its continuation at the end of the data counts as an error, not
    // as something to be left out quietly.
    QTest::newRow("UTF-8 cut at its end") << QByteArray() << QByteArray("ab\xc3") << QString()
                                          << "byte 3 is no character";
    QTest::newRow("unknown code") << QByteArray("text/plain; charset=x-none") << latin1
                                  << QString() << "not known (x-none)";
    // Codes whose decoder replaces a bad byte without counting it: every byte is checked.
    QTest::newRow("ISO 8859-1 sent as US-ASCII") << QByteArray("text/plain; charset=US-ASCII")
                                                 << latin1 << QString() << "byte 9 is no character";
    // For the codes with two-byte characters the row asks only that the code and some byte are
    // named, not which byte; the name comes back in lower case.
    QTest::newRow("ISO 8859-1 sent as EUC-JP")
        << QByteArray("text/plain; charset=EUC-JP") << latin1 << QString() << "(euc-jp): byte";
    QTest::newRow("ISO 8859-1 sent as Shift_JIS") << QByteArray("text/plain; charset=Shift_JIS")
                                                  << latin1 << QString() << "(shift_jis): byte";
    // Six ASCII bytes and two complete characters of two bytes make ten, so the lead byte left
    // alone at the end is byte 11.
    QTest::newRow("Shift_JIS ending in a lone lead byte")
        << QByteArray("text/plain; charset=Shift_JIS") << QByteArray("TI  - \x93\xfa\x96\x7b\x88")
        << QString() << "byte 11 is no character";
    QTest::newRow("Shift_JIS, whole")
        << QByteArray("text/plain; charset=Shift_JIS") << QByteArray("TI  - \x93\xfa\x96\x7b")
        << QString::fromUtf8("TI  - \xe6\x97\xa5\xe6\x9c\xac") << QString();
    // A zero byte inside a character is no part of it: dropping it must not mend the
    // character, and the byte named is counted in the answer as sent.
    QTest::newRow("UTF-8 lead byte, zero byte, continuation")
        << QByteArray("text/plain; charset=UTF-8") << QByteArray("TI  - D\xc3\0\xa9", 10)
        << QString() << "byte 8 is no character";
    // If the zero byte were dropped first, 0x93 and 0xfa would join into the valid character of
    // the row for whole Shift_JIS, and damaged text would pass as good.
    QTest::newRow("Shift_JIS lead byte, zero byte, trail byte")
        << QByteArray("text/plain; charset=Shift_JIS") << QByteArray("TI  - \x93\0\xfa", 9)
        << QString() << "(shift_jis): byte";
    // Three zero bytes and the six of "TI  - " come before the bad one, which is therefore byte
    // 10. Counting after the zero bytes were dropped would give 7.
    QTest::newRow("US-ASCII after zero bytes")
        << QByteArray("text/plain; charset=US-ASCII") << QByteArray("\0\0\0TI  - \xf6", 10)
        << QString() << "byte 10 is no character";
    // UTF-16 by its units: the mark decides for "UTF-16", zero bytes are part of the text.
    QTest::newRow("UTF-16 with a little-endian mark")
        << QByteArray("text/plain; charset=UTF-16") << QByteArray("\xff\xfeT\0I\0 \0\xfc\0", 10)
        << QString::fromUtf8("TI \xc3\xbc") << QString();
    // The same text as in the row before with the bytes of each unit swapped. The mark itself is
    // no part of the decoded text.
    QTest::newRow("UTF-16 with a big-endian mark")
        << QByteArray("text/plain; charset=utf-16") << QByteArray("\xfe\xff\0T\0I\0 \0\xfc", 10)
        << QString::fromUtf8("TI \xc3\xbc") << QString();
    // A mark of the other byte order under a declared one: the text is in the other order.
    QTest::newRow("UTF-16LE declared, a big-endian mark")
        << QByteArray("text/plain; charset=UTF-16LE") << QByteArray("\xfe\xff\0T\0I", 6)
        << QString() << "byte 1 is no character";
    // Read in the declared order, the two bytes of the mark give U+FFFE, which is no character, so
    // the refusal falls on byte 1.
    QTest::newRow("UTF-16BE declared, a little-endian mark")
        << QByteArray("text/plain; charset=UTF-16BE") << QByteArray("\xff\xfeT\0I\0", 6)
        << QString() << "byte 1 is no character";
    // A charset that names its byte order needs no mark.
    QTest::newRow("UTF-16LE without a mark") << QByteArray("text/plain; charset=UTF-16LE")
                                             << QByteArray("T\0I\0", 4) << "TI" << QString();
    // The units are 0x0054, 0xD83D and 0x0049. The second is the first half of a surrogate pair,
    // but no second half follows, so the byte named is the one where that unit starts, byte 3.
    QTest::newRow("UTF-16BE, a lone surrogate")
        << QByteArray("text/plain; charset=UTF-16BE") << QByteArray("\0T\xd8\x3d\0I", 6)
        << QString() << "byte 3 is no character";
    // Byte 3 starts a unit whose other byte is not there.
    QTest::newRow("UTF-16, odd length")
        << QByteArray("text/plain; charset=UTF-16LE") << QByteArray("T\0I", 3) << QString()
        << "byte 3 is no character";
}

// An answer is read in the code it declares; one that is not text of that code is refused
// with its byte, never turned into replacement characters.
void TestQuery::answerCodes()
{
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, problem);
    QString why;
    const QString decoded = Eutils::decodeAnswer(bytes, type, &why);
    QCOMPARE(decoded, text);
    // An empty problem column stands for an answer that must be read: then no reason may be given.
    // Otherwise the reason must hold the column's text, which leaves the rest of its wording free.
    if (problem.isEmpty())
        QVERIFY(why.isEmpty());
    else
        QVERIFY2(why.contains(problem), qPrintable(why));
}

// An answer packed to unpack to 64 MB is stopped and told at once, not after the timeout.
void TestQuery::fetchCompressionBomb()
{
    // Deflate shrinks a run of one letter by about a thousand to one, so only some 65 KB travel
    // for the 64 MB. The size of the transfer alone gives no hint of what it unpacks to.
    QByteArray packed = qCompress(QByteArray(64 * 1024 * 1024, 'a'), 9);
    packed.remove(0, 4); // qCompress's length before the zlib stream
    QueryTestServer server;
    server.answers.append("HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=UTF-8\r\n"
                          "Content-Encoding: deflate\r\nContent-Length: "
        + QByteArray::number(packed.size()) + "\r\nConnection: close\r\n\r\n" + packed);
    QNetworkAccessManager manager;
    QStringList result { "1", "7", "env" };
    QueryTestMessages messages;
    // A timeout far longer than the wait: only a message at once passes.
    DownloadDialog dialog(&manager, result, nullptr, queryTestConfig(server.base(), 600));
    dialog.setMessageHandler(messages.handler());
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.startRead();
    QVERIFY(finished.wait(120000));
    QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
    QCOMPARE(messages.texts.size(), 1);
    // Either wording passes: what counts is that there is one message and that it speaks of
    // unpacking or of the size limit.
    QVERIFY2(messages.texts.at(0).contains(QLatin1String("unpack"))
            || messages.texts.at(0).contains(QLatin1String("16 MB")),
        qPrintable(messages.texts.at(0)));
    QVERIFY(dialog.result().isEmpty());
    QVERIFY(!QApplication::overrideCursor());
}

// The whole column tells whether the body can be unpacked; if so, the result must be the same 40
// repeated records, and if not, the reason must hold the problem text.
void TestQuery::packedAnswers_data()
{
    QTest::addColumn<QByteArray>("packing");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QString>("problem");
    const QByteArray text = QByteArray("PMID- 1\nTI  - packed\n").repeated(40);
    // qCompress() writes four bytes of length before the zlib stream; they are no part of what a
    // server sends.
    const QByteArray zlib = qCompress(text, 9).mid(4);
    QTest::newRow("not packed") << QByteArray() << text << true << QString();
    QTest::newRow("identity") << QByteArray("identity") << text << true << QString();
    QTest::newRow("deflate, whole") << QByteArray("deflate") << zlib << true << QString();
    // Some servers send deflate data without the zlib wrapping. The row takes off the two header
    // bytes and the four bytes of checksum at the end, six in all. The capital "D" shows that the
    // name is compared without regard to case.
    QTest::newRow("raw deflate, whole")
        << QByteArray("Deflate") << zlib.mid(2, zlib.size() - 6) << true << QString();
    // The integer division rounds down, so at least one byte is missing even at 99 %. There the
    // cut falls in the closing checksum: all the data has arrived, yet the answer is still
    // refused.
    for (int percent : { 10, 60, 99 }) {
        QTest::addRow("deflate cut at %d %%", percent)
            << QByteArray("deflate") << zlib.left(zlib.size() * percent / 100) << false
            << "does not end: it was cut short";
    }
    // The stream itself is complete here; the four bytes left over after its end are enough to
    // refuse it.
    QTest::newRow("deflate with bytes after its end")
        << QByteArray("deflate") << zlib + "junk" << false << "it is damaged";
    QTest::newRow("gzip, not a stream") << QByteArray("gzip") << text << false << "it is damaged";
    QTest::newRow("unknown packing") << QByteArray("br") << zlib << false << "not known (br)";
    // 20 MB is over the cap of 16 MB, while the packed body is small. The stream is sound, so only
    // the limit on unpacked bytes can refuse it.
    const QByteArray bomb = qCompress(QByteArray(20 * 1024 * 1024, 'a'), 9).mid(4);
    QTest::newRow("unpacks past the cap") << QByteArray("deflate") << bomb << false << "16 MB";
}

// A packed answer is taken only when its stream ends properly, within the answers' cap.
void TestQuery::packedAnswers()
{
    QFETCH(QByteArray, packing);
    QFETCH(QByteArray, body);
    QFETCH(bool, whole);
    QFETCH(QString, problem);
    QString why;
    const QByteArray out = Eutils::unpackAnswer(body, packing, &why);
    // A refused body comes back as a null array, so the caller can tell failure from data without
    // looking at the reason.
    QCOMPARE(out.isNull(), !whole);
    if (whole) {
        QVERIFY(why.isEmpty());
        QCOMPARE(out, QByteArray("PMID- 1\nTI  - packed\n").repeated(40));
    } else {
        QVERIFY2(why.contains(problem), qPrintable(why));
    }
}

void TestQuery::searchErrors()
{
    // Listening and closing again gives a port number on which nothing listens any more, so the
    // connection is refused at once. That is network error 1 in the message below.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();

    QNetworkAccessManager manager;
    QString term = QStringLiteral("1%5Bpmid%5D");
    QueryTestMessages messages;
    Query query(&manager, term, nullptr, queryTestConfig(base));
    query.setMessageHandler(messages.handler());
    QCOMPARE(query.exec(), 1);
    QCOMPARE(
        messages.texts, QStringList("Internet connection error [QNetworkReply::NetworkError 1]"));
    // After a network error the list is empty altogether, unlike the list of a read answer, which
    // has three entries even when some are blank.
    QVERIFY(query.queryList().isEmpty());
    QVERIFY(!QApplication::overrideCursor());

    // The unknown network error has a text of its own that points to the proxy settings; the other
    // one tried here gets the general text with its number.
    QCOMPARE(Eutils::errorText(QNetworkReply::UnknownNetworkError),
        QStringLiteral("It is most likely that proxy has not been properly set.\nPlease enter "
                       "current proxy and port number."));
    QCOMPARE(Eutils::errorText(QNetworkReply::HostNotFoundError),
        QStringLiteral("Internet connection error [QNetworkReply::NetworkError 3]"));

    // A server error page is no answer.
    QueryTestServer server;
    // The error page holds a well-formed Count on purpose: the status 500 must end the search
    // before its body can be read as an answer.
    server.answers.append("HTTP/1.1 500 Oops\r\nContent-Length: 17\r\nConnection: close\r\n\r\n"
                          "<Count>5</Count>x");
    Query failed(&manager, term, nullptr, queryTestConfig(server.base()));
    QueryTestMessages second;
    failed.setMessageHandler(second.handler());
    QCOMPARE(failed.exec(), 1);
    QCOMPARE(second.texts.size(), 1);
    QVERIFY(second.texts.at(0).startsWith("Internet connection error"));
}

// With a timeout of one second the silent server must lead to exactly one message. The limit of 20
// seconds on the clock is wide so that a slow machine does not fail the test.
void TestQuery::searchTimeout()
{
    QueryTestServer server; // takes the request and never answers
    QNetworkAccessManager manager;
    QString term = QStringLiteral("1%5Bpmid%5D");
    QueryTestMessages messages;
    Query query(&manager, term, nullptr, queryTestConfig(server.base(), 1));
    query.setMessageHandler(messages.handler());
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(query.exec(QEventLoop::ExcludeUserInputEvents), 1);
    QVERIFY(clock.elapsed() < 20000);
    QCOMPARE(messages.texts, QStringList("The server did not answer within 1 seconds."));
    QVERIFY(!QApplication::overrideCursor());
    // One head only: a search that timed out is not sent again.
    QCOMPARE(server.heads.size(), 1);
}

// The rule behind the rows: https may go to any host, plain http only to this machine, and no
// other scheme is accepted.
void TestQuery::refusedAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << "https://eutils.test/x" << true;
    QTest::newRow("http loopback") << "http://127.0.0.1:1/x" << true;
    // Host names do not depend on case, so the mixed spelling must count as this machine.
    QTest::newRow("http localhost") << "http://LocalHost:1/x" << true;
    QTest::newRow("http elsewhere") << "http://eutils.ncbi.nlm.nih.gov/x" << false;
    // The host name only begins like the loopback address; comparing the start of the text instead
    // of the whole host would let it through.
    QTest::newRow("http lookalike") << "http://127.0.0.1.example.org/x" << false;
    // Being on this machine does not help when the scheme is neither http nor https.
    QTest::newRow("ftp") << "ftp://127.0.0.1/x" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("no scheme") << "eutils.test/x" << false;
    QTest::newRow("empty") << "" << false;
}

// Checks the address rule alone first, then that a search and a download both apply it before
// sending and tell the very reason checkedAddress() gave.
void TestQuery::refusedAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, allowed);
    QString why;
    QCOMPARE(EutilsConfig::checkedAddress(address, &why).isValid(), allowed);
    QCOMPARE(why.isEmpty(), allowed);
    if (allowed)
        return;
    QVERIFY(why.contains(address));

    // Neither request is sent to a refused address.
    QNetworkAccessManager manager;
    QString term = QStringLiteral("1%5Bpmid%5D");
    EutilsConfig config = EutilsConfig::defaults();
    // Both addresses are set to the refused one, because the search and the download each read
    // their own.
    config.searchAddress = address;
    config.fetchAddress = address;
    QueryTestMessages messages;
    Query query(&manager, term, nullptr, config);
    query.setMessageHandler(messages.handler());
    QCOMPARE(query.exec(), 1);
    QCOMPARE(messages.texts, QStringList(why));
    QStringList result { "1", "1", "abc" };
    DownloadDialog dialog(&manager, result, nullptr, config);
    dialog.setMessageHandler(messages.handler());
    dialog.startRead();
    // No event loop runs after startRead(), so these checks also show that the refusal happens
    // inside the call itself.
    QCOMPARE(dialog.result(), QString());
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Rejected));
    // The list is shared by both objects: the first entry came from the search, the second from
    // the dialog.
    QCOMPARE(messages.texts, QStringList({ why, why }));
    QVERIFY(!QApplication::overrideCursor());
}

void TestQuery::fetchFailsMidway()
{
    QueryTestServer server;
    // Announces 200000 bytes, sends 60000 and closes. The dialog has part of the text in hand when
    // the error comes and must hand out none of it.
    server.answers.append(
        "CLOSE:HTTP/1.1 200 OK\r\nContent-Length: 200000\r\n\r\n" + QByteArray(60000, 'a'));
    QNetworkAccessManager manager;
    QStringList result { "1", "1", "abc" };
    QueryTestMessages messages;
    DownloadDialog dialog(&manager, result, nullptr, queryTestConfig(server.base()));
    dialog.setMessageHandler(messages.handler());
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.startRead();
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
    QCOMPARE(dialog.result(), QString());
    QCOMPARE(messages.texts.size(), 1);
    // The number of the error is left open, since the test is about the break being told and not
    // about how the network library classes it.
    QVERIFY(
        messages.texts.at(0).startsWith("Internet connection error [QNetworkReply::NetworkError "));
    QVERIFY(!QApplication::overrideCursor());

    // A search answer cut short is no answer either, though its first tags arrived.
    server.answers.append("CLOSE:HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n"
                          "<eSearchResult><Count>2</Count><QueryKey>1</QueryKey>");
    QString term = QStringLiteral("1%5Bpmid%5D");
    Query query(&manager, term, nullptr, queryTestConfig(server.base()));
    query.setMessageHandler(messages.handler());
    QCOMPARE(query.exec(), 1);
    // The message list still holds the one from the download above, so 2 means one more for the
    // search.
    QCOMPARE(messages.texts.size(), 2);
    QCOMPARE(query.result(), 0);
    QVERIFY(!QApplication::overrideCursor());
}

void TestQuery::drippingServerTimesOut_data()
{
    QTest::addColumn<bool>("fetch");
    QTest::newRow("search") << false;
    QTest::newRow("fetch") << true;
}

// Bytes keep coming here, unlike in the test with the silent server, so only a limit on the total
// time can end the transfer. With a timeout of 2 seconds the test allows 7, well before the server
// closes by itself.
void TestQuery::drippingServerTimesOut()
{
    QFETCH(bool, fetch);
    DrippingServer server;
    QNetworkAccessManager manager;
    QueryTestMessages messages;
    const int timeout = 2;
    QElapsedTimer clock;
    clock.start();
    if (fetch) {
        QStringList result { "1", "1", "abc" };
        DownloadDialog dialog(&manager, result, nullptr, queryTestConfig(server.base(), timeout));
        dialog.setMessageHandler(messages.handler());
        dialog.startRead();
        // startRead() does not block, so this macro runs the event loop until a message is there.
        QTRY_VERIFY_WITH_TIMEOUT(!messages.texts.isEmpty(), 30000);
        QCOMPARE(dialog.QDialog::result(), int(QDialog::Rejected));
        QCOMPARE(dialog.result(), QString());
    } else {
        QString term = QStringLiteral("1%5Bpmid%5D");
        Query query(&manager, term, nullptr, queryTestConfig(server.base(), timeout));
        query.setMessageHandler(messages.handler());
        QCOMPARE(query.exec(QEventLoop::ExcludeUserInputEvents), 1);
    }
    // The timeout bounds the whole transfer, with a margin for a slow machine.
    QVERIFY2(clock.elapsed() < (timeout + 5) * 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(messages.texts, QStringList("The server did not answer within 2 seconds."));
    QVERIFY(!QApplication::overrideCursor());
    // A second entry would mean that the request had been sent again after the timeout.
    QCOMPARE(server.sockets.size(), 1);
}

void TestQuery::searchCancel()
{
    QueryTestServer server; // never answers
    QNetworkAccessManager manager;
    QString term = QStringLiteral("1%5Bpmid%5D");
    QueryTestMessages messages;
    Query query(&manager, term, nullptr, queryTestConfig(server.base()));
    query.setMessageHandler(messages.handler());
    // Cancel in the progress dialog once the server has the request.
    QTimer press;
    // exec() blocks the test, so the click has to come from a timer running in its event loop. It
    // waits for both the request at the server and the progress dialog: an earlier click would not
    // test the cancelling of a running request.
    connect(&press, &QTimer::timeout, this, [&] {
        if (server.heads.size() == 1 && query.progressDialog()) {
            // Stopped before the click so that the timer cannot press a second time while the
            // search winds down.
            press.stop();
            QVERIFY(QApplication::overrideCursor());
            const auto buttons = query.progressDialog()->findChildren<QPushButton*>();
            QCOMPARE(buttons.size(), 1);
            buttons.at(0)->click();
        }
    });
    press.start(10);
    // Cancelling returns 1 like an error; what sets it apart is that no message is told, as the
    // user knows already.
    QCOMPARE(query.exec(), 1);
    QVERIFY(messages.texts.isEmpty());
    QVERIFY(!QApplication::overrideCursor());
    // The progress dialog still exists after exec() and is only hidden.
    QVERIFY(!query.progressDialog()->isVisible());
    // The request is dropped: the server sees its connection closed.
    QTRY_COMPARE(server.sockets.at(0)->state(), QAbstractSocket::UnconnectedState);
}

void TestQuery::fetchCancel()
{
    QueryTestServer server; // never answers
    QNetworkAccessManager manager;
    QStringList result { "1", "1", "abc" };
    QueryTestMessages messages;
    DownloadDialog dialog(&manager, result, nullptr, queryTestConfig(server.base()));
    dialog.setMessageHandler(messages.handler());
    dialog.startRead();
    // Lets the request reach the server before Cancel is pressed; until then there is no transfer
    // to break off.
    QTRY_COMPARE(server.heads.size(), 1);
    QVERIFY(QApplication::overrideCursor());
    dialog.findChild<QPushButton*>("cancelButton")->click();
    // Checked directly after the click with no event loop between, so the dialog must have closed
    // and put the cursor back within the click itself.
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Rejected));
    QCOMPARE(dialog.result(), QString());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(messages.texts.isEmpty());
    // The request is dropped: the server sees its connection closed.
    QTRY_COMPARE(server.sockets.at(0)->state(), QAbstractSocket::UnconnectedState);

    // Without a download under way Cancel only closes.
    DownloadDialog idle(&manager, result, nullptr, queryTestConfig(server.base()));
    idle.findChild<QPushButton*>("cancelButton")->click();
    QCOMPARE(idle.QDialog::result(), int(QDialog::Rejected));
    QVERIFY(!QApplication::overrideCursor());
}

// The body is two reads longer than the largest answer allowed and is really sent, so the download
// must stop both for a length announced as too large and for one that turns out so. The text read
// up to then is thrown away.
void TestQuery::fetchTooLarge()
{
    QueryTestServer server;
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: "
        + QByteArray::number(Eutils::MaxAnswerBytes + 2 * Eutils::ChunkBytes) + "\r\n\r\n";
    server.answers.append(head + QByteArray(Eutils::MaxAnswerBytes + 2 * Eutils::ChunkBytes, 'b'));
    QNetworkAccessManager manager;
    QStringList result { "1", "1", "abc" };
    QueryTestMessages messages;
    DownloadDialog dialog(&manager, result, nullptr, queryTestConfig(server.base()));
    dialog.setMessageHandler(messages.handler());
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.startRead();
    QVERIFY(finished.wait(20000));
    QCOMPARE(dialog.result(), QString());
    QCOMPARE(messages.texts, QStringList(Eutils::tooLargeText()));
    QVERIFY(!QApplication::overrideCursor());
}

void TestQuery::proxyAuthentication()
{
    // A proxy that wants credentials: the first CONNECT gets 407, the second must carry
    // the user's Basic credentials; then it refuses, which is reported as a network error.
    QueryTestServer proxy;
    // Without "CLOSE:" the connection stays open, so the client may send its second CONNECT on the
    // same one.
    proxy.answers.append("HTTP/1.1 407 Proxy Authentication Required\r\n"
                         "Proxy-Authenticate: Basic realm=\"test\"\r\nContent-Length: 0\r\n\r\n");
    proxy.answers.append("CLOSE:HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"),
        proxy.server.serverPort(), QStringLiteral("ann"), QStringLiteral("secret")));
    // An https address makes the client ask the proxy for a tunnel with CONNECT and leave the host
    // name to it, so the made-up host is never looked up.
    EutilsConfig config = queryTestConfig(QStringLiteral("https://eutils.test"));
    QString term = QStringLiteral("1%5Bpmid%5D");
    QueryTestMessages messages;
    Query query(&manager, term, nullptr, config);
    query.setMessageHandler(messages.handler());
    QCOMPARE(query.exec(), 1);
    QCOMPARE(messages.texts.size(), 1);
    // At least two, because how often the client tries is its own affair. The last head is the one
    // that must carry the credentials.
    QVERIFY(proxy.heads.size() >= 2);
    QVERIFY(proxy.heads.at(0).startsWith("CONNECT eutils.test:443 HTTP/1.1"));
    const QByteArray last = proxy.heads.last();
    QVERIFY(last.startsWith("CONNECT eutils.test:443 HTTP/1.1"));
    // Basic credentials are the user name and password joined by a colon and written in base64.
    QVERIFY2(last.contains("Proxy-Authorization: Basic " + QByteArray("ann:secret").toBase64()),
        last.constData());
    QVERIFY(!QApplication::overrideCursor());
}

// Two terms are built from one record: update is the narrower set of fields, and show adds the
// year as "[dp]". Only the term by record number is the same for both.
void TestQuery::terms_data()
{
    QTest::addColumn<bool>("useUID");
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("journal");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QByteArray>("update");
    QTest::addColumn<QByteArray>("show");
    // With a record number that may be used, journal, volume and page are left out altogether.
    QTest::newRow("uid") << true << "12345678"
                         << "J Biol Chem"
                         << "1234-40" << QByteArray("12345678[pmid]")
                         << QByteArray("12345678[pmid]");
    // The number is there but useUID is false, so the term is built from the other fields. Of the
    // page range "1234-40" only the first page is kept.
    QTest::newRow("uid unused") << false << "12345678"
                                << "J Biol Chem"
                                << "1234-40"
                                << QByteArray("\"J+Biol+Chem\"[ta]+AND+284[vi]+AND+1234[pg]")
                                << QByteArray(
                                       "\"J+Biol+Chem\"[ta]+AND+284[vi]+AND+1234[pg]+AND+2009[dp]");
    // useUID is true but there is no number, so the term falls back to the other fields. The
    // journal name also loses its outer blanks, and the double blank inside becomes one "+".
    QTest::newRow("empty uid") << true << ""
                               << "  J  Biol Chem "
                               << "1234-40"
                               << QByteArray("\"J+Biol+Chem\"[ta]+AND+284[vi]+AND+1234[pg]")
                               << QByteArray(
                                      "\"J+Biol+Chem\"[ta]+AND+284[vi]+AND+1234[pg]+AND+2009[dp]");
    QTest::newRow("no hyphen") << false << ""
                               << "J"
                               << "e123" << QByteArray("\"J\"[ta]+AND+284[vi]+AND+e123[pg]")
                               << QByteArray("\"J\"[ta]+AND+284[vi]+AND+e123[pg]+AND+2009[dp]");
    QTest::newRow("empty page") << false << ""
                                << "J"
                                << "" << QByteArray("\"J\"[ta]+AND+284[vi]+AND+[pg]")
                                << QByteArray("\"J\"[ta]+AND+284[vi]+AND+[pg]+AND+2009[dp]");
    // Nothing stands before the hyphen, so the page is empty, just as in the row without a page.
    QTest::newRow("leading hyphen") << false << ""
                                    << "J"
                                    << "-5" << QByteArray("\"J\"[ta]+AND+284[vi]+AND+[pg]")
                                    << QByteArray("\"J\"[ta]+AND+284[vi]+AND+[pg]+AND+2009[dp]");
}

void TestQuery::terms()
{
    QFETCH(bool, useUID);
    QFETCH(QString, uid);
    QFETCH(QString, journal);
    QFETCH(QString, page);
    QFETCH(QByteArray, update);
    QFETCH(QByteArray, show);
    tagDataItems record;
    // The rows' expected terms show what each index feeds: 4 the year, 12 the record number, 18
    // the journal, 19 the volume and 21 the page.
    record.item[4] = QStringLiteral("2009");
    record.item[12] = uid;
    record.item[18] = journal;
    record.item[19] = QStringLiteral("284");
    record.item[21] = page;
    // Decoded before comparing so that the rows stay readable. fromPercentEncoding() leaves "+" as
    // it is, so the joining signs are still checked.
    QCOMPARE(QByteArray::fromPercentEncoding(Eutils::updateTerm(record, useUID)), update);
    QCOMPARE(QByteArray::fromPercentEncoding(Eutils::showTerm(record, useUID)), show);

    // Characters of the record never end the value: "&", "#", "=" and "+" are encoded,
    // only the joining "+" stay.
    record.item[18] = QStringLiteral("A&B #C=D+E");
    // Looked at in its encoded form this time, since decoding would hide whether a character was
    // encoded. The blank becomes "+", while the "+" of the name itself becomes "%2B", so the two
    // remain distinct.
    const QByteArray term = Eutils::showTerm(record, false);
    QVERIFY(term.startsWith("%22A%26B+%23C%3DD%2BE%22%5Bta%5D+AND+"));
    for (char c : QByteArray("&#= \""))
        QVERIFY(!term.contains(c));
}

void TestQuery::configuration()
{
    // The folder does not exist: loading must give the defaults and, as checked further down, must
    // not create it.
    const EutilsConfig defaults = EutilsConfig::load(QDir::homePath() + "/none");
    QCOMPARE(defaults.searchAddress,
        QStringLiteral("https://eutils.ncbi.nlm.nih.gov/entrez/eutils/esearch.fcgi"));
    QCOMPARE(defaults.fetchAddress,
        QStringLiteral("https://eutils.ncbi.nlm.nih.gov/entrez/eutils/efetch.fcgi"));
    QVERIFY(defaults.showAddress.startsWith("https://"));
    QCOMPARE(defaults.email, QString());
    QCOMPARE(defaults.timeoutSeconds, 30);
    QVERIFY(!QFileInfo::exists(QDir::homePath() + "/none"));

    QTemporaryDir folder;
    {
        // The inner block matters: QSettings writes its file at the latest when it is destroyed,
        // so the file is complete before load() reads it.
        QSettings ini(folder.path() + "/vorn.ini", QSettings::IniFormat);
        ini.setValue("pubmed/searchAddress", "http://127.0.0.1:9/s");
        ini.setValue("pubmed/email", "me@example.org");
        // A timeout of 0 is not taken over; the default of 30 seconds applies instead.
        ini.setValue("pubmed/timeout", "0");
    }
    const EutilsConfig stored = EutilsConfig::load(folder.path());
    QCOMPARE(stored.searchAddress, QStringLiteral("http://127.0.0.1:9/s"));
    // A key missing from the file keeps its default, even if its neighbours are set.
    QCOMPARE(stored.fetchAddress, defaults.fetchAddress);
    QCOMPARE(stored.email, QStringLiteral("me@example.org"));
    QCOMPARE(stored.timeoutSeconds, 30);
}

void TestQuery::redirects_data()
{
    QTest::addColumn<bool>("fetch");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("followed");
    QTest::newRow("search to plain http elsewhere") << false << "http://eutils.test/x" << false;
    QTest::newRow("fetch to plain http elsewhere") << true << "http://eutils.test/x" << false;
    // Even https, which would pass the address check by itself, is refused here: a redirect may
    // not lead to another host.
    QTest::newRow("search to https elsewhere") << false << "https://eutils.test/x" << false;
    // A Location without a host is resolved against the address asked, so it stays on the same
    // server and may be followed.
    QTest::newRow("search on this machine") << false << "/moved" << true;
    QTest::newRow("fetch on this machine") << true << "/moved" << true;
}

void TestQuery::redirects()
{
    QFETCH(bool, fetch);
    QFETCH(QString, target);
    QFETCH(bool, followed);
    // The server is the proxy too, so that it sees a request for another host without
    // any name being looked up.
    QueryTestServer server;
    // Each request on a connection of its own: a redirect followed on a kept-alive
    // connection through the proxy sometimes waits for its answer until the timeout.
    server.answers.append("CLOSE:HTTP/1.1 302 Found\r\nLocation: " + target.toLatin1()
        + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    // Queued in the refused rows too. If a redirect were followed wrongly, this usable answer
    // would be fetched and the checks below would notice it.
    server.answers.append(QueryTestServer::ok(fetch
            ? QByteArray("PMID- 9\nTI  - moved\n")
            : QByteArray("<eSearchResult><Count>2</Count><QueryKey>1</QueryKey>"
                         "<WebEnv>E</WebEnv></eSearchResult>")));
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy(
        QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), server.server.serverPort()));
    QueryTestMessages messages;
    if (fetch) {
        QStringList result { "1", "1", "abc" };
        DownloadDialog dialog(&manager, result, nullptr, queryTestConfig(server.base()));
        dialog.setMessageHandler(messages.handler());
        dialog.startRead();
        // Ends on either outcome, text or message, so that a wrong one fails the next comparison
        // and does not run into the wait's limit.
        QTRY_VERIFY(!dialog.result().isEmpty() || !messages.texts.isEmpty());
        QCOMPARE(
            dialog.result(), followed ? QStringLiteral("PMID- 9\nTI  - moved\n\n") : QString());
    } else {
        QString term = QStringLiteral("1%5Bpmid%5D");
        Query query(&manager, term, nullptr, queryTestConfig(server.base()));
        query.setMessageHandler(messages.handler());
        QCOMPARE(query.exec(QEventLoop::ExcludeUserInputEvents), followed ? 0 : 1);
        QCOMPARE(query.result(), followed ? 2 : 0);
    }
    QVERIFY(!QApplication::overrideCursor());
    // The decisive check: one head means that nothing at all was sent on to the other address, two
    // that the redirect was followed exactly once.
    QCOMPARE(server.heads.size(), followed ? 2 : 1);
    if (followed) {
        QVERIFY(messages.texts.isEmpty());
        // A request through a proxy names the full address and not only the path, hence the base
        // address in front of "/moved".
        QVERIFY(server.heads.at(1).startsWith("GET " + server.base().toLatin1() + "/moved "));
    } else {
        QCOMPARE(messages.texts.size(), 1);
        QCOMPARE(messages.texts.at(0),
            QStringLiteral("The server sent the request on to another address; only its own "
                           "address is used."));
    }
}

VORN_TEST_MAIN(TestQuery)
#include "tst_query.moc"
