#ifndef DATAFILEFIXTURE_H
#define DATAFILEFIXTURE_H

#include "datamodel.h"

#include <QString>
#include <QVector>

// A data file at path with the given number of journal records (author, title, source and
// year numbered from 1), closed again; empty when it cannot be made.
inline QString createListedDataFile(const QString& path, int records)
{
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

#endif
