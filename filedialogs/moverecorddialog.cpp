/*
 * Asks for a target row and hands it back as a number, without touching the records. The
 * constructor shows the current row and keeps the last one; ticking the box writes that last row
 * into the target field, and OK turns the field's text into the number that result() returns. The
 * field is thus the single source of the answer, however it was filled.
 */
#include "moverecorddialog.h"

#include "dialogbuttons.h"
#include "helpbrowser.h"
#include "plaintext.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

void Ui_MoveRecordDialog::setupUi(QDialog* dialog)
{
    label_3 = plainLabel(dialog);
    label_3->setFrameShape(QFrame::StyledPanel);
    label_3->setWordWrap(true);
    label_3->setMinimumWidth(280);
    label = plainLabel(dialog);
    currentNumberEdit = new QLineEdit(dialog);
    currentNumberEdit->setReadOnly(true);
    currentNumberEdit->setMaximumWidth(70);
    label_2 = plainLabel(dialog);
    targetNumberEdit = new QLineEdit(dialog);
    targetNumberEdit->setMaximumWidth(70);
    toBottomBox = new QCheckBox(dialog);
    okButton = new QPushButton(dialog);
    okButton->setDefault(true);
    cancelButton = new QPushButton(dialog);
    helpButton = new QPushButton(dialog);

    auto* grid = new QGridLayout;
    grid->addWidget(label, 0, 0);
    grid->addWidget(currentNumberEdit, 0, 1);
    grid->addWidget(label_2, 1, 0);
    grid->addWidget(targetNumberEdit, 1, 1);
    grid->addWidget(toBottomBox, 2, 1);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(label_3);
    layout->addLayout(grid);
    layout->addLayout(helpCancelOkRow(helpButton, cancelButton, okButton));
    // Ties the dialog to the size its contents ask for, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    retranslateUi(dialog);
}

void Ui_MoveRecordDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QDialog::tr("Move record position"));
    label_3->setText(QDialog::tr(
        "Position of a record can also be moved by drag and drop procedure using mouse."));
    label->setText(QDialog::tr("Current position"));
    label_2->setText(QDialog::tr("Position after movement"));
    toBottomBox->setText(QDialog::tr("Move to the bottom"));
    okButton->setText(QDialog::tr("OK"));
    cancelButton->setText(QDialog::tr("Cancel"));
    helpButton->setText(QDialog::tr("&Help"));
}

MoveRecordDialog::MoveRecordDialog(int current, int last, QWidget* parent)
    : QDialog(parent)
    , lastRow(last)
{
    setupUi(this);
    currentNumberEdit->setText(QString::number(current));
    connect(toBottomBox, &QCheckBox::stateChanged, this, &MoveRecordDialog::setBottom);
    connect(okButton, &QPushButton::clicked, this, &MoveRecordDialog::move);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &MoveRecordDialog::help);
}

int MoveRecordDialog::result() const
{
    // This hides QDialog::result(): it gives the row and not the accepted or rejected code, which
    // has to be taken from exec() or the signals. It stays 0 until OK is pressed.
    return target;
}

void MoveRecordDialog::setBottom(int state)
{
    // Clearing the tick leaves the number in the field, and the user may still edit it after
    // ticking.
    if (state != 0)
        targetNumberEdit->setText(QString::number(lastRow));
}

void MoveRecordDialog::move()
{
    // Spaces around the number are dropped, so " 12 " gives 12. No range is applied: with a last
    // row of 50, a typed 80 comes back as 80, so the caller has to check the row before moving
    // anything.
    target = targetNumberEdit->text().trimmed().toInt();
    accept();
}

void MoveRecordDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("moverecorddialog.htm"));
}
