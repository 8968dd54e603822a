#ifndef RESTORESELECTDIALOG_H
#define RESTORESELECTDIALOG_H

#include <QDialog>

class DataModel;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class Ui_RestoreSelectDialog
{
public:
    QLabel* label;
    QGroupBox* groupBox_2;
    QRadioButton* onButton;
    QRadioButton* offButton;
    QCheckBox* selectNowBox;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class RestoreSelectDialog : public Ui_RestoreSelectDialog
{
};
} // namespace Ui

// Sets the data file's option to bring the last session's selection back at opening, and
// says whether to bring it back now: accepted means restore now.
class RestoreSelectDialog : public QDialog, public Ui::RestoreSelectDialog
{
    Q_OBJECT

public:
    RestoreSelectDialog(DataModel* model, QWidget* parent = nullptr);

public slots:
    void setAutoSelect();
    void help();

private:
    DataModel* model = nullptr;
};

#endif
