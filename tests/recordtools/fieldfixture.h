#ifndef FIELDFIXTURE_H
#define FIELDFIXTURE_H

#include "datamodel.h"
#include "indexentries.h"
#include "settings.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>
#include <functional>
#include <memory>

// Data files for the batch-change tests: a set in a temporary folder filled through the
// model, its bytes, its index walk and the walk of an index rebuilt from its records.
namespace FieldFixture
{

// Authors, keywords and duplicate-check keys indexed.
inline QVector<bool> indexedOptions()
{
    return { true, true, true, false, false, false };
}

struct DataSet {
    QTemporaryDir folder;
    DataModel model;
    QString path;

    bool create(int count, const std::function<void(int, tagDataItems&)>& fill,
        const QVector<bool>& options = indexedOptions())
    {
        if (!folder.isValid())
            return false;
        const QString settings = folder.filePath(QStringLiteral(".vorn"));
        if (!QDir().mkpath(settings))
            return false;
        Settings::setInitialDir(settings, folder.path());
        path = folder.filePath(QStringLiteral("fields.ref"));
        model.setDatabaseFileNames(path);
        if (model.createDatabase(options, QStringLiteral("fields")) != 0)
            return false;
        model.initializeDatabase();
        for (int k = 1; k <= count; ++k) {
            tagDataItems record;
            model.clearItems(&record, PlainAccess);
            const int n = model.recordNumber() + 1;
            if (model.getRecord(n, &record) != 0)
                return false;
            record.item[8] = QStringLiteral("EJ");
            fill(k, record);
            record.modifiedItems = StoredItemMask;
            if (model.putRecord(n, &record) != 1)
                return false;
        }
        model.setRecordAlignment();
        return true;
    }

    void reopen(QIODevice::OpenMode mode)
    {
        model.closeDatabase();
        model.setDatabaseFileNames(path);
        model.openDatabase(mode);
        model.initializeDatabase();
    }

    void selectRows(const QList<int>& rows)
    {
        for (const int row : rows)
            model.select(row);
    }

    QString item(int row, int item)
    {
        tagDataItems record;
        model.clearItems(&record, PlainAccess);
        if (model.getRecord(row, &record) != 0)
            return QStringLiteral("<unreadable>");
        return record.item[item];
    }

    // The three files of the set, one after another.
    QByteArray bytes()
    {
        model.flushDatabase();
        QByteArray all;
        for (const char* suffix : { ".ref", ".ovf", ".idx" }) {
            QFile file(folder.filePath(QStringLiteral("fields") + QLatin1String(suffix)));
            all += file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
            all += '|';
        }
        return all;
    }
};

// Every index entry as "key@physical number", keys folded as the index compares them.
inline QStringList indexWalk(DataModel& model)
{
    QStringList entries;
    model.clearIndexKey(QString());
    for (int p = model.nextKey(); p > 0 && entries.size() < 100000; p = model.nextKey())
        entries << foldIndexKey(model.foundKey()) + QLatin1Char('@') + QString::number(p);
    entries.sort();
    return entries;
}

// The walk of an index built afresh from the records of a copy of the set, as the index
// rebuild does; empty when the copy cannot be made.
inline QStringList rebuiltWalk(DataSet& set)
{
    set.model.flushDatabase();
    const QString copy = set.folder.filePath(QStringLiteral("copy"));
    for (const char* suffix : { ".ref", ".ovf", ".idx" }) {
        QFile::remove(copy + QLatin1String(suffix));
        if (!QFile::copy(set.folder.filePath(QStringLiteral("fields") + QLatin1String(suffix)),
                copy + QLatin1String(suffix)))
            return {};
    }
    // The set is open for writing: its journal goes with the copy.
    const QString journal = set.folder.filePath(QStringLiteral(".fields.ref.journal"));
    QFile::remove(set.folder.filePath(QStringLiteral(".copy.ref.journal")));
    if (QFileInfo::exists(journal))
        QFile::copy(journal, set.folder.filePath(QStringLiteral(".copy.ref.journal")));
    DataModel rebuilt;
    rebuilt.setDatabaseFileNames(copy + QStringLiteral(".ref"));
    if (rebuilt.openDatabase(QIODevice::ReadWrite) != 0)
        return {};
    rebuilt.initializeDatabase();
    if (rebuilt.renewIndexFile(rebuilt.indexSettings()) != 0)
        return {};
    for (int row = 1; row <= rebuilt.recordNumber(); ++row) {
        tagDataItems record;
        rebuilt.clearItems(&record, FullAccess);
        if (rebuilt.getRecord(row, &record) != 0)
            return {};
        record.modifiedItems = StoredItemMask;
        if (rebuilt.putIndex(row, &record) != 0)
            return {};
    }
    return indexWalk(rebuilt);
}

} // namespace FieldFixture

#endif
