#ifndef DATAFILEUTILITIES_H
#define DATAFILEUTILITIES_H

#include <QString>
#include <QStringList>
#include <functional>

// Copying and deleting whole data-file sets: the records, overflow and index files
// (base.ref, base.ovf, base.idx), the set's own folder (links, last selection) and the
// partial files saved beside it whose header names the set. Paths use "/". The copying
// and deleting functions return the empty string on success and otherwise the path that
// stopped them.
//
// A set is named by its file name less the final extension: "my.refs.ref" is the set
// "my.refs", and "my.ref" beside it is another set. Other files that merely share the
// base name (notes, PDFs) are not part of the set. Symbolic links are copied and removed
// as links; nothing is ever read, copied or erased through one. Named pipes, devices and
// sockets are skipped and never opened.

// Asked with the path of an existing file in a backup folder that a copy would replace
// although it is no earlier copy of the same set; true lets the copy replace it. Without
// one such files are left alone and their path is returned.
using ReplaceQuestion = std::function<bool(const QString& path)>;

// Partial files (".prt", lower case) directly in folder that hold at least one entry.
QStringList findPartialFiles(const QString& folder);

// Deletes folder with everything in it; the number of entries that could not be removed.
int eraseDir(const QString& folder);

// Copies the folder tree source into target (created one level deep when missing).
QString backupDir(const QString& source, const QString& target);

// Copies the set of dataFile into backupFolder; every copy is verified, and a copy that
// fails leaves the file it would have replaced whole.
QString backup(const QString& dataFile, const QString& backupFolder,
    const ReplaceQuestion& mayReplace = ReplaceQuestion());

// Copies the set into the folder "deleted" beside it and, only when every copy is made,
// deletes the set. The caller creates "deleted" when it is missing. When "deleted" is a
// symbolic link nothing is copied or deleted and the link's path is returned; so is the
// records file's path when another window holds the set for writing, and no window can
// open it for writing while it is copied and deleted.
QString deleteAll(const QString& dataFile, const ReplaceQuestion& mayReplace = ReplaceQuestion());

#endif
