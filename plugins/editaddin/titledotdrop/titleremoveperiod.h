#ifndef TITLEREMOVEPERIOD_H
#define TITLEREMOVEPERIOD_H

#include "plugininterfaces.h"

#include <QObject>
#include <QStringList>

// Takes the period at the end of the Full Title and of the book title away.
class TitleRemovePeriod : public QObject, public EditInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VORN_PLUGIN_IID FILE "vornplugin.json")
    Q_INTERFACES(EditInterface)

public:
    explicit TitleRemovePeriod(QObject* parent = nullptr);

    int pluginInformation(QString& name, QString& function, int qtVersion) override;
    QString pluginSetting(QString& dataFile, QString& settingsFolder) override;
    int pluginOption(bool showDialog, int optionBits, QWidget* parent) override;
    QString edit(tagDataItems* record) override;

private:
    QStringList separators;
};

#endif
