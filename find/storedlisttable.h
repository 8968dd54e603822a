#ifndef STOREDLISTTABLE_H
#define STOREDLISTTABLE_H

#include <QString>
#include <QStringList>

class QTableWidget;
class QTableWidgetItem;

// The tables of stored data (find results, selection memories) all look alike: three columns
// 60, 60 and 180 pixels wide with the last stretching, whole-row single selection, no grid,
// fixed rows one line high and no row numbers.
namespace StoredListTable
{
void setUp(QTableWidget* table, const QStringList& headers);
// A cell that can be selected but not edited; right-aligned when asked.
QTableWidgetItem* cell(const QString& text, bool right = false);
// The count of a find result, right-aligned, with a note of the records the find could not
// search to the end when there are any.
QTableWidgetItem* foundCell(int hits, int unsearched);
// The text of a cell, empty when the cell does not exist.
QString text(const QTableWidget* table, int row, int column);
} // namespace StoredListTable

#endif
