/*
 * Makes written bytes durable and hands back the system's reason when that fails. syncFile,
 * syncPath and syncHandle all go through syncDescriptor, whose answer can be replaced.
 * commitSaveFile runs syncFile while the new content still sits in QSaveFile's temporary file, and
 * only then lets it take the old file's name.
 */
#include "savefilecommit.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{
bool (*syncAnswer)(int fd) = nullptr;

bool syncDescriptor(int fd)
{
    // The callers read errno after a false answer, so a replacement has to set it for the reason
    // to make sense.
    if (syncAnswer)
        return syncAnswer(fd);
    int result = 0;
    do
        result = ::fdatasync(fd);
    while (result != 0 && errno == EINTR);
    // A descriptor that cannot be synced (a pipe) has nothing the disk could lose.
    return result == 0 || errno == EINVAL || errno == EROFS;
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
} // namespace

bool syncHandle(int fd, QString* reason)
{
    if (syncDescriptor(fd))
        return true;
    if (reason)
        *reason = systemReason(errno);
    return false;
}

void setSyncOverride(bool (*answer)(int fd))
{
    syncAnswer = answer;
}

bool syncFile(QFileDevice& file, QString* reason)
{
    if (!file.isOpen()) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    // fdatasync sees only what the kernel holds, so Qt's own buffer has to go out first.
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    const int fd = file.handle();
    if (fd >= 0 && !syncDescriptor(fd)) {
        if (reason)
            *reason = systemReason(errno);
        return false;
    }
    syncFolder(QFileInfo(file.fileName()).absolutePath());
    return true;
}

bool syncPath(const QString& path, QString* reason)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (reason)
            *reason = systemReason(errno);
        return false;
    }
    const bool ok = syncDescriptor(fd);
    // close may overwrite errno, so the sync's error is kept for the reason below.
    const int error = errno;
    if (::close(fd) != 0 && ok) {
        if (reason)
            *reason = systemReason(errno);
        return false;
    }
    if (!ok && reason)
        *reason = systemReason(error);
    return ok;
}

void syncFolder(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // A new or renamed entry may be lost until its folder is synced; a failure here is not
    // reported.
    if (!syncAnswer)
        ::fsync(fd);
    ::close(fd);
}

bool commitSaveFile(QSaveFile& file, QString* reason)
{
    if (!file.isOpen()) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    QString why;
    if (!syncFile(file, &why)) {
        // The reason is read before cancelling: cancelling replaces it.
        if (reason)
            *reason = why;
        // After cancelWriting, commit drops the temporary file and leaves the old one in place.
        file.cancelWriting();
        file.commit();
        return false;
    }
    if (!file.commit()) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    // syncFile synced the folder before the rename; this second sync covers the new name.
    syncFolder(QFileInfo(file.fileName()).absolutePath());
    return true;
}
