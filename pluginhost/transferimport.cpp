/*
 * Reads records from transfer text in a file or on the clipboard, either one item per line with an
 * empty line after each record, or one record per line split at tabs, bars or commas. startImport
 * opens the input, passes over a header and delivers the first record through readFile, which is
 * then called once per further record. readFile gives each line to setText, whose answer tells
 * whether the record is complete. All layouts store through setItem, which turns a position in the
 * text into an item number by way of the list the constructor builds from the transfer format.
 */
#include "transferimport.h"

#include "dataitems.h"
#include "datamodel.h"
#include "identifiers.h"
#include "linereader.h"
#include "transferformatdialog.h"
#include "transfertext.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

namespace
{
const int GroupItem = 8;
const QString deletedMark = QStringLiteral("[deleted]");

// The first line of the record list's transfer text: "TransferFile" as its first word.
bool isTransferFirstLine(const QString& line)
{
    // The size is compared before the next character is looked at, so a line that is just the word
    // is accepted without reading past its end; a longer word with the same beginning is refused.
    return line.startsWith(transferFile())
        && (line.size() == transferFile().size() || line.at(transferFile().size()) == u' ');
}
} // namespace

TransferImport::TransferImport(DataModel* dataModel, QWidget* parent)
    : transferFormat(TransferFormatDialog::format(dataModel))
{
    Q_UNUSED(parent);
    const QStringList& sequence = transferFormat->itemSequence;
    // The place in itemNumbers is the position in the text, the value is the item stored there. A
    // name without a number in the valid range takes up no position.
    for (int i = 0; i < sequence.size() && i < StoredItemCount; ++i) {
        const int item = dataModel ? dataModel->fieldID(sequence.at(i))
                                   : int(fieldNames().indexOf(sequence.at(i)));
        if (item >= 0 && item < StoredItemCount)
            itemNumbers << item;
    }
    // Indexed by the separator kind, so the order is fixed: 0 line, 1 tab, 2 bar, 3 comma.
    separatorTexts << QStringLiteral("\n") << QStringLiteral("\t") << QStringLiteral("|")
                   << QStringLiteral(",");
}

TransferImport::~TransferImport()
{
    // The reader works on the file through a plain pointer, so it is released first.
    stream.reset();
    file.reset();
}

int TransferImport::layout() const
{
    const int kind = transferFormat->itemSeparator;
    // Any number outside 1 to 3 is read as the layout with one item per line.
    return kind >= 1 && kind <= 3 ? kind : 0;
}

int TransferImport::startImport(QString& fileName, tagDataItems* items, int codecIndex)
{
    // An object serves one import: once a reader exists, a second start is refused.
    if (stream)
        return -1;
    if (!fileName.isEmpty()) {
        file = std::make_unique<QFile>(fileName);
        if (!QFileInfo(fileName).isFile() || !file->open(QIODevice::ReadOnly)) {
            file.reset();
            notStarted = OpenFailed;
            return -1;
        }
        if (!checkCode(file.get(), codecIndex)) {
            file.reset();
            notStarted = codeFailure();
            return -1;
        }
        stream = checkedReader(file.get());
    } else {
        const QClipboard* clipboard = QGuiApplication::clipboard();
        clipboardText = clipboard ? clipboard->text() : QString();
        // The reader gets the address of the text, which is why the text is a member and not a
        // local variable.
        stream = std::make_unique<LineReader>(&clipboardText);
        // The record list's text starts with its "TransferFile" line; the separated
        // layouts come from the export, which writes none.
        if (layout() == 0) {
            QString first;
            if (!stream->readLine(&first) || first.split(u' ').value(0) != transferFile())
                return -1;
        }
    }
    lineCount = 0;
    if (layout() > 0 && transferFormat->neglectFirstLine) {
        QString header;
        stream->readLine(&header);
        // Counting the header keeps readFile from testing the line after it as a possible first
        // line.
        lineCount = 1;
    }
    return readFile(items);
}

// Expects items with modifiedItems at 0, because that mask alone tells whether a record was found.
// With one item per line, "EJ", "Title" and an empty line fill positions 0 and 1, and the empty
// line then ends the record.
int TransferImport::readFile(tagDataItems* items)
{
    if (!stream)
        return -1;
    int position = 0;
    QString line;
    while (stream->readLine(&line)) {
        const bool first = lineCount == 0;
        ++lineCount;
        if (first && isTransferFirstLine(line))
            continue;
        if (setText(line, position, items) == 0) {
            ++position;
            continue;
        }
        // A record that filled no item (empty lines between records) is no record.
        if (items->modifiedItems != 0) {
            cutStoredItems(items);
            return ImportRecord;
        }
        position = 0;
    }
    if (items->modifiedItems == 0)
        return ImportEnd;
    // Reached when the input stops without an empty line after the last record. setText is given
    // that line, answers 1 for a complete record, and the end is added to the same answer.
    const int answer = setText(QString(), position, items) | ImportEnd;
    cutStoredItems(items);
    return answer;
}

int TransferImport::setText(const QString& line, int position, tagDataItems* items)
{
    if (layout() > 0)
        return splitText(line, items, layout());
    if (line.isEmpty())
        return 1;
    // One blank is an empty item; a backslash and a blank is an item of one blank.
    QString text;
    if (line == QLatin1String("\\ "))
        text = QStringLiteral(" ");
    else if (line != QLatin1String(" "))
        text = reformString(line);
    // A line beyond the last configured position is dropped by setItem. An empty item is still
    // stored and marked as modified.
    setItem(position, text, items);
    return 0;
}

bool TransferImport::setItem(int position, const QString& text, tagDataItems* items)
{
    if (position < 0 || position >= itemNumbers.size())
        return false;
    const int item = itemNumbers.at(position);
    // The search starts at index 1, so a text that begins with the mark is kept as it is.
    // "EJ[deleted]" gives 2 and stores "EJ", "A[deleted]" gives 1 and stores "A"; in both cases
    // itemMask carries the deletion.
    const int mark = item == GroupItem ? int(text.indexOf(deletedMark, 1)) : -1;
    if (mark > 0) {
        // The group is its two letters; a shorter one keeps no part of the mark.
        items->itemMask = -1;
        items->item[item] = text.left(qMin(2, mark));
    } else {
        items->item[item] = text;
    }
    items->modifiedItems |= 1 << item;
    return true;
}

int TransferImport::splitText(const QString& line, tagDataItems* items, int separatorKind)
{
    if (separatorKind == 3)
        return splitCSV(line, items);
    // An empty line is no record.
    if (line.isEmpty())
        return 0;
    const QChar separator = separatorTexts.at(separatorKind).at(0);
    if (separator == QLatin1Char('|'))
        return splitBars(line, items);
    // Escapes are converted only after the split, so an escaped tab inside an item does not
    // separate. For "a", tab, "b" and three positions, items 0 and 1 are set and the third stays
    // unmarked; surplus pieces are ignored.
    int start = 0;
    for (int position = 0; position < itemNumbers.size(); ++position) {
        const int end = int(line.indexOf(separator, start));
        setItem(position, reformString(line.mid(start, end < 0 ? -1 : end - start)), items);
        if (end < 0)
            break;
        start = end + 1;
    }
    return 1;
}

// The "|" layout: "\|" is a "|" of the item, not a separator, beside the escapes every
// layout reads ("\t", "\n", "\\"); a backslash before anything else stays.
int TransferImport::splitBars(const QString& line, tagDataItems* items)
{
    const QChar backslash = QLatin1Char('\\');
    QString piece;
    int position = 0;
    const int n = int(line.size());
    for (int i = 0; i < n && position < itemNumbers.size(); ++i) {
        const QChar c = line.at(i);
        // Past the end this is a null character that matches no escape, so a backslash at the end
        // of the line is kept. The line a\|b|c gives the items "a|b" and "c".
        const QChar next = i + 1 < n ? line.at(i + 1) : QChar();
        if (c == QLatin1Char('|')) {
            setItem(position++, piece, items);
            piece.clear();
        } else if (c != backslash) {
            piece += c;
        } else if (next == QLatin1Char('t')) {
            piece += QLatin1Char('\t');
            ++i;
        } else if (next == QLatin1Char('n')) {
            piece += QLatin1String("<br>");
            ++i;
        } else if (next == backslash || next == QLatin1Char('|')) {
            piece += next;
            ++i;
        } else {
            piece += c;
        }
    }
    // The last piece has no bar after it. It is stored even if empty, so "a|" sets the second item
    // to an empty text.
    if (position < itemNumbers.size())
        setItem(position, piece, items);
    return 1;
}

// The export writes each item between double quotes with its quotes doubled; text after
// a closing quote stays with the piece, so "EJ"[deleted] reads as EJ[deleted].
int TransferImport::splitCSV(const QString& line, tagDataItems* items)
{
    if (line.isEmpty())
        return 0;
    QString piece;
    int position = 0;
    // Between quotes a comma is text and a doubled quote stands for one: "a ""b"", c",d gives the
    // items a "b", c and d. Backslashes are left alone in this layout.
    bool quoted = false;
    const int n = int(line.size());
    for (int i = 0; i < n && position < itemNumbers.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c != u'"')
                piece += c;
            else if (i + 1 < n && line.at(i + 1) == u'"')
                piece += line.at(++i);
            else
                quoted = false;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            setItem(position++, piece, items);
            piece.clear();
        } else {
            piece += c;
        }
    }
    // Unlike in the bar layout, an empty last piece is not stored and leaves its item unmarked.
    if (!piece.isEmpty())
        setItem(position, piece, items);
    return 1;
}

QString TransferImport::reformString(const QString& text)
{
    return TransferText::convertEscapes(text);
}

int TransferImport::codeUsed()
{
    // Clipboard text is already decoded and has no code to report, hence -1, as before a start.
    return stream && file ? stream->codeUsed() : -1;
}
