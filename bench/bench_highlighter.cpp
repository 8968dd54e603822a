// Times a key typed into a 5,000-character paragraph of the record editor with a find
// pattern highlighted: the block is highlighted again after each key, as the editor does.
// Prints, per pattern, the time of highlighting the paragraph whole, the longest and the median time of a key (Latin and Japanese text
// without the letters the first pattern looks for).
//
// Arguments: the number of keys per pattern (40), the paragraph's length (5000).
#include "highlighter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
QString paragraph(const QString& unit, int length)
{
    QString text;
    while (text.size() < length)
        text += unit;
    return text.left(length);
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int keys = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 40;
    const int length = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 5000;
    const QStringList patterns { QStringLiteral("(?:.{0,300}){2}[bc]"),
        QStringLiteral("(x+x+)+y"), QStringLiteral("(a|aa)+$"), QStringLiteral("(.*){1,32000}z"),
        QStringLiteral("\\bcell\\w*"), QStringLiteral("fat.*lazy"), QStringLiteral("細胞"),
        QStringLiteral("x*"), QStringLiteral("(?<=a )\\w+") };
    const QStringList texts { paragraph(QStringLiteral("the fat dog jumps over a lazy ox "), length),
        paragraph(QStringLiteral("細胞の増殖と分化に関する研究である。"), length) };
    std::printf("%-26s %-8s %12s %12s %12s\n", "pattern", "text", "whole ms", "longest ms",
        "median ms");
    for (const QString& text : texts) {
        for (QString pattern : patterns) {
            QTextDocument document;
            document.setPlainText(text);
            // A document tells its changes only once it has a layout, as an editor's has.
            document.documentLayout();
            Highlighter highlighter(&document);
            QElapsedTimer whole;
            whole.start();
            highlighter.setPattern(pattern);
            const double first = double(whole.nsecsElapsed()) / 1e6;
            // The highlighter takes changes once its first pass, queued, has run.
            QCoreApplication::processEvents();
            std::vector<double> times;
            QTextCursor cursor(&document);
            cursor.setPosition(length / 2);
            for (int k = 0; k < keys; ++k) {
                QElapsedTimer clock;
                clock.start();
                cursor.insertText(QStringLiteral("e"));
                times.push_back(double(clock.nsecsElapsed()) / 1e6);
            }
            std::sort(times.begin(), times.end());
            std::printf("%-26s %-8s %12.2f %12.2f %12.2f\n", qPrintable(pattern),
                text.at(0) == QLatin1Char('t') ? "Latin" : "Japanese", first, times.back(),
                times.at(times.size() / 2));
        }
    }
    return 0;
}
