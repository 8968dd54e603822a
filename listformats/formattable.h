#ifndef FORMATTABLE_H
#define FORMATTABLE_H

#include <QString>
#include <QStringList>

class DataModel;
class QLineEdit;
class QTableWidget;
class QWidget;
struct tagDataItems;

// What the list and the print format dialogs share: the table of the groups' own format
// commands, the fields a constructed or sample command goes into, the exchange option and
// the preview's record.
namespace FormatTable
{
// Fills the table with the groups' names and commands: row 0 shows standardText and
// cannot be edited, the other rows hold the editable commands; the names column is
// nameWidth wide.
void fill(QTableWidget* table, DataModel* model, const QStringList& commands, int nameWidth,
    const QString& standardText);
// The current row when it is a group with a command of its own, else -1.
int groupRow(const QTableWidget* table);
// Puts a command into the field, an empty one (cancelled) leaving it as it is.
void offer(QLineEdit* edit, const QString& command);
// Puts a command into the table's command cell of row, an empty one leaving it.
void offer(QTableWidget* table, int row, const QString& command);
// The exchange option's button is usable only when the option is on; off hides its group.
void showExchangeOption(QWidget* button, QWidget* group, bool on);
// Moves record on to the next record of the group in the table's current row (wrapping
// round) and returns true; says so to the user and returns false when no other record
// belongs to it.
bool nextOfGroup(
    DataModel* model, const QTableWidget* table, bool alphabetical, int* record, QWidget* caller);
// The record a preview shows: the record at the logical number, or an empty record for
// the new-record row and for a record that cannot be read.
void readPreviewRecord(DataModel* model, int logical, tagDataItems* record);
} // namespace FormatTable

#endif
