#ifndef TRANSFERFORMATDIALOG_H
#define TRANSFERFORMATDIALOG_H

#include "transferformat.h"

#include <QDialog>

class DataModel;

// The transfer format. The statics hold the one process-wide format and read it from
// the settings file (group "formattedText"); until the editor is written, running it
// tells the user that the command is not available yet.
class TransferFormatDialog : public QDialog
{
    Q_OBJECT

public:
    // mode 0 import, 1 export of chosen records, 2 export of all records.
    TransferFormatDialog(DataModel* model, int mode, bool partial, QWidget* parent = nullptr);

    // The format, read from the settings file on its first use in the process; the model
    // gives the default field names (the catalogue's when there is none).
    static tagTransferFormat* format(DataModel* model);
    static void readSettings(DataModel* model);
    // The format back as at program start, not loaded (tests).
    static void resetFormat();

    int exec() override;

private:
    DataModel* model;
    int mode;
    bool partial;
};

#endif
