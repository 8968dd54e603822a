#include "changefixture.h"
#include "database.h"
#include "datafile.h"
#include "datafileutilities.h"
#include "setidentity.h"
#include "setjournal.h"
#include "storefixture.h"
#include "testsupport.h"
#include "today.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Whose journal is played over which set: a journal belongs to its set, is as private as
// the set, and is played only when a user who may write the set wrote it.
namespace Owners
{

QStringList setFiles(const QString& path)
{
    QStringList files;
    for (const QString& suffix : Refused::suffixes)
        files << makeFileName(path, suffix);
    return files;
}

QString journalOf(const QString& path)
{
    return SetJournal::journalPaths(path).first();
}

bool changeTitle(DataBase* db, int n, QChar letter, int pieces = 13)
{
    return Refused::change(db, n, Refused::itemsWithPieces(pieces, 0, letter))
        == DataBase::PutExisting;
}

// The operations the children run, by name.
bool runOperation(const QString& op, DataBase* db)
{
    if (op == QLatin1String("change title"))
        return changeTitle(db, Refused::ChangedRecord, u'z');
    if (op == QLatin1String("batch")) {
        // Five records added and one changed in one batch.
        db->beginBatch();
        for (int i = 0; i < 5; ++i)
            Refused::storeNew(db, Refused::itemsWithPieces(0, 1500, QChar(u'A' + i)));
        Refused::change(db, 3, Refused::itemsWithPieces(0, 1400, u'y'));
        return db->endBatch() == 0;
    }
    if (op == QLatin1String("store three")) {
        if (!db->databaseWritable())
            return false;
        for (int i = 0; i < 3; ++i) {
            if (Refused::storeNew(db, Refused::itemsWithPieces(1, 0, QChar(u'K' + i)))
                != DataBase::PutNew)
                return false;
        }
        return true;
    }
    if (op == QLatin1String("eleven records"))
        return db->recordNumber() == 11;
    if (op == QLatin1String("journal refused"))
        return !db->databaseWritable() && (db->openNotes() & DataBase::OpenJournalUnshared)
            && !db->takeBackFailure().isEmpty();
    return false;
}

// Runs the operation op (see runOperation) in a child process killed at its n-th write
// (n = 0: not killed), as the user uid of group gid when uid is not -1 (the parent is root
// then), with HOME at home. 1: killed; 0: op succeeded; 2: op failed; -1 otherwise.
int runChild(const QString& path, int n, const QString& op, uid_t uid = uid_t(-1),
    gid_t gid = gid_t(-1), const QString& home = QString())
{
    TestSupport::ChildOptions options;
    if (uid != uid_t(-1)) {
        options.uid = int(uid);
        options.gid = int(gid);
    }
    const int status = TestSupport::waitChild(TestSupport::startChild("journalowners_run",
        { path, QString::number(n), op, uid != uid_t(-1) ? home : QString() }, options));
    if (status == -1)
        return -1;
    if (WIFSIGNALED(status))
        return WTERMSIG(status) == SIGKILL ? 1 : -1;
    return WIFEXITED(status) && WEXITSTATUS(status) <= 2 ? WEXITSTATUS(status) : -1;
}

// The journal of a change of record ChangedRecord of the set at path, taken while the
// change is open: it holds the old bytes of everything the change overwrites.
QByteArray changeJournal(const QString& path, QChar letter)
{
    auto db = Refused::openSet(path, false);
    if (!db)
        return QByteArray();
    db->beginChange();
    if (!changeTitle(db.get(), Refused::ChangedRecord, letter))
        return QByteArray();
    const QByteArray journal = TestSupport::readAll(journalOf(path));
    db->endChange();
    return journal;
}

uid_t madeUpOwner = 0;

uid_t otherOwner(const QString&, uid_t owner)
{
    return madeUpOwner ? madeUpOwner : owner;
}

struct Users {
    uid_t first = 0;
    uid_t second = 0;
    gid_t group = 0;
};

// Two users who share a group, for the tests that run as root; none otherwise.
bool twoUsers(Users* users)
{
    if (::geteuid() != 0)
        return false;
    *users = { 61001, 61002, 61000 };
    return true;
}

} // namespace Owners

// Arguments: the set's records file, the write that kills (0: none), the operation (see
// Owners::runOperation), and the home folder of the other user it runs as (empty: the
// parent's user).
VORN_TEST_CHILD(journalowners_run)
{
    Today::set(QDate(2024, 5, 10));
    if (!arguments.at(3).isEmpty()) {
        ::umask(002);
        qputenv("HOME", QFile::encodeName(arguments.at(3)));
    }
    auto db = Refused::openSet(arguments.at(0), false);
    if (!db)
        return 3;
    const int n = arguments.at(1).toInt();
    if (n > 0)
        StoreFixture::killAtWriteNumber(n);
    const bool done = Owners::runOperation(arguments.at(2), db.get());
    db.reset();
    return done ? 0 : 2;
}

class TestJournalOwners : public QObject
{
    Q_OBJECT

private slots:
    void init() { Today::set(QDate(2024, 5, 10)); }
    void cleanup()
    {
        SetJournal::setOwnerOverride(nullptr);
        Owners::madeUpOwner = 0;
        DataFile::setBeforeWrite(nullptr);
    }
    void journalIsAsPrivateAsTheSet_data();
    void journalIsAsPrivateAsTheSet();
    void copiedSetPlaysItsJournal();
    void renamedOrLinkedSetFindsItsJournal();
    void plantedJournalIsLeft_data();
    void plantedJournalIsLeft();
    void planterCannotTakeTheJournalsPlace();
    void openingTellsRecordsTheCutChangeAdded();
    void unremovablePlayedJournalIsEmptied();
    void secondWriterOfAFolderWithoutRoom();
    void nothingCopiesOrDeletesPastAJournal();
    void fileWithoutSignatureIsRefused_data();
    void fileWithoutSignatureIsRefused();
};

void TestJournalOwners::journalIsAsPrivateAsTheSet_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("mask");
    QTest::newRow("private set, open umask") << 0600 << 022;
    QTest::newRow("group set, closed umask") << 0664 << 077;
    QTest::newRow("group reads") << 0640 << 022;
}

// The journal holds the set's old text: it gets the records file's mode and group, whatever
// the writer's umask.
void TestJournalOwners::journalIsAsPrivateAsTheSet()
{
    QFETCH(int, mode);
    QFETCH(int, mask);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("set.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 1, &records);
    if (QTest::currentTestFailed())
        return;
    for (const QString& file : Owners::setFiles(path)) {
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode_t(mode)), 0);
        if (::geteuid() == 0)
            QCOMPARE(::chown(QFile::encodeName(file).constData(), uid_t(-1), 100), 0);
    }
    const mode_t oldMask = ::umask(mode_t(mask));
    auto writer = Refused::openSet(path, false);
    QVERIFY(writer);
    writer->beginChange();
    QVERIFY(Owners::changeTitle(writer.get(), 2, u'q', 2));
    ::umask(oldMask);
    struct stat journal = {};
    struct stat set = {};
    QCOMPARE(::stat(QFile::encodeName(Owners::journalOf(path)).constData(), &journal), 0);
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &set), 0);
    QCOMPARE(int(journal.st_mode & 0777), mode);
    QCOMPARE(journal.st_gid, set.st_gid);
    QCOMPARE(writer->endChange(), 0);
}

// A copy of the set, journal and all (a folder copied, the set moved to another disk), is
// the set: its cut-off change is played over the copy as over the original.
void TestJournalOwners::copiedSetPlaysItsJournal()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("set.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 3, &records);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(Owners::runChild(path, 8, QStringLiteral("change title")), 1);
    QVERIFY(SetJournal::pending({ Owners::journalOf(path) }));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("copy")));
    const QString copy = dir.filePath(QStringLiteral("copy/set.ref"));
    const QStringList copied = Owners::setFiles(path) << Owners::journalOf(path);
    for (const QString& file : copied) {
        QVERIFY(QFile::copy(
            file, dir.filePath(QStringLiteral("copy/")) + QFileInfo(file).fileName()));
    }
    QVERIFY(SetJournal::pending({ Owners::journalOf(copy) }));
    for (const QString& set : { copy, path }) {
        auto db = Refused::openSet(set, false);
        QVERIFY(db);
        QVERIFY(db->openNotes() & DataBase::OpenChangeTakenBack);
        QVERIFY(db->databaseWritable());
        db.reset();
        QVERIFY(!SetJournal::pending(SetJournal::journalPaths(set)));
        QCOMPARE(Refused::readAllRecords(set), records);
    }
}

// The set renamed with its journal, or reached by other names (its files linked into
// another folder with its journal, as another mount point shows the same folder), finds its
// own journal: it names the set by the set's identity, not by a path or a device.
void TestJournalOwners::renamedOrLinkedSetFindsItsJournal()
{
    for (const bool linked : { false, true }) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("set.ref"));
        QList<QStringList> records;
        Refused::buildSet(path, 3, &records);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(Owners::runChild(path, 8, QStringLiteral("change title")), 1);
        QVERIFY(SetJournal::pending({ Owners::journalOf(path) }));
        QString other;
        if (linked) {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("elsewhere")));
            other = dir.filePath(QStringLiteral("elsewhere/shared.ref"));
            // Hard links: the same files under another name and folder.
            for (const QString& suffix : Refused::suffixes) {
                QCOMPARE(::link(QFile::encodeName(makeFileName(path, suffix)).constData(),
                             QFile::encodeName(makeFileName(other, suffix)).constData()),
                    0);
            }
        } else {
            other = dir.filePath(QStringLiteral("renamed.ref"));
            for (const QString& suffix : Refused::suffixes)
                QVERIFY(QFile::rename(makeFileName(path, suffix), makeFileName(other, suffix)));
        }
        QVERIFY(QFile::rename(Owners::journalOf(path), Owners::journalOf(other)));
        auto db = Refused::openSet(other, false);
        QVERIFY(db);
        QVERIFY(db->openNotes() & DataBase::OpenChangeTakenBack);
        db.reset();
        QCOMPARE(Refused::readAllRecords(other), records);
    }
}

void TestJournalOwners::plantedJournalIsLeft_data()
{
    // A journal of another set is kept and named whoever wrote it.
    QTest::addColumn<bool>("otherOwner");
    QTest::addColumn<bool>("ofThisSet");
    QTest::addColumn<bool>("played");
    QTest::newRow("another user, crafted for this set") << true << true << false;
    QTest::newRow("another user, of another set") << true << false << false;
    QTest::newRow("this user, of another set") << false << false << false;
    QTest::newRow("this user, of this set") << false << true << true;
}

// A user who may not write the set copies it, changes a title in the copy and writes the
// difference as a journal of the set (its sums are not secret): the owner's opening leaves
// it unplayed, names it and only reads the set. The same journal written by the owner
// would be played and change the set: the planted one is a working one.
void TestJournalOwners::plantedJournalIsLeft()
{
    QFETCH(bool, otherOwner);
    QFETCH(bool, ofThisSet);
    QFETCH(bool, played);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("set.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 3, &records);
    if (QTest::currentTestFailed())
        return;
    const QString copy = dir.filePath(QStringLiteral("copy.ref"));
    for (const QString& suffix : Refused::suffixes)
        QVERIFY(QFile::copy(makeFileName(path, suffix), makeFileName(copy, suffix)));
    if (!ofThisSet) {
        // Another set: an identity of its own.
        QFile refs(copy);
        QVERIFY(refs.open(QIODevice::ReadWrite));
        QVERIFY(SetIdentity::write(refs.handle(), SetIdentity::fresh(), 0));
    }
    {
        auto db = Refused::openSet(copy, false);
        QVERIFY(db);
        QVERIFY(Owners::changeTitle(db.get(), Refused::ChangedRecord, u'P'));
    }
    QByteArray journal = Owners::changeJournal(copy, u'z');
    QVERIFY(!journal.isEmpty());
    SetIdentity own;
    QVERIFY(SetIdentity::readFile(path, &own));
    if (ofThisSet)
        journal = SetJournal::reframed(journal, own);
    QVERIFY(TestSupport::writeAll(Owners::journalOf(path), journal));
    if (otherOwner) {
        Owners::madeUpOwner = 4242;
        SetJournal::setOwnerOverride(Owners::otherOwner);
    }
    for (int opening = 0; opening < 2; ++opening) {
        auto db = Refused::openSet(path, false);
        QVERIFY(db);
        const bool refused = db->openNotes() & DataBase::OpenJournalRefused;
        QCOMPARE(refused, otherOwner || !ofThisSet);
        QCOMPARE(!db->databaseWritable(), otherOwner || !ofThisSet);
        QCOMPARE(bool(db->openNotes() & DataBase::OpenChangeTakenBack), played && opening == 0);
        if (refused)
            QVERIFY(db->takeBackFailure().contains(Owners::journalOf(path)));
        db.reset();
        QCOMPARE(Refused::readAllRecords(path) == records, !played);
        // Nothing that may be a journal of the set is removed on a guess.
        QCOMPARE(QFileInfo::exists(Owners::journalOf(path)), otherOwner || !ofThisSet);
    }
}

// A file another user put in the journal's place is never taken as one's own journal: the
// writer's change goes to its own journal, and the file stays as it was.
void TestJournalOwners::planterCannotTakeTheJournalsPlace()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("set.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 1, &records);
    if (QTest::currentTestFailed())
        return;
    auto writer = Refused::openSet(path, false);
    QVERIFY(writer);
    // Planted after the opening, as a race would: a link to another file.
    const QString target = dir.filePath(QStringLiteral("target"));
    QVERIFY(TestSupport::writeAll(target, QByteArray("keep")));
    QVERIFY(QFile::link(target, Owners::journalOf(path)));
    writer->beginChange();
    QVERIFY(Owners::changeTitle(writer.get(), 2, u'q', 2));
    QVERIFY(QFileInfo(Owners::journalOf(path)).isFile());
    QVERIFY(!QFileInfo(Owners::journalOf(path)).isSymLink());
    QCOMPARE(writer->endChange(), 0);
    QCOMPARE(TestSupport::readAll(target), QByteArray("keep"));
}

// A batch cut off by a kill: the opening that takes it back says which records it had
// added, gone with it, besides those that came back.
void TestJournalOwners::openingTellsRecordsTheCutChangeAdded()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("set.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 1, &records);
    if (QTest::currentTestFailed())
        return;
    // The first kill that falls after the batch made the records file longer.
    const qint64 size = QFileInfo(path).size();
    QString again;
    for (int n = 2; n < 60 && again.isEmpty(); ++n) {
        const QString trial = dir.filePath(QStringLiteral("kill%1.ref").arg(n));
        for (const QString& suffix : Refused::suffixes)
            QVERIFY(QFile::copy(makeFileName(path, suffix), makeFileName(trial, suffix)));
        const int child = Owners::runChild(trial, n, QStringLiteral("batch"));
        QVERIFY(child == 1);
        if (QFileInfo(trial).size() > size)
            again = trial;
    }
    QVERIFY(!again.isEmpty());
    auto db = Refused::openSet(again, false);
    QVERIFY(db);
    QVERIFY(db->openNotes() & DataBase::OpenChangeTakenBack);
    const QList<int> removed = db->takenBackRemovedRecords();
    QVERIFY(!removed.isEmpty());
    for (int p : removed) {
        QVERIFY(p > Refused::ChangedRecord);
        QVERIFY(!db->takenBackRecords().contains(p));
    }
    db.reset();
    QCOMPARE(Refused::readAllRecords(again), records);
}

// In a folder with the sticky bit, the first user is killed in a change; the second user's
// opening puts it back but may not remove the first user's journal: it is emptied, so that
// the records the second user stores next are never cut off by it. A journal the second
// user may neither remove nor empty is played, and the set is then only read.
void TestJournalOwners::unremovablePlayedJournalIsEmptied()
{
    Owners::Users users;
    if (!Owners::twoUsers(&users))
        QSKIP("needs root to act as two users");
    for (const int journalMode : { 0664, 0644 }) {
        QTemporaryDir dir;
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ExeGroup));
        const QString shared = dir.filePath(QStringLiteral("shared"));
        QVERIFY(QDir().mkdir(shared));
        QCOMPARE(::chown(QFile::encodeName(shared).constData(), 0, users.group), 0);
        QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 03775), 0);
        const QString homes[2] = { dir.filePath(QStringLiteral("home1")),
            dir.filePath(QStringLiteral("home2")) };
        const uid_t uids[2] = { users.first, users.second };
        for (int i = 0; i < 2; ++i) {
            QVERIFY(QDir().mkdir(homes[i]));
            QCOMPARE(::chown(QFile::encodeName(homes[i]).constData(), uids[i], users.group), 0);
        }
        const QString path = shared + QStringLiteral("/set.ref");
        QList<QStringList> records;
        Refused::buildSet(path, 3, &records);
        if (QTest::currentTestFailed())
            return;
        for (const QString& file : Owners::setFiles(path)) {
            QCOMPARE(::chown(QFile::encodeName(file).constData(), users.first, users.group), 0);
            QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0664), 0);
        }
        QCOMPARE(Owners::runChild(
                     path, 8, QStringLiteral("change title"), users.first, users.group, homes[0]),
            1);
        const QByteArray journalName = QFile::encodeName(Owners::journalOf(path));
        struct stat journal = {};
        QCOMPARE(::stat(journalName.constData(), &journal), 0);
        QCOMPARE(journal.st_uid, users.first);
        QCOMPARE(int(journal.st_mode & 0777), 0664);
        QCOMPARE(::chmod(journalName.constData(), mode_t(journalMode)), 0);
        const int second = Owners::runChild(
            path, 0, QStringLiteral("store three"), users.second, users.group, homes[1]);
        if (journalMode == 0664) {
            QCOMPARE(second, 0);
            QVERIFY(!SetJournal::pending({ Owners::journalOf(path) }));
            QCOMPARE(Refused::readAllRecords(path).mid(0, records.size()), records);
            // Both users' next openings keep the three records.
            for (int i = 0; i < 2; ++i) {
                QCOMPARE(Owners::runChild(path, 0, QStringLiteral("eleven records"), uids[i],
                             users.group, homes[i]),
                    0);
            }
            QCOMPARE(Refused::readAllRecords(path).size(), records.size() + 3);
        } else {
            // Played, but neither removable nor writable: only read, nothing stored.
            QCOMPARE(second, 2);
            QCOMPARE(Refused::readAllRecords(path), records);
        }
    }
}

// When the set's folder takes no new file from the second user, that user's journal could
// not lie where the first one looks: the set opens read-only for the second user, and says
// why, rather than journaling where only the second user would find it.
void TestJournalOwners::secondWriterOfAFolderWithoutRoom()
{
    Owners::Users users;
    if (!Owners::twoUsers(&users))
        QSKIP("needs root to act as two users");
    QTemporaryDir dir;
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ExeGroup));
    const QString folder = dir.filePath(QStringLiteral("own"));
    QVERIFY(QDir().mkdir(folder));
    const QString home = dir.filePath(QStringLiteral("home2"));
    QVERIFY(QDir().mkdir(home));
    QCOMPARE(::chown(QFile::encodeName(home).constData(), users.second, users.group), 0);
    const QString path = folder + QStringLiteral("/set.ref");
    QList<QStringList> records;
    Refused::buildSet(path, 1, &records);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(::chown(QFile::encodeName(folder).constData(), users.first, users.group), 0);
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 02755), 0);
    for (const QString& file : Owners::setFiles(path)) {
        QCOMPARE(::chown(QFile::encodeName(file).constData(), users.first, users.group), 0);
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0664), 0);
    }
    const int child = Owners::runChild(
        path, 0, QStringLiteral("journal refused"), users.second, users.group, home);
    QCOMPARE(child, 0);
    QVERIFY(!QFileInfo::exists(home + QStringLiteral("/.vorn/open")) || QDir(home + QStringLiteral("/.vorn/open")).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".journal")).isEmpty());
}

// Backup and Delete data files on a set whose cut-off change is not put back yet refuse and
// say why: no torn copy replaces an earlier backup, and the journal that mends the set is
// not deleted with it. Once an opening for writing put it back, both go ahead.
void TestJournalOwners::nothingCopiesOrDeletesPastAJournal()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("set.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 3, &records);
    if (QTest::currentTestFailed())
        return;
    const QString backups = dir.filePath(QStringLiteral("backups"));
    QVERIFY(QDir().mkdir(backups));
    QCOMPARE(backup(path, backups), QString());
    const QByteArrayList earlier = Refused::snapshot(backups + QStringLiteral("/set.ref"));
    QCOMPARE(Owners::runChild(path, 8, QStringLiteral("change title")), 1);
    const QByteArrayList torn = Refused::snapshot(path);
    QString why;
    QCOMPARE(backup(path, backups, ReplaceQuestion(), &why), path);
    QVERIFY(!why.isEmpty());
    QCOMPARE(Refused::snapshot(backups + QStringLiteral("/set.ref")), earlier);
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("deleted")));
    why.clear();
    QCOMPARE(deleteAll(path, ReplaceQuestion(), &why), path);
    QVERIFY(!why.isEmpty());
    QCOMPARE(Refused::snapshot(path), torn);
    QVERIFY(SetJournal::pending(SetJournal::journalPaths(path)));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("deleted/set.ref"))));
    QVERIFY(Refused::openSet(path, false));
    QCOMPARE(backup(path, backups), QString());
    QCOMPARE(Refused::readAllRecords(backups + QStringLiteral("/set.ref")), records);
    QCOMPARE(deleteAll(path), QString());
    QVERIFY(!QFileInfo::exists(path));
}

void TestJournalOwners::fileWithoutSignatureIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QByteArray notes;
    for (int i = 0; notes.size() < 6400; ++i)
        notes += "Notes on the reading list, line " + QByteArray::number(i) + ".\n";
    QTest::newRow("notes") << notes.left(6400);
    QTest::newRow("zeros") << QByteArray(8192, '\0');
    QTest::newRow("short text") << QByteArray("RefData");
}

// A text file named as a records file, with an overflow and index file of its name beside
// it, is refused by the opening with nothing written, for reading or writing.
void TestJournalOwners::fileWithoutSignatureIsRefused()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.ref"));
    QVERIFY(TestSupport::writeAll(path, bytes));
    QVERIFY(TestSupport::writeAll(makeFileName(path, QStringLiteral(".ovf")), bytes));
    QVERIFY(TestSupport::writeAll(makeFileName(path, QStringLiteral(".idx")), bytes));
    QVERIFY(!DataBase::isDataFile(path));
    for (const auto mode : { QIODevice::ReadWrite, QIODevice::ReadOnly }) {
        DataBase db;
        db.setDatabaseFileNames(path);
        QCOMPARE(db.openDatabase(mode), int(DataBase::OpenNotDataFile));
        db.closeDataBase();
    }
    for (const QString& suffix : Refused::suffixes)
        QCOMPARE(TestSupport::readAll(makeFileName(path, suffix)), bytes);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
    // A data file passes.
    const QString set = dir.filePath(QStringLiteral("set.ref"));
    QList<QStringList> records;
    Refused::buildSet(set, 1, &records);
    QVERIFY(DataBase::isDataFile(set));
}

VORN_TEST_GUILESS_MAIN(TestJournalOwners)
#include "tst_journalowners.moc"
