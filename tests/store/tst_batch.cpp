#include "changefixture.h"
#include "characters.h"
#include "database.h"
#include "setidentity.h"
#include "datafilecheck.h"
#include "indexfile.h"
#include "limitedwrites.h"
#include "names.h"
#include "savefilecommit.h"
#include "storefixture.h"
#include "testsupport.h"
#include "today.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <functional>
#include <memory>

namespace
{

const QVector<bool> batchIndexKinds = { true, true, true, false, false, true };
const QStringList batchSetFiles
    = { QStringLiteral(".ref"), QStringLiteral(".ovf"), QStringLiteral(".idx") };

std::unique_ptr<DataBase> openBatchSet(const QString& path, bool create)
{
    return StoreFixture::openSet(path, create, batchIndexKinds, QStringLiteral("batch"));
}

// Record i of the sequence: every fifth with an overflow chain, authors shared among
// records so that index pages fill, split and change in place.
void fillBatchRecord(tagDataItems* buffer, int i)
{
    static const char* const names[] = { "Smith J", "Tanaka H", "Müller K", "Lee A", "Rossi P" };
    buffer->item[1] = QStringLiteral("%1, %2, Author%3 B")
                          .arg(QString::fromUtf8(names[i % 5]), QString::fromUtf8(names[i / 5 % 5]))
                          .arg(i);
    buffer->item[2] = QStringLiteral("Title of record %1").arg(i);
    buffer->item[3] = QStringLiteral("J Test %1:%2-%3").arg(i % 40).arg(i).arg(i + 9);
    buffer->item[4] = QString::number(1990 + i % 30);
    buffer->item[5] = QStringLiteral("keyword%1, shared").arg(i % 7);
    buffer->item[6] = i % 5 == 0 ? QString(2500 + i, QLatin1Char('m')) : QStringLiteral("memo");
    buffer->item[8] = QStringLiteral("EJ");
    buffer->item[12] = QStringLiteral("PM%1").arg(100 + i);
    buffer->modifiedItems = StoredItemMask;
}

int storeBatchRecord(DataBase* db, int i)
{
    tagDataItems buffer;
    db->clearItems(&buffer, PlainAccess);
    const int n = db->recordNumber() + 1;
    db->getData(n, &buffer);
    fillBatchRecord(&buffer, i);
    return db->putData(n, &buffer);
}

// Edits row n: a longer or shorter memo (overflow grows or is freed) and another keyword.
int editBatchRecord(DataBase* db, int n, int variant)
{
    tagDataItems buffer;
    db->clearItems(&buffer, EditAccess);
    if (db->getData(n, &buffer) != 0)
        return -100;
    buffer.item[5] += QStringLiteral(", edited%1").arg(variant);
    buffer.item[6] = variant % 2 ? QString(4000, QLatin1Char('e')) : QStringLiteral("short");
    buffer.modifiedItems = (1 << 5) | (1 << 6);
    return db->putData(n, &buffer);
}

// The same work, one store at a time or in batches: stores, edits, a deletion.
// commitAt lists the steps after which a batch is committed; empty: no batch at all.
// With later, each commit's sync runs while the next stores are made.
bool runBatchSequence(DataBase* db, const QList<int>& commitAt, bool later = false)
{
    const bool batched = !commitAt.isEmpty();
    if (batched)
        db->beginBatch();
    int step = 0;
    auto next = [&]() {
        ++step;
        return !batched || !commitAt.contains(step)
            || (later ? db->commitBatchLater() : db->commitBatch()) == 0;
    };
    for (int i = 0; i < 120; ++i) {
        if (storeBatchRecord(db, i) != DataBase::PutNew || !next())
            return false;
    }
    for (int n : { 3, 10, 50, 51, 115, 10 }) {
        if (editBatchRecord(db, n, n) != DataBase::PutExisting || !next())
            return false;
    }
    if (db->deleteRecord(7) != 0 || !next())
        return false;
    return !batched || db->endBatch() == 0;
}

// A set's bytes less its identity and state, which name the set and count its changes (a
// batch is one change where stores one at a time are many).
QByteArray setBytes(const QString& path)
{
    QByteArray bytes = TestSupport::readAll(path);
    if (path.endsWith(QLatin1String(".ref")) && bytes.size() >= SetIdentity::BlocksEnd)
        bytes.replace(int(SetIdentity::IdentityAt), int(SetIdentity::BlocksEnd - SetIdentity::IdentityAt),
            QByteArray(int(SetIdentity::BlocksEnd - SetIdentity::IdentityAt), '\0'));
    return bytes;
}

// The three files of the sets at the two bases hold the same bytes, and some.
void compareSetBytes(const QString& want, const QString& got)
{
    for (const QString& ext : batchSetFiles) {
        const QByteArray a = setBytes(want + ext);
        QVERIFY(!a.isEmpty());
        QVERIFY2(a == setBytes(got + ext), qPrintable(ext));
    }
}

QString memoOf(DataBase* db, int n, int* result)
{
    tagDataItems read;
    db->clearItems(&read, PlainAccess);
    *result = db->getData(n, &read);
    return read.item[2] + QLatin1Char('|') + read.item[6];
}

// Record i with many authors of its own: the index grows faster than the records file.
int storeManyAuthors(DataBase* db, int i)
{
    QStringList authors;
    for (int j = 0; j < 70; ++j)
        authors << QStringLiteral("Wide%1x%2 Q").arg(i).arg(j);
    tagDataItems buffer;
    db->clearItems(&buffer, PlainAccess);
    const int n = db->recordNumber() + 1;
    db->getData(n, &buffer);
    buffer.item[1] = authors.join(QStringLiteral(", "));
    buffer.item[2] = QStringLiteral("Title of record %1").arg(i);
    buffer.item[5] = QStringLiteral("keyword%1, shared").arg(i % 7);
    buffer.item[12] = QStringLiteral("PM%1").arg(100 + i);
    buffer.modifiedItems = StoredItemMask;
    return db->putData(n, &buffer);
}

// Stores records from to to - 1 in batches of four; how many the files hold at the end.
int storeManyAuthorsInBatches(DataBase* db, int from, int to)
{
    int committed = from;
    db->beginBatch();
    for (int i = from; i < to; ++i) {
        if (storeManyAuthors(db, i) != DataBase::PutNew)
            break;
        if ((i + 1) % 4 == 0) {
            if (db->commitBatch() != 0)
                break;
            committed = i + 1;
        }
    }
    if (db->endBatch() == 0)
        committed = db->recordNumber();
    return committed;
}

// Record n (0: a new one) with the authors of variant v: many per record, so that a commit
// changes index pages far apart; long: names that fill a key; v below 0: the authors of
// record -v - 1 again, keys equal to theirs.
int putSpreadRecord(DataBase* db, int n, int v, bool longNames)
{
    const int of = v < 0 ? -v - 1 : v;
    QStringList authors;
    for (int j = 0; j < 60; ++j) {
        const QString name = QStringLiteral("Spread%1x%2 Q").arg(of).arg(j);
        authors << (longNames ? name + QString(120, QLatin1Char('a' + j % 26)) : name);
    }
    tagDataItems buffer;
    db->clearItems(&buffer, n == 0 ? PlainAccess : EditAccess);
    const int at = n == 0 ? db->recordNumber() + 1 : n;
    if (db->getData(at, &buffer) != 0 && n != 0)
        return -100;
    buffer.item[1] = authors.join(QStringLiteral(", "));
    buffer.item[2] = QStringLiteral("Title of spread record %1").arg(v);
    buffer.item[5] = QStringLiteral("keyword%1, shared").arg(of % 5);
    buffer.item[12] = QStringLiteral("PM%1").arg(300 + v);
    buffer.modifiedItems = StoredItemMask;
    return db->putData(at, &buffer);
}

// Stores, replaces (other authors) and deletes among records of many authors; commitEvery:
// steps per batch commit, 0: no batch at all.
// Fewer index pages than the shape below fills.
constexpr int FullShapePages = 150;

bool runSpreadShape(DataBase* db, int commitEvery, bool longNames)
{
    const bool batched = commitEvery > 0;
    if (batched)
        db->beginBatch();
    int step = 0;
    auto next = [&]() {
        ++step;
        return !batched || step % commitEvery != 0 || db->commitBatch() == 0;
    };
    for (int i = 0; i < 36; ++i) {
        if (!DataBase::isStored(putSpreadRecord(db, 0, i, longNames)) || !next())
            return false;
    }
    for (const int n : { 5, 17, 30, 2 }) {
        if (!DataBase::isStored(putSpreadRecord(db, n, 100 + n, longNames)) || !next())
            return false;
    }
    for (const int n : { 9, 3, 22, 23 }) {
        if (db->deleteRecord(n) != 0 || !next())
            return false;
    }
    for (const int v : { -5, -12, -101, -28 }) {
        if (!DataBase::isStored(putSpreadRecord(db, 0, v, longNames)) || !next())
            return false;
    }
    if (!DataBase::isStored(putSpreadRecord(db, 12, -1, longNames)) || !next())
        return false;
    if (db->deleteRecord(12) != 0 || !next())
        return false;
    for (int i = 40; i < 46; ++i) {
        if (!DataBase::isStored(putSpreadRecord(db, 0, i, longNames)) || !next())
            return false;
    }
    return !batched || db->endBatch() == 0;
}

} // namespace

class TestBatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setFieldSeparators({}); }
    void init() { Today::set(QDate(2024, 5, 10)); }
    void cleanup() { Today::set(QDate()); }

    void sameBytesAsOneByOne_data();
    void sameBytesAsOneByOne();
    void readsSeeHeldStores();
    void failedCommitKeepsLastCommit();
    void failedCommitCutsIndexGrowth();
    void closingCommits();
    void killedCommitKeepsCommittedRecords();
    void failureWithinFilesIsTakenBack();
    void fullDiskWithFewPagesKeptKeepsLastCommit();
    void failedLaterSyncTakesBackBothBatches_data();
    void failedLaterSyncTakesBackBothBatches();
    void readerRereadsAfterAScan();
    void failedCommitRemakesIndex_data();
    void failedCommitRemakesIndex();
    void spreadPagesSameBytesAsOneByOne_data();
    void spreadPagesSameBytesAsOneByOne();
    void spreadChangesSameBytesAsOneByOne_data();
    void spreadChangesSameBytesAsOneByOne();
    void batchAfterPutBackStoreSameBytes_data();
    void batchAfterPutBackStoreSameBytes();
};

void TestBatch::sameBytesAsOneByOne_data()
{
    QTest::addColumn<QList<int>>("commitAt");
    QTest::addColumn<bool>("later");
    QList<int> all;
    for (int i = 1; i <= 127; ++i)
        all << i;
    for (const bool later : { false, true }) {
        const char* const how = later ? ", synced while the next are stored" : "";
        QTest::addRow("one batch%s", how) << QList<int> { 1000 } << later;
        QTest::addRow("commit after every store%s", how) << all << later;
        QTest::addRow("commits among stores and edits%s", how)
            << QList<int> { 1, 40, 41, 119, 123, 126 } << later;
    }
}

// A batch writes exactly the bytes the same stores write one at a time.
void TestBatch::sameBytesAsOneByOne()
{
    QFETCH(QList<int>, commitAt);
    QFETCH(bool, later);
    QTemporaryDir dir;
    const QString single = dir.filePath(QStringLiteral("single"));
    const QString batched = dir.filePath(QStringLiteral("batched"));
    {
        auto db = openBatchSet(single + QStringLiteral(".ref"), true);
        QVERIFY(db);
        QVERIFY(runBatchSequence(db.get(), {}));
    }
    {
        auto db = openBatchSet(batched + QStringLiteral(".ref"), true);
        QVERIFY(db);
        QVERIFY(runBatchSequence(db.get(), commitAt, later));
        QVERIFY(!db->batching());
        QVERIFY(!db->batchSettling());
    }
    compareSetBytes(single, batched);
}

// Before a commit the held stores are read back, found in the index and checked for
// duplicates, while another reader of the files sees only what was committed.
void TestBatch::readsSeeHeldStores()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("held.ref"));
    auto db = openBatchSet(path, true);
    QVERIFY(db);
    QCOMPARE(storeBatchRecord(db.get(), 0), int(DataBase::PutNew));
    db->beginBatch();
    QVERIFY(db->batching());
    for (int i = 1; i <= 30; ++i)
        QCOMPARE(storeBatchRecord(db.get(), i), int(DataBase::PutNew));
    QVERIFY(db->batchBytes() > 30 * RefRecordLength);
    QCOMPARE(editBatchRecord(db.get(), 12, 1), int(DataBase::PutExisting));

    tagDataItems read;
    db->clearItems(&read, FullAccess);
    QCOMPARE(db->getData(26, &read), 0);
    QCOMPARE(read.item[2], QStringLiteral("Title of record 25"));
    QCOMPARE(read.item[6].size(), 2525);
    QCOMPARE(db->getData(12, &read), 0);
    QVERIFY(read.item[5].endsWith(QStringLiteral("edited1")));
    QCOMPARE(read.item[6], QString(4000, QLatin1Char('e')));
    QCOMPARE(db->findKey(QStringLiteral("Author25 B")), 26);

    tagDataItems twin;
    db->clearItems(&twin, FullAccess);
    fillBatchRecord(&twin, 20);
    QCOMPARE(db->verifyData(&twin, 0), 21);

    {
        auto other = openBatchSet(path, false);
        QVERIFY(other);
        QCOMPARE(other->recordNumber(), 1);
    }
    QCOMPARE(db->commitBatch(), 0);
    QCOMPARE(db->batchBytes(), qint64(0));
    {
        auto other = openBatchSet(path, false);
        QVERIFY(other);
        QCOMPARE(other->recordNumber(), 31);
        tagDataItems again;
        other->clearItems(&again, FullAccess);
        QCOMPARE(other->getData(12, &again), 0);
        QCOMPARE(again.item[6], QString(4000, QLatin1Char('e')));
        QCOMPARE(other->findKey(QStringLiteral("Author30 B")), 31);
    }
}

// A commit that finds the disk full loses only what it holds: the files stay exactly as
// the last commit left them, and so does the list.
void TestBatch::failedCommitKeepsLastCommit()
{
    QTemporaryDir dir;
    const QString expected = dir.filePath(QStringLiteral("expected"));
    const QString path = dir.filePath(QStringLiteral("full"));
    for (const QString& base : { expected, path }) {
        auto db = openBatchSet(base + QStringLiteral(".ref"), true);
        QVERIFY(db);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(storeBatchRecord(db.get(), i), int(DataBase::PutNew));
    }
    {
        auto db = openBatchSet(expected + QStringLiteral(".ref"), false);
        for (int i = 6; i < 9; ++i)
            QCOMPARE(storeBatchRecord(db.get(), i), int(DataBase::PutNew));
        QCOMPARE(editBatchRecord(db.get(), 2, 1), int(DataBase::PutExisting));
    }
    // Room for three more records in the records file, not for eight.
    const qint64 limit = QFileInfo(path + QStringLiteral(".ref")).size() + 3 * RefRecordLength;
    const int child = runWithFileLimit(limit, [&]() {
        auto db = openBatchSet(path + QStringLiteral(".ref"), false);
        if (!db)
            return 1;
        db->beginBatch();
        for (int i = 6; i < 9; ++i) {
            if (storeBatchRecord(db.get(), i) != DataBase::PutNew)
                return 2;
        }
        if (editBatchRecord(db.get(), 2, 1) != DataBase::PutExisting || db->commitBatch() != 0)
            return 3;
        for (int i = 9; i < 14; ++i) {
            if (storeBatchRecord(db.get(), i) != DataBase::PutNew)
                return 4;
        }
        if (editBatchRecord(db.get(), 3, 1) != DataBase::PutExisting)
            return 5;
        if (db->commitBatch() != -1 || db->recordNumber() != 9)
            return 6;
        tagDataItems read;
        db->clearItems(&read, FullAccess);
        // Row 10 is the new record's again.
        if (db->getData(10, &read) != 0 || !read.item[2].isEmpty())
            return 7;
        if (db->getData(4, &read) != 0 || read.item[6] != QStringLiteral("memo"))
            return 8;
        if (db->findKey(QStringLiteral("Author10 B")) > 0)
            return 9;
        return db->endBatch() == 0 ? 0 : 10;
    });
    QCOMPARE(child, 0);
    compareSetBytes(expected, path);
}

// A commit writes new index pages as soon as it has packed them; when the records file
// then cannot grow, the index is cut back to what the last commit left.
void TestBatch::failedCommitCutsIndexGrowth()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("growth"));
    {
        auto db = openBatchSet(path + QStringLiteral(".ref"), true);
        QVERIFY(db);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(storeBatchRecord(db.get(), i), int(DataBase::PutNew));
    }
    QMap<QString, QByteArray> before;
    for (const QString& ext : batchSetFiles)
        before[ext] = TestSupport::readAll(path + ext);
    const qint64 refSize = before[QStringLiteral(".ref")].size();
    const qint64 limit = refSize + 3 * RefRecordLength;
    const int child = runWithFileLimit(limit, [&]() {
        auto db = openBatchSet(path + QStringLiteral(".ref"), false);
        if (!db)
            return 1;
        db->beginBatch();
        for (int i = 6; i < 90; ++i) {
            if (storeBatchRecord(db.get(), i) != DataBase::PutNew)
                return 2;
        }
        // The index grows by whole pages, within the limit, before the records file fails.
        const QString idx = path + QStringLiteral(".idx");
        const qint64 idxBefore = QFileInfo(idx).size();
        if (db->commitBatch() != -1 || db->recordNumber() != 6)
            return 3;
        if (QFileInfo(idx).size() != idxBefore)
            return 4;
        return db->endBatch() == 0 ? 0 : 5;
    });
    QCOMPARE(child, 0);
    for (const QString& ext : batchSetFiles)
        QVERIFY2(TestSupport::readAll(path + ext) == before[ext], qPrintable(ext));
    // The index the batch grew by: more than a page of its own, and within the limit.
    {
        auto db = openBatchSet(path + QStringLiteral(".ref"), false);
        QVERIFY(db);
        db->beginBatch();
        for (int i = 6; i < 90; ++i)
            QCOMPARE(storeBatchRecord(db.get(), i), int(DataBase::PutNew));
        QCOMPARE(db->endBatch(), 0);
    }
    const qint64 grown = QFileInfo(path + QStringLiteral(".idx")).size();
    QVERIFY(grown > before[QStringLiteral(".idx")].size() + 4 * IdxRecordLength);
    QVERIFY(grown < limit);
}

void TestBatch::closingCommits()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("close.ref"));
    {
        auto db = openBatchSet(path, true);
        QVERIFY(db);
        db->beginBatch();
        for (int i = 0; i < 5; ++i)
            QCOMPARE(storeBatchRecord(db.get(), i), int(DataBase::PutNew));
    }
    auto db = openBatchSet(path, false);
    QVERIFY(db);
    QCOMPARE(db->recordNumber(), 5);
    QCOMPARE(db->findKey(QStringLiteral("Author4 B")), 5);
}

// Records 1 and 6 carry overflow chains: 1 gives its chain up, 6 gets a longer one, and
// new records with long memos follow.
static void commitWork(DataBase* db)
{
    db->beginBatch();
    editBatchRecord(db, 1, 0);
    editBatchRecord(db, 6, 1);
    for (int i = 12; i < 16; ++i)
        storeBatchRecord(db, i * 5);
    db->commitBatch();
    db->endBatch();
}

// The work above killed at the given write: arguments the set's records file, the write.
VORN_TEST_CHILD(batch_killedcommit)
{
    setFieldSeparators({});
    Today::set(QDate(2024, 5, 10));
    auto db = openBatchSet(arguments.at(0), false);
    if (!db)
        return 2;
    StoreFixture::killAtWriteNumber(arguments.at(1).toInt());
    commitWork(db.get());
    TestSupport::endChild(0);
}

// A commit cut off by a kill after any of its writes leaves every record stored before it
// as it was, or (a record the batch edited) as the batch left it; overflow records one
// store of the batch gave up are not reused by a later one while the file still names them.
void TestBatch::killedCommitKeepsCommittedRecords()
{
    QTemporaryDir dir;
    const QString seed = dir.filePath(QStringLiteral("seed"));
    QStringList before;
    {
        auto db = openBatchSet(seed + QStringLiteral(".ref"), true);
        QVERIFY(db);
        for (int i = 0; i < 12; ++i)
            QCOMPARE(storeBatchRecord(db.get(), i), int(DataBase::PutNew));
        for (int n = 1; n <= 12; ++n) {
            int result = 0;
            before << memoOf(db.get(), n, &result);
            QCOMPARE(result, 0);
        }
    }
    QStringList after;
    {
        QFile::copy(seed + QStringLiteral(".ref"), dir.filePath(QStringLiteral("whole.ref")));
        QFile::copy(seed + QStringLiteral(".ovf"), dir.filePath(QStringLiteral("whole.ovf")));
        QFile::copy(seed + QStringLiteral(".idx"), dir.filePath(QStringLiteral("whole.idx")));
        auto db = openBatchSet(dir.filePath(QStringLiteral("whole.ref")), false);
        QVERIFY(db);
        commitWork(db.get());
        for (int n = 1; n <= 12; ++n) {
            int result = 0;
            after << memoOf(db.get(), n, &result);
            QCOMPARE(result, 0);
        }
    }
    QCOMPARE(after.at(1), before.at(1));
    QVERIFY(after.at(0) != before.at(0));
    QVERIFY(after.at(5) != before.at(5));

    int cut = 0;
    for (int kill = 1; kill <= 40; ++kill) {
        const QString base = dir.filePath(QStringLiteral("killed%1").arg(kill));
        for (const QString& ext : batchSetFiles)
            QVERIFY(QFile::copy(seed + ext, base + ext));
        const int status = TestSupport::waitChild(TestSupport::startChild(
            "batch_killedcommit", { base + QStringLiteral(".ref"), QString::number(kill) }));
        QVERIFY(status != -1);
        if (!WIFSIGNALED(status))
            break; // the commit needs fewer writes than this
        ++cut;
        auto db = openBatchSet(base + QStringLiteral(".ref"), false);
        QVERIFY(db);
        for (int n = 1; n <= 12; ++n) {
            int result = 0;
            const QString memo = memoOf(db.get(), n, &result);
            const QString tag = QStringLiteral("kill at write %1, record %2").arg(kill).arg(n);
            if (n == 1 || n == 6) {
                // An edited record may be caught half-written, as a single store may be;
                // what it reads is never a third text.
                QVERIFY2(result != 0 || memo == before.at(n - 1) || memo == after.at(n - 1),
                    qPrintable(tag));
            } else {
                QVERIFY2(result == 0 && memo == before.at(n - 1), qPrintable(tag));
            }
        }
    }
    QVERIFY(cut >= 4);
}

// A write that fails inside the files, after they grew, is taken back with the growth:
// the commit says nothing of the batch was written, and the files are as they were.
void TestBatch::failureWithinFilesIsTakenBack()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("inplace.ref"));
    {
        auto db = openBatchSet(path, true);
        QVERIFY(db);
        for (int i = 0; i < 40; ++i)
            QCOMPARE(storeBatchRecord(db.get(), i % 5 == 0 ? 1 : i), int(DataBase::PutNew));
    }
    QByteArrayList before;
    for (const QString& ext : batchSetFiles)
        before << TestSupport::readAll(makeFileName(path, ext));
    // Record 39 lies beyond the limit; the overflow file may still grow.
    const qint64 limit = 39 * qint64(RefRecordLength);
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("inplace.ovf"))).size() + 3 * 2048 < limit);
    const int child = runWithFileLimit(limit, [&]() {
        auto db = openBatchSet(path, false);
        if (!db)
            return 100;
        db->beginBatch();
        if (editBatchRecord(db.get(), 39, 1) != DataBase::PutExisting)
            return 101;
        const int result = -db->commitBatch();
        // The rows are as at the last commit.
        return db->recordNumber() == 40 ? result : 102;
    });
    QCOMPARE(child, 1);
    for (int i = 0; i < batchSetFiles.size(); ++i)
        QCOMPARE(TestSupport::readAll(makeFileName(path, batchSetFiles.at(i))), before.at(i));
}

// With an index that keeps a single unchanged page in memory and grows fastest of the
// three files, a disk that fills at any point leaves the files exactly as the same records
// stored one by one with room leave them, and a later run with room adds the rest.
void TestBatch::fullDiskWithFewPagesKeptKeepsLastCommit()
{
    constexpr int Records = 24;
    QTemporaryDir dir;
    const QString whole = dir.filePath(QStringLiteral("whole"));
    {
        auto db = openBatchSet(whole + QStringLiteral(".ref"), true);
        QVERIFY(db);
        for (int i = 0; i < Records; ++i)
            QCOMPARE(storeManyAuthors(db.get(), i), int(DataBase::PutNew));
    }
    QVERIFY(QFileInfo(whole + QStringLiteral(".idx")).size()
        > QFileInfo(whole + QStringLiteral(".ref")).size());
    const auto restore = qScopeGuard([] { IndexFile::setPageBudget(0); });
    int cut = 0;
    for (int step = 1; step <= 14; ++step) {
        const QString base = dir.filePath(QStringLiteral("limit%1").arg(step));
        QVERIFY(openBatchSet(base + QStringLiteral(".ref"), true));
        const qint64 limit = QFileInfo(base + QStringLiteral(".ref")).size() + step * 7001;
        const QString countFile = base + QStringLiteral(".count");
        const int child = runWithFileLimit(limit, [&]() {
            IndexFile::setPageBudget(1);
            auto db = openBatchSet(base + QStringLiteral(".ref"), false);
            if (!db)
                return 1;
            QFile count(countFile);
            if (!count.open(QIODevice::WriteOnly))
                return 2;
            count.write(QByteArray::number(storeManyAuthorsInBatches(db.get(), 0, Records)));
            return 0;
        });
        QCOMPARE(child, 0);
        const int committed = TestSupport::readAll(countFile).toInt();
        QVERIFY(committed % 4 == 0 && committed <= Records);
        cut += committed < Records ? 1 : 0;
        const QString expected = base + QStringLiteral("expected");
        {
            auto db = openBatchSet(expected + QStringLiteral(".ref"), true);
            QVERIFY(db);
            for (int i = 0; i < committed; ++i)
                QCOMPARE(storeManyAuthors(db.get(), i), int(DataBase::PutNew));
        }
        compareSetBytes(expected, base);
        IndexFile::setPageBudget(1);
        {
            auto db = openBatchSet(base + QStringLiteral(".ref"), false);
            QVERIFY(db);
            QCOMPARE(db->recordNumber(), committed);
            QCOMPARE(storeManyAuthorsInBatches(db.get(), committed, Records), Records);
            for (const int i : { 0, committed / 2, Records - 1 })
                QVERIFY(db->findKey(QStringLiteral("Wide%1x69 Q").arg(i)) > 0);
        }
        IndexFile::setPageBudget(0);
        compareSetBytes(whole, base);
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY(cut >= 10);
}

VORN_TEST_GUILESS_MAIN(TestBatch)
namespace
{
// Which syncs the disk refuses: those of the records file, once or always, or the journal's
// second (the one that makes its emptying durable, after the one before the writes).
enum SyncFailure { NoFailure, RecordsOnce, RecordsAlways, JournalOnce };
SyncFailure syncFailure = NoFailure;
bool syncFailed = false;
int journalSyncs = 0;

bool failingSync(int fd)
{
    char target[4096];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
    const QString name = n > 0 ? QFileInfo(QString::fromLocal8Bit(target, int(n))).fileName()
                               : QString();
    const bool records = name.endsWith(QLatin1String(".ref"));
    const bool journal = name.startsWith(QLatin1Char('.')) && ++journalSyncs == 2;
    const bool fail = (syncFailure == RecordsAlways && records)
        || (!syncFailed
            && ((syncFailure == RecordsOnce && records)
                || (syncFailure == JournalOnce && journal)));
    if (fail) {
        syncFailed = true;
        errno = EIO;
        return false;
    }
    return ::fdatasync(fd) == 0;
}

// A new set of six records, and another opening of it, read only, that has its index open
// from then on.
bool sixRecordsAndReader(
    const QString& path, std::unique_ptr<DataBase>* db, std::unique_ptr<DataBase>* reader)
{
    *db = openBatchSet(path, true);
    for (int i = 0; *db && i < 6; ++i) {
        if (storeBatchRecord(db->get(), i) != DataBase::PutNew)
            return false;
    }
    *reader = *db ? openBatchSet(path, false) : nullptr;
    return *reader && !(*reader)->databaseWritable()
        && (*reader)->findKey(QStringLiteral("Author3 B")) == 4;
}

QStringList titles(DataBase* db)
{
    QStringList list;
    tagDataItems read;
    db->clearItems(&read, PlainAccess);
    for (int n = 1; n <= db->recordNumber(); ++n)
        list << (db->getData(n, &read) == 0 ? read.item[2] + QLatin1Char('|') + read.item[6]
                                            : QStringLiteral("unread"));
    return list;
}
} // namespace

void TestBatch::failedLaterSyncTakesBackBothBatches_data()
{
    QTest::addColumn<int>("failure");
    QTest::addColumn<int>("settled");
    // The most of the index's old bytes kept in memory: -1 as usual (all of them here); 0
    // none, so that a put-back leaves the index to be made again.
    QTest::addColumn<int>("heldLimit");
    for (const int limit : { -1, 0 }) {
        const char* const how = limit < 0 ? "" : ", index's old bytes not kept";
        QTest::addRow("the disk takes it%s", how) << int(NoFailure) << 0 << limit;
        QTest::addRow("records file's sync fails once%s", how) << int(RecordsOnce) << -1 << limit;
        QTest::addRow("every records file sync fails%s", how) << int(RecordsAlways) << -2 << limit;
        QTest::addRow("journal's emptying not synced%s", how) << int(JournalOnce) << 0 << limit;
    }
}

// A batch whose sync runs while the next one is stored: when that sync fails, the batch is
// put back and the one stored since on top of it goes too; the list, the index and the
// files are as at the commit before, and the session goes on (or, when even the put-back
// failed, the next opening puts the files back).
void TestBatch::failedLaterSyncTakesBackBothBatches()
{
    QFETCH(int, failure);
    QFETCH(int, settled);
    QFETCH(int, heldLimit);
    SetJournal::setHeldLimit(heldLimit);
    auto usualLimit = qScopeGuard([] { SetJournal::setHeldLimit(-1); });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("later.ref"));
    QStringList before;
    QStringList committed;
    {
        std::unique_ptr<DataBase> db;
        std::unique_ptr<DataBase> reader;
        QVERIFY(sixRecordsAndReader(path, &db, &reader));
        before = titles(db.get());
        db->beginBatch();
        for (int i = 6; i < 9; ++i)
            QCOMPARE(storeBatchRecord(db.get(), i), int(DataBase::PutNew));
        QCOMPARE(editBatchRecord(db.get(), 2, 1), int(DataBase::PutExisting));
        syncFailure = SyncFailure(failure);
        syncFailed = false;
        journalSyncs = 0;
        setSyncOverride(&failingSync);
        auto restore = qScopeGuard([] { setSyncOverride(nullptr); });
        QCOMPARE(db->commitBatchLater(), 0);
        QVERIFY(db->batchSettling());
        committed = titles(db.get());
        // The next batch, in memory while the sync runs.
        for (int i = 9; i < 12; ++i)
            QCOMPARE(storeBatchRecord(db.get(), i), int(DataBase::PutNew));
        QCOMPARE(editBatchRecord(db.get(), 3, 1), int(DataBase::PutExisting));
        QCOMPARE(db->settleBatch(), settled);
        QVERIFY(!db->batchSettling());
        QCOMPARE(db->settleBatch(), 0);
        if (settled == 0) {
            QCOMPARE(db->recordNumber(), 12);
            QCOMPARE(db->lastWriteFailure().isEmpty(), failure == NoFailure);
            const int ended = db->endBatch();
            // A journal whose emptying the disk may not have stops the session's writes.
            QCOMPARE(ended == 0, failure == NoFailure);
            if (failure == NoFailure)
                QVERIFY(db->findKey(QStringLiteral("Author10 B")) > 0);
        } else {
            QVERIFY(!db->lastWriteFailure().isEmpty());
            QCOMPARE(db->recordNumber(), 6);
            QCOMPARE(titles(db.get()), before);
            // An index put back without its old bytes is made again now (and once more by
            // the next opening when the put-back failed too), where the reader reads it too.
            for (DataBase* open : { db.get(), reader.get() }) {
                QCOMPARE(open->findKey(QStringLiteral("Author3 B")), 4);
                QVERIFY(open->findKey(QStringLiteral("Author7 B")) <= 0);
                QVERIFY(open->findKey(QStringLiteral("Author10 B")) <= 0);
            }
            if (settled == -1) {
                // The session goes on, in the batch and after it.
                QCOMPARE(storeBatchRecord(db.get(), 20), int(DataBase::PutNew));
                QCOMPARE(db->endBatch(), 0);
                QCOMPARE(db->findKey(QStringLiteral("Author20 B")), 7);
                QCOMPARE(db->findKey(QStringLiteral("Author3 B")), 4);
                QCOMPARE(storeBatchRecord(db.get(), 21), int(DataBase::PutNew));
                QCOMPARE(db->recordNumber(), 8);
            } else {
                QCOMPARE(db->endBatch(), 0);
                // The set takes no more writes this session.
                QVERIFY(!DataBase::isStored(storeBatchRecord(db.get(), 20)));
            }
        }
        db->closeDataBase();
    }
    auto db = openBatchSet(path, false);
    QVERIFY(db);
    const QStringList found = titles(db.get());
    if (failure == NoFailure)
        QCOMPARE(found.size(), 12);
    else if (failure == JournalOnce)
        QCOMPARE(found, committed);
    else if (settled == -1)
        QCOMPARE(found.mid(0, 6), before);
    else
        QCOMPARE(found, before);
    QCOMPARE(found.size(), failure == NoFailure ? 12 : failure == JournalOnce ? 9
            : settled == -1                     ? 8
                                                : 6);
    QCOMPARE(db->recordsLackingKeys(), 0);
    QCOMPARE(db->findKey(QStringLiteral("Author3 B")), 4);
    if (settled == -1)
        QCOMPARE(db->findKey(QStringLiteral("Author21 B")), 8);
    db.reset();
    QCOMPARE(Refused::checkSet(path, dir.path()), QVector<bool>(4, true));
}

// A read-only opening that read the records in a run and then reads the last of them
// again, after the writer changed it, reads it from the file: its read-ahead is not the file.
void TestBatch::readerRereadsAfterAScan()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("reread.ref"));
    auto db = openBatchSet(path, true);
    QVERIFY(db);
    for (int i = 0; i < 20; ++i)
        QCOMPARE(storeBatchRecord(db.get(), i), int(DataBase::PutNew));
    auto reader = openBatchSet(path, false);
    QVERIFY(reader && !reader->databaseWritable());
    QCOMPARE(titles(reader.get()).size(), 20);
    // A change within the record's own slot (a short memo, another keyword).
    QCOMPARE(editBatchRecord(db.get(), 20, 2), int(DataBase::PutExisting));
    QCOMPARE(db->syncDataBase(), 0);
    QCOMPARE(titles(db.get()).constLast(), QStringLiteral("Title of record 19|short"));
    tagDataItems read;
    reader->clearItems(&read, PlainAccess);
    QCOMPARE(reader->getData(20, &read), 0);
    QCOMPARE(read.item[6], QStringLiteral("short"));
}

void TestBatch::failedCommitRemakesIndex_data()
{
    QTest::addColumn<bool>("remakeRefused");
    QTest::newRow("index made again") << false;
    QTest::newRow("index cannot be made again") << true;
}

// A batch committed at once whose sync fails, its index's old bytes not kept: the records
// are put back from the journal and the index is made again from them, in the session; the
// batch goes on into the new index, and the next opening finds a sound set. Where the index
// cannot be made (its new file's name is taken), the session goes on without one and the
// next opening makes it.
void TestBatch::failedCommitRemakesIndex()
{
    QFETCH(bool, remakeRefused);
    SetJournal::setHeldLimit(0);
    auto usualLimit = qScopeGuard([] { SetJournal::setHeldLimit(-1); });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("remade.ref"));
    QStringList before;
    {
        std::unique_ptr<DataBase> db;
        std::unique_ptr<DataBase> reader;
        QVERIFY(sixRecordsAndReader(path, &db, &reader));
        before = titles(db.get());
        db->beginBatch();
        for (int i = 6; i < 30; ++i)
            QCOMPARE(storeBatchRecord(db.get(), i), int(DataBase::PutNew));
        QCOMPARE(editBatchRecord(db.get(), 2, 1), int(DataBase::PutExisting));
        const QString building = makeFileName(path, QStringLiteral(".idx.rebuilding"));
        if (remakeRefused)
            QVERIFY(QDir().mkpath(building + QStringLiteral("/taken")));
        syncFailure = RecordsOnce;
        syncFailed = false;
        setSyncOverride(&failingSync);
        auto restore = qScopeGuard([] { setSyncOverride(nullptr); });
        QCOMPARE(db->commitBatch(), -1);
        QVERIFY(syncFailed);
        QVERIFY(db->batching());
        QCOMPARE(titles(db.get()), before);
        if (remakeRefused) {
            // No index rather than one that answers wrongly.
            for (int n = 1; n <= 6; ++n)
                QCOMPARE(db->findKey(QStringLiteral("Author%1 B").arg(n - 1)), 0);
            QVERIFY(QDir(building).removeRecursively());
        } else {
            // Both the writer and a reader that kept the index open read the index made
            // again.
            for (DataBase* open : { db.get(), reader.get() }) {
                for (int n = 1; n <= 6; ++n)
                    QCOMPARE(open->findKey(QStringLiteral("Author%1 B").arg(n - 1)), n);
                QVERIFY(open->findKey(QStringLiteral("Author7 B")) <= 0);
                QVERIFY(open->findKey(QStringLiteral("keyword2, edited1")) <= 0);
            }
        }
        reader.reset();
        QCOMPARE(storeBatchRecord(db.get(), 40), int(DataBase::PutNew));
        QCOMPARE(db->findKey(QStringLiteral("Author40 B")), remakeRefused ? 0 : 7);
        QCOMPARE(db->endBatch(), 0);
        QCOMPARE(db->recordsLackingKeys(), remakeRefused ? -1 : 0);
        db->closeDataBase();
    }
    auto db = openBatchSet(path, false);
    QVERIFY(db);
    QCOMPARE(titles(db.get()).mid(0, 6), before);
    QCOMPARE(db->recordNumber(), 7);
    QCOMPARE(db->findKey(QStringLiteral("Author40 B")), 7);
    QCOMPARE(db->findKey(QStringLiteral("Author2 B")), 3);
    QCOMPARE(db->recordsLackingKeys(), 0);
    db.reset();
    QCOMPARE(Refused::checkSet(path, dir.path()), QVector<bool>(4, true));
}

void TestBatch::spreadPagesSameBytesAsOneByOne_data()
{
    QTest::addColumn<int>("pageBudget");
    QTest::addRow("every page kept") << 0;
    // Pages between the changed ones are then read to be written back.
    QTest::addRow("few pages kept") << 6;
}

// Commits of many keys a record change index pages far apart, which go out in runs with
// the unchanged pages between them: the bytes are those of the same stores one at a time.
void TestBatch::spreadPagesSameBytesAsOneByOne()
{
    QFETCH(int, pageBudget);
    constexpr int Records = 48;
    QTemporaryDir dir;
    const QString single = dir.filePath(QStringLiteral("single"));
    const QString batched = dir.filePath(QStringLiteral("batched"));
    {
        auto db = openBatchSet(single + QStringLiteral(".ref"), true);
        QVERIFY(db);
        for (int i = 0; i < Records; ++i)
            QCOMPARE(storeManyAuthors(db.get(), i), int(DataBase::PutNew));
    }
    const auto restore = qScopeGuard([] { IndexFile::setPageBudget(0); });
    IndexFile::setPageBudget(pageBudget);
    {
        auto db = openBatchSet(batched + QStringLiteral(".ref"), true);
        QVERIFY(db);
        QCOMPARE(storeManyAuthorsInBatches(db.get(), 0, Records), Records);
    }
    compareSetBytes(single, batched);
}

void TestBatch::spreadChangesSameBytesAsOneByOne_data()
{
    QTest::addColumn<int>("pageBudget");
    QTest::addColumn<int>("commitEvery");
    QTest::addColumn<bool>("longNames");
    QTest::addColumn<int>("pageLimit");
    for (const int budget : { 0, 6, 1 }) {
        for (const int every : { 1, 5, 1000 }) {
            for (const bool longNames : { false, true })
                QTest::addRow(
                    "budget %d, commit every %d%s", budget, every, longNames ? ", long names" : "")
                    << budget << every << longNames << 0;
        }
    }
    // The index fills among the last changes.
    for (const int budget : { 0, 6 }) {
        for (const int every : { 1, 5 })
            QTest::addRow("budget %d, commit every %d, index full", budget, every)
                << budget << every << false << FullShapePages;
    }
}

// Replaces, deletions and keys equal to others' among changes far apart in the index: the
// bytes are those of the same changes one at a time, whatever the copies kept.
void TestBatch::spreadChangesSameBytesAsOneByOne()
{
    QFETCH(int, pageBudget);
    QFETCH(int, commitEvery);
    QFETCH(bool, longNames);
    QFETCH(int, pageLimit);
    const auto noLimit = qScopeGuard([] { IndexFile::setPageLimitForTest(0); });
    IndexFile::setPageLimitForTest(pageLimit);
    QTemporaryDir dir;
    const QString single = dir.filePath(QStringLiteral("single"));
    const QString batched = dir.filePath(QStringLiteral("batched"));
    {
        auto db = openBatchSet(single + QStringLiteral(".ref"), true);
        QVERIFY(db);
        QVERIFY(runSpreadShape(db.get(), 0, longNames));
    }
    const auto restore = qScopeGuard([] { IndexFile::setPageBudget(0); });
    IndexFile::setPageBudget(pageBudget);
    {
        auto db = openBatchSet(batched + QStringLiteral(".ref"), true);
        QVERIFY(db);
        QVERIFY(runSpreadShape(db.get(), commitEvery, longNames));
        QCOMPARE(db->indexFull(), pageLimit > 0);
    }
    compareSetBytes(single, batched);
}

void TestBatch::batchAfterPutBackStoreSameBytes_data()
{
    QTest::addColumn<int>("pages");
    for (const int pages : { 0, 1, 2, 3, 5, 8 })
        QTest::addRow("room for %d more index pages", pages) << pages;
}

// A store the disk cut off is put back; a batch after it, in the same opening, writes the
// index pages between its changes as the file holds them, not as the cut-off store left
// them in memory.
void TestBatch::batchAfterPutBackStoreSameBytes()
{
    QFETCH(int, pages);
    QTemporaryDir dir;
    const QString want = dir.filePath(QStringLiteral("want"));
    const QString got = dir.filePath(QStringLiteral("got"));
    const auto batch = [](DataBase* db) {
        db->beginBatch();
        bool ok = true;
        for (const int n : { 2, 11, 20 })
            ok = ok && DataBase::isStored(putSpreadRecord(db, n, 200 + n, false));
        ok = ok && db->commitBatch() == 0;
        for (int v = 300; v < 304; ++v)
            ok = ok && DataBase::isStored(putSpreadRecord(db, 0, v, false));
        return db->endBatch() == 0 && ok;
    };
    for (const QString& base : { want, got }) {
        auto db = openBatchSet(base + QStringLiteral(".ref"), true);
        QVERIFY(db);
        for (int i = 0; i < 24; ++i)
            QCOMPARE(putSpreadRecord(db.get(), 0, i, false), int(DataBase::PutNew));
    }
    {
        auto db = openBatchSet(got + QStringLiteral(".ref"), false);
        QVERIFY(db);
        const qint64 limit = QFileInfo(got + QStringLiteral(".idx")).size() + pages * 902;
        int stored = 0;
        const int child = runWithFileLimit(limit, [&]() {
            stored = putSpreadRecord(db.get(), 0, 99, false);
            return 0;
        });
        QCOMPARE(child, 0);
        if (DataBase::isStored(stored))
            QSKIP("the store fitted");
        QVERIFY(batch(db.get()));
    }
    {
        auto db = openBatchSet(want + QStringLiteral(".ref"), false);
        QVERIFY(db);
        QVERIFY(batch(db.get()));
    }
    compareSetBytes(want, got);
}

#include "tst_batch.moc"
