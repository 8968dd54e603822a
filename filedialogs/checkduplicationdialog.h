#ifndef CHECKDUPLICATIONDIALOG_H
#define CHECKDUPLICATIONDIALOG_H

#include <QDialog>
#include <QString>
#include <QVector>

class DataModel;

// The duplicate check over the index. Until it is written, running it tells the
// user that the command is not available yet.
class CheckDuplicationDialog : public QDialog
{
    Q_OBJECT

public:
    CheckDuplicationDialog(DataModel* model, QWidget* parent = nullptr);
    bool prepareCheckDuplication();
    void start();
    QVector<short> result() const;
    int duplication() const;

    int exec() override;
};

#endif
