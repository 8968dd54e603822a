#ifndef TAGGEDTEXTFORMAT_H
#define TAGGEDTEXTFORMAT_H

#include "dataitems.h"

#include <QString>

// How user-defined tagged text is read: which tag begins the lines of which item slot,
// what stands between a tag and its data, and the conversions on the way in. Slots 1 to
// 6 and 10 to 12 are stored items; 18 to 22 are the journal, volume, issue, first page
// and last page that make up the source.
struct tagTaggedTextFormat {
    QString formatTitle;
    QString tag[ItemCount];
    QString dataSeparator;
    int neglectSpace = 0;
    bool authorInOneLine = false; // true: all names of a record in one line
    bool removePunctuation = false;
    bool changeAuthorName = false;
    bool journalShorten = false;
    QString removeInUID;
    bool dataExtraction = false;
};

inline bool operator==(const tagTaggedTextFormat& a, const tagTaggedTextFormat& b)
{
    for (int i = 0; i < ItemCount; ++i) {
        if (a.tag[i] != b.tag[i])
            return false;
    }
    return a.formatTitle == b.formatTitle && a.dataSeparator == b.dataSeparator
        && a.neglectSpace == b.neglectSpace && a.authorInOneLine == b.authorInOneLine
        && a.removePunctuation == b.removePunctuation && a.changeAuthorName == b.changeAuthorName
        && a.journalShorten == b.journalShorten && a.removeInUID == b.removeInUID
        && a.dataExtraction == b.dataExtraction;
}

#endif
