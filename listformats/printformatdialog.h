#ifndef PRINTFORMATDIALOG_H
#define PRINTFORMATDIALOG_H

#include <QDialog>
#include <QString>

class DataModel;

// The print format and page setup. Until it is written, running it tells the
// user that the command is not available yet.
class PrintFormatDialog : public QDialog
{
    Q_OBJECT

public:
    PrintFormatDialog(DataModel* model, int currentNumber, QWidget* parent = nullptr);
    static int printMethod();

    int exec() override;
};

#endif
