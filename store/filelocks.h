#ifndef FILELOCKS_H
#define FILELOCKS_H

// The advisory file lock (flock) of a data-file set's writer, with a test seam: a file
// system without a lock service (an NFS mount without it) answers ENOLCK.
namespace FileLocks
{

// flock(fd, operation), or -1 with the error a test has set; EINTR is retried.
int lockFile(int fd, int operation);

// Test seam: with an error number set every lock fails with it; 0 restores flock.
void setLockFailure(int error);

} // namespace FileLocks

#endif
