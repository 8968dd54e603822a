#ifndef LINKFOLDERS_H
#define LINKFOLDERS_H

#include <QString>
#include <QStringList>

// Where a data file keeps the files linked to its records, and the checks every use of a
// path named by record text goes through. The set is named by the data file's name less
// its final extension: "my.refs.ref" keeps its links in "my.refs/link/my.refs00123".
namespace LinkFolders
{

// "my.refs" for ".../my.refs.ref".
QString setName(const QString& dataFile);
// The data file's absolute folder, "/", the set name.
QString associatedFolder(const QString& dataFile);
// The associated folder, "/link".
QString linkFolder(const QString& dataFile);
// The set name followed by the physical number in five digits ("papers00123").
QString recordFolderName(const QString& setName, int physicalNumber);
// The link folder, "/", the record folder name.
QString recordFolder(const QString& dataFile, int physicalNumber);

// True for text beginning with "http://" or "https://" (case-sensitive).
bool isWebAddress(const QString& text);

// The folders of the outside link path ("a:b"), empty parts dropped, "\" as "/".
QStringList linkPathFolders(const QString& linkPath);

// True when path is relative and none of its components is "..".
bool isPlainRelative(const QString& path);

// The canonical path of folder/relative when it exists and, with every symbolic link
// resolved, still lies inside folder; empty otherwise (also for a path with "..").
QString confinedPath(const QString& folder, const QString& relative);

// True when the existing path, with every symbolic link resolved, lies inside folder (or
// is the folder itself when allowSelf).
bool isInside(const QString& path, const QString& folder, bool allowSelf = false);

// The first entry below top, on the way down to path, that is a symbolic link: the path
// to write, move, delete or show is refused when there is one. path itself counts only
// withLast (a link may be removed as a link). Entries not there yet end the walk; a path
// that does not lie below top by its text is returned whole, as it cannot be vouched for.
// Empty when the way is clear.
QString symbolicLinkBelow(const QString& top, const QString& path, bool withLast = true);

// True when the two paths name one entry on the disk: the same device and inode, so that
// a folder reached by a bind mount or a second mount, or a file by a hard link, is known
// as itself. A symbolic link counts as itself, not as what it leads to. False when either
// is not there.
bool sameEntry(const QString& one, const QString& other);

// True when the entry at path lies in folder (or is folder) by any name: the folders that
// hold it, from its own real folder up, are compared with folder by device and inode, so a
// bind mount or a second mount of folder counts as folder. below (when given) gets its path
// below folder ("sub/paper.pdf"; empty for folder itself).
bool pathWithin(const QString& path, const QString& folder, QString* below = nullptr);

// True when path lies below top (or is top) by its text, both made absolute and clean.
bool isBelow(const QString& top, const QString& path);

// The data file whose set the file at path belongs to by its name: "<set>.ref", ".ovf",
// ".idx" or ".prt" (any case), or a file kept beside an existing set under such a name
// (".<set>.ref.journal"); empty for any other name.
QString setFileOwner(const QString& path);

// Why the entry at path may not be taken away (moved or deleted) on behalf of record
// physicalNumber of dataFile: it is a file of a data-file set (setFileOwner), it lies in
// another record's folder of this set, in the folder of another data file, in a folder
// "deleted" beside data files, in the backup folder or in the settings folder. Empty when
// it may: it lies in this set's own folder (and not in
// another record's), or outside all of those. The entry is judged by the real folder that
// holds it, so a symbolic link counts where it stands, not where it leads.
QString takeRefusal(const QString& path, const QString& dataFile, int physicalNumber,
    const QString& settingsFolder, const QString& backupFolder);

// The message for a path refused because of the symbolic link on its way.
QString symbolicLinkRefusal(const QString& path, const QString& link);

// True for a regular file the desktop may open: no executable bit, no ".desktop" entry.
// A symbolic link counts as what it leads to.
bool isOpenableFile(const QString& path);

} // namespace LinkFolders

#endif
