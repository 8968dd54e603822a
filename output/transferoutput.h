#ifndef TRANSFEROUTPUT_H
#define TRANSFEROUTPUT_H

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>
#include <functional>

class DataModel;
class QIODevice;
class QTextCodec;
class QWidget;
struct tagTransferFormat;

// Writes records as standard transfer text, the items chosen and ordered by the transfer
// format, to a file in one of the seven character codes or (empty file name) to the
// clipboard. One object serves one run.
class TransferOutput : public QObject
{
    Q_OBJECT

public:
    // parent holds the progress window of a run.
    TransferOutput(
        DataModel* model, QString& dataFile, QString& fileName, QWidget* parent = nullptr);

    // The number of records written, or -1 when the file cannot be written, a record
    // cannot be read or the user stopped the run. An old file of that name stays as it was
    // after any failure; a new file keeps the records before the first unreadable one. A
    // run that lasts shows the window-modal progress "Exporting..." with Stop, as the other
    // exports do; a stopped run writes no file and leaves the clipboard as it was.
    int output(QVector<short> rows, int codecIndex);
    // Whether the last run was stopped by the user.
    bool stopped() const { return wasStopped; }
    // Asked before a file is put in place whose code cannot hold some characters (written
    // as "?"), with the number of records and of characters, as the lists and plug-ins ask;
    // an answer of false drops the file (declined() then tells why -1 came back).
    void setLostCharacterQuestion(std::function<bool(int, int)> question)
    {
        lostQuestion = std::move(question);
    }
    bool declined() const { return lostDeclined; }
    // How long a run goes before its progress window shows (1000 ms); tests shorten it.
    static void setProgressDelay(int milliseconds);
    // Why the last run returned -1, for the caller's message.
    QString errorString() const { return failure; }
    // The rows of the last run whose records could not be read (physical numbers when
    // deleted records are written).
    QVector<short> leftOutRows() const { return leftOut; }
    // The rows whose written items the run changed so that they could be written (halves of
    // surrogate pairs, which no code holds, as blanks: readerNeeds), by what was changed
    // (blankedNote), as TextOutput::changedRecords; physical numbers when deleted records
    // are written.
    QList<QPair<QString, QVector<short>>> changedRecords() const { return blanked; }

    QString setHeader(QIODevice& file, int codecIndex);
    QString setItemSeparator(int kind);
    QString modify(QString& text, QString& separator);
    int save(QIODevice& file, QString& text, int codecIndex, int* lost);

private:
    QString fieldLine(const QString& separator) const;
    QString entry(const struct tagDataItems& record, bool deleted, QString& separator, short row);

    DataModel* model;
    QString dataFileName;
    QString fileName;
    QTextCodec* codec = nullptr;
    tagTransferFormat* format;
    QString failure;
    QVector<short> leftOut;
    QList<QPair<QString, QVector<short>>> blanked;
    QWidget* parent;
    bool wasStopped = false;
    std::function<bool(int, int)> lostQuestion;
    bool lostDeclined = false;
};

#endif
