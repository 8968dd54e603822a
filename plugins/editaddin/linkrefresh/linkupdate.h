#ifndef LINKUPDATE_H
#define LINKUPDATE_H

#include "plugininterfaces.h"

#include <QObject>
#include <QString>
#include <QStringList>

// Moves the files named by "Link:" lines of the Memo into the record's own link folder
// and drops the lines that were brought over.
class LinkUpdate : public QObject, public EditInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VORN_PLUGIN_IID FILE "vornplugin.json")
    Q_INTERFACES(EditInterface)

public:
    explicit LinkUpdate(QObject* parent = nullptr);

    int pluginInformation(QString& name, QString& function, int qtVersion) override;
    QString pluginSetting(QString& dataFile, QString& settingsFolder) override;
    int pluginOption(bool showDialog, int optionBits, QWidget* parent) override;
    QString edit(tagDataItems* record) override;

    QString isLinkedFile(const QString& line) const;
    bool setEachLinkItem(
        const QString& path, const QString& linkFolder, const QString& recordFolder);
    // On failure, why in reason (when given).
    static bool copyLink(const QString& source, const QString& folder, const QString& name,
        bool move, const QString& entry = QString(), QString* reason = nullptr);
    static bool makeDirectory(const QString& folder);
    // A copy of source in folder under a temporary name, synced and read back whole.
    static bool copyChecked(
        const QString& source, const QString& folder, QString* temporary, QString* reason);
    static QString parentDirectory(const QString& path);

private:
    // Why the entry at path may not be taken away for the record being edited; empty when
    // it may (LinkFolders::takeRefusal).
    QString takeRefusal(const QString& path) const;

    QString dataFolder;
    QString dataName;
    QString linkPath;
    QString settingsFolder;
    QString backupFolder;
    int recordNumber = 0;
    // The files of this edit call that were found but could not be placed, with why.
    QStringList notPlaced;
};

#endif
