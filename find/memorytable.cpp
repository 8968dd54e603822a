/*
 * Moves record selections between a data model, its selection memories and the table that lists
 * them. Table rows and memory indexes run in step: fill shows memory i in row i, and keepComments
 * writes row i back to memory i. A memory keeps record IDs, which restore translates into rows of
 * the current list.
 */
#include "memorytable.h"

#include "datamodel.h"
#include "selectionmemory.h"
#include "storedlisttable.h"

#include <QIcon>
#include <QTableWidget>

void MemoryTable::takeSelection(DataModel* model)
{
    SelectionMemory* memories = model->selectionMemory();
    if (memories == nullptr)
        return;
    if (memories->selectionMemoryNumber() > 0) {
        tagSelectionMemory* current = memories->selectionMemory(memories->currentSelection());
        if (current != nullptr)
            current->records = model->selectedIDs();
        return;
    }
    // Handed over to the memories and not deleted here.
    auto* first = new tagSelectionMemory;
    first->number = 0;
    first->records = model->selectedIDs();
    first->comment = QStringLiteral("default selection");
    memories->appendSelectionMemory(first);
}

void MemoryTable::fill(QTableWidget* table, SelectionMemory* memories)
{
    table->setRowCount(0);
    if (memories == nullptr)
        return;
    static const QIcon arrow(QStringLiteral(":/images/rightarrow.png"));
    static const QIcon dummy(QStringLiteral(":/images/dummy.png"));
    const int count = memories->selectionMemoryNumber();
    for (int i = 0; i < count; ++i) {
        const tagSelectionMemory* memory = memories->selectionMemory(i);
        table->insertRow(i);
        // The letter comes from the memory's number: 0 gives A, 2 gives C.
        QTableWidgetItem* letter = StoredListTable::cell(QString(QChar(u'A' + memory->number)));
        letter->setIcon(i == memories->currentSelection() ? arrow : dummy);
        table->setItem(i, 0, letter);
        table->setItem(i, 1, StoredListTable::cell(QString::number(memory->records.size()), true));
        QTableWidgetItem* comment = StoredListTable::cell(memory->comment);
        // Only this column can be edited, and keepComments reads it back.
        comment->setFlags(comment->flags() | Qt::ItemIsEditable);
        table->setItem(i, 2, comment);
    }
}

int MemoryTable::indexOf(SelectionMemory* memories, const QString& letter)
{
    if (memories == nullptr || letter.isEmpty())
        return -1;
    // "C" gives 2, but a lower-case "c" gives 34. Whether a memory has that index is left to
    // selectionMemory, whose null becomes -1.
    const int index = letter.at(0).unicode() - u'A';
    return memories->selectionMemory(index) != nullptr ? index : -1;
}

void MemoryTable::keepComments(QTableWidget* table, SelectionMemory* memories)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        tagSelectionMemory* memory = memories->selectionMemory(row);
        if (memory != nullptr)
            memory->comment = StoredListTable::text(table, row, 2);
    }
}

int MemoryTable::restore(DataModel* model, const QVector<short>& records)
{
    const int live = model->recordNumber();
    const int physical = model->totalPhysicalRecordNumber();
    // The vector starts with a 0 and the rows follow from index 1: records found in rows 2 and 5
    // give 0, 2, 5.
    QVector<short> rows(1, 0);
    int missing = 0;
    for (short p : records) {
        const int row = p >= 1 && p <= physical ? model->logicalNumber(p) : 0;
        if (row < 1 || row > live) {
            ++missing;
            continue;
        }
        rows << short(row);
    }
    model->clearSelect();
    model->multiSelect(rows);
    return missing;
}
