/*
 * Turns ini bytes into entries keyed by section and key name, and entries back into ini bytes.
 * Parsing cuts the bytes into logical lines, decodes the key of each entry and keeps the value as
 * its raw text, which is decoded when a caller asks for it; a value that is set is encoded at once
 * and kept beside its text. Writing therefore copies stored texts under regrouped section headers
 * without decoding them. What could not come back from such a rewrite is collected during parsing
 * as notes with line numbers. The escaping and unescaping helpers are pairs, and a change to one
 * side needs the same change on the other.
 */
#include "initext.h"

#include <QDataStream>
#include <QIODevice>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QHash>
#include <algorithm>
#include <vector>

// The rules below are those of QSettings' own ini reader and writer, so that a file either
// writes reads back the same in the other.
namespace
{
// Bits, not plain numbers: a line end carries both, so the skip over leading blanks passes empty
// lines while the scan inside a line stops at it.
enum { Space = 1, Special = 2 };

int traits(char c)
{
    switch (c) {
    case '\t':
    case ' ':
        return Space;
    case '\n':
    case '\r':
        return Space | Special;
    case '"':
    case ';':
    case '=':
    case '\\':
        return Special;
    default:
        return 0;
    }
}

// Offsets count from the start of the data given to readLine. equals is such an offset too, not
// one relative to start, and stays -1 when no "=" stands outside quotes.
struct Line {
    qsizetype start = 0;
    qsizetype length = 0;
    qsizetype equals = -1;
};

// One logical line: a quoted value and an escaped line end go on; ";" begins a comment,
// whose start is noted in comments.
bool readLine(QByteArrayView data, qsizetype& pos, Line& line, QList<qsizetype>& comments)
{
    const qsizetype size = data.size();
    bool inQuotes = false;
    line.equals = -1;
    qsizetype start = pos;
    while (start < size && (traits(data[start]) & Space))
        ++start;
    qsizetype i = start;
    while (i < size) {
        char ch = data[i];
        // Ordinary characters are passed in one run. Past this loop ch is a special character, and
        // the step after it puts i behind that character, so i - 1 is its place.
        while (!(traits(ch) & Special)) {
            if (++i == size)
                goto done;
            ch = data[i];
        }
        ++i;
        if (ch == '=') {
            // The first "=" outside quotes splits key from value; "a=b=c" has the key "a" and the
            // value "b=c".
            if (!inQuotes && line.equals == -1)
                line.equals = i - 1;
        } else if (ch == '\n' || ch == '\r') {
            if (i == start + 1) {
                ++start;
            } else if (!inQuotes) {
                // The line end is left for the next call, which skips it as leading space.
                --i;
                goto done;
            }
        } else if (ch == '\\') {
            // The character after a backslash is passed unseen, so an escaped quote does not open
            // or close quotes. An escaped CR LF or LF CR counts as one line end, or its second
            // half would end the line.
            if (i < size) {
                const char escaped = data[i++];
                if (i < size) {
                    const char next = data[i];
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n'))
                        ++i;
                }
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else if (i == start + 1) { // ';' beginning the line
            // The comment and the blanks and line ends after it are skipped, and the line begins
            // anew behind them. A caller thus gets the next real line, and meets the comment in
            // comments alone.
            comments.append(start);
            while (i < size && (ch = data[i]) != '\n' && ch != '\r')
                ++i;
            while (i < size && (traits(data[i]) & Space))
                ++i;
            start = i;
        } else if (!inQuotes) {
            // A ";" further along ends the line and stays unread, so the next call finds it at the
            // start and takes it for a comment: "a=1;x" gives the line "a=1" and the comment ";x".
            --i;
            goto done;
        }
    }
done:
    pos = i;
    line.start = start;
    line.length = i - start;
    // The length is zero only when nothing but blanks and comments was left, so false means the
    // end of the data.
    return line.length > 0;
}

// Masks to the low four bits, so callers can pass a shifted value with higher bits still in it.
char hexUpper(uint digit)
{
    return "0123456789ABCDEF"[digit & 0xF];
}

// Writes a key in plain ASCII, so that no character of it can be taken for "=", a quote or a
// bracket. The group separator "/" becomes a backslash, a unit up to 0xFF becomes "%" and two
// digits, a larger one "%U" and four: a blank gives "%20", U+20AC gives "%U20AC". A surrogate pair
// is written as two such units.
void escapeKey(QStringView key, QByteArray& result)
{
    for (const QChar qch : key) {
        uint ch = qch.unicode();
        if (ch == '/') {
            result += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')
            || ch == '_' || ch == '-' || ch == '.') {
            result += char(ch);
        } else if (ch <= 0xFF) {
            result += '%';
            result += hexUpper(ch / 16);
            result += hexUpper(ch % 16);
        } else {
            result += "%U";
            result += hexUpper(ch >> 12);
            result += hexUpper(ch >> 8);
            result += hexUpper(ch >> 4);
            result += hexUpper(ch);
        }
    }
}

// Undoes escapeKey, and also takes names typed by hand in UTF-8. A "%" that does not begin a whole
// escape stays as a plain character, so "50%" comes back as it is and "a%20b\c" becomes "a b/c".
QString unescapeKey(QByteArrayView key)
{
    const QString decoded = QString::fromUtf8(key);
    const qsizetype size = decoded.size();
    QString result;
    result.reserve(size);
    qsizetype i = 0;
    while (i < size) {
        char16_t ch = decoded.at(i).unicode();
        if (ch == '\\') {
            result += QLatin1Char('/');
            ++i;
            continue;
        }
        if (ch != '%' || i == size - 1) {
            result += QChar(ch);
            ++i;
            continue;
        }
        int digits = 2;
        qsizetype first = i + 1;
        if (decoded.at(i + 1) == QLatin1Char('U')) {
            ++first;
            digits = 4;
        }
        // Too few characters are left for the digits: the "%" is kept and the reading goes on
        // right behind it. The test also keeps sliced below within the text.
        if (first + digits > size) {
            result += QLatin1Char('%');
            ++i;
            continue;
        }
        bool ok = false;
        ch = QStringView(decoded).sliced(first, digits).toUShort(&ok, 16);
        if (!ok) {
            result += QLatin1Char('%');
            ++i;
            continue;
        }
        result += QChar(ch);
        i = first + digits;
    }
    return result;
}

bool isHexDigit(uint ch)
{
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

// The -1 for other characters is what ends a run of digits in unescapeStringList, as with
// octValue.
int hexValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

int octValue(char ch)
{
    return ch >= '0' && ch <= '7' ? ch - '0' : -1;
}

// Appends one item to result, which may already hold the earlier items of a list.
// unescapeStringList reads it back, so whatever that function treats as syntax is escaped or put
// in quotes here.
void escapeString(const QString& str, QByteArray& result)
{
    bool needsQuotes = false;
    bool escapeNextIfDigit = false;
    // In texts with these prefixes each character stands for one byte. From 0x7F up they are
    // written as \x escapes rather than UTF-8, so the byte 0xE9 becomes "\xe9" and returns as one
    // character.
    const bool useCodec = !(str.startsWith(QLatin1String("@ByteArray("))
        || str.startsWith(QLatin1String("@Variant("))
        || str.startsWith(QLatin1String("@DateTime(")));
    const qsizetype startPos = result.size();
    QStringEncoder toUtf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    for (qsizetype i = 0; i < str.size(); ++i) {
        const QChar qch = str.at(i);
        const uint ch = qch.unicode();
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;
        // The reader takes as many digits after an escape as it finds. U+0001 followed by "b"
        // would be written "\x1b" and read as U+001B, so the "b" is escaped too, giving "\x1\x62".
        // The flag stays set, since the new escape has the same problem with the next character.
        if (escapeNextIfDigit && isHexDigit(ch)) {
            result += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeNextIfDigit = false;
        switch (ch) {
        case '\0':
            result += "\\0";
            escapeNextIfDigit = true;
            break;
        case '\a':
            result += "\\a";
            break;
        case '\b':
            result += "\\b";
            break;
        case '\f':
            result += "\\f";
            break;
        case '\n':
            result += "\\n";
            break;
        case '\r':
            result += "\\r";
            break;
        case '\t':
            result += "\\t";
            break;
        case '\v':
            result += "\\v";
            break;
        case '"':
        case '\\':
            result += '\\';
            result += char(ch);
            break;
        default: {
            const bool pair
                = qch.isHighSurrogate() && i + 1 < str.size() && str.at(i + 1).isLowSurrogate();
            // A surrogate without its partner has no UTF-8 form: escaped, it reads back.
            const bool lone = qch.isSurrogate() && !pair;
            if (ch <= 0x1F || (ch >= 0x7F && !useCodec) || (lone && useCodec)) {
                result += "\\x" + QByteArray::number(ch, 16);
                escapeNextIfDigit = true;
            } else if (useCodec) {
                // Both halves of a pair go to the encoder in one call, because it keeps no state
                // between calls; the second half is then skipped.
                result += toUtf8(QStringView(str).sliced(i, pair ? 2 : 1));
                i += pair ? 1 : 0;
            } else {
                result += char(ch);
            }
        }
        }
    }
    // An unquoted "," would split the item, an unquoted ";" would start a comment, and unquoted
    // blanks at either end would be dropped. The ends are looked up from startPos on, so earlier
    // items of a list do not count. An empty string adds nothing and gets no quotes.
    if (needsQuotes
        || (startPos < result.size()
            && (result.at(startPos) == ' ' || result.at(result.size() - 1) == ' '))) {
        result.insert(startPos, '"');
        result += '"';
    }
}

// Cuts blanks and tabs from the end, but not below limit. The caller sets limit behind the last
// escape, so a tab written as "\t" is kept while the plain blanks after it go.
void chopTrailingSpaces(QString& str, qsizetype limit)
{
    qsizetype n = str.size() - 1;
    while (n >= limit && (str.at(n) == QLatin1Char(' ') || str.at(n) == QLatin1Char('\t')))
        str.truncate(n--);
}

// A value's text as a string, or as a list when it holds an unquoted comma.
bool unescapeStringList(QByteArrayView str, QString& text, QStringList& list)
{
    // Pairs of the letter after the backslash and the character it stands for; \x and octal
    // escapes are handled apart, as they have no fixed length.
    static const char escapeCodes[][2] = { { 'a', '\a' }, { 'b', '\b' }, { 'f', '\f' },
        { 'n', '\n' }, { 'r', '\r' }, { 't', '\t' }, { 'v', '\v' }, { '"', '"' }, { '?', '?' },
        { '\'', '\'' }, { '\\', '\\' } };
    bool isList = false;
    bool inQuotes = false;
    bool quoted = false;
    char16_t escapeVal = 0;
    qsizetype i = 0;
    char ch = 0;
    // Stateless and keeping U+FEFF: each run between escapes is decoded on its own, and a
    // run that begins with U+FEFF is text, not a byte-order mark.
    QStringDecoder fromUtf8(QStringDecoder::Utf8,
        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    qsizetype chopLimit = 0;

// Blanks are dropped at the start of an item, after a comma and after a closing quote.
skipSpaces:
    while (i < str.size() && ((ch = str.at(i)) == ' ' || ch == '\t'))
        ++i;
normal:
    // What is in text by now is kept from trimming. Coming back here after each escape moves the
    // limit behind the escaped character.
    chopLimit = text.size();
    while (i < str.size()) {
        switch (str.at(i)) {
        case '\\': {
            ++i;
            if (i >= str.size())
                goto end;
            ch = str.at(i++);
            bool known = false;
            for (const auto& code : escapeCodes) {
                if (ch == code[0]) {
                    text += QLatin1Char(code[1]);
                    known = true;
                    break;
                }
            }
            if (known)
                goto normal;
            if (ch == 'x') {
                escapeVal = 0;
                if (i >= str.size())
                    goto end;
                if (hexValue(str.at(i)) != -1)
                    goto hexEscape;
            } else if (const int o = octValue(ch); o != -1) {
                escapeVal = char16_t(o);
                goto octEscape;
            } else if (ch == '\n' || ch == '\r') {
                if (i < str.size()) {
                    const char next = str.at(i);
                    if ((next == '\n' || next == '\r') && next != ch)
                        ++i;
                }
            }
            // An unknown escape leaves nothing in the text, neither the backslash nor its letter.
            // An escaped line end vanishes the same way, which joins the two lines.
            chopLimit = text.size();
            break;
        }
        case '"':
            ++i;
            // One quoted part anywhere in the item turns off the trimming at its end, so blanks
            // inside the quotes are kept.
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes)
                goto skipSpaces;
            break;
        case ',':
            // A comma outside quotes closes the item. The first one makes the value a list, so "a,
            // b" gives "a" and "b", and "a," gives "a" and an empty item.
            if (!inQuotes) {
                if (!quoted)
                    chopTrailingSpaces(text, chopLimit);
                if (!isList) {
                    isList = true;
                    list.clear();
                }
                list.append(text);
                text.clear();
                quoted = false;
                ++i;
                goto skipSpaces;
            }
            Q_FALLTHROUGH();
        default: {
            // The run starts one past i, so a comma inside quotes, which falls through to here, is
            // taken as text and the loop moves on.
            qsizetype j = i + 1;
            while (j < str.size()) {
                ch = str.at(j);
                if (ch == '\\' || ch == '"' || ch == ',')
                    break;
                ++j;
            }
            text += fromUtf8(str.first(j).sliced(i));
            i = j;
        }
        }
    }
    if (!quoted)
        chopTrailingSpaces(text, chopLimit);
    goto end;

// Takes hex digits for as long as they come and keeps the low 16 bits: "\x12345" gives U+2345. The
// end of the text also ends the escape.
hexEscape:
    if (i >= str.size()) {
        text += QChar(escapeVal);
        goto end;
    }
    if (const int h = hexValue(str.at(i)); h != -1) {
        escapeVal = char16_t((escapeVal << 4) + h);
        ++i;
        goto hexEscape;
    }
    text += QChar(escapeVal);
    goto normal;

// The same for octal digits, three bits each: "\101" runs through 1 and 8 to 65, the letter "A".
octEscape:
    if (i >= str.size()) {
        text += QChar(escapeVal);
        goto end;
    }
    if (const int o = octValue(str.at(i)); o != -1) {
        escapeVal = char16_t((escapeVal << 3) + o);
        ++i;
        goto octEscape;
    }
    text += QChar(escapeVal);
    goto normal;

// The last item has no comma after it and is added here. For a single value text is the result and
// list is left alone.
end:
    if (isList)
        list.append(text);
    return isList;
}

// Gives a value the text form that stringToVariant takes back. Simple types become their plain
// text, so a number or a bool reads back as a string; other types get an "@" form that names them.
QString variantToString(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::UnknownType:
        return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray:
        // As Latin-1, each byte becomes the character of the same number, so the whole range 0 to
        // 255 passes through a string.
        return QLatin1String("@ByteArray(") + QLatin1String(v.toByteArray()) + QLatin1Char(')');
    case QMetaType::QKeySequence:
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Float:
    case QMetaType::Double: {
        QString result = v.toString();
        // A text with a null character is wrapped in @String(). Otherwise a leading "@" is
        // doubled, so that "@Size(1 2)" as a user's text becomes "@@Size(1 2)" and is not read as
        // a size.
        if (result.contains(QChar::Null))
            result = QLatin1String("@String(") + result + QLatin1Char(')');
        else if (result.startsWith(QLatin1Char('@')))
            result.prepend(QLatin1Char('@'));
        return result;
    }
    case QMetaType::QRect: {
        const QRect r = v.toRect();
        return QString::asprintf("@Rect(%d %d %d %d)", r.x(), r.y(), r.width(), r.height());
    }
    case QMetaType::QSize: {
        const QSize s = v.toSize();
        return QString::asprintf("@Size(%d %d)", s.width(), s.height());
    }
    case QMetaType::QPoint: {
        const QPoint p = v.toPoint();
        return QString::asprintf("@Point(%d %d)", p.x(), p.y());
    }
    default:
        break;
    }
    const bool dateTime = v.metaType().id() == QMetaType::QDateTime;
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        // stringToVariant and VariantBytes choose the version by the same prefix. If one of the
        // three changes alone, values already stored are misread.
        stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
        stream << v;
    }
    return QLatin1String(dateTime ? "@DateTime(" : "@Variant(") + QLatin1String(bytes)
        + QLatin1Char(')');
}

// Splits the arguments of forms such as "@Rect(1 2 3 4)". idx is the place of the opening
// parenthesis, which is stepped over first. The last item is added only at a ")" that ends the
// text, and two blanks in a row give an empty item, which then fails the caller's count.
QStringList splitArgs(const QString& s, qsizetype idx)
{
    QStringList result;
    QString item;
    for (++idx; idx < s.size(); ++idx) {
        const QChar c = s.at(idx);
        if (c == QLatin1Char(')')) {
            if (idx == s.size() - 1)
                result.append(item);
            else
                item.append(c);
        } else if (c == QLatin1Char(' ')) {
            result.append(item);
            item.clear();
        } else {
            item.append(c);
        }
    }
    return result;
}

// A stored variant's bytes, checked before QDataStream reads them: its list readers reserve
// room for the count a file claims, so four bytes could ask for gigabytes. Containers are
// walked element by element and their counts held to the bytes there are; other values are
// read only for the types a settings file holds, whose readers take no more than they find.
class VariantBytes
{
public:
    VariantBytes(QByteArrayView bytes, bool newer)
        : bytes(bytes)
        , newer(newer)
    {
    }

    // Checks the value from its head on. A top-level type that streamedType names passes at once,
    // as the caller streams it next; others are walked by value. Bytes left over behind the value
    // are not an error.
    bool readable()
    {
        quint32 type = 0;
        if (!typeId(type))
            return false;
        return streamedType(type) || value(type, 0);
    }

private:
    // The type numbers as both stream versions write them.
    enum : quint32 {
        Invalid = 0,
        Bool,
        Int,
        UInt,
        LongLong,
        ULongLong,
        Double,
        Char,
        Map,
        List,
        String,
        StringList,
        ByteArray,
        Date = 14,
        Time,
        DateTime,
        Url,
        Locale,
        Rect,
        RectF,
        Size,
        SizeF,
        Line,
        LineF,
        Point,
        PointF,
        Hash = 28,
        Font = 64,
        Color = 67,
        OldFloat = 135,
        NewFloat = 38
    };

    // Types whose stream readers take no more than they find: read as they are.
    static bool streamedType(quint32 type)
    {
        return type == DateTime || type == Url || type == Locale || type == Font
            || type == Color;
    }

    // Reads the variant at start with QDataStream itself, to learn where the next begins.
    bool streamed(qsizetype start)
    {
        // Wraps the bytes without copying them, so rest must not outlive the view. The stream sees
        // start as its position 0, which is why start is added back below.
        QByteArray rest = QByteArray::fromRawData(bytes.data() + start, bytes.size() - start);
        QDataStream stream(&rest, QIODevice::ReadOnly);
        stream.setVersion(newer ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
        QVariant element;
        stream >> element;
        if (stream.status() != QDataStream::Ok)
            return false;
        pos = start + qsizetype(stream.device()->pos());
        return true;
    }

    bool take(qsizetype n)
    {
        // Compared with what is left rather than as pos + n, so a huge n cannot overflow the sum.
        if (n < 0 || n > bytes.size() - pos)
            return false;
        pos += n;
        return true;
    }

    bool number(quint32& n)
    {
        if (bytes.size() - pos < 4)
            return false;
        const auto* p = reinterpret_cast<const uchar*>(bytes.data() + pos);
        // QDataStream writes numbers with the high byte first by default; putting them together
        // byte by byte works on every machine and at any alignment.
        n = quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
        pos += 4;
        return true;
    }

    // A variant's head: its type, and the null flag the newer stream adds.
    bool typeId(quint32& type) { return number(type) && (!newer || take(1)); }

    // Reads a count and accepts it only if that many elements of at least least bytes fit into the
    // rest: with 12 bytes left and 4 per element, 3 passes and 4 fails.
    bool counted(quint32& n, qsizetype least)
    {
        return number(n) && qsizetype(n) <= (bytes.size() - pos) / least;
    }

    // A string or byte array is its length in bytes and then the bytes. The length 0xFFFFFFFF
    // marks a null one, with nothing after it.
    bool text()
    {
        quint32 n = 0;
        return number(n) && (n == 0xFFFFFFFF || take(n));
    }

    // Steps over the content of a value whose head has been read, leaving pos at the next one. A
    // type that is not listed fails, because its length cannot be told.
    bool value(quint32 type, int depth)
    {
        // Containers can hold containers, and each level is a recursive call; the bound keeps
        // deeply nested bytes from using up the stack.
        if (depth > 64)
            return false;
        quint32 n = 0;
        switch (type) {
        case Invalid:
            // The older stream writes an empty string after the head of an invalid value, and that
            // has to be stepped over too.
            return newer || text();
        case Bool:
            return take(1);
        case Char:
            return take(2);
        case Int:
        case UInt:
        case Time:
            return take(4);
        case LongLong:
        case ULongLong:
        case Double:
        case Size:
        case Point:
            return take(8);
        case Date:
            return take(newer ? 8 : 4);
        // A float has a different type number in each stream version, and each number is accepted
        // in its own version only.
        case OldFloat:
            return !newer && take(4);
        case NewFloat:
            return newer && take(8);
        case Rect:
        case Line:
        case SizeF:
        case PointF:
            return take(16);
        case RectF:
        case LineF:
            return take(32);
        case String:
        case ByteArray:
            return text();
        case StringList:
            if (!counted(n, 4))
                return false;
            for (quint32 i = 0; i < n; ++i) {
                if (!text())
                    return false;
            }
            return true;
        case List:
        case Map:
        case Hash: {
            const bool keyed = type != List;
            // The least an element can take: four bytes for its type, and four more for the length
            // of its key in a map or hash.
            if (!counted(n, keyed ? 8 : 4))
                return false;
            for (quint32 i = 0; i < n; ++i) {
                if (keyed && !text())
                    return false;
                // The stream in streamed reads the head itself, so it needs the place before the
                // head; value goes on behind it.
                const qsizetype start = pos;
                quint32 inner = 0;
                if (!typeId(inner))
                    return false;
                if (streamedType(inner) ? !streamed(start) : !value(inner, depth + 1))
                    return false;
            }
            return true;
        }
        default:
            return false;
        }
    }

    QByteArrayView bytes;
    // The next unread byte, moved on by the reading functions. After a failure it has no meaning,
    // and the walk stops at the first one.
    qsizetype pos = 0;
    bool newer;
};

// Undoes variantToString. A text that starts with "@" but fits no known form, such as a @Rect with
// three numbers, comes back as the string it is.
QVariant stringToVariant(const QString& s)
{
    if (!s.startsWith(QLatin1Char('@')))
        return QVariant(s);
    if (s.endsWith(QLatin1Char(')'))) {
        // The numbers given to sliced here and below are the lengths of the prefixes: 11 for
        // "@ByteArray(", 8 for "@String(".
        if (s.startsWith(QLatin1String("@ByteArray(")))
            return QVariant(QStringView(s).sliced(11).chopped(1).toLatin1());
        if (s.startsWith(QLatin1String("@String(")))
            return QVariant(QStringView(s).sliced(8).chopped(1).toString());
        if (s.startsWith(QLatin1String("@Variant(")) || s.startsWith(QLatin1String("@DateTime("))) {
            const bool dateTime = s.at(1) == QLatin1Char('D');
            // The closing ")" stays on as one byte behind the value, and is left unread once the
            // value is whole.
            QByteArray bytes = QStringView(s).sliced(dateTime ? 10 : 9).toLatin1();
            // The check must come before the stream reads the bytes. Bytes that fail it give an
            // invalid value, not the raw text.
            if (!VariantBytes(bytes, dateTime).readable())
                return QVariant();
            QDataStream stream(&bytes, QIODevice::ReadOnly);
            stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
            QVariant result;
            stream >> result;
            return result;
        }
        if (s.startsWith(QLatin1String("@Rect("))) {
            const QStringList args = splitArgs(s, 5);
            if (args.size() == 4)
                return QVariant(
                    QRect(args[0].toInt(), args[1].toInt(), args[2].toInt(), args[3].toInt()));
        } else if (s.startsWith(QLatin1String("@Size("))) {
            const QStringList args = splitArgs(s, 5);
            if (args.size() == 2)
                return QVariant(QSize(args[0].toInt(), args[1].toInt()));
        } else if (s.startsWith(QLatin1String("@Point("))) {
            const QStringList args = splitArgs(s, 6);
            if (args.size() == 2)
                return QVariant(QPoint(args[0].toInt(), args[1].toInt()));
        } else if (s == QLatin1String("@Invalid()")) {
            return QVariant();
        }
    }
    // The first "@" is the one variantToString put in front.
    if (s.startsWith(QLatin1String("@@")))
        return QVariant(s.sliced(1));
    return QVariant(s);
}

// A list of plain strings stays a QStringList, with doubled "@" undone. One item with a single "@"
// makes the whole result a QVariantList.
QVariant stringListToVariant(const QStringList& list)
{
    QStringList strings = list;
    for (qsizetype i = 0; i < strings.size(); ++i) {
        const QString& str = strings.at(i);
        if (!str.startsWith(QLatin1Char('@')))
            continue;
        if (str.size() < 2 || str.at(1) != QLatin1Char('@')) {
            QVariantList variants;
            variants.reserve(list.size());
            // Built from list, not from strings, whose earlier items may have lost an "@" already;
            // stringToVariant takes it off itself.
            for (const QString& s : list)
                variants.append(stringToVariant(s));
            return variants;
        }
        strings[i].remove(0, 1);
    }
    return strings;
}

bool validUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder returns a lazy result; storing it as a QString is what makes it run, so hasError
    // has to be asked afterwards.
    const QString text = decoder(bytes);
    return !decoder.hasError();
}

// Line numbers of one file's bytes, counted once: the line ends are found in one pass when
// the first line is told, and each line told after is looked up among them.
class LineNumbers
{
public:
    explicit LineNumbers(QByteArrayView data)
        : data(data)
    {
    }
    qsizetype at(qsizetype start)
    {
        if (!counted) {
            for (qsizetype i = data.indexOf('\n'); i >= 0; i = data.indexOf('\n', i + 1))
                ends.push_back(i);
            counted = true;
        }
        return qsizetype(std::lower_bound(ends.cbegin(), ends.cend(), start) - ends.cbegin()) + 1;
    }

private:
    QByteArrayView data;
    bool counted = false;
    std::vector<qsizetype> ends;
};

// A line of the file for a message: its number and its text, shortened.
QString lineNote(QByteArrayView data, qsizetype start, qsizetype length, LineNumbers& numbers)
{
    const qsizetype number = numbers.at(start);
    const qsizetype shown = qMin<qsizetype>(length, 80);
    // A line may run over line ends; simplified turns them into single blanks, so that the note
    // stays on one line.
    QString text = QString::fromUtf8(data.sliced(start, shown)).simplified();
    if (shown < length)
        text += QStringLiteral("...");
    return QString::number(number) + QStringLiteral(": ") + text;
}

// A value's text that, written on a line of its own, reads back as itself: one that ended
// the file inside quotes or with an escaping backslash would take in the lines after it.
bool standsAlone(const QByteArray& text)
{
    // Tried out with readLine itself: the line must end just before the added "\n". An open quote
    // as in "k="a" takes that line end in and gives a length of 5 instead of 4.
    const QByteArray line = "k=" + text + '\n';
    qsizetype pos = 0;
    Line read;
    QList<qsizetype> comments;
    return readLine(line, pos, read, comments) && read.start == 0 && read.length == line.size() - 1
        && comments.isEmpty();
}

} // namespace

// Drops empty parts, so "/a//b/" and "a/b" reach the same entry. A key of slashes alone becomes
// empty, which setValue ignores and remove takes as everything.
QString IniText::normalKey(const QString& key)
{
    QString result;
    result.reserve(key.size());
    for (const QString& part : key.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (!result.isEmpty())
            result += QLatin1Char('/');
        result += part;
    }
    return result;
}

// Lists are written item by item with commas between. A QVariantList of one goes through
// variantToString as a whole instead, since one item without a comma would read back as a bare
// value. An empty list becomes "@Invalid()" and reads back as an invalid value.
QByteArray IniText::valueText(const QVariant& value)
{
    QByteArray text;
    const int type = value.metaType().id();
    if (type == QMetaType::QStringList
        || (type == QMetaType::QVariantList && value.toList().size() != 1)) {
        const QVariantList list = value.toList();
        if (list.isEmpty()) {
            text = "@Invalid()";
        } else {
            for (qsizetype i = 0; i < list.size(); ++i) {
                if (i != 0)
                    text += ", ";
                escapeString(variantToString(list.at(i)), text);
            }
        }
    } else {
        escapeString(variantToString(value), text);
    }
    return text;
}

QVariant IniText::textValue(const QByteArray& text)
{
    // Empty, not null, as QSettings reads it.
    QString string = QStringLiteral("");
    QStringList list;
    if (unescapeStringList(text, string, list))
        return stringListToVariant(list);
    return stringToVariant(string);
}

IniText IniText::parse(const QByteArray& bytes)
{
    IniText result;
    QByteArrayView data(bytes);
    if (data.startsWith("\xef\xbb\xbf")) {
        result.unread << QStringLiteral("1: (byte-order mark)");
        // Offsets from here on count from behind the mark, in the entries as well as in the notes.
        data = data.sliced(3);
    }
    // A line's note is made only for a line that is told.
    LineNumbers numbers(data);
    const auto noteOf = [&](qsizetype start, qsizetype length) {
        return lineNote(data, start, length, numbers);
    };
    // Of two lines giving one key the one QSettings takes wins: sections are taken in name
    // order (a key may be reached from two: "[a]" "b/c=" and "[a/b]" "c="), the lines of
    // one section in file order. Notes of the lines that lose and of values over lines
    // come after the comments' notes, in that order.
    std::vector<std::pair<QString, QString>> later;
    const auto noteLater = [&](const QString& ofSection, const QString& note) {
        later.emplace_back(ofSection, note);
    };
    QString section;
    // A section whose name is no UTF-8 would come back under another name.
    bool sectionBroken = false;
    QList<qsizetype> comments;
    qsizetype pos = 0;
    Line line;
    while (readLine(data, pos, line, comments)) {
        const QByteArrayView text = data.sliced(line.start, line.length);
        const auto note = [&] { return noteOf(line.start, line.length); };
        if (text.startsWith('[')) {
            qsizetype close = text.indexOf(']');
            if (close < 0) {
                result.damaged = true;
                result.lost << note();
                // Without a "]" the rest of the line is taken as the name, so the keys below still
                // get a section.
                close = text.size();
            } else if (!text.sliced(close + 1).trimmed().isEmpty()) {
                result.unread << note();
                // Text behind the "]" is not kept, but the header still opens its section.
                result.lost << note();
            }
            const QByteArrayView name = text.first(close).sliced(1).trimmed();
            sectionBroken = !validUtf8(name);
            if (sectionBroken) {
                result.unread << note();
                result.lost << note();
            }
            // "[General]" holds the keys without a section, so the prefix is empty. A section
            // really called General is written "[%General]", and its name is taken without the "%"
            // in the case it has there.
            if (name.compare("general", Qt::CaseInsensitive) == 0) {
                section.clear();
            } else {
                if (name.compare("%general", Qt::CaseInsensitive) == 0)
                    section = QString::fromLatin1(name.sliced(1));
                else
                    section = unescapeKey(name);
                // With the slash in the prefix, "[]" gives the section "/". Its keys then differ
                // from their normal form and are noted as lost below.
                section += QLatin1Char('/');
            }
            continue;
        }
        if (line.equals < 0) {
            result.damaged = true;
            result.unread << note();
            // A "#" line is a comment to the people who write ini files by hand.
            // One that runs on over a line end (a quote in it) takes in the lines after it.
            if (!text.startsWith('#') || text.contains('\n') || text.contains('\r'))
                result.lost << note();
            continue;
        }
        qsizetype valueStart = line.equals + 1;
        const qsizetype end = line.start + line.length;
        // Blanks in front of the value go here; blanks behind it stay in the stored text and are
        // dropped when it is decoded.
        while (valueStart < end && (data[valueStart] == ' ' || data[valueStart] == '\t'))
            ++valueStart;
        const QByteArrayView keyBytes = data.sliced(line.start, line.equals - line.start).trimmed();
        const QString key = section + unescapeKey(keyBytes);
        // A key that is no UTF-8, or that no lookup can reach, would not come back.
        if (sectionBroken || !validUtf8(keyBytes) || key.isEmpty() || normalKey(key) != key) {
            result.unread << note();
            result.lost << note();
            continue;
        }
        Entry entry;
        entry.text = data.sliced(valueStart, end - valueStart).toByteArray();
        entry.lineStart = line.start;
        entry.lineLength = line.length;
        // Tells later which part of the key came from the header: "a/b/c" has 2 under "[a]" and 4
        // under "[a/b]".
        entry.sectionLength = section.size();
        const auto before = result.entries.find(key);
        if (before != result.entries.end()) {
            const QStringView beforeSection
                = QStringView(before.key()).first(before->sectionLength);
            // The earlier line stays if its section sorts after this one. With "[a/b]" first and
            // "[a]" later, "a/" is less than "a/b/", so the later line loses. Within one section
            // the later line replaces the earlier.
            if (QStringView(section) < beforeSection) {
                noteLater(beforeSection.toString(), note());
                continue;
            }
            noteLater(section, noteOf(before->lineStart, before->lineLength));
        }
        // A value over several lines (an open quote, a backslash at a line's end) took in
        // the lines after it, which are then not read as what they say: QSettings never
        // writes one, so the file is kept aside.
        const bool overLines = entry.text.contains('\n') || entry.text.contains('\r');
        if (overLines)
            noteLater(section, note());
        if (overLines || !standsAlone(entry.text)) {
            // The value is decoded as it was read and then encoded anew, which closes open quotes
            // and escapes line ends, so that the text fits on one line when written.
            entry.value = textValue(entry.text);
            entry.known = true;
            entry.text = valueText(entry.value);
        }
        if (before != result.entries.end())
            *before = entry;
        else
            result.entries.insert(key, entry);
    }
    // readLine noted only where a comment starts, so its end is looked up here. Comments go to
    // unread but not to lost.
    for (const qsizetype comment : std::as_const(comments)) {
        qsizetype end = comment;
        while (end < data.size() && data[end] != '\n' && data[end] != '\r')
            ++end;
        result.unread << lineNote(data, comment, end - comment, numbers);
    }
    std::stable_sort(later.begin(), later.end(),
        [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [ofSection, note] : later) {
        result.unread << note;
        result.lost << note;
    }
    return result;
}

// Gives one block of bytes per section, header included. Blocks after the first begin with an
// empty line, so they can be joined as they are.
QList<QByteArray> IniText::sectionTexts() const
{
    // The keys in name order are in name order within each section; only the sections are put
    // in their own order (a section named as a prefix of another, "a" and "a-b", sorts apart
    // from its keys "a/..."), keeping each one's keys as they come.
    struct Line {
        // Views into the map's keys and pointers to its values, valid as long as entries does not
        // change.
        QStringView section;
        QStringView rest;
        const QByteArray* text;
    };
    std::vector<Line> lines;
    lines.reserve(size_t(entries.size()));
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const QStringView key = it.key();
        // Only the first slash parts section from key: "a/b/c" goes under "[a]" as "b\c". Keys
        // without a slash have an empty section, which sorts first.
        const qsizetype slash = key.indexOf(QLatin1Char('/'));
        lines.push_back(slash < 0 ? Line { QStringView(), key, &it.value().text }
                                  : Line { key.first(slash), key.sliced(slash + 1), &it.value().text });
    }
    std::stable_sort(lines.begin(), lines.end(),
        [](const Line& a, const Line& b) { return a.section < b.section; });
    QList<QByteArray> result;
    // i is moved on by the writing loop at the end of the body, over the lines of one section at a
    // time.
    for (size_t i = 0; i < lines.size();) {
        const QStringView section = lines[i].section;
        QByteArray name;
        escapeKey(section, name);
        // Room for the section's lines at once: a large file is laid without growing each
        // block line by line.
        qsizetype room = name.size() + 8;
        for (size_t j = i; j < lines.size() && lines[j].section == section; ++j)
            room += lines[j].rest.size() + lines[j].text->size() + 2;
        QByteArray block;
        block.reserve(room);
        if (!result.isEmpty())
            block += '\n';
        // QSettings writes any "general" as "[%General]", which reads back as "General":
        // the name's own case is kept, and reads back so in either.
        if (name.isEmpty())
            block += "[General]";
        else if (name.compare("general", Qt::CaseInsensitive) == 0)
            block += "[%" + name + ']';
        else
            block += '[' + name + ']';
        block += '\n';
        for (; i < lines.size() && lines[i].section == section; ++i) {
            escapeKey(lines[i].rest, block);
            block += '=';
            block += *lines[i].text;
            block += '\n';
        }
        result.append(block);
    }
    return result;
}

QByteArray IniText::toBytes() const
{
    return joined(sectionTexts());
}

QByteArray IniText::joined(const QList<QByteArray>& blocks)
{
    // The sizes are summed first, so that the blocks are copied into one allocation.
    qsizetype size = 0;
    for (const QByteArray& block : blocks)
        size += block.size();
    QByteArray bytes;
    bytes.reserve(size);
    for (const QByteArray& block : blocks)
        bytes += block;
    return bytes;
}

// Asks for an entry of exactly this key; the name of a section with keys below it does not count.
bool IniText::contains(const QString& key) const
{
    return entries.contains(normalKey(key));
}

QVariant IniText::value(const QString& key, const QVariant& defaultValue) const
{
    const auto it = entries.constFind(normalKey(key));
    if (it == entries.cend())
        return defaultValue;
    // A value that was set comes back with the type it was set with. One still kept as text is
    // decoded anew on each call, as nothing is stored here.
    return it->known ? it->value : textValue(it->text);
}

// Replaces an entry of the same normal key. Encoding at once means that writing needs the text
// alone.
void IniText::setValue(const QString& key, const QVariant& value)
{
    const QString name = normalKey(key);
    if (name.isEmpty())
        return;
    Entry entry;
    entry.text = valueText(value);
    entry.value = value;
    entry.known = true;
    entries.insert(name, entry);
}

void IniText::remove(const QString& key)
{
    const QString name = normalKey(key);
    if (name.isEmpty()) {
        // An empty key stands for the root, so everything goes.
        entries.clear();
        return;
    }
    // The slash limits the match to whole parts: removing "a" takes "a" and "a/b" but leaves "ab".
    const QString below = name + QLatin1Char('/');
    for (auto it = entries.begin(); it != entries.end();) {
        if (it.key() == name || it.key().startsWith(below))
            it = entries.erase(it);
        else
            ++it;
    }
}

QStringList IniText::keys() const
{
    return entries.keys();
}
