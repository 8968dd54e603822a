/*
 * Rewrites the list order so that the selected records stand together at one end. OK runs
 * moveSelRecord, which reads the whole present order from the model, splits it into the selected
 * block and the rest, and then assigns every row anew before it closes the dialog. Cancel leaves
 * the model untouched.
 */
#include "moveselrecorddialog.h"

#include "datamodel.h"
#include "dialogbuttons.h"
#include "helpbrowser.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

void Ui_MoveSelRecordDialog::setupUi(QDialog* dialog)
{
    groupBox = new QGroupBox(dialog);
    topButton = new QRadioButton(groupBox);
    bottomButton = new QRadioButton(groupBox);
    auto* choices = new QVBoxLayout(groupBox);
    choices->addWidget(topButton);
    choices->addWidget(bottomButton);
    okButton = new QPushButton(dialog);
    okButton->setDefault(true);
    cancelButton = new QPushButton(dialog);
    helpButton = new QPushButton(dialog);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(groupBox);
    layout->addLayout(helpCancelOkRow(helpButton, cancelButton, okButton));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    retranslateUi(dialog);
}

void Ui_MoveSelRecordDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QDialog::tr("Move selected records"));
    groupBox->setTitle(QDialog::tr("Move selected records to"));
    topButton->setText(QDialog::tr("&Top of list display"));
    bottomButton->setText(QDialog::tr("&Bottom of list display"));
    okButton->setText(QDialog::tr("OK"));
    cancelButton->setText(QDialog::tr("Cancel"));
    helpButton->setText(QDialog::tr("&Help"));
}

MoveSelRecordDialog::MoveSelRecordDialog(DataModel* recordModel, QWidget* parent)
    : QDialog(parent)
    , model(recordModel)
{
    setupUi(this);
    // One button is set from the start, and radio buttons of one parent exclude each other, so the
    // choice is never empty.
    topButton->setChecked(true);
    connect(okButton, &QPushButton::clicked, this, &MoveSelRecordDialog::moveSelRecord);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &MoveSelRecordDialog::help);
}

void MoveSelRecordDialog::moveSelRecord()
{
    const int n = model->recordNumber();
    // Index 0 is unused so that indexes equal row numbers. The order is copied before the first
    // setRecordLocation call, so the moves work from the old order throughout.
    QVector<short> table(n + 1, 0);
    for (int i = 1; i <= n; ++i)
        table[i] = short(model->physicalNumber(i));
    // Only selected records that the list holds form the block, each once.
    QVector<short> block;
    for (short p : model->selectedIDs()) {
        const int row = model->logicalNumber(p);
        // A record listed twice fails here the second time, because its entry was set to 0 when it
        // was first taken.
        if (row < 1 || row > n || table.at(row) != p)
            continue;
        table[row] = 0;
        block << p;
    }
    const int k = int(block.size());
    if (topButton->isChecked()) {
        // With rows 10, 20, 30, 40 and 30, 10 selected in that order, the table holds 0, 20, 0,
        // 40. Going up from the end puts 40 in row 4 and 20 in row 3, and the block fills rows 1
        // and 2: 30, 10, 20, 40.
        int row = n;
        for (int i = n; i >= 1; --i) {
            if (table.at(i) != 0)
                model->setRecordLocation(row--, table.at(i));
        }
        for (int i = 0; i < k; ++i)
            model->setRecordLocation(i + 1, block.at(i));
    } else {
        // The same example gives 20, 40 in rows 1 and 2; the block starts at n - k + 1 = 3, giving
        // 20, 40, 30, 10.
        int row = 1;
        for (int i = 1; i <= n; ++i) {
            if (table.at(i) != 0)
                model->setRecordLocation(row++, table.at(i));
        }
        for (int i = 0; i < k; ++i)
            model->setRecordLocation(n - k + 1 + i, block.at(i));
    }
    // Called once, after every row has its record, not between the moves while the order is half
    // rewritten.
    model->setRecordAlignment();
    accept();
}

void MoveSelRecordDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("moveselrecorddialog.htm"));
}
