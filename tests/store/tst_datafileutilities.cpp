#include "datafileutilities.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// A partial file saved from the set base, holding entries 16-bit entries.
static QByteArray partialFile(const QString& base, int entries, int extraBytes = 0)
{
    QByteArray bytes(608, '\0');
    const QByteArray sig = TestSupport::utf16le(QStringLiteral("RefDataFile"));
    bytes.replace(0, sig.size(), sig);
    const QByteArray name = TestSupport::utf16le(base);
    bytes.replace(24, name.size(), name);
    bytes.append(QByteArray(2 * entries + extraBytes, '\1'));
    return bytes;
}

class TestDataFileUtilities : public QObject
{
    Q_OBJECT
private slots:
    void init();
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
    void eraseDirLeavesHiddenFiles();
    void backupDirIntoItself();
    void pipesAreNotCopied();
    void fullDiskKeepsEarlierCopies();

private:
    QString put(const QString& relative, const QByteArray& bytes = QByteArray("x"));
    QString at(const QString& relative) const { return dir->path() + QLatin1Char('/') + relative; }
    QScopedPointer<QTemporaryDir> dir;
};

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
    const QString ref = put(QStringLiteral("d/refs.ref"), "first");
    put(QStringLiteral("b/unrelated.txt"), "keep");
    QCOMPARE(backup(ref, at(QStringLiteral("b"))), QString());
    put(QStringLiteral("d/refs.ref"), "second");
    QCOMPARE(backup(ref, at(QStringLiteral("b"))), QString());
    QCOMPARE(TestSupport::readAll(at(QStringLiteral("b/refs.ref"))), QByteArray("second"));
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
    QVERIFY(QFile::link(outside, at(QStringLiteral("d/refs.txt"))));
    QVERIFY(QFile::link(at(QStringLiteral("nowhere")), at(QStringLiteral("d/refs/dangling"))));
    QDir().mkdir(at(QStringLiteral("d/deleted")));

    QCOMPARE(deleteAll(ref), QString());
    // The links went into the copy as links and out of the set; what they point at stays.
    QCOMPARE(TestSupport::readAll(outside), QByteArray("precious"));
    QVERIFY(QFile::exists(at(QStringLiteral("outside/sub/deep.txt"))));
    QVERIFY(QFileInfo(at(QStringLiteral("d/deleted/refs/linked"))).isSymLink());
    QVERIFY(QFileInfo(at(QStringLiteral("d/deleted/refs/file-link"))).isSymLink());
    QVERIFY(QFileInfo(at(QStringLiteral("d/deleted/refs.txt"))).isSymLink());
    QVERIFY(QFileInfo(at(QStringLiteral("d/deleted/refs/dangling"))).isSymLink());
    QVERIFY(!QFileInfo(at(QStringLiteral("d/refs.txt"))).isSymLink());
    QVERIFY(!QFileInfo::exists(at(QStringLiteral("d/refs"))));

    // A link in the backup folder is replaced, never written through.
    const QString again = put(QStringLiteral("e/refs.ref"), "new");
    QDir().mkdir(at(QStringLiteral("b")));
    QVERIFY(QFile::link(outside, at(QStringLiteral("b/refs.ref"))));
    QVERIFY(QFile::link(at(QStringLiteral("outside")), at(QStringLiteral("b/refs"))));
    put(QStringLiteral("e/refs/sub/deep.txt"), "overwritten");
    QCOMPARE(backup(again, at(QStringLiteral("b"))), QString());
    QCOMPARE(TestSupport::readAll(outside), QByteArray("precious"));
    QCOMPARE(TestSupport::readAll(at(QStringLiteral("outside/sub/deep.txt"))), QByteArray("deep"));
    QCOMPARE(TestSupport::readAll(at(QStringLiteral("b/refs.ref"))), QByteArray("new"));
    QVERIFY(!QFileInfo(at(QStringLiteral("b/refs"))).isSymLink());

    // Erasing a folder that is a link removes the link alone.
    QVERIFY(QFile::link(at(QStringLiteral("outside")), at(QStringLiteral("gone"))));
    QCOMPARE(eraseDir(at(QStringLiteral("gone"))), 0);
    QVERIFY(QFile::exists(outside));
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

void TestDataFileUtilities::pipesAreNotCopied()
{
    // Reading a pipe would block for ever; the alarm turns such a hang into a failure.
    const QString ref = put(QStringLiteral("d/a.ref"), "records");
    QCOMPARE(mkfifo(QFile::encodeName(at(QStringLiteral("d/a.idx"))).constData(), 0600), 0);
    QDir().mkdir(at(QStringLiteral("d/deleted")));
    alarm(20);
    QCOMPARE(deleteAll(ref), at(QStringLiteral("d/deleted/a.idx")));
    QCOMPARE(TestSupport::readAll(ref), QByteArray("records"));

    const QString other = put(QStringLiteral("e/b.ref"), "other");
    put(QStringLiteral("e/b/keep.txt"), "keep");
    QCOMPARE(mkfifo(QFile::encodeName(at(QStringLiteral("e/b/pipe"))).constData(), 0600), 0);
    QDir().mkdir(at(QStringLiteral("e/deleted")));
    QCOMPARE(deleteAll(other), at(QStringLiteral("e/deleted/b/pipe")));
    alarm(0);
    QCOMPARE(TestSupport::readAll(other), QByteArray("other"));
    QCOMPARE(TestSupport::readAll(at(QStringLiteral("e/b/keep.txt"))), QByteArray("keep"));
}

void TestDataFileUtilities::fullDiskKeepsEarlierCopies()
{
    const QString ref = put(QStringLiteral("s/a.ref"), QByteArray(5000, 'n'));
    put(QStringLiteral("s/a/memo.txt"), QByteArray(5000, 'm'));
    put(QStringLiteral("b/a.ref"), "old copy");
    put(QStringLiteral("b/a/memo.txt"), "old memo");
    // The child can write no file beyond 1000 bytes, as on a full disk.
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit { 1000, 1000 };
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(backup(ref, at(QStringLiteral("b"))).isEmpty() ? 1 : 0);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the failed copy was not reported");
    QCOMPARE(TestSupport::readAll(at(QStringLiteral("b/a.ref"))), QByteArray("old copy"));
    QCOMPARE(TestSupport::readAll(at(QStringLiteral("b/a/memo.txt"))), QByteArray("old memo"));
    QCOMPARE(QDir(at(QStringLiteral("b/a"))).entryList(QDir::AllEntries | QDir::Hidden
                 | QDir::System | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("memo.txt") });
}

VORN_TEST_GUILESS_MAIN(TestDataFileUtilities)
#include "tst_datafileutilities.moc"
