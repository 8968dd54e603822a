#include "query.h"

#include "eutilsanswer.h"
#include "plaintext.h"
#include "pluginobject.h"

#include <QApplication>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QProgressDialog>
#include <QTimer>
#include <QUrlQuery>

namespace Eutils
{
QString errorText(QNetworkReply::NetworkError code)
{
    if (code == QNetworkReply::InsecureRedirectError) {
        return QCoreApplication::translate("Query",
            "The server sent the request on to another address; only its own address is used.");
    }
    if (code == QNetworkReply::UnknownNetworkError) {
        return QCoreApplication::translate("Query",
            "It is most likely that proxy has not been properly set.\nPlease enter current "
            "proxy and port number.");
    }
    return QCoreApplication::translate(
        "Query", "Internet connection error [QNetworkReply::NetworkError %1]")
        .arg(int(code));
}

QString replyErrorText(QNetworkReply* reply, QNetworkReply::NetworkError code)
{
    // A packed answer that cannot be unpacked, or that unpacks to far more than it is.
    const bool packed = !reply->rawHeader("Content-Encoding").trimmed().isEmpty()
        && reply->rawHeader("Content-Encoding").trimmed().toLower() != "identity";
    if ((packed
            && (code == QNetworkReply::ProtocolFailure
                || code == QNetworkReply::UnknownContentError))
        || reply->errorString().contains(QLatin1String("ecompress"), Qt::CaseInsensitive)) {
        return QCoreApplication::translate("Query",
            "The server's answer is packed (compressed) and cannot be unpacked, or it unpacks "
            "to more than 16 MB: the transfer was stopped.\n%1")
            .arg(reply->errorString());
    }
    return errorText(code);
}

QString timeoutText(int seconds)
{
    return QCoreApplication::translate("Query", "The server did not answer within %1 seconds.")
        .arg(seconds);
}

QString tooLargeText()
{
    return QCoreApplication::translate(
        "Query", "The answer is larger than 16 MB; the transfer was stopped.");
}

QString networkErrorTitle()
{
    return QCoreApplication::translate("Query", "Network error");
}

bool readAvailable(QNetworkReply* reply, QByteArray& into)
{
    for (;;) {
        const QByteArray chunk = reply->read(ChunkBytes);
        if (chunk.isEmpty())
            return true;
        into += chunk;
        if (into.size() > MaxAnswerBytes)
            return false;
    }
}

QNetworkReply::NetworkError finishedError(QNetworkReply* reply, qint64 announced, qint64 received)
{
    const QNetworkReply::NetworkError code = reply->error();
    // A connection closed before the announced size arrived is no finished transfer,
    // whatever the reply says.
    if (code == QNetworkReply::NoError && announced > 0 && received < announced)
        return QNetworkReply::RemoteHostClosedError;
    return code;
}

void showBox(QWidget* parent, const QString& title, const QString& text)
{
    showPluginMessage(parent, title, text);
}
} // namespace Eutils

Query::Query(
    QNetworkAccessManager* manager, QString& term, QWidget* parent, const EutilsConfig& config)
    : QEventLoop(parent)
    , manager(manager)
    , term(term)
    , parentWidget(parent)
    , timer(new QTimer(this))
    , deadline(new QTimer(this))
    , config(config)
{
    connect(timer, &QTimer::timeout, this, &Query::start);
    timer->start(100);
    // The transfer timeout only counts silence; a server that drips bytes would hold the
    // search for ever without this bound on the whole transfer.
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [this] {
        if (reply)
            fail(Eutils::timeoutText(this->config.timeoutSeconds));
    });
}

Query::~Query()
{
    delete progress;
    if (reply) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    restoreCursor();
}

void Query::start()
{
    timer->stop();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (!isRunning()) {
        timer->start(100);
        return;
    }
    if (started)
        return;
    started = true;

    QString why;
    QUrl url = EutilsConfig::checkedAddress(config.searchAddress, &why);
    if (!url.isValid()) {
        fail(why);
        return;
    }
    // The term arrives encoded: its "+" stand for blanks and stay as they are.
    const QByteArray query = "db=Pubmed&tool=Vorn&email=" + QUrl::toPercentEncoding(config.email)
        + "&retmax=1&usehistory=y&term=" + term.toLatin1();
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);

    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", "PubMed-Search");
    // Packed answers come as packed and are unpacked here, where a stream that does not end
    // is seen (the toolkit's unpacking takes a cut one as whole).
    request.setRawHeader("Accept-Encoding", Eutils::AcceptedPacking);
    request.setTransferTimeout(config.timeoutSeconds * 1000);
    // A packed answer may unpack to no more than the answers' cap.
    request.setDecompressedSafetyCheckThreshold(Eutils::MaxAnswerBytes / 4);
    // A redirect never leads to another server, nor from https to plain http.
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    showCursor();
    answer.clear();
    reply = manager->get(request);
    reply->setReadBufferSize(Eutils::ChunkBytes);
    connect(reply, &QNetworkReply::readyRead, this, &Query::readQuery);
    connect(reply, &QNetworkReply::finished, this, &Query::setQuery);
    connect(reply, &QNetworkReply::errorOccurred, this, &Query::slotError);
    received = 0;
    announced = -1;
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 bytes, qint64 total) {
        received = bytes;
        announced = total;
    });
    deadline->start(config.timeoutSeconds * 1000);
    showProgress();
}

void Query::showProgress()
{
    if (!progress) {
        progress = new QProgressDialog(parentWidget);
        makePlain(progress);
        progress->setLabelText(tr("Searching PubMed..."));
        progress->setCancelButtonText(tr("Cancel"));
        progress->setWindowTitle(tr("PubMed search"));
        progress->setWindowModality(parentWidget ? Qt::WindowModal : Qt::NonModal);
        progress->setMinimumDuration(500);
        progress->setAutoReset(false);
        progress->setAutoClose(false);
        connect(progress, &QProgressDialog::canceled, this, &Query::cancel);
    }
    progress->reset();
    progress->setRange(0, 0);
    progress->setValue(0);
}

void Query::cancel()
{
    // While the answer is read, Cancel stops the reading at its next step, which ends here.
    if (reading) {
        cancelled = true;
        return;
    }
    if (!reply)
        return;
    endReply();
    restoreCursor();
    exit(1);
}

void Query::readQuery()
{
    if (!reply)
        return;
    if (!Eutils::readAvailable(reply, answer))
        fail(Eutils::tooLargeText());
}

void Query::setQuery()
{
    if (!reply)
        return;
    readQuery();
    if (!reply)
        return;
    const QNetworkReply::NetworkError code = Eutils::finishedError(reply, announced, received);
    if (code != QNetworkReply::NoError) {
        slotError(code);
        return;
    }
    const QByteArray packing = reply->rawHeader("Content-Encoding");
    const QByteArray type = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    // The transfer is over: what follows reads what came, the windows kept alive meanwhile.
    // The reply goes only after that (it is still sending the signal that brought us here).
    deadline->stop();
    reply->disconnect(this);
    reading = true;
    cancelled = false;
    const auto pace = [this](qint64 done, qint64 total) { return keepAlive(done, total); };
    QString problem;
    const QByteArray unpacked = Eutils::unpackAnswer(answer, packing, &problem, pace);
    answer.clear();
    // Only the search result's numbers are read from the answer: a note on its code would
    // tell nothing the record could show.
    QString note;
    const QString text = problem.isEmpty()
        ? Eutils::decodeAnswer(unpacked, type, &problem, &note, pace)
        : QString();
    reading = false;
    if (cancelled) {
        endReply();
        restoreCursor();
        exit(1);
        return;
    }
    if (!problem.isEmpty()) {
        fail(problem);
        return;
    }
    const Eutils::SearchAnswer parsed = Eutils::parseSearchAnswer(text);
    if (!parsed.problem.isEmpty()) {
        fail(parsed.problem);
        return;
    }
    count = parsed.count;
    searchResult = parsed.result;
    endReply();
    restoreCursor();
    exit(0);
}

bool Query::keepAlive(qint64 done, qint64 total)
{
    if (progress) {
        // The events go to the progress dialog alone, so that only its Cancel is answered.
        if (progress->windowModality() != Qt::ApplicationModal) {
            progress->hide();
            progress->setWindowModality(Qt::ApplicationModal);
        }
        progress->setLabelText(tr("Reading the answer..."));
        progress->setRange(0, 1000);
        progress->setValue(
            int(qBound(qint64(0), total > 0 ? done * 1000 / total : qint64(0), qint64(1000))));
        if (!progress->isVisible())
            progress->show();
    }
    QCoreApplication::processEvents();
    return !cancelled && !(progress && progress->wasCanceled());
}

void Query::slotError(QNetworkReply::NetworkError code)
{
    if (!reply)
        return;
    // A transfer timeout aborts the reply as if cancelled.
    const bool timedOut = code == QNetworkReply::OperationCanceledError;
    fail(timedOut ? Eutils::timeoutText(config.timeoutSeconds) : Eutils::replyErrorText(reply, code));
}

void Query::fail(const QString& text)
{
    endReply();
    restoreCursor();
    if (messages)
        messages(Eutils::networkErrorTitle(), text);
    else
        Eutils::showBox(parentWidget, Eutils::networkErrorTitle(), text);
    exit(1);
}

void Query::endReply()
{
    if (!reply)
        return;
    QNetworkReply* r = reply;
    reply = nullptr;
    deadline->stop();
    if (progress) {
        // Reset stops the timer that would show it later.
        progress->reset();
        progress->hide();
    }
    r->disconnect(this);
    // A reply that reported an error is ending already; aborting it again upsets it.
    if (r->isRunning() && r->error() == QNetworkReply::NoError)
        r->abort();
    r->deleteLater();
}

void Query::showCursor()
{
    if (!cursorShown) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        cursorShown = true;
    }
}

void Query::restoreCursor()
{
    if (cursorShown) {
        QApplication::restoreOverrideCursor();
        cursorShown = false;
    }
}
