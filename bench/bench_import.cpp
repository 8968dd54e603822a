// Times a MEDLINE import of 30,000 records into a new indexed data file through the real
// PubMed plug-in and the import run (continuous, interval 0, duplicates excluded, dialog
// offscreen), for two inputs: the generator's records of about 2 KB (1 % repeats) and
// records shaped like real PubMed ones of about 4.4 KB (10-60 authors with affiliations,
// long abstracts, MeSH lists, accented names), read under the default code 1 so the UTF-8
// look-through is timed too. Prints the time, the records written, the peak memory and the
// share of the time the store takes. Real-shaped records fill the overflow file before
// 30,000: the run says how many fit.
// Targets: generator input at most 1.0 s, real-shaped at most 2.0 s, 100 MB for both.
// Without arguments both inputs run, each in its own process so each peak is its own;
// "bench_import generator|real [count]" runs one. With VORN_BENCH_KEEP set to a folder,
// the data file's three files are copied there afterwards, to compare runs byte for byte.
// With VORN_BENCH_INPUT set to a folder, the generated inputs are kept there and reused.
#include "datamodel.h"
#include "importrun.h"
#include "medlinegenerator.h"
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

double peakMemory()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

bool createDataFile(DataModel& model, const QString& path)
{
    model.setDatabaseFileNames(path);
    if (model.createDatabase({ true, true, true, false, false, false }, QStringLiteral("bench"))
        != 0)
        return false;
    model.initializeDatabase();
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QByteArray kind = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (kind != "generator" && kind != "real") {
        // Both inputs, one process each; a number alone is the record count.
        int status = 0;
        for (const char* input : { "generator", "real" }) {
            QStringList arguments { QString::fromLatin1(input) };
            if (argc > 1 && QByteArray(argv[1]).toInt() > 0)
                arguments << QString::fromLatin1(argv[1]);
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QCoreApplication::applicationFilePath(), arguments);
            if (!child.waitForFinished(-1) || child.exitCode() != 0)
                status = 1;
        }
        return status;
    }
    const bool real = kind == "real";
    // An optional record count for a quicker run.
    if (argc > 2 && QByteArray(argv[2]).toInt() > 0)
        recordCount = QByteArray(argv[2]).toInt();
    QTemporaryDir folder;
    const QString settingsFolder = folder.filePath(QStringLiteral(".vorn"));
    QDir().mkpath(settingsFolder);
    Settings::setInitialDir(settingsFolder, folder.path());
    Settings().write(QStringLiteral("import/plugin"), QStringLiteral("libpubmed"), 0x1FF);

    // VORN_BENCH_INPUT names a folder where the generated input is kept between runs, so a
    // profile of the import is not swamped by the generator.
    const QString cache = qEnvironmentVariable("VORN_BENCH_INPUT");
    const QString cached = cache.isEmpty()
        ? QString()
        : QStringLiteral("%1/%2-%3.txt").arg(cache, QLatin1String(kind)).arg(recordCount);
    QString input = folder.filePath(QStringLiteral("pubmed.txt"));
    int repeats = -1;
    if (!cached.isEmpty() && QFile::exists(cached)) {
        QFile note(cached + QStringLiteral(".repeats"));
        if (note.open(QIODevice::ReadOnly))
            repeats = note.readAll().toInt();
        input = cached;
    } else {
        repeats = real ? MedlineGenerator::writeReal(input, recordCount)
                       : MedlineGenerator::write(input, recordCount);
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
    const QString path = folder.filePath(QStringLiteral("import.ref"));
    if (!createDataFile(model, path))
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
    double storeTime = 0;
    {
        QString file = input;
        TextImportDialog dialog(
            &model, file, &plugin, TextImportDialog::PluginFile, false, nullptr);
        QString dataFile = path;
        QString settings = settingsFolder;
        if (dialog.prepareTextImport(
                dataFile, settings, ImportRun::Continuous, 0, 1, ImportRun::Exclude)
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
            QFile::copy(folder.filePath(QStringLiteral("import") + QLatin1String(suffix)), target);
        }
    }
    std::printf("import: %.2f s (processor %.2f s), %d records written (%d expected), %.0f "
                "records/s\n",
        total, processor, written, recordCount - repeats, written / total);
    if (ending == ImportRun::DataFileFull)
        std::printf("the data file was full after %d records (%d read)\n", written, read);
    else if (ending != ImportRun::Running && ending != ImportRun::InputEnded)
        std::fprintf(stderr, "the run stopped early (%d)\n", ending);
    std::printf("store share: %.2f s of it (%.0f %%)\n", storeTime, 100.0 * storeTime / total);
    std::printf("peak memory: %.1f MB (target 100 MB); time target %s\n", peakMemory(),
        real ? "2.0 s" : "1.0 s");
    return 0;
}
