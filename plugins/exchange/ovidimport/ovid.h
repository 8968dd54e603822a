/*
 * Declares the plug-in object that the host loads through Qt's plug-in system. It holds its reader
 * by value, so reading state outlives a single file and pluginOption has to reset it for the next
 * one.
 */
#ifndef OVID_H
#define OVID_H

#include "plugininterfaces.h"
#include "pluginobject.h"
#include "ovidreader.h"

// The import plug-in around the OvidReader.
class Ovid : public PluginObject, public ImportInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VORN_PLUGIN_IID FILE "vornplugin.json")
    Q_INTERFACES(ImportInterface)

public:
    explicit Ovid(QObject* parent = nullptr);

    int pluginInformation(QString& name, QString& function, int qtVersion) override;
    QString pluginSetting(QString& dataFile, QString& settingsFolder) override;
    int pluginOption(bool showDialog, int optionBits, QWidget* parent) override;
    int importText(QString& line, tagDataItems* record) override;

private:
    OvidReader reader;
    int bits = 0;
};

#endif
