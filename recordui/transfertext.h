#ifndef TRANSFERTEXT_H
#define TRANSFERTEXT_H

#include "dataitems.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>

// What the first line of a transfer text says: the sender's current record, the base name
// of the sending data file and the physical numbers of the records that follow.
struct TransferHeader {
    int current = 0;
    QString baseName;
    QVector<int> records;
};

// The plain text that carries records between windows and processes (clipboard, drag and
// drop): a first line "TransferFile N current baseName p1 ... pN", then per record its
// thirteen stored items, one a line, and an empty line. Lines end with a single line feed.
//
// An item line never holds a line break ("<br>" stands for one) and is never empty (an
// empty item is a single blank). Readers turn backslash + "t" into a tab and backslash +
// "n" into "<br>"; so that a backslash typed in an item survives, the writer doubles every
// backslash that stands before "t", "n" or another backslash, and the reader turns such a
// doubled backslash back into one. Items without these sequences are written unchanged.
//
// The base name is written unchanged, blanks included; the reader takes the count from
// field 2 and the physical numbers from the end of the line, so blanks in the base name
// never shift them.
class QMimeData;

class TransferText
{
public:
    // The identity of the sending set travels beside the text, in a format of its own: the
    // text stays as every reader knows it, and the base name alone does not tell two sets
    // of one name apart. It is "<id in hex> <changes> <stamp>" (DataModel::setIdentity):
    // copies of a set share the id, but one that went on apart has other changes.
    static QString setIdFormat();
    static void attachSetIdentity(QMimeData* data, const QByteArray& identity);
    // The identity data carries, empty when it names none or is not in that form.
    static QByteArray setIdentityOf(const QMimeData* data);
    // The set id an identity names.
    static QByteArray idOfIdentity(const QByteArray& identity);

    enum ReadResult {
        ReadOk = 0,
        NotTransferText = -1, // no "TransferFile" at the start
        BadFirstLine = -2, // count or numbers missing or not numbers
        MissingRecords = -3, // fewer complete record blocks than the count says
        BadRecord = -4 // a block that is not thirteen item lines and an empty line
    };
    // The most records one transfer text may announce: a data file's capacity.
    enum { MaxRecords = 30000 };

    // The first line with its line feed.
    static QString firstLine(int current, const QString& baseName, const QVector<int>& records);
    // The thirteen item lines of a record and the empty line that ends its block.
    static QString recordBlock(const tagDataItems& record);
    // One item as written: line breaks as "<br>", escaped backslashes, " " when empty.
    static QString writeItem(const QString& item);
    // One item line as read: a single blank is an empty item; then convertEscapes.
    static QString readItem(const QString& line);
    // Backslash + "t" becomes a tab, backslash + "n" becomes "<br>", a doubled backslash
    // a single one; every other backslash stays. One pass from the start.
    static QString convertEscapes(const QString& text);

    // True when text begins with the signature (in any letter case), as drops test it.
    static bool isTransferText(const QString& text);
    // Reads a whole transfer text. Each record gets items 0 to 12, its physical number
    // from the first line and the stored-item mask; ReadOk or a negative ReadResult, with
    // header and records left empty on failure.
    static int read(const QString& text, TransferHeader* header, QList<tagDataItems>* records);
    // Reads the first line alone.
    static int readFirstLine(const QString& line, TransferHeader* header);
};

#endif
