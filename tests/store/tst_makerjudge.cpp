#include "settings.h"
#include "settingsfile.h"
#include "setwriter.h"
#include "testsupport.h"
#include "thiscomputer.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <memory>
#include <unistd.h>
#include <utime.h>

// One answer to "this boot of this computer": the settings save's lock file and a set's
// writer block, made alike, are judged alike. A maker of this boot is judged by its process;
// one of an earlier boot of this computer has ended whatever the time between; where this
// program cannot tell (a container beside its host, a boot this computer never logged), the
// user is asked, once.
class tst_MakerJudge : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sameAnswerFromBoth_data();
    void sameAnswerFromBoth();
    void liveMakerOfThisBootIsWaitedFor();

private:
    QString folder() const { return home->path() + "/.vorn"; }
    QString iniPath() const { return folder() + "/vorn.ini"; }

    std::unique_ptr<QTemporaryDir> home;
    QList<Settings::SaveNote> notes;
};

namespace
{
const QByteArray hereBoot = "11111111-2222-4333-8444-555555555555";
const QByteArray otherBoot = "99999999-8888-4777-8666-555555555555";
const QByteArray hereMachine = "00112233445566778899aabbccddeeff";
constexpr quint64 hereSpace = 4026531836ull;
constexpr quint64 otherSpace = 4026532999ull;

enum Answer { Gone, Live, Asked };

// A process number that no process has now.
qint64 endedPid()
{
    const qint64 child = TestSupport::startChild("makerjudge_nothing", {});
    TestSupport::waitChild(child);
    return child;
}

bool setTime(const QString& path, qint64 at)
{
    struct utimbuf times;
    times.actime = times.modtime = time_t(at);
    return ::utime(QFile::encodeName(path).constData(), &times) == 0;
}
} // namespace

VORN_TEST_CHILD(makerjudge_nothing)
{
    Q_UNUSED(arguments);
    return 0;
}

void tst_MakerJudge::init()
{
    home = std::make_unique<QTemporaryDir>();
    QVERIFY(home->isValid());
    QVERIFY(QDir().mkpath(folder()));
    Settings::setInitialDir(folder(), home->path());
    notes.clear();
    Settings::setSaveNoteHandler([this](const Settings::SaveNote& note) { notes << note; });
    ThisComputer::setBootId(hereBoot);
    ThisComputer::setProcessSpace(hereSpace);
    SetWriter::setBootLogPath(home->path() + "/boots");
    // Only the lock file keeps saves apart, as on a mount without folder locks.
    setSettingsFolderLockFailure(ENOLCK);
}

void tst_MakerJudge::cleanup()
{
    setSettingsFolderLockFailure(0);
    SettingsFile::setLockQuestion(nullptr);
    Settings::setSaveNoteHandler(nullptr);
    ThisComputer::setBootId(QByteArray());
    ThisComputer::setBootTime(0);
    ThisComputer::setProcessSpace(0);
    ThisComputer::setMachineId(QByteArray());
    ThisComputer::setMachineIdFiles({});
    SetWriter::setBootLogPath(QString());
    home.reset();
}

void tst_MakerJudge::sameAnswerFromBoth_data()
{
    QTest::addColumn<bool>("hereId"); // this side keeps a machine id
    QTest::addColumn<QByteArray>("machine"); // the maker's, "=": this side's
    QTest::addColumn<QByteArray>("boot");
    QTest::addColumn<quint64>("space");
    QTest::addColumn<qint64>("made"); // seconds after this boot began
    QTest::addColumn<bool>("logged"); // this computer's log names the maker's boot
    QTest::addColumn<int>("answer");
    for (const bool hereId : { true, false }) {
        const char* side = hereId ? "with a machine id" : "without a machine id";
        QTest::addRow("this boot, its process gone, %s", side)
            << hereId << QByteArray("=") << hereBoot << hereSpace << qint64(600) << false
            << int(Gone);
        QTest::addRow("an earlier boot 30 s before this one, %s", side)
            << hereId << QByteArray("=") << otherBoot << hereSpace << qint64(-30) << true
            << int(Gone);
        QTest::addRow("an earlier boot 10 min before this one, %s", side)
            << hereId << QByteArray("=") << otherBoot << hereSpace << qint64(-600) << true
            << int(Gone);
        QTest::addRow("a container of this boot, another process space, %s", side)
            << hereId << QByteArray("=") << hereBoot << otherSpace << qint64(600) << false
            << int(Asked);
    }
    // One side keeps an id and the other none: the processes of the other cannot be seen.
    QTest::addRow("a container of this boot with a machine id, the host without")
        << false << hereMachine << hereBoot << quint64(0) << qint64(600) << false << int(Asked);
    QTest::addRow("a container of this boot without a machine id, the host with")
        << true << QByteArray() << hereBoot << quint64(0) << qint64(600) << false << int(Asked);
    QTest::addRow("this id, a boot this computer never logged")
        << true << QByteArray("=") << otherBoot << hereSpace << qint64(-600) << false
        << int(Asked);
}

void tst_MakerJudge::sameAnswerFromBoth()
{
    QFETCH(bool, hereId);
    QFETCH(QByteArray, machine);
    QFETCH(QByteArray, boot);
    QFETCH(quint64, space);
    QFETCH(qint64, made);
    QFETCH(bool, logged);
    QFETCH(int, answer);
    if (hereId)
        ThisComputer::setMachineId(hereMachine);
    else
        ThisComputer::setMachineIdFiles({ home->path() + "/no-machine-id" });
    if (machine == "=")
        machine = hereId ? hereMachine : QByteArray();
    // This boot began an hour ago.
    const qint64 booted = QDateTime::currentSecsSinceEpoch() - 3600;
    ThisComputer::setBootTime(booted);
    if (logged)
        QVERIFY(TestSupport::writeAll(SetWriter::bootLogPath(), otherBoot + "\n"));
    const qint64 pid = endedPid();

    // The set writer.
    SetWriter writer;
    writer.pid = quint32(pid);
    writer.uid = quint32(::geteuid());
    writer.boot = boot;
    writer.machine = machine;
    writer.pidSpace = space;
    writer.host = QSysInfo::machineHostName();
    writer.since = booted + made - 60;
    writer.renewed = booted + made;
    writer.session = 1;
    const SetWriter::State state = writer.state();
    QCOMPARE(int(state == SetWriter::Gone ? Gone : state == SetWriter::Live ? Live : Asked),
        answer);

    // The settings save, a lock of the same maker left beside the file.
    QVERIFY(TestSupport::writeAll(iniPath(), "[system]\nplatform=nonwin\n"));
    const QString lock = iniPath() + ".lock";
    const QByteArray mark = QByteArray::number(pid) + ' ' + machine + '/' + boot + '/'
        + QByteArray::number(space) + '\n';
    QVERIFY(TestSupport::writeAll(lock, mark));
    QVERIFY(setTime(lock, booted + made));
    QStringList asked;
    bool remove = false;
    SettingsFile::setLockQuestion([&](const QString& text) {
        asked << text;
        return remove;
    });
    {
        Settings settings;
        settings.write("files", "currentFile", QStringLiteral("/a.ref"));
        QCOMPARE(settings.save(), answer == Gone);
    }
    if (answer == Gone) {
        QVERIFY(!QFile::exists(lock));
        QVERIFY(asked.isEmpty());
        QCOMPARE(Settings().read("files", "currentFile").toString(), QStringLiteral("/a.ref"));
        return;
    }
    // Asked once, truly: not "another computer", and the way out offered.
    QCOMPARE(asked.size(), 1);
    QVERIFY2(!asked.at(0).contains("another computer"), qPrintable(asked.at(0)));
    QVERIFY2(asked.at(0).contains("cannot"), qPrintable(asked.at(0)));
    QVERIFY2(asked.at(0).contains(lock), qPrintable(asked.at(0)));
    QCOMPARE(TestSupport::readAll(lock), mark);
    // Kept: the next save of this boot is not asked again, nor waits, and says why.
    notes.clear();
    {
        Settings settings;
        settings.write("files", "currentFile", QStringLiteral("/b.ref"));
        QVERIFY(!settings.save());
    }
    QCOMPARE(asked.size(), 1);
    // Told as a failure (once: the same failure again adds nothing).
    QVERIFY(Settings().read("files", "currentFile").toString().isEmpty());
    // Another program of this boot (a way of asking of its own) takes the answer noted
    // beside the lock: neither asked nor waited on.
    SettingsFile::setLockQuestion([&](const QString& text) {
        asked << text;
        return true;
    });
    {
        Settings settings;
        settings.write("files", "currentFile", QStringLiteral("/b.ref"));
        QVERIFY(!settings.save());
    }
    QCOMPARE(asked.size(), 1);
    QCOMPARE(TestSupport::readAll(lock), mark);
    // A note of another boot is not this boot's answer: a program of a new boot (the note
    // left from the boot before) asks again; removed when the user says so.
    const QString note = lock + ".asked";
    QByteArray noted = TestSupport::readAll(note);
    QVERIFY2(noted.startsWith(hereBoot + '\n'), noted.constData());
    noted.replace(hereBoot, otherBoot);
    QVERIFY(TestSupport::writeAll(note, noted));
    SettingsFile::setLockQuestion([&](const QString& text) {
        asked << text;
        return true;
    });
    {
        Settings settings;
        settings.write("files", "currentFile", QStringLiteral("/c.ref"));
        QVERIFY(settings.save());
    }
    QCOMPARE(asked.size(), 2);
    QVERIFY(!QFile::exists(lock));
    QCOMPARE(Settings().read("files", "currentFile").toString(), QStringLiteral("/c.ref"));
}

// A lock of this boot whose process runs is waited for, named as this computer's, and kept;
// the set writer takes the same maker for live.
void tst_MakerJudge::liveMakerOfThisBootIsWaitedFor()
{
    ThisComputer::setMachineId(hereMachine);
    ThisComputer::setBootTime(QDateTime::currentSecsSinceEpoch() - 3600);
    const qint64 pid = ::getppid();
    SetWriter writer;
    writer.pid = quint32(pid);
    writer.uid = quint32(::geteuid());
    writer.boot = hereBoot;
    writer.machine = hereMachine;
    writer.pidSpace = hereSpace;
    writer.host = QSysInfo::machineHostName();
    bool ended = false;
    QVERIFY(SetWriter::processStart(pid, &writer.start, &ended));
    writer.since = writer.renewed = QDateTime::currentSecsSinceEpoch();
    writer.session = 1;
    QCOMPARE(writer.state(), SetWriter::Live);

    QVERIFY(TestSupport::writeAll(iniPath(), "[system]\nplatform=nonwin\n"));
    const QString lock = iniPath() + ".lock";
    const QByteArray mark = QByteArray::number(pid) + ' ' + hereMachine + '/' + hereBoot + '/'
        + QByteArray::number(hereSpace) + '\n';
    QVERIFY(TestSupport::writeAll(lock, mark));
    {
        Settings settings;
        settings.write("files", "currentFile", QStringLiteral("/a.ref"));
        QVERIFY(!settings.save());
    }
    QCOMPARE(TestSupport::readAll(lock), mark);
    QVERIFY(!notes.isEmpty());
    QCOMPARE(notes.at(0).kind, Settings::SaveNote::Failed);
    QVERIFY2(notes.at(0).reason.contains("on this computer"), qPrintable(notes.at(0).reason));
    QVERIFY(!notes.at(0).reason.contains("another computer"));
}

VORN_TEST_MAIN(tst_MakerJudge)
#include "tst_makerjudge.moc"
