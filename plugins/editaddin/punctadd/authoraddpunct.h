#ifndef AUTHORADDPUNCT_H
#define AUTHORADDPUNCT_H

#include "plugininterfaces.h"

#include <QObject>
#include <QStringList>

// Puts periods after the initials of every author and editor name in Full Authors.
class AuthorAddPunct : public QObject, public EditInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VORN_PLUGIN_IID FILE "vornplugin.json")
    Q_INTERFACES(EditInterface)

public:
    explicit AuthorAddPunct(QObject* parent = nullptr);

    int pluginInformation(QString& name, QString& function, int qtVersion) override;
    QString pluginSetting(QString& dataFile, QString& settingsFolder) override;
    int pluginOption(bool showDialog, int optionBits, QWidget* parent) override;
    QString edit(tagDataItems* record) override;

private:
    // Separator 0 marks the editors in Full Authors.
    QStringList separators;
};

#endif
