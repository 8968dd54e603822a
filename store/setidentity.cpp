/*
 * Packs a set's identity, its state flags and a backup's origin mark into 48-byte blocks, each led
 * by a magic and closed by a sum, and reads them back from the records file. The identity and the
 * copy mark share one packer and one parser, differing in magic and file offset; the state block
 * has its own layout and repeats the set's id, which ties it to the identity beside it. A block
 * that fails its checks becomes an invalid identity or fallback flags, and the writers check the
 * id before they touch the file.
 */
#include "setidentity.h"

#include "datafile.h"
#include "rawbytes.h"

#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SetIdentityBytes
{
// Each magic fills exactly 16 bytes, counting the literal's closing NUL (15 letters and one NUL
// here), since all 16 are copied and compared.
constexpr char IdentityMagic[16] = "VornSetIdentity";
constexpr char StateMagic[16] = "VornSetState\0\0\0";
constexpr char CopyMagic[16] = "VornSetCopyOf\0\0";

using RawBytes::get32;
using RawBytes::get64;
using RawBytes::put32;
using RawBytes::put64;

// FNV-1a: a block cut by a kill or changed on the disk reads as none.
quint32 idBlockSum(const char* bytes, int length)
{
    quint32 h = 2166136261u;
    for (int i = 0; i < length; ++i)
        h = (h ^ quint8(bytes[i])) * 16777619u;
    return h;
}

// identity: magic 16, id 16, changes 8, stamp 4, sum 4
constexpr int IdFieldAt = 16;
constexpr int IdChangesAt = 32;
constexpr int IdStampAt = 40;
// state: magic 16, id 16, flags 4, reserved 8, sum 4
constexpr int IdFlagsAt = 32;
// Shared by both layouts: 16+16+8+4 and 16+16+4+8 both come to 44, so the sum covers the 44 bytes
// before it and ends the block at 48.
constexpr int IdSumAt = 44;

bool idWriteAt(int fd, const char* bytes, qint64 length, qint64 offset)
{
    return RawBytes::writeFully(fd, bytes, length, offset);
}
} // namespace SetIdentityBytes

using namespace SetIdentityBytes;

SetIdentity SetIdentity::fresh()
{
    SetIdentity identity;
    identity.id.resize(IdBytes);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(identity.id.data()),
        reinterpret_cast<quint32*>(identity.id.data() + IdBytes));
    // An id of zeros would read as no id in a damaged block: never made.
    if (identity.id.count('\0') == IdBytes)
        identity.id[0] = 1;
    // The stamp stays 0, "not known", until the first counted change writes one.
    identity.changes = 0;
    return identity;
}

quint32 SetIdentity::stampOf(quint64 nonce)
{
    // Folds both halves into 32 bits. Equal halves, as in 0x0000000500000005, fold to 0, which is
    // kept for "not known", so 1 is given instead.
    const quint32 stamp = quint32(nonce ^ (nonce >> 32));
    return stamp == 0 ? 1 : stamp;
}

namespace SetIdentityBytes
{
QByteArray idBlock(const SetIdentity& identity, const char* magic)
{
    QByteArray bytes(SetIdentity::IdentityBytes, '\0');
    // Without a full id the block stays all zeros: it matches no magic, so it reads back as no
    // identity.
    if (!identity.isValid())
        return bytes;
    char* b = bytes.data();
    std::memcpy(b, magic, 16);
    std::memcpy(b + IdFieldAt, identity.id.constData(), SetIdentity::IdBytes);
    put64(b + IdChangesAt, identity.changes);
    put32(b + IdStampAt, identity.stamp);
    // Summed last, once every field before it is in place.
    put32(b + IdSumAt, idBlockSum(b, IdSumAt));
    return bytes;
}

SetIdentity fromIdBlock(const char* bytes, const char* magic)
{
    SetIdentity identity;
    if (std::memcmp(bytes, magic, 16) != 0 || get32(bytes + IdSumAt) != idBlockSum(bytes, IdSumAt))
        return identity;
    identity.id = QByteArray(bytes + IdFieldAt, SetIdentity::IdBytes);
    identity.changes = get64(bytes + IdChangesAt);
    identity.stamp = get32(bytes + IdStampAt);
    return identity;
}
} // namespace SetIdentityBytes

QByteArray SetIdentity::identityBlock() const
{
    return idBlock(*this, IdentityMagic);
}

QByteArray SetIdentity::copyBlock(const SetIdentity& made)
{
    return idBlock(made, CopyMagic);
}

bool SetIdentity::readCopyMark(int fd, SetIdentity* made)
{
    char bytes[IdentityBytes];
    *made = SetIdentity();
    // A short read counts as no mark; made was reset above, so no failure leaves an old identity
    // in it.
    if (fd < 0
        || DataFile::readFrom(fd, bytes, qint64(sizeof bytes), CopyAt) != qint64(sizeof bytes))
        return false;
    *made = fromIdBlock(bytes, CopyMagic);
    return made->isValid();
}

bool SetIdentity::writeCopyMark(int fd, const SetIdentity& made)
{
    const QByteArray block = copyBlock(made);
    return made.isValid() && idWriteAt(fd, block.constData(), block.size(), CopyAt);
}

SetIdentity SetIdentity::fromIdentityBlock(const char* bytes)
{
    return fromIdBlock(bytes, IdentityMagic);
}

QByteArray SetIdentity::stateBlock(const QByteArray& id, quint32 flags)
{
    QByteArray bytes(StateBytes, '\0');
    // The copy below takes IdBytes from id, so another size gives zeros, which read() takes for a
    // set that never had a state.
    if (id.size() != IdBytes)
        return bytes;
    char* b = bytes.data();
    std::memcpy(b, StateMagic, 16);
    std::memcpy(b + IdFieldAt, id.constData(), IdBytes);
    put32(b + IdFlagsAt, flags);
    put32(b + IdSumAt, idBlockSum(b, IdSumAt));
    return bytes;
}

quint32 SetIdentity::flagsFromStateBlock(const char* bytes, const QByteArray& id)
{
    // The size is tested first because the last comparison reads IdBytes from id. A damaged block
    // gives 0 here, while read() answers IndexRemake for it.
    if (id.size() != IdBytes || std::memcmp(bytes, StateMagic, 16) != 0
        || get32(bytes + IdSumAt) != idBlockSum(bytes, IdSumAt)
        || std::memcmp(bytes + IdFieldAt, id.constData(), IdBytes) != 0)
        return 0;
    return get32(bytes + IdFlagsAt);
}

bool SetIdentity::read(int fd, SetIdentity* identity, quint32* flags)
{
    // One read of 560 bytes (1072 - 512) takes both blocks and the gap between them; a file ending
    // before 1072 fails even if its identity block is whole.
    char bytes[BlocksEnd - IdentityAt];
    *identity = SetIdentity();
    if (flags)
        *flags = 0;
    if (fd < 0
        || DataFile::readFrom(fd, bytes, qint64(sizeof bytes), IdentityAt) != qint64(sizeof bytes))
        return false;
    *identity = fromIdentityBlock(bytes);
    if (flags) {
        // A state block that is no whole block of this set (damaged, another set's, or
        // beside a damaged identity) may have said that the index is not whole: it is
        // made again rather than trusted. Zeros are a set that never had a state.
        const char* state = bytes + (StateAt - IdentityAt);
        const bool blank = std::all_of(state, state + StateBytes, [](char c) { return c == 0; });
        // The id is compared only once the identity is valid, as an invalid one holds no 16 bytes.
        // With a damaged identity, a whole state block saying WriterSession (1) therefore gives
        // IndexRemake (2).
        const bool own = identity->isValid() && std::memcmp(state, StateMagic, 16) == 0
            && get32(state + IdSumAt) == idBlockSum(state, IdSumAt)
            && std::memcmp(state + IdFieldAt, identity->id.constData(), IdBytes) == 0;
        *flags = own ? get32(state + IdFlagsAt) : blank ? 0 : quint32(IndexRemake);
    }
    return identity->isValid();
}

bool SetIdentity::readFile(const QString& refPath, SetIdentity* identity, quint32* flags)
{
    // Only a regular file is opened: a pipe in the set's place is not read at all, not even
    // for a moment that a program waiting to write into it would take for a reader.
    const QByteArray name = QFile::encodeName(refPath);
    struct stat status = {};
    // This return leaves identity and flags as the caller passed them; they are reset only inside
    // read().
    if (::lstat(name.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    // The name may lead elsewhere since lstat: O_NOFOLLOW refuses a link and O_NONBLOCK keeps a
    // pipe from holding up the open. A failed open passes -1 to read(), which resets the outputs
    // and returns false.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    const bool found = read(fd, identity, flags);
    if (fd >= 0)
        ::close(fd);
    return found;
}

QByteArray SetIdentity::blocks(const SetIdentity& identity, quint32 flags)
{
    QByteArray bytes(int(BlocksEnd - IdentityAt), '\0');
    const QByteArray head = identity.identityBlock();
    const QByteArray state = stateBlock(identity.id, flags);
    std::memcpy(bytes.data(), head.constData(), size_t(head.size()));
    // The state lands 512 bytes into the buffer; bytes 48 to 511 stay zero and overwrite whatever
    // the file held there.
    std::memcpy(bytes.data() + (StateAt - IdentityAt), state.constData(), size_t(state.size()));
    return bytes;
}

bool SetIdentity::write(int fd, const SetIdentity& identity, quint32 flags)
{
    const QByteArray bytes = blocks(identity, flags);
    // Validity is tested before writing, so the zeros built for an invalid identity never replace
    // the blocks on the disk.
    return identity.isValid() && idWriteAt(fd, bytes.constData(), bytes.size(), IdentityAt);
}

bool SetIdentity::writeState(int fd, const QByteArray& id, quint32 flags)
{
    const QByteArray state = stateBlock(id, flags);
    // Touches just the 48 bytes at StateAt, leaving the identity and its count alone.
    return id.size() == IdBytes && idWriteAt(fd, state.constData(), state.size(), StateAt);
}

bool SetIdentity::writeIdentity(int fd, const SetIdentity& identity)
{
    const QByteArray head = identity.identityBlock();
    return identity.isValid() && idWriteAt(fd, head.constData(), head.size(), IdentityAt);
}

QString SetIdentity::shortName() const
{
    // Six id bytes make 12 hex digits, then the count: "0a1b2c3d4e5f/7" after seven changes. The
    // stamp is left out, so copies that went on apart to the same count show the same text.
    return isValid() ? QString::fromLatin1(id.left(6).toHex()) + QLatin1Char('/')
            + QString::number(changes)
                     : QStringLiteral("none");
}
