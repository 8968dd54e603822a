#include "textoutput.h"

#include "authorformat.h"
#include "authoroutput.h"
#include "characters.h"
#include "dataitems.h"
#include "datamodel.h"
#include "entrytags.h"
#include "listformat.h"
#include "names.h"
#include "richtextfilter.h"
#include "sourceparser.h"
#include "textextfilter.h"
#include "texttags.h"

#include <QScopedValueRollback>
#include <QTextCodec>
#include <algorithm>

namespace {

int digitCount(qint64 number)
{
    return QString::number(number).size();
}

bool kindAvailable(int kind)
{
    return kind >= TextOutput::PlainText && kind <= TextOutput::TexBibliography;
}

// A list number as the optional argument of \item: TeX specials escaped, and a number
// holding "]" (a pattern such as "[%1]") kept in braces so it does not end the argument.
QString texItemLabel(const QString& number, bool latin1)
{
    TeXTextFilter filter(latin1);
    QString label;
    for (const QChar ch : number)
        label += filter.analyze(ch.unicode());
    if (label.contains(QLatin1Char(']')))
        label = QLatin1Char('{') + label + QLatin1Char('}');
    return QStringLiteral("\\item[") + label + QStringLiteral("] ");
}

// The RTF of one entry, a paragraph of its own: a line end is no break in RTF, so an
// entry that does not end with a line break of its own gets "\par".
QByteArray richTextEntry(const QVector<tagTextTable>& runs)
{
    QByteArray bytes = RichTextFilter().output(runs);
    bool endsWithBreak = false;
    for (auto run = runs.crbegin(); run != runs.crend(); ++run) {
        if (run->tag >= TagItalicOn && run->tag <= TagSubscriptOff)
            continue;
        if (run->tag < 0 && run->text.trimmed().isEmpty())
            continue;
        endsWithBreak = run->tag == TagLineBreak;
        break;
    }
    if (!endsWithBreak)
        bytes += "\\par";
    return bytes + '\n';
}

// The number of digits an RTF list's hanging indent makes room for.
int richTextDigits(int count)
{
    int digits = 1;
    int d = count / 10;
    while (d > 10) {
        d /= 10;
        ++digits;
    }
    return digits;
}

// Whether the text, as the user sees it, ends with ".", "?" or "!".
bool endsWithMark(const QString& text)
{
    const QString plain = shownItemText(text).trimmed();
    return plain.endsWith(QLatin1Char('.')) || plain.endsWith(QLatin1Char('?'))
        || plain.endsWith(QLatin1Char('!'));
}

} // namespace

TextOutput::TextOutput(DataModel* model, int codecIndex, QWidget* parent)
    : model(model)
    , parent(parent)
    , codecIndex(codecIndex)
{
    if (codecIndex != CodeUtf16 && codecIndex != CodeUtf16Bom)
        codec = codecForCode(codecIndex);
}

TextOutput::~TextOutput()
{
    delete authorOutput;
}

// ---------------------------------------------------------------- set-up and templates

void TextOutput::startList(tagListFormat* format, int startNumber, int size)
{
    htmlTags = getTags(QStringLiteral("html"));
    listFormat = format;
    fontSize = size;
    delete authorOutput;
    authorOutput = new AuthorOutput;
    authorOutput->setFormat(format);
    if (startNumber > 0)
        format->startNumber = startNumber;
    setTemplate(false, 0);
    setTemplate(true, 0);
    for (int g = 1; g <= 9; ++g) {
        setTemplate(false, g);
        setTemplate(true, g);
    }
    setListNumberFormat();
}

void TextOutput::setTemplate(bool localLanguage, int groupType)
{
    const QStringList& commands
        = localLanguage ? listFormat->jFormatCommand : listFormat->formatCommand;
    const int offset = localLanguage ? 10 : 0;
    int type = 0;
    QString command = commands.value(0);
    if (groupType < commands.size() && !commands.at(groupType).isEmpty()) {
        command = commands.at(groupType);
        type = groupType;
    }
    templateMap[offset + groupType] = offset + type;
    setEachTemplate(ftemplate(offset + type), command);
}

QList<tagFormatTemplate>* TextOutput::ftemplate(int type)
{
    return &templates[type >= 0 && type < 20 ? type : 0];
}

int TextOutput::templateType(int groupNumber) const
{
    return groupNumber >= 0 && groupNumber < 20 ? templateMap[groupNumber] : templateMap[0];
}

void TextOutput::setEachTemplate(QList<tagFormatTemplate>* list, QString command)
{
    if (command.isEmpty() || !list->isEmpty())
        return;
    const int length = command.size();
    for (int p = 0; p < length; ++p) {
        const QChar c = command.at(p);
        if (c == QLatin1Char('{')) {
            int close = command.indexOf(QLatin1Char('}'), p + 1);
            if (close < 0)
                close = length;
            for (int i = p + 1; i < close; ++i)
                list->append(setValue(8, command.at(i).unicode()));
            p = close;
        } else if (c == QLatin1Char('<')) {
            int close = command.indexOf(QLatin1Char('>'), p + 1);
            if (close < 0)
                close = length - 1;
            const int tag = getInternalTag(command.mid(p, close - p + 1));
            if (tag >= 0)
                list->append(setValue(16, ushort(tag)));
            p = close;
        } else if (c == QLatin1Char('\\')) {
            if (p + 1 >= length)
                return;
            const QChar next = command.at(++p);
            if (next == QLatin1Char('t'))
                list->append(setValue(8, '\t'));
            else if (next == QLatin1Char('n'))
                list->append(setValue(16, TagLineBreak));
            else
                list->append(setValue(8, next.unicode()));
        } else if (c == QLatin1Char('%')) {
            list->append(setValue(2, 0));
        } else if (c == QLatin1Char('#')) {
            list->append(setValue(4, 0));
        } else if (c == QLatin1Char('@')) {
            list->append(setValue(1, 22));
        } else {
            const int item = model ? model->headerID(c) : itemStringInSequence().indexOf(c.toUpper());
            if (item >= 0)
                list->append(setValue(1, ushort(item)));
            else
                list->append(setValue(8, c.unicode()));
        }
    }
}

int TextOutput::getInternalTag(QString markup)
{
    return htmlTags.indexOf(markup.toLower());
}

tagFormatTemplate TextOutput::setValue(int kind, unsigned short value)
{
    tagFormatTemplate element;
    element.kind = short(kind);
    element.value = value;
    return element;
}

void TextOutput::setListNumberFormat()
{
    static const char* const patterns[]
        = { "", "%1", "%1.", "%1,", "%1:", "%1;", "%1)", "%1]", "(%1)", "[%1]" };
    const int n = listFormat ? listFormat->numberFormat : -1;
    pattern = n >= 0 && n < 10 ? QString::fromLatin1(patterns[n]) : QString();
}

// ---------------------------------------------------------------- entries

bool TextOutput::latin1() const
{
    return codecIndex == CodeAscii;
}

int TextOutput::livePhysicalNumber(int row) const
{
    // A row that is not a record of the file (the sample entry's row in a short file)
    // has no ID.
    return model && row >= 1 && row <= model->recordNumber() ? model->physicalNumber(row) : 0;
}

QString TextOutput::setNumberString(int row, int serial, int width)
{
    // A format file may hold any start number: count in 64 bits so none overflows.
    const int stored = listFormat ? listFormat->startNumber : 1;
    const int start = stored == 0 ? 1 : stored;
    QString result;
    if (!pattern.isEmpty())
        result = QString(pattern).replace(QLatin1String("%1"), QString::number(qint64(serial) + start));
    if (listFormat && listFormat->idOutput) {
        const int id = livePhysicalNumber(row);
        const QString number = QLatin1Char('[') + QString::number(id) + QLatin1Char(']');
        result += result.isEmpty() ? number : QLatin1Char(' ') + number;
    }
    if (!pattern.isEmpty() && width >= 1) {
        const int blanks = width - digitCount(qint64(serial) + stored);
        if (blanks > 0)
            result.prepend(QString(blanks, QLatin1Char(' ')));
    }
    return result;
}

QString TextOutput::numberPrefix(const QString& number, int kind) const
{
    if (number.isEmpty())
        return QString();
    switch (kind) {
    case PlainText:
        return number + QLatin1Char(' ');
    case RichText:
    case Html:
        return number + QLatin1Char('\t');
    case TexList:
        return number;
    default:
        return QString();
    }
}

QString TextOutput::paragraphStart(const QString& prefix, int width) const
{
    if (prefix.isEmpty())
        return QStringLiteral("<p>");
    const QString margin = QString::number(12 * (width + 1));
    return QStringLiteral("<p style=\"margin-left: ") + margin
        + QStringLiteral("px; text-indent: -") + margin
        + QStringLiteral("px; margin-top: 0px; margin-bottom: 0px;\">") + htmlEscaped(prefix);
}

QString TextOutput::htmlRuns(const QVector<tagTextTable>& runs) const
{
    // Each entry closes what it opened, so that no tag runs on into the next entry.
    QString text;
    for (const tagTextTable& run : balanceTags(runs))
        text += run.tag < 0 ? htmlEscaped(run.text) : htmlTags.value(run.tag);
    return text;
}

QVariant TextOutput::list(
    int row, int serial, int width, int kind, qint64 duplicateOf, QString duplicateText)
{
    if (!kindAvailable(kind) || !model)
        return QVariant();
    tagDataItems record;
    model->clearItems(&record, PlainAccess);
    if (model->getRecord(row, &record) != 0)
        return QVariant();
    // The items as stored, shared until the blanking changes one.
    tagDataItems stored = record;
    const QString note = blankForReader(&record, kind);
    const QString prefix = numberPrefix(setNumberString(row, serial, width), kind);

    QVector<tagTextTable> runs;
    if (duplicateOf < 1) {
        const QScopedValueRollback<bool> directions(closesDirections,
            kind == RichText || kind == Html
                || (kind == PlainText && (!codec || codec->canEncode(QChar(0x202C)))));
        const QScopedValueRollback<bool> breaks(breaksEndParagraphs, kind == PlainText);
        runs = setListPhrases(&record, row);
        // Named only where the entry written changed: the list format may leave out the item
        // that held what was blanked.
        if (!note.isEmpty() && runTexts(setListPhrases(&stored, row)) != runTexts(runs))
            addChangedRow(&blanked, note, short(row));
    } else {
        const QString number = QString::number(duplicateOf);
        QString text = duplicateText.isEmpty() ? QStringLiteral("duplicated record: see %1")
                                               : duplicateText.replace(QLatin1Char('#'),
                                                   QLatin1String("%1"));
        // One replacement: nothing the number brings in is expanded again.
        text.replace(QLatin1String("%1"), number);
        runs.append({ -1, text });
        runs.append({ TagLineBreak, htmlTags.value(TagLineBreak) });
    }

    switch (kind) {
    case PlainText: {
        // A line break between words is a blank, so that they do not run together; one
        // at the end, or beside a blank, adds nothing.
        QString text = prefix;
        bool pendingBlank = false;
        for (const tagTextTable& run : runs) {
            if (run.tag == TagLineBreak) {
                pendingBlank = !text.isEmpty() && !text.back().isSpace();
            } else if (run.tag < 0 && !run.text.isEmpty()) {
                if (pendingBlank && !run.text.front().isSpace())
                    text += QLatin1Char(' ');
                pendingBlank = false;
                text += run.text;
            }
        }
        return textConvert(text + QLatin1Char('\n'), true);
    }
    case RichText:
        if (!prefix.isEmpty())
            runs.prepend({ -1, prefix });
        return QVariant(richTextEntry(runs));
    case TexList:
        return textConvert(texItemLabel(prefix, latin1()) + TeXTextFilter(latin1()).output(runs)
                + QLatin1Char('\n'),
            false);
    case TexBibliography:
        return textConvert(bibitemStart(QString::number(livePhysicalNumber(row)))
                + TeXTextFilter(latin1()).output(runs) + QLatin1Char('\n'),
            false);
    default:
        return htmlConvert(
            paragraphStart(prefix, width) + htmlRuns(runs) + QStringLiteral("</p>\n"));
    }
}

QString TextOutput::blankForReader(tagDataItems* record, int kind)
{
    // Each list as its reader needs it (readerNeeds): pdflatex stops at a control or format
    // character, HTML parsers refuse a control character, RTF readers take it for markup; a
    // plain-text list keeps them and loses only halves of surrogate pairs.
    const OutputReader reader = kind == PlainText ? OutputReader::PlainText
        : kind == RichText                        ? OutputReader::Rtf
        : kind == Html                            ? OutputReader::Html
                                                  : OutputReader::TeX;
    BlankedCharacters counted;
    for (QString& text : record->item)
        ::blankForReader(text, reader, &counted);
    for (QString* text : { &record->authorList, &record->editorList, &record->keySeparator })
        ::blankForReader(*text, reader, &counted);
    return blankedNote(counted);
}

QString TextOutput::runTexts(const QVector<tagTextTable>& runs)
{
    QString text;
    for (const tagTextTable& run : runs)
        text += run.text + QChar(run.tag < 0 ? 0 : 1);
    return text;
}

QString TextOutput::bibitemStart(const QString& label) const
{
    QString base = model ? strippedNode(model->databaseFileName()) : QString();
    // A key is read into a control sequence name: TeX's specials and letters beyond ASCII
    // (which inputenc turns into commands) stop pdflatex there, so each becomes "-".
    for (QChar& c : base) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E || QStringView(u"\\{}%~^$&#").contains(c))
            c = QLatin1Char('-');
    }
    return QStringLiteral("\\bibitem{") + base + QLatin1Char(':') + label
        + QStringLiteral("} ");
}

QVariant TextOutput::exceptionList(int row, int serial, int width, int kind, QString message)
{
    if (!kindAvailable(kind))
        return QVariant();
    const QString number = setNumberString(row, serial, width);
    const QString prefix = numberPrefix(number, kind);
    if (kind == PlainText)
        return textConvert(prefix + message + QLatin1Char('\n'), true);
    if (kind == RichText)
        return QVariant(richTextEntry({ { -1, prefix }, { -1, message } }));
    if (kind == TexList || kind == TexBibliography) {
        const QVector<tagTextTable> runs { { -1, message } };
        const QString start = kind == TexList
            ? texItemLabel(number, latin1())
            : bibitemStart(
                number.isEmpty() ? QString() : QLatin1Char('[') + number + QStringLiteral("] "));
        return textConvert(start + TeXTextFilter(latin1()).output(runs) + QLatin1Char('\n'), false);
    }
    return htmlConvert(
        paragraphStart(prefix, width) + htmlEscaped(message) + QStringLiteral("</p>\n"));
}

QVariant TextOutput::header(int kind, int count)
{
    const QString listTitle = listFormat ? listFormat->listTitle : QString();
    const QString title = listTitle.isEmpty() ? QString() : listTitle + QStringLiteral("\n\n");
    if (kind == PlainText) {
        if (!codec) {
            const QString mark = codecIndex == CodeUtf16Bom ? QString(QChar(0xFEFF)) : QString();
            return mark + title;
        }
        QByteArray bytes = textConvert(title, false).toByteArray();
        if (codecIndex == CodeUtf8Bom)
            bytes.prepend("\xEF\xBB\xBF");
        return bytes;
    }
    if (kind == Html) {
        QString head = QStringLiteral("<HTML><BODY leftmargin=\"20\">"
                                      "<meta http-equiv=\"Content-Type\" content=\"text/html; "
                                      "charset=")
            + htmlCharset(codecIndex) + QStringLiteral("\">");
        if (!title.isEmpty())
            head += htmlEscaped(listTitle) + QStringLiteral("\n\n<br><br>");
        return htmlConvert(head);
    }
    if (kind == RichText) {
        QString text = listTitle;
        return RichTextFilter().setHeader(text, fontSize, richTextDigits(count));
    }
    return QVariant();
}

QVariant TextOutput::footer(int kind)
{
    if (kind == PlainText)
        return textConvert(QStringLiteral("\n"), false);
    if (kind == Html)
        return textConvert(QStringLiteral("</BODY></HTML>"), false);
    if (kind == RichText)
        return QVariant(RichTextFilter().end() + '\n');
    return QVariant();
}

QString TextOutput::htmlEscaped(const QString& text)
{
    if (!text.contains(QLatin1Char('&')) && !text.contains(QLatin1Char('<'))
        && !text.contains(QLatin1Char('>')))
        return text;
    QString result;
    result.reserve(text.size() + 16);
    for (const QChar c : text) {
        if (c == QLatin1Char('&'))
            result += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            result += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            result += QLatin1String("&gt;");
        else
            result += c;
    }
    return result;
}

QString TextOutput::htmlCharset(int codecIndex)
{
    switch (codecIndex) {
    case CodeShiftJis:
        return QStringLiteral("Shift_JIS");
    case CodeUtf8:
    case CodeUtf8Bom:
        return QStringLiteral("UTF-8");
    case CodeUtf16:
    case CodeUtf16Bom:
        return QStringLiteral("UTF-16");
    case CodeEucJp:
        return QStringLiteral("EUC-JP");
    default:
        return QStringLiteral("ISO-8859-1");
    }
}

// ---------------------------------------------------------------- encoding

QString TextOutput::htmlReferences(const QString& text, int codecIndex)
{
    if (lostCharacterCount(text, codecIndex) == 0)
        return text;
    QString held;
    held.reserve(text.size() + 16);
    const int n = int(text.size());
    for (int i = 0; i < n;) {
        int end = i + 1;
        if (text.at(i).isHighSurrogate() && end < n && text.at(end).isLowSurrogate())
            ++end;
        const QString character = text.mid(i, end - i);
        i = end;
        const bool lone = character.size() == 1 && character.at(0).isSurrogate();
        if (character.at(0).unicode() < 0x80 || lone
            || lostCharacterCount(character, codecIndex) == 0)
            held += character;
        else
            held += QStringLiteral("&#") + QString::number(character.toUcs4().value(0))
                + QLatin1Char(';');
    }
    return held;
}

QVariant TextOutput::htmlConvert(const QString& text)
{
    return textConvert(codec && !textPieces ? htmlReferences(text, codecIndex) : text, false);
}

QVariant TextOutput::textConvert(QString text, bool lineFeeding)
{
    const bool wrap = lineFeeding && listFormat && listFormat->lineFeed;
    if (codec && !textPieces) {
        int lostHere = 0;
        const QByteArray bytes = encodeCounting(text, codecIndex, &lostHere);
        lostCount += lostHere;
        if (lostHere > 0)
            lost = mergedLostCharacters(lost, text, codecIndex);
        return wrap ? lineSplit(bytes) : bytes;
    }
    return wrap ? lineSplit(text) : text;
}

namespace {

// Wraps lines at a column: a word joins the line while the line's length plus the word's
// is at most the width; continuation lines start with the indent; a word too long for a
// fresh line goes out on a line of its own.
template <typename Text, typename Char>
Text splitLines(const Text& text, int width, int indentWidth, Char newline, Char blank)
{
    // An odd stored indent must not make every continuation line huge.
    const Text indent(qBound(0, indentWidth, 1000), blank);
    Text output;
    Text current;
    for (const Text& line : text.split(newline)) {
        int n = 0;
        for (const Text& word : line.split(blank)) {
            if (width < current.size() + word.size()) {
                output += current;
                output += newline;
                if (n == 0) {
                    output += word;
                    output += newline;
                    current = indent;
                } else {
                    current = indent + word;
                    n = 1;
                }
            } else {
                if (n > 0)
                    current += blank;
                current += word;
                ++n;
            }
        }
        if (n > 0) {
            output += current;
            output += newline;
            current.clear();
        }
    }
    return output;
}

} // namespace

QByteArray TextOutput::lineSplit(QByteArray text)
{
    const int width = listFormat ? listFormat->columnWidht : 70;
    const int indent = listFormat ? listFormat->indentWidth : 4;
    return splitLines<QByteArray, char>(text, width, indent, '\n', ' ');
}

QString TextOutput::lineSplit(QString text)
{
    const int width = listFormat ? listFormat->columnWidht : 70;
    const int indent = listFormat ? listFormat->indentWidth : 4;
    return splitLines<QString, QChar>(text, width, indent, QLatin1Char('\n'), QLatin1Char(' '));
}

// ---------------------------------------------------------------- citations

void TextOutput::startCitation(tagAuthorFormat* format)
{
    delete authorOutput;
    authorOutput = new AuthorOutput;
    authorOutput->setFormat(format);
}

QString TextOutput::cite(int row)
{
    if (!model || !authorOutput)
        return QString();
    tagDataItems record;
    model->clearItems(&record, FullAccess);
    if (model->getRecord(row, &record) != 0)
        return QString();
    return authorOutput->cite(&record);
}

QString TextOutput::setCiteNumbers(QVector<int> numbers)
{
    QStringList texts;
    for (const int n : numbers)
        texts << QString::number(n);
    const QString joined = texts.join(QStringLiteral(", "));
    if (pattern.isEmpty())
        return joined;
    return QString(pattern).replace(QLatin1String("%1"), joined);
}

void TextOutput::setCiteNumberFormat()
{
    const int n = listFormat ? listFormat->numberFormat : 0;
    pattern = n >= 1 && n <= 4 ? QStringLiteral("%1") : QString();
}

// ---------------------------------------------------------------- text runs

QVector<tagTextTable> TextOutput::setListPhrases(tagDataItems* record, int row)
{
    QVector<tagTextTable> runs;
    if (!listFormat)
        return runs;
    int group = model ? model->groupNumber(record->item[8]) : 0;
    if (group < 0)
        group = 0;
    const QList<tagFormatTemplate>* list = ftemplate(templateType(group));
    // Whether the item just written ends with its own full stop, question or exclamation
    // mark: a "." the template puts right after it would double it.
    bool itemEndsWithMark = false;
    for (const tagFormatTemplate& element : *list) {
        QString text;
        const bool afterMark = itemEndsWithMark;
        if (element.kind != 16)
            itemEndsWithMark = false;
        switch (element.kind) {
        case 2:
            text = QString::number(row);
            break;
        case 4:
            text = QString::number(livePhysicalNumber(row));
            break;
        case 8:
            if (element.value == '.' && afterMark)
                continue;
            text = QChar(element.value);
            break;
        case 16:
            runs.append({ int(element.value), htmlTags.value(element.value) });
            continue;
        case 1:
            text = itemText(element.value, record, row, group);
            itemEndsWithMark = endsWithMark(text);
            // A field's direction ends with the field: an override or isolate it leaves
            // open would turn the fields after it (a year "2004" into "4002").
            if (closesDirections)
                text = closeDirections(text, breaksEndParagraphs);
            break;
        default:
            continue;
        }
        if (!text.isEmpty())
            runs += splitString(text);
    }
    return runs;
}

QString TextOutput::itemText(int item, tagDataItems* record, int row, int groupNumber)
{
    const QString& group = record->item[8];
    switch (item) {
    case 0:
        return record->item[0];
    case 3:
        return setSourceString(record, groupNumber);
    case 7:
        return listFormat->listUpper ? upperOutsideTags(record->item[7]) : record->item[7];
    case 2:
        return listFormat->titleUpper ? upperOutsideTags(record->item[2]) : record->item[2];
    case 13:
        return authorOutput->output(setDupFirst(record->item[1], AuthorSeparatorKind), group);
    case 14:
        return authorOutput->output(setDupSecond(record->item[1], AuthorSeparatorKind), group);
    case 15:
    case 16: {
        const QString title = item == 15 ? setDupFirst(record->item[2], TitleSeparatorKind)
                                         : setDupSecond(record->item[2], TitleSeparatorKind);
        return listFormat->titleUpper ? upperOutsideTags(title) : title;
    }
    case 18: {
        QString journal = model ? model->getItemString(18, record, row) : QString();
        return setJournalString(journal);
    }
    case 21: {
        QString pages = model ? model->getItemString(21, record, row) : QString();
        return setPageString(pages);
    }
    default:
        return model ? model->getItemString(item, record, row) : record->item[item];
    }
}

QString TextOutput::setHtmlString(tagDataItems* record, int row)
{
    return htmlRuns(setListPhrases(record, row));
}

int TextOutput::findTag(QString& text)
{
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('<') || c == QLatin1Char('\t'))
            return i;
    }
    return -1;
}

QVector<tagTextTable> TextOutput::splitString(QString& text)
{
    // Read as the record editor reads item text: a tag in any case is an effect, a typed
    // one and a closing tag that closes nothing are text.
    QVector<tagTextTable> runs;
    for (const ItemTextPiece& piece : itemTextPieces(text)) {
        if (piece.tag >= 0) {
            runs.append({ piece.tag, htmlTags.value(piece.tag) });
            continue;
        }
        const QStringList parts = piece.text.split(QLatin1Char('\t'));
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0)
                runs.append({ -1, QStringLiteral("\t") });
            if (!parts.at(i).isEmpty())
                runs.append({ -1, parts.at(i) });
        }
    }
    return runs;
}

QString TextOutput::setSourceString(tagDataItems* record, int groupNumber)
{
    const int g = groupNumber >= 10 ? groupNumber - 10 : groupNumber;
    const QString& source = record->item[3];
    if (g != 0 && g != 1)
        return setDupFirst(source, SourceSeparatorKind);
    if (listFormat->soPunctuation == 0)
        return listFormat->sourceUpper ? upperOutsideTags(source) : source;
    const QString& group = record->item[8];
    const QChar type = group.size() > 1 ? group.at(1) : QChar();
    QString journal = getNameVolPage(source, 18, type);
    const QString volume = getNameVolPage(source, 19, type);
    QString pages = getNameVolPage(source, 21, type);
    journal = setJournalString(journal);
    if (listFormat->pageAbbreviate || listFormat->useStartPageOnly)
        pages = setPageString(pages);
    return journal + QLatin1Char(' ') + volume + QLatin1Char(':') + pages;
}

QString TextOutput::setJournalString(QString& name)
{
    if (listFormat->soPunctuation == 0)
        return listFormat->sourceUpper ? upperOutsideTags(name) : name;
    QStringList words;
    QString word;
    for (const QChar c : name + QLatin1Char(' ')) {
        if (!c.isSpace()) {
            word += c;
            continue;
        }
        if (word.isEmpty())
            continue;
        if (listFormat->soPunctuation == 1 && !word.endsWith(QLatin1Char('.')))
            word += QLatin1Char('.');
        else if (listFormat->soPunctuation == 2 && word.endsWith(QLatin1Char('.')))
            word.chop(1);
        words << word;
        word.clear();
    }
    const QString result = words.join(QLatin1Char(' '));
    return listFormat->sourceUpper ? upperOutsideTags(result) : result;
}

QString TextOutput::setPageString(QString& pages)
{
    const QStringList parts = pages.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (listFormat->pageAbbreviate && parts.size() == 2
        && parts.at(0).size() == parts.at(1).size()) {
        const QString& first = parts.at(0);
        const QString& last = parts.at(1);
        int i = 0;
        while (i < first.size() && first.at(i) == last.at(i))
            ++i;
        // A range that ends where it starts is one page.
        if (i == first.size())
            return first;
        return first + QLatin1Char('-') + last.mid(i);
    }
    if (listFormat->useStartPageOnly)
        return parts.value(0);
    return pages;
}
