#ifndef SORTDIALOG_H
#define SORTDIALOG_H

#include <QDialog>
#include <QString>

class DataModel;

// Sorts the records of the data file. Until it is written, running it tells the
// user that the command is not available yet.
class SortDialog : public QDialog
{
    Q_OBJECT

public:
    SortDialog(QWidget* parent = nullptr);
    void startDataSort(DataModel* model, int count, int current);
    int currentRecnum() const;

    int exec() override;
};

#endif
