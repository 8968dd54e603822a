#include "characters.h"
#include "database.h"
#include "datafile.h"
#include "datafilecheck.h"
#include "datafilecheckrun.h"
#include "datamodel.h"
#include "longcommand.h"
#include "messages.h"
#include "refheader.h"
#include "setidentity.h"
#include "setjournal.h"
#include "transfertext.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>

// ---------------------------------------------------------------- transfer text

QString DataModel::pendingChangeRefusal()
{
    const QString records = store->databaseFileName();
    if (records.isEmpty() || store->databaseWritable()
        || !SetJournal::pending(SetJournal::journalPaths(records)))
        return QString();
    return tr("A change of %1 by another window or program is under way, or was cut off and "
              "is not put back yet: a record it touches may read as part old, part new text. "
              "No record is copied out of this window until that change has ended or the data "
              "file has been opened for writing, which puts it back.")
        .arg(QFileInfo(records).fileName());
}

bool DataModel::sendRecord(QString& baseName, int row, LongCommand* command)
{
    // A record a pending change touches may read as neither version: none is passed on.
    if (!pendingChangeRefusal().isEmpty())
        return false;
    const QVector<short> records = store->getSelectedPos();
    if (records.isEmpty())
        return false;
    QVector<int> numbers;
    for (short p : records)
        numbers << p;
    QString text = TransferText::firstLine(physicalNumber(row), baseName, numbers);
    tagDataItems record;
    store->clearItems(&record, PlainAccess);
    int done = 0;
    for (short p : records) {
        // A stop leaves the clipboard as it was.
        if (command != nullptr && !command->step(done++))
            return false;
        if (store->getRawData(p, &record) != 0)
            return false;
        text += TransferText::recordBlock(record);
    }
    auto* data = new QMimeData;
    data->setText(text);
    TransferText::attachSetIdentity(data, setIdentity());
    QGuiApplication::clipboard()->setMimeData(data);
    return true;
}

QByteArray DataModel::setIdentity()
{
    SetIdentity identity;
    if (!SetIdentity::readFile(databaseFileName(), &identity) || !identity.isValid())
        return QByteArray();
    return identity.id.toHex() + ' ' + QByteArray::number(identity.changes) + ' '
        + QByteArray::number(identity.stamp);
}

QByteArray DataModel::setIdOnDisk()
{
    SetIdentity identity;
    if (!SetIdentity::readFile(databaseFileName(), &identity) || !identity.isValid())
        return QByteArray();
    return identity.id;
}

// ---------------------------------------------------------------- deletion and insertion

int DataModel::deleteRecords(
    QVector<short> rows, bool partial, bool clearSearch, LongCommand* command)
{
    // Only positions of the list, each once: a position past the list may still name a
    // record in the order vectors, and freeing that one would lose it.
    const int count = store->recordNumber();
    QVector<bool> taken(count + 1, false);
    QVector<short> positions;
    QVector<short> physical;
    for (short row : rows) {
        if (row < 1 || row > count || taken.at(row))
            continue;
        const int p = physicalNumber(row);
        if (p < 1)
            continue;
        taken[row] = true;
        positions << row;
        physical << short(p);
    }
    if (positions.isEmpty())
        return -1;
    lastRefusedDeletes.clear();
    refusedDeleteReason.clear();
    refusedDeletesUnsure = false;
    if (partial) {
        // Only the shown partial list changes: the records stay in the data file.
        const int rc = store->deleteRecords(positions, clearSearch);
        if (rc >= 0)
            setDeletedPartialChain(physical);
        return rc;
    }
    // Each record is freed in the file first; only one the file let go loses its index
    // entries and its row. One the store refuses (its file cannot be written, or it is
    // marked deleted already) keeps all three, so the list never drops a record the files
    // still hold.
    tagDataItems record;
    store->clearItems(&record, RawAccess);
    QVector<short> freed;
    int unindexed = 0;
    int done = 0;
    BatchScope batch(store);
    for (int i = 0; i < physical.size(); ++i) {
        if (command != nullptr)
            command->step(done++);
        const short p = physical.at(i);
        const bool read = store->getRawData(p, &record) == 0;
        if (store->deleteRecord(p) != 0) {
            lastRefusedDeletes << p;
            continue;
        }
        freed << positions.at(i);
        if (!read || store->deleteIndex(p, &record) < 0)
            ++unindexed;
    }
    // The deletes reach the disk together; when they cannot, none is made and every row
    // stays.
    const int ended = batch.end();
    if (ended != 0) {
        refusedDeleteReason = store->lastWriteFailure();
        refusedDeletesUnsure = ended == -2;
        for (int i = 0; i < physical.size(); ++i) {
            if (!lastRefusedDeletes.contains(physical.at(i)))
                lastRefusedDeletes << physical.at(i);
        }
        freed.clear();
        unindexed = 0;
    }
    const int rc
        = freed.isEmpty() ? store->recordNumber() : store->deleteRecords(freed, clearSearch);
    if (!lastRefusedDeletes.isEmpty())
        tellRefusedDeletes();
    if (unindexed > 0 && store->indexReady())
        Messages::warning(nullptr, tr("Vorn data file"),
            tr("%n deleted record(s) may still be found through the index: their index "
               "entries could not be removed.\nPlease rebuild the index of the data file.",
                nullptr, unindexed));
    return rc;
}

// Names the records the store refused to delete; they stay in the list.
void DataModel::tellRefusedDeletes()
{
    QStringList numbers;
    for (short p : lastRefusedDeletes) {
        if (numbers.size() == 20) {
            numbers << QStringLiteral("...");
            break;
        }
        numbers << tr("%1 (ID=%2)").arg(logicalNumber(p)).arg(p);
    }
    const QString listed = numbers.join(QStringLiteral(", "));
    const int count = int(lastRefusedDeletes.size());
    QString text;
    if (refusedDeletesUnsure)
        text = tr("%n record(s) could not be deleted and stay in the list: %1.\nThe data file "
                  "could not be written, nor put back as it was (%2): until it is opened again, "
                  "which puts it back, these records may read as deleted or as damaged, and "
                  "nothing more is written to it.",
            nullptr, count);
    else if (!refusedDeleteReason.isEmpty())
        text = tr("%n record(s) could not be deleted and stay in the list: %1.\nThe data file "
                  "could not be written (%2).",
            nullptr, count);
    else
        text = tr("%n record(s) could not be deleted and stay in the list: %1.\nThe data file "
                  "refused the change: it could not be written, or it marks the record as "
                  "deleted already. Check data files (File menu) puts this right.",
            nullptr, count);
    const QString why
        = refusedDeleteReason.isEmpty() ? tr("the disk refused the write") : refusedDeleteReason;
    // One replacement for both: the reason is the system's text.
    text.replace(text.indexOf(QLatin1String("%1")), 2, listed);
    const qsizetype at = text.indexOf(QLatin1String("%2"));
    if (at >= 0)
        text.replace(at, 2, why);
    Messages::warning(nullptr, tr("Vorn data file"), text);
}

QVector<short> DataModel::deletedPartialChain()
{
    return partialChain;
}

int DataModel::setDeletedPartialChain(QVector<short> records)
{
    partialChain.clear();
    partialChain += records;
    return int(partialChain.size());
}

int DataModel::insertRecords(int row, QVector<short> records)
{
    return store->insertRecords(row, records);
}

int DataModel::adjustData(int count, int last, int first, int offset)
{
    if (count <= 0)
        return 0;
    const int total = store->recordNumber();
    int dst = first + offset;
    if (first >= last || last < 0 || dst > last) {
        emit rowCountChanged(count);
        return 0;
    }
    const int result = total - last == count ? 0 : -1;
    // Only records that are in the list move; the block shifts the records from dst to
    // last up by its own length, so every record keeps exactly one place.
    const int moving = qMin(count, total - last);
    dst = qMax(dst, 1);
    if (moving > 0) {
        QVector<short> saved;
        for (int i = 0; i < moving; ++i)
            saved << short(physicalNumber(last + 1 + i));
        int n = last + moving;
        for (int position = last; position >= dst; --position, --n)
            setRecordLocation(n, physicalNumber(position));
        for (int i = 0; i < moving; ++i)
            setRecordLocation(dst + i, saved.at(i));
        setRecordAlignment();
    }
    emit rowCountChanged(count);
    return result;
}

// ---------------------------------------------------------------- selection helpers

namespace
{

// Element 0 stays a placeholder; the rest are the physical numbers of the given rows.
// Only rows of the list reach the selection: 0 and numbers beyond the list are left out.
QVector<short> physicalRows(DataModel* model, const QVector<short>& rows)
{
    QVector<short> records(1, 0);
    const int last = model->recordNumber();
    for (int i = 1; i < rows.size(); ++i) {
        const int row = rows.at(i);
        if (row >= 1 && row <= last)
            records << short(model->physicalNumber(row));
    }
    return records;
}

} // namespace

int DataModel::multiSelect(QVector<short> rows)
{
    store->serialSelect(physicalRows(this, rows));
    return store->selectedNumber();
}

void DataModel::multiDeselect(QVector<short> rows)
{
    store->serialDeselect(physicalRows(this, rows));
}

QVector<short> DataModel::selectedRecords()
{
    QVector<short> rows;
    for (short p : store->getSelectedPos())
        rows << short(logicalNumber(p));
    return rows;
}

// ---------------------------------------------------------------- data-file management

void DataModel::setDatabaseComment(QString text)
{
    store->setDatabaseComment(text);
}

void DataModel::setDatabaseDate(QString text)
{
    store->setDatabaseDate(text);
}

int DataModel::renewIndexFile(QVector<bool> options)
{
    return store->renewIndexFile(options);
}

int DataModel::rebuildIndex(
    QVector<bool> options, const std::function<void(int, int)>& progress, bool trialOnly)
{
    return store->rebuildIndex(options, progress, trialOnly);
}

QString DataModel::refusedIndexLink() const
{
    return store->refusedIndexLink();
}

void DataModel::clearSort(bool write)
{
    store->clearSort(write);
    initializeRecordLocation();
    setRecordAlignment();
    invalidate();
}

// The check works on the files themselves: the store's files are closed for it and opened
// again in the same mode afterwards. The list is then read again from the repaired files:
// it keeps its order, finds and selection, less the records the check moved onto the
// deleted records and with those it listed again at its end. What the store remembered of
// records (overflow lists of its slots) may no longer hold after a repair, so it is
// dropped; the edit buffer keeps its unsaved changes and is bound to its record again.
QVector<bool> DataModel::checkDataFiles(
    QString& name, QString& folder, const std::function<bool(int done, int total)>& progress)
{
    const QString refPath = store->databaseFileName();
    const QIODevice::OpenMode mode
        = store->databaseWritable() ? QIODevice::ReadWrite : QIODevice::ReadOnly;
    const bool indexed = store->indexReady();
    // An index linked out of the data file's folder is only read, as the store reads it.
    const QIODevice::OpenMode indexMode
        = store->refusedIndexLink().isEmpty() ? mode : QIODevice::ReadOnly;
    QVector<short> listed;
    for (int row = 1; row <= store->recordNumber(); ++row)
        listed << store->getloc(row);
    // The row for a new record stands after the list, whatever its length.
    const bool editingNew = editBuffer->logicalNumber > int(listed.size());
    const int edited = editBuffer->logicalNumber > 0 && !editingNew
        ? physicalNumber(editBuffer->logicalNumber)
        : 0;
    // Views ask nothing of the store while it is closed.
    beginResetModel();
    // No other window or program begins writing the set while it is checked.
    store->closeDataBaseKeepingLock();

    QVector<bool> results(4, false);
    QVector<int> revived;
    lastCheckReport.clear();
    lastCheckNotes.clear();
    lastCheckIndexFull = false;
    lastCheckStopped = false;
    // A change that could not be put back is put back before the files are judged; the
    // check's repairs are one change, on the disk before the check returns.
    // The files the store's opening found are the only ones the check opens.
    const QVector<FileIdentity> opened = store->filesAsOpened();
    const DataFileCheckRun run = runDataFileCheck(refPath, mode, indexed, indexMode, name, folder,
        [&](const DataFileCheck& check) {
            lastCheckReport = check.readOnlyReport();
            lastCheckNotes = check.notes();
            lastCheckIndexFull = check.indexFull();
            revived = check.recordsListed();
            // A set opened read only is reported by the caller, from lastCheckReport.
            if (!check.allRepaired() && mode == QIODevice::ReadWrite)
                Messages::warning(nullptr, tr("Vorn data file"),
                    tr("Some damage could not be repaired: the data files could not be "
                       "written.\nThe details are in %1.")
                        .arg(QDir::toNativeSeparators(folder + QStringLiteral("/overflow.log"))));
        },
        progress, opened);
    lastCheckStopped = run.stopped;
    lastCheckAsFound = run.keptCopy.isEmpty() || !run.stopped;
    if (run.checked)
        results = run.results;
    QStringList journalNotes;
    for (const QString& why : run.notPutBack)
        journalNotes << tr("A cut-off change could not be put back: %1").arg(why);
    if (!run.notWritten.isEmpty())
        journalNotes << tr("The repairs could not be written to the disk (%1): the "
                           "data files are as they were before the check.")
                            .arg(run.notWritten);
    // Repairs that reached the files stay told as such, whatever failed after them.
    if (!run.notFinished.isEmpty())
        journalNotes << (run.repairsWhole
                ? tr("The repairs are written to the data files, but the check could not "
                     "finish (%1).")
                : tr("The repairs could not all be written or put back (%1): the data files "
                     "hold part of them."))
                            .arg(run.notFinished);
    if (!run.notTheSet.isEmpty())
        lastCheckReport = tr("A file of the data file set is no longer the one that was opened "
                             "(%1), so nothing has been checked, played back or repaired.\n"
                             "Close the data file, see to the file and open it again.")
                              .arg(run.notTheSet);
    // Damage found where no copy of the files as found could be kept: nothing was repaired.
    if (!run.notKept.isEmpty() && !lastCheckReport.isEmpty())
        lastCheckReport = tr("The data files could not be copied as they are before the "
                             "repairs (%1), so nothing has been repaired.\nFound: damage "
                             "described in %2.\nMake room for a copy of the data files and "
                             "run this check again.")
                              .arg(run.notKept,
                                  QDir::toNativeSeparators(folder + QStringLiteral("/overflow.log")));
    if (!run.keptCopy.isEmpty())
        journalNotes << tr("The data files as the check found them are kept in %1: whatever "
                           "the repairs changed can be taken from there.")
                            .arg(QDir::toNativeSeparators(run.keptCopy));
    if ((run.checked || !run.keptCopy.isEmpty()) && !journalNotes.isEmpty()) {
        journalNotes.prepend(lastCheckNotes);
        lastCheckNotes = journalNotes.join(QLatin1Char('\n')).trimmed();
    }

    if (store->openDatabase(mode) == 0) {
        const int capacity = store->expandVectors(0);
        store->adjustRecordNumber(capacity);
        reloadCheckedList(listed, revived);
    }
    displayBuffer->logicalNumber = 0;
    const int pending = editBuffer->modifiedItems;
    if (editBuffer->logicalNumber > 0) {
        const int row = editingNew ? store->recordNumber() + 1
            : edited > 0           ? logicalNumber(edited)
                                   : 0;
        tagDataItems kept = *editBuffer;
        editBuffer->modifiedItems = 0;
        if (row > 0 && store->getData(row, editBuffer) == 0) {
            for (int i = 0; i < StoredItemCount; ++i) {
                if (pending & (1 << i))
                    editBuffer->item[i] = kept.item[i];
            }
            editBuffer->modifiedItems = pending;
        } else {
            // The record left the list: nothing can be stored into it any more.
            editBuffer->logicalNumber = 0;
            editBuffer->physicalNumber = 0;
            refusedSave = 0;
            if (pending != 0) {
                const QString lost = tr("The record being edited (ID=%1) is no longer in the "
                                        "list: its unsaved changes could not be stored.")
                                         .arg(edited);
                lastCheckNotes = lastCheckNotes.isEmpty()
                    ? lost
                    : lastCheckNotes + QStringLiteral("\n\n") + lost;
            }
        }
    }
    endResetModel();
    return results;
}

// After a check, the list from the repaired files: the records it showed, in its order,
// that the files still hold as live, then those the check listed again. A record that
// leaves is deselected by the store's own removal; the find results stay.
void DataModel::reloadCheckedList(const QVector<short>& listed, const QVector<int>& revived)
{
    const int total = store->totalPhysicalRecordNumber();
    // Records past a count the check lowered stay for the moment, so that their removal
    // below deselects them.
    QVector<bool> taken(RefMaxRecords + 1, false);
    QVector<short> order;
    for (short p : listed) {
        if (p >= 1 && p <= RefMaxRecords && !taken.at(p)) {
            taken[p] = true;
            order << p;
        }
    }
    for (int p : revived) {
        if (p >= 1 && p <= total && !taken.at(p)) {
            taken[p] = true;
            order << short(p);
        }
    }
    store->setRecordNumber(int(order.size()));
    const int count = store->recordNumber();
    for (int i = 0; i < count; ++i)
        store->setloc(i + 1, order.at(i));
    // setloc refuses places past the vectors.
    for (int i = count + 1; store->setloc(i, 0) == i; ++i) { }
    store->setxloc();
    QVector<short> gone;
    for (int row = 1; row <= count; ++row) {
        if (store->isValidRecord(store->getloc(row)) == 0)
            gone << short(row);
    }
    if (!gone.isEmpty())
        store->deleteRecords(gone, false);
}

// ---------------------------------------------------------------- index keys and groups

int DataModel::findKey(QString key)
{
    return store->findKey(key);
}

void DataModel::clearIndexKey(QString key)
{
    store->clearIndexKey(key);
}

bool DataModel::isKString(QString text)
{
    return DataBase::iskstring(text);
}

int DataModel::groupNumber(QString code)
{
    return store->groupNumber(code);
}

void DataModel::setGroups(QStringList extra)
{
    store->setGroups(extra);
}

QString DataModel::groupString(int type)
{
    return store->getGroup(type);
}

// ---------------------------------------------------------------- forwarding

int DataModel::verifyData(tagDataItems* record, int own)
{
    return store->verifyData(record, own);
}

int DataModel::putIndex(int row, tagDataItems* record)
{
    return store->putIndex(physicalNumber(row), record, true);
}

int DataModel::searchKey()
{
    return store->searchKey();
}

int DataModel::nextKey()
{
    return store->nextKey();
}

int DataModel::prevKey()
{
    return store->prevKey();
}

QString DataModel::foundKey()
{
    return store->foundKey();
}

int DataModel::closeIndex()
{
    return store->closeIndex();
}

QVector<bool> DataModel::indexSettings()
{
    return store->indexSettings();
}

bool DataModel::indexReady()
{
    return store->indexReady();
}

bool DataModel::isIndexed(int item)
{
    return store->isIndexed(item) != 0;
}

int DataModel::indexKeylen()
{
    return store->indexKeylen();
}

int DataModel::indexSectors()
{
    return store->indexSectors();
}

void DataModel::setTotalPhysicalRecordNumber(int count)
{
    store->setTotalPhysicalRecordNumber(count);
}

int DataModel::adjustRecordNumber()
{
    return store->adjustRecordNumber(0);
}

int DataModel::deletedNumber()
{
    return store->deletedNumber();
}

QVector<short> DataModel::deletedChain()
{
    return store->deletedChain();
}

int DataModel::isValidRecord(int record)
{
    return store->isValidRecord(record);
}

int DataModel::undeleteRecord(int record)
{
    return store->undeleteRecord(record);
}

int DataModel::undeleteRecords(const QVector<short>& records, const std::function<void()>& tick)
{
    BatchScope batch(store);
    const int taken = store->undeleteRecords(records, tick);
    return batch.end() == 0 ? taken : -1;
}

bool DataModel::moveRecord(int from, int to)
{
    return store->moveRecord(from, to);
}

bool DataModel::sortStored()
{
    return store->sortStored();
}

int DataModel::putSortLink(int record, short* links)
{
    return store->putSortLink(record, links);
}

int DataModel::getSortLink(int record, short* links)
{
    return store->getSortLink(record, links);
}

tagSortOption DataModel::sortOptions()
{
    return store->sortOptions();
}

int DataModel::setSortOptions(tagSortOption* options)
{
    return store->setSortOptions(options);
}

void DataModel::clearDatabase()
{
    store->allclear();
}

void DataModel::setSelectedNumber(int count)
{
    store->setSelectedNumber(count);
}

QVector<short> DataModel::selectedIDs()
{
    return store->getSelectedPos();
}

int DataModel::selectedLogicalNumber(int n)
{
    return short(store->getsloc(n));
}

int DataModel::nextSelected(int record)
{
    return store->nextSelected(record);
}

void DataModel::clearSelect()
{
    store->clearSelect();
}

SelectionMemory* DataModel::selectionMemory()
{
    return store->selectionMemory();
}

void DataModel::clearSearch()
{
    store->clearFind();
}

void DataModel::prepareFind()
{
    store->prepareFind();
}

int DataModel::setFound(int record)
{
    return store->setvfind(record);
}

int DataModel::foundNumber()
{
    return store->getFindCount();
}

int DataModel::setFindResult(
    int hits, const QString& command, const QString& pattern, int unsearched)
{
    return store->setFindResult(hits, command, pattern, unsearched);
}

int DataModel::findUnsearched(int turn)
{
    return store->getFindUnsearched(turn);
}

int DataModel::findResult(int turn)
{
    return store->getFindResult(turn);
}

QString DataModel::findCommand(int turn)
{
    return store->getFindCommand(turn);
}

int DataModel::findResultNumber(int turn)
{
    return store->getFindResultNumber(turn);
}

int DataModel::findNumber()
{
    return store->getFindNumber();
}

int DataModel::findTurn()
{
    return store->getFindTurn();
}

void DataModel::setShowTurn(int turn)
{
    store->setShowTurn(turn);
}

int DataModel::combineFind(int a, int b, int kind)
{
    return store->combineFind(a, b, kind);
}

QString DataModel::highlighterPattern(int turn)
{
    return store->getHighlighterPattern(turn);
}

bool DataModel::fileAutoSort()
{
    return store->fileAutoSort() != 0;
}

bool DataModel::fileAutoDate()
{
    return store->fileAutoDate() != 0;
}

bool DataModel::fileAutoSelect()
{
    return store->fileAutoSelect() != 0;
}

bool DataModel::useUID()
{
    return store->useUID() != 0;
}

void DataModel::setFileAutoSort(bool on)
{
    store->setFileAutoSort(on);
}

void DataModel::setFileAutoDate(bool on)
{
    store->setFileAutoDate(on);
}

void DataModel::setFileAutoSelect(bool on, bool keepOrder)
{
    store->setFileAutoSelect(on, keepOrder);
}

QString DataModel::databaseComment()
{
    return store->databaseComment();
}

QString DataModel::databaseDate()
{
    return store->databaseDate();
}
