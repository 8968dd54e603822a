#include "eutilsanswer.h"

#include "characters.h"
#include "dataitems.h"
#include "linereader.h"
#include "texttags.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QTextCodec>
#include <QUrl>
#include <zlib.h>

namespace Eutils
{

namespace
{
    // Hands the caller's progress how far a long step is, a quarter of a megabyte of work
    // apart at most; once the caller answers false the step stops.
    class Pace
    {
    public:
        explicit Pace(const Progress& progress)
            : progress(progress)
        {
        }
        // work: how much has been done, by which the calls are spaced (bytes made, say);
        // done and total: how far that is, as the caller is told.
        bool step(qint64 work, qint64 done, qint64 total)
        {
            if (stopped)
                return false;
            if (!progress || work - last < (1 << 18))
                return true;
            last = work;
            stopped = !progress(done, total);
            return !stopped;
        }
        bool step(qint64 done, qint64 total) { return step(done, done, total); }
        bool stopped = false;

    private:
        const Progress& progress;
        qint64 last = 0;
    };

    QString stoppedText()
    {
        return QCoreApplication::translate(
            "Query", "The reading of the server's answer was cancelled. Nothing was changed.");
    }
} // namespace

QString decodeAnswer(QByteArray bytes)
{
    bytes.replace('\0', QByteArray());
    return QString::fromUtf8(bytes);
}

namespace
{
    enum Unpacked { Whole, Cut, Broken, TooLarge, Stopped };

    // Inflates one stream (zlib, gzip or raw deflate by windowBits) from body; gzip goes
    // on through further members. Whole only when the stream ends and every byte is used.
    Unpacked inflateAll(const QByteArray& body, int windowBits, QByteArray* out, Pace* pace)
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
            if (!pace->step(out->size(), qint64(z.total_in), body.size())) {
                result = Stopped;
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

QByteArray unpackAnswer(const QByteArray& body, const QByteArray& contentEncoding, QString* problem,
    const Progress& progress)
{
    Pace pace(progress);
    const QByteArray packing = contentEncoding.trimmed().toLower();
    if (packing.isEmpty() || packing == "identity")
        return body.isNull() ? QByteArray("") : body;
    QByteArray out;
    Unpacked result = Broken;
    if (packing == "gzip" || packing == "x-gzip") {
        result = inflateAll(body, 16 + MAX_WBITS, &out, &pace);
    } else if (packing == "deflate") {
        // The zlib stream HTTP names "deflate"; some servers send it raw.
        result = inflateAll(body, MAX_WBITS, &out, &pace);
        if (result == Broken) {
            out.clear();
            result = inflateAll(body, -MAX_WBITS, &out, &pace);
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
    if (problem && result == Stopped) {
        *problem = stoppedText();
        return QByteArray();
    }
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
    qsizetype badUtf8(const QByteArray& bytes, Pace* pace = nullptr)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
        const qsizetype size = bytes.size();
        qsizetype i = 0;
        while (i < size) {
            if ((i & 0xFFFF) == 0 && pace && !pace->step(i, size))
                return -1;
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
    QString decodeUtf16(const QByteArray& bytes, bool bigEndian, bool markDecides, qsizetype* bad,
        Pace* pace = nullptr)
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
            if ((i & 0xFFFF) == 0 && pace && !pace->step(i, bytes.size()))
                return QString();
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

    bool isUtf16Name(const QByteArray& charset)
    {
        return charset == "utf-16" || charset == "utf-16le" || charset == "utf-16be"
            || charset == "ucs-2";
    }

    bool isUtf32Name(const QByteArray& charset)
    {
        return charset == "utf-32" || charset == "utf-32le" || charset == "utf-32be"
            || charset == "ucs-4" || charset == "utf32";
    }

    bool isUtf8Name(const QByteArray& charset)
    {
        return charset == "utf-8" || charset == "utf8";
    }

    // The 8-bit Latin codes, read by the code check as ISO 8859-1 (which reads every byte).
    bool isLatinName(const QByteArray& charset)
    {
        return charset == "iso-8859-1" || charset == "iso8859-1" || charset == "latin1"
            || charset == "l1" || charset == "iso_8859-1" || charset == "windows-1252"
            || charset == "cp1252" || charset == "x-cp1252";
    }

    // UTF-32 in the byte order given from from on: every unit a character (up to U+10FFFF,
    // no surrogate); NUL characters are dropped, not the text after them, and no byte is
    // dropped before decoding. The text, or a null one with bad at the first unit that is no
    // character (or the bytes that make no whole unit).
    QString decodeUtf32(const QByteArray& bytes, qsizetype from, bool bigEndian, qsizetype* bad,
        Pace* pace = nullptr)
    {
        *bad = -1;
        QString text;
        text.reserve((bytes.size() - from) / 4);
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
        qsizetype i = from;
        for (; i + 3 < bytes.size(); i += 4) {
            if ((i & 0xFFFF) == 0 && pace && !pace->step(i, bytes.size()))
                return QString();
            const char32_t u = bigEndian ? char32_t(p[i]) << 24 | char32_t(p[i + 1]) << 16
                    | char32_t(p[i + 2]) << 8 | p[i + 3]
                                         : char32_t(p[i + 3]) << 24 | char32_t(p[i + 2]) << 16
                    | char32_t(p[i + 1]) << 8 | p[i];
            if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) {
                *bad = i;
                return QString();
            }
            if (u == 0)
                continue;
            if (u > 0xFFFF) {
                text += QChar(QChar::highSurrogate(u));
                text += QChar(QChar::lowSurrogate(u));
            } else {
                text += QChar(char16_t(u));
            }
        }
        if (i < bytes.size()) {
            *bad = i;
            return QString();
        }
        return text.isNull() ? QStringLiteral("") : text;
    }

    // A byte-order mark at the start of an answer.
    enum Mark { NoMark, Utf8Mark, Utf16LeMark, Utf16BeMark, Utf32LeMark, Utf32BeMark };

    Mark markOf(const QByteArray& bytes)
    {
        if (bytes.startsWith("\xEF\xBB\xBF"))
            return Utf8Mark;
        if (bytes.startsWith(QByteArray("\xFF\xFE\0\0", 4)))
            return Utf32LeMark;
        if (bytes.startsWith(QByteArray("\0\0\xFE\xFF", 4)))
            return Utf32BeMark;
        if (bytes.startsWith("\xFF\xFE"))
            return Utf16LeMark;
        if (bytes.startsWith("\xFE\xFF"))
            return Utf16BeMark;
        return NoMark;
    }

    QString markName(Mark mark)
    {
        switch (mark) {
        case Utf8Mark:
            return QStringLiteral("UTF-8");
        case Utf16LeMark:
            return QStringLiteral("UTF-16 (little-endian)");
        case Utf16BeMark:
            return QStringLiteral("UTF-16 (big-endian)");
        case Utf32LeMark:
            return QStringLiteral("UTF-32 (little-endian)");
        case Utf32BeMark:
            return QStringLiteral("UTF-32 (big-endian)");
        default:
            return QString();
        }
    }

    // The answer read by its mark: the text, or a null one with bad at the first byte that is
    // no character of the mark's code. A UTF-32 little-endian mark that does not begin a
    // UTF-32 text is a UTF-16 one followed by a NUL character.
    QString readByMark(const QByteArray& bytes, Mark* mark, qsizetype* bad, Pace* pace)
    {
        *bad = -1;
        if (*mark == Utf32LeMark || *mark == Utf32BeMark) {
            const QString text = decodeUtf32(bytes, 4, *mark == Utf32BeMark, bad, pace);
            if (*bad < 0 || *mark == Utf32BeMark)
                return text;
            *mark = Utf16LeMark;
        }
        if (*mark == Utf16LeMark || *mark == Utf16BeMark) {
            const QString text = decodeUtf16(bytes, *mark == Utf16BeMark, true, bad, pace);
            return *bad >= 0 ? QString() : text.isNull() ? QStringLiteral("") : text;
        }
        QByteArray checked = bytes;
        checked.replace('\0', ' ');
        *bad = badUtf8(checked, pace);
        if (*bad >= 0)
            return QString();
        QByteArray text = bytes.mid(3);
        text.replace('\0', QByteArray());
        return QString::fromUtf8(text.isNull() ? QByteArray("") : text);
    }

    // Bytes that hold as many NUL bytes as UTF-16 or UTF-32 text of Latin letters does, and
    // read whole in one of them: 16 or 32, 0 for neither. Without a mark that is no proof.
    int wideWithoutMark(const QByteArray& bytes)
    {
        const qsizetype zeros = bytes.count('\0');
        if (bytes.size() < 4 || zeros * 3 < bytes.size())
            return 0;
        qsizetype bad = -1;
        if (bytes.size() % 4 == 0) {
            for (bool big : { false, true }) {
                decodeUtf32(bytes, 0, big, &bad);
                if (bad < 0)
                    return 32;
            }
        }
        qsizetype even = 0;
        for (qsizetype i = 0; i < bytes.size(); i += 2)
            even += bytes.at(i) == '\0';
        const qsizetype most = qMax(even, zeros - even);
        return bytes.size() % 2 == 0 && most * 10 >= zeros * 9 ? 16 : 0;
    }

    bool holdsMultiByte(const QByteArray& bytes)
    {
        for (char c : bytes) {
            if (static_cast<unsigned char>(c) >= 0x80)
                return true;
        }
        return false;
    }

    QString nothingChanged()
    {
        return QCoreApplication::translate("Query", "It was not used. Nothing was changed.");
    }
} // namespace

namespace
{
    QString decodeWith(QByteArray bytes, const QByteArray& contentType, QString* problem,
        QString* note, Pace* pace)
    {
        QByteArray charset = declaredCharset(contentType);
        const bool named = !charset.isEmpty();
        if (!named)
            charset = "utf-8";
        const QString label = QString::fromLatin1(charset);
        const auto refuse = [&](qsizetype at) {
            if (problem)
                *problem = notTextOf(charset, at);
            return QString();
        };
        const auto refuseWith = [&](const QString& why) {
            if (problem)
                *problem = why;
            return QString();
        };
        // Read otherwise than the label says: told, so that nothing is read in silence.
        const auto told = [&](const QString& text, const QString& what) {
            if (note && named)
                *note = what;
            return text;
        };
        Mark mark = markOf(bytes);
        // A UTF-32 mark under a UTF-16 label, or a UTF-16 mark under a UTF-32 label, names the
        // other width: read by it where it reads the whole answer.
        const bool utf32Mark = mark == Utf32LeMark || mark == Utf32BeMark;
        const bool utf16Mark = mark == Utf16LeMark || mark == Utf16BeMark;
        if ((isUtf16Name(charset) && utf32Mark) || (isUtf32Name(charset) && utf16Mark)) {
            Mark read = mark;
            qsizetype bad = -1;
            const QString text = readByMark(bytes, &read, &bad, pace);
            if (bad < 0 && read == mark)
                return told(text,
                    QCoreApplication::translate("Query",
                        "The server's answer names the character code %1, but it begins with a "
                        "byte-order mark of %2: it was read as %2.")
                        .arg(label, markName(mark)));
        }
        // UTF-16 is decoded by its units, zero bytes and all.
        if (isUtf16Name(charset)) {
            qsizetype bad = -1;
            const QString text = decodeUtf16(bytes, charset != "utf-16le",
                charset == "utf-16" || charset == "ucs-2", &bad, pace);
            // Without a mark the label is believed only when the bytes agree: text the
            // service sends has line ends and Latin letters, which UTF-16 holds as units
            // below U+0100, each with a zero byte. Bytes without one are no UTF-16 text.
            if (!bytes.isEmpty() && !utf16Mark && !bytes.contains('\0')) {
                const qsizetype notUtf8 = badUtf8(bytes, pace);
                if (notUtf8 < 0) {
                    QString utf8 = QString::fromUtf8(bytes);
                    if (utf8.startsWith(QChar(0xFEFF)))
                        utf8.remove(0, 1);
                    return told(utf8,
                        QCoreApplication::translate("Query",
                            "The server's answer names the character code %1, but its bytes "
                            "are UTF-8, not %1 (they hold no zero byte, which %1 text of line "
                            "ends and Latin letters has): it was read as UTF-8.")
                            .arg(label));
                }
                return refuseWith(QCoreApplication::translate("Query",
                    "The server's answer names the character code %1, but its bytes are "
                    "neither %1 (they hold no zero byte, which %1 text of line ends and Latin "
                    "letters has) nor UTF-8 (byte %2 is no character of it). %3")
                                      .arg(label, QString::number(notUtf8 + 1), nothingChanged()));
            }
            // A stray zero byte proves nothing: the service's text has line ends or tags. Read
            // as UTF-16 it holds neither, read as UTF-8 whole it does: the bytes are UTF-8.
            const auto structured = [](const QString& read) {
                return read.contains(QLatin1Char('\n')) || read.contains(QLatin1Char('<'));
            };
            if (!bytes.isEmpty() && !utf16Mark && !structured(text) && badUtf8(bytes, pace) < 0) {
                // Zero bytes are dropped, as in any answer read as UTF-8.
                QString utf8 = QString::fromUtf8(QByteArray(bytes).replace('\0', QByteArray()));
                if (utf8.startsWith(QChar(0xFEFF)))
                    utf8.remove(0, 1);
                if (structured(utf8))
                    return told(utf8,
                        QCoreApplication::translate("Query",
                            "The server's answer names the character code %1, but its bytes "
                            "are UTF-8, not %1 (read as %1 they hold no line end and no tag, "
                            "read as UTF-8 they do): it was read as UTF-8.")
                            .arg(label));
            }
            return bad >= 0 ? refuse(bad) : text.isNull() ? QStringLiteral("") : text;
        }
        // UTF-32 likewise: "UTF-32" by its mark, or else in the order that reads it (big-endian
        // first); a named order with the other order's mark is no text of it.
        if (isUtf32Name(charset)) {
            qsizetype bad = -1;
            if (charset == "utf-32le" || charset == "utf-32be") {
                const bool big = charset == "utf-32be";
                const bool own = mark == (big ? Utf32BeMark : Utf32LeMark);
                const QString text = decodeUtf32(bytes, own ? 4 : 0, big, &bad, pace);
                return bad >= 0 ? refuse(bad) : text;
            }
            if (mark == Utf32LeMark || mark == Utf32BeMark) {
                const QString text = decodeUtf32(bytes, 4, mark == Utf32BeMark, &bad, pace);
                return bad >= 0 ? refuse(bad) : text;
            }
            QString text = decodeUtf32(bytes, 0, true, &bad, pace);
            if (bad < 0)
                return text;
            const qsizetype bigBad = bad;
            text = decodeUtf32(bytes, 0, false, &bad, pace);
            return bad >= 0 ? refuse(bigBad) : text;
        }
        // A byte-order mark of a UTF code is sure: the answer is read by it, and where the label
        // names another code that is said. An answer that the mark's code does not read is not
        // used.
        if (mark != NoMark && !(mark == Utf8Mark && isUtf8Name(charset))) {
            qsizetype bad = -1;
            const QString text = readByMark(bytes, &mark, &bad, pace);
            if (bad >= 0)
                return refuseWith(QCoreApplication::translate("Query",
                    "The server's answer begins with a byte-order mark of %1, but byte %2 is no "
                    "character of it. Nothing was changed.")
                                      .arg(markName(mark), QString::number(bad + 1)));
            return told(text,
                QCoreApplication::translate("Query",
                    "The server's answer names the character code %1, but it begins with a "
                    "byte-order mark of %2: it was read as %2.")
                    .arg(label, markName(mark)));
        }
        // Without a mark, zero bytes as UTF-16 or UTF-32 has them prove nothing: not used, and
        // none of them dropped.
        if (const int wide = wideWithoutMark(bytes)) {
            return refuseWith(
                QCoreApplication::translate("Query",
                    "The server's answer names the character code %1, but its bytes seem to be "
                    "UTF-%2 without a byte-order mark (every %3 byte is a zero byte). %4")
                    .arg(named ? label : QStringLiteral("UTF-8"), QString::number(wide),
                        wide == 32 ? QStringLiteral("fourth") : QStringLiteral("second"),
                        nothingChanged()));
        }
        // Zero bytes are dropped, not the text after them; but they are checked as blanks where
        // they were sent, so that dropping one never joins two bytes into a character and the
        // byte named is the byte of the answer.
        QByteArray checked = bytes;
        checked.replace('\0', ' ');
        bytes.replace('\0', QByteArray());
        const auto utf8Text = [&bytes]() {
            QString text = QString::fromUtf8(bytes);
            if (text.startsWith(QChar(0xFEFF)))
                text.remove(0, 1);
            return text.isNull() ? QStringLiteral("") : text;
        };
        if (isUtf8Name(charset)) {
            const qsizetype bad = badUtf8(checked, pace);
            if (bad >= 0)
                return refuse(bad);
            return utf8Text();
        }
        // Bytes that read whole as UTF-8 and hold characters beyond ASCII are UTF-8 whatever the
        // label says (another code would read each such character as others): read so, and said.
        const bool wholeUtf8 = badUtf8(checked, pace) < 0;
        QTextCodec* codec = QTextCodec::codecForName(charset);
        if (wholeUtf8 && (holdsMultiByte(checked) || !codec)) {
            return told(utf8Text(),
                codec ? QCoreApplication::translate("Query",
                    "The server's answer names the character code %1, but every byte of it reads "
                    "as UTF-8, which holds characters %1 would read as others: it was read as "
                    "UTF-8.")
                            .arg(label)
                      : QCoreApplication::translate("Query",
                          "The server's answer names a character code that is not known (%1), but "
                          "every byte of it reads as UTF-8: it was read as UTF-8.")
                            .arg(label));
        }
        if (charset == "us-ascii" || charset == "ascii" || charset == "ansi_x3.4-1968") {
            for (qsizetype i = 0; i < checked.size(); ++i) {
                if ((unsigned char)checked.at(i) >= 0x80)
                    return refuse(i);
            }
            return QString::fromLatin1(bytes);
        }
        const int japanese = japaneseCode(charset);
        const int looked = japanese >= 0 ? japanese : isLatinName(charset) ? int(CodeAscii) : -1;
        LineReader::CodeCheck check;
        if (looked >= 0) {
            // The one-pass look the imports use: every byte that is no character, a character
            // cut by the end, Latin words a Japanese code garbles, UTF-8 letters a Latin code
            // would make two characters each.
            QBuffer buffer(&checked);
            buffer.open(QIODevice::ReadOnly);
            check = LineReader::checkCode(&buffer, looked);
        }
        if (looked >= 0 && check.verdict == LineReader::CodeCheck::Mixed) {
            return refuseWith(QCoreApplication::translate("Query",
                "The server's answer names the character code %1, but most of its accented "
                "letters are UTF-8, which %1 reads as two characters each; and read as UTF-8, "
                "byte %2 is no character. %3")
                                  .arg(label, QString::number(check.offset + 1), nothingChanged()));
        }
        if (japanese >= 0) {
            // A byte-order mark of another code that the look would follow is no text of this one.
            if (check.code != japanese)
                return refuse(qMax<qint64>(0, check.offset));
            if (!check.chosenReads)
                return refuse(check.offset);
            if (check.cut)
                return refuse(check.textEnd);
            if (check.verdict == LineReader::CodeCheck::Garbled) {
                return refuseWith(QCoreApplication::translate("Query",
                    "The server's answer names the character code %1, but read so, Latin words on "
                    "line %2 seem to hold ideographs or half-width katakana (\"%3\"); read as %4, "
                    "the whole answer reads. %5")
                                      .arg(label, QString::number(check.line), check.reading,
                                          check.lettersCode == CodeAscii
                                              ? QStringLiteral("ISO 8859-1")
                                              : getCodecNames().value(check.lettersCode),
                                          nothingChanged()));
            }
            const QString text = codecForCode(japanese)->toUnicode(bytes);
            return text.isNull() ? QStringLiteral("") : text;
        }
        if (!codec) {
            if (problem)
                *problem = QCoreApplication::translate("Query",
                    "The server's answer is in a character code that is not known (%1): it was "
                    "not used.")
                               .arg(label);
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
            if ((i & 0xFFFF) == 0 && !pace->step(i, bytes.size()))
                return QString();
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

} // namespace

QString decodeAnswer(QByteArray bytes, const QByteArray& contentType, QString* problem)
{
    return decodeAnswer(std::move(bytes), contentType, problem, nullptr);
}

QString decodeAnswer(QByteArray bytes, const QByteArray& contentType, QString* problem,
    QString* note, const Progress& progress)
{
    Pace pace(progress);
    const QString text = decodeWith(std::move(bytes), contentType, problem, note, &pace);
    if (pace.stopped) {
        if (problem)
            *problem = stoppedText();
        return QString();
    }
    return text;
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

    // Words of a record item as the user sees it (a tag is no part of a word, a typed tag
    // is its characters, a line break a blank), each percent-encoded, joined by "+".
    QByteArray words(const QString& text)
    {
        QList<QByteArray> parts;
        QString seen = shownItemText(text);
        seen.replace(QChar(QChar::LineSeparator), QLatin1Char(' '));
        for (const QString& word : seen.split(QLatin1Char(' '), Qt::SkipEmptyParts))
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
        return useUID && !shownItemText(record.item[12]).trimmed().isEmpty();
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
