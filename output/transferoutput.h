#ifndef TRANSFEROUTPUT_H
#define TRANSFEROUTPUT_H

#include <QObject>
#include <QString>
#include <QVector>

class DataModel;
class QIODevice;
class QTextCodec;
struct tagTransferFormat;

// Writes records as standard transfer text, the items chosen and ordered by the transfer
// format, to a file in one of the seven character codes or (empty file name) to the
// clipboard. One object serves one run.
class TransferOutput : public QObject
{
    Q_OBJECT

public:
    TransferOutput(DataModel* model, QString& dataFile, QString& fileName);

    // The number of records written, or -1 when the file cannot be written or a record
    // cannot be read. After a read failure the records before it stay in the file; after
    // a write failure an old file of that name stays as it was.
    int output(QVector<short> rows, int codecIndex);
    // Why the last run returned -1, for the caller's message.
    QString errorString() const { return failure; }

    QString setHeader(QIODevice& file, int codecIndex);
    QString setItemSeparator(int kind);
    QString modify(QString& text, QString& separator);
    int save(QIODevice& file, QString& text, int codecIndex);

private:
    QString fieldLine(const QString& separator) const;
    QString entry(const struct tagDataItems& record, bool deleted, QString& separator);

    DataModel* model;
    QString dataFileName;
    QString fileName;
    QTextCodec* codec = nullptr;
    tagTransferFormat* format;
    QString failure;
};

#endif
