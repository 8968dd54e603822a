#ifndef COMPLEXFINDDIALOG_H
#define COMPLEXFINDDIALOG_H

#include "complexfinddialogform.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class DataModel;
class QWidget;

// Runs a typed find command, with pickers that insert item names and operators and a
// history of the commands that found something, and stores a successful run.
class ComplexFindDialog : public QDialog, public Ui::ComplexFindDialog
{
    Q_OBJECT

public:
    // Commands the history keeps, the newest ones.
    enum { HistorySize = 16 };

    ComplexFindDialog(DataModel* model, QWidget* parent = nullptr);
    bool switchDialog() const { return switchRequested; }

    // The remembered commands, oldest first, and a reset of all options (for tests).
    static QStringList history();
    static void resetOptions();

public slots:
    void startFind();
    void itemSelected();
    void logicSelected();
    void wordBoxChanged(int state);
    void changeDialog();
    void help();

private:
    DataModel* model = nullptr;
    int nextNumber = 1;
    QWidget* parentWidget = nullptr;
    bool switchRequested = false;
    QStringList operatorHeadings;
};

#endif
