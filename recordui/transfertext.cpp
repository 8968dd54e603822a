#include "transfertext.h"

#include "linereader.h"

#include <QMimeData>
#include <QStringList>

namespace
{

const QChar Backslash = QLatin1Char('\\');

bool isEscaped(QChar next)
{
    return next == QLatin1Char('t') || next == QLatin1Char('n') || next == Backslash;
}

// A base name from a file name may hold line breaks; they would end the first line early.
QString oneLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

bool readNumber(const QString& field, int* value)
{
    bool ok = false;
    *value = field.toInt(&ok);
    return ok;
}

} // namespace

QString TransferText::setIdFormat()
{
    return QStringLiteral("application/x-vorn-set-id");
}

void TransferText::attachSetIdentity(QMimeData* data, const QByteArray& identity)
{
    if (data != nullptr && !identity.isEmpty())
        data->setData(setIdFormat(), identity);
}

QByteArray TransferText::setIdentityOf(const QMimeData* data)
{
    if (data == nullptr || !data->hasFormat(setIdFormat()))
        return QByteArray();
    const QByteArray identity = data->data(setIdFormat()).trimmed();
    // No identity of ours is longer: the data may come from any program.
    if (identity.size() > 128)
        return QByteArray();
    // Only the form this build writes names a set: another form (an older build's, another
    // program's) names none, and the records themselves decide.
    const QList<QByteArray> fields = identity.split(' ');
    if (fields.size() != 3 || fields.at(0).size() != 32
        || QByteArray::fromHex(fields.at(0)).toHex() != fields.at(0).toLower())
        return QByteArray();
    for (int i = 1; i < 3; ++i) {
        bool number = false;
        fields.at(i).toULongLong(&number);
        if (!number || fields.at(i).startsWith('+'))
            return QByteArray();
    }
    return identity;
}

QByteArray TransferText::idOfIdentity(const QByteArray& identity)
{
    return QByteArray::fromHex(identity.left(identity.indexOf(' ')));
}

QString TransferText::firstLine(int current, const QString& baseName, const QVector<int>& records)
{
    QStringList fields;
    fields << transferFile() << QString::number(records.size()) << QString::number(current)
           << oneLine(baseName);
    for (int p : records)
        fields << QString::number(p);
    return fields.join(QLatin1Char(' ')) + QLatin1Char('\n');
}

QString TransferText::recordBlock(const tagDataItems& record)
{
    QString block;
    for (int i = 0; i < StoredItemCount; ++i)
        block += writeItem(record.item[i]) + QLatin1Char('\n');
    return block + QLatin1Char('\n');
}

QString TransferText::writeItem(const QString& item)
{
    QString text = item;
    text.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    text.replace(QLatin1Char('\r'), QLatin1String("<br>"));
    text.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    if (text.contains(Backslash)) {
        QString escaped;
        escaped.reserve(text.size() + 8);
        for (int i = 0; i < text.size(); ++i) {
            escaped += text.at(i);
            if (text.at(i) == Backslash && i + 1 < text.size() && isEscaped(text.at(i + 1)))
                escaped += Backslash;
        }
        text = escaped;
    }
    return text.isEmpty() ? QStringLiteral(" ") : text;
}

QString TransferText::convertEscapes(const QString& text)
{
    if (!text.contains(Backslash))
        return text;
    QString result;
    result.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        if (c != Backslash || !isEscaped(next)) {
            result += c;
            continue;
        }
        if (next == QLatin1Char('t'))
            result += QLatin1Char('\t');
        else if (next == QLatin1Char('n'))
            result += QLatin1String("<br>");
        else
            result += Backslash;
        ++i;
    }
    return result;
}

QString TransferText::readItem(const QString& line)
{
    if (line == QLatin1String(" "))
        return QString();
    return convertEscapes(line);
}

bool TransferText::isTransferText(const QString& text)
{
    return text.startsWith(transferFile(), Qt::CaseInsensitive);
}

int TransferText::readFirstLine(const QString& line, TransferHeader* header)
{
    *header = TransferHeader();
    QString text = line;
    if (text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    if (!isTransferText(text))
        return NotTransferText;
    const QStringList fields = text.split(QLatin1Char(' '));
    if (fields.at(0).compare(transferFile(), Qt::CaseInsensitive) != 0)
        return NotTransferText;
    if (fields.size() < 4)
        return BadFirstLine;
    int count = 0;
    int current = 0;
    if (!readNumber(fields.at(1), &count) || count < 0 || count > MaxRecords
        || !readNumber(fields.at(2), &current) || fields.size() < 4 + count)
        return BadFirstLine;
    // The numbers stand at the end; whatever lies between them and field 3 is the name.
    const int firstNumber = int(fields.size()) - count;
    QVector<int> records;
    records.reserve(count);
    for (int i = firstNumber; i < fields.size(); ++i) {
        int p = 0;
        if (!readNumber(fields.at(i), &p))
            return BadFirstLine;
        records << p;
    }
    header->current = current;
    header->baseName = fields.mid(3, firstNumber - 3).join(QLatin1Char(' '));
    header->records = records;
    return ReadOk;
}

int TransferText::read(const QString& text, TransferHeader* header, QList<tagDataItems>* records)
{
    records->clear();
    // The shared line reader: lines end at LF, CRLF, LF CR and CR, as in every reader.
    QStringList lines;
    LineReader reader(&text);
    for (QString line; reader.readLine(&line);)
        lines << line;
    // An end after the last line leaves an empty one, as a split at line ends does.
    if (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        lines << QString();
    const int result = readFirstLine(lines.value(0), header);
    if (result != ReadOk)
        return result;
    int at = 1;
    for (int p : header->records) {
        if (at + StoredItemCount > int(lines.size())) {
            records->clear();
            *header = TransferHeader();
            return MissingRecords;
        }
        tagDataItems record;
        record.physicalNumber = p;
        record.itemMask = StoredItemMask;
        for (int i = 0; i < StoredItemCount; ++i)
            record.item[i] = readItem(lines.at(at + i));
        records->append(record);
        at += StoredItemCount;
        // The empty line that ends a block; a text cut after the last item still reads,
        // but a fourteenth item line means the blocks are out of step.
        if (at < lines.size() && !lines.at(at).isEmpty()) {
            records->clear();
            *header = TransferHeader();
            return BadRecord;
        }
        ++at;
    }
    return ReadOk;
}
