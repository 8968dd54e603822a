#ifndef WRITENUMBERFORMATDIALOG_H
#define WRITENUMBERFORMATDIALOG_H

#include <QDialog>
#include <QString>
#include <QVector>

class DataModel;

// The style of citation marks written to the clipboard. Until it is written, running it tells the
// user that the command is not available yet.
class WriteNumberFormatDialog : public QDialog
{
    Q_OBJECT

public:
    WriteNumberFormatDialog(bool selectFlag, QWidget* parent = nullptr);
    bool selectWhenWritten() const;
    static void writeNumber(DataModel* model, QString baseName, int logicalNumber);
    static void writeNumbers(DataModel* model, QString baseName, QVector<int> logicalNumbers);

    int exec() override;

private:
    bool selectFlag;
};

#endif
