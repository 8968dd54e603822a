#ifndef OPENPARTIALFILEDIALOG_H
#define OPENPARTIALFILEDIALOG_H

#include "filestamp.h"
#include "partialfile.h"

#include <QDialog>
#include <QHash>
#include <QString>
#include <QVector>

class DataModel;
class QContextMenuEvent;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

class Ui_OpenPartialFileDialog
{
public:
    QLabel* label;
    QLineEdit* folderEdit;
    QLabel* label_2;
    QLineEdit* baseFileEdit;
    QGroupBox* groupBox;
    QRadioButton* openPartialButton;
    QRadioButton* selectPartialButton;
    QTreeWidget* treeWidget;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class OpenPartialFileDialog : public Ui_OpenPartialFileDialog
{
};
} // namespace Ui

// The chooser of a partial file of the open data file: lists the partial files in the
// data file's own folder with their record counts and comments, then either makes the
// chosen file the model's list or selects its records in the list shown. The readers are
// static so that the window reads partial files without a dialog.
class OpenPartialFileDialog : public QDialog, public Ui::OpenPartialFileDialog
{
    Q_OBJECT

public:
    explicit OpenPartialFileDialog(QWidget* parent = nullptr);

    // Lists folder; the number of entries the folder holds, 0 when it cannot be listed.
    int preparePartialFile(DataModel* model, QString& folder, QString& baseName);
    int setFiles(QTreeWidgetItem* parent, QString& folder);
    // Lists, under an entry of its own, the partial files of this data file in own, the
    // folder where a window that only reads the set saves them: the number listed.
    int addOwnFolder(const QString& own);

    // The positions of path that name live records of model's list, each once, after a
    // placeholder 0; empty when the file cannot be read. comment receives the file's comment.
    static QVector<short> readFile(DataModel* model, QString& path, QString& comment);
    // The bytes readFile read last: what the positions it gave came from.
    static QByteArray lastBytesRead();
    // The number of positions of a partial file of the data file named baseName, or -1.
    static int validate(QString& path, QString& baseName);
    static int inside(DataModel* model, int position);
    // The identity of the set open in model as its records file holds it; empty when it
    // holds none.
    static QByteArray setIdOf(DataModel* model);
    // Why the file read from path is not to be applied to the set open in model (named
    // baseName): damaged, not a partial file, or saved for another set; empty when it may.
    static QString refusal(const QString& path, const PartialFile::Contents& contents,
        const QString& baseName, DataModel* model);

    static QString fileName();
    static QString comment();
    static int recordNumber();
    // Whether the last accepted run replaced the model's list (open) rather than only
    // selecting the file's records in it.
    static bool listReplaced();

public slots:
    void activated(QTreeWidgetItem* item, int column);
    void activated();
    void removeCurrentFile();
    void help();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The file an entry stands for, in the data file's folder or in the own folder.
    QString pathOf(const QTreeWidgetItem* item) const;
    QString folderOf(const QTreeWidgetItem* item) const;

    QString baseName;
    QString folder;
    DataModel* model = nullptr;
    // Each listed partial file as it was when it was listed.
    QHash<QString, FileStamp> listedStamps;
};

#endif
