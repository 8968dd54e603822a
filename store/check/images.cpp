// The images pass: every record read whole as the store reads it, and one that disagrees
// with itself written again, cut to its chain or cleaned of values the store never writes.
#include "checkparts.h"
#include "datafile.h"
#include "datafilecheck.h"
#include "recordimage.h"
#include "refheader.h"

#include <QString>
#include <QVector>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using namespace CheckParts;

namespace CheckParts
{
// Items stored at the offsets of units 7-14, in image order.
const int variableItems[8] = { 2, 3, 4, 5, 6, 7, 10, 11 };

// The NUL-terminated text at unit from of an image, read no further than limit.
QString imageText(const tagRefData& image, int from, int limit, int* end)
{
    QString text;
    int u = from;
    for (; u < limit; ++u) {
        const ushort c = image.unit(u);
        if (c == 0)
            break;
        text.append(QChar(c));
    }
    if (end)
        *end = u;
    return text;
}

// Whatever items of a damaged image can still be read: every text ends at its NUL or at
// the end of what was read, and an impossible offset gives an empty item.
void salvageItems(const tagRefData& image, int validBytes, tagDataItems* items)
{
    const int units = qBound(0, validBytes / 2, int(ImageUnits));
    items->item[0] = imageText(image, UnitDate, qMin(units, int(UnitDate) + 9));
    items->item[9] = imageText(image, UnitRemark, qMin(units, int(UnitRemark) + 12));
    items->item[12] = imageText(image, UnitUid, qMin(units, int(UnitUid) + 16));
    int end = UnitAuthors;
    items->item[1] = imageText(image, UnitAuthors, units, &end);
    int previousStart = UnitAuthors;
    for (int k = 0; k < 8; ++k) {
        int start = image.unit(UnitOffsets + k);
        // Memo and note of older images follow the item before them.
        if (k >= 6 && start <= previousStart)
            start = end + 1;
        if (start <= UnitAuthors || start >= units) {
            items->item[variableItems[k]].clear();
            continue;
        }
        items->item[variableItems[k]] = imageText(image, start, units, &end);
        previousStart = start;
    }
}
} // namespace CheckParts

namespace CheckParts
{
// Whether image, which reads as again encodes it (length bytes), holds a value the store
// never writes: a reserved unit or the room behind a short item's NUL that is not 0, an
// overflow head without a chain, or bytes behind the image's end.
bool hasStrayValues(
    const tagRefData& image, const tagRefData& again, int valid, int length, int pieces)
{
    if (image.unit(UnitReserved) != 0 || image.unit(UnitGroupWord + 1) != 0)
        return true;
    if (pieces == 0 && image.unit(UnitFirstOverflow) != 0)
        return true;
    // Date, remark and UID with the reserved units between them.
    const int fixed = 2 * UnitDate;
    if (std::memcmp(image.bytes + fixed, again.bytes + fixed, size_t(2 * UnitAuthors - fixed)) != 0)
        return true;
    static const char zeros[OvfPieceBytes] = {};
    const int end = qMin(valid, int(ImageBytes));
    for (int b = qMax(length - 2, 0); b < end; b += OvfPieceBytes) {
        if (std::memcmp(image.bytes + b, zeros, size_t(qMin(int(OvfPieceBytes), end - b))) != 0)
            return true;
    }
    return false;
}

// The state of a record image of which valid bytes are read, its chain holding pieces
// overflow records; items receives what it reads as. A record reads whole when its items
// encode to the same offsets and texts, and its chain is as long as that image needs.
DataFileCheck::RecordState imageState(
    const tagRefData& image, int valid, int pieces, tagDataItems* items, int* neededPieces)
{
    if (decodeImage(image, valid, groupLetters, items) != ImageOk) {
        // Beyond what was read the image is zeros: text that ends there ran past the chain.
        tagDataItems probe;
        return decodeImage(image, ImageBytes, groupLetters, &probe) == ImageOk
            ? DataFileCheck::RecordChainShort
            : DataFileCheck::RecordUnreadable;
    }
    std::unique_ptr<tagRefData> again(new tagRefData);
    quint16 head[4];
    for (int i = 0; i < 4; ++i)
        head[i] = image.unit(i);
    const int length
        = encodeImage(*items, head, image.unit(UnitGroupWord), items->item[0], again.get());
    const int offsets = 2 * UnitOffsets;
    const int texts = 2 * UnitAuthors;
    // The final zero unit is not compared: a record may end just before it.
    if (std::memcmp(image.bytes + offsets, again->bytes + offsets, 16) != 0
        || std::memcmp(image.bytes + texts, again->bytes + texts, size_t(length - 2 - texts)) != 0)
        return DataFileCheck::RecordOffsetsWrong;
    const int needed = overflowPiecesFor(length);
    if (neededPieces)
        *neededPieces = needed;
    if (pieces > needed)
        return DataFileCheck::RecordChainLong;
    if (pieces < needed)
        return DataFileCheck::RecordChainShort;
    return hasStrayValues(image, *again, valid, length, pieces) ? DataFileCheck::RecordStrayValues
                                                                : DataFileCheck::RecordWhole;
}
} // namespace CheckParts

DataFileCheck::RecordState DataFileCheck::recordState(DataFile& records, DataFile& overflow, int r)
{
    std::unique_ptr<tagRefData> image(new tagRefData);
    image->clear();
    if (records.getRec(image->bytes, RefRecordLength, r) < 0)
        return RecordNotRead;
    QVector<int> chain;
    int valid = 0;
    const int read = readOverflowChain(overflow, image.get(), &chain, &valid);
    if (read == ImageReadFailed)
        return RecordNotRead;
    if (read != ImageOk)
        return RecordUnreadable;
    tagDataItems items;
    const RecordState state = imageState(*image, valid, chain.size(), &items);
    if (state != RecordWhole || chain.isEmpty())
        return state;
    // The chain's last record ends it with -1, as the store writes it.
    char record[OvfRecordLength];
    if (overflow.getRec(record, OvfRecordLength, chain.last()) < 0)
        return RecordNotRead;
    return getWord(record, OvfNextOffset) == -1 ? RecordWhole : RecordStrayValues;
}

// A record whose image does not agree with itself is put right: one the reader refuses, or
// whose items are not where its offsets say, or whose text runs past its chain, is written
// again from what can still be read of it (cut to what its chain holds); a chain longer
// than the image needs is cut and its spare records freed. Returns the number of records
// found so (repaired or not).
int DataFileCheck::repairImages()
{
    int found = 0;
    int strays = 0;
    // Records put right that keep text read on into their chains.
    QVector<int> onChains;
    std::unique_ptr<tagRefData> image(new tagRefData);
    for (int r = 1; r < refInfo.size(); ++r) {
        if (!goOn())
            return found;
        if (r < imageSound.size() && imageSound[r])
            continue;
        // Unrepaired, a chain that must be cut says nothing of the image behind it.
        if (!repairing && chainCut(r))
            continue;
        image->clear();
        if (refFile.getRec(image->bytes, RefRecordLength, r) < 0)
            continue;
        QVector<int> chain;
        int valid = 0;
        const int read = readOverflowChain(ovfFile, image.get(), &chain, &valid);
        if (read == ImageReadFailed)
            continue;
        tagDataItems items;
        int needed = 0;
        const RecordState state = read == ImageOk
            ? imageState(*image, valid, chain.size(), &items, &needed)
            : RecordUnreadable;
        if (state == RecordWhole)
            continue;
        ++found;
        if (state == RecordStrayValues)
            ++strays;
        // Text that runs past its chain, or that the reader refuses, shows chain damage.
        chainsDamaged = chainsDamaged || state == RecordChainShort || state == RecordUnreadable;
        if (!repairing)
            continue;
        // Only the overflow records this record was found to own are let go with it: a
        // chain whose cut could not be written may still run into another record's.
        QVector<int> own;
        for (int v : chain) {
            if (r < keptChain.size() && keptChain[r].contains(v))
                own.append(v);
        }
        // Text in the spare overflow records is text its items lost to a run of zeros.
        const bool textBehind = state == RecordChainLong && textBehindEnd(*image, valid, items) > 1;
        if (state == RecordChainLong && cutSpareOverflow(r, chain, needed, own)) {
            // What it keeps of a chain that damage elsewhere may have sent into another
            // record's overflow records may be that record's text.
            if (textBehind)
                noteCut(r);
            else if (needed > 0)
                onChains << r;
            // What is left of it may still hold values the store does not write.
            image->clear();
            if (refFile.getRec(image->bytes, RefRecordLength, r) >= 0
                && readOverflowChain(ovfFile, image.get(), &chain, &valid) == ImageOk
                && imageState(*image, valid, chain.size(), &items) == RecordStrayValues)
                cleanStrayValues(r, *image, chain, own);
            continue;
        }
        if (state == RecordStrayValues) {
            // Bytes behind its end in a chain that damage elsewhere may have sent into another
            // record's overflow records: the text it reads may be that record's.
            bool textCut = false;
            const bool cleaned = cleanStrayValues(r, *image, chain, own, &textCut);
            if (cleaned && textCut)
                noteCut(r);
            else if (cleaned && !chain.isEmpty())
                onChains << r;
            continue;
        }
        QString line;
        // Only items whose offsets were wrong keep all their text, and only where every unit
        // of text the image held lies in one of them.
        const bool keepsText = state == RecordOffsetsWrong && holdsAllText(*image, valid);
        if (rewriteRecord(r, *image, valid, own)) {
            if (!keepsText)
                noteCut(r);
            line = keepsText
                ? tr("Record [%1]: its item offsets did not match its items; it is written "
                     "again from its items.")
                : state == RecordOffsetsWrong
                ? tr("Record [%1]: its item offsets did not match its items, and text between "
                     "them belongs to none; it is written again from its items and is cut.")
                : state == RecordChainShort
                ? tr("Record [%1]: its text runs past its overflow chain; it is cut to what "
                     "the chain holds.")
                : tr("Repairing record [%1]");
            line = line.arg(r);
            writeLog(line);
            // Items read on into a chain that damage elsewhere may have sent into another
            // record's overflow records may be that record's text.
            if (keepsText && !chain.isEmpty())
                onChains << r;
        } else {
            logFailure(-1,
                tr("Record [%1] could not be repaired: its new form cannot be written.").arg(r));
        }
    }
    // What a record put right read on into its chain may be another's where chains were
    // damaged: it keeps its text and is named.
    for (int r : std::as_const(onChains)) {
        if (chainsDamaged)
            keepInDoubt(r);
    }
    if (found > 0 && !repairing) {
        unrepaired[2] = true;
        if (found > strays)
            addWalkFinding(tr("%1 records whose text does not agree with its item offsets or "
                              "overflow chain")
                               .arg(found - strays));
        if (strays > 0)
            addWalkFinding(tr("%1 records holding values the store does not write").arg(strays));
    }
    return found;
}

// The units other than 0 that image (valid bytes of it) holds behind the end of items, as
// the store writes them.
int DataFileCheck::textBehindEnd(const tagRefData& image, int valid, const tagDataItems& items)
{
    std::unique_ptr<tagRefData> again(new tagRefData);
    const quint16 head[4] = { 0, 0, 0, 0 };
    const int length
        = encodeImage(items, head, image.unit(UnitGroupWord), items.item[0], again.get());
    int behind = 0;
    const int end = qBound(0, valid, int(ImageBytes)) / 2;
    for (int u = length / 2; u < end; ++u)
        behind += image.unit(u) != 0 ? 1 : 0;
    return behind;
}

// Whether the items read from image (valid bytes of it) hold every unit of text it holds:
// an item that ends early at a zero leaves the text behind it in none.
bool DataFileCheck::holdsAllText(const tagRefData& image, int valid)
{
    tagDataItems items;
    salvageItems(image, valid, &items);
    int held = int(items.item[1].size());
    for (int k : variableItems)
        held += int(items.item[k].size());
    int units = 0;
    const int end = qBound(0, valid / 2, int(ImageUnits));
    for (int u = UnitAuthors; u < end; ++u)
        units += image.unit(u) != 0 ? 1 : 0;
    return held >= units;
}

// Ends the chain of record r after its first needed overflow records and frees the rest
// of them that it owns. False when the cut cannot be written.
bool DataFileCheck::cutSpareOverflow(
    int r, const QVector<int>& chain, int needed, const QVector<int>& own)
{
    std::vector<char> record(RefRecordLength, '\0');
    int result = -1;
    if (needed == 0) {
        if (refFile.getRec(record.data(), RefRecordLength, r) >= 0) {
            putWord(record.data(), RefHeadOffset, 0);
            result = refFile.putRec(record.data(), RefRecordLength, r);
        }
    } else if (ovfFile.getRec(record.data(), OvfRecordLength, chain.at(needed - 1)) >= 0) {
        putWord(record.data(), OvfNextOffset, -1);
        result = ovfFile.putRec(record.data(), OvfRecordLength, chain.at(needed - 1));
    }
    if (result < 0)
        return false;
    int freed = 0;
    for (int i = needed; i < chain.size(); ++i) {
        const int v = chain.at(i);
        if (!own.contains(v))
            continue;
        if (ovfFile.deleteRec(v) < 0)
            logFailure(-1, tr("Overflow [%1] could not be freed.").arg(v));
        else
            ++freed;
    }
    QString line = tr("Record [%1]: its overflow chain is longer than its text; it is cut "
                      "after %2 overflow records and %3 are freed.")
                       .arg(r)
                       .arg(needed)
                       .arg(freed);
    writeLog(line);
    return true;
}

// Writes the records-file record of r and the overflow records of its chain that it owns
// as the store would write its items: its text stays, values the store does not write go.
// Each record is written in place, so a full disk cannot stop it.
bool DataFileCheck::cleanStrayValues(int r, const tagRefData& image, const QVector<int>& chain,
    const QVector<int>& own, bool* textCut)
{
    tagDataItems items;
    if (decodeImage(
            image, RefRecordLength + int(chain.size()) * OvfPieceBytes, groupLetters, &items)
        != ImageOk)
        return false;
    std::unique_ptr<tagRefData> again(new tagRefData);
    again->clear();
    const quint16 head[4] = { image.unit(0), image.unit(1), image.unit(2), 0 };
    encodeImage(items, head, image.unit(UnitGroupWord), items.item[0], again.get());
    again->setUnit(UnitFirstOverflow, chain.isEmpty() ? 0 : image.unit(UnitFirstOverflow));
    // Units of text behind its end (more than a changed bit leaves) are text its last item
    // lost to a run of zeros: the record is cut.
    const int behind
        = textBehindEnd(image, RefRecordLength + int(chain.size()) * OvfPieceBytes, items);
    if (textCut)
        *textCut = behind > 1;
    bool written = true;
    if (std::memcmp(image.bytes, again->bytes, RefRecordLength) != 0) {
        const int result = refFile.putRec(again->bytes, RefRecordLength, r);
        logFailure(result, tr("Record [%1] could not be written.").arg(r));
        written = result >= 0;
    }
    char record[OvfRecordLength];
    for (int i = 0; i < chain.size(); ++i) {
        const int v = chain.at(i);
        if (!own.contains(v) || ovfFile.getRec(record, OvfRecordLength, v) < 0)
            continue;
        char mended[OvfRecordLength];
        putWord(mended, 0, 0);
        putWord(mended, OvfNextOffset, i + 1 < chain.size() ? chain.at(i + 1) : -1);
        std::memcpy(mended + OvfTextOffset, again->bytes + RefRecordLength + i * OvfPieceBytes,
            OvfPieceBytes);
        if (std::memcmp(record, mended, OvfRecordLength) == 0)
            continue;
        const int result = ovfFile.putRec(mended, OvfRecordLength, v);
        logFailure(result, tr("Overflow [%1] could not be written.").arg(v));
        written = written && result >= 0;
    }
    if (written) {
        QString line = behind > 1
            ? tr("Record [%1]: text lay behind the end of its items, after a run of zeros; "
                 "it belongs to no item, and the record is cut where its items end.")
            : tr("Record [%1]: units that the store writes as 0 held other values; "
                 "they are set to 0, its text is unchanged.");
        line = line.arg(r);
        writeLog(line);
    }
    return written;
}

// Writes the record r again from what image (valid bytes of it) still holds: the overflow
// records first, each one new, then the records file's part; only then are the records
// of its old chain freed. On any failure what was written is let go and the record stays
// as it was.
bool DataFileCheck::rewriteRecord(
    int r, const tagRefData& image, int valid, const QVector<int>& oldChain)
{
    tagDataItems items;
    salvageItems(image, valid, &items);
    // The links are kept; the reserved unit is written as the store writes it.
    quint16 head[4] = { image.unit(0), image.unit(1), image.unit(2), 0 };
    std::unique_ptr<tagRefData> mended(new tagRefData);
    const int length
        = encodeImage(items, head, image.unit(UnitGroupWord), items.item[0], mended.get());
    QVector<int> written;
    const QVector<int> fresh = unpointedOverflow(overflowPiecesFor(length));
    const int first = fresh.size() == overflowPiecesFor(length)
        ? writeOverflowChain(ovfFile, *mended, length, fresh, &written)
        : 0;
    auto release = [&]() {
        for (int v : fresh) {
            if (v > 0 && ovfFile.deleteRec(v) < 0)
                logFailure(-1, tr("Overflow [%1] could not be freed.").arg(v));
            else if (v > 0)
                spareOverflow << v;
        }
    };
    if (first == 0) {
        release();
        return false;
    }
    mended->setUnit(UnitFirstOverflow, quint16(qMax(first, 0)));
    if (refFile.putRec(mended->bytes, RefRecordLength, r) < 0) {
        release();
        return false;
    }
    for (int v : oldChain) {
        if (v >= 1 && v <= ovfFile.recordCount() && ovfFile.deleteRec(v) < 0)
            logFailure(-1, tr("Overflow [%1] could not be freed.").arg(v));
    }
    return true;
}

// Takes count overflow records for a record written again, freed ones first, none that a
// pointer read by the check names: an overflow record left behind by a cut still links on,
// and it must not lead into the new chain, where a later check would take it for text the
// record skipped. Empty when they cannot be had.
QVector<int> DataFileCheck::unpointedOverflow(int count)
{
    if (count <= 0)
        return {};
    // The pointers and the free chain are looked at once per check: walked for every
    // record written again, a long free chain of records pointers name made the repair of
    // a badly damaged set take hours. Pointers the check reads only go away, and records it
    // frees are pointed ones or ones it took, so the table stays on the safe side.
    if (!spareKnown) {
        spareKnown = true;
        pointedOverflow.fill(false, RefMaxRecords + 2);
        auto mark = [&](int n) {
            if (n >= 1 && n <= RefMaxRecords)
                pointedOverflow[n] = true;
        };
        for (int r = 1; r < rawHead.size(); ++r)
            mark(rawHead[r]);
        for (int v = 1; v < ovfInfo.size(); ++v)
            mark(ovfInfo[v].next);
        // A looping free chain ends where it meets itself: a table, not a search, tells where.
        QVector<bool> walked(qMax(0, ovfFile.recordCount()) + 2, false);
        spareOverflow.clear();
        for (int v = ovfFile.header().freeHead;
             v >= 1 && v <= ovfFile.recordCount() && !walked[v] && v <= RefMaxRecords;
             v = ovfFile.getLink(v)) {
            walked[v] = true;
            if (!pointedOverflow[v])
                spareOverflow << v;
        }
        std::reverse(spareOverflow.begin(), spareOverflow.end());
    }
    const QVector<bool>& pointed = pointedOverflow;
    QVector<int> taken;
    while (taken.size() < count && !spareOverflow.isEmpty()) {
        const int v = spareOverflow.takeLast();
        if (ovfFile.undeleteRec(v) == v)
            taken << v;
    }
    const QByteArray blank(OvfRecordLength, '\0');
    QVector<int> skipped;
    while (taken.size() < count) {
        const int v = ovfFile.addRec(blank.constData(), OvfRecordLength, false);
        if (v <= 0)
            break;
        (pointed[v] ? skipped : taken) << v;
    }
    // Appended records that a pointer names go to the free chain, as unused.
    for (int v : skipped)
        ovfFile.deleteRec(v);
    if (taken.size() < count) {
        for (int v : taken) {
            if (ovfFile.deleteRec(v) >= 0)
                spareOverflow << v;
        }
        taken.clear();
    }
    return taken;
}
