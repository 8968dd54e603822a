#ifndef STORETALLY_H
#define STORETALLY_H

#include <QCoreApplication>
#include <QString>

class DataBase;
class DataModel;
struct tagDataItems;

// What the stores of one command (a record save, receiving, replacing, batch entry, an
// edit plug-in) met that the user must be told, in the words the import uses: records
// stored without all their index entries because the index is full, other index failures,
// and records refused because the data file or its overflow file is full. Each store's
// result is noted right after it, while the store still knows why it answered so.
class StoreTally
{
    Q_DECLARE_TR_FUNCTIONS(StoreTally)

public:
    explicit StoreTally(DataModel* model);

    // Runs the command's stores as batches of the store: each batch is on the disk whole or
    // not at all, at the cost of one journal and one sync of the files, not one per record.
    // finish() (or report()) ends the last batch. Without begin() each store is its own
    // change.
    void begin();
    void finish();
    // Stores noted as done that a failed batch took back: they are as they were before, or,
    // for those of a batch neither written nor put back (notPutBackCount), they may read as
    // new or damaged until the data file is opened again.
    int takenBackCount() const { return takenBack; }
    int notPutBackCount() const { return notPutBack; }

    // After model->putRecord(row, &record) answered result.
    void note(int result, int row, const tagDataItems& record);
    // Puts the stores noted so far on the disk now, as one change (a batch goes on after
    // it): true once they are there; false when that is not known to have happened
    // (takenBackCount and notPutBackCount then tell whether they were taken back).
    bool commitNow();

    int indexFullCount() const { return indexFullRecords; }
    int firstIndexFullRow() const { return firstIndexFull; }
    bool indexFailed() const { return otherIndexFailure; }
    bool overflowFull() const { return overflowFullRow != 0; }
    bool dataFileFull() const { return recordsFull; }
    // Why the last noted result left its record unstored, as part of a sentence ("the data
    // file is full: ..."); empty when it was stored.
    QString lastRefusal() const { return refusal; }

    // The lines to tell after the run: the full index, an index that could not be updated,
    // a full overflow file; empty when there is nothing. The first call syncs what the
    // command stored to the disk, and a failed sync is one of the lines.
    QString report() const;

    // Records stored without all their index entries, from row on: what they miss and what
    // helps (a rebuild does not make room; one with fewer kinds of key may).
    static QString indexFullText(int records, int firstRow);
    // The overflow file had no place for the long items of the record at row (0 for a new
    // record) described by record.
    static QString overflowFullText(int row, const tagDataItems& record);

    // The index has no room for another key and lacking records (-1: not counted) lack
    // some of their entries: how many, and what is not found for them.
    static QString fullIndexNote(int lacking);

private:
    static QString overflowText(int row, const QString& words);
    static QString writeRefusal(DataBase* store, const QString& suffix);

    DataModel* model;
    int indexFullRecords = 0;
    int firstIndexFull = 0;
    bool otherIndexFailure = false;
    int overflowFullRow = 0;
    QString overflowRecord;
    bool recordsFull = false;
    QString refusal;
    void commitBatch() const;

    // Stores since the last sync, and why that sync failed.
    mutable bool unsynced = false;
    mutable QString syncFailure;
    // The command's batch: open, its stores not yet committed, and those a failed commit
    // took back.
    mutable bool batching = false;
    mutable int uncommitted = 0;
    mutable int takenBack = 0;
    mutable int notPutBack = 0;
};

#endif
