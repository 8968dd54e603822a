#ifndef SETMODES_H
#define SETMODES_H

#include <QString>
#include <sys/stat.h>

// Every file and folder the program or a plug-in makes beside a data-file set (its journal,
// the note of a take-over, the mark, partial files, the associated, link and record
// folders, copies of them) takes the set's group and the set's modes, so that whoever may write the set may write and remove
// what its other writers made there: in a lab's group folder one member's journal or
// folder never locks another member out. Never more than the set gives: a right the set's
// ACL withholds is not given to its files either.
namespace SetModes
{
// The process's umask, read without changing it.
mode_t currentUmask();

// Called on a file at each change of its owner or modes (a test seam of the journal).
using Watch = void (*)(int fd);

// Gives the file or folder open at fd, just made by this process, the group and modes of
// the records file records describes (and, for root, its owner); one change to the final
// mode, so that no one has a moment of a right the end withholds. setPath or setFd name
// the records file for its ACL.
void take(int fd, const struct stat& records, const QString& setPath, int setFd = -1,
    Watch watch = nullptr);
// The same for the file just made at fd whose set's records file is refPath; nothing where
// refPath cannot be read. False where nothing was changed.
bool takeFrom(int fd, const QString& refPath);

// Whether ref is a set's records file: a regular file (never a link) whose header says so,
// or one that cannot be read, as its opening would take it.
bool isRecordsFile(const QString& ref);

// The records file of the set path lies beside: "<set>.ref" for "<set>.prt" and the like in
// its folder, else the set whose associated folder holds path (up to its record folders);
// empty where there is none.
QString setBeside(const QString& path);

// Makes the folder at path with every missing folder above it, each with the set's group
// and modes where it lies in the folder of refPath, never through a symbolic link there.
// False with errno set where a folder cannot be made.
bool makeFolder(const QString& path, const QString& refPath);

// A folder that holds the files of many sets ("deleted" beside them, a backup folder
// proposed there) belongs to the folder of those sets, not to one set nor to its maker:
// made one level deep, it takes the group and modes (setgid and sticky bits too) of the
// folder it is made in, never the maker's umask, so that every member who may make files
// in the group's folder may make them in it. Where the maker is no member of that group,
// the group gets nothing. Never through a symbolic link; a folder already there is left
// as it is (true). False with errno set where it cannot be made.
bool makeSharedFolder(const QString& path);

// A copy of a set's own folder (or a folder in it) made outside the set, in a backup folder
// or in "deleted", holds that one set's files: made one level deep, never through a link,
// with the group and modes of the set whose records file is refPath, as makeFolder gives
// them beside the set. Where refPath cannot be read, as a new folder of the maker's. False
// with errno set where it cannot be made.
bool makeCopyFolder(const QString& path, const QString& refPath);

// Opens the regular file at path beside the set of refPath for appending, made where
// missing and create says so (then with the set's group and modes; made tells so), never
// through a link: its descriptor, or -1 with errno.
int openToAppend(const QString& path, const QString& refPath, bool create, bool* made = nullptr);
} // namespace SetModes

#endif
