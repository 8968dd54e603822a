#include "changefixture.h"
#include "database.h"
#include "disktrace.h"
#include "savefilecommit.h"
#include "setjournal.h"
#include "testsupport.h"
#include "today.h"
#include "writerfixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <map>

// A set whose files are renamed or moved while a window writes it (a file manager): the
// window's journal would lie where no opening of the set looks, so the next change is
// refused before it writes anything, with the set's new name where it can be found.
namespace Renamed
{

using WriterFixture::journalOf;

// What the outside program does to the set at path; the records file's new path.
QString moveFiles(const QString& path, const QString& how)
{
    const QString folder = QFileInfo(path).absolutePath();
    QString to;
    QStringList moved = Refused::suffixes;
    if (how == QLatin1String("three files renamed")) {
        to = folder + QStringLiteral("/t.ref");
    } else if (how == QLatin1String("moved to another folder")) {
        if (!QDir(folder).mkpath(QStringLiteral("elsewhere")))
            return {};
        to = folder + QStringLiteral("/elsewhere/s.ref");
    } else {
        to = folder + QStringLiteral("/t.ref");
        moved = QStringList { QStringLiteral(".ref") };
    }
    for (const QString& suffix : moved) {
        if (!QFile::rename(makeFileName(path, suffix), makeFileName(to, suffix)))
            return {};
    }
    return to;
}

} // namespace Renamed

class TestRenamedSet : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Today::set(QDate(2024, 5, 10));
        setSyncOverride([](int) { return true; });
    }
    void cleanup()
    {
        Today::set(QDate());
        setSyncOverride(nullptr);
        DiskTrace::setListener(nullptr);
    }
    void saveAfterRename_data();
    void saveAfterRename();
    void overflowFileRenamedAlone();
};

void TestRenamedSet::saveAfterRename_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("writing"); // the window had written before the rename
    QTest::addColumn<QString>("cut"); // where a power cut or kill is taken during the save
    for (const char* how :
        { "three files renamed", "moved to another folder", "only the records file renamed" }) {
        for (const bool writing : { true, false }) {
            for (const char* cut : { "after the first overwrite", "after the first sync" })
                QTest::addRow(
                    "%s, %s, cut %s", how, writing ? "after writing" : "before any write", cut)
                    << QString::fromLatin1(how) << writing << QString::fromLatin1(cut);
        }
    }
}

// The next save after the rename writes nothing and says why, naming the set's new name
// where it lies in the same folder; the disk as a cut during that save would leave it is the
// disk before it. Opened by its new name, every record reads as it was, and takes saves.
void TestRenamedSet::saveAfterRename()
{
    QFETCH(QString, how);
    QFETCH(bool, writing);
    QFETCH(QString, cut);
    QTemporaryDir dir;
    const QString path = QFileInfo(dir.path()).canonicalFilePath() + QStringLiteral("/s.ref");
    QList<QStringList> records;
    Refused::buildSet(path, 3, &records);
    if (QTest::currentTestFailed())
        return;
    auto db = Refused::openSet(path, false);
    QVERIFY(db && db->databaseWritable());
    if (writing)
        QCOMPARE(Refused::change(db.get(), 2, Refused::itemsWithPieces(0, 1400, u'w')),
            int(DataBase::PutExisting));
    const QList<QStringList> before = Refused::readRecords(db.get());
    const QString to = Renamed::moveFiles(path, how);
    QVERIFY(!to.isEmpty());
    const QStringList files = { to,
        makeFileName(
            QFileInfo(to).absolutePath() + QStringLiteral("/s.ref"), QStringLiteral(".ovf")),
        makeFileName(to, QStringLiteral(".ovf")), makeFileName(to, QStringLiteral(".idx")),
        makeFileName(path, QStringLiteral(".ovf")), makeFileName(path, QStringLiteral(".idx")) };
    // The disk as the cut would leave it: every set file's bytes and the journals.
    std::map<QString, QByteArray> atCut;
    bool overwritten = false;
    DiskTrace::setListener([&](const DiskTrace::Op& op) {
        if (!atCut.empty())
            return;
        const bool dataFile = op.path.endsWith(QLatin1String(".ref"))
            || op.path.endsWith(QLatin1String(".ovf")) || op.path.endsWith(QLatin1String(".idx"));
        const bool take = cut == QLatin1String("after the first sync")
            ? op.kind == DiskTrace::Sync
            : op.kind == DiskTrace::Write && dataFile && overwritten;
        if (op.kind == DiskTrace::Write && dataFile)
            overwritten = true;
        if (!take)
            return;
        for (const QString& file :
            files + QStringList { Renamed::journalOf(path), Renamed::journalOf(to) }) {
            if (QFileInfo::exists(file))
                atCut[file] = TestSupport::readAll(file);
        }
    });
    db->setSyncEachStore(true);
    const int result
        = Refused::change(db.get(), Refused::ChangedRecord, Refused::itemsWithPieces(5, 0, u'n'));
    DiskTrace::setListener(nullptr);
    QCOMPARE(result, int(DataBase::PutOverflowFailed));
    QVERIFY(!overwritten);
    QVERIFY(atCut.empty());
    const QString failure = db->lastWriteFailure();
    QVERIFY2(failure.contains(QStringLiteral("renamed")), qPrintable(failure));
    QVERIFY2(failure.contains(Renamed::journalOf(path)), qPrintable(failure));
    if (how != QLatin1String("moved to another folder"))
        QVERIFY2(failure.contains(QStringLiteral("it is now ") + QFileInfo(to).absolutePath()
                     + QStringLiteral("/t.")),
            qPrintable(failure));
    // The window writes no more to the renamed set; what it shows stays as it was.
    QCOMPARE(Refused::readRecords(db.get()), before);
    db.reset();
    QVERIFY(!SetJournal::pending({ Renamed::journalOf(path), Renamed::journalOf(to) }));
    if (how == QLatin1String("only the records file renamed")) {
        // The user puts the others beside it.
        for (const QString& suffix : { QStringLiteral(".ovf"), QStringLiteral(".idx") })
            QVERIFY(QFile::rename(makeFileName(path, suffix), makeFileName(to, suffix)));
    }
    auto reopened = Refused::openSet(to, false);
    QVERIFY(reopened);
    QVERIFY(reopened->databaseWritable());
    QCOMPARE(reopened->openNotes() & DataBase::OpenJournalMissing, 0);
    QCOMPARE(Refused::readRecords(reopened.get()), before);
    QCOMPARE(Refused::change(
                 reopened.get(), Refused::ChangedRecord, Refused::itemsWithPieces(5, 0, u'n')),
        int(DataBase::PutExisting));
}

// Only the overflow file renamed: the change that would write it is refused before its first
// write there, naming the file and its new name, and is taken back whole; the set, its files'
// names put back, reads as before and takes the save.
void TestRenamedSet::overflowFileRenamedAlone()
{
    QTemporaryDir dir;
    const QString path = QFileInfo(dir.path()).canonicalFilePath() + QStringLiteral("/s.ref");
    QList<QStringList> records;
    Refused::buildSet(path, 3, &records);
    if (QTest::currentTestFailed())
        return;
    auto db = Refused::openSet(path, false);
    QVERIFY(db && db->databaseWritable());
    const QString ovf = makeFileName(path, QStringLiteral(".ovf"));
    const QString moved = QFileInfo(path).absolutePath() + QStringLiteral("/t.ovf");
    QVERIFY(QFile::rename(ovf, moved));
    db->setSyncEachStore(true);
    QVERIFY(!DataBase::isStored(
        Refused::change(db.get(), Refused::ChangedRecord, Refused::itemsWithPieces(5, 0, u'n'))));
    const QString failure = db->lastWriteFailure();
    QVERIFY2(failure.startsWith(ovf + QStringLiteral(": the data file was renamed"))
            && failure.contains(QStringLiteral("it is now ") + moved),
        qPrintable(failure));
    QCOMPARE(Refused::readRecords(db.get()), records);
    db.reset();
    QVERIFY(!SetJournal::pending(SetJournal::journalPaths(path)));
    QVERIFY(QFile::rename(moved, ovf));
    QCOMPARE(Refused::readAllRecords(path), records);
    auto reopened = Refused::openSet(path, false);
    QVERIFY(reopened && reopened->databaseWritable());
    QCOMPARE(Refused::change(
                 reopened.get(), Refused::ChangedRecord, Refused::itemsWithPieces(5, 0, u'n')),
        int(DataBase::PutExisting));
}

VORN_TEST_GUILESS_MAIN(TestRenamedSet)
#include "tst_renamedset.moc"
