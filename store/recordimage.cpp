#include "recordimage.h"

#include "datafile.h"
#include "texttags.h"

#include <algorithm>
#include <cstring>
#include <utility>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace
{

quint16 unitAt(const char* bytes, int i)
{
    return qFromLittleEndian<quint16>(bytes + 2 * i);
}

// Stored items in image order behind the authors, with the unit holding each offset.
const int variableItems[] = { 2, 3, 4, 5, 6, 7, 10, 11 };

int capacityOf(int item)
{
    static const int capacities[StoredItemCount]
        = { 9, 1000, 500, 400, 20, 1000, 5000, 200, 3, 12, 2000, 5000, 16 };
    return item >= 0 && item < StoredItemCount ? capacities[item] : 0;
}

// Copies text at unit, cut to capacity - 1 units as item text is cut, and a NUL; returns
// the units written, the NUL included.
int putText(tagRefData* image, int unit, const QString& text, int capacity)
{
    // Callers cut to the capacity themselves; this is the last guard.
    if (capacity > 0 && text.size() > capacity - 1)
        return putText(image, unit, cutItemText(text, capacity - 1), capacity);
    const int n = qMax(0, qMin(int(text.size()), capacity - 1));
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    std::memcpy(image->bytes + 2 * unit, text.constData(), size_t(n) * 2);
#else
    const QChar* units = text.constData();
    for (int i = 0; i < n; ++i)
        image->setUnit(unit + i, units[i].unicode());
#endif
    // A NUL inside the text would end it when read back: it becomes U+FFFD, the rest stays.
    for (int i = int(QStringView(text).left(n).indexOf(QChar(0))); i >= 0 && i < n;
         i = int(QStringView(text).left(n).indexOf(QChar(0), i + 1)))
        image->setUnit(unit + i, 0xFFFD);
    image->setUnit(unit + n, 0);
    return n + 1;
}

// The first unit from unit on below validUnits that is 0, or validUnits. Eight units (or
// four) are looked at together while they lie wholly below validUnits.
int nulUnit(const char* bytes, int unit, int validUnits)
{
    int n = unit;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; n + 8 <= validUnits; n += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 2 * n));
        const int zeros = _mm_movemask_epi8(_mm_cmpeq_epi16(units, zero));
        if (zeros != 0)
            return n + __builtin_ctz(unsigned(zeros)) / 2;
    }
#else
    for (; n + 4 <= validUnits; n += 4) {
        quint64 word;
        std::memcpy(&word, bytes + 2 * n, sizeof word);
        // A unit is 0 exactly when its bytes are; the test marks some lane when any is.
        const quint64 ones = 0x0001000100010001ull;
        const quint64 highs = 0x8000800080008000ull;
        if (((word - ones) & ~word & highs) != 0)
            break;
    }
#endif
    while (n < validUnits && unitAt(bytes, n) != 0)
        ++n;
    return n;
}

} // namespace

void tagRefData::clear()
{
    std::memset(bytes, 0, sizeof bytes);
}

void tagAccessData::clear()
{
    physicalNumber = 0;
    for (quint16& h : head)
        h = 0;
    overflowCount = 0;
    for (int& r : overflow)
        r = 0;
}

QVector<int> tagAccessData::chain() const
{
    QVector<int> records;
    for (int i = 0; i < overflowCount && i < SlotOverflowRecords; ++i)
        records << overflow[i];
    return records;
}

void tagAccessData::setChain(const QVector<int>& records)
{
    overflowCount = qMin(int(records.size()), int(SlotOverflowRecords));
    std::copy(records.cbegin(), records.cbegin() + overflowCount, overflow);
    std::fill(overflow + overflowCount, overflow + SlotOverflowRecords, 0);
}

quint16 groupWordFromItem(const QString& item, const QString& letters)
{
    const bool local = !item.isEmpty() && item.at(0) == QLatin1Char('K');
    int type = item.size() >= 2 ? int(letters.indexOf(item.at(1))) : -1;
    if (type < 0 || type > 9)
        type = 0;
    return quint16((local ? 1 : 0) | (1 << (1 + type)));
}

namespace
{
// The group item's two letters of word.
void groupLetters(quint16 word, const QString& letters, QChar* two)
{
    int type = 0;
    for (int bit = 1; bit <= 10; ++bit) {
        if (word & (1 << bit)) {
            type = bit - 1;
            break;
        }
    }
    two[0] = (word & 1) ? QLatin1Char('K') : QLatin1Char('E');
    two[1] = type < letters.size() ? letters.at(type) : QChar(QLatin1Char('J'));
}
} // namespace

QString groupItemFromWord(quint16 word, const QString& letters)
{
    QString item(2, Qt::Uninitialized);
    groupLetters(word, letters, item.data());
    return item;
}

int encodeImage(const tagDataItems& items, const quint16 head[4], quint16 groupWord,
    const QString& date, tagRefData* image)
{
    // Only the record's own bytes need zeros: the items past them are written unit by
    // unit, and nothing beyond the end is read or stored.
    std::memset(image->bytes, 0, RefRecordLength);
    for (int i = 0; i < 4; ++i)
        image->setUnit(i, head[i]);
    image->setUnit(UnitGroupWord, groupWord);
    putText(image, UnitDate, date, capacityOf(0));
    putText(image, UnitRemark, items.item[9], capacityOf(9));
    putText(image, UnitUid, items.item[12], capacityOf(12));
    int unit = UnitAuthors + putText(image, UnitAuthors, items.item[1], capacityOf(1));
    for (int k = 0; k < 8; ++k) {
        const int item = variableItems[k];
        image->setUnit(UnitOffsets + k, quint16(unit));
        unit += putText(image, unit, items.item[item], capacityOf(item));
    }
    // One further zero unit ends the image.
    if (unit < ImageUnits)
        image->setUnit(unit, 0);
    return 2 * (unit + 1);
}

void clearImage(tagRefData* image, const QString& date)
{
    // An empty record is read within its first record length.
    std::memset(image->bytes, 0, RefRecordLength);
    for (int k = 0; k < 8; ++k)
        image->setUnit(UnitOffsets + k, quint16(UnitAuthors + 1 + k));
    putText(image, UnitDate, date, capacityOf(0));
}

namespace
{

// Where the NUL-terminated text at unit ends (its NUL); false when unit lies outside the
// valid units or the text runs past them.
bool textEnd(const char* bytes, int unit, int validUnits, int* end)
{
    if (unit < 0 || unit >= validUnits)
        return false;
    *end = nulUnit(bytes, unit, validUnits);
    return *end < validUnits;
}

// The units from to to into text, in the room it has when it has enough.
void assignUnits(QString& text, const char* bytes, int from, int to)
{
    if (to <= from) {
        // Empty, not null, as a text read from the record always is.
        if (text.isNull() || !text.isEmpty())
            text = QString(0, Qt::Uninitialized);
        return;
    }
    text.resize(to - from);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    std::memcpy(text.data(), bytes + 2 * from, size_t(to - from) * 2);
#else
    QChar* out = text.data();
    for (int i = from; i < to; ++i)
        *out++ = QChar(unitAt(bytes, i));
#endif
}

} // namespace

// Every offset and terminator is checked before any item is changed; the items' strings
// are then filled in the room they have, which a reader of many records reuses.
int decodeBytes(
    const char* image, int validBytes, const QString& letters, tagDataItems* items, quint32 wanted)
{
    const int valid = qBound(0, validBytes / 2, int(ImageUnits));
    int from[StoredItemCount] = {};
    int to[StoredItemCount] = {};
    bool cleared[StoredItemCount] = {};
    from[0] = UnitDate;
    from[9] = UnitRemark;
    from[12] = UnitUid;
    from[1] = UnitAuthors;
    if (!textEnd(image, UnitDate, UnitDate + 9, &to[0])
        || !textEnd(image, UnitRemark, UnitRemark + 12, &to[9])
        || !textEnd(image, UnitUid, UnitUid + 16, &to[12])
        || !textEnd(image, UnitAuthors, valid, &to[1]))
        return ImageDamaged;
    int end = to[1];
    // Items 2-7 follow one another; an offset inside or before the previous item is damage.
    int previousStart = UnitAuthors;
    for (int k = 0; k < 6; ++k) {
        const int start = unitAt(image, UnitOffsets + k);
        const int item = variableItems[k];
        if (start <= end || !textEnd(image, start, valid, &end))
            return ImageDamaged;
        from[item] = start;
        to[item] = end;
        previousStart = start;
    }
    // Older images may carry no offsets for memo and note: each then starts just after
    // the item before it, and reads empty when it lies beyond what was stored.
    for (int k = 6; k < 8; ++k) {
        int start = unitAt(image, UnitOffsets + k);
        const int item = variableItems[k];
        if (start <= previousStart) {
            start = end + 1;
            if (start >= valid) {
                cleared[item] = true;
                previousStart = start;
                end = start;
                continue;
            }
        } else if (start <= end) {
            return ImageDamaged;
        }
        if (!textEnd(image, start, valid, &end))
            return ImageDamaged;
        from[item] = start;
        to[item] = end;
        previousStart = start;
    }
    for (int i = 0; i < StoredItemCount; ++i) {
        if (i == 8)
            continue;
        if (cleared[i])
            items->item[i].clear();
        else if (wanted & (1u << i))
            assignUnits(items->item[i], image, from[i], to[i]);
        else
            assignUnits(items->item[i], image, 0, 0);
    }
    // In the room the item has, like the others.
    items->item[8].resize(2);
    groupLetters(unitAt(image, UnitGroupWord), letters, items->item[8].data());
    return ImageOk;
}

int decodeImage(
    const tagRefData& image, int validBytes, const QString& letters, tagDataItems* items)
{
    return decodeBytes(image.bytes, validBytes, letters, items);
}

int overflowPiecesFor(int length)
{
    if (length <= RefRecordLength)
        return 0;
    return (length - RefRecordLength + OvfPieceBytes - 1) / OvfPieceBytes;
}

int readOverflowChain(DataFile& ovf, tagRefData* image, QVector<int>* chain, int* validBytes)
{
    chain->clear();
    *validBytes = RefRecordLength;
    char record[OvfRecordLength];
    int link = qint16(image->unit(UnitFirstOverflow));
    while (link > 0) {
        if (chain->size() >= MaxChainPieces || link > ovf.recordCount() || chain->contains(link))
            return ImageDamaged;
        if (ovf.getRec(record, OvfRecordLength, link) < 0)
            return ImageReadFailed;
        // A record on the free chain cannot belong to a live record.
        if (getWord(record, 0) != 0)
            return ImageDamaged;
        std::memcpy(image->bytes + *validBytes, record + 4, OvfPieceBytes);
        *validBytes += OvfPieceBytes;
        chain->append(link);
        link = getWord(record, 2);
    }
    return ImageOk;
}

int writeOverflowChain(DataFile& ovf, const tagRefData& image, int length, const QVector<int>& old,
    QVector<int>* chain)
{
    length = qBound(0, length, int(ImageBytes));
    const int pieces = overflowPiecesFor(length);
    chain->fill(0, pieces);
    if (pieces == 0)
        return -1;
    char record[OvfRecordLength];
    int next = -1;
    // Last piece first, so that each record can name the one after it.
    for (int i = pieces - 1; i >= 0; --i) {
        const int from = RefRecordLength + i * OvfPieceBytes;
        const int size = qMin(int(OvfPieceBytes), length - from);
        std::memset(record, 0, sizeof record);
        putWord(record, 2, next);
        std::memcpy(record + 4, image.bytes + from, size);
        int number = 0;
        if (i < old.size() && old.at(i) >= 1 && old.at(i) <= ovf.recordCount()) {
            number = old.at(i);
            if (ovf.putRec(record, OvfRecordLength, number) < 0)
                return 0;
        } else {
            number = ovf.addRec(record, OvfRecordLength, true);
            if (number <= 0)
                return 0;
        }
        (*chain)[i] = number;
        next = number;
    }
    return next;
}

int freeOverflowRecords(DataFile& ovf, const QVector<int>& old, int keep)
{
    int result = 0;
    for (int i = qMax(keep, 0); i < old.size(); ++i) {
        if (old.at(i) >= 1 && old.at(i) <= ovf.recordCount() && ovf.deleteRec(old.at(i)) < 0)
            result = -1;
    }
    return result;
}

QString connectStrings(const QStringList& list, const QString& separator)
{
    return list.join(separator);
}
