#ifndef IMPORTDIALOG_H
#define IMPORTDIALOG_H

#include <QDialog>
#include <QString>
#include <QVector>

class DataModel;

// The import options. Until it is written, running it tells the
// user that the command is not available yet.
class ImportDialog : public QDialog
{
    Q_OBJECT

public:
    ImportDialog(DataModel* model, QString settingsFolder, QWidget* parent = nullptr);
    QVector<int> results() const;

    int exec() override;
};

#endif
