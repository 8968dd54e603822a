#ifndef WRITENUMBERFORMATDIALOG_H
#define WRITENUMBERFORMATDIALOG_H

#include "dataitems.h"
#include "ui_writenumberformatdialog.h"

#include <QDialog>
#include <QString>
#include <QVector>

class DataModel;

// Citation marks on the clipboard: one mark per record, in the style stored under
// "select"/"formatNumber" (and "parenthesis" for curly brackets), which is read again at
// every write. The dialog chooses the style and the select-when-written flag, which the
// main window keeps.
class WriteNumberFormatDialog : public QDialog, public Ui::WriteNumberFormatDialog
{
    Q_OBJECT

public:
    WriteNumberFormatDialog(bool selectFlag, QWidget* parent = nullptr);
    bool selectWhenWritten() const;

    // Reads the style and the bracket choice from the settings file.
    static void readParameters();
    // The mark of one record: the buffer holds its stored items, physical is its number.
    static QString setNumber(DataModel* model, QString& baseName, DATAITEMS* record, int physical);
    // The marks of the records at these logical numbers, in this order, joined by single
    // blanks, on the clipboard (an empty text when there are none).
    static void writeNumbers(DataModel* model, QString& baseName, QVector<short> logicalNumbers);
    // The mark of the record at this logical number (from 1) on the clipboard.
    static void writeNumber(DataModel* model, QString& baseName, int logicalNumber);

    // The stored style and bracket choice as last read (tests).
    static int style();
    static bool curlyBrackets();

public slots:
    void setParameters();
    void help();

private:
    bool selectFlag;
};

#endif
