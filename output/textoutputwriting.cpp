#include "characters.h"
#include "dataitems.h"
#include "datamodel.h"
#include "listprinter.h"
#include "opensets.h"
#include "plaintext.h"
#include "savefilecommit.h"
#include "targetfile.h"
#include "textoutput.h"
#include "waitcursor.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMimeData>
#include <QProgressDialog>
#include <QTextCodec>

namespace {

int progressDelay = 1000;

// Window-modal, shown only for runs longer than a second, no cancel button; closing it
// cancels the run.
void setUpProgress(QProgressDialog& progress, const QString& label, int count)
{
    progress.setLabelText(label);
    progress.setCancelButton(nullptr);
    progress.setRange(0, count);
    progress.setMinimumDuration(progressDelay);
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
}

int digitsOf(int count)
{
    return count < 10 ? 1 : QString::number(count).size();
}

} // namespace

void TextOutput::setProgressDelay(int milliseconds)
{
    progressDelay = milliseconds;
}

int TextOutput::save(QIODevice& file, QVariant piece)
{
    QByteArray bytes;
    if (piece.typeId() == QMetaType::QByteArray) {
        bytes = piece.toByteArray();
    } else if (piece.typeId() == QMetaType::QString) {
        // 16-bit units, little-endian, whatever the machine.
        bytes = encodeText(piece.toString(), CodeUtf16, false);
    } else {
        return 0;
    }
    if (bytes.isEmpty())
        return 0;
    return writeWhole(file, bytes) ? 0 : -1;
}

int TextOutput::save(QString& text, QByteArray& bytes, QVariant piece, int kind)
{
    if (piece.typeId() == QMetaType::QByteArray) {
        const QByteArray b = piece.toByteArray();
        if (kind == RichText || kind == Html) {
            bytes += b;
        } else {
            // Text in an 8-bit code is decoded with that code, not taken as Latin-1.
            const int zero = b.indexOf('\0');
            const QByteArray head = zero < 0 ? b : b.left(zero);
            text += codec ? codec->toUnicode(head) : QString::fromLatin1(head);
        }
    } else if (piece.typeId() == QMetaType::QString) {
        text += piece.toString();
    }
    return 0;
}

QString TextOutput::htmlToPlain(const QString& html)
{
    QString plain;
    plain.reserve(html.size());
    bool inTag = false;
    // The tag's name, its letters up to the first other character.
    QString tagName;
    bool nameDone = false;
    // A line break parts words by one blank, as in a plain-text list: none beside a blank.
    bool pendingBlank = false;
    for (const QChar c : html) {
        if (inTag) {
            if (c == QLatin1Char('>')) {
                inTag = false;
                if (tagName.compare(QLatin1String("br"), Qt::CaseInsensitive) == 0)
                    pendingBlank = true;
            } else if (!nameDone && c.isLetter() && tagName.size() < 3) {
                tagName += c;
            } else {
                nameDone = true;
            }
        } else if (c == QLatin1Char('<')) {
            inTag = true;
            tagName.clear();
            nameDone = false;
        } else {
            if (pendingBlank && !plain.isEmpty() && !plain.back().isSpace() && !c.isSpace())
                plain += QLatin1Char(' ');
            pendingBlank = false;
            plain += c;
        }
    }
    plain.replace(QLatin1String("&lt;"), QLatin1String("<"));
    plain.replace(QLatin1String("&gt;"), QLatin1String(">"));
    plain.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return plain;
}

int TextOutput::output(QString fileName, QVector<short> rows, int kind)
{
    const bool toFile = !fileName.isEmpty();
    if (!toFile && (kind == RichText || (kind == Html && !codec))) {
        // The clipboard takes HTML in UTF-8, never RTF; the switch is for good.
        kind = Html;
        codecIndex = CodeUtf8;
        codec = codecForCode(CodeUtf8);
    }
    // The old file stays whole until the new one is complete, and is replaced only by a
    // list that holds every record.
    failure.clear();
    lostCount = 0;
    lostDeclined = false;
    blanked.clear();
    int lostEntries = 0;
    // A file of an open data-file set is never replaced by a list.
    if (toFile && !(failure = OpenSets::refusal(fileName)).isEmpty())
        return -1;
    // A pipe or a device is written into, never replaced.
    TargetFile file(fileName);
    if (toFile && !file.open()) {
        failure = file.errorString();
        return -1;
    }
    const QFileInfo target(fileName);
    const bool replacing = toFile && !file.isDirect() && (target.exists() || target.isSymLink());
    QString text;
    QByteArray bytes;
    auto write = [&](const QVariant& piece) {
        if (!toFile)
            return save(text, bytes, piece, kind);
        const int result = save(file.device(), piece);
        // The reason is read before the save file is dropped, which forgets it.
        if (result < 0 && failure.isEmpty())
            failure = file.errorString();
        return result;
    };

    // An HTML file in a UTF-16 code starts with its byte-order mark, or browsers cannot
    // read it.
    if (toFile && kind == Html && !codec && write(QString(QChar(0xFEFF))) < 0)
        return -1;
    if (write(header(kind, rows.size())) < 0)
        return -1;

    WaitCursor wait;
    QProgressDialog progress(parent);
    makePlain(&progress);
    setUpProgress(progress, tr("Exporting..."), rows.size());
    const int width = digitsOf(rows.size());
    leftOut.clear();
    for (int i = 0; i < rows.size(); ++i) {
        progress.setValue(i);
        if (progress.wasCanceled())
            return -1;
        // A record that cannot be read gives no entry; the caller names it.
        const int lostBefore = lostCount;
        const QVariant entry = list(rows.at(i), i, width, kind, 0, QString());
        lostEntries += lostCount > lostBefore ? 1 : 0;
        if (!entry.isValid())
            leftOut << rows.at(i);
        else if (write(entry) < 0)
            return -1;
    }
    const int written = int(rows.size() - leftOut.size());
    if (progress.wasCanceled() || (replacing && !leftOut.isEmpty()))
        return -1;
    if (write(footer(kind)) < 0)
        return -1;
    if (toFile && lostCount > 0 && lostQuestion && !lostQuestion(lostEntries, lostCount)) {
        lostDeclined = true;
        file.cancelWriting();
        return -1;
    }
    if (toFile)
        return file.commit(&failure) ? written : -1;

    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    if (kind == Html) {
        auto* data = new QMimeData;
        data->setData(QStringLiteral("text/html"), bytes);
        if (codec)
            data->setText(htmlToPlain(codec->toUnicode(bytes)));
        clipboard->setMimeData(data);
    } else {
        clipboard->setText(text);
    }
    return written;
}

QStringList TextOutput::print(QVector<short> rows, QFont font)
{
    printReadFailed = false;
    failedRow = 0;
    QStringList pages;
    pages << header(Html, rows.size()).toString();

    WaitCursor wait;
    QProgressDialog progress(parent);
    makePlain(&progress);
    setUpProgress(progress, tr("Sending data to printer..."), rows.size());
    const int d = digitsOf(rows.size());
    const QFontMetrics metrics(font);
    const QString sample(d, QLatin1Char('8'));
    const int indent = metrics.horizontalAdvance(
        htmlToPlain(setNumberString(0, sample.toInt(), d)) + QLatin1Char(' '));
    QElapsedTimer sinceTurn;
    sinceTurn.start();
    for (int i = 0; i < rows.size(); ++i) {
        progress.setValue(i);
        if (progress.wasCanceled())
            return QStringList();
        // The window repaints before the progress window shows; input waits for it.
        if (sinceTurn.elapsed() > 25) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            sinceTurn.restart();
        }
        const int row = rows.at(i);
        tagDataItems record;
        model->clearItems(&record, PlainAccess);
        if (model->getRecord(row, &record) != 0) {
            printReadFailed = true;
            failedRow = row;
            return QStringList();
        }
        const QString number = setNumberString(row, i, d) + QLatin1Char(' ');
        const int w = metrics.horizontalAdvance(number);
        QString block = QStringLiteral("<div style=\"margin-left: %1px; text-indent: -%2px; "
                                       "line-height: 1.5; margin-top: 0px; margin-bottom: 0px;\">")
                            .arg(indent)
                            .arg(w);
        // A line or paragraph separator in a field breaks the line within the entry: as a
        // paragraph of its own it would split the entry in two.
        block += htmlEscaped(number) + QLatin1Char(' ')
            + entryAsOneBlock(setHtmlString(&record, row)) + QStringLiteral("\n</div>");
        pages << block;
    }
    if (progress.wasCanceled())
        return QStringList();
    pages << footer(Html).toString();
    return pages;
}
