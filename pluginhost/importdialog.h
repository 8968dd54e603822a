#ifndef IMPORTDIALOG_H
#define IMPORTDIALOG_H

#include <QDialog>
#include <QString>
#include <QVector>

class DataModel;
class QCheckBox;
class QCommandLinkButton;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

class Ui_ImportDialog
{
public:
    QVBoxLayout* vboxLayout = nullptr;
    QGroupBox* groupBox = nullptr;
    QRadioButton* downloadedFileButton = nullptr;
    QRadioButton* formatedTextButton = nullptr;
    QCommandLinkButton* formatedTextLinkButton = nullptr;
    QRadioButton* taggedTextButton = nullptr;
    QCommandLinkButton* taggedTextLinkButton = nullptr;
    QRadioButton* directDownloadButton = nullptr;
    QGroupBox* groupBox_2 = nullptr;
    QRadioButton* testReadButton = nullptr;
    QRadioButton* oneByOneButton = nullptr;
    QRadioButton* continuousButton = nullptr;
    QLabel* label_2 = nullptr;
    QDoubleSpinBox* durationBox = nullptr;
    QLabel* label = nullptr;
    QGroupBox* importBox = nullptr;
    QCheckBox* clipboardBox = nullptr;
    QGroupBox* optionBox = nullptr;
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
class ImportDialog : public Ui_ImportDialog
{
};
} // namespace Ui

// How to import: the kind of input, the reading method and its display interval, the
// clipboard, and what to do with records similar to stored ones. The choices are kept
// for the process and in the settings (group "import"); only OK writes them.
class ImportDialog : public QDialog, public Ui::ImportDialog
{
    Q_OBJECT

public:
    ImportDialog(DataModel* dataModel, QString settingsFolder, QWidget* parent = nullptr);
    // fileType, importMethod, duration (tenths of a second), readFromClipboard (1/0),
    // automaticExclude.
    static QVector<int> results();

public slots:
    void setTaggedText();
    void setFormattedText();
    void setClipboard(bool on);
    void setImport();
    void setOption();
    void help();

private:
    DataModel* dataModel;
    QString settingsFolder;
};

#endif
