// Times the record store on a full data file: storing 30,000 typical records (one in ten
// with overflow) into a new set with every index key kind, reopening it and reading every
// record plainly (kind 0) and fully (kind 3). Prints records per second for each phase, the
// peak memory of the process, and the target of each figure.
#include "database.h"
#include "disktrace.h"
#include "names.h"
#include "recordimage.h"
#include "savefilecommit.h"
#include "typicalrecords.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace
{

// 30,000, or the count given as the first argument (smaller runs for a profiler).
int recordCount = 30000;
int restoreSyncs = 0;
bool skipSyncs = false;

double seconds(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e9;
}

double perSecond(int records, const QElapsedTimer& timer)
{
    const double s = seconds(timer);
    return s > 0 ? records / s : 0;
}

// Peak resident memory so far, in MiB (ru_maxrss is in KiB on Linux).
double peakMemory()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Items of record i whose image needs exactly pieces overflow records (up to 13): the long
// items filled in turn to the middle of the last piece (of the records-file record for none).
bool fillWithPieces(tagDataItems* buffer, int i, int pieces)
{
    Bench::fillTypical(buffer, i);
    for (int item : { 6, 7, 10, 11 })
        buffer->item[item].clear();
    tagRefData image;
    const quint16 head[4] = { 0, 0, 0, 0 };
    const int target = pieces == 0 ? RefRecordLength / 2
                                   : RefRecordLength + pieces * OvfPieceBytes - OvfPieceBytes / 2;
    int units = (target - encodeImage(*buffer, head, 0, buffer->item[0], &image)) / 2;
    const QList<int> longest = maxItemLengths();
    for (int item : { 6, 11, 10, 7, 3, 2, 5, 1 }) {
        const int take = qBound(0, units, longest.value(item) - 1 - int(buffer->item[item].size()));
        buffer->item[item] += QString(take, QChar(u'a' + (i + item) % 26));
        units -= take;
    }
    buffer->modifiedItems = StoredItemMask;
    return overflowPiecesFor(encodeImage(*buffer, head, 0, buffer->item[0], &image)) == pieces;
}

// Saves as the editor makes them, each synced before it counts: records of from overflow
// records stored first (one batch), then each saved with to. The syncs of one save (files
// and folders) are counted through the disk trace; the saves after it are timed.
bool editorSaves(DataBase& db, int from, int to, int saves)
{
    tagDataItems buffer;
    db.clearItems(&buffer, EditAccess);
    const int first = db.recordNumber() + 1;
    db.beginBatch();
    for (int k = 0; k <= saves; ++k) {
        const int n = first + k;
        db.getData(n, &buffer);
        if (!fillWithPieces(&buffer, n, from)) {
            std::fprintf(stderr, "no record of %d overflow records\n", from);
            return false;
        }
        if (db.putData(n, &buffer) != DataBase::PutNew) {
            std::fprintf(stderr, "record %d not stored\n", n);
            return false;
        }
    }
    if (db.endBatch() != 0)
        return false;
    db.setSyncEachStore(true);
    int syncs = 0;
    int folderSyncs = 0;
    std::vector<double> times;
    QElapsedTimer timer;
    for (int k = 0; k <= saves; ++k) {
        const int n = first + k;
        if (k == 0) {
            DiskTrace::setListener([&](const DiskTrace::Op& op) {
                syncs += op.kind == DiskTrace::Sync;
                folderSyncs += op.kind == DiskTrace::FolderSync;
            });
        }
        timer.start();
        db.getData(n, &buffer);
        if (!fillWithPieces(&buffer, n + 7, to)) {
            std::fprintf(stderr, "no record of %d overflow records\n", to);
            return false;
        }
        const int result = db.putData(n, &buffer);
        if (k > 0)
            times.push_back(timer.nsecsElapsed() / 1e6);
        DiskTrace::setListener(nullptr);
        if (result != DataBase::PutExisting) {
            std::fprintf(stderr, "record %d not saved: %d\n", n, result);
            db.setSyncEachStore(false);
            return false;
        }
    }
    db.setSyncEachStore(false);
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (double t : times)
        sum += t;
    std::printf("editor save %2d -> %2d overflow records (synced): %6.2f ms a save, median %6.2f "
                "ms  (%d syncs, %d folder syncs)%s\n",
        from, to, sum / times.size(), times[times.size() / 2], syncs, folderSyncs,
        from == 13 && to == 1      ? "  (target 2 ms)"
            : from == 1 && to == 1 ? "  (target 1.5 ms)"
                                   : "");
    return true;
}

// The saves above in a new set of 2,000 records at path.
bool editorSaves(const QString& path)
{
    DataBase db;
    if (!Bench::createTypicalSet(db, path) || !Bench::storeTypical(db, 2000, 0))
        return false;
    for (const auto& shape : { std::make_pair(13, 1), std::make_pair(1, 1), std::make_pair(1, 13),
             std::make_pair(0, 0) }) {
        if (!editorSaves(db, shape.first, shape.second, 100))
            return false;
    }
    return true;
}

// Deletes 2,000 records of the open set as the window does (one batch, keys included), then
// restores 1,000 of them as Restore deleted records does: off the free chain with their
// index keys. Prints both times and the syncs of the restore.
int timeRestore(DataBase& db)
{
    QElapsedTimer timer;
    QVector<short> physical;
    QVector<short> positions;
    for (int k = 0; k < 2000; ++k) {
        const int n = 1 + (k * 13) % db.recordNumber();
        if (!positions.contains(short(n))) {
            positions << short(n);
            physical << db.getloc(n);
        }
    }
    timer.start();
    {
        tagDataItems record;
        db.clearItems(&record, RawAccess);
        BatchScope batch(&db);
        for (short p : physical) {
            db.getRawData(p, &record);
            if (db.deleteRecord(p) != 0 || db.deleteIndex(p, &record) < 0)
                return 1;
        }
        if (batch.end() != 0)
            return 1;
        db.deleteRecords(positions, false);
    }
    std::printf("delete %d records (one batch, keys included): %6.3f s\n", int(physical.size()),
        seconds(timer));
    const QVector<short> chosen = db.deletedChain().mid(0, 1000);
    int syncs = 0;
    setSyncOverride([](int fd) {
        ++restoreSyncs;
        return skipSyncs || ::fdatasync(fd) == 0 || errno == EINVAL;
    });
    restoreSyncs = 0;
    timer.start();
    const RestoredRecords restored = db.restoreDeleted(chosen);
    if (restored.commit != 0 || restored.records.size() != chosen.size())
        return 1;
    db.insertRecords(db.recordNumber() + 1, restored.records);
    const double took = seconds(timer);
    syncs = restoreSyncs;
    if (skipSyncs)
        setSyncOverride([](int) { return true; });
    else
        setSyncOverride(nullptr);
    std::printf("restore %d deleted records (keys included): %6.3f s  %d syncs  (target 0.3 s)\n",
        int(chosen.size()), took, syncs);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && QString::fromLocal8Bit(argv[1]).toInt() > 0)
        recordCount = QString::fromLocal8Bit(argv[1]).toInt();
    setFieldSeparators({});
    // "--no-sync": the disk's syncs answered at once, to tell their cost from the journal's.
    if (app.arguments().contains(QStringLiteral("--no-sync"))) {
        setSyncOverride([](int) { return true; });
        skipSyncs = true;
        std::printf("syncs skipped\n");
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.ref"));
    QElapsedTimer timer;

    // "--saves": only the editor's saves.
    if (app.arguments().contains(QStringLiteral("--saves")))
        return editorSaves(dir.filePath(QStringLiteral("saves.ref"))) ? 0 : 1;

    // Batched into the set that is read below; batched as imports do, each batch synced
    // while the next is stored; then one at a time into another.
    for (const int mode : { 0, 1, 2 }) {
        const bool batched = mode != 2;
        const bool later = mode == 1;
        DataBase db;
        const QString name = mode == 0 ? path
            : later                    ? dir.filePath(QStringLiteral("later.ref"))
                                       : dir.filePath(QStringLiteral("single.ref"));
        db.setDatabaseFileNames(name);
        // Authors, keywords and duplicate-check keys indexed, the UID taking part.
        if (db.createDatabase({ true, true, true, false, false, true }, QString()) != 0) {
            std::fprintf(stderr, "cannot create %s\n", qPrintable(name));
            return 1;
        }
        db.adjustRecordNumber(db.expandVectors(0));
        db.initializeloc();
        db.setxloc();
        timer.start();
        if (batched)
            db.beginBatch();
        tagDataItems buffer;
        db.clearItems(&buffer, PlainAccess);
        // Each store alone is a change synced to the disk: a thousand tell its cost.
        const int count = batched ? recordCount : qMin(recordCount, 1000);
        for (int i = 0; i < count; ++i) {
            const int n = db.recordNumber() + 1;
            db.getData(n, &buffer);
            Bench::fillTypical(&buffer, i);
            const int result = db.putData(n, &buffer);
            if (result != DataBase::PutNew) {
                std::fprintf(stderr, "record %d: store result %d\n", i + 1, result);
                return 1;
            }
            if (batched && (i + 1) % 1000 == 0
                && (later ? db.commitBatchLater() : db.commitBatch()) != 0) {
                std::fprintf(stderr, "record %d: commit failed\n", i + 1);
                return 1;
            }
        }
        if (batched && db.endBatch() != 0)
            return 1;
        if (later)
            std::printf("store %d records, batches of 1000, each synced while the next is "
                        "stored (as imports do): %6.2f s  %8.0f records/s\n",
                recordCount, seconds(timer), perSecond(recordCount, timer));
        else if (batched)
            std::printf(
                "store %d records, batches of 1000: %6.2f s  %8.0f records/s  (target 1.0 s)\n",
                recordCount, seconds(timer), perSecond(recordCount, timer));
        else
            std::printf("store %d records one at a time: %6.2f s  %8.0f records/s  (%.2f ms a "
                        "record)\n",
                count, seconds(timer), perSecond(count, timer), seconds(timer) * 1000.0 / count);
    }

    DataBase db;
    timer.start();
    if (!Bench::openTypicalSet(db, path, false))
        return 1;
    // The first screen of the list: forty rows read as the list shows them.
    {
        tagDataItems row;
        db.clearItems(&row, DisplayAccess);
        for (int n = 1; n <= 40 && n <= db.recordNumber(); ++n)
            db.getData(n, &row);
    }
    std::printf("reopen and read the first 40 rows: %6.3f s  (target 0.1 s)\n", seconds(timer));

    for (int kind : { PlainAccess, FullAccess }) {
        tagDataItems buffer;
        db.clearItems(&buffer, kind);
        int failed = 0;
        timer.start();
        for (int n = 1; n <= db.recordNumber(); ++n)
            failed += db.getData(n, &buffer) != 0;
        std::printf("read all, kind %d:             %6.2f s  %8.0f records/s (%d failed)\n", kind,
            seconds(timer), perSecond(db.recordNumber(), timer), failed);
    }

    // The count the check, Check duplication, File difference and a full index's opening
    // note give: made always, whatever the machine's speed.
    timer.start();
    const int lacking = db.recordsLackingKeys();
    std::printf("count records lacking index keys: %6.3f s  (%d lacking; target 1.0 s)\n",
        seconds(timer), lacking);

    for (const bool batched : { false, true }) {
        tagDataItems buffer;
        db.clearItems(&buffer, EditAccess);
        timer.start();
        if (batched)
            db.beginBatch();
        // Other records each time, so that both add their index entries.
        const int first = batched ? 1 : 1001;
        for (int n = first; n < first + 1000; ++n) {
            db.getData(n, &buffer);
            buffer.item[5] += QStringLiteral(", edited");
            buffer.modifiedItems = 1 << 5;
            db.putData(n, &buffer);
        }
        if (batched && db.endBatch() != 0)
            return 1;
        // Commands that edit many records (Replace, batch entry, the edit plug-ins) store
        // them one at a time inside their batch; a store alone is a change of its own, on
        // the disk before the next begins.
        if (batched)
            std::printf("edit and store 1000 records one at a time, in a command's batch: "
                        "%6.3f s  %8.0f records/s  (target 0.03 s)\n",
                seconds(timer), perSecond(1000, timer));
        else
            std::printf("edit and store 1000 records, each a synced change of its own: %6.3f s  "
                        "%8.0f records/s\n",
                seconds(timer), perSecond(1000, timer));
    }
    // As the editor saves: each record synced to the disk before it counts as stored.
    {
        tagDataItems buffer;
        db.clearItems(&buffer, EditAccess);
        db.setSyncEachStore(true);
        timer.start();
        for (int n = 2001; n < 2101; ++n) {
            db.getData(n, &buffer);
            buffer.item[6] += QStringLiteral(" Saved.");
            buffer.modifiedItems = 1 << 6;
            db.putData(n, &buffer);
        }
        db.setSyncEachStore(false);
        std::printf("save 100 records as the editor does (synced): %6.2f ms a save\n",
            seconds(timer) * 10.0);
    }
    if (timeRestore(db) != 0) {
        std::fprintf(stderr, "restore failed\n");
        return 1;
    }
    // The set above is full: the saves go to one of their own.
    if (!editorSaves(dir.filePath(QStringLiteral("saves.ref"))))
        return 1;
    std::printf("peak memory:                  %6.1f MiB  (target 100 MB)\n", peakMemory());
    return 0;
}
