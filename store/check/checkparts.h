#ifndef CHECKPARTS_H
#define CHECKPARTS_H

// What the passes of the data-file check share: the words they read and repair, and how a
// record image is read and judged.
#include "datafilecheck.h"
#include "recordimage.h"

#include <QString>

namespace CheckParts
{
// The search for chains in doubt: a test's bound, or -1.
extern int trialLimit;

// Byte offsets of the words the check reads and repairs.
enum { RefHeadOffset = 2 * UnitFirstOverflow, OvfNextOffset = 2, OvfTextOffset = 4 };

// The group item is kept as its word, so any letters serve for decoding.
inline const QString groupLetters = QStringLiteral("JJJJJJJJJJ");

// The NUL-terminated text at unit from of an image, read no further than limit.
QString imageText(const tagRefData& image, int from, int limit, int* end = nullptr);
// Whatever items of a damaged image can still be read.
void salvageItems(const tagRefData& image, int validBytes, tagDataItems* items);
// The state of a record image of which valid bytes are read, its chain holding pieces
// overflow records; items receives what it reads as.
DataFileCheck::RecordState imageState(const tagRefData& image, int valid, int pieces,
    tagDataItems* items, int* neededPieces = nullptr);
} // namespace CheckParts

#endif
