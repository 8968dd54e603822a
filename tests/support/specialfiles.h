#ifndef SPECIALFILES_H
#define SPECIALFILES_H

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

// Files that are no regular files, as tests make them: named pipes and their readers,
// sockets.
namespace TestSupport
{
// A program reading a named pipe: it holds the read end open from its start and takes, on
// a thread of its own (system calls only), everything writers send until the last one
// closes its end, or a minute passes without a writer.
class PipeReader
{
public:
    explicit PipeReader(const QString& path)
        : path(path)
        , fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
        if (fd < 0)
            return;
        reader = std::thread([this]() {
            pollfd wait = { fd, POLLIN, 0 };
            // Linux shows a hang-up only once a writer came and went.
            while (::poll(&wait, 1, 60000) > 0) {
                char chunk[4096];
                ssize_t got = 0;
                while ((got = ::read(fd, chunk, sizeof chunk)) > 0)
                    bytes.append(chunk, int(got));
                if (got == 0 && (wait.revents & POLLHUP))
                    break;
            }
        });
    }
    ~PipeReader()
    {
        if (fd < 0)
            return;
        if (reader.joinable()) {
            // A writer of our own that comes and goes ends a wait for one that never came.
            const int writer
                = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0)
                ::close(writer);
            reader.join();
        }
        ::close(fd);
    }
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;

    bool isOpen() const { return fd >= 0; }
    // What the writers sent, once they have closed the pipe.
    QByteArray received()
    {
        if (reader.joinable())
            reader.join();
        return bytes;
    }

private:
    QString path;
    int fd = -1;
    std::thread reader;
    QByteArray bytes;
};

// Whether path is a named pipe itself (a link to one is not).
inline bool isPipe(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// A Unix socket bound at path, or -1; the caller closes it.
inline int boundSocket(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (size_t(name.size()) >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (server >= 0 && ::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(server);
        return -1;
    }
    return server;
}
} // namespace TestSupport

#endif
