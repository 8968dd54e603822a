#ifndef DOWNLOADDIALOG_H
#define DOWNLOADDIALOG_H

#include "eutilsconfig.h"
#include "pluginframe.h"

#include <QByteArray>
#include <QDialog>
#include <QNetworkReply>
#include <QPointer>
#include <QStringList>

class QLabel;
class QNetworkAccessManager;
class QProgressBar;
class QPushButton;
class QTimer;

class Ui_DownloadDialog
{
public:
    QLabel* label;
    QLabel* label_2;
    QLabel* update_label;
    QProgressBar* progressBar;
    QPushButton* okButton;
    QPushButton* cancelButton;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

// The fetch of the found records as MEDLINE text: Start sends the request, a progress bar
// follows it, and the dialog is accepted with the whole text once it has arrived. A failed
// or refused transfer shows why and rejects the dialog; Cancel stops the transfer. The
// timeout bounds the whole transfer, not only a silence.
class DownloadDialog : public QDialog, private Ui_DownloadDialog
{
    Q_OBJECT

public:
    DownloadDialog(QNetworkAccessManager* manager, QStringList& searchResult, QWidget* parent,
        const EutilsConfig& config = EutilsConfig::load());
    ~DownloadDialog() override;

    // The downloaded text, ending with "\n"; empty unless the download finished.
    QString result() const { return text; }

    void setMessageHandler(PluginFrame::MessageHandler handler) { messages = std::move(handler); }

public slots:
    void startRead();
    void readResult();
    void setResult();
    void showProgress(qint64 received, qint64 total);
    void reject() override;

private:
    void fail(const QString& message);
    void endReply();
    void restoreCursor();
    // Between the steps of unpacking and decoding a long answer: shows how far it is, lets
    // the window draw and answer Cancel; false once the user cancelled.
    bool keepAlive(const QString& stage, qint64 done, qint64 total);

    QNetworkAccessManager* manager;
    QStringList searchResult;
    QWidget* parentWidget;
    QString text;
    QByteArray bytes;
    QPointer<QNetworkReply> reply;
    QTimer* deadline;
    EutilsConfig config;
    PluginFrame::MessageHandler messages;
    bool cursorShown = false;
    // The answer has come and is being unpacked and decoded; Cancel meanwhile stops it.
    bool reading = false;
    bool cancelled = false;
    qint64 received = 0;
    qint64 announced = -1;
};

#endif
