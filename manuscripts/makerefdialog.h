#ifndef MAKEREFDIALOG_H
#define MAKEREFDIALOG_H

#include <QDialog>
#include <QString>
#include <QVector>

class DataModel;

// The reference-list method and format. Until it is written, running it tells the
// user that the command is not available yet.
class MakeRefDialog : public QDialog
{
    Q_OBJECT

public:
    MakeRefDialog(QString settingsFolder, QWidget* parent = nullptr);
    void startMakeRef(DataModel* model, int current);
    QVector<bool> options() const;

    int exec() override;
};

#endif
