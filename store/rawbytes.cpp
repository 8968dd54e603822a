/*
 * Writes with pwrite, so the descriptor's file position stays put; a failure can leave the first
 * part of the range written.
 */
#include "rawbytes.h"

#include "datafile.h"
#include "disktrace.h"

#include <cerrno>
#include <unistd.h>

bool RawBytes::writeFully(int fd, const char* bytes, qint64 length, qint64 offset)
{
    if (!DataFile::writeAllowed()) {
        if (errno == 0)
            errno = EIO;
        return false;
    }
    DiskTrace::tell(DiskTrace::Write, fd, offset, bytes, length);
    while (length > 0) {
        const ssize_t n = ::pwrite(fd, bytes, size_t(length), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        // After a short write of 300 of 1000 bytes at offset 50, 700 remain, from offset 350.
        bytes += n;
        length -= n;
        offset += n;
    }
    return true;
}
