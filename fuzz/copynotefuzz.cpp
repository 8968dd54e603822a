// Puts arbitrary bytes where a backup keeps its note of the copies it made, and backs the
// set up again as the window does. The note may be anything another program left: the
// backup either keeps the earlier copy byte for byte (asked, answered No) or puts the set's
// copy there whole, never a mix; a note that is the one the last backup wrote asks nothing.
// Answered Yes, the backup always ends with the set's copy whole and a note that the next
// backup takes without a question.
//
// An input is the note's bytes; "@NOTE@" in it stands for the note the first backup wrote,
// "@LINE<n>@" (n a digit) for that note's line n, so that seeds can change a valid note.
#include "datafileutilities.h"
#include "setidentity.h"
#include "treesnapshot.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace
{

void fail(const char* what)
{
    std::fprintf(stderr, "copynotefuzz: %s\n", what);
    std::abort();
}

bool put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

QByteArray records(char fill)
{
    SetIdentity id;
    id.id = QByteArray(SetIdentity::IdBytes, '\x5a');
    id.changes = 3;
    id.stamp = 77;
    QByteArray bytes(2048, fill);
    const QByteArray head = id.identityBlock();
    bytes.replace(int(SetIdentity::IdentityAt), head.size(), head);
    const QByteArray state = SetIdentity::stateBlock(id.id, 0);
    bytes.replace(int(SetIdentity::StateAt), state.size(), state);
    return bytes;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether the copy holds the set whole: the records copy carries the copy's own mark.
bool wholeCopy(const QMap<QString, QByteArray>& copy, const QMap<QString, QByteArray>& set)
{
    for (auto it = set.cbegin(); it != set.cend(); ++it) {
        QByteArray copied = copy.value(it.key(), "<missing>");
        QByteArray original = it.value();
        if (it.key() == QLatin1String("refs.ref") && copied.size() >= SetIdentity::CopyEnd
            && original.size() >= SetIdentity::CopyEnd) {
            const QByteArray blank(int(SetIdentity::CopyEnd - SetIdentity::CopyAt), '\0');
            copied.replace(int(SetIdentity::CopyAt), blank.size(), blank);
            original.replace(int(SetIdentity::CopyAt), blank.size(), blank);
        }
        if (copied != original)
            return false;
    }
    return true;
}

void run(const QByteArray& input)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        fail("no temporary folder");
    const QString set = dir.path() + QStringLiteral("/set");
    const QString bk = dir.path() + QStringLiteral("/bk");
    const QString ref = set + QStringLiteral("/refs.ref");
    if (!QDir().mkpath(set + QStringLiteral("/refs/link/refs00001")) || !QDir().mkpath(bk)
        || !put(ref, records('r')) || !put(set + QStringLiteral("/refs.ovf"), "overflow")
        || !put(set + QStringLiteral("/refs.idx"), "index")
        || !put(set + QStringLiteral("/refs/link/refs00001/p.pdf"), "paper"))
        fail("cannot make the set");
    if (!backup(ref, bk).isEmpty())
        fail("the first backup failed");
    const QString note = bk + QStringLiteral("/.vorn-copied-")
        + QString::fromLatin1(
            QCryptographicHash::hash("refs", QCryptographicHash::Sha1).toHex().left(16));
    const QByteArray written = readAll(note);
    if (written.isEmpty())
        fail("the first backup left no note");
    QByteArray bytes = input;
    bytes.replace("@NOTE@", written);
    const QList<QByteArray> lines = written.split('\n');
    for (int n = 0; n < 10; ++n)
        bytes.replace("@LINE" + QByteArray::number(n) + '@', lines.value(n));
    const bool valid = bytes == written;
    if (!put(note, bytes))
        fail("cannot put the note");
    // The set goes on: its paper changes.
    if (!put(set + QStringLiteral("/refs/link/refs00001/p.pdf"), "paper, annotated"))
        fail("cannot change the set");
    const QMap<QString, QByteArray> source = treeSnapshot(set, QString());
    const QMap<QString, QByteArray> before = treeSnapshot(bk, note);

    int asked = 0;
    const auto no = [&asked](const QString&, const QString&) {
        ++asked;
        return false;
    };
    QString why;
    const QString stop = backup(ref, bk, no, &why);
    const QMap<QString, QByteArray> after = treeSnapshot(bk, note);
    if (after != before) {
        // Replaced: the set's copy whole, every file of it.
        if (!wholeCopy(after, source))
            fail("the copy changed, but is no whole copy of the set");
        if (!stop.isEmpty())
            fail("the copy changed, yet the backup says it stopped");
    } else if (stop.isEmpty() && after.value(QStringLiteral("refs/link/refs00001/p.pdf"))
        != source.value(QStringLiteral("refs/link/refs00001/p.pdf"))) {
        fail("the backup says it is done, but the copy is the earlier one");
    }
    if (valid && (asked != 0 || !stop.isEmpty()))
        fail("the note the last backup wrote was not taken");

    const auto yes = [](const QString&, const QString&) { return true; };
    if (!backup(ref, bk, yes, &why).isEmpty())
        fail("answered Yes, the backup stopped");
    if (!wholeCopy(treeSnapshot(bk, note), source))
        fail("answered Yes, the copy is not the set whole");
    asked = 0;
    if (!backup(ref, bk, no, &why).isEmpty() || asked != 0)
        fail("the note a backup wrote was not taken by the next");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    run(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    return 0;
}
