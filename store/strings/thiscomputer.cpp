#include "thiscomputer.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSysInfo>
#include <unistd.h>
#include <algorithm>

namespace
{
QMutex guard;
QStringList idFilesOverride;
QByteArray idOverride;
QByteArray bootOverride;
qint64 bootTimeOverride = 0;
quint64 spaceOverride = 0;
ThisComputer::BootLogged bootLogged = nullptr;
// What was read, once a process: the files do not change while it runs.
bool machineRead = false;
QByteArray machineCache;
bool bootRead = false;
QByteArray bootCache;

QByteArray readMachineId(const QStringList& files)
{
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray id = file.read(64).trimmed().toLower();
        const bool hex = id.size() == 32 && std::all_of(id.cbegin(), id.cend(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        });
        // An empty file, or all zeros ("uninitialized"), is what a system without an id has.
        if (hex && id != QByteArray(id.size(), '0'))
            return id;
    }
    return QByteArray();
}
} // namespace

QStringList ThisComputer::machineIdFiles()
{
    const QMutexLocker locked(&guard);
    return idFilesOverride.isEmpty() ? systemMachineIdFiles() : idFilesOverride;
}

QStringList ThisComputer::systemMachineIdFiles()
{
    return { QStringLiteral("/etc/machine-id"), QStringLiteral("/var/lib/dbus/machine-id") };
}

QByteArray ThisComputer::machineId()
{
    const QMutexLocker locked(&guard);
    if (!idOverride.isEmpty())
        return idOverride;
    if (!idFilesOverride.isEmpty())
        return readMachineId(idFilesOverride);
    if (!machineRead) {
        machineCache = readMachineId(systemMachineIdFiles());
        machineRead = true;
    }
    return machineCache;
}

QByteArray ThisComputer::bootId()
{
    const QMutexLocker locked(&guard);
    if (!bootOverride.isEmpty())
        return bootOverride;
    if (!bootRead) {
        QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        if (file.open(QIODevice::ReadOnly))
            bootCache = file.read(64).trimmed();
        bootRead = true;
    }
    return bootCache;
}

qint64 ThisComputer::bootTime()
{
    {
        const QMutexLocker locked(&guard);
        if (bootTimeOverride != 0)
            return bootTimeOverride;
    }
    QFile file(QStringLiteral("/proc/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // A file of /proc tells no size: read until a line comes back empty.
    for (int lines = 0; lines < 4096; ++lines) {
        const QByteArray line = file.readLine(4096);
        if (line.isEmpty())
            break;
        if (line.startsWith("btime ")) {
            bool numeric = false;
            const qint64 at = line.mid(6).trimmed().toLongLong(&numeric);
            return numeric && at > 0 ? at : 0;
        }
    }
    return 0;
}

bool ThisComputer::isThisBoot(const QByteArray& boot)
{
    const QByteArray here = bootId();
    return !here.isEmpty() && boot == here;
}

bool ThisComputer::sameMachine(const QByteArray& machine)
{
    return machine == machineId();
}

bool ThisComputer::beganBeforeThisBoot(qint64 since)
{
    constexpr qint64 Grace = 120;
    const qint64 booted = bootTime();
    return booted > 0 && since > 0 && since < booted - Grace;
}

void ThisComputer::setMachineIdFiles(const QStringList& files)
{
    const QMutexLocker locked(&guard);
    idFilesOverride = files;
}

void ThisComputer::setMachineId(const QByteArray& id)
{
    const QMutexLocker locked(&guard);
    idOverride = id;
}

void ThisComputer::setBootId(const QByteArray& boot)
{
    const QMutexLocker locked(&guard);
    bootOverride = boot;
}

void ThisComputer::setBootTime(qint64 secondsSince1970)
{
    const QMutexLocker locked(&guard);
    bootTimeOverride = secondsSince1970;
}

void ThisComputer::setProcessSpace(quint64 space)
{
    const QMutexLocker locked(&guard);
    spaceOverride = space;
}

quint64 ThisComputer::processSpace()
{
    {
        const QMutexLocker locked(&guard);
        if (spaceOverride != 0)
            return spaceOverride;
    }
    // "pid:[4026531836]": the space's inode, the same for every process that shares it.
    char target[64] = {};
    const ssize_t n = ::readlink("/proc/self/ns/pid", target, sizeof target - 1);
    if (n <= 0)
        return 0;
    const QByteArray text(target, int(n));
    const int open = text.indexOf('[');
    const int close = text.indexOf(']', open + 1);
    if (open < 0 || close < 0)
        return 0;
    bool numeric = false;
    const quint64 space = text.mid(open + 1, close - open - 1).toULongLong(&numeric);
    return numeric ? space : 0;
}

void ThisComputer::setBootLog(BootLogged logged)
{
    const QMutexLocker locked(&guard);
    bootLogged = logged;
}

ThisComputer::Maker ThisComputer::judge(const MakerMark& mark)
{
    // One kernel: the boot id is random for every boot of every computer.
    if (!mark.boot.isEmpty() && isThisBoot(mark.boot)) {
        // Its process can be seen where both run in one process space; where either space
        // is unknown, where both keep the same machine id (or none): a container that keeps
        // an id of its own beside a host without one (or the other way round) cannot see
        // the other's processes, nor tell them from its own of the same number.
        const quint64 space = processSpace();
        if (mark.space != 0 && space != 0)
            return mark.space == space ? Maker::ThisBoot : Maker::CannotTell;
        return sameMachine(mark.machine) ? Maker::ThisBoot : Maker::CannotTell;
    }
    const bool sameId = sameMachine(mark.machine)
        && (mark.host.isEmpty() || mark.host == QSysInfo::machineHostName());
    if (!sameId)
        return Maker::OtherComputer;
    const QByteArray here = bootId();
    if (here.isEmpty() || mark.boot.isEmpty()) {
        // No boots to tell by: the time alone, with its grace for a clock set at start-up.
        if (beganBeforeThisBoot(mark.madeAt))
            return Maker::EarlierBoot;
        return mark.machine.isEmpty() ? Maker::OtherComputer : Maker::CannotTell;
    }
    // Another boot of a computer with this id: one of this computer's own (its log names
    // it) that was last there before this boot began has ended with its boot. One this
    // computer never logged is a machine made from its disk as well as an earlier boot.
    BootLogged logged = nullptr;
    {
        const QMutexLocker locked(&guard);
        logged = bootLogged;
    }
    const qint64 booted = bootTime();
    if (booted > 0 && mark.madeAt > 0 && mark.madeAt < booted && logged && logged(mark.boot))
        return Maker::EarlierBoot;
    return mark.machine.isEmpty() ? Maker::OtherComputer : Maker::CannotTell;
}
