// Times an editor save on a full data file: 30,000 typical records (one in ten with
// overflow), opened for writing, then one record at a time read into the editor's buffer,
// one item changed and stored as the editor stores it (synced before it counts). Prints the
// time of a save (mean and median, the session's first save apart) and how many syncs a
// save asks of the disk, counted through the sync seam in a pass of its own (with the seam
// set, syncs run one after another, so the timed pass runs without it).
//
// Arguments: the number of saves (300), then "--no-sync" to answer every sync at once, and
// "--renew-each" to have every save renew the writer's time in its block (its clock moved on
// by a renewal's interval before each), the most a save can cost for that.
#include "database.h"
#include "savefilecommit.h"
#include "setwriter.h"
#include "typicalrecords.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int Records = 30000;
int syncs = 0;
bool skipSyncs = false;

bool countedSync(int fd)
{
    ++syncs;
    if (skipSyncs)
        return true;
    int result = 0;
    do
        result = ::fdatasync(fd);
    while (result != 0 && errno == EINTR);
    return result == 0 || errno == EINVAL || errno == EROFS;
}

bool answeredAtOnce(int)
{
    return true;
}

bool build(const QString& path)
{
    DataBase db;
    return Bench::createTypicalSet(db, path) && Bench::storeTypical(db, Records, 1000);
}

// The record the k-th save changes: spread over the set, every tenth one with overflow.
int recordOf(int k)
{
    return 1 + (k * 7919) % Records;
}

// One save as the editor makes it: the record read into the edit buffer, its notes changed,
// stored with each store synced. The answer is putData's.
int save(DataBase& db, tagDataItems* buffer, int n, int k)
{
    db.getData(n, buffer);
    buffer->item[6]
        = (k % 2 ? QStringLiteral("Saved again, %1.") : QStringLiteral("Saved %1.")).arg(k);
    buffer->modifiedItems = 1 << 6;
    db.setSyncEachStore(true);
    const int result = db.putData(n, buffer);
    db.setSyncEachStore(false);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int saves = 300;
    if (argc > 1 && QString::fromLocal8Bit(argv[1]).toInt() > 0)
        saves = QString::fromLocal8Bit(argv[1]).toInt();
    skipSyncs = app.arguments().contains(QStringLiteral("--no-sync"));
    const bool renewEach = app.arguments().contains(QStringLiteral("--renew-each"));
    qint64 clock = 0;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saves.ref"));
    bool (*const plainSync)(int) = skipSyncs ? answeredAtOnce : nullptr;
    setSyncOverride(plainSync);
    if (!build(path)) {
        std::fprintf(stderr, "cannot build %d records in %s\n", Records, qPrintable(path));
        return 1;
    }
    DataBase db;
    if (!Bench::openTypicalSet(db, path)) {
        std::fprintf(stderr, "cannot open %s for writing\n", qPrintable(path));
        return 1;
    }
    tagDataItems buffer;
    db.clearItems(&buffer, EditAccess);

    // The session's first save, with the syncs of its start.
    setSyncOverride(countedSync);
    syncs = 0;
    QElapsedTimer timer;
    timer.start();
    if (save(db, &buffer, recordOf(0), 0) != DataBase::PutExisting)
        return 1;
    const double first = timer.nsecsElapsed() / 1e6;
    const int firstSyncs = syncs;

    // The syncs of a save, counted.
    const int counted = qMin(saves, 50);
    int allSyncs = 0;
    int fewest = 0;
    int most = 0;
    for (int k = 1; k <= counted; ++k) {
        syncs = 0;
        if (save(db, &buffer, recordOf(k), k) != DataBase::PutExisting)
            return 1;
        allSyncs += syncs;
        fewest = k == 1 ? syncs : qMin(fewest, syncs);
        most = qMax(most, syncs);
    }
    const double perSave = double(allSyncs) / counted;
    setSyncOverride(plainSync);

    // The time of a save, as the program makes it.
    std::vector<double> times;
    times.reserve(size_t(saves));
    for (int k = 1; k <= saves; ++k) {
        const int n = recordOf(counted + k);
        if (renewEach)
            SetWriter::setClockOffset(clock += SetWriter::RenewEvery);
        timer.start();
        if (save(db, &buffer, n, counted + k) != DataBase::PutExisting) {
            std::fprintf(stderr, "record %d not saved\n", n);
            return 1;
        }
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (double t : times)
        sum += t;
    std::printf("%s%s%d records: first save of the session %6.2f ms (%d syncs); "
                "editor save %6.3f ms mean, %6.3f ms median, %6.3f ms 90th percentile over %d "
                "saves; %d to %d syncs a save (%.2f on average)  (target 2 ms, 5 syncs)\n",
        skipSyncs ? "syncs skipped; " : "", renewEach ? "each save renews; " : "", Records, first,
        firstSyncs, sum / double(times.size()), times[times.size() / 2],
        times[times.size() * 9 / 10], saves, fewest, most, perSave);
    return 0;
}
