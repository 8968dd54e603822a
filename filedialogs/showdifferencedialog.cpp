/*
 * Displays three record counts worked out by the caller and offers one choice, whether to select
 * the records unique to the current data file. The constructor fills the fields and nothing
 * changes them afterwards. The dialog selects nothing itself: the caller asks selectUniqueRecords,
 * which reads the check box directly, so the dialog must still exist at that point.
 */
#include "showdifferencedialog.h"

#include "helpbrowser.h"
#include "plaintext.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

// Makes one number field. The parent owns it, and the shared fixed width and right alignment keep
// the digits of the three counts in line.
QLineEdit* countField(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit->setFixedWidth(60);
    edit->setMinimumHeight(24);
    return edit;
}

} // namespace

void Ui_ShowDifferenceDialog::setupUi(QDialog* dialog)
{
    label = plainLabel(dialog);
    targetFileEdit = new QLineEdit(dialog);
    targetFileEdit->setReadOnly(true);
    targetFileEdit->setMinimumHeight(24);
    auto* targetRow = new QHBoxLayout;
    targetRow->addWidget(label);
    // The stretch of 1 gives the file name field the spare width of the row, while the label keeps
    // its own.
    targetRow->addWidget(targetFileEdit, 1);

    groupBox = new QGroupBox(dialog);
    label_2 = plainLabel(groupBox);
    commonEdit = countField(groupBox);
    label_3 = plainLabel(groupBox);
    uniqueEdit = countField(groupBox);
    label_4 = plainLabel(groupBox);
    missingEdit = countField(groupBox);
    // Built on the group box and not on the dialog, because the labels and fields it arranges are
    // children of that box.
    auto* grid = new QGridLayout(groupBox);
    grid->addWidget(label_2, 0, 0);
    grid->addWidget(commonEdit, 0, 1);
    grid->addWidget(label_3, 1, 0);
    grid->addWidget(uniqueEdit, 1, 1);
    grid->addWidget(label_4, 2, 0);
    grid->addWidget(missingEdit, 2, 1);

    selectUniqueBox = new QCheckBox(dialog);
    selectUniqueBox->setChecked(false);
    okButton = new QPushButton(dialog);
    okButton->setDefault(true);
    helpButton = new QPushButton(dialog);
    // Push buttons in a dialog are auto-default, so with the focus on Help the Enter key would
    // open the help page. With this off, Enter stays with OK.
    helpButton->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(helpButton);
    buttons->addStretch();
    buttons->addWidget(okButton);

    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(targetRow);
    layout->addWidget(groupBox);
    layout->addWidget(selectUniqueBox);
    layout->addLayout(buttons);
    // The window follows the size its layout asks for and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    retranslateUi(dialog);
}

void Ui_ShowDifferenceDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QDialog::tr("Show differences between the data files"));
    label->setText(QDialog::tr("Target data file "));
    groupBox->setTitle(QDialog::tr("Difference in records"));
    label_2->setText(QDialog::tr("Records common to current data file and the target file"));
    label_3->setText(QDialog::tr("Records unique to the current data file"));
    label_4->setText(QDialog::tr("Records that do not exist in the current data file"));
    selectUniqueBox->setText(QDialog::tr("&Select records unique to the current data file"));
    okButton->setText(QDialog::tr("OK"));
    helpButton->setText(QDialog::tr("&Help"));
}

// counts holds, in this order, the common records, those unique to the current file and those
// missing from it.
ShowDifferenceDialog::ShowDifferenceDialog(
    const QString& target, QVector<int> counts, QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    // Makes the three at() calls below valid for a list of any length: 12 and 4 become 12, 4 and
    // 0, and entries after the third are dropped. counts is passed by value, so the caller's list
    // keeps its size.
    counts.resize(3);
    targetFileEdit->setText(target);
    commonEdit->setText(QString::number(counts.at(0)));
    uniqueEdit->setText(QString::number(counts.at(1)));
    missingEdit->setText(QString::number(counts.at(2)));
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(helpButton, &QPushButton::clicked, this, &ShowDifferenceDialog::help);
}

// Gives the state of the box however the dialog was closed; a caller that wants to ignore a
// dismissed dialog has to check its result as well.
bool ShowDifferenceDialog::selectUniqueRecords() const
{
    return selectUniqueBox->isChecked();
}

void ShowDifferenceDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("showdifferencedialog.htm"));
}
