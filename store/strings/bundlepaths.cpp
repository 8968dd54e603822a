/*
 * Derives the bundle's folders from one executable folder on each call, so an override moves the
 * other two with it.
 */
#include "bundlepaths.h"

#include <QCoreApplication>
#include <QDir>

static QString& overrideFolder()
{
    // Constructed on first use, so even a call during static initialization finds it ready.
    static QString folder;
    return folder;
}

QString BundlePaths::executableFolder()
{
    if (!overrideFolder().isEmpty())
        return overrideFolder();
    return QCoreApplication::applicationDirPath();
}

QString BundlePaths::resourcesFolder()
{
    // cleanPath resolves the ".." as text, without reading the disk: /a/bin gives /a/Resources.
    return QDir::cleanPath(executableFolder() + QStringLiteral("/../Resources"));
}

QString BundlePaths::pluginsFolder()
{
    return QDir::cleanPath(executableFolder() + QStringLiteral("/../PlugIns"));
}

void BundlePaths::setExecutableFolder(const QString& folder)
{
    overrideFolder() = folder;
}
