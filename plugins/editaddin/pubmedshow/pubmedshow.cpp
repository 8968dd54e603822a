/*
 * Builds a PubMed search address from the current record and gives it to the desktop's web
 * browser. All the work is done in start: the configured address is checked first, then the
 * record's term is added as its query. Nothing is kept for reply, which answers with an empty
 * string.
 */
#include "pubmedshow.h"

#include "eutilsanswer.h"
#include "eutilsconfig.h"
#include "pluginframe.h"
#include "query.h"

#include <QDesktopServices>
#include <QUrl>

PubMedShow::PubMedShow(QObject* parent)
    : PluginObject(parent)
{
}

int PubMedShow::pluginInformation(QString& name, QString& function, int qtVersion)
{
    return PluginFrame::information(
        name, function, qtVersion, QStringLiteral("PubMedShow"), QStringLiteral("show"), 0);
}

QString PubMedShow::pluginSetting(QString&, QString&)
{
    return QString();
}

int PubMedShow::pluginOption(bool, int, QWidget*)
{
    return 0;
}

void PubMedShow::setProxy(QString, int, QString, QString) { }

int PubMedShow::start(tagDataItems* record, bool useUID, QWidget*)
{
    if (!record)
        return 0;
    QString why;
    QUrl url = EutilsConfig::checkedAddress(EutilsConfig::load().showAddress, &why);
    // An address that fails the check ends here with the reason shown, before the browser is
    // involved.
    if (!url.isValid()) {
        showMessage(Eutils::networkErrorTitle(), why);
        return 0;
    }
    // The term is encoded already, so nothing from the record can end its value.
    url.setQuery(QStringLiteral("orig_db=Pubmed&db=Pubmed&cmd=Search&term=")
            + QString::fromLatin1(Eutils::showTerm(*record, useUID)),
        QUrl::StrictMode);
    // The result is not passed on: start returns 0 on every path, whether or not a page opened.
    QDesktopServices::openUrl(url);
    return 0;
}

QString PubMedShow::reply(QWidget*)
{
    return QString();
}
