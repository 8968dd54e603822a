/*
 * Answers the host for the import add-in with fixed values: pluginSetting names the library to
 * use, while start and reply do no work.
 */
#include "pubmedimport.h"

#include "pluginframe.h"

int PubMedImport::pluginInformation(QString& name, QString& function, int qtVersion)
{
    return PluginFrame::information(
        name, function, qtVersion, QStringLiteral("PubMedImport"), QStringLiteral("import"), 0);
}

QString PubMedImport::pluginSetting(QString&, QString&)
{
    return QStringLiteral("import/libpubmed");
}

int PubMedImport::pluginOption(bool, int, QWidget*)
{
    return 0;
}

// The proxy is dropped, since no method here opens a connection.
void PubMedImport::setProxy(QString, int, QString, QString) { }

int PubMedImport::start(tagDataItems*, bool, QWidget*)
{
    return 0;
}

QString PubMedImport::reply(QWidget*)
{
    return QString();
}
