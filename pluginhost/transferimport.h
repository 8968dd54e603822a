#ifndef TRANSFERIMPORT_H
#define TRANSFERIMPORT_H

#include "importsource.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

class DataModel;
class LineReader;
class QFile;
class QWidget;
struct tagTransferFormat;

// Reads records from transfer text, a file or the clipboard, in the layout of the
// current transfer format: one item a line with an empty line after each record, or one
// record a line with its items separated by tabs, "|" or commas. Either way the lines or
// pieces fill the items of the format's item sequence, in order; what lies beyond the
// sequence is ignored.
class TransferImport : public QObject, public ImportSource
{
    Q_OBJECT

public:
    TransferImport(DataModel* dataModel, QWidget* parent);
    ~TransferImport() override;

    int startImport(QString& fileName, tagDataItems* items, int codecIndex) override;
    int readFile(tagDataItems* items) override;
    int failure() const override { return notStarted; }
    int codeUsed() override;

    // Backslash + "t" a tab, backslash + "n" "<br>", a doubled backslash one backslash.
    static QString reformString(const QString& text);

private:
    // The layout in force: 0 one item a line (also for a value outside 0 to 3), 1 tab,
    // 2 "|", 3 comma.
    int layout() const;
    int setText(const QString& line, int position, tagDataItems* items);
    int splitText(const QString& line, tagDataItems* items, int separatorKind);
    int splitCSV(const QString& line, tagDataItems* items);
    int splitBars(const QString& line, tagDataItems* items);
    // Piece number position of a record goes to its item of the sequence, if it has one.
    bool setItem(int position, const QString& text, tagDataItems* items);

    tagTransferFormat* transferFormat;
    QVector<int> itemNumbers;
    QStringList separatorTexts;
    QString clipboardText;
    std::unique_ptr<QFile> file;
    std::unique_ptr<LineReader> stream;
    int lineCount = 0;
    int notStarted = NoFailure;
};

#endif
