// Opens a data-file set made of arbitrary bytes, as a colleague's damaged data file would
// arrive, and reads it the way the window does: the order and the stored sort, every
// record by list position and by physical number, every index key forwards and backwards.
// Then the data-file check runs on it, and the set must read afterwards without a damaged
// record or one whose image disagrees with itself, and a second check must find nothing
// left to repair.
//
// An input holds the ".ref", ".ovf" and ".idx" bytes one after the other, each later one
// after the separator "@VORNFILE@"; a missing part is a missing file. A fourth part is a
// journal left beside the set by a change that was cut off: the first opening for writing
// plays it back, and must leave no journal behind unless it says it could not. A journal
// whose header names no set (its identity is zero) is made the set's own, sums and all;
// one naming another set must be left unplayed, and so must the journal of a set that names
// a writer who may still be writing it (another host's). Behind "@LANDED@" at the end: a
// taken-over writer's note of its last write (or a taker's note of what that writer's journal
// could still reach), which the check reads and names. Behind "@BOOTS@", after all of that:
// this machine's log of its boots, which must name every boot logged into it.
#include "database.h"
#include "datafile.h"
#include "datafilecheck.h"
#include "names.h"
#include "setidentity.h"
#include "setjournal.h"
#include "setwriter.h"
#include "today.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace
{

const QByteArray Separator("@VORNFILE@");
const char* const Suffixes[3] = { ".ref", ".ovf", ".idx" };

void fail(const char* what)
{
    std::fprintf(stderr, "storefuzz: %s\n", what);
    std::abort();
}

const QString& folder()
{
    static QTemporaryDir dir;
    static const QString path = dir.path();
    if (!dir.isValid())
        fail("no temporary folder");
    return path;
}

QString setPath(const char* suffix)
{
    return folder() + QStringLiteral("/set") + QLatin1String(suffix);
}

// Writes the set; true when the input holds a journal. Behind "@LANDED@" at its end, the note
// a taken-over writer leaves of where its last write went.
bool writeSet(const QByteArray& input)
{
    const QByteArray landed("@LANDED@");
    const qsizetype noteAt = input.lastIndexOf(landed);
    const QByteArray bytes = noteAt < 0 ? input : input.left(noteAt);
    QFile::remove(SetJournal::landedWritesPath(setPath(".ref")));
    if (noteAt >= 0) {
        QFile note(SetJournal::landedWritesPath(setPath(".ref")));
        const QByteArray text = input.mid(noteAt + landed.size());
        if (!note.open(QIODevice::WriteOnly) || note.write(text) != text.size())
            fail("cannot write the note");
    }
    QList<QByteArray> parts;
    qsizetype from = 0;
    while (parts.size() < 3) {
        const qsizetype at = bytes.indexOf(Separator, from);
        if (at < 0)
            break;
        parts << bytes.mid(from, at - from);
        from = at + Separator.size();
    }
    parts << bytes.mid(from);
    // The opening refuses a records file without the data-file signature: every input long
    // enough gets it, so that what lies behind the opening is fuzzed.
    constexpr int SignatureAt = 132;
    const QByteArray signature("R\0e\0f\0D\0a\0t\0a\0F\0i\0l\0e\0\0\0", 24);
    if (!parts.isEmpty() && parts.first().size() >= SignatureAt + signature.size())
        parts.first().replace(SignatureAt, signature.size(), signature);
    for (int i = 0; i < 3; ++i) {
        QFile::remove(setPath(Suffixes[i]));
        if (i >= parts.size())
            continue;
        QFile file(setPath(Suffixes[i]));
        if (!file.open(QIODevice::WriteOnly) || file.write(parts.at(i)) != parts.at(i).size())
            fail("cannot write the set");
    }
    QFile::remove(folder() + QStringLiteral("/overflow.log"));
    const QString journal = SetJournal::journalPaths(setPath(".ref")).first();
    QFile::remove(journal);
    if (parts.size() < 4)
        return false;
    QByteArray bytes3 = parts.at(3);
    constexpr int IdentityAt = 44;
    // A journal naming no set is made the set's own, so that its play-back is fuzzed: an
    // earlier version's by device and inode, a present one by the set's identity (given to
    // a records file that has none, at the count the journal names).
    if (bytes3.size() >= IdentityAt + 16 && bytes3.mid(IdentityAt, 16) == QByteArray(16, '\0')) {
        bytes3 = SetJournal::reframed(bytes3, SetJournal::identityOf(setPath(".ref")));
        SetIdentity own;
        if (!SetIdentity::readFile(setPath(".ref"), &own)) {
            own = SetIdentity::fresh();
            own.changes = SetJournal::namedSet(bytes3).changes;
            QFile refs(setPath(".ref"));
            if (refs.size() >= SetIdentity::BlocksEnd && refs.open(QIODevice::ReadWrite))
                SetIdentity::write(refs.handle(), own, 0);
        }
        bytes3 = SetJournal::reframed(bytes3, own);
    }
    QFile file(journal);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes3) != bytes3.size())
        fail("cannot write the journal");
    return true;
}

// The opening for writing that plays a journal back.
void playJournal()
{
    DataBase db;
    db.setDatabaseFileNames(setPath(".ref"));
    if (db.openDatabase(QIODevice::ReadWrite) != 0)
        return;
    // A set that names a writer who may still be writing is only read: its journal stays.
    const bool failed = db.openNotes()
        & (DataBase::OpenChangeNotTakenBack | DataBase::OpenJournalRefused
            | DataBase::OpenLockedElsewhere | DataBase::OpenWriterUnseen);
    // What the opening tells of a change it took back: each record once, in one list, and
    // a journal that lost notes says how many (or that it cannot tell), never a count below.
    if (db.openNotes() & DataBase::OpenChangeTakenBack) {
        const QList<int> back = db.takenBackRecords();
        const QList<int> removed = db.takenBackRemovedRecords();
        QSet<int> named;
        for (const QList<int>* list : { &back, &removed }) {
            for (int p : *list) {
                if (p < 1 || named.contains(p))
                    fail("a record told twice, or one that cannot be");
                named.insert(p);
            }
        }
        if (db.takenBackUnnamedRecords() < -1)
            fail("a journal's records told short");
    } else if (!db.takenBackRecords().isEmpty() || !db.takenBackRemovedRecords().isEmpty()
        || db.takenBackUnnamedRecords() != 0) {
        fail("records told of a change not taken back");
    }
    db.closeDataBase();
    if (!failed && SetJournal::pending(SetJournal::journalPaths(setPath(".ref"))))
        fail("a journal is left after an opening that did not say it failed");
}

// The index walk visits each (key, record) pair once; a walk longer than the pages could
// hold is a loop.
void walkIndex(DataBase& db, bool forwards)
{
    const qint64 pages = QFileInfo(setPath(".idx")).size() / IdxRecordLength + 1;
    const qint64 limit = pages * 20 + 20;
    db.clearIndexKey(QString());
    for (qint64 steps = 0;; ++steps) {
        if (steps > limit)
            fail("the index walk does not end");
        const int r = forwards ? db.nextKey() : db.prevKey();
        if (r <= 0)
            break;
        if (db.foundKey().size() > 25)
            fail("an index key longer than a key can be");
    }
}

// Reads everything; returns the number of records that read as damaged.
int readSet(QIODevice::OpenMode mode)
{
    DataBase db;
    db.setDatabaseFileNames(setPath(".ref"));
    if (db.openDatabase(mode) != 0)
        return 0;
    db.adjustRecordNumber(db.expandVectors(0));
    db.initializeloc();
    db.setxloc();
    if (db.sortStored())
        db.restoreSortOrder();
    int damaged = 0;
    tagDataItems buffer;
    db.clearItems(&buffer, FullAccess);
    for (int n = 1; n <= db.recordNumber(); ++n) {
        if (db.getData(n, &buffer) == DataBase::ReadDamaged)
            ++damaged;
    }
    tagDataItems raw;
    db.clearItems(&raw, RawAccess);
    for (int p = 1; p <= db.totalPhysicalRecordNumber(); ++p) {
        db.getRawData(p, &raw);
        // As a sort reads: one item and the group.
        db.getRawData(p, &raw, 1u << (p % StoredItemCount) | 1u << 8);
    }
    if (db.indexReady()) {
        walkIndex(db, true);
        walkIndex(db, false);
        if (db.recordNumber() > 0) {
            db.getData(1, &buffer);
            for (const QString& key : db.indexKeys(buffer))
                db.findKey(key);
        }
    }
    db.closeDataBase();
    return damaged;
}

// Runs the data-file check as the window does; true when it repaired all it found.
bool check(QVector<bool>* results)
{
    DataFile ref(RefRecordLength);
    DataFile ovf(OvfRecordLength);
    DataFile idx(IdxRecordLength);
    ref.setFileName(setPath(".ref"));
    ovf.setFileName(setPath(".ovf"));
    idx.setFileName(setPath(".idx"));
    if (ref.openFile(QIODevice::ReadWrite) < 0 || ovf.openFile(QIODevice::ReadWrite) < 0)
        return false;
    const bool indexOpen = idx.openFile(QIODevice::ReadWrite) >= 0;
    DataFileCheck c(ref, ovf, indexOpen ? &idx : nullptr);
    *results = c.checkDataFiles(QStringLiteral("set"), folder());
    // A check that wrote names what a taken-over writer's note says and gives the note up
    // (its run removes it once the repairs are on the disk).
    const QString note = SetJournal::landedWritesPath(setPath(".ref"));
    if (c.allRepaired() && QFileInfo(note).isFile() && c.landedNoteNamed() != note)
        fail("the note of a taken-over writer's last write is kept after a check");
    if (!c.landedNoteNamed().isEmpty())
        QFile::remove(c.landedNoteNamed());
    return c.allRepaired();
}

// After a check that repaired all it found, every record's image agrees with itself:
// its offsets, texts and overflow chain are what its items need, and it holds no value
// the store does not write (reserved units, a chain's last link, bytes behind its end).
void requireWholeRecords()
{
    DataFile ref(RefRecordLength);
    DataFile ovf(OvfRecordLength);
    ref.setFileName(setPath(".ref"));
    ovf.setFileName(setPath(".ovf"));
    if (ref.openFile(QIODevice::ReadOnly) < 0 || ovf.openFile(QIODevice::ReadOnly) < 0)
        return;
    for (int r = 1; r <= ref.recordCount(); ++r) {
        if (DataFileCheck::recordState(ref, ovf, r) != DataFileCheck::RecordWhole)
            fail("a record's image disagrees with itself after the check");
    }
}

} // namespace

// The log at the harness's own place holds log; any boot then logged reads as logged, and
// the log stays within its length.
void checkBootLog(const QByteArray& log)
{
    static int round = 0;
    const QString path = SetWriter::bootLogPath();
    QFile::remove(path);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(log) != log.size())
            fail("cannot write the boot log");
    }
    const QList<QByteArray> lines = log.left(4096).split('\n');
    for (const QByteArray& line : lines)
        (void)SetWriter::bootLogged(line);
    const QByteArray boot = "fuzz-boot-" + QByteArray::number(++round);
    SetWriter::setThisMachine(boot, QByteArray());
    SetWriter::logThisBoot();
    const bool logged = SetWriter::bootLogged(boot);
    SetWriter::setThisMachine(QByteArray(), QByteArray());
    if (!logged)
        fail("a boot just logged is not in the log");
    if (QFileInfo(path).size() > log.size() + 64
        && QFileInfo(path).size() > qint64(SetWriter::BootLogLength) * 64)
        fail("the boot log grows past its length");
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    static const bool ready = [] {
        setFieldSeparators({});
        Today::set(QDate(2024, 5, 10));
        SetWriter::setBootLogPath(folder() + QStringLiteral("/boots"));
        return true;
    }();
    Q_UNUSED(ready);
    QByteArray input(reinterpret_cast<const char*>(data), int(size));
    const QByteArray boots("@BOOTS@");
    const qsizetype bootsAt = input.lastIndexOf(boots);
    if (bootsAt >= 0) {
        checkBootLog(input.mid(bootsAt + boots.size()));
        input.truncate(bootsAt);
    }
    if (writeSet(input))
        playJournal();
    readSet(QIODevice::ReadOnly);
    QVector<bool> first;
    if (!check(&first))
        return 0;
    requireWholeRecords();
    if (readSet(QIODevice::ReadWrite) > 0)
        fail("a record reads as damaged after the check repaired the set");
    QVector<bool> second;
    if (!check(&second) || second.mid(0, 3) != QVector<bool>(3, true))
        fail("a second check still finds damage");
    return 0;
}
