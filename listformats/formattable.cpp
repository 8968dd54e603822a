/*
 * Builds the table of group format commands and picks and loads the records shown beside it.
 * fill() creates the cells, and the table form of offer() writes into them, so fill() has to run
 * first. nextOfGroup() and readPreviewRecord() work on variables the caller owns.
 */
#include "formattable.h"

#include "dataitems.h"
#include "datamodel.h"
#include "formatchoices.h"
#include "grouprecord.h"
#include "messages.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>

namespace FormatTable
{

void fill(QTableWidget* table, DataModel* model, const QStringList& commands, int nameWidth,
    const QString& standardText)
{
    // With sorting on, Qt could move a row once its cell is set, and the row number would no
    // longer be the index into commands.
    table->setSortingEnabled(false);
    table->setRowCount(FormatChoices::groupRows);
    table->setColumnCount(2);
    table->setHorizontalHeaderLabels({ QStringLiteral("Group"), QStringLiteral("Format command") });
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 2);
    QHeaderView* header = table->horizontalHeader();
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setStretchLastSection(true);
    table->setColumnWidth(0, nameWidth);
    for (int row = 0; row < FormatChoices::groupRows; ++row) {
        auto* name = new QTableWidgetItem(model ? model->groupString(row) : QString());
        name->setFlags(Qt::ItemIsEnabled);
        table->setItem(row, 0, name);
        QTableWidgetItem* command;
        // Entry 0 of commands is not shown here. For a row past the end of a shorter list, value()
        // gives an empty cell.
        if (row == 0) {
            command = new QTableWidgetItem(standardText);
            command->setFlags(Qt::ItemIsEnabled);
        } else {
            command = new QTableWidgetItem(commands.value(row));
            command->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        }
        table->setItem(row, 1, command);
    }
}

int groupRow(const QTableWidget* table)
{
    const int row = table->currentRow();
    return row >= 1 && row < FormatChoices::groupRows ? row : -1;
}

void offer(QLineEdit* edit, const QString& command)
{
    if (!command.isEmpty())
        edit->setText(command);
}

void offer(QTableWidget* table, int row, const QString& command)
{
    if (!command.isEmpty())
        table->item(row, 1)->setText(command);
}

void showExchangeOption(QWidget* button, QWidget* group, bool on)
{
    button->setEnabled(on);
    if (!on)
        group->hide();
}

bool nextOfGroup(
    DataModel* model, const QTableWidget* table, bool alphabetical, int* record, QWidget* caller)
{
    // The current row is passed unchecked, since the search takes a negative one as row 0. A
    // failed search leaves *record at the caller's position.
    const int found = nextRecordOfGroup(model, table->currentRow(), alphabetical, *record);
    if (found > 0) {
        *record = found;
        return true;
    }
    auto tr = [](const char* text) { return QCoreApplication::translate("FormatTable", text); };
    Messages::information(caller, tr("Finding the next record that belongs to the current group."),
        tr("No further record found in the data file."));
    return false;
}

void readPreviewRecord(DataModel* model, int logical, tagDataItems* record)
{
    // Cleared first for a number outside 1 to recordNumber(), and again after a failed read, which
    // may have left part of a record behind.
    model->clearItems(record, PlainAccess);
    const bool live = logical >= 1 && logical <= model->recordNumber();
    if (live && model->getRecord(logical, record) != 0)
        model->clearItems(record, PlainAccess);
}

} // namespace FormatTable
