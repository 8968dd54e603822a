#ifndef SETPROXYDIALOG_H
#define SETPROXYDIALOG_H

#include <QDialog>
#include <QString>

class QCommandLinkButton;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class Ui_SetProxyDialog
{
public:
    QVBoxLayout* vboxLayout = nullptr;
    QLabel* label = nullptr;
    QGroupBox* groupBox = nullptr;
    QLabel* label_2 = nullptr;
    QLineEdit* proxyEdit = nullptr;
    QLabel* label_3 = nullptr;
    QLineEdit* portEdit = nullptr;
    QCommandLinkButton* authenticationButton = nullptr;
    QLabel* label_6 = nullptr;
    QGroupBox* authenticationBox = nullptr;
    QLabel* label_4 = nullptr;
    QLineEdit* userNameEdit = nullptr;
    QLabel* label_5 = nullptr;
    QLineEdit* passwordEdit = nullptr;
    // Shown when no secret store answers: the password then stays in the settings file.
    QLabel* sessionOnlyLabel = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* helpButton = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class SetProxyDialog : public Ui_SetProxyDialog
{
};
} // namespace Ui

// The proxy of the network add-ins, group "network": host, port, user name and password.
// The password goes to the desktop's secret store through Settings; where none answers it
// stays in the settings file. OK writes only the values changed in the dialog.
class SetProxyDialog : public QDialog, public Ui::SetProxyDialog
{
    Q_OBJECT

public:
    SetProxyDialog(QWidget* parent = nullptr);

public slots:
    void setProxy();
    void authenticate();
    void help();

private:
    // The values as the dialog showed them.
    QString shownProxy;
    QString shownPort;
    QString shownUser;
    QString shownPassword;
};

#endif
