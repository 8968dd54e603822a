#ifndef FINDFIXTURE_H
#define FINDFIXTURE_H

#include "datamodel.h"
#include "fixturesyncs.h"
#include "listsettingdialog.h"
#include "settings.h"
#include "today.h"

#include <QDate>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

// Shared set-up of the find tests: a fixed date and list layout, settings in a temporary
// folder, and data files filled with given records.
namespace FindFixture
{

// Items 1 (authors), 2 (title), 4 (year), 5 (keywords) and 3 (source) of one record.
struct Row {
    QString authors;
    QString title;
    QString year;
    QString keywords;
    QString source = QStringLiteral("J Test 1:1-9");
};

inline bool setUp(const QTemporaryDir& folder)
{
    Today::set(QDate(2024, 5, 10));
    ListSettingDialog::initailizeListSetting(7, 50);
    const QString settingsFolder = folder.filePath(QStringLiteral(".vorn"));
    if (!QDir().mkpath(settingsFolder))
        return false;
    Settings::setInitialDir(settingsFolder, folder.path());
    return true;
}

// Creates and opens the data-file set at path (authors and keywords indexed) with the
// rows as records 1, 2, ...; returns false on any failure.
inline bool createFile(DataModel& model, const QString& path, const QVector<Row>& rows)
{
    const FixtureSyncs quick;
    model.setDatabaseFileNames(path);
    QVector<bool> options(6, false);
    options[0] = options[1] = options[2] = true;
    if (model.createDatabase(options, QStringLiteral("find")) != 0)
        return false;
    model.initializeDatabase();
    for (const Row& row : rows) {
        tagDataItems record;
        model.clearItems(&record, PlainAccess);
        const int n = model.recordNumber() + 1;
        if (model.getRecord(n, &record) != 0)
            return false;
        record.item[0] = QStringLiteral("20240510");
        record.item[1] = row.authors;
        record.item[2] = row.title;
        record.item[3] = row.source;
        record.item[4] = row.year;
        record.item[5] = row.keywords;
        record.modifiedItems = StoredItemMask;
        if (model.putRecord(n, &record) != 1)
            return false;
    }
    model.invalidate();
    return true;
}

// Logical numbers marked in the shown find result.
inline QList<int> marked(DataModel& model)
{
    QList<int> rows;
    for (int i = 1; i <= model.recordNumber(); ++i) {
        if (model.isFound(i, 0))
            rows << i;
    }
    return rows;
}

// Every (key, record) pair of the index, sorted.
inline QStringList indexDump(DataModel& model)
{
    QStringList pairs;
    model.clearIndexKey(QString());
    for (int p = model.nextKey(); p > 0 && pairs.size() < 10000; p = model.nextKey())
        pairs << model.foundKey() + QLatin1Char('@') + QString::number(p);
    pairs.sort();
    return pairs;
}

// The index as a fresh index of the listed records would hold it.
inline QStringList rebuiltIndex(DataModel& model)
{
    if (model.renewIndexFile(model.indexSettings()) != 0)
        return { QStringLiteral("<renew failed>") };
    for (int row = 1; row <= model.recordNumber(); ++row) {
        tagDataItems record;
        model.clearItems(&record, PlainAccess);
        if (model.getRecord(row, &record) != 0)
            return { QStringLiteral("<read failed>") };
        record.modifiedItems = StoredItemMask;
        if (model.putIndex(row, &record) != 0)
            return { QStringLiteral("<put failed>") };
    }
    return indexDump(model);
}

} // namespace FindFixture

#endif
