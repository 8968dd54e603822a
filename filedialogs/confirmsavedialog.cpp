/*
 * Lets the user choose between being asked before a changed record is saved and saving without a
 * question. The constructor builds the widgets through setupUi and ticks the radio button for the
 * value passed in. OK and Cancel only close the dialog, and the caller reads the choice back
 * through result().
 */
#include "confirmsavedialog.h"

#include "dialogbuttons.h"
#include "helpbrowser.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

void Ui_ConfirmSaveDialog::setupUi(QDialog* dialog)
{
    label = new QLabel(dialog);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setMinimumWidth(360);
    confirmButton = new QRadioButton(dialog);
    autoButton = new QRadioButton(dialog);
    okButton = new QPushButton(dialog);
    okButton->setDefault(true);
    cancelButton = new QPushButton(dialog);
    helpButton = new QPushButton(dialog);

    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(label);
    layout->addWidget(confirmButton);
    layout->addWidget(autoButton);
    layout->addLayout(helpCancelOkRow(helpButton, cancelButton, okButton));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    retranslateUi(dialog);
}

void Ui_ConfirmSaveDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QDialog::tr("Confirmation on save"));
    label->setText(QDialog::tr(
        "<b>Attention</b><br>As a default setting, the program confirms if data saving is "
        "necessary. This confirmation step may be canceled.  If confirmation is canceled, "
        "corrupted data could be saved without users' attention."));
    confirmButton->setText(QDialog::tr("&Confirm when saved (default)"));
    autoButton->setText(QDialog::tr("Automatically save without confirmation"));
    okButton->setText(QDialog::tr("OK"));
    cancelButton->setText(QDialog::tr("Cancel"));
    helpButton->setText(QDialog::tr("&Help"));
}

// Both radio buttons have the same parent, so Qt unticks one when the other is ticked, and
// result() needs to look at one of them only.
ConfirmSaveDialog::ConfirmSaveDialog(bool confirm, QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    (confirm ? confirmButton : autoButton)->setChecked(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &ConfirmSaveDialog::help);
}

// Reports the button ticked now, even after Cancel, so a caller must check how the dialog closed
// before it uses the value. It hides QDialog::result(), which gives the accept or reject code.
bool ConfirmSaveDialog::result() const
{
    return confirmButton->isChecked();
}

void ConfirmSaveDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("confirmsavedialog.htm"));
}
