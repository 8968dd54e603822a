#include "targetfile.h"

#include "savefilecommit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace
{
QString targetText(const char* text, const QString& path, const QString& second = QString())
{
    // The path goes in last, so that a "%2" in it stays as it is.
    return QCoreApplication::translate("TargetFile", text)
        .replace(QStringLiteral("%2"), second)
        .replace(QStringLiteral("%1"), path);
}

QString targetKindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QCoreApplication::translate("TargetFile", "a named pipe");
    if (S_ISCHR(mode))
        return QCoreApplication::translate("TargetFile", "a character device");
    if (S_ISBLK(mode))
        return QCoreApplication::translate("TargetFile", "a block device");
    if (S_ISSOCK(mode))
        return QCoreApplication::translate("TargetFile", "a socket");
    if (S_ISDIR(mode))
        return QCoreApplication::translate("TargetFile", "a folder");
    if (!S_ISREG(mode))
        return QCoreApplication::translate("TargetFile", "a special file");
    return QString();
}

int targetStallLimit = 30000;
TargetFile::Refusal targetRefusal = nullptr;

} // namespace

// The name the user chose last, with what lay there then (nothing, or a file by its device,
// inode, size and times) and whom to ask; a TargetFile of that name takes it over when it
// opens.
struct TargetChoice {
    struct State {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified = {};
        timespec changed = {};
    };
    QString key;
    State state;
    TargetFile::ChangedQuestion ask;
};

namespace
{
std::shared_ptr<TargetChoice>& pendingChoice()
{
    static std::shared_ptr<TargetChoice> choice;
    return choice;
}

QString chosenKey(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

TargetChoice::State chosenStateOf(const QString& path)
{
    TargetChoice::State state;
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return state;
    state.exists = true;
    state.device = info.st_dev;
    state.inode = info.st_ino;
    state.size = info.st_size;
    state.modified = info.st_mtim;
    state.changed = info.st_ctim;
    return state;
}

bool sameTime(const timespec& one, const timespec& other)
{
    return one.tv_sec == other.tv_sec && one.tv_nsec == other.tv_nsec;
}

// Writes all of bytes into a pipe or device opened without blocking. A reader that took
// nothing for the stall limit ends the write, so that a program that holds the pipe open
// but never reads cannot hold this one for ever.
bool sendIntoTarget(int fd, const QByteArray& bytes, const QString& path, QString* reason)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written > 0) {
            done += written;
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd wait = { fd, POLLOUT, 0 };
            int ready = 0;
            do
                ready = ::poll(&wait, 1, targetStallLimit);
            while (ready < 0 && errno == EINTR);
            if (ready == 0) {
                *reason = targetText(
                    QT_TRANSLATE_NOOP("TargetFile", "nothing was read from %1 for %2 seconds"),
                    path, QString::number(qMax(1, targetStallLimit / 1000)));
                return false;
            }
            // Room, an error or a reader that went: the next write tells which.
            if (ready > 0)
                continue;
        }
        *reason = QString::fromLocal8Bit(std::strerror(written < 0 ? errno : EIO));
        return false;
    }
    return true;
}

// Holds the pipe or device for this writer alone, so that two programs writing into one
// pipe send their files one after the other, not mixed. A writer that holds it for the
// stall limit ends the wait; a file system without such locks is written without one.
bool lockTarget(int fd, const QString& path, QString* reason)
{
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return true;
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const qint64 waited
            = qint64(now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (waited >= targetStallLimit) {
            *reason = targetText(QT_TRANSLATE_NOOP("TargetFile",
                                     "another program was writing into %1 for %2 seconds"),
                path, QString::number(qMax(1, targetStallLimit / 1000)));
            return false;
        }
        const timespec step = { 0, 20 * 1000 * 1000 };
        ::nanosleep(&step, nullptr);
    }
    return true;
}

// Writes into a pipe whose reader may have gone: the broken pipe is an error to report,
// not a signal that ends the program.
bool writeIntoTarget(int fd, const QByteArray& bytes, const QString& path, QString* reason)
{
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    sigset_t pending;
    sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    QString why;
    const bool written = lockTarget(fd, path, &why) && sendIntoTarget(fd, bytes, path, &why);
    sigpending(&pending);
    if (!wasPending && sigismember(&pending, SIGPIPE) == 1) {
        const timespec none = { 0, 0 };
        while (sigtimedwait(&pipeSignal, nullptr, &none) < 0 && errno == EINTR) { }
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (!written && reason)
        *reason = why;
    return written;
}
} // namespace

void TargetFile::setStallLimit(int milliseconds)
{
    targetStallLimit = milliseconds;
}

void TargetFile::setRefusal(Refusal refusal)
{
    targetRefusal = refusal;
}

void TargetFile::noteChosen(const QString& path, const ChangedQuestion& ask)
{
    // One choice at a time: a name chosen for a command that ended before writing is no
    // longer anyone's choice.
    pendingChoice() = std::make_shared<TargetChoice>(
        TargetChoice { chosenKey(path), chosenStateOf(path), ask });
}

namespace
{
// What happened to path since choice was made, in the user's words; empty when it is as it
// was, or is gone (nothing is lost when the new file takes its place).
QString changeSince(const TargetChoice& choice, const QString& path)
{
    const TargetChoice::State was = choice.state;
    const TargetChoice::State now = chosenStateOf(path);
    if (!now.exists)
        return QString();
    if (!was.exists)
        return targetText(QT_TRANSLATE_NOOP("TargetFile",
                              "%1 did not exist when its name was chosen: another window or "
                              "program has written it since."),
            path);
    if (was.device != now.device || was.inode != now.inode || was.size != now.size
        || !sameTime(was.modified, now.modified) || !sameTime(was.changed, now.changed))
        return targetText(QT_TRANSLATE_NOOP("TargetFile",
                              "%1 has changed since its name was chosen: another window or "
                              "program has written it since."),
            path);
    return QString();
}
} // namespace

QString TargetFile::changedSinceChosen(const QString& path)
{
    const std::shared_ptr<TargetChoice>& choice = pendingChoice();
    return choice && choice->key == chosenKey(path) ? changeSince(*choice, path) : QString();
}

void TargetFile::replaceOnlyAsNow()
{
    choice = std::make_shared<TargetChoice>(
        TargetChoice { chosenKey(path), chosenStateOf(path), ChangedQuestion() });
}

QString TargetFile::changedSinceNoted() const
{
    return choice ? changeSince(*choice, path) : QString();
}

bool TargetFile::mayReplaceChosen(const QString& path, QString* why)
{
    std::shared_ptr<TargetChoice> chosen;
    if (pendingChoice() && pendingChoice()->key == chosenKey(path))
        chosen = std::exchange(pendingChoice(), nullptr);
    const QString changed = chosen ? changeSince(*chosen, path) : QString();
    if (changed.isEmpty() || (chosen->ask && chosen->ask(path, changed)))
        return true;
    if (why)
        *why = changed + QLatin1Char(' ')
            + QCoreApplication::translate("TargetFile", "It was kept as it is.");
    return false;
}

TargetFile::TargetFile(const QString& path)
    : path(path)
    , file(path)
{
}

TargetFile::~TargetFile()
{
    if (fd >= 0)
        ::close(fd);
}

QString TargetFile::specialKind(const QString& path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QString();
    return targetKindOf(info.st_mode);
}

QString TargetFile::notAFile(const QString& path)
{
    const QString kind = specialKind(path);
    if (kind.isEmpty())
        return QString();
    return targetText(
        QT_TRANSLATE_NOOP("TargetFile", "%1 is %2, which cannot be written as a file"), path, kind);
}

bool TargetFile::isWrittenInto(const QString& path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0
        && (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode));
}

bool TargetFile::open()
{
    failure.clear();
    if (targetRefusal) {
        failure = targetRefusal(path);
        if (!failure.isEmpty())
            return false;
    }
    if (pendingChoice() && pendingChoice()->key == chosenKey(path))
        choice = std::exchange(pendingChoice(), nullptr);
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    if (::stat(name.constData(), &info) == 0 && !S_ISREG(info.st_mode)) {
        if (!S_ISFIFO(info.st_mode) && !S_ISCHR(info.st_mode)) {
            failure = targetText(
                QT_TRANSLATE_NOOP("TargetFile", "%1 is %2, which cannot be written as a file"),
                path, targetKindOf(info.st_mode));
            return false;
        }
        // Not blocking: a pipe that no program reads would hold the program for ever.
        const int handle = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (handle < 0) {
            const int error = errno;
            failure = error == ENXIO
                ? targetText(QT_TRANSLATE_NOOP(
                                 "TargetFile", "%1 is a named pipe that no program is reading"),
                    path)
                : targetText(QT_TRANSLATE_NOOP("TargetFile", "%1 cannot be opened: "), path)
                    + QString::fromLocal8Bit(std::strerror(error));
            return false;
        }
        // What was opened is what was looked at: a regular file put there meanwhile goes
        // through the save file like any other. The descriptor stays non-blocking.
        struct stat opened;
        if (::fstat(handle, &opened) == 0 && (S_ISFIFO(opened.st_mode) || S_ISCHR(opened.st_mode))
            && opened.st_dev == info.st_dev && opened.st_ino == info.st_ino) {
            fd = handle;
            buffer.open(QIODevice::WriteOnly);
            return true;
        }
        ::close(handle);
    }
    // Unbuffered, so that a write the disk cuts short is seen at once and its retry names
    // the system's reason.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        failure = file.errorString();
        return false;
    }
    return true;
}

QIODevice& TargetFile::device()
{
    if (fd >= 0)
        return buffer;
    return file;
}

QString TargetFile::errorString() const
{
    if (!failure.isEmpty())
        return failure;
    return fd >= 0 ? buffer.errorString() : file.errorString();
}

void TargetFile::cancelWriting()
{
    if (fd >= 0) {
        buffer.close();
        buffer.setData(QByteArray());
        ::close(fd);
        fd = -1;
        return;
    }
    choice.reset();
    file.cancelWriting();
}

bool TargetFile::commit(QString* reason)
{
    if (fd < 0) {
        QString why;
        // A file that appeared or changed under the chosen name is not replaced unasked.
        const std::shared_ptr<TargetChoice> chosen = std::exchange(choice, nullptr);
        const QString changed = chosen ? changeSince(*chosen, path) : QString();
        if (!changed.isEmpty() && !(chosen->ask && chosen->ask(path, changed))) {
            file.cancelWriting();
            failure = changed + QLatin1Char(' ')
                + QCoreApplication::translate("TargetFile", "It was kept as it is.");
            if (reason)
                *reason = failure;
            return false;
        }
        const bool committed = commitSaveFile(file, &why);
        if (!committed) {
            failure = why;
            if (reason)
                *reason = why;
        }
        return committed;
    }
    QString why;
    bool sent = buffer.isOpen() && writeIntoTarget(fd, buffer.data(), path, &why);
    if (!buffer.isOpen())
        why = targetText(QT_TRANSLATE_NOOP("TargetFile", "%1 was not written"), path);
    buffer.close();
    buffer.setData(QByteArray());
    if (::close(fd) != 0 && sent && errno != EINTR) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        sent = false;
    }
    fd = -1;
    if (!sent) {
        failure = why;
        if (reason)
            *reason = why;
    }
    return sent;
}
