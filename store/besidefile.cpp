/*
 * Gathers what can be told about a file or folder that stands in the way: who owns it, why it is
 * refused and whether the user could remove it. untrusted and folderClosed fill a BesideFile,
 * while sharedFolderRefusal makes a whole message with advice that fits the user's relation to the
 * folder. Permissions are tested for the effective user and group, and owners are shown by name or
 * else by number.
 */
#include "besidefile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

QString BesideFile::userName(uid_t user)
{
    struct passwd entry = {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    // A missing entry is no error: the call returns 0 and leaves found null, so both are tested.
    // The name lies in buffer and is copied out before that goes. Without a name, user 1000
    // becomes "#1000".
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found
        && found->pw_name && *found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QStringLiteral("#%1").arg(qulonglong(user));
}

QString BesideFile::groupName(gid_t group)
{
    struct group entry = {};
    struct group* found = nullptr;
    // The buffer must also hold the group's member list; if it is too small the call fails and the
    // number is shown instead of the name.
    std::vector<char> buffer(65536);
    if (::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) == 0 && found
        && found->gr_name && *found->gr_name)
        return QString::fromLocal8Bit(found->gr_name);
    return QStringLiteral("#%1").arg(qulonglong(group));
}

bool BesideFile::inGroup(gid_t group)
{
    // Tested by itself, because POSIX leaves open whether getgroups lists the effective group.
    if (::getegid() == group)
        return true;
    // A size of 0 only asks for the count. If the second call fails it gives -1, the loop does not
    // run and the answer is false.
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int got = ::getgroups(count, groups.data());
    for (int i = 0; i < got; ++i) {
        if (groups[size_t(i)] == group)
            return true;
    }
    return false;
}

BesideFile BesideFile::untrusted(const QString& path, const QString& why)
{
    BesideFile b;
    b.kind = Untrusted;
    b.path = path;
    b.why = why;
    b.folder = QFileInfo(path).absolutePath();
    const QByteArray name = QFile::encodeName(path);
    const QByteArray folderName = QFile::encodeName(b.folder);
    struct stat file = {};
    struct stat folder = {};
    // lstat looks at a symbolic link itself, as unlink would, while the folder is looked up
    // through links because its target is what counts. If either call fails, the owner it would
    // give is not set and removable becomes false.
    const bool known = ::lstat(name.constData(), &file) == 0;
    const bool folderKnown = ::stat(folderName.constData(), &folder) == 0;
    if (known)
        b.owner = userName(file.st_uid);
    if (folderKnown)
        b.folderOwner = userName(folder.st_uid);
    // As the kernel lets a user unlink: the folder writable and searchable, and with its
    // sticky bit, the file or the folder his (or he root). A folder in the file's place
    // goes only when empty, which is not told here: it is not called removable.
    const uid_t me = ::geteuid();
    // In a folder of mode 1777 owned by root, user 1000 may remove his own file but not one of
    // user 1001, although he can write the folder. AT_EACCESS makes the access test use the
    // effective user, the same one as me.
    b.removable = known && folderKnown && !S_ISDIR(file.st_mode)
        && ::faccessat(AT_FDCWD, folderName.constData(), W_OK | X_OK, AT_EACCESS) == 0
        && (!(folder.st_mode & S_ISVTX) || me == 0 || me == file.st_uid || me == folder.st_uid);
    return b;
}

BesideFile BesideFile::folderClosed(const QString& folder, int error)
{
    BesideFile b;
    b.kind = FolderClosed;
    b.path = folder;
    b.folder = folder;
    // The caller passes the errno value it got, since later calls may have changed errno by now.
    b.error = error;
    b.why = QString::fromLocal8Bit(std::strerror(error));
    struct stat st = {};
    if (::stat(QFile::encodeName(folder).constData(), &st) == 0)
        b.folderOwner = userName(st.st_uid);
    return b;
}

QString BesideFile::sharedFolderRefusal(const QString& folder)
{
    const QByteArray name = QFile::encodeName(folder);
    // Making a file needs both write and search permission on the folder; an empty result means
    // that both are there.
    if (::faccessat(AT_FDCWD, name.constData(), W_OK | X_OK, AT_EACCESS) == 0)
        return QString();
    // Saved at once, because the calls below may overwrite errno.
    const int error = errno;
    struct stat st = {};
    const QString why = QString::fromLocal8Bit(std::strerror(error));
    // Without the folder's data there is no owner to name, so the message is just the path and the
    // reason.
    if (::stat(name.constData(), &st) != 0)
        return folder + QStringLiteral(": ") + why;
    const QString owner = userName(st.st_uid);
    QString text = QCoreApplication::translate("BesideFile",
        "The folder %1 belongs to %2 (group %3, permissions %4), and you may not make files "
        "in it: %5.\n");
    // These are filled in before the advice is added, while %1 and %2 wait because the advice uses
    // them too. The mask keeps the permission and special bits, so a folder of mode 02750 shows as
    // "2750".
    text.replace(QStringLiteral("%3"), groupName(st.st_gid))
        .replace(QStringLiteral("%4"), QString::number(st.st_mode & 07777, 8))
        .replace(QStringLiteral("%5"), why);
    // The owner is tested first, as the kernel does: it applies the owner's bits to him even where
    // the group's would allow more, so only u+rwx helps him.
    if (st.st_uid == ::geteuid())
        text += QCoreApplication::translate(
            "BesideFile", "Let yourself write it again (chmod u+rwx %1).");
    else if (inGroup(st.st_gid))
        text += QCoreApplication::translate("BesideFile",
            "Ask %2 to let the group write it (chmod g+rwx %1), or to remove it, so that it "
            "is made again for the whole group.");
    else
        text += QCoreApplication::translate("BesideFile",
            "Ask %2 to let you write it, or to remove it, so that it is made again for "
            "everyone who writes data files there.");
    // The folder's path goes in last, so that a "%2" in it stays as it is.
    return text.replace(QStringLiteral("%2"), owner).replace(QStringLiteral("%1"), folder);
}
