/*
 * Drives TargetFile with real files, pipes, devices, sockets and folders, and checks both what it
 * reports and what is left on disk. Most cases make a target in one shared temporary folder, call
 * open(), put bytes into device(), then commit() or cancelWriting(), and compare bytes, reason and
 * directory. For a pipe the bytes wait until commit(), so trouble with its reader shows there and
 * not at the write. The stall limit and the refusal callback are static, so the cases that change
 * them put them back through scope guards.
 */
#include "savefilecommit.h"
#include "specialfiles.h"
#include "targetfile.h"
#include "testsupport.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>
#include <sys/file.h>
#include <thread>

// Where a list, an export or transfer text goes: a file is replaced whole, a pipe or a
// device is written into, other kinds are refused by name.
class TestTargetFile : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this slot before the test functions, and runs a slot ending in _data to fill the
    // rows of the function it is named after.
    void initTestCase();
    void targets_data();
    void targets();
    void brokenPipeIsAFailure();
    void stalledReaderIsAFailure();
    void fullDeviceIsAFailure();
    void refusedKinds_data();
    void refusedKinds();
    void twoWritersStayWhole();
    void writerHeldTooLongIsAFailure();
    void refusalComesFirst();
    void notAFileNamesTheKind();
    void fileThatCameAfterTheChoice_data();
    void fileThatCameAfterTheChoice();
    void writtenSinceOpened_data();
    void writtenSinceOpened();

private:
    // Shared by the test functions and removed with the test object, so each function has to use
    // names of its own in it.
    QTemporaryDir folder;
};

// If this fails, QtTest runs none of the test functions, so they can rely on the folder.
void TestTargetFile::initTestCase()
{
    QVERIFY(folder.isValid());
}

// The row order matters to the last check in targets(), which lists names by prefix: "old file"
// becomes old-file and has to run before old-file--cancelled exists. The same holds for pipe and
// pipe--cancelled.
void TestTargetFile::targets_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("direct");
    QTest::addColumn<bool>("cancel");
    QTest::newRow("new file") << "new" << false << false;
    QTest::newRow("old file") << "old" << false << false;
    QTest::newRow("old file, cancelled") << "old" << false << true;
    QTest::newRow("pipe") << "pipe" << true << false;
    QTest::newRow("pipe, cancelled") << "pipe" << true << true;
    QTest::newRow("link to a pipe") << "link" << true << false;
    QTest::newRow("character device") << "device" << true << false;
}

void TestTargetFile::targets()
{
    QFETCH(QString, kind);
    QFETCH(bool, direct);
    QFETCH(bool, cancel);
    // The row's tag gives the file name, with everything but small letters turned into a hyphen:
    // "pipe, cancelled" becomes pipe--cancelled.
    const QString base = folder.filePath(
        QString::fromLatin1(QTest::currentDataTag())
            .replace(QRegularExpression(QStringLiteral("[^a-z]")), QStringLiteral("-")));
    QString path = base;
    const QByteArray old("old bytes\n");
    // 10 bytes taken 20000 times make 200000, while a Linux pipe holds 65536 by default.
    const QByteArray fresh = QByteArray("new bytes ").repeated(20000);
    if (kind == QLatin1String("old"))
        QVERIFY(TestSupport::writeAll(path, old));
    if (kind == QLatin1String("pipe") || kind == QLatin1String("link"))
        QCOMPARE(::mkfifo(QFile::encodeName(base).constData(), 0600), 0);
    if (kind == QLatin1String("link")) {
        path = base + QStringLiteral(".link");
        QVERIFY(QFile::link(base, path));
    }
    if (kind == QLatin1String("device"))
        path = QStringLiteral("/dev/null");
    // The reader has to exist before open(), which refuses a pipe that nobody reads. It is tied to
    // base and not to path, so the link row gets its reader on the pipe behind the link. In the
    // file and device rows the pointer stays null.
    std::unique_ptr<TestSupport::PipeReader> reader;
    if (TestSupport::isPipe(base))
        reader = std::make_unique<TestSupport::PipeReader>(base);

    TargetFile target(path);
    QVERIFY2(target.open(), qPrintable(target.errorString()));
    QCOMPARE(target.isDirect(), direct);
    // Larger than a pipe's buffer: the reader takes it while it is sent.
    QVERIFY(writeWhole(target.device(), fresh));
    if (cancel) {
        target.cancelWriting();
    } else {
        QString reason;
        QVERIFY2(target.commit(&reason), qPrintable(reason));
    }
    if (reader) {
        // After a cancel the reader gets nothing, although all bytes had gone into device() by
        // then: they are passed on only by commit().
        QCOMPARE(reader->received(), cancel ? QByteArray() : fresh);
        QVERIFY(TestSupport::isPipe(base));
    } else if (kind != QLatin1String("device")) {
        QCOMPARE(TestSupport::readAll(path), cancel ? old : fresh);
    }
    // The link itself must survive: writing goes through it to the pipe and does not put a file in
    // its place.
    if (kind == QLatin1String("link"))
        QCOMPARE(QFileInfo(path).symLinkTarget(), base);
    // Nothing is left beside the target.
    const QFileInfo named(base);
    // The link row expects 2 entries, the pipe and its .link. The device row expects 0, as nothing
    // was ever made under base. QDir::System is needed because entryList() leaves pipes out
    // without it.
    QCOMPARE(QDir(named.path())
                 .entryList({ named.fileName() + QStringLiteral("*") },
                     QDir::AllEntries | QDir::System | QDir::Hidden)
                 .size(),
        kind == QLatin1String("link")         ? 2
            : kind == QLatin1String("device") ? 0
                                              : 1);
}

// The reader went away after the pipe was opened: the write fails with the system's
// reason, and the broken pipe ends nothing but the write.
void TestTargetFile::brokenPipeIsAFailure()
{
    const QString path = folder.filePath(QStringLiteral("gone"));
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // O_NONBLOCK lets the read end open at once. A blocking open would wait for a writer, which
    // comes only later in this same thread.
    const int readEnd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(readEnd >= 0);
    TargetFile target(path);
    QVERIFY2(target.open(), qPrintable(target.errorString()));
    QVERIFY(writeWhole(target.device(), QByteArray("lost")));
    ::close(readEnd);
    QString reason;
    // EPIPE has to arrive as a failed commit(). Under the default action for SIGPIPE the whole
    // test process would end here.
    QVERIFY(!target.commit(&reason));
    QCOMPARE(reason, QString::fromLocal8Bit(std::strerror(EPIPE)));
    QVERIFY(TestSupport::isPipe(path));
}

// A program that holds the pipe open but reads nothing cannot hold the writer for ever.
void TestTargetFile::stalledReaderIsAFailure()
{
    const QString path = folder.filePath(QStringLiteral("stalled"));
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    const int readEnd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(readEnd >= 0);
    // A failing QVERIFY or QCOMPARE returns from the function on the spot, so a plain close at the
    // end could be skipped. The guard runs on each way out.
    const auto closeReader = qScopeGuard([readEnd]() { ::close(readEnd); });
    // The limit is static and would stay in force for later test functions. It is lowered to keep
    // the wait short and set to 30000 again on leaving.
    TargetFile::setStallLimit(50);
    const auto restore = qScopeGuard([]() { TargetFile::setStallLimit(30000); });
    TargetFile target(path);
    QVERIFY2(target.open(), qPrintable(target.errorString()));
    // More than the pipe holds.
    QVERIFY(writeWhole(target.device(), QByteArray(4 << 20, 'x')));
    QString reason;
    QVERIFY(!target.commit(&reason));
    // The message counts in whole seconds: the limit of 50 set above is told as 1, not as 0.
    QCOMPARE(reason, QStringLiteral("nothing was read from %1 for 1 seconds").arg(path));
    QVERIFY(TestSupport::isPipe(path));
}

// A device that takes no bytes says so.
void TestTargetFile::fullDeviceIsAFailure()
{
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("this system has no /dev/full");
    TargetFile target(QStringLiteral("/dev/full"));
    // Opening the device and filling device() both succeed. ENOSPC appears only when commit()
    // sends the bytes.
    QVERIFY2(target.open(), qPrintable(target.errorString()));
    QVERIFY(target.isDirect());
    QVERIFY(writeWhole(target.device(), QByteArray("lost")));
    QString reason;
    QVERIFY(!target.commit(&reason));
    QCOMPARE(reason, QString::fromLocal8Bit(std::strerror(ENOSPC)));
}

// The %1 in these texts stands for the path, which is known only in refusedKinds() and is filled
// in there.
void TestTargetFile::refusedKinds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("says");
    QTest::newRow("pipe without a reader") << "pipe"
                                           << "%1 is a named pipe that no program is reading";
    QTest::newRow("socket") << "socket"
                            << "%1 is a socket, which cannot be written as a file";
    QTest::newRow("folder") << "folder"
                            << "%1 is a folder, which cannot be written as a file";
}

void TestTargetFile::refusedKinds()
{
    QFETCH(QString, kind);
    QFETCH(QString, says);
    const QString path = folder.filePath(QStringLiteral("refused-") + kind);
    // Stays -1 in the rows without a socket, and the guard below then closes nothing.
    int server = -1;
    if (kind == QLatin1String("pipe")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else {
        server = TestSupport::boundSocket(path);
        QVERIFY(server >= 0);
    }
    // The lambda copies server, so the guard has to be made after the branches above have set it.
    const auto closeServer = qScopeGuard([server]() {
        if (server >= 0)
            ::close(server);
    });
    // lstat() looks at the name itself. The same inode and mode before and after show that the
    // refused entry was neither replaced nor given other rights.
    struct stat before;
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &before), 0);
    TargetFile target(path);
    QVERIFY(!target.open());
    QCOMPARE(target.errorString(), QString(says).replace(QStringLiteral("%1"), path));
    struct stat after;
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
}

// Two exports into one pipe at once: the reader gets each whole, one after the other,
// never their bytes mixed.
void TestTargetFile::twoWritersStayWhole()
{
    const QString path = folder.filePath(QStringLiteral("shared"));
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    TestSupport::PipeReader reader(path);
    QVERIFY(reader.isOpen());
    // Each more than the pipe holds, so that neither goes in one write.
    const QByteArray first(1 << 20, 'a');
    const QByteArray second(1 << 20, 'b');
    // Both are open before either sends, as two programs would be.
    TargetFile one(path);
    TargetFile two(path);
    QVERIFY2(one.open(), qPrintable(one.errorString()));
    QVERIFY2(two.open(), qPrintable(two.errorString()));
    QVERIFY(writeWhole(one.device(), first));
    QVERIFY(writeWhole(two.device(), second));
    // Each thread writes its own element, and both are read only after the joins, so no lock is
    // needed. The check stays out of the lambdas because a failing QVERIFY there would leave only
    // the lambda.
    bool sent[2] = { false, false };
    std::thread sendOne([&one, &sent]() { sent[0] = one.commit(); });
    std::thread sendTwo([&two, &sent]() { sent[1] = two.commit(); });
    sendOne.join();
    sendTwo.join();
    QVERIFY(sent[0] && sent[1]);
    const QByteArray got = reader.received();
    // Which writer goes first is left open. Either way the reader must get 2 MiB made of one
    // unbroken run of each letter.
    QVERIFY(got == first + second || got == second + first);
}

// A writer that keeps the pipe for itself holds another no longer than the stall limit.
void TestTargetFile::writerHeldTooLongIsAFailure()
{
    const QString path = folder.filePath(QStringLiteral("held"));
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    TestSupport::PipeReader reader(path);
    QVERIFY(reader.isOpen());
    // With O_NONBLOCK, opening a pipe for writing fails while nobody reads it, so the PipeReader
    // has to come first.
    const int other = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
    QVERIFY(other >= 0);
    const auto closeOther = qScopeGuard([other]() { ::close(other); });
    // A flock() lock belongs to the open file description and not to the process, so this
    // descriptor can shut out the target's own even though both live in one program.
    QCOMPARE(::flock(other, LOCK_EX), 0);
    TargetFile::setStallLimit(50);
    const auto restore = qScopeGuard([]() { TargetFile::setStallLimit(30000); });
    TargetFile target(path);
    QVERIFY2(target.open(), qPrintable(target.errorString()));
    QVERIFY(writeWhole(target.device(), QByteArray("waiting")));
    QString reason;
    QVERIFY(!target.commit(&reason));
    // The pipe has a live reader here, so the lock is what holds commit() up, and the reason has
    // to name the other writer instead of a stalled reader.
    QCOMPARE(reason, QStringLiteral("another program was writing into %1 for 1 seconds").arg(path));
    QVERIFY(TestSupport::isPipe(path));
}

// What the store refuses (a file of an open data-file set) is refused before anything is
// made, whatever the target is.
void TestTargetFile::refusalComesFirst()
{
    const QString path = folder.filePath(QStringLiteral("refused.txt"));
    QVERIFY(TestSupport::writeAll(path, "old"));
    // The callback returns the reason for a refusal. An empty string lets the target through, as
    // other.txt shows further down.
    TargetFile::setRefusal([](const QString& target) {
        return target.endsWith(QLatin1String("refused.txt")) ? QStringLiteral("kept: ") + target
                                                             : QString();
    });
    // Without this the callback would go on judging the targets of later test functions.
    const auto restore = qScopeGuard([]() { TargetFile::setRefusal(nullptr); });
    TargetFile target(path);
    QVERIFY(!target.open());
    QCOMPARE(target.errorString(), QStringLiteral("kept: ") + path);
    QCOMPARE(TestSupport::readAll(path), QByteArray("old"));
    QCOMPARE(
        QDir(folder.path()).entryList({ QStringLiteral("refused.txt*") }, QDir::Files).size(), 1);
    TargetFile other(folder.filePath(QStringLiteral("other.txt")));
    QVERIFY(other.open());
    other.cancelWriting();
}

// notAFile() asks only whether a path can be handled as a plain file, so it turns down a pipe and
// a character device, kinds that open() can accept for direct writing. A plain file and a name
// that is still free both give an empty text.
void TestTargetFile::notAFileNamesTheKind()
{
    const QString pipe = folder.filePath(QStringLiteral("kind-pipe"));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QCOMPARE(TargetFile::notAFile(pipe),
        pipe + QStringLiteral(" is a named pipe, which cannot be written as a file"));
    QCOMPARE(TargetFile::notAFile(QStringLiteral("/dev/null")),
        QStringLiteral("/dev/null is a character device, which cannot be written as a file"));
    const QString file = folder.filePath(QStringLiteral("kind-file"));
    QVERIFY(TestSupport::writeAll(file, "x"));
    QVERIFY(TargetFile::notAFile(file).isEmpty());
    QVERIFY(TargetFile::notAFile(folder.filePath(QStringLiteral("kind-new"))).isEmpty());
}

// A question is expected only where a file lies under the name at the commit and differs from what
// was noted. A removed file leaves nothing to replace, and a name that was never noted has nothing
// to be compared with.
void TestTargetFile::fileThatCameAfterTheChoice_data()
{
    QTest::addColumn<bool>("there"); // a file under the name when it was chosen
    QTest::addColumn<QString>("meanwhile"); // what happens to it before the commit
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("said"); // what the question says; empty: not asked
    QTest::newRow("new name, still free") << false << "" << false << "";
    QTest::newRow("new name, appeared, No") << false << "write" << false << "did not exist";
    QTest::newRow("new name, appeared, Yes") << false << "write" << true << "did not exist";
    QTest::newRow("old file, untouched") << true << "" << false << "";
    QTest::newRow("old file, written again, No") << true << "write" << false << "has changed";
    QTest::newRow("old file, replaced, No") << true << "replace" << false << "has changed";
    QTest::newRow("old file, removed") << true << "remove" << false << "";
    QTest::newRow("name not chosen") << false << "unnoted" << false << "";
}

// Two windows export to one new name: the later one asks before it replaces what the other
// wrote since its name was chosen, and No keeps that file as it is.
void TestTargetFile::fileThatCameAfterTheChoice()
{
    QFETCH(bool, there);
    QFETCH(QString, meanwhile);
    QFETCH(bool, answer);
    QFETCH(QString, said);
    const QString path = folder.filePath(
        QStringLiteral("chosen-%1.bib")
            .arg(QString::fromLatin1(QTest::currentDataTag())
                     .replace(QRegularExpression(QStringLiteral("[^a-z]")), QStringLiteral("-"))));
    if (there)
        QVERIFY(TestSupport::writeAll(path, "old entries\n"));
    QStringList asked;
    // The callback holds asked and answer by reference, which works because the write below
    // happens while both are alive. In the "unnoted" row nothing is noted, so the file that
    // appears is replaced without a question.
    if (meanwhile != QLatin1String("unnoted"))
        TargetFile::noteChosen(path, [&](const QString& target, const QString& what) {
            asked << target + QStringLiteral(" | ") + what;
            return answer;
        });
    // 31 bytes against the 12 of the old entries, so a file written again differs in size as well
    // as in content.
    const QByteArray theirs("75 entries of the other window\n");
    if (meanwhile == QLatin1String("write") || meanwhile == QLatin1String("unnoted")) {
        QVERIFY(TestSupport::writeAll(path, theirs));
    } else if (meanwhile == QLatin1String("replace")) {
        // Written aside and then moved, so that the name leads to a different file and not to the
        // old one with new content. QFile::rename() does not overwrite, which is why the old file
        // is removed first.
        QVERIFY(TestSupport::writeAll(path + QStringLiteral(".new"), theirs));
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(path + QStringLiteral(".new"), path));
    } else if (meanwhile == QLatin1String("remove")) {
        QVERIFY(QFile::remove(path));
    }
    TargetFile target(path);
    QVERIFY(target.open());
    QVERIFY(target.device().write("3 entries\n") > 0);
    QString why;
    const bool committed = target.commit(&why);
    if (said.isEmpty()) {
        QVERIFY(asked.isEmpty());
    } else {
        // One write asks once. The description passed to the callback begins with the path too, so
        // the path stands on both sides of the bar.
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().startsWith(path + QStringLiteral(" | ") + path)
                && asked.first().contains(said),
            qPrintable(asked.first()));
    }
    // A No makes commit() fail with a reason that names the path and says the same as the question
    // did.
    if (!said.isEmpty() && !answer) {
        QVERIFY(!committed);
        QVERIFY2(why.startsWith(path) && why.contains(said), qPrintable(why));
        QCOMPARE(TestSupport::readAll(path), theirs);
        // Nothing of the new file stays behind.
        QCOMPARE(QDir(folder.path())
                     .entryList({ QFileInfo(path).fileName() + QLatin1Char('*') },
                         QDir::Hidden | QDir::Files),
            QStringList { QFileInfo(path).fileName() });
    } else {
        QVERIFY2(committed, qPrintable(why));
        QCOMPARE(TestSupport::readAll(path), QByteArray("3 entries\n"));
    }
    // One choice, one write: a later writer of that name is not asked.
    asked.clear();
    // The first commit() uses the choice up, even if it had no need to ask. In the "still free"
    // row a choice left on record would ask now, because the first write has made the file.
    TargetFile again(path);
    QVERIFY(again.open());
    QVERIFY(again.device().write("again\n") > 0);
    QVERIFY(again.commit());
    QVERIFY(asked.isEmpty());
}

// The column kept is true where the name holds something that was not there, or not in that state,
// at the start. A removed file leaves nothing to keep, so that write goes through.
void TestTargetFile::writtenSinceOpened_data()
{
    QTest::addColumn<bool>("there"); // a file under the name when the writer opened
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("kept");
    QTest::newRow("new name, still free") << false << "" << false;
    QTest::newRow("new name, appeared") << false << "write" << true;
    QTest::newRow("old file, untouched") << true << "" << false;
    QTest::newRow("old file, grown") << true << "append" << true;
    QTest::newRow("old file, replaced") << true << "replace" << true;
    QTest::newRow("old file, removed") << true << "remove" << false;
}

// A file whose name follows another choice (a run's log) replaces only what lay there
// when its writer opened: what another program wrote there meanwhile is kept and named.
void TestTargetFile::writtenSinceOpened()
{
    QFETCH(bool, there);
    QFETCH(QString, meanwhile);
    QFETCH(bool, kept);
    const QString path = folder.filePath(
        QStringLiteral("run-%1.log")
            .arg(QString::fromLatin1(QTest::currentDataTag())
                     .replace(QRegularExpression(QStringLiteral("[^a-z]")), QStringLiteral("-"))));
    if (there)
        QVERIFY(TestSupport::writeAll(path, "old log\n"));
    TargetFile target(path);
    QVERIFY(target.open());
    // Notes the state at this moment, so it has to come before the changes made below. No callback
    // is involved: commit() decides by itself.
    target.replaceOnlyAsNow();
    QVERIFY(target.device().write("this run\n") > 0);
    const QByteArray theirs("another run's log\n");
    if (meanwhile == QLatin1String("write")) {
        QVERIFY(TestSupport::writeAll(path, theirs));
    } else if (meanwhile == QLatin1String("append")) {
        // The QFile is closed at the end of this block, which brings its buffered bytes into the
        // file before it is read back below.
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        QVERIFY(file.write(theirs) > 0);
    } else if (meanwhile == QLatin1String("replace")) {
        QVERIFY(TestSupport::writeAll(path + QStringLiteral(".new"), theirs));
        // Unlike QFile::rename(), this replaces an existing file in one step, so the name is never
        // free in between.
        QCOMPARE(::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(),
                     QFile::encodeName(path).constData()),
            0);
    } else if (meanwhile == QLatin1String("remove")) {
        QVERIFY(QFile::remove(path));
    }
    // Read after the other program's change. For the grown file this is the old log followed by
    // the added line, and a refused commit() must leave exactly that.
    const QByteArray before = TestSupport::readAll(path);
    // Asked ahead of the commit, this has to agree with it: a text comes back in just the rows
    // where commit() then refuses.
    const QString changed = target.changedSinceNoted();
    QCOMPARE(!changed.isEmpty(), kept);
    QString why;
    QCOMPARE(target.commit(&why), !kept);
    if (kept) {
        QVERIFY2(why.startsWith(path) && why.contains(QStringLiteral("kept")), qPrintable(why));
        QCOMPARE(TestSupport::readAll(path), before);
    } else {
        QCOMPARE(TestSupport::readAll(path), QByteArray("this run\n"));
    }
}

// The class with Q_OBJECT is defined in a source file and not in a header, so its moc output has
// to be included after it.
VORN_TEST_GUILESS_MAIN(TestTargetFile)
#include "tst_targetfile.moc"
