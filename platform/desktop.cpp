#include "desktop.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The device of the entry at path, or of the nearest folder above it that exists.
bool trashDeviceOf(QString path, dev_t* device)
{
    struct stat st;
    while (!path.isEmpty()) {
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0) {
            *device = st.st_dev;
            return true;
        }
        const QString parent = QFileInfo(path).absolutePath();
        if (parent == path)
            break;
        path = parent;
    }
    return false;
}

QString trashSystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A folder of a trash: made (0700) when missing, and a real folder, not a link.
bool trashFolderReady(const QString& path, QString* why)
{
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        *why = QStringLiteral("%1: %2").arg(path, trashSystemReason(errno));
        return false;
    }
    struct stat st;
    if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *why = QStringLiteral("%1: %2").arg(path, trashSystemReason(ENOTDIR));
        return false;
    }
    return true;
}

// The folder at the top of the mount that holds the entry at path.
QString trashTopOf(const QString& path, dev_t device)
{
    QString at = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    while (!at.isEmpty() && at != QLatin1String("/")) {
        const QString parent = QFileInfo(at).absolutePath();
        dev_t above = 0;
        if (!trashDeviceOf(parent, &above) || above != device)
            return at;
        at = parent;
    }
    return QStringLiteral("/");
}

// The trash where the desktop keeps what is deleted at path: the home trash for the home's
// disk, else the trash at the top of the file's own disk (".Trash/<uid>" in a shared,
// sticky ".Trash", or ".Trash-<uid>"). Empty, with why, when it cannot be made there.
QString trashFor(const QString& path, QString* why)
{
    dev_t device = 0;
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        *why = trashSystemReason(errno);
        return QString();
    }
    device = st.st_dev;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    dev_t homeDevice = 0;
    if (!data.isEmpty() && QDir::isAbsolutePath(data) && trashDeviceOf(data, &homeDevice)
        && homeDevice == device) {
        const QString home = data + QStringLiteral("/Trash");
        // The data folder is made as a new account needs it; a trash that cannot be made
        // there is no trash.
        QDir().mkpath(data);
        if (!trashFolderReady(home, why) || !trashFolderReady(home + QStringLiteral("/files"), why)
            || !trashFolderReady(home + QStringLiteral("/info"), why))
            return QString();
        return home;
    }
    const QString top = trashTopOf(path, device);
    const QString uid = QString::number(::getuid());
    const QString shared
        = (top == QLatin1String("/") ? QString() : top) + QStringLiteral("/.Trash");
    struct stat sharedStat;
    QString trash = shared + QStringLiteral("-") + uid;
    if (::lstat(QFile::encodeName(shared).constData(), &sharedStat) == 0
        && S_ISDIR(sharedStat.st_mode) && (sharedStat.st_mode & S_ISVTX))
        trash = shared + QLatin1Char('/') + uid;
    if (!trashFolderReady(trash, why))
        return QString();
    // Another user's folder is never written into, not even to make the trash's folders.
    struct stat own;
    if (::lstat(QFile::encodeName(trash).constData(), &own) != 0 || own.st_uid != ::getuid()) {
        *why = QStringLiteral("%1: %2").arg(trash, trashSystemReason(EPERM));
        return QString();
    }
    if (!trashFolderReady(trash + QStringLiteral("/files"), why)
        || !trashFolderReady(trash + QStringLiteral("/info"), why))
        return QString();
    return trash;
}

// Puts the entry at path into the trash with its information file, as the desktop's file
// manager does, so that the desktop shows it and can put it back.
bool trashEntry(const QString& path, QString* reason)
{
    QString why;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString trash = trashFor(absolute, &why);
    if (trash.isEmpty()) {
        *reason = QCoreApplication::translate("Desktop", "there is no trash for it (%1)").arg(why);
        return false;
    }
    const QString name = QFileInfo(absolute).fileName();
    const QByteArray info = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(absolute, "/")
        + "\nDeletionDate="
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1()
        + "\n";
    for (int n = 1; n < 10000; ++n) {
        const QString stored = n == 1 ? name : QStringLiteral("%1.%2").arg(name).arg(n);
        const QString infoPath
            = trash + QStringLiteral("/info/") + stored + QStringLiteral(".trashinfo");
        const QByteArray infoName = QFile::encodeName(infoPath);
        // The information file claims the name.
        const int fd = ::open(
            infoName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            *reason = QStringLiteral("%1: %2").arg(infoPath, trashSystemReason(errno));
            return false;
        }
        const bool written = ::write(fd, info.constData(), size_t(info.size())) == info.size();
        const int error = errno;
        ::close(fd);
        if (!written) {
            ::unlink(infoName.constData());
            *reason = QStringLiteral("%1: %2").arg(infoPath, trashSystemReason(error));
            return false;
        }
        const QString target = trash + QStringLiteral("/files/") + stored;
        struct stat taken;
        if (::lstat(QFile::encodeName(target).constData(), &taken) == 0) {
            ::unlink(infoName.constData());
            continue;
        }
        if (::rename(QFile::encodeName(absolute).constData(), QFile::encodeName(target).constData())
            != 0) {
            const int failed = errno;
            ::unlink(infoName.constData());
            *reason = trashSystemReason(failed);
            return false;
        }
        return true;
    }
    *reason = trashSystemReason(EEXIST);
    return false;
}
} // namespace

static Desktop::UrlHandler& urlHandler()
{
    static Desktop::UrlHandler handler;
    return handler;
}

static Desktop::ProcessHandler& processHandler()
{
    static Desktop::ProcessHandler handler;
    return handler;
}

static Desktop::TrashHandler& trashHandler()
{
    static Desktop::TrashHandler handler;
    return handler;
}

bool Desktop::openUrl(const QUrl& url)
{
    if (urlHandler())
        return urlHandler()(url);
    return QDesktopServices::openUrl(url);
}

bool Desktop::startDetached(const QString& program, const QStringList& arguments)
{
    if (processHandler())
        return processHandler()(program, arguments);
    return QProcess::startDetached(program, arguments);
}

bool Desktop::moveToTrash(const QString& path, QString* reason)
{
    if (trashHandler())
        return trashHandler()(path, reason);
    // Not through QFile::moveToTrash: where the home trash cannot be made it puts the file
    // into "files" under the working folder and calls that done.
    QString why;
    if (trashEntry(path, &why))
        return true;
    if (reason)
        *reason = why;
    return false;
}

void Desktop::setUrlHandler(UrlHandler handler)
{
    urlHandler() = std::move(handler);
}

void Desktop::setProcessHandler(ProcessHandler handler)
{
    processHandler() = std::move(handler);
}

void Desktop::setTrashHandler(TrashHandler handler)
{
    trashHandler() = std::move(handler);
}
