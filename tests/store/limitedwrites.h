#ifndef LIMITEDWRITES_H
#define LIMITEDWRITES_H

#include <QtGlobal>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// Runs body in a child process in which no file can be written beyond limit bytes, as
// on a full disk (the signal such a write raises is ignored, so the write just fails).
// Returns what body returned (0 to 255), or -1 when the child did not end normally.
template <typename Body>
int runWithFileLimit(qint64 limit, Body body)
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit rl;
        rl.rlim_cur = rl.rlim_max = rlim_t(limit);
        setrlimit(RLIMIT_FSIZE, &rl);
        _exit(body() & 0xff);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

#endif
