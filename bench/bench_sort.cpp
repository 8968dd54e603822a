// Creates a data file of 30,000 records and sorts it by three keys, printing the times:
// the sort engine alone, a list sort by one column and the sort dialog's data sort.
#include "benchdata.h"
#include "datamodel.h"
#include "listdisplaysettings.h"
#include "settings.h"
#include "sortdialog.h"
#include "sortexecute.h"
#include "sortinformationdialog.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace
{

const char* const families[] = { "Smith", "Brown", "Tanaka", "Müller", "Adams", "Zhou", "Garcia",
    "Ivanova", "Okafor", "Nguyen", "Larsen", "Kim" };
const char* const words[] = { "cell", "growth", "protein", "signal", "membrane", "kinase", "tumour",
    "immune", "receptor", "pathway", "neuron", "gene" };

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int count = Bench::recordCount(argc, argv);
    QTemporaryDir folder;
    Bench::useFolder(folder);

    DataModel model;
    if (!Bench::createDataFile(folder, model))
        return 1;

    QElapsedTimer timer;
    timer.start();
    quint32 seed = 7;
    const bool stored = Bench::storeRecords(model, count, [&](tagDataItems& record, int i) {
        record.item[1] = Bench::pick(families, 12, seed) + QStringLiteral(" J<br>")
            + Bench::pick(families, 12, seed) + QStringLiteral(" K");
        record.item[2] = Bench::pick(words, 12, seed) + QLatin1Char(' ')
            + Bench::pick(words, 12, seed) + QLatin1Char(' ') + Bench::pick(words, 12, seed)
            + QStringLiteral(" %1").arg(i);
        record.item[4] = QString::number(1950 + int(seed >> 8) % 70);
    });
    if (!stored)
        return 1;
    std::printf("stored %d records: %lld ms\n", model.recordNumber(),
        static_cast<long long>(timer.restart()));

    QVector<tagRecordTable> rows;
    for (int n = 1; n <= model.recordNumber(); ++n)
        rows.append({ &model, short(model.physicalNumber(n)) });
    tagSortOption option;
    option.targets[0] = 23; // first author
    option.targets[1] = 4; // year
    option.targets[2] = 2; // full title
    option.reversed[1] = true;
    option.rangeStart = 1;
    option.rangeEnd = model.recordNumber();
    SortExecute sort(rows, &option, nullptr);
    const QVector<short> order = sort.execSort();
    std::printf("three-key sort of %d rows: %lld ms (%s; target 100 ms)\n", int(rows.size()),
        static_cast<long long>(timer.restart()), order.isEmpty() ? "failed" : "done");

    model.startSort(3, false);
    std::printf("list sort by one column: %lld ms (target 50 ms)\n",
        static_cast<long long>(timer.restart()));

    // The three keys again over the rows as the list now stands: records far apart in turn.
    QVector<tagRecordTable> listed;
    for (int n = 1; n <= model.recordNumber(); ++n)
        listed.append({ &model, short(model.physicalNumber(n)) });
    timer.restart();
    SortExecute again(listed, &option, nullptr);
    const bool resorted = !again.execSort().isEmpty();
    std::printf("three-key sort of the rows in the list's order: %lld ms (%s)\n",
        static_cast<long long>(timer.restart()), resorted ? "done" : "failed");

    // The dialog sorts the whole list (first author, year descending, title), puts the new
    // order into the model and writes its settings.
    model.clearSort(false);
    SortDialog dialog;
    dialog.startDataSort(&model, model.recordNumber(), 1);
    dialog.priority1Box->setCurrentIndex(3);
    dialog.priority2Box->setCurrentIndex(6);
    dialog.reversed2Box->setChecked(true);
    dialog.priority3Box->setCurrentIndex(7);
    timer.restart();
    dialog.okButton->click();
    const bool sorted = dialog.result() == QDialog::Accepted && model.physicalNumber(1) > 0;
    std::printf("sort dialog's data sort of %d records by three keys: %lld ms (%s)\n",
        model.recordNumber(), static_cast<long long>(timer.elapsed()), sorted ? "done" : "failed");

    // Keeping that order in the data file, as at closing, and reading it back.
    timer.restart();
    const bool saved = SortInformationDialog::saveSortLink(&model, nullptr, nullptr);
    std::printf("storing the order of %d records: %lld ms (%s)\n", model.recordNumber(),
        static_cast<long long>(timer.restart()), saved ? "done" : "failed");
    const int first = model.physicalNumber(1);
    model.clearSort(false);
    const bool restored = SortInformationDialog::restoreSortLink(&model, nullptr, nullptr)
        && model.physicalNumber(1) == first;
    std::printf("restoring it: %lld ms (%s)\n", static_cast<long long>(timer.elapsed()),
        restored ? "done" : "failed");
    return order.isEmpty() || !sorted || !saved || !restored ? 1 : 0;
}
