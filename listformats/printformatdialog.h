#ifndef PRINTFORMATDIALOG_H
#define PRINTFORMATDIALOG_H

#include "listformat.h"
#include "pageformat.h"

#include <QDialog>
#include <QString>

class DataModel;

// The print format and page setup. The statics hold the process-wide page setup, print
// format and records-to-print choice, loaded once from the settings file. Until the
// dialog is written it accepts without showing, and the choice is the selected records
// when there are any, else the current record.
class PrintFormatDialog : public QDialog
{
    Q_OBJECT

public:
    PrintFormatDialog(DataModel* model, int currentNumber, QWidget* parent = nullptr);

    static tagPageFormat* pageFormat();
    static tagListFormat* printFormat();
    static int printMethod();
    static void readSettings();
    static void writeSettings(const QString& file);
    static QString setPageNumberFormat(int style);
    // Page setup and print format at their defaults, loaded (the dialog's default setting).
    static void setDefaultFormat();
    // Everything back as at program start (tests).
    static void resetFormat();

    int exec() override;

private:
    DataModel* model;
};

#endif
