#ifndef CONVERTLETTERDIALOG_H
#define CONVERTLETTERDIALOG_H

#include <QDialog>
#include <QString>

// The choice of a letter-case conversion. Until it is written, running it tells the user that the
// command is not available yet.
class ConvertLetterDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ConvertLetterDialog(QWidget* parent = nullptr);
    // The conversion chosen last: 0 first character upper case, 1 each word's first
    // character upper case, 2 all upper case, 3 all lower case, 4 exchange the cases.
    static int result();
    int exec() override;
};

#endif
