#ifndef THISCOMPUTER_H
#define THISCOMPUTER_H

#include <QByteArray>
#include <QString>
#include <QStringList>

// This computer and this boot of it, as every part that names its maker in a file (the set's
// writer, its open mark, the settings save's lock) tells them: one answer for all. A computer
// is told by the id the system keeps for it; where the system keeps none (a minimal root, most
// container images), every such computer counts as one and is told apart by its boots alone,
// so that what this boot made is still known for this boot's.
namespace ThisComputer
{
// The system's id of this computer (32 lower-case hex digits), read from the first of its
// places that holds one; empty where none does.
QByteArray machineId();
// This boot's id; empty where the system does not tell.
QByteArray bootId();
// When this boot began, in seconds since 1970 (UTC); 0 where the system does not tell.
qint64 bootTime();

// Whether a maker that wrote boot made it on this boot of this computer.
bool isThisBoot(const QByteArray& boot);
// Whether a maker that wrote machine (empty where it had no id) is of this computer as far as
// ids tell: the same id, or none on either side.
bool sameMachine(const QByteArray& machine);
// Whether something begun at since (seconds since 1970) began before this boot did, with two
// minutes' grace for a clock set at start-up; false where either time is unknown.
bool beganBeforeThisBoot(qint64 since);

// What the mark a maker left (a lock file, a set's writer block) tells of it. One answer for
// every part that reads one:
// - ThisBoot: made on this boot of this computer, where this process can see its process:
//   its process alone tells whether it runs;
// - EarlierBoot: made on a boot of this computer that has ended, whatever the time between;
// - CannotTell: made on this very running system in a process space this process cannot
//   see into (a container beside its host), or by a computer with this one's id that this
//   computer never logged as its own boot (a machine made from its disk): the user is asked;
// - OtherComputer: made on another computer.
enum class Maker { ThisBoot, EarlierBoot, CannotTell, OtherComputer };
struct MakerMark {
    QByteArray machine; // its machine id, empty where it kept none
    QByteArray boot; // its boot id, empty where the system told none
    quint64 space = 0; // its process-id space, 0 where not written
    QString host; // its host name, empty where not written
    qint64 madeAt = 0; // when it was last there (seconds since 1970), 0 unknown
};
Maker judge(const MakerMark& mark);
// This process's process-id space (the inode of /proc/self/ns/pid); 0 where unknown.
quint64 processSpace();
// The log of this computer's boots (the set writer's, which the program's start enters too):
// whether it names boot. Unset, no boot counts as logged.
using BootLogged = bool (*)(const QByteArray& boot);
void setBootLog(BootLogged logged);

// The system's places for the machine id: "/etc/machine-id", then "/var/lib/dbus/machine-id".
QStringList systemMachineIdFiles();
// The places read now: the system's, or those a test set.
QStringList machineIdFiles();
// Test seams: the places read for the machine id (an empty list restores the system's; a list
// of missing files is a computer without one), this boot's id and its start (empty and 0
// restore the system's).
void setMachineIdFiles(const QStringList& files);
// Test seam: this computer's id as given (empty restores what the places hold).
void setMachineId(const QByteArray& id);
void setBootId(const QByteArray& boot);
void setBootTime(qint64 secondsSince1970);
// Test seam: this process's space as given (0 restores the system's).
void setProcessSpace(quint64 space);
} // namespace ThisComputer

#endif
