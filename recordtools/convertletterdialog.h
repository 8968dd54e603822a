#ifndef CONVERTLETTERDIALOG_H
#define CONVERTLETTERDIALOG_H

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class Ui_ConvertLetterDialog
{
public:
    QGroupBox* groupBox;
    QLabel* label;
    QRadioButton* textHeadButton;
    QRadioButton* wordHeadButton;
    QRadioButton* allToUpperButton;
    QLabel* label_2;
    QRadioButton* allToLowerButton;
    QLabel* label_3;
    QRadioButton* exchangeButton;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class ConvertLetterDialog : public Ui_ConvertLetterDialog
{
};
} // namespace Ui

// Asks which letter-case conversion the record editor applies to the selected text, and
// keeps the answer for the rest of the run.
class ConvertLetterDialog : public QDialog, public Ui::ConvertLetterDialog
{
    Q_OBJECT

public:
    explicit ConvertLetterDialog(QWidget* parent = nullptr);
    // The method chosen (0 first character upper case, 1 each word's first character upper
    // case, 2 all upper case, 3 all lower case, 4 exchange the cases), which is also kept
    // as the preset of the next dialog. Called after OK.
    int result();

public slots:
    void help();

private:
    // The method chosen last in this run.
    static int convertMethod;
};

#endif
