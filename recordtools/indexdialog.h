#ifndef INDEXDIALOG_H
#define INDEXDIALOG_H

#include <QDialog>
#include <QString>

class DataModel;

// The search through index keys. Until it is written, running it tells the
// user that the command is not available yet.
class IndexDialog : public QDialog
{
    Q_OBJECT

public:
    IndexDialog(QWidget* parent = nullptr);
    bool prepareIndex(DataModel* model);
    int result() const;

    int exec() override;
};

#endif
