#include "partialfile.h"

#include "characters.h"
#include "dataitems.h"
#include "opensets.h"
#include "savefilecommit.h"
#include "setmodes.h"
#include "targetfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstring>

namespace PartialFile
{
namespace
{

    void appendUnits(QByteArray& bytes, const QVector<QChar>& units)
    {
        for (QChar c : units) {
            const ushort u = c.unicode();
            bytes.append(char(u & 0xff));
            bytes.append(char(u >> 8));
        }
    }

    // A NUL-terminated field of units units, zero-padded, holding at most units - 1 of text.
    void appendField(QByteArray& bytes, const QString& text, int units)
    {
        QVector<QChar> field(units, QChar(0));
        QString source = text;
        lstccpy(field.data(), source.constData(), units);
        appendUnits(bytes, field);
    }

    ushort unitAt(const QByteArray& bytes, int offset)
    {
        return ushort(uchar(bytes.at(offset))) | ushort(uchar(bytes.at(offset + 1))) << 8;
    }

    // The text of a field up to its first NUL, read only within the field and the bytes;
    // a field without a NUL gives at most units - 1 units, as the writer keeps.
    QString fieldText(const QByteArray& bytes, int offset, int units)
    {
        QString text;
        const int end = qMin(offset + units * 2, int(bytes.size()));
        for (int at = offset; at + 1 < end && text.size() < units - 1; at += 2) {
            const ushort u = unitAt(bytes, at);
            if (u == 0)
                break;
            text.append(QChar(u));
        }
        return text;
    }

    const char TagMagic[4] = { 'V', 'S', 'E', 'T' };
    constexpr int TagBytes = TagUnits * 2;

    QByteArray tag(const QByteArray& setId)
    {
        QByteArray bytes(TagMagic, 4);
        bytes += setId;
        const quint16 check = qChecksum(QByteArrayView(bytes));
        bytes.append(char(check & 0xff));
        bytes.append(char(check >> 8));
        bytes.append(TagBytes - bytes.size(), '\0');
        return bytes;
    }

    // The id a whole tag names, empty when the bytes hold none: the name must end before it.
    // damaged is set when a tag is there (its signature, a letter of it may be changed too)
    // but the bytes are not the ones written.
    QByteArray taggedId(const QByteArray& bytes, bool* damaged)
    {
        *damaged = false;
        if (bytes.size() < TagOffset + 4)
            return QByteArray();
        bool ended = false;
        for (int at = BaseNameOffset; at < TagOffset && !ended; at += 2)
            ended = unitAt(bytes, at) == 0;
        int same = 0;
        for (int i = 0; i < 4; ++i)
            same += bytes.at(TagOffset + i) == TagMagic[i] ? 1 : 0;
        if (!ended || same < 3)
            return QByteArray();
        const QByteArray id = bytes.mid(TagOffset + 4, IdBytes);
        if (same == 4 && bytes.size() >= TagOffset + TagBytes
            && bytes.mid(TagOffset, TagBytes) == tag(id))
            return id;
        *damaged = true;
        return QByteArray();
    }

} // namespace

QByteArray encode(const QString& baseName, const QString& comment, const QVector<short>& positions,
    const QByteArray& setId)
{
    QByteArray bytes;
    bytes.reserve(HeaderSize + positions.size() * 2);
    appendField(bytes, refDataFile(), SignatureUnits);
    appendField(bytes, baseName, BaseNameUnits);
    if (setId.size() == IdBytes && baseName.size() < BaseNameUnits - TagUnits)
        bytes.replace(TagOffset, TagBytes, tag(setId));
    appendField(bytes, comment, CommentUnits);
    for (short p : positions) {
        const ushort u = ushort(p);
        bytes.append(char(u & 0xff));
        bytes.append(char(u >> 8));
    }
    return bytes;
}

Contents decode(const QByteArray& bytes)
{
    Contents contents;
    contents.readable = true;
    contents.header = bytes.size() >= HeaderSize;
    contents.signature = fieldText(bytes, 0, SignatureUnits) == refDataFile()
        && bytes.size() >= SignatureUnits * 2 && unitAt(bytes, (SignatureUnits - 1) * 2) == 0;
    contents.baseName = fieldText(bytes, BaseNameOffset, BaseNameUnits);
    contents.comment = fieldText(bytes, CommentOffset, CommentUnits);
    contents.setId = taggedId(bytes, &contents.tagDamaged);
    contents.oddByte = contents.header && (bytes.size() - HeaderSize) % 2 != 0;
    if (contents.header) {
        const int count = int((bytes.size() - HeaderSize) / 2);
        contents.positions.reserve(count);
        for (int i = 0; i < count; ++i)
            contents.positions << short(unitAt(bytes, HeaderSize + i * 2));
    }
    return contents;
}

Contents read(const QString& path)
{
    // Only regular files: a pipe or a device named like a partial file could block or
    // never end.
    if (!QFileInfo(path).isFile())
        return Contents();
    QFile file(path);
    const qint64 limit = HeaderSize + qint64(MaxPositions) * 2 + 1;
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit)
        return Contents();
    const QByteArray bytes = file.read(limit + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > limit)
        return Contents();
    Contents contents = decode(bytes);
    contents.bytes = bytes;
    return contents;
}

int probe(const QString& path, const QString& baseName, QString* comment)
{
    const Contents contents = read(path);
    if (!contents.readable || !contents.header || !contents.signature
        || contents.baseName.compare(baseName, Qt::CaseInsensitive) != 0)
        return -1;
    if (comment != nullptr)
        *comment = contents.comment;
    return int(contents.positions.size());
}

int write(const QString& path, const QByteArray& bytes, bool mustExist, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error != nullptr)
            *error = why;
        return -1;
    };
    if (bytes.size() <= HeaderSize)
        return fail(QStringLiteral("no records to write"));
    const QFileInfo info(path);
    if (mustExist && !info.exists())
        return fail(QStringLiteral("the file no longer exists"));
    if (info.isDir())
        return fail(QStringLiteral("a folder has that name"));
    // A partial file is read again: a pipe or a device takes none, and is not replaced.
    if (const QString special = TargetFile::notAFile(path); !special.isEmpty())
        return fail(special);
    // A file of an open data-file set is never replaced by a partial file.
    const QString refused = OpenSets::refusal(path);
    if (!refused.isEmpty())
        return fail(refused);
    // QSaveFile would write the file a link leads to, wherever that is.
    if (info.isSymLink())
        return fail(QStringLiteral("a symbolic link has that name"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    // A partial file beside a set is the set's, as every file there.
    (void)SetModes::takeFrom(file.handle(), SetModes::setBeside(path));
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(why);
    }
    QString reason;
    // A file that appeared or changed under the chosen name since it was chosen (another
    // window saving there) is asked about, and kept unless the user lets it go.
    if (!TargetFile::mayReplaceChosen(path, &reason)) {
        file.cancelWriting();
        return fail(reason);
    }
    if (!commitSaveFile(file, &reason))
        return fail(reason);
    return 0;
}

} // namespace PartialFile
