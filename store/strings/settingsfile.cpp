#include "settingsfile.h"

#include "filelinks.h"
#include "pluginsettings.h"
#include "savefilecommit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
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

// Saves in one folder are taken one at a time, across processes: an advisory lock on the
// folder itself, so that nothing is left beside the file when a save is cut off.
class FolderLock
{
public:
    explicit FolderLock(const QString& folder)
    {
        fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return; // the save itself meets what keeps the folder closed
        // A save takes a moment; one that holds the folder far longer has hung.
        for (int tries = 0; tries < 1000; ++tries) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                state = Held;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) {
                state = Unsupported; // no locks on this file system: go on alone
                return;
            }
            QThread::msleep(10);
        }
        state = Busy;
    }
    ~FolderLock()
    {
        if (fd >= 0)
            ::close(fd);
    }
    bool busy() const { return state == Busy; }
    bool held() const { return state == Held; }

private:
    enum State { None, Held, Unsupported, Busy };
    int fd = -1;
    State state = None;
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
// name of the old file ("<name>.previous<pid>") and read-back copy ("<name>.check<pid>.<n>")
// of a process that is gone, and, while this process holds the folder, QSaveFile's
// temporaries ("<name>.XXXXXX"). Only regular files of this user are touched.
void clearLeftovers(const QString& target, bool folderHeld)
{
    const QFileInfo info(target);
    const QString name = info.fileName();
    const QString previous = name + QStringLiteral(".previous");
    const QString check = name + QStringLiteral(".check");
    const QDir folder(info.absolutePath());
    const QStringList entries = folder.entryList(
        QStringList { name + QStringLiteral(".*") }, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        bool stale = false;
        if (entry.startsWith(previous)) {
            const QStringView pid = QStringView(entry).sliced(previous.size());
            stale = digitsOnly(pid) && deadProcess(pid.toLongLong());
        } else if (entry.startsWith(check)) {
            const QStringView rest = QStringView(entry).sliced(check.size());
            const qsizetype dot = rest.indexOf(QLatin1Char('.'));
            stale = dot > 0 && digitsOnly(rest.first(dot)) && digitsOnly(rest.sliced(dot + 1))
                && deadProcess(rest.first(dot).toLongLong());
        } else {
            stale = folderHeld && temporarySuffix(QStringView(entry).sliced(name.size() + 1));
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
    QByteArray data;
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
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
        data.append(chunk, got);
        if (data.size() > largestFile) {
            ::close(fd);
            if (reason)
                *reason = errorText(EFBIG);
            return false;
        }
    }
    ::close(fd);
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
    const QByteArray key = stamp.text();
    auto& copies = readCopies();
    const auto it = copies.constFind(filePath);
    if (stamp.exists && it != copies.cend() && it->stamp == key) {
        content = it->content;
        readReason.clear();
        readFailed = false;
        return;
    }
    QByteArray bytes;
    bool exists = false;
    readReason.clear();
    readFailed = !readRegularFile(filePath, &bytes, &exists, &readReason);
    content = IniText::parse(bytes);
    // Only a file that did not change while it was read is kept.
    if (!readFailed && exists && stampOf(filePath) == stamp) {
        if (copies.size() >= 16)
            copies.clear();
        copies.insert(filePath, ReadCopy { key, content });
    }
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
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        if (!it->removal) {
            if (it->key == name)
                return it->value;
        } else if (it->key.isEmpty() || name == it->key
            || name.startsWith(it->key + QLatin1Char('/'))) {
            return defaultValue;
        }
    }
    return content.value(name, defaultValue);
}

bool SettingsFile::contains(const QString& key) const
{
    const QString name = IniText::normalKey(key);
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        if (!it->removal) {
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
        if (change.removal)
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

void SettingsFile::setValue(const QString& key, const QVariant& value)
{
    const QString name = IniText::normalKey(key);
    if (!name.isEmpty())
        changes.push_back(Change { false, name, value });
}

void SettingsFile::remove(const QString& key)
{
    changes.push_back(Change { true, IniText::normalKey(key), QVariant() });
}

SettingsFile::Outcome SettingsFile::save(bool privateFile)
{
    Outcome outcome;
    if (changes.empty())
        return outcome;
    auto fail = [&](const QString& reason) {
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
            return fail(fileText("It is not a regular file."));
    } else if (errno != ENOENT) {
        return fail(errorText(errno));
    }
    // As QSettings does, a missing folder is made for a new file.
    const QString folder = QFileInfo(target).absolutePath();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return fail(errorText(errno != 0 ? errno : EACCES));
    const FolderLock lock(folder);
    if (lock.busy())
        return fail(fileText("Another program has been saving to its folder for too long."));
    // What the file holds now: another program may have saved since it was read here.
    QByteArray old;
    bool oldExists = false;
    QString reason;
    if (!readRegularFile(target, &old, &oldExists, &reason))
        return fail(reason);
    IniText merged = IniText::parse(old);
    outcome.unreadLines = merged.unreadLines();
    for (const Change& change : changes) {
        if (change.removal)
            merged.remove(change.key);
        else
            merged.setValue(change.key, change.value);
    }
    const QList<QByteArray> sections = merged.sectionTexts();
    QByteArray bytes;
    for (const QByteArray& section : sections)
        bytes += section;
    if (bytes == old && (oldExists || bytes.isEmpty())) {
        content = merged;
        stamp = stampOf(filePath);
        readFailed = false;
        changes.clear();
        return outcome;
    }
    if (oldExists && !outcome.unreadLines.isEmpty()) {
        outcome.keptAside = keepAside(target, old, &reason);
        if (outcome.keptAside.isEmpty())
            return fail(reason);
    }
    auto dropKept = [&] {
        if (!outcome.keptAside.isEmpty())
            QFile::remove(outcome.keptAside);
        outcome.keptAside.clear();
    };
    QSaveFile file(target);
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
    if (!commitSaveFile(file, &reason)) {
        dropKept();
        return fail(reason);
    }
    outcome.wrote = true;
    content = merged;
    stamp = stampOf(filePath);
    readFailed = false;
    changes.clear();
    clearLeftovers(target, lock.held());
    notifySettingsFileReplaced(target, bytes);
    return outcome;
}
