/*
 * Takes a file's identity, size and times from a single stat call.
 */
#include "filestamp.h"

#include <QFile>
#include <sys/stat.h>

FileStamp FileStamp::of(const QString& path, bool followLinks)
{
    return ofEncoded(QFile::encodeName(path), followLinks);
}

FileStamp FileStamp::ofEncoded(const QByteArray& name, bool followLinks)
{
    FileStamp stamp;
    struct stat st = {};
    // lstat describes a link itself, stat the file it leads to. On failure the stamp goes back
    // unfilled.
    if ((followLinks ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st)) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = quint64(st.st_dev);
    stamp.inode = quint64(st.st_ino);
    stamp.size = qint64(st.st_size);
    // Seconds and nanoseconds join into one count of nanoseconds.
    stamp.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return stamp;
}
