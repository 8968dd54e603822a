#include "setfileopen.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileIdentity FileIdentity::of(int fd)
{
    FileIdentity id;
    struct stat st = {};
    if (fd >= 0 && ::fstat(fd, &st) == 0) {
        id.device = quint64(st.st_dev);
        id.inode = quint64(st.st_ino);
        id.valid = true;
    }
    return id;
}

int openSetFile(const QString& path, int flags, const FileIdentity& expected, QString* why)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QString noFile = QCoreApplication::translate(
        "DataBase", "it is no regular file (a pipe, a device or a folder is in its place)");
    // What is in the file's place is looked at before it is opened: opening a pipe, even
    // without waiting, lets a writer on its other end go on, and opens a device.
    struct stat named = {};
    if (::stat(QFile::encodeName(path).constData(), &named) == 0 && !S_ISREG(named.st_mode)) {
        if (why)
            *why = shown + QStringLiteral(": ") + noFile;
        errno = EPERM;
        return -1;
    }
    // Not blocking: a pipe put in the file's place since would hold the open for ever. The
    // descriptor is checked again below.
    const int fd = ::open(QFile::encodeName(path).constData(),
        (flags & O_ACCMODE) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        if (why)
            *why = shown + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
        errno = error;
        return -1;
    }
    struct stat st = {};
    QString refusal;
    if (::fstat(fd, &st) != 0)
        refusal = QString::fromLocal8Bit(std::strerror(errno));
    else if (!S_ISREG(st.st_mode))
        refusal = noFile;
    else if (expected.valid
        && (quint64(st.st_dev) != expected.device || quint64(st.st_ino) != expected.inode))
        refusal = QCoreApplication::translate("DataBase",
            "it is no longer the file the set was opened with (a link or another file is in "
            "its place)");
    if (refusal.isEmpty())
        return fd;
    ::close(fd);
    if (why)
        *why = shown + QStringLiteral(": ") + refusal;
    errno = EPERM;
    return -1;
}
