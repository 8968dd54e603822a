#ifndef CHAINSETFIXTURE_H
#define CHAINSETFIXTURE_H

#include "datafile.h"
#include "datafilecheck.h"
#include "recordimage.h"
#include "refheader.h"

#include <QTemporaryDir>
#include <QVector>

// A small records and overflow file pair whose records hold only their own letters, for
// tests that damage overflow chains and look for text that went to another record.
namespace ChainSetFixture
{

// Every text of record k is made of its own letters, so text of another record shows.
inline QChar ownLetter(int k, bool upper)
{
    return QChar(char16_t((upper ? u'A' : u'a') + k));
}

inline int recordOf(QChar c)
{
    const char16_t u = c.toLower().unicode();
    return u >= u'a' && u <= u'z' ? int(u - u'a') : -1;
}

// The items of record k: 1 and 5 fit the records file; 2 continues in one overflow record
// with its note, as the last item, running over the boundary; 3 has a long comment across
// three overflow records with a note after it; 4 (deleted) has a note across two, 6 one
// across three.
inline tagDataItems itemsOf(int k, bool commentInDeleted = false)
{
    tagDataItems items;
    items.item[0] = QStringLiteral("24/05/10");
    auto fill = [&](int item, int n, bool upper = false) {
        items.item[item] = QString(n, ownLetter(k, upper));
    };
    fill(1, 7);
    fill(2, 12, true);
    switch (k) {
    case 2:
        fill(11, 2400, true);
        break;
    case 3:
        fill(1, 900);
        fill(2, 400, true);
        fill(6, 3000);
        fill(11, 600, true);
        break;
    case 4:
        if (commentInDeleted) {
            fill(6, 3000);
            fill(11, 400, true);
        } else {
            fill(11, 3500, true);
        }
        break;
    case 6:
        fill(11, 4300, true);
        break;
    default:
        fill(5, 30);
        break;
    }
    return items;
}

inline bool sameItems(const tagDataItems& a, const tagDataItems& b)
{
    for (int i = 0; i < StoredItemCount; ++i) {
        if (a.item[i] != b.item[i])
            return false;
    }
    return true;
}

// The other record whose letters one of the items holds, or 0.
inline int foreignText(int k, const tagDataItems& items)
{
    for (int i = 1; i < StoredItemCount; ++i) {
        if (i == 8)
            continue;
        for (QChar c : items.item[i]) {
            const int owner = recordOf(c);
            if (owner != k)
                return owner < 0 ? -1 : owner;
        }
    }
    return 0;
}

// Records 1 to records as itemsOf makes them, and one freed overflow record on the free chain.
class ChainFiles
{
public:
    ChainFiles(int records, bool commentInDeleted)
    {
        ref.setFileName(dir.path() + QStringLiteral("/set.ref"));
        ovf.setFileName(dir.path() + QStringLiteral("/set.ovf"));
        RefHeader h;
        ref.createFile(h, RefRecordLength);
        ovf.createFile(h, OvfRecordLength);
        for (int k = 1; k <= records; ++k)
            add(itemsOf(k, commentInDeleted));
        // A freed overflow record, on the free chain.
        QByteArray spare(OvfRecordLength, '\0');
        putWord(spare.data(), 2, -1);
        ovf.deleteRec(ovf.addRec(spare.constData(), OvfRecordLength, false));
    }
    void add(const tagDataItems& items)
    {
        tagRefData image;
        const quint16 head[4] = { 0, 0, 0, 0 };
        const int length = encodeImage(items, head, 2, items.item[0], &image);
        QVector<int> chain;
        const int first = writeOverflowChain(ovf, image, length, {}, &chain);
        image.setUnit(UnitFirstOverflow, quint16(qMax(first, 0)));
        ref.addRec(image.bytes, RefRecordLength, false);
    }
    // Record n as the store reads it, deleted or not; false when it cannot be read.
    bool read(int n, tagDataItems* items)
    {
        tagRefData image;
        image.clear();
        if (ref.getRec(image.bytes, RefRecordLength, n) < 0)
            return false;
        QVector<int> chain;
        int valid = 0;
        return readOverflowChain(ovf, &image, &chain, &valid) == ImageOk
            && decodeImage(image, valid, QStringLiteral("JBCDEFGHIL"), items) == ImageOk;
    }
    int word(DataFile& file, int length, int n, int offset)
    {
        QByteArray r(length, '\0');
        file.getRec(r.data(), length, n);
        return getWord(r.constData(), offset);
    }
    // Record k's overflow head and overflow record v's next link.
    int head(int k) { return word(ref, RefRecordLength, k, 2 * UnitFirstOverflow); }
    int next(int v) { return word(ovf, OvfRecordLength, v, 2); }
    QVector<int> chainOf(int k)
    {
        QVector<int> chain;
        for (int v = head(k); v > 0 && v <= ovf.recordCount() && chain.size() < 20; v = next(v))
            chain << v;
        return chain;
    }
    void flip(DataFile& file, int length, int n, int offset, int bit)
    {
        QByteArray r(length, '\0');
        file.getRec(r.data(), length, n);
        putWord(r.data(), offset, qint16(quint16(getWord(r.constData(), offset) ^ (1u << bit))));
        file.putRec(r.constData(), length, n);
    }
    // Overflow record from written over to (a misdirected write).
    void copyOverflow(int from, int to)
    {
        QByteArray r(OvfRecordLength, '\0');
        ovf.getRec(r.data(), OvfRecordLength, from);
        ovf.putRec(r.constData(), OvfRecordLength, to);
    }
    QVector<bool> check(DataFileCheck* c)
    {
        return c->checkDataFiles(QStringLiteral("set"), dir.path());
    }

    QTemporaryDir dir;
    DataFile ref;
    DataFile ovf;
};

} // namespace ChainSetFixture

#endif
