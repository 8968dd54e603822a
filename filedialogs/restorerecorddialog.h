#ifndef RESTORERECORDDIALOG_H
#define RESTORERECORDDIALOG_H

#include "dataitems.h"

#include <QDialog>
#include <QVector>

class DataModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

class Ui_RestoreRecordDialog
{
public:
    QLabel* label;
    QLineEdit* numberEdit;
    QTextEdit* recordDataEdit;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* abortButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class RestoreRecordDialog : public Ui_RestoreRecordDialog
{
};
} // namespace Ui

// Steps through deleted records one at a time; Restore chooses the record shown, Skip
// passes it, End finishes. Restores nothing itself: the window restores result().
class RestoreRecordDialog : public QDialog, public Ui::RestoreRecordDialog
{
    Q_OBJECT

public:
    RestoreRecordDialog(DataModel* model, QVector<short> positions, QWidget* parent = nullptr);

    QVector<short> result() const { return chosen; }

public slots:
    void restore();
    void skip();
    void help();

private:
    void nextRecord();
    void showImport(tagDataItems* record);
    void showPosition();

    int current = 0;
    QVector<short> deleted;
    QVector<short> chosen;
    DataModel* model = nullptr;
};

#endif
