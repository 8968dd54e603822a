/*
 * Where the compiler finds no header of its own for them, an index class and an item function are
 * defined here; opening and closing act on the data file, while key calls do nothing and answer 0.
 */
#ifndef DATABASESTUBS_H
#define DATABASESTUBS_H
// Temporary stand-ins until the index file and derived items land.
#if __has_include("indexfile.h")
#include "indexfile.h"
#else
#include "datafile.h"
class IndexFile : public DataFile
{
public:
    int openIndex(QIODevice::OpenMode mode)
    {
        // openFile answers 1 after falling back to read-only; that too becomes 0 here.
        return openFile(mode) < 0 ? -1 : (setIndexParameters(), 0);
    }
    void setIndexParameters() { ready = true; }
    bool indexready() const { return ready; }
    int closeindex()
    {
        // Until ready is set, a file opened through openFile directly stays open.
        if (!ready)
            return 0;
        ready = false;
        return closeFile();
    }
    int addkey(QChar*, int) { return 0; }
    int deletekey(QChar*, int) { return 0; }
    int getkey(QChar*) { return 0; }
    int nextkey(QChar*, int) { return 0; }
    int prevkey(QChar*, int) { return 0; }
    int searchkey(QChar*) { return 0; }
    int findkey(QChar*) { return 0; }
    void clearkey() { }

private:
    bool ready = false;
};
#endif
#if __has_include("deriveditems.h")
#include "deriveditems.h"
#else
#include "dataitems.h"
inline QString setEachItem(tagDataItems*, int)
{
    return QString();
}
#endif
#endif
