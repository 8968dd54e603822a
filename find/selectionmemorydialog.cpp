/*
 * Shows the stored selection memories in a table and lets the user switch to one or add a new one.
 * The constructor builds the widgets, calls takeSelection, fills the table and connects the
 * buttons. The Select button and the table's own signals all end in selected(), which restores the
 * records of the current row's memory and closes the dialog. New adds its memory to the model's
 * store at once, and Cancel does not take it back.
 */
#include "selectionmemorydialog.h"

#include "datamodel.h"
#include "helpbrowser.h"
#include "memorytable.h"
#include "plaintext.h"
#include "selectionmemory.h"
#include "storedlisttable.h"
#include "textinput.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

void Ui_SelectionMemoryDialog::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("SelectionMemoryDialog"));
    dialog->resize(389, 211);
    // Sets the object name and hands the widget back with its own type, so creation and naming fit
    // in one assignment.
    auto named = [](auto* widget, const char* name) {
        widget->setObjectName(QLatin1String(name));
        return widget;
    };
    auto* layout = new QVBoxLayout(dialog);
    titleLabel = named(plainLabel(dialog), "titleLabel");
    tableWidget = named(new QTableWidget(dialog), "tableWidget");
    titleLabel->setBuddy(tableWidget);
    layout->addWidget(titleLabel);
    layout->addWidget(tableWidget);
    okButton = named(new QPushButton(dialog), "okButton");
    newButton = named(new QPushButton(dialog), "newButton");
    cancelButton = named(new QPushButton(dialog), "cancelButton");
    helpButton = named(new QPushButton(dialog), "helpButton");
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton* button : { okButton, newButton, cancelButton, helpButton }) {
        row->addWidget(button);
        row->addStretch();
    }
    layout->addLayout(row);
    // Enter triggers Select unless another button has the focus.
    okButton->setDefault(true);
    QWidget::setTabOrder(okButton, newButton);
    QWidget::setTabOrder(newButton, cancelButton);
    QWidget::setTabOrder(cancelButton, helpButton);
    QWidget::setTabOrder(helpButton, tableWidget);
    // The texts are set last, because retranslateUi uses the label and the buttons through their
    // pointers.
    retranslateUi(dialog);
}

void Ui_SelectionMemoryDialog::retranslateUi(QDialog* dialog)
{
    auto tr = [](const char* text) {
        return QCoreApplication::translate("SelectionMemoryDialog", text);
    };
    dialog->setWindowTitle(tr("Switch selection memory"));
    titleLabel->setText(tr("Selection memories (current memory is indicated by an arrow)"));
    okButton->setText(tr("&Select"));
    newButton->setText(tr("&New"));
    cancelButton->setText(tr("Cancel"));
    helpButton->setText(tr("&Help"));
}

// The model must not be null: the initialiser list already calls it for its memories. The memories
// themselves may be null, which newMemory checks.
SelectionMemoryDialog::SelectionMemoryDialog(DataModel* dataModel, QWidget* parent)
    : QDialog(parent)
    , model(dataModel)
    , parentWidget(parent)
    , memories(dataModel->selectionMemory())
{
    setupUi(this);
    StoredListTable::setUp(tableWidget,
        { QStringLiteral("Memory"), QStringLiteral("Records"), QStringLiteral("Comment") });
    MemoryTable::takeSelection(model);
    showSelections();
    // The layout now holds the dialog at its size hint, so the user cannot resize it and the size
    // given in setupUi no longer decides.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(okButton, &QPushButton::clicked, this, &SelectionMemoryDialog::select);
    connect(newButton, &QPushButton::clicked, this, &SelectionMemoryDialog::newMemory);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &SelectionMemoryDialog::help);
    connect(tableWidget, &QTableWidget::cellActivated, this, &SelectionMemoryDialog::selected);
    connect(tableWidget, &QTableWidget::cellDoubleClicked, this, &SelectionMemoryDialog::selected);
}

void SelectionMemoryDialog::showSelections()
{
    MemoryTable::fill(tableWidget, memories);
}

void SelectionMemoryDialog::newMemory()
{
    if (memories == nullptr)
        return;
    // The number serves as the new memory's number, its letter and its row: with number 2 the
    // prompt shows C and row 2 is made current afterwards.
    const int number = memories->selectionMemoryNumber();
    bool ok = false;
    const QString comment = TextInput::getText(parentWidget,
        tr("Creatint a new selection memory [%1].").arg(QChar(u'A' + number)), tr("Comment:"),
        QLineEdit::Normal, QString(), &ok);
    // An empty comment is treated like a cancelled prompt, and no memory is created.
    if (!ok || comment.isEmpty())
        return;
    auto* memory = new tagSelectionMemory;
    memory->number = number;
    memory->comment = comment;
    memories->appendSelectionMemory(memory);
    showSelections();
    tableWidget->setCurrentCell(number, 0);
}

void SelectionMemoryDialog::select()
{
    // The arguments are placeholders; selected() ignores them and reads the table's current row.
    selected(0, 0);
}

void SelectionMemoryDialog::selected(int, int)
{
    // Select with no row chosen does nothing; the dialog stays open.
    const int row = tableWidget->currentRow();
    // The memory is looked up by the text in the row's first column, not by the row number, so
    // rows need not stand in the order of the store.
    const int index = MemoryTable::indexOf(memories, StoredListTable::text(tableWidget, row, 0));
    if (row < 0 || index < 0)
        return;
    // The list is held by value, so it stays the same while restore runs, even if the stored
    // memory were changed meanwhile.
    const QVector<short> records = memories->selectionMemory(index)->records;
    MemoryTable::restore(model, records);
    memories->setCurrentSelection(index);
    // Comments are kept on this path only; leaving through Cancel never gets here.
    MemoryTable::keepComments(tableWidget, memories);
    accept();
}

void SelectionMemoryDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("selectionmemorydialog.htm"));
}
