/*
 * Builds the dialog that sets or clears the stored start-up file and writes the choice to the
 * settings. The constructor builds the form and connects the buttons, and setStartupFile then
 * supplies the two paths that setFile compares. Without that call both paths are empty and OK
 * writes nothing. Cancel closes the dialog without touching the settings.
 */
#include "startupfiledialog.h"

#include "dialogbuttons.h"
#include "helpbrowser.h"
#include "plaintext.h"
#include "settings.h"

#include <QGroupBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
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
    storedLabel = plainLabel(groupBox);
    storedLabel->setObjectName(QStringLiteral("storedLabel"));
    storedLabel->setWordWrap(true);
    choices->addWidget(storedLabel);

    okButton = new QPushButton(dialog);
    okButton->setDefault(true);
    cancelButton = new QPushButton(dialog);
    helpButton = new QPushButton(dialog);
    auto* buttons = helpCancelOkRow(helpButton, cancelButton, okButton);

    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(groupBox);
    layout->addLayout(buttons);
    // The window takes the layout's size hint and follows it, so it fits again when setStartupFile
    // changes the wrapped label; the user cannot resize it.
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
    storedFile = Settings().read(QStringLiteral("files"), QStringLiteral("startupFile"), QString())
                     .toString();
    if (storedFile.isEmpty()) {
        clearButton->setChecked(true);
    } else if (storedFile == currentFile) {
        setCurrentButton->setChecked(true);
    } else {
        // Another file is stored: neither choice is what the user has now.
        clearButton->setAutoExclusive(false);
        // Qt does not uncheck the checked button of an auto-exclusive set, so clearButton, checked
        // by the constructor, leaves the set while it is unchecked.
        clearButton->setChecked(false);
        setCurrentButton->setChecked(false);
        clearButton->setAutoExclusive(true);
    }
    // Native separators are for display only; storedFile keeps the stored spelling, which setFile
    // compares.
    storedLabel->setText(storedFile.isEmpty()
            ? tr("No startup file is set.")
            : tr("Startup file now: %1").arg(QDir::toNativeSeparators(storedFile)));
}

void StartupFileDialog::setFile()
{
    QString chosen = storedFile;
    if (setCurrentButton->isChecked())
        chosen = currentFile;
    else if (clearButton->isChecked())
        chosen.clear();
    // Only a choice the user made here is written.
    if (chosen != storedFile) {
        Settings settings;
        settings.write(QStringLiteral("files"), QStringLiteral("startupFile"), chosen);
    }
    accept();
}

void StartupFileDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("startupfiledialog.htm"));
}
