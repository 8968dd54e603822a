/*
 * Asks for the options of an index listing and keeps them in four file-level variables, so the
 * next dialog opens with the choice last accepted. The constructor copies the variables into the
 * widgets, setParameters() copies the widgets back when OK is clicked, and the static result()
 * packs the variables into a vector without needing a dialog object. Cancel touches none of them.
 */
#include "indexlistupdialog.h"

#include "characters.h"
#include "helpbrowser.h"
#include "plaintext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace
{
bool outputNumbers = true;
// 0, 1 and 2 stand for the format buttons from top to bottom: all record numbers, total after the
// keyword, total before it.
int textFormat = 0;
bool sendToClipboard = false;
// A position in the getCodecNames() list, so the number has a meaning only against that list.
int charCode = 1;
} // namespace

void Ui_IndexListupDialog::setupUi(QDialog* dialog)
{
    label = plainLabel(dialog);
    groupBox = new QGroupBox(dialog);
    numberButton = new QRadioButton(groupBox);
    idButton = new QRadioButton(groupBox);
    auto* numbers = new QVBoxLayout(groupBox);
    numbers->addWidget(numberButton);
    numbers->addWidget(idButton);
    // Radio buttons exclude each other within one parent, so a second group box keeps the format
    // choice independent of the number choice.
    groupBox_2 = new QGroupBox(dialog);
    recordNumbersButton = new QRadioButton(groupBox_2);
    totalNumberButton = new QRadioButton(groupBox_2);
    numberKeywordButton = new QRadioButton(groupBox_2);
    auto* formats = new QVBoxLayout(groupBox_2);
    formats->addWidget(recordNumbersButton);
    formats->addWidget(totalNumberButton);
    formats->addWidget(numberKeywordButton);
    toClipboardBox = new QCheckBox(dialog);
    codeLabel = plainLabel(dialog);
    codeBox = new QComboBox(dialog);
    codeBox->setMinimumWidth(120);
    codeLabel->setBuddy(codeBox);
    auto* codeRow = new QHBoxLayout;
    codeRow->addWidget(codeLabel);
    codeRow->addWidget(codeBox);
    okButton = new QPushButton(dialog);
    okButton->setDefault(true);
    cancelButton = new QPushButton(dialog);
    helpButton = new QPushButton(dialog);
    // Without auto-default, Enter pressed while Help has the focus still goes to OK.
    helpButton->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(helpButton);
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    buttons->addWidget(okButton);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(label);
    layout->addWidget(groupBox);
    layout->addWidget(groupBox_2);
    layout->addWidget(toClipboardBox);
    layout->addLayout(codeRow);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    retranslateUi(dialog);
}

void Ui_IndexListupDialog::retranslateUi(QDialog* dialog)
{
    // The letters after & are the Alt shortcuts and differ from one another (n, I, a, t, k, c, o,
    // H); a new text needs a letter not among them.
    dialog->setWindowTitle(QDialog::tr("List up indexes"));
    label->setText(QDialog::tr("Registered indexes are listed up"));
    groupBox->setTitle(QDialog::tr("Number used"));
    numberButton->setText(QDialog::tr("Record &number used for display"));
    idButton->setText(QDialog::tr("Record &ID"));
    groupBox_2->setTitle(QDialog::tr("Format of output text"));
    recordNumbersButton->setText(QDialog::tr("Keywords and &all record numbers"));
    totalNumberButton->setText(QDialog::tr("Keywords and &total number of records"));
    numberKeywordButton->setText(QDialog::tr("Total record number and &keywords"));
    toClipboardBox->setText(QDialog::tr("Output to &clipboard"));
    codeLabel->setText(QDialog::tr("Character c&ode for listing"));
    okButton->setText(QDialog::tr("OK"));
    cancelButton->setText(QDialog::tr("Cancel"));
    helpButton->setText(QDialog::tr("&Help"));
}

IndexListupDialog::IndexListupDialog(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    codeBox->addItems(getCodecNames());
    codeBox->setCurrentIndex(charCode);
    numberButton->setChecked(outputNumbers);
    idButton->setChecked(!outputNumbers);
    recordNumbersButton->setChecked(textFormat == 0);
    totalNumberButton->setChecked(textFormat == 1);
    numberKeywordButton->setChecked(textFormat == 2);
    toClipboardBox->setChecked(sendToClipboard);
    connect(okButton, &QPushButton::clicked, this, &IndexListupDialog::setParameters);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &IndexListupDialog::help);
}

// Hides QDialog::result(), so the accept or reject code has to be taken from exec(). With the
// starting values the vector is { 1, 0, 0, 1 }.
QVector<int> IndexListupDialog::result()
{
    return { outputNumbers ? 1 : 0, textFormat, sendToClipboard ? 1 : 0, charCode };
}

// The four variables are set before accept(), because accept() ends the dialog and the caller may
// then read result().
void IndexListupDialog::setParameters()
{
    outputNumbers = numberButton->isChecked();
    textFormat = recordNumbersButton->isChecked() ? 0 : totalNumberButton->isChecked() ? 1 : 2;
    sendToClipboard = toClipboardBox->isChecked();
    charCode = codeBox->currentIndex();
    accept();
}

void IndexListupDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("indexlistupdialog.htm"));
}
