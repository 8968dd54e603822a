#ifndef MEMORYTABLE_H
#define MEMORYTABLE_H

#include <QString>
#include <QVector>

class DataModel;
class QTableWidget;
class SelectionMemory;

// What the two selection-memory dialogs share: keeping the live selection in the current
// memory, listing the memories and putting a memory's records back into the selection.
namespace MemoryTable
{
// The current memory takes the live selection; with no memory yet, the live selection
// becomes memory A, "default selection".
void takeSelection(DataModel* model);
// One row per memory: letter (arrow on the current one), record count, editable comment.
void fill(QTableWidget* table, SelectionMemory* memories);
// The index of the memory named by the first character of a letter, -1 when none is.
int indexOf(SelectionMemory* memories, const QString& letter);
// Comments as edited in column 2 go back to their memories.
void keepComments(QTableWidget* table, SelectionMemory* memories);
// Clears the selection and selects the records, in their order. Records that are no live
// row of the list (deleted since, or not in a partial list) are left out; returns how many.
int restore(DataModel* model, const QVector<short>& records);
} // namespace MemoryTable

#endif
