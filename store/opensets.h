#ifndef OPENSETS_H
#define OPENSETS_H

#include <QString>

// The data-file sets this program has open, so that no output (an export, a list, a
// partial file, a manuscript result) replaces one of their files.
namespace OpenSets
{

// Registers the set of the records file refPath as open; a set may be registered more
// than once (two windows), and stays open until each registration is removed.
void add(const QString& refPath);
void remove(const QString& refPath);

// The records file of the data-file set that target is a file of (.ref, .ovf or .idx,
// compared after following links) when that set's records file exists; else empty.
QString setOf(const QString& target);

// The records file of the set that target is a file of (by path, links followed, or as
// the same device and inode, a hard link) when that set is open in this program, or held
// for writing by another window or program; else empty.
QString openSetOf(const QString& target);

// Why target may not be written, as a clause without a final stop naming the open set it
// belongs to; empty when target is not a file of an open set.
QString refusal(const QString& target);

} // namespace OpenSets

#endif
