#include "datafileutilities.h"
#include "limitedwrites.h"
#include "savefilecommit.h"
#include "setidentity.h"
#include "testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{

// A partial file saved from the set base, holding entries 16-bit entries.
QByteArray partialFile(const QString& base, int entries, int extraBytes = 0)
{
    QByteArray bytes(608, '\0');
    const QByteArray sig = TestSupport::utf16le(QStringLiteral("RefDataFile"));
    bytes.replace(0, sig.size(), sig);
    const QByteArray name = TestSupport::utf16le(base);
    bytes.replace(24, name.size(), name);
    bytes.append(QByteArray(2 * entries + extraBytes, '\1'));
    return bytes;
}

// A records file of the set with the id made of idByte, followed by text: two of them
// with one id are copies of one set.
QByteArray records(const QByteArray& text, char idByte = 'A')
{
    SetIdentity identity;
    identity.id = QByteArray(SetIdentity::IdBytes, idByte);
    identity.changes = 1;
    QByteArray bytes(int(SetIdentity::IdentityAt), '\0');
    return bytes + SetIdentity::blocks(identity, 0) + text;
}

// Watches named pipes while it lives: whoever opens one for reading is caught (opening
// the writing end succeeds only then) and let go at once, so a faulty reader cannot hang
// the test.
class PipeWatch
{
public:
    explicit PipeWatch(const QStringList& pipes)
    {
        for (const QString& pipe : pipes)
            paths.push_back(QFile::encodeName(pipe).toStdString());
        watcher = std::thread([this] {
            while (!stop) {
                for (const std::string& path : paths) {
                    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0) {
                        opened = true;
                        ::close(fd);
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~PipeWatch()
    {
        stop = true;
        watcher.join();
    }
    bool wasOpened() const { return opened; }

private:
    std::vector<std::string> paths;
    std::atomic<bool> stop { false };
    std::atomic<bool> opened { false };
    std::thread watcher;
};

// Disks that report a write error only when the data is synced: every file, or only the
// copy of the overflow file.
bool everySyncFails(int)
{
    errno = EIO;
    return false;
}

// The overflow file of the test sets is the only one this large; its copy may be unnamed
// while it is written, so it is told by its size.
bool overflowSyncFails(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_size >= 100 * 1024) {
        errno = EIO;
        return false;
    }
    return true;
}

// While the copy of a 7,777-byte file is synced, a folder takes the place where it is to
// go, so that putting the copies in place fails after some of them are.
QString blockedTarget;
bool blockWhileSyncing(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_size == 7777)
        QDir().mkpath(blockedTarget + QStringLiteral("/in the way"));
    return true;
}

// Runs body (which returns a stopping path and a reason) while files cannot grow past
// limit bytes, as on a full disk; the path and reason come back through a pipe.
QStringList runOnFullDisk(qint64 limit, const std::function<QStringList()>& body)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return { QStringLiteral("no pipe") };
    const int status = runWithFileLimit(limit, [&]() {
        const QByteArray answer = body().join(QLatin1Char('\n')).toUtf8();
        return ::write(channel[1], answer.constData(), size_t(answer.size())) == answer.size() ? 0
                                                                                               : 1;
    });
    ::close(channel[1]);
    QByteArray answer;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0)
        answer.append(buffer, int(got));
    ::close(channel[0]);
    if (status != 0)
        return { QStringLiteral("child failed") };
    return QString::fromUtf8(answer).split(QLatin1Char('\n'));
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestDataFileUtilities : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void partialFiles_data();
    void partialFiles();
    void backupCopiesWholeSet();
    void backupReplacesEarlierCopies();
    void backupStopsAtProtectedTarget();
    void backupRefusesItsOwnFolder();
    void deleteAllKeepsCopies();
    void deleteAllDeletesNothingWhenCopyFails();
    void dottedSetNamesStaySeparate();
    void linksAreNeverFollowed();
    void backupCopiesWhatLinksLeadTo();
    void backupStopsAtALinkItCannotCopy_data();
    void backupStopsAtALinkItCannotCopy();
    void eraseDirLeavesHiddenFiles();
    void backupDirIntoItself();
    void onlyTheSetIsTouched();
    void backupAsksBeforeReplacingOtherFiles();
    void failedCopyKeepsOlderCopy();
    void deleteRefusesLinkedKeepingFolder_data();
    void deleteRefusesLinkedKeepingFolder();
    void deleteHoldsTheSet();
    void deleteOfAPipe();
    void failingDiskKeepsEarlierFiles_data();
    void failingDiskKeepsEarlierFiles();
    void longestNamesAreCopied();
    void failedReplacementPutsEarlierCopiesBack();
    void copiesAreReadBack_data();
    void copiesAreReadBack();

private:
    QString put(const QString& relative, const QByteArray& bytes = QByteArray("x"));
    QString at(const QString& relative) const { return dir->path() + QLatin1Char('/') + relative; }
    QScopedPointer<QTemporaryDir> dir;
};

void TestDataFileUtilities::cleanup()
{
    setSyncOverride(nullptr);
}

void TestDataFileUtilities::init()
{
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
}

QString TestDataFileUtilities::put(const QString& relative, const QByteArray& bytes)
{
    const QString path = at(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    TestSupport::writeAll(path, bytes);
    return path;
}

void TestDataFileUtilities::partialFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("listed");
    QTest::newRow("header only") << "a.prt" << 608 << false;
    QTest::newRow("odd byte") << "a.prt" << 609 << false;
    QTest::newRow("one entry") << "a.prt" << 610 << true;
    QTest::newRow("capital suffix") << "a.PRT" << 620 << false;
    QTest::newRow("other suffix") << "a.prtx" << 620 << false;
}

void TestDataFileUtilities::partialFiles()
{
    QFETCH(QString, name);
    QFETCH(int, size);
    QFETCH(bool, listed);
    QByteArray bytes = partialFile(QStringLiteral("a"), 0);
    bytes.append(QByteArray(size - 608, '\1'));
    const QString path = put(name, bytes);
    put(QStringLiteral("sub.prt/x"));
    const QStringList expected = listed ? QStringList { path } : QStringList {};
    QCOMPARE(findPartialFiles(dir->path()), expected);
}

void TestDataFileUtilities::backupCopiesWholeSet()
{
    const QString ref = put(QStringLiteral("d/refs.ref"), "records");
    put(QStringLiteral("d/refs.ovf"), "overflow");
    put(QStringLiteral("d/refs.idx"), "index");
    put(QStringLiteral("d/refs/link/1/file.pdf"), "pdf");
    put(QStringLiteral("d/refs/refs.prt"), partialFile(QStringLiteral("refs"), 1));
    put(QStringLiteral("d/saved.prt"), partialFile(QStringLiteral("refs"), 6));
    put(QStringLiteral("d/empty.prt"), partialFile(QStringLiteral("refs"), 0));
    put(QStringLiteral("d/other.ref"), "other");
    put(QStringLiteral("d/refs/.hidden"), "h");
    QDir().mkdir(at(QStringLiteral("b")));

    QCOMPARE(backup(ref, at(QStringLiteral("b"))), QString());
    QDir b(at(QStringLiteral("b")));
    QCOMPARE(b.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
        (QStringList { "refs", "refs.idx", "refs.ovf", "refs.ref", "saved.prt" }));
    QCOMPARE(TestSupport::readAll(at(QStringLiteral("b/refs.ovf"))), QByteArray("overflow"));
    QCOMPARE(TestSupport::readAll(at(QStringLiteral("b/refs/link/1/file.pdf"))), QByteArray("pdf"));
    QCOMPARE(TestSupport::readAll(at(QStringLiteral("b/saved.prt"))).size(), 620);
    QVERIFY(QFile::exists(at(QStringLiteral("b/refs/refs.prt"))));
    QVERIFY(!QFile::exists(at(QStringLiteral("b/refs/.hidden"))));
    QVERIFY(QFile::exists(ref)); // backing up removes nothing
}

void TestDataFileUtilities::backupReplacesEarlierCopies()
{
    const QString ref = put(QStringLiteral("d/refs.ref"), records("first"));
    put(QStringLiteral("b/unrelated.txt"), "keep");
    QCOMPARE(backup(ref, at(QStringLiteral("b"))), QString());
    put(QStringLiteral("d/refs.ref"), records("second"));
    QCOMPARE(backup(ref, at(QStringLiteral("b"))), QString());
    QCOMPARE(TestSupport::readAll(at(QStringLiteral("b/refs.ref"))), records("second"));
    QCOMPARE(TestSupport::readAll(at(QStringLiteral("b/unrelated.txt"))), QByteArray("keep"));
}

void TestDataFileUtilities::backupStopsAtProtectedTarget()
{
    // A folder where the copy of a file must go cannot be replaced by it.
    const QString ref = put(QStringLiteral("d/refs.ref"));
    put(QStringLiteral("d/refs.ovf"));
    put(QStringLiteral("b/refs.ovf/inside"));
    QCOMPARE(backup(ref, at(QStringLiteral("b"))), at(QStringLiteral("b/refs.ovf")));

    // A copy that cannot be made is reported, not taken for done.
    const QString lone = put(QStringLiteral("e/lone.ref"));
    QCOMPARE(backup(lone, at(QStringLiteral("missing/deeper"))),
        at(QStringLiteral("missing/deeper/lone")));
}

void TestDataFileUtilities::backupRefusesItsOwnFolder()
{
    const QString ref = put(QStringLiteral("d/refs.ref"), "records");
    QCOMPARE(backup(ref, at(QStringLiteral("d/../d"))), at(QStringLiteral("d/../d")));
    QCOMPARE(TestSupport::readAll(ref), QByteArray("records"));
}

void TestDataFileUtilities::deleteAllKeepsCopies()
{
    const QString ref = put(QStringLiteral("d/refs.ref"), "records");
    put(QStringLiteral("d/refs.ovf"));
    put(QStringLiteral("d/refs.idx"));
    put(QStringLiteral("d/refs/link/f"), "link");
    put(QStringLiteral("d/saved.prt"), partialFile(QStringLiteral("refs"), 2));
    put(QStringLiteral("d/header.prt"), partialFile(QStringLiteral("refs"), 0));
    put(QStringLiteral("d/foreign.prt"), partialFile(QStringLiteral("other"), 2));
    put(QStringLiteral("d/other.ref"));
    QDir().mkdir(at(QStringLiteral("d/deleted")));

    QCOMPARE(deleteAll(ref), QString());
    QDir d(at(QStringLiteral("d")));
    QCOMPARE(d.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
        (QStringList { "deleted", "foreign.prt", "header.prt", "other.ref" }));
    QCOMPARE(TestSupport::readAll(at(QStringLiteral("d/deleted/refs.ref"))), QByteArray("records"));
    QCOMPARE(TestSupport::readAll(at(QStringLiteral("d/deleted/refs/link/f"))), QByteArray("link"));
    QVERIFY(QFile::exists(at(QStringLiteral("d/deleted/saved.prt"))));
    QVERIFY(QFile::exists(at(QStringLiteral("d/deleted/refs.idx"))));
}

void TestDataFileUtilities::deleteAllDeletesNothingWhenCopyFails()
{
    const QString ref = put(QStringLiteral("d/refs.ref"));
    put(QStringLiteral("d/refs.ovf"));
    put(QStringLiteral("d/refs/f"));
    put(QStringLiteral("d/deleted/refs.ovf/protected"));
    QCOMPARE(deleteAll(ref), at(QStringLiteral("d/deleted/refs.ovf")));
    QVERIFY(QFile::exists(ref));
    QVERIFY(QFile::exists(at(QStringLiteral("d/refs.ovf"))));
    QVERIFY(QFile::exists(at(QStringLiteral("d/refs/f"))));

    // Without the folder "deleted" no copy can be made, so nothing goes.
    const QString other = put(QStringLiteral("e/refs.ref"));
    QVERIFY(!deleteAll(other).isEmpty());
    QVERIFY(QFile::exists(other));
}

void TestDataFileUtilities::dottedSetNamesStaySeparate()
{
    const QString dotted = put(QStringLiteral("d/my.refs.ref"), "dotted");
    put(QStringLiteral("d/my.refs.ovf"));
    put(QStringLiteral("d/my.refs.idx"));
    put(QStringLiteral("d/my.refs/f"));
    const QString plain = put(QStringLiteral("d/my.ref"), "plain");
    put(QStringLiteral("d/my.ovf"));
    put(QStringLiteral("d/my/f"));
    QDir().mkdir(at(QStringLiteral("d/deleted")));
    QDir().mkdir(at(QStringLiteral("b")));

    QCOMPARE(backup(plain, at(QStringLiteral("b"))), QString());
    QCOMPARE(QDir(at(QStringLiteral("b")))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
        (QStringList { "my", "my.ovf", "my.ref" }));

    QCOMPARE(deleteAll(dotted), QString());
    QVERIFY(!QFile::exists(dotted));
    QVERIFY(!QFile::exists(at(QStringLiteral("d/my.refs"))));
    QCOMPARE(TestSupport::readAll(plain), QByteArray("plain"));
    QVERIFY(QFile::exists(at(QStringLiteral("d/my.ovf"))));
    QVERIFY(QFile::exists(at(QStringLiteral("d/my/f"))));
    QCOMPARE(
        TestSupport::readAll(at(QStringLiteral("d/deleted/my.refs.ref"))), QByteArray("dotted"));
    QVERIFY(!QFile::exists(at(QStringLiteral("d/deleted/my.ref"))));
}

void TestDataFileUtilities::linksAreNeverFollowed()
{
    const QString outside = put(QStringLiteral("outside/precious.txt"), "precious");
    put(QStringLiteral("outside/sub/deep.txt"), "deep");
    const QString ref = put(QStringLiteral("d/refs.ref"));
    put(QStringLiteral("d/refs/own.txt"));
    QVERIFY(QFile::link(at(QStringLiteral("outside")), at(QStringLiteral("d/refs/linked"))));
    QVERIFY(QFile::link(outside, at(QStringLiteral("d/refs/file-link"))));
    QVERIFY(QFile::link(outside, at(QStringLiteral("d/refs.idx"))));
    QVERIFY(QFile::link(at(QStringLiteral("nowhere")), at(QStringLiteral("d/refs/dangling"))));
    QDir().mkdir(at(QStringLiteral("d/deleted")));

    QCOMPARE(deleteAll(ref), QString());
    // The links went into the copy as links and out of the set; what they point at stays.
    QCOMPARE(TestSupport::readAll(outside), QByteArray("precious"));
    QVERIFY(QFile::exists(at(QStringLiteral("outside/sub/deep.txt"))));
    QVERIFY(QFileInfo(at(QStringLiteral("d/deleted/refs/linked"))).isSymLink());
    QVERIFY(QFileInfo(at(QStringLiteral("d/deleted/refs/file-link"))).isSymLink());
    QVERIFY(QFileInfo(at(QStringLiteral("d/deleted/refs.idx"))).isSymLink());
    QVERIFY(QFileInfo(at(QStringLiteral("d/deleted/refs/dangling"))).isSymLink());
    QVERIFY(!QFileInfo(at(QStringLiteral("d/refs.idx"))).isSymLink());
    QVERIFY(!QFileInfo::exists(at(QStringLiteral("d/refs"))));

    // A link in the backup folder is no earlier copy: a records file there is asked about,
    // then replaced; the copy's folder as a link is named, and neither written through nor
    // replaced.
    const QString again = put(QStringLiteral("e/refs.ref"), "new");
    QDir().mkdir(at(QStringLiteral("b")));
    QVERIFY(QFile::link(outside, at(QStringLiteral("b/refs.ref"))));
    QVERIFY(QFile::link(at(QStringLiteral("outside")), at(QStringLiteral("b/refs"))));
    put(QStringLiteral("e/refs/sub/deep.txt"), "overwritten");
    QStringList asked;
    const ReplaceQuestion yes = [&asked](const QString& path, const QString&) {
        asked << path;
        return true;
    };
    QString why;
    QCOMPARE(backup(again, at(QStringLiteral("b")), yes, &why), at(QStringLiteral("b/refs")));
    QVERIFY2(why.contains(QStringLiteral("symbolic link")), qPrintable(why));
    QCOMPARE(TestSupport::readAll(outside), QByteArray("precious"));
    QCOMPARE(TestSupport::readAll(at(QStringLiteral("outside/sub/deep.txt"))), QByteArray("deep"));
    QVERIFY(QFileInfo(at(QStringLiteral("b/refs"))).isSymLink());
    QVERIFY(QFile::remove(at(QStringLiteral("b/refs"))));
    QCOMPARE(backup(again, at(QStringLiteral("b")), yes), QString());
    QCOMPARE(asked, QStringList { at(QStringLiteral("b/refs.ref")) });
    QCOMPARE(TestSupport::readAll(outside), QByteArray("precious"));
    QCOMPARE(TestSupport::readAll(at(QStringLiteral("b/refs.ref"))), QByteArray("new"));
    QVERIFY(!QFileInfo(at(QStringLiteral("b/refs"))).isSymLink());

    // Erasing a folder that is a link removes the link alone.
    QVERIFY(QFile::link(at(QStringLiteral("outside")), at(QStringLiteral("gone"))));
    QCOMPARE(eraseDir(at(QStringLiteral("gone"))), 0);
    QVERIFY(QFile::exists(outside));
}

// A backup holds copies: a linked-files folder kept on another disk, and set files that are
// links to another folder, are copied as what they lead to, so that the backup still holds
// them when that disk or folder is gone. Nothing is written through the links.
void TestDataFileUtilities::backupCopiesWhatLinksLeadTo()
{
    put(QStringLiteral("bigdisk/papers/link/x00001/paper.pdf"), "pdf");
    put(QStringLiteral("bigdisk/papers/x.prt"), partialFile(QStringLiteral("x"), 2));
    const QString ref = put(QStringLiteral("s/x.ref"), records("records"));
    put(QStringLiteral("s/x.ovf"), "overflow");
    put(QStringLiteral("s/x.idx"), "index");
    QVERIFY(QFile::link(at(QStringLiteral("bigdisk/papers")), at(QStringLiteral("s/x"))));
    QVERIFY(QDir().mkdir(at(QStringLiteral("bk"))));

    QCOMPARE(backup(ref, at(QStringLiteral("bk"))), QString());
    QVERIFY(!QFileInfo(at(QStringLiteral("bk/x"))).isSymLink());
    QVERIFY(QFileInfo(at(QStringLiteral("bk/x"))).isDir());
    QVERIFY(QDir(at(QStringLiteral("bigdisk"))).removeRecursively());
    QCOMPARE(
        TestSupport::readAll(at(QStringLiteral("bk/x/link/x00001/paper.pdf"))), QByteArray("pdf"));
    QCOMPARE(TestSupport::readAll(at(QStringLiteral("bk/x/x.prt"))).size(), 612);
    QVERIFY(QFileInfo(at(QStringLiteral("s/x"))).isSymLink()); // the set's link stays

    // Set files that are links ("alias/x.* -> ../real/x.*").
    put(QStringLiteral("real/y.ref"), records("real records", 'B'));
    put(QStringLiteral("real/y.ovf"), "real overflow");
    put(QStringLiteral("real/y.idx"), "real index");
    QVERIFY(QDir().mkdir(at(QStringLiteral("alias"))));
    for (const QString& suffix :
        { QStringLiteral(".ref"), QStringLiteral(".ovf"), QStringLiteral(".idx") })
        QVERIFY(QFile::link(
            QStringLiteral("../real/y") + suffix, at(QStringLiteral("alias/y")) + suffix));
    QCOMPARE(backup(at(QStringLiteral("alias/y.ref")), at(QStringLiteral("bk"))), QString());
    // Backed up into the folder its links lead to, a file would be copied onto itself.
    QString why;
    QCOMPARE(backup(at(QStringLiteral("alias/y.ref")), at(QStringLiteral("real")),
                 ReplaceQuestion(), &why),
        at(QStringLiteral("alias/y.ref")));
    QVERIFY2(why.contains(QStringLiteral("the very file")), qPrintable(why));
    QCOMPARE(TestSupport::readAll(at(QStringLiteral("real/y.ref"))), records("real records", 'B'));
    QVERIFY(QDir(at(QStringLiteral("real"))).removeRecursively());
    for (const QString& suffix :
        { QStringLiteral(".ref"), QStringLiteral(".ovf"), QStringLiteral(".idx") })
        QVERIFY(!QFileInfo(at(QStringLiteral("bk/y")) + suffix).isSymLink());
    QCOMPARE(TestSupport::readAll(at(QStringLiteral("bk/y.ref"))), records("real records", 'B'));
    QCOMPARE(TestSupport::readAll(at(QStringLiteral("bk/y.idx"))), QByteArray("real index"));
    // A second backup of the same set through its links is the same set: replaced unasked.
    put(QStringLiteral("real/y.ref"), records("real records", 'B'));
    put(QStringLiteral("real/y.ovf"), "real overflow");
    put(QStringLiteral("real/y.idx"), "real index 2");
    QCOMPARE(backup(at(QStringLiteral("alias/y.ref")), at(QStringLiteral("bk"))), QString());
    QCOMPARE(TestSupport::readAll(at(QStringLiteral("bk/y.idx"))), QByteArray("real index 2"));
}

void TestDataFileUtilities::backupStopsAtALinkItCannotCopy_data()
{
    QTest::addColumn<QString>("link"); // inside the set's folder s/x
    QTest::addColumn<QString>("leadsTo");
    QTest::addColumn<QString>("said");
    QTest::newRow("leads nowhere") << "link/gone"
                                   << "nowhere"
                                   << "does not exist";
    QTest::newRow("back into the folder") << "link/loop"
                                          << "s/x"
                                          << "holds the link itself";
    QTest::newRow("to a folder holding the backup") << "link/up"
                                                    << "."
                                                    << "holds the backup";
    QTest::newRow("to a pipe") << "link/pipe"
                               << "fifo"
                               << "no file or folder";
}

void TestDataFileUtilities::backupStopsAtALinkItCannotCopy()
{
    QFETCH(QString, link);
    QFETCH(QString, leadsTo);
    QFETCH(QString, said);
    const QString ref = put(QStringLiteral("s/x.ref"), records("records"));
    put(QStringLiteral("s/x/link/x00001/paper.pdf"), "pdf");
    QCOMPARE(::mkfifo(QFile::encodeName(at(QStringLiteral("fifo"))).constData(), 0600), 0);
    // An earlier backup stays as it was.
    const QString earlier = put(QStringLiteral("bk/x.ref"), records("earlier"));
    QVERIFY(QFile::link(QDir::cleanPath(at(leadsTo)), at(QStringLiteral("s/x/")) + link));
    const QStringList before = entries(at(QStringLiteral("bk")));

    QString why;
    const QString stop = backup(ref, at(QStringLiteral("bk")), ReplaceQuestion(), &why);
    QCOMPARE(stop, at(QStringLiteral("s/x/")) + link);
    QVERIFY2(why.startsWith(stop) && why.contains(said), qPrintable(why));
    QVERIFY2(why.contains(QDir::cleanPath(at(leadsTo))), qPrintable(why));
    QCOMPARE(entries(at(QStringLiteral("bk"))), before);
    QCOMPARE(TestSupport::readAll(earlier), records("earlier"));
    QVERIFY(QFileInfo(at(QStringLiteral("s/x/")) + link).isSymLink());
}

void TestDataFileUtilities::eraseDirLeavesHiddenFiles()
{
    put(QStringLiteral("t/a/b/c.txt"));
    put(QStringLiteral("t/d.txt"));
    QCOMPARE(eraseDir(at(QStringLiteral("t"))), 0);
    QVERIFY(!QFileInfo::exists(at(QStringLiteral("t"))));

    put(QStringLiteral("h/.hidden"));
    put(QStringLiteral("h/visible"));
    QVERIFY(eraseDir(at(QStringLiteral("h"))) >= 1);
    QVERIFY(QFile::exists(at(QStringLiteral("h/.hidden"))));
    QVERIFY(!QFile::exists(at(QStringLiteral("h/visible"))));
}

void TestDataFileUtilities::backupDirIntoItself()
{
    put(QStringLiteral("s/f"));
    QCOMPARE(backupDir(at(QStringLiteral("s")), at(QStringLiteral("s/copy"))),
        at(QStringLiteral("s/copy")));
    QVERIFY(!QFileInfo::exists(at(QStringLiteral("s/copy"))));
    // A data file named like the folder "deleted" cannot be copied into itself.
    const QString ref = put(QStringLiteral("d/deleted.ref"));
    put(QStringLiteral("d/deleted/old.ref"));
    QVERIFY(!deleteAll(ref).isEmpty());
    QVERIFY(QFile::exists(ref));
    QVERIFY(QFile::exists(at(QStringLiteral("d/deleted/old.ref"))));

    QCOMPARE(backupDir(at(QStringLiteral("missing")), at(QStringLiteral("made"))), QString());
    QVERIFY(QFileInfo(at(QStringLiteral("made"))).isDir());
}

void TestDataFileUtilities::onlyTheSetIsTouched()
{
    const QString ref = put(QStringLiteral("d/paper.ref"), "records");
    put(QStringLiteral("d/paper.ovf"), "overflow");
    put(QStringLiteral("d/paper.idx"), "index");
    put(QStringLiteral("d/paper/link/f"), "link");
    put(QStringLiteral("d/paper/paper.prt"), partialFile(QStringLiteral("paper"), 1));
    put(QStringLiteral("d/own.prt"), partialFile(QStringLiteral("paper"), 2));
    // Files that share the name but are not the set's, and another set's partial file.
    const QMap<QString, QByteArray> others {
        { QStringLiteral("d/paper.pdf"), "pdf" },
        { QStringLiteral("d/paper.tex"), "tex" },
        { QStringLiteral("d/paper.ref.bak"), "bak" },
        { QStringLiteral("d/upper.prt"), partialFile(QStringLiteral("PAPER"), 2) },
        { QStringLiteral("b/paper.txt"), "unrelated" },
    };
    for (auto it = others.begin(); it != others.end(); ++it)
        put(it.key(), it.value());
    const QStringList pipes { at(QStringLiteral("d/x.prt")), at(QStringLiteral("d/paper/pipe")),
        at(QStringLiteral("d/paper/link/pipe.prt")) };
    for (const QString& pipe : pipes)
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QDir().mkdir(at(QStringLiteral("d/deleted")));

    PipeWatch watch(pipes);
    QCOMPARE(findPartialFiles(at(QStringLiteral("d"))),
        (QStringList { at(QStringLiteral("d/own.prt")), at(QStringLiteral("d/upper.prt")) }));
    QCOMPARE(backup(ref, at(QStringLiteral("b"))), QString());
    QCOMPARE(entries(at(QStringLiteral("b"))),
        (QStringList { "own.prt", "paper", "paper.idx", "paper.ovf", "paper.ref", "paper.txt" }));
    QCOMPARE(entries(at(QStringLiteral("b/paper"))), (QStringList { "link", "paper.prt" }));

    // The pipes in the set's own folder cannot go and are named, so nothing goes.
    QString why;
    bool nothingDeleted = false;
    QCOMPARE(
        deleteAll(ref, ReplaceQuestion(), &why, &nothingDeleted), at(QStringLiteral("d/paper")));
    QVERIFY(nothingDeleted);
    QVERIFY(!watch.wasOpened());
    for (const QString& pipe : pipes.mid(1))
        QVERIFY2(why.contains(pipe + QStringLiteral(": it is a named pipe")), qPrintable(why));
    QCOMPARE(entries(at(QStringLiteral("d"))),
        (QStringList { "deleted", "own.prt", "paper", "paper.idx", "paper.ovf", "paper.pdf",
            "paper.ref", "paper.ref.bak", "paper.tex", "upper.prt", "x.prt" }));
    QCOMPARE(entries(at(QStringLiteral("d/deleted"))), QStringList());
    QCOMPARE(entries(at(QStringLiteral("d/paper"))), (QStringList { "link", "paper.prt", "pipe" }));
    QCOMPARE(entries(at(QStringLiteral("d/paper/link"))), (QStringList { "f", "pipe.prt" }));
    for (auto it = others.begin(); it != others.end(); ++it)
        QCOMPARE(TestSupport::readAll(at(it.key())), it.value());
}

void TestDataFileUtilities::backupAsksBeforeReplacingOtherFiles()
{
    const QString ref = put(QStringLiteral("d/paper.ref"), records("records"));
    const QByteArray own = partialFile(QStringLiteral("paper"), 3);
    put(QStringLiteral("d/saved.prt"), own);
    const QByteArray foreign = partialFile(QStringLiteral("other"), 1);
    const QString target = put(QStringLiteral("b/saved.prt"), foreign);

    QStringList asked;
    bool answer = false;
    const ReplaceQuestion question = [&](const QString& path, const QString&) {
        asked.append(path);
        return answer;
    };
    // Without a question, or with a no, nothing at all is copied.
    QCOMPARE(backup(ref, at(QStringLiteral("b"))), target);
    QCOMPARE(backup(ref, at(QStringLiteral("b")), question), target);
    QCOMPARE(asked, QStringList { target });
    QCOMPARE(entries(at(QStringLiteral("b"))), QStringList { "saved.prt" });
    QCOMPARE(TestSupport::readAll(target), foreign);
    // The deleted folder is a backup folder too.
    put(QStringLiteral("d/deleted/saved.prt"), "notes");
    QCOMPARE(deleteAll(ref), at(QStringLiteral("d/deleted/saved.prt")));
    QCOMPARE(TestSupport::readAll(ref), records("records"));

    answer = true;
    QCOMPARE(backup(ref, at(QStringLiteral("b")), question), QString());
    QCOMPARE(TestSupport::readAll(target), own);
    // An earlier copy from the same set is replaced without asking.
    asked.clear();
    put(QStringLiteral("d/saved.prt"), partialFile(QStringLiteral("paper"), 4));
    QCOMPARE(backup(ref, at(QStringLiteral("b")), question), QString());
    QVERIFY(asked.isEmpty());
    QCOMPARE(TestSupport::readAll(target).size(), 616);

    // A pipe where a copy must go is neither opened nor replaced.
    QDir().mkdir(at(QStringLiteral("c")));
    const QString pipe = at(QStringLiteral("c/paper.ref"));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    PipeWatch watch({ pipe });
    QCOMPARE(backup(ref, at(QStringLiteral("c")), question), pipe);
    QVERIFY(!watch.wasOpened());
    struct stat st;
    QCOMPARE(::lstat(QFile::encodeName(pipe).constData(), &st), 0);
    QVERIFY(S_ISFIFO(st.st_mode));
}

// A backup: arguments the set's records file, the backup folder and where it must stop.
VORN_TEST_CHILD(datafileutilities_backup)
{
    return backup(arguments.at(0), arguments.at(1)) == arguments.at(2) ? 0 : 1;
}

void TestDataFileUtilities::failedCopyKeepsOlderCopy()
{
    const QString ref = put(QStringLiteral("d/paper.ref"), QByteArray(256 * 1024, 'r'));
    const QString old = put(QStringLiteral("b/paper.ref"), "older copy");
    // A child process whose files cannot grow past 4 KiB stands for a full disk.
    TestSupport::ChildOptions fullDisk;
    fullDisk.fileLimit = 4096;
    const int status = TestSupport::waitChild(TestSupport::startChild(
        "datafileutilities_backup", { ref, at(QStringLiteral("b")), old }, fullDisk));
    QVERIFY(status != -1);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(TestSupport::readAll(old), QByteArray("older copy"));
    // The folder made for the set's own folder goes again with the copies not made.
    QCOMPARE(entries(at(QStringLiteral("b"))), (QStringList { "paper.ref" }));
}

void TestDataFileUtilities::deleteRefusesLinkedKeepingFolder_data()
{
    QTest::addColumn<bool>("dangling");
    QTest::newRow("a link to another folder's set") << false;
    QTest::newRow("a link to nothing yet") << true;
}

// A set shipped with "deleted -> ../victim": the copies would replace the victim's set of
// the same name. Nothing is copied or deleted, and the link is named.
void TestDataFileUtilities::deleteRefusesLinkedKeepingFolder()
{
    QFETCH(bool, dangling);
    const QString ref = put(QStringLiteral("d/refs.ref"), "records");
    put(QStringLiteral("d/refs.ovf"), "overflow");
    put(QStringLiteral("d/refs.idx"), "index");
    put(QStringLiteral("d/refs/link/f"), "link");
    if (!dangling) {
        put(QStringLiteral("victim/refs.ref"), "victim records");
        put(QStringLiteral("victim/refs.ovf"), "victim overflow");
        put(QStringLiteral("victim/refs/link/g"), "victim link");
    }
    QVERIFY(QFile::link(QStringLiteral("../victim"), at(QStringLiteral("d/deleted"))));
    const auto before = TestSupport::treeSnapshot(dir->path());
    QCOMPARE(deleteAll(ref), at(QStringLiteral("d/deleted")));
    QCOMPARE(TestSupport::treeSnapshot(dir->path()), before);
}

// A set that a window holds for writing is neither copied nor deleted; while a set is
// copied and deleted, no window can take it for writing.
void TestDataFileUtilities::deleteHoldsTheSet()
{
    const QString ref = put(QStringLiteral("d/refs.ref"), "records");
    put(QStringLiteral("d/refs.ovf"), "overflow");
    put(QStringLiteral("d/saved.prt"), partialFile(QStringLiteral("refs"), 2));
    put(QStringLiteral("d/deleted/saved.prt"), "notes");
    const auto before = TestSupport::treeSnapshot(dir->path());
    const auto lockOf = [&ref]() {
        const int fd = ::open(QFile::encodeName(ref).constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    };
    const int writer = lockOf();
    QVERIFY(writer >= 0);
    QCOMPARE(deleteAll(ref, [](const QString&, const QString&) { return true; }), ref);
    QCOMPARE(TestSupport::treeSnapshot(dir->path()), before);
    ::close(writer);
    // Asked in the middle of the deletion: the lock is taken.
    bool lockedMeanwhile = false;
    QCOMPARE(deleteAll(ref,
                 [&](const QString&, const QString&) {
                     const int fd = lockOf();
                     lockedMeanwhile = fd < 0;
                     if (fd >= 0)
                         ::close(fd);
                     return true;
                 }),
        QString());
    QVERIFY(lockedMeanwhile);
    QVERIFY(!QFileInfo::exists(ref));
    QCOMPARE(TestSupport::readAll(at(QStringLiteral("d/deleted/refs.ref"))), QByteArray("records"));
}

// A pipe named like the records file is not opened to take the writer's lock.
void TestDataFileUtilities::deleteOfAPipe()
{
    QDir().mkpath(at(QStringLiteral("d")));
    const QString pipe = at(QStringLiteral("d/refs.ref"));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    put(QStringLiteral("d/refs.ovf"), "overflow");
    PipeWatch watch({ pipe });
    deleteAll(pipe);
    QVERIFY(!watch.wasOpened());
    struct stat st;
    QCOMPARE(::lstat(QFile::encodeName(pipe).constData(), &st), 0);
    QVERIFY(S_ISFIFO(st.st_mode));
}

void TestDataFileUtilities::failingDiskKeepsEarlierFiles_data()
{
    QTest::addColumn<bool>("deleting");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("stoppedAt");
    QTest::addColumn<QString>("reason");
    enum { EverySync, OverflowSync, FullDisk };
    for (const bool deleting : { false, true }) {
        const QByteArray what = deleting ? "delete, " : "backup, ";
        QTest::newRow(what + "every sync fails") << deleting << int(EverySync) << "refs/link/f"
                                                 << "Input/output error";
        QTest::newRow(what + "the overflow copy's sync fails")
            << deleting << int(OverflowSync) << "refs.ovf"
            << "Input/output error";
        QTest::newRow(what + "the disk fills at the overflow copy")
            << deleting << int(FullDisk) << "refs.ovf"
            << "File too large";
    }
}

// A backup (or the copies of a deletion) that fails on the disk leaves the earlier copies
// byte for byte as they were and the set whole, and says the system's reason; the next
// try on a sound disk replaces all of them.
void TestDataFileUtilities::failingDiskKeepsEarlierFiles()
{
    QFETCH(bool, deleting);
    QFETCH(int, failure);
    QFETCH(QString, stoppedAt);
    QFETCH(QString, reason);
    const QByteArray overflow(300 * 1024, 'o');
    const QString ref = put(QStringLiteral("d/refs.ref"), records(QByteArray(2000, 'r')));
    put(QStringLiteral("d/refs.ovf"), overflow);
    put(QStringLiteral("d/refs.idx"), QByteArray(3000, 'i'));
    put(QStringLiteral("d/refs/link/f"), "new link");
    put(QStringLiteral("d/saved.prt"), partialFile(QStringLiteral("refs"), 4));
    const QString folder = deleting ? QStringLiteral("d/deleted/") : QStringLiteral("b/");
    put(folder + "refs.ref", records("old records"));
    put(folder + "refs.ovf", "old overflow");
    put(folder + "refs.idx", "old index");
    put(folder + "refs/link/f", "old link");
    put(folder + "refs/link/only-old", "kept");
    const auto before = TestSupport::treeSnapshot(dir->path());

    const auto run = [&](QString* why) {
        return deleting ? deleteAll(ref, ReplaceQuestion(), why)
                        : backup(ref, at(QStringLiteral("b")), ReplaceQuestion(), why);
    };
    QStringList stopped;
    if (failure == 2) {
        // The staged copies of the records file (2,000 bytes) fit; the overflow's does not.
        stopped = runOnFullDisk(64 * 1024, [&]() {
            QString why;
            const QString path = run(&why);
            return QStringList { path, why };
        });
    } else {
        setSyncOverride(failure == 0 ? everySyncFails : overflowSyncFails);
        QString why;
        stopped << run(&why) << why;
        setSyncOverride(nullptr);
    }
    QCOMPARE(stopped, (QStringList { at(folder + stoppedAt), reason }));
    QCOMPARE(TestSupport::treeSnapshot(dir->path()), before);

    QString why;
    QCOMPARE(run(&why), QString());
    QCOMPARE(why, QString());
    QCOMPARE(TestSupport::readAll(at(folder + "refs.ovf")), overflow);
    QCOMPARE(TestSupport::readAll(at(folder + "refs/link/f")), QByteArray("new link"));
    QCOMPARE(TestSupport::readAll(at(folder + "refs/link/only-old")), QByteArray("kept"));
    QCOMPARE(QFileInfo::exists(ref), !deleting);
    // No staged copy is left behind, hidden or not.
    QDirIterator it(dir->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        QVERIFY2(!it.next().contains(QLatin1String(".copy-")), qPrintable(it.filePath()));
}

void TestDataFileUtilities::failedReplacementPutsEarlierCopiesBack()
{
    const QString ref = put(QStringLiteral("d/refs.ref"), records("new records"));
    put(QStringLiteral("d/refs.ovf"), "new overflow");
    put(QStringLiteral("d/refs.idx"), QByteArray(7777, 'i'));
    put(QStringLiteral("d/refs/link/f"), "new link");
    put(QStringLiteral("d/refs/link/added"), "added");
    put(QStringLiteral("b/refs.ref"), records("old records"));
    put(QStringLiteral("b/refs.ovf"), "old overflow");
    put(QStringLiteral("b/refs/link/f"), "old link");
    QVERIFY(QFile::link(at(QStringLiteral("b/refs.ref")), at(QStringLiteral("b/refs/link/g"))));
    put(QStringLiteral("d/refs/link/g"), "a file where a link was");
    blockedTarget = at(QStringLiteral("b/refs.idx"));
    auto expected = TestSupport::treeSnapshot(dir->path());
    expected.insert(QStringLiteral("b/refs.idx"), "<folder>");
    expected.insert(QStringLiteral("b/refs.idx/in the way"), "<folder>");

    setSyncOverride(blockWhileSyncing);
    QString why;
    QCOMPARE(backup(ref, at(QStringLiteral("b")), ReplaceQuestion(), &why), blockedTarget);
    setSyncOverride(nullptr);
    QCOMPARE(why, QStringLiteral("Is a directory"));
    QCOMPARE(TestSupport::treeSnapshot(dir->path()), expected);
}

// A set file whose name is as long as a name can be still has a temporary name for its copy.
void TestDataFileUtilities::longestNamesAreCopied()
{
    const QString base(251, QLatin1Char('n'));
    const QString ref = put("d/" + base + ".ref", records("records"));
    put("d/" + base + ".ovf", "overflow");
    put("b/" + base + ".ref", records("old records"));
    put("b/" + base + ".ovf", "old overflow");
    QDir().mkdir(at(QStringLiteral("d/deleted")));
    QString why;
    QCOMPARE(backup(ref, at(QStringLiteral("b")), ReplaceQuestion(), &why), QString());
    QCOMPARE(TestSupport::readAll(at("b/" + base + ".ovf")), QByteArray("overflow"));
    QCOMPARE(deleteAll(ref, ReplaceQuestion(), &why), QString());
    QCOMPARE(TestSupport::readAll(at("d/deleted/" + base + ".ref")), records("records"));
    QVERIFY(!QFileInfo::exists(ref));
}

void TestDataFileUtilities::copiesAreReadBack_data()
{
    QTest::addColumn<QByteArray>("copy");
    QTest::addColumn<bool>("same");
    QTest::addColumn<QString>("reason");
    const QByteArray original = QByteArray(200000, 'a') + "tail";
    QByteArray flipped = original;
    flipped[150000] = 'b';
    QTest::newRow("same bytes") << original << true << "";
    QTest::newRow("cut short") << original.left(65536) << false << "does not have the size";
    QTest::newRow("one byte differs") << flipped << false << "does not read back";
    QTest::newRow("empty copy") << QByteArray() << false << "does not have the size";
}

void TestDataFileUtilities::copiesAreReadBack()
{
    QFETCH(QByteArray, copy);
    QFETCH(bool, same);
    QFETCH(QString, reason);
    const QString original = put(QStringLiteral("original"), QByteArray(200000, 'a') + "tail");
    const QString copied = put(QStringLiteral("copy"), copy);
    QString why;
    QCOMPARE(verifyCopy(copied, original, &why), same);
    QVERIFY2(why.contains(reason), qPrintable(why));
    if (!same)
        QVERIFY2(why.contains(copied), qPrintable(why));
    // A copy that is missing, or a link, is no copy.
    QVERIFY(!verifyCopy(at(QStringLiteral("missing")), original, &why));
    QCOMPARE(why, QStringLiteral("No such file or directory"));
    QVERIFY(QFile::link(original, at(QStringLiteral("link"))));
    QVERIFY(!verifyCopy(at(QStringLiteral("link")), original, &why));
}

VORN_TEST_GUILESS_MAIN(TestDataFileUtilities)
#include "tst_datafileutilities.moc"
