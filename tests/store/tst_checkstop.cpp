#include "changefixture.h"
#include "datafilecheck.h"
#include "datafilecheckrun.h"
#include "recordimage.h"
#include "refheader.h"
#include "savefilecommit.h"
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
    const int head
        = quint8(ref[8 * RefRecordLength + 12]) | (quint8(ref[8 * RefRecordLength + 13]) << 8);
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

// Syncs told after the first write to a data file: the one numbered failAt fails (EIO).
int syncsSeen = 0;
int failAt = 0;
bool wrote = false;

void noteWrite()
{
    wrote = true;
}

bool countedSync(int fd)
{
    if (wrote && ++syncsSeen == failAt) {
        errno = EIO;
        return false;
    }
    return ::fsync(fd) == 0;
}

// A set built at path and damaged (see damage): its files before any check; none on failure.
QByteArrayList damagedSet(const QString& path)
{
    QList<QStringList> records;
    Refused::buildSet(path, 3, &records);
    if (QTest::currentTestFailed() || !damage(path)) {
        QTest::qFail("no damaged set could be built", __FILE__, __LINE__);
        return {};
    }
    return Refused::snapshot(path);
}

// Folders under the settings folder's "checked".
int copiesIn(const QString& settings)
{
    return int(QDir(settings + "/checked").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// A sound set of count records written straight into its files, one in three running on
// into the overflow file.
bool soundSet(const QString& path, int count)
{
    DataFile ref;
    DataFile ovf;
    ref.setFileName(path);
    ovf.setFileName(makeFileName(path, QStringLiteral(".ovf")));
    RefHeader h;
    if (ref.createFile(h, RefRecordLength) != 0 || ovf.createFile(h, OvfRecordLength) != 0)
        return false;
    for (int k = 1; k <= count; ++k) {
        tagDataItems items;
        items.item[0] = QStringLiteral("24/05/10");
        items.item[1] = QStringLiteral("Author%1 A").arg(k);
        items.item[2] = QStringLiteral("A title of record %1").arg(k);
        if (k % 3 == 0)
            items.item[11] = QString(800 + (k % 7) * 450, QChar(u'a' + k % 26));
        tagRefData image;
        const quint16 head[4] = { 0, 0, 0, 0 };
        const int length = encodeImage(items, head, 2, items.item[0], &image);
        QVector<int> chain;
        const int first = writeOverflowChain(ovf, image, length, {}, &chain);
        image.setUnit(UnitFirstOverflow, quint16(qMax(first, 0)));
        if (first == 0 || ref.addRec(image.bytes, RefRecordLength, false) <= 0)
            return false;
    }
    return true;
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
    void stoppedInTheRepairChangesNothing();
    void failedSyncAfterARepairKeepsTheCopy();
    void fullDiskNamesItself();
    void soundSetIsNeitherWrittenNorCopied();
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
        const DataFileCheckRun run
            = runDataFileCheck(path, QIODevice::ReadWrite, true, QIODevice::ReadWrite, path,
                dir.path(), {}, [&calls, stopAt](int, int) { return ++calls < stopAt; });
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
    const DataFileCheckRun sound
        = runDataFileCheck(path, QIODevice::ReadWrite, true, QIODevice::ReadWrite, path, settings);
    QVERIFY(sound.keptCopy.isEmpty());
    QVERIFY(sound.notKept.isEmpty());
    QCOMPARE(
        QDir(settings + "/checked").entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());

    QVERIFY(CheckStop::damage(path));
    const QByteArrayList before = Refused::snapshot(path);
    // No room for the copy (a file where its folder would go): nothing is repaired.
    QVERIFY(QDir(settings + "/checked").removeRecursively());
    QVERIFY(TestSupport::writeAll(settings + "/checked", "in the way"));
    const DataFileCheckRun refused
        = runDataFileCheck(path, QIODevice::ReadWrite, true, QIODevice::ReadWrite, path, settings);
    QVERIFY(refused.keptCopy.isEmpty());
    QVERIFY(!refused.notKept.isEmpty());
    QCOMPARE(Refused::snapshot(path), before);
    QVERIFY(QFile::remove(settings + "/checked"));

    const DataFileCheckRun run
        = runDataFileCheck(path, QIODevice::ReadWrite, true, QIODevice::ReadWrite, path, settings);
    QVERIFY(!run.keptCopy.isEmpty());
    QVERIFY(Refused::snapshot(path) != before);
    const QByteArrayList firstFound = Refused::asFoundFrom(run.keptCopy, path);
    QCOMPARE(firstFound, before);
    // Only the files the repairs changed are copied.
    for (const QString& suffix : Refused::suffixes) {
        const QString copy = run.keptCopy + "/refs" + suffix;
        QCOMPARE(QFileInfo::exists(copy),
            TestSupport::readAll(makeFileName(path, suffix))
                != before.value(Refused::suffixes.indexOf(suffix)));
    }
    const QString firstCopy = run.keptCopy;
    // A second damage and check: a new folder, the first copy untouched.
    QVERIFY(CheckStop::damage(path));
    const DataFileCheckRun second
        = runDataFileCheck(path, QIODevice::ReadWrite, true, QIODevice::ReadWrite, path, settings);
    QVERIFY(!second.keptCopy.isEmpty());
    QVERIFY(second.keptCopy != run.keptCopy);
    for (const QString& suffix : Refused::suffixes) {
        const QString copy = firstCopy + "/refs" + suffix;
        if (QFileInfo::exists(copy))
            QCOMPARE(TestSupport::readAll(copy), before.value(Refused::suffixes.indexOf(suffix)));
    }
    QCOMPARE(QDir(settings + "/checked").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
}

// Stopped at each point a writable check tells of, its look and its repair alike: the files
// as before and no copy of them left, since nothing of a repair stays on the disk.
void TestCheckStop::stoppedInTheRepairChangesNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("refs.ref"));
    const QString settings = dir.filePath(QStringLiteral("settings"));
    const QByteArrayList before = CheckStop::damagedSet(path);
    if (before.isEmpty())
        return;
    int steps = 0;
    QVERIFY(runDataFileCheck(path, QIODevice::ReadWrite, true, QIODevice::ReadWrite, path, settings,
                {}, [&steps](int, int) { return ++steps > 0; })
                .keptCopy.size()
        > 0);
    Refused::restore(path, before);
    for (int stopAt = 1; stopAt <= steps; stopAt += qMax(1, steps / 40)) {
        int calls = 0;
        const DataFileCheckRun run
            = runDataFileCheck(path, QIODevice::ReadWrite, true, QIODevice::ReadWrite, path,
                settings, {}, [&calls, stopAt](int, int) { return ++calls < stopAt; });
        QVERIFY2(run.stopped, qPrintable(QString::number(stopAt)));
        QVERIFY(run.notFinished.isEmpty());
        QVERIFY(run.keptCopy.isEmpty());
        QCOMPARE(Refused::snapshot(path), before);
    }
    QCOMPARE(CheckStop::copiesIn(settings), 1);
}

// Each sync after the repairs' first write fails in turn: whatever then lies on the disk, the
// files as found are kept wherever they differ from them, and "as they were" is said only
// where they are byte for byte as found.
void TestCheckStop::failedSyncAfterARepairKeepsTheCopy()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("refs.ref"));
    const QString settings = dir.filePath(QStringLiteral("settings"));
    const QByteArrayList before = CheckStop::damagedSet(path);
    if (before.isEmpty())
        return;
    DataFile::setBeforeWrite(CheckStop::noteWrite);
    setSyncOverride(CheckStop::countedSync);
    const auto restore = qScopeGuard([] {
        DataFile::setBeforeWrite(nullptr);
        setSyncOverride(nullptr);
    });
    CheckStop::wrote = false;
    CheckStop::syncsSeen = 0;
    CheckStop::failAt = 0;
    QVERIFY(
        !runDataFileCheck(path, QIODevice::ReadWrite, true, QIODevice::ReadWrite, path, settings)
             .keptCopy.isEmpty());
    const int syncs = CheckStop::syncsSeen;
    QVERIFY(syncs >= 2);
    int kept = 0;
    for (int failAt = 1; failAt <= syncs; ++failAt) {
        Refused::restore(path, before);
        QFile::remove(SetJournal::journalPaths(path).first());
        CheckStop::wrote = false;
        CheckStop::syncsSeen = 0;
        CheckStop::failAt = failAt;
        const DataFileCheckRun run = runDataFileCheck(
            path, QIODevice::ReadWrite, true, QIODevice::ReadWrite, path, settings);
        const QString row = QStringLiteral("sync %1 of %2 failing").arg(failAt).arg(syncs);
        const bool asFound = Refused::snapshot(path) == before;
        QVERIFY2(run.checked, qPrintable(row));
        if (!asFound) {
            ++kept;
            QVERIFY2(!run.keptCopy.isEmpty(), qPrintable(row));
            QCOMPARE(Refused::asFoundFrom(run.keptCopy, path), before);
            QVERIFY2(run.notWritten.isEmpty(), qPrintable(row + ": " + run.notWritten));
        }
        // Told as not written only where nothing of the repairs stayed, and then no copy.
        if (!run.notWritten.isEmpty()) {
            QVERIFY2(asFound, qPrintable(row));
            QVERIFY2(run.keptCopy.isEmpty(), qPrintable(row));
        }
        if (!run.keptCopy.isEmpty() && run.notFinished.isEmpty())
            QVERIFY2(!asFound, qPrintable(row));
    }
    // The sync of the files before the journal's emptying and the emptying's own sync fail
    // after the repairs are written.
    QVERIFY(kept >= 1);
}

// No room for the copy: the system's own word for it, and nothing repaired.
void TestCheckStop::fullDiskNamesItself()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("refs.ref"));
    const QString settings = dir.filePath(QStringLiteral("settings"));
    const QByteArrayList before = CheckStop::damagedSet(path);
    if (before.isEmpty())
        return;
    setWriteOverride(ENOSPC);
    const DataFileCheckRun run
        = runDataFileCheck(path, QIODevice::ReadWrite, true, QIODevice::ReadWrite, path, settings);
    setWriteOverride(0);
    QVERIFY2(
        run.notKept.contains(QStringLiteral("No space left on device")), qPrintable(run.notKept));
    QVERIFY(run.keptCopy.isEmpty());
    QVERIFY(!run.stopped);
    QCOMPARE(run.results.value(2), false);
    QCOMPARE(Refused::snapshot(path), before);
    QCOMPARE(CheckStop::copiesIn(settings), 0);
}

// A sound set of 30,000 records is only read: no byte of it is written, nothing is copied.
void TestCheckStop::soundSetIsNeitherWrittenNorCopied()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.ref"));
    QVERIFY(CheckStop::soundSet(path, 30000));
    const QString settings = dir.filePath(QStringLiteral("settings"));
    CheckStop::wrote = false;
    DataFile::setBeforeWrite(CheckStop::noteWrite);
    const DataFileCheckRun run
        = runDataFileCheck(path, QIODevice::ReadWrite, false, QIODevice::ReadWrite, path, settings);
    DataFile::setBeforeWrite(nullptr);
    QVERIFY(run.checked);
    QCOMPARE(run.results, QVector<bool>(4, true));
    QVERIFY(run.keptCopy.isEmpty());
    QVERIFY(!CheckStop::wrote);
    QVERIFY(!QFileInfo::exists(settings + "/checked"));
}

VORN_TEST_GUILESS_MAIN(TestCheckStop)
#include "tst_checkstop.moc"
