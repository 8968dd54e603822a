#include "besidefile.h"
#include "changefixture.h"
#include "datafileutilities.h"
#include "filelocks.h"
#include "setjournal.h"
#include "setmodes.h"
#include "testsupport.h"
#include "writeaccess.h"
#include "writerfixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Two members of one group share a set in the group's folder (setgid, 2775): what one of
// them makes there, the other may write and remove.
namespace Group
{
const uid_t first = 61601;
const uid_t second = 61602;
const gid_t group = 61600;

// Runs the child groupsets_act as user with umask mask: its exit code.
int actAs(uid_t user, const QString& mask, const QStringList& arguments)
{
    TestSupport::ChildOptions as;
    as.uid = int(user);
    as.gid = int(group);
    return TestSupport::runChild("groupsets_act", QStringList { mask } + arguments, as);
}

mode_t modeOf(const QString& path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

gid_t groupOf(const QString& path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_gid : gid_t(-1);
}
} // namespace Group

// As a member with the given umask (first argument), in a home of its own (second): one
// action on the set or a file beside it. Exit 0 when it went as asked.
VORN_TEST_CHILD(groupsets_act)
{
    ::umask(mode_t(arguments.value(0).toUInt(nullptr, 8)));
    // The two members, made up for the test, are in no user database: their group is told.
    WriteAccess::setGroupsReader([](uid_t user) {
        return user == Group::first || user == Group::second ? std::vector<gid_t> { Group::group }
                                                             : std::vector<gid_t>();
    });
    qputenv("HOME", QFile::encodeName(arguments.value(1)));
    const QString action = arguments.value(2);
    const QString path = arguments.value(3);
    if (action == QLatin1String("create")) {
        auto db = Refused::openSet(path, true);
        if (!db)
            return 2;
        db->adjustRecordNumber(db->expandVectors(0));
        db->initializeloc();
        db->setxloc();
        return DataBase::isStored(Refused::storeNew(db.get(), Refused::itemsWithPieces(0, 0, u'a')))
            ? 0
            : 3;
    }
    if (action == QLatin1String("store")) {
        // 10: read only, and told that this user may not write it (the file named).
        auto db = Refused::openSet(path, false);
        if (!db)
            return 2;
        if (!db->databaseWritable())
            return (db->openNotes() & DataBase::OpenNotPermitted) && db->notPermittedFile() == path
                    && !(db->openNotes() & DataBase::OpenLockedElsewhere)
                ? 10
                : 11;
        if (db->openNotes() & DataBase::OpenNotPermitted)
            return 12;
        return DataBase::isStored(Refused::storeNew(db.get(), Refused::itemsWithPieces(0, 0, u'b')))
            ? 0
            : 3;
    }
    if (action == QLatin1String("takeover")) {
        // Without locks, at the user's word, the set its writer on another host left: 0
        // taken over; 20 read only, the note of the first member (uid in the fifth argument)
        // named with its owner.
        FileLocks::setLockFailure(ENOLCK);
        std::unique_ptr<DataBase> db(new DataBase);
        db->setDatabaseFileNames(path);
        db->setTakeOverWriter(true);
        if (db->openDatabase(QIODevice::ReadWrite) != 0)
            return 2;
        if (db->databaseWritable())
            return 0;
        const BesideFile note = db->fileBeside();
        return (db->openNotes() & DataBase::OpenChangeNotTakenBack)
                && note.path == SetJournal::landedWritesPath(path)
                && note.owner == BesideFile::userName(uid_t(arguments.value(4).toUInt()))
            ? 20
            : 21;
    }
    if (action == QLatin1String("hold")) {
        // Without locks, a writer killed in the middle of a change (fd 3 told).
        FileLocks::setLockFailure(ENOLCK);
        auto db = Refused::openSet(path, false);
        if (!db || !db->databaseWritable())
            return 2;
        WriterFixture::holdInChange();
        Refused::storeNew(db.get(), Refused::itemsWithPieces(2, 0, u'h'));
        return 3;
    }
    if (action == QLatin1String("takeoverstore")) {
        // Without locks, at the user's word, the set a killed writer left: taken over and
        // written (0); read only with the reason said (30); refused with its reason (31);
        // anything said without a reason (32).
        FileLocks::setLockFailure(ENOLCK);
        std::unique_ptr<DataBase> db(new DataBase);
        db->setDatabaseFileNames(path);
        db->setTakeOverWriter(true);
        if (db->openDatabase(QIODevice::ReadWrite) != 0)
            return 2;
        if (!db->databaseWritable()) {
            std::fprintf(stderr, "read only: %s\n", qPrintable(db->fileBeside().why));
            return db->fileBeside().why.isEmpty() ? 32 : 30;
        }
        if (DataBase::isStored(Refused::storeNew(db.get(), Refused::itemsWithPieces(0, 0, u't'))))
            return 0;
        std::fprintf(stderr, "refused: %s\n", qPrintable(db->lastWriteFailure()));
        return db->lastWriteFailure().isEmpty() ? 32 : 31;
    }
    if (action == QLatin1String("delete")) {
        // Deletes the set at path as Delete data files does: "deleted" made beside it first.
        if (!SetModes::makeSharedFolder(QFileInfo(path).absolutePath() + QStringLiteral("/deleted")))
            return 40;
        QString why;
        const QString failed = deleteAll(path, ReplaceQuestion(), &why);
        if (failed.isEmpty())
            return 0;
        std::fprintf(stderr, "%s: %s\n", qPrintable(failed), qPrintable(why));
        return 41;
    }
    if (action == QLatin1String("backup")) {
        // Backs the set at path up as Backup does into its suggested folder, made on first use.
        const QString into = QFileInfo(path).absolutePath() + QStringLiteral("/backup");
        if (!QFileInfo::exists(into) && !SetModes::makeSharedFolder(into))
            return 50;
        QString why;
        const QString failed = backup(path, into, ReplaceQuestion(), &why);
        if (failed.isEmpty())
            return 0;
        std::fprintf(stderr, "%s: %s\n", qPrintable(failed), qPrintable(why));
        return 51;
    }
    if (action == QLatin1String("sharedrefusal")) {
        // 0: this user may make files in the folder at path; 60: he is told whose it is
        // (the uid in the fifth argument) and asked to have the group let in; 61 otherwise.
        const QString told = BesideFile::sharedFolderRefusal(path);
        if (told.isEmpty())
            return 0;
        std::fprintf(stderr, "%s\n", qPrintable(told));
        return told.contains(BesideFile::userName(uid_t(arguments.value(4).toUInt())))
                && told.contains(QStringLiteral("chmod g+rwx ") + path) && told.startsWith(
                    QStringLiteral("The folder ") + path)
            ? 60
            : 61;
    }
    if (action == QLatin1String("append")) {
        const int fd = SetModes::openToAppend(path, arguments.value(4), true);
        const bool written = fd >= 0 && ::write(fd, "line\n", 5) == 5;
        if (fd >= 0)
            ::close(fd);
        return written ? 0 : 4;
    }
    if (action == QLatin1String("folder"))
        return SetModes::makeFolder(path, arguments.value(4)) ? 0 : 5;
    if (action == QLatin1String("fill")) {
        // Writes a file into the folder at path, removes it, then the folder.
        const QString file = path + QStringLiteral("/paper.pdf");
        if (!TestSupport::writeAll(file, "%PDF"))
            return 6;
        return QFile::remove(file) && QDir().rmdir(path) ? 0 : 7;
    }
    if (action == QLatin1String("remove"))
        return ::unlink(QFile::encodeName(path).constData()) == 0 ? 0 : 8;
    return 1;
}

class TestGroupSets : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void newSetTakesTheUmask_data();
    void newSetTakesTheUmask();
    void besideFilesAreEveryMembers_data();
    void besideFilesAreEveryMembers();
    void modesOfWhatIsMade();
    void takeOverNoteOfAnotherMember_data();
    void takeOverNoteOfAnotherMember();
    void deletedIsTheGroupFolders_data();
    void deletedIsTheGroupFolders();
    void closedSharedFolderIsNamed_data();
    void closedSharedFolderIsNamed();
    void suggestedBackupIsTheGroupFolders_data();
    void suggestedBackupIsTheGroupFolders();
    void takeOverInStickyFolder_data();
    void takeOverInStickyFolder();

private:
    // The group's folder 2775, and a home for each member.
    bool makeFolders();
    QString folder;
    QString homeOf(uid_t user) const
    {
        return dir->filePath(QStringLiteral("home%1").arg(qulonglong(user)));
    }
    std::unique_ptr<QTemporaryDir> dir;
};

void TestGroupSets::init()
{
    if (::geteuid() != 0)
        QSKIP("acting as two users needs root");
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    QCOMPARE(::chmod(QFile::encodeName(dir->path()).constData(), 0755), 0);
    folder = dir->filePath(QStringLiteral("lab"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(WriterFixture::ownAs(folder, 0, Group::group, 02775));
    for (uid_t user : { Group::first, Group::second }) {
        QVERIFY(QDir().mkpath(homeOf(user)));
        QVERIFY(WriterFixture::ownAs(homeOf(user), user, Group::group, 0700));
    }
}

void TestGroupSets::newSetTakesTheUmask_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("secondOpens");
    QTest::newRow("umask 002: the group writes") << "002" << 0664 << 0;
    QTest::newRow("umask 022: the group reads") << "022" << 0644 << 10;
}

// A set made in the group's folder takes the maker's umask and the folder's group; the
// other member writes it where the group may, and is told that he may not where it may not.
void TestGroupSets::newSetTakesTheUmask()
{
    QFETCH(QString, mask);
    QFETCH(int, mode);
    QFETCH(int, secondOpens);
    const QString path = folder + QStringLiteral("/papers.ref");
    QCOMPARE(Group::actAs(Group::first, mask, { homeOf(Group::first), "create", path }), 0);
    for (const char* suffix : { ".ref", ".ovf", ".idx" }) {
        const QString file = makeFileName(path, QString::fromLatin1(suffix));
        QCOMPARE(int(Group::modeOf(file)), mode);
        QCOMPARE(Group::groupOf(file), Group::group);
    }
    const QByteArray before = TestSupport::readAll(path);
    QCOMPARE(
        Group::actAs(Group::second, "022", { homeOf(Group::second), "store", path }), secondOpens);
    if (secondOpens != 0)
        QCOMPARE(TestSupport::readAll(path), before);
    else
        QCOMPARE(Refused::readAllRecords(path).size(), 2);
}

void TestGroupSets::besideFilesAreEveryMembers_data()
{
    QTest::addColumn<bool>("firstMakes");
    QTest::newRow("the first member makes them") << true;
    QTest::newRow("the second member makes them") << false;
}

// The journal, a take-over note and the set's folders, made by one member under umask 022,
// are written and removed by the other.
void TestGroupSets::besideFilesAreEveryMembers()
{
    QFETCH(bool, firstMakes);
    const uid_t maker = firstMakes ? Group::first : Group::second;
    const uid_t other = firstMakes ? Group::second : Group::first;
    const QString path = folder + QStringLiteral("/papers.ref");
    QCOMPARE(Group::actAs(Group::first, "002", { homeOf(Group::first), "create", path }), 0);
    QCOMPARE(Group::actAs(maker, "022", { homeOf(maker), "store", path }), 0);
    const QString journal = WriterFixture::journalOf(path);
    const QString note = SetJournal::landedWritesPath(path);
    const QString links = folder + QStringLiteral("/papers/link/papers00001");
    QCOMPARE(Group::actAs(maker, "022", { homeOf(maker), "append", note, path }), 0);
    QCOMPARE(Group::actAs(maker, "022", { homeOf(maker), "folder", links, path }), 0);
    for (const QString& made : { journal, note }) {
        if (!QFileInfo::exists(made))
            continue;
        QVERIFY2(Group::modeOf(made) == 0664, qPrintable(made));
        QCOMPARE(Group::groupOf(made), Group::group);
    }
    for (const QString& made : { folder + QStringLiteral("/papers"), links }) {
        QCOMPARE(int(Group::modeOf(made)), 02775);
        QCOMPARE(Group::groupOf(made), Group::group);
    }
    // The other member writes the set with the journal the maker left, adds to the note,
    // fills the folder and removes what the maker made.
    QCOMPARE(Group::actAs(other, "022", { homeOf(other), "store", path }), 0);
    QCOMPARE(Refused::readAllRecords(path).size(), 3);
    QCOMPARE(Group::actAs(other, "022", { homeOf(other), "append", note, path }), 0);
    QCOMPARE(TestSupport::readAll(note), QByteArray("line\nline\n"));
    QCOMPARE(Group::actAs(other, "022", { homeOf(other), "fill", links }), 0);
    QCOMPARE(Group::actAs(other, "022", { homeOf(other), "remove", note }), 0);
    if (QFileInfo::exists(journal))
        QCOMPARE(Group::actAs(other, "022", { homeOf(other), "remove", journal }), 0);
    QVERIFY(!QFileInfo::exists(links));
}

// What SetModes gives, in the test's own process (root): the set's owner, group and modes,
// a folder searchable where readable, the setgid bit kept; a set the group may only read
// gives no group write.
void TestGroupSets::modesOfWhatIsMade()
{
    const QString path = folder + QStringLiteral("/papers.ref");
    QVERIFY(Refused::openSet(path, true) != nullptr);
    QVERIFY(WriterFixture::ownAs(path, Group::first, Group::group, 0640));
    const QString file = folder + QStringLiteral("/papers.ref.landed");
    const int fd = SetModes::openToAppend(file, path, true);
    QVERIFY(fd >= 0);
    ::close(fd);
    QCOMPARE(int(Group::modeOf(file)), 0640);
    struct stat st = {};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
    QCOMPARE(st.st_uid, Group::first);
    const QString made = folder + QStringLiteral("/papers/link");
    QVERIFY(SetModes::makeFolder(made, path));
    QCOMPARE(int(Group::modeOf(made)), 02750);
    QCOMPARE(int(Group::modeOf(folder + QStringLiteral("/papers"))), 02750);
    // A linked file copied into the set's folders, and a linked folder.
    const QString source = dir->filePath(QStringLiteral("paper.pdf"));
    QVERIFY(TestSupport::writeAll(source, "%PDF"));
    QVERIFY(::chmod(QFile::encodeName(source).constData(), 0600) == 0);
    const QString copied = made + QStringLiteral("/paper.pdf");
    QVERIFY(copyWhole(source, copied, nullptr, path).isEmpty());
    QCOMPARE(int(Group::modeOf(copied)), 0640);
    QCOMPARE(Group::groupOf(copied), Group::group);
    const QString tree = dir->filePath(QStringLiteral("tree"));
    QVERIFY(QDir().mkpath(tree + QStringLiteral("/inner")));
    QVERIFY(backupDir(tree, made + QStringLiteral("/tree"), nullptr, path).isEmpty());
    QCOMPARE(int(Group::modeOf(made + QStringLiteral("/tree/inner"))), 02750);
    // Never through a link in the set's folders.
    QVERIFY(QFile::link(dir->path(), folder + QStringLiteral("/other")));
    QVERIFY(!SetModes::makeFolder(folder + QStringLiteral("/other/sub"), path));
    QVERIFY(!QFileInfo::exists(dir->filePath(QStringLiteral("sub"))));
    // The set found from what lies beside it.
    QCOMPARE(SetModes::setBeside(folder + QStringLiteral("/papers/mine.prt")), path);
    QCOMPARE(SetModes::setBeside(folder + QStringLiteral("/papers.prt")), path);
    QCOMPARE(SetModes::setBeside(made + QStringLiteral("/papers00001/a.pdf")), path);
    QVERIFY(SetModes::setBeside(dir->filePath(QStringLiteral("mine.prt"))).isEmpty());
    // Nor a file planted under a set's name, or a link.
    QVERIFY(TestSupport::writeAll(folder + QStringLiteral("/notes.ref"), "plain text"));
    QVERIFY(SetModes::setBeside(folder + QStringLiteral("/notes/mine.prt")).isEmpty());
    QVERIFY(QFile::link(path, folder + QStringLiteral("/linked.ref")));
    QVERIFY(SetModes::setBeside(folder + QStringLiteral("/linked/mine.prt")).isEmpty());
}

void TestGroupSets::takeOverNoteOfAnotherMember_data()
{
    QTest::addColumn<bool>("madeAsTheSets");
    QTest::newRow("made with the set's modes") << true;
    QTest::newRow("left 0644 by an earlier version") << false;
}

// A take-over note one member left beside a set the group writes: another member's
// take-over adds to it; one he may not write is named with its owner, and the set is only
// read.
void TestGroupSets::takeOverNoteOfAnotherMember()
{
    QFETCH(bool, madeAsTheSets);
    const QString path = folder + QStringLiteral("/papers.ref");
    QCOMPARE(Group::actAs(Group::first, "002", { homeOf(Group::first), "create", path }), 0);
    const QString note = SetJournal::landedWritesPath(path);
    if (madeAsTheSets) {
        QCOMPARE(
            Group::actAs(Group::first, "022", { homeOf(Group::first), "append", note, path }), 0);
    } else {
        QVERIFY(TestSupport::writeAll(note, "taking 2024-05-09T08:30:00Z\n"));
        QVERIFY(WriterFixture::ownAs(note, Group::first, Group::group, 0644));
    }
    QVERIFY(WriterFixture::plantWriter(path, WriterFixture::otherHost(true)));
    QVERIFY(WriterFixture::ownAs(WriterFixture::journalOf(path), Group::first, Group::group, 0664));
    const QByteArray before = TestSupport::readAll(path);
    QCOMPARE(Group::actAs(Group::second, "022",
                 { homeOf(Group::second), "takeover", path, QString::number(Group::first) }),
        madeAsTheSets ? 0 : 20);
    if (!madeAsTheSets)
        QCOMPARE(TestSupport::readAll(path), before);
}

void TestGroupSets::deletedIsTheGroupFolders_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<int>("copiedFolder"); // the copy of the set's folder: the set's modes
    QTest::newRow("first deleter's umask 022") << "022" << 02755;
    QTest::newRow("first deleter's umask 002") << "002" << 02775;
}

// "deleted" keeps every set of the group's folder: it takes that folder's group and modes
// whoever deletes first and whatever his umask; the copy of a set's folder in it takes the
// set's. The other member's Delete of his own set then keeps its copies there too.
void TestGroupSets::deletedIsTheGroupFolders()
{
    QFETCH(QString, mask);
    QFETCH(int, copiedFolder);
    const QString papers = folder + QStringLiteral("/papers.ref");
    const QString notes = folder + QStringLiteral("/notes.ref");
    QCOMPARE(Group::actAs(Group::first, mask, { homeOf(Group::first), "create", papers }), 0);
    QCOMPARE(Group::actAs(Group::second, "002", { homeOf(Group::second), "create", notes }), 0);
    QCOMPARE(Group::actAs(Group::first, mask,
                 { homeOf(Group::first), "folder", folder + QStringLiteral("/papers/link/papers00001"),
                     papers }),
        0);
    QCOMPARE(Group::actAs(Group::second, "022",
                 { homeOf(Group::second), "folder", folder + QStringLiteral("/notes/link/notes00001"),
                     notes }),
        0);
    QCOMPARE(Group::actAs(Group::first, mask, { homeOf(Group::first), "delete", papers }), 0);
    const QString deleted = folder + QStringLiteral("/deleted");
    QCOMPARE(int(Group::modeOf(deleted)), 02775);
    QCOMPARE(Group::groupOf(deleted), Group::group);
    QCOMPARE(int(Group::modeOf(deleted + QStringLiteral("/papers"))), copiedFolder);
    QCOMPARE(int(Group::modeOf(deleted + QStringLiteral("/papers/link/papers00001"))), copiedFolder);
    QVERIFY(QFileInfo::exists(deleted + QStringLiteral("/papers.ref")));
    QVERIFY(!QFileInfo::exists(papers));
    QCOMPARE(Group::actAs(Group::second, "022", { homeOf(Group::second), "delete", notes }), 0);
    QVERIFY(!QFileInfo::exists(notes));
    QCOMPARE(Refused::readAllRecords(deleted + QStringLiteral("/notes.ref")).size(), 1);
    QCOMPARE(int(Group::modeOf(deleted + QStringLiteral("/notes/link/notes00001"))), 02775);
}

void TestGroupSets::closedSharedFolderIsNamed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("told");
    QTest::newRow("deleted, left 2755 by an earlier version") << "deleted" << 02755 << 60;
    QTest::newRow("backup, left 2755 by an earlier version") << "backup" << 02755 << 60;
    QTest::newRow("deleted, the group's") << "deleted" << 02775 << 0;
}

// A folder of many sets that the other member may not write is named with its owner and a
// way out that works for him; the files he would keep there are not tried.
void TestGroupSets::closedSharedFolderIsNamed()
{
    QFETCH(QString, name);
    QFETCH(int, mode);
    QFETCH(int, told);
    const QString shared = folder + QLatin1Char('/') + name;
    QVERIFY(QDir().mkpath(shared));
    QVERIFY(WriterFixture::ownAs(shared, Group::first, Group::group, mode_t(mode)));
    QCOMPARE(Group::actAs(Group::second, "022",
                 { homeOf(Group::second), "sharedrefusal", shared, QString::number(Group::first) }),
        told);
}

void TestGroupSets::suggestedBackupIsTheGroupFolders_data()
{
    QTest::addColumn<bool>("sameSet");
    QTest::newRow("the other member backs up the same set") << true;
    QTest::newRow("the other member backs up his own set") << false;
}

// Backup's suggested folder beside the sets, made by a member with umask 022, takes the
// group folder's group and modes, and the copy of the set's folder in it the set's: the
// other member's next backup there replaces those copies or adds his own.
void TestGroupSets::suggestedBackupIsTheGroupFolders()
{
    QFETCH(bool, sameSet);
    const QString papers = folder + QStringLiteral("/papers.ref");
    const QString notes = folder + QStringLiteral("/notes.ref");
    QCOMPARE(Group::actAs(Group::first, "002", { homeOf(Group::first), "create", papers }), 0);
    QCOMPARE(Group::actAs(Group::second, "002", { homeOf(Group::second), "create", notes }), 0);
    QCOMPARE(Group::actAs(Group::first, "022",
                 { homeOf(Group::first), "folder", folder + QStringLiteral("/papers/link/papers00001"),
                     papers }),
        0);
    QCOMPARE(Group::actAs(Group::first, "022", { homeOf(Group::first), "backup", papers }), 0);
    const QString into = folder + QStringLiteral("/backup");
    QCOMPARE(int(Group::modeOf(into)), 02775);
    QCOMPARE(Group::groupOf(into), Group::group);
    for (const QString& made :
        { into + QStringLiteral("/papers"), into + QStringLiteral("/papers/link"),
            into + QStringLiteral("/papers/link/papers00001") }) {
        QVERIFY2(Group::modeOf(made) == 02775, qPrintable(made));
        QCOMPARE(Group::groupOf(made), Group::group);
    }
    QCOMPARE(int(Group::modeOf(into + QStringLiteral("/papers.ref"))), 0664);
    if (sameSet) {
        QCOMPARE(Group::actAs(Group::second, "022", { homeOf(Group::second), "store", papers }), 0);
        QCOMPARE(
            Group::actAs(Group::second, "022", { homeOf(Group::second), "backup", papers }), 0);
        QCOMPARE(Refused::readAllRecords(into + QStringLiteral("/papers.ref")).size(), 2);
        QCOMPARE(Group::actAs(Group::second, "022",
                     { homeOf(Group::second), "fill", into + QStringLiteral("/papers/link/papers00001") }),
            0);
    } else {
        QCOMPARE(Group::actAs(Group::second, "022", { homeOf(Group::second), "backup", notes }), 0);
        QCOMPARE(Refused::readAllRecords(into + QStringLiteral("/notes.ref")).size(), 1);
        QCOMPARE(int(Group::modeOf(into + QStringLiteral("/notes"))), 02775);
    }
}

void TestGroupSets::takeOverInStickyFolder_data()
{
    QTest::addColumn<QString>("mask");
    QTest::newRow("the writer's umask 002") << "002";
    QTest::newRow("the writer's umask 022") << "022";
}

// In a sticky group folder (3775) the writer, without locks, is killed in a change of a set
// another member made; he takes the set over at his word: her journal is hers to remove,
// not his, yet she may write the set (the group may), so he plays it back and stores.
void TestGroupSets::takeOverInStickyFolder()
{
    QFETCH(QString, mask);
    QVERIFY(WriterFixture::ownAs(folder, 0, Group::group, 03775));
    // His set; she writes it, as the group may.
    const QString path = folder + QStringLiteral("/papers.ref");
    QCOMPARE(Group::actAs(Group::second, "002", { homeOf(Group::second), "create", path }), 0);
    bool held = false;
    TestSupport::ChildOptions as;
    as.uid = int(Group::first);
    as.gid = int(Group::group);
    const qint64 writer = WriterFixture::startToldChild(
        "groupsets_act", { mask, homeOf(Group::first), "hold", path }, as, &held);
    QVERIFY(writer > 0);
    ::kill(pid_t(writer), SIGKILL);
    TestSupport::waitChild(writer);
    QVERIFY(held);
    const QString journal = WriterFixture::journalOf(path);
    QVERIFY(QFileInfo::exists(journal));
    struct stat st = {};
    QCOMPARE(::stat(QFile::encodeName(journal).constData(), &st), 0);
    QCOMPARE(st.st_uid, Group::first);
    QCOMPARE(Group::actAs(Group::second, "022",
                 { homeOf(Group::second), "takeoverstore", path }),
        0);
    // The record cut off is put back; the one he stored is there.
    const QList<QStringList> records = Refused::readAllRecords(path);
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.last().value(2), QStringLiteral("A title of t"));
    // And she, back again, writes it too.
    QCOMPARE(Group::actAs(Group::first, mask, { homeOf(Group::first), "store", path }), 0);
}

VORN_TEST_GUILESS_MAIN(TestGroupSets)
#include "tst_groupsets.moc"
