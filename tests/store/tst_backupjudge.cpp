#include "changefixture.h"
#include "database.h"
#include "datafileutilities.h"
#include "disktrace.h"
#include "setidentity.h"
#include "setjournal.h"
#include "storefixture.h"
#include "testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Backup judges an earlier copy by what it holds: it replaces it without a question only
// while the copy is what this set's last backup there left (its records in that state,
// every other file it replaces as copied), follows a linked folder every time, makes its
// copies again when a writer comes in, and judges again before it puts them in place.
class TestBackupJudge : public QObject
{
    Q_OBJECT

private slots:
    void copyHistories_data();
    void copyHistories();
    void linkedFolders_data();
    void linkedFolders();
    void copyFolderIsALink();
    void plantedLink();
    void copyNoMoreReadable_data();
    void copyNoMoreReadable();
    void writerAtEachFile();
    void twoSetsOfOneName();
    void copyOfAnOpenSet();
    void noteHeldTooLong();
    void progressIsTold();
    void changeCutOffWhileCopied();
};

namespace
{

const QString paperName = QStringLiteral("x/link/x00001/paper.pdf");

// Every file below folder (hidden ones too, but for a backup's staged copies) by its path
// relative to folder, with its bytes; a link by what it says.
QMap<QString, QByteArray> treeOf(const QString& folder)
{
    QMap<QString, QByteArray> tree;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString rel = path.mid(folder.size() + 1);
        if (info.isSymLink())
            tree.insert(rel, "link:" + info.symLinkTarget().toUtf8());
        else if (info.isFile())
            tree.insert(rel, TestSupport::readAll(path));
        else
            tree.insert(rel, "folder");
    }
    return tree;
}

bool addRecord(const QString& path, QChar letter)
{
    auto db = Refused::openSet(path, false);
    return db && db->databaseWritable()
        && Refused::storeNew(db.get(), Refused::itemsWithPieces(0, 1500, letter))
        == DataBase::PutNew;
}

bool appendTo(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::Append) && file.write(bytes) == bytes.size();
}

QString noteOf(const QString& folder)
{
    const QStringList notes
        = QDir(folder).entryList({ QStringLiteral(".vorn-copied-*") }, QDir::Files | QDir::Hidden);
    return notes.isEmpty() ? QString() : folder + QLatin1Char('/') + notes.first();
}

// A set of eight records at path with a linked paper in record 1's folder.
bool makeSet(const QString& path, const QByteArray& paper = QByteArray(4096, 'p'))
{
    QList<QStringList> records;
    Refused::buildSet(path, 1, &records);
    const QString folder = QFileInfo(path).absolutePath() + QStringLiteral("/x/link/x00001");
    return !QTest::currentTestFailed() && QDir().mkpath(folder)
        && TestSupport::writeAll(folder + QStringLiteral("/paper.pdf"), paper);
}

} // namespace

// Another program: adds a record to the set at the first argument.
VORN_TEST_CHILD(backupjudge_add)
{
    return addRecord(arguments.at(0), u'W') ? 0 : 1;
}

// Another program: adds a record to the set at the first argument and is killed at its
// write to the set's files the second argument counts, in the middle of the change.
VORN_TEST_CHILD(backupjudge_cut)
{
    auto db = Refused::openSet(arguments.at(0), false);
    StoreFixture::killAtWriteNumber(arguments.at(1).toInt());
    if (db)
        Refused::storeNew(db.get(), Refused::itemsWithPieces(0, 1500, u'K'));
    return 1;
}

// Another program: backs up the set at the first argument into the folder at the second,
// answering Yes; its answer (empty: done) and each path asked about go to the parent.
VORN_TEST_CHILD(backupjudge_backup)
{
    QStringList asked;
    const QString stop
        = backup(arguments.at(0), arguments.at(1), [&asked](const QString& target, const QString&) {
              asked << target;
              return true;
          });
    TestSupport::reportToParent((QStringList { stop } + asked).join(QLatin1Char('\n')).toUtf8());
    return 0;
}

// Copy histories x answer: a copy that holds what this set's last backup there left, or
// less than the set, goes without a question; any other is asked about, naming which is
// newer, and No keeps it byte for byte.
void TestBackupJudge::copyHistories_data()
{
    QTest::addColumn<QString>("history");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("said"); // what the question says; empty: not asked
    QTest::newRow("backed up again") << "again" << false << QStringList();
    QTest::newRow("the set changed since") << "set" << false << QStringList();
    for (const bool answer : { false, true }) {
        const QByteArray yes = answer ? ", Yes" : ", No";
        QTest::newRow("a copy of a copy" + yes)
            << "copy of a copy" << answer
            << QStringList { QStringLiteral("from another copy"),
                   QStringLiteral("The copy is newer: it has seen %theirs changes, this data "
                                  "file %mine.") };
        QTest::newRow("the copy changed in its records file" + yes)
            << "copy records" << answer
            << QStringList { QStringLiteral("changed after it was made"),
                   QStringLiteral("The copy is newer") };
        QTest::newRow("the copy changed in a linked file only" + yes)
            << "copy paper" << answer
            << QStringList { paperName, QStringLiteral("The copy's file is newer") };
        QTest::newRow("a linked file changed in both" + yes)
            << "both papers" << answer
            << QStringList { paperName, QStringLiteral("neither is newer") };
        QTest::newRow("the copy ahead of the set" + yes)
            << "ahead" << answer << QStringList { QStringLiteral("The copy is newer") };
        QTest::newRow("a copy the build before made" + yes)
            << "build before" << answer << QStringList { QStringLiteral("cannot be told") };
    }
}

void TestBackupJudge::copyHistories()
{
    QFETCH(QString, history);
    QFETCH(bool, answer);
    QFETCH(QStringList, said);
    QTemporaryDir dir;
    for (const char* name : { "desktop", "laptop", "stick" })
        QVERIFY(QDir(dir.path()).mkdir(QLatin1String(name)));
    const QString desktop = dir.filePath(QStringLiteral("desktop/x.ref"));
    const QString laptop = dir.filePath(QStringLiteral("laptop/x.ref"));
    const QString stick = dir.filePath(QStringLiteral("stick"));
    const QString copy = stick + QStringLiteral("/x.ref");
    QVERIFY(makeSet(desktop));
    QCOMPARE(backup(desktop, stick), QString());
    if (history == QLatin1String("set")) {
        QVERIFY(addRecord(desktop, u'S'));
    } else if (history == QLatin1String("copy of a copy")) {
        // The laptop takes a copy, adds a paper and backs up to the stick.
        QCOMPARE(backup(desktop, dir.filePath(QStringLiteral("laptop"))), QString());
        QVERIFY(addRecord(laptop, u'L'));
        QCOMPARE(backup(laptop, stick), QString());
    } else if (history == QLatin1String("copy records")) {
        QVERIFY(addRecord(copy, u'C'));
    } else if (history == QLatin1String("copy paper")) {
        QVERIFY(appendTo(stick + QLatin1Char('/') + paperName, QByteArray(60000, 'n')));
    } else if (history == QLatin1String("both papers")) {
        QVERIFY(appendTo(stick + QLatin1Char('/') + paperName, "copy's note"));
        QVERIFY(appendTo(dir.filePath(QStringLiteral("desktop/")) + paperName, "set's note"));
    } else if (history == QLatin1String("ahead")) {
        // The set put back to an earlier state in its own files after its last backup.
        const QByteArrayList earlier = Refused::snapshot(desktop);
        QVERIFY(addRecord(desktop, u'S'));
        QCOMPARE(backup(desktop, stick), QString());
        Refused::restore(desktop, earlier);
    } else if (history == QLatin1String("build before")) {
        QVERIFY(QFile::remove(noteOf(stick)));
        QVERIFY(addRecord(desktop, u'S'));
    }
    SetIdentity theirs;
    SetIdentity mine;
    QVERIFY(SetIdentity::readFile(copy, &theirs) && SetIdentity::readFile(desktop, &mine));
    for (QString& text : said)
        text.replace(QStringLiteral("%theirs"), QString::number(theirs.changes))
            .replace(QStringLiteral("%mine"), QString::number(mine.changes));
    const QMap<QString, QByteArray> before = treeOf(stick);
    const int copyRecords = Refused::readAllRecords(copy).size();
    QStringList asked;
    const ReplaceQuestion question = [&](const QString& target, const QString& what) {
        asked << target + QStringLiteral(" | ") + what;
        return answer;
    };
    QString why;
    const QString stop = backup(desktop, stick, question, &why);
    if (said.isEmpty()) {
        QVERIFY2(asked.isEmpty(), qPrintable(asked.join(QLatin1Char('\n'))));
        QCOMPARE(stop, QString());
    } else {
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().startsWith(copy + QStringLiteral(" | ")), qPrintable(asked.first()));
        for (const QString& text : said)
            QVERIFY2(asked.first().contains(text), qPrintable(asked.first()));
    }
    if (!said.isEmpty() && !answer) {
        // No keeps the copy byte for byte, names it, and every one of its files.
        QCOMPARE(stop, copy);
        QVERIFY2(why.startsWith(copy), qPrintable(why));
        QCOMPARE(treeOf(stick), before);
        QCOMPARE(Refused::readAllRecords(copy).size(), copyRecords);
        return;
    }
    QCOMPARE(stop, QString());
    QCOMPARE(Refused::readAllRecords(copy), Refused::readAllRecords(desktop));
    QCOMPARE(TestSupport::readAll(stick + QLatin1Char('/') + paperName),
        TestSupport::readAll(dir.filePath(QStringLiteral("desktop/")) + paperName));
    // The copy is again what this set's backup left: the next one asks nothing.
    asked.clear();
    QVERIFY(addRecord(desktop, u'T'));
    QCOMPARE(backup(desktop, stick, question), QString());
    QVERIFY2(asked.isEmpty(), qPrintable(asked.join(QLatin1Char('\n'))));
}

// A set whose own folder, link folder or a record's folder is a symbolic link (large PDFs
// on another disk) is backed up again and again: each time the copy holds real folders
// with what the link leads to now.
void TestBackupJudge::linkedFolders_data()
{
    QTest::addColumn<QString>("linked");
    QTest::newRow("the set's folder") << "x";
    QTest::newRow("the link folder") << "x/link";
    QTest::newRow("a record's folder") << "x/link/x00001";
}

void TestBackupJudge::linkedFolders()
{
    QFETCH(QString, linked);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("set")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("bk")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("disk")));
    const QString path = dir.filePath(QStringLiteral("set/x.ref"));
    const QString bk = dir.filePath(QStringLiteral("bk"));
    QVERIFY(makeSet(path));
    // What linked names goes to the other disk, and a link takes its place.
    const QString there = dir.filePath(QStringLiteral("disk/held"));
    const QString place = dir.filePath(QStringLiteral("set/")) + linked;
    QVERIFY(QDir().rename(place, there));
    QVERIFY(QFile::link(there, place));
    const QString paper = dir.filePath(QStringLiteral("set/")) + paperName;
    QStringList asked;
    const ReplaceQuestion question = [&](const QString& target, const QString& what) {
        asked << target + QStringLiteral(" | ") + what;
        return false;
    };
    for (int day = 1; day <= 3; ++day) {
        QVERIFY(appendTo(paper, "day " + QByteArray::number(day)));
        QString why;
        QCOMPARE(backup(path, bk, question, &why), QString());
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QVERIFY2(asked.isEmpty(), qPrintable(asked.join(QLatin1Char('\n'))));
        QCOMPARE(
            TestSupport::readAll(bk + QLatin1Char('/') + paperName), TestSupport::readAll(paper));
        QCOMPARE(
            Refused::readAllRecords(bk + QStringLiteral("/x.ref")), Refused::readAllRecords(path));
        for (const QString& folder :
            { QStringLiteral("x"), QStringLiteral("x/link"), QStringLiteral("x/link/x00001") }) {
            const QFileInfo info(bk + QLatin1Char('/') + folder);
            QVERIFY2(info.isDir() && !info.isSymLink(), qPrintable(folder));
        }
        QVERIFY(addRecord(path, QChar(u'A' + day)));
    }
}

// Where the earlier copy's folder is itself a symbolic link, the backup names it and
// writes neither through it nor over it.
void TestBackupJudge::copyFolderIsALink()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("set")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("bk")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("elsewhere")));
    const QString path = dir.filePath(QStringLiteral("set/x.ref"));
    const QString bk = dir.filePath(QStringLiteral("bk"));
    QVERIFY(makeSet(path));
    QCOMPARE(backup(path, bk), QString());
    const QString recordFolder = bk + QStringLiteral("/x/link/x00001");
    QVERIFY(QDir(recordFolder).removeRecursively());
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere")), recordFolder));
    QVERIFY(TestSupport::writeAll(dir.filePath(QStringLiteral("elsewhere/mine.txt")), "mine"));
    const QMap<QString, QByteArray> before = treeOf(bk);
    QString why;
    QCOMPARE(backup(path, bk, ReplaceQuestion(), &why), recordFolder);
    QVERIFY2(why.contains(QStringLiteral("symbolic link")), qPrintable(why));
    QCOMPARE(treeOf(bk), before);
    QCOMPARE(QDir(dir.filePath(QStringLiteral("elsewhere"))).entryList(QDir::Files),
        QStringList { QStringLiteral("mine.txt") });
}

// A link another user planted in the set's folder, leading to a file of the set's user
// that only the set's group could read through closed folders: named, not followed, and
// the earlier copy stays as it was.
void TestBackupJudge::plantedLink()
{
    QTemporaryDir dir;
    for (const char* name : { "set", "bk", "home" })
        QVERIFY(QDir(dir.path()).mkdir(QLatin1String(name)));
    const QString path = dir.filePath(QStringLiteral("set/x.ref"));
    const QString bk = dir.filePath(QStringLiteral("bk"));
    QVERIFY(makeSet(path));
    QCOMPARE(backup(path, bk), QString());
    const QString secret = dir.filePath(QStringLiteral("home/secret.txt"));
    QVERIFY(TestSupport::writeAll(secret, "private"));
    const QString planted = dir.filePath(QStringLiteral("set/x/link/x00001/paper2.pdf"));
    QVERIFY(QFile::link(secret, planted));
    QCOMPARE(::lchown(QFile::encodeName(planted).constData(), 61102, 61103), 0);
    QVERIFY(addRecord(path, u'P'));
    const QMap<QString, QByteArray> before = treeOf(bk);
    QString why;
    QCOMPARE(backup(path, bk, ReplaceQuestion(), &why), planted);
    QVERIFY2(why.startsWith(planted) && why.contains(QStringLiteral("61102")), qPrintable(why));
    QCOMPARE(treeOf(bk), before);
}

// A copy is never more readable than what it copies was to its readers: a link leading
// where those who may read the set could not read (a folder closed to them on the way) is
// named and the earlier copy stays; a link to what they could read, or to a file only its
// owner may read anyway, is followed and its copy keeps its modes; a set that only its
// owner can reach copies behind closed folders for its owner alone.
void TestBackupJudge::copyNoMoreReadable_data()
{
    QTest::addColumn<int>("setReach"); // the modes of the folder above the set
    QTest::addColumn<int>("homeMode");
    QTest::addColumn<int>("leadsMode"); // of the file or folder the link leads to
    QTest::addColumn<bool>("toFolder");
    QTest::addColumn<int>("copied"); // the copy's modes; 0: refused
    // The home and the paper of another group than the set's (the home's owner's own).
    QTest::addColumn<bool>("otherGroup");
    QTest::newRow("file behind a closed home") << 0755 << 0700 << 0644 << false << 0 << false;
    QTest::newRow("closed folder") << 0755 << 0755 << 0700 << true << 0 << false;
    QTest::newRow("folder behind a closed home") << 0755 << 0700 << 0755 << true << 0 << false;
    QTest::newRow("file for its owner alone") << 0755 << 0700 << 0600 << false << 0600 << false;
    QTest::newRow("file others may read") << 0755 << 0755 << 0644 << false << 0644 << false;
    QTest::newRow("set closed as the home") << 0700 << 0700 << 0644 << false << 0600 << false;
    QTest::newRow("file behind a home of its group") << 0755 << 0750 << 0640 << false << 0 << true;
    QTest::newRow("file of its group") << 0755 << 0755 << 0640 << false << 0 << true;
    QTest::newRow("file of its group in a folder") << 0755 << 0755 << 0755 << true << 0 << true;
    QTest::newRow("file others may read, of its group") << 0755 << 0750 << 0644 << false << 0
                                                        << true;
}

void TestBackupJudge::copyNoMoreReadable()
{
    QFETCH(int, setReach);
    QFETCH(int, homeMode);
    QFETCH(int, leadsMode);
    QFETCH(bool, toFolder);
    QFETCH(int, copied);
    QFETCH(bool, otherGroup);
    if (otherGroup && ::geteuid() != 0)
        QSKIP("the case needs a file of another group, which only root can give");
    QTemporaryDir dir;
    for (const char* name : { "set", "bk", "home" })
        QVERIFY(QDir(dir.path()).mkdir(QLatin1String(name)));
    const QString path = dir.filePath(QStringLiteral("set/x.ref"));
    const QString bk = dir.filePath(QStringLiteral("bk"));
    QVERIFY(makeSet(path));
    QCOMPARE(::chmod(QFile::encodeName(dir.filePath(QStringLiteral("set/")) + paperName).constData(),
                 0644),
        0);
    QCOMPARE(backup(path, bk), QString());
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString leads = home + (toFolder ? QStringLiteral("/pdfs") : QStringLiteral("/big.pdf"));
    const QString big = toFolder ? leads + QStringLiteral("/big.pdf") : leads;
    if (toFolder)
        QVERIFY(QDir().mkdir(leads));
    QVERIFY(TestSupport::writeAll(big, "big"));
    QCOMPARE(::chmod(QFile::encodeName(big).constData(),
                 toFolder ? (otherGroup ? 0640 : 0644) : leadsMode),
        0);
    if (toFolder)
        QCOMPARE(::chmod(QFile::encodeName(leads).constData(), leadsMode), 0);
    const QString link = dir.filePath(toFolder ? QStringLiteral("set/x/link/x00002")
                                               : QStringLiteral("set/x/link/x00001/big.pdf"));
    QVERIFY(QFile::link(leads, link));
    if (otherGroup) {
        // The set's own files keep this user's group.
        QCOMPARE(::chown(QFile::encodeName(home).constData(), uid_t(-1), 61103), 0);
        QCOMPARE(::chown(QFile::encodeName(big).constData(), uid_t(-1), 61103), 0);
    }
    QCOMPARE(::chmod(QFile::encodeName(home).constData(), homeMode), 0);
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), setReach), 0);
    QVERIFY(addRecord(path, u'R'));
    const QMap<QString, QByteArray> before = treeOf(bk);
    QString why;
    const QString stop = backup(path, bk, ReplaceQuestion(), &why);
    if (copied == 0) {
        // The link, or the file reached through it.
        QCOMPARE(stop, toFolder && otherGroup ? big : link);
        QVERIFY2(why.startsWith(stop) && why.contains(QStringLiteral("open it to them")),
            qPrintable(why));
        QCOMPARE(treeOf(bk), before);
        return;
    }
    QVERIFY2(stop.isEmpty(), qPrintable(stop + why));
    const QString copy = bk + QStringLiteral("/x/link/x00001/big.pdf");
    struct stat st = {};
    QCOMPARE(::stat(QFile::encodeName(copy).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), copied);
    QCOMPARE(::stat(QFile::encodeName(bk + QLatin1Char('/') + paperName).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0644);
}

// A writer that comes in at any file a backup writes: the copy holds the set whole as it
// is after the writer (made again), never the records of one moment and the index of
// another.
void TestBackupJudge::writerAtEachFile()
{
    for (int k = 1;; ++k) {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("set")));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("bk")));
        const QString path = dir.filePath(QStringLiteral("set/x.ref"));
        const QString bk = dir.filePath(QStringLiteral("bk"));
        QVERIFY(makeSet(path));
        QCOMPARE(backup(path, bk), QString());
        QVERIFY(addRecord(path, u'B'));
        const QList<QStringList> earlier = Refused::readAllRecords(path);
        const QByteArrayList earlierFiles = Refused::snapshot(path);
        int creates = 0;
        bool busy = false;
        bool wrote = false;
        DiskTrace::setListener([&](const DiskTrace::Op& op) {
            if (busy || op.kind != DiskTrace::Create || !op.path.startsWith(bk))
                return;
            if (++creates != k || wrote)
                return;
            // Another program: this one's disk trace is busy telling.
            busy = true;
            wrote = TestSupport::runChild("backupjudge_add", { path }) == 0;
            busy = false;
        });
        QString why;
        const QString stop = backup(path, bk, ReplaceQuestion(), &why);
        DiskTrace::setListener(nullptr);
        const QString at = QStringLiteral("writer at file %1").arg(k);
        QVERIFY2(stop.isEmpty(), qPrintable(at + QStringLiteral(": ") + stop + why));
        const QList<QStringList> set = Refused::readAllRecords(path);
        const QList<QStringList> copied = Refused::readAllRecords(bk + QStringLiteral("/x.ref"));
        // The set whole before the writer (copies put in place before it came) or after it
        // (made again), with the index and overflow of the same moment as the records.
        const bool after = copied == set;
        QVERIFY2(after || copied == earlier, qPrintable(at));
        QVERIFY2(Refused::snapshot(bk + QStringLiteral("/x.ref")).mid(1)
                == (after ? Refused::snapshot(path) : earlierFiles).mid(1),
            qPrintable(at));
        if (!wrote)
            break; // past the last file the backup writes
        QCOMPARE(set.size(), earlier.size() + 1);
        QVERIFY(k < 200);
    }
}

// Two backups of two sets named x into one folder at once: the second is asked about the
// first's half-made copy; the first, finding the second's set in place at its commit, is
// asked too and No keeps it.
void TestBackupJudge::twoSetsOfOneName()
{
    QTemporaryDir dir;
    for (const char* name : { "a", "b", "bk" })
        QVERIFY(QDir(dir.path()).mkdir(QLatin1String(name)));
    const QString a = dir.filePath(QStringLiteral("a/x.ref"));
    const QString b = dir.filePath(QStringLiteral("b/x.ref"));
    const QString bk = dir.filePath(QStringLiteral("bk"));
    QVERIFY(makeSet(a, "a's paper"));
    QVERIFY(makeSet(b, "b's paper"));
    QVERIFY(addRecord(b, u'b'));
    QStringList askedA;
    QStringList askedB;
    bool busy = false;
    bool ran = false;
    QString stopB;
    DiskTrace::setListener([&](const DiskTrace::Op& op) {
        if (busy || ran || op.kind != DiskTrace::Create || !op.path.startsWith(bk))
            return;
        busy = true;
        ran = true;
        QByteArray report;
        TestSupport::runChildReporting("backupjudge_backup", { b, bk }, &report);
        const QStringList lines = QString::fromUtf8(report).split(QLatin1Char('\n'));
        stopB = lines.value(0, QStringLiteral("no report"));
        askedB = lines.mid(1);
        busy = false;
    });
    QString why;
    const QString stopA = backup(
        a, bk,
        [&](const QString& target, const QString&) {
            askedA << target;
            return false;
        },
        &why);
    DiskTrace::setListener(nullptr);
    QVERIFY(ran);
    // The second replaced nothing of the first's that its copies had not yet filled.
    QCOMPARE(stopB, QString());
    QVERIFY2(askedB.size() <= 1, qPrintable(askedB.join(QLatin1Char('\n'))));
    QCOMPARE(askedA, QStringList { bk + QStringLiteral("/x.ref") });
    QCOMPARE(stopA, bk + QStringLiteral("/x.ref"));
    QCOMPARE(Refused::readAllRecords(bk + QStringLiteral("/x.ref")), Refused::readAllRecords(b));
    QCOMPARE(TestSupport::readAll(bk + QLatin1Char('/') + paperName), QByteArray("b's paper"));
}

// A backup of a set open for writing opens as what it is: its index is made again as a
// copy's, with no word of a crash.
void TestBackupJudge::copyOfAnOpenSet()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("set")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("bk")));
    const QString path = dir.filePath(QStringLiteral("set/x.ref"));
    const QString copy = dir.filePath(QStringLiteral("bk/x.ref"));
    QVERIFY(makeSet(path));
    {
        auto db = Refused::openSet(path, false);
        QVERIFY(db && db->databaseWritable());
        QCOMPARE(Refused::storeNew(db.get(), Refused::itemsWithPieces(0, 1500, u'O')),
            int(DataBase::PutNew));
        QCOMPARE(backup(path, dir.filePath(QStringLiteral("bk"))), QString());
    }
    {
        auto db = Refused::openSet(copy, false);
        QVERIFY(db && db->databaseWritable());
        QVERIFY(db->openNotes() & DataBase::OpenIndexRebuilt);
        QVERIFY(db->openNotes() & DataBase::OpenCopiedWhileOpen);
    }
    auto db = Refused::openSet(copy, false);
    QVERIFY(db);
    QVERIFY(!(db->openNotes() & (DataBase::OpenIndexRebuilt | DataBase::OpenCopiedWhileOpen)));
    db.reset();
    QCOMPARE(Refused::readAllRecords(copy), Refused::readAllRecords(path));
}

// Another program that holds the note of the copies longer than a backup waits (twenty
// seconds; shortened here) is named, and nothing is replaced; once it lets go, the backup
// goes through.
void TestBackupJudge::noteHeldTooLong()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("set")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("bk")));
    const QString path = dir.filePath(QStringLiteral("set/x.ref"));
    const QString bk = dir.filePath(QStringLiteral("bk"));
    QVERIFY(makeSet(path));
    QCOMPARE(backup(path, bk), QString());
    QVERIFY(addRecord(path, u'H'));
    const QString note = noteOf(bk);
    QVERIFY(!note.isEmpty());
    const QMap<QString, QByteArray> before = treeOf(bk);
    // Another open of the note: its lock is another holder's, in this process too.
    const int held = ::open(QFile::encodeName(note).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(held >= 0);
    QCOMPARE(::flock(held, LOCK_EX), 0);
    setNoteLockWaitForTest(100);
    QString why;
    const QString stop = backup(path, bk, ReplaceQuestion(), &why);
    setNoteLockWaitForTest(0);
    ::close(held);
    QCOMPARE(stop, note);
    QVERIFY2(why.contains(QStringLiteral("held this backup note")), qPrintable(why));
    QCOMPARE(treeOf(bk), before);
    QCOMPARE(backup(path, bk), QString());
    QCOMPARE(Refused::readAllRecords(bk + QStringLiteral("/x.ref")), Refused::readAllRecords(path));
}

// A backup tells how far its copies have come, up to all the set holds.
void TestBackupJudge::progressIsTold()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("set")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("bk")));
    const QString path = dir.filePath(QStringLiteral("set/x.ref"));
    QVERIFY(makeSet(path, QByteArray(300000, 'p')));
    QList<QPair<qint64, qint64>> told;
    QCOMPARE(backup(path, dir.filePath(QStringLiteral("bk")), ReplaceQuestion(), nullptr,
                 [&told](qint64 copied, qint64 total) { told.append({ copied, total }); }),
        QString());
    QVERIFY(told.size() > 2);
    const qint64 total = QFileInfo(path).size()
        + QFileInfo(dir.filePath(QStringLiteral("set/x.ovf"))).size()
        + QFileInfo(dir.filePath(QStringLiteral("set/x.idx"))).size() + 300000;
    for (int i = 0; i < told.size(); ++i) {
        QCOMPARE(told.at(i).second, total);
        QVERIFY(i == 0 || told.at(i).first > told.at(i - 1).first);
    }
    QCOMPARE(told.last().first, total);
}

// A writer killed in the middle of a change while the copies are made: the backup stops,
// telling of the change cut off, and the earlier copy stays as it was.
void TestBackupJudge::changeCutOffWhileCopied()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("set")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("bk")));
    const QString path = dir.filePath(QStringLiteral("set/x.ref"));
    const QString bk = dir.filePath(QStringLiteral("bk"));
    QVERIFY(makeSet(path));
    QCOMPARE(backup(path, bk), QString());
    QVERIFY(addRecord(path, u'C'));
    const QMap<QString, QByteArray> before = treeOf(bk);
    bool ran = false;
    int status = 0;
    bool pendingAfter = false;
    DiskTrace::setListener([&](const DiskTrace::Op& op) {
        if (ran || op.kind != DiskTrace::Create || !op.path.startsWith(bk))
            return;
        ran = true;
        // The first write that leaves the change cut off (the journal on the disk).
        for (int k = 1; k < 8 && !pendingAfter; ++k) {
            status = TestSupport::runChild("backupjudge_cut", { path, QString::number(k) });
            pendingAfter = SetJournal::pending(SetJournal::journalPaths(path));
        }
    });
    QString why;
    const QString stop = backup(path, bk, ReplaceQuestion(), &why);
    DiskTrace::setListener(nullptr);
    QVERIFY(ran);
    QVERIFY2(pendingAfter, qPrintable(QString::number(status)));
    QCOMPARE(stop, path);
    QVERIFY2(why.contains(QStringLiteral("cut off")), qPrintable(why));
    QCOMPARE(treeOf(bk), before);
}

VORN_TEST_GUILESS_MAIN(TestBackupJudge)
#include "tst_backupjudge.moc"
