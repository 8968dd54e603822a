// Makes the shipped journal dictionary (vorn.dic, vorn.dix) from a plain list:
//   makedictionary <list file> <output folder>
#include "dictionarywriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <cstdio>

// Reads the list, parses it into entries and writes these out, stopping at the first step that
// fails: status 2 means wrong arguments, 1 a failed step.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program name counts too, so two real arguments give a size of 3.
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: makedictionary <list file> <output folder>\n");
        return 2;
    }
    QFile list(args.at(1));
    if (!list.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "makedictionary: cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    QList<DictionaryEntry> entries;
    QString error;
    // Parsing ends before the output folder is touched, so a rejected list changes nothing there.
    if (!parseDictionaryList(QString::fromUtf8(list.readAll()), &entries, &error)) {
        std::fprintf(stderr, "makedictionary: %s: %s\n", qPrintable(args.at(1)), qPrintable(error));
        return 1;
    }
    // mkpath also succeeds when the folder already exists, so a rerun passes.
    if (!QDir().mkpath(args.at(2)) || writeDictionary(args.at(2), entries, &error) != 0) {
        std::fprintf(stderr, "makedictionary: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
