#ifndef SELECTRECORDDIALOG_H
#define SELECTRECORDDIALOG_H

#include <QDialog>
#include <QString>

class DataModel;

// Selects or deselects records given as numbers and ranges. Until it is written, running it tells
// the user that the command is not available yet.
class SelectRecordDialog : public QDialog
{
    Q_OBJECT

public:
    SelectRecordDialog(DataModel* model, QWidget* parent = nullptr);

    int exec() override;
};

#endif
