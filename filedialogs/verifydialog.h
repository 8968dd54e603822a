#ifndef VERIFYDIALOG_H
#define VERIFYDIALOG_H

#include <QDialog>
#include <QString>

// Shows the record found as a duplicate of the edited one. Until it is written, running it tells
// the user that the command is not available yet.
class VerifyDialog : public QDialog
{
    Q_OBJECT

public:
    VerifyDialog(int number, QString text, QWidget* parent = nullptr);
    int exec() override;
};

#endif
