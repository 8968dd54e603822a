#ifndef DATAFILE_H
#define DATAFILE_H

#include "refheader.h"
#include "setfileopen.h"

#include <QFile>
#include <sys/uio.h>
#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

// One file of fixed-length records behind the common header: the records, overflow or
// index file of a data-file set. Record n starts at byte n × record length; record 0 holds
// the header. Every change of the header is written to disk at once.
// Results: 0 (or a record number) on success, -1 on failure, unless noted.
class PieceArena;
class SetJournal;

class DataFile
{
public:
    // fixedRecordLength is the record length of the file's kind (4096, 2048, 902); 0 for
    // a file whose header alone tells it.
    explicit DataFile(int fixedRecordLength = 0);
    virtual ~DataFile();
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    // A function every write to any data file calls first (a test seam: a test ends the
    // process there to see what a kill leaves); null for none.
    static void setBeforeWrite(void (*hook)());
    // A function every write to a set's files asks first (a test seam: true makes the write
    // fail with error, EIO as a failing device would, ENOSPC as a full disk); null for none.
    static void setWriteFailure(bool (*hook)(), int error = EIO);
    // The two seams above, for writes made beside the files (the journal's): false when
    // the write is to fail.
    static bool writeAllowed();
    // Up to length bytes at offset of the descriptor fd, in as many reads as it takes: the
    // bytes read, fewer where the file ends first, -1 on an error.
    static qint64 readFrom(int fd, char* buffer, qint64 length, qint64 offset);
    // A function this file calls once, before its next write reaches the disk; null for none.
    void setFirstWrite(std::function<void()> hook) { firstWrite = std::move(hook); }

    // The journal that keeps what this file's writes replace (id: its place in the set);
    // null for none.
    void setJournal(SetJournal* journal, int id);
    // The journal put bytes of this file back behind its back: what is known of the file's
    // contents is read again.
    virtual void journalPutBack();
    // Bytes of the file were written past this object: nothing read ahead of them serves a
    // read again.
    void forgetReadBytes() { dropReadAhead(); }
    // Writes bytes that no journal keeps (the set's identity and state in record 0, which
    // a put-back must leave or which the journal keeps itself): to the file at once, and
    // into a held copy of their record, so that the held record written later keeps them.
    bool writeUnjournaled(const QByteArray& bytes, qint64 offset);
    // After a change was put back whole: forgets what is held and kept and reads the header
    // and size again (holding goes on from there). 0, or -1 when the file cannot be read.
    int reloadAfterPutBack();

    void setFileName(const QString& name);
    QString fileName() const;
    // Every later opening of this file (until another name is set) must find the very file
    // identity names (what the set's opening found); an invalid one takes any regular file.
    void requireIdentity(const FileIdentity& identity) { required = identity; }
    // The file the last opening found, kept after it is closed; not valid before one.
    FileIdentity openedIdentity() const { return opened; }
    // Why the last opening failed, with the path; empty when it did not.
    QString openFailure() const { return openError; }
    QFile& file() { return dataFile; }
    bool exists() const;
    bool isOpen() const;
    bool isWritable() const;
    QIODevice::OpenMode openMode() const;

    // The in-memory copy of the header; callers that change it call writeHeader().
    RefHeader& header() { return fileHeader; }
    const RefHeader& header() const { return fileHeader; }
    int writeHeader();
    // Writes h as the header and, only when that succeeds, makes it the in-memory copy.
    int writeHeader(const RefHeader& h);
    int readHeader();
    int recordCount() const { return fileHeader.recordCount; }
    // True when the file opened shorter than its header says: a record cut off at its end
    // (read with zeros for the lost bytes) or records counted that it does not hold (not
    // counted). Only the data-file check's repair writes the mended count and length.
    bool openedShort() const { return cutShort; }

    // No record can be added: every place up to the file's limit is taken and none is free.
    bool isFull() const
    {
        const int limit = fileHeader.maxRecords > 0 && fileHeader.maxRecords < RefMaxRecords
            ? fileHeader.maxRecords
            : RefMaxRecords;
        return (fileHeader.freeHead == 0 || fileHeader.freeHead == -1)
            && fileHeader.recordCount >= limit;
    }
    int recordLength() const { return fileHeader.recordLength; }
    // Where record n starts: the length of the file's kind when it has one, so that a
    // damaged length in the header cannot move a write into another record.
    int addressLength() const { return kindLength > 0 ? kindLength : fileHeader.recordLength; }

    // 1 when the file exists already (untouched), 0 when created, -1 on failure.
    int createFile(RefHeader& header, int recordLength);
    // The mode obtained (mode, or 1 = read-only when writing is refused), or -1.
    int openFile(QIODevice::OpenMode mode);
    int openFileToRead();
    virtual int closeFile();
    int flushFile();
    // The file's length in bytes, kept from the writes made through this object; -1 when
    // the file is not open.
    qint64 fileSize();
    // The bytes the file itself holds now: while writes are held, without the held ones.
    qint64 diskSize() { return holding ? diskEnd : fileSize(); }

    // Record n of length bytes; n must lie within 0 (the header record) to the record count.
    int getRec(char* buffer, int length, int n);
    int putRec(const char* buffer, int length, int n);
    // Record n as getRec reads it, without copying it where the read-ahead holds it: valid
    // until the next access to the file. Null on failure.
    const char* peekRec(int length, int n);
    // Records n to n + count - 1 (all counted ones) from buffer, in one write.
    int putRecs(const char* buffer, int length, int n, int count);
    // Records n to n + count - 1 of the file's own length as getRec reads them, those no
    // write holds in one read; what lies past the file's end reads as zeros. 0, or -1.
    int getRecs(char* buffer, int n, int count);

    // Word 0 (free-chain link) of record n; getLink(0) is the stored sort-chain head.
    int getLink(int n);
    int putLink(int n, short value);
    // Words 0, 1, 2 of record n into words[0..2]; record 0 reads the header's first words.
    int getSortLink(int n, short* words);
    // words[0], words[1] into words 1 and 2 of record n.
    int putSortLink(int n, short* words);

    int newRec(bool reuse);
    // Gives back record n, taken by the last newRec, when nothing could be written to it:
    // the header and the file size become what they were before. 0, or -1.
    int undoNewRec(int n);
    // Writes h as the header and cuts the file back to size bytes: takes back records
    // appended since h was the header, when nothing else has changed. 0, or -1.
    int restoreHeader(const RefHeader& h, qint64 size);
    int addRec(const char* buffer, int length, bool reuse);
    int deleteRec(int n);
    int undeleteRec(int n);
    int undeleteRec();
    // Holding: until the held writes are written, writes change only memory, which reads
    // see; the writes then reach the file in few system calls. The file's owner writes them
    // in three phases so that a failure leaves the file as it was at the last write: what
    // grows the file (a failure cuts it back), then the changes within it, then the header.
    void holdWrites();
    bool holdingWrites() const { return holding; }
    // What holding keeps in memory for this file, which a long run writes out when too much.
    virtual qint64 heldBytes() const { return qint64(heldCount) * slotLength; }
    // Phase 1, 2, 3: 0, or -1 when a write failed. The third ends what was held.
    int writeHeldGrowth();
    virtual int writeHeldChanges();
    int writeHeldHeader();
    // All three phases.
    int writeHeld();
    // The byte ranges within the file as it was when holding began or last wrote that the
    // held writes will overwrite: what a journal keeps before the second phase.
    virtual std::vector<std::pair<qint64, qint64>> heldOverwrites() const;
    // Forgets what is held and puts the file and the in-memory header back as they were at
    // the last write of what was held: 0, or -1 when the file could not be cut back.
    int dropHeld();
    // Writes what is held (on failure, drops it) and stops holding: 0 or -1.
    int releaseWrites();
    // For the first phase of a commit, before writeHeldGrowth: while on, a write of whole
    // slots that lengthens the file from its end goes to the file at once rather than
    // being copied and held. It is growth, so dropHeld cuts it off again.
    void writeGrowthAtOnce(bool on) { growthAtOnce = on; }

    // Keeping: from keepWrites on, what each write replaces of the file as it was then is
    // kept (the records' old bytes, the header and the file's size), so that a change of
    // several records that fails part-way can be taken back whole. takeBackKept writes every
    // kept record back, cuts off what grew and ends keeping: 0, or -1 when a write failed.
    // forgetKept ends keeping and leaves what was written.
    void keepWrites();
    int takeBackKept();
    void forgetKept();
    bool keepingWrites() const { return keeping; }

    // 1 when header and free chain were sound, 0 when repaired, -1 when a read or write
    // failed (the in-memory header then stays as it was). A recordLength of 0 means the
    // length of the file's kind, or the header's own for a file of no fixed kind.
    int fixLink(int recordLength);

protected:
    // The file's size when holding began or last wrote, and whether growth goes at once.
    qint64 heldFileSize() const { return heldFrom; }
    bool growthGoesAtOnce() const { return growthAtOnce; }
    // Records n to n + count - 1 (counted ones) straight to the file even while writes are
    // held: for changes that supersede what is held, written after it. 0, or -1.
    int writeThrough(const char* buffer, int n, int count);
    // Reads/writes a 16-bit word at a byte offset within record n (range checked).
    bool readWord(int n, int offset, qint16* value);
    bool writeWord(int n, int offset, qint16 value);
    bool validRecord(int n) const { return n >= 1 && n <= fileHeader.recordCount; }
    qint64 recordOffset(int n) const;
    // Record 0 (the header record) or a counted record at least a header long.
    bool addressable(int n, int length) const
    {
        return n == 0 || (validRecord(n) && length >= RefHeaderLength);
    }

private:
    bool openDevice(QIODevice::OpenMode openMode);
    bool createDevice();
    bool writeJournaled(const char* buffer, qint64 length, qint64 offset);
    bool writePartsJournaled(const std::vector<iovec>& parts, qint64 total, qint64 offset);
    bool resizeJournaled(qint64 size);
    bool writeBytes(const char* buffer, qint64 length, qint64 offset);
    bool readBytes(char* buffer, qint64 length, qint64 offset);
    bool readCounted(char* buffer, qint64 length, qint64 offset);
    bool readRecentSlot(char* buffer, qint64 slot);
    void aboutToWrite()
    {
        if (firstWrite) {
            const std::function<void()> hook = std::move(firstWrite);
            firstWrite = nullptr;
            hook();
        }
    }
    // Forgets what was read ahead, the record peeked and the slots read last: the file
    // changes.
    void dropReadAhead();
    void noteShortFile();
    bool holdBytes(const char* buffer, qint64 length, qint64 offset);
    qint64 growthFrom(qint64 length, qint64 offset) const;
    char* heldSlot(qint64 slot, bool whole, size_t* found);
    // The index of slot's held copy, or -1 when it has none.
    qint64 heldIndex(qint64 slot) const
    {
        return slot >= 0 && size_t(slot) < heldIndexOf.size() ? qint64(heldIndexOf[size_t(slot)]) - 1
                                                              : -1;
    }
    void forgetHeld();
    bool writeSlots(bool growth);
    bool keepOld(qint64 offset, qint64 length);
    int cutTo(qint64 size);
    int repairLinks(int recordLength);

    QFile dataFile;
    SetJournal* journal = nullptr;
    int journalId = -1;
    // Kept here: a QFile opened on a descriptor forgets its name.
    QString path;
    FileIdentity required;
    FileIdentity opened;
    QString openError;
    RefHeader fileHeader;
    QIODevice::OpenMode mode = QIODevice::NotOpen;
    int kindLength = 0;
    // What the last newRec changed, so that undoNewRec can give its record back.
    int lastNew = 0;
    RefHeader headerBeforeNew;
    qint64 sizeBeforeNew = 0;
    // The header bytes last read from or written to the file, while known.
    char diskHeader[RefHeaderLength] = {};
    bool headerOnDisk = false;
    qint64 knownSize = -1;
    bool cutShort = false;
    std::function<void()> firstWrite;
    std::vector<char> peeked; // peekRec's record when it is not read ahead
    int peekedRecord = 0; // while writes are held, the record peeked holds; 0: none
    // While writes are held, the file's bytes of the whole slots read last (-1: none), in
    // turn; dropReadAhead forgets them.
    static constexpr int RecentSlots = 4;
    qint64 recentSlot[RecentSlots] = { -1, -1, -1, -1 };
    std::unique_ptr<char[]> recentBytes;
    size_t recentLength = 0;
    int recentNext = 0;
    // Held writes: whole slots of the record length, the bytes of slot k at
    // heldBytesAt(heldIndex(k)), valid to heldEnds of that index. Slots are record numbers,
    // so a table by slot finds them without hashing; heldSlotAt names the slot of each
    // index (-1: cut off since).
    static constexpr size_t ChunkSlots = 64;
    char* heldBytesAt(size_t index) const
    {
        return heldChunks[index / ChunkSlots] + (index % ChunkSlots) * size_t(slotLength);
    }
    bool holding = false;
    int slotLength = 0;
    std::vector<quint32> heldIndexOf; // index + 1 by slot; 0: not held
    std::vector<qint64> heldSlotAt;
    size_t heldCount = 0;
    std::vector<char*> heldChunks;
    std::unique_ptr<PieceArena> heldArena;
    std::vector<int> heldEnds;
    qint64 heldFrom = 0; // the file's size when holding began or last wrote
    qint64 diskEnd = 0; // heldFrom and the growth written at once since
    bool growthAtOnce = false;
    RefHeader heldHeader; // the header then
    // Kept writes: the file's header and size when keeping began, and the old bytes of each
    // record written since (record number, where its bytes start in keptData, how many).
    bool keeping = false;
    RefHeader keptHeader;
    qint64 keptSize = 0;
    struct KeptRecord {
        qint64 slot;
        size_t at;
        qint64 length;
    };
    std::vector<KeptRecord> keptRecords;
    std::vector<char> keptData;
};

#endif
