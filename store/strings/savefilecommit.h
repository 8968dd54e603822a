#ifndef SAVEFILECOMMIT_H
#define SAVEFILECOMMIT_H

#include <QString>
#include <vector>

class QByteArray;
class QFileDevice;
class QIODevice;
class QSaveFile;

// Commits file only when every byte written to it reached the disk. QSaveFile::commit()
// alone puts the new file in place even when the bytes still in its write buffer could
// not be written (a full disk), and even when the disk reports its error only when the
// file is synced or closed (a network disk over quota), leaving a cut-off or empty file
// where the old one was. So the new file is synced first and the sync's answer checked.
// On failure the new file is dropped, the old one stays whole, and reason (when given)
// holds the system's word for it ("No space left on device").
bool commitSaveFile(QSaveFile& file, QString* reason = nullptr);

// Writes all of bytes to device: true when every byte went. A write the disk cuts short
// (a full disk) sets no error on the device; writing the rest does, with the system's
// reason, so the device's errorString() then names it (and reason, when given, holds it).
// Meant for unbuffered devices and writes larger than a device's buffer.
bool writeWhole(QIODevice& device, const QByteArray& bytes, QString* reason = nullptr);

// Writes all of bytes to the open file descriptor fd: true when every byte went, else
// false with the system's reason.
bool writeHandle(int fd, const QByteArray& bytes, QString* reason = nullptr);

// Flushes file and syncs its data to the disk: true when both succeeded, else false with
// the system's reason.
bool syncFile(QFileDevice& file, QString* reason = nullptr);

// Syncs the data of the open file descriptor fd: true when the disk took it.
bool syncHandle(int fd, QString* reason = nullptr);

// Syncs the data of several open descriptors at once (the disk takes them together):
// true when it took all; else false with the reason of the first, in order, that failed
// (failed, when given, gets its place in fds).
bool syncHandles(const std::vector<int>& fds, QString* reason = nullptr, size_t* failed = nullptr);

// Syncs the file at path (opened for reading): true when the disk took it.
bool syncPath(const QString& path, QString* reason = nullptr);

// Syncs the folder at path, so that a file renamed into it or removed from it stays so.
void syncFolder(const QString& path);

// Reads the copy back from the disk (its cached pages dropped first, where the system
// allows) and compares its size and bytes with the original's: true when they agree,
// else false with the reason (the system's, or how the copy differs).
bool verifyCopy(const QString& copy, const QString& original, QString* reason = nullptr);

// A test seam: while set, every sync of a file is answered by it (true: the disk took the
// data; false with errno set: the disk did not).
void setSyncOverride(bool (*answer)(int fd));
// The answer set by setSyncOverride, or nullptr.
bool (*syncOverride())(int fd);

// Test seams: while error is not 0, every writeWhole fails with it, and every
// commitSaveFile fails with it where it would put the new file in place.
void setWriteOverride(int error);
void setRenameOverride(int error);
// Test seam: counting from this call, the nth writeWhole fails with error (0: none); the
// count so far is writesCounted().
void setFailingWrite(int nth, int error);
int writesCounted();

#endif
