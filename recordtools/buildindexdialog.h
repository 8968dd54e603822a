#ifndef BUILDINDEXDIALOG_H
#define BUILDINDEXDIALOG_H

#include <QDialog>
#include <QString>

class DataModel;

// Rebuilds the index file. Until it is written, running it tells the
// user that the command is not available yet.
class BuildIndexDialog : public QDialog
{
    Q_OBJECT

public:
    BuildIndexDialog(DataModel* model, QWidget* parent = nullptr);
    bool result() const;

    int exec() override;
};

#endif
