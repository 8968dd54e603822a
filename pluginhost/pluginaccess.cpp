#include "pluginaccess.h"

#include "bundlepaths.h"
#include "plugininterfaces.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool directlyInside(const QString& canonicalFile, const QString& canonicalFolder)
{
    return !canonicalFile.isEmpty() && !canonicalFolder.isEmpty()
        && QFileInfo(canonicalFile).absolutePath() == canonicalFolder;
}

// Only the user or root can have put it there: anyone else who could write it could make
// the program run their code.
bool ownedSafely(const QString& path)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    if (status.st_uid != ::getuid() && status.st_uid != 0)
        return false;
    return (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The metadata is read from the file without loading it: a library built for another
// kind folder or under another name is refused before any of its code runs.
bool metadataMatches(const QString& kind, const QString& path)
{
    const QPluginLoader probe(path);
    const QJsonObject data = probe.metaData();
    if (data.value(QLatin1String("IID")).toString() != QLatin1String(VORN_PLUGIN_IID))
        return false;
    const QJsonObject own = data.value(QLatin1String("MetaData")).toObject();
    return own.value(QLatin1String("kind")).toString() == kind
        && QLatin1String("lib") + own.value(QLatin1String("name")).toString()
        == QFileInfo(path).baseName();
}
} // namespace

QString PluginAccess::interfaceName(const QString& kind)
{
    if (kind == QLatin1String("import"))
        return QStringLiteral("ImportInterface");
    if (kind == QLatin1String("export"))
        return QStringLiteral("ExportInterface");
    if (kind == QLatin1String("edit"))
        return QStringLiteral("EditInterface");
    if (kind == QLatin1String("addin"))
        return QStringLiteral("AddinInterface");
    if (kind == QLatin1String("download"))
        return QStringLiteral("DownloadInterface");
    return QString();
}

QString PluginAccess::pluginsFolder()
{
    const QFileInfo info(BundlePaths::pluginsFolder());
    return info.isDir() ? info.canonicalFilePath() : QString();
}

QString PluginAccess::kindFolder(const QString& kind)
{
    const QString root = pluginsFolder();
    if (root.isEmpty() || interfaceName(kind).isEmpty())
        return QString();
    const QFileInfo info(root + QLatin1Char('/') + kind);
    // The kind folder itself must not lead elsewhere.
    if (!info.isDir() || info.isSymLink())
        return QString();
    return info.canonicalFilePath();
}

bool PluginAccess::acceptableFile(const QString& kind, const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.fileName().startsWith(QLatin1String("lib"))
        || !QLibrary::isLibrary(info.fileName()))
        return false;
    const QString folder = kindFolder(kind);
    const QString file = info.canonicalFilePath();
    return directlyInside(file, folder) && ownedSafely(folder) && ownedSafely(file)
        && metadataMatches(kind, file);
}

QString PluginAccess::readerPath(const QString& setting, const QString& suffix)
{
    if (setting.isEmpty() || QDir::isAbsolutePath(setting) || setting.contains(QLatin1Char('\\')))
        return QString();
    const QStringList parts = setting.split(QLatin1Char('/'));
    if (parts.size() != 2 || parts.at(0) != QLatin1String("import") || parts.at(1).isEmpty()
        || parts.at(1) == QLatin1String("..") || parts.at(1) == QLatin1String("."))
        return QString();
    const QString folder = kindFolder(QStringLiteral("import"));
    if (folder.isEmpty())
        return QString();
    const QString path = folder + QLatin1Char('/') + parts.at(1) + QLatin1Char('.') + suffix;
    return acceptableFile(QStringLiteral("import"), path) ? path : QString();
}

void* PluginAccess::kindInterface(QObject* root, const QString& kind)
{
    const QString name = interfaceName(kind);
    if (!root || name.isEmpty())
        return nullptr;
    return root->qt_metacast(name.toLatin1().constData());
}

PluginInterface* PluginAccess::open(QPluginLoader& loader, const QString& kind, const QString& path,
    int* answer, QString* name, QString* description)
{
    if (!acceptableFile(kind, path))
        return nullptr;
    loader.setFileName(path);
    QObject* root = loader.instance();
    PluginInterface* plugin = qobject_cast<PluginInterface*>(root);
    // Nothing is called through another kind's interface.
    if (!plugin || !kindInterface(root, kind)) {
        loader.unload();
        return nullptr;
    }
    QString reported;
    QString function;
    const int value = plugin->pluginInformation(reported, function, PluginVersion);
    const QString baseName = QFileInfo(path).baseName();
    if (value < 0 || reported.isEmpty() || QLatin1String("lib") + reported.toLower() != baseName) {
        loader.unload();
        return nullptr;
    }
    if (answer)
        *answer = value;
    if (name)
        *name = reported;
    if (description)
        *description = function;
    return plugin;
}

int PluginAccess::scan(const QString& kind, const Visitor& visit)
{
    const QString folder = kindFolder(kind);
    if (folder.isEmpty())
        return -1;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Unsorted);
    int count = 0;
    for (const QFileInfo& file : files) {
        QPluginLoader loader;
        int answer = 0;
        QString name;
        QString description;
        PluginInterface* plugin
            = open(loader, kind, file.absoluteFilePath(), &answer, &name, &description);
        if (!plugin)
            continue;
        visit(file.absoluteFilePath(), plugin, answer, name, description);
        ++count;
        loader.unload();
    }
    return count;
}
