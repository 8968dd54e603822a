#ifndef SETJOURNAL_H
#define SETJOURNAL_H

#include "besidefile.h"
#include "setfileopen.h"
#include "setidentity.h"

#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <sys/types.h>
#include <thread>
#include <utility>
#include <vector>

class DataFile;
class QFile;

// The rollback journal of a data-file set. Before a change overwrites any byte of the
// records, overflow or index file in place (or cuts a file shorter), the bytes it replaces
// go to the journal, behind a header holding the three files' sizes when the change began.
// A complete change empties the journal; a change that fails is put back from it; and a
// journal left behind by a killed program (or by a put-back that failed too) is played
// back by the next opening for writing, so every record reads as its old or its new
// version and the headers and free chains agree with them.
//
// Entries are checked by a sum: the journal's own writes may be cut off by a kill, and a
// cut entry is one whose overwrite was never begun.
class SetJournal
{
public:
    static constexpr int Files = 3; // records, overflow, index
    // keepAhead keeps two ranges this close as one, with the bytes between them.
    static constexpr qint64 KeepGap = 32 * 1024;

    SetJournal() = default;
    ~SetJournal();
    SetJournal(const SetJournal&) = delete;
    SetJournal& operator=(const SetJournal&) = delete;

    // How journals before set identities named their set: device and inode of its records
    // file. Read to play such a journal back; never written.
    struct Identity {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const Identity& o) const { return device == o.device && inode == o.inode; }
    };
    static Identity identityOf(const QString& refPath);

    // Where an opening looks for the journal of the records file refPath: beside it (a
    // hidden file in the records file's real folder, found by the set's name, so that it
    // goes wherever the set goes with it), then where earlier versions kept the journal of
    // a set no other user could write (the settings folder, filed by device and inode).
    static QStringList journalPaths(const QString& refPath);
    // Where a writer keeps it: beside the set, where every writer of the set looks.
    static QStringList writerPaths(const QString& refPath);
    // Why the journal cannot lie beside the set (the folder takes no new file); empty when
    // it can. Such a set is only read.
    static QString unsharedJournal(const QString& refPath);
    // The same told as what stands in the way: the folder that takes no new file, or a file
    // in the journal's place that this user may neither remove nor take over (one the set's
    // writers cannot vouch for); none when the journal can be made.
    static BesideFile journalPlace(const QString& refPath);

    // The set's identity as its records file holds it: each journal names it, with the
    // changes it has seen through, and each change that writes the records file's bytes
    // counts one more as one of its own overwrites. Without one (a set written elsewhere)
    // the journal names none and counts nothing.
    void setIdentity(const SetIdentity& identity) { setId = identity; }
    SetIdentity identity() const { return setId; }
    // Called before a change's first write: what must be on the disk before a journal
    // names the set (its identity, the writer's session). A change it fails (false, with
    // the reason) writes nothing.
    void setPrepare(std::function<bool(QString*)> hook) { prepare = std::move(hook); }
    // Called before a change is counted and synced, and again once it is on the disk and its
    // journal emptied: whether the change is still the writer's own (no one took the set over
    // meanwhile, who may have put it back). A change it denies (false, with the reason) ends
    // as one that failed: put back where it is not on the disk yet, and never called done.
    void setConfirm(std::function<bool(QString*)> hook) { confirm = std::move(hook); }
    // Called before each write of a change to the set's files (its count too), as late as
    // can be, and once the write is done: whether the set still names this writer (1). One
    // it denies (0, with the reason) ends the writer's part: another took the set over,
    // played this journal back and may have written since, so nothing more goes to the set's
    // files from here, not even a put-back, and the change fails with the reason. -1 (the
    // set could not be read) fails the change as a failed write does.
    void setClaimCheck(std::function<int(QString*)> hook) { claimCheck = std::move(hook); }
    // The set was taken over from this writer during a change: nothing more is written.
    bool lostToAnother() const { return lost; }
    // Test seam: told before each claim check (a test stops the writer there).
    static void setClaimWatch(void (*watch)());
    // Makes the journal file now, its name on the disk: from the first write of a session a
    // journal lies beside the set until the session ends.
    bool makeFile();
    // Where the file system keeps no locks, the journal's name is a writer's claim on the set:
    // a journal found there that was not there when the set was opened (open) is another
    // writer's, made since, and this writer makes none (nor removes it).
    void setClaimOnly(bool on) { claimOnly = on; }
    // The last makeFile failed because another writer's journal stood at the name.
    bool claimedElsewhere() const { return claimLost; }

    // Starts journaling the files of one set: the journal goes to the first of paths that
    // can be written when the first change needs it.
    void open(const QStringList& paths);
    void attach(int id, DataFile* file);
    // Removes the empty journal (unless keepFile); a journal holding a change that could
    // not be put back stays for the next opening.
    void close(bool keepFile = false);
    bool isOpen() const { return !candidates.isEmpty(); }

    // A change: begin and commit nest, the outermost commit ends the change. commit: 0;
    // -1 when a write of the change failed or the sync that ends it failed: the change is
    // then put back whole (reason says why it failed; when even the put-back failed the
    // journal stays and the set takes no more writes until it is opened again).
    void begin();
    int commit(bool sync = false, QString* reason = nullptr);
    // Ends the outermost change as commit does, except that the files' sync and the
    // journal's emptying run on a thread of their own: the caller goes on reading and
    // building its next change in memory while the disk works. The change is done only once
    // settle() says so; a write before that waits for it, and fails while a put-back it
    // ended in is not yet told. 0 when the sync began; a change that cannot wait (nothing
    // written, a write failed) is ended at once and gives commit's answer.
    int commitLater(QString* reason = nullptr);
    // Waits for the change committed later: 0 when it is on the disk; -1 when its sync
    // failed and it was put back whole; -2 when even that failed (stuck()). reason says why.
    // Told once: 0 after that.
    int settle(QString* reason = nullptr);
    // Whether a change committed later is not yet settled (or its end not yet told).
    bool settling() const { return laterRunning || laterUntold; }
    // Puts the change back now (the outermost one); 0, or -1 when that failed.
    int rollBack();
    bool inChange() const { return depth > 0; }
    // Whether the last change that ended was put back.
    bool lastRolledBack() const { return rolledBack; }
    // Whether the files are as a failed put-back left them: nothing more is written.
    bool stuck() const { return blocked; }
    QString failure() const { return lastFailure; }

    // The write layer's calls: before bytes [offset, offset + length) of file id are
    // written, and before the file is cut to size; false when the journal cannot take
    // the old bytes (the write must not happen). afterWrite tells whether it succeeded (and
    // which file failed, for the reason).
    bool beforeWrite(int id, qint64 offset, qint64 length);
    bool beforeCut(int id, qint64 size);
    // Beside the records file at refPath: the writes a writer made after another took the
    // set over (one line each: file 0 records, 1 overflow, 2 index; offset; length), for the
    // data-file check to name the records they reached.
    // It lies beside the records file as the file really lies (links resolved), so that
    // the set reached by another name (a linked folder) finds the same note.
    static QString landedWritesPath(const QString& refPath)
    {
        const QString real = QFileInfo(refPath).canonicalFilePath();
        return landedWritesName(real.isEmpty() ? refPath : real);
    }
    // The note's name beside a records file of that name, as it lies.
    static QString landedWritesName(const QString& refName)
    {
        return refName + QStringLiteral(".landed");
    }
    void afterWrite(bool ok, int id = -1);
    // A write of the set past the journal (its identity or state): the next write of the
    // change looks at the set again.
    void forgetLook() { lookFresh = false; }
    // What a writer taken over inside a change may still write: a write whose look at the
    // set came before the taker's claim. Each write's range was in the writer's journal before
    // that look (its old bytes, or past the file's size the change began with), so the
    // journal the taker reads after its claim holds every range such a write can reach: file
    // id's bytes [offset, offset + length), or from offset to the file's end (length -1).
    struct Reach {
        int id;
        qint64 offset;
        qint64 length;
    };
    // Appends those ranges to the note beside the records file (landedWritesPath), open for
    // appending, synced, as "taken <time> <id> <offset> <length>" lines ("end" for a range to
    // the file's end), the time the take-over's, for the data-file check to name the records
    // they reach. The taker opens the note before it takes the set over: a take-over whose
    // note cannot be made is not begun.
    // notePath: the note's name (a file opened by its descriptor knows none).
    static bool noteTakenOver(QFile* note, const QString& notePath, const std::vector<Reach>& reach,
        qint64 when, QString* error);
    // Keeps now the old bytes of the ranges [first, second) of file id that the change is
    // about to overwrite: ranges close together go to the journal as one, in few system
    // calls, so that the writes that follow find their old bytes kept. False when the
    // journal cannot take them.
    bool keepAhead(int id, std::vector<std::pair<qint64, qint64>> ranges);
    // Names the record (records-file number) the change in progress is about, so that a
    // put-back can tell which records came back. Each note the journal holds follows a
    // tally of the records the change had named by then, so that an opening can tell a
    // journal that names them all from one cut off or damaged among its notes. The records
    // named before the change's first write go with its header, which counts them too: a
    // journal cut before its first note still tells how many it lacks.
    void noteRecord(int p);
    // A file the next opening makes again from the others whenever a change of it may have
    // been cut off (the index, while the set's open-for-writing mark is on the disk): the
    // old bytes a change overwrites are kept in memory for a put-back in this session, not
    // written to the journal, and its writes never wait for the journal's sync.
    void setDerived(int id, bool derived);
    // A derived file keeps at most a few megabytes of old bytes in memory; a change that
    // overwrites more keeps none past them, and a put-back of it leaves the file at its old
    // size but not with its old bytes: the owner makes it again from the others.
    // takeRemake says so once per put-back; remakePending without telling.
    bool takeRemake(int id);
    bool remakePending(int id) const;
    // Test seam: the most old bytes of derived files kept in memory (-1: the usual limit).
    static void setHeldLimit(qint64 bytes);

    // Plays back the journal at path over the three files (paths in journal order):
    // 1 when a change was put back, 0 when there was none (an empty or unfinished journal
    // is removed), -1 when the files could not be written, or the played journal can
    // neither be removed nor emptied (error says why; the journal stays), Refused when the
    // journal is not the set's own or was written by a user who may not write the records
    // file (it is left unplayed, error names it). records gets the records (records-file
    // numbers) that were live before the change and whose bytes, in the records file or
    // their overflow chain, it had changed: they are back as they were. removed gets the
    // records the change had added (past the records file's old end, or taken off the free
    // chain), which the put-back removes. Every record the change named (noteRecord) is in
    // one of them too, reached or not: live before it in records, else (deleted before it,
    // or past the records file's old end) in removed. unnamed gets how many records the
    // change was about that the journal no longer names (its notes cut off or damaged):
    // 0 when it names them all, -1 when it cannot tell how many.
    // Each file is opened as the set's files are (openSetFile): a regular file only, and
    // where expected names a file's identity (what the set's opening found), that very file;
    // a file not so is not written, and nothing is played (-1, error names it).
    enum { Refused = -2 };
    static int playBack(const QString& path, const QStringList& files, QList<int>* records,
        QString* error, QList<int>* removed = nullptr, int* unnamed = nullptr,
        const QVector<FileIdentity>& expected = {});
    // The ranges the change of the journal at path could still write (see Reach), the whole
    // index among them, when playBack would play it over the set of files; none otherwise.
    static std::vector<Reach> reachOf(const QString& path, const QStringList& files);
    // The journal's bytes with its header naming the set (and the change count, and its
    // identity block as the change found it) and its sums made again, for tests and
    // fuzzing, which make journals of sets they write: the entries whose sums held under the
    // old header hold under the new one; the first that did not, and all after it, stay as
    // they were.
    static QByteArray reframed(const QByteArray& journal, const SetIdentity& id);
    // The same for a journal of an earlier version, which names device and inode.
    static QByteArray reframed(const QByteArray& journal, const Identity& id);
    // The journal as a version that counted no notes in its header wrote it: its number,
    // with the same stamp, tells no count, and its sums are made again (entries as reframed
    // keeps them). For tests and fuzzing.
    static QByteArray uncounted(const QByteArray& journal);
    // What a journal's header names: its set, and whether it is an earlier version's.
    static SetIdentity namedSet(const QByteArray& journal);
    // A journal in folder (a hidden file of a journal's name, or one kept aside) that holds a
    // change of the set with setId: where a set renamed or moved without its journal left
    // it. Empty when there is none.
    static QString journalNaming(const QString& folder, const QByteArray& setId);
    // Whether a journal at one of paths holds a change to put back.
    static bool pending(const QStringList& paths);

    // Test seam: the owner the checks see for the file at path, given its real owner.
    using OwnerOf = uid_t (*)(const QString& path, uid_t owner);
    static void setOwnerOverride(OwnerOf ownerOf);
    // Test seam: told the descriptor of a journal being made after its creation and after
    // each change of its owner or mode.
    using PermissionWatch = void (*)(int fd);
    static void setPermissionWatch(PermissionWatch watch);
    // Test seam: where a change's random number comes from (null: the global generator),
    // so that test processes doing the same changes write the same bytes.
    using NonceSource = quint64 (*)();
    static void setNonceSource(NonceSource source);

private:
    bool openJournalFile();
    bool confirmed(QString* reason);
    bool claimHolds();
    bool keepJournalName();
    bool fileKeepsItsName(int id);
    // The path in folder of the file st describes, found by its device and inode; empty
    // when none there has it.
    static QString nameInFolder(const QString& folder, const struct stat& file);
    bool countChange();
    bool enter(int id);
    bool startChange();
    bool appendEntry(int id, qint64 offset, qint64 length);
    bool keepInMemory(int id, qint64 offset, qint64 length);
    void writeLaterNotes();
    // Note entries: the tally of the records named so far, then records.
    std::vector<char> noteBytes(const std::vector<int>& records) const;
    bool journalRange(int id, qint64 from, qint64 to);
    int putBack(QString* reason);
    int endChange();
    bool syncFiles(QString* reason);
    // "<file>: <reason>" for file id (the reason alone when it has no name).
    QString fileFailure(int id, int error) const;
    bool syncJournal();
    void forgetChange();
    void finishLater(const std::vector<int>& handles, int journal);
    void settleInside();

    QStringList candidates;
    struct stat seenAtOpening = {}; // what lay at the first candidate when it was opened
    bool claimOnly = false;
    bool claimLost = false;
    QString journalPath;
    SetIdentity setId;
    std::function<bool(QString*)> prepare;
    std::function<bool(QString*)> confirm;
    std::function<int(QString*)> claimCheck;
    bool lost = false;
    // The look after the last write found the set naming this writer while the journal on
    // the disk was as it is now: the next write of this change goes on that look, as
    // nothing of the set or its journal was written between them.
    bool lookFresh = false;
    qint64 lookJournalEnd = 0;
    qint64 lookSyncedEnd = 0;
    bool lookStillHolds() const
    {
        return lookFresh && started && lookJournalEnd == journalEnd && lookSyncedEnd == syncedEnd;
    }
    // The bytes the write under way goes to: file, offset, length.
    int writeFile = -1;
    qint64 writeAt = 0;
    qint64 writeLength = 0;
    // Where the entry keeping the identity block's old bytes ends: the count is written only
    // once the disk has it.
    qint64 identityEntryEnd = 0;
    bool counted = false; // this change wrote the next count
    quint64 laterChanges = 0; // the count a change committed later brings, once settled
    quint32 laterStamp = 0; // and its stamp
    quint64 nonce = 0; // the random number of this change's header
    int fd = -1;
    DataFile* files[Files] = {};
    int depth = 0;
    bool implicitChange = false;
    bool started = false; // the header of this change is in the journal
    bool failed = false;
    bool rolledBack = false;
    bool blocked = false;
    QString lastFailure;
    qint64 baseSize[Files] = {};
    qint64 journalEnd = 0;
    qint64 syncedEnd = 0; // the journal's bytes the disk has
    // The end of what the next sync must take: the header, notes and the old bytes of files
    // that are not derived. A derived file's old bytes after it wait for any later sync.
    qint64 neededEnd = 0;
    bool nameSynced = false; // the journal's folder was synced since the file was made
    std::vector<int> notes; // records named before the change wrote its header
    std::vector<int> laterNotes; // named since: written with the next sync of the journal
    std::vector<bool> named; // by records-file number: named in this change
    int namedCount = 0; // records named in this change, each once
    bool derived[Files] = {};
    bool dropped[Files] = {}; // old bytes of the derived file this change did not keep
    bool remakeDue[Files] = {}; // a put-back left the derived file for its owner to remake
    // Old bytes of derived files, for a put-back in this session: ranges of one buffer,
    // which is kept from change to change, made at its full size at the first use.
    struct HeldRange {
        int id;
        qint64 offset;
        qint64 length;
        size_t at;
    };
    std::vector<HeldRange> heldOld;
    std::unique_ptr<char[]> heldBytes;
    size_t heldUsed = 0;
    quint32 changeSum = 0;
    std::vector<char> entryBuffer; // kept from entry to entry: it only grows
    bool knownEmpty
        = false; // the descriptor's file holds no change: emptied or zeroed by this object
    bool written[Files] = {};
    // Each file's own identity, taken from its descriptor, and its name, for the name check.
    struct OwnFile {
        int fd = -1;
        dev_t dev = 0;
        ino_t ino = 0;
    };
    OwnFile ownFile[Files];
    QByteArray ownName[Files];
    // Ranges of each file whose old bytes are in the journal: start -> end.
    std::map<qint64, qint64> kept[Files];

    // The change committed later: its sync's thread, what the thread found, and what a
    // put-back of it needs (its old bytes in memory stay in heldBytes, which no change
    // writes to before this one is settled).
    std::thread laterWorker;
    bool laterRunning = false;
    bool laterUntold = false;
    int laterOutcome = 0;
    QString laterReason;
    bool laterSynced = false;
    bool laterEmptied = false;
    bool laterCut = false;
    QString laterWhy;
    qint64 laterBase[Files] = {};
    bool laterWritten[Files] = {};
    bool laterDropped[Files] = {};
    std::vector<HeldRange> laterHeld;
    QStringList laterNames; // the files the later sync takes, then the journal
    size_t laterHeldUsed = 0;
};

// One change of a set's files, ended by commit or rollBack, else committed when it goes
// out of scope.
class JournalChange
{
public:
    explicit JournalChange(SetJournal& journal)
        : journal(journal)
    {
        journal.begin();
    }
    ~JournalChange()
    {
        if (!ended)
            journal.commit();
    }
    JournalChange(const JournalChange&) = delete;
    JournalChange& operator=(const JournalChange&) = delete;
    int commit(bool sync = false, QString* reason = nullptr)
    {
        ended = true;
        return journal.commit(sync, reason);
    }
    int commitLater(QString* reason = nullptr)
    {
        ended = true;
        return journal.commitLater(reason);
    }
    int rollBack()
    {
        ended = true;
        return journal.rollBack();
    }

private:
    SetJournal& journal;
    bool ended = false;
};

#endif
