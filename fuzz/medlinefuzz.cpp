// Feeds arbitrary bytes to the MEDLINE reader the way the host does (decoded line by
// line, a final empty line, a fresh buffer per record) and checks what it must never do:
// crash, answer anything but -1, 0 or 1, hand out a record not marked complete, or let an
// item grow past what the store keeps. Built as a plain program that replays files or
// folders (the corpus test), or as a libFuzzer target with -DVORN_LIBFUZZER.
#include "characters.h"
#include "dataitems.h"
#include "linereader.h"
#include "pubmedreader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

namespace
{
void fail(const char* what)
{
    std::fprintf(stderr, "medlinefuzz: %s\n", what);
    std::abort();
}

void check(const tagDataItems& record)
{
    static const QList<int> capacities = maxItemLengths();
    for (int i = 0; i < StoredItemCount; ++i) {
        if (record.item[i].size() > capacities.at(i))
            fail("an item grew past its capacity");
    }
}

void feed(const QByteArray& bytes, int code, int bits)
{
    PubMedReader reader;
    reader.setMessageHandler([](const QString&, const QString&) {});
    reader.setOptionBits(bits);
    reader.importSetup();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    LineReader lines(&buffer, code, 4096);
    tagDataItems record;
    QString line;
    bool more = true;
    while (more) {
        more = lines.readLine(&line);
        if (!more)
            line = QString("");
        const int answer = reader.importText(line, &record);
        if (answer < -1 || answer > 1)
            fail("an answer outside -1, 0, 1");
        if (answer < 0)
            return;
        check(record);
        if (answer == 1) {
            if (record.modifiedItems != -1)
                fail("a record not marked complete");
            record = tagDataItems();
        }
    }
}

void run(const QByteArray& bytes)
{
    for (int code : { int(CodeUtf8), int(CodeShiftJis), int(CodeUtf16) })
        feed(bytes, code, code == CodeUtf8 ? 0x1FF : 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    run(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    return 0;
}

#ifndef VORN_LIBFUZZER
int main(int argc, char** argv)
{
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        QStringList inputs;
        if (QFileInfo(path).isDir()) {
            for (const QFileInfo& file : QDir(path).entryInfoList(QDir::Files, QDir::Name))
                inputs << file.absoluteFilePath();
        } else {
            inputs << path;
        }
        for (const QString& input : inputs) {
            QFile file(input);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "medlinefuzz: cannot read %s\n", qPrintable(input));
                return 1;
            }
            run(file.readAll());
            ++files;
        }
    }
    if (files == 0) {
        std::fprintf(stderr, "medlinefuzz: no input\n");
        return 1;
    }
    std::printf("medlinefuzz: %d inputs replayed\n", files);
    return 0;
}
#endif
