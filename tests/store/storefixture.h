#ifndef STOREFIXTURE_H
#define STOREFIXTURE_H

#include "database.h"
#include "datafile.h"

#include <csignal>
#include <memory>

namespace StoreFixture
{

// Opens or creates the set at path and builds its order as the record model does; null
// when the set does not open.
inline std::unique_ptr<DataBase> openSet(const QString& path, bool create,
    const QVector<bool>& indexKinds, const QString& description,
    QIODevice::OpenMode mode = QIODevice::ReadWrite)
{
    std::unique_ptr<DataBase> db(new DataBase);
    db->setDatabaseFileNames(path);
    const int r = create ? db->createDatabase(indexKinds, description) : db->openDatabase(mode);
    if (r != 0)
        return nullptr;
    db->adjustRecordNumber(db->expandVectors(0));
    db->initializeloc();
    db->setxloc();
    return db;
}

inline int writesBeforeKill = 0;

inline void killAtWrite()
{
    if (--writesBeforeKill == 0)
        ::raise(SIGKILL);
}

// In a child process: the kill-th write to a data file from now on kills the process, as
// a crash or a power cut would cut it off.
inline void killAtWriteNumber(int kill)
{
    writesBeforeKill = kill;
    DataFile::setBeforeWrite(killAtWrite);
}

} // namespace StoreFixture

#endif
