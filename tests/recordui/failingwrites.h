#ifndef FAILINGWRITES_H
#define FAILINGWRITES_H

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QVector>
#include <fcntl.h>
#include <unistd.h>

// While it lives, every write through a descriptor this process holds open for writing on
// path fails (EBADF), as on a device that has dropped out: each such descriptor is given a
// read-only one of the same file, and its own mode back at the end. Reads still work, and
// descriptors opened only to read (locks) are left alone.
class FailingWrites
{
public:
    explicit FailingWrites(const QString& path)
        : file(QFileInfo(path).canonicalFilePath())
    {
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QString& entry : fds.entryList(QDir::Files | QDir::System)) {
            const int fd = entry.toInt();
            if (QFileInfo(fds.filePath(entry)).symLinkTarget() != file)
                continue;
            if ((::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDWR)
                swapped << fd;
        }
        swapTo(O_RDONLY);
    }
    ~FailingWrites() { swapTo(O_RDWR); }
    FailingWrites(const FailingWrites&) = delete;
    FailingWrites& operator=(const FailingWrites&) = delete;

    // How many descriptors fail now.
    int count() const { return int(swapped.size()); }

private:
    void swapTo(int mode)
    {
        for (int fd : swapped) {
            const int other = ::open(QFile::encodeName(file).constData(), mode | O_CLOEXEC);
            if (other < 0)
                continue;
            ::dup2(other, fd);
            ::close(other);
        }
    }

    QString file;
    QVector<int> swapped;
};

#endif
