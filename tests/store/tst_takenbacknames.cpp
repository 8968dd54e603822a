#include "changefixture.h"
#include "database.h"
#include "datafile.h"
#include "refheader.h"
#include "savefilecommit.h"
#include "setjournal.h"
#include "storefixture.h"
#include "testsupport.h"
#include "today.h"

#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

// The opening that takes back a change cut off by a kill names the records the change had
// reached and the records it was about, and no others: the ones live before the change are
// back (their old bytes came back, or they were never reached), the ones the change had
// added or was restoring go or stay deleted. Each list is checked against the files: the set
// before the change, as the kill left it, and after the opening.
namespace Cut
{

struct SetFiles {
    QByteArray ref;
    QByteArray ovf;
};

SetFiles filesOf(const QString& path)
{
    return { TestSupport::readAll(path),
        TestSupport::readAll(makeFileName(path, QStringLiteral(".ovf"))) };
}

int recordsIn(const SetFiles& files)
{
    return int((files.ref.size() + RefRecordLength - 1) / RefRecordLength);
}

// A record's bytes as the files hold them: its records-file record and the overflow
// records its chain names (empty past the records file's end).
QByteArray rawRecord(const SetFiles& files, int p)
{
    const qint64 at = qint64(p) * RefRecordLength;
    if (at >= files.ref.size())
        return QByteArray();
    QByteArray bytes = files.ref.mid(at, RefRecordLength);
    if (bytes.size() < 14)
        return bytes;
    qint16 next = getWord(bytes.constData(), 12);
    for (int step = 0;
         next > 0 && step < 16 && qint64(next + 1) * OvfRecordLength <= files.ovf.size(); ++step) {
        const QByteArray piece = files.ovf.mid(qint64(next) * OvfRecordLength, OvfRecordLength);
        bytes += piece;
        next = getWord(piece.constData(), 2);
    }
    return bytes;
}

bool live(const SetFiles& files, int p)
{
    const qint64 at = qint64(p) * RefRecordLength;
    return p > 0 && at + 2 <= files.ref.size() && getWord(files.ref.constData() + at, 0) == 0;
}

bool copySet(const QString& from, const QString& to)
{
    for (const QString& suffix : Refused::suffixes) {
        const QString target = makeFileName(to, suffix);
        QFile::remove(target);
        if (!QFile::copy(makeFileName(from, suffix), target))
            return false;
    }
    return true;
}

// A short record, as an import of many stores them.
tagDataItems smallItems(int k)
{
    tagDataItems items;
    items.item[0] = QStringLiteral("24/05/10");
    items.item[1] = QStringLiteral("Writer%1 W").arg(k);
    items.item[2] = QStringLiteral("Paper %1").arg(k);
    items.item[3] = QStringLiteral("J Cut 3:%1-9").arg(k);
    items.item[4] = QStringLiteral("2004");
    items.item[8] = QStringLiteral("EJ");
    return items;
}

// The stored items of record p (physical number), empty when it is not a live record that
// reads.
QStringList itemsOf(DataBase* db, int p)
{
    if (db->isValidRecord(p) <= 0)
        return {};
    tagDataItems read;
    db->clearItems(&read, RawAccess);
    if (db->getRawData(p, &read) != 0)
        return {};
    return Refused::storedOf(read);
}

// A change in steps (batches): step is told after each one the disk has; false when a
// store or a commit failed.
using Op = std::function<bool(DataBase*, const std::function<void()>& step)>;

// Stores count short records in batches of batch records, committing each as an import
// does.
Op importInBatches(int count, int batch)
{
    return [count, batch](DataBase* db, const std::function<void()>& step) {
        db->beginBatch();
        for (int k = 1; k <= count; ++k) {
            if (Refused::storeNew(db, smallItems(k)) != DataBase::PutNew)
                return false;
            if (k % batch == 0) {
                if (db->commitBatch() != 0)
                    return false;
                step();
            }
        }
        return db->endBatch() == 0;
    };
}

// Deletes the first count records in one batch, as the list's delete does.
Op deleteFirst(int count)
{
    return [count](DataBase* db, const std::function<void()>& step) {
        tagDataItems record;
        db->clearItems(&record, RawAccess);
        BatchScope batch(db);
        for (int p = 1; p <= count; ++p) {
            const bool read = db->getRawData(p, &record) == 0;
            if (db->deleteRecord(p) != 0 || !read || db->deleteIndex(p, &record) < 0)
                return false;
        }
        if (batch.end() != 0)
            return false;
        step();
        return true;
    };
}

// Rewrites every record of a small set with overflow chains of other lengths (shorter,
// longer, in place) and adds a few with chains: the overflow records of a record are
// overwritten before its records-file record is.
Op rechain()
{
    return [](DataBase* db, const std::function<void()>& step) {
        db->beginBatch();
        for (int n = 1; n <= Refused::ChangedRecord; ++n) {
            const tagDataItems items = Refused::itemsWithPieces((n * 5) % 14, 0, QChar(u'K' + n));
            if (Refused::change(db, n, items) != DataBase::PutExisting)
                return false;
        }
        for (int i = 0; i < 3; ++i) {
            if (Refused::storeNew(db, Refused::itemsWithPieces(3 - i, 0, QChar(u'A' + i)))
                != DataBase::PutNew)
                return false;
        }
        if (db->endBatch() != 0)
            return false;
        step();
        return true;
    };
}

// Editor saves one by one, each its own synced change outside any batch, of every shape a
// record's overflow chain takes: 13 to 1, 1 to 13, 0 to 3, unchanged, a new record, 13 to 0.
Op editorSaves()
{
    return [](DataBase* db, const std::function<void()>& step) {
        db->setSyncEachStore(true);
        const struct {
            int n;
            int pieces;
        } saves[] = { { Refused::ChangedRecord, 1 }, { Refused::ChangedRecord, 13 }, { 3, 3 },
            { 5, 0 }, { 0, 2 }, { Refused::ChangedRecord, 0 } };
        QChar letter = u'M';
        for (const auto& save : saves) {
            const tagDataItems items = Refused::itemsWithPieces(save.pieces, 0, letter);
            letter = QChar(letter.unicode() + 1);
            const int result
                = save.n == 0 ? Refused::storeNew(db, items) : Refused::change(db, save.n, items);
            if (result != (save.n == 0 ? DataBase::PutNew : DataBase::PutExisting))
                return false;
            step();
        }
        return true;
    };
}

// Deletes records 2 to 6 (one batch), then restores them (one batch, index keys included).
Op deleteThenRestore()
{
    return [](DataBase* db, const std::function<void()>& step) {
        tagDataItems record;
        db->clearItems(&record, RawAccess);
        {
            BatchScope batch(db);
            for (int p = 2; p <= 6; ++p) {
                const bool read = db->getRawData(p, &record) == 0;
                if (db->deleteRecord(p) != 0 || !read || db->deleteIndex(p, &record) < 0)
                    return false;
            }
            if (batch.end() != 0)
                return false;
        }
        step();
        const RestoredRecords restored = db->restoreDeleted(db->deletedChain());
        if (restored.commit != 0)
            return false;
        step();
        return true;
    };
}

// Syncs that do not wait for the disk: a kill, not a power cut, is what these tests make.
int syncsBeforeKill = 0;
int syncsSeen = 0;

bool quickSync(int)
{
    ++syncsSeen;
    if (syncsBeforeKill > 0 && --syncsBeforeKill == 0)
        ::raise(SIGKILL);
    return true;
}

// The same for the openings and reads in this process, which count nothing.
bool syncAtOnce(int)
{
    return true;
}

int writesSeen = 0;

void countWrite()
{
    ++writesSeen;
}

// What a run of op over a copy of a set does: the writes and syncs made when each of its
// steps was on the disk.
struct Steps {
    QList<int> writes;
    QList<int> syncs;
};

Steps countSteps(const QString& path, const Op& op, int steps)
{
    Steps counted;
    auto db = Refused::openSet(path, false);
    if (!db)
        return counted;
    writesSeen = 0;
    syncsSeen = 0;
    syncsBeforeKill = 0;
    DataFile::setBeforeWrite(countWrite);
    setSyncOverride(quickSync);
    op(db.get(), [&]() {
        if (counted.writes.size() < steps) {
            counted.writes << writesSeen;
            counted.syncs << syncsSeen;
        }
    });
    DataFile::setBeforeWrite(nullptr);
    db.reset();
    setSyncOverride(nullptr);
    return counted;
}

enum KillAt { AtWrite, AtSync };

// The change named by spec: "import COUNT BATCH", "delete COUNT", "rechain", "saves" or
// "restore".
Op opNamed(const QString& spec)
{
    const QStringList words = spec.split(u' ');
    if (words.first() == QLatin1String("import"))
        return importInBatches(words.value(1).toInt(), words.value(2).toInt());
    if (words.first() == QLatin1String("delete"))
        return deleteFirst(words.value(1).toInt());
    if (words.first() == QLatin1String("rechain"))
        return rechain();
    if (words.first() == QLatin1String("saves"))
        return editorSaves();
    return deleteThenRestore();
}

// Runs the change op (see opNamed) over the set at path in a child process killed at its
// n-th write or sync (counted from the start of op) or, with stopAfter, ended after that
// many steps as if killed. 1: killed; 0: op ended; 2: op failed; -1 otherwise.
int runChild(const QString& path, const QString& op, KillAt at, int n, int stopAfter = 0)
{
    const int status = TestSupport::waitChild(TestSupport::startChild("takenbacknames_change",
        { path, op, QString::number(int(at)), QString::number(n), QString::number(stopAfter) }));
    if (status == -1)
        return -1;
    if (WIFSIGNALED(status))
        return WTERMSIG(status) == SIGKILL ? 1 : -1;
    return WIFEXITED(status) && WEXITSTATUS(status) <= 2 ? WEXITSTATUS(status) : -1;
}

// A journal without the notes naming the records its change was about, as a journal of a
// change that named none: the records whose overflow records it overwrote are found by
// their chains alone. Each entry's sum stands on its own, so the others still hold; the
// header, which counts the notes its write held, then counts none.
constexpr int JournalHeaderBytes = 12 + 8 + 3 * 8 + 16 + 8 + 4;

QByteArray withoutNotes(const QByteArray& journal)
{
    constexpr int NoteEntry = 3;
    QByteArray kept = journal.left(JournalHeaderBytes);
    for (qsizetype at = JournalHeaderBytes; at + 20 <= journal.size();) {
        const quint32 id = qFromLittleEndian<quint32>(journal.constData() + at);
        const quint32 length = qFromLittleEndian<quint32>(journal.constData() + at + 12);
        const qsizetype total = 16 + qsizetype(length) + 4;
        if (at + total > journal.size())
            break;
        if (id != NoteEntry)
            kept += journal.mid(at, total);
        at += total;
    }
    return SetJournal::uncounted(kept);
}

// The records the change op's step (from 0) was about, in the set as the steps before it
// left it (before).
QSet<int> aboutRecords(const QString& op, int step, const SetFiles& before)
{
    const QStringList words = op.split(u' ');
    const int next = recordsIn(before); // the physical number a new record gets
    QSet<int> about;
    const auto range = [&about](int from, int to) {
        for (int p = from; p <= to; ++p)
            about.insert(p);
    };
    if (words.first() == QLatin1String("import"))
        range(next, next + words.value(2).toInt() - 1);
    else if (words.first() == QLatin1String("delete"))
        range(1, words.value(1).toInt());
    else if (words.first() == QLatin1String("rechain")) {
        range(1, Refused::ChangedRecord);
        range(next, next + 2);
    } else if (words.first() == QLatin1String("saves")) {
        // A new record (0) is named by the number it takes, before anything is written.
        const int saved[]
            = { Refused::ChangedRecord, Refused::ChangedRecord, 3, 5, 0, Refused::ChangedRecord };
        if (step < 6)
            about.insert(saved[step] > 0 ? saved[step] : next);
    } else {
        range(2, 6);
    }
    return about;
}

// One kind of change over one set: the set, the sets as each of the change's steps left
// them, and the writes and syncs of its steps.
struct Case {
    QString base;
    QString op; // see opNamed
    QList<QString> afterStep; // afterStep[i]: the set once i steps were on the disk
    Steps counted;
};

} // namespace Cut

// The state the tests of this class start with (see init), in a child.
static void takenBackChildSetUp()
{
    Today::set(QDate(2024, 5, 10));
    setSyncOverride(Cut::syncAtOnce);
}

// Arguments: the set's records file, the change (see Cut::opNamed), where the kill falls
// (Cut::KillAt), its write or sync, and the steps after which the child ends (0: none).
VORN_TEST_CHILD(takenbacknames_change)
{
    takenBackChildSetUp();
    auto db = Refused::openSet(arguments.at(0), false);
    if (!db)
        TestSupport::endChild(3);
    const Cut::KillAt at = Cut::KillAt(arguments.at(2).toInt());
    const int n = arguments.at(3).toInt();
    const int stopAfter = arguments.at(4).toInt();
    Cut::syncsBeforeKill = at == Cut::AtSync ? n : 0;
    setSyncOverride(Cut::quickSync);
    if (at == Cut::AtWrite && n > 0)
        StoreFixture::killAtWriteNumber(n);
    int steps = 0;
    const bool done = Cut::opNamed(arguments.at(1))(db.get(), [&]() {
        if (stopAfter > 0 && ++steps == stopAfter)
            ::raise(SIGKILL);
    });
    TestSupport::endChild(done ? 0 : 2);
}

// The opening alone, killed at its n-th sync or write: arguments the set's records file,
// where the kill falls (Cut::KillAt) and n.
VORN_TEST_CHILD(takenbacknames_opening)
{
    takenBackChildSetUp();
    const Cut::KillAt at = Cut::KillAt(arguments.at(1).toInt());
    const int n = arguments.at(2).toInt();
    Cut::syncsBeforeKill = at == Cut::AtSync ? n : 0;
    setSyncOverride(Cut::quickSync);
    if (at == Cut::AtWrite)
        StoreFixture::killAtWriteNumber(n);
    auto db = Refused::openSet(arguments.at(0), false);
    TestSupport::endChild(db ? 0 : 3);
}

class TestTakenBackNames : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Today::set(QDate(2024, 5, 10));
        setSyncOverride(Cut::syncAtOnce);
    }
    void cleanup()
    {
        Today::set(QDate());
        setSyncOverride(nullptr);
        DataFile::setBeforeWrite(nullptr);
    }
    void cleanupTestCase() { cases.clear(); }
    void killedImport_data();
    void killedImport();
    void killedDelete_data();
    void killedDelete();
    void killedRechain_data();
    void killedRechain();
    void killedSave_data();
    void killedSave();
    void killedRestore_data();
    void killedRestore();
    void killedPlayBack_data();
    void killedPlayBack();

private:
    // Builds (once) the case named name: its set made by build, then op's first steps
    // counted and their sets kept.
    Cut::Case* prepare(const QString& name, const std::function<bool(const QString&)>& build,
        const QString& op, int steps);
    void killAndCheck(const QString& name, Cut::KillAt at, int n, bool withoutNotes = false);

    QTemporaryDir dir;
    std::map<QString, Cut::Case> cases;
};

Cut::Case* TestTakenBackNames::prepare(const QString& name,
    const std::function<bool(const QString&)>& build, const QString& op, int steps)
{
    auto found = cases.find(name);
    if (found != cases.end())
        return &found->second;
    Today::set(QDate(2024, 5, 10));
    Cut::Case made;
    made.base = dir.filePath(name + QStringLiteral(".ref"));
    made.op = op;
    if (!build(made.base))
        return nullptr;
    made.afterStep << made.base;
    for (int i = 1; i <= steps; ++i) {
        const QString after = dir.filePath(QStringLiteral("%1-%2.ref").arg(name).arg(i));
        if (!Cut::copySet(made.base, after) || Cut::runChild(after, op, Cut::AtWrite, 0, i) != 1)
            return nullptr;
        made.afterStep << after;
    }
    const QString counting = dir.filePath(name + QStringLiteral("-count.ref"));
    if (!Cut::copySet(made.base, counting))
        return nullptr;
    made.counted = Cut::countSteps(counting, Cut::opNamed(op), steps);
    Today::set(QDate());
    if (made.counted.writes.size() != steps)
        return nullptr;
    return &cases.emplace(name, made).first->second;
}

// A set of records short records stored as an import stores them.
static bool buildShortSet(const QString& path, int records)
{
    auto db = Refused::openSet(path, true);
    if (!db)
        return false;
    db->beginBatch();
    for (int k = 1; k <= records; ++k) {
        if (Refused::storeNew(db.get(), Cut::smallItems(100000 + k)) != DataBase::PutNew)
            return false;
    }
    return db->endBatch() == 0;
}

static bool buildChainedSet(const QString& path)
{
    QList<QStringList> records;
    Refused::buildSet(path, 13, &records);
    return !QTest::currentTestFailed();
}

// The child is killed at the n-th write or sync of the change; the opening after it must
// name each record the change had reached, as the files show it, and no other.
void TestTakenBackNames::killAndCheck(const QString& name, Cut::KillAt at, int n, bool withoutNotes)
{
    const Cut::Case& made = cases.at(name);
    const QList<int>& counts = at == Cut::AtWrite ? made.counted.writes : made.counted.syncs;
    // The step the kill fell in, and the set as it was before that step began.
    int step = 0;
    while (step < counts.size() && n > counts.at(step))
        ++step;
    QVERIFY(step < counts.size());
    const QString trial = dir.filePath(QStringLiteral("trial.ref"));
    QVERIFY(Cut::copySet(made.base, trial));
    Today::set(QDate(2024, 5, 10));
    QCOMPARE(Cut::runChild(trial, made.op, at, n), 1);
    const Cut::SetFiles cut = Cut::filesOf(trial);
    bool headerAlone = false;
    if (withoutNotes) {
        const QString journal = SetJournal::journalPaths(trial).first();
        if (QFileInfo::exists(journal)) {
            const QByteArray kept = Cut::withoutNotes(TestSupport::readAll(journal));
            headerAlone = kept.size() == Cut::JournalHeaderBytes;
            QVERIFY(TestSupport::writeAll(journal, kept));
        }
    }

    auto db = Refused::openSet(trial, false);
    QVERIFY(db);
    const bool takenBack = db->openNotes() & DataBase::OpenChangeTakenBack;
    const QList<int> back = db->takenBackRecords();
    const QList<int> removed = db->takenBackRemovedRecords();
    const Cut::SetFiles after = Cut::filesOf(trial);
    const auto differences = [&after](const Cut::SetFiles& expected) {
        QStringList wrong;
        if (after.ref.size() != expected.ref.size())
            wrong << QStringLiteral("records file of %1 bytes").arg(after.ref.size());
        const int records = qMax(Cut::recordsIn(after), Cut::recordsIn(expected));
        for (int p = 1; p < records; ++p) {
            if (Cut::rawRecord(after, p) != Cut::rawRecord(expected, p))
                wrong << QStringLiteral("%1 not as before").arg(p);
        }
        return wrong;
    };
    // The change is gone whole: every record's bytes are as before it. A kill at the sync
    // of the journal's emptying comes once the step is whole: nothing is taken back then,
    // and the set is as the step left it.
    Cut::SetFiles before = Cut::filesOf(made.afterStep.at(step));
    QStringList wrong = differences(before);
    if (!wrong.isEmpty() && !takenBack && step + 1 < made.afterStep.size()) {
        const Cut::SetFiles next = Cut::filesOf(made.afterStep.at(step + 1));
        if (differences(next).isEmpty()) {
            ++step;
            before = next;
            wrong.clear();
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.mid(0, 10).join(QLatin1Char(' '))));
    const int records = qMax(Cut::recordsIn(cut), Cut::recordsIn(before));

    // Named are exactly the records whose bytes the opening changed back and, where the
    // journal keeps its notes, those the change was about.
    const QSet<int> backSet(back.cbegin(), back.cend());
    const QSet<int> removedSet(removed.cbegin(), removed.cend());
    QVERIFY((backSet & removedSet).isEmpty());
    QSet<int> expected
        = takenBack && !withoutNotes ? Cut::aboutRecords(made.op, step, before) : QSet<int>();
    for (int p = 1; p < records; ++p) {
        if (Cut::rawRecord(cut, p) != Cut::rawRecord(after, p))
            expected.insert(p);
    }
    const QSet<int> named = backSet | removedSet;
    for (int p : expected - named)
        wrong << QStringLiteral("%1 changed or the change's, not named").arg(p);
    for (int p : named - expected)
        wrong << QStringLiteral("%1 named, unchanged and not the change's").arg(p);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.mid(0, 10).join(QLatin1Char(' '))));
    QVERIFY(takenBack || (back.isEmpty() && removed.isEmpty()));
    // A journal left with nothing behind a header that counts nothing cannot tell whether its
    // change named records: it says so.
    QCOMPARE(db->takenBackUnnamedRecords(), takenBack && headerAlone ? -1 : 0);

    // A record named back existed before and reads as it did; one named removed did not.
    auto earlier = StoreFixture::openSet(made.afterStep.at(step), false, Refused::indexEverything,
        QStringLiteral("test"), QIODevice::ReadOnly);
    QVERIFY(earlier);
    for (int p : back) {
        QVERIFY2(Cut::live(before, p), qPrintable(QString::number(p)));
        const QStringList was = Cut::itemsOf(earlier.get(), p);
        QVERIFY(!was.isEmpty());
        QCOMPARE(Cut::itemsOf(db.get(), p), was);
    }
    for (int p : removed) {
        QVERIFY2(!Cut::live(before, p), qPrintable(QString::number(p)));
        QVERIFY(Cut::itemsOf(db.get(), p).isEmpty());
    }
}

void TestTakenBackNames::killedImport_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("write");
    // 300 records; 2,000 stored in batches of 1,000, and 1,000 in batches of 500: every
    // write of the first two batches.
    for (int batch : { 1000, 500 }) {
        const QString name = QStringLiteral("import%1").arg(batch);
        const Cut::Case* made = prepare(
            name, [](const QString& path) { return buildShortSet(path, 300); },
            QStringLiteral("import %1 %2").arg(2 * batch).arg(batch), 2);
        QVERIFY(made);
        for (int n = 1; n <= made->counted.writes.last(); ++n)
            QTest::addRow("batches of %d, write %d", batch, n) << name << n;
    }
}

void TestTakenBackNames::killedImport()
{
    QFETCH(QString, name);
    QFETCH(int, write);
    killAndCheck(name, Cut::AtWrite, write);
}

void TestTakenBackNames::killedDelete_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("n");
    const QString name = QStringLiteral("delete");
    const Cut::Case* made = prepare(
        name, [](const QString& path) { return buildShortSet(path, 2600); },
        QStringLiteral("delete 2500"), 1);
    QVERIFY(made);
    // Every sync of the delete (the journal's, the files', the emptying's), and every write.
    for (int n = 1; n <= made->counted.syncs.last(); ++n)
        QTest::addRow("sync %d", n) << name << int(Cut::AtSync) << n;
    for (int n = 1; n <= made->counted.writes.last(); ++n)
        QTest::addRow("write %d", n) << name << int(Cut::AtWrite) << n;
}

// A delete of 2,500 records of 2,600: the records it had freed are named back, once each.
void TestTakenBackNames::killedDelete()
{
    QFETCH(QString, name);
    QFETCH(int, at);
    QFETCH(int, n);
    killAndCheck(name, Cut::KillAt(at), n);
}

void TestTakenBackNames::killedRechain_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("write");
    QTest::addColumn<bool>("withoutNotes");
    const QString name = QStringLiteral("rechain");
    const Cut::Case* made = prepare(name, buildChainedSet, QStringLiteral("rechain"), 1);
    QVERIFY(made);
    for (int n = 1; n <= made->counted.writes.last(); ++n) {
        QTest::addRow("write %d", n) << name << n << false;
        QTest::addRow("write %d, journal without notes", n) << name << n << true;
    }
}

// Records whose overflow records the change had overwritten, before or without their
// records-file record, are named back, whether or not the journal names the records the
// change was about; overflow records the change took free name none.
void TestTakenBackNames::killedRechain()
{
    QFETCH(QString, name);
    QFETCH(int, write);
    QFETCH(bool, withoutNotes);
    killAndCheck(name, Cut::AtWrite, write, withoutNotes);
}

// A row for each sync and each write the case made.
void addKillRows(const QString& name, const Cut::Case* made)
{
    QVERIFY(made);
    for (int n = 1; n <= made->counted.syncs.last(); ++n)
        QTest::addRow("sync %d", n) << name << int(Cut::AtSync) << n;
    for (int n = 1; n <= made->counted.writes.last(); ++n)
        QTest::addRow("write %d", n) << name << int(Cut::AtWrite) << n;
}

void TestTakenBackNames::killedSave_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("n");
    const QString name = QStringLiteral("saves");
    addKillRows(name, prepare(name, buildChainedSet, QStringLiteral("saves"), 6));
}

// Editor saves of every chain shape killed at each write and sync: the opening names the
// saved record back (or a new one removed), and no other.
void TestTakenBackNames::killedSave()
{
    QFETCH(QString, name);
    QFETCH(int, at);
    QFETCH(int, n);
    killAndCheck(name, Cut::KillAt(at), n);
}

void TestTakenBackNames::killedRestore_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("n");
    const QString name = QStringLiteral("restore");
    addKillRows(name, prepare(name, buildChainedSet, QStringLiteral("restore"), 2));
}

// A delete and the restore of the same records killed at each write and sync.
void TestTakenBackNames::killedRestore()
{
    QFETCH(QString, name);
    QFETCH(int, at);
    QFETCH(int, n);
    killAndCheck(name, Cut::KillAt(at), n);
}

void TestTakenBackNames::killedPlayBack_data()
{
    QTest::addColumn<int>("write");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("n");
    const Cut::Case* made = prepare(
        QStringLiteral("import1000"), [](const QString& path) { return buildShortSet(path, 300); },
        QStringLiteral("import 2000 1000"), 2);
    QVERIFY(made);
    for (int write : { 2, made->counted.writes.first() + 3, made->counted.writes.last() - 2 }) {
        for (int sync = 1; sync <= 4; ++sync)
            QTest::addRow("write %d, opening's sync %d", write, sync)
                << write << int(Cut::AtSync) << sync;
        // The play-back's own writes, each putting an entry's bytes back.
        for (int put : { 1, 2, 5, 40 })
            QTest::addRow("write %d, opening's write %d", write, put)
                << write << int(Cut::AtWrite) << put;
    }
}

// The opening that plays the journal back is killed itself: the next one finds the set as
// before the change, and names no record back that was not live before, nor any removed
// that was.
void TestTakenBackNames::killedPlayBack()
{
    QFETCH(int, write);
    QFETCH(int, at);
    QFETCH(int, n);
    const Cut::Case& made = cases.at(QStringLiteral("import1000"));
    int step = 0;
    while (step < made.counted.writes.size() && write > made.counted.writes.at(step))
        ++step;
    const QString trial = dir.filePath(QStringLiteral("replay.ref"));
    QVERIFY(Cut::copySet(made.base, trial));
    Today::set(QDate(2024, 5, 10));
    QCOMPARE(Cut::runChild(trial, made.op, Cut::AtWrite, write), 1);
    // The opening alone, killed at its n-th sync or write.
    QVERIFY(TestSupport::waitChild(TestSupport::startChild(
                "takenbacknames_opening", { trial, QString::number(at), QString::number(n) }))
        != -1);
    auto db = Refused::openSet(trial, false);
    QVERIFY(db);
    const QList<int> back = db->takenBackRecords();
    const QList<int> removed = db->takenBackRemovedRecords();
    const Cut::SetFiles before = Cut::filesOf(made.afterStep.at(step));
    const Cut::SetFiles after = Cut::filesOf(trial);
    QStringList wrong;
    const int records = qMax(Cut::recordsIn(after), Cut::recordsIn(before));
    for (int p = 1; p < records; ++p) {
        if (Cut::rawRecord(after, p) != Cut::rawRecord(before, p))
            wrong << QStringLiteral("%1 not as before").arg(p);
    }
    for (int p : back) {
        if (!Cut::live(before, p))
            wrong << QStringLiteral("%1 named back, not live before").arg(p);
    }
    for (int p : removed) {
        if (Cut::live(before, p))
            wrong << QStringLiteral("%1 named removed, live before").arg(p);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.mid(0, 10).join(QLatin1Char(' '))));
}

VORN_TEST_MAIN(TestTakenBackNames)
#include "tst_takenbacknames.moc"
