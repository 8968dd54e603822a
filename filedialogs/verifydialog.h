#ifndef VERIFYDIALOG_H
#define VERIFYDIALOG_H

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

class Ui_VerifyDialog
{
public:
    QLabel* label_3;
    QLabel* label;
    QLineEdit* numberEdit;
    QTextEdit* textEdit;
    QPushButton* okButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class VerifyDialog : public Ui_VerifyDialog
{
};
} // namespace Ui

// Tells the user that the record being typed is already registered: the list number of
// the registered record and the typed record's authors, title, source and year.
class VerifyDialog : public QDialog, public Ui::VerifyDialog
{
    Q_OBJECT

public:
    // html: the record as recordPreviewHtml shows it.
    VerifyDialog(int number, QString html, QWidget* parent = nullptr);
};

#endif
