#include "changefixture.h"
#include "database.h"
#include "datafile.h"
#include "datafilecheckrun.h"
#include "datafileutilities.h"
#include "disktrace.h"
#include "recordimage.h"
#include "refheader.h"
#include "savefilecommit.h"
#include "settings.h"
#include "storefixture.h"
#include "testsupport.h"
#include "today.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <map>
#include <memory>

// Every disk a power cut could leave behind a store operation, built from what the store
// asked of the disk: each write, cut, sync and name it made. Only what a sync (of the file,
// or for a name of its folder) put on the disk is sure to be there; of the rest, any part may
// be. After each cut point the next opening must find every record whole, as it was before
// the operation or as the operation left it, the check must find nothing to mend, and what
// the store had called done must be there.
namespace PowerCut
{

using Step = std::function<bool(DataBase*)>;

// The files of one folder: name -> bytes.
using Disk = std::map<QString, QByteArray>;

Disk readFolder(const QString& folder)
{
    Disk disk;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        disk[name] = TestSupport::readAll(dir.filePath(name));
    return disk;
}

// Lays disk into folder in place: every file keeps its inode, as after a reboot (a journal
// names its set by it). A file the disk does not hold waits in stash, beside the folder, and
// comes back from there with its inode when a later disk holds it.
void writeFolder(const QString& folder, const Disk& disk)
{
    const QDir dir(folder);
    const QDir stash(folder + QStringLiteral(".stash"));
    QVERIFY(QDir().mkpath(stash.path()));
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (disk.find(name) == disk.end()) {
            QFile::remove(stash.filePath(name));
            QVERIFY(QFile::rename(dir.filePath(name), stash.filePath(name)));
        }
    }
    for (const auto& file : disk) {
        if (!QFileInfo::exists(dir.filePath(file.first)) && QFileInfo::exists(stash.filePath(file.first)))
            QVERIFY(QFile::rename(stash.filePath(file.first), dir.filePath(file.first)));
        QFile out(dir.filePath(file.first));
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(out.write(file.second), qint64(file.second.size()));
    }
}

enum Mode { SyncedOnly, SomePages };

void applyWrite(QByteArray& bytes, qint64 offset, const QByteArray& data, qint64 from, qint64 to)
{
    if (bytes.size() < to)
        bytes.append(QByteArray(int(to - bytes.size()), '\0'));
    std::memcpy(bytes.data() + from, data.constData() + (from - offset), size_t(to - from));
}

// The disk after a cut before op k. In SomePages, each write not yet synced reaches the
// disk page by page, each page or not as rng says; cuts and names likewise.
Disk cutAt(const QString& folder, const Disk& start, const QList<DiskTrace::Op>& ops, int k,
    Mode mode, QRandomGenerator* rng)
{
    std::map<QString, int> lastSync;
    std::map<QString, int> lastFolderSync;
    for (int i = 0; i < k; ++i) {
        if (ops.at(i).kind == DiskTrace::Sync)
            lastSync[ops.at(i).path] = i;
        else if (ops.at(i).kind == DiskTrace::FolderSync)
            lastFolderSync[QDir(ops.at(i).path).absolutePath()] = i;
    }
    const QString home = QDir(folder).absolutePath();
    const auto chance = [&]() { return mode == SomePages && rng->bounded(2) == 1; };
    Disk disk = start;
    for (int i = 0; i < k; ++i) {
        const DiskTrace::Op& op = ops.at(i);
        const QFileInfo info(op.path);
        if (QDir(info.absolutePath()).absolutePath() != home)
            continue;
        const QString name = info.fileName();
        const auto synced = lastSync.find(op.path);
        const bool durable = synced != lastSync.end() && synced->second > i;
        const auto folderSynced = lastFolderSync.find(home);
        const bool nameDurable = folderSynced != lastFolderSync.end() && folderSynced->second > i;
        auto file = disk.find(name);
        switch (op.kind) {
        case DiskTrace::Create:
            if (file == disk.end() && (nameDurable || chance()))
                disk[name] = QByteArray();
            break;
        case DiskTrace::Remove:
            if (file != disk.end() && (nameDurable || chance()))
                disk.erase(file);
            break;
        case DiskTrace::Rename:
        case DiskTrace::Link: {
            // A new name (replacing what it named) and, for a rename, the old one gone.
            if (file == disk.end() || !(nameDurable || chance()))
                break;
            const QByteArray bytes = file->second;
            if (op.kind == DiskTrace::Rename)
                disk.erase(file);
            const QFileInfo to(op.target);
            if (QDir(to.absolutePath()).absolutePath() == home)
                disk[to.fileName()] = bytes;
            break;
        }
        case DiskTrace::Truncate:
            if (file != disk.end() && (durable || chance()))
                file->second.resize(int(op.offset));
            break;
        case DiskTrace::Write: {
            if (file == disk.end())
                break;
            const qint64 end = op.offset + op.bytes.size();
            if (durable) {
                applyWrite(file->second, op.offset, op.bytes, op.offset, end);
                break;
            }
            if (mode != SomePages)
                break;
            for (qint64 page = op.offset / 4096 * 4096; page < end; page += 4096) {
                if (chance())
                    applyWrite(file->second, op.offset, op.bytes, qMax(page, op.offset),
                        qMin(page + 4096, end));
            }
            break;
        }
        default:
            break;
        }
    }
    return disk;
}

struct Row {
    QString name;
    int oldPieces = 3;
    // Makes the set the steps start from instead of the eight records of buildSet.
    std::function<void(const QString& path, QList<QStringList>* before)> prepare;
    // A large row cuts before every n-th write of the index only (and before every other
    // operation).
    int indexStride = 1;
    bool newSet = false; // the steps start from no set at all
    // The cut falls in a backup folder: a backup of the set, changed by the steps, over an
    // earlier backup made before them.
    bool backup = false;
    // The steps are the check's repairs of a damaged set (see damage).
    bool check = false;
    // The step is a save of the settings file, over earlier settings.
    bool settings = false;
    QList<Step> steps; // each is called done when it returns
};

tagDataItems pieces(int count, QChar letter)
{
    return Refused::itemsWithPieces(count, 0, letter);
}

// A save as the editor makes it.
Step save(int n, int count, QChar letter)
{
    return [=](DataBase* db) {
        db->setSyncEachStore(true);
        const int r = Refused::change(db, n, pieces(count, letter));
        db->setSyncEachStore(false);
        return r == DataBase::PutExisting;
    };
}

Step saveNew(int count, QChar letter)
{
    return [=](DataBase* db) {
        db->setSyncEachStore(true);
        const int r = Refused::storeNew(db, pieces(count, letter));
        db->setSyncEachStore(false);
        return r == DataBase::PutNew;
    };
}

// Record i of a set with many keys: 40 keywords and 8 authors, and every third record a
// chain of three overflow records.
tagDataItems manyKeys(int i, QChar tag)
{
    tagDataItems items = Refused::itemsWithPieces(i % 3 == 0 ? 3 : 0, i % 3 == 0 ? 0 : 1500, tag);
    QStringList keywords;
    for (int k = 0; k < 40; ++k)
        keywords << QStringLiteral("%1%2w%3").arg(tag).arg((i * 7919 + k * 104729) % 100003).arg(k);
    items.item[5] = keywords.join(QStringLiteral(", "));
    QStringList authors;
    for (int a = 0; a < 8; ++a)
        authors << QStringLiteral("Au%1%2 %3")
                       .arg(tag)
                       .arg((i * 31 + a * 977) % 50021)
                       .arg(QChar(u'A' + a % 26));
    items.item[1] = authors.join(QStringLiteral(", "));
    return items;
}

QList<Row> rows()
{
    QList<Row> list;
    for (const auto& c : { std::make_pair(0, 1), std::make_pair(1, 3), std::make_pair(3, 13),
             std::make_pair(13, 3), std::make_pair(3, 0), std::make_pair(13, 0),
             std::make_pair(3, 3) }) {
        Row row;
        row.name = QStringLiteral("save %1 to %2").arg(c.first).arg(c.second);
        row.oldPieces = c.first;
        row.steps << save(Refused::ChangedRecord, c.second, u'z');
        list << row;
    }
    Row added;
    added.name = QStringLiteral("save of a new record taking freed overflow records");
    added.oldPieces = 1;
    added.steps << saveNew(3, u'w');
    list << added;
    Row back;
    back.name = QStringLiteral("save 13 to 1 and back");
    back.oldPieces = 13;
    back.steps << save(Refused::ChangedRecord, 1, u'y') << save(Refused::ChangedRecord, 13, u'x');
    list << back;
    Row batch;
    batch.name = QStringLiteral("import batch changing records");
    batch.steps << [](DataBase* db) {
        db->beginBatch();
        bool ok = true;
        for (int n = 1; n <= Refused::ChangedRecord; ++n)
            ok = Refused::change(db, n, pieces(n % 4, QChar(u'K' + n))) == DataBase::PutExisting
                && ok;
        for (int i = 0; i < 5; ++i)
            ok = Refused::storeNew(db, pieces(i % 3, QChar(u'A' + i))) == DataBase::PutNew && ok;
        return db->endBatch() == 0 && ok;
    };
    list << batch;
    // New keywords for every record in one batch: most of the index changes, and the index's
    // old bytes are kept out of the journal while the set's mark is on the disk.
    Row keywords;
    keywords.name = QStringLiteral("batch changing every record's keywords");
    keywords.steps << [](DataBase* db) {
        db->beginBatch();
        bool ok = true;
        for (int n = 1; n <= Refused::ChangedRecord; ++n) {
            tagDataItems items = pieces(n % 3, QChar(u'M' + n));
            items.item[5] = QStringLiteral("kw%1a, kw%1b, kw%1c").arg(n);
            ok = Refused::change(db, n, items) == DataBase::PutExisting && ok;
        }
        return db->endBatch() == 0 && ok;
    };
    list << keywords;
    // An import's batches: each one's sync runs while the next is stored in memory, and a
    // batch is called done once the commit after it (or the end) has seen its sync through.
    Row later;
    later.name = QStringLiteral("batches synced while the next is stored");
    later.steps << [](DataBase* db) {
        db->beginBatch();
        bool ok = true;
        for (int n = 1; n <= 4; ++n)
            ok = Refused::change(db, n, pieces(n % 4, QChar(u'P' + n))) == DataBase::PutExisting
                && ok;
        ok = db->commitBatchLater() == 0 && ok;
        for (int i = 0; i < 3; ++i)
            ok = Refused::storeNew(db, pieces(i % 3, QChar(u'a' + i))) == DataBase::PutNew && ok;
        return db->settleBatch() == 0 && ok;
    } << [](DataBase* db) {
        bool ok = db->commitBatchLater() == 0;
        for (int n = 5; n <= Refused::ChangedRecord; ++n)
            ok = Refused::change(db, n, pieces((n + 1) % 4, QChar(u'T' + n)))
                    == DataBase::PutExisting
                && ok;
        return db->settleBatch() == 0 && ok;
    } << [](DataBase* db) { return db->endBatch() == 0; };
    list << later;
    // One batch changes more of the index than memory keeps of its old bytes: the rest go to
    // the journal, whose sync no longer waits for them, and the overflow records the batch
    // frees are journaled after them and synced (taking them along).
    // Saves and a batch in turn, each change's journal shorter or longer than the last's:
    // small ones are emptied in place, the batch's by its sync's thread, and no change
    // ever plays the bytes of an earlier one left behind its header.
    Row turns;
    turns.name = QStringLiteral("saves around a batch synced later");
    turns.oldPieces = 3;
    turns.steps << save(Refused::ChangedRecord, 13, u'z') << [](DataBase* db) {
        db->beginBatch();
        bool ok = true;
        for (int n = 1; n <= 3; ++n)
            ok = Refused::change(db, n, pieces(n % 3, QChar(u'D' + n))) == DataBase::PutExisting
                && ok;
        ok = db->commitBatchLater() == 0 && ok;
        return db->settleBatch() == 0 && db->endBatch() == 0 && ok;
    } << save(Refused::ChangedRecord, 1, u'y') << save(2, 3, u'w');
    list << turns;
    Row bigIndex;
    bigIndex.name = QStringLiteral("batch changing more index pages than memory holds");
    bigIndex.indexStride = 50;
    bigIndex.prepare = [](const QString& path, QList<QStringList>* before) {
        {
            auto db = Refused::openSet(path, true);
            QVERIFY(db);
            db->beginBatch();
            for (int i = 1; i <= 900; ++i)
                QCOMPARE(Refused::storeNew(db.get(), manyKeys(i, u'a')), int(DataBase::PutNew));
            QCOMPARE(db->endBatch(), 0);
        }
        *before = Refused::readAllRecords(path);
    };
    bigIndex.steps << [](DataBase* db) {
        db->beginBatch();
        bool ok = true;
        for (int i = 1; i <= 260; ++i) {
            tagDataItems items = manyKeys(i, u'b');
            // A third lose their chains (freeing overflow records), a third get one.
            if (i % 3 != 2) {
                tagDataItems other = Refused::itemsWithPieces(
                    i % 3 == 0 ? 0 : 2, i % 3 == 0 ? 1500 : 0, i % 3 == 0 ? u'q' : u'r');
                other.item[1] = items.item[1];
                other.item[5] = items.item[5];
                items = other;
            }
            ok = Refused::change(db, i, items) == DataBase::PutExisting && ok;
        }
        return db->endBatch() == 0 && ok;
    };
    list << bigIndex;
    Row deletes;
    deletes.name = QStringLiteral("delete and restore many");
    deletes.steps << [](DataBase* db) {
        BatchScope scope(db);
        bool ok = true;
        for (int p : { 2, 4, 6, 8 })
            ok = db->deleteRecord(p) == 0 && ok;
        return scope.end() == 0 && ok;
    } << [](DataBase* db) {
        BatchScope scope(db);
        const bool ok = db->undeleteRecords({ 4, 8 }, {}) == 2;
        return scope.end() == 0 && ok;
    };
    list << deletes;
    Row made;
    made.name = QStringLiteral("new set, three saves");
    made.newSet = true;
    made.steps << saveNew(0, u'p') << saveNew(3, u'q') << save(1, 13, u'r');
    list << made;
    Row repair;
    repair.name = QStringLiteral("the check's repairs");
    repair.oldPieces = 13;
    repair.check = true;
    list << repair;
    for (const auto& c : { std::make_pair(3, 13), std::make_pair(13, 1) }) {
        Row over;
        over.name = QStringLiteral("backup over an earlier one, %1 to %2").arg(c.first).arg(c.second);
        over.oldPieces = c.first;
        over.backup = true;
        over.steps << save(Refused::ChangedRecord, c.second, u'b')
                   << save(1, c.second, u'c');
        list << over;
    }
    Row settings;
    settings.name = QStringLiteral("a settings save");
    settings.settings = true;
    list << settings;
    return list;
}

// Damage the check repairs: the first record with an overflow chain gets a head out of
// range, and the chain of the next one runs back into its own first record.
bool damage(const QString& path)
{
    DataFile ref(RefRecordLength);
    DataFile ovf(OvfRecordLength);
    ref.setFileName(path);
    ovf.setFileName(makeFileName(path, QStringLiteral(".ovf")));
    if (ref.openFile(QIODevice::ReadWrite) < 0 || ovf.openFile(QIODevice::ReadWrite) < 0)
        return false;
    int damaged = 0;
    QByteArray r(RefRecordLength, '\0');
    for (int n = 1; damaged < 2 && n <= ref.recordCount(); ++n) {
        ref.getRec(r.data(), RefRecordLength, n);
        const int head = getWord(r.constData(), 2 * UnitFirstOverflow);
        if (head <= 0)
            continue;
        if (damaged++ == 0) {
            putWord(r.data(), 2 * UnitFirstOverflow, 30000);
            ref.putRec(r.constData(), RefRecordLength, n);
            continue;
        }
        QByteArray o(OvfRecordLength, '\0');
        ovf.getRec(o.data(), OvfRecordLength, head);
        putWord(o.data(), 2, head);
        ovf.putRec(o.constData(), OvfRecordLength, head);
    }
    ref.closeFile();
    ovf.closeFile();
    return damaged == 2;
}

// The check as the window runs it: a journal the set holds is played back first, and the
// repairs are one change of the set's journal, on the disk when it returns. Its results, or
// none when it did not run or could not write its repairs.
QVector<bool> check(const QString& path, const QString& folder)
{
    const DataFileCheckRun run = runDataFileCheck(path, QIODevice::ReadWrite, true,
        QIODevice::ReadWrite, QStringLiteral("cut"), folder);
    return run.checked && run.notPutBack.isEmpty() && run.notWritten.isEmpty() ? run.results
                                                                               : QVector<bool>();
}

// Whether every live record of the set at path is filed in the index under its keys, after
// an opening for writing (which makes the index again when the set was left open).
bool indexAgrees(const QString& path)
{
    auto db = Refused::openSet(path, false);
    return db && db->recordsLackingKeys() == 0;
}

// The records of the set at path (empty when it does not open; a record that does not
// read is an empty list), read as the window reads them after opening it.
QList<QStringList> records(const QString& path, bool* opened)
{
    QList<QStringList> list;
    auto db = Refused::openSet(path, false);
    *opened = bool(db);
    return db ? Refused::readRecords(db.get()) : list;
}

} // namespace PowerCut

class TestPowerCut : public QObject
{
    Q_OBJECT

private slots:
    void init() { Today::set(QDate(2024, 5, 10)); }
    void cleanup()
    {
        Today::set(QDate());
        DiskTrace::setListener(nullptr);
        setSyncOverride(nullptr);
        Settings::setInitialDir(QString(), QString());
    }
    void everyCutPoint_data();
    void everyCutPoint();

private:
    void settingsCuts(int row);
};

void TestPowerCut::everyCutPoint_data()
{
    QTest::addColumn<int>("row");
    const QList<PowerCut::Row> rows = PowerCut::rows();
    for (int i = 0; i < rows.size(); ++i)
        QTest::newRow(qPrintable(rows.at(i).name)) << i;
}

void TestPowerCut::everyCutPoint()
{
    QFETCH(int, row);
    const PowerCut::Row r = PowerCut::rows().at(row);
    if (r.settings) {
        settingsCuts(row);
        return;
    }
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("set"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(QStringLiteral("cut.ref"));
    QList<QStringList> before;
    if (!r.newSet)
        r.prepare ? r.prepare(path, &before) : Refused::buildSet(path, r.oldPieces, &before);
    if (QTest::currentTestFailed())
        return;
    if (r.check) {
        QVERIFY(PowerCut::damage(path));
        bool opened = false;
        before = PowerCut::records(path, &opened);
        QVERIFY(opened);
    }
    // Where the cut falls and the set read after it: the set itself, or its backup.
    QString cutFolder = folder;
    QString readPath = path;
    QList<DiskTrace::Op> ops;
    QList<int> doneAt; // ops made when step i was called done
    QList<QList<QStringList>> afterStep;
    if (r.backup) {
        cutFolder = dir.filePath(QStringLiteral("backup"));
        readPath = QDir(cutFolder).filePath(QStringLiteral("cut.ref"));
        QVERIFY(QDir().mkpath(cutFolder));
        QCOMPARE(backup(path, cutFolder), QString());
        {
            auto db = Refused::openSet(path, false);
            QVERIFY(db);
            for (const PowerCut::Step& step : r.steps)
                QVERIFY(step(db.get()));
            db->closeDataBase();
        }
        bool opened = false;
        afterStep << PowerCut::records(path, &opened);
        QVERIFY(opened);
        QVERIFY(afterStep.first() != before);
    }
    const PowerCut::Disk start = PowerCut::readFolder(cutFolder);

    // The operation once, told: what it asked of the disk, and the records after each step.
    if (r.backup) {
        DiskTrace::setListener([&ops](const DiskTrace::Op& op) { ops << op; });
        QString why;
        QCOMPARE(backup(path, cutFolder, ReplaceQuestion(), &why), QString());
        DiskTrace::setListener(nullptr);
        doneAt << int(ops.size());
        bool opened = false;
        QCOMPARE(PowerCut::records(readPath, &opened), afterStep.first());
    } else if (r.check) {
        DiskTrace::setListener([&ops](const DiskTrace::Op& op) { ops << op; });
        const QVector<bool> repaired = PowerCut::check(path, dir.path());
        DiskTrace::setListener(nullptr);
        QCOMPARE(repaired.size(), 4);
        QVERIFY(repaired != QVector<bool>(4, true));
        doneAt << int(ops.size());
        bool opened = false;
        afterStep << PowerCut::records(path, &opened);
        QVERIFY(opened);
        QVERIFY(afterStep.first() != before);
        QCOMPARE(PowerCut::check(path, dir.path()), QVector<bool>(4, true));
    } else {
        DiskTrace::setListener([&ops](const DiskTrace::Op& op) { ops << op; });
        auto db = Refused::openSet(path, r.newSet);
        QVERIFY(db);
        for (const PowerCut::Step& step : r.steps) {
            QVERIFY(step(db.get()));
            doneAt << int(ops.size());
            // What the next opening shows of the step: a copy of the files as they are now.
            DiskTrace::setListener(nullptr);
            const QString copy = dir.filePath(QStringLiteral("step%1").arg(afterStep.size()));
            QVERIFY(QDir().mkpath(copy));
            PowerCut::writeFolder(copy, PowerCut::readFolder(folder));
            bool opened = false;
            afterStep << PowerCut::records(QDir(copy).filePath(QStringLiteral("cut.ref")), &opened);
            QVERIFY(opened);
            DiskTrace::setListener([&ops](const DiskTrace::Op& op) { ops << op; });
        }
        db->closeDataBase();
        DiskTrace::setListener(nullptr);
    }
    QVERIFY(ops.size() > 10);
    // The open-for-writing mark is synced before the session's first write of the set and
    // removed by its close: a cut in between leaves it, and the next opening makes the index
    // again from the records (the mark lives outside the set's folder, outside the trace).
    int firstWrite = -1;
    for (int i = 0; i < ops.size() && firstWrite < 0; ++i) {
        const DiskTrace::Op& op = ops.at(i);
        if ((op.kind == DiskTrace::Write || op.kind == DiskTrace::Truncate)
            && QFileInfo(op.path).absolutePath() == QFileInfo(path).absolutePath()
            && !QFileInfo(op.path).fileName().startsWith(QLatin1Char('.')))
            firstWrite = i;
    }
    const bool marked = !r.backup && !r.check;
    const QString mark = DataBase::openMarkPath(readPath);
    const QString baseReadPath = readPath;

    QRandomGenerator rng(quint32(row) * 7919u + 17u);
    int cuts = 0;
    int asDone = 0; // cuts that left the set as the last step called done left it
    // The disks after the cuts are made from the trace above; the openings and checks of
    // them cut no power, so their syncs need not wait for the disk.
    setSyncOverride([](int) { return true; });
    for (const PowerCut::Mode mode : { PowerCut::SyncedOnly, PowerCut::SomePages }) {
        const int tries = mode == PowerCut::SyncedOnly ? 1 : 2;
        int indexWrites = 0;
        for (int k = 0; k <= ops.size(); ++k) {
            if (k < ops.size() && ops.at(k).kind == DiskTrace::Write
                && ops.at(k).path.endsWith(QLatin1String(".idx"))
                && indexWrites++ % r.indexStride != 0)
                continue;
            for (int t = 0; t < tries; ++t) {
                const PowerCut::Disk disk = PowerCut::cutAt(cutFolder, start, ops, k, mode, &rng);
                PowerCut::writeFolder(cutFolder, disk);
                if (QTest::currentTestFailed())
                    return;
                ++cuts;
                // The versions the set may show: as the last step called done left it,
                // or as the step under way leaves it, whole.
                int done = 0;
                while (done < doneAt.size() && doneAt.at(done) <= k)
                    ++done;
                QList<QList<QStringList>> versions;
                versions << (done == 0 ? before : afterStep.at(done - 1));
                if (done < afterStep.size())
                    versions << afterStep.at(done);
                const QString tag = QStringLiteral("%1, cut before op %2 of %3 (%4), %5 steps done")
                                        .arg(mode == PowerCut::SyncedOnly ? "synced only"
                                                                          : "some pages")
                                        .arg(k)
                                        .arg(ops.size())
                                        .arg(k < ops.size() ? ops.at(k).path : QString())
                                        .arg(done);
                // What tells the next opening that a writer had the set and that its index is
                // to be made again lies in the set's own files: the set comes back under
                // another folder name every other cut, as after a remount elsewhere, and no
                // mark in the settings folder takes part.
                QVERIFY(!QFileInfo::exists(mark));
                const bool elsewhere = cuts % 2 == 1;
                const QString moved = cutFolder + QStringLiteral("-elsewhere");
                if (elsewhere)
                    QVERIFY(QDir().rename(cutFolder, moved));
                const QString readPath
                    = elsewhere ? QDir(moved).filePath(QFileInfo(baseReadPath).fileName())
                                : baseReadPath;
                bool opened = false;
                const QList<QStringList> found = PowerCut::records(readPath, &opened);
                if (r.newSet && done == 0 && !opened) {
                    if (elsewhere)
                        QVERIFY(QDir().rename(moved, cutFolder));
                    continue; // no set was called made yet
                }
                QVERIFY2(opened, qPrintable(tag));
                QVERIFY2(versions.contains(found), qPrintable(tag));
                if (marked)
                    QVERIFY2(PowerCut::indexAgrees(readPath), qPrintable(tag));
                asDone += found == versions.first();
                if (r.check) {
                    // The repairs are one change: the opening put a cut-off one back, so the
                    // set is as damaged or as mended, whole. Mended, it needs no repair;
                    // damaged, the check mends it as before, and is clean afterwards.
                    const QList<QStringList>& mended = afterStep.first();
                    const QVector<bool> again = PowerCut::check(readPath, dir.path());
                    QVERIFY2(again.size() == 4, qPrintable(tag));
                    QVERIFY2(found != mended || again == QVector<bool>(4, true), qPrintable(tag));
                    QVERIFY2(PowerCut::records(readPath, &opened) == mended, qPrintable(tag));
                }
                QVERIFY2((r.check ? PowerCut::check(readPath, dir.path())
                                  : Refused::checkSet(readPath, dir.path()))
                        == QVector<bool>(4, true),
                    qPrintable(tag));
                if (elsewhere)
                    QVERIFY(QDir().rename(moved, cutFolder));
            }
        }
    }
    qInfo("%s: %d cut points, %lld disk operations; %d as the last step done left it, %d as "
          "the step under way leaves it",
        qPrintable(r.name), cuts, qint64(ops.size()), asDone, cuts - asDone);
}

// A save of the settings file over earlier settings: after every cut point the file reads
// as the earlier settings or the new ones, whole, and as the new ones once the save is done.
void TestPowerCut::settingsCuts(int row)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("settings"));
    Settings::setInitialDir(folder, dir.filePath(QStringLiteral("data")));
    const auto fill = [](Settings& s, const QString& word, int count) {
        for (int i = 0; i < count; ++i)
            s.write(QStringLiteral("group%1").arg(i % 7), QStringLiteral("key%1").arg(i),
                QStringLiteral("%1 %2 ").arg(word).arg(i).repeated(1 + i % 5));
    };
    {
        Settings s;
        fill(s, QStringLiteral("earlier"), 300);
        QVERIFY(s.save());
    }
    const QString ini = Settings::programFilePath();
    const QByteArray earlier = TestSupport::readAll(ini);
    QVERIFY(earlier.size() > 4096);
    const PowerCut::Disk start = PowerCut::readFolder(folder);
    QList<DiskTrace::Op> ops;
    DiskTrace::setListener([&ops](const DiskTrace::Op& op) { ops << op; });
    {
        Settings s;
        fill(s, QStringLiteral("newer"), 500);
        QVERIFY(s.save());
    }
    DiskTrace::setListener(nullptr);
    const QByteArray newer = TestSupport::readAll(ini);
    QVERIFY(newer != earlier);
    const QFile::Permissions modeBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
        | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(QFile::permissions(ini) & modeBits, QFile::ReadOwner | QFile::WriteOwner);
    QVERIFY(ops.size() >= 5);

    QRandomGenerator rng(quint32(row) * 7919u + 17u);
    int cuts = 0;
    int asEarlier = 0;
    for (const PowerCut::Mode mode : { PowerCut::SyncedOnly, PowerCut::SomePages }) {
        const int tries = mode == PowerCut::SyncedOnly ? 1 : 4;
        for (int k = 0; k <= ops.size(); ++k) {
            for (int t = 0; t < tries; ++t) {
                PowerCut::writeFolder(folder, PowerCut::cutAt(folder, start, ops, k, mode, &rng));
                if (QTest::currentTestFailed())
                    return;
                ++cuts;
                const QString tag = QStringLiteral("%1, cut before op %2 of %3")
                                        .arg(mode == PowerCut::SyncedOnly ? "synced only"
                                                                          : "some pages")
                                        .arg(k)
                                        .arg(ops.size());
                const QByteArray found = TestSupport::readAll(ini);
                QVERIFY2(found == newer || (k < ops.size() && found == earlier), qPrintable(tag));
                asEarlier += found == earlier;
            }
        }
    }
    qInfo("%s: %d cut points, %lld disk operations; %d as the earlier settings, %d as the new",
        qPrintable(PowerCut::rows().at(row).name), cuts, qint64(ops.size()), asEarlier,
        cuts - asEarlier);
}

VORN_TEST_GUILESS_MAIN(TestPowerCut)
#include "tst_powercut.moc"
