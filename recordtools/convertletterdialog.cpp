/*
 * Builds a dialog of five radio buttons and turns the checked one into a method number from 0 to
 * 4. The constructor checks the button that the static convertMethod stands for, and result()
 * reads the buttons back into it, so the choice carries over to the next dialog of the same run.
 * No text is converted here: the caller gets only the number. A cancelled dialog leaves the preset
 * alone as long as result() is not called.
 */
#include "convertletterdialog.h"

#include "buttonrow.h"
#include "helpbrowser.h"
#include "plaintext.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Starts at 1, each word's first character, and lives only in memory, so a new run begins there
// again.
int ConvertLetterDialog::convertMethod = 1;

namespace
{
// A choice indented under its heading.
void addIndented(QVBoxLayout* layout, QWidget* widget)
{
    auto* row = new QHBoxLayout;
    row->addSpacing(20);
    row->addWidget(widget);
    // The outer layout takes ownership of the row here.
    layout->addLayout(row);
}
} // namespace

void Ui_ConvertLetterDialog::setupUi(QDialog* dialog)
{
    groupBox = new QGroupBox(dialog);
    label = plainLabel(groupBox);
    // All five buttons share groupBox as parent, which makes them one exclusive set although the
    // labels part them under three headings.
    textHeadButton = new QRadioButton(groupBox);
    wordHeadButton = new QRadioButton(groupBox);
    allToUpperButton = new QRadioButton(groupBox);
    label_2 = plainLabel(groupBox);
    allToLowerButton = new QRadioButton(groupBox);
    label_3 = plainLabel(groupBox);
    exchangeButton = new QRadioButton(groupBox);
    auto* methods = new QVBoxLayout(groupBox);
    methods->addWidget(label);
    addIndented(methods, textHeadButton);
    addIndented(methods, wordHeadButton);
    addIndented(methods, allToUpperButton);
    methods->addWidget(label_2);
    addIndented(methods, allToLowerButton);
    methods->addWidget(label_3);
    addIndented(methods, exchangeButton);

    auto* buttons = okCancelHelpRow(dialog, okButton, cancelButton, helpButton, true);

    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(groupBox);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    retranslateUi(dialog);
}

void Ui_ConvertLetterDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QDialog::tr("Convert upper/lower characters"));
    groupBox->setTitle(QDialog::tr("Select the method of conversion"));
    label->setText(QDialog::tr("To upper-case characters"));
    textHeadButton->setText(QDialog::tr("The first character in the text"));
    wordHeadButton->setText(QDialog::tr("The first character in each word"));
    allToUpperButton->setText(QDialog::tr("All characters"));
    label_2->setText(QDialog::tr("To lower-case characters"));
    allToLowerButton->setText(QDialog::tr("All characters"));
    label_3->setText(QDialog::tr("Exchange characters"));
    exchangeButton->setText(QDialog::tr("Exchange upper-lower characters"));
    okButton->setText(QDialog::tr("OK"));
    cancelButton->setText(QDialog::tr("Cancel"));
    helpButton->setText(QDialog::tr("&Help"));
}

ConvertLetterDialog::ConvertLetterDialog(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    // The position in this list is the method number, so the order must match the numbers in
    // result().
    const QList<QRadioButton*> buttons
        = { textHeadButton, wordHeadButton, allToUpperButton, allToLowerButton, exchangeButton };
    // A number outside 0 to 4 would fall back to wordHeadButton.
    buttons.value(convertMethod, wordHeadButton)->setChecked(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &ConvertLetterDialog::help);
}

// Stores the number in convertMethod as well as returning it. The last case, 4, needs no test,
// since one button of the set is checked from the start.
int ConvertLetterDialog::result()
{
    if (textHeadButton->isChecked())
        convertMethod = 0;
    else if (wordHeadButton->isChecked())
        convertMethod = 1;
    else if (allToUpperButton->isChecked())
        convertMethod = 2;
    else if (allToLowerButton->isChecked())
        convertMethod = 3;
    else
        convertMethod = 4;
    return convertMethod;
}

void ConvertLetterDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("convertletterdialog.htm"));
}
