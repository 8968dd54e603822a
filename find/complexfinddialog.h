#ifndef COMPLEXFINDDIALOG_H
#define COMPLEXFINDDIALOG_H

#include <QDialog>
#include <QString>

class DataModel;

// The find-command dialog. Until it is written, running it tells the
// user that the command is not available yet.
class ComplexFindDialog : public QDialog
{
    Q_OBJECT

public:
    ComplexFindDialog(DataModel* model, QWidget* parent = nullptr);
    bool switchDialog() const;

    int exec() override;
};

#endif
