#include "besidefile.h"
#include "database.h"
#include "datamodel.h"
#include "filelocks.h"
#include "mainwindow.h"
#include "messages.h"
#include "opennotes.h"
#include "setidentity.h"
#include "setjournal.h"
#include "setwriter.h"
#include "testsupport.h"
#include "thiscomputer.h"

#include <QDateTime>
#include <QDir>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// The set at file says that w writes it, as w's session leaves it (its journal beside it).
static bool plantWriter(const QString& file, const SetWriter& w)
{
    SetIdentity id;
    quint32 flags = 0;
    if (!SetIdentity::readFile(file, &id, &flags))
        return false;
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CLOEXEC);
    const QByteArray block = w.block(id.id);
    const bool written = fd >= 0
        && SetIdentity::writeState(fd, id.id, flags | SetIdentity::WriterSession)
        && ::pwrite(fd, block.constData(), size_t(block.size()), SetWriter::WriterAt)
            == block.size();
    if (fd >= 0)
        ::close(fd);
    return written && TestSupport::writeAll(SetJournal::journalPaths(file).first(), QByteArray());
}

// A reader holding a shared lock on the records file (fd 3 told) until it is killed.
VORN_TEST_CHILD(besidemessages_reader)
{
    const int fd = ::open(QFile::encodeName(arguments.value(0)).constData(), O_RDONLY);
    if (fd < 0 || ::flock(fd, LOCK_SH) != 0)
        return 3;
    const char told = 1;
    (void)!::write(3, &told, 1);
    for (;;)
        ::pause();
}

// What the window tells when a set opens read-only because of a file beside it or a writer
// it cannot see: the file or writer is named, and every way out it proposes works for the
// user (no "remove" of a file he may not remove).
class tst_BesideMessages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void wayOutWorksForTheUser_data();
    void wayOutWorksForTheUser();
    void pipeInTheJournalsPlace();
    void writerOfAnotherHostIsTakenOverAtTheUsersWord_data();
    void writerOfAnotherHostIsTakenOverAtTheUsersWord();
    void imageTwinIsAskedByName_data();
    void imageTwinIsAskedByName();
    void readersLockNamesItsHolder();
    void plantedMarkIsNamedWithoutRebuild();

private:
    QString createFile(const QString& name);
    QString toldText() const;
    QTemporaryDir* folder = nullptr;
    QList<Messages::Request> asked;
    QList<QMessageBox::StandardButton> replies;
};

void tst_BesideMessages::initTestCase()
{
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        if (request.kind != Messages::Question)
            return QMessageBox::Ok;
        return replies.isEmpty() ? QMessageBox::No : replies.takeFirst();
    });
}

void tst_BesideMessages::cleanupTestCase()
{
    Messages::setHandler(nullptr);
}

void tst_BesideMessages::init()
{
    folder = new QTemporaryDir;
    asked.clear();
    replies.clear();
}

void tst_BesideMessages::cleanup()
{
    FileLocks::setLockFailure(0);
    delete folder;
    folder = nullptr;
}

QString tst_BesideMessages::createFile(const QString& name)
{
    DataModel model;
    const QString file = model.setDatabaseFileNames(folder->filePath(name));
    if (model.createDatabase(QVector<bool>(6, true), QStringLiteral("test")) != 0)
        return QString();
    model.initializeDatabase();
    tagDataItems record;
    model.clearItems(&record, PlainAccess);
    if (model.getRecord(1, &record) != 0)
        return QString();
    record.item[2] = QStringLiteral("Title 1");
    record.modifiedItems = StoredItemMask;
    return model.putRecord(1, &record) == 1 ? file : QString();
}

// Every message the window gave, one after another.
QString tst_BesideMessages::toldText() const
{
    QString all;
    for (const Messages::Request& request : asked)
        all += request.text + QLatin1Char('\n');
    return all;
}

void tst_BesideMessages::wayOutWorksForTheUser_data()
{
    QTest::addColumn<bool>("removable");
    QTest::newRow("the user may remove it") << true;
    QTest::newRow("the user may not remove it") << false;
}

void tst_BesideMessages::wayOutWorksForTheUser()
{
    QFETCH(bool, removable);
    BesideFile file;
    file.kind = BesideFile::Untrusted;
    file.path = QStringLiteral("/shared/.refs.ref.journal");
    file.why = QStringLiteral("its owner, mallory, may not write /shared/refs.ref");
    file.owner = QStringLiteral("mallory");
    file.folder = QStringLiteral("/shared");
    file.folderOwner = QStringLiteral("root");
    file.removable = removable;
    const QString text = OpenNotes::besideFileText(QStringLiteral("refs.ref"), file);
    QVERIFY(text.contains(QStringLiteral("belongs to mallory")));
    QVERIFY(text.contains(file.why));
    QCOMPARE(text.contains(QStringLiteral("remove it and open")), removable);
    QCOMPARE(text.contains(QStringLiteral("You may not remove it")), !removable);
    if (!removable) {
        QVERIFY(text.contains(QStringLiteral("Ask mallory, its owner, or root, the owner of the "
                                             "folder /shared, to remove it")));
        QVERIFY(text.contains(QStringLiteral("move refs.ref with its other files (refs.ovf, "
                                             "refs.idx) to a folder of your own")));
    }
    // A folder that takes no file has its own text; nothing is added here.
    file.kind = BesideFile::FolderClosed;
    QCOMPARE(OpenNotes::besideFileText(QStringLiteral("refs.ref"), file), QString());
}

// A pipe where the journal must lie: opened read only at once, the pipe named, and no word
// of other users writing the set.
void tst_BesideMessages::pipeInTheJournalsPlace()
{
    QString file = createFile(QStringLiteral("refs.ref"));
    QVERIFY(!file.isEmpty());
    const QString journal = SetJournal::journalPaths(file).first();
    QCOMPARE(::mkfifo(QFile::encodeName(journal).constData(), 0600), 0);
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    QVERIFY(window.windowTitle().contains(QStringLiteral("[read only]")));
    const QString all = toldText();
    QVERIFY2(all.contains(journal), qPrintable(all));
    QVERIFY(all.contains(QStringLiteral("it is a pipe")));
    QVERIFY(!all.contains(QStringLiteral("Other users may write")));
}

void tst_BesideMessages::writerOfAnotherHostIsTakenOverAtTheUsersWord_data()
{
    QTest::addColumn<bool>("takeOver");
    QTest::newRow("No: read only") << false;
    QTest::newRow("OK: taken over") << true;
}

// Without locks, a set another host's program has open for writing: the window asks, saying
// what taking it over does; No leaves it read only and names the writer, OK writes it.
void tst_BesideMessages::writerOfAnotherHostIsTakenOverAtTheUsersWord()
{
    QFETCH(bool, takeOver);
    QString file = createFile(QStringLiteral("refs.ref"));
    QVERIFY(!file.isEmpty());
    SetWriter w;
    w.uid = 4321;
    w.pid = 77;
    w.since = QDateTime(QDate(2024, 5, 9), QTime(8, 30), Qt::UTC).toSecsSinceEpoch();
    w.boot = "0f0e0d0c-0000-4000-8000-000000000000";
    w.host = QStringLiteral("elsewhere.example");
    w.user = QStringLiteral("colleague");
    w.session = 99;
    w.flags = SetWriter::Lockless;
    QVERIFY(plantWriter(file, w));
    FileLocks::setLockFailure(ENOLCK);
    replies << (takeOver ? QMessageBox::Ok : QMessageBox::No);
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    QVERIFY(!asked.isEmpty());
    const Messages::Request question = asked.first();
    QCOMPARE(question.kind, Messages::Question);
    QVERIFY(question.text.contains(QStringLiteral("colleague on elsewhere.example (process 77)")));
    QVERIFY(question.text.contains(QStringLiteral("Take it over?")));
    QVERIFY(question.text.contains(QStringLiteral("both would write at once")));
    QCOMPARE(window.windowTitle().contains(QStringLiteral("[read only]")), !takeOver);
    if (!takeOver) {
        QVERIFY(asked.size() >= 2);
        QVERIFY(asked.at(1).text.contains(QStringLiteral("colleague on elsewhere.example")));
    }
}

void tst_BesideMessages::imageTwinIsAskedByName_data()
{
    QTest::addColumn<bool>("takeOver");
    QTest::newRow("No: read only, untouched") << false;
    QTest::newRow("OK: taken over") << true;
}

// Without locks, a set that a computer made from this one's disk image writes: this
// computer's id and host name, another boot that the shared log of boots names, a session
// begun before this boot but renewed since. The window asks, naming the writer's user, host,
// process, session start and last renewal, and what the two computers could be; No leaves
// the set read only and its files as they were.
void tst_BesideMessages::imageTwinIsAskedByName()
{
    QFETCH(bool, takeOver);
    const QByteArray machine = "00112233445566778899aabbccddeeff";
    const QByteArray otherBoot = "99999999-8888-4777-8666-555555555555";
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    ThisComputer::setMachineId(machine);
    ThisComputer::setBootId("11111111-2222-4333-8444-555555555555");
    ThisComputer::setBootTime(now - 300);
    const QString log = folder->filePath(QStringLiteral("boots"));
    QVERIFY(TestSupport::writeAll(log, otherBoot + "\n"));
    SetWriter::setBootLogPath(log);
    const auto restore = qScopeGuard([]() {
        ThisComputer::setMachineId(QByteArray());
        ThisComputer::setBootId(QByteArray());
        ThisComputer::setBootTime(0);
        SetWriter::setBootLogPath(QString());
    });
    QString file = createFile(QStringLiteral("refs.ref"));
    QVERIFY(!file.isEmpty());
    SetWriter w;
    w.uid = quint32(::geteuid());
    w.pid = 4242;
    w.start = "12345";
    w.since = now - 3600;
    w.renewed = now - 20;
    w.boot = otherBoot;
    w.machine = machine;
    w.host = QSysInfo::machineHostName();
    w.user = BesideFile::userName(::geteuid());
    w.session = 99;
    w.flags = SetWriter::Lockless;
    w.pidSpace = 4026531836ull;
    QVERIFY(plantWriter(file, w));
    const QByteArray before = TestSupport::readAll(file);
    FileLocks::setLockFailure(ENOLCK);
    replies << (takeOver ? QMessageBox::Ok : QMessageBox::No);
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    QVERIFY(!asked.isEmpty());
    const Messages::Request question = asked.first();
    QCOMPARE(question.kind, Messages::Question);
    const auto at = [](qint64 t) {
        return QDateTime::fromSecsSinceEpoch(t)
            .toLocalTime()
            .toString(Qt::ISODate)
            .replace(QLatin1Char('T'), QLatin1Char(' '));
    };
    for (const QString& part :
        { QStringLiteral("%1 on %2 (process 4242) since %3").arg(w.user, w.host, at(w.since)),
            QStringLiteral("last saying it had the data file open at %1").arg(at(w.renewed)),
            QStringLiteral("made from the same disk image"), at(now - 300),
            QStringLiteral("Take it over?"), QStringLiteral("both would write at once") })
        QVERIFY2(question.text.contains(part), qPrintable(question.text + "\n--- " + part));
    QCOMPARE(window.windowTitle().contains(QStringLiteral("[read only]")), !takeOver);
    if (!takeOver) {
        QCOMPARE(TestSupport::readAll(file), before);
        QVERIFY(asked.size() >= 2);
        QVERIFY(asked.at(1).text.contains(QStringLiteral("(process 4242)")));
    }
}

// A reader's lock keeps the owner from writing: the window names the process, its user and
// what to do, rather than "another window" of which there is none.
void tst_BesideMessages::readersLockNamesItsHolder()
{
    QString file = createFile(QStringLiteral("refs.ref"));
    QVERIFY(!file.isEmpty());
    int channel[2];
    QCOMPARE(::pipe(channel), 0);
    TestSupport::ChildOptions options;
    options.passFd = channel[1];
    const qint64 reader = TestSupport::startChild("besidemessages_reader", { file }, options);
    ::close(channel[1]);
    struct pollfd p = { channel[0], POLLIN, 0 };
    char c = 0;
    const bool locked = ::poll(&p, 1, 60000) == 1 && ::read(channel[0], &c, 1) == 1;
    ::close(channel[0]);
    const auto endReader = qScopeGuard([reader]() {
        ::kill(pid_t(reader), SIGKILL);
        TestSupport::waitChild(reader);
    });
    QVERIFY(reader > 0 && locked);
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    QVERIFY(window.windowTitle().contains(QStringLiteral("[read only]")));
    const QString all = toldText();
    QVERIFY2(all.contains(QStringLiteral("process %1").arg(reader)), qPrintable(all));
    QVERIFY(all.contains(QStringLiteral("lock for reading")));
    QVERIFY(all.contains(BesideFile::userName(::geteuid())));
    QVERIFY(all.contains(QStringLiteral("open the data file again")));
    QVERIFY(!all.contains(QStringLiteral("is open in another window")));
}

// Another user's file in the place of the mark beside the set, in a folder all may write:
// named with its owner, no index made again, no "not closed properly".
void tst_BesideMessages::plantedMarkIsNamedWithoutRebuild()
{
    const QString shared = folder->filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkpath(shared));
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    QString file = createFile(QStringLiteral("shared/refs.ref"));
    QVERIFY(!file.isEmpty());
    for (const char* suffix : { "refs.ref", "refs.ovf", "refs.idx" })
        QCOMPARE(
            ::chmod(
                QFile::encodeName(shared + QLatin1Char('/') + QLatin1String(suffix)).constData(),
                0644),
            0);
    const QString mark = DataBase::besideMarkPath(file);
    QVERIFY(TestSupport::writeAll(mark, QByteArray()));
    QCOMPARE(::chown(QFile::encodeName(mark).constData(), 61311, gid_t(-1)), 0);
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    QVERIFY(!window.windowTitle().contains(QStringLiteral("[read only]")));
    const QString all = toldText();
    QVERIFY2(all.contains(mark), qPrintable(all));
    QVERIFY(all.contains(QStringLiteral("belongs to %1").arg(BesideFile::userName(61311))));
    QVERIFY(!all.contains(QStringLiteral("not closed properly")));
    QVERIFY(QFileInfo::exists(mark));
}

VORN_TEST_MAIN(tst_BesideMessages)
#include "tst_besidemessages.moc"
