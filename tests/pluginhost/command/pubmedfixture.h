#ifndef PUBMEDFIXTURE_H
#define PUBMEDFIXTURE_H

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
#include "today.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

// The PubMed add-ins against a web server of the test's own: the real add-ins and MEDLINE
// reader in a bundle of their own, a data file open in a window with one record in its
// editor, and every message kept in asked.
class PubMedFixture
{
public:
    // A web server on 127.0.0.1 that answers each request with the next scripted answer,
    // Content-Type and Content-Encoding (an empty one sends none), and keeps the request
    // lines.
    class Server : public QObject
    {
    public:
        Server()
        {
            server.listen(QHostAddress::LocalHost);
            connect(&server, &QTcpServer::newConnection, this, [this] {
                while (QTcpSocket* socket = server.nextPendingConnection())
                    connect(
                        socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
            });
        }
        QString base() const
        {
            return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
        }

        QTcpServer server;
        QHash<QTcpSocket*, QByteArray> buffer;
        QList<QByteArray> lines;
        QList<QByteArray> answers;
        QList<QByteArray> types;
        QList<QByteArray> encodings;

    private:
        static QByteArray header(const char* name, const QByteArray& value)
        {
            return value.isEmpty() ? QByteArray() : name + (": " + value) + "\r\n";
        }
        void answer(QTcpSocket* socket)
        {
            buffer[socket] += socket->readAll();
            if (buffer[socket].indexOf("\r\n\r\n") < 0)
                return;
            lines.append(buffer[socket].left(buffer[socket].indexOf("\r\n")));
            buffer[socket].clear();
            const QByteArray body = answers.isEmpty() ? QByteArray() : answers.takeFirst();
            const QByteArray type = types.isEmpty() ? QByteArray() : types.takeFirst();
            const QByteArray packing = encodings.isEmpty() ? QByteArray() : encodings.takeFirst();
            socket->write("HTTP/1.1 200 OK\r\n" + header("Content-Type", type)
                + header("Content-Encoding", packing) + "Content-Length: "
                + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
        }
    };

    // A search answer that finds one record.
    static QByteArray foundOne()
    {
        return "<eSearchResult><Count>1</Count><QueryKey>7</QueryKey>"
               "<WebEnv>env1</WebEnv></eSearchResult>";
    }

    // The text in UTF-32 or UTF-16, little- or big-endian, with or without a byte-order mark.
    static QByteArray wide(const QByteArray& utf8, int width, bool bigEndian, bool mark)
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

    // Presses Start in the download dialog once it shows.
    static void pressStart()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->inherits("DownloadDialog")) {
            modal->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
            return;
        }
        QTimer::singleShot(20, pressStart);
    }

    // When the modal widget is a message box: its text added to said, and it closed with OK.
    static bool closeBox(QWidget* modal, QStringList* said)
    {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return false;
        *said << box->text();
        box->done(QMessageBox::Ok);
        return true;
    }

protected:
    // For initTestCase: a fixed date, messages kept, and the update dialog answered by UID.
    void keepMessages()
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

    // For init: a fresh settings folder, and the real add-ins and MEDLINE reader as the
    // build lays them out, in a bundle the program now runs from.
    void makeBundle()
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
            QVERIFY(QImage(plugins + icon).width() > 0);
        }
        QVERIFY(QFile::copy(real + QStringLiteral("/import/libpubmed.so"),
            plugins + QStringLiteral("/import/libpubmed.so")));
        BundlePaths::setExecutableFolder(bundle->filePath(QStringLiteral("bin")));
        Addin::clear();
    }

    // For cleanup.
    void dropBundle()
    {
        Addin::clear();
        BundlePaths::setExecutableFolder(QString());
        QFile::remove(QDir::homePath() + QStringLiteral("/.vorn/vorn.ini"));
    }

    // The add-ins read their addresses from the user's settings file.
    static void writeConfig(const QString& base, int timeout, const QString& show = QString())
    {
        QDir().mkpath(QDir::homePath() + QStringLiteral("/.vorn"));
        QSettings ini(QDir::homePath() + QStringLiteral("/.vorn/vorn.ini"), QSettings::IniFormat);
        ini.setValue("pubmed/searchAddress", base + "/entrez/eutils/esearch.fcgi");
        ini.setValue("pubmed/fetchAddress", base + "/entrez/eutils/efetch.fcgi");
        if (!show.isEmpty())
            ini.setValue("pubmed/showAddress", show);
        ini.setValue("pubmed/timeout", timeout);
    }

    // A window on a new data file, its editor holding a record of PubMed's with UID 12345678.
    std::unique_ptr<MainWindow> openWindow()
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

    // The update run on the window, the add-in's own message boxes read and closed as they
    // show: all it said, in boxes and messages.
    QStringList updateSaying(MainWindow& window) const
    {
        QStringList said;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, &closer,
            [&said] { closeBox(QApplication::activeModalWidget(), &said); });
        closer.start(20);
        window.addinUpdate();
        closer.stop();
        for (const Messages::Request& request : std::as_const(asked))
            said << request.text;
        return said;
    }

    // The update with these answers (an empty fetch: none is asked for) leaves the title in
    // the editor, says one message holding a part of message (nothing when it is empty),
    // never a replacement character, and makes requests requests.
    void checkUpdate(const QByteArray& searchType, const QByteArray& search,
        const QByteArray& fetchType, const QByteArray& packing, const QByteArray& fetch,
        const QString& title, const QString& message, int requests, int timeout)
    {
        Server server;
        server.answers << search << fetch;
        server.types << searchType << fetchType;
        server.encodings << QByteArray() << packing;
        writeConfig(server.base(), timeout);
        auto window = openWindow();
        QVERIFY(window);
        if (requests == 2)
            QTimer::singleShot(0, pressStart);
        const QStringList said = updateSaying(*window);
        RecordView* editor = window->recordEditor();
        QVERIFY2(editor->titleEdit->toSimpleHtml() == title,
            qPrintable(editor->titleEdit->toSimpleHtml() + QLatin1Char('|')
                + said.join(QLatin1Char('|'))));
        if (message.isEmpty()) {
            QVERIFY2(said.isEmpty(), said.isEmpty() ? "" : qPrintable(said.at(0)));
        } else {
            QCOMPARE(said.size(), 1);
            QVERIFY2(said.at(0).contains(message), qPrintable(said.at(0)));
        }
        for (const QString& text : said)
            QVERIFY(!text.contains(QChar(QChar::ReplacementCharacter)));
        if (message.isEmpty() || title != QLatin1String("Old title"))
            QVERIFY(editor->authorEdit->toSimpleHtml().contains(QStringLiteral("M\u00fcller")));
        QCOMPARE(server.lines.size(), requests);
        QVERIFY(!QApplication::overrideCursor());
    }

    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<QTemporaryDir> bundle;
    QList<Messages::Request> asked;
};

#endif
