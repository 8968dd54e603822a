#ifndef GUIDEDFINDDIALOG_H
#define GUIDEDFINDDIALOG_H

#include "guidedfinddialogform.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class DataModel;
class QWidget;

// Builds a find command from one or two comparisons picked in fields, runs it and stores
// a successful run as a new find result.
class GuidedFindDialog : public QDialog, public Ui::GuidedFindDialog
{
    Q_OBJECT

public:
    GuidedFindDialog(DataModel* model, QWidget* parent = nullptr);
    bool switchDialog() const { return switchRequested; }
    QString setCommand(const QString& value1, const QString& value2, const QString& connectorWord);
    void setButtons();

    // Forgets the options remembered by earlier dialogs (for tests).
    static void resetOptions();

public slots:
    void startFind();
    void commandTextChanged(const QString& text);
    void moreCommand();
    void setAnd();
    void setOr();
    void setNot();
    void wordBoxChanged(int state);
    void regularExpressionBoxChanged(int state);
    void changeDialog();
    void help();

private:
    DataModel* model = nullptr;
    int nextNumber = 1;
    QWidget* parentWidget = nullptr;
    bool switchRequested = false;
    QStringList operatorHeadings;
    int connector = 0;
};

#endif
