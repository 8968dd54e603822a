#ifndef REFHEADER_H
#define REFHEADER_H

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QtEndian>
#include <cstddef>
#include <cstring>

// Sizes and limits shared by the three files of a data-file set.
constexpr int RefHeaderLength = 156;
constexpr int RefMaxRecords = 30000;
constexpr int RefRecordLength = 4096; // ".ref"
constexpr int OvfRecordLength = 2048; // ".ovf"
constexpr int IdxRecordLength = 902; // ".idx"
constexpr int IndexKeyLength = 26; // 16-bit units including the NUL

// File option flags (fileOptions).
constexpr int OptionAutoSort = 0x0001;
constexpr int OptionRenewDate = 0x0002;
constexpr int OptionAutoSelect = 0x0004;

// Index flags (indexFlags).
constexpr int IndexAuthors = 0x0002;
constexpr int IndexVerifyKeys = 0x0008;
constexpr int IndexKeywords = 0x0020;
constexpr int IndexUidVerify = 0x1000;

// The 156-byte header at the start of every ".ref", ".ovf" and ".idx" file, in its disk
// order. On disk every number is little-endian; use fromBytes/toBytes, never memcpy the
// struct, so the bytes are the same on any host.
struct RefHeader {
    qint16 freeHead = 0; // 0: most recently deleted record, -1 for none
    qint16 fileOptions = 0; // 2
    qint16 sortHead = 0; // 4: first record of the stored order, 0 for none
    qint16 deletedCount = 0; // 6
    qint16 recordCount = 0; // 8: records after the header, deleted ones included
    qint16 maxRecords = 0; // 10
    quint16 recordLength = 0; // 12
    quint16 headerLength = 0; // 14
    qint16 sortKeys[3] = { 0, 0, 0 }; // 16, 18, 20
    qint16 sortFlags = 0; // 22
    qint16 indexFlags = 0; // 24
    qint16 equalKeys = 0; // 26
    qint16 keyLength = 0; // 28
    qint16 rootPage = 0; // 30
    QChar date[9] = {}; // 32: "yy/MM/dd"
    QChar comment[36] = {}; // 50
    QChar version[5] = {}; // 122: "4.00"
    QChar signature[12] = {}; // 132: "RefDataFile"

    static RefHeader fromBytes(const char* bytes);
    void toBytes(char* bytes) const;
    QByteArray toByteArray() const;

    // NUL-terminated text fields as strings, and set from strings (cut to fit).
    static QString fieldText(const QChar* field, int size);
    static void setFieldText(QChar* field, int size, const QString& text);
};

static_assert(sizeof(RefHeader) == RefHeaderLength, "header layout");
static_assert(offsetof(RefHeader, sortKeys) == 16, "header layout");
static_assert(offsetof(RefHeader, rootPage) == 30, "header layout");
static_assert(offsetof(RefHeader, date) == 32, "header layout");
static_assert(offsetof(RefHeader, comment) == 50, "header layout");
static_assert(offsetof(RefHeader, version) == 122, "header layout");
static_assert(offsetof(RefHeader, signature) == 132, "header layout");

// Little-endian 16-bit words in a byte buffer.
inline qint16 getWord(const char* bytes, int offset)
{
    return qFromLittleEndian<qint16>(bytes + offset);
}

inline void putWord(char* bytes, int offset, int value)
{
    qToLittleEndian<qint16>(qint16(value), bytes + offset);
}

namespace RefHeaderDetail
{
inline void readUnits(const char* bytes, int offset, QChar* out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = QChar(qFromLittleEndian<quint16>(bytes + offset + 2 * i));
}

inline void writeUnits(char* bytes, int offset, const QChar* in, int count)
{
    for (int i = 0; i < count; ++i)
        qToLittleEndian<quint16>(in[i].unicode(), bytes + offset + 2 * i);
}
} // namespace RefHeaderDetail

inline RefHeader RefHeader::fromBytes(const char* bytes)
{
    RefHeader h;
    h.freeHead = getWord(bytes, 0);
    h.fileOptions = getWord(bytes, 2);
    h.sortHead = getWord(bytes, 4);
    h.deletedCount = getWord(bytes, 6);
    h.recordCount = getWord(bytes, 8);
    h.maxRecords = getWord(bytes, 10);
    h.recordLength = quint16(getWord(bytes, 12));
    h.headerLength = quint16(getWord(bytes, 14));
    for (int i = 0; i < 3; ++i)
        h.sortKeys[i] = getWord(bytes, 16 + 2 * i);
    h.sortFlags = getWord(bytes, 22);
    h.indexFlags = getWord(bytes, 24);
    h.equalKeys = getWord(bytes, 26);
    h.keyLength = getWord(bytes, 28);
    h.rootPage = getWord(bytes, 30);
    RefHeaderDetail::readUnits(bytes, 32, h.date, 9);
    RefHeaderDetail::readUnits(bytes, 50, h.comment, 36);
    RefHeaderDetail::readUnits(bytes, 122, h.version, 5);
    RefHeaderDetail::readUnits(bytes, 132, h.signature, 12);
    return h;
}

inline void RefHeader::toBytes(char* bytes) const
{
    putWord(bytes, 0, freeHead);
    putWord(bytes, 2, fileOptions);
    putWord(bytes, 4, sortHead);
    putWord(bytes, 6, deletedCount);
    putWord(bytes, 8, recordCount);
    putWord(bytes, 10, maxRecords);
    putWord(bytes, 12, recordLength);
    putWord(bytes, 14, headerLength);
    for (int i = 0; i < 3; ++i)
        putWord(bytes, 16 + 2 * i, sortKeys[i]);
    putWord(bytes, 22, sortFlags);
    putWord(bytes, 24, indexFlags);
    putWord(bytes, 26, equalKeys);
    putWord(bytes, 28, keyLength);
    putWord(bytes, 30, rootPage);
    RefHeaderDetail::writeUnits(bytes, 32, date, 9);
    RefHeaderDetail::writeUnits(bytes, 50, comment, 36);
    RefHeaderDetail::writeUnits(bytes, 122, version, 5);
    RefHeaderDetail::writeUnits(bytes, 132, signature, 12);
}

inline QByteArray RefHeader::toByteArray() const
{
    QByteArray bytes(RefHeaderLength, '\0');
    toBytes(bytes.data());
    return bytes;
}

inline QString RefHeader::fieldText(const QChar* field, int size)
{
    int n = 0;
    while (n < size && field[n].unicode() != 0)
        ++n;
    return QString(field, n);
}

inline void RefHeader::setFieldText(QChar* field, int size, const QString& text)
{
    const int n = qMin(int(text.size()), size - 1);
    for (int i = 0; i < size; ++i)
        field[i] = i < n ? text.at(i) : QChar(0);
}

#endif
