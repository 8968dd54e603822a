#ifndef EXPORTDIALOG_H
#define EXPORTDIALOG_H

#include <QDialog>
#include <QString>
#include <QVector>

class DataModel;

// The export options. Until it is written, running it tells the
// user that the command is not available yet.
class ExportDialog : public QDialog
{
    Q_OBJECT

public:
    ExportDialog(DataModel* model, QString settingsFolder, int currentNumber, bool partialShown,
        QWidget* parent = nullptr);
    QVector<int> results() const;

    int exec() override;
};

#endif
