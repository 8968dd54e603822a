#include "initext.h"
#include "settings.h"
#include "settingsfile.h"
#include "testsupport.h"
#include "thiscomputer.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <memory>
#include <unistd.h>

// A settings file that cannot be read is told when the program starts, set aside as it is,
// and this session's changes go to a new file; a save the user was told failed is never made
// later unseen; and a file of any size is read with its lines numbered once.
class tst_SettingsStart : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void unreadableToldAtStart_data();
    void unreadableToldAtStart();
    void failedSaveNotMadeLater();
    void lineNumbersOfALargeFile();

private:
    QString folder() const { return home->path() + "/.vorn"; }
    QString iniPath() const { return folder() + "/vorn.ini"; }

    std::unique_ptr<QTemporaryDir> home;
    QList<Settings::SaveNote> notes;
};

void tst_SettingsStart::init()
{
    home = std::make_unique<QTemporaryDir>();
    QVERIFY(home->isValid());
    QVERIFY(QDir().mkpath(folder()));
    Settings::setInitialDir(folder(), home->path());
    notes.clear();
    Settings::setSaveNoteHandler([this](const Settings::SaveNote& note) { notes << note; });
}

void tst_SettingsStart::cleanup()
{
    Settings::setSaveNoteHandler(nullptr);
    SettingsFile::setLockQuestion(nullptr);
    setSettingsFolderLockFailure(0);
    ThisComputer::setBootId(QByteArray());
    ThisComputer::setProcessSpace(0);
    QFile::setPermissions(iniPath(), QFile::ReadOwner | QFile::WriteOwner);
    home.reset();
}

void tst_SettingsStart::unreadableToldAtStart_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("far too large") << "large";
    QTest::newRow("not readable by this user") << "closed";
}

void tst_SettingsStart::unreadableToldAtStart()
{
    QFETCH(QString, kind);
    {
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[files]\ncurrentFile=/kept.ref\n");
        // A hole, not written bytes: the size alone is too large.
        if (kind == "large")
            QVERIFY(file.resize(qint64(70) << 20));
    }
    if (kind == "closed") {
        if (::geteuid() == 0)
            QSKIP("root reads every file");
        QVERIFY(QFile::setPermissions(iniPath(), QFile::WriteOwner));
    }
    const qint64 size = QFileInfo(iniPath()).size();
    {
        Settings settings;
        settings.initialize();
        // Told now, before any save.
        QCOMPARE(notes.size(), 1);
        QCOMPARE(notes.at(0).kind, Settings::SaveNote::Unreadable);
        QVERIFY(!notes.at(0).reason.isEmpty());
        QCOMPARE(notes.at(0).keptAside, iniPath() + ".unreadable-1");
        const QString text = Settings::noteText(notes.at(0));
        QVERIFY2(text.contains(iniPath() + ".unreadable-1"), qPrintable(text));
        QVERIFY2(text.contains("new"), qPrintable(text));
        settings.write("files", "currentFile", QStringLiteral("/new.ref"));
    }
    // The changes are in a new file; the old one is as it was.
    QCOMPARE(Settings().read("files", "currentFile").toString(), QStringLiteral("/new.ref"));
    QCOMPARE(QFileInfo(iniPath() + ".unreadable-1").size(), size);
    QCOMPARE(notes.size(), 1);
}

// A save told failed is not made by the next save, nor at exit.
void tst_SettingsStart::failedSaveNotMadeLater()
{
    QVERIFY(TestSupport::writeAll(iniPath(), "[system]\nplatform=nonwin\n"));
    // A lock whose maker cannot be seen, kept by the user: the save fails and is told.
    ThisComputer::setBootId("11111111-2222-4333-8444-555555555555");
    ThisComputer::setProcessSpace(4026531836ull);
    setSettingsFolderLockFailure(ENOLCK);
    SettingsFile::setLockQuestion([](const QString&) { return false; });
    const QString lock = iniPath() + ".lock";
    QVERIFY(TestSupport::writeAll(
        lock, "4242 " + ThisComputer::machineId() + "/11111111-2222-4333-8444-555555555555/42\n"));
    {
        Settings settings;
        settings.write("files", "currentFile", QStringLiteral("/lost.ref"));
        QVERIFY(!settings.save());
    }
    QCOMPARE(notes.size(), 1);
    QCOMPARE(notes.at(0).kind, Settings::SaveNote::Failed);
    QVERIFY(QFile::remove(lock));
    {
        Settings settings;
        settings.write("files", "startupFile", QStringLiteral("/other.ref"));
    }
    Settings now;
    QCOMPARE(now.read("files", "startupFile").toString(), QStringLiteral("/other.ref"));
    QVERIFY(!now.contains("files/currentFile"));
}

// The lines a file's reader cannot keep are named by their numbers, also far down a long file
// and for a key given twice (the earlier line is named).
void tst_SettingsStart::lineNumbersOfALargeFile()
{
    QByteArray bytes = "[big]\n";
    for (int i = 2; i <= 60000; ++i) {
        if (i == 40000)
            bytes += "a line without an equals sign\n";
        else if (i == 50000)
            bytes += "key2=given again\n";
        else
            bytes += "key" + QByteArray::number(i) + "=value\n";
    }
    const IniText text = IniText::parse(bytes);
    const QStringList lost = text.lostLines();
    QCOMPARE(lost.size(), 2);
    QVERIFY2(lost.contains(QStringLiteral("40000: a line without an equals sign")),
        qPrintable(lost.join('\n')));
    QVERIFY2(lost.contains(QStringLiteral("2: key2=value")), qPrintable(lost.join('\n')));
    QCOMPARE(text.value("big/key2").toString(), QStringLiteral("given again"));
}

VORN_TEST_MAIN(tst_SettingsStart)
#include "tst_settingsstart.moc"
