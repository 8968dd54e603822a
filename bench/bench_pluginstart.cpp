// The program's start to the first list row, and the first use of a plug-in of each kind, as a
// user meets them: each run is one fresh program, as a start is (`start <records>`, with the
// add-ins of the build's plug-in folder registered as the window registers them; `first
// <kind>`, a real plug-in of the kind loaded and checked as its command loads it). Target: no
// slower than the build before; the start grows with the set no faster than linearly.
#include "benchdata.h"
#include "listview.h"
#include "mainwindow.h"
#include "pluginaccess.h"
#include "plugininterfaces.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPluginLoader>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace
{
// The loader PluginAccess::open takes, whichever build this is compiled against.
template <typename F> struct LoaderOf;
template <typename R, typename L, typename... Rest> struct LoaderOf<R (*)(L&, Rest...)> {
    using type = L;
};
using Loader = LoaderOf<decltype(&PluginAccess::open)>::type;

// Marks the first paint of the list's viewport that shows a row.
class FirstRow : public QObject
{
public:
    explicit FirstRow(QAbstractItemView* list)
        : list(list)
    {
    }
    bool shown = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && list->model() && list->model()->rowCount() > 0)
            shown = true;
        return QObject::eventFilter(watched, event);
    }

private:
    QAbstractItemView* list;
};

int start(int count)
{
    QTemporaryDir folder;
    Bench::useFolder(folder);
    Bench::printMessages();
    QString path = folder.filePath(QStringLiteral("bench.ref"));
    {
        DataModel model;
        if (!Bench::createDataFile(folder, model))
            return 1;
        quint32 seed = 5;
        const char* const words[] = { "cell", "growth", "protein", "signal", "membrane" };
        model.beginBatch();
        if (!Bench::storeRecords(model, count, [&](tagDataItems& record, int i) {
                record.item[1] = Bench::pick(words, 5, seed) + QStringLiteral(" J");
                record.item[2] = QStringLiteral("title %1").arg(i);
                record.item[4] = QStringLiteral("2001");
            }))
            return 1;
        model.endBatch();
    }
    QElapsedTimer clock;
    clock.start();
    auto window = std::make_unique<MainWindow>(0, false, true);
    const qint64 built = clock.elapsed();
    if (window->openDataFiles(path, true, 0) != 0)
        return 1;
    const qint64 opened = clock.elapsed();
    QAbstractItemView* list = window->recordList();
    FirstRow watch(list);
    list->viewport()->installEventFilter(&watch);
    window->show();
    while (!watch.shown && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::printf("start of %d records: window %lld ms, set open %lld ms, first list row %lld ms "
                "(target: the build before)\n",
        count, built, opened, clock.elapsed());
    return watch.shown ? 0 : 1;
}

int firstUse(const QString& kind)
{
    const QString file = kind == QLatin1String("edit") ? QStringLiteral("libauthoraddpunct.so")
        : kind == QLatin1String("import")              ? QStringLiteral("libpubmed.so")
        : kind == QLatin1String("export")              ? QStringLiteral("libcsv.so")
                                                       : QStringLiteral("libpubmedshow.so");
    const QString path = PluginAccess::kindFolder(kind) + QLatin1Char('/') + file;
    QElapsedTimer clock;
    clock.start();
    Loader loader;
    QString problem;
    if (!PluginAccess::open(loader, kind, path, nullptr, nullptr, nullptr, &problem)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(problem));
        return 1;
    }
    const qint64 first = clock.elapsed();
    loader.unload();
    clock.restart();
    Loader again;
    PluginAccess::open(again, kind, path);
    std::printf("first use of the %s kind (%s): %lld ms, the next %lld ms (target: the build "
                "before)\n",
        qPrintable(kind), qPrintable(file), first, clock.elapsed());
    again.unload();
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    Bench::headless();
    QApplication app(argc, argv);
    const QString what = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("start");
    const QString value = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (what == QLatin1String("first"))
        return firstUse(value.isEmpty() ? QStringLiteral("edit") : value);
    return start(value.isEmpty() ? 30000 : value.toInt());
}
