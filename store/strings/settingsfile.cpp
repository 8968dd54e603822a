#include "settingsfile.h"

#include "filelinks.h"
#include "pluginsettings.h"
#include "savefilecommit.h"
#include "targetfile.h"
#include "thiscomputer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QScopeGuard>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A settings file is small; anything far larger is not one and is not read whole.
const qint64 largestFile = qint64(64) << 20;

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString fileText(const char* text)
{
    return QCoreApplication::translate("SettingsFile", text);
}

std::mutex& registryLock()
{
    static std::mutex lock;
    return lock;
}

std::mutex& seenLock()
{
    static std::mutex lock;
    return lock;
}

QHash<QString, std::weak_ptr<SettingsFile>>& registry()
{
    static QHash<QString, std::weak_ptr<SettingsFile>> files;
    return files;
}

// The file a save replaces: the end of a chain of symbolic links, so that the link stays.
QString saveTarget(const QString& path)
{
    QFileInfo info(path);
    if (!info.isSymLink())
        return info.absoluteFilePath();
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    // A link to a file not made yet.
    return QFileInfo(info.absolutePath(), info.symLinkTarget()).absoluteFilePath();
}

int folderLockFailure = 0;
void (*lockMarkHook)() = nullptr;

// Tries (10 ms each) a lock whose maker cannot be seen is waited for before the user is asked.
constexpr int unsureWait = 100;

std::mutex& unsureLock()
{
    static std::mutex lock;
    return lock;
}

QHash<QByteArray, int>& unsureAnswers()
{
    static QHash<QByteArray, int> answers;
    return answers;
}

SettingsFile::LockQuestion& lockQuestion()
{
    static SettingsFile::LockQuestion question;
    return question;
}

// The text with "%1", "%2"... filled in one pass, so that a name holding "%2" stays as it is.
QString filled(const QString& text, const QStringList& values)
{
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int n = i + 1 < text.size() ? text.at(i + 1).digitValue() : -1;
        if (text.at(i) == QLatin1Char('%') && n >= 1 && n <= values.size()) {
            result += values.at(n - 1);
            ++i;
        } else {
            result += text.at(i);
        }
    }
    return result;
}

// A lock file made here names this computer, its boot and this process's process space
// ("machine id/boot id/space", the id empty where the system keeps none), so that one left by
// a killed save is known for what it is and not waited for again.
QByteArray thisBoot()
{
    return ThisComputer::machineId() + '/' + ThisComputer::bootId() + '/'
        + QByteArray::number(ThisComputer::processSpace());
}

// A save holds its lock for a moment; a lock file this old whose maker cannot be read (empty,
// cut off by a power cut) is left by a save that ended long ago.
constexpr qint64 longestSave = 120;

// Saves of one file are taken one at a time, across processes: an advisory lock on the
// folder, and a file "<name>.lock" made only when it is not there. The folder lock keeps
// the saves of one lock domain waiting without a file; the lock file keeps out saves whose
// folder lock reached only their own mount (NFS with local locks) or that got none. A lock
// file is removed when its save ends, and by a later save when its maker is surely gone.
class FolderLock
{
public:
    FolderLock(const QString& folder, const QString& target)
    {
        fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return; // the save itself meets what keeps the folder closed
        // A save takes a moment; one that holds the folder far longer has hung.
        for (int tries = 0; tries < 1000; ++tries) {
            // Test stand-in -1: a lock domain of its own, which grants every lock.
            const int result = folderLockFailure == -1 ? 0
                : folderLockFailure != 0               ? -1
                                                       : ::flock(fd, LOCK_EX | LOCK_NB);
            if (folderLockFailure > 0)
                errno = folderLockFailure;
            if (result == 0 || (errno != EWOULDBLOCK && errno != EINTR)) {
                takeLockFile(target, target + QStringLiteral(".lock"));
                return;
            }
            QThread::msleep(10);
        }
        state = Busy;
    }
    ~FolderLock()
    {
        if (!lockFile.isEmpty())
            ::unlink(QFile::encodeName(lockFile).constData());
        if (fd >= 0)
            ::close(fd);
    }
    bool busy() const { return state == Busy; }
    // The lock file that kept this save out, when one did, and what it says of its maker.
    QString busyFile() const { return state == Busy ? waitedFor : QString(); }
    QString holderText() const { return holderNote; }
    // True while this save holds the lock file: no other save of the file is under way.
    bool held() const { return state == Held; }

private:
    enum State { None, Held, Busy };

    void takeLockFile(const QString& target, const QString& path)
    {
        const QByteArray name = QFile::encodeName(path);
        const QByteArray mark
            = QByteArray::number(qint64(::getpid())) + ' ' + thisBoot() + '\n';
        // Readable by whoever may read the file, so that every user who may save it can see
        // who holds it.
        mode_t mode = S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;
        struct stat targetStat;
        if (::stat(QFile::encodeName(target).constData(), &targetStat) == 0)
            mode = S_IRUSR | S_IWUSR | (targetStat.st_mode & (S_IRGRP | S_IROTH));
        // The lock file appears with its maker already written in it: a second name of a
        // written file of this process. A save cut off at any moment leaves a lock that
        // names its maker, or none (and perhaps "<name>.lock<pid>", cleared as a leftover).
        const QByteArray marked = name + QByteArray::number(qint64(::getpid()));
        const bool haveMarked = writeMarked(marked, mark, mode);
        const auto dropMarked = qScopeGuard([&] {
            if (haveMarked)
                ::unlink(marked.constData());
        });
        bool linksWork = haveMarked;
        for (int tries = 0; tries < 1000; ++tries) {
            if (linksWork) {
                if (::link(marked.constData(), name.constData()) == 0 || linkedAnyway(marked)) {
                    lockFile = path;
                    state = Held;
                    return;
                }
                // A file system without second names: the lock file is made and then
                // written, as the only way there is.
                if (errno != EEXIST && errno != EINTR)
                    linksWork = false;
            }
            if (!linksWork) {
                const int lock
                    = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
                if (lock >= 0) {
                    ::fchmod(lock, mode);
                    const bool written = ::write(lock, mark.constData(), size_t(mark.size()))
                            == ssize_t(mark.size())
                        && ::fsync(lock) == 0;
                    ::close(lock);
                    if (!written) {
                        ::unlink(name.constData());
                        return; // no room for a lock: the save meets the same and says so
                    }
                    lockFile = path;
                    state = Held;
                    return;
                }
                if (errno != EEXIST && errno != EINTR)
                    return; // the folder takes no file: the save itself tells why
            }
            struct stat held;
            Holder holder = lockHolder(name, &held);
            // A maker that cannot be seen gets a moment to end its save; then the user is
            // asked, once for that lock, whether to remove it.
            if (holder.unsure && (tries >= unsureWait || answered(name, held) >= 0)) {
                holderNote = holder.note;
                if (askToRemove(name, held, path, holder.note) && removeJudged(name, held))
                    continue;
                waitedFor = path;
                state = Busy;
                return;
            }
            if (holder.gone) {
                if (removeJudged(name, held))
                    continue;
                // A folder where only a file's owner may remove it (sticky, as /tmp): the
                // lock of a save that has ended keeps out nobody; it stays for its owner's
                // next save to remove, and this save goes on under the folder lock alone,
                // reading the file again before its rename as every save does.
                if (errno == EACCES || errno == EPERM)
                    return;
            }
            holderNote = holder.note;
            QThread::msleep(10);
        }
        waitedFor = path;
        state = Busy;
    }

    // Removes the lock file judged, not one a save made since: false with errno set.
    static bool removeJudged(const QByteArray& name, const struct stat& held)
    {
        struct stat now;
        return ::lstat(name.constData(), &now) == 0 && now.st_ino == held.st_ino
            && now.st_dev == held.st_dev && ::unlink(name.constData()) == 0;
    }

    // A lock the user was asked about, by its file: 1 remove, 0 keep, -1 not asked.
    static QByteArray lockIdentity(const QByteArray& name, const struct stat& held)
    {
        return name + ' ' + QByteArray::number(qulonglong(held.st_dev)) + ' '
            + QByteArray::number(qulonglong(held.st_ino)) + ' '
            + QByteArray::number(qint64(held.st_mtime));
    }
    static int answered(const QByteArray& name, const struct stat& held)
    {
        const QByteArray identity = lockIdentity(name, held);
        {
            const std::lock_guard<std::mutex> locked(unsureLock());
            const int known = unsureAnswers().value(identity, -1);
            if (known >= 0)
                return known;
        }
        const int noted = answeredThisBoot(name, identity);
        if (noted >= 0) {
            const std::lock_guard<std::mutex> locked(unsureLock());
            unsureAnswers().insert(identity, noted);
        }
        return noted;
    }

    // The user's answer to keep a lock is noted beside it for the rest of this boot, so that
    // every program of this boot (a later start, another window's process) takes it without
    // asking or waiting again: "<lock>.asked" holds this boot's id, the lock's identity and
    // "keep", one a line.
    static QByteArray answerNote(const QByteArray& name) { return name + ".asked"; }
    static int answeredThisBoot(const QByteArray& name, const QByteArray& identity)
    {
        const QByteArray boot = ThisComputer::bootId();
        if (boot.isEmpty())
            return -1;
        const QByteArray note = answerNote(name);
        struct stat st;
        if (::lstat(note.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 4096)
            return -1;
        const int fd = ::open(note.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return -1;
        QByteArray text(4096, '\0');
        const ssize_t got = ::read(fd, text.data(), size_t(text.size()));
        ::close(fd);
        text.resize(got > 0 ? qsizetype(got) : 0);
        const QList<QByteArray> lines = text.split('\n');
        if (lines.size() < 3 || lines.at(0) != boot || lines.at(1) != identity)
            return -1;
        return lines.at(2) == "keep" ? 0 : -1;
    }
    // Written whole under a new name and then given the note's: never half an answer.
    static void noteKeptThisBoot(const QByteArray& name, const QByteArray& identity)
    {
        const QByteArray boot = ThisComputer::bootId();
        if (boot.isEmpty() || identity.contains('\n'))
            return;
        const QByteArray note = answerNote(name);
        const QByteArray written = note + '.' + QByteArray::number(qint64(::getpid()));
        const QByteArray text = boot + '\n' + identity + '\n' + "keep" + '\n';
        ::unlink(written.constData());
        const int fd = ::open(written.constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd < 0)
            return;
        const bool whole
            = ::write(fd, text.constData(), size_t(text.size())) == ssize_t(text.size());
        ::close(fd);
        if (!whole) {
            ::unlink(written.constData());
            return;
        }
        if (::rename(written.constData(), note.constData()) != 0)
            ::unlink(written.constData());
    }

    // Asks once for each lock file in this boot (the answer is noted for the programs of this
    // boot); without a way to ask, the lock is kept.
    static bool askToRemove(
        const QByteArray& name, const struct stat& held, const QString& path, const QString& note)
    {
        const int before = answered(name, held);
        if (before >= 0)
            return before == 1;
        SettingsFile::LockQuestion question;
        {
            const std::lock_guard<std::mutex> locked(unsureLock());
            question = lockQuestion();
        }
        const QString text = filled(fileText("Another save of it holds %1. %2\nRemove %1 now? "
                                             "Remove it only when no program is saving it."),
            { path, note });
        const bool remove = question ? question(text) : false;
        // Not asked, nothing to note: a program that can ask will. A lock the user removes
        // needs no note (a new lock there may take its inode).
        if (question && !remove)
            noteKeptThisBoot(name, lockIdentity(name, held));
        const std::lock_guard<std::mutex> locked(unsureLock());
        unsureAnswers().insert(lockIdentity(name, held), remove ? 1 : 0);
        return remove;
    }

    // Writes mark into a new file at path (a leftover of this process number is replaced):
    // false with errno set when it cannot be made or written whole.
    static bool writeMarked(const QByteArray& path, const QByteArray& mark, mode_t mode)
    {
        ::unlink(path.constData());
        const int fd
            = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0)
            return false;
        if (lockMarkHook)
            lockMarkHook();
        ::fchmod(fd, mode);
        // On the disk before it takes the lock's name: a power cut never leaves a lock that
        // does not say who made it.
        const bool written
            = ::write(fd, mark.constData(), size_t(mark.size())) == ssize_t(mark.size())
            && ::fsync(fd) == 0;
        ::close(fd);
        if (!written)
            ::unlink(path.constData());
        return written;
    }

    // A link whose answer was lost (NFS) may still have been made: the file then has two
    // names.
    static bool linkedAnyway(const QByteArray& marked)
    {
        const int error = errno;
        struct stat st;
        const bool two = error != EEXIST && ::stat(marked.constData(), &st) == 0 && st.st_nlink == 2;
        errno = error;
        return two;
    }

    struct Holder {
        bool gone = false;
        // Made where this program cannot see whether its maker still runs: the user is asked.
        bool unsure = false;
        QString note;
    };

    // Who made a lock file, and whether that maker is surely gone: a save of an earlier
    // boot of this computer, or a process of this boot that no longer runs (whoever made
    // it). A planted pipe, folder or link is not opened to be read (a pipe would wait for
    // a writer), and says nothing.
    static Holder lockHolder(const QByteArray& name, struct stat* st)
    {
        Holder result;
        if (::lstat(name.constData(), st) != 0)
            return result;
        const QString owner = ownerName(st->st_uid);
        if (!S_ISREG(st->st_mode)) {
            result.note = fileText("It is not a regular file.");
            return result;
        }
        const int held
            = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (held < 0) {
            result.note = fileText("It was made by the user %1; this account may not read it.")
                              .replace(QStringLiteral("%1"), owner);
            return result;
        }
        QByteArray holder(256, '\0');
        const ssize_t got = ::read(held, holder.data(), size_t(holder.size()));
        holder.resize(got > 0 ? qsizetype(got) : 0);
        ::close(held);
        const int blank = holder.indexOf(' ');
        const int slash = holder.indexOf('/');
        bool number = false;
        const qint64 pid = blank > 0 ? holder.left(blank).toLongLong(&number) : 0;
        if (!number || pid <= 0 || pid > 0x7fffffff || slash < blank || !holder.endsWith('\n')) {
            // Empty or cut off: no save takes this long, so its maker has ended (a time far
            // ahead, from a clock set back since, tells the same).
            if (qAbs(qint64(::time(nullptr)) - qint64(st->st_mtime)) > longestSave) {
                result.gone = true;
                return result;
            }
            result.note = fileText("It was made by the user %1 and does not say which program "
                                   "made it.")
                              .replace(QStringLiteral("%1"), owner);
            return result;
        }
        const QByteArray machine = holder.mid(blank + 1, slash - blank - 1);
        // "boot" or, since the process space is written, "boot/space".
        const QList<QByteArray> rest = holder.mid(slash + 1).chopped(1).split('/');
        ThisComputer::MakerMark mark;
        mark.machine = machine;
        mark.boot = rest.value(0);
        mark.space = rest.value(1).toULongLong();
        mark.madeAt = qint64(st->st_mtime);
        const QStringList values { QString::number(pid), owner, machineName(machine) };
        switch (ThisComputer::judge(mark)) {
        case ThisComputer::Maker::EarlierBoot:
            // That boot has ended, and every process of it.
            result.gone = true;
            return result;
        case ThisComputer::Maker::ThisBoot:
            if (pid != ::getpid() && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH) {
                result.gone = true;
                return result;
            }
            result.note = filled(fileText("It was made by process %1 of the user %2 on this "
                                          "computer, which still runs."),
                values);
            return result;
        case ThisComputer::Maker::CannotTell:
            result.unsure = true;
            result.note = filled(mark.boot == ThisComputer::bootId()
                    ? fileText("It was made by process %1 of the user %2 on this computer's "
                               "running system, but in a container or on its host, where this "
                               "program cannot see whether that process still runs.")
                    : fileText("It was made by process %1 of the user %2 on a computer with "
                               "this computer's id (%3), in a start this computer has not "
                               "logged as its own: this program cannot tell whether that "
                               "process still runs."),
                values);
            return result;
        case ThisComputer::Maker::OtherComputer:
            break;
        }
        result.note = filled(machine.isEmpty()
                ? fileText("It was made by process %1 of the user %2 on another computer.")
                : fileText("It was made by process %1 of the user %2 on another computer (%3)."),
            values);
        return result;
    }

    // A machine id as a lock file gives it, for a message: letters and digits only.
    static QString machineName(const QByteArray& machine)
    {
        QString name;
        for (const char c : machine.left(64)) {
            if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
                name += QLatin1Char(c);
        }
        return name;
    }

    static QString ownerName(uid_t uid)
    {
        struct passwd entry;
        struct passwd* found = nullptr;
        char buffer[1024];
        if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
            return QString::fromLocal8Bit(found->pw_name);
        return QString::number(uid);
    }

    int fd = -1;
    State state = None;
    QString lockFile;
    QString waitedFor;
    QString holderNote;
};

// A process id that no live process of this user has: the file it names is left over.
bool deadProcess(qint64 pid)
{
    if (pid <= 0 || pid > 0x7fffffff)
        return false;
    if (pid == ::getpid())
        return true;
    if (::kill(pid_t(pid), 0) != 0)
        return errno == ESRCH || errno == EPERM;
    struct stat st;
    const QByteArray proc = "/proc/" + QByteArray::number(pid);
    if (::stat(proc.constData(), &st) != 0)
        return false;
    return st.st_uid != ::geteuid();
}

bool digitsOnly(QStringView text)
{
    if (text.isEmpty() || text.size() > 10)
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// The six random letters QSaveFile puts after a temporary's name; a word of the user's
// ("backup", "Backup") does not take this shape.
bool temporarySuffix(QStringView text)
{
    if (text.size() != 6)
        return false;
    int upper = 0;
    int lower = 0;
    for (const QChar c : text) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            ++upper;
        else if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            ++lower;
        else
            return false;
    }
    const bool capitalizedWord = upper == 1 && text.at(0).isUpper();
    return upper > 0 && lower > 0 && !capitalizedWord;
}

// Removes what a save that was cut off left beside target: an earlier version's second
// name of the old file ("<name>.previous<pid>"), read-back copy ("<name>.check<pid>.<n>")
// and marked lock ("<name>.lock<pid>") of a process that is gone, and, while this save
// holds the lock file, QSaveFile's temporaries ("<name>.XXXXXX"): every save makes its
// temporary only under that lock, so one found then is left by a save that has ended.
// Only regular files of this user are touched.
void clearLeftovers(const QString& target, bool lockHeld)
{
    const QFileInfo info(target);
    const QString name = info.fileName();
    const QString previous = name + QStringLiteral(".previous");
    const QString check = name + QStringLiteral(".check");
    const QString marked = name + QStringLiteral(".lock");
    const QDir folder(info.absolutePath());
    const QStringList entries = folder.entryList(
        QStringList { name + QStringLiteral(".*") }, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        bool stale = false;
        if (entry.startsWith(previous)) {
            const QStringView pid = QStringView(entry).sliced(previous.size());
            stale = digitsOnly(pid) && deadProcess(pid.toLongLong());
        } else if (entry.startsWith(marked) && entry.size() > marked.size()) {
            const QStringView pid = QStringView(entry).sliced(marked.size());
            stale = digitsOnly(pid) && deadProcess(pid.toLongLong());
        } else if (entry.startsWith(check)) {
            const QStringView rest = QStringView(entry).sliced(check.size());
            const qsizetype dot = rest.indexOf(QLatin1Char('.'));
            stale = dot > 0 && digitsOnly(rest.first(dot)) && digitsOnly(rest.sliced(dot + 1))
                && deadProcess(rest.first(dot).toLongLong());
        } else {
            stale = lockHeld && temporarySuffix(QStringView(entry).sliced(name.size() + 1));
        }
        if (!stale)
            continue;
        const QString path = folder.filePath(entry);
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode)
            && st.st_uid == ::geteuid())
            QFile::remove(path);
    }
}

// Gives the old file at target a second name beside it, so that its lines stay when the new
// file takes its place: a hard link, or where there is none a synced copy. The name, or
// empty with the reason.
QString keepAside(const QString& target, const QByteArray& bytes, QString* reason)
{
    for (int n = 1; n < 1000; ++n) {
        const QString name = target + QStringLiteral(".unread-") + QString::number(n);
        if (FileLinks::hardLink(target, name) == 0)
            return name;
        if (errno == EEXIST)
            continue;
        const int fd = ::open(QFile::encodeName(name).constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            *reason = errorText(errno);
            return QString();
        }
        bool kept = writeHandle(fd, bytes, reason) && syncHandle(fd, reason);
        if (::close(fd) != 0 && kept) {
            *reason = errorText(errno);
            kept = false;
        }
        if (!kept) {
            QFile::remove(name);
            return QString();
        }
        return name;
    }
    *reason = errorText(EEXIST);
    return QString();
}
} // namespace

void SettingsFile::setLockQuestion(LockQuestion question)
{
    const std::lock_guard<std::mutex> locked(unsureLock());
    lockQuestion() = std::move(question);
    // A new way of asking (a test, a new window) asks again.
    unsureAnswers().clear();
}

void setSettingsLockMarkHook(void (*hook)())
{
    lockMarkHook = hook;
}

void setSettingsFolderLockFailure(int error)
{
    folderLockFailure = error;
}

bool readRegularFile(const QString& path, QByteArray* bytes, bool* exists, QString* reason)
{
    bytes->clear();
    *exists = false;
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT)
            return true;
        if (reason)
            *reason = errorText(errno);
        return false;
    }
    *exists = true;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool statFailed = ::fstat(fd, &st) != 0;
        const int error = errno;
        ::close(fd);
        if (reason) {
            if (statFailed)
                *reason = errorText(error);
            else if (S_ISDIR(st.st_mode))
                *reason = errorText(EISDIR);
            else
                *reason = fileText("It is not a regular file.");
        }
        return false;
    }
    if (st.st_size > largestFile) {
        ::close(fd);
        if (reason)
            *reason = errorText(EFBIG);
        return false;
    }
    // Read straight into room for the size the file tells, which grows only for a file that
    // grows while it is read.
    QByteArray data(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype length = 0;
    for (;;) {
        if (length == data.size())
            data.resize(data.size() + qMax<qsizetype>(65536, data.size() / 2));
        const ssize_t got = ::read(fd, data.data() + length, size_t(data.size() - length));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            if (reason)
                *reason = errorText(error);
            return false;
        }
        if (got == 0)
            break;
        length += got;
        if (length > largestFile) {
            ::close(fd);
            if (reason)
                *reason = errorText(EFBIG);
            return false;
        }
    }
    ::close(fd);
    data.truncate(length);
    *bytes = data;
    return true;
}

bool isReadableRegularFile(const QString& path, QString* reason)
{
    QByteArray bytes;
    bool exists = false;
    QString why;
    if (!readRegularFile(path, &bytes, &exists, &why)) {
        if (reason)
            *reason = why;
        return false;
    }
    if (!exists && reason)
        *reason = errorText(ENOENT);
    return exists;
}

bool isReadableFormatFile(const QString& path, QString* reason)
{
    if (!isReadableRegularFile(path, reason))
        return false;
    const std::shared_ptr<SettingsFile> file = SettingsFile::open(path);
    if (file->status() == 1) {
        *reason = file->readFailure();
        return false;
    }
    const QStringList lost = file->lostLines();
    if (lost.isEmpty())
        return true;
    const int shown = 5;
    *reason = fileText("It holds lines that do not read as a format:") + QLatin1Char('\n')
        + lost.mid(0, shown).join(QLatin1Char('\n'))
        + (lost.size() > shown ? QStringLiteral("\n...") : QString());
    return false;
}

QByteArray SettingsFile::Stamp::text() const
{
    return QByteArray::number(qulonglong(device)) + ' ' + QByteArray::number(qulonglong(inode))
        + ' ' + QByteArray::number(qlonglong(size)) + ' ' + QByteArray::number(modified) + ' '
        + QByteArray::number(changed);
}

bool SettingsFile::Stamp::operator==(const Stamp& other) const
{
    return exists == other.exists && device == other.device && inode == other.inode
        && size == other.size && modified == other.modified && changed == other.changed;
}

SettingsFile::Stamp SettingsFile::stampOf(const QString& path)
{
    Stamp result;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return result;
    result.exists = true;
    result.device = st.st_dev;
    result.inode = st.st_ino;
    result.size = st.st_size;
    result.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    result.changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return result;
}

SettingsFile::SettingsFile(const QString& path)
    : filePath(path)
{
    load();
}

SettingsFile::~SettingsFile() = default;

std::shared_ptr<SettingsFile> SettingsFile::open(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    std::lock_guard<std::mutex> lock(registryLock());
    auto& files = registry();
    std::shared_ptr<SettingsFile> file = files.value(absolute).lock();
    if (file) {
        if (file->changedOnDisk())
            file->load();
        return file;
    }
    file.reset(new SettingsFile(absolute));
    files.insert(absolute, file);
    return file;
}

namespace
{
// The files read last, by path: a settings object made where a value is needed, again and
// again, reads a file that has not changed only once.
struct ReadCopy {
    QByteArray stamp;
    QByteArray bytes;
    IniText content;
};
QHash<QString, ReadCopy>& readCopies()
{
    static QHash<QString, ReadCopy> copies;
    return copies;
}
} // namespace

void SettingsFile::load()
{
    stamp = stampOf(filePath);
    // No value read from a file that is gone (or made anew, empty) since is laid on its next
    // one; the same empty file read again is no new one. A key read as missing is missing
    // there still: that read stays, so that a value another program stores next is its change.
    const auto forgetReads = qScopeGuard([this] {
        static QHash<QString, QByteArray> loaded;
        std::lock_guard<std::mutex> lock(seenLock());
        const QByteArray now = stamp.text() + (stamp.exists ? "" : " gone");
        if ((!stamp.exists || content.isEmpty()) && loaded.value(filePath) != now) {
            for (SeenKeys& seen : readersOf(filePath)) {
                for (auto it = seen.begin(); it != seen.end();)
                    it = it->present ? seen.erase(it) : std::next(it);
            }
        }
        loaded.insert(filePath, now);
    });
    const QByteArray key = stamp.text();
    auto& copies = readCopies();
    const auto it = copies.constFind(filePath);
    if (stamp.exists && it != copies.cend() && it->stamp == key) {
        content = it->content;
        parsedBytes = it->bytes;
        readReason.clear();
        readFailed = false;
        return;
    }
    QByteArray bytes;
    bool exists = false;
    readReason.clear();
    readFailed = !readRegularFile(filePath, &bytes, &exists, &readReason);
    content = IniText::parse(bytes);
    parsedBytes = readFailed ? QByteArray() : bytes;
    // Only a file that did not change while it was read is kept.
    if (!readFailed && exists && stampOf(filePath) == stamp) {
        if (copies.size() >= 16)
            copies.clear();
        copies.insert(filePath, ReadCopy { key, bytes, content });
    }
}

QString SettingsFile::setAside(QString* reason)
{
    const QString target = saveTarget(filePath);
    struct stat st;
    if (::lstat(QFile::encodeName(target).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *reason = fileText("It is not a regular file.");
        return QString();
    }
    for (int n = 1; n < 1000; ++n) {
        const QString name = target + QStringLiteral(".unreadable-") + QString::number(n);
        const int moved = FileLinks::moveNoReplace(target, name);
        if (moved == 0)
            continue;
        if (moved < 0) {
            *reason = errorText(errno);
            return QString();
        }
        FileLinks::syncFolder(QFileInfo(target).absolutePath());
        load();
        return name;
    }
    *reason = errorText(EEXIST);
    return QString();
}

bool SettingsFile::changedOnDisk() const
{
    return !(stampOf(filePath) == stamp);
}

int SettingsFile::status() const
{
    if (readFailed)
        return 1;
    return content.formatError() ? 2 : 0;
}

QVariant SettingsFile::value(const QString& key, const QVariant& defaultValue) const
{
    const QString name = IniText::normalKey(key);
    bool present = false;
    bool pending = false;
    const QVariant result = lookUp(name, defaultValue, &present, &pending);
    // A change not saved yet is not what the file holds: a failed save leaves it unread.
    if (!pending) {
        const Readers readers = currentReaders();
        remember(name, present, result, true, readers.empty() ? 0 : readers.front());
    }
    return result;
}

QVariant SettingsFile::peek(const QString& key, const QVariant& defaultValue) const
{
    bool present = false;
    bool pending = false;
    return lookUp(IniText::normalKey(key), defaultValue, &present, &pending);
}

QVariant SettingsFile::lookUp(
    const QString& name, const QVariant& defaultValue, bool* present, bool* pending) const
{
    *pending = true;
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        if (it->kind != Kind::Removal) {
            if (it->key == name) {
                *present = true;
                return it->value;
            }
        } else if (it->key.isEmpty() || name == it->key
            || name.startsWith(it->key + QLatin1Char('/'))) {
            *present = false;
            return defaultValue;
        }
    }
    *pending = false;
    *present = content.contains(name);
    return *present ? content.value(name) : defaultValue;
}

bool SettingsFile::contains(const QString& key) const
{
    const QString name = IniText::normalKey(key);
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        if (it->kind != Kind::Removal) {
            if (it->key == name)
                return true;
        } else if (it->key.isEmpty() || name == it->key
            || name.startsWith(it->key + QLatin1Char('/'))) {
            return false;
        }
    }
    return content.contains(name);
}

IniText SettingsFile::current() const
{
    IniText text = content;
    for (const Change& change : changes) {
        if (change.kind == Kind::Removal)
            text.remove(change.key);
        else
            text.setValue(change.key, change.value);
    }
    return text;
}

QStringList SettingsFile::allKeys() const
{
    return current().keys();
}

const std::vector<SettingsFile::ListKey>& SettingsFile::listKeys()
{
    // A list not named here is one value.
    static const std::vector<ListKey> keys {
        { "files/recentFiles", ListMerge::Entries },
        { "setting/remarkString", ListMerge::Entries },
        // Three names, each kept with its number in its own place.
        { "setting/group", ListMerge::Places },
        // Four separators, each of its own kind of field.
        { "setting/fieldSeparator", ListMerge::Places },
        { "display/*/fields", ListMerge::Whole },
        { "display/*/width", ListMerge::Whole },
        { "*/itemSequence", ListMerge::Whole },
        { "sort/*/targets", ListMerge::Whole },
        { "sort/*/reversed", ListMerge::Whole },
        // A tree's column widths in a dialog: one arrangement.
        { "*/itemWidth", ListMerge::Whole },
        // The format command in use first, then its history: one value, so that a command
        // two programs changed is told, never put in use by its place.
        { "printFormat/*/formatCommand", ListMerge::Whole },
        { "printFormat/*/jFormatCommand", ListMerge::Whole },
    };
    return keys;
}

SettingsFile::ListMerge SettingsFile::listMerge(const QString& key)
{
    const QStringList parts = IniText::normalKey(key).split(QLatin1Char('/'));
    for (const ListKey& listKey : listKeys()) {
        const QStringList pattern = QString::fromLatin1(listKey.key).split(QLatin1Char('/'));
        if (pattern.size() != parts.size())
            continue;
        bool matches = true;
        for (qsizetype i = 0; matches && i < parts.size(); ++i)
            matches = pattern.at(i) == QLatin1String("*") || pattern.at(i) == parts.at(i);
        if (matches)
            return listKey.merge;
    }
    return ListMerge::Whole;
}

void SettingsFile::setValue(const QString& key, const QVariant& value)
{
    const int type = value.typeId();
    Kind kind = Kind::Whole;
    if (type == QMetaType::QStringList || type == QMetaType::QVariantList) {
        switch (listMerge(key)) {
        case ListMerge::Entries:
            kind = Kind::Entries;
            break;
        case ListMerge::Places:
            kind = Kind::Places;
            break;
        case ListMerge::Whole:
            break;
        }
    }
    change(kind, key, value);
}

void SettingsFile::setProgramValue(const QString& key, const QVariant& value)
{
    change(Kind::Quiet, key, value);
}

void SettingsFile::setEntries(const QString& key, const QStringList& entries)
{
    change(Kind::Entries, key, entries);
}

void SettingsFile::setOwnValue(const QString& key, const QVariant& value)
{
    change(Kind::Own, key, value);
}

void SettingsFile::takeAsBase()
{
    const Readers readers = currentReaders();
    {
        std::lock_guard<std::mutex> lock(seenLock());
        readersOf(filePath).clear();
    }
    const QStringList keys = content.keys();
    for (const QString& key : keys)
        remember(key, true, content.value(key), false, readers.empty() ? 0 : readers.front());
}

void SettingsFile::remove(const QString& key)
{
    const QString name = IniText::normalKey(key);
    changes.push_back(Change { Kind::Removal, name, QVariant(), false, Seen() });
    // What follows a removal is written whatever was read before it, by any window.
    std::lock_guard<std::mutex> lock(seenLock());
    for (SeenKeys& seen : readersOf(filePath)) {
        for (auto it = seen.begin(); it != seen.end();) {
            if (name.isEmpty() || it.key() == name || it.key().startsWith(name + QLatin1Char('/')))
                it = seen.erase(it);
            else
                ++it;
        }
    }
}

void SettingsFile::change(Kind kind, const QString& key, const QVariant& value)
{
    const QString name = IniText::normalKey(key);
    if (name.isEmpty())
        return;
    const QByteArray text = IniText::valueText(value);
    const Readers readers = currentReaders();
    Change made { kind, name, value, false, Seen(), readers.empty() ? 0 : readers.front() };
    // A change of this key not saved yet carries the value read before it.
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        if (it->kind == Kind::Removal) {
            if (it->key.isEmpty() || name == it->key || name.startsWith(it->key + QLatin1Char('/'))) {
                changes.push_back(made);
                return;
            }
            continue;
        }
        if (it->key != name)
            continue;
        if (IniText::valueText(it->value) == text)
            return;
        made.based = it->based;
        made.base = it->base;
        // The user's change stays the user's when the program sets the value after it.
        if (kind == Kind::Quiet && it->kind != Kind::Fill)
            made.kind = it->kind;
        // The last value written is the change; put back as read, it is none.
        changes.erase(std::remove_if(changes.begin(), changes.end(),
                          [&](const Change& c) { return c.kind != Kind::Removal && c.key == name; }),
            changes.end());
        if (!made.based || made.base.text != text)
            changes.push_back(made);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(seenLock());
        const Seen* it = seenFor(filePath, name, readers);
        if (it) {
            made.based = true;
            made.base = *it;
            // The value this process read (or saved) last: nothing changed here. The default
            // read for a key the file held none of is stored only where it still holds none.
            if (it->text == text) {
                if (it->present)
                    return;
                made.kind = Kind::Fill;
            }
        }
    }
    changes.push_back(made);
}

void SettingsFile::settle()
{
    // What the file holds now is what this process wrote last.
    for (const Change& change : changes) {
        if (change.kind != Kind::Removal && content.contains(change.key))
            remember(change.key, true, content.value(change.key), false, change.reader);
    }
    changes.clear();
}

quint64& SettingsFile::readSequence()
{
    static quint64 count = 0;
    return count;
}

QHash<QString, QHash<quintptr, SettingsFile::SeenKeys>>& SettingsFile::allSeen()
{
    static QHash<QString, QHash<quintptr, SeenKeys>> files;
    return files;
}

QHash<quintptr, SettingsFile::SeenKeys>& SettingsFile::readersOf(const QString& path)
{
    return allSeen()[path];
}

SettingsFile::SeenKeys& SettingsFile::seenIn(const QString& path, quintptr reader)
{
    return readersOf(path)[reader];
}

const SettingsFile::Seen* SettingsFile::seenFor(
    const QString& path, const QString& key, const Readers& readers)
{
    QHash<quintptr, SeenKeys>& known = readersOf(path);
    for (const quintptr reader : readers) {
        const auto window = known.constFind(reader);
        if (window == known.cend())
            continue;
        const auto it = window->constFind(key);
        if (it != window->cend())
            return &*it;
    }
    // A window that never read the key writes as the process did before windows read apart.
    const SeenKeys& process = known[0];
    const auto it = process.constFind(key);
    return it != process.cend() ? &*it : nullptr;
}

namespace
{
SettingsFile::ReaderFinder readerFinder = nullptr;
thread_local std::vector<SettingsFile::Readers> readerScopes;
} // namespace

void SettingsFile::setReaderFinder(ReaderFinder finder)
{
    readerFinder = finder;
}

SettingsFile::ReaderScope::ReaderScope(Readers readers)
{
    readerScopes.push_back(std::move(readers));
}

SettingsFile::ReaderScope::~ReaderScope()
{
    readerScopes.pop_back();
}

SettingsFile::Readers SettingsFile::currentReaders()
{
    if (!readerScopes.empty())
        return readerScopes.back();
    return readerFinder ? readerFinder() : Readers();
}

void SettingsFile::forgetReader(quintptr reader)
{
    if (reader == 0)
        return;
    std::lock_guard<std::mutex> lock(seenLock());
    // Every file's memory of the window goes.
    for (QHash<quintptr, SeenKeys>& readers : allSeen())
        readers.remove(reader);
}

void SettingsFile::remember(
    const QString& key, bool present, const QVariant& value, bool read, quintptr reader) const
{
    std::lock_guard<std::mutex> lock(seenLock());
    const Seen seen { present, value, IniText::valueText(value), ++readSequence(), read };
    // A window's save is its own: to the rest of this program (a write made for no window
    // included) it is another's change to what the program read.
    if (read || reader == 0)
        seenIn(filePath).insert(key, seen);
    if (reader != 0)
        seenIn(filePath, reader).insert(key, seen);
}

quint64 SettingsFile::readCount()
{
    std::lock_guard<std::mutex> lock(seenLock());
    return readSequence();
}

bool SettingsFile::readHere(const QString& path)
{
    std::lock_guard<std::mutex> lock(seenLock());
    const QHash<QString, Seen>& seen = seenIn(QFileInfo(path).absoluteFilePath());
    return std::any_of(seen.cbegin(), seen.cend(), [](const Seen& each) { return each.read; });
}

QMap<QString, QByteArray> SettingsFile::readSince(const QString& path, quint64 mark)
{
    std::lock_guard<std::mutex> lock(seenLock());
    QMap<QString, QByteArray> keys;
    const QHash<QString, Seen>& seen = seenIn(QFileInfo(path).absoluteFilePath());
    for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
        if (it->when > mark)
            keys.insert(it.key(), it->text);
    }
    return keys;
}

namespace
{
// A stored value as a list: a one-entry list is stored as plain text, an empty one as
// nothing or an empty text.
QStringList listOf(const QVariant& value)
{
    if (value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QVariantList)
        return value.toStringList();
    if (!value.isValid() || value.toString().isEmpty())
        return QStringList();
    return QStringList { value.toString() };
}

// A value as a message names it: a secret never, a long one cut.
QString shownValue(const QString& key, const QVariant& value)
{
    if (key.contains(QLatin1String("password"), Qt::CaseInsensitive))
        return fileText("(not shown)");
    const QString text = QString::fromUtf8(IniText::valueText(value));
    const int longest = 200;
    return text.size() > longest ? text.left(longest) + QStringLiteral("...") : text;
}
} // namespace

QVariant SettingsFile::laid(
    const Change& change, const IniText& now, bool* both, QVariant* other) const
{
    *both = false;
    const bool present = now.contains(change.key);
    const QVariant stored = present ? now.value(change.key) : QVariant();
    *other = stored;
    if (change.kind == Kind::Fill)
        return present ? stored : change.value;
    // A list of entries never read here keeps every entry the file holds.
    if ((!change.based && change.kind != Kind::Entries) || change.kind == Kind::Own)
        return change.value;
    const bool otherChanged = !change.based
        ? present
        : present ? IniText::valueText(stored) != change.base.text : change.base.present;
    if (!otherChanged)
        return change.value;
    // What the program set itself gives way to what another program's user set.
    if (change.kind == Kind::Quiet)
        return present ? stored : change.value;
    const QStringList read = listOf(change.base.value);
    const QStringList mine = listOf(change.value);
    const QStringList theirs = present ? listOf(stored) : QStringList();
    QVariant result = change.value;
    if (change.kind == Kind::Whole) {
        *both = !present || IniText::valueText(stored) != IniText::valueText(change.value);
    } else if (change.kind == Kind::Places) {
        // Each place is a value of its own: the one changed here, else the file's.
        QStringList places;
        const qsizetype count = qMax(read.size(), qMax(mine.size(), theirs.size()));
        for (qsizetype i = 0; i < count; ++i) {
            const auto at = [i](const QStringList& list) {
                return i < list.size() ? std::optional<QString>(list.at(i)) : std::nullopt;
            };
            const std::optional<QString> before = at(read);
            const std::optional<QString> here = at(mine);
            const std::optional<QString> there = at(theirs);
            const bool changedHere = here != before;
            *both = *both || (changedHere && there != before && there != here);
            const std::optional<QString> kept = changedHere ? here : there;
            if (kept)
                places << *kept;
        }
        result = places;
    } else {
        // Entries: what either program took away stays away, what either added stays, and
        // the added come first (this program's, saving now, before the other's): an entry
        // just added is never pushed below those the user sees.
        QStringList entries;
        for (const QString& entry : mine) {
            if (!entries.contains(entry) && !read.contains(entry))
                entries << entry;
        }
        for (const QString& entry : theirs) {
            if (!entries.contains(entry) && !read.contains(entry))
                entries << entry;
        }
        for (const QString& entry : mine) {
            if (!entries.contains(entry) && theirs.contains(entry))
                entries << entry;
        }
        result = entries;
    }
    return result;
}

SettingsFile::Outcome SettingsFile::save(bool privateFile)
{
    Outcome outcome;
    if (changes.empty())
        return outcome;
    // The content read last is laid on in place when the file still holds its bytes (a
    // copy would cost as much as reading the file again); a save that fails reads it back.
    bool contentTaken = false;
    auto fail = [&](const QString& reason) {
        if (contentTaken)
            content = IniText::parse(parsedBytes);
        outcome.saved = false;
        outcome.reason = reason;
        return outcome;
    };
    const QString target = saveTarget(filePath);
    struct stat st;
    if (::stat(QFile::encodeName(target).constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return fail(errorText(EISDIR));
        if (!S_ISREG(st.st_mode))
            return fail(TargetFile::notAFile(target));
    } else if (errno != ENOENT) {
        return fail(errorText(errno));
    }
    // As QSettings does, a missing folder is made for a new file.
    const QString folder = QFileInfo(target).absolutePath();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return fail(errorText(errno != 0 ? errno : EACCES));
    const FolderLock lock(folder, target);
    if (lock.busy()) {
        if (!lock.busyFile().isEmpty()) {
            QString text = fileText("Another save of it holds %1. %2\nWhen no program is "
                                    "saving it, remove %1 (or ask its owner to).");
            return fail(filled(text, { lock.busyFile(), lock.holderText() }));
        }
        return fail(fileText("Another program has been saving to its folder for too long."));
    }
    // What the file holds now: another program may have saved since it was read here.
    // Whatever lock was granted (one may reach only its own mount), the file is read again
    // before the new one takes its place, and a file that changed meanwhile gets the
    // changes laid on it anew.
    QByteArray old;
    bool oldExists = false;
    QString reason;
    IniText merged;
    QByteArray bytes;
    QList<QByteArray> sections;
    auto dropKept = [&] {
        if (!outcome.keptAside.isEmpty())
            QFile::remove(outcome.keptAside);
        outcome.keptAside.clear();
    };
    std::unique_ptr<QSaveFile> saving;
    for (int round = 0;; ++round) {
        if (!readRegularFile(target, &old, &oldExists, &reason))
            return fail(reason);
        // The bytes read last are not parsed again: a save costs one reading of the file.
        if (!contentTaken && oldExists && !readFailed && old == parsedBytes) {
            merged = std::move(content);
            content = IniText();
            contentTaken = true;
        } else {
            merged = IniText::parse(old);
        }
        outcome.unreadLines = merged.unreadLines();
        outcome.overlaid.clear();
        // The keys both programs changed, with the other's value: told with what the file
        // holds once every change is laid.
        QList<std::pair<QString, QVariant>> overlaid;
        for (const Change& change : changes) {
            if (change.kind == Kind::Removal) {
                merged.remove(change.key);
                continue;
            }
            bool both = false;
            QVariant other;
            merged.setValue(change.key, laid(change, merged, &both, &other));
            if (both)
                overlaid.append({ change.key, other });
        }
        for (const auto& [key, other] : std::as_const(overlaid)) {
            const QString line = filled(
                fileText("%1: kept \"%2\" (another program had stored \"%3\")"),
                { key,
                    merged.contains(key) ? shownValue(key, merged.value(key)) : fileText("nothing"),
                    other.isValid() ? shownValue(key, other) : fileText("nothing") });
            if (!outcome.overlaid.contains(line))
                outcome.overlaid << line;
        }
        sections = merged.sectionTexts();
        bytes = IniText::joined(sections);
        if (bytes == old && (oldExists || bytes.isEmpty())) {
            content = merged;
            parsedBytes = old;
            stamp = stampOf(filePath);
            readFailed = false;
            settle();
            return outcome;
        }
        if (oldExists && !outcome.unreadLines.isEmpty()) {
            outcome.keptAside = keepAside(target, old, &reason);
            if (outcome.keptAside.isEmpty())
                return fail(reason);
        }
        saving.reset(new QSaveFile(target));
        QSaveFile& file = *saving;
        // Unbuffered, so that a write the disk refuses is told with the system's reason.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            dropKept();
            return fail(file.errorString());
        }
        if (privateFile)
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        for (const QByteArray& section : sections) {
            if (!writeWhole(file, section, &reason)) {
                file.cancelWriting();
                dropKept();
                return fail(reason);
            }
        }
        QByteArray now;
        bool nowExists = false;
        if (!readRegularFile(target, &now, &nowExists, &reason)) {
            file.cancelWriting();
            dropKept();
            return fail(reason);
        }
        if (now == old && nowExists == oldExists)
            break;
        file.cancelWriting();
        dropKept();
        if (round >= 20)
            return fail(fileText("Other programs kept changing it while it was saved."));
    }
    if (!commitSaveFile(*saving, &reason)) {
        dropKept();
        return fail(reason);
    }
    outcome.wrote = true;
    content = merged;
    parsedBytes = bytes;
    stamp = stampOf(filePath);
    readFailed = false;
    settle();
    clearLeftovers(target, lock.held());
    notifySettingsFileReplaced(target, bytes);
    return outcome;
}
