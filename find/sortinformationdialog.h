#ifndef SORTINFORMATIONDIALOG_H
#define SORTINFORMATIONDIALOG_H

#include <QDialog>
#include <QString>

class DataModel;

// Shows and keeps the stored sort information. Until it is written, running it tells the
// user that the command is not available yet.
class SortInformationDialog : public QDialog
{
    Q_OBJECT

public:
    SortInformationDialog(DataModel* model, QWidget* parent = nullptr);

    int exec() override;
};

#endif
