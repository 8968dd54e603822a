#ifndef TEXTTABLE_H
#define TEXTTABLE_H

#include <QString>

// One run of an entry's text: tag -1 for plain text, else a character tag number 0 to 10
// (the position in getTags) whose HTML markup is the text.
struct tagTextTable {
    int tag = -1;
    QString text;
};

#endif
