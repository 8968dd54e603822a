/*
 * Tests how a backup's interrupted switch, the renaming of staged copies over earlier ones, is
 * finished or refused. Helpers build a cut switch on disk (old files, staged copies and an intent
 * listing the renames), reshape it per row, and then run the opening, Backup or Delete, often in a
 * child process under another user id. A child writes its answers to a file that the parent reads
 * back, and tree snapshots taken before and after show whether a refused switch was left
 * untouched. ACLs can come from the global maps acls and unreadable through seamAcl, which
 * cleanup() resets between rows. Tests that act as two users skip unless run as root.
 */
#include "datafileutilities.h"
#include "disktrace.h"
#include "setidentity.h"
#include "testsupport.h"
#include "writeaccess.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// Backup's switch is carried out only when the set's own writers made it and it names only
// the set's own files; who may write a file is decided as the kernel decides it, ACLs
// included.
namespace Switch
{

// A backup's copy of a records file less its note of what it was made as (the source's
// bytes there instead), to compare with its source.
QByteArray withoutCopyMark(QByteArray copy, const QByteArray& source)
{
    // Both arrays must reach CopyEnd. A shorter copy or source comes back unchanged, so the
    // caller's comparison then sees the plain bytes.
    if (copy.size() >= SetIdentity::CopyEnd && source.size() >= SetIdentity::CopyEnd)
        copy.replace(int(SetIdentity::CopyAt), SetIdentity::IdentityBytes,
            source.mid(int(SetIdentity::CopyAt), SetIdentity::IdentityBytes));
    return copy;
}

// Users without entries in the user database, and two that have one: daemon (uid 1, a
// member of group 1 by its primary group) and nobody.
const uid_t victim = 61101;
const uid_t attacker = 61102;
const gid_t victims = 61100;
const gid_t attackers = 61103;
const uid_t daemonUser = 1;
const gid_t daemonGroup = 1;
const uid_t nobody = 65534;

QString intentPath(const QString& folder, const QString& base)
{
    // The file name depends only on the base name: the first 16 hex digits of its SHA-1, that is 8
    // bytes of digest. The tests must derive it exactly as the backup does, since they both plant
    // intents under this name and look for the backup's own.
    const QByteArray digest
        = QCryptographicHash::hash(base.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return folder + QStringLiteral("/.vorn-switch-") + QString::fromLatin1(digest);
}

bool ownAs(const QString& path, uid_t uid, gid_t gid, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    // lchown changes a symbolic link itself, but chmod follows it to its target, so this must not
    // be used on a link; the tests that plant links call lchown alone. The mode is set second
    // because a change of owner may clear set-id bits.
    return ::lchown(name.constData(), uid, gid) == 0 && (::chmod(name.constData(), mode) == 0);
}

bool makeFile(const QString& path, const QByteArray& bytes, uid_t uid, gid_t gid, mode_t mode)
{
    return TestSupport::writeAll(path, bytes) && ownAs(path, uid, gid, mode);
}

// A records file of 2048 bytes of fill holding the identity id and state flags.
QByteArray recordsBytes(const SetIdentity& id, quint32 flags, char fill)
{
    // The fill is flushed before SetIdentity::write works on the raw handle, otherwise bytes still
    // in Qt's buffer could land later and cover the identity. The file is read back by name while
    // the QTemporaryFile lives, as its destructor removes it. A failure gives an empty array.
    QTemporaryFile file;
    if (!file.open() || file.write(QByteArray(2048, fill)) != 2048 || !file.flush()
        || !SetIdentity::write(file.handle(), id, flags))
        return QByteArray();
    return TestSupport::readAll(file.fileName());
}

// Runs the named child as another user, which reports by its exit status.
int asUser(uid_t uid, gid_t gid, const char* child, const QStringList& arguments)
{
    // Changing to another user needs root, so each test that comes through here first skips when
    // geteuid() is not 0.
    TestSupport::ChildOptions options;
    options.uid = int(uid);
    options.gid = int(gid);
    return TestSupport::runChild(child, arguments, options);
}

// One entry of an intent: four fields parted by tabs and closed by a line end. For example,
// line(".copy-AAAAA2", "refs.ovf", 311) gives ".copy-AAAAA2", "refs.ovf", "311" and "-". The names
// go in as given, so a test that wants odd characters in them must percent-encode them itself.
QByteArray line(
    const QByteArray& temp, const QByteArray& target, qint64 size, const QByteArray& kept = "-")
{
    return temp + '\t' + target + '\t' + QByteArray::number(size) + '\t' + kept + '\n';
}

// A backup of the set "refs" cut after its intent was made: the earlier copies in place,
// the new ones staged beside them, all owned by owner.
struct CutSwitch {
    QString folder;
    QString intent;
    SetIdentity id;
    QByteArray oldRef, newRef;
    // Header and entries are kept apart so that a test can add, replace or repeat entries and
    // still close the text with the "end" line, as text() does.
    QByteArray header; // the intent's first two lines
    QByteArray entries; // its entry lines
    QStringList temps;

    QByteArray text() const { return header + entries + "end\n"; }
    QString path(const QString& name) const { return folder + QLatin1Char('/') + name; }
    QByteArray targetBytes(const QString& suffix) const
    {
        return TestSupport::readAll(path(QStringLiteral("refs") + suffix));
    }
};

// Builds the whole state in folder and fills s to match. Both .ref versions hold the same identity
// and differ only in their fill, so the switch belongs to the set it meets. The files are handed
// to owner one by one, which needs root when owner is another user. False means a file could not
// be made, and the folder is then left half built.
bool makeCutSwitch(const QString& folder, uid_t owner, gid_t group, CutSwitch* s)
{
    s->folder = folder;
    s->intent = intentPath(folder, QStringLiteral("refs"));
    s->id = SetIdentity::fresh();
    s->oldRef = recordsBytes(s->id, 0, 'o');
    s->newRef = recordsBytes(s->id, 0, 'n');
    s->header = "vorn backup switch 2\nset\trefs\t" + s->id.id.toHex() + '\n';
    s->temps = QStringList { QStringLiteral(".copy-AAAAA1"), QStringLiteral(".copy-AAAAA2"),
        QStringLiteral(".copy-AAAAA3") };
    const QStringList suffixes { QStringLiteral(".ref"), QStringLiteral(".ovf"),
        QStringLiteral(".idx") };
    for (int i = 0; i < 3; ++i) {
        // Old and new differ in length as well as in fill: .ovf goes from 301 to 311 bytes and
        // .idx from 302 to 312, while both .ref versions have 2048. carriedOut() relies on 311 and
        // 312, so these numbers must change together.
        const QByteArray older = i == 0 ? s->oldRef : QByteArray(300 + i, 'o');
        const QByteArray newer = i == 0 ? s->newRef : QByteArray(310 + i, 'n');
        if (!makeFile(s->path(QStringLiteral("refs") + suffixes.at(i)), older, owner, group, 0644)
            || !makeFile(s->path(s->temps.at(i)), newer, owner, group, 0644))
            return false;
        // The recorded size is that of the staged copy, not of the file it replaces.
        s->entries
            += line(s->temps.at(i).toLatin1(), "refs" + suffixes.at(i).toLatin1(), newer.size());
    }
    return makeFile(s->intent, s->text(), owner, group, 0600);
}

// Whether the switch s was carried out whole: the new copies in place and nothing left.
bool carriedOut(const CutSwitch& s)
{
    // The sizes 311 and 312 are those makeCutSwitch() gave the new .ovf and .idx. The staged names
    // begin with a dot, so without QDir::Hidden the listing would miss them and a leftover copy
    // would pass unseen.
    return s.targetBytes(QStringLiteral(".ref")) == s.newRef
        && s.targetBytes(QStringLiteral(".ovf")) == QByteArray(311, 'n')
        && s.targetBytes(QStringLiteral(".idx")) == QByteArray(312, 'n') && !QFile::exists(s.intent)
        && QDir(s.folder)
               .entryList({ QStringLiteral(".copy-*") }, QDir::Files | QDir::Hidden | QDir::System)
               .isEmpty();
}

// ACL bytes as the kernel keeps them.
QByteArray acl(const QList<std::array<quint32, 3>>& entries)
{
    // The layout is a 4-byte version, 2, followed by 8 bytes for each entry: tag in 2, permissions
    // in 2, id in 4, lowest byte first. Five entries thus make 4 + 5 * 8 = 44 bytes. The bytes are
    // shifted out one at a time, so the result does not depend on the machine's byte order.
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

// user::rw- user:nobody:rw- group::r-- mask::rw- other::r--: mode 664, yet the group may
// not write.
QByteArray groupWithheld()
{
    // With an ACL present, the group digit of the mode shows the mask (6) and not the owning
    // group's entry (4). That is why the mode reads 664 while only the owner and nobody may write,
    // nobody because 6 & 6 keeps the write bit.
    return acl({ { 0x01, 6, 0xffffffffu }, { 0x02, 6, nobody }, { 0x04, 4, 0xffffffffu },
        { 0x10, 6, 0xffffffffu }, { 0x20, 4, 0xffffffffu } });
}

// The seam's ACLs by file name; a name in unreadable has an ACL that cannot be read.
QMap<QString, QByteArray> acls;
QStringList unreadable;

// Stands in for the system's ACL reader. It looks only at the last part of the path, so the path
// need not exist, and it ignores the descriptor. A name in neither container succeeds with empty
// bytes, which the tests use for a file without an ACL; false means that the ACL could not be
// read.
bool seamAcl(const QString& path, int, QByteArray* bytes)
{
    const QString name = QFileInfo(path).fileName();
    if (unreadable.contains(name))
        return false;
    *bytes = acls.value(name);
    return true;
}

struct stat statOf(uid_t uid, gid_t gid, mode_t mode)
{
    // A made-up stat of a regular file with one link, so ownership and mode can be tested without
    // root or real files. The fields not set here are zero.
    struct stat st;
    std::memset(&st, 0, sizeof st);
    st.st_uid = uid;
    st.st_gid = gid;
    st.st_mode = S_IFREG | mode;
    st.st_nlink = 1;
    return st;
}

} // namespace Switch

using namespace Switch;

// The victim's opening meets a cut switch: arguments the records file and the file that
// takes what the opening said.
VORN_TEST_CHILD(backupswitch_finish)
{
    // An empty answer means that nothing was left to tell. The exit status is 0 in either case, so
    // the parent has to judge by the file's text.
    const QString left = finishBackupSwitch(arguments.at(0));
    TestSupport::writeAll(arguments.at(1), left.toUtf8());
    return 0;
}

// The victim backs a set up into a shared folder, then opens the set of another name there:
// arguments the set's records file, the shared folder and the file that takes what the
// opening said. 0 when the backup was made.
VORN_TEST_CHILD(backupswitch_backupthenfinish)
{
    QString why;
    // The backup of one set runs first, then the opening of "refs" in the same folder. What the
    // opening said is written down even when the backup stopped; only the backup's result decides
    // the exit status.
    const QString stop = backup(arguments.at(0), arguments.at(1), ReplaceQuestion(), &why);
    const QString left = finishBackupSwitch(arguments.at(1) + QStringLiteral("/refs.ref"));
    TestSupport::writeAll(arguments.at(2), left.toUtf8());
    return stop.isEmpty() ? 0 : 1;
}

// The opening, Backup and Delete data files by the victim: arguments the records file of
// the cut switch, the set's records file, the backup folder and the file that takes their
// three answers, a line each.
VORN_TEST_CHILD(backupswitch_finishbackupdelete)
{
    // The three calls run in this order because deleting comes last: Backup still needs the set's
    // files. The answers are joined by line ends, so the parent expects exactly three parts, and
    // an empty answer still takes up its line.
    const QString opened = finishBackupSwitch(arguments.at(0));
    const QString backedUp = backup(arguments.at(1), arguments.at(2));
    const QString deleted = deleteAll(arguments.at(1));
    TestSupport::writeAll(arguments.at(3), (opened + '\n' + backedUp + '\n' + deleted).toUtf8());
    return 0;
}

// Each slot with a _data partner runs once for every row. The first two test the permission rules
// on made-up stats and ACLs, the others run real switches and backups on disk. The ACL reader and
// its maps are global to the process, so a test that sets them relies on cleanup() to undo it.
class TestBackupSwitch : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each data row, also when the row failed or was skipped. Without it,
    // one row's ACLs would decide the next row's answer, as the rows share the names "set" and
    // "file".
    void cleanup()
    {
        WriteAccess::setAclReader(nullptr);
        acls.clear();
        unreadable.clear();
    }
    void userMayWrite_data();
    void userMayWrite();
    void onlyWritersMayWrite_data();
    void onlyWritersMayWrite();
    void cutSwitch_data();
    void cutSwitch();
    void sharedBackupFolderKeepsAnotherSetsBackup();
    void aclWithholdingTheGroupsWrite_data();
    void aclWithholdingTheGroupsWrite();
    void switchThatCannotBeFinishedIsTold();
    void backupCarriesTheSetsState_data();
    void backupCarriesTheSetsState();
    void backupWritesAPrivateIntentNamingOnlyTheSet();
};

// The file in these rows belongs to victim and to group 1, so daemon is a member of its group and
// the stranger is neither owner nor member. The rows with a malformed or unreadable ACL use mode
// 0666 on purpose: falling back to the mode bits would answer true, while the expected answer is
// false.
void TestBackupSwitch::userMayWrite_data()
{
    QTest::addColumn<QByteArray>("aclBytes");
    QTest::addColumn<bool>("aclReadable");
    QTest::addColumn<int>("mode");
    QTest::addColumn<uint>("user");
    QTest::addColumn<bool>("may");
    const QByteArray none;
    const uint stranger = attacker;
    QTest::newRow("root") << none << true << 0444 << 0u << true;
    // The owner counts as a writer even at 0444, because he can give himself the write bit with
    // chmod at any time.
    QTest::newRow("owner without his write bit") << none << true << 0444 << victim << true;
    QTest::newRow("member, group may write") << none << true << 0664 << daemonUser << true;
    QTest::newRow("member, group may not write") << none << true << 0644 << daemonUser << false;
    // The group's bits decide for a member, even when others may write.
    QTest::newRow("member, only others may write") << none << true << 0646 << daemonUser << false;
    QTest::newRow("stranger, others may write") << none << true << 0646 << stranger << true;
    QTest::newRow("stranger, group may write") << none << true << 0664 << stranger << false;
    QTest::newRow("withheld: named user")
        << groupWithheld() << true << 0664 << uint(nobody) << true;
    QTest::newRow("withheld: member") << groupWithheld() << true << 0664 << daemonUser << false;
    QTest::newRow("withheld: stranger") << groupWithheld() << true << 0664 << stranger << false;
    // The mask limits named entries: daemon's entry grants 6, the mask is 4, and 6 & 4 = 4 leaves
    // no write bit. In namedGroup below, 6 & 6 = 6 keeps it.
    const QByteArray maskedUser = acl({ { 0x01, 6, 0 }, { 0x02, 6, daemonUser }, { 0x04, 4, 0 },
        { 0x10, 4, 0 }, { 0x20, 4, 0 } });
    QTest::newRow("named user held back by the mask")
        << maskedUser << true << 0644 << daemonUser << false;
    const QByteArray namedGroup = acl({ { 0x01, 6, 0 }, { 0x04, 4, 0 }, { 0x08, 6, daemonGroup },
        { 0x10, 6, 0 }, { 0x20, 4, 0 } });
    QTest::newRow("named group") << namedGroup << true << 0664 << daemonUser << true;
    // An ACL with a named user or group must also hold a mask entry. This one has none, so it
    // counts as malformed and grants daemon nothing, although his entry says 6.
    const QByteArray named
        = acl({ { 0x01, 6, 0 }, { 0x02, 6, daemonUser }, { 0x04, 4, 0 }, { 0x20, 4, 0 } });
    QTest::newRow("named entry without a mask: not the kernel's")
        << named << true << 0666 << daemonUser << false;
    QByteArray version3 = groupWithheld();
    // The version is stored lowest byte first, so changing byte 0 turns 2 into 3 and leaves the
    // rest valid.
    version3[0] = 3;
    QTest::newRow("wrong version") << version3 << true << 0666 << daemonUser << false;
    // 27 bytes are the 4 of the version, two whole entries of 8, and 7 bytes of the third, which
    // lacks its last byte.
    QTest::newRow("cut entry") << groupWithheld().left(27) << true << 0666 << daemonUser << false;
    QTest::newRow("unknown tag") << acl(
        { { 0x01, 6, 0 }, { 0x40, 6, 0 }, { 0x04, 6, 0 }, { 0x20, 6, 0 } })
                                 << true << 0666 << daemonUser << false;
    QTest::newRow("unreadable ACL, group may write")
        << none << false << 0666 << daemonUser << false;
    // The owner's answer does not depend on the ACL, so one that cannot be read does not take it
    // from him.
    QTest::newRow("unreadable ACL, owner") << none << false << 0600 << victim << true;
}

void TestBackupSwitch::userMayWrite()
{
    QFETCH(QByteArray, aclBytes);
    QFETCH(bool, aclReadable);
    QFETCH(int, mode);
    QFETCH(uint, user);
    QFETCH(bool, may);
    // Membership is looked up in the user database, so the rows for daemon mean nothing on a
    // system without that user.
    if (user == daemonUser && !::getpwuid(daemonUser))
        QSKIP("needs the user daemon");
    acls.insert(QStringLiteral("set"), aclBytes);
    if (!aclReadable)
        unreadable << QStringLiteral("set");
    WriteAccess::setAclReader(seamAcl);
    // Owner and group are fixed here for all rows; a row varies only the mode, the ACL and the
    // user asked about. The path serves to give seamAcl the name "set".
    const struct stat st = statOf(victim, daemonGroup, mode_t(mode));
    QCOMPARE(WriteAccess::userMayWrite(user, st, QStringLiteral("/nowhere/set")), may);
}

// The question in each row is whether everyone who may write the file may also write the set. One
// extra writer of the file makes it false: at 0646 anyone may write the file, while a set at 0664
// admits only its owner and group. Writers of the set who may not write the file do no harm to the
// answer.
void TestBackupSwitch::onlyWritersMayWrite_data()
{
    QTest::addColumn<uint>("fileOwner");
    QTest::addColumn<uint>("fileGroup");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<QByteArray>("fileAcl");
    QTest::addColumn<int>("setMode");
    QTest::addColumn<uint>("setGroup");
    QTest::addColumn<QByteArray>("setAcl");
    QTest::addColumn<bool>("only");
    const QByteArray none;
    // A marker, not ACL bytes: onlyWritersMayWrite() turns it into a name whose ACL cannot be
    // read.
    const QByteArray bad = "bad";
    const uint g = victims;
    const uint h = attackers;
    QTest::newRow("private file of the set's owner")
        << victim << g << 0600 << none << 0644 << g << none << true;
    QTest::newRow("file of a stranger")
        << attacker << g << 0600 << none << 0644 << g << none << false;
    QTest::newRow("group writes both") << victim << g << 0660 << none << 0664 << g << none << true;
    QTest::newRow("group writes the file only")
        << victim << g << 0660 << none << 0644 << g << none << false;
    QTest::newRow("another group writes the file")
        << victim << h << 0660 << none << 0664 << g << none << false;
    QTest::newRow("everyone writes both")
        << victim << g << 0666 << none << 0666 << g << none << true;
    QTest::newRow("everyone writes the file only")
        << victim << g << 0646 << none << 0664 << g << none << false;
    const QByteArray nobodyWrites = acl(
        { { 0x01, 6, 0 }, { 0x02, 6, nobody }, { 0x04, 4, 0 }, { 0x10, 6, 0 }, { 0x20, 4, 0 } });
    QTest::newRow("named user writes the file only")
        << victim << g << 0664 << nobodyWrites << 0644 << g << none << false;
    QTest::newRow("named user writes both")
        << victim << g << 0664 << nobodyWrites << 0664 << g << nobodyWrites << true;
    // The set's mode 0664 seems to admit the group, but its ACL gives the group only 4, so a file
    // that the group may write has writers the set lacks.
    QTest::newRow("group writes the set, a named user may not")
        << victim << g << 0660 << none << 0664 << g << groupWithheld() << false;
    // The unreadable ACL does not matter here: the group digit of 0600 is also the ACL's mask, and
    // at 0 it lets no named user or group write. In the next row the digit is 6, so an unknown
    // named writer is possible and the answer must be false.
    QTest::newRow("file's ACL unreadable, private")
        << victim << g << 0600 << bad << 0644 << g << none << true;
    QTest::newRow("file's ACL unreadable, group bits")
        << victim << g << 0660 << bad << 0664 << g << none << false;
    QTest::newRow("set's ACL unreadable")
        << victim << g << 0660 << none << 0664 << g << bad << false;
}

void TestBackupSwitch::onlyWritersMayWrite()
{
    QFETCH(uint, fileOwner);
    QFETCH(uint, fileGroup);
    QFETCH(int, fileMode);
    QFETCH(QByteArray, fileAcl);
    QFETCH(int, setMode);
    QFETCH(uint, setGroup);
    QFETCH(QByteArray, setAcl);
    QFETCH(bool, only);
    // File and set get separate names, since the seam tells them apart by name alone. The set is
    // owned by victim in all rows; only the file's owner varies.
    for (const auto& [name, bytes] : { std::pair { QStringLiteral("file"), fileAcl },
             std::pair { QStringLiteral("set"), setAcl } }) {
        if (bytes == "bad")
            unreadable << name;
        else
            acls.insert(name, bytes);
    }
    WriteAccess::setAclReader(seamAcl);
    const struct stat file = statOf(fileOwner, fileGroup, mode_t(fileMode));
    const struct stat set = statOf(victim, setGroup, mode_t(setMode));
    QCOMPARE(WriteAccess::onlyWritersMayWrite(
                 file, set, QStringLiteral("/nowhere/file"), QStringLiteral("/nowhere/set")),
        only);
}

// The row's name is also its shape, and cutSwitch() picks its setup by comparing that text. A
// renamed row must be renamed there too, or it would run with the valid switch unaltered. The last
// column is a part of the reason that the answer must contain.
void TestBackupSwitch::cutSwitch_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<bool>("carried");
    QTest::addColumn<QString>("told");
    const auto row = [](const char* name, bool carried, const char* told = "") {
        QTest::newRow(name) << QString::fromLatin1(name) << carried << QString::fromLatin1(told);
    };
    // This shape matches no branch in cutSwitch(), so the switch from makeCutSwitch() is met as it
    // was built. It shows that the refusals in the other rows come from their one change.
    row("the set owner's own switch", true);
    row("another user's intent in a 1777 folder", false, "who may not write");
    row("another user's intent renaming his copy over the set", false, "who may not write");
    row("another user's intent beside his own records file", false, "who may not write");
    row("the owner's intent naming another user's copy", false, "did not stage");
    row("an attacker's link in a moved copy's place", false, "did not stage");
    row("a hard-linked intent", false, "no regular file with one name");
    row("an intent others may write", false, "may be written");
    row("an intent naming a file outside the set", false, "not this data file's own");
    row("an entry through the attacker's symbolic link", false, "not this data file's own");
    row("absolute and parent names", false, "not this data file's own");
    row("names with a line end and a tab", false, "not this data file's own");
    row("an intent naming another set identity", false, "another data file");
    row("an intent of another set's name", false, "another data file");
    row("an intent of an earlier version", false, "no whole backup switch");
    row("a huge intent", false, "too large");
    row("a binary intent", false, "no whole backup switch");
    row("an intent that is a symbolic link", false, "no regular file");
    row("a staged copy that is a symbolic link", false, "did not stage");
}

// A cut switch, shaped as a careless or hostile user leaves it, met by the victim's
// opening: carried out only when it is the set's own, otherwise left untouched and named.
void TestBackupSwitch::cutSwitch()
{
    QFETCH(QString, shape);
    QFETCH(bool, carried);
    QFETCH(QString, told);
    if (::geteuid() != 0)
        QSKIP("acting as two users needs root");
    QTemporaryDir dir;
    // QTemporaryDir makes its folder for its owner alone, here root. Without this the child,
    // running as victim, could not reach anything inside.
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString folder = dir.filePath(QStringLiteral("shared"));
    // A file outside the shared folder that victim himself may write. The child runs as victim, so
    // the permission bits would not stop a wrongly followed name from changing it; only the checks
    // under test can.
    const QString secret = dir.filePath(QStringLiteral("private/notes.txt"));
    QVERIFY(QDir().mkpath(folder) && QDir().mkpath(QFileInfo(secret).path()));
    QVERIFY(makeFile(secret, "victim's notes", victim, victims, 0600));
    QVERIFY(ownAs(QFileInfo(secret).path(), victim, victims, 0700));
    QVERIFY(
        makeFile(dir.filePath(QStringLiteral("shared/notes.txt")), "notes", victim, victims, 0644));
    CutSwitch s;
    QVERIFY(makeCutSwitch(folder, victim, victims, &s));
    // With the sticky bit anyone may create files here, but only a file's owner, the folder's
    // owner or root may rename or remove them. It is set after the files are made, and root keeps
    // the folder.
    QVERIFY(ownAs(folder, 0, 0, 01777));
    // By default the intent stays victim's with mode 0600, so a row that changes only the text is
    // refused for its text and not for its owner or mode.
    const auto rewrite = [&s](const QByteArray& text, uid_t owner = victim, mode_t mode = 0600) {
        return makeFile(s.intent, text, owner, victims, mode);
    };
    const auto byAttacker
        = [&s](const QString& name) { return ownAs(s.path(name), attacker, attackers, 0644); };
    // The prefix covers three rows. The intent and all staged copies go to the other user while
    // the set's files stay with victim, except in the last of them, where refs.ref is handed over
    // too.
    if (shape.startsWith(QLatin1String("another user's intent"))) {
        QVERIFY(rewrite(s.text(), attacker, 0644));
        for (const QString& temp : s.temps)
            QVERIFY(byAttacker(temp));
        // He may write one file of the set's name, not the victim's others.
        if (shape.endsWith(QLatin1String("his own records file")))
            QVERIFY(byAttacker(QStringLiteral("refs.ref")));
    } else if (shape == QLatin1String("the owner's intent naming another user's copy")) {
        QVERIFY(byAttacker(s.temps.first()));
    } else if (shape == QLatin1String("an attacker's link in a moved copy's place")) {
        QVERIFY(QFile::remove(s.path(s.temps.at(1))));
        QVERIFY(QFile::link(secret, s.path(s.temps.at(1))));
        // Only lchown, because the chmod in ownAs() would follow the link and change the mode of
        // the private file, here and for the staged link further down.
        QCOMPARE(
            ::lchown(QFile::encodeName(s.path(s.temps.at(1))).constData(), attacker, attackers), 0);
    } else if (shape == QLatin1String("a hard-linked intent")) {
        // The second name raises the link count to 2; text, owner and mode stay right.
        QCOMPARE(::link(QFile::encodeName(s.intent).constData(),
                     QFile::encodeName(s.path(QStringLiteral("second"))).constData()),
            0);
    } else if (shape == QLatin1String("an intent others may write")) {
        QVERIFY(rewrite(s.text(), victim, 0666));
    } else if (shape == QLatin1String("an intent naming a file outside the set")) {
        // The three valid entries stay and a fourth is added, whose staged copy exists with the
        // recorded 5 bytes. Only its target is wrong, and the whole switch must be refused, not
        // just that entry.
        QVERIFY(rewrite(s.header + s.entries + line(".copy-AAAAA4", "notes.txt", 5) + "end\n"));
        QVERIFY(makeFile(s.path(QStringLiteral(".copy-AAAAA4")), "xxxxx", victim, victims, 0644));
    } else if (shape == QLatin1String("an entry through the attacker's symbolic link")) {
        // The link leads to the private folder, and "evil%2Fnotes.txt" is the percent-encoded form
        // of evil/notes.txt, which would reach the secret through it.
        QVERIFY(QFile::link(QFileInfo(secret).path(), s.path(QStringLiteral("evil"))));
        QVERIFY(
            rewrite(s.header + s.entries + line(".copy-AAAAA4", "evil%2Fnotes.txt", 5) + "end\n"));
    } else if (shape == QLatin1String("absolute and parent names")) {
        // Encoding turns each slash of the absolute path into %2F. The first entry tries a parent
        // path as the staged name, the second an absolute path as the target, so both fields are
        // covered.
        const QByteArray outside = QFile::encodeName(secret).toPercentEncoding();
        QVERIFY(rewrite(s.header + line("..%2Fprivate%2Fnotes.txt", "refs.ref", 5)
            + line(".copy-AAAAA2", outside, 5) + "end\n"));
    } else if (shape == QLatin1String("names with a line end and a tab")) {
        // %0A is a line end and %09 a tab, the two characters that part lines and fields in an
        // intent. Encoded, they do not split the line, so the names themselves have to be refused.
        QVERIFY(rewrite(s.header + line(".copy-A%0AAAA1", "refs.ref", s.newRef.size())
            + line(".copy-AAAAA2", "refs.ovf%09", 311) + "end\n"));
    } else if (shape == QLatin1String("an intent naming another set identity")) {
        // Everything but the identity is right, as after the set was replaced by another one of
        // the same name.
        QVERIFY(rewrite("vorn backup switch 2\nset\trefs\t" + SetIdentity::fresh().id.toHex() + '\n'
            + s.entries + "end\n"));
    } else if (shape == QLatin1String("an intent of another set's name")) {
        // The text names "other", but the intent still lies under the file name derived from
        // "refs". The name inside must match as well.
        QVERIFY(rewrite(
            "vorn backup switch 2\nset\tother\t" + s.id.id.toHex() + '\n' + s.entries + "end\n"));
    } else if (shape == QLatin1String("an intent of an earlier version")) {
        QVERIFY(rewrite("vorn backup switch 1\n" + s.entries + "end\n"));
    } else if (shape == QLatin1String("a huge intent")) {
        // The three entries take 29 + 28 + 28 = 85 bytes, so 20000 repeats make 1.7 million bytes
        // of well-formed lines. Only the size can be the reason for the refusal.
        QVERIFY(rewrite(s.header + s.entries.repeated(20000) + "end\n"));
    } else if (shape == QLatin1String("a binary intent")) {
        // The bytes come from a formula and not from a random source, so each run meets the same
        // input.
        QByteArray noise(4096, '\0');
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919) ^ (i >> 3));
        QVERIFY(rewrite(noise));
    } else if (shape == QLatin1String("an intent that is a symbolic link")) {
        const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
        // The intent itself stays as it was, moved out of the folder; only its being reached
        // through a link is wrong.
        QVERIFY(QFile::rename(s.intent, elsewhere));
        QVERIFY(QFile::link(elsewhere, s.intent));
    } else if (shape == QLatin1String("a staged copy that is a symbolic link")) {
        QVERIFY(QFile::remove(s.path(s.temps.at(2))));
        QVERIFY(QFile::link(secret, s.path(s.temps.at(2))));
        // The link is given to victim, unlike the one placed for the other user above, so the
        // refusal must come from its being a link and not from its owner.
        QCOMPARE(
            ::lchown(QFile::encodeName(s.path(s.temps.at(2))).constData(), victim, victims), 0);
    }
    // Taken after all shaping and before the child runs, so that any difference is the child's
    // work.
    const QMap<QString, QByteArray> before = TestSupport::treeSnapshot(dir.path());
    const QString records = s.path(QStringLiteral("refs.ref"));
    QString answer;
    // This file lies in the system's temporary folder, outside dir, so the child's answer does not
    // show up as a change in the snapshot. It must be handed to victim, or the child could not
    // write it.
    QTemporaryFile said;
    QVERIFY(said.open());
    QVERIFY(ownAs(said.fileName(), victim, victims, 0600));
    const int status = asUser(victim, victims, "backupswitch_finish", { records, said.fileName() });
    QCOMPARE(status, 0);
    answer = QString::fromUtf8(TestSupport::readAll(said.fileName()));
    if (carried) {
        QCOMPARE(answer, QString());
        QVERIFY(carriedOut(s));
    } else {
        // A refusal names the intent's path first and then the reason. The snapshot must be the
        // same as before, so not one of the valid entries may have been carried out either.
        QVERIFY2(answer.startsWith(s.intent + QStringLiteral(": ")), qPrintable(answer));
        QVERIFY2(answer.contains(told), qPrintable(answer));
        QCOMPARE(TestSupport::treeSnapshot(dir.path()), before);
    }
    QCOMPARE(TestSupport::readAll(secret), QByteArray("victim's notes"));
}

// In a shared backup folder, the victim's backup of one set never carries out what another
// user planted for the victim's earlier backup of another set.
void TestBackupSwitch::sharedBackupFolderKeepsAnotherSetsBackup()
{
    if (::geteuid() != 0)
        QSKIP("acting as two users needs root");
    QTemporaryDir dir;
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString shared = dir.filePath(QStringLiteral("shared"));
    const QString set = dir.filePath(QStringLiteral("set"));
    QVERIFY(QDir().mkpath(shared) && QDir().mkpath(set));
    // The victim's earlier backup of "refs" there, cut by the attacker's planted switch.
    CutSwitch earlier;
    // The switch is first made wholly by the other user and then only the three targets are given
    // back to victim. The intent and staged copies stay the other user's, as if planted beside
    // victim's real backup.
    QVERIFY(makeCutSwitch(shared, attacker, attackers, &earlier));
    for (const QString& suffix :
        { QStringLiteral(".ref"), QStringLiteral(".ovf"), QStringLiteral(".idx") })
        QVERIFY(ownAs(earlier.path(QStringLiteral("refs") + suffix), victim, victims, 0644));
    // And one under a name of no set at all.
    QVERIFY(makeFile(shared + QStringLiteral("/.vorn-switch-0123456789abcdef"), earlier.text(),
        attacker, attackers, 0600));
    QVERIFY(ownAs(shared, 0, 0, 01777));
    // The victim's set "notes" and its backup.
    const SetIdentity id = SetIdentity::fresh();
    QVERIFY(makeFile(
        set + QStringLiteral("/notes.ref"), recordsBytes(id, 0, 'm'), victim, victims, 0644));
    QVERIFY(makeFile(set + QStringLiteral("/notes.ovf"), "overflow", victim, victims, 0644));
    QVERIFY(makeFile(set + QStringLiteral("/notes.idx"), "index", victim, victims, 0644));
    QVERIFY(ownAs(set, victim, victims, 0755));
    // Covers the shared folder only; the set being backed up lies outside it.
    const QMap<QString, QByteArray> before = TestSupport::treeSnapshot(shared);
    QTemporaryFile said;
    QVERIFY(said.open());
    QVERIFY(ownAs(said.fileName(), victim, victims, 0600));
    QCOMPARE(asUser(victim, victims, "backupswitch_backupthenfinish",
                 { set + QStringLiteral("/notes.ref"), shared, said.fileName() }),
        0);
    // The new files of the "notes" backup are checked and removed from this map step by step, so
    // that what remains can be compared with the earlier state as a whole.
    QMap<QString, QByteArray> after = TestSupport::treeSnapshot(shared);
    // The note of what the copies hold stays with them.
    for (const QString& name : after.keys()) {
        if (name.startsWith(QLatin1String(".vorn-copied-")))
            after.remove(name);
    }
    // The set's own folder, missing beside it, is backed up as an empty one.
    QCOMPARE(after.take(QStringLiteral("notes")), QByteArray("<folder>"));
    for (const QString& suffix :
        { QStringLiteral(".ref"), QStringLiteral(".ovf"), QStringLiteral(".idx") }) {
        // take() both fetches a copy and removes it from the map. A copy equals its source except
        // for the block at CopyAt, which in the .ref must hold the mark made from the set's
        // identity.
        const QByteArray source = TestSupport::readAll(set + QStringLiteral("/notes") + suffix);
        const QByteArray copy = after.take(QStringLiteral("notes") + suffix);
        QCOMPARE(withoutCopyMark(copy, source), source);
        if (suffix == QLatin1String(".ref"))
            QCOMPARE(copy.mid(int(SetIdentity::CopyAt), SetIdentity::IdentityBytes),
                SetIdentity::copyBlock(id));
    }
    // What is left must be exactly the earlier content: victim's old "refs" files, the staged
    // copies and both planted intents, none of them carried out or cleaned away.
    QCOMPARE(after, before);
    QVERIFY(QString::fromUtf8(TestSupport::readAll(said.fileName())).startsWith(earlier.intent));
}

// The three rows share one setup and differ only in where an ACL comes from. The first shows that
// the mode bits alone would let the group member's switch through, so the two refusals must come
// from the ACL.
void TestBackupSwitch::aclWithholdingTheGroupsWrite_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("carried");
    QTest::newRow("mode bits alone: the group may write") << QStringLiteral("none") << true;
    QTest::newRow("ACL read through the seam") << QStringLiteral("seam") << false;
    QTest::newRow("ACL set with setfacl") << QStringLiteral("setfacl") << false;
}

// The set's files show mode 664 to group 1, but their ACL withholds the group's write: a
// switch made by a member of that group is not the set's writers'.
void TestBackupSwitch::aclWithholdingTheGroupsWrite()
{
    QFETCH(QString, how);
    QFETCH(bool, carried);
    if (::geteuid() != 0)
        QSKIP("acting as two users needs root");
    if (!::getpwuid(daemonUser))
        QSKIP("needs the user daemon, a member of group 1");
    const QString setfacl = QStandardPaths::findExecutable(QStringLiteral("setfacl"));
    if (how == QLatin1String("setfacl") && setfacl.isEmpty())
        QSKIP("setfacl (package acl) is not installed");
    QTemporaryDir dir;
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString folder = dir.filePath(QStringLiteral("group"));
    QVERIFY(QDir().mkpath(folder));
    CutSwitch s;
    QVERIFY(makeCutSwitch(folder, daemonUser, daemonGroup, &s));
    // The folder is group-writable with the setgid and sticky bits, so daemon could have made his
    // files in it. Only the targets go to victim below; the intent and staged copies remain
    // daemon's.
    QVERIFY(ownAs(folder, victim, daemonGroup, 03775));
    for (const QString& suffix :
        { QStringLiteral(".ref"), QStringLiteral(".ovf"), QStringLiteral(".idx") }) {
        const QString path = s.path(QStringLiteral("refs") + suffix);
        // The mode is set before setfacl runs. A chmod after it would change the ACL's mask, and a
        // missing ACL in the first row leaves 0664 as the whole rule.
        QVERIFY(ownAs(path, victim, daemonGroup, 0664));
        if (how == QLatin1String("seam")) {
            acls.insert(QFileInfo(path).fileName(), groupWithheld());
        } else if (how == QLatin1String("setfacl")) {
            QProcess p;
            // Gives the file the same rights as groupWithheld(): nobody rw, the owning group r,
            // the mask rw. Setting the mask explicitly keeps the group digit of the mode at 6.
            p.start(
                setfacl, { QStringLiteral("-m"), QStringLiteral("u:nobody:rw,g::r,m::rw"), path });
            if (!p.waitForFinished() || p.exitCode() != 0)
                QSKIP("this file system keeps no ACLs");
        }
    }
    if (how == QLatin1String("seam"))
        WriteAccess::setAclReader(seamAcl);
    // Confirms that the mode still reads 0664 in each row, so that the ACL is the only thing
    // telling the rows apart.
    struct stat st = {};
    QCOMPARE(::stat(QFile::encodeName(s.path(QStringLiteral("refs.ref"))).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0664);
    const QMap<QString, QByteArray> before = TestSupport::treeSnapshot(folder);
    // Called in this process and not through a child, because the seam's reader and its map were
    // set here.
    const QString left = finishBackupSwitch(s.path(QStringLiteral("refs.ref")));
    if (carried) {
        QCOMPARE(left, QString());
        QVERIFY(carriedOut(s));
    } else {
        QVERIFY2(left.startsWith(s.intent), qPrintable(left));
        QCOMPARE(TestSupport::treeSnapshot(folder), before);
    }
}

// A cut switch in a folder the opener may not write is told by the opening, by Backup and
// by Delete data files, never passed over as success; where the folder can be written it
// is finished.
void TestBackupSwitch::switchThatCannotBeFinishedIsTold()
{
    if (::geteuid() != 0)
        QSKIP("acting as two users needs root");
    QTemporaryDir dir;
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString folder = dir.filePath(QStringLiteral("readonly"));
    const QString set = dir.filePath(QStringLiteral("set"));
    // The set gets a "deleted" folder with a cut switch of its own, d, which is the one that
    // Delete data files has to report. The switch s lies in the backup folder and concerns the
    // opening and Backup.
    QVERIFY(QDir().mkpath(folder) && QDir().mkpath(set + QStringLiteral("/deleted")));
    CutSwitch s;
    QVERIFY(makeCutSwitch(folder, victim, victims, &s));
    CutSwitch d;
    QVERIFY(makeCutSwitch(set + QStringLiteral("/deleted"), victim, victims, &d));
    for (const QString& suffix :
        { QStringLiteral(".ref"), QStringLiteral(".ovf"), QStringLiteral(".idx") })
        QVERIFY(makeFile(set + QStringLiteral("/refs") + suffix, "the set", victim, victims, 0644));
    QVERIFY(ownAs(set, victim, victims, 0755));
    // Folders the victim reads but may not write, as a read-only disk would be.
    QVERIFY(ownAs(folder, 0, 0, 0755));
    QVERIFY(ownAs(set + QStringLiteral("/deleted"), 0, 0, 0755));
    const QMap<QString, QByteArray> before = TestSupport::treeSnapshot(dir.path());
    QTemporaryFile said;
    QVERIFY(said.open());
    QVERIFY(ownAs(said.fileName(), victim, victims, 0600));
    // One child run gives all three answers, so the later calls also meet whatever the earlier
    // ones left behind.
    QCOMPARE(asUser(victim, victims, "backupswitch_finishbackupdelete",
                 { s.path(QStringLiteral("refs.ref")), set + QStringLiteral("/refs.ref"), folder,
                     said.fileName() }),
        0);
    const QStringList answers
        = QString::fromUtf8(TestSupport::readAll(said.fileName())).split(u'\n');
    QCOMPARE(answers.size(), 3);
    QVERIFY2(answers.at(0).startsWith(s.intent + QStringLiteral(": ")), qPrintable(answers.at(0)));
    QVERIFY2(answers.at(0).contains(QStringLiteral("cannot be finished here")),
        qPrintable(answers.at(0)));
    // Backup and Delete answer with the bare path of the intent that stops them, while the opening
    // adds a reason after a colon. Backup names s and Delete names d, each the switch in the
    // folder it works on.
    QCOMPARE(answers.at(1), s.intent);
    QCOMPARE(answers.at(2), d.intent);
    // The set's own files are in this snapshot too, so Delete must have stopped before removing
    // any of them.
    QCOMPARE(TestSupport::treeSnapshot(dir.path()), before);
    // Where it may be written, the same switch is finished.
    QCOMPARE(finishBackupSwitch(s.path(QStringLiteral("refs.ref"))), QString());
    QVERIFY(carriedOut(s));
}

void TestBackupSwitch::backupCarriesTheSetsState_data()
{
    QTest::addColumn<uint>("flags");
    QTest::addColumn<uint>("copied");
    // The flags are built from the constants, so the rows state a rule and not fixed numbers: a
    // source with WriterSession set gives a copy without it but with IndexRemake and CopiedOpen.
    // IndexRemake alone passes through unchanged.
    const uint session = SetIdentity::WriterSession;
    const uint remake = SetIdentity::IndexRemake;
    const uint copiedOpen = SetIdentity::IndexRemake | SetIdentity::CopiedOpen;
    QTest::newRow("closed set") << 0u << 0u;
    QTest::newRow("set being written") << session << copiedOpen;
    QTest::newRow("set being written, index being remade") << (session | remake) << copiedOpen;
    QTest::newRow("closed set, index to be remade") << remake << remake;
}

// A backup of a set that a writer has open is no closed set: the copy opens with its index
// made again and expects no journal; its identity is the set's.
void TestBackupSwitch::backupCarriesTheSetsState()
{
    QFETCH(uint, flags);
    QFETCH(uint, copied);
    QTemporaryDir dir;
    const QString set = dir.filePath(QStringLiteral("set"));
    const QString folder = dir.filePath(QStringLiteral("backup"));
    QVERIFY(QDir().mkpath(set) && QDir().mkpath(folder));
    const SetIdentity id = SetIdentity::fresh();
    // The source is kept in memory to show later that the backup did not alter it, and to tell
    // which bytes of the copy may differ.
    const QByteArray source = recordsBytes(id, flags, 'r');
    QVERIFY(TestSupport::writeAll(set + QStringLiteral("/refs.ref"), source));
    QVERIFY(TestSupport::writeAll(set + QStringLiteral("/refs.ovf"), "overflow"));
    QVERIFY(TestSupport::writeAll(set + QStringLiteral("/refs.idx"), "index"));
    QCOMPARE(backup(set + QStringLiteral("/refs.ref"), folder), QString());
    SetIdentity seen;
    quint32 seenFlags = 0;
    QVERIFY(SetIdentity::readFile(folder + QStringLiteral("/refs.ref"), &seen, &seenFlags));
    QCOMPARE(seen, id);
    QCOMPARE(uint(seenFlags), copied);
    QCOMPARE(TestSupport::readAll(set + QStringLiteral("/refs.ref")), source);
    const QByteArray copy = TestSupport::readAll(folder + QStringLiteral("/refs.ref"));
    QCOMPARE(copy.size(), source.size());
    // Only the state block differs, and the copy notes what it was made as.
    QCOMPARE(copy.left(int(SetIdentity::StateAt)), source.left(int(SetIdentity::StateAt)));
    QCOMPARE(
        copy.mid(int(SetIdentity::CopyAt), SetIdentity::IdentityBytes), SetIdentity::copyBlock(id));
    const QByteArray unmarked = withoutCopyMark(copy, source);
    QCOMPARE(unmarked.mid(int(SetIdentity::BlocksEnd)), source.mid(int(SetIdentity::BlocksEnd)));
    // Ties the remaining difference to the flags alone. A closed set (0 and 0) must give an
    // identical copy once the mark is undone, while a set being written must give a different one.
    QCOMPARE(unmarked == source, flags == copied);
}

// The intent a backup writes while its copies replace the earlier ones: writable only by
// its maker, naming the set, its identity and only its three files and their hidden copies.
void TestBackupSwitch::backupWritesAPrivateIntentNamingOnlyTheSet()
{
    QTemporaryDir dir;
    const QString set = dir.filePath(QStringLiteral("set"));
    const QString folder = dir.filePath(QStringLiteral("backup"));
    QVERIFY(QDir().mkpath(set + QStringLiteral("/refs/link")) && QDir().mkpath(folder));
    const SetIdentity id = SetIdentity::fresh();
    QVERIFY(TestSupport::writeAll(set + QStringLiteral("/refs.ref"), recordsBytes(id, 0, 'r')));
    QVERIFY(TestSupport::writeAll(set + QStringLiteral("/refs.ovf"), "overflow"));
    QVERIFY(TestSupport::writeAll(set + QStringLiteral("/refs.idx"), "index"));
    QVERIFY(TestSupport::writeAll(set + QStringLiteral("/refs/link/a.pdf"), "pdf"));
    // With the mask at 0, the mode read below is the one the backup asked for. A usual mask such
    // as 022 would strip write bits and hide a mode that is too wide.
    const mode_t mask = ::umask(0);
    QByteArray intent;
    int intentMode = -1;
    const QString path = intentPath(folder, QStringLiteral("refs"));
    // The intent as it stands just before the first copy is renamed over an earlier one.
    DiskTrace::setListener([&](const DiskTrace::Op& op) {
        // Only the first rename onto refs.ref is caught, as intent is empty until then. The intent
        // has to be read at this moment because it is gone once the backup ends.
        if (op.kind == DiskTrace::Rename && op.target == folder + QStringLiteral("/refs.ref")
            && intent.isEmpty()) {
            intent = TestSupport::readAll(path);
            struct stat st = {};
            if (::stat(QFile::encodeName(path).constData(), &st) == 0)
                intentMode = int(st.st_mode & 07777);
        }
    });
    // No check stands between setting the listener and clearing it. A failed QCOMPARE returns at
    // once, which would leave behind a listener that refers to dead local variables, and a changed
    // umask for the tests after it.
    const QString stop = backup(set + QStringLiteral("/refs.ref"), folder);
    DiskTrace::setListener(nullptr);
    ::umask(mask);
    QCOMPARE(stop, QString());
    // Others may read the intent but only its owner may write it. The value stays -1 when the
    // rename was never seen or stat failed, so that case fails here as well.
    QCOMPARE(intentMode, 0644);
    const QList<QByteArray> lines = intent.split('\n');
    // Two header lines, three entries and "end" make six; the seventh is the empty piece that
    // split() gives after the last line end.
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines.at(0), QByteArray("vorn backup switch 2"));
    QCOMPARE(lines.at(1), "set\trefs\t" + id.id.toHex());
    QStringList targets;
    for (int i = 2; i < 5; ++i) {
        const QList<QByteArray> fields = lines.at(i).split('\t');
        QCOMPARE(fields.size(), 4);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\.copy-[A-Za-z0-9]{6}$"))
                     .match(QString::fromLatin1(fields.at(0)))
                     .hasMatch(),
            fields.at(0).constData());
        targets << QString::fromLatin1(fields.at(1));
    }
    // The order is compared as well: records first, then overflow, then index. The linked file
    // a.pdf is backed up too but must not appear in the intent.
    QCOMPARE(targets,
        (QStringList {
            QStringLiteral("refs.ref"), QStringLiteral("refs.ovf"), QStringLiteral("refs.idx") }));
    QCOMPARE(TestSupport::readAll(folder + QStringLiteral("/refs/link/a.pdf")), QByteArray("pdf"));
    QVERIFY(!QFile::exists(path));
}

// The Q_OBJECT class is defined in this source file and not in a header, so moc's output has to be
// included after it.
VORN_TEST_GUILESS_MAIN(TestBackupSwitch)
#include "tst_backupswitch.moc"
