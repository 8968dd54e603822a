// Times Check duplication over 30,000 records of three meetings, each meeting's records
// under one duplicate-check key, with a few twins among them: the walk to the end, every pair
// shown and continued. The check runs in a child of its own, so that its peak memory is its
// own and not the making of the set.
//   bench_duplicaterun [records]      (pin it to one core: taskset -c 3 bench_duplicaterun)
#include "benchdata.h"
#include "checkduplicationdialog.h"
#include "database.h"
#include "datamodel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

namespace
{

// Three meetings: the source alone makes the key, the first 22 characters of it.
const char* const meetings[] = { "Alpha Society Abstracts of the Annual Meeting",
    "Beta Society Abstracts of the Annual Meeting",
    "Gamma Society Abstracts of the Annual Meeting" };

// Every 500th abstract is stored twice.
constexpr int TwinEvery = 500;

bool make(const QString& path, int count)
{
    DataModel model;
    model.setDatabaseFileNames(path);
    if (model.createDatabase({ true, true, true, false, false, false }, QStringLiteral("bench"))
        != 0)
        return false;
    model.initializeDatabase();
    model.beginBatch();
    int stored = 0;
    for (int n = 0; stored < count; ++n) {
        for (int copy = 0; copy < (n % TwinEvery == 0 ? 2 : 1) && stored < count; ++copy) {
            tagDataItems record;
            model.clearItems(&record, PlainAccess);
            const int row = model.recordNumber() + 1;
            if (model.getRecord(row, &record) != 0)
                return false;
            record.item[1] = QStringLiteral("Speaker%1 A; Chair%2 B").arg(n % 997).arg(n % 13);
            record.item[2] = QStringLiteral("%1 abstract of the meeting on cells")
                                 .arg(n, 5, 10, QLatin1Char('0'));
            record.item[3] = QString::fromLatin1(meetings[n % 3]);
            record.item[4] = QStringLiteral("2018");
            record.item[8] = QStringLiteral("EJ");
            record.modifiedItems = StoredItemMask;
            if (model.putRecord(row, &record) != 1)
                return false;
            if (++stored % 3000 == 0 && model.commitBatch() != 0)
                return false;
        }
    }
    const bool committed = model.commitBatch() == 0;
    model.closeDatabase();
    return committed;
}

double processorSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

int check(const QString& path)
{
    DataModel model;
    model.setDatabaseFileNames(path);
    if (model.openDatabase(QIODevice::ReadWrite) != 0)
        return 1;
    model.initializeDatabase();
    model.setRecordAlignment();
    QElapsedTimer timer;
    // The record editor's look-up of a record of no twin: the first reads every record once
    // for those an earlier build may have filed under another key.
    tagDataItems typed;
    typed.item[1] = QStringLiteral("Nobody N");
    typed.item[2] = QStringLiteral("No such abstract");
    typed.item[3] = QString::fromLatin1(meetings[0]);
    typed.item[4] = QStringLiteral("2018");
    typed.item[8] = QStringLiteral("EJ");
    for (const char* which : { "first", "second" }) {
        timer.restart();
        const int found = model.verifyData(&typed, 0);
        std::printf("look-up of a record without twin, %-6s %s  %7lld ms\n", which,
            found > 0 ? "twin!" : "none ", static_cast<long long>(timer.elapsed()));
    }
    timer.restart();
    const double cpu = processorSeconds();
    int pairs = 0;
    {
        CheckDuplicationDialog dialog(&model, nullptr);
        if (dialog.prepareCheckDuplication()) {
            dialog.start();
            while (dialog.QDialog::result() == 0 && !dialog.stopped())
                dialog.okButton->click();
            pairs = dialog.duplication();
        }
    }
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%-40s %5d pairs  %7lld ms (processor %.2f s; target < 10 s)  peak memory: "
                "%.1f MB (target < 200 MB)\n",
        "check duplication, walked to the end", pairs, static_cast<long long>(timer.elapsed()),
        processorSeconds() - cpu, usage.ru_maxrss / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Bench::headless();
    QApplication app(argc, argv);
    Bench::printMessages();
    if (argc > 2 && qstrcmp(argv[1], "check") == 0)
        return check(QString::fromLocal8Bit(argv[2]));

    const int count = Bench::recordCount(argc, argv);
    QTemporaryDir folder;
    Bench::useFolder(folder);
    const QString path = folder.filePath(QStringLiteral("meetings.ref"));
    QElapsedTimer timer;
    timer.start();
    if (!make(path, count)) {
        std::fprintf(stderr, "cannot make the data file\n");
        return 1;
    }
    std::printf("%d records of three meetings made in %lld ms (%d twins)\n", count,
        static_cast<long long>(timer.elapsed()), count / TwinEvery);
    std::fflush(stdout);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("check"), path });
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        std::fprintf(stderr, "the check failed\n");
        return 1;
    }
    return 0;
}
