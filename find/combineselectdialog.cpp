/*
 * Combines the records of two selection memories and makes the outcome a new memory and the list's
 * selection. Three free functions do the set operations on vectors of record numbers; the dialog
 * supplies the form, the choice of memories and the storing. The constructor calls takeSelection
 * before it fills the table, so the rows already reflect the live selection. On OK, combine checks
 * the fields, computes the records, keeps the table's comments, adds the new memory and restores
 * the selection from it, in that order.
 */
#include "combineselectdialog.h"

#include "datamodel.h"
#include "findform.h"
#include "helpbrowser.h"
#include "memorytable.h"
#include "messages.h"
#include "plaintext.h"
#include "selectionmemory.h"
#include "storedlisttable.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

// Makes the membership tests below cheap on long vectors. A set has no order, so the operations
// build their results by walking the vectors instead.
QSet<short> combineSelectSet(const QVector<short>& records)
{
    return QSet<short>(records.cbegin(), records.cend());
}

} // namespace

// Walks a and keeps what b also has: 5, 2, 9 with 9, 5 gives 5, 9. A number repeated in a stays
// repeated, and an empty input gives an empty result.
QVector<short> combineAnd(const QVector<short>& a, const QVector<short>& b)
{
    const QSet<short> inB = combineSelectSet(b);
    QVector<short> result;
    for (short p : a) {
        if (inB.contains(p))
            result << p;
    }
    return result;
}

// Starts with a copy of a and appends what it lacks: 5, 2 with 2, 7 gives 5, 2, 7. Repeats within
// one input are not removed.
QVector<short> combineOr(const QVector<short>& a, const QVector<short>& b)
{
    const QSet<short> inA = combineSelectSet(a);
    QVector<short> result = a;
    for (short p : b) {
        if (!inA.contains(p))
            result << p;
    }
    return result;
}

// Removes b from the list's records first and then intersects a with the rest. With a = 5, 2, 9, b
// = 2 and a list of 1, 2, 5, the rest is 1, 5 and the result is 5; 9 drops out because it is not
// in the list, although b does not hold it.
QVector<short> combineNot(
    const QVector<short>& a, const QVector<short>& b, const QVector<short>& listRecords)
{
    const QSet<short> inB = combineSelectSet(b);
    QVector<short> rest;
    for (short p : listRecords) {
        if (!inB.contains(p))
            rest << p;
    }
    return combineAnd(a, rest);
}

void Ui_CombineSelectDialog::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("CombineSelectDialog"));
    // Returns the widget with its concrete type, so the named widget can go straight into its
    // member.
    auto named = [](auto* widget, const char* name) {
        widget->setObjectName(QLatin1String(name));
        return widget;
    };
    auto* layout = new QVBoxLayout(dialog);
    titleLabel = named(plainLabel(dialog), "titleLabel");
    titleLabel->setWordWrap(true);
    tableWidget = named(new QTableWidget(dialog), "tableWidget");
    tableWidget->setMinimumSize(320, 200);
    layout->addWidget(titleLabel);
    layout->addWidget(tableWidget);

    groupBox = named(new QGroupBox(dialog), "groupBox");
    auto* grid = new QGridLayout(groupBox);
    label = named(plainLabel(groupBox), "label");
    memory1Button = FindForm::combinationPickButton(groupBox, "memory1Button");
    memory1Edit = FindForm::combinationEdit(groupBox, "memory1Edit");
    label_3 = named(plainLabel(groupBox), "label_3");
    andButton = named(new QPushButton(groupBox), "andButton");
    orButton = named(new QPushButton(groupBox), "orButton");
    notButton = named(new QPushButton(groupBox), "notButton");
    label_2 = named(plainLabel(groupBox), "label_2");
    memory2Button = FindForm::combinationPickButton(groupBox, "memory2Button");
    memory2Edit = FindForm::combinationEdit(groupBox, "memory2Edit");
    grid->addWidget(label, 0, 0, 1, 2, Qt::AlignCenter);
    grid->addWidget(label_3, 0, 2, Qt::AlignCenter);
    grid->addWidget(label_2, 0, 3, 1, 2, Qt::AlignCenter);
    grid->addWidget(memory1Button, 1, 0);
    grid->addWidget(memory1Edit, 1, 1);
    auto* logicColumn = new QVBoxLayout;
    logicColumn->addWidget(andButton);
    logicColumn->addWidget(orButton);
    logicColumn->addWidget(notButton);
    grid->addLayout(logicColumn, 1, 2);
    grid->addWidget(memory2Button, 1, 3);
    grid->addWidget(memory2Edit, 1, 4);
    layout->addWidget(groupBox);

    okButton = named(new QPushButton(dialog), "okButton");
    cancelButton = named(new QPushButton(dialog), "cancelButton");
    helpButton = named(new QPushButton(dialog), "helpButton");
    okButton->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton* button : { okButton, cancelButton, helpButton }) {
        row->addWidget(button);
        row->addStretch();
    }
    layout->addLayout(row);
    retranslateUi(dialog);
}

void Ui_CombineSelectDialog::retranslateUi(QDialog* dialog)
{
    // Uses the dialog's class name as translation context, because this form class does not
    // inherit tr from QObject.
    auto tr
        = [](const char* text) { return QCoreApplication::translate("CombineSelectDialog", text); };
    dialog->setWindowTitle(tr("Combine selection memories"));
    titleLabel->setText(tr("Select two selection memories and combine them with AND, OR, or "
                           "NOT.  This procedure makes a new selection memory."));
    groupBox->setTitle(tr("Make combination formula"));
    memory1Button->setText(QStringLiteral("..."));
    memory2Button->setText(QStringLiteral("..."));
    andButton->setText(tr("&AND"));
    orButton->setText(tr("&OR"));
    notButton->setText(tr("&NOT"));
    label->setText(tr("Memroy 1"));
    label_3->setText(tr("Connecting logic"));
    label_2->setText(tr("Memory 2"));
    okButton->setText(tr("OK"));
    cancelButton->setText(tr("Cancel"));
    helpButton->setText(tr("&Help"));
}

// The dialog keeps plain pointers to the model and its memories and deletes neither, so both must
// outlive it.
CombineSelectDialog::CombineSelectDialog(DataModel* dataModel, QWidget* parent)
    : CombinationDialog(parent)
    , model(dataModel)
    , parentWidget(parent)
    , memories(dataModel->selectionMemory())
{
    setupUi(this);
    StoredListTable::setUp(tableWidget,
        { QStringLiteral("Memory"), QStringLiteral("Records"), QStringLiteral("Comment") });
    MemoryTable::takeSelection(model);
    showSelections();
    setUpCombination(tableWidget, andButton, orButton, notButton);
    connect(memory1Button, &QToolButton::clicked, this, &CombineSelectDialog::setMemory1);
    connect(memory2Button, &QToolButton::clicked, this, &CombineSelectDialog::setMemory2);
    connect(okButton, &QPushButton::clicked, this, &CombineSelectDialog::combine);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &CombineSelectDialog::help);
}

void CombineSelectDialog::showSelections()
{
    MemoryTable::fill(tableWidget, memories);
}

void CombineSelectDialog::setMemory1()
{
    pick(memory1Edit, memory2Edit);
}

void CombineSelectDialog::setMemory2()
{
    pick(memory2Edit, memory1Edit);
}

void CombineSelectDialog::combine()
{
    const QString text1 = memory1Edit->text();
    const QString text2 = memory2Edit->text();
    // Only the first character names the memory; one that names none is refused too.
    const int index1 = MemoryTable::indexOf(memories, text1);
    const int index2 = MemoryTable::indexOf(memories, text2);
    // The tests for empty text must stay in front: at(0) is not allowed on an empty string, and ||
    // stops before reaching it. Equal first characters mean the same memory twice, which is
    // refused.
    if (text1.isEmpty() || text2.isEmpty() || text1.at(0) == text2.at(0) || index1 < 0
        || index2 < 0) {
        Messages::information(parentWidget, tr("Combining two selection memories."),
            tr("Selection of selection memory is not valid."));
        return;
    }
    // These are copies, so they stay valid and unchanged when newMemory adds to the collection.
    const QVector<short> a = memories->selectionMemory(index1)->records;
    const QVector<short> b = memories->selectionMemory(index2)->records;
    QVector<short> result;
    if (logic == 0) {
        result = combineAnd(a, b);
    } else if (logic == 1) {
        result = combineOr(a, b);
    } else {
        // Only NOT needs the records of the whole list, so they are collected in this branch
        // alone.
        QVector<short> listRecords;
        const int count = model->recordNumber();
        listRecords.reserve(count);
        // Rows count from 1 and are turned into physical record numbers, the kind the set
        // operations compare. The cast needs these numbers to fit into a short, at most 32767.
        for (int row = 1; row <= count; ++row)
            listRecords << short(model->physicalNumber(row));
        result = combineNot(a, b, listRecords);
    }
    static const char* const connectors[] = { " AND ", " OR ", " NOT " };
    // Fields A and C with logic 2 give the comment "A NOT C". The whole field text goes in, not
    // just the character that names the memory.
    QString comment = text1 + QLatin1String(connectors[qBound(0, logic, 2)]) + text2;
    // The table was filled before the new memory existed and has no row for it, so its comments
    // are kept before newMemory adds one.
    MemoryTable::keepComments(tableWidget, memories);
    // An empty result is stored like any other, so the new memory may hold no records and the
    // selection then becomes empty too.
    newMemory(result, comment);
    MemoryTable::restore(model, result);
    accept();
}

// The number is taken from the collection before the memory is added, and the same number is made
// current, so the two agree. comment is only read, although it is passed by non-const reference.
void CombineSelectDialog::newMemory(QVector<short> records, QString& comment)
{
    auto* memory = new tagSelectionMemory;
    memory->number = memories->selectionMemoryNumber();
    memory->records = records;
    memory->comment = comment;
    memories->setCurrentSelection(memory->number);
    // Nothing here deletes the memory afterwards; the pointer is left with the collection.
    memories->appendSelectionMemory(memory);
}

void CombineSelectDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("combineselectdialog.htm"));
}
