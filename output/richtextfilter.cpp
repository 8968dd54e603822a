#include "richtextfilter.h"

#include "characters.h"
#include "entrytags.h"
#include "messages.h"
#include "richtextfont.h"
#include "richtextfontdialog.h"
#include "texttags.h"

#include <QTextCodec>

namespace {

const QByteArray rtfStart = QByteArrayLiteral("{\\rtf1\\ansi ");
const QByteArray fontTbl = QByteArrayLiteral("{\\fonttbl ");
const QByteArray textEnd = QByteArrayLiteral("}");

// Replacements of U+2070 to U+207F; those without a digit or sign write nothing.
const char* const superSmallChars[16]
    = { "0", "", "", "", "4", "5", "6", "7", "8", "9", "+", "-", "", "", "", "n" };

bool loaded = false;

QByteArray escapedByte(unsigned char byte)
{
    static const char hex[] = "0123456789abcdef";
    QByteArray escape("\\'");
    escape += hex[byte >> 4];
    escape += hex[byte & 0x0F];
    return escape;
}

QByteArray fill(const char* pattern, int number)
{
    return QByteArray(pattern).replace("%1", QByteArray::number(number));
}

} // namespace

RichTextFilter::RichTextFilter()
{
    japaneseCodec = QTextCodec::codecForName("Shift-JIS");
    if (!japaneseCodec)
        japaneseCodec = QTextCodec::codecForName("Shift_JIS");
    if (!loaded && !japaneseCodec)
        Messages::information(nullptr, tr("Warning: Codec for Shift JIS does not exists."),
            tr("Japanese text is not correctly expressed in this system."));
    loaded = true;

    QString alphabet = RichTextFontDialog::alphabetFont();
    QString greek = RichTextFontDialog::greekFont();
    QString japanese = RichTextFontDialog::nonAlphabetFont();
    alphabetFontEntry = "{\\f0\\froman\\fcharset0\\fprq2 " + convertString(alphabet) + ";}";
    greekFontEntry = "{\\f33\\froman\\fcharset161\\fprq2 " + convertString(greek) + ";}";
    japaneseFontEntry = "{\\f28\\fmodern\\fcharset128\\fprq2 " + convertString(japanese) + ";}";

    const QVector<int> numbers = RichTextFont::richTextFontNumbers();
    alphabetSwitch = fill("{\\loch\\f%1 ", numbers.value(0));
    greekSwitch = fill("{\\loch\\af\\dbch\\af\\hich\\f%1 ", numbers.value(2));
    latinSwitch = fill("{\\hich\\f%1 ", numbers.value(0));
    japaneseSwitch = fill("{\\loch\\af\\hich\\af\\dbch\\f%1 ", numbers.value(1));
}

void RichTextFilter::resetWarning()
{
    loaded = false;
}

QByteArray RichTextFilter::header()
{
    return rtfStart + fontTbl + alphabetFontEntry + greekFontEntry + japaneseFontEntry + textEnd
        + '\n';
}

QByteArray RichTextFilter::beginning(int pointSize, int numberDigits)
{
    const QByteArray indent = QByteArray::number(numberDigits * 120 + 320);
    return "{\\pard\\plain \\f0\\fs" + QByteArray::number(2 * pointSize) + " \\fi-" + indent
        + "\\li" + indent + ' ';
}

QVariant RichTextFilter::setHeader(QString& text, int pointSize, int numberDigits)
{
    QByteArray bytes = header() + beginning(pointSize, numberDigits);
    if (text.isEmpty()) {
        bytes += alphabetSwitch + "}\n";
    } else {
        for (const tagTextTable& piece : setFragments(text))
            bytes += setRtfText(piece.tag, piece.text);
        bytes += "\\par \\par\n";
    }
    return QVariant(bytes);
}

QByteArray RichTextFilter::end()
{
    return QByteArrayLiteral("}}\n");
}

int RichTextFilter::analyze(unsigned short c, QString& converted)
{
    if (c == 0x09) {
        converted = QStringLiteral("\\tab ");
        return 1;
    }
    if (c < 0x80) {
        // Control characters of RTF itself are escaped, so item text cannot open or
        // close a group.
        if (c == '\\' || c == '{' || c == '}')
            converted = QLatin1Char('\\') + QChar(c);
        else
            converted = QChar(c);
        return 1;
    }
    if (c >= 0xA0 && c <= 0xFF) {
        converted = QChar(c);
        return 3;
    }
    if (c >= 0x391 && c <= 0x3C8) {
        converted = QChar(ushort(c - 0x350));
        return 2;
    }
    if (c >= 0x2070 && c <= 0x207F) {
        converted = QLatin1String(superSmallChars[c - 0x2070]);
        return 5;
    }
    if (c >= 0x2080 && c <= 0x2089) {
        converted = QChar(ushort('0' + (c - 0x2080)));
        return 6;
    }
    converted = QChar(c);
    return (c >= 0xFF61 && c <= 0xFF9F) ? 4 : 7;
}

QVector<tagTextTable> RichTextFilter::setFragments(QString& text)
{
    QVector<tagTextTable> pieces;
    tagTextTable piece;
    piece.tag = 0;
    bool started = false;
    QString converted;
    for (const QChar ch : text) {
        const int characterClass = analyze(ch.unicode(), converted);
        if (started && characterClass != piece.tag) {
            pieces.append(piece);
            piece.text.clear();
        }
        piece.tag = characterClass;
        piece.text += converted;
        started = true;
    }
    if (started && !piece.text.isEmpty())
        pieces.append(piece);
    return pieces;
}

QByteArray RichTextFilter::setByteArray(unsigned char byte)
{
    return escapedByte(byte);
}

QByteArray RichTextFilter::japaneseBytes(const QString& text) const
{
    QByteArray bytes;
    for (const QChar ch : text) {
        const ushort c = ch.unicode();
        QByteArray encoded;
        if (japaneseCodec) {
            if (japaneseCodec->canEncode(ch))
                encoded = encodeWithCodec(japaneseCodec, QString(ch));
        } else if (c <= 0xFF) {
            encoded = QByteArray(1, char(c));
        }
        if (encoded.isEmpty()) {
            // The code cannot hold it: the character itself, for readers that know it.
            bytes += "\\uc1\\u" + QByteArray::number(qint16(c)) + '?';
            continue;
        }
        for (const char byte : encoded)
            bytes += escapedByte(uchar(byte));
    }
    return bytes;
}

QByteArray RichTextFilter::setRtfText(int characterClass, QString text)
{
    if (text.isEmpty())
        return QByteArray();
    QByteArray bytes;
    switch (characterClass) {
    case -1:
        return text.toLatin1();
    case 1:
        return alphabetSwitch + text.toLatin1() + '}';
    case 2:
        bytes = greekSwitch;
        for (const QChar ch : text)
            bytes += setByteArray(uchar((ch.unicode() + 0x80) & 0xFF));
        return bytes + '}';
    case 3:
        bytes = latinSwitch;
        for (const QChar ch : text)
            bytes += setByteArray(uchar(ch.unicode()));
        return bytes + '}';
    case 4:
    case 7:
        return japaneseSwitch + japaneseBytes(text) + '}';
    case 5:
        return "{\\super " + alphabetSwitch + text.toLatin1() + "}}";
    case 6:
        return "{\\sub " + alphabetSwitch + text.toLatin1() + "}}";
    default:
        return QByteArray();
    }
}

QByteArray RichTextFilter::output(QVector<tagTextTable> runs)
{
    const QStringList tags = getTags(QStringLiteral("rtf"));
    QVector<tagTextTable> work;
    for (tagTextTable& run : balanceTags(runs)) {
        if (run.tag < 0)
            work += setFragments(run.text);
        else if (run.tag == tags.size())
            work.append({ -1, QStringLiteral("\\tab ") });
        else if (run.tag < tags.size())
            work.append({ -1, tags.at(run.tag) });
    }
    QByteArray bytes;
    for (const tagTextTable& piece : std::as_const(work))
        bytes += setRtfText(piece.tag, piece.text);
    return bytes;
}

QByteArray RichTextFilter::convertString(QString& text)
{
    // A character the code cannot hold goes out as itself (\uN), as in the text, never as "?".
    QByteArray bytes;
    for (const QChar ch : text) {
        const bool held = japaneseCodec ? japaneseCodec->canEncode(ch) : ch.unicode() <= 0xFF;
        if (held) {
            bytes += heldBytes(encodeWithCodec(japaneseCodec, QString(ch)));
        } else {
            bytes += "\\uc1\\u" + QByteArray::number(qint16(ch.unicode())) + '?';
        }
    }
    return bytes;
}

QByteArray RichTextFilter::heldBytes(const QByteArray& encoded)
{
    QByteArray bytes;
    for (int i = 0; i < encoded.size(); ++i) {
        const uchar byte = uchar(encoded.at(i));
        if (japaneseCodec && iskanji(byte)) {
            // A lead byte goes out with its trail byte, whatever that is; a lead byte at
            // the very end has no character and is dropped.
            if (i + 1 < encoded.size()) {
                bytes += setByteArray(byte);
                bytes += setByteArray(uchar(encoded.at(++i)));
            }
        } else if (byte >= 0x80) {
            bytes += setByteArray(byte);
        } else if (byte == '\\' || byte == '{' || byte == '}') {
            bytes += '\\';
            bytes += char(byte);
        } else {
            bytes += char(byte);
        }
    }
    return bytes;
}
