/*
 * Declares an edit add-in that carries just its separators from one call to the next; a record's
 * text is never stored in the object.
 */
#ifndef SOURCEREMOVEPERIOD_H
#define SOURCEREMOVEPERIOD_H

#include "plugininterfaces.h"

#include <QObject>
#include <QStringList>

// Takes the periods out of the journal name in the Source.
class SourceRemovePeriod : public QObject, public EditInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VORN_PLUGIN_IID FILE "vornplugin.json")
    Q_INTERFACES(EditInterface)

public:
    explicit SourceRemovePeriod(QObject* parent = nullptr);

    int pluginInformation(QString& name, QString& function, int qtVersion) override;
    QString pluginSetting(QString& dataFile, QString& settingsFolder) override;
    int pluginOption(bool showDialog, int optionBits, QWidget* parent) override;
    QString edit(tagDataItems* record) override;

private:
    // Starts as the defaults and is replaced whole by each pluginSetting call, not merged.
    QStringList separators;
};

#endif
