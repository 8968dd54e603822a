#ifndef GETREADFILEDIALOG_H
#define GETREADFILEDIALOG_H

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QCommandLinkButton;
class QFileInfo;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class Ui_GetReadFileDialog
{
public:
    QLabel* label_7;
    QLineEdit* directoryEdit;
    QCommandLinkButton* directoryButton;
    QTreeWidget* treeWidget;
    QLabel* fileTypeLabel;
    QComboBox* fileTypeBox;
    QLabel* codeLabel;
    QComboBox* codeBox;
    QPushButton* okButton;
    QPushButton* goUpButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class GetReadFileDialog : public Ui_GetReadFileDialog
{
};
} // namespace Ui

// The chooser of one existing text file to read, with its type and character code. It
// lists one folder at a time: the files that fit the selected type with their sizes and
// times, then the sub-folders. It keeps no settings; the caller stores what it wants.
class GetReadFileDialog : public QDialog, public Ui::GetReadFileDialog
{
    Q_OBJECT

public:
    GetReadFileDialog(QString& folder, QString& caption, QStringList& fileTypes, int fileType,
        int characterCode, QWidget* parent = nullptr);

    QString fileName() const { return chosenPath; }
    int characterCode() const;
    QString currentDirectory() const { return currentFolder; }

    bool validate(QFileInfo& file, QString& extension);
    QTreeWidgetItem* setFiles(QTreeWidgetItem* parent, QString& folder);

public slots:
    void fileTypeChanged(int index);
    void newDirectory();
    void goUp();
    void getOpenFileName(QTreeWidgetItem* item);
    void expandDirectory(QTreeWidgetItem* item);
    void activated(QTreeWidgetItem* item, int column = 0);
    void activated();
    void help();

private:
    void refill(const QString& folder, bool waitCursor);

    QString currentFolder;
    QString chosenPath;
};

#endif
