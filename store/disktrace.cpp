/*
 * Reports disk operations to a single listener shared by the whole process, and does nothing while
 * none is set. tell starts from a descriptor and asks /proc for its path; tellPath and tellMove
 * are given paths and make them absolute.
 */
#include "disktrace.h"

#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace
{
std::function<void(const DiskTrace::Op&)> heard;
}

namespace DiskTrace
{

void setListener(std::function<void(const Op&)> listener)
{
    heard = std::move(listener);
}

bool listening()
{
    return bool(heard);
}

void tell(Kind kind, int fd, qint64 offset, const char* bytes, qint64 length)
{
    if (!heard)
        return;
    char target[4096];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    // readlink adds no NUL, so the path's length is taken from n.
    const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
    if (n <= 0)
        return;
    Op op { kind, QFile::decodeName(QByteArray(target, int(n))), offset,
        bytes ? QByteArray(bytes, int(length)) : QByteArray(), QString() };
    heard(op);
}

void tellPath(Kind kind, const QString& path)
{
    if (heard)
        heard(Op { kind, QFileInfo(path).absoluteFilePath(), 0, QByteArray(), QString() });
}

void tellMove(Kind kind, const QString& from, const QString& to)
{
    if (heard)
        heard(Op { kind, QFileInfo(from).absoluteFilePath(), 0, QByteArray(),
            QFileInfo(to).absoluteFilePath() });
}

} // namespace DiskTrace
