/*
 * Declares the plug-in object through which the host reads PubMed files; the parsing itself is
 * left to the reader it holds.
 */
#ifndef PUBMED_H
#define PUBMED_H

#include "plugininterfaces.h"
#include "pluginobject.h"
#include "pubmedreader.h"

// The MEDLINE import plug-in: reads files that PubMed writes in MEDLINE format.
class PubMed : public PluginObject, public ImportInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VORN_PLUGIN_IID FILE "vornplugin.json")
    Q_INTERFACES(ImportInterface)

public:
    explicit PubMed(QObject* parent = nullptr);

    int pluginInformation(QString& name, QString& function, int qtVersion) override;
    QString pluginSetting(QString& dataFile, QString& settingsFolder) override;
    int pluginOption(bool showDialog, int optionBits, QWidget* parent) override;
    int importText(QString& line, tagDataItems* record) override;

private:
    // Keeps the unfinished record's pieces between importText calls, so the lines of two files
    // must not be mixed.
    PubMedReader reader;
    int bits = 0;
};

#endif
