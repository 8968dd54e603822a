#include "changefixture.h"
#include "database.h"
#include "datafile.h"
#include "disktrace.h"
#include "filelocks.h"
#include "savefilecommit.h"
#include "setjournal.h"
#include "storefixture.h"
#include "testsupport.h"
#include "today.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <map>
#include <memory>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

// The journal beside a set is found by the set's name: a writer removes only its own file
// under that name, and what tidies the folder beside a set never takes another set's files.
namespace JournalNames
{

QString journalOf(const QString& path)
{
    return SetJournal::journalPaths(path).first();
}

bool moveSet(const QString& from, const QString& to)
{
    for (const QString& suffix : Refused::suffixes) {
        if (!QFile::rename(makeFileName(from, suffix), makeFileName(to, suffix)))
            return false;
    }
    return true;
}

// A set a window writes (record 2 changed), renamed to renamed, and a new set made under
// its old name by a second window, which stores one record of newItems' shape: the two
// windows, or none when a step failed.
struct RenamedSet {
    std::unique_ptr<DataBase> first;
    std::unique_ptr<DataBase> second;
    QList<QStringList> firstRecords; // the renamed set's records after the change
    bool journalBeforeMove = false;
};

RenamedSet renameWhileWritten(
    const QString& path, const QString& renamed, const tagDataItems& newItems)
{
    RenamedSet r;
    QList<QStringList> records;
    Refused::buildSet(path, 1, &records);
    if (QTest::currentTestFailed())
        return {};
    r.first = Refused::openSet(path, false);
    if (!r.first
        || Refused::change(r.first.get(), 2, Refused::itemsWithPieces(0, 1400, u'q'))
            != int(DataBase::PutExisting))
        return {};
    r.firstRecords = Refused::readRecords(r.first.get());
    r.journalBeforeMove = QFileInfo::exists(journalOf(path));
    if (!moveSet(path, renamed))
        return {};
    r.second = Refused::openSet(path, true);
    if (!r.second || Refused::storeNew(r.second.get(), newItems) != int(DataBase::PutNew))
        return {};
    return r;
}

// In a mount namespace of this process's own, from folder at second too; false where the
// system allows none.
bool mountTwice(const QString& folder, const QString& second)
{
    if (::unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        // The same user and group inside as outside.
        const auto put = [](const char* file, const QByteArray& text) {
            QFile f(QString::fromLatin1(file));
            return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
        };
        put("/proc/self/setgroups", "deny");
        if (!put("/proc/self/uid_map",
                QByteArray::number(uid) + ' ' + QByteArray::number(uid) + " 1")
            || !put("/proc/self/gid_map",
                QByteArray::number(gid) + ' ' + QByteArray::number(gid) + " 1"))
            return false;
    }
    // Nothing mounted here reaches the namespace the test runs in.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    return ::mount(QFile::encodeName(folder).constData(), QFile::encodeName(second).constData(),
               nullptr, MS_BIND, nullptr)
        == 0;
}

bool failSync(int)
{
    errno = EIO;
    return false;
}

} // namespace JournalNames

// A writer of the set, without locks, then an opening of it by the folder's second path
// while the writer holds it: arguments the folder, the second path and the set's records
// file. 0 when the second opening is kept to reading; 77 when no folder can be mounted twice.
VORN_TEST_CHILD(journalnames_secondpath)
{
    Today::set(QDate(2024, 5, 10));
    const QString second = arguments.at(1);
    if (!JournalNames::mountTwice(arguments.at(0), second))
        return 77;
    FileLocks::setLockFailure(ENOLCK);
    auto writer = Refused::openSet(arguments.at(2), false);
    if (!writer || !writer->databaseWritable()
        || Refused::change(writer.get(), 2, Refused::itemsWithPieces(0, 1400, u'q'))
            != DataBase::PutExisting)
        TestSupport::endChild(2);
    auto other = Refused::openSet(QDir(second).filePath(QStringLiteral("a.ref")), false);
    if (!other)
        TestSupport::endChild(3);
    const bool kept
        = !other->databaseWritable() && (other->openNotes() & DataBase::OpenLockedElsewhere);
    TestSupport::endChild(kept ? 0 : 1);
}

class TestJournalNames : public QObject
{
    Q_OBJECT

private slots:
    void init() { Today::set(QDate(2024, 5, 10)); }
    void cleanup()
    {
        Today::set(QDate());
        setSyncOverride(nullptr);
        DiskTrace::setListener(nullptr);
    }
    void renamedWritersCloseKeepsNewSetsJournal();
    void secondPathWithoutLocks();
    void copyWrittenApartKeepsItsRecords();
    void markBesideKeepsAnotherSetsFiles();
    void journalRemovedWhileOpen();
    void renamedWriterWritesNoMore();
};

// A set renamed while a window writes it, and a new set made under the old name: the old
// window's close leaves the new writer's journal where it is, so that a change of the new
// set cut off later is still put back.
void TestJournalNames::renamedWritersCloseKeepsNewSetsJournal()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.ref"));
    const QString renamed = dir.filePath(QStringLiteral("b.ref"));
    auto [first, second, records, journalBeforeMove]
        = JournalNames::renameWhileWritten(path, renamed, Refused::itemsWithPieces(3, 0, u'n'));
    QVERIFY(first && second);
    QVERIFY(journalBeforeMove);
    QVERIFY(QFileInfo::exists(JournalNames::journalOf(path)));
    first.reset();
    // The new set's writer still keeps its journal beside it.
    QVERIFY(QFileInfo::exists(JournalNames::journalOf(path)));
    // A save of the new set cut off after its first overwrite: the journal on the disk puts
    // it back.
    const QString base = path.chopped(4);
    const QStringList files
        = { path, base + QStringLiteral(".ovf"), base + QStringLiteral(".idx") };
    const QList<QStringList> before = Refused::readRecords(second.get());
    std::map<QString, QByteArray> atCut;
    DiskTrace::setListener([&](const DiskTrace::Op& op) {
        if (op.kind != DiskTrace::Write || !atCut.empty() || op.path != files.at(0))
            return;
        atCut[JournalNames::journalOf(path)] = TestSupport::readAll(JournalNames::journalOf(path));
        for (const QString& file : files)
            atCut[file] = TestSupport::readAll(file);
    });
    second->setSyncEachStore(true);
    QCOMPARE(Refused::change(second.get(), 1, Refused::itemsWithPieces(3, 0, u'z')),
        int(DataBase::PutExisting));
    DiskTrace::setListener(nullptr);
    second.reset();
    QCOMPARE(int(atCut.size()), 4);
    for (const auto& file : atCut)
        QVERIFY(TestSupport::writeAll(file.first, file.second));
    auto reopened = Refused::openSet(path, false);
    QVERIFY(reopened);
    QVERIFY(reopened->databaseWritable());
    QCOMPARE(Refused::readRecords(reopened.get()), before);
}

// Without locks the open-for-writing mark keeps a second writer out: also one that comes by
// another path to the same folder (mounted twice), which names the same journal.
void TestJournalNames::secondPathWithoutLocks()
{
    QTemporaryDir dir;
    QTemporaryDir second;
    const QString path = dir.filePath(QStringLiteral("a.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 1, &records);
    if (QTest::currentTestFailed())
        return;
    const int status = TestSupport::waitChild(
        TestSupport::startChild("journalnames_secondpath", { dir.path(), second.path(), path }));
    QVERIFY(status != -1);
    QVERIFY(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        QSKIP("no folder can be mounted twice here");
    QCOMPARE(WEXITSTATUS(status), 0);
}

// A copy of the set written apart from it (a second computer's) comes back over the set's
// files, where a save cut off by a crash left its journal: both went the same number of
// changes on, but the journal's change is not the copy's. The copy reads as written, the
// journal is named and stays, and the set is only read.
void TestJournalNames::copyWrittenApartKeepsItsRecords()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("o")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("c")));
    const QString path = dir.filePath(QStringLiteral("o/s.ref"));
    const QString copy = dir.filePath(QStringLiteral("c/s.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 1, &records);
    if (QTest::currentTestFailed())
        return;
    for (const QString& suffix : Refused::suffixes)
        QVERIFY(QFile::copy(makeFileName(path, suffix), makeFileName(copy, suffix)));
    {
        auto c = Refused::openSet(copy, false);
        QVERIFY(c);
        QCOMPARE(Refused::change(c.get(), 5, Refused::itemsWithPieces(0, 1400, u'c')),
            int(DataBase::PutExisting));
    }
    const QList<QStringList> copied = Refused::readAllRecords(copy);
    const QString base = path.chopped(4);
    const QStringList files
        = { path, base + QStringLiteral(".ovf"), base + QStringLiteral(".idx") };
    std::map<QString, QByteArray> atCut;
    {
        auto o = Refused::openSet(path, false);
        QVERIFY(o);
        QCOMPARE(Refused::change(o.get(), 5, Refused::itemsWithPieces(0, 1400, u'o')),
            int(DataBase::PutExisting));
        DiskTrace::setListener([&](const DiskTrace::Op& op) {
            if (op.kind != DiskTrace::Sync || !atCut.empty() || op.path != files.at(0))
                return;
            atCut[JournalNames::journalOf(path)]
                = TestSupport::readAll(JournalNames::journalOf(path));
            for (const QString& file : files)
                atCut[file] = TestSupport::readAll(file);
        });
        o->setSyncEachStore(true);
        QCOMPARE(Refused::change(o.get(), 5, Refused::itemsWithPieces(0, 1400, u'x')),
            int(DataBase::PutExisting));
        DiskTrace::setListener(nullptr);
    }
    for (const auto& file : atCut)
        QVERIFY(TestSupport::writeAll(file.first, file.second));
    // The copy, written elsewhere, comes back over the set's files; the journal stays.
    for (const QString& suffix : Refused::suffixes) {
        QFile::remove(makeFileName(path, suffix));
        QVERIFY(QFile::copy(makeFileName(copy, suffix), makeFileName(path, suffix)));
    }
    const QByteArray journal = TestSupport::readAll(JournalNames::journalOf(path));
    QVERIFY(SetJournal::pending({ JournalNames::journalOf(path) }));
    auto db = Refused::openSet(path, false);
    QVERIFY(db);
    QVERIFY(db->openNotes() & DataBase::OpenJournalRefused);
    QVERIFY(!(db->openNotes() & DataBase::OpenChangeTakenBack));
    QVERIFY(!db->databaseWritable());
    QVERIFY(db->takeBackFailure().contains(JournalNames::journalOf(path)));
    QCOMPARE(Refused::readRecords(db.get()), copied);
    db.reset();
    QCOMPARE(TestSupport::readAll(JournalNames::journalOf(path)), journal);
}

// The mark goes beside the set when neither the set's state nor the settings folder takes
// it: the tidying of its leftovers there removes no file of another set whose names have
// the leftovers' shape (a hidden set ".a.ref.open.ref" beside "a.ref").
void TestJournalNames::markBesideKeepsAnotherSetsFiles()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.ref"));
    const QString other = dir.filePath(QStringLiteral(".a.ref.open.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 1, &records);
    if (QTest::currentTestFailed())
        return;
    {
        auto db = Refused::openSet(other, true);
        QVERIFY(db);
        QCOMPARE(Refused::storeNew(db.get(), Refused::itemsWithPieces(0, 1400, u'o')),
            int(DataBase::PutNew));
    }
    const QList<QStringList> otherRecords = Refused::readAllRecords(other);
    QCOMPARE(otherRecords.size(), 1);
    // Untouched for ten minutes, as a killed writer's leftovers would be.
    const qint64 then = QDateTime::currentSecsSinceEpoch() - 600;
    const struct utimbuf times = { time_t(then), time_t(then) };
    for (const QString& suffix : Refused::suffixes)
        QCOMPARE(::utime(QFile::encodeName(makeFileName(other, suffix)).constData(), &times), 0);
    {
        auto db = Refused::openSet(path, false);
        QVERIFY(db);
        setSyncOverride(JournalNames::failSync);
        Refused::change(db.get(), 2, Refused::itemsWithPieces(0, 1400, u'q'));
        setSyncOverride(nullptr);
    }
    for (const QString& suffix : Refused::suffixes)
        QVERIFY(QFileInfo::exists(makeFileName(other, suffix)));
    QCOMPARE(Refused::readAllRecords(other), otherRecords);
}

// The journal's hidden file removed while a window writes the set (a tidying of hidden
// files): the next save makes it again beside the set, so that a cut-off save is still put
// back.
void TestJournalNames::journalRemovedWhileOpen()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 3, &records);
    if (QTest::currentTestFailed())
        return;
    const QString journal = JournalNames::journalOf(path);
    const QString base = path.chopped(4);
    const QStringList files
        = { path, base + QStringLiteral(".ovf"), base + QStringLiteral(".idx") };
    std::map<QString, QByteArray> atCut;
    QList<QStringList> before;
    {
        auto db = Refused::openSet(path, false);
        QVERIFY(db);
        QCOMPARE(Refused::change(db.get(), 2, Refused::itemsWithPieces(0, 1400, u'q')),
            int(DataBase::PutExisting));
        QVERIFY(QFile::remove(journal));
        before = Refused::readRecords(db.get());
        // Cut after the save's first overwrite of the records file.
        DiskTrace::setListener([&](const DiskTrace::Op& op) {
            if (op.kind != DiskTrace::Write || !atCut.empty() || op.path != files.at(0)
                || op.offset == 0)
                return;
            atCut[journal] = TestSupport::readAll(journal);
            for (const QString& file : files)
                atCut[file] = TestSupport::readAll(file);
        });
        db->setSyncEachStore(true);
        QCOMPARE(
            Refused::change(db.get(), Refused::ChangedRecord, Refused::itemsWithPieces(3, 0, u'x')),
            int(DataBase::PutExisting));
        DiskTrace::setListener(nullptr);
        QVERIFY(QFileInfo::exists(journal));
    }
    QCOMPARE(int(atCut.size()), 4);
    for (const auto& file : atCut)
        QVERIFY(TestSupport::writeAll(file.first, file.second));
    auto db = Refused::openSet(path, false);
    QVERIFY(db);
    QVERIFY(db->databaseWritable());
    QVERIFY(db->openNotes() & DataBase::OpenChangeTakenBack);
    QCOMPARE(Refused::readRecords(db.get()), before);
}

// A set renamed while a window writes it, its journal's name then taken by a new set:
// the window writes no more (its changes would be journaled where no opening looks), says
// why, and leaves the new set's journal alone.
void TestJournalNames::renamedWriterWritesNoMore()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.ref"));
    const QString renamed = dir.filePath(QStringLiteral("b.ref"));
    auto [first, second, records, journalBeforeMove]
        = JournalNames::renameWhileWritten(path, renamed, Refused::itemsWithPieces(0, 1400, u'n'));
    QVERIFY(first && second);
    const QByteArray secondJournal = TestSupport::readAll(JournalNames::journalOf(path));
    QCOMPARE(Refused::change(first.get(), 3, Refused::itemsWithPieces(0, 1400, u'r')),
        int(DataBase::PutWriteFailed));
    QVERIFY(first->lastWriteFailure().contains(JournalNames::journalOf(path)));
    QCOMPARE(TestSupport::readAll(JournalNames::journalOf(path)), secondJournal);
    first.reset();
    second.reset();
    QCOMPARE(Refused::readAllRecords(renamed), records);
}

VORN_TEST_GUILESS_MAIN(TestJournalNames)
#include "tst_journalnames.moc"
