#ifndef OPENFILEDIALOG_H
#define OPENFILEDIALOG_H

#include <QDialog>
#include <QString>

class DataModel;
class QCheckBox;

// The chooser of one data file (open, open in a new window, delete).
class OpenFileDialog : public QDialog
{
    Q_OBJECT

public:
    OpenFileDialog(int mode, QWidget* parent = nullptr);

    void prepareOpenFile(DataModel* model, QString& folder);
    QString fileName() const { return chosenPath; }
    bool readOnly() const { return readOnlyFlag; }

    int exec() override;

    QCheckBox* readOnlyBox;

private:
    int mode;
    QString currentFolder;
    QString chosenPath;
    bool readOnlyFlag = false;
};

#endif
