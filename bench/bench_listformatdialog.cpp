// Opens the list format dialog on a 30,000-record data file, previews included, and times
// it (target: 0.2 s); also times a group search that visits every record.
#include "benchdata.h"
#include "datamodel.h"
#include "listdisplaysettings.h"
#include "listformatdialog.h"
#include "messages.h"
#include "names.h"
#include "settings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTableWidget>
#include <QTemporaryDir>
#include <cstdio>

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
        record.item[3] = QStringLiteral("J Biol Chem %1(2):%2-%3").arg(i % 300).arg(i).arg(i + 9);
        record.item[4] = QString::number(1950 + i % 70);
        // One review in the middle; the rest are journal articles.
        record.item[8] = i == count / 2 ? QStringLiteral("ER") : QStringLiteral("EJ");
    });
    if (!stored)
        return 1;
    model.invalidate();

    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        ListFormatDialog::resetFormats();
        QElapsedTimer timer;
        timer.start();
        ListFormatDialog dialog(&model);
        dialog.startOutputFormat(count - 3, true, folder.path(), QString(), QString());
        dialog.show();
        app.processEvents();
        const double seconds = timer.nsecsElapsed() / 1e9;
        best = std::min(best, seconds);
        std::printf("open %d: %.3f s\n", run + 1, seconds);
        if (run == 0) {
            // The only review is the shown one after the first search: the second visits
            // every record once.
            dialog.formatWidget->setCurrentCell(1, 0);
            timer.restart();
            dialog.findNext();
            const double found = timer.nsecsElapsed() / 1e9;
            std::printf("group search to the review: %.3f s\n", found);
        }
        dialog.reject();
    }
    std::printf("list format dialog on %d records: best %.3f s (target 0.2 s)\n", count, best);
    return 0;
}
