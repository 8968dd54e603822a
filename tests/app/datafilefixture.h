#ifndef DATAFILEFIXTURE_H
#define DATAFILEFIXTURE_H

#include "datamodel.h"
#include "fixturesyncs.h"

#include <QString>
#include <QVector>

// A data file at path with the given number of journal records (author, title, source and
// year numbered from 1), closed again; empty when it cannot be made.
inline QString createListedDataFile(const QString& path, int records)
{
    const FixtureSyncs quick;
    DataModel model;
    const QString file = model.setDatabaseFileNames(path);
    if (model.createDatabase(QVector<bool>(6, true), QStringLiteral("test")) != 0)
        return QString();
    model.initializeDatabase();
    for (int i = 0; i < records; ++i) {
        tagDataItems record;
        model.clearItems(&record, PlainAccess);
        const int n = model.recordNumber() + 1;
        if (model.getRecord(n, &record) != 0)
            return QString();
        record.item[1] = QStringLiteral("Author%1 A").arg(i + 1);
        record.item[2] = QStringLiteral("Title %1").arg(i + 1);
        record.item[3] = QStringLiteral("J Test 1:%1-9").arg(i + 1);
        record.item[4] = QStringLiteral("2001");
        record.item[8] = QStringLiteral("EJ");
        record.modifiedItems = StoredItemMask;
        if (model.putRecord(n, &record) != 1)
            return QString();
    }
    model.closeDatabase();
    return file;
}

// A data file of many records made quickly: stored in batches as an import stores them,
// authors and keywords indexed. Record k has "Author<k> A", "Title <k>" and "kw<k % 7>".
inline QString createLargeDataFile(const QString& path, int records)
{
    const FixtureSyncs quick;
    DataModel model;
    const QString file = model.setDatabaseFileNames(path);
    if (model.createDatabase({ true, true, false, false, false, false }, QStringLiteral("large"))
        != 0)
        return QString();
    model.initializeDatabase();
    model.beginBatch();
    for (int i = 1; i <= records; ++i) {
        tagDataItems record;
        model.clearItems(&record, PlainAccess);
        const int n = model.recordNumber() + 1;
        if (model.getRecord(n, &record) != 0)
            return QString();
        record.item[1] = QStringLiteral("Author%1 A").arg(i);
        record.item[2] = QStringLiteral("Title %1").arg(i);
        record.item[3] = QStringLiteral("J Test 1:%1-9").arg(i);
        record.item[4] = QStringLiteral("2001");
        record.item[5] = QStringLiteral("kw%1").arg(i % 7);
        record.item[8] = QStringLiteral("EJ");
        record.modifiedItems = StoredItemMask;
        if (model.putRecord(n, &record) != 1)
            return QString();
        if (i % 1000 == 0 && model.commitBatch() != 0)
            return QString();
    }
    if (model.endBatch() != 0)
        return QString();
    model.closeDatabase();
    return file;
}

#endif
