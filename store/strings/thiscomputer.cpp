#include "thiscomputer.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <algorithm>

namespace
{
QMutex guard;
QStringList idFilesOverride;
QByteArray idOverride;
QByteArray bootOverride;
qint64 bootTimeOverride = 0;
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
