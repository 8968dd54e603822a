#ifndef FILELOCKS_H
#define FILELOCKS_H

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

} // namespace FileLocks

#endif
