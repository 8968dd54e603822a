/*
 * Builds the dialog for the proxy values of the settings group "network", fills it from Settings
 * and writes back what was changed. setupUi() creates the widgets and retranslateUi() gives them
 * their texts; the constructor then loads the values and keeps a copy of each as shown. setProxy()
 * checks the port, compares each box with its copy and writes only the differences, so the copies
 * must be taken after the boxes are filled and before the user can type. The user name and
 * password boxes start hidden and are opened by authenticate().
 */
#include "setproxydialog.h"

#include "helpbrowser.h"
#include "messages.h"
#include "namedbutton.h"
#include "plaintext.h"
#include "settings.h"

#include <QCommandLinkButton>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
const QString group = QStringLiteral("network");

// A port is a number 1 to 65535 or nothing; anything else would reach the add-ins as 0.
bool portAcceptable(const QString& text, int* port)
{
    // An empty text passes with port 0, so a caller that needs a real port has to test the number
    // as well, as the constructor does.
    if (text.isEmpty()) {
        *port = 0;
        return true;
    }
    bool ok = false;
    // The number is stored even when the text is then refused ("70000" leaves 70000 in port), so
    // it counts only when the result is true.
    const int value = text.toInt(&ok);
    *port = value;
    // Comparing with the number written out again refuses spellings that toInt() accepts: "080"
    // and "+80" both give 80, but neither equals "80".
    return ok && value >= 1 && value <= 65535 && text == QString::number(value);
}

QLineEdit* proxyLineEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMinimumHeight(20);
    return edit;
}
} // namespace

// Must run before any widget pointer is used, as they are null until then. The widgets belong to
// their Qt parents, so nothing here is deleted by hand.
void Ui_SetProxyDialog::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("SetProxyDialog"));
    vboxLayout = new QVBoxLayout(dialog);
    // Ties the dialog to the size its layout asks for: the user cannot resize it, and it grows by
    // itself when authenticate() shows the hidden box.
    vboxLayout->setSizeConstraint(QLayout::SetFixedSize);
    label = plainLabel(dialog);
    label->setObjectName(QStringLiteral("label"));
    vboxLayout->addWidget(label);

    groupBox = new QGroupBox(dialog);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    auto* proxyColumn = new QVBoxLayout(groupBox);
    proxyColumn->setSpacing(2);
    proxyColumn->setContentsMargins(6, 2, 6, 2);
    auto* grid = new QGridLayout();
    label_2 = plainLabel(groupBox);
    label_2->setObjectName(QStringLiteral("label_2"));
    proxyEdit = proxyLineEdit(groupBox, "proxyEdit");
    label_2->setBuddy(proxyEdit);
    label_3 = plainLabel(groupBox);
    label_3->setObjectName(QStringLiteral("label_3"));
    portEdit = proxyLineEdit(groupBox, "portEdit");
    portEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The validator still lets an unfinished entry such as "0" or an empty box stand, which is why
    // setProxy() checks the text again.
    portEdit->setValidator(new QIntValidator(1, 65535, portEdit));
    label_3->setBuddy(portEdit);
    grid->addWidget(label_2, 0, 0);
    grid->addWidget(proxyEdit, 0, 1);
    grid->addWidget(label_3, 1, 0);
    grid->addWidget(portEdit, 1, 1);
    proxyColumn->addLayout(grid);
    auto* authenticationRow = new QHBoxLayout();
    authenticationButton = new QCommandLinkButton(groupBox);
    authenticationButton->setObjectName(QStringLiteral("authenticationButton"));
    authenticationButton->setFixedSize(32, 32);
    label_6 = plainLabel(groupBox);
    label_6->setObjectName(QStringLiteral("label_6"));
    // The button has no text of its own; through the buddy link the shortcut letter in this label
    // reaches it.
    label_6->setBuddy(authenticationButton);
    authenticationRow->addWidget(authenticationButton);
    authenticationRow->addWidget(label_6);
    authenticationRow->addStretch();
    proxyColumn->addLayout(authenticationRow);
    vboxLayout->addWidget(groupBox);

    authenticationBox = new QGroupBox(dialog);
    authenticationBox->setObjectName(QStringLiteral("authenticationBox"));
    auto* authenticationGrid = new QGridLayout(authenticationBox);
    authenticationGrid->setHorizontalSpacing(2);
    authenticationGrid->setContentsMargins(6, 2, 6, 2);
    label_4 = plainLabel(authenticationBox);
    label_4->setObjectName(QStringLiteral("label_4"));
    userNameEdit = proxyLineEdit(authenticationBox, "userNameEdit");
    label_4->setBuddy(userNameEdit);
    label_5 = plainLabel(authenticationBox);
    label_5->setObjectName(QStringLiteral("label_5"));
    passwordEdit = proxyLineEdit(authenticationBox, "passwordEdit");
    passwordEdit->setEchoMode(QLineEdit::Password);
    label_5->setBuddy(passwordEdit);
    sessionOnlyLabel = plainLabel(authenticationBox);
    sessionOnlyLabel->setObjectName(QStringLiteral("sessionOnlyLabel"));
    // Without wrapping, the long notice would stretch the dialog, whose width follows its
    // contents.
    sessionOnlyLabel->setWordWrap(true);
    authenticationGrid->addWidget(label_4, 0, 0);
    authenticationGrid->addWidget(userNameEdit, 0, 1);
    authenticationGrid->addWidget(label_5, 1, 0);
    authenticationGrid->addWidget(passwordEdit, 1, 1);
    authenticationGrid->addWidget(sessionOnlyLabel, 2, 0, 1, 2);
    vboxLayout->addWidget(authenticationBox);

    auto* buttons = new QHBoxLayout();
    okButton = addNamedButton(dialog, buttons, "okButton");
    // Enter pressed in one of the boxes then acts as OK and runs setProxy().
    okButton->setDefault(true);
    cancelButton = addNamedButton(dialog, buttons, "cancelButton");
    helpButton = addNamedButton(dialog, buttons, "helpButton");
    vboxLayout->addLayout(buttons);
    // Comes last because it writes to labels, boxes and buttons that must all exist by then.
    retranslateUi(dialog);
}

// Sets texts only and leaves the values in the edit boxes alone. An "&" marks the shortcut letter,
// which moves to the edit box named as the label's buddy in setupUi().
void Ui_SetProxyDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QDialog::tr("Setting of proxy"));
    label->setText(QDialog::tr("Setting of proxy for internet connection "));
    groupBox->setTitle(QDialog::tr("Proxy setting"));
    label_2->setText(QDialog::tr("Proxy &address"));
    label_3->setText(QDialog::tr("Port &number"));
    label_6->setText(QDialog::tr("Authentication &required"));
    authenticationBox->setTitle(QDialog::tr("Authentication"));
    label_4->setText(QDialog::tr("&User name"));
    label_5->setText(QDialog::tr("&Password"));
    sessionOnlyLabel->setText(QDialog::tr("No secret store is available: the password is kept "
                                          "in the settings file, which only you can read, until "
                                          "a secret store takes it."));
    okButton->setText(QDialog::tr("OK"));
    cancelButton->setText(QDialog::tr("Cancel"));
    helpButton->setText(QDialog::tr("&Help"));
}

SetProxyDialog::SetProxyDialog(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    {
        Settings settings;
        proxyEdit->setText(settings.read(group, QStringLiteral("proxy"), QString()).toString());
        int port = 0;
        // Read as text, so that a stored value that is no number can be told apart. With nothing
        // stored the default gives "0", which portAcceptable() refuses, and the box stays empty.
        const QString stored = settings.read(group, QStringLiteral("port"), 0).toString().trimmed();
        // A stored text that is no port opens empty, as the add-ins read it as 0.
        if (portAcceptable(stored, &port) && port > 0)
            portEdit->setText(QString::number(port));
        userNameEdit->setText(settings.read(group, QStringLiteral("user"), QString()).toString());
        // Read from the secret store now: another program may have changed it there.
        passwordEdit->setText(
            settings.read(group, QStringLiteral("password"), QString()).toString());
    }
    // Taken from the boxes and not from the settings: a stored port of "0" shows as empty, and OK
    // without an edit then finds no difference and leaves the stored value as it is.
    shownProxy = proxyEdit->text();
    shownPort = portEdit->text();
    shownUser = userNameEdit->text();
    shownPassword = passwordEdit->text();
    sessionOnlyLabel->setVisible(Settings::passwordIsSessionOnly());
    // Hidden even when a user name is stored. The hidden boxes are filled all the same, so they
    // compare equal in setProxy() and are not written.
    authenticationBox->hide();
    connect(okButton, &QPushButton::clicked, this, &SetProxyDialog::setProxy);
    connect(authenticationButton, &QPushButton::clicked, this, &SetProxyDialog::authenticate);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &SetProxyDialog::help);
}

void SetProxyDialog::setProxy()
{
    const QString portText = portEdit->text().trimmed();
    int port = 0;
    if (!portAcceptable(portText, &port)) {
        Messages::information(
            this, windowTitle(), tr("The port number must be a number from 1 to 65535, or empty."));
        // Returning without accept() keeps the dialog open with all entries, and nothing has been
        // written yet.
        portEdit->setFocus();
        return;
    }
    // A value is written only where its user changed it here (the port as the box shows
    // it is not the text stored); the file and the secret store lay it on what they hold now
    // and tell where another program changed it too.
    {
        Settings settings;
        // An emptied box is a change too: shown "8080" and edited "" writes an empty text, which
        // the next opening takes as no port.
        auto store = [&](const char* key, const QString& shown, const QString& edited) {
            if (edited != shown)
                settings.write(group, QLatin1String(key), edited);
        };
        store("proxy", shownProxy, proxyEdit->text());
        store("port", shownPort, portText);
        store("user", shownUser, userNameEdit->text());
        // Compared and written exactly as typed; only the port is trimmed.
        store("password", shownPassword, passwordEdit->text());
    }
    // The block above has ended, so the Settings object is gone before the dialog reports success.
    accept();
}

// Works one way: nothing hides the box again while the dialog lives, so the button is switched off
// after its first use.
void SetProxyDialog::authenticate()
{
    authenticationBox->show();
    authenticationButton->setEnabled(false);
}

void SetProxyDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("setproxydialog.htm"));
}
