/*
 * Turns a data file's path into the folders that keep its records' linked files, and decides which
 * paths may be opened, written or taken away. Some checks go by text alone, others ask the disk,
 * either by canonical path or by device and inode, which also recognise a folder mounted in a
 * second place. takeRefusal joins most of the identity checks into one ordered verdict, while
 * confinedPath puts a text check before a disk check. An empty result means opposite things: from
 * takeRefusal and symbolicLinkBelow it means no objection, from confinedPath it means refused.
 */
#include "linkfolders.h"

#include "characters.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <sys/stat.h>

namespace LinkFolders
{

QString setName(const QString& dataFile)
{
    return strippedNode(dataFile);
}

QString associatedFolder(const QString& dataFile)
{
    return strippedPath(dataFile) + QLatin1Char('/') + setName(dataFile);
}

QString linkFolder(const QString& dataFile)
{
    return associatedFolder(dataFile) + QStringLiteral("/link");
}

QString recordFolderName(const QString& setName, int physicalNumber)
{
    // Five is a least width: 123 gives "00123", but 123456 keeps all six digits, so
    // isRecordFolderName accepts longer numbers. The set name stays outside arg(), so a "%1" in it
    // is left alone.
    return setName + QStringLiteral("%1").arg(physicalNumber, 5, 10, QLatin1Char('0'));
}

QString recordFolder(const QString& dataFile, int physicalNumber)
{
    return linkFolder(dataFile) + QLatin1Char('/')
        + recordFolderName(setName(dataFile), physicalNumber);
}

bool isWebAddress(const QString& text)
{
    return text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://"));
}

QStringList linkPathFolders(const QString& linkPath)
{
    QStringList folders;
    for (QString folder : linkPath.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders << folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return folders;
}

bool isPlainRelative(const QString& path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || QDir::isAbsolutePath(path))
        return false;
    // Backslashes count as separators here, so "a\..\b" is refused too. Whole components are
    // compared, so a name such as "a..b" passes.
    const QStringList parts
        = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    return !parts.contains(QStringLiteral(".."));
}

bool isInside(const QString& path, const QString& folder, bool allowSelf)
{
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath() is empty for an entry that does not exist, so a missing path or folder
    // is never inside.
    if (canonicalFolder.isEmpty() || canonical.isEmpty())
        return false;
    if (canonical == canonicalFolder)
        return allowSelf;
    // The closing slash keeps "/d/papers2" from passing as inside "/d/papers". The root already
    // ends in one.
    const QString prefix = canonicalFolder.endsWith(QLatin1Char('/'))
        ? canonicalFolder
        : canonicalFolder + QLatin1Char('/');
    return canonical.startsWith(prefix);
}

namespace
{
    // A folder of the link folder that holds one record's links: the set name and at least
    // five digits.
    bool isRecordFolderName(const QString& name, const QString& setName)
    {
        if (setName.isEmpty() || !name.startsWith(setName, Qt::CaseInsensitive)
            || name.size() < setName.size() + 5)
            return false;
        for (int i = setName.size(); i < name.size(); ++i) {
            // Compared with ASCII digits because QChar::isDigit() would also take the digits of
            // other scripts, which recordFolderName never writes.
            if (name.at(i).unicode() < '0' || name.at(i).unicode() > '9')
                return false;
        }
        return true;
    }

    bool holdsDataFile(const QString& folder)
    {
        return !QDir(folder)
                    .entryList({ QStringLiteral("*.ref") }, QDir::Files | QDir::Hidden)
                    .isEmpty();
    }

    QString refusal(const char* text, const QString& place)
    {
        // The text arrives as a variable, so callers mark their literals with QT_TRANSLATE_NOOP
        // for the translation tools to find them.
        return QCoreApplication::translate("LinkFolders", text)
            .replace(QStringLiteral("%1"), place);
    }
} // namespace

namespace
{
    // Device and inode of the entry at path (followed when follow); false when not there.
    bool linkEntryIdentity(const QString& path, bool follow, dev_t* device, ino_t* inode)
    {
        if (path.isEmpty())
            return false;
        struct stat st;
        const QByteArray name = QFile::encodeName(path);
        // lstat describes a symbolic link itself, stat what it leads to. On failure the outputs
        // stay untouched, so callers must look at the result before comparing them.
        if ((follow ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st)) != 0)
            return false;
        *device = st.st_dev;
        *inode = st.st_ino;
        return true;
    }
} // namespace

bool sameEntry(const QString& one, const QString& other)
{
    dev_t d1 = 0, d2 = 0;
    ino_t i1 = 0, i2 = 0;
    return linkEntryIdentity(one, false, &d1, &i1) && linkEntryIdentity(other, false, &d2, &i2)
        && d1 == d2 && i1 == i2;
}

bool pathWithin(const QString& path, const QString& folder, QString* below)
{
    dev_t top = 0;
    ino_t topInode = 0;
    // The folder is followed, so one given through a symbolic link stands for its target. The
    // entry below is not followed: a link that leads to the folder is not the folder.
    if (!linkEntryIdentity(folder, true, &top, &topInode))
        return false;
    const QFileInfo entry(path);
    dev_t device = 0;
    ino_t inode = 0;
    if (linkEntryIdentity(entry.absoluteFilePath(), false, &device, &inode) && device == top
        && inode == topInode) {
        if (below)
            below->clear();
        return true;
    }
    // The entry counts where it stands: its folder's real path, then each folder above.
    QString at = QFileInfo(entry.absolutePath()).canonicalFilePath();
    QString rest = entry.fileName();
    // For "/d/papers/link/papers00123/a.pdf" and folder "/d/papers/link", the first round compares
    // "/d/papers/link/papers00123" and fails. The second compares "/d/papers/link" with rest
    // "papers00123/a.pdf", which becomes below. Only the entry's folder must exist, not the entry.
    while (!at.isEmpty() && !rest.isEmpty()) {
        if (linkEntryIdentity(at, true, &device, &inode) && device == top && inode == topInode) {
            if (below)
                *below = rest;
            return true;
        }
        if (at == QLatin1String("/"))
            break;
        const int slash = at.lastIndexOf(QLatin1Char('/'));
        rest = at.mid(slash + 1) + QLatin1Char('/') + rest;
        // A slash at position 0 leads to "/", so the root is compared as well before the walk
        // ends.
        at = slash <= 0 ? QStringLiteral("/") : at.left(slash);
    }
    return false;
}

QString setFileOwner(const QString& path)
{
    const QFileInfo entry(path);
    QString name = entry.fileName();
    // Files kept beside a set are hidden ones named after it (".refs.ref.journal").
    if (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    // The first group is greedy, so the last matching extension counts: "a.ref.idx" belongs to the
    // set "a.ref". In "refs.ref.journal" the set is "refs" and the third group holds ".journal".
    static const QRegularExpression setFile(QStringLiteral("^(.+)\\.(ref|ovf|idx|prt)(\\..*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = setFile.match(name);
    if (!match.hasMatch())
        return QString();
    const QString folder = entry.absolutePath() + QLatin1Char('/');
    // The owner is given with ".ref" whichever extension matched: "papers.IDX" yields
    // "papers.ref". When nothing follows the extension, that file need not exist.
    const QString dataFile = folder + match.captured(1) + QStringLiteral(".ref");
    // A name with more after the set's extension ("notes.ref.pdf") is a set's only when
    // that set is there.
    if (match.captured(3).isEmpty() || QFileInfo(dataFile).isFile())
        return QFileInfo(dataFile).absoluteFilePath();
    return QString();
}

QString takeRefusal(const QString& path, const QString& dataFile, int physicalNumber,
    const QString& settingsFolder, const QString& backupFolder)
{
    // The order of the tests matters. A set's files are refused first, even inside the set's own
    // folder. Entries in that folder are then settled before the settings, backup and other-set
    // tests, which therefore do not apply to them.
    const QFileInfo entry(path);
    const QString folder = QFileInfo(entry.absolutePath()).canonicalFilePath();
    if (folder.isEmpty() || entry.fileName().isEmpty())
        return QString();
    // A data file's own files (this set's or another's) are never anyone's links, whatever
    // name reaches them (a hard link, a second mount).
    if (!entry.isDir() || entry.isSymLink()) {
        QString owner = setFileOwner(path);
        if (owner.isEmpty() && !dataFile.isEmpty()) {
            const QString stem = strippedPath(dataFile) + QLatin1Char('/') + setName(dataFile);
            for (const char* suffix : { ".ref", ".ovf", ".idx" }) {
                if (sameEntry(path, stem + QLatin1String(suffix)))
                    owner = QFileInfo(stem + QStringLiteral(".ref")).absoluteFilePath();
            }
        }
        if (!owner.isEmpty())
            return refusal(
                QT_TRANSLATE_NOOP("LinkFolders", "it is one of the files of the data file %1"),
                owner);
    }
    const QString set = setName(dataFile);
    const QString own = set.isEmpty() ? QString() : associatedFolder(dataFile);
    // The set's own folders are known by what they are, not by the name that reaches them.
    const QString links = own + QStringLiteral("/link");
    QString below;
    if (!set.isEmpty() && pathWithin(path, links, &below) && !below.isEmpty()) {
        // With below "papers00123/a.pdf" the record is "papers00123". That passes for physical
        // number 123 and is refused for 7, whose folder is "papers00007".
        const int slash = below.indexOf(QLatin1Char('/'));
        const QString record = slash < 0 ? QString() : below.left(slash);
        if (isRecordFolderName(record, set) && record != recordFolderName(set, physicalNumber))
            return refusal(
                QT_TRANSLATE_NOOP("LinkFolders", "it lies in the folder of another record (%1)"),
                links + QLatin1Char('/') + record);
        return QString();
    }
    // Covers the rest of the associated folder, including the link folder itself. The associated
    // folder itself leaves below empty and goes on to the later tests.
    if (!set.isEmpty() && pathWithin(path, own, &below) && !below.isEmpty())
        return QString();
    QStringList settings { QDir::homePath() + QStringLiteral("/.vorn") };
    if (!settingsFolder.isEmpty())
        settings << settingsFolder;
    for (const QString& place : settings) {
        // A settings folder that does not exist has no canonical path and is skipped.
        const QString top = QFileInfo(place).canonicalFilePath();
        if (!top.isEmpty() && pathWithin(path, top))
            return refusal(
                QT_TRANSLATE_NOOP("LinkFolders", "it lies in the settings folder (%1)"), top);
    }
    const QString backup
        = backupFolder.isEmpty() ? QString() : QFileInfo(backupFolder).canonicalFilePath();
    if (!backup.isEmpty() && pathWithin(path, backup))
        return refusal(
            QT_TRANSLATE_NOOP("LinkFolders", "it lies in the backup folder (%1)"), backup);
    // The folders that hold the entry, nearest first.
    QStringList around;
    // From "/d/notes/link" this collects "/d/notes/link", "/d/notes" and "/d". The root is left
    // out, and a parent equal to its child ends the loop.
    for (QString at = folder; !at.isEmpty() && at != QLatin1String("/");) {
        const QString parent = QFileInfo(at).absolutePath();
        if (QFileInfo(at).fileName().isEmpty() || parent == at)
            break;
        around << at;
        at = parent;
    }
    // A deleted set's folder is told as deleted, not as another set's.
    for (const QString& at : around) {
        // The name alone is not enough: a ".ref" file must lie beside the folder or in it, so an
        // ordinary folder called "deleted" does not cause a refusal.
        if (QFileInfo(at).fileName() == QLatin1String("deleted")
            && (holdsDataFile(QFileInfo(at).absolutePath()) || holdsDataFile(at)))
            return refusal(QT_TRANSLATE_NOOP(
                               "LinkFolders", "it lies in the folder of deleted data files (%1)"),
                at);
    }
    for (const QString& at : around) {
        // The reverse of associatedFolder: "/d/notes" is a set's folder when "/d/notes.ref" is a
        // file.
        const QString dataFileThere = at + QStringLiteral(".ref");
        if (QFileInfo(dataFileThere).isFile())
            return refusal(
                QT_TRANSLATE_NOOP("LinkFolders", "it lies in the folder of another data file (%1)"),
                dataFileThere);
    }
    return QString();
}

QString confinedPath(const QString& folder, const QString& relative)
{
    if (folder.isEmpty() || !isPlainRelative(relative))
        return QString();
    const QString path = folder + QLatin1Char('/') + relative;
    // The folder itself is not allowed here, so a relative path of "." gives an empty result.
    if (!isInside(path, folder))
        return QString();
    return QFileInfo(path).canonicalFilePath();
}

bool isBelow(const QString& top, const QString& path)
{
    const QString cleanTop = QDir::cleanPath(QDir(top).absolutePath());
    // A relative path is taken from top, not from the working directory, and ".." is resolved by
    // text: "../x" under "/d/papers" becomes "/d/x", which is not below.
    const QString cleanPath = QDir::cleanPath(QDir(top).absoluteFilePath(path));
    if (cleanPath == cleanTop)
        return true;
    return cleanPath.startsWith(
        cleanTop.endsWith(QLatin1Char('/')) ? cleanTop : cleanTop + QLatin1Char('/'));
}

QString symbolicLinkBelow(const QString& top, const QString& path, bool withLast)
{
    if (top.isEmpty() || !isBelow(top, path))
        return path;
    const QString cleanTop = QDir::cleanPath(QDir(top).absolutePath());
    const QString cleanPath = QDir::cleanPath(QDir(top).absoluteFilePath(path));
    const QStringList parts
        = cleanPath.mid(cleanTop.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The root starts as an empty string so that the first step gives "/x" and not "//x". Top
    // itself is never tested for being a link.
    QString walked = cleanTop == QLatin1String("/") ? QString() : cleanTop;
    for (int i = 0; i < parts.size(); ++i) {
        walked += QLatin1Char('/') + parts.at(i);
        if (i == parts.size() - 1 && !withLast)
            break;
        const QFileInfo info(walked);
        // Must come before exists(), which follows links: a link whose target is gone would
        // otherwise end the walk as if the way were clear.
        if (info.isSymLink())
            return walked;
        if (!info.exists())
            break;
    }
    return QString();
}

QString symbolicLinkRefusal(const QString& path, const QString& link)
{
    const QString text = QCoreApplication::translate("LinkFolders",
        "[%1] is reached through the symbolic link [%2] and has not been used: nothing in a "
        "data file's folders is read, written or deleted through a symbolic link.");
    // The multi-argument form fills both in one pass: a "%2" in the path stays as it is.
    return text.arg(path, link);
}

bool isOpenableFile(const QString& path)
{
    // Resolving first makes the suffix and permissions those of the target, so a link "a.pdf" to
    // "run.desktop" is refused. A missing file gives an empty path.
    const QFileInfo info(QFileInfo(path).canonicalFilePath());
    if (info.filePath().isEmpty() || !info.isFile())
        return false;
    if (info.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0)
        return false;
    const QFile::Permissions run
        = QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
    // One executable bit for anyone is enough to refuse: mode 0644 passes, 0744 does not.
    return (info.permissions() & run) == 0;
}

} // namespace LinkFolders
