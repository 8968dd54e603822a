#ifndef MULTIFILEDIALOG_H
#define MULTIFILEDIALOG_H

#include <QDialog>
#include <QString>
#include <QStringList>

class DataModel;
class QCommandLinkButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class Ui_MultifileDialog
{
public:
    QLabel* label_2;
    QLineEdit* directoryEdit;
    QCommandLinkButton* directoryButton;
    QTreeWidget* treeWidget;
    QLabel* label_4;
    QToolButton* addButton;
    QToolButton* removeButton;
    QTableWidget* tableWidget;
    QLabel* label_3;
    QPushButton* okButton;
    QPushButton* goUpButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class MultifileDialog : public Ui_MultifileDialog
{
};
} // namespace Ui

// Picks further data files for a find over several data files: browses folders in the
// upper list and keeps the target files, the current one first, in the lower table. OK
// gives four strings per file: folder, file name, record count, comment.
class MultifileDialog : public QDialog, public Ui::MultifileDialog
{
    Q_OBJECT

public:
    MultifileDialog(DataModel* model, QString& path, QWidget* parent = nullptr);

    QStringList result() const { return files; }
    // The window shows the partial list partialFile of the open data file: its row says so,
    // and its record count is the list's.
    void setPartialList(const QString& partialFile);
    int validate(QString& path, QString& comment);
    bool isSelected(QString& folder, QString& name);
    QTreeWidgetItem* setFiles(QTreeWidgetItem* parent, QString& folder);

public slots:
    void select();
    void add();
    void remove();
    void selected(QTreeWidgetItem* item, int column);
    void activated(QTreeWidgetItem* item, int column);
    void goUp();
    void newDirectory();
    void help();

private:
    void refill(const QString& folder, bool makeCurrent);
    QString rowPath(int row) const;

    DataModel* model = nullptr;
    QStringList files;
    QString currentPath;
    QString currentFolder;
};

#endif
