#include "datafileutilities.h"

#include "disktrace.h"
#include "setjournal.h"

#include "characters.h"
#include "database.h"
#include "dataitems.h"
#include "filelocks.h"
#include "linkfolders.h"
#include "savefilecommit.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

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

bool sameOrInside(const QString& path, const QString& folder)
{
    const QString p = resolvedPath(path);
    const QString f = resolvedPath(folder);
    return p == f || p.startsWith(f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/'));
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
};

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
    ~StagedCopy() { discard(); }

    bool stage(const QString& source, const QString& target);
    bool stageTree(const QString& source, const QString& target);
    bool commit();

    Stop stop;
    // When set, the copies switch whole through this intent file (see writeSwitch): a kill
    // or power cut while they replace the earlier ones leaves the earlier copies or the new.
    QString switchFile;

private:
    bool stageFile(const QString& source, const QString& target);
    bool stageLink(const QString& source, const QString& target);
    bool fail(const QString& path, const QString& reason = QString())
    {
        stop = { path, reason };
        return false;
    }
    void discard();

    QVector<Staged> staged;
    QStringList madeFolders;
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
        const QString chars = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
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

bool StagedCopy::stageFile(const QString& source, const QString& target)
{
    QFile in;
    mode_t mode = 0;
    if (!openRegular(source, in, &mode))
        return fail(target, translated("%1 cannot be read: %2", source, systemReason(errno)));
    HiddenFile out(QFileInfo(target).absolutePath());
    if (out.fd < 0)
        return fail(target, systemReason(out.error));
    ::fchmod(out.fd, mode & 0777);
    QByteArray chunk;
    QString why;
    // Straight to the descriptor: a write the disk cuts short names the system's reason.
    while (!(chunk = in.read(copyChunk)).isEmpty()) {
        if (!out.write(chunk, &why))
            return fail(target, why);
    }
    if (in.error() != QFileDevice::NoError)
        return fail(target, translated("%1 cannot be read: %2", source, in.errorString()));
    if (!out.finish(&why))
        return fail(target, why);
    if (!verifyCopy(out.path, source, &why))
        return fail(target, why);
    out.kept = true;
    staged.append({ out.path, target, out.size });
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
    staged.append({ temporary, target, -1 });
    return true;
}

// Stages a copy of the file or link source for target; a link is copied as a link with its
// own text, never through it. A folder, pipe or device in the target's place stops it.
bool StagedCopy::stage(const QString& source, const QString& target)
{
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

bool StagedCopy::stageTree(const QString& source, const QString& target)
{
    if (kindOf(source) == Kind::Link)
        return stage(source, target);
    // A target inside the source would copy the tree into itself.
    if (sameOrInside(target, source))
        return fail(target);
    const QFileInfoList entries = entriesOf(source);
    if (kindOf(target) == Kind::Link && !QFile::remove(target))
        return fail(target, systemReason(errno));
    if (!isRealFolder(target)) {
        if (present(target))
            return fail(target);
        if (!QDir().mkdir(target))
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

// The intent of a switch: a hidden file in the backup folder naming every staged copy, its
// target and its size (and the earlier copy's second name), relative to the folder. It is
// written whole, synced and renamed into place only when every copy is synced, and removed
// only when every copy is in place on the disk. Whoever finds it (the next backup into the
// folder, the opening of the set) finishes the switch; without it the earlier copies stand.
const QByteArray switchMagic = "vorn backup switch 1";
const QByteArray switchEnd = "end";

QString switchPath(const QString& folder, const QString& base)
{
    // The set's name may be as long as a name can be: it is named by a short digest.
    const QByteArray digest
        = QCryptographicHash::hash(base.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return folder + QStringLiteral("/.vorn-switch-") + QString::fromLatin1(digest);
}

QByteArray switchName(const QString& path, const QString& folder)
{
    return path.isEmpty() ? QByteArray("-")
                          : QFile::encodeName(QDir(folder).relativeFilePath(path)).toPercentEncoding();
}

// A name read from an intent, as a path inside folder; empty when it would lead out of it.
QString switchEntry(const QByteArray& name, const QString& folder)
{
    if (name == "-")
        return QString();
    const QString relative = QFile::decodeName(QByteArray::fromPercentEncoding(name));
    if (relative.isEmpty() || QDir::isAbsolutePath(relative)
        || relative.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return QString();
    return folder + QLatin1Char('/') + relative;
}

struct SwitchEntry {
    QString temporary;
    QString target;
    qint64 size = -1;
    QString kept;
};

bool readSwitch(const QString& path, QVector<SwitchEntry>* entries)
{
    QFile file;
    if (!openRegular(path, file))
        return false;
    const QString folder = folderOf(path);
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Whole: the header, the entries, the end line and the empty text after its line end.
    if (lines.size() < 3 || lines.first() != switchMagic || lines.at(lines.size() - 2) != switchEnd
        || !lines.last().isEmpty())
        return false;
    for (int i = 1; i < lines.size() - 2; ++i) {
        const QList<QByteArray> fields = lines.at(i).split('\t');
        bool number = false;
        SwitchEntry entry;
        if (fields.size() != 4)
            return false;
        entry.temporary = switchEntry(fields.at(0), folder);
        entry.target = switchEntry(fields.at(1), folder);
        entry.size = fields.at(2).toLongLong(&number);
        entry.kept = switchEntry(fields.at(3), folder);
        if (entry.temporary.isEmpty() || entry.target.isEmpty() || !number)
            return false;
        entries->append(entry);
    }
    return true;
}

// The staged copy is there as it was synced: a link, or a file of its size.
bool stagedWhole(const SwitchEntry& entry)
{
    if (entry.size < 0)
        return kindOf(entry.temporary) == Kind::Link;
    return kindOf(entry.temporary) == Kind::File && QFileInfo(entry.temporary).size() == entry.size;
}

// Removes the intent for good: from then on the copies in place are the backup.
void dropSwitch(const QString& path)
{
    removed(path);
    syncFolder(folderOf(path));
}

// Writes the intent for the staged copies, once everything it names is on the disk.
bool writeSwitch(const QString& path, const QVector<Staged>& staged, const QStringList& kept,
    const QStringList& madeFolders, QString* why)
{
    const QString folder = folderOf(path);
    // The staged copies' names, and the folders made for them, are on the disk first.
    QStringList folders;
    for (const Staged& copy : staged)
        folders.append(folderOf(copy.temporary));
    for (const QString& made : madeFolders)
        folders.append(folderOf(made));
    folders.removeDuplicates();
    for (const QString& f : folders)
        syncFolder(f);
    QByteArray text = switchMagic + '\n';
    for (int i = 0; i < staged.size(); ++i) {
        const Staged& copy = staged.at(i);
        text += switchName(copy.temporary, folder) + '\t' + switchName(copy.target, folder) + '\t'
            + QByteArray::number(copy.size) + '\t' + switchName(kept.value(i), folder) + '\n';
    }
    text += switchEnd + '\n';
    HiddenFile out(folder);
    if (out.fd < 0) {
        *why = systemReason(out.error);
        return false;
    }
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

// Finishes the switch whose intent is at path: every staged copy still there goes in
// place. When a copy is not whole and none is in place yet, the switch is dropped and the
// earlier copies stand. False when a copy could not be put in place (the intent stays).
bool finishSwitch(const QString& path)
{
    QVector<SwitchEntry> entries;
    if (!readSwitch(path, &entries)) {
        // Not written whole by a backup: no copy was put in place under it.
        dropSwitch(path);
        return true;
    }
    bool moved = false;
    bool whole = true;
    for (const SwitchEntry& entry : entries) {
        if (!present(entry.temporary))
            moved = true; // put in place before the kill or cut
        else if (!stagedWhole(entry))
            whole = false;
    }
    bool done = true;
    if (whole || moved) {
        QStringList folders;
        for (const SwitchEntry& entry : entries) {
            folders.append(folderOf(entry.target));
            if (!present(entry.temporary) || !stagedWhole(entry))
                continue;
            if (!renamed(entry.temporary, entry.target) && present(entry.temporary))
                done = false;
        }
        folders.removeDuplicates();
        for (const QString& folder : folders)
            syncFolder(folder);
    }
    if (!done)
        return false;
    dropSwitch(path);
    for (const SwitchEntry& entry : entries) {
        for (const QString& leftover : { entry.temporary, entry.kept }) {
            if (!leftover.isEmpty() && present(leftover))
                removed(leftover);
        }
    }
    return true;
}

// Finishes every switch left in folder.
void finishSwitches(const QString& folder)
{
    const QStringList intents = QDir(folder).entryList(
        { QStringLiteral(".vorn-switch-*") }, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : intents)
        finishSwitch(folder + QLatin1Char('/') + name);
}

bool StagedCopy::commit()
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
        if (!writeSwitch(switchFile, staged, kept, madeFolders, &why)) {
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
    staged.clear();
    madeFolders.clear();
    for (const QString& folder : folders)
        syncFolder(folder);
    // Every new copy is in place on the disk: the switch is done.
    if (switching)
        dropSwitch(switchFile);
    dropKept();
    return true;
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
    QStringList setFiles; // base.ref, base.ovf, base.idx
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
    for (const char* suffix : { ".ref", ".ovf", ".idx" }) {
        const QString path = set.folder + QLatin1Char('/') + set.base + QLatin1String(suffix);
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
        if (fd < 0 || FileLocks::lockFile(fd, LOCK_EX | LOCK_NB) == 0)
            return;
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
        if (!mayReplace || !mayReplace(target))
            return target;
    }
    return QString();
}

Stop copySet(const SetEntries& set, const QString& backupFolder, const ReplaceQuestion& mayReplace)
{
    if (!validBase(set.base))
        return { set.folder + QLatin1Char('/') + set.base, QString() };
    // Copying a set onto itself would remove its files before copying them.
    if (resolvedPath(backupFolder) == resolvedPath(set.folder))
        return { backupFolder, QString() };
    // A switch a kill or power cut left half done is finished before anything is staged.
    finishSwitches(backupFolder);
    const QString refused = refusedTarget(set, backupFolder, mayReplace);
    if (!refused.isEmpty())
        return { refused, QString() };
    StagedCopy copy;
    copy.switchFile = switchPath(backupFolder, set.base);
    if (!copy.stageTree(
            set.folder + QLatin1Char('/') + set.base, backupFolder + QLatin1Char('/') + set.base))
        return copy.stop;
    for (const QStringList* list : { &set.partialFiles, &set.setFiles }) {
        for (const QString& path : *list) {
            if (!copy.stage(path, targetOf(path, backupFolder)))
                return copy.stop;
        }
    }
    // The set files are staged last and so put in place last, next to each other.
    if (!copy.commit())
        return copy.stop;
    return Stop();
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

int eraseDir(const QString& folder)
{
    if (kindOf(folder) == Kind::Link)
        return QFile::remove(folder) ? 0 : 1;
    int failures = 0;
    for (const QFileInfo& info : entriesOf(folder)) {
        const QString path = folder + QLatin1Char('/') + info.fileName();
        if (kindOf(path) == Kind::Folder)
            failures += eraseDir(path);
        else if (!QFile::remove(path))
            ++failures;
    }
    if (!QDir().rmdir(QFileInfo(folder).absoluteFilePath()))
        ++failures;
    return failures;
}

QString backupDir(const QString& source, const QString& target, QString* reason)
{
    StagedCopy copy;
    if (!copy.stageTree(source, target) || !copy.commit())
        return reported(copy.stop, reason);
    return reported(Stop(), reason);
}

QString copyWhole(const QString& source, const QString& target, QString* reason)
{
    StagedCopy copy;
    if (!copy.stage(source, target) || !copy.commit())
        return reported(copy.stop, reason);
    return reported(Stop(), reason);
}

// A set whose cut-off change is not put back yet is torn: a copy of it would be torn, and
// deleting it would take the journal that mends it. Its opening for writing puts it back.
static bool changeLeft(const QString& records, QString* reason)
{
    if (!SetJournal::pending(SetJournal::journalPaths(records)))
        return false;
    if (reason)
        *reason = QCoreApplication::translate("DataFileUtilities",
            "A change of this data file was cut off and is not put back yet: open the data "
            "file for writing first, which puts it back.");
    return true;
}

QString backup(const QString& dataFile, const QString& backupFolder,
    const ReplaceQuestion& mayReplace, QString* reason)
{
    const SetEntries set = collect(dataFile);
    const QString records = set.folder + QLatin1Char('/') + set.base + QStringLiteral(".ref");
    if (changeLeft(records, reason))
        return records;
    return reported(copySet(set, backupFolder, mayReplace), reason);
}

QString deleteAll(const QString& dataFile, const ReplaceQuestion& mayReplace, QString* reason)
{
    if (reason)
        reason->clear();
    const SetEntries set = collect(dataFile);
    // The copies are kept beside the set, never where a symbolic link leads.
    const QString keeping = set.folder + QStringLiteral("/deleted");
    const QString link = LinkFolders::symbolicLinkBelow(set.folder, keeping);
    if (!link.isEmpty())
        return link;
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
    // Nothing is removed unless every copy is whole, synced and read back.
    const Stop copied = copySet(set, keeping, mayReplace);
    if (!copied.path.isEmpty())
        return reported(copied, reason);
    const QString own = set.folder + QLatin1Char('/') + set.base;
    if (present(own))
        eraseDir(own);
    for (const QStringList* list : { &set.partialFiles, &set.setFiles }) {
        for (const QString& path : *list) {
            if (present(path) && !QFile::remove(path))
                return reported({ path, systemReason(errno) }, reason);
        }
    }
    // A journal left by a change of the deleted set must never be played over a new set
    // of the same name.
    for (const QString& journal : journals)
        QFile::remove(journal);
    syncFolder(set.folder);
    return QString();
}

void finishBackupSwitch(const QString& dataFile)
{
    const QFileInfo info(dataFile);
    const QString base = strippedNode(dataFile);
    if (!validBase(base))
        return;
    const QString intent = switchPath(info.absolutePath(), base);
    if (kindOf(intent) == Kind::File)
        finishSwitch(intent);
}
