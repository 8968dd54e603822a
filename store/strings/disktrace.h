#ifndef DISKTRACE_H
#define DISKTRACE_H

#include <QByteArray>
#include <QString>
#include <functional>

// What the store asks of the disk, told as it happens to one listener (a test seam): each
// write, cut, sync and file name made or removed. A test keeps them and builds from them
// every disk a power cut could leave, with only what was synced kept. Nothing is told
// while no listener is set, which costs one test a call.
namespace DiskTrace
{
enum Kind { Write, Truncate, Sync, FolderSync, Create, Remove, Rename, Link };

struct Op {
    Kind kind;
    QString path; // the file's, or for FolderSync the folder's, absolute path
    qint64 offset = 0; // Write: where; Truncate: the new size
    QByteArray bytes; // Write: what
    QString target; // Rename: the new name; Link: the second name (absolute paths)
};

void setListener(std::function<void(const Op&)> listener);
bool listening();
// The path of the open descriptor fd, as the listener is told it.
void tell(Kind kind, int fd, qint64 offset = 0, const char* bytes = nullptr, qint64 length = 0);
void tellPath(Kind kind, const QString& path);
// A rename or hard link of from to the name to, told before it is made.
void tellMove(Kind kind, const QString& from, const QString& to);
// A write of bytes at offset of the file at path.
void tellWrite(const QString& path, qint64 offset, const QByteArray& bytes);
} // namespace DiskTrace

#endif
