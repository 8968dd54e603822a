#ifndef READERFUZZ_H
#define READERFUZZ_H

// The shared body of the tagged readers' fuzz harnesses: feeds bytes to a reader the way
// the host does (decoded line by line, a fresh buffer per record, the end of the input
// marked on the final line) and aborts on what a reader must never do: crash, answer
// anything but 0 or 1, hand out a record not marked complete, or let an item grow past
// what the store keeps. Each harness is a plain program that replays files or folders
// (the corpus test), or a libFuzzer target with -DVORN_LIBFUZZER.
#include "characters.h"
#include "dataitems.h"
#include "linereader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

namespace ReaderFuzz
{

inline void fail(const char* name, const char* what)
{
    std::fprintf(stderr, "%s: %s\n", name, what);
    std::abort();
}

inline void check(const char* name, const tagDataItems& record)
{
    static const QList<int> capacities = maxItemLengths();
    for (int i = 0; i < StoredItemCount; ++i) {
        if (record.item[i].size() > capacities.at(i))
            fail(name, "an item grew past its capacity");
    }
}

template <typename Reader>
void feed(const char* name, Reader& reader, const QByteArray& bytes, int code)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    LineReader lines(&buffer, code, 4096);
    tagDataItems record;
    QString line;
    bool more = true;
    while (more) {
        more = lines.readLine(&line);
        int answer = 0;
        if (more) {
            answer = reader.importText(line, &record);
        } else {
            line = QString("");
            answer = reader.endOfInput(&record);
        }
        if (answer < 0 || answer > 1)
            fail(name, "an answer outside 0, 1");
        check(name, record);
        if (answer == 1) {
            if (record.modifiedItems != -1)
                fail(name, "a record not marked complete");
            record = tagDataItems();
        }
    }
}

// Every reader reads each input in three codes, with all options and with none.
template <typename Reader>
void run(const char* name, const QByteArray& bytes, int allOptions)
{
    for (int code : { int(CodeUtf8), int(CodeShiftJis), int(CodeEucJp), int(CodeUtf16) }) {
        Reader reader;
        reader.setOptionBits(code == CodeUtf8 || code == CodeEucJp ? allOptions : 0);
        reader.importSetup();
        feed(name, reader, bytes, code);
    }
}

inline int replay(const char* name, int argc, char** argv, void (*input)(const QByteArray&))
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
        for (const QString& each : inputs) {
            QFile file(each);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "%s: cannot read %s\n", name, qPrintable(each));
                return 1;
            }
            input(file.readAll());
            ++files;
        }
    }
    if (files == 0) {
        std::fprintf(stderr, "%s: no input\n", name);
        return 1;
    }
    std::printf("%s: %d inputs replayed\n", name, files);
    return 0;
}

} // namespace ReaderFuzz

#ifdef VORN_LIBFUZZER
#define VORN_READER_FUZZ_MAIN(name, input)                                                  \
    extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)          \
    {                                                                                      \
        input(QByteArray(reinterpret_cast<const char*>(data), int(size)));                 \
        return 0;                                                                          \
    }
#else
#define VORN_READER_FUZZ_MAIN(name, input)                                                  \
    extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)          \
    {                                                                                      \
        input(QByteArray(reinterpret_cast<const char*>(data), int(size)));                 \
        return 0;                                                                          \
    }                                                                                      \
    int main(int argc, char** argv) { return ReaderFuzz::replay(name, argc, argv, input); }
#endif

#endif
