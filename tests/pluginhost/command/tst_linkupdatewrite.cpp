#include "database.h"
#include "datamodel.h"
#include "editrun.h"
#include "pluginaccess.h"
#include "savefilecommit.h"
#include "testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <dlfcn.h>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

// Link update is one change per record: a record's file is moved into its folder only once
// the record without its "Link:" line is on the disk. When the record's store fails, or
// the program is killed between the copy and the store, line and file still agree, and a
// later run finishes what is left.
class TestLinkUpdateWrite : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void writeFailureKeepsLineAndFile();
    void killBetweenCopyAndWrite();
    void movedFileOfUnwrittenRecordMended_data();
    void movedFileOfUnwrittenRecordMended();
    void twoRecordsNameOneFile_data();
    void twoRecordsNameOneFile();
    void twoRecordsKilledAndRunAgain();
    void everyLineLeadsToItsFile_data();
    void everyLineLeadsToItsFile();
    void anotherSetInTheFolderNamesTheFile_data();
    void anotherSetInTheFolderNamesTheFile();
    void absoluteLineNotPlacedIsListed();

private:
    QString memoOf(int logical) const;

    std::unique_ptr<QTemporaryDir> folder;
    QString dataFile;
    QString original;
    QString placed;
};

// Named, so that nothing here meets a neighbour's helper in the unity build.
namespace LinkUpdateWriteHelpers
{
const QString LinkedMemo = QStringLiteral("Note<br>Link:s00002.pdf");
const QByteArray Pdf(30000, 'p');

tagPlugin linkUpdate()
{
    tagPlugin plugin;
    plugin.path = PluginAccess::kindFolder(QStringLiteral("edit")) + "/liblinkupdate.so";
    plugin.function = 10;
    return plugin;
}

bool openSet(DataModel& model, const QString& path, QIODevice::OpenMode mode)
{
    model.setDatabaseFileNames(path);
    if (model.openDatabase(mode) != 0)
        return false;
    model.initializeDatabase();
    return true;
}

// Runs Link update over record 2 of the set: the closing message.
QString runOnRecordTwo(const QString& path)
{
    DataModel model;
    if (!openSet(model, path, QIODevice::ReadWrite))
        return QStringLiteral("<not opened>");
    model.select(2);
    const EditRunReport report
        = EditRun::run(&model, linkUpdate(), path, QString(), model.selectedRecords());
    const QString text = EditRun::reportText(report, QString());
    model.closeDatabase();
    return text;
}

// Runs Link update over the records (logical numbers): the closing message.
QString runOnRecords(const QString& path, const QVector<short>& records)
{
    DataModel model;
    if (!openSet(model, path, QIODevice::ReadWrite))
        return QStringLiteral("<not opened>");
    const EditRunReport report = EditRun::run(&model, linkUpdate(), path, QString(), records);
    const QString text = EditRun::reportText(report, QString());
    model.closeDatabase();
    return text;
}

// Gives the records (logical number to Memo) their Memo items.
bool setMemos(const QString& path, const QMap<int, QString>& memos)
{
    DataModel model;
    if (!openSet(model, path, QIODevice::ReadWrite))
        return false;
    for (auto it = memos.cbegin(); it != memos.cend(); ++it) {
        tagDataItems record;
        model.clearItems(&record, FullAccess);
        if (model.getRecord(it.key(), &record) != 0)
            return false;
        record.item[10] = it.value();
        record.modifiedItems = 1 << 10;
        if (!DataBase::isStored(model.putRecord(it.key(), &record)))
            return false;
    }
    model.closeDatabase();
    return true;
}

int syncsBeforeKill = 0;
bool killAtChosenSync(int)
{
    if (--syncsBeforeKill == 0)
        ::kill(::getpid(), SIGKILL);
    return true;
}

bool syncFailsWithEio(int)
{
    errno = EIO;
    return false;
}

// The store's first sync is the record's write: the program dies there.
bool killedAtSync(int)
{
    ::kill(::getpid(), SIGKILL);
    return false;
}
} // namespace LinkUpdateWriteHelpers

using namespace LinkUpdateWriteHelpers;

// A child that runs Link update over record 2 and is killed when the store syncs the
// record, after the plug-in copied the file.
VORN_TEST_CHILD(linkUpdateKilled)
{
    if (arguments.size() != 1)
        return 2;
    DataModel model;
    if (!openSet(model, arguments.first(), QIODevice::ReadWrite))
        return 3;
    model.select(2);
    setSyncOverride(killedAtSync);
    EditRun::run(&model, linkUpdate(), arguments.first(), QString(), model.selectedRecords());
    return 4;
}

// Runs Link update over records 1 and 3 of the set and is killed at the chosen sync, the
// plug-in's or the store's: arguments the records file and the sync's number. 0 when the
// run ended before that sync.
VORN_TEST_CHILD(linkUpdateKilledAtSync)
{
    if (arguments.size() != 2)
        return 2;
    // The plug-in keeps its own copy of the sync seam: loaded first, as the host loads it,
    // it is reached by name, and the run uses the same library.
    PluginLoader preload;
    if (!PluginAccess::open(preload, QStringLiteral("edit"), linkUpdate().path))
        return 3;
    void* handle
        = dlopen(QFile::encodeName(preload.fileName()).constData(), RTLD_NOW | RTLD_NOLOAD);
    auto setPluginSync = handle
        ? reinterpret_cast<void (*)(bool (*)(int))>(dlsym(handle, "vornSetSyncOverride"))
        : nullptr;
    if (!setPluginSync)
        return 4;
    syncsBeforeKill = arguments.at(1).toInt();
    setSyncOverride(killAtChosenSync);
    setPluginSync(killAtChosenSync);
    DataModel model;
    if (!openSet(model, arguments.first(), QIODevice::ReadWrite))
        return 5;
    EditRun::run(&model, linkUpdate(), arguments.first(), QString(), { 1, 3 });
    model.closeDatabase();
    return 0;
}

void TestLinkUpdateWrite::init()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    const QString root = QDir(folder->path()).canonicalPath();
    dataFile = root + "/s.ref";
    original = root + "/s/link/s00002.pdf";
    placed = root + "/s/link/s00002/s00002.pdf";
    DataModel model;
    model.setDatabaseFileNames(dataFile);
    QCOMPARE(model.createDatabase({ true, true, true, false, false, false }, QString()), 0);
    model.initializeDatabase();
    for (int n = 1; n <= 3; ++n) {
        tagDataItems record;
        model.clearItems(&record, 0);
        QCOMPARE(model.getRecord(n, &record), 0);
        record.item[1] = QStringLiteral("Author A");
        record.item[2] = QStringLiteral("Title %1").arg(n);
        record.item[8] = QStringLiteral("EJ");
        record.item[10] = n == 2 ? LinkedMemo : QString();
        record.modifiedItems = StoredItemMask;
        QCOMPARE(model.putRecord(n, &record), 1);
    }
    model.closeDatabase();
    QVERIFY(QDir().mkpath(root + "/s/link"));
    QVERIFY(TestSupport::writeAll(original, Pdf));
}

void TestLinkUpdateWrite::cleanup()
{
    setSyncOverride(nullptr);
    folder.reset();
}

QString TestLinkUpdateWrite::memoOf(int logical) const
{
    DataModel model;
    if (!openSet(model, dataFile, QIODevice::ReadOnly))
        return QStringLiteral("<not opened>");
    tagDataItems record;
    model.clearItems(&record, 0);
    const QString memo
        = model.getRecord(logical, &record) == 0 ? record.item[10] : QStringLiteral("<unread>");
    model.closeDatabase();
    return memo;
}

// The record's write fails (EIO): the record keeps its line, the file stays where the line
// points, no copy is left in the record's folder, and the message says where the file is.
// The next run moves it; the one after finds nothing to do.
void TestLinkUpdateWrite::writeFailureKeepsLineAndFile()
{
    setSyncOverride(syncFailsWithEio);
    const QString failed = runOnRecordTwo(dataFile);
    setSyncOverride(nullptr);
    QVERIFY2(failed.startsWith("Records changed: 0\nRecords needing no change: 0\n"),
        qPrintable(failed));
    // The refusal names the records file and the system's reason.
    QVERIFY2(failed.contains(QStringLiteral("1 changed records could not be written to the disk "
                                            "(%1: Input/output error): they are as they were "
                                            "before.")
                                 .arg(dataFile)),
        qPrintable(failed));
    QVERIFY2(failed.endsWith(QStringLiteral("\nFiles not moved as their records say: 1\n  2: %1 "
                                            "stays where its line points; its copy in %2 was "
                                            "removed.")
                                 .arg(original, QFileInfo(placed).absolutePath())),
        qPrintable(failed));
    QCOMPARE(memoOf(2), LinkedMemo);
    QCOMPARE(TestSupport::readAll(original), Pdf);
    QVERIFY(QDir(QFileInfo(placed).absolutePath())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                .isEmpty());

    QCOMPARE(runOnRecordTwo(dataFile),
        QStringLiteral("Records changed: 1\nRecords needing no change: 0"));
    QCOMPARE(memoOf(2), QStringLiteral("Note"));
    QCOMPARE(TestSupport::readAll(placed), Pdf);
    QVERIFY(!QFileInfo::exists(original));
    QCOMPARE(runOnRecordTwo(dataFile),
        QStringLiteral("Records changed: 0\nRecords needing no change: 1"));
}

// Killed after the copy, at the record's write: the line still names a file that is there;
// the next run finishes the move, using the copy made, and then nothing is left to mend.
void TestLinkUpdateWrite::killBetweenCopyAndWrite()
{
    const int status
        = TestSupport::waitChild(TestSupport::startChild("linkUpdateKilled", { dataFile }));
    QVERIFY2(
        WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, qPrintable(QString::number(status)));
    // Killed after the copy: the file is in both places, and the line names the original.
    QCOMPARE(memoOf(2), LinkedMemo);
    QCOMPARE(TestSupport::readAll(original), Pdf);
    QCOMPARE(TestSupport::readAll(placed), Pdf);

    const QString mended = runOnRecordTwo(dataFile);
    QVERIFY2(
        mended.startsWith("Records changed: 1\nRecords needing no change: 0"), qPrintable(mended));
    QCOMPARE(memoOf(2), QStringLiteral("Note"));
    QCOMPARE(TestSupport::readAll(placed), Pdf);
    QVERIFY(!QFileInfo::exists(original));
    // One copy only: the one the killed run made served.
    QCOMPARE(QDir(QFileInfo(placed).absolutePath())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { "s00002.pdf" });
    QCOMPARE(runOnRecordTwo(dataFile),
        QStringLiteral("Records changed: 0\nRecords needing no change: 1"));
}

void TestLinkUpdateWrite::movedFileOfUnwrittenRecordMended_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("file"); // below the record's folder
    QTest::newRow("a name") << "Link:s00002.pdf"
                            << "s00002.pdf";
    QTest::newRow("a name in capitals") << "LINK: s00002.pdf"
                                        << "s00002.pdf";
    QTest::newRow("a path below the folder") << "Link:scans\\p1.pdf"
                                             << "scans/p1.pdf";
}

// A file moved into the record's folder by a run whose record was then not written (as an
// earlier version did): its line is found there and mended, nothing else is touched.
void TestLinkUpdateWrite::movedFileOfUnwrittenRecordMended()
{
    QFETCH(QString, line);
    QFETCH(QString, file);
    {
        DataModel model;
        QVERIFY(openSet(model, dataFile, QIODevice::ReadWrite));
        tagDataItems record;
        model.clearItems(&record, FullAccess);
        QCOMPARE(model.getRecord(2, &record), 0);
        record.item[10] = QStringLiteral("Note<br>") + line;
        record.modifiedItems = 1 << 10;
        QVERIFY(DataBase::isStored(model.putRecord(2, &record)));
        model.closeDatabase();
    }
    QVERIFY(QFile::remove(original));
    const QString moved = QFileInfo(placed).absolutePath() + QLatin1Char('/') + file;
    QVERIFY(QDir().mkpath(QFileInfo(moved).absolutePath()));
    QVERIFY(TestSupport::writeAll(moved, Pdf));
    const auto before = TestSupport::treeSnapshot(QFileInfo(dataFile).absolutePath() + "/s");
    QCOMPARE(runOnRecordTwo(dataFile),
        QStringLiteral("Records changed: 1\nRecords needing no change: 0"));
    QCOMPARE(memoOf(2), QStringLiteral("Note"));
    QCOMPARE(TestSupport::treeSnapshot(QFileInfo(dataFile).absolutePath() + "/s"), before);
    QCOMPARE(runOnRecordTwo(dataFile),
        QStringLiteral("Records changed: 0\nRecords needing no change: 1"));
}

void TestLinkUpdateWrite::twoRecordsNameOneFile_data()
{
    QTest::addColumn<QString>("second"); // record 3's line
    QTest::addColumn<QVector<short>>("run");
    QTest::addColumn<bool>("originalStays");
    QTest::newRow("both records run") << "Link:doc1.pdf" << QVector<short> { 1, 3 } << false;
    QTest::newRow("both records run, the second first")
        << "Link:doc1.pdf" << QVector<short> { 3, 1 } << false;
    QTest::newRow("the second in capitals") << "LINK: doc1.pdf" << QVector<short> { 1, 3 } << false;
    QTest::newRow("only the first runs") << "Link:doc1.pdf" << QVector<short> { 1 } << true;
    QTest::newRow("the second by its whole path")
        << "Link:%1/doc1.pdf" << QVector<short> { 1 } << true;
}

// Two records name one file beside the set (two records citing one PDF): the file is
// copied for each record that runs, and it leaves its place only when no record names it
// any more; a record that still names it is told. Every line afterwards leads to a file.
void TestLinkUpdateWrite::twoRecordsNameOneFile()
{
    QFETCH(QString, second);
    QFETCH(QVector<short>, run);
    QFETCH(bool, originalStays);
    const QString root = QFileInfo(dataFile).absolutePath();
    const QString doc = root + "/doc1.pdf";
    second.replace(QStringLiteral("%1"), root);
    QVERIFY(setMemos(
        dataFile, { { 1, QStringLiteral("Link:doc1.pdf") }, { 2, QString() }, { 3, second } }));
    QVERIFY(TestSupport::writeAll(doc, Pdf));
    const QString told = runOnRecords(dataFile, run);
    QVERIFY2(
        told.startsWith(QStringLiteral("Records changed: %1\n").arg(run.size())), qPrintable(told));
    for (const short n : run) {
        QCOMPARE(memoOf(n), QString());
        QCOMPARE(
            TestSupport::readAll(root + QStringLiteral("/s/link/s0000%1/doc1.pdf").arg(n)), Pdf);
    }
    QCOMPARE(QFileInfo::exists(doc), originalStays);
    if (originalStays) {
        QCOMPARE(TestSupport::readAll(doc), Pdf);
        QCOMPARE(memoOf(3), second);
        QVERIFY2(told.contains(
                     QStringLiteral("%1 stays where it is, as record 3 names it too").arg(doc)),
            qPrintable(told));
    }
    QCOMPARE(TestSupport::hiddenEntries(root), QStringList());
}

// Killed at each sync of a run over two records naming one file, and run again: both
// records' lines are done, each record's folder holds the file once, and nothing hidden
// is left behind.
void TestLinkUpdateWrite::twoRecordsKilledAndRunAgain()
{
    int killedRuns = 0;
    for (int sync = 1; sync < 200; ++sync) {
        QTemporaryDir place;
        QVERIFY(place.isValid());
        const QString root = QDir(place.path()).canonicalPath();
        const QString path = root + "/s.ref";
        QVERIFY(TestSupport::copySet(dataFile, path));
        QVERIFY(setMemos(path,
            { { 1, QStringLiteral("Link:doc1.pdf") }, { 2, QString() },
                { 3, QStringLiteral("Link:doc1.pdf") } }));
        QVERIFY(TestSupport::writeAll(root + "/doc1.pdf", Pdf));
        const int status = TestSupport::waitChild(
            TestSupport::startChild("linkUpdateKilledAtSync", { path, QString::number(sync) }));
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            break;
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL,
            qPrintable(QString::number(status)));
        ++killedRuns;
        const QString again = runOnRecords(path, { 1, 3 });
        QVERIFY2(!again.contains(QStringLiteral("not placed")), qPrintable(again));
        const QString at = QStringLiteral("killed at sync %1").arg(sync);
        for (const int n : { 1, 3 }) {
            DataModel model;
            QVERIFY(openSet(model, path, QIODevice::ReadOnly));
            tagDataItems record;
            model.clearItems(&record, 0);
            QCOMPARE(model.getRecord(n, &record), 0);
            QVERIFY2(record.item[10].isEmpty(), qPrintable(at + ": " + record.item[10]));
            model.closeDatabase();
            const QString folder = root + QStringLiteral("/s/link/s0000%1").arg(n);
            QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                QStringList { "doc1.pdf" });
            QCOMPARE(TestSupport::readAll(folder + "/doc1.pdf"), Pdf);
        }
        // A kill between the last record's write and the original's removal leaves the
        // original whole beside its copies; no content is lost either way.
        if (QFileInfo::exists(root + "/doc1.pdf"))
            QCOMPARE(TestSupport::readAll(root + "/doc1.pdf"), Pdf);
        QVERIFY2(TestSupport::hiddenEntries(root).isEmpty(),
            qPrintable(at + ": " + TestSupport::hiddenEntries(root).join(' ')));
    }
    QVERIFY(killedRuns > 5);
}

void TestLinkUpdateWrite::everyLineLeadsToItsFile_data()
{
    QTest::addColumn<QStringList>("memos"); // records 1 to 3
    QTest::addColumn<bool>("deleteSecond");
    QTest::addColumn<QVector<short>>("run"); // logical numbers after the deletion
    QTest::addColumn<bool>("originalStays");
    const QString line = QStringLiteral("Link:doc1.pdf");
    QTest::newRow("three name it, the middle deleted, the others run")
        << QStringList { line, line, line } << true << QVector<short> { 1, 2 } << false;
    QTest::newRow("three name it, the middle deleted, the first runs")
        << QStringList { line, line, line } << true << QVector<short> { 1 } << true;
    QTest::newRow("only a deleted record names it besides")
        << QStringList { line, line, QString() } << true << QVector<short> { 1 } << false;
    QTest::newRow("one Memo names it twice")
        << QStringList { line + "<br>" + line, QString(), QString() } << false
        << QVector<short> { 1 } << false;
    QTest::newRow("one Memo names it twice, another once")
        << QStringList { line + "<br>Link: doc1.pdf", QString(), line } << false
        << QVector<short> { 1 } << true;
    QTest::newRow("the other names it through ../")
        << QStringList { line, QString(), QStringLiteral("Link:s/../doc1.pdf") } << false
        << QVector<short> { 1 } << true;
    QTest::newRow("the other names it through the link folder and ../")
        << QStringList { line, QString(), QStringLiteral("Link:../doc1.pdf") } << false
        << QVector<short> { 1 } << true;
    QTest::newRow("the other names it by a symbolic link")
        << QStringList { line, QString(), QStringLiteral("Link:alias.pdf") } << false
        << QVector<short> { 1 } << true;
    QTest::newRow("the other names it by a symbolic link in the link folder")
        << QStringList { line, QString(), QStringLiteral("Link:s/link/alias.pdf") } << false
        << QVector<short> { 1 } << true;
}

void TestLinkUpdateWrite::anotherSetInTheFolderNamesTheFile_data()
{
    QTest::addColumn<QString>("other"); // the other set's Memo, or "unreadable"
    QTest::addColumn<bool>("originalStays");
    QTest::addColumn<QString>("told");
    QTest::newRow("it names the file")
        << "Link: doc1.pdf" << true << "as the data file b.ref in the same folder names it";
    QTest::newRow("it names the file by its path")
        << "Link: %1/doc1.pdf" << true << "as the data file b.ref in the same folder names it";
    QTest::newRow("it names another file") << "Link: doc2.pdf" << false << "";
    QTest::newRow("it cannot be read")
        << "unreadable" << true << "as the data file b.ref in the same folder cannot be read";
    // A symbolic or hard link to the set is the set itself, not another one.
    QTest::newRow("it is a symbolic link to this set") << "symbolic link" << false << "";
    QTest::newRow("it is a hard link to this set") << "hard link" << false << "";
}

// Two sets in one folder, each with a record whose Memo may name a file beside both: the
// data folder is a place both search, so Link update over one set keeps the file while
// the other set names it (or may), and says so; only when no set there names it does it
// move.
void TestLinkUpdateWrite::anotherSetInTheFolderNamesTheFile()
{
    QFETCH(QString, other);
    QFETCH(bool, originalStays);
    QFETCH(QString, told);
    const QString root = QFileInfo(dataFile).absolutePath();
    const QString doc = root + "/doc1.pdf";
    const QString b = root + "/b.ref";
    if (other == QLatin1String("symbolic link"))
        QVERIFY(QFile::link(QStringLiteral("s.ref"), b));
    else if (other == QLatin1String("hard link"))
        QCOMPARE(
            ::link(QFile::encodeName(dataFile).constData(), QFile::encodeName(b).constData()), 0);
    else
        QVERIFY(TestSupport::copySet(dataFile, b));
    if (other.endsWith(QLatin1String(" link"))) {
        // (the set's own lines, written below)
    } else if (other == QLatin1String("unreadable"))
        QVERIFY(TestSupport::writeAll(b, "no data file"));
    else
        QVERIFY(setMemos(b, { { 1, QString(other).replace(QStringLiteral("%1"), root) } }));
    QVERIFY(setMemos(dataFile, { { 1, QStringLiteral("Link: doc1.pdf") }, { 2, QString() } }));
    QVERIFY(TestSupport::writeAll(doc, Pdf));
    const QString said = runOnRecords(dataFile, { 1 });
    QVERIFY2(said.startsWith(QStringLiteral("Records changed: 1\n")), qPrintable(said));
    QCOMPARE(memoOf(1), QString());
    QCOMPARE(TestSupport::readAll(root + "/s/link/s00001/doc1.pdf"), Pdf);
    QCOMPARE(QFileInfo::exists(doc), originalStays);
    if (originalStays)
        QVERIFY2(said.contains(doc + " stays where it is, " + told), qPrintable(said));
}

// A line naming a file outside the data folder and the link paths stays, and the run
// lists it under the files not placed instead of counting it as needing no change.
void TestLinkUpdateWrite::absoluteLineNotPlacedIsListed()
{
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString file = QDir(elsewhere.path()).canonicalPath() + "/far.pdf";
    QVERIFY(TestSupport::writeAll(file, Pdf));
    QVERIFY(setMemos(dataFile, { { 1, "Link: " + file }, { 2, QString() } }));
    const QString said = runOnRecords(dataFile, { 1 });
    QCOMPARE(memoOf(1), "Link: " + file);
    QVERIFY2(said.contains(file + ": it is outside the data file's folder and the link paths"),
        qPrintable(said));
    QCOMPARE(TestSupport::readAll(file), Pdf);
}

// However the records name one file (deleted records, one Memo naming it twice, a path
// through ../), after Link update every live record's line leads to a file.
void TestLinkUpdateWrite::everyLineLeadsToItsFile()
{
    QFETCH(QStringList, memos);
    QFETCH(bool, deleteSecond);
    QFETCH(QVector<short>, run);
    QFETCH(bool, originalStays);
    const QString root = QFileInfo(dataFile).absolutePath();
    const QString doc = root + "/doc1.pdf";
    QVERIFY(setMemos(dataFile, { { 1, memos[0] }, { 2, memos[1] }, { 3, memos[2] } }));
    QVERIFY(TestSupport::writeAll(doc, Pdf));
    // "alias.pdf" beside the set and in its link folder lead to the file.
    QVERIFY(QFile::link(QStringLiteral("doc1.pdf"), root + "/alias.pdf"));
    QVERIFY(QFile::link(QStringLiteral("../../doc1.pdf"), root + "/s/link/alias.pdf"));
    if (deleteSecond) {
        DataModel model;
        QVERIFY(openSet(model, dataFile, QIODevice::ReadWrite));
        QCOMPARE(model.deleteRecords({ 2 }, false, false), 2);
        model.closeDatabase();
    }
    const QString told = runOnRecords(dataFile, run);
    QVERIFY2(!told.contains(QStringLiteral("not placed")), qPrintable(told));
    QCOMPARE(QFileInfo::exists(doc), originalStays);
    // Physical numbers of the live records, by logical number.
    const QVector<int> live = deleteSecond ? QVector<int> { 1, 3 } : QVector<int> { 1, 2, 3 };
    for (int logical = 1; logical <= live.size(); ++logical) {
        const int physical = live[logical - 1];
        const QString memo = memoOf(logical);
        const QString folder = root + QStringLiteral("/s/link/s0000%1").arg(physical);
        if (run.contains(short(logical))) {
            QVERIFY2(memo.isEmpty(), qPrintable(memo));
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                QStringList { QStringLiteral("doc1.pdf") });
            QCOMPARE(TestSupport::readAll(folder + "/doc1.pdf"), Pdf);
        } else if (!memo.isEmpty()) {
            QCOMPARE(memo, memos[physical - 1]);
            QCOMPARE(TestSupport::readAll(doc), Pdf);
        }
    }
    QCOMPARE(TestSupport::hiddenEntries(root), QStringList());
}

VORN_TEST_MAIN(TestLinkUpdateWrite)
#include "tst_linkupdatewrite.moc"
