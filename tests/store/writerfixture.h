#ifndef WRITERFIXTURE_H
#define WRITERFIXTURE_H

#include "changefixture.h"
#include "characters.h"
#include "disktrace.h"
#include "refheader.h"
#include "setidentity.h"
#include "setjournal.h"
#include "setwriter.h"
#include "testsupport.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QtTest>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

// Helpers for tests of who writes a set: its journal, its state and writer block as the
// records file holds them, a writer planted there, and a child held in a change.
namespace WriterFixture
{

inline QString journalOf(const QString& path)
{
    return SetJournal::journalPaths(path).first();
}

// Owner, group and mode of path; a symbolic link keeps its mode (chmod would follow it).
inline bool ownAs(const QString& path, uid_t uid, gid_t gid, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::lchown(name.constData(), uid, gid) == 0
        && (QFileInfo(path).isSymLink() || ::chmod(name.constData(), mode) == 0);
}

// Gives the set at path and its folder to owner and group as a shared set lies: the folder
// 3775 (set-group-id, sticky), the index and overflow files 0664, the records file refMode.
// Check QTest::currentTestFailed() after it.
inline void shareSet(
    const QString& folder, const QString& path, uid_t owner, gid_t group, mode_t refMode = 0664)
{
    QVERIFY(ownAs(folder, owner, group, 03775));
    for (const QString& suffix : Refused::suffixes)
        QVERIFY(ownAs(makeFileName(path, suffix), owner, group,
            suffix == QLatin1String(".ref") ? refMode : 0664));
}

inline QByteArray setIdOf(const QString& path)
{
    SetIdentity id;
    SetIdentity::readFile(path, &id);
    return id.id;
}

inline quint32 stateOf(const QString& path)
{
    SetIdentity id;
    quint32 flags = 0;
    SetIdentity::readFile(path, &id, &flags);
    return flags;
}

// The writer's block as the records file at path holds it.
inline SetWriter writerIn(const QString& path)
{
    SetIdentity id;
    if (!SetIdentity::readFile(path, &id))
        return {};
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const SetWriter w = SetWriter::read(fd, id.id);
    ::close(fd);
    return w;
}

// A writer of another host and user, as its block would name it.
inline SetWriter otherHost(bool lockless = true)
{
    SetWriter w;
    w.uid = 4321;
    w.pid = 77;
    w.start = "12345";
    w.since = QDateTime(QDate(2024, 5, 9), QTime(8, 30), Qt::UTC).toSecsSinceEpoch();
    w.boot = "0f0e0d0c-0000-4000-8000-000000000000";
    w.host = QStringLiteral("elsewhere.example");
    w.user = QStringLiteral("colleague");
    w.session = 0x1234567890abcdefull;
    w.flags = lockless ? quint32(SetWriter::Lockless) : 0;
    return w;
}

// Puts a writer's session into the closed set at path; block is written as given.
inline bool plantBlock(const QString& path, const QByteArray& block)
{
    SetIdentity id;
    quint32 flags = 0;
    if (!SetIdentity::readFile(path, &id, &flags))
        return false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    const bool written = fd >= 0
        && SetIdentity::writeState(fd, id.id, flags | SetIdentity::WriterSession)
        && ::pwrite(fd, block.constData(), size_t(block.size()), SetWriter::WriterAt)
            == block.size();
    if (fd >= 0)
        ::close(fd);
    // A writer makes its journal beside the set before the set says that it writes it.
    return written && TestSupport::writeAll(journalOf(path), QByteArray());
}

// Puts a writer's session into the closed set at path, as a writer named by w would leave it.
inline bool plantWriter(const QString& path, const SetWriter& w)
{
    return plantBlock(path, w.block(setIdOf(path)));
}

// In a child: tells fd 3 and waits to be killed.
[[noreturn]] inline void tellAndWait()
{
    const char told = 1;
    (void)!::write(3, &told, 1);
    for (;;)
        ::pause();
}

// Holds a change going in a child: at the second overwrite of the records or overflow file
// (the first has made the record mixed) it tells fd 3 and waits to be killed.
inline void holdInChange()
{
    static int overwrites = 0;
    DiskTrace::setListener([](const DiskTrace::Op& op) {
        if (op.kind != DiskTrace::Write)
            return;
        const bool ref = op.path.endsWith(QLatin1String(".ref")) && op.offset >= RefRecordLength;
        const bool ovf = op.path.endsWith(QLatin1String(".ovf")) && op.offset >= OvfRecordLength;
        if (!(ref || ovf) || ++overwrites < 2)
            return;
        tellAndWait();
    });
}

// Reads one byte from fd within a minute: true when the child told it.
inline bool told(int fd)
{
    struct pollfd p = { fd, POLLIN, 0 };
    char c = 0;
    return ::poll(&p, 1, 60000) == 1 && ::read(fd, &c, 1) == 1;
}

// Starts the test child name with a pipe as its fd 3 and waits for it to tell it there;
// *wasTold says whether it did. The child's process id, or -1 when it did not start.
inline qint64 startToldChild(const char* name, const QStringList& arguments,
    TestSupport::ChildOptions options, bool* wasTold)
{
    *wasTold = false;
    int channel[2];
    if (::pipe(channel) != 0)
        return -1;
    options.passFd = channel[1];
    const qint64 child = TestSupport::startChild(name, arguments, options);
    ::close(channel[1]);
    *wasTold = child > 0 && told(channel[0]);
    ::close(channel[0]);
    return child;
}

} // namespace WriterFixture

#endif
