// Feeds arbitrary bytes to the MEDLINE reader the way the host does (decoded line by
// line, a final empty line, a fresh buffer per record) and checks what it must never do:
// crash, answer anything but -1, 0 or 1, hand out a record not marked complete, let an
// item grow past what the store keeps, or hand out an item that begins or ends with a blank.
#include "characters.h"
#include "dataitems.h"
#include "linereader.h"
#include "pubmedreader.h"
#include "texttags.h"

#include <QBuffer>
#include <cstdio>
#include <cstdlib>

namespace
{
void fail(const char* what)
{
    std::fprintf(stderr, "medlinefuzz: %s\n", what);
    std::abort();
}

// While a record is collected an item holds a few units more than the store keeps, so
// that the final cut sees whole tags; never more.
void check(const tagDataItems& record)
{
    static const QList<int> capacities = maxItemLengths();
    for (int i = 0; i < StoredItemCount; ++i) {
        if (record.item[i].size() > capacities.at(i) + ItemTagSlack)
            fail("an item grew past its capacity");
    }
}

// A complete record: every item within what the store keeps, without blanks at its ends.
void checkComplete(const tagDataItems& record)
{
    static const QList<int> capacities = maxItemLengths();
    for (int i = 0; i < StoredItemCount; ++i) {
        const QString& item = record.item[i];
        if (item.size() >= capacities.at(i))
            fail("an item longer than the store keeps");
        if (!item.isEmpty() && (item.front().isSpace() || item.back().isSpace()))
            fail("an item that begins or ends with a blank");
    }
}

void feed(const QByteArray& bytes, int code, int bits, const QString& editorSeparator)
{
    PubMedReader reader;
    reader.setMessageHandler([](const QString&, const QString&) {});
    reader.setOptionBits(bits);
    reader.setFieldSeparators({ editorSeparator, QStringLiteral("(In)"), QStringLiteral("(pp)"),
        QStringLiteral("||") });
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
            checkComplete(record);
            record = tagDataItems();
        }
    }
}

void run(const QByteArray& bytes)
{
    // A user's own editor separator, long enough to crowd the authors, beside the default.
    for (int code : { int(CodeUtf8), int(CodeShiftJis), int(CodeUtf16) }) {
        feed(bytes, code, code == CodeUtf8 ? 0x1FF : 0,
            code == CodeShiftJis ? QStringLiteral("edited by") : QStringLiteral("(Ed)"));
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    run(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    return 0;
}
