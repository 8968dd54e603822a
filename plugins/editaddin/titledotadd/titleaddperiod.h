#ifndef TITLEADDPERIOD_H
#define TITLEADDPERIOD_H

#include "plugininterfaces.h"

#include <QObject>
#include <QStringList>

// Ends the Full Title, and the book title when there is one, with a period.
class TitleAddPeriod : public QObject, public EditInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VORN_PLUGIN_IID FILE "vornplugin.json")
    Q_INTERFACES(EditInterface)

public:
    explicit TitleAddPeriod(QObject* parent = nullptr);

    int pluginInformation(QString& name, QString& function, int qtVersion) override;
    QString pluginSetting(QString& dataFile, QString& settingsFolder) override;
    int pluginOption(bool showDialog, int optionBits, QWidget* parent) override;
    QString edit(tagDataItems* record) override;

private:
    QStringList separators;
};

#endif
