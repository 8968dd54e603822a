#include "pluginsettings.h"

#include "filelinks.h"
#include "settingsfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QStringList>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
const QFile::Permissions ownerOnlyFolder = ownerOnly | QFile::ExeOwner;

SettingsFileReplaced replacedListener = nullptr;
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
    if (!QDir().mkdir(folder, ownerOnlyFolder))
        return false;
    // The new folder's name is on the disk before anything is kept in it.
    FileLinks::syncFolder(info.absolutePath());
    return true;
}

bool preparePrivateFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::stat(name.constData(), &st) != 0) {
        if (errno != ENOENT)
            return false;
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
            S_IRUSR | S_IWUSR);
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    }
    // Never a folder's or a device's mode: only the settings file's own.
    if (!S_ISREG(st.st_mode))
        return false;
    if ((st.st_mode & 07777) != (S_IRUSR | S_IWUSR) && st.st_uid == ::geteuid())
        ::chmod(name.constData(), S_IRUSR | S_IWUSR);
    return true;
}

PluginSettings::PluginSettings(const QString& folder)
{
    if (folder.isEmpty())
        return;
    const QString path = folder + QLatin1Char('/') + settingsFileName();
    ensureSettingsFolder(folder);
    // When the file cannot be made, the path is still opened and every read gives its default.
    preparePrivateFile(path);
    settings = SettingsFile::open(path);
}

PluginSettings::~PluginSettings()
{
    // A failed save at least leaves the old file whole; values another program changed too
    // are told by the program that runs the plug-in.
    if (!settings || settings->held())
        return;
    const SettingsFile::Outcome outcome = settings->save(true);
    // The file is shared with the program in this process: what failed here is not made
    // later by the program's own save, unseen.
    if (!outcome.saved)
        settings->dropChanges();
    const QCoreApplication* app = QCoreApplication::instance();
    QObject* sink
        = app != nullptr ? app->property(settingsNoteSinkProperty).value<QObject*>() : nullptr;
    if (sink == nullptr)
        return;
    // The user is told that the plug-in's values were not saved, as for the program's own.
    if (!outcome.saved)
        QMetaObject::invokeMethod(sink, "tellFailed", Qt::QueuedConnection,
            Q_ARG(QString, settings->path()), Q_ARG(QString, outcome.reason));
    if (!outcome.overlaid.isEmpty())
        QMetaObject::invokeMethod(sink, "tellOverlaid", Qt::QueuedConnection,
            Q_ARG(QString, settings->path()), Q_ARG(QStringList, outcome.overlaid));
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
    return settings ? settings->path() : QString();
}

void setSettingsFileReplaced(SettingsFileReplaced told)
{
    replacedListener = told;
}

void notifySettingsFileReplaced(const QString& path, const QByteArray& bytes)
{
    if (replacedListener)
        replacedListener(path, bytes);
}
