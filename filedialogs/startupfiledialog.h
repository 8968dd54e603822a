#ifndef STARTUPFILEDIALOG_H
#define STARTUPFILEDIALOG_H

#include <QDialog>
#include <QString>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class Ui_StartupFileDialog
{
public:
    QGroupBox* groupBox;
    QRadioButton* clearButton;
    QRadioButton* setCurrentButton;
    // The start-up file stored now.
    QLabel* storedLabel;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class StartupFileDialog : public Ui_StartupFileDialog
{
};
} // namespace Ui

// Makes the data file open in the window the one the program opens when it starts
// without a file on its command line ("files"/"startupFile"), or clears that setting.
// It opens showing what is stored: "clear" chosen when no file is stored, "set current"
// when the file open is the one stored, neither when another is; OK writes only a choice
// the user changed, so OK untouched keeps the stored file.
class StartupFileDialog : public QDialog, public Ui::StartupFileDialog
{
    Q_OBJECT
public:
    explicit StartupFileDialog(QWidget* parent = nullptr);
    void setStartupFile(QString& path);

private slots:
    void setFile();
    void help();

private:
    QString currentFile;
    QString storedFile;
};

#endif
