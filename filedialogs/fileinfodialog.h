#ifndef FILEINFODIALOG_H
#define FILEINFODIALOG_H

#include <QDialog>
#include <QString>

class DataModel;

// The property table of the data file or of a shown partial file. Until it is written, running it
// tells the user that the command is not available yet.
class FileInfoDialog : public QDialog
{
    Q_OBJECT

public:
    FileInfoDialog(QWidget* parent = nullptr);
    void setFileInfo(DataModel* model, QString path, QString partialName, QString partialComment);
    QString comment() const;

    int exec() override;
};

#endif
