#include "pluginsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace
{
const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
const QFile::Permissions ownerOnlyFolder = ownerOnly | QFile::ExeOwner;
} // namespace

QString settingsFileName()
{
    return QStringLiteral("vorn.ini");
}

QVariant convertSetting(const QVariant& stored, const QVariant& defaultValue)
{
    if (!defaultValue.isValid() || stored.metaType() == defaultValue.metaType())
        return stored;
    if (defaultValue.typeId() == QMetaType::QStringList) {
        // An empty list is written as "@Invalid()"; an emptied key holds an empty text.
        if (!stored.isValid()
            || (stored.typeId() == QMetaType::QString && stored.toString().isEmpty()))
            return QStringList();
    }
    QVariant converted = stored;
    if (converted.convert(defaultValue.metaType()))
        return converted;
    return stored;
}

bool ensureSettingsFolder(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    QFileInfo info(folder);
    if (info.isDir())
        return true;
    if (info.exists() || info.isSymLink())
        return false;
    return QDir().mkdir(folder, ownerOnlyFolder);
}

bool preparePrivateFile(const QString& path)
{
    QFile file(path);
    if (!file.exists()) {
        if (!file.open(QIODevice::ReadWrite))
            return false;
        file.close();
    }
    if ((file.permissions()
            & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                | QFile::ExeOther))
        != ownerOnly)
        file.setPermissions(ownerOnly);
    return true;
}

PluginSettings::PluginSettings(const QString& folder)
{
    if (folder.isEmpty())
        return;
    const QString path = folder + QLatin1Char('/') + settingsFileName();
    ensureSettingsFolder(folder);
    // When the file cannot be made, the settings object still opens the path and every
    // read gives its default.
    preparePrivateFile(path);
    settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

PluginSettings::~PluginSettings()
{
    if (settings)
        settings->sync();
}

QVariant PluginSettings::read(
    const QString& group, const QString& key, const QVariant& defaultValue) const
{
    if (!settings)
        return defaultValue;
    return convertSetting(
        settings->value(group + QLatin1Char('/') + key, defaultValue), defaultValue);
}

void PluginSettings::write(const QString& group, const QString& key, const QVariant& value)
{
    if (settings)
        settings->setValue(group + QLatin1Char('/') + key, value);
}

QString PluginSettings::fileName() const
{
    return settings ? settings->fileName() : QString();
}
