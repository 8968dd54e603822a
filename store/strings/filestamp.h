#ifndef FILESTAMP_H
#define FILESTAMP_H

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// What names a file's content as it was looked at: device, inode, size and the times of its
// last change. Two looks that differ in any of them may have seen other bytes.
struct FileStamp {
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modified = 0;
    qint64 changed = 0;

    bool operator==(const FileStamp& o) const
    {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size
            && modified == o.modified && changed == o.changed;
    }
    bool operator!=(const FileStamp& o) const { return !(*this == o); }

    // The file at path, followed through symbolic links or, with followLinks false, the
    // link itself; exists is false where nothing can be looked at.
    static FileStamp of(const QString& path, bool followLinks = true);
    // The same for a path already in the file system's encoding (QFile::encodeName), for a
    // look made again and again.
    static FileStamp ofEncoded(const QByteArray& name, bool followLinks = true);

    // Removes the file at path only when it is still the one seen names (taken with links
    // followed as of() takes it, or of the link itself with followLinks false): a file that
    // grew, was replaced or is no longer there to tell stays, and why says so in the user's
    // words; a failed removal gives the system's reason. A seen that names nothing removes
    // nothing. The one way a file chosen earlier (in a dialog, before a question) is removed.
    static bool removeIfUnchanged(
        const QString& path, const FileStamp& seen, QString* why, bool followLinks = true);
};

#endif
