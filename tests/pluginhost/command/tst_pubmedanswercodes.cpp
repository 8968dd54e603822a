#include "addin.h"
#include "addinupdatedialog.h"
#include "bundlepaths.h"
#include "datamodel.h"
#include "dialogrunner.h"
#include "mainwindow.h"
#include "messages.h"
#include "recordview.h"
#include "recordviewform.h"
#include "settings.h"
#include "testsupport.h"
#include "today.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

namespace
{
// A web server on 127.0.0.1 that answers each request with the next scripted answer and
// Content-Type, and keeps the request lines.
class AnswerCodesServer : public QObject
{
public:
    AnswerCodesServer()
    {
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    buffer[socket] += socket->readAll();
                    const qsizetype end = buffer[socket].indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    lines.append(buffer[socket].left(buffer[socket].indexOf("\r\n")));
                    buffer[socket].clear();
                    const QByteArray body = answers.isEmpty() ? QByteArray() : answers.takeFirst();
                    const QByteArray type = types.isEmpty() ? QByteArray() : types.takeFirst();
                    socket->write("HTTP/1.1 200 OK\r\n"
                        + (type.isEmpty() ? QByteArray() : "Content-Type: " + type + "\r\n")
                        + "Content-Length: " + QByteArray::number(body.size())
                        + "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()); }

    QTcpServer server;
    QHash<QTcpSocket*, QByteArray> buffer;
    QList<QByteArray> lines;
    QList<QByteArray> answers;
    QList<QByteArray> types;
};

// The text in UTF-32 or UTF-16, little- or big-endian, with or without a byte-order mark.
QByteArray answerCodesWide(const QByteArray& utf8, int width, bool bigEndian, bool mark)
{
    QByteArray out;
    const auto put = [&out, width, bigEndian](char32_t u) {
        for (int k = 0; k < width; ++k) {
            const int shift = bigEndian ? 8 * (width - 1 - k) : 8 * k;
            out += char((u >> shift) & 0xFF);
        }
    };
    if (mark)
        put(0xFEFF);
    const QString text = QString::fromUtf8(utf8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (width == 4 && text.at(i).isHighSurrogate() && i + 1 < text.size()) {
            put(QChar::surrogateToUcs4(text.at(i), text.at(i + 1)));
            ++i;
        } else {
            put(text.at(i).unicode());
        }
    }
    return out;
}

void answerCodesPressStart()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->inherits("DownloadDialog")) {
        modal->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        return;
    }
    QTimer::singleShot(20, answerCodesPressStart);
}

const QByteArray answerCodesFound = "<eSearchResult><Count>1</Count><QueryKey>7</QueryKey>"
                                    "<WebEnv>env1</WebEnv></eSearchResult>";
const QByteArray answerCodesMedline
    = "PMID- 12345678\nTI  - Gr\xC3\xB6\xC3\x9F"
      "e of M\xC3\xBCller cells "
      "\xF0\x9F\x94\xAC\nAU  - M\xC3\xBCller H\nTA  - J Biol Chem\nVI  - 284\n"
      "PG  - 1234-40\nDP  - 2009 Jan\n";
const QString answerCodesTitle = QString::fromUtf8("Gr\xC3\xB6\xC3\x9F"
                                                   "e of M\xC3\xBCller cells "
                                                   "\xF0\x9F\x94\xAC");
} // namespace

// The update add-in reads an answer only in a code it is in: where the label and the bytes
// disagree, it reads by what the bytes surely are (a byte-order mark, UTF-8 read whole) and
// says so, or changes nothing and says why. A big answer keeps the window alive.
class TestPubMedAnswerCodes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void answersReadInTheirCode_data();
    void answersReadInTheirCode();
    void bigAnswerShowsProgressAndCancels_data();
    void bigAnswerShowsProgressAndCancels();
    void bigSearchAnswerCancels();

private:
    void writeConfig(const QString& base);
    std::unique_ptr<MainWindow> openWindow();

    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<QTemporaryDir> bundle;
    QList<Messages::Request> asked;
};

void TestPubMedAnswerCodes::initTestCase()
{
    Today::set(QDate(2026, 1, 2));
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        return QMessageBox::Ok;
    });
    DialogRunner::setRunner([](QDialog& dialog) {
        if (auto* update = qobject_cast<AddinUpdateDialog*>(&dialog)) {
            update->useUIDButton->setChecked(true);
            update->okButton->click();
        }
        return dialog.result();
    });
}

void TestPubMedAnswerCodes::init()
{
    folder = std::make_unique<QTemporaryDir>();
    Settings::setInitialDir(folder->filePath(QStringLiteral(".vorn")), folder->path());
    asked.clear();
    const QString real = BundlePaths::pluginsFolder();
    bundle = std::make_unique<QTemporaryDir>();
    const QString plugins = bundle->filePath(QStringLiteral("PlugIns"));
    QDir().mkpath(plugins + QStringLiteral("/addin/images"));
    QDir().mkpath(plugins + QStringLiteral("/import"));
    QDir().mkpath(bundle->filePath(QStringLiteral("bin")));
    for (const char* name : { "pubmedupdate", "pubmedshow", "pubmedimport" }) {
        const QString lib = QStringLiteral("/addin/lib") + name + ".so";
        const QString icon = QStringLiteral("/addin/images/") + name + ".png";
        QVERIFY(QFile::copy(real + lib, plugins + lib));
        QVERIFY(QFile::copy(real + icon, plugins + icon));
    }
    QVERIFY(QFile::copy(real + QStringLiteral("/import/libpubmed.so"),
        plugins + QStringLiteral("/import/libpubmed.so")));
    BundlePaths::setExecutableFolder(bundle->filePath(QStringLiteral("bin")));
    Addin::clear();
}

void TestPubMedAnswerCodes::cleanup()
{
    Addin::clear();
    BundlePaths::setExecutableFolder(QString());
    QFile::remove(QDir::homePath() + QStringLiteral("/.vorn/vorn.ini"));
}

void TestPubMedAnswerCodes::writeConfig(const QString& base)
{
    QDir().mkpath(QDir::homePath() + QStringLiteral("/.vorn"));
    QSettings ini(QDir::homePath() + QStringLiteral("/.vorn/vorn.ini"), QSettings::IniFormat);
    ini.setValue("pubmed/searchAddress", base + "/entrez/eutils/esearch.fcgi");
    ini.setValue("pubmed/fetchAddress", base + "/entrez/eutils/efetch.fcgi");
    ini.setValue("pubmed/timeout", 30);
}

std::unique_ptr<MainWindow> TestPubMedAnswerCodes::openWindow()
{
    {
        Addin registration(nullptr);
    }
    DataModel model;
    QString path = model.setDatabaseFileNames(folder->filePath(QStringLiteral("refs.ref")));
    if (model.createDatabase(QVector<bool>(6, true), QStringLiteral("test")) != 0)
        return nullptr;
    model.closeDatabase();
    auto window = std::make_unique<MainWindow>(0, false, true);
    if (window->openDataFiles(path, true, 0) != 0)
        return nullptr;
    window->show();
    window->newRecord();
    RecordView* editor = window->recordEditor();
    if (!editor)
        return nullptr;
    QTest::keyClicks(editor->titleEdit, QStringLiteral("Old title"));
    QTest::keyClicks(editor->sourceEdit, QStringLiteral("J Biol Chem 284:1234-40"));
    QTest::keyClicks(editor->yearEdit, QStringLiteral("2009"));
    QTest::keyClicks(editor->uidEdit, QStringLiteral("12345678"));
    return window;
}

void TestPubMedAnswerCodes::answersReadInTheirCode_data()
{
    QTest::addColumn<QByteArray>("searchType");
    QTest::addColumn<QByteArray>("search");
    QTest::addColumn<QByteArray>("fetchType");
    QTest::addColumn<QByteArray>("fetch");
    QTest::addColumn<QString>("title"); // the editor's title after the update
    QTest::addColumn<QString>("message"); // a part of the one message; empty: none
    const QByteArray none;
    const QByteArray plain = "text/plain";
    // UTF-8 under a label of another code: read as UTF-8, and said.
    for (const char* label : { "Shift_JIS", "ISO-8859-1", "windows-1252", "EUC-JP" }) {
        QTest::addRow("UTF-8 labelled %s", label)
            << none << answerCodesFound << plain + "; charset=" + label << answerCodesMedline
            << answerCodesTitle
            << QStringLiteral("names the character code %1, but every byte of it reads as "
                              "UTF-8")
                   .arg(QString::fromLatin1(label).toLower());
    }
    // UTF-32 by its units, no zero byte dropped.
    QTest::newRow("UTF-32 with a mark")
        << none << answerCodesFound << plain + "; charset=UTF-32"
        << answerCodesWide(answerCodesMedline, 4, false, true) << answerCodesTitle << QString();
    QTest::newRow("UTF-32 without a mark, big-endian")
        << none << answerCodesFound << plain + "; charset=UTF-32"
        << answerCodesWide(answerCodesMedline, 4, true, false) << answerCodesTitle << QString();
    QTest::newRow("UTF-32 without a mark, little-endian")
        << none << answerCodesFound << plain + "; charset=UTF-32"
        << answerCodesWide(answerCodesMedline, 4, false, false) << answerCodesTitle << QString();
    QTest::newRow("UTF-32LE without a mark")
        << none << answerCodesFound << plain + "; charset=UTF-32LE"
        << answerCodesWide(answerCodesMedline, 4, false, false) << answerCodesTitle << QString();
    QTest::newRow("UTF-32 search answer with a mark")
        << QByteArray("text/xml; charset=UTF-32")
        << answerCodesWide(answerCodesFound, 4, true, true) << none << answerCodesMedline
        << answerCodesTitle << QString();
    // A mark under another label is sure: read by it, and said.
    QTest::newRow("UTF-32 with a mark, labelled UTF-8")
        << none << answerCodesFound << plain + "; charset=UTF-8"
        << answerCodesWide(answerCodesMedline, 4, false, true) << answerCodesTitle
        << "begins with a byte-order mark of UTF-32 (little-endian): it was read as UTF-32";
    QTest::newRow("UTF-16 with a mark, labelled ISO-8859-1")
        << none << answerCodesFound << plain + "; charset=ISO-8859-1"
        << answerCodesWide(answerCodesMedline, 2, true, true) << answerCodesTitle
        << "begins with a byte-order mark of UTF-16 (big-endian)";
    QTest::newRow("UTF-32 with a mark, no label")
        << none << answerCodesFound << none << answerCodesWide(answerCodesMedline, 4, true, true)
        << answerCodesTitle << QString();
    // Bytes that only seem to be in another code: nothing changed, and why.
    QTest::newRow("UTF-32 without a mark, no label")
        << none << answerCodesFound << none << answerCodesWide(answerCodesMedline, 4, false, false)
        << "Old title"
        << "seem to be UTF-32 without a byte-order mark";
    QTest::newRow("UTF-32 without a mark, labelled UTF-8")
        << none << answerCodesFound << plain + "; charset=UTF-8"
        << answerCodesWide(answerCodesMedline, 4, true, false) << "Old title"
        << "seem to be UTF-32 without a byte-order mark";
    QTest::newRow("UTF-32 without a mark, search answer labelled UTF-8")
        << QByteArray("text/xml; charset=UTF-8")
        << answerCodesWide(answerCodesFound, 4, false, false) << none << QByteArray() << "Old title"
        << "seem to be UTF-32 without a byte-order mark";
    QByteArray broken = answerCodesMedline;
    broken.insert(broken.indexOf("\nAU"), " na\xEFve r\xF4le");
    QTest::newRow("UTF-8 with two ISO 8859-1 bytes, labelled ISO-8859-1")
        << none << answerCodesFound << plain + "; charset=ISO-8859-1" << broken << "Old title"
        << "most of its accented letters are UTF-8";
}

void TestPubMedAnswerCodes::answersReadInTheirCode()
{
    QFETCH(QByteArray, searchType);
    QFETCH(QByteArray, search);
    QFETCH(QByteArray, fetchType);
    QFETCH(QByteArray, fetch);
    QFETCH(QString, title);
    QFETCH(QString, message);
    AnswerCodesServer server;
    server.answers << search << fetch;
    server.types << searchType << fetchType;
    writeConfig(server.base());
    auto window = openWindow();
    QVERIFY(window);
    const bool fetched = !fetch.isEmpty();
    if (fetched)
        QTimer::singleShot(0, answerCodesPressStart);
    QStringList said;
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&said] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            said << box->text();
            box->done(QMessageBox::Ok);
        }
    });
    closer.start(20);
    window->addinUpdate();
    closer.stop();
    for (const Messages::Request& request : std::as_const(asked))
        said << request.text;
    RecordView* editor = window->recordEditor();
    QVERIFY2(editor->titleEdit->toSimpleHtml() == title,
        qPrintable(
            editor->titleEdit->toSimpleHtml() + QLatin1Char('|') + said.join(QLatin1Char('|'))));
    if (message.isEmpty()) {
        QVERIFY2(said.isEmpty(), said.isEmpty() ? "" : qPrintable(said.at(0)));
    } else {
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.at(0).contains(message), qPrintable(said.at(0)));
    }
    for (const QString& text : std::as_const(said))
        QVERIFY(!text.contains(QChar(QChar::ReplacementCharacter)));
    if (title != QLatin1String("Old title"))
        QVERIFY(editor->authorEdit->toSimpleHtml().contains(QString::fromUtf8("M\xC3\xBCller")));
    QCOMPARE(server.lines.size(), fetched ? 2 : 1);
    QVERIFY(!QApplication::overrideCursor());
}

void TestPubMedAnswerCodes::bigAnswerShowsProgressAndCancels_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<bool>("cancel");
    for (bool cancel : { false, true }) {
        const char* how = cancel ? "cancelled" : "read";
        QTest::addRow("UTF-8, %s", how) << QByteArray("text/plain; charset=UTF-8") << cancel;
        QTest::addRow("UTF-8 labelled Shift_JIS, %s", how)
            << QByteArray("text/plain; charset=Shift_JIS") << cancel;
        QTest::addRow("UTF-16, %s", how) << QByteArray("text/plain; charset=UTF-16") << cancel;
    }
}

// An answer of several megabytes is unpacked and decoded with the window alive: the
// download dialog shows how far the reading is, and Cancel stops it, the editor as it was.
void TestPubMedAnswerCodes::bigAnswerShowsProgressAndCancels()
{
    QFETCH(QByteArray, type);
    QFETCH(bool, cancel);
    QByteArray big = answerCodesMedline;
    while (big.size() < 6 * 1024 * 1024)
        big += "AB  - Gr\xC3\xB6\xC3\x9F"
               "e of the sample, measured again and again.\n";
    const QByteArray body = type.contains("UTF-16") ? answerCodesWide(big, 2, false, true) : big;
    AnswerCodesServer server;
    server.answers << answerCodesFound << body;
    server.types << QByteArray() << type;
    writeConfig(server.base());
    auto window = openWindow();
    QVERIFY(window);
    QTimer::singleShot(0, answerCodesPressStart);
    // Watches the download dialog: what its label and bar show while the answer is read,
    // and Cancel pressed once the reading has begun.
    QStringList stages;
    QStringList boxes;
    int highest = -1;
    bool pressed = false;
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, this, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes << box->text();
            box->done(QMessageBox::Ok);
            return;
        }
        if (!modal || !modal->inherits("DownloadDialog"))
            return;
        auto* label = modal->findChild<QLabel*>(QStringLiteral("update_label"));
        auto* bar = modal->findChild<QProgressBar*>(QStringLiteral("progressBar"));
        if (!label->text().startsWith(QStringLiteral("Reading the answer")))
            return;
        if (!stages.contains(label->text()))
            stages << label->text();
        highest = qMax(highest, bar->value());
        if (cancel && !pressed) {
            pressed = true;
            modal->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
        }
    });
    watcher.start(0);
    window->addinUpdate();
    watcher.stop();
    // The reading kept the window's events coming, with its stage and how far it was.
    QCOMPARE(stages, QStringList { QStringLiteral("Reading the answer...") });
    QVERIFY(highest > 0);
    RecordView* editor = window->recordEditor();
    if (cancel) {
        // Cancelled quietly, as every other cancel.
        QCOMPARE(editor->titleEdit->toSimpleHtml(), QStringLiteral("Old title"));
        QVERIFY2(asked.isEmpty(), asked.isEmpty() ? "" : qPrintable(asked.at(0).text));
        QVERIFY2(boxes.isEmpty(), boxes.isEmpty() ? "" : qPrintable(boxes.at(0)));
    } else {
        QCOMPARE(editor->titleEdit->toSimpleHtml(), answerCodesTitle);
        // Only the answer labelled in another code is told how it was read.
        QCOMPARE(boxes.size(), type.contains("Shift_JIS") ? 1 : 0);
    }
    QVERIFY(!QApplication::overrideCursor());
}

// A search answer of several megabytes is read with its progress dialog alive, and its
// Cancel ends the search quietly before anything is fetched.
void TestPubMedAnswerCodes::bigSearchAnswerCancels()
{
    QByteArray big = "<eSearchResult><Count>1</Count><QueryKey>7</QueryKey><WebEnv>env1</WebEnv>";
    while (big.size() < 6 * 1024 * 1024)
        big += "<Note>Gr\xC3\xB6\xC3\x9F"
               "e of the sample</Note>\n";
    big += "</eSearchResult>";
    AnswerCodesServer server;
    server.answers << big;
    server.types << QByteArray("text/xml; charset=UTF-8");
    writeConfig(server.base());
    auto window = openWindow();
    QVERIFY(window);
    QStringList boxes;
    bool pressed = false;
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, this, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes << box->text();
            box->done(QMessageBox::Ok);
            return;
        }
        // Had the search not been stopped, the fetch would wait: it is closed, and fails below.
        if (modal && modal->inherits("DownloadDialog")) {
            static_cast<QDialog*>(modal)->reject();
            return;
        }
        auto* progress = qobject_cast<QProgressDialog*>(modal);
        if (pressed || !progress || !progress->labelText().startsWith(QStringLiteral("Reading")))
            return;
        pressed = true;
        const auto buttons = progress->findChildren<QPushButton*>();
        QCOMPARE(buttons.size(), 1);
        buttons.at(0)->click();
    });
    watcher.start(0);
    window->addinUpdate();
    watcher.stop();
    QVERIFY(pressed);
    QCOMPARE(server.lines.size(), 1);
    QVERIFY2(boxes.isEmpty(), boxes.isEmpty() ? "" : qPrintable(boxes.at(0)));
    QVERIFY(asked.isEmpty());
    QCOMPARE(window->recordEditor()->titleEdit->toSimpleHtml(), QStringLiteral("Old title"));
    QVERIFY(!QApplication::overrideCursor());
}

VORN_TEST_MAIN(TestPubMedAnswerCodes)
#include "tst_pubmedanswercodes.moc"
