/*
 * Fetches the records of a finished search over HTTP and keeps them as decoded text. startRead
 * sends one request; the reply's signals then drive the rest: readResult gathers the bytes,
 * showProgress notes the counts, and setResult checks, unpacks and decodes. A non-null reply marks
 * a transfer in progress, and the slots return early or refuse a new start by it. Success,
 * failure, Cancel and destruction all pass through endReply and restoreCursor, which may be called
 * repeatedly.
 */
#include "downloaddialog.h"

#include "eutilsanswer.h"
#include "plaintext.h"
#include "query.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// Creates the widgets first and sets their texts last, because retranslateUi writes to them.
// label_2 stays empty until the constructor gives it the address.
void Ui_DownloadDialog::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("DownloadDialog"));
    auto* layout = new QVBoxLayout(dialog);
    auto* top = new QHBoxLayout;
    label = plainLabel(dialog);
    label->setObjectName(QStringLiteral("label"));
    label->setPixmap(QPixmap(QStringLiteral(":/images/pubmed.png")));
    label_2 = plainLabel(dialog);
    label_2->setObjectName(QStringLiteral("label_2"));
    label_2->setTextFormat(Qt::PlainText);
    top->addWidget(label);
    top->addWidget(label_2, 1);
    layout->addLayout(top);
    update_label = plainLabel(dialog);
    update_label->setObjectName(QStringLiteral("update_label"));
    layout->addWidget(update_label);
    progressBar = new QProgressBar(dialog);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setMaximumHeight(10);
    progressBar->setTextVisible(false);
    layout->addWidget(progressBar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    okButton = new QPushButton(dialog);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    cancelButton = new QPushButton(dialog);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);
    retranslateUi(dialog);
}

void Ui_DownloadDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QDialog::tr("Updating current record"));
    update_label->setText(QDialog::tr("Push start button to update the record"));
    okButton->setText(QDialog::tr("&Start update"));
    cancelButton->setText(QDialog::tr("Cancel"));
}

// The search result is copied, but manager is only borrowed and must outlive the dialog. The timer
// is a child and goes with the dialog.
DownloadDialog::DownloadDialog(QNetworkAccessManager* manager, QStringList& searchResult,
    QWidget* parent, const EutilsConfig& config)
    : QDialog(parent)
    , manager(manager)
    , searchResult(searchResult)
    , parentWidget(parent)
    , deadline(new QTimer(this))
    , config(config)
{
    setupUi(this);
    // A server that drips bytes never lets the transfer timeout's silence come.
    deadline->setSingleShot(true);
    // this->config names the member; the bare name would be the constructor's parameter, which may
    // be gone when the timer fires.
    connect(deadline, &QTimer::timeout, this, [this] {
        if (reply)
            fail(Eutils::timeoutText(this->config.timeoutSeconds));
    });
    label_2->setText(QDialog::tr("Download from ") + config.fetchAddress);
    progressBar->setValue(0);
    // The window follows its contents' size, so a longer stage text widens it and the user cannot
    // resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    connect(okButton, &QPushButton::clicked, this, &DownloadDialog::startRead);
    connect(cancelButton, &QPushButton::clicked, this, &DownloadDialog::reject);
}

DownloadDialog::~DownloadDialog()
{
    // The reply is no child of the dialog and the override cursor belongs to the whole
    // application, so neither would go away by itself.
    endReply();
    restoreCursor();
}

void DownloadDialog::startRead()
{
    // This also holds while the answer is being unpacked, since reply is kept until that is over.
    if (reply)
        return;
    text.clear();
    bytes.clear();
    if (searchResult.size() < 3) {
        fail(QDialog::tr("There is no search result to download."));
        return;
    }
    QString why;
    QUrl url = EutilsConfig::checkedAddress(config.fetchAddress, &why);
    if (!url.isValid()) {
        fail(why);
        return;
    }
    // The entries are used by position: { "25", "1", "abc" } gives retmax=25, query_key=1 and
    // WebEnv=abc. Encoding keeps an "&" or "+" inside a value from changing the query's structure.
    const QByteArray query = "rettype=MEDLINE&retmode=text&retstart=0&retmax="
        + QUrl::toPercentEncoding(searchResult.at(0))
        + "&db=Pubmed&query_key=" + QUrl::toPercentEncoding(searchResult.at(1))
        + "&WebEnv=" + QUrl::toPercentEncoding(searchResult.at(2));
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
    // Override cursors stack, so the flag makes sure that one push is matched by one pop.
    if (!cursorShown) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        cursorShown = true;
    }
    okButton->setEnabled(false);
    received = 0;
    announced = -1;
    reply = manager->get(request);
    // The reply holds back further data once this buffer is full, so readResult has to keep
    // emptying it.
    reply->setReadBufferSize(Eutils::ChunkBytes);
    connect(reply, &QNetworkReply::readyRead, this, &DownloadDialog::readResult);
    connect(reply, &QNetworkReply::finished, this, &DownloadDialog::setResult);
    // An error (an answer that cannot be unpacked among them) is told at once, not after
    // the timeout.
    connect(reply, &QNetworkReply::errorOccurred, this, [this](QNetworkReply::NetworkError code) {
        if (!reply)
            return;
        // endReply disconnects before it aborts, so a cancelled operation reported here is taken
        // as the transfer timeout. The text is built before fail lets go of the reply.
        fail(code == QNetworkReply::OperationCanceledError
                ? Eutils::timeoutText(config.timeoutSeconds)
                : Eutils::replyErrorText(reply, code));
    });
    connect(reply, &QNetworkReply::downloadProgress, this, &DownloadDialog::showProgress);
    deadline->start(config.timeoutSeconds * 1000);
}

void DownloadDialog::readResult()
{
    if (!reply)
        return;
    if (!Eutils::readAvailable(reply, bytes))
        fail(Eutils::tooLargeText());
}

void DownloadDialog::setResult()
{
    if (!reply)
        return;
    // Bytes may still wait in the reply when it finishes. Taking them can exceed the cap, and fail
    // then clears reply, hence the second test.
    readResult();
    if (!reply)
        return;
    const QNetworkReply::NetworkError code = Eutils::finishedError(reply, announced, received);
    if (code != QNetworkReply::NoError) {
        fail(code == QNetworkReply::OperationCanceledError
                ? Eutils::timeoutText(config.timeoutSeconds)
                : Eutils::replyErrorText(reply, code));
        return;
    }
    const QByteArray packing = reply->rawHeader("Content-Encoding");
    const QByteArray type = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    // The transfer is over: what follows reads what came, the window kept alive meanwhile.
    // The reply goes only after that (it is still sending the signal that brought us here).
    deadline->stop();
    // keepAlive runs the event loop, so a late signal of this reply could otherwise re-enter these
    // slots.
    reply->disconnect(this);
    // From here reject only sets a flag, because the buffers and callbacks on this stack frame are
    // still in use.
    reading = true;
    cancelled = false;
    QString problem;
    const QString unpacking = QDialog::tr("Unpacking the answer...");
    const QByteArray unpacked = Eutils::unpackAnswer(
        bytes, packing, &problem, [this, &unpacking](qint64 done, qint64 total) {
            return keepAlive(unpacking, done, total);
        });
    bytes.clear();
    QString note;
    QString decoded;
    if (problem.isEmpty()) {
        const QString decoding = QDialog::tr("Reading the answer...");
        decoded = Eutils::decodeAnswer(
            unpacked, type, &problem, &note, [this, &decoding](qint64 done, qint64 total) {
                return keepAlive(decoding, done, total);
            });
    }
    reading = false;
    // Tested before problem, since a stopped step also leaves a problem text and the user's own
    // Cancel should not bring up an error message. With reading off, reject now really closes.
    if (cancelled) {
        reject();
        return;
    }
    if (!problem.isEmpty()) {
        fail(problem);
        return;
    }
    endReply();
    restoreCursor();
    // Read otherwise than its label says: the user is told how.
    if (!note.isEmpty()) {
        const QString title = QDialog::tr("Character code of the answer");
        if (messages)
            messages(title, note);
        else
            Eutils::showBox(parentWidget ? parentWidget : this, title, note);
    }
    // The line end is added even after an existing one, so an empty answer gives "\n". The text is
    // set before accept so that result() is ready for whoever is waiting.
    text = decoded + QLatin1Char('\n');
    accept();
}

bool DownloadDialog::keepAlive(const QString& stage, qint64 done, qint64 total)
{
    if (update_label->text() != stage)
        update_label->setText(stage);
    // This also ends the busy display that showProgress sets for an unknown length. With 1 MB of 4
    // MB done the value is 250; a total of zero gives 0.
    progressBar->setRange(0, 1000);
    progressBar->setValue(
        int(qBound(qint64(0), total > 0 ? done * 1000 / total : qint64(0), qint64(1000))));
    // A click on Cancel is delivered inside this call, so cancelled is read only afterwards.
    QCoreApplication::processEvents();
    return !cancelled;
}

void DownloadDialog::showProgress(qint64 received, qint64 total)
{
    this->received = received;
    // A total of -1 means the length is unknown; setResult passes both counts to finishedError.
    announced = total;
    // An answer of unknown length shows that it is coming, not how far.
    if (total > 0) {
        progressBar->setRange(0, 100);
        // 50000 of 200000 bytes gives 25.
        progressBar->setValue(int(qBound(qint64(0), received * 100 / total, qint64(100))));
    } else if (received > 0) {
        // An empty range makes the bar show a busy state.
        progressBar->setRange(0, 0);
    }
}

void DownloadDialog::reject()
{
    // While the answer is read, Cancel stops the reading at its next step, which ends here.
    if (reading) {
        cancelled = true;
        return;
    }
    endReply();
    restoreCursor();
    text.clear();
    QDialog::reject();
}

void DownloadDialog::fail(const QString& message)
{
    // Cleaning up comes before the message, whose box may run an event loop: no reply signal or
    // deadline can then start a second failure.
    endReply();
    restoreCursor();
    text.clear();
    bytes.clear();
    if (messages)
        messages(Eutils::networkErrorTitle(), message);
    else
        Eutils::showBox(parentWidget ? parentWidget : this, Eutils::networkErrorTitle(), message);
    QDialog::reject();
}

void DownloadDialog::endReply()
{
    if (!reply)
        return;
    QNetworkReply* r = reply;
    // Cleared before the abort, which can emit signals at once; code that runs meanwhile sees no
    // transfer.
    reply = nullptr;
    deadline->stop();
    r->disconnect(this);
    // A reply that reported an error is ending already; aborting it again upsets it.
    if (r->isRunning() && r->error() == QNetworkReply::NoError)
        r->abort();
    // Deleted later because this may run inside one of the reply's own signals.
    r->deleteLater();
}

void DownloadDialog::restoreCursor()
{
    if (cursorShown) {
        QApplication::restoreOverrideCursor();
        cursorShown = false;
    }
}
