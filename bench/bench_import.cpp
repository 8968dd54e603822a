// Times a MEDLINE import of 30,000 records into a new indexed data file through the real
// PubMed plug-in and the import run (continuous, interval 0, duplicates excluded, dialog
// offscreen), for two inputs: the generator's records of about 1.5 KB (1 % repeats) and
// records shaped like real PubMed ones of about 4.4 KB (10-60 authors, mostly different
// people, with affiliations, structured abstracts, MeSH and keyword lists, DOIs, accented
// names), read under the default code 1 so the UTF-8 look-through is timed too. Prints the
// time, the records written, the peak memory and the share of the time the store takes.
// Real-shaped records fill the overflow file before 30,000, and the index's 30,000 pages
// long before that (40 to 50 keys a record): the run says how many fit and whether index
// entries were left out.
// Then it compares the peak memory of 15,000 generator records imported into a set that
// already holds 15,000 others with the same import into an empty set.
// Then it times generator imports of 10,000 and 30,000 records with and without twin
// exclusion ("--keep-twins" imports twins too): exclusion grows linearly with the input.
// Targets: generator input at most 1.0 s, real-shaped at most 1.5 s, 80 MB for both, and a
// peak at most 10 MB higher into the full set than into the empty one.
// Without arguments everything runs, each import in its own process so each peak is its
// own; "bench_import generator|real [count] [--first n] [--set path] [--keep-twins]" runs
// one import (the generator's records numbered from n, into the set at path, made when
// missing).
// With VORN_BENCH_KEEP set to a folder, the data file's three files are copied there
// afterwards, to compare runs byte for byte. With VORN_BENCH_INPUT set to a folder, the
// generated inputs are kept there and reused.
#include "datamodel.h"
#include "importrun.h"
#include "medlinegenerator.h"
#include "messages.h"
#include "pluginaccess.h"
#include "settings.h"
#include "textimportdialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

namespace
{
int recordCount = 30000;

// Processor time of the process, less sensitive to a busy machine than the wall clock.
double processorSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// The peak resident size (VmHWM), in MB of 2^20 bytes.
double peakMemory()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// A new indexed data file at path, or the one there already.
bool openDataFile(DataModel& model, const QString& path)
{
    model.setDatabaseFileNames(path);
    if (QFile::exists(path)) {
        if (model.openDatabase(QIODevice::ReadWrite) != 0)
            return false;
    } else if (model.createDatabase(
                   { true, true, true, false, false, false }, QStringLiteral("bench"))
        != 0) {
        return false;
    }
    model.initializeDatabase();
    return true;
}

// The number after label in what this program prints when run with arguments (-1 when it
// failed); what it printed is shown where show is set.
double runChild(const QStringList& arguments, bool show = true,
    const QByteArray& label = QByteArrayLiteral("peak memory: "))
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return -1;
    const QByteArray out = child.readAllStandardOutput();
    if (show) {
        std::fputs(out.constData(), stdout);
        std::fflush(stdout);
    }
    const int at = out.indexOf(label);
    return at < 0 ? -1 : out.mid(at + label.size()).split(' ').value(0).toDouble();
}

// The peak of 15,000 generator records imported into a set holding 15,000 others against
// the same import into an empty set. (Real-shaped records, 40 to 50 keys each, fill the
// index's 30,000 pages after about 8,000 records: a set of them cannot grow far indexed.)
bool compareGrowth(int count)
{
    QTemporaryDir folder;
    const QString set = folder.filePath(QStringLiteral("grown.ref"));
    const QString records = QString::number(count);
    if (runChild({ QStringLiteral("generator"), records, QStringLiteral("--first"),
                     QString::number(100001), QStringLiteral("--set"), set },
            false)
        < 0)
        return false;
    std::printf("-- %d generator records into a set holding %d others:\n", count, count);
    const double full
        = runChild({ QStringLiteral("generator"), records, QStringLiteral("--set"), set });
    std::printf("-- the same into an empty set:\n");
    const double empty = runChild({ QStringLiteral("generator"), records });
    if (full < 0 || empty < 0)
        return false;
    std::printf("peak memory into the full set %.1f MB, into the empty one %.1f MB: %.1f MB "
                "more (target at most 10 MB)\n",
        full, empty, full - empty);
    return true;
}
// Twin exclusion costs the same for each record whatever the set holds: generator imports
// of 10,000 and 30,000 records with and without it, and each one's growth.
bool compareExclusion()
{
    double with[2] = {};
    double without[2] = {};
    const char* const counts[] = { "10000", "30000" };
    for (int i = 0; i < 2; ++i) {
        const QString count = QString::fromLatin1(counts[i]);
        const QByteArray time = QByteArrayLiteral("import: ");
        with[i] = runChild({ QStringLiteral("generator"), count }, false, time);
        without[i] = runChild(
            { QStringLiteral("generator"), count, QStringLiteral("--keep-twins") }, false, time);
        if (with[i] < 0 || without[i] < 0)
            return false;
        std::printf("%s generator records: %.2f s with twin exclusion, %.2f s without\n",
            counts[i], with[i], without[i]);
    }
    std::printf("10,000 to 30,000: %.2f times with exclusion, %.2f times without (target: "
                "at most 3.3 times, as without)\n",
        with[1] / with[0], without[1] / without[0]);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The look through the file asks before it reads UTF-8 under code 1: the answer a user
    // gives, the code the file is in; any other message is printed, never waited for.
    Messages::setHandler([](const Messages::Request& request) {
        if (request.kind != Messages::Question)
            std::fprintf(stderr, "%s\n", qPrintable(request.text));
        return request.kind == Messages::Question ? QMessageBox::Ok : request.defaultButton;
    });
    const QByteArray kind = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (kind != "generator" && kind != "real") {
        // Both inputs and the growth comparison, one process each; a number alone is the
        // record count.
        QStringList count;
        if (argc > 1 && QByteArray(argv[1]).toInt() > 0)
            count << QString::fromLatin1(argv[1]);
        bool ok = true;
        for (const char* input : { "generator", "real" })
            ok = runChild(QStringList { QString::fromLatin1(input) } + count) >= 0 && ok;
        ok = compareGrowth(count.isEmpty() ? 15000 : qMax(1, count[0].toInt() / 2)) && ok;
        ok = compareExclusion() && ok;
        return ok ? 0 : 1;
    }
    const bool real = kind == "real";
    // An optional record count for a quicker run, the generator's first record number and
    // the data file to import into.
    if (argc > 2 && QByteArray(argv[2]).toInt() > 0)
        recordCount = QByteArray(argv[2]).toInt();
    int first = 1;
    QString setPath;
    int duplicates = ImportRun::Exclude;
    for (int a = 2; a < argc; ++a) {
        if (QByteArray(argv[a]) == "--keep-twins")
            duplicates = ImportRun::JustImport;
    }
    for (int a = 2; a + 1 < argc; ++a) {
        if (QByteArray(argv[a]) == "--first")
            first = qMax(1, QByteArray(argv[a + 1]).toInt());
        else if (QByteArray(argv[a]) == "--set")
            setPath = QString::fromLocal8Bit(argv[a + 1]);
    }
    QTemporaryDir folder;
    const QString settingsFolder = folder.filePath(QStringLiteral(".vorn"));
    QDir().mkpath(settingsFolder);
    Settings::setInitialDir(settingsFolder, folder.path());
    Settings().write(QStringLiteral("import/plugin"), QStringLiteral("libpubmed"), 0x1FF);

    // VORN_BENCH_INPUT names a folder where the generated input is kept between runs, so a
    // profile of the import is not swamped by the generator.
    const QString cache = qEnvironmentVariable("VORN_BENCH_INPUT");
    const QString cached = cache.isEmpty() ? QString()
                                           : QStringLiteral("%1/%2-%3-%4.txt")
                                                 .arg(cache, QLatin1String(kind))
                                                 .arg(recordCount)
                                                 .arg(first);
    QString input = folder.filePath(QStringLiteral("pubmed.txt"));
    int repeats = -1;
    if (!cached.isEmpty() && QFile::exists(cached)) {
        QFile note(cached + QStringLiteral(".repeats"));
        if (note.open(QIODevice::ReadOnly))
            repeats = note.readAll().toInt();
        input = cached;
    } else {
        repeats = real ? MedlineGenerator::writeReal(input, recordCount, first)
                       : MedlineGenerator::write(input, recordCount, first);
        if (repeats >= 0 && !cached.isEmpty() && QDir().mkpath(cache)
            && QFile::copy(input, cached)) {
            QFile note(cached + QStringLiteral(".repeats"));
            if (note.open(QIODevice::WriteOnly))
                note.write(QByteArray::number(repeats));
        }
    }
    if (repeats < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(input));
        return 1;
    }
    std::printf("%s input: %d records (%d repeats), %.1f MB, %.2f KB a record\n",
        real ? "real-shaped" : "generator", recordCount, repeats, QFileInfo(input).size() / 1e6,
        QFileInfo(input).size() / 1024.0 / recordCount);

    DataModel model;
    const QString path
        = setPath.isEmpty() ? folder.filePath(QStringLiteral("import.ref")) : setPath;
    if (!openDataFile(model, path))
        return 1;
    tagPlugin plugin;
    plugin.path
        = PluginAccess::kindFolder(QStringLiteral("import")) + QStringLiteral("/libpubmed.so");
    QElapsedTimer clock;
    clock.start();
    const double processorStart = processorSeconds();
    int written = 0;
    int read = 0;
    int ending = ImportRun::Running;
    int indexFull = 0;
    int indexFullFrom = 0;
    bool indexFailed = false;
    double storeTime = 0;
    {
        QString file = input;
        TextImportDialog dialog(
            &model, file, &plugin, TextImportDialog::PluginFile, false, nullptr);
        QString dataFile = path;
        QString settings = settingsFolder;
        if (dialog.prepareTextImport(dataFile, settings, ImportRun::Continuous, 0, 1, duplicates)
            != 1) {
            std::fprintf(stderr, "the import did not start\n");
            return 1;
        }
        dialog.show();
        dialog.loop();
        while (dialog.timer()->isActive())
            QCoreApplication::processEvents();
        written = dialog.finalResult();
        read = dialog.run().readCount();
        storeTime = dialog.run().storeNanoseconds() / 1e9;
        ending = dialog.run().ending();
        indexFull = dialog.run().indexFullCount();
        indexFullFrom = dialog.run().firstIndexFullRead();
        indexFailed = dialog.run().indexNeedsRebuild();
    }
    const double total = clock.nsecsElapsed() / 1e9;
    const double processor = processorSeconds() - processorStart;
    const QString keep = qEnvironmentVariable("VORN_BENCH_KEEP");
    if (!keep.isEmpty()) {
        model.closeDatabase();
        QDir().mkpath(keep);
        for (const char* suffix : { ".ref", ".ovf", ".idx" }) {
            const QString target = keep + QStringLiteral("/import") + QLatin1String(suffix);
            QFile::remove(target);
            QFile::copy(QFileInfo(path).path() + QLatin1Char('/')
                    + QFileInfo(path).completeBaseName() + QLatin1String(suffix),
                target);
        }
    }
    std::printf("import: %.2f s (target %s), processor %.2f s, %d records written (%d "
                "expected), %.0f records/s\n",
        total, real ? "1.5 s" : "1.0 s", processor, written, recordCount - repeats,
        written / total);
    if (ending == ImportRun::DataFileFull)
        std::printf("the data file was full after %d records (%d read)\n", written, read);
    else if (ending != ImportRun::Running && ending != ImportRun::InputEnded)
        std::fprintf(stderr, "the run stopped early (%d)\n", ending);
    if (indexFull > 0)
        std::printf("index full: %d records were stored without all their index entries, from "
                    "record %d of the input on\n",
            indexFull, indexFullFrom);
    if (indexFailed)
        std::printf("some records were stored without their index entries (index not updated)\n");
    std::printf("store share: %.2f s of it (%.0f %%)\n", storeTime, 100.0 * storeTime / total);
    std::printf("peak memory: %.1f MB (target 80 MB)\n", peakMemory());
    return 0;
}
