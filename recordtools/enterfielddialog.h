#ifndef ENTERFIELDDIALOG_H
#define ENTERFIELDDIALOG_H

#include <QDialog>
#include <QString>

class DataModel;

// Enters a text into one item of every selected record. Until it is written, running it tells the
// user that the command is not available yet.
class EnterFieldDialog : public QDialog
{
    Q_OBJECT

public:
    EnterFieldDialog(DataModel* model, QWidget* parent = nullptr);

    int exec() override;
};

#endif
