#ifndef TRANSFERFORMATDIALOG_H
#define TRANSFERFORMATDIALOG_H

#include "transferformat.h"
#include "ui_transferformatdialog.h"

#include <QDialog>
#include <QStringList>

class DataModel;
class QKeyEvent;

// The transfer format. The statics hold the one process-wide format and read it from
// the settings file (group "formattedText"); the dialog edits that format in place for
// one direction: mode 0 import, 1 export of chosen records, 2 export of all records.
class TransferFormatDialog : public QDialog, public Ui::TransferFormatDialog
{
    Q_OBJECT

public:
    TransferFormatDialog(DataModel* model, int mode, bool partial, QWidget* parent = nullptr);

    // The format, read from the settings file on its first use in the process; the model
    // gives the default field names (the catalogue's when there is none).
    static tagTransferFormat* format(DataModel* model);
    static void readSettings(DataModel* model);
    // The format back as at program start, not loaded (tests).
    static void resetFormat();

public slots:
    void addItem();
    void removeItem();
    void newlineChanged(bool on);
    void commaChanged(bool on);
    void initializeFormat();
    void setFormat();
    void writeSettings();
    void help();
    // Cancel, Escape and the close box: the format goes back to what the dialog showed
    // when it opened.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCheckBox* firstLineBox() const;
    bool& firstLineFlag() const;
    void collapseSpacers(QLayout* row);

    QStringList fieldNameList;
    DataModel* model;
    int mode;
    bool partial;
    tagTransferFormat openedFormat;
    bool openedLoaded = false;
};

#endif
