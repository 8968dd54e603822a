#ifndef REPLACEDIALOG_H
#define REPLACEDIALOG_H

#include "replacedialogform.h"

#include <QDialog>
#include <QString>

class DataModel;
class QWidget;
struct ReplaceReport;

// Finds a string in one stored item of the records, stores the find, asks, and replaces
// the string in the found (or found and selected) records.
class ReplaceDialog : public QDialog, public Ui::ReplaceDialog
{
    Q_OBJECT

public:
    ReplaceDialog(DataModel* model, QWidget* parent = nullptr);

    // Forgets the options remembered by earlier dialogs (for tests).
    static void resetOptions();

public slots:
    void startFind();
    void wordBoxChanged(int state);
    void regularExpressionBoxChanged(int state);
    void help();

private:
    int selectedTargets();
    void reportLeftUnchanged(const ReplaceReport& report, int item);

    DataModel* model = nullptr;
};

#endif
