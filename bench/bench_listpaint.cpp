// Paints one page of the record list (40 rows) whose item cells each hold 5,000
// characters, as a list showing the Comment column does, and prints the time per page.
// Target: 20 ms a page.
#include "listdelegate.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace
{

// Shows a table drawn by ListDelegate in a window large enough for all filled rows, then renders
// its viewport into an image again and again, so each round paints the whole page. Wall and
// processor time are kept for each round and sorted at the end for the medians and the best time.
// Cell texts come from a generator seeded by row and column, so every run paints the same content.
const char* const words[] = { "cell", "growth", "protein", "signal", "membrane", "kinase", "tumour",
    "immune", "receptor", "pathway", "neuron", "gene", "\xe7\xb4\xb0\xe8\x83\x9e",
    "\xe3\x81\x9f\xe3\x82\x93\xe3\x81\xb1\xe3\x81\x8f\xe8\xb3\xaa" };

QString longText(quint32 seed)
{
    QString text;
    while (text.size() < 5000) {
        // The unsigned arithmetic wraps by definition. The word is picked from the bits above the
        // lowest 16, because the low bits of such a generator repeat in short cycles. The 14 below
        // must match the length of words.
        seed = seed * 1103515245u + 12345u;
        text += QString::fromUtf8(words[(seed >> 16) % 14]) + QLatin1Char(' ');
    }
    // The loop may overshoot by part of a word; the cut makes each text exactly 5,000 units long.
    return text.left(5000);
}

// Processor time of this thread, so that other work on a shared machine counts less.
double threadMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    // Must precede QApplication, which reads the variable when constructed. A platform the user
    // has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = 40;
    const int widths[] = { 60, 220, 320, 160, 260, 420 };
    const int columns = 6;

    QStandardItemModel model(rows + 1, columns);
    for (int row = 0; row < rows; ++row) {
        model.setItem(row, 0, new QStandardItem(QString::number(row + 1)));
        for (int column = 1; column < columns; ++column)
            model.setItem(
                row, column, new QStandardItem(longText(quint32(row * columns + column))));
    }

    QTableView view;
    // A view does not own its delegate, so the view is also passed as parent to have it deleted.
    view.setItemDelegate(new ListDelegate(&view));
    view.setModel(&model);
    view.setFont(QFont(QStringLiteral("Arial"), 14));
    view.verticalHeader()->hide();
    // The row height comes from the font, so the font has to be set first.
    view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height());
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    int total = 0;
    for (int column = 0; column < columns; ++column) {
        view.setColumnWidth(column, widths[column]);
        total += widths[column];
    }
    // The widths add up to 1,440, giving a window 1,480 wide; the spare 40 pixels each way leave
    // room for the frame.
    view.resize(
        total + 40, view.horizontalHeader()->height() + rows * view.fontMetrics().height() + 40);
    view.show();
    // Lets the show and layout events run before the viewport's size is taken for the image.
    QCoreApplication::processEvents();

    QWidget* page = view.viewport();
    QImage image(page->size(), QImage::Format_ARGB32_Premultiplied);
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20;
    std::vector<double> times;
    std::vector<double> processor;
    QElapsedTimer timer;
    // An argument of 0 or one that is no number still gives one round, so the medians below never
    // index an empty vector.
    for (int i = 0; i < qMax(1, rounds); ++i) {
        image.fill(Qt::white);
        const double start = threadMilliseconds();
        timer.start();
        page->render(&image);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        processor.push_back(threadMilliseconds() - start);
    }
    // The two lists are sorted separately, so their medians may come from different rounds. With
    // 20 rounds, index 10 is the upper of the two middle values.
    std::sort(times.begin(), times.end());
    std::sort(processor.begin(), processor.end());
    std::printf("page of %d rows, %d item columns of 5,000 characters: median %.2f ms "
                "(processor %.2f ms), best %.2f ms (target 20 ms)\n",
        rows, columns - 1, times[times.size() / 2], processor[processor.size() / 2], times.front());
    return 0;
}
