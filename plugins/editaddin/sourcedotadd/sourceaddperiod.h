#ifndef SOURCEADDPERIOD_H
#define SOURCEADDPERIOD_H

#include "plugininterfaces.h"

#include <QObject>
#include <QStringList>

// Adds the periods of the abbreviated words of the journal name in the Source.
class SourceAddPeriod : public QObject, public EditInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VORN_PLUGIN_IID FILE "vornplugin.json")
    Q_INTERFACES(EditInterface)

public:
    explicit SourceAddPeriod(QObject* parent = nullptr);

    int pluginInformation(QString& name, QString& function, int qtVersion) override;
    QString pluginSetting(QString& dataFile, QString& settingsFolder) override;
    int pluginOption(bool showDialog, int optionBits, QWidget* parent) override;
    QString edit(tagDataItems* record) override;

private:
    QStringList separators;
};

#endif
