/*
 * Derives both folders from the user's home directory alone, passes them to Settings, then has the
 * settings folder ensured and returns its path.
 */
#include "programfolders.h"

#include "pluginsettings.h"
#include "settings.h"

#include <QDir>

QString setProgramData(const QString& programPath)
{
    Q_UNUSED(programPath);
    const QString home = QDir::homePath();
    const QString dataFolder = home + QStringLiteral("/vorndata");
    const QString settingsFolder = home + QStringLiteral("/.vorn");
    Settings::setInitialDir(settingsFolder, dataFolder);
    ensureSettingsFolder(settingsFolder);
    return settingsFolder;
}
