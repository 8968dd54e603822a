#include "setwriter.h"

#include "besidefile.h"
#include "datafile.h"
#include "filelocks.h"
#include "rawbytes.h"
#include "savefilecommit.h"
#include "settings.h"
#include "thiscomputer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QRandomGenerator>
#include <QSysInfo>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SetWriterBytes
{
constexpr char WriterMagic[16] = "VornSetWriter\0\0";
constexpr int WriterIdAt = 16;
constexpr int WriterUidAt = 32;
constexpr int WriterPidAt = 36;
constexpr int WriterStartAt = 40;
constexpr int WriterSinceAt = 48;
constexpr int WriterBootAt = 56;
constexpr int WriterBootBytes = 40;
constexpr int WriterHostAt = 96;
constexpr int WriterHostBytes = 64;
constexpr int WriterUserAt = 160;
constexpr int WriterUserBytes = 64;
constexpr int WriterSessionAt = 224;
constexpr int WriterFlagsAt = 232;
constexpr int WriterMachineAt = 236;
constexpr int WriterMachineBytes = 16;
constexpr int WriterSumAt = 252;
// The process-id space behind the first part.
constexpr char SpaceMagic[8] = { 'V', 'o', 'r', 'n', 'P', 'i', 'd', 'S' };
constexpr int SpaceMagicAt = SetWriter::CoreBytes;
constexpr int SpaceSessionAt = SpaceMagicAt + 8;
constexpr int SpaceAt = SpaceSessionAt + 8;
constexpr int SpaceSumAt = SpaceAt + 8;
constexpr int RenewedInBlock = SpaceSumAt + 4;
static_assert(SetWriter::WriterAt + RenewedInBlock == SetWriter::RenewedAt, "renewed time's place");
static_assert(RenewedInBlock + 4 == SetWriter::WriterBytes, "renewed time ends the block");

using RawBytes::get32;
using RawBytes::get64;
using RawBytes::put32;
using RawBytes::put64;

// FNV-1a, as the identity and state blocks: a block cut by a kill reads as none.
quint32 writerBlockSum(const char* bytes, int length)
{
    quint32 h = 2166136261u;
    for (int i = 0; i < length; ++i)
        h = (h ^ quint8(bytes[i])) * 16777619u;
    return h;
}

// A text field: UTF-8 cut at a whole character to fit, zeros after it.
void writerPutText(char* at, int size, QString text)
{
    QByteArray bytes = text.toUtf8();
    while (bytes.size() > size - 1) {
        text.chop(1);
        bytes = text.toUtf8();
    }
    std::memcpy(at, bytes.constData(), size_t(bytes.size()));
}

// A text field up to its first zero; control characters (the block is read from a file that
// anyone may have made) become blanks, so that a message shows it on one line.
QByteArray writerGetField(const char* at, int size)
{
    const void* end = std::memchr(at, '\0', size_t(size));
    QByteArray field(at, end ? int(static_cast<const char*>(end) - at) : size);
    for (char& c : field) {
        if (quint8(c) < 0x20 || c == 0x7f)
            c = ' ';
    }
    return field;
}

// A name from the file as a message may show it: the separators and controls beyond ASCII,
// and those that turn the direction of what follows, become blanks too.
QString writerText(const QByteArray& field)
{
    QString text = QString::fromUtf8(field);
    for (QChar& c : text) {
        const QChar::Category kind = c.category();
        const char16_t u = c.unicode();
        if (kind == QChar::Other_Control || kind == QChar::Separator_Line
            || kind == QChar::Separator_Paragraph || (u >= 0x202a && u <= 0x202e)
            || (u >= 0x2066 && u <= 0x2069))
            c = QLatin1Char(' ');
    }
    return text;
}
} // namespace SetWriterBytes

namespace
{
qint64 clockOffset = 0;
QString bootLogOverride;
// The boot this process put in the log (or found there), and the log's path then.
QMutex bootLogGuard;
QByteArray loggedBoot;
QString loggedIn;

// The boots the log at path names: whole lines only (a line cut off by a kill, or anything
// that is no boot's id, names none). Only a regular file is read, and only its last few times
// the log's length, where the latest boots are (*longer says there was more before); false
// when there is none to read.
bool readBootLog(const QString& path, QList<QByteArray>* boots, bool* endsWhole = nullptr,
    bool* longer = nullptr)
{
    const int fd = FileLocks::openRegular(path);
    struct stat st = {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    constexpr qint64 Most = qint64(SetWriter::BootLogLength) * 64;
    const qint64 from = qMax<qint64>(0, qint64(st.st_size) - Most);
    QByteArray bytes(int(qMin<qint64>(Most, qint64(st.st_size))), '\0');
    const qint64 got = DataFile::readFrom(fd, bytes.data(), bytes.size(), from);
    ::close(fd);
    if (got < 0)
        return false;
    bytes.truncate(int(got));
    if (endsWhole)
        *endsWhole = bytes.isEmpty() || bytes.endsWith('\n');
    if (longer)
        *longer = from > 0;
    QList<QByteArray> lines = bytes.split('\n');
    lines.removeLast(); // after the last line end: nothing, or a line cut off
    if (from > 0 && !lines.isEmpty())
        lines.removeFirst(); // begun before what was read
    for (const QByteArray& line : lines) {
        // A boot's id as a block keeps it: printable, no blank, up to 39 bytes.
        const bool shaped = !line.isEmpty() && line.size() < 40
            && std::all_of(line.cbegin(), line.cend(), [](char c) { return c > 0x20 && c < 0x7f; });
        if (shaped)
            boots->append(line);
    }
    return true;
}

// Makes the log's folder, owner-only, as the settings folder is made.
bool makeLogFolder(const QString& folder)
{
    if (QFileInfo(folder).isDir())
        return true;
    if (!QDir().mkpath(folder))
        return false;
    QFile::setPermissions(
        folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    syncFolder(QFileInfo(folder).absolutePath());
    return true;
}

// Appends boot to the log at path, synced; a full log is written anew with the latest boots.
bool appendBoot(const QString& path, const QByteArray& boot, const QList<QByteArray>& boots,
    bool endsWhole, bool longer)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!makeLogFolder(folder))
        return false;
    if (longer || boots.size() >= SetWriter::BootLogLength - 1) {
        // Written anew only where the log itself lies: a link's target (which the save would
        // replace) may be any file.
        struct stat own = {};
        if (::lstat(QFile::encodeName(path).constData(), &own) != 0 || !S_ISREG(own.st_mode))
            return false;
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QByteArray bytes;
        for (const QByteArray& kept : boots.mid(qMax(0, boots.size() - (SetWriter::BootLogLength - 1))))
            bytes += kept + '\n';
        bytes += boot + '\n';
        file.write(bytes);
        return commitSaveFile(file);
    }
    const QByteArray name = QFile::encodeName(path);
    struct stat before = {};
    const bool existed = ::lstat(name.constData(), &before) == 0;
    const int fd = ::open(
        name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        return false;
    struct stat st = {};
    // A line a kill cut off is ended with a blank, which no boot's id holds (it names none),
    // and the boot goes on a line of its own.
    const QByteArray line = (endsWhole ? QByteArray() : QByteArray(" \n")) + boot + '\n';
    const bool written = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)
        && ::write(fd, line.constData(), size_t(line.size())) == line.size() && syncHandle(fd);
    ::close(fd);
    if (written && !existed)
        syncFolder(folder);
    return written;
}
} // namespace

QString SetWriter::bootLogPath()
{
    return bootLogOverride.isEmpty() ? Settings::programDataDir() + QStringLiteral("/boots")
                                     : bootLogOverride;
}

void SetWriter::setBootLogPath(const QString& path)
{
    const QMutexLocker locked(&bootLogGuard);
    bootLogOverride = path;
}

void SetWriter::logThisBoot()
{
    const QByteArray boot = bootId();
    if (boot.isEmpty() || boot.size() >= 40 || boot.contains('\n'))
        return;
    const QMutexLocker locked(&bootLogGuard);
    const QString path = bootLogPath();
    if (boot == loggedBoot && path == loggedIn)
        return;
    QList<QByteArray> boots;
    bool endsWhole = true;
    bool longer = false;
    readBootLog(path, &boots, &endsWhole, &longer);
    // Not remembered when it could not be written: the next block tries again.
    if (!boots.contains(boot) && !appendBoot(path, boot, boots, endsWhole, longer))
        return;
    loggedBoot = boot;
    loggedIn = path;
}

bool SetWriter::bootLogged(const QByteArray& boot)
{
    if (boot.isEmpty())
        return false;
    QString path;
    {
        const QMutexLocker locked(&bootLogGuard);
        path = bootLogPath();
    }
    QList<QByteArray> boots;
    return readBootLog(path, &boots) && boots.contains(boot);
}

void SetWriter::setThisPidSpace(quint64 space)
{
    ThisComputer::setProcessSpace(space);
}

void SetWriter::setThisBootTime(qint64 secondsSince1970)
{
    ThisComputer::setBootTime(secondsSince1970);
}

quint64 SetWriter::thisPidSpace()
{
    return ThisComputer::processSpace();
}

qint64 SetWriter::bootTime()
{
    return ThisComputer::bootTime();
}

void SetWriter::setThisMachine(const QByteArray& boot, const QByteArray& machine)
{
    ThisComputer::setBootId(boot);
    ThisComputer::setMachineId(machine);
}

QByteArray SetWriter::machineId()
{
    return ThisComputer::machineId();
}

QByteArray SetWriter::bootId()
{
    return ThisComputer::bootId();
}

bool SetWriter::processStart(qlonglong pid, QByteArray* start, bool* ended)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = file.read(4096);
    // The program name in parentheses may hold blanks and parentheses itself.
    const int close = text.lastIndexOf(')');
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    if (close < 0 || fields.size() < 20 || fields.first().isEmpty())
        return false;
    *ended = fields.first() == "Z" || fields.first() == "X";
    *start = fields.at(19);
    return true;
}

SetWriter SetWriter::thisProcess(bool lockless)
{
    // Every block this process writes names a session made here: this boot is in the log
    // before the first of them.
    logThisBoot();
    // What stays the same for the process is looked up once (the user database, /proc): the
    // session's first write, which names it, costs no more than its own write and sync.
    static QMutex guard;
    static SetWriter process;
    const QMutexLocker locked(&guard);
    if (process.pid != quint32(::getpid()) || process.uid != quint32(::geteuid())) {
        process = SetWriter();
        process.uid = quint32(::geteuid());
        process.pid = quint32(::getpid());
        bool ended = false;
        processStart(::getpid(), &process.start, &ended);
        process.host = QSysInfo::machineHostName();
        process.user = BesideFile::userName(::geteuid());
        process.pidSpace = thisPidSpace();
    }
    SetWriter w = process;
    w.boot = bootId();
    w.machine = machineId();
    w.since = now();
    w.renewed = w.since;
    do
        w.session = QRandomGenerator::system()->generate64();
    while (w.session == 0);
    w.flags = lockless ? quint32(Lockless) : 0;
    return w;
}

// A process of this boot can be looked at; one of another machine cannot. The machine is
// told by its id, not its host name, which two machines may share: a block of this machine
// from another boot tells of a process that ended with that boot. A block without a machine
// id (written before it was kept) of another boot may be another machine's of the same name,
// where this one keeps an id; where neither keeps one, the boots, the time and the log tell.
// A machine made from this one's disk (a cloned virtual machine or card) has its id and name
// with a boot of its own: a session that began after this boot did is of no earlier boot of
// this machine, nor is one of a boot this machine's log does not name (the clone's clock may
// be behind). And a process of another process-id space (a container of this machine) is
// not the one this space numbers alike.
SetWriter::State SetWriter::state() const
{
    static const bool useLog = (ThisComputer::setBootLog(&bootLogged), true);
    Q_UNUSED(useLog);
    // Judged as the settings lock judges its maker (ThisComputer::judge), by the time the
    // writer last said it had the set open.
    switch (ThisComputer::judge({ machine, boot, pidSpace, host, renewed })) {
    case ThisComputer::Maker::ThisBoot:
        break;
    case ThisComputer::Maker::EarlierBoot:
        // A renewed time before the session's start is none the writer wrote: damage.
        return renewed >= since ? Gone : Unseen;
    case ThisComputer::Maker::CannotTell:
    case ThisComputer::Maker::OtherComputer:
        return Unseen;
    }
    QByteArray now;
    bool ended = false;
    const bool known = processStart(qlonglong(pid), &now, &ended);
    if (qlonglong(pid) == qlonglong(::getpid()) && (!known || now == start))
        return ThisProcess;
    if (known)
        return !ended && now == start ? Live : Gone;
    // Not to be seen in /proc (another user's, on a system that hides them): a process of
    // that number runs or not.
    if (pid == 0 || pid > 0x7fffffff)
        return Gone;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM ? Live : Gone;
}

QString SetWriter::describe() const
{
    const QString when = QDateTime::fromSecsSinceEpoch(since)
                             .toLocalTime()
                             .toString(Qt::ISODate)
                             .replace(QLatin1Char('T'), QLatin1Char(' '));
    const QString who = user.isEmpty() ? QStringLiteral("#%1").arg(uid) : user;
    // One replacement: the user and host names come from the file.
    return QStringLiteral("%1 on %2 (process %3) since %4")
        .arg(who, host, QString::number(pid), when);
}

QString SetWriter::describeRenewed() const
{
    if (renewed <= 0)
        return describe();
    const QString when = QDateTime::fromSecsSinceEpoch(renewed)
                             .toLocalTime()
                             .toString(Qt::ISODate)
                             .replace(QLatin1Char('T'), QLatin1Char(' '));
    return describe() + QStringLiteral(", last saying it had the data file open at ") + when;
}

bool SetWriter::thisComputerAnotherBoot() const
{
    return isValid() && !ThisComputer::isThisBoot(boot) && ThisComputer::sameMachine(machine)
        && host == QSysInfo::machineHostName();
}

QByteArray SetWriter::renewal(qint64 at)
{
    QByteArray bytes(4, '\0');
    SetWriterBytes::put32(bytes.data(), quint32(qBound<qint64>(0, at, 0xffffffffll)));
    return bytes;
}

qint64 SetWriter::now()
{
    return QDateTime::currentSecsSinceEpoch() + clockOffset;
}

void SetWriter::setClockOffset(qint64 seconds)
{
    clockOffset = seconds;
}

QByteArray SetWriter::block(const QByteArray& setId) const
{
    using namespace SetWriterBytes;
    QByteArray bytes(WriterBytes, '\0');
    if (setId.size() != 16)
        return bytes;
    char* b = bytes.data();
    std::memcpy(b, WriterMagic, 16);
    std::memcpy(b + WriterIdAt, setId.constData(), 16);
    put32(b + WriterUidAt, uid);
    put32(b + WriterPidAt, pid);
    put64(b + WriterStartAt, start.toULongLong());
    put64(b + WriterSinceAt, quint64(since));
    writerPutText(b + WriterBootAt, WriterBootBytes, QString::fromLatin1(boot));
    writerPutText(b + WriterHostAt, WriterHostBytes, host);
    writerPutText(b + WriterUserAt, WriterUserBytes, user);
    put64(b + WriterSessionAt, session);
    put32(b + WriterFlagsAt, flags);
    const QByteArray machineBytes = QByteArray::fromHex(machine);
    if (machineBytes.size() == WriterMachineBytes)
        std::memcpy(b + WriterMachineAt, machineBytes.constData(), WriterMachineBytes);
    put32(b + WriterSumAt, writerBlockSum(b, WriterSumAt));
    // The renewed time counts only behind a space part of the same session: without one (a
    // system that does not tell the space) the block is an earlier version's, as before.
    if (pidSpace != 0) {
        std::memcpy(b + SpaceMagicAt, SpaceMagic, 8);
        put64(b + SpaceSessionAt, session);
        put64(b + SpaceAt, pidSpace);
        put32(b + SpaceSumAt, writerBlockSum(b + SpaceMagicAt, SpaceSumAt - SpaceMagicAt));
        std::memcpy(b + RenewedInBlock, renewal(renewed > 0 ? renewed : since).constData(), 4);
    }
    return bytes;
}

SetWriter SetWriter::fromBlock(const char* bytes, const QByteArray& setId)
{
    using namespace SetWriterBytes;
    SetWriter w;
    if (setId.size() != 16 || std::memcmp(bytes, WriterMagic, 16) != 0
        || std::memcmp(bytes + WriterIdAt, setId.constData(), 16) != 0
        || get32(bytes + WriterSumAt) != writerBlockSum(bytes, WriterSumAt))
        return w;
    w.uid = get32(bytes + WriterUidAt);
    w.pid = get32(bytes + WriterPidAt);
    const quint64 start = get64(bytes + WriterStartAt);
    w.start = start ? QByteArray::number(start) : QByteArray();
    w.since = qint64(get64(bytes + WriterSinceAt));
    w.boot = writerGetField(bytes + WriterBootAt, WriterBootBytes);
    w.host = writerText(writerGetField(bytes + WriterHostAt, WriterHostBytes));
    w.user = writerText(writerGetField(bytes + WriterUserAt, WriterUserBytes));
    w.session = get64(bytes + WriterSessionAt);
    w.flags = get32(bytes + WriterFlagsAt);
    const QByteArray machine(bytes + WriterMachineAt, WriterMachineBytes);
    if (machine != QByteArray(WriterMachineBytes, '\0'))
        w.machine = machine.toHex();
    // The space is this session's only where it names the session: an earlier version
    // leaves what a later one wrote there.
    const char* space = bytes + SpaceMagicAt;
    if (std::memcmp(space, SpaceMagic, 8) == 0 && get64(bytes + SpaceSessionAt) == w.session
        && get32(bytes + SpaceSumAt) == writerBlockSum(space, SpaceSumAt - SpaceMagicAt)) {
        w.pidSpace = get64(bytes + SpaceAt);
        w.renewed = qint64(get32(bytes + RenewedInBlock));
    }
    return w;
}

SetWriter SetWriter::read(int fd, const QByteArray& setId)
{
    char bytes[WriterBytes];
    if (fd < 0 || DataFile::readFrom(fd, bytes, WriterBytes, WriterAt) != WriterBytes)
        return SetWriter();
    return fromBlock(bytes, setId);
}
