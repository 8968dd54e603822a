#ifndef PUBMEDUPDATE_H
#define PUBMEDUPDATE_H

#include "plugininterfaces.h"
#include "pluginobject.h"

#include <QNetworkAccessManager>
#include <QStringList>

// The update add-in: finds the current record in PubMed and hands its MEDLINE text to the
// host, which reads it with the MEDLINE import plug-in this add-in names.
class PubMedUpdate : public PluginObject, public AddinInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VORN_PLUGIN_IID FILE "vornplugin.json")
    Q_INTERFACES(AddinInterface)

public:
    explicit PubMedUpdate(QObject* parent = nullptr);

    int pluginInformation(QString& name, QString& function, int qtVersion) override;
    QString pluginSetting(QString& dataFile, QString& settingsFolder) override;
    int pluginOption(bool showDialog, int optionBits, QWidget* parent) override;
    void setProxy(QString host, int port, QString user, QString password) override;
    int start(tagDataItems* record, bool useUID, QWidget* parent) override;
    QString reply(QWidget* parent) override;

private:
    QNetworkAccessManager manager;
    QStringList searchResult;
};

#endif
