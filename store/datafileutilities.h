#ifndef DATAFILEUTILITIES_H
#define DATAFILEUTILITIES_H

#include <QString>
#include <QStringList>

// Copying and deleting whole data-file sets: the records, overflow and index files with
// the other files of the same base name, the set's own folder (links, last selection) and
// the partial files saved beside it. Paths use "/". The copying and deleting functions
// return the empty string on success and otherwise the path that stopped them.
//
// A set is named by its file name less the final extension: "my.refs.ref" is the set
// "my.refs", and "my.ref" beside it is another set. Symbolic links are copied and removed
// as links; nothing is ever read, copied or erased through one.

// Partial files (".prt", lower case) directly in folder that hold at least one entry.
QStringList findPartialFiles(const QString& folder);

// Deletes folder with everything in it; the number of entries that could not be removed.
int eraseDir(const QString& folder);

// Copies the folder tree source into target (created one level deep when missing).
QString backupDir(const QString& source, const QString& target);

// Copies the set of dataFile into backupFolder; every copy is verified.
QString backup(const QString& dataFile, const QString& backupFolder);

// Copies the set into the folder "deleted" beside it and, only when every copy is made,
// deletes the set. The caller creates "deleted" when it is missing.
QString deleteAll(const QString& dataFile);

#endif
