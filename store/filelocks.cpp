#include "filelocks.h"

#include <cerrno>
#include <sys/file.h>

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

void setLockFailure(int error)
{
    lockFailure = error;
}

} // namespace FileLocks
