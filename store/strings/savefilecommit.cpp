/*
 * Carries saved bytes through to the disk and reports failure as false, with the system's or the
 * device's text in an optional reason. A save passes through writeWhole and then commitSaveFile,
 * which syncs the new content, renames it over the old file and syncs the folder. Beside that path
 * stand functions that sync bare descriptors or paths and one that compares a finished copy with
 * its original. The overrides are process-wide plain variables without a lock, so they must be set
 * while no other thread is saving.
 */
#include "savefilecommit.h"

#include "disktrace.h"
#include "filelinks.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace
{
bool (*syncAnswer)(int fd) = nullptr;
int writeError = 0;
int renameError = 0;
// Zero matches no call, because writeWhole raises its count before comparing.
int failingWrite = 0;
int failingWriteError = 0;
int wholeWrites = 0;

// On false, errno still holds the cause, and callers read it before making another system call.
bool syncDescriptor(int fd)
{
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

// Reads up to size bytes, as many as the file holds; -1 on a read error.
ssize_t readFully(int fd, char* into, size_t size)
{
    // One read may return less than was asked, so the loop goes on until the buffer is full or the
    // file ends. compareOpen relies on this: a short count means the end, not a pause.
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, into + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += size_t(got);
    }
    return ssize_t(done);
}

// Opens a regular file for reading, never through a link and never blocking on a pipe.
int openForReading(const QString& path, qint64* size)
{
    const int fd = ::open(
        QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // Cleared so that a successful fstat on something other than a regular file leaves 0 here,
    // which is then reported as EINVAL.
    errno = 0;
    struct stat st;
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!regular) {
        // Kept aside because close may overwrite errno, which the caller reads.
        const int error = errno != 0 ? errno : EINVAL;
        ::close(fd);
        errno = error;
        return -1;
    }
    *size = st.st_size;
    return fd;
}

QString differs(const char* text, const QString& copy)
{
    return QCoreApplication::translate("SaveFile", text).replace(QStringLiteral("%1"), copy);
}

// Both descriptors are read from their current position in chunks of 65536 bytes. Two equal files
// of 70000 bytes compare 65536, then 4464, then 0 bytes, and the empty round returns true.
bool compareOpen(int copy, int original, const QString& copyPath, QString* reason)
{
    const size_t chunk = 1 << 16;
    QByteArray a(int(chunk), Qt::Uninitialized);
    QByteArray b(int(chunk), Qt::Uninitialized);
    for (;;) {
        const ssize_t gotCopy = readFully(copy, a.data(), chunk);
        if (gotCopy < 0) {
            if (reason)
                *reason = systemReason(errno);
            return false;
        }
        const ssize_t gotOriginal = readFully(original, b.data(), chunk);
        if (gotOriginal < 0) {
            if (reason)
                *reason = systemReason(errno);
            return false;
        }
        // The counts are compared first, so memcmp only covers bytes that both reads filled.
        if (gotCopy != gotOriginal
            || std::memcmp(a.constData(), b.constData(), size_t(gotCopy)) != 0) {
            if (reason)
                *reason = differs("The copy %1 does not read back as the original.", copyPath);
            return false;
        }
        if (gotCopy == 0)
            return true;
    }
}
} // namespace

// An empty array succeeds without touching the device, yet it still counts as one write.
bool writeWhole(QIODevice& device, const QByteArray& bytes, QString* reason)
{
    if (writeError != 0) {
        if (reason)
            *reason = systemReason(writeError);
        return false;
    }
    // After setFailingWrite(3, ENOSPC) two calls go through, the third fails, and the fourth works
    // again because 4 is not 3.
    if (++wholeWrites == failingWrite) {
        if (reason)
            *reason = systemReason(failingWriteError);
        return false;
    }
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = device.write(bytes.constData() + done, bytes.size() - done);
        // Zero counts as failure too; otherwise a device that takes nothing would keep the loop
        // running forever.
        if (written <= 0) {
            if (reason)
                *reason = device.errorString();
            return false;
        }
        done += written;
    }
    return true;
}

void setWriteOverride(int error)
{
    writeError = error;
}

void setRenameOverride(int error)
{
    renameError = error;
}

// The count restarts here, so nth is relative to this call.
void setFailingWrite(int nth, int error)
{
    failingWrite = nth;
    failingWriteError = error;
    wholeWrites = 0;
}

int writesCounted()
{
    return wholeWrites;
}

// Neither the write overrides nor the count apply to this path.
bool writeHandle(int fd, const QByteArray& bytes, QString* reason)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write of zero bytes sets no errno, so EIO stands in for it.
            if (reason)
                *reason = systemReason(written < 0 ? errno : EIO);
            return false;
        }
        done += written;
    }
    return true;
}

bool syncHandle(int fd, QString* reason)
{
    if (syncDescriptor(fd)) {
        DiskTrace::tell(DiskTrace::Sync, fd);
        return true;
    }
    if (reason)
        *reason = systemReason(errno);
    return false;
}

// On failure, failed receives the lowest index that went wrong. One at a time, the later
// descriptors are then left unsynced; in parallel, all have been tried by then.
bool syncHandles(const std::vector<int>& fds, QString* reason, size_t* failed)
{
    // A test's answer stands for each sync in turn, as one at a time.
    if (syncAnswer || fds.size() < 2) {
        for (size_t i = 0; i < fds.size(); ++i) {
            if (!syncHandle(fds[i], reason)) {
                if (failed)
                    *failed = i;
                return false;
            }
        }
        return true;
    }
    // Each sync waits for the disk: begun together, the waits overlap.
    std::vector<int> errors(fds.size(), 0);
    std::vector<std::thread> helpers;
    // With the room reserved, adding a thread cannot fail on growing the vector while earlier ones
    // still run; destroying an unjoined thread ends the program.
    helpers.reserve(fds.size() - 1);
    // errno belongs to each thread, so it is taken inside the thread, into an element no other
    // thread writes. EIO replaces a 0, which would read as success.
    const auto syncOne
        = [&](size_t i) { errors[i] = syncDescriptor(fds[i]) ? 0 : (errno ? errno : EIO); };
    for (size_t i = 1; i < fds.size(); ++i) {
        try {
            helpers.emplace_back(syncOne, i);
        } catch (const std::system_error&) {
            syncOne(i); // no thread to be had: this one in turn
        }
    }
    syncOne(0);
    // The helpers use this function's locals by reference, and errors is complete only once all
    // are joined.
    for (std::thread& helper : helpers)
        helper.join();
    for (size_t i = 0; i < fds.size(); ++i) {
        if (errors[i] != 0) {
            if (reason)
                *reason = systemReason(errors[i]);
            if (failed)
                *failed = i;
            return false;
        }
        DiskTrace::tell(DiskTrace::Sync, fds[i]);
    }
    return true;
}

// The copy should be synced beforehand, since pages not yet written out are not dropped from the
// cache.
bool verifyCopy(const QString& copy, const QString& original, QString* reason)
{
    qint64 copySize = 0;
    qint64 originalSize = 0;
    const int copyFd = openForReading(copy, &copySize);
    if (copyFd < 0) {
        if (reason)
            *reason = systemReason(errno);
        return false;
    }
    const int originalFd = openForReading(original, &originalSize);
    if (originalFd < 0) {
        if (reason)
            *reason = systemReason(errno);
        ::close(copyFd);
        return false;
    }
    bool same = copySize == originalSize;
    if (!same && reason)
        *reason = differs("The copy %1 does not have the size of the original.", copy);
    if (same) {
        // Synced pages are clean, so dropping them makes the read below come from the disk.
        ::posix_fadvise(copyFd, 0, 0, POSIX_FADV_DONTNEED);
        same = compareOpen(copyFd, originalFd, copy, reason);
    }
    ::close(copyFd);
    ::close(originalFd);
    return same;
}

void setSyncOverride(bool (*answer)(int fd))
{
    syncAnswer = answer;
}

bool (*syncOverride())(int fd)
{
    return syncAnswer;
}

// flush comes first because bytes still in Qt's buffer are unknown to the descriptor and would
// miss the sync.
bool syncFile(QFileDevice& file, QString* reason)
{
    if (!file.isOpen()) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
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
    if (fd >= 0)
        DiskTrace::tell(DiskTrace::Sync, fd);
    syncFolder(QFileInfo(file.fileName()).absolutePath());
    return true;
}

bool syncPath(const QString& path, QString* reason)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (reason)
            *reason = systemReason(errno);
        return false;
    }
    const bool ok = syncDescriptor(fd);
    // Saved before close, so that a failed sync is reported with its own error.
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
    if (!syncAnswer)
        FileLinks::syncFolder(path);
    DiskTrace::tellPath(DiskTrace::FolderSync, path);
}

// The content is synced before the rename, so the final name never points to data that the disk
// may still lose.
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
        // After cancelWriting, commit discards the temporary file instead of renaming it, and the
        // old file stays.
        file.cancelWriting();
        file.commit();
        return false;
    }
    if (renameError != 0) {
        if (reason)
            *reason = systemReason(renameError);
        file.cancelWriting();
        file.commit();
        return false;
    }
    if (!file.commit()) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    // The folder sync inside syncFile ran before the rename, so the new directory entry needs its
    // own.
    syncFolder(QFileInfo(file.fileName()).absolutePath());
    return true;
}
