/*
 * Declares an add-in that keeps no data of its own between calls, so start needs neither setProxy
 * nor reply around it.
 */
#ifndef PUBMEDSHOW_H
#define PUBMEDSHOW_H

#include "plugininterfaces.h"
#include "pluginobject.h"

// The show add-in: opens the PubMed search for the current record in the web browser.
class PubMedShow : public PluginObject, public AddinInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VORN_PLUGIN_IID FILE "vornplugin.json")
    Q_INTERFACES(AddinInterface)

public:
    explicit PubMedShow(QObject* parent = nullptr);

    int pluginInformation(QString& name, QString& function, int qtVersion) override;
    QString pluginSetting(QString& dataFile, QString& settingsFolder) override;
    int pluginOption(bool showDialog, int optionBits, QWidget* parent) override;
    // Ignored: the page is fetched by the browser, not by this object.
    void setProxy(QString host, int port, QString user, QString password) override;
    // The useUID flag only affects how the search term is made from the record.
    int start(tagDataItems* record, bool useUID, QWidget* parent) override;
    QString reply(QWidget* parent) override;
};

#endif
