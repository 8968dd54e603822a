#ifndef CUTWRITERFIXTURE_H
#define CUTWRITERFIXTURE_H

#include "database.h"
#include "datafile.h"
#include "savefilecommit.h"
#include "testsupport.h"

#include <QString>
#include <QStringList>
#include <csignal>
#include <sys/wait.h>

// Writers of a data-file set that end as a killed program ends, for child processes of a
// test (register a body with VORN_TEST_CHILD that calls one of these): the set is then as
// such a writer leaves it.
namespace CutWriter
{
inline int& writesLeft()
{
    static int left = 0;
    return left;
}

// The writes seen since it was last set to 0.
inline int& writesSeen()
{
    static int seen = 0;
    return seen;
}

// Before each write of the store: counts it, and kills the program at the write that brings
// writesLeft() to 0 (never while it is 0).
inline void countWrite()
{
    ++writesSeen();
    if (writesLeft() > 0 && --writesLeft() == 0)
        ::raise(SIGKILL);
}

inline bool openWriter(DataBase& db, const QString& path)
{
    db.setDatabaseFileNames(path);
    if (db.openDatabase(QIODevice::ReadWrite) != 0 || !db.databaseWritable())
        return false;
    db.adjustRecordNumber(db.expandVectors(0));
    db.initializeloc();
    db.setxloc();
    return true;
}

inline bool storeOne(DataBase& db, const QString& title)
{
    tagDataItems record;
    db.clearItems(&record, PlainAccess);
    const int n = db.recordNumber() + 1;
    if (db.getData(n, &record) != 0)
        return false;
    record.item[1] = QStringLiteral("Writer W");
    record.item[2] = title;
    record.item[3] = QStringLiteral("J Cut 1:1-9");
    record.item[4] = QStringLiteral("2003");
    record.item[8] = QStringLiteral("EJ");
    record.modifiedItems = StoredItemMask;
    return DataBase::isStored(db.putData(n, &record));
}

// Deletes the records 1 to count, with their index keys, in one batch: false when one is
// refused.
inline bool deleteFirst(DataBase& db, int count)
{
    tagDataItems record;
    db.clearItems(&record, RawAccess);
    BatchScope batch(&db);
    for (int p = 1; p <= count; ++p) {
        const bool read = db.getRawData(p, &record) == 0;
        if (db.deleteRecord(p) != 0 || !read || db.deleteIndex(p, &record) < 0)
            return false;
    }
    return batch.end() == 0;
}

// Arguments: the records file, the records to store in one batch, the write of its commit
// at which the writer is killed.
inline int killedInBatch(const QStringList& arguments)
{
    setSyncOverride([](int) { return true; });
    DataBase db;
    if (!CutWriter::openWriter(db, arguments.value(0)))
        return 2;
    db.beginBatch();
    const int count = arguments.value(1).toInt();
    for (int i = 0; i < count; ++i) {
        if (!storeOne(db, QStringLiteral("Never whole %1").arg(i)))
            return 3;
    }
    writesLeft() = arguments.value(2).toInt();
    DataFile::setBeforeWrite(countWrite);
    db.commitBatch();
    return 4;
}

// Arguments: the records file. Stores one record, then ends without closing the set: no
// change is under way, but the set says that a writer has it open.
inline int killedBetweenChanges(const QStringList& arguments)
{
    setSyncOverride([](int) { return true; });
    DataBase db;
    if (!CutWriter::openWriter(db, arguments.value(0))
        || !storeOne(db, QStringLiteral("Last whole")))
        return 2;
    ::raise(SIGKILL);
    return 3;
}

// Runs the child registered as name and waits for it: true when it was killed.
inline bool runKilled(const char* name, const QStringList& arguments)
{
    const int status = TestSupport::waitChild(TestSupport::startChild(name, arguments));
    return status >= 0 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}
} // namespace CutWriter

#endif
