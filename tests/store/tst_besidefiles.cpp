#include "changefixture.h"
#include "database.h"
#include "datafileutilities.h"
#include "filelocks.h"
#include "setjournal.h"
#include "testsupport.h"
#include "today.h"
#include "writerfixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// A file beside a set that its owner may neither remove nor vouch for (another user's, in a
// shared folder) makes the set open read-only at once, named with its owner and a way out
// that works; a folder that takes no new file is told as such.
namespace Beside
{

using WriterFixture::journalOf;
using WriterFixture::ownAs;

// Users without entries in the user database, one group.
const uid_t victim = 61201;
const uid_t planter = 61202;
const gid_t group = 61200;

// The journal of a change of the set at path, taken while the change is open.
QByteArray changeJournal(const QString& path)
{
    auto db = Refused::openSet(path, false);
    if (!db)
        return QByteArray();
    db->beginChange();
    if (Refused::change(db.get(), Refused::ChangedRecord, Refused::itemsWithPieces(1, 0, u'p'))
        != DataBase::PutExisting)
        return QByteArray();
    const QByteArray journal = TestSupport::readAll(journalOf(path));
    db->endChange();
    return journal;
}

} // namespace Beside

// The victim opens his set for writing: "writable" when it must be so and take a save;
// otherwise the opening must be read-only at once, naming the file (or folder) expected.
// Arguments: path, home, expectation, expected path, owner, removable, error number.
VORN_TEST_CHILD(besidefiles_open)
{
    qputenv("HOME", QFile::encodeName(arguments.value(1)));
    const QString path = arguments.value(0);
    const QString expect = arguments.value(2);
    auto db = Refused::openSet(path, false);
    if (!db)
        return 30;
    if (expect == QLatin1String("writable")) {
        if (!db->databaseWritable())
            return 31;
        return Refused::change(db.get(), 2, Refused::itemsWithPieces(0, 1400, u'v'))
                == DataBase::PutExisting
            ? 0
            : 32;
    }
    if (db->databaseWritable())
        return 33;
    const BesideFile file = db->fileBeside();
    if (file.path != arguments.value(3))
        return 34;
    if (!db->takeBackFailure().startsWith(arguments.value(3)))
        return 35;
    if (expect == QLatin1String("folder")) {
        if (file.kind != BesideFile::FolderClosed
            || !(db->openNotes() & DataBase::OpenJournalUnshared)
            || file.error != arguments.value(6).toInt()
            || file.why != QString::fromLocal8Bit(std::strerror(file.error)))
            return 36;
        return 0;
    }
    if (file.kind != BesideFile::Untrusted || file.why.isEmpty())
        return 37;
    if (file.owner != arguments.value(4))
        return 38;
    if (file.removable != (arguments.value(5) == QLatin1String("1")))
        return 39;
    if (file.folder != QFileInfo(path).absolutePath() || file.folderOwner.isEmpty())
        return 40;
    return 0;
}

// As root in a mount namespace of its own, with the set's folder mounted read-only: the
// opening says that the folder takes no new file because the file system is read only.
VORN_TEST_CHILD(besidefiles_readonlymount)
{
    const QString folder = arguments.value(0);
    if (::unshare(CLONE_NEWNS) != 0
        || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount(QFile::encodeName(folder).constData(), QFile::encodeName(folder).constData(),
               nullptr, MS_BIND, nullptr)
            != 0
        || ::mount(nullptr, QFile::encodeName(folder).constData(), nullptr,
               MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr)
            != 0)
        return 77;
    auto db = Refused::openSet(folder + QStringLiteral("/s.ref"), false);
    if (!db)
        return 50;
    const BesideFile file = db->fileBeside();
    if (db->databaseWritable() || !(db->openNotes() & DataBase::OpenJournalUnshared))
        return 51;
    if (file.kind != BesideFile::FolderClosed || file.error != EROFS || file.path != folder)
        return 52;
    return 0;
}

class TestBesideFiles : public QObject
{
    Q_OBJECT

private slots:
    void init() { Today::set(QDate(2024, 5, 10)); }
    void cleanup() { Today::set(QDate()); }
    void plantedFile_data();
    void plantedFile();
    void folderThatTakesNoFile();
    void readOnlyFileSystem();
};

void TestBesideFiles::plantedFile_data()
{
    QTest::addColumn<QString>("planted"); // what the other user leaves beside the set
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<QString>("expect"); // writable, or untrusted
    QTest::addColumn<bool>("removable");
    const QStringList plants = { QStringLiteral("journal naming the set"), QStringLiteral("pipe"),
        QStringLiteral("folder"), QStringLiteral("empty file"), QStringLiteral("text file"),
        QStringLiteral("link to /dev/null"), QStringLiteral("empty switch"),
        QStringLiteral("switch of his own") };
    // With the sticky bit nothing of his can be removed by the victim; without it (a setgid
    // group folder) the victim removes what lies in his journal's place and goes on.
    for (const int mode : { 01777, 03775, 02775 }) {
        for (const QString& plant : plants) {
            const bool sticky = mode & 01000;
            const bool inJournalsPlace
                = plant.endsWith(QLatin1String("file")) || plant.startsWith(QLatin1String("link"));
            const bool removable = !sticky && plant != QLatin1String("folder");
            const QString expect = !sticky && inJournalsPlace ? QStringLiteral("writable")
                                                              : QStringLiteral("untrusted");
            QTest::addRow("%s in a %o folder", qPrintable(plant), mode)
                << plant << mode << expect << removable;
        }
    }
}

// A user's private 644 set in a shared folder, and one file of another user beside it: the
// set is only read from the first opening on (never writable with every save refused), and
// the opening names the file, its owner, why it is not trusted and whether it may be removed.
void TestBesideFiles::plantedFile()
{
    QFETCH(QString, planted);
    QFETCH(int, folderMode);
    QFETCH(QString, expect);
    QFETCH(bool, removable);
    if (::geteuid() != 0)
        QSKIP("acting as two users needs root");
    QTemporaryDir dir;
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString folder = dir.filePath(QStringLiteral("shared"));
    const QString home = dir.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QDir().mkpath(home));
    QVERIFY(Beside::ownAs(home, Beside::victim, Beside::group, 0700));
    const QString path = QFileInfo(folder).canonicalFilePath() + QStringLiteral("/refs.ref");
    QList<QStringList> records;
    Refused::buildSet(path, 1, &records);
    if (QTest::currentTestFailed())
        return;
    const QByteArray journal = Beside::changeJournal(path);
    QVERIFY(!journal.isEmpty());
    records = Refused::readAllRecords(path);
    for (const QString& suffix : Refused::suffixes)
        QVERIFY(Beside::ownAs(makeFileName(path, suffix), Beside::victim, Beside::victim, 0644));
    QVERIFY(Beside::ownAs(folder, 0, Beside::group, mode_t(folderMode)));

    const QString journalPath = Beside::journalOf(path);
    QString target = journalPath;
    const QByteArray name = QFile::encodeName(journalPath);
    if (planted == QLatin1String("journal naming the set")) {
        QVERIFY(TestSupport::writeAll(journalPath, journal));
    } else if (planted == QLatin1String("pipe")) {
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
    } else if (planted == QLatin1String("folder")) {
        QCOMPARE(::mkdir(name.constData(), 0755), 0);
    } else if (planted == QLatin1String("empty file")) {
        QVERIFY(TestSupport::writeAll(journalPath, QByteArray()));
    } else if (planted == QLatin1String("text file")) {
        QVERIFY(TestSupport::writeAll(journalPath, "not a journal\n"));
    } else if (planted == QLatin1String("link to /dev/null")) {
        QCOMPARE(::symlink("/dev/null", name.constData()), 0);
    } else {
        target = backupSwitchPath(path);
        QVERIFY(TestSupport::writeAll(target,
            planted == QLatin1String("empty switch")
                ? QByteArray()
                : QByteArray("vorn backup switch 2\nset\trefs\t00\nend\n")));
    }
    QVERIFY(Beside::ownAs(target, Beside::planter, Beside::group, 0644));

    TestSupport::ChildOptions asVictim;
    asVictim.uid = int(Beside::victim);
    asVictim.gid = int(Beside::group);
    const int result = TestSupport::runChild("besidefiles_open",
        { path, home, expect, target, QStringLiteral("#%1").arg(Beside::planter),
            removable ? QStringLiteral("1") : QStringLiteral("0"), QString() },
        asVictim);
    QCOMPARE(result, 0);
    if (expect == QLatin1String("untrusted")) {
        // Nothing of his was touched, nor the file.
        QVERIFY(QFileInfo::exists(target) || QFileInfo(target).isSymLink());
        auto reader = StoreFixture::openSet(
            path, false, Refused::indexEverything, QStringLiteral("test"), QIODevice::ReadOnly);
        QVERIFY(reader);
        QCOMPARE(Refused::readRecords(reader.get()), records);
    }
}

// The user's own set in his own folder of mode 555: read-only, because the folder takes no
// new file, told with the system's reason, not as a set that others may write.
void TestBesideFiles::folderThatTakesNoFile()
{
    if (::geteuid() != 0)
        QSKIP("acting as another user needs root");
    QTemporaryDir dir;
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString folder = dir.filePath(QStringLiteral("closed"));
    const QString home = dir.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QDir().mkpath(home));
    QVERIFY(Beside::ownAs(home, Beside::victim, Beside::group, 0700));
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QString path = canonical + QStringLiteral("/refs.ref");
    QList<QStringList> records;
    Refused::buildSet(path, 1, &records);
    if (QTest::currentTestFailed())
        return;
    for (const QString& suffix : Refused::suffixes)
        QVERIFY(Beside::ownAs(makeFileName(path, suffix), Beside::victim, Beside::victim, 0644));
    QVERIFY(Beside::ownAs(folder, Beside::victim, Beside::victim, 0555));
    TestSupport::ChildOptions asVictim;
    asVictim.uid = int(Beside::victim);
    asVictim.gid = int(Beside::victim);
    QCOMPARE(TestSupport::runChild("besidefiles_open",
                 { path, home, QStringLiteral("folder"), canonical, QString(), QString(),
                     QString::number(EACCES) },
                 asVictim),
        0);
}

void TestBesideFiles::readOnlyFileSystem()
{
    if (::geteuid() != 0)
        QSKIP("mounting needs root");
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("stick"))));
    const QString folder = QFileInfo(dir.filePath(QStringLiteral("stick"))).canonicalFilePath();
    QList<QStringList> records;
    Refused::buildSet(folder + QStringLiteral("/s.ref"), 1, &records);
    if (QTest::currentTestFailed())
        return;
    const int result = TestSupport::runChild("besidefiles_readonlymount", { folder });
    if (result == 77)
        QSKIP("no folder can be mounted read-only here");
    QCOMPARE(result, 0);
}

VORN_TEST_GUILESS_MAIN(TestBesideFiles)
#include "tst_besidefiles.moc"
