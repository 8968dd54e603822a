#ifndef MULTIFILEFINDDIALOG_H
#define MULTIFILEFINDDIALOG_H

#include <QDialog>
#include <QString>

class DataModel;

// Runs one find command over several data files. Until it is written, running it tells the
// user that the command is not available yet.
class MultifileFindDialog : public QDialog
{
    Q_OBJECT

public:
    MultifileFindDialog(DataModel* model, QString dataFilePath, QWidget* parent = nullptr);

    int exec() override;
};

#endif
