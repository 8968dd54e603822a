// The folders of private plug-in copies: a program ended by a signal (SIGTERM at logout, a
// kill) leaves its folder, and the next program's first use of a plug-in removes it; the
// folders of programs that still run, of other computers and of whatever cannot be told stay.
// A program that loads its plug-ins from memory makes none.
#include "bundlepaths.h"
#include "pluginaccess.h"
#include "setwriter.h"
#include "testsupport.h"
#include "thiscomputer.h"

#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
const QString Prefix = QStringLiteral("vorn-plugins-");

// The folder name a program of these facts gives its copies.
QString folderName(const QByteArray& machine, const QByteArray& boot, quint64 space, qint64 pid,
    const QByteArray& start)
{
    return Prefix
        + QString::fromLatin1(QList<QByteArray> { machine.isEmpty() ? "none" : machine,
            boot.isEmpty() ? "none" : boot, QByteArray::number(space), QByteArray::number(pid),
            start, "Ab12Cd" }
                                  .join('_'));
}

QByteArray startOf(qint64 pid)
{
    QByteArray start;
    bool ended = false;
    SetWriter::processStart(pid, &start, &ended);
    return start;
}

QStringList copyFolders(const QString& base)
{
    return QDir(base).entryList(
        { Prefix + QLatin1Char('*') }, QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
}

// An add-in of the fixtures in a bundle of its own under folder; its path.
QString installAddin(const QString& folder)
{
    const QString kind = folder + QStringLiteral("/PlugIns/addin");
    QDir().mkpath(kind);
    QDir().mkpath(folder + QStringLiteral("/bin"));
    const QString target = kind + QStringLiteral("/libfixtureaddinshow.so");
    QFile::copy(QStringLiteral(VORN_FIXTURE_PLUGINS "/libfixtureaddinshow.so"), target);
    QFile::setPermissions(target,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
            | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
            | QFileDevice::ExeOther);
    return target;
}

// Waits until the child says it is ready on the channel.
bool toldReady(int channel)
{
    struct pollfd p = { channel, POLLIN, 0 };
    char c = 0;
    return ::poll(&p, 1, 60000) == 1 && ::read(channel, &c, 1) == 1;
}
} // namespace

// A program that uses a plug-in: arguments the bundle folder and "stay" (wait to be killed)
// or "end" (end as a program quits).
VORN_TEST_CHILD(plugincopies_use)
{
    BundlePaths::setExecutableFolder(arguments.at(0) + QStringLiteral("/bin"));
    PluginLoader loader;
    QString problem;
    const bool opened
        = PluginAccess::open(loader, QStringLiteral("addin"),
              arguments.at(0) + QStringLiteral("/PlugIns/addin/libfixtureaddinshow.so"), nullptr,
              nullptr, nullptr, &problem)
        != nullptr;
    TestSupport::reportToParent(opened ? "y" : "n");
    if (!opened)
        return 1;
    if (arguments.value(1) == QLatin1String("stay")) {
        for (;;)
            QThread::sleep(1);
    }
    loader.unload();
    return 0;
}

class TestPluginCopies : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void endedFoldersGo_data();
    void endedFoldersGo();
    void linkAndOtherUsersFoldersStay();
    void killedProgramsCopiesGoAtNextUse();
    void loadedFromMemory();

private:
    qint64 startUser(const QString& how, int* channel);

    QTemporaryDir home;
    std::unique_ptr<QTemporaryDir> temp;
    QByteArray savedTemp;
};

void TestPluginCopies::initTestCase()
{
    QVERIFY(home.isValid());
    savedTemp = qgetenv("TMPDIR");
    // The copies go into TMPDIR first; no runtime folder, so only TMPDIR and HOME are looked at.
    qunsetenv("XDG_RUNTIME_DIR");
    SetWriter::setBootLogPath(home.filePath(QStringLiteral("boots")));
}

void TestPluginCopies::init()
{
    temp = std::make_unique<QTemporaryDir>(home.filePath(QStringLiteral("tmpXXXXXX")));
    QVERIFY(temp->isValid());
    qputenv("TMPDIR", QFile::encodeName(temp->path()));
    ThisComputer::setMachineId("0123456789abcdef0123456789abcdef");
    ThisComputer::setBootId("11111111-2222-3333-4444-555555555555");
}

void TestPluginCopies::cleanup()
{
    ThisComputer::setMachineId(QByteArray());
    ThisComputer::setBootId(QByteArray());
    if (savedTemp.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", savedTemp);
    temp.reset();
}

void TestPluginCopies::endedFoldersGo_data()
{
    QTest::addColumn<QString>("maker");
    QTest::addColumn<bool>("removed");
    QTest::newRow("this program") << "self" << false;
    QTest::newRow("another program that runs") << "live" << false;
    QTest::newRow("a program that ended") << "ended" << true;
    QTest::newRow("its number taken by another program") << "reused" << true;
    QTest::newRow("an earlier boot this computer logged") << "logged boot" << true;
    QTest::newRow("a boot this computer never logged") << "unlogged boot" << false;
    QTest::newRow("an earlier boot of a computer without an id") << "no id boot" << false;
    QTest::newRow("another computer") << "other machine" << false;
    QTest::newRow("another process-id space") << "other space" << false;
    QTest::newRow("an earlier build's folder") << "earlier build" << false;
}

void TestPluginCopies::endedFoldersGo()
{
    QFETCH(QString, maker);
    QFETCH(bool, removed);
    const QByteArray machine = ThisComputer::machineId();
    const QByteArray boot = ThisComputer::bootId();
    const quint64 space = SetWriter::thisPidSpace();
    QVERIFY(space != 0);
    qint64 pid = ::getpid();
    QByteArray start = startOf(pid);
    qint64 live = -1;
    if (maker == QLatin1String("live") || maker == QLatin1String("reused")) {
        int channel = -1;
        live = startUser(QStringLiteral("stay"), &channel);
        QVERIFY(live > 0);
        pid = live;
        start = maker == QLatin1String("reused") ? startOf(live) + "1" : startOf(live);
    } else if (maker == QLatin1String("ended")) {
        int channel = -1;
        const qint64 child = startUser(QStringLiteral("end"), &channel);
        QVERIFY(child > 0);
        start = startOf(child);
        TestSupport::waitChild(child);
        pid = child;
    }
    const QByteArray earlier = "99999999-2222-3333-4444-555555555555";
    QString name = folderName(machine, boot, space, pid, start);
    if (maker == QLatin1String("logged boot")) {
        QVERIFY(TestSupport::writeAll(home.filePath(QStringLiteral("boots")), earlier + "\n"));
        name = folderName(machine, earlier, space, 4242, "77");
    } else if (maker == QLatin1String("unlogged boot")) {
        QVERIFY(TestSupport::writeAll(home.filePath(QStringLiteral("boots")), QByteArray()));
        name = folderName(machine, earlier, space, 4242, "77");
    } else if (maker == QLatin1String("no id boot")) {
        QVERIFY(TestSupport::writeAll(home.filePath(QStringLiteral("boots")), earlier + "\n"));
        ThisComputer::setMachineIdFiles({ home.filePath(QStringLiteral("no-such-id")) });
        ThisComputer::setMachineId(QByteArray());
        name = folderName(QByteArray(), earlier, space, 4242, "77");
    } else if (maker == QLatin1String("other machine")) {
        name = folderName("fedcba9876543210fedcba9876543210", boot, space, 4242, "77");
    } else if (maker == QLatin1String("other space")) {
        name = folderName(machine, boot, space + 1, 4242, "77");
    } else if (maker == QLatin1String("earlier build")) {
        name = Prefix + QStringLiteral("Xy12Zw");
    }
    const QString folder = temp->filePath(name);
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/1")));
    QVERIFY(TestSupport::writeAll(folder + QStringLiteral("/1/libsome.so"), "bytes"));
    QFile::setPermissions(folder + QStringLiteral("/1/libsome.so"), QFileDevice::ReadOwner);

    const int count = PluginAccess::removeEndedCopies();
    if (live > 0) {
        ::kill(pid_t(live), SIGKILL);
        TestSupport::waitChild(live);
    }
    ThisComputer::setMachineIdFiles({});
    QCOMPARE(QFileInfo::exists(folder), !removed);
    QCOMPARE(count, removed ? 1 : 0);
}

// A link named as an ended program's folder is not followed, and another user's folder is
// not touched, even where its program surely ended.
void TestPluginCopies::linkAndOtherUsersFoldersStay()
{
    const QString name = folderName(ThisComputer::machineId(), ThisComputer::bootId(),
        SetWriter::thisPidSpace(), 0x7ffffff0, "1");
    const QString target = home.filePath(QStringLiteral("kept"));
    QVERIFY(QDir().mkpath(target + QStringLiteral("/inside")));
    QVERIFY(QFile::link(target, temp->filePath(name)));
    const bool root = ::geteuid() == 0;
    const QString others = temp->filePath(folderName(ThisComputer::machineId(),
        ThisComputer::bootId(), SetWriter::thisPidSpace(), 0x7ffffff1, "1"));
    if (root) {
        QVERIFY(QDir().mkpath(others));
        QCOMPARE(::chown(QFile::encodeName(others).constData(), 65534, 65534), 0);
    }
    QCOMPARE(PluginAccess::removeEndedCopies(), 0);
    QVERIFY(QFileInfo(temp->filePath(name)).isSymLink());
    QVERIFY(QFileInfo::exists(target + QStringLiteral("/inside")));
    if (root)
        QVERIFY(QFileInfo::exists(others));
}

// The whole way as users meet it: a program that uses a plug-in makes no folder (what it
// loads lives in memory and ends with it); the folder a program killed with SIGTERM left (as
// one that had to copy on disk leaves it) goes at the next program's first use of a plug-in,
// and that program leaves none.
void TestPluginCopies::killedProgramsCopiesGoAtNextUse()
{
    // Children read this computer from the system.
    ThisComputer::setMachineId(QByteArray());
    ThisComputer::setBootId(QByteArray());
    if (ThisComputer::bootId().isEmpty())
        QSKIP("This system does not tell its boot");
    int channel = -1;
    const qint64 killed = startUser(QStringLiteral("stay"), &channel);
    QVERIFY(killed > 0);
    QCOMPARE(copyFolders(temp->path()), QStringList());
    const QString left = folderName(ThisComputer::machineId(), ThisComputer::bootId(),
        SetWriter::thisPidSpace(), killed, startOf(killed));
    QVERIFY(QDir().mkpath(temp->filePath(left + QStringLiteral("/1"))));
    QVERIFY(TestSupport::writeAll(
        temp->filePath(left + QStringLiteral("/1/libfixtureaddinshow.so")), "bytes"));
    ::kill(pid_t(killed), SIGTERM);
    const int status = TestSupport::waitChild(killed);
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(copyFolders(temp->path()), QStringList { left });

    const qint64 next = startUser(QStringLiteral("end"), &channel);
    QVERIFY(next > 0);
    const int ended = TestSupport::waitChild(next);
    QVERIFY(WIFEXITED(ended) && WEXITSTATUS(ended) == 0);
    QCOMPARE(copyFolders(temp->path()), QStringList());
}

// A plug-in this user could rewrite in place runs from a sealed copy in memory, never from
// its file nor from a file written for it; a second use of the same build loads nothing new.
void TestPluginCopies::loadedFromMemory()
{
    const QString path = installAddin(home.filePath(QStringLiteral("bundle")));
    BundlePaths::setExecutableFolder(home.filePath(QStringLiteral("bundle/bin")));
    PluginLoader loader;
    QString problem;
    QVERIFY2(PluginAccess::open(
                 loader, QStringLiteral("addin"), path, nullptr, nullptr, nullptr, &problem),
        qPrintable(problem));
    const QString name = loader.fileName();
    QVERIFY2(name.startsWith(QLatin1String("/proc/self/fd/")), qPrintable(name));
    const QByteArray maps = TestSupport::readAll(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.contains("/memfd:libfixtureaddinshow.so"));
    QVERIFY(!maps.contains(QFile::encodeName(path)));
    QCOMPARE(copyFolders(temp->path()), QStringList());
    PluginLoader again;
    QVERIFY(PluginAccess::open(again, QStringLiteral("addin"), path));
    QCOMPARE(again.fileName(), name);
    again.unload();
    loader.unload();
    BundlePaths::setExecutableFolder(QString());
}

// Starts a child that uses an add-in and waits until it has; its process id.
qint64 TestPluginCopies::startUser(const QString& how, int* channel)
{
    const QString bundle = home.filePath(QStringLiteral("bundle"));
    installAddin(bundle);
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    TestSupport::ChildOptions options;
    options.passFd = fds[1];
    const qint64 pid = TestSupport::startChild("plugincopies_use", { bundle, how }, options);
    ::close(fds[1]);
    const bool ready = toldReady(fds[0]);
    ::close(fds[0]);
    *channel = -1;
    return ready ? pid : -1;
}

VORN_TEST_GUILESS_MAIN(TestPluginCopies)
#include "tst_plugincopies.moc"
