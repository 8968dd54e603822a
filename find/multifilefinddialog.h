#ifndef MULTIFILEFINDDIALOG_H
#define MULTIFILEFINDDIALOG_H

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class DataModel;
class LineEdit;
class QCheckBox;
class QComboBox;
class QCommandLinkButton;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

// The form of the find over several data files.
class Ui_MultifileFindDialog
{
public:
    QGroupBox* commandGroupBox;
    QLabel* label_7;
    LineEdit* command1Edit;
    QLabel* label_4;
    QComboBox* item1Box;
    QLabel* label_5;
    QComboBox* logic1Box;
    QLabel* label_3;
    QCommandLinkButton* moreButton;
    QGroupBox* connectGroupBox;
    QPushButton* andButton;
    QPushButton* orButton;
    QPushButton* notButton;
    QGroupBox* moreGroupBox;
    QLabel* label_2;
    LineEdit* command2Edit;
    QLabel* label;
    QComboBox* item2Box;
    QLabel* label_6;
    QComboBox* logic2Box;
    QGroupBox* optionGroupBox;
    QCheckBox* caseBox;
    QCheckBox* wordBox;
    QCheckBox* regularExpressionBox;
    QLabel* targetFileLabel;
    QTableWidget* tableWidget;
    QProgressBar* progressBar;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class MultifileFindDialog : public Ui_MultifileFindDialog
{
};
} // namespace Ui

// Counts the records that one find command matches in each of several data files. The open
// file is searched through the window's model, which stays open; every other file is opened
// read-only for its count and closed again. No find result is stored anywhere.
class MultifileFindDialog : public QDialog, public Ui::MultifileFindDialog
{
    Q_OBJECT

public:
    // Asks for the target files: four strings per file (folder, name, record count, comment),
    // the open file first; empty when cancelled.
    using FileListRunner
        = std::function<QStringList(DataModel* model, QString& currentDataFile, QWidget* parent)>;

    MultifileFindDialog(DataModel* model, QString currentDataFile, QWidget* parent = nullptr);
    // The window shows the partial list partialFile rather than the whole data file: the
    // open file is searched as the list shows it, and its row says so.
    void setPartialList(const QString& partialFile) { partialList = partialFile; }

    void setButtons();
    QStringList prepareFind();
    void setTargetFiles(QStringList& files);
    QString setCommand(QString& value1, QString& value2, QString& connector);
    void executeFind(QString& command);
    DataModel* prepareModel(QString& path);
    void releaseModel(DataModel* model);
    int find(DataModel* model, QString& command);
    int phase() const { return phaseValue; }

    // Tests answer the list of files here; null restores the list dialog.
    static void setFileListRunner(FileListRunner runner);
    // Forgets the options remembered by earlier dialogs (for tests).
    static void resetOptions();

public slots:
    void startFind();
    void commandTextChanged(const QString& text);
    void moreCommand();
    void setAnd();
    void setOr();
    void setNot();
    void wordBoxChanged(int state);
    void regularExpressionBoxChanged(int state);
    void help();

private:
    bool isCurrentFile(const QString& path) const;
    // What a count of the open file means while the window shows a partial list; empty
    // else. With the list's record count, the row's note; without, the count's.
    QString partialListNote(const QString& count) const;

    int phaseValue = 0;
    // Records of the last file searched that a pattern could not search to the end.
    int lastUnfinished = 0;
    // Why the last file prepareModel opened was not searched (a change not over); empty
    // when it was or could not be opened at all.
    QString lastNotSearched;
    QStringList operatorHeadings;
    int connector = 0;
    DataModel* model = nullptr;
    QString currentDataFile;
    QString partialList;
    QWidget* parentWidget = nullptr;
    QStringList targetPaths;
};

#endif
