/*
 * Shows a duplicated record in a read-only window: its number and an HTML preview. The constructor
 * does all the work: it builds the form, fills in both values and connects the buttons. OK closes
 * the dialog as accepted, while Help opens a page and leaves it open.
 */
#include "verifydialog.h"

#include "helpbrowser.h"
#include "plaintext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

void Ui_VerifyDialog::setupUi(QDialog* dialog)
{
    label_3 = plainLabel(dialog);
    label_3->setWordWrap(true);
    label_3->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label_3->setMinimumHeight(24);
    label_3->setMaximumWidth(800);

    label = plainLabel(dialog);
    numberEdit = new QLineEdit(dialog);
    numberEdit->setReadOnly(true);
    numberEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    numberEdit->setMaximumWidth(60);
    auto* numberRow = new QHBoxLayout;
    numberRow->addWidget(label);
    numberRow->addWidget(numberEdit);
    numberRow->addStretch();

    textEdit = new QTextEdit(dialog);
    textEdit->setReadOnly(true);
    textEdit->setMinimumSize(300, 120);
    textEdit->setMaximumSize(400, 160);

    okButton = new QPushButton(dialog);
    okButton->setDefault(true);
    helpButton = new QPushButton(dialog);
    // Push buttons in a dialog are auto-default and take over the Enter key when they get the
    // focus. Turning this off here leaves Enter with OK.
    helpButton->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addStretch();
    buttons->addWidget(helpButton);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(label_3);
    layout->addLayout(numberRow);
    layout->addWidget(textEdit);
    layout->addLayout(buttons);
    // The window cannot be resized, so a long record scrolls inside the text field, which is at
    // most 400 by 160 pixels.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    retranslateUi(dialog);
}

void Ui_VerifyDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QDialog::tr("Show potential duplication"));
    label_3->setText(QDialog::tr("Duplicated record registration has been found."));
    label->setText(QDialog::tr("Record number"));
    okButton->setText(QDialog::tr("OK"));
    helpButton->setText(QDialog::tr("&Help"));
}

// setHtml parses its argument, so record text containing < or & must arrive here already escaped.
VerifyDialog::VerifyDialog(int number, QString html, QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    numberEdit->setText(QString::number(number));
    textEdit->setHtml(html);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(helpButton, &QPushButton::clicked, this,
        [] { HelpBrowser::showPage(QStringLiteral("verifydialog.htm")); });
}
