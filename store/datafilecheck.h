#ifndef DATAFILECHECK_H
#define DATAFILECHECK_H

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>
#include <functional>

class DataFile;
struct tagDataItems;
struct tagRefData;

// What the check knows of one record of the records file, by physical number.
struct tagRefInfo {
    qint16 link = 0; // free-chain word, 0 for a live record
    qint16 cut = 0; // -1: the overflow head is to be cleared
    qint16 chainLength = 0; // overflow records walked for it
    qint16 head = 0; // first overflow record, 0 for none or an impossible head
};

// What the check knows of one record of the overflow file.
struct tagOvfInfo {
    qint16 link = 0; // free-chain word, 0 for a record in use
    qint16 uses = 0; // chains that reached it
    qint16 cut = 0; // -1: its next link is to be set to -1
    qint16 previous = 0; // the record before it in the chain that reached it
    qint16 next = 0; // its next link, -1 at the end of a chain
};

// The check and repair of an open data-file set: the free chains and counts of its three
// files, then the overflow chain of every record. Broken, looping, shared and over-long
// chains are cut; overflow records that no chain uses are freed by a check that finds
// every chain sound. A record whose image then disagrees with itself (the reader refuses
// it, its items are not where its offsets put them, or its chain is shorter or longer than
// its text needs) is written again from what can still be read of it, or has the spare
// records of its chain cut off and freed. Files that cannot be written are only examined:
// the results are those a writable check would give, and nothing is written. So are the
// chains of files whose record counts could not be put right, which a walk would misjudge.
// Every step goes into "overflow.log" in the folder the caller names, and so does every
// write that fails.
//
// When chains meet and only one of the records reads whole with the shared overflow
// records (its items where its offsets put them, its text just filling them), they stay
// with it, deleted or not, and the other chain is cut. Where several read whole, the disk
// may still tell: the record whose text the letters of the first shared overflow record go
// on while they break off every other's keeps them, and so does a live record against
// deleted ones (only Restore reads a deleted record) unless its own text breaks off there.
// The same tells which of two overflow records holding the same bytes is the copy written
// over another's. A record cut so is linked again to its own rest where that is all the
// file holds unreached: in use, named by no pointer, ending as the store ends a chain,
// going on in its letters and making it read whole. When nothing tells them apart, every
// chain is cut before them and the records are named: no record is given text that may be
// another's. A record that could be read before the
// check is never left unreadable: its repaired form is written before its old chain is let
// go, or it stays as it was. Values the store never writes (non-zero reserved units, a
// chain's last link other than -1, bytes behind an image's end) are set to what it writes.
//
// An overflow record marked free that the free chain does not hold, through which exactly
// one record's chain runs and reads whole (its pieces in order, the text just filling them),
// is a flipped bit, not a freed record: it is marked in use again before the free chain is
// rebuilt, so the record keeps its text. A torn sector reads as such a mark too: an overflow
// record is kept so only where its chain ends as the store ends one and the record's letters
// do not break off into it, and a pointer into one that is not kept is never linked past it
// (that would splice the record's text from two places): the record is cut there. Text an
// image holds that none of its items does (behind its end, or between two items) is lost
// with its repair, and the record is named cut, never as keeping its text.
//
// So is a pointer of a chain (a record's overflow head or an overflow record's next link)
// that one flipped bit sent elsewhere: the rest of the chain is still in use and no chain
// reaches it. Where exactly one value one bit from the broken one starts a run of such
// unreached overflow records through which the record reads whole, and no other record
// would take them so, the pointer is written again with it and the record keeps its text,
// when the store then reads it whole. An overflow record another chain uses is never taken,
// and a record that reads whole through a chain of its own, deleted or not, is never linked
// again: unreached records beside it (an earlier repair leaves them) are freed as unused. When
// they lead back into its chain where one of its pointers reaches it, that pointer may have
// skipped them, and the record is named. A record that reads whole through its chain, while a
// broken record reads whole through the same overflow records with one bit of a pointer
// changed and the first one through unreached records of its own one bit away, keeps its chain
// and is named where nothing else shows it damaged (untouched, below): the broken one only ran
// on past its own damage. Otherwise either may hold the other's text: neither keeps them, both
// are cut before them and named.
//
// All of this holds for one changed pointer. Where the chains show more damage than one
// flipped bit leaves (pointers of chains in use that meet or lead nowhere, a mended pointer
// beside other damage, more than one record that does not read whole through its chain), which
// pointer is wrong cannot be told by its bits, and text that reads whole may be another
// record's: a mended pointer is put back, no record keeps overflow records by its text, and a
// record's chain is cut, and the record named, from where its overflow records may be
// another's: where it reads whole through a run that nothing points to instead, where a record
// that does not read whole reads whole through its rest, or, for a record that does not read
// whole, where another pointer reaches its chain too. Unused overflow records a cut leaves
// behind are no longer linked into kept chains or nowhere, so that the next check frees them
// and finds every record as the first one left it.
//
// Damage cuts only what it reaches. A record at which nothing shows damage is untouched: its
// chain reads whole, ends as the store ends one (or its last link leads nowhere: only its end
// mark was damaged), its letters go on into each of its overflow
// records, and no pointer but its own reaches them, unless that of another record's walk that
// does not read whole (which shows that walk's damage, not this record's). An untouched record
// keeps its chain whole, whoever else reads whole through it by running on past its own damage
// (a last item takes any text up to a terminator); where other damage could have given it
// another's text, it is named. A record whose letters break off into its chain, or that
// another pointer reaches, keeps its text unless holding another's would take no
// more changed bits than its chain being its own: that needs a record with a broken pointer that
// reads whole through its rest, and a run of its own it could have been sent from that no pointer
// showing its change accounts for as cheaply. Bits tell this only while few pointers changed: with
// more than three records broken or runs that nothing points to, such a record is in doubt as
// before. Such a record is cut only where a run that nothing points to, through which it reads
// whole too, lies one bit from its pointer, and its letters do not tell the two apart; otherwise
// it keeps its text and is named. Letters tell where they go on from its text into its chain and
// break off into the run: the log then names both. So they do for a record whose chain another,
// broken, reads whole through with one bit changed: it keeps its chain. Records are
// named together, as continued in the same overflow records, only where their
// chains meet (or, as above, one bit from meeting, both reading whole). The overflow head of a
// record whose text its records-file part holds was 0 before it changed: it is cleared, and counts
// for no damage beside it. An overflow record in use holding the same bytes as another, both
// linking to one record (one was written over with the other), is taken for the copy in the chain
// of the record that does not read whole, while the other's record does: that chain is cut before
// it and nothing else is judged by it.
//
// Last, a kept chain is cut before overflow records that another record the damage shows at
// reads whole through, its first overflow records before them (twins aside): for a record
// that does not read whole through its chain, unless its letters go on into them and break
// off from the other's; for one that does, only where its letters break off into them and go
// on into a run no chain keeps, through which it reads whole too. The record is named as cut.
//
// A record whose chain runs into overflow records another reaches too, or into a copy of
// another's overflow record, is linked to a run of its own first, wherever it reads whole
// through one that nothing reaches (whether or not the owner of the shared ones is told):
// the others keep the shared ones. A rest that leads nowhere is damage in every story of
// whose it is. Twins (records that read the same items, a record imported twice) holding
// each other's rest hold nothing but their own text: an intact twin is never in doubt for
// the other. Where twins continue in the same overflow records and none has a run of its own
// left to be linked to, one keeps them and each other one is given a copy of them, written as
// the store writes overflow records: each then holds its whole text, and all are named.
//
// Two pointers one bit apart, each with that bit changed, exchange the rests of two chains and
// leave walks that hold together and read whole: nothing on the disk tells them from a sound
// pair. Where the damage shows a bit changed in pointers often enough for two such changes to
// meet, a record is named, keeping its text, when one such bit from a pointer of its kept chain
// lies an overflow record in use that no kept chain holds, or another record's rest through
// which each would read whole with other text (twins aside). So is a record whose image is put
// right (written again from its items, cleaned of stray values, or its spare overflow records
// cut) while chains were found damaged: what it read on into its chain may be another's.
//
// Every record moved onto the deleted records (marked deleted, but not on the free chain),
// listed again, or cut is named in the log and in the notes for the user; the caller
// reloads its list from the files.
//
// An index that has no room for another key is reported with the records that lack index
// entries; an index whose keys are filed for other records than this set's (a copy of
// another set's index) is reported as not this set's.
//
// The files are changed in place; the store that owns them must forget what it remembers
// of records (access slots, counts) once the check is over.
class DataFileCheck
{
    // Its messages are the store's.
    Q_DECLARE_TR_FUNCTIONS(DataBase)

public:
    // index is the index file when it is open and ready, else null.
    DataFileCheck(DataFile& records, DataFile& overflow, DataFile* index);

    // Records file sound, overflow file sound, overflow chains sound, index file sound (or
    // not in use); true means that nothing had to be repaired.
    QVector<bool> checkDataFiles(const QString& name, const QString& folder);
    // True when every chain and record was sound; false when a read failed, a chain had to
    // be cut or a record had to be rewritten.
    bool checkOverflow();
    // Marks a cut: at the overflow record previous, or at the record's head when it is 0.
    void fixOverflow(int record, int previous);
    // Appends a line feed to text and writes it while the log is open.
    void writeLog(QString& text);

    // Overflow records a chain may hold: what the record reader accepts.
    static int chainLimit();

    // How the image of a stored record agrees with itself.
    enum RecordState {
        RecordWhole, // it reads, and its offsets and chain are what its items need
        RecordNotRead, // a record of the files cannot be read
        RecordUnreadable, // an offset or terminator is impossible: the reader refuses it
        RecordChainShort, // its items run past what its overflow chain holds
        RecordOffsetsWrong, // it reads, but its items are not where its offsets put them
        RecordChainLong, // its overflow chain holds more records than its image needs
        RecordStrayValues // it reads whole, but a unit the store writes 0 (or -1) is not so
    };
    // The state of record r of records, continued in overflow, as the store reads it.
    static RecordState recordState(DataFile& records, DataFile& overflow, int r);

    // For the user, after a check of files that cannot be written: what it found and that
    // repairing needs write access. Empty when the files were writable or all was sound.
    QString readOnlyReport() const;

    // What the user should know after the check besides its results: records that shared
    // overflow records (both named), a full index. Empty when there is nothing.
    QString notes() const { return userNotes.join(QStringLiteral("\n\n")); }
    // The index had no page left to add a key to.
    bool indexFull() const { return fullIndex; }
    // Live records that lack index entries they should have, or -1 when not counted.
    int recordsLackingKeys() const { return lackingKeys; }
    // The index files its keys for other records than this set's: it is another set's.
    bool indexForeign() const { return foreignIndex; }
    // The index is to be made again: it does not find records under their keys (while it
    // has room for them), or it is another set's.
    bool indexToRemake() const { return remakeIndex; }
    // The take-over note a check that could write has named, to be removed once its repairs
    // (and the index's remaking) are on the disk; empty where there is none to remove.
    QString landedNoteNamed() const { return landedNoteDone; }
    // Live records of refs (continued in ovf) that lack an entry of the index at indexPath,
    // counted within a few seconds; -1 when the index cannot be read or the count would
    // take longer.
    static int recordsLackingKeys(DataFile& refs, DataFile& ovf, const QString& indexPath,
        const std::function<bool()>& goOn = {});
    // What is not found for records that lack index entries, for the user.
    static QString notFoundText();

    // Records the check moved onto the deleted records: the data file marked them deleted
    // but the free chain did not hold them (a deletion cut off before its header write).
    QVector<int> recordsDeleted() const { return movedToDeleted; }
    // Records that are live after the check though the free chain held them before it, or
    // that the records file's count left out.
    QVector<int> recordsListed() const { return takenOffDeleted; }
    // Records the check cut to the text that could still be read of them.
    QVector<int> recordsCut() const { return cutRecords; }
    // Overflow records the check kept in use: marked free, but not on the free chain, and
    // the one record whose chain runs through them reads whole with them.
    QVector<int> overflowKept() const { return keptOverflow; }
    // Records whose chain was linked again past a pointer with a flipped bit.
    QVector<int> recordsRelinked() const { return relinkedRecords; }
    // Records that read whole, but unused overflow records lead from a link of their chain
    // back into it: a pointer may have skipped them, and the record lost their text.
    QVector<int> recordsSkipping() const { return skippedRecords; }
    // Records that read whole through a chain only their own pointers reach, kept whole,
    // while other damage leaves open whether that text is another's: named, never cut.
    QVector<int> recordsKeptInDoubt() const { return keptInDoubt; }
    // Twins (records that read the same items) that continued in the same overflow records,
    // their own ones lost: one keeps them, each other one has a copy of them written for it.
    // All of them are named.
    QVector<int> recordsGivenCopies() const { return givenCopies; }
    // Records the last write of a writer reached after another took the set over, as it noted
    // beside the set: named, as they may be torn.
    QVector<int> recordsLanded() const { return landedRecords; }
    // Those of them that a write of a writer taken over while it may still have been writing
    // may have reached, as the taker noted from that writer's journal.
    QVector<int> recordsTakenOver() const { return takenOverRecords; }
    // Test seam: the most trial reads the search for chains in doubt makes (-1: the usual).
    static void setTrialLimit(int limit);

    // Told the work done of the whole now and then, between records: the caller shows it
    // and handles its window's events. False stops the check there: it writes nothing more,
    // and what it wrote is for the caller to put back (its repairs are one change).
    void setProgress(std::function<bool(int done, int total)> step) { progress = std::move(step); }
    // A look on files opened only to read before a repair that may follow: the log does not
    // say that they cannot be written.
    void setLookOnly(bool look) { lookOnly = look; }
    // The last check was stopped before its end: its results say nothing.
    bool wasStopped() const { return stopped; }

    // After a check: for each of the four results, whether damage was found that could
    // not be repaired (a write failed, or the files are read-only). The log says which.
    QVector<bool> notRepaired() const { return unrepaired; }
    bool allRepaired() const { return !unrepaired.contains(true); }

private:
    // One more record's work done: false once the check is to stop.
    bool goOn();
    void forgetFindings();
    void checkFiles(QVector<bool>* results, QStringList* failures);
    void repairFreeChains(QVector<bool>* results, QStringList* failures, int links[3]);
    void openLog(const QString& name, const QString& folder, QStringList& failures);
    int repairHeader(DataFile& file, bool overflow);
    bool readTables();
    // The search relinkFlippedPointers makes, over the chains as found.
    struct RelinkSearch;
    int relinkFlippedPointers();
    bool relink(int r, int position, const QVector<int>& chain, int value, bool oneBit = true);
    QVector<int> writeCopy(int r, const QVector<int>& before, const QVector<int>& shared);
    bool writePointer(int r, int v, int pointer);
    void takeBackRelinks();
    void nameSkippingRecords();
    // Names record r as one whose chain may have skipped some of its own overflow records.
    void nameSkipping(int r);
    // Names intact record r as in doubt, keeping its chain.
    void keepInDoubt(int r);
    void nameLandedWrites();
    QVector<int> recordsReached(const QVector<int> spans[2], QVector<bool>* isNamed);
    void logLandedWrites(const QVector<int> named[2], const bool index[2], bool takenOver);
    void findShownBits();
    // Names records whose chains' rests may have been exchanged by one bit in each of two
    // pointers.
    void nameExchangedRests();
    void nameChainsReaching(
        const QVector<bool>& reached, QVector<bool>* marked, QVector<int>* names);
    bool readsWholeThrough(int r, const QVector<int>& chain);
    // Whether nothing shows record r damaged: its walk, as the tables read now, holds
    // together and ends as the store ends a chain, it reads whole through it, its letters go
    // on into each of its overflow records, and no pointer but its own reaches one of them,
    // unless it is that of another record's walk that does not read whole.
    bool untouchedRecord(int r);
    // Forgets what untouchedRecord found, once pointers of the tables have changed.
    void forgetUntouched() { untouchedState.clear(); }
    void findCopies();
    QVector<int> copiesIn(const QVector<QVector<int>>& walked, QVector<int>* twinWalker) const;
    bool severalPointersChanged(int mended);
    QVector<int> walkFrom(int n, int* end) const;
    // The search findDoubtfulChains makes, over one check's walks.
    struct DoubtSearch;
    void findDoubtfulChains(const QVector<QVector<int>>& walked, const QVector<bool>& ended,
        const QVector<int>& copyAt, QVector<int>* doubtAt, QVector<int>* doubtWith);
    // The walks and claims resolveChains judges the chains by.
    struct ChainResolution;
    int resolveChains();
    bool recordReads(int r);
    bool chainCut(int r) const;
    // What cutForeignRests weighs.
    struct ForeignRests;
    int cutForeignRests(const QVector<QVector<int>>& walked, const QVector<bool>& damaged,
        const QVector<int>& claims, QStringList* lines);
    bool readAlong(int r, const QVector<int>& chain, tagRefData* image, int* valid);
    bool decodesWhole(int r, const QVector<int>& chain);
    bool sameText(int a, const QVector<int>& chainA, int b, const QVector<int>& chainB);
    // A record that reads whole on into an overflow record where chains meet: the record, the
    // overflow records before it in its walk, and that overflow record.
    struct Claim {
        int record;
        QVector<int> before;
        int piece;
    };
    int lettersGoOn(const Claim& claim);
    bool lettersTellOwn(int r, const QVector<int>& chain, int at, int other);
    int ownerByEvidence(const QVector<Claim>& claims);
    bool holdsTheCopy(
        int r, int twin, const QVector<QVector<int>>& walked, int at, bool wholeR, bool wholeTwin);
    void repairChains();
    bool cutSafely(int r, int at);
    bool rewriteRecord(int r, const tagRefData& image, int valid, const QVector<int>& oldChain);
    QVector<int> unpointedOverflow(int count);
    void noteAmbiguousCut(int r);
    QString recordName(int r);
    // textCut receives whether units of text lay behind its end (lost with them).
    bool cleanStrayValues(int r, const tagRefData& image, const QVector<int>& chain,
        const QVector<int>& own, bool* textCut = nullptr);
    int collectGarbage();
    void checkFullIndex();
    void checkIndexOwner();
    int repairImages();
    static bool holdsAllText(const tagRefData& image, int valid);
    static int textBehindEnd(const tagRefData& image, int valid, const tagDataItems& items);
    bool cutSpareOverflow(int r, const QVector<int>& chain, int needed, const QVector<int>& own);
    QString dumpStrings(const char* record) const;
    void logFailure(int result, const QString& text);
    static bool countIsSure(DataFile& file, int recordLength);
    void addWalkFinding(const QString& text);
    static QVector<bool> chainedRecords(DataFile& file);
    void noteChainChanges(const QVector<bool>& chainedBefore, int countBefore, QStringList* lines);
    int keepUsedOverflow(QStringList* lines);
    bool tornAt(int v) const { return v >= 1 && v < strayFree.size() && strayFree[v]; }
    bool lettersBreakOffInto(int r, const QVector<int>& chain, const QVector<bool>& marked);
    void noteCut(int r);
    QString recordList(const QVector<int>& records);
    void nameRecords();

    DataFile& refFile;
    DataFile& ovfFile;
    DataFile* idxFile;
    QVector<tagRefInfo> refInfo;
    QVector<tagOvfInfo> ovfInfo;
    // Records already decoded whole from the records file: no image repair needed.
    QVector<bool> imageSound;
    // Per record: its overflow head word as read, in range or not.
    QVector<qint16> rawHead;
    // Per record: its records-file part holds all its text, so that a head other than 0
    // is a changed word that no chain's text depends on.
    QVector<bool> textInRecord;
    // Per record: the overflow records its chain keeps, and whether it could be read
    // before anything was repaired.
    QVector<QVector<int>> keptChain;
    QVector<bool> readBefore;
    // Per record whose chain runs into overflow records another record reaches too, and
    // no rule tells whose they are: that other record, and that the chain is cut there.
    QVector<int> sharedWith;
    QVector<bool> ambiguous;
    // Per record whose whole chain another record, broken, reads whole through with one bit
    // changed, while it has unreached records of its own one bit away: the overflow record
    // it is cut before, and that other record (set for both).
    QVector<int> contestedAt;
    QVector<int> contestedWith;
    // Per record that would read whole once relinked, but whose letters break off at an
    // overflow record its walk keeps: that overflow record, which it is cut before.
    QVector<int> lettersOffAt;
    // Per overflow record in use: another one in use that holds the same bytes, its link to
    // the same record included (one was written over with the other: a misdirected write),
    // or 0.
    QVector<int> copyOf;
    QVector<QPair<int, int>> notedPairs;
    // Per record: 1 when nothing shows it damaged, 0 when something does, -1 not yet asked;
    // with each record's walk and the records that reach each overflow record more than
    // one walk reaches, as the tables read when first asked.
    QVector<qint8> untouchedState;
    QVector<qint8> untouchedWhole; // whether each walk reads whole, -1 not yet read
    QVector<QVector<int>> untouchedWalks;
    QVector<bool> untouchedEnded;
    QVector<int> untouchedPointers;
    QHash<int, QVector<int>> walkedByMany;
    // More pointers look changed than one flipped bit explains, and a record does not read
    // whole through its chain: no chain is linked again or kept by its text, and a record
    // keeps no overflow record that may be another's.
    bool strictOwnership = false;
    // The walk found chain pointers damaged or mended them, or a record's text ran past its
    // chain or could not be read along it.
    bool chainsDamaged = false;
    // The pointers the relinking wrote: record, overflow record (0 for the head) and the
    // value it held.
    struct Mended {
        int record;
        int overflow;
        int old;
    };
    QVector<Mended> mendedPointers;
    // Per bit: overflow records in use that no pointer reached as found, one bit from a
    // pointer that led nowhere or where another led too.
    QVector<QSet<int>> shownRuns;
    // For records written again: overflow records no pointer names, and those of the free
    // chain among them, in the order of the chain (the next one last); read once.
    QVector<bool> pointedOverflow;
    QVector<int> spareOverflow;
    bool spareKnown = false;
    QVector<bool> unrepaired = QVector<bool>(4, false);
    bool writable = true;
    // Chains and record images may be written: the files are writable and their counts
    // are known to be right.
    bool repairing = true;
    // Both files count every record they hold, so the walk sees all chains.
    bool countsSure = true;
    // What was found, in the user's words, for a check that could not repair it.
    QStringList findings;
    QStringList userNotes;
    QVector<int> movedToDeleted;
    QVector<int> takenOffDeleted;
    QVector<int> cutRecords;
    QVector<int> keptOverflow;
    // Per overflow record: marked free though the free chain did not hold it, and not kept
    // in use: a torn sector reads so. A pointer to one was not sent there by a changed bit.
    QVector<bool> strayFree;
    QVector<int> relinkedRecords;
    QVector<int> skippedRecords;
    QVector<int> keptInDoubt;
    QVector<int> givenCopies;
    // Per record kept in doubt: the run one bit from its pointer that its letters tell apart.
    QHash<int, int> toldApart;
    QVector<int> landedRecords;
    QVector<int> takenOverRecords;
    QString takenOverTimes; // when, as the note says, for messages
    QString landedNoteDone;
    // The search for chains in doubt reached its bound: the notes say so.
    bool doubtSearchStopped = false;
    bool fullIndex = false;
    bool foreignIndex = false;
    bool remakeIndex = false;
    int lackingKeys = -1;
    QFile logFile;
    std::function<bool(int, int)> progress;
    bool stopped = false;
    bool lookOnly = false;
    int workDone = 0;
    int workTotal = 0;
};

#endif
