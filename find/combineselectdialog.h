#ifndef COMBINESELECTDIALOG_H
#define COMBINESELECTDIALOG_H

#include <QDialog>
#include <QString>

class DataModel;

// Combines two selection memories into a new one. Until it is written, running it tells the
// user that the command is not available yet.
class CombineSelectDialog : public QDialog
{
    Q_OBJECT

public:
    CombineSelectDialog(DataModel* model, QWidget* parent = nullptr);

    int exec() override;
};

#endif
