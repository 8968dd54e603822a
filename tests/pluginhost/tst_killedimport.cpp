#include "../../bench/medlinegenerator.h"
#include "../store/limitedwrites.h"
#include "bundlepaths.h"
#include "characters.h"
#include "database.h"
#include "datamodel.h"
#include "importrun.h"
#include "indexfile.h"
#include "messages.h"
#include "names.h"
#include "pluginaccess.h"
#include "pluginimport.h"
#include "refheader.h"
#include "savefilecommit.h"
#include "settings.h"
#include "testsupport.h"
#include "today.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// An import killed at any moment, and an import, a store and a data-file check on a full
// disk: the set still opens, the check leaves it sound, and every record reported stored
// is there whole.
class TestKilledImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void killedAtAnyPoint();
    void fullDiskImport();
    void fullDiskCheck();
    void budgetedBatchesGiveTheSameFiles();
    void failedSyncSettledByAnotherCommit();

private:
    void killOnce(quint32 seed, int attempt, bool* cutInside);
    QString freshSet(const QString& name);
    // Imports the whole input into the open model; each record's unique identifier is
    // written to logFd once it is stored. The number written, or minus how the run ended
    // when it stopped before the end of the input. With batchBytes, batches of up to 1,000
    // records end when they hold that much.
    int import(DataModel& model, int logFd, qint64 batchBytes = 0);
    QList<tagDataItems> records(const QString& path, int* opened = nullptr);
    QVector<bool> check(const QString& path);
    void verifyLogged(const QString& path, const QString& log, bool exact);

    QTemporaryDir folder;
    QString input;
    QList<tagDataItems> reference;
    tagPlugin plugin;
};

namespace
{
const int InputRecords = 120;

bool sameItems(const tagDataItems& a, const tagDataItems& b)
{
    for (int i = 0; i < StoredItemCount; ++i) {
        if (a.item[i] != b.item[i])
            return false;
    }
    return true;
}

QStringList loggedIdentifiers(const QString& path)
{
    const QString text = QString::fromUtf8(TestSupport::readAll(path));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A line cut by the kill names no record.
    lines.removeLast();
    return lines;
}
} // namespace

void TestKilledImport::initTestCase()
{
    QVERIFY(folder.isValid());
    BundlePaths::setExecutableFolder(QString());
    Today::set(QDate(2024, 5, 10));
    setFieldSeparators({});
    Messages::setHandler([](const Messages::Request&) { return QMessageBox::Ok; });
    Settings().write(QStringLiteral("import/plugin"), QStringLiteral("libpubmed"), 0x1FF);
    plugin.path
        = PluginAccess::kindFolder(QStringLiteral("import")) + QStringLiteral("/libpubmed.so");
    QVERIFY2(QFileInfo::exists(plugin.path), qPrintable(plugin.path));
    input = folder.filePath(QStringLiteral("pubmed.txt"));
    QVERIFY(MedlineGenerator::write(input, InputRecords) >= 0);

    // What a whole import stores, row by row.
    const QString path = freshSet(QStringLiteral("reference"));
    {
        DataModel model;
        model.setDatabaseFileNames(path);
        QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
        model.initializeDatabase();
        QCOMPARE(import(model, -1), InputRecords);
        model.closeDatabase();
    }
    reference = records(path);
    QCOMPARE(reference.size(), InputRecords);
}

QString TestKilledImport::freshSet(const QString& name)
{
    const QString path = folder.filePath(name + QStringLiteral(".ref"));
    DataModel model;
    model.setDatabaseFileNames(path);
    if (model.createDatabase(
            QVector<bool> { true, true, true, false, false, false }, QStringLiteral("import"))
        != 0)
        return QString();
    model.closeDatabase();
    return path;
}

// The import of input into the open model through the plug-in; see TestKilledImport::import.
static int importInto(DataModel& model, tagPlugin* plugin, const QString& input,
    const QString& settingsFolder, int logFd, qint64 batchBytes = 0)
{
    PluginImport source(&model, plugin, nullptr);
    if (!source.isReady())
        return -1;
    ImportRun run(&model, &source);
    // Small batches, so that kills and a full disk meet the run between and inside commits.
    run.setBatchRecords(5);
    if (batchBytes > 0) {
        run.setBatchRecords(1000);
        run.setBatchBytes(batchBytes);
    }
    QString file = input;
    QString dataFile = model.databaseFileName();
    QString settings = settingsFolder;
    int answer = run.start(
        file, dataFile, settings, ImportRun::Continuous, CodeUtf8, ImportRun::JustImport);
    // A record is logged once the run counts it written: its batch is in the file.
    QStringList unlogged;
    int logged = 0;
    auto logWritten = [&]() {
        for (; logged < run.writtenCount() && !unlogged.isEmpty(); ++logged) {
            const QByteArray line = unlogged.takeFirst().toUtf8() + '\n';
            if (logFd >= 0 && ::write(logFd, line.constData(), size_t(line.size())) != line.size())
                return false;
        }
        return true;
    };
    while (answer > 0) {
        if (run.hasPending()) {
            unlogged << run.pending().item[12];
            if (!run.writePending())
                break;
            if (!logWritten())
                return -1;
        }
        if (run.inputEnded())
            break;
        answer = run.readNext();
    }
    run.finishWrites();
    if (!logWritten())
        return -1;
    return run.ending() == ImportRun::Running || run.ending() == ImportRun::InputEnded
        ? run.writtenCount()
        : -int(run.ending());
}

int TestKilledImport::import(DataModel& model, int logFd, qint64 batchBytes)
{
    return importInto(model, &plugin, input, folder.path(), logFd, batchBytes);
}

// An import that runs until it is killed, logging each stored record's identifier to file
// descriptor 3: arguments the set's records file, the input and the settings folder.
VORN_TEST_WIDGETS_CHILD(killedimport_import)
{
    BundlePaths::setExecutableFolder(QString());
    Today::set(QDate(2024, 5, 10));
    setFieldSeparators({});
    Messages::setHandler([](const Messages::Request&) { return QMessageBox::Ok; });
    tagPlugin plugin;
    plugin.path
        = PluginAccess::kindFolder(QStringLiteral("import")) + QStringLiteral("/libpubmed.so");
    DataModel model;
    model.setDatabaseFileNames(arguments.at(0));
    if (model.openDatabase(QIODevice::ReadWrite) != 0)
        TestSupport::endChild(2);
    model.initializeDatabase();
    importInto(model, &plugin, arguments.at(1), arguments.at(2), 3);
    // Waits for the kill: the run must be cut, never end on its own.
    for (;;)
        ::pause();
}

// The records of the set at path by row, as the window lists them after opening it.
QList<tagDataItems> TestKilledImport::records(const QString& path, int* opened)
{
    QList<tagDataItems> list;
    DataModel model;
    model.setDatabaseFileNames(path);
    const int result = model.openDatabase(QIODevice::ReadOnly);
    if (opened)
        *opened = result;
    if (result != 0)
        return list;
    model.initializeDatabase();
    for (int row = 1; row <= model.recordNumber(); ++row) {
        tagDataItems record;
        model.clearItems(&record, PlainAccess);
        if (model.getRecord(row, &record) != 0)
            record.item[12] = QStringLiteral("(unreadable)");
        list << record;
    }
    model.closeDatabase();
    return list;
}

// The data-file check as File > Check runs it.
QVector<bool> TestKilledImport::check(const QString& path)
{
    DataModel model;
    model.setDatabaseFileNames(path);
    if (model.openDatabase(QIODevice::ReadWrite) != 0)
        return {};
    model.initializeDatabase();
    QString name = QFileInfo(path).completeBaseName();
    QString where = folder.path();
    const QVector<bool> results = model.checkDataFiles(name, where);
    model.closeDatabase();
    return results;
}

void TestKilledImport::killOnce(quint32 seed, int attempt, bool* cutInside)
{
    const QVector<bool> sound(4, true);
    const QString tag = QStringLiteral("seed %1.%2").arg(seed).arg(attempt);
    QRandomGenerator random(seed + 1000 * quint32(attempt));
    // A count of records to wait for, then a moment into the next ones; at least forty
    // records stay to be written, so a fast store still has work when the kill comes.
    const int waitFor = random.bounded(InputRecords - 40);
    const int pause = random.bounded(1000);
    const QString path = freshSet(QStringLiteral("killed%1-%2").arg(seed).arg(attempt));
    QVERIFY(!path.isEmpty());
    const QString log = folder.filePath(QStringLiteral("killed%1-%2.log").arg(seed).arg(attempt));
    const int logFd = ::open(
        QFile::encodeName(log).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    QVERIFY(logFd >= 0);

    TestSupport::ChildOptions logging;
    logging.passFd = logFd;
    const qint64 child
        = TestSupport::startChild("killedimport_import", { path, input, folder.path() }, logging);
    ::close(logFd);
    QVERIFY(child > 0);
    QElapsedTimer clock;
    clock.start();
    while (loggedIdentifiers(log).size() < waitFor && clock.elapsed() < 20000)
        QThread::usleep(200);
    QThread::usleep(pause);
    ::kill(pid_t(child), SIGKILL);
    const int status = TestSupport::waitChild(child);
    QVERIFY(status != -1);
    QVERIFY2(WIFSIGNALED(status), qPrintable(tag));

    const QStringList logged = loggedIdentifiers(log);
    *cutInside = logged.size() < InputRecords;
    int opened = -1;
    records(path, &opened);
    QVERIFY2(opened == 0, qPrintable(tag));
    check(path);
    QVERIFY2(check(path) == sound, qPrintable(tag));
    const QList<tagDataItems> stored = records(path);
    QVERIFY2(stored.size() >= logged.size(), qPrintable(tag));
    for (int row = 0; row < logged.size(); ++row) {
        QVERIFY2(stored.at(row).item[12] == logged.at(row), qPrintable(tag));
        QVERIFY2(sameItems(stored.at(row), reference.at(row)),
            qPrintable(tag + QStringLiteral(", row %1").arg(row + 1)));
    }
}

void TestKilledImport::killedAtAnyPoint()
{
    int cut = 0;
    for (quint32 seed = 1; seed <= 24; ++seed) {
        // On a loaded machine the child may finish before the kill comes: such a seed is
        // tried again with other points, so that the kills still fall inside the run.
        bool inside = false;
        for (int attempt = 0; attempt < 3 && !inside; ++attempt) {
            killOnce(seed, attempt, &inside);
            if (QTest::currentTestFailed())
                return;
        }
        cut += inside ? 1 : 0;
    }
    // At least twenty of the kills fell inside the run.
    QVERIFY2(cut >= 20, qPrintable(QString::number(cut)));
}

// The set opens, the check leaves it sound, and every logged record is there whole, in
// the order it was written; with exact, nothing more is there either.
void TestKilledImport::verifyLogged(const QString& path, const QString& log, bool exact)
{
    const QStringList logged = loggedIdentifiers(log);
    int opened = -1;
    records(path, &opened);
    QCOMPARE(opened, 0);
    check(path);
    QCOMPARE(check(path), QVector<bool>(4, true));
    const QList<tagDataItems> stored = records(path);
    if (exact)
        QCOMPARE(stored.size(), logged.size());
    QVERIFY(stored.size() >= logged.size());
    for (int row = 0; row < logged.size(); ++row) {
        QCOMPARE(stored.at(row).item[12], logged.at(row));
        QVERIFY2(sameItems(stored.at(row), reference.at(row)),
            qPrintable(QStringLiteral("row %1").arg(row + 1)));
    }
}

// A full disk stops the import with the ending that makes the window say so; what was
// stored before stays, and nothing is counted stored that is not.
void TestKilledImport::fullDiskImport()
{
    const QString path = freshSet(QStringLiteral("fulldisk"));
    QVERIFY(!path.isEmpty());
    const QString log = folder.filePath(QStringLiteral("fulldisk.log"));
    const int logFd
        = ::open(QFile::encodeName(log).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY(logFd >= 0);
    const qint64 limit = QFileInfo(path).size() + 12 * RefRecordLength;
    const int child = runWithFileLimit(limit, [&]() {
        DataModel model;
        model.setDatabaseFileNames(path);
        if (model.openDatabase(QIODevice::ReadWrite) != 0)
            return 2;
        model.initializeDatabase();
        const int result = import(model, logFd);
        return result == -int(ImportRun::WriteFailed) ? 0 : 1;
    });
    ::close(logFd);
    QCOMPARE(child, 0);
    QVERIFY(loggedIdentifiers(log).size() > 0);
    QVERIFY(loggedIdentifiers(log).size() < InputRecords);
    verifyLogged(path, log, true);
}

// A check that cannot write its repairs says so in a message, and a later check with room
// repairs the set.
void TestKilledImport::fullDiskCheck()
{
    const QString path = freshSet(QStringLiteral("fullcheck"));
    QVERIFY(!path.isEmpty());
    {
        DataModel model;
        model.setDatabaseFileNames(path);
        QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
        model.initializeDatabase();
        // Two records laid out alike, long enough to continue in overflow records, their
        // comments going on in the same letters where the chains will meet, so that nothing
        // tells whose the shared overflow records are.
        for (QChar fill : { QLatin1Char('c'), QLatin1Char('d') }) {
            tagDataItems record;
            model.clearItems(&record, PlainAccess);
            const int row = model.recordNumber() + 1;
            QCOMPARE(model.getRecord(row, &record), 0);
            record.item[1] = QString(900, QLatin1Char('a'));
            record.item[2] = QString(400, QLatin1Char('t'));
            record.item[6] = QString(500, fill) + QString(2500, QLatin1Char('x'));
            record.modifiedItems = StoredItemMask;
            QCOMPARE(model.putRecord(row, &record), 1);
        }
        model.closeDatabase();
    }
    // The second record's chain runs on into the first one's, and both read whole through
    // it, its own rest lost: the check must give each a shortened form of its own, which
    // needs room to be written.
    const QString ovfPath = QFileInfo(path).path() + QStringLiteral("/fullcheck.ovf");
    {
        QFile ref(path);
        QFile ovf(ovfPath);
        QVERIFY(ref.open(QIODevice::ReadOnly) && ovf.open(QIODevice::ReadWrite));
        const QByteArray refBytes = ref.readAll();
        const QByteArray ovfBytes = ovf.readAll();
        const int head1 = TestSupport::word(refBytes, RefRecordLength + 12);
        const int head2 = TestSupport::word(refBytes, 2 * RefRecordLength + 12);
        QVERIFY(head1 > 0 && head2 > 0);
        const int next1 = TestSupport::word(ovfBytes, head1 * OvfRecordLength + 2);
        QVERIFY(next1 > 0);
        // Record 2's own rest is written over in other letters: nothing tells whose the
        // shared records are, so no link to its own rest can mend it.
        const auto nextOf = [&ovfBytes](int v) {
            return int(qint16(TestSupport::word(ovfBytes, v * OvfRecordLength + 2)));
        };
        for (int v = nextOf(head2), steps = 0;
             v > 0 && (v + 1) * OvfRecordLength <= ovfBytes.size() && steps < 16;
             v = nextOf(v), ++steps) {
            QByteArray piece = ovfBytes.mid(v * OvfRecordLength, OvfRecordLength);
            for (int b = 4; b + 1 < piece.size(); b += 2) {
                if (piece[b] == 'x' && piece[b + 1] == 0)
                    piece[b] = 'z';
            }
            QVERIFY(ovf.seek(qint64(v) * OvfRecordLength));
            QCOMPARE(ovf.write(piece), qint64(piece.size()));
        }
        QVERIFY(ovf.seek(qint64(head2) * OvfRecordLength + 2));
        const char bytes[2] = { char(next1 & 0xff), char(next1 >> 8) };
        QCOMPARE(ovf.write(bytes, 2), qint64(2));
    }
    QList<Messages::Request> shown;
    Messages::setHandler([&shown](const Messages::Request& request) {
        shown << request;
        return QMessageBox::Ok;
    });
    const qint64 limit = qMax(QFileInfo(path).size(), QFileInfo(ovfPath).size());
    const int child = runWithFileLimit(limit, [&]() {
        check(path);
        return shown.size() == 1 && shown.first().kind == Messages::Warning
                && shown.first().text.contains(QStringLiteral("could not be repaired"))
            ? 0
            : 1;
    });
    Messages::setHandler([](const Messages::Request&) { return QMessageBox::Ok; });
    QCOMPARE(child, 0);
    int opened = -1;
    records(path, &opened);
    QCOMPARE(opened, 0);
    check(path);
    QCOMPARE(check(path), QVector<bool>(4, true));
    // Neither holds the other's text.
    const QList<tagDataItems> stored = records(path);
    QCOMPARE(stored.size(), 2);
    QVERIFY(stored.at(0).item[6].startsWith(QString(500, QLatin1Char('c'))));
    QVERIFY(!stored.at(0).item[6].contains(QLatin1Char('d')));
    QVERIFY(stored.at(1).item[6].startsWith(QString(500, QLatin1Char('d'))));
    QVERIFY(!stored.at(1).item[6].contains(QLatin1Char('c')));
}

VORN_TEST_MAIN(TestKilledImport)
// Batches written out early when they hold too much, and an index that keeps only a few
// pages in memory, store the same files as batches of a fixed count.
void TestKilledImport::budgetedBatchesGiveTheSameFiles()
{
    const QString expected = freshSet(QStringLiteral("fivebyfive"));
    {
        DataModel model;
        model.setDatabaseFileNames(expected);
        QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
        model.initializeDatabase();
        QCOMPARE(import(model, -1), InputRecords);
        model.closeDatabase();
    }
    IndexFile::setPageBudget(2);
    const auto restore = qScopeGuard([] { IndexFile::setPageBudget(0); });
    for (const qint64 budget : { qint64(1), qint64(40000) }) {
        const QString path = freshSet(QStringLiteral("budget%1").arg(budget));
        DataModel model;
        model.setDatabaseFileNames(path);
        QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
        model.initializeDatabase();
        QCOMPARE(import(model, -1, budget), InputRecords);
        model.closeDatabase();
        for (const char* suffix : { ".ref", ".ovf", ".idx" }) {
            const QString base = QFileInfo(path).path() + QLatin1Char('/')
                + QFileInfo(path).completeBaseName() + QLatin1String(suffix);
            const QString other = QFileInfo(expected).path() + QLatin1Char('/')
                + QFileInfo(expected).completeBaseName() + QLatin1String(suffix);
            QVERIFY2(TestSupport::readSetFile(base) == TestSupport::readSetFile(other), suffix);
        }
    }
}

namespace
{
std::thread::id mainThread;
bool workerSyncFailed = false;

// The first sync a batch's own thread makes fails; every other is made.
bool failFirstWorkerSync(int fd)
{
    if (std::this_thread::get_id() != mainThread && !workerSyncFailed) {
        workerSyncFailed = true;
        errno = EIO;
        return false;
    }
    return ::fdatasync(fd) == 0;
}
} // namespace

// A batch whose sync fails while the next is read is put back; when another caller's commit
// settles it first (and hears of the failure), the import still counts none of it written:
// what it reports is exactly what the set holds.
void TestKilledImport::failedSyncSettledByAnotherCommit()
{
    const QString path = freshSet(QStringLiteral("settledelsewhere"));
    QVERIFY(!path.isEmpty());
    int written = -1;
    {
        DataModel model;
        model.setDatabaseFileNames(path);
        QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
        model.initializeDatabase();
        PluginImport source(&model, &plugin, nullptr);
        QVERIFY(source.isReady());
        ImportRun run(&model, &source);
        run.setBatchRecords(5);
        QString file = input;
        QString dataFile = model.databaseFileName();
        QString settingsFolder = folder.path();
        int answer = run.start(file, dataFile, settingsFolder, ImportRun::Continuous, CodeUtf8,
            ImportRun::JustImport);
        mainThread = std::this_thread::get_id();
        workerSyncFailed = false;
        setSyncOverride(&failFirstWorkerSync);
        auto restore = qScopeGuard([] { setSyncOverride(nullptr); });
        bool settledElsewhere = false;
        while (answer > 0 && !run.inputEnded()) {
            if (run.hasPending() && !run.writePending())
                break;
            if (!settledElsewhere && model.batchSettling()) {
                // Another caller commits: it settles the batch, whose sync failed, and hears
                // why.
                QVERIFY(model.commitBatch() != 0);
                settledElsewhere = true;
            }
            answer = run.readNext();
        }
        run.finishWrites();
        QVERIFY(settledElsewhere);
        QCOMPARE(int(run.ending()), int(ImportRun::WriteFailed));
        written = run.writtenCount();
        QVERIFY(written < InputRecords);
        model.closeDatabase();
    }
    const QList<tagDataItems> stored = records(path);
    QCOMPARE(stored.size(), written);
    for (int row = 0; row < written; ++row)
        QVERIFY(sameItems(stored.at(row), reference.at(row)));
    QCOMPARE(check(path), QVector<bool>(4, true));
}

#include "tst_killedimport.moc"
