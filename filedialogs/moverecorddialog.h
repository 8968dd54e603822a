#ifndef MOVERECORDDIALOG_H
#define MOVERECORDDIALOG_H

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class Ui_MoveRecordDialog
{
public:
    QLabel* label_3;
    QLabel* label;
    QLineEdit* currentNumberEdit;
    QLabel* label_2;
    QLineEdit* targetNumberEdit;
    QCheckBox* toBottomBox;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class MoveRecordDialog : public Ui_MoveRecordDialog
{
};
} // namespace Ui

// Asks for the row the current record moves to; the window moves it.
class MoveRecordDialog : public QDialog, public Ui::MoveRecordDialog
{
    Q_OBJECT

public:
    MoveRecordDialog(int current, int last, QWidget* parent = nullptr);
    // The row typed; 0 when the text is no number.
    int result() const;

public slots:
    void setBottom(int state);
    void move();
    void help();

private:
    int target = 0;
    int lastRow = 0;
};

#endif
