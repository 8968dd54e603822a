/*
 * Declares the plug-in object that the host loads through Qt's plug-in system. It holds its reader
 * by value, so separators and reading state outlive a single file; pluginOption resets the state,
 * not the separators.
 */
#ifndef RIS_H
#define RIS_H

#include "plugininterfaces.h"
#include "pluginobject.h"
#include "risreader.h"

// The import plug-in around the RisReader.
class Ris : public PluginObject, public ImportInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VORN_PLUGIN_IID FILE "vornplugin.json")
    Q_INTERFACES(ImportInterface)

public:
    explicit Ris(QObject* parent = nullptr);

    int pluginInformation(QString& name, QString& function, int qtVersion) override;
    QString pluginSetting(QString& dataFile, QString& settingsFolder) override;
    int pluginOption(bool showDialog, int optionBits, QWidget* parent) override;
    int importText(QString& line, tagDataItems* record) override;

private:
    RisReader reader;
    int bits = 0;
};

#endif
