#include "disktrace.h"

#include "pluginsettings.h"

#include <QFile>
#include <QFileInfo>
#include <mutex>
#include <unistd.h>

namespace
{
std::function<void(const DiskTrace::Op&)> heard;
// A batch's sync may end on a thread of its own: the listener hears one call at a time.
std::mutex hearing;

void hear(const DiskTrace::Op& op)
{
    std::lock_guard<std::mutex> lock(hearing);
    heard(op);
}

// What Qt's save of a settings file asked of the disk: the new file written whole to a name
// beside it (the name it has there is Qt's own) and synced, renamed over the old one, and
// the folder synced after.
void settingsFileReplaced(const QString& path, const QByteArray& bytes)
{
    const QString written = path + QStringLiteral(".new");
    DiskTrace::tellPath(DiskTrace::Create, written);
    DiskTrace::tellWrite(written, 0, bytes);
    DiskTrace::tellPath(DiskTrace::Sync, written);
    DiskTrace::tellMove(DiskTrace::Rename, written, path);
    DiskTrace::tellPath(DiskTrace::FolderSync, QFileInfo(path).absolutePath());
}
}

namespace DiskTrace
{

void setListener(std::function<void(const Op&)> listener)
{
    heard = std::move(listener);
    setSettingsFileReplaced(heard ? &settingsFileReplaced : nullptr);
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
    const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
    if (n <= 0)
        return;
    Op op { kind, QFile::decodeName(QByteArray(target, int(n))), offset,
        bytes ? QByteArray(bytes, int(length)) : QByteArray(), QString() };
    hear(op);
}

void tellPath(Kind kind, const QString& path)
{
    if (heard)
        hear(Op { kind, QFileInfo(path).absoluteFilePath(), 0, QByteArray(), QString() });
}

void tellWrite(const QString& path, qint64 offset, const QByteArray& bytes)
{
    if (heard)
        hear(Op { Write, QFileInfo(path).absoluteFilePath(), offset, bytes, QString() });
}

void tellMove(Kind kind, const QString& from, const QString& to)
{
    if (heard)
        hear(Op { kind, QFileInfo(from).absoluteFilePath(), 0, QByteArray(),
            QFileInfo(to).absoluteFilePath() });
}

} // namespace DiskTrace
