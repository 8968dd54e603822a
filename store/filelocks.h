#ifndef FILELOCKS_H
#define FILELOCKS_H

#include <QList>
#include <QString>

// The advisory file lock (flock) of a data-file set's writer, with a test seam: a file
// system without a lock service (an NFS mount without it) answers ENOLCK.
namespace FileLocks
{

// flock(fd, operation), or -1 with the error a test has set; EINTR is retried.
int lockFile(int fd, int operation);

// A read-only descriptor of the regular file at path (through links), or -1. Anything else
// (a pipe, which an open would wait on, or a device) is not opened.
int openRegular(const QString& path);

// Test seam: with an error number set every lock fails with it; 0 restores flock.
void setLockFailure(int error);

// Test seam: every lock is granted at once without being taken, as on a file system whose
// lock service is this machine's alone (another machine's lock does not reach it).
void setLocksLocalOnly(bool on);

// A process that holds an advisory lock on a file, as this machine's lock table names it.
struct Holder {
    qint64 pid = 0;
    bool exclusive = false; // a lock for writing; else one for reading (shared)
    QString user; // the process's owner by name, else by number; empty where not shown
    QString program; // its program's name; empty where not shown
};
// The holders of flock locks on the file at path (waiters left out); none where the table
// does not tell (a lock held on another machine).
QList<Holder> holders(const QString& path);

} // namespace FileLocks

#endif
