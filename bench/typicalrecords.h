#ifndef TYPICALRECORDS_H
#define TYPICALRECORDS_H

// The typical records the store benchmarks write: a record's items, and a new set of them.
#include "database.h"

#include <QString>

namespace Bench
{

// Items of typical record i: three authors, a long title, one record in ten with a comment
// that runs into the overflow file.
inline void fillTypical(tagDataItems* buffer, int i)
{
    static const char* const families[] = { "Smith", "Brown", "Tanaka", "Lee", "Garcia", "Müller",
        "Kowalski", "Nguyen", "Rossi", "Dubois" };
    const auto family = [](int k) { return QString::fromUtf8(families[k % 10]); };
    buffer->item[1]
        = QStringLiteral("%1 J, %2 K, %3 C").arg(family(i), family(i / 10), family(i / 100));
    buffer->item[2] = QStringLiteral("Regulation of cell growth by factor %1 in a model of tissue "
                                     "repair and regeneration")
                          .arg(i);
    buffer->item[3] = QStringLiteral("J Biol Chem %1(%2):%3-%4")
                          .arg(200 + i % 100)
                          .arg(1 + i % 12)
                          .arg(1000 + i % 900)
                          .arg(1010 + i % 900);
    buffer->item[4] = QString::number(1970 + i % 55);
    buffer->item[5] = QStringLiteral("cells, growth, factor %1, repair").arg(i % 500);
    buffer->item[6] = i % 10 == 0 ? QString(3000, QLatin1Char('c'))
                                  : QStringLiteral("Read for the review; see the methods section.");
    buffer->item[8] = QStringLiteral("EJ");
    buffer->item[12] = QStringLiteral("PM%1").arg(10000000 + i);
    buffer->modifiedItems = StoredItemMask;
}

// Opens the set at path in db as the window does (vectors, locations); false when it cannot
// be opened, or opened for writing where writable is asked.
inline bool openTypicalSet(DataBase& db, const QString& path, bool writable = true)
{
    db.setDatabaseFileNames(path);
    if (db.openDatabase(QIODevice::ReadWrite) != 0 || (writable && !db.databaseWritable()))
        return false;
    db.adjustRecordNumber(db.expandVectors(0));
    db.initializeloc();
    db.setxloc();
    return true;
}

// Creates the set at path in db with the benchmarks' index keys and its order built as the
// record model builds it.
inline bool createTypicalSet(DataBase& db, const QString& path)
{
    db.setDatabaseFileNames(path);
    if (db.createDatabase({ true, true, true, false, false, true }, QString()) != 0)
        return false;
    db.adjustRecordNumber(db.expandVectors(0));
    db.initializeloc();
    db.setxloc();
    return true;
}

// Stores typical records 0 to count - 1 as new records in one batch, committed every
// commitEvery records when that is not 0.
inline bool storeTypical(DataBase& db, int count, int commitEvery)
{
    tagDataItems buffer;
    db.clearItems(&buffer, PlainAccess);
    db.beginBatch();
    for (int i = 0; i < count; ++i) {
        const int n = db.recordNumber() + 1;
        db.getData(n, &buffer);
        fillTypical(&buffer, i);
        if (db.putData(n, &buffer) != DataBase::PutNew)
            return false;
        if (commitEvery > 0 && (i + 1) % commitEvery == 0 && db.commitBatch() != 0)
            return false;
    }
    return db.endBatch() == 0;
}

} // namespace Bench

#endif
