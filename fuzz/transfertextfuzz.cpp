// Feeds arbitrary text to the transfer-text reader, as a paste or a drop from another
// program would bring it, and checks what it must hold to: an answer it documents, as
// many records as the first line announces, thirteen items each without a line break,
// and a text written back from what was read reads the same again.
#include "transfertext.h"

#include <QMimeData>
#include <QString>
#include <cstdio>
#include <cstdlib>

namespace
{

void fail(const char* what)
{
    std::fprintf(stderr, "transfertextfuzz: %s\n", what);
    std::abort();
}

bool sameRecords(const QList<tagDataItems>& a, const QList<tagDataItems>& b)
{
    if (a.size() != b.size())
        return false;
    for (int r = 0; r < a.size(); ++r) {
        if (a.at(r).physicalNumber != b.at(r).physicalNumber)
            return false;
        for (int i = 0; i < StoredItemCount; ++i) {
            if (a.at(r).item[i] != b.at(r).item[i])
                return false;
        }
    }
    return true;
}

void run(const QString& text)
{
    TransferHeader header;
    QList<tagDataItems> records;
    const int result = TransferText::read(text, &header, &records);
    if (result < TransferText::BadRecord || result > TransferText::ReadOk)
        fail("an answer outside the documented ones");
    if (result != TransferText::ReadOk) {
        if (!records.isEmpty() || !header.records.isEmpty())
            fail("records left after a failed read");
        return;
    }
    if (records.size() != header.records.size() || records.size() > TransferText::MaxRecords)
        fail("not as many records as announced");
    QString again = TransferText::firstLine(header.current, header.baseName, header.records);
    for (const tagDataItems& record : records) {
        for (int i = 0; i < StoredItemCount; ++i) {
            if (record.item[i].contains(QLatin1Char('\n')))
                fail("an item holds a line break");
        }
        again += TransferText::recordBlock(record);
    }
    TransferHeader header2;
    QList<tagDataItems> records2;
    if (TransferText::read(again, &header2, &records2) != TransferText::ReadOk)
        fail("a written text does not read");
    if (header2.current != header.current || header2.records != header.records)
        fail("a written first line reads differently");
    // Items holding a carriage return come back with "<br>" in its place, as the writer
    // keeps no line break inside an item; every other item comes back unchanged.
    if (!text.contains(QLatin1Char('\r')) && !sameRecords(records, records2))
        fail("written records read differently");
}

// The same bytes as the sender's set id beside a transfer text.
void runSetId(const QByteArray& bytes)
{
    QMimeData data;
    data.setData(TransferText::setIdFormat(), bytes);
    const QByteArray identity = TransferText::setIdentityOf(&data);
    if (identity.size() > 128 || TransferText::idOfIdentity(identity).size() > 64)
        fail("a set identity longer than any");
    // Only the form this program writes names a set.
    if (!identity.isEmpty() && TransferText::idOfIdentity(identity).size() != 16)
        fail("a set identity of another form taken");
    QMimeData again;
    TransferText::attachSetIdentity(&again, identity);
    if (TransferText::setIdentityOf(&again) != identity)
        fail("a set identity does not travel whole");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    run(QString::fromUtf8(bytes));
    run(QString::fromLatin1(bytes));
    runSetId(bytes);
    return 0;
}
