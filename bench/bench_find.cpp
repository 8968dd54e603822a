// Creates a data file of 30,000 records and times finds over it: a plain word over all
// items (the word stands in about 1 % of the records), the same word as a whole word, a
// regular expression, and a comparison on a derived item.
#include "benchdata.h"
#include "datamodel.h"
#include "listdisplaysettings.h"
#include "searchengine.h"
#include "settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace
{

// Both lists hold 12 entries, the size passed to pick() below; a shorter list needs a smaller size
// there, or the index runs past its end.
const char* const families[] = { "Smith", "Brown", "Tanaka", "Müller", "Adams", "Zhou", "Garcia",
    "Ivanova", "Okafor", "Nguyen", "Larsen", "Kim" };
const char* const words[] = { "cell", "growth", "protein", "signal", "membrane", "kinase", "tumour",
    "immune", "receptor", "pathway", "neuron", "gene" };

// A linear congruential step that relies on unsigned 32-bit wrap-around. The low bits of such a
// sequence repeat after short cycles, so only the upper 16 are returned, giving 0 to 65535. The
// caller's seed moves on with each call: from 11 it becomes 3548745448, and the result is 54149.
quint32 next(quint32& seed)
{
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
}

// The remainder selects the entry, so size must not be 0: a draw of 54149 with size 12 gives index
// 5, "Zhou" among the families.
QString pick(const char* const* list, int size, quint32& seed)
{
    return QString::fromUtf8(list[next(seed) % size]);
}

// Each search gets a fresh engine, so no parameters carry over from the one before.
void time(DataModel& model, const char* what, const QString& command, bool word, bool pattern,
    const char* target = "")
{
    SearchEngine engine(&model);
    engine.setParameters(false, Qt::CaseInsensitive, word, pattern);
    QElapsedTimer timer;
    timer.start();
    // Runs inside the timed span, so the printed time covers the preparation as well as the search
    // itself.
    model.prepareFind();
    const int found = engine.execSearch(command, false);
    std::printf("%-44s %6d found  %6lld ms%s\n", what, found,
        static_cast<long long>(timer.elapsed()), target);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = Bench::recordCount(argc, argv);
    QTemporaryDir folder;
    Bench::useFolder(folder);

    DataModel model;
    if (!Bench::createDataFile(folder, model))
        return 1;

    QElapsedTimer timer;
    timer.start();
    // A fixed start value makes repeated runs of one build search the same records, so their times
    // can be compared.
    quint32 seed = 11;
    for (int i = 0; i < count; ++i) {
        tagDataItems record;
        model.clearItems(&record, PlainAccess);
        const int n = model.recordNumber() + 1;
        model.getRecord(n, &record);
        record.item[1] = pick(families, 12, seed) + QStringLiteral(" J\n")
            + pick(families, 12, seed) + QStringLiteral(" K");
        record.item[2] = pick(words, 12, seed) + QLatin1Char(' ') + pick(words, 12, seed)
            + QLatin1Char(' ') + pick(words, 12, seed) + QStringLiteral(" %1").arg(i);
        // For i = 1000 this gives "J Biol Chem 100:3-12". Sources recur here; the title stays
        // distinct because it ends in i.
        record.item[3]
            = QStringLiteral("J Biol Chem %1:%2-%3").arg(i % 300).arg(i % 997).arg(i % 997 + 9);
        record.item[4] = QString::number(1950 + int(next(seed) % 70));
        record.item[5] = pick(words, 12, seed) + QStringLiteral("; ") + pick(words, 12, seed);
        // About one record in a hundred mentions the word looked for.
        record.item[6] = next(seed) % 100 == 0 ? QStringLiteral("see also zebrafish models")
                                               : QStringLiteral("no comment");
        record.modifiedItems = StoredItemMask;
        if (model.putRecord(n, &record) != 1) {
            std::fprintf(stderr, "record %d could not be stored\n", n);
            return 1;
        }
    }
    // This time includes generating the random text, not just storing it.
    std::printf("stored %d records: %lld ms\n", model.recordNumber(),
        static_cast<long long>(timer.elapsed()));

    time(model, "plain word, all items", QStringLiteral("zebrafish"), false, false,
        "  (target 100 ms)");
    // The data holds the word only between spaces, so the same records qualify here as for the
    // plain word.
    time(model, "whole word, all items", QStringLiteral("zebrafish"), true, false);
    time(model, "regular expression, all items", QStringLiteral(":\"zebra(fish)?\\s+mod\""), false,
        true);
    time(model, "regular expression, one item", QStringLiteral("C:zebra.*els"), false, true);
    time(model, "derived item (first author)", QStringLiteral("F:Smith"), false, false);
    // The years drawn run from 1950 to 2019, so the first condition alone leaves about 20 in 70
    // records.
    time(model, "two comparisons", QStringLiteral("Y>=2000 AND K:kinase"), false, false);
    // No text can match, since an x would have to follow the end matched by $. The nested repeats
    // let a run of words be split in very many ways, which makes the failure costly to establish.
    time(model, "runaway pattern, all items", QStringLiteral(":\"(\\w+\\s?)+$x\""), false, true);
    return 0;
}
