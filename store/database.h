#ifndef DATABASE_H
#define DATABASE_H

#include "besidefile.h"
#include "dataitems.h"
#include "filelocks.h"
#include "recordimage.h"
#include "recordorder.h"
#include "setfileopen.h"
#include "setidentity.h"
#include "setwriter.h"

#include <QChar>
#include <QFile>
#include <QIODevice>
#include <QList>
#include <QMultiHash>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class IndexFile;
struct FoldedKey; // an index key as the entries of a record are compared (indexentries.cpp)

// What a restore of deleted records came to (DataBase::restoreDeleted).
struct RestoredRecords {
    QVector<short> records; // back from the free chain, in order; none when not written
    int taken = 0; // taken off the chain before the commit; -1 when the chain refused
    int commit = 0; // the batch's commitBatch answer: 0, -1 or -2
    int unindexed = 0; // restored without all their index entries
    bool indexFull = false; // ... because the index is full
};

// The record store of one data-file set: the records (".ref"), overflow (".ovf") and index
// (".idx") files, the access slots through which records are read and written, the index
// entries of the records and the item catalogue. The order, finds, selections and header
// options come from RecordOrder.
class DataBase : public RecordOrder
{
    Q_OBJECT
public:
    // Results of getData and getRawData besides 0.
    enum ReadResult {
        ReadFailed = -1, // no such record, or its file cannot be read
        ReadDamaged = -2 // the stored record is damaged; the data-file check repairs it
    };
    // Results of putData.
    enum PutResult {
        PutNew = 1,
        PutExisting = 0,
        PutStale = -1, // the buffer does not hold the record now at that position
        PutFull = -2, // the data file holds 30000 records
        PutOverflowFailed = -3, // the overflow chain cannot be written; nothing is stored
        PutWriteFailed = -4, // the records file cannot be written; nothing is stored
        PutIndexFailed = -5 // the record IS stored, but its index entries are not updated
    };
    // Result of verifyData besides a record number and -1 (no duplicate): the index
    // could not be read to its end, so a duplicate may have been missed.
    enum { VerifyIndexFailed = -2 };
    // Results of createDatabase and openDatabase besides 0 and -1.
    // OpenNotDataFile: the records file lacks the data-file signature; nothing was opened
    // or written.
    enum { CreateExists = 1, OpenNoOverflow = -2, OpenNotDataFile = -3 };
    // False when path is a readable regular file without the data-file signature in its
    // header (a text file, say): it is no data file and is never opened as one.
    static bool isDataFile(const QString& path);
    // What the last openDatabase found besides its result, as bits.
    enum OpenNote {
        OpenLockedElsewhere = 1, // another window or program writes the set: opened read-only
        OpenFileCutShort = 2, // the records or overflow file is shorter than its header says
        OpenIndexRebuilt = 4, // the set was left open for writing: its index was rebuilt
        OpenIndexRebuildFailed = 8, // ... and that rebuild failed
        OpenIndexMayBeStale = 16, // read-only, and left open for writing by a program that ended
        OpenFileLinked = 32, // a records or overflow file is not the set's own: read-only
        OpenIndexLinked = 64, // the index is not the set's own: only read, stores not indexed
        OpenMarkNotWritten = 128, // the open-for-writing mark cannot be written (markFailure)
        OpenIndexFull = 256, // the index rebuilt at the opening is full: some records lack keys
        OpenChangeTakenBack = 512, // a change cut off by a kill was put back (takenBackRecords)
        OpenChangeNotTakenBack = 1024, // ... and could not be: read-only (takeBackFailure)
        OpenIndexHasNoRoom = 2048, // the index has no room for another key (indexHasRoom)
        // The last records stored lacked their keys (a session ended without closing the set
        // and without a mark to tell): the index was rebuilt (with OpenIndexRebuilt)
        OpenIndexBehind = 4096,
        // A journal beside the set is not its own or was written by a user who may not
        // write it: it is not played, the set is only read (takeBackFailure names it)
        OpenJournalRefused = 8192,
        // The set's journal cannot be made beside it: its folder takes no new file (a
        // read-only file system, a folder this user may not write), or a file the set's
        // writers cannot vouch for stands in its place: read-only (takeBackFailure names it,
        // fileBeside tells what it is)
        OpenJournalUnshared = 16384,
        // Opened only to read while a journal holds a change (another window's under way, or
        // one a killed program left): records it touches may read as damaged until the set
        // is opened for writing
        OpenChangePending = 32768,
        // The set was being written when its writer ended, and no journal lies beside it
        // (the set renamed or copied without it): read-only (missingJournal names it)
        OpenJournalMissing = 65536,
        // A backup's switch beside the set could not be finished or is not its writers':
        // read-only (takeBackFailure names it and why)
        OpenSwitchLeft = 131072,
        // The set names a writer that may still be writing it and that cannot be seen from
        // here (another host, or another user whose process this host no longer shows):
        // read-only; setTakeOverWriter lets the next opening write it at the user's word
        // (writerElsewhere names the writer)
        OpenWriterUnseen = 262144,
        // A file in the place of the set's mark of a writer that did not close it, made by
        // someone who may not write the set: not taken for one, no index rebuilt
        // (plantedMark names it with its owner)
        OpenMarkUntrusted = 524288,
        // Asked for writing by a user who may not write the records or overflow file (their
        // modes or ACL refuse him): read-only, whoever else has it (notPermittedFile names
        // the file)
        OpenNotPermitted = 1048576,
        // The set is a backup's copy of a set that was open for writing: its index was made
        // again (with OpenIndexRebuilt) or may miss records (with OpenIndexMayBeStale) for
        // that reason, not for a crash
        OpenCopiedWhileOpen = 2097152,
        // The index file is shorter than its header says (a copy or a sync cut off, a disk
        // that filled): made again with OpenIndexRebuilt when the set is written, else the
        // index cannot be read whole and finds from it may miss records
        OpenIndexCutShort = 4194304
    };

    explicit DataBase(QObject* parent = nullptr);
    ~DataBase() override;

    // True when a putData result means the record is in the file.
    static bool isStored(int result) { return result >= 0 || result == PutIndexFailed; }
    // The overflow file has no place left: a PutOverflowFailed then means a full data file.
    bool overflowFull() const { return overflowWasFull || ovfFile.isFull(); }

    // Item catalogue.
    QStringList itemHeaders() const;
    QString itemHeaderAbbreviations() const;
    QStringList fieldNameList() const;
    QList<int> headerWidths() const;
    int maxItemLen(int item) const;
    static QChar alphabetical();
    static QChar nonAlphabetical();
    static bool iskstring(QString text);
    void setGroups(QStringList extra);
    QString getGroup(int type) const;
    QChar getGroupTypeChar(int type) const;
    int groupNumber(QString code) const;
    // Whether code is a group item: a language mark and one of the type letters.
    bool isGroupCode(const QString& code) const;
    // The group item whose name, as finds and the list show it, is name ("Review" gives
    // "ER", "Review(J)" gives "KR"); empty when name is no group's name.
    QString groupCode(const QString& name) const;
    // Group word of the NUL-terminated group item at code.
    ushort setGroupLabel(QChar* code) const;
    // The group item of word into out[0..1] and a NUL at out[2].
    void setGroupString(ushort word, QChar* out) const;
    // The ten group names and their type letters, as the display text of items needs them.
    QStringList groupStrings() const { return groupNames; }
    QString groupTypeLetters() const { return typeLetters; }
    tagDataItems* clearItems(tagDataItems* items, int kind);

    // Data-file set.
    QString setDatabaseFileNames(QString path);
    RefHeader setIndexHeader(QVector<bool> settings, QString comment);
    int createDatabase(QVector<bool> settings, QString comment);
    int openDatabase(QIODevice::OpenMode mode);
    int openNotes() const { return notes; }
    // The records (physical numbers) that the last opening put back to their version before
    // a change that a kill cut off, and why a put-back could not be made.
    QList<int> takenBackRecords() const { return takenBack; }
    // The records the change taken back had added, which are gone with it. Both lists name
    // every record the change was about (or had reached), as far as its journal tells.
    QList<int> takenBackRemovedRecords() const { return takenBackRemoved; }
    // How many records the change taken back was about that its journal no longer names
    // (cut off or damaged), and so neither list holds: -1 when it cannot tell how many.
    int takenBackUnnamedRecords() const { return takenBackUnnamed; }
    QString takeBackFailure() const { return takeBackError; }
    // The file beside the set (or its folder) that kept the last opening read-only, as a
    // message names it with a way out (OpenJournalRefused, OpenJournalUnshared,
    // OpenSwitchLeft); none otherwise.
    BesideFile fileBeside() const { return beside; }
    // The journal the last opening looked for beside the set and did not find while the
    // set says that a writer had it open (OpenJournalMissing).
    QString missingJournal() const { return journalNotFound; }
    // A journal of this set that lies in its folder under another name (left by a rename of
    // the set), which put back under missingJournal's name lets its change be put back;
    // empty when none was found.
    QString strayJournal() const { return journalElsewhere; }
    // Lets the next opening write a set whose journal is missing (the user's answer): its
    // index is made again, as after any writer that ended without closing it.
    void setAcceptMissingJournal(bool accept) { acceptMissing = accept; }
    // The writer the set named that kept the last opening read-only (OpenLockedElsewhere by
    // the set's own state, OpenWriterUnseen); none otherwise.
    SetWriter writerElsewhere() const { return otherWriter; }
    // Lets the next opening write a set whose writer cannot be seen (the user's word): it is
    // taken as ended, its cut-off change put back and the index made again.
    void setTakeOverWriter(bool takeOver) { takeOverWriter = takeOver; }
    // While this session writes the set: renews the time its block says it last held the
    // set, once the last renewal is RenewEvery seconds old (a timer asks while the set is
    // idle, each write before it is made); only while the set still names this session.
    // Whether it was renewed.
    bool renewWriter();
    // The set's identity (its id and the changes it has seen through) as this store has it.
    SetIdentity setIdentity() const { return journal.identity(); }
    void closeDataBase();
    // closeDataBase keeping the set's writer lock, for a caller that works on the files
    // themselves and then opens the same set again: the next openDatabase takes it over,
    // so that no other window or program begins writing the set in between.
    void closeDataBaseKeepingLock();
    int flushDataBase();
    // Whether putData outside a batch syncs each stored record to the disk before it
    // answers (a record the user saves); a failed sync puts the record back and answers
    // PutWriteFailed. Off by default: commands that store many records sync once with
    // syncDataBase.
    void setSyncEachStore(bool on) { syncEachStore = on; }
    // Syncs the three files to the disk: 0, or -1 with the file and the system's reason.
    int syncDataBase(QString* reason = nullptr);
    // Why the last store or commit failed, in the system's words, when it knows.
    QString lastWriteFailure() const { return writeFailure; }
    // What the last closing could not sync to the disk ("<file>: <reason>"); empty when
    // every file was synced.
    QString closeFailure() const { return closeError; }
    bool databaseWritable();
    QVector<bool> indexSettings() const;

    // Records.
    int getData(int n, tagDataItems* buffer);
    int getRawData(int p, tagDataItems* buffer);
    // The same filling only the stored items in items (a mask of 1 << item), the others
    // left empty, for a reader of one or two items of many records (a sort). A buffer read
    // in part is not stored back (PutStale) nor kept as the record by a later read.
    int getRawData(int p, tagDataItems* buffer, quint32 items);
    int getSelectedData(int r, tagDataItems* buffer);
    // The twin of a record other than skip (a physical number), or -1: a record of the list
    // with the same DOI (recordDoi) whatever its key, else one filed under the record's
    // duplicate-check key (today's or an earlier build's) and similar to it. The one look-up
    // every path that leaves a twin out or names one goes through; the DOI needs no index.
    int verifyData(tagDataItems* buffer, int skip);
    int putData(int n, tagDataItems* buffer);

    // Batches (imports): from beginBatch on, stores change memory only and reads see them;
    // commitBatch writes them as one change in few writes and syncs them to the disk. A
    // store reported before a successful commit is lost if the program ends first.
    // commitBatch: 0; -1 when a write or the sync failed: nothing since the last commit is
    // in the files, and they and the list's rows are as at that commit (lastWriteFailure
    // says why); -2 when even putting the files back failed: the set takes no more writes,
    // and its next opening puts them back. Closing the data file commits.
    void beginBatch();
    bool batching() const { return inBatch; }
    qint64 batchBytes() const;
    int commitBatch();
    // commitBatch, except that the sync runs while the caller goes on storing the next
    // batch in memory: 0 once the batch is written, on the disk when the next commit,
    // endBatch or settleBatch returns 0. One whose sync failed is put back, and the batch
    // stored since goes with it: those answer -1 (or -2) for both.
    int commitBatchLater();
    int settleBatch();
    bool batchSettling() const { return settlingBatch; }
    // How many batches committed later were put back so far: whoever waits for one learns
    // of it even when another caller's commit settled it first.
    int failedSettles() const { return settleFailures; }
    // Drops what the batch stored since its last commit: the files stay as it left them.
    void dropBatch();
    // commitBatch, and stores are written at once again.
    int endBatch();

    // Takes records off the free chain (as undeleteRecords; { 0 }: the chain's head, as
    // undeleteRecord(0)) and writes their index entries again, all as one batch (or in the
    // batch open already): on the disk whole, or not at all. Keys that could not be written
    // for another reason than a full index have the index made again at the next opening.
    // progress(records indexed) is told now and then.
    RestoredRecords restoreDeleted(
        const QVector<short>& records, const std::function<void(int)>& progress = {});
    // Whether a change could neither be written nor put back this session: records it
    // touched may read as new or damaged until the set is opened again.
    bool changesNotPutBack() const;

    // Index entries of records.
    int putIndex(int p, tagDataItems* buffer, bool isNew);
    int deleteIndex(int p, tagDataItems* buffer);
    int putKeywords(QStringList newKeys, QStringList oldKeys, int p);
    int deleteKeywords(QStringList keys, int p);
    // Whether the index update of the last putData or putIndex stopped because the index
    // file holds as many pages as it may (the record is stored; keys that did not fit are
    // missing, the others are there): no rebuild makes room, so nothing asks for one.
    bool indexFull() const { return lastIndexFull; }
    // Whether the index takes another key now: false for a full index (the index's own
    // test, by which it refuses additions), true without an index.
    bool indexHasRoom();
    // Live records that lack index entries, counted as the data-file check counts them
    // (within a few seconds); -1 when not counted.
    int recordsLackingKeys();
    // rebuildIndex's answer when the keys do not fit in an index file.
    enum { RebuildIndexFull = -2 };
    // A new index of every record with the settings' kinds of key, written into a new file
    // that takes the index's place only when complete. progress(done, total) is told along
    // the way. 0, RebuildIndexFull, or -1 when the new index could not be made; either way
    // the old one stays. With trialOnly the new index is built and thrown away: whether the
    // keys of those kinds fit.
    int rebuildIndex(QVector<bool> settings, const std::function<void(int, int)>& progress = {},
        bool trialOnly = false);
    // Why the last rebuild could not put the new index in the old one's place (another
    // user's file in a folder with the sticky bit, ...); empty when it could or failed
    // otherwise.
    QString rebuildFailure() const { return rebuildError; }
    // After a rebuild that failed with a failure named that is not a refused replacement:
    // what the set holds now.
    QString rebuildOutcome() const { return rebuildLeft; }
    // An empty index in place of the index, for a caller that adds every record's keys.
    int renewIndexFile(QVector<bool> settings);
    int findKey(QString text);
    int searchKey();
    int nextKey();
    int prevKey();
    void clearIndexKey(QString text);
    int closeIndex();
    bool indexReady() const;
    QString foundKey() const;
    // The index keys of a record as they are written: authors, keywords, duplicate-check
    // key, each kind only when the index holds it.
    QStringList indexKeys(const tagDataItems& items) const;

    // The file in the settings folder that says the set of the records file refPath is
    // open for writing: there from the first write after opening to a clean close.
    static QString openMarkPath(const QString& refPath);
    // True when another store, in this process or another, holds the set of refPath for
    // writing: its lock, or where the file system keeps no locks, the mark of a writer
    // that still runs on this host (or runs on another host); and whatever the lock says, a
    // writer the set itself names that took no lock, or one of another machine (whose lock
    // may not reach this one), and may still be writing.
    static bool heldForWriting(const QString& refPath);
    // Whether the set of refPath names a writer that may still be writing and that a lock
    // granted here does not keep out (locked: whether this caller holds the set's lock).
    static bool namedWriterMayWrite(const QString& refPath, bool locked);
    // The writer the set of refPath names where this machine cannot tell whether it still
    // writes (another machine's, or a block that does not name its machine, after a
    // reboot); none otherwise.
    static SetWriter unseenWriter(const QString& refPath);
    // Where the file system keeps no locks, the mark naming this process that holds the set
    // of refPath while a caller works on its files (a delete): true when written, else
    // false with "<mark>: <reason>" in error. releaseHold removes it.
    static bool holdByMark(const QString& refPath, QString* error);
    static void releaseHold(const QString& refPath);
    // "<mark>: <reason>" when the file system keeps no locks and the mark cannot be
    // written, so that the set cannot be held; empty otherwise.
    static QString unwritableMark(const QString& refPath);
    // The index file's path when it is a symbolic link that leads out of the data file's
    // own folder (or to no index file there): a rebuild would replace what it leads to, so
    // it is refused. Empty when the index may be replaced.
    QString refusedIndexLink() const;
    // The records, overflow and index files the last opening found (kept after closing):
    // the data-file check touches those very files only.
    QVector<FileIdentity> filesAsOpened() const;
    // The records or overflow file when it is not this set's own: it resolves elsewhere
    // than the records file's real folder and set name (a symbolic link to another set's
    // file, or out of the folder). Writing would damage what it leads to, so the set opens
    // read-only. Empty when every file is the set's own.
    QString refusedFileLink() const;
    // Why the last opening could not write the open-for-writing mark (OpenMarkNotWritten):
    // "<path>: <reason>"; empty when it could.
    QString markFailure() const { return markError; }
    // The mark that kept the last opening read-only (OpenLockedElsewhere without locks), so
    // that a stale one can be named; empty when a lock did.
    QString heldByMark() const { return holdingMark; }
    // The processes that held the set's lock when the last opening could not take it
    // (OpenLockedElsewhere by a lock), as this machine's lock table names them.
    QList<FileLocks::Holder> lockHolders() const { return holders; }
    // The file in the mark's place beside the set that the last opening did not trust
    // (OpenMarkUntrusted); none otherwise.
    BesideFile plantedMark() const { return untrustedMark; }
    // The set's file the user may not write that kept the last opening read-only
    // (OpenNotPermitted); empty otherwise.
    QString notPermittedFile() const { return refusingFile; }
    // With locks, where this session's mark goes when the settings folder takes none (the
    // set's crash is still found); empty when it goes to the settings folder, or nowhere.
    QString markBesideSet() const { return markBeside; }
    // Why the open-for-writing mark could be written in neither place at the first write
    // of this session ("<path>: <reason>"), so that a crash from now on goes unseen by the
    // mark; empty while it is kept. markNotKept tells the moment it happens.
    QString markLost() const { return lostMark; }
    // The mark's place beside the set: a hidden file in the records file's real folder.
    static QString besideMarkPath(const QString& refPath);

signals:
    void markNotKept(const QString& reason);
    // A batch was neither written nor put back (commitBatch's -2): what the session reads
    // of its records may be new or damaged until the set is opened again.
    void changesLeftUnsure(const QString& reason);

protected:
    const RefHeader* indexFileHeader() const override;

private:
    tagAccessData* slotFor(int kind);
    int readImage(int p, tagAccessData* slot, tagDataItems* buffer, quint32 items = StoredItemMask);
    void fullRead(tagAccessData* slot);
    int storedKeys(int p, QStringList* keys);
    int verifyUnderKey(tagDataItems* buffer, const QString& key, int skip);
    void collectEarlierFiled(int length, bool uid);
    void forgetEarlierFiled(bool rebuilt);
    // The first record of the list but skip whose DOI is doi, or -1.
    int doiTwin(const QString& doi, int skip);
    // What the key updates answer when the index had no room for a key; -1 for a failure.
    static constexpr int KeyIndexFull = -2;
    // BuildWhatFits: an index that fills is kept with the keys that fitted (RebuildIndexFull
    // then tells that it replaced the old one).
    enum BuildMode { BuildWhole, BuildTrial, BuildWhatFits };
    // overOld: the new index is written over the old one's bytes in place rather than
    // renamed over its name, so that other openings of the set read it too.
    int buildIndex(QVector<bool> settings, const std::function<void(int, int)>& progress,
        BuildMode mode, bool overOld = false);
    int updateKeys(const QStringList& newKeys, const QStringList& oldKeys, int p);
    int updateKeys(const tagDataItems& newItems, const QStringList& oldKeys, int p);
    int updateKeys(const tagDataItems& newItems, const tagDataItems& oldItems, int p);
    // Keys of uncertain are added even where removed has them: the index may lack them.
    int applyKeys(const std::vector<FoldedKey>& added, const std::vector<FoldedKey>& removed, int p,
        const std::vector<FoldedKey>& uncertain = {});
    int addKey(const FoldedKey& key, int p);
    int removeKey(const FoldedKey& key, int p);
    int maximumRecords() const;
    bool keepSaveAhead(const QVector<int>& oldChain, int pieces, int p);
    void startJournal();
    // While the index object is replaced (a rebuild), the journal leaves it; it takes the
    // new one when this goes.
    struct IndexAttachment {
        explicit IndexAttachment(DataBase* store);
        ~IndexAttachment();
        IndexAttachment(const IndexAttachment&) = delete;
        IndexAttachment& operator=(const IndexAttachment&) = delete;
        DataBase* store;
    };
    void takeBackCutChange(QIODevice::OpenMode* mode);
    void refuseUnsharedJournal(QIODevice::OpenMode* mode);
    // After a commit was put back: what the files hold is read again.
    void reloadAfterPutBack();
    void remakeIndexAfterPutBack();
    bool lockForWriting();
    bool lockedElsewhere();
    void beginWriting();
    void markWriting();
    // The set's identity and this session's state in the records file, synced, before the
    // first change: false with the reason when they cannot be written.
    bool writeSessionState(QString* reason);
    // The state flags written and synced now (with sessionEnds the writer's block is cleared
    // by the same write); false when that failed.
    // Writes the identity of a set that has none on the disk yet (a set made before
    // identities), synced.
    void giveIdentity();
    bool putState(quint32 flags, bool sessionEnds = false);
    bool noWriterBegan(int fd, QString* reason);
    bool stillTheWriter(QString* reason);
    bool changeStillOwn(QString* reason);
    int claimStillOwn(QString* reason);
    bool renewIfDue();
    QString takenOverText(const SetWriter& named) const;
    bool namesThisSession(SetIdentity* onDisk, SetWriter* named);
    bool namesThisSession(const char* blocks, SetIdentity* onDisk, SetWriter* named) const;
    int openReadOnlyAfterLostClaim();
    bool writerBeganMeanwhile(QIODevice::OpenMode* mode);
    // This session found another writer in the set: it writes nothing more (reason).
    void loseTheSet(const QString& reason);
    bool leftOpen() const;
    bool besideMarkTrusted(BesideFile* untrusted) const;
    QString fileRefusingUser() const;
    bool lastRecordsUnindexed();
    void dropOtherMark();
    void endWriting();
    static void releaseKeptMark(const QString& mark, bool rebuild);
    // Where the set's own file with suffix lies: the records file's real folder and set
    // name; empty when the records file cannot be resolved.
    QString ownFilePath(const QString& suffix) const;
    // Where path really lies (links followed; a missing file by its folder's real path);
    // empty for a link that leads nowhere.
    static QString resolvedFilePath(const QString& path);
    QString today() const;

    DataFile ovfFile { OvfRecordLength };
    std::unique_ptr<IndexFile> index;
    tagAccessData displaySlot;
    tagAccessData editSlot;
    tagAccessData commonSlot;
    // Reads made inside the store (duplicate candidates, old keys) bind no caller's slot.
    tagAccessData scratchSlot;
    // Records an index of an earlier build may file under another key than today's, by
    // today's key folded; gathered at the first look-up after opening.
    QMultiHash<QString, int> earlierFiled;
    bool earlierFiledKnown = false;
    // Records by the hash of their DOI, gathered at the first look-up of a record with one
    // and kept as records are stored; each candidate is read and compared when it is used.
    QMultiHash<size_t, int> doiFiled;
    bool doiFiledKnown = false;
    // The order as at the last commit of a batch.
    bool inBatch = false;
    int batchLogical = 0;
    int batchPhysical = 0;
    QVector<short> batchLoc;
    QVector<short> batchXloc;
    // The order before the batch whose sync still runs: what its put-back returns to.
    bool settlingBatch = false;
    int settleFailures = 0;
    int settledLogical = 0;
    int settledPhysical = 0;
    QVector<short> settledLoc;
    QVector<short> settledXloc;
    int commitBatchAs(bool later);
    void backToLastCommit();
    // Overflow records that stores of the batch no longer use: freed once the records
    // that named them are written, so that no later store of the batch reuses records that
    // a record on disk still names.
    std::vector<std::pair<QVector<int>, int>> batchFrees;
    std::vector<int> batchNotes; // records the batch changes, for its journal
    void noteChanged(int p) override;
    std::unique_ptr<tagRefData> image;
    // The items putData reads its index keys from (decodeImage fills items 0 to 12 only).
    std::unique_ptr<tagDataItems> keyItems;
    // The set's writer lock (a descriptor of its own, so that reopening the files keeps it)
    // and the open-for-writing mark.
    int lockFd = -1;
    int keptLockFd = -1; // kept by closeDataBaseKeepingLock for the next opening
    QString markPath;
    bool marked = false;
    bool keepMark = false; // an index update failed: the next opening rebuilds it
    bool lastIndexFull = false;
    bool lockless = false; // the file system keeps no locks: the mark guards the set
    // Without locks, the mark kept by closeDataBaseKeepingLock for the next opening, and
    // whether that opening still rebuilds the index.
    QString keptMarkPath;
    bool keptMarkRebuild = false;
    int notes = 0;
    // The set's state flags as the records file holds them, whether the identity is on the
    // disk and whether this session wrote its state.
    quint32 setState = 0;
    bool identityOnDisk = false;
    bool stateWritten = false; // the disk may say that this session writes the set
    bool sessionReady = false; // ... and does: the changes may begin
    QString stateFailure;
    bool acceptMissing = false;
    bool takeOverWriter = false;
    SetWriter otherWriter; // the writer that kept the last opening read-only
    SetWriter acceptedWriter; // the ended or taken-over writer this opening went past
    // When this opening took the set over from a writer that may still be writing (0: it
    // did not): what that writer's journal says it may still write is noted beside the set.
    qint64 takenOverAt = 0;
    // The note of that, opened before the take-over; whether this opening made it.
    std::unique_ptr<QFile> takeOverNote;
    QString takeOverNotePath;
    bool takeOverNoteMade = false;
    qint64 takeOverNoteReserved = 0; // its size once its first line was synced
    void finishTakeOverNote();
    bool resumeTakeOverNote(QString* why);
    SetWriter ownWriter; // this session's, once the set names it
    QString writerLost; // why this session writes no more: another writer has the set
    // The identity, state and writer blocks as the last look before or after a write found
    // them naming this session.
    QByteArray claimSeen;
    // When this session's block was last renewed (SetWriter::now), and what asks while idle.
    qint64 renewedAt = 0;
    QTimer renewTimer;
    QString journalNotFound;
    QString journalElsewhere;
    bool syncEachStore = false;
    QList<int> takenBack;
    QString takeBackError;
    BesideFile beside;
    QList<int> takenBackRemoved;
    int takenBackUnnamed = 0;
    QString writeFailure;
    QString closeError;
    // The last store was refused because the overflow file had no place left (the records
    // it took are given back, so the file itself no longer looks full).
    bool overflowWasFull = false;
    QString markError;
    QString holdingMark;
    QList<FileLocks::Holder> holders;
    BesideFile untrustedMark;
    QString refusingFile;
    QString markBeside;
    QString lostMark;
    QString rebuildError;
    QString rebuildLeft;
    QStringList groupNames;
    QString typeLetters;
};

// A run of writes over many records as one batch of the store, unless one is open already
// (an import's): one journal and one sync of the files for the run, not one per record.
class BatchScope
{
public:
    explicit BatchScope(DataBase* store)
        : db(store)
        , mine(store && store->databaseWritable() && !store->batching())
    {
        if (mine)
            db->beginBatch();
    }
    ~BatchScope() { end(); }
    BatchScope(const BatchScope&) = delete;
    BatchScope& operator=(const BatchScope&) = delete;
    // 0, or -1 when the batch could not be written: its writes are taken back; -2 when
    // they could not be taken back either (DataBase::commitBatch).
    int end()
    {
        if (!mine)
            return 0;
        mine = false;
        const int ended = db->endBatch();
        return ended == 0 || ended == -2 ? ended : -1;
    }

private:
    DataBase* db;
    bool mine;
};

#endif
