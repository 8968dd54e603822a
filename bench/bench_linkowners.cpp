// Times the look through every record's Memo that registering a link with "Delete" (and
// the link viewer's Delete) makes before an original may go, on a 30,000-record data file
// whose Memos hold "Link:" lines, some of them long enough for the overflow file.
#include "benchdata.h"
#include "datamodel.h"
#include "enterlinkdialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 30000;
    QTemporaryDir folder;
    Bench::useFolder(folder);
    DataModel model;
    if (!Bench::createDataFile(folder, model))
        return 1;
    const QString padding = QStringLiteral("A note on the paper. ").repeated(40);
    const bool stored = Bench::storeRecords(model, count, [&padding](tagDataItems& record, int i) {
        record.item[1] = QStringLiteral("Smith %1A").arg(i % 500);
        record.item[2] = QStringLiteral("Study %1").arg(i);
        record.item[8] = QStringLiteral("EJ");
        record.item[10] = QStringLiteral("Link:bench%1.pdf<br>Link:sub/paper%2.pdf")
                              .arg(i + 1, 5, 10, QLatin1Char('0'))
                              .arg(i)
            + (i % 10 == 0 ? QStringLiteral("<br>") + padding : QString());
    });
    if (!stored)
        return 1;
    const QString dataFile = folder.filePath(QStringLiteral("bench.ref"));
    const QString unnamed = folder.filePath(QStringLiteral("bench/link/nobody.pdf"));
    const QString named = folder.filePath(QStringLiteral("bench/link/sub/paper29999.pdf"));
    for (const QString& path : { unnamed, named }) {
        QElapsedTimer timer;
        timer.start();
        const QString answer = EnterLinkDialog::memoNaming(&model, dataFile, path);
        std::printf("%d records, %s: %lld ms (%s)\n", count,
            path == unnamed ? "named by none" : "named by the last", timer.elapsed(),
            answer.isEmpty() ? "may go" : qPrintable(answer));
    }
    model.closeDatabase();
    return 0;
}
