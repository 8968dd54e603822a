// Reads arbitrary bytes as a partial file, as one copied from elsewhere or damaged on
// disk would arrive, and checks what the reader must hold to: texts within their fields,
// exactly the positions the bytes hold, the probe agreeing with the reader, and a file
// written back from what was read reading the same again. The positions are then held
// against a data file's records the way the window keeps them: only live ones stay.
#include "partialfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace
{

void fail(const char* what)
{
    std::fprintf(stderr, "partialfilefuzz: %s\n", what);
    std::abort();
}

const QString& folder()
{
    static QTemporaryDir dir;
    static const QString path = dir.path();
    if (!dir.isValid())
        fail("no temporary folder");
    return path;
}

// A data file of 40 records of which every seventh is deleted.
int liveRecord(int position)
{
    return position >= 1 && position <= 40 && position % 7 != 0 ? position : 0;
}

void run(const QByteArray& bytes)
{
    const PartialFile::Contents read = PartialFile::decode(bytes);
    if (read.baseName.size() > PartialFile::BaseNameUnits - 1
        || read.comment.size() > PartialFile::CommentUnits - 1)
        fail("a text longer than its field");
    const int expected = bytes.size() >= PartialFile::HeaderSize
        ? int((bytes.size() - PartialFile::HeaderSize) / 2)
        : 0;
    if (read.positions.size() != expected)
        fail("not the positions the bytes hold");

    const QString path = folder() + QStringLiteral("/input.prt");
    QFile::remove(path);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            fail("cannot write the input");
    }
    const PartialFile::Contents fromFile = PartialFile::read(path);
    const bool tooLong = expected > PartialFile::MaxPositions;
    if (fromFile.readable == tooLong)
        fail("a file read that is too long, or one refused that is not");
    QString comment;
    const int count = PartialFile::probe(path, read.baseName, &comment);
    const bool partial = read.header && read.signature && !tooLong;
    if (partial ? count != expected || comment != read.comment : count != -1)
        fail("the probe and the reader disagree");

    QVector<short> kept;
    for (short p : read.positions) {
        if (liveRecord(p) > 0)
            kept << p;
    }
    for (short p : kept) {
        if (p < 1 || p > 40 || p % 7 == 0)
            fail("a position outside the data file kept");
    }
    if (read.positions.isEmpty())
        return;
    if (!read.setId.isEmpty() && read.setId.size() != PartialFile::IdBytes)
        fail("a set id of the wrong size");
    if (!read.setId.isEmpty() && read.tagDamaged)
        fail("a damaged tag names a set");
    const QByteArray again
        = PartialFile::encode(read.baseName, read.comment, read.positions, read.setId);
    // A symbolic link named like a partial file is never written through.
    const QString link = folder() + QStringLiteral("/link.prt");
    if (!QFile::exists(link) && !QFile::link(path, link))
        fail("cannot make the link");
    QFile input(path);
    if (PartialFile::write(link, again, false) == 0 || !input.open(QIODevice::ReadOnly)
        || input.readAll() != bytes)
        fail("a partial file written through a symbolic link");
    if (again.size() != PartialFile::HeaderSize + read.positions.size() * 2)
        fail("a written file of the wrong size");
    const PartialFile::Contents back = PartialFile::decode(again);
    if (!back.signature || back.baseName != read.baseName || back.comment != read.comment
        || back.positions != read.positions)
        fail("a written file does not read back");
    // The set it names travels with it wherever the name leaves room.
    const bool room = read.baseName.size() < PartialFile::BaseNameUnits - PartialFile::TagUnits;
    if (back.setId != (room ? read.setId : QByteArray()))
        fail("a written file names another set");
    if (back.tagDamaged)
        fail("a written file's tag reads as damaged");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    run(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    return 0;
}
