#include "setfollower.h"

#include "characters.h"
#include "datafileutilities.h"
#include "refheader.h"
#include "setidentity.h"
#include "setjournal.h"
#include "setwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace
{
// Writes of one change come in bursts; the list is read again once they pause, and at the
// latest a second after the first of them, however long they go on (an import).
const int settleMilliseconds = 30;
const int longestWait = 1000;
} // namespace

SetFollower::SetFollower(QObject* parent)
    : QObject(parent)
{
    settleTimer.setSingleShot(true);
    settleTimer.setInterval(settleMilliseconds);
    connect(&settleTimer, &QTimer::timeout, this, &SetFollower::settled);
}

void SetFollower::follow(const QString& path)
{
    stop();
    refPath = path;
    filePaths = { path, makeFileName(path, QStringLiteral(".ovf")),
        makeFileName(path, QStringLiteral(".idx")) };
    besidePaths = { SetJournal::journalPaths(path).value(0), backupSwitchPath(path) };
    watcher = new QFileSystemWatcher(this);
    connect(watcher, &QFileSystemWatcher::fileChanged, this, &SetFollower::noticed);
    connect(watcher, &QFileSystemWatcher::directoryChanged, this, &SetFollower::noticed);
    watchPaths();
    markLoaded();
}

void SetFollower::stop()
{
    settleTimer.stop();
    delete watcher;
    watcher = nullptr;
    refPath.clear();
    filePaths.clear();
    besidePaths.clear();
    loaded = SetState();
}

void SetFollower::markLoaded()
{
    loaded = readState();
}

bool SetFollower::changedOnDisk() const
{
    if (!following())
        return false;
    const SetState now = readState();
    return !(now == loaded) && !loaded.sameButRenewal(now);
}

// A renewal writes the records file's 4 bytes and nothing else: its times change with them.
// Whatever else a writer changes there goes with a count in the blocks, or is another file.
bool SetFollower::SetState::sameButRenewal(const SetState& o) const
{
    if (renewal == o.renewal || renewal.isEmpty() || o.renewal.isEmpty() || blocks != o.blocks
        || header != o.header || beside != o.beside || files.size() != o.files.size()
        || files.isEmpty())
        return false;
    FileStamp ref = o.files.first();
    ref.modified = files.first().modified;
    ref.changed = files.first().changed;
    return ref == files.first() && files.mid(1) == o.files.mid(1);
}

// Only the journal's header is read: asked every half second, and an emptied journal keeps
// its size, so that no file state tells a change from the next.
bool SetFollower::changePending() const
{
    return following() && SetJournal::pending(SetJournal::journalPaths(refPath));
}

// The folder is watched too: a file replaced or removed leaves the watcher, and a journal
// appears beside the set.
void SetFollower::watchPaths()
{
    if (watcher == nullptr)
        return;
    QStringList wanted = filePaths;
    wanted << QFileInfo(refPath).absolutePath();
    const QStringList watched = watcher->files() + watcher->directories();
    for (const QString& path : std::as_const(wanted)) {
        if (!watched.contains(path) && QFileInfo::exists(path))
            watcher->addPath(path);
    }
}

void SetFollower::noticed()
{
    watchPaths();
    if (!settleTimer.isActive())
        firstNotice.start();
    if (firstNotice.isValid() && firstNotice.elapsed() >= longestWait) {
        settleTimer.stop();
        settled();
        return;
    }
    settleTimer.start();
}

void SetFollower::settled()
{
    firstNotice.invalidate();
    if (changedOnDisk() || changePending())
        emit setChanged();
}

SetFollower::SetState SetFollower::readState() const
{
    SetState state;
    for (const QString& path : filePaths) {
        // A file reached through a link is compared by what the link leads to.
        const QString real = QFileInfo(path).canonicalFilePath();
        state.files << FileStamp::of(real.isEmpty() ? path : real, false);
    }
    QFile records(refPath);
    if (records.open(QIODevice::ReadOnly)) {
        state.header = records.read(RefHeaderLength);
        if (records.seek(SetIdentity::IdentityAt)) {
            state.blocks = records.read(SetWriter::WriterEnd - SetIdentity::IdentityAt);
            constexpr int at = int(SetWriter::RenewedAt - SetIdentity::IdentityAt);
            if (state.blocks.size() == SetWriter::WriterEnd - SetIdentity::IdentityAt) {
                state.renewal = state.blocks.mid(at, 4);
                state.blocks.replace(at, 4, QByteArray(4, '\0'));
            }
        }
    }
    for (const QString& path : besidePaths) {
        struct stat info = {};
        state.beside << (!path.isEmpty()
            && ::lstat(QFile::encodeName(path).constData(), &info) == 0);
    }
    return state;
}
