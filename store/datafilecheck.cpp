#include "datafilecheck.h"

#include "characters.h"
#include "datafile.h"
#include "recordimage.h"
#include "refheader.h"
#include "waitcursor.h"

#include <QStringList>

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
    forgetFindings();
    QStringList failures;
    checkFiles(&results, &failures);

    WaitCursor wait;
    openLog(name, folder, failures);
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

// What an earlier check found is forgotten.
void DataFileCheck::forgetFindings()
{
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
}

// The headers, lengths, counts and free chains of the three files, each result for the
// file it belongs to; what was repaired, and what could not be, goes into failures.
void DataFileCheck::checkFiles(QVector<bool>* results, QStringList* failures)
{
    // Each file is given the record length it is made with, so that a damaged length in a
    // header cannot make the count or the chain walk wrong.
    const bool shortFiles[2] = { refFile.openedShort(), ovfFile.openedShort() };
    const int headers[2] = { repairHeader(refFile, false), repairHeader(ovfFile, true) };
    int links[3] = { 0, 0, 0 };
    repairFreeChains(results, failures, links);
    // A count that could not be put right leaves records or overflow records out of the
    // walk: their chains would pass for broken and their overflow records for unused.
    repairing = writable && links[0] >= 0 && links[1] >= 0;
    countsSure = countIsSure(refFile, RefRecordLength) && countIsSure(ovfFile, OvfRecordLength);
    if (writable && !repairing) {
        unrepaired[2] = true;
        *failures << tr("The record counts could not be put right: the overflow chains are "
                        "only examined, nothing of them is repaired.");
    }
    DataFile* files[2] = { &refFile, &ovfFile };
    for (int i = 0; i < 2; ++i) {
        if (!shortFiles[i])
            continue;
        (*results)[i] = false;
        if (!writable)
            findings << tr("[%1] is shorter than its header says").arg(files[i]->fileName());
        *failures << (links[i] < 0
                ? tr("[%1] is shorter than its header says; it could not be repaired.")
                : tr("[%1] was shorter than its header says: its count and length are "
                     "repaired, every record it held is kept."))
                         .arg(files[i]->fileName());
    }
    for (int i = 0; i < 2; ++i) {
        if (headers[i] == 1)
            continue;
        (*results)[i] = false;
        unrepaired[i] = unrepaired[i] || headers[i] < 0;
        if (!writable)
            findings << tr("the header of [%1]").arg(files[i]->fileName());
        *failures << (headers[i] < 0 ? tr("The header of [%1] is damaged; it could not be "
                                          "repaired.")
                                     : tr("The header of [%1] was damaged and is repaired."))
                         .arg(files[i]->fileName());
    }
}

// The free chains of the three files rebuilt from their link words (links: 1 sound, 0
// repaired, -1 not), overflow records in use kept off the overflow file's, and every record
// the records file's moves named.
void DataFileCheck::repairFreeChains(QVector<bool>* results, QStringList* failures, int links[3])
{
    // What the free chain held before its repair, so that every record it moves is named.
    const QVector<bool> chainedBefore = chainedRecords(refFile);
    const int countBefore = refFile.recordCount();
    links[0] = refFile.fixLink(RefRecordLength);
    if (links[0] == 0)
        noteChainChanges(chainedBefore, countBefore, failures);
    // Before the overflow file's free chain is rebuilt from its link words.
    const int keptInUse = keepUsedOverflow(failures);
    links[1] = ovfFile.fixLink(OvfRecordLength);
    links[2] = idxFile ? idxFile->fixLink(IdxRecordLength) : 1;
    const int place[3] = { 0, 1, 3 };
    DataFile* files[3] = { &refFile, &ovfFile, idxFile };
    for (int i = 0; i < 3; ++i) {
        (*results)[place[i]] = links[i] == 1;
        if (links[i] >= 0)
            continue;
        unrepaired[place[i]] = true;
        // Without write access the repair fails where it would change something.
        if (!writable) {
            findings << tr("the count or free chain of [%1]").arg(files[i]->fileName());
            continue;
        }
        *failures << tr("The header and free chain of [%1] could not be checked or repaired.")
                         .arg(files[i]->fileName());
    }
    if (keptInUse > 0)
        (*results)[1] = false;
}

// The log in folder, emptied, with its title and the lines found so far.
void DataFileCheck::openLog(const QString& name, const QString& folder, QStringList& failures)
{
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

void DataFileCheck::writeLog(QString& text)
{
    if (!logFile.isOpen())
        return;
    text += QLatin1Char('\n');
    logFile.write(encodeText(text, CodeUtf8, false));
}
