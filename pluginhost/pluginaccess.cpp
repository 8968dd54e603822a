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

// Libraries run from private copies of the bytes the checks read, one copy per build of a
// file (its path and content): the loader keeps a library mapped after it is unloaded, so
// code loaded from the plug-in folder itself would change under the program when the file
// is rewritten in place, and a file replaced by rename would never be loaded again under its
// name. A newer build is a new copy, used from its next use on.
class PrivateCopies
{
public:
    PrivateCopies()
    {
        // Before this program makes its own: the folders of programs that ended without
        // removing theirs (a kill, a signal at logout) go now, so that none outlives its
        // program by more than the next start.
        PluginAccess::removeEndedCopies();
    }

    // The copy of the file at path (already checked by path), or empty and why not.
    QString copyOf(const QString& kind, const QString& path, QString* problem)
    {
        const QMutexLocker hold(&lock);
        QByteArray bytes;
        *problem = readChecked(path, &bytes);
        if (!problem->isEmpty())
            return QString();
        const QString fileName = QFileInfo(path).fileName();
        // One copy per file and build: a library keeps its statics from use to use, as it
        // did when it was loaded from its own file, and another file is another library.
        // A build is found by its size and a quick hash of its bytes (a cryptographic one
        // costs more than the import of many records), and the copy found is compared byte
        // for byte before it is used: two builds never share a copy.
        const QByteArray build = QByteArray::number(bytes.size()) + ':'
            + QByteArray::number(quint64(qHashBits(bytes.constData(), size_t(bytes.size()))), 16);
        const QString key = path + QLatin1Char('\n') + QString::fromLatin1(build);
        QString copy = made.value(key);
        if (!copy.isEmpty() && !holdsBytes(copy, bytes)) {
            made.remove(key);
            copy.clear();
        }
        if (copy.isEmpty()) {
            copy = write(fileName, bytes, problem);
            if (copy.isEmpty()) {
                // No place takes a copy (a full disk, a file size limit): the file itself is
                // loaded, as before there were copies, unless another build of it was loaded
                // from it, whose code a rewritten file would change.
                const auto loaded = inPlace.constFind(path);
                if (loaded != inPlace.constEnd() && *loaded != build)
                    return QString();
                inPlace.insert(path, build);
                copy = path;
            } else {
                made.insert(key, copy);
            }
        }
        // What runs must pass the checks that read the file itself.
        *problem = metadataProblem(kind, copy, QFileInfo(path).baseName());
        return problem->isEmpty() ? copy : QString();
    }

private:
    // Reads the file through one descriptor and checks the owner and mode of what was read,
    // so that a file swapped in after the checks by path is not the one that runs.
    static QString readChecked(const QString& path, QByteArray* bytes)
    {
        const int fd = ::open(
            QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return told("it cannot be read");
        struct stat status;
        QString problem;
        if (::fstat(fd, &status) != 0)
            problem = told("it cannot be read");
        else if (!S_ISREG(status.st_mode))
            problem = told("it is no regular file");
        else if (status.st_size > LargestPlugin)
            problem = told("it is too large for a plug-in");
        else
            problem = ownershipProblem(status, false);
        if (problem.isEmpty()) {
            bytes->resize(qsizetype(status.st_size));
            qint64 done = 0;
            while (done < status.st_size) {
                const ssize_t got = ::read(fd, bytes->data() + done, size_t(status.st_size - done));
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    break;
                done += got;
            }
            // A file cut while it was read is no whole build.
            if (done != status.st_size)
                problem = told("it changed while it was read");
        }
        ::close(fd);
        return problem;
    }

    // Whether the copy at path holds exactly bytes.
    static bool holdsBytes(const QString& path, const QByteArray& bytes)
    {
        const int fd
            = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        // One byte more than expected shows a copy that grew.
        QByteArray held(bytes.size() + 1, Qt::Uninitialized);
        qint64 done = 0;
        while (done < held.size()) {
            const ssize_t got = ::read(fd, held.data() + done, size_t(held.size() - done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += got;
        }
        ::close(fd);
        return done == bytes.size()
            && std::memcmp(held.constData(), bytes.constData(), size_t(bytes.size())) == 0;
    }

    // Into the first place that takes it: a full or read-only temporary folder gives way
    // to the next, and the copies made before stay where they are.
    QString write(const QString& fileName, const QByteArray& bytes, QString* problem)
    {
        QString why = told("no private folder could be made to load it from");
        for (const QString& base : bases()) {
            QTemporaryDir* place = placeIn(base);
            if (place == nullptr)
                continue;
            const QString copy = writeIn(place->path(), fileName, bytes, &why);
            if (!copy.isEmpty())
                return copy;
        }
        *problem = why;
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
    std::vector<std::unique_ptr<QTemporaryDir>> folders;
    QHash<QString, QTemporaryDir*> places; // by the folder they were made in
    QHash<QString, QString> made;
    QHash<QString, QByteArray> inPlace; // files loaded themselves, with the build loaded
    int count = 0;
};

PrivateCopies& privateCopies()
{
    static PrivateCopies copies;
    return copies;
}
} // namespace

int PluginAccess::removeEndedCopies()
{
    int removed = 0;
    for (const QString& base : PrivateCopies::bases()) {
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

PluginInterface* PluginAccess::open(QPluginLoader& loader, const QString& kind, const QString& path,
    int* answer, QString* name, QString* description, QString* problem)
{
    const auto refuse = [&](const QString& why) -> PluginInterface* {
        if (problem)
            *problem = why;
        return nullptr;
    };
    const QString fileFault = fileProblem(kind, path);
    if (!fileFault.isEmpty())
        return refuse(fileFault);
    QString copyFault;
    const QString copy
        = privateCopies().copyOf(kind, QFileInfo(path).canonicalFilePath(), &copyFault);
    if (copy.isEmpty())
        return refuse(copyFault);
    loader.setFileName(copy);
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
        QPluginLoader loader;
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
