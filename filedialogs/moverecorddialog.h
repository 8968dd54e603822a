#ifndef MOVERECORDDIALOG_H
#define MOVERECORDDIALOG_H

#include <QDialog>
#include <QString>

class DataModel;

// Asks for the new position of the current record. Until it is written, running it tells the
// user that the command is not available yet.
class MoveRecordDialog : public QDialog
{
    Q_OBJECT

public:
    MoveRecordDialog(int current, int count, QWidget* parent = nullptr);
    int result() const;

    int exec() override;
};

#endif
