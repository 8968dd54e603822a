#include "changefixture.h"
#include "characters.h"
#include "database.h"
#include "datafile.h"
#include "datafileutilities.h"
#include "savefilecommit.h"
#include "setidentity.h"
#include "setjournal.h"
#include "storefixture.h"
#include "testsupport.h"
#include "today.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Journaled
{

using Operation = std::function<bool(DataBase*)>;

// The three files of the set at path, as they are on disk.
QStringList setFiles(const QString& path)
{
    QStringList files;
    for (const QString& suffix : Refused::suffixes)
        files << makeFileName(path, suffix);
    return files;
}

void copySet(const QString& from, const QString& to)
{
    for (const QString& suffix : Refused::suffixes) {
        QFile::remove(makeFileName(to, suffix));
        QVERIFY(QFile::copy(makeFileName(from, suffix), makeFileName(to, suffix)));
    }
}

// What an opening for writing does first: a journal left behind is played back.
int playBack(const QString& path, QList<int>* records = nullptr)
{
    int result = 0;
    for (const QString& journal : SetJournal::journalPaths(path)) {
        const int played = SetJournal::playBack(journal, setFiles(path), records, nullptr);
        result = played < 0 ? -1 : qMax(result, played);
    }
    return result;
}

// The next opening for writing after a kill: the journal is played back and, the killed
// writer's mark being left, the index is made again from the records. 1 when a change was
// put back, 0 when none was, -1 when the set did not open for writing.
int reopen(const QString& path)
{
    auto db = Refused::openSet(path, false);
    if (!db || !db->databaseWritable())
        return -1;
    const int notes = db->openNotes();
    if (notes & DataBase::OpenChangeNotTakenBack)
        return -1;
    return (notes & DataBase::OpenChangeTakenBack) ? 1 : 0;
}

// The set's files with its index made again from its records, as an opening after a kill
// makes it.
QByteArrayList withRebuiltIndex(const QString& path, const QString& work)
{
    Journaled::copySet(path, work);
    {
        auto db = Refused::openSet(work, false);
        if (!db || db->rebuildIndex(db->indexSettings()) != 0)
            return {};
    }
    return Refused::snapshot(work);
}

// Records and overflow byte for byte as one of the states, and the index that state's own
// or that state's made again.
bool isOneOf(const QByteArrayList& files, const QList<QByteArrayList>& states)
{
    for (const QByteArrayList& state : states) {
        if (state.size() == files.size() && files.at(0) == state.at(0) && files.at(1) == state.at(1)
            && files.at(2) == state.at(2))
            return true;
    }
    return false;
}

int writesToKill = 0;
int writesToFail = 0;

bool failFromNow()
{
    return writesToFail > 0 && --writesToFail == 0 ? (writesToFail = 1, true) : false;
}

// Only the n-th write from now fails.
bool failOnce()
{
    return writesToFail > 0 && --writesToFail == 0;
}

// Kills and failing writes are what these tests make, never a power cut: a sync need not
// wait for the disk.
bool syncAtOnce(int)
{
    return true;
}

bool syncFails(int)
{
    errno = EIO;
    return false;
}

enum Seam { KillAt, FailFrom, SyncFails, FailOnce };

// The children of one test draw the same random numbers for their changes (a change's
// number goes into the set's identity block): a child that is killed after its change is
// whole leaves the same bytes as one that ends by itself.
quint32 childSeed = 1;
QRandomGenerator64 childNonces;

quint64 childNonce()
{
    return childNonces.generate64();
}

// Runs op (an operation's words, see words) on the set at path in a child process with the
// seam set at write number n. 1: the child was killed; 0: op reported success; 2: op
// reported a failure; -1 otherwise.
int runChild(const QString& path, Seam seam, int n, const QString& op)
{
    const int status = TestSupport::waitChild(TestSupport::startChild("journal_run",
        { path, QString::number(int(seam)), QString::number(n), op, QString::number(childSeed) }));
    if (status == -1)
        return -1;
    if (WIFSIGNALED(status))
        return WTERMSIG(status) == SIGKILL ? 1 : -1;
    if (!WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status) == 0 ? 0 : WEXITSTATUS(status) == 2 ? 2 : -1;
}

QString describe(
    const QByteArrayList& files, const QByteArrayList& before, const QByteArrayList& after)
{
    QStringList parts;
    for (int i = 0; i < Refused::suffixes.size(); ++i) {
        parts << QStringLiteral("%1 %2 (old %3, new %4)")
                     .arg(Refused::suffixes.at(i))
                     .arg(files.at(i).size())
                     .arg(before.at(i).size())
                     .arg(after.at(i).size());
    }
    return parts.join(QStringLiteral(", "));
}

tagDataItems withKeywords(int count)
{
    tagDataItems items = Refused::itemsWithPieces(0, 1500, u'k');
    QStringList words;
    for (int i = 0; i < count; ++i)
        words << QStringLiteral("keyword%1").arg(i, 3, 10, QChar(u'0'));
    items.item[5] = words.join(QStringLiteral(", "));
    return items;
}

// The operations the tables run, by name, and the set each starts from.
Operation operation(const QString& name, int oldPieces, int newPieces, int shorter)
{
    Q_UNUSED(oldPieces);
    if (name == QLatin1String("change")) {
        return [=](DataBase* db) {
            return Refused::change(db, Refused::ChangedRecord,
                       Refused::itemsWithPieces(newPieces, shorter, u'z'))
                == DataBase::PutExisting;
        };
    }
    if (name == QLatin1String("batch")) {
        return [](DataBase* db) {
            db->beginBatch();
            bool ok = true;
            for (int i = 0; i < 30; ++i) {
                ok = Refused::storeNew(db, Refused::itemsWithPieces(i % 3, 0, QChar(u'A' + i)))
                        == DataBase::PutNew
                    && ok;
            }
            ok = Refused::change(db, 7, Refused::itemsWithPieces(3, 0, u'y'))
                    == DataBase::PutExisting
                && ok;
            return db->endBatch() == 0 && ok;
        };
    }
    if (name == QLatin1String("new 13")) {
        return [](DataBase* db) {
            return Refused::storeNew(db, Refused::itemsWithPieces(13, 0, u'n')) == DataBase::PutNew;
        };
    }
    if (name == QLatin1String("batch changes all")) {
        return [](DataBase* db) {
            db->beginBatch();
            bool ok = true;
            for (int n = 1; n <= Refused::ChangedRecord; ++n) {
                ok = Refused::change(db, n, Refused::itemsWithPieces(n % 4, 0, QChar(u'K' + n)))
                        == DataBase::PutExisting
                    && ok;
            }
            return db->endBatch() == 0 && ok;
        };
    }
    if (name == QLatin1String("new 13")) {
        return [](DataBase* db) {
            return Refused::storeNew(db, Refused::itemsWithPieces(13, 0, u'n')) == DataBase::PutNew;
        };
    }
    if (name == QLatin1String("batch changes all")) {
        return [](DataBase* db) {
            db->beginBatch();
            bool ok = true;
            for (int n = 1; n <= Refused::ChangedRecord; ++n) {
                ok = Refused::change(db, n, Refused::itemsWithPieces(n % 4, 0, QChar(u'K' + n)))
                        == DataBase::PutExisting
                    && ok;
            }
            return db->endBatch() == 0 && ok;
        };
    }
    if (name == QLatin1String("delete"))
        return [](DataBase* db) { return db->deleteRecord(Refused::ChangedRecord) == 0; };
    if (name == QLatin1String("restore many")) {
        return [](DataBase* db) { return db->undeleteRecords({ 6, 4, 2, 5, 3 }, {}) == 5; };
    }
    // Many new keys at once split index pages.
    return [](DataBase* db) { return Refused::storeNew(db, withKeywords(60)) == DataBase::PutNew; };
}

// The words that name an operation for a child: its name (see operation), the new
// record's pieces and how much shorter its text is. "saved change" is the change saved
// as the editor saves it; "next" a store and a change that follow; "session" before an
// operation's words, that operation followed by next once the device works again.
QString words(const QString& name, int newPieces = 0, int shorter = 0)
{
    return QStringLiteral("%1|%2|%3").arg(name).arg(newPieces).arg(shorter);
}

Operation operationOf(const QString& words)
{
    const QStringList parts = words.split(u'|');
    const QString name = parts.at(0);
    if (name == QLatin1String("next")) {
        return [](DataBase* db) {
            return Refused::storeNew(db, Refused::itemsWithPieces(2, 0, u'x')) == DataBase::PutNew
                && Refused::change(db, 2, Refused::itemsWithPieces(1, 0, u'y'))
                == DataBase::PutExisting;
        };
    }
    if (name == QLatin1String("session")) {
        const Operation op = operationOf(words.section(u'|', 1));
        const Operation next = operationOf(QStringLiteral("next"));
        // Says whether op succeeded; next must, once the device works again.
        return [op, next](DataBase* db) {
            const bool done = op(db);
            DataFile::setWriteFailure(nullptr);
            if (!next(db))
                TestSupport::endChild(4);
            return done;
        };
    }
    const int newPieces = parts.value(1).toInt();
    if (name == QLatin1String("saved change")) {
        return [=](DataBase* db) {
            db->setSyncEachStore(true);
            return Refused::change(
                       db, Refused::ChangedRecord, Refused::itemsWithPieces(newPieces, 0, u'z'))
                == DataBase::PutExisting;
        };
    }
    return operation(name, 0, newPieces, parts.value(2).toInt());
}

void buildStart(const QString& name, const QString& path, int oldPieces)
{
    QList<QStringList> records;
    Refused::buildSet(path, oldPieces, &records);
    if (name == QLatin1String("restore many")) {
        auto db = Refused::openSet(path, false);
        QVERIFY(db);
        for (int p : { 3, 5, 2, 4, 6 })
            QCOMPARE(db->deleteRecord(p), 0);
    }
}

} // namespace Journaled

// Arguments: the set's records file, the seam (Journaled::Seam), its write number, the
// operation's words (see Journaled::words), the seed of the changes' random numbers.
VORN_TEST_CHILD(journal_run)
{
    Today::set(QDate(2024, 5, 10));
    setSyncOverride(Journaled::syncAtOnce);
    Journaled::childNonces.seed(arguments.at(4).toUInt());
    SetJournal::setNonceSource(Journaled::childNonce);
    auto db = Refused::openSet(arguments.at(0), false);
    if (!db)
        TestSupport::endChild(3);
    const Journaled::Seam seam = Journaled::Seam(arguments.at(1).toInt());
    const int n = arguments.at(2).toInt();
    const Journaled::Operation op = Journaled::operationOf(arguments.at(3));
    if (seam == Journaled::KillAt && n > 0)
        StoreFixture::killAtWriteNumber(n);
    if (seam == Journaled::FailFrom) {
        Journaled::writesToFail = n;
        DataFile::setWriteFailure(Journaled::failFromNow);
    }
    if (seam == Journaled::FailOnce) {
        Journaled::writesToFail = n;
        DataFile::setWriteFailure(Journaled::failOnce);
    }
    if (seam == Journaled::SyncFails)
        setSyncOverride(Journaled::syncFails);
    const bool done = op(db.get());
    // The device works again for the closing, as after a reconnected disk.
    DataFile::setWriteFailure(nullptr);
    setSyncOverride(Journaled::syncAtOnce);
    db.reset();
    return done ? 0 : 2;
}

class TestJournal : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Today::set(QDate(2024, 5, 10));
        setSyncOverride(Journaled::syncAtOnce);
        Journaled::childSeed = QRandomGenerator::global()->generate();
    }
    void cleanup()
    {
        Today::set(QDate());
        DataFile::setWriteFailure(nullptr);
        setSyncOverride(nullptr);
    }

    void killAtEveryWrite_data();
    void killAtEveryWrite();
    void failingDevice_data();
    void failingDevice();
    void openingTellsWhatCameBack();
    void journalOfAnotherWriterIsLeft();
    void damagedJournalIsNotPlayed();
    void journalOfAnEarlierSetIsDropped();
    void changeOfLongFileIsPutBack();
    void sessionGoesOnAfterAFailedWrite_data();
    void sessionGoesOnAfterAFailedWrite();
};

void TestJournal::killAtEveryWrite_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("oldPieces");
    QTest::addColumn<int>("newPieces");
    QTest::addColumn<int>("shorter");
    const struct {
        const char* name;
        int oldPieces, newPieces, shorter;
    } changes[] = {
        { "0 grows to 1", 0, 1, 0 },
        { "1 grows to 3", 1, 3, 0 },
        { "3 grows to 13", 3, 13, 0 },
        { "13 shrinks to 3", 13, 3, 0 },
        { "3 shrinks to 1", 3, 1, 0 },
        { "1 shrinks to 0", 1, 0, 1500 },
        { "3 keeps its length", 3, 3, 0 },
        { "13 keeps 13, shorter", 13, 13, 300 },
    };
    for (const auto& c : changes) {
        QTest::newRow(c.name) << QStringLiteral("change") << c.oldPieces << c.newPieces
                              << c.shorter;
    }
    QTest::newRow("import batch") << QStringLiteral("batch") << 3 << 0 << 0;
    QTest::newRow("delete") << QStringLiteral("delete") << 3 << 0 << 0;
    QTest::newRow("restore many") << QStringLiteral("restore many") << 1 << 0 << 0;
    QTest::newRow("new 13 from free chain") << QStringLiteral("new 13") << 3 << 0 << 0;
    QTest::newRow("batch changes all") << QStringLiteral("batch changes all") << 3 << 0 << 0;
    // Its chain takes the two records on the overflow free chain first.
    QTest::newRow("new with 13") << QStringLiteral("new 13") << 3 << 0 << 0;
    QTest::newRow("batch changes all") << QStringLiteral("batch changes all") << 3 << 0 << 0;
    QTest::newRow("index split") << QStringLiteral("index split") << 1 << 0 << 0;
}

// Killed before any of its writes, an operation leaves after the next opening's play-back
// each of the three files byte for byte as it was before or as the operation left it
// whole, and the data-file check finds nothing to mend.
void TestJournal::killAtEveryWrite()
{
    QFETCH(QString, operation);
    QFETCH(int, oldPieces);
    QFETCH(int, newPieces);
    QFETCH(int, shorter);
    QTemporaryDir dir;
    const QString seed = dir.filePath(QStringLiteral("seed.ref"));
    Journaled::buildStart(operation, seed, oldPieces);
    if (QTest::currentTestFailed())
        return;
    const QString op = Journaled::words(operation, newPieces, shorter);
    const QByteArrayList before = Refused::snapshot(seed);
    const QString done = dir.filePath(QStringLiteral("done.ref"));
    Journaled::copySet(seed, done);
    QCOMPARE(Journaled::runChild(done, Journaled::KillAt, 0, op), 0);
    QCOMPARE(Journaled::playBack(done), 0);
    const QByteArrayList after = Refused::snapshot(done);
    QVERIFY(after != before);
    const QList<QByteArrayList> states = { before, after,
        Journaled::withRebuiltIndex(seed, dir.filePath(QStringLiteral("seedIndexed.ref"))),
        Journaled::withRebuiltIndex(done, dir.filePath(QStringLiteral("doneIndexed.ref"))) };

    int killed = 0;
    int cameBack = 0;
    for (int kill = 1; kill < 2000; ++kill) {
        // A set of its own each time: the killed writer's open mark stays behind it.
        const QString path = dir.filePath(QStringLiteral("killed%1.ref").arg(kill));
        Journaled::copySet(seed, path);
        const int child = Journaled::runChild(path, Journaled::KillAt, kill, op);
        QVERIFY2(child == 0 || child == 1, qPrintable(QString::number(child)));
        if (child == 0)
            break;
        ++killed;
        const int played = Journaled::reopen(path);
        QVERIFY(played >= 0);
        cameBack += played;
        const QByteArrayList files = Refused::snapshot(path);
        const QString tag = QStringLiteral("killed at write %1: %2")
                                .arg(kill)
                                .arg(Journaled::describe(files, before, after));
        QVERIFY2(Journaled::isOneOf(files, states), qPrintable(tag));
        QCOMPARE(Refused::checkSet(path, dir.path()), QVector<bool>(4, true));
    }
    QVERIFY(killed >= 3);
    QVERIFY(cameBack >= 1);
}

void TestJournal::failingDevice_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("seam");
    QTest::addColumn<int>("oldPieces");
    QTest::addColumn<int>("newPieces");
    QTest::newRow("change, writes fail")
        << QStringLiteral("change") << int(Journaled::FailFrom) << 3 << 5;
    QTest::newRow("shrinking change, writes fail")
        << QStringLiteral("change") << int(Journaled::FailFrom) << 5 << 1;
    QTest::newRow("batch, writes fail")
        << QStringLiteral("batch") << int(Journaled::FailFrom) << 3 << 0;
    QTest::newRow("delete, writes fail")
        << QStringLiteral("delete") << int(Journaled::FailFrom) << 3 << 0;
    QTest::newRow("restore, writes fail")
        << QStringLiteral("restore many") << int(Journaled::FailFrom) << 1 << 0;
    QTest::newRow("new 13, writes fail")
        << QStringLiteral("new 13") << int(Journaled::FailFrom) << 3 << 0;
    QTest::newRow("batch changes all, writes fail")
        << QStringLiteral("batch changes all") << int(Journaled::FailFrom) << 3 << 0;
    QTest::newRow("batch changes all, sync fails")
        << QStringLiteral("batch changes all") << int(Journaled::SyncFails) << 3 << 0;
    QTest::newRow("new with 13, writes fail")
        << QStringLiteral("new 13") << int(Journaled::FailFrom) << 3 << 0;
    QTest::newRow("batch changes all, writes fail")
        << QStringLiteral("batch changes all") << int(Journaled::FailFrom) << 3 << 0;
    QTest::newRow("batch changes all, sync fails")
        << QStringLiteral("batch changes all") << int(Journaled::SyncFails) << 3 << 0;
    QTest::newRow("batch, sync fails")
        << QStringLiteral("batch") << int(Journaled::SyncFails) << 3 << 0;
    QTest::newRow("saved change, sync fails")
        << QStringLiteral("saved change") << int(Journaled::SyncFails) << 3 << 5;
}

// From some write on the device answers EIO (or only its sync fails): the operation says
// it failed, and once the device works again the set is as before it, whatever failed
// on the way; or the operation said it succeeded and the set holds it whole.
void TestJournal::failingDevice()
{
    QFETCH(QString, operation);
    QFETCH(int, seam);
    QFETCH(int, oldPieces);
    QFETCH(int, newPieces);
    QTemporaryDir dir;
    const QString seed = dir.filePath(QStringLiteral("seed.ref"));
    const bool saved = operation == QLatin1String("saved change");
    Journaled::buildStart(saved ? QStringLiteral("change") : operation, seed, oldPieces);
    if (QTest::currentTestFailed())
        return;
    const QString op = Journaled::words(operation, newPieces);
    const QByteArrayList before = Refused::snapshot(seed);
    const QString done = dir.filePath(QStringLiteral("done.ref"));
    Journaled::copySet(seed, done);
    QCOMPARE(Journaled::runChild(done, Journaled::KillAt, 0, op), 0);
    const QByteArrayList after = Refused::snapshot(done);
    const QByteArrayList beforeIndexed
        = Journaled::withRebuiltIndex(seed, dir.filePath(QStringLiteral("seedIndexed.ref")));
    const QByteArrayList afterIndexed
        = Journaled::withRebuiltIndex(done, dir.filePath(QStringLiteral("doneIndexed.ref")));

    const int points = seam == Journaled::SyncFails ? 1 : 400;
    int refused = 0;
    for (int from = 1; from <= points; ++from) {
        const QString path = dir.filePath(QStringLiteral("failing%1.ref").arg(from));
        Journaled::copySet(seed, path);
        const int child = Journaled::runChild(path, Journaled::Seam(seam), from, op);
        QVERIFY2(child == 0 || child == 2, qPrintable(QString::number(child)));
        QVERIFY(Journaled::reopen(path) >= 0);
        const QByteArrayList files = Refused::snapshot(path);
        const QString tag = QStringLiteral("failing from write %1: %2")
                                .arg(from)
                                .arg(Journaled::describe(files, before, after));
        if (child == 2) {
            ++refused;
            QVERIFY2(Journaled::isOneOf(files, { before, beforeIndexed }), qPrintable(tag));
        } else {
            QVERIFY2(Journaled::isOneOf(files, { after, afterIndexed }), qPrintable(tag));
            break;
        }
        QCOMPARE(Refused::checkSet(path, dir.path()), QVector<bool>(4, true));
    }
    QVERIFY(refused >= 1);
}

// A killed change is put back by the next opening, which names the record it was changing:
// at every kill while the change was under way, before it had overwritten any of the
// record's bytes (in the records file or its overflow chain) as after.
void TestJournal::openingTellsWhatCameBack()
{
    QTemporaryDir dir;
    const QString seed = dir.filePath(QStringLiteral("seed.ref"));
    QList<QStringList> records;
    Refused::buildSet(seed, 3, &records);
    if (QTest::currentTestFailed())
        return;
    // The record's bytes as the files hold them: its records-file record and its chain.
    const auto recordBytes = [](const QString& path) {
        const QByteArray ref = TestSupport::readAll(path);
        const QByteArray ovf = TestSupport::readAll(makeFileName(path, QStringLiteral(".ovf")));
        QByteArray bytes = ref.mid(Refused::ChangedRecord * RefRecordLength, RefRecordLength);
        for (qint16 next = getWord(bytes.constData(), 12), step = 0;
             next > 0 && step < 16 && (next + 1) * OvfRecordLength <= ovf.size(); ++step) {
            const QByteArray piece = ovf.mid(next * OvfRecordLength, OvfRecordLength);
            bytes += piece;
            next = getWord(piece.constData(), 2);
        }
        return bytes;
    };
    const QByteArray old = recordBytes(seed);
    const QString op = Journaled::words(QStringLiteral("change"), 13);
    int named = 0;
    int unreached = 0; // kills before the change reached the record
    for (int n = 1; n < 60; ++n) {
        const QString path = dir.filePath(QStringLiteral("kill%1.ref").arg(n));
        Journaled::copySet(seed, path);
        const int child = Journaled::runChild(path, Journaled::KillAt, n, op);
        if (child == 0)
            break;
        QCOMPARE(child, 1);
        const bool reached = recordBytes(path) != old;
        const bool pending = SetJournal::pending(SetJournal::journalPaths(path));
        if (reached && !pending)
            break; // the change was done: later writes are the closing's
        auto db = Refused::openSet(path, false);
        QVERIFY(db);
        QCOMPARE(bool(db->openNotes() & DataBase::OpenChangeTakenBack), pending);
        QVERIFY2(db->takenBackRecords().contains(Refused::ChangedRecord) == pending,
            qPrintable(QStringLiteral("kill at write %1").arg(n)));
        QVERIFY(db->takenBackRemovedRecords().isEmpty());
        QCOMPARE(db->takenBackUnnamedRecords(), 0);
        (reached ? named : unreached) += pending ? 1 : 0;
        QVERIFY(!SetJournal::pending(SetJournal::journalPaths(path)));
        db.reset();
        QCOMPARE(Refused::readAllRecords(path), records);
    }
    QVERIFY(named > 0);
    QVERIFY(unreached > 0);
}

// A set held by another writer is opened read-only, and the journal of that writer's
// change in progress is not touched.
void TestJournal::journalOfAnotherWriterIsLeft()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("set.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 1, &records);
    if (QTest::currentTestFailed())
        return;
    auto writer = Refused::openSet(path, false);
    QVERIFY(writer);
    writer->beginChange();
    QCOMPARE(Refused::change(writer.get(), 2, Refused::itemsWithPieces(2, 0, u'q')),
        int(DataBase::PutExisting));
    QVERIFY(SetJournal::pending(SetJournal::journalPaths(path)));
    auto reader = Refused::openSet(path, false);
    QVERIFY(reader);
    QVERIFY(reader->openNotes() & DataBase::OpenLockedElsewhere);
    QVERIFY(!(reader->openNotes() & DataBase::OpenChangeTakenBack));
    QVERIFY(SetJournal::pending(SetJournal::journalPaths(path)));
    reader.reset();
    QCOMPARE(writer->endChange(), 0);
    QVERIFY(!SetJournal::pending(SetJournal::journalPaths(path)));
}

// A journal cut off in its header, or with a damaged entry, plays back only the entries
// before the damage, and never writes bytes it cannot vouch for.
void TestJournal::damagedJournalIsNotPlayed()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("set.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 1, &records);
    if (QTest::currentTestFailed())
        return;
    const QByteArrayList before = Refused::snapshot(path);
    const QString journal = SetJournal::journalPaths(path).first();
    for (const QByteArray& bytes : { QByteArray("VornJourn"), QByteArray(300, 'x'),
             QByteArray("VornJournal1") + QByteArray(40, '\xff') }) {
        QVERIFY(TestSupport::writeAll(journal, bytes));
        QCOMPARE(Journaled::playBack(path), 0);
        QVERIFY(!QFileInfo::exists(journal));
        QCOMPARE(Refused::snapshot(path), before);
    }
    // Nor is a pipe read, which would wait for a writer, or removed: the set, whose journal
    // has no place, is only read, and the opening names the pipe.
    QCOMPARE(::mkfifo(QFile::encodeName(journal).constData(), 0600), 0);
    QVERIFY(!SetJournal::pending(SetJournal::journalPaths(path)));
    QCOMPARE(Journaled::playBack(path), 0);
    {
        auto db = Refused::openSet(path, false);
        QVERIFY(db);
        QVERIFY(!db->databaseWritable());
        QVERIFY(db->openNotes() & DataBase::OpenJournalUnshared);
        QVERIFY(db->takeBackFailure().startsWith(journal));
    }
    QVERIFY(QFileInfo(journal).exists());
    QVERIFY(QFile::remove(journal));
    {
        auto db = Refused::openSet(path, false);
        QVERIFY(db);
        QCOMPARE(Refused::change(db.get(), 3, Refused::itemsWithPieces(1, 0, u's')),
            int(DataBase::PutExisting));
    }
    // A symbolic link in the journal's place is never followed.
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    QVERIFY(TestSupport::writeAll(elsewhere, QByteArray("keep")));
    QVERIFY(QFile::link(elsewhere, journal));
    QCOMPARE(Journaled::playBack(path), 0);
    {
        auto db = Refused::openSet(path, false);
        QVERIFY(db);
        QCOMPARE(Refused::change(db.get(), 2, Refused::itemsWithPieces(1, 0, u'r')),
            int(DataBase::PutExisting));
    }
    QCOMPARE(TestSupport::readAll(elsewhere), QByteArray("keep"));
}

// A file longer than any count it can hold (damage, or records past the counts) still
// has a killed change put back: its journal is not taken for another's.
void TestJournal::changeOfLongFileIsPutBack()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("set.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 3, &records);
    if (QTest::currentTestFailed())
        return;
    {
        QFile ovf(makeFileName(path, QStringLiteral(".ovf")));
        QVERIFY(ovf.open(QIODevice::ReadWrite));
        QVERIFY(ovf.resize(qint64(33000) * OvfRecordLength));
    }
    const QByteArrayList before = Refused::snapshot(path);
    const QString op = Journaled::words(QStringLiteral("change"), 13);
    // Killed in the middle of the new chain's writes.
    QCOMPARE(Journaled::runChild(path, Journaled::KillAt, 8, op), 1);
    QCOMPARE(Journaled::playBack(path), 1);
    // Back as before, but for the state that says a writer ended without closing the set.
    QVERIFY(Refused::withoutState(Refused::snapshot(path)) == Refused::withoutState(before));
}

void TestJournal::sessionGoesOnAfterAFailedWrite_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("oldPieces");
    QTest::newRow("batch") << QStringLiteral("batch") << 3;
    QTest::newRow("change") << QStringLiteral("change") << 3;
    QTest::newRow("restore many") << QStringLiteral("restore many") << 1;
}

// One write of an operation fails (the journal's own included); the session then goes on
// with more changes. After closing, the set reads as those changes made on the set as it
// was before the operation when it said it failed, or after it when it said it succeeded.
void TestJournal::sessionGoesOnAfterAFailedWrite()
{
    QFETCH(QString, operation);
    QFETCH(int, oldPieces);
    QTemporaryDir dir;
    const QString seed = dir.filePath(QStringLiteral("seed.ref"));
    Journaled::buildStart(operation, seed, oldPieces);
    if (QTest::currentTestFailed())
        return;
    // Says whether op succeeded; next must, once the device works again.
    const QString session = QStringLiteral("session|") + Journaled::words(operation, 13);
    const QString next = QStringLiteral("next");
    const QString withOp = dir.filePath(QStringLiteral("with.ref"));
    Journaled::copySet(seed, withOp);
    QCOMPARE(Journaled::runChild(withOp, Journaled::KillAt, 0, session), 0);
    const QString withoutOp = dir.filePath(QStringLiteral("without.ref"));
    Journaled::copySet(seed, withoutOp);
    QCOMPARE(Journaled::runChild(withoutOp, Journaled::KillAt, 0, next), 0);
    const QList<QStringList> done = Refused::readAllRecords(withOp);
    const QList<QStringList> refused = Refused::readAllRecords(withoutOp);
    QVERIFY(done != refused);

    for (int n = 1; n <= 8; ++n) {
        const QString path = dir.filePath(QStringLiteral("failing%1.ref").arg(n));
        Journaled::copySet(seed, path);
        const int child = Journaled::runChild(path, Journaled::FailOnce, n, session);
        const QString tag = QStringLiteral("write %1 fails: %2").arg(n).arg(child);
        QVERIFY2(child == 0 || child == 2, qPrintable(tag));
        QCOMPARE(Journaled::playBack(path), 0);
        QVERIFY2(Refused::readAllRecords(path) == (child == 0 ? done : refused), qPrintable(tag));
        QCOMPARE(Refused::checkSet(path, dir.path()), QVector<bool>(4, true));
    }
}

// A journal left by a killed change of a set is never played over another set of the same
// name: Delete data files refuses the set until its opening has put the change back, and a
// new set drops it.
void TestJournal::journalOfAnEarlierSetIsDropped()
{
    for (const bool deleted : { true, false }) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("set.ref"));
        QList<QStringList> records;
        Refused::buildSet(path, 3, &records);
        if (QTest::currentTestFailed())
            return;
        const QString op = Journaled::words(QStringLiteral("change"), 13);
        QCOMPARE(Journaled::runChild(path, Journaled::KillAt, 8, op), 1);
        QVERIFY(SetJournal::pending(SetJournal::journalPaths(path)));
        if (deleted) {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("deleted")));
            // Not past the journal: the set is torn until its opening puts the change back.
            QString why;
            QCOMPARE(deleteAll(path, ReplaceQuestion(), &why), path);
            QVERIFY(!why.isEmpty());
            QVERIFY(QFileInfo::exists(path));
            QVERIFY(Refused::openSet(path, false));
            QCOMPARE(deleteAll(path), QString());
        } else {
            for (const QString& file : Journaled::setFiles(path))
                QVERIFY(QFile::remove(file));
        }
        QVERIFY(!SetJournal::pending(SetJournal::journalPaths(path)) || !deleted);
        auto db = Refused::openSet(path, true);
        QVERIFY(db);
        QVERIFY(!SetJournal::pending(SetJournal::journalPaths(path)));
        QCOMPARE(Refused::storeNew(db.get(), Refused::itemsWithPieces(1, 0, u'n')),
            int(DataBase::PutNew));
        db.reset();
        db = Refused::openSet(path, false);
        QVERIFY(db);
        QVERIFY(!(db->openNotes() & DataBase::OpenChangeTakenBack));
        QCOMPARE(db->recordNumber(), 1);
    }
}

VORN_TEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
