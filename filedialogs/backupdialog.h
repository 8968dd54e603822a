#ifndef BACKUPDIALOG_H
#define BACKUPDIALOG_H

#include <QDialog>
#include <QString>

class DataModel;

// Backs up the data-file set with its associated files and the settings folder. Until it is
// written, running it tells the user that the command is not available yet.
class BackupDialog : public QDialog
{
    Q_OBJECT

public:
    BackupDialog(
        DataModel* model, QString settingsFolder, QString dataFilePath, QWidget* parent = nullptr);

    int exec() override;
};

#endif
