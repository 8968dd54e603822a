// Puts arbitrary bytes where a backup's cut switch lies beside a set and opens the set as
// the window does (finishBackupSwitch), with arbitrary ACL bytes on the set's files. Nothing
// outside the set's files (the three and the note of landed writes), their hidden staged
// copies and the intent may change; a switch carried out leaves each set file whole, old or
// new; one left is named and leaves the folder as it was.
//
// An input is the intent's bytes, then optionally "@ACL@" and the access ACL the set's
// files report.
#include "datafileutilities.h"
#include "setidentity.h"
#include "treesnapshot.h"
#include "writeaccess.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace
{

const QByteArray Separator("@ACL@");
QByteArray setAcl;

void fail(const char* what)
{
    std::fprintf(stderr, "backupswitchfuzz: %s\n", what);
    std::abort();
}

bool aclOfSetFiles(const QString& path, int, QByteArray* bytes)
{
    *bytes = QFileInfo(path).fileName().startsWith(QLatin1String("refs.")) ? setAcl : QByteArray();
    return true;
}

bool put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

QByteArray records(const SetIdentity& id, char fill)
{
    QByteArray bytes(2048, fill);
    const QByteArray head = id.identityBlock();
    bytes.replace(int(SetIdentity::IdentityAt), head.size(), head);
    const QByteArray state = SetIdentity::stateBlock(id.id, 0);
    bytes.replace(int(SetIdentity::StateAt), state.size(), state);
    return bytes;
}

void run(const QByteArray& input)
{
    const qsizetype cut = input.indexOf(Separator);
    const QByteArray intent = cut < 0 ? input : input.left(cut);
    setAcl = cut < 0 ? QByteArray() : input.mid(cut + Separator.size());
    WriteAccess::setAclReader(aclOfSetFiles);

    QTemporaryDir dir;
    if (!dir.isValid())
        fail("no temporary folder");
    const QString folder = dir.path() + QStringLiteral("/set");
    const QString outside = dir.path() + QStringLiteral("/outside");
    if (!QDir().mkpath(folder + QStringLiteral("/sub")) || !QDir().mkpath(outside))
        fail("no folders");
    // A fixed identity, so that inputs can name it: 16 bytes of 0x5a.
    SetIdentity id;
    id.id = QByteArray(SetIdentity::IdBytes, '\x5a');
    const QByteArray oldRef = records(id, 'o');
    const QByteArray newRef = records(id, 'n');
    const QMap<QString, QByteArray> old { { QStringLiteral("refs.ref"), oldRef },
        { QStringLiteral("refs.ovf"), QByteArray(301, 'o') },
        { QStringLiteral("refs.idx"), QByteArray(302, 'o') },
        { QStringLiteral("refs.ref.landed"), QByteArray("0 1024 16\n") } };
    const QMap<QString, QByteArray> fresh { { QStringLiteral("refs.ref"), newRef },
        { QStringLiteral("refs.ovf"), QByteArray(311, 'n') },
        { QStringLiteral("refs.idx"), QByteArray(312, 'n') },
        { QStringLiteral("refs.ref.landed"), QByteArray("1 512 32\n") } };
    bool made = true;
    for (auto it = old.cbegin(); it != old.cend(); ++it)
        made = made && put(folder + QLatin1Char('/') + it.key(), it.value());
    made = made && put(folder + QStringLiteral("/.copy-AAAAA1"), newRef)
        && put(folder + QStringLiteral("/.copy-AAAAA2"), fresh.value(QStringLiteral("refs.ovf")))
        && put(folder + QStringLiteral("/.copy-AAAAA3"), fresh.value(QStringLiteral("refs.idx")))
        && put(folder + QStringLiteral("/.copy-AAAAA4"),
            fresh.value(QStringLiteral("refs.ref.landed")))
        && put(folder + QStringLiteral("/notes.txt"), "notes")
        && put(folder + QStringLiteral("/sub/refs.ref"), "another set")
        && put(outside + QStringLiteral("/secret"), "secret")
        && QFile::link(outside, folder + QStringLiteral("/link"));
    const QString intentPath = folder + QStringLiteral("/.vorn-switch-")
        + QString::fromLatin1(
            QCryptographicHash::hash("refs", QCryptographicHash::Sha1).toHex().left(16));
    if (!made || !put(intentPath, intent)
        || ::chmod(QFile::encodeName(intentPath).constData(), 0600) != 0)
        fail("cannot make the set");
    const QMap<QString, QByteArray> before = treeSnapshot(dir.path());

    const QString left = finishBackupSwitch(folder + QStringLiteral("/refs.ref"));
    WriteAccess::setAclReader(nullptr);
    const QMap<QString, QByteArray> after = treeSnapshot(dir.path());

    if (!left.isEmpty()) {
        if (!left.startsWith(intentPath + QStringLiteral(": ")))
            fail("a switch left without its path");
        if (after != before)
            fail("a switch left, yet the folder changed");
        return;
    }
    // Only the set's files, its staged copies and the intent may have changed.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const QString name = it.key();
        const bool ours = name.startsWith(QLatin1String("set/.copy-"))
            || name == QLatin1String("set/") + QFileInfo(intentPath).fileName()
            || old.contains(name.mid(4));
        if (!ours && after.value(name) != it.value())
            fail("a file outside the switch changed");
    }
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (!before.contains(it.key()))
            fail("a new file appeared");
    }
    for (auto it = old.cbegin(); it != old.cend(); ++it) {
        const QByteArray now = after.value(QStringLiteral("set/") + it.key());
        if (now != it.value() && now != fresh.value(it.key()))
            fail("a set file neither old nor new");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    run(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    return 0;
}
