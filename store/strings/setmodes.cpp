#include "setmodes.h"

#include "dataitems.h"
#include "filelinks.h"
#include "writeaccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QtEndian>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace SetModes
{

mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask & 0777);
            }
        }
    }
    // Without /proc: read by setting it back at once (the program has one thread that
    // makes files).
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

void take(int fd, const struct stat& records, const QString& setPath, int setFd, Watch watch)
{
    struct stat made = {};
    if (::fstat(fd, &made) != 0)
        return;
    const bool folder = S_ISDIR(made.st_mode);
    if (watch)
        watch(fd);
    const uid_t owner = ::geteuid() == 0 ? records.st_uid : uid_t(-1);
    mode_t mode = records.st_mode & 0666;
    // A folder is searched by whoever may read it.
    if (folder)
        mode |= (mode & 0444) >> 2;
    if (::fchown(fd, owner, records.st_gid) != 0
        && (owner == uid_t(-1) || ::fchown(fd, uid_t(-1), records.st_gid) != 0))
        mode &= ~mode_t(S_IRWXG); // another group than the set's: it gets nothing
    if (watch)
        watch(fd);
    // No one the set's ACL keeps from writing it may write what lies beside it: where the
    // mode bits (with the ACL the file took from its folder) would say more than the set's
    // ACL allows, only the file's owner writes it.
    if (::fstat(fd, &made) != 0
        || !WriteAccess::onlyWritersWouldWrite(mode, made, records, QString(), setPath, fd, setFd))
        mode &= ~mode_t(S_IWGRP | S_IWOTH);
    // A group folder's setgid bit goes on to the folders made in it.
    if (folder)
        mode |= made.st_mode & S_ISGID;
    (void)::fchmod(fd, mode);
    if (watch)
        watch(fd);
}

bool takeFrom(int fd, const QString& refPath)
{
    if (fd < 0 || refPath.isEmpty())
        return false;
    const int setFd = ::open(
        QFile::encodeName(refPath).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat records = {};
    if (setFd < 0 || ::fstat(setFd, &records) != 0 || !S_ISREG(records.st_mode)) {
        if (setFd >= 0)
            ::close(setFd);
        return false;
    }
    take(fd, records, refPath, setFd);
    ::close(setFd);
    return true;
}

namespace
{
    // Whether the regular file at ref (never a link) is a records file: its header's
    // signature. One that cannot be read is taken for one, as its opening takes it.
    bool isSet(const QString& ref)
    {
        struct stat st = {};
        if (::lstat(QFile::encodeName(ref).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            return false;
        const int fd = ::open(QFile::encodeName(ref).constData(),
            O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            return true;
        // The signature: twelve UTF-16 units from byte 132 of the header.
        char bytes[24] = {};
        const ssize_t got = ::pread(fd, bytes, sizeof bytes, 132);
        ::close(fd);
        if (got < 0)
            return true;
        QString signature;
        for (int i = 0; i < int(got) / 2; ++i) {
            const char16_t unit = qFromLittleEndian<quint16>(bytes + 2 * i);
            if (unit == 0)
                break;
            signature += QChar(unit);
        }
        return signature == refDataFile();
    }
} // namespace

bool isRecordsFile(const QString& ref)
{
    return isSet(ref);
}

QString setBeside(const QString& path)
{
    const QFileInfo info(QFileInfo(path).absoluteFilePath());
    const QString named
        = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".ref");
    if (info.suffix().compare(QLatin1String("ref"), Qt::CaseInsensitive) != 0 && isSet(named))
        return named;
    // The associated folder "<set>", its "link" folder and a record's folder in it.
    // By the path's text: folders still to be made (a record's folder about to be made
    // with its link folder) find their set too.
    QString folder = QDir::cleanPath(info.absolutePath());
    for (int up = 0; up < 3 && folder.size() > 1; ++up) {
        const QString ref = folder + QStringLiteral(".ref");
        if (isSet(ref))
            return ref;
        folder = QFileInfo(folder).absolutePath();
    }
    return QString();
}

namespace
{
    // Whether path lies below top by its text, both absolute and clean.
    bool below(const QString& top, const QString& path)
    {
        const QString t = QDir::cleanPath(top);
        const QString p = QDir::cleanPath(path);
        return p.startsWith(t + QLatin1Char('/'));
    }
} // namespace

bool makeFolder(const QString& path, const QString& refPath)
{
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString top = refPath.isEmpty()
        ? QString()
        : QDir::cleanPath(QFileInfo(QFileInfo(refPath).absoluteFilePath()).absolutePath());
    if (top.isEmpty() || !below(top, target)) {
        if (QDir().mkpath(target))
            return true;
        if (errno == 0)
            errno = EACCES;
        return false;
    }
    const int setFd = ::open(
        QFile::encodeName(refPath).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat records = {};
    const bool known = setFd >= 0 && ::fstat(setFd, &records) == 0 && S_ISREG(records.st_mode);
    const QStringList parts = target.mid(top.size() + 1).split(QLatin1Char('/'));
    QString at = top;
    bool ok = true;
    for (const QString& part : parts) {
        at += QLatin1Char('/') + part;
        const QByteArray name = QFile::encodeName(at);
        struct stat st = {};
        if (::lstat(name.constData(), &st) == 0) {
            if (S_ISDIR(st.st_mode))
                continue;
            errno = S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR;
            ok = false;
            break;
        }
        // Owner-only until it has the set's group and modes. One another program made
        // meanwhile is its maker's: it is looked at again as found.
        if (::mkdir(name.constData(), known ? 0700 : 0777) != 0) {
            if (errno == EEXIST && ::lstat(name.constData(), &st) == 0 && S_ISDIR(st.st_mode))
                continue;
            ok = false;
            break;
        }
        const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            ok = false;
            break;
        }
        if (known)
            take(fd, records, refPath, setFd);
        ::close(fd);
        FileLinks::syncFolder(QFileInfo(at).absolutePath());
    }
    const int error = errno;
    if (setFd >= 0)
        ::close(setFd);
    errno = error;
    return ok;
}

namespace
{
    // Makes the one folder at path owner-only and opens it, never through a link: its
    // descriptor, or -1 with errno (EEXIST where something is there).
    int newFolder(const QByteArray& name)
    {
        if (::mkdir(name.constData(), 0700) != 0)
            return -1;
        const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            ::rmdir(name.constData());
            errno = error;
        }
        return fd;
    }

    // Whether a folder is at name already (true), or nothing is there (false, errno 0);
    // anything else in its place sets errno.
    bool folderThere(const QByteArray& name)
    {
        struct stat st = {};
        errno = 0;
        if (::lstat(name.constData(), &st) != 0) {
            if (errno == ENOENT)
                errno = 0;
            return false;
        }
        if (S_ISDIR(st.st_mode))
            return true;
        errno = S_ISLNK(st.st_mode) ? ELOOP : EEXIST;
        return false;
    }
} // namespace

bool makeSharedFolder(const QString& path)
{
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QByteArray name = QFile::encodeName(target);
    if (folderThere(name))
        return true;
    if (errno != 0)
        return false;
    const QString parent = QFileInfo(target).absolutePath();
    struct stat shared = {};
    if (::stat(QFile::encodeName(parent).constData(), &shared) != 0)
        return false;
    // Made with its final group and modes under a hidden name, then given its name: another
    // member who meets it never meets it owner-only.
    QByteArray hidden = QFile::encodeName(parent) + "/.folder-XXXXXX";
    const bool staged = ::mkdtemp(hidden.data()) != nullptr;
    const QByteArray made = staged ? hidden : name;
    const int fd = staged
        ? ::open(made.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
        : newFolder(name);
    if (fd < 0) {
        const int error = errno;
        if (staged)
            ::rmdir(hidden.constData());
        errno = error;
        return errno == EEXIST && folderThere(name);
    }
    mode_t mode = shared.st_mode & 03777;
    if (::fchown(fd, uid_t(-1), shared.st_gid) != 0)
        mode &= ~mode_t(S_IRWXG | S_ISGID); // not that group's: it gets nothing here
    (void)::fchmod(fd, mode);
    ::close(fd);
    if (staged
        && ::renameat2(AT_FDCWD, hidden.constData(), AT_FDCWD, name.constData(), RENAME_NOREPLACE)
            != 0) {
        const int error = errno;
        ::rmdir(hidden.constData());
        // One another member made meanwhile is the group's as well.
        if (folderThere(name))
            return true;
        // A file system without the no-replace rename: made in place.
        if (error != EINVAL && error != ENOSYS) {
            errno = error;
            return false;
        }
        const int direct = newFolder(name);
        if (direct < 0)
            return errno == EEXIST && folderThere(name);
        (void)::fchown(direct, uid_t(-1), shared.st_gid);
        (void)::fchmod(direct, mode);
        ::close(direct);
    }
    FileLinks::syncFolder(parent);
    return true;
}

bool makeCopyFolder(const QString& path, const QString& refPath)
{
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QByteArray name = QFile::encodeName(target);
    const int setFd = refPath.isEmpty()
        ? -1
        : ::open(QFile::encodeName(refPath).constData(),
            O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat records = {};
    const bool known = setFd >= 0 && ::fstat(setFd, &records) == 0 && S_ISREG(records.st_mode);
    const int fd = newFolder(name);
    const int error = errno;
    if (fd >= 0) {
        struct stat made = {};
        if (known)
            take(fd, records, refPath, setFd);
        else if (::fstat(fd, &made) == 0)
            (void)::fchmod(fd, (0777 & ~currentUmask()) | (made.st_mode & S_ISGID));
        ::close(fd);
    }
    if (setFd >= 0)
        ::close(setFd);
    if (fd < 0) {
        errno = error;
        return false;
    }
    FileLinks::syncFolder(QFileInfo(target).absolutePath());
    return true;
}

int openToAppend(const QString& path, const QString& refPath, bool create, bool* made)
{
    if (made)
        *made = false;
    const QByteArray name = QFile::encodeName(path);
    const int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = ::open(name.constData(), flags);
        if (fd >= 0 || errno != ENOENT || !create)
            return fd;
        fd = ::open(name.constData(), flags | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            if (!takeFrom(fd, refPath))
                (void)::fchmod(fd, 0666 & ~currentUmask());
            if (made)
                *made = true;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

} // namespace SetModes
