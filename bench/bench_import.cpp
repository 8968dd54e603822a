// Times a MEDLINE import of 30,000 records of about 2 KB (1 % repeats) into a new indexed
// data file through the real PubMed plug-in and the import run (continuous, interval 0,
// duplicates excluded, dialog offscreen). Prints the time, the records written, the peak
// memory and the share of the time the store takes (duplicate search and writing).
// Target: at most 3 s and 100 MB.
#include "datamodel.h"
#include "importrun.h"
#include "medlinegenerator.h"
#include "pluginaccess.h"
#include "settings.h"
#include "textimportdialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>

namespace
{
int recordCount = 30000;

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
    // An optional record count for a quicker run.
    if (argc > 1 && QByteArray(argv[1]).toInt() > 0)
        recordCount = QByteArray(argv[1]).toInt();
    QTemporaryDir folder;
    const QString settingsFolder = folder.filePath(QStringLiteral(".vorn"));
    QDir().mkpath(settingsFolder);
    Settings::setInitialDir(settingsFolder, folder.path());
    Settings().write(QStringLiteral("import/plugin"), QStringLiteral("libpubmed"), 0x1FF);

    const QString input = folder.filePath(QStringLiteral("pubmed.txt"));
    const int repeats = MedlineGenerator::write(input, recordCount);
    if (repeats < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(input));
        return 1;
    }
    std::printf("input: %d records (%d repeats), %.1f MB\n", recordCount, repeats,
        QFileInfo(input).size() / 1e6);

    DataModel model;
    const QString path = folder.filePath(QStringLiteral("import.ref"));
    if (!createDataFile(model, path))
        return 1;
    tagPlugin plugin;
    plugin.path
        = PluginAccess::kindFolder(QStringLiteral("import")) + QStringLiteral("/libpubmed.so");
    QElapsedTimer clock;
    clock.start();
    int written = 0;
    double storeTime = 0;
    {
        QString file = input;
        TextImportDialog dialog(
            &model, file, &plugin, TextImportDialog::PluginFile, false, nullptr);
        QString dataFile = path;
        QString settings = settingsFolder;
        if (dialog.prepareTextImport(
                dataFile, settings, ImportRun::Continuous, 0, 2, ImportRun::Exclude)
            != 1) {
            std::fprintf(stderr, "the import did not start\n");
            return 1;
        }
        dialog.show();
        dialog.loop();
        while (dialog.timer()->isActive())
            QCoreApplication::processEvents();
        written = dialog.finalResult();
        storeTime = dialog.run().storeNanoseconds() / 1e9;
        if (dialog.run().ending() != ImportRun::Running
            && dialog.run().ending() != ImportRun::InputEnded)
            std::fprintf(stderr, "the run stopped early (%d)\n", int(dialog.run().ending()));
    }
    const double total = clock.nsecsElapsed() / 1e9;
    std::printf("import: %.2f s, %d records written (%d expected), %.0f records/s\n", total,
        written, recordCount - repeats, written / total);
    std::printf("store share: %.2f s of it (%.0f %%)\n", storeTime, 100.0 * storeTime / total);
    std::printf("peak memory: %.1f MB (target 100 MB); time target 3 s\n", peakMemory());
    return 0;
}
