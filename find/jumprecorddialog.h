#ifndef JUMPRECORDDIALOG_H
#define JUMPRECORDDIALOG_H

#include <QDialog>
#include <QString>

class DataModel;

// Asks for a record by list number or record ID. Until it is written, running it tells the
// user that the command is not available yet.
class JumpRecordDialog : public QDialog
{
    Q_OBJECT

public:
    JumpRecordDialog(DataModel* model, QWidget* parent = nullptr);
    int result() const;

    int exec() override;
};

#endif
