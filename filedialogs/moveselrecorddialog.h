#ifndef MOVESELRECORDDIALOG_H
#define MOVESELRECORDDIALOG_H

#include <QDialog>
#include <QString>

class DataModel;

// Moves the selected records to the top or the bottom of the list order. Until it is written,
// running it tells the user that the command is not available yet.
class MoveSelRecordDialog : public QDialog
{
    Q_OBJECT

public:
    MoveSelRecordDialog(DataModel* model, QWidget* parent = nullptr);

    int exec() override;
};

#endif
