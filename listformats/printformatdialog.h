#ifndef PRINTFORMATDIALOG_H
#define PRINTFORMATDIALOG_H

#include "listformat.h"
#include "pageformat.h"
#include "ui_printformatdialog.h"

#include <QDialog>
#include <QString>

class DataModel;
class QTableWidgetItem;
class QTextEdit;

// The print format dialog. The statics hold the process-wide page setup, print format and
// records-to-print choice, loaded once from the settings file; the dialog edits them in
// place, so what it takes from its widgets is what the next printout uses.
class PrintFormatDialog : public QDialog, public Ui::PrintFormatDialog
{
    Q_OBJECT

public:
    PrintFormatDialog(DataModel* model, int currentRecord, QWidget* parent = nullptr);
    ~PrintFormatDialog() override;

    static tagPageFormat* pageFormat();
    static tagListFormat* printFormat();
    static int printMethod();
    static void readSettings();
    // False when the settings file could not be saved (the failure is told).
    static bool writeSettings(const QString& file);
    static QString setPageNumberFormat(int style);
    // Page setup and print format at their defaults, loaded (the dialog's default setting).
    static void setDefaultFormat();
    // Everything back as at program start (tests).
    static void resetFormat();

    // Takes every widget's value into the page setup, print format and choice.
    void setFormat();
    // The logical numbers of the records in the two previews.
    int previewNumber() const { return previewRecord; }
    int exceptionNumber() const { return exceptionRecord; }

public slots:
    void initializeFormat();
    void saveFormat();
    void setItem(QTableWidgetItem* item);
    void setFormatWidget(bool alphabetical);
    void renewFormatWidget(bool alphabetical);
    void exchangeOption(bool on);
    void exchangeGroup();
    void readExportFormat();
    void setDefault();
    void construct1();
    void construct2();
    void construct3();
    void example1();
    void example2();
    void example3();
    void setPreview();
    void setPreview2();
    void findNext();
    void help();
    // Cancel, Escape and the close box: everything goes back to what the dialog showed
    // when it opened.
    void reject() override;

private:
    void showPreview(int logical, QTextEdit* view);
    QStringList* shownCommands() const;
    int groupRow() const;
    QString constructed(const QString& command);
    QString example();

    DataModel* dataModel;
    QWidget* callerWidget;
    QString category;
    int previewRecord = 0;
    int exceptionRecord = 0;
    // The values as the dialog showed them on opening, for Cancel.
    tagPageFormat openedPage;
    tagListFormat openedFormat;
    int openedMethod = 0;
};

#endif
