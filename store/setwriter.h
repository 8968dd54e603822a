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
// user name 64, session number 8, flags 4, reserved 16, sum 4.
struct SetWriter {
    static constexpr qint64 WriterAt = 1088;
    static constexpr int WriterBytes = 256;
    static constexpr qint64 WriterEnd = WriterAt + WriterBytes;

    enum Flag : quint32 {
        Lockless = 1 // the writer could take no lock: only this block keeps others out
    };
    // What an opener can tell of the writer a block names.
    enum State {
        Gone, // surely no longer writing: this host (this boot), its process gone
        Live, // its process runs on this host
        Unseen, // on another host: whether it still writes cannot be seen from here
        ThisProcess // this very process
    };

    quint32 uid = 0;
    quint32 pid = 0;
    QByteArray start; // the process's start in clock ticks after boot, as /proc tells it
    qint64 since = 0;
    QByteArray boot;
    QString host;
    QString user;
    quint64 session = 0; // random: tells this session's block from any other
    quint32 flags = 0;

    bool isValid() const { return session != 0; }
    bool sameSession(const SetWriter& o) const { return session == o.session; }

    // This process as a writer's session beginning now.
    static SetWriter thisProcess(bool lockless);
    State state() const;
    // "user on host (process n) since time", for messages.
    QString describe() const;

    QByteArray block(const QByteArray& setId) const;
    // The writer a block names, none when it is no whole block of the set with setId.
    static SetWriter fromBlock(const char* bytes, const QByteArray& setId);
    // Read from an open records file: none when there is no block of the set's.
    static SetWriter read(int fd, const QByteArray& setId);

    // This boot of the machine, and a process's start in clock ticks after it with whether
    // it has ended unreaped; empty (false) where /proc does not tell.
    static QByteArray bootId();
    static bool processStart(qlonglong pid, QByteArray* start, bool* ended);
};

#endif
