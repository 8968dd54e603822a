#ifndef LIMITEDWRITES_H
#define LIMITEDWRITES_H

#include <QtGlobal>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>

namespace
{

// Runs body in this process while no file can be written beyond limit bytes, as on a full
// disk (the signal such a write raises is ignored, so the write just fails with EFBIG);
// the limit and the signal's handling are put back afterwards. No child process: a forked
// copy of a threaded test program could wait for ever on a thread it does not have.
// Returns what body returned (0 to 255), or -1 when the limit could not be set.
template <typename Body>
int runWithFileLimit(qint64 limit, Body body)
{
    std::fflush(nullptr);
    rlimit before;
    if (getrlimit(RLIMIT_FSIZE, &before) != 0)
        return -1;
    rlimit limited = before;
    // Only the soft limit: the hard one stays, so that the old limit can be put back.
    limited.rlim_cur = rlim_t(limit);
    if (before.rlim_max != RLIM_INFINITY && limited.rlim_cur > before.rlim_max)
        limited.rlim_cur = before.rlim_max;
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    if (setrlimit(RLIMIT_FSIZE, &limited) != 0) {
        std::signal(SIGXFSZ, handler);
        return -1;
    }
    const int result = int(body()) & 0xff;
    std::fflush(nullptr);
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, handler);
    return result;
}

} // namespace

#endif
