#ifndef OPENFILEDIALOG_H
#define OPENFILEDIALOG_H

#include <QDialog>
#include <QString>

class DataModel;
class QCheckBox;
class QCommandLinkButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class Ui_OpenFileDialog
{
public:
    QLabel* label_2;
    QLineEdit* directoryEdit;
    QCommandLinkButton* directoryButton;
    QTreeWidget* treeWidget;
    QCheckBox* readOnlyBox;
    QPushButton* okButton;
    QPushButton* goUpButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class OpenFileDialog : public Ui_OpenFileDialog
{
};
} // namespace Ui

// The chooser of one data file (open, open in a new window, delete). It lists one folder
// at a time: the data files in it with their record counts and comments, then its
// sub-folders. The size and the first two column widths are kept in the settings
// ("openFile") when a file is chosen.
class OpenFileDialog : public QDialog, public Ui::OpenFileDialog
{
    Q_OBJECT

public:
    OpenFileDialog(int mode, QWidget* parent = nullptr);

    void prepareOpenFile(DataModel* model, QString& folder);
    // A file that is listed but never chosen in advance: the one open in this window.
    void setOpenFile(const QString& path) { openPath = path; }
    QString fileName() const { return chosenPath; }
    bool readOnly() const { return readOnlyFlag; }
    QString currentDirectory() const { return currentFolder; }

    // The active record count of a data file, -1 for anything else.
    int validate(QString& path);
    QTreeWidgetItem* setFiles(QTreeWidgetItem* parent, QString& folder);

public slots:
    void newDirectory();
    void goUp();
    void getOpenFileName(QTreeWidgetItem* item);
    void expandDirectory(QTreeWidgetItem* item);
    void activated(QTreeWidgetItem* item, int column = 0);
    void activated();
    void help();

private:
    void refill(const QString& folder);

    int mode;
    QString currentFolder;
    QString probeComment;
    QString chosenPath;
    QString openPath;
    bool readOnlyFlag = false;
};

#endif
