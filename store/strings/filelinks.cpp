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

// The exclusive create of to takes the name or finds it taken; a copy cut short removes
// only what this call made.
int copyNoReplace(const QByteArray& from, const QByteArray& to)
{
    const int in = ::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return -1;
    struct stat status;
    if (::fstat(in, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(in);
        return -1;
    }
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
        status.st_mode & 0777);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error == EEXIST ? 0 : -1;
    }
    bool done = copyInto(in, out);
    done = ::fsync(out) == 0 && done;
    done = ::close(out) == 0 && done;
    ::close(in);
    if (!done) {
        ::unlink(to.constData());
        return -1;
    }
    ::unlink(from.constData());
    return 1;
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
    return copyNoReplace(source, target);
}

void setLinkFailure(int error)
{
    linkFailure = error;
}

} // namespace FileLinks
