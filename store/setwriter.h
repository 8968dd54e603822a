#ifndef SETWRITER_H
#define SETWRITER_H

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Who writes a data-file set, as the set's own records file names it: the writer's session
// writes this block with the state block that says a writer has the set (same sector, one
// write, one sync), so that every opener of every user on every host can tell who has it
// open since when, and whether that writer may still be writing. Where the file system keeps
// no locks, that is what keeps a second writer out.
//
// The block lies in record 0 behind the state block, in bytes the file format leaves zero
// and that nothing else writes: magic 16, set id 16, user id 4, process id 4, process start
// 8 (clock ticks after boot), session start 8 (seconds since 1970, UTC), boot id 40, host 64,
// user name 64, session number 8, flags 4, machine id 16, sum 4. Blocks written before the
// machine id was kept hold zeros there: their machine is unknown.
//
// Behind it, in bytes earlier versions leave zero and never read: what tells the writer's
// process-id space apart (a container of this machine numbers its processes on its own), as
// magic 8, session number 8 (the block's own: one left by an earlier session is no part of
// a later one's), space 8, sum 4; and when the writer last said it still holds the set, 4
// (seconds since 1970, renewed while it does, outside the sum so that one small write renews
// it; zero where an earlier version wrote the block). A block without it is read as before.
struct SetWriter {
    static constexpr qint64 WriterAt = 1088;
    // The first part, as every version writes it, and the whole with the space behind it.
    static constexpr int CoreBytes = 256;
    static constexpr int WriterBytes = CoreBytes + 32;
    static constexpr qint64 WriterEnd = WriterAt + WriterBytes;
    static constexpr qint64 RenewedAt = WriterAt + CoreBytes + 28;
    // How often a writer renews its time while it holds the set. A reader takes a writer of
    // another boot for ended only when that time lies before its own boot (less the grace):
    // a live writer's time is never older than this and the file system's delay.
    static constexpr int RenewEvery = 60;

    enum Flag : quint32 {
        Lockless = 1 // the writer could take no lock: only this block keeps others out
    };
    // What an opener can tell of the writer a block names.
    enum State {
        Gone, // surely no longer writing: this machine, its process gone or its boot over
        Live, // its process runs on this machine
        Unseen, // on another machine (or one not known to be this one): cannot be seen
        ThisProcess // this very process
    };

    quint32 uid = 0;
    quint32 pid = 0;
    QByteArray start; // the process's start in clock ticks after boot, as /proc tells it
    qint64 since = 0;
    QByteArray boot;
    QByteArray machine; // the machine's id as 32 hex digits; empty where unknown
    QString host;
    QString user;
    quint64 session = 0; // random: tells this session's block from any other
    quint32 flags = 0;
    // The writer's process-id space (the inode of its /proc/self/ns/pid); 0 where unknown.
    quint64 pidSpace = 0;
    // When the writer last said it holds the set (seconds since 1970); 0 where its block
    // does not tell (an earlier version's). A block made without it names since.
    qint64 renewed = 0;

    bool isValid() const { return session != 0; }
    bool sameSession(const SetWriter& o) const { return session == o.session; }

    // This process as a writer's session beginning now.
    static SetWriter thisProcess(bool lockless);
    State state() const;
    // "user on host (process n) since time", for messages.
    QString describe() const;
    // The same, with when it last said it holds the set where its block tells.
    QString describeRenewed() const;
    // Whether the block names this computer (its id and host name) on another boot: one
    // made from the same disk image names it so, as this computer's earlier boots do.
    bool thisComputerAnotherBoot() const;
    // The renewed time's 4 bytes as a block keeps them at RenewedAt.
    static QByteArray renewal(qint64 at);
    // Now as blocks name it (seconds since 1970), and a test seam that moves it by seconds.
    static qint64 now();
    static void setClockOffset(qint64 seconds);

    QByteArray block(const QByteArray& setId) const;
    // The writer a block of WriterBytes names, none when it is no whole block of the set with
    // setId.
    static SetWriter fromBlock(const char* bytes, const QByteArray& setId);
    // Read from an open records file: none when there is no block of the set's.
    static SetWriter read(int fd, const QByteArray& setId);

    // This boot of the machine, and a process's start in clock ticks after it with whether
    // it has ended unreaped; empty (false) where /proc does not tell.
    static QByteArray bootId();
    // This machine's id as the system keeps it (32 hex digits), empty where it keeps none:
    // two machines may share a host name, never an id.
    static QByteArray machineId();
    // Test seam: this process as another machine would be (boot and machine id); empty
    // restores the system's.
    static void setThisMachine(const QByteArray& boot, const QByteArray& machine);
    // When this boot began, in seconds since 1970 (UTC); 0 where the system does not tell.
    static qint64 bootTime();
    // This process's process-id space, 0 where the system does not tell.
    static quint64 thisPidSpace();
    // Test seams: this process as one of another process-id space, or of a boot begun at
    // another time; 0 restores the system's.
    static void setThisPidSpace(quint64 space);
    static void setThisBootTime(qint64 secondsSince1970);

    // The boots of this machine on which this program named a writer (a block or an open
    // mark), kept per user in the program's folder: another boot of this machine's id is an
    // earlier one of it only where this log names it. A machine made from this one's disk
    // shares the log up to its making, but never the boots it has after that, so its live
    // writer's boot is never here. The last BootLogLength boots, one a line.
    static constexpr int BootLogLength = 1000;
    static QString bootLogPath();
    // Test seam: the log at path; empty restores the usual place.
    static void setBootLogPath(const QString& path);
    // Puts this boot in the log (synced) unless it is there: once a boot, before the first
    // block or mark of that boot is written. One that cannot be written leaves this boot
    // unknown later (its crash is asked about, never guessed).
    static void logThisBoot();
    // Whether the log names boot on a whole line; false where it does not, or cannot be read.
    static bool bootLogged(const QByteArray& boot);
    static bool processStart(qlonglong pid, QByteArray* start, bool* ended);
};

#endif
