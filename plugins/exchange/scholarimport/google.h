/*
 * Declares a thin shell between the host's import interface and ScholarReader, which does the
 * reading and holds the state of the run.
 */
#ifndef GOOGLE_H
#define GOOGLE_H

#include "plugininterfaces.h"
#include "pluginobject.h"
#include "scholarreader.h"

#include <QPointer>

// The Google Scholar import plug-in: no options, the form decided by the first line.
class Google : public PluginObject, public ImportInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VORN_PLUGIN_IID FILE "vornplugin.json")
    Q_INTERFACES(ImportInterface)

public:
    explicit Google(QObject* parent = nullptr);

    int pluginInformation(QString& name, QString& function, int qtVersion) override;
    QString pluginSetting(QString& dataFile, QString& settingsFolder) override;
    int pluginOption(bool showDialog, int optionBits, QWidget* parent) override;
    int importText(QString& line, tagDataItems* record) override;

private:
    ScholarReader reader;
    // A QPointer turns null when the widget is destroyed, so a warning raised late in the run gets
    // no dangling parent.
    QPointer<QWidget> parentWidget;
};

#endif
