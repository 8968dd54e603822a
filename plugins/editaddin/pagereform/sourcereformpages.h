/*
 * Declares an edit add-in whose only state between calls is the field separators: pluginSetting
 * replaces them and edit reads them, so the settings have to come first to count.
 */
#ifndef SOURCEREFORMPAGES_H
#define SOURCEREFORMPAGES_H

#include "plugininterfaces.h"

#include <QObject>
#include <QStringList>

// Writes the page range in the Source in full: 1234-40 becomes 1234-1240.
class SourceReformPages : public QObject, public EditInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VORN_PLUGIN_IID FILE "vornplugin.json")
    Q_INTERFACES(EditInterface)

public:
    explicit SourceReformPages(QObject* parent = nullptr);

    int pluginInformation(QString& name, QString& function, int qtVersion) override;
    QString pluginSetting(QString& dataFile, QString& settingsFolder) override;
    int pluginOption(bool showDialog, int optionBits, QWidget* parent) override;
    QString edit(tagDataItems* record) override;

private:
    // Filled with the defaults by the constructor, so it is usable before pluginSetting runs.
    QStringList separators;
};

#endif
