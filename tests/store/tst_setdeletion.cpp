#include "database.h"
#include "datafileutilities.h"
#include "disktrace.h"
#include "setjournal.h"
#include "setidentity.h"
#include "testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// Delete data files removes the whole set or, when an entry cannot go, nothing (naming each
// such entry), clears what a killed run staged, never replaces another set's copies without
// asking, and tells a set named like the keeping folder why it stays. Backup, which copies
// the same way, is here where it meets the same cases.
class TestSetDeletion : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void entryThatCannotGoKeepsEverything_data();
    void entryThatCannotGoKeepsEverything();
    void killedWhileCopyingThenRunAgain();
    void setNamedLikeTheKeepingFolder();
    void specialEntryIsNamedOrGone_data();
    void specialEntryIsNamedOrGone();
    void secondRunDeletesOnceAllCanGo();
    void anotherSetOfTheSameName_data();
    void anotherSetOfTheSameName();
    void unreadableFolderStopsBackup();
    void stagedCopiesOfAnotherSetCleared();
    void eraseNamesFolderItCannotRead();
    void stagedCopyOfARunUnderWayStays_data();
    void stagedCopyOfARunUnderWayStays();
    void killedBackupRunAgainAsksNothing();
    void twoBackupsOfOneSetAtOnce();
    void landedNoteGoesWithItsSet_data();
    void landedNoteGoesWithItsSet();
    void changedWhileCopiedStays_data();
    void changedWhileCopiedStays();

private:
    QString put(const QString& relative, const QByteArray& bytes = QByteArray("x"));
    QString at(const QString& relative) const { return root + QLatin1Char('/') + relative; }
    QScopedPointer<QTemporaryDir> dir;
    QString root;
};

namespace SetDeletionHelpers
{
const uid_t otherUser = 65534;

bool chownTree(const QString& folder, uid_t user)
{
    bool done = ::chown(QFile::encodeName(folder).constData(), user, user) == 0;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        done = ::lchown(QFile::encodeName(it.next()).constData(), user, user) == 0 && done;
    return done;
}

int writesBeforeKill = 0;

// A records file of the set with the id made of idByte, followed by text.
QByteArray records(const QByteArray& text, char idByte = 'A')
{
    SetIdentity identity;
    identity.id = QByteArray(SetIdentity::IdBytes, idByte);
    identity.changes = 1;
    return QByteArray(int(SetIdentity::IdentityAt), '\0') + SetIdentity::blocks(identity, 0) + text;
}
} // namespace SetDeletionHelpers

using namespace SetDeletionHelpers;

// Deletes the set of the records file given and reports the path that stopped it and the
// reason, a line each.
VORN_TEST_CHILD(setdeletion_delete)
{
    QString why;
    const QString stopped = deleteAll(arguments.at(0), ReplaceQuestion(), &why);
    TestSupport::reportToParent((stopped + QLatin1Char('\n') + why).toUtf8());
    return 0;
}

// Erases the folder given and reports the count of entries left and what it named.
VORN_TEST_CHILD(setdeletion_erase)
{
    QStringList left;
    const int count = eraseDir(arguments.at(0), &left);
    TestSupport::reportToParent(
        (QString::number(count) + QLatin1Char('\n') + left.join('\n')).toUtf8());
    return 0;
}

// Backs up the set of the records file given into the folder given and reports as above.
VORN_TEST_CHILD(setdeletion_backup)
{
    QString why;
    const QString stopped = backup(arguments.at(0), arguments.at(1), ReplaceQuestion(), &why);
    TestSupport::reportToParent((stopped + QLatin1Char('\n') + why).toUtf8());
    return 0;
}

// Deletes the set of the records file given (or, with a backup folder, backs it up there)
// and is killed at the chosen write.
VORN_TEST_CHILD(setdeletion_killed)
{
    writesBeforeKill = arguments.at(1).toInt();
    DiskTrace::setListener([](const DiskTrace::Op& op) {
        if (op.kind == DiskTrace::Write && --writesBeforeKill == 0)
            ::raise(SIGKILL);
    });
    if (arguments.size() > 2)
        backup(arguments.at(0), arguments.at(2));
    else
        deleteAll(arguments.at(0));
    return 0;
}

// Holds the records file given for writing, as a window does, until its parent closes
// the pipe on fd 3.
VORN_TEST_CHILD(setdeletion_writer)
{
    const int fd = ::open(QFile::encodeName(arguments.at(0)).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
        return 1;
    char byte;
    while (::read(3, &byte, 1) > 0) { }
    return 0;
}

void TestSetDeletion::init()
{
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
    root = QDir(dir->path()).canonicalPath();
}

QString TestSetDeletion::put(const QString& relative, const QByteArray& bytes)
{
    const QString path = at(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    TestSupport::writeAll(path, bytes);
    return path;
}

void TestSetDeletion::entryThatCannotGoKeepsEverything_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QStringList>("told"); // each entry named, with a word of its reason
    QTest::newRow("a hidden file in a read-only folder")
        << "hidden in 555"
        << QStringList { "%1/refs/link/refs00002/.~lock.one.odt#: a hidden entry",
               "%1/refs/link/refs00002/one.odt: the folder %1/refs/link/refs00002 refuses it" };
    QTest::newRow("a hidden file")
        << "hidden" << QStringList { "%1/refs/link/refs00002/.notes: a hidden entry" };
    QTest::newRow("a shared folder with the sticky bit")
        << "sticky"
        << QStringList { "%1/refs.ref: it belongs to user", "%1/refs.ovf: it belongs to user",
               "(its sticky bit)" };
    QTest::newRow("another user's folder that cannot be read")
        << "unreadable"
        << QStringList { "%1/refs/link/refs00002: it cannot be read (Permission denied), so what "
                         "it holds is not known" };
}

// An entry of the set that cannot be removed is found before anything is copied or
// removed: every file stays where it was, nothing goes into "deleted", and each such entry
// is named with its reason. Run by another user where the case needs one.
void TestSetDeletion::entryThatCannotGoKeepsEverything()
{
    QFETCH(QString, shape);
    QFETCH(QStringList, told);
    const QString ref = put(QStringLiteral("d/refs.ref"), "records");
    put(QStringLiteral("d/refs.ovf"), "overflow");
    put(QStringLiteral("d/refs.idx"), "index");
    put(QStringLiteral("d/refs/link/refs00001/x.pdf"), "x");
    put(QStringLiteral("d/refs/link/refs00002/one.odt"), "one");
    put(QStringLiteral("d/other.ref"), "another set");
    QVERIFY(QDir().mkdir(at(QStringLiteral("d/deleted"))));
    const QString record2 = at(QStringLiteral("d/refs/link/refs00002"));
    TestSupport::ChildOptions options;
    if (shape == QLatin1String("hidden")) {
        put(QStringLiteral("d/refs/link/refs00002/.notes"), "kept");
    } else {
        if (::geteuid() != 0)
            QSKIP("the case needs another user, which only root can switch to");
        QVERIFY(chownTree(root, otherUser));
        options.uid = int(otherUser);
        options.gid = int(otherUser);
        const auto mode = [](const QString& path, mode_t m) {
            return ::chmod(QFile::encodeName(path).constData(), m) == 0;
        };
        if (shape == QLatin1String("hidden in 555")) {
            put(QStringLiteral("d/refs/link/refs00002/.~lock.one.odt#"), "lock");
            QVERIFY(mode(record2, 0555));
        } else if (shape == QLatin1String("sticky")) {
            // The folder is shared; the set's files are another user's.
            const QString d = at(QStringLiteral("d"));
            QCOMPARE(::chown(QFile::encodeName(d).constData(), 0, 0), 0);
            QVERIFY(mode(d, 01777));
            for (const char* name : { "d/refs.ref", "d/refs.ovf", "d/refs.idx" }) {
                QCOMPARE(::chown(QFile::encodeName(at(QLatin1String(name))).constData(), 0, 0), 0);
                QVERIFY(mode(at(QLatin1String(name)), 0666));
            }
        } else {
            QCOMPARE(::chown(QFile::encodeName(record2).constData(), 0, 0), 0);
            QVERIFY(mode(record2, 0700));
        }
    }
    const auto before = TestSupport::treeSnapshot(root);
    QByteArray report;
    const int status
        = TestSupport::runChildReporting("setdeletion_delete", { ref }, &report, options);
    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, qPrintable(QString::number(status)));
    const QString answer = QString::fromUtf8(report);
    QVERIFY2(answer.contains(QStringLiteral("nothing has been deleted")), qPrintable(answer));
    for (const QString& entry : told)
        QVERIFY2(answer.contains(entry.arg(at(QStringLiteral("d")))), qPrintable(answer));
    // Every file is where it was; nothing went into "deleted".
    QCOMPARE(TestSupport::treeSnapshot(root), before);
    QVERIFY(QDir(at(QStringLiteral("d/deleted")))
                .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// Killed while the copies are made and run again: the set goes whole, and no staged copy
// of the killed run stays hidden in "deleted".
void TestSetDeletion::killedWhileCopyingThenRunAgain()
{
    int killed = 0;
    for (int write = 1; write < 40; ++write) {
        init();
        const QString ref = put(QStringLiteral("d/refs.ref"), records(QByteArray(3000, 'r')));
        put(QStringLiteral("d/refs.ovf"), QByteArray(5000, 'o'));
        put(QStringLiteral("d/refs.idx"), QByteArray(2000, 'i'));
        const QString note = put(QStringLiteral("d/refs.ref.landed"), "0 2048 64\n");
        put(QStringLiteral("d/refs/link/refs00001/a.pdf"), "a");
        put(QStringLiteral("d/refs/link/refs00002/b.pdf"), "b");
        QVERIFY(QDir().mkdir(at(QStringLiteral("d/deleted"))));
        const auto before = TestSupport::treeSnapshot(at(QStringLiteral("d/refs")));
        const int status
            = TestSupport::runChild("setdeletion_killed", { ref, QString::number(write) });
        if (status == 0)
            break;
        ++killed;
        const QString at1 = QStringLiteral("killed at write %1").arg(write);
        // Killed while copying: the set is whole.
        QVERIFY2(QFileInfo::exists(ref), qPrintable(at1));
        QCOMPARE(TestSupport::treeSnapshot(at(QStringLiteral("d/refs"))), before);
        // The set's folder put in place before its records file holds only copies of the
        // set's own files: replacing it loses nothing, and nothing is asked.
        QStringList asked;
        const ReplaceQuestion yes = [&asked](const QString& path, const QString&) {
            asked << path;
            return true;
        };
        QString why;
        QCOMPARE(deleteAll(ref, yes, &why), QString());
        QVERIFY2(asked.isEmpty(), qPrintable(at1 + ": " + asked.join(' ')));
        QVERIFY2(!QFileInfo::exists(ref), qPrintable(at1));
        QVERIFY2(!QFileInfo::exists(at(QStringLiteral("d/refs"))), qPrintable(at1));
        QCOMPARE(TestSupport::treeSnapshot(at(QStringLiteral("d/deleted/refs"))), before);
        QCOMPARE(
            TestSupport::readAll(at(QStringLiteral("d/deleted/refs.ovf"))), QByteArray(5000, 'o'));
        QVERIFY2(!QFileInfo::exists(note), qPrintable(at1));
        QCOMPARE(TestSupport::readAll(at(QStringLiteral("d/deleted/refs.ref.landed"))),
            QByteArray("0 2048 64\n"));
        QVERIFY2(TestSupport::hiddenEntries(at(QStringLiteral("d"))).isEmpty(),
            qPrintable(at1 + ": " + TestSupport::hiddenEntries(at(QStringLiteral("d"))).join(' ')));
    }
    QVERIFY(killed >= 3);
}

// A set named "deleted" keeps its links in the keeping folder itself: it is refused with
// that reason, and nothing is touched.
void TestSetDeletion::setNamedLikeTheKeepingFolder()
{
    const QString ref = put(QStringLiteral("d/deleted.ref"), "records");
    put(QStringLiteral("d/deleted.ovf"), "overflow");
    put(QStringLiteral("d/deleted/link/deleted00001/a.pdf"), "a");
    const auto before = TestSupport::treeSnapshot(root);
    QString why;
    QCOMPARE(deleteAll(ref, ReplaceQuestion(), &why), at(QStringLiteral("d/deleted")));
    QVERIFY2(why.contains(QStringLiteral("is the folder where deleted files are kept")),
        qPrintable(why));
    QVERIFY(!why.contains(QStringLiteral("deleted/deleted")));
    QCOMPARE(TestSupport::treeSnapshot(root), before);
}

void TestSetDeletion::specialEntryIsNamedOrGone_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a named pipe") << "fifo";
    QTest::newRow("a socket") << "socket";
}

// A named pipe or a socket in the set's own folder is never opened; either the folder
// goes whole, or the set stays and the entry is named.
void TestSetDeletion::specialEntryIsNamedOrGone()
{
    QFETCH(QString, kind);
    const QString ref = put(QStringLiteral("d/refs.ref"), "records");
    put(QStringLiteral("d/refs.ovf"), "overflow");
    put(QStringLiteral("d/refs/link/refs00001/x.pdf"), "x");
    const QString special = at(QStringLiteral("d/refs/link/refs00001/pipe"));
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(special).constData(), 0600), 0);
    } else {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(special);
        QVERIFY(size_t(name.size()) < sizeof(address.sun_path));
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
    }
    QVERIFY(QDir().mkdir(at(QStringLiteral("d/deleted"))));
    QString why;
    const QString stopped = deleteAll(ref, ReplaceQuestion(), &why);
    if (stopped.isEmpty()) {
        QVERIFY(!QFileInfo::exists(ref));
        QVERIFY2(!QFileInfo::exists(at(QStringLiteral("d/refs"))),
            qPrintable(QDir(at(QStringLiteral("d/refs/link/refs00001"))).entryList().join(' ')));
    } else {
        QVERIFY(QFileInfo::exists(ref));
        QVERIFY2(why.contains(QStringLiteral("pipe")), qPrintable(why));
    }
}

// A run that kept the set (an entry of its folder could not be removed) removed and copied
// nothing; the run after it, once the entry can go, deletes the set whole into "deleted".
void TestSetDeletion::secondRunDeletesOnceAllCanGo()
{
    const QString ref = put(QStringLiteral("d/refs.ref"), "records");
    put(QStringLiteral("d/refs.ovf"), "overflow");
    put(QStringLiteral("d/refs/link/refs00001/x.pdf"), "x");
    const QString special = at(QStringLiteral("d/refs/link/refs00002/pipe"));
    QVERIFY(QDir().mkpath(QFileInfo(special).absolutePath()));
    QCOMPARE(::mkfifo(QFile::encodeName(special).constData(), 0600), 0);
    QVERIFY(QDir().mkdir(at(QStringLiteral("d/deleted"))));
    QString why;
    bool nothingDeleted = false;
    QCOMPARE(
        deleteAll(ref, ReplaceQuestion(), &why, &nothingDeleted), at(QStringLiteral("d/refs")));
    QVERIFY(nothingDeleted);
    QVERIFY2(why.contains(special + QStringLiteral(": it is a named pipe")), qPrintable(why));
    QCOMPARE(
        TestSupport::readAll(at(QStringLiteral("d/refs/link/refs00001/x.pdf"))), QByteArray("x"));
    QVERIFY(!QFileInfo::exists(at(QStringLiteral("d/deleted/refs"))));
    QVERIFY(QFile::remove(special));
    QCOMPARE(deleteAll(ref, ReplaceQuestion(), &why, &nothingDeleted), QString());
    QVERIFY(!nothingDeleted);
    QVERIFY(!QFileInfo::exists(ref));
    QCOMPARE(TestSupport::readAll(at(QStringLiteral("d/deleted/refs/link/refs00001/x.pdf"))),
        QByteArray("x"));
}

void TestSetDeletion::anotherSetOfTheSameName_data()
{
    QTest::addColumn<bool>("deleting");
    QTest::addColumn<QString>("there"); // what holds the name where the copies go
    for (const bool deleting : { false, true }) {
        const QByteArray what = deleting ? "delete: " : "backup: ";
        QTest::newRow(what + "another set") << deleting << "other";
        QTest::newRow(what + "another set open for writing") << deleting << "other, open";
        QTest::newRow(what + "the same set open for writing") << deleting << "same, open";
        QTest::newRow(what + "a set of no identity") << deleting << "none";
        QTest::newRow(what + "a gone set's folder") << deleting << "folder";
    }
}

// Where the copies go (the backup folder, "deleted") another set of the same name is
// never replaced without the caller's consent: its records, its linked files and the
// copies kept of it stay byte for byte. One open for writing elsewhere is never replaced,
// not even with consent, and is not asked about.
void TestSetDeletion::anotherSetOfTheSameName()
{
    QFETCH(bool, deleting);
    QFETCH(QString, there);
    const QString ref = put(QStringLiteral("a/x.ref"), records("set A", 'A'));
    put(QStringLiteral("a/x.ovf"), "A overflow");
    put(QStringLiteral("a/x/link/x00001/paper.pdf"), "A's paper");
    const QString target = deleting ? QStringLiteral("a/deleted") : QStringLiteral("b");
    const QString theirs = at(target + QStringLiteral("/x.ref"));
    put(target + QStringLiteral("/x/link/x00001/paper.pdf"), "B's paper");
    if (there != QLatin1String("folder")) {
        const char id = there.startsWith(QLatin1String("same")) ? 'A' : 'B';
        put(target + QStringLiteral("/x.ref"),
            there == QLatin1String("none") ? QByteArray("set B") : records("set B", id));
        put(target + QStringLiteral("/x.ovf"), "B overflow");
    }
    const bool open = there.endsWith(QLatin1String("open"));
    int channel[2] = { -1, -1 };
    qint64 writer = -1;
    if (open) {
        // Another program holds the set there for writing.
        // Only the child's fd 3 reads it: the writing end is this process's alone.
        QCOMPARE(::pipe2(channel, O_CLOEXEC), 0);
        TestSupport::ChildOptions options;
        options.passFd = channel[0];
        writer = TestSupport::startChild("setdeletion_writer", { theirs }, options);
        ::close(channel[0]);
        QVERIFY(writer > 0);
        QTRY_VERIFY(DataBase::heldForWriting(theirs));
    }
    const auto before = TestSupport::treeSnapshot(at(target));
    QStringList asked;
    const ReplaceQuestion no = [&asked](const QString& path, const QString&) {
        asked << path;
        return false;
    };
    QString why;
    const QString stopped = deleting ? deleteAll(ref, no, &why) : backup(ref, at(target), no, &why);
    if (open) {
        ::close(channel[1]);
        TestSupport::waitChild(writer);
    }
    const QString named
        = there == QLatin1String("folder") ? at(target + QStringLiteral("/x")) : theirs;
    QCOMPARE(stopped, named);
    QVERIFY2(why.startsWith(named), qPrintable(why));
    QCOMPARE(asked, open ? QStringList() : QStringList { named });
    QVERIFY2(why.contains(
                 open ? QStringLiteral("open for writing") : QStringLiteral("another data file")),
        qPrintable(why));
    QCOMPARE(TestSupport::treeSnapshot(at(target)), before);
    QCOMPARE(TestSupport::readAll(ref), records("set A", 'A'));
    QCOMPARE(TestSupport::readAll(at(QStringLiteral("a/x/link/x00001/paper.pdf"))),
        QByteArray("A's paper"));
}

// A folder of the set that cannot be read (another user's) is no empty folder: the backup
// stops with it and its reason, and puts nothing in place.
void TestSetDeletion::unreadableFolderStopsBackup()
{
    if (::geteuid() != 0)
        QSKIP("the case needs another user, which only root can switch to");
    const QString ref = put(QStringLiteral("d/refs.ref"), "records");
    put(QStringLiteral("d/refs/link/refs00001/x.pdf"), "x");
    put(QStringLiteral("d/refs/link/refs00002/secret.pdf"), "secret");
    QVERIFY(QDir().mkdir(at(QStringLiteral("b"))));
    QVERIFY(chownTree(root, otherUser));
    const QString record2 = at(QStringLiteral("d/refs/link/refs00002"));
    QCOMPARE(::chown(QFile::encodeName(record2).constData(), 0, 0), 0);
    QCOMPARE(::chmod(QFile::encodeName(record2).constData(), 0700), 0);
    TestSupport::ChildOptions options;
    options.uid = int(otherUser);
    options.gid = int(otherUser);
    QByteArray report;
    const int status = TestSupport::runChildReporting(
        "setdeletion_backup", { ref, at(QStringLiteral("b")) }, &report, options);
    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, qPrintable(QString::number(status)));
    const QStringList answer = QString::fromUtf8(report).split(QLatin1Char('\n'));
    QCOMPARE(answer.value(0), at(QStringLiteral("b/refs/link/refs00002")));
    QCOMPARE(answer.value(1), record2 + QStringLiteral(" cannot be read: Permission denied"));
    QVERIFY(TestSupport::treeSnapshot(at(QStringLiteral("b"))).isEmpty());
}

// A backup of one set killed while it stages its copies leaves hidden copies below that
// set's folder in the backup folder; the next backup of another set into that folder
// takes them away, and the earlier backups there stay whole.
void TestSetDeletion::stagedCopiesOfAnotherSetCleared()
{
    int killed = 0;
    for (int write = 1; write < 12; ++write) {
        init();
        const QString refs = put(QStringLiteral("d/refs.ref"), records(QByteArray(3000, 'r')));
        put(QStringLiteral("d/refs.ovf"), QByteArray(5000, 'o'));
        put(QStringLiteral("d/refs/link/refs00001/a.pdf"), QByteArray(4000, 'a'));
        put(QStringLiteral("d/refs/link/refs00002/b.pdf"), QByteArray(4000, 'b'));
        const QString other = put(QStringLiteral("e/other.ref"), records("other", 'O'));
        put(QStringLiteral("e/other/link/other00001/c.pdf"), "c");
        QVERIFY(QDir().mkdir(at(QStringLiteral("b"))));
        const int status = TestSupport::runChild(
            "setdeletion_killed", { refs, QString::number(write), at(QStringLiteral("b")) });
        if (status == 0)
            break;
        ++killed;
        const QString at1 = QStringLiteral("killed at write %1").arg(write);
        QCOMPARE(backup(other, at(QStringLiteral("b"))), QString());
        // (A switch of refs left in the folder itself stays for refs' next backup.)
        QVERIFY2(TestSupport::hiddenEntries(at(QStringLiteral("b/refs"))).isEmpty(),
            qPrintable(
                at1 + ": " + TestSupport::hiddenEntries(at(QStringLiteral("b/refs"))).join(' ')));
        QCOMPARE(TestSupport::readAll(at(QStringLiteral("b/other/link/other00001/c.pdf"))),
            QByteArray("c"));
    }
    QVERIFY(killed >= 3);
}

// A folder that cannot be read (another user's) is never taken for empty by an erase: it
// is named with the reason, and what it holds stays.
void TestSetDeletion::eraseNamesFolderItCannotRead()
{
    if (::geteuid() != 0)
        QSKIP("the case needs another user, which only root can switch to");
    put(QStringLiteral("t/a.pdf"), "a");
    put(QStringLiteral("t/theirs/b.pdf"), "b");
    QVERIFY(chownTree(root, otherUser));
    const QString theirs = at(QStringLiteral("t/theirs"));
    QCOMPARE(::chown(QFile::encodeName(theirs).constData(), 0, 0), 0);
    QCOMPARE(::chmod(QFile::encodeName(theirs).constData(), 0700), 0);
    TestSupport::ChildOptions options;
    options.uid = int(otherUser);
    options.gid = int(otherUser);
    QByteArray report;
    const int status = TestSupport::runChildReporting(
        "setdeletion_erase", { at(QStringLiteral("t")) }, &report, options);
    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, qPrintable(QString::number(status)));
    const QStringList answer = QString::fromUtf8(report).split(QLatin1Char('\n'));
    QVERIFY(answer.value(0).toInt() >= 1);
    QVERIFY2(answer.contains(theirs
                 + QStringLiteral(": it cannot be read (Permission denied), so what it holds is "
                                  "not known")),
        qPrintable(report));
    QCOMPARE(TestSupport::readAll(at(QStringLiteral("t/theirs/b.pdf"))), QByteArray("b"));
}

void TestSetDeletion::stagedCopyOfARunUnderWayStays_data()
{
    QTest::addColumn<bool>("tree");
    QTest::newRow("a linked file copied in") << false;
    QTest::newRow("a linked folder copied in") << true;
}

// A file copied into a set's record folder (a link registered in another window) is staged
// under a hidden name; a backup of another set into the folder holding that set, made
// meanwhile, leaves the staged copy to the run that makes it.
void TestSetDeletion::stagedCopyOfARunUnderWayStays()
{
    QFETCH(bool, tree);
    put(QStringLiteral("b/x.ref"), records("set X", 'X'));
    QVERIFY(QDir().mkpath(at(QStringLiteral("b/x/link/x00001"))));
    const QString other = put(QStringLiteral("e/other.ref"), records("other", 'O'));
    const QByteArray paper(200000, 'p');
    const QString source = put(QStringLiteral("s/in/paper.pdf"), paper);
    bool backedUp = false;
    QString backupStop = QStringLiteral("not run");
    // The other program's backup runs while the copy's first hidden name stands.
    DiskTrace::setListener([&](const DiskTrace::Op& op) {
        if (backedUp || op.kind != DiskTrace::Create || !op.path.contains(QLatin1String("/b/x/")))
            return;
        backedUp = true;
        QByteArray report;
        TestSupport::runChildReporting(
            "setdeletion_backup", { other, at(QStringLiteral("b")) }, &report);
        backupStop = QString::fromUtf8(report).section(QLatin1Char('\n'), 0, 0);
    });
    QString why;
    const QString stopped = tree
        ? backupDir(at(QStringLiteral("s/in")), at(QStringLiteral("b/x/link/x00001/in")), &why)
        : copyWhole(source, at(QStringLiteral("b/x/link/x00001/paper.pdf")), &why);
    DiskTrace::setListener(nullptr);
    QVERIFY(backedUp);
    QCOMPARE(backupStop, QString());
    QVERIFY2(stopped.isEmpty(), qPrintable(stopped + QStringLiteral(": ") + why));
    QCOMPARE(TestSupport::readAll(at(tree ? QStringLiteral("b/x/link/x00001/in/paper.pdf")
                                          : QStringLiteral("b/x/link/x00001/paper.pdf"))),
        paper);
    QCOMPARE(TestSupport::readAll(at(QStringLiteral("b/other.ref"))), records("other", 'O'));
    QVERIFY(TestSupport::hiddenEntries(at(QStringLiteral("b/x"))).isEmpty());
}

// A first backup killed at each write and run again with no one to ask: what the killed
// run put in place is the set's own, so the second run replaces it and the copy is whole.
// A file there that is no copy of the set's still stops it.
void TestSetDeletion::killedBackupRunAgainAsksNothing()
{
    int killed = 0;
    for (int write = 1; write < 40; ++write) {
        init();
        const QString ref = put(QStringLiteral("d/refs.ref"), records(QByteArray(3000, 'r')));
        put(QStringLiteral("d/refs.ovf"), QByteArray(5000, 'o'));
        put(QStringLiteral("d/refs/link/refs00001/a.pdf"), QByteArray(3000, 'a'));
        put(QStringLiteral("d/refs/link/refs00002/b.pdf"), QByteArray(3000, 'b'));
        QVERIFY(QDir().mkdir(at(QStringLiteral("b"))));
        const auto before = TestSupport::treeSnapshot(at(QStringLiteral("d/refs")));
        const int status = TestSupport::runChild(
            "setdeletion_killed", { ref, QString::number(write), at(QStringLiteral("b")) });
        if (status == 0)
            break;
        ++killed;
        const QString at1 = QStringLiteral("killed at write %1").arg(write);
        QString why;
        QVERIFY2(backup(ref, at(QStringLiteral("b")), ReplaceQuestion(), &why).isEmpty(),
            qPrintable(at1 + ": " + why));
        QCOMPARE(TestSupport::treeSnapshot(at(QStringLiteral("b/refs"))), before);
        QCOMPARE(TestSupport::readAll(at(QStringLiteral("b/refs.ovf"))), QByteArray(5000, 'o'));
        QVERIFY2(TestSupport::hiddenEntries(at(QStringLiteral("b"))).isEmpty(),
            qPrintable(at1 + ": " + TestSupport::hiddenEntries(at(QStringLiteral("b"))).join(' ')));
        // One file there that the set does not hold (or holds otherwise) is asked about.
        QVERIFY(QFile::remove(at(QStringLiteral("b/refs.ref"))));
        put(QStringLiteral("b/refs/link/refs00001/a.pdf"), "another a");
        QCOMPARE(backup(ref, at(QStringLiteral("b"))), at(QStringLiteral("b/refs")));
        QCOMPARE(TestSupport::readAll(at(QStringLiteral("b/refs/link/refs00001/a.pdf"))),
            QByteArray("another a"));
    }
    QVERIFY(killed >= 3);
}

// Two programs back up one set into one folder at once: the second, coming while the first
// stages its copies there, finds only the set's own copies and the first run's staged ones,
// and is no other set's; both end whole, and nothing hidden stays.
void TestSetDeletion::twoBackupsOfOneSetAtOnce()
{
    const QString ref = put(QStringLiteral("d/refs.ref"), records(QByteArray(3000, 'r')));
    put(QStringLiteral("d/refs.ovf"), QByteArray(5000, 'o'));
    put(QStringLiteral("d/refs/link/refs00001/a.pdf"), QByteArray(3000, 'a'));
    put(QStringLiteral("d/refs/link/refs00002/b.pdf"), QByteArray(3000, 'b'));
    QVERIFY(QDir().mkdir(at(QStringLiteral("b"))));
    const auto before = TestSupport::treeSnapshot(at(QStringLiteral("d/refs")));
    bool second = false;
    QByteArray report;
    DiskTrace::setListener([&](const DiskTrace::Op& op) {
        if (second || op.kind != DiskTrace::Write || !op.path.contains(QLatin1String("/b/refs/")))
            return;
        second = true;
        TestSupport::runChildReporting(
            "setdeletion_backup", { ref, at(QStringLiteral("b")) }, &report);
    });
    QString why;
    const QString stopped = backup(ref, at(QStringLiteral("b")), ReplaceQuestion(), &why);
    DiskTrace::setListener(nullptr);
    QVERIFY(second);
    QCOMPARE(QString::fromUtf8(report).section(QLatin1Char('\n'), 0, 0), QString());
    QVERIFY2(stopped.isEmpty(), qPrintable(stopped + ": " + why));
    QCOMPARE(TestSupport::treeSnapshot(at(QStringLiteral("b/refs"))), before);
    QCOMPARE(TestSupport::readAll(at(QStringLiteral("b/refs.ovf"))), QByteArray(5000, 'o'));
    QVERIFY2(TestSupport::hiddenEntries(at(QStringLiteral("b"))).isEmpty(),
        qPrintable(TestSupport::hiddenEntries(at(QStringLiteral("b"))).join(' ')));
}

void TestSetDeletion::landedNoteGoesWithItsSet_data()
{
    QTest::addColumn<bool>("deleting");
    QTest::addColumn<bool>("noteHere"); // the set has a note of landed writes
    QTest::addColumn<bool>("noteThere"); // an earlier copy where the copies go has one
    for (const bool deleting : { false, true }) {
        const QByteArray what = deleting ? "delete: " : "backup: ";
        QTest::newRow(what + "note with the set") << deleting << true << false;
        QTest::newRow(what + "note with the set and the earlier copy") << deleting << true << true;
        QTest::newRow(what + "note with the earlier copy only") << deleting << false << true;
    }
}

// The note of writes that landed after a take-over names records of the records file
// beside it: the copy of the set carries it byte for byte, Delete data files removes it with
// the set, and an earlier copy's note never stays to name the new copy's records.
void TestSetDeletion::landedNoteGoesWithItsSet()
{
    QFETCH(bool, deleting);
    QFETCH(bool, noteHere);
    QFETCH(bool, noteThere);
    const QString ref = put(QStringLiteral("a/x.ref"), records("set A", 'A'));
    put(QStringLiteral("a/x.ovf"), "A overflow");
    const QString note = SetJournal::landedWritesPath(ref);
    const QByteArray noted = "0 2048 512\n";
    if (noteHere)
        TestSupport::writeAll(note, noted);
    const QString target = deleting ? QStringLiteral("a/deleted") : QStringLiteral("b");
    const QString copy = at(target + QStringLiteral("/x.ref"));
    QVERIFY(QDir().mkpath(at(target)));
    if (noteThere) {
        put(target + QStringLiteral("/x.ref"), records("set A before", 'A'));
        put(target + QStringLiteral("/x.ovf"), "A overflow before");
        TestSupport::writeAll(SetJournal::landedWritesPath(copy), "1 4096 64\n");
    }
    QString why;
    const QString stopped
        = deleting ? deleteAll(ref, ReplaceQuestion(), &why) : backup(ref, at(target), {}, &why);
    QVERIFY2(stopped.isEmpty(), qPrintable(stopped + QStringLiteral(": ") + why));
    QCOMPARE(TestSupport::readAll(copy), records("set A", 'A'));
    QCOMPARE(QFileInfo::exists(SetJournal::landedWritesPath(copy)), noteHere);
    if (noteHere)
        QCOMPARE(TestSupport::readAll(SetJournal::landedWritesPath(copy)), noted);
    // The set's own note stays with the set, or goes with it.
    QCOMPARE(QFileInfo::exists(ref), !deleting);
    QCOMPARE(QFileInfo::exists(note), noteHere && !deleting);
    const QStringList left = QDir(at(target)).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : left)
        QVERIFY2(!name.startsWith(QLatin1String(".copy-")), qPrintable(name));
}

void TestSetDeletion::changedWhileCopiedStays_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("a linked file grows") << "grown";
    QTest::newRow("a linked file is replaced") << "replaced";
    QTest::newRow("a file appears") << "appeared";
}

// What Delete removes is what it copied: a linked file that changes or appears while the
// copies are made (a paper still downloading) stays as it is now, is named, and so does the
// set.
void TestSetDeletion::changedWhileCopiedStays()
{
    QFETCH(QString, change);
    const QString ref = put(QStringLiteral("d/refs.ref"), "records");
    put(QStringLiteral("d/refs.ovf"), "overflow");
    put(QStringLiteral("d/refs.idx"), "index");
    const QString paper = put(QStringLiteral("d/refs/link/refs00001/x.pdf"), QByteArray(4096, 'x'));
    QVERIFY(QDir().mkdir(at(QStringLiteral("d/deleted"))));
    const QString touched = change == QLatin1String("appeared")
        ? at(QStringLiteral("d/refs/link/refs00001/y.pdf"))
        : paper;
    bool done = false;
    DiskTrace::setListener([&](const DiskTrace::Op& op) {
        // Once the copies are made and go in place.
        if (done || op.kind != DiskTrace::Rename || !op.path.startsWith(at(QStringLiteral("d/deleted"))))
            return;
        done = true;
        if (change == QLatin1String("grown")) {
            QFile file(paper);
            if (file.open(QIODevice::Append))
                file.write(QByteArray(60000, 'x'));
        } else {
            TestSupport::writeAll(touched + QStringLiteral(".new"), "later");
            ::rename(QFile::encodeName(touched + QStringLiteral(".new")).constData(),
                QFile::encodeName(touched).constData());
        }
    });
    QString why;
    const QString stopped = deleteAll(ref, ReplaceQuestion(), &why);
    DiskTrace::setListener(nullptr);
    QVERIFY2(done, qPrintable(stopped + QStringLiteral(" | ") + why));
    QVERIFY2(!stopped.isEmpty() && why.contains(touched) && why.contains(QStringLiteral("kept")),
        qPrintable(stopped + QStringLiteral(" | ") + why));
    QCOMPARE(TestSupport::readAll(touched).size(),
        change == QLatin1String("grown") ? 64096 : int(qstrlen("later")));
    QCOMPARE(TestSupport::readAll(ref), QByteArray("records"));
}

VORN_TEST_GUILESS_MAIN(TestSetDeletion)
#include "tst_setdeletion.moc"
