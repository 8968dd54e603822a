#ifndef PARTIALFILE_H
#define PARTIALFILE_H

#include <QByteArray>
#include <QString>
#include <QVector>

// The bytes of a partial file: a saved, ordered list of a data file's records. A
// 608-byte header (the signature "RefDataFile", the data file's base name in 256 units,
// a comment in 36 units, all UTF-16LE and NUL-terminated) and then one little-endian
// 16-bit physical record number per record. QtCore only, so that it is fuzzed alone.
//
// The set a file belongs to: its base name says which name, not which set, and a set made
// again under the same name would take the numbers for its own records. So the writer
// puts the set's identity into the last 12 units of the base-name field, behind the
// name's NUL, where other readers see only the zeros of the field: a tag of "VSET", the
// 16 id bytes and a CRC-16 over both. A name too long to leave that room gets no tag.
namespace PartialFile
{
constexpr int HeaderSize = 608;
constexpr int SignatureUnits = 12;
constexpr int BaseNameOffset = 24;
constexpr int BaseNameUnits = 256;
constexpr int CommentOffset = 536;
constexpr int CommentUnits = 36;
// No list of a data file is longer than the data file; a longer file is damaged (or
// hostile) and is not read.
constexpr int MaxPositions = 30000;
constexpr int TagUnits = 12;
constexpr int TagOffset = BaseNameOffset + (BaseNameUnits - TagUnits) * 2;
constexpr int IdBytes = 16;

struct Contents {
    bool readable = false; // opened, read, and not longer than any list can be
    bool header = false; // the whole header is there
    bool signature = false; // "RefDataFile" up to the first NUL of the signature field
    QString baseName;
    QString comment; // within the file and the field, whatever the file's size
    QVector<short> positions; // every stored number, in file order
    QByteArray setId; // the identity of the set the file was written for; empty: none named
    // A tag is there but does not hold together (a byte of it changed): the file names a
    // set, but which one cannot be read, so its numbers are not to be taken for any set's.
    bool tagDamaged = false;
    bool oddByte = false; // a byte left over behind the last position: not as written
    QByteArray bytes; // the file as read (by read() only), to tell a later change by
                      // another window
};

// The file's bytes for these values; texts are cut to 255 and 35 units. setId (IdBytes
// long) is tagged into the base-name field when the name leaves room.
QByteArray encode(const QString& baseName, const QString& comment, const QVector<short>& positions,
    const QByteArray& setId = QByteArray());

// What bytes hold. Reads nothing outside them.
Contents decode(const QByteArray& bytes);

// Reads the file at path (see Contents::readable).
Contents read(const QString& path);

// The number of positions stored when path is a partial file of the data file whose
// base name is baseName (compared ignoring case), else -1. comment receives the file's
// comment on success.
int probe(const QString& path, const QString& baseName, QString* comment);

// Writes the file whole or not at all: an existing file keeps its old bytes when the
// write fails. With mustExist a missing file is not created. 0 on success, -1 on any
// failure (an empty list included); error, when given, receives the reason.
int write(const QString& path, const QByteArray& bytes, bool mustExist, QString* error = nullptr);
} // namespace PartialFile

#endif
