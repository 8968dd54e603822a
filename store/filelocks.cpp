/*
 * Takes flock locks, opens regular files for reading and finds out who holds a lock on a file. Two
 * process-wide settings decide whether lockFile reaches flock at all. holders matches the lines of
 * /proc/locks to the file by device and inode, then asks /proc about each process found.
 */
#include "filelocks.h"

#include "besidefile.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace
{
int lockFailure = 0;
bool fileLocksLocalOnly = false;
}

namespace FileLocks
{

int lockFile(int fd, int operation)
{
    // A set failure wins over the local-only setting, since it is tested first.
    if (lockFailure != 0) {
        errno = lockFailure;
        return -1;
    }
    if (fileLocksLocalOnly)
        return 0;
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
    // Looked at before the open, since merely opening a device can have effects.
    if (::stat(name.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    // Not blocking, should a pipe take the file's place after the look.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // The name may lead to another file by now, so the type is checked again on the descriptor
    // itself.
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

void setLocksLocalOnly(bool on)
{
    fileLocksLocalOnly = on;
}

// Lines of the lock table: "1: FLOCK  ADVISORY  READ 1234 08:01:5678 0 EOF"; a waiter's
// has "->" after its number.
QList<Holder> holders(const QString& path)
{
    QList<Holder> found;
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return found;
    QFile table(QStringLiteral("/proc/locks"));
    if (!table.open(QIODevice::ReadOnly))
        return found;
    const QList<QByteArray> lines = table.read(1 << 22).split('\n');
    for (const QByteArray& line : lines) {
        // Runs of blanks shrink to one, so the fields have fixed places. A waiter's "->" moves
        // into place 1 and fails the FLOCK test.
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 6 || f.at(1) != "FLOCK")
            continue;
        const QList<QByteArray> file = f.at(5).split(':');
        bool pidOk = false;
        bool majorOk = false;
        bool minorOk = false;
        bool inodeOk = false;
        const qint64 pid = f.at(4).toLongLong(&pidOk);
        if (file.size() != 3)
            continue;
        // Device numbers are hexadecimal, the inode decimal: "08:01:5678" is major 8, minor 1,
        // inode 5678.
        const uint major = file.at(0).toUInt(&majorOk, 16);
        const uint minor = file.at(1).toUInt(&minorOk, 16);
        const quint64 inode = file.at(2).toULongLong(&inodeOk);
        if (!pidOk || !majorOk || !minorOk || !inodeOk || pid <= 0 || inode != quint64(st.st_ino)
            || major != ::major(st.st_dev) || minor != ::minor(st.st_dev))
            continue;
        Holder h;
        h.pid = pid;
        h.exclusive = f.at(3) == "WRITE";
        struct stat process = {};
        // The process may have ended since the table was read; its holder is then still listed,
        // with user and program empty.
        if (::stat(QStringLiteral("/proc/%1").arg(pid).toLocal8Bit().constData(), &process) == 0)
            h.user = BesideFile::userName(process.st_uid);
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        if (comm.open(QIODevice::ReadOnly)) {
            // Shown on one line: the name is the process's own choice.
            QString name = QString::fromLocal8Bit(comm.read(64).trimmed());
            for (QChar& c : name) {
                if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
                    c = QLatin1Char(' ');
            }
            h.program = name;
        }
        found << h;
    }
    return found;
}

} // namespace FileLocks
