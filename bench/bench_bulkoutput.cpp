// Commands that write a whole set out, on a set of the given size (first argument after the
// command, 30,000 by default): `backup`, the data file's backup into an empty folder as the
// backup dialog's OK makes it, and `csv`, the export of every record through the CSV plug-in.
// Prints the time, when the first progress window showed, and the longest time the event
// loop did not turn. Targets: no slower than the build before, linear from 10,000 to 30,000,
// a progress window within 0.15 s, no stall longer than 0.1 s.
#include "backupdialog.h"
#include "benchdata.h"
#include "characters.h"
#include "exchangeoutput.h"
#include "pluginaccess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

namespace
{
const char* const families[] = { "Smith", "Brown", "Tanaka", "M\u00fcller", "Adams", "Suzuki" };
const char* const words[] = { "cell", "growth", "protein", "signal", "membrane", "kinase" };

// Notes when a progress window first shows.
class ProgressWatch : public QObject
{
public:
    explicit ProgressWatch(const QElapsedTimer& clock)
        : clock(clock)
    {
    }
    qint64 shownAt = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && shownAt < 0
            && qobject_cast<QProgressDialog*>(watched) != nullptr)
            shownAt = clock.elapsed();
        return QObject::eventFilter(watched, event);
    }

private:
    const QElapsedTimer& clock;
};

void measure(const char* name, int count, const std::function<void()>& command)
{
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    ProgressWatch watch(clock);
    qApp->installEventFilter(&watch);
    Bench::StallWatch stalls;
    clock.start();
    command();
    const qint64 elapsed = clock.elapsed();
    const qint64 longest = stalls.longestStall();
    qApp->removeEventFilter(&watch);
    std::printf("%s of %d records: %lld ms; first progress window %lld ms (target 150 ms, -1 = "
                "none); longest stall %lld ms (target 100 ms)\n",
        name, count, elapsed, watch.shownAt, longest);
}
} // namespace

int main(int argc, char** argv)
{
    Bench::headless();
    QApplication app(argc, argv);
    const QString what = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("backup");
    const int count = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 30000;
    QTemporaryDir folder;
    Bench::useFolder(folder);
    Bench::printMessages();
    QDir().mkpath(folder.filePath(QStringLiteral("data")));
    const QString path = folder.filePath(QStringLiteral("data/bench.ref"));
    DataModel model;
    model.setDatabaseFileNames(path);
    if (model.createDatabase({ true, true, false, false, false, false }, QStringLiteral("bench"))
        != 0)
        return 1;
    model.initializeDatabase();
    model.beginBatch();
    quint32 seed = 7;
    if (!Bench::storeRecords(model, count, [&](tagDataItems& record, int i) {
            record.item[1] = Bench::pick(families, 6, seed) + QStringLiteral(" J, ")
                + Bench::pick(families, 6, seed) + QStringLiteral(" K");
            record.item[2] = Bench::pick(words, 6, seed) + QStringLiteral(" title %1").arg(i);
            record.item[3]
                = QStringLiteral("J Biol Chem %1(2):%2-%3").arg(i % 300).arg(i).arg(i + 9);
            record.item[4] = QStringLiteral("2001");
            record.item[5]
                = Bench::pick(words, 6, seed) + QStringLiteral(", ") + Bench::pick(words, 6, seed);
        }))
        return 1;
    model.endBatch();
    QWidget window;
    window.resize(600, 400);
    window.show();
    QCoreApplication::processEvents();

    if (what == QLatin1String("csv")) {
        tagPlugin plugin;
        plugin.path
            = PluginAccess::kindFolder(QStringLiteral("export")) + QStringLiteral("/libcsv.so");
        QVector<short> rows;
        for (int n = 1; n <= model.recordNumber(); ++n)
            rows << short(n);
        QString out = folder.filePath(QStringLiteral("out.csv"));
        int written = 0;
        measure("CSV export", count, [&] {
            ExchangeOutput exporter(&model, &window);
            written = exporter.output(out, plugin, rows, CodeUtf8);
        });
        return written == count ? 0 : 1;
    }
    const QString settings = folder.filePath(QStringLiteral(".vorn"));
    QDir().mkpath(folder.filePath(QStringLiteral("bk")));
    int result = 0;
    measure("Backup", count, [&] {
        BackupDialog dialog(&model, settings, path, &window);
        dialog.directoryEdit->setText(folder.filePath(QStringLiteral("bk")));
        dialog.okButton->click();
        result = dialog.result();
    });
    return result == QDialog::Accepted ? 0 : 1;
}
