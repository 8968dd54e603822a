#include "changefixture.h"
#include "datafilecheck.h"
#include "datafilecheckrun.h"
#include "refheader.h"
#include "setjournal.h"
#include "testsupport.h"
#include "today.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <unistd.h>

// The data-file check tells how far it is between records and can be stopped there: a check
// stopped at any point leaves the set's files as they were, and one let run repairs them.
namespace CheckStop
{

// Record 8's chain loops back from its second overflow record to its first, and the overflow
// file's header holds another record length: both the header and the chains need repair.
bool damage(const QString& path)
{
    const QByteArrayList files = Refused::snapshot(path);
    const QByteArray ref = files.value(0);
    const int head = quint8(ref[8 * RefRecordLength + 12]) | (quint8(ref[8 * RefRecordLength + 13]) << 8);
    const int fd = ::open(QFile::encodeName(makeFileName(path, QStringLiteral(".ovf"))).constData(),
        O_RDWR | O_CLOEXEC);
    if (fd < 0 || head <= 0)
        return false;
    // The second overflow record of the chain links back to the first.
    char next[2] = {};
    bool ok = ::pread(fd, next, 2, qint64(head) * OvfRecordLength + 2) == 2;
    const int second = quint8(next[0]) | (quint8(next[1]) << 8);
    const char loop[2] = { char(head & 0xff), char(head >> 8) };
    ok = ok && second > 0 && second < 0x7fff
        && ::pwrite(fd, loop, 2, qint64(second) * OvfRecordLength + 2) == 2;
    // The header's record length (its word at byte 12): 1024.
    const char length[2] = { 0x00, 0x04 };
    ok = ok && ::pwrite(fd, length, 2, 12) == 2;
    ::close(fd);
    return ok;
}

} // namespace CheckStop

class TestCheckStop : public QObject
{
    Q_OBJECT

private slots:
    void init() { Today::set(QDate(2024, 5, 10)); }
    void cleanup() { Today::set(QDate()); }
    void progressRunsToTheEnd();
    void stoppedAnywhereChangesNothing();
    void filesAsFoundKept();
};

// Told often, never backwards, and up to the whole at the end.
void TestCheckStop::progressRunsToTheEnd()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("refs.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 3, &records);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(CheckStop::damage(path));
    QVector<QPair<int, int>> told;
    const DataFileCheckRun run = runDataFileCheck(path, QIODevice::ReadWrite, true,
        QIODevice::ReadWrite, path, dir.path(), {}, [&told](int done, int total) {
            told << qMakePair(done, total);
            return true;
        });
    QVERIFY(run.checked);
    QVERIFY(!run.stopped);
    QCOMPARE(run.results.value(1), false);
    QCOMPARE(run.results.value(2), false);
    QVERIFY(told.size() >= records.size());
    for (int i = 1; i < told.size(); ++i) {
        QVERIFY(told[i].first >= told[i - 1].first);
        QCOMPARE(told[i].second, told[0].second);
    }
    QVERIFY(told.last().first <= told.last().second);
}

// Stopped at each point it tells of in turn: run.stopped, no journal left to play, and every
// byte of the three files as before. Let run, it then repairs what it found.
void TestCheckStop::stoppedAnywhereChangesNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("refs.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 3, &records);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(CheckStop::damage(path));
    const QByteArrayList before = Refused::snapshot(path);
    int steps = 0;
    runDataFileCheck(path, QIODevice::ReadOnly, true, QIODevice::ReadOnly, path, dir.path(), {},
        [&steps](int, int) {
            ++steps;
            return true;
        });
    QVERIFY(steps > 8);
    QCOMPARE(Refused::snapshot(path), before);
    for (int stopAt = 1; stopAt <= steps; ++stopAt) {
        int calls = 0;
        const DataFileCheckRun run = runDataFileCheck(path, QIODevice::ReadWrite, true,
            QIODevice::ReadWrite, path, dir.path(), {},
            [&calls, stopAt](int, int) { return ++calls < stopAt; });
        QVERIFY2(run.stopped, qPrintable(QString::number(stopAt)));
        QVERIFY(run.notWritten.isEmpty());
        QCOMPARE(Refused::snapshot(path), before);
        QVERIFY(!SetJournal::pending(SetJournal::journalPaths(path)));
    }
    const DataFileCheckRun run = runDataFileCheck(
        path, QIODevice::ReadWrite, true, QIODevice::ReadWrite, path, dir.path());
    QVERIFY(!run.stopped);
    QVERIFY(Refused::snapshot(path) != before);
    const DataFileCheckRun again = runDataFileCheck(
        path, QIODevice::ReadWrite, true, QIODevice::ReadWrite, path, dir.path());
    QCOMPARE(again.results.value(2), true);
}

// A check that repairs keeps the files as it found them, byte for byte, in a folder of their
// own that a later check never writes into; a check of sound files keeps none; where no copy
// can be made, nothing is repaired.
void TestCheckStop::filesAsFoundKept()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("refs.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 3, &records);
    if (QTest::currentTestFailed())
        return;
    const QString settings = dir.filePath(QStringLiteral("settings"));
    QVERIFY(QDir().mkpath(settings));
    const DataFileCheckRun sound = runDataFileCheck(
        path, QIODevice::ReadWrite, true, QIODevice::ReadWrite, path, settings);
    QVERIFY(sound.keptCopy.isEmpty());
    QVERIFY(sound.notKept.isEmpty());
    QCOMPARE(QDir(settings + "/checked").entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());

    QVERIFY(CheckStop::damage(path));
    const QByteArrayList before = Refused::snapshot(path);
    // No room for the copy (a file where its folder would go): nothing is repaired.
    QVERIFY(QDir(settings + "/checked").removeRecursively());
    QVERIFY(TestSupport::writeAll(settings + "/checked", "in the way"));
    const DataFileCheckRun refused = runDataFileCheck(
        path, QIODevice::ReadWrite, true, QIODevice::ReadWrite, path, settings);
    QVERIFY(refused.keptCopy.isEmpty());
    QVERIFY(!refused.notKept.isEmpty());
    QCOMPARE(Refused::snapshot(path), before);
    QVERIFY(QFile::remove(settings + "/checked"));

    const DataFileCheckRun run = runDataFileCheck(
        path, QIODevice::ReadWrite, true, QIODevice::ReadWrite, path, settings);
    QVERIFY(!run.keptCopy.isEmpty());
    QVERIFY(Refused::snapshot(path) != before);
    const QString kept = run.keptCopy + "/refs.ref";
    QCOMPARE(Refused::snapshot(kept), before);
    // A second damage and check: a new folder, the first copy untouched.
    QVERIFY(CheckStop::damage(path));
    const DataFileCheckRun second = runDataFileCheck(
        path, QIODevice::ReadWrite, true, QIODevice::ReadWrite, path, settings);
    QVERIFY(!second.keptCopy.isEmpty());
    QVERIFY(second.keptCopy != run.keptCopy);
    QCOMPARE(Refused::snapshot(kept), before);
    QCOMPARE(QDir(settings + "/checked").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
}

VORN_TEST_GUILESS_MAIN(TestCheckStop)
#include "tst_checkstop.moc"
