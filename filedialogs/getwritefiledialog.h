#ifndef GETWRITEFILEDIALOG_H
#define GETWRITEFILEDIALOG_H

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QCommandLinkButton;
class QFileInfo;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class Ui_GetWriteFileDialog
{
public:
    QLabel* label_7;
    QLineEdit* directoryEdit;
    QCommandLinkButton* directoryButton;
    QToolButton* newFolderButton;
    QTreeWidget* treeWidget;
    QLabel* label_2;
    QLineEdit* fileNameEdit;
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
class GetWriteFileDialog : public Ui_GetWriteFileDialog
{
};
} // namespace Ui

// The chooser of the name of a text file to write, with its type and character code. A
// typed name gets the extension of the selected type; a file taken from the list keeps
// its own. Before an existing file would be replaced the user is asked.
class GetWriteFileDialog : public QDialog, public Ui::GetWriteFileDialog
{
    Q_OBJECT

public:
    GetWriteFileDialog(QString& folder, QString& caption, QStringList& fileTypes, int fileType,
        int characterCode, QWidget* parent = nullptr);

    QString fileName() const { return chosenPath; }
    int fileType() const;
    int characterCode() const;
    QString currentDirectory() const { return currentFolder; }
    // For writers that write into a named pipe or a device rather than replace it (the
    // exports): the question about such a name says so.
    void setWritesIntoPipes(bool into) { writesIntoPipes = into; }

    bool validate(QFileInfo& file, QString& extension);
    QTreeWidgetItem* setFiles(QTreeWidgetItem* parent, QString& folder);

    // The path that OK makes of a typed name in folder for a type's extension: the typed
    // extension gives way to the type's; with "*" the typed name is kept whole.
    static QString typedPath(const QString& folder, const QString& typed, const QString& extension);

public slots:
    void filterChanged(int index);
    void select(QTreeWidgetItem* item, int column);
    void makeNewFolder();
    void newDirectory();
    void goUp();
    void getOpenFileName(QTreeWidgetItem* item);
    void expandDirectory(QTreeWidgetItem* item);
    void activated(QTreeWidgetItem* item, int column = 0);
    void activated();
    void help();

private:
    void refill(const QString& folder);
    bool mayWrite(const QString& path);
    static void noteChosen(const QString& path);

    QString currentFolder;
    QString chosenPath;
    bool writesIntoPipes = false;
};

#endif
