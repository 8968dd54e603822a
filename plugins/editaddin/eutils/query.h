#ifndef QUERY_H
#define QUERY_H

#include "eutilsconfig.h"
#include "pluginframe.h"

#include <QByteArray>
#include <QEventLoop>
#include <QNetworkReply>
#include <QPointer>
#include <QStringList>

class QNetworkAccessManager;
class QProgressDialog;
class QTimer;
class QWidget;

// The PubMed search: a local event loop that sends its request from a timer once the loop
// runs, so that the reply's signals are handled inside it. exec() answers 0 when the
// answer was read, 1 when the search failed (its message shown) or was cancelled (no
// message). The timeout bounds the whole transfer; while it runs a progress dialog with a
// Cancel button shows, and the windows keep being drawn.
class Query : public QEventLoop
{
    Q_OBJECT

public:
    Query(QNetworkAccessManager* manager, QString& term, QWidget* parent,
        const EutilsConfig& config = EutilsConfig::load());
    ~Query() override;

    int result() const { return count; }
    QStringList queryList() const { return searchResult; }

    // Where messages go; by default an information box over the parent.
    void setMessageHandler(PluginFrame::MessageHandler handler) { messages = std::move(handler); }

public slots:
    void start();
    void readQuery();
    void setQuery();
    void slotError(QNetworkReply::NetworkError code);
    // Ends a running search quietly, as the progress dialog's Cancel does.
    void cancel();

public:
    // The progress dialog of the running search; null before the request is sent.
    QProgressDialog* progressDialog() const { return progress; }

private:
    void fail(const QString& text);
    void endReply();
    void showProgress();
    // Between the steps of unpacking and decoding a long answer: shows how far it is, lets
    // the windows draw and answer Cancel; false once the user cancelled.
    bool keepAlive(qint64 done, qint64 total);
    void showCursor();
    void restoreCursor();

    QNetworkAccessManager* manager;
    QString term;
    QByteArray answer;
    QWidget* parentWidget;
    bool started = false;
    bool cursorShown = false;
    bool reading = false; // the answer has come and is being unpacked and decoded
    bool cancelled = false;
    qint64 received = 0;
    qint64 announced = -1;
    int count = 0;
    QStringList searchResult;
    QTimer* timer;
    QTimer* deadline;
    QProgressDialog* progress = nullptr;
    QPointer<QNetworkReply> reply;
    EutilsConfig config;
    PluginFrame::MessageHandler messages;
};

namespace Eutils
{
// The messages of a failed request; the timeout and size texts name their limits.
QString errorText(QNetworkReply::NetworkError code);
// The message of a reply's error; a packed answer that cannot be unpacked says so.
QString replyErrorText(QNetworkReply* reply, QNetworkReply::NetworkError code);
QString timeoutText(int seconds);
QString tooLargeText();
QString networkErrorTitle();
// The standard message box, used when no handler is set.
void showBox(QWidget* parent, const QString& title, const QString& text);
// Appends what the reply has ready to into; false once into holds more than the cap.
bool readAvailable(QNetworkReply* reply, QByteArray& into);
// The reply's error, counting a connection closed before the announced size as one.
QNetworkReply::NetworkError finishedError(QNetworkReply* reply, qint64 announced, qint64 received);
} // namespace Eutils

#endif
