#ifndef SETIDENTITY_H
#define SETIDENTITY_H

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Who a data-file set is and what state it is in, kept in the set's own records file: in
// record 0 behind the 156-byte header, bytes the file format leaves zero and no header
// write touches. A copy, a move to another disk, a rename or a reboot leaves them as they
// are; no device or inode number takes part.
//
// Two blocks, each in a sector of its own so that a write of one never tears the other:
// - the identity: a random set id, made once, and the number of changes the set's
//   journal has seen through. A journaled change writes the next number as one of its own
//   overwrites, so a put-back takes it back with the change; a journal names the id and
//   the number its change began from. A stamp written with each count tells copies of the
//   set that went on apart.
// - the state: flags written straight to the file and synced, never journaled, so that a
//   put-back leaves them: a writer's session is under way (a program that ends without
//   closing the set leaves its index to be made again), and the index is known not whole.
// A third block, in a sector of its own that no writer of the set touches, is written only
// into a backup's copy: the identity the set had when the copy was made. A copy whose
// identity has moved on from it was changed after it was made.
struct SetIdentity {
    static constexpr int IdBytes = 16;
    static constexpr qint64 IdentityAt = 512;
    static constexpr int IdentityBytes = 48;
    static constexpr qint64 StateAt = 1024;
    static constexpr int StateBytes = 48;
    // The records file must reach this far for the blocks to be kept.
    static constexpr qint64 BlocksEnd = StateAt + StateBytes;
    static constexpr qint64 CopyAt = 1536;
    static constexpr qint64 CopyEnd = CopyAt + IdentityBytes;

    enum StateFlag : quint32 {
        WriterSession = 1, // a writer has the set open; its journal lies beside the set
        IndexRemake = 2, // the index is not whole: the next writer makes it again
        // a backup's copy of a set open for writing: its index is made again as any such
        // copy's, which is no sign of a crash
        CopiedOpen = 4
    };

    QByteArray id; // IdBytes, or empty: the set has none yet
    quint64 changes = 0;
    // A random number each change writes with its count: two copies of a set that went on
    // apart reach the same count with other stamps, so a journal of one is never taken for
    // a change of the other. 0: not known (a block written before stamps).
    quint32 stamp = 0;

    bool isValid() const { return id.size() == IdBytes; }
    bool operator==(const SetIdentity& o) const { return id == o.id && changes == o.changes; }

    // A new set's identity: a random id, no change yet.
    static SetIdentity fresh();
    // The stamp a change writes with its count, from the random number of its journal.
    static quint32 stampOf(quint64 nonce);
    // The identity block's bytes, and the identity they hold (none when they are no
    // whole block of ours).
    QByteArray identityBlock() const;
    static SetIdentity fromIdentityBlock(const char* bytes);
    // The state block of the set with this id.
    static QByteArray stateBlock(const QByteArray& id, quint32 flags);
    // The flags of a state block, 0 when it is no whole block of the set with id.
    static quint32 flagsFromStateBlock(const char* bytes, const QByteArray& id);

    // Read from an open records file (no position is changed): false when the file is too
    // short or holds no identity.
    static bool read(int fd, SetIdentity* identity, quint32* flags = nullptr);
    // The same for the records file at path, opened read-only without following a link in
    // its own name.
    static bool readFile(const QString& refPath, SetIdentity* identity, quint32* flags = nullptr);
    // Both blocks with the bytes between them (zeros), from IdentityAt: one write.
    static QByteArray blocks(const SetIdentity& identity, quint32 flags);
    // Writes the blocks in one write (flags into the state block), not synced: the caller
    // syncs. False with errno set when the write fails.
    static bool write(int fd, const SetIdentity& identity, quint32 flags);
    static bool writeState(int fd, const QByteArray& id, quint32 flags);
    static bool writeIdentity(int fd, const SetIdentity& identity);

    // The copy block naming made as what a copy was made from, and the identity an open
    // records file's copy block names (false when it has no whole block).
    static QByteArray copyBlock(const SetIdentity& made);
    static bool readCopyMark(int fd, SetIdentity* made);
    static bool writeCopyMark(int fd, const SetIdentity& made);

    // Short text naming the id, for messages and logs.
    QString shortName() const;
};

#endif
