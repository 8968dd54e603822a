#ifndef PUBMEDIMPORT_H
#define PUBMEDIMPORT_H

#include "plugininterfaces.h"

#include <QObject>

// The import add-in: names the reader of downloaded PubMed files, the MEDLINE import
// plug-in; the host's import of downloaded files loads it from that name.
class PubMedImport : public QObject, public AddinInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VORN_PLUGIN_IID FILE "vornplugin.json")
    Q_INTERFACES(AddinInterface)

public:
    int pluginInformation(QString& name, QString& function, int qtVersion) override;
    QString pluginSetting(QString& dataFile, QString& settingsFolder) override;
    int pluginOption(bool showDialog, int optionBits, QWidget* parent) override;
    void setProxy(QString host, int port, QString user, QString password) override;
    int start(tagDataItems* record, bool useUID, QWidget* parent) override;
    QString reply(QWidget* parent) override;
};

#endif
