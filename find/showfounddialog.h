#ifndef SHOWFOUNDDIALOG_H
#define SHOWFOUNDDIALOG_H

#include <QDialog>
#include <QString>

class DataModel;

// Lists the stored find results. Until it is written, running it tells the
// user that the command is not available yet.
class ShowFoundDialog : public QDialog
{
    Q_OBJECT

public:
    ShowFoundDialog(DataModel* model, QWidget* parent = nullptr);
    int result() const;

    int exec() override;
};

#endif
