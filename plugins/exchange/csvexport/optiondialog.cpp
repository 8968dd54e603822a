/*
 * Lets the user put together the ordered list of columns for a CSV export. The left list offers
 * the item names and the right one holds the chosen sequence, which the buttons and the Delete key
 * change. The rows carry only text, so numbers become names in fillRight and names become numbers
 * again in result. The caller runs the dialog and, once it is accepted, reads option and result.
 */
#include "optiondialog.h"

#include "csv.h"
#include "customlistwidget.h"
#include "plaintext.h"

#include <QCheckBox>
#include <QCommandLinkButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// Creates the widgets as children of the dialog, which therefore deletes them. The pointers in
// this class are null until this has run, so it must come before other use of them.
void Ui_OptionDialog::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("OptionDialog"));
    dialog->resize(412, 303);
    dialog->setMaximumSize(440, 480);
    auto* layout = new QVBoxLayout(dialog);
    // Ties the dialog to the size its layout asks for, so the user can't resize it and the widget
    // limits below decide how large it gets.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    QFont bold = dialog->font();
    bold.setBold(true);

    auto* columns = new QHBoxLayout();
    columns->setSpacing(3);
    auto* left = new QVBoxLayout();
    label = plainLabel(dialog);
    label->setObjectName(QStringLiteral("label"));
    label->setFont(bold);
    label->setMaximumHeight(20);
    leftWidget = new CustomListWidget(dialog);
    leftWidget->setObjectName(QStringLiteral("leftWidget"));
    leftWidget->setMinimumSize(150, 180);
    leftWidget->setMaximumSize(160, 200);
    left->addWidget(label);
    left->addWidget(leftWidget);

    auto* middle = new QVBoxLayout();
    addButton = new QToolButton(dialog);
    addButton->setObjectName(QStringLiteral("addButton"));
    addButton->setIcon(QIcon(QStringLiteral(":/images/rightarrow.png")));
    addButton->setMinimumSize(32, 24);
    removeButton = new QToolButton(dialog);
    removeButton->setObjectName(QStringLiteral("removeButton"));
    removeButton->setIcon(QIcon(QStringLiteral(":/images/leftarrow.png")));
    removeButton->setMinimumSize(32, 24);
    defaultButton = new QCommandLinkButton(dialog);
    defaultButton->setObjectName(QStringLiteral("defaultButton"));
    defaultButton->setFixedHeight(32);
    defaultButton->setMaximumWidth(80);
    // A push button in a QDialog is auto-default, so Enter with the focus here would reset the
    // list instead of pressing OK.
    defaultButton->setAutoDefault(false);
    middle->addStretch();
    middle->addWidget(addButton, 0, Qt::AlignHCenter);
    middle->addStretch();
    middle->addWidget(removeButton, 0, Qt::AlignHCenter);
    middle->addStretch();
    middle->addWidget(defaultButton);
    middle->addSpacing(10);

    auto* right = new QVBoxLayout();
    rightLabel = plainLabel(dialog);
    rightLabel->setObjectName(QStringLiteral("rightLabel"));
    rightLabel->setFont(bold);
    rightLabel->setMaximumHeight(20);
    rightWidget = new CustomListWidget(dialog);
    rightWidget->setObjectName(QStringLiteral("rightWidget"));
    rightWidget->setFont(bold);
    rightWidget->setMinimumSize(150, 180);
    rightWidget->setMaximumSize(160, 200);
    right->addWidget(rightLabel);
    right->addWidget(rightWidget);
    label->setBuddy(leftWidget);
    rightLabel->setBuddy(rightWidget);

    columns->addLayout(left, 1);
    columns->addLayout(middle);
    columns->addLayout(right, 1);
    layout->addLayout(columns);

    exportFirstLineBox = new QCheckBox(dialog);
    exportFirstLineBox->setObjectName(QStringLiteral("exportFirstLineBox"));
    layout->addWidget(exportFirstLineBox, 0, Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout();
    okButton = new QPushButton(dialog);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    cancelButton = new QPushButton(dialog);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    helpButton = new QPushButton(dialog);
    helpButton->setObjectName(QStringLiteral("helpButton"));
    // A stretch before each button and one after the last spread the three evenly over the width.
    for (QPushButton* button : { okButton, cancelButton, helpButton }) {
        buttons->addStretch();
        buttons->addWidget(button);
    }
    buttons->addStretch();
    layout->addLayout(buttons);

    // Each call continues from the widget that ended the one before, so the calls form a chain and
    // their order matters. It starts at OK and ends at the check box.
    QWidget::setTabOrder(okButton, cancelButton);
    QWidget::setTabOrder(cancelButton, helpButton);
    QWidget::setTabOrder(helpButton, leftWidget);
    QWidget::setTabOrder(leftWidget, addButton);
    QWidget::setTabOrder(addButton, removeButton);
    QWidget::setTabOrder(removeButton, defaultButton);
    QWidget::setTabOrder(defaultButton, rightWidget);
    QWidget::setTabOrder(rightWidget, exportFirstLineBox);
    // Comes last because it writes to widgets that must already exist.
    retranslateUi(dialog);
}

void Ui_OptionDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QDialog::tr("Select items to export to CSV file"));
    label->setText(QDialog::tr("Available items"));
    // A tool button shows just its icon by default, so these dots appear only if the arrow image
    // can't be loaded.
    addButton->setText(QStringLiteral("..."));
    removeButton->setText(QStringLiteral("..."));
    defaultButton->setText(QDialog::tr("&Default"));
    rightLabel->setText(QDialog::tr("Sequence of items"));
    exportFirstLineBox->setText(QDialog::tr("&Export field names as the first line"));
    okButton->setText(QDialog::tr("OK"));
    cancelButton->setText(QDialog::tr("Cancel"));
    helpButton->setText(QDialog::tr("&Help"));
}

// The widgets are built first, then filled, then connected. The given sequence is a starting
// point: numbers that match no name are left out by fillRight.
OptionDialog::OptionDialog(
    bool header, QStringList itemNames, QVector<int> sequence, QWidget* parent)
    : PluginOptionDialog(QStringLiteral("export"), QStringLiteral("CSV"), parent)
    , names(itemNames)
{
    ui.setupUi(this);
    ui.leftWidget->addItems(names);
    // addItem works on the current row, so selecting one lets the add button work without a click
    // in the list first.
    if (ui.leftWidget->count() > 0)
        ui.leftWidget->setCurrentRow(0);
    ui.leftWidget->startCustomListWidget(true);
    ui.rightWidget->startCustomListWidget(false);
    fillRight(sequence);
    ui.exportFirstLineBox->setChecked(header);
    connect(ui.defaultButton, &QAbstractButton::clicked, this, &OptionDialog::setDefault);
    connect(ui.addButton, &QAbstractButton::clicked, this, &OptionDialog::addItem);
    connect(ui.removeButton, &QAbstractButton::clicked, this, &OptionDialog::removeItem);
    connect(ui.okButton, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(ui.cancelButton, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(ui.helpButton, &QAbstractButton::clicked, this, &PluginOptionDialog::help);
}

// Replaces the whole right list. Numbers outside the names are skipped, but a number given twice
// appears twice, since there is no check for duplicates as in addItem.
void OptionDialog::fillRight(const QVector<int>& sequence)
{
    ui.rightWidget->clear();
    for (int n : sequence) {
        if (n >= 0 && n < names.size())
            ui.rightWidget->addItem(names.at(n));
    }
    // Gives removeItem a row to work on straight away.
    if (ui.rightWidget->count() > 0)
        ui.rightWidget->setCurrentRow(0);
}

bool OptionDialog::option() const
{
    return ui.exportFirstLineBox->isChecked();
}

QVector<int> OptionDialog::result() const
{
    QVector<int> sequence;
    for (int row = 0; row < ui.rightWidget->count(); ++row) {
        // Looks up the exact text and takes the first match, so two items with the same name could
        // not be told apart. Rows "Year" and "Title" give 4 and 15, in that order; text that is
        // not among the names is left out.
        const int n = names.indexOf(ui.rightWidget->item(row)->text());
        if (n >= 0)
            sequence << n;
    }
    return sequence;
}

// Goes back to the defaults of CSV itself, not to the sequence the constructor received, and also
// switches the header off.
void OptionDialog::setDefault()
{
    ui.exportFirstLineBox->setChecked(false);
    fillRight(CSV::defaultSequence());
}

void OptionDialog::addItem()
{
    QListWidgetItem* current = ui.leftWidget->currentItem();
    if (!current)
        return;
    QString text = current->text();
    if (ui.rightWidget->exist(text))
        return;
    ui.rightWidget->addItem(text);
    // The new row becomes current, so a removal right after takes back what was just added.
    ui.rightWidget->setCurrentRow(ui.rightWidget->count() - 1);
}

void OptionDialog::removeItem()
{
    // The row is -1 when nothing is current, as in an empty list.
    const int row = ui.rightWidget->currentRow();
    if (row < 0)
        return;
    // takeItem hands the item over to the caller, so it would leak without the delete.
    delete ui.rightWidget->takeItem(row);
}

void OptionDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        removeItem();
        return;
    }
    // QDialog handles Escape and Enter here, so keys other than Delete must be passed on.
    PluginOptionDialog::keyPressEvent(event);
}
