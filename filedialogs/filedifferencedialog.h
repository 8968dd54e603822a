#ifndef FILEDIFFERENCEDIALOG_H
#define FILEDIFFERENCEDIALOG_H

#include "dataitems.h"

#include <QDialog>
#include <QHash>
#include <QString>
#include <QVector>

class DataModel;
class QCommandLinkButton;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class Ui_FileDifferenceDialog
{
public:
    QLabel* label_2;
    QLineEdit* directoryEdit;
    QCommandLinkButton* directoryButton;
    QTreeWidget* treeWidget;
    QToolButton* selectButton;
    QLabel* label_3;
    QLineEdit* fileNameEdit;
    QProgressBar* progressBar;
    QPushButton* okButton;
    QPushButton* goUpButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class FileDifferenceDialog : public Ui_FileDifferenceDialog
{
};
} // namespace Ui

// Compares the open data file with another one through their duplicate-check keys: how
// many records both hold, which records only the open file holds, and how many records
// of the other file the open one lacks. The other file is opened read-only for the run
// and closed after it.
class FileDifferenceDialog : public QDialog, public Ui::FileDifferenceDialog
{
    Q_OBJECT

public:
    FileDifferenceDialog(DataModel* model, const QString& dataFile, QWidget* parent = nullptr);
    ~FileDifferenceDialog() override;

    // Common, unique and missing counts of the last comparison.
    QVector<int> result() const;
    QString targetFile() const;
    // After a comparison: what a full index of either file keeps the counts from seeing
    // (records without their keys count as unique or missing); empty when neither is full.
    QString fullIndexNotes() const { return indexNotes; }
    // Element 0 is a placeholder; then the list numbers of the records only the open
    // file holds, in its list order.
    QVector<short> uniqueRecords() const;

    // Opens the data file at path read-only; null after a message when it cannot.
    DataModel* prepareModel(const QString& path);
    // Compares the open file with target; the common count, or -1 after a message when
    // the target's index cannot serve.
    int difference(DataModel* target);
    // Whether target holds a record under key whose confirm text is confirm and whose DOI
    // does not differ from doi (the record's recordDoi; empty: any). A record with a DOI
    // exists in target where a record of target has that DOI, whatever its key.
    bool verifyExistence(DataModel* target, const QString& key, const QString& confirm,
        const QString& doi = QString());
    // Year, first author and start of the title: what two records must share.
    static QString makeConfirm(const tagDataItems* record);
    int validate(QString& path, QString& comment);
    QTreeWidgetItem* setFiles(QTreeWidgetItem* parent, QString& folder);

public slots:
    void getDifference();
    void select();
    void selected(QTreeWidgetItem* item, int column);
    void activated(QTreeWidgetItem* item, int column);
    void newDirectory();
    void goUp();
    void help();

private:
    void refill(const QString& folder);
    bool isOpenDataFile(const QString& path) const;
    // Reads every record under a duplicate-check key of target once.
    void collectTargetKeys(DataModel* target);

    DataModel* model;
    QWidget* parentWindow;
    QString dataFilePath;
    QString currentFolder;
    int common = 0;
    int unique = 0;
    int missing = 0;
    QString indexNotes;
    QVector<short> uniquePositions;
    // Folded key and confirm text of the target's records, with their physical numbers.
    QHash<QString, QVector<int>> targetKeys;
    // The target's records by DOI, and the DOI of each (by physical number).
    QHash<QString, QVector<int>> targetDois;
    QVector<QString> targetDoiOf;
    QVector<bool> matched;
    int matchedCount = 0;
    DataModel* keysOf = nullptr;
};

#endif
