/*
 * Searches PubMed for a record and then lets the user download what was found. The work takes two
 * calls: start runs the search and stores its list in searchResult, and reply opens the download
 * dialog on that list. Both use the same network manager, so setProxy has to come before start to
 * affect the search.
 */
#include "pubmedupdate.h"

#include "downloaddialog.h"
#include "eutilsanswer.h"
#include "pluginframe.h"
#include "query.h"

#include <QNetworkProxy>

PubMedUpdate::PubMedUpdate(QObject* parent)
    : PluginObject(parent)
{
}

int PubMedUpdate::pluginInformation(QString& name, QString& function, int qtVersion)
{
    return PluginFrame::information(
        name, function, qtVersion, QStringLiteral("PubMedUpdate"), QStringLiteral("update"), 0);
}

QString PubMedUpdate::pluginSetting(QString&, QString&)
{
    return QStringLiteral("import/libpubmed");
}

int PubMedUpdate::pluginOption(bool, int, QWidget*)
{
    return 0;
}

void PubMedUpdate::setProxy(QString host, int port, QString user, QString password)
{
    // An empty host leaves the manager's proxy as it is, including one set by an earlier call.
    if (host.isEmpty())
        return;
    QNetworkProxy proxy(QNetworkProxy::HttpProxy, host, quint16(port));
    if (!user.isEmpty()) {
        proxy.setUser(user);
        proxy.setPassword(password);
    }
    manager.setProxy(proxy);
}

int PubMedUpdate::start(tagDataItems* record, bool useUID, QWidget* parent)
{
    if (!record)
        return -1;
    QString term = QString::fromLatin1(Eutils::updateTerm(*record, useUID));
    Query query(&manager, term, parent);
    query.setMessageHandler(
        [this](const QString& title, const QString& text) { showMessage(title, text); });
    // User input is held back while the search waits for its answer.
    if (query.exec(QEventLoop::ExcludeUserInputEvents) != 0)
        return -1;
    // Reached only when the search succeeded; after an early return the list of the previous
    // search is still here.
    searchResult = query.queryList();
    return query.result();
}

QString PubMedUpdate::reply(QWidget* parent)
{
    DownloadDialog dialog(&manager, searchResult, parent);
    dialog.setMessageHandler(
        [this](const QString& title, const QString& text) { showMessage(title, text); });
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.result();
}
