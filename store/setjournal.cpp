#include "setjournal.h"

#include "besidefile.h"
#include "database.h"
#include "datafile.h"
#include "disktrace.h"
#include "rawbytes.h"
#include "refheader.h"
#include "savefilecommit.h"
#include "setidentity.h"
#include "setmodes.h"
#include "writeaccess.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <limits>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Journals before set identities named the records file's device and inode ("2"); now
// they name the set's id and the number of changes it had seen through ("3").
constexpr char OldMagic[12] = { 'V', 'o', 'r', 'n', 'J', 'o', 'u', 'r', 'n', 'a', 'l', '2' };
constexpr char Magic[12] = { 'V', 'o', 'r', 'n', 'J', 'o', 'u', 'r', 'n', 'a', 'l', '3' };
// Magic, change number, three sizes, the set's identity, sum.
constexpr qint64 IdentityAt = 12 + 8 + 3 * 8;
constexpr qint64 OldHeaderBytes = IdentityAt + 2 * 8 + 4;
// The set's id, the changes it had seen through when this one began.
constexpr qint64 ChangesAt = IdentityAt + SetIdentity::IdBytes;
constexpr qint64 HeaderBytes = ChangesAt + 8 + 4;
// A journal of at most this many bytes is emptied in place rather than cut.
constexpr qint64 EmptyInPlaceBytes = 256 * 1024;
// Per entry: file, offset, length; then the bytes and a sum.
constexpr qint64 EntryHead = 4 + 8 + 4;
// An entry naming a record a change was about (records-file number in its offset). A note
// of record 0 (the header, which no change is about) says that the next note is a tally:
// the number of records the change had named when the notes after it were written. Readers
// of earlier versions take both for records, and play the journal as before.
constexpr int NoteEntry = 3;
constexpr qint64 NoteBytes = EntryHead + 4;
// The old bytes of a long run go to the journal in pieces of this size.
constexpr qint64 PieceBytes = 1 << 20;
// The most old bytes of derived files a change keeps in memory.
constexpr size_t HeldLimit = size_t(2) << 20;
// A smaller limit for tests, so that small sets reach it (-1: HeldLimit).
qint64 heldLimitOverride = -1;

size_t heldLimit()
{
    return heldLimitOverride >= 0 ? qMin(size_t(heldLimitOverride), HeldLimit) : HeldLimit;
}

// A check sum of the bytes, eight at a time: it only has to tell bytes a kill cut off or
// a disk changed from the ones written.
quint32 sum(quint32 seed, const char* bytes, qint64 length)
{
    quint64 h = 0x9E3779B97F4A7C15ull ^ seed;
    qint64 i = 0;
    for (; i + 8 <= length; i += 8) {
        quint64 word;
        std::memcpy(&word, bytes + i, 8);
        h = (h ^ word) * 0x100000001B3ull;
        h ^= h >> 29;
    }
    for (; i < length; ++i)
        h = (h ^ quint8(bytes[i])) * 0x100000001B3ull;
    h ^= quint64(length);
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
    return quint32(h ^ (h >> 32));
}

// The header holds no field for how many records its own write names (the first group of
// notes, behind their tally), and a header of a new kind would read to earlier versions as
// one cut off before it was whole: they would remove the journal unplayed. The count goes in
// the change's random number, which earlier versions only use for the stamp: its high half
// random, its low half a check made of the high half with the count laid over it. A number
// whose check gives no count (an earlier version's random one) says nothing of the notes.
constexpr quint32 CountSeed = 0x4E6F7465;

quint32 countCheck(quint32 random)
{
    char bytes[4];
    RawBytes::put32(bytes, random);
    return sum(CountSeed, bytes, 4);
}

quint64 nonceCounting(quint64 random, int count)
{
    const quint32 high = quint32(random ^ (random >> 32));
    return (quint64(high) << 32) | (countCheck(high) ^ quint32(count));
}

// The records the header's write names, as the change's number tells; -1 when it tells none.
int countOfNonce(quint64 nonce)
{
    const quint32 count = quint32(nonce) ^ countCheck(quint32(nonce >> 32));
    return count <= quint32(RefMaxRecords) ? int(count) : -1;
}

int cutFile(int fd, qint64 size)
{
    const int result = ::ftruncate(fd, size);
    if (result == 0)
        DiskTrace::tell(DiskTrace::Truncate, fd, size);
    return result;
}

using RawBytes::get32;
using RawBytes::get64;
using RawBytes::put32;
using RawBytes::put64;

bool writeAll(int fd, const char* bytes, qint64 length, qint64 offset)
{
    return RawBytes::writeFully(fd, bytes, length, offset);
}

QString reasonOf(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writes bytes at offset unless the file holds them there already: a write that failed
// never changed them, and the place may be one the device refuses to write. present gets
// what the file held there, held how many of its bytes it had before its end.
bool putBytesBack(
    int fd, const std::vector<char>& bytes, qint64 offset, std::vector<char>* present, qint64* held)
{
    const qint64 length = qint64(bytes.size());
    present->resize(bytes.size());
    *held = qMax<qint64>(0, DataFile::readFrom(fd, present->data(), length, offset));
    if (*held == length && *present == bytes)
        return true;
    return writeAll(fd, bytes.data(), length, offset);
}

bool putBytesBack(int fd, const std::vector<char>& bytes, qint64 offset)
{
    std::vector<char> present;
    qint64 held = 0;
    return putBytesBack(fd, bytes, offset, &present, &held);
}

// What the entries of a played change put back: the records of the records file and of the
// overflow file whose bytes the cut change had changed (the files' header records left
// out), and for records-file records whose free-chain word an entry held, whether the cut
// change had left them live.
struct Reached {
    QSet<int> records;
    QSet<int> overflow;
    QHash<int, bool> liveWhenCut;
};

// Adds to changed the records of recordLength bytes in which the old bytes of an entry at
// offset differ from what the file held (held bytes of present; the rest it no longer had).
void noteChanged(const std::vector<char>& old, const std::vector<char>& present, qint64 held,
    qint64 offset, int recordLength, QSet<int>* changed)
{
    const qint64 length = qint64(old.size());
    for (qint64 at = 0; at < length;) {
        const qint64 record = (offset + at) / recordLength;
        const qint64 end = qMin(length, (record + 1) * recordLength - offset);
        const bool differs = end > held
            || std::memcmp(old.data() + at, present.data() + at, size_t(end - at)) != 0;
        if (record > 0 && differs)
            changed->insert(int(record));
        at = end;
    }
}

// The free-chain words of the records-file records an entry at offset holds whole, as the
// cut change left them.
void noteLiveWhenCut(const std::vector<char>& present, qint64 held, qint64 offset, Reached* r)
{
    const qint64 first = (offset + RefRecordLength - 1) / RefRecordLength;
    for (qint64 p = qMax<qint64>(1, first); p * RefRecordLength + 2 <= offset + held; ++p) {
        const char* const word = present.data() + (p * RefRecordLength - offset);
        r->liveWhenCut.insert(int(p), word[0] == 0 && word[1] == 0);
    }
}

// A 16-bit word of a file; missing reads as missing (false).
bool readWord(int fd, qint64 offset, qint16* word)
{
    char bytes[2];
    if (fd < 0 || DataFile::readFrom(fd, bytes, 2, offset) != 2)
        return false;
    *word = getWord(bytes, 0);
    return true;
}

// Whether records-file record p of a set as the play-back left it (its old version) was
// live: its free-chain word 0.
bool liveRecord(int refFd, int p)
{
    qint16 word = -1;
    return readWord(refFd, qint64(p) * RefRecordLength, &word) && word == 0;
}

// Finds which records own the overflow records in pending, by their chains in the files as
// the play-back left them: first the records of candidates, then, for any still unowned,
// every record of the records file. Owners go to owners; overflow records no chain holds
// (free ones, ones a failed write left behind) stay unowned.
void findOwners(int refFd, int ovfFd, qint64 refSize, qint64 ovfSize, QSet<int> pending,
    const QSet<int>& candidates, QSet<int>* owners)
{
    const qint64 records = (refSize + RefRecordLength - 1) / RefRecordLength;
    const auto walk = [&](int p) {
        qint16 next = 0;
        if (!readWord(refFd, qint64(p) * RefRecordLength + 12, &next))
            return;
        // A chain longer than an image needs is damaged: its rest is not the record's.
        for (int step = 0; next > 0 && step < 16 && qint64(next) * OvfRecordLength < ovfSize;
             ++step) {
            if (pending.remove(next))
                owners->insert(p);
            if (!readWord(ovfFd, qint64(next) * OvfRecordLength + 2, &next))
                return;
        }
    };
    for (int p : candidates) {
        if (p > 0 && p < records)
            walk(p);
    }
    // A record that was free before the change (it took it) is no record's.
    for (auto q = pending.begin(); q != pending.end();) {
        qint16 word = -1;
        if (!readWord(ovfFd, qint64(*q) * OvfRecordLength, &word) || word != 0)
            q = pending.erase(q);
        else
            ++q;
    }
    for (qint64 p = 1; !pending.isEmpty() && p < records; ++p) {
        if (!candidates.contains(int(p)))
            walk(int(p));
    }
}

// Beyond any file of a set: a journal naming more is not one of ours. Not the most records
// a file counts, since a damaged file can be longer, and its journal must still play back.
constexpr qint64 FileLimit = qint64(1) << 40;

// A journal read whole: its header and its valid entries, in order.
struct Entry {
    int id;
    qint64 offset;
    qint64 length;
    qint64 at; // where its bytes start in the journal
};

struct ReadJournal {
    bool valid = false;
    bool old = false; // written before set identities: names device and inode
    qint64 sizes[SetJournal::Files] = {};
    SetJournal::Identity identity;
    SetIdentity set;
    quint64 nonce = 0; // the change's random number
    // How many records the header's own write names, as its number tells (-1: it tells
    // none, an earlier version's).
    int headNotes = -1;
    // The identity block as the change found it (its first entry keeps its old bytes);
    // invalid when the journal holds none.
    SetIdentity before;
    std::vector<Entry> entries;
    // The records the notes name (tallies left out), each once, and how many more the
    // change was about than they name: -1 when that cannot be told.
    QSet<int> noted;
    int unnamed = 0;
};

// Reads the notes among the entries: the records, and the tallies before them.
void readNotes(ReadJournal* j)
{
    // The header's write puts its count's tally first: a journal that begins otherwise is an
    // earlier version's, whose number happened to read as a count. Cut before its tally, or
    // between the tally's two notes, it lacks what the header counts.
    int head = j->headNotes;
    if (head > 0 && !j->entries.empty()) {
        const Entry& first = j->entries.front();
        const bool tallyFirst = first.id == NoteEntry && first.offset == 0
            && (j->entries.size() < 2
                || (j->entries[1].id == NoteEntry && j->entries[1].offset == head));
        if (!tallyFirst)
            head = -1;
    }
    int tally = head > 0 ? head : -1;
    bool tallyNext = false; // the note before named record 0: this one is a tally
    bool unsure = false;
    for (const Entry& e : j->entries) {
        if (e.id != NoteEntry) {
            // A tally's two notes are written together: one alone was cut from its pair.
            unsure = unsure || tallyNext;
            tallyNext = false;
            continue;
        }
        const int p = int(e.offset);
        if (tallyNext) {
            tally = qMax(tally, p);
            tallyNext = false;
        } else if (p == 0) {
            tallyNext = true;
        } else {
            j->noted.insert(p);
            // Notes before any tally: an earlier version's, which cannot tell.
            unsure = unsure || tally < 0;
        }
    }
    // A tally cut from its pair counts more than the notes before it, how many only the
    // header tells, and only of its own.
    if (tallyNext && head > 0 && j->entries.size() == 1)
        tallyNext = false;
    // Nothing behind a header that counts nothing (an earlier version's): cut before its
    // first note, or of a change that named none, which cannot be told apart.
    if (j->entries.empty() && j->headNotes < 0)
        unsure = true;
    if (unsure || tallyNext)
        j->unnamed = -1;
    else if (tally > int(j->noted.size()))
        j->unnamed = tally - int(j->noted.size());
}

// With entries false only the header is read: whether the journal holds a change.
ReadJournal readJournal(int fd, bool entries = true)
{
    ReadJournal j;
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || st.st_size < OldHeaderBytes)
        return j;
    char head[HeaderBytes];
    if (DataFile::readFrom(fd, head, OldHeaderBytes, 0) != OldHeaderBytes)
        return j;
    j.old = std::memcmp(head, OldMagic, 12) == 0;
    if (!j.old && std::memcmp(head, Magic, 12) != 0)
        return j;
    const qint64 headBytes = j.old ? OldHeaderBytes : HeaderBytes;
    if (!j.old
        && (st.st_size < HeaderBytes
            || DataFile::readFrom(fd, head, HeaderBytes, 0) != HeaderBytes))
        return j;
    const quint32 headSum = sum(0, head, headBytes - 4);
    if (get32(head + headBytes - 4) != headSum)
        return j;
    for (int i = 0; i < SetJournal::Files; ++i) {
        j.sizes[i] = qint64(get64(head + 20 + 8 * i));
        if (j.sizes[i] < -1 || j.sizes[i] > FileLimit)
            return j;
    }
    if (j.old) {
        j.identity = { get64(head + IdentityAt), get64(head + IdentityAt + 8) };
    } else {
        j.set.id = QByteArray(head + IdentityAt, SetIdentity::IdBytes);
        if (j.set.id.count('\0') == SetIdentity::IdBytes)
            j.set.id.clear();
        j.set.changes = get64(head + ChangesAt);
        j.nonce = get64(head + 12);
        j.headNotes = countOfNonce(j.nonce);
    }
    j.valid = true;
    if (!entries)
        return j;
    qint64 at = headBytes;
    std::vector<char> bytes;
    while (at + EntryHead + 4 <= st.st_size) {
        char eh[EntryHead];
        if (DataFile::readFrom(fd, eh, EntryHead, at) != EntryHead)
            break;
        const int id = int(get32(eh));
        const qint64 offset = qint64(get64(eh + 4));
        const qint64 length = qint64(get32(eh + 12));
        if (id < 0 || id > NoteEntry || offset < 0 || length < 0 || length > PieceBytes
            || at + EntryHead + length + 4 > st.st_size
            || (id < NoteEntry && (offset > FileLimit - length || j.sizes[id] < 0))
            || (id == NoteEntry && (length != 0 || offset > RefMaxRecords)))
            break;
        bytes.resize(size_t(EntryHead + length));
        std::memcpy(bytes.data(), eh, EntryHead);
        char tail[4];
        if (DataFile::readFrom(fd, bytes.data() + EntryHead, length, at + EntryHead) != length
            || DataFile::readFrom(fd, tail, 4, at + EntryHead + length) != 4)
            break;
        // Each entry's sum starts from the header's: an entry of another change never fits.
        if (get32(tail) != sum(headSum, bytes.data(), EntryHead + length))
            break;
        j.entries.push_back({ id, offset, length, at + EntryHead });
        if (!j.old && id == 0 && offset == SetIdentity::IdentityAt
            && length == SetIdentity::IdentityBytes && !j.before.isValid())
            j.before = SetIdentity::fromIdentityBlock(bytes.data() + EntryHead);
        at += EntryHead + length + 4;
    }
    readNotes(&j);
    return j;
}

SetJournal::OwnerOf ownerOverride = nullptr;

uid_t ownerSeen(const QString& path, uid_t owner)
{
    return ownerOverride ? ownerOverride(path, owner) : owner;
}

// Whether user may write the set whose records file st describes, as the kernel decides:
// always with the set's own ACL, read at setPath or through setFd. Without either only the
// process's own user would count as a writer, and a fellow writer's journal in a sticky
// group folder would be taken for a stranger's.
bool userMayWrite(uid_t user, const struct stat& st, const QString& setPath, int setFd)
{
    return WriteAccess::userMayWrite(user, st, setPath, setFd);
}

SetJournal::PermissionWatch permissionWatch = nullptr;

// A new journal takes the set's group and modes (SetModes): it holds the set's old text, so
// it is no less private than the set, and every user who may write the set may play it
// back and empty it. Made 0600, it is changed once, to its final mode.
void takeSetOwnership(int fd, const struct stat& records, int setFd)
{
    SetModes::take(fd, records, QString(), setFd, permissionWatch);
}

QString failureAt(const QString& path, int error)
{
    return path + QStringLiteral(": ") + reasonOf(error);
}

// An existing file in the journal's place that may not be removed (a folder with the
// sticky bit): a journal played and emptied by another writer of the set is taken over;
// anything else is never taken as our journal.
int takeOver(const QString& path, const struct stat& found, const struct stat& records,
    int setFd, QString* reason)
{
    if (!S_ISREG(found.st_mode) || found.st_nlink != 1
        || !userMayWrite(ownerSeen(path, found.st_uid), records, QString(), setFd)) {
        *reason = failureAt(path, EEXIST);
        return -1;
    }
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat st = {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_dev != found.st_dev || st.st_ino != found.st_ino) {
        *reason = failureAt(path, fd < 0 ? errno : EEXIST);
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// Makes the journal at path, new, never through a link and never into a file another user
// put there; empty tells whether it is known to be empty.
int createJournal(const QString& path, const struct stat& records, int setFd, bool* empty,
    QString* reason, const struct stat* claimSeen, bool* claimed)
{
    const QByteArray name = QFile::encodeName(path);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd
            = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            takeSetOwnership(fd, records, setFd);
            *empty = true;
            return fd;
        }
        if (errno != EEXIST) {
            *reason = failureAt(path, errno);
            return -1;
        }
        // What lies there is a journal already played, or nothing of ours.
        struct stat found = {};
        if (::lstat(name.constData(), &found) != 0)
            continue;
        // Without locks the journal's name is a writer's claim on the set: a file there that
        // the opening did not see, made since by a user who may write the set, is another
        // writer's. One that no writer of the set made is judged as any file in its place.
        if (claimSeen && (found.st_dev != claimSeen->st_dev || found.st_ino != claimSeen->st_ino)
            && S_ISREG(found.st_mode)
            && userMayWrite(ownerSeen(path, found.st_uid), records, QString(), setFd)) {
            *reason = path
                + QStringLiteral(": another program began writing the data file since it was "
                                 "opened here (this is its journal of changes). Nothing was "
                                 "written; open the data file again.");
            *claimed = true;
            return -1;
        }
        if (!S_ISREG(found.st_mode) && !S_ISLNK(found.st_mode)) {
            *reason = failureAt(path, EEXIST);
            return -1;
        }
        if (::unlink(name.constData()) == 0)
            continue;
        *empty = false;
        return takeOver(path, found, records, setFd, reason);
    }
    *reason = failureAt(path, EEXIST);
    return -1;
}

// A played journal goes; where it may not be removed (another writer's, in a folder with
// the sticky bit) it is emptied through its descriptor, so that it is never played again.
bool disposeOfPlayed(const QString& path, int fd, bool writable, QString* error)
{
    if (QFile::remove(path)) {
        DiskTrace::tellPath(DiskTrace::Remove, path);
        syncFolder(QFileInfo(path).absolutePath());
        return true;
    }
    const int removeError = errno ? errno : EPERM;
    if (writable && cutFile(fd, 0) == 0 && syncHandle(fd, nullptr))
        return true;
    if (error)
        *error = failureAt(path, writable ? errno : removeError);
    return false;
}

// The records (records-file numbers) that lie in a records file of size now past the size
// it had when the change began: the change added them, and cutting the file removes them.
void noteRemoved(qint64 before, qint64 now, QList<int>* removed)
{
    const QSet<int> known(removed->cbegin(), removed->cend());
    for (qint64 r = qMax<qint64>(1, (before + RefRecordLength - 1) / RefRecordLength);
         r * RefRecordLength < now; ++r) {
        if (!known.contains(int(r)))
            removed->append(int(r));
    }
}

// Names what a played change had done to the records, read from the files as the play-back
// left them (the old version): a record that was live and whose bytes (its records-file
// record or its overflow chain) the change had changed is back as it was; one the change had
// made live (past the records file's old end, or a free record it took) is removed. A record
// the journal's notes name was one the change was about, reached or not: back when it was
// live, else removed (a deleted one it was restoring stays deleted, one it was adding is
// not there). A record neither noted nor changed is not named.
void nameReached(const QStringList& files, const int* handles, const ReadJournal& j,
    const Reached& reached, qint64 cutSize, QList<int>* back, QList<int>* removed,
    const FileIdentity& refFound)
{
    const QSet<int>& noted = j.noted;
    int refFd = handles[0];
    int ownRef = -1; // the records file opened here only to be read
    if (refFd < 0 && !files.isEmpty()) {
        ownRef = openSetFile(files.first(), O_RDONLY, refFound);
        refFd = ownRef;
    }
    struct stat st = {};
    const qint64 refSize
        = j.sizes[0] >= 0 ? j.sizes[0] : (refFd >= 0 && ::fstat(refFd, &st) == 0 ? st.st_size : 0);
    const qint64 oldEnd = (refSize + RefRecordLength - 1) / RefRecordLength;
    QSet<int> reachedRecords = reached.records;
    if (!reached.overflow.isEmpty() && handles[1] >= 0 && j.sizes[1] >= 0) {
        QSet<int> candidates = noted;
        candidates.unite(reached.records);
        findOwners(
            refFd, handles[1], refSize, j.sizes[1], reached.overflow, candidates, &reachedRecords);
    }
    QList<int> gone;
    QList<int> same;
    for (int p : reachedRecords) {
        if (p < 1 || p >= oldEnd || noted.contains(p))
            continue;
        const bool wasLive = liveRecord(refFd, p);
        if (wasLive)
            same << p;
        else if (reached.liveWhenCut.value(p, false))
            gone << p;
    }
    for (int p : noted) {
        if (p < 1)
            continue;
        if (p < oldEnd && liveRecord(refFd, p))
            same << p;
        else
            gone << p;
    }
    if (ownRef >= 0)
        ::close(ownRef);
    if (removed && cutSize >= 0)
        noteRemoved(refSize, cutSize, &gone);
    const auto add = [](QList<int>* to, QList<int> found) {
        if (!to)
            return;
        const QSet<int> known(to->cbegin(), to->cend());
        std::sort(found.begin(), found.end());
        for (int p : found) {
            if (!known.contains(p))
                to->append(p);
        }
        std::sort(to->begin(), to->end());
    };
    add(back, same);
    add(removed, gone);
}

enum class Verdict { Play, Stale, Refused };

// Whether the valid journal j at path is to be played over the set of the records file:
// only a journal the set's own writers made (one link, owned by a user who may write the
// set) and that names the set and the change its count shows under way. A journal of an
// earlier change of the set is stale; anything else, another set's or one the set cannot
// be matched with, is left where it is and named (error).
Verdict judge(const QString& path, const struct stat& journal, const ReadJournal& j,
    const QString& records, QString* error)
{
    const auto refuse = [&](const QString& why) {
        if (error)
            *error = path + QStringLiteral(": ") + why;
        return Verdict::Refused;
    };
    struct stat set = {};
    if (::stat(QFile::encodeName(records).constData(), &set) != 0)
        return refuse(QStringLiteral("the data file %1 cannot be read").arg(records));
    const uid_t owner = ownerSeen(path, journal.st_uid);
    if (journal.st_nlink != 1)
        return refuse(QStringLiteral("the file has other names (%1 links): no journal of this "
                                     "data file's writers")
                          .arg(quint64(journal.st_nlink)));
    if (owner != ::geteuid() && !userMayWrite(owner, set, records, -1))
        return refuse(QStringLiteral("written by user %1, who may not write %2")
                          .arg(BesideFile::userName(owner), records));
    // Nor may anyone who may not write the set have written into it.
    if (!WriteAccess::onlyWritersMayWrite(journal, set, path, records))
        return refuse(QStringLiteral("users who may not write %1 may write it").arg(records));
    if (j.old) {
        // Before set identities a journal named the records file's device and inode. One
        // that names others may still be this set's (a disk numbered anew): it is kept.
        if (j.identity.device == quint64(set.st_dev) && j.identity.inode == quint64(set.st_ino))
            return Verdict::Play;
        return refuse(QStringLiteral("an earlier version's journal for another file, or for "
                                     "this data file on a disk numbered anew"));
    }
    SetIdentity current;
    SetIdentity::readFile(records, &current);
    if (!j.set.isValid() || !current.isValid() || current.id != j.set.id)
        return refuse(QStringLiteral("the journal of another data file"));
    // The change writes the next count as one of its overwrites: the count on the disk is
    // the journal's (nothing of it may have reached the disk, or anything but the count)
    // or one more (any part of it). The stamp with it tells a copy of the set that went on
    // apart to the same count: the journal's change is not one of its own.
    const bool sameStamp = !j.before.isValid() || j.before.id != current.id
        || j.before.changes != j.set.changes || current.stamp == j.before.stamp;
    if (current.changes == j.set.changes && sameStamp)
        return Verdict::Play;
    if (current.changes == j.set.changes + 1
        && (current.stamp == 0 || current.stamp == SetIdentity::stampOf(j.nonce)))
        return Verdict::Play;
    if (current.changes == j.set.changes || current.changes == j.set.changes + 1)
        return refuse(QStringLiteral("the journal of a copy of this data file that was "
                                     "written apart from it"));
    if (current.changes > j.set.changes + 1)
        return Verdict::Stale;
    return refuse(QStringLiteral("a change later than the data file has seen (change %1, the "
                                 "data file has seen %2): the data file is an older copy")
                      .arg(j.set.changes + 1)
                      .arg(current.changes));
}
// The entries after a header whose sum changed from oldSum to newSum, summed anew: those
// that held under the old header hold under the new one; the first that did not, and all
// after it, stay as they were.
// A block given for the identity entry (the identity block's old bytes) takes its place.
void resumEntries(QByteArray* bytes, qint64 headerBytes, quint32 oldSum, quint32 newSum,
    const QByteArray& identityBlock = QByteArray())
{
    char* const head = bytes->data();
    qint64 at = headerBytes;
    while (at + EntryHead + 4 <= bytes->size()) {
        const qint64 length = qint64(get32(head + at + 12));
        if (length > PieceBytes || at + EntryHead + length + 4 > bytes->size()
            || get32(head + at + EntryHead + length) != sum(oldSum, head + at, EntryHead + length))
            break;
        if (!identityBlock.isEmpty() && get32(head + at) == 0
            && qint64(get64(head + at + 4)) == SetIdentity::IdentityAt
            && length == identityBlock.size())
            std::memcpy(head + at + EntryHead, identityBlock.constData(), size_t(length));
        put32(head + at + EntryHead + length, sum(newSum, head + at, EntryHead + length));
        at += EntryHead + length + 4;
    }
}
} // namespace

SetJournal::~SetJournal()
{
    close();
}

void SetJournal::setOwnerOverride(OwnerOf ownerOf)
{
    ownerOverride = ownerOf;
}

void SetJournal::setPermissionWatch(PermissionWatch watch)
{
    permissionWatch = watch;
}

namespace
{
SetJournal::NonceSource nonceSource = nullptr;
void (*claimWatch)() = nullptr;
} // namespace

void SetJournal::setClaimWatch(void (*watch)())
{
    claimWatch = watch;
}

// Whether the set still names this writer, looked at right before a write of its files.
bool SetJournal::claimHolds()
{
    lookFresh = false;
    if (lost)
        return false;
    if (claimWatch)
        claimWatch();
    QString why;
    const int claim = claimCheck ? claimCheck(&why) : 1;
    if (claim > 0)
        return true;
    lost = claim == 0;
    failed = true;
    lastFailure = why;
    errno = claim == 0 ? EPERM : EIO;
    return false;
}

void SetJournal::setNonceSource(NonceSource source)
{
    nonceSource = source;
}

SetJournal::Identity SetJournal::identityOf(const QString& refPath)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(refPath).constData(), &st) != 0)
        return {};
    return { quint64(st.st_dev), quint64(st.st_ino) };
}

QStringList SetJournal::journalPaths(const QString& refPath)
{
    QString beside = DataBase::besideMarkPath(refPath);
    beside.chop(int(qstrlen(".open")));
    QString inSettings = DataBase::openMarkPath(refPath);
    inSettings.chop(int(qstrlen(".open")));
    // Filed by the set's identity, so that every path to the set finds it.
    const Identity id = identityOf(refPath);
    if (id.inode != 0) {
        const QByteArray key = QByteArray::number(id.device) + ':' + QByteArray::number(id.inode);
        inSettings = QFileInfo(inSettings).path() + QLatin1Char('/')
            + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex());
    }
    return { beside + QStringLiteral(".journal"), inSettings + QStringLiteral(".journal") };
}

QStringList SetJournal::writerPaths(const QString& refPath)
{
    return { journalPaths(refPath).first() };
}

QString SetJournal::unsharedJournal(const QString& refPath)
{
    const BesideFile place = journalPlace(refPath);
    return place.isNone() ? QString() : place.path + QStringLiteral(": ") + place.why;
}

BesideFile SetJournal::journalPlace(const QString& refPath)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(refPath).constData(), &st) != 0)
        return {};
    const QString beside = journalPaths(refPath).first();
    const QString folder = QFileInfo(beside).absolutePath();
    const QByteArray folderName = QFile::encodeName(folder);
    const QByteArray name = QFile::encodeName(beside);
    struct stat found = {};
    if (::lstat(name.constData(), &found) != 0) {
        // Nothing there: the writer makes it, where the folder takes a new file.
        if (::faccessat(AT_FDCWD, folderName.constData(), W_OK | X_OK, AT_EACCESS) == 0)
            return {};
        return BesideFile::folderClosed(folder, errno ? errno : EACCES);
    }
    // What the writer removes to make its own (see createJournal), or takes over: a played
    // journal of another writer of the set.
    const BesideFile maybe = BesideFile::untrusted(beside, QString());
    if ((S_ISREG(found.st_mode) || S_ISLNK(found.st_mode)) && maybe.removable)
        return {};
    const uid_t owner = ownerSeen(beside, found.st_uid);
    const bool fellow = userMayWrite(owner, st, refPath, -1);
    if (S_ISREG(found.st_mode) && found.st_nlink == 1 && fellow
        && ::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) == 0)
        return {};
    QString why;
    if (S_ISDIR(found.st_mode)) {
        why = QStringLiteral("it is a folder, not a journal");
    } else if (S_ISFIFO(found.st_mode)) {
        why = QStringLiteral("it is a pipe, not a journal");
    } else if (S_ISLNK(found.st_mode)) {
        const QString target = QFileInfo(beside).symLinkTarget();
        why = QStringLiteral("it is a symbolic link (to %1), and a journal is never written "
                             "through a link")
                  .arg(target.isEmpty() ? QStringLiteral("?") : target);
    } else if (!S_ISREG(found.st_mode)) {
        why = QStringLiteral("it is no regular file, not a journal");
    } else if (found.st_nlink != 1) {
        why = QStringLiteral("it has other names (%1 links): no journal of this data file's "
                             "writers")
                  .arg(quint64(found.st_nlink));
    } else if (!fellow) {
        why = QStringLiteral("its owner, %1, may not write %2")
                  .arg(BesideFile::userName(owner), refPath);
    } else {
        why = QStringLiteral("it cannot be written: %1").arg(reasonOf(errno ? errno : EACCES));
    }
    return BesideFile::untrusted(beside, why);
}

void SetJournal::open(const QStringList& paths)
{
    close();
    candidates = paths;
    seenAtOpening = {};
    claimLost = false;
    if (!paths.isEmpty())
        ::lstat(QFile::encodeName(paths.first()).constData(), &seenAtOpening);
    blocked = false;
    lost = false;
    lookFresh = false;
    lastFailure.clear();
}

void SetJournal::attach(int id, DataFile* file)
{
    if (id < 0 || id >= Files)
        return;
    if (files[id] && files[id] != file)
        files[id]->setJournal(nullptr, -1);
    files[id] = file;
    ownFile[id] = OwnFile();
    if (file)
        file->setJournal(this, id);
}

void SetJournal::close(bool keepFile)
{
    settleInside();
    if (depth > 0) {
        depth = 1;
        commit();
    }
    for (DataFile*& file : files) {
        if (file)
            file->setJournal(nullptr, -1);
        file = nullptr;
    }
    if (fd >= 0) {
        // Only this writer's own file goes: the set may have been renamed meanwhile, and the
        // name taken by the journal of another set's writer.
        struct stat own = {};
        struct stat named = {};
        const bool stillOurs = ::fstat(fd, &own) == 0
            && ::lstat(QFile::encodeName(journalPath).constData(), &named) == 0
            && own.st_dev == named.st_dev && own.st_ino == named.st_ino;
        ::close(fd);
        fd = -1;
        knownEmpty = false;
        // A journal that still holds a change is left for the next opening.
        if (!blocked && !lost && !keepFile && stillOurs && QFile::remove(journalPath))
            DiskTrace::tellPath(DiskTrace::Remove, journalPath);
    }
    journalPath.clear();
    candidates.clear();
    forgetChange();
}

void SetJournal::begin()
{
    ++depth;
}

// The journal of this writer: made at the first of the candidates that takes it, with the
// records file's mode and group.
bool SetJournal::openJournalFile()
{
    if (fd >= 0)
        return true;
    struct stat records = {};
    if (!files[0] || !files[0]->isOpen() || ::fstat(files[0]->file().handle(), &records) != 0) {
        lastFailure = fileFailure(0, errno ? errno : EBADF);
        return false;
    }
    QString why;
    for (const QString& path : candidates) {
        bool empty = false;
        bool claimed = false;
        fd = createJournal(path, records, files[0]->file().handle(), &empty, &why,
            claimOnly && path == candidates.value(0) ? &seenAtOpening : nullptr, &claimed);
        claimLost = claimed;
        if (claimed) {
            lastFailure = why;
            return false;
        }
        if (fd >= 0) {
            journalPath = path;
            knownEmpty = empty;
            nameSynced = false;
            DiskTrace::tellPath(DiskTrace::Create, path);
            return true;
        }
    }
    // Something put in the journal's place since the opening: what it is and whose.
    const BesideFile place = journalPlace(files[0]->fileName());
    lastFailure = place.kind == BesideFile::Untrusted ? place.path + QStringLiteral(": ")
            + place.why + QStringLiteral(" (it belongs to %1)").arg(place.owner)
                                                      : why;
    if (lastFailure.isEmpty())
        lastFailure = candidates.value(0)
            + QStringLiteral(": the journal of changes could not be made (%1)")
                  .arg(reasonOf(errno ? errno : EIO));
    return false;
}

// A journal whose name another removed (a tidying of hidden files, or the set renamed and
// its old name taken by another set) would keep this change where no opening looks: it is
// made again beside the set while the set's own name still leads to its records file;
// otherwise no change is made.
bool SetJournal::keepJournalName()
{
    struct stat own = {};
    if (fd < 0 || ::fstat(fd, &own) != 0 || own.st_nlink > 0)
        return true;
    struct stat named = {};
    struct stat records = {};
    const bool sameSet = files[0] && files[0]->isOpen()
        && ::stat(QFile::encodeName(files[0]->fileName()).constData(), &named) == 0
        && ::fstat(files[0]->file().handle(), &records) == 0 && named.st_dev == records.st_dev
        && named.st_ino == records.st_ino;
    if (!sameSet) {
        lastFailure = journalPath
            + QStringLiteral(": the journal was removed, and the data file renamed or moved, "
                             "while it was open");
        return false;
    }
    ::close(fd);
    fd = -1;
    knownEmpty = false;
    return true;
}

bool SetJournal::makeFile()
{
    if (candidates.isEmpty()) {
        // A refusal always says why.
        lastFailure = (files[0] ? files[0]->fileName() : QStringLiteral("?"))
            + QStringLiteral(": no place beside the data file for its journal of changes");
        return false;
    }
    if (!openJournalFile())
        return false;
    if (!nameSynced) {
        syncFolder(QFileInfo(journalPath).absolutePath());
        nameSynced = true;
    }
    return true;
}

// The set's file id still has the name it was opened by: the journal lies beside the
// records file's name, where the next opening of the set looks, and names the others by
// theirs. A set renamed or moved while open (by a file manager) is written no more: its
// journal would lie where no opening looks. One stat a file a change (the file's own
// identity is taken once), and only for the files the change writes.
bool SetJournal::fileKeepsItsName(int id)
{
    if (!files[id] || !files[id]->isOpen())
        return true;
    const int handle = files[id]->file().handle();
    if (ownFile[id].fd != handle) {
        struct stat own = {};
        if (::fstat(handle, &own) != 0)
            return true;
        ownFile[id] = { handle, own.st_dev, own.st_ino };
        ownName[id] = QFile::encodeName(files[id]->fileName());
    }
    struct stat named = {};
    if (::stat(ownName[id].constData(), &named) == 0 && named.st_dev == ownFile[id].dev
        && named.st_ino == ownFile[id].ino)
        return true;
    struct stat own = {};
    own.st_dev = ownFile[id].dev;
    own.st_ino = ownFile[id].ino;
    const QString name = files[id]->fileName();
    const QString now = nameInFolder(QFileInfo(name).absolutePath(), own);
    lastFailure = name
        + (now.isEmpty() ? QStringLiteral(": the data file was renamed or moved out of its folder "
                                          "while it was open")
                         : QStringLiteral(": the data file was renamed while it was open; it is "
                                          "now %1")
                               .arg(now))
        + QStringLiteral(". Its journal of changes (%1) would lie where no opening of it "
                         "looks, so nothing was written: close the data file and open it "
                         "by its new name.")
              .arg(candidates.value(0));
    return false;
}

bool SetJournal::startChange()
{
    QString why;
    if (!fileKeepsItsName(0))
        return false;
    if (prepare && !prepare(&why)) {
        lastFailure = why;
        return false;
    }
    if (!keepJournalName() || !openJournalFile())
        return false;
    char head[HeaderBytes];
    std::memcpy(head, Magic, 12);
    // The records named before anything was written go with the header, in its write: a
    // journal that holds the change names them all, and its number says how many.
    nonce = nonceCounting(nonceSource ? nonceSource() : QRandomGenerator::global()->generate64(),
        notes.empty() ? 0 : namedCount);
    put64(head + 12, nonce);
    for (int i = 0; i < Files; ++i) {
        // The size the file object keeps from its own writes: no system call a change.
        baseSize[i] = files[i] && files[i]->isOpen() ? files[i]->diskSize() : -1;
        put64(head + 20 + 8 * i, quint64(baseSize[i]));
    }
    std::memset(head + IdentityAt, 0, SetIdentity::IdBytes);
    if (setId.isValid())
        std::memcpy(head + IdentityAt, setId.id.constData(), SetIdentity::IdBytes);
    put64(head + ChangesAt, setId.changes);
    const quint32 headSum = sum(0, head, HeaderBytes - 4);
    put32(head + HeaderBytes - 4, headSum);
    changeSum = headSum;
    std::vector<char> bytes(head, head + HeaderBytes);
    const std::vector<char> noted = noteBytes(notes);
    bytes.insert(bytes.end(), noted.begin(), noted.end());
    // The journal is emptied when a change ends; only a new descriptor may hold anything.
    if ((!knownEmpty && cutFile(fd, 0) != 0)
        || !writeAll(fd, bytes.data(), qint64(bytes.size()), 0)) {
        const int error = errno ? errno : EIO;
        lastFailure = failureAt(journalPath, error);
        // A write cut off by a full disk may have left the header whole, and its notes cut:
        // the next opening would take that for a change cut off, which never wrote a byte of
        // the set. Nothing of the change is on the disk, so the journal holds nothing.
        knownEmpty = cutFile(fd, 0) == 0;
        return false;
    }
    knownEmpty = false;
    lookFresh = false;
    journalEnd = qint64(bytes.size());
    syncedEnd = 0;
    neededEnd = journalEnd;
    started = true;
    for (auto& k : kept)
        k.clear();
    notes.clear();
    // The identity block's old bytes go first, with the header: the change counts itself
    // there at its end, and whatever sync protects its first overwrite protects them too.
    identityEntryEnd = 0;
    counted = false;
    if (setId.isValid() && baseSize[0] >= SetIdentity::BlocksEnd) {
        if (!journalRange(
                0, SetIdentity::IdentityAt, SetIdentity::IdentityAt + SetIdentity::IdentityBytes))
            return false;
        identityEntryEnd = journalEnd;
    }
    return true;
}

// The change's count goes to the records file once the journal on the disk holds the old
// one: a put-back takes it back with the change. A change whose journal was never synced
// (one of derived files alone) leaves the count, and a journal of it plays back nothing
// that matters.
bool SetJournal::countChange()
{
    if (identityEntryEnd == 0 || syncedEnd < identityEntryEnd || !files[0] || !files[0]->isOpen())
        return true;
    if (!claimHolds())
        return false;
    SetIdentity next = setId;
    ++next.changes;
    next.stamp = SetIdentity::stampOf(nonce);
    if (!files[0]->writeUnjournaled(next.identityBlock(), SetIdentity::IdentityAt)) {
        lastFailure = fileFailure(0, errno ? errno : EIO);
        failed = true;
        return false;
    }
    written[0] = true;
    counted = true;
    return true;
}

bool SetJournal::appendEntry(int id, qint64 offset, qint64 length)
{
    // Every byte is set below: no need to clear them first.
    const qint64 total = EntryHead + length + 4;
    entryBuffer.resize(size_t(total));
    char* const bytes = entryBuffer.data();
    put32(bytes, quint32(id));
    put64(bytes + 4, quint64(offset));
    put32(bytes + 12, quint32(length));
    if (length > 0 && id < Files) {
        const int file = files[id]->file().handle();
        const qint64 got = DataFile::readFrom(file, bytes + EntryHead, length, offset);
        if (got < 0) {
            lastFailure = fileFailure(id, errno);
            return false;
        }
        // Bytes the file no longer holds (cut short) are kept as zeros and cut off again
        // with the file.
        std::memset(bytes + EntryHead + got, 0, size_t(length - got));
    }
    put32(bytes + EntryHead + length, sum(changeSum, bytes, EntryHead + length));
    if (!writeAll(fd, bytes, total, journalEnd)) {
        lastFailure = failureAt(journalPath, errno ? errno : EIO);
        return false;
    }
    journalEnd += total;
    if (!(id < Files && derived[id]))
        neededEnd = journalEnd;
    return true;
}

bool SetJournal::keepInMemory(int id, qint64 offset, qint64 length)
{
    // Made whole at once, left uninitialised: pages the system has not handed out cost
    // nothing, and growing never copies.
    if (!heldBytes)
        heldBytes.reset(new char[HeldLimit]);
    char* const at = heldBytes.get() + heldUsed;
    const qint64 got = DataFile::readFrom(files[id]->file().handle(), at, length, offset);
    if (got < 0) {
        lastFailure = fileFailure(id, errno);
        return false;
    }
    // Bytes past the file's end are put back as zeros and cut off with the file.
    std::memset(at + got, 0, size_t(length - got));
    heldOld.push_back({ id, offset, length, heldUsed });
    heldUsed += size_t(length);
    return true;
}

std::vector<char> SetJournal::noteBytes(const std::vector<int>& records) const
{
    if (records.empty())
        return {};
    std::vector<char> bytes((records.size() + 2) * size_t(NoteBytes));
    char* at = bytes.data();
    const auto note = [&](int p) {
        put32(at, quint32(NoteEntry));
        put64(at + 4, quint64(p));
        put32(at + 12, 0);
        put32(at + EntryHead, sum(changeSum, at, EntryHead));
        at += NoteBytes;
    };
    note(0);
    note(namedCount);
    for (int p : records)
        note(p);
    return bytes;
}

// The notes of the change so far go to the journal in one write, behind their tally; where
// they do not fit, the tally alone: it tells the opening that the journal does not name
// every record. One that fails fails nothing (see noteRecord).
void SetJournal::writeLaterNotes()
{
    if (laterNotes.empty() || !started)
        return;
    std::vector<char> bytes = noteBytes(laterNotes);
    laterNotes.clear();
    bool written = writeAll(fd, bytes.data(), qint64(bytes.size()), journalEnd);
    if (!written) {
        bytes.resize(size_t(2 * NoteBytes));
        written = writeAll(fd, bytes.data(), qint64(bytes.size()), journalEnd);
    }
    if (written) {
        journalEnd += qint64(bytes.size());
        neededEnd = journalEnd;
    }
}

// The parts of [from, to) of file id not kept yet go to the journal.
bool SetJournal::journalRange(int id, qint64 from, qint64 to)
{
    std::map<qint64, qint64>& ranges = kept[id];
    qint64 at = from;
    while (at < to) {
        // The kept range that covers at, if any.
        auto next = ranges.upper_bound(at);
        if (next != ranges.begin()) {
            auto covering = std::prev(next);
            if (covering->second > at) {
                at = covering->second;
                continue;
            }
        }
        const qint64 end = qMin(to, next == ranges.end() ? to : next->first);
        for (qint64 piece = at; piece < end; piece += PieceBytes) {
            const qint64 length = qMin(PieceBytes, end - piece);
            // Memory holds a few megabytes of a derived file's old bytes. Past that none are
            // kept: copying them costs as much as the change's own writes, and a put-back
            // then leaves the file for its owner to make again from the others.
            if (derived[id] && (dropped[id] || heldUsed + size_t(length) > heldLimit())) {
                dropped[id] = true;
                continue;
            }
            if (!(derived[id] ? keepInMemory(id, piece, length) : appendEntry(id, piece, length)))
                return false;
        }
        // Merge with neighbours so that the map stays short.
        qint64 start = at;
        qint64 stop = end;
        auto before = ranges.lower_bound(start);
        if (before != ranges.begin() && std::prev(before)->second == start) {
            --before;
            start = before->first;
            ranges.erase(before);
        }
        auto after = ranges.find(stop);
        if (after != ranges.end()) {
            stop = after->second;
            ranges.erase(after);
        }
        ranges[start] = stop;
        at = end;
    }
    return true;
}

// The change a write belongs to, begun for this one write when none is.
bool SetJournal::enter(int id)
{
    // The change committed later is settled first: its emptying and this change's journal
    // are the same file. One put back refuses writes until its end is told (settle()):
    // whoever built on it must take that back first.
    settleInside();
    if (laterUntold && laterOutcome != 0) {
        lastFailure = laterReason;
        errno = EIO;
        return false;
    }
    if (lost) {
        errno = EPERM;
        return false;
    }
    if (blocked) {
        // The set takes no more writes this session: the reason stays the one that stopped it.
        if (lastFailure.isEmpty())
            lastFailure = reasonOf(EIO);
        errno = EIO;
        return false;
    }
    if (depth == 0) {
        begin();
        implicitChange = true;
    }
    if (!started && !startChange()) {
        failed = true;
        return false;
    }
    // The records file's name was looked at as the change began; another file's is before
    // the change first writes it.
    if (!written[id] && id != 0 && !fileKeepsItsName(id)) {
        failed = true;
        return false;
    }
    written[id] = true;
    return true;
}

// Bytes the file held when the change began are overwritten only once their old bytes are
// on the disk in the journal: a power cut between the two leaves the journal to put them
// back. Growth waits only for the journal's header, whose sizes the put-back cuts it to.
bool SetJournal::beforeWrite(int id, qint64 offset, qint64 length)
{
    if (candidates.isEmpty() || id < 0 || id >= Files || !files[id])
        return true;
    writeFile = id;
    writeAt = offset;
    writeLength = length;
    if (!enter(id))
        return false;
    const bool overwrite = baseSize[id] >= 0 && offset < baseSize[id];
    if ((overwrite && !journalRange(id, offset, qMin(offset + length, baseSize[id])))
        || (!derived[id] && (overwrite || syncedEnd == 0) && !syncJournal())) {
        failed = true;
        return false;
    }
    // The look after the write before, with nothing kept or synced since, is the look before
    // this one: every range this write reaches was in the journal on the disk then.
    if (lookStillHolds()) {
        lookFresh = false;
        return true;
    }
    // Last, after the journal's own writes and sync: the write follows at once.
    return claimHolds();
}

// The journal's bytes written so far, and the first time its name, on the disk.
bool SetJournal::syncJournal()
{
    writeLaterNotes();
    // A sync takes every byte written before it, a derived file's old bytes too: a play-back,
    // which stops at the first entry it cannot read, finds every synced entry whole.
    if (neededEnd > syncedEnd) {
        QString why;
        if (!syncHandle(fd, &why)) {
            lastFailure = journalPath + QStringLiteral(": ") + why;
            return false;
        }
        syncedEnd = journalEnd;
    }
    if (!nameSynced) {
        syncFolder(QFileInfo(journalPath).absolutePath());
        nameSynced = true;
    }
    return true;
}

// A cut overwrites everything from size to the file's end.
bool SetJournal::beforeCut(int id, qint64 size)
{
    return beforeWrite(id, size, std::numeric_limits<qint64>::max() - size);
}

bool SetJournal::keepAhead(int id, std::vector<std::pair<qint64, qint64>> ranges)
{
    if (candidates.isEmpty() || id < 0 || id >= Files || !files[id] || ranges.empty())
        return true;
    if (!enter(id))
        return false;
    if (baseSize[id] <= 0)
        return true;
    // Bytes between two ranges this close cost less to keep than another two system calls.
    constexpr qint64 Gap = KeepGap;
    std::sort(ranges.begin(), ranges.end());
    qint64 from = -1;
    qint64 to = -1;
    const auto keep = [&]() { return from < 0 || journalRange(id, from, qMin(to, baseSize[id])); };
    for (const auto& range : ranges) {
        if (range.first >= baseSize[id] || range.second <= range.first)
            continue;
        if (from >= 0 && range.first <= to + Gap && range.second - from <= PieceBytes) {
            to = qMax(to, range.second);
            continue;
        }
        if (!keep()) {
            failed = true;
            return false;
        }
        from = range.first;
        to = range.second;
    }
    if (!keep()) {
        failed = true;
        return false;
    }
    return true;
}

void SetJournal::noteRecord(int p)
{
    if (candidates.isEmpty() || blocked || depth == 0 || !files[0])
        return;
    // A note only names the record to the opening that puts the change back; the change
    // does not rest on it (each of its writes still needs its own entry). Before the
    // change's first write it waits in memory and goes with the journal's header (a change
    // that writes nothing costs no journal write); a note named later that cannot be
    // written fails nothing, its tally tells the opening that the journal lacks it.
    // Each record is named once a change, so that the tally counts records.
    if (p < 1 || p > RefMaxRecords)
        return;
    if (named.empty())
        named.resize(size_t(RefMaxRecords) + 1, false);
    if (named[size_t(p)])
        return;
    named[size_t(p)] = true;
    ++namedCount;
    (started ? laterNotes : notes).push_back(p);
}

void SetJournal::setDerived(int id, bool isDerived)
{
    if (id >= 0 && id < Files)
        derived[id] = isDerived;
}

bool SetJournal::takeRemake(int id)
{
    return id >= 0 && id < Files && std::exchange(remakeDue[id], false);
}

bool SetJournal::remakePending(int id) const
{
    return id >= 0 && id < Files && remakeDue[id];
}

void SetJournal::setHeldLimit(qint64 bytes)
{
    heldLimitOverride = bytes;
}

void SetJournal::afterWrite(bool ok, int id)
{
    // Looked at again once the write is done: a take-over between the look before it and
    // the write itself may have let it land on what the taker put back. Nothing tells
    // which; the writer says so, and the data-file check finds what it broke.
    const bool looked = ok && !lost && claimCheck && id >= 0 && id < Files;
    const bool holds = looked && claimHolds();
    if (looked && !holds && lost) {
        lastFailure += QStringLiteral(" Its last write may have reached %1 after that: "
                                      "check the data file (File > Check the data file).")
                           .arg(files[id] ? files[id]->fileName() : QString());
        // Not a write of the set: a note beside it, so that the check names what it reached
        // (the taker's files may hold anything there now).
        if (files[0] && writeFile == id) {
            QFile note;
            const int noteFd = SetModes::openToAppend(
                landedWritesPath(files[0]->fileName()), files[0]->fileName(), true);
            if (noteFd >= 0
                && note.open(noteFd, QIODevice::WriteOnly | QIODevice::Append,
                    QFileDevice::AutoCloseHandle)) {
                note.write(QByteArray::number(id) + ' ' + QByteArray::number(writeAt) + ' '
                    + QByteArray::number(writeLength) + '\n');
                note.flush();
                (void)::fsync(note.handle());
            } else if (noteFd >= 0) {
                ::close(noteFd);
            }
        }
        ok = false;
    } else if (holds) {
        lookFresh = true;
        lookJournalEnd = journalEnd;
        lookSyncedEnd = syncedEnd;
    }
    if (!ok) {
        const int error = errno ? errno : EIO;
        if (!failed || lastFailure.isEmpty())
            lastFailure = fileFailure(id, error);
        failed = true;
    }
    if (implicitChange && depth == 1) {
        implicitChange = false;
        commit();
    }
}

bool SetJournal::syncFiles(QString* reason)
{
    std::vector<int> handles;
    QStringList names;
    for (int i = 0; i < Files; ++i) {
        if (files[i] && written[i] && files[i]->isOpen()) {
            handles.push_back(files[i]->file().handle());
            names << files[i]->fileName();
        }
    }
    size_t failedAt = 0;
    QString why;
    if (syncHandles(handles, &why, &failedAt))
        return true;
    if (reason)
        *reason = names.value(int(failedAt)) + QStringLiteral(": ") + why;
    return false;
}

QString SetJournal::nameInFolder(const QString& folder, const struct stat& file)
{
    QDir dir(folder);
    const QStringList names
        = dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        struct stat st = {};
        const QString path = dir.filePath(name);
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && st.st_dev == file.st_dev
            && st.st_ino == file.st_ino)
            return path;
    }
    return QString();
}

QString SetJournal::fileFailure(int id, int error) const
{
    const QString name = id >= 0 && id < Files && files[id] ? files[id]->fileName() : QString();
    return name.isEmpty() ? reasonOf(error) : failureAt(name, error);
}

int SetJournal::putBack(QString* reason)
{
    if (!started)
        return 0;
    // Whoever took the set over played this journal back and may have written since: the
    // old bytes are theirs to keep now.
    if (lost) {
        if (reason && reason->isEmpty())
            *reason = lastFailure;
        for (int i = 0; i < Files; ++i) {
            if (files[i] && written[i])
                files[i]->journalPutBack();
        }
        return -1;
    }
    const ReadJournal j = readJournal(fd);
    bool ok = j.valid;
    QString why = ok ? QString() : failureAt(journalPath, errno ? errno : EIO);
    const auto fail = [&](const QString& failed) {
        why = failed;
        ok = false;
    };
    std::vector<char> bytes;
    // Later entries never overlap earlier ones of the same change, so the order is free;
    // backwards puts a record's header back last.
    for (auto e = j.entries.rbegin(); ok && e != j.entries.rend(); ++e) {
        if (e->id == NoteEntry || !files[e->id] || !files[e->id]->isOpen())
            continue;
        bytes.resize(size_t(e->length));
        if (DataFile::readFrom(fd, bytes.data(), e->length, e->at) != e->length)
            fail(failureAt(journalPath, errno ? errno : EIO));
        else if (!putBytesBack(files[e->id]->file().handle(), bytes, e->offset))
            fail(fileFailure(e->id, errno ? errno : EIO));
    }
    for (auto h = heldOld.rbegin(); ok && h != heldOld.rend(); ++h) {
        if (files[h->id] && files[h->id]->isOpen()) {
            const char* const old = heldBytes.get() + h->at;
            bytes.assign(old, old + h->length);
            if (!putBytesBack(files[h->id]->file().handle(), bytes, h->offset))
                fail(fileFailure(h->id, errno ? errno : EIO));
        }
    }
    for (int i = 0; ok && i < Files; ++i) {
        if (!files[i] || !files[i]->isOpen() || baseSize[i] < 0 || !written[i])
            continue;
        struct stat st = {};
        const int handle = files[i]->file().handle();
        if (::fstat(handle, &st) != 0
            || (st.st_size != baseSize[i] && cutFile(handle, baseSize[i]) != 0))
            fail(fileFailure(i, errno ? errno : EIO));
    }
    ok = ok && syncFiles(&why);
    for (int i = 0; i < Files; ++i) {
        if (files[i] && written[i])
            files[i]->journalPutBack();
        // Back to its old size, but not to its old bytes.
        if (files[i] && written[i] && dropped[i])
            remakeDue[i] = true;
    }
    if (!ok) {
        // The journal keeps the change: the next opening puts it back.
        blocked = true;
        lastFailure = why;
        if (reason && reason->isEmpty())
            *reason = why;
        return -1;
    }
    return 0;
}

// The journal is emptied only once the change is on the disk (the caller synced the files),
// and the emptying is synced too: a journal that outlived a synced change would take the
// change back at the next opening.
int SetJournal::endChange()
{
    int result = 0;
    bool emptied = false;
    // A small journal is emptied by zeroing its header in place: its size stays, so neither
    // this sync nor the next change's waits for the file system's own journal. The bytes
    // after the header are never read as the next change's: each entry's sum starts from
    // its change's header, which holds a random number of its own.
    if (started && fd >= 0 && journalEnd <= EmptyInPlaceBytes) {
        const char zeros[HeaderBytes] = {};
        emptied = writeAll(fd, zeros, HeaderBytes, 0) || cutFile(fd, 0) == 0;
        if (emptied)
            knownEmpty = true;
        else
            lastFailure = failureAt(journalPath, errno ? errno : EIO);
    } else if (started && fd >= 0 && cutFile(fd, 0) == 0) {
        knownEmpty = true;
        emptied = true;
    } else if (started && fd >= 0) {
        // An emptied header is as good as an empty journal.
        const char zeros[HeaderBytes] = {};
        emptied = writeAll(fd, zeros, HeaderBytes, 0);
        if (!emptied)
            lastFailure = failureAt(journalPath, errno ? errno : EIO);
    }
    QString why;
    if (started && fd >= 0 && emptied && !syncHandle(fd, &why))
        lastFailure = journalPath + QStringLiteral(": ") + why;
    if (started && fd >= 0 && (!emptied || !why.isEmpty())) {
        // The change is in the files, but the disk may still hold the journal of it.
        blocked = true;
        result = -1;
    }
    forgetChange();
    return result;
}

void SetJournal::forgetChange()
{
    identityEntryEnd = 0;
    counted = false;
    started = false;
    failed = false;
    implicitChange = false;
    depth = 0;
    lookFresh = false;
    journalEnd = 0;
    syncedEnd = 0;
    neededEnd = 0;
    notes.clear();
    laterNotes.clear();
    if (namedCount > 0)
        std::fill(named.begin(), named.end(), false);
    namedCount = 0;
    heldOld.clear();
    heldUsed = 0;
    for (int i = 0; i < Files; ++i) {
        written[i] = false;
        dropped[i] = false;
        kept[i].clear();
        baseSize[i] = -1;
    }
}

int SetJournal::commit(bool sync, QString* reason)
{
    if (depth <= 0)
        return 0;
    if (--depth > 0)
        return 0;
    rolledBack = false;
    if (!started) {
        const bool ok = !failed;
        forgetChange();
        if (!ok && reason)
            *reason = lastFailure;
        return ok ? 0 : -1;
    }
    // Every change that wrote reaches the disk before its journal is emptied; sync only
    // says that the caller counts on it (the files are synced either way).
    Q_UNUSED(sync);
    QString why;
    // A change the writer no longer owns (the set taken over meanwhile) is neither counted
    // nor synced: it is put back as a failed one.
    if (!failed && !confirmed(nullptr))
        failed = true;
    if (!failed)
        countChange();
    const bool counts = counted;
    if (!failed && syncFiles(&why)) {
        if (counts) {
            ++setId.changes;
            setId.stamp = SetIdentity::stampOf(nonce);
        }
        // The change is whole in the synced files: it is done even when the journal's
        // emptying did not reach the disk (a power cut would then take it back whole); the
        // set takes no more writes this session (stuck()).
        if (endChange() != 0 && reason)
            *reason = lastFailure;
        return confirmed(reason) ? 0 : -1;
    }
    if (reason)
        *reason = failed ? lastFailure : why;
    if (!failed)
        lastFailure = why;
    rolledBack = true;
    if (putBack(reason) == 0)
        endChange();
    else
        forgetChange();
    return -1;
}

int SetJournal::commitLater(QString* reason)
{
    if (depth != 1 || !started || failed || blocked || laterRunning || laterUntold)
        return commit(true, reason);
    if (!confirmed(nullptr)) {
        failed = true;
        return commit(true, reason);
    }
    if (!countChange())
        return commit(true, reason);
    laterChanges = setId.changes + (counted ? 1 : 0);
    laterStamp = counted ? SetIdentity::stampOf(nonce) : setId.stamp;
    depth = 0;
    rolledBack = false;
    implicitChange = false;
    std::vector<int> handles;
    laterNames.clear();
    for (int i = 0; i < Files; ++i) {
        laterBase[i] = baseSize[i];
        laterWritten[i] = written[i];
        laterDropped[i] = dropped[i];
        if (files[i] && written[i] && files[i]->isOpen()) {
            handles.push_back(files[i]->file().handle());
            laterNames << files[i]->fileName();
        }
    }
    laterNames << journalPath;
    laterHeld = std::move(heldOld);
    heldOld.clear();
    laterHeldUsed = heldUsed;
    laterSynced = false;
    laterEmptied = false;
    laterCut = false;
    laterWhy.clear();
    laterRunning = true;
    const int journal = fd;
    try {
        laterWorker = std::thread([this, handles, journal]() { finishLater(handles, journal); });
    } catch (const std::system_error&) {
        finishLater(handles, journal); // no thread to be had: now
    }
    // The fields of a change are free for the next one, which writes nothing before this
    // one is settled.
    forgetChange();
    knownEmpty = false;
    return 0;
}

// The worker of commitLater: what commit does once the writes are made, system calls only.
void SetJournal::finishLater(const std::vector<int>& handles, int journal)
{
    // The names were taken before the thread began, and stay untouched until it is joined.
    const QString journalName = laterNames.constLast();
    QString why;
    size_t failedAt = 0;
    laterSynced = syncHandles(handles, &why, &failedAt);
    if (!laterSynced)
        why = laterNames.value(int(failedAt)) + QStringLiteral(": ") + why;
    if (laterSynced) {
        if (cutFile(journal, 0) == 0) {
            laterCut = true;
            laterEmptied = true;
        } else {
            const char zeros[HeaderBytes] = {};
            laterEmptied = writeAll(journal, zeros, HeaderBytes, 0);
            if (!laterEmptied)
                why = failureAt(journalName, errno ? errno : EIO);
        }
        if (laterEmptied && !syncHandle(journal, &why)) {
            laterEmptied = false;
            why = journalName + QStringLiteral(": ") + why;
        }
    }
    laterWhy = why;
}

void SetJournal::settleInside()
{
    if (!laterRunning)
        return;
    if (laterWorker.joinable())
        laterWorker.join();
    laterRunning = false;
    laterReason = laterWhy;
    laterOutcome = 0;
    if (laterSynced) {
        knownEmpty = laterCut;
        setId.changes = laterChanges;
        setId.stamp = laterStamp;
        // The change is in the synced files; a journal whose emptying the disk may not have
        // would take it back at the next opening: nothing more is written this session.
        if (!laterEmptied) {
            blocked = true;
            lastFailure = laterWhy;
        }
        laterHeld.clear();
        laterUntold = !laterEmptied;
        QString denied;
        if (!confirmed(&denied)) {
            laterOutcome = -1;
            laterReason = denied;
            laterUntold = true;
        }
        return;
    }
    // The sync failed: the change is put back whole from the journal, which still holds
    // it. The fields of the change in progress (begun, nothing written) are kept aside.
    const int keptDepth = depth;
    const bool keptImplicit = implicitChange;
    const bool keptFailed = failed;
    std::vector<int> keptNotes = std::move(notes);
    std::vector<int> keptLaterNotes = std::move(laterNotes);
    notes.clear();
    laterNotes.clear();
    started = true;
    for (int i = 0; i < Files; ++i) {
        baseSize[i] = laterBase[i];
        written[i] = laterWritten[i];
        dropped[i] = laterDropped[i];
    }
    heldOld = std::move(laterHeld);
    laterHeld.clear();
    heldUsed = laterHeldUsed;
    rolledBack = true;
    QString why = laterWhy.isEmpty() ? reasonOf(EIO) : laterWhy;
    lastFailure = why;
    if (putBack(&why) == 0) {
        endChange();
        laterOutcome = -1;
    } else {
        forgetChange();
        laterOutcome = -2;
    }
    laterReason = why;
    depth = keptDepth;
    implicitChange = keptImplicit;
    failed = keptFailed;
    notes = std::move(keptNotes);
    laterNotes = std::move(keptLaterNotes);
    laterUntold = true;
}

bool SetJournal::confirmed(QString* reason)
{
    QString why;
    if (!confirm || confirm(&why))
        return true;
    lastFailure = why;
    if (reason)
        *reason = why;
    return false;
}

int SetJournal::settle(QString* reason)
{
    settleInside();
    if (!laterUntold)
        return 0;
    laterUntold = false;
    if (reason)
        *reason = laterReason;
    return laterOutcome;
}

int SetJournal::rollBack()
{
    if (depth <= 0)
        return 0;
    rolledBack = true;
    QString why;
    const int result = putBack(&why);
    if (result == 0)
        endChange();
    else
        forgetChange();
    return result;
}

namespace
{
// The ranges of journal j its change could still write: the old bytes it kept, joined where
// they meet, the growth of each file past its size when the change began, and the whole
// index, whose old bytes are held in the writer's memory, not in the journal.
void reachOfJournal(const ReadJournal& j, std::vector<SetJournal::Reach>* reach)
{
    std::vector<SetJournal::Reach> found;
    for (const Entry& e : j.entries) {
        if (e.id >= 2 || e.length <= 0)
            continue;
        SetJournal::Reach* last = found.empty() ? nullptr : &found.back();
        if (last && last->id == e.id && last->offset + last->length == e.offset)
            last->length += e.length;
        else
            found.push_back({ e.id, e.offset, e.length });
    }
    for (int i = 0; i < 2; ++i) {
        if (j.sizes[i] >= 0)
            found.push_back({ i, j.sizes[i], -1 });
    }
    if (j.sizes[2] >= 0)
        found.push_back({ 2, 0, -1 });
    reach->insert(reach->end(), found.begin(), found.end());
}
} // namespace

bool SetJournal::noteTakenOver(QFile* note, const QString& notePath,
    const std::vector<Reach>& reach, qint64 when, QString* error)
{
    if (reach.empty())
        return true;
    const QByteArray time
        = QDateTime::fromSecsSinceEpoch(when, Qt::UTC).toString(Qt::ISODate).toLatin1();
    QByteArray text;
    for (const Reach& r : reach) {
        text += "taken " + time + ' ' + QByteArray::number(r.id) + ' '
            + QByteArray::number(r.offset) + ' '
            + (r.length < 0 ? QByteArray("end") : QByteArray::number(r.length)) + '\n';
    }
    QString why;
    if (note->write(text) != text.size() || !note->flush() || !syncHandle(note->handle(), &why)) {
        if (error)
            *error = notePath + QStringLiteral(": ")
                + (why.isEmpty() ? reasonOf(errno ? errno : EIO) : why);
        return false;
    }
    syncFolder(QFileInfo(notePath).absolutePath());
    return true;
}

std::vector<SetJournal::Reach> SetJournal::reachOf(const QString& path, const QStringList& files)
{
    std::vector<Reach> reach;
    const QByteArray name = QFile::encodeName(path);
    struct stat lst = {};
    if (files.isEmpty() || ::lstat(name.constData(), &lst) != 0 || !S_ISREG(lst.st_mode))
        return reach;
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat st = {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0)
            ::close(fd);
        return reach;
    }
    const ReadJournal j = readJournal(fd);
    ::close(fd);
    if (j.valid && judge(path, st, j, files.first(), nullptr) == Verdict::Play)
        reachOfJournal(j, &reach);
    return reach;
}

int SetJournal::playBack(const QString& path, const QStringList& files, QList<int>* records,
    QString* error, QList<int>* removed, int* unnamed, const QVector<FileIdentity>& expected)
{
    if (unnamed)
        *unnamed = 0;
    const QByteArray name = QFile::encodeName(path);
    struct stat lst = {};
    if (::lstat(name.constData(), &lst) != 0)
        return 0;
    if (!S_ISREG(lst.st_mode)) {
        // Not a journal of ours: a link or anything else in its place is never followed.
        return 0;
    }
    // Written to only to empty it once played, when it may not be removed.
    bool writable = true;
    int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        writable = false;
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    }
    struct stat st = {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (error)
            *error = failureAt(path, errno);
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    const ReadJournal j = readJournal(fd);
    const Verdict verdict
        = j.valid && !files.isEmpty() ? judge(path, st, j, files.first(), error) : Verdict::Stale;
    if (verdict != Verdict::Play) {
        // Empty, cut off before its header was whole (no overwrite had begun), or of an
        // earlier set of the name: it goes. One the set's writers cannot vouch for stays.
        if (verdict == Verdict::Stale)
            disposeOfPlayed(path, fd, writable, nullptr);
        ::close(fd);
        return verdict == Verdict::Stale ? 0 : Refused;
    }
    int handles[Files] = { -1, -1, -1 };
    bool ok = true;
    QString why;
    const auto fail = [&](const QString& file) {
        if (ok)
            why = file + QStringLiteral(": ") + reasonOf(errno ? errno : EIO);
        ok = false;
    };
    for (int i = 0; i < Files && i < files.size(); ++i) {
        if (j.sizes[i] < 0)
            continue;
        bool used = false;
        for (const Entry& e : j.entries)
            used = used || e.id == i;
        if (files.at(i).isEmpty())
            continue;
        QString refusal;
        const int h = openSetFile(files.at(i), O_RDWR, expected.value(i), &refusal);
        if (h < 0 && errno == ENOENT)
            continue; // a file that is gone has nothing to put back
        if (h < 0) {
            if (ok)
                why = refusal;
            ok = false;
            continue;
        }
        struct stat st = {};
        if (!used && ::fstat(h, &st) == 0 && st.st_size == j.sizes[i]) {
            ::close(h);
            continue;
        }
        handles[i] = h;
    }
    // What each entry puts back is compared with what the cut change left there: the
    // records whose bytes it had changed are named, and with them the records the notes
    // name, which the change was about, whether or not it had reached them.
    Reached reached;
    std::vector<char> bytes;
    std::vector<char> present;
    for (auto e = j.entries.rbegin(); ok && e != j.entries.rend(); ++e) {
        if (e->id == NoteEntry || handles[e->id] < 0)
            continue;
        bytes.resize(size_t(e->length));
        qint64 held = 0;
        if (DataFile::readFrom(fd, bytes.data(), e->length, e->at) != e->length)
            fail(path);
        else if (!putBytesBack(handles[e->id], bytes, e->offset, &present, &held))
            fail(files.at(e->id));
        else if (e->id == 0) {
            noteChanged(bytes, present, held, e->offset, RefRecordLength, &reached.records);
            noteLiveWhenCut(present, held, e->offset, &reached);
        } else if (e->id == 1) {
            noteChanged(bytes, present, held, e->offset, OvfRecordLength, &reached.overflow);
        }
    }
    qint64 cutSize = -1; // the records file's size as the cut change left it
    for (int i = 0; ok && i < Files; ++i) {
        if (handles[i] < 0)
            continue;
        struct stat now = {};
        if (::fstat(handles[i], &now) != 0)
            fail(files.at(i));
        else if (i == 0)
            cutSize = now.st_size;
        if (ok && now.st_size != j.sizes[i] && cutFile(handles[i], j.sizes[i]) != 0)
            fail(files.at(i));
        else if (ok && !syncHandle(handles[i], &why))
            fail(files.at(i));
    }
    if (ok && (records || removed))
        nameReached(files, handles, j, reached, cutSize, records, removed, expected.value(0));
    if (ok && unnamed)
        *unnamed = j.unnamed;
    for (int h : handles) {
        if (h >= 0 && ::close(h) != 0)
            fail(path);
    }
    // A journal played again would put back what later changes wrote: it must go.
    if (ok && !disposeOfPlayed(path, fd, writable, &why))
        ok = false;
    ::close(fd);
    if (!ok) {
        if (error)
            *error = why;
        return -1;
    }
    return 1;
}

QByteArray SetJournal::reframed(const QByteArray& journal, const SetIdentity& id)
{
    if (journal.size() < HeaderBytes || std::memcmp(journal.constData(), Magic, 12) != 0)
        return journal;
    QByteArray bytes = journal;
    char* const head = bytes.data();
    const quint32 oldSum = get32(head + HeaderBytes - 4);
    std::memset(head + IdentityAt, 0, SetIdentity::IdBytes);
    if (id.isValid())
        std::memcpy(head + IdentityAt, id.id.constData(), SetIdentity::IdBytes);
    put64(head + ChangesAt, id.changes);
    const quint32 newSum = sum(0, head, HeaderBytes - 4);
    put32(head + HeaderBytes - 4, newSum);
    // The identity block the change found is the one named.
    resumEntries(
        &bytes, HeaderBytes, oldSum, newSum, id.isValid() ? id.identityBlock() : QByteArray());
    return bytes;
}

QByteArray SetJournal::reframed(const QByteArray& journal, const Identity& id)
{
    if (journal.size() < OldHeaderBytes || std::memcmp(journal.constData(), OldMagic, 12) != 0)
        return journal;
    QByteArray bytes = journal;
    char* const head = bytes.data();
    const quint32 oldSum = get32(head + OldHeaderBytes - 4);
    put64(head + IdentityAt, id.device);
    put64(head + IdentityAt + 8, id.inode);
    const quint32 newSum = sum(0, head, OldHeaderBytes - 4);
    put32(head + OldHeaderBytes - 4, newSum);
    resumEntries(&bytes, OldHeaderBytes, oldSum, newSum);
    return bytes;
}

QByteArray SetJournal::uncounted(const QByteArray& journal)
{
    if (journal.size() < HeaderBytes || std::memcmp(journal.constData(), Magic, 12) != 0)
        return journal;
    QByteArray bytes = journal;
    char* const head = bytes.data();
    const quint64 was = get64(head + 12);
    // Both halves turned alike keep the stamp, their fold.
    quint64 now = was;
    for (quint64 turn = 1; countOfNonce(now) >= 0; ++turn)
        now = was ^ (turn << 32 | turn);
    put64(head + 12, now);
    const quint32 oldSum = get32(head + HeaderBytes - 4);
    const quint32 newSum = sum(0, head, HeaderBytes - 4);
    put32(head + HeaderBytes - 4, newSum);
    resumEntries(&bytes, HeaderBytes, oldSum, newSum);
    return bytes;
}

SetIdentity SetJournal::namedSet(const QByteArray& journal)
{
    SetIdentity id;
    if (journal.size() < HeaderBytes || std::memcmp(journal.constData(), Magic, 12) != 0)
        return id;
    id.id = journal.mid(int(IdentityAt), SetIdentity::IdBytes);
    if (id.id.count('\0') == SetIdentity::IdBytes)
        id.id.clear();
    id.changes = get64(journal.constData() + ChangesAt);
    return id;
}

QString SetJournal::journalNaming(const QString& folder, const QByteArray& setId)
{
    if (setId.size() != SetIdentity::IdBytes)
        return QString();
    QDir dir(folder);
    const QStringList names = dir.entryList({ QStringLiteral(".*.journal*") },
        QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        const int fd = ::open(
            QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st = {};
        const ReadJournal j
            = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? readJournal(fd, false) : ReadJournal();
        ::close(fd);
        if (j.valid && !j.old && j.set.id == setId)
            return path;
    }
    return QString();
}

bool SetJournal::pending(const QStringList& paths)
{
    for (const QString& path : paths) {
        // Without waiting: a pipe in the journal's place would wait for a writer forever.
        const int fd = ::open(
            QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        const bool valid = readJournal(fd, false).valid;
        ::close(fd);
        if (valid)
            return true;
    }
    return false;
}
