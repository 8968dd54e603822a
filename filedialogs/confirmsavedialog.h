#ifndef CONFIRMSAVEDIALOG_H
#define CONFIRMSAVEDIALOG_H

#include <QDialog>
#include <QString>

// The choice between confirming every save of the record editor and saving silently. Until it is
// written, running it tells the user that the command is not available yet.
class ConfirmSaveDialog : public QDialog
{
    Q_OBJECT

public:
    ConfirmSaveDialog(bool confirm, QWidget* parent = nullptr);
    // True: ask before every save.
    bool result() const;
    int exec() override;

private:
    bool confirm;
};

#endif
