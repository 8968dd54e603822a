#ifndef MODELFIXTURE_H
#define MODELFIXTURE_H

#include "database.h"
#include "datamodel.h"
#include "listsettingdialog.h"
#include "settings.h"
#include "today.h"

#include <QDate>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>
#include <functional>

// Shared set-up of the record model tests: a fixed date and list layout, a settings
// folder inside the test's temporary folder, and data files filled through the model.
namespace ModelFixture
{

inline void setUpProgram()
{
    Today::set(QDate(2024, 5, 10));
    ListSettingDialog::initailizeListSetting(7, 50);
}

// Makes the settings folder ".vorn" in the temporary folder and points the settings there.
inline bool useSettingsIn(const QTemporaryDir& folder)
{
    const QString settingsFolder = folder.filePath(QStringLiteral(".vorn"));
    if (!QDir().mkpath(settingsFolder))
        return false;
    Settings::setInitialDir(settingsFolder, folder.path());
    return true;
}

// Creates the data-file set at path with the given options and stores count records,
// record k (from 1) filled by fill. Returns the data-file name, or empty on any failure.
inline QString createFile(DataModel& model, const QString& path, const QVector<bool>& options,
    int count, const std::function<void(int, tagDataItems&)>& fill)
{
    const QString name = model.setDatabaseFileNames(path);
    if (model.createDatabase(options, QStringLiteral("test")) != 0)
        return QString();
    model.initializeDatabase();
    for (int k = 1; k <= count; ++k) {
        tagDataItems record;
        model.clearItems(&record, PlainAccess);
        const int n = model.recordNumber() + 1;
        if (model.getRecord(n, &record) != 0)
            return QString();
        fill(k, record);
        record.modifiedItems = StoredItemMask;
        if (model.putRecord(n, &record) != 1)
            return QString();
    }
    model.invalidate();
    return name;
}

// Physical numbers in list order.
inline QStringList order(DataModel& model)
{
    QStringList numbers;
    for (int row = 1; row <= model.recordNumber(); ++row)
        numbers << QString::number(model.physicalNumber(row));
    return numbers;
}

} // namespace ModelFixture

#endif
