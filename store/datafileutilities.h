#ifndef DATAFILEUTILITIES_H
#define DATAFILEUTILITIES_H

#include "filestamp.h"

#include <QHash>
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
// base name (notes, PDFs) are not part of the set. A backup holds copies: a symbolic link
// in the set (its own folder, a set file, anything below) is read through and copied as
// what it leads to, and a link that leads nowhere, to no file or folder, or back into what
// is copied stops the backup before anything is replaced, naming the link. Deleting keeps
// links as links: its copy and its removal never go through one. Nothing is ever written
// or erased through a link. Named pipes, devices and sockets are skipped and never opened.

// Asked with the path of an existing file in a backup folder that a copy would replace
// although it is no earlier copy of the same set (what is empty), or a copy of the set
// that was changed after it was made (what says so, and which is newer); true lets the
// copy replace it. Without one such files are left alone and their path is returned.
using ReplaceQuestion = std::function<bool(const QString& path, const QString& what)>;

// Partial files (".prt", lower case) directly in folder that hold at least one entry.
QStringList findPartialFiles(const QString& folder);

// Deletes folder with everything in it; the number of entries that could not be removed.
// left (when given) gets "<path>: <the system's reason>" for each entry not removed for
// its own reason (a folder that only kept what could not be removed is not named again).
// With seen, a file or link goes only while it is as seen names it (FileStamp, taken
// before the question or the copies): one that changed or appeared since stays and is named.
using TreeStamps = QHash<QString, FileStamp>;
int eraseDir(const QString& folder, QStringList* left = nullptr, const TreeStamps* seen = nullptr);
// What every file and link at or below path is now (not through links), for eraseDir.
TreeStamps stampTree(const QString& path);

// backupDir, copyWhole, backup and deleteAll return the path that stopped them and set
// reason (when given) to the system's reason ("No space left on device"); reason stays
// empty when the path is one that may not be replaced (a folder where a file must go, a
// file the caller did not let go).

// Copies the folder tree source into target (created one level deep when missing), as
// backup copies a set but with links copied as links.
// With modesOf, what they make takes the group and modes of that set's records file.
QString backupDir(const QString& source, const QString& target, QString* reason = nullptr,
    const QString& modesOf = QString());

// Replaces target by a copy of the file or link source, made whole, synced and read back
// under a temporary name first; a failure leaves the old target as it was.
QString copyWhole(const QString& source, const QString& target, QString* reason = nullptr,
    const QString& modesOf = QString());

// Copies the set of dataFile into backupFolder. Every copy is made under a temporary name,
// synced and read back (size and bytes); only when all of them are whole do they replace
// the earlier copies, the set files last. A failure leaves every file of an earlier backup
// as it was (a failure while they replace it puts the earlier copies back). A copy of a set
// that a writer has open says so in its state: no writer's session (its journal stays with
// the set) and its index to be made again. A switch of this set left in backupFolder that
// cannot be carried out (see finishBackupSwitch) stops the backup with the intent's path.
// progress (when given) is told now and then while the copies are made: the bytes copied
// so far, and about how many the set holds (what links to folders hold is not counted).
using CopyProgress = std::function<void(qint64 copied, qint64 total)>;
QString backup(const QString& dataFile, const QString& backupFolder,
    const ReplaceQuestion& mayReplace = ReplaceQuestion(), QString* reason = nullptr,
    const CopyProgress& progress = CopyProgress());
// Files under the set's name in backupFolder that are no earlier copy of this set (another
// identity, or none to tell), and a copy of this set that was changed after it was made
// (its change count or stamp moved on from what it was made as), are replaced only when
// mayReplace agrees; a set there that is open for writing elsewhere never is. A copy keeps
// in its records file the identity it was made as. A folder that cannot be read stops the
// backup.

// A backup puts its copies of a set's three files in place as one switch: until every copy
// is synced the earlier copies stay untouched, and a hidden intent file in the backup folder
// names the switch while the copies replace them. A switch that a kill or power cut left
// half done is finished by the next backup of the set into that folder or by this function,
// which whatever opens the set calls first: the folder then holds the earlier copies whole
// or the new ones. Only an intent that a writer of the set made, that no one else may
// write and that names only the set's own files and identity is carried out. Anything else
// is left as it is, and so is a switch that cannot be finished here (a read-only disk):
// the answer is then "<intent path>: <reason>" for the opening to tell; empty otherwise.
QString finishBackupSwitch(const QString& dataFile);
// Where the switch of the set of dataFile lies when a backup made one beside it.
QString backupSwitchPath(const QString& dataFile);

// Copies the set into the folder "deleted" beside it as backup does and, only when every
// copy is in place, deletes the set. The caller creates "deleted" when it is missing. When
// "deleted" is a symbolic link nothing is copied or deleted and the link's path is
// returned; so is the records file's path when another window holds the set for writing,
// and no window can open it for writing while it is copied and deleted. A returned path
// inside "deleted" means that nothing was deleted. Every entry that is to go is checked
// first (its folder can be read, the folder lets it go, its sticky bit too; no hidden entry,
// pipe or device stays behind): when one cannot go, nothing is copied or removed, the
// reason names each such entry and nothingDeleted (when given) is set. A set of another
// identity (or of none that can be told) in "deleted" under the same name is replaced only
// when mayReplace agrees, and one open for writing never.
QString deleteAll(const QString& dataFile, const ReplaceQuestion& mayReplace = ReplaceQuestion(),
    QString* reason = nullptr, bool* nothingDeleted = nullptr);

// Test seam: how long a backup waits for another run's hold on its note of the copies
// before it gives up (20 s; 0 puts that back).
void setNoteLockWaitForTest(int milliseconds);

#endif
