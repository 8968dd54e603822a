#ifndef BESIDEFILE_H
#define BESIDEFILE_H

#include <QString>
#include <sys/types.h>

// A file beside a data-file set that keeps the set from being written (a journal that is not
// the set's writers', something in the journal's place, a backup's switch), or the folder
// that takes no new file: what a message needs to name it and a way out that works for the
// user who opened the set.
struct BesideFile {
    enum Kind {
        None,
        Untrusted, // path is a file the set's writers cannot vouch for (why says what)
        FolderClosed // path is the set's folder, which takes no new file (why: the system's)
    };
    Kind kind = None;
    QString path;
    QString why;
    int error = 0; // FolderClosed: the system's error number (EROFS, EACCES...)
    QString owner; // the file's owner by name, else by number
    QString folder;
    QString folderOwner;
    bool removable = false; // this user may remove the file
    bool isNone() const { return kind == None; }

    // The file at path, found not trusted for the reason why: its owner, its folder's owner,
    // and whether this user may remove it (the folder may be written and, with its sticky
    // bit, the file or the folder is his).
    static BesideFile untrusted(const QString& path, const QString& why);
    // The folder that takes no new file, with the system's error.
    static BesideFile folderClosed(const QString& folder, int error);
    // A user by name where the user database knows him, else by number.
    static QString userName(uid_t user);
    // A group by name where the group database knows it, else by number.
    static QString groupName(gid_t group);
    // Why this user may not make files in folder, a folder that holds many sets' files
    // ("deleted", a backup folder; one an earlier version made with its maker's umask):
    // whose it is and a way out that works for him. Empty where he may.
    static QString sharedFolderRefusal(const QString& folder);
    // Whether this process's user belongs to group (its own or a supplementary group).
    static bool inGroup(gid_t group);
};

#endif
