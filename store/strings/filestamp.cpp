/*
 * Takes a file's stamp with stat or lstat and, before a removal, takes it again the same way and
 * compares the two. A failed look returns the untouched defaults, so exists stays false.
 */
#include "filestamp.h"

#include <QCoreApplication>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

FileStamp FileStamp::of(const QString& path, bool followLinks)
{
    return ofEncoded(QFile::encodeName(path), followLinks);
}

FileStamp FileStamp::ofEncoded(const QByteArray& name, bool followLinks)
{
    FileStamp stamp;
    struct stat st = {};
    if ((followLinks ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st)) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = quint64(st.st_dev);
    stamp.inode = quint64(st.st_ino);
    stamp.size = qint64(st.st_size);
    // Seconds and nanoseconds become one count, so two writes within one second differ where the
    // file system keeps finer times.
    stamp.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return stamp;
}

bool FileStamp::removeIfUnchanged(
    const QString& path, const FileStamp& seen, QString* why, bool followLinks)
{
    // A seen that names nothing would equal a second look that finds nothing, so it is turned away
    // first.
    if (!seen.exists || FileStamp::of(path, followLinks) != seen) {
        *why = QCoreApplication::translate("FileStamp",
            "%1 changed after it was read (it grew, was replaced or was written again), so it "
            "may hold what was not read: it was kept.")
                   .replace(QStringLiteral("%1"), path);
        return false;
    }
    if (::unlink(QFile::encodeName(path).constData()) != 0) {
        *why = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}
