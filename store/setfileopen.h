#ifndef SETFILEOPEN_H
#define SETFILEOPEN_H

#include <QString>
#include <QtGlobal>

// Which file a descriptor holds, told apart by its device and inode (never by its path):
// what an opening found, for every later opening to be held against.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    bool valid = false;

    bool operator==(const FileIdentity& other) const
    {
        return valid == other.valid && device == other.device && inode == other.inode;
    }
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }
    // The file open at fd; not valid when it cannot be looked at.
    static FileIdentity of(int fd);
};

// Opens a file of a data-file set (records, overflow, index) with flags (O_RDONLY or
// O_RDWR; never creating it): only a regular file, looked at on the descriptor opened, so
// that a pipe or device put in its place is never waited on nor read without end. Where
// expected is valid the file must be that very one: a link or another file put in its
// place since the set was opened is refused, and nothing is read or written through it.
// The descriptor, or -1 with errno set (ENOENT for a file that is not there) and, where
// why is given, the reason with the path.
int openSetFile(const QString& path, int flags, const FileIdentity& expected = FileIdentity(),
    QString* why = nullptr);

#endif
