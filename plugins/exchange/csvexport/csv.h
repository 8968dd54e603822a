#ifndef CSV_H
#define CSV_H

#include "plugininterfaces.h"
#include "pluginobject.h"

#include <QStringList>
#include <QVector>

// The CSV export plug-in: the chosen items of each record as one line of
// comma-separated values, optionally after a line of item names once per run.
class CSV : public PluginObject, public ExportInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VORN_PLUGIN_IID FILE "vornplugin.json")
    Q_INTERFACES(ExportInterface)

public:
    explicit CSV(QObject* parent = nullptr);

    int pluginInformation(QString& name, QString& function, int qtVersion) override;
    QString pluginSetting(QString& dataFile, QString& settingsFolder) override;
    int pluginOption(bool showDialog, int bits, QWidget* parent) override;
    QString exportText(tagDataItems* record) override;

    QString headerString() const;
    static QString setString(QString text);

    static QStringList names();
    static QVector<int> defaultSequence();

private:
    int recordCount = 0;
    QVector<int> itemSequence;
    QStringList itemNames;
    bool exportHeader = false;
};

#endif
