#ifndef FILEDIFFERENCEDIALOG_H
#define FILEDIFFERENCEDIALOG_H

#include <QDialog>
#include <QString>
#include <QVector>

class DataModel;

// The comparison with another data file. Until it is written, running it tells the
// user that the command is not available yet.
class FileDifferenceDialog : public QDialog
{
    Q_OBJECT

public:
    FileDifferenceDialog(DataModel* model, QString dataFilePath, QWidget* parent = nullptr);
    QString targetFile() const;
    QVector<int> result() const;
    QVector<int> uniqueRecords() const;

    int exec() override;
};

#endif
