// Opens the print format dialog on a 30,000-record data file, font list and previews
// included, and times it (target: 0.2 s).
#include "benchdata.h"
#include "datamodel.h"
#include "messages.h"
#include "names.h"
#include "printformatdialog.h"
#include "settings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

// Fills a data file once, then opens the dialog five times on the same model and keeps the
// shortest time. A slow result does not change the exit code; only a set that cannot be created or
// filled does.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int count = Bench::recordCount(argc, argv);
    QTemporaryDir folder;
    Bench::useFolder(folder);
    setFieldSeparators(QStringList());
    Messages::setHandler([](const Messages::Request&) { return QMessageBox::Ok; });

    DataModel model;
    if (!Bench::createDataFile(folder, model))
        return 1;
    const bool stored = Bench::storeRecords(model, count, [&](tagDataItems& record, int i) {
        record.item[1] = QStringLiteral("Smith J, Brown K%1, Lee A").arg(i);
        record.item[2] = QStringLiteral("A title of record %1 <i>in vivo</i>").arg(i);
        // For i = 301 this gives "J Biol Chem 1(2):301-310", and the line below gives 1971.
        record.item[3] = QStringLiteral("J Biol Chem %1(2):%2-%3").arg(i % 300).arg(i).arg(i + 9);
        record.item[4] = QString::number(1950 + i % 70);
        record.item[8] = QStringLiteral("EJ");
    });
    if (!stored)
        return 1;
    model.invalidate();

    // Larger than a real opening time, so the first run replaces it.
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        PrintFormatDialog::resetFormat();
        QElapsedTimer timer;
        timer.start();
        PrintFormatDialog dialog(&model, count - 3);
        dialog.show();
        // Showing the window leaves its painting to the event loop, so the pending events are
        // handled before the time is read.
        app.processEvents();
        const double seconds = timer.nsecsElapsed() / 1e9;
        best = std::min(best, seconds);
        std::printf("open %d: %.3f s\n", run + 1, seconds);
        dialog.reject();
    }
    std::printf("print format dialog on %d records: best %.3f s (target 0.2 s)\n", count, best);
    return 0;
}
