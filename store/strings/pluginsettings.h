#ifndef PLUGINSETTINGS_H
#define PLUGINSETTINGS_H

#include <QString>
#include <QVariant>
#include <memory>

class SettingsFile;

// The settings file "vorn.ini" as a plug-in opens it: from the settings folder that the
// host passes. The file is created (owner-only) when it is missing. Opened where a value
// is needed and dropped at once; changes reach the file when the object is destroyed,
// through the same checked save as the program's (a failure keeps the old file whole).
class PluginSettings
{
public:
    // An empty folder (the host only lists plug-ins) opens nothing: reads give defaults
    // and writes are dropped.
    explicit PluginSettings(const QString& folder);
    ~PluginSettings();
    PluginSettings(const PluginSettings&) = delete;
    PluginSettings& operator=(const PluginSettings&) = delete;

    QVariant read(
        const QString& group, const QString& key, const QVariant& defaultValue = QVariant()) const;
    void write(const QString& group, const QString& key, const QVariant& value);
    // The file's path, or empty when no folder was given.
    QString fileName() const;

private:
    std::shared_ptr<SettingsFile> settings;
};

// The application object's property that names the program's receiver of a plug-in's save
// notes: a QObject with the methods tellOverlaid(QString path, QStringList lines) and
// tellFailed(QString path, QString reason), called queued, so that the program tells its
// user after the plug-in has returned. Values a plug-in and another program both changed are
// kept as the plug-in set them, and told so; a save that failed is told, and its values are
// not saved later.
constexpr const char settingsNoteSinkProperty[] = "vornSettingsNoteSink";

// The name of the settings file inside the settings folder.
QString settingsFileName();

// A stored value in the type of the default given at the read: ini files keep numbers and
// flags as text, and a one-entry list as a plain text. A value that does not convert is
// returned as stored; an empty text read as a list is an empty list.
QVariant convertSetting(const QVariant& stored, const QVariant& defaultValue);

// Creates the settings folder (owner-only) when it is missing; true when it exists after.
bool ensureSettingsFolder(const QString& folder);
// Creates the settings file empty when it is missing and keeps it readable and writable
// by its owner only; true when a regular file is there after. Anything else at the path
// (a folder, a pipe) is left as it is.
bool preparePrivateFile(const QString& path);

// Told after a save put a new settings or format file in place, and its folder was synced:
// the file's path and the bytes it now holds, for the store's disk trace, which builds from
// them the new file written beside it, synced and renamed over the old one. Null for none.
using SettingsFileReplaced = void (*)(const QString& path, const QByteArray& bytes);
void setSettingsFileReplaced(SettingsFileReplaced told);
void notifySettingsFileReplaced(const QString& path, const QByteArray& bytes);

#endif
