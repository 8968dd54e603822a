#include "opensets.h"

#include "characters.h"
#include "database.h"
#include "targetfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStringList>
#include <sys/stat.h>

namespace
{
const char* const setSuffixes[] = { ".ref", ".ovf", ".idx" };

QMutex registryMutex;

// Every output the user names is written through TargetFile, which refuses the open sets'
// files whichever writer asks.
const bool refusalSet = (TargetFile::setRefusal(&OpenSets::refusal), true);

// Records files as registered, once per registration.
QStringList& registry()
{
    static QStringList sets;
    return sets;
}

// Where path really lies: links followed; a missing file by its folder's real path.
QString realPath(const QString& path)
{
    if (path.isEmpty())
        return QString();
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : folder + QLatin1Char('/') + info.fileName();
}

// True when a and b are one file on the disk (the same device and inode): a hard link
// has a name and a path of its own.
bool sameFile(const QString& a, const QString& b)
{
    struct stat first;
    struct stat second;
    return ::stat(QFile::encodeName(a).constData(), &first) == 0
        && ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}

// True when target (really) is one of the three files of the set of refPath.
bool isFileOf(const QString& target, const QString& refPath)
{
    for (const char* suffix : setSuffixes) {
        const QString file = makeFileName(refPath, QLatin1String(suffix));
        if (realPath(file) == target || sameFile(file, target))
            return true;
    }
    return false;
}
} // namespace

namespace OpenSets
{

void add(const QString& refPath)
{
    if (refPath.isEmpty())
        return;
    QMutexLocker lock(&registryMutex);
    registry() << QFileInfo(refPath).absoluteFilePath();
}

void remove(const QString& refPath)
{
    QMutexLocker lock(&registryMutex);
    registry().removeOne(QFileInfo(refPath).absoluteFilePath());
}

QString setOf(const QString& target)
{
    const QString real = realPath(target);
    if (real.isEmpty())
        return QString();
    // The name as given and the name the links lead to: either may carry the suffix.
    for (const QString& name : { QFileInfo(target).absoluteFilePath(), real }) {
        for (const char* suffix : setSuffixes) {
            if (!name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
                continue;
            const QString records = makeFileName(name, QStringLiteral(".ref"));
            if (QFileInfo(records).isFile() && isFileOf(real, records))
                return records;
        }
    }
    return QString();
}

QString openSetOf(const QString& target)
{
    const QString real = realPath(target);
    if (real.isEmpty())
        return QString();
    QStringList sets;
    {
        QMutexLocker lock(&registryMutex);
        sets = registry();
    }
    for (const QString& records : sets) {
        if (isFileOf(real, records))
            return records;
    }
    const QString records = setOf(target);
    if (!records.isEmpty() && DataBase::heldForWriting(records))
        return records;
    return QString();
}

QString refusal(const QString& target)
{
    const QString records = openSetOf(target);
    if (records.isEmpty())
        return QString();
    QString text = QCoreApplication::translate(
        "OpenSets", "%1 is a file of the open data file %2 and is not replaced");
    text.replace(QStringLiteral("%1"), QFileInfo(target).fileName());
    text.replace(QStringLiteral("%2"), records);
    return text;
}

} // namespace OpenSets
