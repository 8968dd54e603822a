// Times Replace over every comment of a data file, as the Replace dialog runs it (a find of
// the item, then the replace over the records found), for 10,000 and 30,000 records, plain
// and with a tenth of the comments holding real and typed tags and line breaks: e -> E, the
// way back, and a regular expression. Prints each time and its growth from 10,000 to 30,000.
// Each line gives the wall time and the processor time (steadier on a busy machine).
// Target: no slower than the build before Replace read item text through the item-text
// reader, and linear growth (30,000 at most 3.3 times 10,000).
// "bench_replace [count...]" runs the counts given (default 10000 30000).
#include "benchdata.h"
#include "database.h"
#include "datamodel.h"
#include "searchengine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

namespace
{

const char* const families[] = { "Smith", "Brown", "Tanaka", "Müller", "Adams", "Zhou", "Garcia",
    "Ivanova", "Okafor", "Nguyen", "Larsen", "Kim" };
const char* const words[] = { "cell", "growth", "protein", "signal", "membrane", "kinase", "tumour",
    "immune", "receptor", "pathway", "neuron", "gene" };

// A comment as users write them; with tags, one in ten holds effects, a typed tag and a
// line break.
QString comment(int i, bool tags, quint32& seed)
{
    const QString word = Bench::pick(words, 12, seed);
    if (tags && i % 10 == 0)
        return QStringLiteral("Read <b>for the review</b>; the <i>%1</i> section, x<sup>2</sup> "
                              "see<br>the typed <b<i></i>> tag and the methods there.")
            .arg(word);
    return QStringLiteral("Read for the review; see the %1 section and the methods there.")
        .arg(word);
}

bool fill(DataModel& model, int count, bool tags)
{
    quint32 seed = 11;
    // Stored in one batch, as an import stores them: written once, synced once.
    model.database()->beginBatch();
    const bool stored = Bench::storeRecords(model, count, [&](tagDataItems& record, int i) {
        record.item[1] = Bench::pick(families, 12, seed) + QStringLiteral(" J\n")
            + Bench::pick(families, 12, seed) + QStringLiteral(" K");
        record.item[2] = Bench::pick(words, 12, seed) + QLatin1Char(' ')
            + Bench::pick(words, 12, seed) + QStringLiteral(" %1").arg(i);
        record.item[3]
            = QStringLiteral("J Biol Chem %1:%2-%3").arg(i % 300).arg(i % 997).arg(i % 997 + 9);
        record.item[4] = QString::number(1950 + i % 70);
        record.item[6] = comment(i, tags, seed);
    });
    return model.database()->endBatch() == 0 && stored;
}

// Processor time of the process in milliseconds.
double processorMs()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Times {
    double wall = 0;
    double processor = 0;
    double find = 0; // processor time of the find alone
};

// One Replace in the comments: the find, then the replace over what it found; the time of
// both, and the records written.
Times replaceOnce(
    DataModel& model, const QString& find, const QString& by, bool pattern, int* written)
{
    SearchEngine engine(&model);
    engine.setParameters(false, Qt::CaseSensitive, false, pattern);
    QElapsedTimer timer;
    timer.start();
    const double start = processorMs();
    model.prepareFind();
    const QString letter = QString(model.itemHeaderChar(6)) + QLatin1Char(':');
    const QString command
        = pattern ? letter + QLatin1Char('"') + find + QLatin1Char('"') : letter + find;
    const int found = engine.execSearch(command, true);
    const double findTime = processorMs() - start;
    *written = 0;
    if (found > 0) {
        model.setFindResult(found, command, QString());
        *written = engine.execReplace(6, find, by, false);
    }
    const ReplaceReport& report = engine.replaceReport();
    if (report.refused + report.unreadable + report.tooLong > 0)
        std::printf("%d found, %d refused (%s), %d unreadable, %d too long\n", found,
            report.refused, qPrintable(report.refusedWhy), report.unreadable, report.tooLong);
    return { timer.nsecsElapsed() / 1e6, processorMs() - start, findTime };
}

} // namespace

int main(int argc, char** argv)
{
    Bench::headless();
    QCoreApplication app(argc, argv);
    QList<int> counts;
    for (int a = 1; a < argc; ++a)
        counts << QString::fromLocal8Bit(argv[a]).toInt();
    if (counts.isEmpty())
        counts = { 10000, 30000 };
    const char* const runs[] = { "e -> E", "E -> e", "regular expression" };
    QMap<QString, Times> first;
    for (const bool tags : { false, true }) {
        for (const int count : std::as_const(counts)) {
            QTemporaryDir folder;
            Bench::useFolder(folder);
            DataModel model;
            if (!Bench::createDataFile(folder, model) || !fill(model, count, tags))
                return 1;
            for (int r = 0; r < 3; ++r) {
                int written = 0;
                const Times t = r == 0
                    ? replaceOnce(model, QStringLiteral("e"), QStringLiteral("E"), false, &written)
                    : r == 1
                    ? replaceOnce(model, QStringLiteral("E"), QStringLiteral("e"), false, &written)
                    : replaceOnce(model, QStringLiteral("(m)ethods"), QStringLiteral("\\1ETHODS"),
                        true, &written);
                const QString key = QStringLiteral("%1 %2").arg(tags).arg(runs[r]);
                std::printf(
                    "%-6s %6d records, %-18s %6d written %7.0f ms, processor %7.0f ms (find %4.0f)",
                    tags ? "tagged" : "plain", count, runs[r], written, t.wall, t.processor,
                    t.find);
                if (first.contains(key))
                    std::printf("  (%.2f / %.2f times %d records)",
                        t.wall / qMax(1.0, first[key].wall),
                        t.processor / qMax(1.0, first[key].processor), counts.first());
                else
                    first[key] = t;
                std::printf("\n");
                std::fflush(stdout);
            }
        }
    }
    return 0;
}
