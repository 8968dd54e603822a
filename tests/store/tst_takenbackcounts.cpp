#include "changefixture.h"
#include "database.h"
#include "datafile.h"
#include "disktrace.h"
#include "limitedwrites.h"
#include "refheader.h"
#include "savefilecommit.h"
#include "setjournal.h"
#include "storefixture.h"
#include "testsupport.h"
#include "today.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <algorithm>
#include <csignal>
#include <sys/wait.h>

// The opening that takes back a change cut off by a kill names every record the change was
// about, not only those it had reached: a restore of 10,000 deleted records killed at any
// write names all 10,000 as deleted still, a delete of 10,000 all as they were. Where the
// journal no longer names them all (cut off or damaged), the opening says how many it lacks.
namespace Counts
{

constexpr int Records = 10000;
constexpr int Added = 1000;
constexpr int OneSaved = 5000;
constexpr int OneDeleted = 7;
constexpr int OneRestored = 4321;

tagDataItems smallItems(int k, const QString& title = QStringLiteral("Paper"))
{
    tagDataItems items;
    items.item[0] = QStringLiteral("24/05/10");
    items.item[1] = QStringLiteral("Writer%1 W").arg(k);
    items.item[2] = QStringLiteral("%1 %2").arg(title).arg(k);
    items.item[3] = QStringLiteral("J Cut 3:%1-9").arg(k);
    items.item[4] = QStringLiteral("2004");
    items.item[5] = QStringLiteral("cells, growth");
    items.item[8] = QStringLiteral("EJ");
    return items;
}

bool deleteRange(DataBase* db, int from, int to)
{
    tagDataItems record;
    db->clearItems(&record, RawAccess);
    BatchScope batch(db);
    for (int p = from; p <= to; ++p) {
        const bool read = db->getRawData(p, &record) == 0;
        if (db->deleteRecord(p) != 0 || !read || db->deleteIndex(p, &record) < 0)
            return false;
    }
    return batch.end() == 0;
}

// The change named kind over the open set; false when it failed.
bool runChange(DataBase* db, const QString& kind)
{
    if (kind == QLatin1String("restore"))
        return db->restoreDeleted(db->deletedChain()).commit == 0;
    if (kind == QLatin1String("restore one"))
        return db->undeleteRecord(OneRestored) == OneRestored;
    if (kind == QLatin1String("delete"))
        return deleteRange(db, 1, Records);
    if (kind == QLatin1String("delete one"))
        return db->deleteRecord(OneDeleted) == 0;
    if (kind == QLatin1String("import")) {
        BatchScope batch(db);
        for (int k = 1; k <= Added; ++k) {
            if (Refused::storeNew(db, smallItems(Records + k)) != DataBase::PutNew)
                return false;
        }
        return batch.end() == 0;
    }
    if (kind == QLatin1String("fields")) {
        // As Replace's batch of 1,000 records.
        BatchScope batch(db);
        for (int k = 0; k < Added; ++k) {
            const int n = 1 + 10 * k;
            if (Refused::change(db, n, smallItems(n, QStringLiteral("Replaced")))
                != DataBase::PutExisting)
                return false;
        }
        return batch.end() == 0;
    }
    if (kind == QLatin1String("sort")) {
        // The list stored in reverse order, as the sort order's save stores it.
        BatchScope batch(db);
        const int count = db->recordNumber();
        for (int row = 1; row <= count; ++row) {
            const int p = count + 1 - row;
            short links[2] = { short(row > 1 ? p + 1 : 0), short(row < count ? p - 1 : -1) };
            if (db->putSortLink(p, links) != 0)
                return false;
        }
        return batch.end() == 0;
    }
    if (kind == QLatin1String("save"))
        return Refused::change(db, OneSaved, Refused::itemsWithPieces(2, 0, u'S'))
            == DataBase::PutExisting;
    if (kind == QLatin1String("new") || kind == QLatin1String("new other")) {
        // A new record saved alone, as the editor saves it: on the disk before it is called
        // stored. Its overflow chain is written before its record.
        db->setSyncEachStore(true);
        const bool other = kind == QLatin1String("new other");
        return Refused::storeNew(
                   db, Refused::itemsWithPieces(other ? 3 : 2, 0, other ? u'O' : u'N'))
            == DataBase::PutNew;
    }
    if (kind == QLatin1String("batch with a failed new")) {
        // Three records added in a batch, then a fourth whose overflow records the full
        // overflow file refuses: the batch goes on without it.
        BatchScope batch(db);
        for (int k = 1; k <= 3; ++k) {
            if (Refused::storeNew(db, smallItems(Records + 1 + k)) != DataBase::PutNew)
                return false;
        }
        if (Refused::storeNew(db, Refused::itemsWithPieces(2, 0, u'F')) == DataBase::PutNew)
            return false;
        return batch.end() == 0;
    }
    return false;
}

// The records (physical numbers) the change named kind is about.
QList<int> recordsOf(const QString& kind)
{
    QList<int> records;
    const auto range = [&records](int from, int to) {
        for (int p = from; p <= to; ++p)
            records << p;
    };
    if (kind == QLatin1String("restore") || kind == QLatin1String("delete")
        || kind == QLatin1String("sort"))
        range(1, Records);
    else if (kind == QLatin1String("import"))
        range(Records + 1, Records + Added);
    else if (kind == QLatin1String("new"))
        records << Records + 1;
    else if (kind == QLatin1String("fields"))
        for (int k = 0; k < Added; ++k)
            records << 1 + 10 * k;
    else if (kind == QLatin1String("save"))
        records << OneSaved;
    else if (kind == QLatin1String("delete one"))
        records << OneDeleted;
    else if (kind == QLatin1String("restore one"))
        records << OneRestored;
    return records;
}

// Whether the change's records were live before it (named back) or not (named removed).
bool aboutLiveRecords(const QString& kind)
{
    return !kind.startsWith(QLatin1String("restore")) && kind != QLatin1String("import")
        && kind != QLatin1String("new");
}

bool quickSync(int)
{
    return true;
}

int writesSeen = 0;
int firstJournaled = 0; // the first write before which the journal held the change
QString journalPath;

void countWrite()
{
    ++writesSeen;
    if (firstJournaled == 0 && SetJournal::pending({ journalPath }))
        firstJournaled = writesSeen;
}

// Every record's bytes (its records-file record and its overflow chain), and the free
// chain's head and count, as the files hold them.
QStringList differences(const QString& path, const QString& expected)
{
    const QByteArray ref = TestSupport::readAll(path);
    const QByteArray ovf = TestSupport::readAll(makeFileName(path, QStringLiteral(".ovf")));
    const QByteArray eref = TestSupport::readAll(expected);
    const QByteArray eovf = TestSupport::readAll(makeFileName(expected, QStringLiteral(".ovf")));
    QStringList wrong;
    if (ref.size() != eref.size())
        wrong
            << QStringLiteral("records file of %1 bytes, not %2").arg(ref.size()).arg(eref.size());
    const auto record = [](const QByteArray& r, const QByteArray& o, int p) {
        QByteArray bytes = r.mid(qint64(p) * RefRecordLength, RefRecordLength);
        if (bytes.size() < 14)
            return bytes;
        qint16 next = getWord(bytes.constData(), 12);
        for (int step = 0; next > 0 && step < 16 && qint64(next + 1) * OvfRecordLength <= o.size();
             ++step) {
            const QByteArray piece = o.mid(qint64(next) * OvfRecordLength, OvfRecordLength);
            bytes += piece;
            next = getWord(piece.constData(), 2);
        }
        return bytes;
    };
    const int records = int(qMax(ref.size(), eref.size()) / RefRecordLength);
    for (int p = 1; p < records && wrong.size() < 10; ++p) {
        if (record(ref, ovf, p) != record(eref, eovf, p))
            wrong << QStringLiteral("record %1 not as before").arg(p);
    }
    return wrong;
}

} // namespace Counts

// Arguments: the set's records file, the change (Counts::runChange) and the write before
// which the child is killed.
VORN_TEST_CHILD(takenbackcounts_change)
{
    Today::set(QDate(2024, 5, 10));
    setSyncOverride(Counts::quickSync);
    auto db = Refused::openSet(arguments.at(0), false);
    if (!db)
        TestSupport::endChild(3);
    StoreFixture::killAtWriteNumber(arguments.at(2).toInt());
    const bool done = Counts::runChange(db.get(), arguments.at(1));
    TestSupport::endChild(done ? 0 : 2);
}

namespace Counts
{

QString fullDiskJournal;

// A change that leaves the set as a first one left it: a record's sort links written as
// they are read.
bool primeSession(DataBase* db)
{
    // Read: the free-chain word, then the two links; written: the two links.
    short words[3] = { 0, 0, 0 };
    return db->getSortLink(2, words) == 0 && db->putSortLink(2, words + 1) == 0;
}

// Kills the process once the journal holding the change is synced, before the change's first
// write to the set.
void killAtJournalSync(const DiskTrace::Op& op)
{
    if (op.kind == DiskTrace::Sync && op.path == fullDiskJournal)
        ::raise(SIGKILL);
}

} // namespace Counts

// Arguments: the set's records file, the change, the journal's size limit in bytes, and what
// follows the change the full disk refused: "kill" (the program dies at once), "close" (it
// closes the set) or "again" (the disk has room again and the same change is killed once its
// journal holds it). Exit 0 when the change was refused, 1 when it went through.
VORN_TEST_CHILD(takenbackcounts_fulldisk)
{
    Today::set(QDate(2024, 5, 10));
    setSyncOverride(Counts::quickSync);
    auto db = Refused::openSet(arguments.at(0), false);
    if (!db)
        TestSupport::endChild(3);
    const QString kind = arguments.at(1);
    const qint64 limit = arguments.at(2).toLongLong();
    const QString then = arguments.at(3);
    // The session's first change names the writer in the set, so that the full disk meets the
    // refused change's journal first.
    if (!Counts::primeSession(db.get()))
        TestSupport::endChild(5);
    const int done = runWithFileLimit(limit, [&]() { return Counts::runChange(db.get(), kind); });
    if (done != 0)
        TestSupport::endChild(1);
    if (then == QLatin1String("close")) {
        db.reset();
        TestSupport::endChild(0);
    }
    if (then == QLatin1String("again")) {
        Counts::fullDiskJournal
            = QFileInfo(SetJournal::journalPaths(arguments.at(0)).first()).absoluteFilePath();
        DiskTrace::setListener(Counts::killAtJournalSync);
        Counts::runChange(db.get(), kind);
        TestSupport::endChild(4);
    }
    TestSupport::endChild(0);
}

class TestTakenBackCounts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init()
    {
        Today::set(QDate(2024, 5, 10));
        setSyncOverride(Counts::quickSync);
    }
    void cleanup()
    {
        Today::set(QDate());
        setSyncOverride(nullptr);
        DataFile::setBeforeWrite(nullptr);
    }
    void everyRecordOfTheChangeNamed_data();
    void everyRecordOfTheChangeNamed();
    void journalThatLostNotesSaysSo_data();
    void journalThatLostNotesSaysSo();
    void journalCutAtEachByteOfItsTally();
    void journalCutAtEachByteOfItsHead_data();
    void journalCutAtEachByteOfItsHead();
    void fullDiskInTheHeadersWrite_data();
    void fullDiskInTheHeadersWrite();
    void newRecordsNumberTakenAgain_data();
    void newRecordsNumberTakenAgain();
    void failedNewStoreInBatchNotNamed();

private:
    QString baseOf(const QString& kind) const
    {
        return kind.startsWith(QLatin1String("restore")) ? deletedBase : liveBase;
    }
    // A copy of the kind's set (or of base) at trial, killed in the change at its write n.
    bool killed(const QString& kind, int n, const QString& trial, const QString& base = {});
    // The writes the change makes on a copy of base (all), the first of them with the
    // journal holding the change (first).
    bool countWrites(const QString& base, const QString& kind, int* first, int* all);

    QTemporaryDir dir;
    QString liveBase;
    QString deletedBase;
    QMap<QString, int> writes; // of each change, counted once
    QMap<QString, int> firstWrites; // of each change, the first with the journal written
};

void TestTakenBackCounts::initTestCase()
{
    QVERIFY(dir.isValid());
    Today::set(QDate(2024, 5, 10));
    setSyncOverride(Counts::quickSync);
    liveBase = dir.filePath(QStringLiteral("live.ref"));
    deletedBase = dir.filePath(QStringLiteral("deleted.ref"));
    {
        auto db = Refused::openSet(liveBase, true);
        QVERIFY(db);
        BatchScope batch(db.get());
        for (int k = 1; k <= Counts::Records; ++k)
            QCOMPARE(Refused::storeNew(db.get(), Counts::smallItems(k)), int(DataBase::PutNew));
        QCOMPARE(batch.end(), 0);
    }
    QVERIFY(TestSupport::copySet(liveBase, deletedBase));
    {
        auto db = Refused::openSet(deletedBase, false);
        QVERIFY(db);
        QVERIFY(Counts::deleteRange(db.get(), 1, Counts::Records));
        QCOMPARE(db->deletedNumber(), Counts::Records);
    }
    // The writes each change makes, on a copy.
    for (const char* name : { "restore", "restore one", "delete", "delete one", "import", "fields",
             "sort", "save", "new" }) {
        const QString kind = QLatin1String(name);
        int first = 0;
        int all = 0;
        QVERIFY2(countWrites(baseOf(kind), kind, &first, &all), name);
        writes.insert(kind, all);
        firstWrites.insert(kind, first);
    }
    setSyncOverride(nullptr);
}

bool TestTakenBackCounts::countWrites(
    const QString& base, const QString& kind, int* first, int* all)
{
    const QString counting = dir.filePath(QStringLiteral("count.ref"));
    if (!TestSupport::copySet(base, counting))
        return false;
    auto db = Refused::openSet(counting, false);
    if (!db)
        return false;
    Counts::writesSeen = 0;
    Counts::firstJournaled = 0;
    Counts::journalPath = SetJournal::journalPaths(counting).first();
    DataFile::setBeforeWrite(Counts::countWrite);
    const bool done = Counts::runChange(db.get(), kind);
    DataFile::setBeforeWrite(nullptr);
    *all = Counts::writesSeen;
    *first = Counts::firstJournaled;
    return done && *first > 0;
}

bool TestTakenBackCounts::killed(
    const QString& kind, int n, const QString& trial, const QString& base)
{
    if (!TestSupport::copySet(base.isEmpty() ? baseOf(kind) : base, trial))
        return false;
    const int status = TestSupport::waitChild(
        TestSupport::startChild("takenbackcounts_change", { trial, kind, QString::number(n) }));
    return status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

void TestTakenBackCounts::everyRecordOfTheChangeNamed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("write");
    for (auto it = writes.cbegin(); it != writes.cend(); ++it) {
        // The first write once the journal holds the change: before it, the writer's session
        // is written (a kill there leaves nothing to take back).
        const int first = firstWrites.value(it.key());
        QList<int> at = { first, qMax(first, it.value() / 2), it.value() };
        at.erase(std::unique(at.begin(), at.end()), at.end());
        for (int n : at)
            QTest::addRow("%s, killed at write %d of %d", qPrintable(it.key()), n, it.value())
                << it.key() << n;
    }
}

// Killed early, in the middle or at its last write, each change is taken back whole and
// every record it was about is named, once: back when it was live before, else removed
// (a restored one stays deleted, an added one is gone); none that it was not about.
void TestTakenBackCounts::everyRecordOfTheChangeNamed()
{
    QFETCH(QString, kind);
    QFETCH(int, write);
    QTemporaryDir rowDir;
    const QString trial = rowDir.filePath(QStringLiteral("trial.ref"));
    QVERIFY(killed(kind, write, trial));
    auto db = Refused::openSet(trial, false);
    QVERIFY(db);
    QVERIFY(db->openNotes() & DataBase::OpenChangeTakenBack);
    const QList<int> back = db->takenBackRecords();
    const QList<int> removed = db->takenBackRemovedRecords();
    const QList<int> expected = Counts::recordsOf(kind);
    QCOMPARE(db->takenBackUnnamedRecords(), 0);
    if (Counts::aboutLiveRecords(kind)) {
        QCOMPARE(back.size(), expected.size());
        QCOMPARE(back, expected);
        QVERIFY(removed.isEmpty());
    } else {
        QCOMPARE(removed.size(), expected.size());
        QCOMPARE(removed, expected);
        QVERIFY(back.isEmpty());
    }
    // The data as before the change: every record, and the free chain, in its order.
    auto before = Refused::openSet(baseOf(kind), false);
    QVERIFY(before);
    QCOMPARE(db->deletedChain(), before->deletedChain());
    before.reset();
    db.reset();
    const QStringList wrong = Counts::differences(trial, baseOf(kind));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1String(", "))));
}

namespace Counts
{

constexpr int HeaderBytes = 12 + 8 + 3 * 8 + 16 + 8 + 4;
constexpr int NoteEntry = 3;

struct JournalEntry {
    qsizetype at;
    qsizetype size;
    quint32 id;
    qint64 offset;
};

// The entries of a journal whose sums hold, in order.
QList<JournalEntry> entriesOf(const QByteArray& journal)
{
    QList<JournalEntry> entries;
    for (qsizetype at = HeaderBytes; at + 20 <= journal.size();) {
        const quint32 id = qFromLittleEndian<quint32>(journal.constData() + at);
        const quint32 length = qFromLittleEndian<quint32>(journal.constData() + at + 12);
        const qsizetype total = 16 + qsizetype(length) + 4;
        if (id > 3 || at + total > journal.size())
            break;
        entries.append({ at, total, id, qFromLittleEndian<qint64>(journal.constData() + at + 4) });
        at += total;
    }
    return entries;
}

} // namespace Counts

void TestTakenBackCounts::journalThatLostNotesSaysSo_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<int>("unnamed");
    QTest::addColumn<int>("named");
    // Cut within the notes: the tally tells how many it lacks.
    QTest::newRow("cut after 100 notes") << QStringLiteral("cut 100") << 9900 << 100;
    QTest::newRow("cut after the first note") << QStringLiteral("cut 1") << 9999 << 1;
    QTest::newRow("cut inside a note") << QStringLiteral("torn 50") << 9950 << 50;
    // A note whose bytes changed: the notes after it are not read.
    QTest::newRow("note 4000 damaged") << QStringLiteral("flip 4000") << 6001 << 3999;
    // Cut before the notes the header's write holds, or between their tally's two notes:
    // the header tells how many.
    QTest::newRow("cut before the tally") << QStringLiteral("header cut") << 10000 << 0;
    QTest::newRow("cut inside the tally") << QStringLiteral("tally cut") << 10000 << 0;
    // The same journal as an earlier version wrote it, its header telling no count: whole, it
    // names them all; cut between its tally's two notes, how many is not known.
    QTest::newRow("earlier version's, whole") << QStringLiteral("earlier whole") << 0 << 10000;
    QTest::newRow("earlier version's, cut inside the tally")
        << QStringLiteral("earlier tally") << -1 << 0;
    QTest::newRow("earlier version's, cut before the tally")
        << QStringLiteral("earlier header") << -1 << 0;
    // Notes without a tally (as an earlier version wrote them): not known to be all.
    QTest::newRow("notes without a tally") << QStringLiteral("untallied") << -1 << 10000;
    // Ten notes gone from the middle, the rest whole: ten lacking.
    QTest::newRow("ten notes gone") << QStringLiteral("gone 10") << 10 << 9990;
}

// A restore of 10,000 killed before it wrote to the set's records, its journal then cut or
// damaged among its notes: the opening takes the change back (nothing of it reached the
// records), names what the journal still names, and says how many records it lacks, or that
// it cannot tell.
void TestTakenBackCounts::journalThatLostNotesSaysSo()
{
    QFETCH(QString, shape);
    QFETCH(int, unnamed);
    QFETCH(int, named);
    QTemporaryDir rowDir;
    const QString trial = rowDir.filePath(QStringLiteral("damaged.ref"));
    QVERIFY(killed(QStringLiteral("restore"), firstWrites.value(QStringLiteral("restore")), trial));
    const QString path = SetJournal::journalPaths(trial).first();
    QByteArray journal = TestSupport::readAll(path);
    const QList<Counts::JournalEntry> entries = Counts::entriesOf(journal);
    // The tally's two notes, then the records' notes.
    QVERIFY(entries.size() >= 2 + Counts::Records);
    QCOMPARE(entries.at(0).id, quint32(Counts::NoteEntry));
    QCOMPARE(entries.at(0).offset, qint64(0));
    QCOMPARE(entries.at(1).offset, qint64(Counts::Records));
    const QStringList words = shape.split(u' ');
    const int k = words.value(1).toInt();
    const auto noteAt = [&](int i) { return entries.at(2 + i).at; };
    if (words.first() == QLatin1String("cut"))
        journal.truncate(noteAt(k));
    else if (words.first() == QLatin1String("torn"))
        journal.truncate(noteAt(k) + 7);
    else if (words.first() == QLatin1String("flip"))
        journal[noteAt(k - 1) + 5] = char(journal.at(noteAt(k - 1) + 5) ^ 0x10);
    else if (words.first() == QLatin1String("tally"))
        journal.truncate(entries.at(1).at);
    else if (words.first() == QLatin1String("header"))
        journal.truncate(entries.at(0).at);
    else if (words.first() == QLatin1String("untallied"))
        journal.remove(entries.at(0).at, entries.at(0).size + entries.at(1).size);
    else if (words.first() == QLatin1String("gone"))
        journal.remove(noteAt(500), noteAt(500 + k) - noteAt(500));
    if (words.first() == QLatin1String("earlier")) {
        journal = SetJournal::uncounted(journal);
        QCOMPARE(Counts::entriesOf(journal).size(), entries.size());
        if (words.at(1) == QLatin1String("tally"))
            journal.truncate(entries.at(1).at);
        else if (words.at(1) == QLatin1String("header"))
            journal.truncate(entries.at(0).at);
    }
    QVERIFY(TestSupport::writeAll(path, journal));

    auto db = Refused::openSet(trial, false);
    QVERIFY(db);
    QVERIFY(db->openNotes() & DataBase::OpenChangeTakenBack);
    QCOMPARE(db->takenBackUnnamedRecords(), unnamed);
    QVERIFY(db->takenBackRecords().isEmpty());
    QCOMPARE(db->takenBackRemovedRecords().size(), named);
    QCOMPARE(db->deletedNumber(), Counts::Records);
    db.reset();
    const QStringList wrong = Counts::differences(trial, deletedBase);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1String(", "))));
}

// The same restore's journal cut at each byte of its tally and at a few places among its first
// notes: an opening that takes the change back never tells fewer records
// than the change was about, and the records are as before.
void TestTakenBackCounts::journalCutAtEachByteOfItsTally()
{
    QTemporaryDir rowDir;
    const QString trial = rowDir.filePath(QStringLiteral("killed.ref"));
    QVERIFY(killed(QStringLiteral("restore"), firstWrites.value(QStringLiteral("restore")), trial));
    const QByteArray journal = TestSupport::readAll(SetJournal::journalPaths(trial).first());
    const QList<Counts::JournalEntry> entries = Counts::entriesOf(journal);
    QVERIFY(entries.size() >= 2 + Counts::Records);
    QVERIFY(entries.at(0).id == quint32(Counts::NoteEntry));
    // Earlier versions play it: a header of another kind would read to them as one cut off
    // before it was whole, and the journal would be removed unplayed.
    QCOMPARE(journal.left(12), QByteArray("VornJournal3"));
    QCOMPARE(entries.at(0).at, qsizetype(Counts::HeaderBytes));
    // Each byte of the tally's first note, then a few cuts on through its second and the
    // first record's note.
    QList<qsizetype> cuts;
    for (qsizetype at = entries.at(0).at; at < entries.at(1).at; ++at)
        cuts << at;
    cuts << entries.at(1).at + 7 << entries.at(2).at << entries.at(2).at + 7 << entries.at(3).at;
    QStringList wrong;
    QStringList understated;
    for (const qsizetype cut : std::as_const(cuts)) {
        const QString path = rowDir.filePath(QStringLiteral("cut%1.ref").arg(cut));
        QVERIFY(TestSupport::copySet(trial, path));
        QVERIFY(TestSupport::writeAll(SetJournal::journalPaths(path).first(), journal.left(cut)));
        auto db = Refused::openSet(path, false);
        QVERIFY(db);
        const int unnamed = db->takenBackUnnamedRecords();
        const int named = int(db->takenBackRemovedRecords().size() + db->takenBackRecords().size());
        if ((db->openNotes() & DataBase::OpenChangeTakenBack) && unnamed == 0
            && named < Counts::Records)
            understated << QStringLiteral("cut at %1 (tally at %2): %3 named, none said lacking")
                               .arg(cut)
                               .arg(entries.at(0).at)
                               .arg(named);
        db.reset();
        const QStringList changed = Counts::differences(path, deletedBase);
        if (!changed.isEmpty())
            wrong
                << QStringLiteral("cut at %1: %2").arg(cut).arg(changed.join(QLatin1String(", ")));
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1String("; "))));
    QVERIFY2(understated.isEmpty(), qPrintable(understated.join(QLatin1String("; "))));
}

void TestTakenBackCounts::journalCutAtEachByteOfItsHead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QList<int>>("cuts");
    QList<int> every;
    for (int cut = 0; cut <= 80; ++cut)
        every << cut;
    // Each byte of the header and of its tally's first note, then a few among the notes.
    const QList<int> some = { 0, 44, 63, 64, 71, 72, 79, 80, 92, 112 };
    QTest::newRow("a new record") << QStringLiteral("new") << every;
    QTest::newRow("a deleted record restored") << QStringLiteral("restore one") << some;
    QTest::newRow("10,000 records restored") << QStringLiteral("restore") << some;
}

// A change killed at its first overwrite, its journal then cut at each byte of its header
// and first notes, as a power cut in the header's write could leave it: an opening never crashes,
// the records are as before, and a change taken back names only records it was about, all of them
// unless it says that it lacks some.
void TestTakenBackCounts::journalCutAtEachByteOfItsHead()
{
    QFETCH(QString, kind);
    QFETCH(QList<int>, cuts);
    QTemporaryDir rowDir;
    // A new record is cut at every byte: in a set of 50 records, so that each cut's copy is
    // small.
    QString base = baseOf(kind);
    QList<int> expected = Counts::recordsOf(kind);
    int first = firstWrites.value(kind);
    if (kind == QLatin1String("new")) {
        base = rowDir.filePath(QStringLiteral("small.ref"));
        auto db = Refused::openSet(base, true);
        QVERIFY(db);
        BatchScope batch(db.get());
        for (int k = 1; k <= 50; ++k)
            QCOMPARE(Refused::storeNew(db.get(), Counts::smallItems(k)), int(DataBase::PutNew));
        QCOMPARE(batch.end(), 0);
        db.reset();
        int all = 0;
        QVERIFY(countWrites(base, kind, &first, &all));
        expected = { 51 };
    }
    const QString trial = rowDir.filePath(QStringLiteral("killed.ref"));
    QVERIFY(killed(kind, first, trial, base));
    const QByteArray journal = TestSupport::readAll(SetJournal::journalPaths(trial).first());
    QVERIFY(journal.size() > Counts::HeaderBytes);
    QStringList wrong;
    for (const int cut : std::as_const(cuts)) {
        // One copy at a time: each is the whole set.
        QTemporaryDir cutDir(rowDir.filePath(QStringLiteral("cutXXXXXX")));
        const QString path = cutDir.filePath(QStringLiteral("cut.ref"));
        QVERIFY(TestSupport::copySet(trial, path));
        QVERIFY(TestSupport::writeAll(SetJournal::journalPaths(path).first(), journal.left(cut)));
        auto db = Refused::openSet(path, false);
        QVERIFY(db);
        const int unnamed = db->takenBackUnnamedRecords();
        QList<int> named = db->takenBackRecords() + db->takenBackRemovedRecords();
        std::sort(named.begin(), named.end());
        for (int p : std::as_const(named)) {
            if (!expected.contains(p))
                wrong << QStringLiteral("cut at %1: record %2 named").arg(cut).arg(p);
        }
        if ((db->openNotes() & DataBase::OpenChangeTakenBack) && unnamed == 0
            && named.size() < expected.size())
            wrong << QStringLiteral("cut at %1: %2 named, none said lacking")
                         .arg(cut)
                         .arg(named.size());
        if (unnamed > 0 && named.size() + unnamed < expected.size())
            wrong << QStringLiteral("cut at %1: %2 named, %3 said lacking")
                         .arg(cut)
                         .arg(named.size())
                         .arg(unnamed);
        db.reset();
        const QStringList changed = Counts::differences(path, base);
        if (!changed.isEmpty())
            wrong
                << QStringLiteral("cut at %1: %2").arg(cut).arg(changed.join(QLatin1String(", ")));
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1String("; "))));
}

void TestTakenBackCounts::fullDiskInTheHeadersWrite_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QString>("then");
    // Inside the header, at its end, inside and after the tally, among the notes.
    const QList<qint64> limits = { 0, 71, 72, 92, 131, 4096 };
    for (const char* kind : { "new", "restore one", "restore" }) {
        for (const char* then : { "kill", "close", "again" }) {
            for (qint64 limit : limits) {
                // 10,000 records' notes: only where they differ from one record's.
                if (qstrcmp(kind, "restore") == 0 && limit != 72 && limit != 4096)
                    continue;
                QTest::addRow("%s, journal at most %lld bytes, then %s", kind, limit, then)
                    << QString::fromLatin1(kind) << limit << QString::fromLatin1(then);
            }
        }
    }
}

// A full disk cuts the journal's first write (its header and the notes it counts) at any
// byte: the change is refused, and whatever the program does next (dies, closes, or writes
// the change again once there is room and is killed in it), the next opening finds the
// records as before and never names a record the change was not about, nor says that none
// lacks where the journal no longer names them all.
void TestTakenBackCounts::fullDiskInTheHeadersWrite()
{
    QFETCH(QString, kind);
    QFETCH(qint64, limit);
    QFETCH(QString, then);
    QTemporaryDir rowDir;
    const QString trial = rowDir.filePath(QStringLiteral("full.ref"));
    QVERIFY(TestSupport::copySet(baseOf(kind), trial));
    {
        auto db = Refused::openSet(trial, false);
        QVERIFY(db);
        QVERIFY(Counts::primeSession(db.get()));
    }
    const QString before = rowDir.filePath(QStringLiteral("before.ref"));
    QVERIFY(TestSupport::copySet(trial, before));
    const int status = TestSupport::waitChild(TestSupport::startChild(
        "takenbackcounts_fulldisk", { trial, kind, QString::number(limit), then }));
    if (then == QLatin1String("again"))
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL,
            qPrintable(QString::number(status)));
    else
        QVERIFY2(
            WIFEXITED(status) && WEXITSTATUS(status) == 0, qPrintable(QString::number(status)));
    auto db = Refused::openSet(trial, false);
    QVERIFY(db);
    const QList<int> expected = Counts::recordsOf(kind);
    const int unnamed = db->takenBackUnnamedRecords();
    QList<int> named = db->takenBackRecords() + db->takenBackRemovedRecords();
    std::sort(named.begin(), named.end());
    for (int p : std::as_const(named))
        QVERIFY2(expected.contains(p), qPrintable(QString::number(p)));
    if (then == QLatin1String("again")) {
        QVERIFY(db->openNotes() & DataBase::OpenChangeTakenBack);
        QCOMPARE(unnamed, 0);
        QCOMPARE(named, expected);
    } else {
        // The refused change wrote nothing to the set: there is nothing to take back.
        QVERIFY2(!(db->openNotes() & DataBase::OpenChangeTakenBack),
            qPrintable(QStringLiteral("%1 named, %2 lacking").arg(named.size()).arg(unnamed)));
    }
    db.reset();
    const QStringList changed = Counts::differences(trial, before);
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1String(", "))));
}

void TestTakenBackCounts::newRecordsNumberTakenAgain_data()
{
    QTest::addColumn<int>("write");
    const int first = firstWrites.value(QStringLiteral("new"));
    const int last = writes.value(QStringLiteral("new"));
    QList<int> at = { first, (first + last) / 2, last };
    at.erase(std::unique(at.begin(), at.end()), at.end());
    for (int n : at)
        QTest::addRow("first killed at write %d of %d", n, last) << n;
}

// A program that named its new record's number is killed before or while writing it; the
// next program takes the set back and adds its own new record, which gets that number, and
// is then killed adding another. Each opening names only the record of the change it took
// back, the second program's record stays as it stored it, and the check finds it sound.
void TestTakenBackCounts::newRecordsNumberTakenAgain()
{
    QFETCH(int, write);
    QTemporaryDir rowDir;
    const QString trial = rowDir.filePath(QStringLiteral("again.ref"));
    QVERIFY(killed(QStringLiteral("new"), write, trial));
    const int number = Counts::Records + 1;
    const tagDataItems second = Refused::itemsWithPieces(1, 200, u'B');
    {
        auto db = Refused::openSet(trial, false);
        QVERIFY(db);
        QVERIFY(db->openNotes() & DataBase::OpenChangeTakenBack);
        QCOMPARE(db->takenBackRemovedRecords(), QList<int>({ number }));
        QVERIFY(db->takenBackRecords().isEmpty());
        QCOMPARE(db->takenBackUnnamedRecords(), 0);
        QCOMPARE(db->recordNumber(), Counts::Records);
        db->setSyncEachStore(true);
        QCOMPARE(Refused::storeNew(db.get(), second), int(DataBase::PutNew));
        QCOMPARE(db->recordNumber(), number);
    }
    // The second program again, killed once its next new record's journal is on the disk.
    const int status = TestSupport::waitChild(TestSupport::startChild("takenbackcounts_change",
        { trial, QStringLiteral("new other"),
            QString::number(firstWrites.value(QStringLiteral("new"))) }));
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    auto db = Refused::openSet(trial, false);
    QVERIFY(db);
    QVERIFY(db->openNotes() & DataBase::OpenChangeTakenBack);
    QCOMPARE(db->takenBackRemovedRecords(), QList<int>({ number + 1 }));
    QVERIFY(db->takenBackRecords().isEmpty());
    QCOMPARE(db->takenBackUnnamedRecords(), 0);
    QCOMPARE(db->recordNumber(), number);
    tagDataItems read;
    db->clearItems(&read, PlainAccess);
    QCOMPARE(db->getData(number, &read), 0);
    QCOMPARE(Refused::storedOf(read), Refused::storedOf(second));
    db.reset();
    QCOMPARE(Refused::checkSet(trial, rowDir.path()), QVector<bool>(4, true));
}

// A batch whose last new record the overflow file refuses, killed at the first, a middle
// and the last write of its commit: the opening names every record the batch added, not the
// number the refused store named (a record never added), and the set is as before.
void TestTakenBackCounts::failedNewStoreInBatchNotNamed()
{
    const QString kind = QStringLiteral("batch with a failed new");
    // The set with one record that has overflow records, its overflow file full.
    const QString base = dir.filePath(QStringLiteral("ovffull.ref"));
    QVERIFY(TestSupport::copySet(liveBase, base));
    {
        auto db = Refused::openSet(base, false);
        QVERIFY(db);
        QCOMPARE(Refused::storeNew(db.get(), Refused::itemsWithPieces(2, 0, u'P')),
            int(DataBase::PutNew));
    }
    {
        DataFile ovf(OvfRecordLength);
        ovf.setFileName(makeFileName(base, QStringLiteral(".ovf")));
        QVERIFY(ovf.openFile(QIODevice::ReadWrite) >= 0);
        RefHeader h = ovf.header();
        QVERIFY(ovf.recordCount() > 0);
        h.maxRecords = qint16(ovf.recordCount());
        QCOMPARE(ovf.writeHeader(h), 0);
    }
    int first = 0;
    int last = 0;
    QVERIFY(countWrites(base, kind, &first, &last));
    const QList<int> added = { Counts::Records + 2, Counts::Records + 3, Counts::Records + 4 };
    for (int write : { first, (first + last) / 2, last }) {
        QTemporaryDir rowDir;
        const QString trial = rowDir.filePath(QStringLiteral("batch.ref"));
        QVERIFY(TestSupport::copySet(base, trial));
        const int status = TestSupport::waitChild(TestSupport::startChild(
            "takenbackcounts_change", { trial, kind, QString::number(write) }));
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        auto db = Refused::openSet(trial, false);
        QVERIFY(db);
        QVERIFY(db->openNotes() & DataBase::OpenChangeTakenBack);
        const QList<int> removed = db->takenBackRemovedRecords();
        QStringList names;
        for (int p : removed)
            names << QString::number(p);
        qInfo("killed at write %d of %d: named %s", write, last, qPrintable(names.join(u' ')));
        QCOMPARE(removed, added);
        QVERIFY(db->takenBackRecords().isEmpty());
        QCOMPARE(db->takenBackUnnamedRecords(), 0);
        QCOMPARE(db->recordNumber(), Counts::Records + 1);
        db.reset();
        const QStringList changed = Counts::differences(trial, base);
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1String(", "))));
    }
}

VORN_TEST_MAIN(TestTakenBackCounts)
#include "tst_takenbackcounts.moc"
