#include "linereader.h"

#include "characters.h"

#include <QIODevice>
#include <QTextCodec>

namespace
{
// An unknown code reads as UTF-8.
QTextCodec* readerCodec(int code)
{
    QTextCodec* codec = codecForCode(code);
    return codec ? codec : QTextCodec::codecForName("UTF-8");
}

const QChar byteOrderMark(0xFEFF);
} // namespace

LineReader::LineReader(QIODevice* device, int code, int pieceSize)
    : device(device)
    , code(code)
    , pieceSize(qMax(1, pieceSize))
{
}

LineReader::LineReader(const QString* text)
    : text(text)
{
    started = true;
    deviceDone = true;
    if (text && text->startsWith(byteOrderMark))
        position = 1;
}

LineReader::~LineReader() = default;

void LineReader::start(const QByteArray& firstPiece)
{
    int mark = 0;
    QTextCodec* codec = codecForMark(firstPiece, &mark);
    if (!codec)
        codec = readerCodec(code);
    decoder.reset(codec->makeDecoder(QTextCodec::IgnoreHeader));
    buffer = decoder->toUnicode(firstPiece.constData() + mark, firstPiece.size() - mark);
    if (buffer.startsWith(byteOrderMark))
        position = 1;
    started = true;
}

// Appends the next decoded piece; false when the device has nothing more.
bool LineReader::fill()
{
    if (deviceDone || !device)
        return false;
    if (!started) {
        QByteArray first;
        // The mark needs up to three bytes; a device may hand out fewer at a time.
        while (first.size() < 3) {
            const QByteArray more = device->read(qMax(pieceSize, 3) - first.size());
            if (more.isEmpty())
                break;
            first += more;
        }
        if (first.isEmpty()) {
            deviceDone = true;
            started = true;
            return false;
        }
        start(first);
        return true;
    }
    // The piece and its decoded text keep their storage from fill to fill: freeing a
    // block this size each time makes the allocator hand memory back to the system and
    // take it again, which costs more than the decoding.
    piece.resize(pieceSize);
    const qint64 got = device->read(piece.data(), pieceSize);
    if (got <= 0) {
        deviceDone = true;
        return false;
    }
    // Positions move only when something is added.
    if (position > 0 && position >= buffer.size() / 2) {
        buffer.remove(0, position);
        position = 0;
    }
    // Into an emptied string, as the UTF-8 decoder appends and the others replace.
    decoded.resize(0);
    decoder->toUnicode(&decoded, piece.constData(), int(got));
    buffer += decoded;
    return true;
}

namespace
{
int lineEnd(const QString& s, int from)
{
    const QChar* data = s.constData();
    for (int i = from; i < s.size(); ++i) {
        if (data[i] == QLatin1Char('\n') || data[i] == QLatin1Char('\r'))
            return i;
    }
    return -1;
}
} // namespace

bool LineReader::readLine(QString* line)
{
    if (text) {
        if (position >= text->size()) {
            *line = QString();
            return false;
        }
        const int end = lineEnd(*text, position);
        const int stop = end < 0 ? text->size() : end;
        *line = text->mid(position, stop - position);
        position = stop + 1;
        if (end >= 0 && text->at(end) == QLatin1Char('\r') && position < text->size()
            && text->at(position) == QLatin1Char('\n'))
            ++position;
        return true;
    }
    if (!started)
        fill();
    QString head;
    bool overlong = false;
    int scan = position;
    for (;;) {
        const int end = lineEnd(buffer, scan);
        if (end >= 0) {
            if (buffer.at(end) == QLatin1Char('\r') && end + 1 == buffer.size()) {
                // A CR at the end of a piece may be the first half of a CRLF.
                const int offset = end - position;
                if (fill()) {
                    scan = position + offset;
                    continue;
                }
            }
            *line
                = overlong ? head : buffer.mid(position, qMin(end - position, int(MaxLineLength)));
            position = end + 1;
            if (buffer.at(end) == QLatin1Char('\r') && position < buffer.size()
                && buffer.at(position) == QLatin1Char('\n'))
                ++position;
            return true;
        }
        if (!overlong && buffer.size() - position > MaxLineLength) {
            head = buffer.mid(position, MaxLineLength);
            overlong = true;
        }
        if (overlong)
            position = buffer.size(); // the rest of an overlong line is dropped
        const int offset = buffer.size() - position;
        if (!fill())
            break;
        scan = position + offset;
    }
    // End of input: what is left is the last line.
    if (overlong) {
        *line = head;
        return true;
    }
    if (position >= buffer.size()) {
        *line = QString();
        return false;
    }
    *line = buffer.mid(position);
    position = buffer.size();
    return true;
}

bool LineReader::atEnd()
{
    const QString& s = text ? *text : buffer;
    if (position < s.size())
        return false;
    if (text)
        return true;
    while (position >= buffer.size()) {
        if (!fill())
            return true;
    }
    return false;
}
