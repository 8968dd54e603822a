/*
 * Lets the user set the data file's automatic restore option and ask for a restore at once. The
 * constructor fills the controls from the model, and OK runs setAutoSelect, which writes the
 * option back and then turns the check box into the dialog's result. A rejected result therefore
 * covers both Cancel and an OK with the box clear, and in the second case the option has still
 * been stored.
 */
#include "restoreselectdialog.h"

#include "datamodel.h"
#include "dialogbuttons.h"
#include "helpbrowser.h"
#include "plaintext.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

void Ui_RestoreSelectDialog::setupUi(QDialog* dialog)
{
    label = plainLabel(dialog);
    label->setFrameShape(QFrame::StyledPanel);
    label->setWordWrap(true);
    label->setMinimumHeight(52);
    label->setMinimumWidth(340);
    groupBox_2 = new QGroupBox(dialog);
    // Both buttons have the group box as parent, which makes them exclusive: checking one clears
    // the other.
    onButton = new QRadioButton(groupBox_2);
    offButton = new QRadioButton(groupBox_2);
    auto* options = new QVBoxLayout(groupBox_2);
    options->addWidget(onButton);
    options->addWidget(offButton);
    selectNowBox = new QCheckBox(dialog);
    okButton = new QPushButton(dialog);
    okButton->setDefault(true);
    cancelButton = new QPushButton(dialog);
    helpButton = new QPushButton(dialog);

    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(label);
    layout->addWidget(groupBox_2);
    layout->addWidget(selectNowBox);
    layout->addLayout(helpCancelOkRow(helpButton, cancelButton, okButton));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    retranslateUi(dialog);
}

void Ui_RestoreSelectDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QDialog::tr("Restore selection in the last session"));
    label->setText(QDialog::tr("The selection in the last session is always saved.  This is "
                               "automatically restored on start-up when the option of automatic "
                               "resore is ON."));
    groupBox_2->setTitle(QDialog::tr("Automatic restoration"));
    onButton->setText(QDialog::tr("ON (Restore &automatically on start-up)"));
    offButton->setText(QDialog::tr("OFF (Restore only when so &required)"));
    selectNowBox->setText(QDialog::tr("Restore selection right now"));
    okButton->setText(QDialog::tr("OK"));
    cancelButton->setText(QDialog::tr("Cancel"));
    helpButton->setText(QDialog::tr("&Help"));
}

RestoreSelectDialog::RestoreSelectDialog(DataModel* recordModel, QWidget* parent)
    : QDialog(parent)
    , model(recordModel)
{
    setupUi(this);
    const bool on = model->fileAutoSelect();
    // A new pair starts with neither button checked, so the one that applies has to be set
    // explicitly.
    onButton->setChecked(on);
    offButton->setChecked(!on);
    // The box starts as the opposite of the option: clear when automatic restoration is ON, ticked
    // when it is OFF.
    selectNowBox->setChecked(!on);
    // The option lives in the data file's header, which a read-only file cannot take.
    if (!model->databaseWritable()) {
        // Disabling the group disables both radio buttons with it. The check box is then ticked
        // and locked, so for such a file OK can only mean "restore now".
        groupBox_2->setEnabled(false);
        selectNowBox->setChecked(true);
        selectNowBox->setEnabled(false);
    }
    connect(okButton, &QPushButton::clicked, this, &RestoreSelectDialog::setAutoSelect);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &RestoreSelectDialog::help);
}

void RestoreSelectDialog::setAutoSelect()
{
    // The disabled buttons still show the stored option, but it must not be written to a file that
    // cannot take it.
    if (model->databaseWritable())
        model->setFileAutoSelect(onButton->isChecked());
    // The result speaks for the check box alone; the caller learns nothing here about whether the
    // option changed.
    if (selectNowBox->isChecked())
        accept();
    else
        reject();
}

void RestoreSelectDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("restoreselectdialog.htm"));
}
