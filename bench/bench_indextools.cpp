// Times rebuilding the index of a 30,000-record data file (authors, keywords and keys that
// check duplication) and listing every key of it to a file.
#include "benchdata.h"
#include "buildindexdialog.h"
#include "datamodel.h"
#include "indexlist.h"
#include "messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>

namespace
{

// Fills a new data file with generated records, then runs two index tools on it in turn.
// BuildIndexDialog is never shown: its boxes are ticked and its button clicked from code.
// IndexList then writes the keys to a text file, so the rebuild has to come first. The exit code
// is 1 when the data file cannot be set up; the outcome of the rebuild appears in its printed
// line.
const char* const families[] = { "Smith", "Brown", "Tanaka", "Müller", "Adams", "Zhou", "Garcia",
    "Ivanova", "Okafor", "Nguyen", "Larsen", "Kim" };
const char* const words[] = { "cell", "growth", "protein", "signal", "membrane", "kinase", "tumour",
    "immune", "receptor", "pathway", "neuron", "gene" };

} // namespace

int main(int argc, char** argv)
{
    // QApplication picks its platform plugin while it is constructed, so any choice of platform
    // has to be made before it.
    Bench::headless();
    QApplication app(argc, argv);
    const int count = Bench::recordCount(argc, argv);
    QTemporaryDir folder;
    Bench::useFolder(folder);
    Bench::printMessages();

    DataModel model;
    if (!Bench::createDataFile(folder, model))
        return 1;
    quint32 seed = 11;
    for (int n = 1; n <= count; ++n) {
        tagDataItems record;
        model.clearItems(&record, 0);
        // One past the present count, so each pass appends a record.
        const int row = model.recordNumber() + 1;
        if (model.getRecord(row, &record) != 0)
            return 1;
        // arg() binds tighter than +, so it fills only the literal it is called on: record 501
        // gets the author suffix " 1A, ".
        record.item[1] = Bench::pick(families, 12, seed) + QStringLiteral(" %1A, ").arg(n % 500)
            + Bench::pick(families, 12, seed) + QStringLiteral(" B");
        record.item[2] = QStringLiteral("Study %1 of cells").arg(n);
        // Record 91 becomes "J Bench 2:91-100", since 91 % 90 + 1 is 2.
        record.item[3] = QStringLiteral("J Bench %1:%2-%3").arg(n % 90 + 1).arg(n).arg(n + 9);
        record.item[4] = QString::number(1980 + n % 40);
        record.item[5] = Bench::pick(words, 12, seed) + QStringLiteral(", ")
            + Bench::pick(words, 12, seed) + QStringLiteral(" %1").arg(n % 300);
        record.item[8] = QStringLiteral("EJ");
        record.modifiedItems = StoredItemMask;
        // Success is 1 here, whereas getRecord above reports it with 0.
        if (model.putRecord(row, &record) != 1)
            return 1;
    }

    QElapsedTimer timer;
    timer.start();
    BuildIndexDialog dialog(&model, nullptr);
    dialog.authorBox->setChecked(true);
    dialog.keywordBox->setChecked(true);
    dialog.verifyBox->setChecked(true);
    // click() emits its signal before returning, so slots connected directly have finished when
    // the result and the time are read. Creating the dialog counts towards the time as well.
    dialog.okButton->click();
    std::printf("%-40s %s  %6lld ms (target <= 3000 ms)\n", "rebuild the index",
        dialog.result() ? "ok    " : "FAILED", static_cast<long long>(timer.elapsed()));

    timer.restart();
    const QString target = folder.filePath(QStringLiteral("keys.txt"));
    IndexList list(&model, { 1, 0, 0, 2 });
    const int keywords = list.listup(model.databaseFileName(), target);
    std::printf("%-40s %d keywords, %lld KB  %6lld ms (target <= 2000 ms)\n",
        "list every key to a file", keywords,
        static_cast<long long>(QFileInfo(target).size() / 1024),
        static_cast<long long>(timer.elapsed()));
    return 0;
}
