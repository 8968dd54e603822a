#include "changefixture.h"
#include "database.h"
#include "savefilecommit.h"
#include "setjournal.h"
#include "testsupport.h"
#include "today.h"
#include "writeaccess.h"

#include <QTemporaryDir>
#include <QtTest>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

// A journal is made private and changed once to its final mode, decided before: at no
// moment of its making does it give a write right its final mode withholds, whatever ACL the
// set has or the journal takes from its folder.
namespace Modes
{

const uid_t nobody = 65534;
const gid_t other = 61400;

// ACL bytes as the kernel keeps them.
QByteArray acl(const QList<std::array<quint32, 3>>& entries)
{
    QByteArray bytes;
    const auto put = [&bytes](quint32 v, int n) {
        for (int i = 0; i < n; ++i)
            bytes.append(char((v >> (8 * i)) & 0xff));
    };
    put(2, 4);
    for (const auto& e : entries) {
        put(e[0], 2);
        put(e[1], 2);
        put(e[2], 4);
    }
    return bytes;
}

constexpr quint32 Any = 0xffffffffu;

// user::rw- user:nobody:rw- group::r-- mask::rw- other::r--: mode 664, yet the group may
// not write.
QByteArray groupWithheld()
{
    return acl({ { 0x01, 6, Any }, { 0x02, 6, nobody }, { 0x04, 4, Any }, { 0x10, 6, Any },
        { 0x20, 4, Any } });
}

// user::rw- user:nobody:rw- group::rw- mask::rw- other::r--
QByteArray namedUserWrites()
{
    return acl({ { 0x01, 6, Any }, { 0x02, 6, nobody }, { 0x04, 6, Any }, { 0x10, 6, Any },
        { 0x20, 4, Any } });
}

// user::rw- group::rw- group:other:rw- mask::rw- other::r--
QByteArray namedGroupWrites()
{
    return acl({ { 0x01, 6, Any }, { 0x04, 6, Any }, { 0x08, 6, other }, { 0x10, 6, Any },
        { 0x20, 4, Any } });
}

// What the seam answers: the set's ACL by its inode; the journal's, as a folder's default
// ACL gives it, with the mask following the journal's mode as the kernel keeps it.
ino_t setInode = 0;
QByteArray setAcl;
QByteArray journalAcl;

bool seamAcl(const QString& path, int fd, QByteArray* bytes)
{
    struct stat st = {};
    const bool known
        = fd >= 0 ? ::fstat(fd, &st) == 0 : ::stat(QFile::encodeName(path).constData(), &st) == 0;
    if (!known)
        return false;
    if (st.st_ino == setInode) {
        *bytes = setAcl;
        return true;
    }
    *bytes = journalAcl;
    // The mask entry (tag 0x10) holds the group class of the mode.
    for (int at = 4; at + 8 <= bytes->size(); at += 8) {
        if (quint8((*bytes)[at]) == 0x10)
            (*bytes)[at + 2] = char((st.st_mode >> 3) & 7);
    }
    return true;
}

struct Step {
    mode_t mode;
    uid_t uid;
    gid_t gid;
    QByteArray acl;
};
std::vector<Step> steps;

void watch(int fd)
{
    struct stat st = {};
    if (::fstat(fd, &st) != 0)
        return;
    QByteArray bytes;
    seamAcl(QString(), fd, &bytes);
    steps.push_back({ mode_t(st.st_mode & 07777), st.st_uid, st.st_gid, bytes });
}

// Who a step lets write the journal besides its owner: "g<gid>", "u<uid>", "o".
std::set<QString> writers(const Step& s)
{
    std::set<QString> who;
    bool extended = false;
    int mask = 7;
    for (int at = 4; at + 8 <= s.acl.size(); at += 8) {
        const int tag = quint8(s.acl[at]);
        if (tag == 0x02 || tag == 0x08 || tag == 0x10)
            extended = true;
        if (tag == 0x10)
            mask = quint8(s.acl[at + 2]);
    }
    if (s.mode & S_IWOTH)
        who.insert(QStringLiteral("o"));
    if (!extended) {
        if (s.mode & S_IWGRP)
            who.insert(QStringLiteral("g%1").arg(s.gid));
        return who;
    }
    for (int at = 4; at + 8 <= s.acl.size(); at += 8) {
        const int tag = quint8(s.acl[at]);
        const int perm = quint8(s.acl[at + 2]);
        quint32 id = 0;
        for (int i = 3; i >= 0; --i)
            id = (id << 8) | quint8(s.acl[at + 4 + i]);
        if (!(perm & 2) || !(mask & 2))
            continue;
        if (tag == 0x02)
            who.insert(QStringLiteral("u%1").arg(id));
        else if (tag == 0x04)
            who.insert(QStringLiteral("g%1").arg(s.gid));
        else if (tag == 0x08)
            who.insert(QStringLiteral("g%1").arg(id));
    }
    return who;
}

} // namespace Modes

class TestJournalMode : public QObject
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
        SetJournal::setPermissionWatch(nullptr);
        WriteAccess::setAclReader(nullptr);
        Modes::steps.clear();
    }
    void neverWiderThanItsFinalMode_data();
    void neverWiderThanItsFinalMode();
};

void TestJournalMode::neverWiderThanItsFinalMode_data()
{
    QTest::addColumn<int>("setMode");
    QTest::addColumn<QByteArray>("setAclBytes"); // empty: none
    QTest::addColumn<QByteArray>("journalAclBytes"); // the folder's default, empty: none
    QTest::addColumn<int>("finalMode");
    const QByteArray none;
    QTest::newRow("private set") << 0600 << none << none << 0600;
    QTest::newRow("group reads") << 0640 << none << none << 0640;
    QTest::newRow("group writes") << 0664 << none << none << 0664;
    QTest::newRow("the set's ACL withholds the group's write")
        << 0664 << Modes::groupWithheld() << none << 0644;
    QTest::newRow("the folder gives a named user the write the set withholds")
        << 0664 << none << Modes::namedUserWrites() << 0644;
    QTest::newRow("a named user writes both")
        << 0664 << Modes::namedUserWrites() << Modes::namedUserWrites() << 0664;
    QTest::newRow("the folder gives a named group the write the set withholds")
        << 0664 << none << Modes::namedGroupWrites() << 0644;
    QTest::newRow("a named group writes both")
        << 0664 << Modes::namedGroupWrites() << Modes::namedGroupWrites() << 0664;
    QTest::newRow("everyone writes the set") << 0666 << none << none << 0666;
    QTest::newRow("everyone, and the folder names a user")
        << 0666 << none << Modes::namedUserWrites() << 0666;
}

// Each step of the journal's making (creation, owner, mode) is seen through the seam: none
// gives a writer whom the final mode does not give, and the final mode is the set's as far
// as its ACL allows.
void TestJournalMode::neverWiderThanItsFinalMode()
{
    QFETCH(int, setMode);
    QFETCH(QByteArray, setAclBytes);
    QFETCH(QByteArray, journalAclBytes);
    QFETCH(int, finalMode);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("set.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 1, &records);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(setMode)), 0);
    struct stat set = {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &set), 0);
    Modes::setInode = set.st_ino;
    Modes::setAcl = setAclBytes;
    Modes::journalAcl = journalAclBytes;
    WriteAccess::setAclReader(Modes::seamAcl);
    SetJournal::setPermissionWatch(Modes::watch);
    auto db = Refused::openSet(path, false);
    QVERIFY(db);
    QCOMPARE(Refused::change(db.get(), 2, Refused::itemsWithPieces(0, 1400, u'm')),
        int(DataBase::PutExisting));
    SetJournal::setPermissionWatch(nullptr);
    QVERIFY(Modes::steps.size() >= 2);
    const Modes::Step& last = Modes::steps.back();
    QCOMPARE(int(last.mode), finalMode);
    struct stat journal = {};
    QCOMPARE(
        ::stat(QFile::encodeName(SetJournal::journalPaths(path).first()).constData(), &journal), 0);
    QCOMPARE(int(journal.st_mode & 07777), finalMode);
    const std::set<QString> allowed = Modes::writers(last);
    for (size_t i = 0; i < Modes::steps.size(); ++i) {
        for (const QString& who : Modes::writers(Modes::steps.at(i)))
            QVERIFY2(allowed.count(who),
                qPrintable(QStringLiteral("step %1 (mode %2) lets %3 write")
                               .arg(i)
                               .arg(Modes::steps.at(i).mode, 0, 8)
                               .arg(who)));
        // No write bit of the group class or others that the final mode lacks.
        QCOMPARE(int(Modes::steps.at(i).mode & ~last.mode & 0022), 0);
    }
}

VORN_TEST_GUILESS_MAIN(TestJournalMode)
#include "tst_journalmode.moc"
