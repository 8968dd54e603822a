// Writes 30,000 generated records as a formatted list: plain text with line feeding and
// HTML, each in UTF-8 and Shift-JIS, printing the time of each run (target: 2 s each).
#include "benchdata.h"
#include "characters.h"
#include "datamodel.h"
#include "listdisplaysettings.h"
#include "listformatdialog.h"
#include "names.h"
#include "settings.h"
#include "textoutput.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace
{

// Stores generated records, then sends all their rows through four TextOutput runs that share one
// format and one target path. The texts mix Japanese, accented Latin letters and inline tags;
// Shift-JIS has no "ü", so its runs also meet characters they cannot encode directly. A run fails
// when output() returns a different number of entries than the rows it was given, and any failure
// makes the exit code 1. Times and sizes are only printed.
const char* const families[] = { "Smith", "Brown", "田中", "Müller", "Adams", "鈴木", "Garcia",
    "Ivanova", "Okafor", "Nguyen", "Larsen", "Kim" };
const char* const words[] = { "cell", "growth", "protein", "signal", "membrane", "kinase", "腫瘍",
    "immune", "receptor", "pathway", "神経", "gene" };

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
    quint32 seed = 11;
    const bool stored = Bench::storeRecords(model, count, [&](tagDataItems& record, int i) {
        record.item[1] = Bench::pick(families, 12, seed) + QStringLiteral(" J, ")
            + Bench::pick(families, 12, seed) + QStringLiteral(" K, ")
            + Bench::pick(families, 12, seed) + QStringLiteral(" A");
        record.item[2] = Bench::pick(words, 12, seed) + QLatin1Char(' ')
            + Bench::pick(words, 12, seed) + QStringLiteral(" <i>in vivo</i> ")
            + Bench::pick(words, 12, seed) + QStringLiteral(" %1").arg(i);
        record.item[3] = QStringLiteral("J Biol Chem %1(2):%2-%3").arg(i % 300).arg(i).arg(i + 9);
        // After the shift the value is below 2^24, so the cast to int cannot turn negative and the
        // year stays within 1950 to 2019.
        record.item[4] = QString::number(1950 + int(seed >> 8) % 70);
        record.item[8] = QStringLiteral("EJ");
    });
    if (!stored)
        return 1;
    model.invalidate();

    // Rows count from 1 and are held as short, whose largest value is 32,767: 30,000 records fit,
    // and the count must not go beyond that limit.
    QVector<short> rows;
    for (int row = 1; row <= model.recordNumber(); ++row)
        rows << short(row);
    tagListFormat format;
    ListFormatDialog::setDefaultFormat(&format);
    // Set after the defaults are filled in, which could otherwise overwrite it.
    format.lineFeed = true;
    struct Run {
        const char* name;
        int kind;
        int code;
    };
    const Run runs[] = { { "plain text, line feeding, UTF-8", TextOutput::PlainText, CodeUtf8 },
        { "plain text, line feeding, Shift-JIS", TextOutput::PlainText, CodeShiftJis },
        { "HTML, UTF-8", TextOutput::Html, CodeUtf8 },
        { "HTML, Shift-JIS", TextOutput::Html, CodeShiftJis } };
    int failures = 0;
    for (const Run& run : runs) {
        // The character code is fixed at construction while the kind is passed to output(), so
        // each run needs an object of its own.
        TextOutput output(&model, run.code, nullptr);
        output.startList(&format, 0, 12);
        const QString path = folder.filePath(QStringLiteral("list.out"));
        QElapsedTimer timer;
        // Started after startList, so the time covers only the output itself.
        timer.start();
        const int written = output.output(path, rows, run.kind);
        const qint64 ms = timer.elapsed();
        // A new QFileInfo is made for each run, so the size is that of the file just written and
        // not a cached one.
        std::printf("%-40s %6d entries %7lld ms %9lld bytes (target 2000 ms)\n", run.name, written,
            static_cast<long long>(ms), static_cast<long long>(QFileInfo(path).size()));
        if (written != rows.size())
            ++failures;
    }
    return failures ? 1 : 0;
}
