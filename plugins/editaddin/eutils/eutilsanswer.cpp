#include "eutilsanswer.h"

#include "characters.h"
#include "dataitems.h"
#include "linereader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QTextCodec>
#include <QUrl>
#include <zlib.h>

namespace Eutils
{

QString decodeAnswer(QByteArray bytes)
{
    bytes.replace('\0', QByteArray());
    return QString::fromUtf8(bytes);
}

namespace
{
    enum Unpacked { Whole, Cut, Broken, TooLarge };

    // Inflates one stream (zlib, gzip or raw deflate by windowBits) from body; gzip goes
    // on through further members. Whole only when the stream ends and every byte is used.
    Unpacked inflateAll(const QByteArray& body, int windowBits, QByteArray* out)
    {
        z_stream z {};
        if (inflateInit2(&z, windowBits) != Z_OK)
            return Broken;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.constData()));
        z.avail_in = uInt(body.size());
        Unpacked result = Cut;
        char chunk[1 << 16];
        for (;;) {
            z.next_out = reinterpret_cast<Bytef*>(chunk);
            z.avail_out = sizeof(chunk);
            const int r = inflate(&z, Z_NO_FLUSH);
            out->append(chunk, qsizetype(sizeof(chunk) - z.avail_out));
            if (out->size() > MaxAnswerBytes) {
                result = TooLarge;
                break;
            }
            if (r == Z_STREAM_END) {
                // Another gzip member may follow; anything else after the end is no answer.
                if (z.avail_in == 0) {
                    result = Whole;
                    break;
                }
                if (windowBits > 15 && z.avail_in >= 2 && z.next_in[0] == 0x1F
                    && z.next_in[1] == 0x8B && inflateReset(&z) == Z_OK)
                    continue;
                result = Broken;
                break;
            }
            if (r == Z_OK)
                continue;
            // No progress possible: input used up before the end is a cut stream.
            result = r == Z_BUF_ERROR && z.avail_in == 0 ? Cut : Broken;
            break;
        }
        inflateEnd(&z);
        return result;
    }
} // namespace

QByteArray unpackAnswer(const QByteArray& body, const QByteArray& contentEncoding, QString* problem)
{
    const QByteArray packing = contentEncoding.trimmed().toLower();
    if (packing.isEmpty() || packing == "identity")
        return body.isNull() ? QByteArray("") : body;
    QByteArray out;
    Unpacked result = Broken;
    if (packing == "gzip" || packing == "x-gzip") {
        result = inflateAll(body, 16 + MAX_WBITS, &out);
    } else if (packing == "deflate") {
        // The zlib stream HTTP names "deflate"; some servers send it raw.
        result = inflateAll(body, MAX_WBITS, &out);
        if (result == Broken) {
            out.clear();
            result = inflateAll(body, -MAX_WBITS, &out);
        }
    } else {
        if (problem)
            *problem = QCoreApplication::translate("Query",
                "The server's answer is packed in a way that is not known (%1): it was not "
                "used. Nothing was changed.")
                           .arg(QString::fromLatin1(packing));
        return QByteArray();
    }
    if (result == Whole)
        return out.isNull() ? QByteArray("") : out;
    if (problem) {
        const QString name = QString::fromLatin1(packing);
        *problem = result == Cut
            ? QCoreApplication::translate("Query",
                "The server's answer is packed (%1) and its packed stream does not end: it was "
                "cut short. Nothing was changed.")
                  .arg(name)
            : result == TooLarge ? QCoreApplication::translate("Query",
                  "The server's answer is packed (compressed) and unpacks to more than 16 MB: "
                  "it was not used. Nothing was changed.")
                                 : QCoreApplication::translate("Query",
                                     "The server's answer is packed (%1) and cannot be "
                                     "unpacked: it is damaged. Nothing was changed.")
                                       .arg(name);
    }
    return QByteArray();
}

QByteArray declaredCharset(const QByteArray& contentType)
{
    for (const QByteArray& part : contentType.split(';')) {
        const QByteArray item = part.trimmed();
        if (!item.toLower().startsWith("charset="))
            continue;
        QByteArray value = item.mid(8).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value.trimmed().toLower();
    }
    return QByteArray();
}

namespace
{
    QString notTextOf(const QByteArray& charset, qsizetype at)
    {
        return QCoreApplication::translate("Query",
            "The server's answer is not text of the character code it names (%1): byte %2 is "
            "no character of it. Nothing was changed.")
            .arg(QString::fromLatin1(charset), QString::number(at + 1));
    }

    // The first byte of a UTF-8 text that is no part of a whole, shortest-form character;
    // -1 when every byte is.
    qsizetype badUtf8(const QByteArray& bytes)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
        const qsizetype size = bytes.size();
        qsizetype i = 0;
        while (i < size) {
            const unsigned char c = p[i];
            if (c < 0x80) {
                ++i;
                continue;
            }
            if (c < 0xC2 || c > 0xF4)
                return i;
            const int length = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            if (size - i < length)
                return i;
            const unsigned char low = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
            const unsigned char high = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
            if (p[i + 1] < low || p[i + 1] > high)
                return i;
            for (int k = 2; k < length; ++k) {
                if ((p[i + k] & 0xC0) != 0x80)
                    return i;
            }
            i += length;
        }
        return -1;
    }

    // UTF-16 in the byte order given (a mark at the start decides for "utf-16"): the text,
    // or the first byte of a unit that is half a character.
    QString decodeUtf16(const QByteArray& bytes, bool bigEndian, bool markDecides, qsizetype* bad)
    {
        qsizetype from = 0;
        if (bytes.size() >= 2) {
            const auto a = (unsigned char)bytes.at(0);
            const auto b = (unsigned char)bytes.at(1);
            if (markDecides && ((a == 0xFE && b == 0xFF) || (a == 0xFF && b == 0xFE))) {
                bigEndian = a == 0xFE;
                from = 2;
            } else if ((bigEndian && a == 0xFE && b == 0xFF)
                || (!bigEndian && a == 0xFF && b == 0xFE)) {
                from = 2;
            }
        }
        QString text;
        text.reserve((bytes.size() - from) / 2);
        *bad = -1;
        qsizetype i = from;
        for (; i + 1 < bytes.size(); i += 2) {
            const auto a = (unsigned char)bytes.at(i);
            const auto b = (unsigned char)bytes.at(i + 1);
            const char16_t unit = bigEndian ? char16_t(a << 8 | b) : char16_t(b << 8 | a);
            if (QChar::isHighSurrogate(unit)) {
                if (i + 3 >= bytes.size()) {
                    *bad = i;
                    return QString();
                }
                const auto c = (unsigned char)bytes.at(i + 2);
                const auto d = (unsigned char)bytes.at(i + 3);
                const char16_t next = bigEndian ? char16_t(c << 8 | d) : char16_t(d << 8 | c);
                if (!QChar::isLowSurrogate(next)) {
                    *bad = i;
                    return QString();
                }
                text += QChar(unit);
                text += QChar(next);
                i += 2;
                continue;
            }
            // A reversed mark is the other byte order's: no character of this one.
            if (QChar::isLowSurrogate(unit) || unit == 0xFFFE) {
                *bad = i;
                return QString();
            }
            // Zero units are dropped, not the text after them.
            if (unit != 0)
                text += QChar(unit);
        }
        if (i < bytes.size()) {
            *bad = i;
            return QString();
        }
        return text;
    }

    int japaneseCode(const QByteArray& charset)
    {
        if (charset == "shift_jis" || charset == "shift-jis" || charset == "sjis"
            || charset == "x-sjis" || charset == "ms_kanji" || charset == "csshiftjis")
            return CodeShiftJis;
        if (charset == "euc-jp" || charset == "eucjp" || charset == "x-euc-jp"
            || charset == "cseucpkdfmtjapanese")
            return CodeEucJp;
        return -1;
    }
} // namespace

QString decodeAnswer(QByteArray bytes, const QByteArray& contentType, QString* problem)
{
    QByteArray charset = declaredCharset(contentType);
    if (charset.isEmpty())
        charset = "utf-8";
    const auto refuse = [&](qsizetype at) {
        if (problem)
            *problem = notTextOf(charset, at);
        return QString();
    };
    // UTF-16 is decoded by its units, zero bytes and all.
    if (charset == "utf-16" || charset == "utf-16le" || charset == "utf-16be"
        || charset == "ucs-2") {
        qsizetype bad = -1;
        const QString text = decodeUtf16(
            bytes, charset != "utf-16le", charset == "utf-16" || charset == "ucs-2", &bad);
        return bad >= 0 ? refuse(bad) : text.isNull() ? QStringLiteral("") : text;
    }
    // Zero bytes are dropped, not the text after them; but they are checked as blanks where
    // they were sent, so that dropping one never joins two bytes into a character and the
    // byte named is the byte of the answer.
    QByteArray checked = bytes;
    checked.replace('\0', ' ');
    bytes.replace('\0', QByteArray());
    if (charset == "us-ascii" || charset == "ascii" || charset == "ansi_x3.4-1968") {
        for (qsizetype i = 0; i < checked.size(); ++i) {
            if ((unsigned char)checked.at(i) >= 0x80)
                return refuse(i);
        }
        return QString::fromLatin1(bytes);
    }
    if (charset == "utf-8" || charset == "utf8") {
        const qsizetype bad = badUtf8(checked);
        if (bad >= 0)
            return refuse(bad);
        QString text = QString::fromUtf8(bytes);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text.isNull() ? QStringLiteral("") : text;
    }
    const int japanese = japaneseCode(charset);
    if (japanese >= 0) {
        // The one-pass look the imports use: every byte that is no character, and a
        // character cut by the end.
        QBuffer buffer(&checked);
        buffer.open(QIODevice::ReadOnly);
        const LineReader::CodeCheck check = LineReader::checkCode(&buffer, japanese);
        // A byte-order mark of another code that the look would follow is no text of this one.
        if (check.code != japanese)
            return refuse(qMax<qint64>(0, check.offset));
        if (!check.chosenReads)
            return refuse(check.offset);
        if (check.cut)
            return refuse(check.textEnd);
        const QString text = codecForCode(japanese)->toUnicode(bytes);
        return text.isNull() ? QStringLiteral("") : text;
    }
    QTextCodec* codec = QTextCodec::codecForName(charset);
    if (!codec) {
        if (problem)
            *problem = QCoreApplication::translate("Query",
                "The server's answer is in a character code that is not known (%1): it was "
                "not used.")
                           .arg(QString::fromLatin1(charset));
        return QString();
    }
    // Any other code: decoded one byte at a time as well as whole, so that a byte its
    // decoder replaces is found whether or not the decoder counts it.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QString whole = codec->toUnicode(checked.constData(), int(checked.size()), &state);
    const bool replaced = whole.contains(QChar(QChar::ReplacementCharacter));
    if (state.invalidChars == 0 && state.remainingChars == 0 && !replaced) {
        const QString text = codec->toUnicode(bytes);
        return text.isNull() ? QStringLiteral("") : text;
    }
    bytes = checked;
    QTextCodec::ConverterState one(QTextCodec::IgnoreHeader);
    qsizetype start = 0;
    qsizetype at = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (one.remainingChars == 0)
            start = i;
        const int before = one.invalidChars;
        const QString piece = codec->toUnicode(bytes.constData() + i, 1, &one);
        if (one.invalidChars > before || piece.contains(QChar(QChar::ReplacementCharacter))) {
            at = start;
            break;
        }
        at = start;
    }
    return refuse(at);
}

namespace
{
    QString tagText(const QString& text, const QString& tag)
    {
        const QString open = QLatin1Char('<') + tag + QLatin1Char('>');
        const qsizetype start = text.indexOf(open);
        if (start < 0)
            return QString();
        const qsizetype from = start + open.size();
        const qsizetype end = text.indexOf(QStringLiteral("</") + tag + QLatin1Char('>'), from);
        if (end < 0)
            return QString();
        return text.mid(from, end - from);
    }

    // Words of a record item, each percent-encoded, joined by "+".
    QByteArray words(const QString& text)
    {
        QList<QByteArray> parts;
        for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            parts.append(QUrl::toPercentEncoding(word));
        return parts.join('+');
    }

    QByteArray journalTerm(const tagDataItems& record)
    {
        return "%22" + words(record.item[18]) + "%22%5Bta%5D+AND+" + words(record.item[19])
            + "%5Bvi%5D+AND+" + words(firstPage(record.item[21])) + "%5Bpg%5D";
    }

    bool byUID(const tagDataItems& record, bool useUID)
    {
        return useUID && !record.item[12].trimmed().isEmpty();
    }
} // namespace

SearchAnswer parseSearchAnswer(const QString& text)
{
    SearchAnswer answer;
    answer.result = { tagText(text, QStringLiteral("Count")),
        tagText(text, QStringLiteral("QueryKey")), tagText(text, QStringLiteral("WebEnv")) };
    bool ok = false;
    const int count = answer.result.at(0).trimmed().toInt(&ok);
    answer.count = ok && count > 0 ? count : 0;
    if (!text.contains(QStringLiteral("</eSearchResult>"))) {
        answer.problem = QCoreApplication::translate("Query",
            "The server's search answer ends before its end (it lacks \"</eSearchResult>\"): "
            "it was cut short. Nothing was changed.");
    } else if (answer.count > 0
        && (answer.result.at(1).trimmed().isEmpty() || answer.result.at(2).trimmed().isEmpty())) {
        answer.problem = QCoreApplication::translate("Query",
            "The server's search answer counts %1 records but gives no query key or web "
            "environment to fetch them with. Nothing was changed.")
                             .arg(answer.count);
    }
    return answer;
}

QString firstPage(const QString& page)
{
    const qsizetype hyphen = page.indexOf(QLatin1Char('-'));
    return hyphen < 0 ? page : page.left(hyphen);
}

QByteArray updateTerm(const tagDataItems& record, bool useUID)
{
    if (byUID(record, useUID))
        return words(record.item[12]) + "%5Bpmid%5D";
    return journalTerm(record);
}

QByteArray showTerm(const tagDataItems& record, bool useUID)
{
    if (byUID(record, useUID))
        return words(record.item[12]) + "%5Bpmid%5D";
    return journalTerm(record) + "+AND+" + words(record.item[4]) + "%5Bdp%5D";
}

} // namespace Eutils
