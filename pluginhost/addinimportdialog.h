#ifndef ADDINIMPORTDIALOG_H
#define ADDINIMPORTDIALOG_H

#include <QDialog>
#include <QString>
#include <QVector>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QVBoxLayout;

class Ui_AddinImportDialog
{
public:
    QVBoxLayout* vboxLayout = nullptr;
    QGroupBox* groupBox = nullptr;
    QLabel* label = nullptr;
    QLineEdit* fileEdit = nullptr;
    QToolButton* openButton = nullptr;
    QLabel* codeLabel = nullptr;
    QComboBox* codeBox = nullptr;
    QCheckBox* readFromClipboardBox = nullptr;
    QCheckBox* avoidTestReadBox = nullptr;
    QCheckBox* deleteDownloadedFileBox = nullptr;
    QGroupBox* optionBox = nullptr;
    QCheckBox* showOptionBox = nullptr;
    QFrame* line = nullptr;
    QLabel* label_2 = nullptr;
    QRadioButton* autoExcludeButton = nullptr;
    QRadioButton* confirmExcludeButton = nullptr;
    QRadioButton* noExcludeButton = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* optionButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* helpButton = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class AddinImportDialog : public Ui_AddinImportDialog
{
};
} // namespace Ui

// How a file downloaded from a literature service, or the clipboard, is imported with the
// reader the import add-in names. The choices are kept in the settings, group
// "addinImport"; only OK writes them.
class AddinImportDialog : public QDialog, public Ui::AddinImportDialog
{
    Q_OBJECT

public:
    AddinImportDialog(QWidget* parent = nullptr);

    // Meaningful after OK.
    QString importFile() const { return fileName; }
    // Read from clipboard, avoid test read, show plug-in options, delete downloaded file.
    QVector<bool> result() const;
    int autoExclude() const { return automaticExclude; }
    int characterCode() const;

public slots:
    void getFileName();
    void setOption();
    void setResult();
    void help();

private:
    QString fileName;
    QString folder;
    bool readFromClipboard = false;
    bool avoidTestRead = false;
    bool showOption = false;
    bool deleteDownloadFile = false;
    int automaticExclude = 1;
};

#endif
