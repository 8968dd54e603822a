/*
 * Chooses between two readers by the first line of the input and sends every later line to the one
 * chosen. Until ready is set nothing is decided; isEndNoteExport has a meaning only after that.
 * importSetup must run before each input, because the choice and the line count outlast the
 * previous one.
 */
#include "scholarreader.h"

#include <QRegularExpression>

ScholarReader::ScholarReader()
    : endNote(EndNoteReader::Scholar)
    , ris(RisReader::Scholar)
{
}

void ScholarReader::setFieldSeparators(const QStringList& separators)
{
    endNote.setFieldSeparators(separators);
    ris.setFieldSeparators(separators);
}

void ScholarReader::setMessageHandler(PluginFrame::MessageHandler handler)
{
    messageHandler = std::move(handler);
}

QString ScholarReader::warningTitle()
{
    return QStringLiteral("Warning: data incompatibility error!");
}

QString ScholarReader::warningText()
{
    return QStringLiteral("Data does not contain text sent by Google Scholar.");
}

void ScholarReader::importSetup()
{
    endNote.importSetup();
    ris.importSetup();
    ready = false;
    isEndNoteExport = false;
    cnt = 0;
}

int ScholarReader::importText(QString& line, tagDataItems* record)
{
    if (ready)
        return isEndNoteExport ? endNote.importText(line, record) : ris.importText(line, record);
    // Reached with a count above zero only after the first line was refused: the rest of the input
    // is dropped without a second warning.
    if (cnt++ != 0)
        return 0;
    // A marker line is used up here, whereas a first line that is itself a tag, such as "TY  -
    // JOUR", already holds data and is passed on below.
    if (line == QLatin1String("[Google Scholar output: enw]")) {
        ready = isEndNoteExport = true;
        return 0;
    }
    if (line == QLatin1String("[Google Scholar output: ris]")) {
        ready = true;
        return 0;
    }
    static const QRegularExpression endNoteTag(QStringLiteral("\\A%[0-9A-Z@] "));
    static const QRegularExpression risTag(QStringLiteral("\\A[A-Z][A-Z0-9]  - "));
    if (endNoteTag.match(line).hasMatch()) {
        ready = isEndNoteExport = true;
        return endNote.importText(line, record);
    }
    if (risTag.match(line).hasMatch()) {
        ready = true;
        return ris.importText(line, record);
    }
    if (messageHandler)
        messageHandler(warningTitle(), warningText());
    return 0;
}

QString ScholarReader::leftOutReason() const
{
    return !ready ? QString() : isEndNoteExport ? endNote.leftOutReason() : ris.leftOutReason();
}

int ScholarReader::endOfInput(tagDataItems* record)
{
    // After a refusal the count is no longer zero, so this call yields 0 and does not warn again.
    if (!ready) {
        // An empty input: its first line is this final one.
        QString empty = QStringLiteral("");
        return importText(empty, record);
    }
    return isEndNoteExport ? endNote.endOfInput(record) : ris.endOfInput(record);
}
