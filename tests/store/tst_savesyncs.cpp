#include "changefixture.h"
#include "database.h"
#include "disktrace.h"
#include "filelocks.h"
#include "recordimage.h"
#include "savefilecommit.h"
#include "setjournal.h"
#include "settings.h"
#include "storefixture.h"
#include "testsupport.h"
#include "today.h"

#include <QTemporaryDir>
#include <QtTest>
#include <map>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

// What one save asks of the disk, counted through the disk-trace seam: a rollback journal
// needs its own sync once before the first overwrite, each file's once, and the emptying's
// once, whatever the shape of the record's overflow chain.
namespace SaveSyncs
{

struct Count {
    std::map<QString, int> syncs; // by the file's kind: ref, ovf, idx, journal, other
    int folderSyncs = 0;
    int total() const
    {
        int n = 0;
        for (const auto& s : syncs)
            n += s.second;
        return n;
    }
    int of(const QString& kind) const
    {
        const auto found = syncs.find(kind);
        return found == syncs.end() ? 0 : found->second;
    }
    QString text() const
    {
        QStringList parts;
        for (const auto& s : syncs)
            parts << QStringLiteral("%1 %2").arg(s.first).arg(s.second);
        return parts.join(QStringLiteral(", "))
            + QStringLiteral("; folder syncs %1").arg(folderSyncs);
    }
};

QString kindOf(const QString& path)
{
    for (const char* suffix : { ".journal", ".ref", ".ovf", ".idx" }) {
        if (path.endsWith(QLatin1String(suffix)))
            return QString::fromLatin1(suffix + 1);
    }
    return QStringLiteral("other");
}

// Items whose image needs exactly pieces overflow records, up to the longest chain a record
// has: the long items filled in turn to the middle of the last piece.
tagDataItems withPieces(int pieces, QChar letter)
{
    tagDataItems items = Refused::itemsWithPieces(0, 0, letter);
    items.item[6].clear();
    items.item[11].clear();
    tagRefData image;
    const quint16 head[4] = { 0, 0, 0, 0 };
    const int target = pieces == 0 ? RefRecordLength / 2
                                   : RefRecordLength + pieces * OvfPieceBytes - OvfPieceBytes / 2;
    int units = (target - encodeImage(items, head, 0, items.item[0], &image)) / 2;
    const QList<int> longest = maxItemLengths();
    for (int item : { 6, 11, 10, 7, 3, 2, 5, 1 }) {
        const int take = qBound(0, units, longest.value(item) - 1 - int(items.item[item].size()));
        items.item[item] += QString(take, item == 5 || item == 1 ? letter.toLower() : letter);
        units -= take;
    }
    return items;
}

// The eight records of Refused::buildSet, the eighth with a chain of oldPieces.
void buildSet(const QString& path, int oldPieces, QList<QStringList>* records)
{
    auto db = Refused::openSet(path, true);
    QVERIFY(db);
    QCOMPARE(Refused::storeNew(db.get(), withPieces(2, u'a')), int(DataBase::PutNew));
    for (int n = 2; n <= 6; ++n)
        QCOMPARE(Refused::storeNew(db.get(), Refused::itemsWithPieces(0, 1500, QChar(u'a' + n))),
            int(DataBase::PutNew));
    QCOMPARE(Refused::storeNew(db.get(), withPieces(1, u'g')), int(DataBase::PutNew));
    QCOMPARE(Refused::storeNew(db.get(), withPieces(oldPieces, u'h')), int(DataBase::PutNew));
    // The first gives its two overflow records back.
    QCOMPARE(Refused::change(db.get(), 1, withPieces(0, u'a')), int(DataBase::PutExisting));
    db.reset();
    *records = Refused::readAllRecords(path);
    QCOMPARE(records->size(), Refused::ChangedRecord);
}

// The syncs the store asks for while save runs.
Count counted(const std::function<void()>& save)
{
    Count count;
    DiskTrace::setListener([&count](const DiskTrace::Op& op) {
        if (op.kind == DiskTrace::Sync)
            ++count.syncs[kindOf(op.path)];
        else if (op.kind == DiskTrace::FolderSync)
            ++count.folderSyncs;
    });
    save();
    DiskTrace::setListener(nullptr);
    return count;
}

// The write seam's count, and the write (from) that fails: only that one, or that one and
// every later one (a device that stops answering).
int writesSeen = 0;
int failAt = 0;
bool failLater = false;

bool failingWrite()
{
    ++writesSeen;
    return failAt > 0 && (writesSeen == failAt || (failLater && writesSeen > failAt));
}

int syncsSeen = 0;
int failSyncAt = 0;

bool failingSync(int)
{
    if (++syncsSeen != failSyncAt)
        return true;
    errno = EIO;
    return false;
}

} // namespace SaveSyncs

class TestSaveSyncs : public QObject
{
    Q_OBJECT

private slots:
    void init() { Today::set(QDate(2024, 5, 10)); }
    void cleanup()
    {
        Today::set(QDate());
        DiskTrace::setListener(nullptr);
        FileLocks::setLockFailure(0);
        DataFile::setWriteFailure(nullptr);
        setSyncOverride(nullptr);
    }
    void editorSave_data();
    void editorSave();
    void openingWithoutLocks();
    void markReadByOtherUsers();
    void killedWritersTemporariesGo();
    void failingWrite_data();
    void failingWrite();
    void failingSync_data();
    void failingSync();
    void earlierChangeNeverPlayed();
};

void TestSaveSyncs::editorSave_data()
{
    QTest::addColumn<int>("oldPieces");
    QTest::addColumn<int>("newPieces"); // -1: a new record of two pieces is stored
    QTest::addColumn<bool>("firstOfSession");
    // The set's eighth record has oldPieces overflow records; two freed ones wait on the
    // overflow file's free chain, so a growing chain takes them before it appends.
    QTest::newRow("0 to 1") << 0 << 1 << false;
    QTest::newRow("1 to 3") << 1 << 3 << false;
    QTest::newRow("3 to 13") << 3 << 13 << false;
    QTest::newRow("13 to 1") << 13 << 1 << false;
    QTest::newRow("13 to 0") << 13 << 0 << false;
    QTest::newRow("chain unchanged, 3") << 3 << 3 << false;
    QTest::newRow("chain unchanged, 0") << 0 << 0 << false;
    QTest::newRow("new record") << 1 << -1 << false;
    QTest::newRow("first of a session, 13 to 1") << 13 << 1 << true;
    QTest::newRow("first of a session, 1 to 3") << 1 << 3 << true;
    QTest::newRow("first of a session, new record") << 1 << -1 << true;
}

void TestSaveSyncs::editorSave()
{
    QFETCH(int, oldPieces);
    QFETCH(int, newPieces);
    QFETCH(bool, firstOfSession);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ref"));
    QList<QStringList> records;
    SaveSyncs::buildSet(path, oldPieces, &records);
    if (QTest::currentTestFailed())
        return;
    auto db = Refused::openSet(path, false);
    QVERIFY(db);
    db->setSyncEachStore(true);
    if (!firstOfSession) {
        // The session's state is on the disk from its first save on.
        const tagDataItems other = Refused::itemsWithPieces(0, 1400, u'q');
        QCOMPARE(Refused::change(db.get(), 2, other), int(DataBase::PutExisting));
        records[1] = Refused::storedOf(other);
    }
    const tagDataItems items = SaveSyncs::withPieces(newPieces < 0 ? 2 : newPieces, u'z');
    QCOMPARE(Refused::piecesOf(items), newPieces < 0 ? 2 : newPieces);
    QCOMPARE(Refused::piecesOf(SaveSyncs::withPieces(oldPieces, u'h')), oldPieces);
    int result = 0;
    const SaveSyncs::Count count = SaveSyncs::counted([&]() {
        result = newPieces < 0 ? Refused::storeNew(db.get(), items)
                               : Refused::change(db.get(), Refused::ChangedRecord, items);
    });
    qInfo("%s", qPrintable(count.text()));
    QCOMPARE(result, int(newPieces < 0 ? DataBase::PutNew : DataBase::PutExisting));
    if (newPieces < 0)
        records << Refused::storedOf(items);
    else
        records[Refused::ChangedRecord - 1] = Refused::storedOf(items);

    // The journal once before the first overwrite and once for its emptying; each file once.
    QVERIFY2(count.of(QStringLiteral("journal")) <= 2, qPrintable(count.text()));
    QVERIFY2(count.of(QStringLiteral("ovf")) <= 1, qPrintable(count.text()));
    QVERIFY2(count.of(QStringLiteral("idx")) <= 1, qPrintable(count.text()));
    QCOMPARE(count.of(QStringLiteral("other")), 0);
    // A new record's keys go to the index, whose old bytes need no journal sync while the
    // set says that a writer has it open.
    if (newPieces < 0)
        QCOMPARE(count.of(QStringLiteral("idx")), 1);
    if (firstOfSession) {
        // The session's state in the records file, synced once, and the journal's name.
        QVERIFY2(count.of(QStringLiteral("ref")) <= 2, qPrintable(count.text()));
        QVERIFY2(count.total() <= 6, qPrintable(count.text()));
        QVERIFY2(count.folderSyncs <= 1, qPrintable(count.text()));
    } else {
        QVERIFY2(count.of(QStringLiteral("ref")) <= 1, qPrintable(count.text()));
        QVERIFY2(count.total() <= 5, qPrintable(count.text()));
        QCOMPARE(count.folderSyncs, 0);
    }

    QCOMPARE(Refused::readRecords(db.get()), records);
    db.reset();
    QCOMPARE(Refused::readAllRecords(path), records);
    QCOMPARE(Refused::checkSet(path, dir.path()), QVector<bool>(4, true));
}

// Where the file system keeps no locks, the opening for writing writes the mark that tells
// other writers of the set: synced once, and its folder once.
void TestSaveSyncs::openingWithoutLocks()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ref"));
    QList<QStringList> records;
    SaveSyncs::buildSet(path, 3, &records);
    if (QTest::currentTestFailed())
        return;
    FileLocks::setLockFailure(ENOLCK);
    // The mark's folder is made once, with its own syncs.
    QVERIFY(Refused::openSet(path, false));
    std::unique_ptr<DataBase> db;
    SaveSyncs::Count count = SaveSyncs::counted([&]() { db = Refused::openSet(path, false); });
    QVERIFY(db);
    QVERIFY(QFileInfo::exists(DataBase::openMarkPath(path)));
    QVERIFY2(count.total() == 1 && count.of(QStringLiteral("other")) == 1 && count.folderSyncs == 1,
        qPrintable(count.text()));
    // The first save: the session's state synced once, the journal's name, and the save.
    const tagDataItems items = SaveSyncs::withPieces(1, u'z');
    db->setSyncEachStore(true);
    count = SaveSyncs::counted([&]() {
        QCOMPARE(
            Refused::change(db.get(), Refused::ChangedRecord, items), int(DataBase::PutExisting));
    });
    qInfo("%s", qPrintable(count.text()));
    QVERIFY2(count.total() <= 6 && count.of(QStringLiteral("ref")) <= 2
            && count.of(QStringLiteral("other")) == 0 && count.folderSyncs <= 1,
        qPrintable(count.text()));
    records[Refused::ChangedRecord - 1] = Refused::storedOf(items);
    db.reset();
    QVERIFY(!QFileInfo::exists(DataBase::openMarkPath(path)));
    QCOMPARE(Refused::readAllRecords(path), records);
}

// Whether the set is held for writing, without locks, the settings in the shared folder:
// arguments the set's records file, the settings folder. 1 when it is held.
VORN_TEST_CHILD(savesyncs_held)
{
    Settings::setInitialDir(arguments.at(1), QString());
    FileLocks::setLockFailure(ENOLCK);
    return DataBase::heldForWriting(arguments.at(0)) ? 1 : 0;
}

// Without locks the mark alone tells another user who shares the settings folder that the
// set is held: it has the mode the writer's umask gives, as the files of the set have, and
// such a user's opening finds it held.
void TestSaveSyncs::markReadByOtherUsers()
{
    QTemporaryDir dir;
    const QString shared = dir.filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkpath(shared + QStringLiteral("/open")));
    for (const QString& folder : { dir.path(), shared, shared + QStringLiteral("/open") })
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
    const QString path = shared + QStringLiteral("/s.ref");
    QList<QStringList> records;
    SaveSyncs::buildSet(path, 1, &records);
    if (QTest::currentTestFailed())
        return;
    const QString settings = Settings::programDataDir();
    Settings::setInitialDir(shared, QString());
    const mode_t mask = ::umask(022);
    FileLocks::setLockFailure(ENOLCK);
    auto db = Refused::openSet(path, false);
    ::umask(mask);
    const QString mark = DataBase::openMarkPath(path);
    struct stat st = {};
    const bool made = db && ::stat(QFile::encodeName(mark).constData(), &st) == 0;
    int seenHeld = -1;
    if (made && ::geteuid() == 0) {
        // Another user, without the superuser's right to read any file.
        TestSupport::ChildOptions nobody;
        nobody.uid = 65534;
        nobody.gid = 65534;
        const int status = TestSupport::waitChild(
            TestSupport::startChild("savesyncs_held", { path, shared }, nobody));
        if (status != -1 && WIFEXITED(status))
            seenHeld = WEXITSTATUS(status);
    }
    db.reset();
    Settings::setInitialDir(settings, QString());
    QVERIFY(made);
    if (seenHeld >= 0)
        QCOMPARE(seenHeld, 1);
    QCOMPARE(st.st_mode & 0777, mode_t(0644));
}

// A writer killed between making its mark's temporary file and renaming it leaves the
// file behind: the next writer removes it once surely stale, and nothing else.
void TestSaveSyncs::killedWritersTemporariesGo()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ref"));
    QList<QStringList> records;
    SaveSyncs::buildSet(path, 1, &records);
    if (QTest::currentTestFailed())
        return;
    const QString mark = DataBase::openMarkPath(path);
    QVERIFY(QDir().mkpath(QFileInfo(mark).path()));
    const auto make = [&](const QString& tail, bool old) {
        const QString file = mark + QLatin1Char('.') + tail;
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write("/x/s.ref\n") < 0)
            return QString();
        f.close();
        if (old) {
            const qint64 then = QDateTime::currentSecsSinceEpoch() - 600;
            struct utimbuf times = { time_t(then), time_t(then) };
            ::utime(QFile::encodeName(file).constData(), &times);
        }
        return file;
    };
    const QString stale = make(QStringLiteral("k3x9q0z1m2"), true);
    const QString fresh = make(QStringLiteral("a1b2c3"), false);
    const QString held = make(QStringLiteral("h0ld"), true);
    const QString notOurs = make(QStringLiteral("Notes_2024"), true);
    const QString longer = make(QStringLiteral("backup.old"), true);
    for (const QString& file : { stale, fresh, held, notOurs, longer })
        QVERIFY(!file.isEmpty());
    const int holder = ::open(QFile::encodeName(held).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(holder >= 0 && ::flock(holder, LOCK_EX) == 0);
    QString error;
    QVERIFY2(DataBase::holdByMark(path, &error), qPrintable(error));
    DataBase::releaseHold(path);
    const bool heldStays = QFileInfo::exists(held);
    ::close(holder);
    QVERIFY(!QFileInfo::exists(stale));
    // Written a moment ago (a writer between making and locking it), locked by a writer
    // still at work, or not of the temporaries' shape: each stays.
    QVERIFY(QFileInfo::exists(fresh));
    QVERIFY(heldStays);
    QVERIFY(QFileInfo::exists(notOurs));
    QVERIFY(QFileInfo::exists(longer));
    QVERIFY(QFileInfo::exists(mark) == false);
}

void TestSaveSyncs::failingWrite_data()
{
    QTest::addColumn<int>("oldPieces");
    QTest::addColumn<int>("newPieces");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("later");
    const struct {
        const char* name;
        int oldPieces;
        int newPieces;
    } shapes[]
        = { { "0 to 1", 0, 1 }, { "1 to 3", 1, 3 }, { "3 to 13", 3, 13 }, { "13 to 1", 13, 1 },
              { "13 to 0", 13, 0 }, { "unchanged", 3, 3 }, { "new record", 1, -1 } };
    for (const auto& shape : shapes) {
        for (int error : { EIO, ENOSPC }) {
            for (bool later : { false, true })
                QTest::addRow("%s, %s%s", shape.name, error == EIO ? "EIO" : "ENOSPC",
                    later ? ", and every write after" : "")
                    << shape.oldPieces << shape.newPieces << error << later;
        }
    }
}

// A failing write at each write of an editor save: the save is refused with the disk's
// reason and the old record reads as it was, in the session and after it, or the save is
// stored whole; the other records are untouched and the check is clean.
void TestSaveSyncs::failingWrite()
{
    QFETCH(int, oldPieces);
    QFETCH(int, newPieces);
    QFETCH(int, error);
    QFETCH(bool, later);
    // Syncs that do not wait for the disk: only writes fail here.
    setSyncOverride([](int) { return true; });
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("base.ref"));
    QList<QStringList> records;
    SaveSyncs::buildSet(base, oldPieces, &records);
    if (QTest::currentTestFailed())
        return;
    const QByteArrayList before = Refused::snapshot(base);
    const tagDataItems items = SaveSyncs::withPieces(newPieces < 0 ? 2 : newPieces, u'z');
    QList<QStringList> saved = records;
    if (newPieces < 0)
        saved << Refused::storedOf(items);
    else
        saved[Refused::ChangedRecord - 1] = Refused::storedOf(items);
    const QString reason = QString::fromLocal8Bit(std::strerror(error));
    const QString path = dir.filePath(QStringLiteral("s.ref"));
    for (int n = 1;; ++n) {
        for (const QString& journal : SetJournal::journalPaths(path))
            QFile::remove(journal);
        Refused::restore(path, before);
        auto db = Refused::openSet(path, false);
        QVERIFY(db);
        db->setSyncEachStore(true);
        SaveSyncs::writesSeen = 0;
        SaveSyncs::failAt = n;
        SaveSyncs::failLater = later;
        DataFile::setWriteFailure(SaveSyncs::failingWrite, error);
        QSignalSpy unsure(db.get(), &DataBase::changesLeftUnsure);
        const int result = newPieces < 0 ? Refused::storeNew(db.get(), items)
                                         : Refused::change(db.get(), Refused::ChangedRecord, items);
        const int seen = SaveSyncs::writesSeen;
        DataFile::setWriteFailure(nullptr);
        const QString at = QStringLiteral("write %1 of %2").arg(n).arg(seen);
        if (n > seen) {
            QVERIFY2(DataBase::isStored(result), qPrintable(at));
            break;
        }
        if (DataBase::isStored(result)) {
            // A failure past the save's last write that matters (the index's, told apart).
            QVERIFY2(Refused::readRecords(db.get()) == saved, qPrintable(at));
            db.reset();
            QVERIFY2(Refused::readAllRecords(path) == saved, qPrintable(at));
        } else {
            QVERIFY2(db->lastWriteFailure().contains(reason),
                qPrintable(at + QStringLiteral(": ") + db->lastWriteFailure()));
            // Neither written nor put back: the window is told that the record may read as
            // new or damaged until the set is opened again.
            QCOMPARE(unsure.size(), db->changesNotPutBack() ? 1 : 0);
            if (!db->changesNotPutBack())
                QVERIFY2(Refused::readRecords(db.get()) == records, qPrintable(at));
            db.reset();
            QVERIFY2(Refused::readAllRecords(path) == records, qPrintable(at));
        }
        QVERIFY2(Refused::checkSet(path, dir.path()) == QVector<bool>(4, true), qPrintable(at));
    }
}

void TestSaveSyncs::failingSync_data()
{
    QTest::addColumn<int>("oldPieces");
    QTest::addColumn<int>("newPieces");
    QTest::addColumn<bool>("firstOfSession");
    QTest::newRow("13 to 1") << 13 << 1 << false;
    QTest::newRow("1 to 13") << 1 << 13 << false;
    QTest::newRow("new record") << 1 << -1 << false;
    QTest::newRow("first of a session, 3 to 3") << 3 << 3 << true;
}

// A sync that fails (EIO) at each sync of an editor save: refused with the reason and the
// old record whole, or stored and reading as saved after the set is opened again.
void TestSaveSyncs::failingSync()
{
    QFETCH(int, oldPieces);
    QFETCH(int, newPieces);
    QFETCH(bool, firstOfSession);
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("base.ref"));
    QList<QStringList> records;
    SaveSyncs::buildSet(base, oldPieces, &records);
    if (QTest::currentTestFailed())
        return;
    const QByteArrayList before = Refused::snapshot(base);
    const tagDataItems items = SaveSyncs::withPieces(newPieces < 0 ? 2 : newPieces, u'z');
    const tagDataItems other = Refused::itemsWithPieces(0, 1400, u'q');
    if (!firstOfSession)
        records[1] = Refused::storedOf(other);
    QList<QStringList> saved = records;
    if (newPieces < 0)
        saved << Refused::storedOf(items);
    else
        saved[Refused::ChangedRecord - 1] = Refused::storedOf(items);
    const QString path = dir.filePath(QStringLiteral("s.ref"));
    for (int n = 1;; ++n) {
        for (const QString& journal : SetJournal::journalPaths(path))
            QFile::remove(journal);
        Refused::restore(path, before);
        auto db = Refused::openSet(path, false);
        QVERIFY(db);
        db->setSyncEachStore(true);
        if (!firstOfSession)
            QCOMPARE(Refused::change(db.get(), 2, other), int(DataBase::PutExisting));
        SaveSyncs::syncsSeen = 0;
        SaveSyncs::failSyncAt = n;
        setSyncOverride(SaveSyncs::failingSync);
        const int result = newPieces < 0 ? Refused::storeNew(db.get(), items)
                                         : Refused::change(db.get(), Refused::ChangedRecord, items);
        const int seen = SaveSyncs::syncsSeen;
        const QString at = QStringLiteral("sync %1 of %2").arg(n).arg(seen);
        if (n > seen) {
            setSyncOverride(nullptr);
            QVERIFY2(DataBase::isStored(result), qPrintable(at));
            break;
        }
        const bool stored = DataBase::isStored(result);
        if (!stored)
            QVERIFY2(db->lastWriteFailure().contains(QString::fromLocal8Bit(std::strerror(EIO))),
                qPrintable(at + QStringLiteral(": ") + db->lastWriteFailure()));
        db.reset();
        setSyncOverride(nullptr);
        const QList<QStringList> read = Refused::readAllRecords(path);
        QVERIFY2(read == (stored ? saved : records),
            qPrintable(at + (stored ? QStringLiteral(", stored") : QStringLiteral(", refused"))));
        QVERIFY2(Refused::checkSet(path, dir.path()) == QVector<bool>(4, true), qPrintable(at));
    }
}

// A journal emptied in place keeps the bytes of its earlier change behind the header: a
// later change cut off after its journal's sync plays only its own entries, and the
// earlier change, long done, stays.
void TestSaveSyncs::earlierChangeNeverPlayed()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ref"));
    QList<QStringList> records;
    SaveSyncs::buildSet(path, 13, &records);
    if (QTest::currentTestFailed())
        return;
    const QString base = path.chopped(4);
    const QStringList files
        = { path, base + QStringLiteral(".ovf"), base + QStringLiteral(".idx") };
    std::map<QString, QByteArray> atCut;
    {
        auto db = Refused::openSet(path, false);
        QVERIFY(db);
        db->setSyncEachStore(true);
        const tagDataItems shorter = SaveSyncs::withPieces(1, u'z');
        QCOMPARE(
            Refused::change(db.get(), Refused::ChangedRecord, shorter), int(DataBase::PutExisting));
        records[Refused::ChangedRecord - 1] = Refused::storedOf(shorter);
        // The next save, as the disk holds it once its journal is synced.
        DiskTrace::setListener([&](const DiskTrace::Op& op) {
            if (op.kind != DiskTrace::Sync || !atCut.empty()
                || SaveSyncs::kindOf(op.path) != QStringLiteral("journal"))
                return;
            atCut[op.path] = TestSupport::readAll(op.path);
            for (const QString& file : files)
                atCut[file] = TestSupport::readAll(file);
        });
        QCOMPARE(Refused::change(db.get(), 2, Refused::itemsWithPieces(0, 1400, u'q')),
            int(DataBase::PutExisting));
        DiskTrace::setListener(nullptr);
    }
    QCOMPARE(int(atCut.size()), 4);
    for (const auto& file : atCut) {
        // The earlier change's thirteen overflow records lie behind this one's entries.
        if (SaveSyncs::kindOf(file.first) == QStringLiteral("journal"))
            QVERIFY(file.second.size() > 12 * OvfPieceBytes);
        QVERIFY(TestSupport::writeAll(file.first, file.second));
    }
    QCOMPARE(Refused::readAllRecords(path), records);
}

VORN_TEST_GUILESS_MAIN(TestSaveSyncs)
#include "tst_savesyncs.moc"
