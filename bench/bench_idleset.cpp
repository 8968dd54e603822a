// What a set open for writing costs while nobody works in it: a set of typical records is
// opened for writing, one record is saved (so that the set names this session as its
// writer), and then the event loop runs idle for the given seconds. Prints the wakeups of
// the loop (timers that fired) and the processor time; run it under `strace -c` for the
// system calls.
//
// Arguments: the idle seconds (120), then the records (2000); "--renewals" times instead
// what one renewal of the writer's time costs (10,000 of them, the clock moved on between).
#include "database.h"
#include "setwriter.h"
#include "typicalrecords.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <ctime>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int seconds = 120;
    int records = 2000;
    if (argc > 1 && QString::fromLocal8Bit(argv[1]).toInt() > 0)
        seconds = QString::fromLocal8Bit(argv[1]).toInt();
    if (argc > 2 && QString::fromLocal8Bit(argv[2]).toInt() > 0)
        records = QString::fromLocal8Bit(argv[2]).toInt();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("idle.ref"));
    {
        DataBase db;
        if (!Bench::createTypicalSet(db, path) || !Bench::storeTypical(db, records, 1000)) {
            std::fprintf(stderr, "cannot build %d records in %s\n", records, qPrintable(path));
            return 1;
        }
    }
    DataBase db;
    if (!Bench::openTypicalSet(db, path)) {
        std::fprintf(stderr, "cannot open %s for writing\n", qPrintable(path));
        return 1;
    }
    tagDataItems buffer;
    db.clearItems(&buffer, EditAccess);
    db.getData(1, &buffer);
    buffer.item[6] = QStringLiteral("Saved once.");
    buffer.modifiedItems = 1 << 6;
    db.setSyncEachStore(true);
    if (db.putData(1, &buffer) != DataBase::PutExisting) {
        std::fprintf(stderr, "record 1 not saved\n");
        return 1;
    }
    db.setSyncEachStore(false);

    if (app.arguments().contains(QStringLiteral("--renewals"))) {
        constexpr int Renewals = 10000;
        qint64 clock = 0;
        QElapsedTimer timer;
        // The first one as the timer meets it: nothing of it run before.
        timer.start();
        SetWriter::setClockOffset(clock += SetWriter::RenewEvery);
        if (!db.renewWriter())
            return 1;
        std::printf("first renewal: %.2f us elapsed\n", timer.nsecsElapsed() / 1e3);
        const std::clock_t cpu = std::clock();
        timer.start();
        for (int i = 0; i < Renewals; ++i) {
            SetWriter::setClockOffset(clock += SetWriter::RenewEvery);
            if (!db.renewWriter()) {
                std::fprintf(stderr, "renewal %d not made\n", i);
                return 1;
            }
        }
        std::printf("one renewal: %.2f us elapsed, %.2f us processor time (mean of %d)\n",
            timer.nsecsElapsed() / 1e3 / Renewals,
            double(std::clock() - cpu) / CLOCKS_PER_SEC * 1e6 / Renewals, Renewals);
        return 0;
    }
    // The loop's wakeups: every pass that handled something.
    int wakeups = 0;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake,
        [&wakeups]() { ++wakeups; });
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    std::fprintf(stderr, "idle from here\n");
    const std::clock_t cpu = std::clock();
    QElapsedTimer timer;
    timer.start();
    app.exec();
    const double elapsed = timer.elapsed() / 1000.0;
    const double used = double(std::clock() - cpu) / CLOCKS_PER_SEC * 1000.0;
    std::printf("idle open set of %d records for %.0f s: %d wakeups (%.2f a minute), %.2f ms "
                "processor time\n",
        records, elapsed, wakeups, wakeups * 60.0 / elapsed, used);
    return 0;
}
