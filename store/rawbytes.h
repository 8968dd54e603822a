#ifndef RAWBYTES_H
#define RAWBYTES_H

#include <QtGlobal>

// Little-endian numbers in byte buffers, and whole writes to a descriptor past the data
// files' own write paths (a set's journal, its identity and state blocks).
namespace RawBytes
{
inline void put32(char* at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = char((v >> (8 * i)) & 0xff);
}

inline void put64(char* at, quint64 v)
{
    for (int i = 0; i < 8; ++i)
        at[i] = char((v >> (8 * i)) & 0xff);
}

inline quint32 get32(const char* at)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | quint8(at[i]);
    return v;
}

inline quint64 get64(const char* at)
{
    quint64 v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | quint8(at[i]);
    return v;
}

// Writes length bytes at offset, in as many writes as it takes, through the write seams
// and the disk trace: false with errno set when the write fails (ENOSPC for a write that
// takes nothing).
bool writeFully(int fd, const char* bytes, qint64 length, qint64 offset);
} // namespace RawBytes

#endif
