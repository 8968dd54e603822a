#ifndef BENCHDATA_H
#define BENCHDATA_H

// What the record benchmarks share: how they start, a settings folder of their own, an empty
// data file in it, and a repeatable pick from a word list.
#include "datamodel.h"
#include "listdisplaysettings.h"
#include "messages.h"
#include "settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QVector>
#include <cstdio>

namespace Bench
{

// Without a display unless one was chosen: nothing here needs to be seen.
inline void headless()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// How many records the bench is asked for: its first argument, else 30,000.
inline int recordCount(int argc, char** argv)
{
    return argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 30000;
}

// Every message the program would show is printed instead, and answered OK.
inline void printMessages()
{
    Messages::setHandler([](const Messages::Request& request) {
        std::printf("message: %s\n", qPrintable(request.text));
        return QMessageBox::Ok;
    });
}

inline QString pick(const char* const* list, int size, quint32& seed)
{
    seed = seed * 1103515245u + 12345u;
    return QString::fromUtf8(list[(seed >> 16) % size]);
}

// Points the settings at a folder of the bench's own, before any model reads them.
inline void useFolder(const QTemporaryDir& folder)
{
    Settings::setInitialDir(folder.filePath(QStringLiteral(".vorn")), folder.path());
    QDir().mkpath(folder.filePath(QStringLiteral(".vorn")));
    ListDisplaySettings::initialize(7, 50);
}

// Creates "bench.ref" in the folder, without index keys, and opens it in the model.
inline bool createDataFile(const QTemporaryDir& folder, DataModel& model)
{
    model.setDatabaseFileNames(folder.filePath(QStringLiteral("bench.ref")));
    if (model.createDatabase(QVector<bool>(6, false), QStringLiteral("bench")) != 0) {
        std::fprintf(stderr, "cannot create the data file\n");
        return false;
    }
    model.initializeDatabase();
    return true;
}

// Appends count records to the model's data file, each filled by fill(record, i) over the
// record as the store hands it out; false, with a word on stderr, when one is refused.
template <typename Fill> bool storeRecords(DataModel& model, int count, Fill fill)
{
    for (int i = 0; i < count; ++i) {
        tagDataItems record;
        model.clearItems(&record, PlainAccess);
        const int n = model.recordNumber() + 1;
        model.getRecord(n, &record);
        fill(record, i);
        record.modifiedItems = StoredItemMask;
        if (model.putRecord(n, &record) != 1) {
            std::fprintf(stderr, "cannot store record %d\n", n);
            return false;
        }
    }
    return true;
}

// The longest time the event loop did not turn while it lives: a timer ticks every 5 ms.
class StallWatch
{
public:
    StallWatch()
    {
        ticker.setInterval(5);
        QObject::connect(
            &ticker, &QTimer::timeout, [this] { longest = qMax(longest, sinceTick.restart()); });
        ticker.start();
        sinceTick.start();
    }
    void restart()
    {
        sinceTick.restart();
        longest = 0;
    }
    // The stretch from the last tick to now counts too.
    qint64 longestStall() const { return qMax(longest, sinceTick.elapsed()); }

private:
    QTimer ticker;
    QElapsedTimer sinceTick;
    qint64 longest = 0;
};

} // namespace Bench

#endif
