#include "startupfiledialog.h"

#include "dialogbuttons.h"
#include "helpbrowser.h"
#include "settings.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

void Ui_StartupFileDialog::setupUi(QDialog* dialog)
{
    groupBox = new QGroupBox(dialog);
    clearButton = new QRadioButton(groupBox);
    setCurrentButton = new QRadioButton(groupBox);
    auto* choices = new QVBoxLayout(groupBox);
    choices->addWidget(clearButton);
    choices->addWidget(setCurrentButton);

    okButton = new QPushButton(dialog);
    okButton->setDefault(true);
    cancelButton = new QPushButton(dialog);
    helpButton = new QPushButton(dialog);
    auto* buttons = helpCancelOkRow(helpButton, cancelButton, okButton);

    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(groupBox);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    retranslateUi(dialog);
}

void Ui_StartupFileDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QDialog::tr("Set startup file"));
    groupBox->setTitle(QDialog::tr("Select the setting for startup file"));
    clearButton->setText(QDialog::tr("&Clear current setting of startup file"));
    setCurrentButton->setText(QDialog::tr("&Set current file as the startup file"));
    okButton->setText(QDialog::tr("OK"));
    cancelButton->setText(QDialog::tr("Cancel"));
    helpButton->setText(QDialog::tr("&Help"));
}

StartupFileDialog::StartupFileDialog(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    clearButton->setChecked(true);
    connect(okButton, &QPushButton::clicked, this, &StartupFileDialog::setFile);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &StartupFileDialog::help);
}

void StartupFileDialog::setStartupFile(QString& path)
{
    currentFile = path;
}

void StartupFileDialog::setFile()
{
    {
        Settings settings;
        settings.write(QStringLiteral("files"), QStringLiteral("startupFile"),
            setCurrentButton->isChecked() ? currentFile : QString());
    }
    accept();
}

void StartupFileDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("startupfiledialog.htm"));
}
