#include "filelinks.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
int linkFailure = 0;

// The whole of a file's bytes into an open descriptor; false on a short write.
bool copyInto(int from, int to)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(to, buffer + done, size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            done += put;
        }
    }
}

// Copies the regular file behind in into a new file at path; false (and nothing at path)
// when it cannot.
bool copyToNew(int in, const QByteArray& path, mode_t mode)
{
    const int out
        = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (out < 0)
        return false;
    bool done = copyInto(in, out);
    done = ::fsync(out) == 0 && done;
    done = ::close(out) == 0 && done;
    if (!done)
        ::unlink(path.constData());
    return done;
}

// The exclusive create of to takes the name or finds it taken; the whole file then
// replaces that empty file by a rename. Between file systems the copy is made under a
// hidden name beside to first. A move cut off at any point never leaves part of the file
// under the name to.
int placeNoReplace(const QByteArray& from, const QByteArray& to)
{
    const int in = ::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return -1;
    struct stat status;
    if (::fstat(in, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(in);
        return -1;
    }
    const int placeholder
        = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (placeholder < 0) {
        const int error = errno;
        ::close(in);
        return error == EEXIST ? 0 : -1;
    }
    ::close(placeholder);
    int result = -1;
    if (::rename(from.constData(), to.constData()) == 0) {
        result = 1;
    } else if (errno == EXDEV) {
        const int slash = to.lastIndexOf('/');
        const QByteArray copy = to.left(slash + 1) + '.' + to.mid(slash + 1) + ".moving"
            + QByteArray::number(::getpid());
        ::unlink(copy.constData());
        if (copyToNew(in, copy, status.st_mode & 0777)) {
            if (::rename(copy.constData(), to.constData()) == 0) {
                ::unlink(from.constData());
                result = 1;
            } else {
                ::unlink(copy.constData());
            }
        }
    }
    ::close(in);
    if (result != 1)
        ::unlink(to.constData());
    return result;
}
} // namespace

namespace FileLinks
{

int hardLink(const QString& from, const QString& to)
{
    if (linkFailure != 0) {
        errno = linkFailure;
        return -1;
    }
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData());
}

int moveNoReplace(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    int result = -1;
    if (linkFailure != 0)
        errno = EINVAL;
    else
        result = ::renameat2(
            AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
    if (result == 0)
        return 1;
    if (errno == EEXIST)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return -1;
    // Without the no-replace rename: a hard link is refused over a name too.
    if (hardLink(from, to) == 0) {
        ::unlink(source.constData());
        return 1;
    }
    if (errno == EEXIST)
        return 0;
    if (errno != EPERM && errno != ENOTSUP && errno != EXDEV && errno != EMLINK && errno != ENOSYS)
        return -1;
    return placeNoReplace(source, target);
}

void setLinkFailure(int error)
{
    linkFailure = error;
}

bool syncFolder(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace FileLinks
