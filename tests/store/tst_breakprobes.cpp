#include "changefixture.h"
#include "database.h"
#include "datafile.h"
#include "datafileutilities.h"
#include "disktrace.h"
#include "filelocks.h"
#include "limitedwrites.h"
#include "savefilecommit.h"
#include "settings.h"
#include "setidentity.h"
#include "setjournal.h"
#include "storefixture.h"
#include "testsupport.h"
#include "today.h"

#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace Probe
{
int syncCalls = 0;
int failSync = 0; // the n-th sync call fails
QStringList syncedPaths;

QString pathOf(int fd)
{
    return QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
}

bool countingSync(int fd)
{
    ++syncCalls;
    syncedPaths << QFileInfo(pathOf(fd)).fileName();
    if (syncCalls == failSync) {
        errno = EIO;
        return false;
    }
    return ::fdatasync(fd) == 0 || errno == EINVAL;
}

// A disk whose every sync fails, the put-back's too.
bool failingSync(int)
{
    errno = EIO;
    return false;
}

// A batch over many records with long chains: every record changed, new ones added.
int bigBatch(DataBase* db)
{
    db->beginBatch();
    int bad = 0;
    for (int n = 1; n <= Refused::ChangedRecord; ++n)
        bad += Refused::change(db, n, Refused::itemsWithPieces((n * 5) % 14, 0, QChar(u'K' + n)))
            != DataBase::PutExisting;
    for (int i = 0; i < 4; ++i)
        bad += Refused::storeNew(db, Refused::itemsWithPieces(13 - i, 0, QChar(u'A' + i)))
            != DataBase::PutNew;
    const int r = db->endBatch();
    return bad ? 100 + bad : r;
}

QList<QStringList> readOpen(DataBase* db)
{
    return Refused::readRecords(db);
}
} // namespace Probe

class TestBreakProbes : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Today::set(QDate(2024, 5, 10));
        // The fixture's helpers this class does not call.
        (void)&Refused::restore;
        (void)&Refused::piecesOf;
    }
    void cleanup()
    {
        Today::set(QDate());
        setSyncOverride(nullptr);
        DataFile::setBeforeWrite(nullptr);
    }
    void syncFailsInBatch_data();
    void syncFailsInBatch();
    void batchWhosePutBackCannotSync();
    void fullDiskAtJournal();
    void killDuringPlayBack();
    void readOnlyOpeningOfPendingJournal();
    void twoStoresOneSet();
    void locklessSetWithoutMarkKilledInBatch();
    void killedBackup_data();
    void killedBackup();
};

void TestBreakProbes::syncFailsInBatch_data()
{
    QTest::addColumn<int>("fail");
    for (int k = 1; k <= 12; ++k)
        QTest::newRow(qPrintable(QString::number(k))) << k;
}

// The sync before the batch's first overwrite fails, and so does the put-back's: the batch
// says the files were not put back (-2), and the next opening puts them back.
void TestBreakProbes::batchWhosePutBackCannotSync()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ref"));
    QList<QStringList> before;
    Refused::buildSet(path, 13, &before);
    auto db = Refused::openSet(path, false);
    QVERIFY(db);
    // The open-for-writing mark is written before the disk fails.
    QCOMPARE(Refused::change(db.get(), 2, Refused::itemsWithPieces(0, 1500, u'c')),
        int(DataBase::PutExisting));
    before[1] = Refused::readRecords(db.get()).value(1);
    setSyncOverride(Probe::failingSync);
    QCOMPARE(Probe::bigBatch(db.get()), -2);
    setSyncOverride(nullptr);
    // Nothing more is written this session.
    QVERIFY(Refused::storeNew(db.get(), Refused::itemsWithPieces(1, 0, u'z')) < 0);
    // A store the stopped set refuses says why.
    QVERIFY(!db->lastWriteFailure().isEmpty());
    db.reset();
    QCOMPARE(Refused::checkSet(path, dir.path()), QVector<bool>(4, true));
    db = Refused::openSet(path, false);
    QVERIFY(db);
    QCOMPARE(Refused::readRecords(db.get()), before);
    QCOMPARE(db->recordsLackingKeys(), 0);
}

void TestBreakProbes::syncFailsInBatch()
{
    QFETCH(int, fail);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ref"));
    QList<QStringList> before;
    Refused::buildSet(path, 13, &before);
    QList<QStringList> after;
    int batchSyncs = 0;
    {
        // What a batch that succeeds leaves, in a copy.
        const QString copy = dir.filePath(QStringLiteral("c.ref"));
        for (const QString& s : Refused::suffixes)
            QFile::copy(makeFileName(path, s), makeFileName(copy, s));
        auto db = Refused::openSet(copy, false);
        Probe::syncCalls = 0;
        Probe::failSync = 0;
        Probe::syncedPaths.clear();
        setSyncOverride(Probe::countingSync);
        QCOMPARE(Probe::bigBatch(db.get()), 0);
        setSyncOverride(nullptr);
        batchSyncs = Probe::syncCalls;
        if (fail == 1)
            qInfo() << "syncs of a batch:" << Probe::syncCalls << Probe::syncedPaths;
        db.reset();
        after = Refused::readAllRecords(copy);
        if (fail > Probe::syncCalls)
            QSKIP("past the syncs");
    }
    auto db = Refused::openSet(path, false);
    QVERIFY(db);
    Probe::syncCalls = 0;
    Probe::failSync = fail;
    Probe::syncedPaths.clear();
    setSyncOverride(Probe::countingSync);
    const int r = Probe::bigBatch(db.get());
    setSyncOverride(nullptr);
    const QString failedOn = Probe::syncedPaths.value(fail - 1);
    qInfo() << "sync" << fail << "of" << failedOn << "failed: endBatch" << r << "writable"
            << db->databaseWritable() << "reason" << db->lastWriteFailure();
    const QList<QStringList> inMemory = Probe::readOpen(db.get());
    if (fail == 1)
        QSKIP("the first sync is the open-for-writing mark's");
    // The last sync empties the journal: the batch is whole in the synced files by then, so
    // it is done, and the set takes no more writes this session. Any earlier one fails it.
    const bool emptying = fail == batchSyncs;
    if (emptying) {
        QCOMPARE(r, 0);
        QVERIFY(db->lastWriteFailure().contains(QStringLiteral("Input/output error")));
    } else {
        QVERIFY2(r != 0, "a failed sync is told");
    }
    qInfo() << "in memory: equal to before" << (inMemory == before) << "to the batch"
            << (inMemory == after) << "rows" << inMemory.size() << before.size() << after.size();
    int unreadable = 0;
    for (const QStringList& rec : inMemory)
        unreadable += rec.isEmpty();
    qInfo() << "unreadable in memory" << unreadable;
    // Still usable, or told why not.
    const int store = Refused::change(db.get(), 2, Refused::itemsWithPieces(1, 0, u'Q'));
    qInfo() << "a later store:" << store;
    db->closeDataBase();
    db.reset();
    const QList<QStringList> reopened = Refused::readAllRecords(path);
    QList<QStringList> expected = r == 0 ? after : before;
    if (emptying)
        QVERIFY(!DataBase::isStored(store));
    if (DataBase::isStored(store))
        expected[1] = Refused::storedOf(Refused::itemsWithPieces(1, 0, u'Q'));
    QVERIFY2(reopened == expected || (r == -2 && reopened == before),
        qPrintable(QStringLiteral("after reopening: %1 records, equal to before: %2, to the "
                                  "batch: %3")
                       .arg(reopened.size())
                       .arg(reopened == before)
                       .arg(reopened == after)));
}

// A full disk when only the journal grows: the batch overwrites records in place.
void TestBreakProbes::fullDiskAtJournal()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ref"));
    QList<QStringList> before;
    Refused::buildSet(path, 13, &before);
    qint64 largest = 0;
    for (const QString& s : Refused::suffixes)
        largest = qMax(largest, QFileInfo(makeFileName(path, s)).size());
    const int child = runWithFileLimit(largest + 512, [&]() {
        auto db = Refused::openSet(path, false);
        if (!db)
            return 1;
        db->beginBatch();
        // Same lengths, other letters: only overwrites.
        for (int n = 1; n <= Refused::ChangedRecord; ++n) {
            tagDataItems buffer;
            db->clearItems(&buffer, PlainAccess);
            db->getData(n, &buffer);
            buffer.item[6] = QString(buffer.item[6].size(), u'W');
            buffer.item[11] = QString(buffer.item[11].size(), u'w');
            buffer.modifiedItems = StoredItemMask;
            if (db->putData(n, &buffer) != DataBase::PutExisting)
                return 2;
        }
        const int r = db->endBatch();
        if (r == 0)
            return 3; // the journal fit
        if (Probe::readOpen(db.get()) != before)
            return 4;
        if (!db->databaseWritable())
            return 5;
        // A small change still goes.
        tagDataItems buffer;
        db->clearItems(&buffer, PlainAccess);
        db->getData(2, &buffer);
        buffer.item[2] = QStringLiteral("T");
        buffer.modifiedItems = StoredItemMask;
        const int s = db->putData(2, &buffer);
        db->closeDataBase();
        return s == DataBase::PutExisting ? 0 : 10 + (-s);
    });
    qInfo() << "child answered" << child;
    QVERIFY(child == 0 || child == 3);
    QList<QStringList> reopened = Refused::readAllRecords(path);
    QCOMPARE(reopened.size(), before.size());
    if (child == 0)
        reopened[1][2] = before[1][2];
    QVERIFY(reopened == before);
}

// A batch over the set killed at its given write: arguments the set's records file, the
// write.
VORN_TEST_CHILD(breakprobes_killedbatch)
{
    Today::set(QDate(2024, 5, 10));
    auto db = Refused::openSet(arguments.at(0), false);
    StoreFixture::killAtWriteNumber(arguments.at(1).toInt());
    Probe::bigBatch(db.get());
    TestSupport::endChild(0);
}

// An opening of the set killed at its given write: arguments the set's records file, the
// write.
VORN_TEST_CHILD(breakprobes_killedopening)
{
    Today::set(QDate(2024, 5, 10));
    StoreFixture::killAtWriteNumber(arguments.at(1).toInt());
    auto db = Refused::openSet(arguments.at(0), false);
    TestSupport::endChild(db ? 0 : 1);
}

namespace
{
// A pending journal: a batch killed at its k-th write (after the journal is on the disk).
bool killedBatch(const QString& path, int k)
{
    const int status = TestSupport::waitChild(
        TestSupport::startChild("breakprobes_killedbatch", { path, QString::number(k) }));
    return status != -1 && WIFSIGNALED(status);
}
} // namespace

void TestBreakProbes::killDuringPlayBack()
{
    int played = 0;
    for (int k : { 4, 6, 9, 12 }) {
        for (int j = 1; j <= 12; ++j) {
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("s.ref"));
            QList<QStringList> before;
            Refused::buildSet(path, 13, &before);
            // A batch of fewer writes ends before the kill.
            if (!killedBatch(path, k) || !SetJournal::pending(SetJournal::journalPaths(path)))
                continue;
            TestSupport::waitChild(
                TestSupport::startChild("breakprobes_killedopening", { path, QString::number(j) }));
            ++played;
            const QList<QStringList> reopened = Refused::readAllRecords(path);
            QVERIFY2(reopened == before,
                qPrintable(QStringLiteral("batch killed at write %1, play-back at write %2: %3 "
                                          "records")
                               .arg(k)
                               .arg(j)
                               .arg(reopened.size())));
            QVERIFY(Refused::checkSet(path, dir.path()) == QVector<bool>(4, true));
        }
    }
    qInfo() << "play-backs killed and reopened:" << played;
    QVERIFY(played > 0);
}

// A set whose writer was killed mid-change, opened only to be read.
void TestBreakProbes::readOnlyOpeningOfPendingJournal()
{
    int torn = 0;
    int untold = 0;
    for (int k = 3; k <= 16; ++k) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.ref"));
        QList<QStringList> before;
        Refused::buildSet(path, 13, &before);
        if (!killedBatch(path, k) || !SetJournal::pending(SetJournal::journalPaths(path)))
            continue;
        auto db = StoreFixture::openSet(path, false, Refused::indexEverything, QStringLiteral("test"), QIODevice::ReadOnly);
        QVERIFY(db);
        const QList<QStringList> seen = Probe::readOpen(db.get());
        const int notes = db->openNotes();
        db.reset();
        int unreadable = 0;
        for (const QStringList& rec : seen)
            unreadable += rec.isEmpty();
        qInfo() << "killed at" << k << "rows" << seen.size() << "unreadable" << unreadable
                << "as before" << (seen == before);
        int bad = 0;
        for (int n = 0; n < seen.size(); ++n)
            bad += n >= before.size() || seen.at(n) != before.at(n);
        if (bad) {
            ++torn;
            untold += (notes & DataBase::OpenChangePending) ? 0 : 1;
            qInfo() << "killed at write" << k << ": read-only opening shows" << bad
                    << "records not as before; notes" << notes;
        }
    }
    // An opening only to read cannot put the change back (it may be another window's, under
    // way): it says that one is pending whenever the records show it.
    QVERIFY(torn > 0);
    QCOMPARE(untold, 0);
}

void TestBreakProbes::twoStoresOneSet()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ref"));
    QList<QStringList> before;
    Refused::buildSet(path, 3, &before);
    auto a = Refused::openSet(path, false);
    auto b = Refused::openSet(path, false);
    QVERIFY(a && b);
    qInfo() << "a writable" << a->databaseWritable() << "b writable" << b->databaseWritable()
            << "b notes" << b->openNotes();
    QVERIFY(!(a->databaseWritable() && b->databaseWritable()));
}

// A backup killed at its given disk operation: arguments the set's records file, the backup
// folder, the operation.
VORN_TEST_CHILD(breakprobes_killedbackup)
{
    Today::set(QDate(2024, 5, 10));
    const int op = arguments.at(2).toInt();
    int seen = 0;
    DiskTrace::setListener([&seen, op](const DiskTrace::Op&) {
        if (++seen == op)
            ::kill(::getpid(), SIGKILL);
    });
    backup(arguments.at(0), arguments.at(1));
    TestSupport::endChild(0);
}

namespace
{
// A set, an earlier backup of it, and the set changed since: the next backup replaces
// every file of the earlier one.
struct BackupOver {
    QString path; // the set's records file
    QString folder; // the backup folder
    QByteArrayList earlier; // the earlier backup's three files
    QByteArrayList later; // the set's three files, which the next backup copies
    QList<QStringList> earlierRecords;
    QList<QStringList> laterRecords;
};

bool makeBackupOver(const QString& dir, BackupOver* b)
{
    b->path = dir + QStringLiteral("/set/s.ref");
    b->folder = dir + QStringLiteral("/backup");
    if (!QDir().mkpath(dir + QStringLiteral("/set")) || !QDir().mkpath(b->folder))
        return false;
    Refused::buildSet(b->path, 3, &b->earlierRecords);
    if (!backup(b->path, b->folder).isEmpty())
        return false;
    {
        auto db = Refused::openSet(b->path, false);
        if (!db || Refused::change(db.get(), Refused::ChangedRecord, Refused::itemsWithPieces(13, 0, u'n'))
                != DataBase::PutExisting)
            return false;
        db->closeDataBase();
    }
    b->laterRecords = Refused::readAllRecords(b->path);
    b->earlier = Refused::snapshot(b->folder + QStringLiteral("/s.ref"));
    // A backup's copy of the records file notes the identity it was made as.
    b->later = Refused::snapshot(b->path);
    SetIdentity made;
    if (!SetIdentity::readFile(b->path, &made) || b->later.first().size() < SetIdentity::CopyEnd)
        return false;
    b->later.first().replace(
        int(SetIdentity::CopyAt), SetIdentity::IdentityBytes, SetIdentity::copyBlock(made));
    return b->earlier != b->later && b->earlierRecords != b->laterRecords;
}

// What a backup asks of the disk, in order.
QList<DiskTrace::Op> backupOps()
{
    QTemporaryDir dir;
    BackupOver b;
    if (!makeBackupOver(dir.path(), &b))
        return {};
    QList<DiskTrace::Op> ops;
    DiskTrace::setListener([&ops](const DiskTrace::Op& op) { ops << op; });
    backup(b.path, b.folder);
    DiskTrace::setListener(nullptr);
    return ops;
}

// Hidden names told by what they are.
QString named(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    if (name.startsWith(QLatin1String(".copy-")))
        return QStringLiteral("a copy");
    if (name.startsWith(QLatin1String(".vorn-switch-")))
        return QStringLiteral("the intent");
    return name;
}

// A backup killed at its op-th disk operation: before a rename, link or removal, after the
// others. True when it was killed.
bool killedBackupAt(const BackupOver& b, int op)
{
    const int status = TestSupport::waitChild(TestSupport::startChild(
        "breakprobes_killedbackup", { b.path, b.folder, QString::number(op) }));
    return status != -1 && WIFSIGNALED(status);
}

QStringList intentsIn(const QString& folder)
{
    return QDir(folder).entryList({ QStringLiteral(".vorn-switch-*") }, QDir::Files | QDir::Hidden);
}
} // namespace

void TestBreakProbes::killedBackup_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<bool>("nextBackup");
    const QList<DiskTrace::Op> ops = backupOps();
    QVERIFY(ops.size() > 10);
    for (int k = 1; k <= ops.size(); ++k) {
        const DiskTrace::Op& op = ops.at(k - 1);
        QString what;
        switch (op.kind) {
        case DiskTrace::Rename:
            what = QStringLiteral("before renaming %1 to %2").arg(named(op.path), named(op.target));
            break;
        case DiskTrace::Link:
            what = QStringLiteral("before a second name for %1").arg(named(op.path));
            break;
        case DiskTrace::Remove:
            what = QStringLiteral("before removing %1").arg(named(op.path));
            break;
        case DiskTrace::Create:
            what = QStringLiteral("after making %1").arg(named(op.path));
            break;
        case DiskTrace::Write:
            what = QStringLiteral("after a write of %1").arg(named(op.path));
            break;
        case DiskTrace::Sync:
            what = QStringLiteral("after syncing %1").arg(named(op.path));
            break;
        case DiskTrace::FolderSync:
            what = QStringLiteral("after syncing the folder");
            break;
        default:
            what = QStringLiteral("after op %1").arg(int(op.kind));
        }
        for (const bool next : { false, true })
            QTest::newRow(qPrintable(QStringLiteral("%1 %2, then %3")
                                         .arg(k)
                                         .arg(what, next ? "the next backup" : "an opening")))
                << k << next;
    }
}

// A backup over an earlier one killed at any point: whoever next touches the backup folder
// (an opening of the set there, or the next backup) finds the earlier backup or the new one
// whole, byte for byte, and no switch left to finish.
void TestBreakProbes::killedBackup()
{
    QFETCH(int, op);
    QFETCH(bool, nextBackup);
    QTemporaryDir dir;
    BackupOver b;
    QVERIFY(makeBackupOver(dir.path(), &b));
    QVERIFY(killedBackupAt(b, op));
    const QString copy = b.folder + QStringLiteral("/s.ref");
    if (nextBackup) {
        QString why;
        QCOMPARE(backup(b.path, b.folder, ReplaceQuestion(), &why), QString());
        QCOMPARE(Refused::snapshot(copy), b.later);
    } else {
        auto db = StoreFixture::openSet(copy, false, Refused::indexEverything, QStringLiteral("test"),
            QIODevice::ReadOnly);
        QVERIFY(db);
        const QList<QStringList> seen = Probe::readOpen(db.get());
        db.reset();
        const QByteArrayList files = Refused::snapshot(copy);
        QVERIFY2(files == b.earlier || files == b.later, "the earlier backup or the new one");
        QCOMPARE(seen, files == b.earlier ? b.earlierRecords : b.laterRecords);
    }
    QCOMPARE(intentsIn(b.folder), QStringList());
    QVERIFY(Refused::checkSet(copy, dir.path()) == QVector<bool>(4, true));
}

namespace
{
tagDataItems keyed(int i, QChar letter)
{
    tagDataItems items = Refused::itemsWithPieces(i % 3, 1500, letter);
    items.item[1] = QStringLiteral("Author%1 A, Common C").arg(i);
    items.item[5] = QStringLiteral("kw%1%2, shared%1").arg(letter).arg(i);
    return items;
}
} // namespace

// A set made without locks and without a settings folder for the open-for-writing mark,
// then a batch over it killed at its given write: arguments the set's records file, the
// folder, the write.
VORN_TEST_CHILD(breakprobes_locklessbatch)
{
    Today::set(QDate(2024, 5, 10));
    const QString path = arguments.at(0);
    FileLocks::setLockFailure(ENOLCK);
    Settings::setInitialDir(QStringLiteral("/dev/null/none"), arguments.at(1));
    auto db = Refused::openSet(path, true);
    bool stored = bool(db);
    for (int i = 1; stored && i <= 12; ++i)
        stored = Refused::storeNew(db.get(), keyed(i, u'a')) == DataBase::PutNew;
    if (!stored)
        TestSupport::endChild(3);
    StoreFixture::killAtWriteNumber(arguments.at(2).toInt());
    db->beginBatch();
    for (int n = 1; n <= 3; ++n)
        Refused::change(db.get(), n, keyed(n, u'b'));
    Refused::storeNew(db.get(), keyed(20, u'b'));
    db->endBatch();
    db.reset();
    return 0;
}

// A set made where files take no locks and the settings folder takes no open-for-writing
// mark: nothing tells the next opening to make the index again, so the index's old bytes
// must be journaled like the records'. A batch killed at each of its writes leaves records
// and index that agree.
void TestBreakProbes::locklessSetWithoutMarkKilledInBatch()
{
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("settings"));
    QVERIFY(QDir().mkpath(settings));
    int killed = 0;
    for (int kill = 1; kill < 200; ++kill) {
        const QString path = dir.filePath(QStringLiteral("k%1.ref").arg(kill));
        const int status = TestSupport::waitChild(TestSupport::startChild(
            "breakprobes_locklessbatch", { path, dir.path(), QString::number(kill) }));
        QVERIFY(status != -1);
        Settings::setInitialDir(settings, dir.path());
        QVERIFY2(WIFSIGNALED(status) || WEXITSTATUS(status) == 0, qPrintable(QString::number(status)));
        {
            auto db = Refused::openSet(path, false);
            QVERIFY(db);
            QVERIFY2(db->recordsLackingKeys() == 0, qPrintable(QStringLiteral("killed at write %1").arg(kill)));
        }
        QCOMPARE(Refused::checkSet(path, dir.path()), QVector<bool>(4, true));
        if (!WIFSIGNALED(status))
            break;
        ++killed;
    }
    Settings::setInitialDir(QString(), QString());
    QVERIFY(killed >= 5);
}

VORN_TEST_GUILESS_MAIN(TestBreakProbes)
#include "tst_breakprobes.moc"
