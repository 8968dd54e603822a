#include "linkupdate.h"

#include "characters.h"
#include "filelinks.h"
#include "linkfolders.h"
#include "linkmemo.h"
#include "pluginframe.h"
#include "pluginsettings.h"
#include "savefilecommit.h"
#include "setmodes.h"
#include "texttags.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace
{
// A folder of the link folder that holds one record's links: the set name and a number,
// in any case (a file system that ignores case finds the record's folder by it).
bool isRecordFolderName(const QString& name, const QString& setName)
{
    if (setName.isEmpty() || !name.startsWith(setName, Qt::CaseInsensitive)
        || name.size() < setName.size() + 5)
        return false;
    for (int i = setName.size(); i < name.size(); ++i) {
        if (!name.at(i).isDigit() || name.at(i).unicode() > '9')
            return false;
    }
    return true;
}

// The path of file below folder ("sub/paper.pdf"), found by the folders' identity (device
// and inode) and not by their names, which a file system that ignores case may spell in
// another case; empty when file does not lie below folder.
QString pathBelow(const QString& file, const QString& folder)
{
    struct stat top;
    if (::stat(QFile::encodeName(folder).constData(), &top) != 0)
        return QString();
    const QString path = QFileInfo(file).canonicalFilePath();
    for (int slash = path.lastIndexOf(QLatin1Char('/')); slash > 0;
         slash = path.lastIndexOf(QLatin1Char('/'), slash - 1)) {
        struct stat parent;
        if (::stat(QFile::encodeName(path.left(slash)).constData(), &parent) == 0
            && parent.st_dev == top.st_dev && parent.st_ino == top.st_ino)
            return path.mid(slash + 1);
    }
    return QString();
}

// Files a Memo line may never take away: the files of a data-file set (this one or
// another), and what another record's folder in the link folder holds. Other sub-folders
// of the link folder are places a line may name.
bool linkFileTakeable(const QString& file, const QString& linkFolder, const QString& recordFolder,
    const QString& setName)
{
    static const QStringList setSuffixes { QStringLiteral("ref"), QStringLiteral("ovf"),
        QStringLiteral("idx"), QStringLiteral("prt") };
    const QFileInfo info(file);
    if (setSuffixes.contains(info.suffix(), Qt::CaseInsensitive))
        return false;
    const QString below = pathBelow(file, linkFolder);
    const int slash = below.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return true;
    // This record's own folder by its own name; any other spelling of it stays too.
    const QString entry = below.left(slash);
    return entry == QFileInfo(recordFolder).fileName() || !isRecordFolderName(entry, setName);
}

// Whether the two files hold the same bytes.
bool sameBytes(const QString& one, const QString& other)
{
    QFile a(one);
    QFile b(other);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size())
        return false;
    for (;;) {
        const QByteArray left = a.read(1 << 16);
        const QByteArray right = b.read(1 << 16);
        if (left != right)
            return false;
        if (left.isEmpty())
            return a.error() == QFileDevice::NoError && b.error() == QFileDevice::NoError;
    }
}

// The n-th other name for a file: "paper.pdf", "paper-1.pdf", "paper-2.pdf".
QString numberedName(const QString& name, int n)
{
    if (n == 0)
        return name;
    const int point = name.indexOf(QLatin1Char('.'), 1);
    const QString number = QLatin1Char('-') + QString::number(n);
    return point < 0 ? name + number : name.left(point) + number + name.mid(point);
}

} // namespace

// The plug-in keeps its own copy of the file-link seam; a test reaches it by this name.
extern "C" Q_DECL_EXPORT void vornSetLinkFailure(int error)
{
    FileLinks::setLinkFailure(error);
}

// The same for the seam that answers syncs in place of the disk.
extern "C" Q_DECL_EXPORT void vornSetSyncOverride(bool (*answer)(int fd))
{
    setSyncOverride(answer);
}

LinkUpdate::LinkUpdate(QObject* parent)
    : QObject(parent)
{
}

int LinkUpdate::pluginInformation(QString& name, QString& function, int qtVersion)
{
    return PluginFrame::information(name, function, qtVersion, QStringLiteral("LinkUpdate"),
        QStringLiteral("Update link registrations to the current standard (default) mode"), 0x400);
}

QString LinkUpdate::pluginSetting(QString& dataFile, QString& settings)
{
    dataFolder = dataFile.isEmpty() ? QString() : strippedPath(dataFile);
    dataName = dataFile.isEmpty() ? QString() : LinkFolders::setName(dataFile);
    linkPath.clear();
    backupFolder.clear();
    settingsFolder = settings;
    if (!settings.isEmpty()) {
        PluginSettings file(settings);
        linkPath
            = file.read(QStringLiteral("link"), QStringLiteral("linkPath"), QString()).toString();
        // Backups are copies a line may never take files from.
        backupFolder = file.read(QStringLiteral("backup"), QStringLiteral("backupDir"), QString())
                           .toString();
    }
    setLinks.clear();
    unreadMemos.clear();
    const QVariant told = property(EditSetLinksProperty);
    setLinksKnown = told.isValid();
    for (const QString& entry : told.toStringList()) {
        const QStringList parts = entry.split(QLatin1Char('\t'));
        if (parts.size() < 3)
            continue;
        const int physical = parts.at(0).toInt();
        const QString line = parts.mid(2).join(QLatin1Char('\t'));
        if (line.isEmpty()) {
            unreadMemos << physical;
            continue;
        }
        const QString path
            = isLinkedFile(QString(line).replace(QLatin1Char('\\'), QLatin1Char('/')));
        if (!path.isEmpty())
            addNaming({ physical, parts.at(1).toInt(), path });
    }
    folderLinks.clear();
    unreadSets.clear();
    const QVariant folderTold = property(EditFolderLinksProperty);
    folderLinksKnown = folderTold.isValid();
    for (const QString& entry : folderTold.toStringList()) {
        const QString set = entry.section(QLatin1Char('\t'), 0, 0);
        const QString line = entry.section(QLatin1Char('\t'), 1);
        if (line.isEmpty()) {
            if (!unreadSets.contains(set))
                unreadSets << set;
            continue;
        }
        const QString path
            = isLinkedFile(QString(line).replace(QLatin1Char('\\'), QLatin1Char('/')));
        if (!path.isEmpty())
            folderLinks.insert(QFileInfo(path).fileName(), qMakePair(set, path));
    }
    return QStringLiteral("");
}

QString LinkUpdate::otherSetNamer(const QString& entry) const
{
    // Only the data folder itself is searched by every set in it; a set's own folder is its
    // own.
    if (dataFolder.isEmpty() || !LinkFolders::isBelow(dataFolder, entry)
        || LinkFolders::isBelow(dataFolder + QLatin1Char('/') + dataName, entry))
        return QString();
    if (!folderLinksKnown) {
        // Who else names it cannot be known: another set there keeps it.
        const QString own = dataName + QStringLiteral(".ref");
        for (const QString& name :
            QDir(dataFolder).entryList({ QStringLiteral("*.ref") }, QDir::Files, QDir::Name)) {
            if (name != own)
                return tr("the data file %1 in the same folder may name it").arg(name);
        }
        return QString();
    }
    if (!unreadSets.isEmpty())
        return tr("the data file %1 in the same folder cannot be read, so whether it names the "
                  "file is not known")
            .arg(unreadSets.first());
    const auto named = folderLinks.equal_range(QFileInfo(entry).fileName());
    for (auto it = named.first; it != named.second; ++it) {
        const QString path = it.value().second;
        const QString candidate
            = path.startsWith(QLatin1Char('/')) ? path : dataFolder + QLatin1Char('/') + path;
        const QFileInfo info(candidate);
        if (LinkFolders::sameEntry(candidate, entry)
            || (info.isSymLink() && LinkFolders::sameEntry(info.canonicalFilePath(), entry)))
            return tr("the data file %1 in the same folder names it (Link: %2)")
                .arg(it.value().first, path);
    }
    return QString();
}

QStringList LinkUpdate::namingCandidates(const QString& path) const
{
    if (path.startsWith(QLatin1Char('/')))
        return { path };
    const QString linkFolder = dataFolder + QLatin1Char('/') + dataName + QStringLiteral("/link");
    QStringList folders { linkFolder, parentDirectory(linkFolder) };
    if (!dataFolder.isEmpty())
        folders << dataFolder;
    folders << LinkFolders::linkPathFolders(linkPath);
    QStringList candidates;
    for (const QString& folder : folders)
        candidates << folder + QLatin1Char('/') + path;
    return candidates;
}

void LinkUpdate::addNaming(const Naming& naming)
{
    setLinks.insert(QFileInfo(naming.path).fileName(), naming);
    // A line that reaches its file through a symbolic link names the file it leads to too.
    for (const QString& candidate : namingCandidates(naming.path)) {
        const QFileInfo info(candidate);
        if (!info.isSymLink())
            continue;
        const QString target = QFileInfo(info.canonicalFilePath()).fileName();
        if (!target.isEmpty() && target != info.fileName())
            setLinks.insert(target, naming);
    }
}

QString LinkUpdate::otherNamer(const QString& entry) const
{
    if (!unreadMemos.isEmpty())
        return tr("the record with ID %1 cannot be read, so whether it names the file is not "
                  "known")
            .arg(unreadMemos.first());
    const auto named = setLinks.equal_range(QFileInfo(entry).fileName());
    for (auto it = named.first; it != named.second; ++it) {
        const Naming& naming = it.value();
        for (const QString& candidate : namingCandidates(naming.path)) {
            const QFileInfo info(candidate);
            if (LinkFolders::sameEntry(candidate, entry)
                || (info.isSymLink() && LinkFolders::sameEntry(info.canonicalFilePath(), entry)))
                return naming.logical > 0
                    ? tr("record %1 names it too").arg(naming.logical)
                    : tr("the record with ID %1 names it too").arg(naming.physical);
        }
    }
    return QString();
}

void LinkUpdate::clearLeftTemporaries(const QString& folder)
{
    const QStringList left = QDir(folder).entryList(
        { QStringLiteral(".linkupdate-??????") }, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : left) {
        const QString path = folder + QLatin1Char('/') + name;
        const QByteArray encoded = QFile::encodeName(path);
        // A copy being written is locked by its writer; only a regular file no one holds,
        // still the one opened, is taken away.
        const int fd = ::open(encoded.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened;
        struct stat named;
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(encoded.constData(), &named) == 0
            && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
            ::unlink(encoded.constData());
        ::close(fd);
    }
}

QString LinkUpdate::takeRefusal(const QString& path) const
{
    return LinkFolders::takeRefusal(path,
        dataFolder + QLatin1Char('/') + dataName + QStringLiteral(".ref"), recordNumber,
        settingsFolder, backupFolder);
}

int LinkUpdate::pluginOption(bool, int, QWidget*)
{
    return 0;
}

QString LinkUpdate::isLinkedFile(const QString& line) const
{
    return LinkMemo::linkedFile(line);
}

QString LinkUpdate::edit(tagDataItems* record)
{
    notPlaced.clear();
    keptLines.clear();
    // Copies an earlier call left unsettled stay beside their originals: whether that
    // record was written is not known here.
    pending.clear();
    const bool hostTells = property(EditTellsWrittenProperty).toBool();
    // The host lists what could not be placed, whatever the memo becomes. A caller that
    // does not tell when the record is written gets the files moved at once.
    const auto tell = qScopeGuard([this, hostTells]() {
        setProperty(EditNotPlacedProperty, notPlaced);
        if (!hostTells)
            recordWritten(1);
        setProperty(EditWaitsProperty, !pending.isEmpty());
    });
    const QString memo = record->item[10];
    if (memo.isEmpty())
        return QString();
    // Lines are read as the user sees them; a line that stays keeps its effects.
    const QStringList lines = storedMemoLines(memo);
    recordNumber = record->physicalNumber;
    QStringList kept;
    QStringList keptSeen;
    bool placeable = !dataName.isEmpty() && !dataFolder.isEmpty() && record->physicalNumber > 0;
    const QString linkFolder = dataFolder + QLatin1Char('/') + dataName + QStringLiteral("/link");
    const QString recordFolder = linkFolder + QLatin1Char('/')
        + LinkFolders::recordFolderName(dataName, record->physicalNumber);
    // Nothing is placed through a symbolic link in the set's folders: such lines stay.
    const QString linkOnWay
        = placeable ? LinkFolders::symbolicLinkBelow(dataFolder, recordFolder) : QString();
    if (!linkOnWay.isEmpty())
        placeable = false;
    for (const QString& stored : lines) {
        const QString line = LinkMemo::lines(stored).value(0);
        const QString path = isLinkedFile(line);
        if (!path.isEmpty() && !linkOnWay.isEmpty())
            notPlaced << path
                    + tr(": the record's folder would be reached through the symbolic link %1")
                          .arg(linkOnWay);
        if (path.isEmpty() || !placeable || !setEachLinkItem(path, linkFolder, recordFolder)) {
            // A link line the reader mended ("\" to "/") is written as read.
            kept << (line == shownItemText(stored) ? stored : memoLineText(line));
            keptSeen << line;
        }
    }
    keptLines = keptSeen;
    return joinMemoLines(kept);
}

bool LinkUpdate::setEachLinkItem(
    const QString& path, const QString& linkFolder, const QString& recordFolder)
{
    const QString name = QFileInfo(path).fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // A file that was found but could not be placed is told, with why.
    QString why;
    const auto placed = [this, &why](const QString& file, bool done) {
        if (!done)
            notPlaced << file + QStringLiteral(": ") + why;
        return done;
    };
    if (!path.startsWith(QLatin1Char('/'))) {
        // A relative name is looked for only inside each folder: no "..", and no symbolic
        // link that leads out of the folder.
        struct Place {
            QString folder;
            bool move;
        };
        QList<Place> places { { linkFolder, true }, { parentDirectory(linkFolder), true } };
        if (!dataFolder.isEmpty())
            places.append({ dataFolder, true });
        for (const QString& folder : LinkFolders::linkPathFolders(linkPath))
            places.append({ folder, false });
        // Last, the record's own folder: a file an earlier run moved there, whose record
        // was not written then, is found there, and the line is done.
        places.append({ recordFolder, false });
        for (const Place& place : places) {
            const QString found = LinkFolders::confinedPath(place.folder, path);
            if (found.isEmpty())
                continue;
            if (place.folder == recordFolder)
                return QFileInfo(found).isFile();
            if (!linkFileTakeable(found, linkFolder, recordFolder, dataName)) {
                why = tr("it is a data file's own file or lies in another record's folder");
                return placed(found, false);
            }
            const QString entry = place.folder + QLatin1Char('/') + path;
            // Another set's, a backup's, a deleted set's or the settings' files stay where
            // they are, named.
            why = takeRefusal(place.move ? entry : found);
            if (!why.isEmpty())
                return placed(found, false);
            // A move deletes the entry: not through a symbolic link in the data folder.
            if (place.move && LinkFolders::isBelow(dataFolder, entry)
                && !LinkFolders::symbolicLinkBelow(dataFolder, entry, false).isEmpty()) {
                why = tr("it is reached through the symbolic link %1, which is not moved through")
                          .arg(LinkFolders::symbolicLinkBelow(dataFolder, entry, false));
                return placed(found, false);
            }
            QString copy;
            bool reused = false;
            const FileStamp seen = FileStamp::of(entry, false);
            if (!copyLink(found, recordFolder, name, &why, &copy, &reused))
                return placed(found, false);
            // A second line naming the same file is done by the first one's move.
            const bool known = std::any_of(pending.cbegin(), pending.cend(),
                [&copy](const PendingMove& move) { return move.copy == copy; });
            if (place.move && !copy.isEmpty() && !known)
                pending.append({ entry, copy, reused, seen });
            return true;
        }
        // A line that leads nowhere is told, so that no record keeps one unnoticed.
        why = tr("it is in none of the folders where linked files are looked for");
        return placed(path, false);
    }
    // An absolute path is taken only from the data file's folder or a link-path folder.
    QStringList allowed { dataFolder };
    allowed << LinkFolders::linkPathFolders(linkPath);
    for (const QString& folder : allowed) {
        if (!folder.isEmpty() && LinkFolders::isInside(path, folder)) {
            if (!linkFileTakeable(path, linkFolder, recordFolder, dataName)) {
                why = tr("it is a data file's own file or lies in another record's folder");
                return placed(path, false);
            }
            why = takeRefusal(path);
            if (!why.isEmpty())
                return placed(path, false);
            return placed(
                path, copyLink(QFileInfo(path).canonicalFilePath(), recordFolder, name, &why));
        }
    }
    // A line that stays is told, so that no record keeps one unnoticed.
    why = tr("it is outside the data file's folder and the link paths, from which files are "
             "taken");
    return placed(path, false);
}

bool LinkUpdate::copyLink(const QString& source, const QString& folder, const QString& name,
    QString* reason, QString* placedAt, bool* reused)
{
    QString ignored;
    QString& why = reason ? *reason : ignored;
    if (placedAt)
        placedAt->clear();
    if (reused)
        *reused = false;
    const QFileInfo from(source);
    if (!from.isFile()) {
        why = tr("it is not a file");
        return false;
    }
    if (!makeDirectory(folder) || QFileInfo(folder).isSymLink()) {
        why = tr("the folder %1 cannot be made").arg(folder);
        return false;
    }
    // Whatever a killed run left here goes first, also when nothing is copied now.
    clearLeftTemporaries(folder);
    const QString destination = folder + QLatin1Char('/') + name;
    // A link that already points at its place in the record folder is done as it is.
    const QString inPlace = QFileInfo(destination).canonicalFilePath();
    if (!inPlace.isEmpty()
        && (inPlace == from.canonicalFilePath()
            || LinkFolders::sameEntry(inPlace, from.canonicalFilePath())))
        return true;
    // A copy an earlier run made and could not finish (its record was not written) is
    // there already under the name or a numbered one: it serves, and it is never removed
    // on this run's behalf.
    for (int n = 0; n < 1000; ++n) {
        const QString taken = folder + QLatin1Char('/') + numberedName(name, n);
        const QFileInfo there(taken);
        if (!there.exists() && !there.isSymLink())
            break;
        if (there.isFile() && !there.isSymLink() && sameBytes(taken, source)) {
            if (placedAt)
                *placedAt = taken;
            if (reused)
                *reused = true;
            return true;
        }
    }
    // The copy is made under a short temporary name (the name may already be as long as a
    // name can be), synced and read back before it takes a free name in the folder: a file
    // already there (another line's file of the same name) is never replaced, and a failed
    // copy leaves nothing behind.
    QString temporary;
    if (!copyChecked(source, folder, &temporary, &why))
        return false;
    int done = 0;
    QString named;
    for (int n = 0; done == 0 && n < 1000; ++n) {
        named = folder + QLatin1Char('/') + numberedName(name, n);
        done = FileLinks::moveNoReplace(temporary, named);
    }
    if (done != 1) {
        why = tr("it could not be given a name in %1").arg(folder);
        QFile::remove(temporary);
        return false;
    }
    // The copy's name (and the record folder's own, when it is new) must outlast a power
    // cut before anything relies on the copy.
    if (!FileLinks::syncFolder(folder) || !FileLinks::syncFolder(parentDirectory(folder))) {
        why = tr("the folder %1 could not be synced to the disk").arg(folder);
        QFile::remove(named);
        return false;
    }
    if (placedAt)
        *placedAt = named;
    return true;
}

QStringList LinkUpdate::recordWritten(int outcome)
{
    QStringList where;
    const QList<PendingMove> moves = std::exchange(pending, {});
    if (outcome == 1 && setLinksKnown) {
        // The record on the disk names what its kept lines name, no more.
        for (auto it = setLinks.begin(); it != setLinks.end();) {
            if (it.value().physical == recordNumber)
                it = setLinks.erase(it);
            else
                ++it;
        }
        for (const QString& line : std::as_const(keptLines)) {
            const QString path = isLinkedFile(line);
            if (!path.isEmpty())
                addNaming({ recordNumber, 0, path });
        }
    }
    for (const PendingMove& move : moves) {
        QString namer = outcome == 1 && setLinksKnown ? otherNamer(move.entry) : QString();
        if (outcome == 1 && namer.isEmpty())
            namer = otherSetNamer(move.entry);
        if (!namer.isEmpty()) {
            // A file another record's line names stays where that line leads.
            where << tr("%1 stays where it is, as %2; this record's copy is %3.")
                         .arg(move.entry, namer, move.copy);
            continue;
        }
        if (outcome == 1) {
            // The record no longer names the original: it goes.
            QString why;
            if (FileStamp::removeIfUnchanged(move.entry, move.seen, &why, false))
                FileLinks::syncFolder(parentDirectory(move.entry));
            else if (QFileInfo::exists(move.entry) || QFileInfo(move.entry).isSymLink())
                where << tr("%1 is in place as %2, but the original could not be removed (%3): "
                            "the file is in both places.")
                             .arg(move.entry, move.copy, why);
        } else if (outcome == 0) {
            // The record still names the original, which stays; this run's copy goes.
            if (move.reused) {
                where << tr("%1 stays where its line points; %2, there before, stays too.")
                             .arg(move.entry, move.copy);
                continue;
            }
            QFile copy(move.copy);
            if (copy.remove()) {
                FileLinks::syncFolder(parentDirectory(move.copy));
                where << tr("%1 stays where its line points; its copy in %2 was removed.")
                             .arg(move.entry, parentDirectory(move.copy));
            } else {
                where << tr("%1 stays where its line points; its copy %2 could not be removed "
                            "(%3).")
                             .arg(move.entry, move.copy, copy.errorString());
            }
        } else {
            where << tr("%1 stays where its line points, and its copy %2 is kept: whether the "
                        "record was written is not known.")
                         .arg(move.entry, move.copy);
        }
    }
    return where;
}

bool LinkUpdate::copyChecked(
    const QString& source, const QString& folder, QString* temporary, QString* reason)
{
    QFile in(source);
    QTemporaryFile out(folder + QStringLiteral("/.linkupdate-XXXXXX"));
    auto failed = [&](const QString& why) {
        *reason = tr("it could not be copied into %1 (%2)").arg(folder, why);
        return false;
    };
    if (!in.open(QIODevice::ReadOnly))
        return failed(in.errorString());
    if (!out.open())
        return failed(out.errorString());
    // A copy in the set's folders is every writer's of the set: its group and modes.
    const bool setsModes = SetModes::takeFrom(out.handle(), setOfFolder(folder));
    // Held while it is written, so that no later run takes it for one a kill left behind.
    ::flock(out.handle(), LOCK_EX | LOCK_NB);
    QByteArray chunk;
    while (!(chunk = in.read(1 << 16)).isEmpty()) {
        if (out.write(chunk) != chunk.size())
            return failed(out.errorString());
    }
    if (in.error() != QFileDevice::NoError)
        return failed(in.errorString());
    if (!setsModes)
        out.setPermissions(in.permissions());
    QString why;
    if (!syncFile(out, &why))
        return failed(why);
    const QString name = out.fileName();
    out.close();
    if (out.error() != QFileDevice::NoError)
        return failed(out.errorString());
    if (!verifyCopy(name, source, &why))
        return failed(why);
    out.setAutoRemove(false);
    *temporary = name;
    return true;
}

bool LinkUpdate::makeDirectory(const QString& folder)
{
    const QFileInfo info(folder);
    if (info.isDir())
        return true;
    if (info.exists() || info.isSymLink())
        return false;
    // The set's own folder, its link folder and the record's folder are the set's: its
    // group and modes, never this user's umask, so that every writer of the set may use them.
    return SetModes::makeFolder(folder, setOfFolder(folder));
}

QString LinkUpdate::setOfFolder(const QString& folder)
{
    // A hidden name no set takes: the set found is the one whose folders hold folder.
    return SetModes::setBeside(folder + QStringLiteral("/.linkupdate"));
}

QString LinkUpdate::parentDirectory(const QString& path)
{
    return strippedPath(path);
}
