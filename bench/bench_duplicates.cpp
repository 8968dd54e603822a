// Times the duplicate check over a 30,000-record data file with no pair, and the
// comparison of two 30,000-record data files that share half their records.
#include "benchdata.h"
#include "checkduplicationdialog.h"
#include "datamodel.h"
#include "filedifferencedialog.h"
#include "messages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>

namespace
{

// fill() indexes this list with % 12, so its length and that number must change together. The
// names are UTF-8 bytes, which is why they pass through fromUtf8().
const char* const families[] = { "Smith", "Brown", "Tanaka", "Müller", "Adams", "Zhou", "Garcia",
    "Ivanova", "Okafor", "Nguyen", "Larsen", "Kim" };

// Records first to first + count - 1 of one numbering: record n has its own source page,
// so its own duplicate-check key.
bool fill(const QTemporaryDir& folder, const QString& name, int first, int count)
{
    DataModel model;
    model.setDatabaseFileNames(folder.filePath(name));
    if (model.createDatabase({ true, true, true, false, false, false }, QStringLiteral("bench"))
        != 0)
        return false;
    model.initializeDatabase();
    for (int n = first; n < first + count; ++n) {
        tagDataItems record;
        model.clearItems(&record, 0);
        // One past the last record, so each pass appends. The number is read anew because the
        // previous putRecord() has just added a record.
        const int row = model.recordNumber() + 1;
        if (model.getRecord(row, &record) != 0)
            return false;
        // Authors follow the record's number, so both files give a shared record alike.
        record.item[1] = QString::fromUtf8(families[n % 12]) + QStringLiteral(" A, ")
            + QString::fromUtf8(families[(n / 12) % 12]) + QStringLiteral(" B");
        record.item[2] = QStringLiteral("Study number %1 of the growth of cells").arg(n);
        // For n = 25 this gives "J Bench 26:25-34", with the authors "Brown A, Tanaka B" (25 % 12
        // = 1, 25 / 12 = 2) and the year 2005. Volume, year and authors recur, but the first page
        // is n itself and keeps the sources apart.
        record.item[3] = QStringLiteral("J Bench %1:%2-%3").arg(n % 90 + 1).arg(n).arg(n + 9);
        record.item[4] = QString::number(1980 + n % 40);
        record.item[8] = QStringLiteral("EJ");
        // Assigning to item[] leaves this mask untouched, so the changed items have to be marked
        // by hand before the store.
        record.modifiedItems = StoredItemMask;
        if (model.putRecord(row, &record) != 1)
            return false;
    }
    // main() opens a.ref again through a model of its own, so this one lets go of the file first.
    model.closeDatabase();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Bench::headless();
    QApplication app(argc, argv);
    const int count = Bench::recordCount(argc, argv);
    QTemporaryDir folder;
    Bench::useFolder(folder);
    Bench::printMessages();

    QElapsedTimer timer;
    timer.start();
    // With 30,000 records, a.ref holds numbers 1 to 30,000 and b.ref 15,001 to 45,000, so 15,000
    // are shared and each file has 15,000 of its own. The second file is not tried when the first
    // fails.
    if (!fill(folder, QStringLiteral("a.ref"), 1, count)
        || !fill(folder, QStringLiteral("b.ref"), count / 2 + 1, count)) {
        std::fprintf(stderr, "cannot create the data files\n");
        return 1;
    }
    std::printf("two files of %d records made in %lld ms\n", count,
        static_cast<long long>(timer.elapsed()));

    DataModel model;
    model.setDatabaseFileNames(folder.filePath(QStringLiteral("a.ref")));
    if (model.openDatabase(QIODevice::ReadWrite) != 0)
        return 1;
    model.initializeDatabase();
    model.setRecordAlignment();

    timer.restart();
    bool found = false;
    {
        // The inner block destroys the dialog before the clock is read, so the printed time
        // includes building and destroying it.
        CheckDuplicationDialog dialog(&model, nullptr);
        found = dialog.prepareCheckDuplication();
    }
    std::printf("%-46s %s  %6lld ms (target <= 200 ms)\n", "duplicate check, no pair",
        found ? "pair!" : "none ", static_cast<long long>(timer.elapsed()));

    timer.restart();
    // Unlike the dialog above, this one is still alive when the clock is read, so its destruction
    // is not timed.
    FileDifferenceDialog dialog(&model, folder.filePath(QStringLiteral("a.ref")), nullptr);
    dialog.fileNameEdit->setText(folder.filePath(QStringLiteral("b.ref")));
    dialog.getDifference();
    // value() yields 0 for an absent entry, so a short result prints zeros. The counts and the
    // targets are only printed; they do not change the exit code.
    const QVector<int> counts = dialog.result();
    std::printf("%-46s %d/%d/%d  %6lld ms (target <= 3000 ms)\n",
        "comparison, common/unique/missing", counts.value(0), counts.value(1), counts.value(2),
        static_cast<long long>(timer.elapsed()));
    return 0;
}
