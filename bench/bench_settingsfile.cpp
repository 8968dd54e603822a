// What reading and saving a large settings file costs: a file of the given megabytes
// (1 and 10 by default) of sections and keys as the program writes them, with a few lines a
// reader cannot keep (comments, a line without "="), is read once (a new process's first
// look) and then saved with one value changed (the save reads and lays the file anew).
// Prints the elapsed seconds of each and their seconds a megabyte (median of the runs).
//
// Arguments: the sizes in megabytes ("1 10"); "--runs N" (3); "--file PATH" times a copy of
// the file at PATH instead (a hostile one: no line ends, every line unread, ...).
#include "settings.h"
#include "settingsfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
QByteArray settingsText(qint64 megabytes)
{
    const qint64 size = megabytes << 20;
    QByteArray bytes;
    bytes.reserve(size + 4096);
    bytes += "; written by hand\n[General]\nplatform=nonwin\n";
    for (int section = 0; bytes.size() < size; ++section) {
        bytes += "[section" + QByteArray::number(section) + "]\n";
        for (int key = 0; key < 50 && bytes.size() < size; ++key) {
            bytes += "key" + QByteArray::number(key) + "=value " + QByteArray::number(section)
                + ", " + QByteArray::number(key) + ", \"quoted; text\", 220, 88, 360\n";
        }
        if (section % 1000 == 999)
            bytes += "a line without an equals sign\n";
    }
    return bytes;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QList<qint64> sizes;
    int runs = 3;
    QString given;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--runs") && i + 1 < args.size())
            runs = qMax(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--file") && i + 1 < args.size())
            given = args.at(++i);
        else if (args.at(i).toLongLong() > 0)
            sizes << args.at(i).toLongLong();
    }
    QByteArray givenText;
    if (!given.isEmpty()) {
        QFile file(given);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(given));
            return 1;
        }
        givenText = file.readAll();
        sizes = { qMax<qint64>(1, givenText.size() >> 20) };
    }
    if (sizes.isEmpty())
        sizes = { 1, 10 };
    QTemporaryDir dir;
    for (const qint64 megabytes : sizes) {
        const QByteArray text = given.isEmpty() ? settingsText(megabytes) : givenText;
        std::vector<double> reads;
        std::vector<double> saves;
        for (int run = 0; run < runs; ++run) {
            // A file of its own each run: no copy read before stands in for it.
            const QString path = dir.filePath(
                QStringLiteral("vorn%1-%2.ini").arg(megabytes).arg(run));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                return 1;
            }
            file.close();
            QElapsedTimer timer;
            timer.start();
            {
                Settings settings(path);
                if (settings.read(QStringLiteral("section1"), QStringLiteral("key1")).isNull()
                    && given.isEmpty()) {
                    std::fprintf(stderr, "%s does not read\n", qPrintable(path));
                    return 1;
                }
                reads.push_back(timer.nsecsElapsed() / 1e9);
                timer.start();
                settings.write(QStringLiteral("section1"), QStringLiteral("key1"), run + 1);
                if (!settings.save()) {
                    std::fprintf(stderr, "%s was not saved\n", qPrintable(path));
                    return 1;
                }
                saves.push_back(timer.nsecsElapsed() / 1e9);
            }
            QFile::remove(path);
            const QStringList aside = QDir(dir.path()).entryList(
                { QFileInfo(path).fileName() + QStringLiteral(".*") }, QDir::Files);
            for (const QString& name : aside)
                QFile::remove(dir.filePath(name));
        }
        const double read = median(reads);
        const double save = median(saves);
        std::printf("%lld MB: read %.3f s (%.3f s/MB), save %.3f s (%.3f s/MB), median of %d\n",
            megabytes, read, read / megabytes, save, save / megabytes, runs);
    }
    return 0;
}
