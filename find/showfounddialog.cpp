/*
 * Fills a table with the model's stored find results and records which one the user picks. The
 * constructor builds the form, sets up the columns and fills the rows before it connects the
 * signals. OK, activating a cell or double-clicking one all end in a select() overload, which
 * stores the choice in chosen and accepts; Cancel leaves chosen at 0, so result() then reports no
 * choice.
 */
#include "showfounddialog.h"

#include "datamodel.h"
#include "helpbrowser.h"
#include "plaintext.h"
#include "storedlisttable.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

void Ui_ShowFoundDialog::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("ShowFoundDialog"));
    dialog->resize(518, 331);
    auto* layout = new QVBoxLayout(dialog);
    titleLabel = plainLabel(dialog);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setFixedHeight(24);
    titleLabel->setFrameShape(QFrame::WinPanel);
    titleLabel->setFrameShadow(QFrame::Sunken);
    titleLabel->setWordWrap(true);
    layout->addWidget(titleLabel);
    tableWidget = new QTableWidget(dialog);
    tableWidget->setObjectName(QStringLiteral("tableWidget"));
    tableWidget->setMinimumSize(500, 250);
    titleLabel->setBuddy(tableWidget);
    layout->addWidget(tableWidget);

    okButton = new QPushButton(dialog);
    okButton->setObjectName(QStringLiteral("okButton"));
    cancelButton = new QPushButton(dialog);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    helpButton = new QPushButton(dialog);
    helpButton->setObjectName(QStringLiteral("helpButton"));
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(okButton);
    row->addStretch();
    row->addWidget(cancelButton);
    row->addStretch();
    row->addWidget(helpButton);
    row->addStretch();
    layout->addLayout(row);
    okButton->setDefault(true);
    QWidget::setTabOrder(tableWidget, okButton);
    QWidget::setTabOrder(okButton, cancelButton);
    QWidget::setTabOrder(cancelButton, helpButton);
    // Runs last because it writes to widgets created above.
    retranslateUi(dialog);
}

void Ui_ShowFoundDialog::retranslateUi(QDialog* dialog)
{
    // The form class is no QObject, so the translation context is named here.
    auto tr = [](const char* text) { return QCoreApplication::translate("ShowFoundDialog", text); };
    dialog->setWindowTitle(tr("Display records found in previous searches"));
    titleLabel->setText(tr(
        "Select a result out of previous searches listed below. (previous 16 searches maximum)"));
    okButton->setText(tr("OK"));
    cancelButton->setText(tr("Cancel"));
    helpButton->setText(tr("&Help"));
}

ShowFoundDialog::ShowFoundDialog(DataModel* dataModel, QWidget* parent)
    : QDialog(parent)
    , model(dataModel)
{
    setupUi(this);
    StoredListTable::setUp(tableWidget,
        { QStringLiteral("Number"), QStringLiteral("Records"), QStringLiteral("Command") });
    chosen = 0;
    showFound();
    // Makes the first row the default for OK. In an empty table this cell does not exist, and
    // currentRow() stays -1.
    tableWidget->setCurrentCell(0, 0);

    connect(okButton, &QPushButton::clicked, this, qOverload<>(&ShowFoundDialog::select));
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &ShowFoundDialog::help);
    // What counts as activation depends on the platform, so double-clicks are connected
    // separately. Where both signals arrive, the second call stores the same row again.
    connect(tableWidget, &QTableWidget::cellActivated, this,
        qOverload<int, int>(&ShowFoundDialog::select));
    connect(tableWidget, &QTableWidget::cellDoubleClicked, this,
        qOverload<int, int>(&ShowFoundDialog::select));
}

int ShowFoundDialog::showFound()
{
    // Emptying the table first lets a repeated call rebuild the list instead of adding to it.
    tableWidget->setRowCount(0);
    const int turns = model->findTurn();
    // The model counts stored results from 1 and the table counts rows from 0: result 3 stands in
    // row 2, and select() adds the 1 back. The rows must therefore keep this order, or a click
    // would choose another result.
    for (int k = 1; k <= turns; ++k) {
        const int row = k - 1;
        tableWidget->insertRow(row);
        tableWidget->setItem(
            row, 0, StoredListTable::cell(QString::number(model->findResultNumber(k) + 1), true));
        tableWidget->setItem(
            row, 1, StoredListTable::foundCell(model->findResult(k), model->findUnsearched(k)));
        tableWidget->setItem(row, 2, StoredListTable::cell(model->findCommand(k)));
    }
    return tableWidget->rowCount();
}

void ShowFoundDialog::select()
{
    // Without a stored result there is no current row: nothing is chosen.
    const int row = tableWidget->currentRow();
    chosen = row >= 0 && row < tableWidget->rowCount() ? row + 1 : 0;
    accept();
}

void ShowFoundDialog::select(int row, int)
{
    chosen = row >= 0 && row < tableWidget->rowCount() ? row + 1 : 0;
    accept();
}

void ShowFoundDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("showfounddialog.htm"));
}
