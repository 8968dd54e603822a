#include "characters.h"
#include "database.h"
#include "datafile.h"
#include "disktrace.h"
#include "indexfile.h"
#include "savefilecommit.h"
#include "setidentity.h"
#include "storefixture.h"
#include "testsupport.h"
#include "today.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <memory>
#include <sys/wait.h>

// Deleted records brought back: the free chain, the records and their index keys are one
// change, synced as one batch; keys that could not be written have the index made again.
class TestRestoreBatch : public QObject
{
    Q_OBJECT

private slots:
    void init() { Today::set(QDate(2024, 5, 10)); }
    void cleanup()
    {
        Today::set(QDate());
        DiskTrace::setListener(nullptr);
        DataFile::setWriteFailure(nullptr);
        setSyncOverride(nullptr);
    }
    void thousandRestoredWithTheSyncsOfOneBatch();
    void unwrittenKeysKeepTheSetMarked();
    void refusedRestoreLeavesRecordsDeleted();
    void restoreNeitherWrittenNorPutBackIsTold();
    void restoreCutAtEveryWrite_data();
    void restoreCutAtEveryWrite();

private:
    static QString author(int k) { return QStringLiteral("Writer%1 Q").arg(k); }
    static std::unique_ptr<DataBase> buildSet(const QString& path, int count);
    static int deleteRecords(DataBase* db, const QVector<short>& physical);
};

// Brings back the deleted records (physical numbers, separated by commas) of the set,
// killed at its given write: arguments the set's records file, the write, the records.
VORN_TEST_CHILD(restorebatch_killed)
{
    Today::set(QDate(2024, 5, 10));
    QVector<short> chosen;
    for (const QString& p : arguments.at(2).split(u','))
        chosen << short(p.toInt());
    auto db = StoreFixture::openSet(
        arguments.at(0), false, { true, true, true, false, false, false }, QString());
    if (!db)
        return 3;
    StoreFixture::killAtWriteNumber(arguments.at(1).toInt());
    const RestoredRecords restored = db->restoreDeleted(chosen);
    TestSupport::endChild(restored.commit == 0 ? 0 : 2);
}

std::unique_ptr<DataBase> TestRestoreBatch::buildSet(const QString& path, int count)
{
    auto db = StoreFixture::openSet(
        path, true, { true, true, true, false, false, false }, QStringLiteral("restore"));
    if (!db)
        return nullptr;
    db->beginBatch();
    for (int k = 1; k <= count; ++k) {
        tagDataItems buffer;
        db->clearItems(&buffer, PlainAccess);
        const int n = db->recordNumber() + 1;
        db->getData(n, &buffer);
        buffer.item[1] = author(k);
        buffer.item[2] = QStringLiteral("Title %1").arg(k);
        buffer.item[4] = QStringLiteral("2001");
        buffer.item[5] = QStringLiteral("cells, growth");
        buffer.item[8] = QStringLiteral("EJ");
        if (k % 7 == 0)
            buffer.item[6] = QString(1500, QChar(u'a' + k % 26));
        buffer.modifiedItems = StoredItemMask;
        if (db->putData(n, &buffer) != DataBase::PutNew)
            return nullptr;
    }
    if (db->endBatch() != 0)
        return nullptr;
    return db;
}

// Deletes the records (physical numbers) as the window does: one batch, keys included.
int TestRestoreBatch::deleteRecords(DataBase* db, const QVector<short>& physical)
{
    QVector<short> positions;
    BatchScope batch(db);
    tagDataItems record;
    db->clearItems(&record, RawAccess);
    for (short p : physical) {
        if (db->getRawData(p, &record) != 0 || db->deleteRecord(p) != 0
            || db->deleteIndex(p, &record) < 0)
            return -1;
        positions << db->getxloc(p);
    }
    if (batch.end() != 0)
        return -1;
    return db->deleteRecords(positions, false);
}

void TestRestoreBatch::thousandRestoredWithTheSyncsOfOneBatch()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("restore.ref"));
    auto db = buildSet(path, 1200);
    QVERIFY(db);
    QVector<short> deleted;
    for (int k = 0; k < 1000; ++k)
        deleted << short(1 + (k * 7) % 1200);
    int syncs = 0;
    int truncates = 0;
    DiskTrace::setListener([&](const DiskTrace::Op& op) {
        syncs += op.kind == DiskTrace::Sync;
        truncates += op.kind == DiskTrace::Truncate;
    });
    QCOMPARE(deleteRecords(db.get(), deleted), 200);
    const int deleteSyncs = syncs;
    QCOMPARE(db->deletedNumber(), 1000);
    QVERIFY(db->findKey(author(8)) == 0);
    const QVector<short> chain = db->deletedChain();
    QCOMPARE(chain.size(), 1000);

    syncs = 0;
    truncates = 0;
    int told = 0;
    const RestoredRecords restored = db->restoreDeleted(chain, [&told](int) { ++told; });
    DiskTrace::setListener(nullptr);
    QCOMPARE(restored.commit, 0);
    QCOMPARE(restored.taken, 1000);
    QCOMPARE(restored.records, chain);
    QCOMPARE(restored.unindexed, 0);
    QVERIFY(told > 0);
    qInfo() << "syncs: delete of 1000" << deleteSyncs << "restore of 1000" << syncs << "truncates"
            << truncates;
    // One journal sync, the three files, the emptying: as the delete's batch, not per record.
    QVERIFY2(syncs <= deleteSyncs && syncs <= 5, qPrintable(QString::number(syncs)));
    QVERIFY(truncates <= 2);
    QCOMPARE(db->deletedNumber(), 0);
    QVERIFY(db->insertRecords(db->recordNumber() + 1, restored.records) == 1200);
    // Every restored record is found by its author key again.
    for (short p : chain) {
        tagDataItems record;
        db->clearItems(&record, PlainAccess);
        QCOMPARE(db->getRawData(p, &record), 0);
        QCOMPARE(db->findKey(record.item[1]), int(p));
    }
    db.reset();
    // And so after reopening: nothing asks for the index to be made again.
    auto again
        = StoreFixture::openSet(path, false, { true, true, true, false, false, false }, QString());
    QVERIFY(again);
    QVERIFY(!(again->openNotes() & DataBase::OpenIndexRebuilt));
    QCOMPARE(again->recordNumber(), 1200);
    QCOMPARE(again->recordsLackingKeys(), 0);
}

// The index answers nothing but failures (its root page lies past its end): the records
// come back, the keys do not, and the set says so on the disk, so that the next opening
// makes the index again and the restored records are found by their authors.
void TestRestoreBatch::unwrittenKeysKeepTheSetMarked()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("marked.ref"));
    {
        auto db = buildSet(path, 20);
        QVERIFY(db);
        QCOMPARE(deleteRecords(db.get(), { 3, 9, 14 }), 17);
    }
    {
        IndexFile index;
        index.setFileName(makeFileName(path, QStringLiteral(".idx")));
        QVERIFY(index.openFile(QIODevice::ReadWrite) >= 0);
        RefHeader h = index.header();
        h.rootPage = qint16(h.recordCount + 50);
        QCOMPARE(index.writeHeader(h), 0);
        index.closeFile();
    }
    const QVector<bool> kinds = { true, true, true, false, false, false };
    {
        auto db = StoreFixture::openSet(path, false, kinds, QString());
        QVERIFY(db);
        QVERIFY(db->databaseWritable());
        const RestoredRecords restored = db->restoreDeleted(db->deletedChain());
        QCOMPARE(restored.commit, 0);
        QCOMPARE(restored.records.size(), 3);
        QCOMPARE(restored.unindexed, 3);
        QVERIFY(!restored.indexFull);
        QCOMPARE(db->deletedNumber(), 0);
    }
    quint32 state = 0;
    SetIdentity identity;
    QVERIFY(SetIdentity::readFile(path, &identity, &state));
    QVERIFY2(state & SetIdentity::IndexRemake, qPrintable(QString::number(state)));
    auto db = StoreFixture::openSet(path, false, kinds, QString());
    QVERIFY(db);
    QVERIFY(db->openNotes() & DataBase::OpenIndexRebuilt);
    QCOMPARE(db->recordNumber(), 20);
    for (int k : { 3, 9, 14 })
        QCOMPARE(db->findKey(author(k)), k);
    QCOMPARE(db->recordsLackingKeys(), 0);
}

namespace RestoreProbe
{
int failFrom = 0;
int writesSeen = 0;
bool failingFromNth()
{
    return ++writesSeen >= failFrom;
}

bool failingSync(int)
{
    errno = EIO;
    return false;
}
} // namespace RestoreProbe

// A device that fails from the first write of the commit: nothing is restored, the records
// stay deleted and keyless, and the reason is the disk's.
void TestRestoreBatch::refusedRestoreLeavesRecordsDeleted()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("refused.ref"));
    auto db = buildSet(path, 30);
    QVERIFY(db);
    QCOMPARE(deleteRecords(db.get(), { 4, 5, 6, 20 }), 26);
    const QVector<short> chain = db->deletedChain();
    RestoreProbe::failFrom = 1;
    RestoreProbe::writesSeen = 0;
    DataFile::setWriteFailure(RestoreProbe::failingFromNth);
    QSignalSpy unsure(db.get(), &DataBase::changesLeftUnsure);
    const RestoredRecords restored = db->restoreDeleted(chain);
    DataFile::setWriteFailure(nullptr);
    QCOMPARE(restored.commit, -1);
    QVERIFY(restored.records.isEmpty());
    QVERIFY2(db->lastWriteFailure().contains(QStringLiteral("Input/output error")),
        qPrintable(db->lastWriteFailure()));
    QCOMPARE(unsure.count(), 0);
    QCOMPARE(db->deletedNumber(), 4);
    QCOMPARE(db->deletedChain(), chain);
    QCOMPARE(db->findKey(author(5)), 0);
    // Still writable: the restore goes through once the disk takes it.
    const RestoredRecords again = db->restoreDeleted(chain);
    QCOMPARE(again.commit, 0);
    QCOMPARE(again.records, chain);
    QCOMPARE(db->findKey(author(5)), 5);
}

// Every sync fails, the put-back's too: the restore answers -2, the store tells whoever
// shows the records, and the next opening puts the files back (the records deleted).
void TestRestoreBatch::restoreNeitherWrittenNorPutBackIsTold()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("unsure.ref"));
    auto db = buildSet(path, 30);
    QVERIFY(db);
    QCOMPARE(deleteRecords(db.get(), { 4, 5, 6, 20 }), 26);
    const QVector<short> chain = db->deletedChain();
    QSignalSpy unsure(db.get(), &DataBase::changesLeftUnsure);
    setSyncOverride(RestoreProbe::failingSync);
    const RestoredRecords restored = db->restoreDeleted(chain);
    setSyncOverride(nullptr);
    QCOMPARE(restored.commit, -2);
    QVERIFY(restored.records.isEmpty());
    QVERIFY(db->changesNotPutBack());
    QCOMPARE(unsure.count(), 1);
    QVERIFY2(unsure.at(0).at(0).toString().contains(QStringLiteral("Input/output error")),
        qPrintable(unsure.at(0).at(0).toString()));
    db.reset();
    auto again
        = StoreFixture::openSet(path, false, { true, true, true, false, false, false }, QString());
    QVERIFY(again);
    QVERIFY(again->openNotes() & DataBase::OpenChangeTakenBack);
    QCOMPARE(again->deletedChain(), chain);
    QCOMPARE(again->recordNumber(), 26);
    QCOMPARE(again->recordsLackingKeys(), 0);
}

namespace RestoreCut
{
int writes = 0;
int chosen = 0;
bool failFrom = false;
void count()
{
    ++writes;
}
bool failing()
{
    return failFrom ? writes >= chosen : writes == chosen;
}
} // namespace RestoreCut

// A restore of some of the deleted records (the chain relinked around them), killed before
// each of its writes or with that write failing (alone, or it and every later one): the set
// opens with every chosen record back, found by its author, and the rest of the chain whole,
// or with nothing restored and the chain as it was.
void TestRestoreBatch::restoreCutAtEveryWrite_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("kill") << 0;
    QTest::newRow("one write fails") << 1;
    QTest::newRow("writes fail from one on") << 2;
}

void TestRestoreBatch::restoreCutAtEveryWrite()
{
    QFETCH(int, kind);
    QTemporaryDir dir;
    const QString start = dir.filePath(QStringLiteral("start.ref"));
    const QVector<bool> kinds = { true, true, true, false, false, false };
    QVector<short> chain;
    {
        auto db = buildSet(start, 40);
        QVERIFY(db);
        QCOMPARE(deleteRecords(db.get(), { 3, 7, 8, 14, 21, 28, 35, 36 }), 32);
        chain = db->deletedChain();
    }
    QCOMPARE(chain.size(), 8);
    // Every other record of the chain: each kept one's link changes.
    QVector<short> chosen;
    QVector<short> left;
    for (int i = 0; i < chain.size(); ++i)
        (i % 2 == 0 ? chosen : left) << chain.at(i);
    const QString path = dir.filePath(QStringLiteral("cut.ref"));
    const auto copyStart = [&]() { return TestSupport::copySet(start, path); };
    QVERIFY(copyStart());
    {
        auto db = StoreFixture::openSet(path, false, kinds, QString());
        QVERIFY(db);
        RestoreCut::writes = 0;
        DataFile::setBeforeWrite(RestoreCut::count);
        const RestoredRecords restored = db->restoreDeleted(chosen);
        DataFile::setBeforeWrite(nullptr);
        QCOMPARE(restored.commit, 0);
        QCOMPARE(restored.records, chosen);
    }
    const int writes = RestoreCut::writes;
    QVERIFY2(writes >= 4, qPrintable(QString::number(writes)));
    for (int k = 1; k <= writes; ++k) {
        const QByteArray at = QByteArray("at write ") + QByteArray::number(k);
        QVERIFY2(copyStart(), at);
        bool restoredAll = false;
        bool putBack = false;
        if (kind == 0) {
            QStringList records;
            for (short p : chosen)
                records << QString::number(p);
            const int status = TestSupport::waitChild(TestSupport::startChild(
                "restorebatch_killed", { path, QString::number(k), records.join(u',') }));
            QVERIFY(status != -1);
            const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
            QVERIFY2(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0), at);
        } else {
            auto db = StoreFixture::openSet(path, false, kinds, QString());
            QVERIFY2(db, at);
            RestoreCut::writes = 0;
            RestoreCut::chosen = k;
            RestoreCut::failFrom = kind == 2;
            DataFile::setBeforeWrite(RestoreCut::count);
            DataFile::setWriteFailure(RestoreCut::failing);
            const RestoredRecords restored = db->restoreDeleted(chosen);
            DataFile::setBeforeWrite(nullptr);
            DataFile::setWriteFailure(nullptr);
            // -2: the put-back's writes failed too; the next opening puts the files back.
            QVERIFY2(restored.commit == 0 || restored.commit == -1
                    || (restored.commit == -2 && kind == 2 && db->changesNotPutBack()),
                at);
            restoredAll = restored.commit == 0;
            putBack = restored.commit == -2;
            if (restored.commit == -1) {
                QVERIFY2(restored.records.isEmpty(), at);
                QVERIFY2(db->lastWriteFailure().contains(QStringLiteral("Input/output error")),
                    qPrintable(at + " " + db->lastWriteFailure().toUtf8()));
                QVERIFY2(db->deletedChain() == chain, at);
            }
        }
        auto again = StoreFixture::openSet(path, false, kinds, QString());
        QVERIFY2(again, at);
        const QVector<short> now = again->deletedChain();
        QVERIFY2(now == chain || now == left, at);
        if (restoredAll)
            QVERIFY2(now == left, at);
        if (putBack)
            QVERIFY2(now == chain, at);
        const bool back = now == left;
        QCOMPARE(again->deletedNumber(), int(now.size()));
        for (short p : chosen) {
            QVERIFY2(again->findKey(author(p)) == (back ? int(p) : 0), at);
            if (!back)
                continue;
            tagDataItems record;
            again->clearItems(&record, PlainAccess);
            QVERIFY2(again->getRawData(p, &record) == 0, at);
            QVERIFY2(record.item[1] == author(p), at);
            QVERIFY2(p % 7 != 0 || record.item[6].size() == 1500, at);
        }
        QVERIFY2(again->recordsLackingKeys() == 0, at);
    }
}

VORN_TEST_GUILESS_MAIN(TestRestoreBatch)
#include "tst_restorebatch.moc"
