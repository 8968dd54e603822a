#ifndef WRITEACCESS_H
#define WRITEACCESS_H

#include <QByteArray>
#include <QString>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

// Who may write a file, decided as the kernel decides it: root; the owner (who may give
// himself the right at any time, so he counts whatever his bits say); the POSIX access ACL's
// named users and groups, limited by its mask; the owning group's bits for its members
// (primary and supplementary groups); the others' bits. Where a file's ACL cannot be read or
// makes no sense, the answer is the careful one: only the process's own user and the
// file's owner may write it.
namespace WriteAccess
{

// Reads the access ACL of the file at path (of the open descriptor fd when it is not -1):
// true with its bytes, or with none when the file has no ACL; false when it cannot be read.
using AclReader = bool (*)(const QString& path, int fd, QByteArray* bytes);

// A test seam: where the ACL bytes come from; nullptr puts the system's reader back.
void setAclReader(AclReader reader);

// The groups a user belongs to by the user and group databases.
using GroupsReader = std::vector<gid_t> (*)(uid_t user);
// A test seam: where a user's groups come from (users a test makes up are in no database);
// nullptr puts the databases back.
void setGroupsReader(GroupsReader reader);

// Whether user may write the file st describes, found at path (through fd when given).
bool userMayWrite(uid_t user, const struct stat& st, const QString& path, int fd = -1);

// Whether no one who may not write the set may write file: the file's owner may write the
// set, and every write right the file gives a group, a named user or everyone the set
// gives them too. Careful where it cannot tell: false.
bool onlyWritersMayWrite(const struct stat& file, const struct stat& set, const QString& filePath,
    const QString& setPath, int fileFd = -1, int setFd = -1);

// The same for file as a change of its mode to mode would leave it (its ACL's mask and
// base entries follow the mode), asked before the change: so that a file is never given,
// even for a moment, a right its final mode withholds.
bool onlyWritersWouldWrite(mode_t mode, const struct stat& file, const struct stat& set,
    const QString& filePath, const QString& setPath, int fileFd = -1, int setFd = -1);

} // namespace WriteAccess

#endif
