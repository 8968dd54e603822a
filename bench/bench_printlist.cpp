// Prints 30,000 generated records into a PDF file as File > Print does, printing the time,
// the page count, the longest time the event loop did not turn (target: 100 ms, so the
// window keeps repainting) and the peak memory of the process (target: 100 MB).
#include "benchdata.h"
#include "characters.h"
#include "datamodel.h"
#include "listformatdialog.h"
#include "listprinter.h"
#include "names.h"
#include "pageformat.h"
#include "settings.h"
#include "textoutput.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>

namespace
{

// Stores generated records, has them laid out as a list of page texts, and passes those pages to a
// printer that writes a PDF file. A repeating timer runs alongside the layout and the printing,
// and the gaps between its ticks show how long the event loop was held up. The page count is then
// read from the bytes of the finished file.
const char* const families[] = { "Smith", "Brown", "Tanaka", "M\u00fcller", "Adams", "Suzuki",
    "Garcia", "Ivanova", "Okafor", "Nguyen", "Larsen", "Kim" };
// Both arrays hold 12 entries and the calls that pick from them pass 12 as a literal, so the sizes
// and the calls must change together.
const char* const words[] = { "cell", "growth", "protein", "signal", "membrane", "kinase", "tumour",
    "immune", "receptor", "pathway", "neuron", "gene" };

// On Linux ru_maxrss is in kilobytes and is a high-water mark: it does not fall when memory is
// freed.
long peakKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int count = Bench::recordCount(argc, argv);
    QTemporaryDir folder;
    Bench::useFolder(folder);
    setFieldSeparators(QStringList());

    DataModel model;
    if (!Bench::createDataFile(folder, model))
        return 1;
    quint32 seed = 7;
    const bool stored = Bench::storeRecords(model, count, [&](tagDataItems& record, int i) {
        record.item[1] = Bench::pick(families, 12, seed) + QStringLiteral(" J, ")
            + Bench::pick(families, 12, seed) + QStringLiteral(" K");
        record.item[2] = Bench::pick(words, 12, seed) + QLatin1Char(' ')
            + Bench::pick(words, 12, seed) + QStringLiteral(" <i>in vivo</i> %1").arg(i);
        record.item[3] = QStringLiteral("J Biol Chem %1(2):%2-%3").arg(i % 300).arg(i).arg(i + 9);
        // The shift leaves at most 24 bits, so the int cannot be negative and the years run from
        // 1950 to 2019. A seed of 25600 gives 100, then 30, then 1980.
        record.item[4] = QString::number(1950 + int(seed >> 8) % 70);
        record.item[8] = QStringLiteral("EJ");
    });
    if (!stored)
        return 1;
    model.invalidate();
    // Read after the records are stored, so the memory needed to build the set can be told from
    // what printing adds.
    const long before = peakKilobytes();

    QVector<short> rows;
    for (int row = 1; row <= model.recordNumber(); ++row)
        rows << short(row);
    tagListFormat format;
    ListFormatDialog::setDefaultFormat(&format);
    tagPageFormat setup;
    setup.topMargin = setup.bottomMargin = setup.leftMargin = setup.rightMargin = 20;
    setup.pageNumberPattern = QStringLiteral("-%1-");
    setup.printDataFile = true;
    const QFont font(QStringLiteral("Liberation Serif"), 10);

    // The longest time between two turns of the event loop while printing.
    QElapsedTimer sinceTurn;
    qint64 longestStall = 0;
    QTimer ticker;
    ticker.setInterval(5);
    // restart() returns the time since the last tick and begins the next gap. Ticks at 5, 10 and
    // 130 ms leave 120 as the longest.
    QObject::connect(
        &ticker, &QTimer::timeout, [&] { longestStall = qMax(longestStall, sinceTurn.restart()); });

    const QString pdf = folder.filePath(QStringLiteral("list.pdf"));
    QElapsedTimer timer;
    timer.start();
    // Must be started before the ticker, because restart() needs a timer that is already running.
    sinceTurn.start();
    ticker.start();
    TextOutput output(&model, CodeUtf16, nullptr);
    output.startList(&format, 0, 12);
    const QStringList pages = output.print(rows, font);
    bool printed = false;
    {
        // The printer is destroyed at the end of this block, so its work is finished before the
        // time is taken and the file is read.
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printed = printList(&printer, pages, font, setup, QStringLiteral("bench.ref"));
    }
    // The last gap has no tick to close it, so a stall that lasts until the end of printing is
    // counted here.
    longestStall = qMax(longestStall, sinceTurn.elapsed());
    const qint64 ms = timer.elapsed();
    ticker.stop();
    const long peak = peakKilobytes();
    QFile file(pdf);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    // The shorter text also matches inside "/Type /Pages", so those matches are taken off: 4
    // matches with 1 page tree node give 3 pages.
    const int pageCount = int(bytes.count("/Type /Page") - bytes.count("/Type /Pages"));
    std::printf("printed %d records on %d pages (%lld bytes of PDF) in %lld ms\n", int(rows.size()),
        pageCount, static_cast<long long>(bytes.size()), static_cast<long long>(ms));
    std::printf("longest stall of the event loop: %lld ms (target 100 ms)\n",
        static_cast<long long>(longestStall));
    std::printf("peak memory: %ld MB, %ld MB before printing (target 100 MB)\n", peak / 1024,
        before / 1024);
    return printed ? 0 : 1;
}
