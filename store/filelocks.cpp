#include "filelocks.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
int lockFailure = 0;
}

namespace FileLocks
{

int lockFile(int fd, int operation)
{
    if (lockFailure != 0) {
        errno = lockFailure;
        return -1;
    }
    int result = 0;
    do
        result = ::flock(fd, operation);
    while (result < 0 && errno == EINTR);
    return result;
}

int openRegular(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status = {};
    if (::stat(name.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    // Not blocking, should a pipe take the file's place after the look.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void setLockFailure(int error)
{
    lockFailure = error;
}

} // namespace FileLocks
