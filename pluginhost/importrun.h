#ifndef IMPORTRUN_H
#define IMPORTRUN_H

#include "dataitems.h"
#include "filestamp.h"

#include <QElapsedTimer>
#include <QMultiHash>
#include <QString>
#include <atomic>
#include <memory>

class DataModel;
class ImportSource;

// One import: takes records from an import source, looks for a similar record in the
// open data file and writes the records through the record model. The dialog that
// shows the run drives it step by step; it owns no widget.
class ImportRun
{
public:
    enum Method { TestRead = 0, OneByOne = 1, Continuous = 2 };
    enum Duplicates { JustImport = 0, Exclude = 1, Confirm = 2 };
    // How the run ended, for the report.
    enum Ending {
        Running,
        InputEnded, // reached the end of the input
        InputFailed, // the source answered a failure (a format error, a read failure)
        DataFileFull,
        WriteFailed,
        Aborted,
        InputChanged // the input file changed while it was read
    };
    // What became of the pending record at a check.
    enum Check { Written, Excluded, Similar, Failed };

    ImportRun(DataModel* model, ImportSource* source);
    ~ImportRun();
    ImportRun(const ImportRun&) = delete;
    ImportRun& operator=(const ImportRun&) = delete;

    // Starts the source (after handing it the data file and the settings folder) and
    // reads the first record: 1 a record is pending, 2 the input holds no record, -1 the
    // source failed to start.
    int start(QString& input, QString& dataFile, QString& settingsFolder, int method,
        int codecIndex, int duplicates);
    // Reads the next record into the pending buffer: the source's answer. Never reads
    // past the end of the input (answers 2 then).
    int readNext();
    // Between these two the caller takes records one after another with nothing else
    // running between them (a tick of the continuous import): the input file is looked at
    // by the first take and by the reader after each piece it reads, not at every record.
    // Outside them every take looks at the file.
    void beginBurst()
    {
        inBurst = true;
        lookAtInput = true;
    }
    void endBurst() { inBurst = false; }

    // Checks the pending record for a similar one; writes or drops it unless a similar
    // record must be confirmed (then similar holds it and similarNumber its row).
    Check checkPending(tagDataItems* similar, int* similarNumber);
    // Writes the pending record without a check; false when the write failed.
    bool writePending();
    void dropPending();
    // The user neglected the pending record, shown beside a similar one: it is left out as
    // a duplicate.
    void neglectSimilar();
    void abort();
    // A continuous run writes its records in batches: a record counts as written once its
    // batch is in the file. Ends the batching; false when the last batch failed.
    bool finishWrites();
    // Records a batch holds at most (2000; tests use fewer).
    void setBatchRecords(int count) { batchRecords = qMax(1, count); }
    // Bytes a batch holds at most, record slots and changed index pages together (24 MB;
    // tests use less): reached, the batch is written out early.
    void setBatchBytes(qint64 bytes) { batchBytes = qMax<qint64>(1, bytes); }

    bool hasPending() const { return record.modifiedItems != 0; }
    const tagDataItems& pending() const { return record; }
    bool inputEnded() const { return endOfInput; }
    Ending ending() const { return end; }
    int method() const { return readMethod; }
    int readCount() const { return reads; }
    int writtenCount() const { return written; }
    // Duplicates were asked for but the index has no duplicate-check keys: records were
    // compared by their DOI only.
    bool duplicatesUnchecked() const { return noDuplicateKeys; }
    // Some record is stored but its index entries are not: the index needs rebuilding.
    bool indexNeedsRebuild() const { return indexFailed; }
    // Records stored without all their index entries because the index is full (those of
    // the batch not yet written included), the first of them as the how-manieth record of
    // the input and its row in the list; 0 for none.
    int indexFullCount() const { return indexFullRecords + settlingIndexFull + unflushedIndexFull; }
    int firstIndexFullRead() const { return firstIndexFull.read; }
    int firstIndexFullRow() const { return firstIndexFull.row; }
    // What the end of a run says about a full index: the count, where it began and what
    // it means; empty when the index took every record's keys.
    QString indexFullReport() const;
    // A batch could not be written whole: the data file needs the data-file check.
    bool checkNeeded() const { return partlyWritten; }
    // The run stopped because the overflow file had no place for the long items of a
    // record: which record, and what helps; empty otherwise.
    QString overflowFullReport() const { return overflowFull; }
    // The input file ended inside a character, and the record it ended in was left out.
    bool cutRecordLeftOut() const { return cutRecordLeft; }
    // Which record of the input the end left out and why (a file cut inside a record's text,
    // a last record without its end line); empty when none was.
    QString leftOutReport() const;
    // Bytes at the input's end that hold no record (a character cut alone, NUL padding),
    // told as what they are; empty when the input ends with its text, or when they cut a
    // record (leftOutReport names it).
    QString tailReport() const;
    // Records left out as duplicates of records in the data file: excluded by the run, and
    // neglected by the user beside the similar record.
    int excludedCount() const { return excluded; }
    int neglectedCount() const { return neglected; }
    // Those counts in the user's words; empty when none was left out.
    QString duplicatesReport() const;
    // Why the store refused the write that stopped the run, in the system's words (no
    // space, quota, I/O error), when it says; empty otherwise.
    QString writeFailureReason() const { return writeFailure; }
    // The input file ended inside a character (cut short).
    bool inputCut() const;
    // The input file the run stopped at because it changed under it (size, time or
    // identity no longer what they were when it was checked), in the user's words with the
    // records read from it; empty when it did not.
    QString changedInputReport() const;

    // The input file as the run began to read it; names nothing for the clipboard and
    // downloads.
    const FileStamp& inputStamp() const { return watchedState; }

    // Time spent in the store (duplicate search and writing), for the timing program.
    qint64 storeNanoseconds() const { return storeTime; }

    // The logical number of a record similar to the pending one, 0 for none.
    int findSimilar(tagDataItems* similar);

private:
    void clearPending();
    int take(int answer);
    // Writes the batch; with later, its sync goes on while the next batch is read.
    bool commitWrites(bool later = false);

    bool inputChanged();

    DataModel* model;
    ImportSource* source;
    QString watchedFile; // the input file, empty for the clipboard and downloads
    FileStamp watchedState;
    // The input file as the file system names it and as the run began to read it, shared
    // with the reader's thread, which marks it changed when a look after a piece finds it so.
    struct InputWatch {
        QByteArray name;
        FileStamp seen;
        std::atomic<bool> changed { false };
        bool look();
    };
    std::shared_ptr<InputWatch> watch;
    bool inBurst = false;
    bool lookAtInput = true;
    tagDataItems record;
    int readMethod = TestRead;
    int duplicates = JustImport;
    int reads = 0;
    int written = 0;
    int excluded = 0;
    int neglected = 0;
    bool endOfInput = false;
    bool noDuplicateKeys = false;
    bool indexFailed = false;
    struct Place {
        int read = 0;
        int row = 0;
    };
    int indexFullRecords = 0;
    int unflushedIndexFull = 0;
    Place firstIndexFull;
    Place committedFirstIndexFull; // as it was at the last commit
    bool batching = false;
    bool partlyWritten = false;
    int unflushed = 0; // written into the batch, not yet into the file
    // The batch in the file whose sync has not ended yet (DataBase::commitBatchLater).
    int settling = 0;
    int settlingIndexFull = 0;
    int failedSettlesBefore = 0; // the store's count when the settling batch was committed
    Place settlingFirstIndexFull;
    int batchRecords = 2000;
    qint64 batchBytes;
    QElapsedTimer sinceCommit;
    Ending end = Running;
    QString overflowFull;
    bool cutRecordLeft = false;
    QString writeFailure;
    void keepWriteFailure();
    qint64 storeTime = 0;
};

#endif
