#ifndef FILEINFODIALOG_H
#define FILEINFODIALOG_H

#include <QDialog>
#include <QString>
#include <functional>

class DataModel;
class QCheckBox;
class QCommandLinkButton;
class QPushButton;
class QStandardItemModel;
class QTableView;
class TextEdit;

class Ui_FileInfoDialog
{
public:
    QTableView* fileInfoView;
    QCheckBox* autoUpdateBox;
    QCommandLinkButton* commentEditButton;
    TextEdit* commentEdit;
    QPushButton* okButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class FileInfoDialog : public Ui_FileInfoDialog
{
};
} // namespace Ui

// The properties of the data file open in the window, or of the partial file it shows, as
// a table of headings and values. The comment can be edited after "Edit comment", and the
// automatic-date option switched; only OK writes them.
class FileInfoDialog : public QDialog, public Ui::FileInfoDialog
{
    Q_OBJECT

public:
    explicit FileInfoDialog(QWidget* parent = nullptr);
    ~FileInfoDialog() override;

    void setFileInfo(DataModel* model, QString path, QString partialName, QString partialComment);
    // The value of a row of the table (the rows of both kinds are numbered alike).
    QString getItemData(QString& path, QString& partialPath, int row, bool partial);
    // The partial file's comment, as received or as confirmed.
    QString comment() const { return partialComment; }

    // "author(s) + keywords + verification keys", as far as they are indexed.
    static QString indexKinds(bool authors, bool keywords, bool verification);
    // "<condition>. (<percent>% of data file.)" for the index pages and physical records.
    static QString indexCondition(int sectors, int records);

    QStandardItemModel* tableModel() const { return table; }
    // Who writes the partial file's new comment: the window that shows the file knows
    // what it read from it. Without one the dialog writes the file itself.
    void setPartialWriter(std::function<bool(const QString& comment)> writer)
    {
        partialWriter = std::move(writer);
    }

public slots:
    void commentTextEdit();
    void setComment();
    void help();

private:
    QString heading(int row, bool partial) const;
    void fitTableWidth();
    void writePartialComment();

    DataModel* model = nullptr;
    QStandardItemModel* table = nullptr;
    bool partialFile = false;
    QString dataFilePath;
    QString partialFilePath;
    QString partialComment;
    std::function<bool(const QString&)> partialWriter;
};

#endif
