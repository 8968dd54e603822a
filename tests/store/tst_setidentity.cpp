#include "changefixture.h"
#include "database.h"
#include "datafile.h"
#include "datafilecheckrun.h"
#include "datafileutilities.h"
#include "indexentries.h"
#include "indexfile.h"
#include "setfileopen.h"
#include "setidentity.h"
#include "setjournal.h"
#include "storefixture.h"
#include "testsupport.h"
#include "today.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// A set's identity and state live in its own records file: its journal names the set and
// the change under way, so a cut-off change is put back wherever the set goes with its
// journal, and never over another set or over later changes of the same one.
namespace Identity
{

QString journalOf(const QString& path)
{
    return SetJournal::journalPaths(path).first();
}

QStringList setFiles(const QString& path)
{
    QStringList files;
    for (const QString& suffix : Refused::suffixes)
        files << makeFileName(path, suffix);
    return files;
}

bool growRecord(DataBase* db)
{
    return Refused::change(db, Refused::ChangedRecord, Refused::itemsWithPieces(13, 0, u'z'))
        == DataBase::PutExisting;
}

// The record grown, then the process killed before the set is closed.
bool growRecordThenDie(DataBase* db)
{
    if (!growRecord(db))
        return false;
    ::kill(::getpid(), SIGKILL);
    return true;
}

// Runs the operation named op ("grow", "grow then die") on the set at path in a child
// killed at its n-th write: 1 killed, 0 done.
int runKilled(const QString& path, int n, const QString& op)
{
    const int status = TestSupport::waitChild(
        TestSupport::startChild("setidentity_killed", { path, QString::number(n), op }));
    if (status == -1)
        return -1;
    if (WIFSIGNALED(status))
        return WTERMSIG(status) == SIGKILL ? 1 : -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The set at path as a kill inside a change leaves it: the change's journal beside it and
// the changed record's bytes torn, the earliest such kill. False when none was found.
bool tornByAKill(const QString& path, const QByteArrayList& before)
{
    const QByteArrayList seed = Refused::snapshot(path);
    for (int n = 2; n < 80; ++n) {
        Refused::restore(path, seed);
        QFile::remove(journalOf(path));
        if (runKilled(path, n, QStringLiteral("grow")) != 1)
            return false;
        const QByteArrayList now = Refused::withoutState(Refused::snapshot(path));
        if (SetJournal::pending({ journalOf(path) }) && now.at(0) == Refused::withoutState(before).at(0)
            && now.at(1) != before.at(1))
            return true; // the new chain partly written over old and free records
    }
    return false;
}

// A set of eight records built at path, then torn by a kill in a change (see tornByAKill):
// its records before the change, and the journal the kill left.
bool tornSet(const QString& path, QList<QStringList>* records, QByteArray* journal = nullptr)
{
    Refused::buildSet(path, 1, records);
    if (QTest::currentTestFailed() || !tornByAKill(path, Refused::snapshot(path)))
        return false;
    if (journal)
        *journal = TestSupport::readAll(journalOf(path));
    return true;
}

bool moveSet(const QString& from, const QString& to, bool withJournal)
{
    for (const QString& suffix : Refused::suffixes) {
        if (!QFile::rename(makeFileName(from, suffix), makeFileName(to, suffix)))
            return false;
    }
    return !withJournal || QFile::rename(journalOf(from), journalOf(to));
}

bool copySet(const QString& from, const QString& to, bool withJournal)
{
    QStringList files = setFiles(from);
    if (withJournal)
        files << journalOf(from);
    for (const QString& file : files) {
        const QString target = QFileInfo(to).absolutePath() + QLatin1Char('/')
            + QFileInfo(file).fileName().replace(
                QFileInfo(from).completeBaseName(), QFileInfo(to).completeBaseName());
        QFile::remove(target);
        if (!QFile::copy(file, target))
            return false;
    }
    return true;
}

quint32 stateOf(const QString& path)
{
    SetIdentity identity;
    quint32 flags = 0;
    SetIdentity::readFile(path, &identity, &flags);
    return flags;
}

quint64 changesOf(const QString& path)
{
    SetIdentity identity;
    SetIdentity::readFile(path, &identity);
    return identity.changes;
}

} // namespace Identity

// Arguments: the set's records file, the write that kills, the operation (see runKilled).
VORN_TEST_CHILD(setidentity_killed)
{
    Today::set(QDate(2024, 5, 10));
    auto db = Refused::openSet(arguments.at(0), false);
    if (!db)
        return 3;
    StoreFixture::killAtWriteNumber(arguments.at(1).toInt());
    const bool done = arguments.at(2) == QLatin1String("grow then die")
        ? Identity::growRecordThenDie(db.get())
        : Identity::growRecord(db.get());
    db.reset();
    return done ? 0 : 2;
}

class TestSetIdentity : public QObject
{
    Q_OBJECT

private slots:
    void init() { Today::set(QDate(2024, 5, 10)); }
    void cleanup() { DataFile::setBeforeWrite(nullptr); }
    void newSetHasAnIdentity();
    void changesAreCounted();
    void cutChangeFollowsTheSet_data();
    void cutChangeFollowsTheSet();
    void renamedWithoutItsJournal();
    void renamedWithoutItsJournalOneChange();
    void readerIsToldOfAMissingJournal();
    void newSetKeepsAnotherSetsJournal();
    void backupOverACopyLeftMidChange();
    void copyChangedSinceItWasMade_data();
    void copyChangedSinceItWasMade();
    void copyGoesBackOverItsOriginal();
    void damagedStateRemakesTheIndex_data();
    void damagedStateRemakesTheIndex();
    void anotherSetUnderTheSameName();
    void journalOfALaterChangeIsKept();
    void hardLinkedJournalIsLeft();
    void writerStateTravelsWithTheSet();
    void indexBeingRemadeIsTold();
    void checkRemakesAnIndexThatMissesRecords_data();
    void checkRemakesAnIndexThatMissesRecords();
    void checkTouchesOnlyTheSetsFiles_data();
    void checkTouchesOnlyTheSetsFiles();
};

// A new set has an identity of its own; a copy has the same one, another set another.
void TestSetIdentity::newSetHasAnIdentity()
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.ref"));
    const QString b = dir.filePath(QStringLiteral("b.ref"));
    QVERIFY(Refused::openSet(a, true));
    QVERIFY(Refused::openSet(b, true));
    SetIdentity first;
    SetIdentity second;
    QVERIFY(SetIdentity::readFile(a, &first));
    QVERIFY(SetIdentity::readFile(b, &second));
    QVERIFY(first.id != second.id);
    QCOMPARE(first.changes, quint64(0));
    // The header's own fields are untouched: the blocks lie past them.
    DataFile ref(RefRecordLength);
    ref.setFileName(a);
    QCOMPARE(ref.openFileToRead(), 1);
    QCOMPARE(RefHeader::fieldText(ref.header().signature, 12), refDataFile());
}

// Each change that writes the set counts one; a batch is one; a change put back counts
// none; a set without an identity (written elsewhere) gets one at its first write.
void TestSetIdentity::changesAreCounted()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("count.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 1, &records);
    if (QTest::currentTestFailed())
        return;
    const quint64 built = Identity::changesOf(path);
    QVERIFY(built >= 8);
    {
        auto db = Refused::openSet(path, false);
        QVERIFY(db);
        QVERIFY(Identity::growRecord(db.get()));
        QCOMPARE(db->setIdentity().changes, built + 1);
        db->beginBatch();
        for (int i = 0; i < 20; ++i)
            QCOMPARE(Refused::storeNew(db.get(), Refused::itemsWithPieces(i % 3, 0, u'b')),
                int(DataBase::PutNew));
        QCOMPARE(db->endBatch(), 0);
    }
    QCOMPARE(Identity::changesOf(path), built + 2);
    QCOMPARE(Identity::stateOf(path), 0u);

    // Without an identity: the blocks zeroed, as another program leaves record 0.
    {
        QFile ref(path);
        QVERIFY(ref.open(QIODevice::ReadWrite));
        QVERIFY(ref.seek(SetIdentity::IdentityAt));
        QVERIFY(ref.write(QByteArray(int(SetIdentity::BlocksEnd - SetIdentity::IdentityAt), '\0'))
            > 0);
    }
    SetIdentity none;
    QVERIFY(!SetIdentity::readFile(path, &none));
    // A reader gives it none.
    QVERIFY(StoreFixture::openSet(
        path, false, Refused::indexEverything, QStringLiteral("test"), QIODevice::ReadOnly));
    QVERIFY(!SetIdentity::readFile(path, &none));
    SetIdentity opened;
    {
        // The first opening for writing gives it one, before anything (a partial file, the
        // last session's selection, transfer text) names the set.
        auto db = Refused::openSet(path, false);
        QVERIFY(db);
        QVERIFY(SetIdentity::readFile(path, &opened));
        QCOMPARE(opened.changes, quint64(0));
        QCOMPARE(opened.id, db->setIdentity().id);
        QVERIFY(Identity::growRecord(db.get()));
    }
    SetIdentity given;
    QVERIFY(SetIdentity::readFile(path, &given));
    QCOMPARE(given.id, opened.id);
    QCOMPARE(given.changes, quint64(1));
    // Opened and closed again without a change, it keeps that identity.
    QVERIFY(Refused::openSet(path, false));
    QVERIFY(SetIdentity::readFile(path, &given));
    QCOMPARE(given.id, opened.id);
}

void TestSetIdentity::cutChangeFollowsTheSet_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("its folder renamed") << QStringLiteral("folder");
    QTest::newRow("renamed with its journal") << QStringLiteral("rename");
    QTest::newRow("copied with its journal") << QStringLiteral("copy");
    QTest::newRow("copied to another file system") << QStringLiteral("shm");
}

// A change cut off by a kill is put back wherever the set goes with its journal: another
// path, another name, a copy, another disk (another device number), whatever the records
// file's inode.
void TestSetIdentity::cutChangeFollowsTheSet()
{
    QFETCH(QString, how);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("one")));
    QString path = dir.filePath(QStringLiteral("one/set.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 1, &records);
    if (QTest::currentTestFailed())
        return;
    const QByteArrayList before = Refused::snapshot(path);
    QVERIFY(Identity::tornByAKill(path, before));
    std::unique_ptr<QTemporaryDir> other;
    QString moved;
    if (how == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).rename(QStringLiteral("one"), QStringLiteral("two")));
        moved = dir.filePath(QStringLiteral("two/set.ref"));
    } else if (how == QLatin1String("rename")) {
        moved = dir.filePath(QStringLiteral("one/moved.ref"));
        QVERIFY(Identity::moveSet(path, moved, true));
    } else if (how == QLatin1String("copy")) {
        moved = dir.filePath(QStringLiteral("copy.ref"));
        QVERIFY(Identity::copySet(path, moved, true));
    } else {
        other.reset(new QTemporaryDir(QStringLiteral("/dev/shm/vorn-identity-XXXXXX")));
        struct stat a = {};
        struct stat b = {};
        if (!other->isValid() || ::stat(QFile::encodeName(dir.path()).constData(), &a) != 0
            || ::stat(QFile::encodeName(other->path()).constData(), &b) != 0
            || a.st_dev == b.st_dev)
            QSKIP("no second file system here");
        moved = other->filePath(QStringLiteral("set.ref"));
        QVERIFY(Identity::copySet(path, moved, true));
    }
    auto db = Refused::openSet(moved, false);
    QVERIFY(db);
    QVERIFY(db->databaseWritable());
    QVERIFY(db->openNotes() & DataBase::OpenChangeTakenBack);
    QVERIFY(db->openNotes() & DataBase::OpenIndexRebuilt);
    QCOMPARE(db->recordsLackingKeys(), 0);
    db.reset();
    QCOMPARE(Refused::readAllRecords(moved), records);
    QCOMPARE(Refused::checkSet(moved, QFileInfo(moved).path()), QVector<bool>(4, true));
}

// Renamed without its journal (the hidden file stays behind), the set says so and is only
// read; written anyway at the user's word, it goes on from there, and its old journal,
// met again under the old name, is stale and goes without being played over the changes
// made since.
void TestSetIdentity::renamedWithoutItsJournal()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("refs.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 1, &records);
    if (QTest::currentTestFailed())
        return;
    const QByteArrayList before = Refused::snapshot(path);
    QVERIFY(Identity::tornByAKill(path, before));
    const QByteArray journal = TestSupport::readAll(Identity::journalOf(path));
    const QString moved = dir.filePath(QStringLiteral("moved.ref"));
    QVERIFY(Identity::moveSet(path, moved, false));
    const QByteArrayList torn = Refused::snapshot(moved);
    {
        auto db = Refused::openSet(moved, false);
        QVERIFY(db);
        QVERIFY(!db->databaseWritable());
        QVERIFY(db->openNotes() & DataBase::OpenJournalMissing);
        QCOMPARE(db->missingJournal(), Identity::journalOf(moved));
    }
    QCOMPARE(Refused::snapshot(moved), torn);
    QCOMPARE(TestSupport::readAll(Identity::journalOf(path)), journal);
    {
        auto db = std::make_unique<DataBase>();
        db->setDatabaseFileNames(moved);
        db->setAcceptMissingJournal(true);
        QCOMPARE(db->openDatabase(QIODevice::ReadWrite), 0);
        QVERIFY(db->databaseWritable());
        QVERIFY(db->openNotes() & DataBase::OpenIndexRebuilt);
        db->adjustRecordNumber(db->expandVectors(0));
        db->initializeloc();
        db->setxloc();
        for (int i = 0; i < 3; ++i)
            QCOMPARE(Refused::storeNew(db.get(), Refused::itemsWithPieces(0, 1500, u'n')),
                int(DataBase::PutNew));
    }
    QVERIFY(QFileInfo::exists(Identity::journalOf(path)));
    QVERIFY(Identity::moveSet(moved, path, false));
    auto db = Refused::openSet(path, false);
    QVERIFY(db);
    QVERIFY(db->databaseWritable());
    QVERIFY(!(db->openNotes() & DataBase::OpenChangeTakenBack));
    QCOMPARE(db->recordNumber(), Refused::ChangedRecord + 3);
    db.reset();
    QVERIFY(!QFileInfo::exists(Identity::journalOf(path)));
    const QList<QStringList> now = Refused::readAllRecords(path);
    QCOMPARE(now.size(), Refused::ChangedRecord + 3);
    for (int i = 0; i < 3; ++i)
        QVERIFY(!now.at(Refused::ChangedRecord + i).isEmpty());
}

// The same with one change made under the new name: the old journal names the count the
// set had when the kill cut it, and one change on from there must not make it look like
// the change under way.
void TestSetIdentity::renamedWithoutItsJournalOneChange()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("refs.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 1, &records);
    if (QTest::currentTestFailed())
        return;
    const QByteArrayList before = Refused::snapshot(path);
    QVERIFY(Identity::tornByAKill(path, before));
    const QString moved = dir.filePath(QStringLiteral("moved.ref"));
    QVERIFY(Identity::moveSet(path, moved, false));
    {
        auto db = std::make_unique<DataBase>();
        db->setDatabaseFileNames(moved);
        db->setAcceptMissingJournal(true);
        QCOMPARE(db->openDatabase(QIODevice::ReadWrite), 0);
        QVERIFY(db->databaseWritable());
        db->adjustRecordNumber(db->expandVectors(0));
        db->initializeloc();
        db->setxloc();
        QCOMPARE(Refused::storeNew(db.get(), Refused::itemsWithPieces(0, 1500, u'n')),
            int(DataBase::PutNew));
    }
    QVERIFY(QFileInfo::exists(Identity::journalOf(path)));
    QVERIFY(Identity::moveSet(moved, path, false));
    auto db = Refused::openSet(path, false);
    QVERIFY(db);
    QVERIFY(!(db->openNotes() & DataBase::OpenChangeTakenBack));
    QCOMPARE(db->recordNumber(), Refused::ChangedRecord + 1);
    db.reset();
    const QList<QStringList> now = Refused::readAllRecords(path);
    QCOMPARE(now.size(), Refused::ChangedRecord + 1);
    QVERIFY(!now.at(Refused::ChangedRecord).isEmpty());
}

// A window that only reads the renamed set is told as well: its torn record is not shown
// as sound.
void TestSetIdentity::readerIsToldOfAMissingJournal()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("refs.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 1, &records);
    if (QTest::currentTestFailed())
        return;
    const QByteArrayList before = Refused::snapshot(path);
    QVERIFY(Identity::tornByAKill(path, before));
    const QString moved = dir.filePath(QStringLiteral("moved.ref"));
    QVERIFY(Identity::moveSet(path, moved, false));
    const QByteArrayList torn = Refused::snapshot(moved);
    auto db = std::make_unique<DataBase>();
    db->setDatabaseFileNames(moved);
    QCOMPARE(db->openDatabase(QIODevice::ReadOnly), 0);
    QVERIFY(db->openNotes() & DataBase::OpenJournalMissing);
    QCOMPARE(db->missingJournal(), Identity::journalOf(moved));
    db.reset();
    QCOMPARE(Refused::snapshot(moved), torn);
}

// A state block that is no whole block of this set (a bit flipped, another set's block,
// the identity beside it damaged) may have said that the index is not whole: the index is
// made again rather than trusted.
void TestSetIdentity::damagedStateRemakesTheIndex_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("a bit of the flags flipped") << QStringLiteral("flag");
    QTest::newRow("another set's state block") << QStringLiteral("foreign");
    QTest::newRow("the identity block damaged") << QStringLiteral("identity");
}

void TestSetIdentity::damagedStateRemakesTheIndex()
{
    QFETCH(QString, how);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("set.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 1, &records);
    if (QTest::currentTestFailed())
        return;
    SetIdentity identity;
    QVERIFY(SetIdentity::readFile(path, &identity));
    QByteArray state = SetIdentity::stateBlock(identity.id, SetIdentity::IndexRemake);
    qint64 at = SetIdentity::StateAt;
    if (how == QLatin1String("flag")) {
        state[32] = char(state[32] ^ 0x10);
    } else if (how == QLatin1String("foreign")) {
        state = SetIdentity::stateBlock(SetIdentity::fresh().id, SetIdentity::IndexRemake);
    }
    QFile ref(path);
    QVERIFY(ref.open(QIODevice::ReadWrite));
    QVERIFY(ref.seek(at));
    QCOMPARE(ref.write(state), qint64(state.size()));
    if (how == QLatin1String("identity")) {
        QVERIFY(ref.seek(SetIdentity::IdentityAt + 20));
        char b = 0;
        QVERIFY(ref.getChar(&b));
        QVERIFY(ref.seek(SetIdentity::IdentityAt + 20));
        QVERIFY(ref.putChar(char(b ^ 1)));
    }
    ref.close();
    {
        auto reader = std::make_unique<DataBase>();
        reader->setDatabaseFileNames(path);
        QCOMPARE(reader->openDatabase(QIODevice::ReadOnly), 0);
        QVERIFY(reader->openNotes() & DataBase::OpenIndexMayBeStale);
    }
    auto db = Refused::openSet(path, false);
    QVERIFY(db);
    QVERIFY(db->databaseWritable());
    QVERIFY(db->openNotes() & DataBase::OpenIndexRebuilt);
    QCOMPARE(db->recordsLackingKeys(), 0);
    db.reset();
    QVERIFY(!(Identity::stateOf(path) & SetIdentity::IndexRemake));
    QCOMPARE(Refused::readAllRecords(path), records);
}

// A new set made under the name a set was renamed from (without its journal) does not
// delete that journal: it is the only way to put the renamed set's torn record back. It is
// kept aside, and moved beside the renamed set it is played there.
void TestSetIdentity::newSetKeepsAnotherSetsJournal()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("refs.ref"));
    QList<QStringList> records;
    QByteArray journal;
    QVERIFY(Identity::tornSet(path, &records, &journal));
    const QString moved = dir.filePath(QStringLiteral("moved.ref"));
    QVERIFY(Identity::moveSet(path, moved, false));
    {
        auto made = Refused::openSet(path, true);
        QVERIFY(made);
        QVERIFY(made->databaseWritable());
    }
    QString kept;
    const QDir folder(dir.path());
    for (const QString& name :
        folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (TestSupport::readAll(folder.filePath(name)) == journal)
            kept = folder.filePath(name);
    }
    QVERIFY2(!kept.isEmpty(), "the renamed set's journal is gone");
    QVERIFY(QFile::rename(kept, Identity::journalOf(moved)));
    auto db = Refused::openSet(moved, false);
    QVERIFY(db);
    QVERIFY(db->openNotes() & DataBase::OpenChangeTakenBack);
    db.reset();
    QCOMPARE(Refused::readAllRecords(moved), records);
}

// A backup copy written in its backup folder and killed there leaves its journal beside it;
// the next backup of the set (one change on) replaces the copy. That journal belongs to
// the copy it replaced and must not be played over the new one.
void TestSetIdentity::backupOverACopyLeftMidChange()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("set")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("backup")));
    const QString path = dir.filePath(QStringLiteral("set/refs.ref"));
    const QString copy = dir.filePath(QStringLiteral("backup/refs.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 1, &records);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(backup(path, dir.filePath(QStringLiteral("backup"))), QString());
    {
        auto db = Refused::openSet(path, false);
        QVERIFY(db);
        QCOMPARE(Refused::change(db.get(), 2, Refused::itemsWithPieces(0, 1500, u'q')),
            int(DataBase::PutExisting));
    }
    const QList<QStringList> changed = Refused::readAllRecords(path);
    QVERIFY(Identity::tornByAKill(copy, Refused::snapshot(copy)));
    const QString stop = backup(path, dir.filePath(QStringLiteral("backup")));
    if (!stop.isEmpty()) {
        // Refused, naming the copy whose change is to be put back first: nothing mixed.
        QCOMPARE(stop, copy);
        QVERIFY(SetJournal::pending({ Identity::journalOf(copy) }));
        return;
    }
    auto db = Refused::openSet(copy, false);
    QVERIFY(db);
    QVERIFY(!(db->openNotes() & DataBase::OpenChangeTakenBack));
    db.reset();
    QCOMPARE(Refused::readAllRecords(copy), changed);
}

// A copy carried away by Backup (to a stick, to another computer) and changed there is
// never replaced in silence by the next backup: it is asked about, naming which is newer,
// and No keeps it whole. A copy as it was made, or one behind a set that went on, is
// replaced as before.
void TestSetIdentity::copyChangedSinceItWasMade_data()
{
    QTest::addColumn<bool>("setChanged");
    QTest::addColumn<bool>("copyChanged");
    QTest::addColumn<bool>("markLost"); // a copy made by a version that kept no mark
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("said"); // what the question says, empty: not asked
    QTest::newRow("same identity and change count") << false << false << false << false << "";
    QTest::newRow("the set changed since") << true << false << false << false << "";
    QTest::newRow("the copy changed since, No") << false << true << false << false << "The copy is newer";
    QTest::newRow("the copy changed since, Yes") << false << true << false << true << "The copy is newer";
    QTest::newRow("both changed, as many changes")
        << true << true << false << false << "neither is newer";
    QTest::newRow("both changed, the set more")
        << true << true << false << false << "This data file is newer";
    QTest::newRow("an earlier version's copy behind the set")
        << true << false << true << false << "cannot be told";
}

void TestSetIdentity::copyChangedSinceItWasMade()
{
    QFETCH(bool, setChanged);
    QFETCH(bool, copyChanged);
    QFETCH(bool, markLost);
    QFETCH(bool, answer);
    QFETCH(QString, said);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("a")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("b")));
    const QString path = dir.filePath(QStringLiteral("a/x.ref"));
    const QString copy = dir.filePath(QStringLiteral("b/x.ref"));
    const QString folder = dir.filePath(QStringLiteral("b"));
    QList<QStringList> records;
    Refused::buildSet(path, 1, &records);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(backup(path, folder), QString());
    if (markLost) {
        QFile ref(copy);
        QVERIFY(ref.open(QIODevice::ReadWrite));
        QVERIFY(ref.seek(SetIdentity::CopyAt));
        QCOMPARE(ref.write(QByteArray(SetIdentity::IdentityBytes, '\0')),
            qint64(SetIdentity::IdentityBytes));
        // Nor a note of what the copy holds.
        for (const QString& note : QDir(folder).entryList(
                 { QStringLiteral(".vorn-copied-*") }, QDir::Files | QDir::Hidden))
            QVERIFY(QFile::remove(folder + QLatin1Char('/') + note));
    }
    const bool moreOnTheSet = QByteArray(QTest::currentDataTag()).endsWith("the set more");
    if (setChanged) {
        auto db = Refused::openSet(path, false);
        QVERIFY(db);
        for (int n = 0; n < (moreOnTheSet ? 2 : 1); ++n)
            QCOMPARE(Refused::change(db.get(), 2, Refused::itemsWithPieces(0, 1500, u'q')),
                int(DataBase::PutExisting));
    }
    if (copyChanged) {
        // "Laptop paper", on the second computer.
        auto db = Refused::openSet(copy, false);
        QVERIFY(db);
        QCOMPARE(Refused::storeNew(db.get(), Refused::itemsWithPieces(0, 1500, u'L')),
            int(DataBase::PutNew));
    }
    const QByteArrayList before = Refused::snapshot(copy);
    QStringList asked;
    const ReplaceQuestion question = [&](const QString& target, const QString& what) {
        asked << target + QStringLiteral(" | ") + what;
        return answer;
    };
    QString why;
    const QString stop = backup(path, folder, question, &why);
    if (said.isEmpty()) {
        QVERIFY2(asked.isEmpty(), qPrintable(asked.join(QLatin1Char('\n'))));
        QCOMPARE(stop, QString());
    } else {
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().startsWith(copy + QStringLiteral(" | ") + copy),
            qPrintable(asked.first()));
        QVERIFY2(asked.first().contains(said), qPrintable(asked.first()));
    }
    if (!said.isEmpty() && !answer) {
        // No keeps the copy whole, byte for byte, and names it.
        QCOMPARE(stop, copy);
        QVERIFY2(why.startsWith(copy), qPrintable(why));
        QCOMPARE(Refused::snapshot(copy), before);
        QCOMPARE(Refused::readAllRecords(copy).size(), records.size() + (copyChanged ? 1 : 0));
        return;
    }
    QCOMPARE(stop, QString());
    QCOMPARE(Refused::readAllRecords(copy), Refused::readAllRecords(path));
    // A copy replaced is again a copy as it was made: the next backup asks nothing.
    asked.clear();
    QCOMPARE(backup(path, folder, question), QString());
    QVERIFY(asked.isEmpty());
}

// A copy changed on the second computer and backed up back over the set it was made from,
// which did not change meanwhile: the set is what the copy was made from, and nothing is
// lost by replacing it.
void TestSetIdentity::copyGoesBackOverItsOriginal()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("a")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("b")));
    const QString path = dir.filePath(QStringLiteral("a/x.ref"));
    const QString copy = dir.filePath(QStringLiteral("b/x.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 1, &records);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(backup(path, dir.filePath(QStringLiteral("b"))), QString());
    {
        auto db = Refused::openSet(copy, false);
        QVERIFY(db);
        QCOMPARE(Refused::storeNew(db.get(), Refused::itemsWithPieces(0, 1500, u'L')),
            int(DataBase::PutNew));
    }
    QStringList asked;
    const ReplaceQuestion question = [&](const QString& target, const QString&) {
        asked << target;
        return false;
    };
    QCOMPARE(backup(copy, dir.filePath(QStringLiteral("a")), question), QString());
    QVERIFY(asked.isEmpty());
    QCOMPARE(Refused::readAllRecords(path).size(), records.size() + 1);
    // The set went on in the meantime: then it is asked about.
    {
        auto db = Refused::openSet(copy, false);
        QVERIFY(db);
        QCOMPARE(Refused::storeNew(db.get(), Refused::itemsWithPieces(0, 1500, u'M')),
            int(DataBase::PutNew));
    }
    {
        auto db = Refused::openSet(path, false);
        QVERIFY(db);
        QCOMPARE(Refused::storeNew(db.get(), Refused::itemsWithPieces(0, 1500, u'N')),
            int(DataBase::PutNew));
    }
    QCOMPARE(backup(copy, dir.filePath(QStringLiteral("a")), question), path);
    QCOMPARE(asked, QStringList { path });
}

// The set's files removed and another set's copied in under the same name: the dead set's
// journal is not played over it, and not removed either; the set is only read until the
// user removes it.
void TestSetIdentity::anotherSetUnderTheSameName()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("set.ref"));
    QList<QStringList> records;
    QByteArray journal;
    QVERIFY(Identity::tornSet(path, &records, &journal));
    for (const QString& file : Identity::setFiles(path))
        QVERIFY(QFile::remove(file));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("other")));
    const QString other = dir.filePath(QStringLiteral("other/set.ref"));
    QList<QStringList> otherRecords;
    Refused::buildSet(other, 3, &otherRecords);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(Identity::copySet(other, path, false));
    {
        auto db = Refused::openSet(path, false);
        QVERIFY(db);
        QVERIFY(!db->databaseWritable());
        QVERIFY(db->openNotes() & DataBase::OpenJournalRefused);
        QVERIFY(db->takeBackFailure().startsWith(Identity::journalOf(path)));
    }
    QCOMPARE(TestSupport::readAll(Identity::journalOf(path)), journal);
    QCOMPARE(Refused::readAllRecords(path), otherRecords);
    QVERIFY(QFile::remove(Identity::journalOf(path)));
    auto db = Refused::openSet(path, false);
    QVERIFY(db);
    QVERIFY(db->databaseWritable());
}

// The set put back from an older copy while a journal of a later change lies beside it:
// the journal is not played over the older files, and kept.
void TestSetIdentity::journalOfALaterChangeIsKept()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("set.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 1, &records);
    if (QTest::currentTestFailed())
        return;
    const QByteArrayList older = Refused::snapshot(path);
    {
        auto db = Refused::openSet(path, false);
        QVERIFY(db);
        QCOMPARE(Refused::change(db.get(), 2, Refused::itemsWithPieces(0, 1500, u'q')),
            int(DataBase::PutExisting));
    }
    QVERIFY(Identity::tornByAKill(path, Refused::snapshot(path)));
    const QByteArray journal = TestSupport::readAll(Identity::journalOf(path));
    Refused::restore(path, older);
    auto db = Refused::openSet(path, false);
    QVERIFY(db);
    QVERIFY(!db->databaseWritable());
    QVERIFY(db->openNotes() & DataBase::OpenJournalRefused);
    db.reset();
    QCOMPARE(TestSupport::readAll(Identity::journalOf(path)), journal);
    QCOMPARE(Refused::snapshot(path), older);
}

// A journal with a second name (a hard link another user may have made to a file of his)
// is no journal of the set's writers: left unplayed and named; once it has one name again,
// it is played.
void TestSetIdentity::hardLinkedJournalIsLeft()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("set.ref"));
    QList<QStringList> records;
    QVERIFY(Identity::tornSet(path, &records));
    const QString second = dir.filePath(QStringLiteral("second"));
    QCOMPARE(::link(QFile::encodeName(Identity::journalOf(path)).constData(),
                 QFile::encodeName(second).constData()),
        0);
    {
        auto db = Refused::openSet(path, false);
        QVERIFY(db);
        QVERIFY(!db->databaseWritable());
        QVERIFY(db->openNotes() & DataBase::OpenJournalRefused);
        QVERIFY(db->takeBackFailure().contains(QStringLiteral("links")));
    }
    QVERIFY(QFile::remove(second));
    auto db = Refused::openSet(path, false);
    QVERIFY(db);
    QVERIFY(db->openNotes() & DataBase::OpenChangeTakenBack);
    db.reset();
    QCOMPARE(Refused::readAllRecords(path), records);
}

// A writer that ended without closing the set leaves the state in the set: a reader says
// that finds may miss records, and the next writer, by whatever path, makes the index again
// (no mark filed by path in the settings folder takes part).
void TestSetIdentity::writerStateTravelsWithTheSet()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("one")));
    const QString path = dir.filePath(QStringLiteral("one/set.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 1, &records);
    if (QTest::currentTestFailed())
        return;
    // Killed once the change is whole, before the close.
    QCOMPARE(Identity::runKilled(path, 1000, QStringLiteral("grow then die")), 1);
    QVERIFY(Identity::stateOf(path) & SetIdentity::WriterSession);
    QVERIFY(!QFileInfo::exists(DataBase::openMarkPath(path)));
    QVERIFY(QDir(dir.path()).rename(QStringLiteral("one"), QStringLiteral("two")));
    const QString moved = dir.filePath(QStringLiteral("two/set.ref"));
    {
        auto reader = std::make_unique<DataBase>();
        reader->setDatabaseFileNames(moved);
        QCOMPARE(reader->openDatabase(QIODevice::ReadOnly), 0);
        QVERIFY(reader->openNotes() & DataBase::OpenIndexMayBeStale);
    }
    auto db = Refused::openSet(moved, false);
    QVERIFY(db);
    QVERIFY(db->databaseWritable());
    QVERIFY(db->openNotes() & DataBase::OpenIndexRebuilt);
    QCOMPARE(db->recordsLackingKeys(), 0);
    db.reset();
    QCOMPARE(Identity::stateOf(moved), 0u);
}

// While the index is known not whole (being made again after a put-back), every opening
// sees it, a reader's too, even while a writer holds the set.
void TestSetIdentity::indexBeingRemadeIsTold()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("set.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 1, &records);
    if (QTest::currentTestFailed())
        return;
    SetIdentity identity;
    QVERIFY(SetIdentity::readFile(path, &identity));
    {
        QFile ref(path);
        QVERIFY(ref.open(QIODevice::ReadWrite));
        QVERIFY(SetIdentity::writeState(ref.handle(), identity.id, SetIdentity::IndexRemake));
    }
    {
        auto reader = std::make_unique<DataBase>();
        reader->setDatabaseFileNames(path);
        QCOMPARE(reader->openDatabase(QIODevice::ReadOnly), 0);
        QVERIFY(reader->openNotes() & DataBase::OpenIndexMayBeStale);
    }
    auto writer = Refused::openSet(path, false);
    QVERIFY(writer);
    QVERIFY(writer->openNotes() & DataBase::OpenIndexRebuilt);
    QCOMPARE(Identity::stateOf(path) & SetIdentity::IndexRemake, 0u);
    QCOMPARE(writer->recordsLackingKeys(), 0);
}

void TestSetIdentity::checkRemakesAnIndexThatMissesRecords_data()
{
    QTest::addColumn<bool>("all");
    QTest::newRow("an index that finds no record") << true;
    QTest::newRow("an index that misses one record") << false;
}

// The check counts the records the index does not find under their keys: such an index is
// not sound, and the next opening for writing makes it again.
void TestSetIdentity::checkRemakesAnIndexThatMissesRecords()
{
    QFETCH(bool, all);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("set.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 1, &records);
    if (QTest::currentTestFailed())
        return;
    {
        IndexFile idx;
        idx.setFileName(makeFileName(path, QStringLiteral(".idx")));
        QCOMPARE(idx.openIndex(QIODevice::ReadWrite), 0);
        for (int p = all ? 1 : 3; p <= (all ? Refused::ChangedRecord : 3); ++p) {
            QChar key[IndexKeyLength];
            // Every key filed for the record goes.
            QChar found[IndexKeyLength] = {};
            idx.clearkey();
            QStringList keys;
            for (int r; (r = idx.nextkey(found, 0)) > 0;) {
                if (r == p)
                    keys << keyBufferText(found);
            }
            for (const QString& k : keys) {
                setKeyBuffer(key, k);
                QVERIFY(idx.deletekey(key, p) >= 0);
            }
        }
        idx.closeindex();
    }
    const DataFileCheckRun run = runDataFileCheck(path, QIODevice::ReadWrite, true,
        QIODevice::ReadWrite, QStringLiteral("set"), dir.path());
    QVERIFY(run.checked);
    QVERIFY(run.notWritten.isEmpty());
    QCOMPARE(run.results.size(), 4);
    QVERIFY(!run.results.at(3));
    QVERIFY(Identity::stateOf(path) & SetIdentity::IndexRemake);
    {
        auto db = Refused::openSet(path, false);
        QVERIFY(db);
        QVERIFY(db->openNotes() & DataBase::OpenIndexRebuilt);
        QCOMPARE(db->recordsLackingKeys(), 0);
    }
    QCOMPARE(Identity::stateOf(path), 0u);
    const DataFileCheckRun again = runDataFileCheck(path, QIODevice::ReadWrite, true,
        QIODevice::ReadWrite, QStringLiteral("set"), dir.path());
    QCOMPARE(again.results, QVector<bool>(4, true));
}

// A member of the set's group leaves a journal of a change he killed and puts something
// else where the overflow file was, after the owner's window opened the set: a link to the
// owner's private file, a pipe, a link to an endless device, another file. The check plays
// nothing through it, never waits on it, copies nothing of it, and says so; so does the
// next opening.
void TestSetIdentity::checkTouchesOnlyTheSetsFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a link to a private file") << QStringLiteral("link");
    QTest::newRow("a named pipe") << QStringLiteral("pipe");
    QTest::newRow("a link to /dev/zero") << QStringLiteral("zero");
    QTest::newRow("another file moved into its place") << QStringLiteral("other");
}

void TestSetIdentity::checkTouchesOnlyTheSetsFiles()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("refs.ref"));
    QList<QStringList> records;
    if (!Identity::tornSet(path, &records))
        QSKIP("no kill left a torn set here");
    const QStringList files = Identity::setFiles(path);
    QVector<FileIdentity> opened;
    for (const QString& file : files) {
        const int fd = openSetFile(file, O_RDONLY);
        opened << FileIdentity::of(fd);
        ::close(fd);
    }
    const QString privateFile = dir.filePath(QStringLiteral("vorn.ini"));
    const QByteArray privateText = "[General]\nsecret=1\n";
    QVERIFY(TestSupport::writeAll(privateFile, privateText));
    const QString ovf = files.at(1);
    // Another file is made while the overflow file still holds its inode.
    const QString other = ovf + QStringLiteral(".new");
    QVERIFY(TestSupport::writeAll(other, TestSupport::readAll(ovf)));
    QVERIFY(QFile::remove(ovf));
    const QByteArray name = QFile::encodeName(ovf);
    if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(privateFile, ovf));
    else if (kind == QLatin1String("pipe"))
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
    else if (kind == QLatin1String("zero"))
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), ovf));
    else
        QVERIFY(QFile::rename(other, ovf));
    const QString settings = dir.filePath(QStringLiteral("settings"));
    const DataFileCheckRun run = runDataFileCheck(path, QIODevice::ReadWrite, true,
        QIODevice::ReadWrite, path, settings, {}, {}, opened);
    QVERIFY2(run.notTheSet.contains(QDir::toNativeSeparators(ovf)), qPrintable(run.notTheSet));
    QVERIFY(!run.checked);
    QVERIFY(run.keptCopy.isEmpty());
    QCOMPARE(TestSupport::readAll(privateFile), privateText);
    QVERIFY(SetJournal::pending({ Identity::journalOf(path) }));
    QVERIFY(!QFileInfo::exists(settings + QStringLiteral("/checked")));
    // The journal's play-back itself, wherever it is called from: nothing written, no wait.
    QString why;
    QCOMPARE(SetJournal::playBack(Identity::journalOf(path), files, nullptr, &why, nullptr,
                 nullptr, opened),
        -1);
    QVERIFY2(why.contains(QDir::toNativeSeparators(ovf)), qPrintable(why));
    QCOMPARE(TestSupport::readAll(privateFile), privateText);
    QVERIFY(SetJournal::pending({ Identity::journalOf(path) }));
    if (kind == QLatin1String("pipe") || kind == QLatin1String("zero")) {
        // Nothing but a regular file is written even by an opening that found none before
        // (a link out of the set's folder keeps that opening read-only: it plays nothing).
        QCOMPARE(SetJournal::playBack(Identity::journalOf(path), files, nullptr, &why), -1);
        QCOMPARE(TestSupport::readAll(privateFile), privateText);
    }
}

VORN_TEST_GUILESS_MAIN(TestSetIdentity)
#include "tst_setidentity.moc"
