#include "besidefile.h"
#include "database.h"
#include "opennotes.h"
#include "partialfile.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Two members of one group and a set in the group's folder (setgid, 2775): the partial
// files one member saves beside the set the other rewrites and removes; a member who may
// not write the set is told whose files they are and a way out, also while the other
// member has it open.
namespace
{
const uid_t first = 61611;
const uid_t second = 61612;
const gid_t group = 61610;

TestSupport::ChildOptions asUser(uid_t user)
{
    TestSupport::ChildOptions as;
    as.uid = int(user);
    as.gid = int(group);
    return as;
}

bool ownAs(const QString& path, uid_t uid, gid_t gid, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::chown(name.constData(), uid, gid) == 0 && ::chmod(name.constData(), mode) == 0;
}

mode_t modeOf(const QString& path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}
} // namespace

// As a member with the umask and home given first: one action. "create" makes the set
// at the path; "partial" writes a partial file there; "remove" removes it; "open" opens the
// set for writing and reports what the opening tells; "hold" opens it for writing, tells fd
// 3 and waits to be killed.
VORN_TEST_CHILD(groupfolder_act)
{
    ::umask(mode_t(arguments.value(0).toUInt(nullptr, 8)));
    qputenv("HOME", QFile::encodeName(arguments.value(1)));
    const QString action = arguments.value(2);
    const QString path = arguments.value(3);
    if (action == QLatin1String("create")) {
        DataBase db;
        db.setDatabaseFileNames(path);
        return db.createDatabase({ true, true, true, false, false, false }, QString()) == 0 ? 0 : 2;
    }
    if (action == QLatin1String("partial")) {
        const QByteArray bytes = PartialFile::encode(
            QStringLiteral("papers"), arguments.value(4), { 1, 2 }, QByteArray());
        return PartialFile::write(path, bytes, false) == 0 ? 0 : 3;
    }
    if (action == QLatin1String("remove"))
        return ::unlink(QFile::encodeName(path).constData()) == 0 ? 0 : 4;
    DataBase db;
    db.setDatabaseFileNames(path);
    if (db.openDatabase(QIODevice::ReadWrite) != 0)
        return 5;
    if (action == QLatin1String("hold")) {
        const char told = 1;
        (void)!::write(3, &told, 1);
        for (;;)
            ::pause();
    }
    QStringList texts;
    for (const OpenNotes::Message& message :
        OpenNotes::messages(db, db.openNotes(), QFileInfo(path).fileName()))
        texts << message.text;
    if (db.databaseWritable())
        texts.prepend(QStringLiteral("writable"));
    return TestSupport::reportToParent(texts.join(QLatin1Char('\n')).toUtf8()) ? 0 : 6;
}

class TestGroupFolder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void partialFileOfOneMemberIsTheOthers();
    void memberWhoMayNotWriteIsTold_data();
    void memberWhoMayNotWriteIsTold();

private:
    int act(uid_t user, const QString& mask, const QStringList& arguments);
    QString homeOf(uid_t user) const { return dir->filePath(QString::number(user)); }
    QString folder;
    QString path;
    std::unique_ptr<QTemporaryDir> dir;
};

void TestGroupFolder::init()
{
    if (::geteuid() != 0)
        QSKIP("acting as two users needs root");
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    QCOMPARE(::chmod(QFile::encodeName(dir->path()).constData(), 0755), 0);
    folder = dir->filePath(QStringLiteral("lab"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(ownAs(folder, 0, group, 02775));
    for (uid_t user : { first, second }) {
        QVERIFY(QDir().mkpath(homeOf(user)));
        QVERIFY(ownAs(homeOf(user), user, group, 0700));
    }
    path = folder + QStringLiteral("/papers.ref");
}

int TestGroupFolder::act(uid_t user, const QString& mask, const QStringList& arguments)
{
    return TestSupport::runChild(
        "groupfolder_act", QStringList { mask, homeOf(user) } + arguments, asUser(user));
}

// Saved by one member under umask 022 in the set's folder, a partial file takes the set's
// group and modes: the other member writes it again and removes it.
void TestGroupFolder::partialFileOfOneMemberIsTheOthers()
{
    QCOMPARE(act(first, "002", { "create", path }), 0);
    const QString partials = folder + QStringLiteral("/papers");
    QVERIFY(QDir().mkpath(partials));
    QVERIFY(ownAs(partials, first, group, 02775));
    const QString partial = partials + QStringLiteral("/mine.prt");
    QCOMPARE(act(first, "022", { "partial", partial, "one" }), 0);
    QCOMPARE(int(modeOf(partial)), 0664);
    QCOMPARE(act(second, "022", { "partial", partial, "two" }), 0);
    QVERIFY(PartialFile::read(partial).readable);
    QCOMPARE(int(modeOf(partial)), 0664);
    QCOMPARE(act(first, "022", { "remove", partial }), 0);
    QVERIFY(!QFileInfo::exists(partial));
}

void TestGroupFolder::memberWhoMayNotWriteIsTold_data()
{
    QTest::addColumn<bool>("held");
    QTest::newRow("no one has it open") << false;
    QTest::newRow("its owner has it open") << true;
}

// A set made under umask 022: the other member's opening is read only and says whose the
// files are and what he can do, never that closing the other program lets him write.
void TestGroupFolder::memberWhoMayNotWriteIsTold()
{
    QFETCH(bool, held);
    QCOMPARE(act(first, "022", { "create", path }), 0);
    qint64 holder = -1;
    if (held) {
        int channel[2];
        QCOMPARE(::pipe(channel), 0);
        TestSupport::ChildOptions options = asUser(first);
        options.passFd = channel[1];
        holder = TestSupport::startChild(
            "groupfolder_act", { "022", homeOf(first), "hold", path }, options);
        ::close(channel[1]);
        struct pollfd p = { channel[0], POLLIN, 0 };
        char c = 0;
        const bool told = ::poll(&p, 1, 60000) == 1 && ::read(channel[0], &c, 1) == 1;
        ::close(channel[0]);
        QVERIFY(holder > 0);
        QVERIFY(told);
    }
    QByteArray report;
    const int status = TestSupport::runChildReporting(
        "groupfolder_act", { "022", homeOf(second), "open", path }, &report, asUser(second));
    if (holder > 0) {
        ::kill(pid_t(holder), SIGKILL);
        TestSupport::waitChild(holder);
    }
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const QString text = QString::fromUtf8(report);
    QVERIFY2(!text.startsWith(QLatin1String("writable")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("you may not write its files")), qPrintable(text));
    QVERIFY2(text.contains(BesideFile::userName(first)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("chmod g+w")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("to a folder of your own")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("let the data file go")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("open for writing by")), qPrintable(text));
}

VORN_TEST_GUILESS_MAIN(TestGroupFolder)
#include "tst_groupfolder.moc"
