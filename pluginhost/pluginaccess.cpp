#include "pluginaccess.h"

#include "bundlepaths.h"
#include "plugininterfaces.h"
#include "setwriter.h"
#include "thiscomputer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonObject>
#include <QLibrary>
#include <QMutex>
#include <QPluginLoader>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace
{
bool directlyInside(const QString& canonicalFile, const QString& canonicalFolder)
{
    return !canonicalFile.isEmpty() && !canonicalFolder.isEmpty()
        && QFileInfo(canonicalFile).absolutePath() == canonicalFolder;
}

QString told(const char* text)
{
    return QCoreApplication::translate("PluginAccess", text);
}

// Only the user or root can have put it there: anyone else who could write it could make
// the program run their code. Empty when so, else why not.
QString ownershipProblem(const struct stat& status, bool folder)
{
    if (status.st_uid != ::getuid() && status.st_uid != 0)
        return folder ? told("its folder belongs to another user")
                      : told("it belongs to another user");
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        const QString mode = QString::number(status.st_mode & 0777, 8);
        return (folder ? told("its folder is writable by others than its owner (mode %1)")
                       : told("it is writable by others than its owner (mode %1)"))
            .arg(mode);
    }
    return QString();
}

QString ownershipProblem(const QString& path, bool folder)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return folder ? told("its folder cannot be read") : told("it cannot be read");
    return ownershipProblem(status, folder);
}

// The metadata is read from the file without loading it: a library built for another
// kind folder or under another name is refused before any of its code runs.
QString metadataProblem(const QString& kind, const QString& path, const QString& baseName)
{
    const QPluginLoader probe(path);
    const QJsonObject data = probe.metaData();
    if (data.isEmpty())
        return told("it is damaged or no plug-in (it carries no plug-in description)");
    if (data.value(QLatin1String("IID")).toString() != QLatin1String(VORN_PLUGIN_IID))
        return told("it is a plug-in of another program or version");
    // The library is loaded by name, not through QPluginLoader, which refused this itself:
    // code built for a Qt of another major version or a later minor one never runs here.
    const int qt = data.value(QLatin1String("version")).toInt();
    if ((qt & 0xff0000) != (QT_VERSION & 0xff0000) || (qt & 0x00ff00) > (QT_VERSION & 0x00ff00))
        return told("it was built for another version of Qt (%1.%2)")
            .arg(qt >> 16)
            .arg((qt >> 8) & 0xff);
    const QJsonObject own = data.value(QLatin1String("MetaData")).toObject();
    const QString ownKind = own.value(QLatin1String("kind")).toString();
    if (ownKind != kind)
        return told("it is a plug-in of the kind \"%1\"").arg(ownKind);
    if (QLatin1String("lib") + own.value(QLatin1String("name")).toString() != baseName)
        return told("it was made under another name (lib%1)")
            .arg(own.value(QLatin1String("name")).toString());
    return QString();
}
// A plug-in larger than this is no plug-in of ours.
constexpr qint64 LargestPlugin = qint64(256) << 20;

// A copy folder's name says whose it is, so that a later start can tell whether its program
// has ended: "vorn-plugins-" machine, boot, process-id space, process and the process's start,
// then the random part. The machine is "none" where the system keeps no id.
const QLatin1String CopyFolderPrefix("vorn-plugins-");

QString copyFolderStem()
{
    static const QString stem = [] {
        // A boot this program made copies in is one a later start may take for an earlier
        // boot of this computer.
        SetWriter::logThisBoot();
        QByteArray start;
        bool ended = false;
        SetWriter::processStart(::getpid(), &start, &ended);
        const QByteArray machine = ThisComputer::machineId();
        const QByteArray boot = ThisComputer::bootId();
        const QList<QByteArray> fields { machine.isEmpty() ? QByteArray("none") : machine,
            boot.isEmpty() ? QByteArray("none") : boot,
            QByteArray::number(SetWriter::thisPidSpace()), QByteArray::number(::getpid()),
            start.isEmpty() ? QByteArray("0") : start, QByteArray() };
        return CopyFolderPrefix + QString::fromLatin1(fields.join('_'));
    }();
    return stem;
}

// Whether the program that made the copy folder name has surely ended: a process of this boot
// that runs no more (or another that took its number), or any process of an earlier boot of
// this computer that its log of boots names. Whatever cannot be told (another computer on a
// shared home, another process-id space, a folder of an earlier build that names no maker)
// is kept.
bool copyFolderOwnerEnded(const QString& name)
{
    const QList<QByteArray> parts = name.mid(CopyFolderPrefix.size()).toLatin1().split('_');
    // The random part the folder's maker added may be cut as well.
    if (parts.size() < 6)
        return false;
    const QByteArray& machine = parts.at(0);
    const QByteArray& boot = parts.at(1);
    bool numbers = false;
    const quint64 space = parts.at(2).toULongLong(&numbers);
    if (!numbers)
        return false;
    const qlonglong pid = parts.at(3).toLongLong(&numbers);
    if (!numbers || pid <= 0 || pid > 0x7fffffff)
        return false;
    const QByteArray thisMachine = ThisComputer::machineId();
    const QByteArray thisBoot = ThisComputer::bootId();
    if (boot == "none" || thisBoot.isEmpty()
        || machine != (thisMachine.isEmpty() ? QByteArray("none") : thisMachine))
        return false;
    // Another boot of a computer with this id ended with that boot where this computer's log
    // names it as its own (a computer made from the same image has boots of its own).
    if (boot != thisBoot)
        return machine != "none" && SetWriter::bootLogged(boot);
    const quint64 thisSpace = SetWriter::thisPidSpace();
    if (space == 0 || space != thisSpace || pid == qlonglong(::getpid()))
        return false;
    QByteArray now;
    bool ended = false;
    if (!SetWriter::processStart(pid, &now, &ended))
        return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
    return ended || now != parts.at(4);
}

// Why the file open at a descriptor with this status may not be loaded; empty when it may.
QString descriptorProblem(const struct stat& status)
{
    if (!S_ISREG(status.st_mode))
        return told("it is no regular file");
    if (status.st_size > LargestPlugin)
        return told("it is too large for a plug-in");
    return ownershipProblem(status, false);
}

// What a build of a file is: the same file, not written since (a write in place changes its
// change time, which no user can set back).
bool sameBuild(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size
        && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec
        && a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

QString descriptorName(int fd)
{
    return QStringLiteral("/proc/self/fd/%1").arg(fd);
}

// Reads exactly size bytes of fd from its start; false when the file ended sooner.
bool readWhole(int fd, qint64 size, QByteArray* bytes)
{
    bytes->resize(qsizetype(size));
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, bytes->data() + done, size_t(size - done), off_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

// The libraries loaded, one per build of a file, each kept for the program's life: a library
// keeps its statics from use to use, and a build that was loaded is never taken for another.
// A library is loaded from the descriptor the checks read, under its /proc/self/fd name, so a
// file swapped in after the checks is never the one that runs. The descriptor itself is
// loaded where only root could rewrite the file in place (the loader maps the file, so its
// code would change under the program); a file this user could rewrite is first copied, by
// the system, into a sealed file in memory that nothing can change and that ends with the
// program. Only where the system gives no such file is a copy written into a private folder.
class LoadedBuilds
{
public:
    LoadedBuilds()
    {
        // Before this program makes a folder: the folders of programs that ended without
        // removing theirs (a kill, a signal at logout) go now, so that none outlives its
        // program by more than the next start.
        PluginAccess::removeEndedCopies();
    }

    // The name to load the build open at fd under (fd and status checked); takes fd. Empty
    // and why not when it cannot be loaded.
    QString nameFor(int fd, const struct stat& status, const QString& fileName, QString* problem)
    {
        const QMutexLocker hold(&lock);
        bool inodeLoaded = false;
        for (const Held& held : builds) {
            if (sameBuild(held.status, status)) {
                ::close(fd);
                return held.name;
            }
            inodeLoaded = inodeLoaded
                || (held.status.st_dev == status.st_dev && held.status.st_ino == status.st_ino);
        }
        // The loader takes a file it has loaded for that file under any name, so another
        // build of an inode loaded before is always given as a copy.
        const bool rewritable = ::geteuid() == 0 || status.st_uid == ::geteuid();
        const bool loadable = !inodeLoaded && procNames();
        Held made { status, -1, QString() };
        bool changed = false;
        QString why;
        if (rewritable || !loadable) {
            // A copy over the file size limit would end the program (SIGXFSZ).
            struct rlimit limit;
            if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                && rlim_t(status.st_size) > limit.rlim_cur) {
                why = told("it could not be copied to load it (%1)")
                          .arg(QString::fromLocal8Bit(std::strerror(EFBIG)));
            } else {
                made.fd = inMemory(fd, status, fileName, &changed);
                if (made.fd >= 0)
                    made.name = descriptorName(made.fd);
                else if (!changed)
                    made.name = onDisk(fd, status, fileName, &changed, &why);
            }
        }
        // Where no place takes a copy (a full disk, a file size limit), the checked descriptor
        // itself is loaded, as before there were copies, unless another build of its file was
        // loaded, which the loader would give in its place.
        if (made.name.isEmpty() && !changed && loadable) {
            made.fd = fd;
            made.name = descriptorName(fd);
            builds.push_back(made);
            return made.name;
        }
        ::close(fd);
        if (made.name.isEmpty()) {
            *problem = changed ? told("it changed while it was read") : why;
            return QString();
        }
        builds.push_back(made);
        return made.name;
    }

private:
    struct Held {
        struct stat status;
        int fd; // -1 for a copy on disk
        QString name;
    };

    static bool procNames()
    {
        static const bool there = ::access("/proc/self/fd/0", F_OK) == 0 || errno != ENOENT;
        return there;
    }

    // A sealed file in memory holding the build at fd, copied by the system; its descriptor,
    // or -1 (changed set where the file changed while it was copied).
    static int inMemory(int fd, const struct stat& status, const QString& fileName, bool* changed)
    {
        if (!procNames())
            return -1;
        // A system that makes memory files unrunnable by default takes them runnable only
        // when asked (MFD_EXEC); one that forbids that refuses, and the copy goes on the disk.
        // A kernel older than the flag refuses it as unknown: asked again without.
        const QByteArray name = QFile::encodeName(fileName);
        constexpr unsigned int runnable = 0x0010; // MFD_EXEC, newer than the system headers
        int copy = ::memfd_create(name.constData(), MFD_CLOEXEC | MFD_ALLOW_SEALING | runnable);
        if (copy < 0 && errno == EINVAL)
            copy = ::memfd_create(name.constData(), MFD_CLOEXEC | MFD_ALLOW_SEALING);
        if (copy < 0)
            return -1;
        off_t from = 0;
        bool whole = true;
        while (whole && from < status.st_size) {
            const ssize_t put = ::sendfile(copy, fd, &from, size_t(status.st_size - from));
            if (put < 0 && errno == EINTR)
                continue;
            whole = put > 0;
        }
        struct stat after;
        if (whole && (::fstat(fd, &after) != 0 || !sameBuild(after, status))) {
            *changed = true;
            whole = false;
        }
        if (!whole
            || ::fcntl(copy, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL)
                != 0) {
            ::close(copy);
            return -1;
        }
        return copy;
    }

    // A copy in this program's private folder; its path, or empty and why not (changed set
    // where the file changed while it was read).
    QString onDisk(
        int fd, const struct stat& status, const QString& fileName, bool* changed, QString* problem)
    {
        QByteArray bytes;
        struct stat after;
        if (!readWhole(fd, status.st_size, &bytes) || ::fstat(fd, &after) != 0
            || !sameBuild(after, status)) {
            *changed = true;
            return QString();
        }
        *problem = told("no private folder could be made to load it from");
        for (const QString& base : bases()) {
            QTemporaryDir* place = placeIn(base);
            if (place == nullptr)
                continue;
            const QString copy = writeIn(place->path(), fileName, bytes, problem);
            if (!copy.isEmpty()) {
                problem->clear();
                return copy;
            }
        }
        return QString();
    }

    QString writeIn(
        const QString& base, const QString& fileName, const QByteArray& bytes, QString* problem)
    {
        // A folder per copy keeps the file's own name, which the plug-in's checks expect.
        const QString place = base + QLatin1Char('/') + QString::number(++count);
        const QString copy = place + QLatin1Char('/') + fileName;
        bool written = ::mkdir(QFile::encodeName(place).constData(), 0700) == 0;
        int error = errno;
        if (written) {
            const int fd = ::open(QFile::encodeName(copy).constData(),
                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0500);
            written = fd >= 0;
            error = errno;
            qint64 done = 0;
            while (written && done < bytes.size()) {
                const ssize_t put
                    = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
                if (put < 0 && errno == EINTR)
                    continue;
                error = put == 0 ? ENOSPC : errno;
                written = put > 0;
                done += put > 0 ? put : 0;
            }
            if (fd >= 0 && ::close(fd) != 0) {
                error = errno;
                written = false;
            }
        }
        if (written)
            return copy;
        *problem = told("it could not be copied to load it (%1)")
                       .arg(QString::fromLocal8Bit(std::strerror(error)));
        QDir(place).removeRecursively();
        return QString();
    }

public:
    static QStringList bases()
    {
        QStringList places { QDir::tempPath() };
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (!runtime.isEmpty())
            places << runtime;
        places << QDir::homePath();
        return places;
    }

private:
    // This program's folder in base, owner-only, made once, on a file system that lets
    // libraries run; null where there is none.
    QTemporaryDir* placeIn(const QString& base)
    {
        if (QTemporaryDir* made = places.value(base))
            return made;
        struct statvfs system;
        if (::statvfs(QFile::encodeName(base).constData(), &system) != 0
            || (system.f_flag & ST_NOEXEC) != 0)
            return nullptr;
        auto candidate = std::make_unique<QTemporaryDir>(
            base + QLatin1Char('/') + copyFolderStem() + QStringLiteral("XXXXXX"));
        if (!candidate->isValid())
            return nullptr;
        places.insert(base, candidate.get());
        folders.push_back(std::move(candidate));
        return folders.back().get();
    }

    QMutex lock;
    std::vector<Held> builds;
    std::vector<std::unique_ptr<QTemporaryDir>> folders;
    QHash<QString, QTemporaryDir*> places; // by the folder they were made in
    int count = 0;
};

LoadedBuilds& loadedBuilds()
{
    static LoadedBuilds builds;
    return builds;
}
} // namespace

int PluginAccess::removeEndedCopies()
{
    int removed = 0;
    for (const QString& base : LoadedBuilds::bases()) {
        const QStringList names = QDir(base).entryList({ CopyFolderPrefix + QLatin1Char('*') },
            QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
        for (const QString& name : names) {
            const QString path = base + QLatin1Char('/') + name;
            // Only a real folder of this user's: never a link, never another user's.
            struct stat status;
            if (::lstat(QFile::encodeName(path).constData(), &status) != 0
                || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
                continue;
            if (copyFolderOwnerEnded(name) && QDir(path).removeRecursively())
                ++removed;
        }
    }
    return removed;
}

QString PluginAccess::interfaceName(const QString& kind)
{
    if (kind == QLatin1String("import"))
        return QStringLiteral("ImportInterface");
    if (kind == QLatin1String("export"))
        return QStringLiteral("ExportInterface");
    if (kind == QLatin1String("edit"))
        return QStringLiteral("EditInterface");
    if (kind == QLatin1String("addin"))
        return QStringLiteral("AddinInterface");
    if (kind == QLatin1String("download"))
        return QStringLiteral("DownloadInterface");
    return QString();
}

QString PluginAccess::pluginsFolder()
{
    const QFileInfo info(BundlePaths::pluginsFolder());
    return info.isDir() ? info.canonicalFilePath() : QString();
}

QString PluginAccess::kindFolder(const QString& kind)
{
    const QString root = pluginsFolder();
    if (root.isEmpty() || interfaceName(kind).isEmpty())
        return QString();
    const QFileInfo info(root + QLatin1Char('/') + kind);
    // The kind folder itself must not lead elsewhere.
    if (!info.isDir() || info.isSymLink())
        return QString();
    return info.canonicalFilePath();
}

bool PluginAccess::acceptableFile(const QString& kind, const QString& path)
{
    return fileProblem(kind, path).isEmpty();
}

bool PluginAccess::looksLikePlugin(const QString& path)
{
    const QFileInfo info(path);
    return info.fileName().startsWith(QLatin1String("lib")) && QLibrary::isLibrary(info.fileName());
}

QString PluginAccess::fileProblem(const QString& kind, const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink() && !info.exists())
        return told("it is a symbolic link to no file");
    if (!info.isFile())
        return told("it is no regular file");
    if (!looksLikePlugin(path))
        return told("its name is no plug-in's name (lib<name>.so)");
    const QString folder = kindFolder(kind);
    const QString file = info.canonicalFilePath();
    if (!directlyInside(file, folder))
        return told("it leads outside its folder");
    QString problem = ownershipProblem(folder, true);
    if (problem.isEmpty())
        problem = ownershipProblem(file, false);
    if (problem.isEmpty())
        problem = metadataProblem(kind, file, info.baseName());
    return problem;
}

QString PluginAccess::readerPath(const QString& setting, const QString& suffix, QString* problem)
{
    const auto refuse = [problem](const QString& why) {
        if (problem)
            *problem = why;
        return QString();
    };
    if (setting.isEmpty() || QDir::isAbsolutePath(setting) || setting.contains(QLatin1Char('\\')))
        return refuse(
            told("No import plugin inside the plugin folder is named by \"%1\".").arg(setting));
    const QStringList parts = setting.split(QLatin1Char('/'));
    if (parts.size() != 2 || parts.at(0) != QLatin1String("import") || parts.at(1).isEmpty()
        || parts.at(1) == QLatin1String("..") || parts.at(1) == QLatin1String("."))
        return refuse(
            told("No import plugin inside the plugin folder is named by \"%1\".").arg(setting));
    const QString folder = kindFolder(QStringLiteral("import"));
    if (folder.isEmpty())
        return refuse(told("There is no folder of import plugins."));
    const QString path = folder + QLatin1Char('/') + parts.at(1) + QLatin1Char('.') + suffix;
    const QString fault = fileProblem(QStringLiteral("import"), path);
    if (!fault.isEmpty())
        return refuse(refusal(path, fault));
    return path;
}

void* PluginAccess::kindInterface(QObject* root, const QString& kind)
{
    const QString name = interfaceName(kind);
    if (!root || name.isEmpty())
        return nullptr;
    return root->qt_metacast(name.toLatin1().constData());
}

QObject* PluginLoader::instance() const
{
    return root.data();
}

bool PluginLoader::isLoaded() const
{
    return library.isLoaded() && root;
}

bool PluginLoader::load(const QString& name)
{
    library.setFileName(name);
    // As QPluginLoader: the code stays mapped after the last holder unloads, so an object
    // or function pointer kept past unloading never points into unmapped memory.
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load()) {
        error = library.errorString();
        return false;
    }
    using Instance = QObject* (*)();
    const auto make = reinterpret_cast<Instance>(library.resolve("qt_plugin_instance"));
    root = make ? make() : nullptr;
    if (!root) {
        error = QCoreApplication::translate("PluginAccess", "it makes no plug-in object");
        library.unload();
        return false;
    }
    return true;
}

bool PluginLoader::unload()
{
    QObject* made = root.data();
    root.clear();
    // The root goes with the last holder, as QPluginLoader deletes it.
    if (!library.isLoaded() || !library.unload())
        return false;
    delete made;
    return true;
}

QString PluginLoader::errorString() const
{
    return error;
}

QString PluginLoader::fileName() const
{
    return library.fileName();
}

PluginInterface* PluginAccess::open(PluginLoader& loader, const QString& kind, const QString& path,
    int* answer, QString* name, QString* description, QString* problem)
{
    const auto refuse = [&](const QString& why) -> PluginInterface* {
        if (problem)
            *problem = why;
        return nullptr;
    };
    // The descriptor is opened before the checks by path and must still name what they read
    // after them: what is loaded is what was checked.
    const QString file = QFileInfo(path).canonicalFilePath();
    const int fd = file.isEmpty() ? -1
                                  : ::open(QFile::encodeName(file).constData(),
                                      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat opened;
    const bool stated = fd >= 0 && ::fstat(fd, &opened) == 0;
    QString fault = fileProblem(kind, path);
    if (fault.isEmpty() && !stated)
        fault = told("it cannot be read");
    if (fault.isEmpty())
        fault = descriptorProblem(opened);
    // A file system mounted to run no programs runs no plug-in either, though a copy of it
    // elsewhere would run.
    struct statvfs system;
    if (fault.isEmpty() && ::fstatvfs(fd, &system) == 0 && (system.f_flag & ST_NOEXEC) != 0)
        fault = told("its file system lets no programs run from it (noexec)");
    if (fault.isEmpty()) {
        struct stat checked;
        struct stat named;
        if (::fstat(fd, &checked) != 0 || ::stat(QFile::encodeName(file).constData(), &named) != 0
            || !sameBuild(opened, checked) || !sameBuild(opened, named))
            fault = told("it changed while it was checked");
    }
    if (!fault.isEmpty()) {
        if (fd >= 0)
            ::close(fd);
        return refuse(fault);
    }
    const QString loadName = loadedBuilds().nameFor(fd, opened, QFileInfo(file).fileName(), &fault);
    if (loadName.isEmpty())
        return refuse(fault);
    loader.load(loadName);
    QObject* root = loader.instance();
    if (!root)
        return refuse(told("it cannot be loaded: %1").arg(loader.errorString()));
    PluginInterface* plugin = qobject_cast<PluginInterface*>(root);
    // Nothing is called through another kind's interface.
    if (!plugin || !kindInterface(root, kind)) {
        loader.unload();
        return refuse(told("it does not answer as a %1 plug-in").arg(kind));
    }
    QString reported;
    QString function;
    const int value = plugin->pluginInformation(reported, function, PluginVersion);
    const QString baseName = QFileInfo(path).baseName();
    if (value < 0) {
        loader.unload();
        return refuse(told("it refuses this version of the program"));
    }
    if (reported.isEmpty() || QLatin1String("lib") + reported.toLower() != baseName) {
        loader.unload();
        return refuse(told("it reports another name (%1)").arg(reported));
    }
    if (answer)
        *answer = value;
    if (name)
        *name = reported;
    if (description)
        *description = function;
    return plugin;
}

int PluginAccess::scan(const QString& kind, const Visitor& visit, QStringList* passedOver)
{
    const QString folder = kindFolder(kind);
    if (folder.isEmpty())
        return -1;
    // In the order of their names, so that what a scan finds does not hang on the order in
    // which the file system lists them. Links to no file and folders under a plug-in's name
    // are listed too, to be named; nothing but a regular file is ever opened.
    const QFileInfoList files = QDir(folder).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    int count = 0;
    for (const QFileInfo& file : files) {
        // Other files (notes, pictures) are no plug-ins and are not named.
        if (!looksLikePlugin(file.absoluteFilePath()))
            continue;
        PluginLoader loader;
        int answer = 0;
        QString name;
        QString description;
        QString problem;
        PluginInterface* plugin
            = open(loader, kind, file.absoluteFilePath(), &answer, &name, &description, &problem);
        if (!plugin) {
            if (passedOver)
                *passedOver << passedOverLine(file.fileName(), problem);
            continue;
        }
        visit(file.absoluteFilePath(), plugin, answer, name, description);
        ++count;
        loader.unload();
    }
    return count;
}

QString PluginAccess::passedOverLine(const QString& fileName, const QString& problem)
{
    return told("%1: %2").arg(fileName, problem);
}

QString PluginAccess::refusal(const QString& path, const QString& problem)
{
    return told("The plugin %1 cannot be used: %2.").arg(QFileInfo(path).fileName(), problem);
}
