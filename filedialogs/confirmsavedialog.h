#ifndef CONFIRMSAVEDIALOG_H
#define CONFIRMSAVEDIALOG_H

#include <QDialog>

class QLabel;
class QPushButton;
class QRadioButton;

class Ui_ConfirmSaveDialog
{
public:
    QLabel* label;
    QRadioButton* confirmButton;
    QRadioButton* autoButton;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class ConfirmSaveDialog : public Ui_ConfirmSaveDialog
{
};
} // namespace Ui

// Whether the record editor asks before it saves a changed record. It only shows and
// returns the choice; the editor keeps it.
class ConfirmSaveDialog : public QDialog, public Ui::ConfirmSaveDialog
{
    Q_OBJECT

public:
    explicit ConfirmSaveDialog(bool confirm, QWidget* parent = nullptr);

    // True: ask before saving.
    bool result() const;

public slots:
    void help();
};

#endif
