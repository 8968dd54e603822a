// Times the look through an import file before it is read (LineReader::checkCode): the
// real-shaped MEDLINE input of bench_import (140 MB, accented names in UTF-8) under the
// default code 1, where the UTF-8 reading is looked for too, and under UTF-8 itself.
// "bench_codecheck [file]" times that file instead. Target: 0.1 s for the 140 MB file, a
// small share of its import (the look is paid before the first record is stored).
#include "characters.h"
#include "linereader.h"
#include "medlinegenerator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    QString input = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (input.isEmpty()) {
        const QString cache = qEnvironmentVariable("VORN_BENCH_INPUT");
        const QString cached = cache + QStringLiteral("/real-30000-1.txt");
        if (!cache.isEmpty() && QFile::exists(cached)) {
            input = cached;
        } else {
            input = folder.filePath(QStringLiteral("pubmed.txt"));
            if (MedlineGenerator::writeReal(input, 30000, 1) < 0) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(input));
                return 1;
            }
        }
    }
    QFile file(input);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(input));
        return 1;
    }
    std::printf("%s: %.1f MB\n", qPrintable(input), file.size() / 1e6);
    for (const int code : { int(CodeShiftJis), int(CodeUtf8) }) {
        double best = 1e9;
        LineReader::CodeCheck check;
        for (int round = 0; round < 5; ++round) {
            file.seek(0);
            QElapsedTimer timer;
            timer.start();
            check = LineReader::checkCode(&file, code);
            best = qMin(best, timer.nsecsElapsed() / 1e9);
        }
        std::printf("look through the file, code %d: best of 5 %6.3f s, %6.2f GB/s (verdict %d, "
                    "read as code %d; target 0.1 s)\n",
            code, best, file.size() / best / 1e9, int(check.verdict), check.code);
    }
    return 0;
}
