#include "pluginsettings.h"

#include "filelinks.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;

SettingsFileReplaced replacedListener = nullptr;
const QFile::Permissions ownerOnlyFolder = ownerOnly | QFile::ExeOwner;

// A second name for the file at path: a hard link, or where the file system has none, a
// symbolic link or a copy.
bool secondName(const QString& path, const QString& name)
{
    if (FileLinks::hardLink(path, name) == 0)
        return true;
    QFile::remove(name);
    if (QFile::link(path, name))
        return true;
    QFile::remove(name);
    if (QFile::copy(path, name))
        return true;
    QFile::remove(name);
    return false;
}

// Which file the path names now: a write that put a new file in place changes it.
QByteArray fileIdentity(const QString& path)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return QByteArray();
    return QByteArray::number(qulonglong(status.st_ino)) + ' '
        + QByteArray::number(qlonglong(status.st_size)) + ' '
        + QByteArray::number(qlonglong(status.st_mtim.tv_sec)) + '.'
        + QByteArray::number(qlonglong(status.st_mtim.tv_nsec));
}

// A value as the ini file gives it back: numbers, flags and texts come back as text, a
// one-entry list as its entry, other types through their stream form.
QByteArray comparable(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return QByteArray();
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        if (list.size() == 1)
            return comparable(list.first());
        QByteArray text = "list";
        for (const QVariant& entry : list)
            text += ':' + comparable(entry).toHex();
        return list.isEmpty() ? QByteArray() : text;
    }
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QChar:
        return "text:" + value.toString().toUtf8();
    default:
        break;
    }
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << value;
    return bytes;
}

// True when the file at path reads back as every key and value that settings holds. A
// file cut short lacks keys or ends a value early. A file that was not written again is
// taken as Qt reads it, damaged or not.
bool holdsAll(const QString& path, QSettings& settings, bool written)
{
    // A second name for the same file makes Qt read it afresh instead of from its cache.
    static int checks = 0;
    const QString alias = path + QStringLiteral(".check%1.%2").arg(::getpid()).arg(++checks);
    if (!secondName(path, alias))
        return false;
    bool same = true;
    {
        const QSettings reread(alias, QSettings::IniFormat);
        QStringList expected = settings.allKeys();
        QStringList found = reread.allKeys();
        expected.sort();
        found.sort();
        same = (!written || reread.status() == QSettings::NoError) && expected == found;
        for (int i = 0; same && i < expected.size(); ++i)
            same = comparable(settings.value(expected.at(i)))
                == comparable(reread.value(expected.at(i)));
    }
    QFile::remove(alias);
    return same;
}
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
    // A plug-in cannot tell the user; the old file at least stays whole.
    if (settings)
        syncSettingsFile(*settings);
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

bool syncSettingsFile(QSettings& settings)
{
    while (!settings.group().isEmpty())
        settings.endGroup();
    // Qt writes through a symbolic link into the file it leads to: that file is kept.
    const QFileInfo named(settings.fileName());
    const QString path = named.isSymLink() && !named.canonicalFilePath().isEmpty()
        ? named.canonicalFilePath()
        : settings.fileName();
    const QByteArray before = fileIdentity(path);
    // The old file keeps a second name until the new one is known to be whole.
    const QString kept = path + QStringLiteral(".previous%1").arg(::getpid());
    QFile::remove(kept);
    // Only a hard link or a copy keeps the old bytes once Qt has put a new file in place.
    bool keeping = false;
    if (!before.isEmpty()) {
        keeping = FileLinks::hardLink(path, kept) == 0;
        if (!keeping) {
            QFile::remove(kept);
            keeping = QFile::copy(path, kept);
        }
    }
    // Qt keeps the first error: one from reading a damaged file is no failed write.
    const QSettings::Status earlier = settings.status();
    settings.sync();
    bool saved = settings.status() == QSettings::NoError || settings.status() == earlier;
    // An error Qt met on reading hides one met on writing: then the file is checked even
    // when it was not replaced.
    const bool replaced = fileIdentity(path) != before;
    if (saved && (replaced || settings.status() != QSettings::NoError))
        saved = holdsAll(path, settings, replaced);
    if (!saved && keeping && fileIdentity(path) != before)
        ::rename(QFile::encodeName(kept).constData(), QFile::encodeName(path).constData());
    QFile::remove(kept);
    // The new file was renamed into place: the rename reaches the disk with its folder.
    if (saved && replaced) {
        FileLinks::syncFolder(QFileInfo(path).absolutePath());
        if (replacedListener) {
            QFile file(path);
            replacedListener(path, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        }
    }
    return saved;
}

void setSettingsFileReplaced(SettingsFileReplaced told)
{
    replacedListener = told;
}
