#include "datafileutilities.h"
#include "disktrace.h"
#include "testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// Delete data files removes the whole set or says what is left, clears what a killed run
// staged, and tells a set named like the keeping folder why it stays.
class TestSetDeletion : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void leftEntriesAreNamed_data();
    void leftEntriesAreNamed();
    void killedWhileCopyingThenRunAgain();
    void setNamedLikeTheKeepingFolder();
    void specialEntryIsNamedOrGone_data();
    void specialEntryIsNamedOrGone();
    void secondRunKeepsWhatTheFirstKept();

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

// Deletes the set of the records file given and is killed at the chosen write.
VORN_TEST_CHILD(setdeletion_killed)
{
    writesBeforeKill = arguments.at(1).toInt();
    DiskTrace::setListener([](const DiskTrace::Op& op) {
        if (op.kind == DiskTrace::Write && --writesBeforeKill == 0)
            ::raise(SIGKILL);
    });
    deleteAll(arguments.at(0));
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

void TestSetDeletion::leftEntriesAreNamed_data()
{
    QTest::addColumn<QString>("blocked"); // the entry that stays
    QTest::addColumn<bool>("readOnly"); // its folder is read-only (another user deletes)
    QTest::addColumn<QString>("told");
    QTest::newRow("a read-only sub-folder")
        << "refs/link/refs00002/sub/a.pdf" << true
        << "%1/refs/link/refs00002/sub/a.pdf: Permission denied";
    QTest::newRow("a hidden file")
        << "refs/link/refs00002/.notes" << false << "%1/refs/link/refs00002: it still holds .notes";
}

// An entry of the set's own folder that cannot be removed is named with the reason, and
// the set stays (its records file too) with its copies in "deleted": a later set of the
// same name never meets the old set's files.
void TestSetDeletion::leftEntriesAreNamed()
{
    QFETCH(QString, blocked);
    QFETCH(bool, readOnly);
    QFETCH(QString, told);
    const QString ref = put(QStringLiteral("d/refs.ref"), "records");
    put(QStringLiteral("d/refs.ovf"), "overflow");
    put(QStringLiteral("d/refs.idx"), "index");
    put(QStringLiteral("d/refs/link/refs00001/x.pdf"), "x");
    put(QStringLiteral("d/") + blocked, "kept");
    QVERIFY(QDir().mkdir(at(QStringLiteral("d/deleted"))));
    TestSupport::ChildOptions options;
    if (readOnly) {
        // Root removes from a read-only folder: another user deletes the set.
        if (::geteuid() != 0)
            QSKIP("the read-only folder needs another user, which only root can switch to");
        QVERIFY(chownTree(root, otherUser));
        options.uid = int(otherUser);
        options.gid = int(otherUser);
        QCOMPARE(
            ::chmod(
                QFile::encodeName(QFileInfo(at("d/" + blocked)).absolutePath()).constData(), 0555),
            0);
    }
    QByteArray report;
    const int status
        = TestSupport::runChildReporting("setdeletion_delete", { ref }, &report, options);
    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, qPrintable(QString::number(status)));
    const QStringList answer = QString::fromUtf8(report).split(QLatin1Char('\n'));
    QCOMPARE(answer.value(0), at(QStringLiteral("d/refs")));
    QVERIFY2(answer.mid(1).contains(told.arg(at(QStringLiteral("d")))), qPrintable(report));
    // The set stays, the copies are all made, and what could be removed is gone.
    QVERIFY(QFileInfo::exists(ref));
    QCOMPARE(TestSupport::readAll(at("d/deleted/" + blocked)),
        readOnly ? QByteArray("kept") : QByteArray());
    QCOMPARE(TestSupport::readAll(at(QStringLiteral("d/deleted/refs.ref"))), QByteArray("records"));
    QCOMPARE(TestSupport::readAll(at("d/" + blocked)), QByteArray("kept"));
    QVERIFY(!QFileInfo::exists(at(QStringLiteral("d/refs/link/refs00001"))));
}

// Killed while the copies are made and run again: the set goes whole, and no staged copy
// of the killed run stays hidden in "deleted".
void TestSetDeletion::killedWhileCopyingThenRunAgain()
{
    int killed = 0;
    for (int write = 1; write < 40; ++write) {
        init();
        const QString ref = put(QStringLiteral("d/refs.ref"), QByteArray(3000, 'r'));
        put(QStringLiteral("d/refs.ovf"), QByteArray(5000, 'o'));
        put(QStringLiteral("d/refs.idx"), QByteArray(2000, 'i'));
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
        QString why;
        QCOMPARE(deleteAll(ref, ReplaceQuestion(), &why), QString());
        QVERIFY2(!QFileInfo::exists(ref), qPrintable(at1));
        QVERIFY2(!QFileInfo::exists(at(QStringLiteral("d/refs"))), qPrintable(at1));
        QCOMPARE(TestSupport::treeSnapshot(at(QStringLiteral("d/deleted/refs"))), before);
        QCOMPARE(
            TestSupport::readAll(at(QStringLiteral("d/deleted/refs.ovf"))), QByteArray(5000, 'o'));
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

// A run that kept the set (an entry of its folder could not be removed) has its copies in
// "deleted"; the run after it, once the entry can go, keeps every copy the first one made,
// also of the files the first run already removed.
void TestSetDeletion::secondRunKeepsWhatTheFirstKept()
{
    const QString ref = put(QStringLiteral("d/refs.ref"), "records");
    put(QStringLiteral("d/refs.ovf"), "overflow");
    put(QStringLiteral("d/refs/link/refs00001/x.pdf"), "x");
    const QString special = at(QStringLiteral("d/refs/link/refs00002/pipe"));
    QVERIFY(QDir().mkpath(QFileInfo(special).absolutePath()));
    QCOMPARE(::mkfifo(QFile::encodeName(special).constData(), 0600), 0);
    QVERIFY(QDir().mkdir(at(QStringLiteral("d/deleted"))));
    QString why;
    QCOMPARE(deleteAll(ref, ReplaceQuestion(), &why), at(QStringLiteral("d/refs")));
    QCOMPARE(TestSupport::readAll(at(QStringLiteral("d/deleted/refs/link/refs00001/x.pdf"))),
        QByteArray("x"));
    QVERIFY(!QFileInfo::exists(at(QStringLiteral("d/refs/link/refs00001/x.pdf"))));
    QVERIFY(QFile::remove(special));
    QCOMPARE(deleteAll(ref, ReplaceQuestion(), &why), QString());
    QVERIFY(!QFileInfo::exists(ref));
    QCOMPARE(TestSupport::readAll(at(QStringLiteral("d/deleted/refs/link/refs00001/x.pdf"))),
        QByteArray("x"));
}

VORN_TEST_GUILESS_MAIN(TestSetDeletion)
#include "tst_setdeletion.moc"
