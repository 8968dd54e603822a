#ifndef RECORDIMAGE_H
#define RECORDIMAGE_H

#include "dataitems.h"
#include "refheader.h"

#include <QString>
#include <QVector>
#include <QtGlobal>

class DataFile;

// A stored record is one image of 16-bit little-endian units: a fixed head of link
// words, offsets and short items, then the long items one after another. The first
// 4096 bytes are the record's ".ref" record; the rest is cut into 2044-byte pieces that
// form a chain of ".ovf" records.
enum {
    ImageUnits = 16384,
    ImageBytes = 2 * ImageUnits,
    RefImageUnits = RefRecordLength / 2,
    OvfPieceBytes = OvfRecordLength - 4,
    // Room in an access slot for the overflow records of one chain.
    SlotOverflowRecords = 16,
    // Pieces that fit the image behind its ".ref" part; a longer chain is damaged.
    MaxChainPieces = (ImageBytes - RefRecordLength) / OvfPieceBytes
};

// Units of the image head.
enum {
    UnitFreeLink = 0,
    UnitSortPrevious = 1,
    UnitSortNext = 2,
    UnitReserved = 3,
    UnitGroupWord = 4,
    UnitFirstOverflow = 6,
    UnitOffsets = 7, // units 7-14: offsets of items 2, 3, 4, 5, 6, 7, 10, 11
    UnitDate = 15, // item 0, 9 units
    UnitRemark = 27, // item 9, 12 units
    UnitUid = 40, // item 12, 16 units
    UnitAuthors = 56 // item 1, then the variable items
};

// Results of reading an image.
enum {
    ImageOk = 0,
    ImageReadFailed = -1, // a record of the records or overflow file cannot be read
    ImageDamaged = -2 // an offset, terminator or chain link read from disk is impossible
};

// The record image. Bytes are kept in disk order, so a ".ref" or ".ovf" record is a plain
// copy of a range of it.
struct tagRefData {
    char bytes[ImageBytes];

    quint16 unit(int i) const { return qFromLittleEndian<quint16>(bytes + 2 * i); }
    void setUnit(int i, quint16 value) { qToLittleEndian<quint16>(value, bytes + 2 * i); }
    void clear();
};

// An access slot: what the store remembers of the record last read through it.
struct tagAccessData {
    int physicalNumber = 0;
    quint16 head[4] = { 0, 0, 0, 0 }; // units 0-3 as read
    int overflowCount = 0;
    int overflow[SlotOverflowRecords] = {};
    tagDataItems* buffer = nullptr;

    void clear();
    QVector<int> chain() const;
    void setChain(const QVector<int>& records);
};

// Group word of a group item and back; letters are the ten type letters of the store.
quint16 groupWordFromItem(const QString& item, const QString& letters);
QString groupItemFromWord(quint16 word, const QString& letters);

// Encodes items 0-12 into a zeroed image. head gives units 0-3, date the text stored as
// item 0 (the buffer's own, or today's when the date is renewed). Each item is cut to its
// capacity less one unit. Returns the image length in bytes, its final zero unit included.
int encodeImage(const tagDataItems& items, const quint16 head[4], quint16 groupWord,
    const QString& date, tagRefData* image);

// The image of an empty new record dated date.
void clearImage(tagRefData* image, const QString& date);

// Decodes items 0-12 from an image of which validBytes were read from disk, checking
// every offset and terminator against that length. Items 0-7 and 9-12 are set, item 8
// from the group word with letters. ImageOk or ImageDamaged; on damage the buffer keeps
// what it held.
int decodeImage(
    const tagRefData& image, int validBytes, const QString& letters, tagDataItems* items);
// The same from the bytes of a record that has no overflow chain (validBytes of them).
// The whole image is checked, but only the items in wanted (a mask of 1 << item) are
// filled: the others are left empty.
int decodeBytes(const char* image, int validBytes, const QString& letters, tagDataItems* items,
    quint32 wanted = StoredItemMask);

// Number of overflow records an image of length bytes needs.
int overflowPiecesFor(int length);

// Fills the rest of an image whose first 4096 bytes are read, along the chain that starts
// at unit 6. chain receives the overflow records in order and validBytes the bytes read.
// Every link must lie within the overflow file, be live and appear once, and the chain
// must fit the image. ImageOk, ImageReadFailed or ImageDamaged.
int readOverflowChain(DataFile& ovf, tagRefData* image, QVector<int>* chain, int* validBytes);

// Writes image bytes 4096 up to length into an overflow chain, last piece first. Piece i
// goes over old[i] when that is a record of the file, else into a new record (freed ones
// first). Returns the first record of the chain (chain gets them all), -1 when the image
// needs no overflow, or 0 when a record cannot be written.
int writeOverflowChain(DataFile& ovf, const tagRefData& image, int length, const QVector<int>& old,
    QVector<int>* chain);

// Frees the records of old beyond the first keep ones; -1 when one cannot be freed.
int freeOverflowRecords(DataFile& ovf, const QVector<int>& old, int keep);

// The entries of list joined with separator.
QString connectStrings(const QStringList& list, const QString& separator);

#endif
