// The tables pass: the files' headers and free chains, what is read of every record's
// pointers, and the overflow records no chain keeps.
#include "checkparts.h"
#include "datafile.h"
#include "datafilecheck.h"
#include "recordimage.h"
#include "refheader.h"

#include <QStringList>
#include <QVector>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using namespace CheckParts;

// The header fields that the free-chain repair leaves alone, as the store creates them: 1
// when sound, 0 when repaired, -1 when they could not be written.
int DataFileCheck::repairHeader(DataFile& file, bool overflow)
{
    if (!file.isOpen())
        return -1;
    RefHeader h = file.header();
    const RefHeader before = h;
    RefHeader::setFieldText(h.version, 5, QStringLiteral("4.00"));
    h.headerLength = RefHeaderLength;
    if (overflow) {
        h.rootPage = 0;
        h.equalKeys = 1;
    }
    if (std::memcmp(h.version, before.version, sizeof h.version) == 0
        && h.headerLength == before.headerLength && h.rootPage == before.rootPage
        && h.equalKeys == before.equalKeys)
        return 1;
    if (!file.isWritable())
        return -1;
    return file.writeHeader(h) == 0 ? 0 : -1;
}

// Whether the file counts the records it holds: a count too low hides records from the
// walk, whose chains would then pass for broken and their overflow records for unused.
bool DataFileCheck::countIsSure(DataFile& file, int recordLength)
{
    const qint64 size = file.file().size();
    const qint64 held = (size + recordLength - 1) / recordLength - 1;
    return file.recordCount() == qBound<qint64>(0, held, qint64(RefMaxRecords));
}

bool DataFileCheck::readTables()
{
    const int records = qMax(0, refFile.recordCount());
    const int overflows = qMax(0, ovfFile.recordCount());
    refInfo.fill(tagRefInfo(), records + 1);
    ovfInfo.fill(tagOvfInfo(), overflows + 1);
    keptChain.fill(QVector<int>(), records + 1);
    readBefore.fill(false, records + 1);

    imageSound.fill(false, records + 1);
    textInRecord.fill(false, records + 1);
    rawHead.fill(0, records + 1);
    std::unique_ptr<tagRefData> image(new tagRefData);
    // Only its first record length is read into; the rest stays zero.
    image->clear();
    char* record = image->bytes;
    tagDataItems items;
    for (int r = 1; r <= records; ++r) {
        if (!goOn())
            return false;
        std::fill(record, record + RefRecordLength, '\0');
        if (refFile.getRec(record, RefRecordLength, r) < 0) {
            QString line = tr("Error in reading data file at [#%1]").arg(r);
            writeLog(line);
            return false;
        }
        tagRefInfo& info = refInfo[r];
        info.link = getWord(record, 0);
        const qint16 head = getWord(record, RefHeadOffset);
        rawHead[r] = head;
        // A record without overflow is decoded now; the others once their chains are known.
        imageSound[r] = head <= 0 && imageState(*image, RefRecordLength, 0, &items) == RecordWhole;
        // The store writes no chain for a record whose text its records-file part holds: a
        // head there was 0 before it changed, so it took no text from any chain.
        if (head != 0) {
            image->setUnit(UnitFirstOverflow, 0);
            const RecordState alone = imageState(*image, RefRecordLength, 0, &items);
            textInRecord[r] = alone == RecordWhole || alone == RecordStrayValues;
        }
        if (head > overflows) {
            info.cut = -1;
            info.head = 0;
        } else {
            info.head = head;
        }
    }
    for (int v = 1; v <= overflows; ++v) {
        if (!goOn())
            return false;
        std::fill(record, record + OvfRecordLength, '\0');
        if (ovfFile.getRec(record, OvfRecordLength, v) < 0) {
            QString line = tr("Error in reading overflow file at [#%1]").arg(v);
            writeLog(line);
            return false;
        }
        tagOvfInfo& info = ovfInfo[v];
        info.link = getWord(record, 0);
        info.next = getWord(record, OvfNextOffset);
    }
    return true;
}

// The records that file's free chain reaches from its header, walked as far as it holds
// together (out of range, a loop or an unreadable link ends it).
QVector<bool> DataFileCheck::chainedRecords(DataFile& file)
{
    const int count = qBound(0, file.recordCount(), int(RefMaxRecords));
    QVector<bool> chained(count + 1, false);
    int p = file.header().freeHead;
    while (p >= 1 && p <= count && !chained.at(p)) {
        chained[p] = true;
        p = file.getLink(p);
    }
    return chained;
}

// After the records file's free chain was rebuilt from the records' own link words: the
// records that changed sides. One marked deleted that the chain did not hold was listed
// (its deletion was cut off before the header was written) and now leaves the list; one
// the chain held that is marked in use, or that the count left out, joins it.
void DataFileCheck::noteChainChanges(
    const QVector<bool>& chainedBefore, int countBefore, QStringList* lines)
{
    const int count = qBound(0, refFile.recordCount(), int(RefMaxRecords));
    for (int r = 1; r <= count; ++r) {
        const bool chained = r < chainedBefore.size() && chainedBefore.at(r);
        const bool deleted = refFile.getLink(r) != 0;
        if (deleted && !chained && r <= countBefore) {
            movedToDeleted << r;
            *lines << tr("Record [%1] is marked deleted, but the free chain did not hold it: it "
                         "is moved onto the deleted records.")
                          .arg(r);
        } else if (!deleted && (chained || r > countBefore)) {
            takenOffDeleted << r;
            *lines << (chained ? tr("Record [%1] is marked in use, but the free chain held it: "
                                    "it is taken off the deleted records.")
                               : tr("Record [%1] lay beyond the records file's count: it is "
                                    "counted again."))
                          .arg(r);
        }
    }
}

// Whether record r's letters break off into an overflow record of chain that marked holds.
bool DataFileCheck::lettersBreakOffInto(
    int r, const QVector<int>& chain, const QVector<bool>& marked)
{
    for (int i = 0; i < chain.size(); ++i) {
        if (marked.at(chain[i]) && lettersGoOn({ r, chain.mid(0, i), chain[i] }) < 0)
            return true;
    }
    return false;
}

// Overflow records whose link word says free though the free chain does not hold them (a
// flipped bit, say 0 to 0x0100), kept in use where exactly one record's chain runs through
// them and that record reads whole with them: its items where its offsets put them and
// its text just filling the chain. Their link words are set back to 0, so that rebuilding
// the free chain does not take them and the record keeps its text. Returns how many were
// kept (found, when the files cannot be written).
int DataFileCheck::keepUsedOverflow(QStringList* lines)
{
    strayFree.clear();
    const int overflows = qBound(0, ovfFile.recordCount(), int(RefMaxRecords));
    const int records = qBound(0, refFile.recordCount(), int(RefMaxRecords));
    if (overflows == 0 || records == 0)
        return 0;
    QVector<qint16> link(overflows + 1, 0);
    QVector<qint16> next(overflows + 1, 0);
    for (int v = 1; v <= overflows; ++v) {
        // One that cannot be read is taken for a record in use: it is never kept for it.
        short words[3] = { 0, 0, 0 };
        if (ovfFile.getSortLink(v, words) < 0)
            continue;
        link[v] = words[0];
        next[v] = words[1];
    }
    const QVector<bool> chained = chainedRecords(ovfFile);
    QVector<bool> suspect(overflows + 1, false);
    bool any = false;
    for (int v = 1; v <= overflows; ++v) {
        suspect[v] = link.at(v) != 0 && !(v < chained.size() && chained.at(v));
        any = any || suspect.at(v);
    }
    strayFree = suspect;
    if (!any)
        return 0;

    // Every chain is walked over records in use and suspects; a suspect reached by more
    // than one chain has no owner that can be told.
    QVector<int> claims(overflows + 1, 0);
    QVector<QVector<int>> through(records + 1);
    for (int r = 1; r <= records; ++r) {
        const char* record = refFile.peekRec(RefRecordLength, r);
        if (!record)
            continue;
        QVector<int> chain;
        bool marked = false;
        for (int n = getWord(record, RefHeadOffset); n > 0 && n <= overflows && !chain.contains(n)
             && chain.size() < chainLimit() && (link.at(n) == 0 || suspect.at(n));
             n = next.at(n)) {
            chain << n;
            marked = marked || suspect.at(n);
        }
        for (int n : chain)
            ++claims[n];
        if (marked)
            through[r] = chain;
    }
    int kept = 0;
    std::vector<char> bytes(OvfRecordLength, '\0');
    for (int r = 1; r <= records; ++r) {
        const QVector<int>& chain = through.at(r);
        if (chain.isEmpty())
            continue;
        bool alone = true;
        for (int n : chain)
            alone = alone && claims.at(n) == 1;
        // A torn sector reads as a free mark too: its chain must end as the store ends one,
        // and the record's letters must not break off into it.
        if (!alone || next.at(chain.last()) != -1 || !decodesWhole(r, chain)
            || lettersBreakOffInto(r, chain, suspect))
            continue;
        for (int v : chain) {
            if (!suspect.at(v))
                continue;
            ++kept;
            if (!writable) {
                *lines << tr("Overflow [%1] of record [%2] is marked free, though the record "
                             "reads whole through it.")
                              .arg(v)
                              .arg(r);
                continue;
            }
            if (ovfFile.getRec(bytes.data(), OvfRecordLength, v) < 0) {
                unrepaired[1] = true;
                *lines << tr("Overflow [%1] could not be read.").arg(v);
                continue;
            }
            putWord(bytes.data(), 0, 0);
            if (ovfFile.putRec(bytes.data(), OvfRecordLength, v) < 0) {
                unrepaired[1] = true;
                *lines << tr("Overflow [%1] could not be written.").arg(v);
                continue;
            }
            keptOverflow << v;
            strayFree[v] = false;
            *lines << tr("Overflow [%1] was marked free, but the free chain did not hold it "
                         "and record [%2] reads whole through it: it is kept in use, and the "
                         "record keeps its text.")
                          .arg(v)
                          .arg(r);
        }
    }
    if (kept > 0 && !writable)
        findings << tr("%1 overflow records in use marked as free").arg(kept);
    return kept;
}

// Frees the overflow records that no chain uses; returns how many could not be freed.
int DataFileCheck::collectGarbage()
{
    int found = 0;
    int freed = 0;
    std::vector<char> record(OvfRecordLength, '\0');
    for (int v = 1; v < ovfInfo.size(); ++v) {
        const tagOvfInfo& info = ovfInfo[v];
        if (info.uses != 0 || info.link != 0)
            continue;
        std::fill(record.begin(), record.end(), '\0');
        if (ovfFile.getRec(record.data(), OvfRecordLength, v) >= 0) {
            const QString dump = dumpStrings(record.data());
            if (!dump.isEmpty()) {
                QString line = tr("Overflow:%1 (next=%2)\n")
                                   .arg(v)
                                   .arg(getWord(record.data(), OvfNextOffset))
                    + dump;
                writeLog(line);
            }
        }
        ++found;
        if (!repairing)
            continue;
        if (ovfFile.deleteRec(v) == 0)
            ++freed;
        else
            logFailure(-1, tr("Overflow [%1] could not be freed.").arg(v));
    }
    if (freed > 0) {
        QString line = tr("\nGarbage (ununsed) overflows [n=%1] have been deleted.").arg(freed);
        writeLog(line);
    }
    if (found > freed) {
        QString line = repairing
            ? tr("\nUnused overflows [n=%1] could not be deleted.").arg(found - freed)
            : writable
            ? tr("\nUnused overflows [n=%1] are left: the record counts are not sure.").arg(found)
            : tr("\nUnused overflows [n=%1] are left: the data files cannot be written.")
                  .arg(found);
        writeLog(line);
        if (!repairing) {
            unrepaired[2] = true;
            addWalkFinding(tr("%1 unused overflow records").arg(found));
        }
    }
    return found - freed;
}

// The texts of an overflow record, one per line; the second empty text ends them, and
// so does the end of the record.
QString DataFileCheck::dumpStrings(const char* record) const
{
    QString dump;
    int empties = 0;
    int at = OvfTextOffset;
    while (at + 1 < OvfRecordLength) {
        QString text;
        while (at + 1 < OvfRecordLength) {
            const ushort c = quint16(getWord(record, at));
            at += 2;
            if (c == 0)
                break;
            text.append(QChar(c));
        }
        if (text.isEmpty()) {
            if (++empties == 2)
                break;
            continue;
        }
        dump += QStringLiteral("^\t") + text + QLatin1Char('\n');
    }
    return dump;
}
