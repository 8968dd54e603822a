#include "datafile.h"

#include "dataitems.h"
#include "disktrace.h"
#include "piecearena.h"
#include "setjournal.h"
#include "today.h"

#include <QFileInfo>
#include <QMutex>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace
{

// Whole transfers at an offset: one system call each, where seek and read or write took
// two. The device is unbuffered and every access names its offset, so QFile's own
// position is never relied on.
qint64 readUpTo(int fd, char* buffer, qint64 length, qint64 offset)
{
    return DataFile::readFrom(fd, buffer, length, offset);
}

bool readAt(int fd, char* buffer, qint64 length, qint64 offset)
{
    return readUpTo(fd, buffer, length, offset) == length;
}

// Called before every write system call, when set (tests end the process there), and
// asked whether the write fails as on a failing device.
void (*beforeWrite)() = nullptr;
bool (*failWrite)() = nullptr;
int failWriteError = EIO;

bool passSeams()
{
    if (beforeWrite)
        beforeWrite();
    if (failWrite && failWrite()) {
        errno = failWriteError;
        return false;
    }
    return true;
}

bool writeAt(int fd, const char* buffer, qint64 length, qint64 offset)
{
    if (!passSeams())
        return false;
    if (DiskTrace::listening())
        DiskTrace::tell(DiskTrace::Write, fd, offset, buffer, length);
    while (length > 0) {
        const ssize_t n = ::pwrite(fd, buffer, size_t(length), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        buffer += n;
        length -= n;
        offset += n;
    }
    return true;
}

// The parts one after another from offset: one system call while the kernel takes them
// whole.
bool writePartsAt(int fd, const std::vector<iovec>& parts, qint64 total, qint64 offset)
{
    if (!passSeams())
        return false;
    if (DiskTrace::listening()) {
        QByteArray all;
        for (const iovec& part : parts)
            all.append(static_cast<const char*>(part.iov_base), int(part.iov_len));
        DiskTrace::tell(DiskTrace::Write, fd, offset, all.constData(), all.size());
    }
    ssize_t n = 0;
    do
        n = ::pwritev(fd, parts.data(), int(parts.size()), offset);
    while (n < 0 && errno == EINTR);
    if (n == total)
        return true;
    if (n < 0)
        return false;
    // A short write: the rest part by part, which reports why it stops.
    qint64 done = n;
    for (const iovec& part : parts) {
        const qint64 length = qint64(part.iov_len);
        if (done >= length) {
            done -= length;
            offset += length;
            continue;
        }
        if (!writeAt(
                fd, static_cast<const char*>(part.iov_base) + done, length - done, offset + done))
            return false;
        offset += length;
        done = 0;
    }
    return true;
}

// Records read ahead during a run of reads of consecutive records: count records of
// length bytes from record first. Any write through the file, and any read that breaks
// the run, drops them. Kept beside the files rather than in them, one for each file that
// has read ahead, until the file is destroyed.
struct ReadAhead {
    std::vector<char> bytes;
    int first = 0;
    int count = 0;
    int length = 0;
    int lastRead = -1;
    int streak = 0;
};

QMutex aheadLock;
std::unordered_map<const DataFile*, ReadAhead> aheadOf;

ReadAhead& readAheadOf(const DataFile* file)
{
    QMutexLocker lock(&aheadLock);
    return aheadOf[file];
}

// The file's state when it has read at all; a file never read keeps none.
ReadAhead* existingReadAhead(const DataFile* file)
{
    QMutexLocker lock(&aheadLock);
    const auto it = aheadOf.find(file);
    return it == aheadOf.end() ? nullptr : &it->second;
}

// A scan of the whole file (a find, a sort, a check) reads record after record: from the
// third consecutive read on, the records that follow come in one read of several, which
// costs little more than a read of one. Random reads and reads between writes that reach
// the file, such as those of an edit outside a batch, never read ahead.
// Record n where the read-ahead holds it, valid until the next access to the file; null
// when it is not read ahead.
const char* aheadRecord(const DataFile* file, int fd, int records, int length, int n)
{
    constexpr int MaxAhead = 64;
    constexpr int MaxAheadBytes = 1 << 18;
    ReadAhead& a = readAheadOf(file);
    // The same record again (an edit in a batch reads it, then stores it) neither ends nor
    // adds to the run. Only while the file holds its writes: this is then its one writer,
    // and every write of its own forgets the run; a reader reads a record again from the
    // file, which another program may have changed since.
    if (n > 0 && n == a.lastRead && file->holdingWrites()) {
        if (length == a.length && n >= a.first && n < a.first + a.count)
            return a.bytes.data() + size_t(n - a.first) * length;
        return nullptr;
    }
    const bool next = n > 0 && n == a.lastRead + 1;
    a.lastRead = n;
    a.streak = next ? a.streak + 1 : 0;
    if (next && length == a.length && n >= a.first && n < a.first + a.count)
        return a.bytes.data() + size_t(n - a.first) * length;
    a.count = 0;
    if (a.streak < 2 || length > MaxAheadBytes / 2)
        return nullptr;
    // The run grows the window: four records, then eight, up to the limit.
    const int wanted = qMin(qMin(4 << qMin(a.streak - 2, 4), MaxAhead), MaxAheadBytes / length);
    const int count = qMin(wanted, records - n + 1);
    if (count < 2)
        return nullptr;
    a.bytes.resize(size_t(count) * length);
    qint64 got = 0;
    const qint64 want = qint64(count) * length;
    while (got < want) {
        const ssize_t r
            = ::pread(fd, a.bytes.data() + got, size_t(want - got), qint64(n) * length + got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += r;
    }
    // Only whole records count; a file cut short reads the rest one by one, as before.
    const int whole = int(got / length);
    if (whole < 1)
        return nullptr;
    a.first = n;
    a.count = whole;
    a.length = length;
    return a.bytes.data();
}

bool readAhead(const DataFile* file, int fd, int records, char* buffer, int length, int n)
{
    const char* record = aheadRecord(file, fd, records, length, n);
    if (record)
        std::memcpy(buffer, record, size_t(length));
    return record != nullptr;
}

// Calls piece(slot, within, n, done) for each part of the bytes from offset on that lies
// in one slot (done: the bytes before it); stops at the first that answers false.
template <typename Piece>
bool eachSlotPiece(int slotLength, qint64 offset, qint64 length, Piece piece)
{
    qint64 done = 0;
    while (done < length) {
        const qint64 at = offset + done;
        const int within = int(at % slotLength);
        const int n = int(qMin<qint64>(length - done, slotLength - within));
        if (!piece(at / slotLength, within, n, done))
            return false;
        done += n;
    }
    return true;
}

void dropAhead(const DataFile* file)
{
    if (ReadAhead* a = existingReadAhead(file)) {
        a->count = 0;
        a->lastRead = -1;
        a->streak = 0;
    }
}

} // namespace

void DataFile::setBeforeWrite(void (*hook)())
{
    beforeWrite = hook;
}

qint64 DataFile::readFrom(int fd, char* buffer, qint64 length, qint64 offset)
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, buffer + done, size_t(length - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

void DataFile::setWriteFailure(bool (*hook)(), int error)
{
    failWrite = hook;
    failWriteError = error;
}

bool DataFile::writeAllowed()
{
    return passSeams();
}

void DataFile::setJournal(SetJournal* to, int id)
{
    journal = to;
    journalId = id;
}

// Every write and cut of the file goes through these three: the journal keeps the bytes
// they replace first, and hears whether they succeeded.
bool DataFile::writeJournaled(const char* buffer, qint64 length, qint64 offset)
{
    if (journal && !journal->beforeWrite(journalId, offset, length)) {
        journal->afterWrite(false, journalId);
        return false;
    }
    const bool ok = writeAt(dataFile.handle(), buffer, length, offset);
    if (journal)
        journal->afterWrite(ok, journalId);
    return ok;
}

bool DataFile::writePartsJournaled(const std::vector<iovec>& parts, qint64 total, qint64 offset)
{
    if (journal && !journal->beforeWrite(journalId, offset, total)) {
        journal->afterWrite(false, journalId);
        return false;
    }
    const bool ok = writePartsAt(dataFile.handle(), parts, total, offset);
    if (journal)
        journal->afterWrite(ok, journalId);
    return ok;
}

bool DataFile::resizeJournaled(qint64 size)
{
    if (journal && !journal->beforeCut(journalId, size)) {
        journal->afterWrite(false, journalId);
        return false;
    }
    const bool ok = dataFile.resize(size);
    if (ok)
        DiskTrace::tell(DiskTrace::Truncate, dataFile.handle(), size);
    if (journal)
        journal->afterWrite(ok, journalId);
    return ok;
}

int DataFile::reloadAfterPutBack()
{
    dropReadAhead();
    forgetHeld();
    forgetKept();
    headerOnDisk = false;
    lastNew = 0;
    knownSize = -1;
    if (!dataFile.isOpen())
        return -1;
    char bytes[RefHeaderLength];
    if (!readAt(dataFile.handle(), bytes, RefHeaderLength, 0))
        return -1;
    fileHeader = RefHeader::fromBytes(bytes);
    knownSize = dataFile.size();
    heldFrom = knownSize;
    diskEnd = knownSize;
    heldHeader = fileHeader;
    return 0;
}

void DataFile::journalPutBack()
{
    dropReadAhead();
    headerOnDisk = false;
    knownSize = -1;
    lastNew = 0;
    // While writes are held the header in memory is the held one; its owner puts it back.
    if (!holding && dataFile.isOpen()) {
        char bytes[RefHeaderLength];
        if (readAt(dataFile.handle(), bytes, RefHeaderLength, 0))
            fileHeader = RefHeader::fromBytes(bytes);
    }
}

DataFile::DataFile(int fixedRecordLength)
    : kindLength(fixedRecordLength >= RefHeaderLength ? fixedRecordLength : 0)
{
}

DataFile::~DataFile()
{
    if (holding)
        releaseWrites();
    {
        QMutexLocker lock(&aheadLock);
        aheadOf.erase(this);
    }
    if (dataFile.isOpen())
        dataFile.close();
}

// Records are read and written whole at scattered places: QFile's buffer only costs.
// An existing file is opened as every opening of a set's files is (setfileopen.h): a
// regular file only, looked at on its descriptor, and the very one required where that is
// known.
bool DataFile::openDevice(QIODevice::OpenMode openMode)
{
    const int fd = openSetFile(
        path, (openMode & QIODevice::WriteOnly) ? O_RDWR : O_RDONLY, required, &openError);
    if (fd < 0)
        return false;
    if (!dataFile.open(fd, openMode | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        openError = path + QStringLiteral(": ") + dataFile.errorString();
        ::close(fd);
        return false;
    }
    opened = FileIdentity::of(fd);
    openError.clear();
    return true;
}

bool DataFile::createDevice()
{
    dataFile.setFileName(path);
    if (!dataFile.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        openError = path + QStringLiteral(": ") + dataFile.errorString();
        return false;
    }
    opened = FileIdentity::of(dataFile.handle());
    return true;
}

void DataFile::setFileName(const QString& name)
{
    closeFile();
    path = name;
    required = FileIdentity();
    dataFile.setFileName(name);
}

QString DataFile::fileName() const
{
    return path;
}

bool DataFile::exists() const
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool DataFile::isOpen() const
{
    return dataFile.isOpen();
}

bool DataFile::isWritable() const
{
    return dataFile.isOpen() && dataFile.isWritable();
}

QIODevice::OpenMode DataFile::openMode() const
{
    return mode;
}

int DataFile::readHeader()
{
    char bytes[RefHeaderLength];
    headerOnDisk = false;
    if (!dataFile.isOpen() || !readBytes(bytes, RefHeaderLength, 0))
        return -1;
    fileHeader = RefHeader::fromBytes(bytes);
    std::memcpy(diskHeader, bytes, RefHeaderLength);
    headerOnDisk = true;
    return 0;
}

int DataFile::writeHeader()
{
    char bytes[RefHeaderLength];
    fileHeader.toBytes(bytes);
    return putRec(bytes, RefHeaderLength, 0);
}

int DataFile::writeHeader(const RefHeader& h)
{
    char bytes[RefHeaderLength];
    h.toBytes(bytes);
    if (putRec(bytes, RefHeaderLength, 0) != 0)
        return -1;
    fileHeader = h;
    return 0;
}

int DataFile::createFile(RefHeader& header, int recordLength)
{
    if (exists())
        return 1;
    if (recordLength < RefHeaderLength || path.isEmpty())
        return -1;
    if (!createDevice())
        return -1;
    mode = QIODevice::ReadWrite;
    knownSize = -1;
    dropReadAhead();
    // The mode the user's umask gives, as every program's files: a lab whose members keep
    // umask 002 in a setgid group folder shares writing its sets.

    RefHeader h = header;
    h.freeHead = -1;
    h.maxRecords = RefMaxRecords;
    h.recordLength = quint16(recordLength);
    h.headerLength = RefHeaderLength;
    h.equalKeys = 1;
    h.keyLength = IndexKeyLength;
    h.rootPage = 0;
    RefHeader::setFieldText(h.date, 9, Today::date().toString(QStringLiteral("yy/MM/dd")));
    RefHeader::setFieldText(h.version, 5, QStringLiteral("4.00"));
    RefHeader::setFieldText(h.signature, 12, refDataFile());

    QByteArray record(recordLength, '\0');
    h.toBytes(record.data());
    DiskTrace::tellPath(DiskTrace::Create, path);
    DiskTrace::tell(DiskTrace::Write, dataFile.handle(), 0, record.constData(), recordLength);
    if (dataFile.write(record) != recordLength || !dataFile.flush()) {
        // A half-written file would pass for an existing one next time.
        dataFile.close();
        QFile::remove(path);
        mode = QIODevice::NotOpen;
        return -1;
    }
    fileHeader = h;
    std::memcpy(diskHeader, record.constData(), RefHeaderLength);
    headerOnDisk = true;
    return 0;
}

int DataFile::openFile(QIODevice::OpenMode openMode)
{
    if (holding)
        releaseWrites();
    if (!exists())
        return -1;
    knownSize = -1;
    dropReadAhead();
    if (dataFile.isOpen())
        dataFile.close();
    int result = int(openMode);
    if (!openDevice(openMode)) {
        if (!openDevice(QIODevice::ReadOnly)) {
            mode = QIODevice::NotOpen;
            return -1;
        }
        openMode = QIODevice::ReadOnly;
        result = 1;
    }
    mode = openMode;
    if (readHeader() != 0) {
        closeFile();
        return -1;
    }
    noteShortFile();
    return result;
}

// Records the header counts but the file does not hold at all are not counted (in memory
// only: the data-file check writes the repair), so that no record is read from beyond the
// file's end and a new record goes after every record still in it.
void DataFile::noteShortFile()
{
    cutShort = false;
    const int length = addressLength();
    if (length < RefHeaderLength)
        return;
    const qint64 size = dataFile.size();
    const qint64 present = qMax<qint64>(0, (size + length - 1) / length - 1);
    if (size % length != 0 && size > length)
        cutShort = true;
    if (fileHeader.recordCount > present) {
        fileHeader.recordCount = qint16(present);
        cutShort = true;
    }
}

int DataFile::openFileToRead()
{
    if (holding)
        releaseWrites();
    if (!exists())
        return -1;
    knownSize = -1;
    dropReadAhead();
    if (dataFile.isOpen())
        dataFile.close();
    if (!openDevice(QIODevice::ReadOnly)) {
        mode = QIODevice::NotOpen;
        return -1;
    }
    mode = QIODevice::ReadOnly;
    if (readHeader() != 0) {
        closeFile();
        return -1;
    }
    noteShortFile();
    return 1;
}

int DataFile::closeFile()
{
    if (holding)
        releaseWrites();
    dropReadAhead();
    headerOnDisk = false;
    knownSize = -1;
    cutShort = false;
    if (dataFile.isOpen())
        dataFile.close();
    mode = QIODevice::NotOpen;
    return 0;
}

int DataFile::flushFile()
{
    if (!dataFile.isOpen())
        return -1;
    // What is held goes to the file first; holding goes on after.
    if (holding && writeHeld() != 0)
        return -1;
    const QIODevice::OpenMode reopen = mode;
    knownSize = -1;
    dropReadAhead();
    dataFile.close();
    if (!openDevice(reopen)) {
        mode = QIODevice::NotOpen;
        holding = false;
        return -1;
    }
    if (holding)
        knownSize = dataFile.size();
    return 0;
}

qint64 DataFile::recordOffset(int n) const
{
    return qint64(n) * addressLength();
}

int DataFile::getRec(char* buffer, int length, int n)
{
    // Records past the header's count, or short ones, would overlap what is not there.
    if (!buffer || length <= 0 || !dataFile.isOpen() || !addressable(n, length))
        return -1;
    if (heldCount > 0)
        return readBytes(buffer, length, qint64(n) * length) ? 0 : -1;
    if (readAhead(this, dataFile.handle(), recordCount(), buffer, length, n))
        return 0;
    return readCounted(buffer, length, qint64(n) * length) ? 0 : -1;
}

const char* DataFile::peekRec(int length, int n)
{
    if (length <= 0 || !dataFile.isOpen() || !addressable(n, length))
        return nullptr;
    // Held writes leave the file's bytes as they were, so a run of reads reads ahead while
    // writes are held too (an edit of many records in a batch), for records none holds.
    if (heldCount == 0 || (length == slotLength && heldIndex(n) < 0)) {
        if (const char* record = aheadRecord(this, dataFile.handle(), recordCount(), length, n))
            return record;
    }
    // An edit in a batch reads its record again before storing it (the caller's read, the
    // store's look at the old version and its copy): the bytes read last serve until the
    // file changes.
    if (holding && n > 0 && peekedRecord == n && peeked.size() == size_t(length))
        return peeked.data();
    peekedRecord = 0;
    peeked.resize(size_t(length));
    if (!readBytes(peeked.data(), length, qint64(n) * length))
        return nullptr;
    if (holding)
        peekedRecord = n;
    return peeked.data();
}

void DataFile::dropReadAhead()
{
    peekedRecord = 0;
    std::fill(std::begin(recentSlot), std::end(recentSlot), qint64(-1));
    dropAhead(this);
}

qint64 DataFile::fileSize()
{
    if (knownSize < 0 && dataFile.isOpen())
        knownSize = dataFile.size();
    return knownSize;
}

bool DataFile::writeBytes(const char* buffer, qint64 length, qint64 offset)
{
    if (keeping && !keepOld(offset, length))
        return false;
    // A held write changes what reads see of its record only; the file's bytes, which were
    // read ahead, change only when growth goes to the file at once.
    peekedRecord = 0;
    if (!holding || growthAtOnce)
        dropReadAhead();
    if (holding)
        return holdBytes(buffer, length, offset);
    aboutToWrite();
    if (!writeJournaled(buffer, length, offset)) {
        knownSize = -1; // a part may have been written
        return false;
    }
    if (knownSize >= 0)
        knownSize = qMax(knownSize, offset + length);
    return true;
}

int DataFile::putRec(const char* buffer, int length, int n)
{
    if (!buffer || length <= 0 || !isWritable() || !addressable(n, length))
        return -1;
    if (n == 0) {
        // The header is written after most changes; bytes the file holds already need no
        // second write.
        const bool header = length == RefHeaderLength;
        if (header && headerOnDisk && std::memcmp(diskHeader, buffer, RefHeaderLength) == 0)
            return 0;
        headerOnDisk = false;
        if (!writeBytes(buffer, length, 0))
            return -1;
        if (header) {
            std::memcpy(diskHeader, buffer, RefHeaderLength);
            headerOnDisk = true;
        }
        return 0;
    }
    return writeBytes(buffer, length, qint64(n) * length) ? 0 : -1;
}

int DataFile::putRecs(const char* buffer, int length, int n, int count)
{
    if (!buffer || length < RefHeaderLength || count < 1 || !isWritable() || !validRecord(n)
        || !validRecord(n + count - 1))
        return -1;
    return writeBytes(buffer, qint64(length) * count, qint64(n) * length) ? 0 : -1;
}

int DataFile::writeThrough(const char* buffer, int n, int count)
{
    const int length = addressLength();
    if (!buffer || length < RefHeaderLength || count < 1 || !isWritable() || !validRecord(n)
        || !validRecord(n + count - 1))
        return -1;
    dropReadAhead();
    aboutToWrite();
    const qint64 offset = qint64(n) * length;
    const qint64 size = qint64(count) * length;
    if (!writeJournaled(buffer, size, offset)) {
        knownSize = -1;
        return -1;
    }
    if (knownSize >= 0)
        knownSize = qMax(knownSize, offset + size);
    return 0;
}

int DataFile::getRecs(char* buffer, int n, int count)
{
    const int length = addressLength();
    if (!buffer || length < RefHeaderLength || count < 1 || !dataFile.isOpen() || !validRecord(n)
        || !validRecord(n + count - 1))
        return -1;
    int i = 0;
    while (i < count) {
        char* at = buffer + size_t(i) * size_t(length);
        const qint64 offset = qint64(n + i) * length;
        if (heldIndex(n + i) >= 0) {
            if (!readBytes(at, length, offset))
                return -1;
            ++i;
            continue;
        }
        int j = i + 1;
        while (j < count && heldIndex(n + j) < 0)
            ++j;
        const qint64 want = qint64(j - i) * length;
        const qint64 got = readUpTo(dataFile.handle(), at, want, offset);
        if (got < 0)
            return -1;
        std::memset(at + got, 0, size_t(want - got));
        i = j;
    }
    return 0;
}

bool DataFile::readWord(int n, int offset, qint16* value)
{
    if (!dataFile.isOpen() || (n != 0 && !validRecord(n)) || addressLength() < RefHeaderLength)
        return false;
    char bytes[2];
    if (!readBytes(bytes, 2, recordOffset(n) + offset))
        return false;
    *value = getWord(bytes, 0);
    return true;
}

bool DataFile::writeWord(int n, int offset, qint16 value)
{
    if (!isWritable() || !validRecord(n) || addressLength() < RefHeaderLength)
        return false;
    char bytes[2];
    putWord(bytes, 0, value);
    return writeBytes(bytes, 2, recordOffset(n) + offset);
}

int DataFile::getLink(int n)
{
    if (n == 0)
        return fileHeader.sortHead;
    qint16 link = 0;
    if (!validRecord(n) || !readWord(n, 0, &link))
        return 0;
    return link;
}

int DataFile::putLink(int n, short value)
{
    return writeWord(n, 0, value) ? 0 : -1;
}

int DataFile::getSortLink(int n, short* words)
{
    if (!words || (n != 0 && !validRecord(n)))
        return -1;
    for (int i = 0; i < 3; ++i) {
        qint16 w = 0;
        if (!readWord(n, 2 * i, &w))
            return -1;
        words[i] = w;
    }
    return 0;
}

int DataFile::putSortLink(int n, short* words)
{
    if (!words)
        return -1;
    if (n == 0) {
        // Words 1 and 2 of the header: keep the in-memory copy in step with the file.
        RefHeader h = fileHeader;
        h.fileOptions = words[0];
        h.sortHead = words[1];
        return writeHeader(h);
    }
    if (!writeWord(n, 2, words[0]) || !writeWord(n, 4, words[1]))
        return -1;
    return 0;
}

int DataFile::newRec(bool reuse)
{
    lastNew = 0;
    if (!isWritable())
        return -1;
    headerBeforeNew = fileHeader;
    sizeBeforeNew = fileSize();
    const int head = fileHeader.freeHead;
    if (reuse && head != 0 && head != -1) {
        qint16 link = 0;
        if (!validRecord(head) || !readWord(head, 0, &link))
            return -1;
        // A live record (link 0) or a link that leads nowhere means the chain is damaged.
        if (link == 0 || link == head || (link != -1 && !validRecord(link)))
            return -1;
        fileHeader.freeHead = link;
        fileHeader.deletedCount = qint16(qMax(0, fileHeader.deletedCount - 1));
        if (writeHeader() != 0) {
            fileHeader = headerBeforeNew;
            return -1;
        }
        lastNew = head;
        return head;
    }
    const int limit = fileHeader.maxRecords > 0 && fileHeader.maxRecords < RefMaxRecords
        ? fileHeader.maxRecords
        : RefMaxRecords;
    if (fileHeader.recordCount < 0 || fileHeader.recordCount + 1 > limit)
        return -1;
    ++fileHeader.recordCount;
    if (writeHeader() != 0) {
        // The count on disk may or may not have grown; the file's size still tells.
        fileHeader = headerBeforeNew;
        writeHeader();
        return -1;
    }
    lastNew = fileHeader.recordCount;
    return fileHeader.recordCount;
}

int DataFile::undoNewRec(int n)
{
    if (n <= 0 || n != lastNew)
        return -1;
    lastNew = 0;
    if (writeHeader(headerBeforeNew) != 0)
        return -1;
    // A write that failed half-way, or one that is taken back, may have lengthened the file.
    return cutTo(sizeBeforeNew);
}

int DataFile::restoreHeader(const RefHeader& h, qint64 size)
{
    lastNew = 0;
    if (size < qint64(h.recordCount + 1) * addressLength() || writeHeader(h) != 0)
        return -1;
    return cutTo(size);
}

int DataFile::cutTo(qint64 size)
{
    dropReadAhead();
    if (!holding) {
        knownSize = -1;
        if (dataFile.size() <= size)
            return 0;
        aboutToWrite();
        return resizeJournaled(size) ? 0 : -1;
    }
    qint64 end = qMin(diskEnd, size);
    for (size_t index = 0; index < heldSlotAt.size(); ++index) {
        const qint64 slot = heldSlotAt[index];
        if (slot < 0)
            continue;
        const qint64 start = slot * slotLength;
        if (start >= size) {
            heldIndexOf[size_t(slot)] = 0;
            heldSlotAt[index] = -1;
            --heldCount;
            continue;
        }
        int& valid = heldEnds[index];
        valid = int(qMin<qint64>(valid, size - start));
        end = qMax(end, start + valid);
    }
    knownSize = end;
    if (heldFrom <= size) {
        // Growth written at once past size is cut off at once too.
        if (diskEnd > size) {
            if (!resizeJournaled(size)) {
                knownSize = -1;
                return -1;
            }
            diskEnd = size;
        }
        return 0;
    }
    // Cutting into what is written already cannot wait.
    if (!resizeJournaled(size)) {
        knownSize = -1;
        return -1;
    }
    heldFrom = size;
    diskEnd = size;
    return 0;
}

int DataFile::addRec(const char* buffer, int length, bool reuse)
{
    const int n = newRec(reuse);
    if (n < 0)
        return -1;
    if (putRec(buffer, length, n) == 0)
        return n;
    // A record that holds nothing must not be counted: the file stays as it was.
    undoNewRec(n);
    return -1;
}

int DataFile::deleteRec(int n)
{
    if (!validRecord(n) || !isWritable())
        return -1;
    qint16 link = 0;
    if (!readWord(n, 0, &link))
        return -1;
    // A record already on the chain would link back into it and close a cycle.
    if (link != 0 || n == fileHeader.freeHead)
        return -1;
    const int head = fileHeader.freeHead == 0 ? -1 : fileHeader.freeHead;
    if (!writeWord(n, 0, qint16(head)))
        return -1;
    RefHeader h = fileHeader;
    h.freeHead = qint16(n);
    ++h.deletedCount;
    if (writeHeader(h) != 0) {
        writeWord(n, 0, 0); // the record stays live, as the header still says
        return -1;
    }
    return 0;
}

int DataFile::undeleteRec(int n)
{
    if (!validRecord(n) || !isWritable())
        return -1;
    int cur = fileHeader.freeHead;
    int prev = 0;
    int steps = 0;
    while (cur != n) {
        // A chain longer than the file has records is a cycle.
        if (!validRecord(cur) || ++steps > fileHeader.recordCount)
            return -1;
        qint16 link = 0;
        if (!readWord(cur, 0, &link) || link == 0 || link == -1)
            return -1;
        prev = cur;
        cur = link;
    }
    qint16 next = 0;
    if (!readWord(n, 0, &next))
        return -1;
    if (next == 0 || next == n || !validRecord(next))
        next = -1; // end the chain here rather than pass on a damaged link
    if (!writeWord(n, 0, 0))
        return -1;
    fileHeader.deletedCount = qint16(qMax(0, fileHeader.deletedCount - 1));
    if (prev == 0)
        fileHeader.freeHead = next;
    else if (!writeWord(prev, 0, next))
        return -1;
    return writeHeader() == 0 ? n : -1;
}

int DataFile::undeleteRec()
{
    const int head = fileHeader.freeHead;
    if (head == 0 || head == -1)
        return head;
    if (!validRecord(head) || !isWritable())
        return -1;
    qint16 link = 0;
    if (!readWord(head, 0, &link))
        return -1;
    if (link == 0 || link == head || (link != -1 && !validRecord(link)))
        return -1;
    if (!writeWord(head, 0, 0))
        return -1;
    fileHeader.freeHead = link;
    fileHeader.deletedCount = qint16(qMax(0, fileHeader.deletedCount - 1));
    return writeHeader() == 0 ? head : -1;
}

// ---------------------------------------------------------------- kept writes

void DataFile::keepWrites()
{
    forgetKept();
    const int length = addressLength();
    if (!isWritable() || length < RefHeaderLength)
        return;
    const qint64 size = fileSize();
    if (size < 0)
        return;
    keptHeader = fileHeader;
    keptSize = size;
    keeping = true;
}

// The bytes of each record that a write of length bytes at offset changes, as they are
// before its first write since keeping began; records past the file's size then need none.
bool DataFile::keepOld(qint64 offset, qint64 length)
{
    const qint64 recordBytes = addressLength();
    const qint64 end = qMin(offset + length, keptSize);
    for (qint64 slot = offset / recordBytes; slot * recordBytes < end; ++slot) {
        const bool known = std::any_of(keptRecords.begin(), keptRecords.end(),
            [slot](const KeptRecord& kept) { return kept.slot == slot; });
        if (known)
            continue;
        const qint64 start = slot * recordBytes;
        const qint64 n = qMin(recordBytes, keptSize - start);
        const size_t at = keptData.size();
        keptData.resize(at + size_t(n));
        if (!readBytes(keptData.data() + at, n, start)) {
            keptData.resize(at);
            return false;
        }
        keptRecords.push_back({ slot, at, n });
    }
    return true;
}

int DataFile::takeBackKept()
{
    if (!keeping)
        return 0;
    keeping = false;
    bool ok = true;
    // Every record is tried: one that cannot be written back must not cost the others.
    for (auto kept = keptRecords.rbegin(); kept != keptRecords.rend(); ++kept) {
        ok = writeBytes(keptData.data() + kept->at, kept->length, kept->slot * addressLength())
            && ok;
    }
    fileHeader = keptHeader;
    headerOnDisk = false;
    lastNew = 0;
    ok = cutTo(keptSize) == 0 && ok;
    forgetKept();
    return ok ? 0 : -1;
}

void DataFile::forgetKept()
{
    keeping = false;
    keptRecords.clear();
    keptData.clear();
}

// ---------------------------------------------------------------- held writes

void DataFile::holdWrites()
{
    if (holding || !isWritable() || addressLength() < RefHeaderLength)
        return;
    const qint64 size = dataFile.size();
    if (size < 0)
        return;
    dropReadAhead();
    slotLength = addressLength();
    knownSize = size;
    heldFrom = size;
    diskEnd = size;
    heldHeader = fileHeader;
    holding = true;
}

// The held copy of slot, made from the file's bytes when there is none yet (unless the
// whole slot is about to be written); its index in found. Null when the file cannot be read.
char* DataFile::heldSlot(qint64 slot, bool whole, size_t* found)
{
    const qint64 known = heldIndex(slot);
    if (known >= 0) {
        *found = size_t(known);
        return heldBytesAt(size_t(known));
    }
    const size_t index = heldEnds.size();
    // Slots live in chunks kept from batch to batch: growing never moves them.
    if (index / ChunkSlots >= heldChunks.size()) {
        const size_t chunkBytes = ChunkSlots * size_t(slotLength);
        if (!heldArena || (heldChunks.empty() && heldArena->pieceBytes() != chunkBytes))
            heldArena = std::make_unique<PieceArena>(chunkBytes);
        heldChunks.push_back(static_cast<char*>(heldArena->take()));
    }
    char* bytes = heldBytesAt(index);
    const qint64 start = slot * slotLength;
    const int present = int(qBound<qint64>(0, diskEnd - start, qint64(slotLength)));
    // A write of the whole slot needs nothing of the file's bytes.
    if (!whole) {
        std::memset(bytes, 0, size_t(slotLength));
        if (present > 0 && !readAt(dataFile.handle(), bytes, present, start))
            return nullptr;
    }
    if (size_t(slot) >= heldIndexOf.size())
        heldIndexOf.resize(std::max(size_t(slot) + 1, 2 * heldIndexOf.size()), 0);
    heldEnds.push_back(present);
    heldSlotAt.push_back(slot);
    heldIndexOf[size_t(slot)] = quint32(index + 1);
    ++heldCount;
    *found = index;
    return bytes;
}

// Where the part of a write that may go to the file at once begins (see writeGrowthAtOnce):
// the file's end, when the write reaches past it in whole slots that none holds; -1 when
// no part may.
qint64 DataFile::growthFrom(qint64 length, qint64 offset) const
{
    const qint64 end = offset + length;
    if (!growthAtOnce || offset > diskEnd || end <= diskEnd || diskEnd % slotLength != 0
        || end % slotLength != 0)
        return -1;
    for (qint64 slot = diskEnd / slotLength; slot < end / slotLength; ++slot) {
        if (heldIndex(slot) >= 0)
            return -1;
    }
    return diskEnd;
}

bool DataFile::writeUnjournaled(const QByteArray& bytes, qint64 offset)
{
    if (!isWritable())
        return false;
    if (journal)
        journal->forgetLook();
    peekedRecord = 0;
    dropReadAhead();
    if (!writeAt(dataFile.handle(), bytes.constData(), bytes.size(), offset)) {
        knownSize = -1;
        return false;
    }
    if (knownSize >= 0)
        knownSize = qMax(knownSize, offset + bytes.size());
    if (holding && slotLength > 0) {
        eachSlotPiece(
            slotLength, offset, bytes.size(), [&](qint64 slot, int within, int n, qint64 done) {
                const qint64 held = heldIndex(slot);
                if (held >= 0)
                    std::memcpy(
                        heldBytesAt(size_t(held)) + within, bytes.constData() + done, size_t(n));
                return true;
            });
    }
    return true;
}

bool DataFile::holdBytes(const char* buffer, qint64 length, qint64 offset)
{
    const qint64 from = growthFrom(length, offset);
    if (from >= 0) {
        // What lies within the file is held as ever; the rest needs no copy.
        if (from > offset && !holdBytes(buffer, from - offset, offset))
            return false;
        aboutToWrite();
        if (!writeJournaled(buffer + (from - offset), offset + length - from, from)) {
            knownSize = -1; // a part may have been written: dropHeld cuts it off
            return false;
        }
        diskEnd = offset + length;
        if (knownSize >= 0)
            knownSize = qMax(knownSize, diskEnd);
        return true;
    }
    const bool held = eachSlotPiece(
        slotLength, offset, length, [&](qint64 slot, int within, int n, qint64 done) {
            size_t index = 0;
            char* bytes = heldSlot(slot, n == slotLength, &index);
            if (!bytes)
                return false;
            std::memcpy(bytes + within, buffer + done, size_t(n));
            heldEnds[index] = qMax(heldEnds[index], within + n);
            return true;
        });
    if (held && knownSize >= 0)
        knownSize = qMax(knownSize, offset + length);
    return held;
}

// A read sees the held bytes over the file's; bytes neither holds fail as a short read.
// A file cut short (a copy, a full disk, a crash) keeps the records it still holds: the
// last counted record, when the file holds a part of it, reads with zeros for its lost
// end. Nothing else reads past the end.
bool DataFile::readCounted(char* buffer, qint64 length, qint64 offset)
{
    const qint64 got = readUpTo(dataFile.handle(), buffer, length, offset);
    if (got == length)
        return true;
    const int slot = addressLength();
    if (got < 0 || slot <= 0 || offset < slot
        || offset + length > qint64(fileHeader.recordCount + 1) * slot
        || dataFile.size() <= offset - offset % slot)
        return false;
    std::memset(buffer + got, 0, size_t(length - got));
    return true;
}

// A store in a batch reads what it replaces more than once (the caller's read of a record
// and its overflow chain, the store's own, the copy kept of each record it overwrites):
// the file's bytes of the slots read last serve until the file itself changes.
bool DataFile::readRecentSlot(char* buffer, qint64 slot)
{
    const size_t length = size_t(slotLength);
    if (recentLength != length) {
        recentBytes.reset(new char[RecentSlots * length]);
        recentLength = length;
        std::fill(std::begin(recentSlot), std::end(recentSlot), qint64(-1));
    }
    for (int i = 0; i < RecentSlots; ++i) {
        if (recentSlot[i] == slot) {
            std::memcpy(buffer, recentBytes.get() + size_t(i) * length, length);
            return true;
        }
    }
    if (!readCounted(buffer, slotLength, slot * slotLength))
        return false;
    const int i = recentNext;
    recentNext = (recentNext + 1) % RecentSlots;
    recentSlot[i] = slot;
    std::memcpy(recentBytes.get() + size_t(i) * length, buffer, length);
    return true;
}

bool DataFile::readBytes(char* buffer, qint64 length, qint64 offset)
{
    if (heldCount == 0)
        return readCounted(buffer, length, offset);
    return eachSlotPiece(
        slotLength, offset, length, [&](qint64 slot, int within, int n, qint64 done) {
            const qint64 index = heldIndex(slot);
            if (index < 0 && n == slotLength)
                return readRecentSlot(buffer + done, slot);
            if (index < 0)
                return readCounted(buffer + done, n, slot * slotLength + within);
            if (within + n > heldEnds[size_t(index)])
                return false;
            std::memcpy(buffer + done, heldBytesAt(size_t(index)) + within, size_t(n));
            return true;
        });
}

// Held slots that grow the file (growth) or lie within it, header aside; consecutive
// whole slots go out in one write, straight from where they are held.
bool DataFile::writeSlots(bool growth)
{
    dropReadAhead();
    std::vector<qint64> due;
    for (size_t index = 0; index < heldSlotAt.size(); ++index) {
        const qint64 slot = heldSlotAt[index];
        if (slot < 0)
            continue;
        const bool grows = slot * slotLength + heldEnds[index] > heldFrom;
        if (grows == growth && (growth || slot != 0))
            due.push_back(slot);
    }
    // Stores mostly come in file order.
    if (!std::is_sorted(due.begin(), due.end()))
        std::sort(due.begin(), due.end());
    constexpr size_t MaxParts = 512;
    std::vector<iovec> parts;
    size_t i = 0;
    while (i < due.size()) {
        parts.clear();
        qint64 total = 0;
        size_t j = i;
        for (;;) {
            const size_t index = size_t(heldIndex(due[j]));
            parts.push_back({ heldBytesAt(index), size_t(heldEnds[index]) });
            total += heldEnds[index];
            if (j + 1 >= due.size() || due[j + 1] != due[j] + 1 || heldEnds[index] != slotLength
                || parts.size() >= MaxParts)
                break;
            ++j;
        }
        aboutToWrite();
        if (!writePartsJournaled(parts, total, due[i] * slotLength))
            return false;
        i = j + 1;
    }
    return true;
}

int DataFile::writeHeldGrowth()
{
    if (!holding || heldCount == 0)
        return 0;
    return writeSlots(true) ? 0 : -1;
}

int DataFile::writeHeldChanges()
{
    if (!holding || heldCount == 0)
        return 0;
    return writeSlots(false) ? 0 : -1;
}

int DataFile::writeHeldHeader()
{
    if (!holding)
        return 0;
    bool ok = true;
    const qint64 header = heldIndex(0);
    if (header >= 0 && heldEnds[size_t(header)] <= heldFrom) {
        dropReadAhead();
        aboutToWrite();
        ok = writeJournaled(heldBytesAt(size_t(header)), heldEnds[size_t(header)], 0);
    }
    forgetHeld();
    if (!ok) {
        // What the file holds is no longer known exactly.
        headerOnDisk = false;
        knownSize = -1;
    }
    heldFrom = fileSize();
    diskEnd = heldFrom;
    heldHeader = fileHeader;
    return ok ? 0 : -1;
}

std::vector<std::pair<qint64, qint64>> DataFile::heldOverwrites() const
{
    std::vector<std::pair<qint64, qint64>> ranges;
    if (!holding)
        return ranges;
    ranges.reserve(heldSlotAt.size());
    for (size_t index = 0; index < heldSlotAt.size(); ++index) {
        const qint64 slot = heldSlotAt[index];
        const qint64 start = slot * slotLength;
        if (slot >= 0 && start < heldFrom)
            ranges.emplace_back(start, qMin(start + heldEnds[index], heldFrom));
    }
    return ranges;
}

int DataFile::writeHeld()
{
    if (!holding)
        return 0;
    if (writeHeldGrowth() != 0) {
        dropHeld();
        return -1;
    }
    const bool changes = writeHeldChanges() == 0;
    const bool header = writeHeldHeader() == 0;
    return changes && header ? 0 : -1;
}

int DataFile::dropHeld()
{
    if (!holding)
        return 0;
    dropReadAhead();
    forgetHeld();
    fileHeader = heldHeader;
    headerOnDisk = false;
    lastNew = 0;
    knownSize = -1;
    diskEnd = heldFrom;
    // A growth write that failed part-way, or one written at once, may have lengthened the
    // file.
    const qint64 size = dataFile.size();
    if (size > heldFrom && !resizeJournaled(heldFrom))
        return -1;
    knownSize = heldFrom;
    return 0;
}

void DataFile::forgetHeld()
{
    peekedRecord = 0;
    for (const qint64 slot : heldSlotAt) {
        if (slot >= 0)
            heldIndexOf[size_t(slot)] = 0;
    }
    heldSlotAt.clear();
    heldEnds.clear();
    heldCount = 0;
}

int DataFile::releaseWrites()
{
    const int result = writeHeld();
    holding = false;
    heldChunks.clear();
    heldArena.reset();
    heldIndexOf = {};
    return result;
}

int DataFile::fixLink(int length)
{
    const RefHeader before = fileHeader;
    const int result = repairLinks(length > 0 ? length : kindLength);
    // The in-memory header stays the copy of what is on disk.
    if (result < 0)
        fileHeader = before;
    return result;
}

int DataFile::repairLinks(int length)
{
    if (!dataFile.isOpen())
        return -1;
    bool changed = false;
    if (length > 0 && length != fileHeader.recordLength) {
        fileHeader.maxRecords = RefMaxRecords;
        fileHeader.recordLength = quint16(length);
        fileHeader.headerLength = RefHeaderLength;
        changed = true;
    }
    const int recLength = addressLength();
    if (recLength < RefHeaderLength)
        return -1;

    // A record cut off at the end still counts: what it holds is kept, its lost end
    // becomes zeros.
    const qint64 size = dataFile.size();
    const qint64 implied = (size + recLength - 1) / recLength - 1;
    const int count = int(qBound<qint64>(0, implied, qint64(RefMaxRecords)));
    if (count != fileHeader.recordCount || cutShort) {
        fileHeader.recordCount = qint16(count);
        changed = true;
    }
    if (size % recLength != 0 && size > recLength) {
        if (!isWritable() || !resizeJournaled(qint64(count + 1) * recLength))
            return -1;
        knownSize = -1;
        dropReadAhead();
        changed = true;
    }

    std::vector<qint16> links(count + 1, 0);
    int nonzero = 0;
    for (int r = 1; r <= count; ++r) {
        if (!readWord(r, 0, &links[r]))
            return -1;
        if (links[r] != 0)
            ++nonzero;
    }

    bool sound = true;
    int walked = 0;
    const int head = fileHeader.freeHead;
    if (head != 0 && head != -1) {
        std::vector<bool> visited(count + 1, false);
        int cur = head;
        for (;;) {
            if (cur < 1 || cur > count || visited[cur]) {
                sound = false;
                break;
            }
            visited[cur] = true;
            ++walked;
            if (links[cur] == -1)
                break;
            cur = links[cur];
        }
    }

    if (!sound || walked != nonzero) {
        int first = -1;
        int last = 0;
        for (int r = 1; r <= count; ++r) {
            if (links[r] == 0)
                continue;
            if (last == 0)
                first = r;
            else if (links[last] != r && !writeWord(last, 0, qint16(r)))
                return -1;
            last = r;
        }
        if (last != 0 && links[last] != -1 && !writeWord(last, 0, -1))
            return -1;
        fileHeader.freeHead = qint16(first);
        fileHeader.deletedCount = qint16(nonzero);
        changed = true;
    } else {
        if (fileHeader.deletedCount != walked) {
            fileHeader.deletedCount = qint16(walked);
            changed = true;
        }
        if (head == 0) {
            fileHeader.freeHead = -1; // the empty chain's own mark
            changed = true;
        }
    }
    if (!changed)
        return 1;
    if (writeHeader() != 0)
        return -1;
    cutShort = false;
    return 0;
}
