#include "datafileutilities.h"

#include "characters.h"
#include "dataitems.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <filesystem>
#include <system_error>

namespace
{

const qint64 partialHeaderLength = 608;

// Entries of a folder that belong to it: hidden and dot-named ones are skipped. Broken
// links are listed too (they are entries that a copy or erase must handle).
QFileInfoList entriesOf(const QString& folder)
{
    QFileInfoList list;
    if (folder.isEmpty())
        return list;
    const QFileInfoList all = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& info : all) {
        if (!info.fileName().startsWith(QLatin1Char('.')))
            list.append(info);
    }
    return list;
}

bool present(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool isRealFolder(const QString& path)
{
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink();
}

// The path with every link of its existing part resolved, so that two spellings of one
// place compare equal.
QString resolvedPath(const QString& path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QFileInfo info(clean);
    if (info.exists())
        return info.canonicalFilePath();
    const QString parent = info.path();
    if (parent == clean)
        return clean;
    return resolvedPath(parent) + QLatin1Char('/') + info.fileName();
}

bool sameOrInside(const QString& path, const QString& folder)
{
    const QString p = resolvedPath(path);
    const QString f = resolvedPath(folder);
    return p == f || p.startsWith(f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/'));
}

// A link is copied as a link with its own text, never through it.
bool copyEntry(const QString& source, const QString& target)
{
    if (QFileInfo(source).isSymLink()) {
        std::error_code error;
        std::filesystem::copy_symlink(QFile::encodeName(source).toStdString(),
            QFile::encodeName(target).toStdString(), error);
        return !error;
    }
    // A pipe or a device is no file to copy: reading it could block or never end.
    if (!QFileInfo(source).isFile())
        return false;
    return QFile::copy(source, target);
}

// Replaces target by a copy of the file or link source; false when the old target
// cannot be removed or the copy is not made.
bool copyReplacing(const QString& source, const QString& target)
{
    if (!present(target))
        return copyEntry(source, target);
    if (isRealFolder(target))
        return false;
    // The old target stays until its replacement is complete (a full disk keeps it).
    QString temporary;
    {
        QTemporaryFile file(QFileInfo(target).absolutePath() + QStringLiteral("/.vorn-XXXXXX"));
        if (!file.open())
            return false;
        temporary = file.fileName();
    }
    if (!copyEntry(source, temporary)) {
        QFile::remove(temporary);
        return false;
    }
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(temporary).toStdString(),
        QFile::encodeName(target).toStdString(), error);
    if (error)
        QFile::remove(temporary);
    return !error;
}

bool hasPartialHeader(const QString& path, QByteArray* header)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() - partialHeaderLength < 2)
        return false;
    *header = file.read(partialHeaderLength);
    return header->size() == partialHeaderLength;
}

// The NUL-terminated 16-bit text of a header field.
QString headerText(const QByteArray& header, int offset, int units)
{
    QString text;
    for (int i = 0; i < units; ++i) {
        const int at = offset + 2 * i;
        const ushort c = quint8(header.at(at)) | (quint8(header.at(at + 1)) << 8);
        if (c == 0)
            break;
        text.append(QChar(c));
    }
    return text;
}

// What a set consists of beside its own folder.
struct SetEntries {
    QString folder;
    QString base;
    QStringList partialFiles; // partial files saved from this set
    QStringList setFiles; // base + "." + extension
};

bool validBase(const QString& base)
{
    return !base.isEmpty() && !base.startsWith(QLatin1Char('.'));
}

SetEntries collect(const QString& dataFile)
{
    SetEntries set;
    set.folder = QFileInfo(dataFile).absolutePath();
    set.base = strippedNode(dataFile);
    if (!validBase(set.base))
        return set;
    for (const QString& path : findPartialFiles(set.folder)) {
        QByteArray header;
        if (hasPartialHeader(path, &header) && headerText(header, 0, 12) == refDataFile()
            && headerText(header, 24, 256).compare(set.base, Qt::CaseInsensitive) == 0)
            set.partialFiles.append(path);
    }
    const QString prefix = set.base + QLatin1Char('.');
    for (const QFileInfo& info : entriesOf(set.folder)) {
        const QString name = info.fileName();
        if (!name.startsWith(prefix) || name.indexOf(QLatin1Char('.'), prefix.size()) >= 0)
            continue;
        if (info.isSymLink() || !info.isDir())
            set.setFiles.append(set.folder + QLatin1Char('/') + name);
    }
    return set;
}

QString copySet(const SetEntries& set, const QString& backupFolder)
{
    if (!validBase(set.base))
        return set.folder + QLatin1Char('/') + set.base;
    // Copying a set onto itself would remove its files before copying them.
    if (resolvedPath(backupFolder) == resolvedPath(set.folder))
        return backupFolder;
    const QString result = backupDir(
        set.folder + QLatin1Char('/') + set.base, backupFolder + QLatin1Char('/') + set.base);
    if (!result.isEmpty())
        return result;
    for (const QStringList* list : { &set.partialFiles, &set.setFiles }) {
        for (const QString& path : *list) {
            const QString target = backupFolder + QLatin1Char('/') + QFileInfo(path).fileName();
            if (!copyReplacing(path, target))
                return target;
        }
    }
    return QString();
}

} // namespace

QStringList findPartialFiles(const QString& folder)
{
    QStringList found;
    for (const QFileInfo& info : entriesOf(folder)) {
        // A link is not followed, so a linked partial file is never taken for one.
        if (info.isSymLink() || info.isDir() || info.suffix() != QLatin1String("prt"))
            continue;
        const QString path = folder + QLatin1Char('/') + info.fileName();
        QByteArray header;
        if (hasPartialHeader(path, &header))
            found.append(path);
    }
    return found;
}

int eraseDir(const QString& folder)
{
    if (QFileInfo(folder).isSymLink())
        return QFile::remove(folder) ? 0 : 1;
    int failures = 0;
    for (const QFileInfo& info : entriesOf(folder)) {
        const QString path = folder + QLatin1Char('/') + info.fileName();
        if (info.isDir() && !info.isSymLink())
            failures += eraseDir(path);
        else if (!QFile::remove(path))
            ++failures;
    }
    if (!QDir().rmdir(QFileInfo(folder).absoluteFilePath()))
        ++failures;
    return failures;
}

QString backupDir(const QString& source, const QString& target)
{
    if (QFileInfo(source).isSymLink())
        return copyReplacing(source, target) ? QString() : target;
    // A target inside the source would copy the tree into itself.
    if (sameOrInside(target, source))
        return target;
    const QFileInfoList entries = entriesOf(source);
    const QFileInfo targetInfo(target);
    if (targetInfo.isSymLink() && !QFile::remove(target))
        return target;
    if (!isRealFolder(target)) {
        if (present(target) || !QDir().mkdir(target))
            return target;
    }
    for (const QFileInfo& info : entries) {
        const QString from = source + QLatin1Char('/') + info.fileName();
        const QString to = target + QLatin1Char('/') + info.fileName();
        if (info.isDir() && !info.isSymLink()) {
            const QString result = backupDir(from, to);
            if (!result.isEmpty())
                return result;
        } else if (!copyReplacing(from, to)) {
            return to;
        }
    }
    return QString();
}

QString backup(const QString& dataFile, const QString& backupFolder)
{
    return copySet(collect(dataFile), backupFolder);
}

QString deleteAll(const QString& dataFile)
{
    const SetEntries set = collect(dataFile);
    const QString result = copySet(set, set.folder + QStringLiteral("/deleted"));
    if (!result.isEmpty())
        return result;
    const QString own = set.folder + QLatin1Char('/') + set.base;
    if (present(own))
        eraseDir(own);
    for (const QStringList* list : { &set.partialFiles, &set.setFiles }) {
        for (const QString& path : *list) {
            if (present(path) && !QFile::remove(path))
                return path;
        }
    }
    return QString();
}
