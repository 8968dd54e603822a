#ifndef BACKUPDIALOG_H
#define BACKUPDIALOG_H

#include <QDialog>
#include <QString>
#include <QStringList>

class DataModel;
class QCommandLinkButton;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class Ui_BackupDialog
{
public:
    QGroupBox* groupBox;
    QRadioButton* dataBackupButton;
    QRadioButton* backupSettingButton;
    QRadioButton* restoreSettingButton;
    QLabel* label_2;
    QLineEdit* iniEdit;
    QLabel* label;
    QLineEdit* directoryEdit;
    QCommandLinkButton* directoryLinkButton;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class BackupDialog : public Ui_BackupDialog
{
};
} // namespace Ui

// Copies the open data-file set with its associated files into a backup folder, or the
// program settings (settings file, memos, format files and logs, translations) into it
// or back from it. The folder is kept in the settings ("backup"/"backupDir") on OK.
class BackupDialog : public QDialog, public Ui::BackupDialog
{
    Q_OBJECT

public:
    BackupDialog(
        DataModel* model, QString settingsFolder, QString dataFilePath, QWidget* parent = nullptr);

    // Copies the settings files in the direction of the mode (1 out, 2 back). Empty on
    // success, else the target that could not be replaced; failed copies are collected.
    QString systemBackup(QString& settingsFolder, QString& backupFolder);
    // Copies the files of source whose names match a pattern (case ignored) into target.
    QString copyOtherFiles(QString& source, QString& target, QStringList patterns);

    // Why the folder cannot take the backup of the mode; empty when it can.
    QString refusal(int mode, const QString& backupFolder) const;
    // The folder offered when none that can take the data file's backup is stored: the
    // folder "backup" beside the set; empty when that cannot be used.
    QString proposedFolder() const;
    QStringList failedCopies() const { return failed; }
    int currentMode() const { return mode; }

public slots:
    void getDir();
    void executeBackup();
    void help();

private:
    QString copyOne(const QString& source, const QString& target);

    int mode = 0;
    DataModel* model;
    QString settingsFolder;
    QString backupFolder;
    QString dataFilePath;
    QString dataFileFolder;
    QStringList failed;
    QStringList reasons; // the system's reason for each failed copy
};

#endif
