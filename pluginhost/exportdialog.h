#ifndef EXPORTDIALOG_H
#define EXPORTDIALOG_H

#include <QDialog>
#include <QString>
#include <QVector>
#include <functional>

class DataModel;
class QCheckBox;
class QCommandLinkButton;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

class Ui_ExportDialog
{
public:
    QVBoxLayout* vboxLayout = nullptr;
    QGroupBox* groupBox = nullptr;
    QRadioButton* textButton = nullptr;
    QCommandLinkButton* textLinkButton = nullptr;
    QRadioButton* formatedTextButton = nullptr;
    QCommandLinkButton* formatedTextLinkButton = nullptr;
    QRadioButton* dataExchangeButton = nullptr;
    QGroupBox* groupBox_2 = nullptr;
    QRadioButton* currentRecordButton = nullptr;
    QRadioButton* selectedRecordButton = nullptr;
    QRadioButton* allRecordButton = nullptr;
    QGroupBox* groupBox_3 = nullptr;
    QCheckBox* clipboardBox = nullptr;
    QCheckBox* richTextBox = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* helpButton = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class ExportDialog : public Ui_ExportDialog
{
};
} // namespace Ui

// How to export: formatted text, transfer text or an export plug-in; which records; and
// whether to the clipboard (as rich text for formatted text). The choices are kept for the
// process and in the settings (group "export"); only OK writes them.
class ExportDialog : public QDialog, public Ui::ExportDialog
{
    Q_OBJECT

public:
    ExportDialog(DataModel* model, QString& settingsFolder, int currentRecord, bool partialFile,
        QWidget* parent = nullptr);
    // fileType, exportMethod, exportToClipboard (1/0), exportRichText (1/0).
    QVector<int> results() const;

    // Runs the two format editors of the Detail buttons; tests set a runner in place of
    // their modal loops (null restores it).
    using EditorRunner = std::function<int(QDialog&)>;
    static void setEditorRunner(EditorRunner runner);

public slots:
    void onTextButton(bool on);
    void onFormatedTextButton(bool on);
    void onDataExchangeButton(bool on);
    void onClipboardBox(bool on);
    void setText();
    void setFormatedText();
    void setExport();
    void help();

private:
    DataModel* model;
    QString settingsFolder;
    int currentRecord;
    bool partialFile;
};

#endif
