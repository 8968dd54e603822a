#ifndef PARTIALFILE_H
#define PARTIALFILE_H

#include <QByteArray>
#include <QString>
#include <QVector>

// The bytes of a partial file: a saved, ordered list of a data file's records. A
// 608-byte header (the signature "RefDataFile", the data file's base name in 256 units,
// a comment in 36 units, all UTF-16LE and NUL-terminated) and then one little-endian
// 16-bit physical record number per record. QtCore only, so that it is fuzzed alone.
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

struct Contents {
    bool readable = false; // opened, read, and not longer than any list can be
    bool header = false; // the whole header is there
    bool signature = false; // "RefDataFile" up to the first NUL of the signature field
    QString baseName;
    QString comment; // within the file and the field, whatever the file's size
    QVector<short> positions; // every stored number, in file order
};

// The file's bytes for these values; texts are cut to 255 and 35 units.
QByteArray encode(const QString& baseName, const QString& comment, const QVector<short>& positions);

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
