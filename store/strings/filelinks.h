#ifndef FILELINKS_H
#define FILELINKS_H

#include <QString>

// Second names and no-replace moves of files, also on file systems that have no hard
// links (FAT, many FUSE and network mounts), where link() answers EPERM and the
// no-replace rename is missing.
namespace FileLinks
{

// link(2), or the failure a test has set; 0, or -1 with errno set.
int hardLink(const QString& from, const QString& to);

// Moves the regular file from to the name to unless something is there: 1 when moved,
// 0 when to is taken, -1 on any other failure (from then stays). Where the file system
// has neither the no-replace rename nor hard links, to is created exclusively and the
// whole file then renamed over that empty file; a move cut off never leaves part of the
// file under the name to.
int moveNoReplace(const QString& from, const QString& to);

// Syncs the folder at path, so that a name made, renamed or removed in it stays so after a
// power cut; false when the folder cannot be opened or synced.
bool syncFolder(const QString& path);

// Test seam: with an error number set, hardLink fails with it and the no-replace rename
// is taken for missing, as on a file system without hard links; 0 restores both.
void setLinkFailure(int error);

} // namespace FileLinks

#endif
