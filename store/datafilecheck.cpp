#include "datafilecheck.h"

#include "characters.h"
#include "datafile.h"
#include "filelocks.h"
#include "indexentries.h"
#include "indexfile.h"
#include "recordimage.h"
#include "refheader.h"
#include "setjournal.h"
#include "waitcursor.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QStringList>
#include <QTextCodec>
#include <algorithm>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

namespace
{
// The search for chains in doubt: a test's bound, or -1.
int trialLimit = -1;

QString tr(const char* text)
{
    return QCoreApplication::translate("DataBase", text);
}

// Byte offsets of the words the check reads and repairs.
enum { RefHeadOffset = 2 * UnitFirstOverflow, OvfNextOffset = 2, OvfTextOffset = 4 };

// The group item is kept as its word, so any letters serve for decoding.
const QString groupLetters = QStringLiteral("JJJJJJJJJJ");

// Items stored at the offsets of units 7-14, in image order.
const int variableItems[8] = { 2, 3, 4, 5, 6, 7, 10, 11 };

// The NUL-terminated text at unit from of an image, read no further than limit.
QString imageText(const tagRefData& image, int from, int limit, int* end = nullptr)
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

} // namespace

DataFileCheck::DataFileCheck(DataFile& records, DataFile& overflow, DataFile* index)
    : refFile(records)
    , ovfFile(overflow)
    , idxFile(index)
{
}

int DataFileCheck::chainLimit()
{
    return MaxChainPieces;
}

bool DataFileCheck::goOn()
{
    if (stopped)
        return false;
    ++workDone;
    if (progress && !progress(qMin(workDone, workTotal), workTotal))
        stopped = true;
    return !stopped;
}

QVector<bool> DataFileCheck::checkDataFiles(const QString& name, const QString& folder)
{
    QVector<bool> results(4, true);
    // The records are read for the tables, walked, and looked at whole, and read again for
    // the index; the overflow records are read once.
    const int records = qMax(0, refFile.recordCount());
    stopped = false;
    workDone = 0;
    workTotal = qMax(1, 3 * records + qMax(0, ovfFile.recordCount()) + (idxFile ? records : 0));
    if (!goOn())
        return results;
    unrepaired.fill(false, 4);
    findings.clear();
    userNotes.clear();
    notedPairs.clear();
    fullIndex = false;
    foreignIndex = false;
    lackingKeys = -1;
    remakeIndex = false;
    writable = refFile.isWritable() && ovfFile.isWritable();
    movedToDeleted.clear();
    takenOffDeleted.clear();
    cutRecords.clear();
    keptOverflow.clear();
    relinkedRecords.clear();
    skippedRecords.clear();
    keptInDoubt.clear();
    toldApart.clear();
    givenCopies.clear();
    landedRecords.clear();
    landedNoteDone.clear();
    takenOverRecords.clear();
    takenOverTimes.clear();
    doubtSearchStopped = false;
    QStringList failures;
    // Each file is given the record length it is made with, so that a damaged length in a
    // header cannot make the count or the chain walk wrong.
    const bool shortFiles[2] = { refFile.openedShort(), ovfFile.openedShort() };
    const int headers[2] = { repairHeader(refFile, false), repairHeader(ovfFile, true) };
    // What the free chain held before its repair, so that every record it moves is named.
    const QVector<bool> chainedBefore = chainedRecords(refFile);
    const int countBefore = refFile.recordCount();
    const int refLinks = refFile.fixLink(RefRecordLength);
    if (refLinks == 0)
        noteChainChanges(chainedBefore, countBefore, &failures);
    // Before the overflow file's free chain is rebuilt from its link words.
    const int keptInUse = keepUsedOverflow(&failures);
    const int links[3] = { refLinks, ovfFile.fixLink(OvfRecordLength),
        idxFile ? idxFile->fixLink(IdxRecordLength) : 1 };
    const int place[3] = { 0, 1, 3 };
    DataFile* files[3] = { &refFile, &ovfFile, idxFile };
    for (int i = 0; i < 3; ++i) {
        results[place[i]] = links[i] == 1;
        if (links[i] >= 0)
            continue;
        unrepaired[place[i]] = true;
        // Without write access the repair fails where it would change something.
        if (!writable) {
            findings << tr("the count or free chain of [%1]").arg(files[i]->fileName());
            continue;
        }
        failures << tr("The header and free chain of [%1] could not be checked or repaired.")
                        .arg(files[i]->fileName());
    }
    if (keptInUse > 0)
        results[1] = false;
    // A count that could not be put right leaves records or overflow records out of the
    // walk: their chains would pass for broken and their overflow records for unused.
    repairing = writable && links[0] >= 0 && links[1] >= 0;
    countsSure = countIsSure(refFile, RefRecordLength) && countIsSure(ovfFile, OvfRecordLength);
    if (writable && !repairing) {
        unrepaired[2] = true;
        failures << tr("The record counts could not be put right: the overflow chains are "
                       "only examined, nothing of them is repaired.");
    }
    for (int i = 0; i < 2; ++i) {
        if (!shortFiles[i])
            continue;
        results[i] = false;
        if (!writable)
            findings << tr("[%1] is shorter than its header says").arg(files[i]->fileName());
        failures << (links[i] < 0
                ? tr("[%1] is shorter than its header says; it could not be repaired.")
                : tr("[%1] was shorter than its header says: its count and length are "
                     "repaired, every record it held is kept."))
                        .arg(files[i]->fileName());
    }
    for (int i = 0; i < 2; ++i) {
        if (headers[i] == 1)
            continue;
        results[i] = false;
        unrepaired[i] = unrepaired[i] || headers[i] < 0;
        if (!writable)
            findings << tr("the header of [%1]").arg(files[i]->fileName());
        failures << (headers[i] < 0 ? tr("The header of [%1] is damaged; it could not be "
                                         "repaired.")
                                    : tr("The header of [%1] was damaged and is repaired."))
                        .arg(files[i]->fileName());
    }

    WaitCursor wait;
    logFile.setFileName(folder + QStringLiteral("/overflow.log"));
    if (logFile.exists())
        logFile.resize(0);
    if (logFile.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Text)) {
        QString title = tr("State of overflow file for [%1] (x: deleted record)\n").arg(name);
        writeLog(title);
    }
    if (!writable && !lookOnly) {
        QString line = tr("The data files cannot be written: what is found is reported, "
                          "nothing is repaired.");
        writeLog(line);
    }
    for (QString& line : failures)
        writeLog(line);
    results[2] = checkOverflow();
    // An index without room for another page is no sound index, though nothing can be
    // repaired in it.
    if (!stopped)
        checkFullIndex();
    if (stopped) {
        QString line = tr("\nThe check was stopped: nothing is repaired.");
        writeLog(line);
        refInfo.clear();
        ovfInfo.clear();
        logFile.close();
        return results;
    }
    if (fullIndex || foreignIndex || remakeIndex)
        results[3] = false;
    if (!countsSure)
        findings << tr("overflow chains that cannot be checked until the counts are put right");
    nameLandedWrites();
    nameRecords();
    if (!allRepaired()) {
        QString line = tr("\nNot repaired: some damage remains (see the lines above).");
        writeLog(line);
    }
    refInfo.clear();
    ovfInfo.clear();
    imageSound.clear();
    textInRecord.clear();
    rawHead.clear();
    keptChain.clear();
    readBefore.clear();
    logFile.close();
    return results;
}

QString DataFileCheck::readOnlyReport() const
{
    if (writable || findings.isEmpty())
        return QString();
    return tr("The data files are open read only, so nothing has been repaired.\n"
              "Found: %1.\n"
              "Repairing needs write access: open the data file for writing and run this "
              "check again.")
        .arg(findings.join(QStringLiteral("; ")));
}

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

bool DataFileCheck::checkOverflow()
{
    chainsDamaged = false;
    if (!readTables()) {
        unrepaired[2] = !stopped;
        return false;
    }
    mendedPointers.clear();
    spareKnown = false;
    spareOverflow.clear();
    findCopies();
    findShownBits();
    forgetUntouched();
    int relinked = relinkFlippedPointers();
    forgetUntouched();
    // What the relinking leaves: a pointer it mended is no longer damage, but one more
    // damaged pointer beside it means more than one bit changed, and then which pointer was
    // wrong cannot be told by the bits: the mended pointers are put back.
    strictOwnership = severalPointersChanged(relinked);
    if (strictOwnership && relinked > 0) {
        takeBackRelinks();
        forgetUntouched();
        relinked = 0;
    }
    nameSkippingRecords();
    const int broken = resolveChains();
    if (stopped)
        return false;
    chainsDamaged = broken > 0 || relinked > 0 || strictOwnership;
    if (broken > 0) {
        if (repairing)
            repairChains();
        else {
            unrepaired[2] = true;
            addWalkFinding(tr("%1 broken overflow chains").arg(broken));
            for (int r = 1; r < sharedWith.size(); ++r) {
                if (sharedWith[r] > 0)
                    addWalkFinding(tr("records [%1] and [%2] continue in the same overflow "
                                      "records")
                                       .arg(sharedWith[r])
                                       .arg(r));
            }
        }
        repairImages();
        nameExchangedRests();
        return false;
    }
    const int unfreed = collectGarbage();
    const int images = repairImages();
    nameExchangedRests();
    // Unused overflow records are no damage: when they cannot be freed they are only
    // reported.
    return images == 0 && (unfreed == 0 || !repairing) && relinked == 0;
}

// Whether the file counts the records it holds: a count too low hides records from the
// walk, whose chains would then pass for broken and their overflow records for unused.
bool DataFileCheck::countIsSure(DataFile& file, int recordLength)
{
    const qint64 size = file.file().size();
    const qint64 held = (size + recordLength - 1) / recordLength - 1;
    return file.recordCount() == qBound<qint64>(0, held, qint64(RefMaxRecords));
}

// What the chain walk found, for the user: only when it could see every record.
void DataFileCheck::addWalkFinding(const QString& text)
{
    if (countsSure)
        findings << text;
}

void DataFileCheck::logFailure(int result, const QString& text)
{
    if (result >= 0)
        return;
    unrepaired[2] = true;
    QString line = text;
    writeLog(line);
}

namespace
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
DataFileCheck::RecordState imageState(const tagRefData& image, int valid, int pieces,
    tagDataItems* items, int* neededPieces = nullptr)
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

} // namespace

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
        if (state == RecordChainLong && cutSpareOverflow(r, chain, needed, own)) {
            // What it keeps of a chain that damage elsewhere may have sent into another
            // record's overflow records may be that record's text.
            if (needed > 0)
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
            if (cleanStrayValues(r, *image, chain, own) && !chain.isEmpty())
                onChains << r;
            continue;
        }
        QString line;
        if (rewriteRecord(r, *image, valid, own)) {
            // Only items whose offsets were wrong keep all their text.
            if (state != RecordOffsetsWrong)
                noteCut(r);
            line = state == RecordOffsetsWrong
                ? tr("Record [%1]: its item offsets did not match its items; it is written "
                     "again from its items.")
                : state == RecordChainShort
                ? tr("Record [%1]: its text runs past its overflow chain; it is cut to what "
                     "the chain holds.")
                : tr("Repairing record [%1]");
            line = line.arg(r);
            writeLog(line);
            // Items read on into a chain that damage elsewhere may have sent into another
            // record's overflow records may be that record's text.
            if (state == RecordOffsetsWrong && !chain.isEmpty())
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
bool DataFileCheck::cleanStrayValues(
    int r, const tagRefData& image, const QVector<int>& chain, const QVector<int>& own)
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
        QString line = tr("Record [%1]: units that the store writes as 0 held other values; "
                          "they are set to 0, its text is unchanged.")
                           .arg(r);
        writeLog(line);
    }
    return written;
}

// Record r, as the user can find it: its number and the beginning of its title (or of its
// authors when it has no title).
QString DataFileCheck::recordName(int r)
{
    std::unique_ptr<tagRefData> image(new tagRefData);
    image->clear();
    QString text;
    if (refFile.getRec(image->bytes, RefRecordLength, r) >= 0) {
        QVector<int> chain;
        int valid = RefRecordLength;
        readOverflowChain(ovfFile, image.get(), &chain, &valid);
        tagDataItems items;
        salvageItems(*image, valid, &items);
        text = items.item[2].trimmed().isEmpty() ? items.item[1] : items.item[2];
        text = text.simplified();
        if (text.size() > 60)
            text = cutIndexKey(text, 59) + QChar(0x2026);
    }
    return text.isEmpty() ? QString::number(r) : tr("%1 (\"%2\")").arg(r).arg(text);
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

namespace
{
// How a pointer of a chain was found broken and what it is mended to.
struct Relink {
    int record = 0;
    int position = 0; // 0: the overflow head; p: the next link of the chain's p-th record
    int value = 0;
    QVector<int> chain; // the chain it then makes
};

} // namespace

// A pointer with one flipped bit leaves the rest of its chain in use and reached by no chain.
// A record has a broken pointer when it does not read whole as it is, or when its walk runs
// into overflow records another record reaches too and that one reads whole as well (either
// pointer may be the changed one); a record whose walk reads whole and is its own, deleted
// or not, keeps it. The pointer where its walk breaks (out of range, onto a free record,
// into a loop or another record's chain) is tried with each of its bits flipped back; a walk
// that holds together has every pointer tried. A value is a candidate when it starts a run
// of unreached overflow records that no overflow record in use links to (a pointer's own
// target had no other pointer), continued by unreached ones or this record's own further
// ones, that ends with -1 and through which the record reads whole. A record that reads
// whole as it is through its own chain is only named when a run leads back to the very
// record one of its pointers reaches (the pointer may have skipped it), never linked again:
// so is what an earlier repair leaves. A record with exactly one candidate, whose overflow
// records no other record's candidate takes and where no other record meeting it has a
// candidate too, is linked again where its letters break off at none of that chain's
// overflow records, and kept so only when the store then reads it whole; otherwise its
// pointer is put back and the chain is cut as any broken one (before an overflow record of
// its walk its letters break off at). So a check after a repair, when every record reads
// whole through its own chain, links nothing again. Returns how many were.
int DataFileCheck::relinkFlippedPointers()
{
    const int records = refInfo.size() - 1;
    const int overflows = ovfInfo.size() - 1;
    contestedAt.clear();
    contestedWith.clear();
    lettersOffAt.clear();
    if (!repairing || records == 0 || overflows == 0)
        return 0;
    auto walk = [&](int n, QVector<int> chain, int* end) {
        while (n >= 1 && n <= overflows && ovfInfo[n].link == 0 && !chain.contains(n)
            && chain.size() < chainLimit()) {
            chain.append(n);
            n = ovfInfo[n].next;
        }
        *end = n;
        return chain;
    };
    QVector<QVector<int>> walked(records + 1);
    QVector<int> ends(records + 1, 0);
    QVector<int> claims(overflows + 1, 0);
    for (int r = 1; r <= records; ++r) {
        // A head that should be 0 claims nothing: it is cleared.
        walked[r] = textInRecord[r] ? QVector<int>() : walk(rawHead[r], {}, &ends[r]);
        for (int n : walked[r])
            ++claims[n];
    }
    QVector<bool> unreached(overflows + 1, false);
    bool any = false;
    for (int v = 1; v <= overflows; ++v) {
        unreached[v] = ovfInfo[v].link == 0 && claims[v] == 0;
        any = any || unreached[v];
    }
    if (!any)
        return 0;
    // How many overflow records in use link to each one.
    QVector<int> pointedAt(overflows + 1, 0);
    for (int v = 1; v <= overflows; ++v) {
        const int n = ovfInfo[v].next;
        if (ovfInfo[v].link == 0 && n >= 1 && n <= overflows && n != v)
            ++pointedAt[n];
    }

    // The records whose walks reach each overflow record that more than one reaches.
    QVector<QVector<int>> reachers(overflows + 1);
    for (int r = 1; r <= records; ++r) {
        for (int n : walked[r]) {
            if (claims[n] > 1)
                reachers[n] << r;
        }
    }

    // Whether a record reads whole through its walk as it is, asked once.
    QVector<int> wholeNow(records + 1, -1);
    auto readsWholeNow = [&](int r) {
        if (wholeNow[r] < 0) {
            const bool ended = walked[r].isEmpty() ? rawHead[r] == 0 : ends[r] == -1;
            wholeNow[r] = ended && decodesWhole(r, walked[r]) ? 1 : 0;
        }
        return wholeNow[r] == 1;
    };
    // Where a walk first meets another record's: from there on the two walks are one.
    auto meeting = [&](int r) {
        for (int i = 0; i < walked[r].size(); ++i) {
            if (claims[walked[r][i]] > 1)
                return i;
        }
        return -1;
    };

    // The one record whose walk reaches each overflow record only it reaches.
    QVector<int> ownerAt(overflows + 1, 0);
    for (int r = 1; r <= records; ++r) {
        for (int n : walked[r]) {
            if (claims[n] == 1)
                ownerAt[n] = r;
        }
    }
    // Whether record o, at position q of its walk, has a pointer one bit away from a run of
    // unreached records through which it reads whole too, and which its letters do not tell
    // apart from its chain; found once for each.
    QHash<qint64, bool> alternatives;
    auto alternativeAt = [&](int o, int q) {
        const qint64 key = qint64(o) * (MaxChainPieces + 1) + q;
        const auto known = alternatives.constFind(key);
        if (known != alternatives.constEnd())
            return *known;
        bool found = false;
        const QVector<int>& chain = walked[o];
        const quint16 value = quint16(q == 0 ? rawHead[o] : ovfInfo[chain[q - 1]].next);
        for (int b = 0; b < 16; ++b) {
            const int c = qint16(quint16(value ^ (1u << b)));
            if (c < 1 || c > overflows || !unreached[c] || pointedAt[c] > 0)
                continue;
            int end = 0;
            const QVector<int> other = walk(c, chain.mid(0, q), &end);
            bool alone = end == -1;
            for (int i = q; alone && i < other.size(); ++i)
                alone = unreached[other[i]];
            // A run that reads the same for it (a twin's) gives it nothing but its own text.
            if (alone && decodesWhole(o, other) && !lettersTellOwn(o, chain, q, c)
                && !sameText(o, chain, o, other)) {
                found = true;
                break;
            }
        }
        alternatives.insert(key, found);
        return found;
    };
    contestedAt.fill(0, records + 1);
    contestedWith.fill(0, records + 1);
    QVector<int> twinWalker;
    const QVector<int> copyAt = copiesIn(walked, &twinWalker);
    // A record written over with another's overflow record, and the record whose bytes the
    // copy holds: neither has a changed bit to mend, and the copy's link tells nothing of
    // another's chain. The other keeps its chain; the copy's is cut before it.
    QVector<bool> byCopy(records + 1, false);
    for (int r = 1; r <= records; ++r) {
        if (copyAt[r] >= 0
            && holdsTheCopy(r, twinWalker[r], walked, copyAt[r], readsWholeNow(r),
                readsWholeNow(twinWalker[r]))) {
            byCopy[r] = true;
            byCopy[twinWalker[r]] = true;
        }
    }
    QVector<Relink> found;
    QVector<int> taken(overflows + 1, 0);
    // Per overflow record where walks meet: how many of the records that reach it there
    // have a value to be linked to instead.
    QVector<int> mended(overflows + 1, 0);
    for (int r = 1; r <= records; ++r) {
        if (textInRecord[r])
            continue;
        if (byCopy[r])
            continue;
        const QVector<int>& chain = walked[r];
        // Where the walk breaks: at the first record another chain reaches too, or after
        // its last; -1 when it holds together.
        int breakAt = meeting(r);
        const bool ended = chain.isEmpty() ? rawHead[r] == 0 : ends[r] == -1;
        if (breakAt < 0 && !ended)
            breakAt = chain.size();
        // A chain that reads whole and that no other record reaching it reads whole with is
        // that record's own: it is never linked elsewhere, deleted record or not. Where two
        // records read whole through the same overflow records, either may be the one whose
        // pointer a bit sent there.
        if (breakAt >= 0 && breakAt < chain.size() && readsWholeNow(r)) {
            bool rival = false;
            for (int s : reachers[chain[breakAt]])
                rival = rival || (s != r && readsWholeNow(s));
            if (!rival)
                continue;
        }
        QVector<Relink> options;
        QVector<bool> bridging;
        bool twoLinks = false;
        // Other records whose rests this one reads whole through, each with where, and those
        // of them at which nothing shows damage.
        QVector<QPair<int, int>> contestants;
        QVector<int> keptWhole;
        const int first = breakAt < 0 ? 0 : breakAt;
        const int last = breakAt < 0 ? int(chain.size()) : breakAt;
        for (int p = first; p <= last; ++p) {
            const quint16 value = quint16(p == 0 ? rawHead[r] : ovfInfo[chain[p - 1]].next);
            for (int b = 0; b < 16; ++b) {
                const int c = qint16(quint16(value ^ (1u << b)));
                // The rest of another record's chain, through which this one reads whole,
                // while that one reads whole too through unreached records one bit from its
                // pointer there: either may hold the other's text.
                if (c >= 1 && c <= overflows && ownerAt[c] > 0 && ownerAt[c] != r) {
                    const int o = ownerAt[c];
                    const int q = int(walked[o].indexOf(c));
                    int end = 0;
                    const QVector<int> across = walk(c, chain.mid(0, p), &end);
                    // The other record's alternative first: it is rarely there, and asked
                    // once, where reading this one along the other's rest costs reads.
                    if (end == -1 && across.mid(p) == walked[o].mid(q) && readsWholeNow(o)
                        && alternativeAt(o, q) && decodesWhole(r, across)) {
                        // Nothing shows the other damaged: it keeps its chain, and is named
                        // where the contest would have cut it.
                        if (untouchedRecord(o))
                            keptWhole << o;
                        else
                            contestants << qMakePair(o, c);
                    }
                }
                // A pointer's own target had no other pointer than the one the bit changed.
                if (c < 1 || c > overflows || !unreached[c] || pointedAt[c] > 0)
                    continue;
                int end = 0;
                const QVector<int> mendedChain = walk(c, chain.mid(0, p), &end);
                bool alone = end == -1;
                for (int i = p; alone && i < mendedChain.size(); ++i) {
                    const int v = mendedChain[i];
                    alone = unreached[v] || (claims[v] == 1 && chain.indexOf(v) >= p);
                }
                // An unreached run whose own last link leads nowhere, one bit from another
                // unreached run through which the record reads whole too: two links may have
                // changed, and which value the pointer had cannot be told.
                if (end != -1 && !(end >= 1 && end <= overflows && ovfInfo[end].link == 0)) {
                    bool unreachedRun = true;
                    for (int i = p; unreachedRun && i < mendedChain.size(); ++i)
                        unreachedRun = unreached[mendedChain[i]];
                    for (int b2 = 0; unreachedRun && !twoLinks && b2 < 16; ++b2) {
                        const int e = qint16(quint16(end ^ (1u << b2)));
                        if (e < 1 || e > overflows || !unreached[e] || mendedChain.contains(e))
                            continue;
                        int last = 0;
                        const QVector<int> longer = walk(e, mendedChain, &last);
                        twoLinks = last == -1 && decodesWhole(r, longer);
                    }
                }
                if (!alone || !decodesWhole(r, mendedChain))
                    continue;
                options << Relink { r, p, c, mendedChain };
                // The unreached records lead back to the very record the pointer reaches
                // now: it skipped them.
                bridging << (p < chain.size() && mendedChain.size() > chain.size()
                    && mendedChain.mid(mendedChain.size() - (chain.size() - p)) == chain.mid(p));
            }
        }
        if (options.isEmpty() && contestants.isEmpty() && keptWhole.isEmpty())
            continue;
        // A record that reads whole as it is, through overflow records no other chain
        // reaches, has no broken pointer that can be told: unreached records that would make
        // it read whole too, longer, may be left behind by an earlier repair that rewrote it,
        // even leading back into its chain, and are freed as unused. Where they lead back to
        // the very record its pointer reaches, a pointer may have skipped them: the record is
        // named, as it may have lost that text.
        if (breakAt < 0 && readsWholeNow(r)) {
            if (bridging.contains(true) && !skippedRecords.contains(r))
                nameSkipping(r);
            continue;
        }
        for (int o : keptWhole) {
            if (options.isEmpty())
                keepInDoubt(o);
        }
        if (options.isEmpty() && !contestants.isEmpty()) {
            // Neither keeps the chain: the other is cut before it too, and both are named.
            for (const QPair<int, int>& o : contestants) {
                if (contestedAt[o.first] == 0) {
                    contestedAt[o.first] = o.second;
                    contestedWith[o.first] = r;
                }
            }
            contestedWith[r] = contestants.first().first;
        }
        // Blocked, it still could be linked elsewhere: a record meeting it is not linked
        // either.
        if (options.size() == 1 && twoLinks && breakAt >= 0 && breakAt < chain.size())
            ++mended[chain[breakAt]];
        if (options.size() != 1 || twoLinks)
            continue;
        const Relink relink = options.first();
        found << relink;
        for (int v : relink.chain) {
            if (unreached[v])
                ++taken[v];
        }
        if (breakAt >= 0 && breakAt < chain.size())
            ++mended[chain[breakAt]];
    }
    // Letters that break off at an overflow record of the chain a relink would make tell of
    // text that is not the record's, however whole it reads: more than one pointer changed,
    // and it is not linked. Where they break off at one its walk keeps, it is cut before it.
    lettersOffAt.fill(0, records + 1);
    auto lettersBreakOff = [&](const Relink& m) {
        for (int i = 0; i < m.chain.size(); ++i) {
            if (lettersGoOn({ m.record, m.chain.mid(0, i), m.chain[i] }) < 0) {
                if (i < m.position)
                    lettersOffAt[m.record] = m.chain[i];
                return true;
            }
        }
        return false;
    };
    int count = 0;
    for (const Relink& m : found) {
        bool alone = true;
        for (int v : m.chain)
            alone = alone && (!unreached[v] || taken[v] == 1);
        // Two records that meet and could each be linked elsewhere: which pointer the bit
        // changed cannot be told.
        const int at = meeting(m.record);
        if (at >= 0 && mended[walked[m.record][at]] > 1)
            alone = false;
        if (alone && !lettersBreakOff(m) && relink(m.record, m.position, m.chain, m.value))
            ++count;
    }
    return count;
}

// After the relinking: a record that reads whole through a chain of its own, into which an
// overflow record in use that no chain reaches links, may have lost the text a pointer
// skipped, however many of its bits changed. It is named, never linked again: which of the
// two pointers is wrong cannot be told.
void DataFileCheck::nameSkippingRecords()
{
    const int records = refInfo.size() - 1;
    const int overflows = ovfInfo.size() - 1;
    if (!repairing || records == 0 || overflows == 0)
        return;
    // The record whose walk reaches each overflow record; -1 where more than one does.
    QVector<int> owner(overflows + 1, 0);
    QVector<QVector<int>> walked(records + 1);
    QVector<bool> ended(records + 1, false);
    for (int r = 1; r <= records; ++r) {
        QVector<int>& chain = walked[r];
        int n = textInRecord[r] ? 0 : int(rawHead[r]);
        while (n >= 1 && n <= overflows && ovfInfo[n].link == 0 && owner[n] != r
            && chain.size() < chainLimit()) {
            chain.append(n);
            owner[n] = owner[n] == 0 ? r : -1;
            n = ovfInfo[n].next;
        }
        ended[r] = chain.isEmpty() ? rawHead[r] == 0 : n == -1;
    }
    // Per overflow record: the one in use that no walk reaches and that links to it (-1 where
    // more than one does), so that a run of them is followed back to its start.
    QVector<int> before(overflows + 1, 0);
    for (int v = 1; v <= overflows; ++v) {
        const int n = ovfInfo[v].next;
        if (ovfInfo[v].link != 0 || owner[v] != 0 || n < 1 || n > overflows || n == v)
            continue;
        before[n] = before[n] == 0 ? v : -1;
    }
    for (int r = 1; r <= records; ++r) {
        const QVector<int>& chain = walked[r];
        if (skippedRecords.contains(r) || !ended[r])
            continue;
        bool skipped = false;
        for (int p = 0; !skipped && p < chain.size(); ++p) {
            // The run of unreached records ending in the record the pointer at p reaches: the
            // record is named only when it reads whole with the run put back in too, as it
            // did before a pointer skipped it.
            QVector<int> run;
            for (int u = before[chain[p]]; u > 0 && owner[u] == 0 && !run.contains(u)
                 && chain.size() + run.size() < chainLimit();
                 u = before[u]) {
                run.prepend(u);
                skipped = decodesWhole(r, chain.mid(0, p) + run + chain.mid(p));
                if (skipped)
                    break;
            }
        }
        // A pointer one bit from an unreached run whose own last link was damaged too, one bit
        // from the record the pointer reaches now.
        for (int p = 0; !skipped && p < chain.size(); ++p) {
            for (int b = 0; !skipped && b < 16; ++b) {
                const int u = chain[p] ^ (1 << b);
                if (u < 1 || u > overflows || ovfInfo[u].link != 0 || owner[u] != 0)
                    continue;
                QVector<int> run;
                int n = u;
                while (n >= 1 && n <= overflows && ovfInfo[n].link == 0 && owner[n] == 0
                    && !run.contains(n) && chain.size() + run.size() < chainLimit()) {
                    run << n;
                    n = ovfInfo[n].next;
                }
                const bool inUse = n >= 1 && n <= overflows && ovfInfo[n].link == 0;
                const int apart = quint16(n) ^ quint16(chain[p]);
                if (inUse || n == -1 || apart == 0 || (apart & (apart - 1)) != 0)
                    continue;
                skipped = decodesWhole(r, chain.mid(0, p) + run + chain.mid(p));
            }
        }
        if (!skipped)
            continue;
        // One that does not read whole as it is gets written again from its items, which
        // leaves out what the skipped records held: it is cut.
        if (!decodesWhole(r, chain)) {
            noteCut(r);
            QString line = tr("Record [%1]: overflow records no record uses lead from a link "
                              "of its chain back into it; what they held is not in the "
                              "record, which is cut.")
                               .arg(r);
            writeLog(line);
            continue;
        }
        nameSkipping(r);
    }
}

// A writer that went on after another took the set over noted beside it where its last
// write went: the taker's text there may be torn with same-length bytes that read whole. A
// taker of a writer that may still have been writing noted ("taken <time> ...") every range
// that writer's journal said its last write could reach ("end": to the file's end). The
// records reached (for the overflow file, the records whose chain holds what was reached) are
// named; the note goes once a check that could write has named them.
void DataFileCheck::nameLandedWrites()
{
    // Only a regular file is read, never waiting: a pipe in its place is no note.
    const QString notePath = SetJournal::landedWritesPath(refFile.fileName());
    const int fd = FileLocks::openRegular(notePath);
    if (fd < 0)
        return;
    QFile note;
    if (!note.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return;
    }
    // At most this many bytes are read: a writer notes one write, a taker a journal's ranges
    // (a few hundred at most: the journal keeps runs of old bytes as one).
    const QByteArray bytes = note.read(1 << 23);
    note.close();
    const int records = refFile.recordCount();
    const int overflows = ovfFile.recordCount();
    // Reached by a write that landed (0) or may have (1, after a take-over).
    QVector<bool> reachedOverflow[2] = { QVector<bool>(qMax(0, overflows) + 1, false),
        QVector<bool>(qMax(0, overflows) + 1, false) };
    QVector<int> named[2];
    QVector<bool> isNamed[2] = { QVector<bool>(qMax(0, records) + 1, false),
        QVector<bool>(qMax(0, records) + 1, false) };
    // The ranges of each kind and file, as counts of ranges beginning and ending at each
    // record: however many lines there are, each record is looked at once.
    QVector<int> spans[2][2] = { { QVector<int>(qMax(0, records) + 2, 0),
                                     QVector<int>(qMax(0, overflows) + 2, 0) },
        { QVector<int>(qMax(0, records) + 2, 0), QVector<int>(qMax(0, overflows) + 2, 0) } };
    bool index[2] = { false, false };
    // The times of the take-overs, a few of them shown: a note may hold any number.
    constexpr int ShownTimes = 3;
    QStringList takenAt;
    QSet<QByteArray> timesSeen;
    bool moreTimes = false;
    for (qsizetype from = 0; from < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', from);
        if (end < 0)
            end = bytes.size();
        // A line of this system's is short: a longer one is none, and is not taken apart.
        const qsizetype size = end - from;
        const QByteArray line = size <= 256 ? bytes.mid(from, size) : QByteArray();
        from = end + 1;
        QList<QByteArray> parts = line.simplified().split(' ');
        const int kind = parts.size() == 5 && parts[0] == "taken" ? 1 : 0;
        if (kind == 1) {
            if (!timesSeen.contains(parts[1])) {
                const QDateTime when
                    = QDateTime::fromString(QString::fromLatin1(parts[1]), Qt::ISODate);
                if (!when.isValid())
                    continue;
                timesSeen.insert(parts[1]);
                if (takenAt.size() < ShownTimes)
                    takenAt << when.toLocalTime().toString(Qt::ISODate).replace(
                        QLatin1Char('T'), QLatin1Char(' '));
                else
                    moreTimes = true;
            }
            parts = parts.mid(2);
        }
        bool ok[3] = { false, false, false };
        if (parts.size() != 3)
            continue;
        const int id = parts[0].toInt(&ok[0]);
        const qint64 at = parts[1].toLongLong(&ok[1]);
        const bool toEnd = kind == 1 && parts[2] == "end";
        const qint64 length = toEnd ? (qint64(1) << 40) : parts[2].toLongLong(&ok[2]);
        if (!ok[0] || !ok[1] || !(ok[2] || toEnd) || at < 0 || length <= 0
            || length > (qint64(1) << 40) || at > (qint64(1) << 40))
            continue;
        if (id == 2) {
            index[kind] = true;
            continue;
        }
        if (id != 0 && id != 1)
            continue;
        DataFile& file = id == 0 ? refFile : ovfFile;
        const int step = file.addressLength();
        if (step <= 0)
            continue;
        const qint64 first = qMax<qint64>(1, at / step);
        const qint64 last = qMin<qint64>(id == 0 ? records : overflows, (at + length - 1) / step);
        if (first > last)
            continue;
        ++spans[kind][id][int(first)];
        --spans[kind][id][int(last) + 1];
    }
    for (int kind = 0; kind < 2; ++kind) {
        int open = 0;
        for (int n = 1; n <= records; ++n) {
            open += spans[kind][0][n];
            if (open > 0) {
                isNamed[kind][n] = true;
                named[kind] << n;
            }
        }
        open = 0;
        for (int n = 1; n <= overflows; ++n) {
            open += spans[kind][1][n];
            if (open > 0)
                reachedOverflow[kind][n] = true;
        }
    }
    for (int kind = 0; kind < 2; ++kind) {
        if (reachedOverflow[kind].contains(true))
            nameChainsReaching(reachedOverflow[kind], &isNamed[kind], &named[kind]);
        std::sort(named[kind].begin(), named[kind].end());
    }
    landedRecords = named[0];
    takenOverRecords = named[1];
    for (int r : takenOverRecords) {
        if (!isNamed[0][r])
            landedRecords << r;
    }
    std::sort(landedRecords.begin(), landedRecords.end());
    takenOverTimes = takenAt.join(QStringLiteral(", "));
    if (moreTimes)
        takenOverTimes += tr(" and other times");
    if (index[0] || index[1])
        remakeIndex = true;
    if (!named[0].isEmpty() || index[0] || takenAt.isEmpty()) {
        QString line = tr("A program went on writing the set after another took it over; its "
                          "last write reached %1 record(s) and %2.")
                           .arg(named[0].size())
                           .arg(index[0] ? tr("the index") : tr("not the index"));
        writeLog(line);
        for (int r : named[0]) {
            QString one = tr("Record [%1] may be torn by that write.").arg(r);
            writeLog(one);
        }
    }
    if (!takenAt.isEmpty()) {
        // Put together, not replaced: the time comes from the file.
        QString line = tr("The set was taken over from a writer that may still have been "
                          "writing (at ")
            + takenOverTimes
            + tr("); a write of that writer may have landed in %1 record(s) and %2, and "
                 "where its last write went cannot be known beyond them.")
                  .arg(named[1].size())
                  .arg(index[1] ? tr("the index, which is made again") : tr("not the index"));
        writeLog(line);
        for (int r : named[1]) {
            QString one = tr("Record [%1]: a write of the writer taken over may have landed here.")
                              .arg(r);
            writeLog(one);
        }
    }
    if (writable && repairing)
        landedNoteDone = notePath;
}

// Adds to names the records whose overflow chain holds an overflow record marked in reached,
// marking them in marked (one place for each record).
void DataFileCheck::nameChainsReaching(
    const QVector<bool>& reached, QVector<bool>* marked, QVector<int>* names)
{
    const int records = refFile.recordCount();
    const int overflows = ovfFile.recordCount();
    QByteArray record(RefRecordLength, '\0');
    QByteArray piece(OvfRecordLength, '\0');
    for (int r = 1; r <= records; ++r) {
        if (refFile.getRec(record.data(), RefRecordLength, r) < 0)
            continue;
        int v = getWord(record.constData(), 2 * UnitFirstOverflow);
        for (int steps = 0; v >= 1 && v <= overflows && v < reached.size() && steps <= chainLimit();
             ++steps) {
            if (reached[v]) {
                if (r < marked->size() && !(*marked)[r]) {
                    (*marked)[r] = true;
                    *names << r;
                }
                break;
            }
            if (ovfFile.getRec(piece.data(), OvfRecordLength, v) < 0)
                break;
            v = getWord(piece.constData(), 2);
        }
    }
}

void DataFileCheck::keepInDoubt(int r)
{
    if (keptInDoubt.contains(r))
        return;
    keptInDoubt << r;
    QString line = tr("Record [%1] reads whole through a chain only its own pointers reach, but "
                      "other damage could also have given it another record's text: it keeps "
                      "its text and is named.")
                       .arg(r);
    writeLog(line);
    const int other = toldApart.value(r);
    if (other > 0) {
        QString choice = tr("Record [%1] would read whole from overflow [%2] on as well, one "
                            "bit from its pointer, but its letters go on into its own chain and "
                            "break off there: it keeps its chain, and overflow [%2] is left to "
                            "the record it belongs to.")
                             .arg(r)
                             .arg(other);
        writeLog(choice);
    }
}

void DataFileCheck::nameSkipping(int r)
{
    skippedRecords << r;
    QString line = tr("Record [%1] reads whole, but overflow records no record uses lead from a "
                      "link of its chain back into it: a changed bit may have left part of its "
                      "text out.")
                       .arg(r);
    writeLog(line);
}

// Which bits of pointers the damage shows changed, as found: a pointer that leads nowhere or
// into an overflow record another pointer reaches too, while the value one bit away is an
// overflow record in use that no pointer reaches, had that bit changed. Each such record is
// counted once for its bit, however many pointers lead one bit from it; an overflow record
// linked to itself counts for every bit that leads from it to another in use.
void DataFileCheck::findShownBits()
{
    shownRuns.fill(QSet<int>(), 16);
    const int overflows = ovfInfo.size() - 1;
    const auto inUse = [&](int n) { return n >= 1 && n <= overflows && ovfInfo[n].link == 0; };
    QVector<int> pointers;
    for (int r = 1; r < rawHead.size(); ++r) {
        if (!textInRecord[r] && rawHead[r] != 0)
            pointers << rawHead[r];
    }
    for (int v = 1; v <= overflows; ++v) {
        if (inUse(v) && ovfInfo[v].next != -1)
            pointers << ovfInfo[v].next;
    }
    QVector<int> reached(overflows + 1, 0);
    for (int p : std::as_const(pointers)) {
        if (inUse(p))
            ++reached[p];
    }
    for (int p : std::as_const(pointers)) {
        if (inUse(p) && reached[p] < 2)
            continue;
        for (int b = 0; b < 16; ++b) {
            const int c = qint16(quint16(p) ^ quint16(1u << b));
            if (inUse(c) && reached[c] == 0)
                shownRuns[b].insert(c);
        }
    }
    // An overflow record linked to itself had its link changed in a bit that leaves
    // another in use, which one cannot be told.
    for (int v = 1; v <= overflows; ++v) {
        if (!inUse(v) || ovfInfo[v].next != v)
            continue;
        for (int b = 0; b < 16; ++b) {
            if (inUse(v ^ (1 << b)))
                shownRuns[b].insert(v);
        }
    }
}

// Two pointers whose values lie one bit apart, each with that bit changed, exchange the rests
// of two chains: both walks then hold together, end, and no other pointer reaches them, and
// where the records' last items run on into any text up to a terminator both read whole.
// Nothing on the disk tells such a pair from a sound one. Where the damage shows a bit changed
// in pointers (findShownBits) often enough for two such changes to meet, the same bit may have
// changed in pointers that left no trace. A record keeps its chain and is named when, one such
// bit from a pointer of the chain it keeps, lies an overflow record in use that no kept chain
// holds (its pointer may have been sent from there, into text that may be another's), or one
// of another record's kept chain, where both would read whole, with other text, through each
// other's rest. With more pairs than can be read, the notes say that records not named may
// hold another's text.
void DataFileCheck::nameExchangedRests()
{
    // Chains that all hold together show no bit changed, whatever leftovers lie unused.
    if (!chainsDamaged)
        return;
    const int overflows = ovfInfo.size() - 1;
    // The record whose kept chain holds each overflow record, and where.
    QVector<int> heldBy(overflows + 1, 0);
    QVector<int> heldAt(overflows + 1, 0);
    int pointers = 0;
    for (int r = 1; r < keptChain.size(); ++r) {
        for (int i = 0; i < keptChain[r].size(); ++i) {
            const int v = keptChain[r][i];
            if (v >= 1 && v <= overflows) {
                heldBy[v] = r;
                heldAt[v] = i;
                ++pointers;
            }
        }
    }
    // An exchange takes two more changes of one bit, each landing on the other: a bit is
    // weighed where the damage shows it changed in at least three pointers, and in so many
    // that two changed ones meet by chance (of n among all, about n * n / pointers) more
    // than a few hundredths of the time.
    QVector<int> bits;
    for (int b = 0; b < shownRuns.size(); ++b) {
        const qint64 n = shownRuns[b].size();
        if (n >= 3 && 32 * n * n >= pointers)
            bits << b;
    }
    // The bits shown most are read first, while the trials last.
    std::stable_sort(bits.begin(), bits.end(),
        [&](int a, int b) { return shownRuns[a].size() > shownRuns[b].size(); });
    if (bits.isEmpty() || doubtSearchStopped)
        return;
    const auto inDoubt = [&](int r) {
        if (!cutRecords.contains(r) && !relinkedRecords.contains(r))
            keepInDoubt(r);
    };
    int trials = trialLimit >= 0 ? trialLimit : 4000;
    for (int b : std::as_const(bits)) {
        for (int v = 1; v <= overflows; ++v) {
            const int r = heldBy[v];
            if (r == 0)
                continue;
            const int w = v ^ (1 << b);
            if (w < 1 || w > overflows || ovfInfo[w].link != 0 || heldBy[w] == r)
                continue;
            const int s = heldBy[w];
            if (s == 0) {
                QString line = tr("Record [%1]: overflow [%2] of its chain lies one bit from "
                                  "overflow [%3], which no chain keeps, a bit the damage shows "
                                  "changed in other pointers: its text may be another's.")
                                   .arg(r)
                                   .arg(v)
                                   .arg(w);
                writeLog(line);
                inDoubt(r);
                continue;
            }
            if (w < v)
                continue;
            const QVector<int>& ownR = keptChain[r];
            const QVector<int>& ownS = keptChain[s];
            const QVector<int> asR = ownR.mid(0, heldAt[v]) + ownS.mid(heldAt[w]);
            const QVector<int> asS = ownS.mid(0, heldAt[w]) + ownR.mid(heldAt[v]);
            if (asR.size() > chainLimit() || asS.size() > chainLimit())
                continue;
            if (trials <= 0) {
                doubtSearchStopped = true;
                return;
            }
            --trials;
            if (!decodesWhole(r, asR) || !decodesWhole(s, asS))
                continue;
            // A twin's rest gives it nothing but its own text either way.
            const bool otherR = !sameText(r, ownR, r, asR);
            const bool otherS = !sameText(s, ownS, s, asS);
            if (!otherR && !otherS)
                continue;
            QString line = tr("Records [%1] and [%2] would read whole with the rests of their "
                              "chains from overflow [%3] and [%4] exchanged, one bit apart, a "
                              "bit the damage shows changed in other pointers: either may hold "
                              "the other's text.")
                               .arg(r)
                               .arg(s)
                               .arg(v)
                               .arg(w);
            writeLog(line);
            if (otherR)
                inDoubt(r);
            if (otherS)
                inDoubt(s);
        }
    }
}

// Writes the pointer at position of record r's chain with value, and the tables after it.
// The record is then read as the store reads it: unless it reads whole through exactly
// chain, the pointer is put back as it was, and the chain is cut as any broken one.
bool DataFileCheck::relink(int r, int position, const QVector<int>& chain, int value, bool oneBit)
{
    const int v = position == 0 ? 0 : chain[position - 1];
    const int old = position == 0 ? rawHead[r] : ovfInfo[v].next;
    auto writePointer = [&](int pointer) { return this->writePointer(r, v, pointer); };
    if (!writePointer(value))
        return false;
    if (!readsWholeThrough(r, chain)) {
        writePointer(old);
        return false;
    }
    QString line;
    if (!oneBit) {
        line = tr("Record [%1]: its chain ran into overflow records another record keeps, while "
                  "overflow [%2] and those after it, in use, reached by nothing and going on in "
                  "its letters, make it read whole; it is linked to [%2] again and keeps its "
                  "text.")
                   .arg(r)
                   .arg(value);
        if (position == 0) {
            refInfo[r].head = qint16(value);
            refInfo[r].cut = 0;
            rawHead[r] = qint16(value);
        } else {
            ovfInfo[v].next = qint16(value);
        }
    } else if (position == 0) {
        line = tr("Record [%1]: its overflow head read %2, one bit away from overflow [%3], "
                  "through which the record reads whole; it is linked to [%3] again and keeps "
                  "its text.")
                   .arg(r)
                   .arg(old)
                   .arg(value);
        refInfo[r].head = qint16(value);
        refInfo[r].cut = 0;
        rawHead[r] = qint16(value);
    } else {
        line = tr("Overflow [%1] of record [%2]: its next link read %3, one bit away from "
                  "overflow [%4], through which the record reads whole; it is linked to [%4] "
                  "again and the record keeps its text.")
                   .arg(v)
                   .arg(r)
                   .arg(old)
                   .arg(value);
        ovfInfo[v].next = qint16(value);
    }
    writeLog(line);
    relinkedRecords << r;
    mendedPointers << Mended { r, v, old };
    return true;
}

// Writes a copy of the overflow records of shared for record r, whose chain keeps the overflow
// records before, and links it there: new overflow records taken as the record rewrite takes
// them, linked in order and ended with -1. Kept only when the record then reads whole through
// exactly before and the copy; otherwise its pointer and the new records are put back. Returns
// the copy's overflow records, empty when none was kept.
QVector<int> DataFileCheck::writeCopy(int r, const QVector<int>& before, const QVector<int>& shared)
{
    if (shared.isEmpty() || before.size() + shared.size() > chainLimit())
        return {};
    const QVector<int> fresh = unpointedOverflow(int(shared.size()));
    if (fresh.size() != shared.size())
        return {};
    const auto release = [&]() {
        for (int v : fresh) {
            if (ovfFile.deleteRec(v) < 0)
                logFailure(-1, tr("Overflow [%1] could not be freed.").arg(v));
            else
                spareOverflow << v;
        }
        return QVector<int>();
    };
    std::vector<char> record(OvfRecordLength, '\0');
    for (int t = 0; t < shared.size(); ++t) {
        if (ovfFile.getRec(record.data(), OvfRecordLength, shared[t]) < 0)
            return release();
        putWord(record.data(), 0, 0);
        putWord(record.data(), OvfNextOffset, t + 1 < fresh.size() ? fresh[t + 1] : -1);
        const int result = ovfFile.putRec(record.data(), OvfRecordLength, fresh[t]);
        logFailure(result, tr("Overflow [%1] could not be written.").arg(fresh[t]));
        if (result < 0)
            return release();
    }
    const int v = before.isEmpty() ? 0 : before.last();
    const int old = v == 0 ? int(rawHead[r]) : int(ovfInfo[v].next);
    if (!writePointer(r, v, fresh.first()))
        return release();
    if (!readsWholeThrough(r, before + fresh)) {
        writePointer(r, v, old);
        return release();
    }
    if (v == 0) {
        rawHead[r] = qint16(fresh.first());
        refInfo[r].head = qint16(fresh.first());
    } else {
        ovfInfo[v].next = qint16(fresh.first());
    }
    int previous = v;
    for (int t = 0; t < fresh.size(); ++t) {
        const int f = fresh[t];
        if (f < ovfInfo.size()) {
            ovfInfo[f].link = 0;
            ovfInfo[f].uses = 1;
            ovfInfo[f].cut = 0;
            ovfInfo[f].previous = qint16(previous);
            ovfInfo[f].next = qint16(t + 1 < fresh.size() ? fresh[t + 1] : -1);
        }
        previous = f;
    }
    return fresh;
}

// Writes the overflow head of record r (v 0) or the next link of overflow v with pointer.
void DataFileCheck::setTrialLimit(int limit)
{
    trialLimit = limit;
}

bool DataFileCheck::writePointer(int r, int v, int pointer)
{
    const bool head = v == 0;
    DataFile& file = head ? refFile : ovfFile;
    const int length = head ? RefRecordLength : OvfRecordLength;
    const int n = head ? r : v;
    std::vector<char> record(RefRecordLength, '\0');
    int result = file.getRec(record.data(), length, n);
    if (result >= 0) {
        putWord(record.data(), head ? RefHeadOffset : OvfNextOffset, pointer);
        result = file.putRec(record.data(), length, n);
    }
    logFailure(result,
        (head ? tr("Record [%1] could not be written.") : tr("Overflow [%1] could not be written."))
            .arg(n));
    return result >= 0;
}

// Puts back the pointers the relinking wrote, last first, and the tables with them.
void DataFileCheck::takeBackRelinks()
{
    for (int i = mendedPointers.size() - 1; i >= 0; --i) {
        const Mended& m = mendedPointers[i];
        if (!writePointer(m.record, m.overflow, m.old))
            continue;
        if (m.overflow == 0) {
            rawHead[m.record] = qint16(m.old);
            refInfo[m.record].head = m.old > ovfInfo.size() - 1 ? 0 : qint16(m.old);
            refInfo[m.record].cut = m.old > ovfInfo.size() - 1 ? -1 : 0;
        } else {
            ovfInfo[m.overflow].next = qint16(m.old);
        }
        relinkedRecords.removeAll(m.record);
        QString line = tr("Record [%1]: more than one pointer of the chains is damaged, so "
                          "which of them a bit changed cannot be told; its mended link is put "
                          "back as it was.")
                           .arg(m.record);
        writeLog(line);
    }
    mendedPointers.clear();
}

// Overflow records in use that hold the same bytes as another one, both linking to the same
// record in use: a record written over with another (a misdirected write) gives two chains
// one link, and text that no bit of a pointer explains. Blank ones say nothing.
void DataFileCheck::findCopies()
{
    const int overflows = ovfInfo.size() - 1;
    copyOf.fill(0, overflows + 1);
    auto inUse = [&](int n) { return n >= 1 && n <= overflows && ovfInfo[n].link == 0; };
    QVector<int> links(overflows + 1, 0);
    for (int v = 1; v <= overflows; ++v) {
        if (inUse(v) && inUse(ovfInfo[v].next))
            ++links[ovfInfo[v].next];
    }
    QHash<int, QVector<int>> linking;
    for (int v = 1; v <= overflows; ++v) {
        if (inUse(v) && inUse(ovfInfo[v].next) && links[ovfInfo[v].next] > 1)
            linking[ovfInfo[v].next] << v;
    }
    static const char blank[OvfPieceBytes] = {};
    // Found by their bytes, so that a file whose every record links to one stays quick.
    QByteArray record(OvfRecordLength, '\0');
    for (const QVector<int>& group : std::as_const(linking)) {
        QHash<QByteArray, int> seen;
        for (int v : group) {
            if (ovfFile.getRec(record.data(), OvfRecordLength, v) < 0
                || std::memcmp(record.constData() + OvfTextOffset, blank, OvfPieceBytes) == 0)
                continue;
            const auto first = seen.constFind(record);
            if (first == seen.constEnd()) {
                seen.insert(record, v);
                continue;
            }
            copyOf[v] = *first;
            if (copyOf[*first] == 0)
                copyOf[*first] = v;
        }
    }
}

// Per walk: the first position whose overflow record has a copy that one other walk reaches,
// or -1; twinWalker receives that other walk's record.
QVector<int> DataFileCheck::copiesIn(
    const QVector<QVector<int>>& walked, QVector<int>* twinWalker) const
{
    QVector<int> walker(ovfInfo.size(), 0);
    for (int r = 1; r < walked.size(); ++r) {
        for (int n : walked[r])
            walker[n] = walker[n] == 0 ? r : -1;
    }
    QVector<int> at(walked.size(), -1);
    twinWalker->fill(0, walked.size());
    for (int r = 1; r < walked.size(); ++r) {
        for (int i = 0; i < walked[r].size(); ++i) {
            const int twin = copyOf.value(walked[r][i]);
            if (twin > 0 && walker[twin] > 0 && walker[twin] != r) {
                at[r] = i;
                (*twinWalker)[r] = walker[twin];
                break;
            }
        }
    }
    return at;
}

// Whether record r, read as the store reads it, continues in exactly chain, ends it with
// -1 and reads whole there (values the store does not write are cleaned later).
bool DataFileCheck::readsWholeThrough(int r, const QVector<int>& chain)
{
    std::unique_ptr<tagRefData> image(new tagRefData);
    image->clear();
    if (refFile.getRec(image->bytes, RefRecordLength, r) < 0)
        return false;
    QVector<int> read;
    int valid = 0;
    if (readOverflowChain(ovfFile, image.get(), &read, &valid) != ImageOk || read != chain)
        return false;
    const RecordState state = recordState(refFile, ovfFile, r);
    return state == RecordWhole || state == RecordStrayValues;
}

// A record at which nothing shows damage keeps its chain whole, whoever else reads whole
// through it: a record whose own walk breaks and reads whole through another's run only by
// running on past its damage (a last item that takes any text up to a terminator) never wins
// it. Letters that break off into its own overflow records show damage; so does another
// record that reads whole through its own walk into the same overflow records, which makes
// the two a tie that the letters, or a live record against a deleted one, may still decide.
bool DataFileCheck::untouchedRecord(int r)
{
    const int records = refInfo.size() - 1;
    const int overflows = ovfInfo.size() - 1;
    if (r < 1 || r > records)
        return false;
    if (untouchedState.size() != records + 1) {
        untouchedState.fill(-1, records + 1);
        untouchedWhole.fill(-1, records + 1);
        untouchedWalks.fill(QVector<int>(), records + 1);
        untouchedEnded.fill(false, records + 1);
        untouchedPointers.fill(0, overflows + 1);
        walkedByMany.clear();
        const auto inUse = [&](int n) { return n >= 1 && n <= overflows && ovfInfo[n].link == 0; };
        for (int v = 1; v <= overflows; ++v) {
            if (inUse(v) && inUse(ovfInfo[v].next))
                ++untouchedPointers[ovfInfo[v].next];
        }
        QVector<int> walker(overflows + 1, 0);
        for (int k = 1; k <= records; ++k) {
            if (textInRecord[k])
                continue;
            if (inUse(rawHead[k]))
                ++untouchedPointers[rawHead[k]];
            int end = 0;
            untouchedWalks[k] = walkFrom(rawHead[k], &end);
            untouchedEnded[k] = !untouchedWalks[k].isEmpty() && end == -1;
            for (int n : std::as_const(untouchedWalks[k])) {
                if (walker[n] == 0) {
                    walker[n] = k;
                    continue;
                }
                QVector<int>& many = walkedByMany[n];
                if (many.isEmpty())
                    many << walker[n];
                many << k;
            }
        }
    }
    if (untouchedState[r] >= 0)
        return untouchedState[r] == 1;
    const QVector<int>& walk = untouchedWalks[r];
    bool intact = untouchedEnded[r] && decodesWhole(r, walk);
    for (int i = 0; intact && i < walk.size(); ++i) {
        const int n = walk[i];
        // Every pointer into it but its own is that of a walk entering there that does not
        // read whole: one that does makes a tie, any other pointer is damage that may be
        // this record's.
        int foreign = untouchedPointers[n] - 1;
        for (int s : walkedByMany.value(n)) {
            const QVector<int>& other = untouchedWalks[s];
            const int j = int(other.indexOf(n));
            if (s == r || (i > 0 && j > 0 && other[j - 1] == walk[i - 1]))
                continue;
            // Read once, however many chains it meets.
            if (untouchedWhole[s] < 0)
                untouchedWhole[s] = decodesWhole(s, other) ? 1 : 0;
            if (untouchedWhole[s] == 1) {
                intact = false;
                break;
            }
            --foreign;
        }
        intact = intact && foreign == 0 && lettersGoOn({ r, walk.mid(0, i), n }) >= 0;
    }
    untouchedState[r] = intact ? 1 : 0;
    return intact;
}

// Record r with the overflow records of chain behind it, whatever their links say.
bool DataFileCheck::readAlong(int r, const QVector<int>& chain, tagRefData* image, int* valid)
{
    image->clear();
    if (refFile.getRec(image->bytes, RefRecordLength, r) < 0)
        return false;
    *valid = RefRecordLength;
    char record[OvfRecordLength];
    for (int v : chain) {
        if (*valid + OvfPieceBytes > int(ImageBytes)
            || ovfFile.getRec(record, OvfRecordLength, v) < 0)
            return false;
        std::memcpy(image->bytes + *valid, record + OvfTextOffset, OvfPieceBytes);
        *valid += OvfPieceBytes;
    }
    return true;
}

// Whether records a and b read the same items, each continued in its chain: twins (a record
// imported twice), whose overflow records hold the same text, so that either holding the
// other's gives it nothing but its own text.
bool DataFileCheck::sameText(int a, const QVector<int>& chainA, int b, const QVector<int>& chainB)
{
    std::unique_ptr<tagRefData> image(new tagRefData);
    int valid = 0;
    tagDataItems first;
    tagDataItems second;
    if (!readAlong(a, chainA, image.get(), &valid)
        || decodeImage(*image, valid, groupLetters, &first) != ImageOk
        || !readAlong(b, chainB, image.get(), &valid)
        || decodeImage(*image, valid, groupLetters, &second) != ImageOk)
        return false;
    for (int i = 0; i < StoredItemCount; ++i) {
        if (first.item[i] != second.item[i])
            return false;
    }
    return true;
}

// Whether record r, continued in chain, is a whole record as the store writes one: its
// items are where its offsets put them, it needs exactly these overflow records, and
// nothing follows its last item. A record that only ran into another one's text does not
// pass, even where that text happens to decode.
bool DataFileCheck::decodesWhole(int r, const QVector<int>& chain)
{
    std::unique_ptr<tagRefData> image(new tagRefData);
    int valid = 0;
    tagDataItems items;
    if (!readAlong(r, chain, image.get(), &valid))
        return false;
    // Values the store does not write are no sign of whose text it is.
    const RecordState state = imageState(*image, valid, chain.size(), &items);
    if (state != RecordWhole && state != RecordStrayValues)
        return false;
    std::unique_ptr<tagRefData> again(new tagRefData);
    quint16 head[4] = { 0, 0, 0, 0 };
    const int length
        = encodeImage(items, head, image->unit(UnitGroupWord), items.item[0], again.get());
    if (overflowPiecesFor(length) != chain.size())
        return false;
    for (int b = length; b < valid; ++b) {
        if (image->bytes[b] != 0)
            return false;
    }
    return true;
}

namespace
{
// The units of text on each side of a boundary between overflow records that are compared, and
// the fewest on each side that tell anything.
enum { JunctionUnits = 48, JunctionLeast = 8 };

// The part of the shorter text whose units the other holds as often: 1 when one's letters are
// all among the other's, 0 when they share none.
double junctionSharedLetters(const QVector<ushort>& a, const QVector<ushort>& b)
{
    QHash<ushort, int> counts;
    for (ushort c : a)
        ++counts[c];
    int shared = 0;
    for (ushort c : b) {
        const auto it = counts.find(c);
        if (it != counts.end() && *it > 0) {
            --*it;
            ++shared;
        }
    }
    return double(shared) / qMax(1, int(qMin(a.size(), b.size())));
}
} // namespace

// Whether the letters of the overflow record claim.piece go on from the text of its record
// before it (its records-file part and the overflow records of claim.before): 1 when they are
// the same letters, -1 when they share almost none, 0 when that cannot be told (an item ends at
// the boundary, too little text on a side, or letters in between).
int DataFileCheck::lettersGoOn(const Claim& claim)
{
    std::unique_ptr<tagRefData> image(new tagRefData);
    int valid = 0;
    if (!readAlong(claim.record, claim.before + QVector<int> { claim.piece }, image.get(), &valid))
        return 0;
    const int boundary = (valid - OvfPieceBytes) / 2;
    QVector<ushort> left;
    QVector<ushort> right;
    for (int u = boundary - 1; u >= UnitAuthors && left.size() < JunctionUnits; --u) {
        const ushort c = image->unit(u);
        if (c == 0)
            break;
        left << c;
    }
    for (int u = boundary; u < valid / 2 && right.size() < JunctionUnits; ++u) {
        const ushort c = image->unit(u);
        if (c == 0)
            break;
        right << c;
    }
    if (left.size() < JunctionLeast || right.size() < JunctionLeast)
        return 0;
    const double shared = junctionSharedLetters(left, right);
    return shared >= 0.5 ? 1 : shared <= 0.1 ? -1 : 0;
}

// Of records that each read whole on through the overflow records where their walks meet, the
// one the disk tells they belong to, or 0: the one whose text their letters go on while they
// break off every other's; else the one live record among deleted ones (only Restore reads a
// deleted record), unless its own text breaks off there.
int DataFileCheck::ownerByEvidence(const QVector<Claim>& claims)
{
    if (claims.size() < 2)
        return 0;
    QVector<int> letters;
    int goOn = 0;
    int breakOff = 0;
    int goesOn = 0;
    for (const Claim& claim : claims) {
        letters << lettersGoOn(claim);
        if (letters.last() > 0) {
            ++goOn;
            goesOn = claim.record;
        } else if (letters.last() < 0) {
            ++breakOff;
        }
    }
    if (goOn == 1 && breakOff == claims.size() - 1)
        return goesOn;
    int live = -1;
    for (int i = 0; i < claims.size(); ++i) {
        if (refInfo[claims[i].record].link != 0)
            continue;
        if (live >= 0)
            return 0;
        live = i;
    }
    return live >= 0 && letters[live] >= 0 ? claims[live].record : 0;
}

// Whether the overflow record at position at of record r's walk, which holds the same bytes as
// one of record twin's walk (one was written over with the other), is the copy in r's chain:
// r does not read whole and twin does, or both do and the disk tells the bytes are twin's.
bool DataFileCheck::holdsTheCopy(
    int r, int twin, const QVector<QVector<int>>& walked, int at, bool wholeR, bool wholeTwin)
{
    if (!wholeTwin || twin <= 0)
        return false;
    if (!wholeR)
        return true;
    const int v = walked[r][at];
    const int t = copyOf.value(v);
    const int i = int(walked[twin].indexOf(t));
    if (i < 0)
        return false;
    return ownerByEvidence({ { r, walked[r].mid(0, at), v }, { twin, walked[twin].mid(0, i), t } })
        == twin;
}

// Whether the letters tell that the chain record r reads whole through is its own from position
// at on, rather than the run from overflow other on, through which it reads whole too: they go
// on from its text into the chain's overflow record there and break off into the run's. Where
// they cannot tell, the two stay alike.
bool DataFileCheck::lettersTellOwn(int r, const QVector<int>& chain, int at, int other)
{
    const QVector<int> before = chain.mid(0, at);
    return lettersGoOn({ r, before, other }) < 0 && lettersGoOn({ r, before, chain[at] }) > 0;
}

// Whether record r reads now, as the store would read it.
bool DataFileCheck::recordReads(int r)
{
    std::unique_ptr<tagRefData> image(new tagRefData);
    image->clear();
    if (refFile.getRec(image->bytes, RefRecordLength, r) < 0)
        return false;
    QVector<int> chain;
    int valid = 0;
    tagDataItems items;
    return readOverflowChain(ovfFile, image.get(), &chain, &valid) == ImageOk
        && decodeImage(*image, valid, groupLetters, &items) == ImageOk;
}

// The overflow records in use from n on, following their next links, as far as they hold
// together; end receives the link the walk stopped at.
QVector<int> DataFileCheck::walkFrom(int n, int* end) const
{
    const int overflows = ovfInfo.size() - 1;
    QVector<int> chain;
    while (n >= 1 && n <= overflows && ovfInfo[n].link == 0 && !chain.contains(n)
        && chain.size() < chainLimit()) {
        chain.append(n);
        n = ovfInfo[n].next;
    }
    *end = n;
    return chain;
}

// Whether the pointers of the chains show more damage than one flipped bit leaves, or more
// than one record fails to read whole through its chain, while some record does fail. One
// changed pointer leaves at most one overflow record in use that nothing points to, and adds
// at most one pointer to a record already pointed to or one that leads nowhere. Beyond that,
// which pointer is wrong cannot be told by the bits, and text that reads whole may be
// another record's.
bool DataFileCheck::severalPointersChanged(int mended)
{
    const int records = refInfo.size() - 1;
    const int overflows = ovfInfo.size() - 1;
    if (!repairing || records == 0 || overflows == 0)
        return false;
    auto inUse = [&](int n) { return n >= 1 && n <= overflows && ovfInfo[n].link == 0; };
    QVector<int> pointers(overflows + 1, 0);
    int nowhere = 0;
    // Of these, the ones of chains records reach: unused records a check leaves behind keep
    // their links as they were.
    int reachedNowhere = 0;
    for (int r = 1; r <= records; ++r) {
        const int head = rawHead[r];
        // A head that should be 0 is one changed word, repaired on its own: it moved no text.
        if (textInRecord[r])
            continue;
        if (inUse(head))
            ++pointers[head];
        else if (head != 0) {
            ++nowhere;
            ++reachedNowhere;
        }
    }
    // Unreached records that lead back into the chain of a record just linked again are the
    // run its pointer skipped, which that record is named for: no further damage.
    QVector<int> walker(overflows + 1, 0);
    for (int r = 1; r <= records; ++r) {
        if (textInRecord[r])
            continue;
        int end = 0;
        for (int n : walkFrom(rawHead[r], &end))
            walker[n] = walker[n] == 0 ? r : -1;
    }
    for (int v = 1; v <= overflows; ++v) {
        if (!inUse(v))
            continue;
        const int n = ovfInfo[v].next;
        if (inUse(n)) {
            if (walker[v] == 0 && walker[n] > 0 && relinkedRecords.contains(walker[n]))
                continue;
            ++pointers[n];
        } else if (n != -1) {
            ++nowhere;
            if (walker[v] != 0)
                ++reachedNowhere;
        }
    }
    int unpointed = 0;
    int extra = nowhere;
    int meeting = reachedNowhere;
    for (int v = 1; v <= overflows; ++v) {
        if (!inUse(v))
            continue;
        if (pointers[v] == 0)
            ++unpointed;
        else
            extra += pointers[v] - 1;
        if (walker[v] != 0 && pointers[v] > 1)
            meeting += pointers[v] - 1;
    }
    int damaged = 0;
    int wholeChains = 0;
    for (int r = 1; r <= records && (damaged < 2 || wholeChains == 0); ++r) {
        if (textInRecord[r])
            continue;
        // A head that reads 0 while the text runs on may have lost its chain.
        if (rawHead[r] == 0) {
            if (!imageSound[r] && recordState(refFile, ovfFile, r) == RecordChainShort) {
                ++damaged;
                ++extra;
            }
            continue;
        }
        int end = 0;
        const QVector<int> chain = walkFrom(rawHead[r], &end);
        if (end != -1 || chain.isEmpty() || !decodesWhole(r, chain))
            ++damaged;
        else
            ++wholeChains;
    }
    // Where no record reads whole through a chain, no text can pass for another's.
    if (wholeChains == 0)
        return false;
    // Pointers of chains in use that meet or lead nowhere are never left by a check (it cuts
    // them), so two of them are damage whatever reads whole. Each mended pointer was one
    // changed bit: another beside it, or more damage, means more than one.
    return damaged >= 2 || meeting > 1 || mended > 1 || (mended == 1 && extra + damaged > 0)
        || (damaged == 1 && (unpointed > 1 || extra > 1));
}

// With more than one pointer changed, a record keeps no overflow record that may be
// another's. The chain of one that does not read whole is in doubt from the first overflow
// record that more than one pointer reaches (any of them may be the changed one); a chain is
// in doubt from where its record reads whole through a run that
// nothing points to, or the doubted rest of another chain, instead (its pointer may have
// been sent from its own run onto another record's); and from where a record that does not
// read whole reads whole through its rest. A record at which no damage shows (its chain
// reads whole and only its own pointers reach it) is in doubt only where holding another's
// text takes no more changed bits than its chain being its own, while few pointers changed.
// A chain written over with a copy (copyAt, per record) is cut there and tells nothing of
// others. doubtAt receives the first position in doubt per record (-1 for none) and
// doubtWith the other record where one is known.
void DataFileCheck::findDoubtfulChains(const QVector<QVector<int>>& walked,
    const QVector<bool>& ended, const QVector<int>& copyAt, QVector<int>* doubtAt,
    QVector<int>* doubtWith)
{
    const int records = refInfo.size() - 1;
    const int overflows = ovfInfo.size() - 1;
    auto inUse = [&](int n) { return n >= 1 && n <= overflows && ovfInfo[n].link == 0; };
    auto doubt = [&](int r, int at, int with) {
        if ((*doubtAt)[r] >= 0 && (*doubtAt)[r] <= at)
            return false;
        (*doubtAt)[r] = at;
        if (with > 0)
            (*doubtWith)[r] = with;
        return true;
    };
    QVector<int> pointers(overflows + 1, 0);
    for (int r = 1; r <= records; ++r) {
        if (inUse(rawHead[r]) && !textInRecord[r])
            ++pointers[rawHead[r]];
    }
    for (int v = 1; v <= overflows; ++v) {
        if (inUse(v) && inUse(ovfInfo[v].next))
            ++pointers[ovfInfo[v].next];
    }
    QVector<bool> whole(records + 1, true);
    for (int r = 1; r <= records; ++r) {
        if (!walked[r].isEmpty() || rawHead[r] != 0)
            whole[r] = ended[r] && !walked[r].isEmpty() && decodesWhole(r, walked[r]);
    }
    // Records at which no damage shows: their chain reads whole, ends as the store ends one,
    // and no pointer but their own reaches it; or only pointers of walks that do not read
    // whole do (they show their own damage, not this record's), while its letters go on into
    // each of its overflow records (untouchedRecord).
    QVector<int> wholeReach(overflows + 1, 0);
    for (int r = 1; r <= records; ++r) {
        for (int n : walked[r])
            wholeReach[n] += whole[r] ? 1 : 0;
    }
    QVector<bool> intact(records + 1, false);
    for (int r = 1; r <= records; ++r) {
        if (!whole[r] || !ended[r] || walked[r].isEmpty())
            continue;
        bool own = true;
        bool reachedByBroken = true;
        for (int n : walked[r]) {
            own = own && pointers[n] == 1;
            reachedByBroken = reachedByBroken && wholeReach[n] == 1;
        }
        intact[r] = own || (reachedByBroken && untouchedRecord(r));
    }
    // Records a changed pointer may belong to: those that do not read whole (a head that
    // reads 0 while the text runs on among them), and those whose chain another pointer
    // reaches too. Each with how far its walk is its own (up to the first overflow record
    // that another pointer reaches too), and the pointer that shows the change, where one
    // does: the one into that overflow record, or the one that leads nowhere (-1: none).
    QVector<int> suspects;
    int broken = 0;
    QVector<int> ownPart(records + 1, 0);
    QVector<int> shownAt(records + 1, -1);
    for (int r = 1; r <= records; ++r) {
        // A chain written over with a copy is broken by that, not by a changed pointer.
        if (textInRecord[r] || copyAt[r] >= 0 || intact[r])
            continue;
        if (rawHead[r] == 0 && walked[r].isEmpty()) {
            if (!imageSound[r] && recordState(refFile, ovfFile, r) == RecordChainShort) {
                suspects << r;
                shownAt[r] = 0;
                ++broken;
            }
            continue;
        }
        suspects << r;
        broken += whole[r] ? 0 : 1;
        ownPart[r] = int(walked[r].size());
        for (int i = 0; i < walked[r].size(); ++i) {
            if (pointers[walked[r][i]] > 1) {
                ownPart[r] = i;
                break;
            }
        }
        if (ownPart[r] < walked[r].size() || !ended[r])
            shownAt[r] = ownPart[r];
    }
    // Matching chains against runs and rests grows with their product: on a badly damaged
    // full set it would never end. Past this many trial reads the search stops; what it
    // found stays in doubt, and the rest is judged as single damage is.
    int trials = trialLimit >= 0 ? trialLimit : 20000;
    const auto afford = [&]() {
        if (trials-- > 0)
            return true;
        doubtSearchStopped = true;
        return false;
    };
    // A record that does not read whole has no text to tell its overflow records by: from
    // one that another pointer reaches too, they may be the other's.
    for (int r = 1; r <= records; ++r) {
        for (int i = 0; !whole[r] && i < walked[r].size(); ++i) {
            if (pointers[walked[r][i]] > 1) {
                doubt(r, i, 0);
                break;
            }
        }
    }

    // Runs that may have lost their pointer: those nothing points to, then the doubted rests.
    QVector<QVector<int>> loose;
    // The same for telling an intact record's story, each with the links of its own that
    // must have changed too (one bit each): a link that leads nowhere or into another's
    // chain, where one bit away another run nothing points to goes on.
    struct LooseRun {
        QVector<int> run;
        int mended;
        // The records of its own: up to one that another pointer reaches too.
        int own;
    };
    QVector<LooseRun> looseRuns;
    int looseStarts = 0;
    for (int v = 1; v <= overflows; ++v) {
        if (!inUse(v) || pointers[v] != 0)
            continue;
        int end = 0;
        const QVector<int> run = walkFrom(v, &end);
        // Blank overflow records hold no text: any record whose last item reaches into
        // overflow reads whole through one, cut short.
        bool blank = true;
        char record[OvfRecordLength];
        for (int n : run) {
            if (!blank)
                break;
            if (ovfFile.getRec(record, OvfRecordLength, n) < 0)
                blank = false;
            for (int b = OvfTextOffset; blank && b < OvfRecordLength; ++b)
                blank = record[b] == 0;
        }
        if (blank)
            continue;
        loose << run;
        ++looseStarts;
        // A run whose own last link leads nowhere may go on in another such run one bit away;
        // so may one whose link runs into another chain, where that tells a record's story.
        // As it is, such a link is one more changed pointer.
        int own = 0;
        while (own < run.size() && pointers[run[own]] <= 1)
            ++own;
        const bool meets = own > 0 && own < run.size();
        looseRuns << LooseRun { run, meets ? 1 : 0, own };
        for (int from : { 0, 1 }) {
            if (from == 0 ? end == -1 || inUse(end) : !meets)
                continue;
            const QVector<int> part = from == 0 ? run : run.mid(0, own);
            const int link = from == 0 ? end : run[own];
            for (int b = 0; b < 16; ++b) {
                const int e = qint16(quint16(link ^ (1u << b)));
                if (!inUse(e) || pointers[e] != 0 || part.contains(e))
                    continue;
                int last = 0;
                const QVector<int> further = walkFrom(e, &last);
                bool repeated = false;
                for (int n : further)
                    repeated = repeated || part.contains(n);
                if (repeated || part.size() + further.size() > chainLimit())
                    continue;
                if (from == 0)
                    loose << part + further;
                looseRuns << LooseRun { part + further, 1, int(part.size() + further.size()) };
            }
        }
    }
    // Whether record r reads whole through its first overflow records before, then run.
    const auto readsThrough = [&](int r, const QVector<int>& before, const QVector<int>& run) {
        if (run.isEmpty() || before.size() + run.size() > chainLimit())
            return false;
        for (int n : run) {
            if (before.contains(n))
                return false;
        }
        return afford() && decodesWhole(r, before + run);
    };
    const auto pointerAt = [&](int r, int p) {
        return p == 0 ? int(rawHead[r]) : int(ovfInfo[walked[r][p - 1]].next);
    };
    const auto bitsApart = [](int a, int b) { return int(qPopulationCount(quint16(a ^ b))); };
    // Bits tell which pointer changed only while few did (each leaves at most one record
    // broken and one run that nothing points to): where many did, some run reads whole for
    // nearly any record and lies one bit from nearly any value, and records may have taken
    // each other's chains all round.
    const bool fewChanged = broken <= 3 && looseStarts <= 3;
    // What it takes for record t's pointer that shows its change (or a later link of its walk,
    // which the records before it share) to have been sent away from run, or from a run
    // holding it (any run nothing points to when run is empty): its changed bits and the
    // run's mended links; -1 when it does not read whole through one. A last link that leads
    // nowhere of a chain that reads whole was sent away from -1.
    const auto sentAwayFrom = [&](int t, const QVector<int>& run) -> int {
        if (shownAt[t] < 0)
            return -1;
        const int p = shownAt[t];
        int cost = -1;
        bool inWalk = true;
        for (int n : run)
            inWalk = inWalk && walked[t].contains(n);
        if (p == walked[t].size() && p > 0 && inWalk && readsThrough(t, {}, walked[t]))
            cost = bitsApart(pointerAt(t, p), -1);
        for (const LooseRun& other : looseRuns) {
            bool within = true;
            for (int n : run)
                within = within && other.run.contains(n);
            if (!within)
                continue;
            // From where the walk is no longer its own on, any link of the shared part may be
            // the one sent away.
            for (int i = p; i <= walked[t].size(); ++i) {
                if (walked[t].mid(0, i).contains(other.run.first())
                    || !readsThrough(t, walked[t].mid(0, i), other.run))
                    continue;
                const int c = bitsApart(pointerAt(t, i), other.run.first()) + other.mended;
                cost = cost < 0 ? c : qMin(cost, c);
            }
        }
        return cost;
    };
    // The least cost at which a pointer that shows its change, not r's, was sent away from
    // run; -1 when none was.
    const auto claimedAt = [&](int r, const QVector<int>& run) {
        int best = -1;
        for (int t : suspects) {
            const int cost = t == r ? -1 : sentAwayFrom(t, run);
            if (cost >= 0)
                best = best < 0 ? cost : qMin(best, cost);
        }
        return best;
    };
    // Whether intact record r may hold another's text from position q on, its pointer there
    // having been sent onto it from run (through which it reads whole, mended links of its
    // own taken as changed; empty: from a run not seen, one bit at least). That needs
    // another record that reads whole through the rest of r's chain, its pointer having
    // been sent away from there. The chain is r's own only where that story takes more
    // changed bits than the other one, in which a pointer that shows its change, not r's,
    // was sent away from run when nothing points to run (each run nothing points to that run
    // is joined from, where it is), and otherwise that other record's pointer that shows its
    // change was sent away from a run of its own (or its last link from -1), none when it
    // reads whole through its walk. Where the other story cannot be told, the chain stays in
    // doubt.
    const auto mayBeAnothers = [&](int r, int q, const LooseRun& run, bool loose) {
        const QVector<int> rest = walked[r].mid(q);
        const int here = walked[r][q];
        const int sent
            = run.run.isEmpty() ? 1 : bitsApart(pointerAt(r, q), run.run.first()) + run.mended;
        int claimed = loose ? claimedAt(r, run.run.mid(0, run.own)) : -1;
        // A run joined from runs that nothing points to needs each of them sent away from
        // in the other story: their costs add up.
        if (loose) {
            int each = 0;
            for (int n : run.run.mid(0, run.own)) {
                if (pointers[n] != 0 || each < 0)
                    continue;
                const int c = claimedAt(r, { n });
                each = c < 0 ? -1 : each + c;
            }
            if (each >= 0 && (claimed < 0 || each < claimed))
                claimed = each;
        }
        for (int s : suspects) {
            int own = -2;
            for (int p = 0; s != r && p <= ownPart[s] && !doubtSearchStopped; ++p) {
                if (!readsThrough(s, walked[s].mid(0, p), rest))
                    continue;
                // A record that reads whole through its walk needs no changed pointer of its
                // own: where it meets another, the other's pointer tells the change.
                if (own == -2)
                    own = loose ? claimed : whole[s] ? 0 : sentAwayFrom(s, {});
                if (own < 0 || bitsApart(pointerAt(s, p), here) + sent <= own)
                    return true;
            }
        }
        return doubtSearchStopped;
    };
    // The other runs intact record r reads whole through from position q on: those nothing
    // points to and the rests of broken records' chains; where there is none, its own may
    // have been damaged too.
    const auto mayBeAnothersAt = [&](int r, int q) {
        QVector<QPair<LooseRun, bool>> runs;
        for (const LooseRun& run : looseRuns)
            runs << qMakePair(run, true);
        for (int u : suspects) {
            // A rest that leads nowhere stays damage in the other story too: its last link
            // counts as changed there as well.
            const int end = ended[u] || walked[u].isEmpty()
                ? 0
                : bitsApart(pointerAt(u, int(walked[u].size())), -1);
            for (int j = 0; u != r && !whole[u] && j < ownPart[u]; ++j)
                runs << qMakePair(LooseRun { walked[u].mid(j), end, 0 }, false);
        }
        bool seen = false;
        for (const auto& run : runs) {
            if (run.first.run.contains(walked[r][q])
                || !readsThrough(r, walked[r].mid(0, q), run.first.run))
                continue;
            seen = true;
            if (mayBeAnothers(r, q, run.first, run.second))
                return true;
        }
        return doubtSearchStopped || (!seen && mayBeAnothers(r, q, LooseRun { {}, 0, 0 }, false));
    };
    // Whether intact record r reads whole from position q on through a run nothing points to
    // one bit from its pointer there: its pointer may have been sent away from its own text,
    // and keeping the chain may give it another's. Without one, the other story needs its own
    // text gone as well: it keeps its chain and is named. A run that reads the same for it (a
    // twin's) gives it nothing but its own text either way.
    const auto ownRunNear = [&](int r, int q) {
        for (const LooseRun& run : looseRuns) {
            if (!run.run.isEmpty() && bitsApart(pointerAt(r, q), run.run.first()) <= 1
                && !run.run.contains(walked[r][q]) && readsThrough(r, walked[r].mid(0, q), run.run)
                && !(afford() && sameText(r, walked[r], r, walked[r].mid(0, q) + run.run))) {
                if (!lettersTellOwn(r, walked[r], q, run.run.first()))
                    return true;
                if (!toldApart.contains(r))
                    toldApart.insert(r, run.run.first());
            }
        }
        return doubtSearchStopped;
    };
    // An intact record keeps its chain, named; one whose letters break off into it keeps it
    // only where no run nothing points to, one bit from its pointer, reads as well.
    const auto keeps = [&](int r, int q) {
        // Asked first all the same: where letters tell the run from its chain, the log says so.
        return intact[r] && (!ownRunNear(r, q) || untouchedRecord(r));
    };
    for (int round = 0; round <= records && !loose.isEmpty() && !doubtSearchStopped; ++round) {
        QVector<QVector<int>> more;
        for (int r = 1; r <= records; ++r) {
            const QVector<int>& chain = walked[r];
            for (int q = 0; q < chain.size(); ++q) {
                bool found = false;
                for (const QVector<int>& run : loose) {
                    if (q + run.size() > chainLimit() || run.contains(chain[q]))
                        continue;
                    bool repeated = false;
                    for (int n : run)
                        repeated = repeated || chain.mid(0, q).contains(n);
                    if (!afford())
                        break;
                    if (!repeated && decodesWhole(r, chain.mid(0, q) + run)) {
                        // An intact record keeps its chain; where the other story is as
                        // likely (weighed over every run it reads whole through at once), it
                        // is named, never cut on a guess.
                        found = !intact[r] || !fewChanged || mayBeAnothersAt(r, q);
                        break;
                    }
                }
                if (!found)
                    continue;
                if (keeps(r, q)) {
                    keepInDoubt(r);
                    break;
                }
                if (doubt(r, q, 0))
                    more << chain.mid(q);
                break;
            }
        }
        loose = more;
    }

    const auto walksMeet = [&](int a, int b) {
        for (int n : walked[a]) {
            if (walked[b].contains(n))
                return true;
        }
        return false;
    };
    // A record that does not read whole may be the one whose rest another holds.
    for (int s = 1; s <= records && !doubtSearchStopped; ++s) {
        if (whole[s] || copyAt[s] >= 0)
            continue;
        for (int r = 1; r <= records && !doubtSearchStopped; ++r) {
            if (r == s || walked[r].isEmpty())
                continue;
            for (int p = 0; p <= walked[s].size(); ++p) {
                for (int q = 0; q < walked[r].size(); ++q) {
                    const QVector<int> rest = walked[r].mid(q);
                    if (p + rest.size() > chainLimit())
                        continue;
                    bool repeated = false;
                    for (int n : rest)
                        repeated = repeated || walked[s].mid(0, p).contains(n);
                    if (repeated || !afford() || !decodesWhole(s, walked[s].mid(0, p) + rest))
                        continue;
                    // Twins: an intact record's rest holds the same text for the other, so
                    // whichever of them it was gives neither another's text.
                    if (intact[r] && afford()
                        && sameText(r, walked[r], s, walked[s].mid(0, p) + rest))
                        continue;
                    // An intact record keeps its chain unless the other story is as likely;
                    // the broken one is then not named with it. Two records are named
                    // together only where their walks meet.
                    const bool either = !intact[r] || !fewChanged || mayBeAnothersAt(r, q);
                    const bool meet = either && walksMeet(r, s);
                    if (either && keeps(r, q))
                        keepInDoubt(r);
                    else if (either)
                        doubt(r, q, meet ? s : 0);
                    if (p < walked[s].size())
                        doubt(s, p, meet ? r : 0);
                }
            }
        }
    }
}

// Walks every record's chain over the tables, then gives each overflow record to at most
// one chain: where chains meet, the one record that reads whole with its chain keeps the
// overflow records from there on and the others are cut before them; where that cannot be
// told, all of them are cut there. Every step either ends a walk or adds an overflow
// record not yet walked, so a walk ends on any damage. Returns the number of cuts.
int DataFileCheck::resolveChains()
{
    const int records = refInfo.size() - 1;
    const int overflows = ovfInfo.size() - 1;
    QVector<QVector<int>> walked(records + 1);
    QVector<bool> damaged(records + 1, false);
    QVector<int> claims(overflows + 1, 0);
    for (int r = 1; r <= records; ++r) {
        if (!goOn())
            return 0;
        const tagRefInfo& info = refInfo[r];
        if (info.cut != 0 || info.head <= 0)
            continue;
        QVector<int>& list = walked[r];
        int n = info.head;
        while (n > 0) {
            // A chain longer than a record image can hold is damaged too: it is cut where
            // the image is full, so that the record reads again.
            if (n > overflows || list.contains(n) || ovfInfo[n].link != 0
                || list.size() >= chainLimit()) {
                damaged[r] = true;
                break;
            }
            list.append(n);
            ++claims[n];
            n = ovfInfo[n].next;
        }
        // A chain ends with -1; one that ends with 0 or another link is given its end mark.
        if (n != -1 && !list.isEmpty())
            damaged[r] = true;
    }

    // Overflow records that more than one chain reaches belong to the one record that reads
    // whole with its chain through them, deleted or not (a deleted record can be restored).
    // When no such record, or more than one, can be told, every record that reaches them is
    // cut before them: none is given text that may be another's. Only records whose chain
    // is shared are read for it.
    QVector<bool> whole(records + 1, true);
    QVector<int> wholeClaims(overflows + 1, 0);
    QVector<int> wholeClaimant(overflows + 1, 0);
    QVector<QVector<int>> claimants(overflows + 1);
    for (int r = 1; r <= records; ++r) {
        bool shared = false;
        for (int n : walked[r])
            shared = shared || claims[n] > 1;
        if (!shared)
            continue;
        whole[r] = decodesWhole(r, walked[r]);
        for (int n : walked[r]) {
            if (claims[n] < 2)
                continue;
            claimants[n] << r;
            if (whole[r]) {
                ++wholeClaims[n];
                wholeClaimant[n] = r;
            }
        }
    }
    // A record that does not read whole holding a copy of an overflow record of a record
    // that reads whole through it: its chain was written over there.
    QVector<int> twinWalker;
    QVector<int> copyAt = copiesIn(walked, &twinWalker);
    // Per overflow record that records reading whole share: the one the disk tells it
    // belongs to, or 0.
    QVector<int> toldOwner(overflows + 1, 0);
    const auto tellFrom = [&](int owner, int from, const QVector<int>& among) {
        for (int j = from; j < walked[owner].size(); ++j) {
            const int v = walked[owner][j];
            if (claims[v] < 2)
                continue;
            bool within = true;
            for (int s : claimants[v])
                within = within && among.contains(s);
            if (!within || toldOwner[v] != 0)
                break;
            toldOwner[v] = owner;
        }
    };
    for (int r = 1; r <= records; ++r) {
        if (copyAt[r] < 0)
            continue;
        const int twin = twinWalker[r];
        if (!holdsTheCopy(r, twin, walked, copyAt[r], whole[r], whole[twin])) {
            copyAt[r] = -1;
            continue;
        }
        // Where both read whole, the chain after the copy is the other record's.
        if (whole[r])
            tellFrom(twin, int(walked[twin].indexOf(copyOf[walked[r][copyAt[r]]])), { r, twin });
    }
    // Where records that read whole first meet, the letters that go on into the overflow
    // record there, or a live record against deleted ones, may tell whose the rest is.
    for (int n = 1; n <= overflows; ++n) {
        if (wholeClaims[n] < 2 || toldOwner[n] != 0)
            continue;
        QVector<Claim> met;
        bool first = true;
        for (int r : claimants[n]) {
            const int i = int(walked[r].indexOf(n));
            first = first && (i == 0 || claims[walked[r][i - 1]] < 2);
            if (whole[r])
                met << Claim { r, walked[r].mid(0, i), n };
        }
        if (!first)
            continue;
        const int owner = ownerByEvidence(met);
        if (owner > 0)
            tellFrom(owner, int(walked[owner].indexOf(n)), claimants[n]);
    }
    QVector<int> doubtAt(records + 1, -1);
    QVector<int> doubtWith(records + 1, 0);
    if (strictOwnership) {
        QVector<bool> ended(records + 1, false);
        for (int r = 1; r <= records; ++r)
            ended[r] = !walked[r].isEmpty() && !damaged[r];
        findDoubtfulChains(walked, ended, copyAt, &doubtAt, &doubtWith);
    }
    // A record whose chain is in doubt keeps nothing by its text.
    auto keeper = [&](int n) {
        const int r = wholeClaims[n] == 1 ? wholeClaimant[n] : toldOwner[n];
        return r > 0 && doubtAt[r] < 0 ? r : 0;
    };

    // A record cut before overflow records another keeps may still hold its own rest: a run
    // of overflow records in use that no walk reaches and no pointer names, ending as the
    // store ends a chain, through which it reads whole and whose letters go on from its
    // text. Where that run is all the file holds unreached (one pointer explains the damage:
    // text that reads whole through part of a record's own rest may have lost the rest), it is
    // linked to that run again.
    int unreachedLeft = 0;
    for (int v = 1; v <= overflows; ++v)
        unreachedLeft += ovfInfo[v].link == 0 && claims[v] == 0 ? 1 : 0;
    QVector<int> pointedAt;
    QVector<bool> runTaken(overflows + 1, false);
    int runTrials = trialLimit >= 0 ? trialLimit : 2000;
    const auto ownRun = [&](int r, int at) -> QVector<int> {
        // More unreached than one chain holds is more damage than one pointer explains.
        if (strictOwnership || !repairing || unreachedLeft == 0 || unreachedLeft > chainLimit())
            return {};
        if (pointedAt.isEmpty()) {
            pointedAt.fill(0, overflows + 1);
            const auto inUse
                = [&](int n) { return n >= 1 && n <= overflows && ovfInfo[n].link == 0; };
            for (int k = 1; k <= records; ++k) {
                if (!textInRecord[k] && inUse(rawHead[k]))
                    ++pointedAt[rawHead[k]];
            }
            for (int v = 1; v <= overflows; ++v) {
                if (inUse(v) && inUse(ovfInfo[v].next))
                    ++pointedAt[ovfInfo[v].next];
            }
        }
        const QVector<int> before = walked[r].mid(0, at);
        QVector<int> found;
        int runs = 0;
        for (int u = 1; u <= overflows && runs < 2 && runTrials > 0; ++u) {
            if (ovfInfo[u].link != 0 || claims[u] != 0 || pointedAt[u] != 0 || runTaken[u])
                continue;
            int end = 0;
            const QVector<int> run = walkFrom(u, &end);
            if (end != -1 || before.size() + run.size() > chainLimit())
                continue;
            bool alone = true;
            for (int v : run)
                alone = alone && claims[v] == 0 && !runTaken[v] && !before.contains(v);
            if (!alone)
                continue;
            --runTrials;
            if (decodesWhole(r, before + run) && lettersGoOn({ r, before, u }) > 0) {
                ++runs;
                found = run;
            }
        }
        if (runs != 1 || found.size() != unreachedLeft)
            return {};
        for (int v : found)
            runTaken[v] = true;
        unreachedLeft = 0;
        return found;
    };

    // Record r linked to its own run from position at on no longer reaches the rest of its
    // walk: the records it met there are kept by those that still reach them.
    const auto leave = [&](int r, int at) {
        for (int v : walked[r].mid(at)) {
            --claims[v];
            claimants[v].removeAll(r);
            if (whole[r] && wholeClaims[v] > 0) {
                --wholeClaims[v];
                if (wholeClaimant[v] == r)
                    wholeClaimant[v] = claimants[v].isEmpty() ? 0 : claimants[v].first();
            }
        }
    };
    int broken = 0;
    QStringList keptLines;
    sharedWith.fill(0, records + 1);
    ambiguous.fill(false, records + 1);
    for (int r = 1; r < contestedWith.size() && r <= records; ++r) {
        if (contestedWith[r] > 0) {
            sharedWith[r] = contestedWith[r];
            ambiguous[r] = true;
        }
    }
    // Whether record r, cut before the overflow record at position at of its walk, and every
    // other record that reaches that one (owner alone, where one keeps it) are twins whose own
    // rest is gone: each reads whole through the same overflow records from there on, ending as
    // the store ends a chain, all read the same items, and no chain is in doubt. Whichever of
    // them the overflow records were, a copy of them holds each one's own text.
    const auto twinsShare = [&](int r, int at, int owner) {
        if (!repairing || doubtAt[r] >= 0 || !whole[r] || damaged[r])
            return false;
        const int n = walked[r][at];
        const QVector<int> rest = walked[r].mid(at);
        for (int v : walked[r].mid(0, at)) {
            if (claims[v] != 1)
                return false;
        }
        // The same records reach all of the rest, and none of it has a keeper yet.
        for (int v : rest) {
            if (claims[v] != claims[n] || (owner == 0 && toldOwner[v] != 0))
                return false;
        }
        const QVector<int> others = owner > 0 ? QVector<int> { owner } : claimants[n];
        bool twin = false;
        for (int s : others) {
            if (s == r)
                continue;
            const int j = int(walked[s].indexOf(n));
            if (j < 0 || !whole[s] || damaged[s] || doubtAt[s] >= 0 || walked[s].mid(j) != rest
                || !sameText(r, walked[r], s, walked[s]))
                return false;
            twin = true;
        }
        // Letters that break off there tell of text that is not the record's, twin or not.
        return twin && lettersGoOn({ r, walked[r].mid(0, at), n }) >= 0;
    };
    // A record relinked to a run of its own keeps that run as its chain from here on.
    auto keepRun = [&](int r, const QVector<int>& run, int& previous) {
        for (int v : run) {
            ovfInfo[v].previous = qint16(previous);
            ++ovfInfo[v].uses;
            ++refInfo[r].chainLength;
            keptChain[r].append(v);
            previous = v;
        }
        damaged[r] = false;
        ++broken;
    };
    for (int r = 1; r <= records; ++r) {
        tagRefInfo& info = refInfo[r];
        if (info.cut != 0) {
            ++broken;
            continue;
        }
        int previous = 0;
        bool cut = false;
        for (int i = 0; i < walked[r].size(); ++i) {
            const int n = walked[r].at(i);
            if (copyAt[r] == i) {
                // The copy may hold this record's own text (its twin's, written over its own):
                // where it then goes on in a run of its own that nothing reaches, it keeps it.
                const QVector<int> run = ownRun(r, i + 1);
                if (!run.isEmpty()
                    && relink(r, i + 1, walked[r].mid(0, i + 1) + run, run.first(), false)) {
                    leave(r, i + 1);
                    keepRun(r, walked[r].mid(i, 1) + run, previous);
                    break;
                }
                keptLines << tr("Overflow [%1] of record [%2] holds the same bytes as overflow "
                                "[%3] of record [%4], which reads whole through it: one was "
                                "written over with the other, so the chain of record [%2] is "
                                "cut before it.")
                                 .arg(n)
                                 .arg(r)
                                 .arg(copyOf[n])
                                 .arg(twinWalker[r]);
                fixOverflow(r, previous);
                ++broken;
                cut = true;
                break;
            }
            if (doubtAt[r] == i) {
                keptLines << tr("Overflow [%1] and what follows it in the chain of record [%2] "
                                "may be another record's: more than one pointer of the chains "
                                "is damaged. The chain is cut before it, so that the record is "
                                "not given text that may be another's.")
                                 .arg(n)
                                 .arg(r);
                sharedWith[r] = doubtWith[r];
                ambiguous[r] = true;
                fixOverflow(r, previous);
                ++broken;
                cut = true;
                break;
            }
            if (r < lettersOffAt.size() && lettersOffAt[r] == n) {
                keptLines << tr("Record [%1] would read whole with one link mended, but its "
                                "letters break off into overflow [%2]: the text from there on "
                                "may be another record's, so the chain of record [%1] is cut "
                                "before it.")
                                 .arg(r)
                                 .arg(n);
                ambiguous[r] = true;
                fixOverflow(r, previous);
                ++broken;
                cut = true;
                break;
            }
            if (r < contestedAt.size() && contestedAt[r] == n) {
                keptLines << tr("Records [%1] and [%2] both read whole through overflow [%3] "
                                "with one changed bit; which of them it belongs to cannot be "
                                "told, so the chain of record [%2] is cut before it and it is "
                                "not given text that may be the other's.")
                                 .arg(contestedWith[r])
                                 .arg(r)
                                 .arg(n);
                fixOverflow(r, previous);
                ++broken;
                cut = true;
                break;
            }
            if (claims[n] > 1 && keeper(n) != r) {
                const int owner = keeper(n);
                // Tried before any cut, also where no owner is told: a record whose own rest is
                // still there keeps it, and leaves the others the overflow records they meet in.
                const QVector<int> run = ownRun(r, i);
                if (!run.isEmpty() && relink(r, i, walked[r].mid(0, i) + run, run.first(), false)) {
                    leave(r, i);
                    keepRun(r, run, previous);
                    // Unless one record alone reads whole through it, nothing told whose it
                    // is: a pointer of any of them may be the one a bit changed, so those
                    // left with it are named too.
                    if (owner == 0 || wholeClaims[n] > 1) {
                        for (int s : claimants[n]) {
                            if (s != r)
                                keepInDoubt(s);
                        }
                    }
                    break;
                }
                // Twins whose own rest is gone: the first keeps the shared overflow records and
                // each other one gets a copy, which holds its own text as much as theirs.
                if (owner == 0 && twinsShare(r, i, 0)) {
                    tellFrom(r, i, claimants[n]);
                } else if (owner != 0 && twinsShare(r, i, owner)) {
                    const QVector<int> copy = writeCopy(r, walked[r].mid(0, i), walked[r].mid(i));
                    if (!copy.isEmpty()) {
                        keptLines << tr("Records [%1] and [%2] read the same items and both "
                                        "continue in overflow [%3], their own overflow records "
                                        "being lost: record [%1] keeps it, and record [%2] is "
                                        "given a copy of it and of those after it, from "
                                        "overflow [%4] on.")
                                         .arg(owner)
                                         .arg(r)
                                         .arg(n)
                                         .arg(copy.first());
                        for (int t : { owner, r }) {
                            if (!givenCopies.contains(t))
                                givenCopies << t;
                        }
                        leave(r, i);
                        for (int v : copy) {
                            keptChain[r].append(v);
                            ++info.chainLength;
                        }
                        damaged[r] = false;
                        ++broken;
                        break;
                    }
                }
            }
            if (claims[n] > 1 && keeper(n) != r) {
                const int owner = keeper(n);
                if (owner != 0) {
                    keptLines << tr("Overflow [%1] is kept by record [%2]; the chain of "
                                    "record [%3] is cut before it.")
                                     .arg(n)
                                     .arg(owner)
                                     .arg(r);
                } else {
                    const int other
                        = claimants[n].first() != r ? claimants[n].first() : claimants[n].last();
                    sharedWith[r] = other;
                    ambiguous[r] = true;
                    keptLines << tr("Records [%1] and [%2] both continue in overflow [%3]; "
                                    "which of them it belongs to cannot be told, so the chain "
                                    "of record [%2] is cut before it and it is not given text "
                                    "that may be the other's.")
                                     .arg(other)
                                     .arg(r)
                                     .arg(n);
                }
                fixOverflow(r, previous);
                ++broken;
                cut = true;
                break;
            }
            ovfInfo[n].previous = qint16(previous);
            ++ovfInfo[n].uses;
            ++info.chainLength;
            keptChain[r].append(n);
            previous = n;
        }
        if (!cut && damaged[r]) {
            fixOverflow(r, previous);
            ++broken;
        }
    }

    broken += cutForeignRests(walked, damaged, claims, &keptLines);
    for (int r = 1; r <= records; ++r) {
        QStringList numbers;
        for (int n : keptChain[r])
            numbers << QString::number(n);
        QString line = (refInfo[r].link != 0 ? QStringLiteral("x") : QStringLiteral(" "))
            + QString::number(r) + QStringLiteral(": ") + numbers.join(QStringLiteral(" - "));
        writeLog(line);
    }
    for (QString& line : keptLines)
        writeLog(line);
    // What could be read before any repair, for the records about to be cut.
    if (broken > 0) {
        for (int r = 1; r <= records; ++r) {
            if (chainCut(r))
                readBefore[r] = recordReads(r);
        }
    }
    return broken;
}

// A kept chain may still end in overflow records that another record reads whole through,
// its pointer having been sent away from them: text that may be that record's. A record
// that does not read whole has no text to tell them by: its chain is cut before them. One
// that reads whole is cut only where its letters break off into them and go on into a run
// that no kept chain holds, through which it reads whole too; otherwise it keeps them and is
// named. Twins hold the same text either way. Returns the number of new cuts.
int DataFileCheck::cutForeignRests(const QVector<QVector<int>>& walked,
    const QVector<bool>& damaged, const QVector<int>& claims, QStringList* lines)
{
    const int records = refInfo.size() - 1;
    const int overflows = ovfInfo.size() - 1;
    // Records the damage shows at: their chain was cut, met another or was not theirs whole.
    QVector<int> suspects;
    for (int s = 1; s <= records; ++s) {
        bool met = false;
        for (int n : walked[s])
            met = met || claims[n] > 1;
        if (met || damaged[s] || chainCut(s) || walked[s] != keptChain[s])
            suspects << s;
    }
    if (suspects.isEmpty())
        return 0;
    QVector<bool> held(overflows + 1, false);
    for (int r = 1; r <= records; ++r) {
        for (int n : keptChain[r]) {
            if (n >= 1 && n <= overflows)
                held[n] = true;
        }
    }
    // Runs in use that no kept chain holds, as their links read.
    QVector<QVector<int>> unheld;
    for (int u = 1; u <= overflows; ++u) {
        if (held[u] || ovfInfo[u].link != 0)
            continue;
        int end = 0;
        QVector<int> run;
        for (int n : walkFrom(u, &end)) {
            if (held[n])
                break;
            run << n;
        }
        unheld << run;
    }
    int trials = trialLimit >= 0 ? trialLimit : 20000;
    // Whether record s reads whole on through rest after some first overflow records of its
    // walk, while what r reads through them is not the same text (twins hold one text).
    const auto readsOn = [&](int s, int r, const QVector<int>& mine, const QVector<int>& rest,
                             bool whole, QVector<int>* before) {
        for (int p = 0; p <= walked[s].size() && trials > 0; ++p) {
            *before = walked[s].mid(0, p);
            bool repeated = before->size() + rest.size() > chainLimit();
            for (int n : rest)
                repeated = repeated || before->contains(n);
            if (repeated)
                continue;
            --trials;
            if (!decodesWhole(s, *before + rest))
                continue;
            std::unique_ptr<tagRefData> image(new tagRefData);
            int valid = 0;
            tagDataItems own;
            tagDataItems theirs;
            bool twin = readAlong(r, mine + rest, image.get(), &valid);
            if (twin) {
                salvageItems(*image, valid, &own);
                twin = readAlong(s, *before + rest, image.get(), &valid)
                    && decodeImage(*image, valid, groupLetters, &theirs) == ImageOk;
                for (int i = 0; twin && i < StoredItemCount; ++i)
                    twin = theirs.item[i].startsWith(own.item[i]);
            }
            if (twin)
                continue;
            // Letters that go on from its text into them and break off from the other's
            // tell a record that does not read whole they are its own.
            if (!whole
                && ownerByEvidence({ { r, mine, rest.first() }, { s, *before, rest.first() } })
                    == r)
                continue;
            return true;
        }
        return false;
    };
    int cuts = 0;
    for (int r = 1; r <= records && trials > 0; ++r) {
        const QVector<int> kept = keptChain[r];
        if (kept.isEmpty() || givenCopies.contains(r) || kept.last() > overflows)
            continue;
        // Whether it read whole through its chain as found, before any cut. One that does
        // has its text to tell it by: only unheld runs can make it doubt.
        const bool whole = !damaged[r] && decodesWhole(r, walked[r]);
        if (whole && unheld.isEmpty())
            continue;
        // The rest as the links read before any repair.
        QVector<int> chain = kept;
        int end = 0;
        for (int n : walkFrom(ovfInfo[kept.last()].next, &end)) {
            if (chain.contains(n) || chain.size() >= chainLimit())
                break;
            chain << n;
        }
        int at = -1;
        int with = 0;
        for (int q = 0; q < kept.size() && at < 0 && trials > 0; ++q) {
            const QVector<int> mine = kept.mid(0, q);
            // Reading whole, it keeps its chain unless its letters break off into it and go
            // on into an unheld run, through which it reads whole too.
            if (whole && lettersGoOn({ r, mine, kept[q] }) >= 0)
                continue;
            bool elsewhere = !whole;
            for (const QVector<int>& run : unheld) {
                if (elsewhere || trials <= 0)
                    break;
                bool repeated = run.isEmpty() || q + run.size() > chainLimit();
                for (int n : run)
                    repeated = repeated || mine.contains(n);
                if (repeated)
                    continue;
                --trials;
                elsewhere
                    = decodesWhole(r, mine + run) && lettersGoOn({ r, mine, run.first() }) > 0;
            }
            if (!elsewhere)
                continue;
            QVector<int> before;
            for (int s : suspects) {
                if (s != r && readsOn(s, r, mine, chain.mid(q), whole, &before)) {
                    at = q;
                    with = s;
                    break;
                }
            }
        }
        if (at < 0)
            continue;
        // Cut before position at: what it kept from there on is let go.
        const bool wasCut = chainCut(r);
        const int last = kept.last();
        if (ovfInfo[last].cut != 0) {
            ovfInfo[last].cut = 0;
            --ovfInfo[last].uses;
        }
        for (int i = at; i < kept.size(); ++i) {
            --ovfInfo[kept[i]].uses;
            --refInfo[r].chainLength;
        }
        keptChain[r].resize(at);
        fixOverflow(r, at == 0 ? 0 : kept[at - 1]);
        // Named as cut, not as kept.
        ambiguous[r] = true;
        keptInDoubt.removeAll(r);
        *lines << (whole ? tr("Record [%1] reads whole through its chain, but its letters break "
                              "off into overflow [%3] and go on into overflow records no chain "
                              "keeps, and record [%2] reads whole through overflow [%3] and what "
                              "follows it: that text may be the other's, so the chain of record "
                              "[%1] is cut before it.")
                         : tr("Record [%1] does not read whole through its chain, and record "
                              "[%2] reads whole through overflow [%3] and what follows it: that "
                              "text may be the other's, so the chain of record [%1] is cut "
                              "before it."))
                      .arg(r)
                      .arg(with)
                      .arg(kept[at]);
        if (!wasCut)
            ++cuts;
    }
    // Records past the bound are left as the walk judged them: the notes say so.
    if (trials <= 0)
        doubtSearchStopped = true;
    return cuts;
}

// Whether the chain of record r is to be cut, at its head or after its kept records.
bool DataFileCheck::chainCut(int r) const
{
    // A copy written for a twin may lie past the records the tables were read for: it is not cut.
    const int last = keptChain[r].isEmpty() ? 0 : keptChain[r].last();
    const bool tailCut = last > 0 && last < ovfInfo.size() && ovfInfo[last].cut != 0;
    return refInfo[r].cut != 0 || tailCut;
}

void DataFileCheck::fixOverflow(int record, int previous)
{
    if (previous != 0) {
        if (previous > 0 && previous < ovfInfo.size()) {
            ovfInfo[previous].cut = -1;
            ++ovfInfo[previous].uses;
        }
    } else if (record > 0 && record < refInfo.size()) {
        refInfo[record].cut = -1;
    }
}

// A record cut before overflow records that another record reaches too, where which of
// them they belong to cannot be told: it is named, with the other one.
void DataFileCheck::noteAmbiguousCut(int r)
{
    if (r >= ambiguous.size() || !ambiguous[r])
        return;
    noteCut(r);
    const int other = sharedWith[r];
    if (other <= 0)
        return;
    const QPair<int, int> pair(qMin(r, other), qMax(r, other));
    if (notedPairs.contains(pair))
        return;
    notedPairs << pair;
    userNotes << tr("Records %1 and %2 continued in the same overflow records, and which of "
                    "them these belong to cannot be told. Each is cut before them, so that "
                    "neither holds text of the other; what followed in them cannot be found. "
                    "Look at both.")
                     .arg(recordName(pair.first), recordName(pair.second));
}

// Cuts the chain of record r: at its head (at 0) or after overflow record at. A record
// that reads now and would not read once cut is written again first; when that cannot
// be done it stays as it was. False when the record was left uncut.
bool DataFileCheck::cutSafely(int r, int at)
{
    QVector<int> kept = keptChain[r];
    if (at == 0)
        kept.clear();
    std::unique_ptr<tagRefData> image(new tagRefData);
    int valid = 0;
    if (readBefore[r] && readAlong(r, kept, image.get(), &valid)) {
        tagDataItems items;
        if (decodeImage(*image, valid, groupLetters, &items) != ImageOk) {
            if (rewriteRecord(r, *image, valid, kept)) {
                QString line = tr("Repairing record [%1]").arg(r);
                writeLog(line);
                noteCut(r);
                return true;
            }
            logFailure(-1,
                tr("Record [%1] is left as it was: its shortened form cannot be "
                   "written, and cutting its chain would make it unreadable.")
                    .arg(r));
            return false;
        }
    }
    std::vector<char> record(RefRecordLength, '\0');
    if (at == 0) {
        if (refFile.getRec(record.data(), RefRecordLength, r) >= 0) {
            putWord(record.data(), RefHeadOffset, 0);
            logFailure(refFile.putRec(record.data(), RefRecordLength, r),
                tr("Record [%1] could not be written.").arg(r));
        }
    } else if (ovfFile.getRec(record.data(), OvfRecordLength, at) >= 0) {
        putWord(record.data(), OvfNextOffset, -1);
        logFailure(ovfFile.putRec(record.data(), OvfRecordLength, at),
            tr("Overflow [%1] could not be written.").arg(at));
    }
    return true;
}

void DataFileCheck::repairChains()
{
    QVector<int> ownerOf(ovfInfo.size(), 0);
    for (int r = 1; r < keptChain.size(); ++r) {
        if (!keptChain[r].isEmpty() && keptChain[r].last() < ownerOf.size())
            ownerOf[keptChain[r].last()] = r;
    }
    for (int r = 1; r < refInfo.size(); ++r) {
        if (refInfo[r].cut == 0)
            continue;
        QString line = tr("Terminating overflow in record [%1]").arg(r);
        writeLog(line);
        if (cutSafely(r, 0))
            noteAmbiguousCut(r);
    }
    for (int v = 1; v < ovfInfo.size(); ++v) {
        if (ovfInfo[v].cut == 0)
            continue;
        QString line = tr("Deleting overflow [%1]").arg(v);
        writeLog(line);
        if (ownerOf[v] > 0) {
            QString cut
                = tr("The chain of record [%1] ends at overflow [%2].").arg(ownerOf[v]).arg(v);
            writeLog(cut);
            if (cutSafely(ownerOf[v], v))
                noteAmbiguousCut(ownerOf[v]);
            continue;
        }
        std::vector<char> record(OvfRecordLength, '\0');
        if (ovfFile.getRec(record.data(), OvfRecordLength, v) >= 0) {
            putWord(record.data(), OvfNextOffset, -1);
            logFailure(ovfFile.putRec(record.data(), OvfRecordLength, v),
                tr("Overflow [%1] could not be written.").arg(v));
        }
    }
    // An overflow record that no chain keeps any more and that still links into a kept
    // chain would pass at the next check for text the chain's record skipped: its link is
    // ended, so the next check frees it as unused and leaves the record alone.
    QVector<int> keeperOf(ovfInfo.size(), 0);
    for (int r = 1; r < keptChain.size(); ++r) {
        for (int v : keptChain[r]) {
            if (v > 0 && v < keeperOf.size())
                keeperOf[v] = r;
        }
    }
    // So is one whose link leads nowhere: one bit from a kept record, it would pass for a
    // run a pointer skipped.
    for (int v = 1; v < ovfInfo.size(); ++v) {
        const int n = ovfInfo[v].next;
        if (ovfInfo[v].link != 0 || keeperOf[v] != 0 || ovfInfo[v].cut != 0 || n == -1)
            continue;
        // One linked to itself leads nowhere either, and would show a changed bit.
        const bool inUse = n >= 1 && n < ovfInfo.size() && ovfInfo[n].link == 0 && n != v;
        if (inUse && keeperOf[n] == 0)
            continue;
        std::vector<char> record(OvfRecordLength, '\0');
        if (ovfFile.getRec(record.data(), OvfRecordLength, v) < 0)
            continue;
        putWord(record.data(), OvfNextOffset, -1);
        const int result = ovfFile.putRec(record.data(), OvfRecordLength, v);
        logFailure(result, tr("Overflow [%1] could not be written.").arg(v));
        if (result < 0)
            continue;
        ovfInfo[v].next = -1;
        QString line = inUse
            ? tr("Overflow [%1] is in no chain but linked into the chain of record [%2]: "
                 "its link is ended.")
                  .arg(v)
                  .arg(keeperOf[n])
            : tr("Overflow [%1] is in no chain and its link leads nowhere: its link is ended.")
                  .arg(v);
        writeLog(line);
    }
}

// Says when the index has no room for another key: keys of records stored or changed
// since cannot be added, and the look-ups that go through the index do not find those
// records. Full is what the index itself refuses by. An index with room is looked at for
// whether it is this set's at all.
void DataFileCheck::checkFullIndex()
{
    if (!idxFile || !idxFile->isOpen())
        return;
    {
        IndexFile tree;
        tree.setFileName(idxFile->fileName());
        if (tree.openIndex(QIODevice::ReadOnly) != 0)
            return;
        fullIndex = !tree.roomForAddition();
        tree.closeFile();
    }
    if (!fullIndex) {
        checkIndexOwner();
        if (foreignIndex) {
            remakeIndex = true;
            return;
        }
        // An index with room finds every live record under each of its keys, or it is
        // not sound: a change of it was cut off, or it is behind the records.
        lackingKeys = recordsLackingKeys(
            refFile, ovfFile, idxFile->fileName(), [this]() { return goOn(); });
        if (lackingKeys > 0) {
            remakeIndex = true;
            QString note = tr("%1 records are not found under all their index keys, so "
                              "%2. The index is made again when the data file is "
                              "opened for writing.")
                               .arg(QLocale().toString(lackingKeys), notFoundText());
            writeLog(note);
            userNotes << note;
        }
        return;
    }
    lackingKeys
        = recordsLackingKeys(refFile, ovfFile, idxFile->fileName(), [this]() { return goOn(); });
    const QString pages = QLocale().toString(idxFile->recordCount());
    QString note
        = tr("The index is full: it holds %1 pages and has no room for another key.").arg(pages)
        + QLatin1Char(' ');
    if (lackingKeys > 0)
        note += tr("%1 records lack some of their index entries, so %2.")
                    .arg(QLocale().toString(lackingKeys), notFoundText());
    else if (lackingKeys == 0)
        note += tr("Every record has its index entries now, but records stored or changed from "
                   "now on may lack some, and then %1.")
                    .arg(notFoundText());
    else
        note
            += tr("Records may lack some of their index entries, and then %1.").arg(notFoundText());
    writeLog(note);
    userNotes << note.trimmed();
}

QString DataFileCheck::notFoundText()
{
    return tr("the author and keyword look-ups, Check duplication, File difference, UID "
              "citations and the import's duplicate check do not find them");
}

namespace
{
// Reads live record r whole into items; false for a deleted or unreadable record.
bool readLiveRecord(DataFile& refs, DataFile& ovf, int r, const QString& letters, tagRefData* image,
    QVector<int>* chain, tagDataItems* items)
{
    // What lies beyond the bytes read is never looked at: no clearing is needed.
    int valid = 0;
    return refs.getRec(image->bytes, RefRecordLength, r) >= 0 && getWord(image->bytes, 0) == 0
        && readOverflowChain(ovf, image, chain, &valid) == ImageOk
        && decodeImage(*image, valid, letters, items) == ImageOk;
}

QString typeLetters()
{
    QString letters;
    for (const QString& name : getGroupStrings())
        letters += name.isEmpty() ? QChar(0) : name.at(0);
    return letters + QStringLiteral("123");
}

// Whether one of the folded keys is filed for record r. A key of too many records is left
// undecided, and a record none of whose keys could be decided counts as filed: only a sure
// absence is told. The duplicate-check key, last, is the rarest: it is looked up first.
bool filedUnderAKey(IndexFile& tree, const QStringList& keys, int r)
{
    constexpr int MostSteps = 4096;
    QChar key[IndexKeyLength] = {};
    bool absent = false;
    for (auto k = keys.crbegin(); k != keys.crend(); ++k) {
        setKeyBuffer(key, *k);
        if (tree.getkey(key) < 0)
            return true;
        for (int step = 0; step < MostSteps; ++step) {
            QChar found[IndexKeyLength] = {};
            const int p = tree.nextkey(found, 0);
            if (p < 0)
                return true;
            if (p == 0 || foldIndexKey(keyBufferText(found)) != *k) {
                absent = true;
                break;
            }
            if (p == r)
                return true;
        }
    }
    return !absent;
}
} // namespace

// An index made for another set (a copied ".idx") files its keys under that set's record
// numbers: a fixed number of records spread over the file are looked up under their own keys
// (each look bounded in steps, so the verdict never hangs on the machine's speed), and when
// nearly none is found the index is told to be another's.
void DataFileCheck::checkIndexOwner()
{
    constexpr int Wanted = 400;
    IndexFile tree;
    tree.setFileName(idxFile->fileName());
    if (tree.openIndex(QIODevice::ReadOnly) != 0)
        return;
    const RefHeader h = tree.header();
    const QString letters = typeLetters();
    std::unique_ptr<tagRefData> image(new tagRefData);
    image->clear();
    tagDataItems items;
    QVector<int> chain;
    const int total = refFile.recordCount();
    const int step = qMax(1, total / Wanted);
    int looked = 0;
    int missing = 0;
    for (int r = 1; r <= total; r += step) {
        if (!readLiveRecord(refFile, ovfFile, r, letters, image.get(), &chain, &items))
            continue;
        const QStringList keys = foldedIndexKeys(h, items, true);
        if (keys.isEmpty())
            continue;
        ++looked;
        if (!filedUnderAKey(tree, keys, r))
            ++missing;
    }
    tree.closeFile();
    foreignIndex = looked >= 3 && missing * 10 >= looked * 9;
    if (!foreignIndex)
        return;
    QString note
        = tr("The index is not this data file's: of %1 records looked up, %2 are "
             "not found under any of their keys (an index copied from another data "
             "file?), so %3. Rebuild the index (Tools > Rebuild index).")
              .arg(QLocale().toString(looked), QLocale().toString(missing), notFoundText());
    writeLog(note);
    userNotes << note;
}

// Live records that lack an index entry they should have: every (key, record) pair of the
// index is walked once, then each record's keys are looked for among them: two linear passes,
// so the count is always made. -1 only when the index cannot be walked.
int DataFileCheck::recordsLackingKeys(
    DataFile& refs, DataFile& ovf, const QString& indexPath, const std::function<bool()>& goOn)
{
    IndexFile tree;
    tree.setFileName(indexPath);
    if (tree.openIndex(QIODevice::ReadOnly) != 0)
        return -1;
    const RefHeader h = tree.header();
    std::vector<size_t> pairs;
    pairs.reserve(size_t(qMax(0, tree.recordCount())) * IndexFile::PageItems);
    QChar key[IndexKeyLength] = {};
    char16_t folded[IndexKeyLength];
    tree.clearkey();
    const qint64 limit = qint64(qMax(0, tree.recordCount()) + 1) * IndexFile::PageItems;
    for (qint64 step = 0;; ++step) {
        if (step > limit)
            return -1;
        const int r = tree.nextkey(key, 0);
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        int n = 0;
        for (; n < IndexKeyLength && key[n].unicode() != 0; ++n)
            folded[n] = IndexFile::foldUnit(key[n]);
        pairs.push_back(qHashBits(folded, size_t(n) * 2, size_t(r)));
    }
    tree.closeFile();
    std::sort(pairs.begin(), pairs.end());

    const QString letters = typeLetters();
    std::unique_ptr<tagRefData> image(new tagRefData);
    image->clear();
    tagDataItems items;
    QVector<int> chain;
    int lacking = 0;
    for (int r = 1; r <= refs.recordCount(); ++r) {
        if (goOn && !goOn())
            return -1;
        if (!readLiveRecord(refs, ovf, r, letters, image.get(), &chain, &items))
            continue;
        for (const QString& k : foldedIndexKeys(h, items)) {
            const size_t pair = qHashBits(k.constData(), size_t(k.size()) * 2, size_t(r));
            if (!std::binary_search(pairs.begin(), pairs.end(), pair)) {
                ++lacking;
                break;
            }
        }
    }
    return lacking;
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

void DataFileCheck::writeLog(QString& text)
{
    if (!logFile.isOpen())
        return;
    text += QLatin1Char('\n');
    logFile.write(encodeText(text, CodeUtf8, false));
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

// Overflow records whose link word says free though the free chain does not hold them (a
// flipped bit, say 0 to 0x0100), kept in use where exactly one record's chain runs through
// them and that record reads whole with them: its items where its offsets put them and
// its text just filling the chain. Their link words are set back to 0, so that rebuilding
// the free chain does not take them and the record keeps its text. Returns how many were
// kept (found, when the files cannot be written).
int DataFileCheck::keepUsedOverflow(QStringList* lines)
{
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
        if (!alone || !decodesWhole(r, chain))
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

void DataFileCheck::noteCut(int r)
{
    if (!cutRecords.contains(r))
        cutRecords << r;
}

// Records for the user: the first ten by number and title, then how many more; the log
// names them all.
QString DataFileCheck::recordList(const QVector<int>& records)
{
    constexpr int Shown = 10;
    QStringList names;
    for (int i = 0; i < records.size() && i < Shown; ++i)
        names << recordName(records.at(i));
    QString text = names.join(QStringLiteral("; "));
    if (records.size() > Shown)
        text = tr("%1; and %2 more, named in %3")
                   .arg(text, QString::number(records.size() - Shown),
                       QDir::toNativeSeparators(logFile.fileName()));
    return text;
}

// What the check did to records the user knows, at the head of the notes.
void DataFileCheck::nameRecords()
{
    std::sort(cutRecords.begin(), cutRecords.end());
    QStringList notes;
    if (!movedToDeleted.isEmpty())
        notes << tr("These records were marked deleted in the data file, but the list of "
                    "deleted records did not hold them (a deletion was cut off). They are now "
                    "among the deleted records, and Restore deleted records brings them "
                    "back: %1.")
                     .arg(recordList(movedToDeleted));
    if (!takenOffDeleted.isEmpty())
        notes << tr("These records are in use in the data file, but were not listed. They "
                    "are listed again: %1.")
                     .arg(recordList(takenOffDeleted));
    if (!relinkedRecords.isEmpty())
        notes << tr("The link to the rest of the text of these records was damaged; it is "
                    "mended and they keep all their text: %1.")
                     .arg(recordList(relinkedRecords));
    if (!skippedRecords.isEmpty())
        notes << tr("These records read whole, but overflow records that no record uses lead "
                    "from a link of their chain back into it: a changed bit may have left part "
                    "of their text out, which cannot be told from what an earlier repair leaves "
                    "behind. Those overflow records are freed as unused. Look at them: %1.")
                     .arg(recordList(skippedRecords));
    QVector<int> lateOnly;
    for (int r : landedRecords) {
        // Both lists are sorted.
        if (!std::binary_search(takenOverRecords.cbegin(), takenOverRecords.cend(), r))
            lateOnly << r;
    }
    if (!lateOnly.isEmpty())
        notes << tr("A program went on writing after another took the data file over: its "
                    "last write reached these records, whose text may be torn though it reads "
                    "whole. Look at them: %1.")
                     .arg(recordList(lateOnly));
    if (!takenOverRecords.isEmpty())
        // Put together, not replaced: the time comes from the file.
        notes << tr("The data file was taken over from a program that may still have been "
                    "writing it (at ")
                + takenOverTimes
                + tr("): a write of the program taken over may have landed in these records, "
                     "whose text may be torn though it reads whole; where its last write went "
                     "cannot be known beyond them. Look at them: %1.")
                      .arg(recordList(takenOverRecords));
    if (!givenCopies.isEmpty()) {
        std::sort(givenCopies.begin(), givenCopies.end());
        notes << tr("These records read the same items (a record stored twice) and continued "
                    "in the same overflow records, while their own were lost. Each now holds a "
                    "whole copy of them, so that none is cut. Look at them: %1.")
                     .arg(recordList(givenCopies));
    }
    if (!keptInDoubt.isEmpty())
        notes << tr("These records read whole and keep all their text, but damage to other "
                    "records' chains leaves open whether their text is their own or another "
                    "record's that reads the same way. Look at them: %1.")
                     .arg(recordList(keptInDoubt));
    if (!cutRecords.isEmpty())
        notes << tr("These records were damaged and are cut to the text that could still be "
                    "read; what followed cannot be found. Look at them: %1.")
                     .arg(recordList(cutRecords));
    if (doubtSearchStopped)
        notes << tr("The overflow chains are damaged in too many places to tell every "
                    "record's text from another's: records not named here may still hold text "
                    "that is not their own. Look at them, or restore the data file from a "
                    "backup.");
    userNotes = notes + userNotes;
}
