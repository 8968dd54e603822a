// The record commands over a full set of 30,000 records as the window runs them: Exchange
// of Authors and Keywords, batch entry into Note, Delete selected, restoring the deleted
// records through Restore deleted records (target: 1 s), Send records and Receive records
// up to its dialog. Prints each one's time and the longest time the event loop did not
// turn while it ran (target: 100 ms, so the window keeps repainting). Offscreen.
#include "benchdata.h"
#include "datamodel.h"
#include "dialogrunner.h"
#include "enterfielddialog.h"
#include "mainwindow.h"
#include "messages.h"
#include "movefielddialog.h"
#include "restorerecorddialog.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <memory>

namespace
{

const char* const families[] = { "Smith", "Brown", "Tanaka", "M\u00fcller", "Adams", "Suzuki",
    "Garcia", "Ivanova", "Okafor", "Nguyen", "Larsen", "Kim" };
const char* const words[] = { "cell", "growth", "protein", "signal", "membrane", "kinase", "tumour",
    "immune", "receptor", "pathway", "neuron", "gene" };

// A set with authors and keywords indexed, stored in batches as an import stores them.
bool createSet(const QString& path, int count)
{
    DataModel model;
    model.setDatabaseFileNames(path);
    if (model.createDatabase({ true, true, false, false, false, false }, QStringLiteral("bench"))
        != 0)
        return false;
    model.initializeDatabase();
    model.beginBatch();
    quint32 seed = 11;
    for (int i = 1; i <= count; ++i) {
        tagDataItems record;
        model.clearItems(&record, PlainAccess);
        const int n = model.recordNumber() + 1;
        model.getRecord(n, &record);
        record.item[1] = Bench::pick(families, 12, seed) + QStringLiteral(" J, ")
            + Bench::pick(families, 12, seed) + QStringLiteral(" K");
        record.item[2] = Bench::pick(words, 12, seed) + QStringLiteral(" title %1").arg(i);
        record.item[3] = QStringLiteral("J Biol Chem %1(2):%2-%3").arg(i % 300).arg(i).arg(i + 9);
        record.item[4] = QStringLiteral("2001");
        record.item[5]
            = Bench::pick(words, 12, seed) + QStringLiteral(", ") + Bench::pick(words, 12, seed);
        record.item[8] = QStringLiteral("EJ");
        record.modifiedItems = StoredItemMask;
        if (model.putRecord(n, &record) != 1)
            return false;
        if (i % 1000 == 0 && model.commitBatch() != 0)
            return false;
    }
    return model.endBatch() == 0;
}

void selectAll(DataModel* model)
{
    // Element 0 is not a row.
    QVector<short> rows { 0 };
    for (int n = 1; n <= model->recordNumber(); ++n)
        rows << short(n);
    model->multiSelect(rows);
}

// Runs one command with a timer ticking every 5 ms and prints its time and the longest
// gap between two ticks. The command may call restart() where the part to time begins.
void measure(const char* name, const std::function<void(const std::function<void()>&)>& command)
{
    QCoreApplication::processEvents();
    Bench::StallWatch stalls;
    QElapsedTimer clock;
    clock.start();
    command([&] {
        clock.restart();
        stalls.restart();
    });
    const qint64 elapsed = clock.elapsed();
    const qint64 longest = stalls.longestStall();
    std::printf("%-44s %6lld ms; longest stall of the event loop %4lld ms (target 100 ms)\n", name,
        elapsed, longest);
}

void measure(const char* name, const std::function<void()>& command)
{
    measure(name, [&](const std::function<void()>&) { command(); });
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = Bench::recordCount(argc, argv);
    QTemporaryDir folder;
    Bench::useFolder(folder);
    Messages::setHandler([](const Messages::Request&) { return QMessageBox::Ok; });
    QString path = folder.filePath(QStringLiteral("bench.ref"));
    if (!createSet(path, count)) {
        std::fprintf(stderr, "cannot create the data file\n");
        return 1;
    }
    auto window = std::make_unique<MainWindow>(0, false, true);
    if (window->openDataFiles(path, true, 0) != 0)
        return 1;
    window->show();
    window->jump(1);
    DataModel* model = window->recordModel();
    std::printf("%d records\n", model->recordNumber());

    selectAll(model);
    measure("Move/exchange fields: Authors and Keywords", [&] {
        MoveFieldDialog dialog(model, window.get());
        dialog.fieldABox->setCurrentIndex(0);
        dialog.fieldBBox->setCurrentIndex(4);
        dialog.exchangeButton->setChecked(true);
        dialog.show();
        dialog.okButton->click();
        window->renewDisplay(window->recordModel()->index(0, 1));
    });
    measure("Enter data to fields: Note, at the tail", [&] {
        EnterFieldDialog dialog(model, window.get());
        dialog.fieldBox->setCurrentIndex(10);
        dialog.textEdit->setText(QStringLiteral("checked"));
        dialog.enterAfterButton->setChecked(true);
        dialog.show();
        dialog.okButton->click();
        window->renewDisplay(window->recordModel()->index(0, 1));
    });
    measure("Delete selected records", [&] { window->delManyRec(); });
    std::printf("  %d records left, %d deleted\n", model->recordNumber(), model->deletedNumber());
    // Every deleted record chosen in the restore dialog; the time runs from its end.
    measure("Restore deleted records: all chosen", [&](const std::function<void()>& restart) {
        DialogRunner::setRunner([&](QDialog& dialog) {
            auto* restore = qobject_cast<RestoreRecordDialog*>(&dialog);
            while (restore != nullptr && dialog.result() != QDialog::Accepted)
                restore->restore();
            restart();
            return dialog.result();
        });
        window->restoreManyRec();
        DialogRunner::setRunner(nullptr);
    });
    std::printf("  %d records, %d deleted\n", model->recordNumber(), model->deletedNumber());

    selectAll(model);
    measure("Send records: all selected", [&] { window->sendRecord(); });
    std::printf("  %lld characters on the clipboard\n",
        static_cast<long long>(QApplication::clipboard()->text().size()));
    // The same text from a set of another name, received up to the dialog.
    QString text = QApplication::clipboard()->text();
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    QStringList first = text.left(end).split(QLatin1Char(' '));
    first[3] = QStringLiteral("elsewhere");
    text = first.join(QLatin1Char(' ')) + text.mid(end);
    QApplication::clipboard()->setText(text);
    text.clear();
    measure("Receive records: up to the dialog", [&](const std::function<void()>&) {
        QElapsedTimer clock;
        clock.start();
        DialogRunner::setRunner([&](QDialog& dialog) {
            std::printf("  the dialog showed after %lld ms\n", clock.elapsed());
            dialog.reject();
            return int(QDialog::Rejected);
        });
        window->receiveRecord();
        DialogRunner::setRunner(nullptr);
    });
    window.reset();
    Messages::setHandler(nullptr);
    return 0;
}
