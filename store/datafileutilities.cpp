#include "datafileutilities.h"

#include "besidefile.h"
#include "characters.h"
#include "database.h"
#include "datafile.h"
#include "dataitems.h"
#include "disktrace.h"
#include "filelocks.h"
#include "filestamp.h"
#include "linkfolders.h"
#include "opensets.h"
#include "savefilecommit.h"
#include "setidentity.h"
#include "setjournal.h"
#include "setmodes.h"
#include "targetfile.h"
#include "thiscomputer.h"
#include "writeaccess.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

static bool changeLeft(const QString& records, QString* reason, bool mayBeHeld = false);

namespace
{

const qint64 partialHeaderLength = 608;
const qint64 copyChunk = 1 << 16;

enum class Kind { Missing, File, Folder, Link, Special };

// What the entry itself is, without following a link.
Kind kindOf(const QString& path)
{
    struct stat st;
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return Kind::Missing;
    if (S_ISLNK(st.st_mode))
        return Kind::Link;
    if (S_ISDIR(st.st_mode))
        return Kind::Folder;
    return S_ISREG(st.st_mode) ? Kind::File : Kind::Special;
}

// Entries of a folder that belong to it: hidden and dot-named ones are skipped, and so are
// named pipes, devices and sockets, which no copy or erase may open. Broken links are
// listed (they are entries that a copy or erase must handle).
QFileInfoList entriesOf(const QString& folder)
{
    QFileInfoList list;
    if (folder.isEmpty())
        return list;
    const QFileInfoList all = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& info : all) {
        if (info.fileName().startsWith(QLatin1Char('.')))
            continue;
        const Kind kind = kindOf(folder + QLatin1Char('/') + info.fileName());
        if (kind == Kind::File || kind == Kind::Folder || kind == Kind::Link)
            list.append(info);
    }
    return list;
}

bool present(const QString& path)
{
    return kindOf(path) != Kind::Missing;
}

bool isRealFolder(const QString& path)
{
    return kindOf(path) == Kind::Folder;
}

QString systemReason(int error);
QString folderOf(const QString& path);

// Why folder cannot be listed and searched (the system's reason), empty when it can: a
// folder that cannot be read is never taken for an empty one.
QString unreadableFolder(const QString& folder)
{
    const QByteArray name = QFile::encodeName(folder);
    if (::faccessat(AT_FDCWD, name.constData(), R_OK | X_OK, AT_EACCESS) != 0)
        return systemReason(errno);
    DIR* listing = ::opendir(name.constData());
    if (!listing)
        return systemReason(errno);
    ::closedir(listing);
    return QString();
}

// Opens path for reading only when it is a regular file, not through a link; a pipe put
// in its place after listing is refused at once instead of blocking.
bool openRegular(const QString& path, QFile& file, mode_t* mode = nullptr)
{
    const int fd = ::open(
        QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    const bool statted = ::fstat(fd, &st) == 0;
    if (!statted || !S_ISREG(st.st_mode)) {
        // A pipe or device put in the file's place is no file to copy.
        const int error = statted ? EINVAL : errno;
        ::close(fd);
        errno = error;
        return false;
    }
    if (mode)
        *mode = st.st_mode;
    return file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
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

// By the name and by what the folders are (a bind mount of folder is folder).
bool sameOrInside(const QString& path, const QString& folder)
{
    const QString p = resolvedPath(path);
    const QString f = resolvedPath(folder);
    return p == f || p.startsWith(f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/'))
        || LinkFolders::pathWithin(path, folder);
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString translated(const char* text, const QString& path, const QString& why)
{
    return QCoreApplication::translate("DataFileUtilities", text).arg(path, why);
}

// What stopped a copy or deletion: the path, and the system's reason where there is one
// (empty when the path is one that may not be replaced, such as a folder in a file's place).
struct Stop {
    QString path;
    QString reason;
};

// A copy made whole, synced and read back under a hidden name beside its target, which
// it replaces when the whole set is ready.
struct Staged {
    QString temporary;
    QString target;
    qint64 size = -1; // the bytes of a file's copy; -1 for a link
    QByteArray digest; // of what the copy holds (see contentDigest)
};

// What a file holds, or the text a link says, as one digest: two entries with the same
// digest hold the same.
QByteArray linkDigest(const QByteArray& text)
{
    return QCryptographicHash::hash(QByteArray("link\0") + text, QCryptographicHash::Sha256);
}

// Copies files and links under temporary names first and puts them in place only when
// every copy is whole, so that a failure (a full disk, a disk that reports its error only
// at sync or close) leaves every file of an earlier copy as it was. What is not put in
// place is removed again, and so are the folders made for it.
class StagedCopy
{
public:
    StagedCopy() = default;
    StagedCopy(const StagedCopy&) = delete;
    StagedCopy& operator=(const StagedCopy&) = delete;
    ~StagedCopy()
    {
        discard();
        release();
        for (const int fd : holds)
            ::close(fd);
    }

    bool stage(const QString& source, const QString& target);
    bool stageTree(const QString& source, const QString& target);
    // Puts every copy in place. With hold, the earlier copies keep their second names until
    // release() or putBack(), which brings them back when a later step fails.
    bool commit(bool hold = false);
    // The copies staged and not yet in place, and those the last commit put in place.
    const QVector<Staged>& pending() const { return staged; }
    const QVector<Staged>& placed() const { return inPlace; }
    void release();
    bool putBack();
    // The staged copy for target, empty when there is none.
    QString temporaryFor(const QString& target) const;
    // The folders made for the copies staged.
    const QStringList& made() const { return madeFolders; }

    Stop stop;
    // A backup holds copies: a link is copied as what it leads to, read through it (never
    // written through). Without it a link is copied as a link.
    bool followLinks = false;
    // When set, the copies switch whole through this intent file (see writeSwitch): a kill
    // or power cut while they replace the earlier ones leaves the earlier copies or the new.
    // Only the set switchBase's own files may be staged then, all in the intent's folder.
    QString switchFile;
    QString switchBase;
    // When set, the copies and folders made take the group and modes of this set's records
    // file (SetModes): what is copied into a set's folders is every writer's of the set.
    QString modesOf;
    // The set whose folder the first tree copied is: its copies' folders are the set's.
    QString treeSet;
    // Whose links are followed: the set's own user's (and root's). A link another user
    // planted in the set's folder is named and not followed. -1: anyone's.
    uid_t linkMaker = uid_t(-1);
    // What others may do to copies of files below a followed link: no more than they could
    // do to the files there.
    mode_t reachMask = 0777;
    // Told of each chunk copied: the bytes copied by every copy sharing copied, of total.
    const CopyProgress* progress = nullptr;
    qint64* copied = nullptr;
    qint64 total = 0;
    // Who may read the set where it lies (its group, others): a link that leads where they
    // could not read is named and not followed, for its copy would be theirs. 0: no one.
    mode_t readers = 0;
    gid_t readersGroup = gid_t(-1);
    // How deep below a followed link the copy is: each file there is judged as the link.
    int belowLink = 0;

private:
    bool stageFile(const QString& source, const QString& target, mode_t modeMask = 0777);
    bool stageLink(const QString& source, const QString& target);
    bool stageThrough(const QString& link, const QString& target);
    bool stageFolder(const QString& source, const QString& target);
    bool closedToReaders(const QString& real, Kind kind) const;
    void holdFolder(const QString& folder);
    bool fail(const QString& path, const QString& reason = QString())
    {
        stop = { path, reason };
        return false;
    }
    void discard();

    QVector<Staged> staged;
    QVector<Staged> inPlace;
    QStringList madeFolders;
    // What a held commit put in place, and the earlier copies' second names.
    QVector<Staged> held;
    QStringList heldKept;
    QVector<bool> heldExisted;
    QStringList heldFolders;
    // The folders held shared while copies are staged below them, and their descriptors.
    QStringList holdsFor;
    QVector<int> holds;
    // The folders (device, inode) a copy that follows links is inside now: a link back to
    // one of them would copy it for ever.
    QVector<QPair<quint64, quint64>> walking;
};

// A hidden name beside target; it does not repeat target's name, which may already be as
// long as a name can be.
QString temporaryTemplate(const QString& target)
{
    return QFileInfo(target).absolutePath() + QStringLiteral("/.copy-XXXXXX");
}

// A new file under a free hidden name in folder, open for writing, removed again unless
// kept. Made by name (never unnamed), so that every write to it is told under its name.
class HiddenFile
{
public:
    explicit HiddenFile(const QString& folder)
    {
        const QString chars
            = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
        for (int attempt = 0; attempt < 64 && fd < 0; ++attempt) {
            QString candidate = folder + QStringLiteral("/.copy-");
            for (int i = 0; i < 6; ++i)
                candidate += chars.at(int(QRandomGenerator::global()->bounded(chars.size())));
            fd = ::open(QFile::encodeName(candidate).constData(),
                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0)
                path = candidate;
            else if (errno != EEXIST)
                break;
        }
        error = fd < 0 ? errno : 0;
        if (fd >= 0)
            DiskTrace::tellPath(DiskTrace::Create, path);
    }
    ~HiddenFile()
    {
        closeFile(nullptr);
        if (!kept && !path.isEmpty())
            QFile::remove(path);
    }
    HiddenFile(const HiddenFile&) = delete;
    HiddenFile& operator=(const HiddenFile&) = delete;

    bool write(const QByteArray& bytes, QString* why)
    {
        if (!writeHandle(fd, bytes, why))
            return false;
        if (DiskTrace::listening())
            DiskTrace::tell(DiskTrace::Write, fd, size, bytes.constData(), bytes.size());
        size += bytes.size();
        return true;
    }
    // Syncs and closes the file: true when the disk took every byte.
    bool finish(QString* why) { return syncHandle(fd, why) && closeFile(why); }

    int fd = -1;
    int error = 0; // why no file could be made
    QString path;
    qint64 size = 0;
    bool kept = false;

private:
    bool closeFile(QString* why)
    {
        if (fd < 0)
            return true;
        const int result = ::close(fd);
        fd = -1;
        if (result != 0 && why)
            *why = systemReason(errno);
        return result == 0;
    }
};

// A run that clears what killed runs staged passes over a folder another run holds (see
// clearStagedBelow): the folder that copies go below is held shared, from before the first
// hidden name is made there until every copy is in place or gone again. One hold covers the
// whole tree below it.
void StagedCopy::holdFolder(const QString& folder)
{
    for (const QString& held : holdsFor) {
        if (folder == held || folder.startsWith(held + QLatin1Char('/')))
            return;
    }
    // The folder itself, also where a symbolic link leads: a clearing may come by another
    // name. Where it cannot be opened, a clearing cannot look into it either.
    const int fd
        = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    FileLocks::lockFile(fd, LOCK_SH);
    holdsFor.append(folder);
    holds.append(fd);
}

bool StagedCopy::stageFile(const QString& source, const QString& target, mode_t modeMask)
{
    if (belowLink > 0 && closedToReaders(QFileInfo(source).canonicalFilePath(), Kind::File))
        return fail(source,
            QCoreApplication::translate("DataFileUtilities",
                "%1 is reached through a symbolic link, and those who may read the data file "
                "may not read it there (it is of another group, or a folder on the way is "
                "closed to them): its copy in the backup folder would open it to them. Nothing "
                "was replaced.")
                .replace(QStringLiteral("%1"), source));
    QFile in;
    mode_t mode = 0;
    if (!openRegular(source, in, &mode))
        return fail(target, translated("%1 cannot be read: %2", source, systemReason(errno)));
    HiddenFile out(QFileInfo(target).absolutePath());
    if (out.fd < 0)
        return fail(target, systemReason(out.error));
    if (modesOf.isEmpty() || !SetModes::takeFrom(out.fd, modesOf))
        ::fchmod(out.fd, mode & modeMask & reachMask);
    QByteArray chunk;
    QString why;
    QCryptographicHash digest(QCryptographicHash::Sha256);
    // Straight to the descriptor: a write the disk cuts short names the system's reason.
    while (!(chunk = in.read(copyChunk)).isEmpty()) {
        digest.addData(chunk);
        if (!out.write(chunk, &why))
            return fail(target, why);
        if (progress && *progress && copied)
            (*progress)(*copied += chunk.size(), total);
    }
    if (in.error() != QFileDevice::NoError)
        return fail(target, translated("%1 cannot be read: %2", source, in.errorString()));
    if (!out.finish(&why))
        return fail(target, why);
    if (!verifyCopy(out.path, source, &why))
        return fail(target, why);
    out.kept = true;
    staged.append({ out.path, target, out.size, digest.result() });
    return true;
}

bool StagedCopy::stageLink(const QString& source, const QString& target)
{
    // A free hidden name, taken by the link at once.
    QString temporary;
    {
        QTemporaryFile claim(temporaryTemplate(target));
        if (!claim.open())
            return fail(target, claim.errorString());
        temporary = claim.fileName();
    }
    std::error_code error;
    std::filesystem::copy_symlink(
        QFile::encodeName(source).toStdString(), QFile::encodeName(temporary).toStdString(), error);
    if (error)
        return fail(target, QString::fromLocal8Bit(error.message().c_str()));
    const auto text = std::filesystem::read_symlink(QFile::encodeName(source).toStdString(), error);
    staged.append({ temporary, target, -1, linkDigest(QByteArray::fromStdString(text.string())) });
    return true;
}

// Stages a copy of the file or link source for target; a link is copied as a link with its
// own text, never through it. A folder, pipe or device in the target's place stops it.
bool StagedCopy::stage(const QString& source, const QString& target)
{
    holdFolder(folderOf(target));
    // A link followed is copied as what it leads to every time: a folder it leads to goes
    // into the folder an earlier copy made of it.
    if (followLinks && kindOf(source) == Kind::Link)
        return stageThrough(source, target);
    const Kind targetKind = kindOf(target);
    if (targetKind == Kind::Folder || targetKind == Kind::Special)
        return fail(target);
    switch (kindOf(source)) {
    case Kind::Link:
        return stageLink(source, target);
    case Kind::File:
        return stageFile(source, target);
    default:
        return fail(target);
    }
}

// The folder (or file) at path as (device, inode), following links; (0, 0) where it cannot
// be looked at.
QPair<quint64, quint64> folderKey(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return { 0, 0 };
    return { quint64(st.st_dev), quint64(st.st_ino) };
}

// What the link at path says, for messages.
QString linkText(const QString& path)
{
    std::error_code error;
    const auto text = std::filesystem::read_symlink(QFile::encodeName(path).toStdString(), error);
    return error ? QString() : QFile::decodeName(QByteArray::fromStdString(text.string()));
}

QString linkRefusal(const char* text, const QString& link)
{
    QString leads = linkText(link);
    const QString real = QFileInfo(link).canonicalFilePath();
    if (!real.isEmpty() && real != leads)
        leads += QStringLiteral(" (") + real + QLatin1Char(')');
    // The link's path goes in last, so that a "%2" in it stays as it is.
    return QCoreApplication::translate("DataFileUtilities", text)
        .replace(QStringLiteral("%2"), leads)
        .replace(QStringLiteral("%1"), link);
}

// The modes by which the file at path can be read by others through its folders: a folder
// above it that its group or others may not search closes it to them. With group, the
// group class is the members of that group: a folder of another group lets them in only
// as it lets others.
mode_t reachableModes(const QString& path, gid_t group = gid_t(-1))
{
    mode_t mask = 0777;
    QString folder = QFileInfo(path).absolutePath();
    for (;;) {
        struct stat st = {};
        if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
            return 0700;
        if (!(st.st_mode & S_IXOTH))
            mask &= ~mode_t(S_IRWXO);
        if (!(st.st_mode & (group == gid_t(-1) || st.st_gid == group ? S_IXGRP : S_IXOTH)))
            mask &= ~mode_t(S_IRWXG);
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            return mask;
        folder = parent;
    }
}

// Whether some of the set's readers (its group, others) may read the copy of the file or
// folder at real but could not read it there: a folder on the way is closed to them, or
// (for a file) its modes let them read it only as the set's group, which it is not.
bool StagedCopy::closedToReaders(const QString& real, Kind kind) const
{
    if (readers == 0 || (kind != Kind::File && kind != Kind::Folder))
        return false;
    const bool folder = kind == Kind::Folder;
    const mode_t reach
        = reachableModes(folder ? real + QStringLiteral("/-") : real, readersGroup) & reachMask;
    if (folder)
        return readers & ~reach & (S_IXGRP | S_IXOTH);
    struct stat st = {};
    if (::stat(QFile::encodeName(real).constData(), &st) != 0)
        return false;
    // The copy keeps its modes, in a folder of the set's group.
    mode_t copyReaders = 0;
    if (st.st_mode & S_IRGRP)
        copyReaders |= S_IRWXG;
    if (st.st_mode & S_IROTH)
        copyReaders |= S_IRWXO;
    mode_t mayRead = reach;
    if (!(st.st_mode & S_IROTH))
        mayRead &= ~mode_t(S_IRWXO);
    if (!(st.st_mode & (st.st_gid == readersGroup ? S_IRGRP : S_IROTH)))
        mayRead &= ~mode_t(S_IRWXG);
    return readers & copyReaders & ~mayRead;
}

// Stages a copy of what the link leads to, read through it: a file as a file, a folder as a
// folder of copies. A link that leads nowhere, to no file or folder, back into a folder
// being copied or to a folder holding the target stops the copy, naming the link.
bool StagedCopy::stageThrough(const QString& link, const QString& target)
{
    struct stat made = {};
    if (linkMaker != uid_t(-1) && ::lstat(QFile::encodeName(link).constData(), &made) == 0
        && made.st_uid != linkMaker && made.st_uid != 0)
        return fail(link,
            linkRefusal(QT_TRANSLATE_NOOP("DataFileUtilities",
                            "%1 is a symbolic link to %2 that another user made: a backup "
                            "follows only the links the data file's own user made, for what "
                            "another user's link leads to may be no one else's to read. "
                            "Nothing was replaced. Remove the link (or have its maker replace "
                            "it with a copy), then back up again."),
                link)
                .replace(QStringLiteral("another user made"),
                    QStringLiteral("user ") + BesideFile::userName(made.st_uid)
                        + QStringLiteral(" made")));
    const QString real = QFileInfo(link).canonicalFilePath();
    // A link still where the way was followed is one that could not be (a folder on it
    // closed to this user): it cannot be reached, whatever it leads to.
    if (real.isEmpty() || kindOf(real) == Kind::Missing || kindOf(real) == Kind::Link)
        return fail(link,
            linkRefusal(QT_TRANSLATE_NOOP("DataFileUtilities",
                            "%1 is a symbolic link to %2, which does not exist (or cannot be "
                            "reached): a backup copies what a link leads to. Restore what it "
                            "leads to, or remove the link, then back up again."),
                link));
    const Kind kind = kindOf(real);
    if (closedToReaders(real, kind))
        return fail(link,
            linkRefusal(QT_TRANSLATE_NOOP("DataFileUtilities",
                            "%1 is a symbolic link to %2, which those who may read the data "
                            "file cannot read (a folder on the way is closed to them): its copy "
                            "in the backup folder would open it to them. Nothing was replaced. "
                            "Replace the link with a copy, or open that folder to them, then "
                            "back up again."),
                link));
    // No file is ever copied onto itself (a set file linked into the backup folder).
    if (kind == Kind::File && kindOf(target) == Kind::File && folderKey(target) == folderKey(real))
        return fail(link,
            linkRefusal(QT_TRANSLATE_NOOP("DataFileUtilities",
                            "%1 is a symbolic link to %2, the very file its copy would "
                            "replace."),
                link));
    if (kind == Kind::File) {
        const Kind targetKind = kindOf(target);
        if (targetKind == Kind::Folder || targetKind == Kind::Special)
            return fail(target);
        // The copy is no more readable than the file was where the link leads.
        return stageFile(real, target, reachableModes(real));
    }
    if (kind != Kind::Folder)
        return fail(link,
            linkRefusal(QT_TRANSLATE_NOOP("DataFileUtilities",
                            "%1 is a symbolic link to %2, which is no file or folder that can "
                            "be copied (a pipe, a socket or a device)."),
                link));
    if (walking.contains(folderKey(real)))
        return fail(link,
            linkRefusal(QT_TRANSLATE_NOOP("DataFileUtilities",
                            "%1 is a symbolic link to %2, a folder that holds the link itself: "
                            "its copy would never end. Remove the link, then back up again."),
                link));
    if (sameOrInside(target, real))
        return fail(link,
            linkRefusal(QT_TRANSLATE_NOOP("DataFileUtilities",
                            "%1 is a symbolic link to %2, a folder that holds the backup "
                            "folder: it would be copied into itself."),
                link));
    const mode_t outer = reachMask;
    reachMask &= reachableModes(real + QStringLiteral("/-"));
    ++belowLink;
    const bool done = stageTree(real, target);
    --belowLink;
    reachMask = outer;
    return done;
}

bool StagedCopy::stageTree(const QString& source, const QString& target)
{
    if (treeSet.isEmpty()) {
        const QString own = source + QStringLiteral(".ref");
        treeSet = SetModes::isRecordsFile(own) ? own : SetModes::setBeside(source);
    }
    if (kindOf(source) == Kind::Link)
        return stage(source, target);
    if (followLinks) {
        walking.append(folderKey(source));
        const bool done = stageFolder(source, target);
        walking.removeLast();
        return done;
    }
    return stageFolder(source, target);
}

bool StagedCopy::stageFolder(const QString& source, const QString& target)
{
    // A target inside the source would copy the tree into itself.
    if (sameOrInside(target, source))
        return fail(target);
    holdFolder(folderOf(target));
    if (isRealFolder(source)) {
        const QString unread = unreadableFolder(source);
        if (!unread.isEmpty())
            return fail(target, translated("%1 cannot be read: %2", source, unread));
    }
    const QFileInfoList entries = entriesOf(source);
    // A backup never writes through a link in the backup folder, nor takes it away unasked.
    if (followLinks && kindOf(target) == Kind::Link)
        return fail(target,
            linkRefusal(QT_TRANSLATE_NOOP("DataFileUtilities",
                            "%1 is a symbolic link to %2 in the backup folder, where the copy "
                            "of a folder goes: a backup never copies through a link there, nor "
                            "replaces it. Remove the link (what it leads to stays), or choose "
                            "another folder, then back up again."),
                target));
    if (kindOf(target) == Kind::Link && !QFile::remove(target))
        return fail(target, systemReason(errno));
    if (!isRealFolder(target)) {
        if (present(target))
            return fail(target);
        // A copy of a set's folder holds that set's files: the set's group and modes, never
        // the copier's umask (nor the backup folder's).
        if (!SetModes::makeCopyFolder(target, modesOf.isEmpty() ? treeSet : modesOf))
            return fail(target, systemReason(errno));
        madeFolders.append(target);
    }
    for (const QFileInfo& info : entries) {
        const QString from = source + QLatin1Char('/') + info.fileName();
        const QString to = target + QLatin1Char('/') + info.fileName();
        const bool done = kindOf(from) == Kind::Folder ? stageTree(from, to) : stage(from, to);
        if (!done)
            return false;
    }
    return true;
}

bool renamed(const QString& from, const QString& to)
{
    DiskTrace::tellMove(DiskTrace::Rename, from, to);
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// A second name for the earlier copy at target, kept until every new copy is in place;
// empty when target holds nothing (or a second name cannot be made).
QString keepEarlier(const QString& target)
{
    const Kind kind = kindOf(target);
    if (kind != Kind::File && kind != Kind::Link)
        return QString();
    QString keep;
    {
        QTemporaryFile claim(temporaryTemplate(target));
        if (!claim.open())
            return QString();
        keep = claim.fileName();
    }
    // A hard link costs no room; where the file system has none, nothing can be put back.
    DiskTrace::tellMove(DiskTrace::Link, target, keep);
    return ::link(QFile::encodeName(target).constData(), QFile::encodeName(keep).constData()) == 0
        ? keep
        : QString();
}

bool removed(const QString& path)
{
    DiskTrace::tellPath(DiskTrace::Remove, path);
    return QFile::remove(path);
}

QString folderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

// The intent of a switch: a hidden file in the backup folder that only its maker may write
// (0644), naming the set (its name and its identity, read from the staged records copy)
// and, for each of the set's files, its staged copy, its size and the earlier copy's
// second name, all plain names in that folder. It is written whole, synced and renamed into
// place only when every copy is synced, and removed only when every copy is in place on the
// disk. Whoever finds it (the next backup of the set into the folder, the opening of the
// set there) finishes the switch, but only when a writer of the set made it and it names
// nothing but the set's own files; without it the earlier copies stand.
const QByteArray switchMagic = "vorn backup switch 2";
const QByteArray switchSet = "set";
const QByteArray switchEnd = "end";
// Far more than three entries with the longest names take.
const qint64 switchLimit = 16 * 1024;

QString switchPath(const QString& folder, const QString& base)
{
    // The set's name may be as long as a name can be: it is named by a short digest.
    const QByteArray digest
        = QCryptographicHash::hash(base.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return folder + QStringLiteral("/.vorn-switch-") + QString::fromLatin1(digest);
}

QByteArray switchName(const QString& name)
{
    return name.isEmpty() ? QByteArray("-") : QFile::encodeName(name).toPercentEncoding();
}

QString fromSwitchName(const QByteArray& name)
{
    return name == "-" ? QString() : QFile::decodeName(QByteArray::fromPercentEncoding(name));
}

// The hidden names a backup gives its staged copies and the earlier copies' second names.
bool stagingName(const QString& name)
{
    if (name.size() != 12 || !name.startsWith(QLatin1String(".copy-")))
        return false;
    for (int i = 6; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (!(c.isDigit() || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    }
    return true;
}

// The set's files a switch may replace: its three files, and the note of writes that
// landed after a take-over, which names records of that records file and goes with it.
QStringList setFileNames(const QString& base)
{
    return { base + QStringLiteral(".ref"), base + QStringLiteral(".ovf"),
        base + QStringLiteral(".idx"),
        SetJournal::landedWritesName(base + QStringLiteral(".ref")) };
}

// One file of the switch: names in the intent's folder.
struct SwitchEntry {
    QString temporary;
    QString target;
    qint64 size = -1; // -1: the staged copy is a link
    QString kept;
};

struct Intent {
    QString base;
    QByteArray id; // the set's id; empty when the set had none
    QVector<SwitchEntry> entries;
};

QString says(const char* text)
{
    return QCoreApplication::translate("DataFileUtilities", text);
}

// Reads an intent; false with the reason when it is not one whole intent naming only the
// set base's own files and hidden copies beside them.
bool parseIntent(const QByteArray& bytes, const QString& base, Intent* intent, QString* why)
{
    const QList<QByteArray> lines = bytes.split('\n');
    // Whole: the header, the set, the entries, the end line and nothing after its line end.
    if (lines.size() < 4 || lines.first() != switchMagic || lines.at(lines.size() - 2) != switchEnd
        || !lines.last().isEmpty()) {
        *why = says("is no whole backup switch of this version");
        return false;
    }
    const QList<QByteArray> set = lines.at(1).split('\t');
    if (set.size() != 3 || set.at(0) != switchSet) {
        *why = says("is no whole backup switch of this version");
        return false;
    }
    intent->base = fromSwitchName(set.at(1));
    intent->id = set.at(2) == "-" ? QByteArray() : QByteArray::fromHex(set.at(2));
    if (intent->base != base || (set.at(2) != "-" && intent->id.size() != SetIdentity::IdBytes)) {
        *why = says("names another data file");
        return false;
    }
    const QStringList own = setFileNames(base);
    QStringList seen;
    for (int i = 2; i < lines.size() - 2; ++i) {
        const QList<QByteArray> fields = lines.at(i).split('\t');
        bool number = false;
        SwitchEntry entry;
        if (fields.size() == 4) {
            entry.temporary = fromSwitchName(fields.at(0));
            entry.target = fromSwitchName(fields.at(1));
            entry.size = fields.at(2).toLongLong(&number);
            entry.kept = fromSwitchName(fields.at(3));
        }
        const bool plain = number && entry.size >= -1 && own.contains(entry.target)
            && stagingName(entry.temporary) && (entry.kept.isEmpty() || stagingName(entry.kept));
        if (!plain || seen.contains(entry.target) || seen.contains(entry.temporary)
            || (!entry.kept.isEmpty() && seen.contains(entry.kept))) {
            *why = says("names files that are not this data file's own");
            return false;
        }
        seen << entry.target << entry.temporary;
        if (!entry.kept.isEmpty())
            seen << entry.kept;
        intent->entries.append(entry);
    }
    // The records copy tells which set it is; without one the intent may name no set id.
    if (!seen.contains(own.first()) && !intent->id.isEmpty()) {
        *why = says("names no records file");
        return false;
    }
    return true;
}

// Removes the intent for good: from then on the copies in place are the backup.
void dropSwitch(const QString& path)
{
    removed(path);
    syncFolder(folderOf(path));
}

// Writes the intent for the staged set files, once everything it names is on the disk.
bool writeSwitch(const QString& path, const QString& base, const QVector<Staged>& staged,
    const QStringList& kept, QString* why)
{
    const QString folder = folderOf(path);
    // The staged copies' names are on the disk first.
    syncFolder(folder);
    QByteArray id = "-";
    for (const Staged& copy : staged) {
        SetIdentity identity;
        if (QFileInfo(copy.target).fileName() == base + QStringLiteral(".ref")
            && SetIdentity::readFile(copy.temporary, &identity))
            id = identity.id.toHex();
    }
    QByteArray text = switchMagic + '\n' + switchSet + '\t' + switchName(base) + '\t' + id + '\n';
    for (int i = 0; i < staged.size(); ++i) {
        const Staged& copy = staged.at(i);
        const QString keep = kept.value(i);
        text += switchName(QFileInfo(copy.temporary).fileName()) + '\t'
            + switchName(QFileInfo(copy.target).fileName()) + '\t' + QByteArray::number(copy.size)
            + '\t' + switchName(keep.isEmpty() ? QString() : QFileInfo(keep).fileName()) + '\n';
    }
    text += switchEnd + '\n';
    HiddenFile out(folder);
    if (out.fd < 0) {
        *why = systemReason(out.error);
        return false;
    }
    // Only its maker may write it, whatever the folder's default ACL would give; others who
    // open the set may read it, to finish the switch or to say why they cannot.
    ::fchmod(out.fd, 0644);
    if (!out.write(text, why) || !out.finish(why))
        return false;
    if (!renamed(out.path, path)) {
        *why = systemReason(errno);
        return false;
    }
    out.kept = true;
    // From here the switch is decided.
    syncFolder(folder);
    return true;
}

// A descriptor closed when it goes out of scope.
struct Handle {
    explicit Handle(int f = -1)
        : fd(f)
    {
    }
    ~Handle()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    int fd;
};

// Finishes the switch of the set base left in folder, reaching every file relative to the
// folder without following a link. Carried out only when the intent is a regular file with
// one name, made by a user who may write the set's files and writable by no one else, that
// names only the set's own files and the identity its staged records copy holds. Anything
// else is left as it is and returned with the reason (so is a switch that cannot be
// finished here, such as on a read-only disk); an empty path: no switch is left.
Stop finishSwitch(const QString& folderPath, const QString& base)
{
    const QString intentPath = switchPath(folderPath, base);
    const QByteArray intentName = QFile::encodeName(QFileInfo(intentPath).fileName());
    const auto left = [&intentPath](const QString& why) { return Stop { intentPath, why }; };
    // Links above the set's folder are the user's to choose; from the folder down none is
    // followed.
    const QString canonical = QFileInfo(folderPath).canonicalFilePath();
    if (canonical.isEmpty())
        return Stop();
    // Reached by path alone, so that a folder one may search but not list is looked into.
    const Handle folder(::open(
        QFile::encodeName(canonical).constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.fd < 0)
        return Stop();
    struct stat ist = {};
    if (::fstatat(folder.fd, intentName.constData(), &ist, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Stop() : left(systemReason(errno));
    const struct stat& st = ist;
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1)
        return left(says("is no regular file with one name; it was left as it is"));

    // Who may write the set: each of its files as it lies in the folder, for the switch
    // replaces each. Where none is there yet, only the opener's or root's own intent counts.
    bool trusted = true;
    bool found = false;
    for (const QString& name : setFileNames(base)) {
        const QByteArray encoded = QFile::encodeName(name);
        struct stat set = {};
        if (::fstatat(folder.fd, encoded.constData(), &set, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        found = true;
        if (!S_ISREG(set.st_mode)) {
            // A link or anything else in a set file's place: only its own owner's switch
            // may replace it.
            trusted = trusted && set.st_uid == st.st_uid;
            continue;
        }
        const Handle file(::openat(
            folder.fd, encoded.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        const QString setPath = folderPath + QLatin1Char('/') + name;
        trusted = trusted && file.fd >= 0 && ::fstat(file.fd, &set) == 0
            && WriteAccess::userMayWrite(st.st_uid, set, setPath, file.fd)
            && WriteAccess::onlyWritersMayWrite(st, set, intentPath, setPath, -1, file.fd);
    }
    if (!found)
        trusted
            = (st.st_uid == ::geteuid() || st.st_uid == 0) && !(st.st_mode & (S_IWGRP | S_IWOTH));
    if (!trusted) {
        return left(says("was made by user %1, who may not write this data file, or may be "
                         "written by such users; it was left as it is")
                        .arg(BesideFile::userName(st.st_uid)));
    }
    // The file judged is the file read.
    const Handle in(::openat(
        folder.fd, intentName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened = {};
    if (in.fd < 0)
        return left(says("cannot be read: %1").arg(systemReason(errno)));
    if (::fstat(in.fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino
        || opened.st_nlink != 1 || opened.st_uid != st.st_uid || opened.st_mode != st.st_mode)
        return left(says("changed while it was read; it was left as it is"));
    if (st.st_size > switchLimit)
        return left(says("is too large to be a backup switch; it was left as it is"));
    QByteArray bytes(int(st.st_size) + 1, '\0');
    const qint64 got = DataFile::readFrom(in.fd, bytes.data(), bytes.size(), 0);
    if (got < 0 || got > st.st_size)
        return left(systemReason(errno ? errno : EIO));
    bytes.truncate(int(got));
    Intent intent;
    QString why;
    if (!parseIntent(bytes, base, &intent, &why))
        return left(why + says("; it was left as it is"));

    // The staged copies are the intent's maker's, and the records copy (or, once in place,
    // the records file) is the set the intent names.
    const auto statAt = [&folder](const QString& name, struct stat* s) {
        return ::fstatat(folder.fd, QFile::encodeName(name).constData(), s, AT_SYMLINK_NOFOLLOW)
            == 0;
    };
    bool moved = false;
    bool whole = true;
    for (const SwitchEntry& entry : intent.entries) {
        struct stat s = {};
        if (!statAt(entry.temporary, &s)) {
            moved = true; // put in place before the kill or cut
            continue;
        }
        const bool fits
            = entry.size < 0 ? S_ISLNK(s.st_mode) : S_ISREG(s.st_mode) && s.st_nlink == 1;
        if (!fits || s.st_uid != st.st_uid)
            return left(says("names a copy that its maker did not stage; it was left as it is"));
        if (entry.size >= 0 && s.st_size != entry.size)
            whole = false;
    }
    {
        QString records = base + QStringLiteral(".ref");
        for (const SwitchEntry& entry : intent.entries) {
            struct stat s = {};
            if (entry.target == records && statAt(entry.temporary, &s)) {
                records = entry.temporary;
                break;
            }
        }
        const Handle ref(::openat(folder.fd, QFile::encodeName(records).constData(),
            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        SetIdentity identity;
        SetIdentity::read(ref.fd, &identity);
        if (identity.id != intent.id)
            return left(
                says("belongs to a backup of another data file (%1, here %2); it was "
                     "left as it is")
                    .arg(intent.id.isEmpty() ? QStringLiteral("none")
                                             : QString::fromLatin1(intent.id.left(6).toHex()),
                        identity.isValid() ? identity.shortName() : QStringLiteral("none")));
    }

    const auto pathOf
        = [&folderPath](const QString& name) { return folderPath + QLatin1Char('/') + name; };
    int failure = 0;
    if (whole || moved) {
        for (const SwitchEntry& entry : intent.entries) {
            struct stat s = {};
            if (!statAt(entry.temporary, &s) || (entry.size >= 0 && s.st_size != entry.size))
                continue;
            DiskTrace::tellMove(DiskTrace::Rename, pathOf(entry.temporary), pathOf(entry.target));
            if (::renameat(folder.fd, QFile::encodeName(entry.temporary).constData(), folder.fd,
                    QFile::encodeName(entry.target).constData())
                    != 0
                && !failure)
                failure = errno;
        }
        syncFolder(folderPath);
    }
    const auto unfinished = [&left](int error) {
        return left(says("is a backup switch cut off by a kill or power cut that cannot be "
                         "finished here (%1): the data file may read damaged. Open it where its "
                         "folder can be written, which finishes the switch.")
                        .arg(systemReason(error)));
    };
    if (failure)
        return unfinished(failure);
    DiskTrace::tellPath(DiskTrace::Remove, intentPath);
    if (::unlinkat(folder.fd, intentName.constData(), 0) != 0)
        return unfinished(errno);
    syncFolder(folderPath);
    // What is left of the copies goes, but only what the intent's maker made.
    for (const SwitchEntry& entry : intent.entries) {
        for (const QString& leftover : { entry.temporary, entry.kept }) {
            struct stat s = {};
            if (leftover.isEmpty() || !statAt(leftover, &s)
                || (s.st_uid != st.st_uid && s.st_uid != ::geteuid()))
                continue;
            DiskTrace::tellPath(DiskTrace::Remove, pathOf(leftover));
            ::unlinkat(folder.fd, QFile::encodeName(leftover).constData(), 0);
        }
    }
    return Stop();
}

bool StagedCopy::commit(bool hold)
{
    const bool switching = !switchFile.isEmpty();
    // The earlier copies keep a second name until all new ones are in place, so that a
    // rename failing midway (a disk gone) can put them back.
    QVector<bool> existed(staged.size());
    QStringList kept;
    for (int i = 0; i < staged.size(); ++i) {
        existed[i] = present(staged.at(i).target);
        kept.append(keepEarlier(staged.at(i).target));
    }
    const auto dropKept = [&kept]() {
        for (const QString& keep : kept) {
            if (!keep.isEmpty())
                removed(keep);
        }
    };
    if (switching) {
        QString why;
        if (!writeSwitch(switchFile, switchBase, staged, kept, &why)) {
            dropKept();
            stop = { switchFile, why };
            return false;
        }
    }
    QStringList folders;
    for (int i = 0; i < staged.size(); ++i) {
        const Staged& copy = staged.at(i);
        const QString folder = QFileInfo(copy.target).absolutePath();
        if (!folders.contains(folder))
            folders.append(folder);
        if (renamed(copy.temporary, copy.target))
            continue;
        // Another process that found the intent has put this copy in place already.
        if (switching && errno == ENOENT && !present(copy.temporary) && present(copy.target))
            continue;
        const QString why = systemReason(errno);
        // Each new copy goes back to its temporary name before the earlier one comes back,
        // so that the intent, while it stands, still finds every copy to put in place.
        bool putBack = true;
        for (int j = i - 1; j >= 0; --j) {
            const Staged& back = staged.at(j);
            if (!kept.at(j).isEmpty())
                putBack = (!switching || renamed(back.target, back.temporary))
                    && renamed(kept.at(j), back.target) && putBack;
            else if (!existed.at(j))
                putBack = (switching ? renamed(back.target, back.temporary) : removed(back.target))
                    && putBack;
            else
                putBack = false;
        }
        if (switching && putBack)
            dropSwitch(switchFile);
        else if (switching)
            staged.clear(); // the intent stands: the next backup or opening finishes it
        dropKept();
        stop = { copy.target,
            putBack ? why
                    : QCoreApplication::translate(
                        "DataFileUtilities", "%1 (the copies before it are in place)")
                          .arg(why) };
        return false;
    }
    // A folder made for the copies stays only when its parent's entry for it does.
    for (const QString& made : madeFolders) {
        const QString parent = QFileInfo(made).absolutePath();
        if (!folders.contains(parent))
            folders.append(parent);
    }
    inPlace = staged;
    if (hold) {
        held = staged;
        heldKept = kept;
        heldExisted = existed;
        heldFolders = madeFolders;
    }
    staged.clear();
    madeFolders.clear();
    for (const QString& folder : folders)
        syncFolder(folder);
    // Every new copy is in place on the disk: the switch is done.
    if (switching)
        dropSwitch(switchFile);
    if (!hold)
        dropKept();
    return true;
}

void StagedCopy::release()
{
    for (const QString& keep : heldKept) {
        if (!keep.isEmpty())
            removed(keep);
    }
    held.clear();
    heldKept.clear();
    heldExisted.clear();
    heldFolders.clear();
}

bool StagedCopy::putBack()
{
    bool whole = true;
    QStringList folders;
    for (int j = held.size() - 1; j >= 0; --j) {
        const Staged& back = held.at(j);
        folders.append(folderOf(back.target));
        if (!heldKept.at(j).isEmpty()) {
            whole = renamed(heldKept.at(j), back.target) && whole;
            heldKept[j].clear();
        } else if (!heldExisted.at(j)) {
            whole = removed(back.target) && whole;
        } else {
            whole = false;
        }
    }
    for (auto it = heldFolders.crbegin(); it != heldFolders.crend(); ++it) {
        folders.append(folderOf(*it));
        QDir().rmdir(*it);
    }
    folders.removeDuplicates();
    for (const QString& folder : folders)
        syncFolder(folder);
    release();
    return whole;
}

QString StagedCopy::temporaryFor(const QString& target) const
{
    for (const Staged& copy : staged) {
        if (copy.target == target)
            return copy.temporary;
    }
    return QString();
}

void StagedCopy::discard()
{
    for (const Staged& copy : staged)
        QFile::remove(copy.temporary);
    staged.clear();
    // Folders made for copies that are not kept go again; only empty ones can.
    for (auto it = madeFolders.crbegin(); it != madeFolders.crend(); ++it)
        QDir().rmdir(*it);
    madeFolders.clear();
}

bool hasPartialHeader(const QString& path, QByteArray* header)
{
    QFile file;
    if (!openRegular(path, file) || file.size() - partialHeaderLength < 2)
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

// A partial file saved from the set base; file names are case-sensitive here, so the
// set name in the header is compared exactly.
bool isPartialFileOf(const QString& path, const QString& base)
{
    QByteArray header;
    return hasPartialHeader(path, &header) && headerText(header, 0, 12) == refDataFile()
        && headerText(header, 24, 256) == base;
}

// What a set consists of beside its own folder.
struct SetEntries {
    QString folder;
    QString base;
    QStringList partialFiles; // partial files saved from this set
    QStringList setFiles; // base.ref, base.ovf, base.idx, and base.ref's landed-writes note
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
        if (isPartialFileOf(path, set.base))
            set.partialFiles.append(path);
    }
    for (const QString& name : setFileNames(set.base)) {
        const QString path = set.folder + QLatin1Char('/') + name;
        const Kind kind = kindOf(path);
        if (kind == Kind::File || kind == Kind::Link)
            set.setFiles.append(path);
    }
    return set;
}

// The writer's lock of a set taken for as long as this lives; heldElsewhere when another
// descriptor (a window writing the set) has it. Where the file system keeps no locks,
// nothing is held.
struct WriterLock {
    explicit WriterLock(const QString& records)
        : path(records)
        , fd(FileLocks::openRegular(records))
    {
        if (fd < 0)
            return;
        // The lock keeps out only the writers its lock service reaches: a writer the set
        // names that may still be writing (another machine's) holds it whatever it says.
        if (FileLocks::lockFile(fd, LOCK_EX | LOCK_NB) == 0) {
            heldElsewhere = DataBase::namedWriterMayWrite(records, true);
            return;
        }
        if (errno == EWOULDBLOCK) {
            heldElsewhere = true;
            return;
        }
        // Without locks the set is held by a mark, as a writer holds it.
        if (DataBase::heldForWriting(records))
            heldElsewhere = true;
        else if (DataBase::holdByMark(records, &markFailure))
            marked = true;
    }
    ~WriterLock()
    {
        if (marked)
            DataBase::releaseHold(path);
        if (fd >= 0)
            ::close(fd);
    }
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;
    QString path;
    int fd = -1;
    bool heldElsewhere = false;
    bool marked = false;
    QString markFailure; // the mark that could not be written, and why
};

QString targetOf(const QString& path, const QString& backupFolder)
{
    return backupFolder + QLatin1Char('/') + QFileInfo(path).fileName();
}

// A partial file in the backup folder is replaced without asking only when it is an
// earlier copy from the same set; another set's partial file of that name, or any other
// file, needs the caller's consent. Asked before anything is copied, so a refusal leaves
// the backup folder untouched.
QString refusedTarget(
    const SetEntries& set, const QString& backupFolder, const ReplaceQuestion& mayReplace)
{
    for (const QString& path : set.partialFiles) {
        const QString target = targetOf(path, backupFolder);
        if (!present(target) || isPartialFileOf(target, set.base))
            continue;
        if (!mayReplace || !mayReplace(target, QString()))
            return target;
    }
    return QString();
}

// A copy of a set taken while a writer had it open is no set that writer closed: its
// index may be cut in a change, and its journal stays behind. The copy's state says so:
// no writer's session, and the index to be made again at its first opening for writing.
// The copy also notes the identity it was made as, so that a later backup tells a copy
// changed since from one that was not.
bool carryState(const QString& stagedRecords, QString* why)
{
    if (stagedRecords.isEmpty())
        return true;
    const int fd
        = ::open(QFile::encodeName(stagedRecords).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // A set file that is a link is copied as a link and carries nothing.
        if (errno == ELOOP)
            return true;
        *why = systemReason(errno);
        return false;
    }
    SetIdentity identity;
    quint32 flags = 0;
    bool done = true;
    bool written = false;
    const bool found = SetIdentity::read(fd, &identity, &flags);
    if (found && (flags & SetIdentity::WriterSession)) {
        const quint32 carried = (flags & ~quint32(SetIdentity::WriterSession))
            | SetIdentity::IndexRemake | SetIdentity::CopiedOpen;
        if (DiskTrace::listening()) {
            const QByteArray block = SetIdentity::stateBlock(identity.id, carried);
            DiskTrace::tell(
                DiskTrace::Write, fd, SetIdentity::StateAt, block.constData(), block.size());
        }
        done = SetIdentity::writeState(fd, identity.id, carried);
        if (!done)
            *why = systemReason(errno);
        written = true;
    }
    struct stat st;
    SetIdentity made;
    if (done && found && ::fstat(fd, &st) == 0 && st.st_size >= SetIdentity::CopyEnd
        && !(SetIdentity::readCopyMark(fd, &made) && made.id == identity.id
            && made.changes == identity.changes && made.stamp == identity.stamp)) {
        if (DiskTrace::listening()) {
            const QByteArray block = SetIdentity::copyBlock(identity);
            DiskTrace::tell(
                DiskTrace::Write, fd, SetIdentity::CopyAt, block.constData(), block.size());
        }
        done = SetIdentity::writeCopyMark(fd, identity);
        if (!done)
            *why = systemReason(errno);
        written = true;
    }
    done = done && (!written || syncHandle(fd, why));
    ::close(fd);
    return done;
}

// Whether a switch intent in folder names the entry name (a staged copy or an earlier
// copy's second name it will put in place); true too when an intent cannot be read.
bool namedBySwitch(const QString& folder, const QString& name)
{
    const QStringList intents = QDir(folder).entryList(
        { QStringLiteral(".vorn-switch-*") }, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& intent : intents) {
        QFile file;
        if (!openRegular(folder + QLatin1Char('/') + intent, file))
            return true;
        const QByteArray bytes = file.read(switchLimit + 1);
        if (file.error() != QFileDevice::NoError || bytes.contains(switchName(name)))
            return true;
    }
    return false;
}

// Removes the staged copies (".copy-XXXXXX") a killed run left below folder, never
// through a symbolic link; top holds switch intents whose entries stay. A sub-folder that
// another run stages into now (a "deleted" folder inside a backup folder) holds its lock
// and is left to that run.
void clearStagedBelow(const QString& folder, bool top)
{
    const QFileInfoList all = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : all) {
        const QString path = folder + QLatin1Char('/') + info.fileName();
        const Kind kind = kindOf(path);
        if (kind == Kind::Folder) {
            const int fd = ::open(QFile::encodeName(path).constData(),
                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0)
                continue;
            if (FileLocks::lockFile(fd, LOCK_EX | LOCK_NB) == 0)
                clearStagedBelow(path, false);
            ::close(fd);
        } else if ((kind == Kind::File || kind == Kind::Link) && stagingName(info.fileName())
            && !(top && namedBySwitch(folder, info.fileName())))
            removed(path);
    }
}

// Every run that stages copies into a folder holds it shared while it does; the first one
// that finds no other run there takes away what a killed run staged and left, whichever
// set that run copied: hidden copies in the folder itself (but for those a switch intent
// names) and below every folder in it.
class StagingHold
{
public:
    explicit StagingHold(const QString& folder)
    {
        fd = ::open(
            QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return;
        if (FileLocks::lockFile(fd, LOCK_EX | LOCK_NB) == 0)
            clearStagedBelow(folder, true);
        FileLocks::lockFile(fd, LOCK_SH);
    }
    ~StagingHold()
    {
        if (fd >= 0)
            ::close(fd);
    }
    StagingHold(const StagingHold&) = delete;
    StagingHold& operator=(const StagingHold&) = delete;

private:
    int fd = -1;
};

// Why the entry at path cannot be removed from its folder, empty when it can: the folder
// must let this user change it, and a folder with the sticky bit lets a user remove only
// what he or the folder's owner owns.
QString removalRefused(const QString& path)
{
    const QString parent = folderOf(path);
    const QByteArray parentName = QFile::encodeName(parent);
    struct stat folder = {};
    struct stat entry = {};
    if (::stat(parentName.constData(), &folder) != 0
        || ::lstat(QFile::encodeName(path).constData(), &entry) != 0)
        return systemReason(errno);
    if (::faccessat(AT_FDCWD, parentName.constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return QCoreApplication::translate("DataFileUtilities", "the folder %1 refuses it: %2")
            .arg(parent, systemReason(errno));
    const uid_t me = ::geteuid();
    if ((folder.st_mode & S_ISVTX) && me != 0 && entry.st_uid != me && folder.st_uid != me)
        return QCoreApplication::translate("DataFileUtilities",
            "it belongs to user %1, and the folder %2 lets only an entry's owner remove it "
            "(its sticky bit)")
            .arg(BesideFile::userName(entry.st_uid), parent);
    return QString();
}

// Adds "<path>: <reason>" to refused for every entry of the tree at path that could not be
// removed: an entry its folder does not let go, a folder that cannot be read (what it holds
// is not known), a hidden entry, a pipe, socket or device (neither copied nor removed).
void checkRemovable(const QString& path, QStringList* refused)
{
    const auto refuse = [refused, &path](const QString& why) {
        refused->append(path + QStringLiteral(": ") + why);
    };
    const QString why = removalRefused(path);
    if (!why.isEmpty())
        refuse(why);
    if (kindOf(path) != Kind::Folder)
        return;
    const QString unread = unreadableFolder(path);
    if (!unread.isEmpty()) {
        refuse(QCoreApplication::translate(
            "DataFileUtilities", "it cannot be read (%1), so what it holds is not known")
                   .arg(unread));
        return;
    }
    const QStringList names = QDir(path).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        const QString entry = path + QLatin1Char('/') + name;
        const Kind kind = kindOf(entry);
        if (name.startsWith(QLatin1Char('.')))
            refused->append(entry + QStringLiteral(": ")
                + QCoreApplication::translate("DataFileUtilities",
                    "a hidden entry, which is neither copied nor removed (it may belong to a "
                    "program that has the file open)"));
        else if (kind == Kind::Special)
            refused->append(entry + QStringLiteral(": ")
                + QCoreApplication::translate("DataFileUtilities",
                    "it is a named pipe, a socket or a device, which is neither copied nor "
                    "removed"));
        else if (kind != Kind::Missing)
            checkRemovable(entry, refused);
    }
}

bool sameBytes(const QString& one, const QString& other)
{
    QFile a;
    QFile b;
    if (!openRegular(one, a) || !openRegular(other, b) || a.size() != b.size())
        return false;
    for (;;) {
        const QByteArray chunk = a.read(copyChunk);
        if (chunk != b.read(copyChunk) || a.error() != QFileDevice::NoError
            || b.error() != QFileDevice::NoError)
            return false;
        if (chunk.isEmpty())
            return true;
    }
}

// Whether every entry of the tree at target is a copy of the entry of the same name in the
// tree at source: a folder of such copies, a file of the same bytes, a link of the same
// text. A run cut off before the set's records file went in place leaves no more than
// that (and a run under way its staged copies too), and replacing it loses nothing. Any
// other hidden entry, a pipe or a folder that cannot be read is no copy.
bool onlyCopiesOf(const QString& target, const QString& source)
{
    const Kind kind = kindOf(target);
    if (kind != kindOf(source))
        return false;
    if (kind == Kind::File)
        return sameBytes(target, source);
    if (kind == Kind::Link) {
        std::error_code one;
        std::error_code other;
        const auto text
            = std::filesystem::read_symlink(QFile::encodeName(target).toStdString(), one);
        const auto was
            = std::filesystem::read_symlink(QFile::encodeName(source).toStdString(), other);
        return !one && !other && text == was;
    }
    if (kind != Kind::Folder || !unreadableFolder(target).isEmpty())
        return false;
    const QStringList names = QDir(target).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        // What a run staging there now made is its own, and no copy replaces it.
        if (stagingName(name))
            continue;
        if (name.startsWith(QLatin1Char('.'))
            || !onlyCopiesOf(target + QLatin1Char('/') + name, source + QLatin1Char('/') + name))
            return false;
    }
    return true;
}

bool sameState(const SetIdentity& one, const SetIdentity& other)
{
    return one.id == other.id && one.changes == other.changes && one.stamp == other.stamp;
}

SetIdentity copyMarkOf(const QString& records)
{
    SetIdentity made;
    const int fd = ::open(
        QFile::encodeName(records).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        SetIdentity::readCopyMark(fd, &made);
        ::close(fd);
    }
    return made;
}

QString copyText(const char* text, const QString& target, quint64 theirs, quint64 mine)
{
    return QCoreApplication::translate("DataFileUtilities", text)
        .replace(QStringLiteral("%2"), QString::number(theirs))
        .replace(QStringLiteral("%3"), QString::number(mine))
        .replace(QStringLiteral("%1"), target);
}

// What a backup noted beside the copy it made: the records file it copied (on which
// computer, device and inode), the set's state then, and what each file it put in place
// held. A later backup replaces that copy without asking only while the copy still holds
// just that.
struct CopyNote {
    struct Entry {
        QByteArray digest;
        FileStamp stamp;
    };
    bool valid = false;
    QByteArray machine;
    quint64 device = 0;
    quint64 inode = 0;
    SetIdentity state;
    QHash<QString, Entry> files; // by path relative to the folder of the note
};

const QByteArray noteMagic = "vorn backup note 1";
// Far more than the entries of any set's folder take.
const qint64 noteLimit = 64 * 1024 * 1024;

QString notePath(const QString& folder, const QString& base)
{
    const QByteArray digest
        = QCryptographicHash::hash(base.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return folder + QStringLiteral("/.vorn-copied-") + QString::fromLatin1(digest);
}

CopyNote readNote(const QString& path)
{
    CopyNote note;
    QFile file;
    if (!openRegular(path, file) || file.size() > noteLimit)
        return note;
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.size() < 5 || lines.first() != noteMagic || lines.at(lines.size() - 2) != "end"
        || !lines.last().isEmpty())
        return note;
    const QList<QByteArray> source = lines.at(1).split('\t');
    const QList<QByteArray> set = lines.at(2).split('\t');
    if (source.size() != 4 || source.at(0) != "source" || set.size() != 4 || set.at(0) != "set")
        return note;
    note.machine = source.at(1) == "-" ? QByteArray() : source.at(1);
    note.device = source.at(2).toULongLong();
    note.inode = source.at(3).toULongLong();
    note.state.id = QByteArray::fromHex(set.at(1));
    note.state.changes = set.at(2).toULongLong();
    note.state.stamp = set.at(3).toUInt();
    if (!note.state.isValid())
        return note;
    for (int i = 3; i < lines.size() - 2; ++i) {
        const QList<QByteArray> f = lines.at(i).split('\t');
        if (f.size() != 8 || f.at(0) != "file")
            return note;
        CopyNote::Entry entry;
        entry.digest = QByteArray::fromHex(f.at(2));
        entry.stamp.exists = true;
        entry.stamp.device = f.at(3).toULongLong();
        entry.stamp.inode = f.at(4).toULongLong();
        entry.stamp.size = f.at(5).toLongLong();
        entry.stamp.modified = f.at(6).toLongLong();
        entry.stamp.changed = f.at(7).toLongLong();
        note.files.insert(fromSwitchName(f.at(1)), entry);
    }
    note.valid = true;
    return note;
}

// Written whole under a hidden name, synced and renamed into place.
bool writeNote(const QString& path, const CopyNote& note)
{
    QByteArray text = noteMagic + '\n';
    text += "source\t" + (note.machine.isEmpty() ? QByteArray("-") : note.machine) + '\t'
        + QByteArray::number(note.device) + '\t' + QByteArray::number(note.inode) + '\n';
    text += "set\t" + note.state.id.toHex() + '\t' + QByteArray::number(note.state.changes) + '\t'
        + QByteArray::number(note.state.stamp) + '\n';
    for (auto it = note.files.cbegin(); it != note.files.cend(); ++it) {
        const FileStamp& s = it.value().stamp;
        text += "file\t" + switchName(it.key()) + '\t' + it.value().digest.toHex() + '\t'
            + QByteArray::number(s.device) + '\t' + QByteArray::number(s.inode) + '\t'
            + QByteArray::number(s.size) + '\t' + QByteArray::number(s.modified) + '\t'
            + QByteArray::number(s.changed) + '\n';
    }
    text += "end\n";
    HiddenFile out(folderOf(path));
    QString why;
    if (out.fd < 0)
        return false;
    ::fchmod(out.fd, 0644);
    if (!out.write(text, &why) || !out.finish(&why) || !renamed(out.path, path))
        return false;
    out.kept = true;
    syncFolder(folderOf(path));
    return true;
}

// What the entry at path holds now (a file's bytes, a link's text); empty for anything else.
QByteArray contentDigest(const QString& path)
{
    const Kind kind = kindOf(path);
    if (kind == Kind::Link)
        return linkDigest(QFile::encodeName(linkText(path)));
    QFile file;
    if (kind != Kind::File || !openRegular(path, file))
        return QByteArray();
    QCryptographicHash digest(QCryptographicHash::Sha256);
    if (!digest.addData(&file) || file.error() != QFileDevice::NoError)
        return QByteArray();
    return digest.result();
}

// A note's and a staged copy's stamps as one text, to tell whether anything changed since.
QByteArray stampText(const FileStamp& s)
{
    return QByteArray::number(s.exists) + ':' + QByteArray::number(s.device) + ':'
        + QByteArray::number(s.inode) + ':' + QByteArray::number(s.size) + ':'
        + QByteArray::number(s.modified) + ':' + QByteArray::number(s.changed) + '\n';
}

// The set's own files as they are now, and its state: a writer that came in while they
// were copied changed one of them.
QByteArray sourceState(const SetEntries& set)
{
    QByteArray state;
    for (const QString& path : set.setFiles)
        state += stampText(FileStamp::of(path));
    SetIdentity identity;
    quint32 flags = 0;
    SetIdentity::readFile(
        QFileInfo(set.folder + QLatin1Char('/') + set.base + QStringLiteral(".ref"))
            .canonicalFilePath(),
        &identity, &flags);
    state += identity.identityBlock() + QByteArray::number(identity.stamp);
    for (const QString& journal : SetJournal::journalPaths(set.setFiles.value(0)))
        state += stampText(FileStamp::of(journal, false));
    return state;
}

enum class Verdict { Replace, Ask, Refuse };

// What is under the set's name in the backup folder, judged against what the copies staged
// for it would replace. seen names it all as it was looked at: a change after the question
// is asked about again.
struct Judgment {
    Verdict verdict = Verdict::Replace;
    QString path;
    QString text; // the question (empty: files that are no copy of this set), or the refusal
    QByteArray seen;
};

QString newerText(
    const QString& target, const SetIdentity& theirs, const SetIdentity& mine, bool noted)
{
    const SetIdentity made = copyMarkOf(target);
    const char* first;
    if (!made.isValid() || (!noted && sameState(made, theirs)))
        first = QT_TRANSLATE_NOOP("DataFileUtilities",
            "%1 is an earlier copy of this data file, made by a version that did not note "
            "what a copy holds (or its note is gone): whether it was changed after it was "
            "made cannot be told.");
    else if (sameState(made, theirs))
        first = QT_TRANSLATE_NOOP("DataFileUtilities",
            "%1 is a copy of this data file in a state this data file's last backup there did "
            "not leave it in: it was made from another copy of it (another computer's, or a "
            "copy of a copy), or this data file was put back to an earlier state since.");
    else
        first = QT_TRANSLATE_NOOP("DataFileUtilities",
            "%1 is a copy of this data file that was changed after it was made.");
    const char* which;
    if (theirs.changes > mine.changes)
        which = QT_TRANSLATE_NOOP(
            "DataFileUtilities", "The copy is newer: it has seen %2 changes, this data file %3.");
    else if (theirs.changes == mine.changes)
        which = QT_TRANSLATE_NOOP(
            "DataFileUtilities", "Each has seen %2 changes, made apart: neither is newer.");
    else
        which = QT_TRANSLATE_NOOP("DataFileUtilities",
            "This data file is newer by its count (%3 changes against the copy's %2), but the "
            "copy may hold changes of its own that this data file does not have.");
    return copyText(first, target, theirs.changes, mine.changes) + QLatin1Char(' ')
        + copyText(which, target, theirs.changes, mine.changes) + QLatin1Char(' ')
        + QCoreApplication::translate(
            "DataFileUtilities", "Replacing it loses what only the copy holds.");
}

Judgment judge(const SetEntries& set, const QString& backupFolder,
    const QVector<const StagedCopy*>& copies, bool heldElsewhere)
{
    Judgment j;
    const QString target = backupFolder + QLatin1Char('/') + set.base + QStringLiteral(".ref");
    const QString folderThere = backupFolder + QLatin1Char('/') + set.base;
    const auto madeHere = [&copies](const QString& path) {
        for (const StagedCopy* copy : copies) {
            if (copy->made().contains(path))
                return true;
        }
        return false;
    };
    // Everything judged, as it was looked at.
    for (const StagedCopy* copy : copies) {
        for (const Staged& staged : copy->pending())
            j.seen += stampText(FileStamp::of(staged.target, false));
    }
    for (const QString& path : { target, folderThere + QStringLiteral(".ovf"),
             folderThere + QStringLiteral(".idx"), folderThere })
        j.seen += stampText(FileStamp::of(path, false));
    // A set file that is a link is read through it: its copy is a copy of what it leads to.
    QString own = set.folder + QLatin1Char('/') + set.base + QStringLiteral(".ref");
    if (kindOf(own) == Kind::Link && !QFileInfo(own).canonicalFilePath().isEmpty())
        own = QFileInfo(own).canonicalFilePath();
    const Kind kind = kindOf(target);
    if (kind == Kind::File && heldElsewhere) {
        j.verdict = Verdict::Refuse;
        j.path = target;
        j.text = QCoreApplication::translate("DataFileUtilities",
            "%1 is a data file of the same name that is open for writing in another window "
            "or program; it is never replaced.")
                     .arg(target);
        return j;
    }
    // The note's name holds only a note: anything else there (a pipe, a device, a link, a
    // second name of another file) is named and kept, and nothing is replaced.
    const QString noteThere = notePath(backupFolder, set.base);
    struct stat noteStat = {};
    if (::lstat(QFile::encodeName(noteThere).constData(), &noteStat) == 0
        && (!S_ISREG(noteStat.st_mode) || noteStat.st_nlink != 1)) {
        struct stat ownRecords = {};
        const QString ownPath = set.folder + QLatin1Char('/') + set.base + QStringLiteral(".ref");
        const char* what = S_ISFIFO(noteStat.st_mode)
            ? QT_TRANSLATE_NOOP("DataFileUtilities", "a named pipe")
            : S_ISCHR(noteStat.st_mode)
            ? QT_TRANSLATE_NOOP("DataFileUtilities", "a character device")
            : S_ISBLK(noteStat.st_mode)  ? QT_TRANSLATE_NOOP("DataFileUtilities", "a block device")
            : S_ISLNK(noteStat.st_mode)  ? QT_TRANSLATE_NOOP("DataFileUtilities", "a symbolic link")
            : !S_ISREG(noteStat.st_mode) ? QT_TRANSLATE_NOOP("DataFileUtilities", "a special file")
            : ::stat(QFile::encodeName(ownPath).constData(), &ownRecords) == 0
                && ownRecords.st_dev == noteStat.st_dev && ownRecords.st_ino == noteStat.st_ino
            ? QT_TRANSLATE_NOOP("DataFileUtilities", "a second name of the open data file")
            : QT_TRANSLATE_NOOP("DataFileUtilities", "a second name of another file");
        j.verdict = Verdict::Refuse;
        j.path = noteThere;
        // One replacement: the path may hold "%2".
        j.text = QCoreApplication::translate("DataFileUtilities",
            "%1 is where a backup keeps its note of the copies, but it is %2, no such note: "
            "nothing was replaced. Remove it or choose another folder, then back up again.")
                     .replace(QStringLiteral("%2"),
                         QCoreApplication::translate("DataFileUtilities", what))
                     .replace(QStringLiteral("%1"), noteThere);
        return j;
    }
    SetIdentity mine;
    SetIdentity theirs;
    const bool sameSet = kind == Kind::File && SetIdentity::readFile(own, &mine)
        && SetIdentity::readFile(target, &theirs) && mine.id == theirs.id;
    j.seen += theirs.identityBlock();
    if (sameSet) {
        const QStringList setNames = setFileNames(set.base);
        // The files a copy would replace whose content is neither what ref noted nor what
        // replaces it; setChanged: this set's own file changed since ref too. The set's
        // own files go by its identity.
        const auto changedFiles = [&](const CopyNote* ref, bool* setChanged) {
            QStringList changed;
            for (const StagedCopy* copy : copies) {
                for (const Staged& staged : copy->pending()) {
                    const QString rel = staged.target.mid(backupFolder.size() + 1);
                    if (setNames.contains(rel) || !present(staged.target))
                        continue;
                    const bool known = ref && ref->files.contains(rel);
                    if (known && ref->files.value(rel).stamp == FileStamp::of(staged.target, false))
                        continue;
                    const QByteArray now = contentDigest(staged.target);
                    if (now == staged.digest)
                        continue;
                    if (known && now == ref->files.value(rel).digest)
                        continue;
                    changed << staged.target;
                    if (setChanged && known && ref->files.value(rel).digest != staged.digest)
                        *setChanged = true;
                }
            }
            return changed;
        };
        const auto filesJudged = [&](const CopyNote* ref) {
            bool both = false;
            const QStringList changed = changedFiles(ref, &both);
            if (changed.isEmpty())
                return true;
            j.verdict = Verdict::Ask;
            j.path = target;
            QString text = QCoreApplication::translate("DataFileUtilities",
                "%1 is a copy of this data file as it was when it was backed up there, but "
                "%4 in it was changed after the copy was made%5. %6 Replacing it loses what "
                "was changed in the copy.");
            const QString more = changed.size() > 1
                ? QCoreApplication::translate(
                    "DataFileUtilities", " (and %n more files)", nullptr, int(changed.size() - 1))
                : QString();
            const QString which = both
                ? QCoreApplication::translate("DataFileUtilities",
                    "This data file's own file was changed since as well, apart: neither is "
                    "newer.")
                : QCoreApplication::translate("DataFileUtilities",
                    "The copy's file is newer: this data file's is as it was when copied.");
            j.text = text.replace(QStringLiteral("%6"), which)
                         .replace(QStringLiteral("%5"), more)
                         .replace(QStringLiteral("%4"), changed.first())
                         .replace(QStringLiteral("%1"), target);
            return false;
        };
        // This set's last backup there, as long as the set is the one it copied and has
        // been in the state it noted (the same records file, not behind it).
        const CopyNote there = readNote(notePath(backupFolder, set.base));
        struct stat ownStat = {};
        const bool ours = there.valid && ::stat(QFile::encodeName(own).constData(), &ownStat) == 0
            && ThisComputer::sameMachine(there.machine) && there.device == quint64(ownStat.st_dev)
            && there.inode == quint64(ownStat.st_ino) && there.state.id == mine.id
            && (there.state.changes < mine.changes
                || (there.state.changes == mine.changes && there.state.stamp == mine.stamp));
        if (ours && sameState(theirs, there.state)) {
            filesJudged(&there);
            return j;
        }
        // What this set was itself copied from: replacing it with this set loses nothing
        // that its backup saw.
        const CopyNote from = readNote(notePath(set.folder, set.base));
        if (from.valid && sameState(from.state, copyMarkOf(own)) && sameState(theirs, from.state)) {
            filesJudged(&from);
            return j;
        }
        // A copy of this very state with no note beside it (made before copies were noted):
        // its records are this set's as they are now, as the earlier backups took them.
        if (sameState(theirs, mine) && !there.valid)
            return j;
        if (sameState(theirs, mine)) {
            filesJudged(nullptr);
            return j;
        }
        j.verdict = Verdict::Ask;
        j.path = target;
        j.text = newerText(target, theirs, mine, there.valid);
        return j;
    }
    const QString ownFolder = set.folder + QLatin1Char('/') + set.base;
    const bool folderOurs = madeHere(folderThere) || onlyCopiesOf(folderThere, ownFolder);
    if (kind == Kind::Missing && !present(folderThere + QStringLiteral(".ovf"))
        && !present(folderThere + QStringLiteral(".idx")) && folderOurs)
        return j;
    // Without a records file there, what the set's name holds is left by another set (or
    // by a run cut off): whose it is cannot be told.
    QString found;
    if (kind != Kind::Missing)
        found = target;
    for (const QString& path : { folderThere, folderThere + QStringLiteral(".ovf"),
             folderThere + QStringLiteral(".idx") }) {
        if (found.isEmpty() && present(path) && !(path == folderThere && madeHere(path)))
            found = path;
    }
    if (found.isEmpty())
        return j;
    j.verdict = Verdict::Ask;
    j.path = found;
    return j;
}

QString notReplaced(const Judgment& j)
{
    if (!j.text.isEmpty())
        return j.text + QLatin1Char(' ')
            + QCoreApplication::translate("DataFileUtilities", "It was not replaced.");
    return QCoreApplication::translate("DataFileUtilities",
        "%1 holds files of another data file of the same name (or of a backup that is still "
        "being made or was cut off, or of one whose copies cannot be told apart from it); "
        "they were not replaced.")
        .arg(j.path);
}

// How long a backup waits for another run's hold on its note (milliseconds).
int noteLockWait = 20000;

// Two runs that copy sets of one name into one folder judge and put their copies in place
// one after the other: held on the note of the set's copies, made (empty) when missing.
// A note replaced meanwhile is another file: the hold is taken on the one in place.
class NoteHold
{
public:
    explicit NoteHold(const QString& note)
        : path(note)
    {
        const QByteArray name = QFile::encodeName(path);
        for (int attempt = 0; attempt < 64; ++attempt) {
            bool made = false;
            int f = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (f < 0 && errno == ENOENT) {
                f = ::open(
                    name.constData(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
                made = f >= 0;
                if (f < 0 && errno == EEXIST)
                    continue;
            }
            if (f < 0)
                return; // a folder that cannot take it: nothing to hold
            struct stat held = {};
            struct stat there = {};
            // Only a note is held: a pipe, a device or a second name of another file (a set's
            // records file that a window holds locked) is none, and its lock could be waited
            // on for ever.
            if (::fstat(f, &held) != 0 || !S_ISREG(held.st_mode) || held.st_nlink != 1) {
                ::close(f);
                return;
            }
            if (!lockedWithin(f)) {
                ::close(f);
                busy = true;
                return;
            }
            if (::fstat(f, &held) == 0 && ::lstat(name.constData(), &there) == 0
                && held.st_dev == there.st_dev && held.st_ino == there.st_ino) {
                fd = f;
                made_ = made;
                stamp = FileStamp::of(path, false);
                return;
            }
            ::close(f);
        }
    }
    ~NoteHold()
    {
        // An empty note made for the hold goes again unless a note took its place.
        if (made_ && FileStamp::of(path, false) == stamp)
            ::unlink(QFile::encodeName(path).constData());
        if (fd >= 0)
            ::close(fd);
    }
    NoteHold(const NoteHold&) = delete;
    NoteHold& operator=(const NoteHold&) = delete;
    // Another program held the note longer than a Backup takes to put its copies in place.
    bool busy = false;

private:
    static bool lockedWithin(int f)
    {
        for (int waited = 0;; waited += 50) {
            if (FileLocks::lockFile(f, LOCK_EX | LOCK_NB) == 0)
                return true;
            if (errno != EWOULDBLOCK)
                return true; // a file system without locks: nothing to wait for
            if (waited >= noteLockWait)
                return false;
            ::usleep(50000);
        }
    }

    QString path;
    int fd = -1;
    bool made_ = false;
    FileStamp stamp;
};

// The note of the copies just put in place.
void noteCopies(
    const SetEntries& set, const QString& backupFolder, const QVector<const StagedCopy*>& copies)
{
    CopyNote note;
    const QString records = backupFolder + QLatin1Char('/') + set.base + QStringLiteral(".ref");
    if (!SetIdentity::readFile(records, &note.state))
        return;
    const QString own = set.folder + QLatin1Char('/') + set.base + QStringLiteral(".ref");
    struct stat st = {};
    if (::stat(QFile::encodeName(own).constData(), &st) != 0)
        return;
    note.machine = ThisComputer::machineId();
    note.device = quint64(st.st_dev);
    note.inode = quint64(st.st_ino);
    for (const StagedCopy* copy : copies) {
        for (const Staged& placed : copy->placed())
            note.files.insert(placed.target.mid(backupFolder.size() + 1),
                { placed.digest, FileStamp::of(placed.target, false) });
    }
    writeNote(notePath(backupFolder, set.base), note);
}

// Puts the copies of the set in place once they are whole, judged and agreed to. A writer
// of the set that came in while they were staged makes them again; a target that changed
// since its question is asked about again.
// About how many bytes the entry at path holds: a file (also through a link), or every
// file below a folder, not through links to folders.
qint64 bytesBelow(const QString& path)
{
    const QFileInfo info(path);
    if (info.isFile())
        return info.size();
    if (kindOf(path) != Kind::Folder)
        return 0;
    qint64 bytes = 0;
    for (const QFileInfo& entry : entriesOf(path))
        bytes += bytesBelow(path + QLatin1Char('/') + entry.fileName());
    return bytes;
}

Stop copySet(const SetEntries& set, const QString& backupFolder, const ReplaceQuestion& mayReplace,
    bool followLinks, const CopyProgress& progress = CopyProgress())
{
    if (!validBase(set.base))
        return { set.folder + QLatin1Char('/') + set.base, QString() };
    // Copying a set onto itself would remove its files before copying them.
    if (resolvedPath(backupFolder) == resolvedPath(set.folder)
        || LinkFolders::sameEntry(resolvedPath(backupFolder), resolvedPath(set.folder)))
        return { backupFolder, QString() };
    // Copies a killed run staged here and never put in place go first.
    const StagingHold hold(backupFolder);
    // A switch of this set that a kill or power cut left half done is finished before
    // anything is staged; one that cannot be finished, or is not the set's own, stops the
    // backup. Other sets' switches in the folder are theirs and stay untouched.
    const Stop left = finishSwitch(backupFolder, set.base);
    if (!left.path.isEmpty())
        return left;
    // The same name in the backup folder may be another set's, or one open for writing.
    const QString records = backupFolder + QLatin1Char('/') + set.base + QStringLiteral(".ref");
    const WriterLock targetLock(records);
    {
        const Judgment first = judge(set, backupFolder, {}, targetLock.heldElsewhere);
        if (first.verdict == Verdict::Refuse)
            return { first.path, first.text };
    }
    const QString refused = refusedTarget(set, backupFolder, mayReplace);
    if (!refused.isEmpty())
        return { refused, QString() };
    // What the user agreed to replace, as it was then.
    QByteArray agreed;
    const QString ownRecords = set.folder + QLatin1Char('/') + set.base + QStringLiteral(".ref");
    const QStringList journals = SetJournal::journalPaths(ownRecords);
    qint64 copied = 0;
    for (int attempt = 0; attempt < 8; ++attempt) {
        // Copies are made between a writer's changes, never across one: a change under way
        // (its journal not yet emptied) may have written one file and not yet the next.
        for (int wait = 0; wait < 100 && SetJournal::pending(journals); ++wait)
            ::usleep(20000);
        // A change that does not end (its writer stopped or ended in it) is told, not
        // copied again and again.
        QString unended;
        if (changeLeft(ownRecords, &unended, true))
            return { ownRecords, unended };
        const QByteArray before = sourceState(set);
        // The set's folder and partial files go in place first; the three set files follow
        // as one switch, whose intent names nothing else.
        StagedCopy others;
        StagedCopy files;
        others.followLinks = followLinks;
        files.followLinks = followLinks;
        struct stat owner = {};
        if (followLinks
            && ::stat(QFile::encodeName(
                          set.folder + QLatin1Char('/') + set.base + QStringLiteral(".ref"))
                          .constData(),
                   &owner)
                == 0)
            others.linkMaker = files.linkMaker = owner.st_uid;
        if (followLinks && owner.st_ino != 0) {
            for (StagedCopy* copy : { &others, &files }) {
                copy->readersGroup = owner.st_gid;
                copy->readers = reachableModes(set.folder + QStringLiteral("/-"), owner.st_gid)
                    & (S_IRWXG | S_IRWXO);
            }
        }
        if (progress) {
            qint64 total = bytesBelow(set.folder + QLatin1Char('/') + set.base);
            for (const QStringList* list : { &set.partialFiles, &set.setFiles }) {
                for (const QString& path : *list)
                    total += bytesBelow(path);
            }
            copied = 0;
            for (StagedCopy* copy : { &others, &files }) {
                copy->progress = &progress;
                copy->copied = &copied;
                copy->total = total;
            }
        }
        files.switchFile = switchPath(backupFolder, set.base);
        files.switchBase = set.base;
        if (!others.stageTree(set.folder + QLatin1Char('/') + set.base,
                backupFolder + QLatin1Char('/') + set.base))
            return others.stop;
        for (const QString& path : set.partialFiles) {
            if (!others.stage(path, targetOf(path, backupFolder)))
                return others.stop;
        }
        for (const QString& path : set.setFiles) {
            if (!files.stage(path, targetOf(path, backupFolder)))
                return files.stop;
        }
        QString why;
        if (!carryState(files.temporaryFor(records), &why))
            return { records, why };
        if (sourceState(set) != before || SetJournal::pending(journals))
            continue;
        const QVector<const StagedCopy*> copies { &others, &files };
        for (int round = 0; round < 64; ++round) {
            const Judgment j = judge(set, backupFolder, copies, targetLock.heldElsewhere);
            if (j.verdict == Verdict::Refuse)
                return { j.path, j.text };
            if (j.verdict == Verdict::Ask && j.seen != agreed) {
                if (!mayReplace || !mayReplace(j.path, j.text))
                    return { j.path, notReplaced(j) };
                agreed = j.seen;
                continue; // judged again: it may have changed while the question was open
            }
            break;
        }
        // Judged again and put in place under the hold, so that another run's copies of a
        // set of this name never come in between.
        const NoteHold noteHold(notePath(backupFolder, set.base));
        if (noteHold.busy)
            return { notePath(backupFolder, set.base),
                QCoreApplication::translate("DataFileUtilities",
                    "another program has held this backup note for twenty seconds (another "
                    "Backup into this folder, say): nothing was replaced; back up again when it "
                    "has finished") };
        const Judgment atCommit = judge(set, backupFolder, copies, targetLock.heldElsewhere);
        if (atCommit.verdict == Verdict::Refuse)
            return { atCommit.path, atCommit.text };
        // Changed since it was judged (another run put its copies there): asked about again,
        // never under the hold, with copies made again.
        if ((atCommit.verdict == Verdict::Ask && atCommit.seen != agreed)
            || sourceState(set) != before)
            continue;
        if (!others.commit(true))
            return others.stop;
        if (!files.commit()) {
            if (!others.putBack())
                return { files.stop.path,
                    QCoreApplication::translate(
                        "DataFileUtilities", "%1 (the set's folder and partial files are in place)")
                        .arg(files.stop.reason) };
            return files.stop;
        }
        others.release();
        // A note of landed writes left with an earlier copy names that copy's records,
        // which are replaced now: the set copied had none.
        // (By name as it lies there: never where a link would lead.)
        const QString note = SetJournal::landedWritesName(records);
        if (!set.setFiles.contains(SetJournal::landedWritesName(
                set.folder + QLatin1Char('/') + set.base + QStringLiteral(".ref")))
            && present(note) && removed(note))
            syncFolder(backupFolder);
        noteCopies(set, backupFolder, copies);
        return Stop();
    }
    return { set.folder + QLatin1Char('/') + set.base + QStringLiteral(".ref"),
        QCoreApplication::translate("DataFileUtilities",
            "The data file, or what lies under its name in the backup folder, was changed by "
            "another window or program each time it was copied: back it up once that program "
            "has ended its changes.") };
}

// Every entry of the set that could not be removed, each named with its reason; an empty
// path when all of them can go.
Stop cannotGo(const SetEntries& set)
{
    const QString own = set.folder + QLatin1Char('/') + set.base;
    QStringList refused;
    if (present(own))
        checkRemovable(own, &refused);
    for (const QStringList* list : { &set.partialFiles, &set.setFiles }) {
        for (const QString& path : *list) {
            const QString why = present(path) ? removalRefused(path) : QString();
            if (!why.isEmpty())
                refused.append(path + QStringLiteral(": ") + why);
        }
    }
    if (refused.isEmpty())
        return Stop();
    // The set's own folder stands for what it holds.
    QString first = own;
    for (const QString& entry : refused) {
        if (!entry.startsWith(own + QLatin1Char('/'))
            && !entry.startsWith(own + QLatin1Char(':'))) {
            first = entry.section(QStringLiteral(": "), 0, 0);
            break;
        }
    }
    QStringList shown = refused.mid(0, 20);
    if (refused.size() > 20)
        shown << QStringLiteral("…");
    return { first,
        QCoreApplication::translate("DataFileUtilities",
            "These entries cannot be removed, so nothing has been deleted:\n%1")
            .arg(shown.join(QLatin1Char('\n'))) };
}

QString reported(const Stop& stop, QString* reason)
{
    if (reason)
        *reason = stop.reason;
    return stop.path;
}

} // namespace

QStringList findPartialFiles(const QString& folder)
{
    QStringList found;
    for (const QFileInfo& info : entriesOf(folder)) {
        // A link is not followed, so a linked partial file is never taken for one.
        const QString path = folder + QLatin1Char('/') + info.fileName();
        if (kindOf(path) != Kind::File || info.suffix() != QLatin1String("prt"))
            continue;
        QByteArray header;
        if (hasPartialHeader(path, &header))
            found.append(path);
    }
    return found;
}

TreeStamps stampTree(const QString& path)
{
    TreeStamps stamps;
    if (kindOf(path) != Kind::Folder) {
        stamps.insert(path, FileStamp::of(path, false));
        return stamps;
    }
    for (const QFileInfo& info : entriesOf(path))
        stamps.insert(stampTree(path + QLatin1Char('/') + info.fileName()));
    return stamps;
}

int eraseDir(const QString& folder, QStringList* left, const TreeStamps* seen)
{
    const auto note = [left](const QString& path, const QString& why) {
        if (left)
            left->append(path + QStringLiteral(": ") + why);
    };
    // A file or link seen before goes only as it was seen; why names it.
    const auto gone = [left, seen](const QString& path) {
        QString why;
        if (seen ? FileStamp::removeIfUnchanged(path, seen->value(path), &why, false)
                 : QFile::remove(path))
            return true;
        if (left)
            left->append(seen ? why : path + QStringLiteral(": ") + systemReason(errno));
        return false;
    };
    if (kindOf(folder) == Kind::Link)
        return gone(folder) ? 0 : 1;
    // What a folder that cannot be read holds is not known: it is never taken for empty.
    const QString unread = isRealFolder(folder) ? unreadableFolder(folder) : QString();
    if (!unread.isEmpty()) {
        if (QDir().rmdir(QFileInfo(folder).absoluteFilePath()))
            return 0;
        note(folder,
            QCoreApplication::translate(
                "DataFileUtilities", "it cannot be read (%1), so what it holds is not known")
                .arg(unread));
        return 1;
    }
    int failures = 0;
    for (const QFileInfo& info : entriesOf(folder)) {
        const QString path = folder + QLatin1Char('/') + info.fileName();
        if (kindOf(path) == Kind::Folder)
            failures += eraseDir(path, left, seen);
        else if (!gone(path))
            ++failures;
    }
    if (!QDir().rmdir(QFileInfo(folder).absoluteFilePath())) {
        const int error = errno;
        // A folder is named only for its own reason, not for the entries already named.
        // Pipes, devices and sockets are never copied nor touched: each is named, so that
        // the folder never stays behind unsaid.
        QStringList held;
        for (const QString& name : QDir(folder).entryList(
                 QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            const QString path = folder + QLatin1Char('/') + name;
            if (kindOf(path) != Kind::Special) {
                held << name;
                continue;
            }
            note(path,
                QCoreApplication::translate("DataFileUtilities",
                    "it is a named pipe, a socket or a device, which is neither copied nor "
                    "removed"));
        }
        if (failures == 0 && present(folder) && (error != ENOTEMPTY || !held.isEmpty()))
            note(folder,
                held.isEmpty() || error != ENOTEMPTY
                    ? systemReason(error)
                    : QCoreApplication::translate("DataFileUtilities", "it still holds %1")
                          .arg(QStringList(held.mid(0, 5)).join(QStringLiteral(", "))
                              + (held.size() > 5 ? QStringLiteral(", …") : QString())));
        ++failures;
    }
    return failures;
}

QString backupDir(
    const QString& source, const QString& target, QString* reason, const QString& modesOf)
{
    StagedCopy copy;
    copy.modesOf = modesOf;
    if (!copy.stageTree(source, target) || !copy.commit())
        return reported(copy.stop, reason);
    return reported(Stop(), reason);
}

QString copyWhole(
    const QString& source, const QString& target, QString* reason, const QString& modesOf)
{
    StagedCopy copy;
    copy.modesOf = modesOf;
    if (!copy.stage(source, target) || !copy.commit())
        return reported(copy.stop, reason);
    return reported(Stop(), reason);
}

// A set whose cut-off change is not put back yet is torn: a copy of it would be torn, and
// deleting it would take the journal that mends it. Its opening for writing puts it back.
// A change still under way (its writer holds the set: mayBeHeld) is told as such: its
// journal is no cut-off change, and an opening now would only read.
static bool changeLeft(const QString& records, QString* reason, bool mayBeHeld)
{
    if (!SetJournal::pending(SetJournal::journalPaths(records)))
        return false;
    const SetWriter unseen = reason && mayBeHeld ? DataBase::unseenWriter(records) : SetWriter();
    // A writer this machine cannot look at may write on, or may have ended with its change
    // cut off (a crash before a reboot): waiting alone may never end it.
    if (unseen.isValid())
        *reason = QCoreApplication::translate("DataFileUtilities",
            "A change of this data file by %1 may still be under way where this computer "
            "cannot see it, or was cut off when that program ended: back it up once that "
            "program has closed the data file, or open the data file for writing, which "
            "offers to take it over and puts the change back.")
                      .arg(unseen.describeRenewed());
    else if (reason && mayBeHeld && DataBase::heldForWriting(records))
        *reason = QCoreApplication::translate("DataFileUtilities",
            "A change of this data file is under way in another window: back it up once "
            "that change has ended.");
    else if (reason)
        *reason = QCoreApplication::translate("DataFileUtilities",
            "A change of this data file was cut off and is not put back yet: open the data "
            "file for writing first, which puts it back.");
    return true;
}

QString backup(const QString& dataFile, const QString& backupFolder,
    const ReplaceQuestion& mayReplace, QString* reason, const CopyProgress& progress)
{
    const SetEntries set = collect(dataFile);
    const QString records = set.folder + QLatin1Char('/') + set.base + QStringLiteral(".ref");
    // A copy goes only where a whole file can be put: never into a pipe or a device, never
    // over a file of an open set, whatever name or link leads there; each is named.
    for (const QString& file : set.setFiles) {
        const QString target = backupFolder + QLatin1Char('/') + QFileInfo(file).fileName();
        QString refused = TargetFile::notAFile(target);
        // A set of the same name there is the copy's own question, answered below.
        if (refused.isEmpty() && OpenSets::setOf(target).isEmpty()
            && !OpenSets::refusal(target).isEmpty())
            refused = target + QStringLiteral(": ") + OpenSets::refusal(target);
        if (!refused.isEmpty()) {
            if (reason)
                *reason = refused;
            return target;
        }
    }
    if (changeLeft(records, reason, true))
        return records;
    // The earlier copy's own cut-off change: its journal would be played over the new copy
    // (the same set, a change or so on) and mix the two.
    const QString earlier = backupFolder + QLatin1Char('/') + set.base + QStringLiteral(".ref");
    if (changeLeft(earlier, reason))
        return earlier;
    return reported(copySet(set, backupFolder, mayReplace, true, progress), reason);
}

QString deleteAll(const QString& dataFile, const ReplaceQuestion& mayReplace, QString* reason,
    bool* nothingDeleted)
{
    if (reason)
        reason->clear();
    if (nothingDeleted)
        *nothingDeleted = false;
    const SetEntries set = collect(dataFile);
    // The copies are kept beside the set, never where a symbolic link leads.
    const QString keeping = set.folder + QStringLiteral("/deleted");
    const QString link = LinkFolders::symbolicLinkBelow(set.folder, keeping);
    if (!link.isEmpty())
        return link;
    // A set named like the keeping folder keeps its links there: its copies would go inside
    // itself, and erasing its folder would erase them.
    const QString ownFolder = set.folder + QLatin1Char('/') + set.base;
    if (validBase(set.base)
        && (set.base == QLatin1String("deleted") || LinkFolders::sameEntry(ownFolder, keeping))) {
        if (reason)
            *reason = QCoreApplication::translate("DataFileUtilities",
                "The folder of the data file's links, %1, is the folder where deleted files are "
                "kept, so the copies of the set cannot be kept apart from it. Nothing has been "
                "deleted.")
                          .arg(ownFolder);
        return ownFolder;
    }
    // The writer's lock is held from the copies to the end: a window that opens the set
    // meanwhile opens it read-only, and one that writes it now keeps it.
    const QString records = set.folder + QLatin1Char('/') + set.base + QStringLiteral(".ref");
    const WriterLock lock(records);
    if (lock.heldElsewhere)
        return records;
    if (!lock.markFailure.isEmpty())
        return DataBase::openMarkPath(records);
    if (changeLeft(records, reason))
        return records;
    const QStringList journals = SetJournal::journalPaths(records);
    // What goes is what was copied: an entry that changes or appears after this look (a
    // partial file saved, a paper still downloading) stays and is named.
    TreeStamps seen = stampTree(set.folder + QLatin1Char('/') + set.base);
    for (const QStringList* list : { &set.partialFiles, &set.setFiles }) {
        for (const QString& path : *list)
            seen.insert(path, FileStamp::of(path, false));
    }
    // Every entry that is to go is looked at before anything is copied or removed, and
    // again once the copies are made: when one cannot go, nothing goes.
    const Stop blocked = cannotGo(set);
    if (!blocked.path.isEmpty()) {
        if (nothingDeleted)
            *nothingDeleted = true;
        return reported(blocked, reason);
    }
    // Nothing is removed unless every copy is whole, synced and read back.
    const Stop copied = copySet(set, keeping, mayReplace, false);
    if (!copied.path.isEmpty())
        return reported(copied, reason);
    const Stop stillBlocked = cannotGo(set);
    if (!stillBlocked.path.isEmpty()) {
        if (nothingDeleted)
            *nothingDeleted = true;
        return reported(stillBlocked, reason);
    }
    const QString own = set.folder + QLatin1Char('/') + set.base;
    // What the set's own folder keeps is told, and the set stays with it: a later set of
    // the same name would take the folder for its own.
    QStringList left;
    if (present(own))
        eraseDir(own, &left, &seen);
    if (!left.isEmpty()) {
        syncFolder(set.folder);
        QStringList shown = left.mid(0, 20);
        if (left.size() > 20)
            shown << QStringLiteral("…");
        return reported({ own,
                            QCoreApplication::translate("DataFileUtilities",
                                "These entries could not be removed, so the data file is kept:\n%1")
                                .arg(shown.join(QLatin1Char('\n'))) },
            reason);
    }
    for (const QStringList* list : { &set.partialFiles, &set.setFiles }) {
        for (const QString& path : *list) {
            QString why;
            if (present(path) && !FileStamp::removeIfUnchanged(path, seen.value(path), &why, false))
                return reported({ path, why }, reason);
        }
    }
    // A journal left by a change of the deleted set must never be played over a new set
    // of the same name.
    for (const QString& journal : journals)
        QFile::remove(journal);
    syncFolder(set.folder);
    return QString();
}

void setNoteLockWaitForTest(int milliseconds)
{
    noteLockWait = milliseconds > 0 ? milliseconds : 20000;
}

QString backupSwitchPath(const QString& dataFile)
{
    const QString base = strippedNode(dataFile);
    return validBase(base) ? switchPath(QFileInfo(dataFile).absolutePath(), base) : QString();
}

QString finishBackupSwitch(const QString& dataFile)
{
    const QString base = strippedNode(dataFile);
    if (!validBase(base))
        return QString();
    const Stop left = finishSwitch(QFileInfo(dataFile).absolutePath(), base);
    return left.path.isEmpty() ? QString() : left.path + QStringLiteral(": ") + left.reason;
}
