#include "pluginaccess.h"

#include "bundlepaths.h"
#include "plugininterfaces.h"

#include <QCoreApplication>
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

QString told(const char* text)
{
    return QCoreApplication::translate("PluginAccess", text);
}

// Only the user or root can have put it there: anyone else who could write it could make
// the program run their code. Empty when so, else why not.
QString ownershipProblem(const QString& path, bool folder)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return folder ? told("its folder cannot be read") : told("it cannot be read");
    if (status.st_uid != ::getuid() && status.st_uid != 0)
        return folder ? told("its folder belongs to another user")
                      : told("it belongs to another user");
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        const QString mode = QString::number(status.st_mode & 0777, 8);
        return (folder ? told("its folder is writable by others than its owner (mode %1)")
                       : told("it is writable by others than its owner (mode %1)"))
            .arg(mode);
    }
    return QString();
}

// The metadata is read from the file without loading it: a library built for another
// kind folder or under another name is refused before any of its code runs.
QString metadataProblem(const QString& kind, const QString& path)
{
    const QPluginLoader probe(path);
    const QJsonObject data = probe.metaData();
    if (data.isEmpty())
        return told("it is damaged or no plug-in (it carries no plug-in description)");
    if (data.value(QLatin1String("IID")).toString() != QLatin1String(VORN_PLUGIN_IID))
        return told("it is a plug-in of another program or version");
    const QJsonObject own = data.value(QLatin1String("MetaData")).toObject();
    const QString ownKind = own.value(QLatin1String("kind")).toString();
    if (ownKind != kind)
        return told("it is a plug-in of the kind \"%1\"").arg(ownKind);
    if (QLatin1String("lib") + own.value(QLatin1String("name")).toString()
        != QFileInfo(path).baseName())
        return told("it was made under another name (lib%1)")
            .arg(own.value(QLatin1String("name")).toString());
    return QString();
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
    return fileProblem(kind, path).isEmpty();
}

bool PluginAccess::looksLikePlugin(const QString& path)
{
    const QFileInfo info(path);
    return info.fileName().startsWith(QLatin1String("lib")) && QLibrary::isLibrary(info.fileName());
}

QString PluginAccess::fileProblem(const QString& kind, const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink() && !info.exists())
        return told("it is a symbolic link to no file");
    if (!info.isFile())
        return told("it is no regular file");
    if (!looksLikePlugin(path))
        return told("its name is no plug-in's name (lib<name>.so)");
    const QString folder = kindFolder(kind);
    const QString file = info.canonicalFilePath();
    if (!directlyInside(file, folder))
        return told("it leads outside its folder");
    QString problem = ownershipProblem(folder, true);
    if (problem.isEmpty())
        problem = ownershipProblem(file, false);
    if (problem.isEmpty())
        problem = metadataProblem(kind, file);
    return problem;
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
    int* answer, QString* name, QString* description, QString* problem)
{
    const auto refuse = [&](const QString& why) -> PluginInterface* {
        if (problem)
            *problem = why;
        return nullptr;
    };
    const QString fileFault = fileProblem(kind, path);
    if (!fileFault.isEmpty())
        return refuse(fileFault);
    loader.setFileName(path);
    QObject* root = loader.instance();
    if (!root)
        return refuse(told("it cannot be loaded: %1").arg(loader.errorString()));
    PluginInterface* plugin = qobject_cast<PluginInterface*>(root);
    // Nothing is called through another kind's interface.
    if (!plugin || !kindInterface(root, kind)) {
        loader.unload();
        return refuse(told("it does not answer as a %1 plug-in").arg(kind));
    }
    QString reported;
    QString function;
    const int value = plugin->pluginInformation(reported, function, PluginVersion);
    const QString baseName = QFileInfo(path).baseName();
    if (value < 0) {
        loader.unload();
        return refuse(told("it refuses this version of the program"));
    }
    if (reported.isEmpty() || QLatin1String("lib") + reported.toLower() != baseName) {
        loader.unload();
        return refuse(told("it reports another name (%1)").arg(reported));
    }
    if (answer)
        *answer = value;
    if (name)
        *name = reported;
    if (description)
        *description = function;
    return plugin;
}

int PluginAccess::scan(const QString& kind, const Visitor& visit, QStringList* passedOver)
{
    const QString folder = kindFolder(kind);
    if (folder.isEmpty())
        return -1;
    // In the order of their names, so that what a scan finds does not hang on the order in
    // which the file system lists them. Links to no file and folders under a plug-in's name
    // are listed too, to be named; nothing but a regular file is ever opened.
    const QFileInfoList files = QDir(folder).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    int count = 0;
    for (const QFileInfo& file : files) {
        // Other files (notes, pictures) are no plug-ins and are not named.
        if (!looksLikePlugin(file.absoluteFilePath()))
            continue;
        QPluginLoader loader;
        int answer = 0;
        QString name;
        QString description;
        QString problem;
        PluginInterface* plugin
            = open(loader, kind, file.absoluteFilePath(), &answer, &name, &description, &problem);
        if (!plugin) {
            if (passedOver)
                *passedOver << passedOverLine(file.fileName(), problem);
            continue;
        }
        visit(file.absoluteFilePath(), plugin, answer, name, description);
        ++count;
        loader.unload();
    }
    return count;
}

QString PluginAccess::passedOverLine(const QString& fileName, const QString& problem)
{
    return told("%1: %2").arg(fileName, problem);
}
