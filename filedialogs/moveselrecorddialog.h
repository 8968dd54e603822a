#ifndef MOVESELRECORDDIALOG_H
#define MOVESELRECORDDIALOG_H

#include <QDialog>

class DataModel;
class QGroupBox;
class QPushButton;
class QRadioButton;

class Ui_MoveSelRecordDialog
{
public:
    QGroupBox* groupBox;
    QRadioButton* topButton;
    QRadioButton* bottomButton;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class MoveSelRecordDialog : public Ui_MoveSelRecordDialog
{
};
} // namespace Ui

// Moves the selected records, as one block in the order they were selected, to the top or
// the bottom of the list order; the others keep their order.
class MoveSelRecordDialog : public QDialog, public Ui::MoveSelRecordDialog
{
    Q_OBJECT

public:
    MoveSelRecordDialog(DataModel* model, QWidget* parent = nullptr);

public slots:
    void moveSelRecord();
    void help();

private:
    DataModel* model = nullptr;
};

#endif
