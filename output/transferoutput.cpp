#include "transferoutput.h"

#include "characters.h"
#include "datamodel.h"
#include "opensets.h"
#include "plaintext.h"
#include "savefilecommit.h"
#include "targetfile.h"
#include "transferformatdialog.h"
#include "waitcursor.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTextCodec>

namespace
{

const QString deletedMark = QStringLiteral("[deleted]");

int transferProgressDelay = 1000;

// How often the progress window takes its value and the window's events: setting it for
// every record would cost more than writing the record.
const int transferProgressPeriod = 50;

// The escapes the transfer import reads: "\t" a tab, "\n" a line break, "\\" a backslash
// and, in the "|" layout, "\|" a "|". A backslash that would begin one of them (or stand
// before the separator that follows the item, or before a tab written as "\t") is
// doubled; a tab or "|" that would split the line is written as its escape.
QString escaped(const QString& text, const QString& separator)
{
    const QChar backslash = QLatin1Char('\\');
    const bool bar = separator == QLatin1String("|");
    const bool oneLine = separator != QLatin1String("\n");
    QString out;
    out.reserve(text.size() + 8);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        if (c == backslash) {
            const bool beginsEscape = next == QLatin1Char('t') || next == QLatin1Char('n')
                || next == backslash || (bar && next == QLatin1Char('|'))
                || (oneLine && (next.isNull() || next == QLatin1Char('\t')));
            out += beginsEscape ? QStringLiteral("\\\\") : QString(c);
        } else if (oneLine && c == QLatin1Char('\t')) {
            out += QStringLiteral("\\t");
        } else if (bar && c == QLatin1Char('|')) {
            out += QStringLiteral("\\|");
        } else {
            out += c;
        }
    }
    return out;
}
} // namespace

TransferOutput::TransferOutput(
    DataModel* model, QString& dataFile, QString& fileName, QWidget* parent)
    : model(model)
    , dataFileName(QString(dataFile)
                       .replace(QLatin1Char('\r'), QLatin1Char(' '))
                       .replace(QLatin1Char('\n'), QLatin1Char(' ')))
    , fileName(fileName)
    , format(TransferFormatDialog::format(model))
    , parent(parent)
{
}

void TransferOutput::setProgressDelay(int milliseconds)
{
    transferProgressDelay = milliseconds;
}

QString TransferOutput::setHeader(QIODevice& file, int codecIndex)
{
    if (!file.isOpen())
        return QString();
    return codecIndex == CodeUtf8Bom || codecIndex == CodeUtf16Bom ? QString(QChar(0xFEFF))
                                                                   : QString();
}

QString TransferOutput::setItemSeparator(int kind)
{
    switch (kind) {
    case 1:
        return QStringLiteral("\t");
    case 2:
        return QStringLiteral("|");
    case 3:
        return QStringLiteral(",");
    default:
        return QStringLiteral("\n");
    }
}

QString TransferOutput::modify(QString& text, QString& separator)
{
    QString t = text;
    if (t.isEmpty())
        return separator == QLatin1String("\n") ? QStringLiteral(" ") : t;
    t.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    t.replace(QLatin1Char('\r'), QLatin1String("<br>"));
    t.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    if (separator != QLatin1String(","))
        t = escaped(t, separator);
    // One item a line writes an empty item as one blank: an item of one blank goes as a
    // backslash and a blank, and an item that is just those two with its backslash doubled.
    if (separator == QLatin1String("\n")) {
        if (t == QLatin1String(" "))
            return QStringLiteral("\\ ");
        if (t == QLatin1String("\\ "))
            return QStringLiteral("\\\\ ");
    }
    if (separator == QLatin1String(",")) {
        t.replace(QLatin1Char('"'), QLatin1String("\"\""));
        t = QLatin1Char('"') + t + QLatin1Char('"');
    }
    return t;
}

int TransferOutput::save(QIODevice& file, QString& text, int codecIndex, int* lost)
{
    // The mark goes in front by itself, never again with a later piece.
    const QByteArray bytes = encodeCounting(text, codecIndex, lost);
    if (bytes.isEmpty())
        return 0;
    const qint64 written = file.write(bytes);
    if (written == bytes.size())
        return 0;
    // A write cut short (a full disk) sets no error; writing the rest does, with the
    // system's reason.
    if (written >= 0)
        file.write(bytes.constData() + written, bytes.size() - written);
    return -1;
}

QString TransferOutput::fieldLine(const QString& separator) const
{
    QString line;
    for (int i = 0; i < format->itemSequence.size(); ++i) {
        const QString& name = format->itemSequence.at(i);
        if (model->fieldID(name) < 0)
            continue;
        if (i > 0)
            line += separator;
        line += name;
    }
    return line + QLatin1Char('\n');
}

QString TransferOutput::entry(
    const tagDataItems& record, bool deleted, QString& separator, short row)
{
    QString line;
    BlankedCharacters counted;
    for (const QString& name : format->itemSequence) {
        const int item = model->fieldID(name);
        if (item < 0)
            continue;
        QString text = record.item[item];
        blankForReader(text, OutputReader::TransferText, &counted);
        if (deleted && item == 8 && separator == QLatin1String(",")) {
            // The mark goes inside the quotes, so the line stays valid CSV.
            text += deletedMark;
            line += modify(text, separator);
        } else {
            line += modify(text, separator);
            if (deleted && item == 8)
                line += deletedMark;
        }
        line += separator;
    }
    addChangedRow(&blanked, blankedNote(counted), row);
    return line + QLatin1Char('\n');
}

int TransferOutput::output(QVector<short> rows, int codecIndex)
{
    failure.clear();
    wasStopped = false;
    lostDeclined = false;
    const bool raw = format->exportDeleted;
    if (raw) {
        rows.clear();
        const int total = model->totalPhysicalRecordNumber();
        for (int p = 1; p <= total; ++p)
            rows << short(p);
    }
    if (codecIndex < CodeAscii || codecIndex > CodeEucJp)
        codecIndex = CodeUtf16;
    codec = codecIndex == CodeUtf16 || codecIndex == CodeUtf16Bom ? nullptr
                                                                  : codecForCode(codecIndex);

    const bool toFile = !fileName.isEmpty();
    // An old file is replaced only by a run that wrote every record; until then it stays
    // whole.
    leftOut.clear();
    blanked.clear();
    // A file of an open data-file set is never replaced by transfer text.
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
    QString clip;
    // Characters the file's code cannot hold, counted as they are written.
    int lostRecords = 0;
    int lostCharacters = 0;
    auto put = [&](QString text) {
        if (!toFile) {
            clip += text;
            return true;
        }
        int lost = 0;
        const bool written = save(file.device(), text, codecIndex, &lost) == 0;
        lostRecords += lost > 0 ? 1 : 0;
        lostCharacters += lost;
        return written;
    };
    auto writeFailed = [&]() {
        failure = file.errorString();
        file.cancelWriting();
        return -1;
    };

    WaitCursor wait;
    if (toFile) {
        if (codecIndex == CodeUtf8Bom && !writeWhole(file.device(), QByteArray("\xEF\xBB\xBF", 3)))
            return writeFailed();
        if (codecIndex == CodeUtf16Bom && !writeWhole(file.device(), QByteArray("\xFF\xFE", 2)))
            return writeFailed();
    }
    const int kind = format->itemSeparator;
    QString separator = setItemSeparator(kind);
    if (!toFile && kind == 0) {
        const int first = rows.isEmpty() ? 0 : rows.first();
        clip += QStringLiteral("TransferFile %1 %2 %3\n")
                    .arg(QString::number(rows.size()), QString::number(first), dataFileName);
    }
    if (format->exportFirstLine && kind > 0 && !put(fieldLine(separator)))
        return writeFailed();

    QProgressDialog progress(parent);
    makePlain(&progress);
    progress.setLabelText(tr("Exporting..."));
    progress.setCancelButtonText(tr("Stop"));
    progress.setRange(0, int(rows.size()));
    progress.setMinimumDuration(transferProgressDelay);
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);
    QElapsedTimer sinceValue;
    sinceValue.start();

    tagDataItems record;
    record.accessKind = raw ? RawAccess : PlainAccess;
    for (int i = 0; i < rows.size(); ++i) {
        if (sinceValue.elapsed() >= transferProgressPeriod || transferProgressDelay == 0) {
            progress.setValue(i);
            sinceValue.restart();
        }
        if (progress.wasCanceled()) {
            // Stopped: an old file stays as it was, a new one is not made, and the
            // clipboard keeps what it held.
            wasStopped = true;
            failure = tr("the export was stopped");
            if (toFile)
                file.cancelWriting();
            return -1;
        }
        const short row = rows.at(i);
        bool read = false;
        if (raw)
            read = model->getRawRecord(row, &record) >= 0;
        else
            read = row >= 1 && row <= model->recordNumber() && model->getRecord(row, &record) >= 0;
        if (!read) {
            // The run fails; the rows after it are only read, so that every unreadable
            // record can be named.
            if (leftOut.isEmpty())
                failure = tr("record %1 cannot be read").arg(row);
            leftOut << row;
            continue;
        }
        if (leftOut.isEmpty() && !put(entry(record, raw && record.logicalNumber <= 0, separator, row)))
            return writeFailed();
    }
    if (!leftOut.isEmpty()) {
        // A new file keeps the records before the first unreadable one; an old file stays
        // as it was; the clipboard gets nothing.
        if (toFile && replacing)
            file.cancelWriting();
        else if (toFile)
            file.commit(&failure);
        return -1;
    }
    if (!toFile) {
        QApplication::clipboard()->setText(clip);
        return rows.size();
    }
    if (lostCharacters > 0 && lostQuestion && !lostQuestion(lostRecords, lostCharacters)) {
        lostDeclined = true;
        failure = tr("the export was not wanted with \"?\"");
        file.cancelWriting();
        return -1;
    }
    // The reason is the system's word for what the sync or rename met, not the cancelled
    // file's "Unknown error".
    if (!file.commit(&failure))
        return -1;
    return rows.size();
}
