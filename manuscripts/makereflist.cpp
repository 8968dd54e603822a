#include "characters.h"
#include "datamodel.h"
#include "listformat.h"
#include "listformatdialog.h"
#include "makerefrun.h"
#include "richtextfilter.h"
#include "richtextfont.h"
#include "richtextfontdialog.h"
#include "richtextparse.h"
#include "textextfilter.h"
#include "textextparse.h"
#include "textoutput.h"

#include <QIODevice>
#include <QProgressBar>
#include <algorithm>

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
        const int end = TeXTextParse::documentEnd(manuscriptText);
        if (end >= 0)
            return end;
    }
    return int(manuscriptText.size());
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
    return encodeText(text, codecIndex, false);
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
        return textConvert(TeXTextFilter().output(runs));
    case Html:
        for (const tagTextTable& run : runs)
            text += run.tag < 0 ? TextOutput::htmlEscaped(run.text) : run.text;
        return textConvert(text);
    default:
        for (const tagTextTable& run : runs) {
            if (run.tag < 0)
                text += run.text;
            else if (run.tag == 0)
                text += QLatin1Char('\n');
        }
        return textConvert(text);
    }
}

QVariant MakeRefRun::setListVariant(
    DataModel* model, tagListFormat* format, int row, int serial, int width, int repeatOf)
{
    TextOutput output(model, codecIndex, parentWidget);
    output.startList(format, startNumber, 12);
    return output.list(row, serial, width, outputKind(), repeatOf, repeatedFormat);
}

QVariant MakeRefRun::setExceptionVariant(
    DataModel* model, tagListFormat* format, int row, int serial, int width, QString text)
{
    TextOutput output(model, codecIndex, parentWidget);
    output.startList(format, startNumber, 12);
    QVariant entry = output.exceptionList(row, serial, width, outputKind(), text);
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

int MakeRefRun::outputList(QIODevice& file)
{
    int status = 0;
    auto put = [&](const QVariant& value) {
        if (save(file, value) != 0)
            status = -1;
    };
    const int rows = int(recordTable.size());
    const int width = int(QString::number(rows).size());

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
        put(textConvert(theBibliographyOutput ? QStringLiteral("\n\\begin{thebibliography}{9}\n")
                                              : QStringLiteral("\n\\begin{list}{}{}\n")));
    }

    setProgress(0);
    // Group citations number their groups, not the entries; the format keeps this.
    if (groupCitation)
        format->numberFormat = 0;
    int groups = 0;
    for (int n = 0; n < rows; ++n) {
        setProgress(100 * n / (rows + 1));
        const tagRecordTable& row = recordTable.at(n);
        if (groupCitation && n < recordPositions.size() && recordPositions.at(n).groupIndex == 0) {
            ++groups;
            put(setExceptionVariant(
                row.model, format, 0, 0, width, QStringLiteral("[group %1]").arg(groups)));
        }
        if (row.record >= 1 && row.model)
            put(setListVariant(
                row.model, format, row.model->logicalNumber(row.record), n, width, row.repeatOf));
        else
            put(setExceptionVariant(
                row.model, format, 0, n, width, setExceptionMessage(row.record)));
    }

    if (manuscriptKind == TeX)
        put(textConvert(theBibliographyOutput ? QStringLiteral("\\end{thebibliography}")
                                              : QStringLiteral("\\end{list}")));
    setProgress(100);
    return status;
}
