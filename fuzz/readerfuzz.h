#ifndef READERFUZZ_H
#define READERFUZZ_H

// The shared body of the tagged readers' fuzz harnesses: feeds bytes to a reader the way
// the host does (decoded line by line, a fresh buffer per record, the end of the input
// marked on the final line) and aborts on what a reader must never do: crash, answer
// anything but 0 or 1, hand out a record not marked complete, or let an item grow past
// what the store keeps. The plain driver replays each corpus (the corpus test); with
// VORN_FUZZ each harness is a libFuzzer target.
#include "characters.h"
#include "dataitems.h"
#include "linereader.h"
#include "texttags.h"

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

// While a record is collected an item holds a few units more than the store keeps, so
// that the final cut sees whole tags; a complete record holds no more than the store keeps.
inline void check(const char* name, const tagDataItems& record, bool complete)
{
    static const QList<int> capacities = maxItemLengths();
    for (int i = 0; i < StoredItemCount; ++i) {
        if (record.item[i].size() > capacities.at(i) + (complete ? -1 : int(ItemTagSlack)))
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
        check(name, record, answer == 1);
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

} // namespace ReaderFuzz

// The harness's entry; the plain driver (fuzzdriver.cpp) or libFuzzer calls it.
#define VORN_READER_FUZZ_MAIN(name, input)                                                  \
    extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)          \
    {                                                                                      \
        input(QByteArray(reinterpret_cast<const char*>(data), int(size)));                 \
        return 0;                                                                          \
    }

#endif
