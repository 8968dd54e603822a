#ifndef INDEXENTRIES_H
#define INDEXENTRIES_H

#include "dataitems.h"
#include "refheader.h"

#include <QChar>
#include <QString>
#include <QStringList>

// The key last found or set by the index look-ups, shared by every store of the process.
extern QChar foundKeyword[IndexKeyLength];

// A key as the index holds it: at most length units, never ending inside a surrogate pair.
QString cutIndexKey(const QString& key, int length = IndexKeyLength - 1);
// The form in which the index compares keys: each character upper-cased on its own.
QString foldIndexKey(const QString& key);
// Copies key, cut to fit, and a NUL into a key buffer of IndexKeyLength units.
void setKeyBuffer(QChar* buffer, const QString& key);
QString keyBufferText(const QChar* buffer);

// The author keys of a record: its authors before the editor separator, quotes kept,
// commas and periods removed, each cut to the key length.
QStringList authorIndexKeys(const tagDataItems& items);
// Its keyword keys: the keywords, quotes dropped, each cut to the key length.
QStringList keywordIndexKeys(const tagDataItems& items);
// The keys a record of items has in an index whose header is h, each once, in the form in
// which the index compares them; with heldToo also those an earlier build filed it under.
QStringList foldedIndexKeys(const RefHeader& h, const tagDataItems& items, bool heldToo = false);

#endif
