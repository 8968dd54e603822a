#ifndef THISCOMPUTER_H
#define THISCOMPUTER_H

#include <QByteArray>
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
} // namespace ThisComputer

#endif
