/*
 * Walks over a list of record positions and collects those the user picks. current is the index
 * into deleted: nextRecord draws the record at that index, restore copies its position into
 * chosen, and skip moves the index on and accepts the dialog once it passes the end. The picks
 * stay readable through result() however the dialog was closed, so those made before End still
 * count.
 */
#include "restorerecorddialog.h"

#include "datamodel.h"
#include "helpbrowser.h"
#include "plaintext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

// The widgets are children of dialog, so Qt deletes them with it. retranslateUi has to come last,
// because it writes through the pointers set here.
void Ui_RestoreRecordDialog::setupUi(QDialog* dialog)
{
    label = plainLabel(dialog);
    numberEdit = new QLineEdit(dialog);
    numberEdit->setMaximumWidth(80);
    numberEdit->setAlignment(Qt::AlignRight);
    numberEdit->setReadOnly(true);
    label->setBuddy(numberEdit);
    recordDataEdit = new QTextEdit(dialog);
    recordDataEdit->setReadOnly(true);
    recordDataEdit->setMinimumSize(360, 120);
    okButton = new QPushButton(dialog);
    okButton->setDefault(true);
    cancelButton = new QPushButton(dialog);
    abortButton = new QPushButton(dialog);
    helpButton = new QPushButton(dialog);

    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(numberEdit);
    top->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(helpButton);
    buttons->addStretch(1);
    buttons->addWidget(abortButton);
    buttons->addWidget(cancelButton);
    buttons->addWidget(okButton);
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(top);
    layout->addWidget(recordDataEdit);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    retranslateUi(dialog);
}

void Ui_RestoreRecordDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QDialog::tr("Restore deleted records"));
    label->setText(QDialog::tr("Number of deleted records"));
    okButton->setText(QDialog::tr("&Restore"));
    cancelButton->setText(QDialog::tr("&Skip"));
    abortButton->setText(QDialog::tr("&End"));
    helpButton->setText(QDialog::tr("&Help"));
}

RestoreRecordDialog::RestoreRecordDialog(
    DataModel* recordModel, QVector<short> positions, QWidget* parent)
    : QDialog(parent)
    , deleted(positions)
    , model(recordModel)
{
    setupUi(this);
    connect(okButton, &QPushButton::clicked, this, &RestoreRecordDialog::restore);
    connect(cancelButton, &QPushButton::clicked, this, &RestoreRecordDialog::skip);
    // End leaves the record on show unchosen and keeps the earlier picks.
    connect(abortButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(helpButton, &QPushButton::clicked, this, &RestoreRecordDialog::help);
    // Nothing to step through: only End (or closing) ends the run.
    if (deleted.isEmpty()) {
        okButton->setEnabled(false);
        cancelButton->setEnabled(false);
        abortButton->setDefault(true);
        numberEdit->setText(QStringLiteral("0/0"));
        return;
    }
    // The first record is read while the dialog is being built, so the model must be ready by
    // then.
    nextRecord();
}

// current counts from 0 and the display from 1: with current 2 and 12 positions the field reads
// "3/12".
void RestoreRecordDialog::showPosition()
{
    QString text = QStringLiteral("%1/%2");
    text.replace(QStringLiteral("%1"), QString::number(current + 1))
        .replace(QStringLiteral("%2"), QString::number(deleted.size()));
    numberEdit->setText(text);
}

// A record that cannot be read is shown as such, so that Restore and Skip act only on
// the record the user sees.
void RestoreRecordDialog::nextRecord()
{
    // Draws the record at current without moving on; the step itself is made in skip.
    if (current < 0 || current >= deleted.size())
        return;
    tagDataItems record;
    model->clearItems(&record, RawAccess);
    // An answer of 0 means the record was read; any other falls through to the message below.
    if (model->getRawRecord(deleted.at(current), &record) == 0) {
        showImport(&record);
        return;
    }
    // showImport sets the position on the good path, so this path has to do it itself.
    showPosition();
    QString text = tr("The deleted record %1 cannot be read.");
    recordDataEdit->setPlainText(
        text.replace(QStringLiteral("%1"), QString::number(deleted.at(current))));
}

void RestoreRecordDialog::showImport(tagDataItems* record)
{
    showPosition();
    recordDataEdit->setHtml(recordPreviewHtml(*record));
}

// Takes the position, then moves on through skip. With positions 4 and 9, Restore followed by Skip
// leaves chosen holding just 4: the second step brings current to 2, the list's size, and the
// dialog is accepted.
void RestoreRecordDialog::restore()
{
    if (current >= deleted.size())
        return;
    chosen << deleted.at(current);
    skip();
}

void RestoreRecordDialog::skip()
{
    if (current >= deleted.size())
        return;
    ++current;
    if (current >= deleted.size()) {
        accept();
        return;
    }
    nextRecord();
}

void RestoreRecordDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("restorerecorddialog.htm"));
}
