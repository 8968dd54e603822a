#ifndef TRANSFERFORMAT_H
#define TRANSFERFORMAT_H

#include <QString>
#include <QStringList>

// The layout of the standard transfer file: the fields of a record by field name, in
// their order, and what separates them (0 one field a line, 1 tab, 2 "|", 3 comma).
struct tagTransferFormat {
    QStringList itemSequence;
    int itemSeparator = 0;
    bool neglectFirstLine = false;
    bool exportFirstLine = false;
    bool exportDeleted = false;
};

inline bool operator==(const tagTransferFormat& a, const tagTransferFormat& b)
{
    return a.itemSequence == b.itemSequence && a.itemSeparator == b.itemSeparator
        && a.neglectFirstLine == b.neglectFirstLine && a.exportFirstLine == b.exportFirstLine
        && a.exportDeleted == b.exportDeleted;
}

#endif
