#include "database.h"
#include "datamodel.h"
#include "editrun.h"
#include "pluginaccess.h"
#include "savefilecommit.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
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

VORN_TEST_MAIN(TestLinkUpdateWrite)
#include "tst_linkupdatewrite.moc"
