#include "characters.h"
#include "datamodel.h"
#include "listformat.h"
#include "listformatdialog.h"
#include "makerefrun.h"
#include "makereftext.h"
#include "richtextfilter.h"
#include "richtextfont.h"
#include "richtextfontdialog.h"
#include "richtextparse.h"
#include "textextfilter.h"
#include "textextparse.h"
#include "textoutput.h"
#include "texttags.h"

#include <QIODevice>
#include <QProgressBar>
#include <algorithm>

namespace
{

// TeX's forms of punctuation that 8-bit codes often lack.
QString texPunctuation(char32_t c)
{
    switch (c) {
    case 0x2013:
        return QStringLiteral("--");
    case 0x2014:
        return QStringLiteral("---");
    case 0x2018:
        return QStringLiteral("`");
    case 0x2019:
        return QStringLiteral("'");
    case 0x201C:
        return QStringLiteral("``");
    case 0x201D:
        return QStringLiteral("''");
    case 0x2026:
        return QStringLiteral("\\ldots{}");
    default:
        return QString();
    }
}

bool isMark(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
        || category == QChar::Mark_Enclosing;
}

} // namespace

int MakeRefRun::outputKind() const
{
    if (manuscriptKind == TeX)
        return theBibliographyOutput ? TextOutput::TexBibliography : TextOutput::TexList;
    return manuscriptKind;
}

int MakeRefRun::setListInsertOffset()
{
    if (manuscriptKind == RichText) {
        // An escaped "\}" is text: the list never goes between its two bytes.
        int last = int(manuscriptBytes.lastIndexOf('}'));
        while (last > 0) {
            int backslashes = 0;
            while (
                last - backslashes - 1 >= 0 && manuscriptBytes.at(last - backslashes - 1) == '\\')
                ++backslashes;
            if (backslashes % 2 == 0)
                break;
            last = int(manuscriptBytes.lastIndexOf('}', last - 1));
        }
        return last > 0 ? last : 0;
    }
    if (manuscriptKind == TeX) {
        // Before the document's real end: not one that a comment, a verbatim block or a
        // switched-off part only shows.
        const QVector<TeXTextParse::Hidden> parts = TeXTextParse::hiddenParts(manuscriptText);
        listNotes.clear();
        listAtEnd = false;
        if (!parts.isEmpty() && parts.last().unclosed)
            listNotes << openPartText(
                parts.last().place, lineOf(manuscriptText, parts.last().start));
        if (!parts.isEmpty() && parts.last().place == QLatin1String("end"))
            return parts.last().start;
        listAtEnd = true;
    }
    return int(manuscriptText.size());
}

bool MakeRefRun::textEntries() const
{
    // The kinds with a form of their own for what an 8-bit code lacks.
    return (manuscriptKind == Html || manuscriptKind == TeX)
        && lostCharacterCount(QStringLiteral("\u4e00\u00e9"), codecIndex) > 0;
}

int MakeRefRun::setRichTextFonts()
{
    RichTextFont font;
    const int offset = font.setRichTextFonts(manuscriptBytes);
    fontEntries.clear();
    if (offset > 0) {
        for (const QByteArray& entry : font.richTextFontSet()) {
            if (!entry.isEmpty())
                fontEntries << entry;
        }
    }
    return offset;
}

QVariant MakeRefRun::textConvert(const QString& text) const
{
    // The manuscript's own text was read in this code and loses nothing; a heading or a
    // format's text may: what goes out as "?" is named at the end.
    int lost = 0;
    const QByteArray bytes = encodeCounting(text, codecIndex, &lost);
    if (lost > 0)
        lostCharacters = mergedLostCharacters(lostCharacters, text, codecIndex);
    return bytes;
}

QVariant MakeRefRun::heldConvert(const QString& given) const
{
    if (lostCharacterCount(given, codecIndex) == 0)
        return textConvert(given);
    // Composed, so that a letter and its accent are one character to hold or to name.
    const QString text = given.normalized(QString::NormalizationForm_C);
    QString held;
    held.reserve(text.size() + 16);
    const int n = int(text.size());
    for (int i = 0; i < n;) {
        int end = i + 1;
        if (text.at(i).isHighSurrogate() && end < n && text.at(end).isLowSurrogate())
            ++end;
        // A mark that has no composed form with its letter stays with it.
        while (manuscriptKind == TeX && end < n && isMark(text.at(end).unicode()))
            ++end;
        const QString character = text.mid(i, end - i);
        i = end;
        if (character.at(0).unicode() < 0x80 && character.size() == 1) {
            held += character;
            continue;
        }
        if (lostCharacterCount(character, codecIndex) == 0) {
            held += character;
            continue;
        }
        QString form;
        // A letter beyond the first plane is one reference; a lone surrogate names none.
        if (manuscriptKind == Html && !(character.size() == 1 && character.at(0).isSurrogate())) {
            const QVector<uint> points = character.toUcs4();
            for (const uint point : points)
                form += QStringLiteral("&#") + QString::number(point) + QLatin1Char(';');
        } else if (manuscriptKind == TeX) {
            form = texLetterOf(character);
            if (form.isEmpty() && character.size() == 1)
                form = texPunctuation(character.at(0).unicode());
        }
        if (form.isEmpty())
            lostCharacters = mergedLostCharacters(lostCharacters, character, codecIndex);
        held += form.isEmpty() ? character : form;
    }
    return textConvert(held);
}

QString MakeRefRun::lostText() const
{
    if (lostCharacters.isEmpty())
        return QString();
    QStringList named;
    for (const QString& character : lostCharacters) {
        const QVector<uint> points = character.toUcs4();
        QStringList codes;
        for (const uint point : points)
            codes << QStringLiteral("U+%1").arg(point, 4, 16, QLatin1Char('0')).toUpper();
        named << character + QStringLiteral(" (") + codes.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return MakeRefText::tr("These characters of the citations and the reference list cannot be "
                           "written in %1 and were written as \"?\": %2")
        .arg(getCodecNames().value(codecIndex), named.join(QStringLiteral(", ")));
}

int MakeRefRun::save(QIODevice& file, const QVariant& value)
{
    QByteArray bytes;
    if (value.typeId() == QMetaType::QByteArray)
        bytes = value.toByteArray();
    else if (value.typeId() == QMetaType::QString)
        bytes = encodeText(value.toString(), CodeUtf16, false);
    else
        return 0;
    if (bytes.isEmpty())
        return 0;
    return file.write(bytes) == bytes.size() ? 0 : -1;
}

int MakeRefRun::saveFragment(QIODevice& file, int from, int to)
{
    const bool rich = manuscriptKind == RichText;
    const int length = rich ? int(manuscriptBytes.size()) : int(manuscriptText.size());
    from = qBound(0, from, length);
    to = qBound(from, to, length);
    int status = 0;
    // The first "#" of each doubled "#" of the manuscript is left out.
    auto d = std::lower_bound(deletePositions.cbegin(), deletePositions.cend(), from);
    while (from < to) {
        const int stop = d != deletePositions.cend() && *d < to ? *d : to;
        if (stop > from) {
            const QVariant piece = rich ? QVariant(manuscriptBytes.mid(from, stop - from))
                                        : textConvert(manuscriptText.mid(from, stop - from));
            if (save(file, piece) != 0)
                status = -1;
        }
        from = stop;
        if (d != deletePositions.cend() && *d == stop) {
            ++from;
            ++d;
        }
    }
    return status;
}

QVariant MakeRefRun::setOutputVariant(const QVector<tagTextTable>& runs) const
{
    QString text;
    switch (manuscriptKind) {
    case RichText:
        return RichTextFilter().output(runs);
    case TeX:
        return heldConvert(TeXTextFilter().output(runs));
    case Html:
        for (const tagTextTable& run : runs)
            text += run.tag < 0 ? TextOutput::htmlEscaped(run.text) : run.text;
        return heldConvert(text);
    default:
        for (const tagTextTable& run : runs) {
            if (run.tag < 0)
                text += run.text;
            else if (run.tag == 0)
                text += QLatin1Char('\n');
        }
        return heldConvert(text);
    }
}

QVariant MakeRefRun::setListVariant(
    DataModel* model, tagListFormat* format, int row, int serial, int width, qint64 repeatOf)
{
    TextOutput output(model, codecIndex, parentWidget);
    output.setTextPieces(textEntries());
    output.startList(format, firstNumber(), 12);
    const QVariant entry = entryConverted(
        output, output.list(row, serial, width, outputKind(), repeatOf, repeatedFormat));
    // What TeX or RTF readers cannot take was blanked in the entry: the log names the record.
    for (const auto& changed : output.changedRecords()) {
        QString text = tr("Record id = %1 in %2: %3.");
        text.replace(QStringLiteral("%1"), QString::number(model->physicalNumber(row)));
        text.replace(QStringLiteral("%3"), changed.first);
        text.replace(QStringLiteral("%2"), model->databaseFileName());
        writeLog(text);
    }
    return entry;
}

QVariant MakeRefRun::entryConverted(TextOutput& output, const QVariant& entry) const
{
    if (entry.typeId() == QMetaType::QString && textEntries())
        return heldConvert(entry.toString());
    lostCharacters
        = mergedLostCharacters(lostCharacters, output.lostCharacters().join(QString()), codecIndex);
    return entry;
}

QVariant MakeRefRun::setExceptionVariant(
    DataModel* model, tagListFormat* format, int row, int serial, int width, QString text)
{
    TextOutput output(model, codecIndex, parentWidget);
    output.setTextPieces(textEntries());
    output.startList(format, firstNumber(), 12);
    QVariant entry
        = entryConverted(output, output.exceptionList(row, serial, width, outputKind(), text));
    if (manuscriptKind == RichText) {
        // The paragraph ends as RTF, not as escaped text of the entry, and only once: the
        // entry may end its paragraph itself.
        QByteArray bytes = entry.toByteArray();
        if (bytes.endsWith('\n'))
            bytes.chop(1);
        if (bytes.endsWith("\\par"))
            bytes.chop(4);
        entry = bytes + QByteArray("\\par \n");
    }
    return entry;
}

QVariant MakeRefRun::unnumberedItem(const QVariant& entry)
{
    static const QString start = QStringLiteral("\\bibitem{");
    if (entry.typeId() == QMetaType::QString) {
        QString text = entry.toString();
        const int close = int(text.indexOf(QStringLiteral("} ")));
        if (text.startsWith(start) && close > 0)
            text.replace(0, close + 2, QStringLiteral("\\item[] "));
        return text;
    }
    QByteArray bytes = entry.toByteArray();
    const int close = int(bytes.indexOf("} "));
    if (bytes.startsWith(start.toLatin1()) && close > 0)
        bytes.replace(0, close + 2, "\\item[] ");
    return bytes;
}

int MakeRefRun::outputList(QIODevice& file)
{
    int status = 0;
    auto put = [&](const QVariant& value) {
        if (save(file, value) != 0)
            status = -1;
    };
    const int rows = int(recordTable.size());
    // Room for the digits of the last number, which counts from the start number.
    const int width = int(QString::number(qint64(firstNumber()) + qMax(rows, 1) - 1).size());

    tagListFormat* format = nullptr;
    {
        ListFormatDialog editor(model, parentWidget);
        editor.startListFormat(1, listWithNumber);
        format = ListFormatDialog::listFormat();
    }
    if (!format)
        return -1;

    const QString lineBreak
        = manuscriptKind == Html ? QStringLiteral("<br>") : QStringLiteral("\n");
    // The title starts a paragraph of its own, without the bullets, indents or formatting of
    // the manuscript's last paragraph.
    if (manuscriptKind == RichText)
        put(QByteArray(RichTextParse::endsParagraph(manuscriptBytes, listInsertOffset)
                ? "\\pard\\plain "
                : "\\par\\pard\\plain "));
    put(setOutputVariant({ { 0, lineBreak }, { 0, lineBreak }, { -1, format->listTitle },
        { 0, lineBreak }, { 0, lineBreak } }));

    if (manuscriptKind == RichText) {
        const QString size = QString::number(2 * RichTextFontDialog::fontSize());
        QString opening;
        if (listNumbered) {
            const QString indent = QString::number(width * 120 + 320);
            opening = QStringLiteral("{\\pard\\plain \\f0\\fs") + size + QStringLiteral(" \\fi-")
                + indent + QStringLiteral("\\li") + indent + QLatin1Char(' ');
        } else {
            opening = QStringLiteral("{\\pard\\plain \\f0\\fs") + size + QLatin1Char(' ');
        }
        put(opening.toLatin1());
    } else if (manuscriptKind == TeX) {
        put(heldConvert(theBibliographyOutput ? QStringLiteral("\n\\begin{thebibliography}{9}\n")
                                              : QStringLiteral("\n\\begin{list}{}{}\n")));
        // TeX numbers bibliography items itself, from 1: it is told where the list starts.
        if (theBibliographyOutput && firstNumber() > 1)
            put(textConvert(QStringLiteral("\\setcounter{enumiv}{%1}\n").arg(firstNumber() - 1)));
    }

    setProgress(0);
    // Group citations number their groups, not the entries; the format keeps this.
    if (groupCitation)
        format->numberFormat = 0;
    // The group of each row: with group citations every mark has its row, in citation order,
    // and a mark whose group index does not rise opens the next group, as the citations count.
    QVector<int> rowGroups;
    if (groupCitation) {
        int previous = -1;
        for (int n = 0; n < rows && n < recordPositions.size(); ++n) {
            const int index = recordPositions.at(n).groupIndex;
            rowGroups << (rowGroups.isEmpty() ? 0 : rowGroups.last() + (index <= previous ? 1 : 0));
            previous = index;
        }
    }
    for (int n = 0; n < rows; ++n) {
        setProgress(100 * n / (rows + 1));
        const tagRecordTable& row = recordTable.at(n);
        if (n < rowGroups.size() && (n == 0 || rowGroups.at(n) != rowGroups.at(n - 1))) {
            const QString heading
                = QStringLiteral("[group %1]").arg(qint64(firstNumber()) + rowGroups.at(n));
            // A \bibitem is numbered by LaTeX: a heading is an item with an empty label, which
            // LaTeX does not count.
            if (manuscriptKind == TeX && theBibliographyOutput)
                put(textConvert(QStringLiteral("\\item[] ") + heading + QLatin1Char('\n')));
            else
                put(setExceptionVariant(row.model, format, 0, 0, width, heading));
        }
        const qint64 repeated = row.repeatOf >= 1 ? repeatNumber(row.repeatOf, rowGroups) : 0;
        QVariant entry = row.record >= 1 && row.model
            ? setListVariant(
                row.model, format, row.model->logicalNumber(row.record), n, width, repeated)
            : setExceptionVariant(row.model, format, 0, n, width, setExceptionMessage(row.record));
        // Group citations cite the groups' numbers: LaTeX must not number the entries.
        if (groupCitation && manuscriptKind == TeX && theBibliographyOutput)
            entry = unnumberedItem(entry);
        put(entry);
    }

    if (manuscriptKind == TeX)
        put(textConvert(theBibliographyOutput ? QStringLiteral("\\end{thebibliography}")
                                              : QStringLiteral("\\end{list}")));
    setProgress(100);
    return status;
}
