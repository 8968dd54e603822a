/*
 * Runs a dialog that takes two fields and a way to combine them, then rewrites those fields in a
 * list of records fixed when the dialog is built. The constructor fills that list and both combo
 * boxes. moveField turns the state of the widgets into plain values and hands them, inside a
 * lambda, to a FieldBatch, whose result decides whether the dialog closes. The text rules sit in
 * moveTexts, which touches no widget and works on the record buffer it is given.
 */
#include "movefielddialog.h"

#include "buttonrow.h"
#include "dataitems.h"
#include "datamodel.h"
#include "dialogbuttons.h"
#include "fieldbatch.h"
#include "helpbrowser.h"
#include "longcommand.h"
#include "messages.h"
#include "plaintext.h"
#include "texttags.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

void Ui_MoveFieldDialog::setupUi(QDialog* dialog)
{
    label = plainLabel(dialog);
    numberEdit = new QLineEdit(dialog);
    numberEdit->setReadOnly(true);
    numberEdit->setAlignment(Qt::AlignRight);
    numberEdit->setMaximumWidth(80);
    auto* count = new QHBoxLayout;
    count->addWidget(label);
    count->addWidget(numberEdit);
    count->addStretch();

    groupBox = new QGroupBox(dialog);
    label_2 = plainLabel(groupBox);
    label_3 = plainLabel(groupBox);
    fieldABox = new QComboBox(groupBox);
    label_4 = plainLabel(groupBox);
    fieldBBox = new QComboBox(groupBox);
    auto* fields = new QGridLayout(groupBox);
    fields->addWidget(label_2, 0, 0);
    fields->addWidget(label_3, 0, 2);
    fields->addWidget(fieldABox, 1, 0);
    fields->addWidget(label_4, 1, 1, Qt::AlignCenter);
    fields->addWidget(fieldBBox, 1, 2);

    groupBox_3 = new QGroupBox(dialog);
    moveBeforeButton = new QRadioButton(groupBox_3);
    moveAfterButton = new QRadioButton(groupBox_3);
    exchangeButton = new QRadioButton(groupBox_3);
    auto* modes = new QVBoxLayout(groupBox_3);
    modes->addWidget(moveBeforeButton);
    modes->addWidget(moveAfterButton);
    modes->addWidget(exchangeButton);

    groupBox_2 = new QGroupBox(dialog);
    deleteBox = new QCheckBox(groupBox_2);
    addCommaBox = new QCheckBox(groupBox_2);
    auto* options = new QVBoxLayout(groupBox_2);
    options->addWidget(deleteBox);
    options->addWidget(addCommaBox);

    // The button pointers are filled in here, so this has to come before retranslateUi, which sets
    // their texts.
    auto* buttons = okCancelHelpRow(dialog, okButton, cancelButton, helpButton, true);

    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(count);
    layout->addWidget(groupBox);
    layout->addWidget(groupBox_3);
    layout->addWidget(groupBox_2);
    layout->addLayout(buttons);
    // Holds the dialog at the size its contents ask for; the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    retranslateUi(dialog);
}

void Ui_MoveFieldDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QDialog::tr("Move or Exchange data between fields"));
    label->setText(QDialog::tr("Number of selected records"));
    groupBox->setTitle(QDialog::tr("Target fields"));
    label_2->setText(QDialog::tr("Field A"));
    label_3->setText(QDialog::tr("Field B"));
    label_4->setText(QDialog::tr("to"));
    groupBox_3->setTitle(QDialog::tr("Detail on move/exchnage"));
    moveBeforeButton->setText(QDialog::tr("&Move Field A before Field B"));
    moveAfterButton->setText(QDialog::tr("Move Field A to the &end of Field B"));
    exchangeButton->setText(QDialog::tr("E&xchange Field A and Field B"));
    groupBox_2->setTitle(QDialog::tr("Options"));
    deleteBox->setText(QDialog::tr("&Delete Field A after move/exchange"));
    addCommaBox->setText(QDialog::tr("Connect strings with &comma"));
    okButton->setText(QDialog::tr("OK"));
    cancelButton->setText(QDialog::tr("Cancel"));
    helpButton->setText(QDialog::tr("&Help"));
}

MoveFieldDialog::MoveFieldDialog(DataModel* recordModel, QWidget* parent)
    : QDialog(parent)
    , model(recordModel)
    , parentWindow(parent)
{
    setupUi(this);
    for (const short n : model->selectedRecords()) {
        // A selected record outside the list shown cannot be reached by its number.
        if (n > 0)
            records << n;
    }
    numberEdit->setText(QString::number(records.size()));
    // Item 0 is not offered, so combo box row r stands for item r + 1. moveField adds the 1 back.
    for (int item = 1; item < StoredItemCount; ++item) {
        fieldABox->addItem(model->itemHeader(item));
        fieldBBox->addItem(model->itemHeader(item));
    }
    fieldABox->setCurrentIndex(0);
    // Rows 0 and 10 stand for items 1 and 11, so the dialog opens with two different fields.
    fieldBBox->setCurrentIndex(10);
    moveBeforeButton->setChecked(true);
    deleteBox->setChecked(false);
    addCommaBox->setChecked(false);
    connect(exchangeButton, &QRadioButton::toggled, this, &MoveFieldDialog::setExchange);
    connect(okButton, &QPushButton::clicked, this, &MoveFieldDialog::moveField);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &MoveFieldDialog::help);
    // The read-only count at the top takes no typing.
    focusFirstTextField(this);
}

// An exchange joins no texts and leaves nothing to delete. The boxes are cleared as well as
// disabled, because moveField reads their ticks without asking whether they are enabled. Leaving
// exchange mode enables them again but does not bring earlier ticks back.
void MoveFieldDialog::setExchange(bool on)
{
    if (on) {
        deleteBox->setChecked(false);
        addCommaBox->setChecked(false);
    }
    deleteBox->setEnabled(!on);
    addCommaBox->setEnabled(!on);
}

void MoveFieldDialog::moveTexts(
    tagDataItems& record, int fieldA, int fieldB, Mode mode, bool deleteA, const QString& separator)
{
    // Both texts are copied first, because an exchange overwrites field B before it writes field
    // A. With "x" in A and "y" in B, Before joins x, separator, y, while End joins y, separator,
    // x.
    const QString a = record.item[fieldA];
    const QString b = record.item[fieldB];
    switch (mode) {
    // Each text keeps reading as it read alone: a typed tag stays typed, an effect stays
    // within its own text.
    case Before:
        record.item[fieldB] = joinItemText(a, separator, b);
        break;
    case End:
        record.item[fieldB] = joinItemText(b, separator, a);
        break;
    case Exchange:
        record.item[fieldB] = a;
        record.item[fieldA] = b;
        break;
    }
    // This comes after the switch, when field B already holds A's text. Combined with Exchange it
    // would wipe the text that has just come over from B, so callers must not ask for both;
    // setExchange sees to that for the dialog.
    if (deleteA)
        record.item[fieldA].clear();
}

// Closes the dialog only after a batch that reports success. The other ways out leave it open with
// the choices as they were.
void MoveFieldDialog::moveField()
{
    // OK clicked again while the records are being changed.
    if (LongCommand::running())
        return;
    const int fieldA = fieldABox->currentIndex() + 1;
    const int fieldB = fieldBBox->currentIndex() + 1;
    const QString title = tr("Move or exchange text in two fields.");
    // With one field on both sides, a move would join the text to itself, and the delete option
    // would then empty it.
    if (fieldA == fieldB) {
        Messages::information(parentWindow, title, tr("Field A and field B are the same."));
        return;
    }
    const Mode mode = moveBeforeButton->isChecked() ? Before
        : moveAfterButton->isChecked()              ? End
                                                    : Exchange;
    const bool deleteA = deleteBox->isChecked();
    const QString separator = addCommaBox->isChecked() ? QStringLiteral(", ") : QStringLiteral(" ");
    // A record left out keeps both items: field A is emptied only together with the move.
    FieldBatch batch(model, records, (1 << fieldA) | (1 << fieldB),
        [&](tagDataItems& record) { moveTexts(record, fieldA, fieldB, mode, deleteA, separator); });
    // The lambda holds the local values by reference, so the batch has to run before this method
    // returns. Its mask has one bit per item: fields 1 and 11 give 2 | 2048 = 2050.
    if (batch.run(parentWindow, title))
        accept();
}

void MoveFieldDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("movefielddialog.htm"));
}
