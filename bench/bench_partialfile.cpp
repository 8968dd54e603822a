// Creates a data file of 30,000 records and a partial file naming all of them in reverse
// order, then times the chooser listing the file and opening it as the window's list.
// Target: listing and opening together within 0.2 s.
#include "benchdata.h"
#include "datamodel.h"
#include "openpartialfiledialog.h"
#include "savepartialfiledialog.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdio>

// Builds the set and the position list outside the timed part, then runs one timer through both
// dialog steps on the same model. The exit code depends on the model's row count after the
// opening, not on the times, which are only printed.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int count = Bench::recordCount(argc, argv);
    QTemporaryDir folder;
    Bench::useFolder(folder);
    DataModel model;
    if (!Bench::createDataFile(folder, model))
        return 1;
    for (int i = 0; i < count; ++i) {
        tagDataItems record;
        model.clearItems(&record, PlainAccess);
        // The new record takes the position after the last one, so a refused record ends the run
        // before a gap can form.
        const int n = model.recordNumber() + 1;
        model.getRecord(n, &record);
        record.item[1] = QStringLiteral("Author%1 A").arg(i);
        record.item[2] = QStringLiteral("Title %1").arg(i);
        record.modifiedItems = StoredItemMask;
        if (model.putRecord(n, &record) != 1) {
            std::fprintf(stderr, "record %d could not be stored\n", n);
            return 1;
        }
    }
    QString partialFolder = folder.filePath(QStringLiteral("bench"));
    QDir().mkpath(partialFolder);
    QVector<short> positions;
    // With a count of 3 this gives 3, 2, 1. Positions are stored as short, so the count must not
    // exceed 32767.
    for (int p = count; p >= 1; --p)
        positions << short(p);
    QString base = QStringLiteral("bench");
    QString path = partialFolder + QStringLiteral("/all.prt");
    QString comment = QStringLiteral("every record");
    if (SavePartialFileDialog::writePartialFile(base, path, comment, positions, false) != 0) {
        std::fprintf(stderr, "cannot write the partial file\n");
        return 1;
    }

    QElapsedTimer timer;
    timer.start();
    OpenPartialFileDialog dialog;
    dialog.preparePartialFile(&model, partialFolder, base);
    const qint64 listed = timer.elapsed();
    // The folder was made for this run and received one partial file, so item 0 is that file.
    dialog.activated(dialog.treeWidget->topLevelItem(0), 0);
    // The timer is not restarted, so this includes the listing: 40 ms listed and 150 ms opened
    // means 110 ms for the opening.
    const qint64 opened = timer.elapsed();
    std::printf("listing a %d-position partial file: %lld ms; opened as the list (%d rows): %lld ms"
                " (target 200 ms)\n",
        count, static_cast<long long>(listed), model.recordNumber(),
        static_cast<long long>(opened));
    return model.recordNumber() == count ? 0 : 1;
}
