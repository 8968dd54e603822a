#include "writeaccess.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

// Named, so that a unity build never mixes these helpers with another file's.
namespace WriteAccessAcl
{

// The binary form the kernel keeps in "system.posix_acl_access": a little-endian version 2,
// then entries of a 16-bit tag, 16-bit permission bits and a 32-bit user or group id.
enum Tag : quint16 {
    UserObj = 0x01,
    User = 0x02,
    GroupObj = 0x04,
    Group = 0x08,
    Mask = 0x10,
    Other = 0x20
};
const quint16 WriteBit = 2;
const quint32 AclVersion = 2;
const qint64 AclLimit = 1 << 16;

struct Entry {
    quint16 tag;
    quint16 perm;
    quint32 id;
};

struct Acl {
    bool extended = false; // named entries or a mask: the mode bits do not tell it all
    std::vector<Entry> entries;
    quint16 mask = 7;

    // The write right an entry gives: named entries and the owning group are limited by
    // the mask.
    bool writes(const Entry& e) const
    {
        const bool masked = e.tag == User || e.tag == Group || e.tag == GroupObj;
        return (e.perm & WriteBit) && (!masked || (mask & WriteBit));
    }
};

bool systemAcl(const QString& path, int fd, QByteArray* bytes)
{
    static const char name[] = "system.posix_acl_access";
    const QByteArray file = QFile::encodeName(path);
    bytes->clear();
    // The ACL may grow between asking its size and reading it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ssize_t size = fd >= 0 ? ::fgetxattr(fd, name, nullptr, 0)
                                     : ::lgetxattr(file.constData(), name, nullptr, 0);
        if (size < 0)
            return errno == ENODATA || errno == ENOTSUP || errno == EOPNOTSUPP;
        if (size > AclLimit)
            return false;
        QByteArray buffer(int(size), '\0');
        const ssize_t got = fd >= 0
            ? ::fgetxattr(fd, name, buffer.data(), size_t(size))
            : ::lgetxattr(file.constData(), name, buffer.data(), size_t(size));
        if (got < 0) {
            if (errno == ERANGE)
                continue;
            return false;
        }
        buffer.truncate(int(got));
        *bytes = buffer;
        return true;
    }
    return false;
}

WriteAccess::AclReader aclReader = systemAcl;

quint32 little(const char* at, int bytes)
{
    quint32 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | quint8(at[i]);
    return value;
}

// False for anything the kernel would not have written: a wrong version or length, an
// unknown tag, a base entry missing or repeated, named entries without a mask.
bool parse(const QByteArray& bytes, Acl* acl)
{
    *acl = Acl();
    if (bytes.isEmpty())
        return true;
    if (bytes.size() < 4 || (bytes.size() - 4) % 8 != 0
        || little(bytes.constData(), 4) != AclVersion)
        return false;
    int userObj = 0, groupObj = 0, other = 0, mask = 0, named = 0;
    for (int at = 4; at < bytes.size(); at += 8) {
        const Entry e { quint16(little(bytes.constData() + at, 2)),
            quint16(little(bytes.constData() + at + 2, 2)), little(bytes.constData() + at + 4, 4) };
        if (e.perm > 7)
            return false;
        switch (e.tag) {
        case UserObj:
            ++userObj;
            break;
        case GroupObj:
            ++groupObj;
            break;
        case Other:
            ++other;
            break;
        case Mask:
            ++mask;
            acl->mask = e.perm;
            break;
        case User:
        case Group:
            ++named;
            break;
        default:
            return false;
        }
        acl->entries.push_back(e);
    }
    if (userObj != 1 || groupObj != 1 || other != 1 || mask > 1 || (named > 0 && mask == 0))
        return false;
    acl->extended = named > 0 || mask > 0;
    return true;
}

// The ACL of a file, or false when it cannot be read or parsed.
bool aclOf(const QString& path, int fd, Acl* acl)
{
    QByteArray bytes;
    return aclReader(path, fd, &bytes) && parse(bytes, acl);
}

// The groups of this process: what the kernel grants it by, whatever the databases say.
std::vector<gid_t> ownGroups()
{
    std::vector<gid_t> groups { ::getegid() };
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        std::vector<gid_t> more(static_cast<size_t>(count));
        const int got = ::getgroups(count, more.data());
        if (got > 0)
            groups.insert(groups.end(), more.begin(), more.begin() + got);
    }
    return groups;
}

// The groups user belongs to by the user and group databases; none for a user they do
// not know.
std::vector<gid_t> knownGroupsOf(uid_t user)
{
    struct passwd entry = {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    if (::getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0) {
        groups.resize(size_t(count));
        if (::getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0)
            return { entry.pw_gid };
    }
    groups.resize(size_t(count));
    return groups;
}

// The groups user belongs to by the user and group databases, none for a user they do not
// know; for this process's own user, its own groups too.
WriteAccess::GroupsReader groupsReader = knownGroupsOf;

std::vector<gid_t> groupsOf(uid_t user)
{
    std::vector<gid_t> known = groupsReader(user);
    if (user == ::geteuid()) {
        const std::vector<gid_t> own = ownGroups();
        known.insert(known.end(), own.begin(), own.end());
    }
    return known;
}

// The write rights a file gives beyond its owner.
struct Grants {
    std::vector<uid_t> users;
    std::vector<gid_t> groups;
    bool everyone = false;
};

Grants grantsOf(const struct stat& st, const Acl& acl)
{
    Grants g;
    if (!acl.extended) {
        if (st.st_mode & S_IWGRP)
            g.groups.push_back(st.st_gid);
        g.everyone = st.st_mode & S_IWOTH;
        return g;
    }
    for (const Entry& e : acl.entries) {
        if (!acl.writes(e))
            continue;
        if (e.tag == User)
            g.users.push_back(e.id);
        else if (e.tag == GroupObj)
            g.groups.push_back(st.st_gid);
        else if (e.tag == Group)
            g.groups.push_back(e.id);
        else if (e.tag == Other)
            g.everyone = true;
    }
    return g;
}

// Whether every member of group may write the set: the group is given the right, and no
// named user entry holds it back from one of them.
bool setGivesGroup(gid_t group, const struct stat& set, const Acl& acl)
{
    if (!acl.extended)
        return group == set.st_gid && (set.st_mode & S_IWGRP);
    bool given = false;
    for (const Entry& e : acl.entries) {
        if (e.tag == User && !acl.writes(e))
            return false;
        if (((e.tag == GroupObj && group == set.st_gid) || (e.tag == Group && e.id == group))
            && acl.writes(e))
            given = true;
    }
    return given;
}

// Whether everyone may write the set: no class of users is held back.
bool setGivesEveryone(const struct stat& set, const Acl& acl)
{
    if (!acl.extended)
        return (set.st_mode & (S_IWGRP | S_IWOTH)) == (S_IWGRP | S_IWOTH);
    for (const Entry& e : acl.entries) {
        if (e.tag != UserObj && e.tag != Mask && !acl.writes(e))
            return false;
    }
    return true;
}

bool mayWrite(uid_t user, const struct stat& st, const QString& path, int fd)
{
    if (user == 0 || user == st.st_uid)
        return true;
    Acl acl;
    if (!aclOf(path, fd, &acl))
        return user == ::geteuid();
    const std::vector<gid_t> groups = groupsOf(user);
    const auto member
        = [&groups](gid_t g) { return std::find(groups.begin(), groups.end(), g) != groups.end(); };
    if (!acl.extended) {
        if (member(st.st_gid))
            return st.st_mode & S_IWGRP;
        return st.st_mode & S_IWOTH;
    }
    // The kernel's order: a named user entry decides; then any group entry of the user's
    // that gives the right; a user in some listed group that gives none is refused; others.
    for (const Entry& e : acl.entries) {
        if (e.tag == User && e.id == user)
            return acl.writes(e);
    }
    bool listed = false;
    for (const Entry& e : acl.entries) {
        const bool mine
            = (e.tag == GroupObj && member(st.st_gid)) || (e.tag == Group && member(e.id));
        if (!mine)
            continue;
        listed = true;
        if (e.perm & WriteBit)
            return acl.writes(e);
    }
    if (listed)
        return false;
    for (const Entry& e : acl.entries) {
        if (e.tag == Other)
            return acl.writes(e);
    }
    return false;
}

// The ACL as a change of the file's mode to mode leaves it: the owner's, the group class's
// (the mask, where there is one, else the owning group's) and the others' bits follow the
// mode, as chmod sets them.
void applyMode(mode_t mode, Acl* acl)
{
    const bool hasMask = std::any_of(
        acl->entries.cbegin(), acl->entries.cend(), [](const Entry& e) { return e.tag == Mask; });
    for (Entry& e : acl->entries) {
        if (e.tag == UserObj)
            e.perm = quint16((mode >> 6) & 7);
        else if (e.tag == Other)
            e.perm = quint16(mode & 7);
        else if (e.tag == Mask || (e.tag == GroupObj && !hasMask))
            e.perm = quint16((mode >> 3) & 7);
    }
    if (hasMask)
        acl->mask = quint16((mode >> 3) & 7);
}

bool onlyWriters(const struct stat& given, const struct stat& set, const QString& filePath,
    const QString& setPath, int fileFd, int setFd, int asMode = -1)
{
    struct stat file = given;
    if (asMode >= 0)
        file.st_mode = (given.st_mode & ~mode_t(07777)) | (mode_t(asMode) & 07777);
    if (!mayWrite(file.st_uid, set, setPath, setFd))
        return false;
    Acl fileAcl;
    // Without its ACL, the group bits still show the most any entry may give.
    if (!aclOf(filePath, fileFd, &fileAcl))
        return !(file.st_mode & (S_IWGRP | S_IWOTH));
    if (asMode >= 0)
        applyMode(file.st_mode, &fileAcl);
    const Grants grants = grantsOf(file, fileAcl);
    for (const uid_t user : grants.users) {
        if (!mayWrite(user, set, setPath, setFd))
            return false;
    }
    if (grants.groups.empty() && !grants.everyone)
        return true;
    Acl setAcl;
    if (!aclOf(setPath, setFd, &setAcl))
        return false;
    for (const gid_t group : grants.groups) {
        if (!setGivesGroup(group, set, setAcl))
            return false;
    }
    return !grants.everyone || setGivesEveryone(set, setAcl);
}

} // namespace WriteAccessAcl

namespace WriteAccess
{

void setAclReader(AclReader reader)
{
    WriteAccessAcl::aclReader = reader ? reader : WriteAccessAcl::systemAcl;
}

void setGroupsReader(GroupsReader reader)
{
    WriteAccessAcl::groupsReader = reader ? reader : WriteAccessAcl::knownGroupsOf;
}

bool userMayWrite(uid_t user, const struct stat& st, const QString& path, int fd)
{
    return WriteAccessAcl::mayWrite(user, st, path, fd);
}

bool onlyWritersMayWrite(const struct stat& file, const struct stat& set, const QString& filePath,
    const QString& setPath, int fileFd, int setFd)
{
    return WriteAccessAcl::onlyWriters(file, set, filePath, setPath, fileFd, setFd);
}

bool onlyWritersWouldWrite(mode_t mode, const struct stat& file, const struct stat& set,
    const QString& filePath, const QString& setPath, int fileFd, int setFd)
{
    return WriteAccessAcl::onlyWriters(file, set, filePath, setPath, fileFd, setFd, int(mode));
}

} // namespace WriteAccess
